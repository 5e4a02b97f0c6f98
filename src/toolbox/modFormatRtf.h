#pragma once
// Character format of a rich-text box's selection, set before the caller inserts its next text.

#include <cstdint>

class QTextEdit;

namespace tormelle {

/// Sets, in this order, the selection's vertical offset to normal, bold (emphasis1), italic
/// (emphasis2), the font size in points (size above 0) and the text colour (fifth, a colour value
/// 0x00BBGGRR; 0 is black). The information box passes true, true, 10, 0 for a heading and
/// false, false, 9, 0 for its body.
void sub_FormatSetRtfFormat(QTextEdit* box, bool emphasis1, bool emphasis2, int16_t size, int32_t fifth);

}  // namespace tormelle
