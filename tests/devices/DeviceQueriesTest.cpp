// Field splits of the identification answers, without a line.

#include "DeviceTestSupport.h"

#include "devices/modDeviceInfo.h"
#include "link/CommContext.h"
#include "records/AppSettings.h"

using namespace tormelle;
using namespace tormelle::test;

// Feeds answer texts straight into the functions that take them apart, so the results depend only
// on the text and the slot and no station has to be there.
class DeviceQueries : public DeviceTest {};

// The first and fourth fields are hexadecimal, so "A" gives 10, "FF" gives 255 and "1F" gives 31,
// while the "12" in third place stays 12. A field missing from a shorter answer becomes 0: after
// "1F,2" the fourth no longer holds 255, and an empty answer clears the first.
TEST_F(DeviceQueries, HardwareAnswerReadsHexAndDecimalFields)
{
    AddStation(1, QStringLiteral("1"));
    sub_DataSplitHardwareInfo(QStringLiteral("A,3,12,FF,0,1,2"), 0);
    const DeviceSlot& d = deviceList().slot(0);
    EXPECT_EQ((std::array<int16_t, 7>{d.intTormP1, d.intTormP2, d.intTormP3, d.intTormP4, d.intTormP5, d.intTormP6,
                                      d.intTormP7}),
              (std::array<int16_t, 7>{10, 3, 12, 255, 0, 1, 2}));
    sub_DataSplitHardwareInfo(QStringLiteral("1F,2"), 0);
    EXPECT_EQ(d.intTormP1, 31);
    EXPECT_EQ(d.intTormP2, 2);
    EXPECT_EQ(d.intTormP4, 0);
    sub_DataSplitHardwareInfo(QString(), 0);
    EXPECT_EQ(d.intTormP1, 0);
}

// The hardware fields begin at the sixth place, where "10" is hexadecimal and gives 16. "FFFF"
// fills 16 bits and reads as -1 in the signed field. Addresses come as eight hex digits: C0A80101
// splits into C0, A8, 01, 01 and becomes 192.168.001.001. An empty address turns into zeros, and
// the bus address 7 replaces the slot's 1.
TEST_F(DeviceQueries, IdentAnswerFillsTheSlotAndConfirmsIt)
{
    AddStation(1, QStringLiteral("12345678"));
    const QString answer = QStringLiteral(
        "4720,201203,12345678,01.02.2024,Press,10,6,12,1,0,0,FFFF,FFFFFF00,C0A80101,E1.07,7,00-50-C2,1,C0A80105,,,0,");
    EXPECT_EQ(fkt_MeasParseIdentReply(0, answer), 1);
    const DeviceSlot& d = deviceList().slot(0);
    EXPECT_EQ(d.strVersion, QStringLiteral("201203"));
    EXPECT_EQ(d.strCalDate, QStringLiteral("01.02.2024"));
    EXPECT_EQ(d.intTormP1, 16);
    EXPECT_EQ(d.intTormP2, 6);
    EXPECT_EQ(d.intTormP3, 12);
    EXPECT_EQ(d.intTormP7, -1);
    EXPECT_EQ(d.strSubnet, QStringLiteral("255.255.255.000"));
    EXPECT_EQ(d.strGateway, QStringLiteral("192.168.001.001"));
    EXPECT_EQ(d.strEthernetFw, QStringLiteral("E1.07"));
    EXPECT_EQ(d.intAddress, 7);
    EXPECT_EQ(d.strMacAddress, QStringLiteral("00-50-C2"));
    EXPECT_EQ(d.bytHostIp1Limit, 1);
    EXPECT_EQ(d.strHostIp1LimitAddr, QStringLiteral("192.168.001.005"));
    EXPECT_EQ(d.bytHostIp2Limit, 0);
    EXPECT_EQ(d.strHostIp2LimitAddr, QStringLiteral("000.000.000.000"));
    EXPECT_EQ(d.strHostIp3LimitAddr, QStringLiteral("000.000.000.000"));
    EXPECT_EQ(d.bytLocked, 0);
}

// What follows the second comma goes to the date as a whole, further commas included, and blanks
// are taken out of the serial number. With a single comma the answer is incomplete and the result
// is 0.
TEST_F(DeviceQueries, InfoAnswerSplitsAtTheFirstTwoCommas)
{
    QString version = QStringLiteral("v"), serial = QStringLiteral("s"), date = QStringLiteral("d");
    EXPECT_EQ(fkt_DataSplitInfoReply(QStringLiteral("201203,1234 5678,01.01.2024,extra"), version, serial, date), 1);
    EXPECT_EQ(version, QStringLiteral("201203"));
    EXPECT_EQ(serial, QStringLiteral("12345678"));
    EXPECT_EQ(date, QStringLiteral("01.01.2024,extra"));
    EXPECT_EQ(fkt_DataSplitInfoReply(QStringLiteral("201203,1"), version, serial, date), 0);
    EXPECT_EQ(version, QStringLiteral("201203"));
}

struct SerialCase {
    const char* answer;
    const char* slot;
    bool match;
};

// Blanks are ignored on both sides, and nothing else is: "12345.0" is not 12345, and "A123"
// differs from "a123" by case.
TEST_F(DeviceQueries, SerialNumbersCompareAsTextsWithoutBlanks)
{
    const SerialCase cases[] = {
        {"12345678", "12345678", true}, {"1234 5678", "12345678", true}, {"12345678", " 1234 5678 ", true},
        {"0012345", "12345", false},    {"12345.0", "12345", false},     {"A123", "a123", false},
    };
    for (const SerialCase& c : cases)
        EXPECT_EQ(SerialNumbersMatch(QString::fromLatin1(c.answer), QString::fromLatin1(c.slot)), c.match)
            << c.answer << " / " << c.slot;
}

// The slot is still locked, so the 0 does not come from a station that was confirmed earlier but
// from the serial port setting.
TEST_F(DeviceQueries, IdentityCheckIsNothingToDoOnASerialPort)
{
    appSettings().intPort = 0;
    AddStation(1, QStringLiteral("1"));
    EXPECT_EQ(deviceList().slot(0).bytLocked, 1);
    EXPECT_EQ(fkt_DataCheckDeviceIdentity(0, true), 0);
    EXPECT_TRUE(ui->boxes.isEmpty());
}
