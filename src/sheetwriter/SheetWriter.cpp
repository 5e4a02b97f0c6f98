// The exported entry of the spreadsheet plug-in.

#include "platform/FileVersionNote.h"
#include "platform/PluginInterface.h"
#include "sheetwriter/modSheetWriter.h"

#include <cstdint>
#include <exception>
#include <type_traits>

TORMELLE_FILE_VERSION_NOTE(tormelle::kFileTypeLibrary);

TORMELLE_PLUGIN_EXPORT int32_t TORMELLE_PLUGIN_CALL TormelleExportEx(const char* dataFile, const char* outputFolder,
                                                                     int32_t reserved)
{
    (void)reserved;  // not used
    try {
        return tormelle::SheetExport(QByteArray(dataFile ? dataFile : ""), QByteArray(outputFolder ? outputFolder : ""));
    } catch (const std::exception&) {
        return tormelle::kSheetStoreFailed;  // out of memory: no row, no message
    }
}

// The loader calls the entry through this shape.
static_assert(std::is_same_v<decltype(&TormelleExportEx), TormelleExportExFn>);
