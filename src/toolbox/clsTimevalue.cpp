#include "toolbox/clsTimevalue.h"

#include "toolbox/modCtrlChars.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modText.h"

#include <QDateTime>

namespace tormelle {

namespace {
std::function<int32_t()>& nowProvider()
{
    static std::function<int32_t()> provider;
    return provider;
}

/// Milliseconds since local midnight. The UTC clock is cheap to read; the offset of local time,
/// for which the system reads its time-zone data, is asked again at most once a second (and at
/// once when the clock goes back).
struct LocalOffset {
    qint64 ms = 0;        ///< offset of local time from UTC [ms]
    qint64 askedAt = 0;   ///< UTC clock when it was asked [ms since the epoch]
    bool known = false;   ///< false until asked (and after a change of the clock source)
};
LocalOffset& localOffset()
{
    static LocalOffset offset;
    return offset;
}

qint64 LocalMsOfDay()
{
    LocalOffset& offset = localOffset();
    const qint64 utc = QDateTime::currentMSecsSinceEpoch();
    if (!offset.known || utc < offset.askedAt || utc - offset.askedAt >= 1000) {
        offset.ms = static_cast<qint64>(QDateTime::fromMSecsSinceEpoch(utc).offsetFromUtc()) * 1000;
        offset.askedAt = utc;
        offset.known = true;
    }
    const qint64 ms = (utc + offset.ms) % clsTimevalue::kMsPerDay;
    return ms < 0 ? ms + clsTimevalue::kMsPerDay : ms;
}
}  // namespace

void clsTimevalue::setNowProvider(std::function<int32_t()> provider)
{
    nowProvider() = std::move(provider);
    localOffset().known = false;
}

void clsTimevalue::StartTimer() { m_start = GetCurrentTimevalueInMs(); }

int32_t clsTimevalue::GetTimeDiffNow(const int32_t& VergangeneZeit)
{
    const int32_t now = GetCurrentTimevalueInMs();
    return GetTimeDiff(VergangeneZeit, now);
}

int32_t clsTimevalue::GetTimeDiff(const int32_t& VergangeneZeit, const int32_t& NeueZeit) const
{
    if (VergangeneZeit > NeueZeit)
        return kMsPerDay - VergangeneZeit + NeueZeit;
    return NeueZeit - VergangeneZeit;
}

int clsTimevalue::timedout(int32_t& CalcTimeoutValue, const int32_t& TimeoutSet)
{
    const int64_t now = GetCurrentTimevalueInMs();
    // The clock below the start of the time-out means midnight has passed since it began: the
    // end moves into the new day, so the time-out still lasts its full length.
    if (now < int64_t{CalcTimeoutValue} - TimeoutSet)
        CalcTimeoutValue -= kMsPerDay;
    return now > CalcTimeoutValue ? -1 : 0;
}

int32_t clsTimevalue::GetCurrentTimevalueInMs()
{
    if (nowProvider())
        return nowProvider()();
    const qint64 ms = LocalMsOfDay();
    if (ms < 0) {
        ReportError(fkt_SystemGetText(9103) + QStringLiteral(": 'GetCurrentTimevalueInMs' (") + QString::number(m_start)
                        + QStringLiteral(")") + QLatin1Char('\r') + QStringLiteral("invalid time of day"),
                    0, 0);
        return 0;
    }
    return static_cast<int32_t>(ms);
}

clsTimevalue& Timevalue()
{
    static clsTimevalue instance;
    return instance;
}

}  // namespace tormelle
