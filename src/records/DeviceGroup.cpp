/*
 * Keeps the group's member lists equally long, so that one member index fits them all and
 * bytMemberCount matches their size.
 */
#include "records/DeviceGroup.h"

#include "records/RuntimeError.h"

namespace tormelle {

void DeviceGroup::setMemberCount(int count)
{
    if (count < 0 || count > kMaxGroupMembers)
        RaiseRuntimeError(kErrOverflow);
    const auto n = static_cast<size_t>(count);
    // The fill value reaches added entries only: growing from 2 to 4 sets entries 2 and 3 and
    // leaves 0 and 1 alone.
    intMemberDevice.resize(n, kGroupMemberNoSlot);
    strMemberCaption.resize(n);
    intMemberProgram.resize(n, kGroupProgramActive);
    lngMemberIoCount.resize(n, 0);
    lngMemberNioCount.resize(n, 0);
    lngMemberNaCount.resize(n, 0);
    bytMemberCount = static_cast<uint8_t>(count);
}

bool DeviceGroup::memberHasSlot(int member) const
{
    // The range tests come first because operator[] does not check its index.
    return member >= 0 && member < static_cast<int>(intMemberDevice.size()) && intMemberDevice[member] >= 0;
}

DeviceGroup& deviceGroup()
{
    static DeviceGroup group;
    return group;
}

void resetDeviceGroup()
{
    deviceGroup() = DeviceGroup{};
}

}  // namespace tormelle
