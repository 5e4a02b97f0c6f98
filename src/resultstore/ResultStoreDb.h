#pragma once
// One connection to the results store, used by one thread: the schema made or brought up to date, and
// the statements of the writer, the folder reads, the build and the search, each prepared once and
// given its values as bound parameters (never in the statement's text). Every failure is kept as a
// StoreFault with the database's own words; nothing here raises.

#include "platform/PlatformFiles.h"
#include "resultstore/CycleAsData.h"
#include "resultstore/ProtocolListedValues.h"
#include "resultstore/ResultStoreEngine.h"
#include "resultstore/ResultStoreMigrations.h"

#include <QDateTime>
#include <QHash>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace tormelle {

/// What a stored row says of its file.
enum class StoredState : uint8_t {
    Protocol = 0,    ///< a protocol head was read
    Damaged = 1,     ///< the file holds no protocol head: listed as damaged
    Unreadable = 2,  ///< the file could not be read: no row, tried again at each search
};

/// One protocol file as the store keeps it.
struct StoredProtocol {
    QString name;
    ProtocolKind kind = ProtocolKind::Cycle;
    int32_t day = 0;
    StoredState state = StoredState::Protocol;
    EntryStamp stamp;  ///< the file's size and times when its row was made
    ListedValues values;
    /// The file as data: stored with the row in cycles, cycle_values, cycle_members and
    /// cycle_member_values, in the same statement's transaction (none: the file could not be read as
    /// data; the row alone is stored).
    std::shared_ptr<const CycleAsData> data;
};

/// Every criterion of one search as one statement tests it on the rows as the lists show them.
struct StoreCriteria {
    /// The results kept: every one, none that begins with "NI" (the good and the unjudged), none that
    /// begins with "IO" (the not good and the unjudged).
    enum class Results : uint8_t { All, NoNotGood, NoGood };
    Results results = Results::All;
    /// A listed value and the list's pattern it must match (well formed; "*" alone needs no entry).
    struct Match {
        ListedValue value;
        QString pattern;
    };
    std::vector<Match> matches;
};

/// How a folder's stamp was taken, and so how far it is trusted.
enum class StampState : uint8_t {
    Settled = 0,  ///< taken by a listing when the folder had been quiet for the settling time: trusted
    Written = 1,  ///< moved on by the writer with a file of its own: trusted while the folder goes on
                  ///< changing, checked once when it has gone quiet
    Listed = 2,   ///< taken by a listing while the folder was changing: a change within the same clock
                  ///< step may be missing, so the folder is read again at the next look
};

/// One leaf folder as the store keeps it.
struct StoredFolder {
    qint64 id = 0;
    QString line;   ///< the line it belongs to (filled where rows of several lines are read)
    QString path;   ///< "<year>/<mmdd>/<leaf>"
    int32_t day = 0;
    EntryStamp stamp;       ///< the folder's stamp when its rows were last made whole (zero: void)
    StampState stampState = StampState::Listed;  ///< how the stamp was taken
    qint64 files = 0;       ///< rows of the folder
    qint64 unreadable = 0;  ///< rows of files that could not be read
    int dataVersion = 0;    ///< the reading of files as data its rows were made with (kCycleDataVersion)
    bool hasStamp() const { return stamp.modified != 0 || stamp.changed != 0; }
};

/// How long a folder's stamp must lie behind the clock before nothing can change within its clock step
/// unseen: a stamp taken sooner is checked once more when the folder has gone quiet [ns].
inline constexpr qint64 kStampSettleNs = 2'000'000'000LL;

struct ValueSeriesQuery;
struct ValueSeriesRow;
class ValueSeries;
struct SeriesChoices;

class ResultStoreDb {
public:
    explicit ResultStoreDb(const ResultStoreEngine& engine);
    ~ResultStoreDb();
    ResultStoreDb(const ResultStoreDb&) = delete;
    ResultStoreDb& operator=(const ResultStoreDb&) = delete;

    /// Opens the connection (on the calling thread, which alone uses it). create: a missing schema is
    /// made and an older one brought up to date by the engine's migrations (in one transaction under
    /// the schema's lock: one that fails leaves the store at its version); otherwise a store without
    /// the schema is no store. The line the store keeps for an empty config line is taken then.
    bool open(const ResultStoreConfig& config, bool create);
    /// What a look at a store finds without changing it.
    struct Probe {
        int schemaVersion = 0;  ///< 0: no schema yet
        QStringList lines;      ///< the lines that have folders there
        QString missingRight;   ///< the first right the user lacks for writing the store (empty: none)
    };
    /// Connects, reads the schema's version, the lines and the rights; false when it cannot connect
    /// or read (see fault()).
    bool probe(const ResultStoreConfig& config, Probe* out);
    void close();
    bool isOpen() const;
    /// A connection kept between uses, looked at before it is used again: whether it still answers
    /// with the schema it was opened with (the month tables read again, as they may have come since).
    bool refresh();
    /// The line whose rows this connection reads and writes.
    const QString& line() const { return line_; }
    /// The fault of the last failure (None after a success), and the database's own words for it.
    StoreFault fault() const { return fault_; }
    const QString& faultText() const { return faultText_; }
    /// The schema version found at open (0: none).
    int schemaVersion() const { return schemaVersion_; }
    /// The migrations this connection makes and brings a store up to, the last one's version its
    /// schema's (by default the engine's, up to kResultStoreSchemaVersion; tests: a store of an older
    /// schema, or a migration that fails). Set before open.
    void setMigrations(std::vector<StoreMigration> migrations);
    int latestVersion() const { return latest_; }
    /// After a failure for a lacking right (NoRights), outside any transaction: the right the user
    /// lacks, asked of the server (the server's words when none can be named); the fault stays. With
    /// `create`, for a store being opened, the right to make its schema counts too.
    QString lackedRightWords(bool create = false);

    /// Begins a write transaction under the line's write lock.
    bool beginWrite();
    bool commit();
    void rollback();
    /// Makes the month tables the days' rows go into where they are missing (before beginWrite: the
    /// tables are made in a transaction of their own). True where the engine keeps no such tables.
    bool prepareDays(const std::vector<int32_t>& days);

    // ---- folders and days ----
    /// The folder of this line by its path; false when the store holds none (or on a failure).
    bool folder(const QString& path, StoredFolder* out);
    /// The folder's row, made (with a void stamp) when the store holds none; its id, 0 on a failure.
    qint64 folderId(const QString& path, int32_t day, StoredFolder* out = nullptr);
    /// The folders of this line whose days lie in the range, by path.
    bool foldersOfDays(int32_t from, int32_t to, QHash<QString, StoredFolder>* out);
    /// Sets a folder's stamp, how it was taken, and its counts (its rows made whole from its files: with
    /// this program's reading of files as data).
    bool setFolderState(qint64 id, const EntryStamp& stamp, StampState state, qint64 files, qint64 unreadable);
    /// Adds to a folder's counts and sets its stamp.
    bool moveFolderState(qint64 id, const EntryStamp& stamp, StampState state, qint64 addFiles, qint64 addUnreadable);
    /// What moveFolderState does to one folder.
    struct FolderMove {
        qint64 id = 0;
        EntryStamp stamp;
        StampState state = StampState::Listed;
        qint64 addFiles = 0;
        qint64 addUnreadable = 0;
    };
    /// moveFolderState for many folders (each id once), as few statements as the engine takes.
    bool moveFolderStates(const std::vector<FolderMove>& moves);
    /// The folders of this line by their paths, those the store holds (false only on a failure).
    bool foldersByPath(const QStringList& paths, QHash<QString, StoredFolder>* out);
    /// Removes a folder and its rows.
    bool removeFolder(qint64 id);
    /// The days of this line in the range that the store covers (every leaf folder held).
    bool coveredDays(int32_t from, int32_t to, std::vector<int32_t>* out);
    bool setDayCovered(int32_t day, qint64 buildRun);
    /// The days of this line that the build of that number has read.
    bool daysOfBuild(qint64 buildRun, std::vector<int32_t>* out);

    // ---- rows ----
    // A row's data (StoredProtocol::data) goes with it: added with the row, replaced with it, removed
    // with it.
    /// Adds a row; false with fault None when a row of that folder and name is there already.
    bool insertRow(qint64 folderId, const StoredProtocol& row);
    /// Adds rows (folder id and row; no two of the same folder and name), as few statements as the
    /// engine takes; added[i] false where a row of that folder and name is there already.
    bool insertRows(const std::vector<std::pair<qint64, const StoredProtocol*>>& rows, std::vector<bool>* added);
    /// insertRows, and the rows that are there already replaced (added[i] false).
    bool putRows(const std::vector<std::pair<qint64, const StoredProtocol*>>& rows, std::vector<bool>* added);
    /// Replaces the row of that folder and name.
    bool updateRow(qint64 folderId, const StoredProtocol& row);
    bool deleteRow(qint64 folderId, const QString& name);
    /// The state and stamp of a stored row (false when there is none).
    bool rowState(qint64 folderId, const QString& name, StoredState* state, EntryStamp* stamp = nullptr);
    /// The rows of a folder with their states and stamps only (no values), by name.
    bool rowStamps(qint64 folderId, QHash<QString, StoredProtocol>* out);
    /// The rows of a folder of one kind with their values, in no particular order.
    bool rowsOfFolder(qint64 folderId, ProtocolKind kind, std::vector<StoredProtocol>* out);
    /// The rows of one kind in the day range that every criterion keeps (and those of damaged files
    /// whatever the criteria), with their folder ids and the stamps their files had when the rows were
    /// made, from one statement with bound values; in no particular order.
    /// With a folder's id: the rows of that folder alone (from and to are not looked at).
    bool searchRows(ProtocolKind kind, int32_t from, int32_t to, const StoreCriteria& criteria,
                    const std::function<void(qint64 folderId, StoredProtocol&& row)>& take, qint64 folderId = 0);
    /// searchRows of one folder, its rows added to out.
    bool searchFolderRows(ProtocolKind kind, const StoreCriteria& criteria, qint64 folderId,
                          std::vector<StoredProtocol>* out);
    /// Whether searchRows over days narrows the rows through a criterion's index (a plain beginning of
    /// a pattern): without, the rows of every folder of the days are read, and reading them folder by
    /// folder lists the first ones sooner.
    static bool searchNarrows(const StoreCriteria& criteria);
    /// Whether the engine's match of a list's pattern (well formed) keeps a value, as searchRows tests
    /// it; false when the statement fails.
    bool patternKeeps(const QString& value, const QString& pattern, bool* keeps);

    /// The most pages the store may take from now on (0: as many as the engine allows).
    bool setMaxPages(qint64 pages);
    /// The indexes of the search's criteria made where they are missing, or removed.
    bool makeCriteriaIndexes();
    bool dropCriteriaIndexes();
    /// The connection set for writing many rows at once, and back.
    void setBulk(bool bulk);
    /// The connection set for filling a side store that nothing reads yet (begin), and made a store
    /// like any other before it is put in place (end); false when the settings could not be made.
    bool setSideBuild(bool begin);
    /// About how many rows the store holds (the highest row number given so far).
    qint64 rowEstimate();

    // ---- what the store keeps about its line ----
    /// Keeps this connection's line as the line the store is made for (what a store of one line
    /// answers to a program that names none).
    bool keepLine();
    QString meta(const QString& name, const QString& defaultValue = QString());
    bool setMeta(const QString& name, const QString& value);

    // ---- the other lines of a store of many ----
    /// Every line that has folders in the store, by name.
    bool lines(QStringList* out);
    /// The folders of a line whose days lie in the range (with their line), by path.
    bool foldersOfLine(const QString& line, int32_t from, int32_t to, QHash<QString, StoredFolder>* out);
    /// The folders of every line whose days lie in the range, by id (with their lines).
    bool foldersOfAllLines(int32_t from, int32_t to, QHash<qint64, StoredFolder>* out);
    /// The folders of those ids whose days lie in the range, by id (with their lines).
    bool foldersOfIds(const std::vector<qint64>& ids, int32_t from, int32_t to, QHash<qint64, StoredFolder>* out);
    /// The days the rows are kept for: false for a day whose month's rows were dropped (a store that
    /// keeps its rows by month); the store answers for no such day.
    bool hasMonth(int32_t day) const;

    // ---- retention ----
    /// The rows of the days before firstDay (yyyymmdd; 0: every day is kept) dropped, never a file.
    /// In a file: the days first (no search takes them as covered any more), then every table's rows
    /// of their folders, at most batchRows rows in a write transaction of its own each (the writer
    /// waits for one batch at most), and the folders. On a server: the first month this line keeps
    /// noted (store_meta's "keep_from_month"), the months before the first month every line that
    /// holds rows keeps dropped together as the schema's owner (store_drop_months), and this line's
    /// folders and days of the months that are gone. stop: asked between batches, true to end early.
    /// *dropped: the rows (file) or months (server) dropped.
    bool dropDaysBefore(int32_t firstDay, int batchRows, const std::function<bool()>& stop, qint64* dropped);
    /// The store's size in bytes (a file: its pages; a server: its tables with their indexes) and its
    /// oldest day that holds rows (0: none).
    bool storeFacts(qint64* bytes, int32_t* oldestDay);

    /// One connection's statement as the watch over a server's statements sees it.
    struct Watch;

    // The readers of the cycles as data for charting (ResultStoreSeries.cpp).
    friend bool ReadValueSeries(ResultStoreDb& db, const ValueSeriesQuery& query, ValueSeries* out);
    friend bool ReadSeriesChoices(ResultStoreDb& db, const QStringList& lines, const QDateTime& fromUtc,
                                  const QDateTime& toUtc, SeriesChoices* out);

private:
    /// The statement of a slot, prepared from makeSql() the first time it is asked for.
    template <typename MakeSql>
    QSqlQuery& prepared(int slot, MakeSql&& makeSql);
    bool run(QSqlQuery& q);
    /// The next row of a statement (watched: a server may send it only now).
    bool next(QSqlQuery& q);
    /// Runs a bound statement that selects days and collects its first column into *out.
    bool collectDays(QSqlQuery& q, std::vector<int32_t>* out);
    bool runQuery(QSqlQuery& q, const QString& sql);
    /// searchRows: each row to take, or added to out.
    bool searchRowsTo(ProtocolKind kind, int32_t from, int32_t to, const StoreCriteria& criteria,
                      const std::function<void(qint64 folderId, StoredProtocol&& row)>* take, qint64 folderId,
                      std::vector<StoredProtocol>* out);
    /// The rows of a statement of folders with their lines (the line after the folder's columns), by id.
    void takeFoldersWithLines(QSqlQuery& q, QHash<qint64, StoredFolder>* out);
    bool beginSchemaWrite();
    /// open() but for the words of a lacking right.
    bool openStore(const ResultStoreConfig& config, bool create);
    /// A store of many lines: the line's name bound to the data folder (made when it is not bound yet
    /// and create), or the program refused (LineBound) where it is another folder's, or its rows
    /// another role's.
    bool bindLine(const ResultStoreConfig& config, bool create);
    bool readMonths();
    /// dropDaysBefore of each engine.
    bool dropFileDaysBefore(int32_t firstDay, int batchRows, const std::function<bool()>& stop, qint64* dropped);
    bool dropServerMonthsBefore(int32_t firstDay, qint64* dropped);
    bool makeMonthHere(int32_t day);
    /// The words that name the right the user lacks (the server's words when none can be named).
    QString missingRight(bool create, const QString& serverWords);
    /// The first right the user lacks for writing the store (empty: none, or it cannot be told).
    QString lackedRight(bool create);
    /// Opens the connection and runs the session's statements (no schema).
    bool connect(const ResultStoreConfig& config);
    /// A folder's stamp and state set, and its counts set or added to.
    bool folderState(bool add, qint64 id, const EntryStamp& stamp, StampState state, qint64 files, qint64 unreadable);
    bool runText(const QString& sql);
    void noteFault(const QSqlError& e);
    bool makeSchema(bool create);
    /// The data rows of a protocol row (cycles, cycle_values, cycle_members, cycle_member_values) added,
    /// or removed.
    bool insertData(qint64 folderId, const StoredProtocol& row);
    /// The data of many rows (each just added) in one statement (an engine that costs a round trip a
    /// statement).
    bool insertDataAtOnce(const std::vector<std::pair<qint64, const StoredProtocol*>>& rows);
    bool deleteData(qint64 folderId, const QString& name);
    /// The number of a value's kind (its name and unit) in a file store, added when it is new; 0 when
    /// the store failed.
    qint64 valueKind(const QString& name, const QString& unit);
    /// A file store's values of a cycle added by the database library's own statement (*done), or
    /// nothing done where the driver's handle is not that library's (*done false); false when the store
    /// failed.
    bool insertValuesDirect(qint64 cycleId, const std::vector<const CycleValue*>& values,
                            const std::vector<qint64>& kinds, bool* done);
    void finishDirectValues();
    /// A cycle's row (of its data) added by the driver's statement, its id read back; or by the
    /// library's own statement in a file store where the driver's handle is that library's (*done).
    bool insertCycle(qint64 folderId, const StoredProtocol& row, qint64* cycleId);
    bool insertCycleDirect(qint64 folderId, const StoredProtocol& row, qint64* cycleId, bool* done);
    QString rowInsertHead() const;
    /// The folders a statement gives (its columns kFolderColumns), by path.
    void takeFolders(QSqlQuery& q, QHash<QString, StoredFolder>* out);
    /// Calls run(first, count) for the items in runs of the engine's rows at once or fewer, each run's
    /// count a power of two (so that a few statement forms serve every batch); false at the first
    /// run that fails. most: the most rows a run (0: as many as the engine takes a statement).
    template <typename Run>
    bool inRuns(size_t items, Run&& run, int most = 0);

    const ResultStoreEngine& engine_;
    std::vector<StoreMigration> migrations_;
    int latest_ = 0;  ///< the last migration's version
    QString connection_;
    /// The connection itself, held while it is open: the application's end removes every connection
    /// the SQL module still knows by name (in a routine of its own that may come before the program's
    /// end has stopped the threads that use theirs), and a connection held by its name alone would be
    /// closed and its driver deleted there, under the thread that uses it.
    QSqlDatabase db_;
    QString line_;
    ResultStoreConfig config_;
    StoreFault fault_ = StoreFault::None;
    QString faultText_;
    int schemaVersion_ = 0;
    bool foreign_ = false;  ///< a file of tables that are not the store's (no schema version among them)
    std::map<int, std::unique_ptr<QSqlQuery>> statements_;
    std::unique_ptr<Watch> watch_;
    std::set<int> months_;  ///< the months (yyyymm) there are tables of
    QHash<QPair<QString, QString>, qint64> valueKinds_;  ///< a file store's kinds of values by name and unit
    bool valueKindsRead_ = false;
    void* directValues_ = nullptr;  ///< the library's statement that adds a value (sqlite3_stmt)
    void* directCycle_ = nullptr;   ///< the library's statement that adds a cycle's row (sqlite3_stmt)
};

}  // namespace tormelle
