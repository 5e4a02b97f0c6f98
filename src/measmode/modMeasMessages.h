#pragma once
// Measurement messages: every problem that measurement mode notices becomes a numbered row of the
// measurement window's message list and a line of "Messages.txt" in the settings folder. Messages
// that only repeat the previous one are dropped.

#include <QString>
#include <cstdint>

namespace tormelle {

/// Codes that are never shown: the answer time-out and the connection reset.
inline constexpr int32_t kMessageAnswerTimeout = 533;
inline constexpr int32_t kMessageConnectionReset = 10054;
/// Above this many rows the message list is emptied before the next message.
inline constexpr int kMessageListCap = 65536;
/// The message log in the settings folder.
inline const QString kMessageLogName = QStringLiteral("Messages.txt");

/// Adds a measurement message: station from 0 for a station message (its instrument's serial number
/// is shown), any negative station for a message of the mode as a whole. Does nothing while the
/// measurement window is not loaded. Never raises: a log file that cannot be written is noted once in
/// the communication trace, and the row is shown all the same.
void sub_MeasAddMessage(int16_t station, int32_t code, const QString& text);

/// A message of the mode as a whole that must not be lost outside measurement mode (a refused start,
/// a report of background traffic that nobody waits on): with the measurement window loaded it is
/// a measurement message; without it, it is only a line of the message log, dropped as a repeat
/// under the same rule. Never raises.
void sub_MeasAddNotice(int32_t code, const QString& text);

/// A message of the mode as a whole that is an event of its own and never the repeat of the one
/// before (the refusal of a start): written as sub_MeasAddNotice writes, whatever came before it. A
/// message of the same code right after it counts as its repeat. Never raises.
void sub_MeasAddEvent(int32_t code, const QString& text);

/// Log lines that the message log did not take (its disk full, say) are held, at most this many, and
/// written before the next line it takes; lines beyond are counted, and the count is written with
/// them (text 8475).
inline constexpr qsizetype kHeldLogLinesMost = 1000;
/// How many log lines are held.
qsizetype fkt_MeasLogLinesHeld();
/// Writes the held log lines, when the log takes them.
void sub_MeasWriteHeldLogLines();

/// The message line: "[code] text" for the mode, "[serial/code] text" for a station.
QString MeasMessageLine(const QString& serialNumber, int32_t code, const QString& text, bool stationMessage);
/// The log line: date and time, three blanks, the message line with every CR LF made one blank, CR LF.
QString MeasMessageLogLine(const QString& dateTime, const QString& messageLine);

}  // namespace tormelle
