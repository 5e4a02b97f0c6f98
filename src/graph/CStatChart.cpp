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

constexpr int32_t kMaxDivisions = 1000;
/// Colours of the first series (good, not good, not available, then more).
const int32_t kDefaultSeriesColors[] = {0x00C000, 0x0000FF, 0x808080, 0xFF0000, 0x00FFFF, 0xFF00FF};

QString LabelOf(double v)
{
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
    if (row < 1 || row > RowCount() || column < 1 || column > ColumnCount())
        RaiseRuntimeError(kErrSubscript);
    const auto& values = m_rows[static_cast<size_t>(row - 1)].values;
    return static_cast<size_t>(column) <= values.size() ? values[static_cast<size_t>(column - 1)] : 0.0;
}

QString CStatChart::ColumnLabel(int32_t column) const
{
    if (column < 1)
        RaiseRuntimeError(kErrSubscript);
    return column <= m_columnLabels.size() ? m_columnLabels.at(column - 1) : QString();
}

void CStatChart::setColumnLabel(int32_t column, const QString& label)
{
    if (column < 1 || column > kMaxDivisions)
        RaiseRuntimeError(kErrSubscript);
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
    if (!(top > 0.0))
        return {1.0, 5, 1};
    const double raw = top / 5.0;
    const double unit = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / unit;
    const double step = (f <= 1.0 ? 1.0 : f <= 2.0 ? 2.0 : f <= 5.0 ? 5.0 : 10.0) * unit;
    const double divisions = std::ceil(top / step - 1e-9);
    return {divisions * step, static_cast<int32_t>(std::clamp(divisions, 1.0, double(kMaxDivisions))), 1};
}

CStatChart::Scale CStatChart::effectiveScale() const
{
    return m_auto ? automaticScale() : Scale{m_maximum, m_major, m_minor};
}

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
    while (m_seriesColors.size() < static_cast<size_t>(column))
        m_seriesColors.push_back(SeriesColor(static_cast<int32_t>(m_seriesColors.size()) + 1));
    m_seriesColors[static_cast<size_t>(column - 1)] = color;
    update();
}

void CStatChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const QFontMetrics fm(font());
    const int th = fm.height();
    const Scale scale = effectiveScale();
    const int columns = ColumnCount();
    const QColor axisColor = BgrToColor(m_axisColor);

    // Legend on the right: a colour box and the series name per column.
    int legendWidth = 0;
    if (m_legend && columns > 0) {
        for (int c = 1; c <= columns; ++c)
            legendWidth = std::max(legendWidth, fm.horizontalAdvance(ColumnLabel(c)) + th + 12);
        int y = height() / 2 - columns * (th + 2) / 2;
        for (int c = 1; c <= columns; ++c, y += th + 2) {
            const QRect box(width() - legendWidth, y + 2, th - 4, th - 4);
            p.fillRect(box, BgrToColor(SeriesColor(c)));
            p.setPen(axisColor);
            p.drawRect(box);
            p.drawText(QPoint(box.right() + 6, y + fm.ascent()), ColumnLabel(c));
        }
    }

    QString topLabel = LabelOf(scale.maximum);
    const int labelWidth = std::max(fm.horizontalAdvance(topLabel), fm.horizontalAdvance(QStringLiteral("0"))) + 6;
    const int left = 6 + (m_titleY.isEmpty() ? 0 : th + 4) + labelWidth;
    const int right = width() - 8 - legendWidth;
    const int top = th / 2 + 4;
    const int bottom = height() - 6 - th - 4 - (m_titleX.isEmpty() ? 0 : th + 2);
    if (right <= left || bottom <= top)
        return;
    const QRect area(QPoint(left, top), QPoint(right, bottom));
    const double maximum = scale.maximum > 0.0 ? scale.maximum : 1.0;
    auto yOf = [&](double v) { return bottom - static_cast<int>(std::lround(std::clamp(v / maximum, 0.0, 1.0) * area.height())); };

    // Y axis with its divisions.
    p.setPen(axisColor);
    p.drawLine(left, top, left, bottom);
    p.drawLine(left, bottom, right, bottom);
    const int divisions = std::max(1, scale.major) * std::max(1, scale.minor);
    for (int d = 0; d <= divisions; ++d) {
        const double v = maximum * d / divisions;
        const int y = yOf(v);
        const bool major = d % std::max(1, scale.minor) == 0;
        p.drawLine(left - (major ? 5 : 2), y, left, y);
        if (major) {
            p.drawText(QRect(left - 6 - labelWidth, y - th / 2, labelWidth, th), Qt::AlignRight | Qt::AlignVCenter,
                       LabelOf(v));
            if (d > 0) {
                p.setPen(QPen(QColor(0xE0, 0xE0, 0xE0), 0));
                p.drawLine(left + 1, y, right, y);
                p.setPen(axisColor);
            }
        }
    }
    if (!m_titleY.isEmpty()) {
        p.save();
        p.translate(6, area.center().y());
        p.rotate(-90);
        p.drawText(QRect(-area.height() / 2, 0, area.height(), th), Qt::AlignCenter, m_titleY);
        p.restore();
    }
    if (!m_titleX.isEmpty())
        p.drawText(QRect(left, height() - 4 - th, area.width(), th), Qt::AlignCenter, m_titleX);

    // Bars: one group per row.
    const int rows = RowCount();
    if (rows == 0 || columns == 0)
        return;
    const double groupWidth = static_cast<double>(area.width()) / rows;
    for (int r = 0; r < rows; ++r) {
        const Row& row = m_rows[static_cast<size_t>(r)];
        const double g0 = left + r * groupWidth;
        const double inner = groupWidth * 0.7;
        const double x0 = g0 + (groupWidth - inner) / 2;
        double stackedTop = 0.0;
        for (int c = 0; c < columns; ++c) {
            const double v = static_cast<size_t>(c) < row.values.size() ? row.values[static_cast<size_t>(c)] : 0.0;
            if (!std::isfinite(v) || v <= 0.0)
                continue;
            QRectF bar;
            if (m_stacking) {
                bar = QRectF(QPointF(x0, yOf(stackedTop + v)), QPointF(x0 + inner, yOf(stackedTop)));
                stackedTop += v;
            } else {
                const double w = inner / columns;
                bar = QRectF(QPointF(x0 + c * w, yOf(v)), QPointF(x0 + (c + 1) * w, bottom));
            }
            p.fillRect(bar, BgrToColor(SeriesColor(c + 1)));
        }
        p.setPen(axisColor);
        p.drawText(QRectF(g0, bottom + 3, groupWidth, th), Qt::AlignHCenter | Qt::AlignTop, row.label);
    }
}

}  // namespace tormelle
