/*
 * Checks time differences and timeouts on a clock that counts the milliseconds since local
 * midnight and so falls back to 0 once a day. The clock's source is shared by the whole program.
 * Tests on the Clock fixture replace it with a plain variable they set by hand, and the ClockReal
 * tests put the system's clock back before they read it.
 */
#include "toolbox/clsTimevalue.h"

#include "common/ScopedTimeZone.h"

#include <QDateTime>
#include <QTime>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

using namespace tormelle;

namespace {
class Clock : public ::testing::Test {
protected:
    void SetUp() override { clsTimevalue::setNowProvider([this] { return now; }); }
    // The provider holds a pointer to this fixture, so it has to be removed before the fixture is
    // destroyed.
    void TearDown() override { clsTimevalue::setNowProvider({}); }
    int32_t now = 0;
};
}  // namespace

TEST_F(Clock, DifferencesAcrossMidnight)
{
    clsTimevalue& t = Timevalue();
    struct Case { int32_t earlier, later, diff; };
    // A later value below the earlier one means that midnight lies between them: 86400000 -
    // 86399000 + 500 = 1500. By the same rule 1000 to 999 is almost a whole day, not -1.
    const Case cases[] = {{86399000, 500, 1500}, {1000, 1000, 0}, {1000, 999, 86399999}, {0, 86399999, 86399999}};
    for (const Case& c : cases)
        EXPECT_EQ(t.GetTimeDiff(c.earlier, c.later), c.diff);
    now = 200;
    EXPECT_EQ(t.GetTimeDiffNow(86399900), 300);
}

TEST_F(Clock, TimeoutEndsStrictlyAfterItsEnd)
{
    clsTimevalue& t = Timevalue();
    now = 43200000;
    int32_t end = now;
    EXPECT_EQ(t.timedout(end, 5000), 0);
    now += 1;
    // At the end itself the timeout still runs; one millisecond later it is over.
    EXPECT_EQ(t.timedout(end, 5000), -1);

    now = 1000;
    end = now + 5000;
    EXPECT_EQ(t.timedout(end, 5000), 0);
    // The end is passed as a variable, and a check while the timeout runs must leave it as it was.
    EXPECT_EQ(end, 6000);
}

TEST_F(Clock, TimeoutThatStartedBeforeMidnightLastsItsFullLength)
{
    clsTimevalue& t = Timevalue();
    now = 86398000;
    // The end is 86403000, a value the clock never reaches. After midnight it stands for 3000, so
    // the timeout still runs at 3000 and is over at 3001.
    int32_t end = now + 5000;  // ends 3000 ms into the next day
    const int32_t length = 5000;
    EXPECT_EQ(t.timedout(end, length), 0);
    now = 86399999;
    EXPECT_EQ(t.timedout(end, length), 0);
    now = 500;
    EXPECT_EQ(t.timedout(end, length), 0);
    now = 3000;
    EXPECT_EQ(t.timedout(end, length), 0);
    now = 3001;
    EXPECT_EQ(t.timedout(end, length), -1);
}

TEST_F(Clock, TimeoutFirstCheckedLongAfterMidnightHasRunOut)
{
    clsTimevalue& t = Timevalue();
    // The end, 80001000, lies within the day, so at 100 it seems to be 80000900 ms ahead. A
    // timeout of 1000 ms cannot have that much left, so it must date from the day before.
    int32_t end = 80000000 + 1000;
    now = 100;  // hours later, in the next day
    EXPECT_EQ(t.timedout(end, 1000), -1);
}

TEST(ClockReal, CurrentValueLiesWithinTheDay)
{
    clsTimevalue::setNowProvider({});
    const int32_t v = Timevalue().GetCurrentTimevalueInMs();
    EXPECT_GE(v, 0);
    EXPECT_LT(v, clsTimevalue::kMsPerDay);
}

namespace {
/// The test's own time zone, with the clock's source back to the system's on both ends.
class ScopedZoneAndClock : public test::ScopedTimeZone {
public:
    explicit ScopedZoneAndClock(const char* zone) : test::ScopedTimeZone(zone) { clsTimevalue::setNowProvider({}); }
    ~ScopedZoneAndClock() { clsTimevalue::setNowProvider({}); }
    ScopedZoneAndClock(const ScopedZoneAndClock&) = delete;
    ScopedZoneAndClock& operator=(const ScopedZoneAndClock&) = delete;
};

/// Distance of two clock values on the day's circle [ms].
int32_t circularDistance(int32_t a, int32_t b)
{
    // Takes the shorter way round: 86399990 and 10 are 20 ms apart, not 86399980. Both values must
    // lie within one day.
    const int32_t d = std::abs(a - b);
    return std::min(d, clsTimevalue::kMsPerDay - d);
}
}  // namespace

TEST(ClockReal, IsTheLocalTimeOfDayFarFromUtc)
{
    struct Case { const char* zone; int hoursEastOfUtc; };
    // Zone strings of this form count hours west of UTC as positive, so "JST-9" is nine hours east
    // and "PST8" eight hours west.
    const Case cases[] = {{"JST-9", 9}, {"PST8", -8}, {"UTC0", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        const ScopedZoneAndClock zone(c.zone);
        const qint64 utcOfDay = QDateTime::currentMSecsSinceEpoch() % clsTimevalue::kMsPerDay;
        // The added day keeps the sum from going negative in the west. 01:00 UTC in "PST8" gives
        // 3600000 - 28800000 + 86400000 = 61200000, which is 17:00.
        const int32_t expected = static_cast<int32_t>(
            (utcOfDay + qint64{c.hoursEastOfUtc} * 3600000 + clsTimevalue::kMsPerDay) % clsTimevalue::kMsPerDay);
        const int32_t value = Timevalue().GetCurrentTimevalueInMs();
        // The clocks are read one after the other, so the values may differ a little, even across
        // midnight.
        EXPECT_LT(circularDistance(value, expected), 2000) << value << " against " << expected;
        EXPECT_LT(circularDistance(value, QTime::currentTime().msecsSinceStartOfDay()), 2000);
    }
}
