#pragma once
// Drawing a curve graph. One routine draws a model into any rectangle of any painter, so the window,
// the report picture, the printer and the PDF all show the same graph; it keeps no state. The
// renderer does the same for the screen and keeps what did not change as pictures: the frame (back
// colour, caption, plot area, grid, axes with ticks and labels) with the annotation fills, and that
// with the plots drawn on it; annotation outlines, captions and cursors are drawn on top each time,
// in a picture of the renderer's own that is then shown in one copy.
//
// Pixels: the plot area covers the pixel columns Left to Right and rows Top to Bottom; an axis'
// minimum lies on the first, its maximum on the last. Curves are drawn with 1-pixel pens without
// antialiasing (wider lines as single segments), so a curve of 4000 points costs little.

#include "graph/CWGraphModel.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPolygonF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class QPainter;
class QPaintDevice;

namespace tormelle {

/// Where the parts of a graph lie in a rectangle, and the axis ranges and ticks drawn.
struct GraphLayout {
    QRect frame;            ///< the whole graph
    QRect plotArea;         ///< the plot area, right and bottom edge included in the pixels drawn
    QRect captionRect;      ///< the graph's caption (empty when it has none)
    double xMin = 0.0;      ///< X range drawn (an axis whose maximum is not above its minimum gets min..min+1)
    double xMax = 1.0;
    double yMin = 0.0;
    double yMax = 1.0;
    std::vector<double> xMajor, xMinor, yMajor, yMinor;  ///< tick values inside the ranges
    QStringList xLabels, yLabels;                        ///< texts of the major ticks
    int tickLength = 4;     ///< pixels of a major tick outside the plot area

    int left() const { return plotArea.left(); }
    int right() const { return plotArea.right(); }
    int top() const { return plotArea.top(); }
    int bottom() const { return plotArea.bottom(); }
    /// Axis value to a pixel position (not rounded) and back.
    double xToPixel(double x) const
    {
        return plotArea.left() + (x - xMin) / (xMax - xMin) * (plotArea.right() - plotArea.left());
    }
    double yToPixel(double y) const
    {
        return plotArea.bottom() - (y - yMin) / (yMax - yMin) * (plotArea.bottom() - plotArea.top());
    }
    double pixelToX(double px) const;
    double pixelToY(double py) const;
};

/// The rectangle whose opposite corner pixels are a and b, both included, whatever their order.
QRect PixelRect(const QPoint& a, const QPoint& b);

/// The font the graph writes its caption, labels and annotation captions in.
QFont GraphFont();

/// The layout of a model in a rectangle of a device (nullptr: the screen).
GraphLayout LayoutGraph(const QRectF& rect, const CWGraphModel& model, const QPaintDevice* device = nullptr);

/// Where an annotation's caption is written in the font of those metrics: up and to the right of its
/// point; left of it where it would reach beyond the plot area's right edge, below it where it would
/// reach above its top, and inside the plot area in any case, so that the whole caption is read.
QRectF AnnotationCaptionRect(const GraphLayout& layout, const CWAnnotation& annotation, const QFontMetricsF& metrics);

/// Whether a pixel lies on an annotation's shape or caption (within `tolerance` pixels of a line).
bool AnnotationContains(const GraphLayout& layout, const CWAnnotation& annotation, const QPointF& pixel,
                        double tolerance);

/// Draws the whole graph into the rectangle. The painter's state is kept.
void paint(QPainter& painter, const QRectF& rect, const CWGraphModel& model);

/// The screen's drawing of one graph, keeping the parts that did not change as pictures. The result
/// is the same as paint()'s.
class CWGraphRenderer {
public:
    void paint(QPainter& painter, const QRectF& rect, const CWGraphModel& model);
    /// The layout of the last paint.
    const GraphLayout& layout() const { return m_layout; }
    /// Drops the kept pictures.
    void clear();

    /// A plot's points as a paint mapped them to pixels, split into runs, kept for the next paints
    /// while the plot's points (DataRevision), the plot area, the axis ranges and the thinning stay.
    struct PlotPixels {
        uint64_t revision = 0;
        QRect plotArea;
        double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
        bool dropRepeats = false, cullOutside = false;
        QPolygonF points;
        std::vector<std::pair<int, int>> runs;
        bool used = false;  ///< looked up by the paint that runs
    };

private:
    struct Key {
        QRect rect;
        qreal ratio = 1.0;
        uint64_t frame = 0, annotations = 0, plots = 0;
        bool operator==(const Key&) const = default;
    };
    /// The plots' pixels of the last paint of the plots: a running measurement changes one curve
    /// of its ring and the newest with each cycle, the others are mapped once.
    std::vector<PlotPixels> m_plotPixels;
    GraphLayout m_layout;
    QImage m_base;    ///< the frame alone (axes, grid, caption)
    Key m_baseKey;
    bool m_baseValid = false;
    QImage m_back;    ///< the frame with the annotation fills
    Key m_backKey;
    bool m_backValid = false;
    QImage m_middle;  ///< the back with the plots
    Key m_middleKey;
    bool m_middleValid = false;
    uint64_t m_lastPlots = ~uint64_t{0};  ///< plot revision of the last paint
    QImage m_frame;   ///< the graph put together for the last paint
};

}  // namespace tormelle
