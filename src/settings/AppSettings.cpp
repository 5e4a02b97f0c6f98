/*
 * Keeps one process-wide AppSettings, created on first use and reset in place.
 */
#include "settings/AppSettings.h"

namespace tormelle {

AppSettings& appSettings()
{
    static AppSettings settings;
    return settings;
}

void resetAppSettings() { appSettings() = AppSettings{}; }

}  // namespace tormelle
