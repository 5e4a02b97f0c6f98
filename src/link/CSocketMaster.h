#pragma once
// The program's own socket object: one object owns at most one TCP or UDP socket and offers the
// properties, methods and events of a socket control. Notifications arrive through the message
// window of modSocketMaster and are raised as events on the user-interface thread.
//
// Only the property setters raise errors to their caller (as SocketError); every other operation
// traps its failures, traces them and shows them through State and the Error event.
//
// The Socket control puts one such object on a form: it adds its stored properties and its fixed
// size, and passes every member and event through unchanged. Programmatic name "Tormelle4720.Socket".

#include "link/modSocketPlatform.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace tormelle {

/// Type numbers of the GetData type argument (the old run time's variable types).
enum VbVarType : int {
    vbInteger = 2,
    vbLong = 3,
    vbSingle = 4,
    vbDouble = 5,
    vbCurrency = 6,
    vbDate = 7,
    vbString = 8,
    vbBoolean = 11,
    vbByte = 17,
    vbArray = 8192,
    vbByteArray = vbArray + vbByte,
};

class CSocketMaster : public QObject {
    Q_OBJECT
public:
    enum ProtocolConstants : int32_t { sckTCPProtocol = 0, sckUDPProtocol = 1 };
    enum StateConstants : int32_t {
        sckClosed = 0,
        sckOpen = 1,
        sckListening = 2,
        sckConnectionPending = 3,  ///< never set
        sckResolvingHost = 4,
        sckHostResolved = 5,
        sckConnecting = 6,
        sckConnected = 7,
        sckClosing = 8,
        sckError = 9,
    };
    /// Numbers of the events, in the order the control forwards them.
    enum EventNumber : int { evCloseSck = 1, evConnect, evConnectionRequest, evDataArrival, evError, evSendComplete, evSendProgress };

    explicit CSocketMaster(QObject* parent = nullptr);
    ~CSocketMaster() override;

    /// Entry of the messages that the message window routes here: 0x800 host lookup finished
    /// (wParam task, high 16 bits of lParam error), 0x801 socket notification (low 16 bits event,
    /// high 16 bits error). Other messages are ignored.
    int WndProc(quintptr window, int message, int wParam, int lParam);

    int32_t RemotePort() const { return m_remotePort; }
    void setRemotePort(int32_t port);
    QString RemoteHost() const { return m_remoteHost; }
    void setRemoteHost(const QString& host);
    QString RemoteHostIP() const { return m_remoteHostIP; }
    int32_t LocalPort() const { return m_localPortBound != 0 ? m_localPortBound : m_localPort; }
    void setLocalPort(int32_t port);
    int32_t State() const { return m_state; }
    QString LocalHostName();
    QString LocalIP();
    int32_t BytesReceived();
    int32_t SocketHandle() const { return m_socketHandle; }
    QString Tag() const { return m_tag; }
    void setTag(const QString& tag) { m_tag = tag; }
    int32_t Protocol() const { return m_protocol; }
    void setProtocol(int32_t protocol);

    void CloseSck();
    /// TCP: connects to host and port; UDP: creates, binds and opens the socket. Arguments left
    /// out are invalid QVariants.
    void Connect(const QVariant& remoteHost = {}, const QVariant& remotePort = {});
    void Bind(const QVariant& localPort = {}, const QVariant& localIP = {});
    /// Sends a byte array, a text (ANSI) or a number (little-endian, by its type).
    void SendData(const QVariant& data);
    /// Reads waiting data into data (UDP: one datagram). The target's type decides the form; an
    /// untyped target takes the type argument (VbVarType), else a byte array. maxLen: nullptr when
    /// left out; a value that is not numeric is replaced by the count waiting.
    void GetData(QVariant& data, const QVariant& type = {}, QVariant* maxLen = nullptr);
    void PeekData(QVariant& data, const QVariant& type = {}, QVariant* maxLen = nullptr);
    /// UDP, open: one datagram to the IPv4 address (a number) and port, as SendData sends it to
    /// RemoteHost and RemotePort, failures alike; false, nothing sent, where SendData must take it
    /// (the socket not open for it, the trace on).
    bool SendDatagramTo(const QByteArray& bytes, quint32 address, quint16 port);
    /// UDP, open: waits up to `ms` milliseconds (or less: ask again) for a datagram when none
    /// waits, for an owner that reads its datagrams itself with TakeDatagram: answers whether any
    /// wait to be read now. Otherwise (the socket not open, the trace on, the owner being told
    /// already) what arrives is announced through DataArrival as ever, and the answer is false.
    bool AwaitDatagramsToRead(int ms);
    /// UDP, open: takes the datagram that waits first as GetData reads it into a byte array (its
    /// sender becomes RemoteHostIP and RemotePort); false when none waits.
    bool TakeDatagram(QByteArray& bytes);
    /// UDP, open: as AwaitDatagramsToRead, but each datagram received is offered to `offer` first
    /// (NativeAwaitDatagramsOffered); one taken counts as read (its sender becomes RemoteHostIP and
    /// RemotePort). 1 one taken, 0 none (what came waits to be read with TakeDatagram), -1 nothing
    /// could be offered (nothing received: datagrams wait already, the trace is on, or they are
    /// announced through DataArrival).
    int AwaitDatagramsOffered(int ms, NativeDatagramOffer offer, void* context);
    /// UDP: when the datagram read last (by TakeDatagram or GetData) arrived, on the clock of
    /// PlatformDatagramClockNow [ns]; 0 unknown.
    qint64 LastArrival() const { return m_lastArrival; }
    /// UDP: the sender of the datagram read last as a number (RemoteHostIP's address; 0 none yet).
    quint32 RemoteHostIPv4() const { return m_remoteIPv4; }
    void Listen();
    void Accept(int32_t requestID);

    /// Called by the host lookup with the host's first IPv4 address.
    void StoreHostRecord(quint32 address);
    bool IsAcceptHolder() const { return m_acceptHolder; }
    /// Number and description of the failure that the last Bind trapped; 0 and an empty text after
    /// a Bind that succeeded. Bind reports its failures only this way and through State.
    int32_t BindErrorNumber() const { return m_bindErrorNumber; }
    QString BindErrorDescription() const { return m_bindErrorDescription; }
    int32_t BytesToSend() const { return m_bytesToSend; }

signals:
    void CloseSckEvent();
    void ConnectEvent();
    void ConnectionRequest(int32_t requestID);
    void DataArrival(int32_t bytesTotal);
    void Error(int16_t number, QString& description, int32_t scode, const QString& source, const QString& helpFile,
               int32_t helpContext, bool& cancelDisplay);
    void SendComplete();
    void SendProgress(int32_t bytesSent, int32_t bytesRemaining);

private:
    void DestroySocket();
    bool SocketExists();
    void PostResolution(int task, int error);
    void PostSocket(int event, int error);
    void ConnectToIP(quint32 address, int error);
    bool BindInternal(const QVariant& port = {}, const QVariant& address = {});
    bool AllocateLookupBuffer();
    void FreeMemory();
    QString GetLocalHostName();
    QString GetLocalIP();
    quint32 ResolveIfHostname(const QString& host, int purpose);
    quint32 ResolveIfHostnameSync(const QString& host, QString& dotted, int& errorCode);
    int32_t GetLocalPort(int socket);
    void SendBufferedData();
    void SendBufferedDataUDP();
    void SendBufferedDataTCP();
    int RecvDataToBuffer();
    void ProcessOptions();
    int RecvData(QVariant& data, bool peek, const QVariant& type, std::optional<int> maxLen);
    QByteArray BuildArray(int size, bool peek, int& errorCode);
    void CleanResolutionSystem();
    bool GetRemoteInfo(int socket);
    /// The sender of the datagram read last (its IPv4 address, first part in the high byte).
    void GetRemoteInfoFromSI(quint32 address, quint16 port);
    int32_t GetBufferLenUDP();
    void EmptyBuffer();

    void ReadData(QVariant& data, const QVariant& type, QVariant* maxLen, bool peek, const char* source);
    void SetState(int32_t state, const char* traceName);
    void RaiseError(int number, const QString& source);
    void TraceError(const char* operation, const struct SocketError& e);
    template <typename R, typename F>
    R Trap(const char* operation, R failValue, F&& body);

    int32_t m_socketHandle = -1;
    int32_t m_state = sckClosed;
    int32_t m_lastTrappedNumber = 0;  ///< the failure traced last …
    QString m_lastTrappedDescription; ///< … and its description
    int32_t m_bindErrorNumber = 0;
    QString m_bindErrorDescription;
    QString m_tag;
    QString m_remoteHost;
    int32_t m_remotePort = 0;
    QString m_remoteHostIP;
    qint64 m_lastArrival = 0;
    quint32 m_remoteIPv4 = 0;
    int32_t m_localPort = 0;
    int32_t m_localPortBound = 0;
    QString m_localIP;
    int32_t m_protocol = sckTCPProtocol;
    std::optional<QByteArray> m_lookupBuffer;  ///< 1024-byte block of a pending host lookup
    QByteArray m_sendBuffer;
    int32_t m_bytesToSend = 0;
    int32_t m_receiveChunk = 0;
    QByteArray m_receiveText;  ///< TCP data not yet read (ANSI bytes)
    bool m_acceptHolder = false;
    std::map<int, int> m_pendingLookups;  ///< task handle → purpose (0 connect)
    /// The dotted text of each address datagrams came from: measurement mode hears from every
    /// station of the line in turn, each a thousand times a minute.
    QHash<quint32, QString> m_senderTexts;
    struct ResolvedLiteral {
        quint32 address = 0;  ///< the numeric host's address …
        QString dotted;       ///< … and its dotted form
    };
    QHash<QString, ResolvedLiteral> m_resolvedLiterals;  ///< numeric hosts datagrams were sent to
};

/// The Socket control: puts a CSocketMaster on a form with the same properties, methods and events.
/// Its five stored properties are read when the form loads and written when it is saved (a value
/// equal to its default is not stored).
class Socket : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kProgId = "Tormelle4720.Socket";
    static constexpr int kFixedSize = 420;  ///< width and height in the container's units

    explicit Socket(QObject* parent = nullptr);
    ~Socket() override;

    /// Form load: "LocalPort", "Protocol", "RemoteHost", "RemotePort", "Tag", in this order,
    /// through the setters (their errors reach the caller).
    void ReadProperties(const QVariantMap& bag);
    /// Form save: the same five in the same order; a value equal to its default is left out.
    void WriteProperties(QVariantMap& bag) const;
    /// The control keeps its size whatever the container asks.
    void Resize(int width, int height);
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    int32_t RemotePort() const { return cmSocket->RemotePort(); }
    void setRemotePort(int32_t value) { cmSocket->setRemotePort(value); }
    QString RemoteHost() const { return cmSocket->RemoteHost(); }
    void setRemoteHost(const QString& value) { cmSocket->setRemoteHost(value); }
    QString RemoteHostIP() const { return cmSocket->RemoteHostIP(); }
    int32_t LocalPort() const { return cmSocket->LocalPort(); }
    void setLocalPort(int32_t value) { cmSocket->setLocalPort(value); }
    int32_t State() const { return cmSocket->State(); }
    QString LocalHostName() const { return cmSocket->LocalHostName(); }
    QString LocalIP() const { return cmSocket->LocalIP(); }
    int32_t BytesReceived() const { return cmSocket->BytesReceived(); }
    int32_t SocketHandle() const { return cmSocket->SocketHandle(); }
    QString Tag() const { return cmSocket->Tag(); }
    void setTag(const QString& value) { cmSocket->setTag(value); }
    int32_t Protocol() const { return cmSocket->Protocol(); }
    void setProtocol(int32_t value) { cmSocket->setProtocol(value); }

    void Accept(int32_t requestID) { cmSocket->Accept(requestID); }
    void Bind(const QVariant& localPort = {}, const QVariant& localIP = {}) { cmSocket->Bind(localPort, localIP); }
    void CloseSck() { cmSocket->CloseSck(); }
    void Connect(const QVariant& remoteHost = {}, const QVariant& remotePort = {}) { cmSocket->Connect(remoteHost, remotePort); }
    void GetData(QVariant& data, const QVariant& type = {}, QVariant* maxLen = nullptr) { cmSocket->GetData(data, type, maxLen); }
    void Listen() { cmSocket->Listen(); }
    void PeekData(QVariant& data, const QVariant& type = {}, QVariant* maxLen = nullptr) { cmSocket->PeekData(data, type, maxLen); }
    void SendData(const QVariant& data) { cmSocket->SendData(data); }
    bool SendDatagramTo(const QByteArray& bytes, quint32 address, quint16 port)
    {
        return cmSocket->SendDatagramTo(bytes, address, port);
    }
    bool AwaitDatagramsToRead(int ms) { return cmSocket->AwaitDatagramsToRead(ms); }
    bool TakeDatagram(QByteArray& bytes) { return cmSocket->TakeDatagram(bytes); }
    qint64 LastArrival() const { return cmSocket->LastArrival(); }
    int AwaitDatagramsOffered(int ms, NativeDatagramOffer offer, void* context)
    {
        return cmSocket->AwaitDatagramsOffered(ms, offer, context);
    }
    quint32 RemoteHostIPv4() const { return cmSocket->RemoteHostIPv4(); }
    int32_t BindErrorNumber() const { return cmSocket->BindErrorNumber(); }
    QString BindErrorDescription() const { return cmSocket->BindErrorDescription(); }

signals:
    void CloseSckEvent();
    void ConnectEvent();
    void ConnectionRequest(int32_t requestID);
    void DataArrival(int32_t bytesTotal);
    void Error(int16_t number, QString& description, int32_t scode, const QString& source, const QString& helpFile,
               int32_t helpContext, bool& cancelDisplay);
    void SendComplete();
    void SendProgress(int32_t bytesSent, int32_t bytesRemaining);

private:
    std::unique_ptr<CSocketMaster> cmSocket;
    int m_width = kFixedSize;
    int m_height = kFixedSize;
};

/// Holds one byte array with its bounds (received datagrams are kept in such holders).
class clsByteDataArray {
public:
    /// Stores a copy of the array; its lower bound is 1 unless said otherwise. Answers 0.
    int SetVarValue(const QByteArray& bytes, int lowerBound = 1);
    /// A copy of the stored array (empty when none was given).
    QByteArray GetVar() const;
    int LowerBound() const { return m_lowerBound; }
    /// The upper bound as a 16-bit number: overflow (6) above 32767, subscript out of range (9)
    /// for a holder that was never given an array.
    int16_t GetSize() const;

private:
    bool m_set = false;
    QByteArray m_bytes;
    int m_lowerBound = 1;
};

}  // namespace tormelle
