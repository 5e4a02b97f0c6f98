/*
 * Drives the tooltip class on a real, shown form: before creation, after it, and while the pointer
 * enters and leaves its controls. Each test builds its own Dialog and its own tip, so no
 * registration or delay carries over to the next test. The timing tests send enter and leave
 * events to a control and pump the event loop until the tip window changes state or a limit
 * passes. Create has to come before AddTool and the setters, because without it they have no
 * effect.
 */
#include "toolbox/clsToolTip.h"
#include "toolbox/modConvert.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace tormelle;

namespace {

// The form is the Qt parent of the list, the button and the layout, so destroying a Dialog deletes
// them all and the raw pointers must not outlive it. Tests declare it before the tip, so the tip
// is destroyed first, while the controls still exist.
struct Dialog {
    QWidget form;
    QTreeWidget* list;
    QPushButton* button;
    Dialog()
    {
        auto* layout = new QVBoxLayout(&form);
        list = new QTreeWidget(&form);
        list->setObjectName(QStringLiteral("lvwActions"));
        button = new QPushButton(QStringLiteral("OK"), &form);
        layout->addWidget(list);
        layout->addWidget(button);
        form.show();
    }
};

// Pumps events in short passes until the condition holds or the time is up. The condition is asked
// once more at the end, so a change made by the last pass still counts. A check that something
// does not happen costs the full time.
bool WaitFor(const std::function<bool()>& condition, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!condition() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    return condition();
}

// The event is sent, not posted: the control has handled it when this returns, and no real pointer
// has to move.
void Enter(QWidget* w)
{
    QEnterEvent e(QPointF(5, 5), QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(w, &e);
}

}  // namespace

TEST(ToolTip, BeforeCreateEveryMemberIsInert)
{
    Dialog d;
    clsToolTip tip;
    EXPECT_EQ(tip.hwnd(), 0);
    EXPECT_FALSE(tip.AddTool(d.list, QStringLiteral("x")));
    EXPECT_FALSE(tip.RemoveTool(d.list));
    tip.setMaxTipWidth(240);
    tip.setDelayTime(clsToolTip::TTDT_AUTOPOP, 20000);
    tip.setBackColor(0xFF);
    tip.setMargin(0, 5);
    tip.setToolText(d.list, QStringLiteral("x"));
    // Without a window the width reads 0, whereas a created tip without a limit reads -1.
    EXPECT_EQ(tip.MaxTipWidth(), 0);
    EXPECT_EQ(tip.DelayTime(clsToolTip::TTDT_AUTOPOP), 0);
    EXPECT_EQ(tip.BackColor(), 0);
    EXPECT_EQ(tip.ForeColor(), 0);
    EXPECT_EQ(tip.Margin(0), 0);
    EXPECT_EQ(tip.ToolCount(), 0);
    EXPECT_EQ(tip.ToolText(d.list), QString());
}

TEST(ToolTip, CreateOnceAddToolOnceAndKeepTheFirstText)
{
    Dialog d;
    clsToolTip tip;
    EXPECT_TRUE(tip.Create(&d.form));
    const qintptr handle = tip.hwnd();
    EXPECT_NE(handle, 0);
    QWidget other;
    // A second Create with another parent still returns true, so the result does not tell whether
    // the new parent was taken.
    EXPECT_TRUE(tip.Create(&other));
    EXPECT_EQ(tip.hwnd(), handle) << "later calls change nothing";
    EXPECT_EQ(tip.ToolTipHandle(), handle);

    EXPECT_TRUE(tip.AddTool(d.list, QStringLiteral("first")));
    // A duplicate is refused and the first text stays; changing it takes setToolText.
    EXPECT_FALSE(tip.AddTool(d.list, QStringLiteral("second")));
    EXPECT_EQ(tip.ToolCount(), 1);
    EXPECT_EQ(tip.ToolText(d.list), QStringLiteral("first"));
    EXPECT_EQ(tip.ToolText(d.button), QString()) << "never registered";
    EXPECT_TRUE(tip.AddTool(d.button));
    EXPECT_EQ(tip.ToolCount(), 2);
    EXPECT_EQ(tip.ToolText(d.button), QString()) << "registered without text";
    EXPECT_TRUE(tip.RemoveTool(d.button));
    EXPECT_FALSE(tip.RemoveTool(d.button));
    EXPECT_EQ(tip.ToolCount(), 1);
    EXPECT_THROW(tip.AddTool(nullptr), RuntimeError);
}

TEST(ToolTip, WidthDelaysMarginsAndColours)
{
    Dialog d;
    clsToolTip tip;
    tip.Create(&d.form);
    EXPECT_EQ(tip.MaxTipWidth(), -1) << "no limit at first";
    tip.setMaxTipWidth(240);
    EXPECT_EQ(tip.MaxTipWidth(), 240);
    for (int width : {0, -7}) {
        tip.setMaxTipWidth(width);
        EXPECT_EQ(tip.MaxTipWidth(), -1) << width;
    }
    tip.setDelayTime(6, 20000);
    EXPECT_EQ(tip.DelayTime(clsToolTip::TTDT_AUTOPOP), 20000) << "type 6 acts on type 2";
    // The automatic type derives all three delays from one value: 400 is the initial delay, ten
    // times it (4000) the stay time and a fifth of it (80) the reshow delay. The 20000 set above
    // is overwritten.
    tip.setDelayTime(clsToolTip::TTDT_AUTOMATIC, 400);
    EXPECT_EQ(tip.DelayTime(clsToolTip::TTDT_INITIAL), 400);
    EXPECT_EQ(tip.DelayTime(clsToolTip::TTDT_AUTOPOP), 4000);
    EXPECT_EQ(tip.DelayTime(clsToolTip::TTDT_RESHOW), 80);
    tip.setMargin(clsToolTip::MarginLeft, 4);
    tip.setMargin(clsToolTip::MarginBottom, 6);
    tip.setMargin(4, 99);
    EXPECT_EQ(tip.Margin(0), 4);
    EXPECT_EQ(tip.Margin(1), 0);
    EXPECT_EQ(tip.Margin(3), 6);
    EXPECT_EQ(tip.Margin(4), 0) << "side 4 changes nothing";
    tip.setBackColor(0x00E1FFFF);  // &HBBGGRR: light yellow
    tip.setForeColor(0x000000FF);  // red
    EXPECT_EQ(tip.BackColor(), 0x00E1FFFF);
    EXPECT_EQ(tip.ForeColor(), 0x000000FF);
    // The number holds red in its lowest byte, so 0x00E1FFFF splits into blue E1, green FF and red
    // FF.
    EXPECT_EQ(tip.tipWindow()->palette().color(QPalette::Window), QColor(0xFF, 0xFF, 0xE1));
    EXPECT_EQ(tip.tipWindow()->palette().color(QPalette::WindowText), QColor(0xFF, 0, 0));
}

TEST(ToolTip, ALongerTextIsReadBackWhole)
{
    Dialog d;
    clsToolTip tip;
    tip.Create(&d.form);
    tip.AddTool(d.list, QStringLiteral("short"));
    const QString longText = QString(500, QLatin1Char('x')) + QStringLiteral("\r\nsecond line");
    tip.setToolText(d.list, longText);
    EXPECT_EQ(tip.ToolText(d.list), longText);
    // Setting a text does not register the control.
    tip.setToolText(d.button, QStringLiteral("unregistered"));
    EXPECT_EQ(tip.ToolText(d.button), QString());
}

TEST(ToolTip, HoveringShowsTheTipAfterTheInitialDelayAndItGoesAfterTheStayTime)
{
    Dialog d;
    clsToolTip tip;
    tip.Create(&d.form);
    tip.setMaxTipWidth(240);
    // The waits below allow 2000 and 3000 ms for delays of 30 and 200 ms, which leaves room for a
    // slow machine.
    tip.setDelayTime(clsToolTip::TTDT_INITIAL, 30);
    tip.setDelayTime(clsToolTip::TTDT_AUTOPOP, 200);
    tip.AddTool(d.list);
    tip.setToolText(d.list, QStringLiteral("C:/Plugins/SheetWriter.so"));
    Enter(d.list);
    ASSERT_TRUE(WaitFor([&] { return tip.tipWindow()->isVisible(); }, 2000));
    EXPECT_EQ(tip.tipWindow()->text(), QStringLiteral("C:/Plugins/SheetWriter.so"));
    EXPECT_LE(tip.tipWindow()->width(), 240 + 20);
    tip.setToolText(d.list, QStringLiteral("another item"));
    EXPECT_EQ(tip.tipWindow()->text(), QStringLiteral("another item")) << "a shown tip follows its text";
    EXPECT_TRUE(WaitFor([&] { return !tip.tipWindow()->isVisible(); }, 3000)) << "hidden after the stay time";

    Enter(d.button);
    QCoreApplication::processEvents();
    EXPECT_FALSE(WaitFor([&] { return tip.tipWindow()->isVisible(); }, 200)) << "an unregistered control shows nothing";
}

TEST(ToolTip, LeavingHidesTheTip)
{
    Dialog d;
    clsToolTip tip;
    tip.Create(&d.form);
    tip.setDelayTime(clsToolTip::TTDT_INITIAL, 10);
    tip.AddTool(d.list, QStringLiteral("tip"));
    Enter(d.list);
    ASSERT_TRUE(WaitFor([&] { return tip.tipWindow()->isVisible(); }, 2000));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(d.list, &leave);
    // No events are pumped in between, so the tip must be hidden by the time the leave event is
    // handled.
    EXPECT_FALSE(tip.tipWindow()->isVisible());
}
