#include "link/modSpsServer.h"

#include "link/CSocketMaster.h"
#include "link/modSerialSps.h"
#include "records/AppSettings.h"
#include "toolbox/clsTimevalue.h"
#include "toolbox/modConvert.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>
#include <QHostInfo>
#include <QRegularExpression>
#include <QVariant>

namespace tormelle {

namespace {

/// The socket class's error number when a socket cannot be used in its state.
constexpr int kErrNotListening = 10048;

/// Texts of the list of allowed hosts.
constexpr int kTextAllowedHostsUnreadable = 9826;  ///< "… SpsTcpAllowedHosts in %% … cannot be read: %%. …"
constexpr int kTextPlcRefused = 9827;              ///< "A PLC at %% was refused: …"
constexpr int kTextInterfaceError = 9088;          ///< "Interface Error"
/// Most refused addresses named in the messages in one run of the list.
constexpr qsizetype kMostRefusedNamed = 64;

/// An address written as the list and the sockets write them: IPv4 as four dotted parts (leading
/// zeros allowed: 192.168.001.010), IPv6 with colons. Anything else is no address (null): in
/// particular no shortened IPv4 form ("127.1"), which the system would read otherwise.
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
    if (!trimmed.contains(QLatin1Char(':')))
        return QHostAddress();
    const QHostAddress address(trimmed);
    return address.protocol() == QAbstractSocket::IPv6Protocol ? address : QHostAddress();
}

/// An address of an IPv4 peer that the socket gives as IPv6 (::ffff:a.b.c.d) as IPv4.
QHostAddress plainAddress(const QHostAddress& address)
{
    bool v4 = false;
    const quint32 ip4 = address.toIPv4Address(&v4);
    return v4 ? QHostAddress(ip4) : address;
}

int fullPrefix(const QHostAddress& address)
{
    return address.protocol() == QAbstractSocket::IPv4Protocol ? 32 : 128;
}

/// Whether the text is written as a host name: labels of letters, figures and hyphens (a hyphen
/// neither first nor last), separated by dots, a dot at the end allowed, and a letter somewhere
/// (figures and dots alone are an address, never a name).
bool looksLikeHostName(const QString& text)
{
    static const QRegularExpression name(
        QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*\\.?$"));
    static const QRegularExpression letter(QStringLiteral("[A-Za-z]"));
    return name.match(text).hasMatch() && letter.match(text).hasMatch();
}

/// Reads one entry into the ranges; false when it is none of the forms or its name is not found.
bool readEntry(const QString& entry, QList<QPair<QHostAddress, int>>& ranges)
{
    const qsizetype slash = entry.indexOf(QLatin1Char('/'));
    if (slash >= 0) {
        static const QRegularExpression bits(QStringLiteral("^\\d{1,3}$"));
        const QHostAddress base = parseAddress(entry.left(slash));
        const QString prefixText = entry.mid(slash + 1);
        if (base.isNull() || !bits.match(prefixText).hasMatch())
            return false;
        int prefix = prefixText.toInt();
        if (prefix > fullPrefix(base))
            return false;
        const QHostAddress plain = plainAddress(base);
        // A range of IPv4 peers written in their IPv6 form (::ffff:a.b.c.d/104) is that IPv4 range.
        if (plain.protocol() != base.protocol()) {
            if (prefix < 96)
                return false;
            prefix -= 96;
        }
        ranges.append({plain, prefix});
        return true;
    }
    const QHostAddress address = parseAddress(entry);
    if (!address.isNull()) {
        const QHostAddress plain = plainAddress(address);
        ranges.append({plain, fullPrefix(plain)});
        return true;
    }
    if (!looksLikeHostName(entry))
        return false;
    const QHostInfo info = QHostInfo::fromName(entry);
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty())
        return false;
    for (const QHostAddress& found : info.addresses()) {
        const QHostAddress plain = plainAddress(found);
        ranges.append({plain, fullPrefix(plain)});
    }
    return true;
}

}  // namespace

SpsAllowedHosts fkt_SpsReadAllowedHosts(const QString& list)
{
    SpsAllowedHosts hosts;
    const QString text = list.trimmed();
    if (text.isEmpty())
        return hosts;
    hosts.anyHost = false;
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    const QStringList entries = text.split(separators, Qt::SkipEmptyParts);
    // Separators alone name no host, nor every host: the list is not what was meant.
    if (entries.isEmpty())
        hosts.unreadable << text;
    for (const QString& entry : entries)
        if (!readEntry(entry, hosts.ranges))
            hosts.unreadable << entry;
    return hosts;
}

bool SpsAllowedHosts::allows(const QString& peer) const
{
    if (anyHost)
        return true;
    if (!unreadable.isEmpty())
        return false;
    const QHostAddress address = parseAddress(peer);
    if (address.isNull())
        return false;
    const QHostAddress plain = plainAddress(address);
    for (const auto& [network, prefix] : ranges)
        if (plain.isInSubnet(network, prefix))
            return true;
    return false;
}

bool fkt_SpsIsHostAllowed(const QString& address, const QString& allowedHosts)
{
    return fkt_SpsReadAllowedHosts(allowedHosts).allows(address);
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
                   .arg(m_allowed.anyHost               ? QStringLiteral("any address may connect")
                        : m_allowed.unreadable.isEmpty() ? QStringLiteral("allowed: ") + allowed
                                                         : QStringLiteral("no address may connect until the "
                                                                          "allowed hosts are mended: ") + allowed));
}

void SpsTcpServer::setAllowedHosts(const SpsAllowedHosts& hosts)
{
    m_allowed = hosts;
    m_refusedNamed.clear();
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
    if (!m_allowed.allows(peer)) {
        // Not accepted: the socket class closes the pending connection after this event.
        sub_SpsLog(QStringLiteral("PLC server: connection from %1:%2 refused (not an allowed host)").arg(peer).arg(peerPort));
        // Named in the messages once per address (a few addresses: a peer that tries again and again
        // writes no more).
        if (!m_refusedNamed.contains(peer) && m_refusedNamed.size() < kMostRefusedNamed) {
            m_refusedNamed << peer;
            sub_SystemNoticeEvent(TextWith(kTextPlcRefused, peer), vbExclamation,
                                  fkt_SystemGetText(kTextInterfaceError) + QStringLiteral(" [PLC]"), kTextPlcRefused);
        }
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

void sub_SpsReadAllowedHosts()
{
    const SpsAllowedHosts hosts = fkt_SpsReadAllowedHosts(appSettings().strSpsTcpAllowedHosts);
    WskSpsPort().setAllowedHosts(hosts);
    if (hosts.unreadable.isEmpty())
        return;
    QStringList named;
    for (const QString& entry : hosts.unreadable)
        named << QLatin1Char('\'') + entry + QLatin1Char('\'');
    const QString file = QDir::toNativeSeparators(appPaths().strSettingsDir + appPaths().strIniFile);
    sub_SpsLog(QStringLiteral("PLC server: SpsTcpAllowedHosts cannot be read: %1; no PLC is let in").arg(named.join(QStringLiteral(", "))));
    sub_SystemNoticeEvent(TextWith(kTextAllowedHostsUnreadable, file, named.join(QStringLiteral(", "))), vbExclamation,
                          fkt_SystemGetText(kTextInterfaceError) + QStringLiteral(" [PLC]"), kTextAllowedHostsUnreadable);
}

void sub_SpsServerListen()
{
    const AppSettings& s = appSettings();
    WskSpsPort().listen(s.lngSpsTcpPort, s.strSpsTcpBindAddress);
}

}  // namespace tormelle
