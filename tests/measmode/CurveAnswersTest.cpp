// The measured curve, its returning part and the manual scaling taken apart: the simulated station's
// compressed and plain curves of the same cycle, and answers with too few or too many points, a text
// where a hexadecimal number must stand, or nothing.

#include "CycleAnswersTestSupport.h"

#include "measmode/modCycleAnswers.h"
#include "records/MeasCycleData.h"
#include "records/RuntimeError.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tormelle;
using namespace tormelle::test;

namespace {

// Station whose measured curve has the given number of points and whose returning part has five.
// The offsets 12 and -3 and the factors 0.005 and 0.02 in krva must stay equal to those in
// Announcing(), because the tests scale the raw points with the record's values.
sim::StationConfig CurveStation(int points)
{
    sim::StationConfig config;
    config.curvePoints = points;
    config.rewardPoints = 5;
    config.krva = "mm,kN,12,-3,0.005,0.02";
    return config;
}

/// A cycle announcing n points, scaled as the simulated station scales.
MeasCycleData Announcing(int16_t n)
{
    // Only the announced count and the scaling are set here. A test that checks intReceivedCount
    // after a failure sets its own starting value.
    MeasCycleData cycle;
    cycle.intPointCount = n;
    cycle.sngMx = 12;
    cycle.sngMy = -3;
    cycle.sngKx = 0.005F;
    cycle.sngKy = 0.02F;
    return cycle;
}

}  // namespace

// The two switches add up to one argument: trendOff counts 1 and points counts 2, so both together
// give 3. With both off the argument is left out of the request altogether instead of being sent
// as 0.
TEST(CurveAnswers, Requests)
{
    struct Case {
        bool trendOff, points;
        const char* x;
        const char* y;
    };
    const Case cases[] = {
        {false, false, "KURX?", "KURY?"},
        {true, false, "KURX? 1", "KURY? 1"},
        {false, true, "KURX? 2", "KURY? 2"},
        {true, true, "KURX? 3", "KURY? 3"},
    };
    for (const Case& c : cases) {
        const int argument = MeasuredCurveArgument(c.trendOff, c.points);
        EXPECT_EQ(CompressedCurveXRequest(argument), QLatin1String(c.x));
        EXPECT_EQ(CompressedCurveYRequest(argument), QLatin1String(c.y));
    }
    EXPECT_EQ(PlainCurveRequest(), QStringLiteral("KURV?"));
    EXPECT_EQ(ClinchResultRequest(), QStringLiteral("DERG?"));
    EXPECT_EQ(RewardCurveXRequest(), QStringLiteral("RUEX?"));
    EXPECT_EQ(RewardCurveYRequest(), QStringLiteral("RUEY?"));
    EXPECT_EQ(ManualScaleRequest(), QStringLiteral("SCAL?"));
}

TEST(CurveAnswers, TheSimulatedStationsCurveInBothForms)
{
    // One point is the smallest curve, with no difference to a following point. The largest count,
    // 4000, still fits the int16_t that the record and the loop below use.
    for (const int points : {1, 4, 500, 4000}) {
        sim::InstrumentStation station(CurveStation(points));
        // The cycle must be finished before the queries, so that both forms and rawX()/rawY()
        // describe the same curve.
        station.finishCycle();
        const int16_t n = static_cast<int16_t>(points);
        MeasCycleData compressed = Announcing(n);
        MeasuredCurveCounts counts;
        ASSERT_TRUE(ParseCompressedCurve(SimAnswer(station, "KURX? 3"), SimAnswer(station, "KURY? 3"), false,
                                         compressed, counts))
            << points;
        EXPECT_EQ(counts.x, n);
        EXPECT_EQ(counts.y, n);
        EXPECT_TRUE(counts.whole);
        EXPECT_EQ(compressed.intReceivedCount, n);
        MeasCycleData plain = Announcing(n);
        ASSERT_TRUE(ParsePlainCurve(SimAnswer(station, "KURV?"), false, plain, counts)) << points;
        EXPECT_TRUE(counts.whole);
        EXPECT_EQ(plain.intReceivedCount, n);
        for (int16_t i = 1; i <= n; ++i) {
            // The record counts its points from 1, the station's arrays from 0, hence i - 1.
            ASSERT_EQ(compressed.intRawX(i), station.rawX()[i - 1]) << points << " " << i;
            ASSERT_EQ(compressed.intRawY(i), station.rawY()[i - 1]) << points << " " << i;
            ASSERT_EQ(plain.intRawX(i), compressed.intRawX(i));
            ASSERT_EQ(plain.intRawY(i), compressed.intRawY(i));
            // Both forms give the values the displays show: four significant figures.
            ASSERT_EQ(plain.sngCurveX(i), compressed.sngCurveX(i)) << points << " " << i;
            ASSERT_EQ(plain.sngCurveY(i), compressed.sngCurveY(i)) << points << " " << i;
            // The expected value is (raw - offset) * factor: a raw 212 gives (212 - 12) * 0.005 =
            // 1.0. Rounding to four significant figures moves a value by at most 0.05 percent,
            // which the relative tolerance of 1e-3 covers. The added 1e-6 keeps the tolerance
            // above zero where x is 0.
            const double x = (station.rawX()[i - 1] - 12) * 0.005;
            ASSERT_NEAR(plain.sngCurveX(i), x, std::fabs(x) * 1e-3 + 1e-6) << points << " " << i;
        }
    }
}

TEST(CurveAnswers, PlainCurve)
{
    struct Case {
        const char* name;
        QString answer;
        int16_t announced;
        int error;
        int16_t received;  ///< the record's received count afterwards (it starts at -1)
    };
    // Fields alternate X and Y in hexadecimal, so n announced points need 2n fields. Surplus
    // fields are ignored, while missing ones give the subscript error. A field may be short,
    // padded with blanks or in lower case, but five figures, a sign, other text or nothing at all
    // is a type mismatch. An announced count of 0 fails even though the answer holds a point.
    const Case cases[] = {
        {"two points", QStringLiteral("0002,000F,0004,0010"), 2, 0, 2},
        {"fields past the announced points", QStringLiteral("0002,000F,0004,0010,FFFF,FFFF"), 2, 0, 2},
        {"blanks and lower case", QStringLiteral(" 2,f ,4,10"), 2, 0, 2},
        {"too few fields", QStringLiteral("0002,000F,0004"), 2, kErrSubscript, -1},
        {"an empty answer", QString(), 1, kErrSubscript, -1},
        {"five figures", QStringLiteral("0002,000F,12345,0010"), 2, kErrTypeMismatch, -1},
        {"a text", QStringLiteral("0002,000F,zz,0010"), 2, kErrTypeMismatch, -1},
        {"an empty field", QStringLiteral("0002,,0004,0010"), 2, kErrTypeMismatch, -1},
        {"a signed field", QStringLiteral("0002,-1,0004,0010"), 2, kErrTypeMismatch, -1},
        {"no announced point", QStringLiteral("0002,000F"), 0, kErrSubscript, -1},
    };
    for (const Case& c : cases) {
        MeasCycleData cycle;
        cycle.intPointCount = c.announced;
        cycle.intReceivedCount = -1;
        cycle.sngMy = 10;
        cycle.sngKx = 0.5F;
        cycle.sngKy = 2;
        MeasuredCurveCounts counts;
        // Error 0 stands for success.
        EXPECT_EQ(ParsePlainCurve(c.answer, false, cycle, counts).error, c.error) << c.name;
        EXPECT_EQ(cycle.intReceivedCount, c.received) << c.name;
        EXPECT_EQ(counts.whole, c.error == 0) << c.name;
        if (c.error == 0) {
            EXPECT_EQ(cycle.intRawX(2), 4) << c.name;
            EXPECT_EQ(cycle.intRawY(1), 15) << c.name;
            // With these scales the raw X 4 gives 4 * 0.5 = 2, and the raw Y values 0x0F and 0x10
            // give (15 - 10) * 2 = 10 and (16 - 10) * 2 = 12.
            EXPECT_EQ(cycle.sngCurveX(2), 2.0F) << c.name;
            EXPECT_EQ(cycle.sngCurveY(1), 10.0F) << c.name;
            EXPECT_EQ(cycle.sngCurveY(2), 12.0F) << c.name;
        }
    }
    // 0xFFFF is -1.
    MeasCycleData cycle;
    cycle.intPointCount = 1;
    MeasuredCurveCounts counts;
    ASSERT_TRUE(ParsePlainCurve(QStringLiteral("FFFF,8000"), false, cycle, counts));
    EXPECT_EQ(cycle.intRawX(1), -1);
    // The four figures are the bits of a signed 16-bit number, so 8000 is the lowest value and not
    // +32768.
    EXPECT_EQ(cycle.intRawY(1), -32768);
}

TEST(CurveAnswers, CompressedCurve)
{
    struct Case {
        const char* name;
        QString x, y;
        int16_t announced;
        int error;
        int16_t countX, countY;
        bool whole;
        int16_t received;
    };
    // "1,M4*1" is a first value and a run of four, five points in all; M3 gives four and M9 gives
    // ten. An answer with fewer points than announced is accepted but not whole, and an empty one
    // counts as one point. The received count follows X even where Y is shorter. A count of -1
    // marks the answer that failed: if X fails, Y still reads 0, and if Y fails, X keeps its 5.
    const Case cases[] = {
        {"whole", QStringLiteral("1,M4*1"), QStringLiteral("1,M4*1"), 5, 0, 5, 5, true, 5},
        {"Y shorter", QStringLiteral("1,M4*1"), QStringLiteral("1,M3*1"), 5, 0, 5, 4, false, 5},
        {"both shorter", QStringLiteral("1,M3*1"), QStringLiteral("1,M3*1"), 5, 0, 4, 4, false, 4},
        {"a field without figures reads 0", QStringLiteral("1,zz,1,1,1"), QStringLiteral("1,M4*1"), 5, 0, 5, 5, true,
         5},
        {"an empty Y", QStringLiteral("1,M4*1"), QString(), 5, 0, 5, 1, false, 5},
        {"more than announced", QStringLiteral("1,M9*1"), QStringLiteral("1,M4*1"), 5, kErrTypeMismatch, -1, 0, false,
         -1},
        {"a run without its difference in X", QStringLiteral("1,M4"), QStringLiteral("1,M4*1"), 5, kErrTypeMismatch, -1,
         0, false, -1},
        {"a run without its difference in Y", QStringLiteral("1,M4*1"), QStringLiteral("1,M4"), 5, kErrTypeMismatch, 5,
         -1, false, 5},
    };
    for (const Case& c : cases) {
        MeasCycleData cycle = Announcing(c.announced);
        cycle.intReceivedCount = -1;
        MeasuredCurveCounts counts;
        EXPECT_EQ(ParseCompressedCurve(c.x, c.y, false, cycle, counts).error, c.error) << c.name;
        EXPECT_EQ(counts.x, c.countX) << c.name;
        EXPECT_EQ(counts.y, c.countY) << c.name;
        EXPECT_EQ(counts.whole, c.whole) << c.name;
        EXPECT_EQ(cycle.intReceivedCount, c.received) << c.name;
        if (c.error != 0) {
            // The raw points stay as dimensioned.
            ASSERT_EQ(cycle.intRawX.ubound(), c.announced) << c.name;
            // In the last case X alone decoded to five points, yet intRawX still reads 0: a
            // failing Y leaves no decoded X points in the record.
            for (int16_t i = 1; i <= c.announced; ++i)
                EXPECT_EQ(cycle.intRawX(i), 0) << c.name;
        } else {
            // A shorter answer's table holds the points it gave.
            EXPECT_EQ(cycle.intRawX.ubound(), c.countX) << c.name;
        }
    }
}

TEST(CurveAnswers, ReturningPart)
{
    sim::InstrumentStation station(CurveStation(500));
    station.finishCycle();
    MeasCycleData cycle;
    const QString derg = SimAnswer(station, "DERG?");
    ASSERT_TRUE(ParseRewardAnnouncement(derg, cycle));
    EXPECT_EQ(cycle.strDergAnswer, derg);
    // The count has to be checked as well as the parser's success, because an answer without a
    // usable fifth field also succeeds and gives 0.
    EXPECT_EQ(cycle.intRewardCount, 5);
    ASSERT_TRUE(ParseRewardCurve(SimAnswer(station, "RUEX?"), 5, cycle.intRewardRawX));
    ASSERT_TRUE(ParseRewardCurve(SimAnswer(station, "RUEY?"), 5, cycle.intRewardRawY));

    struct Case {
        QString derg;
        int error;
        int16_t count;
    };
    // The count is the fifth field. A missing or non-numeric one reads 0, and a sixth field is
    // ignored. 70000 is beyond the int16_t limit of 32767, so it overflows and leaves the count as
    // it was.
    const Case announcements[] = {
        {QStringLiteral("IO,0,0,0,7"), 0, 7},        {QStringLiteral("IO,0,0,0,x"), 0, 0},
        {QStringLiteral("IO,0,0,0"), 0, 0},          {QString(), 0, 0},
        {QStringLiteral("IO,0,0,0,2,9"), 0, 2},      {QStringLiteral("IO,0,0,0,70000"), kErrOverflow, -3},
    };
    for (const Case& c : announcements) {
        MeasCycleData announced;
        // No answer below yields -3, so finding it afterwards shows that the count was not
        // written, which a start at 0 could not tell.
        announced.intRewardCount = -3;
        EXPECT_EQ(ParseRewardAnnouncement(c.derg, announced).error, c.error) << c.derg.toStdString();
        EXPECT_EQ(announced.intRewardCount, c.count) << c.derg.toStdString();
        // The answer's text is kept even when its count overflows.
        EXPECT_EQ(announced.strDergAnswer, c.derg);
    }
    struct CurveCase {
        QString answer;
        int16_t count;
        int error;
    };
    // Unlike the measured curve, the returning part must have exactly the announced number of
    // points: for 5, a run of four fits, while runs of three and five give 4 and 6 points and are
    // refused. A negative count fails with any answer tried here, empty or not.
    const CurveCase curves[] = {
        {QStringLiteral("1,M4*1"), 5, 0},
        {QStringLiteral("1,M3*1"), 5, kErrTypeMismatch},
        {QStringLiteral("1,M5*1"), 5, kErrTypeMismatch},
        {QString(), 3, kErrTypeMismatch},
        {QStringLiteral("1,zz"), 3, kErrTypeMismatch},
        {QString(), -1, kErrTypeMismatch},
        {QStringLiteral("1,2"), -1, kErrTypeMismatch},
    };
    for (const CurveCase& c : curves) {
        PointArray<int16_t> target;
        EXPECT_EQ(ParseRewardCurve(c.answer, c.count, target).error, c.error) << c.answer.toStdString();
    }
}

TEST(CurveAnswers, ManualScale)
{
    sim::InstrumentStation station(CurveStation(500));
    std::array<std::optional<float>, 4> scale;
    ASSERT_TRUE(ParseManualScale(SimAnswer(station, "SCAL?"), scale));
    // Success alone would not show that the station answered, since fields without a number are
    // accepted and left empty.
    for (const std::optional<float>& v : scale)
        EXPECT_TRUE(v.has_value());

    using Scale = std::array<std::optional<float>, 4>;
    struct Case {
        QString answer;
        int error;
        Scale scale;
    };
    // Units are dropped, fields after the fourth are ignored, and a missing or non-numeric field
    // becomes nullopt. An exponent is not understood: the "e" falls out of "1e39" and leaves 139.
    // Forty nines exceed the float range of about 3.4e38, and that one field keeps the three good
    // values before it from being stored too.
    const Case cases[] = {
        {QStringLiteral("0,100,-5.5,20"), 0, Scale{0.0F, 100.0F, -5.5F, 20.0F}},
        {QStringLiteral("0 mm,100kN"), 0, Scale{0.0F, 100.0F, std::nullopt, std::nullopt}},
        {QStringLiteral("0,100,1,2,3,4"), 0, Scale{0.0F, 100.0F, 1.0F, 2.0F}},
        {QStringLiteral("x,100,,2"), 0, Scale{std::nullopt, 100.0F, std::nullopt, 2.0F}},
        {QString(), 0, Scale{}},
        {QStringLiteral("1,2,3,1e39"), 0, Scale{1.0F, 2.0F, 3.0F, 139.0F}},
        {QStringLiteral("1,2,3,9999999999999999999999999999999999999999"), kErrOverflow,
         Scale{-1.0F, -1.0F, -1.0F, -1.0F}},
    };
    for (const Case& c : cases) {
        // Starting from -1 shows two things: an empty field is really set to nullopt, and a failed
        // parse leaves all four values untouched.
        Scale parsed{-1.0F, -1.0F, -1.0F, -1.0F};
        EXPECT_EQ(ParseManualScale(c.answer, parsed).error, c.error) << c.answer.toStdString();
        EXPECT_EQ(parsed, c.scale) << c.answer.toStdString();
    }
}
