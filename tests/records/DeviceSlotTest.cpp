/*
 * Checks the table of device slots and the clearing of a single slot. The table is one shared
 * object behind deviceList(), so its tests reset it before they rely on its contents, while the
 * slot test works on a local DeviceSlot. Both the table reset and clear() put a slot's address
 * back to -1, and a slot in that state reports itself as free.
 */
#include "records/DeviceSlot.h"
#include "records/RuntimeError.h"

#include <gtest/gtest.h>

using namespace tormelle;

TEST(DeviceList, StartsWith32FreeSlotsAndNoneInUse)
{
    resetDeviceList();
    EXPECT_EQ(deviceList().bytCount, 0);
    EXPECT_EQ(deviceList().capacity(), 32);
    for (int i = 0; i < 32; ++i)
        EXPECT_TRUE(deviceList().slot(i).isFree());
}

TEST(DeviceList, SlotOutsideTheTableIsASubscriptError)
{
    resetDeviceList();
    // Valid indexes run from 0 to 31, so -1 and 32 are the nearest ones outside and show an
    // off-by-one at either end.
    for (int index : {-1, 32}) {
        try {
            deviceList().slot(index);
            FAIL() << index;
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.number, kErrSubscript);
        }
    }
}

TEST(DeviceList, ResetForgetsEverything)
{
    deviceList().bytCount = 4;
    deviceList().slot(3).intAddress = 9;
    // Grown past 32 so that the capacity check proves the reset restores the table's size as well
    // as its contents.
    deviceList().arrSlots.resize(40);
    resetDeviceList();
    EXPECT_EQ(deviceList().bytCount, 0);
    EXPECT_EQ(deviceList().capacity(), 32);
    EXPECT_EQ(deviceList().slot(3).intAddress, -1);
}

TEST(DeviceSlot, ClearGivesTheClearValuesAndKeepsTheRest)
{
    // Each field that clear() resets first gets a value other than its cleared one; otherwise a
    // field that clear() skipped would still pass.
    DeviceSlot d;
    d.intAddress = 5;
    d.strIpAddress = QStringLiteral("192.168.001.010");
    d.strSubnet = d.strGateway = QStringLiteral("255.255.255.000");
    d.lngUdpPort = 8364;
    d.strEthernetFw = QStringLiteral("1.2");
    d.strMacAddress = QStringLiteral("00-11");
    d.strHostIp1LimitAddr = d.strHostIp2LimitAddr = d.strHostIp3LimitAddr = QStringLiteral("1.1.1.1");
    d.bytHostIp1Limit = d.bytHostIp2Limit = d.bytHostIp3Limit = 1;
    d.strSerialNo = QStringLiteral("123");
    d.strVersion = QStringLiteral("200402");
    d.strCalDate = QStringLiteral("01.01.2020");
    d.strCaption = QStringLiteral("Press 1");
    d.strRemark = QStringLiteral("r");
    // Set to 0 because a cleared slot is locked, with 1.
    d.bytLocked = 0;
    d.strManualComponent = QStringLiteral("c");
    d.strManualCharge = QStringLiteral("b");
    // Filled throughout, since the checks sample element 23 of one array and element 0 of the
    // other.
    d.lngHourIO.fill(3);
    d.lngHourNIO.fill(4);
    d.lngHourDate = 45000;
    d.bytError = 2;
    d.lngLastMessage = 99;
    d.blnReserved = true;
    d.lngReservationExpiry = 77;
    // fields the clear keeps
    d.bytDataCollectIO = 3;
    d.bytDataCollectNIO = 1;
    d.intActive = 1;
    d.intOnline = 1;
    d.bytComponent = 1;
    d.bytCharge = 2;
    d.bytSerial = 1;
    d.lngSerialCount = 500;
    d.strSerialP1 = QStringLiteral("P1");
    d.strSerialP2 = QStringLiteral("P2");
    d.intTormP1 = 1;
    d.intTormP2 = kTormP2Blackbox;
    d.intTormP3 = 12;
    d.intTormP7 = 7;
    d.intProgramNo = 4;
    d.strProgramName = QStringLiteral("prog");
    d.strMeasFunction = QStringLiteral("F");
    d.blnTeachInCurve = true;

    d.clear();

    EXPECT_EQ(d.intAddress, -1);
    EXPECT_TRUE(d.isFree());
    EXPECT_EQ(d.strIpAddress, QStringLiteral("0.0.0.1"));
    EXPECT_EQ(d.strSubnet, QStringLiteral("0.0.0.0"));
    EXPECT_EQ(d.strGateway, QStringLiteral("0.0.0.0"));
    EXPECT_EQ(d.lngUdpPort, 0);
    EXPECT_TRUE(d.strEthernetFw.isEmpty());
    EXPECT_TRUE(d.strMacAddress.isEmpty());
    EXPECT_EQ(d.strHostIp1LimitAddr, QStringLiteral("0.0.0.0"));
    EXPECT_EQ(d.strHostIp3LimitAddr, QStringLiteral("0.0.0.0"));
    EXPECT_EQ(d.bytHostIp2Limit, 0);
    EXPECT_TRUE(d.strSerialNo.isEmpty());
    EXPECT_TRUE(d.strVersion.isEmpty());
    EXPECT_TRUE(d.strCalDate.isEmpty());
    EXPECT_TRUE(d.strCaption.isEmpty());
    EXPECT_TRUE(d.strRemark.isEmpty());
    EXPECT_EQ(d.bytLocked, 1);
    EXPECT_TRUE(d.strManualComponent.isEmpty());
    EXPECT_TRUE(d.strManualCharge.isEmpty());
    EXPECT_EQ(d.lngHourIO[23], 0);
    EXPECT_EQ(d.lngHourNIO[0], 0);
    EXPECT_EQ(d.lngHourDate, 0);
    EXPECT_EQ(d.bytError, 0);
    EXPECT_EQ(d.lngLastMessage, 0);
    EXPECT_FALSE(d.blnReserved);
    EXPECT_EQ(d.lngReservationExpiry, 0);

    // Data collection, serial number and program settings survive the clear. Code that reuses a
    // cleared slot still finds these values there and has to overwrite them if it wants others.
    EXPECT_EQ(d.bytDataCollectIO, 3);
    EXPECT_EQ(d.bytDataCollectNIO, 1);
    EXPECT_EQ(d.intActive, 1);
    EXPECT_EQ(d.intOnline, 1);
    EXPECT_EQ(d.bytComponent, 1);
    EXPECT_EQ(d.bytCharge, 2);
    EXPECT_EQ(d.bytSerial, 1);
    EXPECT_EQ(d.lngSerialCount, 500);
    EXPECT_EQ(d.strSerialP1, QStringLiteral("P1"));
    EXPECT_EQ(d.strSerialP2, QStringLiteral("P2"));
    EXPECT_EQ(d.intTormP2, kTormP2Blackbox);
    EXPECT_EQ(d.intTormP3, 12);
    EXPECT_EQ(d.intTormP7, 7);
    EXPECT_EQ(d.intProgramNo, 4);
    EXPECT_EQ(d.strProgramName, QStringLiteral("prog"));
    EXPECT_EQ(d.strMeasFunction, QStringLiteral("F"));
    EXPECT_TRUE(d.blnTeachInCurve);
}
