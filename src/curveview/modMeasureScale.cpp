#include "curveview/modMeasureScale.h"

#include "graph/CWGraph.h"
#include "graph/CWNumEdit.h"
#include "curveview/CycleRecord.h"
#include "curveview/modCurveWindows.h"
#include "cycledata/modMeasureRanges.h"
#include "records/AppSettings.h"
#include "records/CurveList.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/MeasStationState.h"
#include "records/ProgramModel.h"
#include "settings/modRegistry.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormControls.h"

#include <algorithm>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace tormelle {

namespace {

/// A range that the first part sets and every further part widens (minimum and maximum, X and Y,
/// each on its own).
struct Extent {
    float xMin = 0.0F;
    float xMax = 0.0F;
    float yMin = 0.0F;
    float yMax = 0.0F;
    bool set = false;

    void take(float x0, float x1, float y0, float y1)
    {
        if (!set) {
            xMin = x0;
            xMax = x1;
            yMin = y0;
            yMax = y1;
            set = true;
            return;
        }
        widen(x0, x1, y0, y1);
    }
    void widen(float x0, float x1, float y0, float y1)
    {
        if (x1 > xMax)
            xMax = x1;
        if (x0 < xMin)
            xMin = x0;
        if (y1 > yMax)
            yMax = y1;
        if (y0 < yMin)
            yMin = y0;
    }
};

/// The station's accumulated range as an extent.
struct StationScale {
    float& xMin;
    float& xMax;
    float& yMin;
    float& yMax;

    static StationScale of(int16_t station)
    {
        MeasStationState& s = measStationState();
        return {s.arrScale1(station), s.arrScale2(station), s.arrScale3(station), s.arrScale4(station)};
    }
    bool allSet() const { return xMin != 0 && xMax != 0 && yMin != 0 && yMax != 0; }
    bool unset() const { return xMin == 0 && xMax == 0 && yMin == 0 && yMax == 0; }
    void store(const Extent& e)
    {
        xMin = e.xMin;
        xMax = e.xMax;
        yMin = e.yMin;
        yMax = e.yMax;
    }
    void widen(const Extent& e)
    {
        Extent mine{xMin, xMax, yMin, yMax, true};
        mine.widen(e.xMin, e.xMax, e.yMin, e.yMax);
        store(mine);
    }
};

void StoreCurveRange(GraphScaleState& s, float xMin, float xMax, float yMin, float yMax)
{
    s.sngRangeXMin = xMin;
    s.sngRangeXMax = xMax;
    s.sngRangeYMin = yMin;
    s.sngRangeYMax = yMax;
}

/// The shown curves of the curve list, while the list is filled.
void TakeCurveList(GraphScaleState& s)
{
    const CurveList& list = curveList();
    if (!list.bolCurveListFilled)
        return;
    Extent e;
    for (int32_t i = 1; i <= list.intCurveCount; ++i) {
        if (list.arrSelected(i) != kVbTrue)
            continue;
        e.take(list.arrXMinScale(i), list.arrXMaxScale(i), list.arrYMinScale(i), list.arrYMaxScale(i));
    }
    if (!e.set)
        return;
    StoreCurveRange(s, e.xMin, e.xMax, e.yMin, e.yMax);
    s.intRangeValid = kVbTrue;
}

/// The zero a side ends at when its points are taken one by one: the first zero of the side's value
/// before the points and the points (a later zero is no larger and no smaller, so it replaces none).
[[maybe_unused]] float FirstZero(float before, const float* v, int32_t count)
{
    if (before == 0.0F)
        return before;
    for (int32_t i = 0; i < count; ++i)
        if (v[i] == 0.0F)
            return v[i];
    return before;
}

/// Widens the extent by points 0 to count - 1 four at a time, to what taking them one by one gives;
/// false (the extent left as it came) where it does not do so. Each of the four lanes takes its
/// points as the one-by-one loop does (a larger value replaces the maximum, a point that is no number
/// replaces nothing), and the lanes are merged the same way. The largest and the smallest value do
/// not depend on the order the points come in, except for a zero, whose sign is the first zero's.
bool WidenFourAtATime(Extent& e, const float* x, const float* y, int32_t count)
{
#if defined(__SSE2__)
    if (count < 16)
        return false;
    __m128 xMin = _mm_set1_ps(e.xMin);
    __m128 xMax = _mm_set1_ps(e.xMax);
    __m128 yMin = _mm_set1_ps(e.yMin);
    __m128 yMax = _mm_set1_ps(e.yMax);
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128 px = _mm_loadu_ps(x + i);
        const __m128 py = _mm_loadu_ps(y + i);
        // _mm_max_ps(a, b) is a > b ? a : b, lane by lane; _mm_min_ps(a, b) is a < b ? a : b.
        xMax = _mm_max_ps(px, xMax);
        xMin = _mm_min_ps(px, xMin);
        yMax = _mm_max_ps(py, yMax);
        yMin = _mm_min_ps(py, yMin);
    }
    alignas(16) float lanes[4][4];
    _mm_store_ps(lanes[0], xMin);
    _mm_store_ps(lanes[1], xMax);
    _mm_store_ps(lanes[2], yMin);
    _mm_store_ps(lanes[3], yMax);
    Extent out = e;
    for (int lane = 0; lane < 4; ++lane)
        out.widen(lanes[0][lane], lanes[1][lane], lanes[2][lane], lanes[3][lane]);
    for (; i < count; ++i)
        out.widen(x[i], x[i], y[i], y[i]);
    if (out.xMin == 0.0F)
        out.xMin = FirstZero(e.xMin, x, count);
    if (out.xMax == 0.0F)
        out.xMax = FirstZero(e.xMax, x, count);
    if (out.yMin == 0.0F)
        out.yMin = FirstZero(e.yMin, y, count);
    if (out.yMax == 0.0F)
        out.yMax = FirstZero(e.yMax, y, count);
    e = out;
    return true;
#else
    (void)e;
    (void)x;
    (void)y;
    (void)count;
    return false;
#endif
}

/// Widens the extent by the cycle's received points 1 to intReceivedCount. Points outside the curve's
/// arrays raise error 9 as reading them one by one does; the range is then left as it was.
void WidenByReceivedPoints(Extent& e, const MeasCycleData& d)
{
    const int32_t count = d.intReceivedCount;
    if (count < 1)
        return;
    const PointArray<float>& xs = d.sngCurveX;
    const PointArray<float>& ys = d.sngCurveY;
    const bool inside = xs.isAllocated() && ys.isAllocated() && xs.lbound() <= 1 && ys.lbound() <= 1
                        && xs.ubound() >= count && ys.ubound() >= count;
    if (!inside) {
        for (int32_t i = 1; i <= count; ++i) {
            const float x = xs(i);
            const float y = ys(i);
            e.widen(x, x, y, y);
        }
        return;
    }
    // The points straight from the arrays, with the same comparisons (a point that is no number
    // widens nothing).
    const float* x = xs.values().data() + (1 - xs.lbound());
    const float* y = ys.values().data() + (1 - ys.lbound());
    Extent wide = e;
    if (!WidenFourAtATime(wide, x, y, count))
        for (int32_t i = 0; i < count; ++i)
            wide.widen(x[i], x[i], y[i], y[i]);
    e = wide;
}

void TakeCurrentCurve(GraphScaleState& s, int16_t kind, const CycleRecord& record)
{
    const MeasCycleData& d = record.cycle;
    const bool manualScale = appSettings().bytManualScale != 0;
    const int16_t station = record.station;
    Extent e{d.sngCurveX(1), d.sngCurveX(1), d.sngCurveY(1), d.sngCurveY(1), true};
    if (kind == kExtentMeas) {
        const StationScale scale = StationScale::of(station);
        if (scale.allSet())
            e = Extent{scale.xMin, scale.xMax, scale.yMin, scale.yMax, true};
    }
    WidenByReceivedPoints(e, d);
    s.intRangeValid = kVbTrue;
    if (kind == kExtentMeasdata || kind == kExtentCurves || kind == kExtentProtocol) {
        StoreCurveRange(s, e.xMin, e.xMax, e.yMin, e.yMax);
    } else if (kind == kExtentMeas) {
        StationScale scale = StationScale::of(station);
        if (scale.unset())
            scale.store(e);
        if (!manualScale)
            scale.widen(e);
        StoreCurveRange(s, scale.xMin, scale.xMax, scale.yMin, scale.yMax);
    }
}

void TakeWindows(GraphScaleState& s, const CycleRecord& record)
{
    const ProgramModel& program = record.program;
    const bool trendShown = record.envelope.intHkTrendBandShown == kVbTrue;
    const float delta = trendShown ? program.TDEY : 0.0F;
    Extent e;
    for (int w = 0; w < kMeasWindowCount; ++w) {
        if (!IsWindowTypeOn(program.Windows[w].FTYP))
            continue;
        if (!e.set)
            e.take(program.Windows[w].FGRZ1, program.Windows[w].FGRZ2, program.Windows[w].FGRZ3, program.Windows[w].FGRZ4);
        // While the trend band is shown its lines lie TDEY beyond the window.
        const float yMax = trendShown ? program.Windows[w].FGRZ4 + delta : program.Windows[w].FGRZ4;
        const float yMin = trendShown ? program.Windows[w].FGRZ3 - delta : program.Windows[w].FGRZ3;
        e.widen(program.Windows[w].FGRZ1, program.Windows[w].FGRZ2, yMin, yMax);
    }
    if (!e.set)
        return;
    s.sngWinXMin = e.xMin;
    s.sngWinXMax = e.xMax;
    s.sngWinYMin = e.yMin;
    s.sngWinYMax = e.yMax;
    s.intWinValid = kVbTrue;
}

/// Widens by the envelope state's shown bands: the envelope band, the lower and upper reference
/// curves, the trend band.
void TakeBands(Extent& e, const EnvelopeEditState& hk)
{
    if (hk.intHkBandShown == kVbTrue)
        e.take(hk.sngHkXMin, hk.sngHkXMax, hk.sngHkBandMin, hk.sngHkBandMax);
    if (hk.intHkRefShown == kVbTrue || hk.intHkRefMinMaxShown == kVbTrue)
        e.take(hk.sngHkRefX(1), hk.sngHkRefX(hk.intHkPointCount), hk.sngHkRefBandMin, hk.sngHkRefBandMax);
    if (hk.intHkTrendBandShown == kVbTrue)
        e.take(hk.sngHkXMin, hk.sngHkXMax, hk.sngHkTrendBandMin, hk.sngHkTrendBandMax);
}

/// A twentieth of the span; a span of 0 gets 0.5 so that the axis still has a range.
float Margin(float minimum, float maximum)
{
    const float margin = (maximum - minimum) / 20.0F;
    return margin == 0.0F ? 0.5F : margin;
}

void SwapWhenReversed(QWidget* form, const QString& minName, const QString& maxName)
{
    CWNumEdit& minField = ZoomField(form, minName);
    CWNumEdit& maxField = ZoomField(form, maxName);
    const double minimum = minField.Value();
    const double maximum = maxField.Value();
    if (maximum >= minimum)
        return;
    minField.setValue(maximum);
    maxField.setValue(minimum);
}

}  // namespace

ExtentPlan MeasureExtentPlan()
{
    if (IsCurveWindowOpen(CurveWindowKind::GraphCopy))
        return {kExtentCurves, false, true, true};
    if (IsCurveWindowOpen(CurveWindowKind::CurveMeas)) {
        const bool windows = fkt_RegistryGetSetting(QStringLiteral("CurveMeasShowWindows"), QStringLiteral("0"))
            == QLatin1String("1");
        return {kExtentCurves, true, false, windows};
    }
    if (QWidget* editor = OpenCurveWindow(CurveWindowKind::Hk))
        return {kExtentEnvelopeEditor, IsButtonChecked(editor, QStringLiteral("chkMeasCurveOn")), false,
                IsButtonChecked(editor, QStringLiteral("chkWindowsOn"))};
    if (IsCurveWindowOpen(CurveWindowKind::Protocol))
        return {kExtentProtocol, false, true, true};
    if (IsCurveWindowOpen(CurveWindowKind::Measdata))
        return {kExtentMeasdata, false, true, true};
    if (IsCurveWindowOpen(CurveWindowKind::Meas))
        return {kExtentMeas, false, true, true};
    if (IsCurveWindowOpen(CurveWindowKind::Program))
        return {kExtentProgramEditor, true, false, true};
    return {};
}

void fkt_MeasureGetMaxWindowAndCurveValue() { fkt_MeasureGetMaxWindowAndCurveValue(CurrentCycleRecord()); }

void fkt_MeasureGetMaxWindowAndCurveValue(const CycleRecord& record)
{
    TrapErrorsVoid("fkt_MeasureGetMaxWindowAndCurveValue", [&record] {
        GraphScaleState& s = graphScaleState();
        ExtentPlan plan = MeasureExtentPlan();
        const MeasCycleData& d = record.cycle;
        // A file without a curve (a curve-array picture) brings its curve range along instead.
        if (d.intPointCount == kPointCountNoCurve) {
            s.intRangeValid = kVbTrue;
            plan.curveList = false;
            plan.currentCurve = false;
        } else {
            s.intRangeValid = kVbFalse;
        }
        if (plan.curveList)
            TakeCurveList(s);
        if (plan.currentCurve && d.intReceivedCount >= 2 && s.intRangeValid != kVbTrue)
            TakeCurrentCurve(s, plan.kind, record);
        s.intWinValid = kVbFalse;
        if (plan.windows)
            TakeWindows(s, record);
    });
}

void fkt_MeasureGetAndSetAutoscale(CWGraph& graph, int16_t envelopeSwitch)
{
    fkt_MeasureGetAndSetAutoscale(graph, envelopeSwitch, CurrentCycleRecord());
}

void fkt_MeasureGetAndSetAutoscale(CWGraph& graph, int16_t envelopeSwitch, const CycleRecord& record)
{
    TrapErrorsVoid("fkt_MeasureGetAndSetAutoscale", [&] {
        fkt_MeasureGetMaxWindowAndCurveValue(record);
        GraphScaleState& s = graphScaleState();
        Extent e;
        if (s.intWinValid == kVbTrue)
            e.take(s.sngWinXMin, s.sngWinXMax, s.sngWinYMin, s.sngWinYMax);
        if (s.intRangeValid == kVbTrue)
            e.take(s.sngRangeXMin, s.sngRangeXMax, s.sngRangeYMin, s.sngRangeYMax);
        const bool measWindow = IsCurveWindowOpen(CurveWindowKind::Meas);
        if (envelopeSwitch != 0 && !IsCurveWindowOpen(CurveWindowKind::CurveMeas) && (!measWindow || appSettings().bytManualScale != 1))
            TakeBands(e, record.envelope);
        const float dx = Margin(e.xMin, e.xMax);
        const float dy = Margin(e.yMin, e.yMax);
        if (!ProtocolViewerBundles()) {
            CWAxes& axes = graph.Axes();
            axes.Item(1).setMaximum(e.xMax + dx);
            axes.Item(2).setMaximum(e.yMax + dy);
            axes.Item(1).setMinimum(e.xMin - dx);
            axes.Item(2).setMinimum(e.yMin - dy);
        }
        if (measWindow) {
            if (appSettings().bytManualScale == 0)
                StationScale::of(record.station).widen(e);
        } else {
            StoreCurveRange(s, e.xMin, e.xMax, e.yMin, e.yMax);
        }
    });
}

void fkt_MeasureCheckZoomMinMax(QWidget* form)
{
    TrapErrorsVoid("fkt_MeasureCheckZoomMinMax", [form] {
        SwapWhenReversed(form, QStringLiteral("txtZoomXMin"), QStringLiteral("txtZoomXMax"));
        SwapWhenReversed(form, QStringLiteral("txtZoomYMin"), QStringLiteral("txtZoomYMax"));
    });
}

}  // namespace tormelle
