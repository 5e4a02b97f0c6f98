/*
 * Keeps one serial line, one Ethernet line and one set of wait flags for the whole program, each
 * made at first use. Every call for the transport asks the settings again, so a reference kept
 * from earlier may name the line no longer chosen.
 */
#include "link/LinkTransport.h"

#include "link/EthernetLine.h"
#include "link/SerialLine.h"
#include "records/AppSettings.h"

namespace tormelle {

namespace {

SerialLine& serialLine()
{
    static SerialLine serial;
    return serial;
}

EthernetLine& ethernetLine()
{
    static EthernetLine ethernet;
    return ethernet;
}

LinkWaitManner& waitManner()
{
    static LinkWaitManner manner;
    return manner;
}

}  // namespace

LinkTransport& linkTransport()
{
    if (IsOnEthernet())
        return ethernetLine();
    return serialLine();
}

void resetLinkQueriesAside()
{
    serialLine().forgetQueriesAside();
    ethernetLine().forgetQueriesAside();
}

const LinkWaitManner& linkWaitManner() { return waitManner(); }

// The earlier flag is kept so that scopes nest: an inner one puts back true, the outermost false.
// They must end in reverse order of their start.
LinkBriefAcknowledgement::LinkBriefAcknowledgement() : m_was(waitManner().briefAcknowledgement)
{
    waitManner().briefAcknowledgement = true;
}

LinkBriefAcknowledgement::~LinkBriefAcknowledgement() { waitManner().briefAcknowledgement = m_was; }

LinkPollWait::LinkPollWait() : m_was(waitManner().pollWait) { waitManner().pollWait = true; }

LinkPollWait::~LinkPollWait() { waitManner().pollWait = m_was; }

LinkQueryAside::LinkQueryAside() : m_was(waitManner().queryAside) { waitManner().queryAside = true; }

LinkQueryAside::~LinkQueryAside() { waitManner().queryAside = m_was; }

}  // namespace tormelle
