#pragma once
// The socket calls that the socket class makes: socket, closesocket, bind, listen, accept, connect,
// send, recv, sendto, recvfrom, the pending count, getsockname and getpeername. A UDP socket is the
// system's own datagram socket (platform/PlatformDatagramSocket) watched by a socket notifier; TCP
// rides on Qt's sockets. Sockets are known by a handle (a small number of our own); every call
// answers 0 or a socket error number. Notifications of a socket whose events are selected are
// posted to the message window (modSocketMaster) as they arrive.

#include <QByteArray>
#include <QHostAddress>
#include <cstdint>

namespace tormelle {

inline constexpr int kProtocolTcp = 0;
inline constexpr int kProtocolUdp = 1;

/// Largest datagram a UDP socket takes, and the receive and send sizes of a TCP socket.
inline constexpr int kUdpMaxMessageSize = 65507;
inline constexpr int kTcpBufferSize = 65536;

/// A line's connection (a TCP socket, the serial PLC port) holds at most one receive of what has
/// arrived; the rest waits in the system's buffer (and the peer is held back, or on a serial line
/// loses what the system cannot hold) until the owner reads, as with the system's own sockets.
/// Unbounded, a peer sending faster than the owner reads would grow the program's memory by all it
/// sent, and the memory stays taken after the flood.
template <class Device>
void BoundReadBuffer(Device& device)
{
    device.setReadBufferSize(kTcpBufferSize);
}

/// A new socket of the protocol; answers its handle (above 0).
int NativeSocketCreate(int protocol);
bool NativeSocketExists(int handle);
/// Closes and forgets the socket; its pending notifications reach nobody.
int NativeCloseSocket(int handle);
/// Asks for the socket's notifications (read, write, accept, connect, close).
int NativeSelectEvents(int handle);

int NativeBind(int handle, const QHostAddress& address, quint16 port);
int NativeGetSockName(int handle, QHostAddress& address, quint16& port);
int NativeGetPeerName(int handle, QHostAddress& address, quint16& port);

/// UDP: one datagram to the IPv4 address (a number) and port.
int NativeSendTo(int handle, const QByteArray& bytes, quint32 ipv4, quint16 port);
/// The same to an address given as QHostAddress: 10051 when it is no IPv4 address.
int NativeSendTo(int handle, const QByteArray& bytes, const QHostAddress& address, quint16 port);
/// UDP: bytes of all datagrams that wait (0 when the query fails).
int NativePendingBytes(int handle);
/// Serial number of the datagram that waits first (0 when none), to see whether it was read.
uint64_t NativeFirstDatagramId(int handle);
/// UDP: waits up to `ms` milliseconds (or less: a caller that waits for something asks again) for a
/// datagram when none waits, then takes what has arrived and
/// tells the owner at once, as when the socket's readiness is noticed in the event loop. No other
/// event runs meanwhile.
void NativeAwaitDatagrams(int handle, int ms);
/// UDP: as NativeAwaitDatagrams for an owner that reads its datagrams itself (NativeTakeDatagram)
/// rather than being told: answers whether any wait for it to read now. Where the owner would not be
/// told now (its notifications not asked for, or it is being told already), what arrived waits as
/// it would there, and the answer is false.
bool NativeAwaitDatagramsToRead(int handle, int ms);
/// Asked of each datagram a socket receives, in order, while it offers them: whether the owner takes
/// it at once (its bytes are then not queued). `context` is the owner's.
using NativeDatagramOffer = bool (*)(void* context, const char* data, int size, quint32 from, quint16 port, qint64 arrival);
/// The datagram an offer took: its sender and when it arrived.
struct NativeOfferTaken {
    quint32 from = 0;
    quint16 port = 0;
    qint64 arrival = 0;
};
/// UDP: as NativeAwaitDatagramsToRead, but each datagram received is offered to `offer` first, until
/// one is not taken; that one and all behind it are queued as NativeAwaitDatagramsToRead queues them.
/// Answers 1 when one was taken (`taken` tells its sender), 0 when none was (what came, if any, waits
/// to be read), -1 when nothing could be offered: datagrams wait in the queue already, or the owner is
/// not to read them now (NativeAwaitDatagramsToRead would answer false); then nothing was received.
int NativeAwaitDatagramsOffered(int handle, int ms, NativeDatagramOffer offer, void* context, NativeOfferTaken& taken);
/// UDP: takes the datagram that waits first, whole, with its sender's IPv4 address and port and, where
/// `arrival` is given, when it arrived (PlatformDatagramClockNow's clock [ns]; 0 unknown); false when
/// none waits.
bool NativeTakeDatagram(int handle, QByteArray& bytes, quint32& from, quint16& fromPort, qint64* arrival = nullptr);
/// Gives the bytes of a datagram its reader is done with back for their room to be used again (by
/// the next datagram received); `bytes` is empty afterwards. Room that others share is left to them.
void NativeGiveBackDatagram(QByteArray& bytes);
/// UDP: one datagram into a buffer of `size` zero bytes (cut to the buffer: 10040, the rest lost
/// unless peeking); the sender's IPv4 address and port (and, where `arrival` is given, when it arrived)
/// are written also on an error.
int NativeRecvFrom(int handle, int size, bool peek, QByteArray& buffer, quint32& from, quint16& fromPort,
                   qint64* arrival = nullptr);

/// TCP: listen with the backlog on the bound address and port.
int NativeListen(int handle, int backlog);
/// TCP: connect; answers 10035 when the outcome follows as a connect notification.
int NativeConnect(int handle, const QHostAddress& address, quint16 port);
/// TCP: takes the next waiting connection of a listening socket; its handle goes to newHandle.
int NativeAccept(int handle, int& newHandle);
/// TCP: sends what the send buffer takes (sent: bytes taken); 10035 when it takes nothing.
int NativeSend(int handle, const QByteArray& bytes, int& sent);
/// TCP: up to maxBytes of what has arrived; an empty result when nothing waits.
int NativeRecv(int handle, int maxBytes, QByteArray& bytes);
/// TCP: bytes that have arrived and wait.
int NativeTcpAvailable(int handle);

}  // namespace tormelle
