/*
 * Runs pieces of work against one store connection: on the calling thread when the engine is a
 * file, otherwise on a thread the session owns. The constructor starts that thread and opens the
 * connection through run(), so opening and later work take the same path. run() hands over one job
 * under the mutex and returns once it has finished; on the application's main thread it runs an
 * event loop meanwhile, elsewhere it blocks. The destructor stops and joins the thread, which
 * closes the connection itself.
 */
#include "resultstore/ResultStoreSession.h"

#include "resultstore/ResultStoreDb.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tormelle {

namespace {

/// How often the calling thread asks between() while work runs on the session's thread [ms].
constexpr int kAskMs = 50;

}  // namespace

struct ResultStoreSession::State {
    explicit State(const ResultStoreEngine& engine)
        : db(engine)
    {
    }
    ResultStoreDb db;
    bool threaded = false;
    bool open = false;
    StoreFault fault = StoreFault::None;
    QString faultText;
    QString line;

    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    std::function<void()> job;  ///< the work waiting for the thread (empty: none)
    bool stop = false;
    std::atomic<bool> cancel{false};
};

ResultStoreSession::ResultStoreSession(const ResultStoreConfig& config, bool create)
    : engine_(MakeResultStoreEngine(config.engine))
    , s_(std::make_unique<State>(*engine_))
{
    State& s = *s_;
    s.threaded = !engine_->isFile();
    if (s.threaded) {
        s.thread = std::thread([&s] {
            std::unique_lock<std::mutex> lock(s.mutex);
            for (;;) {
                s.wake.wait(lock, [&] { return s.stop || s.job; });
                // A waiting job goes before stop, so work already handed over still runs when the
                // session ends.
                if (s.job) {
                    std::function<void()> job = std::move(s.job);
                    // A moved-from std::function is left in an unspecified state; cleared, it
                    // cannot satisfy the wait again.
                    s.job = nullptr;
                    // The job locks this same mutex at its end, so holding it here would deadlock.
                    lock.unlock();
                    job();
                    lock.lock();
                    continue;
                }
                if (s.stop)
                    break;
            }
            lock.unlock();
            s.db.close();
        });
    }
    run([&](ResultStoreDb& db, const Between&) {
        s.open = db.open(config, create);
        s.fault = db.fault();
        s.faultText = db.faultText();
        s.line = db.line();
    });
}

ResultStoreSession::~ResultStoreSession()
{
    if (s_->thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(s_->mutex);
            s_->stop = true;
        }
        s_->wake.notify_all();
        s_->thread.join();
    }
}

bool ResultStoreSession::usable() const { return s_->open; }
StoreFault ResultStoreSession::fault() const { return s_->fault; }
QString ResultStoreSession::faultText() const { return s_->faultText; }
QString ResultStoreSession::line() const { return s_->line; }
bool ResultStoreSession::threaded() const { return s_->threaded; }

void ResultStoreSession::run(const std::function<void(ResultStoreDb&, const Between&)>& work, const Between& between)
{
    State& s = *s_;
    if (!s.threaded) {
        work(s.db, between);
        return;
    }
    s.cancel.store(false);
    const Between asked = [&s] { return s.cancel.load(); };
    bool done = false;
    std::condition_variable finished;
    QEventLoop loop;
    QPointer<QEventLoop> waiting(&loop);
    const bool pump = QCoreApplication::instance() != nullptr
                      && QThread::currentThread() == QCoreApplication::instance()->thread();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.job = [&] {
            work(s.db, asked);
            // done is set and both wake-ups are sent under the lock: finished and loop live on the
            // caller's stack, and the caller cannot see done and leave before the lock is
            // released.
            std::lock_guard<std::mutex> l(s.mutex);
            done = true;
            finished.notify_all();
            if (pump)
                QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
        };
    }
    s.wake.notify_all();
    if (pump) {
        // The calling thread's events go on meanwhile; between() is asked now and then.
        QTimer ask;
        QObject::connect(&ask, &QTimer::timeout, &loop, [&] {
            if (between && between())
                s.cancel.store(true);
        });
        ask.start(kAskMs);
        // exec() can return while the work still runs, so only done ends the wait: the job refers
        // to locals of this call. A quit posted between the check and exec() stays queued and ends
        // exec() then.
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(s.mutex);
                if (done)
                    break;
            }
            loop.exec();
        }
        return;
    }
    std::unique_lock<std::mutex> lock(s.mutex);
    finished.wait(lock, [&] { return done; });
}

}  // namespace tormelle
