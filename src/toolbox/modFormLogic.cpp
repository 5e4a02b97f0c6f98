#include "toolbox/modFormLogic.h"

#include "platform/PlatformFiles.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modConvert.h"
#include "toolbox/modFile.h"
#include "toolbox/modFormatKeywords.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <cmath>
#include <memory>
#include <vector>

namespace tormelle {

namespace {

/// The part as a whole number from 0 to 255, or -1 when it is empty, not numeric or out of range.
int AddressPartValue(const QString& text)
{
    if (text.trimmed().isEmpty() || !IsNumeric(text))
        return -1;
    const double v = Val(text);
    if (v != std::floor(v) || v < 0 || v > 255)
        return -1;
    return static_cast<int>(v);
}

AddressCheck Failed(int part, int textNumber, int captionNumber) { return {false, part, textNumber, captionNumber}; }

}  // namespace

AddressCheck CheckIpAddressParts(const QStringList& parts)
{
    for (int k = 1; k <= 4; ++k)
        if (AddressPartValue(parts.value(k - 1)) < 0)
            return Failed(k, kTextBadNumberPacket, kTextBadNumberPacketCaption);
    return {};
}

AddressCheck CheckSubnetMaskParts(const QStringList& parts)
{
    uint32_t mask = 0;
    int last = 0;
    for (int k = 1; k <= 4; ++k) {
        const int value = AddressPartValue(parts.value(k - 1));
        if (value < 0)
            return Failed(k, kTextBadNumberPacket, kTextBadNumberPacketCaption);
        mask = (mask << 8) | static_cast<uint32_t>(value);
        last = value;
    }
    if (last > 240)
        return Failed(0, kTextMaskLastPartTooLarge, kTextBadMaskCaption);
    // Contiguous ones from the left: the zeros after them form 2^k - 1 when the mask is inverted.
    const uint32_t inverted = ~mask;
    if ((inverted & (inverted + 1)) != 0)
        return Failed(0, kTextMaskNotContiguous, kTextBadMaskCaption);
    return {};
}

DeviceIconChoice DeviceIconFor(const QString& calDate, int16_t secondHardwareField, uint8_t errorState)
{
    if (errorState != 0)
        return {3, 1};
    const bool noOperatingMenu = (secondHardwareField & 4) != 0;
    if (calDate.isEmpty()) {
        const uint8_t icon = noOperatingMenu ? 7 : 5;
        return {icon, icon};
    }
    if (calDate == QStringLiteral("00.00.0000"))
        return {3, 3};
    const uint8_t icon = noOperatingMenu ? 6 : 1;
    return {icon, icon};
}

QString fkt_FormatResultFilterText(int filter)
{
    const QString good = fkt_FormatConvertExpressionToEnglish(QStringLiteral("IO"));
    const QString notGood = fkt_FormatConvertExpressionToEnglish(QStringLiteral("NIO"));
    switch (filter) {
    case 1: return good;
    case 2: return notGood;
    default: return good + QStringLiteral(" + ") + notGood;
    }
}

namespace {

/// The position of the caption's access key (the character after a single "&"), or -1.
qsizetype AccessKeyPosition(const QString& caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        // "Drag & Drop": an ampersand between words is part of the text.
        if (!caption[i + 1].isSpace())
            return i + 1;
    }
    return -1;
}

QChar KeyOf(QChar c) { return c.toUpper(); }

bool IsPlainLetterOrDigit(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

}  // namespace

QStringList WithAccessKeys(const QStringList& captions)
{
    QStringList keyed = captions;
    QList<QChar> taken;
    std::vector<bool> done(static_cast<size_t>(captions.size()), false);
    // Captions that bring their own key keep it.
    for (qsizetype n = 0; n < captions.size(); ++n) {
        const qsizetype at = AccessKeyPosition(captions[n]);
        if (at >= 0) {
            taken << KeyOf(captions[n][at]);
            done[static_cast<size_t>(n)] = true;
        }
    }
    using Choice = bool (*)(const QString&, qsizetype);
    const Choice choices[] = {
        [](const QString& t, qsizetype i) { return IsPlainLetterOrDigit(t[i]) && (i == 0 || t[i - 1].isSpace()); },
        [](const QString& t, qsizetype i) { return IsPlainLetterOrDigit(t[i]); },
        [](const QString& t, qsizetype i) { return t[i].isLetterOrNumber(); },
        [](const QString& t, qsizetype i) { return t[i].isPrint() && !t[i].isSpace() && t[i] != QLatin1Char('&'); },
    };
    for (qsizetype n = 0; n < captions.size(); ++n) {
        if (done[static_cast<size_t>(n)])
            continue;
        const QString& text = captions[n];
        qsizetype chosen = -1;
        for (const Choice choice : choices) {
            for (qsizetype i = 0; i < text.size() && chosen < 0; ++i)
                if (choice(text, i) && !taken.contains(KeyOf(text[i])))
                    chosen = i;
            if (chosen >= 0)
                break;
        }
        QString out;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (i == chosen)
                out += QLatin1Char('&');
            out += text[i];
            if (text[i] == QLatin1Char('&'))
                out += QLatin1Char('&');
        }
        if (chosen >= 0)
            taken << KeyOf(text[chosen]);
        keyed[n] = out;
    }
    return keyed;
}

QString WithoutAccessKey(const QString& caption)
{
    QString plain;
    plain.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&')) {
            if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&'))
                ++i;
            else
                continue;
        }
        plain += caption[i];
    }
    return plain;
}

namespace {

std::unique_ptr<QLockFile>& InstanceLock()
{
    static std::unique_ptr<QLockFile> lock;
    return lock;
}

}  // namespace

bool fkt_FormatIsAlreadyRunning()
{
    std::unique_ptr<QLockFile>& lock = InstanceLock();
    if (lock && lock->isLocked())
        return false;
    QString folder = appPaths().strSettingsDir;
    if (folder.isEmpty())
        folder = QDir::tempPath() + QLatin1Char('/');
    QDir().mkpath(folder);
    const QString name = appPaths().strProductRegName.isEmpty() ? QStringLiteral("Tormelle4720")
                                                                : appPaths().strProductRegName;
    const QString path = folder + name + QStringLiteral(".lock");
    // The lock reads a file it finds at its name to learn whether its process still lives: a pipe
    // there would hold the start for good, and what it cannot read (a folder, a link loop or a link to
    // nothing) would stand for a running program that is none. What stands there is named, and this
    // start runs without the lock.
    if (const FileOpenProblem standing = PlatformMadeFileProblem(path); standing != FileOpenProblem::None) {
        lock.reset();
        constexpr int kTextInstanceLockUnusable = 9819;  ///< "The lock file '%%' that keeps a second start … cannot be used: %% …"
        static QString told;
        if (told != path) {
            told = path;
            sub_SystemNotice(TextWith(kTextInstanceLockUnusable, QDir::toNativeSeparators(path),
                                      fkt_FileOpenProblemText(standing)),
                             vbOKOnly | vbExclamation, appPaths().strProductTitle, 0);
        }
        return false;
    }
    lock = std::make_unique<QLockFile>(path);
    // A lock whose process has gone is stale and taken over; a living one is never broken by age.
    lock->setStaleLockTime(0);
    return !lock->tryLock(0);
}

void ReleaseInstanceLock() { InstanceLock().reset(); }

namespace {

const QByteArray kActivateRequest = QByteArrayLiteral("activate\n");
const QByteArray kActivateAnswer = QByteArrayLiteral("ok\n");
/// Longest request the running instance reads from one connection.
constexpr qint64 kMaxRequestBytes = 64;
/// How long a later start waits for the running instance; it is busy at most a moment.
constexpr int kConnectTimeoutMs = 2000;
constexpr int kAnswerTimeoutMs = 10000;
/// How long a later start looks for a channel that the running instance is about to open.
constexpr int kOpeningMs = 3000;
constexpr unsigned long kLookAgainMs = 100;

std::unique_ptr<QLocalServer>& InstanceServer()
{
    static std::unique_ptr<QLocalServer> server;
    return server;
}

QString InstanceFolder()
{
    QString folder = appPaths().strSettingsDir;
    return folder.isEmpty() ? QDir::tempPath() + QLatin1Char('/') : folder;
}

}  // namespace

QString SystemUserName()
{
    for (const char* name : {"USER", "USERNAME", "LOGNAME"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            return value;
    }
    return QStringLiteral("user");
}

QByteArray InstanceActivateRequest() { return kActivateRequest; }

bool sub_FormatListenOnLocalChannel(std::unique_ptr<QLocalServer>& server, const QString& name,
                                    std::function<void()> onActivate)
{
    server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name)) {
        // The caller found nobody answering under the name (or holds the instance lock), so what is
        // left there belongs to an instance that ended without closing it.
        QLocalServer::removeServer(name);
        if (!server->listen(name)) {
            server.reset();
            return false;
        }
    }
    QLocalServer* s = server.get();
    QObject::connect(s, &QLocalServer::newConnection, s, [s, onActivate] {
        while (QLocalSocket* socket = s->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, onActivate] {
                if (!socket->canReadLine() && socket->bytesAvailable() < kMaxRequestBytes)
                    return;
                const QByteArray request = socket->readLine(kMaxRequestBytes + 1);
                const bool activate = request == kActivateRequest;
                if (activate)
                    socket->write(kActivateAnswer);
                socket->disconnectFromServer();
                if (activate && onActivate)
                    onActivate();
            });
        }
    });
    return true;
}

QString InstanceChannelName()
{
    const QString product = appPaths().strProductRegName.isEmpty() ? QStringLiteral("Tormelle4720")
                                                                   : appPaths().strProductRegName;
    // The settings folder tells users and test runs apart where the user name does not.
    const QString key =
        SystemUserName() + QLatin1Char('\n') + QDir(InstanceFolder()).absolutePath() + QLatin1Char('\n') + product;
    return product + QLatin1Char('-')
        + QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex().left(24));
}

bool sub_FormatListenForOtherStarts(std::function<void()> onActivate)
{
    return sub_FormatListenOnLocalChannel(InstanceServer(), InstanceChannelName(), std::move(onActivate));
}

bool fkt_FormatActivateRunningInstance()
{
    QLocalSocket socket;
    // The running instance opens its channel right after it took the lock: a start in between
    // looks again for a short while.
    QDeadlineTimer deadline(kOpeningMs);
    for (;;) {
        socket.connectToServer(InstanceChannelName());
        if (socket.waitForConnected(kConnectTimeoutMs))
            break;
        if (deadline.hasExpired())
            return false;
        socket.abort();
        QThread::msleep(kLookAgainMs);
    }
    socket.write(kActivateRequest);
    if (!socket.waitForBytesWritten(kAnswerTimeoutMs))
        return false;
    QByteArray answer;
    while (!answer.endsWith('\n') && answer.size() < kMaxRequestBytes) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(kAnswerTimeoutMs))
            break;
        answer += socket.read(kMaxRequestBytes - answer.size());
    }
    socket.abort();
    return answer == kActivateAnswer;
}

void sub_FormatStopInstanceChannel() { InstanceServer().reset(); }

}  // namespace tormelle
