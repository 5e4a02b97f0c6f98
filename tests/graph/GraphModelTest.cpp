// The graph model: collections numbered from 1, property ranges, run charts, the cursors and
// annotations a new graph has, and annotation points written in pixels read back in axis units and
// the other way round (the probe the viewers use to turn a mouse position into axis values).

#include "common/TestSupport.h"
#include "graph/CWGraph.h"
#include "graph/CWGraphModel.h"

#include <QRect>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <span>
#include <vector>

using namespace tormelle;
using tormelle::test::runtimeErrorOf;

// Colours 1, 2 and 3 serve as name tags for the plots, so the checks can tell which plot stands at
// which number after a removal.
TEST(GraphCollections, ItemsAreNumberedFromOneAndOtherIndexesRaiseError9)
{
    CWGraphModel m;
    EXPECT_EQ(m.Plots().Count(), 0);
    m.Plots().Add().setLineColor(1);
    m.Plots().Add().setLineColor(2);
    m.Plots().Add().setLineColor(3);
    EXPECT_EQ(m.Plots().Count(), 3);
    EXPECT_EQ(m.Plots().Item(1).LineColor(), 1);
    EXPECT_EQ(m.Plots().Item(3).LineColor(), 3);
    // Removing plot 2 closes the gap: the plot tagged 3 moves from number 3 to number 2. A number
    // held across a Remove can therefore mean another plot, or none.
    m.Plots().Remove(2);
    EXPECT_EQ(m.Plots().Count(), 2);
    EXPECT_EQ(m.Plots().Item(2).LineColor(), 3);
    // 0 and -1 lie below the first number. 3 was valid until the removal above and is now one past
    // the count of 2.
    for (int32_t bad : {0, -1, 3})
        EXPECT_EQ(runtimeErrorOf([&] { m.Plots().Item(bad); }), kErrSubscript) << bad;
    EXPECT_EQ(runtimeErrorOf([&] { m.Plots().Remove(5); }), kErrSubscript);
    // Both axes are there from the start, so 3 is the first number beyond them, just as for a
    // collection filled with Add.
    EXPECT_EQ(runtimeErrorOf([&] { m.Axes().Item(3); }), kErrSubscript);
    EXPECT_EQ(m.Axes().Count(), 2);

    m.Annotations().Add();
    m.Annotations().Add();
    m.Annotations().RemoveAll();
    EXPECT_EQ(m.Annotations().Count(), 0);
}

TEST(GraphCollections, NewGraphHasTwoHiddenCursorsAtTheOrigin)
{
    CWGraphModel m;
    ASSERT_EQ(m.Cursors().Count(), 2);
    for (int32_t i = 1; i <= 2; ++i) {
        EXPECT_FALSE(m.Cursors().Item(i).Visible());
        EXPECT_EQ(m.Cursors().Item(i).X(), 0.0);
        EXPECT_EQ(m.Cursors().Item(i).Y(), 0.0);
    }
    // The hidden cursor takes a position all the same; placing and showing it are separate steps.
    m.Cursors().Item(1).SetPosition(3.5, -2);
    EXPECT_EQ(m.Cursors().Item(1).X(), 3.5);
    EXPECT_EQ(m.Cursors().Item(1).Y(), -2.0);
}

TEST(GraphCollections, NewAnnotationIsAnEmptyRectangleThatCannotBeDragged)
{
    CWGraphModel m;
    CWAnnotation& a = m.Annotations().Add();
    EXPECT_EQ(a.Shape().Type(), kShapeRectangle);
    EXPECT_TRUE(a.Shape().XCoordinates().empty());
    EXPECT_TRUE(a.Caption().Text().isEmpty());
    EXPECT_FALSE(a.Arrow().Visible());
    EXPECT_FALSE(a.Enabled());
    EXPECT_EQ(a.CoordinateKind(), kCoordAxis);
}

// Each table row holds one setter call as a closure over the same plot, annotation and model. The
// rows run one after the other on these shared objects, and the values are read once at the end,
// so a row that let its value through would still show there.
TEST(GraphProperties, ValuesOutsideTheirRangeRaiseError380AndChangeNothing)
{
    CWGraphModel m;
    CWPlot& p = m.Plots().Add();
    CWAnnotation& a = m.Annotations().Add();
    struct Case {
        const char* name;
        std::function<void()> set;
    };
    // Several rows lie just past a limit: 0x1000000 is one above white (0xFFFFFF), and a chart
    // length of 0 would leave no room for a point. A new property with a range gets a row here,
    // plus a check below if its old value matters.
    const Case cases[] = {
        {"plot line style 6", [&] { p.setLineStyle(6); }},
        {"plot point style 31", [&] { p.setPointStyle(31); }},
        {"plot colour -1", [&] { p.setLineColor(-1); }},
        {"plot colour beyond white", [&] { p.setPointColor(0x1000000); }},
        {"plot line width 101", [&] { p.setLineWidth(101.0); }},
        {"plot line width -1", [&] { p.setLineWidth(-1.0); }},
        {"shape type 3", [&] { a.Shape().setType(3); }},
        {"coordinate kind 2", [&] { a.setCoordinateKind(2); }},
        {"axis grid colour", [&] { m.Axes().Item(1).setMajorGridColor(-5); }},
        {"plot-area colour", [&] { m.setPlotAreaColor(0x7FFFFFFF); }},
        {"chart length 0", [&] { m.setChartLength(0); }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runtimeErrorOf(c.set), kErrInvalidPropertyValue) << c.name;
    // These are the values of a new plot and a new annotation. They also pin the defaults, so
    // changing a default in the model means changing it here.
    EXPECT_EQ(p.LineStyle(), kLineSolid);
    EXPECT_EQ(p.PointStyle(), kPointStyleNone);
    EXPECT_EQ(p.LineWidth(), 1.0);
    EXPECT_EQ(a.Shape().Type(), kShapeRectangle);
}

TEST(GraphPlots, SinglesArePlottedAsTheirExactDoubles)
{
    // Curves of every length around the blocks the points are taken in, with values no double
    // rounds to the single it came from (and the extremes): each point is its single, widened.
    CWGraph graph;
    // The test works whether or not a new widget already brings a plot; Item(1) would raise the
    // subscript error on an empty collection.
    if (graph.Plots().Count() < 1)
        graph.Plots().Add();
    CWPlot& plot = graph.Plots().Item(1);
    // The lengths sit on and next to 4 and 256, where a loop over whole blocks hands over to its
    // remainder: 255 ends one short of a block, 257 leaves one point over, and 1030 is four blocks
    // of 256 plus 6. Length 0 must give empty data, not an error.
    for (size_t n : {size_t{0}, size_t{1}, size_t{3}, size_t{4}, size_t{5}, size_t{11}, size_t{255}, size_t{256}, size_t{257}, size_t{1030}}) {
        std::vector<float> x(n);
        std::vector<float> y(n);
        for (size_t i = 0; i < n; ++i) {
            x[i] = 0.1F * static_cast<float>(i) - 0.3F;
            // The three values take turns: the largest float, a tiny negative one below the
            // smallest normal float (about 1.18e-38), and a third, which has no exact binary form.
            // Flushing tiny values to zero or passing through text would show up.
            y[i] = i % 3 == 0 ? std::numeric_limits<float>::max() : (i % 3 == 1 ? -1.0e-38F : 1.0F / 3.0F);
        }
        // X goes in as a vector and Y as a span, so both kinds of argument are used in one call.
        plot.PlotXvsY(x, std::span<const float>(y));
        ASSERT_EQ(plot.XData().size(), n);
        ASSERT_EQ(plot.YData().size(), n);
        for (size_t i = 0; i < n; ++i) {
            // Exact comparison is right here because every float has an exact double; a tolerance
            // would hide a lossy path.
            EXPECT_EQ(plot.XData()[i], static_cast<double>(x[i])) << n << " " << i;
            EXPECT_EQ(plot.YData()[i], static_cast<double>(y[i])) << n << " " << i;
        }
    }
    // A shorter Y cuts the points to its length.
    plot.PlotXvsY(std::vector<float>{1.5F, 2.5F, 3.5F, 4.5F, 5.5F}, std::vector<float>{7.0F, 8.0F});
    // The plot held 1030 points from the last round, so the call must also drop the old tail: five
    // X and two Y values leave two pairs.
    EXPECT_EQ(plot.XData(), (std::vector<double>{1.5, 2.5}));
    EXPECT_EQ(plot.YData(), (std::vector<double>{7.0, 8.0}));
}

TEST(GraphProperties, LineWidthTakesANumberOrItsText)
{
    CWGraphModel m;
    CWPlot& p = m.Plots().Add();
    p.setLineWidth(QStringLiteral("2.5"));
    EXPECT_EQ(p.LineWidth(), 2.5);
    p.setLineWidth(3);
    EXPECT_EQ(p.LineWidth(), 3.0);
    // Text that is no number is a type mismatch, not an invalid property value as for a number out
    // of range. The width of 3 set before must survive the failed call.
    EXPECT_EQ(runtimeErrorOf([&] { p.setLineWidth(QStringLiteral("thick")); }), kErrTypeMismatch);
    EXPECT_EQ(p.LineWidth(), 3.0);
}

TEST(GraphPlots, PlotXvsYTakesAsManyPointsAsTheShorterArrayHolds)
{
    CWGraphModel m;
    CWPlot& p = m.Plots().Add();
    // The element types differ as well as the lengths: floats for X and 32-bit integers for Y,
    // both stored as doubles. The third X value has no partner and is left out.
    p.PlotXvsY(std::vector<float>{1.5F, 2.5F, 3.5F}, std::vector<int32_t>{10, 20});
    EXPECT_EQ(p.XData(), (std::vector<double>{1.5, 2.5}));
    EXPECT_EQ(p.YData(), (std::vector<double>{10, 20}));
    p.ClearData();
    EXPECT_EQ(p.PointCount(), 0);
}

TEST(GraphPlots, GraphPlotXvsYAndChartYActOnPlotOne)
{
    CWGraphModel m;
    // This gives plot 1 the points (0, 5) and (1, 6), which the run chart below continues from.
    m.PlotXvsY(std::vector<double>{0, 1}, std::vector<double>{5, 6});
    ASSERT_EQ(m.Plots().Count(), 1);  // a graph without plots gets one
    m.Plots().Add();
    // With room for three points, 7 lands at x = 2 and fills the chart, 8 at x = 3 pushes out x =
    // 0, and 9 at x = 4 pushes out x = 1. That leaves 2, 3 and 4.
    m.setChartLength(3);
    for (double v : {7.0, 8.0, 9.0})
        m.ChartY(v, 1.0);
    // Each value goes one step after the last point; the oldest points give way beyond the length.
    EXPECT_EQ(m.Plots().Item(1).XData(), (std::vector<double>{2, 3, 4}));
    EXPECT_EQ(m.Plots().Item(1).YData(), (std::vector<double>{7, 8, 9}));
    // The second plot was added before the ChartY calls and stays empty, so the calls go to the
    // first plot, not to the newest.
    EXPECT_EQ(m.Plots().Item(2).PointCount(), 0);

    // With no last point to step from, the first value goes to x = 0 and the step of 2 counts only
    // from the second one.
    CWGraphModel chart;
    chart.ChartY(4.0, 2.0);
    chart.ChartY(5.0, 2.0);
    EXPECT_EQ(chart.Plots().Item(1).XData(), (std::vector<double>{0, 2}));
}

TEST(GraphPlots, PointsOfRemovedPlotsAreKeptForTheNextPlots)
{
    // A bundle of curves removed and drawn again takes the memory of the removed plots' points
    // rather than fresh memory; the points themselves are the new ones.
    CWGraphModel m;
    std::vector<double> x(1000);
    std::vector<float> y(1000);
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] = static_cast<double>(i) * 0.25;
        y[i] = static_cast<float>(i % 17) - 8.5F;
    }
    // These addresses are only compared later, never read through, because the plots that owned
    // the memory are gone by then.
    std::vector<const double*> removed;
    for (int k = 0; k < 3; ++k) {
        CWPlot& p = m.Plots().Add();
        p.PlotXvsY(x, y);
        removed.push_back(p.XData().data());
        removed.push_back(p.YData().data());
    }
    EXPECT_EQ(m.KeptPointCapacity(), 0U);
    // One plot goes by Remove and two by RemoveAll, so both ways of removing must hand their
    // memory over.
    m.Plots().Remove(3);
    m.Plots().RemoveAll();
    // Three plots with 1000 X and 1000 Y doubles each make 6000. The check is a lower bound
    // because a buffer may have more capacity than it holds points.
    EXPECT_GE(m.KeptPointCapacity(), 6000U);

    struct Case {
        size_t points;
        bool reused;  ///< the removed plots' memory holds them
    };
    // The order matters, since the cases draw on one store. The first two take an X and a Y buffer
    // each, four of the six. The last finds buffers left, but none that holds 2000 points, so it
    // must get fresh memory and leave the kept capacity as it was.
    for (const Case& c : {Case{1000, true}, Case{10, true}, Case{2000, false}}) {
        std::vector<double> px(c.points), py(c.points);
        for (size_t i = 0; i < c.points; ++i) {
            px[i] = static_cast<double>(i) + 0.5;
            py[i] = -static_cast<double>(i);
        }
        const size_t keptBefore = m.KeptPointCapacity();
        CWPlot& p = m.Plots().Add();
        p.PlotXvsY(px, py);
        EXPECT_EQ(p.XData(), px) << c.points;
        EXPECT_EQ(p.YData(), py) << c.points;
        // Both the X and the Y buffer must come from the removed plots; reusing just one of them
        // does not count.
        const bool inRemoved = std::find(removed.begin(), removed.end(), p.XData().data()) != removed.end()
                               && std::find(removed.begin(), removed.end(), p.YData().data()) != removed.end();
        EXPECT_EQ(inRemoved, c.reused) << c.points;
        EXPECT_EQ(m.KeptPointCapacity() < keptBefore, c.reused) << c.points;
    }
    // A copy of the graph takes its plots, not the kept memory.
    const CWGraphModel copy(m);
    EXPECT_EQ(copy.KeptPointCapacity(), 0U);
}

TEST(GraphModelCopy, CopyTakesEverythingButTheSize)
{
    CWGraphModel a;
    a.setFrameSize(QSizeF(300, 200));
    a.setCaption(QStringLiteral("Station 1"));
    a.Plots().Add().PlotXvsY(std::vector<double>{1, 2}, std::vector<double>{3, 4});
    a.Annotations().Add().Caption().setText(QStringLiteral(" 1>"));
    CWGraphModel b;
    // The target gets its own size before the assignment, so that keeping it can be told from
    // taking over 300 by 200.
    b.setFrameSize(QSizeF(800, 600));
    b = a;
    EXPECT_EQ(b.FrameSize(), QSizeF(800, 600));
    EXPECT_EQ(b.Caption(), QStringLiteral("Station 1"));
    ASSERT_EQ(b.Plots().Count(), 1);
    EXPECT_EQ(b.Plots().Item(1).YData(), (std::vector<double>{3, 4}));
    EXPECT_EQ(b.Annotations().Item(1).Caption().Text(), QStringLiteral(" 1>"));
    // The copy's items belong to the copy: a change there leaves the original alone.
    b.Plots().Item(1).setLineColor(255);
    EXPECT_EQ(a.Plots().Item(1).LineColor(), 0);
}

// Fixture with a 640 by 480 frame, X from 0 to 100 and Y from -50 to 50. The two axes have
// different limits, so a mix-up of X and Y, or a lost Y offset, gives wrong numbers instead of
// passing by chance.
class GraphCoordinates : public ::testing::Test {
protected:
    void SetUp() override
    {
        m.setFrameSize(QSizeF(640, 480));
        m.Axes().Item(1).setMinimum(0);
        m.Axes().Item(1).setMaximum(100);
        m.Axes().Item(2).setMinimum(-50);
        m.Axes().Item(2).setMaximum(50);
    }
    CWGraphModel m;
};

TEST_F(GraphCoordinates, AxisLimitsLieOnTheFirstAndLastPixelOfThePlotArea)
{
    // QRect's right() and bottom() name the last pixel inside, one less than left + width. The
    // axis maximum belongs on that pixel. Pixel rows count downwards, so the Y minimum lies at
    // bottom() and the maximum at top().
    const QRect area = m.PlotArea();
    ASSERT_GT(area.width(), 400);
    ASSERT_GT(area.height(), 300);
    EXPECT_TRUE(QRect(0, 0, 640, 480).contains(area));
    EXPECT_EQ(m.AxisToPixel(QPointF(0, -50)), QPointF(area.left(), area.bottom()));
    EXPECT_EQ(m.AxisToPixel(QPointF(100, 50)), QPointF(area.right(), area.top()));
    EXPECT_EQ(m.PixelToAxis(QPointF(area.left(), area.bottom())), QPointF(0, -50));
    const QPointF mid = m.PixelToAxis(m.AxisToPixel(QPointF(37.5, 12.25)));
    EXPECT_NEAR(mid.x(), 37.5, 1e-9);
    EXPECT_NEAR(mid.y(), 12.25, 1e-9);
}

TEST_F(GraphCoordinates, PointsWrittenInPixelsReadBackInAxisUnitsAndBack)
{
    CWAnnotation& probe = m.Annotations().Add();
    const QRect area = m.PlotArea();
    // A quarter across and half way down: the two fractions differ, so swapped coordinates would
    // be noticed.
    const QPointF pixel(area.left() + area.width() / 4.0, area.top() + area.height() / 2.0);
    const QPointF axis = m.PixelToAxis(pixel);

    probe.setCoordinateKind(kCoordPixels);
    probe.Caption().SetPosition(pixel.x(), pixel.y());
    // The second shape point is the top right pixel of the plot area. Read back in axis units it
    // must therefore be both maxima, 100 and 50.
    probe.Shape().SetCoordinates({pixel.x(), double(area.right())}, {pixel.y(), double(area.top())});
    EXPECT_NEAR(probe.Caption().X(), pixel.x(), 1e-9);
    probe.setCoordinateKind(kCoordAxis);
    EXPECT_NEAR(probe.Caption().X(), axis.x(), 1e-9);
    EXPECT_NEAR(probe.Caption().Y(), axis.y(), 1e-9);
    EXPECT_NEAR(probe.Shape().XCoordinates().at(1), 100.0, 1e-9);
    EXPECT_NEAR(probe.Shape().YCoordinates().at(1), 50.0, 1e-9);

    // Now the other direction: the position is written while the annotation counts in axis units
    // and read after the switch to pixels.
    probe.Caption().SetPosition(75, -25);
    probe.setCoordinateKind(kCoordPixels);
    const QPointF back = m.AxisToPixel(QPointF(75, -25));
    EXPECT_NEAR(probe.Caption().X(), back.x(), 1e-9);
    EXPECT_NEAR(probe.Caption().Y(), back.y(), 1e-9);
}

TEST_F(GraphCoordinates, ConversionFollowsTheAxesAndTheGraphsSize)
{
    CWAnnotation& probe = m.Annotations().Add();
    probe.Caption().SetPosition(50, 0);
    probe.setCoordinateKind(kCoordPixels);
    const double before = probe.Caption().X();
    // The annotation itself is not touched from here on, yet its pixel position must follow. Value
    // 50 was half way along the axis; with a maximum of 200 it is a quarter of the way and so
    // further left.
    m.Axes().Item(1).setMaximum(200);
    EXPECT_LT(probe.Caption().X(), before);
    // The frame is twice as wide, the value still a quarter along. If the margins stay as they
    // are, a plot area of width w grows to w + 640, and a quarter of that exceeds half of w for
    // any w below 640.
    m.setFrameSize(QSizeF(1280, 480));
    EXPECT_GT(probe.Caption().X(), before);
}

TEST(GraphWidget, SizeOfTheWidgetIsTheFrameOfThePixelCoordinates)
{
    CWGraph graph;
    // The widget is not shown, and Qt holds back the resize event of a hidden widget until it is.
    // The frame size must be right without waiting for that event.
    graph.resize(500, 300);
    EXPECT_EQ(graph.model().FrameSize(), QSizeF(500, 300));
    EXPECT_EQ(graph.plotAreaPixels(), graph.model().PlotArea());
}
