#pragma once
// Every key of the settings file as a typed field.

#include <cstdint>

namespace tormelle {

struct AppSettings {
    uint8_t bytLanguage = 1;      ///< [INTERNATIONAL] language: 0 German, 1 English, 2 French, 3 Italian
    uint8_t bytHelpLanguage = 1;  ///< 0 German help, 1 English help
    uint8_t bytPrecision = 5;     ///< [INTERNATIONAL] Precision: decimals setting 0 to 5
    uint8_t bytSerialNoFormat = 4;  ///< [MEASURE] SerialNoFormat: least places of a part serial number
};

AppSettings& appSettings();
void resetAppSettings();

}  // namespace tormelle
