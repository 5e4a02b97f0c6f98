#pragma once
// Record of every frame the simulator received and sent, byte for byte.

#include <functional>

#include <QByteArray>
#include <QList>
#include <QString>

namespace tormelle::sim {

struct FrameRecord {
    enum Direction { Received, Sent };
    Direction direction = Received;
    QString channel;     ///< "serial", "udp" or "udp-broadcast"
    QString station;     ///< serial number of the station concerned, empty when none or unknown
    QString peer;        ///< UDP: "address:port" of the other side; serial: empty
    QString local;       ///< UDP: "address:port" of the simulator's socket; serial: the pty name
    QByteArray bytes;    ///< the exact bytes
    qint64 msSinceStart = 0;  ///< milliseconds since the log was created
};

/// Bounded record (oldest entries dropped past `limit`, 0 = no limit).
class FrameLog {
public:
    explicit FrameLog(qsizetype limit = 200000);
    void append(FrameRecord record);
    void clear();
    void setLimit(qsizetype limit);
    const QList<FrameRecord>& entries() const { return m_entries; }
    /// Bytes of every frame in one direction (optionally of one channel / station), joined.
    QByteArray joined(FrameRecord::Direction direction, const QString& channel = {}, const QString& station = {}) const;
    /// Frames in one direction, optionally of one channel / station.
    QList<QByteArray> frames(FrameRecord::Direction direction, const QString& channel = {},
                             const QString& station = {}) const;
    /// Called for every appended record (e.g. to print a trace); may be empty.
    std::function<void(const FrameRecord&)> onAppend;

private:
    QList<FrameRecord> m_entries;
    qsizetype m_limit;
    qint64 m_startMs;
};

/// Readable form of bytes: printable characters as they are, control bytes as <STX>, <ETX>, ...,
/// others as <xNN>.
QString debugText(const QByteArray& bytes);

}  // namespace tormelle::sim
