/*
 * Paints rows of numbers as a bar chart and works out its own layout and Y scale. The setters
 * store a value and ask for a repaint; when Qt delivers the paint event, places() turns widget
 * size, font, labels and scale into rectangles, and paintEvent() draws into them. TextPlaces()
 * hands out that same layout, so it agrees with the picture. Layout, painting and the scale
 * getters go through effectiveScale(), which picks either the scale computed from the data or the
 * stored one. Rows and columns count from 1 in the public methods and from 0 inside the loops.
 */
#include "graph/CStatChart.h"

#include "graph/CWColor.h"
#include "graph/CWGraphModel.h"
#include "toolbox/modConvert.h"
#include "toolbox/modFormatNumber.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>

namespace tormelle {

namespace {

// Besides limiting both axis divisions, this is the highest column whose name or colour may be
// set, which bounds the padding loops in those two setters.
constexpr int32_t kMaxDivisions = 1000;
/// Colours of the first series (good, not good, not available, then more).
const int32_t kDefaultSeriesColors[] = {0x00C000, 0x0000FF, 0x808080, 0xFF0000, 0x00FFFF, 0xFF00FF};

/// The height of a value in the plot area.
int yOf(const QRect& area, double maximum, double v)
{
    // Pixel rows grow downward, so the share of the maximum is subtracted from the bottom. With
    // bottom 109 and height 100, half the maximum lands on 59. The clamp pins values above the
    // maximum to the top end and negative ones to the bottom. The maximum must be positive, which
    // the callers ensure by putting 1.0 in place of anything else.
    return area.bottom() - static_cast<int>(std::lround(std::clamp(v / maximum, 0.0, 1.0) * area.height()));
}

QString LabelOf(double v)
{
    // Ten significant digits hide binary rounding, so 0.6000000000000001 reads "0.6".
    // QString::number writes a point whatever the locale, which is why the separator is replaced
    // afterwards.
    QString text = QString::number(v, 'g', 10);
    return text.replace(QLatin1Char('.'), LocaleDecimalSep());
}

}  // namespace

CStatChart::CStatChart(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(false);
}

void CStatChart::setData(const std::vector<Row>& rows)
{
    // The rows are copied, so later changes to the caller's vector don't show. update() merely
    // queues a paint, so several setters called in a row normally end in one.
    m_rows = rows;
    update();
}

int32_t CStatChart::ColumnCount() const
{
    size_t n = 0;
    for (const Row& r : m_rows)
        n = std::max(n, r.values.size());
    return static_cast<int32_t>(n);
}

QString CStatChart::RowLabel(int32_t row) const
{
    if (row < 1 || row > RowCount())
        RaiseRuntimeError(kErrSubscript);
    return m_rows[static_cast<size_t>(row - 1)].label;
}

double CStatChart::Value(int32_t row, int32_t column) const
{
    // The column is checked against the longest row, not this one. With rows of three and one
    // values, Value(2, 3) gives 0.0 while Value(2, 4) raises the subscript error.
    if (row < 1 || row > RowCount() || column < 1 || column > ColumnCount())
        RaiseRuntimeError(kErrSubscript);
    const auto& values = m_rows[static_cast<size_t>(row - 1)].values;
    return static_cast<size_t>(column) <= values.size() ? values[static_cast<size_t>(column - 1)] : 0.0;
}

QString CStatChart::ColumnLabel(int32_t column) const
{
    // There is no upper limit here: a column without a name gives an empty string, which lets
    // places() ask for the name of every data column.
    if (column < 1)
        RaiseRuntimeError(kErrSubscript);
    return column <= m_columnLabels.size() ? m_columnLabels.at(column - 1) : QString();
}

void CStatChart::setColumnLabel(int32_t column, const QString& label)
{
    if (column < 1 || column > kMaxDivisions)
        RaiseRuntimeError(kErrSubscript);
    // Names may be set in any order and before the data arrives; skipped columns get empty names
    // to keep the list index equal to the column minus one.
    while (m_columnLabels.size() < column)
        m_columnLabels << QString();
    m_columnLabels[column - 1] = label;
    update();
}

void CStatChart::setStacking(bool stacked)
{
    m_stacking = stacked;
    update();
}

void CStatChart::setAxisTitleX(const QString& title)
{
    m_titleX = title;
    update();
}

void CStatChart::setAxisTitleY(const QString& title)
{
    m_titleY = title;
    update();
}

CStatChart::Scale CStatChart::automaticScale() const
{
    // The top is the greatest single value or, when stacking, the greatest row sum. Values that
    // are not finite or not positive are left out, just as paintEvent() draws no bar for them.
    double top = 0.0;
    for (const Row& r : m_rows) {
        double sum = 0.0;
        for (double v : r.values) {
            if (!std::isfinite(v) || v <= 0.0)
                continue;
            sum += v;
            top = std::max(top, v);
        }
        if (m_stacking)
            top = std::max(top, sum);
    }
    // Without a positive value there is no logarithm to take, so an empty chart gets an axis from
    // 0 to 1 in five divisions.
    if (!(top > 0.0))
        return {1.0, 5, 1};
    // Aims at about five divisions and rounds the step up to 1, 2, 5 or 10 times a power of ten. A
    // top of 37 gives raw 7.4, unit 1 and step 10, hence 4 divisions and a maximum of 40. A top of
    // 0.9 gives raw 0.18, unit 0.1 and step 0.2, hence 5 divisions up to 1.0.
    const double raw = top / 5.0;
    const double unit = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / unit;
    const double step = (f <= 1.0 ? 1.0 : f <= 2.0 ? 2.0 : f <= 5.0 ? 5.0 : 10.0) * unit;
    // The small subtraction keeps a quotient that rounding has pushed just above a whole number
    // from adding an empty division.
    const double divisions = std::ceil(top / step - 1e-9);
    return {divisions * step, static_cast<int32_t>(std::clamp(divisions, 1.0, double(kMaxDivisions))), 1};
}

CStatChart::Scale CStatChart::effectiveScale() const
{
    // While m_auto is on, the three stored members are ignored and may be out of date.
    return m_auto ? automaticScale() : Scale{m_maximum, m_major, m_minor};
}

// Freezes the automatic scale into the members so that changing one part leaves the other two as
// displayed. Setters must call it before storing their own value, or the copy would overwrite it.
// From an automatic 40 with 4 divisions, setYMaximum(50) gives 50 with 4 divisions, labelled every
// 12.5.
void CStatChart::fixScale()
{
    if (!m_auto)
        return;
    const Scale s = automaticScale();
    m_maximum = s.maximum;
    m_major = s.major;
    m_minor = s.minor;
    m_auto = false;
}

double CStatChart::YMaximum() const
{
    return effectiveScale().maximum;
}

void CStatChart::setYMaximum(double maximum)
{
    // Zero and negative maxima are accepted and returned by YMaximum(), but layout and painting
    // use 1.0 for them.
    if (!std::isfinite(maximum))
        RaiseInvalidPropertyValue();
    fixScale();
    m_maximum = maximum;
    update();
}

int32_t CStatChart::MajorDivision() const
{
    return effectiveScale().major;
}

void CStatChart::setMajorDivision(int32_t divisions)
{
    if (divisions < 1 || divisions > kMaxDivisions)
        RaiseInvalidPropertyValue();
    fixScale();
    m_major = divisions;
    update();
}

int32_t CStatChart::MinorDivision() const
{
    return effectiveScale().minor;
}

void CStatChart::setMinorDivision(int32_t divisions)
{
    if (divisions < 1 || divisions > kMaxDivisions)
        RaiseInvalidPropertyValue();
    fixScale();
    m_minor = divisions;
    update();
}

void CStatChart::setYAutoScale(bool automatic)
{
    // Switching off keeps the scale now in view, so the picture stays the same until data or a
    // setting changes. Switching on leaves the stored numbers unused, and the next fixScale()
    // replaces them.
    if (!automatic)
        fixScale();
    m_auto = automatic;
    update();
}

void CStatChart::setAxisColor(int32_t color)
{
    m_axisColor = CheckedColor(color);
    update();
}

void CStatChart::setShowLegend(bool show)
{
    m_legend = show;
    update();
}

int32_t CStatChart::SeriesColor(int32_t column) const
{
    if (column < 1)
        RaiseRuntimeError(kErrSubscript);
    // Colours that were set come first; beyond them the six defaults repeat, so column 7 gets the
    // colour of column 1 again.
    if (static_cast<size_t>(column) <= m_seriesColors.size())
        return m_seriesColors[static_cast<size_t>(column - 1)];
    constexpr int defaults = static_cast<int>(std::size(kDefaultSeriesColors));
    return kDefaultSeriesColors[(column - 1) % defaults];
}

void CStatChart::setSeriesColor(int32_t column, int32_t color)
{
    if (column < 1 || column > kMaxDivisions)
        RaiseRuntimeError(kErrSubscript);
    CheckedColor(color);
    // The column asked for here lies just past the end of the list, so SeriesColor() answers with
    // its default. Setting column 3 first therefore leaves columns 1 and 2 looking as before.
    while (m_seriesColors.size() < static_cast<size_t>(column))
        m_seriesColors.push_back(SeriesColor(static_cast<int32_t>(m_seriesColors.size()) + 1));
    m_seriesColors[static_cast<size_t>(column - 1)] = color;
    update();
}

CStatChart::Places CStatChart::places() const
{
    // The order matters: legend width and label width must be known before the plot area can be
    // placed, and the area before the texts along its axes.
    Places places;
    const QFontMetrics fm(font());
    const int th = fm.height();
    const Scale scale = effectiveScale();
    const int columns = ColumnCount();

    // Legend on the right: a colour box and the series name per column.
    int legendWidth = 0;
    if (m_legend && columns > 0) {
        // The extra room holds the colour box and the gaps. With a text height of 16 and a widest
        // name of 50 the legend takes 78 pixels, of which 61 are left for the name.
        for (int c = 1; c <= columns; ++c)
            legendWidth = std::max(legendWidth, fm.horizontalAdvance(ColumnLabel(c)) + th + 12);
        int y = height() / 2 - columns * (th + 2) / 2;
        for (int c = 1; c <= columns; ++c, y += th + 2) {
            const QRect box(width() - legendWidth, y + 2, th - 4, th - 4);
            places.legendBoxes.append(box);
            places.texts.append({QStringLiteral("legend"), ColumnLabel(c),
                                 QRect(box.right() + 6, y, width() - box.right() - 6, th), Qt::AlignLeft | Qt::AlignVCenter});
        }
    }

    // The labels of the Y axis take the room of the widest ("0.8" is wider than "1").
    const double maximum = scale.maximum > 0.0 ? scale.maximum : 1.0;
    // Counts the minor steps of the whole axis. Major 5 and minor 2 give 10 steps, and stepping by
    // the minor count labels 0, 2, 4 up to 10, one label more than there are major divisions.
    const int divisions = std::max(1, scale.major) * std::max(1, scale.minor);
    QStringList yLabels;
    int labelWidth = 0;
    for (int d = 0; d <= divisions; d += std::max(1, scale.minor)) {
        yLabels.append(LabelOf(maximum * d / divisions));
        labelWidth = std::max(labelWidth, fm.horizontalAdvance(yLabels.back()));
    }
    labelWidth += 6;
    const int left = 6 + (m_titleY.isEmpty() ? 0 : th + 4) + labelWidth;
    const int right = width() - 8 - legendWidth;
    // Labels are centred on their division, so the topmost one needs half a text height above the
    // plot area.
    const int top = th / 2 + 4;
    const int bottom = height() - 6 - th - 4 - (m_titleX.isEmpty() ? 0 : th + 2);
    // The area stays empty here while the legend entries are kept, so a chart too small for axes
    // still shows its legend.
    if (right <= left || bottom <= top)
        return places;
    places.area = QRect(QPoint(left, top), QPoint(right, bottom));
    for (int d = 0, i = 0; d <= divisions; d += std::max(1, scale.minor), ++i) {
        const int y = yOf(places.area, maximum, maximum * d / divisions);
        places.texts.append({QStringLiteral("y label"), yLabels[i], QRect(left - 6 - labelWidth, y - th / 2, labelWidth, th),
                             Qt::AlignRight | Qt::AlignVCenter});
    }
    if (!m_titleY.isEmpty())
        places.texts.append({QStringLiteral("y title"), m_titleY, QRect(6, top, places.area.height(), th), Qt::AlignCenter});
    if (!m_titleX.isEmpty())
        places.texts.append({QStringLiteral("x title"), m_titleX, QRect(left, height() - 4 - th, places.area.width(), th),
                             Qt::AlignCenter});
    const int rows = RowCount();
    if (rows > 0 && columns > 0) {
        // The width stays fractional so that rounding doesn't add up across many rows. One label
        // is appended per row in row order, and paintEvent() counts on that order.
        const double groupWidth = static_cast<double>(places.area.width()) / rows;
        for (int r = 0; r < rows; ++r)
            places.texts.append({QStringLiteral("x label"), m_rows[static_cast<size_t>(r)].label,
                                 QRectF(left + r * groupWidth, bottom + 3, groupWidth, th).toRect(), Qt::AlignHCenter | Qt::AlignTop});
    }
    return places;
}

QList<CStatChart::TextPlace> CStatChart::TextPlaces() const
{
    return places().texts;
}

void CStatChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const Places places = this->places();
    const QColor axisColor = BgrToColor(m_axisColor);
    for (qsizetype c = 0; c < places.legendBoxes.size(); ++c) {
        p.fillRect(places.legendBoxes[c], BgrToColor(SeriesColor(static_cast<int32_t>(c + 1))));
        p.setPen(axisColor);
        p.drawRect(places.legendBoxes[c]);
    }
    p.setPen(axisColor);
    for (const TextPlace& t : places.texts) {
        // The legend is drawn before the check for an empty area because it doesn't depend on the
        // axes.
        if (t.what == QLatin1String("legend"))
            p.drawText(t.room, t.alignment, t.text);
    }
    if (places.area.isEmpty())
        return;
    const QRect& area = places.area;
    const Scale scale = effectiveScale();
    const double maximum = scale.maximum > 0.0 ? scale.maximum : 1.0;

    // Y axis with its divisions.
    p.drawLine(area.left(), area.top(), area.left(), area.bottom());
    p.drawLine(area.left(), area.bottom(), area.right(), area.bottom());
    // Fallback maximum and step count must match those in places(), or the ticks would drift away
    // from their labels.
    const int divisions = std::max(1, scale.major) * std::max(1, scale.minor);
    for (int d = 0; d <= divisions; ++d) {
        const int y = yOf(area, maximum, maximum * d / divisions);
        const bool major = d % std::max(1, scale.minor) == 0;
        p.drawLine(area.left() - (major ? 5 : 2), y, area.left(), y);
        // The grid line is left out at zero, where the X axis already runs, and starts one pixel
        // to the right to spare the Y axis. Bars are painted later and cover the grid.
        if (major && d > 0) {
            p.setPen(QPen(QColor(0xE0, 0xE0, 0xE0), 0));
            p.drawLine(area.left() + 1, y, area.right(), y);
            p.setPen(axisColor);
        }
    }
    for (const TextPlace& t : places.texts) {
        if (t.what == QLatin1String("y label")) {
            p.drawText(t.room, t.alignment, t.text);
        } else if (t.what == QLatin1String("y title")) {
            p.save();
            // After the turn by -90 degrees, local x runs up the screen and local y to the right.
            // Starting from the middle of the axis, a rectangle from minus half the height centres
            // the title along it.
            p.translate(t.room.left(), area.center().y());
            p.rotate(-90);
            p.drawText(QRect(-area.height() / 2, 0, area.height(), t.room.height()), Qt::AlignCenter, t.text);
            p.restore();
        } else if (t.what == QLatin1String("x title")) {
            p.drawText(t.room, t.alignment, t.text);
        }
    }

    // Bars: one group per row.
    const int rows = RowCount();
    const int columns = ColumnCount();
    if (rows == 0 || columns == 0)
        return;
    const double groupWidth = static_cast<double>(area.width()) / rows;
    qsizetype label = 0;
    for (int r = 0; r < rows; ++r) {
        const Row& row = m_rows[static_cast<size_t>(r)];
        const double g0 = area.left() + r * groupWidth;
        // Bars take 70 percent of a group and the rest is split evenly: a group 100 wide has 15
        // free on both sides.
        const double inner = groupWidth * 0.7;
        const double x0 = g0 + (groupWidth - inner) / 2;
        double stackedTop = 0.0;
        for (int c = 0; c < columns; ++c) {
            const double v = static_cast<size_t>(c) < row.values.size() ? row.values[static_cast<size_t>(c)] : 0.0;
            if (!std::isfinite(v) || v <= 0.0)
                continue;
            QRectF bar;
            if (m_stacking) {
                // Both edges come from running sums, so neighbouring segments meet on the same
                // pixel row. Values 10 and 15 fill 0 to 10 and 10 to 25.
                bar = QRectF(QPointF(x0, yOf(area, maximum, stackedTop + v)), QPointF(x0 + inner, yOf(area, maximum, stackedTop)));
                stackedTop += v;
            } else {
                // The slot depends on the column number, so a skipped value leaves a gap and the
                // later series keep their places.
                const double w = inner / columns;
                bar = QRectF(QPointF(x0 + c * w, yOf(area, maximum, v)), QPointF(x0 + (c + 1) * w, area.bottom()));
            }
            p.fillRect(bar, BgrToColor(SeriesColor(c + 1)));
        }
        p.setPen(axisColor);
        // The index carries over from row to row: the first row skips the other kinds of text, and
        // later rows find their label next.
        while (label < places.texts.size() && places.texts[label].what != QLatin1String("x label"))
            ++label;
        if (label < places.texts.size()) {
            p.drawText(places.texts[label].room, places.texts[label].alignment, row.label);
            ++label;
        }
    }
}

}  // namespace tormelle
