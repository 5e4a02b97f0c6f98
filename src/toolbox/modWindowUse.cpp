#include "toolbox/modWindowUse.h"

#include "toolbox/modFormLogic.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QWidget>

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

class WindowsOnScreen : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType())
            keepOnScreen(static_cast<QWidget*>(watched));
        return QObject::eventFilter(watched, event);
    }

private:
    static void keepOnScreen(QWidget* w)
    {
        if (!w->isWindow())
            return;
        const Qt::WindowType type = w->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop || type == Qt::SubWindow)
            return;
        QRect frame = w->frameGeometry();
        if (frame == w->geometry() && !(w->windowFlags() & Qt::FramelessWindowHint))
            frame = frame.marginsAdded(kAssumedFrame);
        const QScreen* screen = QGuiApplication::screenAt(frame.center());
        if (!screen)
            screen = w->screen();
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (!screen)
            return;
        const QRect area = screen->availableGeometry();
        // A window that may change its size is never larger than the free area of its screen (a size it
        // was given or computed for its values); a window of one size keeps it.
        if ((frame.width() > area.width() || frame.height() > area.height()) && w->minimumSize() != w->maximumSize()) {
            const QSize frameExtra = frame.size() - w->size();
            const QSize room = (area.size() - frameExtra).boundedTo(w->size()).expandedTo(QSize(1, 1));
            w->setMinimumSize(w->minimumSize().boundedTo(room));
            w->resize(room);
            frame.setSize(w->size() + frameExtra);
        }
        const QRect kept = KeptInArea(frame, area);
        // A window's position is that of its frame.
        if (kept != frame)
            w->move(kept.topLeft());
    }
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

}  // namespace tormelle
