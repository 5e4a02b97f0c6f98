#pragma once
// The cycle protocol file as the plug-in reads it: the file is read once per call; each value is
// looked up as the system's profile reads do it (section and key names without regard to case, the
// first match, a default for a missing key, the value cut to its buffer size less one byte).
// Values are Windows-1252 bytes.

#include "settings/modIniEngine.h"

#include <QByteArray>
#include <QString>

namespace tormelle {

class SheetProtocol {
public:
    /// Reads the file; false when it is missing, not a regular file, unreadable or holds a NUL.
    bool load(const QString& path);
    /// The same from bytes (tests).
    void loadBytes(const QByteArray& bytes);
    /// The value of a key, or the default when the section or key is missing; cut to bufferSize - 1 bytes.
    QByteArray value(const char* section, const char* key, int bufferSize, const char* defaultValue = "") const;

private:
    IniDocument doc_;
};

/// A decimal number from the start of a text: every "," read as ".", leading blanks skipped, the
/// longest prefix that forms a number taken; 0 when there is none.
double SheetParseNumber(const QByteArray& text);
/// A whole number from the start of a text (leading blanks, an optional sign, digits); 0 when none.
int SheetParseWhole(const QByteArray& text);

}  // namespace tormelle
