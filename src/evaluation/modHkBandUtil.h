#pragma once
// Small envelope procedures that several areas share: a tolerance band (reference with a lower and an
// upper tolerance per point) to and from its two bounding curves, the merge of a curve drawn by hand
// into one bounding curve, and the names of reached trend limits and of evaluation elements.

#include "records/PointArray.h"

#include <QString>
#include <cstdint>

namespace tormelle {

/// lower and upper become [1..n] keeping their values, then lower(i) = ref(i) - tolLow(i) and
/// upper(i) = ref(i) + tolHigh(i). Result n + 1, or -1 after any run-time error (silent; the points
/// before the failing one are set).
int16_t fkt_HkCalcToleranceBand(const int16_t& n, const PointArray<float>& ref, const PointArray<float>& tolLow,
                                const PointArray<float>& tolHigh, PointArray<float>& lower,
                                PointArray<float>& upper);
/// The same in 16-bit arithmetic: a value outside the 16-bit range ends it with -1.
int16_t fkt_HkCalcToleranceBandInt(const int16_t& n, const PointArray<int16_t>& ref,
                                   const PointArray<int16_t>& tolLow, const PointArray<int16_t>& tolHigh,
                                   PointArray<int16_t>& lower, PointArray<int16_t>& upper);
/// tolLow and tolHigh become [1..n] keeping their values, then tolLow(i) = ref(i) - lower(i) and
/// tolHigh(i) = upper(i) - ref(i). Run-time errors reach the caller.
void fkt_HkCalcToleranceFromBand(const int16_t& n, const PointArray<float>& ref, PointArray<float>& tolLow,
                                 PointArray<float>& tolHigh, const PointArray<float>& lower,
                                 const PointArray<float>& upper);
/// Merges a curve drawn by hand (X drawnX, Y drawnY) into the lower reference curve (lowerFlag -1) or
/// the upper one (any other value) on the grid sngHkRefX: a grid cell that a drawn point lies in takes
/// the point's Y cut to four significant figures, cells jumped over keep the last drawn value; only
/// values beyond the trend base (below it for the lower curve, above for the upper) are taken. Grid
/// points 1, n - 1 and n and the last drawn point are never used. Run-time errors reach the caller.
void fkt_HkMergeCurveIntoBand(const PointArray<float>& drawnX, const PointArray<float>& drawnY,
                              const int16_t& lowerFlag);
/// The trend limits the cycle reached: texts 8100, 8101, 8102 for trend flags 1, 2, 3 of the cycle
/// data, separated by ", "; empty when none is set.
QString fkt_HkGetTrendWindowNames();
/// "Hüllkurve" for bit value 1, "Online" for 2, "Block" for 4, separated by ", "; empty when none.
/// The three names are the same in every language: they name the limits as the protocol stores them.
QString fkt_HkGetWindowFlagNames(const uint8_t& flags);

}  // namespace tormelle
