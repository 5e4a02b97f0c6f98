#pragma once
// The results store of this process: an index of the protocol files below the data folder, kept beside
// them in a database (SQLite: the file "ResultStore.sqlite" in the data folder), which the protocol
// search answers from. It is on without any set-up; [RESULTSTORE] Enabled=0 of the settings file
// switches it off (the search then walks the files as ever). The files stay the record: the store can
// always be built again from them.
//
// The main program starts it with its writer (every protocol file put in place is handed to it, and it
// catches up from the files at start and after an outage); a protocol-viewer instance only searches
// with it. What the store has to tell (it cannot be written, it is written again, it was made anew)
// becomes a notice that waits on nobody: a measurement message while measurement mode runs.

#include "resultstore/ResultStoreBuild.h"
#include "resultstore/ResultStoreEngine.h"
#include "resultstore/ResultStoreRetention.h"
#include "resultstore/ResultStoreWriter.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

class QObject;

namespace tormelle {

class ResultStoreDb;
class ResultStoreSession;
struct AppSettings;

/// The measurement messages of the store.
inline constexpr int32_t kMessageStoreOutage = 170;     ///< it cannot be written (text 9910)
inline constexpr int32_t kMessageStoreRecovered = 171;  ///< it is written again (text 9911)
inline constexpr int32_t kMessageStoreMadeAnew = 172;   ///< it was damaged or taken away (texts 9912, 9913)

/// The store's database file in a data folder.
QString ResultStoreFilePath(const QString& dataFolder);

/// The store's set-up as settings name it: the data folder of the measurement protocols, the engine,
/// the server and this line's name (no password: the server's client library finds it).
ResultStoreConfig ResultStoreConfigOf(const AppSettings& settings);

/// Where the store's words go (on the main thread): code and text. By default a notice of the window
/// services (uiServices().notice); tests record them.
using ResultStoreNotifier = std::function<void(int32_t code, const QString& text)>;
void setResultStoreNotifier(ResultStoreNotifier notifier);

/// What the store takes, as the window of its build shows it.
struct ResultStoreFacts {
    bool read = false;      ///< false: the store could not be read (its words in fault)
    StoreFault fault = StoreFault::None;
    qint64 bytes = 0;       ///< its size (a file's pages; a server's tables with their indexes)
    int32_t oldestDay = 0;  ///< the oldest day it holds rows of (yyyymmdd; 0: none)
};

class ResultStore {
public:
    static ResultStore& instance();

    /// Starts the store for the data folder the settings name, unless they switch it off. writer: this
    /// process writes (the main program); otherwise it only searches (the protocol viewer). A process
    /// that writes removes what a build killed before left beside the store, and builds the days of the
    /// archive that the store does not cover in the background.
    void start(bool writer);
    /// The same with a set-up of the caller's own (tests, benchmarks); background: whether a process
    /// that writes builds the days the store does not cover in the background.
    void startWith(const ResultStoreConfig& config, bool writer, bool background = true);
    /// Ends the build, lets the writer commit what waits (at most flushMs) and closes the store.
    void stop(int flushMs = 5000);
    /// Whether the store is started (and switched on).
    bool isOn() const { return on_; }
    const ResultStoreConfig& config() const { return config_; }

    /// Hands over a protocol file just put in place (the protocol writer's hook); never waits.
    void protocolWritten(ProtocolFileWritten&& file);
    /// The writer (null in a process that only searches, or while the store is off).
    ResultStoreWriter* writer() { return writer_.get(); }

    /// A connection for one search of the main thread; null when the store cannot be read (off, not
    /// there yet, a fault). In a file each search opens its own (a store made anew meanwhile, or by
    /// another program, is the one read, and nothing the store does meanwhile takes it away). On a
    /// server the connection of the search before is taken again when it still answers (a new one
    /// costs a round of the network, the password's exchange and the driver's catalogue query), and
    /// made anew when it does not; it never makes the main thread wait (ResultStoreSession).
    std::unique_ptr<ResultStoreSession> openSearchSession();
    /// The settings a search's connection of its own is opened with (one that runs on a thread of its
    /// own: ResultStoreSearch's second form).
    ResultStoreConfig searchConfig() const;
    /// Hands a search's connection back when the search is done: kept for the next search of a store
    /// on a server (one is kept; a second is closed).
    void searchSessionDone(std::unique_ptr<ResultStoreSession> session);
    /// Whether the store holds many lines (a server's): its other lines' rows are searched from it.
    bool holdsManyLines() const;
    /// Whether this computer has the data folder the store indexes (an office computer that searches
    /// the plant's lines may have none of its own).
    bool hasDataFolder() const;
    /// Whether the protocol search answers from the store (true unless a test or a benchmark measures
    /// the walk over the files beside it).
    bool answersSearches() const { return on_ && answers_; }
    void setAnswersSearches(bool answers) { answers_ = answers; }
    /// Whether the search connection's data folder is this folder (either separator, with or without
    /// a trailing one).
    bool isDataFolder(const QString& folder) const;

    /// The build of the store from the files (made at its first use while the store is on; null
    /// otherwise).
    ResultStoreBuild* build();
    /// Starts the build (or lets it go on where it stopped); false while the store is off.
    bool startBuild();
    /// Starts the build in the background of the days the store does not cover, which waits while
    /// measurement mode hands over files; false while the store is off.
    bool startBackgroundBuild();
    /// Whether measurement mode is busy: it handed over a protocol file a moment ago.
    bool measuring() const;

    /// The retention of the process that writes (null otherwise, and while the store keeps every
    /// month).
    ResultStoreRetention* retention() { return retention_.get(); }
    /// Reads the store's size and oldest day on a thread of its own and hands them to done on the main
    /// thread while context lives; never waits. False (done never called) while the store is off or
    /// a reading is under way.
    bool readFacts(QObject* context, std::function<void(const ResultStoreFacts&)> done);

private:
    ResultStore() = default;
    void notify(int32_t code, const QString& text);
    bool on_ = false;
    bool answers_ = true;
    ResultStoreConfig config_;
    std::unique_ptr<ResultStoreEngine> engine_;
    std::unique_ptr<ResultStoreWriter> writer_;
    std::unique_ptr<ResultStoreBuild> build_;
    std::unique_ptr<ResultStoreRetention> retention_;
    std::thread factsThread_;  ///< the reading of the store's facts (readFacts)
    std::atomic<bool> factsRunning_{false};
    std::unique_ptr<ResultStoreSession> keptSession_;  ///< the searches' connection to a server, between searches
    std::atomic<qint64> lastHandedOverMs_{0};  ///< when the last protocol file was handed over (steady clock)
};

}  // namespace tormelle
