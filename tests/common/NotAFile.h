#pragma once
// What a test puts where the program expects a file it reads: a folder, a pipe (FIFO), a link loop, a
// socket; and the damage a reader's content can carry: a file cut short, text after the checksum. For
// the tables of cases over every reader. (A device stands in only where nothing is written: a save that
// follows a link to a device would put a plain file in the device's place.)

#include "platform/PlatformFiles.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace tormelle::test {

/// What stands in a file's place.
enum class NotAFileKind {
    Folder,    ///< an empty folder
    Fifo,      ///< a pipe without a writer: an open that waits for one never returns
    LinkLoop,  ///< a link to a link to the first
    Socket,    ///< a local socket's file: no file to open at all
    DeviceLink,  ///< a link to the system's endless device of zero bytes (for tests that write nothing)
    DeadLink,    ///< a link to a name nothing carries
};

struct NotAFileCase {
    const char* what;
    NotAFileKind kind;
    FileOpenProblem problem;  ///< what the opener finds
};

/// Every kind but the device link, with what the opener finds.
const std::vector<NotAFileCase>& NotAFileCases();
/// The link to a device, for the tests of readers that write nothing.
NotAFileCase DeviceLinkCase();
/// What stands where a lock or a database makes a file at its own name and reads one it finds there:
/// every kind of NotAFileCases, and a link to nothing, each with what PlatformMadeFileProblem finds.
const std::vector<NotAFileCase>& MadeFileCases();
/// gtest's name of a case ("Folder", "Fifo", …).
const char* NotAFileName(NotAFileKind kind);

/// Puts a thing of that kind at path, in place of whatever was there (the folder above is made);
/// false when it cannot be made. A pipe is watched (FifoWatch) while the case lives: see below.
bool MakeNotAFile(const QString& path, NotAFileKind kind);

/// Watches a pipe that stands in a file's place while it lives. A reader that opens the pipe and waits
/// for a writer (or a writer that waits for a reader) would hang the test for good: once the generous
/// deadline has passed, the watch opens the pipe for writing and then for reading, which lets such a
/// reader or writer go on, and remembers it (waited()). One that opens no pipe, or opens it without
/// waiting, is never released, and the case ends long before.
class FifoWatch {
public:
    explicit FifoWatch(const QString& path, int deadlineSeconds = 30);
    ~FifoWatch();
    FifoWatch(const FifoWatch&) = delete;
    FifoWatch& operator=(const FifoWatch&) = delete;
    /// Whether a reader or writer held the pipe open past the deadline (it waited for the other end).
    bool waited() const { return waited_.load(); }

private:
    QByteArray path_;
    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopping_ = false;
    std::atomic<bool> waited_{false};
    std::thread thread_;
};

/// A thing of that kind at path for the life of the object, a pipe watched.
class NotAFile {
public:
    NotAFile(const QString& path, NotAFileKind kind);
    ~NotAFile();
    NotAFile(const NotAFile&) = delete;
    NotAFile& operator=(const NotAFile&) = delete;
    bool made() const { return made_; }
    /// Whether a reader waited on the pipe (always false for other kinds).
    bool readerWaited() const { return watch_ && watch_->waited(); }

private:
    QString path_;
    bool made_ = false;
    std::unique_ptr<FifoWatch> watch_;
};

/// The bytes of a file cut at a fraction of its length (in the middle of a line, as a full disk or a
/// failed copy leaves it).
QByteArray CutFileBytes(const QByteArray& bytes, double fraction = 0.5);
/// A checksummed file with text after its checksum value: `tail` appended behind the value's line.
QByteArray WithTextAfterChecksum(const QByteArray& bytes, const QByteArray& tail);
/// A checksummed file with one of its sections moved behind the checksum section, the checksum made
/// anew for the text before it (so it fits what it covers, and does not cover the moved section); the
/// bytes unchanged when the section is missing.
QByteArray WithSectionBehindChecksum(const QByteArray& bytes, const QByteArray& section);

}  // namespace tormelle::test
