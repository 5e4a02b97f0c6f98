#pragma once
// The seam between the results store and the database that carries it: how a connection is opened,
// the statements of the schema and of each of its versions, the write lock, and what a database error
// means to the store. The store's writer, its search queries and its build speak plain SQL with bound
// values through Qt SQL and ask the engine only for these. Two engines: SQLite (a file in the data
// folder, one line's store; the default) and PostgreSQL (a server that many lines write into, each
// its own rows, through Qt's QPSQL driver).
//
// The schema is kept as numbered SQL files in the program's resources, one folder per engine
// (resources/resultstore/<engine>/0001_….sql, …; see ResultStoreMigrations.h); the tables:
//   store_version  the schema's version (one row; on SQLite its user_version says the same)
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
//   lines          (version 2) one row per line's name: the data folder it is bound to (the folder's
//                  own id, kept in the file "ResultStore.id" in the folder, with its path and computer
//                  for the words) and, on a server, the role whose rows they are. A program whose
//                  line's name is bound to another data folder, or whose rows belong to another role,
//                  writes nothing there (StoreFault::LineBound).
//   cycles, cycle_values, cycle_members, cycle_member_values
//                  (version 3) every protocol as data (CycleAsData): its facts typed, its values by
//                  stable names with units, limits, warning limits and a verdict's word, a group's
//                  members with their verdicts; made, made again and removed with its row in protocols. folders.data_version says which reading of files as data
//                  a folder's rows were made with.
//   cycle_results, cycle_value_list, cycle_member_list, cycle_member_value_list
//                  (version 4) views of them with readable names, for people and reporting tools (the
//                  README documents them; scripts/resultstore-reporting-role.sql makes a role that
//                  reads them alone on a server).
//   (version 5)    retention: on SQLite the folders by their day alone (folders_of_day); on a server
//                  store_drop_months(), which drops the months before the first month every line that
//                  holds rows keeps (store_meta's 'keep_from_month' of each line), each month's tables
//                  together, as the schema's owner.
//
#include "resultstore/ProtocolListedValues.h"

#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>

class QSqlDatabase;

namespace tormelle {

/// The columns of the search's criteria, each with an index of its own: the result, and every criterion
/// but the program number (three characters of a few values) and the group caption (a station criterion
/// of its own kind); the search's statement takes those out of the listed values. Each index costs
/// every row added its upkeep. Every value the search lists is kept besides, all in one column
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

/// The schema version this program writes (its migrations' last number); a store of a newer version is
/// left alone.
inline constexpr int kResultStoreSchemaVersion = 6;
/// The version of the reading of protocol files as data (CycleAsData) that rows are made with: a
/// folder whose rows were made with an older one (0: before the store kept cycles as data) is read
/// again, every file of it. A later reading that gives other values counts it up.
inline constexpr int kCycleDataVersion = 1;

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
    SideFile,     ///< what stands at the name of a file beside the store cannot be used (the detail names it)
    Other,
    // The server's faults.
    HostNotFound,  ///< the server's name is not known
    Refused,       ///< nothing accepts connections at the server's address and port
    NoAnswer,      ///< the server does not answer (in time)
    Password,      ///< the server refused the user's password (or none was found)
    Tls,           ///< the connection's TLS: required but not offered, or refused
    NoRights,      ///< the user lacks a right the store needs
    Lost,          ///< the connection to the server broke
    NoDatabase,    ///< the server has no such database (or no such user)
    // The store's file.
    NotAFile,      ///< a folder, a pipe, a socket, a device or a link loop stands at the file's name
                   ///< (its details: what, as the number of its FileOpenProblem); never opened
    Foreign,       ///< the file is a database of other tables (another program's), not a store
    HostRejected,  ///< the server's host rules (pg_hba.conf) do not let this computer in
    LineBound,     ///< the line's name is bound to another data folder, or its rows to another role
};

/// Which engine carries the store.
enum class StoreEngineKind : int {
    Sqlite = 0,
    Postgres = 1,
};

/// The TLS modes of a server connection, as libpq names them ("prefer" by default).
const QStringList& ResultStoreSslModes();

/// Where the store's server is. The password is never part of it: the connection takes it where the
/// server's other clients take theirs (PGPASSWORD, the password file PGPASSFILE or ~/.pgpass).
struct ResultStoreServer {
    QString host;              ///< name or address (or a folder holding the server's unix socket)
    int port = 5432;
    QString database;
    QString user;              ///< empty: the system user's name (libpq's default)
    QString sslMode = QStringLiteral("prefer");
    int connectTimeoutS = 5;   ///< how long opening a connection may take [s] (libpq's least is 2)
    int statementTimeoutMs = 30000;  ///< how long the server may work on one statement [ms]
    int noAnswerMs = 15000;    ///< how long a statement may go without an answer before the
                               ///< connection is given up (a server that is paused answers nothing) [ms]
};

/// How the store is set up: the data folder it indexes, the engine, this line's name.
struct ResultStoreConfig {
    QString dataFolder;     ///< the protocol files' folder (absolute, no trailing separator)
    StoreEngineKind engine = StoreEngineKind::Sqlite;
    QString databasePath;   ///< SQLite: the database file
    ResultStoreServer server;  ///< PostgreSQL: the server
    QString line;           ///< this line's name; empty: SQLite the one the store was made with, a
                            ///< server the computer's name
    int busyTimeoutMs = 2000;  ///< how long a statement waits for another program's lock
    qint64 maxPages = 0;    ///< SQLite: the most pages the file may take (0: no limit of the store's own)
    int keepMonths = 0;     ///< the months whose rows the store keeps: this month and those before it
                            ///< (0: every month)
};

/// How the store is named to the user: its file, or "<user>@<host>:<port>/<database>".
QString ResultStoreShownName(const ResultStoreConfig& config);

class ResultStoreEngine {
public:
    virtual ~ResultStoreEngine() = default;
    /// The Qt SQL driver's name.
    virtual QString driverName() const = 0;
    /// Sets the connection's database and options before it is opened.
    virtual void configure(QSqlDatabase& db, const ResultStoreConfig& config, int busyTimeoutMs) const = 0;
    /// Statements run on every connection once it is open; they change nothing of the store.
    virtual QStringList sessionStatements(const ResultStoreConfig& config) const = 0;
    /// Statements run on a connection once the store is known to be of this program's schema or
    /// older (or new): those that change the store itself (its journal), which a newer program's store
    /// or another program's database never gets.
    virtual QStringList storeStatements() const = 0;
    /// The statement that begins a write transaction (taking the write lock at once).
    virtual QString beginWrite() const = 0;
    /// The statement, run next, that takes the line's write lock with the line's name as its one bound
    /// value (empty: beginWrite took the lock already).
    virtual QString lineWriteLock() const = 0;
    /// The statements, run after beginWrite, that take the lock under which the schema is made or
    /// changed (empty: beginWrite took it).
    virtual QStringList schemaLock() const = 0;
    /// Whether the rows are kept by month in tables of their own, made as rows of a month come.
    virtual bool monthly() const = 0;
    /// The statements that make the table of a month (yyyymm) where it is missing.
    virtual QStringList monthStatements(int month) const = 0;
    /// The statement that lists the months there are tables of (each row one table's name).
    virtual QString monthsQuery() const = 0;
    /// The columns of a row's key after the folder (the conflict target of an insert).
    virtual QString rowKey() const = 0;
    /// The statement that limits the pages of the store (empty: no such limit).
    virtual QString maxPagesStatement(qint64 pages) const = 0;
    /// The statement whose one value is about how many rows the store holds.
    virtual QString rowEstimateQuery() const = 0;
    /// The mark of a bound value that is an instant, given as UTC's "yyyy-MM-dd HH:mm:ss.zzz" (SQLite
    /// keeps that text; a server its own type).
    virtual QString instantMark() const = 0;
    /// The folder of the resources that holds the engine's migrations (ResultStoreMigrations.h).
    virtual QString migrationsFolder() const = 0;
    /// The statement, run with the migrations in their transaction, that marks the store's version in
    /// the database's own header where the engine has one (empty: none; store_version holds it).
    virtual QString versionStatement(int version) const = 0;
    /// The indexes of the search's criteria (each made only where it is missing), and their removal:
    /// a build that reads many files into a small store adds its rows without them and makes them
    /// afterwards, from the rows in order, many times faster than row by row. Both empty on an
    /// engine that keeps them from the schema on.
    virtual QStringList criteriaIndexes() const = 0;
    virtual QStringList dropCriteriaIndexes() const = 0;
    /// The settings of a connection that writes many rows at once (begin), and back (end).
    virtual QStringList bulkStatements(bool begin) const = 0;
    /// The settings of a connection to a side store that a build fills before it takes the store's
    /// place (begin: nothing of it needs to survive a crash, the build begins anew then), and those that
    /// make it a store like any other before it is put in place (end). Empty on an engine without side
    /// stores.
    virtual QStringList sideBuildStatements(bool begin) const = 0;
    /// An expression (a column or a bound value's mark) as it is compared without regard to case, for
    /// narrowing the search's rows by a criterion's column (itself where the column's collation ignores
    /// case).
    virtual QString caseFolded(const QString& expression) const = 0;
    /// Whether the engine matches the search's patterns as regular expressions ("~", a server) rather
    /// than as GLOB patterns (SQLite); see StorePatternText.
    virtual bool regexPatterns() const = 0;
    /// The function that gives where a text first stands in another (1 the first character, 0 nowhere).
    virtual QString textPositionFunction() const = 0;
    /// What an error means to the store.
    virtual StoreFault classify(const QSqlError& error) const = 0;
    /// Whether the store is a file of its own (it can be checked for, put aside when damaged and made
    /// anew).
    virtual bool isFile() const = 0;
    /// A look at the store's file through a connection just opened: Damaged when the file is shorter
    /// than the database says it is (cut short); None otherwise. (The file is never opened beside the
    /// connection: closing another handle of it would let go of the connection's locks.)
    virtual StoreFault checkFile(QSqlDatabase& db, const ResultStoreConfig& config) const = 0;
    /// Whether the store is one line's own: a store without a line set is the line it was made for.
    /// A server's store holds many lines: a program without a line set is the computer's name, and
    /// each line's name is bound to its data folder (and its rows to a role).
    virtual bool oneLine() const = 0;
    /// The connection's socket while it is open (-1: none, or no socket the store can reach): a
    /// statement that gets no answer is ended by shutting it down.
    virtual qintptr socketOf(QSqlDatabase& db) const = 0;
    /// The most rows one statement of a batch adds or changes (1: one statement a row). A server is
    /// given many at once: each statement costs the program a round trip, where a store in the
    /// program's own process costs it nothing more for one row than for many.
    virtual int rowsAtOnce() const = 0;
};

/// The engine of a kind.
std::unique_ptr<ResultStoreEngine> MakeResultStoreEngine(StoreEngineKind kind);
/// The server engine (ResultStoreServer.cpp).
std::unique_ptr<ResultStoreEngine> MakePostgresEngine();

/// The text of a fault in the current language ("the disk is full", …).
QString StoreFaultText(StoreFault fault);
/// The same with what the fault's details name where they matter to the user (the right the user
/// lacks).
QString StoreFaultWords(StoreFault fault, const QString& detail);

/// What a server's error means to the store, by its SQLSTATE or, for a connection that could not be
/// made, by the words of the client library and the server (shared by the server engine and its
/// connection test).
StoreFault ClassifyServerError(const QString& sqlState, const QString& text, bool connecting);

}  // namespace tormelle
