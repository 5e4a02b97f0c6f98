/*
 * Holds the state behind a curve graph and tells the painter which part of it changed. A setter
 * checks its value, stores it only if it differs, and then reports through its back pointer:
 * shapes, captions and arrows to their annotation, and axes, plots, cursors and annotations to the
 * model. The model raises that part's revision and calls the listener. The back pointers must be
 * set again after any copy, because a copied item still points at its source's model. Removed
 * plots leave their point tables with the model, and the next large curve takes them over.
 */
#include "graph/CWGraphModel.h"

#include "graph/CWGraphPaint.h"
#include "toolbox/modConvert.h"

#include <atomic>
#include <cmath>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tormelle {

namespace {

// The test runs on the 32-bit value before it is narrowed. Narrowed first, 65537 would become 1
// and pass as a valid style.
int16_t CheckedRange(int32_t value, int32_t low, int32_t high)
{
    if (value < low || value > high)
        RaiseInvalidPropertyValue();
    return static_cast<int16_t>(value);
}

double CheckedWidth(double width)
{
    // Written as a negated "inside the range" test so that NaN, which fails both comparisons, is
    // refused too.
    if (!(width >= 0.0 && width <= kLineWidthMax))
        RaiseInvalidPropertyValue();
    return width;
}

// Returns whether the field really changed, which is what lets the setters stay silent when the
// same value is written again. NaN never equals itself, so writing NaN counts as a change each
// time.
template <typename T, typename V>
bool Assign(T& field, const V& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

}  // namespace

void RaiseInvalidPropertyValue()
{
    RaiseRuntimeError(kErrInvalidPropertyValue, QStringLiteral("Invalid property value"));
}

int32_t CheckedColor(int32_t color)
{
    if (color < 0 || color > 0xFFFFFF)
        RaiseInvalidPropertyValue();
    return color;
}

// ---- axis ----

#define TORMELLE_GRAPH_SET(part, field, value) \
    do {                                       \
        if (Assign(field, value) && m_model)   \
            m_model->changed(part);            \
    } while (false)

// Axes have no part of their own, so their changes count for Frame. In these setters the value is
// checked before Assign runs, so a refused value leaves the field untouched. An item without a
// model still stores the value but notifies nobody.
void CWAxis::setMinimum(double value) { TORMELLE_GRAPH_SET(GraphPart::Frame, m_minimum, value); }
void CWAxis::setMaximum(double value) { TORMELLE_GRAPH_SET(GraphPart::Frame, m_maximum, value); }
void CWAxis::setCaption(const QString& text) { TORMELLE_GRAPH_SET(GraphPart::Frame, m_caption, text); }
void CWAxis::setVisible(bool visible) { TORMELLE_GRAPH_SET(GraphPart::Frame, m_visible, visible); }
void CWAxis::setMajorGridColor(int32_t color) { TORMELLE_GRAPH_SET(GraphPart::Frame, m_majorGridColor, CheckedColor(color)); }
void CWAxis::setMinorGridColor(int32_t color) { TORMELLE_GRAPH_SET(GraphPart::Frame, m_minorGridColor, CheckedColor(color)); }
void CWAxis::setTickColor(int32_t color) { TORMELLE_GRAPH_SET(GraphPart::Frame, m_tickColor, CheckedColor(color)); }

// ---- plot ----

void CWPlot::setVisible(bool visible) { TORMELLE_GRAPH_SET(GraphPart::Plots, m_visible, visible); }
void CWPlot::setLineColor(int32_t color) { TORMELLE_GRAPH_SET(GraphPart::Plots, m_lineColor, CheckedColor(color)); }
void CWPlot::setPointColor(int32_t color) { TORMELLE_GRAPH_SET(GraphPart::Plots, m_pointColor, CheckedColor(color)); }
void CWPlot::setLineStyle(int32_t style)
{
    TORMELLE_GRAPH_SET(GraphPart::Plots, m_lineStyle, CheckedRange(style, kLineNone, kLineStyleMax));
}
void CWPlot::setPointStyle(int32_t style)
{
    TORMELLE_GRAPH_SET(GraphPart::Plots, m_pointStyle, CheckedRange(style, kPointStyleNone, kPointStyleMax));
}
void CWPlot::setLineWidth(double width) { TORMELLE_GRAPH_SET(GraphPart::Plots, m_lineWidth, CheckedWidth(width)); }
void CWPlot::setLineWidth(const QString& width) { setLineWidth(CDbl(width)); }
void CWPlot::setFillToBase(bool fill) { TORMELLE_GRAPH_SET(GraphPart::Plots, m_fillToBase, fill); }
void CWPlot::setBasePlot(int32_t plot)
{
    // Only negative numbers are refused. A number above the current plot count is accepted, so the
    // base plot may be added later.
    if (plot < 0)
        RaiseInvalidPropertyValue();
    TORMELLE_GRAPH_SET(GraphPart::Plots, m_basePlot, plot);
}
void CWPlot::setFillColor(int32_t color) { TORMELLE_GRAPH_SET(GraphPart::Plots, m_fillColor, CheckedColor(color)); }

// One counter serves all models in the process, which keeps numbers unique across graphs. It is
// atomic so that two threads never get the same number; relaxed order is enough because nothing
// else is published through it. The first number given is 1.
uint64_t NextPlotDataRevision()
{
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Must follow every change of m_x or m_y. The fresh number marks the points as new even if their
// count is the same, and it is set before the model is told, so a listener already sees it.
void CWPlot::dataChanged()
{
    m_dataRevision = NextPlotDataRevision();
    if (m_model)
        m_model->changed(GraphPart::Plots);
}

void CWPlot::ChartY(double value, double xStep, int32_t length)
{
    // Read before the trimming below: with a length of 1 the erase empties the table, and the last
    // X would be lost.
    const double x = m_x.empty() ? 0.0 : m_x.back() + xStep;
    const size_t keep = static_cast<size_t>(std::max(1, length));
    if (m_x.size() >= keep) {
        // Makes room for the new point as well. With 10 points and a length of 3 it drops 8, keeps
        // 2, and the push brings the count to 3. Once the table is full, each call drops one point
        // and moves the rest forward. X and Y lose the same number, so the pairs stay aligned.
        const size_t drop = m_x.size() - keep + 1;
        m_x.erase(m_x.begin(), m_x.begin() + static_cast<std::ptrdiff_t>(drop));
        m_y.erase(m_y.begin(), m_y.begin() + static_cast<std::ptrdiff_t>(drop));
    }
    m_x.push_back(x);
    m_y.push_back(value);
    dataChanged();
}

void CWPlot::WidenSingles(std::vector<double>& to, const float* from, size_t n)
{
    // Widened a block at a time on the stack and appended whole: a table grown by resize would be
    // written with zeros first.
    constexpr size_t kBlock = 256;
    // Clearing keeps the capacity, so a table just taken over by takeKeptPoints is filled without
    // a new allocation.
    to.clear();
    to.reserve(n);
    double block[kBlock];
    for (size_t done = 0; done < n;) {
        const size_t count = std::min(kBlock, n - done);
        const float* in = from + done;
        size_t i = 0;
#if defined(__SSE2__)
        // Widens four singles per step: the conversion reads only the two low lanes, so movehl
        // brings the two high ones down for the second store. With n = 258 the first block of 256
        // is done entirely here, and the second block of 2 falls through to the plain loop.
        for (; i + 4 <= count; i += 4) {
            const __m128 four = _mm_loadu_ps(in + i);
            _mm_storeu_pd(block + i, _mm_cvtps_pd(four));
            _mm_storeu_pd(block + i + 2, _mm_cvtps_pd(_mm_movehl_ps(four, four)));
        }
#endif
        for (; i < count; ++i)
            block[i] = in[i];
        to.insert(to.end(), block, block + count);
        done += count;
    }
}

// Call this only right before both tables are overwritten, because an exchanged table comes back
// empty. X and Y are looked up separately, and if no kept table is large enough, the fill that
// follows allocates as usual.
void CWPlot::takeKeptPoints(size_t points)
{
    if (!m_model)
        return;
    if (m_x.capacity() < points)
        m_model->takePoints(m_x, points);
    if (m_y.capacity() < points)
        m_model->takePoints(m_y, points);
}

void CWPlot::ClearData()
{
    // An already empty plot keeps its data revision and causes no redraw.
    if (m_x.empty() && m_y.empty())
        return;
    m_x.clear();
    m_y.clear();
    dataChanged();
}

// ---- cursor ----

void CWCursor::setX(double x) { TORMELLE_GRAPH_SET(GraphPart::Cursors, m_x, x); }
void CWCursor::setY(double y) { TORMELLE_GRAPH_SET(GraphPart::Cursors, m_y, y); }
void CWCursor::setVisible(bool visible) { TORMELLE_GRAPH_SET(GraphPart::Cursors, m_visible, visible); }
void CWCursor::setColor(int32_t color) { TORMELLE_GRAPH_SET(GraphPart::Cursors, m_color, CheckedColor(color)); }
void CWCursor::SetPosition(double x, double y)
{
    // Both assignments are made before the test. Joined directly with ||, a changed X would skip
    // storing Y. One notification then covers the whole move.
    const bool a = Assign(m_x, x);
    const bool b = Assign(m_y, y);
    if ((a || b) && m_model)
        m_model->changed(GraphPart::Cursors);
}

#undef TORMELLE_GRAPH_SET

// ---- annotation ----

#define TORMELLE_ANNOTATION_SET(field, value) \
    do {                                      \
        if (Assign(field, value))             \
            changed();                        \
    } while (false)

void CWAnnotationShape::changed()
{
    if (m_owner)
        m_owner->changed();
}
void CWAnnotationShape::setType(int32_t type)
{
    // The valid types are 0, 1, 2, 4 and 9, with gaps, so they are listed instead of tested as a
    // range.
    if (type != kShapeNone && type != kShapeRectangle && type != kShapePolyline && type != kShapeLine &&
        type != kShapeBand)
        RaiseInvalidPropertyValue();
    TORMELLE_ANNOTATION_SET(m_type, static_cast<int16_t>(type));
}
void CWAnnotationShape::setLineStyle(int32_t style) { TORMELLE_ANNOTATION_SET(m_lineStyle, CheckedRange(style, kLineNone, kLineStyleMax)); }
void CWAnnotationShape::setLineColor(int32_t color) { TORMELLE_ANNOTATION_SET(m_lineColor, CheckedColor(color)); }
void CWAnnotationShape::setLineWidth(double width) { TORMELLE_ANNOTATION_SET(m_lineWidth, CheckedWidth(width)); }
void CWAnnotationShape::setFillVisible(bool visible) { TORMELLE_ANNOTATION_SET(m_fillVisible, visible); }
void CWAnnotationShape::setColor(int32_t color) { TORMELLE_ANNOTATION_SET(m_color, CheckedColor(color)); }

// Returns a converted copy. In pixel kind the result depends on the axes and frame size at the
// time of the call, so the same stored points can read back differently after a zoom or a resize.
std::vector<double> CWAnnotationShape::XCoordinates() const
{
    std::vector<double> out(m_x);
    if (m_owner)
        for (double& v : out)
            v = m_owner->fromAxisX(v);
    return out;
}

std::vector<double> CWAnnotationShape::YCoordinates() const
{
    std::vector<double> out(m_y);
    if (m_owner)
        for (double& v : out)
            v = m_owner->fromAxisY(v);
    return out;
}

void CWAnnotationShape::setXCoordinates(const std::vector<double>& x)
{
    // Converted first and compared afterwards, so the equality test is between axis units on both
    // sides. Pixel input is fixed to the axes as they are now and does not follow later changes of
    // them.
    std::vector<double> axis(x);
    if (m_owner)
        for (double& v : axis)
            v = m_owner->toAxisX(v);
    TORMELLE_ANNOTATION_SET(m_x, axis);
}

void CWAnnotationShape::setYCoordinates(const std::vector<double>& y)
{
    std::vector<double> axis(y);
    if (m_owner)
        for (double& v : axis)
            v = m_owner->toAxisY(v);
    TORMELLE_ANNOTATION_SET(m_y, axis);
}

// Stores the lists one after the other, each with its own notification. A listener called after
// the first one can see new X values beside old Y values.
void CWAnnotationShape::SetCoordinates(const std::vector<double>& x, const std::vector<double>& y)
{
    setXCoordinates(x);
    setYCoordinates(y);
}

void CWAnnotationCaption::changed()
{
    if (m_owner)
        m_owner->changed();
}
void CWAnnotationCaption::setText(const QString& text) { TORMELLE_ANNOTATION_SET(m_text, text); }
void CWAnnotationCaption::setColor(int32_t color) { TORMELLE_ANNOTATION_SET(m_color, CheckedColor(color)); }
double CWAnnotationCaption::X() const { return m_owner ? m_owner->fromAxisX(m_x) : m_x; }
double CWAnnotationCaption::Y() const { return m_owner ? m_owner->fromAxisY(m_y) : m_y; }
void CWAnnotationCaption::setX(double x) { TORMELLE_ANNOTATION_SET(m_x, m_owner ? m_owner->toAxisX(x) : x); }
void CWAnnotationCaption::setY(double y) { TORMELLE_ANNOTATION_SET(m_y, m_owner ? m_owner->toAxisY(y) : y); }
void CWAnnotationCaption::SetPosition(double x, double y)
{
    setX(x);
    setY(y);
}

void CWAnnotationArrow::changed()
{
    if (m_owner)
        m_owner->changed();
}
void CWAnnotationArrow::setColor(int32_t color) { TORMELLE_ANNOTATION_SET(m_color, CheckedColor(color)); }
void CWAnnotationArrow::setLineStyle(int32_t style) { TORMELLE_ANNOTATION_SET(m_lineStyle, CheckedRange(style, kLineNone, kLineStyleMax)); }
void CWAnnotationArrow::setLineWidth(double width) { TORMELLE_ANNOTATION_SET(m_lineWidth, CheckedWidth(width)); }
void CWAnnotationArrow::setVisible(bool visible) { TORMELLE_ANNOTATION_SET(m_visible, visible); }

CWAnnotation::CWAnnotation()
{
    bind(nullptr);
}

CWAnnotation::CWAnnotation(const CWAnnotation& other)
    : m_shape(other.m_shape),
      m_caption(other.m_caption),
      m_arrow(other.m_arrow),
      m_enabled(other.m_enabled),
      m_coordinateKind(other.m_coordinateKind)
{
    // The copied parts still name the other annotation as their owner, so they are pointed at this
    // one. The copy belongs to no model until a collection binds it.
    bind(nullptr);
}

CWAnnotation& CWAnnotation::operator=(const CWAnnotation& other)
{
    if (this != &other) {
        m_shape = other.m_shape;
        m_caption = other.m_caption;
        m_arrow = other.m_arrow;
        m_enabled = other.m_enabled;
        m_coordinateKind = other.m_coordinateKind;
        // Assigning the parts also copied their owner pointers. Binding again restores them, while
        // this annotation stays in its own model.
        bind(m_model);
        changed();
    }
    return *this;
}

void CWAnnotation::bind(CWGraphModel* model)
{
    m_model = model;
    m_shape.m_owner = this;
    m_caption.m_owner = this;
    m_arrow.m_owner = this;
}

void CWAnnotation::changed()
{
    if (m_model)
        m_model->changed(GraphPart::Annotations);
}

void CWAnnotation::setEnabled(bool enabled)
{
    // Whether it can be dragged does not change the picture.
    m_enabled = enabled;
}

void CWAnnotation::setCoordinateKind(int32_t kind)
{
    // The stored points are in axis units whatever the kind, so nothing is converted or redrawn.
    // Set the kind before writing pixel points, because the setters convert by the kind in force
    // at that moment.
    m_coordinateKind = CheckedRange(kind, kCoordAxis, kCoordPixels);
}

// Changes the parts' fields directly instead of through their setters. That skips the pixel
// conversion, as dx and dy are axis units in either kind, and gives one notification for the whole
// move.
void CWAnnotation::moveBy(double dx, double dy)
{
    if (dx == 0.0 && dy == 0.0)
        return;
    for (double& v : m_shape.m_x)
        v += dx;
    for (double& v : m_shape.m_y)
        v += dy;
    m_caption.m_x += dx;
    m_caption.m_y += dy;
    changed();
}

// The four conversions pass the value through unchanged for axis kind or when no model is bound.
// For pixels the unused coordinate is given as 0, since each axis is converted on its own.
double CWAnnotation::toAxisX(double v) const
{
    return m_coordinateKind == kCoordPixels && m_model ? m_model->PixelToAxis(QPointF(v, 0.0)).x() : v;
}
double CWAnnotation::toAxisY(double v) const
{
    return m_coordinateKind == kCoordPixels && m_model ? m_model->PixelToAxis(QPointF(0.0, v)).y() : v;
}
double CWAnnotation::fromAxisX(double v) const
{
    return m_coordinateKind == kCoordPixels && m_model ? m_model->AxisToPixel(QPointF(v, 0.0)).x() : v;
}
double CWAnnotation::fromAxisY(double v) const
{
    return m_coordinateKind == kCoordPixels && m_model ? m_model->AxisToPixel(QPointF(0.0, v)).y() : v;
}

#undef TORMELLE_ANNOTATION_SET

// ---- collections ----

template <typename T>
T& CWCollection<T>::Item(int32_t index)
{
    // Items are held by pointer, so a reference returned here stays valid while others are added
    // or removed. It ends when the item itself is removed or the model is assigned from another.
    if (index < 1 || index > Count())
        RaiseRuntimeError(kErrSubscript);
    return *m_items[static_cast<size_t>(index - 1)];
}

template <typename T>
const T& CWCollection<T>::Item(int32_t index) const
{
    if (index < 1 || index > Count())
        RaiseRuntimeError(kErrSubscript);
    return *m_items[static_cast<size_t>(index - 1)];
}

template <typename T>
T& CWCollection<T>::Add()
{
    m_items.push_back(std::make_unique<T>());
    T& item = *m_items.back();
    // Bound before the notification, so a listener that reaches the new item finds it already
    // attached to the model.
    item.bind(m_model);
    if (m_model)
        m_model->changed(m_part);
    return item;
}

template <typename T>
void CWCollection<T>::Remove(int32_t index)
{
    if (index < 1 || index > Count())
        RaiseRuntimeError(kErrSubscript);
    // Only plots own point tables. They are handed over before the erase destroys the plot.
    if constexpr (std::is_same_v<T, CWPlot>)
        if (m_model)
            m_model->keepPoints(*m_items[static_cast<size_t>(index - 1)]);
    m_items.erase(m_items.begin() + (index - 1));
    if (m_model)
        m_model->changed(m_part);
}

template <typename T>
void CWCollection<T>::RemoveAll()
{
    if (m_items.empty())
        return;
    if constexpr (std::is_same_v<T, CWPlot>)
        if (m_model)
            for (auto& item : m_items)
                m_model->keepPoints(*item);
    m_items.clear();
    if (m_model)
        m_model->changed(m_part);
}

template <typename T>
void CWCollection<T>::bind(CWGraphModel* model, GraphPart part)
{
    m_model = model;
    m_part = part;
    // The items hold their own model pointers, so these are renewed along with the collection's.
    for (auto& item : m_items)
        item->bind(model);
}

template <typename T>
void CWCollection<T>::copyFrom(const CWCollection& other)
{
    // The new list is built completely before the swap, so a failed allocation leaves the old
    // items in place. The old ones are destroyed on return, and their point tables are not kept
    // for reuse. No change is reported here; the model's assignment does that.
    std::vector<std::unique_ptr<T>> items;
    items.reserve(other.m_items.size());
    for (const auto& item : other.m_items) {
        items.push_back(std::make_unique<T>(*item));
        items.back()->bind(m_model);
    }
    m_items.swap(items);
}

// The member templates are defined in this source file, so each item type the header offers must
// be instantiated here to link elsewhere.
template class CWCollection<CWPlot>;
template class CWCollection<CWCursor>;
template class CWCollection<CWAnnotation>;

CWAxis& CWAxes::Item(int32_t index)
{
    if (index < 1 || index > 2)
        RaiseRuntimeError(kErrSubscript);
    return m_axes[static_cast<size_t>(index - 1)];
}

const CWAxis& CWAxes::Item(int32_t index) const
{
    if (index < 1 || index > 2)
        RaiseRuntimeError(kErrSubscript);
    return m_axes[static_cast<size_t>(index - 1)];
}

// ---- model ----

CWGraphModel::CWGraphModel()
{
    // Binding comes first because it gives each collection its part; until then the cursor
    // collection would report its changes as Plots.
    bindAll();
    for (int i = 0; i < kGraphCursorCount; ++i)
        m_cursors.Add();
    // Adding the two cursors raised the Cursors revision to 2; a new model starts with all
    // revisions at 0.
    m_revision.fill(0);
}

CWGraphModel::CWGraphModel(const CWGraphModel& other)
{
    bindAll();
    *this = other;
    // Assignment leaves the frame size alone, so a copy takes it separately here. The listener and
    // the kept point tables are not taken over.
    m_frameSize = other.m_frameSize;
}

CWGraphModel& CWGraphModel::operator=(const CWGraphModel& other)
{
    if (this == &other)
        return *this;
    m_caption = other.m_caption;
    m_captionColor = other.m_captionColor;
    m_graphFrameColor = other.m_graphFrameColor;
    m_plotAreaColor = other.m_plotAreaColor;
    m_backColor = other.m_backColor;
    m_enabled = other.m_enabled;
    m_trackMode = other.m_trackMode;
    m_chartLength = other.m_chartLength;
    m_axes.m_axes = other.m_axes.m_axes;
    m_plots.copyFrom(other.m_plots);
    m_cursors.copyFrom(other.m_cursors);
    m_annotations.copyFrom(other.m_annotations);
    // The copied axes still point at the other model, so they must be bound again before any
    // change is reported.
    bindAll();
    // The revisions count on from this model's own values instead of being copied. A painter that
    // remembers the old numbers therefore sees every part as changed.
    for (int i = 0; i < kGraphPartCount; ++i)
        changed(static_cast<GraphPart>(i));
    return *this;
}

// Call this only for a plot about to be removed, because its tables are moved out. The plot gets a
// new data revision, as it may no longer hold the points its old number stood for.
void CWGraphModel::keepPoints(CWPlot& plot)
{
    for (std::vector<double>* table : {&plot.m_x, &plot.m_y}) {
        const size_t capacity = table->capacity();
        // The limit counts capacity, not points in use, and each table is judged alone. With
        // 8,388,000 kept, a table of 1,000 would pass the limit of 8,388,608 and stays with the
        // plot, while one of 600 still fits.
        if (capacity == 0 || m_keptCapacity + capacity > kKeptPointsMax)
            continue;
        m_keptCapacity += capacity;
        m_kept.push_back(std::move(*table));
        table->clear();
    }
    plot.m_dataRevision = NextPlotDataRevision();
}

bool CWGraphModel::takePoints(std::vector<double>& table, size_t points)
{
    // The newest kept tables first: a bundle drawn again has curves of the lengths it had before.
    constexpr size_t kLooked = 8;
    // Looks at no more than the newest eight tables, which bounds the cost per curve however many
    // are kept. The first one large enough is taken, not the best fitting.
    for (size_t looked = 0; looked < kLooked && looked < m_kept.size(); ++looked) {
        const size_t i = m_kept.size() - 1 - looked;
        if (m_kept[i].capacity() < points)
            continue;
        std::vector<double> taken = std::move(m_kept[i]);
        // Subtracted while the table is still at hand, so that m_keptCapacity stays the sum of the
        // kept capacities and the limit test below sees the freed room.
        m_keptCapacity -= taken.capacity();
        m_kept.erase(m_kept.begin() + static_cast<std::ptrdiff_t>(i));
        // Drops the removed plot's points but keeps the memory. After the swap, `taken` holds the
        // caller's former table.
        taken.clear();
        std::swap(table, taken);
        // The table the plot had (too small) is kept in its place.
        if (taken.capacity() > 0 && m_keptCapacity + taken.capacity() <= kKeptPointsMax) {
            m_keptCapacity += taken.capacity();
            m_kept.push_back(std::move(taken));
        }
        return true;
    }
    return false;
}

void CWGraphModel::bindAll()
{
    for (CWAxis& axis : m_axes.m_axes)
        axis.bind(this);
    m_plots.bind(this, GraphPart::Plots);
    m_cursors.bind(this, GraphPart::Cursors);
    m_annotations.bind(this, GraphPart::Annotations);
}

void CWGraphModel::changed(GraphPart part)
{
    // Raised before the listener runs, so a listener that compares revisions already finds the new
    // number.
    ++m_revision[static_cast<size_t>(part)];
    if (m_listener)
        m_listener(part);
}

#define TORMELLE_MODEL_SET(part, field, value) \
    do {                                       \
        if (Assign(field, value))              \
            changed(part);                     \
    } while (false)

void CWGraphModel::setCaption(const QString& text) { TORMELLE_MODEL_SET(GraphPart::Frame, m_caption, text); }
void CWGraphModel::setCaptionColor(int32_t color) { TORMELLE_MODEL_SET(GraphPart::Frame, m_captionColor, CheckedColor(color)); }
void CWGraphModel::setGraphFrameColor(int32_t color) { TORMELLE_MODEL_SET(GraphPart::Frame, m_graphFrameColor, CheckedColor(color)); }
void CWGraphModel::setPlotAreaColor(int32_t color) { TORMELLE_MODEL_SET(GraphPart::Frame, m_plotAreaColor, CheckedColor(color)); }
void CWGraphModel::setBackColor(int32_t color) { TORMELLE_MODEL_SET(GraphPart::Frame, m_backColor, CheckedColor(color)); }

#undef TORMELLE_MODEL_SET

// Does not alter the picture, so no revision is raised and the listener is not called.
void CWGraphModel::setEnabled(bool enabled)
{
    m_enabled = enabled;
}

void CWGraphModel::setTrackMode(int32_t mode)
{
    // Accepts every value that fits the 16-bit field, not just the named modes.
    m_trackMode = CheckedRange(mode, 0, 32767);
}

void CWGraphModel::setChartLength(int32_t points)
{
    if (points < 1)
        RaiseInvalidPropertyValue();
    // Existing points are not trimmed here; the next ChartY call cuts plot 1 to the new length.
    m_chartLength = points;
}

CWPlot& CWGraphModel::firstPlot()
{
    // Adding the plot reports a Plots change of its own, before any points arrive.
    return m_plots.Count() == 0 ? m_plots.Add() : m_plots.Item(1);
}

void CWGraphModel::ChartY(double value, double xStep)
{
    firstPlot().ChartY(value, xStep, m_chartLength);
}

void CWGraphModel::ClearData()
{
    // The plots stay with their look; only their points go. Each plot that had points reports its
    // change separately.
    for (int32_t i = 1; i <= m_plots.Count(); ++i)
        m_plots.Item(i).ClearData();
}

void CWGraphModel::setFrameSize(const QSizeF& size)
{
    if (size == m_frameSize)
        return;
    m_frameSize = size;
    // The layout is derived from the size, so a new size counts as a change of the frame.
    changed(GraphPart::Frame);
}

QRect CWGraphModel::PlotArea() const
{
    // Computed anew on each call from the current size and model, so there is no stored layout to
    // invalidate.
    return LayoutGraph(QRectF(QPointF(0, 0), m_frameSize), *this).plotArea;
}

QPointF CWGraphModel::AxisToPixel(const QPointF& point) const
{
    // Uses the same layout call as PixelToAxis, which is what makes the two directions match. A
    // layout is built for every point, so converting a long list repeats that work for each value.
    const GraphLayout l = LayoutGraph(QRectF(QPointF(0, 0), m_frameSize), *this);
    return QPointF(l.xToPixel(point.x()), l.yToPixel(point.y()));
}

QPointF CWGraphModel::PixelToAxis(const QPointF& point) const
{
    const GraphLayout l = LayoutGraph(QRectF(QPointF(0, 0), m_frameSize), *this);
    return QPointF(l.pixelToX(point.x()), l.pixelToY(point.y()));
}

}  // namespace tormelle
