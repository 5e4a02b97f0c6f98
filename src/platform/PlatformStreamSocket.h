#pragma once
// A connected stream socket that another thread waits on, ended from outside: both directions are
// shut down, so that the waiting thread's receive or poll returns at once (with the end of the stream)
// while the descriptor stays its owner's to close. The Windows branch lives in the .cpp file.

#include <QtGlobal>

namespace tormelle {

/// Shuts down both directions of the socket (a file descriptor, or a SOCKET on Windows); false when
/// the system refused (no socket, not connected).
bool PlatformStreamSocketShutdown(qintptr socket);

}  // namespace tormelle
