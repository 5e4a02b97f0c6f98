#pragma once
// Station sequencing and the device group's round: which station the next tick handles, when every
// member has delivered, the judgement of a finished or broken-off round (PLC line "@10 0" or
// "@10 1", group counters, charts, the group result list and the group protocol), the members
// given up when a round ends early, and the program chain of an instrument that serves several
// members.

#include <QString>
#include <cstdint>

namespace tormelle {

/// Moves intCurrentStation on. Without a group: the next station, past the last back to 0. Members
/// in order: from a done member to the next member not done up to the last (no wrap past the last;
/// the candidate after the last member is 0); a member not done is polled again. Any order: the
/// next member not done, wrapping past the last; with every member done the station stays.
void subMeasNextStation();

/// -1 when every station has delivered in the current round (also without stations), else 0.
int16_t fkt_MeasAllStationsDone();

/// Starts a new round: every station's done mark cleared.
void subMeasResetGroupFlags();

/// Gives up the members from `start` to the last that have not delivered: each is counted as not
/// available and its instrument gets "MERG?" and "REDY!"; after the first failed exchange the rest
/// are only counted. A `start` above the last station is lowered to it in the caller's variable.
/// Returns 1.
int16_t fkt_MeasAcknowledgePending(int16_t& start);

/// Whether a member's result word ends the round as not good: exactly "NIT", "NIO" or "NV".
bool MeasIsGroupFailure(const QString& result);

/// Judges the round: good when every member delivered and no result word is "NIT", "NIO" or "NV".
/// Shows it, counts the part serial and the totals, renews the round's start time, queues "@10 0"
/// or "@10 1" for the PLC, redraws the group charts, adds the row of the group result list and
/// writes the group protocol when the group asks for one. The done marks stay (the protocol names
/// the members that took part).
void subMeasEvaluateGroup();

/// The member measured next on the station's instrument: with the round going on, the first later
/// member on the same instrument with a program; else (or when there is none) the first such member
/// from 0 up to the station itself. -1 when there is none.
int16_t fkt_MeasFindProgramMember(int16_t station, bool roundEnds);

/// The member whose program the station's instrument is switched to after the station's cycle with
/// this result, in a group of at least two members: the next one measured on it (the round ends after
/// the last member, or at a not-good result where the group breaks at one). -1 when there is none.
int16_t MeasNextProgramMember(int16_t station, const QString& result);
/// The selection of the member's program ("PRNR! <program>").
QString MeasMemberProgramCommand(int16_t member);

/// At the closing of a fetch in a group of at least two members: switches the station's instrument
/// to the program of the member that is measured on it next (MeasNextProgramMember with the shared
/// cycle record's result; its acknowledgement is not looked at).
void subMeasSendNextMemberProgram(int16_t station);

}  // namespace tormelle
