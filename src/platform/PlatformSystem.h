#pragma once
// What only one operating system has, behind one small interface: the memory status, the processor's
// name and the list of running processes. The Windows branches live in the .cpp file of this folder only.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace tormelle {

/// The system's memory figures, all byte counts 64-bit.
struct MemoryStatus {
    uint32_t memoryLoad = 0;     ///< physical memory in use [%]
    uint64_t totalPhys = 0;      ///< total physical memory [bytes]
    uint64_t availPhys = 0;      ///< available physical memory [bytes]
    uint64_t totalPageFile = 0;  ///< size of the paging (swap) file [bytes]
    uint64_t availPageFile = 0;  ///< free part of the paging (swap) file [bytes]
    uint64_t totalVirtual = 0;   ///< user address space of this process [bytes]
    uint64_t availVirtual = 0;   ///< unused part of that address space [bytes]
};

/// The current memory status (zeros when the system does not tell).
MemoryStatus PlatformMemoryStatus();

/// The memory status from the texts of /proc/meminfo and /proc/self/status and the size of the
/// user address space. Available physical memory is MemAvailable, or MemFree + Buffers + Cached on
/// kernels without it; the paging file is the swap space.
MemoryStatus ParseLinuxMemoryStatus(const QByteArray& meminfo, const QByteArray& selfStatus, uint64_t addressSpace);

/// Gives the memory the allocator holds free back to the system (after a large piece of work whose
/// memory, some of it taken on helper threads, is no longer needed); nothing where the system's
/// allocator does that by itself.
void PlatformReleaseFreeMemory();

/// The processor's name as the system gives it ("Intel(R) Core(TM) i5-8500 CPU @ 3.00GHz"); empty when
/// the system does not tell.
QString PlatformProcessorName();
/// The processor's name from the text of /proc/cpuinfo: its first "model name", else its first
/// "Hardware" or "cpu model" line, with runs of blanks made one; empty when it has none.
QString ParseLinuxProcessorName(const QByteArray& cpuinfo);

/// Scheduling priority of the process and of the user-interface thread.
enum class ProcessPriority { Normal, High, Idle };
enum class ThreadPriority { Normal, AboveNormal, BelowNormal };
/// Sets both; a system that refuses (raising priority needs rights on Linux) leaves them as they are.
void PlatformSetPriority(ProcessPriority process, ThreadPriority thread);
/// Gives the calling thread alone the lowest priority (work in the background that gives way to every
/// other thread of the program); a system that cannot set one thread's priority leaves it as it is.
void PlatformLowerThisThread();

/// The processor time (user and system) the calling thread has taken so far [s].
double PlatformThreadCpuSeconds();

/// The executable file names (without folder) of all running processes that can be seen.
QStringList PlatformProcessFileNames();
/// Whether a process of that number runs (as far as the system lets this user see it).
bool PlatformProcessRunning(qint64 pid);
/// What the system appends to a program's name to make its file name: ".exe" on Windows, else "".
QString PlatformExecutableSuffix();

}  // namespace tormelle
