#include "graph/CWGraphPaint.h"

#include "graph/CWColor.h"
#include "toolbox/modFormatNumber.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QPolygonF>
#include <QTransform>
#include <QVarLengthArray>
#include <cmath>
#include <cstring>

namespace tormelle {

namespace {

constexpr int kFrameWidth = 3;        ///< pixels of the graph frame
constexpr int kPad = 4;               ///< space between the parts
constexpr int kMaxTicks = 200;        ///< guard against a degenerate tick step
constexpr double kCaptionOffset = 10; ///< caption text beside its point, up and to the right
constexpr double kArrowHead = 4;

struct Range {
    double min;
    double max;
};

/// The range drawn for an axis: its own when the maximum lies above the minimum, else one unit up
/// from the minimum (or 0 to 1 for numbers that are not finite).
Range DrawnRange(const CWAxis& axis)
{
    double min = axis.Minimum();
    double max = axis.Maximum();
    if (!std::isfinite(min))
        min = 0.0;
    if (!std::isfinite(max) || !(max > min) || !std::isfinite(max - min))
        max = min + (std::abs(min) < 1e300 ? 1.0 : std::abs(min) * 1e-9);
    return {min, max};
}

double NiceStep(double raw)
{
    if (!(raw > 0.0) || !std::isfinite(raw))
        return 1.0;
    const double exponent = std::floor(std::log10(raw));
    const double unit = std::pow(10.0, exponent);
    const double f = raw / unit;
    const double nice = f < 1.5 ? 1.0 : f < 3.0 ? 2.0 : f < 7.0 ? 5.0 : 10.0;
    return nice * unit;
}

/// Major ticks about every `spacing` pixels over `pixels`, one minor tick between two majors.
void Ticks(const Range& r, double pixels, double spacing, std::vector<double>& major, std::vector<double>& minor,
           QStringList& labels)
{
    major.clear();
    minor.clear();
    labels.clear();
    const double target = std::max(2.0, pixels / spacing);
    const double step = NiceStep((r.max - r.min) / target);
    if ((r.max - r.min) / step > kMaxTicks || r.min + step == r.min)
        return;
    const int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
    const double tolerance = step * 1e-9;
    const double first = std::ceil((r.min - tolerance) / step) * step;
    for (int i = 0; i <= kMaxTicks; ++i) {
        double t = first + i * step;
        if (t > r.max + tolerance)
            break;
        if (std::abs(t) < tolerance)
            t = 0.0;
        major.push_back(t);
        QString text = std::abs(t) >= 1e9 ? QString::number(t, 'g', 6) : QString::number(t, 'f', std::min(decimals, 12));
        labels << text.replace(QLatin1Char('.'), LocaleDecimalSep());
    }
    const double half = step / 2.0;
    const double firstMinor = std::ceil((r.min - tolerance) / half) * half;
    for (int i = 0; i <= 2 * kMaxTicks + 2; ++i) {
        const double t = firstMinor + i * half;
        if (t > r.max + tolerance)
            break;
        const double k = t / step;
        if (std::abs(k - std::round(k)) > 1e-6)
            minor.push_back(t);
    }
}

int Round(double v)
{
    if (!(v > -1e9))
        return -1000000000;
    if (!(v < 1e9))
        return 1000000000;
    // floor(v + 0.5) without a library call: truncation, one down for negative fractions.
    const double t = v + 0.5;
    const int i = static_cast<int>(t);
    return t < i ? i - 1 : i;
}

Qt::PenStyle PenStyleOf(int16_t lineStyle)
{
    switch (lineStyle) {
    case kLineDash: return Qt::DashLine;
    case kLineDot: return Qt::DotLine;
    case kLineDashDot: return Qt::DashDotLine;
    case kLineDashDotDot: return Qt::DashDotDotLine;
    case kLineNone: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}

/// The pen of a line: 1-pixel cosmetic for widths up to 1, else that many pixels.
QPen LinePen(int32_t color, int16_t style, double width)
{
    QPen pen(BgrToColor(color));
    pen.setStyle(PenStyleOf(style));
    if (width > 1.0) {
        pen.setWidth(Round(width));
        pen.setCapStyle(width >= 3.0 ? Qt::RoundCap : Qt::SquareCap);
    } else {
        pen.setWidth(0);
        pen.setCapStyle(Qt::SquareCap);
    }
    pen.setCosmetic(true);
    return pen;
}

/// A pen and brush that fill exactly the pixels from the first to the last column and row of a
/// shape (the outline in the fill colour covers the right and bottom edge the fill leaves out).
void SetFill(QPainter& p, int32_t color)
{
    const QColor c = BgrToColor(color);
    QPen pen(c);
    pen.setWidth(0);
    pen.setCosmetic(true);
    p.setPen(pen);
    p.setBrush(c);
}

QPointF Device(const GraphLayout& l, double x, double y)
{
    return QPointF(Round(l.xToPixel(x)), Round(l.yToPixel(y)));
}

/// How the points of a plot may be thinned without changing a pixel drawn.
struct Thinning {
    /// A point on the same pixel as the one before it in its run is left out: a curve of many more
    /// points than the graph has pixels draws the same solid line with far fewer segments.
    bool dropRepeats = false;
    /// A point beyond one side of the plot area (by a margin) between two others beyond the same
    /// side is left out: its two segments and the one that replaces them lie outside the clip, so
    /// the painter gets little more than the segments that reach the plot area. Only for 1-pixel
    /// solid lines on a raster device whose pixels are no larger than the graph's (the margin then
    /// keeps a line's end pixel outside too).
    bool cullOutside = false;
};

/// Device pixels a point must lie beyond the plot area for culling.
constexpr double kCullMargin = 2.0;

/// Scratch space of PlotRuns, kept from plot to plot.
struct PlotScratch {
    std::vector<int> kept;       ///< indices of the points kept
    std::vector<uint8_t> sides;  ///< the sides of the plot area they lie beyond
    std::vector<std::pair<int, int>> keptRuns;  ///< runs of `kept`: first and count
};

/// The device points of a plot, split into runs at points that are not finite numbers.
void PlotRuns(const GraphLayout& l, const CWPlot& plot, QPolygonF& points, std::vector<std::pair<int, int>>& runs,
              PlotScratch& scratch, Thinning thinning = {})
{
    const auto& xs = plot.XData();
    const auto& ys = plot.YData();
    const int n = static_cast<int>(std::min(xs.size(), ys.size()));
    std::vector<int>& kept = scratch.kept;
    std::vector<uint8_t>& sides = scratch.sides;
    kept.resize(static_cast<size_t>(n));
    sides.resize(static_cast<size_t>(n));
    std::vector<std::pair<int, int>>& keptRuns = scratch.keptRuns;
    keptRuns.clear();

    // The sides are found with a multiplication in place of the division of xToPixel: the
    // difference is far below the margin.
    const double xScale = (l.right() - l.left()) / (l.xMax - l.xMin);
    const double yScale = (l.bottom() - l.top()) / (l.yMax - l.yMin);
    const double left = l.left() - kCullMargin;
    const double right = l.right() + kCullMargin;
    const double top = l.top() - kCullMargin;
    const double bottom = l.bottom() + kCullMargin;
    int start = -1;
    int k = 0;
    for (int i = 0; i < n; ++i) {
        const double x = xs[static_cast<size_t>(i)];
        const double y = ys[static_cast<size_t>(i)];
        if (!std::isfinite(x) || !std::isfinite(y)) {
            if (start >= 0)
                keptRuns.emplace_back(start, k - start);
            start = -1;
            continue;
        }
        uint8_t side = 0;
        if (thinning.cullOutside) {
            const double px = l.left() + (x - l.xMin) * xScale;
            const double py = l.bottom() - (y - l.yMin) * yScale;
            side = static_cast<uint8_t>((px < left ? 1 : 0) | (px > right ? 2 : 0) | (py < top ? 4 : 0)
                                        | (py > bottom ? 8 : 0));
            // The point before is dropped when it and the points on both sides of it lie beyond one
            // side: the segment that replaces its two lies beyond that side as well.
            if (start >= 0 && k - start >= 2 && (sides[k - 2] & sides[k - 1] & side) != 0) {
                kept[k - 1] = i;
                sides[k - 1] = side;
                continue;
            }
        }
        if (start < 0)
            start = k;
        kept[k] = i;
        sides[k] = side;
        ++k;
    }
    if (start >= 0)
        keptRuns.emplace_back(start, k - start);

    points.resize(k);
    QPointF* out = points.data();
    runs.clear();
    int m = 0;
    for (const auto& [first, count] : keptRuns) {
        const int runStart = m;
        bool repeated = false;  // the run left out a point: a run on one pixel keeps two
        for (int j = first; j < first + count; ++j) {
            const size_t i = static_cast<size_t>(kept[j]);
            const QPointF p(Round(l.xToPixel(xs[i])), Round(l.yToPixel(ys[i])));
            if (thinning.dropRepeats && m > runStart && p.x() == out[m - 1].x() && p.y() == out[m - 1].y()) {
                repeated = true;
                continue;
            }
            out[m++] = p;
        }
        if (m - runStart == 1 && repeated)
            out[m] = out[m - 1], ++m;
        runs.emplace_back(runStart, m - runStart);
    }
    points.resize(m);
}

// ---- markers ----

enum class MarkerKind { Dot, Plus, Cross, Star, Square, Circle, Diamond, TriUp, TriDown, VBar, HBar, SquareDot };
struct Marker {
    MarkerKind kind;
    int radius;
    bool filled;
};

Marker MarkerOf(int16_t style)
{
    static const Marker table[] = {
        {MarkerKind::Dot, 0, false},      {MarkerKind::Plus, 2, false},    {MarkerKind::Cross, 2, false},
        {MarkerKind::Star, 2, false},     {MarkerKind::Square, 2, false},  {MarkerKind::Square, 2, true},
        {MarkerKind::Circle, 2, false},   {MarkerKind::Circle, 2, true},   {MarkerKind::Diamond, 2, false},
        {MarkerKind::Diamond, 2, true},   {MarkerKind::TriUp, 2, false},   {MarkerKind::TriUp, 2, true},
        {MarkerKind::TriDown, 2, false},  {MarkerKind::TriDown, 2, true},  {MarkerKind::Plus, 4, false},
        {MarkerKind::Cross, 4, false},    {MarkerKind::Star, 4, false},    {MarkerKind::Square, 3, false},
        {MarkerKind::Square, 3, true},    {MarkerKind::Circle, 3, false},  {MarkerKind::Circle, 3, true},
        {MarkerKind::Diamond, 3, false},  {MarkerKind::Diamond, 3, true},  {MarkerKind::TriUp, 3, false},
        {MarkerKind::TriUp, 3, true},     {MarkerKind::TriDown, 3, false}, {MarkerKind::TriDown, 3, true},
        {MarkerKind::VBar, 3, false},     {MarkerKind::HBar, 3, false},    {MarkerKind::SquareDot, 3, false},
    };
    const int i = std::clamp<int>(style, 1, kPointStyleMax) - 1;
    return table[i];
}

void DrawMarkers(QPainter& p, const QPolygonF& points, int16_t style, int32_t color)
{
    const Marker m = MarkerOf(style);
    const double r = m.radius;
    QPen pen(BgrToColor(color));
    pen.setWidth(0);
    pen.setCosmetic(true);
    p.setPen(pen);
    p.setBrush(m.filled ? QBrush(BgrToColor(color)) : QBrush(Qt::NoBrush));
    switch (m.kind) {
    case MarkerKind::Dot:
        p.drawPoints(points);
        return;
    case MarkerKind::Plus:
    case MarkerKind::Cross:
    case MarkerKind::Star:
    case MarkerKind::VBar:
    case MarkerKind::HBar: {
        QVector<QLineF> lines;
        lines.reserve(points.size() * (m.kind == MarkerKind::Star ? 4 : 2));
        for (const QPointF& c : points) {
            const bool plus = m.kind == MarkerKind::Plus || m.kind == MarkerKind::Star;
            const bool cross = m.kind == MarkerKind::Cross || m.kind == MarkerKind::Star;
            if (plus || m.kind == MarkerKind::HBar)
                lines << QLineF(c.x() - r, c.y(), c.x() + r, c.y());
            if (plus || m.kind == MarkerKind::VBar)
                lines << QLineF(c.x(), c.y() - r, c.x(), c.y() + r);
            if (cross) {
                lines << QLineF(c.x() - r, c.y() - r, c.x() + r, c.y() + r);
                lines << QLineF(c.x() - r, c.y() + r, c.x() + r, c.y() - r);
            }
        }
        p.drawLines(lines);
        return;
    }
    case MarkerKind::Square:
    case MarkerKind::SquareDot: {
        QVector<QRectF> rects;
        rects.reserve(points.size());
        for (const QPointF& c : points)
            rects << QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r);
        p.drawRects(rects);
        if (m.kind == MarkerKind::SquareDot)
            p.drawPoints(points);
        return;
    }
    case MarkerKind::Circle:
        for (const QPointF& c : points)
            p.drawEllipse(c, r, r);
        return;
    case MarkerKind::Diamond:
    case MarkerKind::TriUp:
    case MarkerKind::TriDown:
        for (const QPointF& c : points) {
            QPointF corners[4];
            int n = 3;
            if (m.kind == MarkerKind::Diamond) {
                n = 4;
                corners[0] = {c.x(), c.y() - r};
                corners[1] = {c.x() + r, c.y()};
                corners[2] = {c.x(), c.y() + r};
                corners[3] = {c.x() - r, c.y()};
            } else {
                const double s = m.kind == MarkerKind::TriUp ? 1.0 : -1.0;
                corners[0] = {c.x(), c.y() - s * r};
                corners[1] = {c.x() + r, c.y() + s * r};
                corners[2] = {c.x() - r, c.y() + s * r};
            }
            p.drawPolygon(corners, n);
        }
        return;
    }
}

// ---- layers ----

void PaintFrame(QPainter& p, const GraphLayout& l, const CWGraphModel& model)
{
    p.fillRect(l.frame, BgrToColor(model.BackColor()));
    // The frame in its own colour, inside the graph's edge.
    const QColor frameColor = BgrToColor(model.GraphFrameColor());
    const QRect f = l.frame;
    p.fillRect(QRect(f.left(), f.top(), f.width(), kFrameWidth), frameColor);
    p.fillRect(QRect(f.left(), f.bottom() - kFrameWidth + 1, f.width(), kFrameWidth), frameColor);
    p.fillRect(QRect(f.left(), f.top(), kFrameWidth, f.height()), frameColor);
    p.fillRect(QRect(f.right() - kFrameWidth + 1, f.top(), kFrameWidth, f.height()), frameColor);

    if (!model.Caption().isEmpty()) {
        p.setPen(BgrToColor(model.CaptionColor()));
        p.drawText(l.captionRect, Qt::AlignCenter | Qt::TextSingleLine, model.Caption());
    }

    const QRect& a = l.plotArea;
    p.fillRect(a, BgrToColor(model.PlotAreaColor()));

    // Grid lines inside the plot area; those on its edge would hide where the area ends.
    const CWAxis& ax = model.Axes().Item(1);
    const CWAxis& ay = model.Axes().Item(2);
    auto gridX = [&](const std::vector<double>& ticks, int32_t color) {
        p.setPen(QPen(BgrToColor(color), 0));
        for (double t : ticks) {
            const int x = Round(l.xToPixel(t));
            if (x > a.left() && x < a.right())
                p.drawLine(x, a.top(), x, a.bottom());
        }
    };
    auto gridY = [&](const std::vector<double>& ticks, int32_t color) {
        p.setPen(QPen(BgrToColor(color), 0));
        for (double t : ticks) {
            const int y = Round(l.yToPixel(t));
            if (y > a.top() && y < a.bottom())
                p.drawLine(a.left(), y, a.right(), y);
        }
    };
    gridX(l.xMinor, ax.MinorGridColor());
    gridY(l.yMinor, ay.MinorGridColor());
    gridX(l.xMajor, ax.MajorGridColor());
    gridY(l.yMajor, ay.MajorGridColor());

    const QFontMetricsF fm(p.font(), p.device());
    const int textHeight = static_cast<int>(std::ceil(fm.height()));
    if (ax.Visible()) {
        const QColor c = BgrToColor(ax.TickColor());
        p.setPen(QPen(c, 0));
        const int y = a.bottom() + 1;
        p.drawLine(a.left() - 1, y, a.right(), y);
        for (double t : l.xMinor) {
            const int x = Round(l.xToPixel(t));
            p.drawLine(x, y, x, y + l.tickLength / 2);
        }
        for (size_t i = 0; i < l.xMajor.size(); ++i) {
            const int x = Round(l.xToPixel(l.xMajor[i]));
            p.drawLine(x, y, x, y + l.tickLength);
            const double w = fm.horizontalAdvance(l.xLabels[static_cast<int>(i)]);
            p.drawText(QRectF(x - w / 2 - 1, y + l.tickLength + 1, w + 2, textHeight), Qt::AlignCenter,
                       l.xLabels[static_cast<int>(i)]);
        }
        if (!ax.Caption().isEmpty())
            p.drawText(QRectF(a.left(), y + l.tickLength + 1 + textHeight, a.width(), textHeight), Qt::AlignCenter,
                       ax.Caption());
    }
    if (ay.Visible()) {
        const QColor c = BgrToColor(ay.TickColor());
        p.setPen(QPen(c, 0));
        const int x = a.left() - 1;
        p.drawLine(x, a.top(), x, a.bottom() + 1);
        for (double t : l.yMinor) {
            const int y = Round(l.yToPixel(t));
            p.drawLine(x - l.tickLength / 2, y, x, y);
        }
        for (size_t i = 0; i < l.yMajor.size(); ++i) {
            const int y = Round(l.yToPixel(l.yMajor[i]));
            p.drawLine(x - l.tickLength, y, x, y);
            const QString& text = l.yLabels[static_cast<int>(i)];
            const double w = fm.horizontalAdvance(text);
            p.drawText(QRectF(x - l.tickLength - 2 - w, y - textHeight / 2.0, w + 1, textHeight),
                       Qt::AlignRight | Qt::AlignVCenter, text);
        }
        if (!ay.Caption().isEmpty()) {
            p.save();
            p.translate(l.frame.left() + kFrameWidth + kPad, a.center().y());
            p.rotate(-90);
            p.drawText(QRectF(-a.height() / 2.0, 0, a.height(), textHeight), Qt::AlignCenter, ay.Caption());
            p.restore();
        }
    }
}

struct ShapeGeometry {
    enum Kind { None, Rect, Poly, Band } kind = None;
    QRect rect;
    QPolygonF points;
};

ShapeGeometry GeometryOf(const GraphLayout& l, const CWAnnotationShape& s)
{
    ShapeGeometry g;
    const std::vector<double>& xs = s.axisX();
    const std::vector<double>& ys = s.axisY();
    const size_t n = std::min(xs.size(), ys.size());
    switch (s.Type()) {
    case kShapeRectangle:
        if (n >= 2) {
            g.kind = ShapeGeometry::Rect;
            g.rect = PixelRect(QPoint(Round(l.xToPixel(xs[0])), Round(l.yToPixel(ys[0]))),
                               QPoint(Round(l.xToPixel(xs[1])), Round(l.yToPixel(ys[1]))));
        }
        break;
    case kShapePolyline:
    case kShapeLine: {
        const size_t count = s.Type() == kShapeLine ? std::min<size_t>(n, 2) : n;
        if (count >= 2) {
            g.kind = ShapeGeometry::Poly;
            for (size_t i = 0; i < count; ++i)
                g.points << Device(l, xs[i], ys[i]);
        }
        break;
    }
    case kShapeBand:
        if (ys.size() >= 2) {
            g.kind = ShapeGeometry::Band;
            const int y0 = Round(l.yToPixel(ys[0]));
            const int y1 = Round(l.yToPixel(ys[1]));
            int x0 = l.left();
            int x1 = l.right();
            if (xs.size() >= 2) {
                x0 = Round(l.xToPixel(xs[0]));
                x1 = Round(l.xToPixel(xs[1]));
            }
            g.rect = PixelRect(QPoint(x0, y0), QPoint(x1, y1));
        }
        break;
    default:
        break;
    }
    return g;
}

void PaintAnnotationFills(QPainter& p, const GraphLayout& l, const CWGraphModel& model)
{
    p.save();
    p.setClipRect(l.plotArea);
    const auto& annotations = model.Annotations();
    for (int32_t i = 1; i <= annotations.Count(); ++i) {
        const CWAnnotation& a = annotations.Item(i);
        const CWAnnotationShape& s = a.Shape();
        if (!s.FillVisible())
            continue;
        const ShapeGeometry g = GeometryOf(l, s);
        SetFill(p, s.Color());
        if (g.kind == ShapeGeometry::Rect || g.kind == ShapeGeometry::Band)
            p.drawRect(QRect(g.rect.topLeft(), QSize(g.rect.width() - 1, g.rect.height() - 1)));
        else if (g.kind == ShapeGeometry::Poly && g.points.size() >= 3)
            p.drawPolygon(g.points);
    }
    p.restore();
}

using PlotPixels = CWGraphRenderer::PlotPixels;

/// The pixels of a plot for a thinning: from `kept` when a paint before mapped the same points into
/// the same plot area and axis ranges, else mapped now (and kept when there is a `kept`). The index
/// of the entry in `kept`, or -1 with the pixels in `points` and `runs`.
int PlotPixelsOf(std::vector<PlotPixels>* kept, const GraphLayout& l, const CWPlot& plot, Thinning thinning,
                 QPolygonF& points, std::vector<std::pair<int, int>>& runs, PlotScratch& scratch)
{
    if (!kept) {
        PlotRuns(l, plot, points, runs, scratch, thinning);
        return -1;
    }
    const uint64_t revision = plot.DataRevision();
    for (size_t i = 0; i < kept->size(); ++i) {
        PlotPixels& k = (*kept)[i];
        if (k.revision == revision && k.plotArea == l.plotArea && k.xMin == l.xMin && k.xMax == l.xMax
            && k.yMin == l.yMin && k.yMax == l.yMax && k.dropRepeats == thinning.dropRepeats
            && k.cullOutside == thinning.cullOutside) {
            k.used = true;
            return static_cast<int>(i);
        }
    }
    PlotPixels k;
    k.revision = revision;
    k.plotArea = l.plotArea;
    k.xMin = l.xMin;
    k.xMax = l.xMax;
    k.yMin = l.yMin;
    k.yMax = l.yMax;
    k.dropRepeats = thinning.dropRepeats;
    k.cullOutside = thinning.cullOutside;
    PlotRuns(l, plot, k.points, k.runs, scratch, thinning);
    k.used = true;
    kept->push_back(std::move(k));
    return static_cast<int>(kept->size() - 1);
}

/// Draws the plots. `kept` (the screen's renderer) keeps each plot's pixels from paint to paint;
/// what a paint did not look up is dropped after it.
void PaintPlots(QPainter& p, const GraphLayout& l, const CWGraphModel& model, std::vector<PlotPixels>* kept = nullptr)
{
    if (kept)
        for (PlotPixels& k : *kept)
            k.used = false;
    p.save();
    p.setClipRect(l.plotArea);
    p.setBrush(Qt::NoBrush);
    const auto& plots = model.Plots();
    QPolygonF points;
    QPolygonF basePoints;
    std::vector<std::pair<int, int>> runs;
    std::vector<std::pair<int, int>> baseRuns;
    PlotScratch scratch;
    // Points outside are culled only for pixels: on a raster device that the painter does not
    // shrink or turn (a vector device keeps the line as given).
    const QTransform& toDevice = p.deviceTransform();
    const bool cullable = p.paintEngine() != nullptr && p.paintEngine()->type() == QPaintEngine::Raster
                          && toDevice.type() <= QTransform::TxScale && toDevice.m11() >= 1.0 && toDevice.m22() >= 1.0;

    // Fills first, under every curve.
    for (int32_t i = 1; i <= plots.Count(); ++i) {
        const CWPlot& plot = plots.Item(i);
        if (!plot.Visible() || !plot.FillToBase() || plot.BasePlot() < 1 || plot.BasePlot() > plots.Count() ||
            plot.BasePlot() == i)
            continue;
        const int own = PlotPixelsOf(kept, l, plot, {}, points, runs, scratch);
        const int base = PlotPixelsOf(kept, l, plots.Item(plot.BasePlot()), {}, basePoints, baseRuns, scratch);
        const QPolygonF& ownPoints = own >= 0 ? (*kept)[static_cast<size_t>(own)].points : points;
        const QPolygonF& otherPoints = base >= 0 ? (*kept)[static_cast<size_t>(base)].points : basePoints;
        if (ownPoints.isEmpty() || otherPoints.isEmpty())
            continue;
        QPolygonF area = ownPoints;
        for (auto it = otherPoints.crbegin(); it != otherPoints.crend(); ++it)
            area << *it;
        SetFill(p, plot.FillColor());
        p.drawPolygon(area);
    }

    p.setBrush(Qt::NoBrush);
    for (int32_t i = 1; i <= plots.Count(); ++i) {
        const CWPlot& plot = plots.Item(i);
        if (!plot.Visible() || plot.PointCount() == 0)
            continue;
        // A one-pixel solid line without markers looks the same without the points that repeat a
        // pixel or that only lead around outside the plot area (the dash pattern of other styles
        // runs on over them, wider lines draw their caps).
        const bool solidOnly = plot.LineStyle() == kLineSolid && plot.PointStyle() == kPointStyleNone
                               && plot.LineWidth() <= 1.0;
        const int at = PlotPixelsOf(kept, l, plot, {solidOnly, solidOnly && cullable}, points, runs, scratch);
        const QPolygonF& pixels = at >= 0 ? (*kept)[static_cast<size_t>(at)].points : points;
        const std::vector<std::pair<int, int>>& pixelRuns = at >= 0 ? (*kept)[static_cast<size_t>(at)].runs : runs;
        if (plot.LineStyle() != kLineNone) {
            const QPen pen = LinePen(plot.LineColor(), plot.LineStyle(), plot.LineWidth());
            p.setPen(pen);
            const bool wide = pen.width() > 1;
            for (const auto& [start, count] : pixelRuns) {
                if (count < 2)
                    continue;
                if (!wide) {
                    p.drawPolyline(pixels.constData() + start, count);
                } else {
                    // Single segments: a wide polyline would compute joins at every point.
                    QVector<QLineF> segments;
                    segments.reserve(count - 1);
                    for (int k = start + 1; k < start + count; ++k)
                        segments << QLineF(pixels[k - 1], pixels[k]);
                    p.drawLines(segments);
                }
            }
        }
        if (plot.PointStyle() != kPointStyleNone)
            DrawMarkers(p, pixels, plot.PointStyle(), plot.PointColor());
        p.setBrush(Qt::NoBrush);
    }
    p.restore();
    if (kept)
        std::erase_if(*kept, [](const PlotPixels& k) { return !k.used; });
}

QPointF CaptionAnchor(const GraphLayout& l, const CWAnnotation& a)
{
    return Device(l, a.Caption().axisX(), a.Caption().axisY());
}

void PaintAnnotationLines(QPainter& p, const GraphLayout& l, const CWGraphModel& model)
{
    const auto& annotations = model.Annotations();
    if (annotations.Count() == 0)
        return;
    p.save();
    p.setClipRect(l.plotArea);
    p.setBrush(Qt::NoBrush);
    for (int32_t i = 1; i <= annotations.Count(); ++i) {
        const CWAnnotation& a = annotations.Item(i);
        const CWAnnotationShape& s = a.Shape();
        if (s.LineStyle() != kLineNone) {
            const ShapeGeometry g = GeometryOf(l, s);
            p.setPen(LinePen(s.LineColor(), s.LineStyle(), s.LineWidth()));
            if (g.kind == ShapeGeometry::Rect) {
                p.drawRect(QRect(g.rect.topLeft(), QSize(g.rect.width() - 1, g.rect.height() - 1)));
            } else if (g.kind == ShapeGeometry::Band) {
                p.drawLine(g.rect.left(), g.rect.top(), g.rect.right(), g.rect.top());
                p.drawLine(g.rect.left(), g.rect.bottom(), g.rect.right(), g.rect.bottom());
            } else if (g.kind == ShapeGeometry::Poly) {
                p.drawPolyline(g.points);
            }
        }
        const CWAnnotationCaption& c = a.Caption();
        if (c.Text().isEmpty())
            continue;
        const QPointF anchor = CaptionAnchor(l, a);
        const QFontMetricsF metrics(p.font(), p.device());
        const QRectF text = AnnotationCaptionRect(l, a, metrics);
        const QPointF textAt(text.left(), text.top() + metrics.ascent());
        const CWAnnotationArrow& arrow = a.Arrow();
        if (arrow.Visible() && arrow.LineStyle() != kLineNone) {
            p.setPen(LinePen(arrow.Color(), arrow.LineStyle(), arrow.LineWidth()));
            // From the caption's corner next to the point (its lower left where it stands up and right).
            const QPointF tail(text.center().x() >= anchor.x() ? text.left() - 1 : text.right() + 1,
                               text.center().y() <= anchor.y() ? textAt.y() + 1 : text.top() - 1);
            p.drawLine(tail, anchor);
            const QPointF back = (tail - anchor) / std::hypot(tail.x() - anchor.x(), tail.y() - anchor.y());
            const QPointF normal(-back.y(), back.x());
            p.drawLine(anchor, anchor + back * kArrowHead + normal * (kArrowHead / 2));
            p.drawLine(anchor, anchor + back * kArrowHead - normal * (kArrowHead / 2));
        }
        p.setPen(BgrToColor(c.Color()));
        p.drawText(textAt, c.Text());
    }
    p.restore();
}

void PaintCursors(QPainter& p, const GraphLayout& l, const CWGraphModel& model)
{
    const auto& cursors = model.Cursors();
    p.save();
    p.setClipRect(l.plotArea);
    for (int32_t i = 1; i <= cursors.Count(); ++i) {
        const CWCursor& c = cursors.Item(i);
        if (!c.Visible())
            continue;
        p.setPen(QPen(BgrToColor(c.Color()), 0));
        const QPointF at = Device(l, c.X(), c.Y());
        p.drawLine(QPointF(at.x(), l.top()), QPointF(at.x(), l.bottom()));
        p.drawLine(QPointF(l.left(), at.y()), QPointF(l.right(), at.y()));
    }
    p.restore();
}

void Prepare(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setFont(GraphFont());
}

}  // namespace

double GraphLayout::pixelToX(double px) const
{
    const int span = plotArea.right() - plotArea.left();
    return xMin + (px - plotArea.left()) / (span > 0 ? span : 1) * (xMax - xMin);
}

double GraphLayout::pixelToY(double py) const
{
    const int span = plotArea.bottom() - plotArea.top();
    return yMin + (plotArea.bottom() - py) / (span > 0 ? span : 1) * (yMax - yMin);
}

QRect PixelRect(const QPoint& a, const QPoint& b)
{
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

bool AnnotationContains(const GraphLayout& l, const CWAnnotation& a, const QPointF& pixel, double tolerance)
{
    const ShapeGeometry g = GeometryOf(l, a.Shape());
    const double t = tolerance;
    switch (g.kind) {
    case ShapeGeometry::Rect:
    case ShapeGeometry::Band:
        if (QRectF(g.rect).adjusted(-t, -t, t, t).contains(pixel))
            return true;
        break;
    case ShapeGeometry::Poly:
        for (int i = 1; i < g.points.size(); ++i) {
            const QPointF a0 = g.points[i - 1];
            const QPointF d = g.points[i] - a0;
            const double len2 = d.x() * d.x() + d.y() * d.y();
            const double k = len2 > 0 ? std::clamp(QPointF::dotProduct(pixel - a0, d) / len2, 0.0, 1.0) : 0.0;
            const QPointF nearest = a0 + d * k;
            if (std::hypot(pixel.x() - nearest.x(), pixel.y() - nearest.y()) <= t)
                return true;
        }
        break;
    case ShapeGeometry::None:
        break;
    }
    if (a.Caption().Text().isEmpty())
        return false;
    return AnnotationCaptionRect(l, a, QFontMetricsF(GraphFont())).adjusted(-t, -t, t, t).contains(pixel);
}

QRectF AnnotationCaptionRect(const GraphLayout& l, const CWAnnotation& a, const QFontMetricsF& metrics)
{
    const QPointF anchor = CaptionAnchor(l, a);
    QRectF text(anchor.x() + kCaptionOffset, anchor.y() - kCaptionOffset - metrics.ascent(),
                metrics.horizontalAdvance(a.Caption().Text()), metrics.height());
    const QRectF area(l.plotArea);
    if (text.right() > area.right())
        text.moveRight(anchor.x() - kCaptionOffset);
    if (text.top() < area.top())
        text.moveTop(anchor.y() + kCaptionOffset);
    if (text.right() > area.right())
        text.moveRight(area.right());
    if (text.left() < area.left())
        text.moveLeft(area.left());
    if (text.bottom() > area.bottom())
        text.moveBottom(area.bottom());
    if (text.top() < area.top())
        text.moveTop(area.top());
    return text;
}

QFont GraphFont()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::font() : QFont();
}

GraphLayout LayoutGraph(const QRectF& rect, const CWGraphModel& model, const QPaintDevice* device)
{
    GraphLayout l;
    l.frame = rect.toAlignedRect();
    const QFontMetricsF fm(GraphFont(), const_cast<QPaintDevice*>(device));
    const int textHeight = static_cast<int>(std::ceil(fm.height()));
    const CWAxis& ax = model.Axes().Item(1);
    const CWAxis& ay = model.Axes().Item(2);
    const Range rx = DrawnRange(ax);
    const Range ry = DrawnRange(ay);
    l.xMin = rx.min;
    l.xMax = rx.max;
    l.yMin = ry.min;
    l.yMax = ry.max;

    const QRect inner = l.frame.adjusted(kFrameWidth, kFrameWidth, -kFrameWidth, -kFrameWidth);
    int top = inner.top() + kPad;
    if (!model.Caption().isEmpty()) {
        l.captionRect = QRect(inner.left(), inner.top() + 1, inner.width(), textHeight);
        top = l.captionRect.bottom() + 1 + kPad;
    }
    if (ay.Visible())
        top = std::max(top, inner.top() + textHeight / 2 + 1);
    int bottom = inner.bottom() - kPad;
    if (ax.Visible())
        bottom -= 1 + l.tickLength + 1 + textHeight + (ax.Caption().isEmpty() ? 0 : textHeight);

    // The Y labels decide the left margin; they depend only on the height.
    Ticks(ry, bottom - top, std::max(20.0, 2.5 * textHeight), l.yMajor, l.yMinor, l.yLabels);
    int left = inner.left() + kPad;
    if (ay.Visible()) {
        double widest = 0.0;
        for (const QString& s : l.yLabels)
            widest = std::max(widest, fm.horizontalAdvance(s));
        left += static_cast<int>(std::ceil(widest)) + l.tickLength + 3 + (ay.Caption().isEmpty() ? 0 : textHeight + 2);
    }
    int right = inner.right() - kPad;
    if (ax.Visible())
        right -= static_cast<int>(std::ceil(fm.averageCharWidth() * 3));
    if (right <= left)
        right = left + 1;
    if (bottom <= top)
        bottom = top + 1;
    l.plotArea = QRect(QPoint(left, top), QPoint(right, bottom));
    Ticks(rx, right - left, std::max(40.0, fm.averageCharWidth() * 10), l.xMajor, l.xMinor, l.xLabels);
    return l;
}

void paint(QPainter& painter, const QRectF& rect, const CWGraphModel& model)
{
    painter.save();
    Prepare(painter);
    const GraphLayout l = LayoutGraph(rect, model, painter.device());
    painter.setClipRect(l.frame, Qt::IntersectClip);
    PaintFrame(painter, l, model);
    PaintAnnotationFills(painter, l, model);
    PaintPlots(painter, l, model);
    PaintAnnotationLines(painter, l, model);
    PaintCursors(painter, l, model);
    painter.restore();
}

void CWGraphRenderer::clear()
{
    m_base = QImage();
    m_back = QImage();
    m_middle = QImage();
    m_frame = QImage();
    m_plotPixels.clear();
    m_baseValid = m_backValid = m_middleValid = false;
}

namespace {

/// A kept picture of the same size and format as the frame, copied into it.
void CopyInto(QImage& frame, const QImage& source)
{
    if (frame.size() != source.size() || frame.format() != source.format()) {
        frame = source.copy();
        return;
    }
    std::memcpy(frame.bits(), source.constBits(), static_cast<size_t>(source.sizeInBytes()));
}

}  // namespace

void CWGraphRenderer::paint(QPainter& painter, const QRectF& rect, const CWGraphModel& model)
{
    const QRect target = rect.toAlignedRect();
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    Key backKey{target, ratio, model.revision(GraphPart::Frame), model.revision(GraphPart::Annotations), 0};
    Key middleKey = backKey;
    middleKey.plots = model.revision(GraphPart::Plots);
    const QRect local(QPoint(0, 0), target.size());
    Key baseKey = backKey;
    baseKey.annotations = 0;

    if (!m_backValid || !(m_backKey == backKey)) {
        // The frame is kept apart from the annotation fills: the windows of a measurement change with
        // every cycle, the axes, grid and caption seldom.
        if (!m_baseValid || !(m_baseKey == baseKey)) {
            m_layout = LayoutGraph(local, model, nullptr);
            m_base = QImage((QSizeF(target.size()) * ratio).toSize(), QImage::Format_RGB32);
            m_base.setDevicePixelRatio(ratio);
            if (const QPaintDevice* device = painter.device()) {
                // Texts in the kept picture get the size they have on the device it is shown on.
                m_base.setDotsPerMeterX(qRound(device->logicalDpiX() / 0.0254));
                m_base.setDotsPerMeterY(qRound(device->logicalDpiY() / 0.0254));
            }
            QPainter p(&m_base);
            Prepare(p);
            PaintFrame(p, m_layout, model);
            m_baseKey = baseKey;
            m_baseValid = true;
        }
        CopyInto(m_back, m_base);
        m_back.setDevicePixelRatio(m_base.devicePixelRatio());
        m_back.setDotsPerMeterX(m_base.dotsPerMeterX());
        m_back.setDotsPerMeterY(m_base.dotsPerMeterY());
        {
            QPainter p(&m_back);
            Prepare(p);
            PaintAnnotationFills(p, m_layout, model);
        }
        m_backKey = backKey;
        m_backValid = true;
        m_middleValid = false;
    }

    // The graph is put together in a picture of its own, whatever the painter's device (drawing on a
    // device without premultiplied alpha costs many times more), and shown in one copy.
    if (m_middleValid && m_middleKey == middleKey) {
        CopyInto(m_frame, m_middle);
    } else if (middleKey.plots == m_lastPlots) {
        // The plots stand still while something else changes: keep them with the back.
        CopyInto(m_middle, m_back);
        {
            QPainter p(&m_middle);
            Prepare(p);
            PaintPlots(p, m_layout, model, &m_plotPixels);
        }
        m_middleKey = middleKey;
        m_middleValid = true;
        CopyInto(m_frame, m_middle);
    } else {
        // The plots change from paint to paint (a running measurement): draw them on the back's copy.
        CopyInto(m_frame, m_back);
        QPainter p(&m_frame);
        Prepare(p);
        PaintPlots(p, m_layout, model, &m_plotPixels);
        m_middleValid = false;
    }
    m_lastPlots = middleKey.plots;
    {
        QPainter p(&m_frame);
        Prepare(p);
        PaintAnnotationLines(p, m_layout, model);
        PaintCursors(p, m_layout, model);
    }
    painter.drawImage(target.topLeft(), m_frame);
}

}  // namespace tormelle
