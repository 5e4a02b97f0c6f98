#pragma once
// The device group: several stations that judge one part together in measurement mode. Each member
// is a device slot, a name in the group and a measurement program; several members may name the
// same instrument. The device-list file keeps the group in its section "GROUPA".

#include <QString>
#include <cstdint>
#include <vector>

namespace tormelle {

/// Largest number of members.
inline constexpr int kMaxGroupMembers = 32;
/// Member slot of a member whose instrument is in no slot of the device table.
inline constexpr int16_t kGroupMemberNoSlot = -1;
/// Member program that switches nothing (the program active in the instrument).
inline constexpr int16_t kGroupProgramActive = -1;

struct DeviceGroup {
    uint8_t bytGroupActive = 0;       ///< group mode: 1 on, 0 off (only 1 counts as on)
    uint8_t bytMemberCount = 0;       ///< number of members, 0 to 32

    // One entry per member, 0 to bytMemberCount - 1, in list order.
    std::vector<int16_t> intMemberDevice;     ///< device slot of the member; kGroupMemberNoSlot when its instrument is not listed
    std::vector<QString> strMemberCaption;    ///< name of the member in the group
    std::vector<int16_t> intMemberProgram;    ///< program 0 to 7, or kGroupProgramActive
    std::vector<int32_t> lngMemberIoCount;    ///< good results of the member today
    std::vector<int32_t> lngMemberNioCount;   ///< not-good results of the member today
    std::vector<int32_t> lngMemberNaCount;    ///< results of the member today that were not available

    uint8_t bytSequence = 0;          ///< read order: 1 members one after the other, 0 any order
    uint8_t bytBreakAtNio = 0;        ///< 1: the group ends at the first not-good member
    uint8_t bytNewMeasurement = 0;    ///< 1: the group ends when the first member has a new result
    uint8_t bytResult = 1;            ///< 1: a group protocol is written for each judged group
    uint8_t bytSerialCountMode = 0;   ///< part counter: 0 per batch, 1 per component, 2 continuous
    int32_t lngSerialCount = 0;       ///< last part counter used; the next group gets this + 1
    QString strSerialP1;              ///< text before the counter of the part serial number
    QString strSerialP2;              ///< text after the counter
    uint8_t bytChargeMode = 0;        ///< batch: 0 day of the year, 1 calendar week, 2 manual, 3 month
    QString strManualCharge;          ///< batch typed by hand (also the batch text used last)
    QString strManualComponent;       ///< component designation of the group's parts
    QString strComment;               ///< remark written into every group protocol
    QString strCurrentCharge;         ///< batch text in use while measurement mode runs (not stored)

    int32_t lngStatisticTotalIo = 0;  ///< good group results today
    int32_t lngStatisticTotalNio = 0; ///< not-good group results today
    int32_t lngStatisticTotalNa = 0;  ///< group results not available today
    int32_t lngStatisticDate = 0;     ///< day of the daily counters (days since 30 December 1899)

    /// Sets the number of members: the member entries that stay keep their values, new ones are
    /// cleared (no slot, empty caption, program kGroupProgramActive, counters 0). Beyond 32 the
    /// count is refused with run-time error 6 (overflow).
    void setMemberCount(int count);
    /// Whether member i names a slot (its instrument was found in the device table).
    bool memberHasSlot(int member) const;
};

/// The process-wide group.
DeviceGroup& deviceGroup();
/// Back to the defaults of a missing "GROUPA" section (tests, loading another list).
void resetDeviceGroup();

}  // namespace tormelle
