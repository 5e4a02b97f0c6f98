#pragma once
// The asynchronous exchange on the serial bus: requests are submitted and end with a signal; nothing
// waits. The bus carries one exchange at a time, run as a state machine on the port's input: the
// selection, the request's frame and its ACK/NAK, the polling and the answer blocks with their block
// checks and acknowledgements, with the waits of the blocking exchange of modSerialSend and
// modSerialRead (the request carries them, MakeLinkRequest). The stations take turns: a station's
// requests go out in the order submitted, and after each exchange of a station (a repeat as well) the
// next station with a waiting request has the bus. A station that does not answer so costs each other
// station at most one of its waits per attempt.

#include "link/LinkRequest.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <map>

namespace tormelle {

class SerialPort;

/// What the core put on the bus, since it was made.
struct SerialExchangeCounts {
    int64_t attempts = 0;   ///< exchanges begun on the bus (repeats included)
    int64_t repeats = 0;    ///< attempts made again after one failed on the wire
    int64_t cancelled = 0;  ///< exchanges ended on the bus by `cancel`
};

class SerialExchangeCore : public QObject {
    Q_OBJECT
public:
    explicit SerialExchangeCore(QObject* parent = nullptr);
    ~SerialExchangeCore() override;
    SerialExchangeCore(const SerialExchangeCore&) = delete;
    SerialExchangeCore& operator=(const SerialExchangeCore&) = delete;

    /// Takes the request and answers its id at once; it ends with `finished` (never from within this
    /// call). The exchanges run on the instrument port of the link (CommContext objInstrumentPort) as
    /// it is when each begins, and never while the bus is held (holdBus).
    /// A query whose attempt failed on the wire (no reply, a wrong or missing block check, a NAK, the
    /// polling not written, the selection not answered) and a set command certainly not taken (a NAK,
    /// the selection not answered) are made again, up to `attempts` in all, each behind the other
    /// stations' waiting requests.
    LinkRequestId submit(const LinkRequest& request);
    /// Ends the request without a `finished` for it. One on the bus is broken off with EOT (what the
    /// station still sends is discarded before the next exchange). False when it has ended already.
    bool cancel(LinkRequestId id);
    /// While held (the frame functions of modSerialSend and modSerialRead run an exchange of their own
    /// on the port), no exchange begins; the next begins once the last hold ends. Holds nest.
    void holdBus(bool held);
    /// Bytes written beside the exchanges (the EOT after a report, a station's opening): true when an
    /// exchange is on the bus and the bus is not held, and the bytes go out once it has ended, before the
    /// next begins; false when the caller writes them now.
    bool deferWrite(const QByteArray& bytes);
    /// Whether input may be discarded now: not while an exchange is on the bus and the bus is not held
    /// (the input is that exchange's; the next exchange discards what a broken one left).
    bool mayDiscardInput() const { return m_state == State::Idle || m_held > 0; }
    /// Whether the request has not ended yet.
    bool pending(LinkRequestId id) const;
    /// Requests not ended (on the bus and waiting).
    int pendingCount() const;
    /// Whether an exchange is on the bus now.
    bool onTheBus() const { return m_state != State::Idle; }

    const SerialExchangeCounts& counts() const { return m_counts; }
    /// The whole outcome of the request whose `finished` is being emitted (valid within it).
    const LinkOutcome& finishingOutcome() const { return m_finishing; }

signals:
    /// The request ended: a status of modLinkResults.h, the answer text of a query.
    void finished(tormelle::LinkRequestId id, int16_t status, const QString& answer);

private:
    enum class State {
        Idle,
        Selecting,    ///< the separate selection waits for the station's ACK
        AwaitReply,   ///< the frame went out; ACK or NAK awaited
        ReplyEot,     ///< the reply is decided (or none came); the closing EOT follows a moment later
        AwaitBlock,   ///< polled: an answer block (to its ETX) or the end (EOT) awaited
        AwaitCheck,   ///< the block check of a block awaited
    };
    struct Request {
        LinkRequestId id = 0;
        LinkRequest request;
        int attempt = 0;  ///< attempts made before the one under way
    };

    void scheduleNext();
    void startNext();
    void begin(Request& r);
    void portInput();
    void deadlinePassed();
    /// The step begins: its wait runs until the deadline; input already there is looked at.
    void enter(State state, int32_t deadline);
    void advance(bool timedOut);
    void afterReplyEot();
    void poll();
    void takeBlock(bool timedOut);
    void checkBlock(const QString& bccText);
    void blockTaken(int p);
    void armUntil(int32_t deadline);
    /// Writes to the port; a refused write ends the request (false).
    bool write(const QByteArray& bytes);
    /// The attempt ended: traced, made again (failed on the wire, attempts left) or the request ends.
    void end(LinkOutcome outcome, const QString& traceTag, const QString& traceText, bool failedOnTheWire);
    void endWithError(int32_t number, const QString& description);
    QString readPort();
    /// The bytes written beside the exchange that has just ended go out.
    void writeDeferred();
    Request* current();
    void dropCurrentStation(bool again);

    State m_state = State::Idle;
    /// Each station's requests by bus address, the first one on the bus when its station has it.
    std::map<int16_t, std::deque<Request>> m_queues;
    /// The stations whose turn comes, in order; the one on the bus is not among them.
    std::deque<int16_t> m_turns;
    static constexpr int16_t kNoStation = -32768;
    int16_t m_onBus = kNoStation;  ///< the station whose request is on the bus (or ended last)
    LinkRequestId m_nextId = 0;
    int m_held = 0;

    QPointer<SerialPort> m_port;
    QMetaObject::Connection m_reading;
    QTimer m_deadline;
    QTimer m_kick;
    int32_t m_deadlineAt = 0;   ///< the wait under way ends here (the clock of the day)
    int32_t m_replyDeadline = 0;  ///< the wait for ACK or NAK ends here (from the exchange's start)
    int32_t m_sentAt = 0;       ///< the clock when the exchange began (the trace)
    QByteArray m_deferred;      ///< written beside the exchange on the bus, out once it has ended
    QString m_received;         ///< input of the step under way
    QString m_answer;           ///< the answer blocks taken so far
    QString m_bccBlock;         ///< the block whose check is awaited
    int m_bccEnd = 0;           ///< the block's length up to its ETX
    bool m_replied = false;     ///< ACK or NAK came
    bool m_nak = false;

    SerialExchangeCounts m_counts;
    LinkOutcome m_finishing;
};

}  // namespace tormelle
