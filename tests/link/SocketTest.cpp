/*
 * Checks the socket object CSocketMaster against real peers on loopback, together with the native
 * socket functions, the registry its objects share, the Socket control and the byte holder. A UDP
 * test usually opens through OpenUdp, exchanges datagrams with a UdpPeer and waits in qWaitFor,
 * because arrivals, connects and late errors are reported from the event loop that runs there.
 * Misused setters throw a SocketError, while failed sends and connects raise the Error signal and
 * leave the object in sckError until CloseSck. The counters in socketMasterStatus() belong to the
 * whole process, so the registry tests compare them with values taken beforehand.
 */
#include "link/CSocketMaster.h"
#include "link/modSocketMaster.h"
#include "link/modSocketPlatform.h"
#include "platform/PlatformDatagramSocket.h"
#include "toolbox/modConvert.h"
#include "toolbox/modServices.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QHostInfo>
#include <QTest>
#include <QNetworkDatagram>
#include <QDeadlineTimer>
#include <QUdpSocket>
#include <gtest/gtest.h>

using namespace tormelle;

namespace {

const QHostAddress kLoopback(QStringLiteral("127.0.0.1"));

/// A UDP peer on loopback with a port of the system's choice.
struct UdpPeer {
    QUdpSocket socket;
    // Port 0 lets the system pick a free port, so tests do not collide on fixed numbers. EXPECT is
    // used because an ASSERT cannot return from a constructor.
    UdpPeer() { EXPECT_TRUE(socket.bind(kLoopback, 0)); }
    quint16 port() const { return socket.localPort(); }
    // Gives the next datagram, or an empty array once the time is up. Waiting runs the event loop,
    // so the object under test works on meanwhile. An empty datagram looks the same as none, which
    // is why tests for "nothing sent" call this with a short time and expect it empty.
    QByteArray receive(int timeoutMs = 2000)
    {
        if (!socket.hasPendingDatagrams() && !QTest::qWaitFor([&] { return socket.hasPendingDatagrams(); }, timeoutMs))
            return {};
        // The buffer takes the size of the waiting datagram, since a UDP read discards whatever
        // does not fit.
        QByteArray b(socket.pendingDatagramSize(), '\0');
        socket.readDatagram(b.data(), b.size());
        return b;
    }
    void send(const QByteArray& bytes, quint16 to) { socket.writeDatagram(bytes, kLoopback, to); }
};

/// An open UDP socket object bound to loopback with a port of the system's choice.
void OpenUdp(CSocketMaster& s)
{
    // The protocol has to be set before Bind, because its setter raises 40020 once the socket is
    // open. A failed ASSERT here leaves only this helper; the calling test goes on.
    s.setProtocol(CSocketMaster::sckUDPProtocol);
    s.Bind(0, QStringLiteral("127.0.0.1"));
    ASSERT_EQ(s.State(), CSocketMaster::sckOpen);
}

/// Reads each datagram as its arrival is announced, keeping the announced totals and what was read.
void ReadEachArrival(CSocketMaster& s, QList<int>& announced, QList<QByteArray>& read)
{
    QObject::connect(&s, &CSocketMaster::DataArrival, [&s, &announced, &read](int32_t total) {
        announced << total;
        QVariant data = QByteArray();
        // The announced total covers everything that waits, so as a maximum it can never cut the
        // one datagram that GetData takes.
        QVariant max = total;
        s.GetData(data, {}, &max);
        read << data.toByteArray();
    });
}

/// Keeps the number and the source of every error the socket object raises.
void RecordErrors(CSocketMaster& s, QList<int>& numbers, QList<QString>& sources)
{
    // Leaves the description and the last, bool reference alone, so recording does not alter how
    // the object goes on with the error.
    QObject::connect(&s, &CSocketMaster::Error,
                     [&numbers, &sources](int16_t number, QString&, int32_t, const QString& source, const QString&,
                                          int32_t, bool&) {
                         numbers << number;
                         sources << source;
                     });
}

// Runs f and gives the number of the SocketError it throws, or 0 if it returns normally. Any other
// exception passes through and fails the test.
int RaisedNumber(const std::function<void()>& f)
{
    try {
        f();
    } catch (const SocketError& e) {
        return e.number;
    }
    return 0;
}

}  // namespace

TEST(SocketClass, PropertySettersRaiseOnWrongStateAndRange)
{
    CSocketMaster s;
    OpenUdp(s);
    EXPECT_EQ(RaisedNumber([&] { s.setLocalPort(5); }), 40020);
    EXPECT_EQ(RaisedNumber([&] { s.setProtocol(0); }), 40020);
    // Over UDP the peer may be changed while the socket is open, unlike the local port and the
    // protocol.
    EXPECT_EQ(RaisedNumber([&] { s.setRemoteHost(QStringLiteral("127.0.0.1")); }), 0);
    EXPECT_EQ(RaisedNumber([&] { s.setRemotePort(0); }), 0);
    EXPECT_EQ(RaisedNumber([&] { s.setRemotePort(65535); }), 0);
    // The first value above the 16-bit port range is refused with 40014, not with the state error
    // 40020, and the 65535 set before it stays.
    EXPECT_EQ(RaisedNumber([&] { s.setRemotePort(65536); }), 40014);
    EXPECT_EQ(s.RemotePort(), 65535);
    // Looks at the source and text of the error. If nothing were thrown this block would pass
    // silently, but the 40020 expected above for the same call already covers that.
    try {
        s.setLocalPort(5);
    } catch (const SocketError& e) {
        EXPECT_EQ(e.source, QStringLiteral("CSocketMaster.LocalPort"));
        EXPECT_EQ(e.description, QStringLiteral("Invalid operation at current state"));
    }
}

TEST(SocketClass, TcpRemoteSettersAreRefusedOutsideClosed)
{
    // No protocol is set, so the object keeps its default one. Bind alone brings it to sckOpen,
    // and in that state the same remote setters that UDP allows raise 40020.
    CSocketMaster s;
    s.Bind(0, QStringLiteral("127.0.0.1"));
    ASSERT_EQ(s.State(), CSocketMaster::sckOpen);
    EXPECT_EQ(RaisedNumber([&] { s.setRemoteHost(QStringLiteral("x")); }), 40020);
    EXPECT_EQ(RaisedNumber([&] { s.setRemotePort(1); }), 40020);
}

TEST(SocketClass, SendDataSendsEachValueAsOneDatagramOfItsBytes)
{
    UdpPeer peer;
    CSocketMaster s;
    OpenUdp(s);
    s.setRemoteHost(QStringLiteral("127.0.0.1"));
    s.setRemotePort(peer.port());
    // The literal is split after \x02 because a hex escape takes in every hex digit that follows,
    // and "0" is one. The bytes after \x03 belong to the value and have to arrive too, which makes
    // 14 in all.
    const QByteArray fourteen("\x02" "0,7,INFO?\x03\xB5xy", 14);
    s.SendData(fourteen);
    EXPECT_EQ(peer.receive(), fourteen);
    // Numbers go out with their lowest byte first and in the width of their type: four bytes here,
    // and two for the short -2, which is 0xFFFE and is sent as FE FF.
    s.SendData(QVariant::fromValue<qint32>(0x01020304));
    EXPECT_EQ(peer.receive(), QByteArray("\x04\x03\x02\x01", 4));
    s.SendData(QVariant::fromValue<short>(-2));
    EXPECT_EQ(peer.receive(), QByteArray("\xFE\xFF", 2));
    // A true value travels as the 16-bit number -1, so both bytes are FF.
    s.SendData(QVariant(true));
    EXPECT_EQ(peer.receive(), QByteArray("\xFF\xFF", 2));
    s.SendData(QString());
    // The letter is sent as the single ANSI byte C4, not as the two bytes UTF-8 would need.
    s.SendData(QStringLiteral("Ä"));
    EXPECT_EQ(peer.receive(), QByteArray("\xC4", 1));  // the empty text sent nothing
}

TEST(SocketClass, FirstSendWithoutBindCreatesBindsAndOpensTheSocket)
{
    UdpPeer peer;
    CSocketMaster s;
    s.setProtocol(CSocketMaster::sckUDPProtocol);
    s.setRemoteHost(QStringLiteral("127.0.0.1"));
    s.setRemotePort(peer.port());
    // The handle is -1 as long as the object has no socket; setting the protocol and the peer does
    // not create one.
    EXPECT_EQ(s.SocketHandle(), -1);
    // This one call has to create the socket, bind it and send. The datagram must not be lost on
    // the way, and the state must be sckOpen afterwards.
    s.SendData(QByteArray("abc"));
    EXPECT_EQ(peer.receive(), QByteArray("abc"));
    EXPECT_EQ(s.State(), CSocketMaster::sckOpen);
    EXPECT_NE(s.SocketHandle(), -1);
    EXPECT_GT(s.LocalPort(), 0);  // the port the platform chose
    EXPECT_EQ(peer.socket.state(), QAbstractSocket::BoundState);
}

TEST(SocketClass, SendToTheLoopbackBroadcastAddressReachesAReceiverOnIt)
{
    QUdpSocket receiver;
    // The receiver is bound to the broadcast address itself, so what it gets was sent to that
    // address. Sending there needs broadcasting enabled on the sending socket; without it the
    // system refuses the send.
    ASSERT_TRUE(receiver.bind(QHostAddress(QStringLiteral("127.255.255.255")), 0,
                              QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint));
    CSocketMaster s;
    OpenUdp(s);
    s.setRemoteHost(QStringLiteral("127.255.255.255"));
    s.setRemotePort(receiver.localPort());
    s.SendData(QByteArray("bc"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.hasPendingDatagrams(); }, 2000));
    EXPECT_EQ(receiver.receiveDatagram().data(), QByteArray("bc"));
    EXPECT_EQ(s.State(), CSocketMaster::sckOpen);
}

TEST(SocketClass, SendWithEmptyRemoteHostSendsNothingAndKeepsTheState)
{
    QStringList trace;
    // The sink holds a reference to the local list, so it is taken out again right after the send,
    // before the list goes out of scope.
    setSocketTraceSink([&](const QString& line) { trace << line; });
    CSocketMaster s;
    OpenUdp(s);
    // No remote host was ever set. The failure shows only as one trace line with 10047: the bytes
    // are not kept for later, and the state does not change to sckError.
    s.SendData(QByteArray("abc"));
    setSocketTraceSink({});
    EXPECT_EQ(s.State(), CSocketMaster::sckOpen);
    EXPECT_EQ(s.BytesToSend(), 0);
    EXPECT_TRUE(trace.filter(QStringLiteral("10047")).size() == 1) << trace.join(QLatin1Char('\n')).toStdString();
}

TEST(SocketClass, TwoWaitingDatagramsComeOneByOneWithTheirTotalAnnounced)
{
    UdpPeer peer;
    CSocketMaster s;
    OpenUdp(s);
    QList<int> announced;
    QList<QByteArray> read;
    ReadEachArrival(s, announced, read);
    peer.send("first", static_cast<quint16>(s.LocalPort()));
    peer.send("second!", static_cast<quint16>(s.LocalPort()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return read.size() == 2; }, 2000));
    // The total counts every byte waiting at the time of the event: 5 + 7 = 12 for the first, then
    // the 7 of the second. Each event still hands over one datagram, not the joined bytes.
    EXPECT_EQ(announced, (QList<int>{12, 7}));
    EXPECT_EQ(read, (QList<QByteArray>{"first", "second!"}));
    EXPECT_EQ(s.RemoteHostIP(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(s.RemotePort(), peer.port());
}

TEST(SocketClass, MoreWaitingDatagramsThanOneReceiveTakesComeInOrderWithTheirTotalAnnounced)
{
    UdpPeer peer;
    CSocketMaster s;
    OpenUdp(s);
    QList<int> announced;
    QList<QByteArray> read;
    // The handler reads one datagram per event, so each announcement is expected to cover that
    // datagram and all those behind it.
    ReadEachArrival(s, announced, read);
    // All are sent before the event loop runs, so they wait together: more than three receive calls take.
    const int count = 3 * DatagramBatch::kSlots + 5;
    QList<QByteArray> sent;
    QList<int> totals;
    int total = 0;
    for (int i = 0; i < count; ++i)
        sent << QByteArray("datagram ") + QByteArray::number(i);
    // Built from the back, because each expected total is a datagram's own size plus those after
    // it. Three datagrams of 10 bytes would give 30, 20, 10.
    for (int i = count - 1; i >= 0; --i) {
        total += sent.at(i).size();
        totals.prepend(total);
    }
    for (const QByteArray& d : sent)
        peer.send(d, static_cast<quint16>(s.LocalPort()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return read.size() == count; }, 2000));
    EXPECT_EQ(read, sent);
    EXPECT_EQ(announced, totals);
}

TEST(SocketClass, AHandlerThatWaitsInTheEventLoopIsNotEnteredAgainAndLosesNothing)
{
    UdpPeer peer;
    CSocketMaster s;
    OpenUdp(s);
    int depth = 0;
    int deepest = 0;
    QList<QByteArray> read;
    QObject::connect(&s, &CSocketMaster::DataArrival, [&](int32_t) {
        // The depth rises on entry and falls on exit, so deepest becomes 2 as soon as one arrival
        // is handled inside another.
        deepest = std::max(deepest, ++depth);
        if (read.isEmpty()) {
            // Only the first arrival gets here, with "first" still unread. The second datagram
            // arrives while qWait runs the event loop inside the handler; it must neither start
            // the handler again nor push itself in front.
            peer.send("second", static_cast<quint16>(s.LocalPort()));
            QTest::qWait(30);
        }
        QVariant data = QByteArray();
        s.GetData(data);
        read << data.toByteArray();
        --depth;
    });
    peer.send("first", static_cast<quint16>(s.LocalPort()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return read.size() == 2; }, 2000));
    // Gives an arrival announced too often the chance to show up before the lists are compared.
    QTest::qWait(20);
    EXPECT_EQ(read, (QList<QByteArray>{"first", "second"}));
    EXPECT_EQ(deepest, 1);
}

TEST(SocketClass, ClosingInsideTheReadHandlerDropsWhatWaitsAndFreesThePortAtOnce)
{
    UdpPeer peer;
    CSocketMaster s;
    OpenUdp(s);
    // Kept in a variable because the test binds the same port again after the socket has closed
    // itself.
    const auto port = static_cast<quint16>(s.LocalPort());
    int events = 0;
    QObject::connect(&s, &CSocketMaster::DataArrival, [&](int32_t) {
        ++events;
        // Closes the object while it is still delivering the arrival, so delivery has to notice on
        // return that its socket is gone and must not announce "b".
        s.CloseSck();
    });
    peer.send("a", port);
    peer.send("b", port);
    ASSERT_TRUE(QTest::qWaitFor([&] { return events >= 1; }, 2000));
    QTest::qWait(20);
    EXPECT_EQ(events, 1);  // "b" went with the socket
    EXPECT_EQ(s.State(), CSocketMaster::sckClosed);
    // Binding the old port right away works only if CloseSck gave it up at once, not at some later
    // turn of the event loop.
    s.Bind(port, QStringLiteral("127.0.0.1"));
    ASSERT_EQ(s.State(), CSocketMaster::sckOpen);
    EXPECT_EQ(s.LocalPort(), port);
    peer.send("c", port);
    ASSERT_TRUE(QTest::qWaitFor([&] { return events == 2; }, 2000));
    // The handler is still connected and closes again on "c", so the object ends up closed once
    // more.
    EXPECT_EQ(s.State(), CSocketMaster::sckClosed);
}

TEST(SocketClass, TrailingZeroBytesOfADatagramAreCut)
{
    UdpPeer peer;
    CSocketMaster s;
    OpenUdp(s);
    QList<QByteArray> read;
    QObject::connect(&s, &CSocketMaster::DataArrival, [&](int32_t total) {
        QVariant data = QByteArray();
        QVariant max = total;
        s.GetData(data, {}, &max);
        read << data.toByteArray();
    });
    peer.send(QByteArray("\x41\x42\x00\x00", 4), static_cast<quint16>(s.LocalPort()));
    peer.send(QByteArray("\x00\x00\x00", 3), static_cast<quint16>(s.LocalPort()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return read.size() == 2; }, 2000));
    // 41 42 00 00 is cut to "AB". The cut stops at one byte: three zero bytes come out as a single
    // zero byte, not as an empty value that would look like no data.
    EXPECT_EQ(read.at(0), QByteArray("AB"));
    EXPECT_EQ(read.at(1), QByteArray(1, '\0'));
}

TEST(SocketClass, DatagramsTakenByTheirReaderComeAsGetDataReadsThemWithTheirSenderAndAreNotAnnounced)
{
    UdpPeer peer;
    CSocketMaster s;
    OpenUdp(s);
    int announced = 0;
    QObject::connect(&s, &CSocketMaster::DataArrival, [&](int32_t) { ++announced; });
    // The same inputs and results as for GetData, so that both ways of reading treat trailing
    // zeros alike.
    const struct {
        QByteArray sent;
        QByteArray read;
    } cases[] = {
        {"first", "first"},
        {QByteArray("\x41\x42\x00\x00", 4), "AB"},
        {QByteArray("\x00\x00\x00", 3), QByteArray(1, '\0')},
    };
    QList<QByteArray> expected;
    for (const auto& c : cases) {
        peer.send(c.sent, static_cast<quint16>(s.LocalPort()));
        expected << c.read;
    }
    QList<QByteArray> read;
    const QDeadlineTimer deadline(2000);
    while (read.size() < expected.size() && !deadline.hasExpired()) {
        // Waits in short slices, so that the deadline is looked at between them even if nothing
        // arrives.
        if (!s.AwaitDatagramsToRead(50))
            continue;
        QByteArray b;
        // One wait can make several datagrams ready, so they are taken until TakeDatagram returns
        // false.
        while (s.TakeDatagram(b))
            read << b;
    }
    EXPECT_EQ(read, expected);
    EXPECT_EQ(s.RemoteHostIP(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(s.RemotePort(), peer.port());
    // Nothing may remain counted as received, or a later announcement would give a wrong total.
    EXPECT_EQ(s.BytesReceived(), 0);
    QByteArray none;
    EXPECT_FALSE(s.TakeDatagram(none));
    // Runs the event loop, where an announcement still under way for the datagrams already taken
    // would come out.
    QTest::qWait(20);
    EXPECT_EQ(announced, 0);
}

TEST(SocketClass, ADatagramSentToAnAddressGoesOutAsSendDataSendsItAndFailsAlike)
{
    const quint32 loopback = kLoopback.toIPv4Address();
    {
        UdpPeer peer;
        CSocketMaster s;
        // Not open: left to SendData.
        EXPECT_FALSE(s.SendDatagramTo("early", loopback, peer.port()));
        EXPECT_TRUE(peer.receive(100).isEmpty());
    }
    // Runs the same steps once through SendData and once through SendDatagramTo, so that any
    // difference between the two fails under its own label.
    for (const bool toAddress : {false, true}) {
        SCOPED_TRACE(toAddress ? "to the address" : "SendData");
        UdpPeer peer;
        CSocketMaster s;
        OpenUdp(s);
        s.setRemoteHost(QStringLiteral("127.0.0.1"));
        s.setRemotePort(peer.port());
        QList<int> errors;
        QList<QString> sources;
        RecordErrors(s, errors, sources);
        const auto send = [&](const QByteArray& bytes) {
            // A false return means that nothing was sent and the caller has to use SendData.
            // Ignoring it would lose the datagram.
            if (!toAddress || !s.SendDatagramTo(bytes, loopback, peer.port()))
                s.SendData(bytes);
        };
        send("to the peer");
        EXPECT_EQ(peer.receive(), QByteArray("to the peer"));
        EXPECT_EQ(s.State(), CSocketMaster::sckOpen);
        // An IPv4 datagram carries at most 65507 bytes (65535 less 20 for the IP header and 8 for
        // the UDP header), so 70000 fail on any system with 10040.
        send(QByteArray(70000, 'x'));
        EXPECT_EQ(s.State(), CSocketMaster::sckError);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors.at(0), 10040);
        EXPECT_EQ(sources.at(0), QStringLiteral("CSocketMaster.SendBufferedDataUDP"));
        // The bytes of the failed send still count as unsent while the object is in the error
        // state.
        EXPECT_EQ(s.BytesToSend(), 70000);
        if (toAddress) {
            // In sckError the short way is refused just as when the socket is not open, so the
            // next call falls back to SendData, which sends nothing in this state either.
            EXPECT_FALSE(s.SendDatagramTo("later", loopback, peer.port()));
        }
        send("later");
        EXPECT_TRUE(peer.receive(100).isEmpty());
    }
}

TEST(SocketClass, ReplyGoesToTheSenderOfTheLastDatagram)
{
    UdpPeer peer;
    UdpPeer other;
    CSocketMaster s;
    OpenUdp(s);
    s.setRemoteHost(QStringLiteral("127.0.0.1"));
    // The peer configured at first is the other one. Reading a datagram replaces it with the
    // sender, so the answer goes to peer without any setter being called.
    s.setRemotePort(other.port());
    bool got = false;
    QObject::connect(&s, &CSocketMaster::DataArrival, [&](int32_t) {
        QVariant data = QByteArray();
        s.GetData(data);
        got = true;
    });
    peer.send("x", static_cast<quint16>(s.LocalPort()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return got; }, 2000));
    s.SendData(QByteArray("back"));
    EXPECT_EQ(peer.receive(), QByteArray("back"));
}

TEST(SocketClass, ShortMaximumDeliversTheFirstBytesAndLosesTheRest)
{
    UdpPeer peer;
    CSocketMaster s;
    OpenUdp(s);
    QList<QByteArray> read;
    QObject::connect(&s, &CSocketMaster::DataArrival, [&](int32_t) {
        QVariant data = QByteArray();
        // Three is below the six bytes of "abcdef". The remaining "def" is thrown away with its
        // datagram and must not turn up in front of "gh", which is shorter than the maximum and
        // comes without padding.
        QVariant max = 3;
        s.GetData(data, {}, &max);
        read << data.toByteArray();
    });
    peer.send("abcdef", static_cast<quint16>(s.LocalPort()));
    peer.send("gh", static_cast<quint16>(s.LocalPort()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return read.size() == 2; }, 2000));
    EXPECT_EQ(read, (QList<QByteArray>{"abc", "gh"}));
}

TEST(SocketClass, GetDataWithNothingWaitingLeavesTheTarget)
{
    CSocketMaster s;
    OpenUdp(s);
    QVariant data = QByteArray("keep");
    // An open socket with nothing waiting is no error: the call returns and the caller's value
    // stays, so an unchanged target does not mean that data was read.
    s.GetData(data);
    EXPECT_EQ(data.toByteArray(), QByteArray("keep"));
    CSocketMaster closed;
    closed.setProtocol(CSocketMaster::sckUDPProtocol);
    closed.GetData(data);  // wrong state: trapped, target kept
    EXPECT_EQ(data.toByteArray(), QByteArray("keep"));
}

TEST(SocketClass, NumberAndTextTargetsTakeTheirForm)
{
    UdpPeer peer;
    CSocketMaster s;
    OpenUdp(s);
    QList<QVariant> read;
    QObject::connect(&s, &CSocketMaster::DataArrival, [&](int32_t) {
        // The type already held by the target decides how the bytes are read: first a 32-bit
        // number, then a text.
        QVariant target = read.isEmpty() ? QVariant::fromValue<qint32>(0) : QVariant(QString());
        s.GetData(target);
        read << target;
    });
    peer.send(QByteArray("\x04\x03\x02\x01", 4), static_cast<quint16>(s.LocalPort()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return read.size() == 1; }, 2000));
    // Sent only after the first has been read, because the handler picks its target by what it has
    // read so far. The byte C4 becomes the letter again.
    peer.send(QByteArray("\xC4x"), static_cast<quint16>(s.LocalPort()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return read.size() == 2; }, 2000));
    EXPECT_EQ(read.at(0).toInt(), 0x01020304);
    EXPECT_EQ(read.at(1).toString(), QStringLiteral("Äx"));
}

TEST(SocketClass, AHandlerThatReadsNothingDoesNotKeepTheLoopGoing)
{
    UdpPeer peer;
    CSocketMaster s;
    OpenUdp(s);
    int events = 0;
    // Never calls GetData. Each datagram must be announced once and no more; announcing unread
    // data over and over would keep the event loop busy without end.
    QObject::connect(&s, &CSocketMaster::DataArrival, [&](int32_t) { ++events; });
    peer.send("a", static_cast<quint16>(s.LocalPort()));
    peer.send("b", static_cast<quint16>(s.LocalPort()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return events >= 2; }, 2000));
    QTest::qWait(20);
    EXPECT_EQ(events, 2);
    // What the handler left unread is not held back for a later read.
    EXPECT_EQ(s.BytesReceived(), 0);
}

TEST(SocketClass, FailedSendSetsErrorStateUntilClosed)
{
    UdpPeer peer;
    CSocketMaster s;
    OpenUdp(s);
    s.setRemoteHost(QStringLiteral("127.0.0.1"));
    s.setRemotePort(peer.port());
    QList<int> errors;
    QList<QString> sources;
    RecordErrors(s, errors, sources);
    s.SendData(QByteArray(70000, 'x'));
    EXPECT_EQ(s.State(), CSocketMaster::sckError);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.at(0), 10040);
    EXPECT_EQ(sources.at(0), QStringLiteral("CSocketMaster.SendBufferedDataUDP"));
    // In the error state a send goes nowhere and raises no exception; the object has to be closed
    // first.
    s.SendData(QByteArray("later"));
    EXPECT_TRUE(peer.receive(100).isEmpty());
    s.CloseSck();
    EXPECT_EQ(s.State(), CSocketMaster::sckClosed);
    // The host and port set before the error are still in place after CloseSck, so binding is
    // enough to send again. The first thing the peer receives is "again", so nothing of the failed
    // or refused sends goes out late.
    s.Bind(0, QStringLiteral("127.0.0.1"));
    s.SendData(QByteArray("again"));
    EXPECT_EQ(peer.receive(), QByteArray("again"));
}

TEST(SocketClass, ErrorHandlerThatClearsCancelDisplayGetsTheClassMessageBox)
{
    RecordingUiServices& ui = installRecordingUiServices();
    CSocketMaster s;
    OpenUdp(s);
    s.setRemoteHost(QStringLiteral("127.0.0.1"));
    // The port needs no listener, because the send already fails on its size.
    s.setRemotePort(9);
    QObject::connect(&s, &CSocketMaster::Error,
                     [&](int16_t, QString& description, int32_t, const QString&, const QString&, int32_t, bool& cancel) {
                         description = QStringLiteral("changed");
                         // With the flag cleared the object shows its own message box. The text
                         // the handler wrote into description does not reach it: the box still
                         // says "Message too long."
                         cancel = false;
                     });
    s.SendData(QByteArray(70000, 'x'));
    ASSERT_EQ(ui.boxes.size(), 1);
    EXPECT_EQ(ui.boxes.at(0).text, QStringLiteral("Message too long."));
    EXPECT_EQ(ui.boxes.at(0).caption, QStringLiteral("CSocketMaster.SendBufferedDataUDP"));
    // Takes the recording services out again, so that they do not stay in place for the tests that
    // follow.
    setUiServices(nullptr);
}

TEST(SocketClass, SecondBindIsRefusedAndTheSocketStaysBound)
{
    CSocketMaster s;
    OpenUdp(s);
    const int port = s.LocalPort();
    // The refusal raises no exception, so a caller notices it only by the unchanged port.
    s.Bind(0, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(s.State(), CSocketMaster::sckOpen);
    EXPECT_EQ(s.LocalPort(), port);
    EXPECT_EQ(s.LocalIP(), QStringLiteral("127.0.0.1"));
}

TEST(SocketClass, CloseKeepsSettingsAndForgetsThePeer)
{
    CSocketMaster s;
    s.setTag(QStringLiteral("t"));
    OpenUdp(s);
    s.setRemoteHost(QStringLiteral("127.0.0.1"));
    s.setRemotePort(99);
    s.CloseSck();
    EXPECT_EQ(s.State(), CSocketMaster::sckClosed);
    EXPECT_EQ(s.SocketHandle(), -1);
    EXPECT_EQ(s.RemoteHost(), QStringLiteral("127.0.0.1"));
    // Host, port, tag and protocol are settings and outlast the socket, so the object can be bound
    // again without setting them anew.
    EXPECT_EQ(s.RemotePort(), 99);
    EXPECT_EQ(s.Tag(), QStringLiteral("t"));
    EXPECT_EQ(s.Protocol(), CSocketMaster::sckUDPProtocol);
    // The port the system had chosen goes with the socket; the object is back at the 0 it was
    // bound with.
    EXPECT_EQ(s.LocalPort(), 0);
}

TEST(SocketPlatform, QueueKeepsDatagramsUpToItsLimitAndDropsEmptyOnesAndThoseBeyond)
{
    // Works on a plain handle, without a CSocketMaster around it, so the results come back as
    // error numbers and no signals are involved.
    const int h = NativeSocketCreate(kProtocolUdp);
    ASSERT_EQ(NativeBind(h, kLoopback, 0), 0);
    QHostAddress local;
    quint16 port = 0;
    ASSERT_EQ(NativeGetSockName(h, local, port), 0);
    EXPECT_EQ(local, kLoopback);
    UdpPeer peer;
    const QByteArray big(60000, 'b');
    // Nobody takes them: four fit under 256 KiB, the fifth does not, an empty one carries nothing,
    // and a small one that still fits is kept behind them.
    for (int i = 1; i <= 4; ++i) {
        peer.send(big, port);
        // Waits until each datagram is in the queue before sending the next, so that it is the
        // queue's own limit that decides and not the system's buffer.
        ASSERT_TRUE(QTest::qWaitFor([&] { return NativePendingBytes(h) == i * 60000; }, 2000)) << i;
    }
    peer.send(big, port);
    peer.send(QByteArray(), port);
    peer.send("tail", port);
    // 4 * 60000 + 4 = 240004. A fifth big one would have made 300000, above the limit of 262144.
    // The tail was sent last, so seeing it counted means the two before it have already been dealt
    // with.
    ASSERT_TRUE(QTest::qWaitFor([&] { return NativePendingBytes(h) == 240004; }, 2000)) << NativePendingBytes(h);
    QByteArray buffer;
    quint32 from = 0;
    quint16 fromPort = 0;
    for (int i = 0; i < 4; ++i) {
        // The false asks for a real read, which takes the datagram off the queue; with true it
        // would only be looked at.
        ASSERT_EQ(NativeRecvFrom(h, 60000, false, buffer, from, fromPort), 0);
        EXPECT_EQ(buffer, big);
    }
    EXPECT_EQ(from, kLoopback.toIPv4Address());
    EXPECT_EQ(fromPort, peer.port());
    // A shorter buffer cuts (10040); peeking leaves the datagram where it is.
    ASSERT_EQ(NativeRecvFrom(h, 2, true, buffer, from, fromPort), kWsaMessageTooLong);
    EXPECT_EQ(buffer, QByteArray("ta"));
    ASSERT_EQ(NativeRecvFrom(h, 10, false, buffer, from, fromPort), 0);
    // The buffer always comes back with the length asked for, filled up with zero bytes, so four
    // bytes read with 10 give "tail" and six zeros.
    EXPECT_EQ(buffer, QByteArray("tail\0\0\0\0\0\0", 10));
    // An empty queue is reported as kWsaWouldBlock at once; the call does not wait.
    EXPECT_EQ(NativeRecvFrom(h, 10, false, buffer, from, fromPort), kWsaWouldBlock);
    EXPECT_EQ(NativePendingBytes(h), 0);
    EXPECT_EQ(NativeCloseSocket(h), 0);
}

TEST(SocketPlatform, FailuresGiveTheSocketErrorNumbers)
{
    // This socket only holds the port, so that the binds below meet one that is in use.
    const int holder = NativeSocketCreate(kProtocolUdp);
    ASSERT_EQ(NativeBind(holder, kLoopback, 0), 0);
    QHostAddress local;
    quint16 taken = 0;
    ASSERT_EQ(NativeGetSockName(holder, local, taken), 0);
    // The port is kept to itself: neither a plain socket nor one that asks to share gets it.
    const int h = NativeSocketCreate(kProtocolUdp);
    EXPECT_EQ(NativeBind(h, kLoopback, taken), kWsaAddressInUse);
    QUdpSocket sharer;
    EXPECT_FALSE(sharer.bind(kLoopback, taken, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint));
    // After a failed bind the socket binds elsewhere; a second bind is refused.
    EXPECT_EQ(NativeBind(h, kLoopback, 0), 0);
    // The handle is bound by now, which gives 10022, a different number from the one for a port in
    // use.
    EXPECT_EQ(NativeBind(h, kLoopback, 0), 10022);
    EXPECT_EQ(NativeSendTo(h, QByteArray(70000, 'x'), kLoopback, taken), kWsaMessageTooLong);
    // On this level an oversized send does no lasting harm: the same handle sends again, while
    // CSocketMaster would stay in its error state.
    EXPECT_EQ(NativeSendTo(h, QByteArray("x"), kLoopback, taken), 0);
    EXPECT_EQ(NativeCloseSocket(h), 0);
    // A closed handle is recognised as such by sending and by closing, so closing twice gives
    // 10038 and does no more than that.
    EXPECT_EQ(NativeSendTo(h, QByteArray("x"), kLoopback, taken), 10038);
    EXPECT_EQ(NativeCloseSocket(h), 10038);
    EXPECT_EQ(NativeCloseSocket(holder), 0);
}

TEST(SocketRegistry, SocketsShareOneWindowThatGoesWithTheLast)
{
    // The counter runs for the whole process, so only its growth can be checked.
    const int before = socketMasterStatus().windowsCreated;
    {
        CSocketMaster a;
        CSocketMaster b;
        OpenUdp(a);
        const quintptr window = socketMasterStatus().messageWindow;
        EXPECT_NE(window, 0u);
        OpenUdp(b);
        EXPECT_EQ(socketMasterStatus().messageWindow, window);
        a.CloseSck();
        // The window has to outlast the socket that caused it as long as another one is open,
        // since b still gets its notifications through it.
        EXPECT_EQ(socketMasterStatus().messageWindow, window);
        b.CloseSck();
        EXPECT_EQ(socketMasterStatus().messageWindow, 0u);
        EXPECT_FALSE(socketMasterStatus().socketCollection);
        // A socket opened after the last one closed gets a new window with another number, so the
        // number must not be remembered beyond that point.
        CSocketMaster c;
        OpenUdp(c);
        EXPECT_NE(socketMasterStatus().messageWindow, 0u);
        EXPECT_NE(socketMasterStatus().messageWindow, window);
    }
    // One window served a and b together, the second one served c.
    EXPECT_EQ(socketMasterStatus().windowsCreated, before + 2);
}

TEST(SocketRegistry, ObjectsWithoutSocketsStartAndEndTheServiceOnceAndMakeNoWindow)
{
    // The counts below hold only if no other socket object is alive here, because the service
    // starts with the first object and ends with the last.
    const SocketMasterStatus start = socketMasterStatus();
    {
        CSocketMaster a;
        CSocketMaster b;
        EXPECT_EQ(socketMasterStatus().instanceCount, start.instanceCount + 2);
        EXPECT_TRUE(socketMasterStatus().winsockStarted);
    }
    const SocketMasterStatus end = socketMasterStatus();
    EXPECT_EQ(end.startups, start.startups + 1);
    EXPECT_EQ(end.cleanups, start.cleanups + 1);
    // Creating objects is not enough to make the window; that waits until a socket is needed.
    EXPECT_EQ(end.windowsCreated, start.windowsCreated);
    EXPECT_FALSE(end.winsockStarted);
}

TEST(SocketRegistry, NotificationForAnUnroutedSocketChangesNothing)
{
    CSocketMaster s;
    OpenUdp(s);
    const int before = socketMasterStatus().unroutedMessages;
    // The number stands for no socket of this test. The message is only queued here, so the event
    // loop has to run before it can be counted.
    PostSocketMessage(kMsgSocketNotify, 987654, kFdRead);
    QTest::qWait(10);
    EXPECT_EQ(socketMasterStatus().unroutedMessages, before + 1);
    EXPECT_EQ(s.State(), CSocketMaster::sckOpen);
}

TEST(SocketRegistry, ErrorTextsByNumber)
{
    EXPECT_EQ(WinsockErrorText(10061), QStringLiteral("Connection refused."));
    EXPECT_EQ(WinsockErrorText(11001), QStringLiteral("Host not found."));
    // Numbers without a text of their own, and 0 as well, give this general text instead of an
    // empty one.
    EXPECT_EQ(WinsockErrorText(10059), QStringLiteral("Unknown error."));
    EXPECT_EQ(WinsockErrorText(0), QStringLiteral("Unknown error."));
}

TEST(SocketTcp, ConnectWithPortZeroConnectsNothing)
{
    CSocketMaster s;
    // Port 0 cannot be connected to; the call returns without an exception and creates no socket.
    s.Connect(QStringLiteral("127.0.0.1"), 0);
    EXPECT_EQ(s.State(), CSocketMaster::sckClosed);
    EXPECT_EQ(s.SocketHandle(), -1);
}

TEST(SocketTcp, ConnectExchangeAndPeerClose)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(kLoopback, 0));
    CSocketMaster s;
    // The spies are attached before Connect, so that no signal is missed.
    QSignalSpy connected(&s, &CSocketMaster::ConnectEvent);
    QSignalSpy closed(&s, &CSocketMaster::CloseSckEvent);
    QSignalSpy complete(&s, &CSocketMaster::SendComplete);
    s.Connect(QStringLiteral("127.0.0.1"), server.serverPort());
    // Connect returns before the connection stands; the result comes later through the event loop.
    EXPECT_EQ(s.State(), CSocketMaster::sckConnecting);
    ASSERT_TRUE(QTest::qWaitFor([&] { return connected.count() == 1; }, 2000));
    EXPECT_EQ(s.State(), CSocketMaster::sckConnected);
    EXPECT_EQ(s.RemoteHostIP(), QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.hasPendingConnections(); }, 2000));
    QTcpSocket* peer = server.nextPendingConnection();
    s.SendData(QStringLiteral("hello"));
    // The signal was raised within SendData itself: nothing runs the event loop between the call
    // and this line, and five bytes fit the system's buffer in one go.
    EXPECT_EQ(complete.count(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer->bytesAvailable() >= 5; }, 2000));
    EXPECT_EQ(peer->readAll(), QByteArray("hello"));
    QByteArray got;
    QObject::connect(&s, &CSocketMaster::DataArrival, [&](int32_t) {
        QVariant t = QString();
        s.GetData(t);
        // TCP keeps no message limits, so "world" may come in parts; they are joined and the wait
        // looks at the whole.
        got += t.toString().toLatin1();
    });
    peer->write("world");
    ASSERT_TRUE(QTest::qWaitFor([&] { return got == "world"; }, 2000));
    peer->disconnectFromHost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed.count() == 1; }, 2000));
    // When the peer closes, the object only goes to sckClosing. It stays there until its owner
    // calls CloseSck.
    EXPECT_EQ(s.State(), CSocketMaster::sckClosing);
    s.CloseSck();
    EXPECT_EQ(s.State(), CSocketMaster::sckClosed);
}

TEST(SocketTcp, ConnectWhereNobodyListensRaisesConnectionRefused)
{
    quint16 port = 0;
    {
        // Borrows a free port from the system and gives it back at the end of the block, which
        // leaves a port where nobody listens.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(kLoopback, 0));
        port = probe.serverPort();
    }
    CSocketMaster s;
    QList<int> numbers;
    QList<QString> sources;
    QObject::connect(&s, &CSocketMaster::Error,
                     [&](int16_t n, QString&, int32_t, const QString& src, const QString&, int32_t, bool&) {
                         numbers << n;
                         sources << src;
                     });
    s.Connect(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !numbers.isEmpty(); }, 3000));
    EXPECT_EQ(numbers.at(0), 10061);
    // The refusal comes after Connect has returned, so it is raised while the notification is
    // handled, and the source names that place and not Connect.
    EXPECT_EQ(sources.at(0), QStringLiteral("CSocketMaster.PostSocket"));
    EXPECT_EQ(s.State(), CSocketMaster::sckError);
}

TEST(SocketTcp, ConnectToAHostNameResolvesFirst)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(kLoopback, 0));
    CSocketMaster s;
    QSignalSpy connected(&s, &CSocketMaster::ConnectEvent);
    s.Connect(QStringLiteral("localhost"), server.serverPort());
    // A name takes an extra step: the state is sckResolvingHost until the lookup reports, while a
    // numeric address goes straight to sckConnecting.
    EXPECT_EQ(s.State(), CSocketMaster::sckResolvingHost);
    ASSERT_TRUE(QTest::qWaitFor([&] { return connected.count() == 1; }, 3000));
    EXPECT_EQ(s.State(), CSocketMaster::sckConnected);
}

TEST(SocketTcp, HostThatDoesNotResolveRaisesHostNotFound)
{
    CSocketMaster s;
    QList<int> numbers;
    QList<QString> sources;
    QObject::connect(&s, &CSocketMaster::Error,
                     [&](int16_t n, QString&, int32_t, const QString& src, const QString&, int32_t, bool&) {
                         numbers << n;
                         sources << src;
                     });
    s.Connect(QString(), 80);  // an empty name resolves to nothing without asking the network
    EXPECT_EQ(s.State(), CSocketMaster::sckResolvingHost);
    // Even a name that cannot resolve fails only after Connect has returned, so the caller sees
    // the resolving state first and the error later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !numbers.isEmpty(); }, 3000));
    EXPECT_EQ(numbers.at(0), 11001);
    EXPECT_EQ(sources.at(0), QStringLiteral("CSocketMaster.ConnectToIP"));
    EXPECT_EQ(s.State(), CSocketMaster::sckError);
}

TEST(SocketTcp, LookupOfAClosedSocketReachesNobody)
{
    CSocketMaster s;
    QSignalSpy connected(&s, &CSocketMaster::ConnectEvent);
    QSignalSpy error(&s, &CSocketMaster::Error);
    s.Connect(QStringLiteral("localhost"), 9);
    ASSERT_EQ(s.State(), CSocketMaster::sckResolvingHost);
    // Closes while the lookup is still under way. Its result must then raise no signal and must
    // not move the object out of sckClosed.
    s.CloseSck();
    // A second lookup of the name waits for the first and reports after it: once it is in, the
    // first one's result has been delivered (and nothing of it is left at the end of the process).
    QObject context;
    bool secondDone = false;
    QHostInfo::lookupHost(QStringLiteral("localhost"), &context, [&](const QHostInfo&) { secondDone = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return secondDone; }, 10000));
    // Leaves time for a connect or an error that the first result might still have set off.
    QTest::qWait(20);
    EXPECT_EQ(connected.count(), 0);
    EXPECT_EQ(error.count(), 0);
    EXPECT_EQ(s.State(), CSocketMaster::sckClosed);
}

TEST(SocketTcp, ListenerAcceptsARequestIntoAnotherObject)
{
    CSocketMaster listener;
    listener.Bind(0, QStringLiteral("127.0.0.1"));
    listener.Listen();
    ASSERT_EQ(listener.State(), CSocketMaster::sckListening);
    CSocketMaster connection;
    QString requesterDuringEvent;
    QObject::connect(&listener, &CSocketMaster::ConnectionRequest, [&](int32_t id) {
        requesterDuringEvent = listener.RemoteHostIP();
        // The request has to be accepted inside the event; a request still untaken when the event
        // ends is closed.
        connection.Accept(id);
    });
    QByteArray got;
    QObject::connect(&connection, &CSocketMaster::DataArrival, [&](int32_t) {
        QVariant t = QByteArray();
        connection.GetData(t);
        got += t.toByteArray();
    });
    QTcpSocket client;
    client.connectToHost(kLoopback, static_cast<quint16>(listener.LocalPort()));
    // Succeeds before the listener's event has run, because the system completes the handshake for
    // a listening socket. The "ping" written next therefore waits until the connection has been
    // accepted.
    ASSERT_TRUE(client.waitForConnected(2000));
    client.write("ping");
    ASSERT_TRUE(QTest::qWaitFor([&] { return got == "ping"; }, 3000));
    EXPECT_EQ(requesterDuringEvent, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(connection.State(), CSocketMaster::sckConnected);
    EXPECT_EQ(listener.State(), CSocketMaster::sckListening);
    // The requester's address is in the listener only during the event. Afterwards it is empty
    // again, so a handler that needs it has to copy it.
    EXPECT_TRUE(listener.RemoteHostIP().isEmpty());
    connection.SendData(QByteArray("pong"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.bytesAvailable() >= 4; }, 2000));
    EXPECT_EQ(client.readAll(), QByteArray("pong"));
}

TEST(SocketTcp, ABurstFasterThanTheOwnerReadsWaitsInTheSystemNotInTheProgram)
{
    // The owner takes everything at each arrival, as the PLC server does; the peer writes far more
    // at once than one receive takes. What the connection holds beside what the owner has taken stays
    // within a receive or two: the rest waits in the system's buffers, and nothing is lost.
    CSocketMaster listener;
    listener.Bind(0, QStringLiteral("127.0.0.1"));
    listener.Listen();
    CSocketMaster connection;
    QObject::connect(&listener, &CSocketMaster::ConnectionRequest, [&](int32_t id) { connection.Accept(id); });
    qint64 got = 0;
    qint64 mostHeld = 0;
    QObject::connect(&connection, &CSocketMaster::DataArrival, [&](int32_t) {
        // Measured before GetData, when the most is held: the bytes in the object's own buffer
        // plus those the native layer has taken for this handle.
        mostHeld = std::max<qint64>(mostHeld, connection.BytesReceived() + NativeTcpAvailable(connection.SocketHandle()));
        QVariant t = QByteArray();
        connection.GetData(t);
        got += t.toByteArray().size();
    });
    QTcpSocket client;
    client.connectToHost(kLoopback, static_cast<quint16>(listener.LocalPort()));
    ASSERT_TRUE(client.waitForConnected(2000));
    // 25165824 bytes, far above the limit checked at the end, so a connection that read ahead
    // without bound would clearly exceed it. The long wait below allows for slow machines.
    const qint64 total = 24 * 1024 * 1024;
    client.write(QByteArray(total, 'b'));
    ASSERT_TRUE(QTest::qWaitFor([&] { return got == total; }, 120000)) << got;
    EXPECT_LE(mostHeld, 2 * kTcpBufferSize);
}

TEST(SocketTcp, RequestThatNobodyTakesIsClosed)
{
    CSocketMaster listener;
    listener.Bind(0, QStringLiteral("127.0.0.1"));
    listener.Listen();
    // The spy only counts the event and accepts nothing, which is the case under test.
    QSignalSpy requests(&listener, &CSocketMaster::ConnectionRequest);
    QTcpSocket client;
    QSignalSpy disconnected(&client, &QTcpSocket::disconnected);
    client.connectToHost(kLoopback, static_cast<quint16>(listener.LocalPort()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return requests.count() == 1; }, 2000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return disconnected.count() == 1; }, 2000));
    // With the untaken request closed, the collection that holds waiting requests has to be gone
    // too.
    EXPECT_FALSE(socketMasterStatus().acceptCollection);
}

TEST(SocketTcp, LargeSendReportsProgressThenCompletes)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(kLoopback, 0));
    CSocketMaster s;
    QSignalSpy connected(&s, &CSocketMaster::ConnectEvent);
    s.Connect(QStringLiteral("127.0.0.1"), server.serverPort());
    ASSERT_TRUE(QTest::qWaitFor([&] { return connected.count() == 1; }, 2000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.hasPendingConnections(); }, 2000));
    QTcpSocket* peer = server.nextPendingConnection();
    QList<QPair<int, int>> progress;
    int completes = 0;
    // Connected before the send, because the first progress is raised within SendData.
    QObject::connect(&s, &CSocketMaster::SendProgress, [&](int32_t sent, int32_t left) { progress << qMakePair(sent, left); });
    QObject::connect(&s, &CSocketMaster::SendComplete, [&] { ++completes; });
    const int total = 200000;
    s.SendData(QByteArray(total, 'z'));
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_GT(progress.first().second, 0);  // the buffer was full: the rest waits for a write notification
    QByteArray received;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // Reading is part of the condition on purpose: if the peer did not empty its buffer, the
        // sender could find no room for the rest and would never complete.
        received += peer->readAll();
        // Checks for exactly one completion, so a signal for each part sent would make the wait
        // fail.
        return completes == 1 && received.size() == total;
    }, 5000));
    EXPECT_EQ(progress.last().second, 0);
}

TEST(SocketControl, StoredPropertiesLoadAndSaveWithTheirDefaults)
{
    Socket control;
    QVariantMap bag;
    bag.insert(QStringLiteral("Protocol"), 1);
    control.ReadProperties(bag);
    EXPECT_EQ(control.Protocol(), 1);
    EXPECT_EQ(control.LocalPort(), 0);
    EXPECT_EQ(control.RemotePort(), 0);
    EXPECT_TRUE(control.RemoteHost().isEmpty());
    EXPECT_TRUE(control.Tag().isEmpty());
    QVariantMap saved;
    control.WriteProperties(saved);
    // Only values that differ from their defaults are stored, so the result equals the bag with
    // its single entry, and an untouched control stores nothing.
    EXPECT_EQ(saved, bag);
    Socket plain;
    QVariantMap none;
    plain.WriteProperties(none);
    EXPECT_TRUE(none.isEmpty());
    // The control keeps its fixed size whatever is asked for, smaller or larger.
    plain.Resize(100, 5000);
    EXPECT_EQ(plain.Width(), 420);
    EXPECT_EQ(plain.Height(), 420);
}

TEST(SocketControl, SetterErrorsReachTheCaller)
{
    Socket control;
    control.setProtocol(1);
    control.Bind(0, QStringLiteral("127.0.0.1"));
    // The control hands the call on to its socket object, and the exception has to come through to
    // the caller unchanged.
    EXPECT_EQ(RaisedNumber([&] { control.setLocalPort(1); }), 40020);
}

TEST(SocketControl, ErrorEventPassesItsReferencesThrough)
{
    RecordingUiServices& ui = installRecordingUiServices();
    Socket control;
    control.setProtocol(1);
    control.Bind(0, QStringLiteral("127.0.0.1"));
    control.setRemoteHost(QStringLiteral("127.0.0.1"));
    control.setRemotePort(9);
    bool showBox = false;
    // showBox is captured by reference, so changing it later switches the answer without a new
    // connection. The cancel flag has to reach the socket object through the control's own signal;
    // a copy would be ignored.
    QObject::connect(&control, &Socket::Error,
                     [&](int16_t, QString&, int32_t, const QString&, const QString&, int32_t, bool& cancel) { cancel = !showBox; });
    control.SendData(QByteArray(70000, 'x'));
    EXPECT_TRUE(ui.boxes.isEmpty());
    // The first failure left the control in the error state, where a further send would do
    // nothing; closing and binding make the second failure possible.
    control.CloseSck();
    showBox = true;
    control.Bind(0, QStringLiteral("127.0.0.1"));
    control.SendData(QByteArray(70000, 'x'));
    // Exactly one box, and it belongs to the second send, since the list was still empty after the
    // first.
    EXPECT_EQ(ui.boxes.size(), 1);
    setUiServices(nullptr);
}

TEST(ByteDataArray, KeepsBoundsAndBytes)
{
    clsByteDataArray holder;
    // Asking for a size before a value has been set raises an error; it does not return 0.
    EXPECT_THROW(holder.GetSize(), RuntimeError);
    const QByteArray bytes("0123456789ABCD");
    holder.SetVarValue(bytes);
    EXPECT_EQ(holder.GetSize(), 14);
    EXPECT_EQ(holder.GetVar(), bytes);
    EXPECT_EQ(holder.LowerBound(), 1);
    // Storing 40000 bytes works. It is asking for the size that raises the overflow, because the
    // number does not fit the result.
    holder.SetVarValue(QByteArray(40000, 'x'));
    try {
        holder.GetSize();
        FAIL();
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number, kErrOverflow);
    }
}

TEST(SocketClass, DatagramsReadIntoTheRoomOfOnesGivenBackComeWholeAndLeaveSharedBytesAlone)
{
    UdpPeer peer;
    CSocketMaster s;
    OpenUdp(s);
    auto readOne = [&](const QByteArray& sent) {
        peer.send(sent, static_cast<quint16>(s.LocalPort()));
        QByteArray b;
        const QDeadlineTimer deadline(2000);
        while (!deadline.hasExpired()) {
            // Both must succeed: the wait may end with nothing to take. If time runs out, the
            // empty array returned fails the comparison at the caller.
            if (s.AwaitDatagramsToRead(50) && s.TakeDatagram(b))
                break;
        }
        return b;
    };
    // Longer and shorter datagrams after the room of each one read before was given back; a
    // datagram whose bytes someone else still holds stays as it was.
    QByteArray kept;
    for (const QByteArray& sent : {QByteArray("a first datagram"), QByteArray("short"), QByteArray("a somewhat longer datagram than both"),
                                   QByteArray("x"), QByteArray("the last one")}) {
        // The lengths go up and down on purpose: a reused buffer must grow for a longer datagram
        // and must not show old bytes behind a shorter one.
        QByteArray b = readOne(sent);
        EXPECT_EQ(b, sent);
        if (kept.isEmpty())
            kept = b;  // the first one's bytes held on to while the others are read
        // The first time, kept shares its bytes with b, as copies of a QByteArray do. The room may
        // then not be reused, or the next datagram would overwrite what kept shows.
        NativeGiveBackDatagram(b);
        EXPECT_TRUE(b.isEmpty());
        EXPECT_EQ(kept, QByteArray("a first datagram"));
    }
    // A second round in which nobody else holds on to the bytes read, while kept from the first
    // round still has to stay as it was.
    for (const QByteArray& sent : {QByteArray("again"), QByteArray("and once more, longer")}) {
        QByteArray b = readOne(sent);
        EXPECT_EQ(b, sent);
        NativeGiveBackDatagram(b);
    }
    EXPECT_EQ(kept, QByteArray("a first datagram"));
}
