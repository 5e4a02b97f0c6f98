#include "link/modEthernetNumbers.h"

#include "platform/PlatformFiles.h"
#include "toolbox/AppPaths.h"

#include <QByteArray>
#include <QHostAddress>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <limits>
#include <vector>

namespace tormelle {

namespace {

/// The steady clock [ms], where the caller gave none (-1).
qint64 SteadyMs(qint64 given)
{
    if (given >= 0)
        return given;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

/// A number below `bound` (at least 1) from the system's random source, drawn in batches: one call
/// to the system for many requests.
uint32_t RandomBelow(uint32_t bound)
{
    static std::array<quint32, 128> batch{};
    static std::size_t left = 0;
    if (left == 0) {
        QRandomGenerator::system()->fillRange(batch.data(), batch.size());
        left = batch.size();
    }
    const quint32 word = batch[--left];
    return static_cast<uint32_t>((static_cast<uint64_t>(word) * bound) >> 32);
}

/// The run's numbers: the half of 1 … 255 it took (-1 not begun yet).
int g_runHalf = -1;

const QString kRunRecordFile = QStringLiteral("EthernetNumbers.txt");

EthernetNumberRange HalfRange(int half)
{
    return half == 0 ? EthernetNumberRange{1, 127} : EthernetNumberRange{128, 255};
}

}  // namespace

void beginEthernetNumberRun()
{
    const QString path = appPaths().strSettingsDir + kRunRecordFile;
    int before = -1;
    QByteArray bytes;
    if (!appPaths().strSettingsDir.isEmpty() && PlatformReadRegularFile(path, &bytes) == FileOpenProblem::None) {
        const QByteArray text = bytes.trimmed();
        if (text == "0" || text == "1")
            before = text.toInt();
    }
    g_runHalf = before == -1 ? static_cast<int>(RandomBelow(2)) : 1 - before;
    if (!appPaths().strSettingsDir.isEmpty())
        PlatformWriteWholeFile(path, QByteArray::number(g_runHalf) + '\n');
}

EthernetNumberRange ethernetNumberRange()
{
    if (g_runHalf < 0)
        beginEthernetNumberRun();
    return HalfRange(g_runHalf);
}

EthernetStationNumbers::EthernetStationNumbers(QString address, quint16 port, EthernetNumberRange range)
    : m_address(std::move(address)), m_port(port)
{
    bool v4 = false;
    const quint32 number = QHostAddress(m_address).toIPv4Address(&v4);
    // Only an address whose text is the number's own text (as the socket gives a sender's) is found
    // by its number.
    if (v4 && QHostAddress(number).toString() == m_address)
        m_ipv4 = number;
    // Every number of the run free, in an order of chance: none has rested longer than another.
    m_freedAt.fill(std::numeric_limits<qint64>::min() / 2);
    for (int n = range.first; n <= range.last; ++n)
        m_queue[static_cast<std::size_t>(m_queued++)] = static_cast<uint8_t>(n);
    for (int i = m_queued - 1; i > 0; --i)
        std::swap(m_queue[static_cast<std::size_t>(i)], m_queue[RandomBelow(static_cast<uint32_t>(i + 1))]);
    // Numbers outside the run's are never sent to the station: any datagram with one is nobody's.
    for (int n = 1; n <= 255; ++n)
        if (!range.Holds(n))
            m_state[static_cast<std::size_t>(n)] = State::Outside;
}

void EthernetStationNumbers::ReleaseExpired(qint64 nowMs)
{
    if (m_held == 0)
        return;
    const qint64 longest = HeldLongestMs();
    for (int n = 1; n <= 255; ++n) {
        const auto i = static_cast<std::size_t>(n);
        if (m_state[i] == State::Held && nowMs - m_heldAt[i] > longest) {
            --m_held;
            Release(static_cast<uint8_t>(n), nowMs, false);
        }
    }
}

void EthernetStationNumbers::Release(uint8_t number, qint64 nowMs, bool late)
{
    m_state[number] = State::Free;
    m_freedAt[number] = nowMs;
    m_lateFreed[number] = late;
    m_queue[static_cast<std::size_t>(m_queued++)] = number;
}

qint64 EthernetStationNumbers::HeldLongestMs() const
{
    if (m_longestLateMs >= kEthernetHeldLongestMs / kEthernetHeldLatenessFactor)
        return kEthernetHeldLongestMs;
    return std::clamp(m_longestLateMs * kEthernetHeldLatenessFactor, kEthernetHeldLeastMs, kEthernetHeldLongestMs);
}

bool EthernetStationNumbers::Usable(uint8_t number, qint64 nowMs) const
{
    return !m_lateFreed[number] || nowMs - m_freedAt[number] >= kEthernetNumberRestMs;
}

bool EthernetStationNumbers::AnyFree(qint64 nowMs)
{
    nowMs = SteadyMs(nowMs);
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < m_queued; ++i)
            if (Usable(m_queue[static_cast<std::size_t>(i)], nowMs))
                return true;
        if (pass == 0)
            ReleaseExpired(nowMs);
    }
    return false;
}

uint8_t EthernetStationNumbers::Choose(qint64 nowMs)
{
    nowMs = SteadyMs(nowMs);
    if (!AnyFree(nowMs))
        return 0;
    // The free numbers that have rested kEthernetNumberRestMs since their answer (the front of the
    // queue), or the kEthernetNumberLeastChoice that have rested longest where fewer have; a number
    // freed by a late answer only once it has rested (more copies of a late answer may follow it).
    // A number goes out again as late as the station's pace allows; which of them is chance.
    std::array<uint8_t, 256> pool{};
    int pooled = 0;
    for (int i = 0; i < m_queued; ++i) {
        const uint8_t n = m_queue[static_cast<std::size_t>(i)];
        const bool rested = nowMs - m_freedAt[n] >= kEthernetNumberRestMs;
        if (!rested && pooled >= kEthernetNumberLeastChoice)
            break;
        if (Usable(n, nowMs))
            pool[static_cast<std::size_t>(pooled++)] = n;
    }
    // None near a number the station awaits now, where others are left: a number seen on the wire
    // tells nothing of the others an exchange still awaits (a query asked again awaits the answers
    // of all its requests).
    if (m_awaited > 0) {
        int apart = 0;
        for (int i = 0; i < pooled; ++i)
            if (!NearAwaited(pool[static_cast<std::size_t>(i)]))
                pool[static_cast<std::size_t>(apart++)] = pool[static_cast<std::size_t>(i)];
        if (apart > 0)
            pooled = apart;
    }
    return pool[RandomBelow(static_cast<uint32_t>(pooled))];
}

bool EthernetStationNumbers::NearAwaited(uint8_t number) const
{
    for (int d = -kEthernetNumberSpread; d <= kEthernetNumberSpread; ++d) {
        // On the circle of 1 … 255: a guess may go round.
        const int n = (number - 1 + d + 255) % 255 + 1;
        if (m_state[static_cast<std::size_t>(n)] == State::Awaited)
            return true;
    }
    return false;
}

void EthernetStationNumbers::Sent(uint8_t number, qint64 at)
{
    if (number == 0 || m_state[number] != State::Free)
        return;
    // Out of the free ones.
    uint8_t* queue = m_queue.data();
    uint8_t* found = std::find(queue, queue + m_queued, number);
    if (found != queue + m_queued) {
        std::memmove(found, found + 1, static_cast<std::size_t>(queue + m_queued - found - 1));
        --m_queued;
    }
    m_sentAt[number] = at;
    m_state[number] = State::Awaited;
    ++m_awaited;
}

void EthernetStationNumbers::Settle(uint8_t number, bool answered, qint64 nowMs)
{
    if (number == 0 || m_state[number] != State::Awaited)
        return;
    --m_awaited;
    nowMs = SteadyMs(nowMs);
    if (answered) {
        Release(number, nowMs, false);
        return;
    }
    m_state[number] = State::Held;
    m_heldAt[number] = nowMs;
    ++m_held;
}

EthernetReplyKind EthernetStationNumbers::Arrived(int number, qint64 arrival, qint64 nowMs)
{
    if (number < 1 || number > 255)
        return EthernetReplyKind::Unasked;
    const auto i = static_cast<std::size_t>(number);
    switch (m_state[i]) {
    case State::Awaited: {
        // Arrived before its request left: nobody's; the request still awaits its own answer.
        const qint64 sentAt = m_sentAt[i];
        if (arrival == 0 || sentAt == 0 || arrival >= sentAt)
            return EthernetReplyKind::Awaited;
        return EthernetReplyKind::Unasked;
    }
    case State::Held: {
        // Its answer has come: the number may go to the station again, once the others have rested.
        // How late it came tells how long the station's other held numbers may still be answered.
        nowMs = SteadyMs(nowMs);
        m_longestLateMs = std::max(m_longestLateMs, nowMs - m_heldAt[i]);
        --m_held;
        Release(static_cast<uint8_t>(number), nowMs, true);
        return EthernetReplyKind::Late;
    }
    case State::Free:
    case State::Outside:
        break;
    }
    return EthernetReplyKind::Unasked;
}

bool EthernetStationNumbers::NoteUnasked()
{
    if (m_named)
        return false;
    if (++m_unasked < kEthernetUnaskedNamedAfter)
        return false;
    m_named = true;
    return true;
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
    EthernetStationNumbers& made = stationNumbers().emplace_back(address, port, ethernetNumberRange());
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
