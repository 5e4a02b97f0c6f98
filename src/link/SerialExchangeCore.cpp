/*
 * Carries out requests on a serial bus one exchange at a time, as a state machine driven by the
 * port's input and two single-shot timers. submit queues a request under its station, startNext
 * gives the bus to the station whose turn it is, begin sends the frame, and advance leads on from
 * step to step until end either queues the attempt again or emits finished. The steps share
 * m_received, the input of the current step, and m_answer, the blocks gathered so far. Write,
 * enter and advance can end the request before they return, so their callers must not go on using
 * it.
 */
#include "link/SerialExchangeCore.h"

#include "link/CommContext.h"
#include "link/SerialPort.h"
#include "link/modLinkResults.h"
#include "link/modLinkText.h"
#include "link/modLinkWait.h"
#include "link/modSerialPort.h"
#include "link/modSerialRead.h"
#include "link/modSerialSend.h"
#include "link/modSerialTrace.h"
#include "records/RuntimeError.h"
#include "toolbox/clsTimevalue.h"
#include "toolbox/modCodec.h"
#include "toolbox/modCtrlChars.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modText.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace tormelle {

namespace {

int32_t now() { return Timevalue().GetCurrentTimevalueInMs(); }

/// The pause between the decided reply and the EOT that ends the request [ms], as the blocking
/// exchange makes it.
constexpr int kReplyEotPauseMs = 1;

// Leaves report, answer and rejected as LinkOutcome sets them; callers add those. Outcomes that
// set noted to false instead keep SerialAwaitExchange from overwriting the last error number and
// text in the context.
LinkOutcome outcomeOf(int16_t status, int16_t number, int textNumber)
{
    LinkOutcome o;
    o.status = status;
    o.errorNo = number;
    o.errorText = fkt_SystemGetText(textNumber);
    return o;
}

void addReport(LinkOutcome& o, const QString& text, int32_t number)
{
    o.report = true;
    o.reportText = text;
    o.reportNumber = number;
}

// The cast to unsigned keeps bytes above 127 positive, so byte 0xC8 gives 200 and not -56 and can
// be compared with the computed check. Empty text gives 0.
int ansiCode(const QString& oneChar)
{
    const QByteArray bytes = ToAnsi(oneChar.left(1));
    return bytes.isEmpty() ? 0 : static_cast<uint8_t>(bytes[0]);
}

bool hasReply(const QString& text) { return text.contains(QChar(ACK)) || text.contains(QChar(NAK)); }

}  // namespace

// The kick timer defers startNext to the event loop, which is why finished cannot be emitted from
// within submit.
SerialExchangeCore::SerialExchangeCore(QObject* parent) : QObject(parent)
{
    m_deadline.setSingleShot(true);
    m_kick.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, &SerialExchangeCore::deadlinePassed);
    connect(&m_kick, &QTimer::timeout, this, &SerialExchangeCore::startNext);
}

// m_port is a QPointer, so a port destroyed earlier reads as null here and nothing is written. An
// error from the write is swallowed, since an exception must not leave a destructor.
SerialExchangeCore::~SerialExchangeCore()
{
    // An exchange on the bus is broken off: the station stops sending.
    if (m_state != State::Idle && m_port && m_port->isOpen())
        TrapErrorsHandled([&] { m_port->write(QByteArray(1, EOT)); }, [](const RuntimeError&) {});
}

LinkRequestId SerialExchangeCore::submit(const LinkRequest& request)
{
    Request r;
    r.id = ++m_nextId;
    r.request = request;
    // Every address no station can have is one key: its requests end at their turn.
    const int16_t station = request.busAddress >= 0 && request.busAddress <= 99 ? request.busAddress : int16_t{-1};
    std::deque<Request>& queue = m_queues[station];
    queue.push_back(std::move(r));
    // A station joins the turns only with its first waiting request, so it stands there once
    // however many requests it has. The station on the bus is left out because dropCurrentStation
    // puts it back.
    if (queue.size() == 1 && m_onBus != station)
        m_turns.push_back(station);
    scheduleNext();
    return m_nextId;
}

bool SerialExchangeCore::cancel(LinkRequestId id)
{
    for (auto it = m_queues.begin(); it != m_queues.end(); ++it) {
        std::deque<Request>& queue = it->second;
        const auto found = std::find_if(queue.begin(), queue.end(), [id](const Request& r) { return r.id == id; });
        if (found == queue.end())
            continue;
        const int16_t station = it->first;
        // Only the front request of the station on the bus is under way. Later requests of the
        // same station are merely waiting and are erased below without touching the bus.
        if (station == m_onBus && found == queue.begin()) {
            // On the bus: EOT ends the exchange for the station; what it still sends is discarded
            // before the next one.
            m_deadline.stop();
            m_state = State::Idle;
            ++m_counts.cancelled;
            if (m_port && m_port->isOpen())
                TrapErrorsHandled([&] { m_port->write(QByteArray(1, EOT)); }, [](const RuntimeError&) {});
            // The bytes set aside during the exchange follow its EOT, before scheduleNext lets
            // another exchange begin.
            writeDeferred();
            dropCurrentStation(false);
            scheduleNext();
            return true;
        }
        queue.erase(found);
        // The turn has to go with the last request, or startNext would pick a station that has no
        // queue. Erasing the map entry invalidates the iterator, so the loop must be left at once.
        if (queue.empty()) {
            m_turns.erase(std::remove(m_turns.begin(), m_turns.end(), station), m_turns.end());
            m_queues.erase(it);
        }
        return true;
    }
    return false;
}

bool SerialExchangeCore::deferWrite(const QByteArray& bytes)
{
    if (m_state == State::Idle || m_held > 0)
        return false;
    m_deferred += bytes;
    return true;
}

void SerialExchangeCore::writeDeferred()
{
    if (m_deferred.isEmpty())
        return;
    // The buffer is emptied before the write, so the bytes are tried once only: with the port
    // closed or the write failing they are dropped and do not turn up after a later exchange.
    const QByteArray bytes = std::exchange(m_deferred, QByteArray());
    if (m_port && m_port->isOpen())
        TrapErrorsHandled([&] { m_port->write(bytes); }, [](const RuntimeError&) {});
}

void SerialExchangeCore::holdBus(bool held)
{
    m_held += held ? 1 : -1;
    // startNext returns without arming the kick again while the bus is held, so the last release
    // has to do it. After two holds the first release leaves 1 and nothing starts; the second
    // reaches 0 and kicks. A surplus release is brought back to 0.
    if (m_held <= 0) {
        m_held = 0;
        scheduleNext();
    }
}

bool SerialExchangeCore::pending(LinkRequestId id) const
{
    for (const auto& [station, queue] : m_queues)
        for (const Request& r : queue)
            if (r.id == id)
                return true;
    return false;
}

int SerialExchangeCore::pendingCount() const
{
    size_t n = 0;
    for (const auto& [station, queue] : m_queues)
        n += queue.size();
    return static_cast<int>(n);
}

// Null when no station has the bus, as kNoStation is never a key. The pointer survives further
// submits, since appending to a deque keeps references to its elements valid, but not
// dropCurrentStation.
SerialExchangeCore::Request* SerialExchangeCore::current()
{
    const auto it = m_queues.find(m_onBus);
    return it == m_queues.end() || it->second.empty() ? nullptr : &it->second.front();
}

// One pending kick is enough for any number of requests. startNext tests state, turns and hold
// again, because they can change before the timer fires.
void SerialExchangeCore::scheduleNext()
{
    if (m_state == State::Idle && !m_turns.empty() && !m_kick.isActive())
        m_kick.start(0);
}

void SerialExchangeCore::startNext()
{
    if (m_state != State::Idle || m_turns.empty())
        return;
    if (m_held > 0)
        return;  // the frame functions hold the bus: their answer is not ours to take
    m_onBus = m_turns.front();
    // Taking the turn from the front and having dropCurrentStation append it at the back makes the
    // round: with two requests for station 3 and one for station 7, the order is 3, 7, 3.
    m_turns.pop_front();
    Request* r = current();
    if (!r)
        return;
    begin(*r);
}

/// The station whose request was on the bus gives the bus up: the request stays first in its queue
/// when it is made again (`again`), else it is gone; a station with requests left waits behind the
/// others.
void SerialExchangeCore::dropCurrentStation(bool again)
{
    const int16_t station = m_onBus;
    m_onBus = kNoStation;
    const auto it = m_queues.find(station);
    if (it == m_queues.end())
        return;
    if (!again && !it->second.empty())
        it->second.pop_front();
    if (it->second.empty())
        m_queues.erase(it);
    else
        m_turns.push_back(station);
}

// Empties the port's input. A missing or closed port and a read error all look like silence, so
// the step under way then ends by its deadline and not by an error of its own.
QString SerialExchangeCore::readPort()
{
    return TrapErrorsHandled(
        [&]() -> QString {
            if (!m_port || !m_port->isOpen() || m_port->bytesAvailable() <= 0)
                return QString();
            return FromAnsi(m_port->readAll());
        },
        [](const RuntimeError&) { return QString(); });
}

// On failure the request has already ended through endWithError, possibly with finished emitted,
// so a caller that gets false must return without touching the request or the state.
bool SerialExchangeCore::write(const QByteArray& bytes)
{
    std::optional<RuntimeError> failed;
    TrapErrorsHandled(
        [&] {
            if (!m_port)
                RaiseRuntimeError(kErrObjectMissing);
            m_port->write(bytes);
        },
        [&](const RuntimeError& e) { failed = e; });
    if (!failed)
        return true;
    endWithError(failed->number, failed->description);
    return false;
}

void SerialExchangeCore::armUntil(int32_t deadline)
{
    m_deadlineAt = deadline;
    // One past the deadline, since a wait ends only once the clock is beyond it; the clock is looked
    // at again at least every kLinkMaxSleepMs.
    const int32_t ms = LinkMsUntil(deadline);
    // With 40 ms left the timer is set to 41, or to kLinkMaxSleepMs if that is less. A deadline
    // passed by 5 ms gives -4, which is raised to 0 and fires at once.
    m_deadline.start(std::clamp(ms + 1, 0, kLinkMaxSleepMs));
}

void SerialExchangeCore::begin(Request& r)
{
    const LinkRequest& q = r.request;
    m_received.clear();
    m_answer.clear();
    m_replied = m_nak = false;
    m_sentAt = now();
    m_deadlineAt = m_sentAt;
    if (q.busAddress < 0 || q.busAddress > 99) {
        LinkOutcome o;
        o.status = kLinkFailed;  // no station on the bus has such an address
        o.noted = false;
        end(o, QString(), QString(), false);
        return;
    }
    SerialPort* port = nullptr;
    std::optional<RuntimeError> missing;
    TrapErrorsHandled([&] { port = &SerialRequirePort(commContext().objInstrumentPort); },
                      [&](const RuntimeError& e) { missing = e; });
    if (missing) {
        endWithError(missing->number, missing->description);
        return;
    }
    // The old port's signal is disconnected so that its input can no longer drive the exchange.
    // The port is looked up at each attempt, so a repeat may run on another port than the attempt
    // before it.
    if (m_port != port) {
        disconnect(m_reading);
        m_port = port;
        m_reading = connect(port, &SerialPort::readyRead, this, &SerialExchangeCore::portInput);
    }
    // Counted only after the address and port checks, so a request that fails those never shows as
    // an exchange on the bus.
    ++m_counts.attempts;
    if (r.attempt > 0)
        ++m_counts.repeats;
    readPort();  // whatever an exchange broken off left behind
    // The wait for the reply runs from the start of the exchange and includes a separate
    // selection: with timeoutMs 1000 and an ACK to the selection after 200 ms, 800 ms remain for
    // the reply to the frame.
    m_replyDeadline = m_sentAt + q.timeoutMs;
    const QString aa = SerialAddressText(q.busAddress);
    const QString stx{QChar(STX)}, etx{QChar(ETX)};
    if (q.separateSelection) {
        m_state = State::Selecting;
        if (!write(QByteArray(1, EOT)) || !write(ToAnsi(aa + QStringLiteral("SR") + QChar(ENQ))))
            return;
        enter(State::Selecting, m_sentAt + q.selectTimeoutMs);
        return;
    }
    QString frame = aa + QStringLiteral("SR") + stx + q.command + etx;
    // Here the check is computed over the address and SR as well; after a separate selection it
    // gets only the part from STX to ETX.
    if (q.blockCheck)
        frame += AnsiChar(fkt_SerialBlockCheck(frame));
    m_state = State::AwaitReply;
    if (!write(QByteArray(1, EOT)) || !write(ToAnsi(frame)))
        return;
    enter(State::AwaitReply, m_replyDeadline);
}

// The timer is armed before waiting input is looked at, because advance may already go on to the
// next step or end the request. On return the state can therefore be a different one, and callers
// do nothing more after this call.
void SerialExchangeCore::enter(State state, int32_t deadline)
{
    m_state = state;
    m_received.clear();
    armUntil(deadline);
    // Input that came before the step began (its readyRead has passed).
    m_received += readPort();
    if (!m_received.isEmpty())
        advance(false);
}

void SerialExchangeCore::portInput()
{
    // Bytes that come in these states stay in the port: begin discards them ahead of a new
    // exchange, and enter picks them up when the polling follows.
    if (m_state == State::Idle || m_state == State::ReplyEot)
        return;
    m_received += readPort();
    advance(false);
}

void SerialExchangeCore::deadlinePassed()
{
    if (m_state == State::ReplyEot) {
        afterReplyEot();
        return;
    }
    if (m_state == State::Idle)
        return;
    // Input that came in time counts, even when the clock has passed the deadline meanwhile.
    m_received += readPort();
    // The timer fired before the deadline was really over, as it does on long waits cut into
    // slices. A remainder of 0 still counts as waiting; only a negative one is a timeout.
    if (LinkMsUntil(m_deadlineAt) >= 0) {
        advance(false);
        // Armed again only if advance left the same wait running; a step it has just begun has its
        // own timer active.
        if (m_state != State::Idle && !m_deadline.isActive())
            armUntil(m_deadlineAt);
        return;
    }
    advance(true);
}

void SerialExchangeCore::advance(bool timedOut)
{
    Request* r = current();
    if (!r)
        return;
    const LinkRequest& q = r->request;
    switch (m_state) {
    case State::Idle:
    case State::ReplyEot:
        return;
    case State::Selecting: {
        if (hasReply(m_received)) {
            // Nothing but a single ACK selects the station. A NAK, or an ACK with any other
            // character beside it, fails the attempt, which may then be made again.
            if (m_received != QString(QChar(ACK))) {
                LinkOutcome o;
                o.status = kLinkFailed;
                o.noted = false;
                if (q.reportTimeouts == kTrue)
                    addReport(o, SerialAnswerTimeoutText(q.slot, 9071, q.command), kReportAnswerTimeout);
                end(o, QStringLiteral("S1-SELE"), SerialAddressText(q.busAddress) + QStringLiteral("SR") + QChar(ENQ),
                    true);
                return;
            }
            QString frame = QString(QChar(STX)) + q.command + QChar(ETX);
            if (q.blockCheck)
                frame += AnsiChar(fkt_SerialBlockCheck(frame));
            m_state = State::AwaitReply;
            if (!write(ToAnsi(frame)))
                return;
            enter(State::AwaitReply, m_replyDeadline);
            return;
        }
        if (!timedOut)
            return;
        LinkOutcome o;
        o.status = kLinkFailed;
        o.noted = false;
        if (q.reportTimeouts == kTrue)
            addReport(o, SerialAnswerTimeoutText(q.slot, 9080, q.command), kReportAnswerTimeout);
        // Nobody answered the selection, so an EOT closes it. If this write fails, write has
        // already ended the request.
        if (!write(QByteArray(1, EOT)))
            return;
        end(o, QStringLiteral("S1-SELE"), SerialAddressText(q.busAddress) + QStringLiteral("SR") + QChar(ENQ), true);
        return;
    }
    case State::AwaitReply:
        if (!hasReply(m_received) && !timedOut)
            return;
        m_replied = hasReply(m_received);
        // A NAK decides even when an ACK came with it, as afterReplyEot goes by m_nak once a reply
        // is there.
        m_nak = m_received.contains(QChar(NAK));
        m_state = State::ReplyEot;
        // Started directly and not through armUntil, so m_deadlineAt keeps the deadline of the
        // reply for the trace.
        m_deadline.start(kReplyEotPauseMs);
        return;
    case State::AwaitBlock:
        takeBlock(timedOut);
        return;
    case State::AwaitCheck:
        if (!m_received.isEmpty()) {
            // The input now holds the check, while checkBlock expects the block itself in
            // m_received, so the two change places.
            const QString bccText = m_received;
            m_received = m_bccBlock;
            checkBlock(bccText);
            return;
        }
        if (!timedOut)
            return;
        {
            LinkOutcome o = outcomeOf(kLinkTimeout, 208, 9149);
            o.answer = m_answer;
            if (q.reportTimeouts == kTrue)
                addReport(o, fkt_SystemGetText(9074) + kLineBreak + SerialCommandTail(q.command),
                          kLinkBlockCheckError);
            end(o, QStringLiteral("R2-TIMO"), m_bccBlock, true);
        }
        return;
    }
}

void SerialExchangeCore::afterReplyEot()
{
    Request* r = current();
    if (!r)
        return;
    const LinkRequest& q = r->request;
    if (!write(QByteArray(1, EOT)))
        return;
    if (!m_replied) {
        LinkOutcome o = outcomeOf(kLinkTimeout, 103, 9168);
        if (q.reportTimeouts == kTrue)
            addReport(o, SerialSendTimeoutText(q.slot, q.command), kReportSendTimeout);
        // Without a reply it is unknown whether the station took the command. Only a query is made
        // again; a set command ends here, since repeating it could carry it out twice.
        end(o, QStringLiteral("S1-TIMO"), q.command, q.query);
        return;
    }
    if (!m_nak) {
        if (!q.query) {
            end(outcomeOf(kLinkDone, 0, 9152), QStringLiteral("S1"), q.command, false);
            return;
        }
        sub_SerialTraceWrite(now(), m_replyDeadline, QStringLiteral("S1"), q.command, q.slot);
        poll();
        return;
    }
    // Refused: the station is released once more.
    if (!write(QByteArray(1, EOT)))
        return;
    const QString upper = q.command.toUpper();
    // For these two commands a refusal counts as nothing done: no report is made and the attempt
    // is not repeated.
    if (upper == QLatin1String("MALL?") || upper == QLatin1String("AKRV?")) {
        end(outcomeOf(kLinkNothingDone, 125, 9169), QStringLiteral("S1-NA"), q.command, false);
        return;
    }
    LinkOutcome o = outcomeOf(kLinkFailed, 101, 9170);
    o.rejected = true;
    // A refused long-answer command ends as nothing done without a report. Another command is
    // reported as a protocol error if multiAnswerOk is 0, and otherwise stays a plain failure.
    if (q.longAnswer)
        o.status = kLinkNothingDone;
    else if (q.multiAnswerOk == 0) {
        addReport(o, SerialRefusalText(q.command), kReportRefused);
        o.status = kLinkProtocolError;
    }
    end(o, QStringLiteral("S1-NAK"), q.command, true);
}

// Needs a current request, which afterReplyEot has checked. The port is written directly because a
// failure here is an attempt that may be made again, whereas write would end the request for good.
void SerialExchangeCore::poll()
{
    Request* r = current();
    const LinkRequest& q = r->request;
    m_answer.clear();
    m_state = State::AwaitBlock;
    std::optional<RuntimeError> failed;
    TrapErrorsHandled(
        [&] {
            if (!m_port)
                RaiseRuntimeError(kErrObjectMissing);
            m_port->write(ToAnsi(SerialAddressText(q.busAddress) + QStringLiteral("PO") + QChar(ENQ)));
        },
        [&](const RuntimeError& e) { failed = e; });
    if (failed) {
        LinkOutcome o = outcomeOf(kLinkFailed, 205, 9147);
        addReport(o, failed->description + SerialCommandTail(q.command), failed->number);
        o.runTimeError = failed->number;
        m_deadlineAt = now();
        end(o, QStringLiteral("R1-POLL"), QString(), true);
        return;
    }
    enter(State::AwaitBlock, now() + q.timeoutMs);
}

void SerialExchangeCore::takeBlock(bool timedOut)
{
    const LinkRequest& q = current()->request;
    const QChar etx(ETX), eot(EOT);
    // A block (up to its ETX) or the end of the answer.
    const bool arrived = m_received.contains(etx) || m_received.contains(eot);
    // Without longAnswer the blocks share the deadline set at the poll, unless a separately
    // awaited block check has set a later one.
    if (q.longAnswer && m_received.contains(etx))
        m_deadlineAt = now() + q.timeoutMs;  // every block of a long answer gets its own time
    if (!arrived) {
        if (!timedOut)
            return;
        LinkOutcome o = outcomeOf(kLinkTimeout, 203, 9148);
        o.answer = m_answer;  // the blocks taken before
        if (q.reportTimeouts == kTrue)
            addReport(o, SerialAnswerTimeoutText(q.slot, 9071, q.command), kReportAnswerTimeout);
        end(o, QStringLiteral("R1-TIMO"), m_received, true);
        return;
    }
    const int p = static_cast<int>(m_received.indexOf(etx)) + 1;  // 1-based position of the first ETX, 0 none
    m_bccEnd = p;
    if (q.blockCheck && p > 0) {
        // For STX, A, B, C, ETX and a check character, p is 5 and the length 6: the sixth
        // character is the check and the block is cut to five. With only five received, the check
        // is still to come and gets a wait of its own.
        if (m_received.length() > p) {
            const QString bccText = m_received.mid(p);
            m_received.truncate(p);
            checkBlock(bccText);
            return;
        }
        m_bccBlock = m_received;
        enter(State::AwaitCheck, now() + q.timeoutMs);
        return;
    }
    blockTaken(p);
}

void SerialExchangeCore::checkBlock(const QString& bccText)
{
    const LinkRequest& q = current()->request;
    const int p = m_bccEnd;
    const int computed = fkt_SerialBlockCheck(m_received.left(p));
    const int got = ansiCode(bccText);
    if (computed != got) {
        // No NAK: the block is not asked for again (the request may be made again as a whole).
        LinkOutcome o = outcomeOf(kLinkBlockCheckError, 207, 9150);
        o.answer = m_answer;
        if (q.reportTimeouts == kTrue)
            addReport(o, SerialBlockCheckText(m_received.left(p), computed, got), kLinkBlockCheckError);
        end(o, QStringLiteral("R1-BCC"),
            m_received + kLineBreak + SerialBlockCheckDiagnosis(computed, got, bccText, q.command), true);
        return;
    }
    blockTaken(p);
}

void SerialExchangeCore::blockTaken(int p)
{
    const LinkRequest& q = current()->request;
    const QChar eot(EOT);
    QString block = m_received;
    m_received.clear();
    // Each block is acknowledged so that the station goes on; a lone EOT carries no block and gets
    // no ACK.
    if (block != QString(eot) && !write(QByteArray(1, ACK)))
        return;
    if (q.longAnswer)
        block.replace(QChar(LF), QLatin1Char(','));
    // With p = 5 this takes the 3 characters after the STX. For an ETX alone, p - 2 would be -1,
    // which mid reads as "to the end", hence the lower limit of 0.
    if (!block.contains(eot))
        block = block.mid(1, std::max(0, p - 2));  // without STX and ETX
    m_answer += block;
    // The EOT stays in m_answer as the mark that the answer is complete and is removed only below.
    // Until it comes, the next block is awaited under the current deadline.
    if (!m_answer.contains(eot)) {
        enter(State::AwaitBlock, m_deadlineAt);
        return;
    }
    QString answer = m_answer;
    answer.remove(eot);
    answer.remove(QChar(NUL));
    answer.remove(QChar(SOH));
    answer.remove(QChar(LF));
    // Line feeds of a long answer became commas above, so "a LF b LF" stands as "a,b," and loses
    // its last comma here.
    if (q.longAnswer && answer.endsWith(QLatin1Char(',')))
        answer.chop(1);
    LinkOutcome o = outcomeOf(kLinkDone, 0, 9152);
    o.answer = answer;
    end(o, QStringLiteral("R1"), answer, false);
}

// Passes false for a failure on the wire, so the request ends at once whatever attempts are left,
// and the empty tag leaves it out of the trace.
void SerialExchangeCore::endWithError(int32_t number, const QString& description)
{
    LinkOutcome o;
    o.status = kLinkFailed;
    o.noted = false;
    o.runTimeError = number;
    const Request* r = current();
    addReport(o, description + SerialCommandTail(r ? r->request.command : QString()), number);
    end(o, QString(), QString(), false);
}

void SerialExchangeCore::end(LinkOutcome outcome, const QString& traceTag, const QString& traceText,
                             bool failedOnTheWire)
{
    m_deadline.stop();
    // Idle must be set first: deferWrite then refuses new bytes, and a later kick finds the bus
    // free.
    m_state = State::Idle;
    writeDeferred();
    Request* r = current();
    if (!r)
        return;
    if (!traceTag.isEmpty())
        sub_SerialTraceWrite(now(), m_deadlineAt, traceTag, traceText, r->request.slot);
    // attempt counts from 0, so with attempts = 3 the tests 1 < 3 and 2 < 3 repeat and 3 < 3 ends:
    // three exchanges in all. The outcome of a repeated attempt is dropped with its report.
    if (failedOnTheWire && r->attempt + 1 < r->request.attempts) {
        // Made again behind the other stations' waiting requests.
        ++r->attempt;
        dropCurrentStation(true);
        scheduleNext();
        return;
    }
    // The id is copied because dropCurrentStation destroys the request. With the request gone
    // before the signal, a slot that calls pending or cancel for this id gets false, and it may
    // submit again at once.
    const LinkRequestId id = r->id;
    dropCurrentStation(false);
    // The next request to end overwrites this, so a slot copies what it needs, as
    // SerialAwaitExchange does.
    m_finishing = std::move(outcome);
    scheduleNext();
    emit finished(id, m_finishing.status, m_finishing.answer);
}

}  // namespace tormelle
