#pragma once
// Passes of pending events and the waits that let them run, counted: while one runs, a handler is
// on the stack below it, so whoever wants to end windows or the program can tell and wait for it.
//
// A pending event may end the window whose handler let events run (its Quit, its close box, its owner
// closing it, the program's end): Qt deletes a window closed inside such a pass in the next pass of
// the same handler (or in the same one, when a handler below closed it). A handler that lets events
// run therefore asks whether its window outlived the pass (ProcessPendingEventsKeeps: it still exists
// and, where it showed, still shows) and touches nothing of it otherwise.

#include <QEventLoop>
#include <cstdint>

class QObject;

namespace tormelle {

/// Lets pending window events run (timers, clicks and repaints), once.
void ProcessPendingEvents(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);
/// ProcessPendingEvents, and whether `window` outlived it: it still exists, and when it showed before,
/// it still shows (a window closed in the pass is deleted only later).
bool ProcessPendingEventsKeeps(QObject* window);
/// Sleeps for that long in an event loop of its own: timers, clicks and repaints keep running.
void WaitInEventLoop(int32_t milliseconds, QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);
/// WaitInEventLoop, and whether `window` outlived it (as ProcessPendingEventsKeeps).
bool WaitInEventLoopKeeps(QObject* window, int32_t milliseconds);

/// Counts a pass of events or a nested event loop that code runs itself (a wait for an answer, a
/// modal loop of its own) for as long as it lives.
class EventPassScope {
public:
    EventPassScope();
    ~EventPassScope();
    EventPassScope(const EventPassScope&) = delete;
    EventPassScope& operator=(const EventPassScope&) = delete;
};

/// True while a handler waits below the event that runs now: a counted pass or wait runs, or an
/// event loop runs inside the program's own (a modal dialog or message box, a wait of Qt's).
bool fkt_SystemHandlersWaiting();

}  // namespace tormelle
