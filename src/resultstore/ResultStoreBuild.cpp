#include "resultstore/ResultStoreBuild.h"

#include "platform/PlatformSystem.h"
#include "resultstore/ResultStoreDb.h"
#include "resultstore/ResultStoreFolders.h"
#include "resultstore/ResultStoreRetention.h"
#include "resultstore/ResultStoreSession.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <chrono>
#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

namespace tormelle {

namespace {

const QString kBuildRun = QStringLiteral("build_run");
/// The last day the writer stored: a side file names the day its build began, so that the writer
/// catches up from there once the side file is in place.
const QString kLastDay = QStringLiteral("last_day");
/// How long the build waits for the writer's lock: the build waits, the writer never does.
constexpr int kBuildBusyMs = 30000;
/// Below this many rows the build adds its rows without the criteria's indexes and makes them after.
constexpr qint64 kBulkRows = 200000;
/// How long a finished side file waits for the store to be free of connections (a search under way,
/// another program that holds it), and how often it looks [ms].
constexpr int kPutInPlaceMs = 30000;
constexpr int kPutInPlaceStepMs = 100;
/// How long a build in the background waits at most between two folders while measurement mode is
/// busy, and how often it looks [ms]: it gives way, and still goes on.
constexpr int kYieldMostMs = 1000;
constexpr int kYieldStepMs = 25;

int32_t Today()
{
    const QDate d = QDate::currentDate();
    return d.year() * 10000 + d.month() * 100 + d.day();
}

/// The days of the archive that the store does not cover, latest first.
std::vector<DayFolder> NotCovered(const std::vector<DayFolder>& days, const std::vector<int32_t>& covered)
{
    const std::set<int32_t> held(covered.begin(), covered.end());
    std::vector<DayFolder> out;
    for (auto it = days.rbegin(); it != days.rend(); ++it)
        if (!held.count(it->day))
            out.push_back(*it);
    return out;
}

/// The days walked over the files: those left of a list, latest first (from `first` on).
void NoteWalked(ResultStoreBuild::Progress* p, const std::vector<DayFolder>& left, size_t first)
{
    p->walkedDays = first < left.size() ? static_cast<qint64>(left.size() - first) : 0;
    p->walkedFrom = p->walkedDays > 0 ? left.back().day : 0;
    p->walkedTo = p->walkedDays > 0 ? left[first].day : 0;
}

}  // namespace

std::atomic<int> ResultStoreBuild::runs_{0};

bool ResultStoreBuild::anyRunning() { return runs_.load() > 0; }

ResultStoreBuild::ResultStoreBuild(const ResultStoreConfig& config)
    : config_(config)
{
    config_.busyTimeoutMs = kBuildBusyMs;
}

ResultStoreBuild::~ResultStoreBuild()
{
    cancel();
    wait();
}

void ResultStoreBuild::start()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (progress_.running && !background_)
            return;
    }
    // The whole build takes the place of one in the background: it reads every day.
    cancel();
    wait();
    launch(false, {});
}

void ResultStoreBuild::startBackground(std::function<bool()> busy) { launch(true, std::move(busy)); }

void ResultStoreBuild::launch(bool background, std::function<bool()> busy)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (progress_.running)
        return;
    if (thread_.joinable())
        thread_.join();
    cancel_.store(false);
    background_ = background;
    busy_ = std::move(busy);
    progress_ = Progress();
    progress_.running = true;
    progress_.background = background;
    runs_.fetch_add(1);
    thread_ = std::thread([this] {
        run();
        runs_.fetch_sub(1);
    });
}

void ResultStoreBuild::cancel() { cancel_.store(true); }

void ResultStoreBuild::wait()
{
    std::thread t;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        t.swap(thread_);
    }
    if (t.joinable())
        t.join();
}

ResultStoreBuild::Progress ResultStoreBuild::progress() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return progress_;
}

bool ResultStoreBuild::running() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return progress_.running;
}

void ResultStoreBuild::setStoreCloser(StoreCloser closer)
{
    std::lock_guard<std::mutex> lock(mutex_);
    closer_ = std::move(closer);
}

bool ResultStoreBuild::unfinished(const ResultStoreConfig& config)
{
    std::unique_ptr<ResultStoreEngine> engine = MakeResultStoreEngine(config.engine);
    // A side file is never gone on with: its build begins anew.
    if (engine->isFile())
        return false;
    ResultStoreConfig c = config;
    c.busyTimeoutMs = 200;
    // Asked by a window: a server is asked from the session's thread.
    ResultStoreSession session(c, false);
    if (!session.usable())
        return false;
    bool cut = false;
    session.run([&](ResultStoreDb& db, const ResultStoreSession::Between&) { cut = db.meta(kBuildRun).toLongLong() > 0; });
    return cut;
}

QString ResultStoreBuild::sideFilePath(const ResultStoreConfig& config)
{
    return config.databasePath + QStringLiteral(".building");
}

bool ResultStoreBuild::removeSideFiles(const ResultStoreConfig& config)
{
    if (config.databasePath.isEmpty())
        return true;
    const QString side = sideFilePath(config);
    bool gone = true;
    for (const QString& suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        const QString path = side + suffix;
        if (QFileInfo(path).isFile() && !QFile::remove(path))
            gone = false;
    }
    return gone;
}

void ResultStoreBuild::finish(StoreFault fault, const QString& text, bool done, bool cancelled)
{
    const double cpu = PlatformThreadCpuSeconds() - cpuAtStart_;
    std::lock_guard<std::mutex> lock(mutex_);
    progress_.threadCpuSeconds = cpu;
    progress_.running = false;
    progress_.fault = fault;
    progress_.faultText = text;
    progress_.done = done;
    progress_.cancelled = cancelled;
}

bool ResultStoreBuild::stopOrYield()
{
    if (cancel_.load())
        return true;
    if (background_ && busy_) {
        for (int waited = 0; waited < kYieldMostMs && !cancel_.load() && busy_(); waited += kYieldStepMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(kYieldStepMs));
    }
    return cancel_.load();
}

void ResultStoreBuild::run()
{
    cpuAtStart_ = PlatformThreadCpuSeconds();
    // In the background the build gives way to every other thread of the program.
    if (background_)
        PlatformLowerThisThread();
    const std::unique_ptr<ResultStoreEngine> engine = MakeResultStoreEngine(config_.engine);
    if (!background_ && engine->isFile())
        runSide();
    else
        runInPlace(background_);
}

void ResultStoreBuild::runInPlace(bool background)
{
    std::unique_ptr<ResultStoreEngine> engine = MakeResultStoreEngine(config_.engine);
    ResultStoreDb db(*engine);
    const auto end = [&](StoreFault fault, bool done, bool cancelled) {
        QString text = fault == StoreFault::None ? QString() : db.faultText();
        if (fault == StoreFault::NoRights && db.isOpen()) {
            // The right the user lacks by name (asked outside the transaction that failed).
            db.rollback();
            text = db.lackedRightWords();
        }
        finish(fault, text, done, cancelled);
    };
    if (!db.open(config_, true)) {
        end(db.fault(), false, false);
        return;
    }
    // The days the store keeps (retention): older ones stay files alone.
    const std::vector<DayFolder> all =
        ListDayFolders(config_.dataFolder, RetainedFirstDay(config_.keepMonths, QDate::currentDate()), 99991231);
    std::vector<int32_t> coveredNow;
    if (!db.coveredDays(0, 99991231, &coveredNow)) {
        end(db.fault(), false, false);
        return;
    }
    // The days the search walks over the files until the build has read them.
    const std::vector<DayFolder> walked = NotCovered(all, coveredNow);
    // In the background the store answers searches meanwhile: its indexes stay, and only the days it
    // does not cover are read, each leaf folder whose stamps tell it changed.
    // Into a store that holds few rows yet, the whole build adds its rows without the criteria's
    // indexes, which are made afterwards from the rows in order (also when it is cancelled or fails).
    const qint64 estimate = background ? -1 : db.rowEstimate();
    const bool bulk = estimate >= 0 && estimate < kBulkRows && db.dropCriteriaIndexes();
    if (!background)
        db.setBulk(true);
    struct Indexes {
        ResultStoreDb& db;
        bool bulk;
        bool background;
        ~Indexes()
        {
            if (bulk)
                db.makeCriteriaIndexes();
            if (!background)
                db.setBulk(false);
        }
    } indexes{db, bulk, background};
    // A build cut short goes on: the days it read keep its number.
    qint64 run = 0;
    bool resumed = false;
    std::set<int32_t> built;
    if (!background) {
        run = db.meta(kBuildRun).toLongLong();
        resumed = run > 0;
        if (!resumed) {
            run = QDateTime::currentMSecsSinceEpoch();
            if (!db.setMeta(kBuildRun, QString::number(run))) {
                end(db.fault(), false, false);
                return;
            }
        }
        std::vector<int32_t> ofRun;
        if (!db.daysOfBuild(run, &ofRun)) {
            end(db.fault(), false, false);
            return;
        }
        built.insert(ofRun.begin(), ofRun.end());
    }
    // The days to read, latest first.
    const std::vector<DayFolder> days = background ? walked : NotCovered(all, {});
    qint64 done = 0;
    for (const DayFolder& d : days)
        done += built.count(d.day) ? 1 : 0;
    std::vector<DayFolder> left = walked;
    const auto noteRead = [&](int32_t day) {
        for (auto it = left.begin(); it != left.end(); ++it) {
            if (it->day == day) {
                left.erase(it);
                break;
            }
        }
    };
    {
        std::lock_guard<std::mutex> lock(mutex_);
        progress_.resumed = resumed;
        progress_.days = static_cast<qint64>(days.size());
        progress_.daysDone = done;
        NoteWalked(&progress_, left, 0);
    }
    const std::function<bool()> cancelled = [this] { return stopOrYield(); };
    qint64 files = 0;
    qint64 heads = 0;
    for (const DayFolder& day : days) {
        if (built.count(day.day))
            continue;
        if (stopOrYield()) {
            end(StoreFault::None, false, true);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            progress_.day = day.day;
        }
        const DayCoverResult r = CoverDay(db, config_.dataFolder, day, !background, run, cancelled,
                                          [&](const DayCoverResult& so) {
                                              std::lock_guard<std::mutex> lock(mutex_);
                                              progress_.files = files + so.files;
                                              progress_.headsRead = heads + so.headsRead;
                                          });
        if (r.cancelled) {
            end(StoreFault::None, false, true);
            return;
        }
        if (!r.covered) {
            end(db.fault() == StoreFault::None ? StoreFault::Other : db.fault(), false, false);
            return;
        }
        files += r.files;
        heads += r.headsRead;
        noteRead(day.day);
        std::lock_guard<std::mutex> lock(mutex_);
        ++progress_.daysDone;
        progress_.files = files;
        progress_.headsRead = heads;
        NoteWalked(&progress_, left, 0);
    }
    // Every day read: the next build begins anew.
    if (!background && !db.setMeta(kBuildRun, QString())) {
        end(db.fault(), false, false);
        return;
    }
    end(StoreFault::None, true, false);
}

void ResultStoreBuild::runSide()
{
    std::unique_ptr<ResultStoreEngine> engine = MakeResultStoreEngine(config_.engine);
    // What a build killed before left is removed first.
    removeSideFiles(config_);
    const int32_t began = Today();
    // The store itself (made where it is missing): its line, and the days it covers, which the search
    // answers for until the side file takes its place.
    QString line;
    std::vector<DayFolder> walked;
    // The days the store keeps (retention): older ones stay files alone.
    const std::vector<DayFolder> days =
        ListDayFolders(config_.dataFolder, RetainedFirstDay(config_.keepMonths, QDate::currentDate()), 99991231);
    {
        ResultStoreDb live(*engine);
        std::vector<int32_t> covered;
        if (!live.open(config_, true) || !live.coveredDays(0, 99991231, &covered)) {
            finish(live.fault() == StoreFault::None ? StoreFault::Other : live.fault(), live.faultText(), false, false);
            return;
        }
        line = live.line();
        walked = NotCovered(days, covered);
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        progress_.side = true;
        progress_.days = static_cast<qint64>(days.size());
        NoteWalked(&progress_, walked, 0);
    }
    ResultStoreConfig sideConfig = config_;
    sideConfig.databasePath = sideFilePath(config_);
    sideConfig.line = line;
    const auto fail = [&](ResultStoreDb* db, StoreFault fault, const QString& text, bool cancelled) {
        if (db)
            db->close();
        removeSideFiles(config_);
        finish(fault, text, false, cancelled);
    };
    {
        ResultStoreDb db(*engine);
        const auto failed = [&] {
            fail(&db, db.fault() == StoreFault::None ? StoreFault::Other : db.fault(), db.faultText(), false);
        };
        // A new file, filled without its journal and its indexes, which are made at the end.
        if (!db.open(sideConfig, true) || !db.keepLine() || !db.setSideBuild(true) || !db.dropCriteriaIndexes()) {
            failed();
            return;
        }
        const qint64 run = QDateTime::currentMSecsSinceEpoch();
        const std::function<bool()> cancelled = [this] { return cancel_.load(); };
        qint64 files = 0;
        qint64 heads = 0;
        for (auto it = days.rbegin(); it != days.rend(); ++it) {
            if (cancel_.load()) {
                fail(&db, StoreFault::None, QString(), true);
                return;
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                progress_.day = it->day;
            }
            const DayCoverResult r = CoverDay(db, config_.dataFolder, *it, true, run, cancelled,
                                              [&](const DayCoverResult& so) {
                                                  std::lock_guard<std::mutex> lock(mutex_);
                                                  progress_.files = files + so.files;
                                                  progress_.headsRead = heads + so.headsRead;
                                              });
            if (r.cancelled) {
                fail(&db, StoreFault::None, QString(), true);
                return;
            }
            if (!r.covered) {
                failed();
                return;
            }
            files += r.files;
            heads += r.headsRead;
            std::lock_guard<std::mutex> lock(mutex_);
            ++progress_.daysDone;
            progress_.files = files;
            progress_.headsRead = heads;
        }
        // The indexes from the rows in order; the writer catches up from the day the build began.
        if (!db.makeCriteriaIndexes() || !db.setMeta(kLastDay, QString::number(began)) || !db.setSideBuild(false)) {
            failed();
            return;
        }
        db.close();
    }
    // In the store's place, once no connection holds the store; the program's writer lets go of it
    // for that moment.
    StoreCloser closer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closer = closer_;
    }
    StoreFault fault = StoreFault::None;
    QString text;
    for (int waited = 0;; waited += kPutInPlaceStepMs) {
        bool ran = false;
        const std::function<bool()> putInPlace = [&] {
            ran = true;
            return putSideInPlace(&fault, &text);
        };
        bool placed = closer && closer(putInPlace);
        if (!ran)
            placed = putInPlace();
        if (placed)
            break;
        if (cancel_.load() || fault != StoreFault::Busy || waited >= kPutInPlaceMs) {
            fail(nullptr, cancel_.load() ? StoreFault::None : fault, text, cancel_.load());
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPutInPlaceStepMs));
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        NoteWalked(&progress_, walked, walked.size());
    }
    finish(StoreFault::None, QString(), true, false);
}

bool ResultStoreBuild::putSideInPlace(StoreFault* fault, QString* text)
{
    const std::unique_ptr<ResultStoreEngine> engine = MakeResultStoreEngine(config_.engine);
    const QString name = QStringLiteral("resultstore-put-in-place-%1").arg(reinterpret_cast<quintptr>(this));
    bool placed = false;
    *fault = StoreFault::None;
    text->clear();
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(engine->driverName(), name);
        c.setDatabaseName(config_.databasePath);
        c.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=200"));
        const auto failWith = [&](const QSqlError& e) {
            *fault = engine->classify(e);
            if (*fault == StoreFault::None)
                *fault = StoreFault::Other;
            *text = e.text();
        };
        if (!c.open()) {
            failWith(c.lastError());
        } else {
            QSqlQuery q(c);
            // Out of its log the store is written back into its file and the log removed, which only
            // the one connection of the store may do: another one (a search, another program) keeps
            // it in its log, and the side file waits.
            const bool alone = q.exec(QStringLiteral("PRAGMA journal_mode=DELETE")) && q.next()
                               && q.value(0).toString().compare(QStringLiteral("delete"), Qt::CaseInsensitive) == 0;
            q.finish();
            if (!alone) {
                *fault = StoreFault::Busy;
                *text = q.lastError().text();
            } else if (!q.exec(QStringLiteral("BEGIN EXCLUSIVE"))) {
                failWith(q.lastError());
            } else {
                // Renamed over the store while its lock is held (on a system that renames no file that
                // is open, once the connection is closed).
                std::error_code ec;
#ifndef Q_OS_WIN
                std::filesystem::rename(QFile::encodeName(sideFilePath(config_)).toStdString(),
                                       QFile::encodeName(config_.databasePath).toStdString(), ec);
                placed = !ec;
#endif
                q.exec(QStringLiteral("ROLLBACK"));
                q.finish();
                c.close();
#ifdef Q_OS_WIN
                std::filesystem::rename(sideFilePath(config_).toStdWString(), config_.databasePath.toStdWString(), ec);
                placed = !ec;
#endif
                if (!placed) {
                    *fault = StoreFault::IoError;
                    *text = QString::fromStdString(ec.message());
                }
            }
            q.finish();
        }
        c.close();
    }
    QSqlDatabase::removeDatabase(name);
    return placed;
}

}  // namespace tormelle
