#pragma once
// The sequence numbers of the Ethernet link, station by station. Each station (an address and port)
// has its own numbers. A request to it takes a number drawn at random (from the system's random
// source) among those of its free numbers that have rested longest, none near a number the station
// awaits at the same time, so that the next number is not guessable from the last (nor the others
// an exchange awaits from the one seen on the wire) and a number goes out again as late as the
// station's pace allows; one freed by a late answer rests first, whatever the pace. A number is
// awaited while an exchange waits for its answer; once the exchange has ended without the whole
// answer, the number is held: it stays out of use for that station until a reply with it comes, or
// until its station has no other number and it has been held far longer than any answer of that
// station ever came late (kEthernetHeldLatenessFactor times the latest, at least kEthernetHeldLeastMs,
// at most kEthernetHeldLongestMs): then its answer is taken to be lost, as answers on a lossy network
// are, and the number is free again. A held number is never used again while it is held: when no
// number of a station is free, a request to it goes without one (it is not sent, and its wait finds
// no answer; a repeat tries again). So a station that loses answers is still asked (its numbers
// would otherwise all be held within minutes), and one whose answers come late keeps its numbers
// held for as long as its answers have shown they may take.
// So a datagram from a station is taken only as the answer of a request that is awaited at that
// station with that number and that had left before the datagram arrived; any other is dropped as
// it arrives: a late answer (its number held, which frees the number) or one nobody asked for.
//
// The numbers of a run of the program are one half of 1 … 255, the other half from the one the run
// before took (recorded in the settings folder as the run begins, so also after a run that was
// killed): answers the stations still send to an earlier run's requests never meet a request of
// this one.
// Pure bookkeeping; modEthernetLink sends, receives and waits.

#include <QString>

#include <array>
#include <cstdint>
#include <utility>

namespace tormelle {

/// How long a held number waits for its answer at most [ms]: a reply later than this is no longer
/// expected (a station switched off lost its requests), and the number is free again.
inline constexpr qint64 kEthernetHeldLongestMs = 15 * 60 * 1000;
/// How long a held number waits for its answer at least [ms] before it may go to its station again
/// (only when the station has no other number).
inline constexpr qint64 kEthernetHeldLeastMs = 30 * 1000;
/// How many times longer than the latest answer of its station ever came a held number waits.
inline constexpr qint64 kEthernetHeldLatenessFactor = 4;

/// How long a number rests after its answer came before it goes to its station again, where the
/// station's other free numbers allow [ms]: a copy of the answer sent again later never meets a
/// newer request.
inline constexpr qint64 kEthernetNumberRestMs = 4000;
/// Among how many of its longest-rested free numbers a station's next number is drawn at least.
inline constexpr int kEthernetNumberLeastChoice = 16;
/// How far the numbers a station awaits at once stay apart at least (on the circle of 1 … 255).
inline constexpr int kEthernetNumberSpread = 8;

/// After so many datagrams nobody asked for from one station, it is named in the messages (once).
inline constexpr int kEthernetUnaskedNamedAfter = 16;

/// What a datagram from a station is, by its sequence number.
enum class EthernetReplyKind {
    Awaited,  ///< the answer of a request an exchange waits for
    Late,     ///< the answer of a request whose exchange has ended without it: dropped, the number free again
    Unasked,  ///< a number no request to the station is waiting or held for, or one that arrived
              ///< before its request left: dropped
};

/// The numbers a run gives its stations: first … last.
struct EthernetNumberRange {
    uint8_t first = 1;
    uint8_t last = 255;
    int Count() const { return last - first + 1; }
    bool Holds(int number) const { return number >= first && number <= last; }
};

/// The sequence numbers of one station.
class EthernetStationNumbers {
public:
    /// `range`: the numbers of the run.
    EthernetStationNumbers(QString address, quint16 port, EthernetNumberRange range);

    const QString& Address() const { return m_address; }
    quint16 Port() const { return m_port; }
    /// The address as an IPv4 number (0 where it is none).
    quint32 Ipv4() const { return m_ipv4; }

    /// The number for the next request: one drawn at random among the free numbers that have rested
    /// kEthernetNumberRestMs (at least among the kEthernetNumberLeastChoice longest rested), none
    /// within kEthernetNumberSpread of a number awaited now where others are left; 0 when none is
    /// free (every number awaited or held).
    /// `nowMs`: the steady clock [ms] (-1: read now), by which numbers held longer than HeldLongestMs()
    /// are free again when no other number is.
    uint8_t Choose(qint64 nowMs = -1);
    /// Whether a number may go to the station now (the same `nowMs` as Choose).
    bool AnyFree(qint64 nowMs = -1);
    /// The request with this number has gone to the station: its answer is awaited. `at`: the moment
    /// it left, on the clock the socket stamps arrivals by (0 unknown): a datagram with the number that
    /// had arrived before it is nobody's (Arrived).
    void Sent(uint8_t number, qint64 at = 0);
    /// The exchange that sent the number has ended: free again when its whole answer came, else held
    /// until a reply with it comes. `nowMs`: the steady clock [ms] (-1: read now).
    void Settle(uint8_t number, bool answered, qint64 nowMs = -1);
    /// A datagram with this number came from the station (a number outside 1 … 255 is no request's);
    /// `arrival`: when it arrived (0 unknown: taken as after every request that has left); `nowMs`:
    /// the steady clock [ms] (-1: read now), from which a number freed by a late answer rests.
    EthernetReplyKind Arrived(int number, qint64 arrival = 0, qint64 nowMs = -1);

    bool Awaited(uint8_t number) const { return m_state[number] == State::Awaited; }
    bool Held(uint8_t number) const { return m_state[number] == State::Held; }
    /// How many numbers are held.
    int HeldCount() const { return m_held; }
    /// How long a held number of the station waits for its answer now [ms]: kEthernetHeldLatenessFactor
    /// times the latest any of its answers came, within kEthernetHeldLeastMs … kEthernetHeldLongestMs.
    qint64 HeldLongestMs() const;
    /// How many numbers are free (some of them may still rest after a late answer).
    int FreeCount() const { return m_queued; }

    /// Counts a datagram nobody asked for; true the one time the station is to be named for them.
    bool NoteUnasked();

private:
    /// Outside: a number of the other half, which this run never sends.
    enum class State : uint8_t { Free, Awaited, Held, Outside };

    void Release(uint8_t number, qint64 nowMs, bool late);
    bool Usable(uint8_t number, qint64 nowMs) const;
    void ReleaseExpired(qint64 nowMs);
    bool NearAwaited(uint8_t number) const;

    QString m_address;
    quint16 m_port = 0;
    quint32 m_ipv4 = 0;
    std::array<State, 256> m_state{};
    /// When each awaited number's request left (0 unknown).
    std::array<qint64, 256> m_sentAt{};
    /// When each held number was held [ms of the steady clock].
    std::array<qint64, 256> m_heldAt{};
    /// When each free number became free [ms of the steady clock; 0 for one never sent].
    std::array<qint64, 256> m_freedAt{};
    /// Whether each free number was freed by a late answer: it rests
    /// kEthernetNumberRestMs before it goes out again, whatever the station's pace.
    std::array<bool, 256> m_lateFreed{};
    /// The free numbers in the order they became free: the longest rested first.
    std::array<uint8_t, 256> m_queue{};
    int m_queued = 0;
    int m_held = 0;
    int m_awaited = 0;
    int m_unasked = 0;
    bool m_named = false;
    /// The latest any late answer of the station came, after its exchange had ended [ms].
    qint64 m_longestLateMs = 0;
};

/// What the link dropped as it arrived, since the last reset.
struct EthernetDroppedDatagrams {
    int64_t unasked = 0;  ///< from a station, with a number nobody waits or holds for, or come early
    int64_t late = 0;     ///< from a station, the late answer of a request whose exchange had ended
    int64_t unnumbered = 0;  ///< requests that found no free number of their station (not sent)
    int64_t unfit = 0;    ///< answers with an awaited number that cannot be the query's (a text
                          ///< where a number must stand): forgotten, the wait went on
};
EthernetDroppedDatagrams& ethernetDroppedDatagrams();

/// The numbers of this run (the run begins at the first use: beginEthernetNumberRun).
EthernetNumberRange ethernetNumberRange();
/// Begins a run of the link's numbers: the half of 1 … 255 that the run before did not take, as the
/// record in the settings folder says (either half where there is none, or it cannot be read), and
/// records this run's half there before any request leaves. Stations' numbers made before keep
/// theirs; resetEthernetStationNumbers makes them anew.
void beginEthernetNumberRun();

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
