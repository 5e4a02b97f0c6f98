#pragma once
// The program's one clock: milliseconds since local midnight, with differences and time-outs that
// survive the wrap at midnight.

#include <cstdint>
#include <functional>

namespace tormelle {

class clsTimevalue {
public:
    static constexpr int32_t kMsPerDay = 86400000;

    /// Remembers the current clock value as the start value.
    void StartTimer();
    /// Milliseconds from an earlier clock value to now.
    int32_t GetTimeDiffNow(const int32_t& VergangeneZeit);
    /// Milliseconds from an earlier to a later clock value; a later value below the earlier one
    /// means midnight lies between them.
    int32_t GetTimeDiff(const int32_t& VergangeneZeit, const int32_t& NeueZeit) const;
    /// -1 when the time-out that ends at CalcTimeoutValue (start + TimeoutSet) has run out, else 0.
    /// Past midnight the end value is carried into the new day.
    int timedout(int32_t& CalcTimeoutValue, const int32_t& TimeoutSet);
    /// The current clock value, 0 to 86,399,999.
    int32_t GetCurrentTimevalueInMs();

    double startValue() const { return m_start; }

    /// Tests replace the clock source; an empty function restores the local time of day (and
    /// asks the system for the local time's offset anew, so a changed time zone shows at once).
    static void setNowProvider(std::function<int32_t()> provider);

private:
    double m_start = 0;
};

/// The process-wide instance, created at first use.
clsTimevalue& Timevalue();

}  // namespace tormelle
