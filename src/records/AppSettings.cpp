/*
 * Keeps the one settings object behind a pointer that is null until first use, so appSettings()
 * normally needs just a null test.
 */
#include "records/AppSettings.h"

namespace tormelle {

AppSettings* detail::g_appSettings = nullptr;

AppSettings& detail::MakeAppSettings()
{
    static AppSettings settings;
    g_appSettings = &settings;
    return settings;
}

void resetAppSettings() { appSettings() = AppSettings{}; }

bool IsOnEthernet() { return appSettings().intPort == kPortEthernet; }

std::array<QString, kComPortCount> DefaultComPorts()
{
    std::array<QString, kComPortCount> ports;
    for (int i = 0; i < kComPortCount; ++i)
        ports[static_cast<size_t>(i)] = QStringLiteral("/dev/ttyS") + QString::number(i);
    return ports;
}

void sub_DataRedimActions(int16_t count)
{
    // A negative count becomes 0, because casting -1 to size_t would request an enormous list.
    appSettings().arrActions.resize(count < 0 ? 0 : static_cast<size_t>(count));
}

}  // namespace tormelle
