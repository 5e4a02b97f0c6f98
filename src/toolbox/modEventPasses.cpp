#include "toolbox/modEventPasses.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QVariant>

namespace tormelle {

namespace {

int g_depth = 0;

}  // namespace

EventPassScope::EventPassScope() { ++g_depth; }

EventPassScope::~EventPassScope() { --g_depth; }

void ProcessPendingEvents(QEventLoop::ProcessEventsFlags flags)
{
    if (!QCoreApplication::instance())
        return;
    const EventPassScope pass;
    QCoreApplication::processEvents(flags);
}

namespace {

/// Whether a window is shown (a widget's "visible"); other objects count as not shown.
bool Shown(const QObject* window) { return window && window->isWidgetType() && window->property("visible").toBool(); }

/// Runs a pass or wait and says whether the window outlived it: it still exists, and a window that
/// showed before still shows. A window closed in the pass is deleted only in a later one, so that
/// its close is what the handler must see.
template <class Pass>
bool Keeps(QObject* window, const Pass& pass)
{
    const QPointer<QObject> guard(window);
    const bool shown = Shown(window);
    pass();
    return !guard.isNull() && (!shown || Shown(guard.data()));
}

}  // namespace

bool ProcessPendingEventsKeeps(QObject* window)
{
    return Keeps(window, [] { ProcessPendingEvents(); });
}

void WaitInEventLoop(int32_t milliseconds, QEventLoop::ProcessEventsFlags flags)
{
    if (milliseconds <= 0 || !QCoreApplication::instance())
        return;
    const EventPassScope pass;
    QEventLoop loop;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec(flags);
}

bool WaitInEventLoopKeeps(QObject* window, int32_t milliseconds)
{
    return Keeps(window, [milliseconds] { WaitInEventLoop(milliseconds); });
}

bool fkt_SystemHandlersWaiting()
{
    // The program's own loop is level 1; a modal dialog's or a wait's loop runs above it.
    return g_depth > 0 || QThread::currentThread()->loopLevel() > 1;
}

}  // namespace tormelle
