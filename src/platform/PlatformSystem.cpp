/*
 * Gives facts about the machine and its processes and adjusts this process's priority and memory.
 * Outside Windows the memory and processor figures take two steps: a Platform function reads the
 * /proc file, and a ParseLinux function works on the bytes alone. On Windows the same functions
 * ask the Win32 API or the registry. A /proc file that cannot be opened counts as empty or is
 * passed over, so callers get zeros, an empty text or a shorter list instead of an error.
 */
#include "platform/PlatformSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#ifdef Q_OS_WIN
#include <windows.h>
#include <tlhelp32.h>
#else
#include <cerrno>
#include <csignal>
#include <limits>
#include <sys/resource.h>
#include <sys/types.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace tormelle {

namespace {

/// The number of kB after "Key:" in a /proc text, converted to bytes; -1 when the key is missing.
int64_t ProcKilobytes(const QByteArray& text, const QByteArray& key)
{
    const QByteArray head = key + ':';
    qsizetype pos = 0;
    while ((pos = text.indexOf(head, pos)) >= 0) {
        // The key counts only at the start of a line; otherwise "Cached:" would also be found
        // inside "SwapCached:".
        if (pos == 0 || text.at(pos - 1) == '\n') {
            qsizetype end = text.indexOf('\n', pos);
            if (end < 0)
                end = text.size();
            // For "MemTotal:   16384 kB" this leaves "16384 kB", the split takes "16384", and the
            // result is 16777216 bytes.
            const QByteArray value = text.mid(pos + head.size(), end - pos - head.size()).trimmed();
            const QByteArray number = value.split(' ').value(0);
            bool ok = false;
            const qlonglong kb = number.toLongLong(&ok);
            return ok ? static_cast<int64_t>(kb) * 1024 : -1;
        }
        pos += head.size();
    }
    return -1;
}

// Turns the -1 of a missing key into 0, so that it can go into sums and unsigned fields.
uint64_t NonNegative(int64_t value) { return value > 0 ? static_cast<uint64_t>(value) : 0; }

}  // namespace

MemoryStatus ParseLinuxMemoryStatus(const QByteArray& meminfo, const QByteArray& selfStatus, uint64_t addressSpace)
{
    MemoryStatus s;
    s.totalPhys = NonNegative(ProcKilobytes(meminfo, "MemTotal"));
    // The kernel's own estimate is preferred, even when it is 0. Only when the line is missing do
    // free memory, buffers and cache together stand in for it.
    const int64_t available = ProcKilobytes(meminfo, "MemAvailable");
    if (available >= 0)
        s.availPhys = NonNegative(available);
    else
        s.availPhys = NonNegative(ProcKilobytes(meminfo, "MemFree")) + NonNegative(ProcKilobytes(meminfo, "Buffers"))
            + NonNegative(ProcKilobytes(meminfo, "Cached"));
    // Capped so that the unsigned difference in the load below cannot wrap round.
    if (s.availPhys > s.totalPhys)
        s.availPhys = s.totalPhys;
    s.totalPageFile = NonNegative(ProcKilobytes(meminfo, "SwapTotal"));
    s.availPageFile = std::min(NonNegative(ProcKilobytes(meminfo, "SwapFree")), s.totalPageFile);
    // Half the total is added to round to the nearest percent: with 3 parts in all and 1
    // available, (200 + 1) / 3 gives 67. Without a total there is nothing to divide by.
    if (s.totalPhys > 0)
        s.memoryLoad = static_cast<uint32_t>(((s.totalPhys - s.availPhys) * 100 + s.totalPhys / 2) / s.totalPhys);
    s.totalVirtual = addressSpace;
    // A missing VmSize counts as 0, which leaves the whole address space available.
    const uint64_t used = NonNegative(ProcKilobytes(selfStatus, "VmSize"));
    s.availVirtual = used < addressSpace ? addressSpace - used : 0;
    return s;
}

QString ParseLinuxProcessorName(const QByteArray& cpuinfo)
{
    const QList<QByteArray> lines = cpuinfo.split('\n');
    // The outer loop runs over the keys, so a later key is used only when no line of the whole
    // text gives a name under an earlier one.
    for (const char* key : {"model name", "Hardware", "cpu model"}) {
        for (const QByteArray& line : lines) {
            const qsizetype colon = line.indexOf(':');
            if (colon < 0 || line.left(colon).trimmed() != key)
                continue;
            const QString name = QString::fromUtf8(line.mid(colon + 1)).simplified();
            if (!name.isEmpty())
                return name;
        }
    }
    return {};
}

#ifdef Q_OS_WIN

QString PlatformProcessorName()
{
    const QSettings key(QStringLiteral("HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0"),
                        QSettings::NativeFormat);
    return key.value(QStringLiteral("ProcessorNameString")).toString().simplified();
}

MemoryStatus PlatformMemoryStatus()
{
    MemoryStatus s;
    MEMORYSTATUSEX m;
    // The call reads the structure's size from this field and fails when it is not set.
    m.dwLength = sizeof(m);
    if (GlobalMemoryStatusEx(&m)) {
        s.memoryLoad = m.dwMemoryLoad;
        s.totalPhys = m.ullTotalPhys;
        s.availPhys = m.ullAvailPhys;
        s.totalPageFile = m.ullTotalPageFile;
        s.availPageFile = m.ullAvailPageFile;
        s.totalVirtual = m.ullTotalVirtual;
        s.availVirtual = m.ullAvailVirtual;
    }
    return s;
}

QStringList PlatformProcessFileNames()
{
    QStringList names;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return names;
    PROCESSENTRY32W entry;
    // Process32FirstW also requires the size to be filled in beforehand.
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        names.append(QString::fromWCharArray(entry.szExeFile));
    CloseHandle(snapshot);
    return names;
}

QString PlatformExecutableSuffix() { return QStringLiteral(".exe"); }

bool PlatformProcessRunning(qint64 pid)
{
    if (pid <= 0)
        return false;
    // The limited right is enough to ask for the exit code, and is granted for more processes than
    // full query access.
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED;  // there, but another user's
    DWORD code = 0;
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}

#else

QString PlatformProcessorName()
{
    QFile f(QStringLiteral("/proc/cpuinfo"));
    return f.open(QIODevice::ReadOnly) ? ParseLinuxProcessorName(f.readAll()) : QString();
}

MemoryStatus PlatformMemoryStatus()
{
    auto readAll = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // The user address space of a 64-bit process (47 bits on the usual 64-bit systems).
    const uint64_t addressSpace = sizeof(void*) >= 8 ? (uint64_t{1} << 47) : (uint64_t{3} << 30);
    return ParseLinuxMemoryStatus(readAll(QStringLiteral("/proc/meminfo")), readAll(QStringLiteral("/proc/self/status")),
                                  addressSpace);
}

bool PlatformProcessRunning(qint64 pid)
{
    // To kill(), 0 and negative numbers mean process groups, and a number too large for pid_t
    // would be cut down to another process's id.
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    // Signal 0 only asks: a process of another user is there too (no permission to signal it).
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

QStringList PlatformProcessFileNames()
{
    QStringList names;
    const QDir proc(QStringLiteral("/proc"));
    const QStringList entries = proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : entries) {
        // Among the folders of /proc, those with a number for a name are the processes.
        bool isPid = false;
        pid.toLongLong(&isPid);
        if (!isPid)
            continue;
        const QString base = QStringLiteral("/proc/") + pid;
        // The executable's own name; other users' processes only show their command line.
        QString name = QFileInfo(base + QStringLiteral("/exe")).symLinkTarget();
        if (name.isEmpty()) {
            QFile cmdline(base + QStringLiteral("/cmdline"));
            if (cmdline.open(QIODevice::ReadOnly))
                name = QString::fromLocal8Bit(cmdline.readAll().split('\0').value(0));
        }
        // Kernel threads have neither an executable nor a command line; comm still holds their
        // short name.
        if (name.isEmpty()) {
            QFile comm(base + QStringLiteral("/comm"));
            if (comm.open(QIODevice::ReadOnly))
                name = QString::fromLocal8Bit(comm.readAll().trimmed());
        }
        // A process that ended after the folder was listed gives no name and is left out. Several
        // processes of one program give the name several times.
        if (!name.isEmpty())
            names.append(QFileInfo(name).fileName());
    }
    return names;
}

QString PlatformExecutableSuffix() { return QString(); }

#endif

double PlatformThreadCpuSeconds()
{
#ifdef Q_OS_WIN
    FILETIME created, exited, kernel, user;
    if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user))
        return 0;
    const auto ticks = [](const FILETIME& t) {
        // The two 32-bit halves form a count of 100 ns steps, hence the division by 1e7: 15000000
        // steps are 1.5 seconds.
        return static_cast<double>((static_cast<quint64>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
    };
    return (ticks(kernel) + ticks(user)) / 1e7;
#else
    rusage usage{};
    if (getrusage(RUSAGE_THREAD, &usage) != 0)
        return 0;
    // Seconds and microseconds are summed apart, so the microseconds may exceed a million: 1 s
    // 600000 µs user and 0 s 700000 µs system time give 1 + 1.3 = 2.3.
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
#endif
}

void PlatformSetPriority(ProcessPriority process, ThreadPriority thread)
{
#ifdef Q_OS_WIN
    const DWORD processClass = process == ProcessPriority::High ? HIGH_PRIORITY_CLASS
        : process == ProcessPriority::Idle                      ? IDLE_PRIORITY_CLASS
                                                                : NORMAL_PRIORITY_CLASS;
    const int threadLevel = thread == ThreadPriority::AboveNormal ? THREAD_PRIORITY_ABOVE_NORMAL
        : thread == ThreadPriority::BelowNormal                   ? THREAD_PRIORITY_BELOW_NORMAL
                                                                  : THREAD_PRIORITY_NORMAL;
    SetPriorityClass(GetCurrentProcess(), processClass);
    SetThreadPriority(GetCurrentThread(), threadLevel);
#else
    // One thread: the process's nice value carries both. Raising it needs rights; a refusal is ignored.
    int nice = process == ProcessPriority::High ? -10 : process == ProcessPriority::Idle ? 19 : 0;
    // The thread's wish shifts the process's value: High with AboveNormal gives -12. Idle with
    // BelowNormal stays at 19, the weakest nice value there is.
    if (thread == ThreadPriority::AboveNormal)
        nice -= 2;
    else if (thread == ThreadPriority::BelowNormal && nice < 19)
        nice += 1;
    setpriority(PRIO_PROCESS, 0, nice);
#endif
}

// Works on the calling thread, so it has to be called from the very thread that is to be lowered.
// On systems other than Windows and Linux it does nothing.
void PlatformLowerThisThread()
{
#ifdef Q_OS_WIN
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST);
#elif defined(Q_OS_LINUX)
    // On Linux a nice value is each thread's own: the thread's id names it alone.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 19);
#endif
}

void PlatformReleaseFreeMemory()
{
#if defined(__GLIBC__)
    // Returns free heap pages to the system; the argument 0 asks to keep no spare room at the top
    // of the heap. With other C libraries the function is empty.
    malloc_trim(0);
#endif
}

}  // namespace tormelle
