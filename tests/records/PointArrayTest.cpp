#include "common/TestSupport.h"
#include "records/CurveList.h"
#include "records/MeasCycleData.h"
#include "records/PointArray.h"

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
    EXPECT_EQ(tormelle::test::runtimeErrorOf([&] { (void)PointArray<float>().ubound(); }), kErrSubscript);
    EXPECT_EQ(PointArray<float>().uboundOrZero(), 0);
}

TEST(PointArray, RedimBelowTheLowerBoundRaisesAndKeepsTheArray)
{
    PointArray<int16_t> a{1, 2, 3};
    EXPECT_EQ(tormelle::test::runtimeErrorOf([&] { a.redim(0); }), kErrSubscript);
    EXPECT_EQ(tormelle::test::runtimeErrorOf([&] { a.redimPreserve(0); }), kErrSubscript);
    EXPECT_EQ(a, (PointArray<int16_t>{1, 2, 3}));
    a.redimPreserve(2);
    EXPECT_EQ(a, (PointArray<int16_t>{1, 2}));
    a.redim(2);
    EXPECT_EQ(a, (PointArray<int16_t>{0, 0}));
}

TEST(CurveTable, RowsAreIndexedByCurveThenPoint)
{
    CurveTable<int16_t> t;
    t.redim(2);
    t(2, 4000) = 5;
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
