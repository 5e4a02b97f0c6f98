#pragma once
// The transfer value form of the clinch thickness values (VAAA to VAAE): every digit d becomes 9 − d,
// the digits are reversed, the decimal mark keeps its place counted from the left, and "-" is
// appended when the value is 0 or more. The same call encodes a plain text and decodes an encoded one.

#include <QString>

namespace tormelle {

/// Encodes or decodes a number text. No trap of its own: a text whose numeric characters are no
/// number ("abc", "1.2.3", "-") raises type mismatch (13) for the caller's trap.
QString fkt_FormatConvTransferValue(const QString& text);
/// 9 − d for a digit d, "0" for any other character.
QString fkt_FormatConvTransferDigit(const QString& character);

}  // namespace tormelle
