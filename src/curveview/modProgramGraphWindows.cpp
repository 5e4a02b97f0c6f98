/*
 * Transfers the evaluation windows of a program onto the annotations of a graph, with look and
 * position kept apart. fkt_ProgramSetWindowActive changes styles, colours and caption text, and
 * fkt_ProgramSetAnnotationAndCaptionFromVar places the corners and the caption, so showing a
 * window takes both. fkt_ProgramSetFtreWindow handles look and position together for the two trend
 * lines. The overloads without a program pass on programModel().
 */
#include "curveview/modProgramGraphWindows.h"

#include "graph/CWGraph.h"
#include "curveview/modCurveWindows.h"
#include "curveview/modDataGraph.h"
#include "records/AppSettings.h"
#include "records/ProgramModel.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormControls.h"

#include <vector>

namespace tormelle {

namespace {

/// The index of window windowNo in the program's window fields; error 9 outside 1 to 3.
int WindowIndex(int16_t windowNo)
{
    if (windowNo < 1 || windowNo > kMeasWindowCount)
        RaiseRuntimeError(kErrSubscript);
    return windowNo - 1;
}

/// A trend line: a two-point line across the window's X range at one Y.
void DrawTrendLine(CWAnnotation& line, float xMin, float xMax, float y)
{
    const double x0 = SngToDblAsShown(xMin);
    const double x1 = SngToDblAsShown(xMax);
    const double at = SngToDblAsShown(y);
    line.Caption().SetPosition(x1, at);
    line.Shape().SetCoordinates({x0, x1}, {at, at});
}

// An unfilled polyline in axis coordinates, so the two points DrawTrendLine hands over are read in
// the units of the axes.
void StyleTrendLine(CWAnnotation& line, int32_t colour)
{
    line.Shape().setType(kShapePolyline);
    line.Shape().setFillVisible(false);
    line.Shape().setLineColor(colour);
    line.Shape().setLineStyle(kLineDashDotDot);
    line.setEnabled(false);
    line.setCoordinateKind(kCoordAxis);
}

}  // namespace

void fkt_ProgramSetWindowActive(QWidget* window, int16_t windowNo, uint8_t state)
{
    TrapErrorsVoid("fkt_ProgramSetWindowActive", [&] {
        // Called for its check alone. Without it, number 4 would restyle annotation 4, which is
        // the lower trend line of window 1.
        WindowIndex(windowNo);
        CWAnnotation& a = FormControl<CWGraph>(window, QStringLiteral("graph"))->Annotations().Item(windowNo);
        if (state != kWindowHidden && state != kWindowShown && state != kWindowSelected)
            return;
        const bool on = state != kWindowHidden;
        const bool selected = state == kWindowSelected;
        const int32_t colour = selected ? kSelectedWindowColor : appSettings().lngWindowColor1;
        a.Shape().setLineStyle(on ? kLineSolid : kLineNone);
        a.setEnabled(selected);
        a.Shape().setLineColor(colour);
        // A hidden window gets an empty caption, a shown one its number, for example " 2>".
        a.Caption().setText(on ? QStringLiteral(" %1>").arg(windowNo) : QString());
        a.Caption().setColor(colour);
        a.Arrow().setColor(colour);
        a.Arrow().setLineStyle(on ? kLineSolid : kLineNone);
        a.Arrow().setVisible(selected);
    });
}

void fkt_ProgramSetAnnotationAndCaptionFromVar(CWGraph& graph, int16_t windowNo)
{
    fkt_ProgramSetAnnotationAndCaptionFromVar(graph, windowNo, programModel());
}

void fkt_ProgramSetAnnotationAndCaptionFromVar(CWGraph& graph, int16_t windowNo, const ProgramModel& program)
{
    TrapErrorsVoid("fkt_ProgramSetAnnotationAndCaptionFromVar", [&] {
        CWAnnotations& annotations = graph.Annotations();
        // This test comes before the number check: window 3 on a graph with two annotations is
        // skipped quietly, while window 0 passes here and raises error 9 in WindowIndex.
        if (annotations.Count() < windowNo)
            return;
        const int w = WindowIndex(windowNo);
        CWAnnotation& a = annotations.Item(windowNo);
        a.setCoordinateKind(kCoordAxis);
        // FGRZ1 and FGRZ2 are the X limits, FGRZ3 and FGRZ4 the Y limits. Limits 10, 20, 1, 5 give
        // the corners (10, 1) and (20, 5) and the caption at (20, 1).
        const std::vector<double> x{SngToDblAsShown(program.Windows[w].FGRZ1), SngToDblAsShown(program.Windows[w].FGRZ2)};
        const std::vector<double> y{SngToDblAsShown(program.Windows[w].FGRZ3), SngToDblAsShown(program.Windows[w].FGRZ4)};
        a.Caption().SetPosition(x[1], y[0]);
        a.Shape().SetCoordinates(x, y);
    });
}

void fkt_ProgramSetFtreWindow(CWGraph& graph, int16_t windowNo, int16_t show)
{
    fkt_ProgramSetFtreWindow(graph, windowNo, show, programModel());
}

void fkt_ProgramSetFtreWindow(CWGraph& graph, int16_t windowNo, int16_t show, const ProgramModel& program)
{
    TrapErrorsVoid("fkt_ProgramSetFtreWindow", [&] {
        CWAnnotations& annotations = graph.Annotations();
        if (annotations.Count() < kPreparedAnnotationCount)
            return;
        const int w = WindowIndex(windowNo);
        CWAnnotation& lower = annotations.Item(windowNo + 3);
        CWAnnotation& upper = annotations.Item(windowNo + 6);
        // Hiding comes before the type test, so the lines of a window that has meanwhile been set
        // to "AUS" can still be removed.
        if (show == 0) {
            for (CWAnnotation* line : {&lower, &upper}) {
                line->Shape().setLineStyle(kLineNone);
                line->setEnabled(false);
            }
            return;
        }
        if (program.Windows[w].FTYP == QLatin1String("AUS"))
            return;
        const int32_t colour = appSettings().lngWindowColor1;
        StyleTrendLine(lower, colour);
        StyleTrendLine(upper, colour);
        // TDEY belongs to the whole program and widens the band on both sides: with FTRE1 5, FTRE2
        // 7 and TDEY 0.5 the lines lie at 4.5 and 7.5.
        DrawTrendLine(lower, program.Windows[w].FGRZ1, program.Windows[w].FGRZ2, program.Windows[w].FTRE1 - program.TDEY);
        DrawTrendLine(upper, program.Windows[w].FGRZ1, program.Windows[w].FGRZ2, program.TDEY + program.Windows[w].FTRE2);
    });
}

}  // namespace tormelle
