#include "records/MeasStationSettings.h"

namespace tormelle {

MeasStationSettings& measStationSettings()
{
    static MeasStationSettings settings;
    return settings;
}

void RedimMeasStationSettings(int count)
{
    MeasStationSettings& s = measStationSettings();
    s.FRBD.redim(0, count - 1);
    s.RBFU.redim(0, count - 1);
    s.BPFU.redim(0, count - 1);
    s.RBBE.redim(0, count - 1);
    s.BPBE.redim(0, count - 1);
    s.VAAE.redim(0, count - 1);
    s.BPYS.redim(0, count - 1);
    s.VAAC.redim(0, count - 1);
    s.VAAA.redim(0, count - 1);
    s.RBGR1.redim(0, count - 1);
    s.RBGR2.redim(0, count - 1);
    s.RBGR3.redim(0, count - 1);
    s.RBGR4.redim(0, count - 1);
    s.BPGR1.redim(0, count - 1);
    s.BPGR2.redim(0, count - 1);
    s.BPGR3.redim(0, count - 1);
    s.BPGR4.redim(0, count - 1);
}

void resetMeasStationSettings() { measStationSettings() = MeasStationSettings{}; }

}  // namespace tormelle
