#pragma once
// Start and end of measurement mode: the checks before the start, the preparation of every
// instrument and station while the measurement window loads, and the release of the instruments
// when the window's quit timer ends the run.

#include <QString>
#include <cstdint>

namespace tormelle {

/// Texts of the start.
inline constexpr int kTextInitError = 8400;         ///< "At least one %% couldn't be initialized! …"
inline constexpr int kTextInitErrorCaption = 8401;  ///< "Error initializing measurement mode"
inline constexpr int kTextMembersNotListed = 7702;  ///< "The devices of these group members are not in the device list:%%"
inline constexpr int kTextNotStartedWindowOpen = 7705;  ///< "Measurement mode was not started: a window of the program is open."
inline constexpr int kTextNotStarted = 7706;        ///< "Measurement mode was not started."
/// What became of a station's exchange that refused the start (station, serial number, command).
inline constexpr int kTextStartNoAnswer = 7720;        ///< "Station '%%' (serial number %%) did not answer \"%%\"."
inline constexpr int kTextStartCommandRefused = 7721;  ///< "Station '%%' (serial number %%) refused \"%%\"."
inline constexpr int kTextStartCommandGarbled = 7722;  ///< "… \"%%\" was garbled on the line, also when sent again."
inline constexpr int kTextStartNotReady = 7723;        ///< "… is not ready for measurement mode (\"%%\")."
inline constexpr int kTextStartProgress = 7724;        ///< "Station %% of %%: %%"
inline constexpr int kTextStartCancelled = 7725;       ///< "The start of measurement mode was cancelled."

/// Starts measurement mode (the main window's switch: -1, 0; the PLC's "SM 1": 0, -1 in the plain
/// reply dialect, which then gets ":1" from here, 0, 0 in the echo dialect). 1 when measurement mode
/// runs, -1 when it was not started (also when the measurement window was open already). A start
/// that nobody attends (the PLC's, the start option's: fkt_SystemIsUnattended) waits on no box:
/// every refusal is a notice, one of its own where the step that refused gave none. A check whose
/// transfer failed on the wire is asked again (LinkTransferRepeats), as in a fetch.
int16_t fkt_MeasStartMeasMode(int16_t reportPortErrors, int16_t answerPlc);

/// Cancels the start under way (the wait window's Cancel): the exchange under way ends, none
/// follows, and the start is refused. Nothing while no start runs.
void sub_MeasCancelStart();
/// Whether the start under way was cancelled.
bool fkt_MeasStartCancelled();

/// Prepares every instrument and station (called by the measurement window's load): 1 when every
/// instrument was prepared and the measurement timer runs, -1 otherwise. A query of the preparation
/// whose transfer failed on the wire is asked again, as in a fetch; a refusal of the instrument's own
/// ends the start with the box that names the step and the query. An instrument that an earlier run
/// of this program left measuring (it did not end: fkt_DeviceMeasModeInstruments) is not released
/// blind: asked "MSTA?", a finished cycle it holds is fetched as the tick fetches any
/// (fkt_MeasFetchWaitingCycle) once the run is set up, and one that does not answer is left to the
/// first poll.
int16_t fkt_MeasInitMeasMode();

/// Creates the station state for the rows of the station list and reads every station's basic
/// settings (unloadReset 0), or shrinks it to one default station without instrument traffic
/// (unloadReset -1, the unload of the measurement window). 1 or -1.
int16_t fkt_MeasInitStations(int16_t unloadReset);

/// Reads the basic settings of station s on slot d (n stations): 1 when done or taken over from an
/// earlier station, else the (negative) code of the step that failed.
int16_t fkt_MeasGetBasicMeasSettigs(int16_t station, int16_t slot, uint8_t stationCount);

/// The initialisation error box (text 8400 with the slot's serial number and the code, then the last
/// command handed to the instrument link in parentheses).
void subMeasShowInitError(int16_t slot, int32_t code);

/// The end of a run, once no tick is busy: every instrument out of ready mode, "@4 Sampling off."
/// for the PLC, the measurement window unloaded and, when the PLC asked for the stop, ":1".
void sub_MeasStopSequence();

/// What the unload of the measurement window resets: one default station, the link back to
/// reporting time-outs, measurement mode not active.
void sub_MeasUnloadReset();

}  // namespace tormelle
