/*
 * Reads one named value of many cycles from the result store and holds it as a ValueSeries: a
 * vector for each column, one shared block for the file names, and small tables of folders and
 * sources that the rows point into by index. ReadValueSeries builds a single statement and runs it
 * through SQLite's own calls, libpq's own calls or the Qt driver, whichever the connection and the
 * build allow; each path fills the same columns, and the folders' lines and paths follow in
 * further statements. ReadSeriesChoices lists, under the same conditions on the cycles, what a
 * query can be narrowed to. ResultStoreSeriesReader runs posted work piece by piece on its own
 * thread, which opens, uses and closes the store connection there, and hands what each piece
 * returns to the thread of its context object.
 */
#include "resultstore/ResultStoreSeries.h"

#include "resultstore/ResultStoreDb.h"
#include "resultstore/ResultStoreEngine.h"

#include <QLibrary>
#include <QMetaObject>
#include <QDate>
#include <QTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <QSet>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

#if !defined(Q_OS_WIN)
#include <cerrno>
#include <poll.h>
#endif
#include <utility>

#if defined(TORMELLE_SERIES_SQLITE_DIRECT)
#include <sqlite3.h>
#endif

namespace tormelle {

namespace {

/// The days a time range's cycles may lie in (a folder's day is the local date: a day either side).
std::pair<int32_t, int32_t> DaysAround(const QDateTime& fromUtc, const QDateTime& toUtc)
{
    // Days are compared as plain numbers: 29 February 2024 becomes 2024 * 10000 + 2 * 100 + 29 =
    // 20240229, so their order as numbers is their order in time.
    const auto day = [](const QDate& d) { return d.year() * 10000 + d.month() * 100 + d.day(); };
    // An open end becomes 0 or 99991231, so the day condition always has two bounds. A start of
    // 2024-03-01 10:00 UTC gives 20240229 as first day; the wider day range lets no wrong cycle
    // in, as the exact instants are tested as well.
    return {fromUtc.isValid() ? day(fromUtc.toUTC().date().addDays(-1)) : 0,
            toUtc.isValid() ? day(toUtc.toUTC().date().addDays(1)) : 99991231};
}

// Converted to UTC first, because the text carries no zone and is compared with the taken_utc
// column.
QString InstantText(const QDateTime& t) { return t.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")); }

/// The conditions on the cycles (alias c) and their folders (alias f) of lines in a time range, with
/// their bound values in order.
struct Where {
    QString sql;
    // Must stay in the order of the question marks in sql, since each way of running the statement
    // binds by position. Whoever adds a condition with a mark adds its value at once.
    QVariantList binds;
    void add(const QString& condition) { sql += QStringLiteral(" AND ") + condition; }
    void in(const QString& column, const QStringList& values)
    {
        // An empty list means no narrowing. It adds no condition, as an IN with nothing in its
        // brackets would not be a usable one.
        if (values.isEmpty())
            return;
        // One mark for each value: the lines A and B give " AND f.line IN (?,?)" and two bound
        // values.
        QStringList marks;
        for (const QString& v : values) {
            marks << QStringLiteral("?");
            binds << v;
        }
        add(column + QStringLiteral(" IN (") + marks.join(QLatin1Char(',')) + QLatin1Char(')'));
    }
};

Where CycleConditions(const QString& instantMark, const QStringList& lines, const QDateTime& fromUtc,
                      const QDateTime& toUtc)
{
    Where w;
    const auto [firstDay, lastDay] = DaysAround(fromUtc, toUtc);
    // Cycles without an instant are left out here, so the readers never have to turn a null time
    // into a number.
    w.sql = QStringLiteral(" WHERE c.kind = 'cycle' AND c.taken_utc IS NOT NULL AND c.day BETWEEN ? AND ?");
    w.binds << firstDay << lastDay;
    if (fromUtc.isValid()) {
        // instantMark must bring exactly one question mark, as exactly one value is bound for it.
        // The start belongs to the range.
        w.add(QStringLiteral("c.taken_utc >= ") + instantMark);
        w.binds << InstantText(fromUtc);
    }
    if (toUtc.isValid()) {
        // The end does not belong to the range, so two ranges that meet at an instant never both
        // give the cycle taken at it.
        w.add(QStringLiteral("c.taken_utc < ") + instantMark);
        w.binds << InstantText(toUtc);
    }
    // Names alias f only when there are lines to narrow by. ReadValueSeries relies on this when it
    // leaves the folders table out of its statement.
    w.in(QStringLiteral("f.line"), lines);
    return w;
}

#if defined(TORMELLE_SERIES_SQLITE_DIRECT)
/// The database library's own connection under a Qt connection to SQLite (null for any other).
sqlite3* SqliteOf(const QSqlDatabase& db)
{
    const QSqlDriver* driver = db.driver();
    if (!driver)
        return nullptr;
    const QVariant handle = driver->handle();
    // The driver hands its connection as a variant whose type name tells which library it belongs
    // to. The name must be tested before the cast below, which reads the variant's bytes as a
    // pointer.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    // The variant holds the pointer itself, so its data is read as a pointer to a pointer. The
    // connection stays the driver's and must not be closed here.
    return *static_cast<sqlite3* const*>(handle.constData());
}
#endif

#if !defined(Q_OS_WIN)
/// The few calls of libpq that a series' read on a server makes, taken from the libpq the driver
/// loaded (each null when there is none to reach). Its results as opaque pointers.
struct Pq {
    using Exec = void* (*)(void*, const char*);
    using ExecParams = void* (*)(void*, const char*, int, const unsigned*, const char* const*, const int*, const int*,
                                 int);
    using Status = int (*)(const void*);
    using Count = int (*)(const void*);
    using Value = char* (*)(const void*, int, int);
    using Length = int (*)(const void*, int, int);
    using IsNull = int (*)(const void*, int, int);
    using Clear = void (*)(void*);
    using Message = char* (*)(const void*);
    using Send = int (*)(void*, const char*);
    using SendParams = int (*)(void*, const char*, int, const unsigned*, const char* const*, const int*, const int*,
                               int);
    using Socket = int (*)(const void*);
    using Consume = int (*)(void*);
    using Busy = int (*)(void*);
    using Next = void* (*)(void*);
    using SingleRow = int (*)(void*);
    Exec exec = nullptr;
    ExecParams execParams = nullptr;
    Status status = nullptr;
    Count tuples = nullptr;
    Value value = nullptr;
    Length length = nullptr;
    IsNull isNull = nullptr;
    Clear clear = nullptr;
    Message message = nullptr;
    Send send = nullptr;
    SendParams sendParams = nullptr;
    Socket socket = nullptr;
    Consume consume = nullptr;
    Busy busy = nullptr;
    Next next = nullptr;
    SingleRow singleRow = nullptr;
    bool ok() const
    {
        // Holds the calls that NextResult and the server path of ReadValueSeries make. A call
        // newly used there must be added here too, or it could be called while null.
        return status && tuples && value && length && isNull && clear && message && sendParams && socket && consume
               && busy && next && singleRow;
    }
};

const Pq& PqCalls()
{
    // Looked up once for the whole process, as the initialisation of a local static runs once even
    // when several threads arrive together.
    static const Pq pq = [] {
        Pq p;
        for (const QString& name : {QStringLiteral("pq"), QStringLiteral("libpq")}) {
            // The library is asked for under its version number first and then without one, since
            // an installation may offer only the numbered name.
            for (QLibrary* lib : {new QLibrary(name, 5), new QLibrary(name)}) {
                p.exec = reinterpret_cast<Pq::Exec>(lib->resolve("PQexec"));
                p.execParams = reinterpret_cast<Pq::ExecParams>(lib->resolve("PQexecParams"));
                p.status = reinterpret_cast<Pq::Status>(lib->resolve("PQresultStatus"));
                p.tuples = reinterpret_cast<Pq::Count>(lib->resolve("PQntuples"));
                p.value = reinterpret_cast<Pq::Value>(lib->resolve("PQgetvalue"));
                p.length = reinterpret_cast<Pq::Length>(lib->resolve("PQgetlength"));
                p.isNull = reinterpret_cast<Pq::IsNull>(lib->resolve("PQgetisnull"));
                p.clear = reinterpret_cast<Pq::Clear>(lib->resolve("PQclear"));
                p.message = reinterpret_cast<Pq::Message>(lib->resolve("PQresultErrorMessage"));
                p.send = reinterpret_cast<Pq::Send>(lib->resolve("PQsendQuery"));
                p.sendParams = reinterpret_cast<Pq::SendParams>(lib->resolve("PQsendQueryParams"));
                p.socket = reinterpret_cast<Pq::Socket>(lib->resolve("PQsocket"));
                p.consume = reinterpret_cast<Pq::Consume>(lib->resolve("PQconsumeInput"));
                p.busy = reinterpret_cast<Pq::Busy>(lib->resolve("PQisBusy"));
                p.next = reinterpret_cast<Pq::Next>(lib->resolve("PQgetResult"));
                p.singleRow = reinterpret_cast<Pq::SingleRow>(lib->resolve("PQsetSingleRowMode"));
                delete lib;  // the library stays loaded (the driver holds it)
                if (p.ok())
                    return p;
            }
        }
        // With nothing found every pointer stays null, ok() is false and the read of a server goes
        // through the Qt driver.
        return Pq();
    }();
    return pq;
}

/// libpq's connection under a Qt connection to a server (null for any other).
void* PgConnectionOf(const QSqlDatabase& db)
{
    const QSqlDriver* driver = db.driver();
    if (!driver)
        return nullptr;
    const QVariant handle = driver->handle();
    // Both names stand for one type: PGconn is libpq's other name for its struct pg_conn, and
    // which of them the variant reports depends on how the type was registered.
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<void* const*>(handle.constData());
}

/// The next result of the statement sent (null after the last), its answer waited for at most
/// `limitMs` at a time (a server that is paused answers nothing, and nothing else ends such a wait);
/// `lost` set when none came in time or the connection failed. The caller clears it.
void* NextResult(const Pq& pq, void* pg, int limitMs, bool* lost)
{
    // Waits only while libpq lacks a complete result. Input that has already come in may hold
    // several results, and those are returned without polling.
    while (pq.busy(pg)) {
        pollfd look{pq.socket(pg), POLLIN, 0};
        const int n = ::poll(&look, 1, limitMs);
        // Poll gives 0 when the time is up. A wait cut short by a signal (EINTR) is no failure:
        // the loop asks again and waits anew with the full limit. The limit thus bounds each
        // silence and not the whole read, so a long result that keeps arriving is never cut off.
        if (n == 0 || (n < 0 && errno != EINTR) || (n > 0 && !pq.consume(pg))) {
            *lost = true;
            return nullptr;
        }
    }
    return pq.next(pg);
}
#endif

}  // namespace

// ---- the series held column by column ------------------------------------------------------------

QDateTime ValueSeries::takenUtc(size_t i) const
{
    return QDateTime::fromMSecsSinceEpoch(m_ms[i], QTimeZone::utc());
}

// The end is found by the zero byte and not by the next row's offset, because after reverse() the
// offsets no longer rise from row to row.
QByteArrayView ValueSeries::nameView(size_t i) const
{
    // Each name ends with a zero byte.
    const char* name = m_names.constData() + m_nameAt[i];
    return QByteArrayView(name, static_cast<qsizetype>(std::strlen(name)));
}

// Puts together the path that append() and the readers keep in two parts: the folder once in its
// table, the name for each row.
QString ValueSeries::file(size_t i) const
{
    return m_folders[m_folder[i]].path + QLatin1Char('/') + QString::fromUtf8(nameView(i));
}

ValueSeriesRow ValueSeries::row(size_t i) const
{
    // Makes a full row with texts of its own, which stays valid after the series is changed or
    // gone. Going over many rows is cheaper through the single columns.
    ValueSeriesRow r;
    r.cycleId = m_ids[i];
    r.takenUtc = takenUtc(i);
    r.value = m_values[i];
    r.good = good(i);
    r.line = line(i);
    r.file = file(i);
    const Source& s = source(i);
    r.stationSerial = s.stationSerial;
    r.stationCaption = s.stationCaption;
    r.unit = s.unit;
    r.lowerLimit = s.lowerLimit;
    r.upperLimit = s.upperLimit;
    return r;
}

qint64 ValueSeries::highestCycleId() const
{
    // The rows are ordered by time and not by id, so the last row need not have the highest one.
    // An empty series gives 0, which as afterCycleId sets no lower bound in ReadValueSeries.
    return m_ids.empty() ? 0 : *std::max_element(m_ids.begin(), m_ids.end());
}

// Replaces the whole object, so the folder and source tables and the remembered last indexes go
// together with the rows.
void ValueSeries::clear() { *this = ValueSeries(); }

void ValueSeries::reserve(size_t rows)
{
    // The columns must be of equal length at all times, as one index i reads across them. The name
    // block is not reserved here, since its size does not follow from the number of rows.
    m_ids.reserve(rows);
    m_ms.reserve(rows);
    m_values.reserve(rows);
    m_good.reserve(rows);
    m_folder.reserve(rows);
    m_source.reserve(rows);
    m_nameAt.reserve(rows);
}

uint32_t ValueSeries::folderIndex(const Folder& folder)
{
    // The same path may exist on several lines, so the line is part of what makes a folder.
    const auto same = [&](const Folder& f) { return f.path == folder.path && f.line == folder.line; };
    // Neighbouring rows often share a folder, so the last one found is tried before the table is
    // searched from its start. The size test covers a table that is still empty.
    if (m_lastFolder < m_folders.size() && same(m_folders[m_lastFolder]))
        return m_lastFolder;
    const auto it = std::find_if(m_folders.begin(), m_folders.end(), same);
    if (it == m_folders.end()) {
        m_folders.push_back(folder);
        m_lastFolder = static_cast<uint32_t>(m_folders.size() - 1);
    } else {
        m_lastFolder = static_cast<uint32_t>(it - m_folders.begin());
    }
    return m_lastFolder;
}

uint32_t ValueSeries::sourceIndex(const Source& source)
{
    // The limits count as part of the source: when a station's upper limit goes from 2.0 to 2.5,
    // the later rows get an entry of their own and the earlier ones keep the limit they were
    // measured against.
    const auto same = [&](const Source& s) {
        return s.stationSerial == source.stationSerial && s.stationCaption == source.stationCaption
               && s.unit == source.unit && s.lowerLimit == source.lowerLimit && s.upperLimit == source.upperLimit;
    };
    // As in folderIndex(), the source of the row before is tried first. Only a change of source
    // costs a search through the table.
    if (m_lastSource < m_sources.size() && same(m_sources[m_lastSource]))
        return m_lastSource;
    const auto it = std::find_if(m_sources.begin(), m_sources.end(), same);
    if (it == m_sources.end()) {
        m_sources.push_back(source);
        m_lastSource = static_cast<uint32_t>(m_sources.size() - 1);
    } else {
        m_lastSource = static_cast<uint32_t>(it - m_sources.begin());
    }
    return m_lastSource;
}

// Adds one entry to each column, so a new column needs its line here, in keepRows(), in reverse()
// and in each of the reading paths that fill the columns directly.
void ValueSeries::append(qint64 cycleId, qint64 takenMs, double value, int8_t good, const Folder& folder,
                         const Source& source, QByteArrayView name)
{
    m_ids.push_back(cycleId);
    m_ms.push_back(takenMs);
    m_values.push_back(value);
    m_good.push_back(good);
    m_folder.push_back(folderIndex(folder));
    m_source.push_back(sourceIndex(source));
    // The offset must be taken before the name is appended: "a.x" and then "bc.x" get 0 and 4, as
    // the first name takes three bytes and its zero byte.
    m_nameAt.push_back(static_cast<uint32_t>(m_names.size()));
    m_names.append(name);
    m_names.append('\0');
}

void ValueSeries::append(const ValueSeriesRow& r)
{
    // Splits at the last slash: "2024/0301/7/a.x" gives the folder "2024/0301/7" and the name
    // "a.x". Without a slash the index is -1, the folder is empty and mid(0) takes the whole text
    // as the name.
    const qsizetype slash = r.file.lastIndexOf(QLatin1Char('/'));
    // The judgement has three states in one byte: 1 good, 0 bad and -1 not known.
    append(r.cycleId, r.takenUtc.toMSecsSinceEpoch(), r.value, r.good ? (*r.good ? 1 : 0) : -1,
           Folder{r.line, slash < 0 ? QString() : r.file.left(slash)},
           Source{r.stationSerial, r.stationCaption, r.unit, r.lowerLimit, r.upperLimit},
           r.file.mid(slash + 1).toUtf8());
}

void ValueSeries::append(const ValueSeries& other)
{
    // The other series must not be this one: its size is read again on every pass and would grow
    // with each row added.
    reserve(size() + other.size());
    // The other's indexes mean nothing in this series' tables, so each row goes in with its folder
    // and source themselves, and append() finds or makes their place here.
    for (size_t i = 0; i < other.size(); ++i)
        append(other.m_ids[i], other.m_ms[i], other.m_values[i], other.m_good[i], other.m_folders[other.m_folder[i]],
               other.m_sources[other.m_source[i]], other.nameView(i));
}

// Rebuilds the series from the rows named, in the order given, which serves both for dropping rows
// and for sorting. Every entry must be below size().
void ValueSeries::keepRows(const std::vector<uint32_t>& order)
{
    ValueSeries kept;
    kept.reserve(order.size());
    // The tables are copied whole, even where no kept row uses an entry any more, so the rows'
    // folder and source indexes stay valid without renumbering.
    kept.m_folders = m_folders;
    kept.m_sources = m_sources;
    for (const uint32_t i : order) {
        kept.m_ids.push_back(m_ids[i]);
        kept.m_ms.push_back(m_ms[i]);
        kept.m_values.push_back(m_values[i]);
        kept.m_good.push_back(m_good[i]);
        kept.m_folder.push_back(m_folder[i]);
        kept.m_source.push_back(m_source[i]);
        // The names are written into a new block with new offsets, which leaves behind the bytes
        // of rows that are not kept.
        kept.m_nameAt.push_back(static_cast<uint32_t>(kept.m_names.size()));
        kept.m_names.append(nameView(i));
        kept.m_names.append('\0');
    }
    *this = std::move(kept);
}

void ValueSeries::dropFilesOf(const ValueSeries& other)
{
    if (other.empty() || empty())
        return;
    // The names first (a set of views into the other's block), then the folder of a name that matches.
    QSet<QByteArrayView> names;
    // The views point into the other's name block, which stays untouched while the set is in use.
    for (size_t i = 0; i < other.size(); ++i)
        names.insert(other.nameView(i));
    std::vector<uint32_t> kept;
    bool dropped = false;
    for (size_t i = 0; i < size(); ++i) {
        bool same = false;
        // Looking a name up in the set is quick, and the walk through the other's rows below is
        // made only for names found there. A name alone decides nothing, as files in different
        // folders may share it.
        if (names.contains(nameView(i))) {
            const Folder& f = m_folders[m_folder[i]];
            for (size_t k = 0; k < other.size() && !same; ++k) {
                const Folder& g = other.m_folders[other.m_folder[k]];
                // A row goes only when name, folder path and line all agree. Paths are compared as
                // text because the two series number their folders independently.
                same = other.nameView(k) == nameView(i) && g.path == f.path && g.line == f.line;
            }
        }
        if (same) {
            // The list of kept rows is begun only at the first match. Of five rows with a match at
            // row 2 it takes 0 and 1 here and later 3 and 4; without a match nothing is copied.
            if (!dropped) {
                kept.reserve(size());
                for (size_t k = 0; k < i; ++k)
                    kept.push_back(static_cast<uint32_t>(k));
            }
            dropped = true;
        } else if (dropped) {
            kept.push_back(static_cast<uint32_t>(i));
        }
    }
    if (dropped)
        keepRows(kept);
}

void ValueSeries::sortByTime()
{
    // Rows already in order of time cost one pass and no copy.
    if (std::is_sorted(m_ms.begin(), m_ms.end()))
        return;
    std::vector<uint32_t> order(size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<uint32_t>(i);
    // Sorts row numbers by their times and lets keepRows() move the columns together. The sort is
    // stable, so rows of the same millisecond keep the order they had.
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return m_ms[a] < m_ms[b]; });
    keepRows(order);
}

// Takes the rows at the end, which are the latest ones only while the series is in order of time.
// With ten rows and rows = 3 it keeps 7, 8 and 9.
void ValueSeries::keepLast(size_t rows)
{
    if (size() <= rows)
        return;
    std::vector<uint32_t> order(rows);
    for (size_t i = 0; i < rows; ++i)
        order[i] = static_cast<uint32_t>(size() - rows + i);
    keepRows(order);
}

void ValueSeries::reverse()
{
    // In place: the names stay where they are in their block.
    std::reverse(m_ids.begin(), m_ids.end());
    std::reverse(m_ms.begin(), m_ms.end());
    std::reverse(m_values.begin(), m_values.end());
    std::reverse(m_good.begin(), m_good.end());
    std::reverse(m_folder.begin(), m_folder.end());
    std::reverse(m_source.begin(), m_source.end());
    std::reverse(m_nameAt.begin(), m_nameAt.end());
}

size_t ValueSeries::bytes() const
{
    // Counts the memory reserved and not just the part in use. The texts that the folder and
    // source entries refer to are not in the sum.
    size_t n = m_ids.capacity() * sizeof(qint64) + m_ms.capacity() * sizeof(qint64)
               + m_values.capacity() * sizeof(double) + m_good.capacity()
               + (m_folder.capacity() + m_source.capacity() + m_nameAt.capacity()) * sizeof(uint32_t)
               + static_cast<size_t>(m_names.capacity());
    n += (m_folders.capacity() * sizeof(Folder)) + m_sources.capacity() * sizeof(Source);
    return n;
}

// ---- reading -----------------------------------------------------------------------------------------

bool ReadValueSeries(ResultStoreDb& db, const ValueSeriesQuery& query, ValueSeries* out)
{
    // Emptied before anything can fail. After a false return the series may still hold part of the
    // rows, without their folders, so the caller must not use it.
    out->clear();
    // The conditions are added in the order their values are bound: days, instants, lines,
    // stations, program, lowest id.
    Where w = CycleConditions(db.engine_.instantMark(), query.lines, query.fromUtc, query.toUtc);
    w.in(QStringLiteral("c.station_serial"), query.stations);
    if (query.programNumber) {
        w.add(QStringLiteral("c.program_number = ?"));
        w.binds << *query.programNumber;
    }
    // Lets a caller fetch only what was added since an earlier read, by giving the highest id it
    // has. The bound itself is left out, and 0 or less asks for all.
    if (query.afterCycleId > 0) {
        w.add(QStringLiteral("c.id > ?"));
        w.binds << query.afterCycleId;
    }
    // To get the latest cycles the statement runs backwards in time and stops at the limit, and
    // the rows are turned round at the end. Of times 1 to 5 with a limit of 2 it reads 5 and 4 and
    // gives 4 and 5.
    const bool last = query.lastCycles > 0;
    // The time as a number of milliseconds, made by the store: no text or date of Qt's made per row.
    const QString ms = db.engine_.isFile()
                           ? QStringLiteral("CAST(ROUND((julianday(c.taken_utc) - 2440587.5) * 86400000.0) AS INTEGER)")
                           : QStringLiteral("CAST(ROUND(EXTRACT(EPOCH FROM c.taken_utc) * 1000) AS BIGINT)");
    // The mark for the value's name stands in the join, before the WHERE, and the limit's mark
    // stands last. All three paths therefore bind the name first, then the conditions' values,
    // then the limit. The column numbers 0 to 10 used below follow this list of columns.
    QString sql = QStringLiteral("SELECT c.id, ") + ms
                  + QStringLiteral(", v.value, c.good, c.folder_id, c.name, c.station_serial, c.station_caption, v.unit, "
                                   "v.lower_limit, v.upper_limit FROM cycles c "
                                   "JOIN cycle_values v ON v.cycle_id = c.id AND v.day = c.day AND v.name = ?")
                  // The folders only for their lines (each row's folder is read once below).
                  + (query.lines.isEmpty() ? QString() : QStringLiteral(" JOIN folders f ON f.id = c.folder_id"))
                  + w.sql
                  + (last ? QStringLiteral(" ORDER BY c.taken_utc DESC, c.id DESC LIMIT ?")
                          : QStringLiteral(" ORDER BY c.taken_utc, c.id"));
    if (last)
        out->reserve(static_cast<size_t>(query.lastCycles));
    // The folders by their ids: each row first names its folder's id (its line and path read below).
    std::unordered_map<qint64, uint32_t> folderOfId;
    // The place of an id in this list is the folder index written into the rows. The folder ids
    // 70, 70, 12 give the rows 0, 0, 1 and the list 70, 12.
    std::vector<qint64> folderIds;
    qint64 lastFolderId = -1;
    uint32_t lastFolder = 0;
    const auto folderOf = [&](qint64 folderId) {
        // Rows of the same folder in a row skip the map.
        if (folderId != lastFolderId) {
            const auto [it, added] = folderOfId.try_emplace(folderId, static_cast<uint32_t>(folderIds.size()));
            if (added)
                folderIds.push_back(folderId);
            lastFolderId = folderId;
            lastFolder = it->second;
        }
        return lastFolder;
    };
    QSqlDatabase& connection = db.db_;
#if defined(TORMELLE_SERIES_SQLITE_DIRECT)
    // SQLite through its own calls: each row's columns as numbers and bytes, without a variant or a
    // text of Qt's made for each (most of the time of a read of many rows through the driver).
    if (sqlite3* handle = SqliteOf(connection)) {
        const auto fail = [&](int code) {
            // The message is fetched from the connection at once, as a later call on it would
            // replace it.
            db.noteFault(QSqlError(QStringLiteral("ReadValueSeries"), QString::fromUtf8(sqlite3_errmsg(handle)),
                                   QSqlError::StatementError, QString::number(code)));
            return false;
        };
        sqlite3_stmt* statement = nullptr;
        const QByteArray text = sql.toUtf8();
        int rc = sqlite3_prepare_v2(handle, text.constData(), static_cast<int>(text.size()), &statement, nullptr);
        if (rc != SQLITE_OK)
            return fail(rc);
        // Releases the statement on every way out of this block, including the early returns.
        const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owned(statement, &sqlite3_finalize);
        QVariantList binds;
        binds << query.valueName;
        binds << w.binds;
        if (last)
            binds << query.lastCycles;
        // SQLite counts its marks from 1. What is not text is bound as a whole number, which fits
        // the days, the program number, the id and the limit.
        for (int i = 0; i < binds.size(); ++i) {
            const QVariant& b = binds[i];
            if (b.typeId() == QMetaType::QString) {
                const QByteArray t = b.toString().toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because t is gone
                // before the statement runs.
                rc = sqlite3_bind_text(statement, i + 1, t.constData(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
            } else {
                rc = sqlite3_bind_int64(statement, i + 1, b.toLongLong());
            }
            if (rc != SQLITE_OK)
                return fail(rc);
        }
        // The view points into SQLite's memory and holds only until the next step, so whatever is
        // kept beyond the row is copied.
        const auto bytes = [&](int column) {
            return QByteArrayView(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                                  sqlite3_column_bytes(statement, column));
        };
        const auto maybe = [&](int column) {
            return sqlite3_column_type(statement, column) == SQLITE_NULL
                       ? std::nullopt
                       : std::optional<double>(sqlite3_column_double(statement, column));
        };
        // The source of the row before, as its bytes: a row of the same source makes no text.
        QByteArray serial, caption, unit;
        uint32_t source = 0;
        bool hasSource = false;
        std::optional<double> lower, upper;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            const std::optional<double> rowLower = maybe(9);
            const std::optional<double> rowUpper = maybe(10);
            // Compares raw bytes with the row before, and only a change makes texts and asks the
            // source table. hasSource makes the first row go in even when all its fields are empty
            // and so equal to the starting values.
            if (!hasSource || bytes(6) != serial || bytes(7) != caption || bytes(8) != unit || rowLower != lower
                || rowUpper != upper) {
                serial = bytes(6).toByteArray();
                caption = bytes(7).toByteArray();
                unit = bytes(8).toByteArray();
                lower = rowLower;
                upper = rowUpper;
                source = out->sourceIndex(ValueSeries::Source{QString::fromUtf8(serial), QString::fromUtf8(caption),
                                                              QString::fromUtf8(unit), lower, upper});
                hasSource = true;
            }
            out->m_ids.push_back(sqlite3_column_int64(statement, 0));
            out->m_ms.push_back(sqlite3_column_int64(statement, 1));
            out->m_values.push_back(sqlite3_column_double(statement, 2));
            // The null test comes first, because SQLite gives 0 for a null column and an unjudged
            // cycle would otherwise count as bad.
            out->m_good.push_back(sqlite3_column_type(statement, 3) == SQLITE_NULL ? int8_t(-1)
                                  : sqlite3_column_int(statement, 3) != 0         ? int8_t(1)
                                                                                   : int8_t(0));
            out->m_folder.push_back(folderOf(sqlite3_column_int64(statement, 4)));
            out->m_source.push_back(source);
            out->m_nameAt.push_back(static_cast<uint32_t>(out->m_names.size()));
            out->m_names.append(bytes(5));
            out->m_names.append('\0');
        }
        // The loop ends on any code but a row, and only SQLITE_DONE means that all rows were read.
        if (rc != SQLITE_DONE)
            return fail(rc);
    } else
#endif
#if !defined(Q_OS_WIN)
    if (void* pg = PgConnectionOf(connection); pg && PqCalls().ok()) {
        // A server through libpq's own calls: the rows as the server sends them, one result a row, each
        // row's columns read as text here (no variant or text of Qt's made for each row, and the
        // client library never holding more than a row).
        const Pq& pq = PqCalls();
        // In single row mode each row comes as a result of its own with kSingleTuple, and a result
        // with kTuplesOk and no rows closes the set. Both are accepted, and the loop over the rows
        // simply finds none in the last.
        constexpr int kTuplesOk = 2;
        constexpr int kSingleTuple = 9;
        // At least one second, whatever the settings say: a value of 200 becomes 1000.
        const int limitMs = std::max(1000, db.config_.server.noAnswerMs);
        QString fault;
        bool lost = false;  ///< no answer in time, or the connection failed: it is made anew
        // The statement with libpq's marks ($1 …) for Qt's.
        QByteArray text;
        int mark = 0;
        for (const QChar c : sql) {
            // Every question mark counts as a value's place, so none may stand in the statement
            // for another reason. "v.name = ? ... BETWEEN ? AND ?" becomes "v.name = $1 ...
            // BETWEEN $2 AND $3".
            if (c == u'?')
                text += '$' + QByteArray::number(++mark);
            else
                text += QString(c).toUtf8();
        }
        QList<QByteArray> values;
        values << query.valueName.toUtf8();
        // All values go as text and without types, and the server takes each type from the place
        // where the value is used.
        for (const QVariant& b : w.binds)
            values << b.toString().toUtf8();
        if (last)
            values << QByteArray::number(query.lastCycles);
        // The pointers lead into the byte arrays in values, which must not change until the
        // statement is sent.
        std::vector<const char*> pointers;
        for (const QByteArray& v : values)
            pointers.push_back(v.constData());
        // The final 0 asks for the results as text, which the conversions below depend on. Single
        // row mode can only be chosen after sending and before the first result is taken.
        bool ok = pq.sendParams(pg, text.constData(), static_cast<int>(pointers.size()), nullptr, pointers.data(),
                                nullptr, nullptr, 0)
                  && pq.singleRow(pg);
        if (!ok) {
            lost = true;
            fault = QStringLiteral("the statement could not be sent to the server");
        }
        QByteArray serial, caption, unit;
        uint32_t source = 0;
        bool hasSource = false;
        std::optional<double> lower, upper;
        while (!lost) {
            void* result = NextResult(pq, pg, limitMs, &lost);
            if (!result)
                break;
            const int status = pq.status(result);
            if (status != kSingleTuple && status != kTuplesOk) {
                // Only the first error's text is kept, as it names the cause.
                if (ok)
                    fault = QString::fromUtf8(pq.message(result)).trimmed();
                ok = false;
                pq.clear(result);
                // The results must be taken until null comes, or the connection would refuse the
                // next statement, such as the one for the folders below.
                continue;  // the results up to the last are taken
            }
            const int rows = pq.tuples(result);
            const auto bytes = [&](int row, int column) {
                return QByteArrayView(pq.value(result, row, column), pq.length(result, row, column));
            };
            const auto maybe = [&](int row, int column) {
                return pq.isNull(result, row, column)
                           ? std::nullopt
                           : std::optional<double>(std::strtod(pq.value(result, row, column), nullptr));
            };
            for (int r = 0; r < rows && ok; ++r) {
                const std::optional<double> rowLower = maybe(r, 9);
                const std::optional<double> rowUpper = maybe(r, 10);
                if (!hasSource || bytes(r, 6) != serial || bytes(r, 7) != caption || bytes(r, 8) != unit
                    || rowLower != lower || rowUpper != upper) {
                    serial = bytes(r, 6).toByteArray();
                    caption = bytes(r, 7).toByteArray();
                    unit = bytes(r, 8).toByteArray();
                    lower = rowLower;
                    upper = rowUpper;
                    source = out->sourceIndex(ValueSeries::Source{QString::fromUtf8(serial), QString::fromUtf8(caption),
                                                                  QString::fromUtf8(unit), lower, upper});
                    hasSource = true;
                }
                // The columns come as text ending in a zero byte, so they can be converted where
                // they lie, before the result is cleared.
                out->m_ids.push_back(std::strtoll(pq.value(result, r, 0), nullptr, 10));
                out->m_ms.push_back(std::strtoll(pq.value(result, r, 1), nullptr, 10));
                out->m_values.push_back(std::strtod(pq.value(result, r, 2), nullptr));
                out->m_good.push_back(pq.isNull(result, r, 3) ? int8_t(-1)
                                      : pq.value(result, r, 3)[0] == 't' ? int8_t(1)
                                                                         : int8_t(0));
                out->m_folder.push_back(folderOf(std::strtoll(pq.value(result, r, 4), nullptr, 10)));
                out->m_source.push_back(source);
                out->m_nameAt.push_back(static_cast<uint32_t>(out->m_names.size()));
                out->m_names.append(bytes(r, 5));
                out->m_names.append('\0');
            }
            pq.clear(result);
        }
        if (lost) {
            ok = false;
            if (fault.isEmpty())
                fault = QStringLiteral("no answer from the server");
        }
        if (!ok) {
            // A connection that lost its answer is taken for one whose server is away (the reader
            // opens it anew).
            db.noteFault(QSqlError(QStringLiteral("ReadValueSeries"), fault,
                                   lost ? QSqlError::ConnectionError : QSqlError::StatementError));
            return false;
        }
    } else
#endif
    {
        QSqlQuery q(connection);
        // Rows are read once from first to last, so the driver need not keep those already passed.
        q.setForwardOnly(true);
        if (!q.prepare(sql)) {
            db.noteFault(q.lastError());
            return false;
        }
        q.addBindValue(query.valueName);
        for (const QVariant& b : w.binds)
            q.addBindValue(b);
        if (last)
            q.addBindValue(query.lastCycles);
        if (!db.run(q))
            return false;
        // One object serves for all rows. sourceIndex() compares it with the source of the row
        // before and copies it only when it is new.
        ValueSeries::Source source;
        const auto maybe = [](const QVariant& v) { return v.isNull() ? std::nullopt : std::optional<double>(v.toDouble()); };
        while (db.next(q)) {
            const uint32_t folder = folderOf(q.value(4).toLongLong());
            const QVariant good = q.value(3);
            source.stationSerial = q.value(6).toString();
            source.stationCaption = q.value(7).toString();
            source.unit = q.value(8).toString();
            source.lowerLimit = maybe(q.value(9));
            source.upperLimit = maybe(q.value(10));
            out->m_ids.push_back(q.value(0).toLongLong());
            out->m_ms.push_back(q.value(1).toLongLong());
            out->m_values.push_back(q.value(2).toDouble());
            out->m_good.push_back(good.isNull() ? int8_t(-1) : good.toBool() ? int8_t(1) : int8_t(0));
            out->m_folder.push_back(folder);
            out->m_source.push_back(out->sourceIndex(source));
            out->m_nameAt.push_back(static_cast<uint32_t>(out->m_names.size()));
            out->m_names.append(q.value(5).toString().toUtf8());
            out->m_names.append('\0');
        }
        q.finish();
    }
    // The folders' lines and paths, a few hundred ids a statement.
    out->m_folders.resize(folderIds.size());
    constexpr size_t kIdsAtOnce = 500;
    // With 1200 ids this makes three statements, of 500, 500 and 200. Without rows there are no
    // ids and no statement is run.
    for (size_t first = 0; first < folderIds.size(); first += kIdsAtOnce) {
        const size_t end = std::min(folderIds.size(), first + kIdsAtOnce);
        QStringList marks;
        // The ids are whole numbers read from the store, so they are written into the text without
        // marks.
        for (size_t k = first; k < end; ++k)
            marks << QString::number(folderIds[k]);
        QSqlQuery f(connection);
        f.setForwardOnly(true);
        if (!f.prepare(QStringLiteral("SELECT id, line, path FROM folders WHERE id IN (") + marks.join(QLatin1Char(','))
                       + QLatin1Char(')'))) {
            db.noteFault(f.lastError());
            return false;
        }
        if (!db.run(f))
            return false;
        while (db.next(f)) {
            const auto it = folderOfId.find(f.value(0).toLongLong());
            // The answer comes in any order, so each folder is put in its place by its id.
            if (it != folderOfId.end())
                out->m_folders[it->second] = ValueSeries::Folder{f.value(1).toString(), f.value(2).toString()};
        }
        f.finish();
    }
    // The order by time and then id was reversed in both parts, so turning the rows gives the same
    // order as a read without a limit.
    if (last)
        out->reverse();
    return true;
}

bool ReadValueSeries(ResultStoreDb& db, const ValueSeriesQuery& query, std::vector<ValueSeriesRow>* out)
{
    out->clear();
    // The rows are handed over only after a complete read, so a failure leaves the caller's list
    // empty.
    ValueSeries series;
    if (!ReadValueSeries(db, query, &series))
        return false;
    out->reserve(series.size());
    for (size_t i = 0; i < series.size(); ++i)
        out->push_back(series.row(i));
    return true;
}

bool ReadSeriesChoices(ResultStoreDb& db, const QStringList& lines, const QDateTime& fromUtc, const QDateTime& toUtc,
                       SeriesChoices* out)
{
    *out = {};
    // Gives the lines without regard to the time range or the lines chosen, while the three lists
    // below are narrowed by both.
    if (!db.lines(&out->lines))
        return false;
    const Where w = CycleConditions(db.engine_.instantMark(), lines, fromUtc, toUtc);
    const QString cyclesOfLines = QStringLiteral(" FROM cycles c JOIN folders f ON f.id = c.folder_id");
    const auto read = [&](const QString& sql, const std::function<void(QSqlQuery&)>& take) {
        QSqlQuery q(db.db_);
        q.setForwardOnly(true);
        if (!q.prepare(sql)) {
            db.noteFault(q.lastError());
            return false;
        }
        // The same values serve for each of the three statements, because the text each one adds
        // brings no further marks.
        for (const QVariant& b : w.binds)
            q.addBindValue(b);
        if (!db.run(q))
            return false;
        while (db.next(q))
            take(q);
        q.finish();
        return true;
    };
    // The three reads run one after another and the first failure ends them, which leaves the
    // lists after it empty.
    return read(QStringLiteral("SELECT DISTINCT c.station_serial, c.station_caption") + cyclesOfLines + w.sql
                    + QStringLiteral(" ORDER BY 1, 2"),
                [&](QSqlQuery& q) {
                    const QString serial = q.value(0).toString();
                    // The order by serial puts the captions of one station next to each other, so
                    // comparing with the last entry is enough. A station with several captions
                    // appears once, with the first in order.
                    if (out->stations.empty() || out->stations.back().serial != serial)
                        out->stations.push_back({serial, q.value(1).toString()});
                })
           && read(QStringLiteral("SELECT DISTINCT c.program_number, c.program_name") + cyclesOfLines + w.sql
                       + QStringLiteral(" AND c.program_number IS NOT NULL ORDER BY 1, 2"),
                   [&](QSqlQuery& q) {
                       // Cycles without a program are left out by the statement, since a null
                       // would become the number 0 here.
                       const int number = q.value(0).toInt();
                       if (out->programs.empty() || out->programs.back().number != number)
                           out->programs.push_back({number, q.value(1).toString()});
                   })
           && read(QStringLiteral("SELECT DISTINCT v.name") + cyclesOfLines
                       + QStringLiteral(" JOIN cycle_values v ON v.cycle_id = c.id AND v.day = c.day") + w.sql
                       + QStringLiteral(" ORDER BY 1"),
                   [&](QSqlQuery& q) { out->valueNames << q.value(0).toString(); });
}

// ---- the reader's thread ------------------------------------------------------------------------

struct ResultStoreSeriesReader::State {
    // Set before the thread starts and only read after that, so it needs no lock. The mutex guards
    // jobs and stop.
    ResultStoreConfig config;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::pair<QObject*, Work>> jobs;
    bool stop = false;
    // Counts the pieces posted whose result has not yet been passed on, including the one at work.
    std::atomic<int> pending{0};
};

ResultStoreSeriesReader::ResultStoreSeriesReader(const ResultStoreConfig& config)
    : s_(std::make_shared<State>())
{
    s_->config = config;
    // The thread may use the plain pointer, because the destructor waits for it before the state
    // goes.
    State* s = s_.get();
    // For the functions queued to other threads, which may run after the reader is gone. They must
    // not keep the state alive.
    std::weak_ptr<State> weak = s_;
    s->thread = std::thread([s, weak] {
        // Declared before db and so destroyed after it.
        const std::unique_ptr<ResultStoreEngine> engine = MakeResultStoreEngine(s->config.engine);
        // Opened, used and closed on this thread alone, as Qt allows a database connection only on
        // the thread that made it.
        std::unique_ptr<ResultStoreDb> db;
        std::unique_lock<std::mutex> lock(s->mutex);
        for (;;) {
            s->wake.wait(lock, [&] { return s->stop || !s->jobs.empty(); });
            // Tested before the jobs, so stopping does not wait for pieces still in the queue.
            if (s->stop)
                break;
            auto [context, work] = std::move(s->jobs.front());
            s->jobs.pop_front();
            // The work runs without the lock, so post() never waits for a slow read.
            lock.unlock();
            // A store that could not be opened (not there yet, a server away) is tried again with the
            // next piece; one that fails is opened anew.
            QString fault;
            // An open connection without a fault is used again as it is. Otherwise refresh() gets
            // one try, and if it fails a new connection is made below.
            if (db && (!db->isOpen() || db->fault() != StoreFault::None) && !db->refresh())
                db.reset();
            if (!db) {
                db = std::make_unique<ResultStoreDb>(*engine);
                if (!db->open(s->config, false)) {
                    // Never left empty after a failure, so the work can tell from the text alone
                    // that there is no store.
                    fault = db->faultText().isEmpty() ? QStringLiteral("-") : db->faultText();
                    db.reset();
                }
            }
            // The work is called even when the store could not be opened. It then gets a null
            // pointer and the fault's text and must test for that.
            std::function<void()> after = work(db.get(), fault);
            // What the work returned runs on the context's thread, through its event loop. Without
            // a context it is not run at all. The context is held as a plain pointer, so it must
            // still exist when the work ends.
            if (context) {
                QMetaObject::invokeMethod(
                    context,
                    [after = std::move(after), weak] {
                        // Lowered before the function runs, so after a single piece that function
                        // already sees pending() as 0.
                        if (const std::shared_ptr<State> alive = weak.lock())
                            alive->pending.fetch_sub(1);
                        if (after)
                            after();
                    },
                    Qt::QueuedConnection);
            } else {
                s->pending.fetch_sub(1);
            }
            lock.lock();
        }
        // Let go before closing, which may take time and needs nothing that the lock guards.
        lock.unlock();
        if (db)
            db->close();
    });
}

// A piece already at work is waited for, so this may take as long as its read does. Pieces not yet
// begun are dropped.
ResultStoreSeriesReader::~ResultStoreSeriesReader()
{
    {
        std::lock_guard<std::mutex> lock(s_->mutex);
        // Set under the lock, so the thread cannot miss it between testing its condition and going
        // to sleep.
        s_->stop = true;
        s_->jobs.clear();
    }
    s_->wake.notify_all();
    s_->thread.join();
}

void ResultStoreSeriesReader::post(QObject* context, Work work)
{
    // Raised before the piece is in the queue. The other way round the thread could finish it
    // first and lower the count below zero.
    s_->pending.fetch_add(1);
    {
        std::lock_guard<std::mutex> lock(s_->mutex);
        // Pieces run in the order posted, one at a time.
        s_->jobs.emplace_back(context, std::move(work));
    }
    s_->wake.notify_all();
}

int ResultStoreSeriesReader::pending() const { return s_->pending.load(); }

}  // namespace tormelle
