/*
 * Builds a results store of generated rows in an SQLite file and marks it complete, so later runs
 * reuse it. Search times the protocol search over such a data folder and returns time, hits and
 * row texts as an Outcome. A separate path goes through shared records: PrepareWriter fills the
 * device, station and cycle data, then WriteProtocol changes a few of those fields and hands them
 * to the writer. The wait helpers keep the Qt event loop running meanwhile, and a negative figure
 * marks a failed measurement until Goal reports it as not measured.
 */
#pragma once
// What the benchmarks of the results store share: the month of one line's rows written straight into a
// store in a file (kept in the temporary folder between runs), a short cycle protocol written by the
// program's writer, the protocol search as the window runs it, and the event loop waits.

#include "support/BenchGoals.h"

#include "cycledata/modMeasureProtocol.h"
#include "platform/PlatformFiles.h"
#include "protocols/ProtocolRowModel.h"
#include "protocols/modProtocolSearch.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "records/MeasCycleData.h"
#include "records/MeasStationState.h"
#include "resultstore/ProtocolListedValues.h"
#include "resultstore/ResultStoreEngine.h"
#include "resultstore/ResultStoreMigrations.h"
#include "resultstore/modResultStore.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <sys/resource.h>

namespace tormelle::storebench {

// 30 days of 32 stations make 960 leaf folders. April, the month of the rows, has exactly 30 days,
// so counting days from its first stays within the month.
inline constexpr int kRowDays = 30;
inline constexpr int kStations = 32;
inline const QDate kFileMonth(2025, 3, 1);
inline const QDate kRowMonth(2025, 4, 1);
inline const char* const kTreeVersion = "result-store bench 2";
/// The files' tree: each file with its own checksum.
inline const char* const kFilesTreeVersion = "result-store bench files 3";
/// The rows' tree: the searched part serial's file is there (the search looks at the files of the rows
/// it lists).
inline const char* const kRowsTreeVersion = "result-store rows 3";

// The row or file count is part of the folder name, so trees of different sizes stay side by side.
// The completion marker lies beside "Data", not in it, and so is no part of the searched tree.
inline QString Root() { return QDir::tempPath() + QStringLiteral("/tormelle-bench-result-store"); }
inline QString FilesRoot(qint64 n) { return Root() + QStringLiteral("/files-%1/Data").arg(n); }
inline QString RowsRoot(qint64 n) { return Root() + QStringLiteral("/rows-%1/Data").arg(n); }

// User plus system time of the calling thread alone (RUSAGE_THREAD is Linux-specific); work done
// on other threads is not in it. The figure is a running total, so a cost is the difference of two
// calls.
inline double ThreadCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
           + static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

inline void RunEventsFor(int ms)
{
    // A nested loop: other timers and queued slots of this thread run during the wait, so a
    // caller's state may change before it returns. The precise timer keeps short waits from being
    // stretched by Qt's coarse timer rounding.
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Returns true as soon as the condition holds, or false after about ms milliseconds. The condition
// is tested before the clock, so one met during the last slice still counts, and one that holds at
// the start returns without running any events.
inline bool RunEventsUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        // Short slices bound how late the condition is noticed; a handler that runs longer than 5
        // ms delays both tests.
        RunEventsFor(5);
    }
    return true;
}

// Takes its own copy because it sorts. For an even count it returns the upper of the two middle
// values, so 1, 2, 3, 4 gives 3; an empty list gives -1, which Goal reports as not measured.
inline double Median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// True only if the marker's whole content equals the version text. Changing a version constant
// therefore makes an existing tree count as incomplete, and a missing marker does the same.
inline bool Marked(const QString& folder, const char* version = kTreeVersion)
{
    QFile m(folder + QStringLiteral("/../complete"));
    return m.open(QIODevice::ReadOnly) && m.readAll() == version;
}

// To be called last, once the tree is whole; the data folder must exist by then, as the path leads
// through it.
inline void Mark(const QString& folder, const char* version = kTreeVersion)
{
    QFile m(folder + QStringLiteral("/../complete"));
    if (m.open(QIODevice::WriteOnly))
        m.write(version);
}

/// The row of the month's rows whose part serial the benchmarks search for (a day in the middle, the
/// first station), of perLeaf rows a leaf folder.
inline qint64 SearchedRow(qint64 perLeaf) { return perLeaf * kStations * (kRowDays / 2) + 17; }

inline QString DayPath(const QDate& d) { return d.toString(QStringLiteral("yyyy/MMdd")); }

/// The records of one station so that the protocol writer writes a short cycle protocol.
inline void PrepareWriter(const QString& dataFolder)
{
    // These records are shared by the whole process, so this replaces whatever settings and
    // station state were there.
    appSettings().strDataDir = dataFolder;
    appSettings().strUsername = QStringLiteral("Bench");
    DeviceSlot& d = deviceList().slot(0);
    d.strSerialNo = QStringLiteral("30000001");
    d.strCaption = QStringLiteral("Press 1");
    d.bytDataCollectIO = d.bytDataCollectNIO = 1;
    // The station arrays get their size here, before index 0 is written below.
    RedimMeasStationState(1);
    MeasStationState& st = measStationState();
    st.arrDevice(0) = 0;
    st.arrProgramNo(0) = 2;
    st.arrProgramName(0) = QStringLiteral("Rivet");
    st.arrDoneInGroup(0) = -1;
    st.arrDataBits(0) = 0x808 | 0x10000;
    MeasCycleData& c = measCycleData();
    c.sngKx = 0.01F;
    c.sngKy = 0.05F;
    constexpr int kPoints = 50;
    c.intPointCount = kPoints;
    c.intReceivedCount = kPoints;
    // The point arrays are indexed from 1, unlike the station arrays, and the loop below runs from
    // 1 to match.
    c.intRawX.redim(1, kPoints);
    c.intRawY.redim(1, kPoints);
    for (int i = 1; i <= kPoints; ++i) {
        c.intRawX(i) = static_cast<int16_t>(i * 5);
        // Scattered but repeatable values within -2000 to 2000, which fit 16 bits: i = 1 gives
        // 7919 % 4001 - 2000 = 1918, i = 2 gives 1835.
        c.intRawY(i) = static_cast<int16_t>(((i * 7919) % 4001) - 2000);
    }
}

/// Writes one cycle protocol by the program's writer (the store hears of it when it is on).
inline bool WriteProtocol(const QString& path, const QString& component, const QString& batch, const QString& serial,
                   bool good)
{
    // Needs PrepareWriter first: only the fields that differ between protocols are set here, and
    // the rest, points included, come from the shared records. The time text is the same for each
    // call, whatever day the path names.
    MeasStationState& st = measStationState();
    st.arrComponent(0) = component;
    st.arrCharge(0) = batch;
    st.arrPartSerial(0) = serial;
    measCycleData().strResult = good ? QStringLiteral("IO") : QStringLiteral("NIO");
    return fkt_MeasureWriteMeasDataFile(0, 0, path, QStringLiteral("01.03.2025 10:00:00"), kProtocolStyleMeasMode, 0)
           == kProtocolWritten;
}

/// A month of one line as rows of a store, straight into its tables (the leaf folders are there, empty,
/// and the store keeps their stamps, settled).
inline bool EnsureRows(qint64 n)
{
    const QString root = RowsRoot(n);
    if (Marked(root, kRowsTreeVersion))
        return true;
    // A tree without the right marker may be half written or of another version, so its whole
    // folder goes, old marker included.
    QDir(root + QStringLiteral("/..")).removeRecursively();
    QDir().mkpath(root);
    std::fprintf(stderr, "writing %lld rows into a store below %s (once)...\n", static_cast<long long>(n), qPrintable(root));
    // Rounded up, so that at least n rows are written: n = 1,000,000 gives 1042 rows a folder.
    const qint64 perLeaf = (n + kRowDays * kStations - 1) / (kRowDays * kStations);
    const std::unique_ptr<ResultStoreEngine> engine = MakeResultStoreEngine(StoreEngineKind::Sqlite);
    const QString name = QStringLiteral("bench-rows");
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(ResultStoreFilePath(root));
        if (!db.open())
            return false;
        QSqlQuery q(db);
        // A failing statement is printed and clears ok, but does not stop the statements after it;
        // the row loops and the final mark look at ok.
        const auto exec = [&](const QString& sql) {
            if (!q.exec(sql)) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
                ok = false;
            }
        };
        // Speed over durability while loading: there is no rollback journal and no syncing, and
        // the negative cache size counts KiB, about 1 GB. A broken load needs no recovery, since
        // without the marker the next call starts anew.
        exec(QStringLiteral("PRAGMA journal_mode=OFF"));
        exec(QStringLiteral("PRAGMA synchronous=OFF"));
        exec(QStringLiteral("PRAGMA cache_size=-1000000"));
        QStringList indexes;
        // The schema as the program's migrations make it; the search's indexes made after the rows.
        for (const StoreMigration& step : StoreMigrationsIn(engine->migrationsFolder())) {
            // Stopping at the first newer step relies on the steps coming in ascending version
            // order.
            if (step.version > kResultStoreSchemaVersion)
                break;
            for (const QString& s : step.statements) {
                // The prefix must match the migrations' text exactly. An index worded differently
                // is made at once and then kept up to date with each inserted row, which slows the
                // load but leaves the same schema.
                if (s.startsWith(QStringLiteral("CREATE INDEX IF NOT EXISTS protocols_")))
                    indexes << s;
                else
                    exec(s);
            }
        }
        exec(QStringLiteral("INSERT INTO store_version (version) VALUES (%1)").arg(kResultStoreSchemaVersion));
        exec(QStringLiteral("PRAGMA user_version = %1").arg(kResultStoreSchemaVersion));
        exec(QStringLiteral("INSERT INTO store_meta (line, name, value) VALUES ('', 'store_line', 'bench')"));
        // One transaction around all inserts, so that SQLite does not commit after each statement.
        exec(QStringLiteral("BEGIN"));
        QSqlQuery folder(db);
        folder.prepare(QStringLiteral("INSERT INTO folders (id, line, path, day, modified, changed, stamp_state, files, "
                                      "unreadable, data_version) VALUES (?, 'bench', ?, ?, ?, ?, 0, ?, 0, %1)")
                           .arg(kCycleDataVersion));
        QSqlQuery day(db);
        day.prepare(QStringLiteral("INSERT INTO days (line, day, build_run) VALUES ('bench', ?, 0)"));
        // Each row binds 10 values, so a statement binds 400, well below SQLite's long-standing
        // default limit of 999 parameters.
        constexpr int kRowsPerStatement = 40;
        QString sql = QStringLiteral("INSERT INTO protocols (folder_id, name, kind, day, state, size, modified, changed, "
                                     "result, component, batch, part_serial, program_name, device, caption, listed) "
                                     "VALUES ");
        for (int r = 0; r < kRowsPerStatement; ++r)
            sql += (r ? QStringLiteral(", ") : QString())
                   + QStringLiteral("(?, ?, 0, ?, 0, 2048, 0, 0, ?, ?, ?, ?, 'Rivet', ?, ?, ?)");
        QSqlQuery rows(db);
        rows.prepare(sql);
        qint64 row = 0;
        const qint64 searched = SearchedRow(perLeaf);
        // Rows go in by whole statements, so a folder's count is rounded up to a multiple of 40:
        // 1042 becomes 1080. The running row number therefore moves faster than perLeaf alone
        // would suggest.
        const qint64 inFolder = (perLeaf + kRowsPerStatement - 1) / kRowsPerStatement * kRowsPerStatement;
        // Folder ids start at 1, so 0 means that the searched row's folder has not been met.
        qint64 searchedFolder = 0;
        QString searchedName;
        EntryStamp searchedStamp;
        for (int d = 0; d < kRowDays && ok; ++d) {
            const QDate date = kRowMonth.addDays(d);
            // The date as one number that sorts by day: 1 April 2025 becomes 20250401.
            const int dayNumber = date.year() * 10000 + date.month() * 100 + date.day();
            day.addBindValue(dayNumber);
            ok = ok && day.exec();
            for (int s = 0; s < kStations && ok; ++s) {
                // Unique across the month, from 1 to 960; the rows below refer to their folder by
                // it.
                const qint64 id = static_cast<qint64>(d) * kStations + s + 1;
                const QString path = DayPath(date) + QStringLiteral("/St%1").arg(s + 1, 2, 10, QLatin1Char('0'));
                QDir().mkpath(root + QLatin1Char('/') + path);
                // At this point row is the folder's first row number, so the test holds for
                // exactly one folder. Because of the rounding it need not be the one that day and
                // station suggest: for n = 1,000,000 the searched row is 500177, and 500177 / 1080
                // gives folder index 463, which is day index 14 and station St16.
                if (row <= searched && searched < row + inFolder) {
                    // The searched row's file is there, with the stamp its row keeps (the folder's
                    // stamp taken after it): the search finds its file unchanged.
                    searchedFolder = id;
                    searchedName = QStringLiteral("B%1~P%2@%3.qpo")
                                       .arg(searched % 500)
                                       .arg(searched, 8, 10, QLatin1Char('0'))
                                       .arg(30000001 + s);
                    QFile f(root + QLatin1Char('/') + path + QLatin1Char('/') + searchedName);
                    if (!f.open(QIODevice::WriteOnly) || f.write("[BASIC]\r\nResult=IO\r\n") < 0)
                        ok = false;
                    f.close();
                    ok = ok && PlatformEntryStamp(f.fileName(), &searchedStamp);
                }
                EntryStamp stamp;
                PlatformEntryStamp(root + QLatin1Char('/') + path, &stamp);
                folder.addBindValue(id);
                folder.addBindValue(path);
                folder.addBindValue(dayNumber);
                folder.addBindValue(stamp.modified);
                folder.addBindValue(stamp.changed);
                folder.addBindValue(perLeaf);
                ok = ok && folder.exec();
                const QString device = QString::number(30000001 + s);
                const QString caption = QStringLiteral("Press %1").arg(s + 1);
                // Steps by whole statements, since the prepared insert needs all 40 rows bound
                // each time.
                for (qint64 k = 0; k < perLeaf && ok; k += kRowsPerStatement) {
                    for (int r = 0; r < kRowsPerStatement; ++r, ++row) {
                        ListedValues v;
                        v[kValueIndex] = QStringLiteral("P%1").arg(row, 8, 10, QLatin1Char('0'));
                        // One row in ten is NIO. The searched row is among them: its number is 480
                        // times perLeaf plus 17 and so ends in 7.
                        v[kValueResult] = row % 10 == 7 ? QStringLiteral("NIO") : QStringLiteral("IO");
                        v[kValueTime] = date.toString(QStringLiteral("dd.MM.yyyy 10:00:00"));
                        v[kValueComponent] = QStringLiteral("C%1").arg(s % 8 + 1);
                        v[kValueBatch] = QStringLiteral("B%1").arg(row % 500);
                        v[kValueProgramName] = QStringLiteral("Rivet");
                        v[kValueProgramNo] = QStringLiteral("2");
                        v[kValueDevice] = device;
                        v[kValueCaption] = caption;
                        v[kValueGroupCaption] = QStringLiteral("Left");
                        // Values are bound by position, so these ten calls must keep the order of
                        // the placeholders in the insert.
                        rows.addBindValue(id);
                        rows.addBindValue(QStringLiteral("B%1~%2@%3.qpo").arg(row % 500).arg(v[kValueIndex], device));
                        rows.addBindValue(dayNumber);
                        rows.addBindValue(v[kValueResult]);
                        rows.addBindValue(v[kValueComponent]);
                        rows.addBindValue(v[kValueBatch]);
                        rows.addBindValue(v[kValueIndex]);
                        rows.addBindValue(device);
                        rows.addBindValue(caption);
                        // The packed values repeat several of the columns bound above; both are
                        // taken from v so that they agree.
                        rows.addBindValue(PackListedValues(v));
                    }
                    if (!rows.exec()) {
                        std::fprintf(stderr, "rows: %s\n", qPrintable(rows.lastError().text()));
                        ok = false;
                    }
                }
            }
        }
        // The rows went in with size 2048 and zero stamps; the searched one now gets the real
        // figures of its file.
        QSqlQuery searchedRow(db);
        searchedRow.prepare(QStringLiteral("UPDATE protocols SET size = ?, modified = ?, changed = ? "
                                           "WHERE folder_id = ? AND name = ?"));
        searchedRow.addBindValue(searchedStamp.size);
        searchedRow.addBindValue(searchedStamp.modified);
        searchedRow.addBindValue(searchedStamp.changed);
        searchedRow.addBindValue(searchedFolder);
        searchedRow.addBindValue(searchedName);
        // Exactly one row must change, which also proves that the two places building the name
        // agree. With n = 0 no folder matches, so the result is false.
        ok = ok && searchedFolder != 0 && searchedRow.exec() && searchedRow.numRowsAffected() == 1;
        searchedRow.finish();
        exec(QStringLiteral("COMMIT"));
        std::fprintf(stderr, "indexing %lld rows...\n", static_cast<long long>(row));
        for (const QString& s : indexes)
            exec(s);
        // Gathers the statistics SQLite's query planner uses to choose among the indexes just
        // made.
        exec(QStringLiteral("ANALYZE"));
        // Has to follow the COMMIT, as the mode cannot change to WAL inside a transaction. WAL is
        // recorded in the database file, so later connections open it that way.
        exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        folder.finish();
        day.finish();
        rows.finish();
        q.finish();
        db.close();
    }
    // The inner block has ended, so no database or query object still holds the connection; Qt
    // warns and the queries stop working if one does.
    QSqlDatabase::removeDatabase(name);
    if (ok)
        Mark(root, kRowsTreeVersion);
    return ok;
}

/// The cycles a store holds as data (-1 when it cannot be read): a file read as data gives one.
inline qint64 StoredCycles(const QString& root)
{
    const QString name = QStringLiteral("bench-cycles");
    qint64 n = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(ResultStoreFilePath(root));
        // Read-only also means that a missing store is not created by the open; it fails and the
        // count stays -1.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT count(*) FROM cycles")) && q.next())
                n = q.value(0).toLongLong();
            q.finish();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return n;
}

inline ResultStoreConfig ConfigOf(const QString& root, const QString& line)
{
    ResultStoreConfig c;
    c.dataFolder = root;
    c.databasePath = ResultStoreFilePath(root);
    c.line = line;
    return c;
}

// What one Search call gives: ms is wall-clock time, and rows stays empty unless the caller asked
// to keep them.
struct Outcome {
    double ms = 0;
    int32_t hits = 0;
    int32_t storeFolders = 0;
    QList<QStringList> rows;
};

inline Outcome Search(const QString& root, const QDate& from, const QDate& to, const QString& charge, const QString& serial,
               int16_t result, bool keepRows = false, const QString& lines = QString())
{
    ProtocolRowModel rows;
    rows.setHeaders(ProtocolSearchSingleHeaders());
    ProtocolSearchSink sink;
    sink.lines = lines;
    // The search gets a copy, so the caller's root stays as it is.
    QString r = root;
    // Pads with zeros to a fixed width, so March becomes "03".
    const auto part = [](int v, int w) { return QStringLiteral("%1").arg(v, w, 10, QLatin1Char('0')); };
    // The clock starts after the model and sink are set up and is read before any row texts are
    // copied, so ms covers the search call alone.
    QElapsedTimer t;
    t.start();
    Outcome o;
    o.hits = fkt_FileProtocolSearch(r, part(from.year(), 4), part(from.month(), 2), part(from.day(), 2),
                                    part(to.year(), 4), part(to.month(), 2), part(to.day(), 2), QStringLiteral("*"),
                                    charge, serial, result, QStringLiteral("*"), QStringLiteral("*"), QStringLiteral("*"),
                                    kStationByName, rows, sink);
    o.ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    o.storeFolders = sink.storeFolders;
    if (keepRows)
        for (int i = 0; i < rows.count(); ++i)
            o.rows << rows.rowTexts(i);
    return o;
}

inline void Goal(const char* what, double figure, const char* unit, const char* comparison, double limit)
{
    // Zero counts as a real measurement; only a negative figure is reported as missing.
    if (figure < 0)
        bench::ReportGoalNotMeasured(what, comparison, limit);
    else
        bench::ReportGoal(what, figure, unit, comparison, limit);
}

}  // namespace tormelle::storebench
