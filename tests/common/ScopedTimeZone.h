#pragma once
// A test's own time zone: set for the life of the object (a POSIX zone text such as
// "CET-1CEST,M3.5.0,M10.5.0/3", so no zone database is needed), the old one put back after.

#include <QByteArray>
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

}  // namespace tormelle::test
