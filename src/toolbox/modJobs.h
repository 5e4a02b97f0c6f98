#pragma once
// Work that falls apart into independent jobs, done by the calling thread together with a few threads
// of the program's own job pool that are free at the time. The caller waits for every job, so to the
// rest of the program it is one call on its own thread, as before.

#include <QtGlobal>
#include <functional>

class QThreadPool;

namespace tormelle {

/// The pool the jobs' helpers run on. Never Qt's global pool: Qt paints on that one's threads and waits
/// for them, so jobs that hold its threads for long would stop every window's painting meanwhile.
QThreadPool& JobThreadPool();

/// Runs job(0) … job(count - 1), each once, and returns when all are done. Jobs are taken in order as
/// threads come free; the calling thread takes them as well, so all run there when no pool thread is
/// free. A job must not throw, must not reach windows or the error reporter, and may write only what
/// belongs to its own index. At most maxHelpers pool threads help: more give little for short jobs,
/// and leave the other cores to the rest of the machine.
inline constexpr int kJobHelpers = 3;
void RunJobsConcurrently(qsizetype count, const std::function<void(qsizetype)>& job, int maxHelpers = kJobHelpers);

}  // namespace tormelle
