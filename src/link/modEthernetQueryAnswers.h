#pragma once
// What one Ethernet exchange sent and what came back for it: the numbers of its requests (the request
// and its repeats) at its station, and the answers of a query, one collector per request, so that the
// blocks of two answers never mix. Pure bookkeeping over the answer datagrams (modEthernetAnswer) and
// the stations' numbers (modEthernetNumbers); the waiting and sending is the caller's (the blocking
// wait of modEthernetLink, the exchange core LinkExchangeCore).

#include "link/modEthernetAnswer.h"
#include "link/modEthernetNumbers.h"
#include "link/modLinkResults.h"
#include "link/modSocketPlatform.h"
#include "toolbox/modFormatReply.h"

#include <QByteArray>
#include <QVarLengthArray>
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tormelle {

/// The requests an exchange has sent to its station (the request and its repeats), by number: an
/// answer is taken for the exchange only when it carries one of them and comes from that station.
struct EthernetRequestNumbers {
    EthernetStationNumbers* station = nullptr;
    QVarLengthArray<uint8_t, 8> numbers;

    /// Another request of the exchange.
    void Add(EthernetStationNumbers* to, uint8_t number)
    {
        if (station != to) {
            // Another station (its address changed between the requests): the numbers sent to the
            // one before stay its own.
            Settle([](uint8_t) { return false; });
            station = to;
        }
        numbers.append(number);
    }
    /// Whether the datagram of that station with that number is one of the exchange's answers.
    bool Holds(const EthernetStationNumbers* from, int number) const
    {
        if (from != station)
            return false;
        return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
    }
    /// Ends the exchange: each number is free again where `answered` (taking the number) says its
    /// whole answer came, else held until its answer comes.
    template <typename Answered>
    void Settle(Answered&& answered)
    {
        if (station)
            for (const uint8_t n : numbers)
                station->Settle(n, answered(n));
        station = nullptr;
        if (!numbers.isEmpty())
            numbers.clear();
    }
};

/// The answers of one query: the request and each of its repeats has a collector of its own, so that
/// the blocks of two answers never mix; the first answer to be complete counts. A reply of no
/// request of this query (a late one of an earlier query) is dropped by the newest collector.
class EthernetQueryAnswers {
public:
    using SentAt = std::chrono::steady_clock::time_point;
    explicit EthernetQueryAnswers(EthernetExchange x) : m_numberOnly(EthernetAnswerIsNumber(x.command)), m_first(std::move(x)) {}
    /// Starts again for another query, as new answers of it would; the room of the replies taken
    /// so far goes back to the socket for the next datagrams.
    void Restart(const EthernetExchange& x)
    {
        m_first.GiveBackBlocks(NativeGiveBackDatagram);
        m_first.Restart(x);
        m_numberOnly = EthernetAnswerIsNumber(x.command);
        m_repeats.clear();
        m_repeatsSentAt.clear();
        m_decided = -1;
    }
    /// The query was sent again with the exchange's new sequence number.
    void Repeated(EthernetExchange x, SentAt sentAt = std::chrono::steady_clock::now())
    {
        m_repeats.emplace_back(std::move(x));
        m_repeatsSentAt.push_back(sentAt);
    }
    /// When the request whose answer came was sent (the earliest such where several came), the
    /// request itself having gone at `firstSentAt`: a reply's time counts from the request it
    /// answers, told by its sequence number, also where the query was asked again.
    SentAt AnsweredSentAt(SentAt firstSentAt) const
    {
        if (At(0).Answers() == 0)
            for (std::size_t i = 1; i < Count(); ++i)
                if (At(i).Answers() > 0)
                    return m_repeatsSentAt[i - 1];
        return firstSentAt;
    }
    /// Takes every complete reply out of the buffer, until one answer is decided.
    void Take(QByteArray& rxBuffer)
    {
        if (rxBuffer.isEmpty())
            return;  // nothing has come: no reply to take
        if (m_repeats.empty()) {
            m_first.TakeReplies(rxBuffer);
            while (m_first.Complete() && !Fits(m_first)) {
                m_first.Forget();
                m_first.TakeReplies(rxBuffer);
            }
            if (m_first.Complete() || m_first.SeveralAnswers())
                m_decided = 0;
            return;
        }
        while (m_decided < 0) {
            QByteArray reply = fkt_FormatTakeReplyBytes(rxBuffer);
            if (reply.isEmpty())
                return;
            std::size_t to = Count() - 1;
            for (std::size_t i = 0; i < Count(); ++i)
                if (ReplyMatchesSequence(reply, At(i).Sequence()))
                    to = i;
            EthernetAnswerCollector& c = At(to);
            c.TakeReplies(reply);
            if (c.Complete() && !Fits(c))
                c.Forget();
            if (c.Complete() || c.SeveralAnswers())
                m_decided = static_cast<int>(to);
        }
    }
    bool Decided() const { return m_decided >= 0; }
    /// The last whole answer with the request's number that did not fit the query. Nothing else came
    /// while the query's time lasted: it is the station's own after all (an instrument that answers
    /// its program number with something else), and its caller judges it as it stands, rather than a
    /// time-out of a station that did answer.
    const std::optional<EthernetOutcome>& Unfit() const { return m_unfit; }
    /// The collector that decided; before that, the newest.
    const EthernetAnswerCollector& Collector() const
    {
        return m_decided >= 0 ? At(static_cast<std::size_t>(m_decided)) : At(Count() - 1);
    }
    /// Whether the whole answer of the request with that number came (or several answers to it).
    bool Whole(uint8_t sequence) const
    {
        for (std::size_t i = 0; i < Count(); ++i)
            if (At(i).Sequence() == sequence && (At(i).Complete() || At(i).SeveralAnswers()))
                return true;
        return false;
    }
    /// Ends the exchange of the requests: each number free again where its whole answer came.
    void Settle(EthernetRequestNumbers& requests) const
    {
        requests.Settle([this](uint8_t n) { return Whole(n); });
    }
    /// Replies that belonged to one of the requests of this query so far.
    int Heard() const
    {
        int n = 0;
        for (std::size_t i = 0; i < Count(); ++i)
            n += At(i).Answers();
        return n;
    }

private:
    /// Whether the complete answer can be the query's: a text where a number must stand is not (a
    /// datagram with the request's number that someone else sent), and the wait goes on for the
    /// station's own.
    bool Fits(const EthernetAnswerCollector& c)
    {
        if (!m_numberOnly)
            return true;
        EthernetOutcome o = c.Join();
        if (o.result != kLinkDone || IsNumberAnswer(o.answer))
            return true;
        ++ethernetDroppedDatagrams().unfit;
        m_unfit = std::move(o);
        return false;
    }

    /// The collectors of the request and its repeats, in the order sent.
    std::size_t Count() const { return 1 + m_repeats.size(); }
    EthernetAnswerCollector& At(std::size_t i) { return i == 0 ? m_first : m_repeats[i - 1]; }
    const EthernetAnswerCollector& At(std::size_t i) const { return i == 0 ? m_first : m_repeats[i - 1]; }

    bool m_numberOnly = false;        ///< the query's answer is a number (EthernetAnswerIsNumber)
    std::optional<EthernetOutcome> m_unfit;  ///< the last whole answer that did not fit
    EthernetAnswerCollector m_first;  ///< the request's own (most queries are never repeated)
    std::vector<EthernetAnswerCollector> m_repeats;
    std::vector<SentAt> m_repeatsSentAt;  ///< when each repeat was sent
    int m_decided = -1;
};

}  // namespace tormelle
