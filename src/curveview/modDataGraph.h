#pragma once
// The shape every curve window gives its graph before the display routines draw into it: exactly ten
// plots (plot 10 the shown curve, 11 and 12 the deviation marker when added) and ten cleared
// annotations (1 to 3 the evaluation windows, 4 to 9 their trend lines, 10 the position probe), and
// plots added one at a time for curve lists and older cycles; and a window's curve list `lvwCurves`
// kept in step with the curve count of the curve list.

#include <cstdint>

class QTreeWidgetItem;
class QWidget;

namespace tormelle {

class CWGraph;

/// Plots a prepared graph holds; annotations it holds.
inline constexpr int32_t kPreparedPlotCount = 10;
inline constexpr int32_t kPreparedAnnotationCount = 10;

/// Empties the annotations and adds ten cleared ones (shape and arrow line width 0, no caption text,
/// not draggable); then sub_DataPrepareGraphItems(graph, 0).
void sub_DataPrepareGraphPlots(CWGraph& graph);
/// Brings the plots to exactly ten: surplus plots removed from the end, missing ones added invisible.
/// With flag -1 plots 1 to 10 also get line width 1 and are hidden.
void sub_DataPrepareGraphItems(CWGraph& graph, int16_t flag);
/// Adds one plot at the end and shows it.
void sub_DataAddGraphItem(CWGraph& graph);

/// Adds an empty row to the window's `lvwCurves` (the caller fills it and gets it back), raises the
/// curve count by 1 (overflow 6 beyond 32767), gives the list a white background and enables it.
/// A window without `lvwCurves` raises error 438.
QTreeWidgetItem* sub_DataAddCurveListItem(QWidget* window);
/// Empties the window's `lvwCurves`, sets the curve count to 0, disables the list and gives it the
/// button-face background.
void sub_DataClearCurveList(QWidget* window);

}  // namespace tormelle
