#include "resultstore/ResultStoreConnection.h"

#include "resultstore/ResultStoreDb.h"
#include "toolbox/modText.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QTcpSocket>
#include <QtEndian>

namespace tormelle {

namespace {

constexpr int kTextCheckFailed = 9960;  ///< "The results store on '%%' cannot be used: %%."
constexpr int kTextCheckNew = 9961;     ///< "The connection works. The store's tables are not there yet; …"
constexpr int kTextCheckReady = 9962;   ///< "The connection works; the store holds the rows of %% lines (%%)."
constexpr int kTextCheckNewer = 9963;   ///< "… was made by a newer version of the program (schema %%) …"
constexpr int kTextCheckNoLine = 9964;  ///< "The connection to '%%' works; the results store holds no line's protocols yet."
constexpr int kTextCheckOneLine = 9965; ///< "The connection works; the results store holds the protocols of one line (%%)."

/// The first message of a TLS request (its length and the request's code).
constexpr quint32 kSslRequestLength = 8;
constexpr quint32 kSslRequestCode = 80877103;

bool RequiresTls(const QString& mode)
{
    return mode == QLatin1String("require") || mode == QLatin1String("verify-ca") || mode == QLatin1String("verify-full");
}

}  // namespace

StoreFault LookAtServer(const ResultStoreServer& server, QString* words)
{
    const auto say = [&](StoreFault f, const QString& w) {
        if (words)
            *words = w;
        return f;
    };
    // A unix socket's folder, or libpq's own default: nothing to look at here.
    if (server.host.isEmpty() || server.host.startsWith(QLatin1Char('/')))
        return StoreFault::None;
    const int timeoutMs = std::max(2, server.connectTimeoutS) * 1000;
    QHostAddress address;
    if (!address.setAddress(server.host)) {
        const QHostInfo info = QHostInfo::fromName(server.host);
        if (info.error() != QHostInfo::NoError || info.addresses().isEmpty())
            return say(StoreFault::HostNotFound, info.errorString());
        address = info.addresses().constFirst();
    }
    QTcpSocket socket;
    socket.connectToHost(address, static_cast<quint16>(server.port));
    if (!socket.waitForConnected(timeoutMs)) {
        const QAbstractSocket::SocketError e = socket.error();
        const QString w = socket.errorString();
        if (e == QAbstractSocket::ConnectionRefusedError)
            return say(StoreFault::Refused, w);
        if (e == QAbstractSocket::HostNotFoundError)
            return say(StoreFault::HostNotFound, w);
        return say(StoreFault::NoAnswer, w);
    }
    if (!RequiresTls(server.sslMode))
        return StoreFault::None;
    // The server answers a TLS request with one byte: 'S' it speaks TLS, 'N' it does not.
    uchar request[8];
    qToBigEndian(kSslRequestLength, request);
    qToBigEndian(kSslRequestCode, request + 4);
    socket.write(reinterpret_cast<const char*>(request), sizeof request);
    if (!socket.waitForBytesWritten(timeoutMs) || (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(timeoutMs)))
        return say(StoreFault::NoAnswer, socket.errorString());
    char answer = 0;
    socket.getChar(&answer);
    socket.abort();
    if (answer != 'S')
        return say(StoreFault::Tls, QString());
    return StoreFault::None;
}

StoreConnectionCheck CheckStoreConnection(const ResultStoreConfig& config)
{
    StoreConnectionCheck check;
    if (config.engine == StoreEngineKind::Postgres) {
        QString words;
        check.fault = LookAtServer(config.server, &words);
        if (check.fault != StoreFault::None) {
            check.detail = words;
            return check;
        }
    }
    std::unique_ptr<ResultStoreEngine> engine = MakeResultStoreEngine(config.engine);
    ResultStoreDb db(*engine);
    ResultStoreDb::Probe probe;
    if (!db.probe(config, &probe)) {
        check.fault = db.fault();
        check.detail = db.faultText();
        return check;
    }
    check.schemaVersion = probe.schemaVersion;
    check.lines = probe.lines;
    if (!probe.missingRight.isEmpty()) {
        check.fault = StoreFault::NoRights;
        check.detail = probe.missingRight;
    } else if (probe.schemaVersion > kResultStoreSchemaVersion) {
        check.fault = StoreFault::NewerSchema;
        check.detail = QString::number(probe.schemaVersion);
    }
    return check;
}

QString StoreConnectionCheckText(const ResultStoreConfig& config, const StoreConnectionCheck& check)
{
    const QString shown = ResultStoreShownName(config);
    switch (check.fault) {
    case StoreFault::None:
        if (check.schemaVersion == 0)
            return TextWith(kTextCheckNew, shown);
        // Each count its own words: a placeholder given an empty text stays unfilled.
        if (check.lines.isEmpty())
            return TextWith(kTextCheckNoLine, shown);
        if (check.lines.size() == 1)
            return TextWith(kTextCheckOneLine, check.lines.constFirst());
        return TextWith(kTextCheckReady, QString::number(check.lines.size()), check.lines.join(QStringLiteral(", ")));
    case StoreFault::NewerSchema: return TextWith(kTextCheckNewer, shown, check.detail);
    default: break;
    }
    QString words = StoreFaultWords(check.fault, check.detail);
    if (check.fault != StoreFault::NoRights && check.fault != StoreFault::LineBound && !check.detail.trimmed().isEmpty())
        words += QStringLiteral(" (") + check.detail.trimmed() + QLatin1Char(')');
    return TextWith(kTextCheckFailed, shown, words);
}

}  // namespace tormelle
