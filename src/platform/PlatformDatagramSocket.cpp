#include "platform/PlatformDatagramSocket.h"

#ifdef Q_OS_WIN
#include <winsock2.h>
#include <ws2tcpip.h>
#include <mstcpip.h>
#ifndef SIO_UDP_CONNRESET
#define SIO_UDP_CONNRESET _WSAIOW(IOC_VENDOR, 12)
#endif
#else
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#ifdef Q_OS_LINUX
#include <ctime>
#endif

#include <atomic>
#include <cstring>

namespace tormelle {

namespace {

#ifdef Q_OS_WIN
using NativeHandle = SOCKET;
constexpr NativeHandle kInvalid = INVALID_SOCKET;
int LastError() { return WSAGetLastError(); }
constexpr int kInterrupted = WSAEINTR;
constexpr int kWouldBlock = WSAEWOULDBLOCK;
constexpr int kAgain = WSAEWOULDBLOCK;
constexpr int kProtocolUnsupported = WSAEPROTONOSUPPORT;
constexpr int kFamilyUnsupported = WSAEAFNOSUPPORT;
constexpr int kInvalidArgument = WSAEINVAL;
constexpr int kTooManyFiles = WSAEMFILE;
constexpr int kTooManyFilesInSystem = WSAEMFILE;
constexpr int kNoBuffers = WSAENOBUFS;
constexpr int kNoMemory = WSA_NOT_ENOUGH_MEMORY;
constexpr int kAccess = WSAEACCES;
constexpr int kAddressInUse = WSAEADDRINUSE;
constexpr int kAddressNotAvailable = WSAEADDRNOTAVAIL;
constexpr int kMessageSize = WSAEMSGSIZE;
constexpr int kConnectionReset = WSAECONNRESET;
#else
using NativeHandle = int;
constexpr NativeHandle kInvalid = -1;
int LastError() { return errno; }
constexpr int kInterrupted = EINTR;
constexpr int kWouldBlock = EWOULDBLOCK;
constexpr int kAgain = EAGAIN;
constexpr int kProtocolUnsupported = EPROTONOSUPPORT;
constexpr int kFamilyUnsupported = EAFNOSUPPORT;
constexpr int kInvalidArgument = EINVAL;
constexpr int kTooManyFiles = EMFILE;
constexpr int kTooManyFilesInSystem = ENFILE;
constexpr int kNoBuffers = ENOBUFS;
constexpr int kNoMemory = ENOMEM;
constexpr int kAccess = EACCES;
constexpr int kAddressInUse = EADDRINUSE;
constexpr int kAddressNotAvailable = EADDRNOTAVAIL;
constexpr int kMessageSize = EMSGSIZE;
constexpr int kConnectionReset = ECONNRESET;
#endif

// The socket error numbers answered.
constexpr int kErrUnknown = 10000;
constexpr int kErrAccess = 10013;
constexpr int kErrInvalid = 10022;
constexpr int kErrMessageTooLong = 10040;
constexpr int kErrNotSupported = 10045;
constexpr int kErrAddressInUse = 10048;
constexpr int kErrAddressNotAvailable = 10049;
constexpr int kErrNetworkUnreachable = 10051;
constexpr int kErrConnectionReset = 10054;
constexpr int kErrNoBuffers = 10055;
[[maybe_unused]] constexpr int kErrNetworkUnavailable = 10091;

NativeHandle Native(DatagramDescriptor socket) { return static_cast<NativeHandle>(socket); }

int OpenError(int e)
{
    if (e == kProtocolUnsupported || e == kFamilyUnsupported || e == kInvalidArgument)
        return kErrNotSupported;
    if (e == kTooManyFiles || e == kTooManyFilesInSystem || e == kNoBuffers || e == kNoMemory)
        return kErrNoBuffers;
    if (e == kAccess)
        return kErrAccess;
    return kErrUnknown;
}

int BindError(int e)
{
    if (e == kAddressInUse)
        return kErrAddressInUse;
    if (e == kAccess)
        return kErrAccess;
    if (e == kInvalidArgument)
        return kErrNotSupported;
    if (e == kAddressNotAvailable)
        return kErrAddressNotAvailable;
    return kErrUnknown;
}

int SendError(int e)
{
    if (e == kWouldBlock || e == kAgain)
        return kErrUnknown;  // the send queue is full for the moment
    if (e == kMessageSize)
        return kErrMessageTooLong;
    if (e == kConnectionReset)
        return kErrConnectionReset;
    return kErrNetworkUnreachable;
}

sockaddr_in Ipv4(quint32 address, quint16 port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    a.sin_port = htons(port);
    return a;
}

bool SetOption(NativeHandle s, int level, int name, int value)
{
#ifdef Q_OS_WIN
    return ::setsockopt(s, level, name, reinterpret_cast<const char*>(&value), sizeof value) == 0;
#else
    return ::setsockopt(s, level, name, &value, sizeof value) == 0;
#endif
}

#ifdef Q_OS_LINUX
/// The receive time-out asked of each socket: the shortest there is, as the system counts in ticks
/// of its clock (one tick, 4 ms where it ticks 250 times a second).
constexpr suseconds_t kReceiveTimeoutUs = 1000;
/// The receive time-out the system made of it, in whole milliseconds rounded up; 0 while unknown,
/// and then no receive blocks.
std::atomic<int> g_receiveTimeoutMs{0};
/// Whether the sockets stamp each datagram with its arrival: -1 none made yet, 1 every one made does,
/// 0 one could not.
std::atomic<int> g_arrivalStamps{-1};
#endif

void CloseNative(NativeHandle s)
{
#ifdef Q_OS_WIN
    ::closesocket(s);
#else
    ::close(s);
#endif
}

}  // namespace

int PlatformDatagramOpen(DatagramDescriptor& socket)
{
    socket = kNoDatagramSocket;
#ifdef Q_OS_WIN
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!started)
        return kErrNetworkUnavailable;
    const NativeHandle s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == kInvalid)
        return OpenError(LastError());
    u_long nonBlocking = 1;
    if (::ioctlsocket(s, FIONBIO, &nonBlocking) != 0) {
        CloseNative(s);
        return kErrNotSupported;
    }
    // A datagram that met a closed port must not make the next receive fail.
    BOOL report = FALSE;
    DWORD returned = 0;
    ::WSAIoctl(s, SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &returned, nullptr, nullptr);
#elif defined(Q_OS_LINUX)
    // A receive says that it must not wait (MSG_DONTWAIT), but for one of a wait longer than the
    // receive time-out set here: that one blocks, and the time-out bounds it.
    const NativeHandle s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s == kInvalid)
        return OpenError(LastError());
    const timeval brief{0, kReceiveTimeoutUs};
    if (::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &brief, sizeof brief) != 0) {
        CloseNative(s);
        return kErrNotSupported;
    }
    if (g_receiveTimeoutMs.load(std::memory_order_relaxed) == 0) {
        timeval made{};
        socklen_t length = sizeof made;
        if (::getsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &made, &length) == 0 && length == sizeof made && made.tv_sec == 0
            && made.tv_usec > 0)
            g_receiveTimeoutMs.store(static_cast<int>((made.tv_usec + 999) / 1000), std::memory_order_relaxed);
    }
    // Each datagram carries the moment it arrived (the system's clock of the day), so that what
    // arrived before a request left is told from its answer without a look at the socket first.
    // A socket that cannot stamp them makes every socket count as one that does not.
    if (!SetOption(s, SOL_SOCKET, SO_TIMESTAMPNS, 1)) {
        g_arrivalStamps.store(0, std::memory_order_relaxed);
    } else {
        int unknown = -1;
        g_arrivalStamps.compare_exchange_strong(unknown, 1, std::memory_order_relaxed);
    }
#else
    const NativeHandle s = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (s == kInvalid)
        return OpenError(LastError());
    if (::fcntl(s, F_SETFL, ::fcntl(s, F_GETFL) | O_NONBLOCK) != 0 || ::fcntl(s, F_SETFD, FD_CLOEXEC) != 0) {
        CloseNative(s);
        return kErrNotSupported;
    }
#endif
    if (!SetOption(s, SOL_SOCKET, SO_BROADCAST, 1)) {
        CloseNative(s);
        return kErrNotSupported;
    }
    socket = static_cast<DatagramDescriptor>(s);
    return 0;
}

void PlatformDatagramClose(DatagramDescriptor socket)
{
    if (socket != kNoDatagramSocket)
        CloseNative(Native(socket));
}

int PlatformDatagramBind(DatagramDescriptor socket, quint32 address, quint16 port)
{
#ifdef Q_OS_WIN
    // Without this another program could bind the same address and port beside us.
    SetOption(Native(socket), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, 1);
#endif
    const sockaddr_in a = Ipv4(address, port);
    if (::bind(Native(socket), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0)
        return BindError(LastError());
    return 0;
}

int PlatformDatagramLocalName(DatagramDescriptor socket, quint32& address, quint16& port)
{
    sockaddr_in a{};
    socklen_t length = sizeof a;
    if (::getsockname(Native(socket), reinterpret_cast<sockaddr*>(&a), &length) != 0 || a.sin_family != AF_INET)
        return kErrInvalid;
    address = ntohl(a.sin_addr.s_addr);
    port = ntohs(a.sin_port);
    return 0;
}

int PlatformDatagramSendTo(DatagramDescriptor socket, const char* data, qsizetype size, quint32 address, quint16 port)
{
    const sockaddr_in a = Ipv4(address, port);
    for (;;) {
#ifdef Q_OS_WIN
        if (size > 65535)
            return kErrMessageTooLong;
        const int sent = ::sendto(Native(socket), data, static_cast<int>(size), 0, reinterpret_cast<const sockaddr*>(&a), sizeof a);
#elif defined(Q_OS_LINUX)
        const ssize_t sent = ::sendto(Native(socket), data, static_cast<size_t>(size), MSG_DONTWAIT,
                                      reinterpret_cast<const sockaddr*>(&a), sizeof a);
#else
        const ssize_t sent = ::sendto(Native(socket), data, static_cast<size_t>(size), 0, reinterpret_cast<const sockaddr*>(&a), sizeof a);
#endif
        if (sent >= 0)
            return 0;
        const int e = LastError();
        if (e != kInterrupted)
            return SendError(e);
    }
}

struct DatagramBatch::Storage {
    // Left uninitialised: the system hands out its pages only as long datagrams fill them.
    std::unique_ptr<char[]> bytes{new char[std::size_t{kSlots} * kSlotSize]};
    sockaddr_in senders[kSlots] = {};
    int sizes[kSlots] = {};
    qint64 arrivals[kSlots] = {};
#ifdef Q_OS_LINUX
    iovec parts[kSlots] = {};
    mmsghdr headers[kSlots] = {};
    /// Room for each datagram's arrival stamp.
    alignas(cmsghdr) char controls[kSlots][CMSG_SPACE(sizeof(timespec))] = {};
#endif

    Storage()
    {
#ifdef Q_OS_LINUX
        for (int i = 0; i < kSlots; ++i) {
            parts[i].iov_base = bytes.get() + std::size_t{kSlotSize} * i;
            parts[i].iov_len = kSlotSize;
            msghdr& h = headers[i].msg_hdr;
            h.msg_name = &senders[i];
            h.msg_namelen = sizeof(sockaddr_in);
            h.msg_iov = &parts[i];
            h.msg_iovlen = 1;
            h.msg_control = controls[i];
            h.msg_controllen = sizeof controls[i];
        }
#endif
    }
};

DatagramBatch::DatagramBatch() : m_(std::make_unique<Storage>()) {}
DatagramBatch::~DatagramBatch() = default;

namespace {

/// Waits up to `ms` until the socket can be read; false when it cannot (or the wait failed).
bool WaitReadable(DatagramDescriptor socket, int ms)
{
#ifdef Q_OS_WIN
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(Native(socket), &readable);
    timeval timeout{ms / 1000, (ms % 1000) * 1000};
    return ::select(0, &readable, nullptr, nullptr, &timeout) > 0;
#else
    pollfd p{static_cast<int>(Native(socket)), POLLIN, 0};
    int n = 0;
    do
        n = ::poll(&p, 1, ms);
    while (n < 0 && errno == EINTR);
    return n > 0;
#endif
}

}  // namespace

int PlatformDatagramBlockingWaitMs()
{
#ifdef Q_OS_LINUX
    return g_receiveTimeoutMs.load(std::memory_order_relaxed);
#else
    return 0;
#endif
}

int DatagramBatch::receive(DatagramDescriptor socket) { return take(socket, false); }

int DatagramBatch::receiveWithin(DatagramDescriptor socket, int ms)
{
#ifdef Q_OS_LINUX
    // A wait as long as the socket's receive time-out or longer is one blocking receive: it comes
    // back with what arrived first, or empty when the time-out ends, at the next tick of the
    // system's clock, within the wait. That spares the separate wait on the socket's readiness, a
    // system call that costs an exchange with a station that answers at once some 5 % of its rate.
    // A shorter wait keeps to its milliseconds on the socket's readiness, which also says at once
    // that a datagram waits already: then one receive, not a receive that finds nothing first.
    const int blockingFrom = g_receiveTimeoutMs.load(std::memory_order_relaxed);
    if (blockingFrom > 0 && ms >= blockingFrom)
        return take(socket, true);
#endif
    if (ms > 0 && !WaitReadable(socket, ms))
        return 0;
    return take(socket, false);
}

int DatagramBatch::take(DatagramDescriptor socket, [[maybe_unused]] bool blocking)
{
    Storage& m = *m_;
#ifdef Q_OS_LINUX
    // One call takes every datagram that waits.
    int n = 0;
    do
        n = ::recvmmsg(Native(socket), m.headers, kSlots, blocking ? MSG_WAITFORONE : MSG_DONTWAIT, nullptr);
    while (n < 0 && errno == EINTR);
    if (n <= 0)
        return 0;
    for (int i = 0; i < n; ++i) {
        m.sizes[i] = static_cast<int>(m.headers[i].msg_len);
        if (m.headers[i].msg_hdr.msg_namelen < sizeof(sockaddr_in) || m.senders[i].sin_family != AF_INET)
            m.senders[i] = sockaddr_in{};
        m.headers[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);  // the system wrote the sender's length there
        msghdr& h = m.headers[i].msg_hdr;
        m.arrivals[i] = 0;
        for (cmsghdr* c = CMSG_FIRSTHDR(&h); c; c = CMSG_NXTHDR(&h, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS && c->cmsg_len >= CMSG_LEN(sizeof(timespec))) {
                timespec at{};
                std::memcpy(&at, CMSG_DATA(c), sizeof at);
                m.arrivals[i] = static_cast<qint64>(at.tv_sec) * 1000000000 + at.tv_nsec;
            }
        }
        h.msg_controllen = sizeof m.controls[i];  // the system wrote the length it used there
    }
    return n;
#else
    int n = 0;
    while (n < kSlots) {
        socklen_t length = sizeof(sockaddr_in);
        char* slot = m.bytes.get() + std::size_t{kSlotSize} * n;
#ifdef Q_OS_WIN
        int got = ::recvfrom(Native(socket), slot, kSlotSize, 0, reinterpret_cast<sockaddr*>(&m.senders[n]), &length);
        if (got < 0 && LastError() == WSAEMSGSIZE)
            got = kSlotSize;  // cut to the slot
#else
        const ssize_t got = ::recvfrom(Native(socket), slot, kSlotSize, 0, reinterpret_cast<sockaddr*>(&m.senders[n]), &length);
#endif
        if (got < 0) {
            if (LastError() == kInterrupted)
                continue;
            break;
        }
        if (length < static_cast<socklen_t>(sizeof(sockaddr_in)) || m.senders[n].sin_family != AF_INET)
            m.senders[n] = sockaddr_in{};
        m.sizes[n] = static_cast<int>(got);
        m.arrivals[n] = 0;
        ++n;
    }
    return n;
#endif
}

const char* DatagramBatch::data(int i) const { return m_->bytes.get() + std::size_t{kSlotSize} * i; }
int DatagramBatch::size(int i) const { return m_->sizes[i]; }
quint32 DatagramBatch::from(int i) const { return ntohl(m_->senders[i].sin_addr.s_addr); }
quint16 DatagramBatch::fromPort(int i) const { return ntohs(m_->senders[i].sin_port); }
qint64 DatagramBatch::arrival(int i) const { return m_->arrivals[i]; }

bool PlatformDatagramStampsArrivals()
{
#ifdef Q_OS_LINUX
    return g_arrivalStamps.load(std::memory_order_relaxed) == 1;
#else
    return false;
#endif
}

qint64 PlatformDatagramClockNow()
{
#ifdef Q_OS_LINUX
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec;
#else
    return 0;
#endif
}

}  // namespace tormelle
