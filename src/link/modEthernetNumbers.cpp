#include "link/modEthernetNumbers.h"

#include "link/modUdpDatagram.h"

#include <QHostAddress>

#include <deque>
#include <limits>
#include <vector>

namespace tormelle {

EthernetStationNumbers::EthernetStationNumbers(QString address, quint16 port) : m_address(std::move(address)), m_port(port)
{
    bool v4 = false;
    const quint32 number = QHostAddress(m_address).toIPv4Address(&v4);
    // Only an address whose text is the number's own text (as the socket gives a sender's) is found
    // by its number.
    if (v4 && QHostAddress(number).toString() == m_address)
        m_ipv4 = number;
}

uint8_t EthernetStationNumbers::Choose(uint8_t lineLast) const
{
    uint8_t number = NextUdpSequence(m_last == 0 ? lineLast : m_last);
    for (int tries = 0; tries < 255; ++tries, number = NextUdpSequence(number))
        if (m_state[number] == State::Free)
            return number;
    // Every number awaits or misses its answer: the one missing longest goes out again.
    uint8_t longest = 0;
    uint64_t at = std::numeric_limits<uint64_t>::max();
    for (int n = 1; n <= 255; ++n) {
        if (m_state[static_cast<size_t>(n)] == State::Held && m_heldAt[static_cast<size_t>(n)] < at) {
            at = m_heldAt[static_cast<size_t>(n)];
            longest = static_cast<uint8_t>(n);
        }
    }
    // Nothing held (not more than a few requests await at once): the next one all the same.
    return longest != 0 ? longest : number;
}

void EthernetStationNumbers::Sent(uint8_t number, qint64 at)
{
    if (number == 0)
        return;
    State& state = m_state[number];
    m_sentAt[number] = at;
    m_before[number] = state;
    if (state == State::Held) {
        --m_held;
        ++ethernetDroppedDatagrams().reused;
    }
    state = State::Awaited;
    m_last = number;
}

void EthernetStationNumbers::Settle(uint8_t number, bool answered)
{
    State& state = m_state[number];
    if (state != State::Awaited)
        return;
    if (answered) {
        state = State::Free;
        return;
    }
    state = State::Held;
    m_heldAt[number] = ++m_holds;
    ++m_held;
}

EthernetReplyKind EthernetStationNumbers::Arrived(int number, qint64 arrival)
{
    if (number < 1 || number > 255)
        return EthernetReplyKind::Unasked;
    State& state = m_state[static_cast<size_t>(number)];
    switch (state) {
    case State::Awaited: {
        // Arrived before its request left: what the number was then decides (a late answer of the
        // request that held it before, or nobody's), and the request still awaits its own.
        const qint64 sentAt = m_sentAt[static_cast<size_t>(number)];
        if (arrival == 0 || sentAt == 0 || arrival >= sentAt)
            return EthernetReplyKind::Awaited;
        return m_before[static_cast<size_t>(number)] == State::Held ? EthernetReplyKind::Late : EthernetReplyKind::Unasked;
    }
    case State::Held:
        // Its answer has come: the number may go to the station again.
        state = State::Free;
        --m_held;
        return EthernetReplyKind::Late;
    case State::Free:
        break;
    }
    return EthernetReplyKind::Unasked;
}

namespace {

/// Every station's numbers, in the order first asked (a deque: references stay valid as it grows).
std::deque<EthernetStationNumbers>& stationNumbers()
{
    static std::deque<EthernetStationNumbers> stations;
    return stations;
}

}  // namespace

EthernetDroppedDatagrams& ethernetDroppedDatagrams()
{
    static EthernetDroppedDatagrams counts;
    return counts;
}

namespace {

/// The stations in the order first asked, looked through by their pointers (a deque's own indexing
/// costs more than the comparisons).
std::vector<EthernetStationNumbers*>& stationIndex()
{
    static std::vector<EthernetStationNumbers*> index;
    return index;
}

/// The station of the last look: the datagrams of an exchange come from one station.
std::size_t g_lastFound = 0;

/// The first station that `matches`, the one of the last look first.
template <typename Matches>
EthernetStationNumbers* FindStation(Matches&& matches)
{
    const std::vector<EthernetStationNumbers*>& index = stationIndex();
    if (g_lastFound < index.size() && matches(*index[g_lastFound]))
        return index[g_lastFound];
    for (std::size_t i = 0; i < index.size(); ++i) {
        if (matches(*index[i])) {
            g_lastFound = i;
            return index[i];
        }
    }
    return nullptr;
}

}  // namespace

EthernetStationNumbers* findEthernetStationNumbers(quint32 ipv4, quint16 port)
{
    if (ipv4 == 0)
        return nullptr;
    return FindStation([&](const EthernetStationNumbers& s) { return s.Ipv4() == ipv4 && s.Port() == port; });
}

EthernetStationNumbers* findEthernetStationNumbers(const QString& address, quint16 port)
{
    return FindStation([&](const EthernetStationNumbers& s) { return s.Port() == port && s.Address() == address; });
}

EthernetStationNumbers& ethernetStationNumbers(const QString& address, quint16 port)
{
    if (EthernetStationNumbers* known = findEthernetStationNumbers(address, port))
        return *known;
    EthernetStationNumbers& made = stationNumbers().emplace_back(address, port);
    stationIndex().push_back(&made);
    return made;
}

namespace {
int g_numbersGeneration = 0;
}  // namespace

int EthernetStationNumbersGeneration() { return g_numbersGeneration; }

void resetEthernetStationNumbers()
{
    ++g_numbersGeneration;
    stationIndex().clear();
    stationNumbers().clear();
    ethernetDroppedDatagrams() = {};
}

}  // namespace tormelle
