#pragma once
// The station open: puts the instrument found at a bus address into the device table and identifies
// it. The serial searches call it for every address they try.

#include <cstdint>

namespace tormelle {

/// Texts of the station open.
inline constexpr int kTextBlackboxFound = 1098;      ///< "A blackbox %% device was found via RS232 interface."
inline constexpr int kTextSearchDevices = 1053;      ///< "Search Devices..."
inline constexpr int kTextAddressKnown = 9051;
inline constexpr int kTextAddressKnownTitle = 9052;
inline constexpr int kTextOldFirmware = 9053;
inline constexpr int kTextUpdateRecommended = 9055;
inline constexpr int kTextCompatibleWith = 9056;
inline constexpr int kTextOldFirmwareTitle = 9057;
inline constexpr int kTextNotCalibrated = 7652;
inline constexpr int kTextSpecsNotMet = 7654;
inline constexpr int kTextCalibrateNow = 7655;
inline constexpr int kTextNotCalibratedTitle = 7656;

/// Firmware thresholds of the station open.
inline constexpr int32_t kFirmwareOld = 200206;       ///< older firmware gets the update warning
inline constexpr int32_t kFirmwareHardware = 200208;  ///< from here "TORM?" and the network settings are read
inline constexpr int32_t kFirmwareBlackbox = 200601;  ///< from here address 0 may be a blackbox instrument
/// The device software this program version matches.
inline constexpr char kCompatibleDeviceSoftware[] = "V201203";
/// The name an instrument carries until it is given one.
inline constexpr char kDefaultStationName[] = "0123456789";

/// Puts a station with this bus address into the first free slot, opens the link to it and
/// identifies it: 1 when it answered and was filed (for firmware older than 200208 the result of its
/// name query, or of the name command when it got its serial number as name); else the negative
/// status of the query that failed or the result of the port setup. The searches end at once on -2.
int16_t fkt_SerialOpenDevice(int16_t address);

}  // namespace tormelle
