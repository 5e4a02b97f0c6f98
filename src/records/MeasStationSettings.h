#pragma once
// Each station's own copy of its program's evaluation settings in measurement mode, one element per
// station (index = station number - 1): many stations take turns, each with its own program, and the
// working copy in ProgramModel is saved into and restored from the station's entry. Each item bears
// the name of its working copy in ProgramModel.

#include "records/PointArray.h"

#include <cstdint>

namespace tormelle {

struct MeasStationSettings {
    // Clinch thickness part.
    PointArray<uint8_t> FRBD;  ///< the program has the clinch thickness evaluations (1)
    PointArray<uint8_t> RBFU;  ///< RBD function on (1)
    PointArray<uint8_t> BPFU;  ///< BPD function on (1)
    PointArray<uint8_t> RBBE;  ///< RBD evaluation on (1)
    PointArray<uint8_t> BPBE;  ///< BPD evaluation on (1)
    PointArray<float> VAAE;    ///< RBD Y threshold
    PointArray<float> BPYS;    ///< BPD measuring threshold
    PointArray<float> VAAC;    ///< RBD X reference value
    PointArray<float> VAAA;    ///< BPD X reference value
    PointArray<float> RBGR1;   ///< RBD lower limit
    PointArray<float> RBGR2;   ///< RBD lower warning limit
    PointArray<float> RBGR3;   ///< RBD upper warning limit
    PointArray<float> RBGR4;   ///< RBD upper limit
    PointArray<float> BPGR1;   ///< BPD lower limit
    PointArray<float> BPGR2;   ///< BPD lower warning limit
    PointArray<float> BPGR3;   ///< BPD upper warning limit
    PointArray<float> BPGR4;   ///< BPD upper limit
};

/// Creates the cache anew for stations 0 to count - 1 (every element 0).
void RedimMeasStationSettings(int count);

/// The process-wide station settings cache.
MeasStationSettings& measStationSettings();
void resetMeasStationSettings();

}  // namespace tormelle
