/*
 * Runs requests to the stations without blocking: Qt timers and arriving datagrams drive them, not
 * a waiting loop. MakeLinkRequest copies settings and slot data into a LinkRequest; submit wraps
 * it in an Exchange and queues it at the Station of its address and port. The front of a queue is
 * in flight, so stations work side by side while one station's requests go in turn. Replies are
 * matched by sender and sequence number, then judged until the request is decided or its deadline
 * passes. An exchange's numbers must be settled before the station's next request starts, because
 * both draw on the same store.
 */
#include "link/LinkExchangeCore.h"

#include "link/CSocketMaster.h"
#include "link/CommContext.h"
#include "link/modEthernetAnswer.h"
#include "link/modEthernetLink.h"
#include "link/modEthernetNumbers.h"
#include "link/modEthernetQueryAnswers.h"
#include "link/modLinkResults.h"
#include "link/modLinkText.h"
#include "link/modSerialPort.h"
#include "link/modSerialSend.h"
#include "link/modSerialTrace.h"
#include "link/modUdpDatagram.h"
#include "platform/PlatformDatagramSocket.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "toolbox/AppPaths.h"
#include "toolbox/clsTimevalue.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"

#include <QHostAddress>
#include <QTimer>
#include <algorithm>
#include <optional>
#include <utility>

namespace tormelle {

namespace {

// Stamps the trace lines and the reservation expiry; the waits themselves run on QTimer.
int32_t DayNow() { return Timevalue().GetCurrentTimevalueInMs(); }

bool CoreTraceOn() { return communicationTrace().bytTraceOn != 0; }

// Compared with the whole datagram in takeBusy, so a longer text that merely begins with it does
// not count.
const QByteArray kCoreBusyReply = QByteArrayLiteral("BUSY");

/// The milliseconds `factor` times `ms`, rounded as the link's waits are.
int32_t Factored(double factor, double ms) { return static_cast<int32_t>(RoundHalfEven(factor * ms)); }

/// The answer and selection waits of one attempt, and the timing mode they belong to.
struct RequestWaits {
    int32_t answer = 0;
    int32_t select = 0;
    int16_t timingMode = 0;
};

/// The waits the link is set to now (CommContext).
RequestWaits currentWaits()
{
    const CommContext& ctx = commContext();
    return {ctx.lngAnswerTimeout, ctx.lngSelectTimeout, ctx.intTimingMode};
}

/// The serial bus's part of a request (see MakeLinkRequest).
void FillSerialRequest(LinkRequest& r, const RequestWaits& w)
{
    const CommContext& ctx = commContext();
    const AppSettings& s = appSettings();
    if (r.slot >= 0 && r.slot < deviceList().capacity())
        r.busAddress = deviceList().slot(r.slot).intAddress;
    r.separateSelection = ctx.intSeparateSelection != 0;
    r.blockCheck = s.intBlockcheck == 1;
    r.longAnswer = SerialIsLongAnswerCommand(r.command) == kTrue;
    r.timeoutMs = w.answer;
    r.selectTimeoutMs = w.select;
    // A long command replaces both waits by one computed with the long flag. The value is assigned
    // after the computation, so if that raises an error both waits set above stay in force.
    if (SerialIsLongCommand(r.command)) {
        TrapErrorsHandled(
            [&] {
                const int32_t raised = fkt_SerialAnswerTimeout(w.timingMode, s.intBaudrate, kTrue);
                r.timeoutMs = raised;
                r.selectTimeoutMs = raised;
            },
            [](const RuntimeError&) {});
    }
    // On the serial bus a request has one attempt and no repeats; this overwrites what makeRequest
    // worked out for a UDP query.
    r.firstRepeatMs = 0;
    r.repeatMs = 0;
    r.attempts = 1;
}

// Declared ahead because both MakeLinkRequest overloads call it, while its body follows them.
LinkRequest makeRequest(int16_t slot, const QString& command, const RequestWaits& waits);

}  // namespace

// Uses the waits that stand in CommContext at the moment of the call; a later change of the timing
// mode does not reach the request.
LinkRequest MakeLinkRequest(int16_t slot, const QString& command) { return makeRequest(slot, command, currentWaits()); }

// Computes the waits for the given mode instead of taking those in CommContext, with the same
// value for answer and selection. If the computation raises an error, the current waits are kept.
LinkRequest MakeLinkRequest(int16_t slot, const QString& command, int16_t timingMode)
{
    RequestWaits waits = currentWaits();
    TrapErrorsHandled(
        [&] {
            // A baud-rate index outside the table counts as the 9600 the port opens with.
            const int16_t baud = appSettings().intBaudrate;
            const int32_t answer = fkt_SerialAnswerTimeout(timingMode, SerialBaseTimeout(baud) > 0 ? baud : int16_t{5}, 0);
            waits = {answer, answer, timingMode};
        },
        [](const RuntimeError&) {});
    return makeRequest(slot, command, waits);
}

namespace {

// Fills the request with the UDP values first and lets FillSerialRequest overwrite some of them
// when the link is not on Ethernet. The settings are copied, so a request that waits in a queue
// still goes out with the time-outs and port it was made with.
LinkRequest makeRequest(int16_t slot, const QString& command, const RequestWaits& waits)
{
    const CommContext& ctx = commContext();
    const AppSettings& s = appSettings();
    LinkRequest r;
    r.slot = slot;
    r.command = command;
    // A port outside the range becomes 0, which startNext ends with kLinkFailed. A plain cast
    // would wrap instead: 70000 would turn into port 4464.
    r.port = s.lngIpPort >= 0 && s.lngIpPort <= 65535 ? static_cast<quint16>(s.lngIpPort) : 0;
    if (slot >= 0 && slot < deviceList().capacity()) {
        const DeviceSlot& station = deviceList().slot(slot);
        r.serialNo = station.strSerialNo;
        TrapErrorsHandled(
            [&] {
                const QHostAddress address(NormaliseStationIp(station.strIpAddress));
                bool v4 = false;
                const quint32 ipv4 = address.toIPv4Address(&v4);
                if (v4 && ipv4 != 0)
                    r.address = QHostAddress(ipv4).toString();
            },
            [](const RuntimeError&) {});
    }
    const CommandMarks marks = MarksOf(command);
    r.query = IsEthernetQuery(command);
    r.scramble = ShouldScramblePayload(marks, s.bytEncryptIpCommands);
    const double factor = s.sngTimeoutFactor;
    const bool longAnswer = SerialIsLongAnswerCommand(command) == kTrue;
    if (r.query) {
        // A long-answer query gets 6 seconds on top: an ordinary wait of 1000 ms becomes 7000 ms.
        r.timeoutMs = waits.answer + (longAnswer ? 6000 : 0);
        r.repeatMs = Factored(factor, longAnswer ? kEthernetLongRepeatMs : kEthernetFirstRepeatMs);
        r.firstRepeatMs = r.repeatMs;
        if (marks.info || marks.iden || marks.buid) {
            // Several instruments may answer an identification: no repeat sooner than this.
            const int32_t least = Factored(s.sngTimeoutFactor, 200.0);
            // With a time-out factor of 1.5 the least wait is 300 ms: a shorter repeat is raised
            // to it, a longer one stays.
            r.repeatMs = std::max(r.repeatMs, least);
            r.firstRepeatMs = std::max(r.firstRepeatMs, least);
        }
        // A setting of 0 or less still gives one attempt.
        r.attempts = static_cast<int16_t>(std::max<int>(1, s.intTimeoutRetries));
    } else {
        // "MAST!" waits 1000 ms for its acknowledgement.
        r.timeoutMs = command.left(6).toUpper().startsWith(QLatin1String("MAST!")) ? 1000 : waits.answer;
        // A set command is sent once; startAttempt and deadlinePassed ask again for queries alone.
        r.attempts = 1;
    }
    // Must come after the UDP values, since it replaces the waits, repeats and attempts set above.
    if (!IsOnEthernet())
        FillSerialRequest(r, waits);
    r.deviceKind = appPaths().strDeviceKind;
    r.masterHostIp = ctx.strMasterHostIp;
    r.reportTimeouts = ctx.intReportTimeouts;
    r.multiAnswerOk = ctx.intMultiAnswerOk;
    return r;
}

}  // namespace

/// One request: what it sent, what came back, its timers.
struct LinkExchangeCore::Exchange {
    LinkRequestId id = 0;
    LinkRequest request;
    Station* station = nullptr;
    EthernetExchange exchange;                 ///< the texts of its outcome; the number of its newest request
    // startAttempt fills either this or ack, depending on the request. Both are empty while the
    // request is queued or was turned down before its first attempt, so settle has to allow for
    // that.
    std::optional<EthernetQueryAnswers> answers;  ///< a query's
    std::optional<EthernetAckJudge> ack;       ///< a set command's
    EthernetRequestNumbers numbers;            ///< the numbers of the requests of its attempt
    // Compared with EthernetStationNumbersGeneration(): once the two differ, the held numbers
    // belong to a store that is gone and must not be settled.
    int numbersGeneration = -1;                ///< the stations' numbers they belong to
    QByteArray rx;                             ///< its datagrams not yet judged
    int attempt = 0;                           ///< attempts made before this one
    int32_t step = 0;                          ///< the wait before the next repeat
    int heard = 0;                             ///< replies heard when the repeat was planned
    bool inFlight = false;
    // While set, the exchange takes no replies and its timer handlers do nothing.
    bool ending = false;                       ///< its end is on its way (finishSoon)
    QTimer repeat;
    QTimer deadline;
};

/// One station (an address and port): its requests in the order submitted, the first in flight.
struct LinkExchangeCore::Station {
    QString address;
    quint16 port = 0;
    quint32 ipv4 = 0;
    // Cached from the shared store and valid only while generation matches the store's; numbersOf
    // renews both together.
    EthernetStationNumbers* numbers = nullptr;
    int generation = -1;
    std::deque<std::unique_ptr<Exchange>> queue;
};

LinkExchangeCore::LinkExchangeCore(QObject* parent) : QObject(parent), m_dropEnded(new QTimer(this))
{
    m_dropEnded->setSingleShot(true);
    connect(m_dropEnded, &QTimer::timeout, this, [this] { m_ended.clear(); });
}

LinkExchangeCore::~LinkExchangeCore()
{
    // Requests in flight stop waiting: their numbers whose answers are missing stay held.
    for (auto& [key, station] : m_stations)
        for (auto& x : station->queue)
            if (x->inFlight)
                settle(*x);
}

// With readsItself the core takes datagrams off the socket on DataArrival; without it, whoever
// reads the socket must hand them over. An unchanged setting returns at once, so this may be
// called before each submit without connecting anew.
void LinkExchangeCore::setSocket(Socket* socket, bool readsItself)
{
    if (m_socket == socket && static_cast<bool>(m_reading) == readsItself)
        return;
    disconnect(m_reading);
    m_reading = {};
    m_socket = socket;
    if (socket && readsItself)
        m_reading = connect(socket, &Socket::DataArrival, this, [this](int32_t) { readDatagrams(); });
}

// Queues the request and starts it at once if its station is idle. A request that cannot be sent
// ends through finishSoon, so the caller has the id before finished arrives for it.
LinkRequestId LinkExchangeCore::submit(const LinkRequest& request)
{
    auto made = std::make_unique<Exchange>();
    Exchange& x = *made;
    x.id = ++m_nextId;
    x.request = request;
    x.repeat.setSingleShot(true);
    x.deadline.setSingleShot(true);
    // The handlers hold a reference to the exchange. It stays at the same heap address while its
    // unique_ptr moves from the queue to m_ended, and the timers are its members, so they end with
    // it.
    connect(&x.repeat, &QTimer::timeout, this, [this, &x] { repeatDue(x); });
    connect(&x.deadline, &QTimer::timeout, this, [this, &x] { deadlinePassed(x); });
    EthernetExchange& e = x.exchange;
    e.command = request.command;
    e.sentCommand = request.command;
    e.serialNo = request.serialNo;
    e.key = ScramblerKeyFor(request.serialNo);
    e.deviceKind = request.deviceKind;
    e.masterHostIp = request.masterHostIp;
    e.reportTimeouts = request.reportTimeouts;
    e.multiAnswerOk = request.multiAnswerOk;
    e.traced = CoreTraceOn();
    Station& station = stationOf(request);
    x.station = &station;
    // Lets cancel, pending and the posted end of finishSoon find the request by its id.
    m_where[x.id] = &station;
    station.queue.push_back(std::move(made));
    startNext(station);
    return x.id;
}

LinkExchangeCore::Station& LinkExchangeCore::stationOf(const LinkRequest& request)
{
    // The address as the socket gives a sender's: the numbers are those of the blocking exchange.
    QHostAddress address(request.address);
    bool v4 = false;
    const quint32 ipv4 = address.toIPv4Address(&v4);
    const QString text = v4 && ipv4 != 0 ? QHostAddress(ipv4).toString() : QString();
    const QString key = text + QLatin1Char(':') + QString::number(request.port);
    std::unique_ptr<Station>& s = m_stations[key];
    if (!s) {
        s = std::make_unique<Station>();
        s->address = text;
        s->port = request.port;
        s->ipv4 = v4 ? ipv4 : 0;
    }
    return *s;
}

// Looks the store up again after its generation has changed, since the cached pointer then no
// longer holds. Gives nullptr for a station without a usable IPv4 address.
EthernetStationNumbers* LinkExchangeCore::numbersOf(Station& station)
{
    if (station.ipv4 == 0)
        return nullptr;
    if (!station.numbers || station.generation != EthernetStationNumbersGeneration()) {
        station.numbers = &ethernetStationNumbers(station.address, station.port);
        station.generation = EthernetStationNumbersGeneration();
    }
    return station.numbers;
}

// Sends the front request unless it is already in flight. inFlight is set before the checks, so a
// request waiting for its posted failure keeps its place and the next one does not overtake it.
void LinkExchangeCore::startNext(Station& station)
{
    if (station.queue.empty() || station.queue.front()->inFlight)
        return;
    Exchange& x = *station.queue.front();
    x.inFlight = true;
    Socket* socket = m_socket.data();
    if (!socket || socket->State() != CSocketMaster::sckOpen || socket->Protocol() != CSocketMaster::sckUDPProtocol
        || MarksOf(x.request.command).ipex) {
        // No socket to send from, or a broadcast (which goes the blocking way, to whoever answers).
        finishSoon(x, kLinkInterfaceUnusable);
        return;
    }
    if (station.ipv4 == 0 || station.port == 0) {
        finishSoon(x, kLinkFailed);
        return;
    }
    startAttempt(x);
}

void LinkExchangeCore::startAttempt(Exchange& x)
{
    x.rx.clear();
    x.heard = 0;
    x.step = x.request.repeatMs;
    // 0 means that no request of this attempt has gone out; it stays 0 when sendRequest finds no
    // free number.
    x.exchange.sequence = 0;
    // Comes before the judge is made, because the judge is built from x.exchange, which by then
    // carries the number just sent.
    sendRequest(x);
    if (x.request.query)
        x.answers.emplace(x.exchange);
    else
        x.ack.emplace(x.exchange);
    x.deadline.start(std::max(0, x.request.timeoutMs));
    // A first repeat that would not fall before the deadline is not planned.
    if (x.request.query && x.request.firstRepeatMs > 0 && x.request.firstRepeatMs < x.request.timeoutMs)
        x.repeat.start(x.request.firstRepeatMs);
}

// Sends the command under a fresh number. When none is free, x.exchange.sequence stays as it was,
// by which repeatDue sees that nothing went out.
void LinkExchangeCore::sendRequest(Exchange& x)
{
    Station& station = *x.station;
    EthernetStationNumbers* numbers = numbersOf(station);
    if (x.numbersGeneration != EthernetStationNumbersGeneration()) {
        // The stations' numbers were made anew: those of its requests so far are gone with them.
        x.numbers = {};
        x.numbersGeneration = EthernetStationNumbersGeneration();
    }
    // A station without a store counts as having no free number, so numbers is not null beyond the
    // check below.
    const uint8_t sequence = numbers ? numbers->Choose() : 0;
    if (sequence == 0) {
        // Every number of the station awaits or misses its answer: the request goes without one
        // (nothing is sent); its next repeat tries again.
        ++m_counts.unnumbered;
        if (CoreTraceOn())
            sub_SerialTraceWrite(DayNow(), DayNow(), QStringLiteral("S1-NONR"), x.request.command, x.request.slot);
        return;
    }
    BuildRequestDatagramInto(m_datagram, x.request.command, sequence, x.request.scramble, x.exchange.key);
    // What arrived before the request left is told by its arrival stamp (EthernetStationNumbers::Arrived).
    const qint64 leftAt = PlatformDatagramStampsArrivals() ? PlatformDatagramClockNow() : 0;
    Socket& socket = *m_socket;
    // If the direct send is refused, the socket's own remote host and port are set and SendData is
    // tried. An error there is dropped and the number still counts as sent: the request is then
    // treated like a lost datagram, left to the repeat or the deadline.
    if (!socket.SendDatagramTo(m_datagram, station.ipv4, station.port)) {
        TrapErrorsHandled(
            [&] {
                socket.setRemoteHost(station.address);
                socket.setRemotePort(station.port);
                socket.SendData(m_datagram);
            },
            [](const RuntimeError&) {});
    }
    // leftAt was read before sending, so that a quick answer does not bear an earlier stamp than
    // its request; it is 0 where arrivals are not stamped.
    numbers->Sent(sequence, leftAt);
    // The exchange keeps the number alongside those of its earlier requests, so a slow answer to
    // the first request still counts after a repeat.
    x.numbers.Add(numbers, sequence);
    x.exchange.sequence = sequence;
    ++m_counts.sent;
    if (x.request.slot >= 0 && x.request.slot < deviceList().capacity())
        SetReservationExpiryAt(x.request.slot, DayNow());
    if (CoreTraceOn())
        sub_SerialTraceWrite(DayNow(), DayNow(), QStringLiteral("S1-TCP"),
                             QStringLiteral("%1").arg(sequence, 3) + QLatin1Char(' ') + x.request.command, x.request.slot);
}

// Asks again while nothing new has been heard, doubling the wait each time. With a repeat of 300
// ms and a time-out of 1000 ms, a silent station is asked at about 0, 300 and 900 ms; the next
// step of 1200 ms no longer fits into the 100 ms left.
void LinkExchangeCore::repeatDue(Exchange& x)
{
    if (!x.inFlight || x.ending || !x.answers)
        return;
    const int remaining = x.deadline.remainingTime();
    if (x.answers->Heard() != x.heard) {
        // While the blocks of an answer keep coming, nothing is asked again.
        x.heard = x.answers->Heard();
    } else {
        const uint8_t before = x.exchange.sequence;
        sendRequest(x);
        // The judge hears of a repeat only if one went out; the wait doubles either way.
        if (x.exchange.sequence != before)
            x.answers->Repeated(x.exchange);
        x.step *= 2;
    }
    if (x.step > 0 && x.step < x.deadline.remainingTime() && remaining > 0)
        x.repeat.start(x.step);
}

// Ends the request, or starts another attempt for a query still undecided. With 3 attempts,
// x.attempt runs 0, 1, 2, so a silent station takes up to three full time-outs.
void LinkExchangeCore::deadlinePassed(Exchange& x)
{
    if (!x.inFlight || x.ending)
        return;
    x.repeat.stop();
    if (x.request.query) {
        EthernetQueryAnswers& a = *x.answers;
        a.Take(x.rx);
        const EthernetAnswerCollector& collector = a.Collector();
        // Several answers or an unfit one are a result too: only silence or an incomplete answer
        // earns another attempt.
        const bool decided = a.Decided() || collector.SeveralAnswers() || a.Unfit().has_value();
        if (!decided && x.attempt + 1 < x.request.attempts) {
            // Another attempt with fresh numbers; those of this one whose answers are missing stay held.
            ++x.attempt;
            settle(x);
            startAttempt(x);
            return;
        }
        // When this is true, x has already left its queue and must not be touched again.
        if (judge(x))
            return;
        // A complete answer wins over an unfit one, and the time-out is reported only when there
        // is neither.
        if (collector.SeveralAnswers())
            finish(x, collector.Several());
        else if (!collector.Complete() && !a.Unfit())
            finish(x, collector.TimedOut());
        else
            finish(x, collector.Complete() ? collector.Join() : *a.Unfit());
        return;
    }
    // An acknowledgement still waiting in rx is taken before the time-out is declared.
    EthernetAckJudge& ack = *x.ack;
    ack.TakeReplies(x.rx);
    finish(x, ack.Decided() ? ack.Outcome() : ack.TimedOut());
}

// Passes the received datagrams to the query's or the set command's judge and finishes the request
// once it is decided. True means that x has ended; the caller must not use it further.
bool LinkExchangeCore::judge(Exchange& x)
{
    if (x.request.query) {
        EthernetQueryAnswers& a = *x.answers;
        a.Take(x.rx);
        const EthernetAnswerCollector& collector = a.Collector();
        // Tested before Decided, so that several answers are reported as such and not joined into
        // one.
        if (collector.SeveralAnswers()) {
            finish(x, collector.Several());
            return true;
        }
        if (a.Decided()) {
            finish(x, collector.Join());
            return true;
        }
        return false;
    }
    if (!x.ack->TakeReplies(x.rx))
        return false;
    finish(x, x.ack->Outcome());
    return true;
}

// Closes the account of the attempt's numbers. Those whose answers are missing stay held, so that
// a late reply is not mistaken for the answer to a newer request.
void LinkExchangeCore::settle(Exchange& x)
{
    if (x.numbersGeneration != EthernetStationNumbersGeneration()) {
        x.numbers = {};
        return;
    }
    // A query's judge knows which numbers were answered; for a set command the acknowledgement
    // settles them all alike. With neither judge, each number counts as unanswered.
    if (x.answers)
        x.answers->Settle(x.numbers);
    else if (x.ack)
        x.numbers.Settle([&](uint8_t) { return x.ack->Acknowledged(); });
    else
        x.numbers.Settle([](uint8_t) { return false; });
}

// Turns the judge's result into a LinkOutcome. The answer text is handed over only with kLinkDone;
// the error and report fields are filled in either case.
void LinkExchangeCore::finish(Exchange& x, EthernetOutcome o)
{
    x.repeat.stop();
    x.deadline.stop();
    // Must precede endAndEmit, which starts the station's next request and so chooses from the
    // same numbers.
    settle(x);
    LinkOutcome outcome;
    outcome.status = o.result;
    if (o.result == kLinkDone)
        outcome.answer = std::move(o.answer);
    outcome.errorNo = o.lastErrorNo;
    outcome.errorText = o.lastErrorText;
    outcome.rejected = o.setRejected;
    outcome.report = o.report;
    outcome.reportText = o.reportText;
    outcome.reportNumber = o.reportNumber;
    if (CoreTraceOn())
        for (const auto& [tag, text] : o.traces)
            sub_SerialTraceWrite(DayNow(), DayNow(), tag, text, x.request.slot);
    endAndEmit(x, std::move(outcome));
}

// Takes the exchange out of its queue, starts the next one and emits finished. x must still be in
// its station's queue, and its timers must be stopped or never started.
void LinkExchangeCore::endAndEmit(Exchange& x, LinkOutcome outcome)
{
    Station& station = *x.station;
    const LinkRequestId id = x.id;
    auto at = std::find_if(station.queue.begin(), station.queue.end(), [&](const auto& p) { return p.get() == &x; });
    std::unique_ptr<Exchange> ended = std::move(*at);
    station.queue.erase(at);
    m_where.erase(id);
    ended->inFlight = false;
    retireLater(std::move(ended));
    // The station's next request leaves before the caller hears of this one's end.
    startNext(station);
    // A slot connected to finished may delete the core; m_finishing is cleared only if the core is
    // still there.
    const QPointer<LinkExchangeCore> alive(this);
    m_finishing = std::move(outcome);
    emit finished(id, m_finishing.status, m_finishing.answer);
    if (alive)
        m_finishing = {};
}

// Keeps an ended exchange alive until control is back in the event loop. Its end is often reached
// from its own deadline timer's handler, and destroying that timer there would pull it away from
// under the running signal.
void LinkExchangeCore::retireLater(std::unique_ptr<Exchange> x)
{
    m_ended.push_back(std::move(x));
    if (!m_dropEnded->isActive())
        m_dropEnded->start(0);
}

// Ends an unsent request from the event loop rather than inside submit. The posted call carries
// the id, not the exchange, because a cancel may remove the exchange first; with the core as
// context, the call is dropped if the core goes.
void LinkExchangeCore::finishSoon(Exchange& x, int16_t status)
{
    x.ending = true;
    const LinkRequestId id = x.id;
    QTimer::singleShot(0, this, [this, id, status] {
        const auto where = m_where.find(id);
        if (where == m_where.end())
            return;  // cancelled meanwhile
        Station& station = *where->second;
        for (auto& p : station.queue)
            if (p->id == id) {
                LinkOutcome outcome;
                outcome.status = status;
                endAndEmit(*p, std::move(outcome));
                return;
            }
    });
}

// Withdraws a request without emitting finished. False means that the id is unknown or has already
// ended.
bool LinkExchangeCore::cancel(LinkRequestId id)
{
    const auto where = m_where.find(id);
    if (where == m_where.end())
        return false;
    Station& station = *where->second;
    m_where.erase(where);
    const auto at = std::find_if(station.queue.begin(), station.queue.end(), [&](const auto& p) { return p->id == id; });
    if (at == station.queue.end())
        return false;
    std::unique_ptr<Exchange> x = std::move(*at);
    station.queue.erase(at);
    if (x->inFlight) {
        x->repeat.stop();
        x->deadline.stop();
        settle(*x);
        x->inFlight = false;
    }
    retireLater(std::move(x));
    // Sends something only if the front was removed; when a request further back was cancelled,
    // the one in flight makes this return at once.
    startNext(station);
    return true;
}

// True for queued requests as well as the one in flight; within finished the ended request is no
// longer pending.
bool LinkExchangeCore::pending(LinkRequestId id) const { return m_where.count(id) != 0; }

int LinkExchangeCore::pendingCount() const { return static_cast<int>(m_where.size()); }

// Counts at most one request per station, including one whose failure is posted but not yet
// delivered.
int LinkExchangeCore::inFlightCount() const
{
    int n = 0;
    for (const auto& [key, station] : m_stations)
        n += !station->queue.empty() && station->queue.front()->inFlight ? 1 : 0;
    return n;
}

// Finds the station by the identity of its number store, ignoring pointers cached under an older
// generation. A request whose end is already posted is not offered replies.
LinkExchangeCore::Exchange* LinkExchangeCore::inFlightAt(const EthernetStationNumbers& numbers) const
{
    const int generation = EthernetStationNumbersGeneration();
    for (const auto& [key, station] : m_stations) {
        if (station->numbers != &numbers || station->generation != generation || station->queue.empty())
            continue;
        Exchange* x = station->queue.front().get();
        return x->inFlight && !x->ending ? x : nullptr;
    }
    return nullptr;
}

// Gives a reply to the exchange that holds its number. False leaves the datagram to the caller to
// count.
bool LinkExchangeCore::takeAwaited(EthernetStationNumbers& station, int sequence, const QByteArray& bytes)
{
    Exchange* x = inFlightAt(station);
    if (!x || x->numbersGeneration != EthernetStationNumbersGeneration() || !x->numbers.Holds(&station, sequence))
        return false;
    ++m_counts.taken;
    x->rx.append(bytes);
    // The exchange may end in here, so x is not used afterwards.
    judge(*x);
    return true;
}

// The reply bears no number, so it is credited to whatever request the sender has in flight.
bool LinkExchangeCore::takeBusy(const EthernetStationNumbers& station, const QByteArray& bytes)
{
    Exchange* x = inFlightAt(station);
    if (!x || bytes != kCoreBusyReply)
        return false;
    ++m_counts.taken;
    x->rx.append(bytes);
    judge(*x);
    return true;
}

void LinkExchangeCore::readDatagrams()
{
    Socket* socket = m_socket.data();
    if (!socket)
        return;
    QByteArray bytes;
    // Judging a datagram can emit finished, whose slots may take the socket away; m_socket is
    // therefore tested again before each read.
    while (m_socket && socket->TakeDatagram(bytes))
        datagramArrived(bytes, socket->RemoteHostIPv4(), static_cast<quint16>(socket->RemotePort()), socket->LastArrival());
}

// Sorts a datagram by sender, then by number, then by what the station's store says of that
// number. It ends up in one of the counts: foreign, unasked, early, late or taken.
void LinkExchangeCore::datagramArrived(const QByteArray& bytes, quint32 from, quint16 port, qint64 arrival)
{
    EthernetStationNumbers* station = findEthernetStationNumbers(from, port);
    if (!station) {
        ++m_counts.foreign;
        return;
    }
    const int sequence = ReplySequence(bytes);
    if (sequence < 1 || sequence > 255) {
        // No number: only the station's "BUSY" to its request in flight.
        if (!takeBusy(*station, bytes))
            ++m_counts.unasked;
        return;
    }
    // Read before Arrived, which may change the state. A number that was awaited and yet is judged
    // Unasked came in before its request left, and counts as early.
    const bool wasAwaited = station->Awaited(static_cast<uint8_t>(sequence));
    switch (station->Arrived(sequence, arrival)) {
    case EthernetReplyKind::Awaited:
        if (!takeAwaited(*station, sequence, bytes))
            ++m_counts.unasked;  // awaited by an exchange on another socket: not this one's answer
        return;
    case EthernetReplyKind::Late:
        ++m_counts.late;
        return;
    case EthernetReplyKind::Unasked:
        ++(wasAwaited ? m_counts.early : m_counts.unasked);
        return;
    }
}

}  // namespace tormelle
