// Drawing the cycle's curve into whichever curve window is open: the station ring of the measurement
// window, plot 10 of the viewers, the teach-in's plots, the reward curve, the axis captions.

#include "CurveWindowStandIns.h"

#include "evaluation/CurveMeasState.h"
#include "curveview/CycleRecord.h"
#include "curveview/modCurveWindows.h"
#include "curveview/modDataGraph.h"
#include "curveview/modMeasureGraph.h"
#include "records/AppSettings.h"
#include "records/CurveList.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/MeasModeState.h"
#include "records/MeasStationState.h"
#include "records/ProgramModel.h"
#include "settings/modRegistry.h"
#include "toolbox/modConvert.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace tormelle;
using namespace tormelle::test;

namespace {

/// The plot holds the curve of cycle k: X 0 to 3, Y all k.
bool HoldsCycle(const CWPlot& plot, float k)
{
    // The point count is tested first because front and back are undefined on an empty vector; &&
    // stops before them. Comparing with == is exact here, as the small whole numbers used for k
    // have no rounding in float or double.
    return plot.PointCount() == 4 && plot.YData().front() == k && plot.YData().back() == k;
}

// Makes a cycle that can be recognised later by its Y value k. It has four points, the fewest the
// measurement window draws.
void SetCycle(float k, const char* result)
{
    SetCurve({0, 1, 2, 3}, {k, k, k, k});
    measCycleData().strResult = QLatin1String(result);
}

}  // namespace

using MeasureCurve = CurveDisplayTest;

TEST_F(MeasureCurve, StationRingOfThreeKeepsOlderCyclesAndDrawsTheNewestInItsResultColour)
{
    CurveWindowStandIn meas(QStringLiteral("frmMeas"));
    AppSettings& a = appSettings();
    a.intMeasQuantity = 3;
    a.lngPlotColor1 = 0x00FF00;
    a.lngPlotColor2 = 0x0000FF;
    a.lngPlotColor3 = 0x808080;
    SetStations(1);
    // The ring covers plots 10 to 12, and its counter moves on before it is used: cycle 1 goes to
    // 10 + 1 = 11, cycle 2 to 12, cycle 3 wraps to 0 and plot 10, cycle 4 comes back to 11.
    const int expectedPlot[] = {11, 12, 10, 11};
    const char* results[] = {"IO", "IO", "IOW", "NIO"};
    CWPlots& plots = meas.graph().Plots();
    for (int cycle = 1; cycle <= 4; ++cycle) {
        SetCycle(static_cast<float>(cycle), results[cycle - 1]);
        ASSERT_EQ(fkt_MeasureShowCurveMeasure(meas.window(), meas.graph(), 0, 0), 1);
        EXPECT_TRUE(HoldsCycle(plots.Item(expectedPlot[cycle - 1]), static_cast<float>(cycle))) << cycle;
        // The last plot repeats the newest cycle. Its index is read from the count each time,
        // because the first drawing adds plots to the ten the window starts with.
        EXPECT_TRUE(HoldsCycle(plots.Item(plots.Count()), static_cast<float>(cycle))) << cycle;
        // Cycle 3 with IOW takes the same colour as IO; only the NIO of cycle 4 changes it.
        EXPECT_EQ(plots.Item(plots.Count()).LineColor(), cycle == 4 ? 0x0000FF : 0x00FF00) << cycle;
    }
    ASSERT_EQ(plots.Count(), 13);
    EXPECT_EQ(measStationState().arrCurveCount(0), 1);
    // After four cycles plots 10 and 12 still hold cycles 3 and 2, while cycle 1 on plot 11 has
    // been overwritten by cycle 4.
    EXPECT_TRUE(HoldsCycle(plots.Item(10), 3));
    EXPECT_TRUE(HoldsCycle(plots.Item(12), 2));
    // The ring plots are all grey, plot 11 with the newest cycle too. The result colour belongs to
    // plot 13 alone.
    for (int p = 10; p <= 12; ++p) {
        EXPECT_EQ(plots.Item(p).LineColor(), 0x808080) << p;
        EXPECT_EQ(plots.Item(p).PointColor(), 0x808080) << p;
        EXPECT_TRUE(plots.Item(p).Visible()) << p;
    }
    EXPECT_TRUE(plots.Item(13).Visible());
    SaveCase(meas, QStringLiteral("ring_k3"));
    EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('|')).toStdString();
}

TEST_F(MeasureCurve, TheMeasurementWindowsNewestCurveIsTheRingsOrWithItsReturningPart)
{
    CurveWindowStandIn meas(QStringLiteral("frmMeas"));
    appSettings().intMeasQuantity = 2;
    sub_RegistrySaveSetting(QStringLiteral("PresentationPlotsLineWidth"), QStringLiteral("2.5"));
    SetStations(1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    MeasCycleData& d = measCycleData();
    // NaN and negative zero show whether the values reach both plots unaltered; an ordinary copy
    // by value keeps them, a calculation might not.
    SetCurve({0, 1, nan, 3, -0.0F}, {2, -0.0F, 4, nan, 1.0e-30F});
    // Y one point shorter: the points are as many as the shorter array holds.
    d.sngCurveY.redimPreserve(4);
    d.intReceivedCount = 4;
    d.sngJoinedX = {0, 1, 2, 3, 2, 1};
    d.sngJoinedY = {2, 3, 4, 5, 4, 3};
    CWPlots& plots = meas.graph().Plots();
    // Compares the bits, because == would fail for equal NaN values and would take -0.0 for 0.0.
    auto bitsOf = [](const std::vector<double>& v) {
        std::vector<uint64_t> bits(v.size());
        std::memcpy(bits.data(), v.data(), v.size() * sizeof(double));
        return bits;
    };
    struct Case {
        uint8_t setting;
        int16_t shown;
        bool joined;
    };
    // The returning part needs the setting and at least four shown points. The first two rounds
    // each miss one condition, the third meets both, and the last checks that the newest curve
    // goes back to the forward part after a joined one.
    for (const Case& c : {Case{0, 4, false}, Case{1, 3, false}, Case{1, 4, true}, Case{1, 0, false}}) {
        appSettings().bytShowRbdRewardCurveMeasure = c.setting;
        d.intRewardShown = c.shown;
        ASSERT_EQ(fkt_MeasureShowCurveMeasure(meas.window(), meas.graph(), 0, 0), 1);
        // The counter names the slot just written. With two slots the rounds alternate between
        // plots 11 and 10, and the newest curve is on the last plot.
        const CWPlot& ring = plots.Item(10 + measStationState().arrCurveCount(0));
        const CWPlot& newest = plots.Item(plots.Count());
        // Four points in every round: the returning part goes into the newest curve and not into
        // the ring.
        ASSERT_EQ(ring.PointCount(), 4);
        EXPECT_EQ(ring.LineWidth(), 2.5);
        EXPECT_EQ(newest.LineWidth(), 2.5);
        EXPECT_TRUE(newest.Visible());
        if (c.joined) {
            EXPECT_EQ(newest.XData(), (std::vector<double>{0, 1, 2, 3, 2, 1}));
            EXPECT_EQ(newest.YData(), (std::vector<double>{2, 3, 4, 5, 4, 3}));
        } else {
            EXPECT_EQ(bitsOf(newest.XData()), bitsOf(ring.XData())) << int(c.setting) << " " << c.shown;
            EXPECT_EQ(bitsOf(newest.YData()), bitsOf(ring.YData())) << int(c.setting) << " " << c.shown;
            // Ring and newest curve could agree and both be wrong, so a few values are also
            // checked against the input.
            EXPECT_TRUE(std::signbit(newest.YData()[1]));
            EXPECT_TRUE(std::isnan(newest.XData()[2]));
            EXPECT_EQ(newest.YData()[0], 2.0);
        }
    }
    EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('|')).toStdString();
}

TEST_F(MeasureCurve, ACycleHandedOverIsDrawnAndScaledForItsStationWhateverTheProcessHolds)
{
    CurveWindowStandIn meas(QStringLiteral("frmMeas"));
    AppSettings& a = appSettings();
    a.intMeasQuantity = 1;
    a.lngPlotColor1 = 0x00FF00;
    a.lngPlotColor2 = 0x0000FF;
    SetStations(2);
    // The window's own copy of an earlier cycle of station 2 ...
    SetCycle(4, "NIO");
    measCycleData().strUnitX = QStringLiteral("mm");
    // A copy, taken before the next SetCycle overwrites the shared record.
    const MeasCycleData kept = measCycleData();
    const ProgramModel program = programModel();
    EnvelopeEditState envelope = envelopeEditState();
    // ... while the process holds the next cycle of station 1.
    SetCycle(9, "IO");
    measCycleData().strUnitX = QStringLiteral("s");
    measModeState().intCurrentStation = 0;

    // Station index 1 is passed both as argument and in the record, while the current station is
    // 0, so a routine that looked at the process state would draw and scale for the wrong one.
    ASSERT_EQ(fkt_MeasureShowCurveMeasure(meas.window(), meas.graph(), -1, 1, CycleRecord{kept, program, envelope, 1}),
              1);
    CWPlots& plots = meas.graph().Plots();
    // Y 4 and the not-good colour come from the copy; the process's own cycle would give 9 and the
    // good colour.
    EXPECT_TRUE(HoldsCycle(plots.Item(plots.Count()), 4));
    EXPECT_EQ(plots.Item(plots.Count()).LineColor(), 0x0000FF);
    EXPECT_EQ(meas.graph().Axes().Item(1).Caption(), QStringLiteral("mm"));
    const MeasStationState& s = measStationState();
    EXPECT_EQ(s.arrScale2(1), 3.0F) << "the range of the cycle's own station takes it in";
    EXPECT_EQ(s.arrScale4(1), 4.0F);
    EXPECT_EQ(s.arrScale4(0), 0.0F) << "the process's current station is left alone";
    // Drawing a cycle handed over must leave the shared records and the current station as they
    // were.
    EXPECT_EQ(measCycleData().sngCurveY(1), 9.0F);
    EXPECT_EQ(measCycleData().strUnitX, QStringLiteral("s"));
    EXPECT_EQ(measModeState().intCurrentStation, 0);
    EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('|')).toStdString();
}

TEST_F(MeasureCurve, MeasurementWindowDrawsNothingBelowFourPointsButScalesAndCaptions)
{
    CurveWindowStandIn meas(QStringLiteral("frmMeas"));
    SetStations(1);
    SetCurve({0, 10, 20}, {0, 50, 100});
    MeasCycleData& d = measCycleData();
    d.strUnitX = QStringLiteral("mm");
    d.strUnitY = QStringLiteral("kN");
    // Too few points are no failure: the call still returns 1, and the captions and limits below
    // are set.
    ASSERT_EQ(fkt_MeasureShowCurveMeasure(meas.window(), meas.graph(), 0, 0), 1);
    // Still ten plots and a counter of 0, so neither the ring nor the newest curve was started.
    EXPECT_EQ(meas.graph().Plots().Count(), 10);
    EXPECT_EQ(measStationState().arrCurveCount(0), 0);
    EXPECT_EQ(meas.graph().Axes().Item(1).Caption(), QStringLiteral("mm"));
    EXPECT_EQ(meas.graph().Axes().Item(2).Caption(), QStringLiteral("kN"));
    // X 0 to 20 with 5 % on each side ends at 21; Y 0 to 100 begins at -5.
    EXPECT_DOUBLE_EQ(meas.graph().Axes().Item(1).Maximum(), 21);
    EXPECT_DOUBLE_EQ(meas.graph().Axes().Item(2).Minimum(), -5);
}

TEST_F(MeasureCurve, ViewersShowPlotTenFromTwoReceivedPoints)
{
    for (const char* form : {"frmMeasdata", "frmProtocol"}) {
        ResetRecords();
        CurveWindowStandIn viewer{QLatin1String(form)};
        viewer.check(QStringLiteral("optAutozoom"));
        sub_RegistrySaveSetting(QStringLiteral("PresentationPlotsLineWidth"), QStringLiteral("3"));
        CWPlot& plot = viewer.graph().Plots().Item(10);
        // Set visible so that hiding it for a single point can be seen.
        plot.setVisible(true);
        SetCurve({5}, {7});
        ASSERT_EQ(fkt_MeasureShowCurveMeasure(viewer.window(), viewer.graph(), 0, 0), 1) << form;
        EXPECT_FALSE(plot.Visible()) << form;
        if (QLatin1String(form) == QLatin1String("frmMeasdata"))
            SaveCase(viewer, QStringLiteral("measdata_one_point"));

        // Two points are enough here, unlike the four the measurement window asks for.
        SetCurve({5, 6}, {7, 8});
        ASSERT_EQ(fkt_MeasureShowCurveMeasure(viewer.window(), viewer.graph(), 0, 0), 1) << form;
        EXPECT_TRUE(plot.Visible()) << form;
        EXPECT_EQ(PlotPoints(plot), (std::vector<std::pair<double, double>>{{5, 7}, {6, 8}})) << form;
        EXPECT_EQ(plot.LineWidth(), 3.0) << form;
    }
    EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('|')).toStdString();
}

TEST_F(MeasureCurve, ViewersShowTheReturningPartFromFourJoinedPoints)
{
    CurveWindowStandIn viewer(QStringLiteral("frmMeasdata"));
    appSettings().bytShowRbdRewardCurveMeasure = 1;
    SetCurve({1, 2}, {1, 2});
    MeasCycleData& d = measCycleData();
    d.sngJoinedX = {1, 2, 3, 4, 5, 6};
    d.sngJoinedY = {1, 2, 2, 1, 0, -1};
    // Tests both sides of the limit: 3 leaves the two forward points, 4 brings in all six joined
    // ones.
    for (int shown : {3, 4}) {
        d.intRewardShown = static_cast<int16_t>(shown);
        fkt_MeasureShowCurveMeasure(viewer.window(), viewer.graph(), 0, 0);
        EXPECT_EQ(viewer.graph().Plots().Item(10).PointCount(), shown == 4 ? 6 : 2) << shown;
    }
}

TEST_F(MeasureCurve, ProtocolViewerRemovesTheMarkerAndLeavesABundleUnscaled)
{
    CurveWindowStandIn viewer(QStringLiteral("frmProtocol"));
    viewer.check(QStringLiteral("optAutozoom"));
    viewer.check(QStringLiteral("chkBundle"));
    CWAxes& axes = viewer.graph().Axes();
    // Limits far from the curve's 0 to 100, so any scaling would move them. They must survive
    // although autozoom is checked, because the bundle box takes precedence; the caption is still
    // written.
    axes.Item(1).setMinimum(-7);
    axes.Item(1).setMaximum(7);
    SetCurve({0, 100}, {0, 100});
    measCycleData().strUnitX = QStringLiteral("s");
    ASSERT_EQ(fkt_MeasureShowCurveMeasure(viewer.window(), viewer.graph(), kVbTrue, 0), 1);
    EXPECT_DOUBLE_EQ(axes.Item(1).Minimum(), -7);
    EXPECT_DOUBLE_EQ(axes.Item(1).Maximum(), 7);
    EXPECT_EQ(axes.Item(1).Caption(), QStringLiteral("s"));
    // The call leaves two plots beyond the ten, both hidden.
    ASSERT_EQ(viewer.graph().Plots().Count(), 12);
    EXPECT_FALSE(viewer.graph().Plots().Item(11).Visible());
    EXPECT_FALSE(viewer.graph().Plots().Item(12).Visible());
    EXPECT_TRUE(viewer.graph().Plots().Item(10).Visible());
}

TEST_F(MeasureCurve, TeachInDrawsIntoItsLastCurvesPlotAndTheHighlight)
{
    CurveWindowStandIn teachIn(QStringLiteral("frmCurveMeas"));
    teachIn.check(QStringLiteral("optZoomAuto"));
    sub_RegistrySaveSetting(QStringLiteral("PresentationPlotsLineWidth"), QStringLiteral("2"));
    // Two list entries take plots 10 and 11, which makes plot 12 the highlight.
    for (int i = 0; i < 2; ++i)
        sub_DataAddGraphItem(teachIn.graph());
    CurveList& list = curveList();
    list.redimAll(2, 4);
    list.bolCurveListFilled = true;
    list.intCurveCount = 2;
    list.intCurrentCurve = 2;
    list.arrSelected = {kVbTrue, kVbTrue};
    // The last curve is 2, so the cycle goes to plot 9 + 2 = 11. The current curve is 2 as well,
    // which brings it onto the highlight.
    curveMeasState().intCurveMeasLastCurve = 2;
    SetCurve({0, 1, 2, 3}, {3, 2, 1, 0});
    MeasCycleData& d = measCycleData();
    d.sngJoinedX = {0, 1, 2, 3, 2, 1};
    d.sngJoinedY = {3, 2, 1, 0, 0, 0};
    ASSERT_EQ(fkt_MeasureShowCurveMeasure(teachIn.window(), teachIn.graph(), kVbTrue, 0), 1);
    CWPlots& plots = teachIn.graph().Plots();
    for (int p : {11, 12}) {
        EXPECT_EQ(plots.Item(p).PointCount(), 4) << p;
        EXPECT_EQ(plots.Item(p).LineWidth(), 2.0) << p;
        EXPECT_TRUE(plots.Item(p).Visible()) << p;
    }
    // The returning part joins the curve only with the teach-in's own setting and more than 3 points.
    appSettings().bytShowRbdRewardCurveTeachin = 1;
    curveMeasState().intJoinedReturnCount = 4;
    // Zero here shows that the teach-in goes by intJoinedReturnCount and not by the count the
    // other windows use.
    d.intRewardShown = 0;
    fkt_MeasureShowCurveMeasure(teachIn.window(), teachIn.graph(), kVbTrue, 0);
    EXPECT_EQ(plots.Item(11).PointCount(), 6);
    EXPECT_EQ(plots.Item(12).PointCount(), 6);
    EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('|')).toStdString();
}

TEST_F(MeasureCurve, PlotLineWidthIsKeptBetweenOneAndTen)
{
    struct Case {
        const char* stored;
        double width;
    };
    // Text that is no number and an empty setting give 1, as do 0 and -2, which lie below the
    // range. 25 is cut to 10, and 2.5 shows that fractions are kept.
    for (const Case& c : {Case{"abc", 1}, Case{"", 1}, Case{"0", 1}, Case{"-2", 1}, Case{"2.5", 2.5}, Case{"10", 10},
                          Case{"25", 10}}) {
        sub_RegistrySaveSetting(QStringLiteral("PresentationPlotsLineWidth"), QLatin1String(c.stored));
        EXPECT_EQ(PresentationPlotsLineWidth(), c.width) << c.stored;
    }
}

TEST_F(MeasureCurve, AStationOutsideTheTableIsReportedUnderTheRoutinesName)
{
    CurveWindowStandIn meas(QStringLiteral("frmMeas"));
    SetStations(1);
    SetCycle(1, "IO");
    // One station is set up, so index 4 lies outside the table. The error is turned into the
    // return value -1 and a report instead of reaching the caller.
    EXPECT_EQ(fkt_MeasureShowCurveMeasure(meas.window(), meas.graph(), 0, 4), -1);
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_TRUE(reports[0].contains(QLatin1String("fkt_MeasureShowCurveMeasure"))) << reports[0].toStdString();
}
