/*
 * Drops the days that have left the kept months, on a background thread that opens the store anew
 * for each look and sleeps in between. RetainedFirstDay gives the day to cut at, run() loops over
 * look and wait, and stop() ends both the wait and a drop under way before it joins the thread.
 */
#include "resultstore/ResultStoreRetention.h"

#include "resultstore/ResultStoreDb.h"

#include <QDate>
#include <chrono>
#include <memory>

namespace tormelle {

int32_t RetainedFirstDay(int keepMonths, const QDate& today)
{
    if (keepMonths <= 0 || !today.isValid())
        return 0;
    // Counted from the first of the month: keepMonths 3 on 15 February 2024 goes back two months
    // to 20231201.
    const QDate first = QDate(today.year(), today.month(), 1).addMonths(-(keepMonths - 1));
    if (!first.isValid() || first.year() < 1000)
        return 0;
    return first.year() * 10000 + first.month() * 100 + first.day();
}

ResultStoreRetention::ResultStoreRetention(const ResultStoreConfig& config)
    : config_(config)
{
}

ResultStoreRetention::~ResultStoreRetention() { stop(); }

void ResultStoreRetention::start()
{
    if (thread_.joinable())
        return;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = false;
    }
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
}

void ResultStoreRetention::stop()
{
    {
        // Set under the lock the wait uses, so the wake-up cannot fall between its test of stop_
        // and its sleep. stopping_ is the copy that the drop polls without the lock.
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    stopping_ = true;
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void ResultStoreRetention::run()
{
    const std::unique_ptr<ResultStoreEngine> engine = MakeResultStoreEngine(config_.engine);
    for (;;) {
        bool done = false;
        {
            // A connection for the look alone: none is held between looks. The writer makes the store
            // and brings it up to date; a store not there yet (or of an older schema) is looked at
            // again soon.
            ResultStoreDb db(*engine);
            if (db.open(config_, false)) {
                qint64 dropped = 0;
                const int32_t firstDay = RetainedFirstDay(config_.keepMonths, QDate::currentDate());
                // done stays false when the store does not open, which picks the shorter wait
                // below.
                done = db.dropDaysBefore(firstDay, kBatchRows, [this] { return stopping_.load(); }, &dropped);
                dropped_ += dropped;
                if (done && !stopping_)
                    ++looks_;
            }
            db.close();
        }
        std::unique_lock<std::mutex> lock(mutex_);
        // True only once stop_ is set; a wait that runs out gives false and leads to the next
        // look.
        if (wake_.wait_for(lock, std::chrono::milliseconds(done ? kLookMs : kRetryMs), [this] { return stop_; }))
            break;
    }
}

}  // namespace tormelle
