#include "resultstore/ResultStoreFolders.h"

#include "settings/modIniSections.h"
#include "toolbox/modJobs.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace tormelle {

namespace {

/// Files whose heads are read together: long enough that the helpers pay, short enough that a cancel
/// is heard soon.
constexpr qsizetype kHeadRun = 512;
/// Pool threads that help reading heads (the reads wait on the system more than they compute).
constexpr int kHeadHelpers = 5;
/// Rows written in one transaction.
constexpr int kRowsPerTransaction = 2000;

QString Joined(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

/// A file to read: its listing entry and what reading it gave.
struct ToRead {
    const StampedEntry* entry = nullptr;
    ProtocolKind kind = ProtocolKind::Cycle;
    bool stored = false;  ///< the store holds a row of its name
    StoredProtocol row;
};

}  // namespace

QString StoreFolderPath(const QString& dataFolder, const QString& folderPath) { return Joined(dataFolder, folderPath); }

bool FolderNeedsReading(const StoredFolder* stored, const EntryStamp& now, qint64 clockNs)
{
    if (!stored || !stored->hasStamp())
        return true;
    if (stored->stamp.modified != now.modified || stored->stamp.changed != now.changed)
        return true;
    if (stored->unreadable > 0)
        return true;
    switch (stored->stampState) {
    case StampState::Settled: return false;
    case StampState::Written: return clockNs - now.latest() > kStampSettleNs;
    case StampState::Listed: break;
    }
    return true;
}

FolderReadResult ReadFolderAgain(ResultStoreDb& db, const QString& dataFolder, const QString& folderPath, int32_t day,
                                 const std::function<bool()>& cancelled)
{
    FolderReadResult result;
    const QString absolute = StoreFolderPath(dataFolder, folderPath);
    std::vector<StampedEntry> entries;
    EntryStamp folderStamp;
    result.listed = PlatformListFolderStamped(absolute, {QStringLiteral(".qpo"), QStringLiteral(".qpg")}, &entries,
                                              &folderStamp);
    const qint64 clock = PlatformStampClock();
    StoredFolder stored;
    const bool known = db.folder(folderPath, &stored);
    if (db.fault() != StoreFault::None)
        return result;
    if (!result.listed) {
        // Gone, or no longer readable: the search finds nothing there either.
        if (!known) {
            result.stored = true;
            return result;
        }
        if (!db.beginWrite())
            return result;
        if (!db.removeFolder(stored.id) || !db.commit()) {
            db.rollback();
            return result;
        }
        result.stored = true;
        return result;
    }
    QHash<QString, StoredProtocol> rows;
    if (known && !db.rowStamps(stored.id, &rows))
        return result;

    std::vector<ToRead> toRead;
    QSet<QString> present;
    for (const StampedEntry& e : entries) {
        ProtocolKind kind;
        if (e.kind != EntryKind::File || !ProtocolKindOfName(e.name, &kind))
            continue;
        ++result.files;
        present.insert(e.name);
        const auto it = rows.constFind(e.name);
        if (it != rows.cend() && it->stamp == e.stamp && it->state != StoredState::Unreadable && it->kind == kind)
            continue;
        ToRead r;
        r.entry = &e;
        r.kind = kind;
        r.stored = it != rows.cend();
        toRead.push_back(std::move(r));
    }
    // The heads, a run at a time, by this thread and a few helpers.
    for (size_t first = 0; first < toRead.size(); first += kHeadRun) {
        if (cancelled && cancelled()) {
            result.cancelled = true;
            return result;
        }
        const qsizetype n = std::min<qsizetype>(kHeadRun, static_cast<qsizetype>(toRead.size() - first));
        RunJobsConcurrently(
            n,
            [&](qsizetype k) {
                ToRead& r = toRead[first + static_cast<size_t>(k)];
                const IniSections head = IniReadSections(Joined(absolute, r.entry->name), ListedSections(r.kind),
                                                         ListedKeys(r.kind));
                StoredProtocol& row = r.row;
                row.name = r.entry->name;
                row.kind = r.kind;
                row.day = day;
                row.stamp = r.entry->stamp;
                if (!head.read)
                    row.state = StoredState::Unreadable;
                else if (HeadIsDamaged(head))
                    row.state = StoredState::Damaged;
                else
                    row.values = ReadListedValues(head, r.kind);
            },
            kHeadHelpers);
        result.headsRead += n;
    }

    // Written in runs of rows, each in a transaction of its own, so that the writer of the measurement's
    // rows never waits long for the lock; the folder's stamp goes with the last run.
    if (!db.beginWrite())
        return result;
    const auto fail = [&] {
        db.rollback();
        return result;
    };
    int inRun = 0;
    const auto nextRun = [&]() -> bool {
        if (++inRun < kRowsPerTransaction)
            return true;
        inRun = 0;
        return db.commit() && db.beginWrite();
    };
    const qint64 id = known ? stored.id : db.folderId(folderPath, day);
    if (id == 0)
        return fail();
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        if (!present.contains(it.key()) && (!db.deleteRow(id, it.key()) || !nextRun()))
            return fail();
    qint64 unreadable = 0;
    for (const ToRead& r : toRead) {
        if (r.row.state == StoredState::Unreadable)
            ++unreadable;
        if (r.stored) {
            if (!db.updateRow(id, r.row))
                return fail();
        } else if (!db.insertRow(id, r.row)) {
            if (db.fault() != StoreFault::None || !db.updateRow(id, r.row))
                return fail();
        }
        if (!nextRun())
            return fail();
    }
    const StampState state = clock - folderStamp.latest() > kStampSettleNs ? StampState::Settled : StampState::Listed;
    if (!db.setFolderState(id, folderStamp, state, result.files, unreadable) || !db.commit())
        return fail();
    result.stored = true;
    return result;
}

bool ListDayLeaves(const QString& dataFolder, const QString& dayPath, QStringList* leaves)
{
    leaves->clear();
    std::vector<FolderEntry> entries;
    if (!PlatformListFolder(Joined(dataFolder, dayPath), &entries))
        return false;
    std::vector<QString> names;
    for (const FolderEntry& e : entries)
        if (e.kind == EntryKind::Folder && IsLeafFolderName(e.name))
            names.push_back(e.name);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return ListedNameLess(a, b); });
    for (QString& n : names)
        leaves->append(std::move(n));
    return true;
}

std::vector<DayFolder> ListDayFolders(const QString& dataFolder, int32_t from, int32_t to)
{
    std::vector<DayFolder> days;
    std::vector<FolderEntry> years;
    if (!PlatformListFolder(dataFolder, &years))
        return days;
    for (const FolderEntry& y : years) {
        if (y.kind != EntryKind::Folder || !IsYearFolderName(y.name))
            continue;
        const int year = y.name.toInt();
        if (year < from / 10000 || year > to / 10000)
            continue;
        std::vector<FolderEntry> entries;
        if (!PlatformListFolder(Joined(dataFolder, y.name), &entries))
            continue;
        for (const FolderEntry& d : entries) {
            if (d.kind != EntryKind::Folder)
                continue;
            const int32_t day = DayOfFolderName(year, d.name);
            if (day != 0 && day >= from && day <= to)
                days.push_back({day, y.name + QLatin1Char('/') + d.name});
        }
    }
    std::sort(days.begin(), days.end(), [](const DayFolder& a, const DayFolder& b) { return a.day < b.day; });
    return days;
}

DayCoverResult CoverDay(ResultStoreDb& db, const QString& dataFolder, const DayFolder& day, bool everyFolder,
                        qint64 buildRun, const std::function<bool()>& cancelled,
                        const std::function<void(const DayCoverResult&)>& progress)
{
    DayCoverResult result;
    QStringList leaves;
    const bool listed = ListDayLeaves(dataFolder, day.path, &leaves);
    QHash<QString, StoredFolder> stored;
    if (!db.foldersOfDays(day.day, day.day, &stored))
        return result;
    result.folders = leaves.size();
    for (const QString& leaf : leaves) {
        if (cancelled && cancelled()) {
            result.cancelled = true;
            return result;
        }
        const QString path = day.path + QLatin1Char('/') + leaf;
        const auto it = stored.constFind(path);
        bool read = everyFolder;
        if (!read) {
            EntryStamp now;
            read = !PlatformEntryStamp(StoreFolderPath(dataFolder, path), &now)
                   || FolderNeedsReading(it == stored.cend() ? nullptr : &*it, now, PlatformStampClock());
            if (!read && it != stored.cend())
                result.files += it->files;
        }
        if (read) {
            const FolderReadResult r = ReadFolderAgain(db, dataFolder, path, day.day, cancelled);
            if (r.cancelled) {
                result.cancelled = true;
                return result;
            }
            if (!r.stored)
                return result;
            ++result.foldersRead;
            result.files += r.files;
            result.headsRead += r.headsRead;
        }
        stored.remove(path);
        if (progress)
            progress(result);
    }
    // Folders the store holds that the day no longer has (or a day folder gone).
    if (!stored.isEmpty() || !listed) {
        if (!db.beginWrite())
            return result;
        for (const StoredFolder& f : stored) {
            if (!db.removeFolder(f.id)) {
                db.rollback();
                return result;
            }
        }
        if (!db.commit()) {
            db.rollback();
            return result;
        }
    }
    if (!db.setDayCovered(day.day, buildRun))
        return result;
    result.covered = true;
    return result;
}

}  // namespace tormelle
