/*
 * Converts folder paths between their stored and absolute forms, splits and shortens paths,
 * creates folders, writes and trims text files, and words why a file cannot be read or written.
 * The path functions ending in "For" take the program folder or the PathForm as arguments; their
 * plain counterparts pass appPaths() and PlatformPathForm(). Whole files are read and replaced
 * through the Platform functions, and the reason functions turn the resulting problems and error
 * codes into the program's own texts. The one state kept between calls is the second and
 * millisecond of the last log stamp, which ResetLogTimeStamp clears.
 */
#include "toolbox/modFile.h"

#include "platform/PlatformFiles.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modCodec.h"
#include "toolbox/modCtrlChars.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTime>

namespace tormelle {

namespace {

// Both characters count on every system, unlike in WithSeparatorsOf, because stored paths carry
// "\" even where the system itself does not separate with it.
bool IsSep(QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); }

// Gives a 0-based index, so pos + 1 starts the file name and is also the length of the folder part
// with its separator. Callers must test for -1 before they cut.
qsizetype LastSep(const QString& path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (IsSep(path.at(i)))
            return i;
    return -1;
}

Qt::CaseSensitivity PathCase(PathForm form) { return form.ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive; }

/// A stored or typed path with the separators the system reads: a backslash becomes "/" where it
/// separates nothing.
QString WithSeparatorsOf(QString path, PathForm form)
{
    if (!form.backslashSeparates)
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

void ShowCreateError()
{
    uiServices().msgBox(fkt_SystemGetText(7422) + kLineBreak, vbCritical, fkt_SystemGetText(7420));
}

}  // namespace

// The result is -1 or 0, not 1, so callers should test it against zero. A file of that name counts
// as no folder.
int fkt_FileFolderExists(const QString& folder)
{
    if (folder.isEmpty())
        return 0;
    return QFileInfo(QString(folder).replace(QLatin1Char('\\'), QLatin1Char('/'))).isDir() ? -1 : 0;
}

// The checks run from the general to the particular: a folder at the path itself, then the parent
// folder, then the file. A file that does not exist yet is no problem, so its read-only test needs
// exists() first. The answer holds only for the moment of asking; the write can still fail and
// must be checked on its own.
QString fkt_FileWriteProblem(const QString& path)
{
    constexpr int kTextFolderMissing = 9712;   // "The folder '%%' does not exist: the file '%%' …"
    constexpr int kTextFolderReadOnly = 9713;  // "The folder '%%' cannot be written to: …"
    constexpr int kTextIsFolder = 9714;        // "'%%' is a folder. …"
    constexpr int kTextFileReadOnly = 9715;    // "The file '%%' is read-only. …"
    const QFileInfo file(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')));
    if (file.isDir())
        return TextWith(kTextIsFolder, QDir::toNativeSeparators(file.absoluteFilePath()));
    const QFileInfo folder(file.absolutePath());
    const QString folderShown = QDir::toNativeSeparators(folder.absoluteFilePath());
    if (!folder.isDir())
        return TextWith(kTextFolderMissing, folderShown, file.fileName());
    if (!folder.isWritable())
        return TextWith(kTextFolderReadOnly, folderShown, file.fileName());
    if (file.exists() && !file.isWritable())
        return TextWith(kTextFileReadOnly, QDir::toNativeSeparators(file.absoluteFilePath()));
    return {};
}

QString fkt_FileWriteReasonText(const std::error_code& error)
{
    constexpr int kTextDiskFull = 9811;      // "The disk is full."
    constexpr int kTextReadOnly = 9812;      // "The disk is write-protected (read-only)."
    constexpr int kTextNoPermission = 9813;  // "There is no permission to write there."
    constexpr int kTextFileInPlace = 9814;   // "A file stands in the place of a folder of this path."
    constexpr int kTextNoFolder = 9815;      // "A folder of this path does not exist and cannot be created."
    constexpr int kTextSystemSays = 9816;    // "The system reports: %%"
    if (!error)
        return {};
    // The system's own code is mapped to its portable condition first, so that the std::errc
    // comparisons below hold on each platform whose codes have such a mapping.
    const std::error_condition c = error.default_error_condition();
    if (c == std::errc::no_space_on_device || c == std::errc::file_too_large)
        return fkt_SystemGetText(kTextDiskFull);
#ifdef EDQUOT
    // An exhausted disk quota has no std::errc name, hence the comparison by number in the generic
    // category. The user gets the same text as for a full disk.
    if (c == std::error_condition(EDQUOT, std::generic_category()))
        return fkt_SystemGetText(kTextDiskFull);
#endif
    if (c == std::errc::read_only_file_system)
        return fkt_SystemGetText(kTextReadOnly);
    if (c == std::errc::permission_denied || c == std::errc::operation_not_permitted)
        return fkt_SystemGetText(kTextNoPermission);
    if (c == std::errc::not_a_directory || c == std::errc::file_exists)
        return fkt_SystemGetText(kTextFileInPlace);
    if (c == std::errc::no_such_file_or_directory)
        return fkt_SystemGetText(kTextNoFolder);
    return TextWith(kTextSystemSays, QString::fromLocal8Bit(error.message()));
}

// The problem alone picks the sentence; error is looked at only for Failed, which leaves the
// switch and gives the system's words, or text 9865 when there is no code.
QString fkt_FileOpenProblemText(FileOpenProblem problem, const std::error_code& error)
{
    constexpr int kTextSystemSays = 9816;  // "The system reports: %%"
    constexpr int kTextNotOpened = 9865;   // "It cannot be opened."
    constexpr int kTextFolder = 9880;      // "A folder stands in its place, not a file."
    constexpr int kTextNotAFile = 9881;    // "In its place stands no regular file but a pipe, a socket or a device; …"
    constexpr int kTextLinkLoop = 9882;    // "Its name leads round in a circle of links (a link loop)."
    constexpr int kTextNoAccess = 9883;    // "The system denies access to it."
    constexpr int kTextMissing = 9884;     // "It does not exist."
    constexpr int kTextDeadLink = 9817;    // "Its name is a link that leads to nothing."
    switch (problem) {
    case FileOpenProblem::None: return {};
    case FileOpenProblem::Missing: return fkt_SystemGetText(kTextMissing);
    case FileOpenProblem::Folder: return fkt_SystemGetText(kTextFolder);
    case FileOpenProblem::NotAFile: return fkt_SystemGetText(kTextNotAFile);
    case FileOpenProblem::LinkLoop: return fkt_SystemGetText(kTextLinkLoop);
    case FileOpenProblem::NoAccess: return fkt_SystemGetText(kTextNoAccess);
    case FileOpenProblem::DeadLink: return fkt_SystemGetText(kTextDeadLink);
    case FileOpenProblem::Failed: break;
    }
    return error ? TextWith(kTextSystemSays, QString::fromLocal8Bit(error.message())) : fkt_SystemGetText(kTextNotOpened);
}

// On success *why is left as it was, so a caller must go by the result and not by whether the text
// is empty.
bool fkt_FileReadRegular(const QString& path, QByteArray* bytes, QString* why)
{
    std::error_code error;
    const FileOpenProblem problem = PlatformReadRegularFile(path, bytes, &error);
    if (problem == FileOpenProblem::None)
        return true;
    if (why)
        *why = fkt_FileOpenProblemText(problem, error);
    return false;
}

// No error code is passed in: the folder is examined anew, so the reason describes its state at
// this call, not at the failed write. If nothing is found by then, the text ends after the folder.
QString fkt_FileWriteReason(const QString& folder)
{
    constexpr int kTextFolder = 9810;  // "Folder: %%."
    constexpr int kTextTakesNoFiles = 9860;  // "The system takes no new files in this folder."
    const QString shown = QDir::toNativeSeparators(folder);
    const std::error_code error = PlatformFolderWriteError(folder);
    // A folder that is there and still "does not exist" for a new file is one the system keeps for
    // itself (as /proc): it takes no files, and saying that it is missing would send the user looking.
    const bool refusedByTheSystem = error.default_error_condition() == std::errc::no_such_file_or_directory
                                    && QFileInfo(QString(folder).replace(QLatin1Char('\\'), QLatin1Char('/'))).isDir();
    const QString reason = refusedByTheSystem ? fkt_SystemGetText(kTextTakesNoFiles) : fkt_FileWriteReasonText(error);
    return TextWith(kTextFolder, shown) + (reason.isEmpty() ? QString() : QLatin1Char(' ') + reason);
}

// The path is shown as the caller gave it; the copy with "/" only serves to find the parent
// folder, which QFileInfo could not split off at a backslash on every system.
QString fkt_FileWriteErrorText(const QString& path)
{
    const QString file = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
    return RuntimeErrorDescription(kErrPathFileAccess) + QStringLiteral(": ") + path + QLatin1Char(' ')
           + fkt_FileWriteReason(QFileInfo(file).absolutePath());
}

void RaiseFileWriteError(const QString& path) { RaiseRuntimeError(kErrPathFileAccess, fkt_FileWriteErrorText(path)); }

// Walks the path from its root, moving one level at a time from rest to built and creating what is
// missing. With "C:\a\b" on a system that separates with "\", built becomes "C:\", "C:\a", then
// "C:\a\b". The result comes from a last look at the whole folder, not from the single steps. An
// empty name gives 0.
int fkt_FileCreatePath(const QString& folder, int16_t showMessage)
{
    if (fkt_FileFolderExists(folder))
        return -1;
    // Where "\" separates nothing, mkdir would take "a\b" for one folder name, so the backslashes
    // have to be turned before the walk.
    QString rest = WithSeparatorsOf(folder, PlatformPathForm());
    QString built;
    while (!rest.isEmpty()) {
        // Roots and separators go to built without a mkdir. The double separator is tested before
        // the single one, so that the start of a network path is moved in one piece.
        if (rest.size() >= 2 && IsSep(rest.at(0)) && IsSep(rest.at(1))) {
            built += rest.left(2);
            rest.remove(0, 2);
        } else if (IsSep(rest.at(0))) {
            built += rest.at(0);
            rest.remove(0, 1);
        } else if (rest.size() >= 3 && rest.at(1) == QLatin1Char(':') && IsSep(rest.at(2))) {
            built += rest.left(3);
            rest.remove(0, 3);
        }
        qsizetype next = 0;
        while (next < rest.size() && !IsSep(rest.at(next)))
            ++next;
        // No name follows, as after a trailing or repeated separator. The loop still ends, because
        // a separator was taken off rest in this round.
        if (next == 0)
            continue;
        built += rest.left(next);
        rest.remove(0, next);
        // An existing level is the error that the walk ignores.
        if (QFileInfo(built).isDir())
            continue;
        // The second isDir() accepts a level that something else created between the first check
        // and mkdir. Without showMessage a failed level does not stop the walk; the final check
        // decides.
        if (!QDir().mkdir(built) && !QFileInfo(built).isDir() && showMessage) {
            ShowCreateError();
            break;
        }
    }
    if (fkt_FileFolderExists(folder))
        return -1;
    if (showMessage)
        ShowCreateError();
    return 0;
}

// Errors raised in the body, the text conversion included, end in the trap, which reports them
// under this name. The caller gets neither an exception nor a result.
void fkt_FileSaveBufferIntoFile(const QString& filePath, const QString& text, int16_t replace)
{
    TrapErrorsVoid("fkt_FileSaveBufferIntoFile", [&] {
        const QByteArray bytes = ToAnsi(text);
        // Appending to a file that does not exist takes the same way as replacing it.
        if (replace != 0 || !QFileInfo::exists(filePath)) {
            if (!PlatformWriteWholeFile(filePath, bytes))
                RaiseFileWriteError(filePath);
        } else {
            // Text is added only to a regular file: a pipe in its place would hold the writer, a
            // device would take the text.
            if (PlatformFileProblem(filePath) != FileOpenProblem::None)
                RaiseFileWriteError(filePath);
            QFile file(filePath);
            if (!file.open(QIODevice::Append) || file.write(bytes) != bytes.size())
                RaiseFileWriteError(filePath);
        }
    });
}

int sub_FileRemoveLeftTemporaries(const QStringList& paths, const QDateTime& before)
{
    int removed = 0;
    // Empty names are skipped, so a caller may pass settings that were never filled in.
    for (const QString& path : paths)
        if (!path.isEmpty())
            removed += PlatformRemoveLeftTemporaries(path, before.toMSecsSinceEpoch(), true);
    return removed;
}

// The order of the tests matters: "\\server" also begins with a single backslash and must be
// caught before it. With the program folder "/opt/app", "\Data" becomes "/opt/app/Data" where "\"
// does not separate. A leading dot gives the program folder whatever follows it, and a path that
// begins with "/" comes back unchanged.
QString FileAbsPathFor(const QString& storedPath, const QString& programDir, PathForm form)
{
    if (storedPath.startsWith(QLatin1Char('.')))
        return programDir;
    if (storedPath.startsWith(QLatin1String("\\\\")))
        return storedPath;
    if (storedPath.startsWith(QLatin1Char('\\')))
        return programDir + WithSeparatorsOf(storedPath, form);
    return storedPath;
}

QString fkt_FileGetAbsPath(const QString& storedPath)
{
    return FileAbsPathFor(storedPath, appPaths().strProgramDir, PlatformPathForm());
}

// Compares text only, after "." and ".." are resolved; links are not followed. Case counts or not
// as the PathForm says.
bool FilePathIsBelowFor(const QString& path, const QString& folder, PathForm form)
{
    const auto clean = [form](QString p) {
        if (form.backslashSeparates)
            p.replace(QLatin1Char('\\'), QLatin1Char('/'));
        return QDir::cleanPath(p);
    };
    const QString base = clean(folder);
    const QString full = clean(path);
    // The closing "/" keeps "/opt/app2" from counting as below "/opt/app". A root already ends in
    // one and must not get a second.
    const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    // The length test matters for a root: "/" starts with the prefix "/" but is the folder itself.
    return full.startsWith(prefix, PathCase(form)) && full.size() > prefix.size();
}

bool FilePathIsBelow(const QString& path, const QString& folder)
{
    return FilePathIsBelowFor(path, folder, PlatformPathForm());
}

QString fkt_FileGetRelPath(const QString& absolutePath)
{
    return FileRelPathFor(absolutePath, appPaths().strProgramDir, PlatformPathForm());
}

// The way back from FileAbsPathFor: with the program folder "/opt/app", "/opt/app/Data" becomes
// "\Data" and the folder itself ".". A path that begins with a backslash is taken as already
// stored or as a network path and stays as it is; one with a leading dot gives an empty text.
QString FileRelPathFor(const QString& absolutePath, const QString& programDir, PathForm form)
{
    if (absolutePath.startsWith(QLatin1Char('.')))
        return QString();
    if (absolutePath.startsWith(QLatin1Char('\\')))
        return absolutePath;
    if (!programDir.isEmpty() && absolutePath.compare(programDir, PathCase(form)) == 0)
        return QStringLiteral(".");
    // The character after the program folder must be a separator, or "/opt/app2/x" would be cut to
    // "2/x". The size test comes first because at() must not read past the end.
    if (!programDir.isEmpty() && absolutePath.size() > programDir.size()
        && absolutePath.startsWith(programDir, PathCase(form)) && IsSep(absolutePath.at(programDir.size()))) {
        // Stored with backslashes, so the settings file reads the same on every system.
        return absolutePath.mid(programDir.size()).replace(QLatin1Char('/'), QLatin1Char('\\'));
    }
    return absolutePath;
}

QString fkt_FileShownPath(const QString& storedPath)
{
    // A path below the program folder is stored with "\" on every system.
    return QDir::toNativeSeparators(QString(storedPath).replace(QLatin1Char('\\'), QLatin1Char('/')));
}

QString fkt_FileStripPath(const QString& path)
{
    const qsizetype pos = LastSep(path);
    return pos < 0 ? path : path.mid(pos + 1);
}

QString fkt_FileGetFileName(const QString& path)
{
    const qsizetype pos = LastSep(path);
    return pos < 0 ? QString() : path.mid(pos + 1);
}

QString fkt_FileGetFolderPart(const QString& path)
{
    const qsizetype pos = LastSep(path);
    return pos < 0 ? QString() : path.left(pos + 1);
}

// "C:\a\b.txt" gives "C:", "\a" and "b.txt". For a network path only drive is cut off and rest
// stays whole, so "\\server\share\a.txt" gives the folder "\\server\share". A name without a
// separator gets the current folder.
void sub_FileSplitPathCurDir(const QString& path, QString& drive, QString& folder, QString& fileName)
{
    drive.clear();
    QString rest = path;
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':')) {
        drive = path.left(2);
        rest = path.mid(2);
    } else if (path.startsWith(QLatin1String("\\\\")) || path.startsWith(QLatin1String("//"))) {
        qsizetype next = -1;
        for (qsizetype i = 2; i < path.size(); ++i)
            if (IsSep(path.at(i))) {
                next = i;
                break;
            }
        drive = next < 0 ? path : path.left(next);
    }
    const qsizetype pos = LastSep(rest);
    if (pos >= 0) {
        folder = rest.left(pos);
        // A file directly in the root would leave an empty folder, so the separator itself is
        // kept: "C:\b.txt" gives the folder "\".
        if (folder.isEmpty())
            folder = rest.at(pos);
        fileName = rest.mid(pos + 1);
    } else {
        fileName = rest;
        QString current = QDir::currentPath();
        // The folder is given without its drive here too, as in the branch above; drive is not
        // filled from the current folder.
        if (current.size() >= 2 && current.at(1) == QLatin1Char(':'))
            current = current.mid(2);
        folder = current;
    }
}

// Drops whole folders from the left; drive and file name are never shortened. For
// "C:\one\two\three\a.txt" and maxLength 20 the room is 20 - 3 - 5 = 12. The folder part
// "one\two\three\" has 14 characters, so "one\" goes and "C:\...\two\three\a.txt" is returned.
QString fkt_FileCompactPath(const QString& path, int16_t maxLength)
{
    QString drive;
    QString rest = path;
    if (path.size() >= 3 && path.at(1) == QLatin1Char(':')) {
        drive = path.left(3);
        rest = path.mid(3);
    }
    const qsizetype pos = LastSep(rest);
    QString folderPart = pos < 0 ? QString() : rest.left(pos + 1);
    const QString fileName = pos < 0 ? rest : rest.mid(pos + 1);
    const qsizetype room = maxLength - drive.size() - fileName.size();
    bool dropped = false;
    while (folderPart.size() > room) {
        qsizetype sep = -1;
        for (qsizetype i = 0; i < folderPart.size(); ++i)
            if (IsSep(folderPart.at(i))) {
                sep = i;
                break;
            }
        // Reached when there is no folder part at all and the file name alone exceeds the length:
        // room is then negative and the loop condition stays true.
        if (sep < 0)
            break;
        folderPart.remove(0, sep + 1);
        dropped = true;
        if (folderPart.isEmpty())
            break;
    }
    if (dropped) {
        // The marker takes the kind of separator the path uses, with "\" winning in a mixed one.
        const QChar sepChar = path.contains(QLatin1Char('\\')) ? QLatin1Char('\\') : QLatin1Char('/');
        folderPart = QStringLiteral("...") + sepChar + folderPart;
    }
    return drive + folderPart + fileName;
}

QString fkt_FileGetSpecialFolder(int folderNumber)
{
    QStandardPaths::StandardLocation location;
    switch (folderNumber) {
    case 0x00: location = QStandardPaths::DesktopLocation; break;
    case 0x05: case 0x2E: location = QStandardPaths::DocumentsLocation; break;
    case 0x1A: location = QStandardPaths::GenericDataLocation; break;
    case 0x23: location = QStandardPaths::GenericConfigLocation; break;
    case 0x2B: location = QStandardPaths::GenericDataLocation; break;
    case 0x24: return QDir::rootPath();
    default: return QString();
    }
    // Only names the folder: it need not exist, and the text is empty when the system knows no
    // such place.
    return QStandardPaths::writableLocation(location);
}

QString fkt_FileGetReportLogo()
{
    // The name is appended directly, so strSettingsDir has to end in a separator. Whether
    // "Default.bmp" exists is not checked.
    const QString custom = appPaths().strSettingsDir + QStringLiteral("Custom.bmp");
    // Whatever stands at the user's logo's name is his (a link loop too): it is named where it is used,
    // never passed over for the program's own.
    return PlatformFileProblem(custom) != FileOpenProblem::Missing ? custom
                                                                   : appPaths().strSettingsDir + QStringLiteral("Default.bmp");
}

void fkt_FileTrimLogFile(int32_t limit, const QString& filePath)
{
    // Only a regular file is trimmed: a pipe or a folder that carries a log's name is left alone.
    ReadOnlyFile file;
    if (!file.open(filePath))
        return;
    const qint64 length = file.sizeWhenOpened();
    // Waiting for a third more than the limit spares a rewrite at each new line. With limit 3000 a
    // log of 3999 bytes is left alone and one of 4000 is trimmed. Reckoning in double keeps a
    // large limit from overflowing.
    if (static_cast<double>(limit) + limit / 3.0 > static_cast<double>(length))
        return;
    QByteArray all;
    if (!file.readAll(&all))
        return;
    // Closed before the rewrite, since a system may refuse to replace a file that is still open.
    file.close();
    // Search a line feed backwards from the 1-based position length - limit.
    const qsizetype from = static_cast<qsizetype>(all.size()) - limit - 1;
    // For 4000 bytes and limit 3000 the search starts at index 999; a line feed at 950 keeps the
    // 3049 bytes from 951 on. A negative start, possible if the file shrank after it was opened,
    // would count from the end in lastIndexOf and is kept out. Without a line feed the whole text
    // stays.
    const qsizetype lf = from >= 0 ? all.lastIndexOf('\n', from) : -1;
    const QByteArray kept = lf < 0 ? all : all.mid(lf + 1);
    PlatformWriteWholeFile(filePath, kept);
}

namespace {
// Second and millisecond of the previous stamp; minute and hour are not kept, so gaps are known
// only within a minute.
struct StampMemory { int second = 0; int millisecond = 0; };
StampMemory& stampMemory()
{
    static StampMemory memory;
    return memory;
}
}  // namespace

void ResetLogTimeStamp() { stampMemory() = StampMemory{}; }

// The gap is reckoned modulo one minute: a pause of 61 seconds shows as 1. From 58.900 to 1.200,
// the seconds go from -57 to 3, the milliseconds from -700 to 300 with one second borrowed, giving
// "02:300". The first stamp after a reset shows its own second and millisecond as the gap.
QString FileLogTimeStampAt(int hour, int minute, int second, int millisecond)
{
    StampMemory& m = stampMemory();
    int seconds = second - m.second;
    if (seconds < 0)
        seconds += 60;
    int ms = millisecond - m.millisecond;
    if (ms < 0) {
        ms += 1000;
        seconds -= 1;
        // The borrow can go below zero a second time: from 10.500 to 10.200 a minute later, 0
        // becomes -1 and then 59, so the gap reads "59:700".
        if (seconds < 0)
            seconds += 60;
    }
    m.second = second;
    m.millisecond = millisecond;
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    auto three = [](int v) { return QStringLiteral("%1").arg(v, 3, 10, QLatin1Char('0')); };
    return two(hour) + QLatin1Char(':') + two(minute) + QLatin1Char(':') + two(second) + QLatin1Char(':')
        + three(millisecond) + QStringLiteral("  ") + two(seconds) + QLatin1Char(':') + three(ms) + QLatin1Char(' ');
}

QString fkt_FileGetLogTimeStamp()
{
    // The clock is read once, so that the four parts belong to the same moment; separate readings
    // could straddle a change of second.
    const QTime now = QTime::currentTime();
    return FileLogTimeStampAt(now.hour(), now.minute(), now.second(), now.msec());
}

}  // namespace tormelle
