// Measurement mode over 32 idle UDP stations, the simulator running as its own process:
// (a) 20 s of measurement mode: "MSTA?" polls per second and the process's CPU time;
// (b) beside it, the plain loop: a precise 1 ms timer whose slot sends one "MSTA?" with sendto and
//     blocks in recv until its answer, over the same stations; (a) and (b) take turns in four
//     rounds of 5 s each;
// (c) 20 s paused.
// Goals: polls per second >= 0.95 x the baseline's; CPU beyond the baseline's for the same polls
// <= 1 % of a core; paused under 10 clock ticks of CPU in 10 s.
// And 32 stations that finish a 4000-point cycle every second each (a cycle that ends while one waits
// is held back, so none is lost at the instruments), with the shipped time-out (5000 ms, one attempt):
// cycles fetched per second with 5 % of all answers lost (every answer of every station by chance,
// the fetch's and the renewals' as the polls'), in rounds of 8 s in turn with rounds of the same
// stations without loss, in the same run of measurement mode.
// Goal: 1.0 x the loss-free figure (>= 0.98: the rounds' edges); and the "MSTA?" polls answered per
// second in the same two runs: a lost answer must not hold the other stations' polls. Goal: >= 0.9 x
// the loss-free run's. The same on a busy line, whose stations finish a cycle every 100 ms each: every
// poll finds one waiting. Goals there: cycles >= 0.95 x, polls >= 0.9 x, and the longest time without a
// fetch at most 1 s beyond the loss-free rounds'. And the event loop in the rounds with loss (both
// lines, bench/support/EventLoopWatch.h): no handler longer than 20 ms, no event run inside an answer
// wait.
// And 32 stations with 1, 4 and 8 of them silent to everything from just after the start, on a line
// that keeps up and on a busy one, the main window's renewal pass running, in rounds of 8 s in turn
// with rounds of the same line with every station answering: the others' cycles fetched per second
// (goal >= 0.9 x) and the longest time without a fetch beyond the all-answering rounds' (goal <= 2 s).
// And the same line with one station that stops answering its polls, at the shipped time-out, beside
// the same line with every station answering: the other 31 stations' cycles fetched per second
// (goal >= 0.9 x the all-answering figure) and the longest time in which no cycle was fetched
// (goal <= 2 s). The same with a station whose answers come from another station's address (they
// are refused): two stations answer through a relay in both runs, and in the second one's answers
// leave from the other's address.
// And 4 serial stations, then 32 UDP stations, with 3 % of all transfers faulty (on the bus lost
// bytes, wrong block checks and NAKs; over UDP lost, corrupted and refused datagrams), every
// station reading everything of its cycles: every cycle fetched once and whole (its curve in its
// protocol file), none released without its file. The faults begin once measurement mode has
// started.
// And one station whose answers to one step of its fetches never come, in rounds with every station
// answering in between: over UDP (32 stations) the others' cycles (goal >= 0.98 x) and the longest time another
// station went without a fetch (goal at most 0.5 s beyond the all-answering run's); on the serial bus
// (4 stations, the station never acknowledging the query) that time (goal at most one answer time-out
// beyond).

#include "link/CommContext.h"
#include "link/EthernetLine.h"
#include "link/LinkTransport.h"
#include "link/modEthernetLink.h"
#include "link/modLinkWait.h"
#include "measmode/MeasWindowAccess.h"
#include "measmode/modDataActions.h"
#include "measmode/modMeasStart.h"
#include "measmode/modMeasTick.h"
#include "measwindow/frmMeas.h"
#include "devices/DeviceListView.h"
#include "devices/modReservation.h"
#include "devices/modDeviceTable.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceSlot.h"
#include "records/MeasCycleData.h"
#include "records/MeasModeState.h"
#include "settings/modProfile.h"
#include "shell/LayerWiring.h"
#include "support/BenchGoals.h"
#include "support/BenchMain.h"
#include "support/EventLoopWatch.h"
#include "support/ProtocolActions.h"
#include "support/SimulatorProcess.h"
#include "support/UdpStationBench.h"
#include "toolbox/AppPaths.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QSemaphore>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <sys/resource.h>
#include <unistd.h>

using namespace tormelle;

namespace {

constexpr int kStations = 32;
constexpr int kSeconds = 20;
/// Turns the idle run and its plain loop take, kSeconds / kIdleRounds each.
constexpr int kIdleRounds = 4;

using bench::StationAddress;

double CpuSeconds() { return bench::CpuSeconds(RUSAGE_SELF); }

/// A UDP port free on 127.0.0.1 and on every station address.
quint16 FreePort() { return bench::FreeStationPort(kStations, true); }

struct Figures {
    double perSecond = 0;       ///< polls (idle stations) or fetched cycles a second
    double cpuPerSecond = 0;    ///< CPU seconds per second (fraction of a core)
    double pollsPerSecond = 0;  ///< "MSTA?" polls answered a second (runs with cycles)
};

/// The baseline, the plain loop (bench::RunPlainPollLoop) over the stations.
Figures RunBaseline(quint16 port, int seconds)
{
    double cpu = 0;
    double elapsed = 0;
    const long polls = bench::RunPlainPollLoop(port, kStations, seconds * 1000, &cpu, &elapsed);
    if (elapsed <= 0)
        return {};
    return {polls / elapsed, cpu / elapsed};
}

/// Measurement mode as it runs: the measurement window's passes, which start the scheduler of the
/// run's fetches; its polls answered a second and the process's CPU.
Figures RunMeasMode(int seconds, bool paused)
{
    frmMeas* window = frmMeas::instance();
    appState().intMeasState = paused ? kMeasPaused : kMeasRunning;
    window->setMeasureTimer(true);
    const int64_t pollsBefore = MeasPollsAnswered();
    const double cpu = CpuSeconds();
    QElapsedTimer clock;
    clock.start();
    bench::RunEventsFor(seconds * 1000);
    const double elapsed = clock.elapsed() / 1000.0;
    const double polls = static_cast<double>(MeasPollsAnswered() - pollsBefore);
    return {polls / elapsed, (CpuSeconds() - cpu) / elapsed};
}

/// The device list of `stations` stations, each recording its cycles at `dataCollect` (`place` gives
/// station i its address), and measurement mode started with its window; false when it did not start.
bool StartMeasModeOn(int stations, uint8_t dataCollect, const std::function<void(int, DeviceSlot&)>& place)
{
    if (deviceList().bytCount > stations)
        sub_DataStartEmptyDeviceList();
    for (int i = 0; i < stations; ++i) {
        if (deviceList().bytCount <= i) {
            sub_DeviceAddSlot();
            sub_DeviceListAddRowForSlot(static_cast<int16_t>(i), true);
        }
        DeviceSlot& d = deviceList().slot(i);
        place(i, d);
        d.strSerialNo = QString::number(10000001 + i);
        d.strVersion = QStringLiteral("201203");
        d.strCaption = QStringLiteral("Station %1").arg(i + 1);
        d.bytDataCollectIO = dataCollect;
        d.bytDataCollectNIO = dataCollect;
    }
    deviceListView().intSelected = 0;
    MeasModeHooks& hooks = measModeHooks();
    hooks.loadMeasWindow = [] { frmMeas::Load(); };
    hooks.unloadMeasWindow = [] {
        if (frmMeas* f = frmMeas::instance())
            f->Form_Unload();
    };
    return fkt_MeasStartMeasMode(0, 0) == 1 && frmMeas::instance();
}

/// The program's settings and device list for the 32 stations on `port`, each recording its cycles
/// at `dataCollect`, and measurement mode started with its window; false when it did not start.
bool StartMeasMode(quint16 port, float udpTimeoutMs, uint8_t dataCollect)
{
    AppSettings& s = appSettings();
    s.intPort = kPortEthernet;
    s.lngIpPort = port;
    s.bytEncryptIpCommands = 0;
    s.intTimeoutRetries = 1;
    s.sngUdpTimeout = udpTimeoutMs;
    s.intSpsPort = 0;
    s.lngPriority = 1;  // normal priority: the figures compare with a baseline at normal priority
    commContext().strAdapterIp = QStringLiteral("127.0.0.1");
    setEthernetLink(CreateEthernetTransport());
    return StartMeasModeOn(kStations, dataCollect, [](int i, DeviceSlot& d) {
        d.intAddress = static_cast<int16_t>(i + 1);
        d.strIpAddress = StationAddress(i);
    });
}

/// The stations of a line for the simulator: serial ones at bus addresses 1, 2, … or UDP ones on the
/// stations' loopback addresses at `port`, each finishing a cycle of `points` points every `periodMs`,
/// out of step with each other.
QList<bench::SimStationEntry> LineStations(bool serial, int stations, quint16 port, int points, int periodMs,
                                           const QString& parameters = QString())
{
    QList<bench::SimStationEntry> list;
    for (int i = 0; i < stations; ++i) {
        bench::SimStationEntry e{QString::number(10000001 + i), serial ? QString::number(i + 1) : StationAddress(i), port,
                                 points, periodMs, periodMs * i / stations, parameters};
        e.serial = serial;
        list.append(e);
    }
    return list;
}

/// Measurement mode started over the simulator's stations: on its serial bus at 115200 baud with block
/// checks, or over UDP at `port` with the shipped time-out (5000 ms, one attempt); each station
/// recording its cycles at `dataCollect`. False when it did not start.
bool StartMeasModeOnLine(bool serial, const bench::SimulatorProcess& simulator, int stations, quint16 port,
                         uint8_t dataCollect)
{
    if (!serial)
        return StartMeasMode(port, 5000, dataCollect);
    AppSettings& s = appSettings();
    s.intPort = 0;
    s.arrComPorts[0] = simulator.serialPort();
    s.intBaudrate = 10;  // 115200
    s.intDataformat = 0;
    s.intBlockcheck = 1;
    return StartMeasModeOn(stations, dataCollect, [](int i, DeviceSlot& d) {
        d.intAddress = static_cast<int16_t>(i + 1);
        d.intTormP3 = static_cast<int16_t>(sim::StationConfig{}.torm[2]);
    });
}

/// Ends measurement mode through the window's end button and waits for the window to go.
void EndMeasMode()
{
    if (frmMeas* f = frmMeas::instance())
        f->cmdMeas->click();
    bench::RunEventsUntil([] { return frmMeas::instance() == nullptr; }, 30000);
}

void BM_MeasModeIdleStations(benchmark::State& state)
{
    const quint16 port = FreePort();
    if (port == 0) {
        state.SkipWithError("no free UDP port on the loopback addresses");
        return;
    }
    bench::SimulatorProcess simulator;
    QList<bench::SimStationEntry> stations;
    for (int i = 0; i < kStations; ++i) {
        bench::SimStationEntry station;
        station.serialNumber = QString::number(10000001 + i);
        station.address = StationAddress(i);
        station.port = port;
        stations.append(station);
    }
    if (!simulator.start(stations)) {
        state.SkipWithError("the simulator did not start");
        return;
    }

    if (!StartMeasMode(port, 2000, 0)) {
        state.SkipWithError("measurement mode did not start");
        return;
    }

    Figures program, baseline, paused;
    for (auto _ : state) {
        // The program and the plain loop take turns in rounds, so that a change in the machine's
        // load over the run meets both alike; each figure is the mean of its rounds (equal lengths).
        for (int round = 0; round < kIdleRounds; ++round) {
            const Figures p = RunMeasMode(kSeconds / kIdleRounds, false);
            // The baseline runs alone: no pass of the measurement window beside it.
            appState().intMeasState = kMeasPaused;
            frmMeas::instance()->setMeasureTimer(false);
            const Figures b = RunBaseline(port, kSeconds / kIdleRounds);
            program.perSecond += p.perSecond / kIdleRounds;
            program.cpuPerSecond += p.cpuPerSecond / kIdleRounds;
            baseline.perSecond += b.perSecond / kIdleRounds;
            baseline.cpuPerSecond += b.cpuPerSecond / kIdleRounds;
        }
        paused = RunMeasMode(kSeconds, true);
    }
    EndMeasMode();
    simulator.stop();

    const double rateRatio = program.perSecond / baseline.perSecond;
    const double extraCpu = program.perSecond > 0
                                ? (program.cpuPerSecond / program.perSecond
                                   - baseline.cpuPerSecond / baseline.perSecond)
                                      * program.perSecond
                                : 0.0;
    state.counters["polls_per_s"] = program.perSecond;
    state.counters["baseline_polls_per_s"] = baseline.perSecond;
    state.counters["rate_ratio"] = rateRatio;
    state.counters["cpu_core"] = program.cpuPerSecond;
    state.counters["baseline_cpu_core"] = baseline.cpuPerSecond;
    state.counters["extra_cpu_core"] = extraCpu;
    state.counters["paused_cpu_core"] = paused.cpuPerSecond;
    std::printf("polls per second: %.0f, baseline %.0f; CPU %.2f %% of a core, baseline %.2f %%\n",
                program.perSecond, baseline.perSecond, program.cpuPerSecond * 100,
                baseline.cpuPerSecond * 100);
    bench::ReportGoal("32 idle stations: polls", rateRatio, "x the plain loop's", ">=", 0.95);
    bench::ReportGoal("32 idle stations: CPU beyond the plain loop's", extraCpu * 100, "% of a core", "<=", 1.0);
    // Paused: clock ticks of CPU (the system's, sysconf(_SC_CLK_TCK) a second) in 10 s.
    const double pausedTicks = paused.cpuPerSecond * 10.0 * static_cast<double>(sysconf(_SC_CLK_TCK));
    state.counters["paused_ticks_in_10s"] = pausedTicks;
    bench::ReportGoal("32 idle stations paused: CPU in 10 s", pausedTicks, "ticks", "<", 10.0);
}
BENCHMARK(BM_MeasModeIdleStations)->Unit(benchmark::kSecond)->Iterations(1);

/// The main window's renewal pass while measurement mode runs: every 2 s after the last pass ended,
/// as the main window's timer runs it.
class ReservationRenewals {
public:
    ReservationRenewals()
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(2000);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            fkt_CommRefreshReservations();
            m_timer.start();
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

/// Cycles fetched per second over `seconds` of measurement mode from the moment the stations begin
/// to finish cycles, and the process's CPU: a program that falls behind leaves the cycles it did not
/// fetch waiting at the stations.
Figures RunCycles(bench::SimulatorProcess& simulator, int seconds)
{
    const int32_t before = measModeState().lngCycleCount;
    const int64_t pollsBefore = MeasPollsAnswered();
    simulator.control("start");
    const double cpu = CpuSeconds();
    QElapsedTimer clock;
    clock.start();
    bench::RunEventsFor(seconds * 1000);
    const double elapsed = clock.elapsed() / 1000.0;
    return {(measModeState().lngCycleCount - before) / elapsed, (CpuSeconds() - cpu) / elapsed,
            static_cast<double>(MeasPollsAnswered() - pollsBefore) / elapsed};
}

/// The longest time [ms] in which the run's cycle count did not move, from its first fetched cycle
/// on (or from the watch's start, `fromNow`); looked at every 5 ms.
class FetchGapWatch {
public:
    explicit FetchGapWatch(bool fromNow = false)
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const int32_t count = measModeState().lngCycleCount;
            if (count != m_count) {
                if (m_started)
                    m_longest = std::max(m_longest, m_since.elapsed());
                m_started = true;
                m_count = count;
                m_since.start();
            }
        });
        m_count = measModeState().lngCycleCount;
        m_timer.start();
        if (fromNow) {
            m_started = true;
            m_since.start();
        }
    }
    qint64 longestMs() const { return m_started ? std::max(m_longest, m_since.elapsed()) : 0; }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    int32_t m_count = 0;
    bool m_started = false;
    qint64 m_longest = 0;
};

/// Measurement mode in `pairs` pairs of rounds of `seconds` each, the simulator's fault rules held off
/// in one round of each pair and on in the other (off first in every other pair, on first in the
/// pairs between: off, on, on, off, off, on, …), from three seconds after the stations began to
/// finish cycles (every station has finished its first one by then): the figures of each kind of
/// round and the longest time without a fetch in them (each round counted from its start). A change
/// in the machine's load over the run meets both alike, a steady rise or fall too.
struct RoundFigures {
    Figures off, on;
    qint64 offGap = 0, onGap = 0;
    bench::EventLoopFigures onLoop;  ///< the event loop in the rounds with the faults on
};

/// Adds the figures of one watch to those of others.
void AddLoopFigures(bench::EventLoopFigures& sum, const bench::EventLoopFigures& more)
{
    sum.handlers += more.handlers;
    sum.longestMs = std::max(sum.longestMs, more.longestMs);
    sum.longerThan20Ms += more.longerThan20Ms;
    sum.insideAnswerWaits += more.insideAnswerWaits;
}
RoundFigures RunRoundsFaultsOffAndOn(bench::SimulatorProcess& simulator, int pairs, int seconds)
{
    RoundFigures r;
    double offSeconds = 0, onSeconds = 0;
    simulator.control("faults off");
    simulator.control("start");
    bench::RunEventsFor(3000);
    for (int round = 0; round < 2 * pairs; ++round) {
        const bool on = (round % 2 == 1) != (round / 2 % 2 == 1);
        simulator.control(on ? "faults on" : "faults off");
        const int32_t before = measModeState().lngCycleCount;
        const int64_t pollsBefore = MeasPollsAnswered();
        const double cpu = CpuSeconds();
        QElapsedTimer clock;
        clock.start();
        qint64 gap = 0;
        {
            const FetchGapWatch gaps(true);
            if (on)
                bench::WatchedApplication::watch([] { return LinkExchangeWaiting(); });
            bench::RunEventsFor(seconds * 1000);
            if (on)
                AddLoopFigures(r.onLoop, bench::WatchedApplication::stop());
            gap = gaps.longestMs();
        }
        const double elapsed = clock.elapsed() / 1000.0;
        Figures& f = on ? r.on : r.off;
        f.perSecond += measModeState().lngCycleCount - before;
        f.cpuPerSecond += CpuSeconds() - cpu;
        f.pollsPerSecond += static_cast<double>(MeasPollsAnswered() - pollsBefore);
        (on ? onSeconds : offSeconds) += elapsed;
        qint64& longest = on ? r.onGap : r.offGap;
        longest = std::max(longest, gap);
    }
    for (auto [f, elapsed] : {std::pair{&r.off, offSeconds}, std::pair{&r.on, onSeconds}}) {
        f->perSecond /= elapsed;
        f->cpuPerSecond /= elapsed;
        f->pollsPerSecond /= elapsed;
    }
    return r;
}

/// After the stations stopped finishing cycles: lets measurement mode fetch what still waits (up to
/// 20 s), then how far the cycles fetched in the run are from those the stations finished (0: every
/// one fetched once, as far as counts tell; the tests tell a lost one from a doubled one).
qint64 CyclesNotFetched(bench::SimulatorProcess& simulator)
{
    qint64 finished = 0;
    bench::RunEventsUntil(
        [&] {
            finished = 0;
            bool waiting = false;
            for (const QByteArray& line : simulator.control("status")) {
                if (!line.startsWith("status "))
                    continue;
                for (const QByteArray& field : line.split(' ')) {
                    if (field.startsWith("pieces="))
                        finished += field.mid(7).toLongLong();
                    else if (field == "waiting=1" || (field.startsWith("held=") && field != "held=0"))
                        waiting = true;
                }
            }
            return !waiting;
        },
        20000);
    return std::llabs(finished - measModeState().lngCycleCount);
}

void BM_MeasModeLostAnswers(benchmark::State& state)
{
    constexpr int kRoundPairs = 4;
    constexpr int kRoundSeconds = 8;
    constexpr int kPoints = 4000;
    const QStringList loss{QStringLiteral("--chance-fault"), QStringLiteral("lose:5"), QStringLiteral("--fault-seed"),
                           QStringLiteral("65")};
    // A line that keeps up (a cycle a second each) and a busy one (a cycle every 100 ms each, far more
    // than the line fetches: every poll finds one waiting).
    struct Line {
        const char* what;
        int periodMs;
    };
    const Line lines[] = {{"32 stations", 1000}, {"32 stations, busy line", 100}};
    Figures clean[2], lossy[2];
    qint64 cleanGap[2] = {0, 0}, lossyGap[2] = {0, 0};
    bench::EventLoopFigures loop;
    qint64 notFetched = -1;
    for (auto _ : state) {
        for (int l = 0; l < 2; ++l) {
            const quint16 port = FreePort();
            QList<bench::SimStationEntry> stations;
            for (int i = 0; i < kStations; ++i)
                stations.append({QString::number(10000001 + i), StationAddress(i), port, kPoints, lines[l].periodMs,
                                 lines[l].periodMs * i / kStations, QString()});
            bench::SimulatorProcess simulator;
            if (port == 0 || !simulator.start(stations, loss)) {
                state.SkipWithError("the simulator did not start");
                return;
            }
            // The loss begins with the first lossy round.
            simulator.control("faults off");
            // The shipped time-out: 5000 ms, one attempt; every cycle's curve fetched.
            if (!StartMeasMode(port, 5000, 1)) {
                state.SkipWithError("measurement mode did not start");
                return;
            }
            {
                // The main window renews the reservations meanwhile; their answers are lost too.
                const ReservationRenewals renewals;
                // Rounds without loss and with it in turn: the loss-free figure of the same run.
                const RoundFigures r = RunRoundsFaultsOffAndOn(simulator, kRoundPairs, kRoundSeconds);
                clean[l] = r.off;
                lossy[l] = r.on;
                cleanGap[l] = r.offGap;
                lossyGap[l] = r.onGap;
                AddLoopFigures(loop, r.onLoop);
            }
            simulator.control("stop");
            if (l == 0)
                notFetched = CyclesNotFetched(simulator);
            simulator.control("faults off");
            EndMeasMode();
            simulator.stop();
        }
    }
    for (int l = 0; l < 2; ++l) {
        const double ratio = clean[l].perSecond > 0 ? lossy[l].perSecond / clean[l].perSecond : 0.0;
        const double pollRatio = clean[l].pollsPerSecond > 0 ? lossy[l].pollsPerSecond / clean[l].pollsPerSecond : 0.0;
        const std::string key = l == 0 ? "" : "busy_";
        state.counters[key + "polls_per_s"] = lossy[l].pollsPerSecond;
        state.counters[key + "baseline_polls_per_s"] = clean[l].pollsPerSecond;
        state.counters[key + "poll_ratio"] = pollRatio;
        state.counters[key + "cycles_per_s"] = lossy[l].perSecond;
        state.counters[key + "baseline_cycles_per_s"] = clean[l].perSecond;
        state.counters[key + "cycle_ratio"] = ratio;
        state.counters[key + "cpu_core"] = lossy[l].cpuPerSecond;
        state.counters[key + "baseline_cpu_core"] = clean[l].cpuPerSecond;
        std::printf("%s, a cycle every %d ms each: %.1f cycles fetched per second with 5 %% of the answers lost, "
                    "%.1f without loss; CPU %.1f %% and %.1f %% of a core\n",
                    lines[l].what, lines[l].periodMs, lossy[l].perSecond, clean[l].perSecond,
                    lossy[l].cpuPerSecond * 100, clean[l].cpuPerSecond * 100);
        std::printf("%s: \"MSTA?\" polls answered per second: %.0f with 5 %% of the answers lost, %.0f without loss\n",
                    lines[l].what, lossy[l].pollsPerSecond, clean[l].pollsPerSecond);
        std::printf("%s: the longest time without a fetch: %.3f s with 5 %% of the answers lost, %.3f s without "
                    "loss\n",
                    lines[l].what, static_cast<double>(lossyGap[l]) / 1000.0, static_cast<double>(cleanGap[l]) / 1000.0);
        const std::string what = std::string(lines[l].what) + ", 5 % of answers lost: ";
        // A line that keeps up fetches every cycle with loss as without it (1.0: the rounds' edges
        // move a cycle of a station from one round into the next, up to 2 %); a busy one loses at most
        // 5 %, and no station waits a second longer for its fetch than without loss.
        bench::ReportGoal(what + "cycles fetched", ratio, "x the loss-free figure", ">=", l == 0 ? 0.98 : 0.95);
        bench::ReportGoal(what + "MSTA? polls", pollRatio, "x the loss-free run's", ">=", 0.9);
        if (l == 1)
            bench::ReportGoal(what + "longest time without a fetch beyond the loss-free rounds'",
                              static_cast<double>(lossyGap[l] - cleanGap[l]) / 1000.0, "s", "<=", 1.0);
    }
    state.counters["longest_handler_ms"] = loop.longestMs;
    state.counters["events_inside_answer_waits"] = static_cast<double>(loop.insideAnswerWaits);
    std::printf("the event loop in the rounds with loss: %lld handlers, the longest %.1f ms, %lld longer than 20 ms; "
                "%lld events run inside an answer wait\n",
                static_cast<long long>(loop.handlers), loop.longestMs, static_cast<long long>(loop.longerThan20Ms),
                static_cast<long long>(loop.insideAnswerWaits));
    bench::ReportGoal("32 stations, 5 % of answers lost: the event loop's longest handler", loop.longestMs, "ms", "<=",
                      20.0);
    bench::ReportGoal("32 stations, 5 % of answers lost: events run inside an answer wait",
                      static_cast<double>(loop.insideAnswerWaits), "events", "<=", 0.0);
    state.counters["cycles_not_fetched_once"] = static_cast<double>(notFetched);
    bench::ReportGoal("32 stations, 5 % of answers lost: cycles finished but not fetched once",
                      static_cast<double>(notFetched), "cycles", "<=", 0.0);
}
BENCHMARK(BM_MeasModeLostAnswers)->Unit(benchmark::kSecond)->Iterations(1);

/// The counters and goal lines of a run of 32 stations one of which fails in the way `fault` names
/// ("one silent"), beside the run in which `baseline` holds ("every station answering"): the
/// others' cycles fetched per second (>= 0.9 x the baseline run's) and the longest time without a
/// fetch (<= 2 s).
void ReportOneStationAside(benchmark::State& state, const char* fault, const char* baseline, const Figures& faulty,
                           const Figures& answering, qint64 faultyGap, qint64 answeringGap)
{
    const double ratio = answering.perSecond > 0 ? faulty.perSecond / answering.perSecond : 0.0;
    state.counters["cycles_per_s"] = faulty.perSecond;
    state.counters["baseline_cycles_per_s"] = answering.perSecond;
    state.counters["cycle_ratio"] = ratio;
    state.counters["longest_gap_ms"] = static_cast<double>(faultyGap);
    state.counters["baseline_longest_gap_ms"] = static_cast<double>(answeringGap);
    std::printf("32 stations, a cycle a second each, %s: %.1f cycles fetched per second, %.1f with %s; longest "
                "time without a fetch %lld ms, %lld ms\n",
                fault, faulty.perSecond, answering.perSecond, baseline, static_cast<long long>(faultyGap),
                static_cast<long long>(answeringGap));
    const std::string what = std::string("32 stations, ") + fault;
    bench::ReportGoal(what + ": the others' cycles fetched", ratio, "x the all-answering figure", ">=", 0.9);
    bench::ReportGoal(what + ": longest time without a fetch", static_cast<double>(faultyGap) / 1000.0, "s", "<=", 2.0);
}

void BM_MeasModeSilentStation(benchmark::State& state)
{
    constexpr int kCycleSeconds = 30;
    constexpr int kSilent = 5;
    const QString silentSerial = QString::number(10000001 + kSilent);
    Figures answering, silent;
    qint64 answeringGap = 0, silentGap = 0;
    for (auto _ : state) {
        for (const bool quiet : {false, true}) {
            const quint16 port = FreePort();
            QList<bench::SimStationEntry> stations;
            // The station that falls silent finishes no cycle in either run: both count the others'.
            for (int i = 0; i < kStations; ++i)
                stations.append({QString::number(10000001 + i), StationAddress(i), port, 500, i == kSilent ? 0 : 1000,
                                 1000 * i / kStations, QString()});
            const QStringList fault{QStringLiteral("--fault"), silentSerial + QStringLiteral(":no-answer:MSTA?")};
            bench::SimulatorProcess simulator;
            if (port == 0 || !simulator.start(stations, quiet ? fault : QStringList())) {
                state.SkipWithError("the simulator did not start");
                return;
            }
            // The shipped time-out: 5000 ms, one attempt; every cycle's curve fetched.
            if (!StartMeasMode(port, 5000, 1)) {
                state.SkipWithError("measurement mode did not start");
                return;
            }
            const FetchGapWatch gaps;
            (quiet ? silent : answering) = RunCycles(simulator, kCycleSeconds);
            (quiet ? silentGap : answeringGap) = gaps.longestMs();
            simulator.control("stop");
            EndMeasMode();
            simulator.stop();
        }
    }
    ReportOneStationAside(state, "one silent", "every station answering", silent, answering, silentGap, answeringGap);
}
BENCHMARK(BM_MeasModeSilentStation)->Unit(benchmark::kSecond)->Iterations(1);

/// A line of 32 stations: `periodMs` between the cycles of each busy station (0: none). A line that
/// keeps up fetches every cycle as it ends; on a busy one every poll finds a cycle waiting (a cycle
/// that ends while one waits is held back until the release, so the stations always have one).
struct LineKind {
    const char* name;
    int periodMs;
};

/// The stations that fall silent, in the order they are chosen: spread over the line.
constexpr int kSilentCandidates[] = {5, 9, 13, 17, 21, 25, 29, 2};

/// 32 stations whose first `silent` candidates answer nothing at all (polls, fetches, reservation
/// renewals) in every second round, every station answering in the others, with the renewal pass
/// running: the others' cycles fetched per second and the longest time without a fetch of each kind
/// of round. The candidates finish no cycle, so both count the same stations' cycles.
bool RunSilentLine(benchmark::State& state, const LineKind& line, int silent, RoundFigures& figures)
{
    constexpr int kRoundPairs = 4;
    constexpr int kRoundSeconds = 8;
    const quint16 port = FreePort();
    QList<bench::SimStationEntry> stations;
    for (int i = 0; i < kStations; ++i) {
        const bool candidate = std::find(std::begin(kSilentCandidates), std::end(kSilentCandidates), i)
                               != std::end(kSilentCandidates);
        stations.append({QString::number(10000001 + i), StationAddress(i), port, 500, candidate ? 0 : line.periodMs,
                         line.periodMs * i / kStations, QString()});
    }
    QStringList faults;
    for (int k = 0; k < silent; ++k)
        faults << QStringLiteral("--fault") << QString::number(10000001 + kSilentCandidates[k]) + QStringLiteral(":no-answer");
    bench::SimulatorProcess simulator;
    if (port == 0 || !simulator.start(stations, faults)) {
        state.SkipWithError("the simulator did not start");
        return false;
    }
    // The stations answer the start of measurement mode.
    simulator.control("faults off");
    if (!StartMeasMode(port, 5000, 1)) {
        state.SkipWithError("measurement mode did not start");
        return false;
    }
    {
        const ReservationRenewals renewals;
        figures = RunRoundsFaultsOffAndOn(simulator, kRoundPairs, kRoundSeconds);
    }
    simulator.control("stop");
    simulator.control("faults off");
    EndMeasMode();
    simulator.stop();
    return true;
}

/// 32 stations with 1, 4 and 8 of them silent, on a line that keeps up and on a busy one, each in
/// rounds beside rounds of the same line with every station answering, in the same run: the others'
/// cycles fetched per second (goal >= 0.9 x the all-answering figure) and the longest time without a
/// fetch beyond the all-answering rounds' (goal <= 2 s).
void BM_MeasModeSilentStations(benchmark::State& state)
{
    const LineKind lines[] = {{"keeping up", 1000}, {"busy", 50}};
    constexpr int kSilentCounts[] = {1, 4, 8};
    std::map<std::pair<int, int>, RoundFigures> rows;  // (line, silent stations)
    for (auto _ : state) {
        for (int l = 0; l < 2; ++l) {
            for (const int silent : kSilentCounts) {
                if (!RunSilentLine(state, lines[l], silent, rows[{l, silent}]))
                    return;
            }
        }
    }
    for (int l = 0; l < 2; ++l) {
        for (const int silent : kSilentCounts) {
            const RoundFigures& row = rows[{l, silent}];
            const double ratio = row.off.perSecond > 0 ? row.on.perSecond / row.off.perSecond : 0.0;
            const std::string what = std::string("32 stations, line ") + lines[l].name + ", " + std::to_string(silent) + " silent";
            std::printf("%s: %.1f cycles fetched per second, %.1f with every station answering; polls answered %.0f and "
                        "%.0f a second; longest time without a fetch %lld ms, %lld ms\n",
                        what.c_str(), row.on.perSecond, row.off.perSecond, row.on.pollsPerSecond, row.off.pollsPerSecond,
                        static_cast<long long>(row.onGap), static_cast<long long>(row.offGap));
            const std::string key = std::string(l == 0 ? "keeping_up_" : "busy_") + std::to_string(silent) + "_silent_";
            state.counters[key + "cycle_ratio"] = ratio;
            state.counters[key + "gap_beyond_ms"] = static_cast<double>(row.onGap - row.offGap);
            bench::ReportGoal(what + ": the others' cycles fetched", ratio, "x the all-answering figure", ">=", 0.9);
            bench::ReportGoal(what + ": longest time without a fetch beyond the all-answering rounds'",
                              static_cast<double>(row.onGap - row.offGap) / 1000.0, "s", "<=", 2.0);
        }
    }
}
BENCHMARK(BM_MeasModeSilentStations)->Unit(benchmark::kSecond)->Iterations(1);

/// Stations' sockets in a thread of their own: each request to a station's address goes on to the
/// simulator's station behind it (on another address), and its replies come back from the station's
/// address, or, once redirected, from another relayed station's: an instrument that answers from
/// another one's address.
class StationRelay : public QThread {
public:
    struct Leg {
        QString front;  ///< the address the program knows the station by
        QString back;   ///< the address the simulator's station listens on
    };
    StationRelay(QList<Leg> legs, quint16 port) : m_legs(std::move(legs)), m_port(port), m_via(m_legs.size())
    {
        for (qsizetype i = 0; i < m_legs.size(); ++i)
            m_via[static_cast<std::size_t>(i)].store(static_cast<int>(i));
    }
    ~StationRelay() override
    {
        quit();
        wait();
    }
    /// The replies of leg `from` leave from the address of leg `via`.
    void AnswerVia(int from, int via) { m_via[static_cast<std::size_t>(from)].store(via); }
    /// Starts the thread; false when a socket could not be bound.
    bool Begin()
    {
        start();
        m_ready.acquire();
        return m_bound.load();
    }

protected:
    void run() override
    {
        std::vector<std::unique_ptr<QUdpSocket>> fronts, backs;
        std::vector<std::pair<QHostAddress, quint16>> clients(static_cast<std::size_t>(m_legs.size()));
        bool bound = true;
        for (qsizetype i = 0; i < m_legs.size(); ++i) {
            fronts.push_back(std::make_unique<QUdpSocket>());
            backs.push_back(std::make_unique<QUdpSocket>());
            bound = bound && fronts.back()->bind(QHostAddress(m_legs[i].front), m_port)
                    && backs.back()->bind(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        }
        for (std::size_t i = 0; i < fronts.size(); ++i) {
            QUdpSocket* front = fronts[i].get();
            QUdpSocket* back = backs[i].get();
            const QHostAddress station(m_legs[static_cast<qsizetype>(i)].back);
            QObject::connect(front, &QUdpSocket::readyRead, front, [&, i, front, back, station] {
                while (front->hasPendingDatagrams()) {
                    const QNetworkDatagram d = front->receiveDatagram();
                    clients[i] = {d.senderAddress(), static_cast<quint16>(d.senderPort())};
                    back->writeDatagram(d.data(), station, m_port);
                }
            });
            QObject::connect(back, &QUdpSocket::readyRead, back, [&, i, back] {
                while (back->hasPendingDatagrams()) {
                    const QNetworkDatagram d = back->receiveDatagram();
                    fronts[static_cast<std::size_t>(m_via[i].load())]->writeDatagram(d.data(), clients[i].first,
                                                                                     clients[i].second);
                }
            });
        }
        m_bound.store(bound);
        m_ready.release();
        if (bound)
            exec();
    }

private:
    QList<Leg> m_legs;
    quint16 m_port;
    std::vector<std::atomic<int>> m_via;
    QSemaphore m_ready;
    std::atomic<bool> m_bound{false};
};

void BM_MeasModeWrongSender(benchmark::State& state)
{
    constexpr int kCycleSeconds = 30;
    constexpr int kMisplaced = 5;  // answers from the address of the next station
    constexpr int kOther = 6;
    Figures answering, misplaced;
    qint64 answeringGap = 0, misplacedGap = 0;
    for (auto _ : state) {
        for (const bool wrong : {false, true}) {
            // Two more addresses: where the simulator's two relayed stations listen.
            const quint16 port = bench::FreeStationPort(kStations + 2, true);
            QList<bench::SimStationEntry> stations;
            // The misplaced station finishes no cycle in either run: both count the others'.
            for (int i = 0; i < kStations; ++i) {
                const QString address = i == kMisplaced ? StationAddress(kStations)
                                        : i == kOther   ? StationAddress(kStations + 1)
                                                        : StationAddress(i);
                stations.append({QString::number(10000001 + i), address, port, 500, i == kMisplaced ? 0 : 1000,
                                 1000 * i / kStations, QString()});
            }
            bench::SimulatorProcess simulator;
            if (port == 0 || !simulator.start(stations)) {
                state.SkipWithError("the simulator did not start");
                return;
            }
            // Both runs go through the relay, so that only where the answers come from differs.
            StationRelay relay({{StationAddress(kMisplaced), StationAddress(kStations)},
                                {StationAddress(kOther), StationAddress(kStations + 1)}},
                               port);
            if (!relay.Begin()) {
                state.SkipWithError("the relay did not start");
                return;
            }
            if (!StartMeasMode(port, 5000, 1)) {
                state.SkipWithError("measurement mode did not start");
                return;
            }
            if (wrong)
                relay.AnswerVia(0, 1);
            const FetchGapWatch gaps;
            (wrong ? misplaced : answering) = RunCycles(simulator, kCycleSeconds);
            (wrong ? misplacedGap : answeringGap) = gaps.longestMs();
            relay.AnswerVia(0, 0);
            simulator.control("stop");
            EndMeasMode();
            simulator.stop();
        }
    }
    ReportOneStationAside(state, "one answering from another's address", "every station answering from its own",
                          misplaced, answering, misplacedGap, answeringGap);
}
BENCHMARK(BM_MeasModeWrongSender)->Unit(benchmark::kSecond)->Iterations(1);

/// Cycles of stations whose transfers fail now and then: each station's delivered cycles (their
/// piece counters, in order) and protocol files.
class WholeCycles {
public:
    /// Every cycle that reaches the data actions is noted and its protocol file written.
    WholeCycles()
    {
        bench::WriteEveryCycleProtocol(m_dir.filePath(QStringLiteral("data")), [this](int16_t slot, int16_t) {
            m_delivered[deviceList().slot(slot).strSerialNo].push_back(measCycleData().strPieceCounter.toLongLong());
        });
    }
    ~WholeCycles()
    {
        measModeHooks().runDataActions = nullptr;
        appSettings().arrActions.clear();
    }
    WholeCycles(const WholeCycles&) = delete;
    WholeCycles& operator=(const WholeCycles&) = delete;

    struct Count {
        qint64 finished = 0;      ///< cycles the stations finished
        qint64 notOnceWhole = 0;  ///< cycles not delivered exactly once with a whole protocol file
        qint64 withoutFile = 0;   ///< cycles the stations finished that no delivery and no file has
    };
    /// Against the pieces each station finished (by serial number).
    Count Judge(const std::map<QString, qint64>& pieces) const
    {
        std::map<QString, qint64> whole;
        std::map<QString, qint64> files;
        QDirIterator it(m_dir.filePath(QStringLiteral("data")), {QStringLiteral("*.qpo")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const auto value = [&](const char* section, const char* key) {
                return fkt_SystemGetPrivateProfileString(QString::fromLatin1(section), QString::fromLatin1(key), QString(),
                                                         path);
            };
            const QString device = value("BASIC", "Device");
            ++files[device];
            const QString count = value("CCHART", "Count");
            if (value("BASIC", "ErrorCode") == QLatin1String("0") && count.toInt() > 3
                && value("CCHART", "RCount") == count && !value("CCHART", "KURX1").isEmpty()
                && !value("CCHART", "KURY1").isEmpty())
                ++whole[device];
        }
        Count c;
        for (const auto& [serial, n] : pieces) {
            c.finished += n;
            const auto d = m_delivered.find(serial);
            const std::vector<qint64> got = d == m_delivered.end() ? std::vector<qint64>{} : d->second;
            std::vector<qint64> expected(static_cast<std::size_t>(n));
            for (std::size_t i = 0; i < expected.size(); ++i)
                expected[i] = static_cast<qint64>(i) + 1;
            const qint64 wholeFiles = whole.count(serial) ? whole.at(serial) : 0;
            const qint64 allFiles = files.count(serial) ? files.at(serial) : 0;
            if (got != expected || wholeFiles != n || allFiles != n) {
                c.notOnceWhole += std::max<qint64>(1, std::llabs(n - wholeFiles));
                std::printf("station %s: %lld cycles finished, %zu delivered, %lld protocol files, %lld whole\n",
                            serial.toLatin1().constData(), static_cast<long long>(n), got.size(),
                            static_cast<long long>(allFiles), static_cast<long long>(wholeFiles));
            }
            c.withoutFile += std::max<qint64>(0, n - std::max<qint64>(static_cast<qint64>(got.size()), allFiles));
        }
        return c;
    }

private:
    QTemporaryDir m_dir;
    std::map<QString, std::vector<qint64>> m_delivered;
};

/// Each station's finished pieces from the simulator's status lines, once no cycle waits any more
/// (up to `ms`): the tick fetches what still waits.
std::map<QString, qint64> PiecesWhenFetched(bench::SimulatorProcess& simulator, int ms)
{
    std::map<QString, qint64> pieces;
    bench::RunEventsUntil(
        [&] {
            pieces.clear();
            bool waiting = false;
            for (const QByteArray& line : simulator.control("status")) {
                const QList<QByteArray> words = line.split(' ');
                if (words.size() < 5 || words[0] != "status")
                    continue;
                pieces[QString::fromLatin1(words[1])] = words[2].mid(7).toLongLong();
                waiting = waiting || words[3] == "waiting=1" || words[4] != "held=0";
            }
            return !waiting;
        },
        ms);
    return pieces;
}

void BM_MeasModeFaultyTransfers(benchmark::State& state)
{
    constexpr int kCycleSeconds = 30;
    constexpr int kSerialStations = 4;
    const QStringList udpFaults{QStringLiteral("--chance-fault"), QStringLiteral("lose:1"),
                                QStringLiteral("--chance-fault"), QStringLiteral("wrong-bcc:1"),
                                QStringLiteral("--chance-fault"), QStringLiteral("error-status:1:7"),
                                QStringLiteral("--fault-seed"),   QStringLiteral("78")};
    const QStringList serialFaults{QStringLiteral("--chance-fault"), QStringLiteral("lose:1"),
                                   QStringLiteral("--chance-fault"), QStringLiteral("wrong-bcc:1"),
                                   QStringLiteral("--chance-fault"), QStringLiteral("refuse:1"),
                                   QStringLiteral("--fault-seed"),   QStringLiteral("78")};
    // Every window of a station's program judges online: its results are read with each cycle.
    QTemporaryDir setDir;
    const QString parameters = setDir.filePath(QStringLiteral("windows.txt"));
    if (!bench::SimulatorProcess::WriteParameterSet(parameters, [](sim::InstrumentStation* s) {
            s->setParameter(1, "FTYP 1", "ONLINE");
        })) {
        state.SkipWithError("the parameter set was not written");
        return;
    }
    WholeCycles::Count counts[2];
    for (auto _ : state) {
        for (const bool serial : {true, false}) {
            const int stations = serial ? kSerialStations : kStations;
            const quint16 port = serial ? quint16{0} : FreePort();
            const QList<bench::SimStationEntry> list =
                LineStations(serial, stations, port, serial ? 200 : 1000, serial ? 2000 : 1000, parameters);
            bench::SimulatorProcess simulator;
            if ((!serial && port == 0) || !simulator.start(list, serial ? serialFaults : udpFaults)) {
                state.SkipWithError("the simulator did not start");
                return;
            }
            const WholeCycles cycles;
            // The faults hit the fetches, not the start of measurement mode.
            simulator.control("faults off");
            if (!StartMeasModeOnLine(serial, simulator, stations, port, 3)) {
                state.SkipWithError("measurement mode did not start");
                return;
            }
            simulator.control("faults on");
            for (int i = 0; i < stations; ++i) {
                // The part numbers count: one protocol per cycle, none written over.
                deviceList().slot(i).bytSerial = 3;
                deviceList().slot(i).lngSerialCount = 0;
            }
            RunCycles(simulator, kCycleSeconds);
            simulator.control("stop");
            const std::map<QString, qint64> pieces = PiecesWhenFetched(simulator, 60000);
            simulator.control("faults off");
            EndMeasMode();
            simulator.stop();
            counts[serial ? 0 : 1] = cycles.Judge(pieces);
        }
    }
    for (const bool serial : {true, false}) {
        const WholeCycles::Count& c = counts[serial ? 0 : 1];
        const char* line = serial ? "4 serial stations" : "32 UDP stations";
        std::printf("%s, 3 %% of transfers faulty: %lld cycles finished, %lld not fetched once and whole, %lld "
                    "released without a file\n",
                    line, static_cast<long long>(c.finished), static_cast<long long>(c.notOnceWhole),
                    static_cast<long long>(c.withoutFile));
        state.counters[serial ? "serial_cycles" : "udp_cycles"] = static_cast<double>(c.finished);
        state.counters[serial ? "serial_not_once_whole" : "udp_not_once_whole"] = static_cast<double>(c.notOnceWhole);
        state.counters[serial ? "serial_without_file" : "udp_without_file"] = static_cast<double>(c.withoutFile);
        const std::string what = std::string(line) + ", 3 % of transfers faulty: ";
        bench::ReportGoal(what + "cycles finished", static_cast<double>(c.finished), "cycles", ">", 0.0);
        bench::ReportGoal(what + "cycles not fetched once, whole (curve in its file)",
                          static_cast<double>(c.notOnceWhole), "cycles", "<=", 0.0);
        bench::ReportGoal(what + "cycles released without a file", static_cast<double>(c.withoutFile), "cycles", "<=",
                          0.0);
    }
}
BENCHMARK(BM_MeasModeFaultyTransfers)->Unit(benchmark::kSecond)->Iterations(1);

/// Each station's cycles that reach the data actions and the longest time each went without one, from
/// the watch's start: the hook of the data actions is wrapped while the watch lives.
class StationGapWatch {
public:
    explicit StationGapWatch(int stations) : m_slots(static_cast<std::size_t>(stations))
    {
        m_previous = measModeHooks().runDataActions;
        measModeHooks().runDataActions = [this](int16_t slot, int16_t station, int32_t errorCode) {
            if (slot >= 0 && static_cast<std::size_t>(slot) < m_slots.size()) {
                Slot& s = m_slots[static_cast<std::size_t>(slot)];
                const qint64 now = m_clock.elapsed();
                s.longest = std::max(s.longest, now - s.last);
                s.last = now;
                ++s.cycles;
            }
            if (m_previous)
                m_previous(slot, station, errorCode);
        };
        m_clock.start();
    }
    ~StationGapWatch() { measModeHooks().runDataActions = m_previous; }
    StationGapWatch(const StationGapWatch&) = delete;
    StationGapWatch& operator=(const StationGapWatch&) = delete;

    /// The cycles of every station but `except`.
    qint64 cyclesExcept(int except) const
    {
        qint64 n = 0;
        for (std::size_t i = 0; i < m_slots.size(); ++i)
            if (static_cast<int>(i) != except)
                n += m_slots[i].cycles;
        return n;
    }
    /// The longest time [ms] any station but `except` went without a cycle, up to now.
    qint64 longestExcept(int except) const
    {
        qint64 longest = 0;
        const qint64 now = m_clock.elapsed();
        for (std::size_t i = 0; i < m_slots.size(); ++i)
            if (static_cast<int>(i) != except)
                longest = std::max({longest, m_slots[i].longest, now - m_slots[i].last});
        return longest;
    }

private:
    struct Slot {
        qint64 last = 0;
        qint64 longest = 0;
        qint64 cycles = 0;
    };
    std::vector<Slot> m_slots;
    QElapsedTimer m_clock;
    std::function<void(int16_t, int16_t, int32_t)> m_previous;
};

/// One station whose answers to one step of its fetches ("MALL?", the general data) never come, in
/// rounds with every station answering in between (the fault held off), over the serial bus (4
/// stations; there the station never acknowledges the query) and UDP (32 stations, the shipped
/// time-out): the other stations' cycles, and the longest time another station went without a fetch
/// beyond the all-answering rounds'. Goals: over UDP the others' cycles >= 0.98 x and that time at most
/// 0.5 s more; on the bus that time at most one answer time-out more.
void BM_MeasModeOneFetchStepUnanswered(benchmark::State& state)
{
    constexpr int kRoundPairs = 2;
    constexpr int kRoundSeconds = 15;
    constexpr int kSerialStations = 4;
    constexpr int kOdd[2] = {2, 5};  // the station whose fetch step finds no answer: serial, UDP
    struct Run {
        double othersPerSecond = 0;
        qint64 longestGapMs = 0;
    };
    Run runs[2][2];  // [serial 0, UDP 1][answering 0, faulty 1]
    double serialTimeoutMs = 0;
    for (auto _ : state) {
        for (const bool serial : {true, false}) {
            const int stations = serial ? kSerialStations : kStations;
            const int odd = kOdd[serial ? 0 : 1];
            const quint16 port = serial ? quint16{0} : FreePort();
            const QList<bench::SimStationEntry> list =
                LineStations(serial, stations, port, serial ? 200 : 500, serial ? 2000 : 1000);
            const QStringList fault{QStringLiteral("--fault"),
                                    QString::number(10000001 + odd) + QStringLiteral(":no-answer:MALL?")};
            bench::SimulatorProcess simulator;
            if ((!serial && port == 0) || !simulator.start(list, fault)) {
                state.SkipWithError("the simulator did not start");
                return;
            }
            simulator.control("faults off");
            // Every cycle's curve fetched.
            if (!StartMeasModeOnLine(serial, simulator, stations, port, 1)) {
                state.SkipWithError("measurement mode did not start");
                return;
            }
            if (serial) {
                // The wait for an answer of the fetch on the bus.
                serialTimeoutMs = linkTransport().answerTimeout(kTimingMeasData, appSettings().intBaudrate)
                                  * static_cast<double>(appSettings().sngTimeoutFactor);
            }
            simulator.control("start");
            bench::RunEventsFor(3000);
            double seconds[2] = {0, 0};
            qint64 cycles[2] = {0, 0};
            for (int round = 0; round < 2 * kRoundPairs; ++round) {
                // Off, on, on, off: a change in the machine's load meets both alike.
                const bool on = (round % 2 == 1) != (round / 2 % 2 == 1);
                simulator.control(on ? "faults on" : "faults off");
                const StationGapWatch gaps(stations);
                QElapsedTimer clock;
                clock.start();
                bench::RunEventsFor(kRoundSeconds * 1000);
                Run& run = runs[serial ? 0 : 1][on ? 1 : 0];
                seconds[on ? 1 : 0] += static_cast<double>(clock.elapsed()) / 1000.0;
                cycles[on ? 1 : 0] += gaps.cyclesExcept(odd);
                run.longestGapMs = std::max(run.longestGapMs, gaps.longestExcept(odd));
            }
            for (int k = 0; k < 2; ++k)
                runs[serial ? 0 : 1][k].othersPerSecond = seconds[k] > 0 ? static_cast<double>(cycles[k]) / seconds[k] : 0;
            simulator.control("stop");
            simulator.control("faults off");
            EndMeasMode();
            simulator.stop();
        }
    }
    for (const bool serial : {true, false}) {
        const Run& answering = runs[serial ? 0 : 1][0];
        const Run& faulty = runs[serial ? 0 : 1][1];
        const char* line = serial ? "serial bus, 4 stations" : "UDP, 32 stations";
        const double ratio = answering.othersPerSecond > 0 ? faulty.othersPerSecond / answering.othersPerSecond : 0.0;
        const double beyond = static_cast<double>(faulty.longestGapMs - answering.longestGapMs) / 1000.0;
        std::printf("%s, one station's \"MALL?\" never answered: the others' cycles %.2f a second (%.2f with every "
                    "station answering); the longest time another station went without a fetch %lld ms (%lld ms)\n",
                    line, faulty.othersPerSecond, answering.othersPerSecond,
                    static_cast<long long>(faulty.longestGapMs), static_cast<long long>(answering.longestGapMs));
        const std::string what = std::string(line) + ", one station's answers to one fetch step never come: ";
        const std::string key = serial ? "serial_" : "udp_";
        state.counters[key + "others_ratio"] = ratio;
        state.counters[key + "gap_beyond_s"] = beyond;
        if (serial) {
            std::printf("the serial bus's answer time-out of a fetch: %.0f ms\n", serialTimeoutMs);
            bench::ReportGoal(what + "another station's longest gap beyond the all-answering rounds'", beyond, "s",
                              "<=", serialTimeoutMs / 1000.0);
        } else {
            bench::ReportGoal(what + "the others' cycles", ratio, "x the all-answering figure", ">=", 0.98);
            bench::ReportGoal(what + "another station's longest gap beyond the all-answering rounds'", beyond, "s",
                              "<=", 0.5);
        }
    }
}
BENCHMARK(BM_MeasModeOneFetchStepUnanswered)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return tormelle::bench::RunInTemporaryFolders(argc, argv); }
