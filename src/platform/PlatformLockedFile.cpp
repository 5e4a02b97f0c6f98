/*
 * Holds one file through a Win32 handle or a POSIX descriptor, whichever the platform compiles in.
 * open() first closes what was held, tries the existing file, creates it only when it is missing,
 * and stores the handle once every check has passed, so a failed open leaves the object closed.
 * Reads and writes carry their own position and loop over partial transfers, so they do not depend
 * on where the handle stands. close() resets the member, which lets open() and the destructor call
 * it at any time.
 */
#include "platform/PlatformLockedFile.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <algorithm>
#include <string>
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tormelle {

PlatformLockedFile::~PlatformLockedFile() { close(); }

#ifdef Q_OS_WIN

namespace {
HANDLE H(void* h) { return static_cast<HANDLE>(h); }
}  // namespace

PlatformLockedFile::OpenResult PlatformLockedFile::open(const QString& path)
{
    close();
    const std::wstring name = path.toStdWString();
    // Share mode 0 makes other attempts to open the file fail for as long as this handle lives.
    HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    OpenResult result = kOpened;
    // Only a missing file leads to creation; a missing folder or a file in use is another error
    // and ends in kFailed.
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND) {
        // CREATE_NEW fails if the file has appeared since the first try, so kCreated is reported
        // only for a file made here.
        h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                        nullptr);
        result = kCreated;
    }
    if (h == INVALID_HANDLE_VALUE)
        return kFailed;
    // CreateFileW also opens devices and pipes, which have no size or positions to work with.
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return kFailed;
    }
    handle_ = h;
    return result;
}

bool PlatformLockedFile::isOpen() const { return handle_ != nullptr; }

int64_t PlatformLockedFile::size() const
{
    LARGE_INTEGER s;
    if (!handle_ || !GetFileSizeEx(H(handle_), &s))
        return -1;
    return s.QuadPart;
}

int64_t PlatformLockedFile::readAt(int64_t pos, char* data, int64_t len) const
{
    int64_t done = 0;
    while (done < len) {
        OVERLAPPED at{};
        const uint64_t p = static_cast<uint64_t>(pos + done);
        // The 64-bit position goes in as two halves: 0x140000000 (5 GiB) gives Offset 0x40000000
        // and OffsetHigh 1.
        at.Offset = static_cast<DWORD>(p);
        at.OffsetHigh = static_cast<DWORD>(p >> 32);
        DWORD got = 0;
        // ReadFile counts in 32 bits, so one call asks for at most 1 GiB and the loop fetches the
        // rest.
        const DWORD want = static_cast<DWORD>(std::min<int64_t>(len - done, 1 << 30));
        // A read that starts at or past the end fails with ERROR_HANDLE_EOF here; that is a short
        // read, not an error.
        if (!ReadFile(H(handle_), data + done, want, &got, &at))
            return GetLastError() == ERROR_HANDLE_EOF ? done : -1;
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

bool PlatformLockedFile::writeAt(int64_t pos, const char* data, int64_t len)
{
    int64_t done = 0;
    while (done < len) {
        OVERLAPPED at{};
        const uint64_t p = static_cast<uint64_t>(pos + done);
        at.Offset = static_cast<DWORD>(p);
        at.OffsetHigh = static_cast<DWORD>(p >> 32);
        DWORD put = 0;
        const DWORD want = static_cast<DWORD>(std::min<int64_t>(len - done, 1 << 30));
        // A write that puts nothing counts as a failure, since the loop would otherwise never end.
        if (!WriteFile(H(handle_), data + done, want, &put, &at) || put == 0)
            return false;
        done += put;
    }
    return true;
}

bool PlatformLockedFile::resize(int64_t size)
{
    LARGE_INTEGER to;
    to.QuadPart = size;
    // SetEndOfFile cuts or extends at the file pointer, so the pointer has to be moved first.
    return handle_ && SetFilePointerEx(H(handle_), to, nullptr, FILE_BEGIN) && SetEndOfFile(H(handle_));
}

bool PlatformLockedFile::sync() { return handle_ && FlushFileBuffers(H(handle_)); }

void PlatformLockedFile::close()
{
    if (handle_)
        CloseHandle(H(handle_));
    handle_ = nullptr;
}

#else

PlatformLockedFile::OpenResult PlatformLockedFile::open(const QString& path)
{
    close();
    const QByteArray name = QFile::encodeName(path);
    OpenResult result = kOpened;
    // The file's type is known only after opening: O_NONBLOCK keeps a device from stalling the
    // call, and O_NOCTTY keeps a terminal from becoming the controlling one.
    int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        result = kCreated;
    }
    if (fd < 0)
        return kFailed;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return kFailed;
    }
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // the whole file, however long it grows
    // F_SETLK returns at once when another process holds a lock, instead of waiting. The lock
    // belongs to the process: closing any other descriptor of this file in it drops the lock too.
    if (fcntl(fd, F_SETLK, &lock) != 0) {
        ::close(fd);
        return kFailed;
    }
    fd_ = fd;
    return result;
}

bool PlatformLockedFile::isOpen() const { return fd_ >= 0; }

int64_t PlatformLockedFile::size() const
{
    struct stat st {};
    if (fd_ < 0 || fstat(fd_, &st) != 0)
        return -1;
    return st.st_size;
}

int64_t PlatformLockedFile::readAt(int64_t pos, char* data, int64_t len) const
{
    int64_t done = 0;
    while (done < len) {
        const ssize_t got = ::pread(fd_, data + done, static_cast<size_t>(len - done), pos + done);
        if (got < 0) {
            // A signal interrupted the call before any byte was moved, so the same position is
            // tried again.
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

bool PlatformLockedFile::writeAt(int64_t pos, const char* data, int64_t len)
{
    int64_t done = 0;
    while (done < len) {
        const ssize_t put = ::pwrite(fd_, data + done, static_cast<size_t>(len - done), pos + done);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (put == 0)
            return false;
        done += put;
    }
    return true;
}

bool PlatformLockedFile::resize(int64_t size)
{
    while (fd_ >= 0) {
        if (::ftruncate(fd_, size) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
    return false;
}

// fdatasync writes the data and the metadata needed to read it back, such as a new size, but may
// leave out the timestamps.
bool PlatformLockedFile::sync() { return fd_ >= 0 && ::fdatasync(fd_) == 0; }

void PlatformLockedFile::close()
{
    if (fd_ >= 0)
        ::close(fd_);  // closing drops the record lock
    fd_ = -1;
}

#endif

}  // namespace tormelle
