#include "link/modStationBackoff.h"

#include "link/modLinkResults.h"
#include "link/modLinkWait.h"
#include "link/modSerialCommand.h"
#include "toolbox/clsTimevalue.h"

#include <algorithm>
#include <vector>

namespace tormelle {

namespace {

struct Backoff {
    bool silent = false;
    bool awaited = false;    ///< owes the answer of a query that waits aside
    int32_t pauseMs = 0;     ///< the pause of the last failure
    int32_t restUntil = 0;   ///< clock of the day at which the pause has passed
    int failedAnswers = 0;   ///< answers in a row that came but failed
};

std::vector<Backoff>& backoffs()
{
    static std::vector<Backoff> table;
    return table;
}

Backoff* find(int16_t slot)
{
    std::vector<Backoff>& table = backoffs();
    if (slot < 0 || static_cast<std::size_t>(slot) >= table.size())
        return nullptr;
    return &table[static_cast<std::size_t>(slot)];
}

}  // namespace

void LinkStationFailed(int16_t slot)
{
    if (slot < 0)
        return;
    std::vector<Backoff>& table = backoffs();
    if (table.size() <= static_cast<std::size_t>(slot))
        table.resize(static_cast<std::size_t>(slot) + 1);
    Backoff& b = table[static_cast<std::size_t>(slot)];
    b.awaited = false;
    b.pauseMs = b.silent ? std::min(b.pauseMs * 2, kStationLongestPauseMs) : kStationFirstPauseMs;
    b.silent = true;
    const int64_t until = static_cast<int64_t>(Timevalue().GetCurrentTimevalueInMs()) + b.pauseMs;
    b.restUntil = static_cast<int32_t>(until % clsTimevalue::kMsPerDay);
}

bool LinkStationAnswerFailed(int16_t slot)
{
    if (slot < 0)
        return false;
    std::vector<Backoff>& table = backoffs();
    if (table.size() <= static_cast<std::size_t>(slot))
        table.resize(static_cast<std::size_t>(slot) + 1);
    const int failed = ++table[static_cast<std::size_t>(slot)].failedAnswers;
    if (failed < kStationFailedAnswersInARow)
        return false;
    LinkStationFailed(slot);
    return failed == kStationFailedAnswersInARow;
}

void LinkStationAwaited(int16_t slot, bool awaited)
{
    if (slot < 0 || (!awaited && !find(slot)))
        return;
    std::vector<Backoff>& table = backoffs();
    if (table.size() <= static_cast<std::size_t>(slot))
        table.resize(static_cast<std::size_t>(slot) + 1);
    table[static_cast<std::size_t>(slot)].awaited = awaited;
}

void LinkStationAnswered(int16_t slot)
{
    if (Backoff* b = find(slot))
        *b = Backoff{};
}

bool LinkStationResting(int16_t slot)
{
    const Backoff* b = find(slot);
    return b && (b->awaited || (b->silent && LinkMsUntil(b->restUntil) >= 0));
}

bool LinkStationSilent(int16_t slot)
{
    const Backoff* b = find(slot);
    return b && b->silent;
}

void resetLinkStationBackoff() { backoffs().clear(); }

LinkSilentStationWait::LinkSilentStationWait(int16_t slot)
{
    if (!LinkStationSilent(slot))
        return;
    m_pollWait.emplace();
    m_brief.emplace();
}

void LinkStationOutcome(int16_t slot, int16_t result)
{
    if (result == kLinkDone)
        LinkStationAnswered(slot);
    else if (LinkNothingHeard(result))
        LinkStationFailed(slot);
}

}  // namespace tormelle
