// The process capability window over the results store, each row measured beside its baseline in the
// same run (TORMELLE_BENCH_CAPABILITY_ROWS names the rows to run, "123" by default):
// (1) 10^5 cycles of one station in an SQLite store (TORMELLE_BENCH_CAPABILITY_CYCLES sets the count),
//     charted with all figures: from the window's Show button to its charts and figures drawn. Beside
//     it the store's own read of the same series. Goal: the window at most 0.5 s. Medians of 3.
// (2) 10^6 cycles over 8 lines of a PostgreSQL server (a throwaway one on 127.0.0.1, scripts/pg-test-
//     server; TORMELLE_BENCH_CAPABILITY_SERVER_CYCLES sets the count), charted by a window of one of
//     the lines with every line chosen, beside the store's own read of the same series. Goals: at most
//     2 s (median of 3), and the process's highest resident memory while it reads and charts at most
//     100 MB above its memory before (the program's, the window open).
// (3) measurement mode over 32 simulated level-3 UDP stations at 1 cycle/s each (the simulator program,
//     every cycle's protocol file written and handed to the store's writer) with the window open and
//     live, in rounds of 15 s (TORMELLE_BENCH_CAPABILITY_LIVE_S) in turn with the same without the
//     window. Goals: every new cycle shown at most 2 s after its file was written (the longest of
//     them), and the process's CPU with the window at most 1.05 x without it.

#include "support/BenchGoals.h"

#include "support/LevelThreeLine.h"
#include "support/PgBenchServer.h"
#include "support/ResidentMemory.h"

#include "measmode/modMeasStart.h"
#include "protocols/frmProcessCapability.h"
#include "shell/LayerWiring.h"
#include "resultstore/CycleAsData.h"
#include "resultstore/ResultStoreDb.h"
#include "resultstore/ResultStoreEngine.h"
#include "resultstore/ResultStoreSeries.h"
#include "resultstore/ResultStoreWriter.h"
#include "resultstore/modResultStore.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modText.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QListWidget>
#include <QSet>
#include <QTimer>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include <malloc.h>
#include <sys/resource.h>

using namespace tormelle;

namespace {

constexpr int kRounds = 3;
const QString kValue = QStringLiteral("clinch.rbd.value");

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

/// The cycles of one station, one a minute from the start of a month on, each with its value.
bool FillStore(const ResultStoreConfig& config, int cycles, const QString& serial = QStringLiteral("30000001"))
{
    const std::unique_ptr<ResultStoreEngine> engine = MakeResultStoreEngine(config.engine);
    ResultStoreDb db(*engine);
    if (!db.open(config, true))
        return false;
    const QDateTime start(QDate(2026, 11, 1), QTime(6, 0), Qt::UTC);
    std::vector<StoredProtocol> rows(static_cast<size_t>(std::max(64, engine->rowsAtOnce())));
    for (int first = 0; first < cycles;) {
        const QDateTime at = start.addSecs(60LL * first);
        const int32_t day = at.date().year() * 10000 + at.date().month() * 100 + at.date().day();
        const QString folder = at.date().toString(QStringLiteral("yyyy/MMdd")) + QStringLiteral("/Shaft");
        if (!db.prepareDays({day}) || !db.beginWrite())
            return false;
        const qint64 folderId = db.folderId(folder, day);
        if (folderId == 0)
            return false;
        std::vector<std::pair<qint64, const StoredProtocol*>> batch;
        for (size_t k = 0; k < rows.size() && first < cycles; ++k, ++first) {
            const QDateTime t = start.addSecs(60LL * first);
            if (t.date() != at.date())
                break;
            auto d = std::make_shared<CycleAsData>();
            d->takenUtc = t;
            d->utcOffsetSeconds = 3600;
            d->stationSerial = serial;
            d->stationCaption = QStringLiteral("Press 1");
            d->programNumber = 2;
            d->programName = QStringLiteral("Rivet");
            d->good = first % 97 != 0;
            d->resultText = *d->good ? QStringLiteral("IO") : QStringLiteral("NIO");
            // A process that drifts a little and wanders, with a step half-way.
            const double value = 20.0 + 0.5 * std::sin(first * 0.001) + 0.2 * std::sin(first * 1.7)
                                 + (first > cycles / 2 ? 0.3 : 0.0);
            d->values.push_back({kValue, value, QStringLiteral("mm"), 18.5, 21.5, 19.0, 21.0, QString()});
            StoredProtocol& p = rows[k];
            p = StoredProtocol();
            p.name = QStringLiteral("c%1.qpo").arg(first);
            p.day = day;
            p.stamp = EntryStamp{1, 2, 3};
            p.data = std::move(d);
            batch.emplace_back(folderId, &p);
        }
        std::vector<bool> added;
        if (!db.insertRows(batch, &added) || !db.commit())
            return false;
    }
    db.close();
    return true;
}

/// The store's own read of the series [ms].
double ReadSeriesMs(const ResultStoreConfig& config, int cycles, size_t* rows, const QStringList& lines = {})
{
    const std::unique_ptr<ResultStoreEngine> engine = MakeResultStoreEngine(config.engine);
    ResultStoreDb db(*engine);
    if (!db.open(config, false))
        return -1;
    ValueSeriesQuery q;
    q.valueName = kValue;
    q.lastCycles = cycles;
    q.lines = lines;
    ValueSeries out;
    QElapsedTimer t;
    rusage u0{}, u1{};
    getrusage(RUSAGE_THREAD, &u0);
    t.start();
    const bool ok = ReadValueSeries(db, q, &out);
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    getrusage(RUSAGE_THREAD, &u1);
    const auto cpuMs = [](const rusage& u) {
        return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0
               + static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
    };
    std::printf("  the store's own read: %.1f ms, %.1f ms of CPU\n", ms, cpuMs(u1) - cpuMs(u0));
    *rows = out.size();
    db.close();
    return ok ? ms : -1;
}

/// The event loop run (asleep between its events, looked at every 2 ms) until `done` holds.
bool WaitFor(const std::function<bool()>& done, int ms = 120000) { return bench::RunEventsUntil(done, ms); }

double ProcessCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
           + static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

/// The process's highest resident memory since the last ResetPeakKb [kB].
long PeakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

/// Memory freed given back to the system, and the highest resident memory set to the present one.
void ResetPeakKb()
{
    malloc_trim(0);
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

/// The window, its choices read, set to the last `cycles` of the value (every station, every program).
frmProcessCapability* OpenWindow(int cycles, const QStringList& preferred = {kValue})
{
    frmProcessCapability* w = frmProcessCapability::Show(nullptr);
    w->resize(1600, 1000);
    if (!WaitFor([&] { return w->cboValue->count() > 0 && !w->reading(); }))
        return nullptr;
    // Every line the store holds.
    bool changed = false;
    for (int i = 0; i < w->lstLines->count(); ++i)
        if (w->lstLines->item(i)->checkState() != Qt::Checked) {
            w->lstLines->item(i)->setCheckState(Qt::Checked);
            changed = true;
        }
    if (changed && !WaitFor([&] { return !w->reading(); }))
        return nullptr;
    int at = -1;
    for (const QString& name : preferred)
        if (at < 0)
            at = w->cboValue->findData(name);
    w->cboValue->setCurrentIndex(std::max(0, at));
    w->optLast->setChecked(true);
    w->txtLast->setValue(cycles);
    return w;
}

/// Shows the chosen series: from the click on Show to its charts and figures drawn [ms] (-1: the rows
/// did not come).
double ShowMs(frmProcessCapability* w, size_t rows)
{
    QElapsedTimer t;
    const double cpu0 = ProcessCpuSeconds();
    t.start();
    QTest::mouseClick(w->cmdShow, Qt::LeftButton);
    if (!WaitFor([&] { return !w->reading() && w->rows().size() == rows; }))
        return -1;
    // The charts and figures drawn.
    QCoreApplication::processEvents();
    w->repaint();
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    std::printf("  the window: %.1f ms, %.1f ms of CPU (the process, every thread)\n", ms,
                (ProcessCpuSeconds() - cpu0) * 1000.0);
    return ms;
}

// ---- (1) one station in an SQLite store ------------------------------------------------------------

void MeasureSqlite(int cycles)
{
    const char* const what = "10^5 cycles of one station from an SQLite store charted with all figures";
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/Data");
    QDir().mkpath(root);
    ResultStoreConfig config;
    config.dataFolder = root;
    config.databasePath = ResultStoreFilePath(root);
    config.line = QStringLiteral("bench");
    QElapsedTimer filling;
    filling.start();
    if (!FillStore(config, cycles)) {
        std::fprintf(stderr, "the store could not be filled\n");
        bench::ReportGoalNotMeasured(what, "<=", 500);
        return;
    }
    std::printf("%d cycles stored in %.1f s\n", cycles, static_cast<double>(filling.elapsed()) / 1000.0);

    std::vector<double> reads;
    size_t read = 0;
    for (int i = 0; i < kRounds; ++i)
        reads.push_back(ReadSeriesMs(config, cycles, &read));

    ResultStore& store = ResultStore::instance();
    store.startWith(config, false, false);
    std::vector<double> shown;
    size_t charted = 0;
    if (frmProcessCapability* w = OpenWindow(cycles)) {
        for (int i = 0; i < kRounds; ++i) {
            const double ms = ShowMs(w, static_cast<size_t>(cycles));
            if (ms < 0)
                break;
            shown.push_back(ms);
            charted = w->rows().size();
            std::printf("  round %d: the window %.1f ms, the store's own read %.1f ms\n", i + 1, ms, reads[i]);
        }
        w->close();
        delete w;
    }
    store.stop();
    const double readMs = Median(reads);
    const double shownMs = shown.size() == static_cast<size_t>(kRounds) ? Median(shown) : -1;
    std::printf("%zu of %d cycles read by the store's own query in %.1f ms (median of %d); the window charted %zu "
                "with all figures in %.1f ms (median of %d): %.2f x the read\n",
                read, cycles, readMs, kRounds, charted, shownMs, kRounds, readMs > 0 ? shownMs / readMs : -1.0);
    if (shownMs < 0)
        bench::ReportGoalNotMeasured(what, "<=", 500);
    else
        bench::ReportGoal(what, shownMs, "ms", "<=", 500);
}

// ---- (2) 8 lines on a server -------------------------------------------------------------------------

void MeasureServer(int cycles)
{
    const char* const what = "10^6 cycles over 8 lines from a server";
    const char* const whatMemory = "10^6 cycles over 8 lines from a server: memory beyond the program's";
    constexpr int kLines = 8;
    const bench::BenchServer server;
    QTemporaryDir tmp;
    if (!server.started() || !server.makeStoreRole(QStringLiteral("bench_store"), tmp.path())) {
        bench::ReportGoalNotMeasured(what, "<=", 2000);
        bench::ReportGoalNotMeasured(whatMemory, "<=", 100);
        return;
    }
    const auto lineConfig = [&](int l) {
        ResultStoreConfig c;
        c.dataFolder = tmp.path() + QStringLiteral("/line%1/Data").arg(l);
        QDir().mkpath(c.dataFolder);
        c.line = QStringLiteral("line%1").arg(l);
        c.engine = StoreEngineKind::Postgres;
        c.server = bench::ServerOfEnvironment();
        return c;
    };
    // The lines' cycles, each line its own connection: the first makes the schema.
    const int perLine = cycles / kLines;
    QElapsedTimer filling;
    filling.start();
    bool filled = FillStore(lineConfig(1), perLine, QStringLiteral("30000001"));
    std::vector<std::thread> fills;
    std::vector<int> ok(kLines, 0);
    for (int l = 2; l <= kLines && filled; ++l)
        fills.emplace_back([&, l] { ok[l - 1] = FillStore(lineConfig(l), perLine, QString::number(30000000 + l)) ? 1 : 0; });
    for (std::thread& t : fills)
        t.join();
    for (int l = 2; l <= kLines; ++l)
        filled = filled && ok[l - 1] != 0;
    if (!filled) {
        std::fprintf(stderr, "the server could not be filled\n");
        bench::ReportGoalNotMeasured(what, "<=", 2000);
        bench::ReportGoalNotMeasured(whatMemory, "<=", 100);
        return;
    }
    const int total = perLine * kLines;
    std::printf("%d cycles of %d lines stored on the server in %.1f s\n", total, kLines,
                static_cast<double>(filling.elapsed()) / 1000.0);
    // The server's statistics of the rows, as its autovacuum keeps them on a store in use.
    if (!server.exec(QStringLiteral("bench_store"), {QStringLiteral("ANALYZE")}))
        std::fprintf(stderr, "the server's statistics were not made\n");
    QStringList lines;
    for (int l = 1; l <= kLines; ++l)
        lines << QStringLiteral("line%1").arg(l);

    std::vector<double> reads;
    size_t read = 0;
    for (int i = 0; i < kRounds; ++i)
        reads.push_back(ReadSeriesMs(lineConfig(1), total, &read, lines));

    ResultStore& store = ResultStore::instance();
    store.startWith(lineConfig(1), false, false);
    std::vector<double> shown;
    std::vector<double> beyondMb;
    size_t charted = 0;
    if (frmProcessCapability* w = OpenWindow(total)) {
        std::printf("  the window offers %d line(s)\n", static_cast<int>(w->lstLines->count()));
        for (int i = 0; i < kRounds; ++i) {
            // The program's memory: what the window shows now given up, as before the first round.
            if (i > 0) {
                w->txtLast->setValue(2);
                if (ShowMs(w, 2) < 0)
                    break;
                w->txtLast->setValue(total);
            }
            ResetPeakKb();
            const long before = bench::ResidentKb();
            const double ms = ShowMs(w, static_cast<size_t>(total));
            if (ms < 0)
                break;
            const long peak = PeakKb();
            shown.push_back(ms);
            beyondMb.push_back(static_cast<double>(peak - before) / 1024.0);
            charted = w->rows().size();
            std::printf("  round %d: the window %.1f ms, the store's own read %.1f ms; resident memory %.1f MB before, "
                        "at most %.1f MB while reading and charting (%.1f MB beyond), %.1f MB after; the series holds "
                        "%.1f MB\n",
                        i + 1, ms, reads[i], before / 1024.0, peak / 1024.0, beyondMb.back(),
                        bench::ResidentKb() / 1024.0, static_cast<double>(w->rows().bytes()) / 1048576.0);
        }
        w->close();
        delete w;
    }
    store.stop();
    const double readMs = Median(reads);
    const bool all = shown.size() == static_cast<size_t>(kRounds);
    const double shownMs = all ? Median(shown) : -1;
    std::printf("%zu of %d cycles of %d lines read by the store's own query in %.1f ms (median of %d); the window "
                "charted %zu with all figures in %.1f ms (median of %d): %.2f x the read\n",
                read, total, kLines, readMs, kRounds, charted, shownMs, kRounds, readMs > 0 ? shownMs / readMs : -1.0);
    if (!all) {
        bench::ReportGoalNotMeasured(what, "<=", 2000);
        bench::ReportGoalNotMeasured(whatMemory, "<=", 100);
        return;
    }
    bench::ReportGoal(what, shownMs, "ms", "<=", 2000);
    bench::ReportGoal(whatMemory, *std::max_element(beyondMb.begin(), beyondMb.end()), "MB", "<=", 100);
}

// ---- (3) live while 32 stations measure --------------------------------------------------------------

void MeasureLive(int roundSeconds)
{
    const char* const whatShown = "a new cycle shown in an open window while 32 stations measure at 1 cycle/s";
    const char* const whatCpu = "measurement mode's CPU with the open window beyond without it";
    constexpr int kStations = 32;
    QTemporaryDir dir;
    const QString dataDir = dir.path() + QStringLiteral("/data");
    QDir().mkpath(dataDir);
    bench::SimulatorProcess simulator;
    quint16 port = 0;
    if (!bench::StartLevelThreeStations(simulator, dir.filePath(QStringLiteral("level3.txt")), kStations, 1000, &port)) {
        bench::ReportGoalNotMeasured(whatShown, "<=", 2);
        bench::ReportGoalNotMeasured(whatCpu, "<=", 1.05);
        return;
    }
    bench::SetUpLevelThreeLine(port, kStations);
    qint64 delivered = 0;
    bench::UseMeasWindowWithProtocols(dataDir, [&](int16_t, int16_t) { ++delivered; });
    ResultStoreConfig config;
    config.dataFolder = dataDir;
    config.databasePath = ResultStoreFilePath(dataDir);
    config.line = QStringLiteral("bench");
    ResultStore& store = ResultStore::instance();
    store.startWith(config, true, false);
    if (fkt_MeasStartMeasMode(0, 0) != 1 || !frmMeas::instance()) {
        bench::ReportGoalNotMeasured(whatShown, "<=", 2);
        bench::ReportGoalNotMeasured(whatCpu, "<=", 1.05);
        store.stop();
        return;
    }
    frmMeas::instance()->resize(1280, 1024);
    frmMeas::instance()->show();
    simulator.control("start");
    // The store holds the first cycles: the window has its choices.
    bench::RunEventsUntil([&] { return store.writer() && store.writer()->rowsStored() >= kStations; }, 30000);

    // Each new row of the open window, looked at every 20 ms (in both halves alike): how long after its
    // file was written it is shown.
    frmProcessCapability* w = nullptr;
    qint64 seen = 0;
    // The files the window has shown: a file the store reads again (its folder looked at once more)
    // comes back with a new id, and is no new cycle.
    QSet<QString> shownFiles;
    const auto takeShown = [&] {
        const ValueSeries& rows = w->rows();
        for (size_t i = 0; i < rows.size(); ++i)
            shownFiles.insert(rows.file(i));
        seen = std::max(seen, rows.highestCycleId());
    };
    int again = 0;
    bool counting = false;  ///< in the measured time of a round with the window (not while it opens)
    std::vector<double> latencies;
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (!w)
            return;
        const ValueSeries& rows = w->rows();
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        qint64 highest = seen;
        for (size_t i = rows.size(); i > 0; --i) {
            if (rows.cycleId(i - 1) <= seen)
                continue;
            highest = std::max(highest, rows.cycleId(i - 1));
            const QString name = rows.file(i - 1);
            if (shownFiles.contains(name)) {
                ++again;
                continue;
            }
            shownFiles.insert(name);
            if (!counting)
                continue;  // a cycle written before the window was opened, stored meanwhile
            const QFileInfo file(QDir(dataDir).filePath(name));
            latencies.push_back(static_cast<double>(now - file.lastModified().toMSecsSinceEpoch()) / 1000.0);
        }
        seen = highest;
    });
    look.start();

    constexpr int kPairs = 3;
    double cpuWith = 0, wallWith = 0, cpuWithout = 0, wallWithout = 0;
    for (int pair = 0; pair < kPairs; ++pair) {
        for (const bool withWindow : {false, true}) {
            if (withWindow) {
                w = OpenWindow(1000, {kValue, QStringLiteral("curve.peak.y")});
                if (!w)
                    break;
                w->chkLive->setChecked(true);
                w->chkLive_Click();
                QTest::mouseClick(w->cmdShow, Qt::LeftButton);
                WaitFor([&] { return !w->reading() && !w->rows().empty(); });
                takeShown();
                bench::RunEventsFor(2000);  // its first looks, before the measured time
                takeShown();
                counting = true;
            }
            const double c0 = ProcessCpuSeconds();
            const qint64 writer0 = store.writer() ? store.writer()->cpuMicroseconds() : 0;
            QElapsedTimer clock;
            clock.start();
            bench::RunEventsFor(roundSeconds * 1000);
            const double cpu = ProcessCpuSeconds() - c0;
            const double writerCpu =
                static_cast<double>((store.writer() ? store.writer()->cpuMicroseconds() : 0) - writer0) / 1e6;
            const double wall = static_cast<double>(clock.elapsed()) / 1000.0;
            (withWindow ? cpuWith : cpuWithout) += cpu;
            (withWindow ? wallWith : wallWithout) += wall;
            std::printf("  round %d %s the window: %.2f s of CPU in %.1f s (%.2f %% of a core; the store's writer %.2f s)\n",
                        pair + 1, withWindow ? "with" : "without", cpu, wall, cpu / wall * 100, writerCpu);
            if (withWindow) {
                counting = false;
                w->cmdClose_Click();
                w = nullptr;
                QCoreApplication::processEvents();
            }
        }
    }
    look.stop();
    simulator.control("stop");
    bench::EndMeasMode();
    store.stop();
    const double with = wallWith > 0 ? cpuWith / wallWith : -1;
    const double without = wallWithout > 0 ? cpuWithout / wallWithout : -1;
    std::sort(latencies.begin(), latencies.end());
    std::printf("%lld cycles written; %zu new cycles shown by the window (%d files stored again besides): after "
                "their files by %.2f s (median), %.2f s (95 %%), %.2f s at most\n",
                static_cast<long long>(delivered), latencies.size(), again,
                latencies.empty() ? -1.0 : latencies[latencies.size() / 2],
                latencies.empty() ? -1.0 : latencies[latencies.size() * 95 / 100],
                latencies.empty() ? -1.0 : latencies.back());
    std::printf("the process's CPU %.2f %% of a core with the window, %.2f %% without\n", with * 100, without * 100);
    if (latencies.empty())
        bench::ReportGoalNotMeasured(whatShown, "<=", 2);
    else
        bench::ReportGoal(whatShown, latencies.back(), "s after its file", "<=", 2);
    if (with < 0 || without <= 0)
        bench::ReportGoalNotMeasured(whatCpu, "<=", 1.05);
    else
        bench::ReportGoal(whatCpu, with / without, "x", "<=", 1.05);
}

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    qputenv("TORMELLE_SETTINGS_DIR", settings.filePath(QStringLiteral("settings")).toLocal8Bit());
    qputenv("TORMELLE_DATA_ROOT", settings.filePath(QStringLiteral("data")).toLocal8Bit());
    QApplication app(argc, argv);
    sub_SystemInitPaths();
    sub_MainWireLayers();
    intTextOffset() = kTextOffsetEnglish;
    const auto setting = [](const char* name, int value) {
        return qEnvironmentVariableIsSet(name) ? qEnvironmentVariableIntValue(name) : value;
    };
    const QByteArray rows = qEnvironmentVariableIsSet("TORMELLE_BENCH_CAPABILITY_ROWS")
                                ? qgetenv("TORMELLE_BENCH_CAPABILITY_ROWS")
                                : QByteArray("123");
    if (rows.contains('1'))
        MeasureSqlite(setting("TORMELLE_BENCH_CAPABILITY_CYCLES", 100000));
    if (rows.contains('2'))
        MeasureServer(setting("TORMELLE_BENCH_CAPABILITY_SERVER_CYCLES", 1000000));
    if (rows.contains('3'))
        MeasureLive(setting("TORMELLE_BENCH_CAPABILITY_LIVE_S", 15));
    return 0;
}
