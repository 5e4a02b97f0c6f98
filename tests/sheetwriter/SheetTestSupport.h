#pragma once
// Helpers of the spreadsheet plug-in's tests: a store in memory (with a write budget that makes
// later writes fail), and a reader of the cells of a workbook stream.

#include "sheetwriter/CCompoundFile.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <utility>
#include <vector>

namespace tormelle::test {

/// The store's bytes in memory. After `writeBudget` bytes written (resizes count their growth),
/// every write and resize fails.
class MemoryIo : public CompoundMemoryIo {
public:
    int64_t writeBudget = -1;  ///< -1: no limit
    bool writeAt(int64_t pos, const char* data, int64_t len) override;
    bool resize(int64_t size) override;

private:
    bool spend(int64_t n);
};

/// The bytes of a new store file holding one stream of the given contents.
QByteArray NewStoreFile(const QByteArray& contents, const QString& stream = QStringLiteral("Book"));

/// One record of a workbook stream.
struct BookRecord {
    int64_t position;
    uint16_t number;
    QByteArray body;
};
std::vector<BookRecord> BookRecords(const QByteArray& book);

/// One cell: its record number (LABEL, NUMBER, BLANK), format and value.
struct BookCell {
    uint16_t kind = 0;
    uint16_t xf = 0;
    QByteArray text;     ///< LABEL: the Windows-1252 bytes
    double number = 0;   ///< NUMBER
};
/// The cells of the sheet by (row, column); a later record for the same place wins.
std::map<std::pair<int, int>, BookCell> BookCells(const QByteArray& book);
/// The row limit of the sheet's DIMENSIONS record; -1 without one.
int BookRowLimit(const QByteArray& book);

/// The "Book" stream of a workbook file read through the store; empty when it cannot be read.
QByteArray ReadBookStream(const QString& path);
/// The same from file bytes.
QByteArray ReadBookStreamFromBytes(const QByteArray& fileBytes);

/// Runs /usr/bin/python3 with a script and arguments; the exit code (-1 when it could not run)
/// and the output.
int RunPython(const QString& script, const QStringList& arguments, QByteArray* output);
/// Whether the system's python3 has the given modules.
bool PythonHasModules(const QStringList& modules);

}  // namespace tormelle::test
