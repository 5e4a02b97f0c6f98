/*
 * Adds per-point tolerances to a reference curve and takes them off again, folds a drawn curve
 * into a stored bounding curve, and joins label texts for set flags. Both band functions hand
 * their arithmetic to one template, so the float and 16-bit versions share the same loop and
 * result rule. The tolerance functions work only on their arguments, while the merge reads and
 * writes the shared envelope state and the trend names come from the cycle data.
 */
#include "evaluation/modHkBandUtil.h"

#include "evaluation/modEvalArithmetic.h"
#include "link/modCurveDisplay.h"
#include "records/MeasCycleData.h"
#include "records/EnvelopeEditState.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modText.h"

#include <QStringList>

namespace tormelle {

namespace {

template <typename T, typename Lower, typename Upper>
int16_t toleranceBand(const char* name, int16_t n, const PointArray<T>& ref, const PointArray<T>& tolLow,
                      const PointArray<T>& tolHigh, PointArray<T>& lower, PointArray<T>& upper, Lower below,
                      Upper above)
{
    // The loop relies on below and above to raise an error when a value does not fit. With 16-bit
    // values, ref 32760 and tolHigh 10 would give 32770, so the trap returns -1, and lower(i) of
    // that point is already stored.
    return TrapErrors(
        name, int16_t(-1),
        [&] {
            lower.redimPreserve(n);
            upper.redimPreserve(n);
            for (int32_t i = 1; i <= n; ++i) {
                lower(i) = below(ref(i), tolLow(i));
                upper(i) = above(ref(i), tolHigh(i));
            }
            return Int16Sum(n, 1);
        },
        SilentTrap());
}

}  // namespace

int16_t fkt_HkCalcToleranceBand(const int16_t& n, const PointArray<float>& ref, const PointArray<float>& tolLow,
                                const PointArray<float>& tolHigh, PointArray<float>& lower,
                                PointArray<float>& upper)
{
    return toleranceBand("fkt_HkCalcToleranceBand", n, ref, tolLow, tolHigh, lower, upper, SngDiff, SngSum);
}

int16_t fkt_HkCalcToleranceBandInt(const int16_t& n, const PointArray<int16_t>& ref,
                                   const PointArray<int16_t>& tolLow, const PointArray<int16_t>& tolHigh,
                                   PointArray<int16_t>& lower, PointArray<int16_t>& upper)
{
    return toleranceBand("fkt_HkCalcToleranceBandInt", n, ref, tolLow, tolHigh, lower, upper, Int16Diff,
                         Int16Sum);
}

// Inverse of fkt_HkCalcToleranceBand. A tolerance turns negative where a bound lies on the other
// side of the reference: ref 5.0 with lower 5.5 gives -0.5.
void fkt_HkCalcToleranceFromBand(const int16_t& n, const PointArray<float>& ref, PointArray<float>& tolLow,
                                 PointArray<float>& tolHigh, const PointArray<float>& lower,
                                 const PointArray<float>& upper)
{
    tolLow.redimPreserve(n);
    tolHigh.redimPreserve(n);
    for (int32_t i = 1; i <= n; ++i) {
        tolLow(i) = SngDiff(ref(i), lower(i));
        tolHigh(i) = SngDiff(upper(i), ref(i));
    }
}

void fkt_HkMergeCurveIntoBand(const PointArray<float>& drawnX, const PointArray<float>& drawnY,
                              const int16_t& lowerFlag)
{
    EnvelopeEditState& s = envelopeEditState();
    const PointArray<float>& grid = s.sngHkRefX;
    const PointArray<float>& trend = s.sngHkTrendY;
    PointArray<float>& bound = lowerFlag == -1 ? s.sngHkRefMin : s.sngHkRefMax;
    const auto beyondTrend = [&](float y, int32_t j) { return lowerFlag == -1 ? y < trend(j) : y > trend(j); };
    const int32_t n = s.intHkPointCount;
    const int32_t m = drawnX.ubound();

    // j is the right edge of the current cell, grid(j - 1) to grid(j). Starting at 2 keeps grid(j
    // - 1) valid.
    int32_t j = 2;
    while (j < n - 1 && grid(j) <= drawnX(1))
        ++j;
    int32_t k = 1;
    float prev = 0.0F;
    // Each pass advances j, k or both, so the loop ends whatever order the drawn X values have.
    while (j < n - 1 && k < m) {
        const float x = drawnX(k);
        if (grid(j - 1) <= x && x <= grid(j)) {
            // The drawn point lies in grid cell j.
            const float y = DisplayRoundedCut(drawnY(k));
            // The trend test takes the uncut Y, while the cut one is stored. prev is updated even
            // if the test rejects the value, so later cells follow the drawing.
            if (beyondTrend(drawnY(k), j))
                bound(j) = y;
            prev = y;
            ++k;
            ++j;
        } else if (x > grid(j)) {
            // The drawing jumped over grid points: they hold the last drawn value.
            while (j < n - 1 && x > grid(j)) {
                // k stays put here, so the same drawn point is tested again once its own cell is
                // reached.
                if (beyondTrend(prev, j))
                    bound(j) = prev;
                ++j;
            }
        } else {
            // The drawing went backwards.
            if (beyondTrend(prev, j))
                bound(j) = prev;
            // A second point in one cell also ends up here, because j has moved on. With grid 0,
            // 10, 20 and drawn X 2, 5, 12, the 5 puts the Y of 2 into the cell up to 20, and 12
            // then replaces it if its Y passes the trend test.
            ++k;
        }
    }
}

QString fkt_HkGetTrendWindowNames()
{
    const MeasCycleData& cycle = measCycleData();
    QStringList names;
    if (cycle.bytTrendFlag1 == 1)
        names.append(fkt_SystemGetText(8100));
    if (cycle.bytTrendFlag2 == 1)
        names.append(fkt_SystemGetText(8101));
    if (cycle.bytTrendFlag3 == 1)
        names.append(fkt_SystemGetText(8102));
    return names.join(QStringLiteral(", "));
}

QString fkt_HkGetWindowFlagNames(const uint8_t& flags)
{
    QStringList names;
    if (flags & 1)
        names.append(QStringLiteral("H\u00fcllkurve"));
    if (flags & 2)
        names.append(QStringLiteral("Online"));
    if (flags & 4)
        names.append(QStringLiteral("Block"));
    return names.join(QStringLiteral(", "));
}

}  // namespace tormelle
