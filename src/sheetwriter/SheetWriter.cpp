// The exported entry of the spreadsheet plug-in.

#include "sheetwriter/modSheetWriter.h"

#include <cstdint>
#include <exception>

extern "C" __attribute__((visibility("default"))) int32_t TormelleExportEx(const char* dataFile,
                                                                          const char* outputFolder, int32_t reserved)
{
    (void)reserved;  // not used
    try {
        return tormelle::SheetExport(QByteArray(dataFile ? dataFile : ""), QByteArray(outputFolder ? outputFolder : ""));
    } catch (const std::exception&) {
        return tormelle::kSheetStoreFailed;  // out of memory: no row, no message
    }
}
