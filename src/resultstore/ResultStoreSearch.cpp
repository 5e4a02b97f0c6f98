#include "resultstore/ResultStoreSearch.h"

#include "platform/PlatformFiles.h"
#include "resultstore/ResultStoreFolders.h"
#include "resultstore/modResultStore.h"

#include <QSet>
#include <algorithm>
#include <map>

namespace tormelle {

namespace {

/// Whether a file of the rows changed since its row was made, or is no longer there: one listing of
/// the folder with its files' stamps.
bool FolderRowsChanged(const QString& folder, const std::vector<StoredProtocol>& rows)
{
    std::vector<StampedEntry> entries;
    if (!PlatformListFolderStamped(folder, {QStringLiteral(".qpo"), QStringLiteral(".qpg")}, &entries))
        return true;
    QHash<QString, const EntryStamp*> now;
    now.reserve(static_cast<qsizetype>(entries.size()));
    for (const StampedEntry& e : entries)
        if (e.kind == EntryKind::File)
            now.insert(e.name, &e.stamp);
    for (const StoredProtocol& p : rows) {
        const auto it = now.constFind(p.name);
        if (it == now.cend() || **it != p.stamp)
            return true;
    }
    return false;
}

void SortAsWalked(std::vector<StoredProtocol>* rows)
{
    std::sort(rows->begin(), rows->end(),
              [](const StoredProtocol& a, const StoredProtocol& b) { return ListedNameLess(a.name, b.name); });
}

}  // namespace

ResultStoreSearch::ResultStoreSearch(const QString& root, ProtocolKind kind, int32_t from, int32_t to)
    : kind_(kind)
    , from_(from)
    , to_(to)
{
    ResultStore& store = ResultStore::instance();
    if (!store.answersSearches())
        return;
    // The store helps the walk over its own data folder. A computer with no data folder of its own
    // (an office computer) searches the other lines of a store of many lines from it, whatever folder
    // it walks.
    const bool ownFolder = store.isDataFolder(root);
    if (!ownFolder && (!store.holdsManyLines() || store.hasDataFolder()))
        return;
    lentSession_ = true;
    open(store.openSearchSession(), ownFolder ? store.config().dataFolder : QString());
}

ResultStoreSearch::ResultStoreSearch(const ResultStoreConfig& config, bool ownFolder, ProtocolKind kind, int32_t from,
                                     int32_t to)
    : kind_(kind)
    , from_(from)
    , to_(to)
{
    auto session = std::make_unique<ResultStoreSession>(config, false);
    if (session->usable())
        open(std::move(session), ownFolder ? config.dataFolder : QString());
}

void ResultStoreSearch::open(std::unique_ptr<ResultStoreSession> session, const QString& dataFolder)
{
    if (!session)
        return;
    const bool ownFolder = !dataFolder.isEmpty();
    bool ok = !ownFolder;
    std::vector<int32_t> days;
    if (ownFolder) {
        session->run([&](ResultStoreDb& db, const ResultStoreSession::Between&) {
            ok = db.coveredDays(from_, to_, &days) && db.foldersOfDays(from_, to_, &folders_);
            // A day whose month's rows were dropped is not covered, whatever the store says of it.
            days.erase(std::remove_if(days.begin(), days.end(), [&](int32_t d) { return !db.hasMonth(d); }), days.end());
        });
    }
    if (!ok)
        return;
    covered_.insert(days.begin(), days.end());
    dataFolder_ = dataFolder;
    line_ = session->line();
    session_ = std::move(session);
    usable_ = true;
}

ResultStoreSearch::~ResultStoreSearch()
{
    // The connection serves the next search (one the store lent).
    if (lentSession_)
        ResultStore::instance().searchSessionDone(std::move(session_));
}

qint64 ResultStoreSearch::prepareLeaf(int32_t day, const QString& folderPath)
{
    if (!usable_ || !covers(day))
        return 0;
    EntryStamp now;
    if (!PlatformEntryStamp(StoreFolderPath(dataFolder_, folderPath), &now))
        return 0;
    const auto it = folders_.constFind(folderPath);
    const StoredFolder* stored = it == folders_.cend() ? nullptr : &*it;
    StoredFolder fresh;
    if (FolderNeedsReading(stored, now, PlatformStampClock())) {
        // Changed since its rows were made whole: read again before the store answers for it.
        bool ok = false;
        session_->run(
            [&](ResultStoreDb& db, const ResultStoreSession::Between& between) {
                const FolderReadResult r = ReadFolderAgain(db, dataFolder_, folderPath, day, between);
                ok = r.stored && r.listed && db.folder(folderPath, &fresh);
            },
            between_);
        if (!ok)
            return 0;
        ++read_;
        stored = &fresh;
    }
    files_.insert(stored->id, stored->files);
    leaves_.insert(stored->id, Leaf{folderPath, day});
    if (firstDay_ == 0 || day < firstDay_)
        firstDay_ = day;
    if (day > lastDay_)
        lastDay_ = day;
    ++answered_;
    return stored->id;
}

qint64 ResultStoreSearch::files(qint64 folderId) const { return files_.value(folderId, 0); }

bool ResultStoreSearch::keptRows(ResultStoreDb& db, int32_t from, int32_t to,
                                     const std::function<void(qint64 folderId, StoredProtocol&& row)>& take)
{
    return db.searchRows(kind_, from, to, criteria_, take);
}

bool ResultStoreSearch::folderRows(ResultStoreDb& db, qint64 folderId, std::vector<StoredProtocol>* out)
{
    out->clear();
    // Without criteria set (criteria_ keeps every row then) the rows are tested by the caller.
    return db.searchFolderRows(kind_, criteria_, folderId, out);
}

bool ResultStoreSearch::fetchKept()
{
    fetched_ = true;
    const auto take = [this](qint64 folderId, StoredProtocol&& row) {
        if (files_.contains(folderId))
            kept_[folderId].push_back(std::move(row));
    };
    bool ok = false;
    session_->run([&](ResultStoreDb& db, const ResultStoreSession::Between&) {
        ok = keptRows(db, firstDay_, lastDay_, take);
    });
    if (!ok) {
        fetchFailed_ = true;
        return false;
    }
    for (auto it = kept_.begin(); it != kept_.end(); ++it)
        SortAsWalked(&it.value());
    return true;
}

bool ResultStoreSearch::storedRows(qint64 folderId, std::vector<StoredProtocol>* out)
{
    out->clear();
    if (!usable_)
        return false;
    if (!exact_ || !ResultStoreDb::searchNarrows(criteria_)) {
        // Folder by folder as the search lists them: the rows of the folder the criteria keep.
        bool ok = false;
        session_->run([&](ResultStoreDb& db, const ResultStoreSession::Between&) {
            out->reserve(static_cast<size_t>(files_.value(folderId, 0)));
            ok = folderRows(db, folderId, out);
        });
        return ok;
    }
    if (!fetched_)
        fetchKept();
    if (fetchFailed_)
        return false;
    const auto it = kept_.find(folderId);
    if (it != kept_.end())
        out->swap(it.value());
    return true;
}

bool ResultStoreSearch::rows(qint64 folderId, std::vector<StoredProtocol>* out)
{
    if (!storedRows(folderId, out))
        return false;
    if (filesChanged(folderId, *out))
        return rowsAgain(folderId, out);
    SortAsWalked(out);
    return true;
}

bool ResultStoreSearch::filesChanged(qint64 folderId, const std::vector<StoredProtocol>& rows) const
{
    // Only a folder that holds rows of the result is looked at: one listing with its files' stamps.
    const auto leaf = leaves_.constFind(folderId);
    if (rows.empty() || leaf == leaves_.cend() || dataFolder_.isEmpty())
        return false;
    return FolderRowsChanged(StoreFolderPath(dataFolder_, leaf->path), rows);
}

bool ResultStoreSearch::rowsAgain(qint64 folderId, std::vector<StoredProtocol>* out)
{
    const auto leaf = leaves_.constFind(folderId);
    if (leaf == leaves_.cend())
        return false;
    // A file of the result changed in place or went: the folder's rows are made whole from its files
    // (those whose stamps moved on are read again), and its rows asked for anew.
    bool ok = false;
    session_->run(
        [&](ResultStoreDb& db, const ResultStoreSession::Between& between) {
            const FolderReadResult r = ReadFolderAgain(db, dataFolder_, leaf->path, leaf->day, between);
            ok = r.stored && !r.cancelled;
            if (ok && r.listed)
                ok = folderRows(db, folderId, out);
            else
                out->clear();
        },
        between_);
    if (!ok)
        return false;
    ++refreshed_;
    SortAsWalked(out);
    return true;
}

void ResultStoreSearch::sortAsWalked(std::vector<StoredProtocol>* rows) { SortAsWalked(rows); }

QStringList ResultStoreSearch::otherLines()
{
    QStringList lines;
    if (!usable_ || !session_->threaded())
        return lines;
    session_->run([&](ResultStoreDb& db, const ResultStoreSession::Between&) { db.lines(&lines); });
    lines.removeAll(line_);
    return lines;
}

bool ResultStoreSearch::otherLineRows(const QStringList& lines, const TakeLineRows& take)
{
    if (!usable_ || lines.isEmpty())
        return usable_;
    // With criteria that narrow through an index: one statement for every line at once, and the
    // folders of the rows it keeps alone (a month of many lines holds thousands of folders, and one
    // part serial lies in one). Otherwise: the folders of the lines in the days, and each one's rows
    // (those the criteria keep) read below.
    QHash<qint64, StoredFolder> folders;
    QHash<qint64, std::vector<StoredProtocol>> kept;
    const bool narrowed = exact_ && ResultStoreDb::searchNarrows(criteria_);
    bool ok = false;
    session_->run([&](ResultStoreDb& db, const ResultStoreSession::Between&) {
        if (!narrowed) {
            ok = db.foldersOfAllLines(from_, to_, &folders);
            return;
        }
        ok = keptRows(db, from_, to_, [&](qint64 folderId, StoredProtocol&& row) { kept[folderId].push_back(std::move(row)); });
        if (!ok)
            return;
        std::vector<qint64> ids;
        ids.reserve(static_cast<size_t>(kept.size()));
        for (auto it = kept.cbegin(); it != kept.cend(); ++it)
            ids.push_back(it.key());
        std::sort(ids.begin(), ids.end());
        ok = db.foldersOfIds(ids, from_, to_, &folders);
    });
    if (!ok)
        return false;
    otherFolders_ = static_cast<int>(folders.size());
    // Each line's folders in the walk's order.
    const QSet<QString> wanted(lines.begin(), lines.end());
    std::map<QString, std::vector<const StoredFolder*>> byLine;
    for (auto it = folders.cbegin(); it != folders.cend(); ++it)
        if (wanted.contains(it->line) && it->line != line_)
            byLine[it->line].push_back(&*it);
    for (auto& [line, list] : byLine)
        std::sort(list.begin(), list.end(), [](const StoredFolder* a, const StoredFolder* b) {
            if (a->day != b->day)
                return a->day < b->day;
            return ListedNameLess(a->path, b->path);
        });
    std::vector<StoredProtocol> rows;
    for (const QString& line : lines) {
        const auto it = byLine.find(line);
        if (it == byLine.end())
            continue;
        for (const StoredFolder* f : it->second) {
            rows.clear();
            if (!narrowed) {
                session_->run([&](ResultStoreDb& db, const ResultStoreSession::Between&) {
                    ok = folderRows(db, f->id, &rows);
                });
                if (!ok)
                    return false;
            } else {
                const auto n = kept.find(f->id);
                if (n == kept.end())
                    continue;
                rows.swap(n.value());
            }
            SortAsWalked(&rows);
            if (!take(*f, rows))
                return true;
        }
    }
    return true;
}

}  // namespace tormelle
