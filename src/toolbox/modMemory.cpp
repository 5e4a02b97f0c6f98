/*
 * Turns memory readings into display texts and log entries, and runs a pass that fills memory with
 * blocks and lets it go. Readings for the pass come through fkt_MemoryGetStatus, so a replaced
 * source steers its early stop and block size as well as its log. The pass reads the status first,
 * may stop there, and with logging on reads it again while the blocks are held.
 */
#include "toolbox/modMemory.h"

#include "records/AppSettings.h"
#include "toolbox/AppPaths.h"
#include "toolbox/StoredValues.h"
#include "toolbox/modConvert.h"
#include "toolbox/modText.h"

#include <QByteArray>
#include <algorithm>
#include <limits>
#include <new>
#include <vector>

namespace tormelle {

namespace {

std::function<MemoryStatus()>& StatusSource()
{
    // Created on first use and handed out by reference, so the setter's assignment reaches later
    // readings.
    static std::function<MemoryStatus()> source;
    return source;
}

/// The default number text of the run time, with the system's decimal separator.
QString DefaultNumberText(double value)
{
    // With "," as separator 1.5 becomes "1,5"; an empty separator falls back to ".".
    QString text = DblToStr(value);
    const QString sep = appPaths().strDecimalSep.isEmpty() ? QStringLiteral(".") : appPaths().strDecimalSep;
    text.replace(QLatin1Char('.'), sep);
    return text;
}

QString Padded(int value, int width) { return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0')); }

// Fixed widths keep the stamps in time order as text: month 3, day 5 at 07:08:09 ends in
// "0305_070809".
QString PaddedStamp(const QDateTime& at)
{
    const QDate d = at.date();
    const QTime t = at.time();
    return Padded(d.year(), 4) + Padded(d.month(), 2) + Padded(d.day(), 2) + QLatin1Char('_') + Padded(t.hour(), 2)
        + Padded(t.minute(), 2) + Padded(t.second(), 2);
}

void WriteLogEntry(const QString& key, uint64_t bytes)
{
    WriteStoredProfileString(QStringLiteral("MEMORY"), key, MemoryLogValue(bytes), MemoryLogFile());
}

}  // namespace

MemoryStatus fkt_MemoryGetStatus() { return StatusSource() ? StatusSource()() : PlatformMemoryStatus(); }

void setMemoryStatusSource(std::function<MemoryStatus()> source) { StatusSource() = std::move(source); }

QString MemoryLoadText(uint32_t percent) { return QString::number(percent) + QStringLiteral(" %"); }

// 1536 bytes give 1.5 before " K" and text 1509.
QString MemoryFigureText(uint64_t bytes)
{
    return DefaultNumberText(static_cast<double>(bytes) / 1024.0) + QStringLiteral(" K") + fkt_SystemGetText(1509);
}

QStringList MemoryFigureTexts(const MemoryStatus& s)
{
    return {MemoryLoadText(s.memoryLoad),        MemoryFigureText(s.totalPhys),    MemoryFigureText(s.availPhys),
            MemoryFigureText(s.totalPageFile),   MemoryFigureText(s.availPageFile), MemoryFigureText(s.totalVirtual),
            MemoryFigureText(s.availVirtual)};
}

// The divisor is 1024 * 1000, so 2048000 bytes log as "2MB".
QString MemoryLogValue(uint64_t bytes)
{
    return DefaultNumberText(static_cast<double>(bytes) / 1024000.0) + QStringLiteral("MB");
}

QString MemoryLogKeyBefore(const QString& tag, const QDateTime& at)
{
    return QStringLiteral("AvailPhysMemBefore_") + tag + QLatin1Char('_') + PaddedStamp(at);
}

QString MemoryLogKeyPhysMem(const QString& tag, const QDateTime& at)
{
    return QStringLiteral("PhysMem_") + tag + QLatin1Char('_') + PaddedStamp(at);
}

// Unlike PaddedStamp, there are no leading zeros and no "_" between date and time: month 3, day 5
// at 07:08:09 gives "35789" after the year.
QString MemoryLogKeyAfter(const QString& tag, const QDateTime& at)
{
    const QDate d = at.date();
    const QTime t = at.time();
    return QStringLiteral("AvailPhysMemAfter_") + tag + QLatin1Char('_') + QString::number(d.year())
        + QString::number(d.month()) + QString::number(d.day()) + QString::number(t.hour())
        + QString::number(t.minute()) + QString::number(t.second());
}

QString MemoryLogFile() { return appPaths().strDataRootDir + QStringLiteral("Memory.log"); }

bool MemoryOptimizeRun(int16_t onlyWhenLow, const QString& tag, const std::function<void(int)>& onBlock)
{
    const bool logging = appSettings().bytLoggMemoryInformation == 1;
    const MemoryStatus before = fkt_MemoryGetStatus();
    if (logging)
        WriteLogEntry(MemoryLogKeyBefore(tag, QDateTime::currentDateTime()), before.availPhys);
    // Only -1 asks for the check; any other value runs the pass regardless. Exactly 20000000 free
    // bytes still count as low. The "before" entry is already written when this returns.
    if (onlyWhenLow == -1 && before.availPhys > kMemoryLowLimit)
        return false;

    // A total of 6000000000 bytes gives 100000000 characters; this count, not the total, goes into
    // the PhysMem entry.
    const uint64_t blockChars = static_cast<uint64_t>(RoundHalfEven(static_cast<double>(before.totalPhys) / 60.0));
    if (logging)
        WriteLogEntry(MemoryLogKeyPhysMem(tag, QDateTime::currentDateTime()), blockChars);

    // A character takes two bytes; the 21 blocks together stay within what was free at the start,
    // so the optimisation never drives the system out of memory.
    constexpr int kBlocks = kMemoryOptimizeLastBlock + 1;
    // Continuing that example, 200000000 bytes are wanted per block, but with 2100000000 free the
    // share is 100000000, and the smaller one wins.
    const uint64_t blockBytes = std::min<uint64_t>(blockChars * 2, before.availPhys / kBlocks);
    std::vector<QByteArray> blocks;
    blocks.reserve(kBlocks);
    for (int i = 0; i <= kMemoryOptimizeLastBlock; ++i) {
        QByteArray block;
        // The upper bound keeps the cast to qsizetype from overflowing.
        if (blockBytes > 0 && blockBytes <= static_cast<uint64_t>(std::numeric_limits<qsizetype>::max())) {
            try {
                // Filling with blanks writes to the whole block, so its memory is really used.
                block = QByteArray(static_cast<qsizetype>(blockBytes), ' ');
            } catch (const std::bad_alloc&) {
                block.clear();  // what cannot be had is not asked for again
            }
        }
        // An empty block takes its place too, so onBlock still counts up to 20.
        blocks.push_back(std::move(block));
        if (onBlock)
            onBlock(i);
    }

    // Measured while the blocks are still held; they go when the routine returns.
    if (logging)
        WriteLogEntry(MemoryLogKeyAfter(tag, QDateTime::currentDateTime()), fkt_MemoryGetStatus().availPhys);
    // True even when some blocks could not be had.
    return true;
}

}  // namespace tormelle
