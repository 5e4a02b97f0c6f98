#pragma once
// The look before every file the store's database opens beside its own: the journal, the write-ahead
// log and its shared index ("-journal", "-wal", "-shm"). The database opens them with no look at what
// stands there: a pipe at one of those names held the writer (and the program's end, and a search) for
// good, as a read of a pipe waits for a writer that never comes. The guard stands between the database
// and the system's files: what is no regular file (or nothing) at such a name is refused before it is
// opened, and named; the store then has an outage, told once, as for any other fault.

#include <QString>

namespace tormelle {

/// Puts the guard in place, once a run, before the first store is opened (where the database of the
/// store's driver can be reached; elsewhere it does nothing).
void InstallStoreFileGuard();

/// What the guard refused last on this thread, in the user's words (the file's name and what stands
/// there), and forgets it; empty when it refused nothing since it was last asked.
QString TakeStoreFileRefusal();

/// Whether the guard stands before the database's files (put in place by the first store opened).
bool StoreFileGuardInPlace();

}  // namespace tormelle
