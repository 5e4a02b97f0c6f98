#pragma once
// What the toolbox keeps in the stores of the settings area: text values of the registry store's
// "\Settings" key (the "show next time" options of the message box, the point style of curve plots)
// and keys of ini-form files (the memory log, the [COMPORTS] devices of the settings file, the
// plug-in folder that a first run writes into the copied settings file). The settings area lies
// above the toolbox, so start-up installs its stores here; tests may put others in. A store that is
// not installed gives the default on reading and drops what is written.

#include <QString>
#include <cstdint>
#include <functional>

namespace tormelle {

struct StoredValues {
    /// A text value of the registry store's "\Settings" key, or the default (fkt_RegistryGetSetting).
    std::function<QString(const QString& valueName, const QString& defaultValue)> getSetting;
    /// Writes a text value of the "\Settings" key (sub_RegistrySaveSetting).
    std::function<void(const QString& valueName, const QString& text)> saveSetting;
    /// The value of a key of an ini-form file, or the default (fkt_SystemGetPrivateProfileString).
    std::function<QString(const QString& section, const QString& key, const QString& defaultValue,
                          const QString& file)>
        getProfileString;
    /// Writes one key of an ini-form file: 1 on success, 0 on failure (fkt_SystemWritePrivateProfileString).
    std::function<int32_t(const QString& section, const QString& key, const QString& value, const QString& file)>
        writeProfileString;
};

/// The process-wide stores; empty until start-up installs them.
StoredValues& storedValues();

/// Through the installed stores; without them the default, or nothing written (0).
QString StoredSetting(const QString& valueName, const QString& defaultValue);
void SaveStoredSetting(const QString& valueName, const QString& text);
QString StoredProfileString(const QString& section, const QString& key, const QString& defaultValue,
                            const QString& file);
int32_t WriteStoredProfileString(const QString& section, const QString& key, const QString& value,
                                 const QString& file);

}  // namespace tormelle
