/*
 * Looks up the station filed in a slot and tests the function number against three hardware fields
 * stored for it; a trapped error gives 0.
 */
#include "devices/modSpecialVersion.h"

#include "records/DeviceSlot.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modTools.h"

namespace tormelle {

int16_t fkt_ToolsCheckValidity(int16_t slot, int16_t functionNumber)
{
    return TrapErrors("fkt_ToolsCheckValidity", int16_t{0}, [&]() -> int16_t {
        const DeviceSlot& station = deviceList().slot(slot);
        return SpecialVersionBitSet(functionNumber, station.intTormP4, station.intTormP5, station.intTormP6);
    });
}

}  // namespace tormelle
