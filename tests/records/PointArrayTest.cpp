/*
 * Checks the bounds-checked arrays for curve points and the reset states of two shared records,
 * the curve list and the measuring cycle data. A PointArray counts from 1 unless redim is given a
 * lower bound, and a CurveTable is indexed by curve, then point. Where an error is expected,
 * runtimeErrorOf runs the statement and hands back the error number for comparison.
 */
#include "common/TestSupport.h"
#include "records/CurveList.h"
#include "records/MeasCycleData.h"
#include "records/PointArray.h"

#include <QString>
#include <algorithm>
#include <utility>

#include <gtest/gtest.h>

using namespace tormelle;

TEST(PointArray, IndexOutsideTheBoundsRaisesSubscriptError)
{
    PointArray<int16_t> a;
    a.redim(3);
    a(1) = 7;
    a(3) = 9;
    EXPECT_EQ(a.lbound(), 1);
    EXPECT_EQ(a.ubound(), 3);
    EXPECT_EQ(tormelle::test::runtimeErrorOf([&] { a(0) = 1; }), kErrSubscript);
    EXPECT_EQ(tormelle::test::runtimeErrorOf([&] { a(4) = 1; }), kErrSubscript);
    // An array that was never dimensioned has no upper bound and raises; uboundOrZero() asks the
    // same without an error.
    EXPECT_EQ(tormelle::test::runtimeErrorOf([&] { (void)PointArray<float>().ubound(); }), kErrSubscript);
    EXPECT_EQ(PointArray<float>().uboundOrZero(), 0);
}

TEST(PointArray, RedimBelowTheLowerBoundRaisesAndKeepsTheArray)
{
    PointArray<int16_t> a{1, 2, 3};
    EXPECT_EQ(tormelle::test::runtimeErrorOf([&] { a.redim(0); }), kErrSubscript);
    EXPECT_EQ(tormelle::test::runtimeErrorOf([&] { a.redimPreserve(0); }), kErrSubscript);
    EXPECT_EQ(a, (PointArray<int16_t>{1, 2, 3}));
    // redimPreserve cuts off the tail and keeps 1 and 2, while redim wipes the values even when
    // the size stays at two.
    a.redimPreserve(2);
    EXPECT_EQ(a, (PointArray<int16_t>{1, 2}));
    a.redim(2);
    EXPECT_EQ(a, (PointArray<int16_t>{0, 0}));
}

TEST(PointArray, RedimGivesZerosWithTheNewBoundsWhateverTheArrayHeldBefore)
{
    auto filled = [](PointArray<float>& a, float value) {
        std::fill(a.values().begin(), a.values().end(), value);
    };
    auto allZero = [](const PointArray<float>& a) {
        return std::all_of(a.values().begin(), a.values().end(), [](float v) { return v == 0.0F; });
    };
    PointArray<float> a;
    a.redim(4000);
    filled(a, 7.5F);
    // The bounds repeat, shrink, go negative, grow back and pass the first size of 4000. For {-2,
    // 2500} the array holds 2500 + 2 + 1 = 2503 elements.
    for (const auto& [lower, upper] : {std::pair{1, 4000}, {1, 3000}, {-2, 2500}, {1, 4000}, {1, 100}, {1, 8000}}) {
        a.redim(lower, upper);
        EXPECT_EQ(a.lbound(), lower);
        EXPECT_EQ(a.ubound(), upper);
        EXPECT_EQ(a.values().size(), static_cast<size_t>(upper - lower + 1));
        EXPECT_TRUE(allZero(a)) << lower << ".." << upper;
        // Leaves values other than zero behind, so the next round shows any element that redim did
        // not reset.
        filled(a, -3.0F);
    }

    PointArray<QString> texts{QStringLiteral("IO"), QStringLiteral("NIO")};
    texts.redim(2);
    EXPECT_EQ(texts, (PointArray<QString>{QString(), QString()}));
    PointArray<PointArray<int16_t>> rows;
    rows.redim(2);
    rows(1) = {1, 2, 3};
    rows.redim(2);
    // An inner array goes back to not dimensioned, not to an array of zeros.
    EXPECT_FALSE(rows(1).isAllocated());
}

TEST(CurveTable, RowsAreIndexedByCurveThenPoint)
{
    CurveTable<int16_t> t;
    t.redim(2);
    t(2, 4000) = 5;
    // row() gives zero-based access to a curve, so point 4000 is element 3999.
    EXPECT_EQ(t.row(2)[3999], 5);
    EXPECT_EQ(t.curveUbound(), 2);
    EXPECT_EQ(t.pointUbound(), kCurvePointCapacity);
    EXPECT_EQ(tormelle::test::runtimeErrorOf([&] { t(3, 1) = 1; }), kErrSubscript);
    EXPECT_EQ(tormelle::test::runtimeErrorOf([&] { t(1, 4001) = 1; }), kErrSubscript);
    EXPECT_EQ(tormelle::test::runtimeErrorOf([&] { (void)t.row(0); }), kErrSubscript);
}

TEST(CurveList, StartsNotDimensionedWithOneEmptySlot)
{
    resetCurveList();
    const CurveList& list = curveList();
    EXPECT_FALSE(list.bolCurveListFilled);
    // The list is not filled, yet its arrays already have element 1, so their bounds can be asked
    // without an error.
    EXPECT_EQ(list.arrSelected.ubound(), 1);
    EXPECT_EQ(list.arrSelected(1), 0);
    EXPECT_EQ(list.arrCount(1), 0);
    EXPECT_EQ(list.arrKurx.curveUbound(), 1);
}

TEST(MeasCycleData, ResetGivesTheStateBeforeAnyCycle)
{
    measCycleData().intPointCount = 12;
    resetMeasCycleData();
    EXPECT_EQ(measCycleData().intPointCount, 0);
    EXPECT_EQ(measCycleData().strResult, QStringLiteral("NV"));
}
