#pragma once
// The clinch limit check on a window: the eight limit fields of the program editor or the clinch
// editor, looked up by name.

#include <cstdint>

class QWidget;

namespace tormelle {

/// Checks the order of the window's eight limit fields (txtBpdGrenzeMin, …, txtRbdGrenzeWarnMax):
/// -1 when they are in order. Otherwise the focus goes to the offending field when it is enabled, an
/// error box (text 8121 naming both fields, caption 8061) says which field is too large, and the
/// result is 0. A window without one of the fields raises run-time error 438 for the caller.
int16_t fkt_RbdCheckLimits(QWidget* window);

}  // namespace tormelle
