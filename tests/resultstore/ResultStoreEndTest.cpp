// The store at the program's end, with the real SQLite: the application ends while the writer's and
// the build's threads hold their connections, as when the program is closed while the build in the
// background reads the days the store does not cover. The application's end closes the named
// connections the SQL module still knows of; the threads go on with theirs (a last batch written, a
// day read) and close them themselves.

#include "resultstore/ResultStoreDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

using namespace tormelle;

namespace {

/// What a thread of the test reached (a failure: the first step that failed).
enum Step : int {
    kDone = 0,
    kOpen = 10,
    kBefore = 20,
    kAfter = 30,
};

/// Lets the main thread and the connections' threads take turns.
class Turns {
public:
    void arrive()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++arrived_;
        changed_.notify_all();
    }
    void waitArrived(int count)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return arrived_ >= count; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    void waitReleased()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return released_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int arrived_ = 0;
    bool released_ = false;
};

/// One connection of its own thread to the store: opened, used (work's part before), then waits until
/// the application has ended, used again (work's part after), and closed; the step it failed at.
using Work = std::function<bool(ResultStoreDb& db, bool after)>;

void UseUntilAfterTheEnd(const ResultStoreEngine& engine, const ResultStoreConfig& config, bool create,
                         const Work& work, Turns& opened, Turns& ended, int* failedAt)
{
    ResultStoreDb db(engine);
    *failedAt = kOpen;
    if (db.open(config, create)) {
        *failedAt = work(db, false) ? kBefore + 1 : kBefore;
    }
    opened.arrive();
    ended.waitReleased();
    if (*failedAt == kBefore + 1)
        *failedAt = work(db, true) ? kDone : kAfter;
    db.close();
}

/// The writer's part: a folder's row made and its state set in a write transaction, through statements
/// prepared before the end and after it.
bool WriterWork(ResultStoreDb& db, bool after)
{
    const QString path = after ? QStringLiteral("2026/0102/Shaft") : QStringLiteral("2026/0101/Shaft");
    const int32_t day = after ? 20260102 : 20260101;
    if (!db.beginWrite())
        return false;
    const qint64 id = db.folderId(path, day);
    if (id == 0 || !db.setFolderState(id, EntryStamp{}, StampState::Settled, 0, 0)
        || !db.setMeta(QStringLiteral("last_batch"), path)) {
        db.rollback();
        return false;
    }
    return db.commit();
}

/// The build's part: the folders it reads, by their days, and what the store keeps about its line.
bool BuildWork(ResultStoreDb& db, bool after)
{
    QHash<QString, StoredFolder> folders;
    if (!db.foldersOfDays(20260101, 20261231, &folders))
        return false;
    if (after && !folders.contains(QStringLiteral("2026/0101/Shaft")))
        return false;
    return db.rowEstimate() >= 0 && !db.meta(QStringLiteral("last_batch"), QStringLiteral("-")).isEmpty();
}

/// In a process of its own: the writer's and the build's connections opened on their threads, the
/// application ended, the connections used and closed afterwards; 0 when both went on as before, else
/// the thread (1: writer, 2: build) and the step it failed at.
int EndTheApplicationWhileTheStoreIsOpen()
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 99;
    ResultStoreConfig config;
    config.dataFolder = dir.path();
    config.databasePath = dir.path() + QStringLiteral("/end.sqlite");
    config.line = QStringLiteral("L1");
    config.busyTimeoutMs = 5000;
    const std::unique_ptr<ResultStoreEngine> engine = MakeResultStoreEngine(StoreEngineKind::Sqlite);
    {
        // The store made beforehand, as the program finds it at its start.
        ResultStoreDb made(*engine);
        if (!made.open(config, true))
            return 98;
        made.close();
    }
    Turns opened;
    Turns ended;
    int writerFailedAt = -1;
    int buildFailedAt = -1;
    std::thread writer(
        [&] { UseUntilAfterTheEnd(*engine, config, true, WriterWork, opened, ended, &writerFailedAt); });
    opened.waitArrived(1);
    std::thread build(
        [&] { UseUntilAfterTheEnd(*engine, config, false, BuildWork, opened, ended, &buildFailedAt); });
    opened.waitArrived(2);
    // The application's end with its routines (the SQL module's among them), while both are open.
    delete QCoreApplication::instance();
    ended.release();
    writer.join();
    build.join();
    if (writerFailedAt != kDone)
        return 100 + writerFailedAt;
    if (buildFailedAt != kDone)
        return 200 + buildFailedAt;
    return 0;
}

}  // namespace

TEST(StoreAtTheEnd, TheWritersAndTheBuildsConnectionsGoOnUntilTheirThreadsCloseThemAfterTheApplicationEnded)
{
    // The application is ended in a process of its own, which leaves by its exit code.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(EndTheApplicationWhileTheStoreIsOpen()), testing::ExitedWithCode(0), "");
}
