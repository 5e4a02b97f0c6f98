// The store's retention on the real SQLite file: the old days' rows go from every table in batches,
// the newer ones and every file stay, a store that keeps every month drops nothing, and a line that
// writes meanwhile loses nothing. The months kept from a day.

#include "RetentionCases.h"
#include "resultstore/ResultStoreRetention.h"

#include <gtest/gtest.h>

using namespace tormelle;
using namespace tormelle::test;

namespace {

class StoreRetentionTest : public RetentionCases<StoreTest> {};

}  // namespace

TEST(StoreRetention, TheFirstDayKeptIsTheFirstOfTheMonthTheSettingReachesBack)
{
    struct Case {
        int months;
        QDate today;
        int32_t first;
    };
    const Case cases[] = {
        {0, QDate(2026, 12, 18), 0},          // every month
        {-5, QDate(2026, 12, 18), 0},         // no months: every month too
        {1, QDate(2026, 12, 18), 20261201},   // this month alone
        {3, QDate(2026, 12, 31), 20261001},
        {3, QDate(2026, 2, 1), 20251201},     // back over the turn of a year
        {12, QDate(2024, 2, 29), 20230301},
        {1200, QDate(2026, 12, 18), 19270101},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RetainedFirstDay(c.months, c.today), c.first) << c.months << " " << c.today.toString(Qt::ISODate).toStdString();
}

TEST_F(StoreRetentionTest, OlderRowsGoFromEveryTableNewerOnesAndEveryFileStay)
{
    OlderRowsGoFromEveryTableNewerOnesAndEveryFileStay();
}

TEST_F(StoreRetentionTest, AStoreThatKeepsEveryMonthDropsNothing) { AStoreThatKeepsEveryMonthDropsNothing(); }

TEST_F(StoreRetentionTest, ALineWritingWhileTheOldRowsGoLosesNothing) { ALineWritingWhileTheOldRowsGoLosesNothing(); }
