#pragma once
// The station list and the stored chart layout: the list is filled from the station list the main
// program keeps under "\Measmode\Devices"; the layout ("\Measmode\Display": Setting0 with Mode and
// Device1 … DeviceN, Scaling, Changed; "\Settings" MeasMultigraphDisplay) is applied to the list and
// the position fields at the start and written back by cmdOk. Between the two the row icons are the
// only record of which station stands on which field.

#include <QString>
#include <cstdint>

class QTreeWidget;

namespace tormelle::plottuner {

class frmMain;

/// Columns of the station list (from 1).
enum StationColumn : int {
    kColIcon = 1,      ///< no text; the row's icon
    kColAddress = 2,   ///< bus address
    kColIp = 3,        ///< IP address (Ethernet only)
    kColSerial = 4,    ///< serial number
    kColStation = 5,   ///< "Station " and the station's name
    kColGroup = 6,     ///< name in the device group (group mode only)
    kColHardware = 7,  ///< hardware text; always zero wide
    kStationColumns = 7,
};

/// Most stations the list takes: the main program lists at most 255.
inline constexpr int kMaxStations = 255;
/// Highest chart position.
inline constexpr int kMaxPosition = 8;

/// The kind icon of a station from its hardware text ("12,3,7"): 1 standard, 2 variant (the second
/// number, a 16-bit whole number, has the bit of value 4 set), 11 any station of the customer
/// edition; 1 when the second number is missing, not a number or outside the 16-bit range.
int StationKindIcon(const QString& hardware, bool customer);
/// The value stored for a station whose row shows that icon: its field (1 to 8) for a badge,
/// -1 for icon 1, 0 for icons 2 and 11.
int32_t StationPositionValue(int icon);

/// Fills the list from "\Measmode\Devices" (stations without a serial number get no row) and sizes
/// its columns. A "Count" outside 0 to 255 or a "GroupMode" other than 0 or 1 takes its default, as a
/// value that is no whole number does; each such value is kept for the box of the start. -1 when done.
int16_t fkt_RegistryLoadStations(frmMain& form, QTreeWidget* list);
/// Applies the stored layout: mode, placed stations, the scaling check box; arranges the fields and
/// shows or hides cmdDelete. Positions of rows that do not exist are ignored. A position above 8, a
/// mode outside 0 to 255 and a "Scaling" other than 0 or 1 take their defaults (no field, mode 1,
/// scaling shown), as values that are no whole numbers do; each such value is kept for the box of
/// the start. -1 when done.
int16_t fkt_RegistryLoadLayout(frmMain& form);
/// Forgets the values kept for the box (before the loads of the start).
void sub_RegistryForgetUnusableValues();
/// Tells the user in one box of every value the loads could not use, with the store's file, each
/// value's key and text and its range; at most 12 values are listed, the rest counted. Nothing when
/// there is none, or when another instance shows its window (this one ends without one).
void sub_RegistryTellUnusableValues();
/// Writes the layout in one go, "Changed" last: the readers never see half a layout. -1 when done.
int16_t fkt_RegistrySaveLayout(frmMain& form);

}  // namespace tormelle::plottuner
