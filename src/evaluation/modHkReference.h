#pragma once
// The reference curve of the envelope: built from the ticked curves of the curve list (each merged in
// raw instrument units onto a common X grid: Y sums, their average, lowest and highest values and the
// tolerances between them), the range its lower and upper reference curves span, and the shortening
// of the envelope editor's drawing arrays.

#include "records/PointArray.h"

#include <cstdint>

namespace tormelle {

/// Results of a merge besides 0 (merged). The curve is left out in each case and nothing changes.
inline constexpr int16_t kHkMergeBeyondEnd = -9;      ///< the curve starts at or beyond the reference's last X
inline constexpr int16_t kHkMergeBeforeStart = -10;   ///< the curve lies at or before the reference's first X
inline constexpr int16_t kHkMergeNoPairs = -11;       ///< no grid point found a partner
inline constexpr int16_t kHkMergeFailed = -12;        ///< a value left its range (reported)

/// Builds the reference anew from every curve i of the curve list whose arrSelected(i) is set, in
/// list order: the curve is loaded into the cycle data with its scaling (a curve of fewer than two
/// points is left out), a curve that runs backward in X is noted once per run (information box) and
/// merged all the same. Then the X limits and the envelope X range from reference points 2 and n - 1
/// (integer X times the factor, cut to four figures); intHkRefValid -1 when the reference has more
/// than two points. Result -1, or 0 on a reported failure.
int16_t fkt_HkCalcReferenceCurveData();

/// -1 when X falls somewhere within 1..n (a value below the largest so far), else 0.
int16_t fkt_HkCheckBackwardParts(const PointArray<float>& x, int16_t n);

/// Merges one curve (raw samples 1..n, the cycle data's offsets and factors) into the reference; the
/// first curve of a run (intHkRefCurveCount 1) initialises it. The previous reference is read from the
/// working copy. Result 0 when merged, else one of the kHkMerge results above, leaving everything as
/// it was.
int16_t fkt_HkBerechneReferenzKurveInt(const PointArray<int16_t>& rawX, const PointArray<int16_t>& rawY, int16_t n);

/// Refreshes the working copy (intHkPrevX, lngHkPrevYSum, intHkPrevMin, intHkPrevMax) from the
/// reference's points 1..intHkPointCount and then runs fkt_HkMinMaxReference. Failures are reported.
void fkt_HkTempReferenceCopy();

/// With the envelope status off (HSTA 0) or fewer than two reference points: intHkRefValid 0 and
/// nothing else changed. Otherwise intHkRefValid -1, sngHkRefBandMin the smallest value of
/// sngHkRefMin and sngHkRefBandMax the largest of sngHkRefMax over points 1 to intHkPointCount.
/// Failures (a table shorter than the point count) are reported.
void fkt_HkMinMaxReference();

/// Cuts the array down to [1..n] keeping its values when it reaches beyond n: result -1. Otherwise the
/// array stays as it is: result 0. Failures are reported (result 0).
int16_t fkt_HkReDimSngValueArray(PointArray<float>& values, int16_t n);

}  // namespace tormelle
