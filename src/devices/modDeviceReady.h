#pragma once
// Guards before the program changes an instrument or fetches data from it: the ready check (an
// Ethernet instrument in its measuring mode is used only when the user says so) and the firmware
// notice that the backup, the restore and the instrument settings show for instruments of a newer
// communication version.

#include <cstdint>

namespace tormelle {

/// Texts of the ready check and of the firmware notice.
inline constexpr int kTextInMeasurementMode = 4544;       ///< "The required %% device 'Station %%' … anyway?"
inline constexpr int kTextInMeasurementModeTitle = 4545;  ///< "%% already in measurement mode..."
inline constexpr int kTextNewerFirmware = 4035;
inline constexpr int kTextNewerFirmwareTitle = 4037;
inline constexpr int kTextNewerFirmwareFunctions = 4038;
inline constexpr int kTextContinueQuestion = 4039;

/// Registry "\Settings" value that keeps the firmware notice's "show next time" choice.
inline constexpr char kValueFirmwareNotice[] = "MessageTarventisCommunicationCounter";

/// Results of the ready check.
inline constexpr int16_t kReadyGoOn = 1;
inline constexpr int16_t kReadyStop = -1;

/// 1 to go on, -1 to stop. On a serial port at once 1. Over Ethernet "RDYM?" (firmware check on,
/// time-outs reported, several answers reported); a failed query gives -1; the answer "1" (the
/// instrument measures) asks the user (Yes 1, No -1); any other answer gives 1. The link's two
/// switches are left as they were.
int16_t fkt_DataCheckDeviceReady(int16_t slot);

/// The firmware notice for the slot's instrument: shown when its communication version (third
/// hardware field) is above 13, [SERVICE] DisableMessage is 0 and the stored choice is "1". False
/// when the user answered No (stop), true to go on.
bool fkt_DeviceFirmwareNoticeAllows(int16_t slot);

}  // namespace tormelle
