#include "records/MeasStationState.h"

namespace tormelle {

MeasStationState& measStationState()
{
    static MeasStationState state;
    return state;
}

void resetMeasStationState() { measStationState() = MeasStationState{}; }

}  // namespace tormelle
