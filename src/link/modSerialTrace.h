#pragma once
// The communication trace "LoggInterface.txt": a plain header line, then one scrambled record per
// event of the link, measurement mode and the PLC line, each ended by ETX. Also the plain log-text
// writer that the measurement messages use.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <memory>

namespace tormelle {

struct CommunicationTrace {
    uint8_t bytTraceOn = 0;         ///< 1 = tracing on
    QString strInterfaceLogFile;    ///< path of the trace file (settings folder's "LoggInterface.txt" when empty)
    int16_t intTraceOpen = 0;       ///< -1 once the file has been opened
    std::unique_ptr<QFile> file;    ///< the open trace file
    QString strCreatedFile;         ///< the file this run created: opened again (after the close at exit), it is appended to
    int intWriteDepth = 0;          ///< records being written (one written from a wait inside another lets no events run)
};

/// The process-wide trace state.
CommunicationTrace& communicationTrace();
/// Closes the file and switches tracing off (tests).
void resetCommunicationTrace();

/// The trace file's default path: "LoggInterface.txt" in the settings folder.
QString DefaultInterfaceLogFile();

/// Writes one record when tracing is on (opens the file first when needed): the time stamp, second
/// minus first right-aligned in 5, the tag left-aligned in 8, the station right-aligned in 2 and
/// the text without EOT, LF, NUL and ACK. Failures drop the record.
void sub_SerialTraceWrite(int32_t first, int32_t second, const QString& tag, const QString& text, int16_t station);
/// Counts a datagram that the link dropped (from a stranger, or unasked) for the trace: a burst of
/// them becomes one record with the count and the first and last datagram, written a second after
/// the burst's first, or before the next record or the close, whichever comes first. So a flood
/// of datagrams neither fills the trace nor slows a wait for an answer.
void sub_SerialTraceDropped(const QString& tag, const QString& detail, int16_t station);
/// Writes the record of the dropped datagrams counted so far (nothing when none).
void sub_SerialTraceFlushDropped();
/// Creates the trace file (replacing an old one), writes the header line and sets intTraceOpen. The
/// file this run created is opened for appending instead, so the records written after the close
/// at exit (the PLC's last line) do not replace the run's trace.
void subTraceOpen();
/// Closes the trace file when it is open (at exit), after the record of dropped datagrams.
void sub_SerialTraceClose();

/// Appends a text to a file in a folder (both created when missing): "<" in front for mark 0, ">"
/// for mark 1, nothing for any other mark; no line break is added; an empty text writes nothing.
/// False when the text could not be written (nothing is raised or shown).
bool sub_SerialAppendLogText(int16_t mark, const QString& text, const QString& folder, const QString& fileName);

/// A record's text before scrambling (without the time stamp, which the writer puts in front).
QString TraceRecordBody(int32_t first, int32_t second, const QString& tag, const QString& text, int16_t station);
/// The command or answer text as the trace may hold it: the values of the instrument's menu
/// password commands ("MPAS! ", "UPAS! ") and the answers to their queries are masked.
QString TraceMaskPasswords(const QString& text, const QString& lastCommand = QString());
/// Scrambling of a record with the program's rotating ten-byte key, and its inverse.
QByteArray TraceScramble(const QByteArray& plain);
QByteArray TraceUnscramble(const QByteArray& scrambled);

}  // namespace tormelle
