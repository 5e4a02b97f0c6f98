#pragma once
// The scalars of measurement mode: how many stations the run has, which one the next tick handles,
// what the run has counted so far and the last measurement message shown.

#include <cstdint>

namespace tormelle {

struct MeasModeState {
    uint8_t bytStationCount = 1;        ///< stations of this run (1 outside measurement mode)
    int16_t intCurrentStation = 0;      ///< station (from 0) that the next tick handles
    float sngStartTime = 0.0F;          ///< start of the current group cycle [s of the day]
    int32_t lngCycleCount = 0;          ///< cycles fetched in this run
    int16_t intDiskWarningGiven = 0;    ///< -1 once the low-disk-space warning was given in this run
    int16_t intDiskStopped = 0;         ///< -1 when the run was stopped for lack of disk space
    uint8_t bytSelectedStation = 1;     ///< station (from 1) whose details the measurement window shows
    int32_t lngLastMessageCode = 0;     ///< code of the last measurement message shown (kept for the whole process)
};

/// The process-wide measurement-mode state.
MeasModeState& measModeState();
void resetMeasModeState();

}  // namespace tormelle
