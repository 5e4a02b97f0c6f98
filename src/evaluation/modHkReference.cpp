/*
 * Builds the envelope reference from the selected curves: a mean curve, its lowest and highest
 * levels, and the tolerances between them, in raw and scaled units. The run in
 * fkt_HkCalcReferenceCurveData copies one curve at a time into the cycle data and merges it. The
 * first curve becomes the reference; each later one is combined with the snapshot that
 * fkt_HkTempReferenceCopy took after the previous merge. intHkRefCurveCount is the number of the
 * curve being merged and also the divisor of the Y sums, so it may only grow after a successful
 * merge.
 */
#include "evaluation/modHkReference.h"

#include "evaluation/modCurveListCycle.h"
#include "evaluation/modEvalArithmetic.h"
#include "link/modCurveDisplay.h"
#include "link/modMeasArrays.h"
#include "records/CurveList.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/ProgramModel.h"
#include "toolbox/EditorChanges.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <algorithm>

namespace tormelle {

namespace {


/// Text numbers of the note on curves that run backward in X.
constexpr int32_t kTextBackwardCurve = 2244;
constexpr int32_t kTextBackwardIgnored = 2245;
constexpr int32_t kTextBackwardCaption = 2246;

/// The fractional part of an offset: the offset less its nearest whole number (halves to even).
float OffsetFraction(float offset) { return SngDiff(offset, static_cast<float>(CInt(offset))); }

/// The reference tables a merge writes. A merge works on a copy taken over only at its normal end,
/// so a merge that fails leaves the reference as it was.
struct ReferenceTables {
    // The 16-bit tables hold raw levels, the float tables the same quantities in scaled units. The
    // Y sum needs 32 bits, since three levels of 20000 already make 60000.
    PointArray<int16_t> refX, refY, refMin, refMax, tolLow, tolHigh;
    PointArray<int32_t> ySum;
    PointArray<float> sRefX, sRefY, sRefMin, sRefMax, sTolLow, sTolHigh;

    static ReferenceTables of(const EnvelopeEditState& s)
    {
        // The values are matched to the members by position, so this list must follow the
        // declaration order. Two swapped tables of the same type would still compile.
        return {s.intHkRefX,   s.intHkRefY,    s.intHkRefMin, s.intHkRefMax, s.intHkTolLow,
                s.intHkTolHigh, s.lngHkYSum,   s.sngHkRefX,   s.sngHkRefY,   s.sngHkRefMin,
                s.sngHkRefMax, s.sngHkTolLow, s.sngHkTolHigh};
    }
    // Only the first curve resizes the tables. A merge writes the leading points and leaves the
    // old tail in place, so readers must go by intHkPointCount and not by the table length.
    void redim(int32_t n)
    {
        for (PointArray<int16_t>* a : {&refX, &refY, &refMin, &refMax, &tolLow, &tolHigh})
            a->redim(n);
        ySum.redim(n);
        for (PointArray<float>* a : {&sRefX, &sRefY, &sRefMin, &sRefMax, &sTolLow, &sTolHigh})
            a->redim(n);
    }
    void moveInto(EnvelopeEditState& s)
    {
        s.intHkRefX = std::move(refX);
        s.intHkRefY = std::move(refY);
        s.intHkRefMin = std::move(refMin);
        s.intHkRefMax = std::move(refMax);
        s.intHkTolLow = std::move(tolLow);
        s.intHkTolHigh = std::move(tolHigh);
        s.lngHkYSum = std::move(ySum);
        s.sngHkRefX = std::move(sRefX);
        s.sngHkRefY = std::move(sRefY);
        s.sngHkRefMin = std::move(sRefMin);
        s.sngHkRefMax = std::move(sRefMax);
        s.sngHkTolLow = std::move(sTolLow);
        s.sngHkTolHigh = std::move(sTolHigh);
    }
};

/// The first curve of a run: the reference is the curve itself, both tolerances 0.
void InitialiseReference(ReferenceTables& t, const PointArray<int16_t>& rawX, const PointArray<int16_t>& rawY,
                         int16_t n, const MeasCycleData& c)
{
    t.redim(n);
    for (int32_t i = 1; i <= n; ++i) {
        const float x = SngDiff(rawX(i), c.sngMx);
        const float y = SngDiff(rawY(i), c.sngMy);
        // Raw tables get the rounded level, scaled ones the unrounded difference. With raw Y 105
        // and offset 2.3, the level is 103 and the scaled value is 102.7 times sngKy.
        const int16_t level = CInt(y);
        t.refX(i) = CInt(x);
        t.refY(i) = level;
        t.ySum(i) = level;
        t.refMin(i) = level;
        t.refMax(i) = level;
        t.tolLow(i) = 0;
        t.tolHigh(i) = 0;
        const float scaledY = SngProduct(y, c.sngKy);
        t.sRefX(i) = SngProduct(x, c.sngKx);
        t.sRefY(i) = scaledY;
        t.sRefMin(i) = scaledY;
        t.sRefMax(i) = scaledY;
        t.sTolLow(i) = 0.0F;
        t.sTolHigh(i) = 0.0F;
    }
}

/// Merges a later curve into the copy of the reference. Result: the number of points written, or a
/// guard's result (-9, -10).
int32_t MergeIntoReference(ReferenceTables& t, const EnvelopeEditState& s, const PointArray<int16_t>& rawX,
                           const PointArray<int16_t>& rawY, int16_t n, const MeasCycleData& c, int16_t curveNumber)
{
    // Whole levels have lost the fraction of the offset, and these two values put it back when
    // scaling. For offset 2.3 the fraction is 0.3, and level 103 becomes 102.7 again, as in the
    // first curve.
    const float fx = OffsetFraction(c.sngMx);
    const float fy = OffsetFraction(c.sngMy);
    const int32_t p = s.intHkPointCount;
    const PointArray<int16_t>& px = s.intHkPrevX;
    const PointArray<int32_t>& pSum = s.lngHkPrevYSum;
    const PointArray<int16_t>& pMin = s.intHkPrevMin;
    const PointArray<int16_t>& pMax = s.intHkPrevMax;

    // The new curve: X unrounded, Y as whole raw levels.
    const auto x = [&](int32_t j) { return SngDiff(rawX(j), c.sngMx); };
    const auto y = [&](int32_t j) { return CInt(SngDiff(rawY(j), c.sngMy)); };

    const float firstX = x(1);
    const auto refFirst = static_cast<float>(s.intHkRefX(1));
    const auto refLast = static_cast<float>(s.intHkRefX(p));
    // The new curve must overlap the reference in X. Both guards return before anything is written
    // to the tables.
    if (firstX >= refFirst && firstX >= refLast)
        return kHkMergeBeyondEnd;
    if (firstX <= refFirst && x(n) <= refFirst)
        return kHkMergeBeforeStart;

    // The side with fewer points supplies the grid, and on a tie the reference does. The result
    // therefore never has more points than either curve, and the tables are large enough without a
    // resize.
    const bool newGrid = n < p;
    const int32_t gridCount = newGrid ? n : p;
    const int32_t partnerCount = newGrid ? p : n;
    const auto gridX = [&](int32_t g) { return newGrid ? x(g) : static_cast<float>(px(g)); };
    const auto partnerX = [&](int32_t k) { return newGrid ? static_cast<float>(px(k)) : x(k); };

    // The grid starts at its first point at or beyond the partner curve's first X.
    const float partnerFirst = partnerX(1);
    int32_t g = 1;
    while (g <= gridCount && gridX(g) < partnerFirst)
        ++g;

    int32_t position = 1;
    int32_t m = 0;
    // Each grid point is paired with the first partner point at or beyond it, without
    // interpolation, and takes the extremes of all partner points passed on the way. With grid 10,
    // 20 and partner 5, 12, 18, 25, grid point 10 pairs with 12 and covers 5 and 12; grid point 20
    // pairs with 25 and covers 12, 18 and 25.
    for (; g <= gridCount; ++g) {
        const float at = gridX(g);
        int16_t lowest = 32767;
        int16_t highest = -32768;
        const auto takeIn = [&](int32_t k) {
            const int16_t low = newGrid ? pMin(k) : y(k);
            const int16_t high = newGrid ? pMax(k) : y(k);
            lowest = std::min(lowest, low);
            highest = std::max(highest, high);
        };
        // The search position stays on the partner, so the next grid point passes over it again.
        while (position <= partnerCount && partnerX(position) < at) {
            takeIn(position);
            ++position;
        }
        // No partner point is left at or beyond this grid point, so the rest of the grid is
        // dropped and the reference gets shorter.
        if (position > partnerCount)
            break;
        takeIn(position);

        ++m;
        // j indexes the new curve and k the snapshot, whichever of them is the grid.
        const int32_t j = newGrid ? g : position;
        const int32_t k = newGrid ? position : g;
        const int16_t yj = y(j);
        t.refX(m) = newGrid ? CInt(x(j)) : px(k);
        t.ySum(m) = Int32Sum(pSum(k), yj);
        // The window already contains the paired partner point, so only the grid side's own values
        // have to be added.
        if (newGrid) {
            t.refMax(m) = std::max(yj, highest);
            t.refMin(m) = std::min(yj, lowest);
        } else {
            t.refMax(m) = std::max(pMax(k), highest);
            t.refMin(m) = std::min(pMin(k), lowest);
        }
        // The mean comes from the full sum, not from the previous rounded mean, so rounding errors
        // do not build up. A sum of 205 from two curves plus level 104 gives 309, and 309 / 3 is
        // 103.
        t.refY(m) = CInt(static_cast<double>(
            fkt_FormatRoundSngIntoLongLikeC(static_cast<double>(t.ySum(m)) / curveNumber)));
        t.tolHigh(m) = Int16Diff(t.refMax(m), t.refY(m));
        t.tolLow(m) = Int16Diff(t.refY(m), t.refMin(m));
        const auto scaledY = [&](int16_t level) { return SngProduct(SngDiff(level, fy), c.sngKy); };
        t.sRefX(m) = SngProduct(SngDiff(t.refX(m), fx), c.sngKx);
        t.sRefY(m) = scaledY(t.refY(m));
        t.sRefMax(m) = scaledY(t.refMax(m));
        t.sRefMin(m) = scaledY(t.refMin(m));
        // A tolerance is a difference of two levels, in which the offset cancels out, so no
        // fraction is taken off here.
        t.sTolHigh(m) = SngProduct(t.tolHigh(m), c.sngKy);
        t.sTolLow(m) = SngProduct(t.tolLow(m), c.sngKy);
    }
    return m;
}

/// Sets the mouse pointer back to normal when the run ends, whichever way.
struct BusyPointer {
    BusyPointer() { uiServices().setBusyCursor(true); }
    ~BusyPointer() { uiServices().setBusyCursor(false); }
    // A copy would switch the busy pointer off a second time, before the run has ended.
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;
};

}  // namespace

int16_t fkt_HkCheckBackwardParts(const PointArray<float>& x, int16_t n)
{
    if (n < 2)
        return kFalse;
    float last = x(1);
    // last is the highest X so far. Equal neighbours pass, and the first smaller value ends the
    // check: 1, 3, 3, 2 is reported at the 2.
    for (int32_t i = 1; i <= n; ++i) {
        if (x(i) < last)
            return kTrue;
        last = std::max(last, x(i));
    }
    return kFalse;
}

int16_t fkt_HkBerechneReferenzKurveInt(const PointArray<int16_t>& rawX, const PointArray<int16_t>& rawY, int16_t n)
{
    return TrapErrors("fkt_HkBerechneReferenzKurveInt", kHkMergeFailed, [&]() -> int16_t {
        EnvelopeEditState& s = envelopeEditState();
        const MeasCycleData& cycle = measCycleData();
        // The merge reads the shared state and writes only to this copy, so its input does not
        // change while it runs.
        ReferenceTables tables = ReferenceTables::of(s);
        int32_t written = n;
        if (s.intHkRefCurveCount == 1) {
            InitialiseReference(tables, rawX, rawY, n, cycle);
        } else {
            written = MergeIntoReference(tables, s, rawX, rawY, n, cycle, s.intHkRefCurveCount);
            if (written < 0)
                return static_cast<int16_t>(written);
            if (written == 0)
                return kHkMergeNoPairs;
        }
        // The tables and the point count must be in the shared state before the snapshot is taken,
        // because fkt_HkTempReferenceCopy reads both from there. Without that snapshot the next
        // curve would be merged with outdated data.
        tables.moveInto(s);
        if (s.intHkRefCurveCount == 1)
            editorChanges().intTrendTrackingReset = kTrue;
        s.intHkPointCount = static_cast<int16_t>(written);
        fkt_HkTempReferenceCopy();
        return int16_t(0);
    });
}

void fkt_HkTempReferenceCopy()
{
    TrapErrorsVoid("fkt_HkTempReferenceCopy", [] {
        EnvelopeEditState& s = envelopeEditState();
        const int16_t n = s.intHkPointCount;
        s.intHkPrevX.redim(n);
        s.lngHkPrevYSum.redim(n);
        s.intHkPrevMin.redim(n);
        s.intHkPrevMax.redim(n);
        for (int32_t i = 1; i <= n; ++i) {
            s.intHkPrevX(i) = s.intHkRefX(i);
            s.lngHkPrevYSum(i) = s.lngHkYSum(i);
            s.intHkPrevMin(i) = s.intHkRefMin(i);
            s.intHkPrevMax(i) = s.intHkRefMax(i);
        }
        // The snapshot also refreshes the overall Y limits and the valid flag, so both are updated
        // with each accepted curve.
        fkt_HkMinMaxReference();
    });
}

int16_t fkt_HkCalcReferenceCurveData()
{
    BusyPointer busy;
    return TrapErrors("fkt_HkCalcReferenceCurveData", kFalse, [] {
        EnvelopeEditState& s = envelopeEditState();
        const CurveList& list = curveList();
        const MeasCycleData& cycle = measCycleData();
        s.intHkRefValid = kFalse;
        s.intHkRefCurveCount = 1;
        bool noteShown = false;

        for (int16_t i = 1; i <= list.intCurveCount; ++i) {
            if (list.arrSelected(i) == kFalse)
                continue;
            // A curve the copy does not take (fewer than two points) would merge the previous data.
            if (fkt_FormatMeasvaluesCopyToArrays(i, true) == kFalse)
                continue;
            // This check needs the curve just copied into the cycle data. The note appears at most
            // once per run, and the curve is merged all the same.
            if (!noteShown && fkt_HkCheckBackwardParts(cycle.sngCurveX, cycle.intPointCount) == kTrue) {
                noteShown = true;
                uiServices().msgBox(fkt_SystemGetText(kTextBackwardCurve) + QStringLiteral("\r\n")
                                        + fkt_SystemGetText(kTextBackwardIgnored),
                                    vbOKOnly | vbInformation, fkt_SystemGetText(kTextBackwardCaption));
            }
            // A rejected curve leaves the count alone. If the first one fails, the count is still
            // 1 and the next selected curve starts the reference.
            if (fkt_HkBerechneReferenzKurveInt(cycle.intRawX, cycle.intRawY, cycle.intPointCount) == 0)
                ++s.intHkRefCurveCount;
        }

        // X limits from the integer X of points 2 and n - 1, without the offset's fractional part.
        const int16_t n = s.intHkPointCount;
        const float kx = cycle.sngKx;
        const float first = DisplayRoundedCut(SngProduct(s.intHkRefX(2), kx));
        const float last = DisplayRoundedCut(SngProduct(s.intHkRefX(n - 1), kx));
        // The same pair sets the limits, the reference ends and the current range, so a range
        // chosen earlier is replaced. The band computation reads sngHkXMin and sngHkXMax.
        s.sngHkXMinLimit = first;
        s.sngHkXMaxLimit = last;
        s.sngHkRefXFirst = first;
        s.sngHkRefXLast = last;
        s.sngHkXMin = first;
        s.sngHkXMax = last;
        // With three or more points the flag is set here regardless of HSTA, over whatever
        // fkt_HkMinMaxReference left during the merges.
        if (n > 2)
            s.intHkRefValid = kTrue;
        return kTrue;
    });
}

void fkt_HkMinMaxReference()
{
    TrapErrorsVoid("fkt_HkMinMaxReference", [] {
        EnvelopeEditState& hk = envelopeEditState();
        const int16_t n = hk.intHkPointCount;
        // When HSTA is 0 or there are fewer than two points, only the flag is cleared and the
        // stored Y limits keep their old values.
        if (programModel().HSTA == 0 || n < 2) {
            hk.intHkRefValid = 0;
            return;
        }
        hk.intHkRefValid = kVbTrue;
        float lowest = hk.sngHkRefMin(1);
        float highest = hk.sngHkRefMax(1);
        for (int32_t i = 2; i <= n; ++i) {
            lowest = std::min(lowest, hk.sngHkRefMin(i));
            highest = std::max(highest, hk.sngHkRefMax(i));
        }
        hk.sngHkRefBandMin = lowest;
        hk.sngHkRefBandMax = highest;
    });
}

// Only ever shortens the array: with upper bound 80 and n 50 it keeps the first 50 values and
// returns kTrue. An array that already ends at or before n is left alone and gives kFalse, as does
// an error.
int16_t fkt_HkReDimSngValueArray(PointArray<float>& values, int16_t n)
{
    return TrapErrors("fkt_HkReDimSngValueArray", kFalse, [&] {
        if (values.ubound() <= n)
            return kFalse;
        values.redimPreserve(n);
        return kTrue;
    });
}

}  // namespace tormelle
