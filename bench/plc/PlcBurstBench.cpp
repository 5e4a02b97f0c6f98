// 20,000 PLC command lines of 3,000 bytes written in one burst over loopback TCP (some 60 MB), first
// to a minimal server that answers every line at once (the baseline), then to the program's PLC
// server, which keeps only its bounded queues and answers the lines beyond them as errors, keeping no
// more than their beginnings (bounded too). Each server gets a smaller burst
// first, so that what is made once (sockets, buffers of the first exchange) is not counted. Measured:
// the resident memory once each burst has been worked off, against before it. Goal: the program's
// memory is back within 10 MB (10240 kB) of where it was; the ratio to the baseline's growth is printed
// beside it.

#include "link/CommContext.h"
#include "link/modLinkResults.h"
#include "link/modSerialPort.h"
#include "link/modSerialSps.h"
#include "link/modSpsServer.h"
#include "records/AppSettings.h"
#include "shell/LayerWiring.h"
#include "support/BenchGoals.h"
#include "support/ResidentMemory.h"
#include "toolbox/AppPaths.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

using namespace tormelle;
using tormelle::bench::ResidentKb;

namespace {

constexpr int kBurstLines = 20000;
constexpr int kLineBytes = 3000;  ///< a long remark line: the burst is some 60 MB
constexpr int kWarmUpLines = 2000;
constexpr long kGoalKb = 10 * 1024;
constexpr int kQuietMs = 1500;
constexpr int kDeadlineMs = 120000;

long g_programKb = 0;
bool g_programMeasured = false;  ///< the program's burst ran to its end
long g_baselineKb = 0;

/// The PLC side: writes `lines` commands of kLineBytes each at once, then reads replies until none
/// has come for a while. Gives the number of reply lines.
int RunBurst(quint16 port, int lines)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port);
    if (!socket.waitForConnected(5000))
        return -1;
    const QByteArray line = "SRA " + QByteArray(kLineBytes - 6, 'x') + "\r\n";
    QByteArray all;
    all.reserve(qsizetype(lines) * line.size());
    for (int i = 0; i < lines; ++i)
        all += line;
    socket.write(all);
    int replies = 0;
    QElapsedTimer quiet;
    quiet.start();
    QElapsedTimer clock;
    clock.start();
    while ((socket.bytesToWrite() > 0 || quiet.elapsed() < kQuietMs) && clock.elapsed() < kDeadlineMs) {
        if (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(100))
            quiet.restart();
        if (!socket.waitForReadyRead(100)) {
            if (socket.state() != QAbstractSocket::ConnectedState)
                break;
            continue;
        }
        replies += int(socket.readAll().count('\n'));
        quiet.restart();
    }
    socket.disconnectFromHost();
    return replies;
}

/// One burst against the server on `port` while this thread serves; then serves until `settled`
/// says the server has worked everything off. Gives the growth of resident memory [kB].
long BurstGrowth(quint16 port, int lines, const std::function<bool()>& settled, int* replies)
{
    const long before = ResidentKb();
    std::atomic<int> result{-2};
    std::unique_ptr<QThread> client(QThread::create([&] { result = RunBurst(port, lines); }));
    client->start();
    QElapsedTimer clock;
    clock.start();
    while (result == -2 && clock.elapsed() < kDeadlineMs + 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    client->wait();
    while (!settled() && clock.elapsed() < kDeadlineMs + 20000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    *replies = result;
    return ResidentKb() - before;
}

/// The baseline: a server that answers each line at once (":0") and keeps nothing.
struct LineServer {
    QTcpServer server;
    QByteArray pending;

    LineServer()
    {
        server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            QTcpSocket* peer = server.nextPendingConnection();
            peer->setReadBufferSize(64 * 1024);
            QObject::connect(peer, &QTcpSocket::disconnected, peer, &QObject::deleteLater);
            QObject::connect(peer, &QTcpSocket::readyRead, [this, peer] {
                pending += peer->readAll();
                qsizetype start = 0;
                qsizetype end = 0;
                QByteArray out;
                while ((end = pending.indexOf("\r\n", start)) >= 0) {
                    out += ":0\r\n";
                    start = end + 2;
                }
                pending.remove(0, start);
                peer->write(out);
            });
        });
    }
};

bool ProgramSettled()
{
    const SpsLinkState& state = spsLinkState();
    return !state.input.hasCommand() && state.output.isEmpty();
}

void BM_PlcBurstBaseline(benchmark::State& state)
{
    LineServer line;
    const quint16 port = line.server.serverPort();
    int replies = 0;
    for (auto _ : state) {
        BurstGrowth(port, kWarmUpLines, [] { return true; }, &replies);
        g_baselineKb = BurstGrowth(port, kBurstLines, [] { return true; }, &replies);
    }
    state.counters["rss_growth_kb"] = double(g_baselineKb);
    state.counters["replies"] = replies;
}
BENCHMARK(BM_PlcBurstBaseline)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PlcBurstProgram(benchmark::State& state)
{
    appSettings().intSpsPort = -1;
    appSettings().lngSpsTcpPort = 0;
    appSettings().strSpsTcpBindAddress = QStringLiteral("127.0.0.1");
    if (fkt_SerialInitSpsInterface(0) != kLinkDone) {
        state.SkipWithError("the PLC server did not start");
        return;
    }
    const quint16 port = static_cast<quint16>(WskSpsPort().localPort());
    int replies = 0;
    for (auto _ : state) {
        BurstGrowth(port, kWarmUpLines, ProgramSettled, &replies);
        g_programKb = BurstGrowth(port, kBurstLines, ProgramSettled, &replies);
        g_programMeasured = true;
    }
    state.counters["rss_growth_kb"] = double(g_programKb);
    state.counters["replies"] = replies;
    state.counters["refused_commands"] = double(spsLinkState().lngRefusedCommands);
}
BENCHMARK(BM_PlcBurstProgram)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    tormelle::sub_MainWireLayers();
    sub_SystemInitPaths();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double ratio = g_baselineKb > 0 ? double(g_programKb) / double(g_baselineKb) : 0.0;
    std::printf("PLC burst of %d lines: program %+ld kB after the burst, baseline %+ld kB (%.2f x baseline)\n",
                kBurstLines, g_programKb, g_baselineKb, ratio);
    const std::string what = "PLC burst of " + std::to_string(kBurstLines) + " lines: resident memory after it";
    if (!g_programMeasured)
        bench::ReportGoalNotMeasured(what, "<=", double(kGoalKb));
    else
        bench::ReportGoal(what, double(g_programKb),
                      "kB more than before", "<=", double(kGoalKb));
    resetWskSpsPort();
    return 0;
}
