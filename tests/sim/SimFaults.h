#pragma once
// Faults a test asks a station to commit, per command.

#include <QByteArray>
#include <QList>
#include <QString>

#include <random>

namespace tormelle::sim {

enum class FaultKind {
    NoAnswer,          ///< the request is swallowed: no ACK/NAK on the bus, no datagram over UDP
    Late,              ///< every reply of the exchange leaves `delayMs` later
    Refuse,            ///< NAK on the bus, status 1 over UDP
    WrongBlockCheck,   ///< the reply carries a wrong block check (bus: only with block check on)
    WrongSequence,     ///< UDP: the reply carries the next sequence number instead of the request's
    LoseDatagram,      ///< UDP: the datagram with block number `block` is not sent (-1: every one);
                       ///< bus: a byte of the answer block `block` is lost (-1: of the first), or
                       ///< the acknowledgement of a set command
    DuplicateDatagram, ///< UDP: the datagram with block number `block` is sent twice (-1: every one)
    SecondInstrument,  ///< UDP: a second instrument (serial number `serialNumber`) answers as well,
                       ///< from the station's address or from `sourceAddress` when that is set
    ErrorStatus,       ///< UDP: the reply is an empty datagram with status `status`; bus: NAK
    Busy,              ///< UDP: the four characters "BUSY" instead of a reply; bus: no answer
    AnswerMissing,     ///< the request is accepted but its answer never comes: bus: ACK, then
                       ///< silence on polling; UDP: no datagram
    ReplaceAnswer,     ///< a query is answered with `answerText` instead of the station's own text
    ForgeAhead,        ///< UDP: before its reply, datagrams from the station's own address and
                       ///< port answer `answerText` (status 0, one block, scrambled as the reply)
                       ///< with the sequence numbers one and two ahead of the request's: answers
                       ///< nobody asked for yet
    Withhold,          ///< UDP: the reply is kept back until the test releases it
                       ///< (UdpStation::releaseWithheld), however long that takes
    Restart,           ///< the station restarts as the command arrives (InstrumentStation::restart);
                       ///< the restarted station answers it
};

/// One fault rule. It matches a command whose upper-cased text begins with `commandPrefix` (an
/// empty prefix matches every command), skips the first `skip` matches and then applies `count`
/// times (-1: for ever); with `percent` below 100 each match applies only by that chance, drawn
/// from the fault list's seeded generator (a match it passes over is not counted).
struct FaultRule {
    FaultRule() = default;
    FaultRule(FaultKind k, const QByteArray& prefix = {}) : kind(k), commandPrefix(prefix) {}

    FaultKind kind = FaultKind::NoAnswer;
    QByteArray commandPrefix;
    int count = -1;
    int skip = 0;
    int delayMs = 0;         ///< Late: delay of every reply [ms]
    int status = 1;          ///< ErrorStatus: status code 0..15
    int block = -1;          ///< LoseDatagram / DuplicateDatagram: block number, -1 every block
    QString serialNumber;    ///< SecondInstrument: the other instrument's serial number (empty: own + 1)
    QString sourceAddress;   ///< SecondInstrument: loopback address the other answer comes from
    QByteArray answerText;   ///< ReplaceAnswer: the answer text sent instead (fields joined by ",")
    double percent = 100.0;  ///< chance [%] that a match applies
};

/// The faults of one station. take() returns the rules that apply to one command and counts them.
class FaultList {
public:
    /// Seeds the generator of the rules that apply by chance (the same seed, the same faults for the
    /// same commands).
    void setSeed(quint32 seed) { m_random.seed(seed); }
    void add(const FaultRule& rule);
    void clear();
    bool isEmpty() const { return m_rules.isEmpty(); }
    /// While not active (a control line holds them off), no rule applies and none is counted.
    void setActive(bool active) { m_active = active; }
    /// Rules that apply to this command (each one counted as used).
    QList<FaultRule> take(const QByteArray& command);

private:
    struct Entry {
        FaultRule rule;
        int seen = 0;
        int applied = 0;
    };
    QList<Entry> m_rules;
    bool m_active = true;
    std::mt19937 m_random{4720};
};

/// Parses a fault kind name ("no-answer", "late", "refuse", "wrong-bcc", "wrong-sequence", "lose",
/// "duplicate", "second-instrument", "error-status", "busy", "answer-missing", "replace-answer",
/// "forge-ahead"); false when unknown. A withheld reply needs a test to release it and has no name.
bool parseFaultKind(const QString& name, FaultKind* kind);

}  // namespace tormelle::sim
