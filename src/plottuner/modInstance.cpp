#include "plottuner/modInstance.h"

#include "plottuner/modResText.h"
#include "settings/modRegistry.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QSettings>
#include <memory>

namespace tormelle::plottuner {

namespace {

const QByteArray kActivateRequest = QByteArrayLiteral("activate\n");
constexpr int kConnectTimeoutMs = 1000;
constexpr int kWriteTimeoutMs = 1000;
/// Longest request a running instance reads from one connection.
constexpr qint64 kMaxRequestBytes = 64;

struct InstanceChannel {
    std::unique_ptr<QLocalSocket> other;   ///< connection to another instance found at the start
    std::unique_ptr<QLocalServer> server;  ///< this instance's listening socket
};

InstanceChannel& channel()
{
    static InstanceChannel c;
    return c;
}

QString UserName()
{
    for (const char* name : {"USER", "USERNAME", "LOGNAME"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            return value;
    }
    return QStringLiteral("user");
}

}  // namespace

QString InstanceServerName(const QString& caption)
{
    // The store's location tells users (and test runs) apart where the user name does not.
    const QString key = UserName() + QLatin1Char('\n') + registryStore().settings().fileName() +
                        QLatin1Char('\n') + caption;
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex().left(24);
    return QStringLiteral("PlotTuner-") + QString::fromLatin1(hash);
}

qintptr fkt_ToolsFindOtherInstance()
{
    InstanceChannel& c = channel();
    c.other = std::make_unique<QLocalSocket>();
    c.other->connectToServer(InstanceServerName(ResText(kResCaption)));
    if (c.other->waitForConnected(kConnectTimeoutMs))
        return reinterpret_cast<qintptr>(c.other.get());
    c.other.reset();
    return 0;
}

void sub_ToolsActivateOtherInstance()
{
    InstanceChannel& c = channel();
    if (!c.other)
        return;
    c.other->write(kActivateRequest);
    c.other->waitForBytesWritten(kWriteTimeoutMs);
    c.other->disconnectFromServer();
    if (c.other->state() != QLocalSocket::UnconnectedState)
        c.other->waitForDisconnected(kWriteTimeoutMs);
    c.other.reset();
}

bool sub_ToolsListenForOtherStarts(std::function<void()> onActivate)
{
    InstanceChannel& c = channel();
    const QString name = InstanceServerName(ResText(kResCaption));
    c.server = std::make_unique<QLocalServer>();
    c.server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!c.server->listen(name)) {
        // Nobody answered under this name (the start looked), so what is left there belongs to
        // an instance that ended without closing it.
        QLocalServer::removeServer(name);
        if (!c.server->listen(name)) {
            c.server.reset();
            return false;
        }
    }
    QLocalServer* server = c.server.get();
    QObject::connect(server, &QLocalServer::newConnection, server, [server, onActivate] {
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, onActivate] {
                if (!socket->canReadLine() && socket->bytesAvailable() < kMaxRequestBytes)
                    return;
                const QByteArray request = socket->readLine(kMaxRequestBytes + 1);
                socket->disconnectFromServer();
                if (request == kActivateRequest && onActivate)
                    onActivate();
            });
        }
    });
    return true;
}

void sub_ToolsStopInstanceChannel()
{
    InstanceChannel& c = channel();
    c.other.reset();
    c.server.reset();
}

}  // namespace tormelle::plottuner
