#include "resultstore/ResultStoreSearch.h"

#include "platform/PlatformFiles.h"
#include "resultstore/ResultStoreFolders.h"
#include "resultstore/modResultStore.h"

#include <algorithm>

namespace tormelle {

namespace {

void SortAsWalked(std::vector<StoredProtocol>* rows)
{
    std::sort(rows->begin(), rows->end(),
              [](const StoredProtocol& a, const StoredProtocol& b) { return ListedNameLess(a.name, b.name); });
}

}  // namespace

bool LikeLiteralPrefix(const QString& pattern, QString* prefix, bool* whole)
{
    prefix->clear();
    *whole = true;
    for (const QChar c : pattern) {
        const char16_t u = c.unicode();
        if (u == u'*' || u == u'?' || u == u'#' || u == u'[' || u >= 0x80 || u < 0x20) {
            *whole = false;
            break;
        }
        prefix->append(c);
    }
    return *whole || !prefix->isEmpty();
}

StoreNarrowing::Range PrefixRange(const QString& prefix, bool whole)
{
    StoreNarrowing::Range r;
    r.low = prefix;
    r.exact = whole;
    if (!whole && !prefix.isEmpty()) {
        // The first text beyond every text that begins with the prefix in either case.
        QString high = prefix.toLower();
        const char16_t last = high.back().unicode();
        if (last < 0x7E) {
            high.back() = QChar(static_cast<char16_t>(last + 1));
            r.high = high;
        }
    }
    return r;
}

QString StoreColumnOf(ListedValue value)
{
    for (const IndexedColumn& c : kIndexedColumns)
        if (c.value == value)
            return QLatin1String(c.column);
    return QString();
}

ResultStoreSearch::ResultStoreSearch(const QString& root, ProtocolKind kind, int32_t from, int32_t to)
    : kind_(kind)
    , from_(from)
    , to_(to)
{
    ResultStore& store = ResultStore::instance();
    if (!store.answersSearches() || !store.isDataFolder(root))
        return;
    ResultStoreDb* db = store.searchDb();
    if (!db)
        return;
    std::vector<int32_t> days;
    if (!db->coveredDays(from, to, &days) || !db->foldersOfDays(from, to, &folders_))
        return;
    covered_.insert(days.begin(), days.end());
    dataFolder_ = store.config().dataFolder;
    db_ = db;
}

ResultStoreSearch::~ResultStoreSearch() = default;

qint64 ResultStoreSearch::prepareLeaf(int32_t day, const QString& folderPath)
{
    if (!db_ || !covers(day))
        return 0;
    EntryStamp now;
    if (!PlatformEntryStamp(StoreFolderPath(dataFolder_, folderPath), &now))
        return 0;
    const auto it = folders_.constFind(folderPath);
    const StoredFolder* stored = it == folders_.cend() ? nullptr : &*it;
    StoredFolder fresh;
    if (FolderNeedsReading(stored, now, PlatformStampClock())) {
        // Changed since its rows were made whole: read again before the store answers for it.
        const FolderReadResult r = ReadFolderAgain(*db_, dataFolder_, folderPath, day, between_);
        if (!r.stored || !r.listed || !db_->folder(folderPath, &fresh))
            return 0;
        ++read_;
        stored = &fresh;
    }
    files_.insert(stored->id, stored->files);
    if (firstDay_ == 0 || day < firstDay_)
        firstDay_ = day;
    if (day > lastDay_)
        lastDay_ = day;
    ++answered_;
    return stored->id;
}

qint64 ResultStoreSearch::files(qint64 folderId) const { return files_.value(folderId, 0); }

bool ResultStoreSearch::fetchNarrowed()
{
    fetched_ = true;
    const auto take = [this](qint64 folderId, StoredProtocol&& row) {
        if (files_.contains(folderId))
            narrowed_[folderId].push_back(std::move(row));
    };
    // The rows of damaged files are listed whatever the criteria.
    if (!db_->rowsInRange(kind_, firstDay_, lastDay_, QString(), QString(), QString(), false, true, take)) {
        fetchFailed_ = true;
        return false;
    }
    for (const StoreNarrowing::Range& r : narrowing_.ranges) {
        const auto takeIntact = [&](qint64 folderId, StoredProtocol&& row) {
            if (row.state == StoredState::Protocol)
                take(folderId, std::move(row));
        };
        if (!db_->rowsInRange(kind_, firstDay_, lastDay_, narrowing_.column, r.low, r.high, r.exact, false, takeIntact)) {
            fetchFailed_ = true;
            return false;
        }
    }
    for (auto it = narrowed_.begin(); it != narrowed_.end(); ++it)
        SortAsWalked(&it.value());
    return true;
}

bool ResultStoreSearch::rows(qint64 folderId, std::vector<StoredProtocol>* out)
{
    out->clear();
    if (!db_)
        return false;
    if (narrowing_.column.isEmpty()) {
        if (!db_->rowsOfFolder(folderId, kind_, out))
            return false;
        SortAsWalked(out);
        return true;
    }
    if (!fetched_)
        fetchNarrowed();
    if (fetchFailed_)
        return false;
    const auto it = narrowed_.find(folderId);
    if (it != narrowed_.end())
        out->swap(it.value());
    return true;
}

}  // namespace tormelle
