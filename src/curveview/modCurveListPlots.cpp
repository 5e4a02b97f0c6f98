/*
 * Draws the entries of the curve list into a graph and marks the picked one. A pick runs over the
 * whole list: the picked entry goes through the shared cycle data into its own plot and the
 * highlight plot, while the others only have their look reset. The style routine repeats
 * visibility and line width without loading or drawing points. Both rely on the same numbering, in
 * which the highlight plot follows the last entry and so moves when the list grows or shrinks.
 */
#include "curveview/modCurveListPlots.h"

#include "evaluation/modCurveListCycle.h"
#include "graph/CWGraph.h"
#include "curveview/modCurveWindows.h"
#include "curveview/modDataGraph.h"
#include "records/AppSettings.h"
#include "records/CurveList.h"
#include "records/MeasCycleData.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormControls.h"

#include <QApplication>
#include <QLineEdit>
#include <algorithm>
#include <vector>

namespace tormelle {

namespace {

/// The plot of list entry k.
int32_t EntryPlot(int32_t entry) { return entry + kPreparedPlotCount - 1; }

void SetColour(CWPlot& plot, int32_t colour)
{
    plot.setLineColor(colour);
    plot.setPointColor(colour);
}

/// The first `count` points of an array followed by the first `more` points of a second.
std::vector<float> Joined(const PointArray<float>& first, int32_t count, const PointArray<float>& second,
                          int32_t more)
{
    std::vector<float> values;
    // Negative counts are taken as 0, since a negative sum cast to size_t would ask for an
    // enormous reservation.
    values.reserve(static_cast<size_t>(std::max(0, count) + std::max(0, more)));
    // PointArray is read from index 1, so both loops include their upper bound.
    for (int32_t i = 1; i <= count; ++i)
        values.push_back(first(i));
    for (int32_t i = 1; i <= more; ++i)
        values.push_back(second(i));
    return values;
}

/// The wait cursor for the lifetime of the scope.
class WaitCursor {
public:
    // Qt stacks override cursors, so each set needs one restore; the destructor does it even when
    // an error leaves the scope early.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

void DrawPicked(int16_t entry, QWidget* target, CWGraph& graph, double lineWidth)
{
    const AppSettings& a = appSettings();
    CurveList& list = curveList();
    // This has to come before any read of the cycle data, because the points, the returning part
    // and the result text used below are those of the entry copied here.
    fkt_FormatMeasvaluesCopyToArrays(entry, true);
    const MeasCycleData& d = measCycleData();
    const bool selected = list.arrSelected(entry) != 0;
    CWPlot& plot = graph.Plots().Item(EntryPlot(entry));
    // With 200 forward and 4 returning points the entry's plot gets 204 points in one line; with 3
    // returning points it gets the forward arrays alone.
    if (a.bytShowRbdRewardCurveTeachin == 1 && d.intRewardCount > 3) {
        const int32_t count = list.arrCount(entry);
        plot.PlotXvsY(Joined(d.sngCurveX, count, d.sngRewardX, d.intRewardCount),
                      Joined(d.sngCurveY, count, d.sngRewardY, d.intRewardCount));
    } else {
        plot.PlotXvsY(d.sngCurveX.values(), d.sngCurveY.values());
    }
    plot.setVisible(selected);
    // The highlight is addressed as the entry one past the end: with 5 entries it is plot 15.
    CWPlot& highlight = graph.Plots().Item(EntryPlot(list.intCurveCount + 1));
    highlight.setLineWidth(lineWidth);
    highlight.PlotXvsY(d.sngCurveX.values(), d.sngCurveY.values());
    highlight.setVisible(selected);
    QWidget* teachIn = OpenCurveWindow(CurveWindowKind::CurveMeas);
    if (teachIn && teachIn == target)
        FormControl<QLineEdit>(target, QStringLiteral("txtCurveDescription"))->setText(list.arrDescript(entry));
    // -1 means no colour was chosen; 0 is a valid colour, hence the test for >= 0 below. A result
    // with neither prefix leaves both plots in the colour they had.
    int32_t colour = -1;
    if (d.strResult.startsWith(QLatin1String("IO")))
        colour = a.lngPlotColor1;
    else if (d.strResult.startsWith(QLatin1String("NI")))
        colour = a.lngPlotColor2;
    if (colour >= 0) {
        SetColour(plot, colour);
        SetColour(highlight, colour);
    }
}

}  // namespace

// If curve matches no entry, for example 0, every entry is treated as not picked and the highlight
// plot keeps its former content.
void fkt_CurveMeasClicklvwCurveItem(int16_t curve, QWidget* target)
{
    TrapErrorsVoid("fkt_CurveMeasClicklvwCurveItem", [&] {
        CWGraph& graph = *FormControl<CWGraph>(target, QStringLiteral("graph"));
        // Read once before the loop, because each call goes to the registry settings.
        const double lineWidth = PresentationPlotsLineWidth();
        {
            WaitCursor wait;
            const CurveList& list = curveList();
            for (int16_t entry = 1; entry <= list.intCurveCount; ++entry) {
                if (entry == curve) {
                    DrawPicked(entry, target, graph, lineWidth);
                } else {
                    CWPlot& plot = graph.Plots().Item(EntryPlot(entry));
                    plot.setLineWidth(lineWidth);
                    plot.setVisible(list.arrSelected(entry) != 0);
                    // Takes back the result colour an entry received while it was the picked one.
                    SetColour(plot, appSettings().lngPlotColor3);
                }
            }
        }
        if (IsCurveWindowOpen(CurveWindowKind::CurveMeas))
            for (int32_t p = 1; p < kPreparedPlotCount; ++p)
                graph.Plots().Item(p).setVisible(false);
    });
}

void sub_CurveMeasSetPlotStyle(CWGraph& graph)
{
    TrapErrorsVoid(
        "sub_CurveMeasSetPlotStyle",
        [&] {
            CWPlots& plots = graph.Plots();
            // Entry 1 is plot 10, so a graph with entries and a highlight has at least 11 plots;
            // with 10 or fewer there is nothing to style.
            if (plots.Count() <= kPreparedPlotCount)
                return;
            const CurveList& list = curveList();
            for (int32_t entry = 1; entry <= list.intCurveCount; ++entry)
                plots.Item(EntryPlot(entry)).setVisible(list.arrSelected(entry) != 0);
            CWPlot& highlight = plots.Item(EntryPlot(list.intCurveCount + 1));
            // The highlight has no selection of its own and follows the current curve; its points
            // and colour stay as the last pick left them.
            highlight.setVisible(list.arrSelected(list.intCurrentCurve) != 0);
            highlight.setLineWidth(PresentationPlotsLineWidth());
        },
        SilentTrap());
}

}  // namespace tormelle
