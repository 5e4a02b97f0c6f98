#pragma once
// The Ethernet path of the instrument link: one UDP datagram per request to the addressed station
// (or to the broadcast address for "IPEX! " commands), the wait for the acknowledgement of a set
// command, the collection of a query's answer; the two instrument sockets it runs on and their
// receive handler.
//
// Outside a discovery search a datagram counts only as the answer of a request that an exchange
// awaits at the station of its address and port with its sequence number (modEthernetNumbers);
// others are dropped as they arrive, counted and traced. The payload scrambling is the
// instrument's own wire format, not a protection.

#include "link/CSocketMaster.h"
#include "link/EthernetLine.h"

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <memory>

namespace tormelle {

/// How long a query waits for its answer before it is sent again over Ethernet [ms, times
/// [INTERFACE] TimeoutFactor]; each further wait is twice as long, all within the answer time-out.
/// A long answer (a curve) gets a longer first wait.
inline constexpr int32_t kEthernetFirstRepeatMs = 20;
inline constexpr int32_t kEthernetLongRepeatMs = 50;
/// Where the stations' first replies are known to come sooner, the first repeat comes once a quarter
/// more than the time within which all but the slowest few of the latest replies came has passed
/// (a lost answer costs little more than a reply takes), but no sooner than this [ms, times
/// [INTERFACE] TimeoutFactor] and no later than the waits above. A query that holds its caller then
/// waits twice as long before each further repeat (no longer than the spacing above); one that waits
/// aside for its answer keeps that spacing.
inline constexpr int32_t kEthernetLeastRepeatMs = 1;

/// How long a set command within a LinkBriefAcknowledgement waits for its acknowledgement over
/// Ethernet [ms, times [INTERFACE] TimeoutFactor]; where replies are known to come sooner, only until
/// one is overdue (kEthernetLeastRepeatMs at least).
inline constexpr int32_t kEthernetBriefAcknowledgementMs = 40;

/// How long an exchange within a LinkPollWait waits for its answer over Ethernet [ms, times
/// [INTERFACE] TimeoutFactor; never longer than the answer time-out]. A lost answer is asked again
/// within it (at 20, 60, 140 and 300 ms); a station that stays silent for longer is asked again at a
/// later round rather than holding every other station for the whole time-out.
inline constexpr int32_t kEthernetPollWaitMs = 500;

/// How long a query within a LinkQueryAside waits for its answer before it is left aside [ms, times
/// [INTERFACE] TimeoutFactor; where replies are known to come sooner, until one is overdue]: an
/// answer on a sound line comes well within it. The answer of a query left aside is told apart by
/// the station's address and port and the sequence number of its request, whichever exchange runs
/// when it arrives; its repeats, deadline and attempts are those of the wait it stands in for.
inline constexpr int32_t kEthernetAsidePromptMs = 4;

/// Whether a query to the slot's station waits aside for its answer (EthernetLine::queryAwaited).
bool EthernetQueryAwaited(int16_t slot);
/// Looks at the query that waits aside for the slot's station (EthernetLine::resumeQuery); a repeat
/// that fell due is sent, and its answer waited for as briefly as the first one's.
int16_t EthernetResumeQuery(int16_t slot, QString& answer);
/// Forgets every query that waits aside, the reply times learnt and whether the answers of late came
/// only with the events (EthernetLine::forgetQueriesAside). The numbers of their requests whose
/// answers are missing stay held for their stations (modEthernetNumbers).
void resetEthernetQueriesAside();
/// Forgets the stations' sequence numbers and the exchanges that await answers (a fresh link state).
void resetEthernetNumbers();

/// Where the answers of the request sent last must come from.
struct EthernetPeer {
    QHostAddress address;    ///< the station's address
    QString addressText;     ///< the same in the form the socket gives a sender's address
    quint16 port = 0;        ///< its port ([INTERFACE] IpPort)
    bool anySource = false;  ///< a broadcast: whoever answers counts
    bool asked = false;      ///< a request has been sent
};
EthernetPeer& ethernetPeer();

/// Tells a waiting exchange that the receive buffer grew.
class EthernetArrival : public QObject {
    Q_OBJECT
signals:
    void arrived();
};
EthernetArrival& ethernetArrival();

/// The transport that fkt_SerialSendString and fkt_SerialReadString use on Ethernet.
class EthernetTransport : public EthernetLink {
public:
    int16_t prepareInterface() override;
    int16_t sendString(int16_t slot, const QString& command) override;
    int16_t readString(int16_t slot, QString& answer) override;
};
std::unique_ptr<EthernetLink> CreateEthernetTransport();

/// Sets the slot's reservation expiry: now (seconds of the day) + the holding time ([INTERFACE]
/// EthernetReservationTime). Every datagram to a station moves it on; so does a reservation.
void sub_CommSetReservationExpiry(int16_t slot);
/// The same at the clock value `ms` (the milliseconds of the day) the caller has just read.
void SetReservationExpiryAt(int16_t slot, int32_t ms);

/// Scrambles the bytes with the key of the station in the slot.
void fkt_SerialEncodeTelegram(int16_t slot, QByteArray& bytes);
/// Unscrambles them with the same key.
void fkt_SerialDecodeTelegram(int16_t slot, QByteArray& bytes);

/// Raises the failed binding of the instrument socket (its error number and description) as a
/// run-time error when the socket is not open, so that the caller's error trap reports it and no
/// datagram leaves from a port the instruments do not answer.
void sub_EthernetRequireBound(Socket& socket);

/// The instrument socket, bound to [INTERFACE] IpPort on the adapter where it is not bound yet (as
/// the first request of the blocking exchange binds it, without its pause for the events); nullptr
/// when it cannot be bound. No event runs meanwhile.
Socket* EthernetInstrumentSocket();

/// Appends text to the Ethernet debug log "TcpSearch.txt" in the settings folder (created when missing).
void sub_EthernetAppendTcpSearch(const QString& text);

/// The two instrument sockets of the main window and the one that carries the traffic:
/// `WinsockNew`, the program's own Socket control, and `WinsockOld`, which stands where the
/// system's socket control stood (here a Socket control too). Both are UDP sockets; every datagram
/// that arrives on either goes to subEthernetSearchDataArrival, every socket error to
/// subEthernetSocketError.
Socket& WinsockNew();
Socket& WinsockOld();
/// The socket that [INTERFACE] UseWindowsSock chooses: WinsockOld for 1, else WinsockNew.
Socket* fkt_FormatGetWinsock();
/// Closes both sockets.
void sub_FormatCloseWinsocks();
/// Drops both sockets (tests; they are made anew at the next use).
void resetWinsocks();

/// The receive handler of both instrument sockets: one datagram per call. While the Ethernet
/// search collects, discovery replies are kept for it; otherwise the station's datagrams go to the
/// link's receive buffer.
void subEthernetSearchDataArrival();
/// The error event of both sockets: a measurement message while the measurement window is open.
void subEthernetSocketError(int number, const QString& description);

}  // namespace tormelle
