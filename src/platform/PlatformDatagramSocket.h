#pragma once
// The system's own IPv4 datagram socket: no call waits unless it says so, it may send to broadcast
// addresses, its address and port kept to itself. Each call answers 0 or the socket error number of what went wrong,
// the numbers the socket class has always reported: a socket the system cannot make 10055, 10013 or
// 10045; a bind 10048, 10049, 10013 or 10045; a send 10040 (too long), 10054 or 10051; anything else
// 10000. Receiving takes every waiting datagram in as few calls as the system allows (one recvmmsg
// on Linux), each with the moment it arrived where the system stamps it. The Windows branches live in the .cpp file of this folder only.

#include <QtGlobal>
#include <memory>

namespace tormelle {

/// A socket of the system: a file descriptor, or a SOCKET on Windows.
using DatagramDescriptor = qintptr;
inline constexpr DatagramDescriptor kNoDatagramSocket = -1;

/// Makes a new socket into `socket` (kNoDatagramSocket on failure).
int PlatformDatagramOpen(DatagramDescriptor& socket);
void PlatformDatagramClose(DatagramDescriptor socket);
/// Binds to the IPv4 address (host order) and port; port 0 lets the system choose.
int PlatformDatagramBind(DatagramDescriptor socket, quint32 address, quint16 port);
/// The address (host order) and port the socket is bound to.
int PlatformDatagramLocalName(DatagramDescriptor socket, quint32& address, quint16& port);
/// Sends one datagram to the IPv4 address (host order) and port.
int PlatformDatagramSendTo(DatagramDescriptor socket, const char* data, qsizetype size, quint32 address, quint16 port);

/// Whether the sockets stamp each datagram they receive with the moment it arrived (Linux: the
/// system's clock of the day, in nanoseconds); where they do, every socket does.
bool PlatformDatagramStampsArrivals();
/// The clock the arrivals are stamped by, now [ns]; 0 where the sockets stamp nothing. A datagram
/// stamped before a moment read here had arrived before it.
qint64 PlatformDatagramClockNow();
/// The shortest wait [ms] that DatagramBatch::receiveWithin makes one blocking receive (the sockets'
/// receive time-out as the system made it, a tick of its clock); 0 where no receive blocks. A wait
/// of that long or longer costs one system call, a shorter one two (the readiness, then the receive).
int PlatformDatagramBlockingWaitMs();

/// Datagrams taken from a socket together. Its buffers stay valid until the next receive.
class DatagramBatch {
public:
    /// Most datagrams one receive takes.
    static constexpr int kSlots = 16;
    /// Bytes of one slot: more than the largest IPv4 datagram carries.
    static constexpr int kSlotSize = 65536;

    DatagramBatch();
    ~DatagramBatch();
    DatagramBatch(const DatagramBatch&) = delete;
    DatagramBatch& operator=(const DatagramBatch&) = delete;

    /// Takes the datagrams that wait, at most kSlots, without waiting; answers how many (0 when
    /// none waits or the receive failed). Fewer than kSlots means none waited beyond them.
    int receive(DatagramDescriptor socket);
    /// The same, but waits up to `ms` milliseconds for the first datagram when none waits yet. It may
    /// come back empty before `ms` have passed (a caller that waits for something counts its own
    /// deadline and asks again), never much after them.
    int receiveWithin(DatagramDescriptor socket, int ms);
    const char* data(int i) const;
    /// Bytes of datagram i (0 for an empty datagram).
    int size(int i) const;
    /// Sender's IPv4 address (host order) and port.
    quint32 from(int i) const;
    quint16 fromPort(int i) const;
    /// When datagram i arrived, on the clock of PlatformDatagramClockNow [ns]; 0 unknown.
    qint64 arrival(int i) const;

private:
    /// One receive; `blocking` (Linux only) waits for the first datagram up to the socket's receive
    /// time-out.
    int take(DatagramDescriptor socket, bool blocking);

    struct Storage;
    std::unique_ptr<Storage> m_;
};

}  // namespace tormelle
