#pragma once
// The seam between the results store and the database that carries it: how a connection is opened,
// the statements of the schema and of each of its versions, the write lock, and what a database error
// means to the store. The store's writer, its search queries and its build speak plain SQL with bound
// values through Qt SQL and ask the engine only for these; SQLite (a file in the data folder) is the
// engine here, and a server engine goes beside it behind the same functions.
//
// The schema (one for every engine; version 1):
//   store_version  the schema's version (one row)
//   store_meta     (line, name, value): what the store keeps about a line (its name, the last day it
//                  stored, the build under way)
//   folders        one row per leaf folder of a line: (line, path) its key, day, the folder's stamp when
//                  its rows were last made whole and how it was taken, its files and the files that
//                  could not be read
//   days           (line, day): the days whose every leaf folder the store holds, and the build that
//                  read them last
//   protocols      one row per protocol file: its folder and name (so the line and the relative path
//                  are its key), kind, day, state (0 a protocol, 1 damaged, 2 could not be read), the
//                  file's size and times, the values of the search's criteria with an index each, and
//                  every value the search lists, cut as the list shows it, in one column

#include "resultstore/ProtocolListedValues.h"

#include <QSqlError>
#include <QString>
#include <QStringList>
#include <memory>

class QSqlDatabase;

namespace tormelle {

/// The columns of the search's criteria, each with an index of its own: the result, and every criterion
/// but the program number (three characters of a few values) and the group caption (a station criterion
/// of its own kind); those are tested on the rows the other criteria and the dates leave. Each index
/// costs every row added its upkeep. Every value the search lists is kept besides, all in one column
/// ("listed"), which is what a search reads of a row.
struct IndexedColumn {
    ListedValue value;
    const char* column;
    bool foldsCase;  ///< compared without regard to case (a pattern's letters match either case)
};
inline constexpr IndexedColumn kIndexedColumns[] = {
    {kValueResult, "result", false},        {kValueComponent, "component", true}, {kValueBatch, "batch", true},
    {kValueIndex, "part_serial", true},     {kValueProgramName, "program_name", true},
    {kValueDevice, "device", true},         {kValueCaption, "caption", true},
};

/// The schema version this program writes; a store of a newer version is left alone.
inline constexpr int kResultStoreSchemaVersion = 1;

/// What keeps a store from being read or written.
enum class StoreFault : int {
    None = 0,
    Busy,         ///< another program holds the store's lock
    ReadOnly,     ///< the store or its folder cannot be written
    Full,         ///< the disk (or the store's size limit) is full
    IoError,      ///< the system failed to read or write
    Damaged,      ///< the store's file is no database or is damaged
    Missing,      ///< the store's file was taken away while the program held it
    NewerSchema,  ///< a newer program's schema
    CannotOpen,   ///< the database cannot be opened at all
    Other,
};

/// Which engine carries the store.
enum class StoreEngineKind : int {
    Sqlite = 0,
};

/// How the store is set up: the data folder it indexes, the engine, this line's name.
struct ResultStoreConfig {
    QString dataFolder;     ///< the protocol files' folder (absolute, no trailing separator)
    StoreEngineKind engine = StoreEngineKind::Sqlite;
    QString databasePath;   ///< SQLite: the database file
    QString line;           ///< this line's name; empty: the one the store was made with
    int busyTimeoutMs = 2000;  ///< how long a statement waits for another program's lock
    qint64 maxPages = 0;    ///< SQLite: the most pages the file may take (0: no limit of the store's own)
};

class ResultStoreEngine {
public:
    virtual ~ResultStoreEngine() = default;
    /// The Qt SQL driver's name.
    virtual QString driverName() const = 0;
    /// Sets the connection's database and options before it is opened.
    virtual void configure(QSqlDatabase& db, const ResultStoreConfig& config, int busyTimeoutMs) const = 0;
    /// Statements run on every connection once it is open.
    virtual QStringList sessionStatements(const ResultStoreConfig& config) const = 0;
    /// The statement that begins a write transaction (taking the write lock at once).
    virtual QString beginWrite() const = 0;
    /// The statements that take the schema from version-1 to version (version 1: the whole schema).
    virtual QStringList schemaSteps(int version) const = 0;
    /// The indexes of the search's criteria (each made only where it is missing), and their removal:
    /// a build that reads many files into a small store adds its rows without them and makes them
    /// afterwards, from the rows in order, many times faster than row by row.
    virtual QStringList criteriaIndexes() const = 0;
    virtual QStringList dropCriteriaIndexes() const = 0;
    /// The settings of a connection that writes many rows at once (begin), and back (end).
    virtual QStringList bulkStatements(bool begin) const = 0;
    /// The column expression compared without regard to case, for narrowing a criterion by its
    /// column (the column itself where its collation ignores case).
    virtual QString caseFoldedColumn(const QString& column) const = 0;
    /// What an error means to the store.
    virtual StoreFault classify(const QSqlError& error) const = 0;
    /// Whether the store is a file of its own (it can be checked for, put aside when damaged and made
    /// anew).
    virtual bool isFile() const = 0;
    /// A look at the store's file through a connection just opened: Damaged when the file is shorter
    /// than the database says it is (cut short); None otherwise. (The file is never opened beside the
    /// connection: closing another handle of it would let go of the connection's locks.)
    virtual StoreFault checkFile(QSqlDatabase& db, const ResultStoreConfig& config) const = 0;
};

/// The engine of a kind.
std::unique_ptr<ResultStoreEngine> MakeResultStoreEngine(StoreEngineKind kind);

/// The text of a fault in the current language ("the disk is full", …).
QString StoreFaultText(StoreFault fault);

}  // namespace tormelle
