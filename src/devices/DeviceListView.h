#pragma once
// What the main window's device list shows: one row per slot in use, row i showing slot i (rows
// and slots both counted from 0 here), with its check box, icon and six column texts, and the row
// selected. The modules of the device table fill it; the main window draws it and writes the
// user's selection and ticks back. uiServices().deviceListChanged() tells the window to draw anew.

#include "toolbox/modFormLogic.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace tormelle {

/// Columns of the device list.
enum DeviceListColumn : int {
    kColStatus = 0,   ///< text 1063 "Status" (the row's own text)
    kColAddress = 1,  ///< text 1064 "Address": bus address
    kColIp = 2,       ///< "IP-" and text 1064: IP address
    kColSerial = 3,   ///< text 1065 "%%-SN": serial number
    kColStation = 4,  ///< text 1066 "Station Name": "Station " and the caption
    kColDetail = 5,   ///< text 4051 "Data transmission": what is recorded, or the no-data text
    kDeviceListColumns = 6,
};

/// Icons of a device row.
enum DeviceIcon : uint8_t {
    kIconIdentified = 1,         ///< identified, calibrated, no error
    kIconError = 3,              ///< error state, or not calibrated
    kIconNoData = 5,             ///< no identification data
    kIconBlackbox = 6,           ///< as 1, for a blackbox instrument
    kIconBlackboxNoData = 7,     ///< as 5, for a blackbox instrument
};

struct DeviceListRow {
    bool blnChecked = true;                              ///< the check box (the station takes part)
    uint8_t bytIcon = kIconIdentified;                   ///< DeviceIcon
    std::array<QString, kDeviceListColumns> arrText;     ///< the column texts
};

struct DeviceListView {
    std::vector<DeviceListRow> arrRows;  ///< row i shows slot i
    int intSelected = -1;                ///< selected row, -1 none
    int intHiddenColumn = kColIp;        ///< the column shown with width 0 (address on Ethernet, IP on a serial port)

    int count() const { return static_cast<int>(arrRows.size()); }
    /// Appends a row and gives its index; with no row marked the first row becomes the marked one.
    int addRow(const DeviceListRow& row);
    /// Removes a row; the selection follows its row (none when the selected row goes).
    void removeRow(int row);
    /// Removes every row.
    void clear();
    /// The row, or run-time error 9 outside the list.
    DeviceListRow& row(int index);
};

/// The process-wide model of the main window's device list.
DeviceListView& deviceListView();
void resetDeviceListView();
/// Tells the main window to draw the list anew.
void sub_DeviceListViewChanged();



/// Sets the icon of a row (from 1, as the callers count) and gives the icon function's value.
uint8_t fkt_FormatGetDeviceIcon(DeviceListView& list, int row, const QString& calDate, int16_t secondHardwareField,
                                uint8_t errorState);
/// Writes the station text into the station column of a row (from 1) and, when detailColumn is
/// above 0, the detail text into that column, by the icon value: 1, 2, 4, 6 "Station " and the
/// caption with the recording description; 3 the same with "(not calibrated!!!)"; 5, 7 the no-data
/// text as detail; any other value writes nothing. The columns are DeviceListColumn values (the
/// callers pass 4 and 5).
void fkt_FormatGetDeviceStateText(DeviceListView& list, int row, int stationColumn, int16_t slot, uint8_t iconValue,
                                  const QString& caption, int detailColumn);

/// Fills the icon and the station and detail texts of row (from 0) from slot.
void sub_DeviceListSetRowState(int row, int16_t slot);
/// A new row for a slot: ticked as asked, address, IP address, serial number, "Station " with the
/// caption, then icon and state texts. Gives the row's index.
int sub_DeviceListAddRowForSlot(int16_t slot, bool checked);
/// Hides the address column on Ethernet, else the IP-address column, and has the window size the
/// columns to their contents.
void sub_DeviceListSetColumns();

}  // namespace tormelle
