// The result counters (hourly per device, daily per group member and group) and the charts that show
// them in a host window: counting rules as tables, the date and overflow restarts, the resets, and
// the chart contents in every language.

#include "DeviceTestSupport.h"

#include "devices/modDataStatistic.h"
#include "devices/modStatisticCharts.h"
#include "graph/CStatChart.h"
#include "records/DeviceGroup.h"
#include "toolbox/modText.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modUserForms.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QWidget>
#include <limits>

using namespace tormelle;
using namespace tormelle::test;

namespace {

// Counts cycles at fixed dates and times and checks the counters in the device slot or the group,
// then fills those records by hand and reads back what the chart functions put into a host window.
// Counts go to the fixture's one station until MakeGroup is called; from then on the first
// argument of DataCountAt is a member index instead of a slot. Both counter sets carry a day
// number, and a count on another day or on a full counter clears the set before it adds one.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// A fixed moment keeps the expected values independent of the clock; 12:30 falls into hour index
// 12.
const QDateTime kNoon(QDate(2026, 3, 7), QTime(12, 30));

class DataStatistic : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        slot = static_cast<int16_t>(AddStation(1, QStringLiteral("550703"), QStringLiteral("Press")));
    }
    DeviceSlot& device() { return deviceList().slot(slot); }
    /// A group of three members, active.
    void MakeGroup()
    {
        DeviceGroup& g = deviceGroup();
        g.setMemberCount(3);
        g.strMemberCaption = {QStringLiteral("Left"), QStringLiteral("Middle"), QStringLiteral("Right")};
        g.bytGroupActive = 1;
        // Storing the day of kNoon keeps the next count at kNoon from being taken for a new day,
        // which would clear counters a test has prepared.
        g.lngStatisticDate = StatisticDayNumber(kNoon.date());
    }
    int16_t slot = 0;
};

}  // namespace

TEST_F(DataStatistic, DayNumbersCountFromTheThirtiethOfDecember1899)
{
    EXPECT_EQ(StatisticDayNumber(QDate(1899, 12, 30)), 0);
    // Two steps from day 0: 31 December is 1 and 1 January is 2.
    EXPECT_EQ(StatisticDayNumber(QDate(1900, 1, 1)), 2);
    EXPECT_EQ(StatisticDayNumber(QDate(2011, 3, 7)), 40609);
}

TEST_F(DataStatistic, CountsGoodAndNotGoodCyclesPerHourOfTheDay)
{
    struct Case {
        int kind;
        QTime time;
    };
    // The times are out of order on purpose: 0:00 comes after 12:30 and restarts nothing, because
    // the date is the same. Hour 12 takes good cycles at 12:00, 12:59 and 12:30, so 3, and one not
    // good at 12:10. The not available cycle at 12:00 adds to neither array.
    const std::vector<Case> cycles{{kCountIo, QTime(12, 0)},  {kCountIo, QTime(12, 59)}, {kCountNio, QTime(12, 10)},
                                   {kCountIo, QTime(12, 30)}, {kCountIo, QTime(0, 0)},   {kCountNio, QTime(23, 59)},
                                   {kCountNa, QTime(12, 0)}};
    for (const Case& c : cycles)
        DataCountAt(slot, c.kind, QDateTime(kNoon.date(), c.time));
    EXPECT_EQ(device().lngHourIO[12], 3);
    EXPECT_EQ(device().lngHourNIO[12], 1);
    EXPECT_EQ(device().lngHourIO[0], 1);
    EXPECT_EQ(device().lngHourNIO[23], 1);
    EXPECT_EQ(device().lngHourDate, StatisticDayNumber(kNoon.date()));
}

TEST_F(DataStatistic, AnyOtherDateRestartsTheDayAndTheLargestValueRestartsWithOne)
{
    struct Case {
        const char* what;
        // Added to the day number of kNoon, so -1 is a day stored yesterday and minus the whole
        // day number gives a stored date of 0.
        int32_t storedDate;  // relative to today
        int32_t storedCount;
        int32_t expectedCount;
        // Expected in an hour the count does not touch; it tells a restart of the whole day from a
        // change to one counter.
        int32_t expectedOther;
    };
    // With the same day, 5 becomes 6 and the 9s stay. With a day before or after, the day is
    // cleared first, so the count ends at 1 and the 9s at 0. A counter at the largest value
    // restarts in the same way instead of overflowing, while one below it still counts up
    // normally.
    const Case cases[] = {
        {"same day", 0, 5, 6, 9},
        {"next day", -1, 5, 1, 0},
        {"clock set back", 1, 5, 1, 0},
        {"never counted", -StatisticDayNumber(kNoon.date()), 0, 1, 0},
        {"largest value", 0, kMax, 1, 0},
        {"one below the largest", 0, kMax - 1, kMax, 9},
    };
    const int32_t today = StatisticDayNumber(kNoon.date());
    for (const Case& c : cases) {
        device().lngHourIO.fill(0);
        // The 9s are markers: they survive a normal count and turn to 0 when the day restarts.
        device().lngHourNIO.fill(9);
        device().lngHourIO[12] = c.storedCount;
        device().lngHourDate = today + c.storedDate;
        DataCountAt(slot, kCountIo, kNoon);
        EXPECT_EQ(device().lngHourIO[12], c.expectedCount) << c.what;
        EXPECT_EQ(device().lngHourNIO[3], c.expectedOther) << c.what;
        EXPECT_EQ(device().lngHourDate, today) << c.what;
    }
}

TEST_F(DataStatistic, GroupMembersCountGoodNotGoodAndNotAvailable)
{
    MakeGroup();
    DataCountAt(0, kCountIo, kNoon);
    DataCountAt(1, kCountNio, kNoon);
    DataCountAt(2, kCountNa, kNoon);
    DataCountAt(0, kCountIo, kNoon);
    const DeviceGroup& g = deviceGroup();
    // Member 0 was counted twice, by the first and the last call; the vectors have one entry per
    // member.
    EXPECT_EQ(g.lngMemberIoCount, (std::vector<int32_t>{2, 0, 0}));
    EXPECT_EQ(g.lngMemberNioCount, (std::vector<int32_t>{0, 1, 0}));
    EXPECT_EQ(g.lngMemberNaCount, (std::vector<int32_t>{0, 0, 1}));
    // The device's hourly counters are not touched in group mode.
    EXPECT_EQ(device().lngHourIO[12], 0);
}

TEST_F(DataStatistic, AGroupRestartsAllItsCountersOnANewDateOrAtTheLargestValue)
{
    MakeGroup();
    DeviceGroup& g = deviceGroup();
    g.lngMemberIoCount = {4, 5, 6};
    g.lngMemberNaCount = {1, 1, 1};
    g.lngStatisticTotalIo = 7;
    g.lngStatisticTotalNio = 8;
    g.lngStatisticTotalNa = 9;
    // One day back, so the next count finds another date and has to clear the prepared values
    // first.
    g.lngStatisticDate -= 1;
    DataCountAt(1, kCountNio, kNoon);
    EXPECT_EQ(g.lngMemberIoCount, (std::vector<int32_t>{0, 0, 0}));
    // The clearing comes before the counting, otherwise this 1 would be lost.
    EXPECT_EQ(g.lngMemberNioCount, (std::vector<int32_t>{0, 1, 0}));
    EXPECT_EQ(g.lngMemberNaCount, (std::vector<int32_t>{0, 0, 0}));
    // The group totals are cleared with the members, and counting a member does not raise them.
    EXPECT_EQ(g.lngStatisticTotalIo + g.lngStatisticTotalNio + g.lngStatisticTotalNa, 0);
    EXPECT_EQ(g.lngStatisticDate, StatisticDayNumber(kNoon.date()));

    // The stored date is now that of kNoon, so the full counter alone causes this restart. Member
    // 0 ends at 1, and the 3s of the other members and the total of 2 go to 0.
    g.lngMemberIoCount = {kMax, 3, 3};
    g.lngStatisticTotalIo = 2;
    DataCountAt(0, kCountIo, kNoon);
    EXPECT_EQ(g.lngMemberIoCount, (std::vector<int32_t>{1, 0, 0}));
    EXPECT_EQ(g.lngStatisticTotalIo, 0);
}

TEST_F(DataStatistic, AMemberIndexOutsideTheGroupCountsNothing)
{
    MakeGroup();
    // Valid indexes are 0 to 2, so 3 is the first one past the end and -1 the first one below.
    DataCountAt(3, kCountIo, kNoon);
    DataCountAt(-1, kCountNio, kNoon);
    const DeviceGroup& g = deviceGroup();
    EXPECT_EQ(g.lngMemberIoCount, (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(g.lngMemberNioCount, (std::vector<int32_t>{0, 0, 0}));
}

TEST_F(DataStatistic, TheDeviceResetClearsItsHourlyCountersAlsoInGroupModeAndKeepsTheGroups)
{
    MakeGroup();
    DeviceGroup& g = deviceGroup();
    g.lngMemberIoCount = {1, 2, 3};
    g.lngStatisticTotalIo = 4;
    device().lngHourIO.fill(5);
    device().lngHourNIO.fill(6);
    // A day other than that of kNoon, to show that the device reset clears the counts but leaves
    // the stored date alone.
    device().lngHourDate = 40000;
    sub_DataResetStatisticCounters(slot);
    EXPECT_EQ(device().lngHourIO, (std::array<int32_t, 24>{}));
    EXPECT_EQ(device().lngHourNIO, (std::array<int32_t, 24>{}));
    EXPECT_EQ(device().lngHourDate, 40000);
    EXPECT_EQ(g.lngMemberIoCount, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(g.lngStatisticTotalIo, 4);

    sub_DataResetGroupStatisticCounters();
    EXPECT_EQ(g.lngMemberIoCount, (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(g.lngStatisticTotalIo, 0);
    // Unlike the counters, the group's date still equals the day MakeGroup stored.
    EXPECT_EQ(g.lngStatisticDate, StatisticDayNumber(kNoon.date()));
    // A slot that does not exist is no error for the caller.
    sub_DataResetStatisticCounters(999);
}

// ---- Charts ---------------------------------------------------------------------------------------

namespace {

/// A host window with the charts and boxes of the properties and group dialogs.
struct Host {
    // Must stay the first member: members are initialised in the order of declaration, and the
    // widgets below take this window as parent. As their parent it also deletes them, so Host
    // needs no destructor.
    QWidget window;
    CStatChart* time = new CStatChart(&window);
    CStatChart* group = new CStatChart(&window);
    CStatChart* groupAll = new CStatChart(&window);
    QCheckBox* timeStacking = new QCheckBox(&window);
    QCheckBox* groupStacking = new QCheckBox(&window);
    QLineEdit* date = new QLineEdit(&window);
    Host()
    {
        // The chart functions get just the window, and several widgets share a type, so the object
        // names tell them apart.
        time->setObjectName(QStringLiteral("mscStatisticTime"));
        group->setObjectName(QStringLiteral("mscStatisticGroup"));
        groupAll->setObjectName(QStringLiteral("mscStatisticGroupAll"));
        timeStacking->setObjectName(QStringLiteral("chkStatisticStacking"));
        groupStacking->setObjectName(QStringLiteral("chkStatisticGroupStacking"));
        date->setObjectName(QStringLiteral("txtDate"));
    }
};

}  // namespace

TEST_F(DataStatistic, TheHourlyChartShowsTwentyFourHoursOfTheDevice)
{
    Host host;
    device().lngHourIO[5] = 3;
    device().lngHourNIO[5] = 1;
    device().lngHourDate = StatisticDayNumber(QDate(2011, 3, 7));
    host.timeStacking->setChecked(true);
    sub_SystemApplyUserForms(1, QLocale::c());  // the English texts with the English date form
    sub_DataShowStatisticTimeChart(slot, &host.window);
    // The default locale holds for the whole process. It is set before the ASSERT below, which
    // would leave the test on a failure and skip it.
    QLocale::setDefault(QLocale::c());
    appPaths().strDecimalSep = QStringLiteral(".");
    ASSERT_EQ(host.time->RowCount(), 24);
    // Rows count from 1 and hours from 0, so hour 0 is row 1, hour 23 is row 24 and hour 5 is row
    // 6. The label starts with a blank.
    EXPECT_EQ(host.time->RowLabel(1), QStringLiteral(" 0"));
    EXPECT_EQ(host.time->RowLabel(24), QStringLiteral(" 23"));
    EXPECT_EQ(host.time->Value(6, 1), 3);
    EXPECT_EQ(host.time->Value(6, 2), 1);
    EXPECT_EQ(host.time->ColumnLabel(1), QStringLiteral("OK"));
    EXPECT_EQ(host.time->ColumnLabel(2), QStringLiteral("NOK"));
    // The box works inverted: checked turns stacking off, unchecked turns it on.
    EXPECT_FALSE(host.time->Stacking());
    EXPECT_EQ(host.date->text(), QStringLiteral("Date: 3/7/2011"));

    host.timeStacking->setChecked(false);
    // Day number 0 stands for a device without counts, and the date box is then emptied.
    device().lngHourDate = 0;
    sub_DataShowStatisticTimeChart(slot, &host.window);
    EXPECT_TRUE(host.time->Stacking());
    EXPECT_EQ(host.date->text(), QString());
}

TEST_F(DataStatistic, TheGroupChartsShowMembersTotalsAndNotAvailable)
{
    Host host;
    // No group exists yet, so both charts get one placeholder row instead of none.
    sub_DataShowStatisticGroupChart(&host.window);
    ASSERT_EQ(host.group->RowCount(), 1);
    EXPECT_EQ(host.group->RowLabel(1), QStringLiteral(" "));
    EXPECT_EQ(host.groupAll->RowCount(), 1);
    EXPECT_EQ(host.groupAll->Value(1, 1), 0);

    MakeGroup();
    DeviceGroup& g = deviceGroup();
    g.lngMemberIoCount = {1, 2, 3};
    g.lngMemberNioCount = {0, 1, 0};
    g.lngMemberNaCount = {0, 0, 1};
    // The totals differ from the sums of the members on purpose: the good counts add up to 1 + 2 +
    // 3 = 6, so a 5 in the second chart proves that it comes from the total field.
    g.lngStatisticTotalIo = 5;
    g.lngStatisticTotalNio = 2;
    g.lngStatisticTotalNa = 1;
    host.groupStacking->setChecked(true);
    sub_DataShowStatisticGroupChart(&host.window);
    ASSERT_EQ(host.group->RowCount(), 3);
    EXPECT_EQ(host.group->RowLabel(2), QStringLiteral(" Middle"));
    EXPECT_EQ(host.group->Value(2, 2), 1);
    // The row is the member and the column the kind of count: good, not good, not available. Row
    // 3, column 3 is therefore the not available count of "Right".
    EXPECT_EQ(host.group->Value(3, 3), 1);
    EXPECT_EQ(host.group->ColumnLabel(3), QStringLiteral("n.a."));
    EXPECT_EQ(host.group->AxisTitleX(), Text(8634));
    EXPECT_EQ(host.group->AxisTitleY(), Text(8635));
    EXPECT_EQ(host.groupAll->AxisTitleX(), Text(8636));
    EXPECT_EQ(host.groupAll->Value(1, 1), 5);
    EXPECT_EQ(host.groupAll->Value(1, 3), 1);
    EXPECT_FALSE(host.group->Stacking());
    EXPECT_FALSE(host.groupAll->Stacking());

    sub_DataClearStatisticGroupChart(&host.window);
    // A cleared chart keeps one row per member, but with the bare caption, zero values and no axis
    // title, whereas the filled chart puts a blank before the caption.
    EXPECT_EQ(host.group->RowLabel(1), QStringLiteral("Left"));
    EXPECT_EQ(host.group->Value(1, 1), 0);
    EXPECT_EQ(host.group->AxisTitleX(), QString());
    EXPECT_EQ(host.groupAll->Value(1, 1), 0);

    // Without members the clearing falls back to the single placeholder row, although the group is
    // still active.
    g.setMemberCount(0);
    sub_DataClearStatisticGroupChart(&host.window);
    ASSERT_EQ(host.group->RowCount(), 1);
    EXPECT_EQ(host.group->RowLabel(1), QStringLiteral(" "));
}

TEST_F(DataStatistic, ChartTextsComeInEveryLanguage)
{
    Host host;
    // A date is needed here, because with day number 0 the date box would stay empty.
    device().lngHourDate = StatisticDayNumber(QDate(2011, 3, 7));
    for (int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        intTextOffset() = static_cast<int16_t>(offset);
        sub_DataShowStatisticTimeChart(slot, &host.window);
        EXPECT_EQ(host.time->ColumnLabel(1), fkt_SystemGetText(4510)) << offset;
        EXPECT_FALSE(host.time->ColumnLabel(2).isEmpty()) << offset;
        EXPECT_TRUE(host.date->text().startsWith(fkt_SystemGetText(6485) + QStringLiteral(": "))) << offset;
        // With an empty text the check above would accept a bare ": ", so the text itself must not
        // be empty.
        EXPECT_FALSE(fkt_SystemGetText(6485).isEmpty()) << offset;
    }
    // The offset is shared state; without this line the last language of the loop would stay set
    // for tests that run later. The loop uses EXPECT, so a failed check does not skip it.
    intTextOffset() = kTextOffsetEnglish;
}
