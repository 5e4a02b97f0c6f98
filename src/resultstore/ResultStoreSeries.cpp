#include "resultstore/ResultStoreSeries.h"

#include "resultstore/ResultStoreDb.h"
#include "resultstore/ResultStoreEngine.h"

#include <QMetaObject>
#include <QDate>
#include <QTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace tormelle {

namespace {

/// The days a time range's cycles may lie in (a folder's day is the local date: a day either side).
std::pair<int32_t, int32_t> DaysAround(const QDateTime& fromUtc, const QDateTime& toUtc)
{
    const auto day = [](const QDate& d) { return d.year() * 10000 + d.month() * 100 + d.day(); };
    return {fromUtc.isValid() ? day(fromUtc.toUTC().date().addDays(-1)) : 0,
            toUtc.isValid() ? day(toUtc.toUTC().date().addDays(1)) : 99991231};
}

QString InstantText(const QDateTime& t) { return t.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")); }

/// A time the store gives: a server's instant, or the file's UTC text.
QDateTime InstantOf(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toUTC();
    // The store's own form, "yyyy-MM-dd HH:mm:ss.zzz" in UTC, read by its places: QDateTime's parser
    // goes through the local time zone for every value, which costs a chart of many cycles seconds.
    const QString text = v.toString();
    if (text.size() == 23 && text[4] == u'-' && text[7] == u'-' && text[10] == u' ' && text[13] == u':'
        && text[16] == u':' && text[19] == u'.') {
        const auto number = [&](int from, int length) {
            int n = 0;
            for (int i = from; i < from + length; ++i) {
                const char16_t c = text[i].unicode();
                if (c < u'0' || c > u'9')
                    return -1;
                n = n * 10 + (c - u'0');
            }
            return n;
        };
        const QDate date(number(0, 4), number(5, 2), number(8, 2));
        const QTime time(number(11, 2), number(14, 2), number(17, 2), number(20, 3));
        if (date.isValid() && time.isValid())
            return QDateTime(date, time, QTimeZone::utc());
    }
    QDateTime t = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (!t.isValid())
        t = QDateTime::fromString(text, Qt::ISODateWithMs);
    t.setTimeZone(QTimeZone::utc());
    return t;
}

std::optional<double> MaybeDouble(const QVariant& v)
{
    if (v.isNull())
        return std::nullopt;
    return v.toDouble();
}

/// The conditions on the cycles (alias c) and their folders (alias f) of lines in a time range, with
/// their bound values in order.
struct Where {
    QString sql;
    QVariantList binds;
    void add(const QString& condition) { sql += QStringLiteral(" AND ") + condition; }
    void in(const QString& column, const QStringList& values)
    {
        if (values.isEmpty())
            return;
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
    w.sql = QStringLiteral(" WHERE c.kind = 'cycle' AND c.taken_utc IS NOT NULL AND c.day BETWEEN ? AND ?");
    w.binds << firstDay << lastDay;
    if (fromUtc.isValid()) {
        w.add(QStringLiteral("c.taken_utc >= ") + instantMark);
        w.binds << InstantText(fromUtc);
    }
    if (toUtc.isValid()) {
        w.add(QStringLiteral("c.taken_utc < ") + instantMark);
        w.binds << InstantText(toUtc);
    }
    w.in(QStringLiteral("f.line"), lines);
    return w;
}

}  // namespace

bool ReadValueSeries(ResultStoreDb& db, const ValueSeriesQuery& query, std::vector<ValueSeriesRow>* out)
{
    out->clear();
    Where w = CycleConditions(db.engine_.instantMark(), query.lines, query.fromUtc, query.toUtc);
    w.in(QStringLiteral("c.station_serial"), query.stations);
    if (query.programNumber) {
        w.add(QStringLiteral("c.program_number = ?"));
        w.binds << *query.programNumber;
    }
    if (query.afterCycleId > 0) {
        w.add(QStringLiteral("c.id > ?"));
        w.binds << query.afterCycleId;
    }
    const bool last = query.lastCycles > 0;
    QString sql = QStringLiteral(
                      "SELECT c.id, c.taken_utc, v.value, c.good, f.line, f.path, c.name, c.station_serial, "
                      "c.station_caption, v.unit, v.lower_limit, v.upper_limit FROM cycles c "
                      "JOIN cycle_values v ON v.cycle_id = c.id AND v.day = c.day AND v.name = ? "
                      "JOIN folders f ON f.id = c.folder_id")
                  + w.sql
                  + (last ? QStringLiteral(" ORDER BY c.taken_utc DESC, c.id DESC LIMIT ?")
                          : QStringLiteral(" ORDER BY c.taken_utc, c.id"));
    QSqlQuery q(QSqlDatabase::database(db.connection_, false));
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
    while (db.next(q)) {
        ValueSeriesRow r;
        r.cycleId = q.value(0).toLongLong();
        r.takenUtc = InstantOf(q.value(1));
        r.value = q.value(2).toDouble();
        if (!q.value(3).isNull())
            r.good = q.value(3).toBool();
        r.line = q.value(4).toString();
        r.file = q.value(5).toString() + QLatin1Char('/') + q.value(6).toString();
        r.stationSerial = q.value(7).toString();
        r.stationCaption = q.value(8).toString();
        r.unit = q.value(9).toString();
        r.lowerLimit = MaybeDouble(q.value(10));
        r.upperLimit = MaybeDouble(q.value(11));
        out->push_back(std::move(r));
    }
    q.finish();
    if (last)
        std::reverse(out->begin(), out->end());
    return true;
}

bool ReadSeriesChoices(ResultStoreDb& db, const QStringList& lines, const QDateTime& fromUtc, const QDateTime& toUtc,
                       SeriesChoices* out)
{
    *out = {};
    if (!db.lines(&out->lines))
        return false;
    const Where w = CycleConditions(db.engine_.instantMark(), lines, fromUtc, toUtc);
    const QString cyclesOfLines = QStringLiteral(" FROM cycles c JOIN folders f ON f.id = c.folder_id");
    const auto read = [&](const QString& sql, const std::function<void(QSqlQuery&)>& take) {
        QSqlQuery q(QSqlDatabase::database(db.connection_, false));
        q.setForwardOnly(true);
        if (!q.prepare(sql)) {
            db.noteFault(q.lastError());
            return false;
        }
        for (const QVariant& b : w.binds)
            q.addBindValue(b);
        if (!db.run(q))
            return false;
        while (db.next(q))
            take(q);
        q.finish();
        return true;
    };
    return read(QStringLiteral("SELECT DISTINCT c.station_serial, c.station_caption") + cyclesOfLines + w.sql
                    + QStringLiteral(" ORDER BY 1, 2"),
                [&](QSqlQuery& q) {
                    const QString serial = q.value(0).toString();
                    if (out->stations.empty() || out->stations.back().serial != serial)
                        out->stations.push_back({serial, q.value(1).toString()});
                })
           && read(QStringLiteral("SELECT DISTINCT c.program_number, c.program_name") + cyclesOfLines + w.sql
                       + QStringLiteral(" AND c.program_number IS NOT NULL ORDER BY 1, 2"),
                   [&](QSqlQuery& q) {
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
    ResultStoreConfig config;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::pair<QObject*, Work>> jobs;
    bool stop = false;
    std::atomic<int> pending{0};
};

ResultStoreSeriesReader::ResultStoreSeriesReader(const ResultStoreConfig& config)
    : s_(std::make_shared<State>())
{
    s_->config = config;
    State* s = s_.get();
    std::weak_ptr<State> weak = s_;
    s->thread = std::thread([s, weak] {
        const std::unique_ptr<ResultStoreEngine> engine = MakeResultStoreEngine(s->config.engine);
        std::unique_ptr<ResultStoreDb> db;
        std::unique_lock<std::mutex> lock(s->mutex);
        for (;;) {
            s->wake.wait(lock, [&] { return s->stop || !s->jobs.empty(); });
            if (s->stop)
                break;
            auto [context, work] = std::move(s->jobs.front());
            s->jobs.pop_front();
            lock.unlock();
            // A store that could not be opened (not there yet, a server away) is tried again with the
            // next piece; one that fails is opened anew.
            QString fault;
            if (db && (!db->isOpen() || db->fault() != StoreFault::None) && !db->refresh())
                db.reset();
            if (!db) {
                db = std::make_unique<ResultStoreDb>(*engine);
                if (!db->open(s->config, false)) {
                    fault = db->faultText().isEmpty() ? QStringLiteral("-") : db->faultText();
                    db.reset();
                }
            }
            std::function<void()> after = work(db.get(), fault);
            if (context) {
                QMetaObject::invokeMethod(
                    context,
                    [after = std::move(after), weak] {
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
        lock.unlock();
        if (db)
            db->close();
    });
}

ResultStoreSeriesReader::~ResultStoreSeriesReader()
{
    {
        std::lock_guard<std::mutex> lock(s_->mutex);
        s_->stop = true;
        s_->jobs.clear();
    }
    s_->wake.notify_all();
    s_->thread.join();
}

void ResultStoreSeriesReader::post(QObject* context, Work work)
{
    s_->pending.fetch_add(1);
    {
        std::lock_guard<std::mutex> lock(s_->mutex);
        s_->jobs.emplace_back(context, std::move(work));
    }
    s_->wake.notify_all();
}

int ResultStoreSeriesReader::pending() const { return s_->pending.load(); }

}  // namespace tormelle
