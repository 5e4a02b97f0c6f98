#pragma once
// The records that the drawing of one cycle reads: the cycle's data, the program it was judged by,
// its envelope state (in which the drawing marks which bands it shows) and its station. A window that
// keeps its own copy of a cycle hands that copy to the drawing; the other callers draw the records of
// the process (the engine's current cycle and station).

#include <cstdint>

namespace tormelle {

struct EnvelopeEditState;
struct MeasCycleData;
struct ProgramModel;

struct CycleRecord {
    const MeasCycleData& cycle;
    const ProgramModel& program;
    EnvelopeEditState& envelope;
    int16_t station = 0;  ///< the measurement mode's station whose range the scaling widens
};

/// The records of the process: measCycleData(), programModel(), envelopeEditState() and measurement
/// mode's current station.
CycleRecord CurrentCycleRecord();

}  // namespace tormelle
