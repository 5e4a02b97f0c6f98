#pragma once
// Each station's own copy of its program's evaluation settings (MeasStationSettings): the working
// copy in ProgramModel, EnvelopeEditState and MeasCycleData is saved into the station's entry after a
// read from the instrument and restored from it before the station's results are read, so that many
// stations with different programs can take turns with the one working copy.
//
// Apart from fkt_MeasRestoreEnvelopeSettings nothing here traps errors: a run-time error (a cache
// that was not sized, for example) reaches the caller's trap.

#include <cstdint>

namespace tormelle {

/// The window part sized for stations 0 to lastIndex; contents discarded.
void subMeasRedimWindowSettings(uint8_t lastIndex);
/// The envelope and trend part (scalars and 4000-point tables) sized for stations 0 to lastIndex.
void subMeasRedimEnvelopeSettings(uint8_t lastIndex);
/// The clinch thickness part sized for stations 0 to lastIndex.
void subMeasRedimRbdSettings(uint8_t lastIndex);

/// The working window settings and results of windows 1 to 3 into the station's entry.
void subMeasSaveWindowSettings(int16_t station);
/// The entry's window settings and results back into the working copy.
void subMeasRestoreWindowSettings(int16_t station);

/// The seventeen clinch thickness values into the entry. 1.
int16_t fkt_MeasSaveRbdSettings(int16_t station);
/// The entry's seventeen clinch thickness values back into the working copy. 1.
int16_t fkt_MeasRestoreRbdSettings(int16_t station);

/// Envelope and trend settings and tables into the entry (the tolerance band computed first); the
/// last trend piece counter takes the current cycle's piece counter. Points past RANZ repeat point
/// RANZ; the sum table is copied only from firmware 200401 with trend on. 1.
int16_t fkt_MeasSaveEnvelopeSettings(int16_t station);
/// Envelope result, trend limit flags and the tracked tables into the entry (sum table whenever
/// the entry's trend is on).
void subMeasSaveEnvelopeResults(int16_t station);
/// The entry's envelope and trend settings and tables back into the working copy, the tables resized
/// to RANZ points. Result: RANZ, 0 when the entry holds no envelope, -1 after a run-time error.
int16_t fkt_MeasRestoreEnvelopeSettings(int16_t station);

/// The trend limit flags of the cycle data as one value: flag 1 + 2 × flag 2 + 4 × flag 3.
uint8_t MeasTrendLimitFlags();

}  // namespace tormelle
