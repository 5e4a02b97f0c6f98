#pragma once
// A connection to the store for the main thread that never makes it wait on a server. A store in a
// file is read on the calling thread (its statements take milliseconds). A store on a server is
// reached from a thread of the session's own, which opens the connection and runs each piece of work
// while the calling thread's events go on (the measurement tick keeps its rate while a server is slow
// or does not answer at all; each statement is given up when it goes without an answer for the
// server's limit, so a piece of work always ends).

#include "resultstore/ResultStoreEngine.h"

#include <functional>
#include <memory>

namespace tormelle {

class ResultStoreDb;

class ResultStoreSession {
public:
    /// Opens a connection (create: a missing schema is made). The calling thread's events run
    /// meanwhile when the store is on a server.
    explicit ResultStoreSession(const ResultStoreConfig& config, bool create = false);
    ~ResultStoreSession();
    ResultStoreSession(const ResultStoreSession&) = delete;
    ResultStoreSession& operator=(const ResultStoreSession&) = delete;

    /// Whether the connection is open.
    bool usable() const;
    /// What kept it from opening, with the database's words.
    StoreFault fault() const;
    QString faultText() const;
    /// The line this connection reads and writes.
    QString line() const;
    /// Whether the work runs on a thread of the session's own.
    bool threaded() const;

    /// What a piece of work is asked between runs of its files: true when it is to stop.
    using Between = std::function<bool()>;
    /// Runs the work with the connection and returns once it has run. between: asked between runs of
    /// files; on the calling thread it is passed to the work as it is (it may let the events run); on
    /// the session's thread the work gets a question that turns true once between() has said so.
    void run(const std::function<void(ResultStoreDb& db, const Between& between)>& work, const Between& between = {});

    struct State;

private:
    std::unique_ptr<ResultStoreEngine> engine_;
    std::unique_ptr<State> s_;
};

}  // namespace tormelle
