// 10,000 PLC commands ("SNA i" and "GNA" in turn) sent by a client thread as fast as it can over
// loopback TCP, first to a minimal server that answers every line at once (the baseline), then to
// the program's PLC server. Every reply must come, in order (each "GNA" answers the number set just
// before it). The program's run is repeated: the memory it holds after the second run must not have
// grown beyond the first (flat). Goals: ratio >= 0.1; rss_growth_kb of the second run near 0.

#include "link/CommContext.h"
#include "link/modLinkResults.h"
#include "link/modSerialPort.h"
#include "link/modSerialSps.h"
#include "link/modSpsServer.h"
#include "records/AppSettings.h"
#include "shell/LayerWiring.h"
#include "support/ResidentMemory.h"
#include "toolbox/AppPaths.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <benchmark/benchmark.h>

using namespace tormelle;
using tormelle::bench::ResidentKb;

namespace {

constexpr int kCommands = 10000;
constexpr int kTimeoutMs = 120000;

/// The client: sends every command at once, then reads until every reply is there. Gives the
/// number of replies that came in the expected order (kCommands when all did).
int RunClient(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port);
    if (!socket.waitForConnected(5000))
        return -1;
    QByteArray all;
    for (int i = 0; i < kCommands / 2; ++i)
        all += "SNA " + QByteArray::number(i) + "\r\nGNA\r\n";
    socket.write(all);
    int good = 0;
    QByteArray pending;
    QElapsedTimer clock;
    clock.start();
    while (good < kCommands && clock.elapsed() < kTimeoutMs) {
        if (!socket.waitForReadyRead(1000) && socket.state() != QAbstractSocket::ConnectedState)
            break;
        pending += socket.readAll();
        qsizetype end = 0;
        while ((end = pending.indexOf("\r\n")) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 2);
            const QByteArray expected = good % 2 == 0 ? QByteArray(":1") : ":1 " + QByteArray::number(good / 2);
            if (line != expected)
                return good;
            ++good;
        }
    }
    return good;
}

/// Runs the client in its own thread while this thread's event loop serves; gives the rate [1/s].
double Serve(quint16 port, bool* allInOrder)
{
    std::atomic<int> result{-2};
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<QThread> client(QThread::create([&] { result = RunClient(port); }));
    client->start();
    while (result == -2 && clock.elapsed() < kTimeoutMs + 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    client->wait();
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    if (result != kCommands)
        *allInOrder = false;
    return seconds > 0 ? kCommands / seconds : 0;
}

/// The baseline: a server that keeps the group number and answers each line at once.
double BaselineRate(bool* allInOrder)
{
    QTcpServer server;
    server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    QByteArray pending;
    QByteArray number = "0";
    QTcpSocket* peer = nullptr;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        peer = server.nextPendingConnection();
        QObject::connect(peer, &QTcpSocket::readyRead, [&] {
            pending += peer->readAll();
            qsizetype end = 0;
            QByteArray out;
            while ((end = pending.indexOf("\r\n")) >= 0) {
                const QByteArray line = pending.left(end);
                pending.remove(0, end + 2);
                if (line.startsWith("SNA ")) {
                    number = line.mid(4);
                    out += ":1\r\n";
                } else {
                    out += ":1 " + number + "\r\n";
                }
            }
            peer->write(out);
        });
    });
    return Serve(server.serverPort(), allInOrder);
}

double ProgramRate(bool* allInOrder)
{
    appSettings().intSpsPort = -1;
    appSettings().lngSpsTcpPort = 0;
    appSettings().strSpsTcpBindAddress = QStringLiteral("127.0.0.1");
    if (fkt_SerialInitSpsInterface(0) != kLinkDone) {
        *allInOrder = false;
        return 0;
    }
    return Serve(static_cast<quint16>(WskSpsPort().localPort()), allInOrder);
}

void BM_PlcCommands(benchmark::State& state)
{
    sub_SystemInitPaths();
    double program = 0;
    double baseline = 0;
    bool ok = true;
    long rssAfterFirst = 0;
    long rssAfterSecond = 0;
    for (auto _ : state) {
        baseline = BaselineRate(&ok);
        program = ProgramRate(&ok);
        rssAfterFirst = ResidentKb();
        program = std::min(program, ProgramRate(&ok));
        rssAfterSecond = ResidentKb();
    }
    if (!ok || baseline <= 0) {
        state.SkipWithError("a reply was missing or out of order");
        return;
    }
    state.counters["program_per_s"] = program;
    state.counters["baseline_per_s"] = baseline;
    state.counters["ratio"] = program / baseline;                        // goal: at least 0.1
    state.counters["rss_growth_kb"] = double(rssAfterSecond - rssAfterFirst);  // goal: near 0 (flat)
    state.counters["lost_commands"] = double(spsLinkState().lngLostCommands);
}
BENCHMARK(BM_PlcCommands)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    tormelle::sub_MainWireLayers();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    resetWskSpsPort();
    return 0;
}
