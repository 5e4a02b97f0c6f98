// Envelope and trend band computation: segment count, windows, widening, four-figure values, staircase
// and the errors that end a computation.

#include "EvalTestSupport.h"

#include "evaluation/modHkBand.h"
#include "evaluation/modHkState.h"
#include "records/MeasCycleData.h"
#include "records/EnvelopeEditState.h"
#include "records/ProgramModel.h"
#include "toolbox/modConvert.h"

#include <vector>

namespace tormelle::test {
namespace {

/// Reference points with raw X and Y, no tolerances; the trend base equals the reference.
void SetReference(const std::vector<int16_t>& x, const std::vector<int16_t>& y)
{
    EnvelopeEditState& s = envelopeEditState();
    s.intHkPointCount = static_cast<int16_t>(x.size());
    s.intHkRefX.redim(static_cast<int32_t>(x.size()));
    s.intHkRefX.values() = x;
    s.intHkRefY.redim(static_cast<int32_t>(y.size()));
    s.intHkRefY.values() = y;
    s.intHkTrendY = s.intHkRefY;
    s.intHkTolLow.redim(static_cast<int32_t>(x.size()));
    s.intHkTolHigh.redim(static_cast<int32_t>(x.size()));
}

class HkBand : public EvaluationTest {
protected:
    void SetUp() override
    {
        EvaluationTest::SetUp();
        sub_HkResetGlobals();
        measCycleData().sngKx = 1.0F;
        measCycleData().sngKy = 1.0F;
    }

    static void Envelope(int16_t useReferenceRange)
    {
        fkt_HkBerechneHuellkurve(useReferenceRange);
    }
};

/// Points at X 0, 10, 20, .. with Y = point number, no tolerances; the trend base equals the reference.
void SetRamp(int16_t count)
{
    std::vector<int16_t> x, y;
    for (int16_t i = 1; i <= count; ++i) {
        x.push_back(static_cast<int16_t>((i - 1) * 10));
        y.push_back(i);
    }
    SetReference(x, y);
}

TEST_F(HkBand, ReferenceRangeExampleGivesTwoSegmentsOfWidth35)
{
    SetRamp(10);
    EnvelopeEditState& s = envelopeEditState();
    s.sngHkXMin = 10.0F;
    s.sngHkXMax = 80.0F;
    Envelope(-1);

    EXPECT_EQ(s.intHkBandValid, -1);
    EXPECT_EQ(s.intHkSegmentCount, 2);
    EXPECT_EQ(s.intHkSegWidthRaw, 35);
    EXPECT_FLOAT_EQ(s.sngHkSegmentWidth, 35.0F);
    // Segment 1 takes points 2 to 8 (X below 80), segment 2 points 2 to 9 (X up to 80).
    EXPECT_EQ(s.sngHkBandLow, Table({2.0F, 2.0F}));
    EXPECT_EQ(s.sngHkBandHigh, Table({8.0F, 9.0F}));
    EXPECT_FLOAT_EQ(s.sngHkBandMin, 2.0F);
    EXPECT_FLOAT_EQ(s.sngHkBandMax, 9.0F);
    EXPECT_EQ(s.sngHkPlotX, Table({10.0F, 10.0F, 45.0F, 45.0F, 80.0F, 80.0F}));
    EXPECT_EQ(s.sngHkPlotLow, Table({2.0F, 2.0F, 2.0F, 2.0F, 2.0F, 2.0F}));
    EXPECT_EQ(s.sngHkPlotHigh, Table({8.0F, 8.0F, 8.0F, 9.0F, 9.0F, 9.0F}));
    EXPECT_TRUE(takeReports().isEmpty());
}

TEST_F(HkBand, MiddleWindowsSpanTheirNeighboursAndTheFirstZeroFractionWins)
{
    // X 0 .. 200 by 10, Y = point number: counts 10 (width 20, fraction 0) and 8 (25, also 0) tie,
    // the larger wins.
    SetRamp(21);
    EnvelopeEditState& s = envelopeEditState();
    s.sngHkXMin = 0.0F;
    s.sngHkXMax = 200.0F;
    Envelope(0);

    ASSERT_EQ(s.intHkBandValid, -1);
    EXPECT_EQ(s.intHkSegmentCount, 10);
    EXPECT_EQ(s.intHkSegWidthRaw, 20);
    // Segment 1: X 0..30; middle segment s: X from 20(s - 2) to below 20(s + 1); the last: X 160..200.
    std::vector<float> low{1.0F}, high{4.0F};
    for (int seg = 2; seg <= 9; ++seg) {
        low.push_back(static_cast<float>(2 * seg - 3));
        high.push_back(static_cast<float>(2 * seg + 2));
    }
    low.push_back(17.0F);
    high.push_back(21.0F);
    EXPECT_EQ(s.sngHkBandLow.values(), low);
    EXPECT_EQ(s.sngHkBandHigh.values(), high);
}

TEST_F(HkBand, TheLastPointNeverBelongsToAMiddleSegment)
{
    // The range reaches beyond the last point: j0 = n, width 40; the middle segment over X 120..200
    // stops before point 21 (X 200), the last segment takes it.
    SetRamp(21);
    EnvelopeEditState& s = envelopeEditState();
    s.sngHkXMin = 0.0F;
    s.sngHkXMax = 400.0F;
    Envelope(0);

    ASSERT_EQ(s.intHkBandValid, -1);
    EXPECT_EQ(s.intHkSegmentCount, 10);
    EXPECT_EQ(s.intHkSegWidthRaw, 40);
    EXPECT_FLOAT_EQ(s.sngHkBandHigh(5), 20.0F);
    EXPECT_FLOAT_EQ(s.sngHkBandHigh(10), 21.0F);
}

TEST_F(HkBand, ARangeNarrowerThanTheCountTakesWidthTwo)
{
    // Eight points at X 0 and one at 2: count 4 gives width 0, so width 2 and count 1 (half the range).
    SetReference({0, 0, 0, 0, 0, 0, 0, 0, 2}, {5, 1, 5, 5, 5, 5, 5, 9, 5});
    EnvelopeEditState& s = envelopeEditState();
    s.sngHkXMin = 0.0F;
    s.sngHkXMax = 2.0F;
    Envelope(0);

    ASSERT_EQ(s.intHkBandValid, -1);
    EXPECT_EQ(s.intHkSegmentCount, 1);
    EXPECT_EQ(s.intHkSegWidthRaw, 2);
    EXPECT_FLOAT_EQ(s.sngHkSegmentWidth, 2.0F);
    EXPECT_EQ(s.sngHkBandLow, Table({1.0F}));
    EXPECT_EQ(s.sngHkBandHigh, Table({9.0F}));
    EXPECT_EQ(s.sngHkPlotX, Table({0.0F, 0.0F, 2.0F, 2.0F}));
}

TEST_F(HkBand, WidenedValuesAreStoredWithFourSignificantFigures)
{
    SetRamp(10);
    EnvelopeEditState& s = envelopeEditState();
    s.intHkRefY.values().assign(10, 1234);
    s.sngHkXMin = 10.0F;
    s.sngHkXMax = 80.0F;
    s.sngHkDeltaY = 0.0056F;
    measCycleData().sngKy = 0.01F;
    Envelope(-1);

    ASSERT_EQ(s.intHkBandValid, -1);
    // (1234 - 0.56) × 0.01 = 12.3344 is cut to 12.33, (1234 + 0.56) × 0.01 = 12.3456 to 12.34.
    EXPECT_EQ(s.sngHkBandLow, Table({12.33F, 12.33F}));
    EXPECT_EQ(s.sngHkBandHigh, Table({12.34F, 12.34F}));
}

TEST_F(HkBand, EachStepIsSinglePrecisionAndTheCutReadsTheSevenFigureText)
{
    // Worked by hand, one single rounding per step: the offset fraction, the widened raw value, the
    // difference, the product; then the product's seven-figure text is cut to four figures.
    struct Case {
        const char* what;
        int16_t y;
        float ky, my, deltaY;
        bool fromCurves;
        float expected;
    };
    const Case cases[] = {
        // single(-696 - single(3.6 - 4)) = -695.59998, x 0.01 = -6.9559994: "-6.955999" is cut to -6.955
        // (the whole expression at once would give -6.9559998 and -6.956).
        {"offset fraction of 3.6", -696, 0.01F, 3.6F, 0.0F, true, -6.955F},
        // single(-6384.5 - 0.3) = -6384.7998, x 0.00125 = -7.9809995: "-7.980999" is cut to -7.980.
        {"half a raw unit widened, offset fraction 0.3", -6384, 0.00125F, 0.3F, 0.000625F, true, -7.980F},
        // -8999 x 0.01 = -89.9899979 as a single, whose seven-figure text is "-89.99": its cut is -89.99,
        // not the -89.98 of the single's binary value.
        {"seven-figure text on a figure boundary", -8999, 0.01F, 0.0F, 0.0F, false, -89.99F},
        // 1285 x 1.3 = 1670.49988 as a single reads "1670.5": the whole-number band gives 1671.
        {"seven-figure text of a whole number", 1285, 1.3F, 0.0F, 0.0F, false, 1671.0F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetRamp(10);
        EnvelopeEditState& s = envelopeEditState();
        s.intHkRefY.values().assign(10, c.y);
        s.intHkTrendY = s.intHkRefY;
        s.intHkRefFromCurves = c.fromCurves ? -1 : 0;
        s.sngHkXMin = 0.0F;
        s.sngHkXMax = 90.0F;
        s.sngHkDeltaY = c.deltaY;
        programModel().TDEY = 0.0F;
        measCycleData().sngKy = c.ky;
        measCycleData().sngMy = c.my;
        Envelope(0);
        fkt_HkBerechneTrendKurve();
        ASSERT_EQ(s.intHkBandValid, -1);
        ASSERT_EQ(s.intHkTrendBandValid, -1);
        EXPECT_EQ(s.sngHkBandLow(1), c.expected);
        EXPECT_EQ(s.sngHkTrendBandLow(1), c.expected);
        EXPECT_EQ(s.sngHkBandMin, c.expected);
    }
}

TEST_F(HkBand, TheSegmentWidthIsTheSingleSpanDividedInSingle)
{
    // Points at X 0, 10, .. 1290; the raw range 0 .. 613 gives 18 segments. 612.567 - 0.13 is the
    // single 612.437012, divided by 18 the single 34.0242767 (the quotient of the exact difference
    // would be 34.0242805, one step higher).
    SetRamp(130);
    EnvelopeEditState& s = envelopeEditState();
    s.sngHkXMin = 0.13F;
    s.sngHkXMax = 612.567F;
    Envelope(0);
    fkt_HkBerechneTrendKurve();
    ASSERT_EQ(s.intHkBandValid, -1);
    ASSERT_EQ(s.intHkTrendBandValid, -1);
    ASSERT_EQ(s.intHkSegmentCount, 18);
    EXPECT_EQ(s.sngHkSegmentWidth, 34.0242767F);
    EXPECT_EQ(s.sngHkTrendSegmentWidth, 34.0242767F);
}

TEST_F(HkBand, TablesBuiltFromCurvesKeepOnlyTheFractionOfTheYOffset)
{
    SetRamp(10);
    EnvelopeEditState& s = envelopeEditState();
    s.intHkRefY.values().assign(10, 50);
    s.sngHkXMin = 10.0F;
    s.sngHkXMax = 80.0F;
    measCycleData().sngMy = 100.3F;

    s.intHkRefFromCurves = 0;
    Envelope(-1);
    EXPECT_FLOAT_EQ(s.sngHkBandLow(1), 50.0F);

    s.intHkRefFromCurves = -1;
    Envelope(-1);
    EXPECT_FLOAT_EQ(s.sngHkBandLow(1), 49.7F) << "(50 - 0.3) x 1";
}

TEST_F(HkBand, TrendBandLiesOnTheTrendBaseWidenedByBothDeltas)
{
    SetRamp(10);
    EnvelopeEditState& s = envelopeEditState();
    s.intHkTrendY.values() = {0, 100, 100, 100, 100, 100, 100, 100, 100, 0};
    s.intHkTolLow.values().assign(10, 3);
    s.intHkTolHigh.values().assign(10, 4);
    s.sngHkXMin = 10.0F;
    s.sngHkXMax = 80.0F;

    fkt_HkBerechneTrendKurve();
    ASSERT_EQ(s.intHkTrendBandValid, -1);
    EXPECT_EQ(s.intHkTrendPointCount, 10);
    EXPECT_EQ(s.intHkTrendSegmentCount, 2);
    EXPECT_EQ(s.intHkTrendSegWidthRaw, 35);
    EXPECT_EQ(s.sngHkTrendBandLow, Table({97.0F, 97.0F}));
    EXPECT_EQ(s.sngHkTrendBandHigh, Table({104.0F, 104.0F}));
    EXPECT_EQ(s.sngHkTrendPlotX, Table({10.0F, 10.0F, 45.0F, 45.0F, 80.0F, 80.0F}));

    programModel().TDEY = 1.5F;
    s.sngHkDeltaY = 0.5F;
    fkt_HkBerechneTrendKurve();
    EXPECT_EQ(s.sngHkTrendBandLow, Table({95.0F, 95.0F}));
    EXPECT_EQ(s.sngHkTrendBandHigh, Table({106.0F, 106.0F}));
    EXPECT_EQ(s.intHkBandValid, 0) << "the envelope band is left alone";
}

TEST_F(HkBand, StaircaseSpreadsTheSegmentsEvenlyOverTheScaledRange)
{
    EnvelopeEditState& s = envelopeEditState();
    s.intHkSegmentCount = 3;
    s.sngHkSegmentWidth = 0.5F;
    s.sngHkXMin = -1.0F;
    s.sngHkBandLow = Table({1.0F, 2.0F, 3.0F});
    s.sngHkBandHigh = Table({4.0F, 5.0F, 6.0F});
    fkt_HkCalcHkXYPlotArray();
    EXPECT_EQ(s.sngHkPlotX, Table({-1.0F, -1.0F, -0.5F, -0.5F, 0.0F, 0.0F, 0.5F, 0.5F}));
    EXPECT_EQ(s.sngHkPlotLow, Table({1.0F, 1.0F, 1.0F, 2.0F, 2.0F, 3.0F, 3.0F, 3.0F}));
    EXPECT_EQ(s.sngHkPlotHigh, Table({4.0F, 4.0F, 4.0F, 5.0F, 5.0F, 6.0F, 6.0F, 6.0F}));
}

TEST_F(HkBand, FewerThanTwoPointsInRangeLeaveTheOldBand)
{
    EnvelopeEditState& s = envelopeEditState();
    Envelope(0);  // the empty state: one point
    fkt_HkBerechneTrendKurve();
    EXPECT_EQ(s.intHkBandValid, 0);
    EXPECT_EQ(s.intHkTrendBandValid, 0);
    EXPECT_EQ(s.sngHkBandLow, Table({0.0F}));

    SetRamp(10);
    s.sngHkXMin = 10.0F;
    s.sngHkXMax = 80.0F;
    Envelope(0);
    ASSERT_EQ(s.intHkBandValid, -1);
    const PointArray<float> before = s.sngHkBandLow;
    s.sngHkXMin = 85.0F;
    s.sngHkXMax = 200.0F;  // only point 10 lies in the range
    Envelope(0);
    EXPECT_EQ(s.intHkBandValid, 0);
    EXPECT_EQ(s.sngHkBandLow, before);
    EXPECT_TRUE(takeReports().isEmpty());
}

TEST_F(HkBand, RunTimeErrorsAreReportedAndLeaveTheBandInvalid)
{
    struct Case {
        const char* what;
        void (*prepare)();
        const char* description;
    };
    const Case cases[] = {
        {"Y factor 0 in the widening", [] { measCycleData().sngKy = 0.0F; }, "Division by zero"},
        {"16-bit sum of Y and upper tolerance",
         [] { envelopeEditState().intHkTolHigh(5) = 32767; }, "Overflow"},
        {"X limit beyond 16 bits", [] { envelopeEditState().sngHkXMax = 40000.0F; }, "Overflow"},
        {"point count beyond the tables", [] { envelopeEditState().intHkPointCount = 12; },
         "Subscript out of range"},
        {"point count beyond the tables, the range within them",
         [] {
             envelopeEditState().intHkPointCount = 4000;
             envelopeEditState().sngHkXMax = 50.0F;
         },
         "Subscript out of range"},
        {"width 0 and half a range of 1 gives no segment",
         [] {
             EnvelopeEditState& s = envelopeEditState();
             s.intHkRefX.values() = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1};
             s.sngHkXMin = 0.0F;
             s.sngHkXMax = 1.0F;
         },
         "Subscript out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        SetRamp(10);
        EnvelopeEditState& s = envelopeEditState();
        s.sngHkXMin = 0.0F;
        s.sngHkXMax = 90.0F;
        c.prepare();
        Envelope(0);
        EXPECT_EQ(s.intHkBandValid, 0);
        EXPECT_EQ(takeReports(), QStringList{reportOf("fkt_HkBerechneHuellkurve", c.description)});
        fkt_HkBerechneTrendKurve();
        EXPECT_EQ(s.intHkTrendBandValid, 0);
        EXPECT_EQ(takeReports(), QStringList{reportOf("fkt_HkBerechneTrendKurve", c.description)});
        TearDown();
    }
}

TEST_F(HkBand, ReferenceRangeOfTheEmptyStateIsASubscriptError)
{
    Envelope(-1);
    EXPECT_EQ(envelopeEditState().intHkBandValid, 0);
    EXPECT_EQ(takeReports(), QStringList{reportOf("fkt_HkBerechneHuellkurve", "Subscript out of range")});
}

TEST_F(HkBand, EditedTolerancesGoBackToRawUnitsRoundedToEven)
{
    EnvelopeEditState& s = envelopeEditState();
    measCycleData().sngKy = 0.5F;
    s.sngHkTolLow = Table({1.25F, 0.75F, 3.0F});
    s.sngHkTolHigh = Table({0.25F, 2.0F, 1.75F});
    int16_t n = 3;
    EXPECT_EQ(fkt_HkConvToleranceToInt(n), -1);
    EXPECT_EQ(s.intHkTolLow, Table<int16_t>({2, 2, 6}));
    EXPECT_EQ(s.intHkTolHigh, Table<int16_t>({0, 4, 4}));
}

}  // namespace
}  // namespace tormelle::test
