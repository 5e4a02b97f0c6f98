#pragma once
// What the measurement window shows of each station: the transfer indicator and the state icons of
// the station tabs and rows, the detail panel of the station shown (with its data-collection list and
// clinch thickness frames), the list of data actions, the caption of a station's curve graph, the
// group result list, and the statistics charts of the window (hourly chart of the shown station or
// the group charts, the two group overviews). They all work on the loaded measurement window.

#include <QIcon>
#include <QString>
#include <cstdint>

namespace tormelle {

class frmMeas;

/// Pictures of the station state: 1 instrument (normal), 2 instrument greyed, 3 data transfer,
/// 4 pointer (the station shown in the details); a null icon for others.
QIcon DeviceStateIcon(int number);
/// The same for a station's tab or row; "no image" is a clear picture of the same size.
QIcon DeviceStateMarkIcon(int number);

/// Status-bar panel 2's transfer picture (state 2 or 3) and the icons: station -1 all tabs and rows
/// (the selected tab gets the pointer and its row keeps its icon), else tab and row station + 1 get
/// the state. Only pictures that change are set; when any did, window messages run once so that the
/// window shows them. Run-time errors end it silently.
void sub_MeasSetTransferState(frmMeas& form, int16_t station, uint8_t state);
/// The marks of the stations as sub_MeasSetTransferState sets them for every station idle and then
/// the station `transferring` (from 0; -1 none) transferring; lets no window messages run (what
/// changed shows with the window's next paint).
void sub_MeasShowTransferMarks(frmMeas& form, int16_t transferring);
/// Fills the detail panel from row `row` (from 1) of the station list.
void sub_MeasShowStationDetails(frmMeas& form, uint8_t row);
/// The clinch thickness pages and frames of the station of row `row`.
void sub_MeasShowRbdBpdDetails(frmMeas& form, uint8_t row);
/// Rebuilds the list of data actions that write a protocol file.
void sub_MeasShowDataActions(frmMeas& form);
/// Caption and caption colour of graph `row` from row `row` of the station list.
void sub_MeasSetGraphCaption(frmMeas& form, uint8_t row);
/// The caption sub_MeasSetGraphCaption gives: head, and for a good or not-good result word a run of
/// blanks and the shown word; *color the caption colour.
QString MeasGraphCaption(const QString& stationName, const QString& result, bool groupMode,
                         const QString& memberCaption, int32_t* color);
/// The status bar's message count: "No Message", or the count with its word.
QString MeasMessagesPanelText(int rows);
/// One row of the group result list (emptied first once it holds more than 65,536 rows).
void subMeasAddGroupResult(frmMeas& form, const QString& time, const QString& result, const QString& description,
                           const QString& roundTime, const QString& partSerial);

/// Group mode: the group charts of the window; else the hourly chart of the station's device.
void sub_DataShowStatisticChart(frmMeas& form, int16_t station);
/// The last result of each member in the current group cycle, on the scale of the member chart.
void sub_DataShowStatisticGroupOverview(frmMeas& form);
/// The last group result, on the scale of the totals chart.
void sub_DataShowStatisticGroupAllOverview(frmMeas& form, const QString& result);

}  // namespace tormelle
