#pragma once
// Guards before the program changes an instrument or fetches data from it: the ready check (an
// Ethernet instrument in its measuring mode is used only when the user says so) and the firmware
// notice that the backup, the restore and the instrument settings show for instruments of a newer
// communication version.

#include <QStringList>
#include <cstdint>

namespace tormelle {

/// Texts of the ready check and of the firmware notice.
inline constexpr int kTextInMeasurementMode = 4544;       ///< "The required %% device 'Station %%' … anyway?"
inline constexpr int kTextInMeasurementModeTitle = 4545;  ///< "%% already in measurement mode..."
inline constexpr int kTextNewerFirmware = 4035;
inline constexpr int kTextNewerFirmwareTitle = 4037;
inline constexpr int kTextNewerFirmwareFunctions = 4038;
inline constexpr int kTextContinueQuestion = 4039;
inline constexpr int kTextInMeasurementModeNotUsed = 7704;  ///< "The %% device 'Station %%' … is not used."

/// "\Settings" value with the serial numbers (separated by ",") of the instruments that this
/// program's measurement mode put into their measuring mode and has not taken out of it again: a
/// run that ended without its end (a crash, a kill) leaves them listed.
inline constexpr char kValueMeasModeInstruments[] = "MeasModeInstruments";

/// Registry "\Settings" value that keeps the firmware notice's "show next time" choice.
inline constexpr char kValueFirmwareNotice[] = "MessageTarventisCommunicationCounter";

/// Results of the ready check.
inline constexpr int16_t kReadyGoOn = 1;
inline constexpr int16_t kReadyStop = -1;

/// 1 to go on, -1 to stop. On a serial port at once 1. Over Ethernet "RDYM?" (firmware check on,
/// time-outs reported, several answers reported); a failed query gives -1; the answer "1" (the
/// instrument measures) asks the user (Yes 1, No -1); any other answer gives 1. Where nobody began
/// what runs (fkt_SystemIsUnattended) nothing is asked: outside measurement mode an instrument
/// that this program's own earlier run left measuring (fkt_DeviceMeasModeInstruments) is taken
/// over (1); any other gives -1 and a notice that names the station. The link's two switches are
/// left as they were.
int16_t fkt_DataCheckDeviceReady(int16_t slot);

/// The serial numbers that kValueMeasModeInstruments lists.
QStringList fkt_DeviceMeasModeInstruments();
/// Adds a serial number to the list (once), written at once.
void sub_DeviceNoteMeasModeInstrument(const QString& serialNo);
/// Replaces the list (an empty list clears it), written at once.
void sub_DeviceSetMeasModeInstruments(const QStringList& serialNos);

/// The firmware notice for the slot's instrument: shown when its communication version (third
/// hardware field) is above 13, [SERVICE] DisableMessage is 0 and the stored choice is "1". False
/// when the user answered No (stop), true to go on.
bool fkt_DeviceFirmwareNoticeAllows(int16_t slot);

}  // namespace tormelle
