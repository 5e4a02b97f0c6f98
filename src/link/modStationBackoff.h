#pragma once
// The pause of a station that stopped answering. Measurement mode asks its stations one after the
// other; one that does not answer would hold every other one for as long as its exchange waits, at
// every round. So a station that has answered nothing for kStationSilentAfterMs and whose exchange
// finds no answer rests: it is asked again only once its pause has passed, and each further failure
// doubles the pause (up to kStationLongestPauseMs). A station that answered within that time and
// loses an answer is not silent: it is asked again at its next turn. The first answer ends the pause.
// Kept per device slot, on the clock of the day.

#include "link/LinkTransport.h"

#include <cstdint>
#include <optional>

namespace tormelle {

inline constexpr int32_t kStationFirstPauseMs = 1000;    ///< pause after the first failure [ms]
inline constexpr int32_t kStationLongestPauseMs = 16000; ///< the pause grows no longer [ms]
/// A station is judged silent once it has answered nothing for this long [ms]; before, an exchange
/// that finds no answer is a lost answer, no reason to rest.
inline constexpr int32_t kStationSilentAfterMs = 1000;
/// Answers in a row that came but failed (garbled on the line, refused by the instrument) before the
/// station rests as one that did not answer.
inline constexpr int kStationFailedAnswersInARow = 3;

/// The slot's station did not answer: when it has answered nothing for kStationSilentAfterMs (or
/// never since the link state began) it rests for its pause, which doubles for the next failure.
/// True when it begins to rest with this failure.
bool LinkStationFailed(int16_t slot);
/// The slot's station rests for its pause however lately it answered (a fetch that gave up).
void LinkStationRest(int16_t slot);
/// The slot's station owes the answer of a query that waits aside (measurement mode's poll over
/// Ethernet): it is left alone as while it rests, until the query has ended (`awaited` false; an
/// answer or a failure sets the pause as ever).
void LinkStationAwaited(int16_t slot, bool awaited = true);
/// The slot's station answered: no pause, and the next failure starts with the first pause again.
void LinkStationAnswered(int16_t slot);
/// The slot's station answered, but its answer failed (garbled on the line, or refused by the
/// instrument): the first few in a row are asked again at once, from kStationFailedAnswersInARow in a
/// row on each one makes the station rest as one that did not answer (however lately it answered
/// whole: failing answers are no lost ones), until an answer comes whole. True only for the failure at
/// which it begins to rest so, the first since it last answered whole: the caller names the station
/// once.
bool LinkStationAnswerFailed(int16_t slot);
/// Whether the slot's station rests: it failed and its pause has not passed yet, or it owes an
/// answer.
bool LinkStationResting(int16_t slot);
/// Whether the slot's station failed and has not answered since (also once its pause has passed).
bool LinkStationSilent(int16_t slot);
/// Forgets every pause (a new measurement mode run, a fresh link state).
void resetLinkStationBackoff();

/// While it lives, an exchange with the slot's station waits as briefly as the station's poll when
/// the station is known silent (LinkStationSilent): a query no longer than a poll's short wait, a set
/// command's acknowledgement only until a reply is overdue. A station that answers is not touched.
class LinkSilentStationWait {
public:
    explicit LinkSilentStationWait(int16_t slot);

private:
    std::optional<LinkPollWait> m_pollWait;
    std::optional<LinkBriefAcknowledgement> m_brief;
};

/// Tells the pause what an exchange with the slot's station found: an answer ends it, nothing heard
/// (LinkNothingHeard) starts or lengthens it; any other outcome changes nothing.
void LinkStationOutcome(int16_t slot, int16_t result);
/// The same for a request of the asynchronous exchange, judged by its own outcome.
void LinkStationOutcome(int16_t slot, const LinkOutcome& outcome);

}  // namespace tormelle
