// The fetch of finished cycles in measurement mode against simulated UDP stations that run in a
// process of their own (the simulator program), as the instruments of a line do:
// (a) one 4000-point cycle at data-collection level 3 (envelope of 200 points, three windows) fetched
//     by the measurement tick, beside the baseline: the very commands the tick sent (the simulator's
//     record of them) sent again by a minimal client with a blocking socket that only splits each
//     answer into its fields. Goals: wall time <= 1.5 x, CPU time <= 3 x the baseline's.
// (b) the program as a user runs it: the measurement window with its 1 ms pass over 32 stations that
//     finish a 4000-point level-3 cycle every second each (out of step), for 60 s, every cycle written
//     to a protocol file. Goals: every finished cycle is fetched and written exactly once (the
//     stations' piece counters against the cycles handed to the data actions and the files written),
//     and the whole program process takes less than 15 % of one core (its CPU time over the run, all
//     threads), and each fetched cycle at most 1 ms of CPU beyond what the polls of the
//     same time take (the same process while the stations only answer the polls: its share of a core
//     measured for 15 s before the cycles start and again for 15 s after the last one is fetched, each
//     after a settling second, and the mean of the two taken for the polls of the run's time).
// (c) the start of measurement mode over 32 such stations through the measurement window, beside the
//     instruments' own answer times: the commands the start sent (the simulator's record of them) sent
//     again by the minimal client, plus the pause the link makes after each identification query
//     ("INFO?", "IDEN?", "BUID?": 200 ms times the time-out factor). Goal: the start takes at most
//     2 s more than that.
// (d) the run of (b) again with the results store on: every protocol file also handed to the store's
//     writer thread. Goals: every cycle fetched, written and stored once, and the program process's CPU
//     share at most 0.5 % of a core above the share of (b) in the same run.

#include "support/BenchGoals.h"
#include "support/ProtocolActions.h"
#include "support/SimulatorProcess.h"
#include "support/UdpStationBench.h"

#include "devices/DeviceListView.h"
#include "devices/modDeviceTable.h"
#include "link/CommContext.h"
#include "link/EthernetLine.h"
#include "link/modEthernetLink.h"
#include "measmode/MeasWindowAccess.h"
#include "measmode/modDataActions.h"
#include "measmode/modMeasStart.h"
#include "records/MeasModeState.h"
#include "measmode/modMeasTick.h"
#include "measwindow/frmMeas.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceSlot.h"
#include "resultstore/modResultStore.h"
#include "shell/LayerWiring.h"
#include "toolbox/AppPaths.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>
#include <sys/resource.h>

using namespace tormelle;

namespace {

constexpr int kPoints = 4000;
constexpr int kEnvelopePoints = 200;

using bench::StationAddress;

QTemporaryDir* folders = nullptr;

/// CPU seconds of the program's thread, and of the whole process (every thread).
double ThreadCpuSeconds() { return bench::CpuSeconds(RUSAGE_THREAD); }
double ProcessCpuSeconds() { return bench::CpuSeconds(RUSAGE_SELF); }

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

QString SerialOf(int station) { return QString::number(30000001 + station); }

/// `stations` level-3 stations of the simulator program on a free port, each finishing a cycle every
/// `periodMs` (0: only when told), station i of n i/n of a period after the first.
bool StartStations(bench::SimulatorProcess& simulator, int stations, int periodMs, quint16* port,
                   const QStringList& extra = {})
{
    *port = bench::FreeStationPort(stations, false);
    const QString parameters = folders->filePath(QStringLiteral("level3.txt"));
    if (*port == 0 || !bench::SimulatorProcess::WriteParameterSet(parameters, PrepareProgram))
        return false;
    QList<bench::SimStationEntry> entries;
    for (int i = 0; i < stations; ++i)
        entries.append({SerialOf(i), StationAddress(i), *port, kPoints, periodMs, periodMs * i / stations, parameters});
    return simulator.start(entries, extra);
}

RecordingMeasWindow recordingWindow;
QList<int> delivered;  ///< cycles handed to the data actions, per station

/// The program's settings for `stations` level-3 stations on `port`, each its own device slot.
void SetUpProgram(quint16 port, int stations)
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
    s.intSpsPort = 0;
    s.lngPriority = 1;  // normal priority, as the baseline runs
    CommContext& ctx = commContext();
    ctx.strAdapterIp = QStringLiteral("127.0.0.1");
    ctx.intReportTimeouts = 0;
    setEthernetLink(CreateEthernetTransport());
    for (int i = 0; i < stations; ++i) {
        sub_DeviceAddSlot();
        DeviceSlot& d = deviceList().slot(i);
        d.intAddress = static_cast<int16_t>(i + 1);
        d.strIpAddress = StationAddress(i);
        d.strSerialNo = SerialOf(i);
        d.strVersion = QStringLiteral("201203");
        d.strCaption = QStringLiteral("Station %1").arg(i + 1);
        d.bytDataCollectIO = 3;
        d.bytDataCollectNIO = 3;
        sub_DeviceListAddRowForSlot(static_cast<int16_t>(i), true);
    }
    deviceListView().intSelected = 0;
    delivered = QList<int>(stations, 0);
}

/// Measurement mode with an in-memory window: only the fetch is measured.
bool StartWithRecordingWindow(quint16 port, int stations)
{
    SetUpProgram(port, stations);
    MeasModeHooks& hooks = measModeHooks();
    hooks.loadMeasWindow = [] {
        setMeasWindow(&recordingWindow);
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

/// The commands of the simulator's "cmd <serial> <command>" lines.
QList<QByteArray> CommandsOf(const QList<QByteArray>& lines)
{
    QList<QByteArray> commands;
    for (const QByteArray& line : lines)
        if (line.startsWith("cmd "))
            commands.append(line.mid(line.indexOf(' ', 4) + 1));
    return commands;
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
    bench::SimulatorProcess simulator;
    quint16 port = 0;
    if (!StartStations(simulator, 1, 0, &port, {QStringLiteral("--commands")}) || !StartWithRecordingWindow(port, 1)) {
        state.SkipWithError("the station or measurement mode did not start");
        return;
    }
    bench::BlockingUdpClient client(StationAddress(0), port);
    const QByteArray finish = "finish " + SerialOf(0).toLatin1();
    constexpr int kRounds = 20;
    double wall = 0, cpu = 0, baseWall = 0, baseCpu = 0;
    qsizetype commandCount = 0, fields = 0;
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            simulator.control(finish);
            const double c0 = ThreadCpuSeconds();
            const auto t0 = std::chrono::steady_clock::now();
            fkt_MeasTimerCycle();
            wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            cpu += ThreadCpuSeconds() - c0;
            // The station printed each command before it answered it: all are in by now.
            const QList<QByteArray> commands = CommandsOf(simulator.control("status"));
            commandCount = commands.size();
            const double b0 = ThreadCpuSeconds();
            const double b = RunBaseline(client, commands, &fields);
            baseCpu += ThreadCpuSeconds() - b0;
            simulator.control("status");  // the baseline's own commands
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
    state.counters["fetch_cpu_ms"] = cpu * 1000.0 / kRounds;
    state.counters["baseline_cpu_ms"] = baseCpu * 1000.0 / kRounds;
    std::printf("one level-3 cycle: %.2f ms, baseline %.2f ms (%lld commands); CPU %.2f ms, baseline %.2f ms\n",
                wall * 1000.0 / kRounds, baseWall * 1000.0 / kRounds, static_cast<long long>(commandCount),
                cpu * 1000.0 / kRounds, baseCpu * 1000.0 / kRounds);
    bench::ReportGoal("one-cycle fetch wall", wallRatio, "x baseline", "<=", 1.5);
    bench::ReportGoal("one-cycle fetch CPU", cpuRatio, "x baseline", "<=", 3.0);
}
BENCHMARK(BM_OneLevelThreeCycle)->Unit(benchmark::kMillisecond)->Iterations(1);

/// Measurement mode through the measurement window, its data actions writing every cycle's protocol
/// file and counted per station.
/// The measurement window writes every cycle's protocol into the data folder of that name.
void UseMeasWindowWithProtocols(const QString& dataName = QStringLiteral("data"))
{
    bench::WriteEveryCycleProtocol(folders->filePath(dataName),
                                   [](int16_t, int16_t station) { ++delivered[station]; });
    MeasModeHooks& hooks = measModeHooks();
    hooks.loadMeasWindow = [] { frmMeas::Load(); };
    hooks.unloadMeasWindow = [] {
        if (frmMeas* f = frmMeas::instance())
            f->Form_Unload();
    };
}

/// Ends measurement mode as the window's end button does.
void EndMeasMode()
{
    if (frmMeas* f = frmMeas::instance())
        f->cmdMeas->click();
    bench::RunEventsUntil([] { return frmMeas::instance() == nullptr; }, 30000);
}

/// The results store over a data folder of the benchmark's (its own line).
ResultStoreConfig BenchStoreConfig(const QString& dataName)
{
    ResultStoreConfig c;
    c.dataFolder = folders->filePath(dataName);
    c.databasePath = ResultStoreFilePath(c.dataFolder);
    c.line = QStringLiteral("bench");
    return c;
}

void BM_MeasModeStartThirtyTwoStations(benchmark::State& state)
{
    constexpr int kStations = 32;
    bench::SimulatorProcess simulator;
    quint16 port = 0;
    if (!StartStations(simulator, kStations, 0, &port, {QStringLiteral("--commands")})) {
        state.SkipWithError("the simulator did not start");
        return;
    }
    SetUpProgram(port, kStations);
    UseMeasWindowWithProtocols();
    double start = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const int16_t started = fkt_MeasStartMeasMode(0, 0);
        start = clock.elapsed() / 1000.0;
        if (started != 1 || !frmMeas::instance()) {
            state.SkipWithError("measurement mode did not start");
            return;
        }
    }
    // The baseline runs while no pass of the window talks to the stations: the commands in their
    // order, each to its station.
    appState().intMeasState = kMeasPaused;
    std::vector<std::unique_ptr<bench::BlockingUdpClient>> clients;
    for (int i = 0; i < kStations; ++i)
        clients.push_back(std::make_unique<bench::BlockingUdpClient>(StationAddress(i), port));
    const QList<QByteArray> lines = simulator.control("status");
    QList<QByteArray> sent;
    double baseline = 0;
    qsizetype fields = 0;
    for (const QByteArray& line : lines) {
        if (!line.startsWith("cmd "))
            continue;
        const qsizetype blank = line.indexOf(' ', 4);
        const int station = line.mid(4, blank - 4).toInt() - 30000001;
        const QByteArray command = line.mid(blank + 1);
        if (station < 0 || station >= kStations)
            continue;
        const double b = RunBaseline(*clients[static_cast<size_t>(station)], {command}, &fields);
        if (b < 0) {
            state.SkipWithError("a station did not answer the baseline");
            EndMeasMode();
            return;
        }
        baseline += b;
        sent.append(command);
    }
    appState().intMeasState = kMeasRunning;
    EndMeasMode();
    const double pauses = bench::IdentificationPauseMs(sent, appSettings().sngTimeoutFactor) / 1000.0;
    const double beyond = start - baseline - pauses;
    state.counters["start_s"] = start;
    state.counters["answers_s"] = baseline;
    state.counters["pauses_s"] = pauses;
    std::printf("measurement-mode start of %d stations: %.2f s; the %lld commands' answers %.2f s, "
                "the identification pauses %.2f s\n",
                kStations, start, static_cast<long long>(sent.size()), baseline, pauses);
    bench::ReportGoal("measurement-mode start of 32 stations beyond answers and pauses", beyond, "s", "<=", 2.0);
}
BENCHMARK(BM_MeasModeStartThirtyTwoStations)->Unit(benchmark::kSecond)->Iterations(1);

/// Counts each station's protocol files below the data folder (a station's files carry its serial
/// number in their folder or name).
QList<int> ProtocolFilesPerStation(int stations)
{
    QList<int> files(stations, 0);
    QDirIterator it(appSettings().strDataDir, {QStringLiteral("*.qpo")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        for (int i = 0; i < stations; ++i)
            if (path.contains(SerialOf(i)))
                ++files[i];
    }
    return files;
}

/// Per station "pieces", "waiting" and "held" from the simulator's status lines.
struct StationStatus {
    qint64 pieces = -1;
    bool waiting = false;
    int held = 0;
};
QList<StationStatus> StatusOf(const QList<QByteArray>& lines, int stations)
{
    QList<StationStatus> all(stations);
    for (const QByteArray& line : lines) {
        const QList<QByteArray> words = line.split(' ');
        if (words.size() < 5 || words[0] != "status")
            continue;
        const int i = words[1].toInt() - 30000001;
        if (i < 0 || i >= stations)
            continue;
        all[i].pieces = words[2].mid(7).toLongLong();
        all[i].waiting = words[3].mid(8) == "1";
        all[i].held = words[4].mid(5).toInt();
    }
    return all;
}

/// The program's CPU share of the 32 stations' run without the results store (for the run with it).
double g_shareWithoutStore = -1;

/// 32 stations at one cycle a second each for 60 s through the measurement window; with the results
/// store, every protocol also goes to its writer. The program's CPU share of the run, -1 when it did
/// not run.
double ThirtyTwoStationsOneCyclePerSecond(benchmark::State& state, bool withStore)
{
    constexpr int kStations = 32;
    constexpr int kSeconds = 60;
    constexpr int kIdleSeconds = 15;
    bench::SimulatorProcess simulator;
    quint16 port = 0;
    if (!StartStations(simulator, kStations, 1000, &port)) {
        state.SkipWithError("the simulator did not start");
        return -1;
    }
    SetUpProgram(port, kStations);
    // The run with the store writes into a data folder of its own, so that each run counts its own files.
    const QString dataName = withStore ? QStringLiteral("data-store") : QStringLiteral("data");
    QDir().mkpath(folders->filePath(dataName));
    UseMeasWindowWithProtocols(dataName);
    if (withStore)
        ResultStore::instance().startWith(BenchStoreConfig(dataName), true);
    QElapsedTimer startClock;
    startClock.start();
    if (fkt_MeasStartMeasMode(0, 0) != 1 || !frmMeas::instance()) {
        state.SkipWithError("measurement mode did not start");
        return -1;
    }
    const double startSeconds = startClock.elapsed() / 1000.0;
    frmMeas::instance()->resize(1280, 1024);
    frmMeas::instance()->show();

    // The polls alone: the window's passes while no cycle finishes, once before the cycles and once
    // after them, so that a change of the machine's load during the run weighs on both sides.
    const auto idleShareNow = [] {
        bench::RunEventsFor(1000);  // what the last step left to do settles first
        const double c0 = ProcessCpuSeconds();
        QElapsedTimer idleClock;
        idleClock.start();
        bench::RunEventsFor(kIdleSeconds * 1000);
        return (ProcessCpuSeconds() - c0) / (idleClock.elapsed() / 1000.0);
    };
    const double idleBefore = idleShareNow();

    double cpu = 0;
    double elapsed = 0;
    int32_t fetched = 0;
    for (auto _ : state) {
        simulator.control("start");
        const int32_t before = measModeState().lngCycleCount;
        const double c0 = ProcessCpuSeconds();
        QElapsedTimer clock;
        clock.start();
        bench::RunEventsFor(kSeconds * 1000);
        cpu = ProcessCpuSeconds() - c0;
        elapsed = clock.elapsed() / 1000.0;
        fetched = measModeState().lngCycleCount - before;
        simulator.control("stop");
    }
    // No new cycles; the passes fetch what still waits.
    QList<StationStatus> status;
    bench::RunEventsUntil(
        [&] {
            status = StatusOf(simulator.control("status"), kStations);
            for (int i = 0; i < kStations; ++i)
                if (status[i].waiting || status[i].held > 0 || delivered[i] != status[i].pieces)
                    return false;
            return true;
        },
        30000);
    const double idleAfter = idleShareNow();
    const double idleShare = (idleBefore + idleAfter) / 2;
    EndMeasMode();
    qint64 stored = -1;
    if (withStore) {
        ResultStoreWriter* writer = ResultStore::instance().writer();
        bench::RunEventsUntil([&] { return writer->idle(); }, 60000);
        stored = writer->rowsStored();
        ResultStore::instance().stop();
    }
    const QList<int> files = ProtocolFilesPerStation(kStations);
    qint64 finished = 0;
    int exact = 0;
    for (int i = 0; i < kStations; ++i) {
        finished += status[i].pieces;
        const bool once = delivered[i] == status[i].pieces && files[i] == status[i].pieces;
        exact += once ? 1 : 0;
        if (!once)
            std::printf("station %d: %lld cycles finished, %d fetched, %d protocol files\n", i + 1,
                        static_cast<long long>(status[i].pieces), delivered[i], files[i]);
    }
    const double share = cpu / elapsed;
    // What a fetched cycle costs beyond the polling: the run's CPU less the polls' over the same time.
    const double perCycleMs = fetched > 0 ? (cpu - idleShare * elapsed) * 1000.0 / fetched : 0.0;
    state.counters["cycles"] = static_cast<double>(finished);
    state.counters["cpu_core"] = share;
    state.counters["idle_cpu_core"] = idleShare;
    state.counters["idle_before_cpu_core"] = idleBefore;
    state.counters["idle_after_cpu_core"] = idleAfter;
    state.counters["cycle_cpu_ms"] = perCycleMs;
    const char* run = withStore ? "32 stations x 1 cycle/s with the results store" : "32 stations";
    std::printf("%s: %lld cycles finished, %d of %d stations fetched and wrote each exactly once; "
                "measurement mode started in %.2f s\n",
                run, static_cast<long long>(finished), exact, kStations, startSeconds);
    std::printf("the program process while the stations only answer its polls: %.2f %% of a core before the "
                "cycles, %.2f %% after them (%d s each), %.2f %% their mean\n",
                idleBefore * 100, idleAfter * 100, kIdleSeconds, idleShare * 100);
    std::printf("%d cycles fetched in %.1f s with %.2f s of CPU, less %.2f s for the polls (the mean share over "
                "the same time): %.2f ms of CPU each beyond the polling; program CPU %.2f %% of a core\n",
                fetched, elapsed, cpu, idleShare * elapsed, perCycleMs, share * 100);
    if (!withStore) {
        bench::ReportGoal("32 stations: every cycle once", exact, "stations", ">=", kStations);
        bench::ReportGoal("32 stations x 1 cycle/s: CPU per fetched cycle beyond the polling", perCycleMs, "ms", "<=", 1.0);
        bench::ReportGoal("32 stations x 1 cycle/s: program CPU", share * 100, "% of a core", "<", 15.0);
    } else {
        std::printf("the results store holds %lld rows of the %lld protocol files\n", static_cast<long long>(stored),
                    static_cast<long long>(finished));
        bench::ReportGoal("32 stations x 1 cycle/s with the results store: every cycle once and its row",
                          exact == kStations && stored >= finished ? kStations : exact == kStations ? 0 : exact,
                          "stations", ">=", kStations);
    }
    return share;
}

void BM_ThirtyTwoStationsOneCyclePerSecond(benchmark::State& state)
{
    g_shareWithoutStore = ThirtyTwoStationsOneCyclePerSecond(state, false);
}
BENCHMARK(BM_ThirtyTwoStationsOneCyclePerSecond)->Unit(benchmark::kSecond)->Iterations(1);

void BM_ThirtyTwoStationsWithTheResultsStore(benchmark::State& state)
{
    const double with = ThirtyTwoStationsOneCyclePerSecond(state, true);
    const std::string what = "32 stations x 1 cycle/s: program CPU with the results store beyond without it";
    if (with < 0 || g_shareWithoutStore < 0) {
        bench::ReportGoalNotMeasured(what, "<=", 0.5);
        return;
    }
    std::printf("program CPU %.2f %% of a core with the results store, %.2f %% without\n", with * 100,
                g_shareWithoutStore * 100);
    bench::ReportGoal(what, (with - g_shareWithoutStore) * 100, "% of a core", "<=", 0.5);
}
BENCHMARK(BM_ThirtyTwoStationsWithTheResultsStore)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    folders = &dir;
    qputenv("TORMELLE_SETTINGS_DIR", dir.filePath(QStringLiteral("settings")).toLocal8Bit());
    qputenv("TORMELLE_DATA_ROOT", dir.filePath(QStringLiteral("data")).toLocal8Bit());
    QApplication app(argc, argv);
    // The registry store of the run goes into the temporary folder too.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath(QStringLiteral("qsettings")));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath(QStringLiteral("qsettings")));
    tormelle::sub_SystemInitPaths();
    tormelle::sub_MainWireLayers();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
