#pragma once
// Whether a station's instrument software is a special version that may not support a function
// completely. The callers hide the function or warn before they use it.

#include <cstdint>

namespace tormelle {

/// -1 when the station of the slot marks the function (its own bit in the hardware fields 4 to 6, or
/// the whole-software bit) as possibly unsupported, else 0. A slot outside the table is reported
/// under this procedure's name and gives 0.
int16_t fkt_ToolsCheckValidity(int16_t slot, int16_t functionNumber);

}  // namespace tormelle
