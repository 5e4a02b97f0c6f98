#include "link/EthernetLine.h"

#include "link/CSocketMaster.h"
#include "link/CommContext.h"
#include "link/LinkExchangeCore.h"
#include "link/modEthernetLink.h"
#include "link/modLinkResults.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "toolbox/modConvert.h"
#include "toolbox/modFormatFields.h"

#include <QPointer>

namespace tormelle {

namespace {
std::unique_ptr<EthernetLink>& installedLink()
{
    // The UDP transport is in place from the start; tests may remove or replace it.
    static std::unique_ptr<EthernetLink> link = CreateEthernetTransport();
    return link;
}
}  // namespace

EthernetLink* ethernetLink() { return installedLink().get(); }

namespace {
/// The core of the Ethernet line, once made.
QPointer<LinkExchangeCore>& madeCore()
{
    static QPointer<LinkExchangeCore> core;
    return core;
}
}  // namespace

LinkExchangeCore* ethernetExchangeCore() { return madeCore().data(); }

EthernetLine::EthernetLine() = default;

EthernetLine::~EthernetLine() = default;

void setEthernetLink(std::unique_ptr<EthernetLink> link) { installedLink() = std::move(link); }

/// Closes the COM port and prepares the socket. Measurement mode switches between its two timing
/// modes many times a second: a socket that is set to UDP already keeps its binding and what it
/// has received.
int16_t EthernetLine::prepareInterface(int16_t timingMode)
{
    SerialPort* port = commContext().objInstrumentPort.get();
    if (port && port->isOpen())
        port->close();
    if ((timingMode == kTimingMeasPolling || timingMode == kTimingMeasData) && keepsPortAcrossTimings())
        return kLinkDone;
    EthernetLink* ethernet = ethernetLink();
    return ethernet ? ethernet->prepareInterface() : kLinkInterfaceUnusable;
}

/// A socket on UDP keeps its binding; only the time-outs follow the timing mode.
bool EthernetLine::keepsPortAcrossTimings() const
{
    Socket* socket = fkt_FormatGetWinsock();
    return socket && socket->Protocol() == CSocketMaster::sckUDPProtocol;
}

/// One UDP wait for every timing mode ([INTERFACE] UdpTimeout).
double EthernetLine::answerTimeout(int16_t /*timingMode*/, int16_t /*baudIndex*/) const
{
    return RoundHalfEven(appSettings().sngUdpTimeout);
}

/// One datagram to the station; a set command also waits for its acknowledgement.
int16_t EthernetLine::sendString(int16_t slot, const QString& command, bool /*longCommand*/, int16_t& result)
{
    EthernetLink* ethernet = ethernetLink();
    result = ethernet ? ethernet->sendString(slot, command) : kLinkInterfaceUnusable;
    commContext().intTransferActive = kFalse;
    return result;
}

int16_t EthernetLine::readString(int16_t slot, QString& answer)
{
    EthernetLink* ethernet = ethernetLink();
    const int16_t result = ethernet ? ethernet->readString(slot, answer) : kLinkInterfaceUnusable;
    commContext().intTransferActive = kFalse;
    return result;
}

/// The network has no raw port: the bus's control characters go nowhere.
int16_t EthernetLine::writeRaw(const QString& /*text*/) { return kLinkDone; }

/// The answer wait runs pending events: it sleeps in the event loop at least once, since an answer
/// is only ever taken in from there.
void EthernetLine::discardInput() {}

/// A datagram may be lost: an answer time-out is asked again before it is reported.
bool EthernetLine::repeatsAnswerTimeouts() const { return true; }

bool EthernetLine::reportsIntoMeasMessages() const { return true; }

StationAddressing EthernetLine::addressing() const { return StationAddressing::Ip; }

/// Other hosts on the network reach the same stations.
bool EthernetLine::sharesStations() const { return true; }

bool EthernetLine::fixedSpeed() const { return true; }

/// The last part of the IP address.
QString EthernetLine::plcStationId(const DeviceSlot& station) const
{
    return fkt_FormatExtractSpecParameter(station.strIpAddress, 4, false, QStringLiteral("."));
}

/// The last part of the address, compared as a number ("12" finds 192.168.000.012).
int16_t EthernetLine::findPlcStation(const QString& text) const
{
    const DeviceList& devices = deviceList();
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    bool ok = false;
    const qlonglong number = text.toLongLong(&ok);
    if (!ok || number > 255)
        return -1;
    for (int i = 0; i < devices.bytCount && i < devices.capacity(); ++i) {
        const QString last = devices.slot(i).strIpAddress.section(QLatin1Char('.'), -1).trimmed();
        bool lastOk = false;
        const int lastNumber = last.toInt(&lastOk);
        if (lastOk && lastNumber == number)
            return static_cast<int16_t>(i);
    }
    return -1;
}

/// The IP address and the network firmware.
QStringList EthernetLine::traceStationFields(const DeviceSlot& station) const
{
    return {station.strIpAddress, station.strSerialNo, station.strVersion, station.strEthernetFw};
}

/// A poll whose answer does not come at once waits aside for its station (modEthernetLink).
bool EthernetLine::queryAwaited(int16_t slot) const { return EthernetQueryAwaited(slot); }

int16_t EthernetLine::resumeQuery(int16_t slot, QString& answer) { return EthernetResumeQuery(slot, answer); }

void EthernetLine::forgetQueriesAside() { resetEthernetQueriesAside(); }

LinkExchangeCore& EthernetLine::core()
{
    if (!m_core) {
        m_core = std::make_unique<LinkExchangeCore>();
        connect(m_core.get(), &LinkExchangeCore::finished, this, &LinkTransport::finished);
        madeCore() = m_core.get();
    }
    return *m_core;
}

/// On the exchange core, from the instrument socket (bound here where it is not yet, as the first
/// request of the blocking exchange binds it); without one the request ends with kLinkInterfaceUnusable.
LinkRequestId EthernetLine::submit(const LinkRequest& request)
{
    LinkExchangeCore& c = core();
    c.setSocket(EthernetInstrumentSocket(), false);
    return c.submit(request);
}

bool EthernetLine::cancel(LinkRequestId id) { return m_core && m_core->cancel(id); }

const LinkOutcome& EthernetLine::finishingOutcome() const
{
    static const LinkOutcome none;
    return m_core ? m_core->finishingOutcome() : none;
}

}  // namespace tormelle
