#pragma once
// The Socket control: puts a CSocketMaster on a form with the same properties, methods and events.
// Its five stored properties are read when the form loads and written when it is saved (a value
// equal to its default is not stored). Programmatic name "Tormelle4720.Socket".

#include "link/CSocketMaster.h"

#include <QObject>
#include <QVariantMap>
#include <memory>

namespace tormelle {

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
