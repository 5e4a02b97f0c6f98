#pragma once
// The C interface between the program, the plug-in loader library and the export plug-ins: the
// entry points' names and shapes. Every text is a NUL-terminated Windows-1252 text owned by the
// caller for the duration of the call.

#include <cstdint>

extern "C" {

/// The loader's plain call: loads the plug-in, calls its plain export entry with the data file, unloads it.
using CallExportFn = int32_t (*)(const char* pluginPath, const char* dataFile);
/// The loader's extended call: the extended entry with the data file, the output folder and 0.
using CallExportExFn = int32_t (*)(const char* pluginPath, const char* dataFile, const char* outputFolder,
                                   int32_t reserved);

}

namespace tormelle {

/// The loader library's file name (without the system's library suffix) and its two entries.
inline constexpr char kRelaydockLibrary[] = "Relaydock";
inline constexpr char kRelaydockCallExport[] = "CallExport";
inline constexpr char kRelaydockCallExportEx[] = "CallExportEx";

}  // namespace tormelle
