#pragma once
// The instrument's fixed German keywords (result words, window exits, switch words, parameter
// choices) shown in the user's language. Files and commands keep the keywords themselves.

#include <QString>

namespace tormelle {

/// Result words and window exits ("IO", "NIO", "LINKS" …) in the current language; any other text
/// comes back unchanged (compared exactly, upper case).
QString fkt_FormatConvertExpressionToEnglish(const QString& keyword);
/// Parameter values of the parameter print-out ("TRIGGER", "HUELLKURVE", "M3", "Y=F(X)" …) in the
/// current language; the empty text gives "-", any unknown text comes back unchanged.
QString fkt_FileTransExpression(const QString& keyword);
/// "0" gives the text for off, "1" the text for on, anything else the empty text.
QString fkt_FileTransExpressionOnOff(const QString& value);

}  // namespace tormelle
