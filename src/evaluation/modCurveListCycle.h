#pragma once
// The moves of curves between the curve list (the curves of the curve teach-in and of a curve-array
// file) and the data of the cycle being shown. Loading a curve joins its returning part to it.

#include <cstdint>

namespace tormelle {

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

}  // namespace tormelle
