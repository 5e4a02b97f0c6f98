#pragma once
// The protocol search's lists and the values of their cycles as CSV files for spreadsheets and tools:
// UTF-8 without a byte-order mark, one header row, fields quoted where they hold the separator, a
// quotation mark or a line end (a quotation mark doubled inside). The separator is the setting
// CsvSeparator, else the language's: ";" where numbers are written with a decimal comma (German,
// French, Italian), "," in English; numbers follow the same choice.

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>

namespace tormelle {

class ProtocolRowModel;

/// How a CSV file separates its fields and writes its numbers.
struct CsvFormat {
    QChar separator = QLatin1Char(',');
    QChar decimalMark = QLatin1Char('.');
};

/// The format for a language index (0 German, 1 English, 2 French, 3 Italian) and the setting's text
/// (its first character, when it is one the file can carry: not a letter, figure, quotation mark or
/// line end; else the language's separator).
CsvFormat CsvFormatFor(int languageIndex, QStringView separatorSetting);
/// The format of the present language and setting.
CsvFormat CsvFormatForUser();

/// One field as the file carries it.
QString CsvField(QStringView text, QChar separator);
/// A number as the file carries it: the shortest text that reads back as the same double, with the
/// format's decimal mark; empty for a value that is no number.
QString CsvNumber(double value, const CsvFormat& format);

/// Rows of fields (the first the header row) as a CSV file, written whole or not at all; false with the
/// reason in *error.
bool WriteCsvRows(const QList<QStringList>& rows, const QString& path, const CsvFormat& format, QString* error);

/// The rows of a protocol list (every column, the list's titles as the header row, the rows in the
/// list's order; `rows` chooses some of them, every row when empty). The file is written whole or not
/// at all; false with the reason in *error.
bool WriteProtocolListCsv(const ProtocolRowModel& list, const QList<int>& rows, const QString& path,
                          const CsvFormat& format, QString* error);

/// The values of the protocol files (absolute paths; those below `dataFolder` are named by their path
/// below it): one row per value with the cycle's facts before it, under the results store's names.
/// A file that holds no protocol gets one row with its reason in the column "problem". Written whole or
/// not at all; false with the reason in *error. goOn (when given) is asked before each file with the
/// number of files read: false ends the export with nothing written (it may run on a thread of its own:
/// it touches no window and no process-wide record).
bool WriteProtocolValuesCsv(const QString& dataFolder, const QStringList& files, const QString& path,
                            const CsvFormat& format, QString* error,
                            const std::function<bool(int done)>& goOn = {});

}  // namespace tormelle
