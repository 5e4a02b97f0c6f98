#include "link/modSerialSend.h"

#include "link/CommContext.h"
#include "link/LinkTransport.h"
#include "link/LinkWindows.h"
#include "link/modLinkResults.h"
#include "link/modLinkText.h"
#include "link/modLinkWait.h"
#include "link/modSerialError.h"
#include "link/modSerialPort.h"
#include "link/modSerialRead.h"
#include "link/modUdpDatagram.h"
#include "link/modSerialTrace.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "toolbox/clsTimevalue.h"
#include "toolbox/modCodec.h"
#include "toolbox/modCtrlChars.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QThread>
#include <optional>

namespace tormelle {

namespace {

const char* const kLongAnswerQueries[] = {
    "KURV?", "KURX?", "KURY?", "RYWE?", "RXWE?", "RYMI?", "RYMA?", "RYTR?", "RYSU?",
    "KYWE?", "KXWE?", "KYMI?", "KYMA?", "KYTR?", "KYSU?", "RUEX?", "RUEY?",
};

// Commands the instrument needs long to carry out: the ACK wait gets 8000 ms more.
const char* const kLongCommands[] = {"DOHX!", "DOHY!", "RACC!", "LGRK!", "ABGL! ", "HKRV! "};

bool startsWithAny(const QString& text, const char* const* list, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (text.startsWith(QLatin1String(list[i]), Qt::CaseInsensitive))
            return true;
    return false;
}

/// Whether an ASCII text in capitals starts with the entry (capitals, ASCII).
bool asciiUpperStartsWith(const QString& text, const char* entry)
{
    const QChar* t = text.constData();
    const qsizetype size = text.size();
    for (qsizetype i = 0; entry[i] != '\0'; ++i) {
        if (i >= size)
            return false;
        char16_t c = t[i].unicode();
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - (u'a' - u'A'));
        if (c != static_cast<unsigned char>(entry[i]))
            return false;
    }
    return true;
}

/// Whether the first six characters of the command in capitals start with an entry of the list
/// (entries of capitals, six characters at most). Every command asks this twice, so a command of
/// ASCII characters is looked at as it stands; any other goes through its capitals.
bool headStartsWithAny(const QString& command, const char* const* list, size_t count)
{
    for (const QChar c : command)
        if (c.unicode() >= 0x80)
            return startsWithAny(command.toUpper().left(6), list, count);
    if (command.isEmpty())
        return false;
    char16_t first = command.front().unicode();
    if (first >= u'a' && first <= u'z')
        first = static_cast<char16_t>(first - (u'a' - u'A'));
    for (size_t i = 0; i < count; ++i)
        if (static_cast<unsigned char>(list[i][0]) == first && asciiUpperStartsWith(command, list[i]))
            return true;
    return false;
}

/// The raised time-outs of one long command. They hold for this exchange only: afterwards the
/// time-outs of the timing mode come back, unless someone computed new ones meanwhile.
class RaisedTimeouts {
public:
    RaisedTimeouts()
    {
        CommContext& ctx = commContext();
        m_mode = ctx.intTimingMode;
        m_answer = ctx.lngAnswerTimeout;
        m_select = ctx.lngSelectTimeout;
        sub_SerialSetTimeouts(ctx.intTimingMode, appSettings().intBaudrate, kTrue);
        m_raisedAnswer = ctx.lngAnswerTimeout;
        m_raisedSelect = ctx.lngSelectTimeout;
    }
    ~RaisedTimeouts()
    {
        CommContext& ctx = commContext();
        if (ctx.intTimingMode == m_mode && ctx.lngAnswerTimeout == m_raisedAnswer
            && ctx.lngSelectTimeout == m_raisedSelect) {
            ctx.lngAnswerTimeout = m_answer;
            ctx.lngSelectTimeout = m_select;
        }
    }
    RaisedTimeouts(const RaisedTimeouts&) = delete;
    RaisedTimeouts& operator=(const RaisedTimeouts&) = delete;

private:
    int16_t m_mode = 0;
    int32_t m_answer = 0, m_select = 0, m_raisedAnswer = 0, m_raisedSelect = 0;
};

int32_t now() { return Timevalue().GetCurrentTimevalueInMs(); }

void setOutcome(int16_t number, int textNumber)
{
    CommContext& ctx = commContext();
    ctx.intLastErrorNo = number;
    ctx.strLastErrorText = fkt_SystemGetText(textNumber);
}

QString sendTimeoutMessage(int16_t slot, const QString& command) { return SerialSendTimeoutText(slot, command); }

QString refusalMessage(const QString& command) { return SerialRefusalText(command); }

QString refusalMeasMessage(const QString& command) { return SerialRefusalMeasText(command); }

int16_t sendSerial(int16_t slot, const QString& command, bool longCommand, int16_t& result)
{
    CommContext& ctx = commContext();
    const AppSettings& s = appSettings();
    const DeviceSlot& device = deviceList().slot(slot);
    const QString aa = SerialAddressText(device.intAddress);
    const QString stx{QChar(STX)}, etx{QChar(ETX)}, eot{QChar(EOT)};

    ctx.strPollSequence = aa + QStringLiteral("PO") + QChar(ENQ);
    std::optional<RaisedTimeouts> raised;
    if (longCommand)
        raised.emplace();
    int32_t deadline = now() + ctx.lngAnswerTimeout;

    QString frame;
    if (ctx.intSeparateSelection != 0) {
        ctx.strSelectSequence = aa + QStringLiteral("SR") + QChar(ENQ);
        if (fkt_SerialSelection(slot) != kLinkDone) {
            ctx.intTransferActive = kFalse;
            sub_SerialTraceWrite(now(), deadline, QStringLiteral("S1-SELE"), ctx.strSelectSequence, slot);
            return kLinkFailed;
        }
        frame = stx + command + etx;
    } else {
        ctx.strSelectSequence = aa + QStringLiteral("SR");
        frame = ctx.strSelectSequence + stx + command + etx;
        fkt_SerialReadInput();  // whatever a broken exchange left behind
        fkt_SerialWriteRaw(eot);
        LinkPumpEvents();
    }
    if (s.intBlockcheck == 1)
        frame += AnsiChar(fkt_SerialBlockCheck(frame));
    fkt_SerialWriteRaw(frame);

    SerialPort* port = ctx.objInstrumentPort.get();
    QString received;
    const auto hasReply = [&] { return received.contains(QChar(ACK)) || received.contains(QChar(NAK)); };
    for (;;) {
        received += fkt_SerialReadInput();
        if (hasReply() || Timevalue().timedout(deadline, ctx.lngAnswerTimeout))
            break;
        LinkWaitFor(port, &SerialPort::readyRead, deadline, [&] { return port && port->bytesAvailable() > 0; });
    }
    QThread::msleep(1);
    fkt_SerialWriteRaw(eot);

    // An ACK or NAK that came in time decides, even when the deadline has passed while the
    // closing EOT went out.
    if (!hasReply()) {
        if (ctx.intReportTimeouts == kTrue)
            sub_SerialShowError(sendTimeoutMessage(slot, command), kReportSendTimeout, 0);
        result = kLinkTimeout;
        ctx.intTransferActive = kFalse;
        setOutcome(103, 9168);
        sub_SerialTraceWrite(now(), deadline, QStringLiteral("S1-TIMO"), command, slot);
        return result;
    }
    if (!received.contains(QChar(NAK))) {
        result = kLinkDone;
        ctx.intCommandRejected = kFalse;
        ctx.strRejectedCommand.clear();
        sub_SerialTraceWrite(now(), deadline, QStringLiteral("S1"), command, slot);
        ctx.intTransferActive = kFalse;
        setOutcome(0, 9152);
        return result;
    }

    // Refused: the station is released once more.
    fkt_SerialWriteRaw(eot);
    const QString upper = command.toUpper();
    if (upper == QLatin1String("MALL?") || upper == QLatin1String("AKRV?")) {
        result = kLinkNothingDone;
        uiServices().setBusyCursor(false);
        ctx.intTransferActive = kFalse;
        setOutcome(125, 9169);
        sub_SerialTraceWrite(now(), deadline, QStringLiteral("S1-NA"), command, slot);
        return result;
    }
    ctx.intCommandRejected = kTrue;
    ctx.strRejectedCommand = command;
    uiServices().setBusyCursor(false);
    if (ctx.intLongAnswer == kTrue) {
        if (measuredDataViewerOpen())
            uiServices().msgBox(TextWith(9065, LinkDeviceKind()), vbInformation, fkt_SystemGetText(9066));
        result = kLinkNothingDone;
    } else if (ctx.intMultiAnswerOk == 0) {
        sub_SerialShowError(refusalMessage(command), kReportRefused, 0);
        result = kLinkProtocolError;
    }
    if (measurementDisplayOpen() && !LinkReportsToCaller::active())
        uiServices().addMeasMessage(-1, static_cast<long>(Val(device.strSerialNo)), refusalMeasMessage(command));
    ctx.intTransferActive = kFalse;
    setOutcome(101, 9170);
    sub_SerialTraceWrite(now(), deadline, QStringLiteral("S1-NAK"), command, slot);
    return result;
}

}  // namespace

QString SerialSendTimeoutText(int16_t slot, const QString& command)
{
    const QString& br = kLineBreak;
    const DeviceSlot& station = deviceList().slot(slot);
    return LinkNoAnswerText(station.strCaption, station.strSerialNo, command) + br + br + TextWith(9061, br) + br
        + TextWith(9063, br);
}

QString SerialRefusalText(const QString& command)
{
    const QString& br = kLineBreak;
    return TextWith(9067, LinkDeviceKind()) + br + br + TextWith(9068, br) + br + br + fkt_SystemGetText(9058)
        + QStringLiteral(": '") + command + QLatin1Char('\'');
}

QString SerialRefusalMeasText(const QString& command)
{
    QString note = fkt_SystemGetText(9068);
    note.remove(QStringLiteral("%%"));
    return TextWith(9067, LinkDeviceKind()) + QLatin1Char(' ') + note + QLatin1Char(' ') + fkt_SystemGetText(9058)
        + QStringLiteral(": '") + command + QLatin1Char('\'');
}

bool SerialIsLongCommand(const QString& command)
{
    return headStartsWithAny(command, kLongCommands, std::size(kLongCommands));
}

int16_t SerialSendRequest(int16_t slot, const QString& command, bool longCommand, int16_t& result)
{
    return sendSerial(slot, command, longCommand, result);
}

QString SerialAddressText(int16_t address)
{
    return address < 10 ? QStringLiteral("0") + QString::number(address) : QString::number(address);
}

int16_t SerialIsLongAnswerCommand(const QString& command)
{
    return headStartsWithAny(command, kLongAnswerQueries, std::size(kLongAnswerQueries)) ? kTrue : kFalse;
}

int16_t fkt_SerialBlockCheck(const QString& text) { return fkt_SerialBlockCheckBytes(ToAnsi(text)); }

int16_t fkt_SerialBlockCheckBytes(const QByteArray& bytes)
{
    const qsizetype from = bytes.indexOf(STX) + 1;
    return static_cast<int16_t>(XorOfBytes(bytes.constData() + from, bytes.size() - from) | 0x80);
}

namespace {

/// The long-answer and long-command marks of the command sent last, kept: measurement mode sends the
/// same poll every millisecond.
struct HeadMarks {
    QString command;
    int16_t longAnswer = kFalse;
    bool longCommand = false;
    bool known = false;
};

const HeadMarks& headMarksOf(const QString& command)
{
    static HeadMarks kept;
    if (!kept.known || !SameText(command, kept.command)) {
        kept.longAnswer = SerialIsLongAnswerCommand(command);
        kept.longCommand = headStartsWithAny(command, kLongCommands, std::size(kLongCommands));
        kept.command = QString(command.constData(), command.size());  // its own copy, whatever holds the text
        kept.known = true;
    }
    return kept;
}

}  // namespace

int16_t fkt_SerialSendString(int16_t slot, const QString& command)
{
    const LinkExchangeScope exchange;
    CommContext& ctx = commContext();
    ctx.intTransferActive = kTrue;
    int16_t result = kLinkFailed;
    const HeadMarks& marks = headMarksOf(command);
    ctx.intLongAnswer = marks.longAnswer;
    const bool longCommand = marks.longCommand;

    return TrapErrorsHandled(
        [&]() -> int16_t {
            return linkTransport().sendString(slot, command, longCommand, result);
        },
        [&](const RuntimeError& e) -> int16_t {
            errorInfo().strErrDescription = e.description;
            errorInfo().lngErrNumber = e.number;
            sub_SerialShowError(e.description + kLineBreak + fkt_SystemGetText(9058) + QStringLiteral(": \"") + command
                                    + QLatin1Char('"'),
                                e.number, 0);
            ctx.intTransferActive = kFalse;
            return result;
        });
}

}  // namespace tormelle
