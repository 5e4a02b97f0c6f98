#pragma once
// The device-list file (Devices4720.inf and other "*.inf" lists): one section per instrument,
// named by its serial number, and the section "GROUPA" for the device group. The loader fills the
// device table, the main window's device list and the device group; the writer always rewrites the
// whole file (through a temporary file, so a failed write keeps the old one).

#include <QString>
#include <cstdint>

namespace tormelle {

/// The largest number of instruments a device list holds.
inline constexpr int kDeviceListFileMaxInstruments = 32;
/// Name of the device group's section.
inline constexpr char kGroupSection[] = "GROUPA";

/// Texts of the device-list file.
inline constexpr int kTextLoadSettingsError = 7419;      ///< "Error while loading settings!"
inline constexpr int kTextLoadSettingsErrorTitle = 7420; ///< "Error"
inline constexpr int kTextSaveSettingsError = 7421;      ///< "Error while saving settings"
inline constexpr int kTextSaveChangedDeviceList = 7657;  ///< "Do you want to save the modified device list settings?"
inline constexpr int kTextSaveChangedDeviceListTitle = 7658;
inline constexpr int kTextTooManyInstruments = 7700;     ///< the list holds more instruments than can be loaded
inline constexpr int kTextDeviceListTitle = 7701;        ///< "Device List"
inline constexpr int kTextGroupMembersNotListed = 7702;  ///< group members whose instrument is not listed
inline constexpr int kTextDuplicateSerialNo = 7703;      ///< two rows with the same serial number

/// Loads a device list into the device table, the device list view and the device group. Empty
/// path: the default list in the settings folder. 1 loaded; 0 the file does not exist (the table
/// stays, the group takes its defaults); -1 the file is no sound list (empty, not text, a line of
/// no ini form, no section of a list, cut in the middle of a line) or a value is no number, empty,
/// outside its range (a bus address 0 to 99, a UDP port 0 to 65535, a data choice 0 to 3, 32
/// members at most) or no IP address: nothing of it is taken, the table, the list and the group
/// stay as they were. For the default list a box (a notice where nobody attends) names the file,
/// the key and the value, and a copy of the file is kept beside it (IniKeepDamagedCopy), which the
/// box names; for another list the caller reports DeviceListLoadProblem(). A failed or incomplete
/// load (more than 32 instruments) keeps the exit from saving over the file.
int16_t fkt_FileLoadDevicesIni(const QString& path);
/// What made the last load fail, in the user's language, naming the file and the key and value
/// (empty after a load that did not fail).
const QString& DeviceListLoadProblem();

/// Writes the device table and the device group as a whole file. Empty path: the default list.
/// 1 written; -1 failure (already reported; the old file stays). Two instruments with the same
/// serial number are refused with a message (the file keys its sections by serial number).
int16_t fkt_FileSaveDevicesIni(const QString& path);

/// The save of the default list at exit: nothing when the last load failed or was incomplete;
/// after the question 7657 when the list was changed ("No" skips it), without it where nobody
/// attends the end (fkt_SystemIsUnattended); otherwise at once. The save's
/// result, or 0 when nothing was saved.
int16_t fkt_FileSaveDevicesIniAtExit();

/// The path of the default device list.
QString DefaultDeviceListPath();

}  // namespace tormelle
