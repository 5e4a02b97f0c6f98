#include "common/NotAFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tormelle::test {

const std::vector<NotAFileCase>& NotAFileCases()
{
    static const std::vector<NotAFileCase> cases = {
        {"a folder", NotAFileKind::Folder, FileOpenProblem::Folder},
        {"a pipe", NotAFileKind::Fifo, FileOpenProblem::NotAFile},
        {"a link loop", NotAFileKind::LinkLoop, FileOpenProblem::LinkLoop},
        {"a device", NotAFileKind::Device, FileOpenProblem::NotAFile},
    };
    return cases;
}

const char* NotAFileName(NotAFileKind kind)
{
    switch (kind) {
    case NotAFileKind::Folder: return "Folder";
    case NotAFileKind::Fifo: return "Fifo";
    case NotAFileKind::LinkLoop: return "LinkLoop";
    case NotAFileKind::Device: return "Device";
    }
    return "";
}

namespace {

void RemoveWhatIsThere(const QString& path)
{
    const QFileInfo info(path);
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
        const QByteArray other = name + ".loop";
        ::unlink(other.constData());
        return ::symlink(other.constData(), name.constData()) == 0 && ::symlink(name.constData(), other.constData()) == 0;
    }
    case NotAFileKind::Device: return ::symlink("/dev/zero", name.constData()) == 0;
    }
    return false;
#endif
}

FifoWatch::FifoWatch(const QString& path, int deadlineSeconds) : path_(QFile::encodeName(path))
{
    thread_ = std::thread([this, deadlineSeconds] {
        std::unique_lock<std::mutex> lock(mutex_);
        if (stop_.wait_for(lock, std::chrono::seconds(deadlineSeconds), [this] { return stopping_; }))
            return;
        while (!stopping_) {
#ifndef Q_OS_WIN
            // Opening for writing without waiting succeeds only while a reader holds the pipe open.
            const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                waited_ = true;
                ::close(fd);
            }
#endif
            stop_.wait_for(lock, std::chrono::milliseconds(50), [this] { return stopping_; });
        }
    });
}

FifoWatch::~FifoWatch()
{
    {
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
    watch_.reset();
    RemoveWhatIsThere(path_);
    QFile::remove(path_ + QStringLiteral(".loop"));
}

QByteArray CutFileBytes(const QByteArray& bytes, double fraction)
{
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
    qsizetype begin = bytes.startsWith(head) ? 0 : bytes.indexOf("\n" + head);
    if (begin < 0)
        return bytes;
    if (begin > 0)
        ++begin;
    qsizetype end = bytes.indexOf("\n[", begin);
    end = end < 0 ? bytes.size() : end + 1;
    QByteArray moved = bytes.mid(begin, end - begin);
    if (!moved.endsWith('\n'))
        moved += "\r\n";
    QByteArray rest = bytes.left(begin) + bytes.mid(end);
    if (!rest.endsWith('\n'))
        rest += "\r\n";
    return rest + moved;
}

}  // namespace tormelle::test
