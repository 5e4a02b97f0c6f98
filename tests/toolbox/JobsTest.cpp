// Jobs spread over the calling thread and free pool threads: each job runs once, its results stand when
// the call returns, and with no pool thread free the calling thread does every job.
#include "toolbox/modJobs.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

using namespace tormelle;

TEST(Jobs, EveryJobRunsOnceAndItsResultStandsWhenTheCallReturns)
{
    for (const qsizetype count : {qsizetype(0), qsizetype(1), qsizetype(2), qsizetype(7), qsizetype(5000)}) {
        SCOPED_TRACE(count);
        std::vector<int> runs(static_cast<size_t>(count), 0);
        std::vector<qsizetype> squares(static_cast<size_t>(count), -1);
        RunJobsConcurrently(count, [&](qsizetype k) {
            ++runs[static_cast<size_t>(k)];
            squares[static_cast<size_t>(k)] = k * k;
        });
        for (qsizetype k = 0; k < count; ++k) {
            ASSERT_EQ(runs[static_cast<size_t>(k)], 1) << k;
            ASSERT_EQ(squares[static_cast<size_t>(k)], k * k) << k;
        }
    }
}

TEST(Jobs, WithNoPoolThreadFreeTheCallingThreadDoesEveryJob)
{
    QThreadPool* pool = &JobThreadPool();
    const int maxThreads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    QSemaphore occupied;
    QSemaphore release;
    pool->start([&] {
        occupied.release();
        release.acquire();
    });
    occupied.acquire();

    std::atomic<int> elsewhere{0};
    const QThread* caller = QThread::currentThread();
    RunJobsConcurrently(50, [&](qsizetype) {
        if (QThread::currentThread() != caller)
            ++elsewhere;
    });
    EXPECT_EQ(elsewhere.load(), 0);

    release.release();
    pool->waitForDone();
    pool->setMaxThreadCount(maxThreads);
}

TEST(Jobs, JobsHeldForLongLeaveQtsOwnPoolFree)
{
    // Qt paints on the threads of its global pool (large fills, image conversions) and waits for them
    // there: jobs that read files for minutes on those threads froze every window's painting.
    QThreadPool* global = QThreadPool::globalInstance();
    const int maxThreads = global->maxThreadCount();
    global->setMaxThreadCount(1);
    const int helpers = std::min(std::max(QThread::idealThreadCount() - 1, 0), kJobHelpers);
    QSemaphore started;
    QSemaphore release;
    std::thread caller([&] {
        RunJobsConcurrently(8, [&](qsizetype) {
            started.release();
            release.acquire();
        });
    });
    started.acquire(1 + helpers);

    QSemaphore ran;
    const bool free = global->tryStart([&] { ran.release(); });
    EXPECT_TRUE(free) << "a job holds a thread of Qt's global pool";

    release.release(8);
    caller.join();
    if (free)
        ran.acquire();
    global->setMaxThreadCount(maxThreads);
}
