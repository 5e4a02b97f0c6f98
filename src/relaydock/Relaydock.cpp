// The plug-in loader library: each call loads the plug-in library at the path given, calls its
// export entry, unloads it and hands back the entry's result. Nothing is kept between calls, so a
// plug-in's code and data are loaded afresh for every file.

#include "platform/FileVersionNote.h"
#include "platform/PlatformLibrary.h"
#include "platform/PluginInterface.h"

TORMELLE_FILE_VERSION_NOTE(tormelle::kFileTypeLibrary);

namespace {

using namespace tormelle;

/// Loads the plug-in, looks up the entry and runs call with it; -1 or -2 when either fails.
template <typename Entry, typename Call>
int32_t WithEntry(const char* pluginPath, const char* entryName, Call call)
{
    void* plugin = PlatformLoadLibrary(pluginPath);
    if (!plugin)
        return kRelaydockNotLoaded;
    const auto entry = reinterpret_cast<Entry>(PlatformLibrarySymbol(plugin, entryName));
    if (!entry) {
        PlatformUnloadLibrary(plugin);
        return kRelaydockNoEntry;
    }
    const int32_t result = call(entry);
    PlatformUnloadLibrary(plugin);
    return result;
}

}  // namespace

TORMELLE_PLUGIN_EXPORT int32_t TORMELLE_PLUGIN_CALL CallExport(const char* pluginPath, const char* dataFile)
{
    return WithEntry<TormelleExportFn>(pluginPath, kPluginEntryExport,
                                       [&](TormelleExportFn entry) { return entry(dataFile); });
}

TORMELLE_PLUGIN_EXPORT int32_t TORMELLE_PLUGIN_CALL CallExportEx(const char* pluginPath, const char* dataFile,
                                                                 const char* outputFolder, int32_t reserved)
{
    return WithEntry<TormelleExportExFn>(pluginPath, kPluginEntryExportEx, [&](TormelleExportExFn entry) {
        return entry(dataFile, outputFolder, reserved);
    });
}
