#pragma once
// Retention: a store that keeps the rows of its last months alone ([RESULTSTORE] KeepMonths) drops
// the older ones in the background, on a thread and a connection of its own, never a file: on SQLite
// the old days' rows of every table a batch at a time (the writer waits for one batch at most), on a
// server the old months' tables together once every line keeps them no more (ResultStoreDb::
// dropDaysBefore). It looks at start and then every hour; measurement mode and the windows never wait
// on it. The months are those of the day folders (the store's day keys, yyyymmdd): the month of today
// and the months before it, as many as the setting says.

#include "resultstore/ResultStoreEngine.h"

#include <QDate>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace tormelle {

/// The first day (yyyymmdd) a store that keeps keepMonths months keeps on the day today: the first of
/// the month keepMonths - 1 months before today's. 0: every day is kept (keepMonths 0 or less).
int32_t RetainedFirstDay(int keepMonths, const QDate& today);

class ResultStoreRetention {
public:
    explicit ResultStoreRetention(const ResultStoreConfig& config);
    ~ResultStoreRetention();
    ResultStoreRetention(const ResultStoreRetention&) = delete;
    ResultStoreRetention& operator=(const ResultStoreRetention&) = delete;

    /// Starts the thread: a look now, then every kLookMs (kRetryMs after a look that failed).
    void start();
    /// Ends the thread (a batch under way is ended first).
    void stop();

    /// The looks that ran to their end since the start, and the rows (SQLite) or months (a server)
    /// they dropped.
    qint64 looks() const { return looks_.load(); }
    qint64 dropped() const { return dropped_.load(); }

    static constexpr int kLookMs = 3'600'000;
    static constexpr int kRetryMs = 10'000;
    /// The most rows a batch drops in a file.
    static constexpr int kBatchRows = 200;

private:
    void run();
    ResultStoreConfig config_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::atomic<bool> stopping_{false};
    std::atomic<qint64> looks_{0};
    std::atomic<qint64> dropped_{0};
};

}  // namespace tormelle
