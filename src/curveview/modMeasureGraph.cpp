/*
 * Draws a cycle's curve into the graph of the open curve window, then scales the axes and brings
 * zoom fields, envelope marker and colours up to date. Which windows are open, not the form handed
 * over, decides how the curve is drawn and which scaling rules hold. The cycle comes from a
 * CycleRecord, the current one by default, while settings, curve list, station ring and teach-in
 * state are shared. A busy flag keeps scaling from running inside itself, since filling the zoom
 * fields can raise their change events.
 */
#include "curveview/modMeasureGraph.h"

#include "evaluation/CurveMeasState.h"
#include "graph/CWGraph.h"
#include "curveview/CycleRecord.h"
#include "curveview/modCurveListPlots.h"
#include "curveview/modCurveWindows.h"
#include "curveview/modDataGraph.h"
#include "curveview/modMeasureOverlays.h"
#include "cycledata/modDataProgram.h"
#include "cycledata/modMeasureRanges.h"
#include "curveview/modMeasureScale.h"
#include "records/AppSettings.h"
#include "records/CurveList.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/MeasStationState.h"
#include "records/ProgramModel.h"
#include "records/ProtocolZoom.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modFormatNumber.h"

namespace tormelle {

namespace {

/// The curve pair drawn: the measured curve, or the measured curve followed by its returning part.
struct CurvePair {
    // Refers to the cycle's arrays without copying them, so a pair must not outlive its
    // MeasCycleData.
    const PointArray<float>& x;
    const PointArray<float>& y;
};

CurvePair Pair(const MeasCycleData& d, bool joined)
{
    return joined ? CurvePair{d.sngJoinedX, d.sngJoinedY} : CurvePair{d.sngCurveX, d.sngCurveY};
}

void Draw(CWPlot& plot, const CurvePair& pair, double lineWidth)
{
    plot.PlotXvsY(pair.x.values(), pair.y.values());
    plot.setLineWidth(lineWidth);
}

void DrawTeachIn(CWGraph& graph, double lineWidth, const MeasCycleData& d)
{
    sub_CurveMeasSetPlotStyle(graph);
    // The returning part is joined on from 4 points; with 3 or fewer only the measured curve is
    // drawn. The count comes from the teach-in state here, while the other windows take it from
    // the cycle.
    const bool joined =
        appSettings().bytShowRbdRewardCurveTeachin == 1 && curveMeasState().intJoinedReturnCount > 3;
    const CurvePair pair = Pair(d, joined);
    // The same curve goes into two plots, that of the last taught curve and the one after the
    // curve list: with intCurveMeasLastCurve 2 and 5 listed curves, plots 11 and 15.
    Draw(graph.Plots().Item(9 + curveMeasState().intCurveMeasLastCurve), pair, lineWidth);
    Draw(graph.Plots().Item(10 + curveList().intCurveCount), pair, lineWidth);
}

void DrawViewer(CWGraph& graph, double lineWidth, const MeasCycleData& d)
{
    CWPlot& plot = graph.Plots().Item(10);
    // Fewer than two points make no line, so the plot is hidden instead of still showing the cycle
    // before.
    if (d.intReceivedCount < 2) {
        plot.setVisible(false);
        return;
    }
    const bool joined = appSettings().bytShowRbdRewardCurveMeasure == 1 && d.intRewardShown >= 4;
    Draw(plot, Pair(d, joined), lineWidth);
    plot.setVisible(true);
}

/// The measurement window keeps the station's last K cycles in plots 10 to K + 9, the ring position
/// naming the newest, and draws the newest again on top in the last plot in its result colour.
void DrawStationRing(CWGraph& graph, int16_t station, double lineWidth, const MeasCycleData& d)
{
    const AppSettings& a = appSettings();
    const int32_t k = a.intMeasQuantity;
    CWPlots& plots = graph.Plots();
    // Makes room for K ring plots and one on top: with K = 5 the graph grows to 15 plots, 10 to 14
    // for the ring and 15 for the newest cycle.
    while (plots.Count() < k + kPreparedPlotCount)
        sub_DataAddGraphItem(graph);
    const int16_t last = measStationState().arrCurveCount(station);
    // Steps to the next ring place, which holds the oldest cycle once the ring is full. With K = 5
    // a last position of 2 gives 3, and 4 gives 0. The >= also brings a position left over from a
    // larger K back to 0.
    const int16_t position = static_cast<int16_t>(last >= k - 1 ? 0 : last + 1);
    measStationState().arrCurveCount(station) = position;
    // Stops before the last plot, which alone carries a result colour. After the graph has grown,
    // this also gives the former last plot the ring colour.
    for (int32_t p = kPreparedPlotCount; p <= plots.Count() - 1; ++p) {
        plots.Item(p).setLineColor(a.lngPlotColor3);
        plots.Item(p).setPointColor(a.lngPlotColor3);
    }
    CWPlot& ring = plots.Item(kPreparedPlotCount + position);
    // The ring takes the measured curve alone; a returning part appears only in the plot on top.
    Draw(ring, Pair(d, false), lineWidth);
    ring.setVisible(true);
    CWPlot& newest = plots.Item(plots.Count());
    Draw(newest, Pair(d, a.bytShowRbdRewardCurveMeasure == 1 && d.intRewardShown > 3), lineWidth);
    newest.setVisible(true);
    // Every result text other than these two, an unknown one included, gets lngPlotColor1.
    const bool notGood = d.strResult == QLatin1String("NIT") || d.strResult == QLatin1String("NIO");
    newest.setLineColor(notGood ? a.lngPlotColor2 : a.lngPlotColor1);
}

// Takes both maxima before the minima, unlike SetZoomFields, which takes minimum and maximum axis
// by axis; swapped arguments would still compile.
void ApplyAxes(CWGraph& graph, double xMax, double yMax, double xMin, double yMin)
{
    CWAxes& axes = graph.Axes();
    axes.Item(1).setMaximum(xMax);
    axes.Item(2).setMaximum(yMax);
    axes.Item(1).setMinimum(xMin);
    axes.Item(2).setMinimum(yMin);
}

void ScaleByWindowRules(QWidget* form, CWGraph& graph, CurveWindowKind kind, int16_t autoscale,
                        const CycleRecord& record)
{
    switch (kind) {
    case CurveWindowKind::Meas:
        // The measurement window is scaled automatically whatever the autoscale argument says.
        fkt_MeasureGetAndSetAutoscale(graph, kVbTrue, record);
        break;
    case CurveWindowKind::CurveMeas:
        // The option buttons alone decide here and autoscale is ignored. With neither of the two
        // checked, the zoom fields give the range.
        if (IsButtonChecked(form, QStringLiteral("optZoomAuto"))) {
            fkt_MeasureGetAndSetAutoscale(graph, kVbTrue, record);
        } else if (IsButtonChecked(form, QStringLiteral("optZoomTarventis"))) {
            const CurveMeasState& c = curveMeasState();
            ApplyAxes(graph, c.sngScalXMax, c.sngScalYMax, c.sngScalXMin, c.sngScalYMin);
        } else {
            SetAxesFromZoomFields(form, graph);
        }
        break;
    case CurveWindowKind::Hk:
    case CurveWindowKind::Program:
    case CurveWindowKind::Measdata:
    case CurveWindowKind::Protocol:
        if (autoscale == kVbTrue || IsButtonChecked(form, QStringLiteral("optAutozoom"))) {
            fkt_MeasureGetAndSetAutoscale(graph, kVbTrue, record);
        } else {
            fkt_MeasureCheckZoomMinMax(form);
            SetAxesFromZoomFields(form, graph);
        }
        break;
    case CurveWindowKind::None:
    case CurveWindowKind::GraphCopy:  // never a scaling's rules
        break;
    }
}

void ShowAxesInZoomFields(QWidget* form, CWGraph& graph, CurveWindowKind kind, int16_t autoscale)
{
    // The stored protocol zoom replaces the limits that the window rules may just have set. Any
    // autoscale other than 0 counts here, whereas those rules take only -1 as a request.
    if (kind == CurveWindowKind::Protocol && autoscale != 0) {
        const ProtocolZoom& z = protocolZoom();
        CWAxes& axes = graph.Axes();
        axes.Item(1).setMinimum(z.sngXmin);
        axes.Item(1).setMaximum(z.sngXmax);
        axes.Item(2).setMinimum(z.sngYmin);
        axes.Item(2).setMaximum(z.sngYmax);
        SetZoomFields(form, z.sngXmin, z.sngXmax, z.sngYmin, z.sngYmax);
        return;
    }
    const CWAxes& axes = graph.Axes();
    SetZoomFields(form, axes.Item(1).Minimum(), axes.Item(1).Maximum(), axes.Item(2).Minimum(),
                  axes.Item(2).Maximum());
}

void MarkNotGoodEnvelopePoint(CWGraph& graph, const CycleRecord& record)
{
    const MeasCycleData& d = record.cycle;
    // While the protocol viewer is open, a cycle without this result leaves the marker alone,
    // because fkt_MeasureShowCurveMeasure has already hidden it before drawing. In the other case
    // it is hidden here.
    if (d.strEnvelopeResult == QLatin1String("NIO") && record.program.HSTA == 1)
        sub_MeasureShowNioMarker(graph, kVbTrue, FourFigures(d.sngEnvelopeNio1), FourFigures(d.sngEnvelopeNio2));
    else if (!IsCurveWindowOpen(CurveWindowKind::Protocol))
        sub_MeasureShowNioMarker(graph, kVbFalse, 0.0F, 0.0F);
}

// Set again at each scaling, so changed colour settings reach a graph that already exists.
void ApplyColours(CWGraph& graph)
{
    const AppSettings& a = appSettings();
    graph.Cursors().Item(1).setColor(a.lngCursorColor1);
    graph.setPlotAreaColor(a.lngBackgroundColor1);
    for (int32_t axis = 1; axis <= 2; ++axis) {
        graph.Axes().Item(axis).setMajorGridColor(a.lngGridColor1);
        graph.Axes().Item(axis).setMinorGridColor(a.lngGridColor1);
    }
}

}  // namespace

int16_t fkt_MeasureShowCurveMeasure(QWidget* form, CWGraph& graph, int16_t autoscale, int16_t station)
{
    return fkt_MeasureShowCurveMeasure(form, graph, autoscale, station, CurrentCycleRecord());
}

int16_t fkt_MeasureShowCurveMeasure(QWidget* form, CWGraph& graph, int16_t autoscale, int16_t station,
                                    const CycleRecord& record)
{
    // The result is -1 after a trapped error and 1 otherwise, even when no branch below applied
    // and nothing was drawn.
    return TrapErrors("fkt_MeasureShowCurveMeasure", int16_t(-1), [&] {
        const MeasCycleData& d = record.cycle;
        const double lineWidth = PresentationPlotsLineWidth();
        // The first open window in this order wins. While the teach-in window or a viewer is open,
        // a cycle is therefore not added to the station ring, even if the measurement window is
        // open too.
        if (IsCurveWindowOpen(CurveWindowKind::CurveMeas)) {
            DrawTeachIn(graph, lineWidth, d);
        } else if (IsCurveWindowOpen(CurveWindowKind::Protocol)) {
            sub_MeasureShowNioMarker(graph, kVbFalse, 0.0F, 0.0F);
            DrawViewer(graph, lineWidth, d);
        } else if (IsCurveWindowOpen(CurveWindowKind::Measdata)) {
            DrawViewer(graph, lineWidth, d);
        } else if (IsCurveWindowOpen(CurveWindowKind::Meas) && d.sngCurveX.uboundOrZero() >= 2 && d.sngCurveY.uboundOrZero() >= 2
                   && d.intPointCount >= 4) {
            // Reached only with at least 4 points and both arrays filled to index 2, so a shorter
            // cycle neither moves the ring on nor replaces the newest curve.
            DrawStationRing(graph, station, lineWidth, d);
        }
        // While ProtocolViewerBundles() holds, the scaling is left out and only the axis captions
        // follow the drawn curve.
        if (!ProtocolViewerBundles())
            fkt_MeasureShowAndScaleGraphic(form, graph, autoscale, 0, record);
        graph.Axes().Item(1).setCaption(d.strUnitX);
        graph.Axes().Item(2).setCaption(d.strUnitY);
        return int16_t(1);
    });
}

// Has no error trap and touches neither axes nor captions; an error reaches the caller.
void sub_MeasureShowViewerCurve(CWGraph& graph) { DrawViewer(graph, PresentationPlotsLineWidth(), measCycleData()); }

void fkt_MeasureShowAndScaleGraphic(QWidget* form, CWGraph& graph, int16_t autoscale, int16_t keepAxes)
{
    fkt_MeasureShowAndScaleGraphic(form, graph, autoscale, keepAxes, CurrentCycleRecord());
}

void fkt_MeasureShowAndScaleGraphic(QWidget* form, CWGraph& graph, int16_t autoscale, int16_t keepAxes,
                                    const CycleRecord& record)
{
    GraphScaleState& s = graphScaleState();
    // A call that arrives while scaling runs is dropped, not queued. SetZoomFields below can cause
    // one when a viewer's ValueChanged handler scales the graph.
    if (s.bolScalingBusy)
        return;
    s.bolScalingBusy = true;
    TrapErrorsVoid("fkt_MeasureShowAndScaleGraphic", [&] {
        const CurveWindowKind kind = ScalingWindowKind();
        if (keepAxes == 0)
            ScaleByWindowRules(form, graph, kind, autoscale, record);
        const bool protocol = IsCurveWindowOpen(CurveWindowKind::Protocol);
        const bool measdata = IsCurveWindowOpen(CurveWindowKind::Measdata);
        // The envelope editor and the measurement window are not in this list, so on their own
        // they get no axis values written into zoom fields.
        if (measdata || protocol || IsCurveWindowOpen(CurveWindowKind::Program) || IsCurveWindowOpen(CurveWindowKind::CurveMeas)) {
            ShowAxesInZoomFields(form, graph, kind, autoscale);
            if (protocol || measdata)
                MarkNotGoodEnvelopePoint(graph, record);
        }
        ApplyColours(graph);
    });
    // Cleared after a failure too, so that the next change can scale again.
    s.bolScalingBusy = false;
}

int16_t fkt_MeasureIsDataWindowOpen() { return fkt_MeasureIsDataWindowOpen(envelopeEditState()); }

int16_t fkt_MeasureIsDataWindowOpen(const EnvelopeEditState& envelope)
{
    // An open window is not enough: the result is -1 only if the trend band is shown as well,
    // otherwise 0.
    const bool dataWindow = IsCurveWindowOpen(CurveWindowKind::Protocol) || IsCurveWindowOpen(CurveWindowKind::Measdata) || IsCurveWindowOpen(CurveWindowKind::Meas);
    return static_cast<int16_t>(dataWindow && envelope.intHkTrendBandShown == kVbTrue ? kVbTrue : kVbFalse);
}

void sub_MeasureShowNoCycle(CWGraph& graph)
{
    // Comes first, so that the arrays sized below belong to the emptied cycle.
    resetMeasCycleData();
    MeasCycleData& cycle = measCycleData();
    cycle.sngCurveX.redim(1);
    cycle.sngCurveY.redim(1);
    cycle.intRawX.redim(1);
    cycle.intRawY.redim(1);
    sub_DataResetProgramVars();
    // Only the points of plot 10 go; its visibility, the other plots and the axes stay. The plot
    // has to exist already.
    graph.Plots().Item(10).ClearData();
}

}  // namespace tormelle
