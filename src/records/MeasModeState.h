#pragma once
// The scalars of a measurement-mode run (the per-station arrays are MeasStationState). One instance
// for the whole process; measurement mode sets them when it starts.

#include <cstdint>

namespace tormelle {

struct MeasModeState {
    int16_t intCurrentStation = 0;  ///< station that the next tick handles, 0 to the station count - 1
};

/// The process-wide measurement-mode state.
MeasModeState& measModeState();
void resetMeasModeState();

}  // namespace tormelle
