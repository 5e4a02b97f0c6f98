/*
 * Builds the cycle data on first use; a reset overwrites that same object.
 */
#include "records/MeasCycleData.h"

namespace tormelle {

MeasCycleData& measCycleData()
{
    static MeasCycleData data;
    return data;
}

void resetMeasCycleData() { measCycleData() = MeasCycleData{}; }

}  // namespace tormelle
