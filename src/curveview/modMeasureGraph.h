#pragma once
// The current cycle's curve in a curve graph: drawn into the plots of whichever curve window is
// open, framed by the one scaling entry of the program (automatic, from the four zoom fields, from
// the instrument's scaling or from the protocol viewer's stored range) and coloured by the settings.

#include <cstdint>

class QWidget;

namespace tormelle {

class CWGraph;
struct CycleRecord;
struct EnvelopeEditState;

/// Draws the cycle (MeasCycleData) into the graph by the first loaded of: curve teach-in (into the
/// plots of its last curve and of its highlight), protocol viewer and measurement-data viewer (plot
/// 10, hidden below 2 received points; the viewer also removes the deviation marker), measurement
/// window (the station's ring of [MEASURE] MeasQuantity plots from plot 10 in the older-curve colour,
/// the newest cycle again in the last plot in its result colour). Then scales it (not while the
/// protocol viewer bundles) and captions the axes with the units. 1, or -1 after a reported failure.
int16_t fkt_MeasureShowCurveMeasure(QWidget* form, CWGraph& graph, int16_t autoscale, int16_t station);
/// The same over the records handed over (a window's own copy of a cycle and its station): the
/// cycle, its program and its envelope state are not read from the process's records.
int16_t fkt_MeasureShowCurveMeasure(QWidget* form, CWGraph& graph, int16_t autoscale, int16_t station,
                                    const CycleRecord& record);

/// Draws the cycle into plot 10 as the viewers do: with its returning part when [MEASURE]
/// ShowRbdRewardCurveMeasure asks for it and one was read, hidden below 2 received points. For a graph
/// that no viewer shows (the curve picture of a protocol printed from its file).
void sub_MeasureShowViewerCurve(CWGraph& graph);

/// The scaling entry of every curve window. Ignored while a scaling runs. With keepAxes 0 the axes
/// are set by the window's rules: the measurement window scales automatically; curve teach-in by its
/// option (automatic, the instrument's "SCAL?" range, or its zoom fields); the other curve windows
/// automatically when autoscale is -1 or optAutozoom is set, else from their zoom fields (put in
/// order first). Then the zoom fields show the axes (the protocol viewer's stored range when it asks
/// for automatic scaling), the viewers mark a not-good envelope point, and cursor 1, the plot area
/// and the grid take the settings' colours. Failures are reported.
void fkt_MeasureShowAndScaleGraphic(QWidget* form, CWGraph& graph, int16_t autoscale, int16_t keepAxes);
/// The same over the records handed over.
void fkt_MeasureShowAndScaleGraphic(QWidget* form, CWGraph& graph, int16_t autoscale, int16_t keepAxes,
                                    const CycleRecord& record);

/// What a viewer shows when no cycle is loaded (a file it refused): the cycle data and the program's
/// evaluation reset, the curve arrays of one empty point, the viewer's curve (plot 10) cleared.
void sub_MeasureShowNoCycle(CWGraph& graph);

/// -1 when the protocol viewer, the measurement-data viewer or the measurement window is open and
/// the trend band is shown, else 0.
int16_t fkt_MeasureIsDataWindowOpen();
/// The same with the envelope state handed over.
int16_t fkt_MeasureIsDataWindowOpen(const EnvelopeEditState& envelope);

}  // namespace tormelle
