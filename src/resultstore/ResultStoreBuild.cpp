#include "resultstore/ResultStoreBuild.h"

#include "resultstore/ResultStoreDb.h"
#include "resultstore/ResultStoreFolders.h"
#include "resultstore/ResultStoreRetention.h"
#include "resultstore/ResultStoreSession.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <set>

namespace tormelle {

namespace {

const QString kBuildRun = QStringLiteral("build_run");
/// How long the build waits for the writer's lock: the build waits, the writer never does.
constexpr int kBuildBusyMs = 30000;
/// Below this many rows the build adds its rows without the criteria's indexes and makes them after.
constexpr qint64 kBulkRows = 200000;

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
    std::lock_guard<std::mutex> lock(mutex_);
    if (progress_.running)
        return;
    if (thread_.joinable())
        thread_.join();
    cancel_.store(false);
    progress_ = Progress();
    progress_.running = true;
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

bool ResultStoreBuild::unfinished(const ResultStoreConfig& config)
{
    std::unique_ptr<ResultStoreEngine> engine = MakeResultStoreEngine(config.engine);
    if (engine->isFile() && !QFileInfo::exists(config.databasePath))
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

void ResultStoreBuild::run()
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
        std::lock_guard<std::mutex> lock(mutex_);
        progress_.running = false;
        progress_.fault = fault;
        progress_.faultText = text;
        progress_.done = done;
        progress_.cancelled = cancelled;
    };
    if (!db.open(config_, true)) {
        end(db.fault(), false, false);
        return;
    }
    // Into a store that holds few rows yet, the rows go without the criteria's indexes, which are made
    // afterwards from the rows in order (also when the build is cancelled or fails).
    const qint64 estimate = db.rowEstimate();
    const bool bulk = estimate >= 0 && estimate < kBulkRows && db.dropCriteriaIndexes();
    db.setBulk(true);
    struct Indexes {
        ResultStoreDb& db;
        bool bulk;
        ~Indexes()
        {
            if (bulk)
                db.makeCriteriaIndexes();
            db.setBulk(false);
        }
    } indexes{db, bulk};
    // A build cut short goes on: the days it read keep its number.
    qint64 run = db.meta(kBuildRun).toLongLong();
    const bool resumed = run > 0;
    if (!resumed) {
        run = QDateTime::currentMSecsSinceEpoch();
        if (!db.setMeta(kBuildRun, QString::number(run))) {
            end(db.fault(), false, false);
            return;
        }
    }
    // The days the store keeps (retention): older ones stay files alone.
    const std::vector<DayFolder> days =
        ListDayFolders(config_.dataFolder, RetainedFirstDay(config_.keepMonths, QDate::currentDate()), 99991231);
    std::vector<int32_t> covered;
    std::set<int32_t> built;
    if (!db.daysOfBuild(run, &covered)) {
        end(db.fault(), false, false);
        return;
    }
    built.insert(covered.begin(), covered.end());
    qint64 done = 0;
    for (const DayFolder& d : days)
        done += built.count(d.day) ? 1 : 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        progress_.resumed = resumed;
        progress_.days = static_cast<qint64>(days.size());
        progress_.daysDone = done;
    }
    const std::function<bool()> cancelled = [this] { return cancel_.load(); };
    qint64 files = 0;
    qint64 heads = 0;
    for (auto it = days.rbegin(); it != days.rend(); ++it) {
        if (built.count(it->day))
            continue;
        if (cancel_.load()) {
            end(StoreFault::None, false, true);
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
            end(StoreFault::None, false, true);
            return;
        }
        if (!r.covered) {
            end(db.fault() == StoreFault::None ? StoreFault::Other : db.fault(), false, false);
            return;
        }
        files += r.files;
        heads += r.headsRead;
        std::lock_guard<std::mutex> lock(mutex_);
        ++progress_.daysDone;
        progress_.files = files;
        progress_.headsRead = heads;
    }
    // Every day read: the next build begins anew.
    if (!db.setMeta(kBuildRun, QString())) {
        end(db.fault(), false, false);
        return;
    }
    end(StoreFault::None, true, false);
}

}  // namespace tormelle
