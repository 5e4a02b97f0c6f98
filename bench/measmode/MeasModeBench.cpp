// Measurement mode over 32 idle UDP stations, the simulator running as its own process:
// (a) 20 s of measurement mode: "MSTA?" polls per second and the process's CPU time;
// (b) beside it, a 1 ms timer loop that sends one "MSTA?" per tick on a plain UDP socket and blocks
//     until its answer, over the same stations;
// (c) 20 s paused.
// Goals: polls per second >= 0.9 x the baseline's; CPU beyond the baseline's for the same polls
// <= 1 % of a core; paused <= 1 % of a core.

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

#include <sys/resource.h>

using namespace tormelle;

namespace {

constexpr int kStations = 32;
constexpr int kSeconds = 20;

using bench::StationAddress;

double CpuSeconds() { return bench::CpuSeconds(RUSAGE_SELF); }

/// A UDP port free on 127.0.0.1 and on every station address.
quint16 FreePort() { return bench::FreeStationPort(kStations, true); }

struct Figures {
    double pollsPerSecond = 0;
    double cpuPerSecond = 0;  ///< CPU seconds per second (fraction of a core)
};

/// The baseline: a 1 ms timer, one blocking "MSTA?" per tick, the stations in turn.
Figures RunBaseline(quint16 port, int seconds)
{
    QUdpSocket socket;
    socket.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    long polls = 0;
    int station = 0;
    int sequence = 1;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        socket.writeDatagram(bench::PlainRequest("MSTA?", sequence), QHostAddress(StationAddress(station)), port);
        sequence = sequence % 255 + 1;
        if (socket.waitForReadyRead(2000)) {
            while (socket.hasPendingDatagrams())
                socket.receiveDatagram();
            ++polls;
        }
        station = (station + 1) % kStations;
        timer.start();
    });
    const double cpu = CpuSeconds();
    QElapsedTimer clock;
    clock.start();
    timer.start();
    bench::RunEventsFor(seconds * 1000);
    timer.stop();
    const double elapsed = clock.elapsed() / 1000.0;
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

void BM_MeasModeIdleStations(benchmark::State& state)
{
    const quint16 port = FreePort();
    if (port == 0) {
        state.SkipWithError("no free UDP port on the loopback addresses");
        return;
    }
    bench::SimulatorProcess simulator;
    QList<bench::SimStationEntry> stations;
    for (int i = 0; i < kStations; ++i)
        stations.append({QString::number(10000001 + i), StationAddress(i), port});
    if (!simulator.start(stations)) {
        state.SkipWithError("the simulator did not start");
        return;
    }

    AppSettings& s = appSettings();
    s.intPort = kPortEthernet;
    s.lngIpPort = port;
    s.bytEncryptIpCommands = 0;
    s.intTimeoutRetries = 1;
    s.sngUdpTimeout = 2000;
    s.intSpsPort = 0;
    s.lngPriority = 1;  // normal priority: the figures compare with a baseline at normal priority
    commContext().strAdapterIp = QStringLiteral("127.0.0.1");
    setEthernetLink(CreateEthernetTransport());
    for (int i = 0; i < kStations; ++i) {
        sub_DeviceAddSlot();
        DeviceSlot& d = deviceList().slot(i);
        d.intAddress = static_cast<int16_t>(i + 1);
        d.strIpAddress = StationAddress(i);
        d.strSerialNo = QString::number(10000001 + i);
        d.strVersion = QStringLiteral("201203");
        d.strCaption = QStringLiteral("Station %1").arg(i + 1);
        sub_DeviceListAddRowForSlot(static_cast<int16_t>(i), true);
    }
    deviceListView().intSelected = 0;
    MeasModeHooks& hooks = measModeHooks();
    hooks.loadMeasWindow = [] { frmMeas::Load(); };
    hooks.unloadMeasWindow = [] {
        if (frmMeas* f = frmMeas::instance())
            f->Form_Unload();
    };
    if (fkt_MeasStartMeasMode(0, 0) != 1 || !frmMeas::instance()) {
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
    frmMeas::instance()->cmdMeas->click();
    QDeadlineTimer end(30000);
    while (frmMeas::instance() && !end.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    simulator.stop();

    const double rateRatio = program.pollsPerSecond / baseline.pollsPerSecond;
    const double extraCpu = program.pollsPerSecond > 0
                                ? (program.cpuPerSecond / program.pollsPerSecond
                                   - baseline.cpuPerSecond / baseline.pollsPerSecond)
                                      * program.pollsPerSecond
                                : 0.0;
    state.counters["polls_per_s"] = program.pollsPerSecond;
    state.counters["baseline_polls_per_s"] = baseline.pollsPerSecond;
    state.counters["rate_ratio"] = rateRatio;
    state.counters["cpu_core"] = program.cpuPerSecond;
    state.counters["baseline_cpu_core"] = baseline.cpuPerSecond;
    state.counters["extra_cpu_core"] = extraCpu;
    state.counters["paused_cpu_core"] = paused.cpuPerSecond;
    std::printf("polls per second: %.0f, baseline %.0f; CPU %.2f %% of a core, baseline %.2f %%\n",
                program.pollsPerSecond, baseline.pollsPerSecond, program.cpuPerSecond * 100,
                baseline.cpuPerSecond * 100);
    bench::ReportGoal("32 idle stations: polls", rateRatio, "x the 1 ms loop's", ">=", 0.9);
    bench::ReportGoal("32 idle stations: CPU beyond the 1 ms loop's", extraCpu * 100, "% of a core", "<=", 1.0);
    bench::ReportGoal("32 idle stations paused: CPU", paused.cpuPerSecond * 100, "% of a core", "<=", 1.0);
}
BENCHMARK(BM_MeasModeIdleStations)->Unit(benchmark::kSecond)->Iterations(1);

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
