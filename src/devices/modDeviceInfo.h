#pragma once
// Identification of instruments and the small device actions around it: "INFO?" with the serial
// number check, the error state ("ERRO?", "CODE?"), the hardware fields ("TORM?"), the network
// settings ("IPEX?", "IPVE?", "HOST?", "MACA?"), the "IDEN?" check of Ethernet stations whose
// identity is not yet confirmed, the device selection, the check that every station answers, and
// the starters of the command interpreter, the default initialisation and the statistics reset.

#include <QString>
#include <cstdint>

class QObject;

namespace tormelle {

/// Texts of the identification.
inline constexpr int kTextAnotherStation1 = 7331;
inline constexpr int kTextAnotherStation2 = 7334;
inline constexpr int kTextAnotherStation3 = 7339;
inline constexpr int kTextAnotherStationTitle = 7337;
inline constexpr int kTextNoDeviceData = 7260;
inline constexpr int kTextNoDeviceDataTitle = 7261;
inline constexpr int kTextDeviceErrorBit0 = 7366;
inline constexpr int kTextDeviceError = 7371;
inline constexpr int kTextDeviceErrorTitle = 7370;
inline constexpr int kTextDeviceErrorIgnore = 7372;
inline constexpr int kTextCommandInterpreterGuard = 7108;
inline constexpr int kTextStatisticResetGuard = 7109;
inline constexpr int kTextDefaultInitGuard = 7110;
inline constexpr int kTextCommandInterpreter = 1014;
inline constexpr int kTextRunQuestion = 7373;
inline constexpr int kTextSecurityQuestion = 7374;

/// Firmware from which the instrument reports its error state.
inline constexpr int32_t kFirmwareErrorState = 200601;

/// Full identification of a station: identity check, shared-address check, "INFO?" with the serial
/// number check, error state, list refresh, hardware fields and network settings. 1 when every
/// step succeeded, else -1.
int16_t fkt_DataReadDeviceInfo(int16_t slot);
/// The "IDEN?" check of an Ethernet station whose identity is not yet confirmed: 0 when there is
/// nothing to do or it answered, -1 when it did not answer (with a warning when asked).
int16_t fkt_DataCheckDeviceIdentity(int16_t slot, bool showMessage);
/// Takes an "IDEN?" answer into the slot and confirms its identity; 1.
int16_t fkt_MeasParseIdentReply(int16_t slot, const QString& answer);
/// Reads and shows the station's error state: 1 when it may be used; the result of "CODE! WEITER"
/// when the service member passes an error over; else -1.
int16_t fkt_DataReadDeviceError(int16_t slot);
/// "TORM?" into the seven hardware fields; the query's result.
int16_t fkt_DataReadHardwareInfo(int16_t slot);
/// The field split of a "TORM?" answer: fields 1 and 4 to 7 hexadecimal, 2 and 3 decimal; a missing
/// field gives 0.
void sub_DataSplitHardwareInfo(const QString& answer, int16_t slot);
/// "IPEX?", "IPVE?", "HOST?" and "MACA?" into the network fields (only for a station with an
/// Ethernet interface): 1, or the first failing query's result.
int16_t fkt_MeasReadNetworkSettings(int16_t slot);
/// Splits an "INFO?" answer: version, serial number without blanks, calibration date (everything
/// behind the second comma). 1, or 0 when the answer does not hold two commas (outputs unchanged).
int16_t fkt_DataSplitInfoReply(const QString& answer, QString& version, QString& serialNo, QString& calDate);
/// Whether an answer's serial number names the slot's instrument: compared as texts without blanks.
bool SerialNumbersMatch(const QString& answerSerialNo, const QString& slotSerialNo);

/// Opens the device selection dialog and waits for it: -1 when it ended normally (the chosen slot,
/// or -1 after Cancel, is in intCurrentDevice); 0 when the interface failed to open or the chosen
/// station did not identify itself.
int16_t fkt_DataSelectDevice(bool readInfo);
/// The device selection dialog's OK and Cancel call this after setting intCurrentDevice.
void sub_DataDeviceSelDone();
/// The device selection dialog tells it from its start until it ends (or is destroyed): while it is
/// open and nothing is chosen, fkt_DataSelectDevice waits for it.
void sub_DataDeviceSelOpened(QObject* window);
/// -1 when every station of the device list answered (or the list is empty), else 0.
int16_t fkt_DataCheckAllStationsAvailable(bool readInfo);
/// Opens the command interpreter for the selected station; 1 when it was shown, else 0.
int16_t fkt_DataStartCommandInterpreter();
/// Opens the default initialisation, respectively the statistics reset, for the selected station.
void sub_DataStartDefaultInit();
void sub_DataStartStatisticReset();

}  // namespace tormelle
