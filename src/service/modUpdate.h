#pragma once
// The version check without its dialog: the address of the update-info file on the update server
// (a setting), its download into a temporary file and the evaluation of its [UPDATE] section into
// the lines the dialog lists and the contact address it offers.

#include <QString>
#include <QStringList>
#include <cstdint>

namespace tormelle {

/// Texts and help of the version check.
inline constexpr int kTextUpdateCaption = 8500;     ///< "Examine for newer Version in the internet..."
inline constexpr int kTextUpdateQuit = 8501;        ///< "Quit"
inline constexpr int kTextUpdateCheck = 8502;       ///< "Examine for newer Version..."
inline constexpr int kTextUpdateNote = 8503;        ///< security note, "%%" a line break
inline constexpr int kTextUpdateNotYet = 8504;      ///< "Still no examination was accomplished."
inline constexpr int kTextUpdateMailTip = 8505;     ///< "Send e-mail to '%%'..."
inline constexpr int kTextUpdateMailBody = 8506;    ///< "Company '%%' want's to have a software update of PC-software %%."
inline constexpr int kTextUpdateNothing = 8507;     ///< "No informations about a newer version are available."
inline constexpr int kTextUpdateFound = 8508;       ///< "A newer version of this software was found:"
inline constexpr int kTextUpdateDate = 8509;        ///< "Creation date"
inline constexpr int kTextUpdateVersion = 8510;     ///< "Version"
inline constexpr int kTextUpdateDescription = 8511; ///< "Description"
inline constexpr int kTextUpdateContact = 8512;     ///< "Contact address:"
inline constexpr int kHelpUpdate = 6900;
/// This program's own version index: a greater VersionIndex means a newer version exists.
inline constexpr int16_t kOwnVersionIndex = 7;
/// Room of a value of the update-info file.
inline constexpr int kUpdateValueLength = 512;
/// The largest update-info file accepted; a longer reply counts as a failed download.
inline constexpr qint64 kUpdateMaxBytes = 64 * 1024;
/// Transfer time-out of the download.
inline constexpr int kUpdateTimeoutMs = 20000;
/// The update server when the settings file names none ([UPDATE] Server).
inline constexpr char kDefaultUpdateServer[] = "https://update.quarvel.example";
/// Path of the update-info file on the server.
inline constexpr char kUpdateInfoPath[] = "/updateservice/Info/Tormelle4720.txt";
/// The product's four-character code in the mail body.
inline constexpr char kProductCode[] = "TM47";

/// The update-info file's address: the update server of the settings file, read at each check, and
/// the file's path.
QString UpdateInfoUrl();
/// Downloads an http or https address into the local file, bypassing every cache, with certificate
/// checks, no redirect to a less safe address and the transfer time-out; true when the whole reply
/// (at most kUpdateMaxBytes) was written.
bool fkt_UpdateFileDownload(const QString& url, const QString& localPath);

/// What the update-info file says: the list's lines and the contact address (empty when none).
struct UpdateInfo {
    QStringList lines;
    QString mailAddress;
};
/// Evaluates a downloaded update-info file (an empty file says nothing newer). A VersionIndex that
/// is empty, no number or beyond the 16-bit range raises a run-time error.
UpdateInfo fkt_UpdateEvaluate(const QString& localPath);

/// The check: download into a fresh file of the temporary folder, evaluate, remove the file. A
/// run-time failure raises after the download (the file then stays).
UpdateInfo fkt_UpdateCheck();

/// Subject and body of the mail that asks for the update.
QString UpdateMailSubject();
QString UpdateMailBody();

}  // namespace tormelle
