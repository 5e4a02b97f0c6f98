/*
 * Turns mouse gestures, zoom choices and tab changes in a cycle viewer into calls on the graph and
 * on the panel and scaling routines. A press either sets the graph's track mode for a drag or acts
 * at once; the release then runs the scaling with the axes kept, so the dragged range reaches the
 * zoom fields. Pointer positions stay in twips until a read-out or a reference move converts them.
 * The mouse position and the repeat code belong to the viewer, which passes them in.
 */
#include "curveview/modCycleViewerGraph.h"

#include "curveview/modCycleDataPanels.h"
#include "curveview/modMeasureGraph.h"
#include "curveview/modProgramGraphZoom.h"
#include "curveview/modResultViewFillers.h"
#include "graph/CWGraphModel.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormControls.h"

#include <QEvent>
#include <QWidget>

namespace tormelle {

void CycleViewerGraphMouseMove(CWGraph& graph, double& mouseX, double& mouseY, int16_t button, int16_t shift, float x,
                               float y)
{
    // Stored before the test, so the position is also kept while a drag or a modifier key leaves
    // the pointer shape alone.
    mouseX = x;
    mouseY = y;
    if (shift == 0 && button != kMouseLeft)
        graph.setCursor(Qt::CrossCursor);
}

void CycleViewerGraphMouseDown(QWidget* viewer, CWGraph& graph, int16_t button, int16_t shift, int16_t& repeat,
                               double mouseX, double mouseY)
{
    if (shift == 0 && button == kMouseLeft) {
        graph.setTrackMode(kTrackPanXY);
        graph.setCursor(Qt::SizeAllCursor);
    } else if (shift == kCtrlKey && button == kMouseLeft) {
        graph.setCursor(Qt::ArrowCursor);
        graph.setTrackMode(kTrackZoomRectXY);
    } else if (shift == kShiftKey && (button == kMouseLeft || button == kMouseRight)) {
        graph.setCursor(Qt::WaitCursor);
        const bool in = button == kMouseLeft;
        repeat = in ? kRepeatZoomIn : kRepeatZoomOut;
        fkt_ProgramGraphZoom(in ? 0 : 1, viewer);
    } else if (shift == 0 && button == kMouseRight) {
        CWCursor& reference = graph.Cursors().Item(1);
        // The move below follows either toggle, so hiding the cursor also takes it, and
        // txtRefX/txtRefY, to the pointer.
        reference.setVisible(!reference.Visible());
        const QPointF point = fkt_MeasurePointerInAxisUnits(viewer, mouseX, mouseY);
        sub_MeasureMoveReferenceCursor(viewer, point.x(), point.y());
    }
}

void CycleViewerGraphMouseUp(QWidget* viewer, CWGraph& graph)
{
    // keepAxes -1 skips the window's scaling rules; only the zoom fields, the marker and the
    // colours follow.
    fkt_MeasureShowAndScaleGraphic(viewer, graph, 0, -1);
    graph.setCursor(Qt::CrossCursor);
}

bool CycleViewerGraphRepeatZoom(QWidget* viewer, int16_t repeat)
{
    if (repeat != kRepeatZoomIn && repeat != kRepeatZoomOut)
        return false;
    fkt_ProgramGraphZoom(repeat == kRepeatZoomIn ? 0 : 1, viewer);
    return true;
}

void CycleViewerZoomChosen(QWidget* viewer, CWGraph& graph, int16_t autoscale, bool manual)
{
    fkt_MeasureShowAndScaleGraphic(viewer, graph, autoscale, 0);
    sub_FormatSetZoomFields(viewer, manual);
}

QPointF CycleViewerCursorReadout(QWidget* viewer, double mouseX, double mouseY)
{
    const QPointF point = fkt_MeasurePointerInAxisUnits(viewer, mouseX, mouseY);
    sub_MeasureCursorReadout(viewer, point.x(), point.y());
    return point;
}

void CycleViewerShowChosenWindow(QWidget* viewer)
{
    TrapErrorsVoid("tabWindows_Click", [&] {
        const int selected = FormControl<QTabBar>(viewer, QStringLiteral("tabWindows"))->currentIndex();
        // QTabBar gives -1 while it has no tabs, as when the strip is emptied for a refill.
        if (selected >= 0)
            sub_FormatShowWindowResults(static_cast<int16_t>(selected), viewer);
    });
}

bool CycleViewerFilterEvent(QObject* watched, QEvent* event, const QObject* autozoom)
{
    // Returning true consumes the press, so the radio button does not check itself.
    if (watched == autozoom && event->type() == QEvent::MouseButtonPress)
        return true;
    if (event->type() == QEvent::MouseMove && watched != autozoom)
        static_cast<QWidget*>(watched)->setCursor(Qt::ArrowCursor);
    return false;
}

}  // namespace tormelle
