#pragma once
// Building the store from the protocol files on disk. A build runs on a thread of its own with a
// connection of its own, beside the writer (measurement mode may run meanwhile), and can be cancelled
// at any time. Two kinds:
//
// - The whole build (start(), the menu's): every day folder, the latest day first, each leaf folder
//   read again whole (so that a file changed in place gets its row anew). In a store that is a file it
//   fills a side file next to the store ("<store>.building"), without its journal and without the
//   indexes, which are made at its end from the rows in order; then the side file takes the store's
//   place in one rename, while no connection holds the store (the writer lets go of it meanwhile and
//   catches up by the stamps afterwards: what it wrote while the build ran). A build cancelled, failed
//   or killed leaves the store as it was; its side file is removed then, or at the next start of the
//   store or of a build. On a server the rows of many lines share the tables (each line's rows its
//   role's, the tables and their indexes the schema owner's), so a line's store cannot be swapped
//   whole: the build reads into the store itself, day by day, and goes on where it stopped when it
//   is started again (the store keeps which build is under way and which days it has read).
// - The build in the background (startBackground(), by the program itself when it starts on an
//   archive the store does not cover): only the days the store does not cover, the latest first, each
//   read into the store at once (so the search answers for it from then on), on a thread of the
//   lowest priority that waits while measurement mode hands over files.
//
// Either tells which days the search still walks over the files (the days of the archive the store
// does not cover yet).

#include "resultstore/ResultStoreEngine.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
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
        bool background = false; ///< the run is a build in the background
        bool side = false;       ///< the run fills a side file that takes the store's place at its end
        StoreFault fault = StoreFault::None;  ///< what ended the last run early
        QString faultText;
        qint64 days = 0;         ///< day folders the run reads
        qint64 daysDone = 0;     ///< of them read by this build
        qint64 files = 0;        ///< protocol files found by this run
        qint64 headsRead = 0;    ///< of them read
        int32_t day = 0;         ///< the day being read (yyyymmdd)
        /// The days of the archive that the store does not cover yet, which the search walks over the
        /// files: how many, the first and the last (0: none).
        qint64 walkedDays = 0;
        int32_t walkedFrom = 0;
        int32_t walkedTo = 0;
        /// The processor time of the run's own thread, which lists the folders and writes every row
        /// into the store (the files are read and parsed by helper threads) [s]; set when the run ends.
        double threadCpuSeconds = 0;
    };

    /// Runs work while no connection of the program holds the store (the writer's whileClosed); false
    /// when it could not run.
    using StoreCloser = std::function<bool(const std::function<bool()>& work)>;

    explicit ResultStoreBuild(const ResultStoreConfig& config);
    ~ResultStoreBuild();
    ResultStoreBuild(const ResultStoreBuild&) = delete;
    ResultStoreBuild& operator=(const ResultStoreBuild&) = delete;

    /// Starts the whole build (a build in the background under way is ended first; nothing while a
    /// whole build runs): on a server it goes on with a build cut short, or begins a new one.
    void start();
    /// Starts the build in the background of the days the store does not cover (nothing while a run
    /// is under way). busy (when given) tells whether measurement mode is busy: the run waits then.
    void startBackground(std::function<bool()> busy = {});
    /// Asks the run to stop; on a server what it has read stays, a side file is removed.
    void cancel();
    /// Waits for the run to end.
    void wait();
    Progress progress() const;
    bool running() const;
    /// How the side file is put in the store's place while the program's writer holds the store (set
    /// before start; none: the build puts it in place itself, once no connection holds the store).
    void setStoreCloser(StoreCloser closer);
    /// Whether the store keeps a build that was cut short (a start goes on with it; a server's only).
    static bool unfinished(const ResultStoreConfig& config);
    /// Whether a build of this program runs (it holds the store's write lock at times).
    static bool anyRunning();
    /// The side file of a store that is a file ("<store>.building"), and the removal of what a build
    /// cancelled, failed or killed left of it (the file and its journal); whether nothing is left.
    static QString sideFilePath(const ResultStoreConfig& config);
    static bool removeSideFiles(const ResultStoreConfig& config);

private:
    void launch(bool background, std::function<bool()> busy);
    void run();
    void runInPlace(bool background);
    void runSide();
    /// The side file in the store's place, while no connection holds the store; false (with the fault)
    /// when a connection holds it still.
    bool putSideInPlace(StoreFault* fault, QString* text);
    /// Between folders of a build in the background: waits while measurement mode is busy; whether the
    /// run is cancelled.
    bool stopOrYield();
    void finish(StoreFault fault, const QString& text, bool done, bool cancelled);

    ResultStoreConfig config_;
    mutable std::mutex mutex_;
    Progress progress_;
    std::atomic<bool> cancel_{false};
    bool background_ = false;
    std::function<bool()> busy_;
    StoreCloser closer_;
    static std::atomic<int> runs_;
    double cpuAtStart_ = 0;  ///< the run's thread's processor time when it began [s]
    std::thread thread_;
};

}  // namespace tormelle
