/*
 * Carries out the serial dialogue with a station: polling it for an answer, selecting it before a
 * command, and reading the curve attributes as an example of a parsed answer. An answer arrives as
 * blocks framed by STX and ETX, which are checked, acknowledged and joined until EOT ends them.
 * The poll and select sequences, time-outs and last command come from the shared CommContext and
 * must be set before an exchange starts. Failures come back as a link status, while the number and
 * text of the outcome stay in the context and the details go to the trace.
 */
#include "link/modSerialRead.h"

#include "link/CommContext.h"
#include "link/LinkTransport.h"
#include "link/modLinkResults.h"
#include "link/modLinkText.h"
#include "link/modLinkWait.h"
#include "link/modSerialCommand.h"
#include "link/modSerialError.h"
#include "link/modSerialPort.h"
#include "link/modSerialSend.h"
#include "link/modSerialTrace.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "records/MeasCycleData.h"
#include "toolbox/clsTimevalue.h"
#include "toolbox/modCodec.h"
#include "toolbox/modConvert.h"
#include "toolbox/modCtrlChars.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormatFields.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QThread>

namespace tormelle {

namespace {

int32_t now() { return Timevalue().GetCurrentTimevalueInMs(); }

// The text is looked up now, so the stored wording is in the language current when the exchange
// ended.
void setOutcome(int16_t number, int textNumber)
{
    CommContext& ctx = commContext();
    ctx.intLastErrorNo = number;
    ctx.strLastErrorText = fkt_SystemGetText(textNumber);
}

QString commandTail() { return SerialCommandTail(commContext().strLastCommand); }

// Names the command last stored in the context, so that must be the one under way when the
// time-out is reported.
QString answerTimeoutMessage(int16_t slot, int noteNumber)
{
    return SerialAnswerTimeoutText(slot, noteNumber, commContext().strLastCommand);
}

/// Report E of a trapped run-time error: its description and the command.
void reportRunTimeError(const RuntimeError& e)
{
    errorInfo().strErrDescription = e.description;
    errorInfo().lngErrNumber = e.number;
    // Sent to the reporter whatever intReportTimeouts says; that flag silences time-outs and block
    // check failures, not run-time errors.
    sub_SerialShowError(e.description + commandTail(), e.number, 0);
}

int ansiCode(const QString& oneChar)
{
    // The cast to an unsigned byte keeps codes above 127 positive, so byte 0xC8 compares as 200
    // with the computed block check. An empty text gives 0.
    const QByteArray bytes = ToAnsi(oneChar.left(1));
    return bytes.isEmpty() ? 0 : static_cast<uint8_t>(bytes[0]);
}

// Appends whatever comes in to the text and asks done about the whole of it, so an end mark may
// arrive in any later piece. False means the time ran out; the partial input then stays in the
// text for the trace. With twice set, as fkt_SerialSelection does, pending events are handled on
// each pass, so other handlers can run in the middle of the wait.
bool waitForInput(QString& into, int32_t& deadline, int32_t span, bool twice,
                  const std::function<bool(const QString&)>& done)
{
    SerialPort* port = commContext().objInstrumentPort.get();
    for (;;) {
        if (twice)
            LinkPumpEvents();
        into += fkt_SerialReadInput();
        if (done(into))
            return true;
        if (Timevalue().timedout(deadline, span))
            return false;
        // The condition copes with a missing port. In that case fkt_SerialReadInput returns
        // nothing either, and the loop runs until its deadline.
        LinkWaitFor(port, &SerialPort::readyRead, deadline, [port] { return port && port->bytesAvailable() > 0; });
    }
}

// Blocks are appended to the answer, so it must be empty on entry; fkt_SerialReadString clears it.
// Each return from here resets intTransferActive, sets an outcome and writes a trace line, and a
// new exit has to do the same. Run-time errors pass through to the caller's trap.
int16_t readSerial(int16_t slot, QString& answer)
{
    CommContext& ctx = commContext();
    const AppSettings& s = appSettings();
    const QChar etx(ETX), eot(EOT);
    DeviceSlot& device = deviceList().slot(slot);

    // The polling has already reported its own error, so only the outcome and the trace are added.
    if (fkt_SerialPolling() != kLinkDone) {
        ctx.intTransferActive = kFalse;
        setOutcome(205, 9147);
        const int32_t t = now();
        sub_SerialTraceWrite(t, t, QStringLiteral("R1-POLL"), QString(), slot);
        return kLinkFailed;
    }
    int32_t deadline = now() + ctx.lngAnswerTimeout;
    QString received;

    // EOT serves as the end mark inside the answer itself, which is why it is removed only after
    // the loop.
    while (!answer.contains(eot)) {
        // A block (up to its ETX) or the end of the answer; input that came in time counts even when
        // the clock has passed the deadline by the time it is looked at.
        const bool arrived = waitForInput(received, deadline, ctx.lngAnswerTimeout, false,
                                          [&](const QString& r) { return r.contains(etx) || r.contains(eot); });
        // Other answers have to fit into the one span that began after the poll, unless waiting
        // for a block check character restarts it.
        if (ctx.intLongAnswer == kTrue && received.contains(etx))
            deadline = now() + ctx.lngAnswerTimeout;  // every block of a long answer gets its own time
        // The flag decides only about the report; status, outcome and trace are the same without
        // it.
        if (!arrived) {
            if (ctx.intReportTimeouts == kTrue)
                sub_SerialShowError(answerTimeoutMessage(slot, 9071),
                                    kReportAnswerTimeout, 0);
            ctx.intTransferActive = kFalse;
            setOutcome(203, 9148);
            sub_SerialTraceWrite(now(), deadline, QStringLiteral("R1-TIMO"), received, slot);
            return kLinkTimeout;
        }

        // For STX, "ABC", ETX the position is 5, which is also the length of the block including
        // both marks.
        const int p = static_cast<int>(received.indexOf(etx)) + 1;  // 1-based position of the first ETX, 0 none
        // Input without an ETX, such as the closing EOT, carries no check character and skips
        // this.
        if (s.intBlockcheck == 1 && p > 0) {
            QString bccText;
            bool bccArrived = true;
            // The check character follows the ETX and may come in the same read or a later one.
            // With STX, "12", ETX and one more character, p is 4 and the length 5: the fifth
            // character moves to bccText and the block is cut to four.
            if (received.length() > p) {
                bccText = received.mid(p);
                received.truncate(p);
            } else {
                // A check character still on its way gets a full time-out of its own.
                deadline = now() + ctx.lngAnswerTimeout;
                bccArrived = waitForInput(bccText, deadline, ctx.lngAnswerTimeout, false,
                                          [](const QString& r) { return !r.isEmpty(); });
            }
            // Reported under the block check number but returned as a time-out, because nothing
            // was received that could be compared.
            if (!bccArrived) {
                if (ctx.intReportTimeouts == kTrue)
                    sub_SerialShowError(fkt_SystemGetText(9074) + kLineBreak + commandTail(),
                                        kLinkBlockCheckError, 0);
                ctx.intTransferActive = kFalse;
                setOutcome(208, 9149);
                sub_SerialTraceWrite(now(), deadline, QStringLiteral("R2-TIMO"), received, slot);
                return kLinkTimeout;
            }
            const int computed = fkt_SerialBlockCheck(received.left(p));
            const int got = ansiCode(bccText);
            if (computed != got) {
                // The diagnosis goes to the trace, the report through the error reporter; no NAK,
                // the block is not asked for again.
                const QString& br = kLineBreak;
                const QString diagnosis = SerialBlockCheckDiagnosis(computed, got, bccText, ctx.strLastCommand);
                if (ctx.intReportTimeouts == kTrue)
                    sub_SerialShowError(SerialBlockCheckText(received.left(p), computed, got), kLinkBlockCheckError, 0);
                ctx.intTransferActive = kFalse;
                setOutcome(207, 9150);
                sub_SerialTraceWrite(now(), deadline, QStringLiteral("R1-BCC"), received + br + diagnosis, slot);
                return kLinkBlockCheckError;
            }
        }

        // Reached only after the block check, if one applies, has passed, so a block with a wrong
        // sum is never acknowledged. A lone EOT closes the exchange and gets no ACK.
        if (received != QString(eot))
            fkt_SerialWriteRaw(QString(QChar(ACK)));
        // Joins the lines of a long answer into one comma-separated list. This must come before
        // the LF removal after the loop, which would otherwise run the last value of one line into
        // the first of the next.
        if (ctx.intLongAnswer == kTrue)
            received.replace(QChar(LF), QLatin1Char(','));
        // With p at 5, mid(1, 3) leaves "ABC". The lower limit of 0 matters for an ETX in first
        // place: p - 2 would be -1, which QString::mid takes as the whole rest.
        if (!received.contains(eot))
            received = received.mid(1, std::max(0, p - 2));  // without STX and ETX
        answer += received;
        received.clear();
    }

    answer.remove(eot);
    answer.remove(QChar(NUL));
    answer.remove(QChar(SOH));
    answer.remove(QChar(LF));
    // A final LF has become a comma by now and would look like an additional empty field.
    if (ctx.intLongAnswer == kTrue && answer.endsWith(QLatin1Char(',')))
        answer.chop(1);
    sub_SerialTraceWrite(now(), deadline, QStringLiteral("R1"), answer, slot);
    ctx.intTransferActive = kFalse;
    setOutcome(0, 9152);
    // Cleared only after a complete answer; the failing exits leave the station's value as it was.
    device.lngLastMessage = 0;
    return kLinkDone;
}

/// Field n of the answer with its numeric characters only.
QString numericField(const QString& answer, uint8_t n)
{
    return fkt_FormatExtractSpecParameter(answer, n, true, QStringLiteral(","));
}

/// A numeric field as a single: the instrument writes "." as decimal mark, which becomes the
/// separator the number rules read (also before the program's own separator is set).
float singleField(const QString& answer, uint8_t n)
{
    // Where the separator is a comma, "0.25" is read as "0,25".
    return CSingle(numericField(answer, n).replace(QLatin1Char('.'), LocaleDecimalSep()));
}

}  // namespace

// Unlike fkt_SerialReadString, this neither clears the answer nor traps run-time errors.
int16_t SerialReadAnswer(int16_t slot, QString& answer) { return readSerial(slot, answer); }

// Begins with its own line break, so callers append it directly to their message.
QString SerialCommandTail(const QString& command)
{
    return kLineBreak + fkt_SystemGetText(9058) + QStringLiteral(": \"") + command + QLatin1Char('"');
}

// The note number picks the middle paragraph: 9071 while waiting for an answer, 9080 when a
// selection got no reply. The command is passed in, so a caller can name one other than the
// context's last.
QString SerialAnswerTimeoutText(int16_t slot, int noteNumber, const QString& command)
{
    const QString& br = kLineBreak;
    const QString serialNo = deviceList().slot(slot).strSerialNo;
    return TextWith(9070, LinkDeviceKind(), serialNo) + br + br + TextWith(noteNumber, br, br) + br
        + TextWith(9063, br) + br + SerialCommandTail(command);
}

QString SerialBlockCheckText(const QString& block, int computed, int got)
{
    const QString& br = kLineBreak;
    return fkt_SystemGetText(9075) + br + fkt_SystemGetText(9076) + QStringLiteral(": ") + block + br
        + fkt_SystemGetText(9077) + QStringLiteral(": ") + QString::number(computed) + br + fkt_SystemGetText(9078)
        + QStringLiteral(": ") + QString::number(got);
}

// Meant for the trace, with fixed labels instead of numbered texts. The difference is received
// minus computed, so 65 computed and 66 received gives 1; a length above 1 shows that more than
// the check character followed the ETX.
QString SerialBlockCheckDiagnosis(int computed, int got, const QString& bccText, const QString& command)
{
    const QString& br = kLineBreak;
    return QStringLiteral("BCC soll: ") + QString::number(computed) + br + QStringLiteral("BCC ist: ")
        + QString::number(got) + br + QStringLiteral("Differenz: ") + QString::number(got - computed) + br
        + QStringLiteral("Länge BCC ist: ") + QString::number(bccText.length()) + br + QStringLiteral("BCCstr: ")
        + bccText + br + QStringLiteral("Befehl: ") + command;
}

// The answer is set on every path: it is cleared first and, after a failure, may hold the blocks
// read up to then.
int16_t fkt_SerialReadString(int16_t slot, QString& answer)
{
    const LinkExchangeScope exchange;
    CommContext& ctx = commContext();
    ctx.intTransferActive = kTrue;
    answer.clear();
    int16_t result = kLinkFailed;
    return TrapErrorsHandled(
        [&]() -> int16_t {
            result = linkTransport().readString(slot, answer);
            return result;
        },
        [&](const RuntimeError& e) -> int16_t {
            // If the transport raised, result is still kLinkFailed. The active flag is reset here
            // because the error may have skipped the place that normally does it.
            reportRunTimeError(e);
            ctx.intTransferActive = kFalse;
            return result;
        });
}

// Only sends the poll sequence; the reply is collected by readSerial. An error is reported here,
// so callers need only look at the status.
int16_t fkt_SerialPolling()
{
    return TrapErrorsHandled(
        []() -> int16_t {
            fkt_SerialWriteRaw(commContext().strPollSequence);
            return kLinkDone;
        },
        [](const RuntimeError& e) -> int16_t {
            reportRunTimeError(e);
            return kLinkFailed;
        });
}

// Addresses a station before a command is sent to it. EOT first ends whatever was left open on the
// bus, then the select sequence goes out and ACK or NAK is awaited. Silence gives
// kLinkSelectionTimeout, a refusal kLinkFailed and most run-time errors kLinkSelectionError, so
// callers can tell the cases apart.
int16_t fkt_SerialSelection(int16_t slot)
{
    CommContext& ctx = commContext();
    int16_t result = kLinkFailed;
    return TrapErrorsHandled(
        [&]() -> int16_t {
            fkt_SerialWriteRaw(QString(QChar(EOT)));
            fkt_SerialWriteRaw(ctx.strSelectSequence);
            int32_t deadline = now() + ctx.lngSelectTimeout;
            QString text;
            const bool replied = waitForInput(text, deadline, ctx.lngSelectTimeout, true, [](const QString& r) {
                return r.contains(QChar(ACK)) || r.contains(QChar(NAK));
            });
            if (!replied) {
                if (ctx.intReportTimeouts == kTrue)
                    sub_SerialShowError(answerTimeoutMessage(slot, 9080),
                                        kReportAnswerTimeout, 0);
                // Ends the selection nobody answered, so that the next exchange starts on a
                // released bus.
                fkt_SerialWriteRaw(QString(QChar(EOT)));
                QThread::msleep(1);
                result = kLinkSelectionTimeout;
                return result;
            }
            // The wait ends as soon as an ACK or NAK is contained, but success needs a single ACK
            // and nothing else; an ACK with stray characters around it counts as a failure.
            if (text == QString(QChar(ACK))) {
                result = kLinkDone;
                return result;
            }
            if (ctx.intReportTimeouts == kTrue)
                sub_SerialShowError(answerTimeoutMessage(slot, 9071),
                                    kReportAnswerTimeout, 0);
            return result;
        },
        [&](const RuntimeError& e) -> int16_t {
            // A port already in use gets a box of its own, and only when reports are wanted. The
            // status stays kLinkFailed, unlike the selection error returned for the rest.
            if (e.number == kErrPortAlreadyOpen) {
                errorInfo().strErrDescription = e.description;
                errorInfo().lngErrNumber = e.number;
                if (ctx.intReportTimeouts == kTrue)
                    sub_SystemMsgBox(fkt_SystemGetText(9082) + kLineBreak + kLineBreak + fkt_SystemGetText(9083),
                                     vbExclamation, fkt_SystemGetText(9084), 9082);
                return result;
            }
            reportRunTimeError(e);
            return kLinkSelectionError;
        });
}

QString CurveAttributesRequest() { return QStringLiteral("KRVA?"); }

// An answer such as "mm,N,0.5,1,0,0,120,1" sets the units mm and N, sngMx 0.5, sngMy 1, both
// offsets sngKx and sngKy 0, 120 points and bytMeasOver 1.
AnswerParse ParseCurveAttributes(const QString& answer, MeasCycleData& cycle)
{
    return ParseAnswer([&] {
        const QString comma = QStringLiteral(",");
        // Every field is read before any is set, so that a failing one leaves the cycle data as it was.
        const QString unitX = fkt_FormatExtractSpecParameter(answer, 1, false, comma);
        const QString unitY = fkt_FormatExtractSpecParameter(answer, 2, false, comma);
        const float mx = singleField(answer, 3);
        const float my = singleField(answer, 4);
        const float kx = singleField(answer, 5);
        const float ky = singleField(answer, 6);
        const QString count = numericField(answer, 7);
        // A count that is not numeric becomes 0 points and does not fail the parse.
        const int16_t points = IsNumeric(count) ? CInt(count) : int16_t{0};
        const uint8_t over = numericField(answer, 8) == QLatin1String("1") ? 1 : 0;

        cycle.strUnitX = unitX;
        cycle.strUnitY = unitY;
        cycle.sngMx = mx;
        cycle.sngMy = my;
        cycle.sngKx = kx;
        cycle.sngKy = ky;
        cycle.intPointCount = points;
        cycle.bytMeasOver = over;
    });
}

int16_t fkt_SerialReadCurveAttributes(int16_t slot)
{
    QString answer;
    const int16_t result = fkt_SerialSendQuery(slot, CurveAttributesRequest(), answer, kTrue);
    if (result != kLinkDone)
        return result;
    // A fault in the answer is raised as a run-time error and not returned, so callers need a trap
    // as well as a check of the status. After a failed query the parser is not reached and the
    // former attributes stay.
    RaiseAnswerFault(ParseCurveAttributes(answer, measCycleData()));
    return kLinkDone;
}

}  // namespace tormelle
