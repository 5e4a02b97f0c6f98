#include "link/CommContext.h"

#include "link/LinkTransport.h"
#include "link/modEthernetLink.h"
#include "link/modLinkWait.h"
#include "link/modSerialSps.h"
#include "link/modStationBackoff.h"

#include <QCoreApplication>
#include <QTimer>

namespace tormelle {

namespace {

std::unique_ptr<CommContext>& holder()
{
    static std::unique_ptr<CommContext> context;
    return context;
}

/// Drops the link state: the pointer goes first, so that whatever its end asks for finds none.
void releaseContext()
{
    detail::g_commContext = nullptr;
    holder().reset();
}

// Ports and timer are Qt objects: they must go before the application object does.
void releaseAtExit() { releaseContext(); }

}  // namespace

CommContext::CommContext() = default;

CommContext::~CommContext()
{
    if (objInstrumentPort)
        objInstrumentPort->close();
    if (objPlcPort)
        objPlcPort->close();
}

QTimer& CommContext::timSpsPort()
{
    if (!m_timSpsPort) {
        m_timSpsPort = std::make_unique<QTimer>();
        m_timSpsPort->setInterval(300);
        QObject::connect(m_timSpsPort.get(), &QTimer::timeout, [] { subSpsPortPoll(); });
    }
    return *m_timSpsPort;
}

CommContext* detail::g_commContext = nullptr;

CommContext& detail::MakeCommContext()
{
    if (!holder()) {
        static bool registered = false;
        if (!registered && QCoreApplication::instance()) {
            qAddPostRoutine(releaseAtExit);
            registered = true;
        }
        holder() = std::make_unique<CommContext>();
    }
    g_commContext = holder().get();
    return *holder();
}

void resetCommContext()
{
    releaseContext();
    resetLinkDeferredPasses();
    resetLinkStationBackoff();
    resetLinkQueriesAside();
    resetEthernetNumbers();
}

}  // namespace tormelle
