// The device table as a whole: add, clear, compact, delete, the station mirror, the recording and
// read-error texts, the selected slot, the password guard and the duplicate IP address check.

#include "DeviceTestSupport.h"
#include "common/TestSupport.h"

#include "devices/DeviceListView.h"
#include "devices/modDeviceTable.h"
#include "link/CommContext.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceGroup.h"
#include "settings/modRegistry.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modConvert.h"
#include "toolbox/modText.h"

#include <QSettings>
#include <functional>


using namespace tormelle;
using namespace tormelle::test;

namespace {

// Goes by bytCount and not by the capacity, since an emptied table still holds one slot. A free
// slot shows up as -1.
QList<int16_t> Addresses()
{
    QList<int16_t> out;
    for (int i = 0; i < deviceList().bytCount; ++i)
        out << deviceList().slot(i).intAddress;
    return out;
}

QString MirrorKey() { return appPaths().strRegMeasDevices; }
// Station keys count from 1 while slots count from 0, so outside group mode slot 0 is mirrored
// under key 1.
QString MirrorSub(int n) { return MirrorKey() + QLatin1Char('\\') + QString::number(n); }

}  // namespace

// Works on the shared device list, its list view, the group and the registry mirror without any
// station on a line. Several functions change more than one of these, so the tests check the
// others along with the table.
class DeviceTable : public DeviceTest {};

TEST_F(DeviceTable, AddSlotAppendsAClearedSlotAndCounts)
{
    sub_DeviceAddSlot();
    sub_DeviceAddSlot();
    EXPECT_EQ(deviceList().bytCount, 2);
    EXPECT_TRUE(deviceList().slot(1).isFree());
    EXPECT_EQ(deviceList().slot(1).strIpAddress, QStringLiteral("0.0.0.1"));
    EXPECT_EQ(deviceList().slot(1).bytLocked, 1);
}

// 255 is the highest count the table can hold. One more must raise the overflow error before
// anything is changed, so the count is checked again afterwards.
TEST_F(DeviceTable, AddSlotBeyond255IsAnOverflowAndAddsNothing)
{
    deviceList().bytCount = 255;
    // The slots are enlarged together with the count, because a count without slots behind it
    // would not be a state the table can be in.
    deviceList().arrSlots.resize(255);
    try {
        sub_DeviceAddSlot();
        FAIL();
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number, kErrOverflow);
    }
    EXPECT_EQ(deviceList().bytCount, 255);
}

// Clearing removes the station but not the whole slot: the recording value, the hardware fields
// and the running number stay, while the hourly counters go back to 0. Code that needs these
// fields at their defaults cannot rely on clearing alone.
TEST_F(DeviceTable, ClearSlotKeepsRecordingNumberingAndHardwareFields)
{
    AddStation(4, QStringLiteral("100"), QStringLiteral("A"));
    DeviceSlot& d = deviceList().slot(0);
    d.bytDataCollectIO = 2;
    d.intTormP2 = 3;
    d.lngSerialCount = 77;
    d.lngHourIO[5] = 9;
    d.blnReserved = true;
    sub_DeviceClearSlot(0);
    EXPECT_TRUE(d.isFree());
    EXPECT_TRUE(d.strSerialNo.isEmpty());
    EXPECT_EQ(d.bytDataCollectIO, 2);
    EXPECT_EQ(d.intTormP2, 3);
    EXPECT_EQ(d.lngSerialCount, 77);
    EXPECT_EQ(d.lngHourIO[5], 0);
    EXPECT_FALSE(d.blnReserved);
}

// One call closes one gap only. 5, -1, -1, 7 becomes 5, -1, 7 and then 5, 7, and a third call
// finds nothing to do. A table with several free slots therefore needs several calls.
TEST_F(DeviceTable, EachCompactionRemovesOneFreeSlotInFrontOfAStation)
{
    for (int16_t a : {5, -1, -1, 7})
        AddStation(a, QString::number(a));
    // The changed serial number marks the slot, so the checks can tell that its contents moved
    // down and not merely the address.
    deviceList().slot(3).strSerialNo = QStringLiteral("seven");
    sub_DeviceCompactList();
    EXPECT_EQ(Addresses(), (QList<int16_t>{5, -1, 7}));
    EXPECT_EQ(deviceList().slot(2).strSerialNo, QStringLiteral("seven"));
    sub_DeviceCompactList();
    EXPECT_EQ(Addresses(), (QList<int16_t>{5, 7}));
    sub_DeviceCompactList();
    EXPECT_EQ(Addresses(), (QList<int16_t>{5, 7}));
}

// The counters are an array inside the slot and have to move with it. The last hour, index 23, is
// used so that a copy ending too early would be noticed.
TEST_F(DeviceTable, CompactionCarriesTheHourlyCounters)
{
    AddStation(-1, QString());
    AddStation(3, QStringLiteral("3"));
    deviceList().slot(1).lngHourNIO[23] = 42;
    sub_DeviceCompactList();
    EXPECT_EQ(deviceList().slot(0).lngHourNIO[23], 42);
}

// Count and capacity differ after this: the count is 0, but one cleared slot remains, so slot 0
// can still be read. The flag for a failed load goes back as well, since the list it spoke of is
// gone.
TEST_F(DeviceTable, DeleteAllEmptiesTheTable)
{
    AddStation(1, QStringLiteral("1"));
    AddStation(2, QStringLiteral("2"));
    appState().bDeviceListLoadFailed = true;
    sub_DataDeleteAllDevices();
    EXPECT_EQ(deviceList().bytCount, 0);
    EXPECT_EQ(deviceList().capacity(), 1);
    EXPECT_TRUE(deviceList().slot(0).isFree());
    EXPECT_FALSE(appState().bDeviceListLoadFailed);
}

// No answer is queued, and the recorder's own reply lets the deletion go ahead. The count is
// written to the mirror as 0 and not left out: a missing value would have come back as the default
// -9, just as the missing station key comes back as "none".
TEST_F(DeviceTable, DeletingTheOnlyStationLeavesAnEmptyTableAndMirror)
{
    AddStation(1, QStringLiteral("1111"), QStringLiteral("Press"));
    deviceListView().intSelected = 0;
    sub_DeviceDeleteSelected();
    EXPECT_EQ(deviceList().bytCount, 0);
    EXPECT_EQ(deviceListView().count(), 0);
    EXPECT_TRUE(appState().bDeviceListChanged);
    EXPECT_EQ(fkt_RegistryReadLong(kHkeyCurrentUser, MirrorKey(), QStringLiteral("Count"), -9), 0);
    EXPECT_EQ(fkt_RegistryReadString(kHkeyCurrentUser, MirrorSub(1), QStringLiteral("Serial"), QStringLiteral("none")),
              QStringLiteral("none"));
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, TextWith(7659, QStringLiteral("Press"), QStringLiteral("1"), QStringLiteral("\r\n")));
    EXPECT_EQ(ui->boxes[0].caption, Text(7662));
    EXPECT_EQ(ui->boxes[0].style, vbYesNo | vbQuestion);
}

// No station stands behind the deleted one, so nothing has to move down. The count must still fall
// from 3 to 2, in the table as in the list view.
TEST_F(DeviceTable, DeletingTheLastOfThreeTakesTheCountFromTheList)
{
    AddStation(1, QStringLiteral("1"));
    AddStation(2, QStringLiteral("2"));
    AddStation(3, QStringLiteral("3"));
    deviceListView().intSelected = 2;
    sub_DeviceDeleteSelected();
    EXPECT_EQ(deviceList().bytCount, 2);
    EXPECT_EQ(Addresses(), (QList<int16_t>{1, 2}));
    EXPECT_EQ(deviceListView().count(), 2);
}

// The freed slot lies in front of station 3, which moves down from slot 2 to slot 1. The list view
// has to follow, because a selected row is used directly as the slot index.
TEST_F(DeviceTable, DeletingAStationInTheMiddleMovesTheOthersDown)
{
    AddStation(1, QStringLiteral("1"));
    AddStation(2, QStringLiteral("2"));
    AddStation(3, QStringLiteral("3"));
    deviceListView().intSelected = 1;
    sub_DeviceDeleteSelected();
    EXPECT_EQ(Addresses(), (QList<int16_t>{1, 3}));
    EXPECT_EQ(deviceListView().row(1).arrText[kColSerial], QStringLiteral("3"));
}

// The changed flag counts as well: a declined deletion must not mark the list as changed.
TEST_F(DeviceTable, AnswerNoLeavesTableAndListUnchanged)
{
    AddStation(1, QStringLiteral("1"));
    deviceListView().intSelected = 0;
    ui->msgBoxAnswers << vbNo;
    sub_DeviceDeleteSelected();
    EXPECT_EQ(deviceList().bytCount, 1);
    EXPECT_EQ(deviceListView().count(), 1);
    EXPECT_FALSE(appState().bDeviceListChanged);
}

// The password comes before the question. After a refusal there is one prompt and no box at all,
// and the station is still there.
TEST_F(DeviceTable, RefusedPasswordAsksNothingAndDeletesNothing)
{
    appSettings().bytUserlevel = 0;
    appSettings().strProgramPassword = QStringLiteral("secret");
    AddStation(1, QStringLiteral("1"));
    deviceListView().intSelected = 0;
    // Emptying the expected password is how the prompt says no. The return value stays true.
    ui->onShowModalForm = [](const QString&, const QString&) {
        appState().strExpectedPassword.clear();
        return true;
    };
    sub_DeviceDeleteSelected();
    ASSERT_EQ(ui->modalForms.size(), 1);
    EXPECT_EQ(ui->modalForms[0].first, QStringLiteral("frmValidation"));
    EXPECT_EQ(ui->modalForms[0].second, Text(6922));
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_EQ(deviceList().bytCount, 1);
}

// Group members are kept as slot indexes, and a deletion moves the slots behind it down, so the
// members could then point at other stations. The question therefore carries an extra warning, and
// after a Yes the group is switched off and emptied.
TEST_F(DeviceTable, DeletingFromAGroupWarnsAndLeavesGroupMode)
{
    AddStation(1, QStringLiteral("1"));
    AddStation(2, QStringLiteral("2"));
    DeviceGroup& g = deviceGroup();
    g.setMemberCount(2);
    g.bytGroupActive = 1;
    deviceListView().intSelected = 0;
    sub_DeviceDeleteSelected();
    ASSERT_FALSE(ui->boxes.isEmpty());
    EXPECT_TRUE(ui->boxes[0].text.endsWith(QStringLiteral("\r\n\r\n") + Text(1096)));
    EXPECT_EQ(g.bytGroupActive, 0);
    EXPECT_EQ(g.bytMemberCount, 0);
    EXPECT_TRUE(g.intMemberDevice.empty());
}

TEST_F(DeviceTable, DeleteWithNothingSelectedShowsOnlyTheMessage)
{
    AddStation(1, QStringLiteral("1"));
    deviceListView().intSelected = -1;  // the user took the mark away
    sub_DeviceDeleteSelected();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].caption, Text(7301));
    EXPECT_EQ(deviceList().bytCount, 1);
}

// In group mode the mirror follows the member list and not the table. Members {2, 0} put slot 2
// with address 13 under key 1 and slot 0 under key 2; slot 1 belongs to no member and is left out,
// so the count is 2 although three stations exist. The group caption comes from the member, the
// plain caption from the slot.
TEST_F(DeviceTable, MirrorInGroupModeWritesTheMembersInMemberOrder)
{
    appSettings().intPort = 2;
    AddStation(11, QStringLiteral("A11"), QStringLiteral("first"));
    AddStation(12, QStringLiteral("A12"), QStringLiteral("second"));
    AddStation(13, QStringLiteral("A13"), QStringLiteral("third"));
    DeviceGroup& g = deviceGroup();
    g.setMemberCount(2);
    g.bytGroupActive = 1;
    g.intMemberDevice = {2, 0};
    g.strMemberCaption = {QStringLiteral("m1"), QStringLiteral("m2")};
    deviceList().slot(2).intTormP1 = 1;
    deviceList().slot(2).intTormP2 = 3;
    deviceList().slot(2).intTormP3 = 7;
    EXPECT_EQ(sub_DeviceSaveMeasmodeList(), 1);
    // The mirror stores the port setting plus one: 2 becomes 3 here, and -1 for Ethernet becomes 0
    // in the next test.
    EXPECT_EQ(fkt_RegistryReadLong(kHkeyCurrentUser, MirrorKey(), QStringLiteral("InterfaceMode"), -9), 3);
    EXPECT_EQ(fkt_RegistryReadLong(kHkeyCurrentUser, MirrorKey(), QStringLiteral("GroupMode"), -9), 1);
    EXPECT_EQ(fkt_RegistryReadLong(kHkeyCurrentUser, MirrorKey(), QStringLiteral("Count"), -9), 2);
    EXPECT_EQ(fkt_RegistryReadLong(kHkeyCurrentUser, MirrorSub(1), QStringLiteral("Address"), -9), 13);
    EXPECT_EQ(fkt_RegistryReadString(kHkeyCurrentUser, MirrorSub(1), QStringLiteral("Serial"), {}), QStringLiteral("A13"));
    EXPECT_EQ(fkt_RegistryReadString(kHkeyCurrentUser, MirrorSub(1), QStringLiteral("GroupCaption"), {}), QStringLiteral("m1"));
    EXPECT_EQ(fkt_RegistryReadString(kHkeyCurrentUser, MirrorSub(1), QStringLiteral("Caption"), {}), QStringLiteral("third"));
    EXPECT_EQ(fkt_RegistryReadString(kHkeyCurrentUser, MirrorSub(1), QStringLiteral("Hardware"), {}), QStringLiteral("1,3,7"));
    EXPECT_EQ(fkt_RegistryReadString(kHkeyCurrentUser, MirrorSub(2), QStringLiteral("Serial"), {}), QStringLiteral("A11"));
    EXPECT_EQ(fkt_RegistryReadString(kHkeyCurrentUser, MirrorSub(3), QStringLiteral("Serial"), QStringLiteral("none")),
              QStringLiteral("none"));
}

// On Ethernet no bus address is written, so reading it gives the default -9, and outside group
// mode there is no group caption either. The count takes in the free slot and is 2.
TEST_F(DeviceTable, MirrorOnEthernetWritesTheAddressTextAndNoBusAddress)
{
    appSettings().intPort = -1;
    AddStation(1, QStringLiteral("S1"), QStringLiteral("one"), QStringLiteral("192.168.001.020"));
    AddStation(-1, QString());  // a free slot is mirrored too
    sub_DeviceSaveMeasmodeList();
    EXPECT_EQ(fkt_RegistryReadLong(kHkeyCurrentUser, MirrorKey(), QStringLiteral("InterfaceMode"), -9), 0);
    EXPECT_EQ(fkt_RegistryReadLong(kHkeyCurrentUser, MirrorKey(), QStringLiteral("Count"), -9), 2);
    EXPECT_EQ(fkt_RegistryReadString(kHkeyCurrentUser, MirrorSub(1), QStringLiteral("EthernetAddress"), {}),
              QStringLiteral("192.168.001.020"));
    EXPECT_EQ(fkt_RegistryReadLong(kHkeyCurrentUser, MirrorSub(1), QStringLiteral("Address"), -9), -9);
    EXPECT_EQ(fkt_RegistryReadString(kHkeyCurrentUser, MirrorSub(1), QStringLiteral("GroupCaption"), QStringLiteral("none")),
              QStringLiteral("none"));
}

// The count would already be right if old station keys were merely left behind. Reading key 2
// shows that they are removed, so a reader cannot come upon a station that is no longer listed.
TEST_F(DeviceTable, MirrorRewriteDropsStationsOfTheLastWrite)
{
    for (int i = 1; i <= 3; ++i)
        AddStation(static_cast<int16_t>(i), QString::number(i));
    sub_DeviceSaveMeasmodeList();
    sub_DataDeleteAllDevices();
    AddStation(9, QStringLiteral("9"));
    sub_DeviceSaveMeasmodeList();
    EXPECT_EQ(fkt_RegistryReadLong(kHkeyCurrentUser, MirrorKey(), QStringLiteral("Count"), -9), 1);
    EXPECT_EQ(fkt_RegistryReadString(kHkeyCurrentUser, MirrorSub(2), QStringLiteral("Serial"), QStringLiteral("none")),
              QStringLiteral("none"));
}

TEST_F(DeviceTable, MirrorThatHoldsTheListAlreadyIsNotWrittenAgain)
{
    // Every start mirrors the list: the store's file is saved again only when the mirror changes, by
    // this program or another one. A save puts a new file in the store's place.
    const auto otherProgram = [](const char* key, int value) {
        QSettings other(QStringLiteral("Quarvel"), QStringLiteral("Tormelle4720"));
        other.setValue(QLatin1String(key), value);
    };
    appSettings().intPort = -1;
    AddStation(1, QStringLiteral("S1"), QStringLiteral("one"), QStringLiteral("127.0.0.2"));
    AddStation(2, QStringLiteral("S2"), QStringLiteral("two"), QStringLiteral("127.0.0.3"));
    // A change made between two saves of the mirror, and whether the second save has to write the
    // file because of it.
    struct Case {
        const char* what;
        std::function<void()> change;
        bool written;
    };
    const Case cases[] = {
        {"nothing changed", [] {}, false},
        {"a caption changed", [] { deviceList().slot(1).strCaption = QStringLiteral("two more"); }, true},
        {"another program added a value to a station", [&] { otherProgram("Measmode/Devices/2/Extra", 5); }, true},
        {"another program changed the count", [&] { otherProgram("Measmode/Devices/Count", 7); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Brings the mirror level with the list first, so that whatever the second save writes is
        // owed to this case's change alone.
        sub_DeviceSaveMeasmodeList();  // the mirror as the list has it
        c.change();
        // Taken after the change, because another program's write renews the file as well and
        // would otherwise be counted as a save of the mirror.
        const FileSaveWitness store(registryStore().settings().fileName());
        sub_DeviceSaveMeasmodeList();
        EXPECT_EQ(store.saved(), c.written);
        QSettings other(QStringLiteral("Quarvel"), QStringLiteral("Tormelle4720"));
        EXPECT_EQ(other.value(QStringLiteral("Measmode/Devices/Count")).toString(), QStringLiteral("2"));
        // A value that does not belong to the list has to disappear again, which a rewrite of the
        // known values alone would not achieve.
        EXPECT_FALSE(other.contains(QStringLiteral("Measmode/Devices/2/Extra")));
        // Compared with the slot and not with a fixed text, because the caption changed in the
        // second case stays changed for the later ones.
        EXPECT_EQ(other.value(QStringLiteral("Measmode/Devices/2/Caption")).toString(), deviceList().slot(1).strCaption);
        EXPECT_EQ(other.value(QStringLiteral("Measmode/Devices/1/EthernetAddress")).toString(), QStringLiteral("127.0.0.2"));
    }
}

// A pair of recording values, the mode asked for, and the two texts that belong to them. The
// caption is held as a text number, the detail as finished text because it can be joined from
// several.
struct CollectCase {
    uint8_t io;
    uint8_t nio;
    int16_t mode;
    int caption;
    QString detail;  // texts by number joined as the detail reads
};

// The mode picks the caption, and the two values decide the detail. In mode 3 a first value of 2
// or 3 gives text 4522 and a second value of 2 gives 4523, while a 1 adds nothing. Mode 4 asks for
// more: 3 and 3 give both texts, but 2 and 1 give 4525.
TEST_F(DeviceTable, RecordingTextsFollowTheTwoRecordingValues)
{
    AddStation(1, QStringLiteral("1"));
    const QString okAndNok = Text(4522) + QLatin1Char(' ') + Text(4524) + QLatin1Char(' ') + Text(4523);
    const CollectCase cases[] = {
        {0, 0, 1, 4519, Text(4520)},     {0, 0, 2, 4521, Text(4525)},  {1, 3, 2, 4521, okAndNok},
        {3, 1, 3, 4526, Text(4522)},     {2, 0, 3, 4526, Text(4522)},  {1, 2, 3, 4526, Text(4523)},
        {3, 3, 4, 4527, okAndNok},       {2, 1, 4, 4527, Text(4525)},
    };
    for (const CollectCase& c : cases) {
        deviceList().slot(0).bytDataCollectIO = c.io;
        deviceList().slot(0).bytDataCollectNIO = c.nio;
        QString caption, detail;
        sub_DataGetDataCollectText(0, c.mode, caption, detail);
        EXPECT_EQ(caption, Text(c.caption)) << c.io << c.nio << c.mode;
        EXPECT_EQ(detail, c.detail) << c.io << c.nio << c.mode;
    }
    QString caption = QStringLiteral("kept"), detail = QStringLiteral("kept");
    // Mode 5 is outside the known range. Both texts are left as the caller had them, so a caller
    // that passes such a mode sees its own starting values.
    sub_DataGetDataCollectText(0, 5, caption, detail);
    EXPECT_EQ(caption, QStringLiteral("kept"));
    EXPECT_EQ(detail, QStringLiteral("kept"));
}

// With both values at 0 only the first text remains. With 3 and 1 three kinds follow, separated by
// commas: the 1 is enough for the second value to count in the kind of text 4521, but not in those
// of 4526 and 4527, which name text 4522 alone.
TEST_F(DeviceTable, RecordingDescriptionListsEachKindThatIsRecorded)
{
    AddStation(1, QStringLiteral("1"));
    deviceList().slot(0).bytDataCollectIO = 0;
    deviceList().slot(0).bytDataCollectNIO = 0;
    EXPECT_EQ(fkt_DataGetDataCollectDescription(0), Text(4518));

    deviceList().slot(0).bytDataCollectIO = 3;
    deviceList().slot(0).bytDataCollectNIO = 1;
    const QString at = QLatin1Char(' ') + Text(4528) + QLatin1Char(' ');
    const QString expected = Text(4518) + QStringLiteral(", ") + Text(4521) + at + Text(4522) + QLatin1Char(' ') +
                             Text(4524) + QLatin1Char(' ') + Text(4523) + QStringLiteral(", ") + Text(4526) + at +
                             Text(4522) + QStringLiteral(", ") + Text(4527) + at + Text(4522);
    EXPECT_EQ(fkt_DataGetDataCollectDescription(0), expected);
}

// Only one text is given however many bits are set: 0x10 wins over 0x40, and 0x40 over 0x400000.
// Bits without an entry, such as 0x1, 0x20 and 0x80, give an empty text, so an empty result does
// not mean that no bit was set.
TEST_F(DeviceTable, ReadErrorTextTakesTheFirstListedBit)
{
    EXPECT_EQ(fkt_DataGetReadErrorText(0x40 | 0x400000), Text(4530));
    EXPECT_EQ(fkt_DataGetReadErrorText(0x10 | 0x40), Text(4529));
    EXPECT_EQ(fkt_DataGetReadErrorText(0x400000), Text(4539));
    EXPECT_EQ(fkt_DataGetReadErrorText(0x20000), Text(4536));
    EXPECT_TRUE(fkt_DataGetReadErrorText(0x1 | 0x20 | 0x80).isEmpty());
}

// The row number serves as slot index. Asking for it has a side effect: the slot becomes the
// current device, which the following communication then uses.
TEST_F(DeviceTable, SelectedSlotIsTheSelectedRowAndBecomesTheCurrentDevice)
{
    AddStation(1, QStringLiteral("1"));
    AddStation(2, QStringLiteral("2"));
    deviceListView().intSelected = 1;
    EXPECT_EQ(fkt_DataGetSelectedDeviceIndex(true), 1);
    EXPECT_EQ(commContext().intCurrentDevice, 1);
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// The argument decides about the message only. With or without it the result is -1 and the current
// device is set to -1 too, so no earlier station stays current by mistake.
TEST_F(DeviceTable, NothingSelectedGivesMinusOneWithOrWithoutMessage)
{
    appPaths().strDeviceKind = QStringLiteral("KIND");
    AddStation(1, QStringLiteral("1"));
    deviceListView().intSelected = -1;  // the user took the mark away
    EXPECT_EQ(fkt_DataGetSelectedDeviceIndex(false), -1);
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_EQ(commContext().intCurrentDevice, -1);
    EXPECT_EQ(fkt_DataGetSelectedDeviceIndex(true), -1);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, TextWith(7300, QStringLiteral("KIND")));
    EXPECT_EQ(ui->boxes[0].style, vbOKOnly | vbInformation);
}

// An empty list is told apart from a list without a selection: the box has its own caption and
// joins two texts, with a blank line between them.
TEST_F(DeviceTable, EmptyListExplainsHowToFindDevices)
{
    appPaths().strDeviceKind = QStringLiteral("KIND");
    EXPECT_EQ(fkt_DataGetSelectedDeviceIndex(true), -1);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text,
              TextWith(7302, QStringLiteral("KIND")) + QStringLiteral("\r\n\r\n") + TextWith(7303, QStringLiteral("KIND")));
    EXPECT_EQ(ui->boxes[0].caption, Text(7304));
}

TEST_F(DeviceTable, PasswordGuardGrantsAtOnceAtTheLowSecurityLevel)
{
    appSettings().bytUserlevel = 1;
    EXPECT_EQ(fkt_DataCheckUserPassword(QStringLiteral("q")), 1);
    EXPECT_TRUE(ui->modalForms.isEmpty());
}

// The guard hands the stored password to the prompt in strExpectedPassword and afterwards looks at
// whether it is still there. The first handler notes the value while the prompt is open; the
// second empties it, which turns the result from 1 into -1 although both return true.
TEST_F(DeviceTable, PasswordGuardAsksThePromptAtTheHighSecurityLevel)
{
    appSettings().bytUserlevel = 0;
    appSettings().strProgramPassword = QStringLiteral("stored");
    QString expectedSeen;
    ui->onShowModalForm = [&](const QString&, const QString&) {
        expectedSeen = appState().strExpectedPassword;
        return true;  // closed with the right password: strExpectedPassword stays
    };
    EXPECT_EQ(fkt_DataCheckUserPassword(QStringLiteral("May I?")), 1);
    EXPECT_EQ(expectedSeen, QStringLiteral("stored"));
    ASSERT_EQ(ui->modalForms.size(), 1);
    EXPECT_EQ(ui->modalForms[0].second, QStringLiteral("May I?"));

    ui->onShowModalForm = [](const QString&, const QString&) {
        appState().strExpectedPassword.clear();  // cancelled
        return true;
    };
    EXPECT_EQ(fkt_DataCheckUserPassword(QStringLiteral("May I?")), -1);
}

// Without a program password the expected one is empty from the start, so emptying it cannot mark
// a refusal. Here the return value of the prompt decides: true gives 1 and false gives -1.
TEST_F(DeviceTable, PasswordGuardWithoutProgramPasswordGrantsWhatThePromptGrants)
{
    appSettings().bytUserlevel = 0;
    appSettings().strProgramPassword.clear();
    ui->onShowModalForm = [](const QString&, const QString&) { return true; };
    EXPECT_EQ(fkt_DataCheckUserPassword(QStringLiteral("May I?")), 1);
    ui->onShowModalForm = [](const QString&, const QString&) { return false; };
    EXPECT_EQ(fkt_DataCheckUserPassword(QStringLiteral("May I?")), -1);
}

// With no user interface nobody can enter the password, and the guard has to refuse rather than
// let the action through.
TEST_F(DeviceTable, PasswordGuardRefusesWhenNoPromptCanBeShown)
{
    setUiServices(nullptr);
    appSettings().bytUserlevel = 0;
    appSettings().strProgramPassword = QStringLiteral("stored");
    EXPECT_EQ(fkt_DataCheckUserPassword(QStringLiteral("q")), -1);
}

struct IpCase {
    const char* a;
    const char* b;
    int16_t result;
};

TEST_F(DeviceTable, SharedIpAddressesAreFoundByValueOnEthernet)
{
    appSettings().intPort = -1;
    appPaths().strDeviceKind = QStringLiteral("KIND");
    const IpCase cases[] = {
        {"192.168.1.20", "192.168.1.20", -1},
        {"192.168.1.10", "192.168.001.010", -1},
        {"192.168.1.10", "192.168.1.11", 0},
        {"10.0.0.1", "10.0.1.0", 0},
    };
    for (const IpCase& c : cases) {
        // AddStation appends, so without emptying list and view the addresses of earlier cases
        // would take part in the comparison.
        resetDeviceList();
        resetDeviceListView();
        ui->boxes.clear();
        AddStation(1, QStringLiteral("1"), {}, QString::fromLatin1(c.a));
        AddStation(2, QStringLiteral("2"), {}, QString::fromLatin1(c.b));
        EXPECT_EQ(fkt_CommCheckDoubleIpAddresses(), c.result) << c.a << " " << c.b;
        EXPECT_EQ(ui->boxes.size(), c.result ? 1 : 0);
        if (c.result) {
            EXPECT_EQ(ui->boxes[0].caption, Text(2411));
            EXPECT_EQ(ui->boxes[0].text, TextWith(2412, QString::fromLatin1(c.a), QStringLiteral("KIND"),
                                                  QStringLiteral("\r\n\r\n"), QStringLiteral("KIND")));
        }
    }
}

// The two addresses are equal and would be reported on Ethernet. On a serial port they play no
// part, so the check gives 0 without a box.
TEST_F(DeviceTable, SharedIpAddressCheckAlwaysPassesOnASerialPort)
{
    appSettings().intPort = 0;
    AddStation(1, QStringLiteral("1"), {}, QStringLiteral("192.168.1.20"));
    AddStation(2, QStringLiteral("2"), {}, QStringLiteral("192.168.1.20"));
    EXPECT_EQ(fkt_CommCheckDoubleIpAddresses(), 0);
    EXPECT_TRUE(ui->boxes.isEmpty());
}
