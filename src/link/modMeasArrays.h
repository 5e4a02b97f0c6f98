#pragma once
// Measured-value arrays: whole point arrays between raw integers and engineering values, the cut of a
// value to a long that the envelope and trend computations use, and plain array copies. The moves of
// curves between the curve list and the cycle data are evaluation/modCurveListCycle.h.

#include "records/PointArray.h"

#include <cstdint>

namespace tormelle {

// ---- Array conversions (each loops 1..the source's upper bound; the target is resized first) ----------

/// target[i] = single(source[i]) * factor, optionally display-rounded (cut to the band's decimals).
/// Result: the source's upper bound + 1, or -1 (silent).
int16_t fkt_DataConvIntArrayToSngArray(const PointArray<int16_t>& source, PointArray<float>& target, float factor,
                                       bool displayRounding);
/// target[i] = (single(source[i]) - offset) * factor, optionally display-rounded. Failures are reported.
void fkt_DataConvIntArrayToKSngArray(const PointArray<int16_t>& source, PointArray<float>& target, float factor,
                                     float offset, bool displayRounding);
/// target[i] = factor * source[i] in double precision. Result: upper bound + 1, or -1 (silent).
int16_t fkt_DataConvLngArrayToKDblArray(const PointArray<int32_t>& source, PointArray<double>& target, float factor);
/// target becomes [1..n] with R(source[i] / factor). Failures are reported.
void sub_DataConvKSingleArrayToIntArray(const PointArray<float>& source, PointArray<int16_t>& target, float factor,
                                        int16_t n);

/// The value rounded to 15 significant figures and then cut toward zero, as a C cast does (2.7 gives 2,
/// -2.7 gives -2, 2.9999999999999996 gives 3). Outside the long range: reported, 0.
int32_t fkt_FormatRoundSngIntoLongLikeC(double value);

// ---- Array copies: a count of 0 becomes the source's upper bound (and goes back to the caller); the
// target is made anew as [1..count]. Failures are reported.
void sub_FormatCopySngArray(const PointArray<float>& source, PointArray<float>& target, int16_t& count);
void sub_FormatCopyDblArray(const PointArray<double>& source, PointArray<double>& target, int16_t& count);
void sub_FormatCopyIntArray(const PointArray<int16_t>& source, PointArray<int16_t>& target, int16_t& count);
void sub_FormatCopyLngArray(const PointArray<int32_t>& source, PointArray<int32_t>& target, int16_t& count);

}  // namespace tormelle
