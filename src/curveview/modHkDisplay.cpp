/*
 * Puts the envelope, trend and reference curves from the envelope state onto fixed plots of a
 * graph and takes them off again. Each band procedure tests its condition and hands its plots to
 * ShowGroup or HideGroup, which also keep the group's shown flag. The full redraw goes through the
 * groups by the window's check boxes, each group trapping its own errors, and rescales the graph
 * at the end. Enabling the check boxes is a separate step that redraws nothing.
 */
#include "curveview/modHkDisplay.h"

#include "evaluation/modHkReference.h"
#include "graph/CWGraph.h"
#include "curveview/modCurveWindows.h"
#include "curveview/modDataGraph.h"
#include "curveview/modMeasureGraph.h"
#include "records/AppSettings.h"
#include "records/CurveList.h"
#include "records/EnvelopeEditState.h"
#include "records/ProgramModel.h"
#include "settings/modRegistry.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormControls.h"

#include <QCheckBox>
#include <initializer_list>

namespace tormelle {

namespace {

/// Fill values of the band procedures: 1 fills towards the partner plot.
constexpr uint8_t kFillOn = 1;

/// One plot of a group: its number, its fill partner (0 none) and its points.
struct GroupPlot {
    int32_t plot;
    int32_t partner;
    // The points are referred to, not copied, so the arrays have to outlive the ShowGroup call.
    const PointArray<float>& x;
    const PointArray<float>& y;
};

/// Styles and shows the plots of one group in one colour; withFill is false for the curves that
/// take no fill step. The shown flag is set only once every plot is visible.
void ShowGroup(CWGraph& graph, std::initializer_list<GroupPlot> group, int32_t colour, bool withFill, uint8_t fill,
               int16_t& shownFlag)
{
    CWPlots& plots = graph.Plots();
    for (const GroupPlot& g : group) {
        plots.Item(g.plot).setLineColor(colour);
        plots.Item(g.plot).setPointColor(colour);
    }
    // Without this step the plots keep whatever fill settings they had before.
    if (withFill) {
        for (const GroupPlot& g : group) {
            CWPlot& p = plots.Item(g.plot);
            // Every value other than 1 turns the fill off, not just 0.
            if (fill == kFillOn) {
                p.setFillToBase(true);
                p.setBasePlot(g.partner);
                p.setFillColor(colour);
            } else {
                p.setFillToBase(false);
            }
        }
    }
    // Any stored text other than "0" turns the point marks on.
    const bool points = fkt_RegistryGetSetting(QStringLiteral("PresentationEnvelopePlotsLineStyle"),
                                               QStringLiteral("0"))
        != QLatin1String("0");
    for (const GroupPlot& g : group) {
        CWPlot& p = plots.Item(g.plot);
        p.setLineStyle(kLineSolid);
        if (points) {
            p.setPointStyle(appPaths().intPlotPointStyle);
            // Overrides the group colour given to the points above; with the marks off, the group
            // colour stays.
            p.setPointColor(0);
        } else {
            p.setPointStyle(kPointStyleNone);
        }
    }
    for (const GroupPlot& g : group)
        plots.Item(g.plot).PlotXvsY(g.x.values(), g.y.values());
    const double lineWidth = PresentationPlotsLineWidth();
    for (const GroupPlot& g : group)
        plots.Item(g.plot).setLineWidth(lineWidth);
    // Shown only after the whole group has its style, points and width, so a plot hidden until now
    // does not appear with old points.
    for (const GroupPlot& g : group)
        plots.Item(g.plot).setVisible(true);
    shownFlag = kVbTrue;
}

// Only the visibility changes; points and styles stay in the plots. The flag falls after the last
// plot is hidden, so an error on the way leaves it as it was.
void HideGroup(CWGraph& graph, std::initializer_list<int32_t> group, int16_t& shownFlag)
{
    for (int32_t plot : group)
        graph.Plots().Item(plot).setVisible(false);
    shownFlag = kVbFalse;
}

/// The "\Settings" value "PresentationEnvelopeFillBase" (default "1") as a byte; a text that is no
/// byte raises the conversion's error.
uint8_t EnvelopeFillBase()
{
    // The redraw calls this inside its own error trap, so a failed conversion ends the redraw
    // there: the groups still to come and the rescaling are skipped.
    return CByte(fkt_RegistryGetSetting(QStringLiteral("PresentationEnvelopeFillBase"), QStringLiteral("1")));
}

/// A band procedure: fkt_HkShowHuellkurve or sub_HkShowTrendkurve.
using BandDisplay = void (*)(CWGraph& graph, int16_t show, uint8_t fill);

// True only if a window of this kind is open and it is the very window handed over; another
// window's redraw gives false even while the kind is open.
bool IsWindow(QWidget* window, CurveWindowKind kind)
{
    QWidget* loaded = OpenCurveWindow(kind);
    return loaded && loaded == window;
}

}  // namespace

void fkt_HkShowHuellkurve(CWGraph& graph, int16_t show, uint8_t fill)
{
    fkt_HkShowHuellkurve(graph, show, fill, envelopeEditState());
}

void fkt_HkShowHuellkurve(CWGraph& graph, int16_t show, uint8_t fill, EnvelopeEditState& hk)
{
    TrapErrorsVoid("fkt_HkShowHuellkurve", [&] {
        // Without a computed band a request to show hides the plots as well, so a band drawn
        // earlier does not stay on the graph.
        if (show == 0 || hk.intHkBandValid == 0) {
            HideGroup(graph, {5, 6}, hk.intHkBandShown);
            return;
        }
        ShowGroup(graph, {{5, 6, hk.sngHkPlotX, hk.sngHkPlotLow}, {6, 5, hk.sngHkPlotX, hk.sngHkPlotHigh}},
                  appSettings().lngEnvelopeColor, true, fill, hk.intHkBandShown);
    });
}

void sub_HkShowTrendkurve(CWGraph& graph, int16_t show, uint8_t fill)
{
    sub_HkShowTrendkurve(graph, show, fill, envelopeEditState());
}

// Plots 3 and 4 repeat the envelope curves of plots 5 and 6 in the trend colour. The trend band
// therefore has its own fill partners and does not depend on the envelope group being shown.
void sub_HkShowTrendkurve(CWGraph& graph, int16_t show, uint8_t fill, EnvelopeEditState& hk)
{
    TrapErrorsVoid("sub_HkShowTrendkurve", [&] {
        if (show == 0 || hk.intHkTrendBandValid == 0) {
            HideGroup(graph, {1, 2, 3, 4}, hk.intHkTrendBandShown);
            return;
        }
        // Each trend curve is filled towards the envelope curve on its side, from both sides.
        ShowGroup(graph,
                  {{1, 3, hk.sngHkTrendPlotX, hk.sngHkTrendPlotLow},
                   {2, 4, hk.sngHkTrendPlotX, hk.sngHkTrendPlotHigh},
                   {3, 1, hk.sngHkPlotX, hk.sngHkPlotLow},
                   {4, 2, hk.sngHkPlotX, hk.sngHkPlotHigh}},
                  appSettings().lngTrendCurveColor, true, fill, hk.intHkTrendBandShown);
    });
}

void fkt_HkShowReferenceCurve(CWGraph& graph, int16_t show)
{
    TrapErrorsVoid("fkt_HkShowReferenceCurve", [&] {
        fkt_HkMinMaxReference();
        EnvelopeEditState& hk = envelopeEditState();
        // Unlike the bands, no valid flag is tested here. A caller has to look at intHkRefValid
        // first, as the redraw does.
        if (show == 0) {
            HideGroup(graph, {9}, hk.intHkRefShown);
            return;
        }
        // Partner 0 is not used, because the fill step is switched off for this single curve.
        ShowGroup(graph, {{9, 0, hk.sngHkRefX, hk.sngHkTrendY}}, appSettings().lngReferenceCurveColor, false, 0,
                  hk.intHkRefShown);
    });
}

void fkt_HkShowMinMaxReferenceCurves(CWGraph& graph, int16_t show, uint8_t fill)
{
    TrapErrorsVoid("fkt_HkShowMinMaxReferenceCurves", [&] {
        // Each of the two reference procedures updates the range itself, so either can be called
        // alone; a full redraw does it twice.
        fkt_HkMinMaxReference();
        EnvelopeEditState& hk = envelopeEditState();
        if (show == 0) {
            HideGroup(graph, {7, 8}, hk.intHkRefMinMaxShown);
            return;
        }
        ShowGroup(graph, {{7, 8, hk.sngHkRefX, hk.sngHkRefMin}, {8, 7, hk.sngHkRefX, hk.sngHkRefMax}},
                  appSettings().lngReferenceCurveColorMinMax, true, fill, hk.intHkRefMinMaxShown);
    });
}

void sub_HkShowCurveListPlots(CWGraph& graph, int16_t show)
{
    const bool editor = IsCurveWindowOpen(CurveWindowKind::Hk);
    CWPlots& plots = graph.Plots();
    // This only recognises a graph without list plots. Beyond it, every plot up to 10 +
    // intCurveCount has to exist, since the loop and the last step address them by number.
    if (plots.Count() <= kPreparedPlotCount)
        return;
    const CurveList& list = curveList();
    const int32_t count = list.intCurveCount;
    const int32_t colour = appSettings().lngPlotColor3;
    // Plot 9 + k shows list entry k; plot 10 + count is the editor's drawing plot.
    for (int32_t p = kPreparedPlotCount; p <= count + kPreparedPlotCount; ++p) {
        CWPlot& plot = plots.Item(p);
        plot.setVisible(show != 0);
        if (editor) {
            // With 3 list entries p runs from 10 to 13: plots 10 to 12 give entries 1 to 3, and
            // plot 13 gives 4, which lies past the list and is not looked up in arrSelected.
            const int32_t entry = p - (kPreparedPlotCount - 1);
            if (entry <= count && list.arrSelected(entry) == 0)
                plot.setVisible(false);
            plot.setLineColor(colour);
            plot.setPointColor(colour);
        }
    }
    // Has to follow the loop, which shows this plot together with those of the list.
    if (show == 0 || editor)
        plots.Item(count + kPreparedPlotCount).setVisible(false);
}

void sub_HkKurvenAnzeigenUndAktualisieren(QWidget* window)
{
    TrapErrorsVoid("sub_HkKurvenAnzeigenUndAktualisieren", [&] {
        CWGraph& graph = *FormControl<CWGraph>(window, QStringLiteral("graph"));
        if (graph.Plots().Count() < kPreparedPlotCount)
            return;
        const EnvelopeEditState& hk = envelopeEditState();
        const auto checked = [window](const char* name) { return IsButtonChecked(window, QLatin1String(name)); };

        const bool reference = hk.intHkRefValid == kVbTrue && checked("chkRefCurveOn");
        fkt_HkShowReferenceCurve(graph, static_cast<int16_t>(reference ? kVbTrue : kVbFalse));

        // A group is shown when its data exist and its box is checked (the box is read only then).
        if (hk.intHkRefValid == kVbTrue && checked("chkRefMinMaxCurveOn")) {
            // Only the envelope editor with its editing off fills the reference band.
            const bool fills = IsWindow(window, CurveWindowKind::Hk) && checked("optEditOff");
            fkt_HkShowMinMaxReferenceCurves(graph, kVbTrue, fills ? EnvelopeFillBase() : uint8_t(0));
        } else {
            fkt_HkShowMinMaxReferenceCurves(graph, kVbFalse, 0);
        }
        const auto showBand = [&](BandDisplay show, int16_t valid, const char* box) {
            if (valid == kVbTrue && checked(box))
                show(graph, kVbTrue, EnvelopeFillBase());
            else
                show(graph, kVbFalse, 0);
        };
        showBand(fkt_HkShowHuellkurve, hk.intHkBandValid, "chkHkCurveOn");
        showBand(sub_HkShowTrendkurve, hk.intHkTrendBandValid, "chkTrendCurveOn");

        // In any other window the curve-list plots are left as they are.
        if (IsWindow(window, CurveWindowKind::Hk))
            sub_HkShowCurveListPlots(graph, static_cast<int16_t>(checked("chkMeasCurveOn") ? kVbTrue : kVbFalse));
        if (IsWindow(window, CurveWindowKind::Program) && curveList().intCurveCount < 1)
            graph.Plots().Item(kPreparedPlotCount).setVisible(false);
        // Neither autoscaling nor kept axes are asked for, so the window's own zoom choice decides
        // between an automatic range and the zoom fields.
        fkt_MeasureShowAndScaleGraphic(window, graph, 0, 0);
    });
}

void sub_HkAktuellenHkModusAnzeigen(QWidget* window)
{
    TrapErrorsVoid("sub_HkAktuellenHkModusAnzeigen", [&] {
        const EnvelopeEditState& hk = envelopeEditState();
        const auto enable = [window](const char* name, bool enabled) {
            // A window without one of the boxes raises error 438, and the boxes after it keep
            // their state.
            FormControl<QCheckBox>(window, QLatin1String(name))->setEnabled(enabled);
        };
        // This box goes by the program, not by intHkRefValid, so it can be enabled before
        // reference data exist; the redraw still keeps the curve hidden until they do.
        enable("chkRefCurveOn", programModel().HSTA == 1);
        enable("chkRefMinMaxCurveOn", hk.intHkRefValid == kVbTrue);
        enable("chkHkCurveOn", hk.intHkBandValid == kVbTrue);
        enable("chkTrendCurveOn", hk.intHkTrendBandValid == kVbTrue);
    });
}

}  // namespace tormelle
