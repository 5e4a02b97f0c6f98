#pragma once
// The store's writer: a thread of its own that takes the protocol files the program has just put in
// place (their text as written, and the stamps of their folder before and after) and adds their rows
// in batches, one transaction each. Whoever hands a file over never waits on the database: the hand-over
// takes a lock for the time of a list append, and a writer that falls behind by more than its queue
// holds drops what waits and reads those folders again later.
//
// The stamps keep a folder's rows trusted while the program writes into it: a row whose file made the
// folder's stamp move from the stamp the store holds to the one after the file moves the stored stamp on
// with it; a file whose change cannot be told apart from another's voids the folder's stamp (its
// folder is read again soon, and the search reads it before it answers).
//
// When the store cannot be written (disk full, read-only, held by another program, damaged, taken away),
// the files are written as ever and the writer drops what waits, noting its folders; it tries again
// every few seconds and, once it can write, reads those folders again (the catch-up). Each outage is
// told once, and its end once; a store held by the program's own build (which holds the write lock for
// a run of rows or an index at a time) is caught up the same way but told only when the hold outlasts
// the build. A damaged store file, or another program's database in its place, is put aside under a
// name of its own and made anew; a store file taken away while the program held it is made anew (the
// writer looks every second, while it writes batches too); the build then reads every day again. A
// folder, a pipe or a link loop put in the file's place is never opened: an outage that names it,
// until the place is free again and the store is made anew.
// At start the writer catches up the days from the last day it stored to today.

#include "cycledata/modMeasureProtocol.h"
#include "platform/PlatformFiles.h"
#include "resultstore/ResultStoreEngine.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tormelle {

/// A protocol file the program has just put in place, as the writer takes it.
using WrittenProtocol = ProtocolFileWritten;

/// What the writer tells the program (on the writer's thread).
struct ResultStoreEvents {
    /// The store cannot be written (once per outage): the fault and the database's words.
    std::function<void(StoreFault fault, const QString& detail)> outage;
    /// It can be written again and has caught up with the files.
    std::function<void()> recovered;
    /// The store file was damaged or another program's database (kept as copy), or taken away (copy
    /// empty), and is made anew; the files are to be read into it again.
    std::function<void(StoreFault fault, const QString& copy)> madeAnew;
};

class ResultStoreWriter {
public:
    ResultStoreWriter(const ResultStoreConfig& config, ResultStoreEvents events);
    ~ResultStoreWriter();
    ResultStoreWriter(const ResultStoreWriter&) = delete;
    ResultStoreWriter& operator=(const ResultStoreWriter&) = delete;

    /// Starts the thread: it opens the store (making it when missing) and catches up.
    void start();
    /// Commits what waits (for at most flushMs) and ends the thread.
    void stop(int flushMs = 5000);

    /// Takes a file just put in place; never waits on the database.
    void add(WrittenProtocol&& file);

    /// Runs work on the writer's thread while the writer holds no connection to the store (the build
    /// puts its side file in the store's place so), and waits for it: the batch under way is written
    /// first, files handed over meanwhile wait. Then the writer opens the store at its name again and
    /// catches up from the files by the stamps, as after an outage: the days from the last day the
    /// store then names to today, and the folders it had to read again. False without running work
    /// when the writer's thread does not run.
    bool whileClosed(const std::function<bool()>& work);

    /// Whether nothing waits: no file to store, no folder to read again, no catch-up, and no outage.
    bool idle() const;
    /// The fault that keeps the store from being written now (None when it is written).
    StoreFault fault() const;
    /// Rows stored and files dropped (outage, queue full) since the start.
    qint64 rowsStored() const { return rowsStored_.load(); }
    qint64 filesDropped() const { return filesDropped_.load(); }
    /// Batches committed since the start.
    qint64 batches() const { return batches_.load(); }
    /// The processor time the writer's thread has taken so far [µs].
    qint64 cpuMicroseconds() const { return cpuMicroseconds_.load(); }
    /// The line the store writes for (known once it is open).
    QString line() const;
    /// How often the writer's thread has woken since the start, and how often it has tried again to
    /// reach a store it could not write: while the store is out, the one follows the other (a wake-up
    /// for each try, each file handed over and each look at the store's file), never the clock.
    qint64 wakeUps() const { return wakeUps_.load(); }
    qint64 tries() const { return tries_.load(); }

    /// The most files that wait before the writer drops them and reads their folders later.
    static constexpr size_t kQueueMost = 4096;
    /// The longest a file waits for its batch [ms], and the most files of a batch.
    static constexpr int kBatchMs = 3000;
    static constexpr size_t kBatchMost = 512;
    /// How often a store that cannot be written is tried again [ms].
    static constexpr int kRetryMs = 2000;

    /// Tests: how often the writer tries again, and whether it goes on at all (false: it waits).
    void setRetryMs(int ms);
    void setPaused(bool paused);
    /// Tests and benchmarks: every batch waits this long before it is written, as on a disk that is
    /// slow to write [ms] (0: none).
    void setThrottleMs(int ms);
    /// Tests: the longest a file waits for its batch [ms] (kBatchMs by default).
    void setBatchMs(int ms);
    /// Tests: the most pages the store file may take from the next time it is opened (0: no limit).
    void setMaxPages(qint64 pages);

    /// What the writer and its thread share (its own).
    struct State;

private:
    void run();
    std::unique_ptr<State> s_;
    std::thread thread_;
    std::atomic<qint64> rowsStored_{0};
    std::atomic<qint64> filesDropped_{0};
    std::atomic<qint64> batches_{0};
    std::atomic<qint64> cpuMicroseconds_{0};
    std::atomic<qint64> wakeUps_{0};
    std::atomic<qint64> tries_{0};
};

}  // namespace tormelle
