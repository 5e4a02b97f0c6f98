#pragma once
// The envelope working state as a whole: its empty state, and the backup that the envelope editor
// takes when it opens and puts back when it is cancelled.

#include "records/PointArray.h"

#include <cstdint>

namespace tormelle {

/// Empty state: one reference point, every table one zero element, no band, nothing shown, envelope
/// and envelope status off, result text "AUS". Keeps the trend switches, the shown flag of the lower
/// and upper reference curves, the raw segment widths, the editor's X limits and the merge copies.
void sub_HkResetGlobals();
/// Copies every field that the editor's cancel puts back into the backup (arrays with their lengths).
void sub_HkSaveState();
/// Copies the backup back into the same fields.
void sub_HkRestoreState();
/// The array anew as [1..n], every element zero.
void sub_HkReDimSingleArray(PointArray<float>& values, int16_t& n);

}  // namespace tormelle
