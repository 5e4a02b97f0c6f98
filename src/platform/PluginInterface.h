#pragma once
// The C interface between the program, the plug-in loader library Relaydock and the export
// plug-ins: the entry points' names, shapes and calling convention. Plain C++ without Qt, so that a
// plug-in needs nothing but this header.
//
// Every text is NUL-terminated, in the system's 8-bit file-name encoding (UTF-8 on Linux, the ANSI
// code page on Windows: what QFile::encodeName gives), and owned by the caller for the duration of
// the call. Results are 32-bit signed integers.
//
// Calling convention: __stdcall on 32-bit Windows, where the libraries export the names undecorated
// (through a module-definition file); the system's C convention everywhere else.

#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define TORMELLE_PLUGIN_CALL __stdcall
#else
#define TORMELLE_PLUGIN_CALL
#endif

/// Marks a function that a plug-in or the loader library exports by name.
#if defined(_WIN32)
#define TORMELLE_PLUGIN_EXPORT extern "C" __declspec(dllexport)
#else
#define TORMELLE_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

extern "C" {

/// A plug-in's extended export entry "TormelleExportEx": data file, output folder (a single blank or
/// empty: the plug-in's own default), reserved value (the program gives 0).
using TormelleExportExFn = int32_t(TORMELLE_PLUGIN_CALL*)(const char* dataFile, const char* outputFolder,
                                                          int32_t reserved);
/// A plug-in's plain export entry "TormelleExport": the data file.
using TormelleExportFn = int32_t(TORMELLE_PLUGIN_CALL*)(const char* dataFile);
/// A plug-in's optional setup entry "TormelleSetup", shaped like a window procedure (window, message,
/// two message parameters); the program calls it with all four 0 and ignores its result.
using TormelleSetupFn = intptr_t(TORMELLE_PLUGIN_CALL*)(void* window, uint32_t message, uintptr_t wParam,
                                                        intptr_t lParam);

/// The loader's plain call "CallExport": loads the plug-in, calls its plain entry with the data file,
/// unloads it; -1 when the plug-in does not load, -2 when it lacks the entry, else the entry's result.
using CallExportFn = int32_t(TORMELLE_PLUGIN_CALL*)(const char* pluginPath, const char* dataFile);
/// The loader's extended call "CallExportEx": the same with the extended entry, the output folder
/// and the reserved value passed through unchanged.
using CallExportExFn = int32_t(TORMELLE_PLUGIN_CALL*)(const char* pluginPath, const char* dataFile,
                                                      const char* outputFolder, int32_t reserved);

}

namespace tormelle {

/// Entry names a plug-in library exports.
inline constexpr char kPluginEntryExport[] = "TormelleExport";
inline constexpr char kPluginEntryExportEx[] = "TormelleExportEx";
inline constexpr char kPluginEntrySetup[] = "TormelleSetup";

/// The loader library's base name and its two entries; its file is the base name with the system's
/// library suffix and no prefix ("Relaydock.so", "Relaydock.dll"), beside the program.
inline constexpr char kRelaydockLibrary[] = "Relaydock";
inline constexpr char kRelaydockCallExport[] = "CallExport";
inline constexpr char kRelaydockCallExportEx[] = "CallExportEx";

/// Results the loader produces itself; every other value is the plug-in's own.
inline constexpr int32_t kRelaydockNotLoaded = -1;
inline constexpr int32_t kRelaydockNoEntry = -2;

}  // namespace tormelle
