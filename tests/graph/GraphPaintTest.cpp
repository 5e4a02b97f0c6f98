// Drawing a graph: the scenes show exactly their colours where the axes put them (1-pixel lines
// without blends), fills cover exactly their bands, the screen's kept pictures give the same image as
// the shared routine, the routine draws into images, pictures and PDF alike, and a thin solid curve
// shows the pixels of the line through all its points, however many lie outside. With
// TORMELLE_SCREENSHOT_DIR set the scenes are saved there.

#include "GraphScenes.h"
#include "common/TestSupport.h"
#include "curveview/modDataGraph.h"
#include "graph/CWColor.h"
#include "graph/CWGraphPaint.h"
#include "graph/CWGraphStyle.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QPixmap>
#include <QSet>
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <span>
#include <vector>

using namespace tormelle;
using namespace tormelle::test;

namespace {

// grab() draws the widget without showing it. The conversion to RGB32 makes each pixel opaque and
// gives the format the tests use for their own images, so pictures compare directly.
QImage Picture(CWGraph& graph)
{
    return graph.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QRgb Rgb(int32_t bgr)
{
    return BgrToColor(bgr).rgb();
}

/// Whether the colour lies within one pixel of the point.
bool ColorNear(const QImage& image, QPointF at, int32_t bgr)
{
    // Looks at the 3 by 3 pixels around the rounded point, which allows for a line rounded to a
    // neighbouring pixel. Positions outside the image are skipped, so points at its border can be
    // asked for.
    const int x0 = static_cast<int>(std::lround(at.x()));
    const int y0 = static_cast<int>(std::lround(at.y()));
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (image.valid(x0 + dx, y0 + dy) && image.pixel(x0 + dx, y0 + dy) == Rgb(bgr))
                return true;
    return false;
}

// Only the Y of the converted point is used, so the X of 0 passed in has no influence on the row.
int Row(const CWGraph& graph, double y)
{
    return static_cast<int>(std::lround(graph.model().AxisToPixel(QPointF(0, y)).y()));
}

}  // namespace

TEST(GraphScenes, BasicSceneShowsOnlyItsSixColoursWhereTheAxesPutThem)
{
    CWGraph graph;
    BuildBasicScene(graph);
    SaveScene(graph, QStringLiteral("graph_basic"));
    ASSERT_EQ(graph.Plots().Count(), 11);
    const QImage image = Picture(graph);
    const QRect area = graph.plotAreaPixels();
    ASSERT_TRUE(image.rect().contains(area));

    const QSet<QRgb> allowed{Rgb(kScenePlotArea), Rgb(kSceneGrid), Rgb(kSceneDiagonal),
                             Rgb(kSceneLine),     Rgb(kSceneWindow), Rgb(kSceneCursor)};
    QSet<QRgb> seen;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            seen.insert(image.pixel(x, y));
    // Equality works both ways: an extra colour would be a blended edge or a stray drawing, a
    // missing one an element that was not drawn.
    EXPECT_EQ(seen, allowed);
    // The plot area ends where its colour ends: the pixels around it are the axes and the back.
    for (int y : {area.top() + 3, area.center().y() + 3}) {
        EXPECT_NE(image.pixel(area.left() - 1, y), Rgb(kScenePlotArea));
        EXPECT_NE(image.pixel(area.right() + 1, y), Rgb(kScenePlotArea));
    }

    auto at = [&](double x, double y) { return graph.model().AxisToPixel(QPointF(x, y)); };
    // The sample points keep clear of the places where lines cover each other: the diagonal meets
    // the horizontal line at 25 and the cursor at 50, so neither value is probed here or in the
    // next loop.
    for (double v : {0.0, 10.0, 30.0, 70.0, 90.0, 100.0})
        EXPECT_TRUE(ColorNear(image, at(v, v), kSceneDiagonal)) << "diagonal at " << v;
    for (double x : {0.0, 15.0, 35.0, 75.0, 100.0})
        EXPECT_TRUE(ColorNear(image, at(x, 25), kSceneLine)) << "line at " << x;
    for (QPointF p : {at(30, 60), at(30, 80), at(20, 70), at(40, 70)})
        EXPECT_TRUE(ColorNear(image, p, kSceneWindow)) << p.x() << "," << p.y();
    // The middle of the window rectangle must not show its colour, so only the outline is drawn.
    EXPECT_FALSE(ColorNear(image, at(30, 70), kSceneWindow));
    for (QPointF p : {at(50, 5), at(50, 95), at(5, 50), at(95, 50)})
        EXPECT_TRUE(ColorNear(image, p, kSceneCursor)) << p.x() << "," << p.y();
}

TEST(GraphScenes, FillSceneCoversExactlyItsBands)
{
    CWGraph graph;
    BuildFillScene(graph);
    SaveScene(graph, QStringLiteral("graph_fill"));
    const QImage image = Picture(graph);
    const QRect area = graph.plotAreaPixels();
    struct Band {
        double low, high;
        int32_t color;
    };
    for (const Band& b : {Band{20, 40, kSceneFill}, Band{60, 80, kSceneBand}}) {
        // The higher axis value gives the smaller row number, so it is the top of the band.
        const int top = Row(graph, b.high);
        const int bottom = Row(graph, b.low);
        for (int x = area.left(); x <= area.right(); x += 7) {
            for (int y = top; y <= bottom; ++y)
                ASSERT_EQ(image.pixel(x, y), Rgb(b.color)) << "inside at " << x << "," << y;
            // The row directly next to the band is left unchecked; two rows out, the colour must
            // be gone. Together with the full check inside, each edge is held to within a pixel.
            EXPECT_NE(image.pixel(x, top - 2), Rgb(b.color)) << "above at " << x;
            EXPECT_NE(image.pixel(x, bottom + 2), Rgb(b.color)) << "below at " << x;
        }
    }
}

TEST(GraphScenes, StyleOfTheBasicSceneGivesTheSamePictureInANewGraph)
{
    CWGraph graph;
    BuildBasicScene(graph);
    const QString path = tempRoot() + QStringLiteral("/graph_basic.ini");
    graph.ExportStyle(path);
    const QByteArray ini = readFile(path);
    // The expected pieces run over several lines, so they fix not only the values but also the
    // order of the keys and the CRLF line ends.
    for (const char* line : {"[AXIS1]\r\nMinimum=0\r\nMaximum=100\r\n", "[AXIS2]\r\nMinimum=0\r\nMaximum=100\r\n",
                             "PlotCount=11\r\n", "CursorCount=2\r\n", "AnnotationCount=10\r\n",
                             "PointCount=2\r\nXData=0,100\r\nYData=0,100\r\n"})
        EXPECT_TRUE(ini.contains(line)) << line;

    CWGraph fresh;
    // The pictures can only be equal if both graphs have the same size, so the new one is resized
    // before it reads the style.
    fresh.resize(640, 480);
    fresh.ImportStyle(path);
    EXPECT_EQ(Picture(fresh), Picture(graph));
}

TEST(GraphPainting, ScreenPictureIsTheSharedRoutinesPicture)
{
    CWGraph graph;
    BuildBasicScene(graph);
    graph.Annotations().Item(2).Caption().setText(QStringLiteral(" 2>"));
    graph.Annotations().Item(2).Caption().SetPosition(60, 20);
    graph.Annotations().Item(2).Arrow().setVisible(true);
    graph.Plots().Item(11).setPointStyle(19);
    graph.Plots().Item(10).setLineWidth(3);
    const QImage screen = Picture(graph);

    // The image is deliberately not filled. A new QImage has undefined pixels, so equality also
    // demands that the routine paints every pixel of its rectangle.
    QImage image(640, 480, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        paint(painter, QRectF(0, 0, 640, 480), graph.model());
    }
    EXPECT_EQ(image, screen);

    // Unchanged parts are kept: a moved cursor alone gives the picture of a fresh drawing.
    graph.Cursors().Item(1).SetPosition(20, 30);
    // No picture is taken between the two moves. Neither the cursor drawn earlier nor the position
    // 20 may leave a trace; only 25 may show.
    graph.Cursors().Item(1).SetPosition(25, 30);
    QImage again(640, 480, QImage::Format_RGB32);
    {
        QPainter painter(&again);
        paint(painter, QRectF(0, 0, 640, 480), graph.model());
    }
    EXPECT_EQ(Picture(graph), again);
}

TEST(GraphPainting, KeptFrameUnderChangedWindowFillsGivesTheFreshPicture)
{
    // A measurement moves and recolours the windows with every cycle while the axes stay, and the
    // details set the frame colour of the shown station twice over; each kept picture the screen
    // shows must be the picture the shared routine draws afresh.
    CWGraph graph;
    BuildFillScene(graph);
    // Draws the model from nothing, without anything the widget has kept, as the reference for
    // each step. The painter ends before the return because it must let go of the image before
    // that is handed out.
    const auto fresh = [&graph] {
        QImage image(640, 480, QImage::Format_RGB32);
        QPainter painter(&image);
        paint(painter, QRectF(0, 0, 640, 480), graph.model());
        painter.end();
        return image;
    };
    // This first picture also gives the graph something to keep. Without it the next comparison
    // would only set one fresh drawing against another.
    EXPECT_EQ(Picture(graph), fresh());

    CWAnnotationShape& band = graph.Annotations().Item(2).Shape();
    band.SetCoordinates({}, {50, 70});
    band.setColor(kSceneDiagonal);
    EXPECT_EQ(Picture(graph), fresh());

    // Two colours in a row without a picture between them: only the second may show.
    graph.setGraphFrameColor(kSceneLine);
    graph.setGraphFrameColor(kSceneBack);
    band.SetCoordinates({}, {10, 30});
    EXPECT_EQ(Picture(graph), fresh());

    band.setFillVisible(false);
    EXPECT_EQ(Picture(graph), fresh());

    // The axis changes while the fill is still off and the fill comes back in the same step, so
    // the band must appear at the place the new axis gives it, not at its old rows.
    graph.Axes().Item(2).setMaximum(200);
    band.setFillVisible(true);
    EXPECT_EQ(Picture(graph), fresh());

    graph.Plots().Item(5).setFillColor(kSceneBand);
    EXPECT_EQ(Picture(graph), fresh());
}

TEST(GraphPainting, CurvesOfARunningMeasurementOnTheScreenAreTheSharedRoutinesPictureAfterEveryChange)
{
    // A station's graph as the measurement window keeps it: a ring of curves of which one and the
    // newest change with each cycle, bands filled towards each other, the axes widened now and then.
    // Whatever changed, the screen shows what the shared routine draws afresh.
    CWGraph graph;
    graph.resize(640, 480);
    // The plots used below go up to number 15 and the loop adds five, so the preparation has to
    // leave at least ten.
    sub_DataPrepareGraphPlots(graph);
    for (int i = 0; i < 5; ++i)
        graph.Plots().Add();
    CWPlots& plots = graph.Plots();
    graph.Axes().Item(1).setMinimum(-2);
    graph.Axes().Item(1).setMaximum(42);
    graph.Axes().Item(2).setMinimum(-5);
    graph.Axes().Item(2).setMaximum(105);
    // Builds a curve whose X runs from near 0 up to about 40 and back while Y rises throughout. k
    // shifts it, so each k gives other points; n must be at least 2 because of the division by n -
    // 1. With k = 15, Y runs from 45 to about 145, past the axis maximum of 105.
    const auto curve = [](int k, int n) {
        std::vector<double> x(static_cast<size_t>(n));
        std::vector<double> y(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            const double s = double(i) / (n - 1);
            x[static_cast<size_t>(i)] = (i < n / 2 ? s * 2 : (1 - s) * 2) * 40.0 + 0.01 * k;
            y[static_cast<size_t>(i)] = 100.0 * s * s + 3.0 * k + (i % 7) * 0.01;
        }
        // Every third k has a NaN in its curve, which breaks the line there: k = 10 with 2000
        // points breaks at index 666.
        if (k % 3 == 1)
            y[static_cast<size_t>(n / 3)] = std::nan("");
        return std::pair{x, y};
    };
    for (int p = 10; p <= 15; ++p) {
        const auto [x, y] = curve(p, 2000);
        plots.Item(p).PlotXvsY(x, y);
        plots.Item(p).setLineColor(0x808080);
        plots.Item(p).setVisible(true);
    }
    plots.Item(5).PlotXvsY(std::vector<double>{0, 20, 20, 40}, std::vector<double>{10, 10, 30, 30});
    plots.Item(6).PlotXvsY(std::vector<double>{0, 20, 20, 40}, std::vector<double>{60, 60, 90, 90});
    // Plots 5 and 6 are each other's base. A change to the points of one therefore changes the
    // fill of the other too, which the step with a band's points relies on.
    for (int p : {5, 6}) {
        plots.Item(p).setFillToBase(true);
        plots.Item(p).setBasePlot(p == 5 ? 6 : 5);
        plots.Item(p).setFillColor(kSceneBand);
        plots.Item(p).setVisible(true);
    }
    // Takes the size from the graph each time, since two of the steps resize it.
    const auto fresh = [&graph] {
        QImage image(graph.size(), QImage::Format_RGB32);
        QPainter painter(&image);
        paint(painter, QRectF(QPointF(0, 0), QSizeF(graph.size())), graph.model());
        painter.end();
        return image;
    };
    EXPECT_EQ(Picture(graph), fresh());
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    // Starts above the k values 10 to 15 used for the first curves, so each increment gives points
    // no plot has held yet.
    int cycle = 20;
    const std::vector<Step> steps{
        {"one ring curve and the newest", [&] {
             const auto [x, y] = curve(++cycle, 2000);
             plots.Item(11).PlotXvsY(x, y);
             plots.Item(15).PlotXvsY(x, y);
         }},
        {"the same points again", [&] {
             // The cycle number is not raised, so plot 12 receives exactly the points plots 11 and
             // 15 took in the step before.
             const auto [x, y] = curve(cycle, 2000);
             plots.Item(12).PlotXvsY(x, y);
         }},
        {"nothing", [] {}},
        {"the Y axis widened", [&] { graph.Axes().Item(2).setMaximum(140); }},
        {"the X axis moved", [&] {
             graph.Axes().Item(1).setMinimum(5);
             graph.Axes().Item(1).setMaximum(30);
         }},
        {"a shorter curve", [&] {
             const auto [x, y] = curve(++cycle, 300);
             plots.Item(13).PlotXvsY(x, y);
         }},
        {"a curve cleared", [&] { plots.Item(14).ClearData(); }},
        {"a run chart point", [&] { plots.Item(14).ChartY(50, 1, 100); }},
        {"a dashed and a wide curve", [&] {
             plots.Item(10).setLineStyle(kLineDashDotDot);
             plots.Item(12).setLineWidth(3);
         }},
        {"markers", [&] { plots.Item(11).setPointStyle(19); }},
        {"a band's points", [&] {
             plots.Item(6).PlotXvsY(std::vector<double>{0, 10, 10, 40}, std::vector<double>{70, 70, 95, 95});
         }},
        {"a curve hidden", [&] { plots.Item(13).setVisible(false); }},
        {"the graph resized", [&] { graph.resize(500, 420); }},
        {"the graph back to its size", [&] { graph.resize(640, 480); }},
        {"the plots of another graph taken", [&] {
             // The other graph lives only inside this step. Once it is gone, the picture must
             // still be right, so what was copied back may not depend on it.
             CWGraph other;
             other.resize(640, 480);
             other.CopyFrom(graph);
             const auto [x, y] = curve(++cycle, 1500);
             other.Plots().Item(10).PlotXvsY(x, y);
             graph.CopyFrom(other);
         }},
        {"a style read back", [&] {
             CWGraph other;
             other.resize(640, 480);
             other.CopyFrom(graph);
             const auto [x, y] = curve(++cycle, 800);
             other.Plots().Item(11).PlotXvsY(x, y);
             const QString path = tempRoot() + QStringLiteral("/graph_ring.ini");
             other.ExportStyle(path);
             graph.ImportStyle(path);
         }},
        {"a plot added and one removed", [&] {
             const auto [x, y] = curve(++cycle, 1000);
             // Removing plot 12 moves each later plot down one number, so anything kept per plot
             // must follow the plot and not its position.
             graph.Plots().Add().PlotXvsY(x, y);
             graph.Plots().Remove(12);
         }},
    };
    // The steps build on each other and are not undone, so their order is part of the test: the
    // run chart point, for instance, goes into the curve cleared just before. A picture after each
    // step means the next one starts from freshly kept parts.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_EQ(Picture(graph), fresh());
    }
}

TEST(GraphPainting, RoutineDrawsIntoAnyRectangleAndDevice)
{
    CWGraph graph;
    BuildFillScene(graph);
    // An offset rectangle of a larger image: nothing is drawn outside it.
    QImage image(900, 700, QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    {
        QPainter painter(&image);
        paint(painter, QRectF(100, 50, 640, 480), graph.model());
    }
    // The rectangle covers columns 100 to 739 and rows 50 to 529, so 99, 49 and 740 are the
    // nearest pixels outside at its left, top and right.
    EXPECT_EQ(image.pixel(99, 300), QColor(Qt::magenta).rgba());
    EXPECT_EQ(image.pixel(300, 49), QColor(Qt::magenta).rgba());
    EXPECT_EQ(image.pixel(740, 300), QColor(Qt::magenta).rgba());
    EXPECT_NE(image.pixel(101, 51), QColor(Qt::magenta).rgba());

    QPicture picture;
    {
        QPainter painter(&picture);
        paint(painter, QRectF(0, 0, 640, 480), graph.model());
    }
    EXPECT_GT(picture.size(), 0U);

    const QString pdf = tempRoot() + QStringLiteral("/graph.pdf");
    {
        // The inner block ends the painter and closes the writer before the file is read; until
        // then the PDF may not be complete on disk.
        QPdfWriter writer(pdf);
        QPainter painter(&writer);
        paint(painter, QRectF(0, 0, writer.width(), writer.height() / 2), graph.model());
    }
    EXPECT_GT(QFile(pdf).size(), 1000);
    EXPECT_TRUE(readFile(pdf).startsWith("%PDF"));
}

TEST(GraphPainting, AxesWhoseMaximumIsNotAboveTheMinimumDrawWithoutError)
{
    CWGraph graph;
    BuildBasicScene(graph);
    // An empty span, a reversed one, a NaN, an infinite one, and one with finite ends whose
    // difference of 2e308 exceeds the largest double and overflows to infinity. Checking the ends
    // alone would miss the last case.
    const double cases[][2] = {{5, 5}, {100, 0}, {std::nan(""), 1}, {0, INFINITY}, {-1e308, 1e308}};
    for (const auto& c : cases) {
        graph.Axes().Item(1).setMinimum(c[0]);
        graph.Axes().Item(1).setMaximum(c[1]);
        graph.Axes().Item(2).setMinimum(c[0]);
        graph.Axes().Item(2).setMaximum(c[1]);
        const QImage image = Picture(graph);
        // What such axes show is left open. The picture must come out at full size and the plot
        // area must stay a valid rectangle, because pixel conversion rests on it.
        EXPECT_EQ(image.size(), QSize(640, 480));
        EXPECT_TRUE(graph.plotAreaPixels().isValid());
    }
}

TEST(GraphPainting, HiddenPlotsAndAxesDrawNothing)
{
    CWGraph graph;
    BuildBasicScene(graph);
    // Elements disappear in two ways here: by the visible flag, and by a line style of none on
    // something that is still visible.
    graph.Plots().Item(10).setVisible(false);
    graph.Plots().Item(11).setLineStyle(kLineNone);
    graph.Cursors().Item(1).setVisible(false);
    graph.Annotations().Item(1).Shape().setLineStyle(kLineNone);
    const QRect withAxes = graph.plotAreaPixels();
    graph.Axes().Item(1).setVisible(false);
    graph.Axes().Item(2).setVisible(false);
    const QRect area = graph.plotAreaPixels();
    // Hidden axes give their room back to the plot area, so the area has to be read again before
    // the pixels are scanned. The grid belongs to the plot area and stays, as the final colour
    // check shows.
    EXPECT_GT(area.width(), withAxes.width());
    EXPECT_GT(area.height(), withAxes.height());
    const QImage image = Picture(graph);
    QSet<QRgb> seen;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            seen.insert(image.pixel(x, y));
    EXPECT_EQ(seen, (QSet<QRgb>{Rgb(kScenePlotArea), Rgb(kSceneGrid)}));
}

TEST(GraphPainting, ADenseSolidCurveLooksAsItsPointsOnePerPixel)
{
    // Many more points than pixels: the same line as the points that each reach a new pixel.
    std::vector<double> x;
    std::vector<double> y;
    for (int i = 0; i < 4000; ++i) {
        x.push_back(i * 0.005);
        y.push_back(5.0 + 4.0 * std::sin(i * 0.003) + 0.02 * std::sin(i * 0.7));
    }
    CWGraph dense;
    BuildBasicScene(dense);
    dense.Axes().Item(1).setMinimum(0);
    dense.Axes().Item(1).setMaximum(20);
    dense.Axes().Item(2).setMinimum(0);
    dense.Axes().Item(2).setMaximum(10);
    dense.Plots().Item(10).PlotXvsY(x, y);
    std::vector<double> px;
    std::vector<double> py;
    // A pixel outside the plot area, so the first point differs from it and is kept.
    QPoint last(-1, -1);
    for (size_t i = 0; i < x.size(); ++i) {
        const QPointF d = dense.model().AxisToPixel(QPointF(x[i], y[i]));
        // Rounds half up, so points count as equal when they fall on the same whole pixel. Only
        // runs of consecutive repeats are dropped; a curve that comes back to a pixel later keeps
        // that point.
        const QPoint pixel(static_cast<int>(std::floor(d.x() + 0.5)), static_cast<int>(std::floor(d.y() + 0.5)));
        if (pixel == last)
            continue;
        last = pixel;
        px.push_back(x[i]);
        py.push_back(y[i]);
    }
    // Makes sure at least a quarter of the points were dropped; with fewer the two curves would be
    // nearly the same data and the comparison would say little.
    ASSERT_LT(px.size(), x.size() * 3 / 4);
    CWGraph sparse;
    BuildBasicScene(sparse);
    sparse.Axes().Item(1).setMinimum(0);
    sparse.Axes().Item(1).setMaximum(20);
    sparse.Axes().Item(2).setMinimum(0);
    sparse.Axes().Item(2).setMaximum(10);
    sparse.Plots().Item(10).PlotXvsY(px, py);
    EXPECT_EQ(Picture(dense), Picture(sparse));
}

TEST(GraphPainting, AOnePixelCurveShowsThePixelsOfTheLineThroughAllItsPoints)
{
    // The graph leaves out points that repeat a pixel and points that only lead around outside the
    // plot area. Each curve and view of the table must show the pixels of the line through all its
    // points, drawn here on the same graph without the curve.
    struct Curve {
        const char* name;
        double xMin, xMax, yMin, yMax;  // the view
        std::function<QPointF(int)> point;
        int count;
    };
    const double nan = std::nan("");
    // The first curve leaves its narrow view after about 62 of 4000 points, as 62 times 0.005 is
    // 0.31. The wave swings from -30 to 130, past both the top and the bottom, and passes the
    // right edge at point 2000.
    const Curve curves[] = {
        {"rising curves seen at their start", -0.31, 0.31, -0.31, 0.31,
         [](int i) {
             const double s = i / 4000.0;
             return QPointF(i * 0.005, 0.01 * std::floor(3000.0 * s * s + 40.0 * std::sin(i * 0.01)));
         },
         4000},
        {"a wave out through the top and bottom and off to the right", 0, 100, 0, 100,
         [](int i) { return QPointF(i * 0.05, 50 + 80 * std::sin(i * 0.01)); }, 4000},
        {"a spiral round all sides and corners", 0, 100, 0, 100,
         [](int i) {
             // The radius grows from 5 to nearly 165. The corners are about 70.7 from the centre,
             // reached near point 1643; from there on the curve only circles outside, and none of
             // its chords may cut wrongly across a corner.
             const double r = 5 + i * 0.04;
             return QPointF(50 + r * std::cos(i * 0.02), 50 + r * std::sin(i * 0.02));
         },
         4000},
        {"a zigzag across the left and right edges", 0, 100, 0, 100,
         [](int i) { return QPointF(i % 2 == 0 ? -30.0 + i * 0.01 : 130.0 - i * 0.01, i * 0.025); }, 4000},
        {"a walk just beyond the left edge, breaks and far points", 0, 100, 0, 100,
         [nan](int i) {
             // Point 0 meets this condition as well, so the curve starts with a break.
             if (i % 397 == 0)
                 return QPointF(nan, 10);
             // A far point sends the line off to the left and back. The ordinary points start at
             // -0.05, about a quarter of a pixel, so some of them still round onto the area's
             // first column and count as inside.
             if (i % 211 == 0)
                 return QPointF(-1e7, i * 0.025);
             // About 0.2 units a pixel: the walk stays within a few pixels left of the area.
             return QPointF(-0.05 - 0.6 * std::abs(std::sin(i * 1.7)), 100.0 * std::abs(std::sin(i * 0.013)));
         },
         4000},
        {"corners crossed by steep lines", 0, 100, 0, 100,
         [](int i) {
             // Two consecutive points share a corner, an even one 3 to 9 units outside and an odd
             // one 0.5 to 2.1 units inside. Points 0 and 1 are (-3, -3.9) and (0.9, 1.17), so the
             // line between them runs exactly through the corner at the origin.
             const int corner = (i / 2) % 4;
             const double cx = corner == 1 || corner == 2 ? 100 : 0;
             const double cy = corner >= 2 ? 100 : 0;
             const double d = i % 2 == 0 ? -3.0 - (i % 7) : 0.5 + (i % 5) * 0.4;
             return QPointF(cx + (cx == 0 ? d : -d), cy + (cy == 0 ? d * 1.3 : -d * 1.3));
         },
         800},
    };
    for (const Curve& c : curves) {
        SCOPED_TRACE(c.name);
        std::vector<double> x;
        std::vector<double> y;
        for (int i = 0; i < c.count; ++i) {
            const QPointF p = c.point(i);
            x.push_back(p.x());
            y.push_back(p.y());
        }
        CWGraph graph;
        BuildBasicScene(graph);
        // Everything else that could cover the curve or share its colour is switched off, so the
        // curve's pixels can be counted by colour.
        graph.Plots().Item(11).setVisible(false);
        graph.Cursors().Item(1).setVisible(false);
        graph.Annotations().Item(1).Shape().setLineStyle(kLineNone);
        graph.Axes().Item(1).setMinimum(c.xMin);
        graph.Axes().Item(1).setMaximum(c.xMax);
        graph.Axes().Item(2).setMinimum(c.yMin);
        graph.Axes().Item(2).setMaximum(c.yMax);
        CWPlot& plot = graph.Plots().Item(10);
        plot.PlotXvsY(x, y);
        const QImage shown = Picture(graph);

        // The same graph without the curve gives the background. Grid, axes and frame are thus
        // equal by construction, and a difference can only come from the curve.
        plot.setVisible(false);
        QImage expected = Picture(graph);
        {
            QPainter painter(&expected);
            // The reference line runs through all points, also those far outside, so it needs the
            // clip to stay within the plot area as the graph's own curve does.
            painter.setClipRect(graph.plotAreaPixels());
            QPen pen(BgrToColor(kSceneDiagonal), 0);
            pen.setCosmetic(true);
            painter.setPen(pen);
            QPolygonF line;
            size_t inside = 0;
            // Runs one step past the last point so that the final stretch is drawn too; the size
            // test comes first and keeps x[i] from being read there. A NaN ends a stretch in the
            // same way. Testing X is enough, because the breaks in the table are put into X.
            for (size_t i = 0; i <= x.size(); ++i) {
                if (i == x.size() || !std::isfinite(x[i])) {
                    painter.drawPolyline(line);
                    line.clear();
                    continue;
                }
                const QPointF d = graph.model().AxisToPixel(QPointF(x[i], y[i]));
                const QPointF pixel(std::floor(d.x() + 0.5), std::floor(d.y() + 0.5));
                line << pixel;
                inside += graph.plotAreaPixels().contains(pixel.toPoint()) ? 1 : 0;
            }
            // Each curve runs both inside and outside the plot area.
            EXPECT_GT(inside, 10U);
            // At least a tenth of the points must lie outside, or leaving them out would hardly be
            // tested.
            EXPECT_LT(inside, x.size() * 9 / 10);
        }
        ASSERT_EQ(shown.size(), expected.size());
        int drawn = 0;
        int differing = 0;
        for (int py = 0; py < shown.height(); ++py)
            for (int px = 0; px < shown.width(); ++px) {
                drawn += shown.pixel(px, py) == Rgb(kSceneDiagonal) ? 1 : 0;
                differing += shown.pixel(px, py) != expected.pixel(px, py) ? 1 : 0;
            }
        // Two pictures without any curve would also be equal, so the curve has to be seen.
        EXPECT_GT(drawn, 10);
        EXPECT_EQ(differing, 0);
    }
}

TEST(GraphScenes, BundleDrawnAgainOverRemovedPlotsPaintsWhatAFreshGraphPaints)
{
    // A bundle as the protocol viewer draws it: float curves added to the prepared plots, then all
    // but the prepared plots removed and the next bundle drawn (curves longer, shorter and as long as
    // before, some of them beyond the axes).
    const auto bundle = [](CWGraph& graph, int set) {
        for (int k = 0; k < 40; ++k) {
            const int n = set == 1 ? 300 : (k % 3 == 0 ? 600 : k % 3 == 1 ? 50 : 300);
            std::vector<float> x(static_cast<size_t>(n));
            std::vector<float> y(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) {
                x[static_cast<size_t>(i)] = static_cast<float>(i) * 110.0F / static_cast<float>(n) - 5.0F;
                y[static_cast<size_t>(i)] =
                    static_cast<float>(50.0 + (40.0 + k) * std::sin(i * 0.05 * set + k * 0.3) / 1.3);
            }
            sub_DataAddGraphItem(graph);
            CWPlot& plot = graph.Plots().Item(graph.Plots().Count());
            plot.PlotXvsY(std::span<const float>(x), std::span<const float>(y));
            plot.setLineColor(k % 2 == 0 ? kSceneDiagonal : kSceneLine);
            plot.setPointColor(0);
        }
    };
    // Both graphs go through the same set-up, so they can differ only in what was drawn before.
    const auto frame = [](CWGraph& graph) {
        graph.resize(640, 480);
        sub_DataPrepareGraphPlots(graph);
        graph.setPlotAreaColor(kScenePlotArea);
        for (int32_t axis = 1; axis <= 2; ++axis) {
            graph.Axes().Item(axis).setMinimum(0);
            graph.Axes().Item(axis).setMaximum(100);
        }
    };
    CWGraph again;
    frame(again);
    bundle(again, 1);
    // This picture must be taken before the plots are removed: it makes the graph draw and keep
    // the first bundle, and it is the image the change is measured against.
    const QImage first = Picture(again);
    sub_DataPrepareGraphItems(again, 0);
    bundle(again, 2);
    const QImage shown = Picture(again);

    CWGraph fresh;
    frame(fresh);
    bundle(fresh, 2);
    const QImage expected = Picture(fresh);

    ASSERT_EQ(shown.size(), expected.size());
    int drawn = 0;
    int differing = 0;
    int changed = 0;
    for (int py = 0; py < shown.height(); ++py)
        for (int px = 0; px < shown.width(); ++px) {
            drawn += shown.pixel(px, py) == Rgb(kSceneDiagonal) ? 1 : 0;
            differing += shown.pixel(px, py) != expected.pixel(px, py) ? 1 : 0;
            // Counts how far the second bundle differs from the first. Without it, a graph that
            // went on showing the old picture would be reported only as unequal to the fresh one,
            // and a set 2 that looked like set 1 would go unnoticed.
            changed += shown.pixel(px, py) != first.pixel(px, py) ? 1 : 0;
        }
    EXPECT_GT(drawn, 1000);
    EXPECT_GT(changed, 1000);
    EXPECT_EQ(differing, 0);
}

// An annotation's caption is read whole wherever its point lies: at the plot area's right edge it
// stands left of its point, at the top below it (an evaluation window reaching to the graph's right
// edge labels itself "2>", not "2"), on the screen as in the pictures of the print-outs; and a click
// finds it where it is drawn.
TEST(GraphPainting, ACaptionAtThePlotAreasEdgeStandsWholeInside)
{
    // Draws the caption at the given axis point, checks its rectangle and its click area, and
    // returns the number of dark pixels in the plot area as a measure of how much of the text is
    // there.
    const auto darkPixels = [](double x, double y) {
        CWGraph graph;
        BuildFillScene(graph);
        CWAnnotation& window = graph.Annotations().Item(3);
        window.Caption().setText(QStringLiteral("2>"));
        window.Caption().setColor(kSceneWindow);
        window.Caption().SetPosition(x, y);
        QImage image(640, 480, QImage::Format_RGB32);
        {
            QPainter painter(&image);
            paint(painter, QRectF(0, 0, 640, 480), graph.model());
        }
        // Laid out for the same rectangle as the drawing above, so its pixel positions apply to
        // that image.
        const GraphLayout layout = LayoutGraph(QRectF(0, 0, 640, 480), graph.model());
        int dark = 0;
        for (int py = layout.top(); py <= layout.bottom(); ++py)
            for (int px = layout.left(); px <= layout.right(); ++px)
                dark += qGray(image.pixel(px, py)) < 90 ? 1 : 0;
        const QRectF text = AnnotationCaptionRect(layout, window, QFontMetricsF(GraphFont()));
        EXPECT_TRUE(QRectF(layout.plotArea).contains(text)) << x << "," << y;
        // With a tolerance of 0 the point itself must hit; the middle of the drawn text is where a
        // user would click.
        EXPECT_TRUE(AnnotationContains(layout, window, text.center(), 0)) << x << "," << y;
        return dark;
    };
    // In the middle of the plot area nothing cuts the caption, so this count is the yardstick for
    // the edges.
    const int whole = darkPixels(50, 50);
    ASSERT_GT(whole, 10);
    // Covers the right edge, the top, the corner of both, the opposite corner and a point just
    // short of the right edge. Eight tenths of the full count allow for small differences in the
    // pixels under the text but not for a lost character.
    for (const QPointF at : {QPointF(100, 50), QPointF(50, 100), QPointF(100, 100), QPointF(0, 0), QPointF(99.5, 1)})
        EXPECT_GE(darkPixels(at.x(), at.y()), whole * 8 / 10) << at.x() << "," << at.y();
}
