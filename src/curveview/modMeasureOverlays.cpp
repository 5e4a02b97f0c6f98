/*
 * Lays the evaluation windows and a cross marker over a curve graph, on the graph's own
 * annotations and plots, and keeps no state of its own. fkt_MeasureShowMeasData builds the window
 * annotations from a blank set; fkt_MeasureRefreshWindows then re-places them and sets their trend
 * lines, and fkt_MeasureSetWindowsOff blanks them again. Overloads without a program pass on
 * programModel(). The cross is sized from the axes as they stand, so the graph has to be scaled
 * before the marker is drawn.
 */
#include "curveview/modMeasureOverlays.h"

#include "graph/CWGraph.h"
#include "curveview/modCurveWindows.h"
#include "curveview/modDataGraph.h"
#include "cycledata/modMeasureRanges.h"
#include "curveview/modProgramGraphWindows.h"
#include "records/AppSettings.h"
#include "records/ProgramModel.h"
#include "toolbox/modErrorTrap.h"

#include <vector>

namespace tormelle {

namespace {

constexpr int32_t kMarkerPlotCount = 12;
constexpr int32_t kMarkerStroke1 = 11;
constexpr int32_t kMarkerStroke2 = 12;
constexpr int32_t kBlack = 0x000000;

/// No outline, no caption, no arrow: a cleared annotation draws nothing.
void ClearAnnotation(CWAnnotation& a)
{
    // Position and colours stay as they were, so showing the annotation again needs its widths,
    // line style and caption set anew.
    a.Shape().setLineWidth(0);
    a.Shape().setLineStyle(kLineNone);
    a.Caption().setText(QString());
    a.Arrow().setLineWidth(0);
}

void Stroke(CWPlot& plot, float x0, float y0, float x1, float y1)
{
    plot.PlotXvsY(std::vector<double>{SngToDblAsShown(x0), SngToDblAsShown(x1)},
                  std::vector<double>{SngToDblAsShown(y0), SngToDblAsShown(y1)});
    plot.setVisible(true);
    plot.setLineColor(kBlack);
    plot.setPointColor(kBlack);
    plot.setLineStyle(kLineDashDotDot);
}

}  // namespace

void sub_MeasureShowNioMarker(CWGraph& graph, int16_t show, float x, float y)
{
    CWPlots& plots = graph.Plots();
    while (plots.Count() < kMarkerPlotCount) {
        sub_DataAddGraphItem(graph);
        // Items count from 1, so the item at Count() is the plot just added; hiding it keeps an
        // unused plot out of the picture.
        plots.Item(plots.Count()).setVisible(false);
    }
    if (show != kVbTrue) {
        plots.Item(kMarkerStroke1).setVisible(false);
        plots.Item(kMarkerStroke2).setVisible(false);
        return;
    }
    const CWAxes& axes = graph.Axes();
    // With an X axis from 0 to 60 and a Y axis from 0 to 300, dx is 2 and dy is 10: a cross at
    // (20, 100) runs from (18, 110) to (22, 90) and from (22, 110) to (18, 90). A later change of
    // the axes does not resize it.
    const auto dx = static_cast<float>((axes.Item(1).Maximum() - axes.Item(1).Minimum()) / 30.0);
    const auto dy = static_cast<float>((axes.Item(2).Maximum() - axes.Item(2).Minimum()) / 30.0);
    Stroke(plots.Item(kMarkerStroke1), x - dx, y + dy, x + dx, y - dy);
    Stroke(plots.Item(kMarkerStroke2), x + dx, y + dy, x - dx, y - dy);
}

void fkt_MeasureShowMeasData(CWGraph& graph) { fkt_MeasureShowMeasData(graph, programModel()); }

void fkt_MeasureShowMeasData(CWGraph& graph, const ProgramModel& program)
{
    TrapErrorsVoid("fkt_MeasureShowMeasData", [&] {
        CWAnnotations& annotations = graph.Annotations();
        while (annotations.Count() < kPreparedAnnotationCount)
            annotations.Add();
        // Clearing all of them first means a window skipped below leaves nothing behind from an
        // earlier program.
        for (int32_t i = 1; i <= kPreparedAnnotationCount; ++i)
            ClearAnnotation(annotations.Item(i));
        const int32_t colour = appSettings().lngWindowColor1;
        for (int16_t n = 1; n <= kMeasWindowCount; ++n) {
            if (!IsWindowTypeOn(program.Windows[n - 1].FTYP))
                continue;
            CWAnnotation& a = annotations.Item(n);
            a.Caption().setText(QString::number(n) + QLatin1Char('>'));
            a.Shape().setLineColor(colour);
            a.Arrow().setColor(colour);
            a.Shape().setLineStyle(kLineSolid);
            a.Shape().setLineWidth(1);
            a.Arrow().setLineWidth(1);
            a.setEnabled(false);
            fkt_ProgramSetAnnotationAndCaptionFromVar(graph, n, program);
        }
    });
}

int16_t fkt_MeasureRefreshWindows(CWGraph& graph, int16_t trendBandFlag)
{
    return fkt_MeasureRefreshWindows(graph, trendBandFlag, programModel());
}

int16_t fkt_MeasureRefreshWindows(CWGraph& graph, int16_t trendBandFlag, const ProgramModel& program)
{
    return TrapErrors("fkt_MeasureRefreshWindows", int16_t(-1), [&] {
        // Window types are not tested here, and a failure part-way leaves the windows already
        // handled as refreshed.
        for (int16_t n = 1; n <= kMeasWindowCount; ++n) {
            fkt_ProgramSetAnnotationAndCaptionFromVar(graph, n, program);
            fkt_ProgramSetFtreWindow(graph, n, trendBandFlag, program);
        }
        return int16_t(1);
    });
}

int16_t fkt_MeasureSetWindowsOff(CWGraph& graph) { return fkt_MeasureSetWindowsOff(graph, programModel()); }

int16_t fkt_MeasureSetWindowsOff(CWGraph& graph, const ProgramModel& program)
{
    return TrapErrors("fkt_MeasureSetWindowsOff", int16_t(-1), [&] {
        for (int16_t n = 1; n <= kMeasWindowCount; ++n) {
            // A graph not yet prepared may hold fewer annotations; the trend lines are switched
            // off regardless.
            if (graph.Annotations().Count() >= n)
                ClearAnnotation(graph.Annotations().Item(n));
            fkt_ProgramSetFtreWindow(graph, n, 0, program);
        }
        return int16_t(1);
    });
}

}  // namespace tormelle
