#include "link/modSpsServer.h"

#include "link/CSocketMaster.h"
#include "link/modSerialSps.h"
#include "records/AppSettings.h"
#include "toolbox/clsTimevalue.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QRegularExpression>
#include <QVariant>

namespace tormelle {

namespace {

/// The socket class's error number when a socket cannot be used in its state.
constexpr int kErrNotListening = 10048;

/// An address as QHostAddress reads it: IPv4 parts without leading zeros (192.168.001.010).
QHostAddress parseAddress(const QString& text)
{
    const QString trimmed = text.trimmed();
    static const QRegularExpression dotted(QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const QRegularExpressionMatch m = dotted.match(trimmed);
    if (m.hasMatch()) {
        QStringList parts;
        for (int i = 1; i <= 4; ++i) {
            const int part = m.captured(i).toInt();
            if (part > 255)
                return QHostAddress();
            parts << QString::number(part);
        }
        return QHostAddress(parts.join(QLatin1Char('.')));
    }
    return QHostAddress(trimmed);
}

}  // namespace

bool fkt_SpsIsHostAllowed(const QString& address, const QString& allowedHosts)
{
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    const QStringList entries = allowedHosts.split(separators, Qt::SkipEmptyParts);
    if (entries.isEmpty())
        return true;
    const QHostAddress peer = parseAddress(address);
    if (peer.isNull())
        return false;
    for (const QString& entry : entries) {
        const QHostAddress allowed = parseAddress(entry);
        if (!allowed.isNull() && allowed.isEqual(peer, QHostAddress::ConvertV4MappedToIPv4))
            return true;
    }
    return false;
}

SpsTcpServer::SpsTcpServer() = default;

SpsTcpServer::~SpsTcpServer()
{
    close();
}

void SpsTcpServer::listen(int32_t port, const QString& bindAddress)
{
    close();
    m_wantListening = true;
    m_lastListenAttempt = Timevalue().GetCurrentTimevalueInMs();
    m_listener = std::make_unique<CSocketMaster>();
    m_lastErrorNumber = 0;
    m_lastErrorText.clear();
    connect(m_listener.get(), &CSocketMaster::Error, this,
            [this](int16_t number, QString& description, int32_t, const QString&, const QString&, int32_t, bool& cancel) {
                m_lastErrorNumber = number;
                m_lastErrorText = description;
                cancel = true;
            });
    connect(m_listener.get(), &CSocketMaster::ConnectionRequest, this, &SpsTcpServer::onConnectionRequest);
    const QString address = bindAddress.trimmed().isEmpty() ? QStringLiteral("0.0.0.0") : bindAddress.trimmed();
    m_listener->setProtocol(CSocketMaster::sckTCPProtocol);
    m_listener->Bind(QVariant(port), QVariant(address));
    if (m_listener->State() == CSocketMaster::sckOpen)
        m_listener->Listen();
    if (m_listener->State() != CSocketMaster::sckListening) {
        const int number = m_lastErrorNumber != 0 ? m_lastErrorNumber : kErrNotListening;
        const QString text = m_lastErrorText.isEmpty() ? QStringLiteral("The PLC server cannot listen") : m_lastErrorText;
        m_listener.reset();
        // Logged once; the retries that follow stay quiet until the port opens.
        if (!m_listenFailureLogged)
            sub_SpsLog(QStringLiteral("PLC server: cannot listen on %1 port %2: %3 (%4); tried again every %5 s")
                           .arg(address)
                           .arg(port)
                           .arg(text)
                           .arg(number)
                           .arg(kListenRetryMs / 1000));
        m_listenFailureLogged = true;
        RaiseRuntimeError(number, text);
    }
    m_listenFailureLogged = false;
    const QString allowed = appSettings().strSpsTcpAllowedHosts.trimmed();
    sub_SpsLog(QStringLiteral("PLC server: listening on %1 port %2, %3")
                   .arg(address)
                   .arg(localPort())
                   .arg(allowed.isEmpty() ? QStringLiteral("any address may connect")
                                          : QStringLiteral("allowed: ") + allowed));
}

void SpsTcpServer::close()
{
    m_wantListening = false;
    dropConnection();
    if (m_listener) {
        m_listener->disconnect(this);
        m_listener->CloseSck();
        m_listener.reset();
    }
}

bool SpsTcpServer::isListening() const
{
    return m_listener && m_listener->State() == CSocketMaster::sckListening;
}

bool SpsTcpServer::isConnected() const
{
    return m_connection && m_connection->State() == CSocketMaster::sckConnected;
}

int32_t SpsTcpServer::localPort() const
{
    return m_listener ? m_listener->LocalPort() : 0;
}

QString SpsTcpServer::peerAddress() const
{
    return m_connection ? m_connection->RemoteHostIP() : QString();
}

void SpsTcpServer::send(const QByteArray& bytes)
{
    if (!isConnected())
        return;
    if (m_batchDepth > 0)
        m_batched += bytes;
    else
        m_connection->SendData(QVariant(bytes));
}

void SpsTcpServer::beginBatch()
{
    ++m_batchDepth;
}

void SpsTcpServer::endBatch()
{
    if (m_batchDepth > 0 && --m_batchDepth == 0)
        sendBatched();
}

void SpsTcpServer::sendBatched()
{
    if (m_batched.isEmpty())
        return;
    QByteArray bytes;
    bytes.swap(m_batched);
    if (isConnected())
        m_connection->SendData(QVariant(bytes));
}

quint64 SpsTcpServer::connectionId() const
{
    return isConnected() ? m_connectionId : 0;
}

bool SpsTcpServer::canSend() const
{
    return isConnected() && m_connection->BytesToSend() == 0 && m_batched.size() < kMaxBatchBytes;
}

bool SpsTcpServer::retryListen()
{
    if (isListening() || !m_wantListening)
        return isListening();
    if (Timevalue().GetTimeDiffNow(m_lastListenAttempt) < kListenRetryMs)
        return false;
    return TrapErrorsHandled(
        [] {
            sub_SpsServerListen();
            return true;
        },
        [](const RuntimeError&) { return false; });
}

void SpsTcpServer::onConnectionRequest(int32_t requestId)
{
    const QString peer = m_listener->RemoteHostIP();
    const int32_t peerPort = m_listener->RemotePort();
    if (!fkt_SpsIsHostAllowed(peer, appSettings().strSpsTcpAllowedHosts)) {
        // Not accepted: the socket class closes the pending connection after this event.
        sub_SpsLog(QStringLiteral("PLC server: connection from %1:%2 refused (not an allowed host)").arg(peer).arg(peerPort));
        return;
    }
    if (m_connection)
        sub_SpsLog(QStringLiteral("PLC server: connection from %1 replaced").arg(peerAddress()));
    dropConnection();
    m_connection = std::make_unique<CSocketMaster>();
    connect(m_connection.get(), &CSocketMaster::DataArrival, this, &SpsTcpServer::onDataArrival);
    connect(m_connection.get(), &CSocketMaster::CloseSckEvent, this, &SpsTcpServer::onPeerClosed);
    connect(m_connection.get(), &CSocketMaster::Error, this,
            [](int16_t number, QString& description, int32_t, const QString&, const QString&, int32_t, bool& cancel) {
                sub_SpsLog(QStringLiteral("PLC server: connection error %1: %2").arg(number).arg(description));
                cancel = true;
            });
    m_connection->Accept(requestId);
    ++m_connectionId;
    sub_SpsLog(QStringLiteral("PLC server: connection from %1:%2 accepted").arg(peer).arg(peerPort));
    // Commands of the previous peer are not this one's; the lines waiting for a PLC go out now.
    sub_SpsNewConnection(m_connectionId);
}

void SpsTcpServer::onDataArrival(int32_t)
{
    if (!m_connection)
        return;
    QVariant data = QByteArray();
    m_connection->GetData(data);
    subSpsQueueInput(data.toByteArray(), m_connectionId);
    subSpsPortPoll();
}

void SpsTcpServer::onPeerClosed()
{
    sub_SpsLog(QStringLiteral("PLC server: %1 closed the connection").arg(peerAddress()));
    m_batched.clear();  // nobody reads them any more
    // Closing from the socket's own event: let the event return before the object goes.
    if (m_connection) {
        m_connection->disconnect(this);
        m_connection->CloseSck();
        m_connection.release()->deleteLater();
    }
}

void SpsTcpServer::dropConnection()
{
    if (!m_connection)
        return;
    // The lines gathered answer this connection's commands: they go out before it closes.
    sendBatched();
    m_connection->disconnect(this);
    m_connection->CloseSck();
    m_connection.release()->deleteLater();
}

namespace {

SpsTcpServer*& serverHolder()
{
    static SpsTcpServer* server = nullptr;
    return server;
}

}  // namespace

SpsTcpServer& WskSpsPort()
{
    SpsTcpServer*& server = serverHolder();
    if (!server) {
        static bool registered = false;
        if (!registered && QCoreApplication::instance()) {
            // Its sockets are Qt objects: they must go before the application object does. Their
            // objects are deleted later, and no event loop runs any more: they go here at once.
            qAddPostRoutine([] {
                resetWskSpsPort();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            });
            registered = true;
        }
        server = new SpsTcpServer();
    }
    return *server;
}

void resetWskSpsPort()
{
    SpsTcpServer*& server = serverHolder();
    delete server;
    server = nullptr;
}

void sub_SpsServerListen()
{
    const AppSettings& s = appSettings();
    WskSpsPort().listen(s.lngSpsTcpPort, s.strSpsTcpBindAddress);
}

}  // namespace tormelle
