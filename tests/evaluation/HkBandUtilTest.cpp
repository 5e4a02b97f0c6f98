// Tolerance bands to and from their bounding curves, the merge of a hand-drawn curve, and the names
// of trend limits and evaluation elements.

#include "EvalTestSupport.h"

#include "evaluation/modHkBandUtil.h"
#include "records/MeasCycleData.h"
#include "records/EnvelopeEditState.h"
#include "toolbox/modText.h"

namespace tormelle::test {
namespace {

using HkBandUtil = EvaluationTest;

// Each band edge is the reference less its low tolerance or plus its high one: 1.0 - 0.5 = 0.5 and
// 1.0 + 1.0 = 2.0. A full run returns n + 1, here 4.
TEST_F(HkBandUtil, ToleranceBandInSingleAndInteger)
{
    PointArray<float> lower, upper;
    EXPECT_EQ(fkt_HkCalcToleranceBand(3, Table({1.0F, 2.0F, 3.0F}), Table({0.5F, 0.5F, 0.5F}),
                                      Table({1.0F, 1.0F, 1.0F}), lower, upper),
              4);
    EXPECT_EQ(lower, Table({0.5F, 1.5F, 2.5F}));
    EXPECT_EQ(upper, Table({2.0F, 3.0F, 4.0F}));

    // The four sevens show which entries get written and that both tables are cut to n = 3. At
    // point 2 the lower value 32767 - 2 = 32765 still fits 16 bits but 32768 does not, so the run
    // stops there and point 3 keeps its 7 in both tables.
    PointArray<int16_t> lowerInt = Table<int16_t>({7, 7, 7, 7});
    PointArray<int16_t> upperInt = Table<int16_t>({7, 7, 7, 7});
    EXPECT_EQ(fkt_HkCalcToleranceBandInt(3, Table<int16_t>({10, 32767, 5}), Table<int16_t>({1, 2, 3}),
                                         Table<int16_t>({1, 1, 1}), lowerInt, upperInt),
              -1);
    EXPECT_EQ(lowerInt, Table<int16_t>({9, 32765, 7})) << "cut to n; the failing point's lower value is set";
    EXPECT_EQ(upperInt, Table<int16_t>({11, 7, 7})) << "32767 + 1: the upper value keeps its old value";
    EXPECT_TRUE(takeReports().isEmpty()) << "failures are silent";
}

TEST_F(HkBandUtil, NoPointsIsAFailure)
{
    // A count of 0 gives the same -1 as an overflow, so the return value alone does not tell a
    // caller which of the two happened.
    PointArray<float> lower, upper;
    PointArray<int16_t> lowerInt, upperInt;
    EXPECT_EQ(fkt_HkCalcToleranceBand(0, {}, {}, {}, lower, upper), -1);
    EXPECT_EQ(fkt_HkCalcToleranceBandInt(0, {}, {}, {}, lowerInt, upperInt), -1);
    EXPECT_TRUE(takeReports().isEmpty());
}

TEST_F(HkBandUtil, ToleranceFromBandGivesTheTolerancesBack)
{
    // These values are multiples of 1/8, which float holds exactly, so the round trip can be
    // compared without a tolerance: 100.125 - 3.0 = 97.125, and 100.125 - 97.125 = 3.0 again.
    const PointArray<float> ref = Table({1.5F, -2.25F, 100.125F});
    const PointArray<float> tolLow = Table({0.5F, 0.125F, 3.0F});
    const PointArray<float> tolHigh = Table({1.0F, 0.75F, 0.25F});
    PointArray<float> lower, upper;
    ASSERT_EQ(fkt_HkCalcToleranceBand(3, ref, tolLow, tolHigh, lower, upper), 4);
    // One output starts with a single entry and the other with none, so the call has to size both
    // to n itself. Mind the argument order: the tolerances written here come before the bounding
    // curves that are read.
    PointArray<float> low = Table({9.0F}), high;
    fkt_HkCalcToleranceFromBand(3, ref, low, high, lower, upper);
    EXPECT_EQ(low, tolLow);
    EXPECT_EQ(high, tolHigh);
}

// The merge takes its grid, base and bounds from the shared envelope state and writes the bounds
// back there, so the fixture has to fill that state before each merge.
class HkMerge : public EvaluationTest {
protected:
    /// Grid X 0, 10, .. 70, trend base 10, both bounds 5 below and above it.
    void SetUp() override
    {
        EvaluationTest::SetUp();
        EnvelopeEditState& s = envelopeEditState();
        s.intHkPointCount = 8;
        s.sngHkRefX = Table({0.0F, 10.0F, 20.0F, 30.0F, 40.0F, 50.0F, 60.0F, 70.0F});
        s.sngHkTrendY.redim(8);
        s.sngHkRefMin.redim(8);
        s.sngHkRefMax.redim(8);
        for (int32_t i = 1; i <= 8; ++i) {
            s.sngHkTrendY(i) = 10.0F;
            s.sngHkRefMin(i) = 5.0F;
            s.sngHkRefMax(i) = 15.0F;
        }
    }
};

TEST_F(HkMerge, DrawnPointsSetTheirCellsExceptTheLastPoint)
{
    // A drawn point sets the grid point at the upper end of its cell: X 5 lies between 0 and 10
    // and sets grid point 2. A lowerFlag of -1 picks the lower bound, which takes values below the
    // base of 10.
    struct Case {
        const char* what;
        PointArray<float> x;
        PointArray<float> y;
        int16_t lowerFlag;
        PointArray<float> bound;
    };
    // In the jump case X 45 sets grid point 6 to 4, and grid points 3 to 5 on the way take the 3
    // of the point before. With X 45 as the last point that step is not made, so only grid point 2
    // changes.
    const Case cases[] = {
        {"points in cells 2 and 3; the last point and a value above the base are not taken",
         Table({5.0F, 15.0F, 25.0F}), Table({3.0F, 4.0F, 0.0F}), -1,
         Table({5.0F, 3.0F, 4.0F, 5.0F, 5.0F, 5.0F, 5.0F, 5.0F})},
        {"a value on the wrong side of the base", Table({5.0F, 15.0F, 25.0F}), Table({3.0F, 12.0F, 0.0F}), -1,
         Table({5.0F, 3.0F, 5.0F, 5.0F, 5.0F, 5.0F, 5.0F, 5.0F})},
        {"cells jumped over hold the last drawn value", Table({5.0F, 45.0F, 46.0F}), Table({3.0F, 4.0F, 0.0F}), -1,
         Table({5.0F, 3.0F, 3.0F, 3.0F, 3.0F, 4.0F, 5.0F, 5.0F})},
        {"a drawing that goes backwards holds the last value in the cell", Table({5.0F, 25.0F, 12.0F, 13.0F}),
         Table({3.0F, 4.0F, 6.0F, 1.0F}), -1, Table({5.0F, 3.0F, 3.0F, 4.0F, 4.0F, 5.0F, 5.0F, 5.0F})},
        {"two points set one cell only", Table({5.0F, 45.0F}), Table({3.0F, 4.0F}), -1,
         Table({5.0F, 3.0F, 5.0F, 5.0F, 5.0F, 5.0F, 5.0F, 5.0F})},
        {"a curve above the base changes nothing in the lower bound", Table({5.0F, 15.0F, 25.0F, 35.0F}),
         Table({11.0F, 12.0F, 13.0F, 14.0F}), -1, Table({5.0F, 5.0F, 5.0F, 5.0F, 5.0F, 5.0F, 5.0F, 5.0F})},
        {"grid points n - 1 and n are never set", Table({45.0F, 55.0F, 65.0F, 68.0F}), Table({1.0F, 2.0F, 3.0F, 4.0F}),
         -1, Table({5.0F, 5.0F, 5.0F, 5.0F, 5.0F, 1.0F, 5.0F, 5.0F})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The merge changes the bounds in place, so each case needs the fixture's values again.
        SetUp();
        fkt_HkMergeCurveIntoBand(c.x, c.y, c.lowerFlag);
        EXPECT_EQ(envelopeEditState().sngHkRefMin, c.bound);
        EXPECT_EQ(envelopeEditState().sngHkRefMax, Table({15.0F, 15.0F, 15.0F, 15.0F, 15.0F, 15.0F, 15.0F, 15.0F}));
    }
}

TEST_F(HkMerge, UpperBoundTakesValuesAboveTheBaseWithFourFigures)
{
    EnvelopeEditState& s = envelopeEditState();
    for (int32_t i = 1; i <= 8; ++i)
        s.sngHkTrendY(i) = 1.0F;
    // Flag 0 picks the upper bound. Surplus digits are cut, not rounded: 12.34567 gives 12.34,
    // where rounding would give 12.35. The drawn value replaces the old 15 even though it lies
    // nearer to the base.
    fkt_HkMergeCurveIntoBand(Table({5.0F, 15.0F, 25.0F}), Table({12.34567F, 5.12399F, 0.0F}), 0);
    EXPECT_EQ(s.sngHkRefMax, Table({15.0F, 12.34F, 5.123F, 15.0F, 15.0F, 15.0F, 15.0F, 15.0F}));

    // With the base raised to 20, the same drawing lies below it and is taken into the lower
    // bound.
    for (int32_t i = 1; i <= 8; ++i)
        s.sngHkTrendY(i) = 20.0F;
    fkt_HkMergeCurveIntoBand(Table({5.0F, 15.0F, 25.0F}), Table({12.34567F, 5.12399F, 0.0F}), -1);
    EXPECT_EQ(s.sngHkRefMin, Table({5.0F, 12.34F, 5.123F, 5.0F, 5.0F, 5.0F, 5.0F, 5.0F}));
}

TEST_F(HkBandUtil, TrendLimitAndWindowFlagNames)
{
    EXPECT_EQ(fkt_HkGetTrendWindowNames(), QString());
    measCycleData().bytTrendFlag2 = 1;
    EXPECT_EQ(fkt_HkGetTrendWindowNames(), QStringLiteral("Online Window"));
    measCycleData().bytTrendFlag1 = 1;
    measCycleData().bytTrendFlag3 = 1;
    EXPECT_EQ(fkt_HkGetTrendWindowNames(), QStringLiteral("Envelope, Online Window, Block Window"));

    // The value is a set of bits, 1, 2 and 4, and the names come out in bit order: 5 = 1 + 4 gives
    // the first and the third. Bit 8 has no name and adds no text.
    const std::pair<uint8_t, const char*> flags[] = {
        {0, ""}, {1, "Hüllkurve"}, {2, "Online"}, {4, "Block"}, {5, "Hüllkurve, Block"}, {7, "Hüllkurve, Online, Block"},
        {8, ""},
    };
    for (const auto& [value, names] : flags)
        EXPECT_EQ(fkt_HkGetWindowFlagNames(value), QString::fromUtf8(names)) << int(value);

    // The same three names in every language.
    const int16_t offset = intTextOffset();
    for (const int language : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        intTextOffset() = static_cast<int16_t>(language);
        EXPECT_EQ(fkt_HkGetWindowFlagNames(7), QStringLiteral("Hüllkurve, Online, Block")) << language;
    }
    // The offset is shared state changed through a reference, so it has to be put back. The checks
    // above are EXPECT and do not leave the test early, so a mismatch still gets here.
    intTextOffset() = offset;
}

}  // namespace
}  // namespace tormelle::test
