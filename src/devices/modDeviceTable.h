#pragma once
// Operations on the device table as a whole and the small device helpers the whole program uses
// around it: resize, clear, add, compact, delete stations, leave group mode, the Profibus warning,
// the station mirror for PlotTuner, the list view refresh, the recording and read-error texts, the
// selected slot, the password guard and the duplicate IP address check.

#include <QString>
#include <cstdint>

namespace tormelle {

/// Texts of the device table.
inline constexpr int kTextDeleteStationGuard = 6922;   ///< "Do you want to delete a device from the device list?"
inline constexpr int kTextDeleteStationQuestion = 7659;
inline constexpr int kTextDeleteStationTitle = 7662;
inline constexpr int kTextGroupWillBeDeleted = 1096;
inline constexpr int kTextProfibusWarning = 7362;
inline constexpr int kTextProfibusTitle = 7363;
inline constexpr int kTextNoDeviceMarked = 7300;
inline constexpr int kTextNoDeviceMarkedTitle = 7301;
inline constexpr int kTextNoDevices = 7302;
inline constexpr int kTextNoDevicesHint = 7303;
inline constexpr int kTextNoDevicesTitle = 7304;
inline constexpr int kTextSharedIpTitle = 2411;
inline constexpr int kTextSharedIp = 2412;

/// Result values of the password guard and the Profibus warning.
inline constexpr int16_t kGuardGranted = 1;
inline constexpr int16_t kGuardRefused = -1;

/// Name of the password prompt window shown through uiServices().showModalForm.
inline constexpr char kFormValidation[] = "frmValidation";

/// Resizes the table to slots 0..upperBound; the slots that remain keep every field.
void sub_DeviceRedimArrays(int upperBound);
/// Adds a cleared slot at the end of the slots in use. Raises overflow (6) when 255 slots are in
/// use; nothing is added then.
void sub_DeviceAddSlot();
/// Gives the slot the values of a cleared slot (recording, numbering, hardware fields and flags kept).
void sub_DeviceClearSlot(int16_t slot);
/// Removes one free slot: the one directly in front of the first slot in use that follows a free
/// slot; everything behind it moves down. Free slots at the end stay.
void sub_DeviceCompactList();
/// Clears every slot, sets the count to 0 and shrinks the table; the list view is the caller's.
void sub_DataDeleteAllDevices();
/// Starts the device list afresh (a new search result, another interface kind): group mode off and
/// its members dropped, every slot deleted, the list marked changed and its view emptied, the
/// version-conflict message armed again and the main window's tip box hidden.
void sub_DataStartEmptyDeviceList();
/// Asks (password guard, then the question) and deletes one station from the table and the list.
void fkt_DeviceDeleteStation(int16_t slot);
/// The main window's delete action on the selected station.
void sub_DeviceDeleteSelected();
/// Switches group mode off and drops the members.
void sub_DeviceLeaveGroupMode();
/// Before a transfer: 1 when the caller may go on, 0 when the user cancelled the warning that the
/// Profibus digital inputs are active.
int16_t fkt_DeviceCheckProfibusInput(int16_t slot);
/// Rewrites the station mirror "\Measmode\Devices" of the registry store; 1.
int16_t sub_DeviceSaveMeasmodeList();
/// Rewrites the columns of every row of the device list view from the table.
void sub_DataRefreshDeviceListView();
/// Caption and detail of one recording kind (mode 1 general results, 2 curve, 3 window and envelope
/// results, 4 envelope and trend curves); other modes leave both unchanged.
void sub_DataGetDataCollectText(int16_t slot, int16_t mode, QString& caption, QString& detail);
/// One line describing what is recorded for the station.
QString fkt_DataGetDataCollectDescription(int16_t slot);
/// The read-error text of a cycle's error code (the first listed bit decides), or an empty text.
QString fkt_DataGetReadErrorText(int32_t code);
/// The slot of the row selected in the device list, or -1 (with a message when asked); also stored
/// in intCurrentDevice.
int16_t fkt_DataGetSelectedDeviceIndex(bool showMessage);
/// Guards a protected action: 1 when it may go on, -1 when refused. At the low security level
/// (user level 1 or more) it grants at once; otherwise the program-password prompt asks the question.
int16_t fkt_DataCheckUserPassword(const QString& question);
/// The program-password prompt with the question, at every security level: 1 when granted, -1 when
/// refused.
int16_t fkt_DataCheckProgramPassword(const QString& question);
/// -1 (after the message) when two listed Ethernet instruments share an IP address, compared by
/// value ("192.168.1.10" equals "192.168.001.010"); else 0. Always 0 on a serial port.
int16_t fkt_CommCheckDoubleIpAddresses();

/// Whether two dotted IP address texts name the same address.
bool IpAddressesEqual(const QString& a, const QString& b);

}  // namespace tormelle
