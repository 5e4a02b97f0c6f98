#pragma once
// Trend tracking: after every good cycle the tracked reference Y values (intHkRefY) move 1/w of the
// way towards the cycle's curve, so the envelope band follows a slow drift of the process while the
// trend band stays on the taught trend base. Per reference point a Y sum (lngHkYSum) keeps the exact
// running total that the truncated tracked value cannot show.

#include "records/PointArray.h"

#include <cstdint>

namespace tormelle {

/// Divisor w of a trend weight index (the weight of one cycle is 1/w): 1 → 256, 2 → 128, 3 → 64,
/// 4 → 32, 5 → 17, then one less per index down to 20 → 2; any other index 0.
int16_t fkt_HkGetTrendWeight(const int16_t& index);

/// mode -1 initialises the Y sums from the tracked values (sum = value × w); any other mode moves the
/// tracked values of refCount reference points with the cycle's raw curve of pointCount points.
/// Sets intTrendTrackingReset of EditorChanges at every call. Result 0 when an update finds the curve
/// outside the reference's X range (nothing changes), otherwise -1, also after a reported error.
int16_t fkt_TrendNachfuehrung(const PointArray<int16_t>& curveX, const PointArray<int16_t>& curveY,
                              const int16_t& pointCount, const int16_t& refCount, const int16_t& mode);

}  // namespace tormelle
