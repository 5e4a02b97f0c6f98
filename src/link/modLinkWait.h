#pragma once
// Waits of the instrument link. A wait lets pending events run and then sleeps in the event loop
// until input arrives or its time is up; it never spins, so an idle link uses no CPU.

#include "toolbox/modEventPasses.h"

#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <functional>

namespace tormelle {

/// Longest single sleep [ms]: a wait looks at the clock again at least this often, so a clock
/// that jumps (or a test's own clock) still ends it.
inline constexpr int32_t kLinkMaxSleepMs = 500;

/// How often a wait for an instrument's answer lets the pending events run [ms]: between, it
/// blocks on the socket.
inline constexpr int32_t kLinkEventsEveryMs = 10;

/// Whether an exchange with an instrument is under way: from the sending of its request until its
/// answer is complete (CommContext intTransferActive). Its waits let pending events run; no second
/// exchange may start inside them, or it would take the first one's answer (or lose it).
bool LinkExchangeWaiting();

/// Marks one part of an exchange (the sending of a request, the collection of an answer). When the
/// outermost one ends, the timer passes that fell due meanwhile run, from the event loop.
class LinkExchangeScope {
public:
    LinkExchangeScope();
    ~LinkExchangeScope();
    LinkExchangeScope(const LinkExchangeScope&) = delete;
    LinkExchangeScope& operator=(const LinkExchangeScope&) = delete;
};

/// Lets the exchange under way count as ended while it lives: a message box of the error reporter,
/// which waits for the user after the answer has been decided, holds no timer pass back.
class LinkExchangePause {
public:
    LinkExchangePause();
    ~LinkExchangePause();
    LinkExchangePause(const LinkExchangePause&) = delete;
    LinkExchangePause& operator=(const LinkExchangePause&) = delete;

private:
    int16_t m_active = 0;
};

/// For a timer pass that talks to an instrument, called first. While an exchange is under way it keeps
/// `pass` (one per context and name, however often it is asked), which runs from the event loop once
/// no exchange is under way any more (not when the context is gone meanwhile), and answers true: the
/// caller returns without starting its pass. Otherwise it answers false and the caller goes on.
bool LinkDeferPass(const QObject* context, const char* name, std::function<void()> pass);
/// Forgets every kept pass (a fresh link state).
void resetLinkDeferredPasses();

/// Milliseconds from now to a deadline on the clock of the day (negative once it has passed); a
/// deadline across midnight counts as lying less than half a day ahead or behind.
int32_t LinkMsUntil(int32_t deadline);
/// The same from a clock value read before (`now`): a step that looks at several deadlines reads the
/// clock once.
inline int32_t LinkMsUntil(int32_t deadline, int32_t now)
{
    constexpr int32_t kMsPerDay = 86400000;
    int32_t left = deadline - now;
    if (left > kMsPerDay / 2)
        left -= kMsPerDay;
    else if (left < -kMsPerDay / 2)
        left += kMsPerDay;
    return left;
}

/// Lets pending events run once (window messages, timers, socket events).
void LinkPumpEvents();

/// Sleeps for `ms` while events keep running (those that `flags` lets through: a wait that the user
/// must not interrupt passes QEventLoop::ExcludeUserInputEvents).
void LinkSleep(int32_t ms, QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

/// Lets pending events run once; then, unless `ready()` holds, sleeps in the event loop until
/// `source` emits `signal` or the deadline (a value of the clock of the day) has passed.
template <typename Sender, typename Signal>
void LinkWaitFor(const Sender* source, Signal signal, int32_t deadline, const std::function<bool()>& ready)
{
    LinkPumpEvents();
    if (ready && ready())
        return;
    const int32_t ms = LinkMsUntil(deadline);
    if (ms < 0)
        return;
    // The wait counts as a handler's wait (the program's end waits for it).
    const EventPassScope pass;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (source)
        QObject::connect(source, signal, &loop, &QEventLoop::quit);
    // One past the deadline, since a time-out counts only once the clock is beyond it.
    timer.start(std::min(ms + 1, kLinkMaxSleepMs));
    loop.exec();
}

}  // namespace tormelle
