#include "measmode/modMeasMessages.h"

#include "link/modSerialTrace.h"
#include "measmode/MeasWindowAccess.h"
#include "records/DeviceSlot.h"
#include "records/MeasModeState.h"
#include "records/MeasStationState.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modText.h"

#include <QDateTime>
#include <QStringList>

namespace tormelle {

namespace {
/// Whether the last write of the log failed (the failure is traced once until a write succeeds).
bool& logWriteFailed()
{
    static bool failed = false;
    return failed;
}

/// The text of the last message of the mode that carried no code of its own (code 0).
QString& lastUncodedText()
{
    static QString text;
    return text;
}

/// Whether a message of the mode as a whole only repeats the last one: the same code, and for one
/// without a code of its own (0) the same text too, so that such messages are not all taken for
/// repeats of the start's "no message yet". Notes the message as the last one when it does not.
bool RepeatsTheLastOfTheMode(int32_t code, const QString& text)
{
    MeasModeState& mode = measModeState();
    if (code == mode.lngLastMessageCode && (code != 0 || text == lastUncodedText()))
        return true;
    mode.lngLastMessageCode = code;
    lastUncodedText() = code == 0 ? text : QString();
    return false;
}
}  // namespace

QString MeasMessageLine(const QString& serialNumber, int32_t code, const QString& text, bool stationMessage)
{
    const QString number = QString::number(code);
    if (stationMessage)
        return QLatin1Char('[') + serialNumber + QLatin1Char('/') + number + QStringLiteral("] ") + text;
    return QLatin1Char('[') + number + QStringLiteral("] ") + text;
}

QString MeasMessageLogLine(const QString& dateTime, const QString& messageLine)
{
    QString line = messageLine;
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    return dateTime + QStringLiteral("   ") + line + QStringLiteral("\r\n");
}

namespace {

/// The log lines the log did not take, oldest first, and how many more were not held.
struct HeldLogLines {
    QStringList lines;
    qsizetype dropped = 0;
};

HeldLogLines& heldLogLines()
{
    static HeldLogLines held;
    return held;
}

/// Writes the held lines in one piece: true when none is held any more.
bool writeHeldLines()
{
    HeldLogLines& held = heldLogLines();
    if (held.lines.isEmpty())
        return true;
    QString text = held.lines.join(QString());
    if (held.dropped > 0) {
        constexpr int kTextLinesDropped = 8475;  // "%% message lines could not be written …"
        text += MeasMessageLogLine(GeneralDateTimeText(QDateTime::currentDateTime()),
                                   TextWith(kTextLinesDropped, QString::number(held.dropped)));
    }
    if (!sub_SerialAppendLogText(2, text, appPaths().strSettingsDir, kMessageLogName))
        return false;
    held = HeldLogLines();
    return true;
}

void appendLogLine(const QString& line, int16_t station)
{
    const QString logLine = MeasMessageLogLine(GeneralDateTimeText(QDateTime::currentDateTime()), line);
    // The lines held come first, in their order.
    if (writeHeldLines() && sub_SerialAppendLogText(2, logLine, appPaths().strSettingsDir, kMessageLogName)) {
        logWriteFailed() = false;
        return;
    }
    HeldLogLines& held = heldLogLines();
    if (held.lines.size() < kHeldLogLinesMost)
        held.lines.append(logLine);
    else
        ++held.dropped;
    if (!logWriteFailed()) {
        logWriteFailed() = true;
        sub_SerialTraceWrite(0, 0, QStringLiteral("MSGLOG"), kMessageLogName + QStringLiteral(" could not be written"),
                             station);
    }
}

}  // namespace

qsizetype fkt_MeasLogLinesHeld() { return heldLogLines().lines.size(); }

void sub_MeasWriteHeldLogLines()
{
    TrapErrorsHandled(
        [] {
            if (writeHeldLines())
                logWriteFailed() = false;
        },
        [](const RuntimeError&) {});
}

void sub_MeasAddNotice(int32_t code, const QString& text)
{
    if (measWindow()) {
        sub_MeasAddMessage(-1, code, text);
        return;
    }
    TrapErrorsHandled(
        [&] {
            if (code == kMessageAnswerTimeout || code == kMessageConnectionReset)
                return;
            if (RepeatsTheLastOfTheMode(code, text))
                return;
            appendLogLine(MeasMessageLine(QString(), code, text, false), -1);
        },
        [](const RuntimeError&) {});
}

void sub_MeasAddEvent(int32_t code, const QString& text)
{
    measModeState().lngLastMessageCode = 0;
    sub_MeasAddNotice(code, text);
}

void sub_MeasAddMessage(int16_t station, int32_t code, const QString& text)
{
    MeasWindowAccess* window = measWindow();
    if (!window)
        return;
    // A message must never end the procedure that reports it: whatever goes wrong here only
    // leaves the message out.
    TrapErrorsHandled(
        [&] {
            if (window->messageCount() > kMessageListCap)
                window->clearMessages();
            if (code == kMessageAnswerTimeout || code == kMessageConnectionReset)
                return;
            MeasModeState& mode = measModeState();
            QString line;
            if (station < 0) {
                if (RepeatsTheLastOfTheMode(code, text))
                    return;
                line = MeasMessageLine(QString(), code, text, false);
            } else {
                // Stations that share an instrument share its repeat check.
                DeviceSlot& slot = deviceList().slot(measStationState().arrDevice(station));
                if (code == slot.lngLastMessage)
                    return;
                slot.lngLastMessage = code;
                line = MeasMessageLine(slot.strSerialNo, code, text, true);
                mode.lngLastMessageCode = code;
                lastUncodedText() = code == 0 ? text : QString();
            }
            window->addMessage(GeneralDateTimeText(QDateTime::currentDateTime()), line);
            appendLogLine(line, station);
        },
        [](const RuntimeError&) {});
}

}  // namespace tormelle
