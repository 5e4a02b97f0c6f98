#pragma once
// The resident memory of the benchmark's own process, for the goals that hold memory flat.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <unistd.h>

namespace tormelle::bench {

/// Resident memory of this process [kB] (0 when the system does not say).
inline long ResidentKb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

}  // namespace tormelle::bench
