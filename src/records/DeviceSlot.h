#pragma once
// The device table: one slot per instrument the program knows, numbered from 0. Every instrument
// call names its station by slot index; the link reads address, IP address, UDP port, serial number
// and version text from here.

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace tormelle {

/// Data that measurement mode records besides the general results (bytDataCollectIO/NIO).
enum DataCollect : uint8_t {
    kCollectNothing = 0,    ///< general results only
    kCollectCurve = 1,      ///< the measurement curve
    kCollectWindows = 2,    ///< the window and envelope results
    kCollectEverything = 3, ///< curve, window and envelope results, envelope and trend curves
};

/// Bits of the second hardware field (intTormP2).
enum TormP2Bits : int16_t {
    kTormP2Profibus = 1,  ///< the Profibus interface is present
    kTormP2Ethernet = 2,  ///< the Ethernet interface is present
    kTormP2Blackbox = 4,  ///< the instrument has no operating panel
    kTormP2TransmitterFeed = 8,  ///< the transmitter feed inputs (TRAX, TRAY) are present
};

/// One station. The member initialisers are the values of a cleared slot; fields that the clear
/// keeps start at zero or empty.
struct DeviceSlot {
    int16_t intAddress = -1;                     ///< serial bus address; -1 marks a free slot
    QString strIpAddress = QStringLiteral("0.0.0.1");  ///< IP address, dotted, three figures per part when from the instrument
    QString strSubnet = QStringLiteral("0.0.0.0");     ///< subnet mask, dotted
    QString strGateway = QStringLiteral("0.0.0.0");    ///< gateway, dotted
    int32_t lngUdpPort = 0;                      ///< the instrument's UDP port
    QString strEthernetFw;                       ///< firmware of the instrument's Ethernet module
    QString strMacAddress;                       ///< MAC address as the instrument gives it
    QString strHostIp1LimitAddr = QStringLiteral("0.0.0.0");  ///< host address 1 that may reach the instrument
    QString strHostIp2LimitAddr = QStringLiteral("0.0.0.0");  ///< host address 2
    QString strHostIp3LimitAddr = QStringLiteral("0.0.0.0");  ///< host address 3
    uint8_t bytHostIp1Limit = 0;                 ///< limit 1 on (1) or off (0)
    uint8_t bytHostIp2Limit = 0;                 ///< limit 2 on (1) or off (0)
    uint8_t bytHostIp3Limit = 0;                 ///< limit 3 on (1) or off (0)
    QString strSerialNo;                         ///< serial number of the instrument, blanks removed
    QString strVersion;                          ///< firmware version text; its first six figures are the firmware number
    QString strCalDate;                          ///< calibration date text; "00.00.0000" means not calibrated
    QString strCaption;                          ///< station name
    uint8_t bytDataCollectIO = 0;                ///< DataCollect value for OK cycles (kept by the clear)
    uint8_t bytDataCollectNIO = 0;               ///< DataCollect value for NOK cycles (kept by the clear)
    QString strRemark;                           ///< remark
    int16_t intActive = 0;                       ///< the station takes part (kept by the clear)
    int16_t intOnline = 0;                       ///< 1 when the station answered its identification (kept)
    uint8_t bytLocked = 1;                       ///< 1 while the station's identity is unconfirmed
    QString strManualComponent;                  ///< component designation typed by hand
    QString strManualCharge;                     ///< batch typed by hand
    uint8_t bytComponent = 0;                    ///< component mode (kept)
    uint8_t bytCharge = 0;                       ///< batch mode (kept)
    uint8_t bytSerial = 0;                       ///< numbering mode of the part serial number (kept)
    int32_t lngSerialCount = 0;                  ///< part serial counter (kept)
    QString strSerialP1;                         ///< part 1 of the part serial number (kept)
    QString strSerialP2;                         ///< part 2 of the part serial number (kept)
    int16_t intTormP1 = 0;                       ///< hardware field 1 of the "TORM?" answer (kept)
    int16_t intTormP2 = 0;                       ///< hardware field 2: TormP2Bits (kept)
    int16_t intTormP3 = 0;                       ///< hardware field 3; below 10 the bus needs separate selection (kept)
    int16_t intTormP4 = 0;                       ///< hardware field 4 (kept)
    int16_t intTormP5 = 0;                       ///< hardware field 5 (kept)
    int16_t intTormP6 = 0;                       ///< hardware field 6 (kept)
    int16_t intTormP7 = 0;                       ///< hardware field 7 (kept)
    std::array<int32_t, 24> lngHourIO{};         ///< OK cycles counted in each hour of the day
    std::array<int32_t, 24> lngHourNIO{};        ///< NOK cycles counted in each hour of the day
    int32_t lngHourDate = 0;                     ///< day number to which the hourly counters belong
    uint8_t bytError = 0;                        ///< error bits of the instrument's "ERRO?" answer
    int32_t lngLastMessage = 0;                  ///< code of the station's last measurement message (repeats are dropped)
    bool blnReserved = false;                    ///< this PC holds the instrument's master lock
    int32_t lngReservationExpiry = 0;            ///< when the reservation runs out [s of the millisecond clock]
    int32_t lngReservationRenewed = 0;           ///< when the instrument last accepted "MAST! " [ms of the millisecond clock]
    int16_t intProgramNo = 0;                    ///< active program number fetched last ("PRNR?") (kept)
    QString strProgramName;                      ///< its program name ("PNAM?") (kept)
    QString strMeasFunction;                     ///< its measuring function ("MFKT?") (kept)
    bool blnTeachInCurve = false;                ///< the teach-in fetched a curve of this station (kept)

    /// Gives every field its cleared value except those the clear keeps (data recording, active and
    /// online flags, numbering modes and counters, hardware fields, program fetched last, teach-in flag).
    void clear();
    /// A free slot holds no station.
    bool isFree() const { return intAddress < 0; }
};

/// The table: a count of slots in use and the slots. It starts with 32 free slots (the device-list
/// file holds at most 32 instruments); the table operations grow it when more are added.
struct DeviceList {
    static constexpr int kInitialSlots = 32;

    uint8_t bytCount = 0;                 ///< number of slots in use
    std::vector<DeviceSlot> arrSlots = std::vector<DeviceSlot>(kInitialSlots);  ///< slot 0 … size - 1

    /// The slot with that index; raises run-time error 9 (subscript out of range) outside the table.
    DeviceSlot& slot(int index);
    const DeviceSlot& slot(int index) const;
    /// Number of slots the table holds (in use or not).
    int capacity() const { return static_cast<int>(arrSlots.size()); }
};

namespace detail {
/// The device table once made (nullptr before): every step of a poll asks for it.
extern DeviceList* g_deviceList;
/// Makes the device table at the first use.
DeviceList& MakeDeviceList();
}  // namespace detail

/// The process-wide device table.
inline DeviceList& deviceList()
{
    DeviceList* list = detail::g_deviceList;
    return list ? *list : detail::MakeDeviceList();
}
/// Back to 32 free slots and a count of 0 (tests, start-up).
void resetDeviceList();

}  // namespace tormelle
