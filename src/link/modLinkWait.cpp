#include "link/modLinkWait.h"

#include "link/CommContext.h"
#include "link/modLinkResults.h"
#include "toolbox/clsTimevalue.h"
#include "toolbox/modEventPasses.h"

#include <QByteArray>
#include <QCoreApplication>
#include <algorithm>
#include <vector>

namespace tormelle {

namespace {

/// A timer pass kept until the exchange under way has ended.
struct DeferredPass {
    QPointer<const QObject> context;
    bool hasContext = false;
    QByteArray name;
    std::function<void()> pass;
};

struct DeferredPasses {
    int depth = 0;                      ///< LinkExchangeScopes alive
    bool posted = false;                ///< a run of the kept passes is on its way through the event loop
    std::vector<DeferredPass> passes;
};

// Made before anything runs (not at its first use, which every later use would check): every
// exchange opens and closes a scope.
DeferredPasses g_deferred;

DeferredPasses& deferred() { return g_deferred; }

void runDeferredPasses();

/// Asks the event loop for a run of the kept passes, once.
void postDeferredPasses()
{
    DeferredPasses& d = deferred();
    if (d.posted || d.passes.empty() || !QCoreApplication::instance())
        return;
    d.posted = true;
    QTimer::singleShot(0, QCoreApplication::instance(), runDeferredPasses);
}

void runDeferredPasses()
{
    DeferredPasses& d = deferred();
    d.posted = false;
    // Come through the event loop inside another exchange's wait: they wait for its end.
    if (LinkExchangeWaiting())
        return;
    std::vector<DeferredPass> due;
    due.swap(d.passes);
    for (DeferredPass& p : due) {
        if (p.hasContext && !p.context)
            continue;
        // A pass that starts an exchange may find a later pass due again: that one is kept anew.
        if (LinkExchangeWaiting()) {
            d.passes.push_back(std::move(p));
            continue;
        }
        p.pass();
    }
    if (!LinkExchangeWaiting())
        postDeferredPasses();
}

}  // namespace

bool LinkExchangeWaiting() { return commContext().intTransferActive != kFalse; }

LinkExchangeScope::LinkExchangeScope() { ++deferred().depth; }

LinkExchangeScope::~LinkExchangeScope()
{
    DeferredPasses& d = deferred();
    if (--d.depth > 0)
        return;
    // However the exchange ended (a run-time error included), it is over now.
    commContext().intTransferActive = kFalse;
    postDeferredPasses();
}

LinkExchangePause::LinkExchangePause() : m_active(commContext().intTransferActive)
{
    commContext().intTransferActive = kFalse;
    postDeferredPasses();
}

LinkExchangePause::~LinkExchangePause() { commContext().intTransferActive = m_active; }

bool LinkDeferPass(const QObject* context, const char* name, std::function<void()> pass)
{
    DeferredPasses& d = deferred();
    const auto same = [&](const DeferredPass& p) {
        return p.hasContext == (context != nullptr) && p.context == context && p.name == name;
    };
    if (!LinkExchangeWaiting()) {
        // The caller runs its pass now: one kept from earlier has nothing left to do.
        std::erase_if(d.passes, same);
        return false;
    }
    if (std::none_of(d.passes.begin(), d.passes.end(), same))
        d.passes.push_back(DeferredPass{context, context != nullptr, QByteArray(name), std::move(pass)});
    return true;
}

void resetLinkDeferredPasses()
{
    DeferredPasses& d = deferred();
    d.passes.clear();
    d.depth = 0;
}

int32_t LinkMsUntil(int32_t deadline)
{
    static_assert(clsTimevalue::kMsPerDay == 86400000);
    return LinkMsUntil(deadline, Timevalue().GetCurrentTimevalueInMs());
}

void LinkPumpEvents() { ProcessPendingEvents(); }

void LinkSleep(int32_t ms, QEventLoop::ProcessEventsFlags flags) { WaitInEventLoop(ms, flags); }

}  // namespace tormelle
