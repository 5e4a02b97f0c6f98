/*
 * Builds the run state on first call; a reset also zeroes lngLastMessageCode.
 */
#include "records/MeasModeState.h"

namespace tormelle {

MeasModeState& measModeState()
{
    static MeasModeState state;
    return state;
}

void resetMeasModeState() { measModeState() = MeasModeState{}; }

}  // namespace tormelle
