/*
 * ORs marks into a station's bit set and tests them, the station check delegating to the plain
 * mask comparison.
 */
#include "cycledata/modMeasDataBits.h"

#include "link/modLinkResults.h"
#include "records/MeasStationState.h"

namespace tormelle {

void subMeasSetDataFlags(int16_t station, int32_t mask) { measStationState().arrDataBits(station) |= mask; }

int16_t fkt_MeasCheckDataFlags(int16_t station, int32_t mask)
{
    return fkt_MeasCheckFlags(measStationState().arrDataBits(station), mask);
}

// Bits 0x10000 against mask 0x30000 give 0; a zero mask gives -1.
int16_t fkt_MeasCheckFlags(int32_t bits, int32_t mask) { return (bits & mask) == mask ? kTrue : kFalse; }

}  // namespace tormelle
