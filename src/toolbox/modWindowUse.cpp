#include "toolbox/modWindowUse.h"

#include "toolbox/modFormLogic.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <QWindowStateChangeEvent>

#include <algorithm>

namespace tormelle {

void sub_FormatSetAccessKeys(const QList<QAction*>& actions)
{
    QList<QAction*> entries;
    QStringList captions;
    for (QAction* a : actions) {
        if (a->isSeparator())
            continue;
        entries << a;
        captions << (a->menu() ? a->menu()->title() : a->text());
    }
    const QStringList keyed = WithAccessKeys(captions);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        QAction* a = entries[i];
        if (QMenu* menu = a->menu()) {
            menu->setTitle(keyed[i]);
            sub_FormatSetAccessKeys(menu->actions());
        } else {
            a->setText(keyed[i]);
        }
    }
}

void sub_FormatFocusFirstControl(QWidget* window)
{
    if (!window)
        return;
    const auto takes = [window](const QWidget* w) {
        const QWidget* target = w;
        while (target->focusProxy())
            target = target->focusProxy();
        return (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(window) && w->isEnabled() && target->isVisibleTo(window)
            && target->isEnabled();
    };
    if (const QWidget* current = window->focusWidget(); current && current != window && takes(current))
        return;
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (w->isWindow() || !window->isAncestorOf(w) || !takes(w))
            continue;
        w->setFocus(Qt::TabFocusReason);
        return;
    }
}

QRect KeptInArea(const QRect& frame, const QRect& area)
{
    QRect kept = frame;
    if (kept.right() > area.right())
        kept.moveRight(area.right());
    if (kept.bottom() > area.bottom())
        kept.moveBottom(area.bottom());
    if (kept.left() < area.left())
        kept.moveLeft(area.left());
    if (kept.top() < area.top())
        kept.moveTop(area.top());
    return kept;
}

namespace {

/// Title bar and frame a window manager adds to a window that has none yet (at its first show).
constexpr QMargins kAssumedFrame(3, 22, 3, 3);
/// How much smaller than the free area a maximised window's frame may be and still fill it.
constexpr int kMaximisedSlack = 8;

}  // namespace

QRect FrameOf(const QWidget* window)
{
    QRect frame = window->frameGeometry();
    if (frame == window->geometry() && !(window->windowFlags() & Qt::FramelessWindowHint))
        frame = frame.marginsAdded(kAssumedFrame);
    return frame;
}

QRect WindowScreenArea(const QWidget* window)
{
    const QScreen* screen = QGuiApplication::screenAt(FrameOf(window).center());
    if (!screen)
        screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QSize ScreenRoom(const QWidget* window)
{
    const QRect area = WindowScreenArea(window);
    if (area.isEmpty())
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const QRect frame = FrameOf(window);
    const QSize frameExtra = frame.size() - window->size();
    return (area.size() - frameExtra).expandedTo(QSize(1, 1));
}

QSize FittingClientSize(const QWidget* window, const QSize& size) { return size.boundedTo(ScreenRoom(window)); }

namespace {

class ScrollingPage : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

    QSize sizeHint() const override
    {
        const QWidget* page = widget();
        if (!page)
            return QScrollArea::sizeHint();
        const int frame = 2 * frameWidth();
        return page->sizeHint().expandedTo(page->minimumSizeHint()) + QSize(frame, frame);
    }
    QSize minimumSizeHint() const override
    {
        // As wide as the page needs with a scroll bar beside it, but never wider than the screen leaves
        // room for beside the window's other controls (the page then scrolls sideways too); as high as a
        // few lines.
        const QWidget* page = widget();
        const int frame = 2 * frameWidth();
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        int width = page ? page->minimumSizeHint().width() + bar + frame : QScrollArea::minimumSizeHint().width();
        width = std::min(width, std::max(bar + frame, ScreenRoom(window()).width() * 3 / 4));
        return QSize(width, 6 * fontMetrics().height() + frame);
    }
};

}  // namespace

QScrollArea* MakeScrollingPage(QWidget* page)
{
    auto* scroll = new ScrollingPage;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(page);
    return scroll;
}

namespace {

class WindowsOnScreen : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType() || m_busy)
            return QObject::eventFilter(watched, event);
        auto* w = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::Show:
            // Its size first, so that a dialog that places itself over its owner does so at the size
            // it keeps; such a dialog is placed once it has (at ShowToParent), every other window now.
            if (PlacesItself(w))
                m_placing.insert(w);
            keepOnScreen(w, !m_placing.contains(w), true);
            break;
        case QEvent::ShowToParent:
            m_placing.remove(w);
            keepOnScreen(w, true, true);
            break;
        case QEvent::Move:
            // What the program does with a window already shown (its place restored), and the place the
            // window system gives back to a window restored from maximised; where the user drags it is
            // the user's.
            if (w->isVisible() && (!event->spontaneous() || m_restoring.contains(w))) {
                if (event->spontaneous())
                    m_restoring.remove(w);
                keepOnScreen(w, !m_placing.contains(w));
            }
            break;
        case QEvent::Hide:
            m_restoring.remove(w);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::KeyPress:
            // The user works with the window: the window system has given it its place.
            if (!m_restoring.isEmpty())
                m_restoring.remove(w->window());
            break;
        case QEvent::WindowStateChange:
            // A window given back its normal size from maximised is kept on the screen once it has it,
            // also where the window system gives it back its earlier place only afterwards (a place
            // that may no longer hold it: its least size grew while it was maximised).
            if (w->isWindow() && w->isVisible() && !(w->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized))) {
                if (static_cast<QWindowStateChangeEvent*>(event)->oldState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
                    m_restoring.insert(w);
                const QPointer<QWidget> window(w);
                QTimer::singleShot(0, this, [this, window] {
                    if (window && window->isVisible())
                        keepOnScreen(window, true);
                });
            }
            break;
        case QEvent::Resize:
            // A window grown with its contents, or given back its normal size from maximised.
            if (w->isVisible())
                keepOnScreen(w, !m_placing.contains(w));
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    /// A dialog that has not been placed yet stands over its owner (or in the middle of its screen) at
    /// its show, by its own rule.
    static bool PlacesItself(const QWidget* w)
    {
        return qobject_cast<const QDialog*>(w) && !w->testAttribute(Qt::WA_Moved);
    }

    void keepOnScreen(QWidget* w, bool place, bool showing = false)
    {
        if (!w->isWindow() || (w->windowState() & (Qt::WindowMinimized | Qt::WindowFullScreen)))
            return;
        const Qt::WindowType type = w->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop || type == Qt::SubWindow)
            return;
        m_busy = true;
        const QRect area = WindowScreenArea(w);
        // A maximised window (one being shown so, or one that fills the free area) is placed and sized by
        // the window system, on the free area once its least size allows it: only that is seen to here,
        // and it stays maximised. One that says it is maximised at a smaller size is kept on the screen.
        const QRect shown = FrameOf(w);
        const bool fillsArea = shown.width() >= area.width() - kMaximisedSlack && shown.height() >= area.height() - kMaximisedSlack;
        if ((w->windowState() & Qt::WindowMaximized) && (showing || fillsArea)) {
            if (!area.isEmpty())
                w->setMinimumSize(w->minimumSize().boundedTo(ScreenRoom(w)));
            m_busy = false;
            return;
        }
        QRect frame = FrameOf(w);
        if (!area.isEmpty()) {
            // A window that may change its size is never larger than the free area of its screen (a size
            // it was given or computed for its values); a window of one size keeps it.
            if ((frame.width() > area.width() || frame.height() > area.height()) && w->minimumSize() != w->maximumSize()) {
                const QSize frameExtra = frame.size() - w->size();
                const QSize room = (area.size() - frameExtra).boundedTo(w->size()).expandedTo(QSize(1, 1));
                w->setMinimumSize(w->minimumSize().boundedTo(room));
                w->resize(room);
                frame.setSize(w->size() + frameExtra);
            }
            const QRect kept = KeptInArea(frame, area);
            // A window's position is that of its frame.
            if (place && kept != frame)
                w->move(kept.topLeft());
        }
        m_busy = false;
    }

    bool m_busy = false;  ///< a change of the filter's own is under way
    QSet<QWidget*> m_placing;  ///< dialogs between their show and their own placement over their owner
    /// Windows restored from maximised whose place the window system has not given back yet (the first
    /// place it gives, or the user's first click or key in the window, ends it).
    QSet<QWidget*> m_restoring;
};

}  // namespace

void sub_FormatKeepWindowsOnScreen()
{
    static QPointer<WindowsOnScreen> filter;
    if (filter || !qApp)
        return;
    filter = new WindowsOnScreen(qApp);
    qApp->installEventFilter(filter);
}

namespace {

/// The press on a button and whether the button's window lost the keyboard since (Qt then drops the
/// press): the release on the button clicks it all the same.
class ClicksAcrossWindowChanges : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The window system's window of a window sees the mouse first; the control under the mouse
        // gets the event after it.
        if (!watched->isWidgetType())
            return QObject::eventFilter(watched, event);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* button = qobject_cast<QAbstractButton*>(watched);
            const bool left = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
            m_pressed = left ? button : nullptr;
            m_dropped = false;
            break;
        }
        case QEvent::FocusOut:
            if (watched == m_pressed && m_pressed->isDown()
                && static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason)
                m_dropped = true;
            break;
        case QEvent::MouseButtonRelease: {
            // A release the button does not take goes on to its window: only the button's own counts.
            if (watched != m_pressed || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
                break;
            const QPointer<QAbstractButton> button = m_pressed;
            const bool dropped = m_dropped;
            m_pressed = nullptr;
            m_dropped = false;
            if (!dropped || button->isDown() || !button->isEnabled() || !button->isVisible())
                break;
            if (!button->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
                break;
            // The click Qt would have made of the two; the release is the click's and goes no further.
            event->accept();
            button->click();
            return true;
        }
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QAbstractButton> m_pressed;  ///< the button the last press of the left button was on
    bool m_dropped = false;               ///< its window lost the keyboard while it was held down
};

}  // namespace

void sub_FormatKeepClicksAcrossWindowChanges()
{
    static QPointer<ClicksAcrossWindowChanges> filter;
    if (filter || !qApp)
        return;
    filter = new ClicksAcrossWindowChanges(qApp);
    qApp->installEventFilter(filter);
}

}  // namespace tormelle
