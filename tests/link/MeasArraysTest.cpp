/*
 * Checks the conversions between raw and scaled point arrays and the curve list that keeps
 * finished measuring cycles in numbered slots. A test typically fills the global cycle data,
 * stores it in a slot with a given capacity, then loads, moves, sorts or deletes slots and looks
 * at both the list and the cycle data. Those globals are shared by the code under test, so the
 * fixture resets them before each test. Errors surface as message boxes, which a recording user
 * interface collects for counting. Arrays and slots count from 1, and a slot in use is marked -1.
 */
#include "evaluation/CurveMeasState.h"
#include "evaluation/modCurveListCycle.h"
#include "evaluation/modRbd.h"
#include "link/modMeasArrays.h"
#include "records/AppSettings.h"
#include "records/CurveList.h"
#include "records/MeasCycleData.h"
#include "toolbox/modServices.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tormelle;

namespace {

// Builds an array with bounds 1 to n, so element 0 of the vector becomes point 1. The bounds are
// set first and the values then replaced as a whole.
template <typename T>
PointArray<T> arrayOf(const std::vector<T>& values)
{
    PointArray<T> a;
    a.redim(static_cast<int32_t>(values.size()));
    a.values() = values;
    return a;
}

/// A cycle with n points: raw X = 10 * i, raw Y = i, scaled X = i / 2, scaled Y = 3 * i; texts from the tag.
void setCycle(int16_t n, const QString& tag, int16_t returning = 0)
{
    // Starting from fresh cycle data keeps the returning part and the joined curve of an earlier
    // cycle out of this one.
    resetMeasCycleData();
    MeasCycleData& cycle = measCycleData();
    cycle.intPointCount = n;
    cycle.intReceivedCount = n;
    cycle.intRawX.redim(n);
    cycle.intRawY.redim(n);
    cycle.sngCurveX.redim(n);
    cycle.sngCurveY.redim(n);
    for (int i = 1; i <= n; ++i) {
        // Raw X fits a 16-bit integer up to point 3276; tests that compare values stay far below
        // that.
        cycle.intRawX(i) = static_cast<int16_t>(10 * i);
        cycle.intRawY(i) = static_cast<int16_t>(i);
        cycle.sngCurveX(i) = static_cast<float>(i) / 2.0F;
        cycle.sngCurveY(i) = 3.0F * static_cast<float>(i);
    }
    // The factors do not reproduce the scaled arrays above: for point 1, (10 - 4) * 0.5 is 3, but
    // the scaled X is 0.5. A test can thus tell a copied value from one computed anew.
    cycle.sngMx = 1.0F;
    cycle.sngMy = 2.0F;
    cycle.sngKx = 0.5F;
    cycle.sngKy = 3.0F;
    cycle.sngXorg = 4.0F;
    cycle.strResult = QStringLiteral("IO ") + tag;
    cycle.strPieceCounter = QStringLiteral("index ") + tag;
    cycle.strDescript = tag;
    cycle.intRewardCount = returning;
    if (returning > 0) {
        cycle.intRewardRawX.redim(returning);
        cycle.intRewardRawY.redim(returning);
        for (int i = 1; i <= returning; ++i) {
            // The returning points start at 101 and 201, so with the short curves whose values are
            // compared they cannot be mistaken for forward points.
            cycle.intRewardRawX(i) = static_cast<int16_t>(100 + i);
            cycle.intRewardRawY(i) = static_cast<int16_t>(200 + i);
        }
    }
}

class MeasArrays : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetCurveList();
        resetMeasCycleData();
        resetCurveMeasState();
        resetAppSettings();
        rec = &installRecordingUiServices();
    }
    // Withdraws the recorder so that it does not go on serving later tests; rec must not be used
    // after this.
    void TearDown() override { setUiServices(nullptr); }

    RecordingUiServices* rec = nullptr;
};

}  // namespace

TEST_F(MeasArrays, IntToSingleScalesAndReturnsTheUpperBoundPlusOne)
{
    PointArray<float> target;
    // The result is one more than the upper bound, so three points give 4. An empty source gives
    // -1 and, unlike the offset conversion tested further down, no message box.
    EXPECT_EQ(fkt_DataConvIntArrayToSngArray(PointArray<int16_t>{1, 2, 3}, target, 0.5F, false), 4);
    EXPECT_EQ(target, (PointArray<float>{0.5F, 1.0F, 1.5F}));
    EXPECT_EQ(fkt_DataConvIntArrayToSngArray(PointArray<int16_t>{}, target, 0.5F, false), -1);
    EXPECT_TRUE(rec->boxes.isEmpty());
}

TEST_F(MeasArrays, DisplayRoundingCutsTheDecimals)
{
    PointArray<float> target;
    // 23456 * 0.001 is 23.456, which is cut to 23.45; rounding would give 23.46.
    EXPECT_EQ(fkt_DataConvIntArrayToSngArray(PointArray<int16_t>{23456}, target, 0.001F, true), 2);
    EXPECT_FLOAT_EQ(target(1), 23.45F);
    // (1239 - 1000) * 0.01 is 2.39 and has nothing to cut. A cut applied carelessly to a float
    // just under that value would show 2.38.
    fkt_DataConvIntArrayToKSngArray(PointArray<int16_t>{1239}, target, 0.01F, 1000.0F, true);
    EXPECT_FLOAT_EQ(target(1), 2.39F);
}

TEST_F(MeasArrays, OffsetConversionsKeepTheTargetValuesBeyondTheSource)
{
    PointArray<float> target{9.0F, 9.0F, 9.0F};
    // The offset is subtracted before scaling: (4 - 2) * 0.5 = 1 and (6 - 2) * 0.5 = 2.
    fkt_DataConvIntArrayToKSngArray(PointArray<int16_t>{4, 6}, target, 0.5F, 2.0F, false);
    EXPECT_EQ(target, (PointArray<float>{1.0F, 2.0F}));
    fkt_DataConvIntArrayToKSngArray(PointArray<int16_t>{}, target, 0.5F, 2.0F, false);
    EXPECT_EQ(rec->boxes.size(), 1) << "this conversion reports";

    PointArray<double> doubles;
    // 100000 lies beyond 16 bits, so this value needs the long source type. The result is again
    // the upper bound plus one, 3 for two points.
    EXPECT_EQ(fkt_DataConvLngArrayToKDblArray(PointArray<int32_t>{100000, -3}, doubles, 0.25F), 3);
    EXPECT_EQ(doubles, (PointArray<double>{25000.0, -0.75}));
}

TEST_F(MeasArrays, SingleToIntRoundsHalfToEvenAndReportsOverflow)
{
    PointArray<int16_t> target{7, 7, 7, 7};
    // Halves go to the even neighbour: 1.5 and 2.5 both become 2, and -2.5 becomes -2. The count
    // of 3 also sets the new size of the target, which had four entries.
    sub_DataConvKSingleArrayToIntArray(PointArray<float>{1.5F, 2.5F, -2.5F}, target, 1.0F, 3);
    EXPECT_EQ(target, (PointArray<int16_t>{2, 2, -2}));
    // 40000 exceeds the 16-bit maximum of 32767. The point before it is kept, its own place stays
    // 0 and a box reports it.
    sub_DataConvKSingleArrayToIntArray(PointArray<float>{1.0F, 40000.0F}, target, 1.0F, 2);
    EXPECT_EQ(target, (PointArray<int16_t>{1, 0}));
    // A factor of zero is reported as well, which makes the second box.
    sub_DataConvKSingleArrayToIntArray(PointArray<float>{1.0F}, target, 0.0F, 1);
    EXPECT_EQ(rec->boxes.size(), 2);
}

TEST_F(MeasArrays, RoundSngIntoLongLikeCCutsAfter15SignificantFigures)
{
    // The value is first brought to 15 significant figures and then cut towards zero. So
    // 2.9999999999999996 becomes 3, while 3007.99999 has few enough figures to stay as it is and
    // gives 3007. Values outside the 32-bit range give 0 and a box; -2147483648.9 is still inside
    // once its decimals are cut.
    const struct {
        double value;
        int32_t result;
        bool reported;
    } cases[] = {
        {2.7, 2, false},
        {-2.7, -2, false},
        {-0.4, 0, false},
        {3007.99999, 3007, false},
        {2.9999999999999996, 3, false},
        {-123456.99999999999, -123457, false},
        {-123456.999999, -123456, false},
        {41.99998, 41, false},
        {999999999.5, 999999999, false},
        {1999999999.9999999, 2000000000, false},
        {1e-20, 0, false},
        {-2147483648.9, -2147483647 - 1, false},
        {1e20, 0, true},
        {2147483648.0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Emptied for each case so that the count below belongs to this value alone.
        rec->boxes.clear();
        EXPECT_EQ(fkt_FormatRoundSngIntoLongLikeC(c.value), c.result);
        EXPECT_EQ(rec->boxes.size(), c.reported ? 1 : 0);
    }
}

TEST_F(MeasArrays, CopyIntoArraysFillsTheRowTo4000WithTheLastPoint)
{
    setCycle(3, QStringLiteral("A"));
    // The first argument is the slot and the second the capacity of the list; a stored curve
    // returns 0.
    EXPECT_EQ(fkt_FormatMeasvaluesCopyIntoArrays(2, 4), 0);
    const CurveList& list = curveList();
    EXPECT_TRUE(list.bolCurveListFilled);
    EXPECT_EQ(list.arrSelected.ubound(), 4);
    EXPECT_EQ(list.arrKurx.curveUbound(), 4);
    EXPECT_EQ(list.arrKurx(2, 3), 30);
    // Point 4 does not exist in the cycle, so it repeats the last raw X, 30, as do the places up
    // to 4000.
    EXPECT_EQ(list.arrKurx(2, 4), 30);
    EXPECT_EQ(list.arrKury(2, 4000), 3);
    EXPECT_FLOAT_EQ(list.arrCurveX(2, 4000), 1.5F);
    EXPECT_FLOAT_EQ(list.arrCurveY(2, 1), 3.0F);
    EXPECT_EQ(list.arrSelected(2), -1);
    EXPECT_EQ(list.arrSelected(1), 0);
    // The scale limits are the smallest and largest scaled values of the three real points: 0.5 to
    // 1.5 in X, 3 to 9 in Y.
    EXPECT_FLOAT_EQ(list.arrXMinScale(2), 0.5F);
    EXPECT_FLOAT_EQ(list.arrXMaxScale(2), 1.5F);
    EXPECT_FLOAT_EQ(list.arrYMinScale(2), 3.0F);
    EXPECT_FLOAT_EQ(list.arrYMaxScale(2), 9.0F);
    EXPECT_FLOAT_EQ(list.arrMx(2), 1.0F);
    EXPECT_FLOAT_EQ(list.arrKy(2), 3.0F);
    EXPECT_FLOAT_EQ(list.arrXorg(2), 4.0F);
    // The count stays at the real number of points; it is what separates the curve from the
    // repeated end of the row.
    EXPECT_EQ(list.arrCount(2), 3);
    EXPECT_EQ(list.arrResult(2), QStringLiteral("IO A"));
    EXPECT_EQ(list.arrIndex(2), QStringLiteral("index A"));
    EXPECT_EQ(list.arrDescript(2), QStringLiteral("A"));
    EXPECT_EQ(list.arrCountR(2), 0);
    EXPECT_EQ(list.intCurrentCurve, 2);
    EXPECT_TRUE(rec->boxes.isEmpty());
}

TEST_F(MeasArrays, CopyIntoArraysWithALargerCapacityDropsTheCurvesHeld)
{
    setCycle(5, QStringLiteral("A"));
    fkt_FormatMeasvaluesCopyIntoArrays(1, 2);
    setCycle(5, QStringLiteral("B"));
    fkt_FormatMeasvaluesCopyIntoArrays(2, 2);
    // Storing with an unchanged capacity leaves the curve in slot 1 in use.
    EXPECT_EQ(curveList().arrSelected(1), -1);

    setCycle(5, QStringLiteral("C"));
    // Going from 2 to 5 slots dimensions the list anew, so slots 1 and 2 come out free and their
    // curves are lost.
    fkt_FormatMeasvaluesCopyIntoArrays(3, 5);
    const CurveList& list = curveList();
    EXPECT_EQ(list.arrSelected.ubound(), 5);
    EXPECT_EQ(list.arrSelected(1), 0);
    EXPECT_EQ(list.arrSelected(2), 0);
    EXPECT_EQ(list.arrSelected(3), -1);
}

TEST_F(MeasArrays, ReturningPartIsStoredOnlyAboveThreePoints)
{
    setCycle(5, QStringLiteral("A"), 3);
    fkt_FormatMeasvaluesCopyIntoArrays(1, 2);
    // Three returning points are too few to be stored, yet their count is kept. A count above zero
    // therefore does not prove that the list holds the points.
    EXPECT_EQ(curveList().arrRuex(1, 1), 0);
    EXPECT_EQ(curveList().arrCountR(1), 3);

    // With four points the part is stored, and its last Y, 204, fills the row to 4000 as in the
    // forward curve.
    setCycle(5, QStringLiteral("B"), 4);
    fkt_FormatMeasvaluesCopyIntoArrays(2, 2);
    EXPECT_EQ(curveList().arrRuex(2, 1), 101);
    EXPECT_EQ(curveList().arrRuey(2, 4), 204);
    EXPECT_EQ(curveList().arrRuey(2, 4000), 204);
}

TEST_F(MeasArrays, CurveLongerThanARowIsRefusedAndTheListStaysAsItWas)
{
    setCycle(4001, QStringLiteral("long"));
    // The refusal returns 0 just as a stored curve does, so it has to be recognised by the box and
    // the untouched list.
    EXPECT_EQ(fkt_FormatMeasvaluesCopyIntoArrays(1, 2), 0);
    EXPECT_FALSE(curveList().bolCurveListFilled);
    EXPECT_EQ(curveList().intCurrentCurve, 0);
    // Asserted rather than expected, because the next line reads the first box and must not run
    // without one.
    ASSERT_EQ(rec->boxes.size(), 1);
    EXPECT_TRUE(rec->boxes[0].text.contains(QStringLiteral("fkt_FormatMeasvaluesCopyIntoArrays")));
}

TEST_F(MeasArrays, CopyToArraysRefusesShortAndCurrentCurvesWithoutForce)
{
    setCycle(1, QStringLiteral("short"));
    fkt_FormatMeasvaluesCopyIntoArrays(1, 2);
    setCycle(5, QStringLiteral("B"));
    fkt_FormatMeasvaluesCopyIntoArrays(2, 2);
    // Clears the cycle so that the refused copies can be seen to leave the point count at 0.
    resetMeasCycleData();

    EXPECT_EQ(fkt_FormatMeasvaluesCopyToArrays(1, true), 0) << "a curve of one point";
    EXPECT_EQ(curveList().intCurrentCurve, 2);
    EXPECT_EQ(fkt_FormatMeasvaluesCopyToArrays(2, false), 0) << "the current curve without force";
    EXPECT_EQ(measCycleData().intPointCount, 0);

    // Force lets the current curve be loaded again; success is -1 here, not 0.
    EXPECT_EQ(fkt_FormatMeasvaluesCopyToArrays(2, true), -1);
    const MeasCycleData& cycle = measCycleData();
    EXPECT_EQ(cycle.intPointCount, 5);
    EXPECT_EQ(cycle.intRawX, arrayOf<int16_t>({10, 20, 30, 40, 50}));
    EXPECT_EQ(cycle.sngCurveY, arrayOf<float>({3.0F, 6.0F, 9.0F, 12.0F, 15.0F}));
    EXPECT_FLOAT_EQ(cycle.sngKx, 0.5F) << "force copies the scaling";
    EXPECT_FLOAT_EQ(cycle.sngXorg, 4.0F);
    EXPECT_EQ(cycle.strResult, QStringLiteral("IO B"));
    EXPECT_EQ(cycle.strPieceCounter, QStringLiteral("index B"));
    EXPECT_EQ(cycle.strDescript, QStringLiteral("B"));
    EXPECT_TRUE(rec->boxes.isEmpty());
}

TEST_F(MeasArrays, CopyToArraysWithoutForceKeepsTheCycleScaling)
{
    setCycle(5, QStringLiteral("A"));
    fkt_FormatMeasvaluesCopyIntoArrays(1, 2);
    // Storing the same cycle a second time makes slot 2 the current curve, which lets slot 1 be
    // loaded without force.
    fkt_FormatMeasvaluesCopyIntoArrays(2, 2);
    // 7 is a marker: loading the stored scaling would put 0.5 back.
    measCycleData().sngKx = 7.0F;
    EXPECT_EQ(fkt_FormatMeasvaluesCopyToArrays(1, false), -1);
    EXPECT_FLOAT_EQ(measCycleData().sngKx, 7.0F);
    EXPECT_EQ(curveList().intCurrentCurve, 1);
}

TEST_F(MeasArrays, CopyToArraysJoinsAReturningPartOfMoreThanThreePoints)
{
    setCycle(5, QStringLiteral("A"), 4);
    fkt_FormatMeasvaluesCopyIntoArrays(1, 1);
    resetMeasCycleData();
    EXPECT_EQ(fkt_FormatMeasvaluesCopyToArrays(1, true), -1);
    const MeasCycleData& cycle = measCycleData();
    EXPECT_EQ(cycle.intRewardCount, 4);
    EXPECT_EQ(cycle.intRewardRawY, arrayOf<int16_t>({201, 202, 203, 204}));
    EXPECT_EQ(cycle.intRewardShown, 4);
    // Five forward points are followed by four returning ones, so joined point 6 is the first
    // returning point: (101 - 4) * 0.5 = 48.5.
    ASSERT_EQ(cycle.sngJoinedX.ubound(), 9);
    // Joined X: (raw - X origin 4) * Kx 0.5; returning Y: (raw - My 2) * Ky 3.
    EXPECT_FLOAT_EQ(cycle.sngJoinedX(1), 3.0F);
    EXPECT_FLOAT_EQ(cycle.sngJoinedX(6), 48.5F);
    // The forward Y is taken from the scaled curve, 3 * 5 = 15; computed from the raw value it
    // would be (5 - 2) * 3 = 9.
    EXPECT_FLOAT_EQ(cycle.sngJoinedY(5), 15.0F);
    EXPECT_FLOAT_EQ(cycle.sngJoinedY(9), 606.0F);
    EXPECT_FLOAT_EQ(cycle.sngRewardY(4), 606.0F);
}

TEST_F(MeasArrays, SortCompactsTheCurvesInUseAndLoadsTheFirst)
{
    for (int slot = 1; slot <= 5; ++slot) {
        // Each slot gets a different length, slot number plus 2, so the count alone tells which
        // curve ended up where.
        setCycle(static_cast<int16_t>(slot + 2), QStringLiteral("slot %1").arg(slot));
        fkt_FormatMeasvaluesCopyIntoArrays(static_cast<int16_t>(slot), 5);
    }
    CurveList& list = curveList();
    list.arrSelected(2) = 0;
    list.arrSelected(3) = 0;

    // Slots 1, 4 and 5 are still in use and close up to 1, 2 and 3 in their old order; the result
    // is their number.
    EXPECT_EQ(fkt_FormatMeasvalueArraysSort(), 3);
    EXPECT_EQ(list.arrDescript(1), QStringLiteral("slot 1"));
    EXPECT_EQ(list.arrDescript(2), QStringLiteral("slot 4"));
    EXPECT_EQ(list.arrDescript(3), QStringLiteral("slot 5"));
    EXPECT_EQ(list.arrCount(3), 7);
    // The six points of the former slot 4 must move along with its texts; the last raw X is 60.
    EXPECT_EQ(list.arrKurx(2, 6), 60);
    for (int slot = 1; slot <= 5; ++slot)
        EXPECT_EQ(list.arrSelected(slot), slot <= 3 ? -1 : 0) << slot;
    EXPECT_EQ(list.intCurrentCurve, 1);
    // The cycle data held slot 5 from the last store, so finding slot 1 here shows that sorting
    // loads the first curve.
    EXPECT_EQ(measCycleData().strDescript, QStringLiteral("slot 1"));
    EXPECT_EQ(measCycleData().intPointCount, 3);
    EXPECT_TRUE(rec->boxes.isEmpty());
}

TEST_F(MeasArrays, SortWithoutACurveInUseGivesZero)
{
    EXPECT_EQ(fkt_FormatMeasvalueArraysSort(), 0) << "not dimensioned";
    setCycle(4, QStringLiteral("A"));
    fkt_FormatMeasvaluesCopyIntoArrays(2, 3);
    curveList().arrSelected(2) = 0;
    EXPECT_EQ(fkt_FormatMeasvalueArraysSort(), 0);
    // Storing had made slot 2 current; with no curve left in use, no slot is current.
    EXPECT_EQ(curveList().intCurrentCurve, 0);
}

TEST_F(MeasArrays, CopyMovesACurveAndGivesTheFirstFreeSlot)
{
    setCycle(4, QStringLiteral("A"));
    fkt_FormatMeasvaluesCopyIntoArrays(3, 4);
    setCycle(4, QStringLiteral("B"));
    fkt_FormatMeasvaluesCopyIntoArrays(2, 4);
    // Moves slot 3 to slot 1. Slot 1 now holds A and slot 2 still holds B, so the first free slot
    // is the vacated 3.
    EXPECT_EQ(fkt_FormatMeasvalueArraysCopy(3, 1), 3);
    EXPECT_EQ(curveList().arrDescript(1), QStringLiteral("A"));
    EXPECT_EQ(curveList().arrSelected(1), -1);
    EXPECT_EQ(curveList().arrSelected(3), 0);
    EXPECT_EQ(fkt_FormatMeasvalueArraysCopy(1, 9), 0);
    EXPECT_EQ(rec->boxes.size(), 1) << "a slot beyond the list is reported";
}

TEST_F(MeasArrays, DeleteEmptiesTheList)
{
    setCycle(4, QStringLiteral("A"));
    fkt_FormatMeasvaluesCopyIntoArrays(2, 3);
    // Both counters are set by hand to values other than 0, otherwise their reset could not be
    // seen.
    curveList().intCurveCount = 3;
    curveMeasState().intCurveMeasLastCurve = 2;
    sub_FormatMeasvalueArraysDelete();
    const CurveList& list = curveList();
    EXPECT_FALSE(list.bolCurveListFilled);
    EXPECT_EQ(list.intCurrentCurve, 0);
    EXPECT_EQ(list.intCurveCount, 0);
    EXPECT_EQ(curveMeasState().intCurveMeasLastCurve, 0);
    // An emptied list keeps one blank slot instead of having no dimension at all.
    EXPECT_EQ(list.arrSelected.ubound(), 1);
    EXPECT_EQ(list.arrKurx.curveUbound(), 1);
    EXPECT_EQ(list.arrCount(1), 0);
}

TEST_F(MeasArrays, ArrayCopyWithCountZeroTakesTheWholeSource)
{
    const PointArray<int16_t> source{1, 2, 3, 4, 5, 6, 7};
    PointArray<int16_t> target{9};
    int16_t count = 0;
    // The count works both ways: 0 asks for the whole source, and the number copied, 7, is written
    // back.
    sub_FormatCopyIntArray(source, target, count);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(target, source);

    PointArray<double> doubles;
    count = 2;
    sub_FormatCopyDblArray(PointArray<double>{1.5, 2.5, 3.5}, doubles, count);
    EXPECT_EQ(doubles, (PointArray<double>{1.5, 2.5}));

    PointArray<float> singles;
    // Asking for more points than the source has still sizes the target to 4; the two missing
    // points stay 0 and one box reports it.
    count = 4;
    sub_FormatCopySngArray(PointArray<float>{1.0F, 2.0F}, singles, count);
    EXPECT_EQ(singles, (PointArray<float>{1.0F, 2.0F, 0.0F, 0.0F})) << "what was copied stays";
    EXPECT_EQ(rec->boxes.size(), 1);

    PointArray<int32_t> longs;
    count = 0;
    sub_FormatCopyLngArray(PointArray<int32_t>{70000}, longs, count);
    EXPECT_EQ(longs, (PointArray<int32_t>{70000}));
}

TEST_F(MeasArrays, JoinPutsTheLastReturningPointIntoTheEndPointWhenAsked)
{
    appSettings().bytUseLastPointFromRewardCurve = 1;
    PointArray<float> returnX, returnY, curveX, curveY;
    // One forward and two returning points make 3. The third returning entry, 9 and 5, lies beyond
    // the count and is ignored. With factor 2 the returning Y values are 3 * 2 = 6 and 4 * 2 = 8.
    EXPECT_EQ(fkt_RbdJoinCurveParts(2, 1, 0.0F, 1.0F, 0.0F, 2.0F, PointArray<int16_t>{5},
                                    PointArray<float>{1.25F}, PointArray<int16_t>{7, 8, 9},
                                    PointArray<int16_t>{3, 4, 5}, returnX, returnY, curveX, curveY),
              3);
    EXPECT_EQ(returnX, (PointArray<float>{7.0F, 8.0F}));
    EXPECT_EQ(curveX, (PointArray<float>{5.0F, 7.0F, 8.0F}));
    EXPECT_EQ(curveY, (PointArray<float>{1.25F, 6.0F, 8.0F}));
    // The last returning point counted, X 8 and Y 8, goes into these two places because the
    // setting is on.
    EXPECT_FLOAT_EQ(measCycleData().sngAkrv[8], 8.0F);
    EXPECT_FLOAT_EQ(measCycleData().sngAkrv[9], 8.0F);
}
