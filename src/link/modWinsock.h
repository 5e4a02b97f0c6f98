#pragma once
// The two instrument sockets of the main window and the one that carries the traffic:
// `WinsockNew`, the program's own Socket control, and `WinsockOld`, which stands where the
// system's socket control stood (here a Socket control too). Both are UDP sockets; every datagram
// that arrives on either goes to the one receive handler, every socket error becomes a
// measurement message.

#include "link/Socket.h"

namespace tormelle {

Socket& WinsockNew();
Socket& WinsockOld();
/// The socket that [INTERFACE] UseWindowsSock chooses: WinsockOld for 1, else WinsockNew.
Socket* fkt_FormatGetWinsock();
/// Closes both sockets.
void sub_FormatCloseWinsocks();
/// Drops both sockets (tests; they are made anew at the next use).
void resetWinsocks();

}  // namespace tormelle
