#pragma once
// The data actions after a measurement cycle: what kind of plug-in an action runs, and the
// per-action every-n-th counters that decide on which matching cycle an action runs. The counters
// start again when measurement mode starts, when the general settings are confirmed and before an
// export by hand.

#include <QString>
#include <cstdint>
#include <vector>

namespace tormelle {

/// What an action's plug-in file is.
enum PluginKind : uint8_t {
    kPluginNone = 0,       ///< no plug-in: the path is shorter than 3 characters
    kPluginProgram = 1,    ///< started as a program (also a library that cannot be loaded or lacks both entries)
    kPluginExport = 2,     ///< a library that exports the plain export entry
    kPluginExportEx = 3,   ///< a library that exports the extended export entry (also when it has both)
};

/// Entry names a plug-in library exports.
inline constexpr char kPluginEntryExport[] = "TormelleExport";
inline constexpr char kPluginEntryExportEx[] = "TormelleExportEx";
inline constexpr char kPluginEntrySetup[] = "TormelleSetup";

/// The kind of the plug-in at that path. A library is loaded briefly to look up its entries and
/// unloaded again.
uint8_t fkt_FileGetPluginType(const QString& path);

/// The every-n-th counters of the actions, index i for action i + 1 (one per action).
std::vector<int32_t>& actionCounters();
void resetActionCounters();

/// With at least one action, creates the folder "Statistic" in the data folder (level by level, no
/// message), where the spreadsheet plug-in writes; then one counter per action, every one 0.
/// Returns -1.
int16_t sub_FileResetPluginCounters();

}  // namespace tormelle
