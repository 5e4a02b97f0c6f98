#pragma once
// Measured-value arrays: whole point arrays between raw integers and engineering values, the cut of a
// value to a long that the envelope and trend computations use, the moves of curves between the curve
// list and the data of the cycle being shown, and plain array copies.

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

// ---- Curve list and cycle data ------------------------------------------------------------------------

/// Stores the cycle's curve as curve c of the list, first making the list anew for q curves when it is
/// not dimensioned or holds fewer. Rows are filled to 4000 points with the cycle's last point. A curve
/// of more than 4000 points is refused (reported). Result: always 0.
int16_t fkt_FormatMeasvaluesCopyIntoArrays(int16_t c, int16_t q);
/// Loads curve c into the cycle data (with its scaling when force is set). Nothing happens (result 0)
/// for a curve of fewer than 2 points or for the current curve without force. Result -1, or 0 on a
/// reported failure.
int16_t fkt_FormatMeasvaluesCopyToArrays(int16_t c, bool force);
/// Compacts the list: the curves in use keep their order and take slots 1..count, curve 1 is loaded
/// into the cycle data. Result: the number of curves in use.
int16_t fkt_FormatMeasvalueArraysSort();
/// Moves curve s into slot t and frees slot s. Result: the first free slot from t on, or 0.
int16_t fkt_FormatMeasvalueArraysCopy(int16_t s, int16_t t);
/// Empties the list: no current curve, no rows, the teach-in's last entry 0, arrays of one empty slot.
void sub_FormatMeasvalueArraysDelete();

// ---- Array copies: a count of 0 becomes the source's upper bound (and goes back to the caller); the
// target is made anew as [1..count]. Failures are reported.
void sub_FormatCopySngArray(const PointArray<float>& source, PointArray<float>& target, int16_t& count);
void sub_FormatCopyDblArray(const PointArray<double>& source, PointArray<double>& target, int16_t& count);
void sub_FormatCopyIntArray(const PointArray<int16_t>& source, PointArray<int16_t>& target, int16_t& count);
void sub_FormatCopyLngArray(const PointArray<int32_t>& source, PointArray<int32_t>& target, int16_t& count);

}  // namespace tormelle
