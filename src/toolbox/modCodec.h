#pragma once
// Every file, the instrument line and the PLC line carry Windows-1252 bytes on every system; this is
// the one place that converts between them and the program's texts.

#include <QByteArray>
#include <QString>

namespace tormelle {

/// Text to Windows-1252 bytes; a character that the code page lacks becomes '?'.
QByteArray ToAnsi(const QString& text);
/// Windows-1252 bytes to text (the five unassigned codes map to the control characters of the same code).
QString FromAnsi(const QByteArray& bytes);
QString FromAnsi(const char* data, qsizetype size);

}  // namespace tormelle
