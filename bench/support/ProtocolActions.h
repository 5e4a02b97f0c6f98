#pragma once
// Measurement mode with one data action: every fetched cycle's protocol file is written, as a line
// that logs every cycle runs.

#include "measmode/MeasWindowAccess.h"
#include "measmode/modDataActions.h"
#include "records/AppSettings.h"

#include <QString>
#include <functional>
#include <utility>

namespace tormelle::bench {

/// Every cycle that reaches the data actions is first handed to `delivered` (slot and station), then
/// its protocol file is written under `dataDir`.
inline void WriteEveryCycleProtocol(const QString& dataDir, std::function<void(int16_t, int16_t)> delivered)
{
    AppSettings& s = appSettings();
    ActionEntry protocol;
    protocol.Active = 1;
    protocol.Selection = 0;
    protocol.Sequence = 1;
    protocol.Protocol = 1;
    s.arrActions = {protocol};
    s.strDataDir = dataDir;
    measModeHooks().runDataActions = [delivered = std::move(delivered)](int16_t slot, int16_t station,
                                                                      int32_t errorCode) {
        delivered(slot, station);
        fkt_FileRunAutoExports(slot, station, errorCode);
    };
}

}  // namespace tormelle::bench
