/*
 * Hands the socket to the system's own shutdown() and turns its result into a bool, refusing
 * negative values beforehand.
 */
#include "platform/PlatformStreamSocket.h"

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace tormelle {

bool PlatformStreamSocketShutdown(qintptr socket)
{
    if (socket < 0)
        return false;
#ifdef Q_OS_WIN
    return ::shutdown(static_cast<SOCKET>(socket), SD_BOTH) == 0;
#else
    return ::shutdown(static_cast<int>(socket), SHUT_RDWR) == 0;
#endif
}

}  // namespace tormelle
