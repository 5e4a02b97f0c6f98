#pragma once
// The store's part in one protocol search. The search walks the year and day folders of its range as
// ever; for a day the store covers it asks the store for the day's leaf folders instead of reading
// their files: a leaf folder whose stamp moved on since its rows were made whole (files added, removed
// or put in place by hand) is read again first, and one that cannot be made whole is walked. The store
// hands the rows of each leaf folder in the order the walk lists its files; with the search's criteria
// it hands exactly the rows they keep (and those of damaged files), found by statements with every
// criterion in them (ResultStoreDb::searchRows): the search lists them untested. Where a criterion
// narrows the rows through its column's index, one statement finds them over the days; otherwise one
// statement a folder gives that folder's rows as the search comes to it.
//
// Freshness without a look at every file: each leaf folder that holds rows of the result is listed once
// with its files' stamps; where a file of those rows changed since its row was made (a file written
// again in place keeps its folder's stamp) or is gone, the folder is read again (its changed files
// only) and its rows are asked for anew.
//
// A store on a server holds the rows of other lines too: the search hands them, line by line and in
// each line in the walk's order, straight from the store (their files lie on other computers). Every
// call to a server runs on the session's thread while the window's events go on.

#include "resultstore/ResultStoreDb.h"
#include "resultstore/ResultStoreSession.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace tormelle {

class ResultStoreSearch {
public:
    /// A search of one kind of files below root (as the search walks it, with or without its trailing
    /// separator) over the days from..to. Usable only where the store is on and root is its data folder.
    ResultStoreSearch(const QString& root, ProtocolKind kind, int32_t from, int32_t to);
    /// The same on any thread, with a connection of its own opened by the settings given
    /// (ResultStore::searchConfig(), taken on the main thread): ownFolder when the search walks the
    /// store's data folder (config.dataFolder), else it reads the other lines alone.
    ResultStoreSearch(const ResultStoreConfig& config, bool ownFolder, ProtocolKind kind, int32_t from, int32_t to);
    ~ResultStoreSearch();
    ResultStoreSearch(const ResultStoreSearch&) = delete;
    ResultStoreSearch& operator=(const ResultStoreSearch&) = delete;

    bool usable() const { return usable_; }
    /// This line's name in the store.
    const QString& line() const { return line_; }
    /// The other lines of a store of many lines (none for a store in a file), by name.
    QStringList otherLines();
    /// One folder of another line with its rows (in the walk's order), as handed out; false from the
    /// taker stops the hand-out.
    using TakeLineRows = std::function<bool(const StoredFolder& folder, std::vector<StoredProtocol>& rows)>;
    /// The rows of the named other lines in the search's days, narrowed as set, line by line (in the
    /// order given) and in each line by folder in the walk's order; false when the store cannot give
    /// them.
    bool otherLineRows(const QStringList& lines, const TakeLineRows& take);
    /// Whether the store covers the day.
    bool covers(int32_t day) const { return covered_.count(day) != 0; }
    /// A leaf folder ("<year>/<mmdd>/<leaf>") of a covered day: made whole when its stamp says so; the
    /// folder's id when the store answers for it, 0 when the search must walk it.
    qint64 prepareLeaf(int32_t day, const QString& folderPath);
    /// The number of protocol files of a prepared folder.
    qint64 files(qint64 folderId) const;
    /// Called between runs of files while a folder is read again (it lets pending messages run);
    /// true when the search is cancelled.
    void setBetween(std::function<bool()> between) { between_ = std::move(between); }
    /// Rows handed out are exactly those every criterion keeps (and those of damaged files), found by
    /// statements with every criterion in them (set before the first rows() call). The rows need no test
    /// of their own then; without criteria every row of a folder is handed out.
    void setCriteria(StoreCriteria criteria)
    {
        criteria_ = std::move(criteria);
        exact_ = true;
    }
    /// Whether the rows handed out are those the criteria keep (setCriteria).
    bool exact() const { return exact_; }
    /// The rows of a prepared folder, in the walk's order of their names, the folder's files looked at
    /// (filesChanged, rowsAgain); false when the store cannot give them (the search walks the folder
    /// then).
    bool rows(qint64 folderId, std::vector<StoredProtocol>* out);
    /// rows() in steps, for a search that looks at the files of one folder while it asks for the next
    /// one's rows: the rows as the store holds them (in no particular order); whether a file of them
    /// changed since its row was made or is gone (one listing of the folder with its files' stamps;
    /// callable on any thread while no other call runs that prepares folders); the folder read again
    /// and its rows anew, in the walk's order.
    bool storedRows(qint64 folderId, std::vector<StoredProtocol>* out);
    bool filesChanged(qint64 folderId, const std::vector<StoredProtocol>& rows) const;
    bool rowsAgain(qint64 folderId, std::vector<StoredProtocol>* out);
    /// Rows in the walk's order of their names.
    static void sortAsWalked(std::vector<StoredProtocol>* rows);
    /// Leaf folders the store answered for, and those it read again first.
    int foldersAnswered() const { return answered_; }
    int foldersRead() const { return read_; }
    /// Folders of other lines the store was asked for by otherLineRows().
    int foldersOfOtherLines() const { return otherFolders_; }
    /// Folders whose rows were made whole again because a file of the result changed or went.
    int foldersRefreshed() const { return refreshed_; }

private:
    void open(std::unique_ptr<ResultStoreSession> session, const QString& dataFolder);
    bool fetchKept();
    /// The rows of one folder (those the criteria keep where they are set), in no particular order.
    bool folderRows(ResultStoreDb& db, qint64 folderId, std::vector<StoredProtocol>* out);
    /// The rows the criteria keep in the days of every line: (folder id, row) to take.
    bool keptRows(ResultStoreDb& db, int32_t from, int32_t to,
                      const std::function<void(qint64 folderId, StoredProtocol&& row)>& take);
    std::unique_ptr<ResultStoreSession> session_;
    bool lentSession_ = false;  ///< the store lent the connection (and takes it back)
    bool usable_ = false;
    QString line_;
    QString dataFolder_;
    ProtocolKind kind_;
    int32_t from_;
    int32_t to_;
    std::set<int32_t> covered_;
    QHash<QString, StoredFolder> folders_;
    QHash<qint64, qint64> files_;  ///< prepared folder id -> files
    struct Leaf {
        QString path;
        int32_t day = 0;
    };
    QHash<qint64, Leaf> leaves_;   ///< prepared folder id -> its path and day
    int32_t firstDay_ = 0;         ///< of the prepared folders
    int32_t lastDay_ = 0;
    StoreCriteria criteria_;
    bool exact_ = false;
    std::function<bool()> between_;
    bool fetched_ = false;
    bool fetchFailed_ = false;
    QHash<qint64, std::vector<StoredProtocol>> kept_;
    int answered_ = 0;
    int read_ = 0;
    int otherFolders_ = 0;
    int refreshed_ = 0;
};

}  // namespace tormelle
