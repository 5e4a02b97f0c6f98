// The statistics counters restart from 0 two below the largest 32-bit value.

#include "evaluation/modDataCounter.h"

#include <gtest/gtest.h>
#include <limits>

using namespace tormelle;

TEST(DataCounterOverflow, CounterBelowTheLimitStaysAndTheLimitItselfRestarts)
{
    const struct {
        int32_t counter;
        int32_t expected;
    } cases[] = {
        {0, 0},
        {17, 17},
        {2147483644, 2147483644},  // one below the limit
        {2147483645, 0},           // the limit
        {2147483646, 0},
        {std::numeric_limits<int32_t>::max(), 0},
        {-5, -5},  // a signed comparison: negative counters come back unchanged
        {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fkt_DataCheckCounterOverflow(c.counter), c.expected) << c.counter;
}
