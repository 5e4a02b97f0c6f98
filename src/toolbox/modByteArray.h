#pragma once
// Byte arrays of the Ethernet side of the instrument link: the receive buffer, answers cut out of it
// and requests built byte by byte. Positions are counted from 1 as the callers count them; an array
// has no length limit (a long uncompressed curve answer must fit). A byte is a character of the ANSI
// code page (Windows-1252).

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <cstdint>

namespace tormelle {

/// count goes up by one, the array is sized to count keeping its bytes and the byte stored last.
void sub_FormatAppendByte(QByteArray& array, qsizetype& count, uint8_t byte);
/// Appends the source behind the target's last byte (an empty target becomes a copy). kVbTrue.
int fkt_FormatAppendByteArray(QByteArray& target, const QByteArray& source);
/// One byte per character, by its ANSI code (or its own code below 256 when the code page lacks it).
/// An empty text or a character beyond both raises a run-time error for the caller's trap.
QByteArray fkt_FormatStrToByteArray(const QString& text);
/// One character per byte; the empty text for an empty array.
QString fkt_FormatByteArrayToStr(const QByteArray& array);
/// Position (from 1) of the first byte equal to `byte`, -1 when there is none. An empty array raises
/// subscript out of range (9).
qsizetype fkt_FormatFindByte(const QByteArray& array, uint8_t byte);
/// The position of the first character of the text, provided every character of it occurs somewhere
/// in the array (in any order); -1 when one is missing or the text is empty. An empty array raises 9.
qsizetype fkt_FormatFindChars(const QByteArray& array, const QString& text);
/// The bytes from position start on, at most count of them when count is above 0; an empty array
/// when start lies beyond the end or before the first byte.
QByteArray fkt_FormatGetSubByteArray(const QByteArray& array, qsizetype start, qsizetype count);
/// kVbTrue when every byte is a digit 0 to 9, else kVbFalse. An empty array raises 9.
int fkt_FormatIsByteArrayNumeric(const QByteArray& array);
/// Replaces every `byte` by the replacement, or removes it when the replacement is 0. An empty array,
/// or removing every byte, raises 9 and leaves the array as it was.
void fkt_FormatReplaceByteInArray(QByteArray& array, uint8_t byte, uint8_t replacement);
/// At most count bytes as characters followed by "[Received=<count>|Converted=<taken>]"; empty when
/// count is below 1.
QString fkt_FormatByteArrayToDebugText(const QByteArray& array, qsizetype count);
/// Upper bound: the length, 0 for an empty array.
qsizetype fkt_FormatGetUboundOrZero(const QByteArray& array);
/// Lower bound: 1, 0 for an empty array.
qsizetype fkt_FormatGetLboundOrZero(const QByteArray& array);
/// kVbTrue when the array has no elements.
int fkt_FormatIsArrayEmpty(const QByteArray& array);
/// The same for a value that should hold a byte array; any other value raises type mismatch (13).
int fkt_FormatIsArrayEmpty(const QVariant& value);
/// The array becomes a copy of the byte array held in the value; any other value raises 13.
void sub_FormatVariantToByteArray(const QVariant& value, QByteArray& array);

}  // namespace tormelle
