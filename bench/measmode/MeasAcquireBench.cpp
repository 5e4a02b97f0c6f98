// The fetch of finished cycles in measurement mode against simulated UDP stations that run in a
// process of their own (the simulator program), as the instruments of a line do:
// (a) one 4000-point cycle at data-collection level 3 (envelope of 200 points, three windows) fetched
//     as the program fetches it, through the measurement window's 1 ms pass and the scheduler of the
//     run's fetches (from the pass that starts the station's poll to the cycle handed to the data
//     actions), beside the baseline: the very commands the program sent for it (the simulator's
//     record of them) sent again by a minimal client with a blocking socket that only splits each
//     answer into its fields. Goals: wall time <= 1.5 x, CPU time <= 3 x the baseline's.
// (b) the program as a user runs it: the measurement window with its 1 ms pass over 32 stations that
//     finish a 4000-point level-3 cycle 1, 2, 4 and 8 times a second each (out of step), every cycle
//     written to a protocol file, in three rounds of 10 s (and the fetch of what still waits) in turn
//     with the floor of the same work, measured in the same run: the plain polling loop
//     (bench::RunPlainPollLoop) for the same polls, and a minimal client that sends the round's fetch
//     commands again (those the stations carried out, less the polls) with a blocking socket and
//     writes the same protocol files with plain system calls (a nameless file, its bytes, its flush,
//     its name). Goals: the program process's CPU (every thread) <= 1.2 x the floor's at every rate;
//     every finished cycle fetched and written exactly once (the stations' piece counters against
//     the cycles handed to the data actions and the files written) without holding the line back
//     (at most one cycle a station held back when a round stops: a cycle that ends while one waits
//     is held at its station until that one is released) at 1 and 4 cycles a second; the highest
//     rate that holds it is told, and beside each rate the most cycles a second the stations'
//     answers allow one fetch after the other (the minimal client's fetches timed).
// (c) the start of measurement mode over 32 such stations through the measurement window, beside the
//     instruments' own answer times: the commands the start sent (the simulator's record of them) sent
//     again by the minimal client, plus the pause the link makes after each identification query
//     ("INFO?", "IDEN?", "BUID?": 200 ms times the time-out factor). Goal: the start takes at most
//     2 s more than that.
// (d) the run of (b) at one cycle a second again with the results store on: every protocol file also
//     handed to the store's writer thread. Goals: every cycle fetched, written and stored once, and the
//     program process's CPU share at most 0.5 % of a core above the share of (b) in the same run.

#include "support/BenchGoals.h"
#include "support/BenchMain.h"
#include "support/LevelThreeLine.h"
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
#include "measmode/StationFetchScheduler.h"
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
#include <QFile>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <sys/resource.h>
#include <fcntl.h>
#include <unistd.h>

using namespace tormelle;

namespace {

using bench::StationAddress;

QTemporaryDir* folders = nullptr;

/// CPU seconds of the program's thread, and of the whole process (every thread).
double ThreadCpuSeconds() { return bench::CpuSeconds(RUSAGE_THREAD); }
double ProcessCpuSeconds() { return bench::CpuSeconds(RUSAGE_SELF); }

QString SerialOf(int station) { return bench::LevelThreeSerialOf(station); }

/// `stations` level-3 stations of the simulator program on a free port, each finishing a cycle every
/// `periodMs` (0: only when told), station i of n i/n of a period after the first.
bool StartStations(bench::SimulatorProcess& simulator, int stations, int periodMs, quint16* port,
                   const QStringList& extra = {})
{
    return bench::StartLevelThreeStations(simulator, folders->filePath(QStringLiteral("level3.txt")), stations,
                                          periodMs, port, extra);
}

RecordingMeasWindow recordingWindow;
QList<int> delivered;  ///< cycles handed to the data actions, per station
std::function<void()> onDelivered;  ///< called after each cycle handed to the data actions (where set)

/// The program's settings for `stations` level-3 stations on `port`, each its own device slot.
void SetUpProgram(quint16 port, int stations)
{
    bench::SetUpLevelThreeLine(port, stations);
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
    hooks.runDataActions = [](int16_t, int16_t station, int32_t) {
        ++delivered[station];
        if (onDelivered)
            onDelivered();
    };
    return fkt_MeasStartMeasMode(0, 0) == 1;
}

/// The measurement window's pass every millisecond (a precise timer, as the window's own), the first
/// one at once: the stations are polled and fetched by the scheduler of the run's fetches that the
/// passes start while measurement mode runs.
class WindowPasses {
public:
    WindowPasses()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [] { fkt_MeasWindowPass(); });
    }
    void start()
    {
        fkt_MeasWindowPass();
        m_timer.start();
    }
    /// No more passes; measurement mode pauses and the scheduler ends what it has under way (up to
    /// `ms`): false when it did not end.
    bool pause(int ms)
    {
        m_timer.stop();
        appState().intMeasState = kMeasPaused;
        fkt_MeasWindowPass();
        return bench::RunEventsUntil(
            [] {
                const StationFetchScheduler* s = MeasFetchScheduler();
                return !s || (!s->running() && !s->busy());
            },
            ms);
    }

private:
    QTimer m_timer;
};

/// The commands of one cycle's fetch: the polls sent after the cycle's acknowledge (the station's
/// next turns, until the passes paused) are left off.
QList<QByteArray> WithoutTrailingPolls(QList<QByteArray> commands)
{
    while (!commands.isEmpty() && commands.last() == "MSTA?")
        commands.removeLast();
    return commands;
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

/// The station's index (its serial number less the first one's) and the command of a simulator's
/// "cmd <serial> <command>" line; false for any other line or a station outside 0 … stations - 1.
bool CommandLineOf(const QByteArray& line, int stations, int* station, QByteArray* command)
{
    if (!line.startsWith("cmd "))
        return false;
    const qsizetype blank = line.indexOf(' ', 4);
    *station = line.mid(4, blank - 4).toInt() - 30000001;
    *command = line.mid(blank + 1);
    return *station >= 0 && *station < stations;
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
    WindowPasses passes;
    // No pass talks to the station between the rounds.
    if (!passes.pause(10000)) {
        state.SkipWithError("the fetches did not end");
        return;
    }
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            simulator.control(finish);
            // The program: its passes from the first one until the cycle is handed to the data actions.
            std::chrono::steady_clock::time_point end;
            double endCpu = 0;
            QEventLoop fetching;
            onDelivered = [&] {
                end = std::chrono::steady_clock::now();
                endCpu = ThreadCpuSeconds();
                fetching.quit();
            };
            QTimer::singleShot(30000, &fetching, &QEventLoop::quit);  // a cycle not fetched
            appState().intMeasState = kMeasRunning;
            const double c0 = ThreadCpuSeconds();
            const auto t0 = std::chrono::steady_clock::now();
            passes.start();
            fetching.exec();
            onDelivered = nullptr;
            if (delivered.value(0) != round + 1 || !passes.pause(10000)) {
                state.SkipWithError("the cycle was not fetched");
                return;
            }
            wall += std::chrono::duration<double>(end - t0).count();
            cpu += endCpu - c0;
            // The station printed each command before it answered it: all are in by now.
            const QList<QByteArray> commands = WithoutTrailingPolls(CommandsOf(simulator.control("status")));
            commandCount = commands.size();
            const double b0 = ThreadCpuSeconds();
            const double b = RunBaseline(client, commands, &fields);
            baseCpu += ThreadCpuSeconds() - b0;
            simulator.control("status");  // the baseline's own commands
            if (b < 0) {
                state.SkipWithError("the station did not answer the baseline");
                return;
            }
            baseWall += b;
        }
    }
    appState().intMeasState = kMeasRunning;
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
    bench::UseMeasWindowWithProtocols(folders->filePath(dataName),
                                      [](int16_t, int16_t station) { ++delivered[station]; });
}

using bench::EndMeasMode;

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
        int station = 0;
        QByteArray command;
        if (!CommandLineOf(line, kStations, &station, &command))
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

/// The same file as the program's protocol write makes it, with nothing of the program between: a
/// nameless file in the folder, its bytes, their flush to the disk, and its name given ("the new
/// file's inode, its flush" are the system's share of every protocol).
bool WriteFileAsMinimalClient(const QByteArray& folder, const QByteArray& name, const QByteArray& bytes)
{
    const int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) == bytes.size() && ::fdatasync(fd) == 0;
    if (ok) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        ok = ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, (folder + '/' + name).constData(), AT_SYMLINK_FOLLOW) == 0;
    }
    ::close(fd);
    return ok;
}

/// What the stations carried out in a round: the "cmd <serial> <command>" lines of the simulator,
/// in order, less the polls ("MSTA?"), which the plain loop stands for.
struct RoundCommands {
    QList<QPair<int, QByteArray>> commands;  ///< station index and command
    void take(const QList<QByteArray>& lines, int stations)
    {
        for (const QByteArray& line : lines) {
            int station = 0;
            QByteArray command;
            if (CommandLineOf(line, stations, &station, &command) && command != "MSTA?")
                commands.append({station, command});
        }
    }
};

/// The protocol file of each station that the program wrote last in the round (its bytes), found below
/// the data folder.
QList<QByteArray> OneProtocolPerStation(const QString& dataDir, int stations)
{
    QList<QByteArray> bytes(stations);
    QDirIterator it(dataDir, {QStringLiteral("*.qpo")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        for (int i = 0; i < stations; ++i) {
            if (bytes[i].isEmpty() && path.contains(SerialOf(i))) {
                QFile file(path);
                if (file.open(QIODevice::ReadOnly))
                    bytes[i] = file.readAll();
            }
        }
    }
    return bytes;
}

/// 32 level-3 stations of 4000 points, each finishing `rate` cycles a second (out of step), fetched
/// by the measurement window's 1 ms pass and every cycle written to its protocol file, in rounds in
/// turn with the floor of the same work: the plain polling loop for the same polls, and a minimal
/// client that sends the commands of the round's fetches again (those the stations carried out, less
/// the polls) with a blocking socket and writes the same protocol files as plain system calls.
/// Goals: the program's CPU (its process, every thread, from the stations' start to the last cycle's
/// fetch) <= 1.2 x the sum of the two; every finished cycle fetched and written exactly once at 1 and
/// 4 cycles a second each (at 2 and 8 told).
/// The program's CPU share of the 32 stations' run at one cycle a second without the results store
/// (for the run with it).
double g_shareWithoutStore = -1;

/// The run of (b) at `rate` cycles a second, with or without the results store: the program process's
/// CPU share of its rounds, -1 when it did not run.
double ThirtyTwoStationsAtRate(benchmark::State& state, int rate, bool withStore)
{
    constexpr int kStations = 32;
    constexpr int kRounds = 3;
    constexpr int kCycleSeconds = 10;
    constexpr int kPlainLoopMs = 4000;
    bench::SimulatorProcess simulator;
    quint16 port = 0;
    if (!StartStations(simulator, kStations, 1000 / rate, &port, {QStringLiteral("--commands")})) {
        state.SkipWithError("the simulator did not start");
        return -1;
    }
    SetUpProgram(port, kStations);
    // Each run writes into a data folder of its own, so that it counts its own files.
    const QString dataName = (withStore ? QStringLiteral("data-store-%1") : QStringLiteral("data-%1")).arg(rate);
    const QString dataDir = folders->filePath(dataName);
    QDir().mkpath(dataDir);
    UseMeasWindowWithProtocols(dataName);
    appSettings().strDataDir = dataDir;
    if (withStore)
        ResultStore::instance().startWith(BenchStoreConfig(dataName), true, false);
    if (fkt_MeasStartMeasMode(0, 0) != 1 || !frmMeas::instance()) {
        state.SkipWithError("measurement mode did not start");
        return -1;
    }
    frmMeas::instance()->resize(1280, 1024);
    frmMeas::instance()->show();
    simulator.control("status");  // the start's commands

    std::vector<std::unique_ptr<bench::BlockingUdpClient>> clients;
    for (int i = 0; i < kStations; ++i)
        clients.push_back(std::make_unique<bench::BlockingUdpClient>(StationAddress(i), port));
    // The floor's files of each run in a folder of their own (the names count from 0 in every run).
    const QString floorName = (withStore ? QStringLiteral("floor-store-%1") : QStringLiteral("floor-%1")).arg(rate);
    const QByteArray baselineDir = QFile::encodeName(folders->filePath(floorName));
    QDir().mkpath(QFile::decodeName(baselineDir));
    QList<QByteArray> protocols;
    double programCpu = 0, programWall = 0, loopShare = 0, clientCpu = 0;
    double clientFetchWall = 0;  ///< seconds the minimal client's fetches took (the stations' answers awaited)
    int64_t polls = 0;
    int32_t fetched = 0;
    qint64 filesWritten = 0;
    QList<StationStatus> status;
    bool drained = true;
    int mostHeld = 0;           ///< cycles held back at the stations when a round's cycles stopped
    double longestDrain = 0;    ///< seconds from then to the last cycle's fetch
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            RoundCommands carriedOut;
            // The program: the stations finish cycles for a while, then the passes fetch what still
            // waits.
            const int32_t before = measModeState().lngCycleCount;
            const int64_t pollsBefore = MeasPollsAnswered();
            const double c0 = ProcessCpuSeconds();
            QElapsedTimer clock;
            clock.start();
            simulator.control("start");
            bench::RunEventsFor(kCycleSeconds * 1000);
            carriedOut.take(simulator.control("stop"), kStations);
            // How far the line was held back when the stations stopped: cycles that ended while one
            // waited, finished only once the one before was released.
            {
                const QList<QByteArray> lines = simulator.control("status");
                carriedOut.take(lines, kStations);
                int held = 0;
                for (const StationStatus& st : StatusOf(lines, kStations))
                    held += st.held;
                mostHeld = std::max(mostHeld, held);
            }
            QElapsedTimer drain;
            drain.start();
            drained = bench::RunEventsUntil(
                [&] {
                    const QList<QByteArray> lines = simulator.control("status");
                    carriedOut.take(lines, kStations);
                    status = StatusOf(lines, kStations);
                    for (int i = 0; i < kStations; ++i)
                        if (status[i].waiting || status[i].held > 0 || delivered[i] != status[i].pieces)
                            return false;
                    return true;
                },
                60000);
            programCpu += ProcessCpuSeconds() - c0;
            programWall += clock.elapsed() / 1000.0;
            longestDrain = std::max(longestDrain, drain.elapsed() / 1000.0);
            const int64_t roundPolls = MeasPollsAnswered() - pollsBefore;
            polls += roundPolls;
            fetched += measModeState().lngCycleCount - before;
            if (protocols.isEmpty())
                protocols = OneProtocolPerStation(dataDir, kStations);

            // The floor, while no pass of the window talks to the stations.
            appState().intMeasState = kMeasPaused;
            frmMeas::instance()->setMeasureTimer(false);
            double loopCpu = 0, loopWall = 0;
            const long loopPolls = bench::RunPlainPollLoop(port, kStations, kPlainLoopMs, &loopCpu, &loopWall);
            if (loopPolls > 0)
                loopShare += loopCpu / static_cast<double>(loopPolls) * static_cast<double>(roundPolls);
            const double b0 = ProcessCpuSeconds();
            QElapsedTimer fetchClock;
            fetchClock.start();
            qsizetype fields = 0;
            for (const auto& [station, command] : carriedOut.commands)
                if (RunBaseline(*clients[static_cast<std::size_t>(station)], {command}, &fields) < 0) {
                    state.SkipWithError("a station did not answer the minimal client");
                    EndMeasMode();
                    return -1;
                }
            clientFetchWall += fetchClock.nsecsElapsed() / 1e9;
            // One file per cycle of the round, of its station's bytes.
            const int32_t roundCycles = measModeState().lngCycleCount - before;
            for (int32_t n = 0; n < roundCycles; ++n) {
                const QByteArray& bytes = protocols[n % kStations];
                if (!WriteFileAsMinimalClient(baselineDir, "c" + QByteArray::number(filesWritten++) + ".qpo", bytes)) {
                    state.SkipWithError("the minimal client could not write its file");
                    EndMeasMode();
                    return -1;
                }
            }
            clientCpu += ProcessCpuSeconds() - b0;
            simulator.control("status");  // the minimal client's own commands
            appState().intMeasState = kMeasRunning;
            frmMeas::instance()->setMeasureTimer(true);
        }
    }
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
    const double floor = loopShare + clientCpu;
    const double ratio = floor > 0 ? programCpu / floor : 0.0;
    const std::string what =
        "32 stations x " + std::to_string(rate) + " cycle/s" + (withStore ? " with the results store" : "");
    state.counters["cycles"] = static_cast<double>(finished);
    state.counters["program_cpu_core"] = programCpu / programWall;
    state.counters["ratio"] = ratio;
    std::printf("%s: %lld cycles finished, %d fetched in the rounds, %d of %d stations fetched and wrote each exactly "
                "once%s; %lld polls\n",
                what.c_str(), static_cast<long long>(finished), fetched, exact, kStations,
                drained ? "" : " (not all fetched within 60 s after the last round)", static_cast<long long>(polls));
    std::printf("%s: program %.2f s of CPU in %.1f s (%.2f %% of a core, %.3f ms a cycle); the floor %.2f s: the plain "
                "loop for the same polls %.2f s, the minimal client's fetches and files %.2f s (%.3f ms a cycle)\n",
                what.c_str(), programCpu, programWall, programCpu / programWall * 100,
                fetched > 0 ? programCpu * 1000 / fetched : 0.0, floor, loopShare, clientCpu,
                fetched > 0 ? clientCpu * 1000 / fetched : 0.0);
    // Every cycle once as the line runs: each fetched and written once, and the line never held
    // back by more than one cycle a station (a cycle that ends while the one before waits is held
    // at its station until that one is released: a program that falls behind slows the line).
    const int once = mostHeld <= kStations ? exact : 0;
    std::printf("%s: at most %d cycles held back at the stations when a round stopped; the last fetched %.1f s after\n",
                what.c_str(), mostHeld, longestDrain);
    // What the line's rate is bound by: one fetch after the other, each waiting for its station's
    // answers; the minimal client's fetches of the same commands, one after the other, take this long.
    if (fetched > 0 && clientFetchWall > 0)
        std::printf("%s: the minimal client's fetches took %.2f ms of wall time a cycle (the stations' answers awaited "
                    "one after the other): at most %.0f cycles a second over the %d stations, %.1f each\n",
                    what.c_str(), clientFetchWall * 1000 / fetched, fetched / clientFetchWall, kStations,
                    fetched / clientFetchWall / kStations);
    const double share = programWall > 0 ? programCpu / programWall : -1;
    if (withStore) {
        std::printf("the results store holds %lld rows of the %lld protocol files\n", static_cast<long long>(stored),
                    static_cast<long long>(finished));
        bench::ReportGoal(what + ": every cycle once and its row",
                          exact == kStations && stored >= finished ? kStations : exact == kStations ? 0 : exact,
                          "stations", ">=", kStations);
        return share;
    }
    bench::ReportGoal(what + ": program CPU", ratio, "x the plain loop's and the minimal client's", "<=", 1.2);
    if (rate == 1 || rate == 4)
        bench::ReportGoal(what + ": every cycle once, the line not held back", once, "stations", ">=", kStations);
    else
        std::printf("%s: every cycle once, the line not held back, at %d of %d stations\n", what.c_str(), once, kStations);
    static int highestOnce = 0;
    if (once == kStations && rate > highestOnce)
        highestOnce = rate;
    std::printf("%s: every cycle once %s; the highest rate so far that holds it: %d cycle/s\n", what.c_str(),
                once == kStations ? "holds" : "does not hold", highestOnce);
    return share;
}
void BM_ThirtyTwoStationsAtRate(benchmark::State& state)
{
    const int rate = static_cast<int>(state.range(0));
    const double share = ThirtyTwoStationsAtRate(state, rate, false);
    if (rate == 1)
        g_shareWithoutStore = share;
}
BENCHMARK(BM_ThirtyTwoStationsAtRate)->ArgName("cycles_per_s")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kSecond)->Iterations(1);

void BM_ThirtyTwoStationsWithTheResultsStore(benchmark::State& state)
{
    const double with = ThirtyTwoStationsAtRate(state, 1, true);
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

int main(int argc, char** argv) { return tormelle::bench::RunInTemporaryFolders(argc, argv, &folders); }
