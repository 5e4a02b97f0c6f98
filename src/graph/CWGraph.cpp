/*
 * Shows a graph model in a widget and turns mouse input into axis changes, annotation moves and
 * signals with positions in twips. A change in the model reaches the listener set in the
 * constructor, which starts a timer; its timeout queues a paint, and paintEvent() passes the model
 * to the renderer. A drag is chosen on the left press from the model's track mode, carried on by
 * mouse moves and ended by the left release. The enabled state is kept in both widget and model
 * and is copied across whenever either side changes it here.
 */
#include "graph/CWGraph.h"

#include "graph/CWGraphStyle.h"
#include "toolbox/AppPaths.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace tormelle {

namespace {

constexpr int kRepaintIntervalMs = 40;   ///< at most 25 repaints a second
constexpr double kHitTolerance = 4.0;    ///< pixels around an annotation that still pick it
constexpr int kSmallestZoom = 3;         ///< pixels a zoom rectangle needs in each direction

int16_t ButtonCode(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return kMouseLeft;
    case Qt::RightButton: return kMouseRight;
    case Qt::MiddleButton: return kMouseMiddle;
    default: return 0;
    }
}

// Moves report all the buttons held, combined with OR, whereas press and release report the single
// button that changed through ButtonCode().
int16_t ButtonsCode(Qt::MouseButtons buttons)
{
    int16_t code = 0;
    if (buttons & Qt::LeftButton)
        code |= kMouseLeft;
    if (buttons & Qt::RightButton)
        code |= kMouseRight;
    if (buttons & Qt::MiddleButton)
        code |= kMouseMiddle;
    return code;
}

int16_t ShiftCode(Qt::KeyboardModifiers modifiers)
{
    int16_t code = 0;
    if (modifiers & Qt::ShiftModifier)
        code |= kShiftKey;
    if (modifiers & Qt::ControlModifier)
        code |= kCtrlKey;
    if (modifiers & Qt::AltModifier)
        code |= kAltKey;
    return code;
}

}  // namespace

CWGraph::CWGraph(QWidget* parent) : QWidget(parent)
{
    // Qt doesn't clear the background under this attribute, so each paint has to cover the whole
    // widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves would arrive only while a button is held, and MouseMove would stay
    // silent on hovering.
    setMouseTracking(true);
    m_model.setFrameSize(size());
    m_repaintTimer.setSingleShot(true);
    connect(&m_repaintTimer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    m_model.setChangeListener([this](GraphPart) { scheduleRepaint(); });
}

CWGraphModel& CWGraph::synced() const
{
    // Qt can hold back the resize event of a hidden widget until it is shown, so the size is
    // passed on here before the model is used.
    m_model.setFrameSize(size());
    return m_model;
}

float CWGraph::twips(double pixels) const
{
    return static_cast<float>(pixels * appPaths().dblTwipsPerPixel);
}

void CWGraph::scheduleRepaint()
{
    // Changes made while the timer runs share its repaint. If the last paint was 15 ms ago the
    // wait is 25 ms; after 100 ms, or before the first paint, it is 0 and the repaint follows from
    // the event loop.
    if (m_repaintTimer.isActive())
        return;
    const qint64 since = m_sinceLastPaint.isValid() ? m_sinceLastPaint.elapsed() : kRepaintIntervalMs;
    m_repaintTimer.start(static_cast<int>(std::max<qint64>(0, kRepaintIntervalMs - since)));
}

void CWGraph::Refresh()
{
    // repaint() draws at once, so a waiting timer would merely draw the same state again.
    m_repaintTimer.stop();
    repaint();
}

void CWGraph::ExportStyle(const QString& path) const
{
    ExportGraphStyle(m_model, path);
}

void CWGraph::ImportStyle(const QString& path)
{
    ImportGraphStyle(path, m_model);
    applyModelEnabled();
}

void CWGraph::CopyFrom(const CWGraph& other)
{
    m_model = other.m_model;
    applyModelEnabled();
}

void CWGraph::applyModelEnabled()
{
    // The model leads here. A real change of the widget comes back through changeEvent(), which
    // writes the resulting state into the model.
    if (isEnabled() != m_model.Enabled())
        setEnabled(m_model.Enabled());
}

void CWGraph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    m_renderer.paint(painter, rect(), m_model);
    if (m_drag == Drag::Zoom) {
        QPen pen(Qt::black, 0, Qt::DashLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(PixelRect(m_dragStart, m_dragNow));
    }
    // Restarted after drawing, so the interval counts from the end of a paint and slow drawing
    // still leaves time for input.
    m_sinceLastPaint.restart();
}

void CWGraph::resizeEvent(QResizeEvent* event)
{
    m_model.setFrameSize(size());
    QWidget::resizeEvent(event);
}

void CWGraph::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        m_model.setEnabled(isEnabled());
    QWidget::changeEvent(event);
}

int CWGraph::annotationAt(const QPoint& pixel) const
{
    const GraphLayout layout = LayoutGraph(QRectF(rect()), m_model);
    const CWAnnotations& annotations = m_model.Annotations();
    // Searches from the last annotation down, so the highest index wins where several overlap.
    // Indexes start at 1, which leaves 0 to mean that nothing was hit.
    for (int32_t i = annotations.Count(); i >= 1; --i) {
        const CWAnnotation& a = annotations.Item(i);
        if (a.Enabled() && AnnotationContains(layout, a, pixel, kHitTolerance))
            return i;
    }
    return 0;
}

void CWGraph::mousePressEvent(QMouseEvent* event)
{
    m_afterDoubleClick = false;
    const QPoint pos = event->position().toPoint();
    emit MouseDown(ButtonCode(event->button()), ShiftCode(event->modifiers()), twips(pos.x()), twips(pos.y()));
    // MouseDown has gone out by now for any button and place; a drag needs the left button inside
    // the plot area.
    if (event->button() != Qt::LeftButton || !m_model.PlotArea().contains(pos))
        return;
    m_dragStart = m_dragNow = pos;
    switch (m_model.TrackMode()) {
    case kTrackPanXY:
        m_drag = Drag::Pan;
        // Panning keeps the ranges from the press and works out each move from them, so rounding
        // doesn't build up.
        m_startXMin = Axes().Item(1).Minimum();
        m_startXMax = Axes().Item(1).Maximum();
        m_startYMin = Axes().Item(2).Minimum();
        m_startYMax = Axes().Item(2).Maximum();
        break;
    case kTrackZoomRectXY:
        m_drag = Drag::Zoom;
        break;
    case kTrackEventsAndDrag:
        m_dragAnnotation = annotationAt(pos);
        if (m_dragAnnotation > 0) {
            m_drag = Drag::Annotation;
            m_dragAxisLast = m_model.PixelToAxis(pos);
        }
        break;
    default:
        break;
    }
}

void CWGraph::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    switch (m_drag) {
    case Drag::Pan: {
        const QRect area = m_model.PlotArea();
        const double dx = pos.x() - m_dragStart.x();
        const double dy = pos.y() - m_dragStart.y();
        // The lower limit of 1 avoids dividing by zero in a tiny plot area. With X from 0 to 10
        // over 200 pixels, a drag of 40 to the right shifts the range by 2, to -2 to 8. Y takes
        // the opposite sign because pixel rows grow downward.
        const double sx = (m_startXMax - m_startXMin) / std::max(1, area.right() - area.left());
        const double sy = (m_startYMax - m_startYMin) / std::max(1, area.bottom() - area.top());
        Axes().Item(1).setMinimum(m_startXMin - dx * sx);
        Axes().Item(1).setMaximum(m_startXMax - dx * sx);
        Axes().Item(2).setMinimum(m_startYMin + dy * sy);
        Axes().Item(2).setMaximum(m_startYMax + dy * sy);
        break;
    }
    case Drag::Zoom:
        m_dragNow = pos;
        update();
        break;
    case Drag::Annotation:
        // Annotations can be removed during a drag, so the remembered index is checked again.
        // Moves are relative to the previous position, which must therefore be updated every time.
        if (m_dragAnnotation <= Annotations().Count()) {
            const QPointF now = m_model.PixelToAxis(pos);
            Annotations().Item(m_dragAnnotation).moveBy(now.x() - m_dragAxisLast.x(), now.y() - m_dragAxisLast.y());
            m_dragAxisLast = now;
            emit AnnotationChanged(m_dragAnnotation);
        }
        break;
    case Drag::None:
        break;
    }
    emit MouseMove(ButtonsCode(event->buttons()), ShiftCode(event->modifiers()), twips(pos.x()), twips(pos.y()));
}

void CWGraph::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (m_drag == Drag::Zoom && event->button() == Qt::LeftButton) {
        const QRect r = PixelRect(m_dragStart, pos);
        // A click with a slightly unsteady hand stays below this size and leaves the axes alone.
        if (r.width() >= kSmallestZoom && r.height() >= kSmallestZoom) {
            // The lower left corner gives both minima and the upper right both maxima, as the
            // bottom has the larger pixel row.
            const QPointF low = m_model.PixelToAxis(QPointF(r.left(), r.bottom()));
            const QPointF high = m_model.PixelToAxis(QPointF(r.right(), r.top()));
            Axes().Item(1).setMinimum(low.x());
            Axes().Item(1).setMaximum(high.x());
            Axes().Item(2).setMinimum(low.y());
            Axes().Item(2).setMaximum(high.y());
        }
        // Needed even when no zoom took place, to wipe the dashed rectangle; the queued paint runs
        // after the drag has been cleared below.
        update();
    }
    if (event->button() == Qt::LeftButton)
        m_drag = Drag::None;
    emit MouseUp(ButtonCode(event->button()), ShiftCode(event->modifiers()), twips(pos.x()), twips(pos.y()));
    // The release that ends a double click gives no second Click, nor does one outside the widget.
    if (event->button() == Qt::LeftButton && !m_afterDoubleClick && rect().contains(pos))
        emit Click();
    m_afterDoubleClick = false;
}

void CWGraph::mouseDoubleClickEvent(QMouseEvent*)
{
    // Qt sends this event in place of the second press, so that press emits no MouseDown and
    // starts no drag. The flag lasts until the following release.
    m_afterDoubleClick = true;
    emit DblClick();
}

}  // namespace tormelle
