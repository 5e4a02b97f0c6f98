#include "link/modEthernetNumbers.h"

#include "link/modUdpDatagram.h"

#include <deque>
#include <limits>

namespace tormelle {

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

void EthernetStationNumbers::Sent(uint8_t number)
{
    if (number == 0)
        return;
    State& state = m_state[number];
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

EthernetReplyKind EthernetStationNumbers::Arrived(int number)
{
    if (number < 1 || number > 255)
        return EthernetReplyKind::Unasked;
    State& state = m_state[static_cast<size_t>(number)];
    switch (state) {
    case State::Awaited:
        return EthernetReplyKind::Awaited;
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

EthernetStationNumbers* findEthernetStationNumbers(const QString& address, quint16 port)
{
    // The station of the last look first: the datagrams of an exchange come from one station.
    static std::size_t lastFound = 0;
    std::deque<EthernetStationNumbers>& stations = stationNumbers();
    if (lastFound < stations.size() && stations[lastFound].Port() == port && stations[lastFound].Address() == address)
        return &stations[lastFound];
    for (std::size_t i = 0; i < stations.size(); ++i) {
        if (stations[i].Port() == port && stations[i].Address() == address) {
            lastFound = i;
            return &stations[i];
        }
    }
    return nullptr;
}

EthernetStationNumbers& ethernetStationNumbers(const QString& address, quint16 port)
{
    if (EthernetStationNumbers* known = findEthernetStationNumbers(address, port))
        return *known;
    return stationNumbers().emplace_back(address, port);
}

void resetEthernetStationNumbers()
{
    stationNumbers().clear();
    ethernetDroppedDatagrams() = {};
}

}  // namespace tormelle
