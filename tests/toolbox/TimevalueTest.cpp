#include "toolbox/clsTimevalue.h"

#include <gtest/gtest.h>

using namespace tormelle;

namespace {
class Clock : public ::testing::Test {
protected:
    void SetUp() override { clsTimevalue::setNowProvider([this] { return now; }); }
    void TearDown() override { clsTimevalue::setNowProvider({}); }
    int32_t now = 0;
};
}  // namespace

TEST_F(Clock, DifferencesAcrossMidnight)
{
    clsTimevalue& t = Timevalue();
    struct Case { int32_t earlier, later, diff; };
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
    EXPECT_EQ(t.timedout(end, 5000), -1);

    now = 1000;
    end = now + 5000;
    EXPECT_EQ(t.timedout(end, 5000), 0);
    EXPECT_EQ(end, 6000);
}

TEST_F(Clock, TimeoutThatStartedBeforeMidnightLastsItsFullLength)
{
    clsTimevalue& t = Timevalue();
    now = 86398000;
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
