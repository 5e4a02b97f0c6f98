#pragma once
// The answer side of the Ethernet link, without the waiting: what the instrument's answer
// datagrams and acknowledgements mean. The receive buffer holds whole datagrams of the addressed
// station; each pass takes every complete reply in it. A reply of another request (a late datagram)
// is dropped and the caller waits on. The caller applies the outcome to the link's state.

#include "link/modUdpDatagram.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>
#include <QVarLengthArray>
#include <cstdint>

namespace tormelle {

/// What an exchange works with.
struct EthernetExchange {
    QString command;         ///< the command as handed to the command layer (strLastCommand)
    QString sentCommand;     ///< the command as sent (a table block differs from the whole command)
    uint8_t sequence = 0;    ///< sequence number of the request
    QString serialNo;        ///< serial number of the addressed station
    QString caption;         ///< that station's name in the device list (the reports name it)
    ScramblerKey key{};      ///< that station's scrambler key
    QString deviceKind;      ///< instrument kind for the texts ("TARVENTIS 4720")
    QString masterHostIp;    ///< address of the host that holds the instrument (8 hex figures)
    int16_t reportTimeouts = -1;  ///< -1: time-outs are reported
    int16_t multiAnswerOk = 0;    ///< 0: protocol statuses and several answers are reported
    bool traced = true;           ///< its outcome carries the lines for the communication trace
};

/// The end of one exchange: result, outcome fields, trace lines and the report to show.
struct EthernetOutcome {
    int16_t result = -1;
    int16_t lastErrorNo = 0;
    QString lastErrorText;
    bool setRejected = false;    ///< intCommandRejected -1 and the command as the rejected one
    bool clearRejected = false;  ///< intCommandRejected 0 and no rejected command
    bool clearRxBuffer = false;  ///< the receive buffer is emptied
    bool lastErrorKept = false;  ///< number and text stay as they were
    QList<QPair<QString, QString>> traces;  ///< (tag, text) lines for the communication trace (none
                                            ///< where the exchange is not traced)
    bool report = false;         ///< hand reportText to the error reporter
    QString reportText;
    int32_t reportNumber = 0;
    QString answer;              ///< the joined answer text of a query
};

/// Status codes of answers and acknowledgements.
enum EthernetStatus : int {
    kStatusOk = 0,
    kStatusUnknownCommand = 1,
    kStatusTimeout = 3,
    kStatusNoStx = 4,
    kStatusNoIdentifier = 5,
    kStatusNoEtx = 6,
    kStatusChecksum = 7,
    kStatusNoResponse = 8,
    kStatusUnknownError = 9,
    kStatusMeasuring = 10,
    kStatusHostNotAllowed = 11,
    kStatusUnscrambled = 12,
    kStatusMasterToken = 14,
};

/// The status field read as a hexadecimal number ("&H" and the field; not hex from its start: 0).
int ReadStatusField(const QByteArray& field);
/// The sequence field of a reply (figures only) modulo 256; -1 when it is not figures.
int ReplySequence(const QByteArray& reply);
/// The sequence field of a reply (figures only) equals the number.
bool ReplyMatchesSequence(const QByteArray& reply, uint8_t sequence);

/// The text of the answer time-out report (number 231) where the station answered, but not in whole
/// within the time: what happened, the notes and the command.
QString AnswerTimeoutReportText(const QString& deviceKind, const QString& serialNo, const QString& command);
/// The text of the report (number 231) where nothing came from the station within the time: which
/// station did not answer which command, and the notes.
QString NoAnswerReportText(const EthernetExchange& x);

/// The first four fields of an answer block and where its text begins (known only where the block
/// holds its four commas before its end mark).
struct EthernetBlockFields {
    bool known = false;
    QByteArrayView flag;    ///< field 1
    QByteArrayView sequence;  ///< field 2
    QByteArrayView status;  ///< field 3
    QByteArrayView number;  ///< field 4
    qsizetype text = 0;     ///< behind the fourth comma
};

/// Collects the answer of one query: numbered blocks joined once the last has come.
class EthernetAnswerCollector {
public:
    explicit EthernetAnswerCollector(EthernetExchange exchange);
    /// Starts again for another exchange, as a new collector of it would.
    void Restart(const EthernetExchange& exchange);
    /// Forgets what it took, as a new collector of the same exchange would be: an answer that was not
    /// the request's (EthernetAnswerFits), after which its own may still come.
    void Forget();
    /// Hands each stored block to `giveBack` (which takes a QByteArray& and may empty it), for its
    /// room to be used again; a Restart must follow before anything else.
    template <typename GiveBack>
    void GiveBackBlocks(GiveBack&& giveBack)
    {
        for (QByteArray& block : m_blocks)
            giveBack(block);
    }
    /// Takes every complete reply out of the buffer, until the answer is complete.
    void TakeReplies(QByteArray& rxBuffer);
    bool Complete() const { return m_complete; }
    /// Several answers came to one request (an answer in blocks excepted).
    bool SeveralAnswers() const { return m_several; }
    /// The outcome once complete: the joined text, or the failure a block carries.
    EthernetOutcome Join() const;
    /// The outcome when the deadline passed before the answer was complete.
    EthernetOutcome TimedOut() const;
    /// The outcome of several answers.
    EthernetOutcome Several() const;
    int Answers() const { return m_answers; }
    /// The sequence number of the request whose answer it collects.
    uint8_t Sequence() const { return m_x.sequence; }

private:
    EthernetExchange m_x;
    bool m_iden = false;         ///< the command holds "IDEN?" (in capitals) …
    bool m_exactIden = false;    ///< … or is just that
    QVarLengthArray<QByteArray, 1> m_blocks;  ///< stored blocks, in the order of arrival (one needs no heap)
    /// The number of each stored block (field 4 read as its figures; -1 when it is no number), read
    /// once as it is stored: the doubles, the order and the count of the join look at them.
    QVarLengthArray<qint64, 1> m_numbers;
    int m_answers = 0;
    int m_expected = 0;
    bool m_complete = false;
    bool m_several = false;
    QByteArray m_lastReply;      ///< the reply cut last and not stored
    /// The fields of the last block with an end mark, cut on its taking, and where its bytes stand
    /// (the stored block shares them): the join does not cut them again.
    EthernetBlockFields m_endFields;
    const char* m_endFieldsOf = nullptr;
    qsizetype m_endFieldsSize = 0;
};

/// Whether the answer text can be that of the query: where a number must stand (the program number
/// "PRNR?"), only a number is; any text fits any other query. A text
/// that does not fit is no answer of the instrument's: a datagram with the request's number that
/// someone else sent.
bool EthernetAnswerFits(const QString& command, const QString& answer);
/// Whether the query's answer must be a number (EthernetAnswerFits looks at the text).
bool EthernetAnswerIsNumber(const QString& command);
/// Whether the answer text is a number: figures, a sign before them at most, blanks around.
bool IsNumberAnswer(const QString& answer);

/// Whether the datagram is by itself the whole answer of the request with that number: one block
/// (number 0), status 0, its block check right, one frame without an end mark within its text; the
/// answer's text (read with the key where it came scrambled) then goes to `answer`. Where it holds, an
/// EthernetAnswerCollector of that request given the datagram alone decides with the same answer (a
/// query's usual answer, read without the collector); anything else is left to a collector.
bool EthernetLoneAnswer(QByteArrayView datagram, uint8_t sequence, const ScramblerKey& key, QString& answer);

/// Judges the acknowledgement of one set command.
class EthernetAckJudge {
public:
    explicit EthernetAckJudge(EthernetExchange exchange) : m_x(std::move(exchange)) {}
    /// Looks at every complete reply: those of other requests are dropped; true once decided.
    bool TakeReplies(QByteArray& rxBuffer);
    bool Decided() const { return m_decided; }
    /// Decided by a reply with the request's sequence number (not by "BUSY").
    bool Acknowledged() const { return m_acknowledged; }
    /// The outcome of the acknowledgement or "BUSY" that decided.
    EthernetOutcome Outcome() const { return m_outcome; }
    /// No acknowledgement before the deadline.
    EthernetOutcome TimedOut() const;

private:
    EthernetExchange m_x;
    bool m_decided = false;
    bool m_acknowledged = false;
    EthernetOutcome m_outcome;
};

}  // namespace tormelle
