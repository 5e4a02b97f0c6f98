/*
 * Changes the axis ranges of a window's graph by one step and then passes the graph to
 * fkt_MeasureShowAndScaleGraphic. Both entries stop the repeat timer first and start it last, so
 * the next step comes a full interval after the redraw has ended.
 */
#include "curveview/modProgramGraphZoom.h"

#include "graph/CWGraph.h"
#include "curveview/modCurveWindows.h"
#include "curveview/modMeasureGraph.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modServices.h"
#include "toolbox/modEventPasses.h"

#include <QTimer>

namespace tormelle {

namespace {

QTimer* RepeatTimer(QWidget* window) { return FormControl<QTimer>(window, QStringLiteral("TimerButtonRepeat")); }
CWGraph& Graph(QWidget* window) { return *FormControl<CWGraph>(window, QStringLiteral("graph")); }

}  // namespace

void fkt_ProgramGraphZoom(uint8_t zoomOut, QWidget* window)
{
    TrapErrorsVoid("fkt_ProgramGraphZoom", [&] {
        // Leaves before the cursor or the timer has been touched, so nothing has to be restored.
        if (!ProcessPendingEventsKeeps(window))
            return;
        uiServices().setBusyCursor(true);
        QTimer* repeat = RepeatTimer(window);
        repeat->stop();
        CWGraph& graph = Graph(window);
        for (int32_t index : {1, 2}) {
            CWAxis& axis = graph.Axes().Item(index);
            // Both ends are read before either is set, so the step comes from the old span. A
            // range of 0 to 150 zooms in by 10 to 10 to 140; zooming out again moves by 130 / 15,
            // about 8.67, and does not quite restore it.
            const double minimum = axis.Minimum();
            const double maximum = axis.Maximum();
            const double step = (maximum - minimum) / kZoomStepDivisor;
            if (zoomOut != 0) {
                axis.setMinimum(minimum - step);
                axis.setMaximum(maximum + step);
            } else {
                axis.setMinimum(minimum + step);
                axis.setMaximum(maximum - step);
            }
        }
        fkt_MeasureShowAndScaleGraphic(window, graph, 0, -1);
        repeat->start();
        uiServices().setBusyCursor(false);
    });
}

void fkt_ProgramGraphUpDownLeftRight(uint8_t direction, QWidget* window)
{
    TrapErrorsVoid("fkt_ProgramGraphUpDownLeftRight", [&] {
        QTimer* repeat = RepeatTimer(window);
        repeat->stop();
        CWGraph& graph = Graph(window);
        // Axis 2 is Y and axis 1 is X; a direction above 3 also pans X, towards lower values.
        CWAxis& axis = graph.Axes().Item(direction <= 1 ? 2 : 1);
        // A setting of 0 or less is replaced by 15, which also keeps the division below from
        // dividing by zero. At 15, a span of 150 shifts by 10.
        const double twipsPerPixel = appPaths().dblTwipsPerPixel > 0 ? appPaths().dblTwipsPerPixel : 15.0;
        const double shift = (axis.Maximum() - axis.Minimum()) / twipsPerPixel;
        const double signedShift = direction == 0 || direction == 2 ? shift : -shift;
        // The end the shift moves away from goes first, so the range never turns over on the way.
        if (signedShift > 0) {
            axis.setMaximum(axis.Maximum() + signedShift);
            axis.setMinimum(axis.Minimum() + signedShift);
        } else {
            axis.setMinimum(axis.Minimum() + signedShift);
            axis.setMaximum(axis.Maximum() + signedShift);
        }
        fkt_MeasureShowAndScaleGraphic(window, graph, 0, -1);
        repeat->start();
    });
}

}  // namespace tormelle
