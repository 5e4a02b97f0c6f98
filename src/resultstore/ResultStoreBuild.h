#pragma once
// Building the store from the protocol files on disk: every day folder of the data folder, the latest
// day first, each leaf folder read again whole (so that a file changed in place gets its row anew) and
// the day marked covered by this build. A build runs on a thread of its own with a connection of its
// own, beside the writer (measurement mode may run meanwhile). It can be cancelled at any time and goes
// on where it stopped when it is started again: the store keeps which build is under way and which days
// it has read.

#include "resultstore/ResultStoreEngine.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace tormelle {

class ResultStoreBuild {
public:
    /// Where a build stands.
    struct Progress {
        bool running = false;
        bool done = false;       ///< the last run read every day
        bool cancelled = false;  ///< the last run was cancelled (a start goes on from there)
        bool resumed = false;    ///< the run goes on with a build that was cut short
        StoreFault fault = StoreFault::None;  ///< what ended the last run early
        QString faultText;
        qint64 days = 0;         ///< day folders of the data folder
        qint64 daysDone = 0;     ///< of them read by this build
        qint64 files = 0;        ///< protocol files found by this run
        qint64 headsRead = 0;    ///< of them read
        int32_t day = 0;         ///< the day being read (yyyymmdd)
    };

    explicit ResultStoreBuild(const ResultStoreConfig& config);
    ~ResultStoreBuild();
    ResultStoreBuild(const ResultStoreBuild&) = delete;
    ResultStoreBuild& operator=(const ResultStoreBuild&) = delete;

    /// Starts a run (nothing while one runs): it goes on with a build cut short, or begins a new one.
    void start();
    /// Asks the run to stop; what it has read stays.
    void cancel();
    /// Waits for the run to end.
    void wait();
    Progress progress() const;
    bool running() const;
    /// Whether the store keeps a build that was cut short (a start goes on with it).
    static bool unfinished(const ResultStoreConfig& config);
    /// Whether a build of this program runs (it holds the store's write lock at times).
    static bool anyRunning();

private:
    void run();
    ResultStoreConfig config_;
    mutable std::mutex mutex_;
    Progress progress_;
    std::atomic<bool> cancel_{false};
    static std::atomic<int> runs_;
    std::thread thread_;
};

}  // namespace tormelle
