#pragma once
// Folder listings with the entry kinds the listing itself gives (no status call per entry where the
// system tells the kind), and opening a file for reading only when it is a regular file, so that a
// pipe or device that carries a file's name never blocks the program.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <system_error>
#include <vector>

class QSaveFile;

namespace tormelle {

/// Ends a save file: its buffered bytes are written and checked before the temporary file takes the
/// target's place. (QSaveFile::commit alone also replaces the target with a file that a full disk or a
/// file-size limit cut short in that last write.) On any failure the target stays as it was, the
/// temporary file is removed, and errorText (when given) gets the reason. What stands at the target's
/// name instead of a regular file (a folder, a pipe, a device, a link loop) is never replaced.
/// The first save into a folder in a run removes what saves killed in earlier runs left there
/// (PlatformRemoveLeftTemporaries).
bool PlatformCommitSaveFile(QSaveFile& file, QString* errorText = nullptr);

/// Replaces the file at path with bytes in one step, through a temporary file beside it that is renamed
/// over the old file only when every byte was written. False, with the old file as it was, when any
/// part fails; errorText (when given) gets the reason. Never replaces what is no regular file, and
/// cleans the folder of earlier runs' temporary files, as PlatformCommitSaveFile does.
bool PlatformWriteWholeFile(const QString& path, const QByteArray& bytes, QString* errorText = nullptr);

/// Makes the file at path with bytes only when nothing of that name is there yet, in one step: the bytes
/// go into a temporary file beside it that takes the name only while the name is free, so that of
/// several writers at once exactly one makes the file and every reader sees it whole or not at all.
/// False when the name was taken (also by another writer at the same moment) or any part fails.
bool PlatformMakeFileOnce(const QString& path, const QByteArray& bytes);

/// Removes the temporary files that saves killed between writing and renaming left in the folder of
/// `target`: "<file>.XXXXXX" (six random letters and figures, as a save names its temporary file)
/// beside a file of that name, or beside nothing where <file> has the target's suffix (the save of a
/// new file was killed), last written before `beforeMs` (milliseconds since the epoch), so that a save
/// running now is left alone. A suffix of six small letters only may be a word a user chose ("backup"):
/// such a file stays. With onlyTarget, only the target's own temporary files go. The number removed.
int PlatformRemoveLeftTemporaries(const QString& target, qint64 beforeMs, bool onlyTarget = false);
/// The same for a folder (target names it): only the temporary files beside a file of their name go.
/// Once a run for each folder: the first save into it does this (with the target's suffix), and the
/// start for the folders the program saves into.
void PlatformCleanLeftTemporariesOnce(const QString& target);
/// When this process started (milliseconds since the epoch): what it did not write was written before.
qint64 PlatformProcessStartMs();

/// Why files cannot be written into a folder: creates the folder (with the folders above it) when it
/// is missing, writes a small file into it and removes that again, and looks at the room left on its
/// disk. The system's error of the first step that failed (no_space_on_device also when the disk has
/// almost no room left); an empty code when nothing failed.
std::error_code PlatformFolderWriteError(const QString& folder);

/// What a folder entry is.
enum class EntryKind : unsigned char {
    File,    ///< a regular file
    Folder,  ///< a folder
    Other,   ///< a pipe, socket, device, or a link that leads nowhere
};

/// One entry of a folder listing ("." and ".." are never listed).
struct FolderEntry {
    QString name;     ///< the entry's name, without folder
    EntryKind kind;   ///< links are followed: a link to a folder is a folder
};

/// How a system writes paths.
struct PathForm {
    bool ignoreCase;            ///< file names ignore case (Windows)
    bool backslashSeparates;    ///< "\" separates folders as "/" does (Windows); elsewhere it is a
                                ///< letter of a name, so a stored "\" must become "/"
};
inline constexpr PathForm kWindowsPathForm{true, true};
inline constexpr PathForm kPosixPathForm{false, false};

/// The form of this system's paths.
PathForm PlatformPathForm();
/// Whether the system's file names ignore case (Windows).
bool PlatformPathsIgnoreCase();

/// The short form of an existing path (Windows' 8.3 names); elsewhere its absolute path. Empty when
/// the path does not exist (or is empty).
QString PlatformShortPath(const QString& path);

/// The text that a system call writes into a buffer of wide characters, however long: call(buffer,
/// size) gives the length written, or the size needed (with the closing zero) when the buffer is too
/// small, or 0 on a failure, as Windows' path calls do. Empty on a failure.
QString TextOfSizedCall(const std::function<unsigned long(wchar_t* buffer, unsigned long size)>& call);

/// The entries of a folder in the order the system gives them; false when the folder cannot be
/// listed (then entries is empty). With a prefix, only the entries whose names begin with it (as the
/// system compares names): the names of the others are never made (a temporary folder may hold
/// hundreds of other programs' files).
bool PlatformListFolder(const QString& folder, std::vector<FolderEntry>* entries, const QString& namePrefix = QString());

/// What tells whether a folder's entries or a file changed, without reading it: its times in
/// nanoseconds since 1970 and a file's size. A folder's times move on whenever an entry is added,
/// removed or renamed; a file's whenever its content changes or another file takes its name.
struct EntryStamp {
    qint64 modified = 0;  ///< last change of the content (of a folder: of its entries)
    qint64 changed = 0;   ///< last change of the entry itself, which nobody can set back (Windows: modified)
    qint64 size = -1;     ///< a file's length in bytes (-1 for a folder)
    bool operator==(const EntryStamp& o) const
    {
        return modified == o.modified && changed == o.changed && size == o.size;
    }
    bool operator!=(const EntryStamp& o) const { return !(*this == o); }
    /// The later of the two times.
    qint64 latest() const { return modified > changed ? modified : changed; }
};

/// The stamp of a folder or file (links followed); false when it is not there or cannot be looked at.
bool PlatformEntryStamp(const QString& path, EntryStamp* stamp);

/// One entry of a folder listing with its stamp (a regular file's; zero for other entries).
struct StampedEntry {
    QString name;
    EntryKind kind;
    EntryStamp stamp;
};

/// The entries of a folder whose names end with one of the endings (without regard to case; every
/// entry when none is given), each regular file with its stamp; false when the folder cannot be
/// listed. The folder's own stamp, taken before the listing, goes to folderStamp when given: a change
/// made while the listing runs moves the folder's stamp on from there.
bool PlatformListFolderStamped(const QString& folder, const QStringList& endings, std::vector<StampedEntry>* entries,
                               EntryStamp* folderStamp = nullptr);

/// The system clock in nanoseconds since 1970, as the stamps count.
qint64 PlatformStampClock();

/// A folder held open so that the files in it are opened by their names alone: the system looks up
/// the folder's path once, not once per file. Closed when the object goes.
class ReadOnlyFolder {
public:
    ReadOnlyFolder() = default;
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    /// Opens the folder; false when it is no folder or cannot be read.
    bool open(const QString& path);
    void close();
    bool isOpen() const;
    /// The path it was opened with.
    const QString& path() const { return path_; }

private:
    friend class ReadOnlyFile;
    QString path_;
#ifndef Q_OS_WIN
    int fd_ = -1;
#else
    bool open_ = false;
#endif
};

/// Why a file the program reads was not opened or read. A reader refuses everything but a regular
/// file, by name, as it refuses other damage: a folder, a pipe, a device or a link loop that carries a
/// file's name is never opened for reading, so it never blocks the program and is never read as
/// empty.
enum class FileOpenProblem : unsigned char {
    None,      ///< a regular file (links followed), opened or read
    Missing,   ///< nothing carries the name, or a link leads nowhere
    Folder,    ///< a folder carries the name
    NotAFile,  ///< a pipe, a socket or a device carries the name
    LinkLoop,  ///< the name leads through links in a circle (or through too many of them)
    NoAccess,  ///< the system refuses access to it
    Failed,    ///< the system failed to open or to read it (its error code tells why)
    DeadLink,  ///< a link that leads to nothing (only told where a file is made at the name itself)
};

/// What carries the name path, as a file the program would read: None for a regular file (links
/// followed), else what keeps it from being read. Opens nothing, so it never blocks.
FileOpenProblem PlatformFileProblem(const QString& path);

/// What stands at the name of a lock file or of a file beside a database: files that the system's
/// parts (a settings object's lock, a lock of one running instance, a database's journal) make at that
/// very name, and read again when they find one there. None when nothing stands there or a regular file
/// (links followed); else what would hold them: a folder, a pipe, socket or device (a pipe's reader
/// waits for a writer for good), a link loop, or a link that leads to nothing (DeadLink: a new file
/// cannot take the name, and an old one cannot be read, so a lock is never taken nor found stale).
/// Opens nothing, so it never blocks.
FileOpenProblem PlatformMadeFileProblem(const QString& path);

/// The file in which a settings object of the user's scope keeps the values of that organisation
/// (and application, when given) in the system's own form, found without opening any file: a
/// settings object opens its files as it is made, and a pipe at one of those names would hold it for
/// good. Empty where the system keeps such values in no file (the registry, the preferences system).
/// With systemScope, the file of the system's scope that such a settings object reads as well.
QString PlatformSettingsFile(const QString& organisation, const QString& application = QString(),
                             bool systemScope = false);

/// The one way the program reads a whole file: only a regular file is opened (never waiting for a
/// pipe's writer, never a device), and read up to the length it had when it was opened. None and the
/// bytes in *bytes, else why not (bytes empty; *error, when given, holds the system's error for
/// Failed).
FileOpenProblem PlatformReadRegularFile(const QString& path, QByteArray* bytes, std::error_code* error = nullptr);

/// A file opened for reading, closed when the object goes.
class ReadOnlyFile {
public:
    ReadOnlyFile() = default;
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    /// Opens the file when it is a regular file; false otherwise (missing, a folder, a pipe, a device,
    /// a link loop, no access: problem() tells). A pipe is never waited for, a device never opened.
    bool open(const QString& path);
    /// The same for the file of that name in an open folder.
    bool open(const ReadOnlyFolder& folder, const QString& name);
    /// Why the last open failed (None after one that succeeded), or why the last readAll failed.
    FileOpenProblem problem() const { return problem_; }
    /// The system's error behind problem() Failed (or NoAccess).
    std::error_code systemError() const { return error_; }
    /// The bytes from the current position to the length seen at the open (to the end where it is
    /// unknown), read straight into *bytes; false (problem() Failed) when a read fails.
    bool readAll(QByteArray* bytes);
    /// The file's length when it was opened (-1 when unknown): a read that reaches it is at the end.
    long long sizeWhenOpened() const { return sizeWhenOpened_; }
    /// Reads up to size bytes into data; the number read, 0 at the end, -1 on a failure.
    long long read(char* data, long long size);
    /// Reads exactly size bytes from offset on into data; false when the file holds fewer.
    bool readAt(long long offset, char* data, long long size);
    /// The file's length in bytes; -1 on a failure.
    long long size() const;
    void close();
    bool isOpen() const;

private:
#ifdef Q_OS_WIN
    void* handle_ = nullptr;
#else
    bool adopt(int fd);
    int fd_ = -1;
#endif
    long long sizeWhenOpened_ = -1;
    FileOpenProblem problem_ = FileOpenProblem::None;
    std::error_code error_;
};

}  // namespace tormelle
