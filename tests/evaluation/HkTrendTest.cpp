// Trend tracking: the weight table, the initialisation of the Y sums and the four ways a curve is
// paired with the reference.

#include "EvalTestSupport.h"

#include "evaluation/modHkTrend.h"
#include "records/MeasCycleData.h"
#include "records/EnvelopeEditState.h"
#include "records/ProgramModel.h"
#include "toolbox/EditorChanges.h"

namespace tormelle::test {
namespace {

constexpr int16_t kInit = -1;
constexpr int16_t kUpdate = 0;
constexpr int16_t kWeight2 = 20;    // index of divisor 2
constexpr int16_t kWeight256 = 1;   // index of divisor 256

class HkTrend : public EvaluationTest {
protected:
    /// Reference X and tracked Y; the sums are initialised for the weight index.
    void SetReference(PointArray<int16_t> x, PointArray<int16_t> y, int16_t weightIndex)
    {
        EnvelopeEditState& s = envelopeEditState();
        s.intHkPointCount = static_cast<int16_t>(x.ubound());
        s.intHkRefX = std::move(x);
        s.intHkRefY = std::move(y);
        programModel().TGEW = weightIndex;
        Track({}, {}, kInit);
    }

    int16_t Track(const PointArray<int16_t>& x, const PointArray<int16_t>& y, int16_t mode)
    {
        const int16_t points = static_cast<int16_t>(x.uboundOrZero());
        return fkt_TrendNachfuehrung(x, y, points, envelopeEditState().intHkPointCount, mode);
    }
};

TEST_F(HkTrend, WeightTable)
{
    const int16_t expected[] = {0, 256, 128, 64, 32, 17, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 0};
    for (int16_t index = 0; index <= 21; ++index)
        EXPECT_EQ(fkt_HkGetTrendWeight(index), expected[index]) << "index " << index;
    EXPECT_EQ(fkt_HkGetTrendWeight(-1), 0);
}

TEST_F(HkTrend, InitialisationMultipliesTheTrackedValuesByTheDivisor)
{
    SetReference(Table<int16_t>({0, 10}), Table<int16_t>({100, -7}), kWeight2);
    EXPECT_EQ(envelopeEditState().lngHkYSum, Table<int32_t>({200, -14}));
    EXPECT_EQ(editorChanges().intTrendTrackingReset, -1);
    EXPECT_TRUE(takeReports().isEmpty());
}

TEST_F(HkTrend, SumKeepsTheRemainderUntilTheValueMoves)
{
    SetReference(Table<int16_t>({0, 10, 20}), Table<int16_t>({100, 100, 100}), kWeight256);
    EnvelopeEditState& s = envelopeEditState();
    ASSERT_EQ(s.lngHkYSum, Table<int32_t>({25600, 25600, 25600}));
    const PointArray<int16_t> x = Table<int16_t>({0, 10, 20});
    const PointArray<int16_t> y = Table<int16_t>({110, 110, 110});

    EXPECT_EQ(Track(x, y, kUpdate), -1);
    EXPECT_EQ(s.lngHkYSum(1), 25610);
    EXPECT_EQ(s.intHkRefY(1), 100);
    for (int cycle = 2; cycle <= 10; ++cycle)
        Track(x, y, kUpdate);
    EXPECT_EQ(s.lngHkYSum(1), 25700);
    EXPECT_EQ(s.intHkRefY(1), 100);
    for (int cycle = 11; cycle <= 25; ++cycle)
        Track(x, y, kUpdate);
    EXPECT_EQ(s.lngHkYSum(1), 25850);
    EXPECT_EQ(s.intHkRefY(1), 100);
    Track(x, y, kUpdate);
    EXPECT_EQ(s.lngHkYSum(1), 25860);
    EXPECT_EQ(s.intHkRefY(1), 101) << "once the sum passes 25856";
}

TEST_F(HkTrend, NegativeValuesAreCutTowardZeroAndOffsetsRoundToEven)
{
    measCycleData().sngMx = 0.5F;  // rounds to 0
    measCycleData().sngMy = 2.5F;  // rounds to 2
    SetReference(Table<int16_t>({0, 10}), Table<int16_t>({-100, -100}), kWeight2);
    EXPECT_EQ(Track(Table<int16_t>({0, 10}), Table<int16_t>({-101, -101}), kUpdate), -1);
    EXPECT_EQ(envelopeEditState().lngHkYSum, Table<int32_t>({-203, -203}));
    EXPECT_EQ(envelopeEditState().intHkRefY, Table<int16_t>({-101, -101})) << "-101.5 cut toward zero";
}

TEST_F(HkTrend, CurvesOutsideTheReferenceChangeNothing)
{
    struct Case {
        const char* what;
        PointArray<int16_t> x;
    };
    const Case cases[] = {
        {"begins at the last reference X", Table<int16_t>({40, 50, 60})},
        {"begins beyond the reference", Table<int16_t>({45, 50})},
        {"begins and ends at the first reference X", Table<int16_t>({-5, 0, 10, 0})},
        {"lies wholly before the reference", Table<int16_t>({-20, -10})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetReference(Table<int16_t>({0, 10, 20, 30, 40}), Table<int16_t>({5, 5, 5, 5, 5}), kWeight2);
        editorChanges().intTrendTrackingReset = 0;
        PointArray<int16_t> y;
        y.redim(c.x.ubound());
        EXPECT_EQ(Track(c.x, y, kUpdate), 0);
        EXPECT_EQ(envelopeEditState().intHkRefY, Table<int16_t>({5, 5, 5, 5, 5}));
        EXPECT_EQ(envelopeEditState().lngHkYSum, Table<int32_t>({10, 10, 10, 10, 10}));
        EXPECT_EQ(editorChanges().intTrendTrackingReset, -1) << "set also when nothing is tracked";
    }
}

TEST_F(HkTrend, FourPairingsOfCurveAndReference)
{
    struct Case {
        const char* what;
        PointArray<int16_t> refX;
        PointArray<int16_t> curveX;
        PointArray<int16_t> curveY;
        PointArray<int16_t> tracked;  // with divisor 2, starting from 0
    };
    const Case cases[] = {
        // Curve-driven: curve points 1 and 2 both lie below reference X 10 and update point 2 twice:
        // (0 - 0 + 10) / 2 = 5, then (10 - 5 + 20) / 2 = 12.5 → 12; curve point 3 updates point 4.
        {"fewer curve points, curve starts inside", Table<int16_t>({0, 10, 20, 30, 40}), Table<int16_t>({5, 6, 25}),
         Table<int16_t>({10, 20, 30}), Table<int16_t>({0, 12, 0, 15, 0})},
        // The curve points before reference X 10 are skipped; the last curve point pairs with the
        // last reference point.
        {"fewer curve points, curve starts before", Table<int16_t>({10, 20, 30, 40, 50}),
         Table<int16_t>({0, 5, 15, 60}), Table<int16_t>({0, 0, 40, 80}), Table<int16_t>({0, 20, 0, 0, 40})},
        // Reference-driven: reference point 1 pairs with the first curve point at or beyond it.
        {"more curve points, curve starts before", Table<int16_t>({10, 20, 30}), Table<int16_t>({0, 12, 13, 25, 40}),
         Table<int16_t>({0, 10, 20, 30, 40}), Table<int16_t>({5, 15, 20})},
        // Reference points before the curve are skipped; the walk ends with the curve.
        {"more curve points, curve starts inside", Table<int16_t>({0, 10, 20, 30}), Table<int16_t>({15, 16, 17, 35}),
         Table<int16_t>({0, 0, 0, 50}), Table<int16_t>({0, 0, 25, 0})},
        // Several reference points take the same curve point.
        {"reference points share a curve point", Table<int16_t>({0, 1, 2}), Table<int16_t>({0, 5, 6}),
         Table<int16_t>({2, 4, 6}), Table<int16_t>({1, 2, 2})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PointArray<int16_t> zeros;
        zeros.redim(c.refX.ubound());
        SetReference(c.refX, zeros, kWeight2);
        EXPECT_EQ(Track(c.curveX, c.curveY, kUpdate), -1);
        EXPECT_EQ(envelopeEditState().intHkRefY, c.tracked);
        EXPECT_TRUE(takeReports().isEmpty());
    }
}

TEST_F(HkTrend, AnyModeOtherThanMinusOneUpdates)
{
    for (int16_t mode : {int16_t(0), int16_t(1), int16_t(7)}) {
        SetReference(Table<int16_t>({0, 10}), Table<int16_t>({0, 0}), kWeight2);
        EXPECT_EQ(Track(Table<int16_t>({0, 10}), Table<int16_t>({4, 8}), mode), -1);
        EXPECT_EQ(envelopeEditState().intHkRefY, Table<int16_t>({2, 4})) << "mode " << mode;
    }
}

TEST_F(HkTrend, FailuresAreReportedAndKeepWhatWasChanged)
{
    // Weight index 0: divisor 0; the initialisation gives sums of 0, an update fails at its first
    // pair after that pair's sum was changed.
    SetReference(Table<int16_t>({0, 10}), Table<int16_t>({3, 3}), 0);
    EXPECT_EQ(envelopeEditState().lngHkYSum, Table<int32_t>({0, 0}));
    EXPECT_EQ(Track(Table<int16_t>({0, 10}), Table<int16_t>({4, 4}), kUpdate), -1);
    EXPECT_EQ(envelopeEditState().lngHkYSum, Table<int32_t>({1, 0}));
    EXPECT_EQ(envelopeEditState().intHkRefY, Table<int16_t>({3, 3}));
    EXPECT_EQ(takeReports(), QStringList{reportOf("fkt_TrendNachfuehrung", "Division by zero")});

    // A curve Y beyond 16 bits once the offset is taken off.
    measCycleData().sngMy = -10.0F;
    SetReference(Table<int16_t>({0, 10}), Table<int16_t>({3, 3}), kWeight2);
    EXPECT_EQ(Track(Table<int16_t>({0, 10}), Table<int16_t>({32760, 0}), kUpdate), -1);
    EXPECT_EQ(takeReports(), QStringList{reportOf("fkt_TrendNachfuehrung", "Overflow")});

    // A reference count larger than the tables.
    SetReference(Table<int16_t>({0, 10}), Table<int16_t>({3, 3}), kWeight2);
    const int16_t tooMany = 3;
    EXPECT_EQ(fkt_TrendNachfuehrung(Table<int16_t>({0, 10}), Table<int16_t>({3, 3}), 2, tooMany, kUpdate), -1);
    EXPECT_EQ(takeReports(), QStringList{reportOf("fkt_TrendNachfuehrung", "Subscript out of range")});
    EXPECT_EQ(fkt_TrendNachfuehrung({}, {}, 0, tooMany, kInit), -1);
    EXPECT_EQ(takeReports(), QStringList{reportOf("fkt_TrendNachfuehrung", "Subscript out of range")});
}

}  // namespace
}  // namespace tormelle::test
