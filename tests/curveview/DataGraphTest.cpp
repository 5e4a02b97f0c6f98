// The shape a curve window gives its graph: ten plots, ten cleared annotations, plots added one at a
// time; the curve list kept in step with the curve count; and the pictures of the evaluation results.

#include "common/TestSupport.h"
#include "graph/CWGraph.h"
#include "curveview/EvaluationIcons.h"
#include "curveview/modDataGraph.h"
#include "records/CurveList.h"
#include "toolbox/modConvert.h"

#include <QApplication>
#include <QImage>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tormelle;

namespace {

// Adds count plots and hands the same graph back, so that the call can stand as an argument. On a
// newly made graph the line colour equals the plot's 1-based index, and width 3 marks a plot as
// one made here; the cases use both marks to tell a kept plot from a new or reset one.
CWGraph& WithPlots(CWGraph& graph, int count)
{
    for (int i = 1; i <= count; ++i) {
        CWPlot& p = graph.Plots().Add();
        p.setLineColor(i);
        p.setLineWidth(3);
    }
    return graph;
}

}  // namespace

TEST(DataPrepareGraphItems, FourteenPlotsKeepPlotsOneToTen)
{
    CWGraph graph;
    sub_DataPrepareGraphItems(WithPlots(graph, 14), 0);
    ASSERT_EQ(graph.Plots().Count(), 10);
    for (int i = 1; i <= 10; ++i) {
        // Colour i at index i shows that plots 11 to 14 went and the first ten kept their order.
        // Had four been cut from the front, item 1 would have colour 5.
        EXPECT_EQ(graph.Plots().Item(i).LineColor(), i);
        EXPECT_TRUE(graph.Plots().Item(i).Visible());
        EXPECT_EQ(graph.Plots().Item(i).LineWidth(), 3.0);
    }
}

TEST(DataPrepareGraphItems, ThreePlotsGetSevenNewInvisibleOnes)
{
    CWGraph graph;
    sub_DataPrepareGraphItems(WithPlots(graph, 3), 0);
    ASSERT_EQ(graph.Plots().Count(), 10);
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(graph.Plots().Item(i).Visible()) << i;
    for (int i = 4; i <= 10; ++i)
        EXPECT_FALSE(graph.Plots().Item(i).Visible()) << i;
}

TEST(DataPrepareGraphItems, FlagMinusOneAlsoResetsPlotsOneToTen)
{
    // The counts lie below, at and above ten. With 10 nothing has to be added or removed, so a
    // changed plot there can only come from the reset that the flag asks for.
    for (int count : {0, 10, 12}) {
        CWGraph graph;
        sub_DataPrepareGraphItems(WithPlots(graph, count), kVbTrue);
        ASSERT_EQ(graph.Plots().Count(), 10);
        for (int i = 1; i <= 10; ++i) {
            EXPECT_FALSE(graph.Plots().Item(i).Visible()) << count << "/" << i;
            EXPECT_EQ(graph.Plots().Item(i).LineWidth(), 1.0) << count << "/" << i;
        }
    }
}

TEST(DataPrepareGraphPlots, AnnotationsAreRefilledWithTenClearedOnes)
{
    CWGraph graph;
    // Twelve annotations, two more than may remain, each with a text, an arrow width, coordinates
    // and the enabled state set, so that a leftover one cannot pass as cleared.
    for (int i = 0; i < 12; ++i) {
        CWAnnotation& a = graph.Annotations().Add();
        a.Caption().setText(QStringLiteral(" 1>"));
        a.Arrow().setLineWidth(2);
        a.Shape().SetCoordinates({1, 2}, {3, 4});
        a.setEnabled(true);
    }
    // The same call also brings the plots to ten: plot 2 is kept visible, plot 3 is the first
    // hidden one added.
    WithPlots(graph, 2);
    sub_DataPrepareGraphPlots(graph);
    ASSERT_EQ(graph.Annotations().Count(), 10);
    for (int i = 1; i <= 10; ++i) {
        const CWAnnotation& a = graph.Annotations().Item(i);
        EXPECT_EQ(a.Shape().LineWidth(), 0.0);
        EXPECT_TRUE(a.Shape().XCoordinates().empty());
        EXPECT_TRUE(a.Caption().Text().isEmpty());
        EXPECT_EQ(a.Arrow().LineWidth(), 0.0);
        EXPECT_FALSE(a.Enabled());
    }
    ASSERT_EQ(graph.Plots().Count(), 10);
    EXPECT_TRUE(graph.Plots().Item(2).Visible());
    EXPECT_FALSE(graph.Plots().Item(3).Visible());
}

TEST(DataAddGraphItem, NewPlotAtTheEndIsShown)
{
    CWGraph graph;
    sub_DataPrepareGraphPlots(graph);
    sub_DataAddGraphItem(graph);
    sub_DataAddGraphItem(graph);
    ASSERT_EQ(graph.Plots().Count(), 12);
    EXPECT_TRUE(graph.Plots().Item(11).Visible());
    EXPECT_TRUE(graph.Plots().Item(12).Visible());
    EXPECT_FALSE(graph.Plots().Item(10).Visible());
}

TEST(EvaluationIcons, EachResultHasItsOwnPicture)
{
    const EvaluationIcon kinds[] = {EvaluationIcon::Io, EvaluationIcon::Iow, EvaluationIcon::Nio,
                                    EvaluationIcon::TrendWarn};
    // Each picture is compared with those before it, which covers every pair of the four kinds.
    // The comparison needs QImage, because QPixmap has no comparison of its pixels.
    QList<QImage> seen;
    for (EvaluationIcon kind : kinds) {
        const QPixmap picture = EvaluationResultIcon(kind, 32);
        ASSERT_EQ(picture.size(), QSize(32, 32));
        const QImage image = picture.toImage();
        EXPECT_FALSE(seen.contains(image));
        seen << image;
        EXPECT_EQ(EvaluationResultIcon(kind, 32).toImage(), image);  // always the same picture
    }
    // Good is green, not good red at the centre of the disc.
    const QColor good = EvaluationResultIcon(EvaluationIcon::Io, 32).toImage().pixelColor(16, 5);
    const QColor bad = EvaluationResultIcon(EvaluationIcon::Nio, 32).toImage().pixelColor(16, 5);
    EXPECT_GT(good.green(), good.red());
    EXPECT_GT(bad.red(), bad.green());
}

namespace {

/// A window with a curve list as the curve windows have it.
struct CurveWindow {
    // Must stay declared before the list, which takes it as parent while the members are
    // initialised in order. As parent it also deletes the list.
    QWidget window;
    QTreeWidget* lvwCurves = new QTreeWidget(&window);
    // The routines are handed just the window, so the object name is their way to the list.
    CurveWindow() { lvwCurves->setObjectName(QStringLiteral("lvwCurves")); }
};

}  // namespace

TEST(DataCurveList, AddingRowsCountsThemAndEnablesTheWhiteList)
{
    // The curve list is shared by the whole process; the count of 2 expected below holds only from
    // a start at 0.
    resetCurveList();
    CurveWindow w;
    w.lvwCurves->setEnabled(false);
    QTreeWidgetItem* first = sub_DataAddCurveListItem(&w.window);
    first->setText(0, QStringLiteral("1"));
    sub_DataAddCurveListItem(&w.window);
    EXPECT_EQ(w.lvwCurves->topLevelItemCount(), 2);
    EXPECT_EQ(w.lvwCurves->topLevelItem(0), first);
    EXPECT_EQ(curveList().intCurveCount, 2);
    EXPECT_TRUE(w.lvwCurves->isEnabled());
    EXPECT_EQ(w.lvwCurves->palette().color(QPalette::Base), QColor(Qt::white));

    sub_DataClearCurveList(&w.window);
    EXPECT_EQ(w.lvwCurves->topLevelItemCount(), 0);
    EXPECT_EQ(curveList().intCurveCount, 0);
    EXPECT_FALSE(w.lvwCurves->isEnabled());
    EXPECT_EQ(w.lvwCurves->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Button));
}

TEST(DataCurveList, CountAtItsLimitRaisesOverflowAndAddsNoRow)
{
    resetCurveList();
    CurveWindow w;
    // 32767 is the largest signed 16-bit value, so one more row cannot be counted. The tree is
    // still empty, and its row count of 0 afterwards shows that the error comes before a row is
    // added.
    curveList().intCurveCount = 32767;
    EXPECT_EQ(test::runtimeErrorOf([&] { sub_DataAddCurveListItem(&w.window); }), kErrOverflow);
    EXPECT_EQ(w.lvwCurves->topLevelItemCount(), 0);
    QWidget bare;
    // A window without a child named lvwCurves raises an error instead of being passed over.
    EXPECT_EQ(test::runtimeErrorOf([&] { sub_DataClearCurveList(&bare); }), 438);
    resetCurveList();
}
