#pragma once
// What the two cycle viewers, the measured-data viewer and the protocol viewer, do alike with their
// graph, zoom frame and result area: the graph's mouse gestures, the zoom choices, the cursor
// read-out, the shown window's results, the arrow over the frames around the graph, and the
// connection of those controls to the viewer's handlers of the same names. Where the two viewers
// differ (errors trapped or not, the pointer the reference cursor goes to, what the mouse-up resets)
// stays in each viewer's handler.

#include "graph/CWGraph.h"
#include "graph/CWNumEdit.h"

#include <QCheckBox>
#include <QObject>
#include <QPointF>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <cstdint>
#include <initializer_list>

class QEvent;
class QWidget;

namespace tormelle {

/// The value of a viewer's repeat field while a held Shift and mouse button zooms in or out.
inline constexpr int16_t kRepeatZoomIn = 5;
inline constexpr int16_t kRepeatZoomOut = 6;

/// The pointer moved over the graph to (x, y) [twips]: kept in (mouseX, mouseY) for the read-out;
/// the cross while no left button drags.
void CycleViewerGraphMouseMove(CWGraph& graph, double& mouseX, double& mouseY, int16_t button, int16_t shift, float x,
                               float y);

/// A press on the graph. Ctrl and left draws a zoom rectangle; Shift and left or right zooms in or
/// out one step and sets `repeat` to kRepeatZoomIn or kRepeatZoomOut first (the repeat timer goes on
/// with it while the button is held); left alone pans; right alone shows or hides the reference
/// cursor and moves it to the pointer at (mouseX, mouseY) [twips].
void CycleViewerGraphMouseDown(QWidget* viewer, CWGraph& graph, int16_t button, int16_t shift, int16_t& repeat,
                               double mouseX, double mouseY);

/// The button released: the graph keeps the range it shows and the pointer is the cross again.
void CycleViewerGraphMouseUp(QWidget* viewer, CWGraph& graph);

/// One step of a held zoom: kRepeatZoomIn zooms in, kRepeatZoomOut out; false, and nothing done,
/// for any other value.
bool CycleViewerGraphRepeatZoom(QWidget* viewer, int16_t repeat);

/// A zoom chosen: the graph scaled (autoscale as fkt_MeasureShowAndScaleGraphic takes it, the axes
/// not kept) and the zoom fields open for input for a manual zoom only.
void CycleViewerZoomChosen(QWidget* viewer, CWGraph& graph, int16_t autoscale, bool manual);

/// The cursor read-out: the pointer at (mouseX, mouseY) [twips] in axis units into the position and
/// distance fields; returns that place.
QPointF CycleViewerCursorReadout(QWidget* viewer, double mouseX, double mouseY);

/// The results of the window chosen in the tab row `tabWindows`; failures are reported.
void CycleViewerShowChosenWindow(QWidget* viewer);

/// The viewer's event filter: true for a press on the automatic zoom choice (the viewer answers it);
/// over any other watched control a moving pointer is the arrow.
bool CycleViewerFilterEvent(QObject* watched, QEvent* event, const QObject* autozoom);

/// Connects what a cycle viewer shows of a cycle to the viewer's handlers of the same names: the
/// result tabs (`SSTab1`), the tab row of the windows, the read-out timer (`CurveTimer`), the repeat
/// timer (`TimerButtonRepeat`), the graph's mouse, the zoom choice and fields, the envelope and
/// trend boxes and the value list (`lvwMeasValues`); over the controls named in arrowControls the
/// viewer's event filter makes the pointer the arrow. Viewer: frmMeasdata or frmProtocol.
template <typename Viewer>
void ConnectCycleViewerControls(Viewer* v, std::initializer_list<const char*> arrowControls)
{
    QObject::connect(v->SSTab1, &QTabWidget::tabBarClicked, v,
                     [v](int) { QTimer::singleShot(0, v, &Viewer::SSTab1_Click); });
    QObject::connect(v->SSTab1, &QTabWidget::currentChanged, v, [v](int) { v->SSTab1_Click(); });
    if (auto* strip = v->template findChild<QTabBar*>(QStringLiteral("tabWindows")))
        QObject::connect(strip, &QTabBar::currentChanged, v, [v](int) { v->tabWindows_Click(); });
    QObject::connect(v->CurveTimer, &QTimer::timeout, v, &Viewer::CurveTimer_Timer);
    QObject::connect(v->TimerButtonRepeat, &QTimer::timeout, v, &Viewer::TimerButtonRepeat_Timer);
    QObject::connect(v->graph, &CWGraph::MouseMove, v, &Viewer::graph_MouseMove);
    QObject::connect(v->graph, &CWGraph::MouseDown, v, &Viewer::graph_MouseDown);
    QObject::connect(v->graph, &CWGraph::MouseUp, v, &Viewer::graph_MouseUp);
    v->optAutozoom->installEventFilter(v);
    QObject::connect(v->optManualZoom, &QRadioButton::clicked, v, &Viewer::optManualZoom_Click);
    for (CWNumEdit* field : {v->txtZoomXMin, v->txtZoomXMax, v->txtZoomYMin, v->txtZoomYMax})
        QObject::connect(field, &CWNumEdit::ValueChanged, v, [v](double, double) { v->txtZoom_ValueChanged(); });
    for (const char* name : {"chkHkCurveOn", "chkTrendCurveOn"})
        if (auto* box = v->template findChild<QCheckBox*>(QLatin1String(name)))
            QObject::connect(box, &QCheckBox::clicked, v, &Viewer::chkCurve_Click);
    QObject::connect(v->lvwMeasValues, &QTreeView::doubleClicked, v,
                     [v](const QModelIndex&) { v->lvwMeasValues_DblClick(); });
    QObject::connect(v->lvwMeasValues, &QTreeView::clicked, v, [v](const QModelIndex&) { v->lvwMeasValues_ItemClick(); });
    for (const char* name : arrowControls)
        if (auto* w = v->template findChild<QWidget*>(QLatin1String(name))) {
            w->setMouseTracking(true);
            w->installEventFilter(v);
        }
}

}  // namespace tormelle
