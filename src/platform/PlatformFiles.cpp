/*
 * Gives the program file access whose failures come back as values (a problem kind, an error code
 * or a text), with a Windows and a POSIX branch behind the same signatures. A save checks what
 * stands at the target, fills a temporary file beside it, checks again and renames it into place;
 * the first good save in a folder then sweeps out temporaries older than this process. Reads go
 * through ReadOnlyFile, which refuses folders, pipes and devices, remembers the size seen at the
 * open and keeps its last problem and system error until the next open or close. A file can be
 * opened by path or through a ReadOnlyFolder, which must be open first. The set of swept folders
 * is shared by all threads under one mutex.
 */
#include "platform/PlatformFiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QSettings>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tormelle {

// Nanoseconds since 1970, like the times in EntryStamp, so the two compare directly; it moves in
// steps of 1000000, as the clock behind it counts milliseconds.
qint64 PlatformStampClock() { return QDateTime::currentMSecsSinceEpoch() * 1000000LL; }

namespace {

/// Taken as the program's statics are made, before main.
const qint64 kProcessStartMs = QDateTime::currentMSecsSinceEpoch();

/// Why the target of a save must not be replaced: a folder, a pipe, a device or a link loop stands at
/// its name (empty when a file may take its place).
QString StandingInTheWay(const QString& path)
{
    // Missing, NoAccess and Failed give an empty text too: a missing target is the normal first
    // save, and the other two are left for the save itself to report.
    switch (PlatformFileProblem(path)) {
    case FileOpenProblem::Folder: return QStringLiteral("'%1' is a folder").arg(QDir::toNativeSeparators(path));
    case FileOpenProblem::NotAFile:
        return QStringLiteral("'%1' is no regular file (a pipe, a socket or a device)").arg(QDir::toNativeSeparators(path));
    case FileOpenProblem::LinkLoop:
        return QStringLiteral("'%1' leads through links in a circle").arg(QDir::toNativeSeparators(path));
    default: return {};
    }
}

/// The folders this run has saved into: each is cleaned of earlier runs' temporary files once.
std::mutex& cleanedMutex()
{
    // Made at the first call, so a save made while other statics are still being built finds it
    // ready.
    static std::mutex m;
    return m;
}
QSet<QString>& cleanedFolders()
{
    static QSet<QString> folders;
    return folders;
}

}  // namespace

// The target may be a file or a folder; either way the absolute path of the folder is the key, so
// saving ten files into one folder sweeps it once.
void PlatformCleanLeftTemporariesOnce(const QString& target)
{
    const QFileInfo info(target);
    const QString folder = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    {
        const std::lock_guard<std::mutex> lock(cleanedMutex());
        if (cleanedFolders().contains(folder))
            return;
        // Marked before the sweep and not after it: a second thread saving here returns at once,
        // and the lock is free again while a slow folder is being listed.
        cleanedFolders().insert(folder);
    }
    // The start of the process is the limit, so a temporary that this run is still writing is
    // never old enough to go.
    PlatformRemoveLeftTemporaries(target, kProcessStartMs);
}

qint64 PlatformProcessStartMs() { return kProcessStartMs; }

namespace {

// ASCII ranges only: a letter such as 'ä' answers false, and a name that carries one in its last
// six characters is not taken for a leftover.
bool AsciiLetterOrDigit(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

/// The name of the file a killed save left `name` beside ("<name>.<six letters or digits>", not six
/// small letters alone, which is a word: "report.backup"), or an empty text. The names of a folder
/// are read at every start: they are looked at letter by letter.
QString LeftTemporaryBase(const QString& name)
{
    constexpr qsizetype kTail = 7;  // the dot and six letters or digits
    // With seven characters or fewer nothing would be left as a base. "notes.txt.Ab3dEf" has 16:
    // the dot is found at index 9 and the first nine characters, "notes.txt", are the answer.
    if (name.size() <= kTail || name[name.size() - kTail] != QLatin1Char('.') || name.contains(QLatin1Char('\n')))
        return {};
    // Stays true only while all six are small letters: "a.txt.abcde1" gives "a.txt", while
    // "a.txt.abcdef" gives an empty text and is kept.
    bool word = true;
    for (qsizetype i = name.size() - kTail + 1; i < name.size(); ++i) {
        if (!AsciiLetterOrDigit(name[i]))
            return {};
        word = word && name[i] >= QLatin1Char('a') && name[i] <= QLatin1Char('z');
    }
    return word ? QString() : name.left(name.size() - kTail);
}

}  // namespace

// Answers how many files were removed, 0 also when the folder cannot be listed. For a folder as
// target, name and suffix stay empty, so only leftovers whose base file still stands there match;
// with onlyTarget as well, nothing does, since a base is never empty.
int PlatformRemoveLeftTemporaries(const QString& target, qint64 beforeMs, bool onlyTarget)
{
    const QFileInfo info(target);
    const bool folder = info.isDir();
    const QDir dir = folder ? QDir(info.absoluteFilePath()) : info.absoluteDir();
    const QString name = folder ? QString() : info.fileName();
    const QString suffix = folder ? QString() : info.suffix();
    int removed = 0;
    std::vector<FolderEntry> entries;
    if (!PlatformListFolder(dir.absolutePath(), &entries))
        return 0;
    // All names are gathered first, because the listing has no order and a leftover may come
    // before the file it belongs to.
    QSet<QString> files;
    for (const FolderEntry& e : entries)
        if (e.kind == EntryKind::File)
            files.insert(e.name);
    for (const FolderEntry& e : entries) {
        if (e.kind != EntryKind::File)
            continue;
        const QString base = LeftTemporaryBase(e.name);
        if (base.isEmpty())
            continue;
        // For the target "plan.xml", "plan.xml.aB3dEf" matches by name, and "old.xml.aB3dEf" by
        // its suffix even when old.xml is gone; "x.bin.aB3dEf" matches only while x.bin stands
        // there.
        const bool ours = base == name
                          || (!onlyTarget && (files.contains(base) || (!suffix.isEmpty() && QFileInfo(base).suffix() == suffix)));
        if (!ours)
            continue;
        // A link to a file can be listed as a File, so links are sorted out here. A file changed
        // at beforeMs or later may still be in the middle of a save.
        const QFileInfo left(dir.absoluteFilePath(e.name));
        if (left.isSymLink() || left.lastModified().toMSecsSinceEpoch() >= beforeMs)
            continue;
        if (QFile::remove(left.absoluteFilePath()))
            ++removed;
    }
    return removed;
}

// Ends the save whichever way it goes: after a failure the target is as it was. For a file that is
// not open it answers false and leaves errorText untouched.
bool PlatformCommitSaveFile(QSaveFile& file, QString* errorText)
{
    if (!file.isOpen())
        return false;
    // The rename of the commit would put a plain file in the place of a pipe or a device, and one
    // may have appeared since the save file was opened, so the target is looked at as late as
    // possible.
    if (const QString inTheWay = StandingInTheWay(file.fileName()); !inTheWay.isEmpty()) {
        if (errorText)
            *errorText = inTheWay;
        file.cancelWriting();
        file.commit();  // cancelled, it removes the temporary file and keeps what stands there
        return false;
    }
    // Brings a late write error, such as a full disk, to light while the target still has its old
    // content.
    if (!file.flush()) {
        if (errorText)
            *errorText = file.errorString();
        file.cancelWriting();
        file.commit();  // cancelled, it removes the temporary file and keeps the target
        return false;
    }
    if (file.commit()) {
        // Comes after the rename, when this save's own temporary no longer stands in the folder,
        // and only after a success, which has shown that the folder can be written.
        PlatformCleanLeftTemporariesOnce(file.fileName());
        return true;
    }
    if (errorText)
        *errorText = file.errorString();
    return false;
}

// Finds out by trying: makes the folder and its parents when missing, writes a small file, removes
// it and then asks for the free room. An empty error code means that all of it went well. Folders
// made on the way stay, even when a later step fails.
std::error_code PlatformFolderWriteError(const QString& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    if (folder.isEmpty())
        return std::make_error_code(std::errc::no_such_file_or_directory);
    const fs::path dir(folder.toStdU16String());
    // Its bool only tells whether something new was made and is false for a folder that already
    // stood there, so the error alone counts.
    fs::create_directories(dir, error);
    if (error)
        return error;
    if (!fs::is_directory(dir, error))
        return error ? error : std::make_error_code(std::errc::not_a_directory);
    // A small file of our own, written through and removed again. It is made anew under a name nothing
    // carries (a pipe put at the name would hold the check for good, and is never removed).
    fs::path probe;
    // The process number keeps two running programs apart, and the counter steps past names
    // already taken: ".write-check-4711", then ".write-check-4711-1". After a hundred names it
    // stops looking and leaves the refusal to the open.
    for (int n = 0;; ++n) {
        const QString name = n == 0 ? QStringLiteral(".write-check-%1").arg(QCoreApplication::applicationPid())
                                    : QStringLiteral(".write-check-%1-%2").arg(QCoreApplication::applicationPid()).arg(n);
        probe = dir / fs::path(name.toStdU16String());
        std::error_code looked;
        // symlink_status looks at the name itself, so a link that leads nowhere counts as taken
        // too.
        if (!fs::exists(fs::symlink_status(probe, looked)) || n >= 100)
            break;
    }
    // Cleared so that a failure that sets no number is reported as EIO and not with the number of
    // some earlier call.
    errno = 0;
#ifdef Q_OS_WIN
    std::FILE* file = _wfopen(probe.c_str(), L"wbx");
#else
    // The "x" makes the open fail when the name was taken after the loop looked, so a stranger's
    // file is never emptied.
    std::FILE* file = std::fopen(probe.c_str(), "wbx");
#endif
    if (!file)
        return std::error_code(errno != 0 ? errno : EIO, std::generic_category());
    static const char kBlock[4096] = {};
    // The flush hands the block to the system here; without it a full disk might show only when
    // the file is closed.
    const bool written = std::fwrite(kBlock, 1, sizeof kBlock, file) == sizeof kBlock && std::fflush(file) == 0;
    // Kept at once, because fclose and the removal may change errno before the result is looked
    // at.
    const int writeErrno = errno;
    const bool closed = std::fclose(file) == 0;
    const int closeErrno = errno;
    // Removed before the results are looked at, so that a failed write does not return with the
    // probe still in the folder.
    fs::remove(probe, error);
    if (!written)
        return std::error_code(writeErrno != 0 ? writeErrno : EIO, std::generic_category());
    if (!closed)
        return std::error_code(closeErrno != 0 ? closeErrno : EIO, std::generic_category());
    // A disk with almost no room takes the check's small file but not a whole protocol or document.
    constexpr std::uintmax_t kLeastRoom = 1024 * 1024;
    // Counts the bytes this user may take, not all that are free. Below 1048576 the folder is
    // refused; a file system that cannot tell its room passes.
    const fs::space_info room = fs::space(dir, error);
    if (!error && room.available < kLeastRoom)
        return std::make_error_code(std::errc::no_space_on_device);
    return {};
}

bool PlatformWriteWholeFile(const QString& path, const QByteArray& bytes, QString* errorText)
{
    // Looked at before the save file is opened, so no temporary is made for a target that must not
    // be replaced.
    if (const QString inTheWay = StandingInTheWay(path); !inTheWay.isEmpty()) {
        if (errorText)
            *errorText = inTheWay;
        return false;
    }
    QSaveFile file(path);
    // A short write counts as a failure as well: committing it would replace a whole file with
    // part of one.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        if (errorText)
            *errorText = file.errorString();
        return false;  // the unfinished save file removes its temporary file
    }
    return PlatformCommitSaveFile(file, errorText);
}

// Makes the file with its whole content or not at all. When several callers race for one name, the
// first rename wins and the others get false, their temporaries removed by the destructor; false
// does not tell a name already taken from a failed write.
bool PlatformMakeFileOnce(const QString& path, const QByteArray& bytes)
{
    // Stands beside the target, so the rename stays within one file system. Its name has the form
    // LeftTemporaryBase looks for, so what a killed run leaves can be swept later.
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    // Flushed before the rename, so that whoever finds the file under its final name finds all its
    // bytes.
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush())
        return false;
    file.close();
    // A rename never replaces a file that stands at the new name (on Linux through renameat2's
    // no-replace or a hard link, on Windows through a move without replacing).
    if (!QFile::rename(file.fileName(), path))
        return false;
    // The file now belongs to its new name. The destructor must not remove whatever may stand at
    // the old name by then.
    file.setAutoRemove(false);
    return true;
}

PathForm PlatformPathForm()
{
#ifdef Q_OS_WIN
    return kWindowsPathForm;
#else
    return kPosixPathForm;
#endif
}

// Comes from the fixed form of the platform; the file system a path lies on is not asked.
bool PlatformPathsIgnoreCase() { return PlatformPathForm().ignoreCase; }

// Serves system calls that answer 0 on failure, the length without the closing zero when the text
// fits, and the needed size with it when not. For a text of 300 characters the first call, with
// 260, answers 301; the buffer grows to 301, the second call answers 300 and the text is taken.
QString TextOfSizedCall(const std::function<unsigned long(wchar_t* buffer, unsigned long size)>& call)
{
    std::vector<wchar_t> buffer(260);
    // The text may grow between two calls (a folder renamed meanwhile): a few rounds, not forever.
    for (int round = 0; round < 4; ++round) {
        const unsigned long got = call(buffer.data(), static_cast<unsigned long>(buffer.size()));
        if (got == 0)
            return QString();
        if (got < buffer.size())
            return QString::fromWCharArray(buffer.data(), static_cast<qsizetype>(got));
        buffer.resize(got);
    }
    return QString();
}

#ifdef Q_OS_WIN

// An empty answer also means that nothing stands at the path, since the system knows short names
// only for what exists.
QString PlatformShortPath(const QString& path)
{
    if (path.isEmpty())
        return QString();
    const QString native = QDir::toNativeSeparators(path);
    return TextOfSizedCall([&native](wchar_t* buffer, unsigned long size) {
        return static_cast<unsigned long>(
            GetShortPathNameW(reinterpret_cast<const wchar_t*>(native.utf16()), buffer, static_cast<DWORD>(size)));
    });
}

namespace {

/// Calls take(name, data) for every entry of the folder but "." and ".."; false when the folder cannot be
/// listed.
bool ForEachFound(const QString& folder, const std::function<void(const QString&, const WIN32_FIND_DATAW&)>& take,
                  const QString& namePrefix = QString())
{
    QString pattern = QDir::toNativeSeparators(folder);
    // A drive's root already ends in the separator. "C:/data" with the prefix "ab" becomes
    // "C:\data\ab*".
    if (!pattern.endsWith(QLatin1Char('\\')))
        pattern += QLatin1Char('\\');
    pattern += namePrefix + QLatin1Char('*');
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(reinterpret_cast<const wchar_t*>(pattern.utf16()), &data);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    // FindFirstFileW has already filled data with the first entry, so it is handed on before the
    // next one is asked for.
    do {
        const QString name = QString::fromWCharArray(data.cFileName);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            take(name, data);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return true;
}

// The folder bit is tested first, and the attributes are those of the entry itself: a junction
// carries that bit and counts as a Folder.
EntryKind KindOfAttributes(DWORD a)
{
    if (a & FILE_ATTRIBUTE_DIRECTORY)
        return EntryKind::Folder;
    if (a & FILE_ATTRIBUTE_DEVICE)
        return EntryKind::Other;
    return EntryKind::File;
}

}  // namespace

bool PlatformListFolder(const QString& folder, std::vector<FolderEntry>* entries, const QString& namePrefix)
{
    entries->clear();
    return ForEachFound(
        folder,
        [entries](const QString& name, const WIN32_FIND_DATAW& data) {
            entries->push_back({name, KindOfAttributes(data.dwFileAttributes)});
        },
        namePrefix);
}

ReadOnlyFolder::~ReadOnlyFolder() { close(); }

// Keeps only the path and no handle, so each file opened through it is looked up by its full path
// afresh.
bool ReadOnlyFolder::open(const QString& path)
{
    close();
    if (!QFileInfo(path).isDir())
        return false;
    path_ = path;
    open_ = true;
    return true;
}

void ReadOnlyFolder::close()
{
    path_.clear();
    open_ = false;
}

bool ReadOnlyFolder::isOpen() const { return open_; }

bool ReadOnlyFile::open(const ReadOnlyFolder& folder, const QString& name)
{
    close();
    if (!folder.open_)
        return false;
    // A path such as "C:/" already ends in a separator: with "a.txt" it gives "C:/a.txt", while
    // "C:/data" gets a slash in between.
    const bool separated = folder.path_.endsWith(QLatin1Char('/')) || folder.path_.endsWith(QLatin1Char('\\'));
    return open(separated ? folder.path_ + name : folder.path_ + QLatin1Char('/') + name);
}

ReadOnlyFile::~ReadOnlyFile() { close(); }

namespace {

FileOpenProblem ProblemOfWindowsError(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_DRIVE:
        return FileOpenProblem::Missing;
    case ERROR_ACCESS_DENIED:
    // Another program holds the file: it is there but cannot be read now, so it counts as NoAccess
    // and not as Missing.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return FileOpenProblem::NoAccess;
    case ERROR_CANT_RESOLVE_FILENAME:
        return FileOpenProblem::LinkLoop;
    // A busy named pipe cannot be opened, but the error still tells that the name is no file.
    case ERROR_PIPE_BUSY:
        return FileOpenProblem::NotAFile;
    default:
        return FileOpenProblem::Failed;
    }
}

std::error_code WindowsError(DWORD error) { return std::error_code(static_cast<int>(error), std::system_category()); }

}  // namespace

// Reads the attributes without opening anything: None says that a file stands there, not that it
// may be read.
FileOpenProblem PlatformFileProblem(const QString& path)
{
    if (path.isEmpty())
        return FileOpenProblem::Missing;
    const QString native = QDir::toNativeSeparators(path);
    const DWORD attributes = GetFileAttributesW(reinterpret_cast<const wchar_t*>(native.utf16()));
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return ProblemOfWindowsError(GetLastError());
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return FileOpenProblem::Folder;
    return (attributes & FILE_ATTRIBUTE_DEVICE) ? FileOpenProblem::NotAFile : FileOpenProblem::None;
}

// Meant for a file about to be made, which need not exist yet. Missing therefore becomes None,
// also for an empty path or a missing folder.
FileOpenProblem PlatformMadeFileProblem(const QString& path)
{
    const FileOpenProblem problem = PlatformFileProblem(path);
    return problem == FileOpenProblem::Missing ? FileOpenProblem::None : problem;
}

bool ReadOnlyFile::open(const QString& path)
{
    close();
    if (path.isEmpty()) {
        problem_ = FileOpenProblem::Missing;
        return false;
    }
    const QString native = QDir::toNativeSeparators(path);
    // A folder is told by its attributes (opening it for reading fails with "access denied").
    const DWORD attributes = GetFileAttributesW(reinterpret_cast<const wchar_t*>(native.utf16()));
    // When the attributes cannot be read, the open below is tried all the same, and its error
    // tells the reason.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        problem_ = FileOpenProblem::Folder;
        return false;
    }
    // Shares everything, so other programs may go on writing, renaming or deleting the file while
    // it is read here.
    HANDLE h = CreateFileW(reinterpret_cast<const wchar_t*>(native.utf16()), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        problem_ = ProblemOfWindowsError(error);
        error_ = WindowsError(error);
        return false;
    }
    // A pipe or the console can be opened by name like a file; only the handle tells what was
    // really opened.
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        problem_ = FileOpenProblem::NotAFile;
        return false;
    }
    handle_ = h;
    // Needs handle_ to be set already, as size() asks the handle. If that fails it is -1, and
    // readAll then reads to the end.
    sizeWhenOpened_ = size();
    return true;
}

// Answers the bytes read, 0 at the end of the file and -1 on failure. Fewer bytes than asked are
// no error, so callers must loop.
long long ReadOnlyFile::read(char* data, long long size)
{
    if (!handle_)
        return -1;
    DWORD got = 0;
    if (!ReadFile(static_cast<HANDLE>(handle_), data, static_cast<DWORD>(size), &got, nullptr)) {
        error_ = WindowsError(GetLastError());
        return -1;
    }
    return got;
}

// True only when all the bytes came; a file that ends sooner answers false with the buffer partly
// filled. It works through read() and moves the file position, so a later read() goes on behind
// these bytes.
bool ReadOnlyFile::readAt(long long offset, char* data, long long size)
{
    LARGE_INTEGER position;
    position.QuadPart = offset;
    if (!handle_ || offset < 0 || size < 0 || !SetFilePointerEx(static_cast<HANDLE>(handle_), position, nullptr, FILE_BEGIN))
        return false;
    while (size > 0) {
        const long long got = read(data, size);
        if (got <= 0)
            return false;
        data += got;
        size -= got;
    }
    return true;
}

long long ReadOnlyFile::size() const
{
    LARGE_INTEGER length;
    if (!handle_ || !GetFileSizeEx(static_cast<HANDLE>(handle_), &length))
        return -1;
    return length.QuadPart;
}

// Also forgets the problem and the system error, so a caller must ask for them before closing.
// Each open starts with it and so never shows an earlier file's failure.
void ReadOnlyFile::close()
{
    if (handle_)
        CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
    sizeWhenOpened_ = -1;
    problem_ = FileOpenProblem::None;
    error_ = {};
}

bool ReadOnlyFile::isOpen() const { return handle_ != nullptr; }

namespace {

qint64 FileTimeNs(const FILETIME& t)
{
    // 100-ns steps since 1601 to nanoseconds since 1970.
    const qint64 ticks = (static_cast<qint64>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    // The number is the count of ticks between the two starts. One second after the start of 1970
    // there are 10000000 ticks more, and times 100 that makes 1000000000 ns.
    return (ticks - 116444736000000000LL) * 100;
}

bool EndsWithOne(const QString& name, const QStringList& endings)
{
    if (endings.isEmpty())
        return true;
    for (const QString& e : endings)
        if (name.endsWith(e, Qt::CaseInsensitive))
            return true;
    return false;
}

}  // namespace

bool PlatformEntryStamp(const QString& path, EntryStamp* stamp)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()),
                              GetFileExInfoStandard, &data))
        return false;
    stamp->modified = FileTimeNs(data.ftLastWriteTime);
    // These attributes hold no separate time of change, so the field follows the modified time and
    // comparing both stays harmless.
    stamp->changed = stamp->modified;
    // The size comes in two halves of 32 bits: high 1 and low 0 make 4294967296 bytes. A folder
    // has no size of its own and gets -1.
    stamp->size = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                      ? -1
                      : static_cast<qint64>((static_cast<quint64>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
    return true;
}

bool PlatformListFolderStamped(const QString& folder, const QStringList& endings, std::vector<StampedEntry>* entries,
                               EntryStamp* folderStamp)
{
    entries->clear();
    // Taken before the listing: an entry added meanwhile changes the folder after this stamp, so a
    // later comparison can show it.
    if (folderStamp && !PlatformEntryStamp(folder, folderStamp))
        return false;
    return ForEachFound(folder, [&](const QString& name, const WIN32_FIND_DATAW& data) {
        if (!EndsWithOne(name, endings))
            return;
        StampedEntry e{name, KindOfAttributes(data.dwFileAttributes), {}};
        // The listing already brings times and size, so a file costs no further call. Folders and
        // other entries keep an empty stamp.
        if (e.kind == EntryKind::File) {
            e.stamp.modified = FileTimeNs(data.ftLastWriteTime);
            e.stamp.changed = e.stamp.modified;
            e.stamp.size = static_cast<qint64>((static_cast<quint64>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
        }
        entries->push_back(std::move(e));
    });
}

#else

namespace {

EntryKind KindOfMode(mode_t mode)
{
    if (S_ISDIR(mode))
        return EntryKind::Folder;
    if (S_ISREG(mode))
        return EntryKind::File;
    return EntryKind::Other;
}

FileOpenProblem ProblemOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return FileOpenProblem::None;
    return S_ISDIR(mode) ? FileOpenProblem::Folder : FileOpenProblem::NotAFile;
}

FileOpenProblem ProblemOfErrno(int error)
{
    switch (error) {
    case ENOENT:
    // Some part of the path is a file, so nothing can stand below it.
    case ENOTDIR:
        return FileOpenProblem::Missing;
    case ELOOP:
        return FileOpenProblem::LinkLoop;
    case EACCES:
    case EPERM:
        return FileOpenProblem::NoAccess;
    case EISDIR:
        return FileOpenProblem::Folder;
    case ENXIO:  // a socket, or a device with nothing behind it
    case ENODEV:
        return FileOpenProblem::NotAFile;
    default:
        return FileOpenProblem::Failed;
    }
}

}  // namespace

FileOpenProblem PlatformFileProblem(const QString& path)
{
    if (path.isEmpty())
        return FileOpenProblem::Missing;
    struct stat st;
    // stat follows links: a link to a file passes as one, and a link to nothing counts as Missing.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return ProblemOfErrno(errno);
    return ProblemOfMode(st.st_mode);
}

FileOpenProblem PlatformMadeFileProblem(const QString& path)
{
    if (path.isEmpty())
        return FileOpenProblem::None;
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    // lstat sees the link itself, where stat would report a dead link as a free name.
    if (::lstat(name.constData(), &st) != 0) {
        const int error = errno;
        return error == ENOENT || error == ENOTDIR ? FileOpenProblem::None : ProblemOfErrno(error);
    }
    if (!S_ISLNK(st.st_mode))
        return ProblemOfMode(st.st_mode);
    const FileOpenProblem behind = PlatformFileProblem(path);
    // The name is taken by a link whose target is not there; a file made through it would appear
    // at that other place, so this is told apart from a free name.
    return behind == FileOpenProblem::Missing ? FileOpenProblem::DeadLink : behind;
}

QString PlatformShortPath(const QString& path)
{
    // No short names here: the absolute path stands in for the short form.
    if (path.isEmpty())
        return QString();
    const QFileInfo info(path);
    // The empty text for a missing path matches the Windows branch.
    return info.exists() ? info.absoluteFilePath() : QString();
}

namespace {

EntryStamp StampOf(const struct stat& st)
{
    EntryStamp s;
    s.modified = static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    // This time also moves when content is written and the modified time is then set back, so it
    // shows changes that modified alone would miss.
    s.changed = static_cast<qint64>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
    s.size = S_ISDIR(st.st_mode) ? -1 : static_cast<qint64>(st.st_size);
    return s;
}

/// Whether a name (bytes of the system) ends with one of the endings (ASCII), without regard to case.
bool EndsWithOne(const char* name, size_t length, const std::vector<QByteArray>& endings)
{
    if (endings.empty())
        return true;
    for (const QByteArray& e : endings) {
        const size_t n = static_cast<size_t>(e.size());
        // The length is compared first: for the name "a" and the ending ".xml", 1 - 4 would wrap
        // around and point far outside the name.
        if (n <= length && strncasecmp(name + length - n, e.constData(), n) == 0)
            return true;
    }
    return false;
}

}  // namespace

bool PlatformEntryStamp(const QString& path, EntryStamp* stamp)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    *stamp = StampOf(st);
    return true;
}

bool PlatformListFolderStamped(const QString& folder, const QStringList& endings, std::vector<StampedEntry>* entries,
                               EntryStamp* folderStamp)
{
    entries->clear();
    const QByteArray path = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    // The stamp and the entries both come from this descriptor, so they belong to the same folder
    // even when its path is renamed in between. O_DIRECTORY refuses anything that is no folder.
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (folderStamp) {
        struct stat st;
        if (fstat(fd, &st) != 0) {
            ::close(fd);
            return false;
        }
        *folderStamp = StampOf(st);
    }
    // From here on dir owns fd and closedir closes it; only when fdopendir fails must fd be closed
    // by hand.
    DIR* dir = fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    std::vector<QByteArray> ends;
    for (const QString& e : endings)
        ends.push_back(QFile::encodeName(e));
    while (const dirent* e = readdir(dir)) {
        const char* n = e->d_name;
        // Skips just "." and "..": names such as ".a" or "..b" go on.
        if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')))
            continue;
        if (!EndsWithOne(n, strlen(n), ends))
            continue;
        StampedEntry entry{QFile::decodeName(n), EntryKind::Other, {}};
        struct stat st;
        // An entry known to be a folder costs no status call. The others are followed through
        // links, so a link to a folder becomes a Folder, and a dead link stays Other with an empty
        // stamp.
        if (e->d_type != DT_DIR && fstatat(fd, n, &st, 0) == 0) {
            entry.kind = KindOfMode(st.st_mode);
            if (entry.kind == EntryKind::File)
                entry.stamp = StampOf(st);
        } else if (e->d_type == DT_DIR) {
            entry.kind = EntryKind::Folder;
        }
        entries->push_back(std::move(entry));
    }
    closedir(dir);
    return true;
}

bool PlatformListFolder(const QString& folder, std::vector<FolderEntry>* entries, const QString& namePrefix)
{
    entries->clear();
    const QByteArray path = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    const QByteArray prefix = QFile::encodeName(namePrefix);
    DIR* dir = opendir(path.constData());
    if (!dir)
        return false;
    // Still belongs to dir: closedir closes it, and it must not be closed on its own.
    const int dirFd = dirfd(dir);
    while (const dirent* e = readdir(dir)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == '\0' || (n[1] == '.' && n[2] == '\0')))
            continue;
        if (!prefix.isEmpty() && std::strncmp(n, prefix.constData(), static_cast<size_t>(prefix.size())) != 0)
            continue;
        EntryKind kind;
        switch (e->d_type) {
        case DT_REG: kind = EntryKind::File; break;
        case DT_DIR: kind = EntryKind::Folder; break;
        case DT_LNK:
        case DT_UNKNOWN: {
            // Only links and file systems that do not tell the kind cost a status call.
            struct stat st;
            // Follows the link, so the entry gets the kind of what it leads to; a dead link is
            // Other.
            kind = fstatat(dirFd, n, &st, 0) == 0 ? KindOfMode(st.st_mode) : EntryKind::Other;
            break;
        }
        default: kind = EntryKind::Other; break;
        }
        entries->push_back({QFile::decodeName(n), kind});
    }
    closedir(dir);
    return true;
}

ReadOnlyFolder::~ReadOnlyFolder() { close(); }

bool ReadOnlyFolder::open(const QString& path)
{
    close();
    const QByteArray name = QFile::encodeName(path.isEmpty() ? QStringLiteral(".") : path);
    // The descriptor stays with this folder even when it is renamed later. An empty path opens the
    // current folder.
    fd_ = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0)
        return false;
    path_ = path;
    return true;
}

void ReadOnlyFolder::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    // Without this a second close, such as the destructor's, could close a number the system has
    // since given to another file.
    fd_ = -1;
    path_.clear();
}

bool ReadOnlyFolder::isOpen() const { return fd_ >= 0; }

ReadOnlyFile::~ReadOnlyFile() { close(); }

// Non-blocking, so that a pipe that took the place of a file does not wait for a writer.
constexpr int kReadOnlyFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// Takes over the descriptor: it is either kept in fd_ or closed here. It must be called straight
// on the result of the open, because for a negative fd it reads the errno that the open left.
bool ReadOnlyFile::adopt(int fd)
{
    if (fd < 0) {
        const int error = errno;
        problem_ = ProblemOfErrno(error);
        error_ = std::error_code(error, std::generic_category());
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        // Read before the close below, which may change errno.
        error_ = std::error_code(errno, std::generic_category());
        problem_ = FileOpenProblem::Failed;
        ::close(fd);
        return false;
    }
    // Judged on the open descriptor and not on the path, so the file checked is the very one that
    // is read, whatever takes its name meanwhile.
    problem_ = ProblemOfMode(st.st_mode);
    if (problem_ != FileOpenProblem::None) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    sizeWhenOpened_ = static_cast<long long>(st.st_size);
    return true;
}

bool ReadOnlyFile::open(const QString& path)
{
    close();
    if (path.isEmpty()) {
        problem_ = FileOpenProblem::Missing;
        return false;
    }
    return adopt(::open(QFile::encodeName(path).constData(), kReadOnlyFlags));
}

bool ReadOnlyFile::open(const ReadOnlyFolder& folder, const QString& name)
{
    close();
    if (folder.fd_ < 0 || name.isEmpty()) {
        problem_ = FileOpenProblem::Missing;
        return false;
    }
    // Looked up from the folder's descriptor, so the file is found even when the folder's path has
    // changed since.
    return adopt(::openat(folder.fd_, QFile::encodeName(name).constData(), kReadOnlyFlags));
}

long long ReadOnlyFile::read(char* data, long long size)
{
    if (fd_ < 0)
        return -1;
    for (;;) {
        const ssize_t got = ::read(fd_, data, static_cast<size_t>(size));
        // A signal came before any byte was read: nothing is lost, and the call is simply made
        // again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            error_ = std::error_code(errno, std::generic_category());
        return got;
    }
}

bool ReadOnlyFile::readAt(long long offset, char* data, long long size)
{
    if (fd_ < 0 || offset < 0 || size < 0)
        return false;
    while (size > 0) {
        // pread leaves the file position alone, so read() later goes on where it was. Of 100 bytes
        // at offset 50, a first answer of 60 leaves 40 to be read at offset 110.
        const ssize_t got = ::pread(fd_, data, static_cast<size_t>(size), static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        data += got;
        offset += got;
        size -= got;
    }
    return true;
}

// Asks the system anew each time, so for a file that grows it may differ from sizeWhenOpened_.
long long ReadOnlyFile::size() const
{
    struct stat st;
    if (fd_ < 0 || fstat(fd_, &st) != 0)
        return -1;
    return static_cast<long long>(st.st_size);
}

void ReadOnlyFile::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    sizeWhenOpened_ = -1;
    problem_ = FileOpenProblem::None;
    error_ = {};
}

bool ReadOnlyFile::isOpen() const { return fd_ >= 0; }

#endif

// Starts at the current position and counts from 0, so it belongs before any read() on the same
// open file.
bool ReadOnlyFile::readAll(QByteArray* bytes)
{
    // Straight into the array (no read buffer in between, whose fresh memory for every file of a long
    // run costs more than the read): up to the length seen at the open when it is known, else to the end.
    constexpr long long kStep = 64 * 1024;
    const long long length = sizeWhenOpened_;
    long long total = 0;
    bool whole = isOpen();
    while (whole) {
        // With a known length of 100000 and a first answer of 60000, the next round wants 40000
        // and the one after it 0, which ends the loop; bytes added to the file since the open are
        // left out.
        const long long want = length >= 0 ? length - total : kStep;
        if (want <= 0)
            break;
        // Grown before data() is asked for, since growing may move the array.
        bytes->resize(static_cast<qsizetype>(total + want));
        const long long got = read(bytes->data() + total, want);
        if (got < 0)
            whole = false;
        // An end reached early is no failure: whole stays true, and the array holds what was
        // there.
        if (got <= 0)
            break;
        total += got;
    }
    // Cuts off what the last round made too large. With an unknown length, 70000 bytes come as
    // 65536, 4464 and 0, and the array shrinks from 135536 to 70000.
    bytes->resize(static_cast<qsizetype>(total));
    if (!whole)
        problem_ = FileOpenProblem::Failed;
    return whole;
}

// After any failure bytes is empty, never half filled, even when the read broke off midway. The
// error is written only on failure.
FileOpenProblem PlatformReadRegularFile(const QString& path, QByteArray* bytes, std::error_code* error)
{
    bytes->clear();
    ReadOnlyFile file;
    if (file.open(path) && file.readAll(bytes))
        return FileOpenProblem::None;
    bytes->clear();
    if (error)
        *error = file.systemError();
    return file.problem();
}

namespace {

/// The name probe's format reads and writes nothing: no file carries its ending.
bool ReadNoSettings(QIODevice&, QSettings::SettingsMap&) { return false; }
bool WriteNoSettings(QIODevice&, const QSettings::SettingsMap&) { return false; }

}  // namespace

QString PlatformSettingsFile(const QString& organisation, const QString& application, bool systemScope)
{
#if defined(Q_OS_WIN) || defined(Q_OS_DARWIN)
    // Settings live in the registry or in a property list here, so there is no such file to name.
    Q_UNUSED(organisation);
    Q_UNUSED(application);
    Q_UNUSED(systemScope);
    return {};
#else
    // A settings object of a format of its own gives the name, with its own ending, in the folder
    // where the system's form keeps it (both follow the folder of the ini form); no file carries that
    // ending, so it opens nothing. The system's form is the ini text in a ".conf" file.
    static const QSettings::Format probe = QSettings::registerFormat(QStringLiteral("tormelle-name-probe"), ReadNoSettings,
                                                                     WriteNoSettings, Qt::CaseSensitive);
    // The format is registered once for the whole process, as QSettings has room for only a few;
    // with none left the answer is an empty text.
    if (probe == QSettings::InvalidFormat)
        return {};
    const QSettings named(probe, systemScope ? QSettings::SystemScope : QSettings::UserScope, organisation, application);
    const QFileInfo file(named.fileName());
    // Only the last ending is taken off, so a dot in the application's name survives: "Tool.v2"
    // with the probe's ending becomes "Tool.v2.conf".
    return file.absolutePath() + QLatin1Char('/') + file.completeBaseName() + QStringLiteral(".conf");
#endif
}

}  // namespace tormelle
