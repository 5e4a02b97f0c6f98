#pragma once
// The curve list (CurveList) in a curve graph: entry k is plot 9 + k, and the plot after the last
// entry (10 + intCurveCount) shows the picked entry highlighted.

#include <cstdint>

class QWidget;

namespace tormelle {

class CWGraph;

/// Makes entry curve the picked one on the target window's `graph`: copies it into the cycle data,
/// draws it into its plot (followed by its returning part where [SERVICE] ShowRbdRewardCurveTeachin
/// is 1 and it has more than 3 returning points) and its forward part into the highlight plot, both
/// coloured by its result ("IO…" PlotColor1, "NI…" PlotColor2, else unchanged); every other entry's
/// plot gets PlotColor3. Plots show as their entries are selected. In curve teach-in the target's
/// description field takes the entry's description and plots 1 to 9 are hidden. Failures are
/// reported.
void fkt_CurveMeasClicklvwCurveItem(int16_t curve, QWidget* target);

/// On a graph of more than 10 plots: each entry's plot shows as its entry is selected, the highlight
/// plot as the current curve is, with the plots' line width. Failures end it silently.
void sub_CurveMeasSetPlotStyle(CWGraph& graph);

}  // namespace tormelle
