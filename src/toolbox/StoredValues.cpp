/*
 * Passes reads and writes of stored texts to callbacks kept in one shared struct. A callback is
 * looked up anew at every call, so a store can be installed or exchanged at run time; without one,
 * readers get their own default back and writes are dropped.
 */
#include "toolbox/StoredValues.h"

namespace tormelle {

StoredValues& storedValues()
{
    // Built at the first call, so start-up code can install stores in whatever order it runs.
    static StoredValues values;
    return values;
}

QString StoredSetting(const QString& valueName, const QString& defaultValue)
{
    const auto& get = storedValues().getSetting;
    return get ? get(valueName, defaultValue) : defaultValue;
}

void SaveStoredSetting(const QString& valueName, const QString& text)
{
    if (const auto& save = storedValues().saveSetting)
        save(valueName, text);
}

QString StoredProfileString(const QString& section, const QString& key, const QString& defaultValue,
                            const QString& file)
{
    const auto& get = storedValues().getProfileString;
    return get ? get(section, key, defaultValue, file) : defaultValue;
}

int32_t WriteStoredProfileString(const QString& section, const QString& key, const QString& value,
                                 const QString& file)
{
    const auto& write = storedValues().writeProfileString;
    return write ? write(section, key, value, file) : 0;
}

}  // namespace tormelle
