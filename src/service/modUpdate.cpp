/*
 * Fetches an ini-form information file from the update server, compares its VersionIndex with the
 * program's own and turns the entries of a newer one into text lines and a mail address.
 * fkt_UpdateCheck runs the whole path: address, download, evaluation, removal of the local copy.
 * The stages hand the data on through a temporary file, not in memory, because the values are read
 * with the profile functions, which take a file path. The subject and body of the update mail are
 * built separately from program settings and texts.
 */
#include "service/modUpdate.h"

#include "platform/PlatformFiles.h"
#include "records/AppSettings.h"
#include "records/RuntimeError.h"
#include "settings/modFileCheck.h"
#include "settings/modProfile.h"
#include "settings/modSettingsFile.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modConvert.h"
#include "toolbox/modFile.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"
#include "toolbox/modTools.h"
#include "toolbox/modEventPasses.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>
#include <QUuid>

#include <algorithm>

namespace tormelle {

namespace {


QString Value(const QString& file, const QString& key, const QString& defaultValue = {})
{
    QString value;
    fkt_SystemGetPrivateProfileString(QStringLiteral("UPDATE"), key, defaultValue, value, kUpdateValueLength, file);
    return value;
}

}  // namespace

QString UpdateInfoUrl()
{
    QString server = fkt_SystemGetPrivateProfileString(QStringLiteral("UPDATE"), QStringLiteral("Server"),
                                                       QLatin1String(kDefaultUpdateServer), SettingsFilePath());
    // The path is appended directly, so a setting ending in "//" must lose both slashes first, not
    // just one.
    while (server.endsWith(QLatin1Char('/')))
        server.chop(1);
    return server + QLatin1String(kUpdateInfoPath);
}

// Turns Qt's asynchronous request into a blocking call with a local event loop. True means that
// the whole body arrived within kUpdateMaxBytes and was written to localPath; a refused address,
// network error or oversized body returns false without writing.
bool fkt_UpdateFileDownload(const QString& url, const QString& localPath)
{
    // Strict parsing rejects a malformed address instead of repairing it. Other schemes are
    // refused because QNetworkAccessManager would also serve "file:", for example. This return
    // comes before the busy cursor is set, so it has nothing to restore.
    const QUrl address(url, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || address.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    uiServices().setBusyCursor(true);
    QNetworkAccessManager manager;
    manager.setCache(nullptr);
    QNetworkRequest request(address);
    // A cached copy could hide a newer release, so the answer must come from the network.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Follows redirects, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // Limits the time without any transferred data, not the length of the whole download. Expiry
    // aborts the reply, which also ends the event loop below.
    request.setTransferTimeout(kUpdateTimeoutMs);
    QNetworkReply* reply = manager.get(request);
    bool tooLong = false;
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 received, qint64 total) {
        // The total is -1 when the server announces no length, so the received bytes must be
        // tested too. abort() makes the reply finish, which ends the wait.
        if (received > kUpdateMaxBytes || total > kUpdateMaxBytes) {
            tooLong = true;
            reply->abort();
        }
    });
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A reply that has already finished will not emit finished again, and exec() would then wait
    // forever.
    if (!reply->isFinished()) {
        // A handler's wait: the program's end waits for it.
        const EventPassScope pass;
        loop.exec();
    }
    bool done = false;
    if (!tooLong && reply->error() == QNetworkReply::NoError) {
        const QByteArray bytes = reply->readAll();
        // The limit is tested again on the bytes themselves, so it does not depend on progress
        // signals alone.
        if (bytes.size() <= kUpdateMaxBytes) {
            done = PlatformWriteWholeFile(localPath, bytes);
        }
    }
    delete reply;
    uiServices().setBusyCursor(false);
    return done;
}

namespace {

/// The downloaded information file looked at whole before anything of it is listed: an empty one is
/// a failed download (nothing newer); one that holds NUL characters, no [UPDATE] section or a
/// VersionIndex that is no 16-bit whole number stops the check with a message that names the
/// file by its address and what is wrong.
void CheckInfoFile(const QString& localPath)
{
    QByteArray bytes;
    PlatformReadRegularFile(localPath, &bytes);
    // Without any key, fkt_UpdateEvaluate falls back to kOwnVersionIndex and reports nothing
    // newer.
    if (bytes.trimmed().isEmpty())
        return;
    FileCheck check(UpdateInfoUrl());
    if (check.noNul(bytes)) {
        const QStringList sections = IniCheckShape(bytes).sections;
        const bool hasSection = std::any_of(sections.cbegin(), sections.cend(), [](const QString& name) {
            return name.compare(QLatin1String("UPDATE"), Qt::CaseInsensitive) == 0;
        });
        if (!hasSection) {
            check.fail(IniForeignText());
        } else {
            // A missing key yields the program's own index and passes. The range is that of the
            // int16_t into which fkt_UpdateEvaluate converts the same text.
            const QString index = Value(localPath, QStringLiteral("VersionIndex"), QString::number(kOwnVersionIndex));
            check.wholeNumber(QStringLiteral("UPDATE"), QStringLiteral("VersionIndex"), index, -32768, 32767);
        }
    }
    if (!check.ok())
        RaiseRuntimeError(kErrTypeMismatch, check.message());
}

}  // namespace

UpdateInfo fkt_UpdateEvaluate(const QString& localPath)
{
    UpdateInfo info;
    CheckInfoFile(localPath);
    const int16_t index = CInt(Value(localPath, QStringLiteral("VersionIndex"), QString::number(kOwnVersionIndex)));
    // Only the index decides; the version texts are just displayed. An equal index counts as
    // nothing newer.
    if (index <= kOwnVersionIndex) {
        info.lines << T(kTextUpdateNothing);
        return info;
    }
    // Entries are numbered 1 to 5, and one without a version text is skipped without ending the
    // list: with Version1 and Version3 set, both are shown.
    for (int i = 1; i <= 5; ++i) {
        const QString n = QString::number(i);
        const QString version = Value(localPath, QStringLiteral("Version") + n);
        if (version.isEmpty())
            continue;
        if (i == 1)
            info.lines << T(kTextUpdateFound) << QString();
        else
            info.lines << QStringLiteral("* * * * * * * * * * * * * * * * *");
        info.lines << T(kTextUpdateVersion) + QStringLiteral(": V") + version;
        const QString date = Value(localPath, QStringLiteral("Date") + n);
        if (!date.isEmpty())
            info.lines << T(kTextUpdateDate) + QStringLiteral(": ") + date;
        const QString note = Value(localPath, QStringLiteral("Note") + n);
        if (!note.isEmpty())
            info.lines << T(kTextUpdateDescription) + QStringLiteral(": ") + note;
        const QString mail = Value(localPath, QStringLiteral("Mail") + n);
        if (mail.isEmpty())
            continue;
        // A later entry replaces the address of an earlier one: with Mail1 and Mail3 set, Mail3 is
        // returned. An entry without an address never gets here, so its MailNote is not listed.
        info.mailAddress = mail;
        const QString mailNote = Value(localPath, QStringLiteral("MailNote") + n);
        if (!mailNote.isEmpty())
            info.lines << mailNote;
    }
    return info;
}

UpdateInfo fkt_UpdateCheck()
{
    fkt_FileCreatePath(appPaths().strTempDir, 0);
    const QString local = appPaths().strTempDir + QStringLiteral("upd")
        + QUuid::createUuid().toString(QUuid::Id128).left(12) + QStringLiteral(".tmp");
    // The result is not needed, as a failure shows up below as an empty file.
    fkt_UpdateFileDownload(UpdateInfoUrl(), local);
    {
        // A failed download leaves an empty file, which says nothing newer.
        QFile file(local);
        // ReadWrite creates a missing file but keeps the content of a downloaded one; WriteOnly
        // would empty it. The enclosing block closes the file before it is evaluated and removed.
        if (!file.open(QIODevice::ReadWrite))
            RaiseRuntimeError(kErrPathFileAccess, RuntimeErrorDescription(kErrPathFileAccess) + QStringLiteral(": ") + local);
    }
    const UpdateInfo info = fkt_UpdateEvaluate(local);
    QFile::remove(local);
    return info;
}

QString UpdateMailSubject() { return QStringLiteral("SOFTWARE UPDATE TORMELLE 4720"); }

QString UpdateMailBody()
{
    // The body has four parts, and the first three end with "| " and a line break: the
    // introduction with company and title, the product, the program version and a fixed closing
    // text.
    const QString title = appPaths().strProductTitle;
    QString first = T(kTextUpdateMailBody);
    first = FormatInsertParam(first, appSettings().strCompany, title);
    const QString end = QStringLiteral("| \r\n");
    return first + end + T(6308) + QLatin1Char(' ') + title + QLatin1Char('-') + QLatin1String(kProductCode) + end
        + T(6000) + ProgramVersionText() + end + T(6301) + QStringLiteral(" 08.04.2015");
}

}  // namespace tormelle
