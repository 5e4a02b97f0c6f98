#pragma once
// The statistics bar chart: rows of a label and one value per series (a bar group per row), column
// labels naming the series, the series stacked or side by side, titles of both axes, a Y axis with a
// maximum and a major and minor division (from the data unless set), axis colour, series colours and
// a legend switch. Colours are numbers 0x00BBGGRR.

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <vector>

namespace tormelle {

class CStatChart : public QWidget {
    Q_OBJECT
public:
    /// One row of the chart: its label and one value per series.
    struct Row {
        QString label;
        std::vector<double> values;
    };

    explicit CStatChart(QWidget* parent = nullptr);

    /// The rows (the series count is the longest row's).
    void setData(const std::vector<Row>& rows);
    const std::vector<Row>& data() const { return m_rows; }
    int32_t RowCount() const { return static_cast<int32_t>(m_rows.size()); }
    int32_t ColumnCount() const;
    /// Row and column from 1; a value missing in a shorter row is 0.
    QString RowLabel(int32_t row) const;
    double Value(int32_t row, int32_t column) const;

    /// Names of the series, from 1.
    QString ColumnLabel(int32_t column) const;
    void setColumnLabel(int32_t column, const QString& label);
    /// True: the series of a row stacked in one bar; false: side by side.
    bool Stacking() const { return m_stacking; }
    void setStacking(bool stacked);
    QString AxisTitleX() const { return m_titleX; }
    void setAxisTitleX(const QString& title);
    QString AxisTitleY() const { return m_titleY; }
    void setAxisTitleY(const QString& title);

    /// The Y axis' maximum and divisions: from the data while YAutoScale is on; setting any of them
    /// switches it off and keeps the others as they were.
    double YMaximum() const;
    void setYMaximum(double maximum);
    int32_t MajorDivision() const;
    void setMajorDivision(int32_t divisions);
    int32_t MinorDivision() const;
    void setMinorDivision(int32_t divisions);
    bool YAutoScale() const { return m_auto; }
    void setYAutoScale(bool automatic);

    int32_t AxisColor() const { return m_axisColor; }
    void setAxisColor(int32_t color);
    bool ShowLegend() const { return m_legend; }
    void setShowLegend(bool show);
    /// Colour of a series, from 1.
    int32_t SeriesColor(int32_t column) const;
    void setSeriesColor(int32_t column, int32_t color);

    /// A text the chart draws and the room it draws it in (an axis title's room is its length along
    /// the axis, so a title drawn upright along the Y axis has the axis' height as width).
    struct TextPlace {
        QString what;  ///< "y label", "x label", "legend", "x title", "y title"
        QString text;
        QRect room;
        int alignment = 0;  ///< how the text lies in its room (Qt::Alignment)
    };
    /// The texts of the chart at its present size, as it draws them.
    QList<TextPlace> TextPlaces() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    /// Where the parts of the chart lie at the present size.
    struct Places {
        QRect area;  ///< the plot area between the axes; empty when the chart is too small for one
        QList<TextPlace> texts;
        QList<QRect> legendBoxes;
    };
    Places places() const;

    struct Scale {
        double maximum;
        int32_t major;
        int32_t minor;
    };
    Scale automaticScale() const;
    Scale effectiveScale() const;
    void fixScale();

    std::vector<Row> m_rows;
    QStringList m_columnLabels;
    std::vector<int32_t> m_seriesColors;
    bool m_stacking = true;
    QString m_titleX;
    QString m_titleY;
    bool m_auto = true;
    double m_maximum = 1.0;
    int32_t m_major = 5;
    int32_t m_minor = 1;
    int32_t m_axisColor = 0x000000;
    bool m_legend = false;
};

}  // namespace tormelle
