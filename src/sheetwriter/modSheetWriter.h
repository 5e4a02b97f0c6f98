#pragma once
// The plug-in's one task: append the results of one cycle protocol file to its program's workbook.
// One workbook per program name, instrument serial number and program number, in the "Statistic"
// folder below the data folder or in the folder the caller names; when a workbook cannot take the
// row (held by another process, not a workbook this plug-in extends, full), the next name is tried.

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace tormelle {

/// Results of the export.
inline constexpr int32_t kSheetWritten = 0;       ///< the row was written
inline constexpr int32_t kSheetStoreFailed = -1;  ///< no cycle protocol (missing, damaged, no program number), or a workbook could not be created or written
inline constexpr int32_t kSheetNoName = -10;      ///< none of the names could take the row

/// Highest attempt number of a workbook name.
inline constexpr int kSheetMaxAttempt = 1000;

/// Reads the language (into sheetLanguage()) and the data folder from the program's store.
void SheetReadStore(QString* dataFolder);

/// The workbook's path for attempt n: <folder>/<name>@<device>-<program no>.xls, from 1 on with
/// "#n" after the name. The three parts are made safe as parts of a file name.
QString SheetWorkbookPath(const QString& folder, const QByteArray& programName, const QByteArray& device,
                          const QByteArray& programNo, int n);

/// The workbook folder: the output folder when it holds two characters or more, else the data
/// folder's "Statistic".
QString SheetWorkbookFolder(const QString& outputFolder, const QString& dataFolder);

/// The whole export of one protocol file (texts in the system's file-name encoding). The date of a
/// new workbook's header is today's, in local time.
int32_t SheetExport(const QByteArray& dataFile, const QByteArray& outputFolder);

}  // namespace tormelle
