// The device-list file: what the writer writes, what the loader makes of it, and the guards
// around failed loads, too many instruments and duplicate serial numbers.

#include "DeviceTestSupport.h"
#include "common/NotAFile.h"
#include "common/TestSupport.h"

#include "devices/DeviceListView.h"
#include "devices/modDeviceTable.h"
#include "devices/modDevicesIni.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceGroup.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFile.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

using namespace tormelle;
using namespace tormelle::test;

namespace {

// Lets tests write file text with plain line feeds. The replacement is blind: text that already
// holds "\r\n" would come out as "\r\r\n". Input ends at its first NUL, so content with NUL bytes
// has to be built as a QByteArray with a length.
QByteArray Crlf(const char* lines)
{
    QByteArray b(lines);
    b.replace("\n", "\r\n");
    return b;
}

QString ListPath(const QString& name) { return tempRoot() + QStringLiteral("/lists/") + name; }

// Sets values that mostly differ from those of a fresh slot, so a key lost by the writer or the
// loader shows up. Station 1 gets address 1, serial 100001, caption "Press 1" and IP
// 192.168.001.011. With n above 9 the serial number grows beyond six digits.
void FillStation(DeviceSlot& d, int n)
{
    d.intAddress = static_cast<int16_t>(n);
    d.strSerialNo = QStringLiteral("10000%1").arg(n);
    d.strCaption = QStringLiteral("Press %1").arg(n);
    d.strIpAddress = QStringLiteral("192.168.001.0%1").arg(10 + n);
    d.strGateway = QStringLiteral("192.168.001.001");
    d.strSubnet = QStringLiteral("255.255.255.000");
    d.lngUdpPort = 8364;
    d.strHostIp1LimitAddr = QStringLiteral("010.000.000.001");
    d.bytHostIp2Limit = 1;
    d.strEthernetFw = QStringLiteral("E1.07");
    d.strMacAddress = QStringLiteral("00-50-C2-47-20-01");
    d.strVersion = QStringLiteral("201203 V3.1");
    d.strCalDate = QStringLiteral("01.01.2024");
    d.bytDataCollectIO = 2;
    d.bytDataCollectNIO = 1;
    d.strRemark = QStringLiteral("near the door");
    d.intOnline = 1;
    d.bytLocked = 0;
    d.strManualComponent = QStringLiteral("bracket");
    d.strManualCharge = QStringLiteral("B-7");
    d.lngSerialCount = 123456 + n;
    d.strSerialP1 = QStringLiteral("A-");
    d.strSerialP2 = QStringLiteral("-X");
    d.bytComponent = 1;
    d.bytCharge = 2;
    d.bytSerial = 1;
    d.intTormP1 = 16;
    d.intTormP2 = 3;
    d.intTormP3 = 12;
    d.intTormP4 = -1;
    d.intTormP7 = 7;
    // The two counts follow different rules, so swapped or shifted lists are noticed: hour 5 of
    // station 1 holds 51 IO and 5 NIO.
    for (int h = 0; h < 24; ++h) {
        d.lngHourIO[h] = h * 10 + n;
        d.lngHourNIO[h] = h;
    }
    d.lngHourDate = 45000;
}

// Uses EXPECT and not ASSERT, so one run reports all differing fields. intActive is not compared:
// the writer stores no Active key, and the round-trip test checks it on its own.
void ExpectSameStation(const DeviceSlot& a, const DeviceSlot& b)
{
    EXPECT_EQ(a.intAddress, b.intAddress);
    EXPECT_EQ(a.strSerialNo, b.strSerialNo);
    EXPECT_EQ(a.strCaption, b.strCaption);
    EXPECT_EQ(a.strIpAddress, b.strIpAddress);
    EXPECT_EQ(a.strGateway, b.strGateway);
    EXPECT_EQ(a.strSubnet, b.strSubnet);
    EXPECT_EQ(a.lngUdpPort, b.lngUdpPort);
    EXPECT_EQ(a.strHostIp1LimitAddr, b.strHostIp1LimitAddr);
    EXPECT_EQ(a.strHostIp2LimitAddr, b.strHostIp2LimitAddr);
    EXPECT_EQ(a.strHostIp3LimitAddr, b.strHostIp3LimitAddr);
    EXPECT_EQ(a.bytHostIp1Limit, b.bytHostIp1Limit);
    EXPECT_EQ(a.bytHostIp2Limit, b.bytHostIp2Limit);
    EXPECT_EQ(a.bytHostIp3Limit, b.bytHostIp3Limit);
    EXPECT_EQ(a.strEthernetFw, b.strEthernetFw);
    EXPECT_EQ(a.strMacAddress, b.strMacAddress);
    EXPECT_EQ(a.strVersion, b.strVersion);
    EXPECT_EQ(a.strCalDate, b.strCalDate);
    EXPECT_EQ(a.bytDataCollectIO, b.bytDataCollectIO);
    EXPECT_EQ(a.bytDataCollectNIO, b.bytDataCollectNIO);
    EXPECT_EQ(a.strRemark, b.strRemark);
    EXPECT_EQ(a.intOnline, b.intOnline);
    EXPECT_EQ(a.bytLocked, b.bytLocked);
    EXPECT_EQ(a.strManualComponent, b.strManualComponent);
    EXPECT_EQ(a.strManualCharge, b.strManualCharge);
    EXPECT_EQ(a.lngSerialCount, b.lngSerialCount);
    EXPECT_EQ(a.strSerialP1, b.strSerialP1);
    EXPECT_EQ(a.strSerialP2, b.strSerialP2);
    EXPECT_EQ(a.bytComponent, b.bytComponent);
    EXPECT_EQ(a.bytCharge, b.bytCharge);
    EXPECT_EQ(a.bytSerial, b.bytSerial);
    EXPECT_EQ(a.intTormP1, b.intTormP1);
    EXPECT_EQ(a.intTormP2, b.intTormP2);
    EXPECT_EQ(a.intTormP3, b.intTormP3);
    EXPECT_EQ(a.intTormP4, b.intTormP4);
    EXPECT_EQ(a.intTormP5, b.intTormP5);
    EXPECT_EQ(a.intTormP6, b.intTormP6);
    EXPECT_EQ(a.intTormP7, b.intTormP7);
    EXPECT_EQ(a.lngHourIO, b.lngHourIO);
    EXPECT_EQ(a.lngHourNIO, b.lngHourNIO);
    EXPECT_EQ(a.lngHourDate, b.lngHourDate);
}

// Expects an empty table: slot(n) is the slot just added only when numbering starts at 0. Unlike
// DeviceTest::AddStation it requests no list view rows itself.
void AddStations(int count)
{
    for (int n = 0; n < count; ++n) {
        sub_DeviceAddSlot();
        FillStation(deviceList().slot(n), n);
    }
}

}  // namespace

// Fixture of the device-list tests: adds the folder for named lists to the fresh state of
// DeviceTest and can empty the records between a save and a load. An empty path given to the
// loader means the default list, whose problems it shows in a box; problems of a list given by
// path are left to the caller.
class DevicesIni : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        QDir().mkpath(tempRoot() + QStringLiteral("/lists"));
    }
    // Forgets the table, the list view and the group, as a new run would start.
    void ForgetEverything()
    {
        // Run state, error record and recorded boxes survive this, so a test that loads several
        // times has to reset those itself.
        resetDeviceList();
        resetDeviceListView();
        resetDeviceGroup();
    }
};

// Saves a filled table and group, wipes the records, loads the file and compares with copies taken
// before. A key missing on either side, or named differently by writer and reader, fails here.
TEST_F(DevicesIni, WrittenListReadsBackEqual)
{
    AddStations(2);
    DeviceGroup& g = deviceGroup();
    g.setMemberCount(2);
    g.bytGroupActive = 1;
    // The members are crossed, member 0 on slot 1 and member 1 on slot 0, so assignments restored
    // in plain slot order would come back as {0, 1} and fail.
    g.intMemberDevice = {1, 0};
    g.strMemberCaption = {QStringLiteral("left"), QStringLiteral("right")};
    g.intMemberProgram = {3, -1};
    g.lngMemberIoCount = {5, 6};
    g.lngMemberNioCount = {1, 2};
    g.lngMemberNaCount = {0, 9};
    g.bytSequence = 1;
    g.bytBreakAtNio = 1;
    g.bytNewMeasurement = 1;
    g.bytResult = 0;
    g.bytSerialCountMode = 2;
    g.lngSerialCount = 2147483647;
    g.strSerialP1 = QStringLiteral("G-");
    g.strSerialP2 = QStringLiteral("-Z");
    g.bytChargeMode = 3;
    g.strManualCharge = QStringLiteral("charge");
    g.strManualComponent = QStringLiteral("component");
    g.strComment = QStringLiteral("a comment, with comma");
    g.lngStatisticTotalIo = 10;
    g.lngStatisticTotalNio = 11;
    g.lngStatisticTotalNa = 12;
    g.lngStatisticDate = 45001;
    // Copies are needed because deviceList() and g name the live records, which ForgetEverything
    // resets before the comparison.
    const DeviceList before = deviceList();
    const DeviceGroup groupBefore = g;
    const QString path = ListPath(QStringLiteral("round.inf"));
    ASSERT_EQ(fkt_FileSaveDevicesIni(path), 1);

    // Without wiping, a loader that did nothing would find the old values still in place and pass.
    ForgetEverything();
    ASSERT_EQ(fkt_FileLoadDevicesIni(path), 1);
    ASSERT_EQ(deviceList().bytCount, 2);
    EXPECT_EQ(deviceListView().intSelected, 0) << "a loaded list marks its first row";
    for (int s = 0; s < 2; ++s)
        ExpectSameStation(deviceList().slot(s), before.slot(s));
    EXPECT_EQ(deviceList().slot(0).intActive, 1);
    const DeviceGroup& h = deviceGroup();
    EXPECT_EQ(h.bytGroupActive, groupBefore.bytGroupActive);
    EXPECT_EQ(h.bytMemberCount, 2);
    EXPECT_EQ(h.intMemberDevice, groupBefore.intMemberDevice);
    EXPECT_EQ(h.strMemberCaption, groupBefore.strMemberCaption);
    EXPECT_EQ(h.intMemberProgram, groupBefore.intMemberProgram);
    EXPECT_EQ(h.lngMemberIoCount, groupBefore.lngMemberIoCount);
    EXPECT_EQ(h.lngMemberNioCount, groupBefore.lngMemberNioCount);
    EXPECT_EQ(h.lngMemberNaCount, groupBefore.lngMemberNaCount);
    EXPECT_EQ(h.bytSequence, 1);
    EXPECT_EQ(h.bytBreakAtNio, 1);
    EXPECT_EQ(h.bytNewMeasurement, 1);
    EXPECT_EQ(h.bytResult, 0);
    EXPECT_EQ(h.bytSerialCountMode, 2);
    EXPECT_EQ(h.lngSerialCount, 2147483647);
    EXPECT_EQ(h.strSerialP1, groupBefore.strSerialP1);
    EXPECT_EQ(h.strSerialP2, groupBefore.strSerialP2);
    EXPECT_EQ(h.bytChargeMode, 3);
    EXPECT_EQ(h.strManualCharge, groupBefore.strManualCharge);
    EXPECT_EQ(h.strManualComponent, groupBefore.strManualComponent);
    EXPECT_EQ(h.strComment, groupBefore.strComment);
    EXPECT_EQ(h.lngStatisticTotalIo, 10);
    EXPECT_EQ(h.lngStatisticTotalNio, 11);
    EXPECT_EQ(h.lngStatisticTotalNa, 12);
    EXPECT_EQ(h.lngStatisticDate, 45001);
    ASSERT_EQ(deviceListView().count(), 2);
    EXPECT_EQ(deviceListView().row(1).arrText[kColSerial], QStringLiteral("100001"));
    EXPECT_TRUE(ui->boxes.isEmpty());
}

TEST_F(DevicesIni, FileFormIsAnsiIniWithAnEmptyLineBeforeEverySection)
{
    sub_DeviceAddSlot();
    DeviceSlot& d = deviceList().slot(0);
    d.intAddress = 5;
    d.strSerialNo = QStringLiteral("4711");
    d.strCaption = QStringLiteral("Stößel");
    const QString path = ListPath(QStringLiteral("form.inf"));
    ASSERT_EQ(fkt_FileSaveDevicesIni(path), 1);
    const QByteArray zeros = "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0";
    // The two special letters are the single bytes F6 and DF. The literal is split after \xDF
    // because a hex escape takes in the hex digits that follow, and the "e" of "el" is one. A
    // group without members writes no Counter, Index or caption keys.
    const QByteArray expected = Crlf("\n[4711]\n"
                                     "Caption=St\xF6\xDF" "el\n"
                                     "Address=5\n"
                                     "IpAddress=0.0.0.1\n"
                                     "Gateway=0.0.0.0\n"
                                     "Subnet=0.0.0.0\n"
                                     "UdpPort=0\n"
                                     "HostIp1LimitAddr=0.0.0.0\nHostIp2LimitAddr=0.0.0.0\nHostIp3LimitAddr=0.0.0.0\n"
                                     "HostIp1Limit=0\nHostIp2Limit=0\nHostIp3Limit=0\n"
                                     "EthernetFW=\nMacAddress=\nVersion=\nCalDate=\n"
                                     "DataCollectIO=0\nDataCollectNIO=0\nRemark=\nOnline=0\nLocked=1\n"
                                     "ManualComponent=\nManualCharge=\nSerialCount=0\nSerialP1=\nSerialP2=\n"
                                     "Component=0\nCharge=0\nSerial=0\n"
                                     "TormP1=0\nTormP2=0\nTormP3=0\nTormP4=0\nTormP5=0\nTormP6=0\nTormP7=0\n") +
                               "HourStatistic0=" + zeros + "\r\nHourStatistic1=" + zeros + "\r\n" +
                               Crlf("HourStatisticDate=0\n"
                                    "\n[GROUPA]\n"
                                    "GroupActive=0\nResult=1\nSerialCount=0\nSerialP1=\nSerialP2=\nCharge=0\n"
                                    "ManualCharge=\nManualComponent=\nSerial=0\nComment=\n");
    EXPECT_EQ(readFile(path), expected);
}

// Fills the table to its limit and checks that a load followed by a save gives back the same
// bytes, so repeated starts and exits do not alter the file.
TEST_F(DevicesIni, ThirtyTwoInstrumentsWithTenCharacterSerialsSurviveLoadAndSave)
{
    for (int n = 0; n < 32; ++n) {
        sub_DeviceAddSlot();
        deviceList().slot(n).intAddress = static_cast<int16_t>(n);
        // Pads n to two digits, 0 giving 1234567800 and 31 giving 1234567831, so the serials have
        // ten characters and differ; equal ones would make the save fail.
        deviceList().slot(n).strSerialNo = QStringLiteral("12345678%1").arg(n, 2, 10, QLatin1Char('0'));
    }
    const QString path = ListPath(QStringLiteral("32.inf"));
    ASSERT_EQ(fkt_FileSaveDevicesIni(path), 1);
    ForgetEverything();
    ASSERT_EQ(fkt_FileLoadDevicesIni(path), 1);
    ASSERT_EQ(deviceList().bytCount, 32);
    EXPECT_EQ(deviceList().slot(31).strSerialNo, QStringLiteral("1234567831"));
    EXPECT_EQ(deviceList().slot(31).intAddress, 31);
    const QByteArray first = readFile(path);
    ASSERT_EQ(fkt_FileSaveDevicesIni(path), 1);
    EXPECT_EQ(readFile(path), first);
    EXPECT_FALSE(appState().bDeviceListLoadFailed);
}

// Checks the file with a reader that shares no code with the program. Setting optionxform stops
// configparser from lower-casing the keys. A section or key that occurs twice raises an error
// there, which ends the script with a non-zero exit code. Without python3 the test is skipped, not
// failed.
TEST_F(DevicesIni, PythonConfigparserReadsTheWrittenList)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    AddStations(2);
    deviceList().slot(1).strCaption = QStringLiteral("Stößel 1");
    DeviceGroup& g = deviceGroup();
    g.setMemberCount(2);
    g.intMemberDevice = {1, 0};
    g.strMemberCaption = {QStringLiteral("left"), QStringLiteral("right")};
    g.strComment = QStringLiteral("a comment, with comma");
    const QString path = ListPath(QStringLiteral("python.inf"));
    ASSERT_EQ(fkt_FileSaveDevicesIni(path), 1);

    // Every value as the reader gives it, one "section|key|value" line each, in UTF-8.
    const QString script = QStringLiteral(
        "import configparser, sys\n"
        "cp = configparser.ConfigParser()\n"
        "cp.optionxform = str\n"
        "with open(sys.argv[1], encoding='cp1252', newline='') as f:\n"
        "    cp.read_file(f)\n"
        "for s in cp.sections():\n"
        "    for k in cp[s]:\n"
        "        sys.stdout.buffer.write(('%s|%s|%s\\n' % (s, k, cp[s][k])).encode('utf-8'))\n");
    QProcess process;
    process.start(python, {QStringLiteral("-c"), script, path});
    ASSERT_TRUE(process.waitForFinished(30000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    // QMap sorts by section name, so the order in the file is kept separately in the list.
    QMap<QString, QMap<QString, QString>> read;
    QStringList order;
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // The bar is the separator, so no value in the test data may contain one; such a line
        // would split into more than three fields.
        const QStringList f = line.split(QLatin1Char('|'));
        ASSERT_EQ(f.size(), 3) << line.toStdString();
        if (!order.contains(f[0]))
            order << f[0];
        read[f[0]][f[1]] = f[2];
    }
    EXPECT_EQ(order, (QStringList{QStringLiteral("100000"), QStringLiteral("100001"), QStringLiteral("GROUPA")}));
    EXPECT_EQ(read[QStringLiteral("100001")][QStringLiteral("Caption")], QStringLiteral("Stößel 1"));
    EXPECT_EQ(read[QStringLiteral("100001")][QStringLiteral("Address")], QStringLiteral("1"));
    EXPECT_EQ(read[QStringLiteral("100000")][QStringLiteral("IpAddress")], QStringLiteral("192.168.001.010"));
    EXPECT_EQ(read[QStringLiteral("100000")][QStringLiteral("HourStatistic0")].count(QLatin1Char(',')), 23);
    EXPECT_EQ(read[QStringLiteral("GROUPA")][QStringLiteral("Comment")], QStringLiteral("a comment, with comma"));
    // Members {1, 0} are stored as the serial numbers of their slots, not as slot numbers.
    EXPECT_EQ(read[QStringLiteral("GROUPA")][QStringLiteral("Index")], QStringLiteral("100001,100000"));
    // Nothing the program reads back is lost to the other reader.
    const QByteArray file = readFile(path);
    EXPECT_EQ(read[QStringLiteral("100000")].size(), read[QStringLiteral("100001")].size());
    int keys = 0;
    for (const auto& section : read)
        keys += section.size();
    // Counts the keys in the raw bytes. This works because no value in the test data contains an
    // equals sign.
    EXPECT_EQ(keys, file.count('=')) << file.toStdString();
}

// Writes sections 5000 to 5033 as the default list. The load returns 1 with the first 32, so slot
// 31 holds 5031, but it sets the failed-load mark. The exit save then refuses, since saving would
// drop 5032 and 5033 from the file.
TEST_F(DevicesIni, MoreThan32InstrumentsAreRefusedWithAMessageAndNotSavedOverAtExit)
{
    QByteArray text;
    for (int n = 0; n < 34; ++n)
        text += "\r\n[" + QByteArray::number(5000 + n) + "]\r\nAddress=" + QByteArray::number(n) + "\r\n";
    text += "\r\n[GROUPA]\r\nGroupActive=0\r\n";
    const QString path = writeTempFile(QStringLiteral("settings/Devices4720.inf"), text);
    ASSERT_EQ(path, DefaultDeviceListPath());
    EXPECT_EQ(fkt_FileLoadDevicesIni(QString()), 1);
    EXPECT_EQ(deviceList().bytCount, 32);
    EXPECT_EQ(deviceList().slot(31).strSerialNo, QStringLiteral("5031"));
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, TextWith(7700, path, QStringLiteral("34"), QStringLiteral("32"), QStringLiteral("\r\n")));
    EXPECT_TRUE(appState().bDeviceListLoadFailed);
    EXPECT_EQ(fkt_FileSaveDevicesIniAtExit(), 0);
    EXPECT_EQ(readFile(path), text);
}

// Section [1] is sound and [2] is not, so a loader that kept what it had read so far would leave
// one station behind. The exit save has to refuse because writing the empty table would wipe the
// file.
TEST_F(DevicesIni, FailedLoadIsNeverSavedOverAtExit)
{
    const QByteArray text = Crlf("\n[1]\nAddress=1\n\n[2]\nAddress=forty\n\n[GROUPA]\nGroupActive=0\n");
    const QString path = writeTempFile(QStringLiteral("settings/Devices4720.inf"), text);
    EXPECT_EQ(fkt_FileLoadDevicesIni(QString()), -1);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(ui->boxes[0].text.startsWith(Text(7419)));
    EXPECT_TRUE(ui->boxes[0].text.contains(QStringLiteral("[2] Address=forty")));
    EXPECT_EQ(ui->boxes[0].caption, Text(7420));
    EXPECT_EQ(errorInfo().lngErrNumber, 13);
    // Nothing of a list that cannot be read whole is taken.
    EXPECT_EQ(deviceList().bytCount, 0);
    EXPECT_EQ(deviceListView().count(), 0);
    EXPECT_EQ(fkt_FileSaveDevicesIniAtExit(), 0);
    EXPECT_EQ(readFile(path), text);
    // A table built anew may be saved again.
    sub_DataDeleteAllDevices();
    EXPECT_EQ(fkt_FileSaveDevicesIniAtExit(), 1);
}

// Address=40000 is above 32767 and does not fit a 16-bit number, which gives error 6. The error
// record is filled although no box appears.
TEST_F(DevicesIni, FailedLoadOfANamedListShowsNoMessage)
{
    const QString path = writeTempFile(QStringLiteral("lists/bad.inf"), Crlf("\n[1]\nAddress=40000\n"));
    EXPECT_EQ(fkt_FileLoadDevicesIni(path), -1);
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_EQ(errorInfo().lngErrNumber, 6);
}

// One file text, written with plain line feeds, and the error number its load must leave in
// errorInfo().
struct BadValueCase {
    const char* text;
    int error;
};

// Two errors are told apart: 6 where a number is too large and 13 where the text is no number, as
// with an empty Address. 40000 exceeds the 16-bit limit of 32767, and 256 the byte limit of 255.
// Counter=33 would fit a byte and still gives 6, so the member count has a tighter limit of its
// own.
TEST_F(DevicesIni, ValuesOutsideTheirTypeFailTheLoad)
{
    const BadValueCase cases[] = {
        {"\n[1]\nAddress=40000\n", 6},
        {"\n[1]\nAddress=1\nHostIp1Limit=256\n", 6},
        {"\n[1]\nAddress=\n", 13},
        {"\n[GROUPA]\nCounter=300\n", 6},
        {"\n[GROUPA]\nCounter=33\n", 6},
    };
    for (const BadValueCase& c : cases) {
        // Cleared in each round, or the number left by the case before could satisfy the check.
        resetErrorInfo();
        const QString path = writeTempFile(QStringLiteral("lists/bad.inf"), Crlf(c.text));
        EXPECT_EQ(fkt_FileLoadDevicesIni(path), -1) << c.text;
        EXPECT_EQ(errorInfo().lngErrNumber, c.error) << c.text;
    }
}

// Slots follow the order of the station sections in the file, not their serial numbers: [300]
// becomes slot 0 and [100] slot 1, although [GROUPA] stands before them. [notes] takes no slot
// even though it has an Address key.
TEST_F(DevicesIni, GroupSectionFirstDoesNotShiftTheInstruments)
{
    const QString path = writeTempFile(QStringLiteral("lists/order.inf"),
                                       Crlf("\n[GROUPA]\nGroupActive=0\n\n[300]\nAddress=3\n\n[100]\nAddress=1\n"
                                            "\n[notes]\nAddress=9\n"));
    ASSERT_EQ(fkt_FileLoadDevicesIni(path), 1);
    ASSERT_EQ(deviceList().bytCount, 2);
    EXPECT_EQ(deviceList().slot(0).strSerialNo, QStringLiteral("300"));
    EXPECT_EQ(deviceList().slot(1).intAddress, 1);
}

// Shows that slot and row numbers can part. [200] has no Address and becomes free slot 1 without a
// row, so row 1 of the view belongs to slot 2, station 300. The save drops the free slot, and with
// it the gap. It also leaves out Active, so the unticked state of 300 is not kept.
TEST_F(DevicesIni, SectionWithoutAddressIsAFreeSlotWithoutRowAndIsNotWrittenAgain)
{
    const QString path = writeTempFile(QStringLiteral("lists/free.inf"),
                                       Crlf("\n[100]\nAddress=1\n\n[200]\nCaption=lost\n\n[300]\nAddress=3\nActive=0\n"));
    ASSERT_EQ(fkt_FileLoadDevicesIni(path), 1);
    EXPECT_EQ(deviceList().bytCount, 3);
    EXPECT_TRUE(deviceList().slot(1).isFree());
    ASSERT_EQ(deviceListView().count(), 2);
    EXPECT_TRUE(deviceListView().row(0).blnChecked);
    EXPECT_FALSE(deviceListView().row(1).blnChecked);
    ASSERT_EQ(fkt_FileSaveDevicesIni(path), 1);
    const QByteArray saved = readFile(path);
    EXPECT_FALSE(saved.contains("[200]"));
    EXPECT_FALSE(saved.contains("\nActive="));
}

// Overlong texts are shortened without failing the load: the caption of 15 characters keeps 11,
// the remark of 80 keeps 65. The numbers are the lowest 32-bit and 16-bit values and must come
// through unchanged.
TEST_F(DevicesIni, LongTextsAreCutToTheirLimits)
{
    const QString path = writeTempFile(QStringLiteral("lists/long.inf"),
                                       "\r\n[1]\r\nAddress=1\r\nCaption=123456789012345\r\nRemark=" + QByteArray(80, 'r') +
                                           "\r\nSerialCount=-2147483648\r\nTormP4=-32768\r\n");
    ASSERT_EQ(fkt_FileLoadDevicesIni(path), 1);
    EXPECT_EQ(deviceList().slot(0).strCaption, QStringLiteral("12345678901"));
    EXPECT_EQ(deviceList().slot(0).strRemark.size(), 65);
    // Numbers are read whole.
    EXPECT_EQ(deviceList().slot(0).lngSerialCount, INT32_MIN);
    EXPECT_EQ(deviceList().slot(0).intTormP4, -32768);
}

// Counter lists are read leniently, while a bad Address fails the whole load. In "5,x,7" the bad
// entry counts as 0 but keeps its place, so 7 stays in hour 2 and the hours after it are 0.
TEST_F(DevicesIni, ShortOrBadCounterListsReadTheMissingEntriesAsZero)
{
    const QString path = writeTempFile(QStringLiteral("lists/hours.inf"),
                                       Crlf("\n[1]\nAddress=1\nHourStatistic0=5,x,7\nHourStatistic1=5,6\n"));
    ASSERT_EQ(fkt_FileLoadDevicesIni(path), 1);
    const DeviceSlot& d = deviceList().slot(0);
    EXPECT_EQ(d.lngHourIO[0], 5);
    EXPECT_EQ(d.lngHourIO[1], 0);
    EXPECT_EQ(d.lngHourIO[2], 7);
    EXPECT_EQ(d.lngHourIO[3], 0);
    EXPECT_EQ(d.lngHourNIO[1], 6);
    EXPECT_EQ(d.lngHourNIO[2], 0);
    EXPECT_EQ(d.lngHourNIO[23], 0);

    // The group's member counters likewise.
    const QString group = writeTempFile(QStringLiteral("lists/groupcounts.inf"),
                                        Crlf("\n[1]\nAddress=1\n\n[GROUPA]\nCounter=3\nIndex=1,1,1\n"
                                             "GroupStatistic0=4\nGroupStatistic1=,9\n"));
    // The list "4" fills the first member's count, ",9" has an empty first entry and gives {0, 9,
    // 0}, and the absent third list gives zeros. Index names all three members because a short
    // Index fails the load.
    ASSERT_EQ(fkt_FileLoadDevicesIni(group), 1);
    EXPECT_EQ(deviceGroup().lngMemberIoCount, (std::vector<int32_t>{4, 0, 0}));
    EXPECT_EQ(deviceGroup().lngMemberNioCount, (std::vector<int32_t>{0, 9, 0}));
    EXPECT_EQ(deviceGroup().lngMemberNaCount, (std::vector<int32_t>{0, 0, 0}));
}

// Index names instruments by serial number: 200 is found in slot 1, 100 in slot 0, and 999
// nowhere, which gives -1. The member stays in the group, so the others keep their places and
// counts, and the load still returns 1.
TEST_F(DevicesIni, MemberWhoseInstrumentIsNotListedIsMarkedInvalidWithAWarning)
{
    const QString path = writeTempFile(QStringLiteral("lists/group.inf"),
                                       Crlf("\n[100]\nAddress=1\n\n[200]\nAddress=2\n"
                                            "\n[GROUPA]\nGroupActive=1\nCounter=3\nCaption1=a\nCaption2=b\nCaption3=c\n"
                                            "Index=200,999,100\nGroupStatistic0=4\n"));
    ASSERT_EQ(fkt_FileLoadDevicesIni(path), 1);
    const DeviceGroup& g = deviceGroup();
    ASSERT_EQ(g.bytMemberCount, 3);
    EXPECT_EQ(g.intMemberDevice, (std::vector<int16_t>{1, -1, 0}));
    EXPECT_FALSE(g.memberHasSlot(1));
    EXPECT_EQ(g.intMemberProgram, (std::vector<int16_t>{-1, -1, -1}));
    EXPECT_EQ(g.lngMemberIoCount, (std::vector<int32_t>{4, 0, 0}));
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(ui->boxes[0].text.startsWith(TextWith(7702, QStringLiteral("\r\n\r\n"))));
    // The warning counts members from 1, as the Caption keys do, so its member 2 is index 1 in the
    // vectors.
    EXPECT_TRUE(ui->boxes[0].text.contains(QStringLiteral("2: b (999)")));
}

// Counter=3 asks for three entries and Index has two. A missing assignment is not filled up as a
// missing count would be.
TEST_F(DevicesIni, IndexShorterThanTheCounterFailsTheLoad)
{
    const QString path = writeTempFile(QStringLiteral("lists/group.inf"),
                                       Crlf("\n[100]\nAddress=1\n\n[GROUPA]\nCounter=3\nIndex=100,100\n"));
    EXPECT_EQ(fkt_FileLoadDevicesIni(path), -1);
    EXPECT_EQ(errorInfo().lngErrNumber, 9);
}

// Members refer to instruments by serial number, so one may occur repeatedly and must not be
// merged into a single member. The differing programs show that the members also keep their order.
TEST_F(DevicesIni, OneInstrumentServingThreeMembersIsStoredThreeTimes)
{
    AddStations(2);
    DeviceGroup& g = deviceGroup();
    g.setMemberCount(3);
    g.intMemberDevice = {1, 1, 1};
    g.intMemberProgram = {1, 2, 3};
    const QString path = ListPath(QStringLiteral("three.inf"));
    ASSERT_EQ(fkt_FileSaveDevicesIni(path), 1);
    EXPECT_TRUE(readFile(path).contains("\r\nIndex=100001,100001,100001\r\n"));
    ForgetEverything();
    ASSERT_EQ(fkt_FileLoadDevicesIni(path), 1);
    EXPECT_EQ(deviceGroup().intMemberDevice, (std::vector<int16_t>{1, 1, 1}));
    EXPECT_EQ(deviceGroup().intMemberProgram, (std::vector<int16_t>{1, 2, 3}));
}

// The result 0 for a missing file stands beside 1 for loaded and -1 for failed. bytResult is set
// to 0 first because its default is 1; otherwise the reset of the group would not show in it.
TEST_F(DevicesIni, MissingFileKeepsTheTableAndResetsTheGroup)
{
    AddStation(4, QStringLiteral("44"));
    deviceGroup().bytResult = 0;
    deviceGroup().setMemberCount(1);
    EXPECT_EQ(fkt_FileLoadDevicesIni(ListPath(QStringLiteral("none.inf"))), 0);
    EXPECT_EQ(deviceList().bytCount, 1);
    EXPECT_EQ(deviceListView().count(), 1);
    EXPECT_EQ(deviceGroup().bytMemberCount, 0);
    EXPECT_EQ(deviceGroup().bytResult, 1);
    EXPECT_EQ(deviceGroup().bytGroupActive, 0);
}

// A file that exists but lists no station empties table and view, while a missing file leaves both
// alone. The station is added again before the load so that there is something to remove.
TEST_F(DevicesIni, FileWithOnlyTheGroupEmptiesTheTableAndList)
{
    AddStation(4, QStringLiteral("44"));
    const QString path = ListPath(QStringLiteral("empty.inf"));
    resetDeviceList();
    ASSERT_EQ(fkt_FileSaveDevicesIni(path), 1);
    EXPECT_EQ(readFile(path).count('['), 1);
    AddStation(4, QStringLiteral("44"));
    ASSERT_EQ(fkt_FileLoadDevicesIni(path), 1);
    EXPECT_EQ(deviceList().bytCount, 0);
    EXPECT_EQ(deviceListView().count(), 0);
}

// The serial number is the section name in the file, so two equal ones would give two sections of
// the same name. The save refuses without touching the file, which still holds "old".
TEST_F(DevicesIni, TwoRowsWithTheSameSerialNumberAreRefused)
{
    const QString path = writeTempFile(QStringLiteral("lists/dup.inf"), "old");
    AddStation(1, QStringLiteral("777"));
    AddStation(2, QStringLiteral("777"));
    EXPECT_EQ(fkt_FileSaveDevicesIni(path), -1);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, TextWith(7703, QStringLiteral("777")));
    EXPECT_EQ(readFile(path), QByteArray("old"));
}

// A folder at the target path makes the write fail without relying on file permissions. The box
// must name the function and the path, and the busy display must be off again after the failure.
TEST_F(DevicesIni, FailedWriteIsReportedAndKeepsTheOldFile)
{
    const QString folder = tempRoot() + QStringLiteral("/lists/folder.inf");
    QDir().mkpath(folder);
    AddStation(1, QStringLiteral("1"));
    EXPECT_EQ(fkt_FileSaveDevicesIni(folder), -1);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(ui->boxes[0].text.contains(Text(7421) + QStringLiteral(": fkt_FileSaveDevicesIni\r\n")));
    EXPECT_TRUE(ui->boxes[0].text.contains(QStringLiteral("\r\nPath: ") + folder));
    EXPECT_EQ(errorInfo().lngErrNumber, 75);
    EXPECT_FALSE(ui->busy);
}

// Goes through three exits in a row: with the answer No a changed list is not saved, with Yes it
// is, and an unchanged list is saved without a question. An answer has to be queued in
// msgBoxAnswers before the call that uses it.
TEST_F(DevicesIni, ExitAsksBeforeSavingAChangedList)
{
    AddStation(1, QStringLiteral("1"));
    appState().bDeviceListChanged = true;
    ui->msgBoxAnswers << vbNo;
    EXPECT_EQ(fkt_FileSaveDevicesIniAtExit(), 0);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].text, Text(7657));
    // The default file may be absent or left over from another test; either will do as long as the
    // new station is not in it.
    EXPECT_FALSE(QFile::exists(DefaultDeviceListPath()) && readFile(DefaultDeviceListPath()).contains("[1]"));
    ui->msgBoxAnswers << vbYes;
    EXPECT_EQ(fkt_FileSaveDevicesIniAtExit(), 1);
    EXPECT_TRUE(readFile(DefaultDeviceListPath()).contains("\r\n[1]\r\n"));
    // Cleared by hand, so the third exit starts from an unchanged list whatever the save did to
    // the flag.
    appState().bDeviceListChanged = false;
    ui->boxes.clear();
    EXPECT_EQ(fkt_FileSaveDevicesIniAtExit(), 1);
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// The same changed list as in the test before, but with an UnattendedScope alive during the exit
// save: nobody could answer the question, so the list is saved and the change is not lost.
TEST_F(DevicesIni, AnEndThatNobodyAttendsSavesAChangedListWithoutAsking)
{
    AddStation(1, QStringLiteral("1"));
    appState().bDeviceListChanged = true;
    {
        const UnattendedScope unattended;
        EXPECT_EQ(fkt_FileSaveDevicesIniAtExit(), 1);
    }
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_TRUE(readFile(DefaultDeviceListPath()).contains("\r\n[1]\r\n"));
}

// Active=0 lasts until the list is saved: the load turns it into an unticked row, the save leaves
// the key out, and the next load ticks the row again. A station without the key, like [200], is
// ticked from the start.
TEST_F(DevicesIni, ActiveZeroWrittenByHandGivesAnUntickedRowUntilTheNextSave)
{
    const QString path = writeTempFile(QStringLiteral("lists/active.inf"),
                                       Crlf("\n[100]\nAddress=1\nActive=0\n\n[200]\nAddress=2\n\n[GROUPA]\nGroupActive=0\n"));
    // Set against its default, so the 1 found afterwards must come from the load.
    deviceGroup().bytResult = 0;
    ASSERT_EQ(fkt_FileLoadDevicesIni(path), 1);
    EXPECT_EQ(deviceGroup().bytResult, 1);  // without "Result" the group protocol is on
    ASSERT_EQ(deviceListView().count(), 2);
    EXPECT_FALSE(deviceListView().row(0).blnChecked);
    EXPECT_TRUE(deviceListView().row(1).blnChecked);
    ASSERT_EQ(fkt_FileSaveDevicesIni(path), 1);
    EXPECT_FALSE(readFile(path).contains("\r\nActive="));
    ForgetEverything();
    ASSERT_EQ(fkt_FileLoadDevicesIni(path), 1);
    EXPECT_TRUE(deviceListView().row(0).blnChecked);
}

namespace {

/// A list as the program writes it: two Ethernet stations and the group.
QByteArray WrittenList()
{
    // Base text from which damaged lists are made by replacing pieces. A change here can break
    // those patterns: they need, for example, a Host line after the first UdpPort line and none
    // after the second.
    return Crlf("\n[10000001]\nCaption=Press 1\nAddress=1\nIpAddress=192.168.1.11\nGateway=0.0.0.0\nSubnet=255.255.255.0\n"
                "UdpPort=8364\nHostIp1LimitAddr=0.0.0.0\nHostIp2LimitAddr=0.0.0.0\nHostIp3LimitAddr=0.0.0.0\n"
                "DataCollectIO=3\nDataCollectNIO=3\nLocked=0\n"
                "\n[10000002]\nCaption=Press 2\nAddress=2\nIpAddress=192.168.1.12\nUdpPort=8364\n"
                "\n[GROUPA]\nGroupActive=0\nResult=1\nComment=\n");
}

/// The text with its first "%%" filled, up to its second.
QString Opening(int number, const QString& first)
{
    // The second filling differs from case to case. Cutting at the "%%" left over gives the part
    // that can be compared; with none left, indexOf gives -1 and left returns the whole text.
    const QString text = TextWith(number, first);
    return text.left(text.indexOf(QLatin1String("%%")));
}

// Replaces each occurrence, so a pattern must be long enough to hit one place. A pattern that
// matches nothing gives back the sound list, and the test using it then fails because the load
// succeeds.
QByteArray Replaced(const char* from, const char* to)
{
    QByteArray list = WrittenList();
    list.replace(from, to);
    return list;
}

// The bytes are the complete file content and may contain NULs; the label in what appears when a
// check fails.
struct DamagedCase {
    const char* what;
    QByteArray bytes;
    QString named;  ///< what the message names beside the file
};

// The line ends in the patterns matter. "Address=1" alone would also hit the start of the
// IpAddress values, while "Address=1\r" matches the bus address of the first station.
// "UdpPort=8364\r\nHost" singles out the first station, since an empty line follows the port of
// the second. Some values mark limits: bus address 100 is refused where 99 loads in a later test,
// and DataCollectIO=4 where 3 is sound.
std::vector<DamagedCase> DamagedLists()
{
    const QByteArray list = WrittenList();
    // The remaining 83 still reads as a number, so the value itself does not show the cut.
    const qsizetype half = list.indexOf("UdpPort=8364") + 10;  // "UdpPort=83": cut inside the value
    // The byte strings with NULs state their lengths, 31 and 16, since a QByteArray made from a
    // bare literal would end at the first NUL. The empty Subnet is expected as "Subnet=:", where
    // the colon is message text that follows the empty value.
    return {
        {"Address=-5", Replaced("Address=1\r", "Address=-5\r"), QStringLiteral("[10000001] Address=-5")},
        {"Address=100", Replaced("Address=2\r", "Address=100\r"), QStringLiteral("[10000002] Address=100")},
        {"Address=abc", Replaced("Address=1\r", "Address=abc\r"), QStringLiteral("[10000001] Address=abc")},
        {"IpAddress=999.1.1.1", Replaced("192.168.1.11", "999.1.1.1"), QStringLiteral("[10000001] IpAddress=999.1.1.1")},
        {"IpAddress=1.2.3", Replaced("192.168.1.11", "1.2.3"), QStringLiteral("[10000001] IpAddress=1.2.3")},
        {"Subnet=", Replaced("255.255.255.0", ""), QStringLiteral("[10000001] Subnet=:")},
        {"UdpPort=abc", Replaced("UdpPort=8364\r\nHost", "UdpPort=abc\r\nHost"), QStringLiteral("[10000001] UdpPort=abc")},
        {"UdpPort=70000", Replaced("UdpPort=8364\r\nHost", "UdpPort=70000\r\nHost"), QStringLiteral("[10000001] UdpPort=70000")},
        {"UdpPort=-1", Replaced("UdpPort=8364\r\nHost", "UdpPort=-1\r\nHost"), QStringLiteral("[10000001] UdpPort=-1")},
        {"DataCollectIO=4", Replaced("DataCollectIO=3", "DataCollectIO=4"), QStringLiteral("[10000001] DataCollectIO=4")},
        {"Counter=40", Replaced("GroupActive=0", "GroupActive=0\r\nCounter=40"), QStringLiteral("[GROUPA] Counter=40")},
        {"cut in half", list.left(half), QStringLiteral("UdpPort=83")},
        {"blank lines only", QByteArray("\r\n\r\n  \r\n"), Text(9833)},
        {"NUL bytes", QByteArray("\r\n[10000001]\r\nAddress=1\r\n\0\0\0\0\r\n", 31), TextWith(9834, QStringLiteral("4"))},
        {"garbage", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), TextWith(9834, QStringLiteral("2"))},
        {"a text", QByteArray("Dear user,\r\nthese are my stations.\r\n"), QStringLiteral("'Dear user,'")},
        {"the settings file", QByteArray("[INTERFACE]\r\nPort=-1\r\n[MEASURE]\r\nDiskWarn=500\r\n"), Text(9836)},
        {"keys before any section", QByteArray("Address=1\r\n[GROUPA]\r\nResult=1\r\n"), QStringLiteral("'Address=1'")},
    };
}

}  // namespace

// Every damaged form of a list is refused whole: a message names the file and what is wrong (the
// key and value where one is bad), and the table, the list view and the group stay as they were.
TEST_F(DevicesIni, ADamagedListIsRefusedByNameAndNothingOfItIsTaken)
{
    intTextOffset() = kTextOffsetEnglish;
    for (const DamagedCase& c : DamagedLists()) {
        // Each round starts with one known station and a group comment, so a loader that took over
        // even part of the damaged file would fail the checks at the end of the round.
        ForgetEverything();
        AddStation(4, QStringLiteral("44"));
        deviceGroup().strComment = QStringLiteral("kept");
        ui->boxes.clear();
        const QString path = writeTempFile(QStringLiteral("lists/damaged.inf"), c.bytes);
        EXPECT_EQ(fkt_FileLoadDevicesIni(path), -1) << c.what;
        EXPECT_TRUE(ui->boxes.isEmpty()) << c.what;  // the caller of a named list reports it
        const QString problem = DeviceListLoadProblem();
        EXPECT_TRUE(problem.startsWith(Opening(9842, path))) << c.what << ": " << problem.toStdString();
        EXPECT_TRUE(problem.contains(c.named)) << c.what << ": " << problem.toStdString();
        EXPECT_TRUE(problem.endsWith(Text(9843))) << c.what;
        ASSERT_EQ(deviceList().bytCount, 1) << c.what;
        EXPECT_EQ(deviceList().slot(0).strSerialNo, QStringLiteral("44")) << c.what;
        EXPECT_EQ(deviceListView().count(), 1) << c.what;
        EXPECT_EQ(deviceGroup().strComment, QStringLiteral("kept")) << c.what;
        EXPECT_EQ(readFile(path), c.bytes) << c.what;
    }
    // The sound list loads whole, and a load that works forgets the last problem.
    const QString path = writeTempFile(QStringLiteral("lists/sound.inf"), WrittenList());
    // Shows that the cases above fail through their damage and not through the base text.
    ASSERT_EQ(fkt_FileLoadDevicesIni(path), 1);
    EXPECT_EQ(deviceList().bytCount, 2);
    EXPECT_TRUE(DeviceListLoadProblem().isEmpty());
}

// The default list: the box names the file and the value, a copy is kept beside it and named, and
// the file is not written over at the end.
TEST_F(DevicesIni, ADamagedDefaultListIsKeptAsACopyAndNotWrittenOver)
{
    intTextOffset() = kTextOffsetEnglish;
    const QString folder = QFileInfo(DefaultDeviceListPath()).absolutePath();
    for (const DamagedCase& c : DamagedLists()) {
        ForgetEverything();
        // The failed-load mark of the round before would otherwise still be set when this round
        // begins.
        resetAppState();
        // Copies from earlier rounds or tests would spoil the count of one below. A wildcard
        // stands for the end of the name, which the test does not fix.
        for (const QString& old : QDir(folder).entryList({QStringLiteral("Devices4720.inf.damaged-*")}))
            QFile::remove(folder + QLatin1Char('/') + old);
        ui->boxes.clear();
        const QString path = writeTempFile(QStringLiteral("settings/Devices4720.inf"), c.bytes);
        ASSERT_EQ(path, DefaultDeviceListPath());
        EXPECT_EQ(fkt_FileLoadDevicesIni(QString()), -1) << c.what;
        const QStringList copies = QDir(folder).entryList({QStringLiteral("Devices4720.inf.damaged-*")});
        ASSERT_EQ(copies.size(), 1) << c.what;
        const QString copy = folder + QLatin1Char('/') + copies[0];
        EXPECT_EQ(readFile(copy), c.bytes) << c.what;
        ASSERT_EQ(ui->boxes.size(), 1) << c.what;
        const QString text = ui->boxes[0].text;
        // The box holds the same problem text that a named list leaves in DeviceListLoadProblem(),
        // and adds where the copy lies.
        EXPECT_TRUE(text.startsWith(Text(7419))) << c.what;
        EXPECT_TRUE(text.contains(Opening(9842, path))) << c.what;
        EXPECT_TRUE(text.contains(c.named)) << c.what;
        EXPECT_TRUE(text.contains(TextWith(9848, copy))) << c.what << ": " << text.toStdString();
        // Read again (the next start): the same copy, no second one.
        EXPECT_EQ(fkt_FileLoadDevicesIni(QString()), -1) << c.what;
        EXPECT_EQ(QDir(folder).entryList({QStringLiteral("Devices4720.inf.damaged-*")}).size(), 1) << c.what;
        // The table is empty after the refused load, so a save here would replace the damaged list
        // with an empty one.
        EXPECT_EQ(fkt_FileSaveDevicesIniAtExit(), 0) << c.what;
        EXPECT_EQ(readFile(path), c.bytes) << c.what;
    }
}

// Guards against checks that are too strict: bus addresses 0 and 99 must load, UdpPort may be 0 or
// absent, and a line that starts with a semicolon is skipped.
TEST_F(DevicesIni, ASerialStationWithoutUdpPortAndAListWithoutGroupStillLoad)
{
    const QString path = writeTempFile(QStringLiteral("lists/serial.inf"),
                                       Crlf("\n[7]\nAddress=99\nUdpPort=0\n\n[8]\nAddress=0\n; a note\n"));
    ASSERT_EQ(fkt_FileLoadDevicesIni(path), 1);
    EXPECT_EQ(deviceList().bytCount, 2);
    EXPECT_EQ(deviceList().slot(0).intAddress, 99);
    EXPECT_EQ(deviceList().slot(0).lngUdpPort, 0);
}

TEST_F(DevicesIni, TheShippedDefaultListLoadsWithoutAMessage)
{
    // The list is taken from the folder of the running test program and copied to the default
    // place, so the load works on the copy.
    const QByteArray shipped = readFile(QCoreApplication::applicationDirPath() + QStringLiteral("/Devices4720.inf"));
    const QString path = writeTempFile(QStringLiteral("settings/Devices4720.inf"), shipped);
    ASSERT_EQ(path, DefaultDeviceListPath());
    EXPECT_EQ(fkt_FileLoadDevicesIni(QString()), 1);
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_EQ(deviceList().bytCount, 0);
    EXPECT_EQ(deviceGroup().bytResult, 1);
}

// A list of 0 bytes holds nothing to lose: it is an empty list, at start and when loaded by name,
// without a box (every start showed an error box for it).
TEST_F(DevicesIni, AListOfNoBytesIsAnEmptyListWithoutABox)
{
    intTextOffset() = kTextOffsetEnglish;
    // A station is present so that the load has to empty the table and cannot pass by leaving it
    // alone.
    AddStation(4, QStringLiteral("44"));
    const QString named = writeTempFile(QStringLiteral("lists/none.inf"), QByteArray());
    EXPECT_EQ(fkt_FileLoadDevicesIni(named), 1);
    EXPECT_EQ(deviceList().bytCount, 0);
    EXPECT_EQ(deviceListView().count(), 0);
    EXPECT_TRUE(DeviceListLoadProblem().isEmpty());
    ForgetEverything();
    resetAppState();
    AddStation(4, QStringLiteral("44"));
    const QString path = writeTempFile(QStringLiteral("settings/Devices4720.inf"), QByteArray());
    // The copies of damaged lists that earlier loads kept: this load keeps none.
    const auto damagedCopies = [&] {
        return QDir(QFileInfo(path).absolutePath()).entryList({QStringLiteral("Devices4720.inf.damaged-*")});
    };
    // Compared with the state before the load and not with an empty list, because other tests may
    // have left copies in the same folder.
    const QStringList kept = damagedCopies();
    EXPECT_EQ(fkt_FileLoadDevicesIni(QString()), 1);
    EXPECT_TRUE(ui->boxes.isEmpty()) << ui->boxes.value(0).text.toStdString();
    EXPECT_EQ(deviceList().bytCount, 0);
    EXPECT_FALSE(appState().bDeviceListLoadFailed);
    EXPECT_EQ(damagedCopies(), kept);
}

// A folder, a pipe, a device or a link loop at the list's name: nothing waits on it; it is refused
// by name with what stands there (the default list in the start's box, a named one to the caller),
// nothing of the table changes, and the end never puts a plain file in its place.
TEST_F(DevicesIni, WhatIsNoRegularFileIsRefusedByNameAndNeverReplaced)
{
    intTextOffset() = kTextOffsetEnglish;
    for (const test::NotAFileCase& c : test::NotAFileCases()) {
        SCOPED_TRACE(c.what);
        ForgetEverything();
        resetAppState();
        AddStation(4, QStringLiteral("44"));
        ui->boxes.clear();
        const QString named = tempRoot() + QStringLiteral("/lists/thing.inf");
        {
            const test::NotAFile thing(named, c.kind);
            // If the thing cannot be made the test stops here, since the load would then meet a
            // missing file and return 0.
            ASSERT_TRUE(thing.made());
            EXPECT_EQ(fkt_FileLoadDevicesIni(named), -1);
            EXPECT_FALSE(thing.readerWaited());
            EXPECT_EQ(DeviceListLoadProblem(), TextWith(9842, QDir::toNativeSeparators(named), fkt_FileOpenProblemText(c.problem))
                                                   + QLatin1Char(' ') + Text(9843));
            EXPECT_TRUE(ui->boxes.isEmpty());
            EXPECT_EQ(deviceList().bytCount, 1);
        }
        // A plain list left by another test would stand where the thing has to be made.
        QFile::remove(DefaultDeviceListPath());
        const test::NotAFile thing(DefaultDeviceListPath(), c.kind);
        ASSERT_TRUE(thing.made());
        EXPECT_EQ(fkt_FileLoadDevicesIni(QString()), -1);
        EXPECT_FALSE(thing.readerWaited());
        ASSERT_EQ(ui->boxes.size(), 1);
        const QString text = ui->boxes[0].text;
        EXPECT_TRUE(text.contains(TextWith(9842, QDir::toNativeSeparators(DefaultDeviceListPath()),
                                           fkt_FileOpenProblemText(c.problem))))
            << text.toStdString();
        EXPECT_TRUE(text.contains(TextWith(9849, QDir::toNativeSeparators(DefaultDeviceListPath())))) << text.toStdString();
        ui->boxes.clear();
        // With a changed list and nobody attending, the exit save would normally go ahead without
        // a question, so the 0 shows a refusal and not an unanswered box.
        appState().bDeviceListChanged = true;
        {
            const UnattendedScope unattended;
            EXPECT_EQ(fkt_FileSaveDevicesIniAtExit(), 0);
        }
        EXPECT_TRUE(ui->boxes.isEmpty());
        // Finding the same problem again shows that the same kind of thing still stands at the
        // path.
        EXPECT_EQ(PlatformFileProblem(DefaultDeviceListPath()), c.problem) << "replaced";
    }
}

// A fraction in a whole-number key of the list (the bus address, the UDP port, the data choice) is
// damage named with its key and value; it was rounded (Address=1.5 became bus address 2).
TEST_F(DevicesIni, AFractionInAWholeNumberKeyIsRefusedByName)
{
    intTextOffset() = kTextOffsetEnglish;
    // The value 1e0 equals 1 and is refused all the same, so the written form counts and not just
    // the value. The UdpPort pattern includes the Host line to leave the second station alone.
    const struct {
        const char* what;
        QByteArray bytes;
        const char* named;
    } cases[] = {
        {"Address=1.5", Replaced("Address=1\r", "Address=1.5\r"), "[10000001] Address=1.5"},
        {"Address=1e0", Replaced("Address=1\r", "Address=1e0\r"), "[10000001] Address=1e0"},
        {"UdpPort=8364.5", Replaced("UdpPort=8364\r\nHost", "UdpPort=8364.5\r\nHost"), "[10000001] UdpPort=8364.5"},
        {"DataCollectIO=2.5", Replaced("DataCollectIO=3", "DataCollectIO=2.5"), "[10000001] DataCollectIO=2.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ForgetEverything();
        AddStation(4, QStringLiteral("44"));
        const QString path = writeTempFile(QStringLiteral("lists/fraction.inf"), c.bytes);
        EXPECT_EQ(fkt_FileLoadDevicesIni(path), -1);
        EXPECT_TRUE(DeviceListLoadProblem().contains(QLatin1String(c.named))) << DeviceListLoadProblem().toStdString();
        EXPECT_EQ(deviceList().slot(0).strSerialNo, QStringLiteral("44"));
        // A fraction is treated like text that is no number, error 13, and not like a value out of
        // range, error 6.
        EXPECT_EQ(errorInfo().lngErrNumber, 13);
    }
}
