// Graph scaling: the extents of windows, curves and bands, the margins, the zoom fields, the
// station's accumulated range in the measurement window, and the window extremes of a cycle.

#include "CurveWindowStandIns.h"

#include "evaluation/CurveMeasState.h"
#include "curveview/modCurveWindows.h"
#include "curveview/modMeasureGraph.h"
#include "curveview/modMeasureOverlays.h"
#include "cycledata/modMeasureRanges.h"
#include "curveview/modMeasureScale.h"
#include "records/AppSettings.h"
#include "records/CurveList.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/MeasModeState.h"
#include "records/MeasStationState.h"
#include "records/ProgramModel.h"
#include "records/ProtocolZoom.h"
#include "settings/modRegistry.h"
#include "toolbox/modConvert.h"

#include <QObject>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace tormelle;
using namespace tormelle::test;

namespace {

// The member order is the order of the brace lists in the tests: smallest and largest X, then
// smallest and largest Y.
struct Axes {
    double xMin, xMax, yMin, yMax;
};

Axes AxesOf(CWGraph& graph)
{
    const CWAxes& a = graph.Axes();
    return {a.Item(1).Minimum(), a.Item(1).Maximum(), a.Item(2).Minimum(), a.Item(2).Maximum()};
}

// Compares with the tolerance of EXPECT_DOUBLE_EQ, four units in the last place, so expected
// margins can be written as plain decimals.
void ExpectAxes(CWGraph& graph, Axes expected)
{
    const Axes got = AxesOf(graph);
    EXPECT_DOUBLE_EQ(got.xMin, expected.xMin);
    EXPECT_DOUBLE_EQ(got.xMax, expected.xMax);
    EXPECT_DOUBLE_EQ(got.yMin, expected.yMin);
    EXPECT_DOUBLE_EQ(got.yMax, expected.yMax);
}

void ExpectZoomFields(CurveWindowStandIn& w, Axes expected)
{
    EXPECT_DOUBLE_EQ(w.zoom(QStringLiteral("txtZoomXMin")).Value(), expected.xMin);
    EXPECT_DOUBLE_EQ(w.zoom(QStringLiteral("txtZoomXMax")).Value(), expected.xMax);
    EXPECT_DOUBLE_EQ(w.zoom(QStringLiteral("txtZoomYMin")).Value(), expected.yMin);
    EXPECT_DOUBLE_EQ(w.zoom(QStringLiteral("txtZoomYMax")).Value(), expected.yMax);
}

// Writes the limits as given, reversed pairs included. Putting them in order is left to the code
// under test.
void SetZoom(CurveWindowStandIn& w, double xMin, double xMax, double yMin, double yMax)
{
    w.zoom(QStringLiteral("txtZoomXMin")).setValue(xMin);
    w.zoom(QStringLiteral("txtZoomXMax")).setValue(xMax);
    w.zoom(QStringLiteral("txtZoomYMin")).setValue(yMin);
    w.zoom(QStringLiteral("txtZoomYMax")).setValue(yMax);
}

/// An envelope band from X 0 to 50 between Y lo and hi, computed and shown.
void ShowEnvelopeBand(float lo, float hi)
{
    EnvelopeEditState& hk = envelopeEditState();
    // The X range matters as much as the band: with a margin of 5 percent, 0 to 50 alone frames as
    // -2.5 to 52.5.
    hk.sngHkXMin = 0;
    hk.sngHkXMax = 50;
    hk.sngHkBandMin = lo;
    hk.sngHkBandMax = hi;
    hk.intHkBandValid = kVbTrue;
    hk.intHkBandShown = kVbTrue;
}

}  // namespace

using MeasureScale = CurveDisplayTest;

TEST_F(MeasureScale, OneBlockWindowWithoutCurveIsFramedWithFivePercent)
{
    CurveWindowStandIn w(QStringLiteral("frmMeasdata"));
    w.check(QStringLiteral("optAutozoom"));
    SetWindow(1, QStringLiteral("BLOCK"), 10, 20, 0, 100);
    fkt_MeasureShowAndScaleGraphic(w.window(), w.graph(), 0, 0);
    // The margin is a twentieth of each span, taken per axis: 10 / 20 = 0.5 in X and 100 / 20 = 5
    // in Y. The zoom fields must then show the framed limits, not the window's own.
    ExpectAxes(w.graph(), {9.5, 20.5, -5, 105});
    ExpectZoomFields(w, {9.5, 20.5, -5, 105});
    fkt_MeasureShowMeasData(w.graph());  // the window itself, for the picture
    SaveCase(w, QStringLiteral("scale_window"));
    EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('|')).toStdString();
}

TEST_F(MeasureScale, ZeroSpanGetsHalfAUnitOnEachSide)
{
    CurveWindowStandIn w(QStringLiteral("frmMeasdata"));
    w.check(QStringLiteral("optAutozoom"));
    // Ten equal points have no span, and a twentieth of nothing would leave an axis without width.
    // The fixed half unit gives 5 - 0.5 to 5 + 0.5 in X and 2 - 0.5 to 2 + 0.5 in Y.
    SetCurve(std::vector<float>(10, 5.0F), std::vector<float>(10, 2.0F));
    fkt_MeasureShowAndScaleGraphic(w.window(), w.graph(), 0, 0);
    ExpectAxes(w.graph(), {4.5, 5.5, 1.5, 2.5});
    SaveCase(w, QStringLiteral("scale_constant"));

    // Nothing at all to frame: a range of 0 to 0.
    ResetRecords();
    fkt_MeasureShowAndScaleGraphic(w.window(), w.graph(), 0, 0);
    ExpectAxes(w.graph(), {-0.5, 0.5, -0.5, 0.5});
}

TEST_F(MeasureScale, ManualZoomPutsReversedLimitsInOrder)
{
    CurveWindowStandIn w(QStringLiteral("frmMeasdata"));
    // No zoom option is checked and the autoscale switch is 0, so the four fields decide. The swap
    // is written back to the fields as well as to the axes.
    SetZoom(w, 50, 10, 0, 100);
    fkt_MeasureShowAndScaleGraphic(w.window(), w.graph(), 0, 0);
    ExpectZoomFields(w, {10, 50, 0, 100});
    ExpectAxes(w.graph(), {10, 50, 0, 100});
    SaveCase(w, QStringLiteral("scale_manual"));

    // Equal limits stay; a reversed Y pair is swapped on its own.
    SetZoom(w, 7, 7, 30, -30);
    // Called directly, without a scaling, so that only the ordering of the fields is tested and an
    // empty span such as 7 to 7 reaches no axis.
    fkt_MeasureCheckZoomMinMax(w.window());
    ExpectZoomFields(w, {7, 7, -30, 30});
}

TEST_F(MeasureScale, AutoscaleSwitchOverridesTheManualOption)
{
    CurveWindowStandIn w(QStringLiteral("frmProgram"));
    SetZoom(w, 0, 1, 0, 1);
    SetWindow(2, QStringLiteral("ONLINE"), 10, 20, 0, 100);
    // The option for automatic zoom is not checked here. The switch alone makes the scaling frame
    // the window and overwrite the 0 to 1 limits in the fields.
    fkt_MeasureShowAndScaleGraphic(w.window(), w.graph(), kVbTrue, 0);
    ExpectAxes(w.graph(), {9.5, 20.5, -5, 105});
    ExpectZoomFields(w, {9.5, 20.5, -5, 105});
}

TEST_F(MeasureScale, KeepAxesOnlyCopiesTheAxesAndColours)
{
    CurveWindowStandIn w(QStringLiteral("frmMeasdata"));
    w.check(QStringLiteral("optAutozoom"));
    w.graph().Axes().Item(1).setMinimum(-3);
    w.graph().Axes().Item(1).setMaximum(3);
    SetWindow(1, QStringLiteral("BLOCK"), 10, 20, 0, 100);
    appSettings().lngCursorColor1 = 0x123456;
    appSettings().lngBackgroundColor1 = 0x010203;
    appSettings().lngGridColor1 = 0x0A0B0C;
    // With the last argument set, the axes are the source and the fields the target. Window 1
    // would otherwise have framed X as 9.5 to 20.5. The colours from the settings are applied all
    // the same.
    fkt_MeasureShowAndScaleGraphic(w.window(), w.graph(), 0, kVbTrue);
    EXPECT_DOUBLE_EQ(w.zoom(QStringLiteral("txtZoomXMin")).Value(), -3);
    EXPECT_DOUBLE_EQ(w.zoom(QStringLiteral("txtZoomXMax")).Value(), 3);
    EXPECT_EQ(w.graph().Cursors().Item(1).Color(), 0x123456);
    EXPECT_EQ(w.graph().PlotAreaColor(), 0x010203);
    for (int axis = 1; axis <= 2; ++axis) {
        EXPECT_EQ(w.graph().Axes().Item(axis).MajorGridColor(), 0x0A0B0C);
        EXPECT_EQ(w.graph().Axes().Item(axis).MinorGridColor(), 0x0A0B0C);
    }
}

TEST_F(MeasureScale, AScalingWhileOneRunsIsIgnoredAndTheGuardIsClearedAfterAFailure)
{
    CurveWindowStandIn w(QStringLiteral("frmMeasdata"));
    w.check(QStringLiteral("optAutozoom"));
    SetWindow(1, QStringLiteral("BLOCK"), 10, 20, 0, 100);
    // A zoom-field handler that rescales from the fields: while the scaling writes the fields the
    // handler's call must not run, or the axes would take the half-written fields.
    int handlerCalls = 0;
    QObject::connect(&w.zoom(QStringLiteral("txtZoomXMin")), &CWNumEdit::ValueChanged, [&] {
        ++handlerCalls;
        // Unchecking the option would send a nested scaling down the manual path, which reads the
        // fields while only part of them is written. It is checked again afterwards, so the outer
        // call's conditions are restored.
        w.check(QStringLiteral("optAutozoom"), false);
        fkt_MeasureShowAndScaleGraphic(w.window(), w.graph(), 0, 0);
        w.check(QStringLiteral("optAutozoom"), true);
    });
    fkt_MeasureShowAndScaleGraphic(w.window(), w.graph(), 0, 0);
    // The handler must have run, otherwise the correct axes below would prove nothing about the
    // guard.
    EXPECT_EQ(handlerCalls, 1);
    ExpectAxes(w.graph(), {9.5, 20.5, -5, 105});

    // A window without zoom fields fails (reported); the next scaling runs again.
    QWidget bare;
    bare.setObjectName(QStringLiteral("frmBare"));
    // This call fails part way through. If the guard stayed set after that, each later scaling
    // would return at once without a report.
    fkt_MeasureShowAndScaleGraphic(&bare, w.graph(), 0, 0);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].contains(QLatin1String("fkt_MeasureShowAndScaleGraphic"))) << reports[0].toStdString();
    SetWindow(1, QStringLiteral("BLOCK"), 0, 200, 0, 100);
    fkt_MeasureShowAndScaleGraphic(w.window(), w.graph(), 0, 0);
    // The new window has a span of 200 in X, so the margin is 10. Axes still at 9.5 to 20.5 would
    // mean that the guard was left set.
    ExpectAxes(w.graph(), {-10, 210, -5, 105});
}

TEST_F(MeasureScale, WindowsSkipOffAndUnknownTypesAndTakeTheTrendDeltaWhileTheTrendBandShows)
{
    CurveWindowStandIn w(QStringLiteral("frmMeasdata"));
    w.check(QStringLiteral("optAutozoom"));
    SetWindow(1, QStringLiteral("BLOCK"), 10, 20, 0, 100);
    SetWindow(2, QStringLiteral("NV"), -500, 500, -500, 500);
    SetWindow(3, QStringLiteral("DURCH"), 30, 50, 40, 60);
    fkt_MeasureShowAndScaleGraphic(w.window(), w.graph(), 0, 0);
    // Windows 1 and 3 together span 10 to 50 in X and 0 to 100 in Y, with margins of 2 and 5. The
    // unknown window 2 would have stretched both axes beyond 500.
    ExpectAxes(w.graph(), {8, 52, -5, 105});

    // While the trend band shows, its lines TDEY beyond each window count too (the band itself
    // spans the envelope's X range).
    programModel().TDEY = 10;
    EnvelopeEditState& hk = envelopeEditState();
    hk.intHkTrendBandShown = kVbTrue;
    // The band's own ranges, X 10 to 20 and Y 50 to 60, lie inside the windows, so only the trend
    // delta can move the axes.
    hk.sngHkXMin = 10;
    hk.sngHkXMax = 20;
    hk.sngHkTrendBandMin = 50;
    hk.sngHkTrendBandMax = 60;
    fkt_MeasureShowAndScaleGraphic(w.window(), w.graph(), 0, 0);
    // The delta of 10 widens Y to -10 to 110, and a twentieth of that span of 120 is 6, which
    // gives -16 to 116. X is unchanged because the delta acts on Y only.
    ExpectAxes(w.graph(), {8, 52, -16, 116});
}

TEST_F(MeasureScale, ShownBandsWidenTheRangeExceptInCurveTeachIn)
{
    struct Case {
        const char* form;
        bool bandsCount;
    };
    for (const Case& c : {Case{"frmMeasdata", true}, Case{"frmCurveMeas", false}}) {
        // The records are shared between tests and cases, so they are emptied here. Otherwise the
        // second form would start with the first one's curve and bands.
        ResetRecords();
        CurveWindowStandIn w{QLatin1String(c.form)};
        w.check(QStringLiteral("optAutozoom"));
        // The teach-in window has its own option for automatic scaling, so both options are
        // checked and one loop body serves both forms.
        w.check(QStringLiteral("optZoomAuto"));
        SetCurve({10, 20}, {0, 100});
        ShowEnvelopeBand(-100, 300);
        EnvelopeEditState& hk = envelopeEditState();
        hk.sngHkRefX = {5, 6, 7};
        hk.intHkPointCount = 3;
        // Where bands count, Y runs from -200, the reference band's minimum, to 300, the envelope
        // band's maximum. The span of 500 adds 25 on each side. X runs from 0 to 50, since the
        // curve and the reference points lie inside the envelope.
        hk.sngHkRefBandMin = -200;
        hk.sngHkRefBandMax = 0;
        hk.intHkRefMinMaxShown = kVbTrue;
        fkt_MeasureShowAndScaleGraphic(w.window(), w.graph(), 0, 0);
        // Teach-in takes neither the cycle's curve nor, here, the bands: nothing to frame.
        if (c.bandsCount)
            ExpectAxes(w.graph(), {-2.5, 52.5, -225, 325});
        else
            ExpectAxes(w.graph(), {-0.5, 0.5, -0.5, 0.5});
    }
}

TEST_F(MeasureScale, ProtocolViewerAppliesItsStoredRangeAndLeavesBundlesToItself)
{
    CurveWindowStandIn w(QStringLiteral("frmProtocol"));
    w.check(QStringLiteral("optAutozoom"));
    SetWindow(1, QStringLiteral("BLOCK"), 10, 20, 0, 100);
    protocolZoom() = ProtocolZoom{1, 2, 3, 4};
    // The stored range wins over the checked automatic option when the autoscale switch is set. It
    // is applied without a margin, and window 1 has no part in it.
    fkt_MeasureShowAndScaleGraphic(w.window(), w.graph(), kVbTrue, 0);
    ExpectAxes(w.graph(), {1, 2, 3, 4});
    ExpectZoomFields(w, {1, 2, 3, 4});

    // With an autoscale switch of 0 the viewer's own automatic scaling stands.
    fkt_MeasureShowAndScaleGraphic(w.window(), w.graph(), 0, 0);
    ExpectAxes(w.graph(), {9.5, 20.5, -5, 105});

    // While it bundles, the automatic scaling leaves its axes alone.
    w.check(QStringLiteral("chkBundle"));
    SetWindow(1, QStringLiteral("BLOCK"), 0, 1000, 0, 1000);
    // The autoscaling is called directly here. Without the bundle check, the new window would have
    // framed both axes as -50 to 1050.
    fkt_MeasureGetAndSetAutoscale(w.graph(), kVbTrue);
    ExpectAxes(w.graph(), {9.5, 20.5, -5, 105});
}

TEST_F(MeasureScale, CurveTeachInFollowsItsZoomOptionAndWinsOverTheProgramEditor)
{
    CurveWindowStandIn program(QStringLiteral("frmProgram"));
    CurveWindowStandIn teachIn(QStringLiteral("frmCurveMeas"));
    CurveMeasState& c = curveMeasState();
    // These limits already include whatever margin is wanted: they reach the axes unchanged as -1
    // to 11 and -2 to 22.
    c.sngScalXMin = -1;
    c.sngScalXMax = 11;
    c.sngScalYMin = -2;
    c.sngScalYMax = 22;
    teachIn.check(QStringLiteral("optZoomTarventis"));
    // With both windows open, the program editor's checked option would choose automatic scaling.
    // The teach-in window must follow its own option instead.
    program.check(QStringLiteral("optAutozoom"));
    fkt_MeasureShowAndScaleGraphic(teachIn.window(), teachIn.graph(), kVbTrue, 0);
    ExpectAxes(teachIn.graph(), {-1, 11, -2, 22});
    ExpectZoomFields(teachIn, {-1, 11, -2, 22});

    // Neither option: the four zoom fields (not put in order in teach-in).
    teachIn.check(QStringLiteral("optZoomTarventis"), false);
    // The manual fields are used although the call below passes a set autoscale switch, so in
    // teach-in the switch does not override the options.
    SetZoom(teachIn, 3, 4, 5, 6);
    fkt_MeasureShowAndScaleGraphic(teachIn.window(), teachIn.graph(), kVbTrue, 0);
    ExpectAxes(teachIn.graph(), {3, 4, 5, 6});

    // Automatic: the shown curves of the list (teach-in takes no windows unless asked to).
    CurveList& list = curveList();
    // The arrays are sized first and then replaced as a whole, so each list assigned below needs
    // one entry per curve, two in this case.
    list.redimAll(2, 4);
    list.bolCurveListFilled = true;
    list.intCurveCount = 2;
    // Only the first curve is shown. The second spans -1000 to 1000 and would dominate both axes
    // if the selection were ignored.
    list.arrSelected = {kVbTrue, 0};
    list.arrXMinScale = {0, -1000};
    list.arrXMaxScale = {20, 1000};
    list.arrYMinScale = {0, -1000};
    list.arrYMaxScale = {40, 1000};
    SetWindow(1, QStringLiteral("BLOCK"), 100, 200, 100, 200);
    teachIn.check(QStringLiteral("optZoomAuto"));
    fkt_MeasureShowAndScaleGraphic(teachIn.window(), teachIn.graph(), 0, 0);
    // The shown curve spans 20 in X and 40 in Y, which gives margins of 1 and 2. The window at 100
    // to 200 is still left out.
    ExpectAxes(teachIn.graph(), {-1, 21, -2, 42});
    sub_RegistrySaveSetting(QStringLiteral("CurveMeasShowWindows"), QStringLiteral("1"));
    fkt_MeasureShowAndScaleGraphic(teachIn.window(), teachIn.graph(), 0, 0);
    // With the setting at 1 the window joins the curve: both axes now span 0 to 200 and get a
    // margin of 10.
    ExpectAxes(teachIn.graph(), {-10, 210, -10, 210});
}

TEST_F(MeasureScale, EnvelopeEditorTakesCurvesAndWindowsByItsCheckBoxes)
{
    CurveWindowStandIn editor(QStringLiteral("frmHk"));
    editor.check(QStringLiteral("optAutozoom"));
    CurveList& list = curveList();
    list.redimAll(1, 4);
    list.bolCurveListFilled = true;
    list.intCurveCount = 1;
    list.arrSelected = {kVbTrue};
    list.arrXMinScale = {0};
    list.arrXMaxScale = {20};
    list.arrYMinScale = {0};
    list.arrYMaxScale = {40};
    SetWindow(1, QStringLiteral("BLOCK"), 100, 200, 100, 200);
    SetCurve({-1000, 1000}, {-1000, 1000});  // the cycle's curve is not the editor's
    fkt_MeasureShowAndScaleGraphic(editor.window(), editor.graph(), 0, 0);
    // Neither check box is set, so neither the list nor the window counts, and the empty range of
    // 0 to 0 gets its half unit on each side.
    ExpectAxes(editor.graph(), {-0.5, 0.5, -0.5, 0.5});
    editor.check(QStringLiteral("chkMeasCurveOn"));
    fkt_MeasureShowAndScaleGraphic(editor.window(), editor.graph(), 0, 0);
    // The first box brings in the curve from the list, 0 to 20 and 0 to 40, and not the cycle's
    // curve of -1000 to 1000.
    ExpectAxes(editor.graph(), {-1, 21, -2, 42});
    editor.check(QStringLiteral("chkWindowsOn"));
    fkt_MeasureShowAndScaleGraphic(editor.window(), editor.graph(), 0, 0);
    // The second box adds the window to the curve and does not replace it: the lower limits still
    // come from the curve's 0, the upper ones from the window's 200.
    ExpectAxes(editor.graph(), {-10, 210, -10, 210});
}

TEST_F(MeasureScale, FileWithoutCurveKeepsTheCurveRangeItBrought)
{
    CurveWindowStandIn w(QStringLiteral("frmProtocol"));
    w.check(QStringLiteral("optAutozoom"));
    SetCurve({-1000, 1000}, {-1000, 1000});
    // This marker in the point count makes the scaling ignore the cycle's points, although
    // SetCurve has filled them, and use the range kept in the scale state.
    measCycleData().intPointCount = kPointCountNoCurve;
    GraphScaleState& s = graphScaleState();
    s.sngRangeXMin = 0;
    s.sngRangeXMax = 40;
    s.sngRangeYMin = 0;
    s.sngRangeYMax = 20;
    fkt_MeasureShowAndScaleGraphic(w.window(), w.graph(), 0, 0);
    // The kept range is framed like a curve: 40 / 20 = 2 in X and 20 / 20 = 1 in Y.
    ExpectAxes(w.graph(), {-2, 42, -1, 21});
}

TEST_F(MeasureScale, MeasurementWindowAccumulatesEachStationsRangeUntilItIsReset)
{
    CurveWindowStandIn meas(QStringLiteral("frmMeas"));
    SetStations(2);
    // Stations count from 0, so this is the second of the two, and station 0 can serve as the
    // untouched neighbour.
    measModeState().intCurrentStation = 1;
    SetCurve({0, 10, 20}, {0, 50, 100});
    // No zoom option is checked, yet the measurement window frames its content automatically.
    fkt_MeasureShowAndScaleGraphic(meas.window(), meas.graph(), 0, 0);
    ExpectAxes(meas.graph(), {-1, 21, -5, 105});
    const MeasStationState& st = measStationState();
    // The four arrays hold smallest X, largest X, smallest Y and largest Y, one entry per station.
    // They store the plain range, without the margin that the axes get.
    EXPECT_EQ(st.arrScale2(1), 20.0F);
    EXPECT_EQ(st.arrScale4(0), 0.0F);

    // A smaller cycle keeps the range; a larger one widens it.
    SetCurve({5, 6}, {10, 20});
    fkt_MeasureShowAndScaleGraphic(meas.window(), meas.graph(), 0, 0);
    ExpectAxes(meas.graph(), {-1, 21, -5, 105});
    SetCurve({-20, 6}, {10, 20});
    fkt_MeasureShowAndScaleGraphic(meas.window(), meas.graph(), 0, 0);
    // Only the lower X limit grows, from 0 to -20. The span of 40 gives a margin of 2, so the
    // upper X axis limit moves as well, from 21 to 22.
    ExpectAxes(meas.graph(), {-22, 22, -5, 105});

    // After a program change the range starts again from the next curve, so the graph may shrink.
    sub_MeasureResetStationScaling(1);
    // The reset leaves zeros, but they must not count as a range: if they were merged with the
    // next curve, Y would start at 0 and not at 10.
    EXPECT_EQ(st.arrScale1(1), 0.0F);
    EXPECT_EQ(st.arrScale4(1), 0.0F);
    SetCurve({-20, 20}, {10, 20});
    fkt_MeasureShowAndScaleGraphic(meas.window(), meas.graph(), 0, 0);
    // Y covers only the new curve's 10 to 20, with a margin of 0.5, and no longer the 0 to 100 of
    // the first cycle.
    ExpectAxes(meas.graph(), {-22, 22, 9.5, 20.5});
}

TEST_F(MeasureScale, TheCurveRangeTakesTheReceivedPointsOnlyPassesOverNotANumberAndReportsACountBeyondTheCurve)
{
    CurveWindowStandIn meas(QStringLiteral("frmMeas"));
    SetStations(1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Points beyond the received count are not taken; a point that is no number widens nothing.
    SetCurve({2, nan, 9, 4, 100, -100}, {3, 5, nan, -1, 500, -500});
    // Four of the six points count, so the fifth and sixth with their large values stay out. X and
    // Y are judged separately: the 5 beside a NaN in X and the 9 beside a NaN in Y both count.
    measCycleData().intReceivedCount = 4;
    fkt_MeasureShowAndScaleGraphic(meas.window(), meas.graph(), 0, 0);
    EXPECT_TRUE(reports.isEmpty());
    // Framed in singles, a twentieth of each span beyond it.
    const float dx = (9.0F - 2.0F) / 20.0F;
    const float dy = (5.0F + 1.0F) / 20.0F;
    ExpectAxes(meas.graph(), {2.0F - dx, 9.0F + dx, -1.0F - dy, 5.0F + dy});
    const MeasStationState& st = measStationState();
    EXPECT_EQ(st.arrScale1(0), 2.0F);
    EXPECT_EQ(st.arrScale2(0), 9.0F);
    EXPECT_EQ(st.arrScale3(0), -1.0F);
    EXPECT_EQ(st.arrScale4(0), 5.0F);

    // A first point that is no number starts the range with it: it stays no number on that side.
    sub_MeasureResetStationScaling(0);
    SetCurve({nan, 1, 3}, {0, 2, 8});
    fkt_MeasureShowAndScaleGraphic(meas.window(), meas.graph(), 0, 0);
    // Each comparison with NaN is false, so 1 and 3 can replace neither the minimum nor the
    // maximum. Y is not affected and runs from 0 to 8.
    EXPECT_TRUE(std::isnan(st.arrScale1(0)));
    EXPECT_TRUE(std::isnan(st.arrScale2(0)));
    EXPECT_EQ(st.arrScale3(0), 0.0F);
    EXPECT_EQ(st.arrScale4(0), 8.0F);

    // A received count beyond the curve's points is reported: the station's range stays, the axes frame
    // nothing.
    sub_MeasureResetStationScaling(0);
    SetCurve({0, 10}, {0, 5});
    // This first scaling gives the station a known range of 0 to 10 and 0 to 5, which the failing
    // one below must leave as it is.
    fkt_MeasureShowAndScaleGraphic(meas.window(), meas.graph(), 0, 0);
    SetCurve({-50, 50, 70}, {-50, 50, 70});
    // The count claims four points where the curve has three. None of the three may reach the
    // station's range, not even those that could be read.
    measCycleData().intReceivedCount = 4;
    fkt_MeasureShowAndScaleGraphic(meas.window(), meas.graph(), 0, 0);
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_TRUE(reports[0].contains(QLatin1String("fkt_MeasureGetMaxWindowAndCurveValue"))) << reports[0].toStdString();
    EXPECT_EQ(st.arrScale1(0), 0.0F);
    EXPECT_EQ(st.arrScale2(0), 10.0F);
    EXPECT_EQ(st.arrScale3(0), 0.0F);
    EXPECT_EQ(st.arrScale4(0), 5.0F);
    ExpectAxes(meas.graph(), {-0.5, 0.5, -0.5, 0.5});
}

TEST_F(MeasureScale, ALongCurvesRangeIsTakenPointByPointInItsOrder)
{
    // Long curves: the range is what taking the points one by one gives, starting from the first
    // point (a larger value replaces the maximum, a point that is no number replaces nothing, of two
    // zeros the first one stays), whatever the count and wherever the extremes lie.
    CurveWindowStandIn meas(QStringLiteral("frmMeas"));
    SetStations(1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Compares bit patterns because == calls 0.0 and -0.0 equal and NaN unequal to itself, and
    // here the sign of a zero and a kept NaN both matter. The copy with memcpy avoids reading a
    // float through a pointer of another type.
    auto bitsOf = [](float v) {
        uint32_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    // A fixed seed gives the same curves in each run, so a failure can be repeated.
    uint32_t seed = 12345;
    auto next = [&seed] {
        // The unsigned arithmetic wraps at 32 bits by definition. Dropping the low 8 bits leaves
        // 24, which a float holds exactly, and dividing by 2 to the power of 24 gives a value from
        // 0 up to but not including 1.
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0F;
    };
    struct Curve {
        const char* what;
        std::vector<float> x, y;
    };
    std::vector<Curve> curves;
    // The lengths include multiples of four, such as 16 and 20, and others, such as 17, 23 and
    // 999, so that points left over after even blocks are tested too.
    for (int n : {16, 17, 18, 19, 20, 23, 64, 999, 4000}) {
        Curve c{"mixed", {}, {}};
        for (int i = 0; i < n; ++i) {
            c.x.push_back(next() * 40.0F - 10.0F);
            c.y.push_back(next() * 100.0F - 50.0F);
        }
        // One NaN lies inside the curve and one on its very last point. For 16 points these are
        // index 5 in X and index 15 in Y.
        c.x[static_cast<size_t>(n / 3)] = nan;
        c.y[static_cast<size_t>(n - 1)] = nan;
        curves.push_back(c);
    }
    // Zeros as the extremes, of both signs, in either order.
    Curve zeros{"zeros", {}, {}};
    for (int i = 0; i < 33; ++i) {
        // All other X values are negative, so the maximum is a zero. The positive zero at index 1
        // comes before the negative one at index 3 and must stay.
        zeros.x.push_back(i % 5 == 1 ? 0.0F : (i % 5 == 3 ? -0.0F : -1.0F - static_cast<float>(i)));
        // The mirror case for the minimum: the other Y values are positive, and the negative zero
        // at index 2 comes before the positive one at index 4.
        zeros.y.push_back(i % 7 == 2 ? -0.0F : (i % 7 == 4 ? 0.0F : 1.0F + static_cast<float>(i)));
    }
    zeros.x[0] = -5.0F;
    zeros.y[0] = 3.0F;
    curves.push_back(zeros);
    // A press curve from its start: the first point at zero, zeros of the other sign later.
    Curve start{"start", {}, {}};
    for (int i = 0; i < 50; ++i) {
        // The range already starts at the extreme. X begins with -0.0 and meets 0.0 at index 4, Y
        // begins with 0.0 and meets -0.0 at index 5, and neither later zero may replace the first.
        start.x.push_back(i == 0 ? -0.0F : (i % 9 == 4 ? 0.0F : static_cast<float>(i) * 0.5F));
        start.y.push_back(i == 0 ? 0.0F : (i % 11 == 5 ? -0.0F : static_cast<float>(i * i) * 0.1F));
    }
    curves.push_back(start);
    // A first point that is no number, infinities, a point that is no number in every lane.
    Curve odd{"odd", {}, {}};
    for (int i = 0; i < 40; ++i) {
        // The first X is NaN, so the whole X range stays NaN although valid numbers follow from
        // index 4 on.
        odd.x.push_back(i < 4 ? nan : static_cast<float>(i));
        // Infinities are ordinary values for the comparisons: Y must end with the minimum at minus
        // infinity and the maximum at plus infinity.
        odd.y.push_back(i == 9 ? inf : (i == 21 ? -inf : static_cast<float>(i % 6)));
    }
    curves.push_back(odd);
    for (const Curve& c : curves) {
        SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.x.size()));
        // Without the reset the station would carry the range of the previous curve into this one,
        // and the NaN of one curve would spoil the next.
        sub_MeasureResetStationScaling(0);
        SetCurve(c.x, c.y);
        // The reference result starts from the first point and uses strict comparisons. That keeps
        // a leading NaN, skips later ones, and leaves the first of two equal zeros in place.
        float xMin = c.x[0], xMax = c.x[0], yMin = c.y[0], yMax = c.y[0];
        for (size_t i = 0; i < c.x.size(); ++i) {
            if (c.x[i] > xMax)
                xMax = c.x[i];
            if (c.x[i] < xMin)
                xMin = c.x[i];
            if (c.y[i] > yMax)
                yMax = c.y[i];
            if (c.y[i] < yMin)
                yMin = c.y[i];
        }
        fkt_MeasureShowAndScaleGraphic(meas.window(), meas.graph(), 0, 0);
        const MeasStationState& st = measStationState();
        // The stored station range is compared and not the axes, since the margin would hide the
        // sign of a zero.
        EXPECT_EQ(bitsOf(st.arrScale1(0)), bitsOf(xMin)) << st.arrScale1(0) << " " << xMin;
        EXPECT_EQ(bitsOf(st.arrScale2(0)), bitsOf(xMax)) << st.arrScale2(0) << " " << xMax;
        EXPECT_EQ(bitsOf(st.arrScale3(0)), bitsOf(yMin)) << st.arrScale3(0) << " " << yMin;
        EXPECT_EQ(bitsOf(st.arrScale4(0)), bitsOf(yMax)) << st.arrScale4(0) << " " << yMax;
    }
    EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('|')).toStdString();
}

TEST_F(MeasureScale, ManualScaleKeepsTheMeasurementWindowAtTheInstrumentsScaling)
{
    CurveWindowStandIn meas(QStringLiteral("frmMeas"));
    appSettings().bytManualScale = 1;
    SetStations(1);
    // Measurement mode put the "SCAL?" fields into the station's range; the cycle lies outside it.
    MeasStationState& st = measStationState();
    // The range is written straight into the station's entries, in the place where an accumulated
    // range would otherwise stand.
    st.arrScale1(0) = 20;
    st.arrScale2(0) = 100;
    st.arrScale3(0) = -10;
    st.arrScale4(0) = 10;
    SetCurve({0, 10}, {0, 50});
    // A band this large would be obvious on the Y axis, so it shows that manual scaling leaves out
    // the bands as well as the curve.
    ShowEnvelopeBand(-1000, 1000);
    fkt_MeasureShowAndScaleGraphic(meas.window(), meas.graph(), 0, 0);
    // The usual margin is still added to the fixed range: 80 / 20 = 4 in X and 20 / 20 = 1 in Y.
    ExpectAxes(meas.graph(), {16, 104, -11, 11});
    EXPECT_EQ(st.arrScale1(0), 20.0F);
    EXPECT_EQ(st.arrScale4(0), 10.0F);
}

TEST_F(MeasureScale, MeasurementWindowWithoutAStationTableReportsTheFailure)
{
    CurveWindowStandIn meas(QStringLiteral("frmMeas"));
    // SetStations is not called, so there is no entry in which the curve's range could be kept.
    // The failure has to be reported by the function that works out the range.
    SetCurve({0, 10}, {0, 5});
    fkt_MeasureShowAndScaleGraphic(meas.window(), meas.graph(), 0, 0);
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_TRUE(reports[0].contains(QLatin1String("fkt_MeasureGetMaxWindowAndCurveValue"))) << reports[0].toStdString();
}

TEST_F(MeasureScale, ProgramEditorTakesTheShownCurvesOfTheList)
{
    CurveWindowStandIn w(QStringLiteral("frmProgram"));
    w.check(QStringLiteral("optAutozoom"));
    CurveList& list = curveList();
    list.redimAll(3, 4);
    list.intCurveCount = 3;
    // The deselected curve stands between two selected ones, so the loop over the list has to skip
    // it and go on, not stop there.
    list.arrSelected = {kVbTrue, 0, kVbTrue};
    list.arrXMinScale = {0, -500, 5};
    list.arrXMaxScale = {10, 500, 30};
    list.arrYMinScale = {-4, -500, 2};
    list.arrYMaxScale = {8, 500, 16};
    // An unfilled list counts for nothing.
    fkt_MeasureShowAndScaleGraphic(w.window(), w.graph(), 0, 0);
    ExpectAxes(w.graph(), {-0.5, 0.5, -0.5, 0.5});
    list.bolCurveListFilled = true;
    fkt_MeasureShowAndScaleGraphic(w.window(), w.graph(), 0, 0);
    // Curves 1 and 3 together span 0 to 30 in X and -4 to 16 in Y, which gives margins of 1.5 and
    // 1.
    ExpectAxes(w.graph(), {-1.5, 31.5, -5, 17});
    // The framed range is kept as the curve range.
    EXPECT_EQ(graphScaleState().sngRangeXMax, 30.0F);
}

TEST_F(MeasureScale, DataWindowShowsTheTrendBandOnlyWithADataWindowOpen)
{
    envelopeEditState().intHkTrendBandShown = kVbTrue;
    // The band's flag is set but no window is open, so the flag alone is not enough.
    EXPECT_EQ(fkt_MeasureIsDataWindowOpen(), 0);
    for (const char* form : {"frmMeas", "frmMeasdata", "frmProtocol"}) {
        CurveWindowStandIn w{QLatin1String(form)};
        EXPECT_EQ(fkt_MeasureIsDataWindowOpen(), kVbTrue) << form;
        envelopeEditState().intHkTrendBandShown = 0;
        EXPECT_EQ(fkt_MeasureIsDataWindowOpen(), 0) << form;
        envelopeEditState().intHkTrendBandShown = kVbTrue;
    }
    CurveWindowStandIn program(QStringLiteral("frmProgram"));
    EXPECT_EQ(fkt_MeasureIsDataWindowOpen(), 0);
}

using WindowExtremes = CurveDisplayTest;

TEST_F(WindowExtremes, FirstPointsOfSmallestAndLargestYInsideEachWindow)
{
    // The points at X 0, 5 and 6 lie outside window 1. Two of them hold the smallest and the
    // largest Y of the curve, 0 and 20, so a search that ignored the X limits would fail.
    SetCurve({0, 1, 2, 3, 4, 5, 6}, {5, 1, 9, 1, 9, 0, 20});
    SetWindow(1, QStringLiteral("BLOCK"), 1, 4, -100, 100);   // points 2 to 5: equal extremes, first stays
    SetWindow(2, QStringLiteral("ONLINE"), 10, 20, 0, 0);     // no point inside
    SetWindow(3, QStringLiteral("AUS"), 0, 6, 0, 0);          // off
    fkt_MeasureGetMinAndMaxWindowValues();
    const MeasCycleData& d = measCycleData();
    EXPECT_EQ(d.sngWindowMinX[0], 1.0F);
    // Y is 1 at X 1 and again at X 3, and 9 at X 2 and again at X 4. The first point of each pair
    // is kept, hence X 1 here and X 2 for the maximum.
    EXPECT_EQ(d.sngWindowMinY[0], 1.0F);
    EXPECT_EQ(d.sngWindowMaxX[0], 2.0F);
    EXPECT_EQ(d.sngWindowMaxY[0], 9.0F);
    EXPECT_EQ(d.intWindowHasPoints[0], kVbTrue);
    // The arrays count from 0, so these are windows 2 and 3. Their start values of 19999 and
    // -19999 remain, which is why the flag for points must be read before the extremes are used.
    for (int w : {1, 2}) {
        EXPECT_EQ(d.sngWindowMinX[w], 19999.0F) << w;
        EXPECT_EQ(d.sngWindowMaxY[w], -19999.0F) << w;
        EXPECT_EQ(d.intWindowHasPoints[w], 0) << w;
    }

    // Three received points are too few; earlier extremes are set back.
    SetCurve({1, 2, 3}, {1, 2, 3});
    // All three points lie inside window 1, so it is their number and not their position that
    // leaves the window without extremes.
    fkt_MeasureGetMinAndMaxWindowValues();
    EXPECT_EQ(d.sngWindowMinX[0], 19999.0F);
    EXPECT_EQ(d.intWindowHasPoints[0], 0);
}

TEST_F(WindowExtremes, ACurveShorterThanItsCountIsReported)
{
    SetCurve({0, 1, 2, 3}, {0, 1, 2, 3});
    // One more point is claimed than the curve has. The search runs into the end of the data after
    // the four real points.
    measCycleData().intReceivedCount = 5;
    SetWindow(1, QStringLiteral("BLOCK"), 0, 10, 0, 10);
    fkt_MeasureGetMinAndMaxWindowValues();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].contains(QLatin1String("fkt_MeasureGetMinAndMaxWindowValues")));
    // The results are not rolled back: the largest Y of the four points read before the failure,
    // 3, is already stored.
    EXPECT_EQ(measCycleData().sngWindowMaxY[0], 3.0F);  // what was computed up to the failure
}

TEST_F(MeasureScale, GraphCopyTakesTheCycleAndTheWindowsUnderTheProgramEditorsRules)
{
    CurveWindowStandIn program(QStringLiteral("frmProgram"));
    CurveWindowStandIn copy(QStringLiteral("frmGraphCopy"));
    program.check(QStringLiteral("optAutozoom"));
    SetCurve({0, 40}, {0, 20});
    SetWindow(1, QStringLiteral("BLOCK"), 10, 20, 0, 100);
    fkt_MeasureShowAndScaleGraphic(program.window(), program.graph(), 0, 0);
    // The cycle's X range of 0 to 40 gives a margin of 2, and the window's Y range of 0 to 100
    // gives 5, so both sources took part.
    ExpectAxes(program.graph(), {-2, 42, -5, 105});
    // Without the graph copy the program editor takes no cycle.
    sub_CurveWindowClosed(copy.window());
    // With the copy closed, the same call on unchanged records frames the window alone, so an open
    // graph copy is what brings the cycle in.
    fkt_MeasureShowAndScaleGraphic(program.window(), program.graph(), 0, 0);
    ExpectAxes(program.graph(), {9.5, 20.5, -5, 105});
}
