#pragma once
// The envelope state on a curve graph: plots 1 and 2 the lower and upper trend curve, 3 and 4 the
// envelope curves again as their fill partners, 5 and 6 the lower and upper envelope curve, 7 and 8
// the lower and upper reference curve, 9 the reference curve, and from plot 10 the curve list of the
// envelope editor. Each group is shown or hidden by the window's check boxes, reached by name.

#include <cstdint>

class QWidget;

namespace tormelle {

class CWGraph;
struct EnvelopeEditState;

/// Shows the envelope band on plots 5 and 6 in [MEASURE] EnvelopeColor (fill 1 fills them towards
/// each other), or hides them when show is 0 or no band was computed; intHkBandShown follows.
/// Failures are reported and leave the shown flag as it was.
void fkt_HkShowHuellkurve(CWGraph& graph, int16_t show, uint8_t fill);
/// The same with the envelope state handed over (a cycle's own copy), whose shown flag follows.
void fkt_HkShowHuellkurve(CWGraph& graph, int16_t show, uint8_t fill, EnvelopeEditState& hk);
/// Shows the trend band on plots 1 and 2 with the envelope band on plots 3 and 4 in TrendCurveColor
/// (fill 1 fills 1 towards 3 and 2 towards 4), or hides all four; intHkTrendBandShown follows.
void sub_HkShowTrendkurve(CWGraph& graph, int16_t show, uint8_t fill);
/// The same with the envelope state handed over (a cycle's own copy), whose shown flag follows.
void sub_HkShowTrendkurve(CWGraph& graph, int16_t show, uint8_t fill, EnvelopeEditState& hk);
/// Shows the reference curve (the trend base) on plot 9 in ReferenceCurveColor, or hides it;
/// intHkRefShown follows. Updates the reference range first.
void fkt_HkShowReferenceCurve(CWGraph& graph, int16_t show);
/// Shows the lower and upper reference curves on plots 7 and 8 in ReferenceCurveColorMinMax, or
/// hides them; intHkRefMinMaxShown follows. Updates the reference range first.
void fkt_HkShowMinMaxReferenceCurves(CWGraph& graph, int16_t show, uint8_t fill);
/// Shows (show not 0) or hides the curve-list plots 10 to 9 + intCurveCount; while the envelope
/// editor is open, unselected curves stay hidden and the plots take PlotColor3, and the plot after
/// the list (the editor's drawing plot) is always hidden. Nothing on a graph of 10 plots or fewer.
/// Failures reach the caller.
void sub_HkShowCurveListPlots(CWGraph& graph, int16_t show);
/// Redraws every group on the window's `graph` by its check boxes chkRefCurveOn, chkRefMinMaxCurveOn,
/// chkHkCurveOn and chkTrendCurveOn (read only where the data exist), the envelope editor's curve
/// list by its chkMeasCurveOn, hides the program editor's plot 10 while its curve list is empty, and
/// rescales the graph. A graph of fewer than 10 plots is left alone. Failures are reported.
void sub_HkKurvenAnzeigenUndAktualisieren(QWidget* window);
/// Enables the window's four curve check boxes by what was computed: the reference curve by the
/// envelope status HSTA, the lower and upper reference curves by the reference data, the envelope and
/// trend boxes by their bands. The boxes' values stay. Failures are reported.
void sub_HkAktuellenHkModusAnzeigen(QWidget* window);

}  // namespace tormelle
