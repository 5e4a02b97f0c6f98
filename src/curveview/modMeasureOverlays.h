#pragma once
// What a curve graph shows over the cycle's curve: the evaluation windows as annotations 1 to 3
// with their trend lines (annotations 4 to 9), and the cross that marks where the curve left the
// envelope band (plots 11 and 12).

#include <cstdint>

namespace tormelle {

class CWGraph;
struct ProgramModel;

/// Gives the graph at least 12 plots (added ones hidden). Show -1 draws plots 11 and 12 as the two
/// black strokes (line style 5) of a cross at (x, y), each a thirtieth of the axis spans long to
/// either side; any other value hides them. Failures reach the caller.
void sub_MeasureShowNioMarker(CWGraph& graph, int16_t show, float x, float y);

/// Gives the graph 10 cleared annotations, then shows each evaluation window of the program whose
/// type is neither "NV" nor "AUS" as annotation n with the caption n and ">" in [MEASURE]
/// WindowColor1, placed at the window's limits. Failures are reported.
void fkt_MeasureShowMeasData(CWGraph& graph);
/// The same with the program handed over (a cycle's own copy).
void fkt_MeasureShowMeasData(CWGraph& graph, const ProgramModel& program);

/// Places windows 1 to 3 at their limits and draws their trend lines with the flag not 0 (hides them
/// with 0). 1, or -1 after a reported failure.
int16_t fkt_MeasureRefreshWindows(CWGraph& graph, int16_t trendBandFlag);
int16_t fkt_MeasureRefreshWindows(CWGraph& graph, int16_t trendBandFlag, const ProgramModel& program);

/// Clears the annotations of windows 1 to 3 and hides their trend lines. 1, or -1 after a reported
/// failure.
int16_t fkt_MeasureSetWindowsOff(CWGraph& graph);
int16_t fkt_MeasureSetWindowsOff(CWGraph& graph, const ProgramModel& program);

}  // namespace tormelle
