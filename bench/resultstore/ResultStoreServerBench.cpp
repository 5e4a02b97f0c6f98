// The results store on a PostgreSQL server, each goal measured beside its baseline in the same run, on a
// throwaway server that the benchmark starts of its own (scripts/pg-test-server: a cluster in a
// temporary folder, listening on 127.0.0.1 only) and stops at its end:
// (a) 8 lines, each a process of its own (this program again), 32 stations x 1 cycle/s each, every
//     cycle's protocol file written by the program's writer, all into one server for 60 s (a plant
//     runs 10 minutes; TORMELLE_BENCH_SERVER_LINES_S sets it). Baseline: the cycles written as files.
//     Goal: every row stored once: none lost, none doubled.
// (b) a line's process, 32 stations x 1 cycle/s for 30 s (TORMELLE_BENCH_SERVER_CPU_S), with the store
//     on the server against the same with the store on SQLite, the two side by side: the process's
//     processor time (its writer thread's beside it). Goal: at most 1.1 x.
// (c) the tick of a line (every 100 ms, each tenth writing one cycle's protocol of each of 32 stations)
//     while the server is paused (SIGSTOP: no answer at all) for 60 s, against the same ticks for 20 s
//     with the server up (TORMELLE_BENCH_SERVER_PAUSE_S sets the pause). Goals: the tick rate at least
//     0.95 x, and no tick later than 2 s. The store's catch-up once the server goes on (the rows on the
//     server against the files) is printed beside them.
// (d) the search for one part serial over 8 lines x a month on the server, through the protocol search
//     across every line, against the same search on SQLite over one line's month: 10^7 rows on the
//     server (1.25 x 10^6 a line; TORMELLE_BENCH_SERVER_ROWS sets it) and one line's share of them on
//     SQLite. The server's rows are written straight into the month's table (a few minutes). Goal: at
//     most 100 ms.
// "--smoke" (or TORMELLE_BENCH_SERVER_SMOKE=1) takes a few seconds per row and 80,000 rows;
// TORMELLE_BENCH_SERVER_PARTS runs only the parts it names ("b", "bc"; all by default). Wall-clock
// figures need a quiet machine.

#include "StoreBenchShared.h"
#include "support/PgBenchServer.h"

#include "toolbox/AppPaths.h"
#include "toolbox/modText.h"

#include <QApplication>
#include <QDirIterator>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <cmath>

using namespace tormelle;
using namespace tormelle::storebench;
using tormelle::bench::BenchServer;
using tormelle::bench::ServerOfEnvironment;

namespace {

constexpr int kLines = 8;
const char* const kChildOption = "--line";

ResultStoreConfig ServerConfig(const QString& root, const QString& line)
{
    ResultStoreConfig c = ConfigOf(root, line);
    c.engine = StoreEngineKind::Postgres;
    c.server = ServerOfEnvironment();
    return c;
}

double ProcessCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
           + static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

/// Where the store's words go: counted, and told on the console.
struct Notices {
    int outages = 0;
    int recovered = 0;
};
Notices& notices()
{
    static Notices n;
    return n;
}

void CountNotices()
{
    setResultStoreNotifier([](int32_t code, const QString& text) {
        if (code == kMessageStoreOutage)
            ++notices().outages;
        else if (code == kMessageStoreRecovered)
            ++notices().recovered;
        std::printf("  store: %d %s\n", code, qPrintable(text));
    });
}

/// The path of a station's cycle protocol of today.
QString CyclePath(const QString& root, int station, qint64 cycle)
{
    return root + QLatin1Char('/') + DayPath(QDate::currentDate())
           + QStringLiteral("/St%1/%2.qpo").arg(station + 1, 2, 10, QLatin1Char('0')).arg(cycle);
}

/// One line's process: 32 stations x 1 cycle/s for some seconds, the store on the server ("pg") or on
/// SQLite ("sqlite"), then the writer's rows waited for. Prints the files written, the rows the writer
/// stored and the process's processor time from the first cycle on.
int RunLine(const QString& line, int seconds, const QString& engine, const QString& root)
{
    QDir().mkpath(root);
    PrepareWriter(root);
    ResetProtocolNameNumbers();
    CountNotices();
    ResultStore& store = ResultStore::instance();
    store.startWith(engine == QStringLiteral("pg") ? ServerConfig(root, line) : ConfigOf(root, line), true, false);
    ResultStoreWriter* writer = store.writer();
    if (!writer || !RunEventsUntil([&] { return writer->idle(); }, 60000))
        return 2;
    for (int s = 0; s < kStations; ++s)
        QDir().mkpath(QFileInfo(CyclePath(root, s, 0)).path());
    const double cpu0 = ProcessCpuSeconds();
    const qint64 writerCpu0 = writer->cpuMicroseconds();
    qint64 files = 0;
    QElapsedTimer clock;
    clock.start();
    for (int sec = 0; sec < seconds; ++sec) {
        for (int s = 0; s < kStations; ++s)
            files += WriteProtocol(CyclePath(root, s, sec), QStringLiteral("C%1").arg(s % 8 + 1), QStringLiteral("K"),
                                   QStringLiteral("%1-%2-%3").arg(line).arg(s).arg(sec), true)
                         ? 1
                         : 0;
        RunEventsFor(static_cast<int>(std::max<qint64>(0, (sec + 1) * 1000LL - clock.elapsed())));
    }
    RunEventsUntil([&] { return writer->idle() && writer->rowsStored() >= files; }, 120000);
    const double cpu = ProcessCpuSeconds() - cpu0;
    const double writerCpu = static_cast<double>(writer->cpuMicroseconds() - writerCpu0) / 1e6;
    const qint64 stored = writer->rowsStored();
    store.stop();
    std::printf("line=%s files=%lld rows=%lld cpu=%.4f writer=%.4f\n", qPrintable(line), static_cast<long long>(files),
                static_cast<long long>(stored), cpu, writerCpu);
    return 0;
}

/// What a line's process printed.
struct LineRun {
    qint64 files = -1;
    qint64 rows = -1;
    double cpu = -1;
    double writerCpu = -1;
};

LineRun ParseLine(const QByteArray& out)
{
    LineRun r;
    for (const QByteArray& l : out.split('\n')) {
        if (!l.startsWith("line="))
            continue;
        for (const QByteArray& field : l.split(' ')) {
            const int eq = field.indexOf('=');
            const QByteArray key = field.left(eq);
            const QByteArray value = field.mid(eq + 1);
            if (key == "files")
                r.files = value.toLongLong();
            else if (key == "rows")
                r.rows = value.toLongLong();
            else if (key == "cpu")
                r.cpu = value.toDouble();
            else if (key == "writer")
                r.writerCpu = value.toDouble();
        }
    }
    return r;
}

/// Starts this program as a line's process.
std::unique_ptr<QProcess> StartLine(const QString& line, int seconds, const QString& engine, const QString& root)
{
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QCoreApplication::applicationFilePath(),
             {QLatin1String(kChildOption), line, QString::number(seconds), engine, root});
    return p;
}

LineRun FinishLine(QProcess& p)
{
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return {};
    return ParseLine(p.readAllStandardOutput());
}

qint64 FilesBelow(const QString& root)
{
    qint64 n = 0;
    QDirIterator it(root, {QStringLiteral("*.qpo")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

/// (a) Eight lines into one server: every row once.
void MeasureLines(const BenchServer& server, const QString& database, const QString& tmp, int seconds)
{
    std::vector<std::unique_ptr<QProcess>> lines;
    for (int l = 0; l < kLines; ++l)
        lines.push_back(StartLine(QStringLiteral("line%1").arg(l + 1), seconds, QStringLiteral("pg"),
                                  tmp + QStringLiteral("/line%1/Data").arg(l + 1)));
    bool ran = true;
    for (auto& p : lines)
        ran = FinishLine(*p).files >= 0 && ran;
    qint64 files = 0;
    qint64 lost = 0;
    qint64 doubled = 0;
    qint64 stored = 0;
    const QList<QVariantList> counts = server.rows(
        database, QStringLiteral("SELECT f.line, count(*), count(DISTINCT (f.path, p.name)) FROM protocols p "
                                 "JOIN folders f ON f.id = p.folder_id GROUP BY f.line"));
    QHash<QString, QPair<qint64, qint64>> byLine;
    for (const QVariantList& r : counts)
        byLine[r[0].toString()] = {r[1].toLongLong(), r[2].toLongLong()};
    for (int l = 0; l < kLines; ++l) {
        const QString name = QStringLiteral("line%1").arg(l + 1);
        const qint64 onDisk = FilesBelow(tmp + QStringLiteral("/%1/Data").arg(name));
        const auto [rows, distinct] = byLine.value(name);
        files += onDisk;
        stored += rows;
        lost += std::max<qint64>(0, onDisk - distinct);
        doubled += (rows - distinct) + std::max<qint64>(0, distinct - onDisk);
    }
    std::printf("%d lines x %d stations x 1 cycle/s for %d s: %lld files written, %lld rows stored, %lld lost, "
                "%lld doubled\n",
                kLines, kStations, seconds, static_cast<long long>(files), static_cast<long long>(stored),
                static_cast<long long>(lost), static_cast<long long>(doubled));
    const bool measured = ran && files > 0;
    Goal("8 lines (8 processes) x 32 stations x 1 cycle/s into one server: rows lost or doubled",
         measured ? static_cast<double>(lost + doubled) : -1, "rows", "<=", 0);
}

/// (b) A line's processor time with the store on the server against SQLite. The two lines run side by
/// side: most of a line's processor time is the kernel's for its protocol files, which depends on the
/// file system's state of the moment (what else makes and removes files), and so both see the same.
void MeasureCpu(const QString& tmp, int seconds)
{
    std::unique_ptr<QProcess> onSqlite = StartLine(QStringLiteral("cpu-sqlite"), seconds, QStringLiteral("sqlite"),
                                                   tmp + QStringLiteral("/cpu-sqlite/Data"));
    std::unique_ptr<QProcess> onServer = StartLine(QStringLiteral("cpu-server"), seconds, QStringLiteral("pg"),
                                                   tmp + QStringLiteral("/cpu-server/Data"));
    const LineRun sqlite = FinishLine(*onSqlite);
    const LineRun server = FinishLine(*onServer);
    std::printf("a line's process, 32 stations x 1 cycle/s for %d s: %.3f s of processor time with the store on the "
                "server (%lld rows; its writer's thread %.3f s), %.3f s on SQLite (%lld rows; its writer's thread "
                "%.3f s)\n",
                seconds, server.cpu, static_cast<long long>(server.rows), server.writerCpu, sqlite.cpu,
                static_cast<long long>(sqlite.rows), sqlite.writerCpu);
    const bool measured = sqlite.cpu > 0 && server.cpu > 0 && server.rows == server.files && sqlite.rows == sqlite.files;
    Goal("a line's program CPU with the store on the server / on SQLite", measured ? server.cpu / sqlite.cpu : -1,
         "x", "<=", 1.1);
}

/// Ticks every 100 ms for some seconds, each tenth writing a cycle's protocol of every station: the
/// ticks per second and the latest tick's lateness against its time [ms].
struct Ticks {
    double perSecond = 0;
    double latestMs = 0;
    qint64 files = 0;
};

Ticks Tick(const QString& root, int seconds, qint64* cycle)
{
    constexpr int kTickMs = 100;
    Ticks t;
    QElapsedTimer clock;
    clock.start();
    const qint64 ticks = seconds * 1000LL / kTickMs;
    qint64 done = 0;
    for (qint64 i = 0; i < ticks; ++i) {
        const qint64 due = i * kTickMs;
        t.latestMs = std::max(t.latestMs, static_cast<double>(clock.elapsed() - due));
        if (i % 10 == 0) {
            for (int s = 0; s < kStations; ++s)
                t.files += WriteProtocol(CyclePath(root, s, *cycle), QStringLiteral("C1"), QStringLiteral("K"),
                                         QStringLiteral("tick-%1-%2").arg(s).arg(*cycle), true)
                               ? 1
                               : 0;
            ++*cycle;
        }
        ++done;
        RunEventsFor(static_cast<int>(std::max<qint64>(0, due + kTickMs - clock.elapsed())));
    }
    t.perSecond = static_cast<double>(done) * 1000.0 / static_cast<double>(clock.elapsed());
    return t;
}

/// (c) The tick while the server is paused.
void MeasurePause(const BenchServer& server, const QString& database, const QString& tmp, int upSeconds,
                  int pausedSeconds)
{
    const QString root = tmp + QStringLiteral("/paused/Data");
    QDir().mkpath(root);
    PrepareWriter(root);
    ResetProtocolNameNumbers();
    notices() = {};
    ResultStore& store = ResultStore::instance();
    store.startWith(ServerConfig(root, QStringLiteral("paused")), true, false);
    ResultStoreWriter* writer = store.writer();
    if (!writer || !RunEventsUntil([&] { return writer->idle(); }, 60000)) {
        Goal("the tick while the server is paused: rate / with the server up", -1, "x", ">=", 0.95);
        Goal("the tick while the server is paused: latest tick", -1, "ms", "<=", 2000);
        return;
    }
    for (int s = 0; s < kStations; ++s)
        QDir().mkpath(QFileInfo(CyclePath(root, s, 0)).path());
    qint64 cycle = 0;
    const Ticks up = Tick(root, upSeconds, &cycle);
    const bool paused = server.run("pause");
    const Ticks down = Tick(root, pausedSeconds, &cycle);
    const bool resumed = server.run("resume");
    const qint64 files = up.files + down.files;
    // The rows on the server (the writer counts only those it stored itself, not those it took in from
    // the files after the outage), looked at every half second.
    qint64 stored = 0;
    QElapsedTimer catchUp;
    catchUp.start();
    QElapsedTimer look;
    const bool caughtUp = RunEventsUntil(
        [&] {
            if (look.isValid() && look.elapsed() < 500)
                return false;
            look.start();
            const QList<QVariantList> n = server.rows(
                database, QStringLiteral("SELECT count(*) FROM protocols p JOIN folders f ON f.id = p.folder_id "
                                         "WHERE f.line = 'paused'"));
            stored = n.isEmpty() ? 0 : n.first().first().toLongLong();
            return writer->idle() && stored >= files;
        },
        180000);
    std::printf("ticks with the server up (%d s): %.2f/s, latest %.0f ms late; paused (%d s): %.2f/s, latest %.0f ms "
                "late; %lld files written, %lld rows on the server, caught up %s %.1f s after the server went on; %d outage "
                "notice(s), %d caught-up notice(s)\n",
                upSeconds, up.perSecond, up.latestMs, pausedSeconds, down.perSecond, down.latestMs,
                static_cast<long long>(files), static_cast<long long>(stored), caughtUp ? "in" : "NOT in",
                static_cast<double>(catchUp.elapsed()) / 1000.0, notices().outages, notices().recovered);
    store.stop();
    const bool measured = paused && resumed && up.perSecond > 0;
    Goal("the tick while the server is paused (SIGSTOP): rate / with the server up",
         measured ? down.perSecond / up.perSecond : -1, "x", ">=", 0.95);
    Goal("the tick while the server is paused (SIGSTOP): latest tick (up: baseline)", measured ? down.latestMs : -1, "ms",
         "<=", 2000);
}

/// The part serial of a row of the server's month: line, day, station and the row in its folder.
QString RowSerial(int line, const QDate& day, int station, qint64 k)
{
    return QStringLiteral("L%1-%2-%3-%4")
        .arg(line)
        .arg(day.toString(QStringLiteral("yyyyMMdd")))
        .arg(station, 2, 10, QLatin1Char('0'))
        .arg(k, 5, 10, QLatin1Char('0'));
}

/// The rows of each leaf folder (a line's station's day) on the server.
qint64 ServerRowsPerLeaf(qint64 rows)
{
    const qint64 leaves = static_cast<qint64>(kLines) * kRowDays * kStations;
    return (rows + leaves - 1) / leaves;
}

/// A month of each of the 8 lines as rows on the server, straight into its tables.
bool FillServer(const BenchServer& server, const QString& database, qint64 rows)
{
    const qint64 perLeaf = ServerRowsPerLeaf(rows);
    // The listed values as the store packs them, with marks of the serial's and the device's width.
    ListedValues v;
    const QString serialMark(RowSerial(1, kRowMonth, 1, 0).size(), QLatin1Char('#'));
    const QString deviceMark(8, QLatin1Char('^'));
    v[kValueIndex] = serialMark;
    v[kValueResult] = QStringLiteral("IO");
    v[kValueTime] = QStringLiteral("15.04.2025 10:00:00");
    v[kValueComponent] = QStringLiteral("C1");
    v[kValueBatch] = QStringLiteral("B1");
    v[kValueProgramName] = QStringLiteral("Rivet");
    v[kValueProgramNo] = QStringLiteral("2");
    v[kValueDevice] = deviceMark;
    v[kValueCaption] = QStringLiteral("Press");
    v[kValueGroupCaption] = QStringLiteral("Left");
    const QString listed = PackListedValues(v);
    const int month = kRowMonth.year() * 100 + kRowMonth.month();
    const QString first = kRowMonth.toString(Qt::ISODate);
    const QString last = kRowMonth.addDays(kRowDays - 1).toString(Qt::ISODate);
    // The month's rows go into a table of their own that becomes the month's partition once it is
    // full: its indexes (the store's, as the partitioned table asks for them) are made once over all of
    // its rows then, which takes a fraction of the time that keeping nine indexes while 10^7 rows go
    // in takes. The check of the month's days lets the attach skip its scan of the rows.
    const QString table = QStringLiteral("protocols_%1").arg(month);
    const qint64 low = static_cast<qint64>(month) * 100;
    const qint64 high = low + 100;
    QStringList sql = {QStringLiteral("SET maintenance_work_mem = '512MB'"),
                       QStringLiteral("CREATE TABLE %1 (LIKE protocols INCLUDING DEFAULTS)").arg(table),
                       QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %1_days CHECK (day >= %2 AND day < %3)")
                           .arg(table)
                           .arg(low)
                           .arg(high)};
    for (int l = 1; l <= kLines; ++l) {
        sql << QStringLiteral("INSERT INTO folders (line, path, day, modified, changed, stamp_state, files, unreadable, "
                              "data_version) SELECT 'line%1', to_char(d, 'YYYY/MMDD') || '/St' || lpad(s::text, 2, '0'), "
                              "to_char(d, 'YYYYMMDD')::int, 0, 0, 0, %2, 0, %6 FROM generate_series('%3'::date, '%4'::date, "
                              "'1 day') d, generate_series(1, %5) s")
                   .arg(l)
                   .arg(perLeaf)
                   .arg(first, last)
                   .arg(kStations)
                   .arg(kCycleDataVersion);
    }
    // Every line's rows in one statement: the line's number is the end of its name.
    const QString serial = QStringLiteral("'L' || substr(f.line, 5) || '-' || f.day || '-' || right(f.path, 2) || '-' || "
                                          "lpad(k::text, 5, '0')");
    const QString device = QStringLiteral("(30000000 + right(f.path, 2)::int)::text");
    sql << QStringLiteral("INSERT INTO %9 (folder_id, name, kind, day, state, size, modified, changed, result, "
                          "component, batch, part_serial, program_name, device, caption, listed) "
                          "SELECT f.id, 'B1~' || %1 || '@' || %2 || '.qpo', 0, f.day, 0, 2048, 0, 0, 'IO', 'C1', "
                          "'B1', %1, 'Rivet', %2, 'Press', replace(replace('@LISTED@', '%3', %1), '%4', %2) "
                          "FROM folders f, generate_series(0, %5) k WHERE f.line LIKE 'line_' AND f.day BETWEEN %6 "
                          "AND %7")
               .arg(serial, device, serialMark, deviceMark)
               .arg(perLeaf - 1)
               .arg(month * 100 + 1)
               .arg(month * 100 + kRowDays)
               .arg(table)
               .replace(QStringLiteral("@LISTED@"), listed);
    sql << QStringLiteral("ALTER TABLE protocols ATTACH PARTITION %1 FOR VALUES FROM (%2) TO (%3)")
               .arg(table)
               .arg(low)
               .arg(high)
        << QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %1_days").arg(table)
        // The month's other tables (its cycles as data) as the store makes them.
        << QStringLiteral("SELECT store_make_month(%1, %2, %3)").arg(month).arg(low).arg(high)
        << QStringLiteral("ANALYZE");
    std::fprintf(stderr, "writing %lld rows of %d lines into the server...\n",
                 static_cast<long long>(perLeaf * kLines * kRowDays * kStations), kLines);
    QElapsedTimer took;
    took.start();
    const bool ok = server.exec(database, sql);
    std::fprintf(stderr, "the rows written in %.0f s\n", static_cast<double>(took.elapsed()) / 1000.0);
    return ok;
}

/// (d) One part serial over 8 lines on the server against one line's month on SQLite.
void MeasureSearch(const BenchServer& server, const QString& database, const QString& tmp, qint64 rows)
{
    const QDate rowLast = kRowMonth.addDays(kRowDays - 1);
    // The baseline: one line's share of the rows in a store in a file.
    const qint64 lineRows = rows / kLines;
    double sqliteMs = -1;
    int32_t sqliteHits = 0;
    ResultStore& store = ResultStore::instance();
    if (EnsureRows(lineRows)) {
        const QString rowsRoot = RowsRoot(lineRows);
        store.startWith(ConfigOf(rowsRoot, QString()), false);
        const qint64 perLeaf = (lineRows + kRowDays * kStations - 1) / (kRowDays * kStations);
        const QString serial =
            QStringLiteral("P%1").arg(perLeaf * kStations * (kRowDays / 2) + 17, 8, 10, QLatin1Char('0'));
        Search(rowsRoot, kRowMonth, rowLast, QStringLiteral("*"), serial, kResultBoth);
        std::vector<double> ms;
        for (int i = 0; i < 5; ++i) {
            const Outcome o = Search(rowsRoot, kRowMonth, rowLast, QStringLiteral("*"), serial, kResultBoth);
            ms.push_back(o.ms);
            sqliteHits = o.hits;
        }
        sqliteMs = Median(ms);
        store.stop();
    }
    // The server's month of 8 lines, searched by a line of its own whose data folder holds nothing.
    double serverMs = -1;
    int32_t serverHits = 0;
    // The line's writer makes the schema where there is none yet.
    const QString root = tmp + QStringLiteral("/search/Data");
    QDir().mkpath(root);
    store.startWith(ServerConfig(root, QStringLiteral("search")), true, false);
    const bool made = store.writer() && RunEventsUntil([&] { return store.writer()->idle(); }, 60000);
    if (made && FillServer(server, database, rows)) {
        const QString serial = RowSerial(5, kRowMonth.addDays(14), 17, ServerRowsPerLeaf(rows) / 2);
        Search(root, kRowMonth, rowLast, QStringLiteral("*"), serial, kResultBoth, false, QStringLiteral("*"));
        std::vector<double> ms;
        for (int i = 0; i < 5; ++i) {
            const Outcome o = Search(root, kRowMonth, rowLast, QStringLiteral("*"), serial, kResultBoth, false,
                                     QStringLiteral("*"));
            ms.push_back(o.ms);
            serverHits = o.hits;
        }
        serverMs = Median(ms);
    }
    store.stop();
    std::printf("one part serial: %.2f ms over %lld rows of %d lines on the server (%d hit(s)), %.2f ms over %lld rows "
                "asked of one line on SQLite (%d hit(s))\n",
                serverMs, static_cast<long long>(rows), kLines, serverHits, sqliteMs, static_cast<long long>(lineRows),
                sqliteHits);
    Goal("search for one part serial over 8 lines x a month on the server (SQLite, one line: baseline)",
         serverHits == 1 && sqliteHits == 1 ? serverMs : -1, "ms", "<=", 100);
}

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool child = argc == 6 && QByteArray(argv[1]) == kChildOption;
    QTemporaryDir settings;
    if (!child)
        qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    QApplication app(argc, argv);
    sub_SystemInitPaths();
    intTextOffset() = kTextOffsetEnglish;
    if (child)
        return RunLine(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt(), QString::fromLocal8Bit(argv[4]),
                       QString::fromLocal8Bit(argv[5]));

    bool smoke = qEnvironmentVariableIntValue("TORMELLE_BENCH_SERVER_SMOKE") != 0;
    for (int i = 1; i < argc; ++i)
        smoke = smoke || QByteArray(argv[i]) == "--smoke";
    const auto setting = [](const char* name, qint64 value) {
        return qEnvironmentVariableIsSet(name) ? qEnvironmentVariable(name).toLongLong() : value;
    };
    const int linesSeconds = static_cast<int>(setting("TORMELLE_BENCH_SERVER_LINES_S", smoke ? 5 : 60));
    const int cpuSeconds = static_cast<int>(setting("TORMELLE_BENCH_SERVER_CPU_S", smoke ? 5 : 30));
    const int upSeconds = smoke ? 3 : 20;
    const int pausedSeconds = static_cast<int>(setting("TORMELLE_BENCH_SERVER_PAUSE_S", smoke ? 5 : 60));
    const qint64 rows = setting("TORMELLE_BENCH_SERVER_ROWS", smoke ? 80'000 : 10'000'000);

    const BenchServer server;
    if (!server.started())
        return 1;
    // A role of the store's own, its password in a password file of this run's own.
    const QString database = QStringLiteral("bench_store");
    QTemporaryDir tmp;
    if (!server.makeStoreRole(database, tmp.path()))
        return 1;
    CountNotices();

    // TORMELLE_BENCH_SERVER_PARTS names the parts to run ("bc": the line's CPU and the pause); all by default.
    const QByteArray parts = qEnvironmentVariableIsSet("TORMELLE_BENCH_SERVER_PARTS")
                                 ? qgetenv("TORMELLE_BENCH_SERVER_PARTS")
                                 : QByteArray("abcd");
    if (parts.contains('a'))
        MeasureLines(server, database, tmp.path(), linesSeconds);
    if (parts.contains('b'))
        MeasureCpu(tmp.path(), cpuSeconds);
    if (parts.contains('c'))
        MeasurePause(server, database, tmp.path(), upSeconds, pausedSeconds);
    if (parts.contains('d'))
        MeasureSearch(server, database, tmp.path(), rows);
    return 0;
}
