#pragma once
// Every file, the instrument line and the PLC line carry Windows-1252 bytes on every system; this is
// the one place that converts between them and the program's texts.

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace tormelle {

/// Text to Windows-1252 bytes; a character that the code page lacks becomes '?'.
QByteArray ToAnsi(const QString& text);
/// The same bytes appended to `out`, character by character as ToAnsi gives them.
void AppendAsAnsi(QStringView text, QByteArray* out);
/// Windows-1252 bytes to text (the five unassigned codes map to the control characters of the same code).
QString FromAnsi(const QByteArray& bytes);
QString FromAnsi(const char* data, qsizetype size);
/// The same appended to a text (a text that has the room takes no new block).
void AppendAnsi(const char* data, qsizetype size, QString* out);

/// The line (from 1, lines ended by LF) of the first byte that no text file holds: NUL and the other
/// control codes but tab, CR and LF, and DEL. 0 when every byte is text. A damaged or foreign file
/// (a picture, a library, a file a full disk filled with NULs) shows itself here.
int LineNotText(const QByteArray& bytes);
/// The texts that say so: "Line %% holds characters that are no text.", and "The file is empty.".
inline constexpr int kTextLineNotText = 9834;
inline constexpr int kTextFileEmpty = 9833;

}  // namespace tormelle
