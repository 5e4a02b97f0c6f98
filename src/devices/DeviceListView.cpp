/*
 * Holds the rows, selection and hidden column of the device list and fills row texts and icons
 * from the device slots. A new row is appended first and then completed through the same path that
 * refreshes an existing row: the icon is chosen, and its value decides the texts. Rows count from
 * 0 in the model but from 1 in the two formatting functions. Changing the model does not redraw
 * it; sub_DeviceListViewChanged has to be called for that.
 */
#include "devices/DeviceListView.h"

#include "devices/modDeviceTable.h"
#include "link/LinkTransport.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "toolbox/modConvert.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"
#include "toolbox/modUserForms.h"

namespace tormelle {

namespace {

constexpr int kTextStationWord = 7650;      // "Station"
constexpr int kTextStationPrefix = 7251;    // "Station " (ends in a blank)
constexpr int kTextNotCalibrated = 7250;    // "(not calibrated!!!)"
constexpr int kTextNoDeviceData = 7259;     // "Presently no device data available!"

// Column numbers arrive as plain integers and index a fixed array, so they are checked before use.
bool validColumn(int column) { return column >= 0 && column < kDeviceListColumns; }

}  // namespace

int DeviceListView::addRow(const DeviceListRow& row)
{
    arrRows.push_back(row);
    // A list that is filled marks its first row when none is marked, so that a start that nobody
    // attends finds a marked station.
    if (intSelected < 0)
        intSelected = 0;
    return count() - 1;
}

void DeviceListView::removeRow(int index)
{
    if (index < 0 || index >= count())
        RaiseRuntimeError(kErrSubscript);
    // Later rows move up by one. With row 3 selected, removing row 1 makes the selection 2, while
    // removing row 3 leaves none; no neighbour takes over, and the next addRow then marks row 0.
    arrRows.erase(arrRows.begin() + index);
    if (intSelected == index)
        intSelected = -1;
    else if (intSelected > index)
        --intSelected;
}

void DeviceListView::clear()
{
    arrRows.clear();
    intSelected = -1;
}

DeviceListRow& DeviceListView::row(int index)
{
    if (index < 0 || index >= count())
        RaiseRuntimeError(kErrSubscript);
    // The reference points into the vector, so do not hold it across adding or removing rows.
    return arrRows[static_cast<size_t>(index)];
}

DeviceListView& deviceListView()
{
    static DeviceListView view;
    return view;
}

void resetDeviceListView() { deviceListView() = DeviceListView{}; }

void sub_DeviceListViewChanged() { uiServices().deviceListChanged(); }


uint8_t fkt_FormatGetDeviceIcon(DeviceListView& list, int row, const QString& calDate, int16_t secondHardwareField,
                                uint8_t errorState)
{
    const DeviceIconChoice choice = DeviceIconFor(calDate, secondHardwareField, errorState);
    // The icon stored for drawing and the value returned are separate results; the state text is
    // chosen by the returned one.
    list.row(row - 1).bytIcon = choice.icon;
    return choice.result;
}

void fkt_FormatGetDeviceStateText(DeviceListView& list, int row, int stationColumn, int16_t slot, uint8_t iconValue,
                                  const QString& caption, int detailColumn)
{
    QString station = fkt_SystemGetText(kTextStationPrefix) + QLatin1Char(' ') + caption;
    QString detail;
    switch (iconValue) {
    case 1:
    case 2:
    case 4:
    case 6:
        detail = fkt_DataGetDataCollectDescription(slot);
        break;
    case 3:
        station += QLatin1Char(' ') + fkt_SystemGetText(kTextNotCalibrated);
        detail = fkt_DataGetDataCollectDescription(slot);
        break;
    case 5:
    case 7:
        detail = fkt_SystemGetText(kTextNoDeviceData);
        break;
    // Leaves before the row is looked up, so its earlier texts stay.
    default:
        return;
    }
    DeviceListRow& target = list.row(row - 1);
    if (validColumn(stationColumn))
        target.arrText[static_cast<size_t>(stationColumn)] = station;
    // Column 0 means "no detail wanted" here, whereas the station column may be 0.
    if (detailColumn > 0 && validColumn(detailColumn))
        target.arrText[static_cast<size_t>(detailColumn)] = detail;
}

void sub_DeviceListSetRowState(int row, int16_t slot)
{
    const DeviceSlot& device = deviceList().slot(slot);
    DeviceListView& list = deviceListView();
    // The icon comes first because its value selects the texts. Row 0 is passed as 1 and lowered
    // to index 0 again inside both functions.
    const uint8_t icon = fkt_FormatGetDeviceIcon(list, row + 1, device.strCalDate, device.intTormP2, device.bytError);
    fkt_FormatGetDeviceStateText(list, row + 1, kColStation, slot, icon, device.strCaption, kColDetail);
}

int sub_DeviceListAddRowForSlot(int16_t slot, bool checked)
{
    const DeviceSlot& device = deviceList().slot(slot);
    DeviceListRow row;
    row.blnChecked = checked;
    // Icon and station text are provisional: the state call below sets the icon and, for values 1
    // to 7, replaces the station text.
    row.bytIcon = kIconIdentified;
    row.arrText[kColAddress] = QString::number(device.intAddress);
    row.arrText[kColIp] = IpAddressShown(device.strIpAddress);
    row.arrText[kColSerial] = device.strSerialNo;
    row.arrText[kColStation] = fkt_SystemGetText(kTextStationWord) + QLatin1Char(' ') + device.strCaption;
    // The row must be in the list before its state is set, since that step finds it by index.
    const int index = deviceListView().addRow(row);
    sub_DeviceListSetRowState(index, slot);
    return index;
}

void sub_DeviceListSetColumns()
{
    // Rows made here carry both addresses, so changing the addressing only changes which column is
    // hidden. The choice is stored before the window is told to set its columns.
    deviceListView().intHiddenColumn = linkTransport().addressing() == StationAddressing::Ip ? kColAddress : kColIp;
    uiServices().mainSetDeviceListColumns();
}

}  // namespace tormelle
