// The integer arithmetic of the evaluations gives what the run time's conversion of the double result
// gives (CInt for 16 bits, CLng for 32 bits): the same number, or the same overflow.

#include "evaluation/modEvalArithmetic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <vector>

using namespace tormelle;

namespace {

/// The result of a conversion, or the number of the error it raised (as a negative number).
template <typename F>
int64_t arithmeticOutcome(F&& f)
{
    try {
        // Widening to 64 bits lets 16-bit and 32-bit results share one return type with the error
        // codes below.
        return static_cast<int64_t>(f());
    } catch (const RuntimeError& e) {
        // Results have at most 32 bits, so a value below minus 10^12 cannot be mistaken for one.
        // Error number 6, for example, would become -1000000000006. Other exception types pass
        // through and fail the test.
        return -1'000'000'000'000LL - e.number;
    }
}

std::vector<int32_t> arithmeticOperands()
{
    // The fixed values sit around the borders of the results: 181 * 181 = 32761 fits 16 bits and
    // 182 * 182 = 33124 does not; 46340 squared fits 32 bits and 46341 squared does not.
    std::vector<int32_t> values = {0, 1, -1, 2, -2, 3, 7, 100, -100, 181, -181, 182, -182, 255, 256,
                                   16383, 16384, -16384, -16385, 32766, 32767, 32768, -32767, -32768, -32769,
                                   65535, 65536, -65536, 46340, 46341, -46340, -46341, 1 << 20,
                                   std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max() - 1,
                                   std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min() + 1,
                                   1 << 30, -(1 << 30), 1 << 15, 1 << 16, 1518500250, -2147483647};
    // The fixed seed repeats the same operands on every run with the same standard library.
    std::mt19937 random(6);
    for (int i = 0; i < 60; ++i) {
        // The narrow range mixes results inside and outside 16 bits, while the full range below
        // mostly tests 32-bit products that overflow.
        values.push_back(std::uniform_int_distribution<int32_t>(-70000, 70000)(random));
        values.push_back(std::uniform_int_distribution<int32_t>(std::numeric_limits<int32_t>::min(),
                                                                 std::numeric_limits<int32_t>::max())(random));
    }
    return values;
}

}  // namespace

TEST(EvalArithmetic, IntegerResultsAreTheConversionsOfTheDoubleResults)
{
    const std::vector<int32_t> operands = arithmeticOperands();
    for (const int32_t a : operands) {
        // Pairing the list with itself covers both orders, which matters for the differences.
        for (const int32_t b : operands) {
            SCOPED_TRACE(testing::Message() << a << " and " << b);
            // A double holds each sum and difference of two 32-bit numbers exactly. A large
            // product may be rounded, but only far beyond 32 bits, where the expected outcome is
            // an overflow anyway.
            const double da = a;
            const double db = b;
            // Operands may exceed 16 bits here; only the result has to fit. 65536 + -32769 gives
            // 32767 and passes.
            EXPECT_EQ(arithmeticOutcome([&] { return Int16Sum(a, b); }), arithmeticOutcome([&] { return CInt(da + db); }));
            EXPECT_EQ(arithmeticOutcome([&] { return Int16Diff(a, b); }), arithmeticOutcome([&] { return CInt(da - db); }));
            EXPECT_EQ(arithmeticOutcome([&] { return Int16Product(a, b); }), arithmeticOutcome([&] { return CInt(da * db); }));
            EXPECT_EQ(arithmeticOutcome([&] { return Int32Sum(a, b); }), arithmeticOutcome([&] { return CLng(da + db); }));
            EXPECT_EQ(arithmeticOutcome([&] { return Int32Diff(a, b); }), arithmeticOutcome([&] { return CLng(da - db); }));
            EXPECT_EQ(arithmeticOutcome([&] { return Int32Product(a, b); }), arithmeticOutcome([&] { return CLng(da * db); }));
        }
    }
}

TEST(EvalArithmetic, ResultsBeyondTheTypeOverflow)
{
    // These cases state the outcome as literals, independent of CInt and CLng. Each one lands
    // exactly one step beyond a border.
    EXPECT_EQ(arithmeticOutcome([] { return Int16Sum(32767, 1); }), -1'000'000'000'000LL - kErrOverflow);
    EXPECT_EQ(arithmeticOutcome([] { return Int16Diff(-32768, 1); }), -1'000'000'000'000LL - kErrOverflow);
    EXPECT_EQ(arithmeticOutcome([] { return Int16Product(256, 128); }), -1'000'000'000'000LL - kErrOverflow);
    // The negative range reaches one further: 256 * 128 = 32768 overflows, but -32768 is still a
    // valid result.
    EXPECT_EQ(arithmeticOutcome([] { return Int16Product(-256, 128); }), -32768);
    EXPECT_EQ(arithmeticOutcome([] { return Int32Product(65536, 32768); }), -1'000'000'000'000LL - kErrOverflow);
    // The same asymmetry for 32 bits: 2^31 overflows, -2^31 fits.
    EXPECT_EQ(arithmeticOutcome([] { return Int32Product(-65536, 32768); }), std::numeric_limits<int32_t>::min());
}
