#include "resultstore/ResultStoreFolders.h"

#include "settings/modIniSections.h"
#include "toolbox/modJobs.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <future>
#include <memory>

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

namespace {

CycleDataReader& ReaderInUse()
{
    static CycleDataReader reader;
    return reader;
}

}  // namespace

void SetCycleDataReader(CycleDataReader reader) { ReaderInUse() = std::move(reader); }

std::shared_ptr<const CycleAsData> ReadStoredCycleData(const QString& dataFolder, const QString& relativePath,
                                                       const QByteArray* fileBytes)
{
    auto data = std::make_shared<CycleAsData>();
    QString error;
    const CycleDataReader& reader = ReaderInUse();
    const bool read = reader      ? reader(dataFolder, relativePath, fileBytes, data.get(), &error)
                      : fileBytes ? ReadCycleAsDataFromBytes(*fileBytes, relativePath, data.get(), &error)
                                  : ReadCycleAsData(dataFolder, relativePath, data.get(), &error);
    if (!read)
        return nullptr;
    return data;
}

bool FolderNeedsReading(const StoredFolder* stored, const EntryStamp& now, qint64 clockNs)
{
    if (!stored || !stored->hasStamp() || stored->dataVersion < kCycleDataVersion)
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

namespace {

/// A folder being read again: what the store held of it, its listing, and the files to read with what
/// reading them gave. Made and stored on the connection's thread; the heads may be read on another.
struct FolderRead {
    QString dataFolder;
    QString path;
    QString absolute;
    int32_t day = 0;
    bool known = false;
    StoredFolder stored;
    EntryStamp folderStamp;
    qint64 clock = 0;
    std::vector<StampedEntry> entries;
    QHash<QString, StoredProtocol> rows;
    QSet<QString> present;
    std::vector<ToRead> toRead;
    FolderReadResult result;
};

/// What the store holds of the folder (on the connection's thread): false on a failure of the
/// connection.
bool PrepareFolderRead(ResultStoreDb& db, const QString& dataFolder, const QString& folderPath, int32_t day,
                       FolderRead* f)
{
    f->dataFolder = dataFolder;
    f->path = folderPath;
    f->day = day;
    f->absolute = StoreFolderPath(dataFolder, folderPath);
    f->known = db.folder(folderPath, &f->stored);
    if (db.fault() != StoreFault::None)
        return false;
    return !f->known || db.rowStamps(f->stored.id, &f->rows);
}

/// The folder's listing after what the store holds of it was read (no connection: on any thread),
/// and the files of it to read: those new or changed since their rows were made. Listed after the
/// store was asked, a file written meanwhile is read, never taken for one gone.
void ListFolderRead(FolderRead* f)
{
    f->result.listed = PlatformListFolderStamped(f->absolute, {QStringLiteral(".qpo"), QStringLiteral(".qpg")},
                                                 &f->entries, &f->folderStamp);
    f->clock = PlatformStampClock();
    if (!f->result.listed)
        return;
    // Rows made with an older reading of files as data: every file is read again.
    const bool everyFile = f->known && f->stored.dataVersion < kCycleDataVersion;
    for (const StampedEntry& e : f->entries) {
        ProtocolKind kind;
        if (e.kind != EntryKind::File || !ProtocolKindOfName(e.name, &kind))
            continue;
        ++f->result.files;
        f->present.insert(e.name);
        const auto it = f->rows.constFind(e.name);
        if (!everyFile && it != f->rows.cend() && it->stamp == e.stamp && it->state != StoredState::Unreadable
            && it->kind == kind)
            continue;
        ToRead r;
        r.entry = &e;
        r.kind = kind;
        r.stored = it != f->rows.cend();
        f->toRead.push_back(std::move(r));
    }
}

/// The heads of the files to read (and each file as data, from the same bytes), a run at a time, by
/// this thread and a few helpers (no connection).
void ReadFolderHeads(FolderRead* f, const std::function<bool()>& cancelled)
{
    // The folder is opened once: each file is opened by its name in it, not by its whole path.
    ReadOnlyFolder folder;
    const bool opened = folder.open(f->absolute);
    for (size_t first = 0; first < f->toRead.size(); first += kHeadRun) {
        if (cancelled && cancelled()) {
            f->result.cancelled = true;
            return;
        }
        const qsizetype n = std::min<qsizetype>(kHeadRun, static_cast<qsizetype>(f->toRead.size() - first));
        RunJobsConcurrently(
            n,
            [&](qsizetype k) {
                ToRead& r = f->toRead[first + static_cast<size_t>(k)];
                // Each file is read once: its head and its data are taken from the same bytes.
                ReadOnlyFile file;
                QByteArray bytes;
                const bool read = (opened ? file.open(folder, r.entry->name)
                                          : file.open(Joined(f->absolute, r.entry->name)))
                                  && file.readAll(&bytes);
                file.close();
                const IniSections head = read ? IniReadSectionsFromBytes({bytes}, ListedSections(r.kind), ListedKeys(r.kind))
                                              : IniSections();
                StoredProtocol& row = r.row;
                row.name = r.entry->name;
                row.kind = r.kind;
                row.day = f->day;
                row.stamp = r.entry->stamp;
                if (!read || !head.read)
                    row.state = StoredState::Unreadable;
                else if (HeadIsDamaged(head))
                    row.state = StoredState::Damaged;
                else {
                    row.values = ReadListedValues(head, r.kind);
                    row.data = ReadStoredCycleData(f->dataFolder, Joined(f->path, row.name), &bytes);
                }
            },
            kHeadHelpers);
        f->result.headsRead += n;
    }
}

/// The folder's rows made whole from what was read (the folder's stamp with the last run of rows).
void StoreFolderRead(ResultStoreDb& db, FolderRead* f)
{
    FolderReadResult& result = f->result;
    if (result.cancelled)
        return;
    if (!result.listed) {
        // Gone, or no longer readable: the search finds nothing there either.
        if (f->known && (!db.beginWrite() || !db.removeFolder(f->stored.id) || !db.commit())) {
            db.rollback();
            return;
        }
        result.stored = true;
        return;
    }
    // Written in runs of rows, each in a transaction of its own, so that the writer of the measurement's
    // rows never waits long for the lock.
    if ((!f->toRead.empty() && !db.prepareDays({f->day})) || !db.beginWrite())
        return;
    const qint64 id = f->known ? f->stored.id : db.folderId(f->path, f->day);
    // The rows the store lacks are added many at once (as the engine takes them) before each commit;
    // one that is there after all is replaced.
    std::vector<std::pair<qint64, const StoredProtocol*>> adds;
    const auto addWaiting = [&]() -> bool {
        if (adds.empty())
            return true;
        std::vector<bool> added;
        if (!db.putRows(adds, &added))
            return false;
        adds.clear();
        return true;
    };
    int inRun = 0;
    const auto nextRun = [&]() -> bool {
        if (++inRun < kRowsPerTransaction)
            return true;
        inRun = 0;
        return addWaiting() && db.commit() && db.beginWrite();
    };
    bool ok = id != 0;
    for (auto it = f->rows.cbegin(); ok && it != f->rows.cend(); ++it)
        if (!f->present.contains(it.key()))
            ok = db.deleteRow(id, it.key()) && nextRun();
    qint64 unreadable = 0;
    for (const ToRead& r : f->toRead) {
        if (!ok)
            break;
        if (r.row.state == StoredState::Unreadable)
            ++unreadable;
        if (r.stored)
            ok = db.updateRow(id, r.row);
        else
            adds.emplace_back(id, &r.row);
        ok = ok && nextRun();
    }
    ok = ok && addWaiting();
    const StampState state =
        f->clock - f->folderStamp.latest() > kStampSettleNs ? StampState::Settled : StampState::Listed;
    if (!ok || !db.setFolderState(id, f->folderStamp, state, result.files, unreadable) || !db.commit()) {
        db.rollback();
        return;
    }
    result.stored = true;
}

}  // namespace

FolderReadResult ReadFolderAgain(ResultStoreDb& db, const QString& dataFolder, const QString& folderPath, int32_t day,
                                 const std::function<bool()>& cancelled)
{
    FolderRead f;
    if (!PrepareFolderRead(db, dataFolder, folderPath, day, &f))
        return f.result;
    ListFolderRead(&f);
    ReadFolderHeads(&f, cancelled);
    StoreFolderRead(db, &f);
    return f.result;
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
    // A folder is listed and its heads are read on a thread of their own (with helpers) while the
    // folder before it is stored: the reads and the writes of the store overlap.
    struct Pending {
        std::unique_ptr<FolderRead> read;
        std::future<void> heads;
        void wait()
        {
            if (heads.valid())
                heads.wait();
        }
    };
    Pending reading;
    const auto storePending = [&](Pending& p) -> bool {
        if (!p.read)
            return true;
        p.wait();
        if (p.read->result.cancelled) {
            result.cancelled = true;
            return false;
        }
        StoreFolderRead(db, p.read.get());
        if (!p.read->result.stored)
            return false;
        ++result.foldersRead;
        result.files += p.read->result.files;
        result.headsRead += p.read->result.headsRead;
        p.read.reset();
        if (progress)
            progress(result);
        return true;
    };
    for (const QString& leaf : leaves) {
        if (cancelled && cancelled()) {
            reading.wait();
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
        stored.remove(path);
        if (!read)
            continue;
        Pending next;
        next.read = std::make_unique<FolderRead>();
        if (!PrepareFolderRead(db, dataFolder, path, day.day, next.read.get())) {
            reading.wait();
            return result;
        }
        next.heads = std::async(std::launch::async, [r = next.read.get(), &cancelled] {
            ListFolderRead(r);
            ReadFolderHeads(r, cancelled);
        });
        std::swap(reading, next);
        if (!storePending(next)) {
            reading.wait();
            return result;
        }
    }
    if (!storePending(reading))
        return result;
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
