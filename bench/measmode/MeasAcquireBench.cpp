// The fetch of finished cycles in measurement mode against simulated UDP stations that run in a
// thread of their own, so that neither side pays for the other's work:
// (a) one 4000-point cycle at data-collection level 3 (envelope of 200 points, three windows) fetched
//     by the measurement tick, beside the baseline: the very commands the tick sent (the station's
//     record of them) sent again by a minimal client with a blocking socket that only splits each
//     answer into its fields. Goals: wall time <= 1.5 x, CPU time <= 3 x the baseline's.
// (b) 32 stations finishing a 4000-point level-3 cycle every second for 60 s, the tick running on a
//     1 ms timer: every finished cycle is delivered exactly once (the stations' piece counters against
//     the cycles handed to the data actions), and the CPU share of one core (goal < 25 %).

#include "support/UdpStationBench.h"

#include "devices/DeviceListView.h"
#include "devices/modDeviceTable.h"
#include "link/CommContext.h"
#include "link/EthernetLink.h"
#include "link/modEthernetLink.h"
#include "measmode/MeasWindowAccess.h"
#include "measmode/modMeasStart.h"
#include "measmode/modMeasTick.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceSlot.h"
#include "shell/LayerWiring.h"
#include "toolbox/AppPaths.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutex>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <sys/resource.h>

using namespace tormelle;

namespace {

constexpr int kPoints = 4000;
constexpr int kEnvelopePoints = 200;

using bench::StationAddress;

/// CPU seconds of the calling thread (the program's thread; the stations run in another).
double ThreadCpuSeconds() { return bench::CpuSeconds(RUSAGE_THREAD); }

/// A level-3 program: an envelope of 200 points and three windows.
void PrepareProgram(sim::InstrumentStation* s)
{
    s->setEnvelope(1, kEnvelopePoints);
    s->setParameter(1, "HXGR", "10.000,90.000,0.500,99.500");
    s->setParameter(1, "HDEY", "1.000");
    s->setParameter("HERG", "IO");
    const char* types[] = {"ONLINE", "BLOCK", "DURCH"};
    for (int w = 1; w <= 3; ++w) {
        const QByteArray n = " " + QByteArray::number(w);
        s->setParameter(1, "FTYP" + n, types[w - 1]);
        s->setParameter(1, "FGRZ" + n, QByteArray::number(20 * w) + ".000," + QByteArray::number(20 * w + 10)
                                             + ".000,0.000,200.000");
    }
}

/// Simulated stations on one port, in a thread of their own. `prepare` runs there for each station.
class StationsThread {
public:
    StationsThread(const QList<sim::StationConfig>& configs, std::function<void(sim::InstrumentStation*)> prepare)
    {
        std::promise<bool> made;
        std::future<bool> ok = made.get_future();
        m_thread.reset(QThread::create([this, configs, prepare = std::move(prepare), &made] {
            sim::InstrumentSimulator simulator;
            simulator.frames().setLimit(64);
            bool all = true;
            for (const sim::StationConfig& c : configs) {
                sim::InstrumentStation* s = simulator.addUdpStation(c);
                all = all && s;
                if (s) {
                    prepare(s);
                    m_stations.append(s);
                }
            }
            made.set_value(all);
            QEventLoop loop;
            loop.exec();
            m_stations.clear();
        }));
        m_thread->start();
        m_ok = ok.get();
    }
    ~StationsThread()
    {
        m_thread->quit();
        m_thread->wait();
    }
    bool ok() const { return m_ok; }
    /// Runs `work` on a station in the stations' thread and waits for it.
    template <typename F>
    void Run(int index, F&& work)
    {
        sim::InstrumentStation* s = m_stations.at(index);
        QMetaObject::invokeMethod(s, [s, &work] { work(s); }, Qt::BlockingQueuedConnection);
    }
    int count() const { return static_cast<int>(m_stations.size()); }

private:
    std::unique_ptr<QThread> m_thread;
    QList<sim::InstrumentStation*> m_stations;
    bool m_ok = false;
};

/// A free UDP port on every station address.
quint16 FreePort(int stations) { return bench::FreeStationPort(stations, false); }

RecordingMeasWindow window;
QList<int> delivered;  ///< cycles handed to the data actions, per station

/// The program talks to `stations` level-3 stations; measurement mode started with an in-memory
/// window. False when the start failed.
bool StartProgram(quint16 port, int stations)
{
    resetDeviceList();
    resetDeviceListView();
    AppSettings& s = appSettings();
    s.intPort = kPortEthernet;
    s.lngIpPort = port;
    s.bytEncryptIpCommands = 0;
    s.intTimeoutRetries = 1;
    s.sngUdpTimeout = 5000;
    s.sngTimeoutFactor = 1.0f;
    s.intSpsPort = -1;
    s.lngPriority = 1;
    CommContext& ctx = commContext();
    ctx.strAdapterIp = QStringLiteral("127.0.0.1");
    ctx.intReportTimeouts = 0;
    setEthernetLink(CreateEthernetTransport());
    for (int i = 0; i < stations; ++i) {
        sub_DeviceAddSlot();
        DeviceSlot& d = deviceList().slot(i);
        d.intAddress = static_cast<int16_t>(i + 1);
        d.strIpAddress = StationAddress(i);
        d.strSerialNo = QString::number(30000001 + i);
        d.strVersion = QStringLiteral("201203");
        d.strCaption = QStringLiteral("Station %1").arg(i + 1);
        d.bytDataCollectIO = 3;
        d.bytDataCollectNIO = 3;
        sub_DeviceListAddRowForSlot(static_cast<int16_t>(i), true);
    }
    deviceListView().intSelected = 0;
    delivered = QList<int>(stations, 0);
    MeasModeHooks& hooks = measModeHooks();
    hooks.loadMeasWindow = [] {
        setMeasWindow(&window);
        if (fkt_MeasInitMeasMode() != 1)
            appState().intMeasState = kMeasStopRequested;
    };
    hooks.unloadMeasWindow = [] {
        sub_MeasUnloadReset();
        setMeasWindow(nullptr);
    };
    hooks.runDataActions = [](int16_t, int16_t station, int32_t) { ++delivered[station]; };
    return fkt_MeasStartMeasMode(0, 0) == 1;
}

QList<sim::StationConfig> Configs(int stations, quint16 port, int periodMs)
{
    QList<sim::StationConfig> configs;
    for (int i = 0; i < stations; ++i) {
        sim::StationConfig c;
        c.serialNumber = QString::number(30000001 + i);
        c.ipAddress = StationAddress(i);
        c.udpPort = port;
        c.curvePoints = kPoints;
        c.idleStatus = "1";
        c.holdBack = true;
        c.cyclePeriodMs = periodMs;
        configs.append(c);
    }
    return configs;
}

/// The baseline: each command sent with a blocking socket, its answer received whole and split.
double RunBaseline(bench::BlockingUdpClient& client, const QList<QByteArray>& commands, qsizetype* fields)
{
    char datagram[4096];
    const auto start = std::chrono::steady_clock::now();
    for (const QByteArray& command : commands) {
        client.Send(command);
        QByteArray answer;
        for (;;) {
            const ssize_t n = client.Receive(datagram, sizeof datagram);
            if (n <= 1)
                return -1;
            answer.append(datagram, n);
            if (datagram[n - 2] == '\x03')
                break;
        }
        *fields += answer.split(',').size();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_OneLevelThreeCycle(benchmark::State& state)
{
    const quint16 port = FreePort(1);
    bench::CommandLog log;
    StationsThread stations(Configs(1, port, 0), [&log](sim::InstrumentStation* s) {
        PrepareProgram(s);
        QObject::connect(s, &sim::InstrumentStation::commandExecuted, s,
                         [&log](const QByteArray& command, int) { log.add(command); });
    });
    if (port == 0 || !stations.ok() || !StartProgram(port, 1)) {
        state.SkipWithError("the station or measurement mode did not start");
        return;
    }
    bench::BlockingUdpClient client(StationAddress(0), port);
    constexpr int kRounds = 20;
    double wall = 0, cpu = 0, baseWall = 0, baseCpu = 0;
    qsizetype commandCount = 0, fields = 0;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            stations.Run(0, [](sim::InstrumentStation* s) { s->finishCycle(); });
            log.take();
            const double c0 = ThreadCpuSeconds();
            const auto t0 = std::chrono::steady_clock::now();
            fkt_MeasTimerCycle();
            wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            cpu += ThreadCpuSeconds() - c0;
            const QList<QByteArray> commands = log.take();
            commandCount = commands.size();
            const double b0 = ThreadCpuSeconds();
            const double b = RunBaseline(client, commands, &fields);
            baseCpu += ThreadCpuSeconds() - b0;
            if (b < 0 || delivered.value(0) != round + 1) {
                state.SkipWithError("a cycle was not fetched or the station did not answer the baseline");
                return;
            }
            baseWall += b;
        }
    }
    sub_MeasStopSequence();
    const double wallRatio = wall / baseWall;
    const double cpuRatio = cpu / baseCpu;
    state.counters["commands"] = static_cast<double>(commandCount);
    state.counters["fetch_ms"] = wall * 1000.0 / kRounds;
    state.counters["baseline_ms"] = baseWall * 1000.0 / kRounds;
    state.counters["wall_ratio"] = wallRatio;
    state.counters["cpu_ratio"] = cpuRatio;
    std::printf("one level-3 cycle: %.2f ms, baseline %.2f ms, wall ratio %.2f (goal <= 1.5: %s)\n",
                wall * 1000.0 / kRounds, baseWall * 1000.0 / kRounds, wallRatio, wallRatio <= 1.5 ? "holds" : "missed");
    std::printf("CPU %.2f ms, baseline %.2f ms, ratio %.2f (goal <= 3: %s)\n", cpu * 1000.0 / kRounds,
                baseCpu * 1000.0 / kRounds, cpuRatio, cpuRatio <= 3.0 ? "holds" : "missed");
}
BENCHMARK(BM_OneLevelThreeCycle)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ThirtyTwoStationsOneCyclePerSecond(benchmark::State& state)
{
    constexpr int kStations = 32;
    constexpr int kSeconds = 60;
    const quint16 port = FreePort(kStations);
    StationsThread stations(Configs(kStations, port, 0), PrepareProgram);
    if (port == 0 || !stations.ok() || !StartProgram(port, kStations)) {
        state.SkipWithError("the stations or measurement mode did not start");
        return;
    }
    QTimer pass;
    pass.setInterval(1);
    QObject::connect(&pass, &QTimer::timeout, [] { fkt_MeasTimerCycle(); });
    // The polling alone first: the same pass over the stations while no cycle finishes.
    constexpr int kIdleSeconds = 10;
    const double idle0 = ThreadCpuSeconds();
    QElapsedTimer idleClock;
    idleClock.start();
    pass.start();
    QDeadlineTimer idleRun(kIdleSeconds * 1000);
    while (!idleRun.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    pass.stop();
    const double idleShare = (ThreadCpuSeconds() - idle0) / (idleClock.elapsed() / 1000.0);
    for (int i = 0; i < kStations; ++i)
        stations.Run(i, [](sim::InstrumentStation* s) {
            s->config().cyclePeriodMs = 1000;
            s->startCycles();
        });
    double cpu = 0;
    double elapsed = 0;
    for (auto _ : state) {
        const double c0 = ThreadCpuSeconds();
        QElapsedTimer clock;
        clock.start();
        pass.start();
        QDeadlineTimer run(kSeconds * 1000);
        while (!run.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        cpu = ThreadCpuSeconds() - c0;
        elapsed = clock.elapsed() / 1000.0;
    }
    // No new cycles; the tick fetches what still waits.
    for (int i = 0; i < kStations; ++i)
        stations.Run(i, [](sim::InstrumentStation* s) { s->stopCycles(); });
    QDeadlineTimer drain(20000);
    bool waiting = true;
    while (waiting && !drain.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        waiting = false;
        for (int i = 0; i < kStations; ++i)
            stations.Run(i, [&waiting](sim::InstrumentStation* s) {
                waiting = waiting || s->cycleWaiting() || s->heldBackCycles() > 0;
            });
    }
    pass.stop();
    sub_MeasStopSequence();
    int finished = 0;
    int exact = 0;
    for (int i = 0; i < kStations; ++i) {
        qint64 pieces = 0;
        stations.Run(i, [&pieces](sim::InstrumentStation* s) { pieces = s->pieceCounter(); });
        finished += static_cast<int>(pieces);
        exact += delivered.value(i) == pieces ? 1 : 0;
    }
    const double share = cpu / elapsed;
    state.counters["cycles"] = finished;
    state.counters["cpu_core"] = share;
    std::printf("32 stations: %d cycles finished, %d of %d stations delivered each exactly once (goal: all: %s)\n",
                finished, exact, kStations, exact == kStations ? "holds" : "missed");
    state.counters["idle_cpu_core"] = idleShare;
    std::printf("CPU share of one core: %.1f %% (goal < 25 %%: %s); the polling alone without cycles: %.1f %%\n",
                share * 100, share < 0.25 ? "holds" : "missed", idleShare * 100);
}
BENCHMARK(BM_ThirtyTwoStationsOneCyclePerSecond)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir folders;
    qputenv("TORMELLE_SETTINGS_DIR", folders.filePath(QStringLiteral("settings")).toLocal8Bit());
    qputenv("TORMELLE_DATA_ROOT", folders.filePath(QStringLiteral("data")).toLocal8Bit());
    QCoreApplication app(argc, argv);
    tormelle::sub_SystemInitPaths();
    tormelle::sub_MainWireLayers();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
