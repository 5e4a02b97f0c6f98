// What a curve graph shows over the curve: the envelope deviation marker, the evaluation windows and
// their trend lines, and the looks of a window on the program editor's graph.

#include "CurveWindowStandIns.h"

#include "curveview/modMeasureOverlays.h"
#include "curveview/modProgramGraphWindows.h"
#include "records/AppSettings.h"
#include "records/ProgramModel.h"
#include "toolbox/modConvert.h"

using namespace tormelle;
using namespace tormelle::test;

namespace {

using Points = std::vector<std::pair<double, double>>;

// Pairs the X and Y lists index by index and stops at the shorter one, so a shape without
// coordinates gives an empty list and a length mismatch shows up as missing corners, not as an
// access beyond the end.
Points Corners(const CWAnnotation& a)
{
    Points corners;
    const auto x = a.Shape().XCoordinates();
    const auto y = a.Shape().YCoordinates();
    for (size_t i = 0; i < x.size() && i < y.size(); ++i)
        corners.emplace_back(x[i], y[i]);
    return corners;
}

void SetAxes(CWGraph& graph, double xMin, double xMax, double yMin, double yMax)
{
    // Axis 1 is X and axis 2 is Y. The overlays are sized or placed in axis units, so a test sets
    // the axes before it draws.
    graph.Axes().Item(1).setMinimum(xMin);
    graph.Axes().Item(1).setMaximum(xMax);
    graph.Axes().Item(2).setMinimum(yMin);
    graph.Axes().Item(2).setMaximum(yMax);
}

/// Window 1 "BLOCK" X 10–20, Y 100–500 with the trend range 100 to 500 and a trend delta of 5.
void BlockWindowWithTrend()
{
    SetWindow(1, QStringLiteral("BLOCK"), 10, 20, 100, 500);
    // The trend lines lie TDEY outside the window's Y limits, here at 100 - 5 = 95 and 500 + 5 =
    // 505.
    programModel().TDEY = 5;
}

}  // namespace

using MeasureOverlays = CurveDisplayTest;

TEST_F(MeasureOverlays, DeviationMarkerIsABlackCrossOfAThirtiethOfTheSpans)
{
    CurveWindowStandIn w(QStringLiteral("frmMeasdata"));
    CWGraph& graph = w.graph();
    // Spans of 30 and 90 make the thirtieth 1 in X and 3 in Y, so a mix-up of the two axes would
    // show in the points.
    SetAxes(graph, 0, 30, 0, 90);
    sub_MeasureShowNioMarker(graph, kVbTrue, 12.34F, 45.67F);
    ASSERT_EQ(graph.Plots().Count(), 12);
    // The strokes are plots 11 and 12. Both references are used again after the hiding call below,
    // which therefore has to keep the plot objects in place.
    const CWPlot& first = graph.Plots().Item(11);
    const CWPlot& second = graph.Plots().Item(12);
    // The strokes run from corner to corner around the deviation point: 12.34 - 1 = 11.34 and
    // 12.34 + 1 = 13.34 in X, 45.67 + 3 = 48.67 and 45.67 - 3 = 42.67 in Y. The first falls from
    // left to right, the second from right to left.
    EXPECT_EQ(PlotPoints(first), (Points{{11.34, 48.67}, {13.34, 42.67}}));
    EXPECT_EQ(PlotPoints(second), (Points{{13.34, 48.67}, {11.34, 42.67}}));
    for (const CWPlot* stroke : {&first, &second}) {
        EXPECT_TRUE(stroke->Visible());
        EXPECT_EQ(stroke->LineColor(), 0);
        EXPECT_EQ(stroke->LineStyle(), 5);
    }
    EXPECT_FALSE(graph.Plots().Item(10).Visible());
    SaveCase(w, QStringLiteral("marker"));

    // Hiding only makes the two strokes invisible. The count stays at 12, so showing and hiding in
    // turn does not pile up plots.
    sub_MeasureShowNioMarker(graph, kVbFalse, 0, 0);
    EXPECT_FALSE(first.Visible());
    EXPECT_FALSE(second.Visible());
    EXPECT_EQ(graph.Plots().Count(), 12);
}

TEST_F(MeasureOverlays, WindowsAndTheirTrendLinesAreDrawnFromTheProgram)
{
    CurveWindowStandIn w(QStringLiteral("frmMeasdata"));
    CWGraph& graph = w.graph();
    SetAxes(graph, 0, 30, 0, 600);
    appSettings().lngWindowColor1 = 0x00AA00;
    BlockWindowWithTrend();
    // The window of unknown type gets usable limits, so it is its type and not an empty range that
    // keeps it off the graph.
    SetWindow(2, QStringLiteral("NV"), 1, 2, 3, 4);
    fkt_MeasureShowMeasData(graph);
    // The refresh follows a first drawing of the same windows. The checks below thus describe the
    // state after both calls, and the return value 1 stands for success.
    ASSERT_EQ(fkt_MeasureRefreshWindows(graph, kVbTrue), 1);

    const CWAnnotation& window = graph.Annotations().Item(1);
    EXPECT_EQ(Corners(window), (Points{{10, 100}, {20, 500}}));
    EXPECT_EQ(window.Caption().Text(), QStringLiteral("1>"));
    // The caption is anchored at the largest X and the smallest Y of the window, the corner (20,
    // 100).
    EXPECT_DOUBLE_EQ(window.Caption().X(), 20);
    EXPECT_DOUBLE_EQ(window.Caption().Y(), 100);
    EXPECT_EQ(window.Shape().LineColor(), 0x00AA00);
    EXPECT_EQ(window.Shape().LineWidth(), 1.0);
    EXPECT_EQ(window.Shape().LineStyle(), kLineSolid);
    EXPECT_FALSE(window.Enabled());
    // Annotations 4 and 7 hold the lower and the upper trend line of window 1. Both run over the
    // window's X range 10 to 20 at a constant Y.
    for (auto [index, y] : {std::pair{4, 95.0}, std::pair{7, 505.0}}) {
        const CWAnnotation& line = graph.Annotations().Item(index);
        EXPECT_EQ(Corners(line), (Points{{10, y}, {20, y}})) << index;
        EXPECT_EQ(line.Shape().LineStyle(), 5) << index;
        EXPECT_EQ(line.Shape().LineColor(), 0x00AA00) << index;
        EXPECT_FALSE(line.Enabled()) << index;
    }
    // An unknown and an off window are not shown.
    for (int index : {2, 3}) {
        EXPECT_TRUE(graph.Annotations().Item(index).Caption().Text().isEmpty()) << index;
        EXPECT_EQ(graph.Annotations().Item(index).Shape().LineStyle(), kLineNone) << index;
    }
    SaveCase(w, QStringLiteral("windows"));

    // Switching off clears looks and caption in place, which is why the reference taken above can
    // still be read. The trend lines in 4 and 7 go with the window.
    ASSERT_EQ(fkt_MeasureSetWindowsOff(graph), 1);
    EXPECT_TRUE(window.Caption().Text().isEmpty());
    EXPECT_EQ(window.Shape().LineStyle(), kLineNone);
    EXPECT_EQ(window.Shape().LineWidth(), 0.0);
    EXPECT_EQ(window.Arrow().LineWidth(), 0.0);
    EXPECT_EQ(graph.Annotations().Item(4).Shape().LineStyle(), kLineNone);
    EXPECT_EQ(graph.Annotations().Item(7).Shape().LineStyle(), kLineNone);
    EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('|')).toStdString();
}

TEST_F(MeasureOverlays, ShowMeasDataGivesABareGraphItsTenAnnotations)
{
    CWGraph graph;
    BlockWindowWithTrend();
    fkt_MeasureShowMeasData(graph);
    // Nothing has added annotations to this graph before the call, so the call itself must bring
    // the count to ten before it draws window 1.
    ASSERT_EQ(graph.Annotations().Count(), 10);
    EXPECT_EQ(graph.Annotations().Item(1).Caption().Text(), QStringLiteral("1>"));
    EXPECT_EQ(graph.Annotations().Item(10).Shape().LineStyle(), kLineNone);
}

TEST_F(MeasureOverlays, TrendLinesFollowTheirSwitchAndNeedTenAnnotations)
{
    CurveWindowStandIn w(QStringLiteral("frmProgram"));
    CWGraph& graph = w.graph();
    BlockWindowWithTrend();
    fkt_ProgramSetFtreWindow(graph, 1, kVbTrue);
    ASSERT_EQ(graph.Annotations().Item(4).Shape().LineStyle(), 5);

    // A window switched off keeps lines drawn earlier; the switch 0 hides them whatever the type.
    programModel().Windows[0].FTYP = QStringLiteral("AUS");
    // Lines drawn anew with this delta would lie at 50 and 550. That they are still at 95 below
    // proves that a window of type "AUS" is passed over and not redrawn.
    programModel().TDEY = 50;
    fkt_ProgramSetFtreWindow(graph, 1, kVbTrue);
    EXPECT_EQ(Corners(graph.Annotations().Item(4)), (Points{{10, 95}, {20, 95}}));
    fkt_ProgramSetFtreWindow(graph, 1, 0);
    EXPECT_EQ(graph.Annotations().Item(4).Shape().LineStyle(), kLineNone);
    EXPECT_EQ(graph.Annotations().Item(7).Shape().LineStyle(), kLineNone);

    // Nine annotations: never drawn nor hidden.
    CWGraph nine;
    // The dotted style serves as a mark: hiding would turn it into kLineNone, and drawing would
    // leave coordinates in the shape, which starts without them.
    for (int i = 0; i < 9; ++i)
        nine.Annotations().Add().Shape().setLineStyle(kLineDot);
    programModel().Windows[0].FTYP = QStringLiteral("BLOCK");
    fkt_ProgramSetFtreWindow(nine, 1, kVbTrue);
    fkt_ProgramSetFtreWindow(nine, 1, 0);
    EXPECT_EQ(nine.Annotations().Item(4).Shape().LineStyle(), kLineDot);
    EXPECT_TRUE(nine.Annotations().Item(7).Shape().XCoordinates().empty());
    EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('|')).toStdString();
}

TEST_F(MeasureOverlays, WindowLimitsReachTheGraphAsTheirTextsShowThem)
{
    CWGraph graph;
    for (int i = 0; i < 2; ++i)
        graph.Annotations().Add();
    SetWindow(2, QStringLiteral("BLOCK"), 0.1F, 12.34F, -0.7F, 3.3F);
    fkt_ProgramSetAnnotationAndCaptionFromVar(graph, 2);
    // Corners compares doubles exactly. The single 0.1F widened directly is about 0.1000000015 and
    // would not equal 0.1, so the limits have to pass through their decimal text.
    EXPECT_EQ(Corners(graph.Annotations().Item(2)), (Points{{0.1, -0.7}, {12.34, 3.3}}));

    // Window 3 on a graph of two annotations: nothing, and nothing reported.
    SetWindow(3, QStringLiteral("BLOCK"), 1, 2, 3, 4);
    fkt_ProgramSetAnnotationAndCaptionFromVar(graph, 3);
    EXPECT_EQ(graph.Annotations().Count(), 2);
    EXPECT_TRUE(reports.isEmpty());

    // A window number outside 1 to 3 is reported.
    fkt_ProgramSetAnnotationAndCaptionFromVar(graph, 0);
    // The count of one also shows that the missing annotation for window 3 was passed over
    // silently, while number 0 is treated as an error.
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].contains(QLatin1String("fkt_ProgramSetAnnotationAndCaptionFromVar")));
}

TEST_F(MeasureOverlays, WindowLooksHiddenShownAndSelected)
{
    CurveWindowStandIn w(QStringLiteral("frmProgram"));
    appSettings().lngWindowColor1 = 0x00AA00;
    CWAnnotation& a = w.graph().Annotations().Item(2);
    a.Shape().SetCoordinates({10, 20}, {100, 500});

    // Selecting makes the annotation enabled and gives shape, caption and arrow the same highlight
    // colour in place of the window colour from the settings.
    fkt_ProgramSetWindowActive(w.window(), 2, kWindowSelected);
    EXPECT_EQ(a.Shape().LineStyle(), kLineSolid);
    EXPECT_TRUE(a.Enabled());
    EXPECT_EQ(a.Shape().LineColor(), 0xFF0000);
    EXPECT_EQ(a.Caption().Text(), QStringLiteral(" 2>"));
    EXPECT_EQ(a.Caption().Color(), 0xFF0000);
    EXPECT_EQ(a.Arrow().Color(), 0xFF0000);
    EXPECT_EQ(a.Arrow().LineStyle(), kLineSolid);
    EXPECT_TRUE(a.Arrow().Visible());

    // Going back from selected to shown must undo the highlight: the configured colour returns,
    // the annotation is disabled and the arrow disappears, but the caption stays.
    fkt_ProgramSetWindowActive(w.window(), 2, kWindowShown);
    EXPECT_EQ(a.Shape().LineStyle(), kLineSolid);
    EXPECT_FALSE(a.Enabled());
    EXPECT_EQ(a.Shape().LineColor(), 0x00AA00);
    EXPECT_EQ(a.Caption().Text(), QStringLiteral(" 2>"));
    EXPECT_EQ(a.Arrow().Color(), 0x00AA00);
    EXPECT_FALSE(a.Arrow().Visible());

    fkt_ProgramSetWindowActive(w.window(), 2, kWindowHidden);
    EXPECT_EQ(a.Shape().LineStyle(), kLineNone);
    EXPECT_TRUE(a.Caption().Text().isEmpty());
    EXPECT_EQ(a.Arrow().LineStyle(), kLineNone);
    EXPECT_FALSE(a.Arrow().Visible());
    // Hiding leaves the coordinates alone, so a later change to shown or selected finds the window
    // where it was.
    EXPECT_EQ(Corners(a), (Points{{10, 100}, {20, 500}}));

    // Any other state changes nothing.
    for (uint8_t state : {uint8_t(0), uint8_t(3)}) {
        // The window is hidden at this point, so a state wrongly taken for shown or selected would
        // bring back its line or its caption.
        fkt_ProgramSetWindowActive(w.window(), 2, state);
        EXPECT_EQ(a.Shape().LineStyle(), kLineNone) << int(state);
        EXPECT_TRUE(a.Caption().Text().isEmpty()) << int(state);
    }
    EXPECT_TRUE(reports.isEmpty());

    // A window without a graph, and a window number outside 1 to 3, are reported.
    QWidget bare;
    fkt_ProgramSetWindowActive(&bare, 1, kWindowShown);
    // Window 4 is asked for on a valid graph, so this report comes from the number alone, and the
    // one before it from the missing graph.
    fkt_ProgramSetWindowActive(w.window(), 4, kWindowShown);
    ASSERT_EQ(reports.size(), 2);
    for (const QString& report : reports)
        EXPECT_TRUE(report.contains(QLatin1String("fkt_ProgramSetWindowActive"))) << report.toStdString();
}
