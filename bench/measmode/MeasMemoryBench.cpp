// The program's resident memory as measurement mode runs on: 32 level-3 stations of the simulator
// program (its own process) finish cycles as fast as the program fetches them, through the
// measurement window with its 1 ms pass, every cycle written to its protocol file and stored in the
// results store, as a line runs for weeks. What grows between 10^4 and 10^5 cycles is what fills up to
// its bound: the results store's page cache (16 MiB, its connection's cache_size) as the store's file
// grows, and the allocator's arenas around the protocol texts on their way to the store's writer.
// Goals: the resident memory grows by no more than that cache and 4 MiB from 10^4 to 10^5 cycles
// (<= 20 MiB), and stays flat once the bounds are met (after 10^5 against after 5 * 10^4: <= 1.05 x).
// The heap in use (what the allocator holds for the program) is told beside it, at every count.
// TORMELLE_BENCH_MEMORY_CYCLES sets the last count (the first is a tenth of it).

#include "support/BenchGoals.h"
#include "support/BenchMain.h"
#include "support/ProtocolActions.h"
#include "support/ResidentMemory.h"
#include "support/SimulatorProcess.h"
#include "support/UdpStationBench.h"

#include "devices/DeviceListView.h"
#include "devices/modDeviceTable.h"
#include "link/CommContext.h"
#include "link/EthernetLine.h"
#include "link/modEthernetLink.h"
#include "measmode/MeasWindowAccess.h"
#include "measmode/modMeasStart.h"
#include "measwindow/frmMeas.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceSlot.h"
#include "records/MeasModeState.h"
#include "resultstore/modResultStore.h"
#include "shell/LayerWiring.h"
#include "toolbox/AppPaths.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <string>

using namespace tormelle;

namespace {

constexpr int kStations = 32;
constexpr int kPoints = 500;
constexpr int kEnvelopePoints = 100;

QTemporaryDir* folders = nullptr;

QString SerialOf(int station) { return QString::number(40000001 + station); }

/// A level-3 program: an envelope and three windows.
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

/// The program's settings for the stations on `port`, each its own device slot, a level-3 choice.
void SetUpProgram(quint16 port)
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
    s.lngPriority = 1;
    CommContext& ctx = commContext();
    ctx.strAdapterIp = QStringLiteral("127.0.0.1");
    ctx.intReportTimeouts = 0;
    setEthernetLink(CreateEthernetTransport());
    for (int i = 0; i < kStations; ++i) {
        sub_DeviceAddSlot();
        DeviceSlot& d = deviceList().slot(i);
        d.intAddress = static_cast<int16_t>(i + 1);
        d.strIpAddress = bench::StationAddress(i);
        d.strSerialNo = SerialOf(i);
        d.strVersion = QStringLiteral("201203");
        d.strCaption = QStringLiteral("Station %1").arg(i + 1);
        d.bytDataCollectIO = 3;
        d.bytDataCollectNIO = 3;
        d.bytSerial = 3;  // the part numbers count: one protocol per cycle
        sub_DeviceListAddRowForSlot(static_cast<int16_t>(i), true);
    }
    deviceListView().intSelected = 0;
}

/// Heap in use [kB]: what the allocator has handed out and not taken back.
long HeapInUseKb()
{
    const struct mallinfo2 m = mallinfo2();
    return static_cast<long>((m.uordblks + m.hblkhd) / 1024);
}

/// The parts of the resident memory as the system counts them ("RssAnon", "RssFile", "RssShmem") and
/// what the allocator holds from the system, for the lines beside the goal.
std::string ResidentParts()
{
    QFile status(QStringLiteral("/proc/self/status"));
    std::string parts;
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("RssAnon") || line.startsWith("RssFile") || line.startsWith("RssShmem"))
                parts += " " + line.simplified().toStdString();
    const struct mallinfo2 m = mallinfo2();
    parts += "; allocator: arenas " + std::to_string(m.arena / 1024) + " kB, free in them "
             + std::to_string(m.fordblks / 1024) + " kB, mapped " + std::to_string(m.hblkhd / 1024) + " kB";
    return parts;
}

void BM_ResidentMemoryOverCycles(benchmark::State& state)
{
    long last = 100000;
    if (const char* set = std::getenv("TORMELLE_BENCH_MEMORY_CYCLES"); set && std::atol(set) >= 100)
        last = std::atol(set);
    const long first = last / 10;
    const std::string what = "resident memory growth from " + std::to_string(first) + " to "
                             + std::to_string(last) + " cycles";
    const std::string flat = "resident memory after " + std::to_string(last) + " cycles against after "
                             + std::to_string(last / 2);
    const auto notMeasured = [&] {
        bench::ReportGoalNotMeasured(what, "<=", 20);
        bench::ReportGoalNotMeasured(flat, "<=", 1.05);
    };
    bench::SimulatorProcess simulator;
    const quint16 port = bench::FreeStationPort(kStations, false);
    const QString parameters = folders->filePath(QStringLiteral("level3.txt"));
    QList<bench::SimStationEntry> entries;
    for (int i = 0; i < kStations; ++i)
        entries.append({SerialOf(i), bench::StationAddress(i), port, kPoints, 5, 0, parameters});
    if (port == 0 || !bench::SimulatorProcess::WriteParameterSet(parameters, PrepareProgram)
        || !simulator.start(entries)) {
        state.SkipWithError("the simulator did not start");
        notMeasured();
        return;
    }
    SetUpProgram(port);
    const QString dataDir = folders->filePath(QStringLiteral("data"));
    QDir().mkpath(dataDir);
    bench::WriteEveryCycleProtocol(dataDir, [](int16_t, int16_t) {});
    MeasModeHooks& hooks = measModeHooks();
    hooks.loadMeasWindow = [] { frmMeas::Load(); };
    hooks.unloadMeasWindow = [] {
        if (frmMeas* f = frmMeas::instance())
            f->Form_Unload();
    };
    ResultStoreConfig store;
    store.dataFolder = dataDir;
    store.databasePath = ResultStoreFilePath(dataDir);
    store.line = QStringLiteral("bench");
    ResultStore::instance().startWith(store, true, false);
    if (fkt_MeasStartMeasMode(0, 0) != 1 || !frmMeas::instance()) {
        state.SkipWithError("measurement mode did not start");
        notMeasured();
        return;
    }
    frmMeas::instance()->resize(1280, 1024);
    frmMeas::instance()->show();
    long residentFirst = 0, residentLast = 0, heapFirst = 0, heapLast = 0;
    long residentHalf = 0;  ///< at half the last count
    double seconds = 0;
    bool reached = false;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        simulator.control("start");
        const int32_t before = measModeState().lngCycleCount;
        const auto cycles = [&] { return static_cast<long>(measModeState().lngCycleCount - before); };
        // The stations finish a cycle as soon as the last one was released: the program's pace.
        reached = bench::RunEventsUntil([&] { return cycles() >= first; }, 3600 * 1000);
        residentFirst = bench::ResidentKb();
        heapFirst = HeapInUseKb();
        std::printf("after %ld cycles (%.0f s): resident %ld kB, heap in use %ld kB;%s\n", cycles(),
                    clock.elapsed() / 1000.0, residentFirst, heapFirst, ResidentParts().c_str());
        std::fflush(stdout);
        for (long next = 2 * first; reached && next <= last; next += first) {
            reached = bench::RunEventsUntil([&] { return cycles() >= next; }, 3600 * 1000);
            residentLast = bench::ResidentKb();
            heapLast = HeapInUseKb();
            if (next == last / 2)
                residentHalf = residentLast;
            std::printf("after %ld cycles (%.0f s): resident %ld kB, heap in use %ld kB;%s\n", cycles(),
                        clock.elapsed() / 1000.0, residentLast, heapLast, ResidentParts().c_str());
            std::fflush(stdout);
        }
        simulator.control("stop");
        seconds = clock.elapsed() / 1000.0;
    }
    if (frmMeas* f = frmMeas::instance())
        f->cmdMeas->click();
    bench::RunEventsUntil([] { return frmMeas::instance() == nullptr; }, 30000);
    ResultStore::instance().stop();
    if (!reached || residentFirst <= 0) {
        state.SkipWithError("the cycles were not fetched");
        notMeasured();
        return;
    }
    const double ratio = static_cast<double>(residentLast) / static_cast<double>(residentFirst);
    state.counters["resident_first_kb"] = static_cast<double>(residentFirst);
    state.counters["resident_last_kb"] = static_cast<double>(residentLast);
    state.counters["heap_first_kb"] = static_cast<double>(heapFirst);
    state.counters["heap_last_kb"] = static_cast<double>(heapLast);
    std::printf("%ld cycles in %.0f s; resident %.1f MiB after %ld, %.1f MiB after %ld; heap in use %.1f MiB, "
                "%.1f MiB\n",
                last, seconds, residentFirst / 1024.0, first, residentLast / 1024.0, last, heapFirst / 1024.0,
                heapLast / 1024.0);
    // What grows until then, and where it stops: the results store's page cache (its connection's
    // cache_size) fills as the store's file grows, and the allocator's arenas settle around the
    // protocol texts on their way to the store's writer (a batch, or the queue's bound).
    std::printf("resident after %ld cycles against after %ld: %.3f x\n", last, first, ratio);
    bench::ReportGoal(what, (residentLast - residentFirst) / 1024.0, "MiB", "<=", 20);
    if (residentHalf > 0)
        bench::ReportGoal(flat, static_cast<double>(residentLast) / static_cast<double>(residentHalf), "x", "<=",
                          1.05);
    else
        bench::ReportGoalNotMeasured(flat, "<=", 1.05);
}
BENCHMARK(BM_ResidentMemoryOverCycles)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return tormelle::bench::RunInTemporaryFolders(argc, argv, &folders); }
