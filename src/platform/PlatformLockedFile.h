#pragma once
// A file held for one process alone while it is open: on Windows opened without sharing, elsewhere
// with a POSIX write lock over the whole file (fcntl). A file that another process holds this way
// cannot be opened. Reads and writes go to explicit positions; nothing is buffered.

#include <QString>
#include <cstdint>

namespace tormelle {

class PlatformLockedFile {
public:
    /// How open() went.
    enum OpenResult {
        kOpened,   ///< an existing file, now held
        kCreated,  ///< the file did not exist and was created empty, now held
        kFailed,   ///< missing folder, no access, not a regular file, or held by another process
    };

    PlatformLockedFile() = default;
    ~PlatformLockedFile();
    PlatformLockedFile(const PlatformLockedFile&) = delete;
    PlatformLockedFile& operator=(const PlatformLockedFile&) = delete;

    /// Opens the file for reading and writing, creating it when missing.
    OpenResult open(const QString& path);
    bool isOpen() const;
    /// Size in bytes; -1 when unknown.
    int64_t size() const;
    /// Reads up to len bytes at pos; the number read (less at the end of the file), -1 on an error.
    int64_t readAt(int64_t pos, char* data, int64_t len) const;
    /// Writes all len bytes at pos; false when any could not be written.
    bool writeAt(int64_t pos, const char* data, int64_t len);
    /// Sets the file's size (longer: the new bytes are zeros).
    bool resize(int64_t size);
    /// Puts what was written on the disk.
    bool sync();
    /// Releases the lock and closes the file.
    void close();

private:
#ifdef Q_OS_WIN
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

}  // namespace tormelle
