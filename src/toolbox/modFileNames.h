#pragma once
// Texts from outside made safe as parts of file names. Kept apart from the other file helpers, as it
// needs nothing but QtCore: the spreadsheet plug-in names its workbooks with it too.

#include <QString>

namespace tormelle {

/// A text from outside (an instrument, the PLC, a dialog) made safe as one part of a file name:
/// '\' '/' ':' '*' '?' '"' '<' '>' '|' and control characters become '_', "." and ".." become "_",
/// a trailing dot or blank becomes '_', and a name the file system reserves (CON, NUL, COM1 …)
/// gets a leading '_'. An empty text stays empty.
QString FileSafeNamePart(const QString& text);

}  // namespace tormelle
