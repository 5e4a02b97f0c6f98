#pragma once
// Reading and writing one key of an ini-form file.

#include <QString>

namespace tormelle {

/// The value of a key, or the default when the file, section or key is missing.
QString fkt_SystemGetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue,
                                          const QString& file);
/// Writes one key (a new section at the end, a new key after the last key of its section).
/// -1 on success, 0 on failure.
int fkt_SystemWritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                                        const QString& file);

}  // namespace tormelle
