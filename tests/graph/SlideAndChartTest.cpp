// The slider (value, range and steps, the events of user and program) and the statistics chart
// (its data, the Y-axis maximum and divisions from the data or as set, labels and drawing).

#include "common/TestSupport.h"
#include "graph/CStatChart.h"
#include "graph/CWSlide.h"

#include <QImage>
#include <QPixmap>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

using namespace tormelle;
using tormelle::test::runtimeErrorOf;

TEST(Slide, ValueStaysInsideTheRangeAndOnAStep)
{
    CWSlide slide;
    slide.setMinimum(1);
    slide.setMaximum(20);
    // Both spies start after the range is set, so only the writes below are counted.
    QSignalSpy changed(&slide, &CWSlide::ValueChanged);
    QSignalSpy scroll(&slide, &CWSlide::Scroll);
    // The steps are whole numbers here, so 7.4 falls to 7; 99 and -5 lie outside 1 to 20 and end
    // at the nearer limit.
    slide.setValue(7.4);
    EXPECT_EQ(slide.Value(), 7.0);
    slide.setValue(99);
    EXPECT_EQ(slide.Value(), 20.0);
    slide.setValue(-5);
    EXPECT_EQ(slide.Value(), 1.0);
    // The value goes from 1 to 7, to 20 and back to 1, which makes three changes.
    EXPECT_EQ(changed.size(), 3);
    EXPECT_EQ(changed[0][1].toDouble(), 1.0);  // previous: the minimum it started at
    EXPECT_TRUE(scroll.isEmpty());              // the program's writes are no scrolling
    // A step of zero is refused with runtime error 380.
    EXPECT_EQ(runtimeErrorOf([&] { slide.setIncrement(0); }), 380);
}

TEST(Slide, UserStepsRaiseScrollAndValueChanged)
{
    CWSlide slide;
    slide.setMinimum(0);
    slide.setMaximum(9);
    slide.setValue(4);
    QSignalSpy changed(&slide, &CWSlide::ValueChanged);
    QSignalSpy scroll(&slide, &CWSlide::Scroll);
    // The key goes to the inner slider, as a user's would. It moves the value from 4 to 5 and
    // raises both events: Scroll with the new value, ValueChanged with the new and the previous
    // one.
    QTest::keyClick(slide.slider(), Qt::Key_Right);
    EXPECT_EQ(slide.Value(), 5.0);
    ASSERT_EQ(scroll.size(), 1);
    EXPECT_EQ(scroll[0][0].toDouble(), 5.0);
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][1].toDouble(), 4.0);
    // Turning the slider must not cost it its value.
    slide.setOrientation(Qt::Vertical);
    EXPECT_EQ(slide.Orientation(), Qt::Vertical);
    EXPECT_EQ(slide.Value(), 5.0);
}

TEST(StatChart, YMaximumComesFromTheDataUntilItIsSet)
{
    CStatChart chart;
    // Each row is a label with its values, one for each series. The numbers are chosen so that the
    // two modes differ: the stacks add up to 42 and 41, while the largest single value is 41.
    chart.setData({{QStringLiteral(" 0"), {30, 12}}, {QStringLiteral(" 1"), {41, 0}}});
    EXPECT_EQ(chart.RowCount(), 2);
    EXPECT_EQ(chart.ColumnCount(), 2);
    chart.setStacking(true);
    EXPECT_GE(chart.YMaximum(), 42.0);  // the largest stack
    chart.setStacking(false);
    EXPECT_GE(chart.YMaximum(), 41.0);
    // The automatic maximum may be rounded up for the axis, but it has to stay below 52, so that
    // the bars still fill most of the height.
    EXPECT_LT(chart.YMaximum(), 42.0 + 10.0);
    EXPECT_TRUE(chart.YAutoScale());

    // A maximum that was set outlasts new data and turns the automatic scale off, even when the
    // data has another number of columns.
    chart.setYMaximum(60);
    chart.setData({{QStringLiteral(" "), {60, 0, 0}}, {QStringLiteral(" "), {0, 0, 0}}});
    EXPECT_EQ(chart.YMaximum(), 60.0);
    EXPECT_FALSE(chart.YAutoScale());
    chart.setMajorDivision(6);
    chart.setMinorDivision(2);
    EXPECT_EQ(chart.MajorDivision(), 6);
    EXPECT_EQ(chart.MinorDivision(), 2);
    EXPECT_EQ(runtimeErrorOf([&] { chart.setMajorDivision(0); }), 380);

    CStatChart empty;
    // A chart without data still needs a scale, so its maximum must be above zero.
    EXPECT_GT(empty.YMaximum(), 0.0);
}

TEST(StatChart, LabelsValuesAndDrawing)
{
    CStatChart chart;
    chart.resize(400, 250);
    // The second row is shorter on purpose: its second and third values count as 0.
    chart.setData({{QStringLiteral(" Press 1"), {3, 1, 2}}, {QStringLiteral(" Press 2"), {5}}});
    chart.setColumnLabel(1, QStringLiteral("OK"));
    chart.setColumnLabel(2, QStringLiteral("NOK"));
    chart.setColumnLabel(3, QStringLiteral("n.a."));
    chart.setAxisTitleX(QStringLiteral("Name in the group"));
    chart.setAxisTitleY(QStringLiteral("Statistic OK / NOK"));
    chart.setShowLegend(true);
    // Colours are in blue-green-red order, so 0x0000FF is pure red, the colour searched for in the
    // picture below.
    chart.setSeriesColor(2, 0x0000FF);
    EXPECT_EQ(chart.ColumnLabel(2), QStringLiteral("NOK"));
    EXPECT_EQ(chart.Value(2, 3), 0.0);  // missing in a shorter row
    EXPECT_EQ(chart.RowLabel(1), QStringLiteral(" Press 1"));
    // Rows and columns count from 1. A value missing within an existing row is 0, but a row beyond
    // the last one raises error 9.
    EXPECT_EQ(runtimeErrorOf([&] { chart.Value(3, 1); }), 9);
    EXPECT_EQ(chart.SeriesColor(2), 0x0000FF);

    // grab() draws the widget into a picture without showing a window.
    const QImage image = chart.grab().toImage();
    bool red = false;
    bool green = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            red = red || image.pixel(x, y) == qRgb(255, 0, 0);
            // This green was not set by the test, so finding it shows that a series without a
            // colour of its own is drawn as well. The match is exact; blended edge pixels do not
            // count.
            green = green || image.pixel(x, y) == qRgb(0, 0xC0, 0);
        }
    EXPECT_TRUE(red);
    EXPECT_TRUE(green);
}

TEST(StatChart, EveryAxisLabelLegendAndTitleHasRoomForItsWholeText)
{
    struct Case {
        const char* what;
        std::vector<CStatChart::Row> rows;
        bool legend;
    };
    // The cases vary the width of the numbers on the Y axis: short fractions, none of them from
    // data in the empty chart, up to counts of five digits.
    const std::vector<Case> cases = {
        {"empty chart: 0 to 1 in fifths", {}, false},
        {"fractions below the maximum", {{QStringLiteral("A"), {0.4}}, {QStringLiteral("B"), {0.8}}}, true},
        {"five-digit counts", {{QStringLiteral("Presse 1"), {12345, 23456}}, {QStringLiteral("Presse 2"), {34567}}}, true},
    };
    for (const Case& c : cases) {
        CStatChart chart;
        chart.resize(500, 300);
        chart.setData(c.rows);
        chart.setColumnLabel(1, QStringLiteral("Pièces bonnes"));
        chart.setColumnLabel(2, QStringLiteral("Pièces mauvaises"));
        chart.setAxisTitleX(QStringLiteral("Nom dans le groupe"));
        chart.setAxisTitleY(QStringLiteral("Statistique OK / NOK"));
        chart.setShowLegend(c.legend);
        // The widths are measured in the chart's own font, as the rooms are compared with texts in
        // that font.
        const QFontMetrics fm(chart.font());
        const QList<CStatChart::TextPlace> texts = chart.TextPlaces();
        // The loop below would pass without checking anything if the list were empty.
        EXPECT_FALSE(texts.isEmpty()) << c.what;
        for (const CStatChart::TextPlace& t : texts)
            EXPECT_GE(t.room.width(), fm.horizontalAdvance(t.text))
                << c.what << ": " << t.what.toStdString() << " \"" << t.text.toStdString() << "\"";
    }
}
