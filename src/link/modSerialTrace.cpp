/*
 * Keeps the trace of the instrument link in a file and appends lines to separate log files. A
 * record is masked for passwords, laid out in columns, converted to ANSI, scrambled and ended with
 * ETX before it is written. One shared trace state holds the open file, the on switch and the
 * nesting depth; the file opens on the first record that needs it. Runs of dropped datagrams are
 * counted per tag and station and come back through the ordinary record writer as one summary
 * record. Runtime errors raised while opening or writing are absorbed here, so tracing does not
 * interrupt the link.
 */
#include "link/modSerialTrace.h"

#include "link/BurstReport.h"
#include "link/CommContext.h"
#include "link/LinkTransport.h"
#include "link/modLinkWait.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modCodec.h"
#include "toolbox/modCtrlChars.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFile.h"
#include "toolbox/modUserForms.h"

#include <QDate>
#include <QDir>
#include <QLocale>
#include <QRegularExpression>
#include <array>

namespace tormelle {

namespace {

// The trace is not meant to be read by every passer-by; the key only has to stay the same.
constexpr std::array<uint8_t, 10> kTraceKey{0x17, 0x4B, 0x2C, 0x61, 0x09, 0x3E, 0x55, 0x12, 0x70, 0x23};

// One fixed text for every value, so the mask does not show how long the password was.
const QString kMask = QStringLiteral("****");

bool isPasswordQuery(const QString& command)
{
    const QString head = command.left(5).toUpper();
    return head == QLatin1String("MPAS?") || head == QLatin1String("UPAS?");
}

// Removing NUL also keeps the rule TraceUnscramble relies on: a stored code equal to its key byte
// can only come from a wrapped sum.
QString removeTraceControls(QString text)
{
    text.remove(QChar(EOT));
    text.remove(QChar(LF));
    text.remove(QChar(NUL));
    text.remove(QChar(ACK));
    return text;
}

QString headerLine()
{
    const AppSettings& s = appSettings();
    const DeviceList& devices = deviceList();
    QStringList fields;
    fields << ShortDateText(QDate::currentDate());
    fields << QStringLiteral("V%1.%2.%3").arg(TORMELLE_VERSION_MAJOR).arg(TORMELLE_VERSION_MINOR).arg(TORMELLE_VERSION_PATCH);
    fields << QString::number(s.intPort);
    fields << QString::number(devices.bytCount);
    // Bounded by the capacity as well as the count, so a count that is too large cannot index past
    // the slots.
    for (int i = 0; i < devices.bytCount && i < devices.capacity(); ++i) {
        const DeviceSlot& d = devices.slot(i);
        fields << linkTransport().traceStationFields(d);
        fields << QString::number(d.intTormP1) << QString::number(d.intTormP2) << QString::number(d.intTormP3);
    }
    QString line;
    // Each field is followed by the separator, the last one too, so the line ends with "#".
    for (const QString& f : fields)
        line += f + QLatin1Char('#');
    return line;
}

/// The datagrams dropped since the last record of them, per tag and station.
struct DroppedBurst {
    QString tag;
    int16_t station = -1;
};
DroppedBurst& droppedBurst()
{
    static DroppedBurst burst;
    return burst;
}
BurstReport& droppedReport()
{
    // The callback reads tag and station from droppedBurst() when the report is given out, not
    // when a datagram is added. Both must therefore stay unchanged while drops are pending.
    static BurstReport report(1000, [](qint64 count, const QString& first, const QString& last) {
        const DroppedBurst& burst = droppedBurst();
        QString text = QString::number(count) + QStringLiteral(" datagram(s) dropped: ") + first;
        if (count > 1)
            text += QStringLiteral(" ... ") + last;
        sub_SerialTraceWrite(0, 0, burst.tag, text, burst.station);
    });
    return report;
}

}  // namespace

CommunicationTrace& communicationTrace()
{
    static CommunicationTrace trace;
    return trace;
}

void resetCommunicationTrace()
{
    // Cleared before the close, which would otherwise write the pending drops into the old file.
    // Replacing the state afterwards also forgets which file was created, so the next open starts
    // it anew.
    droppedReport().clear();
    sub_SerialTraceClose();
    communicationTrace() = CommunicationTrace{};
}

QString DefaultInterfaceLogFile() { return appPaths().strSettingsDir + QStringLiteral("LoggInterface.txt"); }

// An answer carries no command word, so it is masked whole when the last command was a password
// query. In other text only what follows the setter is replaced: "MPAS!abc" becomes "MPAS! ****",
// and a setter without a value stays as it is.
QString TraceMaskPasswords(const QString& text, const QString& lastCommand)
{
    if (isPasswordQuery(lastCommand))
        return text.isEmpty() ? text : kMask;
    static const QRegularExpression setter(QStringLiteral("(MPAS|UPAS)!"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = setter.match(text);
    if (!m.hasMatch())
        return text;
    const int valueStart = static_cast<int>(m.capturedEnd());
    if (text.mid(valueStart).trimmed().isEmpty())
        return text;
    return text.left(valueStart) + QLatin1Char(' ') + kMask;
}

QString TraceRecordBody(int32_t first, int32_t second, const QString& tag, const QString& text, int16_t station)
{
    // Widened to 64 bits before subtracting, so clock values far apart cannot overflow. With 1000
    // and 1250 the column reads "  250"; longer values widen it and are not cut.
    return QString::number(static_cast<int64_t>(second) - first).rightJustified(5, QLatin1Char(' '))
        + QLatin1Char(' ') + tag.leftJustified(8, QLatin1Char(' ')) + QLatin1Char(' ')
        + QString::number(station).rightJustified(2, QLatin1Char(' ')) + QLatin1Char(' ') + removeTraceControls(text);
}

QByteArray TraceScramble(const QByteArray& plain)
{
    QByteArray out(plain.size(), '\0');
    for (qsizetype i = 0; i < plain.size(); ++i) {
        int code = static_cast<uint8_t>(plain[i]) + kTraceKey[static_cast<size_t>(i % 10)];
        // Subtracting 255 instead of 256 keeps a wrapped code from becoming 0. Byte 255 with key
        // 23 gives 278 and is stored as 23; TraceUnscramble finds 23 not above the key and returns
        // 23 + 255 - 23 = 255.
        if (code >= 256)
            code -= 255;
        out[i] = static_cast<char>(code);
    }
    return out;
}

QByteArray TraceUnscramble(const QByteArray& scrambled)
{
    QByteArray out(scrambled.size(), '\0');
    for (qsizetype i = 0; i < scrambled.size(); ++i) {
        const int key = kTraceKey[static_cast<size_t>(i % 10)];
        const int code = static_cast<uint8_t>(scrambled[i]);
        // A record holds no NUL, so a stored code not above the key byte came from a wrapped sum.
        out[i] = static_cast<char>(code > key ? code - key : code + 255 - key);
    }
    return out;
}

namespace {

/// Raises error 75 where something else than a regular file stands at a name the trace or a log
/// writes: a pipe would hold the link for good, a device would take the records.
void RefuseWhatIsNoFile(const QString& path)
{
    // A missing file passes, because both callers create it when they open it.
    const FileOpenProblem problem = PlatformFileProblem(path);
    if (problem != FileOpenProblem::None && problem != FileOpenProblem::Missing)
        RaiseRuntimeError(kErrPathFileAccess, fkt_FileOpenProblemText(problem) + QStringLiteral(": ") + path);
}

}  // namespace

// On failure the state stays closed and nothing is reported, so the next record tries to open the
// file again.
void subTraceOpen()
{
    TrapErrorsHandled(
        [] {
            CommunicationTrace& trace = communicationTrace();
            if (trace.strInterfaceLogFile.isEmpty())
                trace.strInterfaceLogFile = DefaultInterfaceLogFile();
            RefuseWhatIsNoFile(trace.strInterfaceLogFile);
            auto file = std::make_unique<QFile>(trace.strInterfaceLogFile);
            // Once created in this run, the file only grows: a record written after the close at
            // exit must not replace the run's trace.
            const bool again = trace.strCreatedFile == trace.strInterfaceLogFile && file->exists();
            if (!file->open(again ? QIODevice::WriteOnly | QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate))
                RaiseRuntimeError(kErrPathFileAccess, file->errorString());
            if (!again) {
                // The header goes out as plain ANSI text with a line break, unlike the scrambled
                // records that end with ETX. It is written only when the file is started, not when
                // it is reopened for appending.
                file->write(ToAnsi(headerLine() + kLineBreak));
                file->flush();
                trace.strCreatedFile = trace.strInterfaceLogFile;
            }
            trace.file = std::move(file);
            trace.intTraceOpen = -1;
        },
        [](const RuntimeError&) {});
}

void sub_SerialTraceWrite(int32_t first, int32_t second, const QString& tag, const QString& text, int16_t station)
{
    CommunicationTrace& trace = communicationTrace();
    if (trace.bytTraceOn != 1)
        return;
    // Dropped datagrams counted before this record come before it.
    if (droppedReport().pending() > 0 && trace.intWriteDepth == 0)
        sub_SerialTraceFlushDropped();
    ++trace.intWriteDepth;
    TrapErrorsHandled(
        [&] {
            // Opening comes before the events run, so records written by event handlers find the
            // file ready. Those records land in the file ahead of this one.
            if (trace.intTraceOpen == 0)
                subTraceOpen();
            // Pending events run before the record, but not again from a record written inside
            // that: a stream of events would otherwise nest without end.
            if (trace.intWriteDepth == 1)
                LinkPumpEvents();
            // Checked after the events, since opening may have failed or a handler may have closed
            // the trace meanwhile.
            if (trace.intTraceOpen == 0 || !trace.file)
                return;
            // Tags starting with "R" mark answers; only for them does the last command decide the
            // masking. Other records are searched for a password setter alone.
            const bool answerSide = tag.startsWith(QLatin1Char('R'));
            const QString shown = TraceMaskPasswords(text, answerSide ? commContext().strLastCommand : QString());
            const QString record = fkt_FileGetLogTimeStamp() + TraceRecordBody(first, second, tag, shown, station);
            QByteArray bytes = TraceScramble(ToAnsi(record));
            // Appended after scrambling, so the end mark stands in the file unchanged.
            bytes.append(ETX);
            if (trace.file->write(bytes) != bytes.size())
                RaiseRuntimeError(kErrPathFileAccess, trace.file->errorString());
            trace.file->flush();
        },
        [](const RuntimeError&) {});
    --trace.intWriteDepth;
}

void sub_SerialTraceDropped(const QString& tag, const QString& detail, int16_t station)
{
    if (communicationTrace().bytTraceOn != 1)
        return;
    DroppedBurst& burst = droppedBurst();
    // A drop with another tag or station ends the current run. It must be flushed before the two
    // fields are overwritten, or the summary would carry the new station: drops from station 3
    // would be reported under 4.
    if (droppedReport().pending() > 0 && (burst.tag != tag || burst.station != station))
        sub_SerialTraceFlushDropped();
    burst.tag = tag;
    burst.station = station;
    droppedReport().add(detail);
}

void sub_SerialTraceFlushDropped()
{
    droppedReport().flush();
}

void sub_SerialTraceClose()
{
    CommunicationTrace& trace = communicationTrace();
    if (trace.intTraceOpen == 0)
        return;
    // Flushed while the file still counts as open; after the state is reset, the summary record
    // would open the file again.
    sub_SerialTraceFlushDropped();
    if (trace.file)
        trace.file->close();
    trace.file.reset();
    trace.intTraceOpen = 0;
}

// Mark 0 puts "<" before the text, 1 puts ">", and other values add nothing. No line break is
// added, so the caller supplies it. Empty text succeeds without creating folder or file; a failure
// gives false instead of an error.
bool sub_SerialAppendLogText(int16_t mark, const QString& text, const QString& folder, const QString& fileName)
{
    if (text.isEmpty())
        return true;
    return TrapErrorsHandled(
        [&] {
            QString line = text;
            if (mark == 0)
                line.prepend(QLatin1Char('<'));
            else if (mark == 1)
                line.prepend(QLatin1Char('>'));
            if (!QDir().mkpath(folder))
                RaiseRuntimeError(kErrPathNotFound);
            RefuseWhatIsNoFile(QDir(folder).filePath(fileName));
            QFile file(QDir(folder).filePath(fileName));
            if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
                RaiseRuntimeError(kErrPathFileAccess, file.errorString());
            const QByteArray bytes = ToAnsi(line);
            return file.write(bytes) == bytes.size() && file.flush();
        },
        [](const RuntimeError&) { return false; });
}

}  // namespace tormelle
