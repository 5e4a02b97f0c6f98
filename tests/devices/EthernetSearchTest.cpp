// The Ethernet search without its windows: the discovery datagram, the replies as rows, the
// evaluation of a run's replies, the identification answer, the acceptance into the device table,
// the stored defaults and the "IPEX! " command.

#include "DeviceTestSupport.h"
#include "SimUdpStation.h"

#include "devices/DeviceListView.h"
#include "devices/modEthernetSearch.h"
#include "link/CommContext.h"
#include "link/modEthernetSearchAnswers.h"
#include "link/modSerialTrace.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceGroup.h"
#include "settings/modRegistry.h"
#include "toolbox/AppPaths.h"
#include "common/TestSupport.h"

#include <QFile>

using namespace tormelle;
using namespace tormelle::test;

namespace {

/// The answer text of a discovery reply: model, serial number, name, master, address, MAC, "0",
/// subnet mask, gateway, Ethernet firmware, UDP port and the seven parameter bytes.
QByteArray BuidText(const QByteArray& serial, const QByteArray& name = "Press", const QByteArray& bytes = "01,1,3,00,00,00,00",
                    const QByteArray& mac = "00-11-22-33-44-55")
{
    return "4720," + serial + "," + name + ",00000000,7F000002," + mac + ",0,FFFFFF00,7F000001,1.07,8364," + bytes;
}

QByteArray Reply(const QByteArray& text) { return sim::udpReplyDatagram('0', 1, 0, 0, text, true); }

// Stores a datagram only if it passes IsDiscoveryAnswer. One that is refused is dropped without a
// message, so a test must check intAnswerCount before it relies on the number of replies.
void Keep(const QByteArray& datagram, const QString& sender)
{
    if (IsDiscoveryAnswer(datagram, datagram.size()))
        sub_EthernetSearchKeepAnswer(datagram, sender);
}

}  // namespace

// The tests work on global state: the kept answers, the settings, the trace switch and the search
// log on disk. SetUp puts these into a known state, so a test may change them without restoring
// them itself.
class EthernetSearch : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        resetEthernetSearchAnswers();
        appSettings().intPort = -1;
        appSettings().lngIpPort = 8364;
        // A log left by an earlier test would make the contains checks on SearchLog pass for the
        // wrong reason.
        QFile::remove(appPaths().strSettingsDir + QStringLiteral("TcpSearch.txt"));
    }
    void TearDown() override
    {
        // The evaluation test turns tracing on and does not turn it off itself. Doing it here also
        // covers a test that a failed ASSERT ends early.
        communicationTrace().bytTraceOn = 0;
        DeviceTest::TearDown();
    }
    QByteArray SearchLog() { return readFile(appPaths().strSettingsDir + QStringLiteral("TcpSearch.txt")); }
};

TEST_F(EthernetSearch, RequestIsTheTwelveBytesWithSequenceOne)
{
    // Any start value other than 1 would do. It shows that building the request sets the sequence
    // to 1; merely counting on would give 78.
    commContext().bytUdpSequence = 77;
    // Compared as hexadecimal text, so two digits stand for one byte and a mismatch can be read in
    // the test output.
    EXPECT_EQ(fkt_EthernetSearchRequest().toHex(), QByteArray("02302c312c425549443f03a7"));
    EXPECT_EQ(commContext().bytUdpSequence, 1);
}

TEST_F(EthernetSearch, ReplyFieldsBecomeTheColumnsOfANewRow)
{
    EthernetSearchRow row;
    QString reason;
    // The sample has a blank in the name and in the MAC, and parameter bytes whose hexadecimal and
    // decimal readings differ. ASSERT ends the test when the reply is refused, because the row
    // checks below would then mean nothing.
    ASSERT_TRUE(fkt_EthernetSearchReplyRow(Reply(BuidText("10000002", "Press 2", "1A,5,7,0B,00,FF,02", "00-11 -22")),
                                           QStringLiteral("127.000.000.002"), row, reason))
        << reason.toStdString();
    EXPECT_EQ(row[kEsColIpAddress], QStringLiteral("127.000.000.002"));
    EXPECT_EQ(row[kEsColSerialNo], QStringLiteral("10000002"));
    EXPECT_EQ(row[kEsColStation], QStringLiteral("Press2")) << "blanks are removed";
    // One MAC field of the reply fills two columns: this one keeps the blank, the MAC address
    // column below drops it.
    EXPECT_EQ(row[kEsColLockedBy], QStringLiteral("00-11 -22")) << "as received";
    EXPECT_EQ(row[kEsColMacAddress], QStringLiteral("00-11-22"));
    // Each pair of hexadecimal digits becomes one decimal part, padded to three digits: FF gives
    // 255 and 00 gives 000.
    EXPECT_EQ(row[kEsColSubnet], QStringLiteral("255.255.255.000"));
    EXPECT_EQ(row[kEsColGateway], QStringLiteral("127.000.000.001"));
    EXPECT_EQ(row[kEsColEthernetFw], QStringLiteral("1.07"));
    EXPECT_EQ(row[kEsColUdpPort], QStringLiteral("8364"));
    // The bytes arrive in hexadecimal and are stored as decimal text: 1A is 26, 0B is 11 and FF is
    // 255. The columns lie side by side from kEsColTormP1 on, which the loop relies on.
    const QStringList bytes = {"26", "5", "7", "11", "0", "255", "2"};
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(row[kEsColTormP1 + k], bytes[k]) << "parameter byte " << k + 1;
    EXPECT_EQ(row[kEsColCommCounter], QStringLiteral("7"));
    EXPECT_EQ(row[kEsColPresent], QStringLiteral("1"));
    EXPECT_EQ(row[kEsColDeviceError], QStringLiteral("0"));
    // The discovery reply carries no calibration date. The column is filled later from the
    // identification answer.
    EXPECT_TRUE(row[kEsColCalDate].isEmpty());
    EXPECT_TRUE(row.blnChecked);
    // Byte 2 is 5, which is 4 + 1, so the bit of value 4 is set and the icon is 7. With byte 2 at
    // 1 the bit is clear and the icon is 5.
    EXPECT_EQ(row.bytIcon, 7) << "byte 2 holds the bit of value 4";
}

TEST_F(EthernetSearch, IconAndSkippedReplies)
{
    struct Case {
        const char* name;
        QByteArray datagram;
        bool kept;
        int icon;
    };
    // The parameter bytes are not treated alike: an empty byte 1 counts as 0 and the reply is
    // kept, but an empty byte 2, from which the icon is chosen, makes the reply be skipped. Text
    // that is not hexadecimal, as in byte 4, also rejects the whole reply.
    const Case cases[] = {
        {"byte 2 of 1", Reply(BuidText("1", "A", "01,1,3,00,00,00,00")), true, 5},
        {"byte 2 of 5", Reply(BuidText("1", "A", "01,5,3,00,00,00,00")), true, 7},
        {"name of blanks", Reply(BuidText("1", "   ", "01,1,3,00,00,00,00")), true, 5},
        {"empty byte 1 reads 0", Reply(BuidText("1", "A", ",1,3,00,00,00,00")), true, 5},
        {"empty byte 2", Reply(BuidText("1", "A", "01,,3,00,00,00,00")), false, 0},
        {"byte 2 no number", Reply(BuidText("1", "A", "01,x,3,00,00,00,00")), false, 0},
        {"byte 4 not hexadecimal", Reply(BuidText("1", "A", "01,1,3,ZZ,00,00,00")), false, 0},
        {"busy", QByteArray("BUSY"), false, 0},
    };
    for (const Case& c : cases) {
        // Row and reason are new for each case, so a reason left by an earlier case cannot satisfy
        // the check for a later one.
        EthernetSearchRow row;
        QString reason;
        EXPECT_EQ(fkt_EthernetSearchReplyRow(c.datagram, QStringLiteral("127.000.000.002"), row, reason), c.kept) << c.name;
        if (c.kept)
            EXPECT_EQ(row.bytIcon, c.icon) << c.name;
        else
            EXPECT_FALSE(reason.isEmpty()) << c.name;
    }
}

TEST_F(EthernetSearch, EvaluationRefreshesKnownRowsAndGoesOnAfterABadReply)
{
    communicationTrace().bytTraceOn = 1;
    Keep(Reply(BuidText("10000002", "Two", "01,,3,00,00,00,00")), QStringLiteral("127.0.0.2"));
    Keep(QByteArray("BUSY"), QStringLiteral("127.0.0.5"));
    Keep(Reply(BuidText("10000003", "Three")), QStringLiteral("127.0.0.3"));
    Keep(Reply(BuidText("10000001", "One")), QStringLiteral("127.0.0.4"));
    Keep(Reply(BuidText("10000003", "Again")), QStringLiteral("127.0.0.6"));
    ASSERT_EQ(ethernetSearchAnswers().intAnswerCount, 5);

    // The five replies split into 2 skipped, 1 refreshed and 2 new. Serial number 9 has no reply
    // and produces no entry.
    const DiscoveryEvaluation all = fkt_EthernetSearchEvaluate(5, QString(), {QStringLiteral("9"), QStringLiteral("10000001")});
    EXPECT_EQ(all.skipped, 2);
    ASSERT_EQ(all.refreshed.size(), 1);
    // The first value is the position in the list of serial numbers passed in, here 1 for
    // 10000001. The second is the sender's address padded to three digits per part.
    EXPECT_EQ(all.refreshed[0].first, 1);
    EXPECT_EQ(all.refreshed[0].second, QStringLiteral("127.000.000.004"));
    ASSERT_EQ(all.newRows.size(), 2u) << "two replies with one serial number give two rows";
    EXPECT_EQ(all.newRows[0][kEsColStation], QStringLiteral("Three"));
    EXPECT_EQ(all.newRows[1][kEsColIpAddress], QStringLiteral("127.000.000.006"));
    const QByteArray log = SearchLog();
    EXPECT_TRUE(log.contains(" | 127.000.000.002]: Reply skipped: parameter byte 2")) << log.toStdString();
    EXPECT_TRUE(log.contains(" | 127.000.000.005]: Reply skipped: BUSY"));

    // The typed address is given in padded form and still matches the reply kept from 127.0.0.3.
    // The known list is empty, so that reply counts as new.
    const DiscoveryEvaluation typed = fkt_EthernetSearchEvaluate(5, QStringLiteral("127.000.000.003"), {});
    ASSERT_EQ(typed.newRows.size(), 1u) << "only the typed address counts";
    EXPECT_EQ(typed.newRows[0][kEsColSerialNo], QStringLiteral("10000003"));
    // The first two kept replies are the one without byte 2 and BUSY, so no row can come of them
    // although good replies follow.
    EXPECT_TRUE(fkt_EthernetSearchEvaluate(2, QString(), {}).newRows.empty()) << "only the first replies count";

    // A selected instrument is found again by its serial number before the rest of its reply is read:
    // a parameter byte that would skip a new instrument does not hide a listed one.
    const DiscoveryEvaluation listed =
        fkt_EthernetSearchEvaluate(5, QString(), {QStringLiteral("10000002"), QString()});
    ASSERT_EQ(listed.refreshed.size(), 1) << "BUSY carries no serial number and refreshes nothing";
    EXPECT_EQ(listed.refreshed[0].first, 0);
    EXPECT_EQ(listed.refreshed[0].second, QStringLiteral("127.000.000.002"));
    // Only BUSY is left as skipped. The reply without byte 2 now refreshes entry 0, and the other
    // three are new because their serial numbers are not in this list: 1 + 1 + 3 = 5.
    EXPECT_EQ(listed.skipped, 1);
    EXPECT_EQ(listed.newRows.size(), 3u);
}

TEST_F(EthernetSearch, IdentAnswerFillsTheHiddenColumnsWithSafeFallbacks)
{
    EthernetSearchRow row;
    row[kEsColIpAddress] = QStringLiteral("127.0.0.2");
    // Differs from the 8364 of SetUp and does not occur in the answer, so the UDP port column
    // checked below can only have come from this setting.
    appSettings().lngIpPort = 9000;
    const QString answer = QStringLiteral("4720,201203,10000001,01.02.2024,Press,1A,4,12,G1,00,FF,02,FFFFFF00,7F000001,"
                                          "1.07,1,00-11-22-33-44-55,1,7F000009,300,,x,0A000001");
    sub_EthernetSearchApplyIdentAnswer(row, answer, 6);
    EXPECT_EQ(row[kEsColVersion], QStringLiteral("201203"));
    EXPECT_EQ(row[kEsColCalDate], QStringLiteral("01.02.2024"));
    EXPECT_EQ(row[kEsColTormP1], QStringLiteral("26"));
    EXPECT_EQ(row[kEsColTormP2], QStringLiteral("4"));
    // The third parameter is read as decimal, unlike the first: 12 stays 12, where a hexadecimal
    // reading would give 18.
    EXPECT_EQ(row[kEsColTormP3], QStringLiteral("12"));
    EXPECT_EQ(row[kEsColTormP1 + 3], QStringLiteral("0")) << "not hexadecimal reads as 0";
    EXPECT_EQ(row[kEsColTormP1 + 5], QStringLiteral("255"));
    EXPECT_EQ(row[kEsColSubnet], QStringLiteral("255.255.255.000"));
    EXPECT_EQ(row[kEsColGateway], QStringLiteral("127.000.000.001"));
    EXPECT_EQ(row[kEsColEthernetFw], QStringLiteral("1.07"));
    EXPECT_EQ(row[kEsColMacAddress], QStringLiteral("00-11-22-33-44-55"));
    // The answer ends in three pairs of switch and address: 1 with 7F000009, 300 with an empty
    // address, and x with 0A000001. The pairs lie two columns apart, hence the offsets 2 and 4. A
    // bad switch becomes 0 without affecting the address beside it.
    EXPECT_EQ(row[kEsColHostIp1Limit], QStringLiteral("1"));
    EXPECT_EQ(row[kEsColHostIp1Addr], QStringLiteral("127.000.000.009"));
    EXPECT_EQ(row[kEsColHostIp1Limit + 2], QStringLiteral("0")) << "a switch above 255 reads as 0";
    EXPECT_EQ(row[kEsColHostIp1Addr + 2], QStringLiteral("000.000.000.000")) << "empty counts as 0.0.0.0";
    EXPECT_EQ(row[kEsColHostIp1Limit + 4], QStringLiteral("0"));
    EXPECT_EQ(row[kEsColHostIp1Addr + 4], QStringLiteral("010.000.000.001"));
    EXPECT_EQ(row[kEsColUdpPort], QStringLiteral("9000"));
    EXPECT_EQ(row[kEsColPresent], QStringLiteral("1"));
    EXPECT_EQ(row[kEsColDeviceError], QStringLiteral("6"));
    // Parameter 2 is 4, which gives icon 7 in a discovery row. The error state 6 passed in takes
    // precedence here.
    EXPECT_EQ(row.bytIcon, 3) << "error state set";
}

TEST_F(EthernetSearch, ScratchSlotIsGivenBackAlsoWithAnEmptyTable)
{
    ASSERT_EQ(deviceList().bytCount, 0);
    // A copy, not a reference: slot 0 is overwritten while it is lent, and a reference would show
    // the new values.
    const DeviceSlot before = deviceList().slot(0);
    {
        // The slot is lent for the lifetime of this object, so it needs a name and a block of its
        // own. The closing brace gives the slot back.
        ScratchSlot lent(QStringLiteral("4711"), QStringLiteral("127.0.0.9"));
        EXPECT_EQ(deviceList().slot(0).strSerialNo, QStringLiteral("4711"));
        EXPECT_EQ(deviceList().slot(0).strVersion, QStringLiteral("200601"));
        EXPECT_FALSE(deviceList().slot(0).blnReserved);
    }
    EXPECT_EQ(deviceList().slot(0).strSerialNo, before.strSerialNo);
    EXPECT_EQ(deviceList().slot(0).strIpAddress, before.strIpAddress);
    EXPECT_EQ(deviceList().slot(0).strVersion, before.strVersion);

    AddStation(0, QStringLiteral("1"), QStringLiteral("One"), QStringLiteral("127.0.0.2"));
    // Set to values that differ from those ScratchSlot puts in (not reserved, version 200601), so
    // the checks after the block prove that these fields are restored too.
    deviceList().slot(0).blnReserved = true;
    deviceList().slot(0).strVersion = QStringLiteral("201203");
    {
        ScratchSlot lent(QStringLiteral("2"), QStringLiteral("127.0.0.3"));
        EXPECT_EQ(deviceList().slot(0).strIpAddress, QStringLiteral("127.0.0.3"));
    }
    EXPECT_EQ(deviceList().slot(0).strSerialNo, QStringLiteral("1"));
    EXPECT_EQ(deviceList().slot(0).strIpAddress, QStringLiteral("127.0.0.2"));
    EXPECT_EQ(deviceList().slot(0).strVersion, QStringLiteral("201203"));
    EXPECT_TRUE(deviceList().slot(0).blnReserved);
}

TEST_F(EthernetSearch, DuplicatesAreFoundByAddressValueAndBySerialNumber)
{
    std::vector<EthernetSearchRow> rows(3);
    rows[0][kEsColIpAddress] = QStringLiteral("192.168.1.10");
    rows[0][kEsColSerialNo] = QStringLiteral("1");
    rows[1][kEsColIpAddress] = QStringLiteral("192.168.1.11");
    rows[1][kEsColSerialNo] = QStringLiteral("2");
    rows[2][kEsColIpAddress] = QStringLiteral("192.168.001.010");
    rows[2][kEsColSerialNo] = QStringLiteral("3");
    EXPECT_EQ(fkt_EthernetSearchFindDoubleIp(rows), 2);
    EXPECT_EQ(fkt_EthernetSearchFindDoubleSerial(rows), -1);
    rows[2][kEsColSerialNo] = QStringLiteral("2");
    EXPECT_EQ(fkt_EthernetSearchFindDoubleSerial(rows), 2);
    rows.resize(1);
    EXPECT_EQ(fkt_EthernetSearchFindDoubleIp(rows), -1);
    // Addresses A, B, B, A: the first row's address is the one that recurs first.
    rows.resize(4);
    rows[1][kEsColIpAddress] = QStringLiteral("127.0.0.3");
    rows[2][kEsColIpAddress] = QStringLiteral("127.0.0.3");
    rows[3][kEsColIpAddress] = QStringLiteral("192.168.1.10");
    // The result is 3, not 2: row 0 is compared with all later rows before row 1 gets its turn, so
    // its repeat at the end is reported before the neighbouring pair.
    EXPECT_EQ(fkt_EthernetSearchFindDoubleIp(rows), 3);
}

TEST_F(EthernetSearch, AcceptanceRebuildsTheTableFromTheRowsInTheirOrder)
{
    // The old station, the remark, the active group and the stored counter value 0 are leftovers
    // that the rebuild has to replace or clear.
    AddStation(3, QStringLiteral("old"), QStringLiteral("Old"), QStringLiteral("127.0.0.9"));
    deviceList().slot(0).strRemark = QStringLiteral("gone");
    deviceGroup().bytGroupActive = 1;
    deviceGroup().setMemberCount(1);
    sub_RegistrySaveSetting(QStringLiteral("MessageTarventisCommunicationCounter"), QStringLiteral("0"));
    appSettings().lngIpPort = 9100;

    std::vector<EthernetSearchRow> rows(2);
    rows[0][kEsColIpAddress] = QStringLiteral("127.000.000.003");
    rows[0][kEsColSerialNo] = QStringLiteral("10000003");
    rows[0][kEsColStation] = QStringLiteral("Three");
    // With a MAC address present, the table is filled from the columns of this row. The second row
    // leaves it empty to take the other path.
    rows[0][kEsColMacAddress] = QStringLiteral("00-11-22-33-44-03");
    rows[0][kEsColSubnet] = QStringLiteral("255.255.255.000");
    rows[0][kEsColGateway] = QStringLiteral("127.000.000.001");
    rows[0][kEsColVersion] = QStringLiteral("201203");
    rows[0][kEsColCalDate] = QStringLiteral("01.02.2024");
    rows[0][kEsColTormP1 + 1] = QStringLiteral("4");
    rows[0][kEsColHostIp1Limit] = QStringLiteral("1");
    rows[0][kEsColHostIp1Addr] = QStringLiteral("127.000.000.009");
    rows[0][kEsColDeviceError] = QStringLiteral("0");
    rows[1][kEsColIpAddress] = QStringLiteral("127.0.0.2");
    rows[1][kEsColSerialNo] = QStringLiteral("10000002");
    rows[1][kEsColStation] = QStringLiteral("Two");
    // The second row has no MAC address: "IDEN?" is asked, and without an instrument it warns.
    sub_EthernetSearchRebuildDeviceTable(rows);

    const DeviceList& table = deviceList();
    ASSERT_EQ(table.bytCount, 2);
    const DeviceSlot& first = table.slot(0);
    EXPECT_EQ(first.strSerialNo, QStringLiteral("10000003"));
    EXPECT_EQ(first.intAddress, 0);
    // The row's UDP port column was left empty; the port comes from the setting 9100.
    EXPECT_EQ(first.lngUdpPort, 9100);
    EXPECT_EQ(first.intActive, 1);
    EXPECT_EQ(first.intOnline, 1);
    EXPECT_EQ(first.bytDataCollectIO, 3);
    EXPECT_EQ(first.bytDataCollectNIO, 3);
    EXPECT_EQ(first.strMacAddress, QStringLiteral("00-11-22-33-44-03"));
    EXPECT_EQ(first.strCalDate, QStringLiteral("01.02.2024"));
    EXPECT_EQ(first.intTormP2, 4);
    EXPECT_EQ(first.bytHostIp1Limit, 1);
    EXPECT_EQ(first.bytLocked, 1);
    EXPECT_TRUE(first.strRemark.isEmpty()) << "every slot starts cleared";
    EXPECT_EQ(table.slot(1).strCaption, QStringLiteral("Two"));
    // The unanswered second row still gets a slot, with its own caption and a zero address in
    // place of the missing subnet mask.
    EXPECT_EQ(table.slot(1).strSubnet, QStringLiteral("0.0.0.0"));
    EXPECT_EQ(deviceGroup().bytGroupActive, 0);
    EXPECT_EQ(deviceGroup().bytMemberCount, 0);
    EXPECT_TRUE(appState().bDeviceListChanged);
    EXPECT_EQ(fkt_RegistryGetSetting(QStringLiteral("MessageTarventisCommunicationCounter"), QString()), QStringLiteral("1"));

    const DeviceListView& list = deviceListView();
    ASSERT_EQ(list.count(), 2);
    EXPECT_TRUE(list.arrRows[0].blnChecked);
    EXPECT_EQ(list.arrRows[0].arrText[kColAddress], QStringLiteral("0"));
    EXPECT_EQ(list.arrRows[0].arrText[kColSerial], QStringLiteral("10000003"));
    EXPECT_EQ(list.arrRows[0].bytIcon, 6);
    EXPECT_EQ(list.arrRows[1].bytIcon, 5);
    EXPECT_EQ(list.arrRows[1].arrText[kColDetail], Text(7259));
    // Ends the test if no box was shown, since last() must not be called on an empty list.
    ASSERT_FALSE(ui->boxes.isEmpty());
    EXPECT_TRUE(ui->boxes.last().text.contains(QStringLiteral("10000002"))) << ui->boxes.last().text.toStdString();
    EXPECT_EQ(ui->boxes.last().caption, Text(7261));
    EXPECT_EQ(ui->infoTexts.value(0), QString()) << "the info box is hidden";
}

TEST_F(EthernetSearch, StoredDefaultsReadSafely)
{
    // Nothing has been stored yet, so these are the built-in defaults.
    EXPECT_EQ(fkt_EthernetSearchDefaultAddressParts(), QStringList({"001", "001", "001", "001"}));
    EXPECT_EQ(fkt_EthernetSearchDefaultWaitIndex(), 0);
    // The empty third part keeps its place between two dots, so reading still yields four parts.
    // Filled parts are padded to three digits on reading, while the empty one stays empty instead
    // of turning into 000.
    sub_EthernetSearchSaveDefaults({QStringLiteral("10"), QStringLiteral("0"), QString(), QStringLiteral("7")}, 4);
    EXPECT_EQ(fkt_RegistryGetSetting(QString::fromLatin1(kRegEthernetSearchDefaultAddress), QString()),
              QStringLiteral("10.0..7"));
    EXPECT_EQ(fkt_EthernetSearchDefaultAddressParts(), QStringList({"010", "000", "", "007"}));
    EXPECT_EQ(fkt_EthernetSearchDefaultWaitIndex(), 4);
    // A stored wait index that is too large, negative, not a number or empty falls back to 0, so a
    // damaged setting cannot select a missing entry.
    for (const char* stored : {"10", "-1", "x", ""}) {
        sub_RegistrySaveSetting(QString::fromLatin1(kRegEthernetSearchDefaultWaitTime), QLatin1String(stored));
        EXPECT_EQ(fkt_EthernetSearchDefaultWaitIndex(), 0) << stored;
    }
}

TEST_F(EthernetSearch, IpexCommandAndPortCheck)
{
    // The serial number is filled with blanks to ten characters. Address parts are read as decimal
    // despite leading zeros: 020 is 20, or 14 in hexadecimal; read as octal it would be 10.
    EXPECT_EQ(fkt_EthernetSettingsIpexCommand(QStringLiteral("4711"), QStringLiteral("192.168.001.020"),
                                              QStringLiteral("255.255.255.000"), QStringLiteral("192.168.001.001"),
                                              QStringLiteral("8364")),
              QStringLiteral("IPEX! 4711      ,C0A80114,FFFFFF00,C0A80101,8364"));
    // Eleven characters exceed the field of ten: the serial number is neither cut nor padded, and
    // the comma follows directly.
    EXPECT_TRUE(fkt_EthernetSettingsIpexCommand(QStringLiteral("12345678901"), QStringLiteral("127.000.000.007"),
                                                QStringLiteral("255.000.000.000"), QStringLiteral("127.000.000.001"),
                                                QStringLiteral("1"))
                    .startsWith(QStringLiteral("IPEX! 12345678901,7F000007,FF000000,7F000001,1")));
    EXPECT_EQ(fkt_EthernetSearchFixedAddress({QStringLiteral("7"), QStringLiteral("10"), QStringLiteral("0"),
                                              QStringLiteral("255")}),
              QStringLiteral("007.010.000.255"));
    // Both ends of the valid range, 1 and 65535, are included; 0 and 65536 in the list below are
    // the nearest values outside it. Blanks, signs and fractions are refused rather than trimmed
    // or rounded.
    for (const char* good : {"1", "8364", "65535"})
        EXPECT_TRUE(fkt_EthernetSettingsIsUdpPort(QLatin1String(good))) << good;
    for (const char* bad : {"", "0", "abc", "70000", "65536", "-1", " 80", "8.5", "123456"})
        EXPECT_FALSE(fkt_EthernetSettingsIsUdpPort(QLatin1String(bad))) << bad;
}
