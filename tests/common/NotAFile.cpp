/*
 * Puts things other than a plain file at a path and damages checksummed content, so that tests can
 * see how a reader copes. The tables pair a kind with the problem expected of it. A NotAFile makes
 * the kind at its path and, for a pipe, starts a FifoWatch, whose thread sleeps until its deadline
 * and then opens both ends. That thread shares a stop flag with the destructor under a mutex and
 * reports through an atomic flag. The last three functions work on bytes in memory alone. On
 * Windows nothing is made and MakeNotAFile returns false.
 */
#include "common/NotAFile.h"

#include "settings/modChecksum.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>

#ifndef Q_OS_WIN
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace tormelle::test {

const std::vector<NotAFileCase>& NotAFileCases()
{
    static const std::vector<NotAFileCase> cases = {
        {"a folder", NotAFileKind::Folder, FileOpenProblem::Folder},
        {"a pipe", NotAFileKind::Fifo, FileOpenProblem::NotAFile},
        {"a link loop", NotAFileKind::LinkLoop, FileOpenProblem::LinkLoop},
        {"a socket", NotAFileKind::Socket, FileOpenProblem::NotAFile},
    };
    return cases;
}

const std::vector<NotAFileCase>& MadeFileCases()
{
    // Built once from a copy of the shared table, so a kind added to NotAFileCases turns up here
    // too.
    static const std::vector<NotAFileCase> cases = [] {
        std::vector<NotAFileCase> made = NotAFileCases();
        made.push_back({"a link to nothing", NotAFileKind::DeadLink, FileOpenProblem::DeadLink});
        return made;
    }();
    return cases;
}

NotAFileCase DeviceLinkCase() { return {"a link to a device", NotAFileKind::DeviceLink, FileOpenProblem::NotAFile}; }

const char* NotAFileName(NotAFileKind kind)
{
    switch (kind) {
    case NotAFileKind::Folder: return "Folder";
    case NotAFileKind::Fifo: return "Fifo";
    case NotAFileKind::LinkLoop: return "LinkLoop";
    case NotAFileKind::Socket: return "Socket";
    case NotAFileKind::DeviceLink: return "DeviceLink";
    case NotAFileKind::DeadLink: return "DeadLink";
    }
    return "";
}

namespace {

void RemoveWhatIsThere(const QString& path)
{
    const QFileInfo info(path);
    // isDir() follows links, so a link to a folder needs the second test: without it the target's
    // content would be deleted instead of the link.
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

}  // namespace

bool MakeNotAFile(const QString& path, NotAFileKind kind)
{
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    Q_UNUSED(kind);
    return false;
#else
    RemoveWhatIsThere(path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
    case NotAFileKind::Folder: return QDir().mkpath(path);
    case NotAFileKind::Fifo: return ::mkfifo(name.constData(), 0600) == 0;
    case NotAFileKind::LinkLoop: {
        // The name points to name.loop and that points back, so resolving either never ends. A
        // leftover name.loop goes first, because symlink fails on a name that is taken.
        const QByteArray other = name + ".loop";
        ::unlink(other.constData());
        return ::symlink(other.constData(), name.constData()) == 0 && ::symlink(name.constData(), other.constData()) == 0;
    }
    case NotAFileKind::Socket: {
        // Bound under a short name (a socket's name has little room) and moved into place.
        static int serial = 0;
        // The process id keeps test programs running side by side apart, the serial the calls
        // within one process.
        const QByteArray shortName =
            QFile::encodeName(QDir::tempPath() + QStringLiteral("/naf-%1-%2").arg(::getpid()).arg(++serial));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // A name as long as the field is refused too: the address was zeroed, and its last byte
        // must stay as the terminating zero.
        if (shortName.size() >= static_cast<qsizetype>(sizeof address.sun_path))
            return false;
        std::memcpy(address.sun_path, shortName.constData(), static_cast<size_t>(shortName.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0)
            return false;
        // bind creates the socket's file, which outlives the descriptor closed next.
        const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        // rename works only within one file system, so the result is false where the temporary
        // folder lies on another one than path.
        return bound && ::rename(shortName.constData(), name.constData()) == 0;
    }
    case NotAFileKind::DeviceLink: return ::symlink("/dev/zero", name.constData()) == 0;
    case NotAFileKind::DeadLink: {
        // The target's name is cleared first, since a file left there would make this a working
        // link.
        const QByteArray nothing = name + ".nothing";
        ::unlink(nothing.constData());
        return ::symlink(nothing.constData(), name.constData()) == 0;
    }
    }
    return false;
#endif
}

FifoWatch::FifoWatch(const QString& path, int deadlineSeconds) : path_(QFile::encodeName(path))
{
    // The thread starts in the body, when the mutex, the condition and the flags it uses are all
    // built.
    thread_ = std::thread([this, deadlineSeconds] {
        std::unique_lock<std::mutex> lock(mutex_);
        // True means the watch was stopped before the deadline: the thread ends without touching
        // the pipe, and waited() stays false.
        if (stop_.wait_for(lock, std::chrono::seconds(deadlineSeconds), [this] { return stopping_; }))
            return;
#ifndef Q_OS_WIN
        int reader = -1;
#endif
        // The mutex is held through a round and given up only in the waits, so the opens and the
        // read must not block: the destructor needs the mutex to stop the thread.
        while (!stopping_) {
#ifndef Q_OS_WIN
            // Opening for writing without waiting succeeds only while a reader holds the pipe open
            // (as long as the watch holds no read end of its own).
            if (reader < 0) {
                // Without a reader this open fails and the next round tries again. With one, the
                // open and the close let a blocked reader go on, and it then reads the end of the
                // file.
                const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    waited_ = true;
                    ::close(fd);
                }
            }
            // A read end lets a writer that waits for a reader go on; it is held until the watch
            // ends (a writer whose reader went would be killed by the broken pipe). A read finds the
            // end at once where no writer holds the pipe open, and nothing yet where one does.
            if (reader < 0)
                reader = ::open(path_.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (reader >= 0) {
                char bytes[4096];
                const auto got = ::read(reader, bytes, sizeof bytes);
                // A result of 0 means no writer, so it does not count. EAGAIN means a writer has
                // the pipe open but has sent nothing yet.
                if (got > 0 || (got < 0 && errno == EAGAIN))
                    waited_ = true;
            }
#endif
            stop_.wait_for(lock, std::chrono::milliseconds(50), [this] { return stopping_; });
        }
#ifndef Q_OS_WIN
        if (reader >= 0)
            ::close(reader);
#endif
    });
}

FifoWatch::~FifoWatch()
{
    {
        // Set under the mutex, so that the change cannot fall between the thread's test of the
        // flag and its sleep, where the wake-up would be lost.
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    stop_.notify_all();
    thread_.join();
}

NotAFile::NotAFile(const QString& path, NotAFileKind kind) : path_(path), made_(MakeNotAFile(path, kind))
{
    if (made_ && kind == NotAFileKind::Fifo)
        watch_ = std::make_unique<FifoWatch>(path);
}

NotAFile::~NotAFile()
{
    // The watch ends first, so its thread is joined before the pipe it opens by name is removed.
    watch_.reset();
    RemoveWhatIsThere(path_);
    QFile::remove(path_ + QStringLiteral(".loop"));
}

QByteArray CutFileBytes(const QByteArray& bytes, double fraction)
{
    // "ab\r\ncd\r\n" has 8 bytes, so one half cuts at 4, right after a line end; the loop steps
    // back to 2 and leaves "ab". It stops at 1, and empty input stays empty.
    qsizetype at = static_cast<qsizetype>(static_cast<double>(bytes.size()) * fraction);
    // In the middle of a line: not right after a line end.
    while (at > 1 && (bytes.at(at - 1) == '\n' || bytes.at(at - 1) == '\r'))
        --at;
    return bytes.left(at);
}

QByteArray WithTextAfterChecksum(const QByteArray& bytes, const QByteArray& tail)
{
    return bytes + (bytes.endsWith('\n') ? QByteArray() : QByteArray("\r\n")) + tail;
}

QByteArray WithSectionBehindChecksum(const QByteArray& bytes, const QByteArray& section)
{
    const QByteArray head = '[' + section + ']';
    // The header counts only at the start of a line, so the same text within a value is not taken
    // for the section.
    qsizetype begin = bytes.startsWith(head) ? 0 : bytes.indexOf("\n" + head);
    if (begin < 0)
        return bytes;
    if (begin > 0)
        ++begin;
    // The section runs to the next line that begins with a bracket, or to the end of the bytes.
    // The line end before that bracket moves along: in "[A]\r\nx=1\r\n[B]" it is at 9, so A takes
    // the first 10 bytes.
    qsizetype end = bytes.indexOf("\n[", begin);
    end = end < 0 ? bytes.size() : end + 1;
    QByteArray moved = bytes.mid(begin, end - begin);
    if (!moved.endsWith('\n'))
        moved += "\r\n";
    QByteArray rest = bytes.left(begin) + bytes.mid(end);
    // The checksum made anew for the text before it, as one who moves a section would do: it fits
    // what it covers.
    const qsizetype security = rest.indexOf("[SECURITY32]");
    const qsizetype value = security < 0 ? -1 : rest.indexOf("Value=", security);
    if (value >= 0) {
        // Skips the 6 characters of "Value=" and then the digits, so only the old number is
        // replaced, whatever its length, and the line end stays.
        qsizetype valueEnd = value + 6;
        while (valueEnd < rest.size() && rest.at(valueEnd) >= '0' && rest.at(valueEnd) <= '9')
            ++valueEnd;
        rest.replace(value + 6, valueEnd - value - 6,
                     QByteArray::number(ChecksumCrc16(ChecksumCoveredBytes(rest.left(security)))));
    }
    // The moved header must begin a line of its own, or it would not be read as a section.
    if (!rest.endsWith('\n'))
        rest += "\r\n";
    return rest + moved;
}

}  // namespace tormelle::test
