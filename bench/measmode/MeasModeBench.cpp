// Measurement mode over 32 idle UDP stations, the simulator running as its own process:
// (a) 20 s of measurement mode: "MSTA?" polls per second and the process's CPU time;
// (b) beside it, the plain loop: a precise 1 ms timer whose slot sends one "MSTA?" with sendto and
//     blocks in recv until its answer, over the same stations;
// (c) 20 s paused.
// Goals: polls per second >= 0.95 x the baseline's; CPU beyond the baseline's for the same polls
// <= 1 % of a core; paused under 10 clock ticks of CPU in 10 s.
// And 32 stations that finish a 4000-point cycle every second each (a cycle that ends while one waits
// is held back, so none is lost at the instruments), with the shipped time-out (5000 ms, one attempt):
// cycles fetched per second with 5 % of all answers lost, beside the same stations without loss in
// the same run. Goal: >= 0.9 x the loss-free figure.
// And the same line with one station that stops answering its polls, at the shipped time-out, beside
// the same line with every station answering: the other 31 stations' cycles fetched per second
// (goal >= 0.9 x the all-answering figure) and the longest time in which no cycle was fetched
// (goal <= 2 s).

#include "link/CommContext.h"
#include "link/EthernetLink.h"
#include "link/modEthernetLink.h"
#include "measmode/MeasWindowAccess.h"
#include "measmode/modMeasStart.h"
#include "measwindow/frmMeas.h"
#include "devices/DeviceListView.h"
#include "devices/modDeviceTable.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceSlot.h"
#include "records/MeasModeState.h"
#include "shell/LayerWiring.h"
#include "support/BenchGoals.h"
#include "support/SimulatorProcess.h"
#include "support/UdpStationBench.h"
#include "toolbox/AppPaths.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>
#include <benchmark/benchmark.h>

#include <algorithm>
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

using bench::StationAddress;

double CpuSeconds() { return bench::CpuSeconds(RUSAGE_SELF); }

/// A UDP port free on 127.0.0.1 and on every station address.
quint16 FreePort() { return bench::FreeStationPort(kStations, true); }

struct Figures {
    double perSecond = 0;     ///< polls (idle stations) or fetched cycles a second
    double cpuPerSecond = 0;  ///< CPU seconds per second (fraction of a core)
};

/// The baseline, the plain loop: a precise 1 ms timer whose slot sends one "MSTA?" with sendto on a
/// plain socket of the system and blocks in recv until its answer, the stations in turn.
Figures RunBaseline(quint16 port, int seconds)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return {};
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local);
    timeval wait{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    std::vector<sockaddr_in> targets(kStations);
    for (int i = 0; i < kStations; ++i) {
        targets[static_cast<size_t>(i)].sin_family = AF_INET;
        targets[static_cast<size_t>(i)].sin_port = htons(port);
        ::inet_pton(AF_INET, StationAddress(i).toLatin1().constData(), &targets[static_cast<size_t>(i)].sin_addr);
    }
    long polls = 0;
    int station = 0;
    int sequence = 1;
    char answer[2048];
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const QByteArray request = bench::PlainRequest("MSTA?", sequence);
        sequence = sequence % 255 + 1;
        const sockaddr_in& to = targets[static_cast<size_t>(station)];
        if (::sendto(fd, request.constData(), static_cast<size_t>(request.size()), 0,
                     reinterpret_cast<const sockaddr*>(&to), sizeof to)
                > 0
            && ::recv(fd, answer, sizeof answer, 0) > 0)
            ++polls;
        station = (station + 1) % kStations;
    });
    const double cpu = CpuSeconds();
    QElapsedTimer clock;
    clock.start();
    timer.start();
    bench::RunEventsFor(seconds * 1000);
    timer.stop();
    const double elapsed = clock.elapsed() / 1000.0;
    ::close(fd);
    return {polls / elapsed, (CpuSeconds() - cpu) / elapsed};
}

/// Measurement mode as it runs: the measurement window's pass, one station per pass.
Figures RunMeasMode(int seconds, bool paused)
{
    frmMeas* window = frmMeas::instance();
    long passes = 0;
    const QMetaObject::Connection counting =
        QObject::connect(window->timMeasure, &QTimer::timeout, [&] { ++passes; });
    appState().intMeasState = paused ? kMeasPaused : kMeasRunning;
    window->setMeasureTimer(true);
    const double cpu = CpuSeconds();
    QElapsedTimer clock;
    clock.start();
    bench::RunEventsFor(seconds * 1000);
    const double elapsed = clock.elapsed() / 1000.0;
    QObject::disconnect(counting);
    // Paused passes poll no station.
    return {paused ? 0.0 : passes / elapsed, (CpuSeconds() - cpu) / elapsed};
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
    for (int i = 0; i < kStations; ++i) {
        if (deviceList().bytCount <= i) {
            sub_DeviceAddSlot();
            sub_DeviceListAddRowForSlot(static_cast<int16_t>(i), true);
        }
        DeviceSlot& d = deviceList().slot(i);
        d.intAddress = static_cast<int16_t>(i + 1);
        d.strIpAddress = StationAddress(i);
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
        program = RunMeasMode(kSeconds, false);
        // The baseline runs alone: no pass of the measurement window beside it.
        appState().intMeasState = kMeasPaused;
        frmMeas::instance()->setMeasureTimer(false);
        baseline = RunBaseline(port, kSeconds);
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

/// Cycles fetched per second over `seconds` of measurement mode from the moment the stations begin
/// to finish cycles, and the process's CPU: a program that falls behind leaves the cycles it did not
/// fetch waiting at the stations.
Figures RunCycles(bench::SimulatorProcess& simulator, int seconds)
{
    const int32_t before = measModeState().lngCycleCount;
    simulator.control("start");
    const double cpu = CpuSeconds();
    QElapsedTimer clock;
    clock.start();
    bench::RunEventsFor(seconds * 1000);
    const double elapsed = clock.elapsed() / 1000.0;
    return {(measModeState().lngCycleCount - before) / elapsed, (CpuSeconds() - cpu) / elapsed};
}

void BM_MeasModeLostAnswers(benchmark::State& state)
{
    constexpr int kCycleSeconds = 30;
    constexpr int kPoints = 4000;
    const QStringList loss{QStringLiteral("--chance-fault"), QStringLiteral("lose:5"), QStringLiteral("--fault-seed"),
                           QStringLiteral("65")};
    Figures clean, lossy;
    for (auto _ : state) {
        for (const bool lose : {false, true}) {
            const quint16 port = FreePort();
            QList<bench::SimStationEntry> stations;
            for (int i = 0; i < kStations; ++i)
                stations.append({QString::number(10000001 + i), StationAddress(i), port, kPoints, 1000,
                                 1000 * i / kStations, QString()});
            bench::SimulatorProcess simulator;
            if (port == 0 || !simulator.start(stations, lose ? loss : QStringList())) {
                state.SkipWithError("the simulator did not start");
                return;
            }
            // The shipped time-out: 5000 ms, one attempt; every cycle's curve fetched.
            if (!StartMeasMode(port, 5000, 1)) {
                state.SkipWithError("measurement mode did not start");
                return;
            }
            (lose ? lossy : clean) = RunCycles(simulator, kCycleSeconds);
            simulator.control("stop");
            EndMeasMode();
            simulator.stop();
        }
    }
    const double ratio = clean.perSecond > 0 ? lossy.perSecond / clean.perSecond : 0.0;
    state.counters["cycles_per_s"] = lossy.perSecond;
    state.counters["baseline_cycles_per_s"] = clean.perSecond;
    state.counters["cycle_ratio"] = ratio;
    state.counters["cpu_core"] = lossy.cpuPerSecond;
    state.counters["baseline_cpu_core"] = clean.cpuPerSecond;
    std::printf("32 stations, a cycle a second each: %.1f cycles fetched per second with 5 %% of the answers lost, "
                "%.1f without loss; CPU %.1f %% and %.1f %% of a core\n",
                lossy.perSecond, clean.perSecond, lossy.cpuPerSecond * 100, clean.cpuPerSecond * 100);
    bench::ReportGoal("32 stations, 5 % of answers lost: cycles fetched", ratio, "x the loss-free figure", ">=", 0.9);
}
BENCHMARK(BM_MeasModeLostAnswers)->Unit(benchmark::kSecond)->Iterations(1);

/// The longest time [ms] in which the run's cycle count did not move, from its first fetched cycle
/// on; looked at every 5 ms (the link lets the events run while it waits for an answer).
class FetchGapWatch {
public:
    FetchGapWatch()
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
    }
    qint64 longestMs() const { return m_started ? std::max(m_longest, m_since.elapsed()) : 0; }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    int32_t m_count = 0;
    bool m_started = false;
    qint64 m_longest = 0;
};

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
    const double ratio = answering.perSecond > 0 ? silent.perSecond / answering.perSecond : 0.0;
    state.counters["cycles_per_s"] = silent.perSecond;
    state.counters["baseline_cycles_per_s"] = answering.perSecond;
    state.counters["cycle_ratio"] = ratio;
    state.counters["longest_gap_ms"] = static_cast<double>(silentGap);
    state.counters["baseline_longest_gap_ms"] = static_cast<double>(answeringGap);
    std::printf("32 stations, a cycle a second each, one silent: %.1f cycles fetched per second, %.1f with every "
                "station answering; longest time without a fetch %lld ms, %lld ms\n",
                silent.perSecond, answering.perSecond, static_cast<long long>(silentGap),
                static_cast<long long>(answeringGap));
    bench::ReportGoal("32 stations, one silent: the others' cycles fetched", ratio, "x the all-answering figure", ">=",
                      0.9);
    bench::ReportGoal("32 stations, one silent: longest time without a fetch", static_cast<double>(silentGap) / 1000.0,
                      "s", "<=", 2.0);
}
BENCHMARK(BM_MeasModeSilentStation)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir folders;
    qputenv("TORMELLE_SETTINGS_DIR", folders.filePath(QStringLiteral("settings")).toLocal8Bit());
    qputenv("TORMELLE_DATA_ROOT", folders.filePath(QStringLiteral("data")).toLocal8Bit());
    QApplication app(argc, argv);
    // The registry store of the run goes into the temporary folder too.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folders.filePath(QStringLiteral("qsettings")));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folders.filePath(QStringLiteral("qsettings")));
    tormelle::sub_SystemInitPaths();
    tormelle::sub_MainWireLayers();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
