#include "link/modEthernetLink.h"

#include "link/CommContext.h"
#include "link/LinkExchangeCore.h"
#include "link/LinkTransport.h"
#include "link/LinkWindows.h"
#include "link/modEthernetAnswer.h"
#include "link/modEthernetNumbers.h"
#include "link/modEthernetQueryAnswers.h"
#include "link/modEthernetSearchAnswers.h"
#include "link/modLinkResults.h"
#include "link/modLinkText.h"
#include "link/modLinkWait.h"
#include "link/modSerialError.h"
#include "link/modSerialTrace.h"
#include "link/modSocketMaster.h"
#include "link/modSocketPlatform.h"
#include "link/modUdpDatagram.h"
#include "platform/PlatformDatagramSocket.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "toolbox/AppPaths.h"
#include "toolbox/clsTimevalue.h"
#include "toolbox/modByteArray.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFile.h"
#include "toolbox/modFormatAddress.h"
#include "toolbox/modFormatReply.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"
#include "toolbox/modTools.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QVarLengthArray>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tormelle {

namespace {

const QString kTcpSearchFile = QStringLiteral("TcpSearch.txt");
constexpr int kSocketNotBound = 10022;  ///< "Invalid argument.": not bound, and no failure on record

int32_t Now() { return Timevalue().GetCurrentTimevalueInMs(); }

/// `ms` after the clock value `now`.
int32_t DeadlineAfter(int32_t ms, int32_t now)
{
    return static_cast<int32_t>((static_cast<int64_t>(now) + ms) % clsTimevalue::kMsPerDay);
}

int32_t DeadlineAfter(int32_t ms) { return DeadlineAfter(ms, Now()); }

bool Passed(int32_t deadline) { return LinkMsUntil(deadline) < 0; }
/// The same at the clock value `now`, read once for the step that asks.
bool Passed(int32_t deadline, int32_t now) { return LinkMsUntil(deadline, now) < 0; }

/// The waits that follow [INTERFACE] TimeoutFactor [ms], each worked out as its wait has always been,
/// once per factor: every query asks for them.
struct FactorWaits {
    float factor = 0;
    bool known = false;
    int32_t pollWait = 0;          ///< kEthernetPollWaitMs (the factor as a double)
    int32_t firstRepeat = 0;       ///< kEthernetFirstRepeatMs
    int32_t longRepeat = 0;        ///< kEthernetLongRepeatMs
    int32_t leastRepeat = 0;       ///< kEthernetLeastRepeatMs, 1 at least
    int32_t asidePrompt = 0;       ///< kEthernetAsidePromptMs (the factor as it is stored), 1 at least
    int32_t identityPause = 0;     ///< 200 ms
};

const FactorWaits& factorWaits()
{
    static FactorWaits w;
    const float stored = appSettings().sngTimeoutFactor;
    if (w.known && w.factor == stored)
        return w;
    const double factor = stored;
    w.pollWait = static_cast<int32_t>(RoundHalfEven(factor * kEthernetPollWaitMs));
    w.firstRepeat = static_cast<int32_t>(RoundHalfEven(factor * kEthernetFirstRepeatMs));
    w.longRepeat = static_cast<int32_t>(RoundHalfEven(factor * kEthernetLongRepeatMs));
    w.leastRepeat = std::max(1, static_cast<int32_t>(RoundHalfEven(factor * kEthernetLeastRepeatMs)));
    w.asidePrompt = std::max(1, static_cast<int32_t>(RoundHalfEven(stored * kEthernetAsidePromptMs)));
    w.identityPause = static_cast<int32_t>(RoundHalfEven(stored * 200.0));
    w.factor = stored;
    w.known = true;
    return w;
}

bool TraceOn() { return communicationTrace().bytTraceOn != 0; }

/// The lines that follow a binding: time, remote and local side of the socket.
QString SocketLines(Socket& socket)
{
    const QString crlf = kLineBreak;
    return QStringLiteral("Time: ") + fkt_FileGetLogTimeStamp() + crlf + QStringLiteral("RemoteHost: ")
        + socket.RemoteHost() + crlf + QStringLiteral("RemoteHostIP: ") + socket.RemoteHostIP() + crlf
        + QStringLiteral("RemotePort: ") + QString::number(socket.RemotePort()) + crlf + QStringLiteral("LocaleHostName: ")
        + socket.LocalHostName() + crlf + QStringLiteral("LocalIP: ") + socket.LocalIP() + crlf
        + QStringLiteral("LocalPort: ") + QString::number(socket.LocalPort()) + crlf;
}

void WriteBroadcastLines(Socket& socket)
{
    const QString crlf = kLineBreak;
    sub_EthernetAppendTcpSearch(crlf + QStringLiteral("*** OPEN WINSOCK *** ") + crlf + SocketLines(socket) + QStringLiteral("***")
                    + crlf);
}

void WriteStationLines(Socket& socket, int attempt)
{
    const QString crlf = kLineBreak;
    sub_EthernetAppendTcpSearch(crlf + QStringLiteral("*** OPEN WINSOCK *** ") + crlf + QStringLiteral("NetworkAdapterMacAddress: ")
                    + appSettings().strNetworkAdapterMac + crlf + QStringLiteral("NetworkAdapterIpAddress: ")
                    + commContext().strAdapterIp + crlf + SocketLines(socket) + QStringLiteral("BindRepeats: ")
                    + QString::number(attempt) + crlf + QStringLiteral("*** ************ *** ") + crlf);
}

/// Makes `x` the exchange of the request sent last to the slot's station (`sentCommand` as sent);
/// a text that `x` holds already stays as it is.
void FillExchange(EthernetExchange& x, int16_t slot, const QString& sentCommand)
{
    const CommContext& ctx = commContext();
    const DeviceSlot& station = deviceList().slot(slot);
    KeepText(x.command, ctx.strLastCommand);
    KeepText(x.sentCommand, sentCommand);
    x.sequence = ctx.bytUdpSequence;
    if (!x.serialNo.isSharedWith(station.strSerialNo) || x.serialNo.constData() != station.strSerialNo.constData()
        || x.serialNo.size() != station.strSerialNo.size())
        x.key = ScramblerKeyFor(station.strSerialNo);
    KeepText(x.serialNo, station.strSerialNo);
    KeepText(x.caption, station.strCaption);
    KeepText(x.deviceKind, appPaths().strDeviceKind);
    KeepText(x.masterHostIp, ctx.strMasterHostIp);
    x.reportTimeouts = ctx.intReportTimeouts;
    x.multiAnswerOk = ctx.intMultiAnswerOk;
    x.traced = TraceOn();
}

EthernetExchange MakeExchange(int16_t slot, const QString& sentCommand)
{
    EthernetExchange x;
    FillExchange(x, slot, sentCommand);
    return x;
}

/// Puts an outcome into the link's state, the trace and, where asked, the error reporter.
int16_t Apply(const EthernetOutcome& o, int16_t slot, int32_t deadline, const QString& rejectedCommand)
{
    CommContext& ctx = commContext();
    ctx.intTransferActive = kFalse;
    if (o.report)
        sub_SerialShowError(o.reportText, o.reportNumber, 0);
    if (o.setRejected) {
        ctx.intCommandRejected = kTrue;
        ctx.strRejectedCommand = rejectedCommand;
    }
    if (o.clearRejected) {
        ctx.intCommandRejected = kFalse;
        ctx.strRejectedCommand.clear();
    }
    if (!o.lastErrorKept) {
        ctx.intLastErrorNo = o.lastErrorNo;
        KeepText(ctx.strLastErrorText, o.lastErrorText);
    }
    if (o.clearRxBuffer)
        ctx.arrRxBytes.clear();
    if (TraceOn())
        for (const auto& [tag, text] : o.traces)
            sub_SerialTraceWrite(Now(), deadline, tag, text, slot);
    return o.result;
}

void TakeWaitingDatagrams(Socket& socket);

/// Waits up to `ms` milliseconds (negative: a brief moment) at the instrument socket for a datagram
/// when none waits, and takes what has arrived into the receive handler at once.
void AwaitDatagrams(Socket& socket, int ms)
{
    if (socket.AwaitDatagramsToRead(ms))
        TakeWaitingDatagrams(socket);
}

/// Whether the answers of late came only once the pending events had run: a peer that answers from
/// this process's own event loop. Then a wait sleeps in the event loop, which serves that peer, as
/// long as it lasts; every kEventsFirstProbe-th wait blocks on the socket all the same, to find out
/// whether that still holds.
struct AnswerHabit {
    bool eventsFirst = false;
    int waits = 0;
};
constexpr int kEventsFirstProbe = 64;

AnswerHabit& answerHabit()
{
    static AnswerHabit habit;
    return habit;
}

/// The wait of one exchange for its answer: it blocks on the instrument socket until a datagram
/// arrives or the deadline passes, and lets the pending events (window messages, timers, other
/// sockets) run every kLinkEventsEveryMs, not at every datagram. A look at the socket is one receive
/// that waits (where the system can bound it finely enough), so an answer that comes at once costs
/// the send and that receive. The datagrams taken go to the socket's receive handler at once, as
/// from the event loop.
class AnswerWait {
public:
    using Clock = std::chrono::steady_clock;

    /// `rx` is the buffer the answer's datagrams go to.
    explicit AnswerWait(const QByteArray& rx = commContext().arrRxBytes) : AnswerWait(rx, Clock::now()) {}
    /// The same for a wait that began at `start` (just read off the steady clock).
    AnswerWait(const QByteArray& rx, Clock::time_point start) : m_rx(rx)
    {
        AnswerHabit& habit = answerHabit();
        m_eventsFirst = habit.eventsFirst && ++habit.waits % kEventsFirstProbe != 0;
        m_eventsDue = start + std::chrono::milliseconds(kLinkEventsEveryMs);
    }

    /// A wait also ends by this time of the steady clock, whatever the clock of the day says.
    void LimitTo(Clock::time_point limit) { m_limit = limit; }

    /// Waits until the receive buffer grows or the deadline passes.
    void Next(int32_t deadline) { Next(deadline, Now()); }
    /// The same, the clock of the day just read by the caller.
    void Next(int32_t deadline, int32_t now)
    {
        Next(deadline, now, m_limit != Clock::time_point::max() ? Clock::now() : Clock::time_point());
    }
    /// The same, the clocks just read by the caller: `now` the clock of the day, `steadyNow` the
    /// steady one.
    void Next(int32_t deadline, int32_t dayNow, Clock::time_point steadyNow)
    {
        const QByteArray& rx = m_rx;
        const qsizetype before = rx.size();
        if (LinkMsUntil(deadline, dayNow) < 0)
            return;
        if (m_limit != Clock::time_point::max()) {
            if (steadyNow >= m_limit)
                return;
            const auto left = static_cast<int32_t>(std::chrono::ceil<std::chrono::milliseconds>(m_limit - steadyNow).count());
            if (LinkMsUntil(deadline, dayNow) > left)
                deadline = DeadlineAfter(left, dayNow);
        }
        Socket& socket = *fkt_FormatGetWinsock();
        const int handle = socket.SocketHandle();
        if (handle == -1 || socket.State() != CSocketMaster::sckOpen) {
            LinkWaitFor(&ethernetArrival(), &EthernetArrival::arrived, deadline, [&] { return rx.size() != before; });
            return;
        }
        const auto arrived = [&] { return rx.size() != before; };
        if (m_eventsFirst) {
            // What a look at the socket has queued already is taken first: the events tell only
            // of what arrives at the socket from now on.
            AwaitDatagrams(socket, 0);
            if (!arrived())
                LinkWaitFor(&ethernetArrival(), &EthernetArrival::arrived, deadline, arrived);
            return;
        }
        // The first look goes by the clocks the caller has just read; each further one reads them anew.
        bool fresh = true;
        for (;;) {
            if (arrived()) {
                // An answer that came only with the events: a peer in this process.
                answerHabit().eventsFirst = m_afterEvents;
                return;
            }
            int32_t ms = fresh ? LinkMsUntil(deadline, dayNow) : LinkMsUntil(deadline);
            if (ms < 0)
                return;
            const auto now = fresh && m_limit != Clock::time_point::max() ? steadyNow : Clock::now();
            fresh = false;
            if (now >= m_limit)
                return;
            // A wait bounded by the steady clock wakes when that bound has passed, not a tick later.
            bool limitBinds = false;
            if (m_limit != Clock::time_point::max()) {
                const auto toLimit = std::chrono::ceil<std::chrono::milliseconds>(m_limit - now).count();
                if (toLimit <= ms) {
                    ms = static_cast<int32_t>(toLimit);
                    limitBinds = true;
                }
            }
            if (now >= m_eventsDue) {
                RunEvents();
                continue;
            }
            const auto untilEvents = std::chrono::ceil<std::chrono::milliseconds>(m_eventsDue - now).count();
            // One past the deadline, since a time-out counts only once the clock is beyond it.
            const int slice = static_cast<int>(std::min<int64_t>(limitBinds ? ms : ms + 1, untilEvents));
            AwaitDatagrams(socket, m_afterEvents ? 0 : slice);
            if (!arrived())
                m_afterEvents = false;
        }
    }

private:
    void RunEvents()
    {
        LinkPumpEvents();
        m_eventsDue = Clock::now() + std::chrono::milliseconds(kLinkEventsEveryMs);
        m_afterEvents = true;
    }

    const QByteArray& m_rx;
    bool m_eventsFirst = false;
    bool m_afterEvents = false;  ///< the events have just run, the socket not looked at since
    Clock::time_point m_eventsDue;
    Clock::time_point m_limit = Clock::time_point::max();
};

/// Binds the socket to the station (at most two attempts) and sets where its answers come from;
/// answers the station's IPv4 address as a number, 0 when its address is none.
quint32 BindToStation(Socket& socket, int16_t slot, bool& traceBinding)
{
    CommContext& ctx = commContext();
    const AppSettings& s = appSettings();
    const DeviceSlot& station = deviceList().slot(slot);
    // The stored address in its normal form and as an address, kept per slot: the measurement
    // pass sends to the next station every millisecond.
    struct AddressForms {
        QString stored;
        QString ip;
        QHostAddress address;
        QString text;
        quint32 ipv4 = 0;
    };
    static std::vector<AddressForms> forms;
    if (forms.size() <= static_cast<std::size_t>(slot))
        forms.resize(static_cast<std::size_t>(slot) + 1);
    AddressForms& kept = forms[static_cast<std::size_t>(slot)];
    if (kept.ip.isEmpty() || !SameText(station.strIpAddress, kept.stored)) {
        kept.stored = station.strIpAddress;
        kept.ip = NormaliseStationIp(kept.stored);
        kept.address = QHostAddress(kept.ip);
        kept.text = kept.address.toString();
        bool v4 = false;
        kept.ipv4 = kept.address.toIPv4Address(&v4);
        if (!v4)
            kept.ipv4 = 0;
    }
    // Every datagram to a station moves its reservation on by the reservation time.
    sub_CommSetReservationExpiry(slot);
    EthernetPeer& peer = ethernetPeer();
    if (socket.State() == CSocketMaster::sckOpen) {
        // Bound already (as nearly always): no binding, so the kept forms serve as they are (looked
        // up again after the socket's setters, whose errors may run a handler).
        if (!SameText(socket.RemoteHost(), kept.ip)) {
            socket.setRemoteHost(QString(kept.ip));
            socket.setRemotePort(s.lngIpPort);
        }
        const AddressForms& now = forms[static_cast<std::size_t>(slot)];
        peer.address = now.address;
        peer.addressText = now.text;
        peer.port = static_cast<quint16>(s.lngIpPort);
        peer.anySource = false;
        peer.asked = true;
        return now.ipv4;
    }
    // Copies (shared, not deep): events run below, and a nested request may grow the table.
    const QString ip = kept.ip;
    const QHostAddress address = kept.address;
    const QString addressText = kept.text;
    const quint32 ipv4 = kept.ipv4;
    // A UDP socket sends to any station from its one binding: another station only changes where
    // the datagrams go, so that measurement mode's round of stations never closes the socket (and
    // never loses what it has received).
    auto needsBinding = [&] { return socket.State() != CSocketMaster::sckOpen; };
    if (!needsBinding() && !SameText(socket.RemoteHost(), ip)) {
        socket.setRemoteHost(ip);
        socket.setRemotePort(s.lngIpPort);
    }
    for (int attempt = 1; attempt <= 2 && needsBinding(); ++attempt) {
        sub_FormatCloseWinsocks();
        LinkPumpEvents();
        socket.setRemoteHost(ip);
        socket.setRemotePort(s.lngIpPort);
        if (ctx.strAdapterIp.isEmpty() || ctx.strAdapterIp == QLatin1String("0.0.0.0"))
            ctx.strAdapterIp = fkt_ToolsGetAdapterIp(s.strNetworkAdapterMac);
        socket.Bind(s.lngIpPort, ctx.strAdapterIp);
        if (traceBinding)
            WriteStationLines(socket, attempt);
    }
    peer.address = address;
    peer.addressText = addressText;
    peer.port = static_cast<quint16>(s.lngIpPort);
    peer.anySource = false;
    peer.asked = true;
    return ipv4;
}

void BindToBroadcast(Socket& socket, bool traceBinding)
{
    const AppSettings& s = appSettings();
    if (socket.RemoteHost() != s.strBroadcastAddress || socket.State() != CSocketMaster::sckOpen) {
        sub_FormatCloseWinsocks();
        LinkPumpEvents();
        socket.setRemoteHost(s.strBroadcastAddress);
        socket.setRemotePort(s.lngIpPort);
        socket.Bind(s.lngIpPort, fkt_ToolsGetAdapterIp(s.strNetworkAdapterMac));
        if (traceBinding)
            WriteBroadcastLines(socket);
    }
    EthernetPeer& peer = ethernetPeer();
    peer.address = QHostAddress();
    peer.addressText.clear();
    peer.port = static_cast<quint16>(s.lngIpPort);
    peer.anySource = true;
    peer.asked = true;
}

/// The exchange that runs now: the answers of its requests go to the receive buffer.
EthernetRequestNumbers& currentRequests()
{
    static EthernetRequestNumbers current;
    return current;
}

/// Sends one request datagram with the next sequence number, to the station or, for a broadcast
/// command, to the broadcast address; what arrived before stays in the receive buffer. What waits
/// at the socket before it leaves is taken in first: it cannot be the answer of this request.
/// `marks`: those of the command; `exchange`: the requests of the exchange it belongs to, which
/// awaits its answer (not for a broadcast, whose answer may come from anyone).
void PutRequest(int16_t slot, const QString& command, bool broadcast, const CommandMarks& marks, EthernetRequestNumbers& exchange)
{
    CommContext& ctx = commContext();
    const AppSettings& s = appSettings();
    Socket& socket = *fkt_FormatGetWinsock();
    bool traceBinding = TraceOn();
    quint32 ipv4 = 0;
    EthernetStationNumbers* numbers = nullptr;
    uint8_t sequence = 0;
    if (broadcast) {
        BindToBroadcast(socket, traceBinding);
        sequence = NextUdpSequence(ctx.bytUdpSequence);
    } else {
        ipv4 = BindToStation(socket, slot, traceBinding);
        const EthernetPeer& peer = ethernetPeer();
        numbers = &ethernetStationNumbers(peer.addressText, peer.port);
        sequence = numbers->Choose();
        if (sequence == 0) {
            // Every number of the station awaits or misses its answer: none is used again while an
            // answer with it may still come. The request goes without one: nothing is sent, its wait
            // finds no answer (a late one frees a number for its repeat).
            ctx.bytUdpSequence = 0;
            ++ethernetDroppedDatagrams().unnumbered;
            if (TraceOn())
                sub_SerialTraceWrite(Now(), Now(), QStringLiteral("S1-NONR"), command, slot);
            return;
        }
    }
    const DeviceSlot& station = deviceList().slot(slot);
    const bool scramble = ShouldScramblePayload(marks, s.bytEncryptIpCommands);
    // Built in the room of the request before (a nested request, from events that ran while the
    // socket was bound, has given it back).
    static QByteArray spare;
    QByteArray datagram = std::move(spare);
    BuildRequestDatagramInto(datagram, command, sequence, scramble, ScramblerKeyFor(station.strSerialNo));
    ctx.bytUdpSequence = sequence;

    sub_EthernetRequireBound(socket);
    // A datagram from elsewhere may have changed the remote port on reading; requests always go
    // to the instruments' port.
    socket.setRemotePort(s.lngIpPort);
    // Where the socket stamps each datagram with its arrival, what arrived before the request left
    // is told by its stamp when it is read (EthernetStationNumbers::Arrived): no look at the socket
    // before every request.
    qint64 leftAt = 0;
    if (numbers) {
        if (PlatformDatagramStampsArrivals())
            leftAt = PlatformDatagramClockNow();
        else if (socket.AwaitDatagramsToRead(0))
            TakeWaitingDatagrams(socket);
    }
    // To a station straight to its address as a number (the remote host is that address).
    if (ipv4 == 0 || !socket.SendDatagramTo(datagram, ipv4, static_cast<quint16>(s.lngIpPort)))
        socket.SendData(datagram);
    if (numbers) {
        numbers->Sent(sequence, leftAt);
        exchange.Add(numbers, sequence);
    }
    spare = std::move(datagram);
    if (TraceOn()) {
        const int32_t start = Now();
        const int32_t end = Now();
        sub_SerialTraceWrite(start, end, QStringLiteral("S1-TCP"),
                             QStringLiteral("%1").arg(sequence, 3) + QLatin1Char(' ') + command, slot);
    }
}

/// Lets the events that are due run twice: a request that reached a peer in this process is answered,
/// and an answer that waits at the socket is taken into the receive buffer. A wait whose time is up
/// looks once more before it counts the answer as not come.
void SettleArrivals()
{
    LinkPumpEvents();
    LinkPumpEvents();
}

/// The earlier of two deadlines on the clock of the day, at the clock value `now`.
int32_t EarlierDeadline(int32_t a, int32_t b, int32_t now) { return LinkMsUntil(a, now) <= LinkMsUntil(b, now) ? a : b; }

/// The answer wait of the query sent last: its time-out, the wait before a repeat (which doubles
/// with every repeat) and the shorter wait before the first repeat when answers are known to come
/// sooner.
struct AnswerWaitPlan {
    int32_t timeout = 0;
    int32_t step = 0;
    int32_t firstStep = 0;
};
AnswerWaitPlan AnswerWaitTimes(bool identity);
bool IsIdentityQuery(const CommandMarks& marks);

/// How many of the latest reply times the waits go by, and how many of the slowest among all of
/// them a wait does not wait for (fewer, down to none, while fewer are known): on a loaded machine
/// a few replies come far later than the rest (the station's process waits for its turn), and the
/// many, not those few, decide when a reply that has not come is taken for lost and its request
/// sent again.
constexpr int kReplySamples = 256;
constexpr int kReplySlowestLeftOut = 2;

/// How soon the first reply to a query came after the request it answers, for its latest queries
/// (short and long answers apart), and the time within which all but the slowest few of them came.
struct ReplyTimes {
    std::array<float, kReplySamples> ms{};
    int count = 0;            ///< samples held (up to kReplySamples)
    int next = 0;             ///< where the next one goes
    double withinMs = -1;     ///< all but the slowest few came within it [ms]; -1 unknown
};
ReplyTimes& replyTimes(bool longAnswer)
{
    static ReplyTimes times[2];
    return times[longAnswer ? 1 : 0];
}

void NoteReplyTime(bool longAnswer, std::chrono::steady_clock::time_point sentAt,
                   std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now())
{
    const double ms = std::chrono::duration<double, std::milli>(now - sentAt).count();
    ReplyTimes& t = replyTimes(longAnswer);
    t.ms[static_cast<std::size_t>(t.next)] = static_cast<float>(ms);
    t.next = (t.next + 1) % kReplySamples;
    t.count = std::min(t.count + 1, kReplySamples);
    // The slowest but the few left out: one pass over the samples, keeping the slowest few.
    const int leftOut = t.count * kReplySlowestLeftOut / kReplySamples;
    std::array<float, kReplySlowestLeftOut + 1> slowest{};
    slowest.fill(-1.0F);
    for (int i = 0; i < t.count; ++i) {
        float v = t.ms[static_cast<std::size_t>(i)];
        if (v <= slowest[static_cast<std::size_t>(leftOut)])
            continue;
        for (float& s : slowest)
            if (v > s)
                std::swap(v, s);
    }
    t.withinMs = slowest[static_cast<std::size_t>(leftOut)];
}

/// The learnt wait after which a reply is overdue [ms]: a quarter longer than the time within which
/// all but the slowest few of the latest replies came, no shorter than `least` and no longer than
/// `most`; `most` while nothing is learnt.
int32_t OverdueAfter(bool longAnswer, int32_t least, int32_t most)
{
    const ReplyTimes& t = replyTimes(longAnswer);
    if (t.withinMs < 0)
        return most;
    const auto expected = static_cast<int32_t>(std::ceil(1.25 * t.withinMs));
    return std::clamp(expected, least, std::max(least, most));
}

/// A query that waits aside for its station's answer.
struct AsideQuery {
    AsideQuery(int16_t s, const QString& c, EthernetExchange x) : slot(s), command(c), answers(std::move(x)) {}
    /// Becomes another query, as a new one of it would be (every field below as it starts), whose
    /// exchange has been put into `exchange`.
    void Reuse(int16_t s, const QString& c)
    {
        slot = s;
        command = c;
        marks = {};
        requests = {};
        answers.Restart(exchange);
        rx.clear();
        deadline = 0;
        repeatAt = 0;
        step = 0;
        heard = 0;
        attempt = 0;
        longAnswer = false;
        sampled = false;
        sentAt = {};
    }
    int16_t slot;
    QString command;
    CommandMarks marks;      ///< those of its command
    EthernetRequestNumbers requests; ///< its station and the numbers of the requests of its attempt
    EthernetQueryAnswers answers;
    QByteArray rx;           ///< the datagrams of its station that carry one of its sequence numbers
    int32_t deadline = 0;    ///< the end of its attempt's wait
    int32_t repeatAt = 0;    ///< when it is asked again unless something was heard
    int32_t step = 0;        ///< the wait before the next repeat
    int heard = 0;
    int16_t attempt = 0;     ///< attempts made before this one (CommContext intRetryCount)
    bool longAnswer = false;
    bool sampled = false;    ///< its reply time noted in this attempt
    std::chrono::steady_clock::time_point sentAt;
    EthernetExchange exchange;  ///< that of its first request, kept for the next query that uses it again
};

// Both made before anything runs (not at their first use, which every later use would check):
// every datagram and every poll looks at them.
std::vector<std::shared_ptr<AsideQuery>> g_asideQueries;
std::shared_ptr<AsideQuery> g_spareAsideQuery;

std::vector<std::shared_ptr<AsideQuery>>& asideQueries() { return g_asideQueries; }

/// The query decided last, which the next one uses again once nothing else holds it: measurement
/// mode leaves a poll aside every millisecond.
std::shared_ptr<AsideQuery>& spareAsideQuery() { return g_spareAsideQuery; }

/// The query of the request just sent to the slot's station.
std::shared_ptr<AsideQuery> NewAsideQuery(int16_t slot, const QString& command)
{
    std::shared_ptr<AsideQuery>& spare = spareAsideQuery();
    if (spare && spare.use_count() == 1) {
        std::shared_ptr<AsideQuery> q = std::move(spare);
        FillExchange(q->exchange, slot, command);
        q->Reuse(slot, command);
        return q;
    }
    EthernetExchange x = MakeExchange(slot, command);
    auto q = std::make_shared<AsideQuery>(slot, command, x);
    q->exchange = std::move(x);
    return q;
}

std::shared_ptr<AsideQuery> asideQueryOf(int16_t slot)
{
    for (const auto& q : asideQueries())
        if (q->slot == slot)
            return q;
    return nullptr;
}

/// Whether the query still waits aside (the end of measurement mode, from an event that ran inside
/// its wait, forgets every one).
bool StillAside(const AsideQuery* query)
{
    return std::any_of(asideQueries().begin(), asideQueries().end(), [&](const auto& q) { return q.get() == query; });
}

/// The query that waits aside for the answer with that number from that station, or nullptr.
AsideQuery* asideQueryFor(const EthernetStationNumbers* station, int sequence)
{
    for (const auto& q : asideQueries())
        if (q->requests.Holds(station, sequence))
            return q.get();
    return nullptr;
}

/// Ends the query's wait: its numbers free again where their answers came, else held.
void SettleAside(AsideQuery& q) { q.answers.Settle(q.requests); }

/// The first wait of a query and of each of its repeats when it may wait aside: until its answer
/// has come, or kEthernetAsidePromptMs (never beyond its deadline) has passed. The short wait is
/// real time: it holds the caller, not the query.
/// `startedAt`: the clock of the day as the caller has just read it, where it has (the first step
/// goes by it and by the wait's start on the steady clock).
/// `sentAt`: where the wait began before this call (at the request's leaving), that moment.
void AwaitPromptly(AsideQuery& q, std::optional<int32_t> startedAt = std::nullopt,
                   std::optional<std::chrono::steady_clock::time_point> sentAt = std::nullopt)
{
    using Clock = std::chrono::steady_clock;
    const int32_t prompt = OverdueAfter(false, 1, factorWaits().asidePrompt);
    const Clock::time_point start = sentAt ? *sentAt : Clock::now();
    const auto until = start + std::chrono::milliseconds(prompt);
    AnswerWait waiting(q.rx, start);
    waiting.LimitTo(until);
    for (bool first = true;; first = false) {
        q.answers.Take(q.rx);
        // Both clocks read once for this step.
        const Clock::time_point steadyNow = first && startedAt ? start : Clock::now();
        if (q.heard == 0 && !q.sampled && q.answers.Heard() > 0) {
            NoteReplyTime(q.longAnswer, q.answers.AnsweredSentAt(q.sentAt), steadyNow);
            q.sampled = true;  // one sample per attempt
        }
        if (q.answers.Decided() || q.answers.Collector().SeveralAnswers())
            return;
        const int32_t now = first && startedAt ? *startedAt : Now();
        if (steadyNow >= until || Passed(q.deadline, now)) {
            // What has come meanwhile counts: this process may only now get its turn.
            SettleArrivals();
            q.answers.Take(q.rx);
            return;
        }
        waiting.Next(q.deadline, now, steadyNow);
    }
}

/// Starts an attempt of the query: its deadline and repeats as the plain answer wait has them.
/// Answers the clock of the day it went by.
int32_t StartAttempt(AsideQuery& q, int32_t timeout, int32_t step, int32_t firstStep)
{
    const int32_t now = Now();
    q.deadline = DeadlineAfter(timeout, now);
    q.step = step;
    q.repeatAt = DeadlineAfter(firstStep, now);
    q.sentAt = std::chrono::steady_clock::now();
    q.heard = 0;
    return now;
}

/// The plain answer wait's time-out and first repeat step of the query sent last.

/// Looks at the query after its (first or repeated) request or at its station's next turn; returns
/// its result and drops it once decided, else kLinkAnswerAwaited.
int16_t LookAside(const std::shared_ptr<AsideQuery>& query, QString& answer)
{
    CommContext& ctx = commContext();
    AsideQuery& q = *query;
    q.answers.Take(q.rx);
    if (!q.answers.Decided() && !q.answers.Collector().SeveralAnswers() && !Passed(q.deadline)
        && q.answers.Heard() == q.heard && Passed(q.repeatAt)) {
        // What has come meanwhile counts first: this process may only now get its turn.
        SettleArrivals();
        q.answers.Take(q.rx);
        if (!q.answers.Decided() && !q.answers.Collector().SeveralAnswers()) {
            KeepText(ctx.strLastCommand, q.command);
            PutRequest(q.slot, q.command, false, q.marks, q.requests);
            q.answers.Repeated(MakeExchange(q.slot, q.command));
            q.step *= 2;
            q.repeatAt = DeadlineAfter(q.step);
            AwaitPromptly(q);
        }
    }
    if (!q.answers.Decided() && !q.answers.Collector().SeveralAnswers() && Passed(q.deadline)) {
        SettleArrivals();
        q.answers.Take(q.rx);
    }
    if (const int heard = q.answers.Heard(); heard != q.heard) {
        // While the blocks of an answer keep coming, nothing is asked again (a decided query is
        // never asked again).
        q.heard = heard;
        if (!q.answers.Decided() && !q.answers.Collector().SeveralAnswers())
            q.repeatAt = DeadlineAfter(q.step);
    }
    if (!StillAside(&q)) {
        ctx.intTransferActive = kFalse;
        return kLinkFailed;
    }
    const EthernetAnswerCollector& collector = q.answers.Collector();
    const bool decided = q.answers.Decided() || collector.SeveralAnswers()
                         || (Passed(q.deadline) && q.answers.Unfit().has_value());
    if (!decided && !Passed(q.deadline)) {
        ctx.intTransferActive = kFalse;
        return kLinkAnswerAwaited;
    }
    KeepText(ctx.strLastCommand, q.command);
    ctx.intRetryCount = q.attempt;
    if (!decided && q.attempt + 1 < appSettings().intTimeoutRetries) {
        // Another attempt, as the command layer makes after an answer time-out over Ethernet.
        ++q.attempt;
        ctx.intRetryCount = q.attempt;
        SettleAside(q);
        PutRequest(q.slot, q.command, false, q.marks, q.requests);
        q.answers = EthernetQueryAnswers(MakeExchange(q.slot, q.command));
        q.rx.clear();
        const AnswerWaitPlan plan = AnswerWaitTimes(IsIdentityQuery(q.marks));
        const int32_t startedAt = StartAttempt(q, plan.timeout, plan.step, plan.firstStep);
        q.sampled = false;
        AwaitPromptly(q, startedAt);
        return LookAside(query, answer);
    }
    int16_t result = kLinkTimeout;
    if (collector.SeveralAnswers()) {
        result = Apply(collector.Several(), q.slot, q.deadline, q.command);
    } else if (!collector.Complete() && !q.answers.Unfit()) {
        result = Apply(collector.TimedOut(), q.slot, q.deadline, q.command);
    } else {
        EthernetOutcome o = collector.Complete() ? collector.Join() : *q.answers.Unfit();
        result = Apply(o, q.slot, q.deadline, q.command);
        if (result == kLinkDone) {
            answer = std::move(o.answer);
            deviceList().slot(q.slot).lngLastMessage = 0;
        }
    }
    SettleAside(q);
    std::erase_if(asideQueries(), [&](const std::shared_ptr<AsideQuery>& p) { return p.get() == &q; });
    spareAsideQuery() = query;
    return result;
}

int16_t AwaitAcknowledgement(int16_t slot, const QString& command)
{
    CommContext& ctx = commContext();
    // "MAST!" waits 1000 ms for its acknowledgement; the raised wait is this exchange's alone.
    const bool mast = command.left(6).toUpper().startsWith(QLatin1String("MAST!"));
    int32_t wait = mast ? 1000 : ctx.lngAnswerTimeout;
    if (linkWaitManner().briefAcknowledgement) {
        // Its caller finds out what became of it: no longer than a reply is overdue.
        const double factor = appSettings().sngTimeoutFactor;
        wait = std::min(wait, OverdueAfter(false, std::max(1, static_cast<int32_t>(RoundHalfEven(factor * kEthernetLeastRepeatMs))),
                                           static_cast<int32_t>(RoundHalfEven(factor * kEthernetBriefAcknowledgementMs))));
    }
    if (linkWaitManner().pollWait)
        wait = std::min(wait, static_cast<int32_t>(RoundHalfEven(appSettings().sngTimeoutFactor * kEthernetPollWaitMs)));
    const int32_t deadline = DeadlineAfter(wait);
    EthernetAckJudge judge(MakeExchange(slot, command));
    AnswerWait waiting;
    for (;;) {
        if (judge.TakeReplies(ctx.arrRxBytes))
            break;
        if (Passed(deadline)) {
            // What has come meanwhile counts: this process may only now get its turn.
            SettleArrivals();
            judge.TakeReplies(ctx.arrRxBytes);
            break;
        }
        waiting.Next(deadline);
    }
    currentRequests().Settle([&](uint8_t) { return judge.Acknowledged(); });
    return Apply(judge.Decided() ? judge.Outcome() : judge.TimedOut(), slot, deadline, command);
}

}  // namespace

bool EthernetQueryAwaited(int16_t slot) { return asideQueryOf(slot) != nullptr; }

int16_t EthernetResumeQuery(int16_t slot, QString& answer)
{
    answer.clear();
    const std::shared_ptr<AsideQuery> q = asideQueryOf(slot);
    if (!q)
        return kLinkNothingDone;
    const LinkExchangeScope exchange;
    CommContext& ctx = commContext();
    ctx.intCurrentDevice = slot;
    ctx.intTransferActive = kTrue;
    return LookAside(q, answer);
}

void resetEthernetQueriesAside()
{
    // Their numbers whose answers are missing stay held: an answer may come however late.
    for (const auto& q : asideQueries())
        SettleAside(*q);
    asideQueries().clear();
    spareAsideQuery().reset();
    replyTimes(false) = {};
    replyTimes(true) = {};
    answerHabit() = {};
}

void resetEthernetNumbers()
{
    asideQueries().clear();
    spareAsideQuery().reset();
    currentRequests() = {};
    resetEthernetStationNumbers();
}

void sub_EthernetRequireBound(Socket& socket)
{
    if (socket.State() == CSocketMaster::sckOpen)
        return;
    // A send from here would bind the socket to a port of the system's choosing, where the
    // instruments' answers never arrive: the failed binding is the caller's error.
    const int32_t number = socket.BindErrorNumber();
    if (number != 0)
        RaiseRuntimeError(number, socket.BindErrorDescription());
    RaiseRuntimeError(kSocketNotBound, WinsockErrorText(kSocketNotBound));
}

Socket* EthernetInstrumentSocket()
{
    Socket& socket = *fkt_FormatGetWinsock();
    if (socket.State() == CSocketMaster::sckOpen)
        return socket.Protocol() == CSocketMaster::sckUDPProtocol ? &socket : nullptr;
    CommContext& ctx = commContext();
    const AppSettings& s = appSettings();
    TrapErrorsHandled(
        [&] {
            if (socket.Protocol() != CSocketMaster::sckUDPProtocol)
                socket.setProtocol(CSocketMaster::sckUDPProtocol);
            if (ctx.strAdapterIp.isEmpty() || ctx.strAdapterIp == QLatin1String("0.0.0.0"))
                ctx.strAdapterIp = fkt_ToolsGetAdapterIp(s.strNetworkAdapterMac);
            socket.Bind(s.lngIpPort, ctx.strAdapterIp);
            if (TraceOn())
                WriteStationLines(socket, 1);
        },
        [](const RuntimeError&) {});
    return socket.State() == CSocketMaster::sckOpen ? &socket : nullptr;
}

void sub_EthernetAppendTcpSearch(const QString& text)
{
    fkt_FileSaveBufferIntoFile(appPaths().strSettingsDir + kTcpSearchFile, text, 0);
}

EthernetPeer& ethernetPeer()
{
    static EthernetPeer peer;
    return peer;
}

EthernetArrival& ethernetArrival()
{
    static EthernetArrival arrival;
    return arrival;
}


std::unique_ptr<EthernetLink> CreateEthernetTransport() { return std::make_unique<EthernetTransport>(); }

void sub_CommSetReservationExpiry(int16_t slot) { SetReservationExpiryAt(slot, Timevalue().GetCurrentTimevalueInMs()); }

void SetReservationExpiryAt(int16_t slot, int32_t ms)
{
    const int16_t reservation = appSettings().intEthernetReservationTime;
    int32_t& expiry = deviceList().slot(slot).lngReservationExpiry;
    if (ms < 0) {
        expiry = CLng(ms / 1000.0 + reservation);
        return;
    }
    // The seconds of the clock and the reservation, rounded as CLng rounds them (a half to the even
    // one), in whole numbers: every request to a station comes through here.
    const int32_t whole = ms / 1000 + reservation;
    const int32_t rest = ms % 1000;
    expiry = rest > 500 || (rest == 500 && whole % 2 != 0) ? whole + 1 : whole;
}

void fkt_SerialEncodeTelegram(int16_t slot, QByteArray& bytes)
{
    ScrambleBytes(bytes, ScramblerKeyFor(deviceList().slot(slot).strSerialNo));
}

void fkt_SerialDecodeTelegram(int16_t slot, QByteArray& bytes)
{
    UnscrambleBytes(bytes, ScramblerKeyFor(deviceList().slot(slot).strSerialNo));
}

int16_t EthernetTransport::prepareInterface()
{
    sub_FormatCloseWinsocks();
    fkt_FormatGetWinsock()->setProtocol(CSocketMaster::sckUDPProtocol);
    return kLinkDone;
}

namespace {

/// A query to a station that may wait aside for its answer (measurement mode's poll), as the short
/// way sends it: what its request and its station's address come to, worked out once while the
/// query, the station's address and serial number and the settings stay the same.
struct PromptQuery {
    QString command;         ///< the query
    QString storedAddress;   ///< the slot's address as stored, which the forms below follow
    QString serialNo;        ///< the slot's serial number, which the key follows
    int encrypt = -1;        ///< [INTERFACE] EncryptIpCommands
    int32_t port = -1;       ///< [INTERFACE] IpPort
    int numbersGeneration = -1;
    QString ip;              ///< the address in its normal form (the socket's remote host)
    QHostAddress address;
    QString addressText;
    quint32 ipv4 = 0;
    EthernetStationNumbers* numbers = nullptr;
    bool scramble = false;
    ScramblerKey key{};
    QByteArray head;         ///< the request's bytes before its number: STX, flag, comma
    QByteArray tail;         ///< those after it: comma, payload, ETX
    uint8_t partsCheck = 0;  ///< the block check's share of both (the STX left out)
};

std::vector<PromptQuery>& promptQueries()
{
    static std::vector<PromptQuery> queries;
    return queries;
}

/// The request that went out the short way: the next readString of its slot waits for its answer.
struct PromptRequest {
    bool pending = false;
    int16_t slot = -1;
    uint8_t sequence = 0;
    int32_t dayAt = 0;  ///< the clock of the day as it left
    std::chrono::steady_clock::time_point steadyAt;
    qint64 leftAt = 0;  ///< on the clock the socket stamps arrivals by
    const PromptQuery* query = nullptr;
};

PromptRequest& promptRequest()
{
    static PromptRequest request;
    return request;
}

/// The short way's query of the slot's station for the command, where it may go that way: a plain
/// query (no broadcast, identification or long answer) that may wait aside, with no query of the
/// station aside already, the trace off, the instrument socket open and stamping arrivals (so that
/// nothing needs a look before the request leaves), its replies not known to come only with the
/// program's events. Anything else goes the general way.
const PromptQuery* PromptQueryFor(int16_t slot, const QString& command, Socket& socket)
{
    if (TraceOn() || answerHabit().eventsFirst || !PlatformDatagramStampsArrivals() || commContext().intLongAnswer == kTrue
        || ethernetSearchAnswers().intCollecting == -1)
        return nullptr;
    if (socket.State() != CSocketMaster::sckOpen || socket.SocketHandle() == -1 || asideQueryOf(slot))
        return nullptr;
    std::vector<PromptQuery>& all = promptQueries();
    if (all.size() <= static_cast<std::size_t>(slot))
        all.resize(static_cast<std::size_t>(slot) + 1);
    PromptQuery& q = all[static_cast<std::size_t>(slot)];
    const AppSettings& s = appSettings();
    const DeviceSlot& station = deviceList().slot(slot);
    const bool sameStation = q.numbers && SameText(q.storedAddress, station.strIpAddress) && q.port == s.lngIpPort
                             && q.numbersGeneration == EthernetStationNumbersGeneration();
    const bool sameRequest = sameStation && SameText(q.command, command) && SameText(q.serialNo, station.strSerialNo)
                             && q.encrypt == s.bytEncryptIpCommands;
    // A station with no free number goes the general way, which sends nothing until one is free.
    if (sameRequest)
        return q.numbers->AnyFree() ? &q : nullptr;
    const CommandMarks marks = MarksOf(command);
    if (!IsEthernetQuery(command) || marks.ipex || IsIdentityQuery(marks) || s.lngIpPort < 0 || s.lngIpPort > 65535) {
        q.command.clear();
        return nullptr;
    }
    if (!sameStation) {
        q.numbers = nullptr;
        const QString ip = NormaliseStationIp(station.strIpAddress);
        const QHostAddress address(ip);
        bool v4 = false;
        const quint32 ipv4 = address.toIPv4Address(&v4);
        if (!v4 || ipv4 == 0)
            return nullptr;
        q.storedAddress = station.strIpAddress;
        q.port = s.lngIpPort;
        q.ip = ip;
        q.address = address;
        q.addressText = address.toString();
        q.ipv4 = ipv4;
        q.numbers = &ethernetStationNumbers(q.addressText, static_cast<quint16>(s.lngIpPort));
        q.numbersGeneration = EthernetStationNumbersGeneration();
    }
    q.command = command;
    q.serialNo = station.strSerialNo;
    q.encrypt = s.bytEncryptIpCommands;
    q.scramble = ShouldScramblePayload(marks, s.bytEncryptIpCommands);
    q.key = ScramblerKeyFor(station.strSerialNo);
    // The request as the general way builds it, cut around its number (1, one figure).
    QByteArray built;
    BuildRequestDatagramInto(built, command, 1, q.scramble, q.key);
    q.head = built.left(3);
    q.tail = built.mid(4, built.size() - 5);
    q.partsCheck = static_cast<uint8_t>(XorOfBytes(q.head.constData() + 1, q.head.size() - 1)
                                        ^ XorOfBytes(q.tail.constData(), q.tail.size()));
    return q.numbers->AnyFree() ? &q : nullptr;
}

/// The request of the query with that number, as BuildRequestDatagramInto builds it, into `datagram`.
void BuildPromptRequest(QByteArray& datagram, const PromptQuery& q, uint8_t sequence)
{
    char figures[3];
    const int n = UdpSequenceFigures(sequence, figures);
    const qsizetype head = q.head.size();
    const qsizetype tail = q.tail.size();
    datagram.resize(head + n + tail + 1);
    char* p = datagram.data();
    std::memcpy(p, q.head.constData(), static_cast<size_t>(head));
    std::memcpy(p + head, figures, static_cast<size_t>(n));
    std::memcpy(p + head + n, q.tail.constData(), static_cast<size_t>(tail));
    p[head + n + tail] = static_cast<char>((q.partsCheck ^ XorOfBytes(figures, n)) | 0x80);
}

/// Sends the query the short way: the request built where the one before was, straight to the
/// station's address, with what the general way leaves in the link's state (PutRequest, sendString).
void PutPromptRequest(int16_t slot, const PromptQuery& q, Socket& socket)
{
    CommContext& ctx = commContext();
    ctx.arrRxBytes.clear();
    EthernetRequestNumbers& current = currentRequests();
    current.Settle([](uint8_t) { return false; });
    PromptRequest& sent = promptRequest();
    // The clock of the day read once: the reservation follows it, the answer's wait starts there.
    sent.dayAt = Now();
    SetReservationExpiryAt(slot, sent.dayAt);
    if (!SameText(socket.RemoteHost(), q.ip)) {
        socket.setRemoteHost(q.ip);
        socket.setRemotePort(q.port);
    }
    EthernetPeer& peer = ethernetPeer();
    if (!SameText(peer.addressText, q.addressText)) {
        peer.address = q.address;
        peer.addressText = q.addressText;
    }
    peer.port = static_cast<quint16>(q.port);
    peer.anySource = false;
    peer.asked = true;
    const uint8_t sequence = q.numbers->Choose();
    static QByteArray datagram;
    BuildPromptRequest(datagram, q, sequence);
    ctx.bytUdpSequence = sequence;
    if (socket.RemotePort() != q.port)
        socket.setRemotePort(q.port);
    const qint64 leftAt = PlatformDatagramClockNow();
    sent.leftAt = leftAt;
    sent.steadyAt = std::chrono::steady_clock::now();
    if (!socket.SendDatagramTo(datagram, q.ipv4, static_cast<quint16>(q.port)))
        socket.SendData(datagram);
    q.numbers->Sent(sequence, leftAt);
    current.Add(q.numbers, sequence);
    sent.pending = true;
    sent.slot = slot;
    sent.sequence = sequence;
    sent.query = &q;
    ctx.intCommandRejected = kFalse;
    ctx.strRejectedCommand.clear();
    ctx.intLastErrorNo = 0;
    static KeptText noError(9152);
    KeepText(ctx.strLastErrorText, noError.text());
    ctx.intTransferActive = kFalse;
}

/// The answer of the request sent the short way: the prompt wait at the socket; an answer that came
/// at once as one whole block (EthernetLoneAnswer) is taken as the general way takes it, anything
/// else (nothing, another answer, more datagrams) goes on the general way, as a query aside whose
/// prompt wait began when the request left.
/// Waits at the socket until `until` (each look up to `slack` ms beyond it, as the general wait's look
/// goes one past its deadline) for the answer of the request sent the short way, as long as nothing
/// else came for the exchange: an answer that came at once as one whole block is taken (true) with
/// what the general way leaves in the link's state when it decides (the answer's text in `answer`,
/// the numbers settled, the reply time noted). Otherwise false: what came is in the receive buffer
/// (or still waits at the socket), for the general way to go on with.
/// `mostMs`: the longest the wait may be: its first look is one blocking receive (one system call,
/// not the readiness and then the receive) where the system's shortest such wait is no longer.
bool TakePromptAnswer(const PromptRequest& sent, std::chrono::steady_clock::time_point until, int slack, int mostMs,
                      QString& answer)
{
    using Clock = std::chrono::steady_clock;
    CommContext& ctx = commContext();
    const PromptQuery& q = *sent.query;
    Socket& socket = *fkt_FormatGetWinsock();
    EthernetRequestNumbers& current = currentRequests();
    // Each datagram as it is received: the station's answer to this request, come after it left, as
    // one whole block, is taken at once (what the receive handler and the answer collection would
    // make of it); anything else waits for them.
    struct Offer {
        const PromptQuery* query;
        uint8_t sequence;
        qint64 leftAt;
        QString* answer;
    } offer{&q, sent.sequence, sent.leftAt, &answer};
    const NativeDatagramOffer take = [](void* context, const char* data, int size, quint32 from, quint16 port,
                                        qint64 arrival) {
        const Offer& o = *static_cast<const Offer*>(context);
        if (from != o.query->ipv4 || port != o.query->port || (arrival != 0 && arrival < o.leftAt))
            return false;
        // An answer that cannot be the query's is left to the answer collection, which forgets it.
        return EthernetLoneAnswer(QByteArrayView(data, size), o.sequence, o.query->key, *o.answer)
            && EthernetAnswerFits(o.query->command, *o.answer);
    };
    const bool offering = current.station == q.numbers && current.numbers.size() == 1;
    bool taken = false;
    Clock::time_point now = Clock::now();
    // A station that answers at once is heard within the blocking receive; one that does not is
    // waited for up to the next tick of the system's clock, no longer than the wait may be anyway.
    const int blocking = PlatformDatagramBlockingWaitMs();
    bool first = true;
    while (!taken && ctx.arrRxBytes.isEmpty() && now < until && socket.State() == CSocketMaster::sckOpen) {
        int ms = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(until - now).count()) + slack;
        if (first && ms < blocking && blocking <= mostMs)
            ms = blocking;
        first = false;
        const int offered = offering ? socket.AwaitDatagramsOffered(ms, take, &offer) : -1;
        taken = offered == 1;
        if (offered == 0 || (offered < 0 && socket.AwaitDatagramsToRead(ms)))
            TakeWaitingDatagrams(socket);
        now = Clock::now();
    }
    if (!taken
        && !(!ctx.arrRxBytes.isEmpty() && current.station == q.numbers && current.numbers.size() == 1
             && EthernetLoneAnswer(ctx.arrRxBytes, sent.sequence, q.key, answer) && EthernetAnswerFits(q.command, answer))) {
        answer.clear();
        return false;
    }
    NoteReplyTime(false, sent.steadyAt, now);
    NativeGiveBackDatagram(ctx.arrRxBytes);
    current.Settle([](uint8_t) { return true; });
    ctx.intTransferActive = kFalse;
    ctx.intLastErrorNo = 0;
    static KeptText noError(9152);
    KeepText(ctx.strLastErrorText, noError.text());
    deviceList().slot(sent.slot).lngLastMessage = 0;
    return true;
}

/// The answer of a query that may wait aside, sent the short way: its prompt wait (never beyond the
/// query's time-out); without an answer taken at once, it goes on as a query aside whose prompt wait
/// began when the request left.
int16_t ReadPromptAnswer(const PromptRequest& sent, QString& answer)
{
    using Clock = std::chrono::steady_clock;
    CommContext& ctx = commContext();
    const int16_t slot = sent.slot;
    const PromptQuery& q = *sent.query;
    const FactorWaits& waits = factorWaits();
    // AnswerWaitTimes' time-out (not a long answer).
    int32_t timeout = ctx.lngAnswerTimeout;
    if (linkWaitManner().pollWait)
        timeout = std::min(timeout, waits.pollWait);
    const int32_t prompt = OverdueAfter(false, 1, waits.asidePrompt);
    const Clock::time_point until = sent.steadyAt + std::chrono::milliseconds(std::min(prompt, std::max(timeout, 0)));
    if (TakePromptAnswer(sent, until, 0, std::min(waits.asidePrompt, std::max(timeout, 0)), answer))
        return kLinkDone;
    const AnswerWaitPlan plan = AnswerWaitTimes(false);
    const int32_t deadline = DeadlineAfter(plan.timeout, sent.dayAt);
    const auto query = NewAsideQuery(slot, q.command);
    query->marks = MarksOf(q.command);
    query->requests = std::exchange(currentRequests(), {});
    query->rx = std::exchange(ctx.arrRxBytes, QByteArray());
    query->attempt = ctx.intRetryCount;
    query->longAnswer = false;
    query->deadline = deadline;
    query->step = plan.step;
    query->repeatAt = DeadlineAfter(plan.firstStep, sent.dayAt);
    query->sentAt = sent.steadyAt;
    query->heard = 0;
    asideQueries().push_back(query);
    AwaitPromptly(*query, std::nullopt, sent.steadyAt);
    return LookAside(query, answer);
}

}  // namespace

int16_t EthernetTransport::sendString(int16_t slot, const QString& command)
{
    PromptRequest& prompt = promptRequest();
    prompt.pending = false;
    {
        Socket& socket = *fkt_FormatGetWinsock();
        if (const PromptQuery* q = PromptQueryFor(slot, command, socket)) {
            PutPromptRequest(slot, *q, socket);
            return kLinkDone;
        }
    }
    CommContext& ctx = commContext();
    const AppSettings& s = appSettings();
    const bool query = IsEthernetQuery(command);
    ctx.arrRxBytes.clear();
    const CommandMarks marks = MarksOf(command);
    const bool broadcast = marks.ipex;
    // An exchange before that was left without its end (a query whose answer was not read): what
    // it still waits for is held.
    EthernetRequestNumbers& current = currentRequests();
    current.Settle([](uint8_t) { return false; });
    PutRequest(slot, command, broadcast, marks, current);

    if (query) {
        ctx.intCommandRejected = kFalse;
        ctx.strRejectedCommand.clear();
        ctx.intLastErrorNo = 0;
        static KeptText noError(9152);  // every poll is such a query
        KeepText(ctx.strLastErrorText, noError.text());
        ctx.intTransferActive = kFalse;
        return kLinkDone;
    }
    if (broadcast) {
        // The instruments take a moment to answer a broadcast; this pause lets no events run.
        QThread::msleep(static_cast<unsigned long>(std::max<double>(0.0, RoundHalfEven(s.sngTimeoutFactor * 500.0))));
    }
    return AwaitAcknowledgement(slot, command);
}

namespace {

bool IsIdentityQuery(const CommandMarks& marks) { return marks.info || marks.iden || marks.buid; }

int32_t IdentityPause() { return factorWaits().identityPause; }

/// `identity`: whether the query sent last is an identification query.
AnswerWaitPlan AnswerWaitTimes(bool identity)
{
    const CommContext& ctx = commContext();
    const bool longAnswer = ctx.intLongAnswer == kTrue;
    const FactorWaits& waits = factorWaits();
    AnswerWaitPlan plan;
    // A long answer gets 6000 ms more; the raised wait is this exchange's alone.
    plan.timeout = ctx.lngAnswerTimeout + (longAnswer ? 6000 : 0);
    if (linkWaitManner().pollWait)
        plan.timeout = std::min(plan.timeout, waits.pollWait);
    // A query whose answer does not come is asked again early: a lost datagram costs a fraction of
    // a second, not the whole time-out. The first wait is short, each further one twice as long,
    // all within the time-out; while the blocks of an answer keep coming, nothing is asked again.
    // An answer to any of the requests counts; a late one of an earlier query is told apart by its
    // sequence number and dropped. Where the answers are known to come sooner, the first repeat
    // comes sooner too, and a query that holds its caller waits twice as long before each further
    // one (readString); one that waits aside keeps the plain spacing.
    plan.step = longAnswer ? waits.longRepeat : waits.firstRepeat;
    plan.firstStep = OverdueAfter(longAnswer, waits.leastRepeat, plan.step);
    const int32_t least = identity ? waits.identityPause : 1;
    plan.step = std::max(plan.step, least);
    plan.firstStep = std::max(plan.firstStep, least);
    return plan;
}

}  // namespace

int16_t EthernetTransport::readString(int16_t slot, QString& answer)
{
    CommContext& ctx = commContext();
    answer.clear();
    // A request sent the short way: where its answer comes at once as one whole block, that is the
    // answer; otherwise the general wait goes on from the moment it left.
    std::optional<PromptRequest> sentPromptly;
    if (PromptRequest& prompt = promptRequest(); prompt.pending) {
        prompt.pending = false;
        if (prompt.slot == slot && SameText(ctx.strLastCommand, prompt.query->command)) {
            if (linkWaitManner().queryAside)
                return ReadPromptAnswer(prompt, answer);
            sentPromptly = prompt;
        }
    }
    const QString command = ctx.strLastCommand;
    const CommandMarks marks = MarksOf(command);
    const bool identity = IsIdentityQuery(marks);
    const AnswerWaitPlan plan = AnswerWaitTimes(identity);
    const int32_t timeout = plan.timeout;
    const bool longAnswer = ctx.intLongAnswer == kTrue;
    if (sentPromptly) {
        // Its first look: up to the first repeat or the time-out, within the events' turn.
        const int32_t first = std::max(0, std::min({plan.firstStep, timeout, kLinkEventsEveryMs}));
        if (TakePromptAnswer(*sentPromptly, sentPromptly->steadyAt + std::chrono::milliseconds(first), 1, first, answer))
            return kLinkDone;
    }
    if (linkWaitManner().queryAside && !identity) {
        // The answer is awaited aside once it does not come at once: the caller goes on meanwhile.
        std::erase_if(asideQueries(), [&](const std::shared_ptr<AsideQuery>& q) {
            if (q->slot != slot)
                return false;
            SettleAside(*q);
            return true;
        });
        const auto query = NewAsideQuery(slot, command);
        query->marks = marks;
        query->requests = std::exchange(currentRequests(), {});
        query->rx = std::exchange(ctx.arrRxBytes, QByteArray());
        query->attempt = ctx.intRetryCount;
        query->longAnswer = longAnswer;
        const int32_t startedAt = StartAttempt(*query, timeout, plan.step, plan.firstStep);
        asideQueries().push_back(query);
        AwaitPromptly(*query, startedAt);
        return LookAside(query, answer);
    }
    const auto sentAt = sentPromptly ? sentPromptly->steadyAt : std::chrono::steady_clock::now();
    // The clock of the day is read once a step: every decision of the step is taken at that time.
    int32_t now = sentPromptly ? sentPromptly->dayAt : Now();
    const int32_t deadline = DeadlineAfter(timeout, now);
    const int32_t identityPause = IdentityPause();
    int32_t step = plan.step;
    // The waits before the repeats: each twice the one before, from the first one on, so that where
    // answers are known to come sooner a repeat whose answer is lost too holds the caller no longer
    // than it must; never longer than the plain spacing.
    int32_t repeatWait = plan.firstStep;
    int32_t repeatAt = DeadlineAfter(repeatWait, now);
    int heard = 0;
    EthernetQueryAnswers answers(MakeExchange(slot, ctx.strLastCommand));
    // However the wait ends, the numbers of its requests are free again where their answers came.
    const auto settle = qScopeGuard([&] { answers.Settle(currentRequests()); });
    // How soon the first reply came after the request it answers.
    bool sampled = identity;
    const auto sample = [&] {
        if (!sampled && answers.Heard() > 0) {
            sampled = true;
            NoteReplyTime(longAnswer, answers.AnsweredSentAt(sentAt));
        }
    };
    AnswerWait waiting(ctx.arrRxBytes, sentAt);
    for (bool first = true;; first = false) {
        if (answers.Decided())
            break;
        if (!first || sentPromptly)
            now = Now();
        if (Passed(deadline, now)) {
            SettleArrivals();
            answers.Take(ctx.arrRxBytes);
            break;
        }
        if (identity) {
            // Several instruments may answer an identification: look no more often than this.
            LinkSleep(std::min(identityPause, std::max(0, LinkMsUntil(deadline, now))));
            now = Now();
        }
        answers.Take(ctx.arrRxBytes);
        sample();
        if (answers.Collector().SeveralAnswers())
            return Apply(answers.Collector().Several(), slot, deadline, ctx.strLastCommand);
        if (answers.Decided())
            break;
        if (answers.Heard() == heard && Passed(repeatAt, now) && !Passed(deadline, now)) {
            // What has come meanwhile counts first: this process may only now get its turn.
            SettleArrivals();
            answers.Take(ctx.arrRxBytes);
            if (answers.Decided())
                continue;
            now = Now();
        }
        if (answers.Heard() != heard) {
            heard = answers.Heard();
            repeatAt = DeadlineAfter(step, now);
        } else if (Passed(repeatAt, now) && !Passed(deadline, now)) {
            PutRequest(slot, command, false, marks, currentRequests());
            answers.Repeated(MakeExchange(slot, ctx.strLastCommand));
            step *= 2;
            repeatWait = std::min(step, 2 * repeatWait);
            now = Now();
            repeatAt = DeadlineAfter(repeatWait, now);
        }
        waiting.Next(EarlierDeadline(deadline, repeatAt, now), now);
    }
    const EthernetAnswerCollector& collector = answers.Collector();
    if (collector.SeveralAnswers())
        return Apply(collector.Several(), slot, deadline, ctx.strLastCommand);
    if (!collector.Complete() && !answers.Unfit())
        return Apply(collector.TimedOut(), slot, deadline, ctx.strLastCommand);
    EthernetOutcome o = collector.Complete() ? collector.Join() : *answers.Unfit();
    const int16_t result = Apply(o, slot, deadline, ctx.strLastCommand);
    if (result == kLinkDone) {
        answer = std::move(o.answer);
        deviceList().slot(slot).lngLastMessage = 0;
    }
    return result;
}

namespace {

struct Winsocks {
    std::unique_ptr<Socket> winsockNew;
    std::unique_ptr<Socket> winsockOld;
};

Winsocks& winsocks()
{
    static Winsocks w;
    return w;
}

std::unique_ptr<Socket> MakeInstrumentSocket()
{
    auto socket = std::make_unique<Socket>();
    QVariantMap stored;
    stored.insert(QStringLiteral("Protocol"), CSocketMaster::sckUDPProtocol);
    socket->ReadProperties(stored);
    QObject::connect(socket.get(), &Socket::DataArrival, [](int32_t) { subEthernetSearchDataArrival(); });
    QObject::connect(socket.get(), &Socket::Error,
                     [](int16_t number, QString& description, int32_t, const QString&, const QString&, int32_t, bool&) {
                         subEthernetSocketError(number, description);
                     });
    return socket;
}

}  // namespace

Socket& WinsockNew()
{
    auto& s = winsocks().winsockNew;
    if (!s)
        s = MakeInstrumentSocket();
    return *s;
}

Socket& WinsockOld()
{
    auto& s = winsocks().winsockOld;
    if (!s)
        s = MakeInstrumentSocket();
    return *s;
}

Socket* fkt_FormatGetWinsock()
{
    return appSettings().bytUseWindowsSock == 1 ? &WinsockOld() : &WinsockNew();
}

void sub_FormatCloseWinsocks()
{
    WinsockOld().CloseSck();
    WinsockNew().CloseSck();
}

void resetWinsocks()
{
    winsocks().winsockNew.reset();
    winsocks().winsockOld.reset();
}

namespace {

/// A datagram dropped as it arrived, counted (in the trace with the tag, where it is on).
void DropDatagram(const QString& tag, const QByteArray& bytes, const QString& sender, quint16 port, bool traceOn)
{
    // Counted, not written now: a flood must not slow the wait it arrives in.
    if (traceOn)
        sub_SerialTraceDropped(tag,
                               sender + QLatin1Char(':') + QString::number(port) + QLatin1Char(' ')
                                   + fkt_FormatByteArrayToDebugText(bytes, bytes.size()),
                               commContext().intCurrentDevice);
}

const QByteArray kBusyReply = QByteArrayLiteral("BUSY");

constexpr int kTextUnaskedDatagrams = 9947;  ///< "Datagrams nobody asked for keep coming from station %% (%%) …"

/// A datagram nobody asked for from the station, counted; the station is named in the messages the
/// one time they are found to keep coming (by its serial number where a slot holds its address).
void NoteUnasked(EthernetStationNumbers& station)
{
    ++ethernetDroppedDatagrams().unasked;
    if (!station.NoteUnasked())
        return;
    QString serial;
    const DeviceList& list = deviceList();
    for (int i = 0; i < list.capacity() && serial.isEmpty(); ++i) {
        const DeviceSlot& slot = list.slot(i);
        if (slot.strIpAddress.isEmpty())
            continue;
        TrapErrorsHandled(
            [&] {
                if (NormaliseStationIp(slot.strIpAddress) == station.Address())
                    serial = slot.strSerialNo;
            },
            [](const RuntimeError&) {});
    }
    const QString where = station.Address() + QLatin1Char(':') + QString::number(station.Port());
    uiServices().addMeasMessage(-1, serial.isEmpty() ? kTextUnaskedDatagrams : static_cast<long>(Val(serial)),
                                TextWith(kTextUnaskedDatagrams, serial.isEmpty() ? QStringLiteral("?") : serial, where));
}

/// One datagram the instrument socket has read (its sender as the socket gives it): while the
/// Ethernet search collects, a discovery reply is kept for it. Otherwise a datagram from a station
/// goes to the exchange that awaits the answer with its sequence number from that station (the
/// query waiting aside for it, or the exchange that runs now, into the receive buffer); any other
/// is dropped as it arrives: nobody asked for it, or its exchange has ended (a late answer, which
/// frees its number for the station). A broadcast's acknowledgement may come from anyone.
void DatagramArrived(Socket& socket, const QByteArray& bytes, const QString& sender, bool traceOn)
{
    if (ethernetSearchAnswers().intCollecting != -1) {
        CommContext& ctx = commContext();
        const quint16 port = socket.RemotePort();
        // By the sender's number where the station's address is one (as nearly always), else by its text.
        const quint32 ipv4 = socket.RemoteHostIPv4();
        EthernetStationNumbers* station = ipv4 != 0 ? findEthernetStationNumbers(ipv4, port) : nullptr;
        if (!station)
            station = findEthernetStationNumbers(sender, port);
        const int sequence = ReplySequence(bytes);
        const EthernetPeer& peer = ethernetPeer();
        if (peer.asked && peer.anySource) {
            // A broadcast's acknowledgement, unless a query that waits aside awaits it.
            const bool awaited = station && sequence > 0 && sequence <= 255 && station->Awaited(static_cast<uint8_t>(sequence));
            AsideQuery* q = awaited ? asideQueryFor(station, sequence) : nullptr;
            // The exchange core's, where one of its requests awaits it.
            if (LinkExchangeCore* core = ethernetExchangeCore(); !q && awaited && core && core->takeAwaited(*station, sequence, bytes))
                return;
            (q ? q->rx : ctx.arrRxBytes).append(bytes);
            emit ethernetArrival().arrived();
            return;
        }
        if (!station) {
            DropDatagram(QStringLiteral("R1-DROP"), bytes, sender, port, traceOn);
            return;
        }
        EthernetRequestNumbers& current = currentRequests();
        if (sequence < 1 || sequence > 255) {
            // No number: only the station's "BUSY" to the exchange that waits on it now.
            if (current.station == station && bytes == kBusyReply) {
                ctx.arrRxBytes.append(bytes);
                emit ethernetArrival().arrived();
                return;
            }
            if (LinkExchangeCore* core = ethernetExchangeCore(); core && core->takeBusy(*station, bytes))
                return;
            NoteUnasked(*station);
            DropDatagram(QStringLiteral("R1-DROP"), bytes, sender, port, traceOn);
            return;
        }
        switch (station->Arrived(sequence, socket.LastArrival())) {
        case EthernetReplyKind::Awaited:
            if (AsideQuery* q = asideQueryFor(station, sequence)) {
                q->rx.append(bytes);
                emit ethernetArrival().arrived();
                return;
            }
            if (current.Holds(station, sequence)) {
                ctx.arrRxBytes.append(bytes);
                emit ethernetArrival().arrived();
                return;
            }
            // A request of the exchange core (one number awaits one exchange only).
            if (LinkExchangeCore* core = ethernetExchangeCore(); core && core->takeAwaited(*station, sequence, bytes))
                return;
            break;
        case EthernetReplyKind::Late:
            ++ethernetDroppedDatagrams().late;
            DropDatagram(QStringLiteral("R1-LATE"), bytes, sender, port, traceOn);
            return;
        case EthernetReplyKind::Unasked:
            break;
        }
        NoteUnasked(*station);
        DropDatagram(QStringLiteral("R1-DROP"), bytes, sender, port, traceOn);
        return;
    }
    if (IsDiscoveryAnswer(bytes, bytes.size()))
        sub_EthernetSearchKeepAnswer(bytes, sender);
    if (traceOn)
        sub_EthernetAppendTcpSearch(QLatin1Char('[') + fkt_FileGetLogTimeStamp() + QStringLiteral(" | ") + sender
                                    + QStringLiteral("]: ") + fkt_FormatByteArrayToDebugText(bytes, bytes.size()) + kLineBreak);
}

void ArrivalFailed(const RuntimeError& e, const QString& sender, bool traceOn)
{
    subEthernetSocketError(e.number, e.description);
    if (traceOn)
        sub_EthernetAppendTcpSearch(QLatin1Char('[') + fkt_FileGetLogTimeStamp() + QStringLiteral(" | ") + sender
                                    + QStringLiteral("]: [Error") + QString::number(e.number) + QLatin1Char('|') + e.description
                                    + QLatin1Char(']') + kLineBreak);
}

/// Reads the datagrams that wait at the instrument socket and takes each as its receive handler
/// does, without the detour through the socket's notification.
void TakeWaitingDatagrams(Socket& socket)
{
    const bool traceOn = TraceOn();
    QByteArray bytes;
    QString sender;
    for (bool more = true; more;) {
        TrapErrorsHandled(
            [&] {
                more = socket.TakeDatagram(bytes);
                if (!more)
                    return;
                sender = socket.RemoteHostIP();
                DatagramArrived(socket, bytes, sender, traceOn);
            },
            [&](const RuntimeError& e) { ArrivalFailed(e, sender, traceOn); });
    }
}

}  // namespace

void subEthernetSearchDataArrival()
{
    Socket* socket = fkt_FormatGetWinsock();
    const bool traceOn = TraceOn();
    QString sender;
    TrapErrorsHandled(
        [&] {
            const int32_t waiting = socket->BytesReceived();
            QVariant data = QByteArray();
            QVariant maximum = waiting;
            socket->GetData(data, {}, &maximum);
            const QByteArray bytes = data.toByteArray();
            sender = socket->RemoteHostIP();
            DatagramArrived(*socket, bytes, sender, traceOn);
        },
        [&](const RuntimeError& e) { ArrivalFailed(e, sender, traceOn); });
}

void subEthernetSocketError(int number, const QString& description)
{
    if (measurementDisplayOpen())
        uiServices().addMeasMessage(-1, number, description);
}

}  // namespace tormelle
