#pragma once
// Clinch curves: the forward (pressing) part of the curve and its returning part, which the instrument
// delivers separately and which is measured from the curve's X origin.

#include "records/PointArray.h"

#include <cstdint>

namespace tormelle {

/// Scales the m returning points ((raw - X origin) * X factor, (raw - Y offset) * Y factor, display-
/// rounded) into returnX/returnY [1..m] and joins them after the n forward points into curveX/curveY
/// [1..n + m]; the forward X is measured from the X origin too, the forward Y is taken as it is. With
/// [SERVICE] UseLastPointFromRewardCurve the cycle's end point becomes the last returning point.
/// Result n + m, 0 after a reported failure.
int16_t fkt_RbdJoinCurveParts(int16_t m, int16_t n, float sngXorg, float sngXFactor, float sngYOffset,
                              float sngYFactor, const PointArray<int16_t>& intCurveXRaw,
                              const PointArray<float>& sngForwardY, const PointArray<int16_t>& intReturnRawX,
                              const PointArray<int16_t>& intReturnRawY, PointArray<float>& sngReturnX,
                              PointArray<float>& sngReturnY, PointArray<float>& sngCurveX,
                              PointArray<float>& sngCurveY);

}  // namespace tormelle
