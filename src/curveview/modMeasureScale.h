#pragma once
// Automatic scaling of a curve graph: the extents of the evaluation windows, of the shown curves and
// of the current cycle's curve, merged with the envelope bands, framed with a margin of 5 % of each
// span; and the order of four typed zoom limits.

#include <cstdint>

class QWidget;

namespace tormelle {

class CWGraph;
struct CycleRecord;

/// What the extents take in, by the loaded window (the first of graph copy, curve teach-in, envelope
/// editor, protocol viewer, measurement-data viewer, measurement window, program editor).
enum ExtentKind : int16_t {
    kExtentNone = 0,
    kExtentEnvelopeEditor = 1,
    kExtentProgramEditor = 2,
    kExtentMeasdata = 3,
    kExtentMeas = 4,
    kExtentCurves = 5,  ///< graph copy and curve teach-in
    kExtentProtocol = 6,
};
struct ExtentPlan {
    int16_t kind = kExtentNone;
    bool curveList = false;     ///< the shown curves of the curve list
    bool currentCurve = false;  ///< the cycle's curve
    bool windows = false;       ///< the evaluation windows
};
ExtentPlan MeasureExtentPlan();

/// Computes the window range and the curve range (GraphScaleState). In the measurement window the
/// current station's accumulated range takes the cycle in (unless [MEASURE] ManualScale is set) and
/// is the curve range. Failures are reported.
void fkt_MeasureGetMaxWindowAndCurveValue();
/// The same over the records handed over (a cycle's own copy and its station).
void fkt_MeasureGetMaxWindowAndCurveValue(const CycleRecord& record);

/// Frames the graph: the window range widened by the curve range and, with the envelope switch not 0
/// (outside curve teach-in, and in the measurement window only without ManualScale 1), by each shown
/// band of the envelope state; a range nothing sets is 0 to 0. Each axis gets a margin of a twentieth
/// of its span on each side (0.5 when the span is 0), except while the protocol viewer bundles. The
/// range without margins then widens the station's range (measurement window, without ManualScale)
/// or becomes the curve range. Failures are reported.
void fkt_MeasureGetAndSetAutoscale(CWGraph& graph, int16_t envelopeSwitch);
/// The same over the records handed over (a cycle's own copy and its station).
void fkt_MeasureGetAndSetAutoscale(CWGraph& graph, int16_t envelopeSwitch, const CycleRecord& record);

/// Puts the form's zoom fields in order: an X (or Y) maximum below its minimum swaps the two values.
/// Failures are reported.
void fkt_MeasureCheckZoomMinMax(QWidget* form);

}  // namespace tormelle
