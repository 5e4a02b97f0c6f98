#pragma once
// The curve graph control: a widget that shows a CWGraphModel and turns the mouse into the graph's
// events. Changes of the model are drawn by one single-shot timer, at most 25 times a second;
// Refresh draws at once. In tracking mode 3 a left drag moves the view, in mode 6 it zooms to the
// dragged rectangle, in mode 9 it drags an enabled annotation (AnnotationChanged after each step);
// the axes are changed before MouseUp is raised. Mouse positions are given in twips of the graph
// (AppPaths twips per pixel), buttons as 1 left, 2 right, 4 middle and the shift state as 1 Shift,
// 2 Ctrl, 4 Alt.

#include "graph/CWGraphModel.h"
#include "graph/CWGraphPaint.h"

#include <QElapsedTimer>
#include <QPoint>
#include <QRect>
#include <QTimer>
#include <QWidget>

namespace tormelle {

/// Buttons and shift keys of the mouse events.
enum GraphMouseButton : int16_t { kMouseLeft = 1, kMouseRight = 2, kMouseMiddle = 4 };
enum GraphShiftState : int16_t { kShiftKey = 1, kCtrlKey = 2, kAltKey = 4 };

class CWGraph : public QWidget {
    Q_OBJECT
public:
    explicit CWGraph(QWidget* parent = nullptr);

    /// The model, its frame size the widget's (a hidden widget gets its resize event only when shown).
    CWGraphModel& model() { return synced(); }
    const CWGraphModel& model() const { return synced(); }

    CWAxes& Axes() { return synced().Axes(); }
    CWPlots& Plots() { return synced().Plots(); }
    CWCursors& Cursors() { return synced().Cursors(); }
    CWAnnotations& Annotations() { return synced().Annotations(); }

    QString Caption() const { return m_model.Caption(); }
    void setCaption(const QString& text) { m_model.setCaption(text); }
    int32_t CaptionColor() const { return m_model.CaptionColor(); }
    void setCaptionColor(int32_t color) { m_model.setCaptionColor(color); }
    int32_t GraphFrameColor() const { return m_model.GraphFrameColor(); }
    void setGraphFrameColor(int32_t color) { m_model.setGraphFrameColor(color); }
    int32_t PlotAreaColor() const { return m_model.PlotAreaColor(); }
    void setPlotAreaColor(int32_t color) { m_model.setPlotAreaColor(color); }
    int32_t BackColor() const { return m_model.BackColor(); }
    void setBackColor(int32_t color) { m_model.setBackColor(color); }
    int16_t TrackMode() const { return m_model.TrackMode(); }
    void setTrackMode(int32_t mode) { m_model.setTrackMode(mode); }
    int32_t ChartLength() const { return m_model.ChartLength(); }
    void setChartLength(int32_t points) { m_model.setChartLength(points); }
    /// Whether the graph takes mouse input (the widget's enabled state).
    bool Enabled() const { return isEnabled(); }

    template <typename XRange, typename YRange>
    void PlotXvsY(const XRange& x, const YRange& y)
    {
        m_model.PlotXvsY(x, y);
    }
    void ChartY(double value, double xStep) { m_model.ChartY(value, xStep); }
    void ClearData() { m_model.ClearData(); }

    /// Saves the style with the plot data into a file; reads one back (the graph's size stays).
    void ExportStyle(const QString& path) const;
    void ImportStyle(const QString& path);
    /// Takes the style and data of another graph.
    void CopyFrom(const CWGraph& other);
    /// Draws the graph now.
    void Refresh();

    /// The plot area in pixels of the widget (right and bottom edge included).
    QRect plotAreaPixels() const { return synced().PlotArea(); }

signals:
    void MouseDown(int16_t button, int16_t shift, float x, float y);
    void MouseMove(int16_t button, int16_t shift, float x, float y);
    void MouseUp(int16_t button, int16_t shift, float x, float y);
    void Click();
    void DblClick();
    /// An enabled annotation was dragged (index from 1).
    void AnnotationChanged(int32_t index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    enum class Drag { None, Pan, Zoom, Annotation };
    void scheduleRepaint();
    void applyModelEnabled();
    int annotationAt(const QPoint& pixel) const;
    float twips(double pixels) const;
    CWGraphModel& synced() const;

    mutable CWGraphModel m_model;
    CWGraphRenderer m_renderer;
    QTimer m_repaintTimer;
    QElapsedTimer m_sinceLastPaint;
    Drag m_drag = Drag::None;
    QPoint m_dragStart;
    QPoint m_dragNow;
    double m_startXMin = 0, m_startXMax = 0, m_startYMin = 0, m_startYMax = 0;
    int m_dragAnnotation = 0;
    QPointF m_dragAxisLast;
    bool m_afterDoubleClick = false;
};

}  // namespace tormelle
