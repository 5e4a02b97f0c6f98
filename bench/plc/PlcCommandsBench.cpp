// PLC commands over loopback TCP as a PLC sends them: "SNA i" and "GNA" in turn, in batches of
// kBatch commands (well under the PLC line's bound of waiting commands); the client sends a batch,
// reads the replies of the whole batch and sends the next one, kCommands in all. First against a
// minimal server that answers every line at once (the baseline), then against the program's PLC
// server. Every reply must come, in order (each "GNA" answers the number set just before it). The
// program's run is repeated: the memory it holds after the second run must not have grown beyond the
// first (flat). Goals: ratio >= 0.1; rss_growth_kb of the second run near 0 (at most 256 KB).
//
// Then the bound itself, on purpose: kBurst commands, twice the bound, in one write. The replies are
// read until every command has its reply (or the line has been quiet for kQuietMs), and a last command
// shows that the server still answers. Goal: every command of the burst is answered, in order: the
// first kMaxCommands with the value, the others with it or with the error reply ":0" (those that found
// the input full); no reply is lost, and the last command is answered.

#include "link/CommContext.h"
#include "link/modLinkResults.h"
#include "link/modSerialPort.h"
#include "link/modSerialSps.h"
#include "link/modSpsLine.h"
#include "link/modSpsServer.h"
#include "records/AppSettings.h"
#include "shell/LayerWiring.h"
#include "support/ResidentMemory.h"
#include "toolbox/AppPaths.h"
#include "support/BenchGoals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>

using namespace tormelle;
using tormelle::bench::ResidentKb;

namespace {

constexpr int kCommands = 10000;
constexpr int kBatch = 100;  ///< commands a PLC sends before it reads their replies (even: SNA, GNA pairs)
static_assert(kBatch < SpsInputBuffer::kMaxCommands && kBatch % 2 == 0 && kCommands % kBatch == 0,
              "whole batches of command pairs, each under the bound");
constexpr int kBurst = 2 * static_cast<int>(SpsInputBuffer::kMaxCommands);
constexpr int kQuietMs = 1500;
constexpr int kTimeoutMs = 120000;

struct BurstOutcome {
    int answered = -1;       ///< replies to the burst
    bool inOrder = false;    ///< the first kMaxCommands replies carry the value, every other one it or ":0"
    int refused = 0;         ///< replies ":0"
    bool afterwards = false; ///< the command after the burst was answered
    qint64 lost = 0;         ///< replies the program counted as lost
};
BurstOutcome g_burst;
bool g_batchesInOrder = true;
double g_ratio = 0;
double g_rssGrowthKb = 1e9;  // not measured: fails

/// Reads reply lines into `lines` until `enough` says so, the line has been quiet for quietMs (0:
/// no such end) or the deadline passes. False when the peer went away.
bool ReadReplies(QTcpSocket& socket, QByteArray& pending, QList<QByteArray>& lines, const std::function<bool()>& enough,
                 int quietMs, const QElapsedTimer& clock)
{
    QElapsedTimer quiet;
    quiet.start();
    while (!enough() && clock.elapsed() < kTimeoutMs && (quietMs == 0 || quiet.elapsed() < quietMs)) {
        if (!socket.waitForReadyRead(100)) {
            if (socket.state() != QAbstractSocket::ConnectedState)
                return false;
            continue;
        }
        quiet.restart();
        pending += socket.readAll();
        qsizetype end = 0;
        while ((end = pending.indexOf("\r\n")) >= 0) {
            lines << pending.left(end);
            pending.remove(0, end + 2);
        }
    }
    return true;
}

/// The client: kCommands in batches of kBatch, each batch's replies read before the next batch goes.
/// Gives the number of replies that came in the expected order (kCommands when all did).
int RunClient(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port);
    if (!socket.waitForConnected(5000))
        return -1;
    QElapsedTimer clock;
    clock.start();
    QByteArray pending;
    int good = 0;
    for (int first = 0; first < kCommands; first += kBatch) {
        QByteArray batch;
        for (int i = first; i < first + kBatch; i += 2)
            batch += "SNA " + QByteArray::number(i / 2) + "\r\nGNA\r\n";
        socket.write(batch);
        QList<QByteArray> lines;
        if (!ReadReplies(socket, pending, lines, [&] { return lines.size() >= kBatch; }, 0, clock))
            return good;
        for (const QByteArray& line : lines) {
            const QByteArray expected = good % 2 == 0 ? QByteArray(":1") : ":1 " + QByteArray::number(good / 2);
            if (line != expected)
                return good;
            ++good;
        }
        if (lines.size() < kBatch)
            return good;  // the deadline passed
    }
    return good;
}

/// The bound on purpose: kBurst commands in one write, replies counted until the line is quiet, then
/// one more command.
BurstOutcome RunBurst(quint16 port)
{
    BurstOutcome outcome;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port);
    if (!socket.waitForConnected(5000))
        return outcome;
    QElapsedTimer clock;
    clock.start();
    QByteArray burst;
    for (int i = 0; i < kBurst; ++i)
        burst += "GNA\r\n";
    socket.write(burst);
    QByteArray pending;
    QList<QByteArray> lines;
    ReadReplies(socket, pending, lines, [&] { return lines.size() >= kBurst; }, kQuietMs, clock);
    outcome.answered = static_cast<int>(lines.size());
    outcome.inOrder = true;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const bool value = lines[i].startsWith(":1 ");
        const bool refused = lines[i] == ":0";
        outcome.refused += refused ? 1 : 0;
        if (!(value || (refused && i >= SpsInputBuffer::kMaxCommands)))
            outcome.inOrder = false;
    }
    socket.write("GNA\r\n");
    lines.clear();
    ReadReplies(socket, pending, lines, [&] { return !lines.isEmpty(); }, 0, clock);
    outcome.afterwards = lines.size() == 1;
    return outcome;
}

/// Runs `client` in its own thread while this thread's event loop serves; gives the seconds it took.
double Serve(const std::function<void()>& client)
{
    std::atomic<bool> done{false};
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<QThread> thread(QThread::create([&] {
        client();
        done = true;
    }));
    thread->start();
    while (!done && clock.elapsed() < kTimeoutMs + 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    thread->wait();
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

/// The batches against the server on `port`; gives the rate [1/s].
double Serve(quint16 port, bool* allInOrder)
{
    int result = -2;
    const double seconds = Serve([&] { result = RunClient(port); });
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
    g_batchesInOrder = ok;
    if (!ok || baseline <= 0) {
        state.SkipWithError("a reply was missing or out of order");
        return;
    }
    g_ratio = program / baseline;
    state.counters["program_per_s"] = program;
    state.counters["baseline_per_s"] = baseline;
    state.counters["ratio"] = g_ratio;                                      // goal: at least 0.1
    state.counters["rss_growth_kb"] = double(rssAfterSecond - rssAfterFirst);  // goal: near 0 (flat)
    g_rssGrowthKb = double(rssAfterSecond - rssAfterFirst);
    state.counters["refused_commands"] = double(spsLinkState().lngRefusedCommands);  // batches: none
}
BENCHMARK(BM_PlcCommands)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PlcCommandBound(benchmark::State& state)
{
    const quint16 port = static_cast<quint16>(WskSpsPort().localPort());
    if (port == 0) {
        state.SkipWithError("the PLC server is not listening");
        return;
    }
    for (auto _ : state) {
        const SpsLinkState& link = spsLinkState();
        const qint64 lostBefore = link.lngLostLines;
        Serve([&] { g_burst = RunBurst(port); });
        // The commands taken are worked off after the client's end too.
        QElapsedTimer clock;
        clock.start();
        while (spsLinkState().input.hasCommand() && clock.elapsed() < kTimeoutMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        g_burst.lost = link.lngLostLines - lostBefore;
    }
    state.counters["burst"] = kBurst;
    state.counters["answered"] = g_burst.answered;
    state.counters["refused"] = g_burst.refused;
    state.counters["lost"] = double(g_burst.lost);
}
BENCHMARK(BM_PlcCommandBound)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    tormelle::sub_MainWireLayers();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("PLC commands in batches of %d: %s; program %.2f x baseline\n", kBatch,
                g_batchesInOrder ? "every reply in order" : "replies missing or out of order", g_ratio);
    bench::ReportGoal("PLC commands in batches, every reply in order", g_batchesInOrder ? g_ratio : 0,
                      "x minimal server", ">=", 0.1);
    // Flat: what allocator pages come and go is well below this.
    bench::ReportGoal("PLC commands: memory growth of a second run", g_rssGrowthKb, "KB", "<=", 256);
    const bool bound =
        g_burst.answered == kBurst && g_burst.inOrder && g_burst.lost == 0 && g_burst.afterwards;
    std::printf("Bound of %d waiting commands, burst of %d: %d answered (%d of them as errors, %s), %lld lost, the "
                "next command %s\n",
                static_cast<int>(SpsInputBuffer::kMaxCommands), kBurst, g_burst.answered, g_burst.refused,
                g_burst.inOrder ? "in order" : "out of order", static_cast<long long>(g_burst.lost),
                g_burst.afterwards ? "answered" : "not answered");
    bench::ReportGoal("PLC burst beyond the bound: every command answered in order, those beyond it as errors",
                      bound ? 1 : 0, "", ">=", 1);
    resetWskSpsPort();
    return 0;
}
