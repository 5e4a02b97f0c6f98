#pragma once
// Reservation of Ethernet instruments: an instrument on Ethernet accepts changes from one master
// PC at a time. Before the program changes one it asks "BUID?" and reserves it with "MAST! " and a
// holding time, renews the reservation while it works (the main window's 2-second tick calls
// fkt_CommRefreshReservations) and releases it with "MAST! 0". On a serial port all of this is
// skipped and reported as done. Also the three main-window actions that wrap a backup, a restore
// or the device settings in a reservation.

#include <QString>

#include <cstdint>
#include <functional>

namespace tormelle {

/// Texts of the reservation.
inline constexpr int kTextReservationStatus = 7270;   ///< "Status: %%"
inline constexpr int kTextDevicesReserved = 7262;     ///< "%% Device(s) reserved!"
inline constexpr int kTextDevicesNotLocked = 7263;    ///< "Device(s) not locked."

/// Values of the reserve argument.
inline constexpr int16_t kReserve = -1;
inline constexpr int16_t kRelease = 0;

/// Reserves (-1) or releases (0) the slot's instrument. 1 when done (also on a serial port and for
/// a negative slot, where nothing happens); otherwise the failing query's or command's result.
/// reportErrors -1 reports time-outs and answers of several instruments during the exchange.
int16_t fkt_CommReserveDevice(int16_t slot, int16_t reserve, int16_t reportErrors);
/// The renewal pass of the main window's 2-second tick: renews every reservation that is due, but
/// not that of an instrument resting after it did not answer (link/modStationBackoff). The pass holds
/// every other exchange while it runs, so a renewal waits for its acknowledgement only until a reply
/// is overdue and is sent again while nothing is heard (three sends at most; one for an instrument
/// known silent, once its pause has passed, whose pause it then ends or lengthens): an instrument
/// that does not answer costs it these brief waits. 1, or the result of the last renewal attempted.
int16_t fkt_CommRefreshReservations();
/// -1 when the slot is reserved and a third of the holding time has passed since the instrument
/// last accepted "MAST! ", else 0.
int16_t fkt_CommIsReservationDue(int16_t slot);
/// Sends the reservation "MAST! " with the holding time × 10: 1 on success; 0 without sending
/// while another exchange runs; else the command's result.
int16_t fkt_CommRenewReservation(int16_t slot);
/// Sends the release "MAST! 0": 1 on success; -1 without sending while another exchange runs; else
/// the command's result.
int16_t fkt_CommReleaseReservation(int16_t slot);

/// The renewal "MAST! " with the holding time × 10, for a caller that sends it itself.
QString CommReservationRenewalCommand();
/// The instrument accepted the renewal just now: the reservation holds again for its holding time.
void CommNoteReservationRenewed(int16_t slot);

/// The main window's Download, Upload and Parameterize actions on the selected station.
void fkt_CommDownloadSelectedDevice();
void fkt_CommUploadSelectedDevice();
void fkt_CommParameterizeSelectedDevice();

/// What the three actions start once the station is reserved; the transfer and shell areas install
/// them. startDownload backs the instrument up into a parameter file, startUpload restores one into
/// it, openDeviceSettings checks the firmware, reads the device settings and opens their dialog
/// (1 when the dialog is open; it releases the reservation when it closes). An action that is not
/// installed does nothing (and the parameterize action then releases at once).
struct DeviceTransferActions {
    std::function<int16_t(int16_t slot)> startDownload;
    std::function<int16_t(int16_t slot)> startUpload;
    std::function<int16_t(int16_t slot)> openDeviceSettings;
};
DeviceTransferActions& deviceTransferActions();

}  // namespace tormelle
