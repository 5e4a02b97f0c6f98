#include "records/MeasStationSettings.h"

namespace tormelle {

MeasStationSettings& measStationSettings()
{
    static MeasStationSettings settings;
    return settings;
}

void resetMeasStationSettings() { measStationSettings() = MeasStationSettings{}; }

}  // namespace tormelle
