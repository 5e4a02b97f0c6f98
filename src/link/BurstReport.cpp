/*
 * Counts like events and hands a summary to a callback: an add with no timer running starts a
 * single-shot one, later adds update the count and the last detail, and flush reports and resets.
 * The timer can outlive the object, so it reaches it through a weak pointer to a slot that the
 * destructor sets to null.
 */
#include "link/BurstReport.h"

#include <QCoreApplication>
#include <QTimer>
#include <memory>

namespace tormelle {

BurstReport::BurstReport(int32_t periodMs, Report report)
    : m_periodMs(periodMs), m_report(std::move(report)), m_self(std::make_shared<BurstReport*>(this))
{
}

BurstReport::~BurstReport()
{
    *m_self = nullptr;
}

void BurstReport::add(const QString& detail, qint64 count)
{
    if (count <= 0)
        return;
    if (m_count == 0)
        m_first = detail;
    m_last = detail;
    m_count += count;
    if (m_scheduled || !QCoreApplication::instance())
        return;
    m_scheduled = true;
    std::weak_ptr<BurstReport*> self = m_self;
    QTimer::singleShot(m_periodMs, QCoreApplication::instance(), [self] {
        const std::shared_ptr<BurstReport*> alive = self.lock();
        if (!alive || !*alive)
            return;
        (*alive)->m_scheduled = false;
        (*alive)->flush();
    });
}

void BurstReport::flush()
{
    if (m_count == 0)
        return;
    const qint64 count = m_count;
    const QString first = m_first;
    const QString last = m_last;
    // Cleared before the report runs, so that events the callback itself adds start a new count.
    clear();
    if (m_report)
        m_report(count, first, last);
}

void BurstReport::clear()
{
    m_count = 0;
    m_first.clear();
    m_last.clear();
}

}  // namespace tormelle
