#pragma once
// The data of a curve graph, without any widget state: two axes (1 = X, 2 = Y), the plots, two
// cursors and the annotations, each collection numbered from 1, and the graph's own colours, caption,
// tracking mode and run-chart length. CWGraph shows a model on screen; the paint routine draws one
// onto any painter (image, picture, printer, PDF); the style text saves and restores one.
//
// Colours are numbers 0x00BBGGRR. Item(i) outside 1 to Count and values outside a property's range
// raise a run-time error (9 subscript out of range, 380 invalid property value) for the caller's trap.
//
// Annotation points are kept in axis units. An annotation whose coordinate kind is pixels takes and
// gives its points in pixels of the graph (0, 0 at the graph's top left corner), converted through
// the graph's current axes and size, so a point written in one kind reads back in the other.

#include "records/RuntimeError.h"

#include <QPointF>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <ranges>
#include <type_traits>
#include <vector>

namespace tormelle {

class CWGraphModel;
template <typename T>
class CWCollection;

/// The parts of a graph that change independently; the painter keeps what did not change.
enum class GraphPart : uint8_t { Frame = 0, Annotations = 1, Plots = 2, Cursors = 3 };
inline constexpr int kGraphPartCount = 4;

/// Line styles of plots, annotation shapes and arrows.
enum GraphLineStyle : int16_t {
    kLineNone = 0,
    kLineSolid = 1,
    kLineDash = 2,
    kLineDot = 3,
    kLineDashDot = 4,
    kLineDashDotDot = 5,
};
inline constexpr int16_t kLineStyleMax = kLineDashDotDot;
/// Point styles: 0 none, 1 to 30 marker shapes.
inline constexpr int16_t kPointStyleNone = 0;
inline constexpr int16_t kPointStyleMax = 30;
/// Line widths accepted by plots and annotations (0 draws the thinnest line, as 1).
inline constexpr double kLineWidthMax = 100.0;

/// Shape kinds of an annotation.
enum AnnotationShapeType : int16_t {
    kShapeNone = 0,
    kShapeRectangle = 1,  ///< the rectangle between two corner points
    kShapePolyline = 2,   ///< the points joined in order
    kShapeLine = 4,       ///< the line between the first two points
    kShapeBand = 9,       ///< a band between two Y values, over the whole width when no X is given
};

/// How an annotation takes and gives its points.
enum AnnotationCoordinateKind : int16_t { kCoordAxis = 0, kCoordPixels = 1 };

/// Tracking modes: what a left drag in the plot area does. Any other value gives the plain events.
enum GraphTrackMode : int16_t {
    kTrackPanXY = 3,           ///< moves the view in X and Y
    kTrackZoomRectXY = 6,      ///< zooms to the dragged rectangle
    kTrackEventsAndDrag = 9,   ///< plain events; enabled annotations can be dragged
};

/// One axis: 1 is X, 2 is Y.
class CWAxis {
public:
    double Minimum() const { return m_minimum; }
    void setMinimum(double value);
    double Maximum() const { return m_maximum; }
    void setMaximum(double value);
    /// Text under the X axis or beside the Y axis.
    QString Caption() const { return m_caption; }
    void setCaption(const QString& text);
    /// Whether the axis shows its line, ticks, labels and caption.
    bool Visible() const { return m_visible; }
    void setVisible(bool visible);
    int32_t MajorGridColor() const { return m_majorGridColor; }
    void setMajorGridColor(int32_t color);
    int32_t MinorGridColor() const { return m_minorGridColor; }
    void setMinorGridColor(int32_t color);
    /// Colour of the axis line, its ticks, labels and caption.
    int32_t TickColor() const { return m_tickColor; }
    void setTickColor(int32_t color);

private:
    friend class CWGraphModel;
    friend struct GraphStyleAccess;
    void bind(CWGraphModel* model) { m_model = model; }
    CWGraphModel* m_model = nullptr;
    double m_minimum = 0.0;
    double m_maximum = 10.0;
    QString m_caption;
    bool m_visible = true;
    int32_t m_majorGridColor = 0xC0C0C0;
    int32_t m_minorGridColor = 0xC0C0C0;
    int32_t m_tickColor = 0x000000;
};

/// A number no plot's points had before: each change of a plot's points takes the next one.
uint64_t NextPlotDataRevision();

/// One plot: a curve of X/Y points with its look, and optionally the area towards a base plot filled.
class CWPlot {
public:
    bool Visible() const { return m_visible; }
    void setVisible(bool visible);
    int32_t LineColor() const { return m_lineColor; }
    void setLineColor(int32_t color);
    int32_t PointColor() const { return m_pointColor; }
    void setPointColor(int32_t color);
    /// 0 none, 1 solid, 2 to 5 dash and dot patterns.
    int16_t LineStyle() const { return m_lineStyle; }
    void setLineStyle(int32_t style);
    /// 0 none, 1 to 30 marker shapes at the points.
    int16_t PointStyle() const { return m_pointStyle; }
    void setPointStyle(int32_t style);
    /// Line width in pixels (0 and 1 give the thinnest line). The text form takes a number as text
    /// ("1", "2.5"; a text that is no number raises type mismatch 13).
    double LineWidth() const { return m_lineWidth; }
    void setLineWidth(double width);
    void setLineWidth(const QString& width);

    /// The points: X against Y, as many as the shorter array holds.
    template <typename XRange, typename YRange>
    void PlotXvsY(const XRange& x, const YRange& y)
    {
        const size_t n = std::min(static_cast<size_t>(std::size(x)), static_cast<size_t>(std::size(y)));
        // Filled straight from the source (no zero-filled table written twice).
        const auto xi = std::begin(x);
        const auto yi = std::begin(y);
        takeKeptPoints(n);
        // A curve of singles (every fetched cycle's) is widened in blocks; anything else point by point.
        if constexpr (std::ranges::contiguous_range<XRange> && std::is_same_v<std::ranges::range_value_t<XRange>, float>)
            WidenSingles(m_x, std::ranges::data(x), n);
        else
            m_x.assign(xi, std::next(xi, static_cast<std::ptrdiff_t>(n)));
        if constexpr (std::ranges::contiguous_range<YRange> && std::is_same_v<std::ranges::range_value_t<YRange>, float>)
            WidenSingles(m_y, std::ranges::data(y), n);
        else
            m_y.assign(yi, std::next(yi, static_cast<std::ptrdiff_t>(n)));
        dataChanged();
    }
    /// Appends a point at the last X plus the step (X 0 for the first point); keeps the newest
    /// `length` points.
    void ChartY(double value, double xStep, int32_t length);
    /// Removes all points.
    void ClearData();
    const std::vector<double>& XData() const { return m_x; }
    const std::vector<double>& YData() const { return m_y; }
    int32_t PointCount() const { return static_cast<int32_t>(m_x.size()); }
    /// Names the points as they are: it changes with them, and no other points of any plot had it
    /// (a copied plot keeps it with its points).
    uint64_t DataRevision() const { return m_dataRevision; }

    /// Fill towards the base plot: the area between this plot's curve and the base plot's curve.
    bool FillToBase() const { return m_fillToBase; }
    void setFillToBase(bool fill);
    /// The plot number the fill reaches to (0 none).
    int32_t BasePlot() const { return m_basePlot; }
    void setBasePlot(int32_t plot);
    int32_t FillColor() const { return m_fillColor; }
    void setFillColor(int32_t color);

private:
    friend class CWGraphModel;
    friend struct GraphStyleAccess;
    template <typename T> friend class CWCollection;
    void bind(CWGraphModel* model) { m_model = model; }
    void dataChanged();
    /// Where the point tables hold fewer than `points`, takes tables that removed plots of the graph
    /// left behind, when they hold enough.
    void takeKeptPoints(size_t points);
    /// `to` made the n singles from `from`, as doubles.
    static void WidenSingles(std::vector<double>& to, const float* from, size_t n);
    CWGraphModel* m_model = nullptr;
    bool m_visible = true;
    int32_t m_lineColor = 0x000000;
    int32_t m_pointColor = 0x000000;
    int16_t m_lineStyle = kLineSolid;
    int16_t m_pointStyle = kPointStyleNone;
    double m_lineWidth = 1.0;
    std::vector<double> m_x;
    std::vector<double> m_y;
    uint64_t m_dataRevision = NextPlotDataRevision();
    bool m_fillToBase = false;
    int32_t m_basePlot = 0;
    int32_t m_fillColor = 0x808080;
};

/// A cursor: a crosshair at a point of the plot area.
class CWCursor {
public:
    double X() const { return m_x; }
    void setX(double x);
    double Y() const { return m_y; }
    void setY(double y);
    bool Visible() const { return m_visible; }
    void setVisible(bool visible);
    int32_t Color() const { return m_color; }
    void setColor(int32_t color);
    /// Moves the cursor to (x, y) in axis units.
    void SetPosition(double x, double y);

private:
    friend class CWGraphModel;
    friend struct GraphStyleAccess;
    template <typename T> friend class CWCollection;
    void bind(CWGraphModel* model) { m_model = model; }
    CWGraphModel* m_model = nullptr;
    double m_x = 0.0;
    double m_y = 0.0;
    bool m_visible = false;
    int32_t m_color = 0x0000FF;
};

class CWAnnotation;

/// The figure of an annotation.
class CWAnnotationShape {
public:
    /// 0 none, 1 rectangle, 2 polyline, 4 line, 9 band.
    int16_t Type() const { return m_type; }
    void setType(int32_t type);
    int16_t LineStyle() const { return m_lineStyle; }
    void setLineStyle(int32_t style);
    int32_t LineColor() const { return m_lineColor; }
    void setLineColor(int32_t color);
    double LineWidth() const { return m_lineWidth; }
    void setLineWidth(double width);
    /// The points in the annotation's coordinate kind.
    std::vector<double> XCoordinates() const;
    std::vector<double> YCoordinates() const;
    void setXCoordinates(const std::vector<double>& x);
    void setYCoordinates(const std::vector<double>& y);
    /// Both lists in one call (the corner points of a rectangle: (X min, X max), (Y min, Y max)).
    void SetCoordinates(const std::vector<double>& x, const std::vector<double>& y);
    /// The points in axis units whatever the coordinate kind.
    const std::vector<double>& axisX() const { return m_x; }
    const std::vector<double>& axisY() const { return m_y; }
    bool FillVisible() const { return m_fillVisible; }
    void setFillVisible(bool visible);
    /// The fill colour.
    int32_t Color() const { return m_color; }
    void setColor(int32_t color);

private:
    friend class CWAnnotation;
    friend class CWGraphModel;
    friend struct GraphStyleAccess;
    void changed();
    CWAnnotation* m_owner = nullptr;
    int16_t m_type = kShapeRectangle;
    int16_t m_lineStyle = kLineSolid;
    int32_t m_lineColor = 0x000000;
    double m_lineWidth = 1.0;
    std::vector<double> m_x;  ///< axis units
    std::vector<double> m_y;  ///< axis units
    bool m_fillVisible = false;
    int32_t m_color = 0x808080;
};

/// The text of an annotation at a point.
class CWAnnotationCaption {
public:
    QString Text() const { return m_text; }
    void setText(const QString& text);
    int32_t Color() const { return m_color; }
    void setColor(int32_t color);
    /// The caption's point in the annotation's coordinate kind.
    double X() const;
    double Y() const;
    void setX(double x);
    void setY(double y);
    void SetPosition(double x, double y);
    /// The point in axis units whatever the coordinate kind.
    double axisX() const { return m_x; }
    double axisY() const { return m_y; }

private:
    friend class CWAnnotation;
    friend class CWGraphModel;
    friend struct GraphStyleAccess;
    void changed();
    CWAnnotation* m_owner = nullptr;
    QString m_text;
    int32_t m_color = 0x000000;
    double m_x = 0.0;  ///< axis units
    double m_y = 0.0;  ///< axis units
};

/// The arrow from an annotation's caption to its point.
class CWAnnotationArrow {
public:
    int32_t Color() const { return m_color; }
    void setColor(int32_t color);
    int16_t LineStyle() const { return m_lineStyle; }
    void setLineStyle(int32_t style);
    double LineWidth() const { return m_lineWidth; }
    void setLineWidth(double width);
    bool Visible() const { return m_visible; }
    void setVisible(bool visible);

private:
    friend class CWAnnotation;
    friend class CWGraphModel;
    friend struct GraphStyleAccess;
    void changed();
    CWAnnotation* m_owner = nullptr;
    int32_t m_color = 0x000000;
    int16_t m_lineStyle = kLineSolid;
    double m_lineWidth = 1.0;
    bool m_visible = false;
};

/// An annotation: a shape, a caption with an arrow, whether the user may drag it, and the coordinate
/// kind its points are written and read in.
class CWAnnotation {
public:
    CWAnnotation();
    CWAnnotation(const CWAnnotation& other);
    CWAnnotation& operator=(const CWAnnotation& other);

    CWAnnotationShape& Shape() { return m_shape; }
    const CWAnnotationShape& Shape() const { return m_shape; }
    CWAnnotationCaption& Caption() { return m_caption; }
    const CWAnnotationCaption& Caption() const { return m_caption; }
    CWAnnotationArrow& Arrow() { return m_arrow; }
    const CWAnnotationArrow& Arrow() const { return m_arrow; }
    /// Whether the user can drag the annotation (in tracking mode 9).
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    /// 0 axis units, 1 pixels of the graph.
    int16_t CoordinateKind() const { return m_coordinateKind; }
    void setCoordinateKind(int32_t kind);

    /// Moves shape and caption by (dx, dy) axis units (a drag).
    void moveBy(double dx, double dy);

private:
    friend class CWGraphModel;
    friend class CWAnnotationShape;
    friend class CWAnnotationCaption;
    friend class CWAnnotationArrow;
    friend struct GraphStyleAccess;
    template <typename T> friend class CWCollection;
    void bind(CWGraphModel* model);
    void changed();
    double toAxisX(double v) const;
    double toAxisY(double v) const;
    double fromAxisX(double v) const;
    double fromAxisY(double v) const;
    CWGraphModel* m_model = nullptr;
    CWAnnotationShape m_shape;
    CWAnnotationCaption m_caption;
    CWAnnotationArrow m_arrow;
    bool m_enabled = false;
    int16_t m_coordinateKind = kCoordAxis;
};

/// A collection of plots, cursors or annotations, numbered from 1.
template <typename T>
class CWCollection {
public:
    int32_t Count() const { return static_cast<int32_t>(m_items.size()); }
    /// Item 1 to Count; any other index raises run-time error 9.
    T& Item(int32_t index);
    const T& Item(int32_t index) const;
    /// Adds an item with its defaults at the end and returns it.
    T& Add();
    /// Removes item `index` (1 to Count; else error 9); the later items move down by one.
    void Remove(int32_t index);
    void RemoveAll();

private:
    friend class CWGraphModel;
    friend struct GraphStyleAccess;
    void bind(CWGraphModel* model, GraphPart part);
    void copyFrom(const CWCollection& other);
    CWGraphModel* m_model = nullptr;
    GraphPart m_part = GraphPart::Plots;
    std::vector<std::unique_ptr<T>> m_items;
};

using CWPlots = CWCollection<CWPlot>;
using CWCursors = CWCollection<CWCursor>;
using CWAnnotations = CWCollection<CWAnnotation>;

/// The axes: Item(1) is X, Item(2) is Y.
class CWAxes {
public:
    int32_t Count() const { return 2; }
    CWAxis& Item(int32_t index);
    const CWAxis& Item(int32_t index) const;

private:
    friend class CWGraphModel;
    std::array<CWAxis, 2> m_axes;
};

/// Cursors of a graph: always two.
inline constexpr int32_t kGraphCursorCount = 2;
/// Points a run chart (ChartY) keeps unless told otherwise.
inline constexpr int32_t kDefaultChartLength = 10000;

class CWGraphModel {
public:
    CWGraphModel();
    CWGraphModel(const CWGraphModel& other);
    /// Takes everything of the other model except the frame size and the change listener.
    CWGraphModel& operator=(const CWGraphModel& other);

    QString Caption() const { return m_caption; }
    void setCaption(const QString& text);
    int32_t CaptionColor() const { return m_captionColor; }
    void setCaptionColor(int32_t color);
    /// Colour of the frame around the whole graph.
    int32_t GraphFrameColor() const { return m_graphFrameColor; }
    void setGraphFrameColor(int32_t color);
    int32_t PlotAreaColor() const { return m_plotAreaColor; }
    void setPlotAreaColor(int32_t color);
    int32_t BackColor() const { return m_backColor; }
    void setBackColor(int32_t color);
    /// Whether the graph takes mouse input.
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    /// What a left drag does (GraphTrackMode).
    int16_t TrackMode() const { return m_trackMode; }
    void setTrackMode(int32_t mode);
    /// Points that ChartY keeps.
    int32_t ChartLength() const { return m_chartLength; }
    void setChartLength(int32_t points);

    CWAxes& Axes() { return m_axes; }
    const CWAxes& Axes() const { return m_axes; }
    CWPlots& Plots() { return m_plots; }
    const CWPlots& Plots() const { return m_plots; }
    CWCursors& Cursors() { return m_cursors; }
    const CWCursors& Cursors() const { return m_cursors; }
    CWAnnotations& Annotations() { return m_annotations; }
    const CWAnnotations& Annotations() const { return m_annotations; }

    /// The points of plot 1 (a plot is added when there is none).
    template <typename XRange, typename YRange>
    void PlotXvsY(const XRange& x, const YRange& y)
    {
        firstPlot().PlotXvsY(x, y);
    }
    /// Appends a value to plot 1 at the last X plus the step.
    void ChartY(double value, double xStep);
    /// Removes the points of every plot.
    void ClearData();

    /// The size of the graph in pixels, which pixel coordinates refer to.
    QSizeF FrameSize() const { return m_frameSize; }
    void setFrameSize(const QSizeF& size);
    /// The plot area in pixels of the graph: the columns Left to Right and rows Top to Bottom, both
    /// ends included (Right = left() + width() - 1).
    QRect PlotArea() const;
    /// Axis units to pixels of the graph and back, through the plot area of the current size.
    QPointF AxisToPixel(const QPointF& point) const;
    QPointF PixelToAxis(const QPointF& point) const;

    /// The point memory (in points) that removed plots left behind for the next plots of this graph:
    /// a bundle of many curves, removed and drawn again, reuses it instead of fresh memory, which the
    /// system hands out page by page. Not copied with the model.
    size_t KeptPointCapacity() const { return m_keptCapacity; }

    /// Counts the changes of each part; the painter compares them to know what to draw again.
    uint64_t revision(GraphPart part) const { return m_revision[static_cast<int>(part)]; }
    /// Called after every change that alters the picture (not copied with the model).
    void setChangeListener(std::function<void(GraphPart)> listener) { m_listener = std::move(listener); }
    /// Marks a part as changed (the items of the model call it).
    void changed(GraphPart part);

private:
    friend class CWPlot;
    template <typename T> friend class CWCollection;
    CWPlot& firstPlot();
    void bindAll();
    /// Keeps the point tables of a plot that is removed (up to kKeptPointsMax points in all).
    void keepPoints(CWPlot& plot);
    /// Gives a kept table that holds at least `points` into `table` (keeping the one it had); false
    /// when none does.
    bool takePoints(std::vector<double>& table, size_t points);
    /// The most points kept for reuse: 64 MB.
    static constexpr size_t kKeptPointsMax = size_t{8} << 20;
    std::vector<std::vector<double>> m_kept;
    size_t m_keptCapacity = 0;

    QString m_caption;
    int32_t m_captionColor = 0x000000;
    int32_t m_graphFrameColor = 0xC0C0C0;
    int32_t m_plotAreaColor = 0xFFFFFF;
    int32_t m_backColor = 0xC0C0C0;
    bool m_enabled = true;
    int16_t m_trackMode = kTrackEventsAndDrag;
    int32_t m_chartLength = kDefaultChartLength;
    CWAxes m_axes;
    CWPlots m_plots;
    CWCursors m_cursors;
    CWAnnotations m_annotations;
    QSizeF m_frameSize{640.0, 480.0};
    std::array<uint64_t, kGraphPartCount> m_revision{};
    std::function<void(GraphPart)> m_listener;
};

/// Raises run-time error 380 (invalid property value).
[[noreturn]] void RaiseInvalidPropertyValue();
/// Raises run-time error 380 unless the colour number lies in 0 to 0xFFFFFF.
int32_t CheckedColor(int32_t color);

}  // namespace tormelle
