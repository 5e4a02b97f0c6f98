// The PLC line end to end: the program's TCP server and a PLC on a pseudo-terminal, driven by the
// simulator's PLC client over loopback, with the simulator's stations on a serial bus.
#include "InstrumentSimulator.h"
#include "PlcClient.h"
#include "common/TestSupport.h"

#include "link/CommContext.h"
#include "link/MeasModeControl.h"
#include "link/modLinkResults.h"
#include "link/modSerialPort.h"
#include "link/modSerialSps.h"
#include "link/modSocketPlatform.h"
#include "link/modSpsServer.h"
#include "link/SerialPort.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceGroup.h"
#include "records/DeviceSlot.h"
#include "toolbox/AppPaths.h"
#include "toolbox/clsTimevalue.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modServices.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <fcntl.h>
#include <unistd.h>
#include <gtest/gtest.h>

using namespace tormelle;
using tormelle::sim::PlcClient;

namespace {

/// How long a test waits for what must come (a line, a connection): it ends as soon as it has come, so
/// only a loaded machine ever waits long.
constexpr int kWaitMs = 60000;

// Test bed for the PLC link, which lives in process-wide objects: every test starts from reset
// state and reads the server through WskSpsPort() and spsLinkState(). A test usually calls Listen,
// then Connect, then Ask. Program and client share the test's thread, so the program's side moves
// on only while events are processed or a test polls it directly.
class SpsServer : public ::testing::Test {
protected:
    // The resets come first, because the settings made further down would be lost if
    // resetAppSettings ran after them. No port is opened here: a test can still change settings
    // before it starts the link.
    void SetUp() override
    {
        resetCommContext();
        resetAppSettings();
        resetAppState();
        resetDeviceList();
        resetDeviceGroup();
        resetSpsLinkState();
        sub_SystemInitPaths();
        ui = &installRecordingUiServices();
        meas = &installRecordingMeasModeControl();
        appSettings().intPort = 0;
        // The value picks the kind of PLC line: -1 is the TCP server, 0 switches the line off, and
        // 2 takes the serial port named in arrComPorts[1].
        appSettings().intSpsPort = -1;
        appSettings().lngSpsTcpPort = 0;  // a free port
        appSettings().strSpsTcpBindAddress = QStringLiteral("127.0.0.1");
    }
    // The server and the link state go before the recording services are taken out, so ui and meas
    // must not be used from here on.
    void TearDown() override
    {
        resetWskSpsPort();
        resetCommContext();
        resetSpsLinkState();
        setMeasModeControl(nullptr);
        setUiServices(nullptr);
    }
    // Opens the server with the current settings and notes the port the system picked, since the
    // setting is 0. It may be called again after a settings change: the link is then started anew
    // and port is read afresh. A failed ASSERT leaves only this helper, not the test that called
    // it.
    void Listen()
    {
        ASSERT_EQ(fkt_SerialInitSpsInterface(-1), kLinkDone);
        ASSERT_TRUE(WskSpsPort().isListening());
        port = static_cast<quint16>(WskSpsPort().localPort());
        ASSERT_NE(port, 0);
    }
    // A successful connectTcp only means that the client's end is up; the server takes the
    // connection in when events run, hence the second wait. While an older connection is still
    // open, isConnected() is true at once, so this does not prove that the new peer has taken
    // over. A test that needs that compares connectionId() or asks a command.
    void Connect(PlcClient& client)
    {
        QString error;
        ASSERT_TRUE(client.connectTcp(QStringLiteral("127.0.0.1"), port, kWaitMs, &error)) << error.toStdString();
        WaitUntil([] { return WskSpsPort().isConnected(); });
    }
    /// Lets events run until the condition holds or the wait is over.
    static bool WaitUntil(const std::function<bool()>& done, int ms = kWaitMs)
    {
        QElapsedTimer t;
        t.start();
        // The condition is tested before every round of events and once more after the loop, so it
        // is called at least twice even when it holds at once; a condition with side effects must
        // allow for that. One that is false throughout turns the call into a pause of ms during
        // which the program keeps working.
        while (!done() && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        return done();
    }
    // Takes the command without its line end, which send adds. The result is the next unread line,
    // whichever command it belongs to, so earlier replies must have been read first; in turn, a
    // stray line shows up here as a wrong answer.
    QByteArray Ask(PlcClient& client, const QByteArray& command)
    {
        client.send(command);
        return client.waitForLine(kWaitMs);
    }

    RecordingUiServices* ui = nullptr;
    RecordingMeasModeControl* meas = nullptr;
    // Set by Listen, or by a test that chooses the port itself, and read by Connect.
    quint16 port = 0;
};

// The replies differ by outcome: ":1" with a value if there is one, ":0" for a command that is not
// known. waitForLine strips the line end, so the raw bytes in received() are checked once for the
// closing CR LF.
TEST_F(SpsServer, ClientGetsItsRepliesOverTcp)
{
    Listen();
    PlcClient client;
    Connect(client);
    EXPECT_EQ(Ask(client, "GM"), QByteArray(":1 -1"));
    EXPECT_EQ(Ask(client, "XYZ"), QByteArray(":0"));
    EXPECT_EQ(Ask(client, "SU Op"), QByteArray(":1"));
    EXPECT_EQ(Ask(client, "GU"), QByteArray(":1 Op"));
    EXPECT_TRUE(client.received().endsWith(":1 Op\r\n"));
}

TEST_F(SpsServer, TwoCommandsInOneSegmentGiveTwoReplies)
{
    Listen();
    PlcClient client;
    Connect(client);
    // The first command carries its own line end and send adds the one for the second, so both go
    // out in one write. The 12 in the second reply shows that the first was carried out before it.
    client.send("SNA 12\r\nGNA");
    EXPECT_EQ(client.waitForLine(kWaitMs), QByteArray(":1"));
    EXPECT_EQ(client.waitForLine(kWaitMs), QByteArray(":1 12"));
}

TEST_F(SpsServer, OneCommandInTwoSegmentsGivesOneReply)
{
    Listen();
    // A plain socket, because PlcClient::send would complete the line.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port);
    ASSERT_TRUE(WaitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState && WskSpsPort().isConnected(); }));
    socket.write("G");
    // The flush and the wait for one buffered byte keep the halves apart; otherwise "G" and "M"
    // could be joined before the program reads them.
    socket.flush();
    WaitUntil([] { return spsLinkState().input.partialBytes() == 1; });
    EXPECT_EQ(spsLinkState().input.partialBytes(), 1);
    socket.write("M\r\n");
    socket.flush();
    // Seven bytes are the whole expected reply: five for ":1 -1" and two for CR LF.
    ASSERT_TRUE(WaitUntil([&] { return socket.bytesAvailable() >= 7; }));
    // A pause, so that a wrong second reply would have arrived before readAll compares everything
    // received.
    WaitUntil([] { return false; }, 200);
    EXPECT_EQ(socket.readAll(), QByteArray(":1 -1\r\n"));
}

TEST_F(SpsServer, ManyCommandsAtOnceAreAnsweredInOrder)
{
    Listen();
    PlcClient client;
    Connect(client);
    QByteArray burst;
    for (int i = 0; i < 200; ++i)
        burst += "SNA " + QByteArray::number(i) + "\r\nGNA\r\n";
    // Drops the last CR LF, since send adds one; left in, it would make an empty line, which gets
    // a reply of its own.
    burst.chop(2);
    client.send(burst);
    // Every GNA must report the number set just before it: the fourth pair, for instance, gives
    // ":1" and then ":1 3". A reply lost or swapped anywhere shifts all that follow, and the index
    // names the first that is wrong.
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(client.waitForLine(kWaitMs), QByteArray(":1")) << i;
        ASSERT_EQ(client.waitForLine(kWaitMs), ":1 " + QByteArray::number(i)) << i;
    }
}

TEST_F(SpsServer, ABurstBeyondTheBoundGetsEveryReplyInOrderThoseBeyondItTheErrorReply)
{
    // The same burst runs in both reply dialects. With lngSerialCount at 7, GNA is answered ":1 7"
    // in mode 0 and "GNA 7" in mode 1, while a command beyond the bound gets that dialect's error
    // reply.
    const struct {
        const char* what;
        uint8_t mode;
        QByteArray answer;
        QByteArray refusal;
    } cases[] = {{"colon dialect", 0, ":1 7", ":0"}, {"echo dialect", 1, "GNA 7", "0 <GNA>"}};
    Listen();
    constexpr int kBound = static_cast<int>(SpsInputBuffer::kMaxCommands);
    // 500 commands too many: replies 0 to kBound - 1 carry the value, the 500 after them the
    // error, and the log line must name that same 500.
    constexpr int kBurst = kBound + 500;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        appSettings().bytSpsMode = c.mode;
        deviceGroup().lngSerialCount = 7;
        PlcClient client;
        Connect(client);
        // Created anew for each dialect, so the count of log lines covers one burst only.
        const tormelle::test::LogCapture log("tormelle.plc");
        // The whole burst arrives while a command is carried out: the bound acts on it.
        spsLinkState().intPumpDepth = 1;
        ASSERT_TRUE(client.sendRaw(QByteArray("GNA\r\n").repeated(kBurst)));
        // commandCount() also counts the commands beyond the bound, which keep their place in the
        // order so that their error replies come out in turn. That is why it can reach kBurst,
        // which is above kBound.
        ASSERT_TRUE(WaitUntil([] { return spsLinkState().input.commandCount() >= kBurst; }))
            << spsLinkState().input.commandCount();
        // The pump is released only after the whole burst is in. Released earlier, it would make
        // room in the queue while commands still arrive, and the number refused would depend on
        // timing.
        spsLinkState().intPumpDepth = 0;
        subSpsPortPoll();
        QList<QByteArray> replies;
        WaitUntil([&] {
            replies += client.takeLines();
            return replies.size() >= kBurst;
        });
        ASSERT_EQ(replies.size(), kBurst) << "every command of the burst is answered";
        for (int i = 0; i < kBurst; ++i)
            ASSERT_EQ(replies[i], i < kBound ? c.answer : c.refusal) << i;
        EXPECT_EQ(Ask(client, "GNA"), c.answer) << "still answering";
        // One log line for the burst, once its period is over.
        WaitUntil([&] { return !log.lines().filter(QStringLiteral("beyond the bound")).isEmpty(); });
        const QStringList said = log.lines().filter(QStringLiteral("beyond the bound"));
        ASSERT_EQ(said.size(), 1) << log.lines().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(said[0].contains(QStringLiteral("500 command"))) << said[0].toStdString();
        client.close();
        // The next dialect must begin without a peer, or its Connect would be satisfied by this
        // old connection.
        WaitUntil([] { return !WskSpsPort().isConnected(); });
    }
}

TEST_F(SpsServer, CommandsBehindOneThatOpensTheMeasurementWindowWaitForItsTicks)
{
    Listen();
    PlcClient client;
    Connect(client);
    // Stands in for the start of a measurement: it marks the window as loaded, which is what holds
    // back the commands behind SM.
    meas->onStart = [&](int16_t, int16_t) -> int16_t {
        meas->measWindowLoaded = true;
        return 1;
    };
    client.send("SM 1\r\nGM\r\nGU");
    ASSERT_TRUE(WaitUntil([&] { return meas->measWindowLoaded; }));
    // Three commands were sent and SM is taken, so GM and GU make two. An empty queue ends the
    // wait as well, so that a wrong run fails at the check below instead of waiting out the full
    // time.
    ASSERT_TRUE(WaitUntil([] { return !spsLinkState().input.hasCommand() || spsLinkState().input.commandCount() == 2; }));
    // Whatever came in the same segment is interpreted between the measurement ticks only.
    subSpsPortPoll();
    EXPECT_EQ(spsLinkState().input.commandCount(), 2);
    meas->measWindowLoaded = false;
}

TEST_F(SpsServer, LinesSentInABatchLeaveTogetherInOrderWhenTheOutermostBatchCloses)
{
    Listen();
    PlcClient client;
    Connect(client);
    SpsTcpServer& server = WskSpsPort();
    server.beginBatch();
    // Batches nest: the first endBatch closes only the inner one, and the line sent after it still
    // joins the line sent before. Every beginBatch needs its own endBatch.
    server.beginBatch();
    server.send(":1\r\n");
    server.endBatch();
    server.send(":1 7\r\n");
    EXPECT_TRUE(server.canSend()) << "a batch far from its bound takes more lines";
    server.endBatch();
    EXPECT_EQ(client.waitForLine(kWaitMs), QByteArray(":1"));
    EXPECT_EQ(client.waitForLine(kWaitMs), QByteArray(":1 7"));
    EXPECT_EQ(Ask(client, "GM"), QByteArray(":1 -1")) << "nothing else came";
}

TEST_F(SpsServer, ABatchAtItsBoundMakesTheLinesWaitInTheQueue)
{
    Listen();
    PlcClient client;
    Connect(client);
    SpsTcpServer& server = WskSpsPort();
    server.beginBatch();
    // Exactly 100 bytes with its line end, which makes the count of lines below a plain division.
    const QByteArray line = QByteArray(98, 'x') + "\r\n";
    qsizetype sent = 0;
    // canSend() turns false once the batch has reached its bound, so the total overshoots by less
    // than one line: with a bound of 950 bytes, ten lines or 1000 bytes would go in. The second
    // condition only ends the loop if canSend() never turns false.
    while (server.canSend() && sent <= SpsTcpServer::kMaxBatchBytes) {
        server.send(line);
        sent += line.size();
    }
    EXPECT_GE(sent, SpsTcpServer::kMaxBatchBytes);
    EXPECT_LT(sent, SpsTcpServer::kMaxBatchBytes + line.size());
    server.endBatch();
    for (qsizetype i = 0; i < sent / line.size(); ++i)
        ASSERT_EQ(client.waitForLine(kWaitMs), line.chopped(2)) << i;
    // Closing the batch hands its bytes on, after which the server must take lines again.
    EXPECT_TRUE(WaitUntil([&] { return server.canSend(); }));
}

TEST_F(SpsServer, LinesSentReachTheConnectionTheyAnswerWhenANewOneReplacesIt)
{
    Listen();
    for (const bool batched : {false, true}) {
        SCOPED_TRACE(batched ? "sent in a batch" : "sent at once");
        PlcClient first;
        Connect(first);
        // Kept to recognise the change of peer: isConnected() alone stays true while one
        // connection replaces another.
        const quint64 firstId = WskSpsPort().connectionId();
        if (batched)
            WskSpsPort().beginBatch();
        WskSpsPort().send(":1 first\r\n");
        // The new peer comes before the event loop has had a turn to write the line out.
        PlcClient second;
        QString error;
        // Connect is not used here, as its wait would be met by the first connection, which is
        // still in place.
        ASSERT_TRUE(second.connectTcp(QStringLiteral("127.0.0.1"), port, kWaitMs, &error)) << error.toStdString();
        ASSERT_TRUE(WaitUntil([&] { return WskSpsPort().connectionId() != firstId && WskSpsPort().isConnected(); }));
        EXPECT_EQ(first.waitForLine(kWaitMs), QByteArray(":1 first"));
        if (batched)
            WskSpsPort().endBatch();
        // The batch opened for the first peer is closed only now, with the second one connected.
        // If its line were still held, it would come out here ahead of the reply to GM.
        EXPECT_EQ(Ask(second, "GM"), QByteArray(":1 -1")) << "the new peer gets none of the old one's lines";
        second.close();
        ASSERT_TRUE(WaitUntil([] { return !WskSpsPort().isConnected(); }));
    }
}

TEST_F(SpsServer, SpontaneousLinesOnlyWithSpontMsg)
{
    Listen();
    PlcClient client;
    Connect(client);
    sub_SerialSpsSendReply(QStringLiteral("@6 Sampling active."), true);
    // With bytSpsSpontMsg at 0 the spontaneous line is dropped, not kept for later: the next line
    // the client reads is already the reply to GM.
    EXPECT_EQ(Ask(client, "GM"), QByteArray(":1 -1"));
    appSettings().bytSpsSpontMsg = 1;
    sub_SerialSpsSendReply(QStringLiteral("@6 Sampling active."), true);
    subSpsPortPoll();
    EXPECT_EQ(client.waitForLine(kWaitMs), QByteArray("@6 Sampling active."));
    EXPECT_TRUE(client.received().endsWith("@6 Sampling active.\r\n"));
}

TEST_F(SpsServer, FlushSendsEveryQueuedLineAtOnceAndInterpretsNothing)
{
    Listen();
    PlcClient client;
    Connect(client);
    appSettings().bytSpsSpontMsg = 1;
    // Puts a command straight into the input queue. No events run between here and the flush, so
    // it is still waiting when the flush is called.
    subSpsQueueInput("GM\r\n", WskSpsPort().connectionId());
    spsLinkState().lngReplyConnection = WskSpsPort().connectionId();  // a reply to this peer's command
    sub_SerialSpsSendReply(QStringLiteral(":1"), false);
    sub_SerialSpsSendReply(QStringLiteral("@-1 Tormelle terminated."), true);
    sub_SpsFlushOutput();
    // Both checks come before the first waitForLine, which lets the program work again and may
    // have the queued command carried out.
    EXPECT_TRUE(spsLinkState().output.isEmpty());
    EXPECT_TRUE(spsLinkState().input.hasCommand()) << "the flush only sends";
    EXPECT_EQ(client.waitForLine(kWaitMs), QByteArray(":1"));
    EXPECT_EQ(client.waitForLine(kWaitMs), QByteArray("@-1 Tormelle terminated."));
}

TEST_F(SpsServer, FlushWithoutAPeerLosesTheLinesAndDoesNotHang)
{
    Listen();
    sub_SerialSpsSendReply(QStringLiteral(":1"), false);
    // Must return although nobody can take the line. The flush empties the queue in that case,
    // while an ordinary poll keeps a spontaneous line until a PLC connects.
    sub_SpsFlushOutput();
    EXPECT_TRUE(spsLinkState().output.isEmpty());
}

TEST_F(SpsServer, SpontaneousLinesWaitForAPlcAndGoOutWhenItConnects)
{
    appSettings().bytSpsSpontMsg = 1;
    Listen();
    sub_SerialSpsSendReply(QStringLiteral("@1 Tormelle 4720 VORA started."), true);
    for (int i = 0; i < 3; ++i)
        subSpsPortPoll();
    EXPECT_EQ(spsLinkState().output.size(), 1) << "kept while no PLC is connected";
    PlcClient client;
    Connect(client);
    EXPECT_EQ(client.waitForLine(kWaitMs), QByteArray("@1 Tormelle 4720 VORA started."));
    EXPECT_EQ(Ask(client, "GM"), QByteArray(":1 -1"));
}

TEST_F(SpsServer, EmptyLineGetsZero)
{
    Listen();
    PlcClient client;
    Connect(client);
    // An empty line counts as a command and is answered with the error, so a PLC that pairs
    // replies with lines stays in step; the GM after it gets its own reply.
    EXPECT_EQ(Ask(client, ""), QByteArray(":0"));
    EXPECT_EQ(Ask(client, "GM"), QByteArray(":1 -1"));
}

TEST_F(SpsServer, RestartListensAtOnceWhileTheLastConnectionLingers)
{
    Listen();
    PlcClient client;
    Connect(client);
    EXPECT_EQ(Ask(client, "GM"), QByteArray(":1 -1"));
    // The program ends first: its side of the connection stays in the system for a while.
    resetWskSpsPort();
    // The very port just used, not a free one: the old connection can still occupy it in the
    // system, and opening it must work all the same.
    appSettings().lngSpsTcpPort = port;
    ASSERT_EQ(fkt_SerialInitSpsInterface(0), kLinkDone);
    EXPECT_TRUE(WskSpsPort().isListening());
    EXPECT_EQ(WskSpsPort().localPort(), port);
    PlcClient again;
    Connect(again);
    EXPECT_EQ(Ask(again, "GM"), QByteArray(":1 -1"));
    EXPECT_TRUE(ui->boxes.isEmpty());
}

TEST_F(SpsServer, PortThatCannotBeOpenedIsShownOnceAndTriedAgain)
{
    // Holds the port so that the program's attempt to listen on it fails.
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    port = other.serverPort();
    appSettings().lngSpsTcpPort = port;
    int32_t now = 1000;
    // Replaces the clock, so the retry time passes without waiting. The function refers to the
    // local variable now and therefore has to be taken out before the test returns.
    clsTimevalue::setNowProvider([&] { return now; });

    EXPECT_NE(fkt_SerialInitSpsInterface(0), kLinkDone);
    ASSERT_EQ(ui->boxes.size(), 1) << "shown at start-up, where other port failures stay silent";
    EXPECT_FALSE(WskSpsPort().isListening());
    // The poll timer runs although the port is not open, because the later attempts to listen are
    // made from the poll.
    EXPECT_TRUE(commContext().timSpsPort().isActive());
    EXPECT_NE(fkt_SerialInitSpsInterface(0), kLinkDone);
    EXPECT_EQ(ui->boxes.size(), 1) << "not shown a second time";

    other.close();
    // The port is free by now, but the clock still stands at 1000, the time of the failed attempt.
    // The next attempt is due kListenRetryMs later, so this poll must not open the port.
    sub_SerialSpsPoll();
    EXPECT_FALSE(WskSpsPort().isListening()) << "not before the retry time";
    now += SpsTcpServer::kListenRetryMs;
    sub_SerialSpsPoll();
    EXPECT_TRUE(WskSpsPort().isListening());
    clsTimevalue::setNowProvider({});
    PlcClient client;
    Connect(client);
    EXPECT_EQ(Ask(client, "GM"), QByteArray(":1 -1"));
}

TEST_F(SpsServer, AFloodKeepsWhatTheConnectionBuffersBounded)
{
    Listen();
    QTcpSocket flood;
    flood.setReadBufferSize(1);  // reads (almost) nothing: the replies pile up on the program's side
    flood.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port);
    ASSERT_TRUE(WaitUntil([&] { return flood.state() == QAbstractSocket::ConnectedState && WskSpsPort().isConnected(); }));
    QByteArray chunk;
    // One pass adds 211 bytes, 5 for GRA and 206 for SRA with its text, so a chunk is 422,000
    // bytes and the five rounds send about 2.1 million.
    for (int i = 0; i < 2000; ++i)
        chunk += "GRA\r\nSRA " + QByteArray(200, 'x') + "\r\n";
    qsizetype largestInput = 0;
    qsizetype largestOutput = 0;
    for (int round = 0; round < 5; ++round) {
        flood.write(chunk);
        // The wait is short and its result is ignored: once the program stops reading, the socket
        // cannot get rid of its bytes, and that is an accepted outcome here.
        WaitUntil([&] { return flood.bytesToWrite() == 0; }, 2000);
        // Finished commands and the unfinished line are bounded separately, so the limit checked
        // below is the sum of the two.
        largestInput = std::max(largestInput, spsLinkState().input.commandBytes() + spsLinkState().input.partialBytes());
        largestOutput = std::max(largestOutput, spsLinkState().output.chars());
    }
    EXPECT_LE(largestInput, SpsInputBuffer::kMaxBytes + SpsInputBuffer::kMaxLineBytes);
    EXPECT_LE(largestOutput, SpsOutputQueue::kMaxChars);
    EXPECT_LE(spsLinkState().output.size(), SpsOutputQueue::kMaxLines);
}

TEST_F(SpsServer, PeerNotAllowedIsRefusedAndAnAllowedOneIsServed)
{
    appSettings().strSpsTcpAllowedHosts = QStringLiteral("127.0.0.2; 10.1.1.1");
    Listen();
    PlcClient refused;
    QString error;
    // The system can complete a connection before the program has looked at the peer's address, so
    // connecting may succeed even for a refused host. What counts is that no reply comes; ok tells
    // a missing line from an empty one.
    if (refused.connectTcp(QStringLiteral("127.0.0.1"), port, kWaitMs, &error)) {
        refused.send("GM");
        bool ok = true;
        refused.waitForLine(500, &ok);
        EXPECT_FALSE(ok);
    }
    EXPECT_FALSE(WskSpsPort().isConnected());

    QTcpSocket allowed;
    ASSERT_TRUE(allowed.bind(QHostAddress(QStringLiteral("127.0.0.2"))));
    allowed.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port);
    ASSERT_TRUE(WaitUntil([] { return WskSpsPort().isConnected(); }));
    EXPECT_EQ(WskSpsPort().peerAddress(), QStringLiteral("127.0.0.2"));
    allowed.write("GM\r\n");
    ASSERT_TRUE(WaitUntil([&] { return allowed.canReadLine(); }));
    EXPECT_EQ(allowed.readLine(), QByteArray(":1 -1\r\n"));
}

TEST_F(SpsServer, AllowedHostsTakeAddressesRangesAndNamesAndAnEntryItCannotReadLetsNobodyIn)
{
    const QString unknown = tormelle::test::unknownHostName();
    const struct {
        QString list;
        const char* peer;
        bool allowed;
        QString unreadable;  ///< the entries named as unreadable, joined by "|"
    } cases[] = {
        {"", "127.0.0.1", true, ""},
        {"  ", "127.0.0.1", true, ""},
        {"127.0.0.2", "127.0.0.1", false, ""},
        {"127.0.0.1,127.0.0.2", "127.0.0.2", true, ""},
        {"127.000.000.002", "127.0.0.2", true, ""},
        {"127.0.0.2", "::ffff:127.0.0.2", true, ""},
        {"127.0.0.0/8", "127.1.2.3", true, ""},
        {"127.0.0.0/8", "10.0.0.1", false, ""},
        {"10.0.0.0/8; 127.0.0.4/31", "127.0.0.5", true, ""},
        {"127.0.0.4/31", "127.0.0.6", false, ""},
        {"::1", "::1", true, ""},
        {"::1", "127.0.0.1", false, ""},
        {"fe80::/10", "fe80::1:2", true, ""},
        {"fe80::/10", "::1", false, ""},
        {"localhost", "127.0.0.1", true, ""},
        {"LocalHost", "127.0.0.1", true, ""},
        {"", "", true, ""},
        {"127.0.0.2", "", false, ""},
        // Entries of no form it knows: named, and nobody is let in until the list is mended.
        {"*", "127.0.0.1", false, "*"},
        {"127.0.0.1 *", "127.0.0.1", false, "*"},
        {",,", "127.0.0.1", false, ",,"},
        {" ; , ", "127.0.0.1", false, "; ,"},
        {"127.0.0.1, not+a+host!", "127.0.0.1", false, "not+a+host!"},
        {"127.0.0.1/33", "127.0.0.1", false, "127.0.0.1/33"},
        {"127.0.0.0/8x", "127.0.0.1", false, "127.0.0.0/8x"},
        {"::1/129", "::1", false, "::1/129"},
        {"300.1.1.1", "127.0.0.1", false, "300.1.1.1"},
        {"127.0.0.1;127.0.0", "127.0.0.1", false, "127.0.0"},
        {"127.0.0.1," + unknown, "127.0.0.1", false, unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list.toStdString() + " / " + c.peer);
        const SpsAllowedHosts hosts = fkt_SpsReadAllowedHosts(c.list);
        EXPECT_EQ(hosts.allows(QString::fromLatin1(c.peer)), c.allowed);
        EXPECT_EQ(hosts.unreadable.join(QLatin1Char('|')), c.unreadable);
        // Reads the list and asks in one call; it must agree with the two separate steps above for
        // every row.
        EXPECT_EQ(fkt_SpsIsHostAllowed(QString::fromLatin1(c.peer), c.list), c.allowed);
    }
}

TEST_F(SpsServer, AnUnreadableAllowedHostIsNamedAtStartAndLetsNoPlcInUntilTheListIsMended)
{
    const tormelle::test::LogCapture log("tormelle.plc");
    // The first entry is fine; the second asks for 40 leading bits where an IPv4 address has only
    // 32.
    appSettings().strSpsTcpAllowedHosts = QStringLiteral("127.0.0.1, 127.0.0.0/40");
    Listen();
    ASSERT_EQ(ui->notices.size(), 1) << "named once at the start, in the messages";
    EXPECT_TRUE(ui->notices[0].text.contains(QStringLiteral("'127.0.0.0/40'"))) << ui->notices[0].text.toStdString();
    EXPECT_TRUE(ui->notices[0].text.contains(QStringLiteral("SpsTcpAllowedHosts"))) << ui->notices[0].text.toStdString();
    EXPECT_TRUE(ui->boxes.isEmpty());
    // Even the readable entry's host is refused, and the refusal is named in the messages once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        PlcClient refused;
        QString error;
        if (refused.connectTcp(QStringLiteral("127.0.0.1"), port, kWaitMs, &error)) {
            refused.send("GM");
            bool ok = true;
            refused.waitForLine(300, &ok);
            EXPECT_FALSE(ok);
        }
        EXPECT_FALSE(WskSpsPort().isConnected());
    }
    // Two refused attempts add one notice to the one from the start, so a PLC that keeps trying
    // does not fill the messages.
    ASSERT_EQ(ui->notices.size(), 2) << ui->notices.last().text.toStdString();
    EXPECT_TRUE(ui->notices[1].text.contains(QStringLiteral("127.0.0.1"))) << ui->notices[1].text.toStdString();

    // Mended: the same start lets the listed host in and says nothing more.
    appSettings().strSpsTcpAllowedHosts = QStringLiteral("127.0.0.1, 127.0.0.0/8");
    // The changed list takes effect with this new start. The free port may differ from the first,
    // and Listen updates it for Connect.
    Listen();
    EXPECT_EQ(ui->notices.size(), 2);
    PlcClient client;
    Connect(client);
    EXPECT_EQ(Ask(client, "GM"), QByteArray(":1 -1"));
}

TEST_F(SpsServer, NewConnectionReplacesTheOldAndAClosedPeerLeavesTheServerListening)
{
    Listen();
    PlcClient first;
    Connect(first);
    EXPECT_EQ(Ask(first, "GM"), QByteArray(":1 -1"));
    PlcClient second;
    Connect(second);
    // The reply proves the takeover, which Connect alone does not, as the first connection may
    // have satisfied its wait.
    EXPECT_EQ(Ask(second, "GM"), QByteArray(":1 -1"));
    EXPECT_TRUE(WaitUntil([&] { return !first.isOpen(); })) << "the first peer is dropped";
    second.close();
    EXPECT_TRUE(WaitUntil([] { return !WskSpsPort().isConnected(); }));
    EXPECT_TRUE(WskSpsPort().isListening());
    PlcClient third;
    Connect(third);
    EXPECT_EQ(Ask(third, "GM"), QByteArray(":1 -1"));
}

TEST_F(SpsServer, BindAddressThatIsNotLocalIsReported)
{
    appSettings().strSpsTcpBindAddress = QStringLiteral("192.0.2.1");  // documentation range, never local
    EXPECT_NE(fkt_SerialInitSpsInterface(-1), kLinkDone);
    EXPECT_FALSE(WskSpsPort().isListening());
    EXPECT_EQ(ui->boxes.size(), 1);
}

TEST_F(SpsServer, SwitchingThePlcPortOffClosesTheServer)
{
    Listen();
    appSettings().intSpsPort = 0;
    // Switched off counts as success, not as a failure to open a port; the poll timer stops
    // together with the server.
    EXPECT_EQ(fkt_SerialInitSpsInterface(-1), kLinkDone);
    EXPECT_FALSE(WskSpsPort().isListening());
    EXPECT_FALSE(commContext().timSpsPort().isActive());
}

TEST_F(SpsServer, PlcOnAPseudoTerminalWithStationsOfTheSimulator)
{
    sim::InstrumentSimulator simulator;
    QString error;
    ASSERT_TRUE(simulator.openSerialBus(&error)) << error.toStdString();
    sim::StationConfig config;
    config.busAddress = 3;
    config.serialNumber = QStringLiteral("10000003");
    ASSERT_NE(simulator.addSerialStation(config), nullptr);

    PlcClient plc;
    ASSERT_TRUE(plc.openPty(&error)) << error.toStdString();
    AppSettings& s = appSettings();
    s.arrComPorts[0] = simulator.serialPortName();
    // The station bus is entry 0 of the list and the PLC entry 1, which intSpsPort addresses as 2.
    s.arrComPorts[1] = plc.portName();
    s.intPort = 0;
    s.intSpsPort = 2;
    DeviceList& devices = deviceList();
    devices.bytCount = 1;
    // The address has to match the station's busAddress; the commands below name the same 3.
    devices.slot(0).intAddress = 3;
    devices.slot(0).strVersion = QStringLiteral("201001");
    devices.slot(0).intTormP3 = 10;
    ASSERT_EQ(fkt_SerialInitInterface(0, -1), kLinkDone)
        << errorInfo().lngErrNumber << " " << errorInfo().strErrDescription.toStdString();
    ASSERT_EQ(fkt_SerialInitSpsInterface(-1), kLinkDone);
    ASSERT_TRUE(commContext().timSpsPort().isActive());

    // The 300 ms timer pumps the line.
    EXPECT_EQ(Ask(plc, "GM"), QByteArray(":1 -1"));
    EXPECT_EQ(Ask(plc, "SP 3 4"), QByteArray(":1"));
    EXPECT_EQ(Ask(plc, "GP 3"), QByteArray(":1 4"));
    // SO passes the query on to the station. Its 4 shows that SP changed the station itself and
    // not just the value GP reports.
    EXPECT_EQ(Ask(plc, "SO 3 PRNR?"), QByteArray(":1 4"));
    EXPECT_EQ(Ask(plc, "SP 3 8"), QByteArray(":0"));
    plc.send("SNA 5\r\nGNA");
    EXPECT_EQ(plc.waitForLine(kWaitMs), QByteArray(":1"));
    EXPECT_EQ(plc.waitForLine(kWaitMs), QByteArray(":1 5"));
}

TEST_F(SpsServer, ASerialPlcThatFloodsTheLineFillsNoMoreThanTheTcpLineHolds)
{
    sim::Pty plc;
    QString error;
    ASSERT_TRUE(plc.open(&error)) << error.toStdString();
    // Without this, a write to a full pseudo-terminal would block the thread that also has to read
    // its other end, and the test would hang.
    ASSERT_EQ(fcntl(plc.masterFd(), F_SETFL, fcntl(plc.masterFd(), F_GETFL) | O_NONBLOCK), 0);
    appSettings().arrComPorts[1] = plc.slaveName();
    appSettings().intSpsPort = 2;
    ASSERT_EQ(fkt_SerialInitSpsInterface(-1), kLinkDone);
    SerialPort* port = commContext().objPlcPort.get();
    ASSERT_TRUE(port && port->isOpen());
    // A long command holds the pump: nothing takes the input while the PLC sends on and on.
    spsLinkState().intPumpDepth = 1;
    // 4096 bytes, so the full flood takes at least 1024 writes. A write may take only part of the
    // chunk and the next begins a new one, which can garble a command; only amounts are checked
    // here.
    const QByteArray chunk = QByteArray("GM\r\n").repeated(1024);
    qint64 written = 0;
    int idleRounds = 0;
    constexpr qint64 kFlood = 4 * 1024 * 1024;
    // Until the flood is sent or the line takes nothing more for a while (each round waits for the
    // port's events).
    while (written < kFlood && idleRounds < 200 && port->bytesAvailable() <= kTcpBufferSize) {
        const ssize_t n = ::write(plc.masterFd(), chunk.constData(), static_cast<size_t>(chunk.size()));
        if (n > 0) {
            written += n;
            idleRounds = 0;
        } else {
            // A full line gives no progress, which is the expected end of the flood: after 200
            // such rounds in a row the loop stops.
            ++idleRounds;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    EXPECT_LE(port->bytesAvailable(), kTcpBufferSize) << written << " bytes sent";
    // What waits is read once the pump runs again, into the bounded command queue.
    spsLinkState().intPumpDepth = 0;
    sub_SerialSpsPoll();
    EXPECT_LE(spsLinkState().input.commandBytes(), SpsInputBuffer::kMaxBytes);
    spsLinkState().input.clear();
}

/// A PLC line longer than the input takes, on the TCP server (false) or the serial PLC port (true):
/// it is cut off at once and answered as an error before its end has arrived, its rest is dropped as
/// it comes, one log line says so, and the line after it is served at once. The cut line does nothing.
class SpsLongLine : public SpsServer, public ::testing::WithParamInterface<bool> {
protected:
    /// Sends the bytes in pieces, letting the program read between them (a pseudo-terminal takes
    /// only so much at a time).
    static bool Flood(PlcClient& client, const QByteArray& bytes)
    {
        constexpr qsizetype kPiece = 16 * 1024;
        for (qsizetype at = 0; at < bytes.size();) {
            const QByteArray piece = bytes.mid(at, kPiece);
            // WaitUntil calls its condition again after it has held. The flag keeps that extra
            // call from sending the piece a second time.
            bool sent = false;
            if (!WaitUntil([&] { return sent || (sent = client.sendRaw(piece)); }))
                return false;
            at += piece.size();
            // Lets the program read between pieces even when every piece is accepted at the first
            // try.
            QCoreApplication::processEvents();
        }
        return true;
    }
};

TEST_P(SpsLongLine, IsCutOffAtOnceAnsweredAsAnErrorLoggedOnceAndTheNextLineIsServed)
{
    const bool serial = GetParam();
    PlcClient client;
    if (serial) {
        QString error;
        ASSERT_TRUE(client.openPty(&error)) << error.toStdString();
        appSettings().arrComPorts[1] = client.portName();
        appSettings().intSpsPort = 2;
        ASSERT_EQ(fkt_SerialInitSpsInterface(-1), kLinkDone);
    } else {
        Listen();
        Connect(client);
    }
    const tormelle::test::LogCapture log("tormelle.plc");
    // A known value that the cut SNA must leave alone; GNA reports it further down.
    deviceGroup().lngSerialCount = 0;
    // Beyond the bound, and no line end yet: the error comes all the same.
    ASSERT_TRUE(Flood(client, "SNA " + QByteArray(SpsInputBuffer::kMaxLineBytes + 100, '7')));
    bool ok = false;
    EXPECT_EQ(client.waitForLine(kWaitMs, &ok), QByteArray(":0"));
    ASSERT_TRUE(ok);
    // The rest of it, a megabyte, is dropped as it comes; nothing of it is kept or answered.
    ASSERT_TRUE(Flood(client, QByteArray(1024 * 1024, '7')));
    // Leaves time for a wrong second error reply to arrive before the check that there is none.
    WaitUntil([&] { return false; }, 200);
    EXPECT_LE(spsLinkState().input.partialBytes(), SpsInputBuffer::kMaxLineBytes);
    EXPECT_TRUE(client.takeLines().isEmpty());
    // Its end, and the next line.
    ASSERT_TRUE(Flood(client, "\r\nGNA\r\n"));
    EXPECT_EQ(client.waitForLine(kWaitMs, &ok), QByteArray(":1 0")) << "the cut line stored nothing";
    ASSERT_TRUE(ok);
    EXPECT_EQ(deviceGroup().lngSerialCount, 0);
    EXPECT_EQ(log.lines().filter(QStringLiteral("cut off")).size(), 1) << log.lines().join(QLatin1Char('|')).toStdString();
    // A second long line is cut off and logged as well.
    ASSERT_TRUE(Flood(client, QByteArray(SpsInputBuffer::kMaxLineBytes + 1, 'x') + "\r\nGM\r\n"));
    // One byte too long is enough to be cut. The line gives a single error, and its end, which
    // came along with it, must not produce another before the reply to GM.
    EXPECT_EQ(client.waitForLine(kWaitMs), QByteArray(":0"));
    EXPECT_EQ(client.waitForLine(kWaitMs), QByteArray(":1 -1"));
    EXPECT_EQ(log.lines().filter(QStringLiteral("cut off")).size(), 2)
        << log.lines().join(QLatin1Char('|')).toStdString() << " received " << client.received().toStdString();
}

// The parameter says whether the line is serial; the name given to each value appears in the
// test's name and may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Ports, SpsLongLine, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("SerialPort") : std::string("Tcp"); });

}  // namespace
