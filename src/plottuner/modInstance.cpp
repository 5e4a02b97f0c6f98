/*
 * Lets a program start detect an instance with the same caption and call it to the front.
 * fkt_ToolsFindOtherInstance tries to connect under the name from InstanceServerName and leaves
 * the open connection in one shared channel, where sub_ToolsActivateOtherInstance uses it. When
 * nobody answers, sub_ToolsListenForOtherStarts listens under that same name. The language must be
 * set before, because the caption is part of the name.
 */
#include "plottuner/modInstance.h"

#include "plottuner/modResText.h"
#include "settings/modRegistry.h"
#include "toolbox/modFormLogic.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QSettings>
#include <memory>

namespace tormelle::plottuner {

namespace {

constexpr int kConnectTimeoutMs = 1000;
constexpr int kWriteTimeoutMs = 1000;

struct InstanceChannel {
    std::unique_ptr<QLocalSocket> other;   ///< connection to another instance found at the start
    std::unique_ptr<QLocalServer> server;  ///< this instance's listening socket
};

InstanceChannel& channel()
{
    static InstanceChannel c;
    return c;
}

}  // namespace

QString InstanceServerName(const QString& caption)
{
    // The store's location tells users (and test runs) apart where the user name does not.
    const QString key = SystemUserName() + QLatin1Char('\n') + registryStore().fileName() +
                        QLatin1Char('\n') + caption;
    // The hash brings names and paths of varying length to a fixed one: 24 of its 40 hex digits,
    // 34 characters with the prefix.
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex().left(24);
    return QStringLiteral("PlotTuner-") + QString::fromLatin1(hash);
}

qintptr fkt_ToolsFindOtherInstance()
{
    InstanceChannel& c = channel();
    c.other = std::make_unique<QLocalSocket>();
    c.other->connectToServer(InstanceServerName(ResText(kResCaption)));
    // Blocks for one second at most. The returned address is only a mark; the channel still owns
    // the socket.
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
    c.other->write(InstanceActivateRequest());
    // Main runs no event loop on this path, so the bytes are pushed out by waiting.
    c.other->waitForBytesWritten(kWriteTimeoutMs);
    c.other->disconnectFromServer();
    // The disconnect may already be complete, and Qt does not allow waiting for it in the
    // unconnected state.
    if (c.other->state() != QLocalSocket::UnconnectedState)
        c.other->waitForDisconnected(kWriteTimeoutMs);
    c.other.reset();
}

bool sub_ToolsListenForOtherStarts(std::function<void()> onActivate)
{
    // The start looked and nobody answered under this name.
    return sub_FormatListenOnLocalChannel(channel().server, InstanceServerName(ResText(kResCaption)),
                                          std::move(onActivate));
}

void sub_ToolsStopInstanceChannel()
{
    InstanceChannel& c = channel();
    c.other.reset();
    c.server.reset();
}

}  // namespace tormelle::plottuner
