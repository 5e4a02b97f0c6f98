/*
 * Joins the forward and returning parts of a clinch curve, derives the clinch editor's thresholds,
 * X values and limits, and counts measured values into classes per station. Both editor
 * derivations first store the forward part's Y range in the shared edit state, then work out the
 * highest BPD threshold, the RBD threshold and the X values where the curve passes the thresholds.
 * Much of the arithmetic runs step by step in single precision, so regrouping a formula can change
 * its last digits. Class bounds must be laid out before values are counted against them.
 */
#include "evaluation/modRbd.h"

#include "evaluation/modEvalArithmetic.h"
#include "link/modCurveDisplay.h"
#include "link/modMeasArrays.h"
#include "evaluation/modDataCounter.h"
#include "records/AppSettings.h"
#include "records/MeasCycleData.h"
#include "records/MeasStationSettings.h"
#include "records/MeasStationState.h"
#include "toolbox/modCtrlChars.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modText.h"

#include <cmath>
#include <limits>

namespace tormelle {

int16_t fkt_RbdJoinCurveParts(int16_t m, int16_t n, float sngXorg, float sngXFactor, float sngYOffset,
                              float sngYFactor, const PointArray<int16_t>& intCurveXRaw,
                              const PointArray<float>& sngForwardY, const PointArray<int16_t>& intReturnRawX,
                              const PointArray<int16_t>& intReturnRawY, PointArray<float>& sngReturnX,
                              PointArray<float>& sngReturnY, PointArray<float>& sngCurveX, PointArray<float>& sngCurveY)
{
    return TrapErrors("fkt_RbdJoinCurveParts", int16_t(0), [&] {
        const int32_t joined = static_cast<int32_t>(n) + m;
        // The sum is taken in 32 bits because the result is an int16_t: 20000 + 15000 points would
        // not fit. Testing before the first redim leaves the target arrays untouched in this case.
        if (joined > std::numeric_limits<int16_t>::max())
            RaiseRuntimeError(kErrOverflow);
        sngReturnX.redim(m);
        sngReturnY.redim(m);
        sngCurveX.redim(joined);
        sngCurveY.redim(joined);

        // The conversion sizes its target to its source, so the part is cut back to m points after it.
        fkt_DataConvIntArrayToKSngArray(intReturnRawX, sngReturnX, sngXFactor, sngXorg, true);
        sngReturnX.redimPreserve(m);
        for (int32_t i = 1; i <= n; ++i) {
            const double x = (static_cast<double>(intCurveXRaw(i)) - sngXorg) * static_cast<double>(sngXFactor);
            if (!std::isfinite(x))
                RaiseRuntimeError(kErrOverflow);
            sngCurveX(i) = DisplayRoundedReading(CSng(x), false);
        }
        // The returning points keep their own order behind the forward ones, starting at n + 1;
        // the joined X isn't sorted.
        for (int32_t i = 1; i <= m; ++i)
            sngCurveX(n + i) = sngReturnX(i);

        fkt_DataConvIntArrayToKSngArray(intReturnRawY, sngReturnY, sngYFactor, sngYOffset, true);
        sngReturnY.redimPreserve(m);
        for (int32_t i = 1; i <= n; ++i)
            sngCurveY(i) = sngForwardY(i);
        for (int32_t i = 1; i <= m; ++i)
            sngCurveY(n + i) = sngReturnY(i);

        if (appSettings().bytUseLastPointFromRewardCurve != 0) {
            // Taken after the conversion and the cut, so both values are already scaled; m must be
            // at least 1 here.
            measCycleData().sngAkrv[8] = sngReturnX(m);
            measCycleData().sngAkrv[9] = sngReturnY(m);
        }
        return static_cast<int16_t>(joined);
    });
}

RbdEditState& rbdEditState()
{
    // Created on the first call; resetRbdEditState assigns defaults into this same object, so
    // references to it stay valid.
    static RbdEditState state;
    return state;
}

void resetRbdEditState() { rbdEditState() = RbdEditState{}; }

int16_t fkt_RbdGetCurveMinMax(const PointArray<float>& /*x*/, const PointArray<float>& y, const int16_t& n,
                              float& smallest, float& largest)
{
    // Starting from the first point rather than 0 keeps 0 out of the result: 5, 3, 9 gives 3 and
    // 9.
    smallest = y(1);
    largest = y(1);
    for (int32_t i = 1; i <= n; ++i) {
        if (y(i) < smallest)
            smallest = y(i);
        if (y(i) > largest)
            largest = y(i);
    }
    return -1;
}

float fkt_RbdDefaultRbdThreshold(const float& yMax, const float& yMin, const float& bpdThreshold)
{
    // With Y from 0 to 100, a BPD threshold of 20 gives 20 + 80 / 4 = 40, below the cap of 75. A
    // threshold of 80 would give 85, so 75 is taken.
    const float quarterAboveBpd = SngSum(bpdThreshold, SngDiv(SngDiff(yMax, bpdThreshold), 4.0F));
    const float threeQuarters = CSng(static_cast<double>(yMin) + static_cast<double>(SngDiff(yMax, yMin)) * 0.75);
    const float threshold = threeQuarters >= quarterAboveBpd ? quarterAboveBpd : threeQuarters;
    // With Y from 10 to 20 and a BPD threshold of 0, the quarter point is 5, which is raised here
    // to 10.
    return threshold < yMin ? yMin : threshold;
}

float fkt_RbdAddSingle(const float& a, const float& b) { return SngSum(a, b); }

float fkt_RbdGetReturnXBelow(const PointArray<float>& x, const PointArray<float>& y, const int16_t& count,
                             const float& threshold)
{
    // The test is strict and nothing is interpolated: a point exactly on the threshold is passed
    // over, and the X returned is that of a curve point.
    for (int32_t i = 1; i <= count; ++i)
        if (y(i) < threshold)
            return x(i);
    return 0.0F;
}

float fkt_RbdGetForwardXAbove(const PointArray<float>& x, const PointArray<float>& y, const int16_t& count,
                              const float& threshold)
{
    for (int32_t i = 1; i <= count; ++i)
        if (y(i) > threshold)
            return x(i);
    return 0.0F;
}

// ---- What the clinch editor derives from the curve -------------------------------------------------

namespace {

/// A range end of the threshold refusal: up to three decimals, at least one ("##0.0##"), with the
/// user's decimal separator.
QString RangeText(float value)
{
    // Trailing zeros go until one decimal is left: 2.500 becomes 2.5, 3.000 becomes 3.0. The
    // separator is swapped last because the loop looks for a point.
    QString text = QString::number(static_cast<double>(value), 'f', 3);
    while (text.endsWith(QLatin1Char('0')) && !text.endsWith(QStringLiteral(".0")))
        text.chop(1);
    return text.replace(QLatin1Char('.'), LocaleDecimalSep());
}

/// Limits two and one hundredths of the forward X span (a, with its sign) around the X value.
void SetDefaultLimits(RbdEvaluationValues& v, float a)
{
    // An x of 10 and an a of 0.5 give limits 9 and 11 with warning limits 9.5 and 10.5.
    v.min = v.x - 2.0 * a;
    v.max = v.x + 2.0 * a;
    v.warnMin = v.min + a;
    v.warnMax = v.max - a;
}

}  // namespace

float RbdBpdThresholdMax(float yMin, float yMax)
{
    // Single steps: the range, a quarter of it, YMin plus that.
    const float range = SngDiff(yMax, yMin);
    const float quarter = SngProduct(range, 0.25F);
    return SngSum(yMin, quarter);
}

RbdNewEvaluation fkt_RbdNewEvaluation(const PointArray<float>& forwardX, const PointArray<float>& forwardY,
                                      int16_t n, const PointArray<float>& returnX, const PointArray<float>& returnY,
                                      int16_t m)
{
    RbdNewEvaluation e;
    RbdEditState& state = rbdEditState();
    fkt_RbdGetCurveMinMax(forwardX, forwardY, n, state.sngRbdCurveYMin, state.sngRbdCurveYMax);
    state.sngRbdBpdThresholdMax = RbdBpdThresholdMax(state.sngRbdCurveYMin, state.sngRbdCurveYMax);
    e.yMin = state.sngRbdCurveYMin;
    e.yMax = state.sngRbdCurveYMax;
    e.thresholdMax = state.sngRbdBpdThresholdMax;

    // Halfway to the highest threshold is an eighth of the Y range: Y from 0 to 80 gives a maximum
    // of 20, B 10 and an RBD threshold of 10 + 70 / 4 = 27.5.
    const float bpdThreshold = SngSum(e.yMin, SngDiv(SngDiff(e.thresholdMax, e.yMin), 2.0F));
    e.bpdThreshold = bpdThreshold;
    const float rbdThreshold = fkt_RbdDefaultRbdThreshold(e.yMax, e.yMin, bpdThreshold);
    e.rbdThreshold = rbdThreshold;

    const float rbdX = fkt_RbdGetReturnXBelow(returnX, returnY, m, rbdThreshold);
    e.rbd.value = rbdX;
    e.rbd.x = rbdX;
    e.rbd.xRef = fkt_RbdAddSingle(rbdX, rbdX);
    const float bpdX = fkt_RbdGetForwardXAbove(forwardX, forwardY, n, bpdThreshold);
    e.bpd.value = bpdX;
    e.bpd.x = bpdX;
    e.bpd.xRef = fkt_RbdAddSingle(bpdX, bpdX);

    e.thresholdStep = SngDiv(std::fabs(SngDiff(e.thresholdMax, e.yMin)), 100.0F);
    const float span = SngDiff(forwardX(n), forwardX(1));
    const float hundredth = SngDiv(span, 100.0F);
    // The limits are built around x, so both X values have to be set before these calls.
    SetDefaultLimits(e.bpd, hundredth);
    SetDefaultLimits(e.rbd, hundredth);
    e.valueStep = RbdValueStep(forwardX, n);
    return e;
}

float RbdValueStep(const PointArray<float>& forwardX, int16_t n)
{
    // The absolute value keeps the step from going negative when X falls; a span of 30 gives 0.2.
    return SngDiv(std::fabs(SngDiff(forwardX(1), forwardX(n))), 150.0F);
}

float RbdRoundFourFigures(double value)
{
    // The number is narrowed to single, written as text and read back, so digits the text doesn't
    // carry are lost.
    return CSingle(fkt_FormatSngToStr(CSng(value), true, false, true, false, false));
}

RbdAcceptValues fktRbdDeriveAcceptValues(const PointArray<float>& forwardX, const PointArray<float>& forwardY,
                                         int16_t n, const PointArray<float>& returnX,
                                         const PointArray<float>& returnY, int16_t m, double bpdThreshold,
                                         double rbdValue, double bpdValue, const QString& unitY)
{
    RbdAcceptValues v;
    RbdEditState& state = rbdEditState();
    fkt_RbdGetCurveMinMax(forwardX, forwardY, n, state.sngRbdCurveYMin, state.sngRbdCurveYMax);
    state.sngRbdBpdThresholdMax = RbdBpdThresholdMax(state.sngRbdCurveYMin, state.sngRbdCurveYMax);
    v.yMin = state.sngRbdCurveYMin;
    v.yMax = state.sngRbdCurveYMax;
    v.thresholdMax = state.sngRbdBpdThresholdMax;

    // B is rounded before it is used, so the RBD threshold, the X search and the acceptance test
    // all work with the rounded value.
    v.bpdThreshold = RbdRoundFourFigures(bpdThreshold);
    // Single steps: YMax - B, a quarter of it, B plus that; then four figures.
    const float aboveB = SngDiff(v.yMax, v.bpdThreshold);
    // An accepted B needs no cap at three quarters of the Y range: even the highest one, a quarter
    // of the way up, leads only to 1/4 + 3/16 = 7/16.
    const float quarterAboveB = SngDiv(aboveB, 4.0F);
    v.rbdThreshold = RbdRoundFourFigures(SngSum(v.bpdThreshold, quarterAboveB));
    v.rbdX = fkt_RbdGetReturnXBelow(returnX, returnY, m, v.rbdThreshold);
    v.rbdValue = RbdRoundFourFigures(rbdValue);
    v.rbdXRef = fkt_RbdAddSingle(v.rbdValue, v.rbdX);
    v.bpdX = fkt_RbdGetForwardXAbove(forwardX, forwardY, n, v.bpdThreshold);
    v.bpdValue = RbdRoundFourFigures(bpdValue);
    v.bpdXRef = fkt_RbdAddSingle(v.bpdValue, v.bpdX);

    // The values above are filled in either way, so accepted has to be checked before they are
    // used.
    v.accepted = v.yMin <= v.bpdThreshold && v.bpdThreshold <= v.thresholdMax;
    if (!v.accepted) {
        const QString name = fkt_SystemGetText(5702);
        const QString unit = QLatin1Char(' ') + unitY;
        v.refusalCaption = name;
        v.refusalText = TextWith(7309, name) + kLineBreak
                        + TextWith(7332, RangeText(v.yMin) + unit, RangeText(v.thresholdMax) + unit);
    }
    return v;
}

namespace {

constexpr int kTextBpd = 5704;
constexpr int kTextRbd = 5703;
constexpr int kTextMinimum = 5708;
constexpr int kTextMaximum = 5709;
constexpr int kTextWarnMin = 5710;
constexpr int kTextWarnMax = 5711;

}  // namespace

// The row order must match the broken list in RbdFirstBrokenLimitRule, whose result counts rows
// from 1: result 6 is index 5, the RBD warning limits.
const std::array<RbdLimitRule, 8> kRbdLimitRules = {{
    {"txtBpdGrenzeMin", kTextBpd, kTextMinimum, kTextMaximum},
    {"txtBpdGrenzeWarnMin", kTextBpd, kTextWarnMin, kTextWarnMax},
    {"txtBpdGrenzeMin", kTextBpd, kTextMinimum, kTextWarnMin},
    {"txtBpdGrenzeWarnMax", kTextBpd, kTextWarnMax, kTextMaximum},
    {"txtRbdGrenzeMin", kTextRbd, kTextMinimum, kTextMaximum},
    {"txtRbdGrenzeWarnMin", kTextRbd, kTextWarnMin, kTextWarnMax},
    {"txtRbdGrenzeMin", kTextRbd, kTextMinimum, kTextWarnMin},
    {"txtRbdGrenzeWarnMax", kTextRbd, kTextWarnMax, kTextMaximum},
}};

int RbdFirstBrokenLimitRule(const RbdLimitValues& bpd, const RbdLimitValues& rbd)
{
    const RbdLimitValues* kinds[] = {&bpd, &rbd};
    for (int kind = 0; kind < 2; ++kind) {
        const RbdLimitValues& v = *kinds[kind];
        // BPD limits 2, 1, 4, 5 in field order pass the first two tests and fail the third, giving
        // 3; the same values as RBD limits give 7.
        const bool broken[] = {v.min > v.max, v.warnMin > v.warnMax, v.min > v.warnMin, v.warnMax > v.max};
        for (int rule = 0; rule < 4; ++rule)
            if (broken[rule])
                return kind * 4 + rule + 1;
    }
    return 0;
}

void sub_RbdLayoutClasses(float lower, float upper, PointArray<float>& bounds, PointArray<int32_t>& counts)
{
    // Bounds 2 to 99 enclose 97 classes: limits 0 and 97 give width 1, bound 1 at -6, bound 98 at
    // 96 and bound 100 at 103.
    const float width = SngDiv(SngDiff(upper, lower), 97.0F);
    const float anchor = SngProduct(6.0F, width);
    bounds(1) = SngDiff(lower, anchor);
    bounds(2) = lower;
    for (int32_t k = 3; k <= 98; ++k)
        bounds(k) = SngSum(bounds(k - 1), width);
    // Set directly rather than by one more addition, so rounding gathered over the sums can't move
    // the upper limit.
    bounds(99) = upper;
    bounds(kRbdClassCount) = SngSum(upper, anchor);
    for (int32_t k = 1; k <= kRbdClassCount; ++k)
        counts(k) = 0;
}

namespace {

/// Counts one value into a station's classes and keeps the largest count.
void countIntoClass(float lower, float upper, const PointArray<float>& bounds, PointArray<int32_t>& counts,
                    int32_t& largest, float value)
{
    int32_t found = 0;
    for (int32_t k = 1; k <= 99 && found == 0; ++k) {
        // The first match wins, so a value on a shared bound goes to the lower class: with limits
        // 0 and 97, value 3 lands in class 4, not 5. Value 0 goes to class 2 and 97 to class 98.
        if (k == 1 ? value < lower : k == 99 ? value > upper : bounds(k) <= value && value <= bounds(k + 1))
            found = k;
    }
    if (found == 0)
        return;
    counts(found) = Int32Sum(counts(found), 1);
    if (counts(found) > largest) {
        // Only a new largest count is checked. When the check gives 0, all classes are cleared
        // too, so the counts and the largest count start again together, without the value just
        // counted.
        largest = fkt_DataCheckCounterOverflow(counts(found));
        if (largest == 0) {
            for (int32_t k = 1; k <= kRbdClassCount; ++k)
                counts(k) = 0;
        }
    }
}

}  // namespace

void fkt_RbdClassStatistic1(const int16_t& station, const float& value)
{
    MeasStationState& state = measStationState();
    const MeasStationSettings& settings = measStationSettings();
    // The limits come from the settings but the bounds from the state, so the station's classes
    // must have been laid out from these same limits.
    countIntoClass(settings.RBGR1(station), settings.RBGR4(station), state.arrRbdClassBound(station),
                   state.arrRbdClassCount(station), state.arrRbdMaxClassCount(station), value);
}

void fkt_RbdClassStatistic2(const int16_t& station, const float& value)
{
    MeasStationState& state = measStationState();
    const MeasStationSettings& settings = measStationSettings();
    // This statistic has its own bounds, counts and largest count, so a restart of one leaves the
    // other alone.
    countIntoClass(settings.BPGR1(station), settings.BPGR4(station), state.arrBpdClassBound(station),
                   state.arrBpdClassCount(station), state.arrBpdMaxClassCount(station), value);
}

}  // namespace tormelle
