// The device selection dialog and the device group dialog, driven through their controls.

#include "common/LanguageAudit.h"
#include "common/LayoutAudit.h"
#include "DeviceTestSupport.h"
#include "WindowChecks.h"

#include "devices/DeviceListView.h"
#include "devices/modDeviceInfo.h"
#include "graph/CStatChart.h"
#include "link/CommContext.h"
#include "measmode/frmDeviceGroup.h"
#include "measmode/frmDeviceSel.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceGroup.h"
#include "settings/modRegistry.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modSystemUi.h"
#include "toolbox/modText.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

using namespace tormelle;
using namespace tormelle::test;

namespace {

// Fixture for the tests of both dialogs. It puts three stations in slots 0 to 2 and drives the
// dialogs through their widgets. The results are then read back from the shared records:
// deviceGroup(), commContext(), appState() and the message boxes collected in ui.
class DeviceDialogs : public DeviceTest {
protected:
    // The base set-up runs first, and the settings here are laid over it. Port 0 is the serial
    // interface, so stations show by device address until a test switches to kPortEthernet. The
    // stations land in slots 0, 1 and 2 in the order they are added, and the tests refer to them
    // by those numbers.
    void SetUp() override
    {
        DeviceTest::SetUp();
        appSettings().intPort = 0;
        appSettings().bytUserlevel = 1;  // the guard of Accept grants at once
        AddStation(5, QStringLiteral("550703"), QStringLiteral("Press"), QStringLiteral("192.168.0.5"));
        AddStation(6, QStringLiteral("550704"), QStringLiteral("Clinch"), QStringLiteral("192.168.0.6"));
        AddStation(7, QStringLiteral("550705"), QStringLiteral("Rivet"), QStringLiteral("192.168.0.7"));
        // Slot 0 counts as marked in the main window, which is why a new selection dialog starts
        // on its first entry.
        deviceListView().intSelected = 0;
        sub_MeasRegisterModalForms();
    }
    /// The device selection opened through fkt_DataSelectDevice, as the dialogs open it.
    void RealDeviceSelection()
    {
        // The hook hands the request on to WidgetUiServices, so the real dialog opens and the call
        // waits until it is closed. A test using it has to arrange beforehand how the dialog ends.
        ui->onShowModalForm = [](const QString& name, const QString& argument) {
            return WidgetUiServices().showModalForm(name, argument);
        };
    }
    /// The device selection stands in: it chooses `slot`.
    void ChooseDevice(int16_t slot)
    {
        // The slot is captured by value because the hook runs long after this call has returned.
        // Calling ChooseDevice again replaces the hook, so a test can give each Add a different
        // device; -1 plays a cancelled selection.
        ui->onShowModalForm = [slot](const QString& name, const QString&) {
            if (name != QLatin1String(kFormDeviceSelName))
                return false;
            // The slot is written before the selection is reported as done, so the waiting caller
            // finds the choice in place when it goes on.
            commContext().intCurrentDevice = slot;
            sub_DataDeviceSelDone();
            return true;
        };
    }
    static QString Cell(frmDeviceGroup& d, int row, int column)
    {
        // Rows and the kCol constants count from 1, while Qt counts from 0: row 2 is
        // topLevelItem(1). The row must exist, because topLevelItem returns null outside the list;
        // the tests therefore assert the row count first.
        return d.lvwDeviceList->topLevelItem(row - 1)->text(column - 1);
    }
    static void Type(QLineEdit* box, const QString& text)
    {
        // Selecting the old text makes the first key replace it. Real key events are sent instead
        // of setText so that the key handling and edit signals of the box run as they do for a
        // user.
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
    }
};

}  // namespace

// ---- Device selection ----------------------------------------------------------------------------

TEST_F(DeviceDialogs, TheSelectionListsEveryDeviceByAddressNameAndSerialNumber)
{
    {
        // The inner block destroys this dialog before the port and the marked device are changed,
        // so the second dialog is built entirely from the new state.
        frmDeviceSel dialog;
        ASSERT_TRUE(dialog.loaded());
        EXPECT_EQ(dialog.windowTitle(), Text(3300));
        EXPECT_EQ(dialog.OKButton->text(), Text(3301));
        ASSERT_EQ(dialog.cboDeviceList->count(), 3);
        // The device address is padded to two digits on the serial interface, so address 5 reads
        // <05>. On Ethernet the IP address stands in the same place.
        EXPECT_EQ(dialog.cboDeviceList->itemText(0), QStringLiteral("<05> \"Station Press\" (550703)"));
        EXPECT_EQ(dialog.cboDeviceList->currentIndex(), 0) << "the device marked in the main window";
        EXPECT_EQ(dialog.labDeviceData->text(),
                  TextWith(6100, appPaths().strDeviceKind) + QLatin1Char(' ') + deviceList().slot(0).strVersion + QLatin1Char('\n')
                      + TextWith(2806, appPaths().strDeviceKind) + QStringLiteral(": 550703 - ") + Text(6102)
                      + QStringLiteral(" 01.01.2024"));
        // Changing the entry alone must refill the data label: entry 2 is the station with serial
        // number 550705.
        dialog.cboDeviceList->setCurrentIndex(2);
        EXPECT_TRUE(dialog.labDeviceData->text().contains(QStringLiteral(": 550705 - ")));
    }
    appSettings().intPort = kPortEthernet;
    // With no device marked, the dialog opens without a current entry, leaves the data label empty
    // and reports it in one message box.
    deviceListView().intSelected = -1;
    frmDeviceSel dialog;
    EXPECT_EQ(dialog.cboDeviceList->itemText(1), QStringLiteral("<192.168.0.6> \"Station Clinch\" (550704)"));
    EXPECT_EQ(dialog.cboDeviceList->currentIndex(), -1) << "nothing marked: no entry chosen";
    EXPECT_TRUE(dialog.labDeviceData->text().isEmpty());
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].caption, Text(7301));
}

TEST_F(DeviceDialogs, ContinueCancelAndTheCloseBoxEndTheWaitOfTheSelection)
{
    RealDeviceSelection();
    appState().bytActiveFormId = 1;
    // Each case holds the way the dialog is ended and the slot expected in commContext()
    // afterwards, -1 where the selection was given up.
    struct Case { const char* name; std::function<void(frmDeviceSel*)> act; int16_t chosen; };
    const Case cases[] = {
        {"the third entry and Continue", [](frmDeviceSel* d) {
             d->cboDeviceList->setCurrentIndex(2);
             d->OKButton->click();
         }, 2},
        {"Cancel", [](frmDeviceSel* d) {
             // Another entry is picked before Cancel, to show that the pick is dropped and -1
             // comes back rather than 1.
             d->cboDeviceList->setCurrentIndex(1);
             d->CancelButton->click();
         }, -1},
        {"the close box", [](frmDeviceSel* d) { d->close(); }, -1},
    };
    for (const Case& c : cases) {
        // Reset in each round, so that an id noted in an earlier round cannot satisfy the check if
        // the dialog fails to open.
        uint8_t formIdMeanwhile = 0;
        // This must be set up before fkt_DataSelectDevice, which returns only once the dialog has
        // ended. The reference captures hold because the callback runs within the same round of
        // the loop.
        WhenWindowOpens(QString::fromLatin1(kFormDeviceSelName), [&](QWidget* w) {
            formIdMeanwhile = appState().bytActiveFormId;
            c.act(static_cast<frmDeviceSel*>(w));
        });
        // The return value is -1 even after Continue, so it does not tell a choice from a cancel.
        // The chosen slot is found in commContext().intCurrentDevice.
        EXPECT_EQ(fkt_DataSelectDevice(false), -1) << c.name;
        EXPECT_EQ(commContext().intCurrentDevice, c.chosen) << c.name;
        EXPECT_EQ(formIdMeanwhile, kFormIdDeviceSel) << c.name;
        EXPECT_EQ(appState().bytActiveFormId, 1) << c.name << ": the form before is active again";
        EXPECT_EQ(fkt_SystemIsFormLoaded(QString::fromLatin1(kFormDeviceSelName)), 0) << c.name;
    }
}

TEST_F(DeviceDialogs, AnEmptyDeviceListClosesTheSelectionAtOnce)
{
    resetDeviceList();
    resetDeviceListView();
    RealDeviceSelection();
    // Nothing is prepared here to close the dialog, so the call has to come back by itself; a
    // dialog left open would hold the test at this line.
    EXPECT_EQ(fkt_DataSelectDevice(false), -1);
    EXPECT_EQ(commContext().intCurrentDevice, -1);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].caption, Text(7304));
}

// ---- Device group ---------------------------------------------------------------------------------

TEST_F(DeviceDialogs, TheGroupDialogShowsTheRecord)
{
    // The dialog takes its contents from this record when it is built, so the record and the
    // number format have to be complete before d is declared.
    DeviceGroup& g = deviceGroup();
    g.bytGroupActive = 1;
    g.setMemberCount(2);
    // Members name devices by slot, in an order of their own: member 1 is slot 1 (Clinch, address
    // 6) and member 2 is slot 0 (Press).
    g.intMemberDevice = {1, 0};
    g.strMemberCaption = {QStringLiteral("Left"), QStringLiteral("Right")};
    g.intMemberProgram = {-1, 9};  // 9: from a hand-edited file
    g.bytSequence = 0;
    g.bytResult = 0;
    // This is the last number used. With four digits from bytSerialNoFormat, the next box shows 41
    // + 1 as 0042, and the last number is put together as A- + 0041 + -x.
    g.lngSerialCount = 41;
    g.strSerialP1 = QStringLiteral("A-");
    g.strSerialP2 = QStringLiteral("-x");
    g.bytChargeMode = 2;
    appSettings().bytSerialNoFormat = 4;
    frmDeviceGroup d;
    EXPECT_EQ(d.windowTitle(), Text(2800));
    ASSERT_EQ(d.lvwDeviceList->topLevelItemCount(), 2);
    EXPECT_EQ(Cell(d, 1, frmDeviceGroup::kColSlot), QStringLiteral("1"));
    EXPECT_EQ(Cell(d, 1, frmDeviceGroup::kColSequence), QStringLiteral("1"));
    EXPECT_EQ(Cell(d, 1, frmDeviceGroup::kColAddress), QStringLiteral("6"));
    EXPECT_EQ(Cell(d, 1, frmDeviceGroup::kColSerial), QStringLiteral("550704"));
    EXPECT_EQ(Cell(d, 1, frmDeviceGroup::kColStation), Text(2807) + QStringLiteral(" Clinch"));
    EXPECT_EQ(Cell(d, 1, frmDeviceGroup::kColName), QStringLiteral("Left"));
    EXPECT_EQ(Cell(d, 2, frmDeviceGroup::kColProgram), Text(2541)) << "a program no entry offers";
    // The first member is loaded into the edit boxes without a row having been selected.
    EXPECT_EQ(d.txtDeviceCaption->text(), QStringLiteral("Left"));
    EXPECT_EQ(d.cboProgram->currentIndex(), 0);
    // Entry 0 stands for program -1 and the entries after it for programs 0 to 7, so the index is
    // the program plus 1. Program 9 would need index 10, and its row falls back to the text of
    // entry 0.
    EXPECT_EQ(d.cboProgram->count(), 9);
    EXPECT_EQ(d.cboProgram->itemText(8), Text(3536) + QStringLiteral(" 7"));
    EXPECT_TRUE(d.optSequenceFree->isChecked());
    EXPECT_TRUE(d.chkDeviceGroupActive->isChecked());
    EXPECT_FALSE(d.chkGroupResult->isChecked());
    // An unchecked group protocol is drawn in red as a warning.
    EXPECT_EQ(d.chkGroupResult->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(d.txtSerialNext->text(), QStringLiteral("0042"));
    EXPECT_EQ(d.txtSerialLast->text(), QStringLiteral("A-0041-x"));
    EXPECT_TRUE(d.txtManualCharge->isEnabled()) << "manual batch";
    EXPECT_EQ(d.stbPanel1->text(), Text(2825));
    EXPECT_EQ(d.stbPanel2->text(), TextWith(2827, QStringLiteral("2")));
    // Serial interface: the IP address column and the hidden columns take no room.
    EXPECT_TRUE(d.lvwDeviceList->isColumnHidden(frmDeviceGroup::kColSlot - 1));
    EXPECT_TRUE(d.lvwDeviceList->isColumnHidden(frmDeviceGroup::kColIpAddress - 1));
    EXPECT_FALSE(d.lvwDeviceList->isColumnHidden(frmDeviceGroup::kColAddress - 1));
}

TEST_F(DeviceDialogs, OneInstrumentAddedTwiceIsSharedAndServedInSequence)
{
    ChooseDevice(0);
    frmDeviceGroup d;
    EXPECT_FALSE(d.chkDeviceGroupActive->isEnabled()) << "an empty list";
    // Both clicks add slot 0. The default name is G, the serial number and a running number, so
    // the two rows stay distinguishable as G550703-1 and G550703-2.
    d.cmdAdd->click();
    d.cmdAdd->click();
    ASSERT_EQ(d.lvwDeviceList->topLevelItemCount(), 2);
    EXPECT_EQ(Cell(d, 1, frmDeviceGroup::kColName), QStringLiteral("G550703-1"));
    EXPECT_EQ(Cell(d, 2, frmDeviceGroup::kColName), QStringLiteral("G550703-2"));
    EXPECT_EQ(Cell(d, 2, frmDeviceGroup::kColSequence), QStringLiteral("2"));
    EXPECT_EQ(Cell(d, 2, frmDeviceGroup::kColProgram), Text(2541));
    EXPECT_TRUE(d.chkDeviceGroupActive->isChecked());
    // Two members on one instrument cannot be served in free order, so the dialog switches to
    // successive and locks the free option. The new measurement box is cleared and locked as well.
    EXPECT_TRUE(d.optSequenceSuccessive->isChecked());
    EXPECT_FALSE(d.optSequenceFree->isEnabled());
    EXPECT_FALSE(d.chkDeviceNewMeasurement->isChecked());
    EXPECT_FALSE(d.chkDeviceNewMeasurement->isEnabled());
    // The row added last is the one being edited, so the program and name entered next go to row 2
    // and leave row 1 alone.
    EXPECT_EQ(d.intEditRow, 2);

    // The second member gets program 7 and a name of its own; then Accept.
    d.cboProgram->setCurrentIndex(8);
    Type(d.txtDeviceCaption, QStringLiteral("Top"));
    EXPECT_EQ(Cell(d, 2, frmDeviceGroup::kColName), QStringLiteral("Top"));
    EXPECT_EQ(d.fktDeviceGroupGetRowProgram(2), 7);
    EXPECT_EQ(d.fktDeviceGroupGetRowProgram(1), -1);
    // The box holds the next number and the record the last one used, so 1 is stored as 0.
    Type(d.txtSerialNext, QStringLiteral("1"));
    ui->onShowModalForm = {};
    d.cmdOk->click();
    const DeviceGroup& g = deviceGroup();
    EXPECT_EQ(g.bytGroupActive, 1);
    EXPECT_EQ(g.bytMemberCount, 2);
    EXPECT_EQ(g.intMemberDevice, (std::vector<int16_t>{0, 0}));
    EXPECT_EQ(g.strMemberCaption, (std::vector<QString>{QStringLiteral("G550703-1"), QStringLiteral("Top")}));
    EXPECT_EQ(g.intMemberProgram, (std::vector<int16_t>{-1, 7}));
    EXPECT_EQ(g.bytSequence, 1);
    EXPECT_EQ(g.bytNewMeasurement, 0);
    EXPECT_EQ(g.bytResult, 1);
    EXPECT_EQ(g.lngSerialCount, 0) << "next counter no. 1";
    EXPECT_TRUE(appState().bDeviceListChanged);
    EXPECT_EQ(ui->statusRefreshes, 1);
    EXPECT_TRUE(ui->boxes.isEmpty()) << "group protocols on: no question";
}

TEST_F(DeviceDialogs, AddAndRemoveFollowPositionScopeAndTheMemberLimit)
{
    frmDeviceGroup d;
    d.optAllDevices->setChecked(true);
    // Under "all devices" one click adds the three stations in slot order without opening the
    // selection, so no ChooseDevice is needed.
    d.cmdAdd->click();
    ASSERT_EQ(d.lvwDeviceList->topLevelItemCount(), 3);
    EXPECT_EQ(Cell(d, 3, frmDeviceGroup::kColSerial), QStringLiteral("550705"));
    // Above the selected first row: the three come before it.
    d.lvwDeviceList->setCurrentItem(d.lvwDeviceList->topLevelItem(0));
    d.optOberhalb->setChecked(true);
    d.cmdAdd->click();
    ASSERT_EQ(d.lvwDeviceList->topLevelItemCount(), 6);
    // The new rows get running number 2 because number 1 is taken. The old rows move down to 4 to
    // 6 and keep their names, while the sequence column is numbered afresh.
    EXPECT_EQ(Cell(d, 1, frmDeviceGroup::kColName), QStringLiteral("G550703-2"));
    EXPECT_EQ(Cell(d, 4, frmDeviceGroup::kColName), QStringLiteral("G550703-1"));
    EXPECT_EQ(Cell(d, 6, frmDeviceGroup::kColSequence), QStringLiteral("6"));
    // The Delete key removes the selected row under "one device".
    d.optOneDevice->setChecked(true);
    // Index 1 is row 2, serial number 550704. Once it is gone, 550705 moves up into row 2 and the
    // last sequence number drops from 6 to 5.
    d.lvwDeviceList->setCurrentItem(d.lvwDeviceList->topLevelItem(1));
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // sendEvent delivers the key at once and does not take ownership, so the event may live on the
    // stack and the list needs no focus.
    QApplication::sendEvent(d.lvwDeviceList, &del);
    ASSERT_EQ(d.lvwDeviceList->topLevelItemCount(), 5);
    EXPECT_EQ(Cell(d, 2, frmDeviceGroup::kColSerial), QStringLiteral("550705"));
    EXPECT_EQ(Cell(d, 5, frmDeviceGroup::kColSequence), QStringLiteral("5"));

    // 30 rows and three devices: "all devices" would pass 32 members, "one device" would not.
    d.optAllDevices->setChecked(true);
    // Five rows plus nine times three make exactly 32. The last click, from 29 rows, is still
    // allowed because it reaches the limit without passing it.
    for (int i = 0; i < 9; ++i)
        d.cmdAdd->click();
    EXPECT_EQ(d.lvwDeviceList->topLevelItemCount(), 32);
    EXPECT_FALSE(d.cmdAdd->isEnabled());
    d.optOneDevice->click();
    EXPECT_FALSE(d.cmdAdd->isEnabled());
    // Under "one device" each click takes away one row, which leads from 32 to 30. Add is then
    // judged by the scope: 30 + 1 fits within 32, 30 + 3 = 33 does not.
    d.cmdRemove->click();
    d.cmdRemove->click();
    EXPECT_TRUE(d.cmdAdd->isEnabled()) << "30 rows + 1";
    d.optAllDevices->click();
    EXPECT_FALSE(d.cmdAdd->isEnabled()) << "30 rows + 3";

    // Removing every row switches the group off; Accept stores no members without asking.
    d.cmdRemove->click();
    EXPECT_EQ(d.lvwDeviceList->topLevelItemCount(), 0);
    EXPECT_FALSE(d.chkDeviceGroupActive->isChecked());
    EXPECT_FALSE(d.chkDeviceGroupActive->isEnabled());
    EXPECT_EQ(d.stbPanel1->text(), Text(2826));
    // With members in the list, switching this off would make Accept ask first; an empty group is
    // stored without the question.
    d.chkGroupResult->setChecked(false);
    d.cmdOk->click();
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_EQ(deviceGroup().bytGroupActive, 0);
    EXPECT_EQ(deviceGroup().bytMemberCount, 0);
}

TEST_F(DeviceDialogs, NewResultInTheFirstStationAsksForMembersInSequence)
{
    ChooseDevice(0);
    frmDeviceGroup d;
    d.cmdAdd->click();
    ChooseDevice(1);
    d.cmdAdd->click();
    // Two different instruments allow the free order. Asking for a new result in the first station
    // forces successive and locks the free option until the box is cleared again.
    d.optSequenceFree->setChecked(true);
    d.chkDeviceNewMeasurement->click();
    EXPECT_TRUE(d.optSequenceSuccessive->isChecked());
    EXPECT_FALSE(d.optSequenceFree->isEnabled());
    d.chkDeviceNewMeasurement->click();
    EXPECT_TRUE(d.optSequenceFree->isEnabled()) << "no shared instrument";
    // On Ethernet two instruments with one IP address text are one shared instrument.
    appSettings().intPort = kPortEthernet;
    deviceList().slot(1).strIpAddress = deviceList().slot(0).strIpAddress;
    ChooseDevice(1);
    d.cmdAdd->click();
    EXPECT_FALSE(d.optSequenceFree->isEnabled());
    EXPECT_FALSE(d.chkDeviceNewMeasurement->isEnabled());
}

TEST_F(DeviceDialogs, AcceptWithoutGroupProtocolsAsksFirst)
{
    ChooseDevice(2);
    frmDeviceGroup d;
    // The dialog has to be shown, since isVisible is how the test tells a refused Accept from one
    // that closed it.
    d.show();
    d.cmdAdd->click();
    d.chkGroupResult->setChecked(false);
    // The answer is set before the click because Accept asks while the click is being handled.
    ui->msgBoxAnswers = {vbNo};
    d.cmdOk->click();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].caption, Text(3084));
    EXPECT_EQ(ui->boxes[0].text, TextWith(3139, QStringLiteral("\r\n"), QStringLiteral("\r\n")));
    EXPECT_TRUE(d.isVisible()) << "No keeps the dialog open";
    EXPECT_EQ(deviceGroup().bytMemberCount, 0) << "and stores nothing";
    // The password refused: still nothing stored.
    appSettings().bytUserlevel = 0;
    // The question is answered with Yes this time, so only the refused password can keep the
    // dialog open and the record empty.
    ui->msgBoxAnswers = {vbYes};
    d.cmdOk->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(deviceGroup().bytMemberCount, 0);
    appSettings().bytUserlevel = 1;
    ui->msgBoxAnswers = {vbYes};
    d.cmdOk->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(deviceGroup().bytMemberCount, 1);
    EXPECT_EQ(deviceGroup().bytResult, 0);
}

TEST_F(DeviceDialogs, AStatisticsResetTakesEffectOnlyAtAcceptAndTheStackingIsAlwaysSaved)
{
    // A reset is only noted in the dialog, with intStatisticReset at -1 while it is pending and 0
    // otherwise. Accept carries it out on these counters. The stacking choice goes to the registry
    // and survives Cancel.
    DeviceGroup& g = deviceGroup();
    g.bytGroupActive = 1;
    g.setMemberCount(2);
    g.intMemberDevice = {0, 1};
    g.lngMemberIoCount = {4, 5};
    g.lngMemberNaCount = {1, 0};
    g.lngStatisticTotalIo = 3;
    g.lngStatisticDate = 46000;
    {
        frmDeviceGroup d;
        EXPECT_TRUE(d.chkStatisticGroupStacking->isChecked()) << "side by side by default";
        d.chkStatisticGroupStacking->click();
        ui->msgBoxAnswers = {vbYes};
        d.cmdResetStatistic->click();
        ASSERT_EQ(ui->boxes.size(), 1);
        EXPECT_EQ(ui->boxes[0].caption, Text(4070));
        EXPECT_EQ(d.intStatisticReset, -1);
        d.cmdCancel->click();
    }
    EXPECT_EQ(g.lngMemberIoCount, (std::vector<int32_t>{4, 5})) << "Cancel changes no counter";
    EXPECT_EQ(fkt_RegistryGetSetting(QStringLiteral("DeviceGroupStatisticTimeStacking"), QString()), QStringLiteral("0"));
    {
        frmDeviceGroup d;
        EXPECT_FALSE(d.chkStatisticGroupStacking->isChecked());
        // No comes first, on a fresh dialog, so that the 0 shows the answer was respected; the Yes
        // after it makes the reset pending for Accept.
        ui->msgBoxAnswers = {vbNo};
        d.cmdResetStatistic->click();
        EXPECT_EQ(d.intStatisticReset, 0) << "No resets nothing";
        ui->msgBoxAnswers = {vbYes};
        d.cmdResetStatistic->click();
        d.cmdOk->click();
    }
    EXPECT_EQ(g.lngMemberIoCount, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(g.lngMemberNaCount, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(g.lngStatisticTotalIo, 0);
    // The reset clears the counters of the members and the total, while the date is expected at
    // the value it had before.
    EXPECT_EQ(g.lngStatisticDate, 46000);
    // A cancelled selection under "one device" still leaves the reset pending.
    g.lngMemberIoCount = {4, 5};
    ChooseDevice(-1);
    frmDeviceGroup d;
    // The reset button is not pressed in this dialog: Add by itself makes the reset pending, even
    // though the selection returns -1 and the list stays at two rows.
    d.cmdAdd->click();
    EXPECT_EQ(d.lvwDeviceList->topLevelItemCount(), 2);
    EXPECT_EQ(d.intStatisticReset, -1);
}

TEST_F(DeviceDialogs, TheNumberingBoxesRefuseWhatTheirRulesDoNotAllow)
{
    DeviceGroup& g = deviceGroup();
    g.bytGroupActive = 1;
    g.setMemberCount(1);
    g.intMemberDevice = {0};
    // The last number used is 6, so with three digits the next box is loaded with 007, the text it
    // later falls back to.
    g.lngSerialCount = 6;
    appSettings().bytSerialNoFormat = 3;
    frmDeviceGroup d;
    d.show();
    Type(d.txtSerialP1, QStringLiteral("A-1"));
    EXPECT_EQ(d.txtSerialP1->text(), QStringLiteral("A-1"));
    // In the prefix box a refused character is simply dropped and the text typed before it stays.
    QTest::keyClicks(d.txtSerialP1, QStringLiteral("."));
    EXPECT_EQ(d.txtSerialP1->text(), QStringLiteral("A-1")) << "a character outside the set";
    Type(d.txtSerialNext, QStringLiteral("12"));
    EXPECT_EQ(d.txtSerialNext->text(), QStringLiteral("12"));
    // The number box behaves differently: a refused character discards the whole entry, so the box
    // returns to 007 and not to 12.
    QTest::keyClicks(d.txtSerialNext, QStringLiteral("x"));
    EXPECT_EQ(d.txtSerialNext->text(), QStringLiteral("007")) << "back to the loaded text";
    d.cboCharge->setCurrentIndex(1);
    EXPECT_FALSE(d.txtManualCharge->isEnabled());
    d.cboCharge->setCurrentIndex(2);
    EXPECT_TRUE(d.txtManualCharge->isEnabled()) << "manual definition";
    // The batch box was enabled just before, so it is the group switch that locks it. The switch
    // itself stays enabled, or the group could not be turned on again.
    d.chkDeviceGroupActive->click();
    EXPECT_FALSE(d.txtManualCharge->isEnabled()) << "the group is off: the numbering is off too";
    EXPECT_FALSE(d.fraSerial->isEnabled());
    EXPECT_TRUE(d.chkDeviceGroupActive->isEnabled());
}

TEST_F(DeviceDialogs, EveryTextOfTheGroupDialogShowsWhole)
{
    frmDeviceGroup d;
    // The window is shown first because its widgets get their final sizes only then, and cut-off
    // text can be judged only against those.
    d.show();
    EXPECT_EQ(CutOffTexts(&d), QStringList());
    frmDeviceSel s;
    s.show();
    EXPECT_EQ(CutOffTexts(&s), QStringList());
}

// The group dialog and the device selection of a line of 32 stations with 8-digit serial numbers,
// long names and full addresses, in each language, at their size and at their least size.
TEST_F(DeviceDialogs, ThirtyTwoStationsShowWholeInEveryLanguage)
{
    // Slots 3 to 31 are filled, which with the three stations of the fixture makes 32. The last
    // one has serial number 10000032, name number 32 and an address ending in 232.
    for (int i = 3; i < 32; ++i)
        AddStation(static_cast<int16_t>(i + 1), QString::number(10000001 + i),
                   QStringLiteral("Einpresslinie Nord %1").arg(i + 1, 2, 10, QLatin1Char('0')),
                   QStringLiteral("192.168.100.%1").arg(201 + i));
    for (const int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        // The language is set before the dialogs are built, so a fresh pair is created in each
        // round.
        intTextOffset() = static_cast<int16_t>(offset);
        frmDeviceGroup d;
        d.show();
        for (int16_t slot : {31, 30, 0}) {  // the longest serial numbers and names, and one of a kind
            ChooseDevice(slot);
            d.cmdAdd->click();
        }
        // The name goes to the row added last, here slot 0. It is typed rather than set, so the
        // edit reaches the list row too and the long text is measured in both places.
        Type(d.txtDeviceCaption, QStringLiteral("Einpresslinie Nord 32 oben"));
        d.cboProgram->setCurrentIndex(8);
        d.txtManualCharge->setText(QStringLiteral("Charge 2024-11-28 Linie 3 Lo 17"));  // 32, the most it takes
        d.txtSerialP1->setText(QStringLiteral("AS24-L3-"));
        d.txtSerialP2->setText(QStringLiteral("-WDM"));
        // Pending layout and paint events are worked off first, so the audit measures the settled
        // window.
        QApplication::processEvents();
        EXPECT_LAYOUT_CLEAN(AuditLayoutAtBothSizes(&d, QStringLiteral("frmDeviceGroup_32st"), {}, kCheckListCells));
        frmDeviceSel s;
        s.show();
        QApplication::processEvents();
        EXPECT_LAYOUT_CLEAN(AuditLayoutAtBothSizes(&s, QStringLiteral("frmDeviceSel_32st"), {}, kCheckListCells));
    }
    // The text offset is shared beyond this test, so English is put back for the tests that
    // follow.
    intTextOffset() = kTextOffsetEnglish;
}

TEST_F(DeviceDialogs, EveryTextOfTheGroupDialogIsInTheWindowsLanguage)
{
    for (const int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        intTextOffset() = static_cast<int16_t>(offset);
        // The language is added to each message, since a failure inside the loop would not
        // otherwise show which round it came from.
        const std::string language = LanguageSuffix(offset).toStdString();
        frmDeviceGroup d;
        d.show();
        // The IP address column is hidden on the serial interface set by the fixture. The header
        // item holds its heading all the same, so the text is checked there.
        EXPECT_EQ(d.lvwDeviceList->headerItem()->text(4), fkt_SystemGetText(kTextIpAddress)) << language;
        EXPECT_EQ(AuditLanguage(&d, QStringLiteral("frmDeviceGroup")), QStringList()) << language;
        frmDeviceSel s;
        s.show();
        EXPECT_EQ(AuditLanguage(&s, QStringLiteral("frmDeviceSel")), QStringList()) << language;
    }
    intTextOffset() = kTextOffsetEnglish;
}
