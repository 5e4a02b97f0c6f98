// The labels of a fetched cycle: period keys around year ends and leap years, the part serial text,
// the counter rules of a device and of the group, and what the device keeps for the next run.

#include "measmode/modPartNumbering.h"
#include "records/AppSettings.h"
#include "records/DeviceGroup.h"
#include "records/DeviceSlot.h"
#include "records/MeasCycleData.h"
#include "records/MeasStationState.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace tormelle;

namespace {

class PartNumbering : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetAppSettings();
        resetDeviceList();
        resetDeviceGroup();
        resetMeasCycleData();
        resetMeasStationState();
        RedimMeasStationState(2);
        measStationState().arrDevice(0) = 0;
        measStationState().arrProgramName(0) = QStringLiteral("Rivet");
    }
    /// One cycle with that result on the date.
    QString Cycle(const char* result, const QDate& date = QDate(2026, 3, 12), uint8_t group = 0, int16_t station = 0)
    {
        measStationState().arrResult(station) = QString::fromLatin1(result);
        measCycleData().strResult = QString::fromLatin1(result);
        subMeasUpdatePartNumberingOn(0, station, group, date);
        return measStationState().arrPartSerial(station);
    }
    DeviceSlot& device() { return deviceList().slot(0); }
};

}  // namespace

TEST(PeriodKey, DatesAroundYearEndsAndLeapYears)
{
    struct Case {
        uint8_t rule;
        QDate date;
        const char* key;
    };
    const Case cases[] = {
        {kChargeDay, QDate(2026, 1, 3), "003"},
        {kChargeDay, QDate(2024, 12, 31), "366"},
        {kChargeDay, QDate(2025, 12, 31), "365"},
        {kChargeWeek, QDate(2022, 1, 1), "001"},   // a Saturday
        {kChargeWeek, QDate(2022, 1, 2), "002"},   // the Sunday after it
        {kChargeWeek, QDate(2023, 1, 1), "001"},   // a Sunday
        {kChargeWeek, QDate(2023, 1, 7), "001"},
        {kChargeWeek, QDate(2023, 1, 8), "002"},
        {kChargeWeek, QDate(2028, 12, 31), "054"}, // leap year beginning on a Saturday
        {kChargeMonth, QDate(2026, 9, 30), "09"},
        {kChargeMonth, QDate(2026, 12, 1), "12"},
        {kChargeManual, QDate(2026, 9, 30), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MeasPeriodKey(c.rule, c.date), QString::fromLatin1(c.key)) << c.date.toString().toStdString() << " rule " << int(c.rule);
}

TEST(PartSerial, TextPartsAroundTheNumber)
{
    appSettings().bytSerialNoFormat = 4;
    EXPECT_EQ(MeasPartSerialText(5, QStringLiteral("A-"), QStringLiteral("-X")), QStringLiteral("A-0005-X"));
    EXPECT_EQ(MeasPartSerialText(0, QStringLiteral("A-"), QStringLiteral("-X")), QStringLiteral("A--X"));
    EXPECT_EQ(MeasPartSerialText(0, QString(), QString()), QStringLiteral("0000"));
    appSettings().bytSerialNoFormat = 6;
    EXPECT_EQ(MeasPartSerialText(12, QString(), QStringLiteral("b")), QStringLiteral("000012b"));
}

TEST_F(PartNumbering, ComponentAndManualTexts)
{
    device().bytComponent = kComponentProgramName;
    device().bytCharge = kChargeManual;
    device().bytSerial = kCounterContinuous;
    Cycle("IO");
    EXPECT_EQ(measStationState().arrComponent(0), QStringLiteral("Rivet"));
    EXPECT_EQ(measStationState().arrCharge(0), kNotInit);
    EXPECT_EQ(device().strManualComponent, QStringLiteral("Rivet"));
    EXPECT_EQ(device().strManualCharge, kNotInit);
    device().bytComponent = kComponentManual;
    device().strManualComponent.clear();
    Cycle("IO");
    EXPECT_EQ(measStationState().arrComponent(0), kNotInit);

    // The group: an empty manual batch and component are "Not Init" as well.
    deviceGroup().bytChargeMode = kChargeManual;
    Cycle("IO", QDate(2026, 3, 12), 1);
    EXPECT_EQ(measStationState().arrCharge(0), kNotInit);
    EXPECT_EQ(measStationState().arrComponent(0), kNotInit);
    EXPECT_EQ(deviceGroup().strCurrentCharge, kNotInit);
}

TEST_F(PartNumbering, DeviceCounterRules)
{
    appSettings().bytSerialNoFormat = 4;
    device().bytCharge = kChargeDay;

    // Rule 1 with the day key: a new day starts at 1.
    device().bytSerial = kCounterPerCharge;
    device().lngSerialCount = 40;
    device().strManualCharge = QStringLiteral("070");
    EXPECT_EQ(Cycle("IO", QDate(2026, 3, 11)), QStringLiteral("0041"));
    EXPECT_EQ(Cycle("IO", QDate(2026, 3, 12)), QStringLiteral("0001"));
    EXPECT_EQ(Cycle("NIO", QDate(2026, 3, 12)), QStringLiteral("0002"));

    // Rule 6: a not-good cycle repeats the number.
    device().bytSerial = kCounterContinuousGood;
    device().lngSerialCount = 16;
    EXPECT_EQ(Cycle("IO"), QStringLiteral("0017"));
    EXPECT_EQ(Cycle("NIO"), QStringLiteral("0017"));
    EXPECT_EQ(Cycle("IO"), QStringLiteral("0018"));
    EXPECT_EQ(device().lngSerialCount, 18);

    // Rule 0: the instrument's piece counter; one that is no number gives 0.
    device().bytSerial = kCounterPieceCounter;
    device().strSerialP1 = QStringLiteral("A-");
    device().strSerialP2 = QStringLiteral("-X");
    measCycleData().strPieceCounter = QStringLiteral("5");
    EXPECT_EQ(Cycle("IO"), QStringLiteral("A-0005-X"));
    EXPECT_EQ(device().lngSerialCount, 5);
    measCycleData().strPieceCounter = QStringLiteral("x9");
    EXPECT_EQ(Cycle("IO"), QStringLiteral("A--X"));

    // Rule 3 at the wrap.
    device().bytSerial = kCounterContinuous;
    device().lngSerialCount = kPartCounterWrap;
    EXPECT_EQ(Cycle("IO"), QStringLiteral("A-0002-X"));

    // Rule 5: a changed component starts at 1, a not-good part keeps the number.
    device().bytSerial = kCounterPerComponentGood;
    device().bytComponent = kComponentManual;
    device().strManualComponent = QStringLiteral("Door");
    measStationState().arrComponent(0) = QStringLiteral("Hood");
    EXPECT_EQ(Cycle("NIO"), QStringLiteral("A-0001-X"));
    EXPECT_EQ(Cycle("NIO"), QStringLiteral("A-0001-X"));
    EXPECT_EQ(Cycle("IO"), QStringLiteral("A-0002-X"));
}

TEST_F(PartNumbering, GroupMembersShareTheGroupNumber)
{
    DeviceGroup& g = deviceGroup();
    g.bytChargeMode = kChargeMonth;
    g.bytSerialCountMode = kGroupCounterPerCharge;
    g.strManualCharge = QStringLiteral("03");
    g.strManualComponent = QStringLiteral("Frame");
    g.strSerialP1 = QStringLiteral("G");
    g.lngSerialCount = 9;
    appSettings().bytSerialNoFormat = 3;
    measStationState().arrDevice(1) = 0;
    EXPECT_EQ(Cycle("IO", QDate(2026, 3, 12), 1, 0), QStringLiteral("G010"));
    EXPECT_EQ(Cycle("NIO", QDate(2026, 3, 12), 1, 1), QStringLiteral("G010"));
    EXPECT_EQ(measStationState().arrCharge(1), QStringLiteral("03"));
    EXPECT_EQ(measStationState().arrComponent(1), QStringLiteral("Frame"));
    // A new month restarts the count; the device's own settings are not touched.
    EXPECT_EQ(Cycle("IO", QDate(2026, 4, 1), 1, 0), QStringLiteral("G001"));
    EXPECT_EQ(g.strManualCharge, QStringLiteral("04"));
    EXPECT_EQ(device().lngSerialCount, 0);
    // The wrap of the group counter goes to 0.
    g.bytSerialCountMode = kGroupCounterContinuous;
    g.lngSerialCount = kPartCounterWrap;
    EXPECT_EQ(Cycle("IO", QDate(2026, 4, 1), 1, 0), QStringLiteral("G001"));
    // Per component: a member whose previous component differs restarts.
    g.bytSerialCountMode = kGroupCounterPerComponent;
    g.lngSerialCount = 4;
    g.strManualComponent = QStringLiteral("Hood");
    EXPECT_EQ(Cycle("IO", QDate(2026, 4, 1), 1, 0), QStringLiteral("G001"));
}
