#pragma once
// Requests from outside to end the program: SIGTERM (a logout, kill, a service manager) and SIGINT
// (a terminal) on Linux, Ctrl+C and Ctrl+Break of a console on Windows. The first request is handed
// to the event loop of the thread that installed the catch, so that the program can end as its own
// exit does; a second one ends the process at once. The system's handler itself only writes one
// byte into a pipe (Linux) or queues a call (Windows).

#include <functional>

namespace tormelle {

/// Catches the requests from now on; `onRequest` runs once, on the installing thread's event loop,
/// for the first request. False when the system refused (then nothing is caught). A second call
/// replaces `onRequest`.
bool PlatformCatchTerminationRequests(std::function<void()> onRequest);

/// Gives the requests back to the system's default handling (they end the process at once).
void PlatformReleaseTerminationRequests();

}  // namespace tormelle
