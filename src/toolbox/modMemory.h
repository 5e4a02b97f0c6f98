#pragma once
// Memory figures of the memory information window and the memory log "Memory.log".

#include "platform/PlatformSystem.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace tormelle {

/// The current memory status (the platform's, or what a test has set).
MemoryStatus fkt_MemoryGetStatus();
/// Replaces the source of the memory status (tests); an empty function restores the platform's.
void setMemoryStatusSource(std::function<MemoryStatus()> source);

/// "n %": the memory load.
QString MemoryLoadText(uint32_t percent);
/// The byte count divided by 1024 in the default number form (system decimal separator), " K" and
/// text 1509: "524288 KBytes".
QString MemoryFigureText(uint64_t bytes);
/// The seven texts of the window in the order of its boxes: load, total and available physical,
/// total and available paging file, total and available virtual memory.
QStringList MemoryFigureTexts(const MemoryStatus& status);

/// Value of a log entry: bytes / 1024000 in the default number form, then "MB".
QString MemoryLogValue(uint64_t bytes);
/// Keys of the log entries: "AvailPhysMemBefore_<tag>_yyyyMMdd_hhmmss", "PhysMem_<tag>_yyyyMMdd_hhmmss",
/// and "AvailPhysMemAfter_<tag>_" with year, month, day, hour, minute and second unpadded and joined.
QString MemoryLogKeyBefore(const QString& tag, const QDateTime& at);
QString MemoryLogKeyPhysMem(const QString& tag, const QDateTime& at);
QString MemoryLogKeyAfter(const QString& tag, const QDateTime& at);
/// "Memory.log" in the data root.
QString MemoryLogFile();

/// Free memory above which an optimisation asked for "only when low" does nothing [bytes].
inline constexpr uint64_t kMemoryLowLimit = 20000000;
/// Number of blocks the optimisation fills (0 to 20).
inline constexpr int kMemoryOptimizeLastBlock = 20;

/// The memory optimisation without its window: logs the free memory (when [MEMORY]
/// LoggMemoryInformation is 1), fills 21 blocks of total/60 characters and lets them go again.
/// The blocks together never ask for more than the memory that is free at the start. onBlock is
/// called after each block with its number 0 to 20 (progress and pending events). False when it
/// stopped early because enough memory was free.
bool MemoryOptimizeRun(int16_t onlyWhenLow, const QString& tag, const std::function<void(int)>& onBlock);

}  // namespace tormelle
