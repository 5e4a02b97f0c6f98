#pragma once
// One log line per burst of like events (dropped datagrams, lost PLC lines): the events are counted,
// and the count is reported once the burst is a given time old, so a flood writes one line a
// period instead of one line per event and never slows the program down.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace tormelle {

class BurstReport {
public:
    /// report(count, first, last): the events counted since the last report, with the details of
    /// the first and the last of them.
    using Report = std::function<void(qint64 count, const QString& first, const QString& last)>;

    /// periodMs: how long after its first event a burst is reported.
    BurstReport(int32_t periodMs, Report report);
    ~BurstReport();
    BurstReport(const BurstReport&) = delete;
    BurstReport& operator=(const BurstReport&) = delete;

    /// Counts events; the first of a burst starts its period.
    void add(const QString& detail, qint64 count = 1);
    /// Reports what is counted now (before a record that must come after it, at close).
    void flush();
    /// Forgets what is counted without reporting it.
    void clear();
    /// Events counted and not yet reported.
    qint64 pending() const { return m_count; }

private:
    int32_t m_periodMs;
    Report m_report;
    qint64 m_count = 0;
    QString m_first;
    QString m_last;
    /// Stands for this object in the timer's callback, which may come after it is gone.
    std::shared_ptr<BurstReport*> m_self;
    bool m_scheduled = false;
};

}  // namespace tormelle
