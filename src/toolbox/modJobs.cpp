#include "toolbox/modJobs.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>

namespace tormelle {

QThreadPool& JobThreadPool()
{
    static QThreadPool pool;
    return pool;
}

void RunJobsConcurrently(qsizetype count, const std::function<void(qsizetype)>& job, int maxHelpers)
{
    std::atomic<qsizetype> next{0};
    const auto work = [&] {
        for (qsizetype k = next.fetch_add(1, std::memory_order_relaxed); k < count;
             k = next.fetch_add(1, std::memory_order_relaxed))
            job(k);
    };
    // A helper only where a pool thread is free now (tryStart), so the call never waits for other work
    // of the pool; the semaphore's release and acquire make each helper's results visible here.
    QSemaphore done;
    int helpers = 0;
    const int wanted = static_cast<int>(std::min<qsizetype>(std::max(QThread::idealThreadCount() - 1, 0), count - 1));
    for (int h = 0; h < std::min(wanted, maxHelpers); ++h) {
        if (!JobThreadPool().tryStart([&] {
                work();
                done.release();
            }))
            break;
        ++helpers;
    }
    work();
    done.acquire(helpers);
}

}  // namespace tormelle
