// The device list view model: icons and state texts of a row, the refresh from the table, rows and
// selection.

#include "DeviceTestSupport.h"

#include "devices/DeviceListView.h"
#include "devices/modDeviceTable.h"
#include "records/AppSettings.h"
#include "toolbox/modConvert.h"

using namespace tormelle;
using namespace tormelle::test;

// Checks how a device becomes a row of the list: the icon is chosen from calibration date,
// hardware and error, the state texts follow from the icon, and a refresh writes slot data into
// the rows. Stations are added through the fixture, which fills the table and the list together,
// so a later change to a slot shows in its row after a refresh. The last tests follow the marked
// row while rows are added, removed and cleared.
class DeviceListViewTest : public DeviceTest {};

struct IconCase {
    const char* calDate;
    int16_t tormP2;
    uint8_t error;
    uint8_t icon;
    uint8_t result;
};

TEST_F(DeviceListViewTest, IconFollowsCalibrationHardwareAndErrorState)
{
    // Without an error, a tormP2 of 4 turns icon 1 into 6 and 5 into 7, while the all-zero date
    // gives 3. An error overrides both inputs: the icon becomes 3 but the result 1, the one case
    // here where the two differ.
    const IconCase cases[] = {
        {"01.02.2023", 0, 0, 1, 1}, {"01.02.2023", 4, 0, 6, 6}, {"00.00.0000", 4, 0, 3, 3},
        {"", 0, 0, 5, 5},           {"", 4, 0, 7, 7},           {"01.02.2023", 0, 2, 3, 1},
        {"", 4, 1, 3, 1},
    };
    for (const IconCase& c : cases) {
        const DeviceIconChoice choice = DeviceIconFor(QString::fromLatin1(c.calDate), c.tormP2, c.error);
        // The cast makes the error print as a number; a uint8_t would be streamed as a character.
        EXPECT_EQ(choice.icon, c.icon) << c.calDate << c.tormP2 << int(c.error);
        EXPECT_EQ(choice.result, c.result) << c.calDate << c.tormP2 << int(c.error);
    }
}

TEST_F(DeviceListViewTest, StateTextsFollowTheIconValue)
{
    AddStation(1, QStringLiteral("1"), QStringLiteral("Cap"));
    DeviceListView& list = deviceListView();
    const QString station = Text(7251) + QStringLiteral(" Cap");
    fkt_FormatGetDeviceStateText(list, 1, kColStation, 0, 1, QStringLiteral("Cap"), kColDetail);
    EXPECT_EQ(list.row(0).arrText[kColStation], station);
    EXPECT_EQ(list.row(0).arrText[kColDetail], fkt_DataGetDataCollectDescription(0));
    fkt_FormatGetDeviceStateText(list, 1, kColStation, 0, 3, QStringLiteral("Cap"), kColDetail);
    EXPECT_EQ(list.row(0).arrText[kColStation], station + QLatin1Char(' ') + Text(7250));
    fkt_FormatGetDeviceStateText(list, 1, kColStation, 0, 7, QStringLiteral("Cap"), kColDetail);
    EXPECT_EQ(list.row(0).arrText[kColStation], station);
    EXPECT_EQ(list.row(0).arrText[kColDetail], Text(7259));
    // A marker text: an icon value without a state text, here 9, must leave the cell as it was.
    list.row(0).arrText[kColStation] = QStringLiteral("kept");
    fkt_FormatGetDeviceStateText(list, 1, kColStation, 0, 9, QStringLiteral("Cap"), kColDetail);
    EXPECT_EQ(list.row(0).arrText[kColStation], QStringLiteral("kept"));
}

TEST_F(DeviceListViewTest, RefreshRewritesEveryRowFromItsSlot)
{
    AddStation(1, QStringLiteral("1"), QStringLiteral("One"));
    AddStation(2, QStringLiteral("2"), QStringLiteral("Two"));
    // The slot is changed after its row was created, so the new values can reach the row through
    // the refresh alone.
    DeviceSlot& d = deviceList().slot(1);
    d.intAddress = 22;
    d.strCalDate = QStringLiteral("00.00.0000");
    d.strIpAddress = QStringLiteral("10.0.0.9");
    appSettings().intPort = -1;
    // Taken after the stations were added, so their own change notices do not satisfy the check
    // below.
    const int before = ui->deviceListChanges;
    sub_DataRefreshDeviceListView();
    const DeviceListRow& row = deviceListView().row(1);
    EXPECT_EQ(row.arrText[kColAddress], QStringLiteral("22"));
    EXPECT_EQ(row.arrText[kColIp], QStringLiteral("10.0.0.9"));
    EXPECT_EQ(row.bytIcon, kIconError);
    EXPECT_TRUE(row.arrText[kColStation].endsWith(Text(7250)));
    EXPECT_EQ(deviceListView().intHiddenColumn, kColAddress);
    EXPECT_GT(ui->deviceListChanges, before);
    EXPECT_GT(ui->statusRefreshes, 0);
}

TEST_F(DeviceListViewTest, RefreshOfAnEmptyListDoesNothing)
{
    sub_DataRefreshDeviceListView();
    EXPECT_EQ(ui->statusRefreshes, 0);
}

TEST_F(DeviceListViewTest, RemovingRowsKeepsTheSelectionOnItsRow)
{
    for (int i = 0; i < 3; ++i)
        AddStation(static_cast<int16_t>(i), QString::number(i));
    DeviceListView& list = deviceListView();
    list.intSelected = 2;
    list.removeRow(0);
    // Removing a row above the marked one moves the index from 2 to 1, so it still points to the
    // same device.
    EXPECT_EQ(list.intSelected, 1);
    list.removeRow(1);
    // Here the marked row itself goes; the mark is dropped and not passed to a neighbour.
    EXPECT_EQ(list.intSelected, -1);
    EXPECT_THROW(list.removeRow(5), RuntimeError);
}

TEST_F(DeviceListViewTest, AListThatIsFilledMarksItsFirstRowWhenNoneIsMarked)
{
    DeviceListView& list = deviceListView();
    // The test needs a list without a mark, otherwise the 0 below would prove nothing.
    ASSERT_EQ(list.intSelected, -1);
    AddStation(1, QStringLiteral("1"));
    AddStation(2, QStringLiteral("2"));
    EXPECT_EQ(list.intSelected, 0) << "filled: the first row is marked";
    EXPECT_EQ(fkt_DataGetSelectedDeviceIndex(true), 0);
    // With a row marked, asking for the selected device succeeds without a message box.
    EXPECT_TRUE(ui->boxes.isEmpty());

    // A row the user marked stays marked when rows are added.
    list.intSelected = 1;
    AddStation(3, QStringLiteral("3"));
    EXPECT_EQ(list.intSelected, 1);

    // Filled anew after it was emptied.
    list.clear();
    EXPECT_EQ(list.intSelected, -1);
    // The row comes from slot 0 again, without a new station; the mark returns because clearing
    // had set it to -1.
    sub_DeviceListAddRowForSlot(0, true);
    EXPECT_EQ(list.intSelected, 0);
}
