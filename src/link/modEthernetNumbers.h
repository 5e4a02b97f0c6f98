#pragma once
// The sequence numbers of the Ethernet link, station by station. Each station (an address and port)
// has its own run of numbers 1 … 255: a request to it takes the number after the one it got last.
// A number is awaited while an exchange waits for its answer; once the exchange has ended without
// the whole answer, the number is held: it stays out of use for that station until a reply with it
// comes, however late. So a datagram from a station is taken only as the answer of a request that
// is awaited at that station with that number; any other is dropped as it arrives: a late answer
// (its number held, which frees the number) or one nobody asked for. An answer can reach a request
// newer than its own only when every number of its station is held at once (254 answers of one
// station missing): then the number held longest is used again, so that the station is still asked.
// Pure bookkeeping; modEthernetLink sends, receives and waits.

#include <QString>

#include <array>
#include <cstdint>
#include <utility>

namespace tormelle {

/// What a datagram from a station is, by its sequence number.
enum class EthernetReplyKind {
    Awaited,  ///< the answer of a request an exchange waits for
    Late,     ///< the answer of a request whose exchange has ended without it: dropped, the number free again
    Unasked,  ///< a number no request to the station is waiting or held for: dropped
};

/// The sequence numbers of one station.
class EthernetStationNumbers {
public:
    EthernetStationNumbers(QString address, quint16 port);

    const QString& Address() const { return m_address; }
    quint16 Port() const { return m_port; }
    /// The address as an IPv4 number (0 where it is none).
    quint32 Ipv4() const { return m_ipv4; }

    /// The number for the next request: the one after the number the station got last (after
    /// `lineLast`, the number sent last on the line, for a station not asked yet), passing over those
    /// awaited or held; when none is free, the number held longest.
    uint8_t Choose(uint8_t lineLast) const;
    /// The request with this number has gone to the station: its answer is awaited. `at`: the moment
    /// it left, on the clock the socket stamps arrivals by (0 unknown): a datagram with the number that
    /// had arrived before it is judged as it would have been then (Arrived).
    void Sent(uint8_t number, qint64 at = 0);
    /// The exchange that sent the number has ended: free again when its whole answer came, else held
    /// until a reply with it comes.
    void Settle(uint8_t number, bool answered);
    /// A datagram with this number came from the station (a number outside 1 … 255 is no request's);
    /// `arrival`: when it arrived (0 unknown: taken as after every request that has left).
    EthernetReplyKind Arrived(int number, qint64 arrival = 0);

    bool Awaited(uint8_t number) const { return m_state[number] == State::Awaited; }
    bool Held(uint8_t number) const { return m_state[number] == State::Held; }
    /// How many numbers are held.
    int HeldCount() const { return m_held; }

private:
    enum class State : uint8_t { Free, Awaited, Held };

    QString m_address;
    quint16 m_port = 0;
    quint32 m_ipv4 = 0;
    uint8_t m_last = 0;  ///< the number sent to the station last (0: none yet)
    std::array<State, 256> m_state{};
    /// When each awaited number's request left (0 unknown), and what the number was before it did.
    std::array<qint64, 256> m_sentAt{};
    std::array<State, 256> m_before{};
    /// When each held number was held, counted in holds: the smallest was held longest.
    std::array<uint64_t, 256> m_heldAt{};
    uint64_t m_holds = 0;
    int m_held = 0;
};

/// What the link dropped as it arrived, since the last reset.
struct EthernetDroppedDatagrams {
    int64_t unasked = 0;  ///< from a station, with a number nobody waits or holds for
    int64_t late = 0;     ///< from a station, the late answer of a request whose exchange had ended
    int64_t reused = 0;   ///< requests that took a held number again, every number of the station being held
};
EthernetDroppedDatagrams& ethernetDroppedDatagrams();

/// The numbers of the station at that address (as the socket gives a sender's) and port; made at
/// the first request to it. The reference stays valid until resetEthernetStationNumbers.
EthernetStationNumbers& ethernetStationNumbers(const QString& address, quint16 port);
/// The same where a request went to that station already, else nullptr.
EthernetStationNumbers* findEthernetStationNumbers(const QString& address, quint16 port);
/// The same for a sender given as an IPv4 number (not 0), as the socket reads it.
EthernetStationNumbers* findEthernetStationNumbers(quint32 ipv4, quint16 port);
/// Forgets every station's numbers and the counts (a fresh link state).
void resetEthernetStationNumbers();
/// Counts the resets: a reference to a station's numbers kept from before another reset is gone.
int EthernetStationNumbersGeneration();

}  // namespace tormelle
