#pragma once
// The measurement tick: one station per pass of the measurement window's 1 ms timer (a pass runs
// the next tick at once when a poll was left waiting aside for its answer). The tick asks
// the station whether a finished cycle waits, lets the acquisition fetch and acknowledge it, sends
// the PLC result line, reports the station's new row to the window and moves on to the next
// station; in a device group it chooses the poll by the group's rules and closes the round when it
// is complete. A pass without a new cycle only polls.

#include <QString>
#include <cstdint>

namespace tormelle {

class LinkTransport;
class StationFetchScheduler;

/// Messages of the tick and the acknowledge.
inline constexpr int32_t kMessageTickError = 142;      ///< run-time error in the tick (text 8429 + step)
inline constexpr int32_t kMessageReadyRefused = 155;   ///< "REDY!" refused (text 8417)
inline constexpr int32_t kMessageReadyError = 156;     ///< run-time error in the acknowledge (text 8417)
/// The station's polls fail in a row, answered but garbled or refused: it rests as a silent one
/// does (text 8440, said once until a poll comes whole again).
inline constexpr int32_t kMessagePollsFailing = 160;
inline constexpr int kTextPollsFailing = 8440;         ///< "The station's answers to its polls … failed %% times …"
inline constexpr int kTextUnknownMeasError = 8429;     ///< "Unknown Error during Measurement."
inline constexpr int kTextReadyError = 8417;           ///< "Error %% while sending ready signal."

/// One tick (called only by the measurement pass): handles the current station when measurement
/// mode runs and no tick is busy; otherwise does nothing. A station whose instrument rests after it
/// did not answer (link/modStationBackoff) is not polled: the tick moves on as after a poll without
/// a cycle.
int16_t fkt_MeasTimerCycle();

/// The ticks of one pass of the measurement window: a tick whose poll was left waiting aside for its
/// answer (fkt_MeasPollStation), or whose station rests after it did not answer, served no station,
/// so the next tick follows at once, up to one tick per station of the run; otherwise one tick. A
/// lost answer or a silent station costs the other stations no pass. Before the ticks, protocol files
/// that the data folder did not take are tried again (sub_FileWriteKeptProtocols, at most once a second).
void fkt_MeasTimerPass();

/// One pass of the measurement window's timer. Where the scheduler drives the stations
/// (MeasFetchesScheduled) it runs no tick: it tries again the protocol files the data folder did not
/// take, starts the scheduler while measurement mode runs and stops it while it does not (paused, or
/// asked to stop). Elsewhere it is fkt_MeasTimerPass.
void fkt_MeasWindowPass();

/// Whether measurement mode's stations on the line are polled and fetched by the scheduler of the
/// run's fetches (StationFetchScheduler, started and ended by fkt_MeasTimerPass) rather than by the
/// ticks: on either line.
bool MeasFetchesScheduled(const LinkTransport& line);
/// The scheduler of the run's fetches (nullptr before the window's first pass of a run and after its end).
StationFetchScheduler* MeasFetchScheduler();
/// Whether the scheduler of the run's fetches runs.
bool MeasFetchesUnderWay();
/// Ends every fetch and request of the run's scheduler at once (a cycle half read stays at its
/// station) and forgets the scheduler: the end of a run, or a line that changed.
void MeasDropFetches();

/// Fetches the finished cycle that waits at the station and delivers it as a tick does (counted, the
/// PLC result line, the station's row), as one tick: nothing while a tick is busy. A fetch that
/// stopped before its acknowledge leaves the cycle at the instrument for the next poll. True when
/// the cycle was delivered.
bool fkt_MeasFetchWaitingCycle(int16_t station);

/// Asks the station whether a finished cycle waits ("MSTA?" answering exactly "2"): -1 when one
/// waits, else 0. An answer containing "0" releases a cycle that the instrument finished without
/// the PC fetching it ("MERG?" piece counter changed: "REDY!"), without fetching it. The poll waits
/// for its answer only briefly (LinkPollWait); when nothing is heard the station's instrument rests
/// for its pause, and an answer ends the pause. Where the line lets it (the network), a poll whose
/// answer does not come at once waits aside (LinkQueryAside, link/LinkTransport.h) while the tick
/// polls the other stations: at the station's next turn it is looked at again (0 while it still
/// waits), with its repeats and its wait as a poll that held the tick would have had.
int16_t fkt_MeasPollStation(int16_t slot, int16_t station);

/// How many polls of measurement mode an answer came to since the program started (the rate the
/// stations are asked at; a benchmark compares it between runs).
int64_t MeasPollsAnswered();

/// Acknowledges the station's cycle with "REDY!"; a refusal gives message 155 and one more try
/// after "RDYM! 1". Result: the status of the last command sent (1: released). A release whose
/// answer was lost or late is never sent again blind: the station is asked whether it still holds
/// the cycle just fetched ("MSTA?" waiting and the same piece counter in "MERG?"); only then it is
/// released once more (message 155, "RDYM! 1", "REDY!"), and a newer finished cycle stays for the
/// next poll. `fetchedPiece` is the piece counter of the cycle fetched (-1: not known; then only a
/// station that no longer holds any cycle counts as released). The two-argument form takes the
/// station's stored piece counter.
int16_t fkt_MeasSendReady(int16_t slot, int16_t station);
int16_t fkt_MeasSendReady(int16_t slot, int16_t station, int32_t fetchedPiece);

/// The PLC result line "@3 <station> <program> <0|1> <error code> Sample result. "<protocol file>""
/// of the cycle just fetched at the station. The protocol file is quoted where it really is: the
/// data folder the protocols go below joined to the station's relative protocol path. When no file
/// was written for the cycle the quotes are empty: the line never names a folder as if it were the
/// cycle's file; the error code (and the measurement message) tell what failed.
QString MeasPlcResultLine(int16_t station);

/// The station's view after a delivered cycle (its values, no longer transferring) reported to the
/// window; `step` is 25 when the window is reached (for the error report).
void subMeasWriteStationRow(int16_t station, int& step);

/// Delivers the cycle that the shared cycle record holds for the station, fetched and acknowledged:
/// counted (per member in a device group, else on the station's instrument), the PLC result line, the
/// run's cycle count, the station's row (steps 17 to 39).
void MeasDeliverCycle(int16_t station, bool group, int& step);

/// After a group member delivered its cycle: the group page's picture, the member's done mark and the
/// group overview; then the round ends (at a not-good member under the round-break rule, or when
/// every member is done) or the next member becomes the current one (steps 42 to 54). With
/// `breaksRound`, a round that a not-good member breaks is left to the caller (true is said there):
/// the members still missing are given up (MeasCountMissingMember, their release) and the round
/// closed (MeasCloseGroupRound from step 46) by the caller.
void MeasMoveOnAfterMember(int16_t station, int& step, bool* breaksRound = nullptr);

/// Ends a group round: judges it, clears the done marks and goes back to station 0; `step` takes
/// firstStep, firstStep + 1 and firstStep + 2 on the way.
void MeasCloseGroupRound(int& step, int firstStep);

/// The tick's error message: text 8429 with the step it reached.
void MeasAddTickError(int16_t station, int step);

}  // namespace tormelle
