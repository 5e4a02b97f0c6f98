// The graph's mouse: events with button, shift state and twips, the drag modes 3 (move the view),
// 6 (zoom to a rectangle) and 9 (drag an enabled annotation), clicks, and the repaints that changes
// cause (coalesced, at once on Refresh).

#include "GraphScenes.h"
#include "toolbox/AppPaths.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace tormelle;
using namespace tormelle::test;

namespace {

class GraphMouse : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The factor is shared by the whole program and one test below changes it, so it is set
        // afresh for each test.
        appPaths().dblTwipsPerPixel = 15;
        BuildBasicScene(graph);
        graph.show();
        // Mouse and paint tests need a window that is really on the screen. A failure here is
        // fatal in SetUp, and googletest then skips the test body.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&graph));
    }

    // The axis point is rounded to a whole pixel, as a mouse position is. Tests that need exact
    // expectations therefore convert the rounded pixel back to axis units instead of using the
    // numbers passed in here.
    QPoint at(double x, double y) const { return graph.model().AxisToPixel(QPointF(x, y)).toPoint(); }

    // The move goes through the midpoint first, so a drag consists of more than one step and the
    // steps must add up to the full distance.
    void drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mousePress(&graph, Qt::LeftButton, modifiers, from);
        QTest::mouseMove(&graph, (from + to) / 2);
        QTest::mouseMove(&graph, to);
        QTest::mouseRelease(&graph, Qt::LeftButton, modifiers, to);
    }

    double axis(int32_t index, bool maximum) const
    {
        const CWAxis& a = graph.model().Axes().Item(index);
        return maximum ? a.Maximum() : a.Minimum();
    }

    CWGraph graph;
};

}  // namespace

TEST_F(GraphMouse, EventsCarryButtonShiftStateAndTwips)
{
    QSignalSpy down(&graph, &CWGraph::MouseDown);
    QSignalSpy up(&graph, &CWGraph::MouseUp);
    QSignalSpy move(&graph, &CWGraph::MouseMove);
    struct Case {
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        int16_t code;
        int16_t shift;
    };
    const Case cases[] = {
        {Qt::LeftButton, Qt::NoModifier, kMouseLeft, 0},
        {Qt::RightButton, Qt::ControlModifier, kMouseRight, kCtrlKey},
        {Qt::MiddleButton, Qt::ShiftModifier | Qt::AltModifier, kMouseMiddle, kShiftKey | kAltKey},
    };
    // The spies are cleared for each case, so the size checks count one button at a time.
    // Positions are pixels times 15: 100 gives 1500, 50 gives 750, and the release at 102 gives
    // 1530.
    for (const Case& c : cases) {
        down.clear();
        up.clear();
        QTest::mousePress(&graph, c.button, c.modifiers, QPoint(100, 50));
        QTest::mouseRelease(&graph, c.button, c.modifiers, QPoint(102, 50));
        ASSERT_EQ(down.size(), 1);
        EXPECT_EQ(down[0][0].value<int16_t>(), c.code);
        EXPECT_EQ(down[0][1].value<int16_t>(), c.shift);
        EXPECT_FLOAT_EQ(down[0][2].toFloat(), 1500.0F);
        EXPECT_FLOAT_EQ(down[0][3].toFloat(), 750.0F);
        ASSERT_EQ(up.size(), 1);
        EXPECT_EQ(up[0][0].value<int16_t>(), c.code);
        EXPECT_FLOAT_EQ(up[0][2].toFloat(), 1530.0F);
    }
    // Moves are reported without a button too (the viewers follow the pointer).
    move.clear();
    QTest::mouseMove(&graph, QPoint(200, 120));
    ASSERT_FALSE(move.isEmpty());
    EXPECT_EQ(move.last()[0].value<int16_t>(), 0);
    EXPECT_FLOAT_EQ(move.last()[2].toFloat(), 3000.0F);

    // The new factor must apply from the next event on, without rebuilding the graph: pixel 10
    // times 12 gives 120.
    appPaths().dblTwipsPerPixel = 12;
    QTest::mousePress(&graph, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseRelease(&graph, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_FLOAT_EQ(down.last()[2].toFloat(), 120.0F);
}

TEST_F(GraphMouse, TrackMode3MovesTheViewBeforeMouseUpIsRaised)
{
    graph.setTrackMode(kTrackPanXY);
    const QRect area = graph.plotAreaPixels();
    // The limits lie on the first and last pixel, so the axis spans right - left steps, one fewer
    // than the area's width.
    const double perPixelX = 100.0 / (area.right() - area.left());
    const double perPixelY = 100.0 / (area.bottom() - area.top());
    double xMinAtUp = 0;
    // Captures the axis minimum at the moment of the signal. It starts at 0, the minimum before
    // the drag, so a view moved only after the signal would leave 0 here and differ from the final
    // value.
    QObject::connect(&graph, &CWGraph::MouseUp, &graph, [&] { xMinAtUp = axis(1, false); });
    drag(at(50, 50), at(50, 50) + QPoint(40, 20));
    // Dragging 40 pixels right brings smaller X values into view, so both limits fall. Dragging 20
    // pixels down brings larger Y values into view, so both rise.
    EXPECT_NEAR(axis(1, false), -40 * perPixelX, 1e-9);
    EXPECT_NEAR(axis(1, true), 100 - 40 * perPixelX, 1e-9);
    EXPECT_NEAR(axis(2, false), 20 * perPixelY, 1e-9);
    EXPECT_NEAR(axis(2, true), 100 + 20 * perPixelY, 1e-9);
    EXPECT_EQ(xMinAtUp, axis(1, false));
}

TEST_F(GraphMouse, TrackMode6ZoomsToTheDraggedRectangle)
{
    graph.setTrackMode(kTrackZoomRectXY);
    const QPoint from = at(60, 20);
    const QPoint to = at(20, 70);
    // The drag runs left and up, so its start is neither the low nor the high corner and the
    // limits must be sorted. Both corners are worked out beforehand, because the zoom changes the
    // conversion itself.
    const QPointF low = graph.model().PixelToAxis(QPointF(to.x(), from.y()));
    const QPointF high = graph.model().PixelToAxis(QPointF(from.x(), to.y()));
    drag(from, to, Qt::ControlModifier);
    EXPECT_NEAR(axis(1, false), low.x(), 1e-9);
    EXPECT_NEAR(axis(1, true), high.x(), 1e-9);
    EXPECT_NEAR(axis(2, false), low.y(), 1e-9);
    EXPECT_NEAR(axis(2, true), high.y(), 1e-9);
    EXPECT_NEAR(axis(1, false), 20, 0.5);
    EXPECT_NEAR(axis(2, true), 70, 0.5);

    // A click without a rectangle leaves the axes.
    const double before = axis(1, false);
    // A diagonal of one pixel stands for a hand that shakes during a click; zooming to it would
    // blow the view up beyond use.
    drag(at(50, 50), at(50, 50) + QPoint(1, 1));
    EXPECT_EQ(axis(1, false), before);
}

TEST_F(GraphMouse, TrackMode9DragsOnlyEnabledAnnotations)
{
    graph.setTrackMode(kTrackEventsAndDrag);
    QSignalSpy changed(&graph, &CWGraph::AnnotationChanged);
    CWAnnotation& window = graph.Annotations().Item(1);
    drag(at(30, 70), at(40, 60));
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_EQ(window.Shape().XCoordinates(), (std::vector<double>{20, 40}));

    window.setEnabled(true);
    // The distance comes from the two rounded pixels, about 10 to the right and 10 down. The same
    // drag left the annotation in place while it was not enabled.
    const QPointF delta = graph.model().PixelToAxis(at(40, 60)) - graph.model().PixelToAxis(at(30, 70));
    drag(at(30, 70), at(40, 60));
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_EQ(changed.last()[0].toInt(), 1);
    const auto x = window.Shape().XCoordinates();
    const auto y = window.Shape().YCoordinates();
    EXPECT_NEAR(x[0], 20 + delta.x(), 1e-9);
    EXPECT_NEAR(x[1], 40 + delta.x(), 1e-9);
    EXPECT_NEAR(y[0], 60 + delta.y(), 1e-9);
    EXPECT_NEAR(y[1], 80 + delta.y(), 1e-9);
    EXPECT_EQ(axis(1, false), 0.0);  // the view stays
}

TEST_F(GraphMouse, ClickAndDoubleClick)
{
    QSignalSpy click(&graph, &CWGraph::Click);
    QSignalSpy dbl(&graph, &CWGraph::DblClick);
    QTest::mouseClick(&graph, Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
    EXPECT_EQ(click.size(), 1);
    QTest::mouseDClick(&graph, Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
    EXPECT_EQ(dbl.size(), 1);
    QTest::mouseClick(&graph, Qt::RightButton, Qt::NoModifier, QPoint(200, 200));
    // The count is still 1 after the double click and the right click, so neither of them may
    // raise Click.
    EXPECT_EQ(click.size(), 1);
}

TEST_F(GraphMouse, DisabledGraphTakesNoMouse)
{
    QSignalSpy down(&graph, &CWGraph::MouseDown);
    graph.setEnabled(false);
    EXPECT_FALSE(graph.model().Enabled());
    QTest::mouseClick(&graph, Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
    EXPECT_TRUE(down.isEmpty());
}

namespace {

/// Counts the paint events of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;
    // Returning false lets the event go on to the widget. With true the graph would not paint at
    // all, and the count would no longer stand for drawings.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

}  // namespace

TEST_F(GraphMouse, ChangesAreDrawnTogetherAndRefreshDrawsAtOnce)
{
    // The counter is a local, so it goes before the fixture's graph does; Qt then takes the filter
    // off the graph by itself.
    PaintCounter counter;
    graph.installEventFilter(&counter);
    // Draw what the scene's set-up left pending, so that only the changes below are counted.
    graph.Refresh();
    QCoreApplication::processEvents();
    counter.paints = 0;
    for (int i = 0; i < 200; ++i)
        graph.Cursors().Item(1).SetPosition(i % 100, 50);
    // The loop does not return to the event loop, so the 200 changes may only have asked for a
    // repaint, not made one.
    EXPECT_EQ(counter.paints, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return counter.paints > 0; }, 2000));
    // Waits on after the first paint, so that a second one for the same changes would be caught by
    // the count.
    QTest::qWait(100);
    EXPECT_EQ(counter.paints, 1);

    graph.Cursors().Item(1).SetPosition(10, 10);
    // Taken after the change but before the event loop runs, so the one extra paint must come from
    // inside the Refresh call.
    const int before = counter.paints;
    graph.Refresh();
    EXPECT_EQ(counter.paints, before + 1);
}
