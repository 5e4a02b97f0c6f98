#pragma once
// Path, folder and log-file helpers shared by the whole program. Paths use '/' inside the program;
// a backslash in a stored or typed path is read as a separator too.

#include "platform/PlatformFiles.h"
#include "toolbox/modFileNames.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <system_error>

namespace tormelle {

/// Creates a folder level by level. -1 when the folder exists afterwards, 0 when not; with
/// showMessage -1 a failure shows text 7422 (caption 7420).
int fkt_FileCreatePath(const QString& folder, int16_t showMessage);
/// Writes a text into a file in Windows-1252: replaces the file (through a temporary file and a
/// rename, so a failed write keeps the old one) when replace is not 0, else appends.
void fkt_FileSaveBufferIntoFile(const QString& filePath, const QString& text, int16_t replace);
/// Stored folder form to absolute: "." is the program folder, "\x" or "/x" lies below it,
/// network paths ("\\server") and all else stay as they are.
QString fkt_FileGetAbsPath(const QString& storedPath);
/// True when path lies inside folder (after resolving "." and ".."), not the folder itself.
bool FilePathIsBelow(const QString& path, const QString& folder);

/// Removes what interrupted saves left beside files: the temporary files "<file>.XXXXXX" (XXXXXX six
/// random letters and figures, as the safe save makes them) last written before `before`, so that a
/// save running now is left alone. A suffix of six small letters only may be a word a user chose
/// ("backup"): such a file stays. Gives the number removed.
int sub_FileRemoveLeftTemporaries(const QStringList& paths, const QDateTime& before);
/// Absolute folder to stored form: the program folder becomes ".", a folder below it the text after
/// it (beginning with a backslash), anything else unchanged.
QString fkt_FileGetRelPath(const QString& absolutePath);
/// fkt_FileGetAbsPath, fkt_FileGetRelPath and FilePathIsBelow for a given program folder and form of
/// paths (the three above use this system's), so that each system's forms can be checked on any.
QString FileAbsPathFor(const QString& storedPath, const QString& programDir, PathForm form);
QString FileRelPathFor(const QString& absolutePath, const QString& programDir, PathForm form);
bool FilePathIsBelowFor(const QString& path, const QString& folder, PathForm form);
/// A path as stored (relative to the program folder with "\", or absolute) as the user reads it: with
/// the system's separators.
QString fkt_FileShownPath(const QString& storedPath);
/// Text after the last separator; the whole text when there is none.
QString fkt_FileStripPath(const QString& path);
/// Text after the last separator; empty when there is none.
QString fkt_FileGetFileName(const QString& path);
/// Text up to and including the last separator; empty when there is none.
QString fkt_FileGetFolderPart(const QString& path);
/// Splits a path into drive ("C:", "\\server", or empty), folder and file name.
void sub_FileSplitPathCurDir(const QString& path, QString& drive, QString& folder, QString& fileName);
/// Display form of a long path: leading folders are replaced by ".../" until it fits.
QString fkt_FileCompactPath(const QString& path, int16_t maxLength);
/// -1 when the folder exists, else 0.
int fkt_FileFolderExists(const QString& folder);
/// What keeps a file from being written at the path, said in the user's language before anything is
/// tried: a name that is a folder, a folder that does not exist or cannot be written to, a read-only
/// file. Empty when nothing does.
QString fkt_FileWriteProblem(const QString& path);
/// What a person needs to act on a file that could not be written into `folder`: "Folder: " and the
/// folder, then the system's reason in the program's words (the disk is full, write-protected, no
/// permission, a file in the place of a folder, a folder that cannot be created; else the system's
/// own words). The reason is found by PlatformFolderWriteError; without one only the folder is named.
QString fkt_FileWriteReason(const QString& folder);
/// The reason alone, for a system error (empty for none).
QString fkt_FileWriteReasonText(const std::error_code& error);
/// The sentence that says why a file the program reads was not read (PlatformReadRegularFile,
/// ReadOnlyFile): a folder, a pipe, socket or device, a link loop stands in its place, access is
/// denied, it does not exist, or the system's own reason (error) for another failure. Empty for None.
QString fkt_FileOpenProblemText(FileOpenProblem problem, const std::error_code& error = {});
/// Reads a whole file through PlatformReadRegularFile: true and its bytes, else false and, in *why
/// when given, the sentence that says why not (fkt_FileOpenProblemText).
bool fkt_FileReadRegular(const QString& path, QByteArray* bytes, QString* why = nullptr);
/// The description of a file that could not be written: the run time's words for error 75, the file,
/// then its folder and what keeps the folder from taking it (fkt_FileWriteReason).
QString fkt_FileWriteErrorText(const QString& path);
/// Raises run-time error 75 with that description.
[[noreturn]] void RaiseFileWriteError(const QString& path);
/// A special folder by the shell's number (0 desktop, 5 documents, 0x1A/0x23 application data,
/// 0x2E common documents, 0x24 system folder, 0x2B common files); empty when unknown.
QString fkt_FileGetSpecialFolder(int folderNumber);
/// The print-out logo: "Custom.bmp" in the settings folder when it exists, else "Default.bmp".
QString fkt_FileGetReportLogo();
/// Trims a log once it has reached 4/3 of the limit, keeping at least the last `limit` characters
/// from the start of a line. Errors are ignored.
void fkt_FileTrimLogFile(int32_t limit, const QString& filePath);
/// "hh:mm:ss:mmm  ss:mmm " – the time and the seconds and milliseconds since the previous stamp.
QString fkt_FileGetLogTimeStamp();
/// The same for a given time (tests); updates the remembered stamp.
QString FileLogTimeStampAt(int hour, int minute, int second, int millisecond);
/// Forgets the previous stamp (program start).
void ResetLogTimeStamp();

}  // namespace tormelle
