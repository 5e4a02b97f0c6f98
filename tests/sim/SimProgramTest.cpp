// The two programs from the outside, as a script or a person starts them.

#include "SimProtocol.h"
#include "SimTestSupport.h"
#include "SimUdpStation.h"

#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tormelle::sim;
using namespace tormelle::sim::test;

namespace {

/// Starts instrument-sim and waits for its "ready" line; returns the lines printed before it.
QStringList startSim(QProcess& process, const QStringList& arguments)
{
    // The returned list also holds the "ready" line itself: one UDP station gives two entries, two
    // stations give three. What is read here is taken out of the process, so a later
    // readAllStandardOutput() returns only what came after it.
    process.start(QStringLiteral(TORMELLE_INSTRUMENT_SIM), arguments);
    QByteArray out;
    waitUntil(
        [&] {
            // Output is collected across reads because "ready" may arrive in pieces.
            out += process.readAllStandardOutput();
            // A simulator that cannot start or ends early stops the wait at once; the short list
            // then fails the size check in the test.
            return out.contains("ready\n") || process.state() == QProcess::NotRunning;
        },
        10000);
    return QString::fromLatin1(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace

TEST(InstrumentSimProgram, UdpStationAnswersAClient)
{
    QProcess process;
    // With port 0 the test cannot know the port beforehand and has to take it from the printed
    // "station:" line.
    const QStringList lines =
        startSim(process, {QStringLiteral("--udp"), QStringLiteral("127.0.0.2,127.0.0.3"), QStringLiteral("--port"),
                           QStringLiteral("0"), QStringLiteral("--no-broadcast")});
    ASSERT_EQ(lines.size(), 3) << qPrintable(lines.join(QLatin1Char('|')));
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("station: udp 127.0.0.2:")));
    const QString endpoint = lines[1].section(QLatin1Char(' '), 2, 2);  // 127.0.0.3:port
    const quint16 port = static_cast<quint16>(endpoint.section(QLatin1Char(':'), 1).toUInt());
    RawUdpClient client;
    client.send(udpRequestDatagram("INFO?", 7, false), QStringLiteral("127.0.0.3"), port);
    const QList<Datagram> replies = client.receive(1, 3000);
    ASSERT_EQ(replies.size(), 1);
    // The serial number ending in 2 shows that the second address of the list answered, not the
    // first.
    EXPECT_EQ(parseReply(replies[0].bytes).text, QByteArray("201203,10000002,01.01.2024"));
    // Nothing in these arguments ends the run, so the test does; waiting lets QProcess notice the
    // exit before it is destroyed.
    process.kill();
    process.waitForFinished();
}

TEST(InstrumentSimProgram, SerialPrintsThePseudoTerminal)
{
    QProcess process;
    const QStringList lines = startSim(process, {QStringLiteral("--serial")});
    ASSERT_GE(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("serial: /dev/pts/"))) << qPrintable(lines[0]);
    RawPtyClient client;
    // "serial: " is eight characters long, so mid(8) leaves the bare device path.
    ASSERT_TRUE(client.open(lines[0].mid(8)));
    bool ack = false;
    EXPECT_EQ(client.query(1, "INFO?", false, &ack), QByteArray("201203,20000001,01.01.2024"));
    process.kill();
    process.waitForFinished();
}

// The fault names a station, a command, a count and a status. The first "MSTA?" is answered with
// status "A" and the second with "0", so a count of 1 covers a single reply.
TEST(InstrumentSimProgram, FaultFromTheCommandLineTakesEffect)
{
    QProcess process;
    const QStringList lines =
        startSim(process, {QStringLiteral("--udp"), QStringLiteral("127.0.0.2"), QStringLiteral("--port"), QStringLiteral("0"),
                           QStringLiteral("--no-broadcast"), QStringLiteral("--fault"), QStringLiteral("10000001:error-status:MSTA?:1:A")});
    ASSERT_EQ(lines.size(), 2) << qPrintable(lines.join(QLatin1Char('|')));
    const quint16 port = static_cast<quint16>(lines[0].section(QLatin1Char(':'), 2).section(QLatin1Char(' '), 0, 0).toUInt());
    RawUdpClient client;
    client.send(udpRequestDatagram("MSTA?", 1, false), QStringLiteral("127.0.0.2"), port);
    // value(0) yields an empty Datagram when no reply came, so a timeout fails the comparison
    // instead of indexing an empty list.
    EXPECT_EQ(parseReply(client.receive(1, 3000).value(0).bytes).status, "A");
    client.send(udpRequestDatagram("MSTA?", 2, false), QStringLiteral("127.0.0.2"), port);
    EXPECT_EQ(parseReply(client.receive(1, 3000).value(0).bytes).status, "0");
    process.kill();
    process.waitForFinished();
}

TEST(InstrumentSimProgram, RefusesAddressesOffLoopback)
{
    QProcess process;
    process.start(QStringLiteral(TORMELLE_INSTRUMENT_SIM), {QStringLiteral("--udp"), QStringLiteral("10.0.0.5")});
    // No startSim() here: the program has to end by itself, and its exit code means something only
    // once it has.
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_TRUE(process.readAllStandardError().contains("loopback"));
}

TEST(InstrumentSimProgram, StopsByItselfAfterItsDuration)
{
    QProcess process;
    process.start(QStringLiteral(TORMELLE_INSTRUMENT_SIM),
                  {QStringLiteral("--udp"), QStringLiteral("127.0.0.2"), QStringLiteral("--port"), QStringLiteral("0"),
                   QStringLiteral("--duration"), QStringLiteral("1")});
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 0);
}

TEST(InstrumentSimProgram, DumpsTheParametersAndPrintsTheCommands)
{
    QTemporaryDir dir;
    QProcess process;
    const QStringList lines = startSim(process, {QStringLiteral("--udp"), QStringLiteral("127.0.0.2"), QStringLiteral("--port"),
                                                 QStringLiteral("0"), QStringLiteral("--no-broadcast"), QStringLiteral("--commands"),
                                                 QStringLiteral("--dump-dir"), dir.path()});
    ASSERT_EQ(lines.size(), 2) << qPrintable(lines.join(QLatin1Char('|')));
    const quint16 port = static_cast<quint16>(lines[0].section(QLatin1Char(':'), 2).section(QLatin1Char(' '), 0, 0).toUInt());
    RawUdpClient client;
    client.send(udpRequestDatagram("PRNR! 4", 1, false), QStringLiteral("127.0.0.2"), port);
    // Each reply is awaited before the next command goes out, because the name must reach the
    // station after program 4 is selected.
    ASSERT_EQ(client.receive(1, 3000).size(), 1);
    client.send(udpRequestDatagram("PNAM! Clinch", 2, false), QStringLiteral("127.0.0.2"), port);
    ASSERT_EQ(client.receive(1, 3000).size(), 1);
    process.terminate();  // SIGTERM ends the run as --duration does
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 0);
    const QByteArray out = process.readAllStandardOutput();
    EXPECT_TRUE(out.contains("cmd 10000001 PRNR! 4\n")) << out.constData();
    EXPECT_TRUE(out.contains("cmd 10000001 PNAM! Clinch\n"));
    QFile dump(dir.filePath(QStringLiteral("10000001.txt")));
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    const QByteArray text = dump.readAll();
    const qsizetype program4 = text.indexOf("[PROGRAM4]\n");
    ASSERT_GE(program4, 0);
    // The first "PNAM=Clinch" of the whole dump must be the first "PNAM=" after the [PROGRAM4]
    // heading. Had the name landed in an earlier section too, the left index would be smaller and
    // the check would fail.
    EXPECT_EQ(text.indexOf("PNAM=Clinch\n"), text.indexOf("PNAM=", program4));
}

TEST(InstrumentSimProgram, ControlLinesStartStopAndFinishCyclesAndTellTheState)
{
    QProcess process;
    const QStringList lines =
        startSim(process, {QStringLiteral("--udp"), QStringLiteral("127.0.0.2,127.0.0.3"), QStringLiteral("--port"),
                           QStringLiteral("0"), QStringLiteral("--no-broadcast"), QStringLiteral("--period"),
                           QStringLiteral("20"), QStringLiteral("--control")});
    ASSERT_EQ(lines.size(), 3) << qPrintable(lines.join(QLatin1Char('|')));
    QByteArray out;
    // Sends a line and returns what the simulator printed up to its "done" line.
    auto control = [&](const QByteArray& line) {
        process.write(line + '\n');
        // Only the first word comes back in the marker: "finish 10000002" is closed by "done
        // finish".
        const QByteArray done = "done " + line.split(' ').first() + '\n';
        waitUntil(
            [&] {
                out += process.readAllStandardOutput();
                return out.contains(done) || process.state() == QProcess::NotRunning;
            },
            10000);
        const qsizetype end = out.indexOf(done);
        const QByteArray answer = end < 0 ? QByteArray() : out.left(end);
        // The marker is removed along with the answer, and anything behind it stays in out for the
        // next call. After a timeout out is emptied, so the next call starts afresh.
        out.remove(0, end < 0 ? out.size() : end + done.size());
        return answer;
    };
    // The periodic cycles wait for "start".
    EXPECT_EQ(control("status"), QByteArray("status 10000001 pieces=0 waiting=0 held=0\n"
                                             "status 10000002 pieces=0 waiting=0 held=0\n"));
    // A single cycle can be finished before "start", and it counts for the named station only.
    control("finish 10000002");
    EXPECT_EQ(control("status"), QByteArray("status 10000001 pieces=0 waiting=0 held=0\n"
                                             "status 10000002 pieces=1 waiting=0 held=0\n"));
    control("start");
    // station is the line index, from 0. "pieces=" has seven characters, so "status 10000002
    // pieces=1 waiting=0 held=0" is cut to "1 waiting=0 held=0" and then to 1. An empty answer
    // gives 0, which keeps the polling below going.
    auto pieces = [&](const QByteArray& status, int station) {
        const QByteArray line = status.split('\n').value(station);
        return line.mid(line.indexOf("pieces=") + 7).split(' ').first().toInt();
    };
    QByteArray status;
    // The second station already has one piece from "finish", so 3 asks for two periodic cycles
    // from it, as 2 does from the first.
    waitUntil([&] { status = control("status"); return pieces(status, 0) >= 2 && pieces(status, 1) >= 3; }, 10000);
    EXPECT_GE(pieces(status, 0), 2);
    control("stop");
    // Taken after "done stop" has arrived, so this is the count that must no longer change.
    const QByteArray stopped = control("status");
    // The condition is never true, so this simply lets the full 100 ms pass.
    waitUntil([] { return false; }, 100);  // five periods
    EXPECT_EQ(control("status"), stopped);
    process.closeWriteChannel();  // the end of the control input ends the run
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 0);
}

TEST(PlcClientProgram, SendsACommandAndPrintsTheReply)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* peer = server.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, [peer] {
            // Only the exact bytes "GM", CR, LF get an answer, which also checks the line end the
            // client adds to its argument.
            if (peer->readAll() == "GM\r\n")
                peer->write(":1 -1\r\n");
        });
    });
    QProcess process;
    process.start(QStringLiteral(TORMELLE_PLC_CLIENT),
                  {QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:%1").arg(server.serverPort()), QStringLiteral("-c"),
                   QStringLiteral("GM")});
    // waitForFinished() would block this thread's event loop, and the server's handlers above need
    // that loop to accept the connection and reply.
    EXPECT_TRUE(waitUntil([&] { return process.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(process.exitCode(), 0);
    // The CR of the reply is not printed; only LF ends the line.
    EXPECT_EQ(process.readAllStandardOutput(), QByteArray(":1 -1\n"));
}
