#include "evaluation/modHkTrend.h"

#include "evaluation/modEvalArithmetic.h"
#include "link/modMeasArrays.h"
#include "records/MeasCycleData.h"
#include "records/EnvelopeEditState.h"
#include "records/ProgramModel.h"
#include "toolbox/EditorChanges.h"
#include "toolbox/modErrorTrap.h"

namespace tormelle {

namespace {

constexpr int16_t kTrendWeights[] = {256, 128, 64, 32, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2};

constexpr int16_t kModeInitialise = -1;

/// Moves tracked point i one step towards curve point j: the sum takes the curve's Y in place of the
/// tracked value, the tracked value becomes the sum divided by w, cut toward zero.
void trackPoint(EnvelopeEditState& s, const PointArray<int16_t>& curveY, int32_t yo, int16_t w, int32_t i,
                int32_t j)
{
    const int16_t d = CInt(static_cast<double>(curveY(j)) - yo);
    s.lngHkYSum(i) = Int32Sum(Int32Diff(s.lngHkYSum(i), s.intHkRefY(i)), d);
    if (w == 0)
        RaiseRuntimeError(kErrDivisionByZero);
    const double q = static_cast<double>(s.lngHkYSum(i)) / w;
    s.intHkRefY(i) = CInt(fkt_FormatRoundSngIntoLongLikeC(q));
}

}  // namespace

int16_t fkt_HkGetTrendWeight(const int16_t& index)
{
    if (index < 1 || index > 20)
        return 0;
    return kTrendWeights[index - 1];
}

int16_t fkt_TrendNachfuehrung(const PointArray<int16_t>& curveX, const PointArray<int16_t>& curveY,
                              const int16_t& pointCount, const int16_t& refCount, const int16_t& mode)
{
    return TrapErrors("fkt_TrendNachfuehrung", int16_t(-1), [&]() -> int16_t {
        EnvelopeEditState& s = envelopeEditState();
        const MeasCycleData& cycle = measCycleData();
        editorChanges().intTrendTrackingReset = -1;
        const int32_t xo = CLng(cycle.sngMx);
        const int32_t yo = CLng(cycle.sngMy);
        const int16_t w = fkt_HkGetTrendWeight(programModel().TGEW);
        const int32_t n = refCount;

        if (mode == kModeInitialise) {
            s.lngHkYSum.redim(n);
            for (int32_t i = 1; i <= n; ++i)
                s.lngHkYSum(i) = Int32Product(s.intHkRefY(i), w);
            return -1;
        }

        const PointArray<int16_t>& rx = s.intHkRefX;
        const auto cx = [&](int32_t j) { return Int32Diff(curveX(j), xo); };
        const int32_t p = pointCount;

        // Nothing to track when the curve begins at or beyond the reference's end, or begins and
        // ends at or before its start (every operand of both tests is read).
        const int32_t first = cx(1);
        const int32_t refLast = rx(n);
        const int32_t refFirst = rx(1);
        const int32_t last = cx(p);
        const bool beyondEnd = first >= refLast && first >= refFirst;
        const bool beforeStart = first <= refFirst && last <= refFirst;
        if (beyondEnd || beforeStart)
            return 0;

        // The array with fewer points drives the walk; each of its points in the overlap is paired with
        // the first point of the other at or beyond its X (or the other's last point).
        int32_t i = 1;
        int32_t j = 1;
        if (p < n) {
            if (first < refFirst) {
                while (j <= p && cx(j) < refFirst)
                    ++j;
            }
            while (true) {
                while (i < n && rx(i) < cx(j))
                    ++i;
                trackPoint(s, curveY, yo, w, i, j);
                if (i >= n)
                    break;
                if (++j > p)
                    break;
            }
        } else {
            if (first >= refFirst) {
                while (i <= n && rx(i) < first)
                    ++i;
            }
            while (true) {
                while (j < p && cx(j) < rx(i))
                    ++j;
                trackPoint(s, curveY, yo, w, i, j);
                if (j >= p)
                    break;
                if (++i > n)
                    break;
            }
        }
        return -1;
    });
}

}  // namespace tormelle
