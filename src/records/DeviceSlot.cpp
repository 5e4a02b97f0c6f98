/*
 * Holds the one process-wide table of instrument stations, checks slot access and returns slots or
 * the whole table to their defaults. The first deviceList() call goes through MakeDeviceList,
 * which stores the pointer that later calls use directly.
 */
#include "records/DeviceSlot.h"

#include "records/RuntimeError.h"

namespace tormelle {

void DeviceSlot::clear()
{
    // Fields are copied one by one because assigning the whole slot would also wipe those that
    // must survive, such as intOnline or lngSerialCount. A field added to DeviceSlot survives too
    // unless it gets a line here.
    const DeviceSlot cleared;
    intAddress = cleared.intAddress;
    strIpAddress = cleared.strIpAddress;
    strSubnet = cleared.strSubnet;
    strGateway = cleared.strGateway;
    lngUdpPort = cleared.lngUdpPort;
    strEthernetFw = cleared.strEthernetFw;
    strMacAddress = cleared.strMacAddress;
    strHostIp1LimitAddr = cleared.strHostIp1LimitAddr;
    strHostIp2LimitAddr = cleared.strHostIp2LimitAddr;
    strHostIp3LimitAddr = cleared.strHostIp3LimitAddr;
    bytHostIp1Limit = cleared.bytHostIp1Limit;
    bytHostIp2Limit = cleared.bytHostIp2Limit;
    bytHostIp3Limit = cleared.bytHostIp3Limit;
    strSerialNo = cleared.strSerialNo;
    strVersion = cleared.strVersion;
    strCalDate = cleared.strCalDate;
    strCaption = cleared.strCaption;
    strRemark = cleared.strRemark;
    bytLocked = cleared.bytLocked;
    strManualComponent = cleared.strManualComponent;
    strManualCharge = cleared.strManualCharge;
    lngHourIO = cleared.lngHourIO;
    lngHourNIO = cleared.lngHourNIO;
    lngHourDate = cleared.lngHourDate;
    bytError = cleared.bytError;
    lngLastMessage = cleared.lngLastMessage;
    blnReserved = cleared.blnReserved;
    lngReservationExpiry = cleared.lngReservationExpiry;
    lngReservationRenewed = cleared.lngReservationRenewed;
}

DeviceSlot& DeviceList::slot(int index)
{
    // The limit is the table size, not bytCount: with 32 slots, index 31 passes even when bytCount
    // is 2.
    if (index < 0 || index >= capacity())
        RaiseRuntimeError(kErrSubscript);
    return arrSlots[static_cast<size_t>(index)];
}

const DeviceSlot& DeviceList::slot(int index) const
{
    if (index < 0 || index >= capacity())
        RaiseRuntimeError(kErrSubscript);
    return arrSlots[static_cast<size_t>(index)];
}

DeviceList* detail::g_deviceList = nullptr;

DeviceList& detail::MakeDeviceList()
{
    static DeviceList list;
    g_deviceList = &list;
    return list;
}

// Assigns into the existing object, so g_deviceList stays valid, but references to individual
// slots do not. Unlike clear(), no field survives.
void resetDeviceList() { deviceList() = DeviceList{}; }

}  // namespace tormelle
