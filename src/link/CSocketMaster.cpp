/*
 * Drives one TCP or UDP socket as a state machine over the Native calls and raises signals for
 * what happens on it. Notices enter through WndProc, which passes lookup answers to PostResolution
 * and socket events to PostSocket; both check m_state before acting on them. Connect, Listen and
 * SendData create and bind the socket when it is first needed. Errors raised inside an operation
 * end in Trap, which records and traces them. TCP input collects in m_receiveText, while UDP input
 * stays in the native queue until it is read. Socket wraps one such object and forwards its
 * signals.
 */
#include "link/CSocketMaster.h"

#include "link/modSocketMaster.h"
#include "link/modSocketPlatform.h"
#include "toolbox/modCodec.h"
#include "toolbox/modConvert.h"
#include "toolbox/modServices.h"

#include <QDateTime>
#include <QHostAddress>
#include <QHostInfo>
#include <QtEndian>
#include <cstring>

namespace tormelle {

namespace {

const QString kInvalidOperation = QStringLiteral("Invalid operation at current state");
const QString kArgumentRange =
    QStringLiteral("The argument passed to a function was not in the correct format or in the specified range.");
const QString kInvalidArgument = QStringLiteral("Invalid argument");
const QString kUnsupportedType = QStringLiteral("Unsupported variant type.");
const QString kWrongState = QStringLiteral("Wrong protocol or connection state for the requested transaction or request");

// ResolveIfHostname returns this both for a failure and for a lookup that is still running, so a
// caller cannot tell the two apart by the number alone.
constexpr quint32 kNoAddress = 1;  ///< the numeric address that stands for none
constexpr int kLookupBlockSize = 1024;

// The argument is evaluated inside the if, so the trace texts are built only while tracing is on.
// Keep side effects out of it. The do/while makes the macro one statement, usable in an unbraced
// if.
#define TRACE(expr)                      \
    do {                                 \
        if (SocketTraceOn())             \
            SocketTrace(expr);           \
    } while (0)

/// A datagram is read into a buffer sized by a count that may span several datagrams: its zero tail
/// is cut (one byte stays).
void CutZeroTail(QByteArray& bytes)
{
    // The bytes 41 42 00 00 become 41 42, and a block of nothing but zeros shrinks to a single
    // zero. Zeros that the sender itself put at the end go too.
    qsizetype end = bytes.size();
    while (end > 1 && bytes.at(end - 1) == '\0')
        --end;
    bytes.truncate(end);
}

QString Src(const char* operation) { return QStringLiteral("CSocketMaster.") + QLatin1String(operation); }

const char* StateName(int32_t state)
{
    static const char* const names[] = {"sckClosed",        "sckOpen",         "sckListening",
                                        "sckConnectionPending", "sckResolvingHost", "sckHostResolved",
                                        "sckConnecting",    "sckConnected",    "sckClosing", "sckError"};
    // The state number is the index into the table, so the order of the names must follow the
    // numbers of the states 0 to 9.
    return (state >= 0 && state <= 9) ? names[state] : "?";
}

/// A numeric argument: a number, or a text that the run time reads as a number.
bool NumericArgument(const QVariant& value, double& number)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:  // the usual one: read where it stands
        number = *static_cast<const int*>(value.constData());
        return true;
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::UInt:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::UChar: case QMetaType::Char: case QMetaType::SChar: case QMetaType::Float: case QMetaType::Double:
        number = value.toDouble();
        return true;
    case QMetaType::QString:
        if (!IsNumeric(value.toString()))
            return false;
        number = CDbl(value.toString());
        return true;
    // On false the number stays as it was. BindInternal and Connect then raise an unsupported
    // type, while ReadData takes it as a maximum left open.
    default:
        return false;
    }
}

/// The variable type of a GetData target, or 0 for an untyped one.
int TargetType(const QVariant& target)
{
    switch (target.metaType().id()) {
    case QMetaType::UnknownType: return 0;
    case QMetaType::QByteArray: return vbByteArray;
    case QMetaType::QString: return vbString;
    case QMetaType::Short: return vbInteger;
    case QMetaType::Int: return vbLong;
    case QMetaType::Float: return vbSingle;
    case QMetaType::Double: return vbDouble;
    case QMetaType::LongLong: return vbCurrency;
    case QMetaType::QDateTime: return vbDate;
    case QMetaType::Bool: return vbBoolean;
    case QMetaType::UChar: return vbByte;
    // Kept apart from 0 on purpose: 0 lets the type argument decide, while -1 finds no size in
    // NumberSize and so ends in RecvData as an unsupported type.
    default: return -1;
    }
}

// Bytes that a number takes on the wire, matching what BytesOfValue writes for the same type. A
// size of 0 means that the type is not a number.
int NumberSize(int varType)
{
    switch (varType) {
    case vbBoolean: return 2;
    case vbByte: return 1;
    case vbCurrency: case vbDate: case vbDouble: return 8;
    case vbInteger: return 2;
    case vbLong: case vbSingle: return 4;
    default: return 0;
    }
}

QVariant NumberFromBytes(int varType, const QByteArray& bytes)
{
    char raw[8] = {};
    // At most 8 bytes are copied into a zeroed block, so a short input reads as if its missing
    // high bytes were zero and nothing is read past its end.
    std::memcpy(raw, bytes.constData(), std::min<size_t>(8, static_cast<size_t>(bytes.size())));
    switch (varType) {
    case vbBoolean: return QVariant(qFromLittleEndian<qint16>(raw) != 0);
    case vbByte: return QVariant::fromValue(static_cast<uchar>(raw[0]));
    case vbInteger: return QVariant::fromValue(qFromLittleEndian<qint16>(raw));
    case vbLong: return QVariant::fromValue(qFromLittleEndian<qint32>(raw));
    case vbSingle: return QVariant::fromValue(qFromLittleEndian<float>(raw));
    case vbDouble: return QVariant::fromValue(qFromLittleEndian<double>(raw));
    case vbCurrency: return QVariant::fromValue(qFromLittleEndian<qint64>(raw));
    case vbDate: return QVariant(SerialToDate(qFromLittleEndian<double>(raw)));
    default: return {};
    }
}

// Puts the lowest byte first whatever the byte order of the host, which NumberFromBytes undoes:
// the qint16 513 becomes 01 02 and is read back as 513.
template <typename T>
QByteArray LittleEndian(T value)
{
    QByteArray b(sizeof(T), '\0');
    qToLittleEndian(value, b.data());
    return b;
}

/// The bytes of a value that SendData sends; false for a type it cannot send.
bool BytesOfValue(const QVariant& value, QByteArray& bytes)
{
    switch (value.metaType().id()) {
    case QMetaType::QByteArray: bytes = value.toByteArray(); return true;
    case QMetaType::QString: bytes = ToAnsi(value.toString()); return true;
    case QMetaType::Short: bytes = LittleEndian<qint16>(value.value<short>()); return true;
    case QMetaType::Int: bytes = LittleEndian<qint32>(value.toInt()); return true;
    case QMetaType::Float: bytes = LittleEndian<float>(value.toFloat()); return true;
    case QMetaType::Double: bytes = LittleEndian<double>(value.toDouble()); return true;
    case QMetaType::LongLong: bytes = LittleEndian<qint64>(value.toLongLong()); return true;
    case QMetaType::QDateTime: bytes = LittleEndian<double>(DateToSerial(value.toDateTime())); return true;
    // True goes out as the two bytes FF FF and false as 00 00. On the way in, NumberFromBytes
    // takes any value other than zero as true.
    case QMetaType::Bool: bytes = LittleEndian<qint16>(value.toBool() ? -1 : 0); return true;
    case QMetaType::UChar: bytes = QByteArray(1, static_cast<char>(value.value<uchar>())); return true;
    default: return false;
    }
}

}  // namespace

// Runs the body of an operation and stops socket and run-time errors at its border: they are
// recorded and traced, and failValue is returned. Exceptions of other types pass through. Traps
// nest: when BindInternal fails inside Bind, the inner trap catches the error and Bind's body sees
// just the false. Code that calls a trapped method must therefore test its result and cannot
// expect an exception.
template <typename R, typename F>
R CSocketMaster::Trap(const char* operation, R failValue, F&& body)
{
    try {
        return body();
    } catch (const SocketError& e) {
        TraceError(operation, e);
    } catch (const RuntimeError& e) {
        SocketError s;
        s.number = e.number;
        s.description = e.description;
        s.source = Src(operation);
        TraceError(operation, s);
    }
    return failValue;
}

void CSocketMaster::TraceError(const char* operation, const SocketError& e)
{
    // Stored even with tracing off, because Bind reads both fields after the inner traps have
    // swallowed the error itself.
    m_lastTrappedNumber = e.number;
    m_lastTrappedDescription = e.description;
    TRACE(QStringLiteral("ERROR in %1: %2 %3 (%4)")
              .arg(QLatin1String(operation), QString::number(e.number), e.description, e.source));
}

void CSocketMaster::SetState(int32_t state, const char* prefix)
{
    m_state = state;
    TRACE(QLatin1String(prefix) + QLatin1String(StateName(state)));
}

// Tells the owner through the Error signal and then returns, unlike RaiseSocketError, which leaves
// the body for the trap. Callers therefore set the state before the call and return by themselves
// after it.
void CSocketMaster::RaiseError(int number, const QString& source)
{
    QString description = WinsockErrorText(number);
    // Starts as true, so the message box appears only when a handler of Error sets it to false.
    bool cancelDisplay = true;
    emit Error(static_cast<int16_t>(number), description, 0, source, QString(), 0, cancelDisplay);
    if (!cancelDisplay)
        sub_SystemMsgBox(WinsockErrorText(number), vbOKOnly, source, number);
}

CSocketMaster::CSocketMaster(QObject* parent) : QObject(parent)
{
    TRACE(QStringLiteral("Class_Initialize"));
    m_socketHandle = -1;
    InitiateProcesses();
}

CSocketMaster::~CSocketMaster()
{
    TRACE(QStringLiteral("Class_Terminate"));
    // Pending lookups are cut off first, so that an answer that comes later does not reach a
    // destroyed object.
    CleanResolutionSystem();
    // An object that took its socket as an accept holder leaves it open here, because the handle
    // can have passed to the object that accepted the connection.
    if (!m_acceptHolder)
        DestroySocket();
    FinalizeProcesses();
}

int CSocketMaster::WndProc(quintptr /*window*/, int message, int wParam, int lParam)
{
    // lParam carries the event in its low word and the error in its high word: 0x274D0001 is event
    // 1 with error 0x274D, which is 10061. The mask removes the sign bits that the shift brings in
    // for large values. For a lookup, wParam is the task number.
    const int high = (lParam >> 16) & 0xFFFF;
    if (message == kMsgHostResolved)
        PostResolution(wParam, high);
    else if (message == kMsgSocketNotify)
        PostSocket(lParam & 0xFFFF, high);
    return 0;
}

// ---- properties ---------------------------------------------------------------------------------

void CSocketMaster::setRemotePort(int32_t port)
{
    // The lock holds for TCP only. A UDP socket may change its target while open, since each
    // SendData uses the host and port set at that moment.
    if (m_protocol == sckTCPProtocol && m_state != sckClosed)
        RaiseSocketError(40020, Src("RemotePort"), kInvalidOperation);
    if (port < 0 || port > 65535)
        RaiseSocketError(40014, Src("RemotePort"), kArgumentRange);
    m_remotePort = port;
}

void CSocketMaster::setRemoteHost(const QString& host)
{
    if (m_protocol == sckTCPProtocol && m_state != sckClosed)
        RaiseSocketError(40020, Src("RemoteHost"), kInvalidOperation);
    m_remoteHost = host;
}

void CSocketMaster::setLocalPort(int32_t port)
{
    // Unlike the remote side, the local port is fixed for both protocols once the socket has left
    // the closed state, since binding has then used it.
    if (m_state != sckClosed)
        RaiseSocketError(40020, Src("LocalPort"), kInvalidOperation);
    if (port < 0 || port > 65535)
        RaiseSocketError(40014, Src("LocalPort"), kArgumentRange);
    m_localPort = port;
}

void CSocketMaster::setProtocol(int32_t protocol)
{
    if (m_state != sckClosed)
        RaiseSocketError(40020, Src("Protocol"), kInvalidOperation);
    m_protocol = protocol;
}

QString CSocketMaster::LocalHostName() { return GetLocalHostName(); }

QString CSocketMaster::LocalIP()
{
    // While open or listening this is the address the socket was bound to; in the other states the
    // machine's own address is looked up, which can block.
    if (m_state == sckOpen || m_state == sckListening)
        return m_localIP;
    return GetLocalIP();
}

int32_t CSocketMaster::BytesReceived()
{
    if (m_protocol == sckUDPProtocol)
        return GetBufferLenUDP();
    return static_cast<int32_t>(m_receiveText.size());
}

// ---- socket, options, binding --------------------------------------------------------------------

bool CSocketMaster::SocketExists()
{
    // Creation happens once and later calls return here, which lets SendData ask before every
    // datagram. After CloseSck the handle is -1 again and the next call makes a new socket.
    if (m_socketHandle != -1)
        return true;
    return Trap("SocketExists", false, [&] {
        const int handle = NativeSocketCreate(m_protocol == sckUDPProtocol ? kProtocolUdp : kProtocolTcp);
        if (handle <= 0) {
            SetState(sckError, "STATE: ");
            TRACE(QStringLiteral("ERROR trying to create socket"));
            RaiseError(10024, Src("SocketExists"));
            return false;
        }
        TRACE(QStringLiteral("OK Created socket: ") + QString::number(handle));
        m_socketHandle = handle;
        // Runs at each creation because CloseSck sets the chunk size back to 0 and the protocol
        // may have changed since the last socket.
        ProcessOptions();
        return RegisterSocket(handle, this, true);
    });
}

// Sets no option on the socket itself: it picks m_receiveChunk, the most that one NativeRecv call
// takes for TCP, and traces both sizes. The protocol must be settled first, which is why Accept
// assigns it before calling this.
void CSocketMaster::ProcessOptions()
{
    int sendSize = 0;
    if (m_protocol == sckUDPProtocol) {
        m_receiveChunk = kUdpMaxMessageSize;
        sendSize = kUdpMaxMessageSize;
    } else {
        m_receiveChunk = kTcpBufferSize;
        sendSize = kTcpBufferSize;
    }
    TRACE(QStringLiteral("Winsock buffer size for sends: ") + QString::number(sendSize));
    TRACE(QStringLiteral("Winsock buffer size for receives: ") + QString::number(m_receiveChunk));
}

bool CSocketMaster::BindInternal(const QVariant& port, const QVariant& address)
{
    TRACE(QStringLiteral("Starting BindInternal"));
    // An open socket is already bound, so the arguments have no effect then. SendData relies on
    // this to call the method before every datagram, and Listen to follow a Bind.
    if (m_state == sckOpen)
        return true;
    return Trap("BindInternal", false, [&] {
        int32_t localPort = m_localPort;
        if (port.isValid()) {
            double number = 0;
            if (!NumericArgument(port, number))
                RaiseSocketError(40018, Src("BindInternal"), kUnsupportedType);
            if (number < 0 || number > 65535)
                RaiseSocketError(40014, Src("BindInternal"), kArgumentRange);
            localPort = static_cast<int32_t>(number);
        }
        TRACE(QStringLiteral("BindInternal 1"));
        // If GetLocalIP fails it returns an empty text, which the resolver refuses below, so that
        // case ends as an invalid argument too.
        const QString wanted = (address.isValid() && !address.toString().isEmpty()) ? address.toString() : GetLocalIP();
        QString dotted;
        int errorCode = 0;
        // Resolved before SocketExists is called, so that a bad address ends the bind without
        // creating a socket.
        const quint32 numeric = ResolveIfHostnameSync(wanted, dotted, errorCode);
        if (errorCode != 0)
            RaiseSocketError(40014, Src("BindInternal"), kInvalidArgument);
        TRACE(QStringLiteral("BindInternal 2"));
        if (!SocketExists())
            return false;
        const int error = NativeBind(m_socketHandle, QHostAddress(numeric), static_cast<quint16>(localPort));
        if (error != 0)
            RaiseSocketError(error, Src("BindInternal"), WinsockErrorText(error));
        TRACE(QStringLiteral("BindInternal 3"));
        m_localIP = dotted;
        // With port 0 the system picks a free port, which is read back into m_localPortBound.
        // m_localPort stays 0, so a bind after CloseSck asks for a free port again instead of
        // insisting on the old one.
        if (localPort != 0) {
            m_localPort = localPort;
        } else {
            const int32_t chosen = GetLocalPort(m_socketHandle);
            if (chosen < 0)
                RaiseSocketError(10022, Src("BindInternal"), WinsockErrorText(10022));
            m_localPortBound = chosen;
        }
        TRACE(QStringLiteral("OK Bind HOST: ") + m_localIP + QStringLiteral(" PORT: ") + QString::number(LocalPort()));
        TRACE(QStringLiteral("Exit BindInternal"));
        return true;
    });
}

void CSocketMaster::Bind(const QVariant& localPort, const QVariant& localIP)
{
    // Cleared first, so that an error left by an earlier operation cannot be taken for the result
    // of this bind. BindInternal has a trap of its own, and these two fields are how its error
    // gets past it.
    m_lastTrappedNumber = 0;
    m_lastTrappedDescription.clear();
    const bool bound = Trap("Bind", false, [&] {
        if (m_state != sckClosed)
            RaiseSocketError(40020, Src("Bind"), kInvalidOperation);
        if (!BindInternal(localPort, localIP))
            return false;
        // The state moves here and not in BindInternal, because Connect and Listen use
        // BindInternal as well and go on to states of their own.
        SetState(sckOpen, "STATE: ");
        return true;
    });
    m_bindErrorNumber = bound ? 0 : m_lastTrappedNumber;
    m_bindErrorDescription = bound ? QString() : m_lastTrappedDescription;
}

QString CSocketMaster::GetLocalHostName()
{
    return Trap("GetLocalHostName", QString(), [&] {
        const QString name = QHostInfo::localHostName();
        if (name.isEmpty())
            RaiseSocketError(10093, Src("GetLocalHostName"), WinsockErrorText(10093));
        return name;
    });
}

QString CSocketMaster::GetLocalIP()
{
    return Trap("GetLocalIP", QString(), [&] {
        const QString name = GetLocalHostName();
        // Blocks until the lookup ends. The first IPv4 address of the reply is taken, so on a
        // machine with several network cards the result depends on the order in which they are
        // listed.
        const QHostInfo info = QHostInfo::fromName(name);
        for (const QHostAddress& a : info.addresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol)
                return a.toString();
        RaiseSocketError(kWsaHostNotFound, Src("GetLocalIP"), WinsockErrorText(kWsaHostNotFound));
    });
}

// Blocking lookup that gives the address as a number in host byte order and its text in dotted.
// Callers must judge the outcome by errorCode and not by the returned number, and should start
// errorCode at 0, as they do here.
quint32 CSocketMaster::ResolveIfHostnameSync(const QString& host, QString& dotted, int& errorCode)
{
    return Trap("ResolveIfHostnameSync", kNoAddress, [&]() -> quint32 {
        dotted.clear();
        if (host.isEmpty()) {
            errorCode = kWsaAddressFamily;
            return kNoAddress;
        }
        // Every datagram goes through here with its station's numeric address, and measurement
        // mode sends to each station in turn: numeric hosts are kept (a name is looked up every
        // time, since what it stands for may change).
        if (const auto kept = m_resolvedLiterals.constFind(host); kept != m_resolvedLiterals.cend()) {
            errorCode = 0;
            dotted = kept->dotted;
            return kept->address;
        }
        QHostAddress literal;
        if (literal.setAddress(host) && literal.protocol() == QAbstractSocket::IPv4Protocol) {
            errorCode = 0;
            // A broadcast address is given in its normal dotted form however it was spelled; other
            // numeric hosts keep the spelling of the caller.
            dotted = literal == QHostAddress(QHostAddress::Broadcast) ? literal.toString() : host;
            constexpr qsizetype kLiteralsKept = 256;
            // The 257th different host empties the whole table and starts it anew. This bounds the
            // memory without tracking ages, and a dropped entry costs just one more parse.
            if (m_resolvedLiterals.size() >= kLiteralsKept)
                m_resolvedLiterals.clear();
            const quint32 address = literal.toIPv4Address();
            m_resolvedLiterals.insert(host, {address, dotted});
            return address;
        }
        const QHostInfo info = QHostInfo::fromName(host);
        for (const QHostAddress& a : info.addresses()) {
            if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                errorCode = 0;
                dotted = a.toString();
                return a.toIPv4Address();
            }
        }
        // Tells two failures apart: the name exists but has no IPv4 address, or the lookup itself
        // failed.
        errorCode = info.error() == QHostInfo::NoError ? kWsaNoData : kWsaHostNotFound;
        return kNoAddress;
    });
}

int32_t CSocketMaster::GetLocalPort(int socket)
{
    QHostAddress address;
    quint16 port = 0;
    // The wide return type keeps -1 distinct from the real ports 0 to 65535.
    return NativeGetSockName(socket, address, port) == 0 ? port : -1;
}

// ---- notifications --------------------------------------------------------------------------------

void CSocketMaster::PostSocket(int event, int error)
{
    TRACE(QStringLiteral("Starting PostSocket"));
    TRACE(QStringLiteral("Starting PostSocket 1"));
    // An error ends the handling whatever the event was; a refused connection, for example,
    // arrives as a connect event with its error set. The state changes before the signal, so a
    // handler already sees sckError.
    if (error != 0) {
        SetState(sckError, "STATE: ");
        RaiseError(error, Src("PostSocket"));
        return;
    }
    // Each event is checked against the state, since a notice can still be on its way when the
    // state has moved on. One that no longer fits is traced and left out. Handlers run inside the
    // emits below and may close this object, so the state has to be tested again after a signal
    // before the socket is used.
    TRACE(QStringLiteral("Starting PostSocket 2 ") + QString::number(event));
    switch (event) {
    case kFdRead:
        TRACE(QStringLiteral("FD_READ ") + QString::number(m_socketHandle));
        if (m_protocol == sckUDPProtocol && m_state == sckOpen) {
            // Each round the owner reads one datagram. A datagram that the owner leaves unread is
            // dropped, so that a handler that reads nothing cannot keep the loop going; nothing
            // else is thrown away after the loop.
            for (;;) {
                const int32_t waiting = GetBufferLenUDP();
                if (waiting <= 0)
                    break;
                // Noted before the signal, to tell afterwards whether the handler has read: the
                // same identity still at the head of the queue means it has not. An id of 0 cannot
                // be compared and leads to no drop.
                const uint64_t first = NativeFirstDatagramId(m_socketHandle);
                emit DataArrival(waiting);
                // The handler may have closed the socket. Going on would then query a handle that
                // is gone.
                if (m_socketHandle == -1 || m_state != sckOpen)
                    break;
                if (first != 0 && NativeFirstDatagramId(m_socketHandle) == first) {
                    TRACE(QStringLiteral("WARNING: Datagram left unread, dropped"));
                    EmptyBuffer();
                }
            }
        } else if (m_protocol == sckTCPProtocol && m_state == sckConnected) {
            // The signal reports all bytes collected so far and not just the new ones: with 100
            // unread bytes and 50 new ones it says 150. A read that failed or brought nothing
            // raises no signal.
            if (RecvDataToBuffer() > 0)
                emit DataArrival(static_cast<int32_t>(m_receiveText.size()));
        } else {
            TRACE(QStringLiteral("WARNING: Omitting FD_READ"));
            return;
        }
        break;
    case kFdWrite:
        TRACE(QStringLiteral("FD_WRITE ") + QString::number(m_socketHandle));
        if (m_state != sckConnected) {
            TRACE(QStringLiteral("WARNING: Omitting FD_WRITE"));
            return;
        }
        // Continues a send that stopped because the system's buffer was full; the rest has been
        // waiting in m_sendBuffer since then.
        if (m_bytesToSend > 0)
            SendBufferedData();
        break;
    case kFdAccept: {
        TRACE(QStringLiteral("FD_ACCEPT ") + QString::number(m_socketHandle));
        if (m_state != sckListening) {
            TRACE(QStringLiteral("WARNING: Omitting FD_ACCEPT"));
            return;
        }
        int accepted = 0;
        const int acceptError = NativeAccept(m_socketHandle, accepted);
        if (acceptError == kWsaWouldBlock)
            break;  // a notification for a connection that an earlier one already took
        if (acceptError != 0) {
            SetState(sckError, "STATE: ");
            RaiseError(acceptError, Src("PostSocket"));
            return;
        }
        // Registered before the signal, because Accept looks the handle up among the pending
        // connections while the handler of ConnectionRequest runs.
        RegisterAccepted(accepted);
        // GetRemoteInfo below overwrites the listener's remote fields with those of the caller, so
        // that the handler can see who asks. They are put back afterwards while this object still
        // listens; one that accepted the connection itself, and so left that state, keeps the new
        // values.
        const int32_t keptPort = m_remotePort;
        const QString keptIP = m_remoteHostIP;
        const QString keptHost = m_remoteHost;
        GetRemoteInfo(accepted);
        TRACE(QStringLiteral("OK Accepted socket: ") + QString::number(accepted));
        emit ConnectionRequest(accepted);
        if (m_state == sckListening) {
            m_remotePort = keptPort;
            m_remoteHostIP = keptIP;
            m_remoteHost = keptHost;
        }
        // Accept takes the handle off the pending list. If it is still there, the handler did not
        // accept the connection, and it is closed here so that neither the handle nor its entries
        // are left over.
        if (IsAcceptPending(accepted)) {
            NativeCloseSocket(accepted);
            UnregisterSocket(accepted);
            UnregisterAccepted(accepted);
            TRACE(QStringLiteral("OK Closed accepted socket: ") + QString::number(accepted));
        }
        break;
    }
    case kFdConnect: {
        TRACE(QStringLiteral("FD_CONNECT ") + QString::number(m_socketHandle));
        if (m_state != sckConnecting) {
            TRACE(QStringLiteral("WARNING: Omitting FD_CONNECT"));
            return;
        }
        QHostAddress peer;
        quint16 port = 0;
        // The peer's numeric address is stored beside m_remoteHost, which keeps the name that was
        // asked for. If the query fails, the earlier values stay and the connection counts all the
        // same.
        if (NativeGetPeerName(m_socketHandle, peer, port) == 0) {
            m_remotePort = port;
            m_remoteHostIP = peer.toString();
        }
        // Set before the signal, so that a handler of ConnectEvent can send at once; SendData
        // refuses any other state for TCP.
        SetState(sckConnected, "STATE: ");
        emit ConnectEvent();
        break;
    }
    case kFdClose:
        TRACE(QStringLiteral("FD_CLOSE ") + QString::number(m_socketHandle));
        if (m_state != sckConnected) {
            TRACE(QStringLiteral("WARNING: Omitting FD_CLOSE"));
            return;
        }
        // The peer's close moves the state but leaves the handle open. Connect needs sckClosed, so
        // the owner has to call CloseSck before it can connect again.
        SetState(sckClosing, "STATE: ");
        emit CloseSckEvent();
        break;
    default:
        TRACE(QStringLiteral("PostSocket Case Else: ") + QString::number(event));
        break;
    }
    TRACE(QStringLiteral("Exit PostSocket"));
}

// ---- reading -------------------------------------------------------------------------------------

void CSocketMaster::GetData(QVariant& data, const QVariant& type, QVariant* maxLen)
{
    ReadData(data, type, maxLen, false, "GetData");
}

void CSocketMaster::PeekData(QVariant& data, const QVariant& type, QVariant* maxLen)
{
    ReadData(data, type, maxLen, true, "PeekData");
}

void CSocketMaster::ReadData(QVariant& data, const QVariant& type, QVariant* maxLen, bool peek, const char* source)
{
    Trap(source, 0, [&] {
        if (m_protocol == sckUDPProtocol) {
            if (m_state != sckOpen)
                RaiseSocketError(40006, Src(source), kWrongState);
            // With no datagram waiting the call ends without an error and leaves data as the
            // caller passed it.
            if (GetBufferLenUDP() == 0)
                return 0;
        } else if (m_state != sckConnected && !(m_acceptHolder && !peek)) {
            // An accept holder may be read by GetData in any state. Accept needs this to collect
            // the bytes of a holder whose peer has already closed, which puts the holder in
            // sckClosing. PeekData gets no such exception.
            RaiseSocketError(40006, Src(source), kWrongState);
        }
        std::optional<int> maximum;
        if (maxLen) {
            double number = 0;
            if (!NumericArgument(*maxLen, number)) {
                // A maximum passed without a usable number stands for everything that waits, and
                // the count is also written back for the caller.
                const int waiting = m_protocol == sckUDPProtocol ? GetBufferLenUDP() : static_cast<int>(m_receiveText.size());
                *maxLen = waiting;
                number = waiting;
            }
            if (number < 0)
                RaiseSocketError(40014, Src(source), kArgumentRange);
            // The fraction is dropped, so a maximum of 10.7 reads at most 10 bytes.
            maximum = static_cast<int>(number);
        }
        const int count = RecvData(data, peek, type, maximum);
        TRACE(QStringLiteral("OK Bytes obtained from buffer: ") + QString::number(count));
        return 0;
    });
}

// Reads one item into data and returns the number of bytes asked of the buffer. Text and byte
// arrays take what is there up to the maximum; numbers take exactly their own size. For UDP the
// returned count can exceed the length of data, since the zero tail is cut after the read.
int CSocketMaster::RecvData(QVariant& data, bool peek, const QVariant& type, std::optional<int> maxLen)
{
    const bool udp = m_protocol == sckUDPProtocol;
    const int available = udp ? GetBufferLenUDP() : static_cast<int>(m_receiveText.size());
    int varType = TargetType(data);
    // A target that already has a type keeps it; the type argument counts just for an untyped one,
    // and without either the result is a byte array.
    if (varType == 0)
        varType = type.isValid() ? type.toInt() : vbByteArray;
    auto assign = [&](const QByteArray& bytes) {
        if (varType == vbString)
            data = FromAnsi(bytes);
        else
            data = bytes;
    };
    if (varType == vbString || varType == vbByteArray) {
        int size = 0;
        if (!maxLen) {
            if (available == 0) {
                assign({});
                return 0;
            }
            size = available;
        } else {
            if (*maxLen == 0 || available == 0) {
                assign({});
                // A maximum of 0 makes a datagram too long for its buffer: it is dropped and the
                // error raised, with data already emptied. TCP treats the same maximum as a plain
                // empty read and keeps its bytes.
                if (udp) {
                    EmptyBuffer();
                    RaiseSocketError(kWsaMessageTooLong, Src("RecvData"), WinsockErrorText(kWsaMessageTooLong));
                }
                return 0;
            }
            size = std::min(*maxLen, available);
        }
        int errorCode = 0;
        QByteArray bytes = BuildArray(size, peek, errorCode);
        if (udp)
            CutZeroTail(bytes);
        // Assigned before the error is raised, so the caller has what BuildArray returned even
        // when the read is reported as failed.
        assign(bytes);
        if (errorCode != 0)
            RaiseSocketError(errorCode, Src("RecvData"), WinsockErrorText(errorCode));
        return size;
    }
    const int size = NumberSize(varType);
    if (size == 0)
        RaiseSocketError(40018, Src("RecvData"), kUnsupportedType);
    // Numbers are read whole or not at all: with 3 bytes waiting for a vbLong, which needs 4,
    // nothing is taken and data is unchanged, so the bytes are still there when the fourth
    // arrives.
    if (available < size)
        return 0;
    int errorCode = 0;
    const QByteArray bytes = BuildArray(size, peek, errorCode);
    data = NumberFromBytes(varType, bytes);
    if (errorCode != 0)
        RaiseSocketError(errorCode, Src("RecvData"), WinsockErrorText(errorCode));
    return size;
}

// Hands RecvData its bytes from either source: one read of the native queue for UDP, or the front
// of m_receiveText for TCP. With peek set they stay where they are.
QByteArray CSocketMaster::BuildArray(int size, bool peek, int& errorCode)
{
    if (m_protocol == sckUDPProtocol) {
        QByteArray buffer;
        quint32 from = 0;
        quint16 port = 0;
        qint64 arrival = 0;
        errorCode = NativeRecvFrom(m_socketHandle, size, peek, buffer, from, port, &arrival);
        // After a would-block there was no datagram and so no sender, and the remote fields keep
        // the previous one. With other codes the sender and arrival time are still taken over.
        if (errorCode != kWsaWouldBlock) {
            GetRemoteInfoFromSI(from, port);
            m_lastArrival = arrival;
        }
        // A block of another length than requested is replaced by zeros, so that the UDP branch
        // returns exactly size bytes. For text and byte arrays RecvData then cuts these zeros down
        // to one.
        if (buffer.size() != size)
            buffer = QByteArray(size, '\0');
        return buffer;
    }
    errorCode = 0;
    // left() returns fewer bytes when fewer are there, so the removal goes by the length of the
    // result and not by size.
    QByteArray bytes = m_receiveText.left(size);
    if (!peek)
        m_receiveText.remove(0, bytes.size());
    return bytes;
}

bool CSocketMaster::AwaitDatagramsToRead(int ms)
{
    if (m_socketHandle == -1)
        return false;
    // The wait takes place here as well, but the result is false however it ended, so with tracing
    // on the caller is not told to take datagrams directly.
    if (m_protocol != sckUDPProtocol || m_state != sckOpen || SocketTraceOn()) {
        NativeAwaitDatagrams(m_socketHandle, ms);
        return false;
    }
    return NativeAwaitDatagramsToRead(m_socketHandle, ms);
}

int CSocketMaster::AwaitDatagramsOffered(int ms, NativeDatagramOffer offer, void* context)
{
    // Returns -1 at once, without waiting, when the direct route is not open: no socket, not an
    // open UDP one, or tracing switched on.
    if (m_socketHandle == -1 || m_protocol != sckUDPProtocol || m_state != sckOpen || SocketTraceOn())
        return -1;
    NativeOfferTaken taken;
    const int result = NativeAwaitDatagramsOffered(m_socketHandle, ms, offer, context, taken);
    // The datagram has already been handed over through offer. The sender and arrival time are
    // stored as an ordinary read would do it, so code that asks for them afterwards need not know
    // which route was used.
    if (result == 1) {
        GetRemoteInfoFromSI(taken.from, taken.port);
        m_lastArrival = taken.arrival;
    }
    return result;
}

// Reads one datagram without DataArrival and without asking for its size first. False leaves the
// remote fields as they were; on success they and the arrival time describe this datagram.
bool CSocketMaster::TakeDatagram(QByteArray& bytes)
{
    if (m_protocol != sckUDPProtocol || m_state != sckOpen || m_socketHandle == -1)
        return false;
    quint32 from = 0;
    quint16 port = 0;
    if (!NativeTakeDatagram(m_socketHandle, bytes, from, port, &m_lastArrival))
        return false;
    GetRemoteInfoFromSI(from, port);
    // The same cut as in RecvData, so that both routes deliver the same bytes for one datagram.
    CutZeroTail(bytes);
    return true;
}

int32_t CSocketMaster::GetBufferLenUDP()
{
    if (m_socketHandle == -1)
        return 0;
    return NativePendingBytes(m_socketHandle);
}

void CSocketMaster::EmptyBuffer()
{
    QByteArray buffer;
    quint32 from = 0;
    quint16 port = 0;
    // Reading a datagram socket removes the whole datagram even when the buffer holds one byte, so
    // this drops exactly one. The sender goes into local variables, which leaves the remote fields
    // on the last datagram that was really read.
    NativeRecvFrom(m_socketHandle, 1, false, buffer, from, port);
}

// Makes one read of at most m_receiveChunk bytes and appends it to what is still unread. A failure
// is trapped here and returned as 0, so PostSocket raises no DataArrival and the error shows in
// the state.
int CSocketMaster::RecvDataToBuffer()
{
    return Trap("RecvDataToBuffer", 0, [&] {
        QByteArray bytes;
        const int error = NativeRecv(m_socketHandle, m_receiveChunk, bytes);
        if (error != 0) {
            SetState(sckError, "STATE: ");
            RaiseSocketError(error, Src("RecvDataToBuffer"), WinsockErrorText(error));
        }
        m_receiveText.append(bytes);
        return static_cast<int>(bytes.size());
    });
}

// ---- sending -------------------------------------------------------------------------------------

void CSocketMaster::SendData(const QVariant& data)
{
    TRACE(QStringLiteral("Starting SendData"));
    Trap("SendData", 0, [&] {
        if (m_protocol == sckUDPProtocol) {
            // A UDP socket needs no earlier Bind or Connect: the first SendData creates it, binds
            // it to the local port and opens it. Both helpers trap their own errors, so their
            // false result just ends the send.
            if (!SocketExists()) {
                TRACE(QStringLiteral("SendData  Exit 1"));
                return 0;
            }
            if (!BindInternal()) {
                TRACE(QStringLiteral("SendData  Exit 2"));
                return 0;
            }
            SetState(sckOpen, "SendData STATE: ");
        } else {
            TRACE(QStringLiteral("SendData  Exit 3"));
            if (m_state != sckConnected)
                RaiseSocketError(40006, Src("SendData"), kWrongState);
        }
        TRACE(QStringLiteral("SendData: "));
        QByteArray bytes;
        if (!BytesOfValue(data, bytes))
            RaiseSocketError(40018, Src("SendData"), kUnsupportedType);
        // Empty data sends nothing, so an empty datagram cannot be sent this way. The send buffer
        // is left untouched.
        if (bytes.isEmpty())
            return 0;
        m_sendBuffer = bytes;
        // Set together with m_sendBuffer: the count tells the send methods how much of the buffer
        // is still to go, and PostSocket whether there is anything to continue.
        m_bytesToSend = static_cast<int32_t>(bytes.size());
        TRACE(QStringLiteral("SendData 3"));
        SendBufferedData();
        TRACE(QStringLiteral("SendData Exit"));
        return 0;
    });
}

// Sends to a numeric address without the host lookup and without touching m_remoteHost or
// m_remotePort. False means that nothing was attempted and the caller has to use another route.
// True also covers a send that failed, since that has already been reported through Error; sending
// again on it would report twice.
bool CSocketMaster::SendDatagramTo(const QByteArray& bytes, quint32 address, quint16 port)
{
    if (m_protocol != sckUDPProtocol || m_state != sckOpen || m_socketHandle == -1 || bytes.isEmpty() || SocketTraceOn())
        return false;
    const int error = NativeSendTo(m_socketHandle, bytes, address, port);
    if (error != 0) {
        // As SendData leaves it: the datagram in the send buffer, counted as not sent.
        m_sendBuffer = bytes;
        m_bytesToSend = static_cast<int32_t>(bytes.size());
        // Trapped under the name of the ordinary route, so that an error raised by a handler of
        // Error is caught and recorded just as it would be after SendData.
        Trap("SendBufferedDataUDP", 0, [&] {
            SetState(sckError, "STATE: ");
            RaiseError(error, Src("SendBufferedDataUDP"));
            return 0;
        });
    }
    return true;
}

void CSocketMaster::SendBufferedData()
{
    if (m_protocol == sckUDPProtocol)
        SendBufferedDataUDP();
    else
        SendBufferedDataTCP();
}

void CSocketMaster::SendBufferedDataUDP()
{
    Trap("SendBufferedDataUDP", 0, [&] {
        QString dotted;
        int errorCode = 0;
        const quint32 address = ResolveIfHostnameSync(m_remoteHost, dotted, errorCode);
        if (errorCode != 0) {
            // Nothing stays counted as unsent when the host cannot be resolved. A failed
            // NativeSendTo further down leaves the count standing instead.
            m_bytesToSend = 0;
            if (m_remoteHost.isEmpty())
                RaiseSocketError(kWsaAddressFamily, Src("SendBufferedDataUDP"), WinsockErrorText(kWsaAddressFamily));
            RaiseSocketError(40014, Src("SendBufferedDataUDP"), kInvalidArgument);
        }
        const int error = NativeSendTo(m_socketHandle, m_sendBuffer.left(m_bytesToSend), address,
                                       static_cast<quint16>(m_remotePort));
        if (error != 0) {
            SetState(sckError, "STATE: ");
            RaiseError(error, Src("SendBufferedDataUDP"));
            return 0;
        }
        m_bytesToSend = 0;
        return 0;
    });
}

// Sends until all bytes are out or the system takes no more. If NativeSend takes 6000 of 10000
// bytes and the next call would block, SendProgress reports 6000 sent and 4000 left and the method
// returns. The next write event calls it again, sentInCall starts from 0, and sending the rest
// reports 4000 and 0, followed by SendComplete.
void CSocketMaster::SendBufferedDataTCP()
{
    int sentInCall = 0;
    while (m_bytesToSend > 0) {
        int sent = 0;
        const int error = NativeSend(m_socketHandle, m_sendBuffer.left(m_bytesToSend), sent);
        if (error == kWsaWouldBlock) {
            TRACE(QStringLiteral("WARNING: Send buffer full, waiting..."));
            // Progress is reported just when this call has sent something, so a retry that is
            // blocked at once stays silent.
            if (sentInCall > 0)
                emit SendProgress(sentInCall, m_bytesToSend);
            return;
        }
        if (error != 0) {
            SetState(sckError, "STATE: ");
            RaiseError(error, Src("SendBufferedData"));
            return;
        }
        TRACE(QStringLiteral("OK Bytes sent: ") + QString::number(sent));
        sentInCall += sent;
        if (sent < m_bytesToSend) {
            // The sent bytes leave the front of the buffer, so that the next round starts with the
            // first unsent byte. The count has to shrink with it, as it limits the slice passed to
            // NativeSend.
            m_sendBuffer.remove(0, sent);
            m_bytesToSend -= sent;
        } else {
            TRACE(QStringLiteral("OK Finished SENDING"));
            // The count and buffer are cleared before the signals, so that a handler of
            // SendComplete can start the next send at once.
            m_bytesToSend = 0;
            m_sendBuffer.clear();
            emit SendProgress(sentInCall, 0);
            emit SendComplete();
        }
    }
}

// ---- closing -------------------------------------------------------------------------------------

void CSocketMaster::CloseSck()
{
    // Closes in a fixed order: lookups are cut off first so that no answer can act on the dying
    // socket, then the handle goes, then what belonged to the connection. The local port setting,
    // remote host and remote port are kept, so the object can connect again with them. Unread
    // bytes are lost.
    if (m_socketHandle == -1)
        return;
    SetState(sckClosing, "STATE: ");
    CleanResolutionSystem();
    DestroySocket();
    m_localPortBound = 0;
    m_remoteHostIP.clear();
    m_receiveText.clear();
    m_bytesToSend = 0;
    m_receiveChunk = 0;
    SetState(sckClosed, "STATE: ");
}

void CSocketMaster::DestroySocket()
{
    if (m_socketHandle == -1)
        return;
    Trap("DestroySocket", 0, [&] {
        const int error = NativeCloseSocket(m_socketHandle);
        if (error != 0) {
            SetState(sckError, "STATE: ");
            RaiseSocketError(error, Src("DestroySocket"), WinsockErrorText(error));
        }
        TRACE(QStringLiteral("OK Destroyed socket ") + QString::number(m_socketHandle));
        // The entry is removed while the handle number is still known, and the handle is forgotten
        // last. If closing fails, both stay as they are.
        UnregisterSocket(m_socketHandle);
        m_socketHandle = -1;
        return 0;
    });
}

// ---- TCP: host lookup, connect, listen, accept ---------------------------------------------------

quint32 CSocketMaster::ResolveIfHostname(const QString& host, int purpose)
{
    return Trap("ResolveIfHostname", kNoAddress, [&]() -> quint32 {
        QHostAddress literal;
        // A numeric host is answered at once and leaves the state alone. The broadcast address is
        // left out of this shortcut and takes the way through the lookup.
        if (literal.setAddress(host) && literal.protocol() == QAbstractSocket::IPv4Protocol
            && literal != QHostAddress(QHostAddress::Broadcast))
            return literal.toIPv4Address();
        SetState(sckResolvingHost, "STATE: ");
        // The buffer has to exist before the lookup starts, because StoreHostRecord writes the
        // answer into it and drops the answer when there is none.
        if (!AllocateLookupBuffer()) {
            SetState(sckError, "STATE: ");
            TRACE(QStringLiteral("Error trying to allocate memory"));
            RaiseSocketError(kErrOutOfMemory, Src("ResolveIfHostname"), RuntimeErrorDescription(kErrOutOfMemory));
        }
        const int task = StartHostLookup(host, this);
        if (task != 0) {
            // The purpose is kept under the task number, so that PostResolution knows what to do
            // with the answer; 0 stands for connecting. A task number of 0 means that the lookup
            // could not be started.
            m_pendingLookups[task] = purpose;
            TRACE(QStringLiteral("Resolving host ") + host + QStringLiteral(" with handle ") + QString::number(task));
        } else {
            FreeMemory();
            SetState(sckError, "STATE: ");
            RaiseError(11003, Src("ResolveIfHostname"));
        }
        return kNoAddress;
    });
}

void CSocketMaster::PostResolution(int task, int error)
{
    // An answer that comes after the object was closed or went on to another state must not start
    // a connection.
    if (m_state != sckResolvingHost)
        return;
    // Stays -1 for a task that is not in the table, so that an unknown answer frees the buffer but
    // does not connect.
    int purpose = -1;
    if (auto it = m_pendingLookups.find(task); it != m_pendingLookups.end()) {
        purpose = it->second;
        m_pendingLookups.erase(it);
    }
    // The finished lookup's route goes now, so it can never reach this object again.
    UnregisterLookup(task);
    if (error != 0) {
        FreeMemory();
        // Goes through ConnectToIP even though there is no address, since that method sets the
        // error state and raises the Error signal.
        if (purpose == 0)
            ConnectToIP(kNoAddress, error);
        return;
    }
    SetState(sckHostResolved, "STATE: ");
    quint32 address = kNoAddress;
    // Must be read before FreeMemory drops the buffer. The address lies there with its highest
    // byte first, as StoreHostRecord wrote it.
    if (m_lookupBuffer)
        address = qFromBigEndian<quint32>(m_lookupBuffer->constData());
    FreeMemory();
    if (purpose == 0)
        ConnectToIP(address, 0);
}

void CSocketMaster::StoreHostRecord(quint32 address)
{
    if (m_lookupBuffer)
        qToBigEndian(address, m_lookupBuffer->data());
}

bool CSocketMaster::AllocateLookupBuffer()
{
    m_lookupBuffer.emplace(kLookupBlockSize, '\0');
    return true;
}

void CSocketMaster::FreeMemory()
{
    m_lookupBuffer.reset();
}

void CSocketMaster::CleanResolutionSystem()
{
    // A pending lookup is not aborted, only cut off from this object: it runs to its end, so that
    // its answer function is called and freed (an aborted one stays for good).
    for (const auto& [task, purpose] : m_pendingLookups)
        UnregisterLookup(task);
    m_pendingLookups.clear();
    FreeMemory();
}

void CSocketMaster::ConnectToIP(quint32 address, int error)
{
    Trap("ConnectToIP", 0, [&] {
        if (error != 0) {
            SetState(sckError, "STATE: ");
            RaiseError(error, Src("ConnectToIP"));
            return 0;
        }
        TRACE(QStringLiteral("OK Connecting to: ") + m_remoteHost + QLatin1Char(' ') + m_remoteHostIP);
        // Set before the connect call, because PostSocket leaves out a connect event that finds
        // any other state.
        SetState(sckConnecting, "STATE: ");
        const int result = NativeConnect(m_socketHandle, QHostAddress(address), static_cast<quint16>(m_remotePort));
        // Would-block is the usual result on a non-blocking socket: the connection is under way,
        // and the connect event completes it later.
        if (result == 0 || result == kWsaWouldBlock)
            return 0;
        if (result == kWsaAddressNotAvailable)
            RaiseSocketError(result, Src("ConnectToIP"), WinsockErrorText(result));
        SetState(sckError, "STATE: ");
        RaiseError(result, Src("ConnectToIP"));
        return 0;
    });
}

void CSocketMaster::Connect(const QVariant& remoteHost, const QVariant& remotePort)
{
    Trap("Connect", 0, [&] {
        if (m_state != sckClosed)
            RaiseSocketError(40020, Src("Connect"), kInvalidOperation);
        // An argument left out keeps the value set earlier, for the host as well as for the port.
        if (remoteHost.isValid())
            m_remoteHost = remoteHost.toString();
        if (remotePort.isValid()) {
            double number = 0;
            if (!NumericArgument(remotePort, number))
                RaiseSocketError(40018, Src("Connect"), kUnsupportedType);
            // Stricter than setRemotePort, which also accepts 0: a port passed here must be one
            // that can be connected to.
            if (number < 1 || number > 65535)
                RaiseSocketError(40014, Src("Connect"), kArgumentRange);
            m_remotePort = static_cast<int32_t>(number);
        }
        if (!SocketExists())
            return 0;
        if (!BindInternal())
            return 0;
        // UDP has no connection to make, so the socket is open as soon as it is bound, and
        // ConnectEvent is not raised.
        if (m_protocol == sckUDPProtocol) {
            SetState(sckOpen, "Connect STATE: ");
            return 0;
        }
        const quint32 address = ResolveIfHostname(m_remoteHost, 0);
        // No address here means that a lookup is running or has failed. PostResolution goes on in
        // the first case, and the second has been reported already.
        if (address != kNoAddress)
            ConnectToIP(address, 0);
        return 0;
    });
}

void CSocketMaster::Listen()
{
    Trap("Listen", 0, [&] {
        // Open is allowed so that Bind can choose the address first; BindInternal then returns at
        // once and keeps that binding.
        if (m_state != sckClosed && m_state != sckOpen)
            RaiseSocketError(40020, Src("Listen"), kInvalidOperation);
        if (!SocketExists())
            return 0;
        if (!BindInternal())
            return 0;
        const int error = NativeListen(m_socketHandle, 5);
        if (error != 0)
            RaiseSocketError(error, Src("Listen"), WinsockErrorText(error));
        SetState(sckListening, "STATE: ");
        return 0;
    });
}

// Takes over a connection by its handle, in one of two roles. For a handle that is neither pending
// nor registered, the object becomes its holder and collects what arrives. For a pending one it
// takes over from the holder: the addresses, the bytes received so far, the notices and a close
// that the holder has already seen.
void CSocketMaster::Accept(int32_t requestID)
{
    Trap("Accept", 0, [&] {
        if (m_state != sckClosed)
            RaiseSocketError(40020, Src("Accept"), kInvalidOperation);
        m_socketHandle = requestID;
        m_protocol = sckTCPProtocol;
        ProcessOptions();
        if (!IsAcceptPending(requestID)) {
            if (!IsSocketRegistered(requestID)) {
                m_acceptHolder = true;
                SetState(sckConnected, "STATE: ");
                RegisterSocket(requestID, this, false);
                return 0;
            }
            // Somebody else owns this socket: do not keep its handle, or closing this object
            // would close their connection.
            m_socketHandle = -1;
            RaiseSocketError(40006, Src("Accept"), kWrongState);
        }
        // Fetched before the pending entry is removed, so that this shared pointer keeps the
        // holder alive while its bytes and state are read below.
        std::shared_ptr<CSocketMaster> holder = GetAcceptedHolder(requestID);
        UnregisterAccepted(requestID);
        QHostAddress local;
        quint16 localPort = 0;
        const int error = NativeGetSockName(requestID, local, localPort);
        if (error != 0)
            RaiseSocketError(error, Src("Accept"), WinsockErrorText(error));
        m_localPortBound = localPort;
        m_localIP = local.toString();
        GetRemoteInfo(requestID);
        // Has to come before the DataArrival below, since GetData refuses a TCP object that is not
        // connected.
        SetState(sckConnected, "STATE: ");
        if (holder && holder->BytesReceived() > 0) {
            QVariant moved = QByteArray();
            holder->GetData(moved);
            m_receiveText.append(moved.toByteArray());
        }
        // The holder's bytes are moved before the route changes, so they stand in front of
        // anything this object receives itself.
        ChangeSocketRoute(requestID, this);
        // No further notice will come for bytes the holder has already read, so the signal is
        // raised here or the owner would not learn of them.
        if (!m_receiveText.isEmpty())
            emit DataArrival(static_cast<int32_t>(m_receiveText.size()));
        // Passed on after the data, so that the owner sees the last bytes before the close.
        if (holder && holder->State() == sckClosing) {
            SetState(sckClosing, "STATE: ");
            emit CloseSckEvent();
        }
        return 0;
    });
}

// On failure all three remote fields are emptied, so that a former peer is not taken for this one.
// On success m_remoteHost keeps its text, which need not belong to this peer.
bool CSocketMaster::GetRemoteInfo(int socket)
{
    QHostAddress peer;
    quint16 port = 0;
    if (NativeGetPeerName(socket, peer, port) != 0) {
        m_remotePort = 0;
        m_remoteHostIP.clear();
        m_remoteHost.clear();
        return false;
    }
    m_remotePort = port;
    m_remoteHostIP = peer.toString();
    return true;
}

void CSocketMaster::GetRemoteInfoFromSI(quint32 address, quint16 port)
{
    // The remote port now is the sender's, and SendData uses it. m_remoteHost is not changed, so
    // code that answers another sender through SendData has to set the host itself.
    m_remotePort = port;
    m_remoteIPv4 = address;
    // The stations answer from the same few addresses again and again: each one's text is made once.
    constexpr qsizetype kSenderTextsMax = 1024;
    auto known = m_senderTexts.constFind(address);
    if (known == m_senderTexts.cend()) {
        if (m_senderTexts.size() >= kSenderTextsMax)
            m_senderTexts.clear();  // a flood of strangers: the stations' texts are made again
        known = m_senderTexts.insert(address, QHostAddress(address).toString());
    }
    // Read through the iterator, which after a miss is the one that insert returned; an iterator
    // from before clear() would no longer be valid.
    m_remoteHostIP = *known;
}

// --- the Socket control

Socket::Socket(QObject* parent) : QObject(parent), cmSocket(std::make_unique<CSocketMaster>())
{
    CSocketMaster* s = cmSocket.get();
    connect(s, &CSocketMaster::CloseSckEvent, this, &Socket::CloseSckEvent);
    connect(s, &CSocketMaster::ConnectEvent, this, &Socket::ConnectEvent);
    connect(s, &CSocketMaster::ConnectionRequest, this, &Socket::ConnectionRequest);
    connect(s, &CSocketMaster::DataArrival, this, &Socket::DataArrival);
    connect(s, &CSocketMaster::SendComplete, this, &Socket::SendComplete);
    connect(s, &CSocketMaster::SendProgress, this, &Socket::SendProgress);
    // Description and cancel-display pass by reference, so what the form's handler sets reaches
    // the class.
    connect(s, &CSocketMaster::Error, this,
            [this](int16_t number, QString& description, int32_t scode, const QString& source, const QString& helpFile,
                   int32_t helpContext, bool& cancelDisplay) {
                // Runs inside RaiseError, whose local variables the two references point to. A
                // queued call would come after they are gone, hence the direct connection.
                emit Error(number, description, scode, source, helpFile, helpContext, cancelDisplay);
            },
            Qt::DirectConnection);
}

Socket::~Socket() = default;

// A missing key sets the default and does not keep the current value. The setters raise an error
// on a socket in use, so this has to run while it is closed.
void Socket::ReadProperties(const QVariantMap& bag)
{
    setLocalPort(bag.value(QStringLiteral("LocalPort"), 0).toInt());
    setProtocol(bag.value(QStringLiteral("Protocol"), 0).toInt());
    setRemoteHost(bag.value(QStringLiteral("RemoteHost"), QString()).toString());
    setRemotePort(bag.value(QStringLiteral("RemotePort"), 0).toInt());
    setTag(bag.value(QStringLiteral("Tag"), QString()).toString());
}

void Socket::WriteProperties(QVariantMap& bag) const
{
    // Values equal to their default are taken out of the bag, not just skipped, so that an old
    // entry cannot survive. ReadProperties must use the same defaults, or such a value would come
    // back changed.
    auto write = [&bag](const char* name, const QVariant& value, const QVariant& defaultValue) {
        if (value != defaultValue)
            bag.insert(QLatin1String(name), value);
        else
            bag.remove(QLatin1String(name));
    };
    write("LocalPort", LocalPort(), 0);
    write("Protocol", Protocol(), 0);
    write("RemoteHost", RemoteHost(), QString());
    write("RemotePort", RemotePort(), 0);
    write("Tag", Tag(), QString());
}

// The requested size is ignored; the control keeps its fixed square size.
void Socket::Resize(int /*width*/, int /*height*/)
{
    m_width = kFixedSize;
    m_height = kFixedSize;
}

int clsByteDataArray::SetVarValue(const QByteArray& bytes, int lowerBound)
{
    m_bytes = bytes;
    m_lowerBound = lowerBound;
    m_set = true;
    return 0;
}

QByteArray clsByteDataArray::GetVar() const { return m_bytes; }

// Gives the upper index and not the number of bytes: 4 bytes from lower bound 1 give 4, from lower
// bound 0 they give 3, and an empty array from 0 gives -1. Before the first SetVarValue it raises
// a subscript error.
int16_t clsByteDataArray::GetSize() const
{
    if (!m_set)
        RaiseRuntimeError(kErrSubscript);
    // Computed in 64 bits, so that the range check sees the true value before it is narrowed to 16
    // bits.
    const qint64 upper = m_lowerBound + m_bytes.size() - 1;
    if (upper > 32767 || upper < -32768)
        RaiseRuntimeError(kErrOverflow);
    return static_cast<int16_t>(upper);
}

}  // namespace tormelle
