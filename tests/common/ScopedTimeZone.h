#pragma once
// A test's own time zone: set for the life of the object (a POSIX zone text such as
// "CET-1CEST,M3.5.0,M10.5.0/3", so no zone database is needed), the old one put back after.

#include <QByteArray>
#include <QDate>
#include <QtGlobal>
#include <ctime>

namespace tormelle::test {

class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone)
        : m_had(qEnvironmentVariableIsSet("TZ"))
        , m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    bool m_had;
    QByteArray m_old;
};

/// Zones whose clocks change in 2024, and one that never changes, for tests of the days around a
/// change: the day the clock skips an hour (2:30 is then no time where `skipsTwoThirty`), the day it
/// shows an hour twice.
struct DaylightSavingZone {
    const char* zone;
    QDate spring;
    QDate autumn;
    bool skipsTwoThirty;
};
inline const DaylightSavingZone kDaylightSavingZones[] = {
    {"CET-1CEST,M3.5.0,M10.5.0/3", QDate(2024, 3, 31), QDate(2024, 10, 27), true},
    {"EST5EDT,M3.2.0,M11.1.0", QDate(2024, 3, 10), QDate(2024, 11, 3), true},
    {"UTC0", QDate(2024, 3, 31), QDate(2024, 10, 27), false}};

}  // namespace tormelle::test
