#include "resultstore/ResultStoreWriter.h"

#include "platform/PlatformFiles.h"
#include "platform/PlatformSystem.h"
#include "resultstore/CycleAsData.h"
#include "resultstore/ProtocolListedValues.h"
#include "resultstore/ResultStoreBuild.h"
#include "resultstore/ResultStoreDb.h"
#include "resultstore/ResultStoreFolders.h"
#include "settings/modIniSections.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <chrono>
#include <map>
#include <memory>
#include <set>

namespace tormelle {

namespace {

using Clock = std::chrono::steady_clock;

qint64 NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

int32_t Today()
{
    const QDate d = QDate::currentDate();
    return d.year() * 10000 + d.month() * 100 + d.day();
}

/// The day before a yyyymmdd day number.
int32_t DayBefore(int32_t day)
{
    const QDate d = QDate(day / 10000, day / 100 % 100, day % 100).addDays(-1);
    return d.year() * 10000 + d.month() * 100 + d.day();
}

const QString kLastDay = QStringLiteral("last_day");
const QString kProbe = QStringLiteral("probe");

/// How often the writer looks whether its store file is still there, and passes over the folders
/// whose stamps have not settled yet [ms].
constexpr int kFileLookMs = 1000;
constexpr int kSettlePassMs = 3000;
/// A folder whose stamp was voided is read again once it has been left alone this long [ms].
constexpr int kDirtyDelayMs = 500;

}  // namespace

struct ResultStoreWriter::State {
    ResultStoreConfig config;
    ResultStoreEvents events;
    std::unique_ptr<ResultStoreEngine> engine;

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::vector<WrittenProtocol> queue;
    QSet<QString> droppedFolders;  ///< absolute folders of files dropped because the queue was full
    qint64 firstQueuedAt = 0;
    bool stopping = false;
    qint64 stopDeadline = 0;
    bool paused = false;
    int retryMs = kRetryMs;
    int throttleMs = 0;
    int batchMs = kBatchMs;
    StoreFault fault = StoreFault::None;
    bool working = false;      ///< a batch or a folder read is under way
    bool background = false;   ///< folders wait to be read again (dirty, days to cover)
    QString line;
    /// Work to run while the store is closed (whileClosed), and its result once it ran.
    const std::function<bool()>* closedWork = nullptr;
    bool closedRan = false;
    bool closedResult = false;
    bool running = false;      ///< the thread runs and takes work
};

namespace {

/// What the writer's thread keeps for itself.
struct Local {
    bool open = false;
    bool awaitingFolder = false;  ///< the data folder is not there yet: opened once it is
    bool told = false;         ///< the user was told of the outage under way (until its catch-up is done)
    qint64 maxPages = 0;  ///< the page limit in force on the connection
    bool outage = false;
    bool recovering = false;   ///< an outage ended: "recovered" is told once its catch-up is done
    qint64 nextRetry = 0;
    qint64 nextFileLook = 0;
    qint64 nextSettlePass = 0;
    int32_t lastDay = 0;
    std::set<int32_t> covered;        ///< days the store covers (of those the writer looked at)
    std::set<int32_t> daysToCover;    ///< days to catch up
    std::map<QString, int32_t> dirty;          ///< folders to read again (path -> day)
    std::map<QString, qint64> dirtySince;      ///< when each was last voided [ms]
    std::map<QString, int32_t> unsettled;      ///< folders whose stamps were moved on by the writer
};

}  // namespace

ResultStoreWriter::ResultStoreWriter(const ResultStoreConfig& config, ResultStoreEvents events)
    : s_(std::make_unique<State>())
{
    s_->config = config;
    s_->events = std::move(events);
    s_->engine = MakeResultStoreEngine(config.engine);
}

ResultStoreWriter::~ResultStoreWriter() { stop(0); }

void ResultStoreWriter::start()
{
    if (thread_.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(s_->mutex);
        s_->stopping = false;
        s_->background = true;
    }
    thread_ = std::thread([this] { run(); });
}

void ResultStoreWriter::stop(int flushMs)
{
    if (!thread_.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(s_->mutex);
        s_->stopping = true;
        s_->paused = false;
        s_->stopDeadline = NowMs() + flushMs;
    }
    s_->wake.notify_all();
    thread_.join();
}

void ResultStoreWriter::add(WrittenProtocol&& file)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(s_->mutex);
        if (s_->queue.size() >= kQueueMost) {
            s_->droppedFolders.insert(QFileInfo(file.path).path());
            filesDropped_.fetch_add(1);
            return;
        }
        // The writer is woken for the first file of a batch and for a full one, not for each file: it
        // waits out the batch's time by itself.
        wake = s_->queue.empty();
        if (wake)
            s_->firstQueuedAt = NowMs();
        s_->queue.push_back(std::move(file));
        wake = wake || s_->queue.size() == kBatchMost;
    }
    if (wake)
        s_->wake.notify_all();
}

bool ResultStoreWriter::whileClosed(const std::function<bool()>& work)
{
    std::unique_lock<std::mutex> lock(s_->mutex);
    if (!s_->running || s_->stopping || s_->closedWork)
        return false;
    s_->closedWork = &work;
    s_->closedRan = false;
    s_->wake.notify_all();
    s_->wake.wait(lock, [&] { return s_->closedRan || !s_->running; });
    const bool ran = s_->closedRan;
    s_->closedWork = nullptr;
    s_->closedRan = false;
    return ran && s_->closedResult;
}

bool ResultStoreWriter::idle() const
{
    std::lock_guard<std::mutex> lock(s_->mutex);
    return s_->queue.empty() && s_->droppedFolders.isEmpty() && !s_->working && !s_->background
           && s_->fault == StoreFault::None;
}

StoreFault ResultStoreWriter::fault() const
{
    std::lock_guard<std::mutex> lock(s_->mutex);
    return s_->fault;
}

QString ResultStoreWriter::line() const
{
    std::lock_guard<std::mutex> lock(s_->mutex);
    return s_->line;
}

void ResultStoreWriter::setRetryMs(int ms)
{
    {
        std::lock_guard<std::mutex> lock(s_->mutex);
        s_->retryMs = ms;
    }
    s_->wake.notify_all();
}

void ResultStoreWriter::setBatchMs(int ms)
{
    {
        std::lock_guard<std::mutex> lock(s_->mutex);
        s_->batchMs = ms;
    }
    s_->wake.notify_all();
}

void ResultStoreWriter::setThrottleMs(int ms)
{
    std::lock_guard<std::mutex> lock(s_->mutex);
    s_->throttleMs = ms;
}

void ResultStoreWriter::setMaxPages(qint64 pages)
{
    std::lock_guard<std::mutex> lock(s_->mutex);
    s_->config.maxPages = pages;
}

void ResultStoreWriter::setPaused(bool paused)
{
    {
        std::lock_guard<std::mutex> lock(s_->mutex);
        s_->paused = paused;
    }
    s_->wake.notify_all();
}

namespace {

/// The writer's work on its thread.
class WriterWork {
public:
    WriterWork(ResultStoreWriter::State& s, std::atomic<qint64>& rows, std::atomic<qint64>& dropped,
               std::atomic<qint64>& batches, std::atomic<qint64>& tries)
        : s_(s)
        , db_(*s.engine)
        , rows_(rows)
        , dropped_(dropped)
        , batches_(batches)
        , tries_(tries)
    {
    }

    void openStore();
    void writeBatch(std::vector<WrittenProtocol>& batch);
    void drop(std::vector<WrittenProtocol>& batch);
    void dropFolders(const QSet<QString>& folders);
    /// One piece of the work besides batches; false when there was none.
    bool backgroundStep();
    bool backgroundPending() const
    {
        return !l_.dirty.empty() || !l_.daysToCover.empty() || l_.recovering;
    }
    void retryIfDue();
    /// Looks whether the store's file still stands at its name (every kFileLookMs, batches or not):
    /// one taken away is made anew, a thing put in its place is an outage that names it.
    void lookAtFile();
    bool outage() const { return l_.outage; }
    qint64 nextWakeMs() const;
    void close() { db_.close(); }

private:
    bool relativePlace(const QString& path, ProtocolPlace* place) const;
    void fail(StoreFault fault, const QString& detail);
    void setFault(StoreFault fault)
    {
        std::lock_guard<std::mutex> lock(s_.mutex);
        s_.fault = fault;
    }
    void makeAnew(StoreFault fault);
    /// After a failure of the connection: a damaged store (or another program's database in its
    /// place) is made anew, any other fault is an outage.
    void failed()
    {
        const StoreFault f = db_.fault();
        if (f == StoreFault::Damaged || f == StoreFault::Foreign) {
            makeAnew(f);
        } else if (f == StoreFault::NoRights && db_.isOpen()) {
            // The right the user lacks by name, never the server's raw words (asked outside the
            // transaction that failed).
            db_.rollback();
            // A store being opened makes its schema where it has none: the right to create counts too.
            fail(f, db_.lackedRightWords(!l_.open));
        } else {
            fail(f, db_.faultText());
        }
    }
    void afterOpen();
    void noteDay(int32_t day);

public:
    /// Runs work with the connection closed, then opens the store at its name again and catches up.
    bool runClosed(const std::function<bool()>& work);

private:

    ResultStoreWriter::State& s_;
    const QString root_ = QDir::fromNativeSeparators(s_.config.dataFolder);  ///< the data folder with "/"
    bool everOpen_ = false;  ///< the store was open in this run: a file missing since was taken away
    ResultStoreDb db_;
    std::atomic<qint64>& rows_;
    std::atomic<qint64>& dropped_;
    std::atomic<qint64>& batches_;
    std::atomic<qint64>& tries_;
    Local l_;
};

bool WriterWork::relativePlace(const QString& path, ProtocolPlace* place) const
{
    const QString& root = root_;
    const QString file = QDir::fromNativeSeparators(path);
    const Qt::CaseSensitivity cs = PlatformPathsIgnoreCase() ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (root.isEmpty() || file.size() <= root.size() + 1 || !file.startsWith(root, cs)
        || file.at(root.size()) != QLatin1Char('/'))
        return false;
    return ProtocolPlaceOf(QStringView(file).mid(root.size() + 1), place);
}

void WriterWork::afterOpen()
{
    l_.open = true;
    everOpen_ = true;
    // Indexes a build left out when the program ended before it made them.
    db_.makeCriteriaIndexes();
    {
        std::lock_guard<std::mutex> lock(s_.mutex);
        s_.line = db_.line();
        l_.maxPages = s_.config.maxPages;
    }
    const int32_t today = Today();
    l_.lastDay = db_.meta(kLastDay).toInt();
    std::vector<int32_t> covered;
    db_.coveredDays(0, 99991231, &covered);
    l_.covered = std::set<int32_t>(covered.begin(), covered.end());
    // The days since the last day stored (today alone for a new store): what was written meanwhile,
    // and what a batch lost when the program ended before its commit, is read from the files.
    const int32_t first = l_.lastDay > 0 && l_.lastDay <= today ? l_.lastDay : today;
    for (int32_t d = today; d >= first; d = DayBefore(d))
        l_.daysToCover.insert(d);
}

void WriterWork::openStore()
{
    ResultStoreConfig config;
    {
        std::lock_guard<std::mutex> lock(s_.mutex);
        config = s_.config;
    }
    // A data folder not made yet (no protocol written so far, a drive not there yet) is no outage: the
    // store is opened once the folder is there, and catches up then.
    // A line's name is bound to its data folder on a server: a computer with none (an office computer
    // that only searches) binds none.
    l_.awaitingFolder = s_.engine->isFile() ? !QFileInfo(config.databasePath).dir().exists()
                                            : !QFileInfo(config.dataFolder).isDir();
    if (l_.awaitingFolder) {
        l_.nextRetry = NowMs() + s_.retryMs;
        return;
    }
    if (db_.open(config, true)) {
        afterOpen();
        return;
    }
    failed();
}

void WriterWork::makeAnew(StoreFault fault)
{
    db_.close();
    l_.open = false;
    const QString path = s_.config.databasePath;
    QString copy;
    const bool kept = fault == StoreFault::Damaged || fault == StoreFault::Foreign;
    if (s_.engine->isFile() && kept && PlatformFileProblem(path) == FileOpenProblem::None) {
        // The damaged file (or another program's database) is kept under a name of its own, with its
        // log beside it.
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        const QString ending = fault == StoreFault::Damaged ? QStringLiteral(".damaged-") : QStringLiteral(".other-");
        copy = path + ending + stamp;
        for (int n = 2; PlatformFileProblem(copy) != FileOpenProblem::Missing; ++n)
            copy = path + ending + stamp + QLatin1Char('-') + QString::number(n);
        if (!QFile::rename(path, copy)) {
            fail(fault, path);
            return;
        }
        if (QFileInfo::exists(path + QStringLiteral("-wal")))
            QFile::rename(path + QStringLiteral("-wal"), copy + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
    } else if (s_.engine->isFile()) {
        // Taken away: what is left of its log belongs to no store.
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
    }
    ResultStoreConfig config;
    {
        std::lock_guard<std::mutex> lock(s_.mutex);
        config = s_.config;
    }
    if (!db_.open(config, true)) {
        fail(db_.fault(), db_.faultText());
        return;
    }
    l_ = Local();
    afterOpen();
    setFault(StoreFault::None);
    if (s_.events.madeAnew)
        s_.events.madeAnew(fault, copy);
}

void WriterWork::fail(StoreFault fault, const QString& detail)
{
    l_.nextRetry = NowMs() + s_.retryMs;
    l_.outage = true;
    setFault(fault == StoreFault::None ? StoreFault::Other : fault);
    // A store held while this program's own build writes into it is no outage to tell: the build
    // holds the write lock for a run of rows or an index at a time, and what waits is caught up from
    // the files once it lets go. Held after the build ended, it is told.
    if (fault == StoreFault::Busy && ResultStoreBuild::anyRunning())
        return;
    // Once per outage: a write that fails again while the store catches up belongs to the same one.
    if (!l_.told) {
        l_.told = true;
        if (s_.events.outage)
            s_.events.outage(fault, detail);
    }
}

bool WriterWork::runClosed(const std::function<bool()>& work)
{
    const bool wasOpen = l_.open;
    db_.close();
    l_.open = false;
    const bool done = work();
    // The store at its name is opened again: the folders that wait to be read again stay noted, and
    // afterOpen adds the days from the last day that store names to today, whose folders are read
    // where their stamps moved on since its rows were made (the rows added meanwhile).
    if (wasOpen && !l_.outage) {
        ResultStoreConfig config;
        {
            std::lock_guard<std::mutex> lock(s_.mutex);
            config = s_.config;
        }
        if (db_.open(config, true))
            afterOpen();
        else
            failed();
    }
    return done;
}

void WriterWork::noteDay(int32_t day)
{
    if (day > l_.lastDay)
        l_.lastDay = day;
    if (!l_.covered.count(day))
        l_.daysToCover.insert(day);
}

void WriterWork::drop(std::vector<WrittenProtocol>& batch)
{
    for (const WrittenProtocol& w : batch) {
        ProtocolPlace place;
        if (relativePlace(w.path, &place)) {
            l_.dirty[place.folder] = place.day;
            l_.dirtySince[place.folder] = NowMs();
            noteDay(place.day);
        }
    }
    dropped_.fetch_add(static_cast<qint64>(batch.size()));
    batch.clear();
}

void WriterWork::dropFolders(const QSet<QString>& folders)
{
    for (const QString& folder : folders) {
        ProtocolPlace place;
        if (relativePlace(folder + QStringLiteral("/x.qpo"), &place)) {
            l_.dirty[place.folder] = place.day;
            l_.dirtySince[place.folder] = NowMs();
        }
    }
}

void WriterWork::writeBatch(std::vector<WrittenProtocol>& batch)
{
    struct Touched {
        StoredFolder folder;
        qint64 addFiles = 0;
        qint64 addUnreadable = 0;
        StampState state = StampState::Listed;
    };
    if (!l_.open) {
        drop(batch);
        return;
    }
    qint64 maxPages = 0;
    {
        std::lock_guard<std::mutex> lock(s_.mutex);
        maxPages = s_.config.maxPages;
    }
    if (maxPages != l_.maxPages) {
        db_.setMaxPages(maxPages);
        l_.maxPages = maxPages;
    }
    // Each file's place below the data folder (none: not the store's), and the batch's folders in the
    // order their first files came.
    std::vector<ProtocolPlace> places(batch.size());
    std::vector<bool> placed(batch.size(), false);
    std::vector<int32_t> batchDays;
    QStringList folderPaths;
    QHash<QString, int32_t> folderDays;
    // Each file as data, read before the batch's transaction takes the write lock, from the bytes that
    // were written (its text and closing section): the file is not read again.
    std::vector<std::shared_ptr<const CycleAsData>> data(batch.size());
    for (size_t i = 0; i < batch.size(); ++i) {
        placed[i] = relativePlace(batch[i].path, &places[i]);
        if (!placed[i])
            continue;
        const QByteArray bytes = batch[i].text + batch[i].tail;
        data[i] = ReadStoredCycleData(root_, places[i].folder + QLatin1Char('/') + places[i].name, &bytes);
        batchDays.push_back(places[i].day);
        if (!folderDays.contains(places[i].folder)) {
            folderDays.insert(places[i].folder, places[i].day);
            folderPaths.append(places[i].folder);
        }
    }
    // The month tables the batch's days need are made before its transaction.
    if (!db_.prepareDays(batchDays) || !db_.beginWrite()) {
        drop(batch);
        failed();
        return;
    }
    const auto abandon = [&] {
        // The rollback keeps the fault that made the batch fail.
        db_.rollback();
        drop(batch);
        failed();
    };
    // The batch's folders, read at once; those the store holds none of are made.
    std::map<QString, Touched> touched;
    {
        QHash<QString, StoredFolder> found;
        if (!db_.foldersByPath(folderPaths, &found)) {
            abandon();
            return;
        }
        for (const QString& path : std::as_const(folderPaths)) {
            Touched t;
            const auto f = found.constFind(path);
            if (f != found.constEnd())
                t.folder = *f;
            else if (db_.folderId(path, folderDays.value(path), &t.folder) == 0) {
                abandon();
                return;
            }
            t.state = t.folder.stampState;
            touched.emplace(path, t);
        }
    }
    // The rows to add are added many at once (as the engine takes them); one whose folder and name
    // wait already, or whose stored row is looked at, has those that wait added first.
    std::vector<StoredProtocol> rows(batch.size());
    std::vector<std::pair<qint64, const StoredProtocol*>> pending;
    std::vector<Touched*> pendingFolders;
    QSet<QPair<qint64, QString>> pendingKeys;
    const auto addPending = [&]() -> bool {
        if (pending.empty())
            return true;
        std::vector<bool> added;
        if (!db_.putRows(pending, &added))
            return false;
        for (size_t k = 0; k < pending.size(); ++k)
            if (added[k])
                ++pendingFolders[k]->addFiles;
        pending.clear();
        pendingFolders.clear();
        pendingKeys.clear();
        return true;
    };
    std::set<int32_t> days;
    int32_t maxDay = l_.lastDay;
    qint64 stored = 0;
    for (size_t i = 0; i < batch.size(); ++i) {
        if (!placed[i])
            continue;
        const WrittenProtocol& w = batch[i];
        const ProtocolPlace& place = places[i];
        Touched& t = touched.find(place.folder)->second;
        const IniSections head =
            IniReadSectionsFromBytes({w.text, w.tail}, ListedSections(place.kind), ListedKeys(place.kind));
        StoredProtocol& row = rows[i];
        row.name = place.name;
        row.kind = place.kind;
        row.day = place.day;
        row.stamp = w.file;
        if (HeadIsDamaged(head))
            row.state = StoredState::Damaged;
        else {
            row.values = ReadListedValues(head, place.kind);
            row.data = std::move(data[i]);
        }

        // The folder's stamp: moved on with this file, kept, or voided.
        EntryStamp& stamp = t.folder.stamp;
        bool updateOnly = false;
        if (t.folder.hasStamp() && stamp == w.folderBefore) {
            stamp = w.folderAfter;
            t.state = StampState::Written;
            l_.unsettled[place.folder] = place.day;
        } else if (t.folder.hasStamp() && stamp == w.folderAfter) {
            // The folder was read after this file was put in place.
        } else if (t.folder.hasStamp() && w.folderAfter.changed < stamp.changed) {
            // Read since: a row it holds is this file's; one it lacks is a file gone meanwhile.
            updateOnly = true;
        } else {
            stamp = EntryStamp();
            t.state = StampState::Listed;
            l_.dirty[place.folder] = place.day;
            l_.dirtySince[place.folder] = NowMs();
        }
        const QPair<qint64, QString> key(t.folder.id, row.name);
        if (pendingKeys.contains(key) && !addPending()) {
            abandon();
            return;
        }
        if (updateOnly) {
            StoredState state;
            EntryStamp stamp;
            if (db_.rowState(t.folder.id, row.name, &state, &stamp)) {
                // Read from the file already when its folder was read.
                if (stamp != row.stamp && !db_.updateRow(t.folder.id, row)) {
                    abandon();
                    return;
                }
            } else if (db_.fault() != StoreFault::None) {
                abandon();
                return;
            }
        } else {
            pending.emplace_back(t.folder.id, &row);
            pendingFolders.push_back(&t);
            pendingKeys.insert(key);
        }
        ++stored;
        days.insert(place.day);
        if (place.day > maxDay)
            maxDay = place.day;
    }
    if (!addPending()) {
        abandon();
        return;
    }
    std::vector<ResultStoreDb::FolderMove> moves;
    moves.reserve(touched.size());
    for (const auto& [path, t] : touched)
        moves.push_back({t.folder.id, t.folder.stamp, t.state, t.addFiles, t.addUnreadable});
    if (!db_.moveFolderStates(moves)) {
        abandon();
        return;
    }
    if (maxDay > l_.lastDay && !db_.setMeta(kLastDay, QString::number(maxDay))) {
        abandon();
        return;
    }
    if (!db_.commit()) {
        abandon();
        return;
    }
    for (const int32_t day : days)
        noteDay(day);
    rows_.fetch_add(stored);
    batches_.fetch_add(1);
    batch.clear();
}

void WriterWork::retryIfDue()
{
    if (l_.awaitingFolder && NowMs() >= l_.nextRetry) {
        tries_.fetch_add(1);
        openStore();
        return;
    }
    if (!l_.outage || NowMs() < l_.nextRetry)
        return;
    tries_.fetch_add(1);
    l_.nextRetry = NowMs() + s_.retryMs;
    // The store this run held is gone (taken away, or a thing put in its place and taken away
    // again): made anew, and built from the files.
    if (s_.engine->isFile() && everOpen_ && PlatformFileProblem(s_.config.databasePath) == FileOpenProblem::Missing) {
        makeAnew(StoreFault::Missing);
        return;
    }
    ResultStoreConfig config;
    {
        std::lock_guard<std::mutex> lock(s_.mutex);
        config = s_.config;
    }
    // Opened anew (what failed may have been the connection), then a write tried.
    db_.close();
    l_.open = false;
    // Still failing: the same outage (told now when it was not yet, as when it began in a build).
    if (!db_.open(config, true)) {
        failed();
        return;
    }
    const bool writes = db_.beginWrite() && db_.setMeta(kProbe, QString::number(QDateTime::currentMSecsSinceEpoch()))
                        && db_.commit();
    if (!writes) {
        db_.rollback();
        failed();
        return;
    }
    const int32_t lastDay = l_.lastDay;
    const std::map<QString, int32_t> dirty = l_.dirty;
    const std::set<int32_t> days = l_.daysToCover;
    l_.outage = false;
    afterOpen();
    // What the outage dropped is read from the files.
    for (const auto& [path, day] : dirty) {
        l_.dirty[path] = day;
        l_.dirtySince[path] = 0;
    }
    l_.daysToCover.insert(days.begin(), days.end());
    if (lastDay > l_.lastDay)
        l_.lastDay = lastDay;
    // The fault holds until the catch-up is done: a write that fails on the way is the same outage.
    l_.recovering = true;
}

void WriterWork::lookAtFile()
{
    if (!l_.open || l_.outage || !s_.engine->isFile())
        return;
    const qint64 now = NowMs();
    if (now < l_.nextFileLook)
        return;
    l_.nextFileLook = now + kFileLookMs;
    // The connection writes on into a file taken away (or replaced), which nobody reads again.
    const FileOpenProblem problem = PlatformFileProblem(s_.config.databasePath);
    if (problem == FileOpenProblem::Missing) {
        makeAnew(StoreFault::Missing);
    } else if (problem == FileOpenProblem::Folder || problem == FileOpenProblem::NotAFile
               || problem == FileOpenProblem::LinkLoop) {
        db_.close();
        l_.open = false;
        fail(StoreFault::NotAFile, QString::number(static_cast<int>(problem)));
    }
}

bool WriterWork::backgroundStep()
{
    if (!l_.open || l_.outage)
        return false;
    const qint64 now = NowMs();
    // Folders voided or dropped: read again once left alone a moment.
    for (auto it = l_.dirty.begin(); it != l_.dirty.end(); ++it) {
        if (now - l_.dirtySince[it->first] < kDirtyDelayMs)
            continue;
        const QString path = it->first;
        const int32_t day = it->second;
        const FolderReadResult r = ReadFolderAgain(db_, s_.config.dataFolder, path, day);
        if (!r.stored) {
            failed();
            return true;
        }
        l_.dirty.erase(path);
        l_.dirtySince.erase(path);
        // Read while it was changing: looked at once more when it has gone quiet.
        l_.unsettled[path] = day;
        return true;
    }
    if (!l_.daysToCover.empty()) {
        // The latest day first: it is the one searched most.
        const int32_t day = *l_.daysToCover.rbegin();
        const QDate d(day / 10000, day / 100 % 100, day % 100);
        const DayFolder folder{day, d.toString(QStringLiteral("yyyy")) + QLatin1Char('/') + d.toString(QStringLiteral("MMdd"))};
        const DayCoverResult r = CoverDay(db_, s_.config.dataFolder, folder, false, 0);
        if (!r.covered) {
            failed();
            return true;
        }
        l_.daysToCover.erase(day);
        l_.covered.insert(day);
        if (day > l_.lastDay) {
            l_.lastDay = day;
            db_.setMeta(kLastDay, QString::number(day));
        }
        return true;
    }
    if (l_.recovering && l_.dirty.empty()) {
        l_.recovering = false;
        const bool told = l_.told;
        l_.told = false;
        setFault(StoreFault::None);
        // Its end is told where the outage was.
        if (told && s_.events.recovered)
            s_.events.recovered();
        return true;
    }
    if (now >= l_.nextSettlePass) {
        l_.nextSettlePass = now + kSettlePassMs;
        // Folders whose stamps the writer moved on: checked once they have gone quiet.
        const qint64 clock = PlatformStampClock();
        for (auto it = l_.unsettled.begin(); it != l_.unsettled.end();) {
            EntryStamp stamp;
            if (!PlatformEntryStamp(StoreFolderPath(s_.config.dataFolder, it->first), &stamp)) {
                l_.dirty[it->first] = it->second;
                l_.dirtySince[it->first] = 0;
                it = l_.unsettled.erase(it);
                continue;
            }
            if (clock - stamp.latest() > kStampSettleNs) {
                StoredFolder folder;
                if (db_.folder(it->first, &folder) && FolderNeedsReading(&folder, stamp, clock)) {
                    l_.dirty[it->first] = it->second;
                    l_.dirtySince[it->first] = 0;
                }
                it = l_.unsettled.erase(it);
                continue;
            }
            ++it;
        }
    }
    return false;
}

qint64 WriterWork::nextWakeMs() const
{
    const qint64 now = NowMs();
    qint64 next = now + kFileLookMs;
    if (l_.outage || l_.awaitingFolder)
        next = std::min(next, l_.nextRetry);
    // While the store cannot be written (or is not open yet) nothing but the next try can go on: the
    // folders and days that wait are read once it can be written, so they wake nobody meanwhile.
    if (l_.outage || !l_.open)
        return std::max<qint64>(0, next - now);
    if (!l_.unsettled.empty())
        next = std::min(next, l_.nextSettlePass);
    for (const auto& [path, since] : l_.dirtySince)
        next = std::min(next, since + kDirtyDelayMs);
    if (!l_.daysToCover.empty() || l_.recovering)
        next = now;
    return std::max<qint64>(0, next - now);
}

}  // namespace

void ResultStoreWriter::run()
{
    State& s = *s_;
    WriterWork work(s, rowsStored_, filesDropped_, batches_, tries_);
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.working = true;
        s.running = true;
    }
    work.openStore();
    for (;;) {
        cpuMicroseconds_.store(static_cast<qint64>(PlatformThreadCpuSeconds() * 1e6));
        std::vector<WrittenProtocol> batch;
        QSet<QString> droppedFolders;
        bool stopping = false;
        {
            std::unique_lock<std::mutex> lock(s.mutex);
            s.working = false;
            s.background = work.backgroundPending();
            const qint64 waitMs = work.nextWakeMs();
            s.wake.wait_for(lock, std::chrono::milliseconds(waitMs), [&] {
                return s.stopping || (s.closedWork && !s.closedRan)
                       || (!s.paused && (!s.queue.empty() || !s.droppedFolders.isEmpty()));
            });
            wakeUps_.fetch_add(1);
            if (s.closedWork && !s.closedRan) {
                // Run with the store closed (the files handed over meanwhile wait in the queue).
                const std::function<bool()>* closed = s.closedWork;
                s.working = true;
                lock.unlock();
                const bool result = work.runClosed(*closed);
                lock.lock();
                s.closedResult = result;
                s.closedRan = true;
                s.wake.notify_all();
                continue;
            }
            if (s.paused && !s.stopping)
                continue;
            // A batch waits a moment for the files that follow its first.
            if (!s.queue.empty() && !s.stopping && !work.outage()) {
                for (;;) {
                    const qint64 left = s.firstQueuedAt + s.batchMs - NowMs();
                    if (left <= 0 || s.queue.size() >= kBatchMost || s.stopping || s.paused)
                        break;
                    s.wake.wait_for(lock, std::chrono::milliseconds(left));
                }
                if (s.paused && !s.stopping)
                    continue;
            }
            const size_t n = work.outage() ? s.queue.size() : std::min(s.queue.size(), kBatchMost);
            batch.assign(std::make_move_iterator(s.queue.begin()), std::make_move_iterator(s.queue.begin() + n));
            s.queue.erase(s.queue.begin(), s.queue.begin() + n);
            if (!s.queue.empty())
                s.firstQueuedAt = NowMs();
            droppedFolders.swap(s.droppedFolders);
            stopping = s.stopping;
            if (stopping && batch.empty() && (NowMs() >= s.stopDeadline || s.queue.empty()))
                break;
            if (stopping && NowMs() >= s.stopDeadline) {
                // No time left: what waits is read from the files at the next start.
                s.queue.clear();
                break;
            }
            s.working = true;
        }
        if (!droppedFolders.isEmpty())
            work.dropFolders(droppedFolders);
        work.lookAtFile();
        work.retryIfDue();
        if (!batch.empty()) {
            int throttle = 0;
            {
                std::lock_guard<std::mutex> lock(s.mutex);
                throttle = s.throttleMs;
            }
            if (throttle > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(throttle));
            if (work.outage())
                work.drop(batch);
            else
                work.writeBatch(batch);
            continue;
        }
        if (!stopping)
            work.backgroundStep();
    }
    work.close();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.working = false;
    s.running = false;
    s.wake.notify_all();
}

}  // namespace tormelle
