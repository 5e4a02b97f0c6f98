#pragma once
// The asynchronous exchange with the stations on UDP: requests are submitted and end with a signal;
// nothing waits. One request is in flight per station (further requests to a busy station queue
// behind it, in order), any number of stations at once; each request's repeats and deadline run on
// timers of its own. An answer is taken only by the request that awaits its number from that station
// (address and port; the numbers of modEthernetNumbers, shared with the blocking exchange); a datagram
// that arrived before its request left, a late answer or one nobody asked for is dropped and counted.
// The datagrams are those of modUdpDatagram, their answers judged by modEthernetAnswer and
// modEthernetQueryAnswers, as in the blocking exchange of modEthernetLink.

#include "link/LinkRequest.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

class QTimer;

namespace tormelle {

class Socket;
class EthernetStationNumbers;
struct EthernetOutcome;

/// What the core dropped or could not send, since it was made.
struct LinkExchangeCounts {
    int64_t sent = 0;        ///< request datagrams sent (repeats included)
    int64_t taken = 0;       ///< datagrams a request took
    int64_t unasked = 0;     ///< from a station, with a number no request of it awaits or holds
    int64_t early = 0;       ///< with an awaited number, but arrived before its request left
    int64_t late = 0;        ///< the answer of a request whose wait had ended
    int64_t foreign = 0;     ///< from an address and port no request ever went to
    int64_t unnumbered = 0;  ///< requests that found no free number of their station (not sent)
};

class LinkExchangeCore : public QObject {
    Q_OBJECT
public:
    explicit LinkExchangeCore(QObject* parent = nullptr);
    ~LinkExchangeCore() override;
    LinkExchangeCore(const LinkExchangeCore&) = delete;
    LinkExchangeCore& operator=(const LinkExchangeCore&) = delete;

    /// The socket the requests leave from (UDP, bound; not owned). Where `readsItself`, the core reads
    /// every datagram that arrives on it (its DataArrival); otherwise its owner's receive handler hands
    /// the core what is the core's (takeAwaited, takeBusy).
    void setSocket(Socket* socket, bool readsItself);
    Socket* socket() const { return m_socket.data(); }

    /// Takes the request and answers its id at once; it ends with `finished` (never from within
    /// this call). A request to a station that has one in flight waits behind it.
    LinkRequestId submit(const LinkRequest& request);
    /// Ends the request without a `finished` for it: a queued one is forgotten, one in flight stops
    /// waiting (its numbers whose answers are missing stay held). False when it has ended already.
    bool cancel(LinkRequestId id);
    /// Whether the request has not ended yet.
    bool pending(LinkRequestId id) const;
    /// Requests not ended (in flight and queued).
    int pendingCount() const;
    /// Requests in flight.
    int inFlightCount() const;

    /// The datagram of the station (its numbers) with that sequence number, which the numbers call
    /// awaited: true when a request of the core awaits it and has taken it.
    bool takeAwaited(EthernetStationNumbers& station, int sequence, const QByteArray& bytes);
    /// A "BUSY" of the station (it carries no number): true when a request of the core is in flight
    /// to it and has taken it.
    bool takeBusy(const EthernetStationNumbers& station, const QByteArray& bytes);

    const LinkExchangeCounts& counts() const { return m_counts; }
    /// The whole outcome of the request whose `finished` is being emitted (valid within it).
    const LinkOutcome& finishingOutcome() const { return m_finishing; }

signals:
    /// The request ended: a status of modLinkResults.h, the answer text of a query.
    void finished(tormelle::LinkRequestId id, int16_t status, const QString& answer);

private:
    struct Exchange;
    struct Station;

    void readDatagrams();
    void datagramArrived(const QByteArray& bytes, quint32 from, quint16 port, qint64 arrival);
    Station& stationOf(const LinkRequest& request);
    EthernetStationNumbers* numbersOf(Station& station);
    void startNext(Station& station);
    void startAttempt(Exchange& x);
    void sendRequest(Exchange& x);
    void repeatDue(Exchange& x);
    void deadlinePassed(Exchange& x);
    /// Judges what the request has received: true when that ended it (it is gone then).
    bool judge(Exchange& x);
    void settle(Exchange& x);
    void finish(Exchange& x, EthernetOutcome o);
    void endAndEmit(Exchange& x, LinkOutcome outcome);
    void retireLater(std::unique_ptr<Exchange> x);
    void finishSoon(Exchange& x, int16_t status);
    Exchange* inFlightAt(const EthernetStationNumbers& station) const;

    QPointer<Socket> m_socket;
    QMetaObject::Connection m_reading;
    LinkRequestId m_nextId = 0;
    std::map<QString, std::unique_ptr<Station>> m_stations;  ///< by "address:port"
    std::map<LinkRequestId, Station*> m_where;
    LinkExchangeCounts m_counts;
    LinkOutcome m_finishing;
    QByteArray m_datagram;  ///< the room of the request datagrams, used again
    /// Requests ended, dropped once control is back in the event loop (an end may come from one of
    /// their own timers).
    std::vector<std::unique_ptr<Exchange>> m_ended;
    QTimer* m_dropEnded = nullptr;
};

}  // namespace tormelle
