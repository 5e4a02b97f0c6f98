#pragma once
// The statistics charts of a host window, found by their names: the hourly chart of one device
// ("mscStatisticTime" with its stacking box "chkStatisticStacking" and, where the host has it, the
// date box "txtDate") and the group charts ("mscStatisticGroup", "mscStatisticGroupAll" with the box
// "chkStatisticGroupStacking"). The measurement window, the device properties dialog and the device
// group dialog all carry them. A checked stacking box draws the series side by side.

#include <cstdint>

class QWidget;

namespace tormelle {

/// The hourly counters of the device slot: rows " 0" … " 23" with the good and not-good counts.
void sub_DataShowStatisticTimeChart(int16_t slot, QWidget* host);
/// The member counters (one row per member, or " " and zeros without members) and the totals.
void sub_DataShowStatisticGroupChart(QWidget* host);
/// The same two charts with the member names and zero counts (at least one row), without axis titles.
void sub_DataClearStatisticGroupChart(QWidget* host);

}  // namespace tormelle
