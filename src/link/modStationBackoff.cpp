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
    bool named = false;      ///< named for its failing answers since it last answered whole
    bool heard = false;      ///< answered whole since the link state began
    int32_t heardAt = 0;     ///< clock of the day of its last whole answer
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

Backoff& entry(int16_t slot)
{
    std::vector<Backoff>& table = backoffs();
    if (table.size() <= static_cast<std::size_t>(slot))
        table.resize(static_cast<std::size_t>(slot) + 1);
    return table[static_cast<std::size_t>(slot)];
}

/// The station rests from now: its first pause, or the last one doubled. True when it begins to.
bool Rest(Backoff& b, int32_t now)
{
    b.awaited = false;
    const bool begins = !b.silent;
    b.pauseMs = b.silent ? std::min(b.pauseMs * 2, kStationLongestPauseMs) : kStationFirstPauseMs;
    b.silent = true;
    const int64_t until = static_cast<int64_t>(now) + b.pauseMs;
    b.restUntil = static_cast<int32_t>(until % clsTimevalue::kMsPerDay);
    return begins;
}

int32_t Now() { return static_cast<int32_t>(Timevalue().GetCurrentTimevalueInMs()); }

}  // namespace

bool LinkStationFailed(int16_t slot)
{
    if (slot < 0)
        return false;
    Backoff& b = entry(slot);
    const int32_t now = Now();
    // A station heard from a moment ago lost an answer: asked again at its next turn.
    if (!b.silent && b.heard && -LinkMsUntil(b.heardAt, now) < kStationSilentAfterMs) {
        b.awaited = false;
        return false;
    }
    return Rest(b, now);
}

void LinkStationRest(int16_t slot)
{
    if (slot >= 0)
        Rest(entry(slot), Now());
}

bool LinkStationAnswerFailed(int16_t slot)
{
    if (slot < 0)
        return false;
    Backoff& b = entry(slot);
    if (++b.failedAnswers < kStationFailedAnswersInARow)
        return false;
    // Answers that keep failing are no lost ones: the station rests however lately it answered whole.
    Rest(b, Now());
    if (b.named)
        return false;
    b.named = true;
    return true;
}

void LinkStationAwaited(int16_t slot, bool awaited)
{
    if (slot < 0 || (!awaited && !find(slot)))
        return;
    entry(slot).awaited = awaited;
}

void LinkStationAnswered(int16_t slot)
{
    if (slot < 0)
        return;
    Backoff& b = entry(slot);
    b = Backoff{};
    b.heard = true;
    b.heardAt = Now();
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

void LinkStationOutcome(int16_t slot, const LinkOutcome& outcome)
{
    if (outcome.status == kLinkDone)
        LinkStationAnswered(slot);
    else if (LinkNothingHeard(outcome))
        LinkStationFailed(slot);
}

}  // namespace tormelle
