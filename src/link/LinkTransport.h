#pragma once
// The line the instruments are reached on: a serial bus (SerialLine) or the Ethernet network
// (EthernetLine). What differs between the two is asked here and answered in those two files; the
// framing and the datagrams themselves stay in modSerialSend/modSerialRead and modEthernetLink.
// The line follows the port of the settings ([INTERFACE] Port, IsOnEthernet) at every call.

#include "link/LinkRequest.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace tormelle {

struct DeviceSlot;

/// How the stations of a line are addressed: by their bus address or by their IP address.
enum class StationAddressing { Bus, Ip };

class LinkTransport : public QObject {
    Q_OBJECT
public:
    ~LinkTransport() override = default;

    // --- the exchange (callers: the link's own send, read and port setup)

    /// Prepares the instrument port for a timing mode after the time-outs are set: opens the COM
    /// port or the socket. 1 or a negative link status; may raise a run-time error for the
    /// caller's trap.
    virtual int16_t prepareInterface(int16_t timingMode) = 0;
    /// Whether a change of the timing mode only sets new time-outs: the port stays open as it is
    /// (a socket already on UDP keeps its binding and what it has received).
    virtual bool keepsPortAcrossTimings() const = 0;
    /// The answer time-out of a timing mode at a baud-rate index before the time-out factor [ms].
    /// May raise division by zero (11) for an unusable factor.
    virtual double answerTimeout(int16_t timingMode, int16_t baudIndex) const = 0;
    /// Sends one request (the common start of fkt_SerialSendString has run); result holds the
    /// status set so far for a run-time error the caller traps.
    virtual int16_t sendString(int16_t slot, const QString& command, bool longCommand, int16_t& result) = 0;
    /// Collects the answer to the query sent last.
    virtual int16_t readString(int16_t slot, QString& answer) = 0;
    /// Writes the text unchanged to the instrument port; the network has no such port and takes
    /// nothing. 1; a refused write raises a run-time error.
    virtual int16_t writeRaw(const QString& text) = 0;
    /// Before the poll of measurement mode: what waits in the input is discarded and pending events
    /// run. Over the network nothing: the answer wait runs them.
    virtual void discardInput() = 0;
    /// Whether an answer time-out of a query is asked again ([INTERFACE] TimeoutRetries) and
    /// reported only after the last attempt.
    virtual bool repeatsAnswerTimeouts() const = 0;
    /// Whether the error reporter puts its reports into the measurement window's messages while
    /// that window is open (else they are dropped there).
    virtual bool reportsIntoMeasMessages() const = 0;

    // --- the stations (callers above the link ask these instead of the line kind)

    /// How the stations are addressed: the device list shows the column of this address.
    virtual StationAddressing addressing() const = 0;
    /// Whether other hosts reach the same stations: a station is reserved before use, asked
    /// whether another host measures with it, its reservations are refreshed.
    virtual bool sharesStations() const = 0;
    /// Whether the line's speed is fixed (no baud rate to raise).
    virtual bool fixedSpeed() const = 0;
    /// The station's number in the PLC's commands and result lines: the bus address, or the last
    /// part of the IP address.
    virtual QString plcStationId(const DeviceSlot& station) const = 0;
    /// The slot whose PLC station number is the text, or -1.
    virtual int16_t findPlcStation(const QString& text) const = 0;
    /// The station's address, serial number, firmware and network firmware in the trace's header.
    virtual QStringList traceStationFields(const DeviceSlot& station) const = 0;

    // --- queries that wait aside (the poll of measurement mode, within a LinkQueryAside)

    /// Whether a query to the slot's station waits aside for its answer. The serial bus never
    /// leaves one waiting: there every exchange holds the line until it ends.
    virtual bool queryAwaited(int16_t slot) const = 0;
    /// Looks at the query that waits aside for the slot's station: its result once its answer has
    /// come (kLinkDone and the answer) or its wait has ended without one (as the wait it stands in
    /// for would have ended), else kLinkAnswerAwaited. kLinkNothingDone when none waits.
    virtual int16_t resumeQuery(int16_t slot, QString& answer) = 0;
    /// Forgets every query that waits aside and what the line learnt of its replies (how soon they
    /// come, whether only once the program's events have run).
    virtual void forgetQueriesAside() = 0;

    // --- the asynchronous exchange (not yet used by measurement mode)

    /// Takes one request and answers its id at once; nothing waits. It ends with `finished` (never
    /// from within this call) with a status of modLinkResults.h. The network runs it on its exchange
    /// core (LinkExchangeCore), the serial bus on its own (SerialExchangeCore: one exchange on the bus
    /// at a time, the stations in turns).
    virtual LinkRequestId submit(const LinkRequest& request) = 0;
    /// Ends the request without a `finished` for it; false when it has ended already.
    virtual bool cancel(LinkRequestId id) = 0;
    /// The whole outcome of the request whose `finished` is being emitted (valid within it).
    virtual const LinkOutcome& finishingOutcome() const = 0;

signals:
    void finished(tormelle::LinkRequestId id, int16_t status, const QString& answer);
};

/// The transport of the line the settings choose.
LinkTransport& linkTransport();

/// Forgets the queries that wait aside on either line (measurement mode starts or ends; a fresh
/// link state), whichever line the settings choose now.
void resetLinkQueriesAside();

/// What the caller's scopes below ask of the answer waits. Only a line whose answers may be lost
/// (the network, EthernetLine) shortens a wait or leaves a query aside; the serial bus holds the
/// line until every exchange ends and takes no notice.
struct LinkWaitManner {
    bool briefAcknowledgement = false;  ///< LinkBriefAcknowledgement lives
    bool pollWait = false;              ///< LinkPollWait lives
    bool queryAside = false;            ///< LinkQueryAside lives
};
const LinkWaitManner& linkWaitManner();

/// While it lives, a set command waits for its acknowledgement only as long as a reply is overdue
/// (never longer than it would otherwise): for "REDY!", "MAST!" and the settings, whose callers ask
/// the instrument what became of a command whose acknowledgement did not come, rather than waiting
/// the whole time-out for it.
class LinkBriefAcknowledgement {
public:
    LinkBriefAcknowledgement();
    ~LinkBriefAcknowledgement();
    LinkBriefAcknowledgement(const LinkBriefAcknowledgement&) = delete;
    LinkBriefAcknowledgement& operator=(const LinkBriefAcknowledgement&) = delete;

private:
    bool m_was = false;
};

/// While it lives, an exchange waits for its answer or acknowledgement no longer than a short poll
/// wait (never longer than it would otherwise): for the poll of measurement mode, which is asked
/// again at the next round anyway, for the questions after a release whose acknowledgement did not
/// come, and for a station known not to answer.
class LinkPollWait {
public:
    LinkPollWait();
    ~LinkPollWait();
    LinkPollWait(const LinkPollWait&) = delete;
    LinkPollWait& operator=(const LinkPollWait&) = delete;

private:
    bool m_was = false;
};

/// While it lives, a query whose answer does not come at once may be left to wait aside for its
/// station (kLinkAnswerAwaited) instead of holding the caller: the measurement tick polls the other
/// stations meanwhile and looks at it again at the station's next turn
/// (LinkTransport::resumeQuery). One query per station waits aside.
class LinkQueryAside {
public:
    LinkQueryAside();
    ~LinkQueryAside();
    LinkQueryAside(const LinkQueryAside&) = delete;
    LinkQueryAside& operator=(const LinkQueryAside&) = delete;

private:
    bool m_was = false;
};

}  // namespace tormelle
