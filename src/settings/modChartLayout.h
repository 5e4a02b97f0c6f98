#pragma once
// The main program's copy of the multi-channel chart layout: PlotTuner.ini in the settings folder,
// written from the registry ("\Measmode\Devices" Count, "\Measmode\Display" Scaling, Setting0 Mode
// and Device1 … DeviceN) at shutdown and copied back into the registry at start-up.

#include <QString>
#include <cstdint>

namespace tormelle {

/// The chart-layout file's path: settings folder & "PlotTuner.ini".
QString ChartLayoutFilePath();
/// The registry key "\Measmode\Display" that the chart program and the measurement window share.
QString MeasmodeDisplayKey();
/// Rows × columns of the multi-graph grid of a layout "Mode"; 0 × 0 for a value outside 1 to 6.
struct ChartLayoutGrid {
    int rows = 0;
    int columns = 0;
};
ChartLayoutGrid ChartLayoutGridOfMode(int mode);
/// Writes PlotTuner.ini from the registry: 1 when written, -1 when an error stopped it (the old
/// file then stays as it was). Values outside 0 to 255 are written as the nearest of the two; a value
/// that is no number stops the write and is named with the store's file, section, key and value (a
/// notice where nobody attends the end). A file
/// the read found damaged is written over only once a copy of it is kept beside it.
int16_t fkt_FileWriteChartLayout();
/// What a read of the layout file does with its station count ("\Measmode\Devices" Count).
enum class ChartLayoutCount {
    Copied,              ///< copied into the registry with the other values
    LeftToStationMirror  ///< left as the registry has it: the station mirror, saved right after, sets it
};
/// Copies PlotTuner.ini into the registry: 1 when the copy is complete. Every value is checked
/// before any is copied: a value that is not a whole number from 0 to 255, NUL characters or a file
/// with none of the sections [Devices], [Display] and [Setting0] (an empty or foreign file) change
/// nothing, are named in a message (a notice where nobody attends) with the file, the key and the
/// value, and give -1; the file is kept as a copy "PlotTuner.ini.damaged-<date-time>" beside it,
/// which the message names, before the end writes it anew. Without a file every value takes its default: Count 0, Changed 1, Scaling 1,
/// Mode 1 and no positions. The start leaves the count to the station mirror that it saves next: the
/// count copied in between would change the store's file at every start where the two differ (a
/// start after one that ended without its exit steps finds no layout file).
int16_t fkt_FileReadChartLayout(ChartLayoutCount count = ChartLayoutCount::Copied);

}  // namespace tormelle
