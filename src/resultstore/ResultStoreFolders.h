#pragma once
// Making the store's rows of a folder whole from the files: a leaf folder is listed with the stamps of
// its files, files that are new or changed since their rows were made are read (their heads only), rows
// of files gone are removed, and the folder gets the stamp it had before the listing began (so that a
// change made while it was read is seen at the next look). A day is covered when every leaf folder of
// it was made whole so. The writer's catch-up, the search and the build all read folders this way.

#include "platform/PlatformFiles.h"
#include "resultstore/CycleAsData.h"
#include "resultstore/ResultStoreDb.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tormelle {

/// How the store reads a protocol file as data (ReadCycleAsData's form): from fileBytes when they are
/// at hand (a file just written: not read again from the disk), else from the file.
using CycleDataReader = std::function<bool(const QString& dataFolder, const QString& relativePath,
                                           const QByteArray* fileBytes, CycleAsData* out, QString* error)>;
/// Tests: the reader the store uses from now on (empty: ReadCycleAsData). Set while no writer, build
/// or search of the store runs.
void SetCycleDataReader(CycleDataReader reader);
/// A protocol file as data for its row (none when the file cannot be read as data: its row is stored
/// without), from fileBytes when they are at hand (ReadCycleAsDataFromBytes), else from the file at
/// relativePath below dataFolder. Called on any thread.
std::shared_ptr<const CycleAsData> ReadStoredCycleData(const QString& dataFolder, const QString& relativePath,
                                                       const QByteArray* fileBytes = nullptr);

/// What reading a folder again did.
struct FolderReadResult {
    bool listed = false;   ///< the folder could be listed (false: gone or closed; its rows were removed)
    bool stored = false;   ///< the store took the rows (false: see the connection's fault)
    bool cancelled = false;
    qint64 files = 0;      ///< protocol files in the folder
    qint64 headsRead = 0;  ///< files whose heads were read
};

/// The absolute path of a folder below the data folder ("<year>/<mmdd>/<leaf>").
QString StoreFolderPath(const QString& dataFolder, const QString& folderPath);

/// Whether a folder's rows must be made whole before the store answers for it: the store holds no
/// stamp of it, its rows were made with an older reading of files as data (every file is read again), the folder's stamp moved on, its stamp was taken by a listing while the folder was
/// changing (a change within the same clock step may be missing), the writer moved it on and the
/// folder has gone quiet since (what changed within the clock step of the writer's own file is seen
/// now), or files of it could not be read.
bool FolderNeedsReading(const StoredFolder* stored, const EntryStamp& now, qint64 clockNs);

/// Reads a leaf folder again and makes its rows whole (one write transaction). cancelled is asked
/// between runs of files; a cancelled read stores nothing.
FolderReadResult ReadFolderAgain(ResultStoreDb& db, const QString& dataFolder, const QString& folderPath, int32_t day,
                                 const std::function<bool()>& cancelled = {});

/// The leaf folders of a day folder ("<year>/<mmdd>") in the order the search walks them; false when
/// the day folder cannot be listed.
bool ListDayLeaves(const QString& dataFolder, const QString& dayPath, QStringList* leaves);

/// The day folders of the data folder in the range, as "<year>/<mmdd>" with their days, in order.
struct DayFolder {
    int32_t day = 0;
    QString path;
};
std::vector<DayFolder> ListDayFolders(const QString& dataFolder, int32_t from, int32_t to);

/// What covering a day did.
struct DayCoverResult {
    bool covered = false;    ///< every leaf folder is made whole and the day is marked covered
    bool cancelled = false;
    qint64 folders = 0;      ///< leaf folders of the day
    qint64 foldersRead = 0;  ///< of them read again
    qint64 files = 0;
    qint64 headsRead = 0;
};

/// Makes every leaf folder of a day whole and marks the day covered (by buildRun). everyFolder: every
/// leaf folder is read again (the build: a file changed in place gets its row anew); otherwise only
/// those FolderNeedsReading names. Folders the store holds that are no longer there lose their rows.
/// progress (when given) hears of every folder done.
DayCoverResult CoverDay(ResultStoreDb& db, const QString& dataFolder, const DayFolder& day, bool everyFolder,
                        qint64 buildRun, const std::function<bool()>& cancelled = {},
                        const std::function<void(const DayCoverResult&)>& progress = {});

}  // namespace tormelle
