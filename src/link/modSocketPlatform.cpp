#include "link/modSocketPlatform.h"

#include "link/modSocketMaster.h"
#include "platform/PlatformDatagramSocket.h"

#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace tormelle {

namespace {

/// Bytes that a UDP socket holds before it drops further datagrams, as the platform's receive
/// buffer does.
constexpr qint64 kUdpQueueLimit = 256 * 1024;

struct NativeDatagram {
    QByteArray data;
    quint32 from = 0;  ///< the sender's IPv4 address
    quint16 port = 0;
    uint64_t id = 0;
    qint64 arrival = 0;  ///< when it arrived (PlatformDatagramClockNow's clock) [ns]; 0 unknown
};

struct NativeSocket {
    int handle = 0;
    int protocol = kProtocolTcp;
    /// UDP: the system's socket, made at the first bind or send, and what tells when it can be read.
    DatagramDescriptor udp = kNoDatagramSocket;
    std::unique_ptr<QSocketNotifier> readable;
    std::unique_ptr<QTcpSocket> tcp;
    std::unique_ptr<QTcpServer> server;
    std::deque<NativeDatagram> datagrams;
    qint64 queuedBytes = 0;
    QHostAddress localAddress;
    quint16 localPort = 0;
    bool bound = false;
    bool selected = false;
    bool connecting = false;
    bool notifying = false;        ///< UDP: the owner is being told of arrived datagrams
    bool arrivedMeanwhile = false;  ///< UDP: more were queued while it was being told
    std::vector<QMetaObject::Connection> connections;

    ~NativeSocket()
    {
        for (const auto& c : connections)
            QObject::disconnect(c);
        // The port is free at once; the objects go when control is back in the event loop, since
        // a socket may be closed from a handler of its own notification.
        if (readable) {
            readable->setEnabled(false);
            readable.release()->deleteLater();
        }
        PlatformDatagramClose(udp);
        if (tcp) {
            tcp->abort();
            tcp.release()->deleteLater();
        }
        if (server) {
            server->close();
            server.release()->deleteLater();
        }
    }
};

std::map<int, std::unique_ptr<NativeSocket>>& sockets()
{
    // Never destroyed: socket objects that live until the program ends still find it.
    static auto* table = new std::map<int, std::unique_ptr<NativeSocket>>;
    return *table;
}

int g_nextHandle = 1000;
uint64_t g_nextDatagramId = 1;

// Every datagram asks for its socket several times: the last one found is kept (until it closes).
int g_lastHandle = 0;
NativeSocket* g_lastSocket = nullptr;

NativeSocket* find(int handle)
{
    if (handle == g_lastHandle && g_lastSocket)
        return g_lastSocket;
    auto it = sockets().find(handle);
    if (it == sockets().end())
        return nullptr;
    g_lastHandle = handle;
    g_lastSocket = it->second.get();
    return g_lastSocket;
}

int ErrorFromQt(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return kWsaConnectionRefused;
    case QAbstractSocket::RemoteHostClosedError: return kWsaConnectionReset;
    case QAbstractSocket::HostNotFoundError: return kWsaHostNotFound;
    case QAbstractSocket::SocketAccessError: return 10013;
    case QAbstractSocket::SocketResourceError: return 10055;
    case QAbstractSocket::SocketTimeoutError: return kWsaTimedOut;
    case QAbstractSocket::DatagramTooLargeError: return kWsaMessageTooLong;
    case QAbstractSocket::NetworkError: return 10051;
    case QAbstractSocket::AddressInUseError: return kWsaAddressInUse;
    case QAbstractSocket::SocketAddressNotAvailableError: return kWsaAddressNotAvailable;
    case QAbstractSocket::UnsupportedSocketOperationError: return 10045;
    case QAbstractSocket::UnfinishedSocketOperationError: return 10036;
    case QAbstractSocket::OperationError: return 10022;
    default: return 10000;  // no text: "Unknown error."
    }
}

void notify(NativeSocket* s, int event, int error = 0)
{
    if (s->selected)
        PostSocketMessage(kMsgSocketNotify, s->handle, (event & 0xFFFF) | (error << 16));
}

/// The room of datagrams their readers are done with, used again for the next ones: a poll's answer
/// is one datagram every millisecond.
constexpr std::size_t kSpareDatagramsMax = 4;
constexpr qsizetype kSpareDatagramRoomMax = 8192;

std::vector<QByteArray>& spareDatagrams()
{
    static auto* spare = new std::vector<QByteArray>;
    return *spare;
}

/// The bytes of one received datagram, in spare room where there is some.
QByteArray DatagramBytes(const char* data, int size)
{
    std::vector<QByteArray>& spare = spareDatagrams();
    if (spare.empty() || spare.back().capacity() < size)
        return QByteArray(data, size);
    QByteArray bytes = std::move(spare.back());
    spare.pop_back();
    bytes.resize(size);
    std::memcpy(bytes.data(), data, static_cast<size_t>(size));
    return bytes;
}

/// Takes every datagram that waits in the system into the socket's queue: one receive call (which
/// may first wait up to `ms` milliseconds for a datagram), and another only while the last one came
/// back full. Answers whether any was queued.
/// With `offer`, each datagram is offered first (until one is not taken): one taken is not queued,
/// `took` becomes true and `taken` tells its sender.
bool receiveDatagrams(NativeSocket* s, int ms = 0, NativeDatagramOffer offer = nullptr, void* context = nullptr,
                      NativeOfferTaken* taken = nullptr, bool* took = nullptr)
{
    // One for all sockets: each receive has used its buffers before anything else can run.
    static auto* batch = new DatagramBatch;
    bool queued = false;
    for (;;) {
        const int count = ms > 0 ? batch->receiveWithin(s->udp, ms) : batch->receive(s->udp);
        ms = 0;
        for (int i = 0; i < count; ++i) {
            const int size = batch->size(i);
            if (size == 0 || s->queuedBytes + size > kUdpQueueLimit)
                continue;  // an empty datagram carries nothing; a full queue drops as the platform does
            if (offer) {
                if (offer(context, batch->data(i), size, batch->from(i), batch->fromPort(i), batch->arrival(i))) {
                    *taken = {batch->from(i), batch->fromPort(i), batch->arrival(i)};
                    *took = true;
                    continue;
                }
                offer = nullptr;  // this one and all behind it wait in order
            }
            s->datagrams.push_back({DatagramBytes(batch->data(i), size), batch->from(i), batch->fromPort(i),
                                    g_nextDatagramId++, batch->arrival(i)});
            s->queuedBytes += size;
            queued = true;
        }
        if (count < DatagramBatch::kSlots)
            return queued;
    }
}

/// The socket can be read: takes what has arrived, then tells the owner once. This runs from the
/// event loop, so the owner is told at once rather than through a posted message. The owner may
/// close the socket meanwhile (it is looked up again afterwards), or wait in the event loop: what
/// arrives then is queued, and the owner, which reads its queue until it is empty, is not told
/// within its own handler but once more after it if that is still needed.
void onReadable(int handle, int ms = 0)
{
    NativeSocket* s = find(handle);
    if (!s || s->udp == kNoDatagramSocket)
        return;
    const bool queued = receiveDatagrams(s, ms);
    if (s->notifying) {
        s->arrivedMeanwhile = s->arrivedMeanwhile || queued;
        return;
    }
    if (!queued || !s->selected)
        return;
    s->notifying = true;
    for (;;) {
        s->arrivedMeanwhile = false;
        SendSocketMessage(kMsgSocketNotify, handle, kFdRead);
        s = find(handle);
        if (!s)
            return;
        if (!s->arrivedMeanwhile || s->datagrams.empty())
            break;
    }
    s->notifying = false;
    s->arrivedMeanwhile = false;
}

/// Makes the system's socket of a UDP socket and starts watching it; answers 0 or the error number.
int openDatagramSocket(NativeSocket* s)
{
    if (s->udp != kNoDatagramSocket)
        return 0;
    const int error = PlatformDatagramOpen(s->udp);
    if (error != 0)
        return error;
    s->readable = std::make_unique<QSocketNotifier>(s->udp, QSocketNotifier::Read);
    const int h = s->handle;
    s->connections.push_back(QObject::connect(s->readable.get(), &QSocketNotifier::activated, [h] { onReadable(h); }));
    return 0;
}

void connectTcpSignals(NativeSocket* s)
{
    QTcpSocket* t = s->tcp.get();
    const int h = s->handle;
    s->connections.push_back(QObject::connect(t, &QTcpSocket::readyRead, [h] {
        if (NativeSocket* n = find(h))
            notify(n, kFdRead);
    }));
    s->connections.push_back(QObject::connect(t, &QTcpSocket::bytesWritten, [h](qint64) {
        if (NativeSocket* n = find(h))
            notify(n, kFdWrite);
    }));
    s->connections.push_back(QObject::connect(t, &QTcpSocket::connected, [h] {
        if (NativeSocket* n = find(h)) {
            n->connecting = false;
            notify(n, kFdConnect);
        }
    }));
    s->connections.push_back(QObject::connect(t, &QTcpSocket::disconnected, [h] {
        if (NativeSocket* n = find(h))
            notify(n, kFdClose);
    }));
    s->connections.push_back(QObject::connect(t, &QTcpSocket::errorOccurred, [h](QAbstractSocket::SocketError e) {
        NativeSocket* n = find(h);
        if (!n)
            return;
        if (n->connecting) {
            n->connecting = false;
            notify(n, kFdConnect, ErrorFromQt(e));
        } else if (e != QAbstractSocket::RemoteHostClosedError && n->tcp->state() != QAbstractSocket::ConnectedState) {
            notify(n, kFdClose, ErrorFromQt(e));
        }
    }));
}

void connectServerSignals(NativeSocket* s)
{
    const int h = s->handle;
    s->connections.push_back(QObject::connect(s->server.get(), &QTcpServer::newConnection, [h] {
        if (NativeSocket* n = find(h))
            notify(n, kFdAccept);
    }));
}

}  // namespace

void NativeAwaitDatagrams(int handle, int ms)
{
    onReadable(handle, ms);
}

bool NativeAwaitDatagramsToRead(int handle, int ms)
{
    NativeSocket* s = find(handle);
    if (!s || s->udp == kNoDatagramSocket)
        return false;
    const bool queued = receiveDatagrams(s, ms);
    if (s->notifying) {
        s->arrivedMeanwhile = s->arrivedMeanwhile || queued;
        return false;
    }
    return s->selected && !s->datagrams.empty();
}

int NativeAwaitDatagramsOffered(int handle, int ms, NativeDatagramOffer offer, void* context, NativeOfferTaken& taken)
{
    NativeSocket* s = find(handle);
    if (!s || s->udp == kNoDatagramSocket || s->notifying || !s->selected || !s->datagrams.empty())
        return -1;
    bool took = false;
    receiveDatagrams(s, ms, offer, context, &taken, &took);
    return took ? 1 : 0;
}

void NativeGiveBackDatagram(QByteArray& bytes)
{
    std::vector<QByteArray>& spare = spareDatagrams();
    if (bytes.isDetached() && bytes.capacity() > 0 && bytes.capacity() <= kSpareDatagramRoomMax
        && spare.size() < kSpareDatagramsMax)
        spare.push_back(std::move(bytes));
    bytes = QByteArray();
}

bool NativeTakeDatagram(int handle, QByteArray& bytes, quint32& from, quint16& fromPort, qint64* arrival)
{
    NativeSocket* s = find(handle);
    if (!s || s->datagrams.empty())
        return false;
    NativeDatagram& d = s->datagrams.front();
    from = d.from;
    fromPort = d.port;
    if (arrival)
        *arrival = d.arrival;
    bytes = std::move(d.data);
    s->queuedBytes -= bytes.size();
    s->datagrams.pop_front();
    return true;
}

int NativeSocketCreate(int protocol)
{
    auto s = std::make_unique<NativeSocket>();
    s->handle = g_nextHandle++;
    s->protocol = protocol == kProtocolUdp ? kProtocolUdp : kProtocolTcp;
    const int h = s->handle;
    if (s->protocol == kProtocolTcp) {
        s->tcp = std::make_unique<QTcpSocket>();
        BoundReadBuffer(*s->tcp);
    }
    sockets()[h] = std::move(s);
    return h;
}

bool NativeSocketExists(int handle) { return find(handle) != nullptr; }

int NativeCloseSocket(int handle)
{
    auto it = sockets().find(handle);
    if (it == sockets().end())
        return 10038;
    std::unique_ptr<NativeSocket> s = std::move(it->second);
    sockets().erase(it);
    // A close lets the bytes already sent go out first, as far as the system takes them now.
    if (s->tcp && s->tcp->state() == QAbstractSocket::ConnectedState)
        s->tcp->flush();
    if (g_lastHandle == handle) {
        g_lastHandle = 0;
        g_lastSocket = nullptr;
    }
    return 0;
}

int NativeSelectEvents(int handle)
{
    NativeSocket* s = find(handle);
    if (!s)
        return 10038;
    if (!s->selected && s->tcp)
        connectTcpSignals(s);
    if (!s->selected && s->server)
        connectServerSignals(s);
    s->selected = true;
    return 0;
}

int NativeBind(int handle, const QHostAddress& address, quint16 port)
{
    NativeSocket* s = find(handle);
    if (!s)
        return 10038;
    if (s->bound)
        return 10022;
    if (s->protocol == kProtocolUdp) {
        // A datagram socket keeps its port to itself.
        bool v4 = false;
        const quint32 ip = address.toIPv4Address(&v4);
        if (!v4)
            return 10045;
        int error = openDatagramSocket(s);
        if (error == 0)
            error = PlatformDatagramBind(s->udp, ip, port);
        quint32 boundIp = 0;
        quint16 boundPort = 0;
        if (error == 0)
            error = PlatformDatagramLocalName(s->udp, boundIp, boundPort);
        if (error != 0)
            return error;
        s->bound = true;
        s->localAddress = QHostAddress(boundIp);
        s->localPort = boundPort;
        return 0;
    }
    if (!s->tcp)
        return 10022;
    // A stream socket may bind a port that the last run's connections still hold in the system, so
    // a restart listens at once (the listening socket that takes over its address still finds a
    // port on which another program listens).
    if (!s->tcp->bind(address, port, QAbstractSocket::ReuseAddressHint))
        return ErrorFromQt(s->tcp->error());
    s->bound = true;
    s->localAddress = s->tcp->localAddress();
    s->localPort = s->tcp->localPort();
    return 0;
}

int NativeGetSockName(int handle, QHostAddress& address, quint16& port)
{
    NativeSocket* s = find(handle);
    if (!s)
        return 10038;
    if (s->tcp && s->tcp->state() == QAbstractSocket::ConnectedState) {
        address = s->tcp->localAddress();
        port = s->tcp->localPort();
        return 0;
    }
    if (s->server && s->server->isListening()) {
        address = s->server->serverAddress();
        port = s->server->serverPort();
        return 0;
    }
    if (!s->bound)
        return 10022;
    address = s->localAddress;
    port = s->localPort;
    return 0;
}

int NativeGetPeerName(int handle, QHostAddress& address, quint16& port)
{
    NativeSocket* s = find(handle);
    if (!s)
        return 10038;
    if (!s->tcp || s->tcp->peerPort() == 0)
        return 10057;
    address = s->tcp->peerAddress();
    port = s->tcp->peerPort();
    return 0;
}

int NativeSendTo(int handle, const QByteArray& bytes, quint32 ip, quint16 port)
{
    NativeSocket* s = find(handle);
    if (!s || s->protocol != kProtocolUdp)
        return 10038;
    // An unbound socket gets its port from the system with the first datagram.
    if (const int error = openDatagramSocket(s); error != 0)
        return error;
    return PlatformDatagramSendTo(s->udp, bytes.constData(), bytes.size(), ip, port);
}

int NativeSendTo(int handle, const QByteArray& bytes, const QHostAddress& address, quint16 port)
{
    const NativeSocket* s = find(handle);
    if (!s || s->protocol != kProtocolUdp)
        return 10038;
    bool v4 = false;
    const quint32 ip = address.toIPv4Address(&v4);
    if (!v4)
        return 10051;
    return NativeSendTo(handle, bytes, ip, port);
}

int NativePendingBytes(int handle)
{
    NativeSocket* s = find(handle);
    if (!s || s->protocol != kProtocolUdp)
        return 0;
    return static_cast<int>(s->queuedBytes);
}

uint64_t NativeFirstDatagramId(int handle)
{
    NativeSocket* s = find(handle);
    return (s && !s->datagrams.empty()) ? s->datagrams.front().id : 0;
}

int NativeRecvFrom(int handle, int size, bool peek, QByteArray& buffer, quint32& from, quint16& fromPort, qint64* arrival)
{
    NativeSocket* s = find(handle);
    if (!s || s->protocol != kProtocolUdp)
        return 10038;
    if (s->datagrams.empty()) {
        buffer.clear();
        return kWsaWouldBlock;
    }
    NativeDatagram& d = s->datagrams.front();
    from = d.from;
    fromPort = d.port;
    if (arrival)
        *arrival = d.arrival;
    const qsizetype wanted = size > 0 ? size : 0;
    const qsizetype length = d.data.size();
    const bool cut = length > wanted;
    if (!peek && length == wanted) {
        // A buffer of the datagram's own size is the datagram itself: handed over, not copied.
        buffer = std::move(d.data);
    } else {
        buffer = QByteArray(wanted, '\0');
        std::copy_n(d.data.constData(), std::min(wanted, length), buffer.data());
    }
    if (!peek) {
        s->queuedBytes -= length;
        s->datagrams.pop_front();
    }
    return cut ? kWsaMessageTooLong : 0;
}

int NativeListen(int handle, int backlog)
{
    NativeSocket* s = find(handle);
    if (!s || s->protocol != kProtocolTcp)
        return 10045;
    if (s->server && s->server->isListening())
        return 0;
    QHostAddress address = s->localAddress;
    quint16 port = s->localPort;
    if (s->tcp) {
        // The bound stream socket gives its address and port to the listening one.
        for (const auto& c : s->connections)
            QObject::disconnect(c);
        s->connections.clear();
        s->tcp->abort();
        s->tcp.reset();
    }
    s->server = std::make_unique<QTcpServer>();
    s->server->setListenBacklogSize(backlog);
    if (!s->server->listen(address, port))
        return ErrorFromQt(s->server->serverError());
    s->localAddress = s->server->serverAddress();
    s->localPort = s->server->serverPort();
    s->bound = true;
    if (s->selected)
        connectServerSignals(s);
    return 0;
}

int NativeConnect(int handle, const QHostAddress& address, quint16 port)
{
    NativeSocket* s = find(handle);
    if (!s || !s->tcp)
        return 10045;
    if (s->tcp->state() != QAbstractSocket::UnconnectedState && s->tcp->state() != QAbstractSocket::BoundState)
        return 10056;
    s->connecting = true;
    s->tcp->connectToHost(address, port);
    return kWsaWouldBlock;
}

int NativeAccept(int handle, int& newHandle)
{
    NativeSocket* s = find(handle);
    if (!s || !s->server)
        return 10045;
    QTcpSocket* connection = s->server->nextPendingConnection();
    if (!connection)
        return kWsaWouldBlock;
    connection->setParent(nullptr);
    BoundReadBuffer(*connection);
    // A connection's replies leave at once: a peer that sends its next command before it has the
    // reply to the last (two commands in one line, as a PLC may send them) would otherwise wait for
    // each reply until its previous one was acknowledged.
    connection->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    auto n = std::make_unique<NativeSocket>();
    n->handle = g_nextHandle++;
    n->protocol = kProtocolTcp;
    n->tcp.reset(connection);
    n->bound = true;
    n->localAddress = connection->localAddress();
    n->localPort = connection->localPort();
    newHandle = n->handle;
    NativeSocket* raw = n.get();
    sockets()[newHandle] = std::move(n);
    // An accepted socket keeps the notifications chosen for the listening one.
    if (s->selected) {
        raw->selected = true;
        connectTcpSignals(raw);
        if (raw->tcp->bytesAvailable() > 0)
            notify(raw, kFdRead);
        if (raw->tcp->state() != QAbstractSocket::ConnectedState)
            notify(raw, kFdClose);
    }
    return 0;
}

int NativeSend(int handle, const QByteArray& bytes, int& sent)
{
    sent = 0;
    NativeSocket* s = find(handle);
    if (!s || !s->tcp)
        return 10038;
    if (s->tcp->state() != QAbstractSocket::ConnectedState)
        return 10057;
    const qint64 room = kTcpBufferSize - s->tcp->bytesToWrite();
    if (room <= 0)
        return kWsaWouldBlock;
    const qint64 n = s->tcp->write(bytes.constData(), std::min<qint64>(room, bytes.size()));
    if (n < 0)
        return ErrorFromQt(s->tcp->error());
    sent = static_cast<int>(n);
    return 0;
}

int NativeRecv(int handle, int maxBytes, QByteArray& bytes)
{
    NativeSocket* s = find(handle);
    if (!s || !s->tcp)
        return 10038;
    bytes = s->tcp->read(maxBytes > 0 ? maxBytes : 0);
    if (s->tcp->bytesAvailable() > 0)
        notify(s, kFdRead);  // the rest comes with the next notification
    return 0;
}

int NativeTcpAvailable(int handle)
{
    NativeSocket* s = find(handle);
    return (s && s->tcp) ? static_cast<int>(s->tcp->bytesAvailable()) : 0;
}

}  // namespace tormelle
