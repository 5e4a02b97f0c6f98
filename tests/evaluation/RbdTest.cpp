// Clinch routines: curve extremes, default RBD threshold, threshold searches, the order of the eight
// limits, and the class statistics of the thickness values.

#include "EvalTestSupport.h"

#include "evaluation/modRbd.h"
#include "records/MeasStationSettings.h"
#include "records/MeasStationState.h"
#include "common/TestSupport.h"

#include <cmath>
#include <limits>

namespace tormelle::test {
namespace {

using Rbd = EvaluationTest;

TEST_F(Rbd, CurveExtremesAndSearches)
{
    const PointArray<float> x = Table({0.0F, 1.0F, 2.0F, 3.0F, 4.0F});
    const PointArray<float> y = Table({5.0F, 9.0F, 2.0F, 7.0F, 1.0F});
    float smallest = 0.0F;
    float largest = 0.0F;
    // The extremes come back through the last two arguments; the return value is -1 with points
    // and without, so it does not tell the two apart.
    EXPECT_EQ(fkt_RbdGetCurveMinMax(x, y, 5, smallest, largest), -1);
    EXPECT_EQ(smallest, 1.0F);
    EXPECT_EQ(largest, 9.0F);
    EXPECT_EQ(fkt_RbdGetCurveMinMax(x, y, 0, smallest, largest), -1);
    EXPECT_EQ(smallest, 5.0F) << "point 1 is read also for no points";
    EXPECT_EQ(largest, 5.0F);

    // The searches walk the points in array order and return the X of the first hit: 5 is not
    // above 6, 9 is, and it stands at X 1.
    EXPECT_EQ(fkt_RbdGetForwardXAbove(x, y, 5, 6.0F), 1.0F);
    EXPECT_EQ(fkt_RbdGetForwardXAbove(x, y, 5, 9.0F), 0.0F) << "a point on the threshold does not count";
    // Y 5 lies on the threshold and 9 above it, so the first point below is Y 2 at X 2.
    EXPECT_EQ(fkt_RbdGetReturnXBelow(x, y, 5, 5.0F), 2.0F);
    // 0 stands for "no point found", so a hit at X 0, where this curve begins, would give the same
    // answer.
    EXPECT_EQ(fkt_RbdGetReturnXBelow(x, y, 5, 1.0F), 0.0F);
    // Unlike the extremes, the search reads no point when the count is 0: Y 5 would lie below 100.
    EXPECT_EQ(fkt_RbdGetReturnXBelow(x, y, 0, 100.0F), 0.0F);

    const PointArray<float> flat = Table({3.0F, 3.0F, 3.0F});
    EXPECT_EQ(fkt_RbdGetForwardXAbove(x, flat, 3, 3.0F), 0.0F);
    EXPECT_EQ(fkt_RbdGetReturnXBelow(x, flat, 3, 3.0F), 0.0F);

    // A count of 0 does not help with an empty array, because point 1 is read regardless and
    // raises the subscript error.
    EXPECT_EQ(runtimeErrorOf([&] { fkt_RbdGetCurveMinMax(x, PointArray<float>{}, 0, smallest, largest); }),
              kErrSubscript);
}

TEST_F(Rbd, DefaultThresholdAndSum)
{
    // The arguments are YMax, YMin and the lower threshold. t1 lies a quarter of the way from that
    // threshold up to YMax: 9 + (10 - 9) / 4 = 9.25. The smaller of t1 and t2 is taken, but
    // nothing below YMin.
    EXPECT_EQ(fkt_RbdDefaultRbdThreshold(10.0F, 0.0F, 9.0F), 7.5F) << "t1 9.25, t2 7.5";
    EXPECT_EQ(fkt_RbdDefaultRbdThreshold(10.0F, 5.0F, 0.0F), 5.0F) << "t1 2.5 lies below YMin";
    EXPECT_EQ(fkt_RbdDefaultRbdThreshold(10.0F, 0.0F, 2.0F), 4.0F) << "t1 4, t2 7.5";
    EXPECT_EQ(fkt_RbdAddSingle(0.1F, 0.2F), 0.1F + 0.2F);
    // From 2^24 on, neighbouring floats are 2 apart, so the added 1 is lost. A sum kept in double
    // would give 16777217.
    EXPECT_EQ(fkt_RbdAddSingle(16777216.0F, 1.0F), 16777216.0F) << "rounded to single precision";
}

/// A clinch curve: forward X 0..5 whose Y first rises above 1.25 at X 4 (Y 0..10), and a returning
/// part that falls below 3.4375 at X 4.2.
struct ClinchCurve {
    PointArray<float> x = Table({0.0F, 1.0F, 2.0F, 3.0F, 4.0F, 5.0F});
    PointArray<float> y = Table({0.0F, 0.5F, 0.75F, 1.0F, 2.0F, 10.0F});
    // X runs backwards here, from the turning point at 5 down to 4. The search for the first Y
    // below a threshold therefore finds the crossing nearest the turning point.
    PointArray<float> returnX = Table({5.0F, 4.5F, 4.2F, 4.0F});
    PointArray<float> returnY = Table({10.0F, 5.0F, 1.0F, 0.0F});
};

TEST_F(Rbd, NewEvaluationDerivesThresholdsValuesLimitsAndSteps)
{
    const ClinchCurve c;
    // The thresholds build on each other: the highest is a quarter of the way from YMin to YMax,
    // 2.5; the BPD threshold is half of that way, 1.25; the RBD threshold starts from the BPD one.
    // Each then picks its X: the forward part first exceeds 1.25 at X 4, and the returning part
    // first falls below 3.4375 with Y 1 at X 4.2.
    const RbdNewEvaluation e = fkt_RbdNewEvaluation(c.x, c.y, 6, c.returnX, c.returnY, 4);
    EXPECT_EQ(e.yMin, 0.0F);
    EXPECT_EQ(e.yMax, 10.0F);
    EXPECT_EQ(e.thresholdMax, 2.5F);
    EXPECT_EQ(e.bpdThreshold, 1.25);
    EXPECT_EQ(e.rbdThreshold, 3.4375) << "1.25 + 8.75 / 4";
    // The threshold step is a hundredth of the way from YMin to the highest threshold, 2.5 / 100.
    // The casts allow for single precision in the comparison.
    EXPECT_FLOAT_EQ(static_cast<float>(e.thresholdStep), 0.025F);
    EXPECT_FLOAT_EQ(static_cast<float>(e.valueStep), 5.0F / 150.0F);
    EXPECT_EQ(e.bpd.value, 4.0);
    EXPECT_EQ(e.bpd.x, 4.0);
    EXPECT_EQ(e.bpd.xRef, 8.0) << "measured value + X value";
    // The limits lie around the value itself: 0.05 to either side for the warning, 0.1 for the
    // outer pair.
    EXPECT_NEAR(e.bpd.min, 3.9, 1e-6);
    EXPECT_NEAR(e.bpd.warnMin, 3.95, 1e-6);
    EXPECT_NEAR(e.bpd.warnMax, 4.05, 1e-6);
    EXPECT_NEAR(e.bpd.max, 4.1, 1e-6);
    EXPECT_FLOAT_EQ(static_cast<float>(e.rbd.x), 4.2F);
    EXPECT_FLOAT_EQ(static_cast<float>(e.rbd.value), 4.2F);
    EXPECT_FLOAT_EQ(static_cast<float>(e.rbd.xRef), 8.4F);
    EXPECT_NEAR(e.rbd.min, 4.1, 1e-6);
    EXPECT_NEAR(e.rbd.max, 4.3, 1e-6);
    // The call also leaves YMax and the highest BPD threshold in the shared edit state, not just
    // in its result.
    const RbdEditState& state = rbdEditState();
    EXPECT_EQ(state.sngRbdCurveYMax, 10.0F);
    EXPECT_EQ(state.sngRbdBpdThresholdMax, 2.5F);
}

TEST_F(Rbd, NewEvaluationOnACurveAboveZeroStaysInTheRangeAcceptAllows)
{
    ClinchCurve c;
    c.y = Table({5.0F, 5.5F, 6.0F, 7.0F, 8.0F, 10.0F});
    const RbdNewEvaluation e = fkt_RbdNewEvaluation(c.x, c.y, 6, c.returnX, c.returnY, 4);
    EXPECT_EQ(e.thresholdMax, 6.25F) << "a quarter of the way up from YMin";
    // Halfway between YMin 5 and the highest threshold 6.25. Worked out from zero instead, the
    // default would be 1.25, below the whole curve.
    EXPECT_EQ(e.bpdThreshold, 5.625);
    EXPECT_FLOAT_EQ(static_cast<float>(e.thresholdStep), 0.0125F);
    // The RBD value comes before the BPD value in this call, although the threshold ahead of them
    // is the BPD one.
    const RbdAcceptValues v =
        fktRbdDeriveAcceptValues(c.x, c.y, 6, c.returnX, c.returnY, 4, e.bpdThreshold, e.rbd.value, e.bpd.value,
                                 QStringLiteral("kN"));
    EXPECT_TRUE(v.accepted);
    EXPECT_EQ(v.bpdThreshold, 5.625F);

    // A returning part that never falls below the RBD threshold gives 0 for value, X and X reference.
    c.returnY = Table({10.0F, 9.0F, 8.5F, 8.0F});
    // The RBD threshold is 5.625 + 4.375 / 4 = 6.71875, and the returning part ends at 8, so the
    // search finds no point. The reference is 0 as well, as it is the sum of value and X.
    const RbdNewEvaluation none = fkt_RbdNewEvaluation(c.x, c.y, 6, c.returnX, c.returnY, 4);
    EXPECT_EQ(none.rbd.value, 0.0);
    EXPECT_EQ(none.rbd.x, 0.0);
    EXPECT_EQ(none.rbd.xRef, 0.0);
}

TEST_F(Rbd, AcceptDerivationRoundsAndChecksTheBpdThreshold)
{
    const ClinchCurve c;
    struct Case {
        double b;
        bool accepted;
        float rounded;
    };
    // Both ends of the range, 0 and 2.5, are accepted. The threshold is rounded to four
    // significant figures, not four decimals, so 1.23456 becomes 1.235 and 123.456 becomes 123.5;
    // a refused value comes back rounded too.
    for (const Case& k : {Case{0.0, true, 0.0F}, Case{2.5, true, 2.5F}, Case{2.51, false, 2.51F},
                          Case{1.23456, true, 1.235F}, Case{123.456, false, 123.5F}, Case{-0.01, false, -0.01F}}) {
        const RbdAcceptValues v =
            fktRbdDeriveAcceptValues(c.x, c.y, 6, c.returnX, c.returnY, 4, k.b, 1.0, 2.0, QStringLiteral("kN"));
        EXPECT_EQ(v.accepted, k.accepted) << k.b;
        EXPECT_EQ(v.bpdThreshold, k.rounded) << k.b;
        // A refusal caption is present exactly when the value is refused.
        EXPECT_EQ(v.refusalCaption.isEmpty(), k.accepted) << k.b;
    }
    const RbdAcceptValues refused =
        fktRbdDeriveAcceptValues(c.x, c.y, 6, c.returnX, c.returnY, 4, 2.51, 1.0, 2.0, QStringLiteral("kN"));
    EXPECT_EQ(refused.refusalCaption, QStringLiteral("TMT threshold"));
    EXPECT_EQ(refused.refusalText, QStringLiteral("The entered value for TMT threshold is invalid!\r\n"
                                                  "The value must range between ' 0.0 kN ' and ' 2.5 kN '."));

    // The thresholds are derived anew from the entered 2.0, and both X values are searched again
    // with them; the entered RBD and BPD values are just rounded.
    const RbdAcceptValues v =
        fktRbdDeriveAcceptValues(c.x, c.y, 6, c.returnX, c.returnY, 4, 2.0, 1.23456, 123.456, QStringLiteral("kN"));
    EXPECT_EQ(v.rbdThreshold, 4.0F) << "2 + (10 - 2) / 4";
    EXPECT_EQ(v.rbdX, 4.2F) << "the returning part first falls below 4 at X 4.2";
    EXPECT_EQ(v.rbdValue, 1.235F);
    // The reference adds the rounded value, 1.235 and not 1.23456, to X in single precision.
    EXPECT_EQ(v.rbdXRef, fkt_RbdAddSingle(1.235F, 4.2F));
    EXPECT_EQ(v.bpdX, 5.0F) << "Y 2 at X 4 lies on the threshold, not above it";
    EXPECT_EQ(v.bpdValue, 123.5F);
}

TEST_F(Rbd, AcceptDerivesTheHighestThresholdAndTheRbdThresholdInSingleSteps)
{
    // Worked by hand, one single rounding per step: YMax - YMin, a quarter of it, YMin plus that; and
    // YMax - B, a quarter of it, B plus that, then rounded to four figures. Worked out at once the RBD
    // threshold of the first two rows would be 9.9484997 and give 9.948, of the third 83.284996 and 83.28.
    struct Case {
        float yMin, yMax, b;
        float thresholdMax, rbdThreshold;
    };
    // In the rows with YMax 34.826: 34.826 - 1.656 = 33.17, a quarter is 8.2925, plus 1.656 is
    // 9.9485. That is the border between 9.948 and 9.949, so the rounding of each single step
    // decides the last figure.
    const Case cases[] = {
        {0.0F, 10.0F, 2.0F, 2.5F, 4.0F},
        {0.0F, 34.826F, 1.656F, 8.7065F, 9.949F},
        {0.13F, 34.826F, 1.656F, 8.8039999F, 9.949F},
        {-0.37F, 156.95F, 58.73F, 38.9599991F, 83.29F},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.yMax);
        ClinchCurve c;
        // Five points at YMin and one at YMax, so the curve's extremes are exactly the numbers of
        // the row.
        c.y = Table({k.yMin, k.yMin, k.yMin, k.yMin, k.yMin, k.yMax});
        const RbdAcceptValues v =
            fktRbdDeriveAcceptValues(c.x, c.y, 6, c.returnX, c.returnY, 4, k.b, 1.0, 2.0, QStringLiteral("kN"));
        EXPECT_EQ(v.yMin, k.yMin);
        EXPECT_EQ(v.yMax, k.yMax);
        EXPECT_EQ(v.thresholdMax, k.thresholdMax);
        EXPECT_EQ(rbdEditState().sngRbdBpdThresholdMax, k.thresholdMax);
        EXPECT_EQ(v.bpdThreshold, k.b);
        EXPECT_EQ(v.rbdThreshold, k.rbdThreshold);
    }
}

TEST_F(Rbd, LimitRulesInOrderBpdFirst)
{
    // The order is minimum, warning minimum, warning maximum, maximum.
    const RbdLimitValues ordered{1.0F, 2.0F, 3.0F, 4.0F};
    struct Case {
        RbdLimitValues bpd;
        RbdLimitValues rbd;
        int rule;
        const char* focus;
    };
    // Rules 1 to 4 test BPD, 5 to 8 the same pairs for RBD: minimum against maximum, warning
    // minimum against warning maximum, minimum against warning minimum, warning maximum against
    // maximum. Equal limits pass. The first broken rule is reported: a minimum of 5 over 2, 3, 4
    // also breaks rule 3 but gives 1, and the last row breaks rules of both groups but gives 4.
    const Case cases[] = {
        {ordered, ordered, 0, nullptr},
        {{5.0F, 5.0F, 5.0F, 5.0F}, {5.0F, 5.0F, 5.0F, 5.0F}, 0, nullptr},
        {{5.0F, 2.0F, 3.0F, 4.0F}, ordered, 1, "txtBpdGrenzeMin"},
        {{1.0F, 3.5F, 3.0F, 4.0F}, ordered, 2, "txtBpdGrenzeWarnMin"},
        {{2.5F, 2.0F, 3.0F, 4.0F}, ordered, 3, "txtBpdGrenzeMin"},
        {{1.0F, 2.0F, 4.5F, 4.0F}, ordered, 4, "txtBpdGrenzeWarnMax"},
        {ordered, {5.0F, 2.0F, 3.0F, 4.0F}, 5, "txtRbdGrenzeMin"},
        {ordered, {1.0F, 3.5F, 3.0F, 4.0F}, 6, "txtRbdGrenzeWarnMin"},
        {ordered, {2.5F, 2.0F, 3.0F, 4.0F}, 7, "txtRbdGrenzeMin"},
        {ordered, {1.0F, 2.0F, 4.5F, 4.0F}, 8, "txtRbdGrenzeWarnMax"},
        {{1.0F, 2.0F, 4.5F, 4.0F}, {5.0F, 2.0F, 3.0F, 4.0F}, 4, "txtBpdGrenzeWarnMax"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RbdFirstBrokenLimitRule(c.bpd, c.rbd), c.rule);
        // Rules count from 1 and the table from 0; result 0 means no broken rule and has no entry.
        if (c.rule > 0) {
            EXPECT_STREQ(kRbdLimitRules[static_cast<size_t>(c.rule - 1)].focusField, c.focus);
        }
    }
    EXPECT_EQ(kRbdLimitRules[0].kindText, 5704);
    EXPECT_EQ(kRbdLimitRules[4].kindText, 5703);
    EXPECT_EQ(kRbdLimitRules[3].firstNameText, 5711);
    EXPECT_EQ(kRbdLimitRules[3].secondNameText, 5709);
}

class RbdClasses : public EvaluationTest {
protected:
    /// Two stations with RBD and BPD statistics, sized as measurement mode sizes them.
    void SetUp() override
    {
        EvaluationTest::SetUp();
        MeasStationState& state = measStationState();
        // The rows for stations 0 and 1 must exist before the class array inside each can be
        // sized.
        for (auto* bounds : {&state.arrRbdClassBound, &state.arrBpdClassBound}) {
            bounds->redim(0, 1);
            for (int32_t s = 0; s <= 1; ++s)
                (*bounds)(s).redim(kRbdClassCount);
        }
        for (auto* counts : {&state.arrRbdClassCount, &state.arrBpdClassCount}) {
            counts->redim(0, 1);
            for (int32_t s = 0; s <= 1; ++s)
                (*counts)(s).redim(kRbdClassCount);
        }
        state.arrRbdMaxClassCount.redim(0, 1);
        state.arrBpdMaxClassCount.redim(0, 1);
        MeasStationSettings& settings = measStationSettings();
        for (auto* limits : {&settings.RBGR1, &settings.RBGR4, &settings.BPGR1, &settings.BPGR4})
            limits->redim(0, 1);
    }

    /// Lays out station 0's RBD classes from limits L and U.
    static void Layout(float lower, float upper)
    {
        // The limits go into the settings as well as into the layout, because placing a value
        // reads both the settings and the bounds laid out.
        MeasStationSettings& settings = measStationSettings();
        settings.RBGR1(0) = lower;
        settings.RBGR4(0) = upper;
        MeasStationState& state = measStationState();
        sub_RbdLayoutClasses(lower, upper, state.arrRbdClassBound(0), state.arrRbdClassCount(0));
    }

    /// The class the value lands in (the one whose count rose).
    static int ClassOf(float value)
    {
        // The row is copied before the call, while the one after it is a reference; with two
        // references no difference would be found. The value stays counted, so later calls add to
        // the same row.
        const PointArray<int32_t> before = measStationState().arrRbdClassCount(0);
        fkt_RbdClassStatistic1(0, value);
        const PointArray<int32_t>& after = measStationState().arrRbdClassCount(0);
        for (int32_t k = 1; k <= kRbdClassCount; ++k)
            if (after(k) != before(k))
                return k;
        return 0;
    }
};

TEST_F(RbdClasses, LayoutAndPlacementBetweenZeroAnd97)
{
    // 97 inner classes over a span of 97 make each one wide: class k, from 2 to 98, runs from
    // bound k to bound k + 1. The two outermost bounds lie 6 further out.
    Layout(0.0F, 97.0F);
    const PointArray<float>& bounds = measStationState().arrRbdClassBound(0);
    EXPECT_EQ(bounds(1), -6.0F);
    EXPECT_EQ(bounds(2), 0.0F);
    EXPECT_EQ(bounds(3), 1.0F);
    EXPECT_EQ(bounds(98), 96.0F);
    EXPECT_EQ(bounds(99), 97.0F);
    EXPECT_EQ(bounds(100), 103.0F);

    // A value on a border belongs to the lower class, so 1.0 lands in 2 and 97.0 in 98. The lower
    // limit itself has no inner class below it and counts in class 2.
    const std::pair<float, int> placements[] = {{0.0F, 2},  {0.5F, 2},   {1.0F, 2},   {1.5F, 3},
                                                {97.0F, 98}, {97.5F, 99}, {-0.5F, 1}, {50.0F, 51}};
    for (const auto& [value, expectedClass] : placements)
        EXPECT_EQ(ClassOf(value), expectedClass) << value;
    // Comparisons with NaN are false, so no class takes it and no count rises.
    EXPECT_EQ(ClassOf(std::numeric_limits<float>::quiet_NaN()), 0) << "a value that fits no class";
}

TEST_F(RbdClasses, EqualLimitsPutEveryInnerBoundOnTheLimit)
{
    Layout(5.0F, 5.0F);
    const PointArray<float>& bounds = measStationState().arrRbdClassBound(0);
    for (int32_t k = 1; k <= kRbdClassCount; ++k)
        EXPECT_EQ(bounds(k), 5.0F) << k;
    // With all bounds equal, the first inner class already holds the value on the limit; anything
    // below goes to class 1 and anything above to 99.
    EXPECT_EQ(ClassOf(5.0F), 2);
    EXPECT_EQ(ClassOf(4.9F), 1);
    EXPECT_EQ(ClassOf(5.1F), 99);
}

TEST_F(RbdClasses, LargestCountFollowsTheCounts)
{
    Layout(0.0F, 97.0F);
    MeasStationState& state = measStationState();
    // A reference, so each check below sees the count as the last call left it.
    int32_t& largest = state.arrRbdMaxClassCount(0);
    fkt_RbdClassStatistic1(0, 8.5F);  // class 10
    EXPECT_EQ(largest, 1);
    fkt_RbdClassStatistic1(0, 8.5F);
    fkt_RbdClassStatistic1(0, 18.5F);  // class 20
    EXPECT_EQ(largest, 2);
    // Class 20 now draws level with class 10 at two, which leaves the largest count as it is; the
    // next value takes it to three.
    fkt_RbdClassStatistic1(0, 18.5F);
    EXPECT_EQ(largest, 2);
    fkt_RbdClassStatistic1(0, 18.5F);
    EXPECT_EQ(largest, 3);
    EXPECT_EQ(state.arrRbdClassCount(0)(10), 2);
    EXPECT_EQ(state.arrRbdClassCount(0)(20), 3);
}

TEST_F(RbdClasses, TheStatisticRestartsAtTheCounterLimit)
{
    Layout(0.0F, 97.0F);
    MeasStationState& state = measStationState();
    MeasStationSettings& settings = measStationSettings();
    settings.BPGR1(0) = 0.0F;
    settings.BPGR4(0) = 97.0F;
    sub_RbdLayoutClasses(0.0F, 97.0F, state.arrBpdClassBound(0), state.arrBpdClassCount(0));
    settings.RBGR4(1) = 97.0F;
    sub_RbdLayoutClasses(0.0F, 97.0F, state.arrRbdClassBound(1), state.arrRbdClassCount(1));
    // A second class with a count shows that the restart clears the whole row and not just the
    // class at the limit.
    state.arrRbdClassCount(0)(3) = 7;
    state.arrRbdClassCount(0)(10) = 2147483644;
    state.arrRbdMaxClassCount(0) = 2147483644;
    // The BPD statistic and station 1 each get one value before the restart, so that there is
    // something for it to leave alone.
    fkt_RbdClassStatistic2(0, 8.5F);
    fkt_RbdClassStatistic1(1, 8.5F);

    // With the largest count at 2147483644 this call sets the row and its maximum to 0, and the
    // value that triggered it is not counted.
    fkt_RbdClassStatistic1(0, 8.5F);
    EXPECT_EQ(state.arrRbdMaxClassCount(0), 0);
    for (int32_t k = 1; k <= kRbdClassCount; ++k)
        EXPECT_EQ(state.arrRbdClassCount(0)(k), 0) << k;
    EXPECT_EQ(state.arrBpdClassCount(0)(10), 1) << "the other statistic keeps its counts";
    EXPECT_EQ(state.arrBpdMaxClassCount(0), 1);
    EXPECT_EQ(state.arrRbdClassCount(1)(10), 1) << "the other station keeps its counts";

    // One below the limit still counts on.
    state.arrRbdClassCount(0)(10) = 2147483643;
    state.arrRbdMaxClassCount(0) = 2147483643;
    fkt_RbdClassStatistic1(0, 8.5F);
    EXPECT_EQ(state.arrRbdMaxClassCount(0), 2147483644);
}

TEST_F(RbdClasses, ClassOneTestsTheLimitAsItIsNowAndInnerClassesComeBeforeNinetyNine)
{
    Layout(0.0F, 97.0F);
    // Changing the limits after the layout sets the two sources apart: the settings now say 10 to
    // 20, while the bounds still run from 0 to 97.
    measStationSettings().RBGR1(0) = 10.0F;
    measStationSettings().RBGR4(0) = 20.0F;
    // The bounds would put 5 into class 6, but class 1 is tested first, against the new lower
    // limit.
    EXPECT_EQ(ClassOf(5.0F), 1);
    EXPECT_EQ(ClassOf(15.0F), 16) << "inner classes keep the bounds laid out";
    EXPECT_EQ(ClassOf(25.0F), 26) << "above the new upper limit, but an inner class fits first";
    // Above both the last inner bound and the outermost bound 103: class 99 is open upwards.
    EXPECT_EQ(ClassOf(120.0F), 99);
}

TEST_F(RbdClasses, AStationOutsideTheRowsIsAnErrorForTheCaller)
{
    Layout(0.0F, 97.0F);
    // The rows run from 0 to 1, so 2 is one past the end; the next check covers the other end and
    // the BPD statistic.
    EXPECT_EQ(runtimeErrorOf([] { fkt_RbdClassStatistic1(2, 1.0F); }), kErrSubscript);
    EXPECT_EQ(runtimeErrorOf([] { fkt_RbdClassStatistic2(-1, 1.0F); }), kErrSubscript);
}

}  // namespace
}  // namespace tormelle::test
