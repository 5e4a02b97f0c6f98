/*
 * Keeps frames in the order they were appended and hands them back by direction, channel and
 * station, as a list or as one run of bytes. append() stamps a record, shows it to the callback,
 * then stores it and drops the oldest past the limit. With a negative limit nothing is stored, but
 * the callback still runs.
 */
#include "SimFrameLog.h"

#include <QDateTime>

namespace tormelle::sim {

FrameLog::FrameLog(qsizetype limit) : m_limit(limit), m_startMs(QDateTime::currentMSecsSinceEpoch()) {}

void FrameLog::append(FrameRecord record)
{
    record.msSinceStart = QDateTime::currentMSecsSinceEpoch() - m_startMs;
    // Must come before the move below, which may leave the record empty.
    if (onAppend)
        onAppend(record);
    if (m_limit == 0 || m_limit > 0) {
        m_entries.append(std::move(record));
        if (m_limit > 0 && m_entries.size() > m_limit)
            m_entries.remove(0, m_entries.size() - m_limit);
    }
}

void FrameLog::clear()
{
    m_entries.clear();
}

// Works on stored records at once: with 5 stored, a limit of 3 removes the 2 oldest, and 0 keeps
// them.
void FrameLog::setLimit(qsizetype limit)
{
    m_limit = limit;
    if (m_limit > 0 && m_entries.size() > m_limit)
        m_entries.remove(0, m_entries.size() - m_limit);
    if (m_limit < 0)
        m_entries.clear();
}

QList<QByteArray> FrameLog::frames(FrameRecord::Direction direction, const QString& channel,
                                   const QString& station) const
{
    QList<QByteArray> out;
    for (const FrameRecord& r : m_entries) {
        if (r.direction != direction)
            continue;
        if (!channel.isEmpty() && r.channel != channel)
            continue;
        if (!station.isEmpty() && r.station != station)
            continue;
        out.append(r.bytes);
    }
    return out;
}

QByteArray FrameLog::joined(FrameRecord::Direction direction, const QString& channel, const QString& station) const
{
    QByteArray out;
    for (const QByteArray& b : frames(direction, channel, station))
        out += b;
    return out;
}

QString debugText(const QByteArray& bytes)
{
    static const char* names[] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS", "HT", "LF",
                                  "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK"};
    QString out;
    for (char c : bytes) {
        const quint8 b = static_cast<quint8>(c);
        // The table ends at NAK (0x15), so 0x16 falls through and prints as <x16>.
        if (b < sizeof(names) / sizeof(names[0]))
            out += QLatin1Char('<') + QLatin1String(names[b]) + QLatin1Char('>');
        else if (b < 0x20 || b >= 0x7F)
            out += QStringLiteral("<x%1>").arg(b, 2, 16, QLatin1Char('0'));
        else
            out += QLatin1Char(c);
    }
    return out;
}

}  // namespace tormelle::sim
