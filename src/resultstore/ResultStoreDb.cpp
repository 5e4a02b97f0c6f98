#include "resultstore/ResultStoreDb.h"

#include "platform/PlatformFiles.h"
#include "platform/PlatformStreamSocket.h"
#include "resultstore/ResultStoreConnection.h"
#include "resultstore/ResultStoreFileGuard.h"
#include "resultstore/ResultStorePatterns.h"
#include "toolbox/modText.h"

#include <QAtomicInteger>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QSysInfo>
#include <QSet>
#include <QUuid>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#ifdef TORMELLE_STORE_DIRECT_VALUES
#include <sqlite3.h>
#endif

namespace tormelle {

namespace {

/// A text as a bound value: never null (a null text binds as NULL, which no value equals).
QString Bound(const QString& text) { return text.isNull() ? QString(QLatin1String("")) : text; }

/// Statement slots.
enum Slot {
    kFolderByPath = 1,
    kFolderInsert,
    kFoldersOfDays,
    kFolderState,
    kFolderMove,
    kFolderRemoveRows,
    kFolderRemove,
    kCoveredDays,
    kDayCovered,
    kDaysOfBuild,
    kRowInsert,
    kRowUpdate,
    kRowDelete,
    kRowState,
    kRowStamps,
    kRowsOfFolder,
    kMetaGet,
    kMetaSet,
    kLineLock,
    kFoldersOfLine,
    kLines,
    kFoldersOfIds,
    kCycleInsert,
    kDataDeleteValues,
    kDataDeleteMembers,
    kDataDeleteMemberValues,
    kDataDeleteCycle,
    kFolderRemoveValues,
    kFolderRemoveMembers,
    kFolderRemoveMemberValues,
    kFolderRemoveCycles,
    kCycleDataAtOnce,
    kRetentionFolder,
    kRetentionNames,
    kRetentionDays,
    kRetentionFolders,
    kValueKinds,
    kValueKindAdd,
    kValueKindId,
    kRowsInsertFirst = 200,     ///< rows added at once: one slot per power of two of rows
    kFoldersByPathFirst = 300,  ///< folders read at once, the same
    kFoldersMoveFirst = 400,    ///< folders' states moved at once, the same
    kCycleValuesFirst = 500,    ///< a cycle's values added at once, the same
    kCycleMembersFirst = 600,   ///< a group's members added at once, the same
    kMemberValuesFirst = 700,   ///< a group's members' values added at once, the same
    kPatternKeeps = 800,
    kSearchFirst = 1 << 22,     ///< the search's statements, one slot per form of the criteria
};

/// The meta row that names the store's own line (under the empty line).
const QString kStoreLine = QStringLiteral("store_line");

constexpr int kTextLineBoundFolder = 9966;  ///< "the line name '%%' belongs to the data folder '%%' of the computer '%%' …"
constexpr int kTextLineBoundRole = 9967;    ///< "the rows of line '%%' belong to the role '%%' on the server, not to …"


QAtomicInteger<quint64>& ConnectionCounter()
{
    static QAtomicInteger<quint64> counter;
    return counter;
}

qint64 SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

/// The month (yyyymm) of a day (yyyymmdd).
int MonthOf(int32_t day) { return day / 100; }

/// Whether the store's file, or its log or shared memory beside it, stands there but may not be
/// written (a file without write permission, one the system holds unchangeable), or the folder may
/// not be written where the file is missing.
bool StoreFilesUnwritable(const QString& path)
{
    if (path.isEmpty())
        return false;
    if (PlatformFileProblem(path) == FileOpenProblem::Missing)
        return !QFileInfo(QFileInfo(path).absolutePath()).isWritable();
    for (const QString& file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
        if (PlatformFileProblem(file) == FileOpenProblem::None && !QFileInfo(file).isWritable())
            return true;
    }
    return false;
}

}  // namespace

/// One connection's statement as the watch sees it: since when it waits for the server (0: none), and
/// the socket that is shut down when it has waited too long.
struct ResultStoreDb::Watch {
    std::atomic<qint64> since{0};
    std::atomic<bool> fired{false};
    qintptr socket = -1;
    qint64 limitMs = 0;
};

namespace {

/// The process's watch over the statements of its server connections: a thread that looks every
/// fraction of a second and shuts down the socket of a statement that has had no answer for its
/// connection's limit, so that the thread that waits on it gets the failure at once (a server that is
/// paused answers nothing, and its machine still acknowledges every packet, so neither the keepalives
/// nor the server's own time-outs end such a wait). It runs while a connection is watched.
class StatementWatch {
public:
    static StatementWatch& instance()
    {
        static StatementWatch watch;
        return watch;
    }
    ~StatementWatch() { stopThread(); }

    void add(ResultStoreDb::Watch* w)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        watched_.insert(w);
        if (!thread_.joinable())
            thread_ = std::thread([this, generation = generation_] { loop(generation); });
    }
    void remove(ResultStoreDb::Watch* w)
    {
        bool last = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            watched_.erase(w);
            last = watched_.empty();
        }
        if (last)
            stopThread();
    }

private:
    void stopThread()
    {
        std::thread t;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!watched_.empty())
                return;
            // A loop ends when the generation it was started in has passed: a watch added before the
            // old loop saw its end starts a loop of its own and cannot keep the old one running.
            ++generation_;
            t.swap(thread_);
        }
        wake_.notify_all();
        if (t.joinable())
            t.join();
    }
    void loop(quint64 generation)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (generation_ == generation) {
            wake_.wait_for(lock, std::chrono::milliseconds(kLookMs));
            if (generation_ != generation)
                break;
            const qint64 now = SteadyMs();
            for (ResultStoreDb::Watch* w : watched_) {
                const qint64 since = w->since.load();
                if (since != 0 && now - since > w->limitMs && !w->fired.exchange(true))
                    PlatformStreamSocketShutdown(w->socket);
            }
        }
    }

    static constexpr int kLookMs = 200;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::set<ResultStoreDb::Watch*> watched_;
    std::thread thread_;
    quint64 generation_ = 0;
};

/// A call that waits on the server, watched while it runs.
class Watched {
public:
    explicit Watched(ResultStoreDb::Watch* w)
        : w_(w)
    {
        if (w_)
            w_->since.store(std::max<qint64>(1, SteadyMs()));
    }
    ~Watched()
    {
        if (w_)
            w_->since.store(0);
    }
    Watched(const Watched&) = delete;
    Watched& operator=(const Watched&) = delete;

private:
    ResultStoreDb::Watch* w_;
};

}  // namespace

ResultStoreDb::ResultStoreDb(const ResultStoreEngine& engine)
    : engine_(engine)
    , connection_(QStringLiteral("tormelle-result-store-%1").arg(ConnectionCounter().fetchAndAddOrdered(1)))
{
    std::vector<StoreMigration> migrations = StoreMigrationsIn(engine_.migrationsFolder());
    // The program's own migrations up to its schema (a file beyond it is for a later program).
    while (!migrations.empty() && migrations.back().version > kResultStoreSchemaVersion)
        migrations.pop_back();
    setMigrations(std::move(migrations));
}

void ResultStoreDb::setMigrations(std::vector<StoreMigration> migrations)
{
    migrations_ = std::move(migrations);
    latest_ = migrations_.empty() ? 0 : migrations_.back().version;
}

ResultStoreDb::~ResultStoreDb() { close(); }

bool ResultStoreDb::isOpen() const
{
    return db_.isOpen();
}

void ResultStoreDb::close()
{
    if (watch_) {
        StatementWatch::instance().remove(watch_.get());
        watch_.reset();
    }
    statements_.clear();
    finishDirectValues();
    months_.clear();
    valueKinds_.clear();
    valueKindsRead_ = false;
    if (db_.isOpen())
        db_.close();
    // Our hold ends before the name is removed: a connection removed while still held is taken from
    // its holder (its driver deleted). The application's end may have removed the name already.
    db_ = QSqlDatabase();
    if (QSqlDatabase::contains(connection_))
        QSqlDatabase::removeDatabase(connection_);
    schemaVersion_ = 0;
}

void ResultStoreDb::noteFault(const QSqlError& e)
{
    fault_ = engine_.classify(e);
    if (fault_ == StoreFault::None)
        fault_ = StoreFault::Other;
    faultText_ = e.text();
    // A file beside the store that the guard refused to open: named, and never taken for damage.
    if (QString refusal = TakeStoreFileRefusal(); !refusal.isEmpty()) {
        fault_ = StoreFault::SideFile;
        faultText_ = std::move(refusal);
    }
    // The database tells a file it may not write in many ways (an error of its log, of its shared
    // memory, of the open): a store whose files cannot be written is said as such.
    if ((fault_ == StoreFault::IoError || fault_ == StoreFault::CannotOpen || fault_ == StoreFault::Other)
        && engine_.isFile() && StoreFilesUnwritable(config_.databasePath))
        fault_ = StoreFault::ReadOnly;
}

bool ResultStoreDb::next(QSqlQuery& q)
{
    const Watched watched(watch_.get());
    return q.next();
}

bool ResultStoreDb::run(QSqlQuery& q)
{
    const Watched watched(watch_.get());
    if (q.exec()) {
        fault_ = StoreFault::None;
        return true;
    }
    noteFault(q.lastError());
    return false;
}

bool ResultStoreDb::runText(const QString& sql)
{
    if (sql.isEmpty())
        return true;
    QSqlQuery q(db_);
    return runQuery(q, sql);
}

bool ResultStoreDb::runQuery(QSqlQuery& q, const QString& sql)
{
    const Watched watched(watch_.get());
    if (q.exec(sql)) {
        fault_ = StoreFault::None;
        return true;
    }
    noteFault(q.lastError());
    return false;
}

template <typename MakeSql>
QSqlQuery& ResultStoreDb::prepared(int slot, MakeSql&& makeSql)
{
    auto it = statements_.find(slot);
    if (it == statements_.end()) {
        auto q = std::make_unique<QSqlQuery>(db_);
        q->setForwardOnly(true);
        q->prepare(makeSql());
        it = statements_.emplace(slot, std::move(q)).first;
    }
    return *it->second;
}

template <typename Run>
bool ResultStoreDb::inRuns(size_t items, Run&& run, int mostRows)
{
    const size_t most = static_cast<size_t>(std::max(1, mostRows > 0 ? mostRows : engine_.rowsAtOnce()));
    size_t first = 0;
    while (first < items) {
        size_t count = 1;
        while (count * 2 <= std::min(most, items - first))
            count *= 2;
        if (!run(first, count))
            return false;
        first += count;
    }
    return true;
}

namespace {

/// The slot's offset of a run of count rows (a power of two).
int RunSlot(size_t count)
{
    int k = 0;
    while ((size_t{1} << (k + 1)) <= count)
        ++k;
    return k;
}

/// count groups "(mark, mark, …)" of width marks each, apart by commas.
QString MarkGroups(size_t count, int width, const QString& mark = QStringLiteral("?"))
{
    QString group = QLatin1Char('(') + mark;
    for (int i = 1; i < width; ++i)
        group += QStringLiteral(", ") + mark;
    group += QLatin1Char(')');
    QString out;
    for (size_t i = 0; i < count; ++i)
        out += (i == 0 ? QString() : QStringLiteral(", ")) + group;
    return out;
}

}  // namespace

bool ResultStoreDb::connect(const ResultStoreConfig& config)
{
    close();
    config_ = config;
    fault_ = StoreFault::None;
    faultText_.clear();
    if (engine_.isFile()) {
        // Only a regular file (or none yet) is the store's: what else stands at its name is never
        // opened (a pipe would hold the connection for good), and is named with what it is.
        const FileOpenProblem problem = PlatformFileProblem(config.databasePath);
        if (problem == FileOpenProblem::Folder || problem == FileOpenProblem::NotAFile
            || problem == FileOpenProblem::LinkLoop) {
            fault_ = StoreFault::NotAFile;
            faultText_ = QString::number(static_cast<int>(problem));
            return false;
        }
    }
    {
        db_ = QSqlDatabase::addDatabase(engine_.driverName(), connection_);
        engine_.configure(db_, config, config.busyTimeoutMs);
        if (!db_.open()) {
            noteFault(db_.lastError());
            if (!engine_.isFile()
                && (fault_ == StoreFault::CannotOpen || fault_ == StoreFault::Other || fault_ == StoreFault::Lost)) {
                // The client library's words may be in any language: a look of our own names the fault.
                QString words;
                const StoreFault looked = LookAtServer(config.server, &words);
                if (looked != StoreFault::None)
                    fault_ = looked;
            }
            if (fault_ == StoreFault::Other)
                fault_ = StoreFault::CannotOpen;
            return false;
        }
        // A server's statement that gets no answer is ended by the watch.
        const qintptr socket = engine_.socketOf(db_);
        if (socket >= 0) {
            watch_ = std::make_unique<Watch>();
            watch_->socket = socket;
            watch_->limitMs = std::max(1000, config.server.noAnswerMs);
            StatementWatch::instance().add(watch_.get());
        }
    }
    for (const QString& statement : engine_.sessionStatements(config)) {
        // A setting the store cannot take is no reason not to use it; a damaged file or a broken
        // connection is.
        if (!runText(statement) && (fault_ == StoreFault::Damaged || fault_ == StoreFault::Lost))
            return false;
    }
    if (engine_.checkFile(db_, config) == StoreFault::Damaged) {
        fault_ = StoreFault::Damaged;
        faultText_ = config.databasePath;
        return false;
    }
    fault_ = StoreFault::None;
    return true;
}

bool ResultStoreDb::probe(const ResultStoreConfig& config, Probe* out)
{
    *out = Probe();
    if (!connect(config))
        return false;
    if (!makeSchema(false)) {
        // A store the user may not read: the right it lacks, in words.
        if (fault_ == StoreFault::NoRights)
            faultText_ = missingRight(false, faultText_);
        return false;
    }
    out->schemaVersion = schemaVersion_;
    if (schemaVersion_ > 0 && schemaVersion_ <= latest_ && !lines(&out->lines)) {
        if (fault_ == StoreFault::NoRights)
            faultText_ = missingRight(false, faultText_);
        return false;
    }
    out->missingRight = lackedRight(schemaVersion_ == 0);
    fault_ = StoreFault::None;
    return true;
}

bool ResultStoreDb::open(const ResultStoreConfig& config, bool create)
{
    if (openStore(config, create))
        return true;
    // A right the user lacks is named, never given in the server's raw words.
    if (fault_ == StoreFault::NoRights)
        faultText_ = missingRight(create && schemaVersion_ < latest_, faultText_);
    return false;
}

bool ResultStoreDb::openStore(const ResultStoreConfig& config, bool create)
{
    if (!connect(config))
        return false;
    fault_ = StoreFault::None;
    // Whose the store is, before anything of it changes: a newer program's store and another
    // program's database are left as they are.
    if (!makeSchema(false))
        return false;
    if (schemaVersion_ > latest_) {
        fault_ = StoreFault::NewerSchema;
        faultText_ = QString::number(schemaVersion_);
        return false;
    }
    if (schemaVersion_ == 0 && foreign_) {
        fault_ = StoreFault::Foreign;
        faultText_ = config.databasePath;
        return false;
    }
    for (const QString& statement : engine_.storeStatements()) {
        // As the session's: a setting the store cannot take is no reason not to use it.
        if (!runText(statement) && (fault_ == StoreFault::Damaged || fault_ == StoreFault::Lost))
            return false;
    }
    fault_ = StoreFault::None;
    if (!makeSchema(create))
        return false;
    if (schemaVersion_ == 0) {
        fault_ = create ? StoreFault::Other : StoreFault::CannotOpen;
        return false;
    }
    if (schemaVersion_ > latest_) {
        fault_ = StoreFault::NewerSchema;
        faultText_ = QString::number(schemaVersion_);
        return false;
    }
    if (schemaVersion_ < latest_ && !create) {
        fault_ = StoreFault::CannotOpen;
        return false;
    }
    line_ = config.line;
    if (line_.isEmpty() && !engine_.oneLine()) {
        // A store of many lines: this computer's line.
        line_ = QSysInfo::machineHostName();
        if (line_.isEmpty())
            line_ = QStringLiteral("line");
    }
    if (line_.isEmpty()) {
        // The line the store was made for: a store moved with its data folder stays that line's.
        line_ = meta(kStoreLine);
        if (line_.isEmpty()) {
            line_ = QSysInfo::machineHostName();
            if (line_.isEmpty())
                line_ = QStringLiteral("line");
            if (create)
                setMeta(kStoreLine, line_);
        }
    }
    if (engine_.monthly() && !readMonths())
        return false;
    // A store of many lines: the line's name is this data folder's (and its rows this role's).
    if (!engine_.oneLine() && !bindLine(config, create))
        return false;
    // What the store keeps of its line is read again at the next open when it could not be written.
    fault_ = StoreFault::None;
    faultText_.clear();
    return fault_ == StoreFault::None;
}

namespace {

/// The file in a data folder that holds the folder's own id, to which a line's name is bound.
const QString kFolderIdFile = QStringLiteral("ResultStore.id");

/// The data folder's own id: read from its file, or (make) made there when there is none yet. Empty
/// when there is none and none may be made, or it cannot be read or made.
QString DataFolderId(const QString& dataFolder, bool make)
{
    if (dataFolder.isEmpty() || !QFileInfo(dataFolder).isDir())
        return QString();
    const QString path = QDir(dataFolder).filePath(kFolderIdFile);
    QByteArray bytes;
    const FileOpenProblem problem = PlatformReadRegularFile(path, &bytes);
    const QString read = problem == FileOpenProblem::None ? QString::fromLatin1(bytes).trimmed() : QString();
    if (!read.isEmpty() || !make || problem != FileOpenProblem::Missing)
        return read;
    // Two openers of one folder at once (the writer and the build, two programs) make it at once: the
    // first one's id stands, and the other reads it.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (PlatformMakeFileOnce(path, id.toLatin1() + '\n'))
        return id;
    bytes.clear();
    if (PlatformReadRegularFile(path, &bytes) != FileOpenProblem::None)
        return QString();
    return QString::fromLatin1(bytes).trimmed();
}

}  // namespace

bool ResultStoreDb::bindLine(const ResultStoreConfig& config, bool create)
{
    const QString folder = QDir::toNativeSeparators(config.dataFolder);
    const QString computer = QSysInfo::machineHostName();
    const QString installation = DataFolderId(config.dataFolder, create);
    // Under the line's write lock: two programs that start with one name at once bind it once.
    if (create && !beginWrite())
        return false;
    const auto failWith = [&](StoreFault fault, const QString& words) {
        if (create)
            rollback();
        fault_ = fault;
        faultText_ = words;
        return false;
    };
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT installation, folder, computer, role, role = current_user OR EXISTS (SELECT 1 "
                             "FROM pg_roles WHERE rolname = current_user AND (rolsuper OR rolbypassrls)), current_user "
                             "FROM lines WHERE line = ?"));
    q.addBindValue(line_);
    if (!run(q))
        return failWith(fault_, faultText_);
    if (next(q)) {
        const QString boundTo = q.value(0).toString();
        const QString boundFolder = q.value(1).toString();
        const QString boundComputer = q.value(2).toString();
        const QString boundRole = q.value(3).toString();
        const bool mine = q.value(4).toBool();
        const QString user = q.value(5).toString();
        q.finish();
        if (boundTo.isEmpty() || boundTo != installation)
            return failWith(StoreFault::LineBound, TextWith(kTextLineBoundFolder, line_, boundFolder, boundComputer));
        if (!mine)
            return failWith(StoreFault::LineBound, TextWith(kTextLineBoundRole, line_, boundRole, user));
        // The same folder, moved or reached by another name: its binding says where it is now.
        if (create && (boundFolder != folder || boundComputer != computer)) {
            QSqlQuery u(db_);
            u.prepare(QStringLiteral("UPDATE lines SET folder = ?, computer = ? WHERE line = ?"));
            u.addBindValue(Bound(folder));
            u.addBindValue(Bound(computer));
            u.addBindValue(line_);
            if (!run(u))
                return failWith(fault_, faultText_);
        }
    } else {
        q.finish();
        if (!create)
            return true;  // not bound yet: its first writer binds it
        if (installation.isEmpty()) {
            // No id of the data folder can be made (the folder cannot be written): the line is not
            // bound, so nothing is written for it.
            return failWith(StoreFault::ReadOnly, QString());
        }
        QSqlQuery i(db_);
        i.prepare(QStringLiteral("INSERT INTO lines (line, installation, folder, computer) VALUES (?, ?, ?, ?)"));
        i.addBindValue(line_);
        i.addBindValue(installation);
        i.addBindValue(Bound(folder));
        i.addBindValue(Bound(computer));
        if (!run(i))
            return failWith(fault_, faultText_);
    }
    return !create || commit();
}

bool ResultStoreDb::makeSchema(bool create)
{
    QSqlDatabase& db = db_;
    const auto readVersion = [&]() -> bool {
        schemaVersion_ = 0;
        foreign_ = false;
        QStringList tables;
        {
            const Watched watched(watch_.get());
            tables = db.tables();
        }
        if (db.lastError().isValid()) {
            noteFault(db.lastError());
            return false;
        }
        if (!tables.contains(QStringLiteral("store_version"))) {
            // A store's file holds the store's tables or none; a server's database may hold others.
            foreign_ = engine_.isFile()
                       && std::any_of(tables.cbegin(), tables.cend(),
                                      [](const QString& t) { return !t.startsWith(QLatin1String("sqlite_")); });
            return true;
        }
        QSqlQuery q(db);
        if (!runQuery(q, QStringLiteral("SELECT version FROM store_version")))
            return false;
        if (next(q))
            schemaVersion_ = q.value(0).toInt();
        return true;
    };
    if (!readVersion())
        return false;
    if (schemaVersion_ >= latest_ || !create)
        return true;
    // Made or brought up to date under the write lock: a second program that opens the store at the
    // same time finds it done when it gets the lock.
    if (!beginSchemaWrite())
        return false;
    if (!readVersion()) {
        rollback();
        return false;
    }
    // The migrations above the store's version, in order, and the version set with them: all in the
    // one transaction, so that one that fails leaves the store at its version.
    const int from = schemaVersion_;
    if (from >= latest_) {
        rollback();
        return true;
    }
    const auto fail = [&] {
        rollback();
        return false;
    };
    for (const StoreMigration& step : migrations_) {
        if (step.version <= from)
            continue;
        for (const QString& statement : step.statements)
            if (!runText(statement))
                return fail();
    }
    if (from >= 1 && !runText(QStringLiteral("DELETE FROM store_version")))
        return fail();
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO store_version (version) VALUES (?)"));
        q.addBindValue(latest_);
        if (!run(q))
            return fail();
    }
    if (!runText(engine_.versionStatement(latest_)))
        return fail();
    if (!commit())
        return false;
    schemaVersion_ = latest_;
    return true;
}

bool ResultStoreDb::beginWrite()
{
    if (!runText(engine_.beginWrite()))
        return false;
    const QString lock = engine_.lineWriteLock();
    if (lock.isEmpty())
        return true;
    // The line's writes one at a time, as SQLite's write lock keeps them.
    QSqlQuery& q = prepared(kLineLock, [&] { return lock; });
    q.bindValue(0, line_);
    if (!run(q)) {
        rollback();
        return false;
    }
    q.finish();
    return true;
}

bool ResultStoreDb::beginSchemaWrite()
{
    if (!runText(engine_.beginWrite()))
        return false;
    for (const QString& statement : engine_.schemaLock()) {
        if (!runText(statement)) {
            rollback();
            return false;
        }
    }
    return true;
}

bool ResultStoreDb::refresh()
{
    if (!isOpen() || schemaVersion_ == 0)
        return false;
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (!runQuery(q, QStringLiteral("SELECT version FROM store_version")) || !next(q))
        return false;
    if (q.value(0).toInt() != schemaVersion_)
        return false;
    q.finish();
    return !engine_.monthly() || readMonths();
}

bool ResultStoreDb::readMonths()
{
    months_.clear();
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (!runQuery(q, engine_.monthsQuery()))
        return false;
    while (next(q)) {
        const QString name = q.value(0).toString();
        bool ok = false;
        const int month = name.mid(name.lastIndexOf(QLatin1Char('_')) + 1).toInt(&ok);
        if (ok)
            months_.insert(month);
    }
    return true;
}

bool ResultStoreDb::hasMonth(int32_t day) const { return !engine_.monthly() || months_.count(MonthOf(day)) != 0; }

bool ResultStoreDb::prepareDays(const std::vector<int32_t>& days)
{
    if (!engine_.monthly())
        return true;
    std::set<int> missing;
    for (const int32_t day : days)
        if (!months_.count(MonthOf(day)))
            missing.insert(MonthOf(day));
    if (missing.empty())
        return true;
    // A month's table comes with the next month's, so that the turn of a month finds it made. Made
    // under the schema's lock in a transaction of their own, outside any write of rows: it waits
    // for the statements that read or write the rows to end.
    std::set<int> make = missing;
    for (const int month : missing)
        make.insert(month % 100 == 12 ? (month / 100 + 1) * 100 + 1 : month + 1);
    if (!beginSchemaWrite())
        return false;
    for (const int month : make) {
        for (const QString& statement : engine_.monthStatements(month)) {
            if (!runText(statement)) {
                rollback();
                return false;
            }
        }
    }
    if (!commit())
        return false;
    months_.insert(make.begin(), make.end());
    return true;
}

bool ResultStoreDb::makeMonthHere(int32_t day)
{
    // Inside the caller's transaction (a caller that did not prepare its days): under the schema's
    // lock to its end.
    for (const QString& statement : engine_.schemaLock())
        if (!runText(statement))
            return false;
    for (const QString& statement : engine_.monthStatements(MonthOf(day)))
        if (!runText(statement))
            return false;
    months_.insert(MonthOf(day));
    return true;
}

bool ResultStoreDb::commit() { return runText(QStringLiteral("COMMIT")); }

void ResultStoreDb::rollback()
{
    const StoreFault fault = fault_;
    const QString text = faultText_;
    runText(QStringLiteral("ROLLBACK"));
    valueKindsRead_ = false;
    fault_ = fault;
    faultText_ = text;
}

// ---- folders and days --------------------------------------------------------------------------

namespace {

StoredFolder FolderOf(const QSqlQuery& q)
{
    StoredFolder f;
    f.id = q.value(0).toLongLong();
    f.path = q.value(1).toString();
    f.day = q.value(2).toInt();
    f.stamp.modified = q.value(3).toLongLong();
    f.stamp.changed = q.value(4).toLongLong();
    f.stampState = static_cast<StampState>(q.value(5).toInt());
    f.files = q.value(6).toLongLong();
    f.unreadable = q.value(7).toLongLong();
    f.dataVersion = q.value(8).toInt();
    return f;
}

const QString kFolderColumns =
    QStringLiteral("id, path, day, modified, changed, stamp_state, files, unreadable, data_version");
/// The column after kFolderColumns.
constexpr int kAfterFolderColumns = 9;

}  // namespace

bool ResultStoreDb::folder(const QString& path, StoredFolder* out)
{
    QSqlQuery& q = prepared(kFolderByPath, [&] { return QString(QStringLiteral("SELECT ") + kFolderColumns
                                               + QStringLiteral(" FROM folders WHERE line = ? AND path = ?")); });
    q.bindValue(0, line_);
    q.bindValue(1, path);
    if (!run(q))
        return false;
    const bool found = next(q);
    if (found)
        *out = FolderOf(q);
    q.finish();
    return found;
}

qint64 ResultStoreDb::folderId(const QString& path, int32_t day, StoredFolder* out)
{
    StoredFolder f;
    if (folder(path, &f)) {
        if (out)
            *out = f;
        return f.id;
    }
    if (fault_ != StoreFault::None)
        return 0;
    // A folder the store had none of: its rows come with this program's reading of files as data.
    QSqlQuery& q = prepared(kFolderInsert, [&] {
        return QStringLiteral("INSERT INTO folders (line, path, day, modified, changed, stamp_state, files, unreadable, "
                              "data_version) VALUES (?, ?, ?, 0, 0, 2, 0, 0, ")
               + QString::number(kCycleDataVersion) + QStringLiteral(") RETURNING id");
    });
    q.bindValue(0, line_);
    q.bindValue(1, path);
    q.bindValue(2, day);
    if (!run(q))
        return 0;
    f = StoredFolder();
    if (next(q))
        f.id = q.value(0).toLongLong();
    q.finish();
    f.path = path;
    f.day = day;
    f.dataVersion = kCycleDataVersion;
    if (f.id == 0 && !folder(path, &f))
        return 0;
    if (out)
        *out = f;
    return f.id;
}

bool ResultStoreDb::foldersOfDays(int32_t from, int32_t to, QHash<QString, StoredFolder>* out)
{
    out->clear();
    QSqlQuery& q = prepared(kFoldersOfDays, [&] { return QString(QStringLiteral("SELECT ") + kFolderColumns
                                                + QStringLiteral(" FROM folders WHERE line = ? AND day BETWEEN ? AND ?")); });
    q.bindValue(0, line_);
    q.bindValue(1, from);
    q.bindValue(2, to);
    if (!run(q))
        return false;
    takeFolders(q, out);
    q.finish();
    return true;
}

void ResultStoreDb::takeFolders(QSqlQuery& q, QHash<QString, StoredFolder>* out)
{
    while (next(q)) {
        StoredFolder f = FolderOf(q);
        QString path = f.path;
        out->insert(path, std::move(f));
    }
}

bool ResultStoreDb::folderState(bool add, qint64 id, const EntryStamp& stamp, StampState state, qint64 files,
                                qint64 unreadable)
{
    QSqlQuery& q = add ? prepared(kFolderMove, [] {
        return QStringLiteral("UPDATE folders SET modified = ?, changed = ?, stamp_state = ?, files = files + ?, "
                              "unreadable = unreadable + ? WHERE id = ?");
    })
                       : prepared(kFolderState, [] {
                             // Its rows made whole from its files, with this program's reading of them.
                             return QStringLiteral("UPDATE folders SET modified = ?, changed = ?, stamp_state = ?, "
                                                   "files = ?, unreadable = ?, data_version = ")
                                    + QString::number(kCycleDataVersion) + QStringLiteral(" WHERE id = ?");
                         });
    q.bindValue(0, stamp.modified);
    q.bindValue(1, stamp.changed);
    q.bindValue(2, static_cast<int>(state));
    q.bindValue(3, files);
    q.bindValue(4, unreadable);
    q.bindValue(5, id);
    return run(q);
}

bool ResultStoreDb::setFolderState(qint64 id, const EntryStamp& stamp, StampState state, qint64 files, qint64 unreadable)
{
    return folderState(false, id, stamp, state, files, unreadable);
}

bool ResultStoreDb::moveFolderState(qint64 id, const EntryStamp& stamp, StampState state, qint64 addFiles,
                                    qint64 addUnreadable)
{
    return folderState(true, id, stamp, state, addFiles, addUnreadable);
}

bool ResultStoreDb::moveFolderStates(const std::vector<FolderMove>& moves)
{
    if (engine_.rowsAtOnce() <= 1) {
        for (const FolderMove& m : moves)
            if (!moveFolderState(m.id, m.stamp, m.state, m.addFiles, m.addUnreadable))
                return false;
        return true;
    }
    return inRuns(moves.size(), [&](size_t first, size_t count) {
        QSqlQuery& q = prepared(kFoldersMoveFirst + RunSlot(count), [&] {
            return QStringLiteral("UPDATE folders SET modified = v.modified, changed = v.changed, stamp_state = v.stamp_state, "
                                  "files = folders.files + v.files, unreadable = folders.unreadable + v.unreadable "
                                  "FROM (VALUES ")
                   + MarkGroups(count, 6, QStringLiteral("CAST(? AS BIGINT)"))
                   + QStringLiteral(") AS v (id, modified, changed, stamp_state, files, unreadable) WHERE folders.id = v.id");
        });
        int i = 0;
        for (size_t k = first; k < first + count; ++k) {
            const FolderMove& m = moves[k];
            q.bindValue(i++, m.id);
            q.bindValue(i++, m.stamp.modified);
            q.bindValue(i++, m.stamp.changed);
            q.bindValue(i++, static_cast<int>(m.state));
            q.bindValue(i++, m.addFiles);
            q.bindValue(i++, m.addUnreadable);
        }
        return run(q);
    });
}

bool ResultStoreDb::foldersByPath(const QStringList& paths, QHash<QString, StoredFolder>* out)
{
    out->clear();
    if (engine_.rowsAtOnce() <= 1) {
        for (const QString& path : paths) {
            StoredFolder f;
            if (folder(path, &f))
                out->insert(path, f);
            else if (fault_ != StoreFault::None)
                return false;
        }
        return true;
    }
    return inRuns(static_cast<size_t>(paths.size()), [&](size_t first, size_t count) {
        QSqlQuery& q = prepared(kFoldersByPathFirst + RunSlot(count), [&] {
            return QString(QStringLiteral("SELECT ") + kFolderColumns + QStringLiteral(" FROM folders WHERE line = ? AND path IN ")
                           + MarkGroups(1, static_cast<int>(count)));
        });
        q.bindValue(0, line_);
        for (size_t k = 0; k < count; ++k)
            q.bindValue(static_cast<int>(k) + 1, paths[static_cast<qsizetype>(first + k)]);
        if (!run(q))
            return false;
        takeFolders(q, out);
        const bool failed = q.lastError().isValid();
        if (failed)
            noteFault(q.lastError());
        q.finish();
        return !failed;
    });
}

bool ResultStoreDb::removeFolder(qint64 id)
{
    // Its rows' data first (found through its cycles), then its cycles and rows.
    for (const auto& [slot, sql] :
         {std::pair<int, const char*>{kFolderRemoveValues, engine_.isFile()
                                                               ? "DELETE FROM cycle_value_rows WHERE cycle_id IN "
                                                                 "(SELECT id FROM cycles WHERE folder_id = ?)"
                                                               : "DELETE FROM cycle_values WHERE cycle_id IN "
                                                                 "(SELECT id FROM cycles WHERE folder_id = ?)"},
          std::pair<int, const char*>{kFolderRemoveMembers, "DELETE FROM cycle_members WHERE group_id IN "
                                                            "(SELECT id FROM cycles WHERE folder_id = ?)"},
          std::pair<int, const char*>{kFolderRemoveMemberValues, "DELETE FROM cycle_member_values WHERE group_id IN "
                                                                 "(SELECT id FROM cycles WHERE folder_id = ?)"},
          std::pair<int, const char*>{kFolderRemoveCycles, "DELETE FROM cycles WHERE folder_id = ?"}}) {
        QSqlQuery& d = prepared(slot, [sql = sql] { return QString::fromLatin1(sql); });
        d.bindValue(0, id);
        if (!run(d))
            return false;
    }
    QSqlQuery& rows = prepared(kFolderRemoveRows, [&] { return QString(QStringLiteral("DELETE FROM protocols WHERE folder_id = ?")); });
    rows.bindValue(0, id);
    if (!run(rows))
        return false;
    QSqlQuery& q = prepared(kFolderRemove, [&] { return QString(QStringLiteral("DELETE FROM folders WHERE id = ?")); });
    q.bindValue(0, id);
    return run(q);
}

bool ResultStoreDb::coveredDays(int32_t from, int32_t to, std::vector<int32_t>* out)
{
    QSqlQuery& q = prepared(kCoveredDays, [&] { return QString(QStringLiteral("SELECT day FROM days WHERE line = ? AND day BETWEEN ? AND ? ORDER BY day")); });
    q.bindValue(0, line_);
    q.bindValue(1, from);
    q.bindValue(2, to);
    return collectDays(q, out);
}

bool ResultStoreDb::setDayCovered(int32_t day, qint64 buildRun)
{
    QSqlQuery& q = prepared(kDayCovered, [&] { return QString(QStringLiteral("INSERT INTO days (line, day, build_run) VALUES (?, ?, ?) "
                                                        "ON CONFLICT (line, day) DO UPDATE SET build_run = "
                                                        "CASE WHEN excluded.build_run > days.build_run "
                                                        "THEN excluded.build_run ELSE days.build_run END")); });
    q.bindValue(0, line_);
    q.bindValue(1, day);
    q.bindValue(2, buildRun);
    return run(q);
}

bool ResultStoreDb::daysOfBuild(qint64 buildRun, std::vector<int32_t>* out)
{
    QSqlQuery& q = prepared(kDaysOfBuild, [&] { return QString(QStringLiteral("SELECT day FROM days WHERE line = ? AND build_run = ?")); });
    q.bindValue(0, line_);
    q.bindValue(1, buildRun);
    return collectDays(q, out);
}

bool ResultStoreDb::collectDays(QSqlQuery& q, std::vector<int32_t>* out)
{
    out->clear();
    if (!run(q))
        return false;
    while (next(q))
        out->push_back(q.value(0).toInt());
    q.finish();
    return true;
}

// ---- rows ------------------------------------------------------------------------------------

namespace {

void BindRow(QSqlQuery& q, int first, const StoredProtocol& row)
{
    int i = first;
    q.bindValue(i++, static_cast<int>(row.kind));
    q.bindValue(i++, row.day);
    q.bindValue(i++, static_cast<int>(row.state));
    q.bindValue(i++, row.stamp.size);
    q.bindValue(i++, row.stamp.modified);
    q.bindValue(i++, row.stamp.changed);
    // An empty text, never a null one: every value column is NOT NULL.
    for (const IndexedColumn& c : kIndexedColumns)
        q.bindValue(i++, Bound(row.values[c.value]));
    q.bindValue(i++, PackListedValues(row.values));
}

/// The number of values BindRow binds.
constexpr int kBoundRowValues = 6 + static_cast<int>(std::size(kIndexedColumns)) + 1;

}  // namespace

/// The head of the statement that adds rows, up to "VALUES " (the marks follow: the folder's id, the
/// name, then BindRow's values).
QString ResultStoreDb::rowInsertHead() const
{
    QString sql = QStringLiteral("INSERT INTO protocols (folder_id, name, kind, day, state, size, modified, changed");
    for (const IndexedColumn& c : kIndexedColumns)
        sql += QStringLiteral(", ") + QLatin1String(c.column);
    return sql + QStringLiteral(", listed) VALUES ");
}

bool ResultStoreDb::insertRow(qint64 folderId, const StoredProtocol& row)
{
    QSqlQuery& q = prepared(kRowInsert, [this] {
        return rowInsertHead() + MarkGroups(1, 2 + kBoundRowValues) + QStringLiteral(" ON CONFLICT (") + engine_.rowKey()
               + QStringLiteral(") DO NOTHING");
    });
    if (!hasMonth(row.day) && !makeMonthHere(row.day))
        return false;
    q.bindValue(0, folderId);
    q.bindValue(1, row.name);
    BindRow(q, 2, row);
    if (!run(q))
        return false;
    if (q.numRowsAffected() != 1)
        return false;
    return insertData(folderId, row);
}

bool ResultStoreDb::insertRows(const std::vector<std::pair<qint64, const StoredProtocol*>>& rows, std::vector<bool>* added)
{
    added->assign(rows.size(), false);
    if (engine_.rowsAtOnce() <= 1) {
        for (size_t k = 0; k < rows.size(); ++k) {
            if (insertRow(rows[k].first, *rows[k].second))
                (*added)[k] = true;
            else if (fault_ != StoreFault::None)
                return false;
        }
        return true;
    }
    for (const auto& [id, row] : rows)
        if (!hasMonth(row->day) && !makeMonthHere(row->day))
            return false;
    // Many rows a statement; those it adds come back, the others are there already.
    return inRuns(rows.size(), [&](size_t first, size_t count) {
        QSqlQuery& q = prepared(kRowsInsertFirst + RunSlot(count), [&] {
            return rowInsertHead() + MarkGroups(count, 2 + kBoundRowValues) + QStringLiteral(" ON CONFLICT (")
                   + engine_.rowKey() + QStringLiteral(") DO NOTHING RETURNING folder_id, name");
        });
        QHash<QPair<qint64, QString>, size_t> at;
        int i = 0;
        for (size_t k = first; k < first + count; ++k) {
            const StoredProtocol& row = *rows[k].second;
            q.bindValue(i++, rows[k].first);
            q.bindValue(i++, row.name);
            BindRow(q, i, row);
            i += kBoundRowValues;
            at.insert({rows[k].first, row.name}, k);
        }
        if (!run(q))
            return false;
        while (next(q)) {
            const auto it = at.constFind({q.value(0).toLongLong(), q.value(1).toString()});
            if (it != at.constEnd())
                (*added)[*it] = true;
        }
        const bool failed = q.lastError().isValid();
        if (failed)
            noteFault(q.lastError());
        q.finish();
        if (failed)
            return false;
        // The data of the rows it added (those there already keep theirs), in one statement.
        std::vector<std::pair<qint64, const StoredProtocol*>> withData;
        for (size_t k = first; k < first + count; ++k)
            if ((*added)[k])
                withData.push_back(rows[k]);
        return insertDataAtOnce(withData);
    });
}

bool ResultStoreDb::putRows(const std::vector<std::pair<qint64, const StoredProtocol*>>& rows, std::vector<bool>* added)
{
    if (!insertRows(rows, added))
        return false;
    for (size_t k = 0; k < rows.size(); ++k)
        if (!(*added)[k] && !updateRow(rows[k].first, *rows[k].second))
            return false;
    return true;
}

bool ResultStoreDb::updateRow(qint64 folderId, const StoredProtocol& row)
{
    QSqlQuery& q = prepared(kRowUpdate, [] {
        QString sql =
            QStringLiteral("UPDATE protocols SET kind = ?, day = ?, state = ?, size = ?, modified = ?, changed = ?");
        for (const IndexedColumn& c : kIndexedColumns)
            sql += QStringLiteral(", ") + QLatin1String(c.column) + QStringLiteral(" = ?");
        return sql + QStringLiteral(", listed = ? WHERE folder_id = ? AND name = ?");
    });
    BindRow(q, 0, row);
    q.bindValue(kBoundRowValues, folderId);
    q.bindValue(kBoundRowValues + 1, row.name);
    // The row's data made again with it.
    return run(q) && deleteData(folderId, row.name) && insertData(folderId, row);
}

bool ResultStoreDb::deleteRow(qint64 folderId, const QString& name)
{
    if (!deleteData(folderId, name))
        return false;
    QSqlQuery& q = prepared(kRowDelete, [&] { return QString(QStringLiteral("DELETE FROM protocols WHERE folder_id = ? AND name = ?")); });
    q.bindValue(0, folderId);
    q.bindValue(1, name);
    return run(q);
}

namespace {

/// A value that may be missing, as a bound value (a null of its type when missing).
template <typename T>
QVariant Maybe(const std::optional<T>& v)
{
    return v ? QVariant::fromValue(*v) : QVariant(QMetaType::fromType<T>());
}

/// A figure as a bound value: a number that is not finite is none.
QVariant Figure(const std::optional<double>& v)
{
    return v && std::isfinite(*v) ? QVariant(*v) : QVariant(QMetaType::fromType<double>());
}

/// The columns of a cycle's row after its folder, name and day (the time's mark is the engine's).
constexpr int kCycleBound = 19;

/// The most data rows (a cycle's values, a group's members) one statement adds on a store in the
/// program's own process: each statement costs the program its own preparation and exec, whatever
/// its rows, well within SQLite's limit of bound values.
constexpr int kDataRowsAtOnce = 32;

/// An instant as a bound value (UTC's "yyyy-MM-dd HH:mm:ss.zzz"; a null text when it does not read).
QVariant Instant(const QDateTime& t)
{
    return t.isValid() ? QVariant(t.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")))
                       : QVariant(QMetaType::fromType<QString>());
}

/// The values of a list to store: each name once (the first of a name counts), each a figure.
std::vector<const CycleValue*> StoredValues(const std::vector<CycleValue>& all)
{
    std::vector<const CycleValue*> values;
    values.reserve(all.size());
    QSet<QString> names;
    for (const CycleValue& v : all) {
        if (v.name.isEmpty() || !std::isfinite(v.value) || names.contains(v.name))
            continue;
        names.insert(v.name);
        values.push_back(&v);
    }
    return values;
}

/// Rows as one JSON text, each row an array of its columns (a column may be a list of rows of its
/// own): what a server takes many cycles' data in, as one bound value, so that the data of a run of
/// rows costs one statement (one round trip) whatever it holds.
class JsonRows {
public:
    JsonRows() { out_.reserve(1024); }
    /// A row of the outermost list, or of the list begun last.
    void beginRow()
    {
        if (depth_ == 0)
            out_ += rows_++ == 0 ? "[[" : ",[";
        else {
            comma();
            out_ += '[';
        }
        first_ = true;
    }
    void endRow()
    {
        out_ += ']';
        first_ = false;
    }
    /// A list of rows as the next column of the row begun last.
    void beginList()
    {
        comma();
        out_ += '[';
        first_ = true;
        ++depth_;
    }
    void endList()
    {
        out_ += ']';
        first_ = false;
        --depth_;
    }
    /// The rows of the outermost list.
    int rows() const { return rows_; }
    void text(const QString& t)
    {
        comma();
        out_ += '"';
        // A NUL would not pass into a server's text: a text ends at it, as a bound text did.
        const qsizetype nul = t.indexOf(QChar(0));
        const QByteArray utf8 = (nul < 0 ? t : t.left(nul)).toUtf8();
        for (const char c : utf8) {
            const auto u = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                out_ += '\\';
                out_ += c;
            } else if (u < 0x20) {
                static const char kHex[] = "0123456789abcdef";
                out_ += "\\u00";
                out_ += kHex[u >> 4];
                out_ += kHex[u & 15];
            } else {
                out_ += c;
            }
        }
        out_ += '"';
    }
    /// A figure in its shortest form that reads back to the same double; not finite: none.
    void figure(double v)
    {
        comma();
        if (!std::isfinite(v)) {
            out_ += "null";
            return;
        }
        char buffer[32];
        const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, v);
        out_.append(buffer, error == std::errc() ? static_cast<qsizetype>(end - buffer) : 0);
    }
    void figure(const std::optional<double>& v)
    {
        if (v)
            figure(*v);
        else
            none();
    }
    void number(qint64 v)
    {
        comma();
        out_ += QByteArray::number(v);
    }
    template <typename T>
    void number(const std::optional<T>& v)
    {
        if (v)
            number(static_cast<qint64>(*v));
        else
            none();
    }
    void truth(const std::optional<bool>& v)
    {
        comma();
        out_ += v ? (*v ? "true" : "false") : "null";
    }
    void instant(const QDateTime& t)
    {
        if (t.isValid())
            text(t.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
        else
            none();
    }
    void none()
    {
        comma();
        out_ += "null";
    }
    QString done() const { return rows_ == 0 ? QStringLiteral("[]") : QString::fromUtf8(out_ + ']'); }

private:
    void comma()
    {
        if (!first_)
            out_ += ',';
        first_ = false;
    }
    QByteArray out_;
    int rows_ = 0;
    int depth_ = 0;
    bool first_ = true;
};

}  // namespace

bool ResultStoreDb::insertCycle(qint64 folderId, const StoredProtocol& row, qint64* cycleId)
{
    const CycleAsData& d = *row.data;
    QSqlQuery& c = prepared(kCycleInsert, [this] {
        return QStringLiteral("INSERT INTO cycles (folder_id, name, day, kind, taken_utc, utc_offset_s, station_serial, "
                              "station_caption, group_caption, program_number, program_name, component, batch, "
                              "part_serial, good, result_text, error_code, store_code, piece_counter) VALUES (?, ?, ?, ?, ")
               + engine_.instantMark() + QStringLiteral(", ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id");
    });
    int i = 0;
    c.bindValue(i++, folderId);
    c.bindValue(i++, row.name);
    c.bindValue(i++, row.day);
    c.bindValue(i++, d.kind == ProtocolKind::Group ? QStringLiteral("group") : QStringLiteral("cycle"));
    c.bindValue(i++, Instant(d.takenUtc));
    c.bindValue(i++, d.utcOffsetSeconds);
    c.bindValue(i++, Bound(d.stationSerial));
    c.bindValue(i++, Bound(d.stationCaption));
    c.bindValue(i++, Bound(d.groupCaption));
    c.bindValue(i++, Maybe(d.programNumber));
    c.bindValue(i++, Bound(d.programName));
    c.bindValue(i++, Bound(d.component));
    c.bindValue(i++, Bound(d.batch));
    c.bindValue(i++, Bound(d.partSerial));
    c.bindValue(i++, Maybe(d.good));
    c.bindValue(i++, Bound(d.resultText));
    c.bindValue(i++, Maybe(d.errorCode));
    c.bindValue(i++, Maybe(d.storeCode));
    c.bindValue(i++, Maybe(d.pieceCounter));
    Q_ASSERT(i == kCycleBound);
    if (!run(c))
        return false;
    *cycleId = 0;
    if (next(c))
        *cycleId = c.value(0).toLongLong();
    c.finish();
    if (*cycleId == 0) {
        fault_ = StoreFault::Other;
        return false;
    }
    return true;
}

bool ResultStoreDb::insertData(qint64 folderId, const StoredProtocol& row)
{
    if (!row.data || row.state != StoredState::Protocol)
        return true;
    if (engine_.rowsAtOnce() > 1)
        return insertDataAtOnce({{folderId, &row}});
    const CycleAsData& d = *row.data;
    qint64 cycleId = 0;
    bool direct = false;
    if (engine_.isFile() && !insertCycleDirect(folderId, row, &cycleId, &direct))
        return false;
    if (!direct && !insertCycle(folderId, row, &cycleId))
        return false;
    const std::vector<const CycleValue*> values = StoredValues(d.values);
    // In a file each value refers to its kind (its name and unit) by number, and to its cycle alone.
    std::vector<qint64> kinds(values.size(), 0);
    if (engine_.isFile()) {
        for (size_t k = 0; k < values.size(); ++k)
            if ((kinds[k] = valueKind(values[k]->name, Bound(values[k]->unit))) == 0)
                return false;
    }
    direct = false;
    if (engine_.isFile() && !insertValuesDirect(cycleId, values, kinds, &direct))
        return false;
    const bool valuesStored = direct || inRuns(values.size(), [&](size_t first, size_t count) {
        if (engine_.isFile()) {
            constexpr int kRowWidth = 8;
            QSqlQuery& q = prepared(kCycleValuesFirst + RunSlot(count), [&] {
                return QStringLiteral("INSERT INTO cycle_value_rows (cycle_id, kind_id, value, lower_limit, upper_limit, "
                                      "lower_warning, upper_warning, text) VALUES ")
                       + MarkGroups(count, kRowWidth);
            });
            int b = 0;
            for (size_t k = first; k < first + count; ++k) {
                const CycleValue& v = *values[k];
                q.bindValue(b++, cycleId);
                q.bindValue(b++, kinds[k]);
                q.bindValue(b++, v.value);
                q.bindValue(b++, Figure(v.lower));
                q.bindValue(b++, Figure(v.upper));
                q.bindValue(b++, Figure(v.lowerWarning));
                q.bindValue(b++, Figure(v.upperWarning));
                q.bindValue(b++, Bound(v.text));
            }
            return run(q);
        }
        constexpr int kValueWidth = 11;
        QSqlQuery& q = prepared(kCycleValuesFirst + RunSlot(count), [&] {
            return QStringLiteral("INSERT INTO cycle_values (cycle_id, folder_id, day, name, value, unit, lower_limit, "
                                  "upper_limit, lower_warning, upper_warning, text) VALUES ")
                   + MarkGroups(count, kValueWidth);
        });
        int b = 0;
        for (size_t k = first; k < first + count; ++k) {
            const CycleValue& v = *values[k];
            q.bindValue(b++, cycleId);
            q.bindValue(b++, folderId);
            q.bindValue(b++, row.day);
            q.bindValue(b++, v.name);
            q.bindValue(b++, v.value);
            q.bindValue(b++, Bound(v.unit));
            q.bindValue(b++, Figure(v.lower));
            q.bindValue(b++, Figure(v.upper));
            q.bindValue(b++, Figure(v.lowerWarning));
            q.bindValue(b++, Figure(v.upperWarning));
            q.bindValue(b++, Bound(v.text));
        }
        return run(q);
    }, kDataRowsAtOnce);
    if (!valuesStored)
        return false;
    // A member's time is an instant (the engine's mark), every other column a plain mark.
    const QString memberGroup = QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ") + engine_.instantMark()
                                + QStringLiteral(", ?, ?, ?, ?, ?, ?)");
    const bool membersStored = inRuns(d.members.size(), [&](size_t first, size_t count) {
        QSqlQuery& q = prepared(kCycleMembersFirst + RunSlot(count), [&] {
            QString sql = QStringLiteral("INSERT INTO cycle_members (group_id, folder_id, day, position, number, "
                                         "station_serial, station_caption, group_caption, taken_utc, utc_offset_s, "
                                         "program_number, program_name, relative_path, good, result_text) VALUES ");
            for (size_t k = 0; k < count; ++k)
                sql += (k == 0 ? QString() : QStringLiteral(", ")) + memberGroup;
            return sql;
        });
        int b = 0;
        for (size_t k = first; k < first + count; ++k) {
            const GroupMemberAsData& m = d.members[k];
            q.bindValue(b++, cycleId);
            q.bindValue(b++, folderId);
            q.bindValue(b++, row.day);
            q.bindValue(b++, static_cast<int>(k) + 1);
            q.bindValue(b++, m.number);
            q.bindValue(b++, Bound(m.stationSerial));
            q.bindValue(b++, Bound(m.stationCaption));
            q.bindValue(b++, Bound(m.groupCaption));
            q.bindValue(b++, Instant(m.takenUtc));
            q.bindValue(b++, m.utcOffsetSeconds);
            q.bindValue(b++, Maybe(m.programNumber));
            q.bindValue(b++, Bound(m.programName));
            q.bindValue(b++, Bound(m.relativePath));
            q.bindValue(b++, Maybe(m.good));
            q.bindValue(b++, Bound(m.resultText));
        }
        return run(q);
    }, kDataRowsAtOnce);
    if (!membersStored)
        return false;
    // The members' verdicts, by their member's position.
    std::vector<std::pair<int, const CycleValue*>> memberValues;
    for (size_t k = 0; k < d.members.size(); ++k)
        for (const CycleValue* v : StoredValues(d.members[k].values))
            memberValues.emplace_back(static_cast<int>(k) + 1, v);
    constexpr int kMemberValueWidth = 7;
    return inRuns(memberValues.size(), [&](size_t first, size_t count) {
        QSqlQuery& q = prepared(kMemberValuesFirst + RunSlot(count), [&] {
            return QStringLiteral("INSERT INTO cycle_member_values (group_id, folder_id, day, position, name, value, "
                                  "text) VALUES ")
                   + MarkGroups(count, kMemberValueWidth);
        });
        int b = 0;
        for (size_t k = first; k < first + count; ++k) {
            const auto& [position, v] = memberValues[k];
            q.bindValue(b++, cycleId);
            q.bindValue(b++, folderId);
            q.bindValue(b++, row.day);
            q.bindValue(b++, position);
            q.bindValue(b++, v->name);
            q.bindValue(b++, v->value);
            q.bindValue(b++, Bound(v->text));
        }
        return run(q);
    }, kDataRowsAtOnce);
}

bool ResultStoreDb::insertDataAtOnce(const std::vector<std::pair<qint64, const StoredProtocol*>>& rows)
{
    // Each cycle a JSON row: its own columns, then its values, a group's members and their values as
    // rows of their own; the server takes them apart into the tables they go to, all in one statement.
    JsonRows cycles;
    for (const auto& [folderId, row] : rows) {
        if (!row->data || row->state != StoredState::Protocol)
            continue;
        const CycleAsData& d = *row->data;
        cycles.beginRow();
        cycles.number(folderId);
        cycles.text(row->name);
        cycles.number(row->day);
        cycles.text(d.kind == ProtocolKind::Group ? QStringLiteral("group") : QStringLiteral("cycle"));
        cycles.instant(d.takenUtc);
        cycles.number(d.utcOffsetSeconds);
        cycles.text(d.stationSerial);
        cycles.text(d.stationCaption);
        cycles.text(d.groupCaption);
        cycles.number(d.programNumber);
        cycles.text(d.programName);
        cycles.text(d.component);
        cycles.text(d.batch);
        cycles.text(d.partSerial);
        cycles.truth(d.good);
        cycles.text(d.resultText);
        cycles.number(d.errorCode);
        cycles.number(d.storeCode);
        cycles.number(d.pieceCounter);
        cycles.beginList();
        for (const CycleValue* v : StoredValues(d.values)) {
            cycles.beginRow();
            cycles.text(v->name);
            cycles.figure(v->value);
            cycles.text(v->unit);
            cycles.figure(v->lower);
            cycles.figure(v->upper);
            cycles.figure(v->lowerWarning);
            cycles.figure(v->upperWarning);
            cycles.text(v->text);
            cycles.endRow();
        }
        cycles.endList();
        cycles.beginList();
        for (size_t k = 0; k < d.members.size(); ++k) {
            const GroupMemberAsData& m = d.members[k];
            cycles.beginRow();
            cycles.number(static_cast<qint64>(k) + 1);
            cycles.number(m.number);
            cycles.text(m.stationSerial);
            cycles.text(m.stationCaption);
            cycles.text(m.groupCaption);
            cycles.instant(m.takenUtc);
            cycles.number(m.utcOffsetSeconds);
            cycles.number(m.programNumber);
            cycles.text(m.programName);
            cycles.text(m.relativePath);
            cycles.truth(m.good);
            cycles.text(m.resultText);
            cycles.endRow();
        }
        cycles.endList();
        cycles.beginList();
        for (size_t k = 0; k < d.members.size(); ++k) {
            for (const CycleValue* v : StoredValues(d.members[k].values)) {
                cycles.beginRow();
                cycles.number(static_cast<qint64>(k) + 1);
                cycles.text(v->name);
                cycles.figure(v->value);
                cycles.text(v->text);
                cycles.endRow();
            }
        }
        cycles.endList();
        cycles.endRow();
    }
    if (cycles.rows() == 0)
        return true;
    QSqlQuery& q = prepared(kCycleDataAtOnce, [] {
        return QStringLiteral(
            "WITH s AS (SELECT j FROM json_array_elements(CAST(? AS JSON)) j), "
            "c AS (INSERT INTO cycles (folder_id, name, day, kind, taken_utc, utc_offset_s, station_serial, "
            "station_caption, group_caption, program_number, program_name, component, batch, part_serial, good, "
            "result_text, error_code, store_code, piece_counter) SELECT (j->>0)::BIGINT, j->>1, (j->>2)::INTEGER, "
            "j->>3, CAST(j->>4 AS TIMESTAMP) AT TIME ZONE 'UTC', (j->>5)::INTEGER, j->>6, j->>7, j->>8, "
            "(j->>9)::INTEGER, j->>10, j->>11, j->>12, j->>13, (j->>14)::BOOLEAN, j->>15, (j->>16)::BIGINT, "
            "(j->>17)::INTEGER, (j->>18)::BIGINT FROM s RETURNING id, folder_id, name, day), "
            "d AS (SELECT c.id, c.folder_id, c.day, s.j FROM c JOIN s ON (s.j->>0)::BIGINT = c.folder_id "
            "AND s.j->>1 = c.name), "
            "v AS (INSERT INTO cycle_values (cycle_id, folder_id, day, name, value, unit, lower_limit, upper_limit, "
            "lower_warning, upper_warning, text) SELECT d.id, d.folder_id, d.day, e->>0, (e->>1)::DOUBLE PRECISION, "
            "e->>2, (e->>3)::DOUBLE PRECISION, (e->>4)::DOUBLE PRECISION, (e->>5)::DOUBLE PRECISION, "
            "(e->>6)::DOUBLE PRECISION, e->>7 FROM d, json_array_elements(d.j->19) e), "
            "m AS (INSERT INTO cycle_members (group_id, folder_id, day, position, number, station_serial, "
            "station_caption, group_caption, taken_utc, utc_offset_s, program_number, program_name, relative_path, "
            "good, result_text) SELECT d.id, d.folder_id, d.day, (e->>0)::INTEGER, (e->>1)::INTEGER, e->>2, e->>3, "
            "e->>4, CAST(e->>5 AS TIMESTAMP) AT TIME ZONE 'UTC', (e->>6)::INTEGER, (e->>7)::INTEGER, e->>8, e->>9, "
            "(e->>10)::BOOLEAN, e->>11 FROM d, json_array_elements(d.j->20) e), "
            "mv AS (INSERT INTO cycle_member_values (group_id, folder_id, day, position, name, value, text) "
            "SELECT d.id, d.folder_id, d.day, (e->>0)::INTEGER, e->>1, (e->>2)::DOUBLE PRECISION, e->>3 "
            "FROM d, json_array_elements(d.j->21) e) "
            "SELECT count(*) FROM c");
    });
    q.bindValue(0, cycles.done());
    if (!run(q))
        return false;
    const qint64 added = next(q) ? q.value(0).toLongLong() : -1;
    q.finish();
    // Every cycle given is one the store did not hold (its row was added in the same transaction).
    if (added != cycles.rows()) {
        if (fault_ == StoreFault::None)
            fault_ = StoreFault::Other;
        return false;
    }
    return true;
}

#ifdef TORMELLE_STORE_DIRECT_VALUES
namespace {

/// The next values of a statement of the database library, bound in order (the first fault kept).
class DirectBinder {
public:
    explicit DirectBinder(sqlite3_stmt* s) : s_(s) {}
    void number(qint64 v) { note(sqlite3_bind_int64(s_, ++i_, v)); }
    template <typename T>
    void number(const std::optional<T>& v)
    {
        if (v)
            number(static_cast<qint64>(*v));
        else
            none();
    }
    void text(const QString& t)
    {
        const QByteArray utf8 = t.toUtf8();
        note(sqlite3_bind_text(s_, ++i_, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT));
    }
    void none() { note(sqlite3_bind_null(s_, ++i_)); }
    int result() const { return rc_; }

private:
    void note(int rc)
    {
        if (rc_ == SQLITE_OK)
            rc_ = rc;
    }
    sqlite3_stmt* s_;
    int i_ = 0;
    int rc_ = SQLITE_OK;
};

}  // namespace
#endif

bool ResultStoreDb::insertCycleDirect(qint64 folderId, const StoredProtocol& row, qint64* cycleId, bool* done)
{
    *done = false;
#ifdef TORMELLE_STORE_DIRECT_VALUES
    auto* statement = static_cast<sqlite3_stmt*>(directCycle_);
    if (!statement) {
        const QVariant handle = db_.driver()->handle();
        if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
            return true;
        sqlite3* db = *static_cast<sqlite3* const*>(handle.constData());
        if (!db || sqlite3_prepare_v3(db,
                                      "INSERT INTO cycles (folder_id, name, day, kind, taken_utc, utc_offset_s, "
                                      "station_serial, station_caption, group_caption, program_number, program_name, "
                                      "component, batch, part_serial, good, result_text, error_code, store_code, "
                                      "piece_counter) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                      -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr)
                       != SQLITE_OK) {
            sqlite3_finalize(statement);
            return true;
        }
        directCycle_ = statement;
    }
    sqlite3* db = sqlite3_db_handle(statement);
    const CycleAsData& d = *row.data;
    DirectBinder b(statement);
    b.number(folderId);
    b.text(row.name);
    b.number(row.day);
    b.text(d.kind == ProtocolKind::Group ? QStringLiteral("group") : QStringLiteral("cycle"));
    if (d.takenUtc.isValid())
        b.text(d.takenUtc.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    else
        b.none();
    b.number(d.utcOffsetSeconds);
    b.text(d.stationSerial);
    b.text(d.stationCaption);
    b.text(d.groupCaption);
    b.number(d.programNumber);
    b.text(d.programName);
    b.text(d.component);
    b.text(d.batch);
    b.text(d.partSerial);
    b.number(d.good);
    b.text(d.resultText);
    b.number(d.errorCode);
    b.number(d.storeCode);
    b.number(d.pieceCounter);
    int rc = b.result();
    if (rc == SQLITE_OK)
        rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (rc != SQLITE_DONE) {
        noteFault(QSqlError(QStringLiteral("Unable to execute statement"), QString::fromUtf8(sqlite3_errmsg(db)),
                            QSqlError::StatementError, QString::number(sqlite3_extended_errcode(db))));
        return false;
    }
    // The row's id is the one the library just gave it on this connection.
    *cycleId = sqlite3_last_insert_rowid(db);
    *done = true;
    fault_ = StoreFault::None;
#else
    Q_UNUSED(folderId);
    Q_UNUSED(row);
    Q_UNUSED(cycleId);
#endif
    return true;
}

void ResultStoreDb::finishDirectValues()
{
#ifdef TORMELLE_STORE_DIRECT_VALUES
    sqlite3_finalize(static_cast<sqlite3_stmt*>(directValues_));
    sqlite3_finalize(static_cast<sqlite3_stmt*>(directCycle_));
#endif
    directValues_ = nullptr;
    directCycle_ = nullptr;
}

bool ResultStoreDb::insertValuesDirect(qint64 cycleId, const std::vector<const CycleValue*>& values,
                                       const std::vector<qint64>& kinds, bool* done)
{
    *done = false;
#ifdef TORMELLE_STORE_DIRECT_VALUES
    // The values are the most rows of a cycle: added by the database library's own statement, prepared
    // once a connection and run once a value, which spares each value the binding of the driver (a
    // name made for every bound value). Where the driver's handle is not the library's, the driver's
    // statements add them.
    auto* statement = static_cast<sqlite3_stmt*>(directValues_);
    if (!statement) {
        const QVariant handle = db_.driver()->handle();
        if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
            return true;
        sqlite3* db = *static_cast<sqlite3* const*>(handle.constData());
        if (!db || sqlite3_prepare_v3(db,
                                      "INSERT INTO cycle_value_rows (cycle_id, kind_id, value, lower_limit, upper_limit, "
                                      "lower_warning, upper_warning, text) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                                      -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr)
                       != SQLITE_OK) {
            sqlite3_finalize(statement);
            return true;
        }
        directValues_ = statement;
    }
    sqlite3* db = sqlite3_db_handle(statement);
    const auto figure = [&](int column, const std::optional<double>& v) {
        return v && std::isfinite(*v) ? sqlite3_bind_double(statement, column, *v) : sqlite3_bind_null(statement, column);
    };
    for (size_t k = 0; k < values.size(); ++k) {
        const CycleValue& v = *values[k];
        const QByteArray text = v.text.toUtf8();
        int rc = sqlite3_bind_int64(statement, 1, cycleId);
        if (rc == SQLITE_OK)
            rc = sqlite3_bind_int64(statement, 2, kinds[k]);
        if (rc == SQLITE_OK)
            rc = sqlite3_bind_double(statement, 3, v.value);
        if (rc == SQLITE_OK)
            rc = figure(4, v.lower);
        if (rc == SQLITE_OK)
            rc = figure(5, v.upper);
        if (rc == SQLITE_OK)
            rc = figure(6, v.lowerWarning);
        if (rc == SQLITE_OK)
            rc = figure(7, v.upperWarning);
        if (rc == SQLITE_OK)
            rc = sqlite3_bind_text(statement, 8, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        if (rc == SQLITE_OK)
            rc = sqlite3_step(statement);
        sqlite3_reset(statement);
        if (rc != SQLITE_DONE) {
            noteFault(QSqlError(QStringLiteral("Unable to execute statement"), QString::fromUtf8(sqlite3_errmsg(db)),
                                QSqlError::StatementError, QString::number(sqlite3_extended_errcode(db))));
            return false;
        }
    }
    *done = true;
    fault_ = StoreFault::None;
#else
    Q_UNUSED(cycleId);
    Q_UNUSED(values);
    Q_UNUSED(kinds);
#endif
    return true;
}

qint64 ResultStoreDb::valueKind(const QString& name, const QString& unit)
{
    const QPair<QString, QString> key(name, unit);
    if (!valueKindsRead_) {
        // The kinds the store holds, read once a connection (and again after a rollback that may
        // have taken kinds away).
        QSqlQuery& all = prepared(kValueKinds, [] { return QStringLiteral("SELECT id, name, unit FROM value_kinds"); });
        if (!run(all))
            return 0;
        valueKinds_.clear();
        while (next(all))
            valueKinds_.insert({all.value(1).toString(), all.value(2).toString()}, all.value(0).toLongLong());
        all.finish();
        valueKindsRead_ = true;
    }
    if (const auto it = valueKinds_.constFind(key); it != valueKinds_.constEnd())
        return *it;
    // A kind new to the store (another connection may have added it meanwhile).
    QSqlQuery& add = prepared(kValueKindAdd, [] {
        return QStringLiteral("INSERT INTO value_kinds (name, unit) VALUES (?, ?) ON CONFLICT (name, unit) DO NOTHING");
    });
    add.bindValue(0, name);
    add.bindValue(1, unit);
    if (!run(add))
        return 0;
    QSqlQuery& id = prepared(kValueKindId, [] { return QStringLiteral("SELECT id FROM value_kinds WHERE name = ? AND unit = ?"); });
    id.bindValue(0, name);
    id.bindValue(1, unit);
    if (!run(id))
        return 0;
    const qint64 found = next(id) ? id.value(0).toLongLong() : 0;
    id.finish();
    if (found == 0) {
        if (fault_ == StoreFault::None)
            fault_ = StoreFault::Other;
        return 0;
    }
    valueKinds_.insert(key, found);
    return found;
}

bool ResultStoreDb::deleteData(qint64 folderId, const QString& name)
{
    for (const auto& [slot, sql] :
         {std::pair<int, const char*>{kDataDeleteValues, engine_.isFile()
                                                             ? "DELETE FROM cycle_value_rows WHERE cycle_id IN "
                                                               "(SELECT id FROM cycles WHERE folder_id = ? AND name = ?)"
                                                             : "DELETE FROM cycle_values WHERE cycle_id IN "
                                                               "(SELECT id FROM cycles WHERE folder_id = ? AND name = ?)"},
          std::pair<int, const char*>{kDataDeleteMembers, "DELETE FROM cycle_members WHERE group_id IN "
                                                          "(SELECT id FROM cycles WHERE folder_id = ? AND name = ?)"},
          std::pair<int, const char*>{kDataDeleteMemberValues, "DELETE FROM cycle_member_values WHERE group_id IN "
                                                               "(SELECT id FROM cycles WHERE folder_id = ? AND name = ?)"},
          std::pair<int, const char*>{kDataDeleteCycle, "DELETE FROM cycles WHERE folder_id = ? AND name = ?"}}) {
        QSqlQuery& q = prepared(slot, [sql = sql] { return QString::fromLatin1(sql); });
        q.bindValue(0, folderId);
        q.bindValue(1, name);
        if (!run(q))
            return false;
    }
    return true;
}

bool ResultStoreDb::rowState(qint64 folderId, const QString& name, StoredState* state, EntryStamp* stamp)
{
    QSqlQuery& q = prepared(kRowState, [] {
        return QStringLiteral("SELECT state, size, modified, changed FROM protocols WHERE folder_id = ? AND name = ?");
    });
    q.bindValue(0, folderId);
    q.bindValue(1, name);
    if (!run(q))
        return false;
    const bool found = next(q);
    if (found) {
        *state = static_cast<StoredState>(q.value(0).toInt());
        if (stamp) {
            stamp->size = q.value(1).toLongLong();
            stamp->modified = q.value(2).toLongLong();
            stamp->changed = q.value(3).toLongLong();
        }
    }
    q.finish();
    return found;
}

bool ResultStoreDb::rowStamps(qint64 folderId, QHash<QString, StoredProtocol>* out)
{
    out->clear();
    QSqlQuery& q = prepared(kRowStamps, [&] { return QString(QStringLiteral("SELECT name, kind, state, size, modified, changed FROM protocols "
                                                       "WHERE folder_id = ?")); });
    q.bindValue(0, folderId);
    if (!run(q))
        return false;
    while (next(q)) {
        StoredProtocol p;
        p.name = q.value(0).toString();
        p.kind = static_cast<ProtocolKind>(q.value(1).toInt());
        p.state = static_cast<StoredState>(q.value(2).toInt());
        p.stamp.size = q.value(3).toLongLong();
        p.stamp.modified = q.value(4).toLongLong();
        p.stamp.changed = q.value(5).toLongLong();
        QString name = p.name;
        out->insert(name, std::move(p));
    }
    q.finish();
    return true;
}

bool ResultStoreDb::rowsOfFolder(qint64 folderId, ProtocolKind kind, std::vector<StoredProtocol>* out)
{
    out->clear();
    // By the folder alone, so that the folder's own index is the one taken (a folder holds few files of
    // the other kind).
    // What the search lists of a row: its name, kind, state and values (not its stamps).
    QSqlQuery& q = prepared(kRowsOfFolder,
                            [] { return QStringLiteral("SELECT kind, name, state, listed FROM protocols WHERE folder_id = ?"); });
    q.bindValue(0, folderId);
    if (!run(q))
        return false;
    const int kindNumber = static_cast<int>(kind);
    while (next(q)) {
        if (q.value(0).toInt() != kindNumber)
            continue;
        StoredProtocol& p = out->emplace_back();
        p.kind = kind;
        p.name = q.value(1).toString();
        p.state = static_cast<StoredState>(q.value(2).toInt());
        // A row whose values cannot be read back is read from its file at the next look.
        if (!UnpackListedValues(q.value(3).toString(), &p.values))
            p.state = StoredState::Unreadable;
    }
    q.finish();
    return true;
}

namespace {

/// The expression of a listed value in a row of protocols: its column, or for a value without one
/// (the program number, the group caption) its text taken out of the packed listed values (each as
/// its length, ":" and its characters; the values in the order of ListedValue).
QString ListedExpression(ListedValue value, const QString& position)
{
    for (const IndexedColumn& c : kIndexedColumns)
        if (c.value == value)
            return QLatin1String(c.column);
    const QString n = QString::number(static_cast<int>(value));
    const QString colon = position + QStringLiteral("(substr(p.listed, f.at), ':')");
    const QString length = QStringLiteral("CAST(substr(p.listed, f.at, ") + colon + QStringLiteral(" - 1) AS INTEGER)");
    return QStringLiteral("(WITH RECURSIVE f(k, at) AS (SELECT 0, 1 UNION ALL SELECT f.k + 1, f.at + ") + colon
           + QStringLiteral(" + ") + length + QStringLiteral(" FROM f WHERE f.k < ") + n
           + QStringLiteral(") SELECT substr(p.listed, f.at + ") + colon + QStringLiteral(", ") + length
           + QStringLiteral(") FROM f WHERE f.k = ") + n + QLatin1Char(')');
}

/// The index through which the search's statement narrows its rows besides the criteria: the column
/// (its number in kIndexedColumns) of the longest plain beginning of a pattern (a whole value first),
/// compared without regard to case, and its range; -1 when no pattern has one that narrows.
int SearchNarrowing(const StoreCriteria& criteria, StoreRange* narrow)
{
    int column = -1;
    qsizetype length = 1;  // a beginning of one character narrows too little
    for (const StoreCriteria::Match& m : criteria.matches) {
        for (size_t k = 0; k < std::size(kIndexedColumns); ++k) {
            QString prefix;
            bool whole = false;
            if (kIndexedColumns[k].value != m.value || !kIndexedColumns[k].foldsCase
                || !LikeLiteralPrefix(m.pattern, &prefix, &whole))
                continue;
            if ((whole && !narrow->exact) || (!narrow->exact && prefix.size() > length)) {
                column = static_cast<int>(k);
                *narrow = PrefixRange(prefix, whole);
                length = prefix.size();
            }
        }
    }
    return column;
}

}  // namespace

bool ResultStoreDb::searchNarrows(const StoreCriteria& criteria)
{
    StoreRange range;
    return SearchNarrowing(criteria, &range) >= 0;
}

bool ResultStoreDb::searchRows(ProtocolKind kind, int32_t from, int32_t to, const StoreCriteria& criteria,
                               const std::function<void(qint64 folderId, StoredProtocol&& row)>& take, qint64 folderId)
{
    return searchRowsTo(kind, from, to, criteria, &take, folderId, nullptr);
}

bool ResultStoreDb::searchFolderRows(ProtocolKind kind, const StoreCriteria& criteria, qint64 folderId,
                                     std::vector<StoredProtocol>* out)
{
    return searchRowsTo(kind, 0, 0, criteria, nullptr, folderId, out);
}

bool ResultStoreDb::searchRowsTo(ProtocolKind kind, int32_t from, int32_t to, const StoreCriteria& criteria,
                                 const std::function<void(qint64 folderId, StoredProtocol&& row)>* take,
                                 qint64 folderId, std::vector<StoredProtocol>* out)
{
    // The statement's text is the store's own for the form of the criteria (which values are tested,
    // which results are kept); every pattern and value is bound.
    const bool regex = engine_.regexPatterns();
    std::vector<QString> patterns(kListedValueCount);
    std::vector<bool> tested(kListedValueCount, false);
    bool never = false;
    for (const StoreCriteria::Match& m : criteria.matches) {
        const LikePattern pattern(m.pattern);
        if (pattern.matchesEverything())
            continue;
        QString text;
        if (!StorePatternText(pattern, regex, &text)) {
            never = true;
            continue;
        }
        const size_t v = static_cast<size_t>(m.value);
        if (tested[v])
            return false;  // one pattern a value (as the search form gives them)
        tested[v] = true;
        patterns[v] = text;
    }
    StoreRange narrow;
    const int narrowColumn = folderId != 0 ? -1 : SearchNarrowing(criteria, &narrow);
    const int narrowForm = narrowColumn < 0 ? 0 : narrow.exact ? 1 : narrow.high.isEmpty() ? 2 : 3;
    int form = static_cast<int>(criteria.results) | (never ? 4 : 0);
    for (int v = 0; v < kListedValueCount; ++v)
        if (tested[static_cast<size_t>(v)])
            form |= 8 << v;
    form |= (narrowColumn + 1) << 16 | narrowForm << 20 | (folderId != 0 ? 1 << 22 : 0);
    QSqlQuery& q = prepared(kSearchFirst + form, [&] {
        QString keep;
        if (narrowColumn >= 0) {
            const QString c = engine_.caseFolded(QStringLiteral("p.") + QLatin1String(kIndexedColumns[narrowColumn].column));
            const QString v = engine_.caseFolded(QStringLiteral("?"));
            if (narrowForm == 1)
                keep += QStringLiteral(" AND ") + c + QStringLiteral(" = ") + v;
            else
                keep += QStringLiteral(" AND ") + c + QStringLiteral(" >= ") + v;
            if (narrowForm == 3)
                keep += QStringLiteral(" AND ") + c + QStringLiteral(" < ") + v;
        }
        if (criteria.results == StoreCriteria::Results::NoNotGood || criteria.results == StoreCriteria::Results::NoGood)
            keep += QStringLiteral(" AND substr(p.result, 1, 2) <> ?");
        if (never)
            keep += QStringLiteral(" AND 1 = 0");
        for (int v = 0; v < kListedValueCount; ++v)
            if (tested[static_cast<size_t>(v)])
                keep += QStringLiteral(" AND ")
                        + ListedExpression(static_cast<ListedValue>(v), engine_.textPositionFunction())
                        + (regex ? QStringLiteral(" ~ ?") : QStringLiteral(" GLOB ?"));
        // What the search lists of a row: its name, state and values, and the file's stamp when its row
        // was made (the search looks whether the file changed since).
        // A folder's rows by the folder alone, so that the folder's own index is the one taken (with the
        // kind bound besides, SQLite takes a criterion's index, led by the kind, and reads all of it);
        // a folder holds few files of the other kind.
        if (folderId != 0)
            return QStringLiteral("SELECT p.folder_id, p.name, p.state, p.listed, p.size, p.modified, p.changed, p.kind "
                                  "FROM protocols p WHERE "
                                  "p.folder_id = ? AND (p.state = ")
                   + QString::number(static_cast<int>(StoredState::Damaged)) + QStringLiteral(" OR (p.state = ")
                   + QString::number(static_cast<int>(StoredState::Protocol)) + keep + QStringLiteral("))");
        // The rows of damaged files (through their own index), and the rows the criteria keep.
        const QString select = QStringLiteral("SELECT p.folder_id, p.name, p.state, p.listed, p.size, p.modified, "
                                              "p.changed FROM protocols p "
                                              "WHERE p.kind = ? AND p.day BETWEEN ? AND ? AND ");
        return select + QStringLiteral("p.state <> 0 AND p.state = ")
               + QString::number(static_cast<int>(StoredState::Damaged)) + QStringLiteral(" UNION ALL ") + select
               + QStringLiteral("p.state = ") + QString::number(static_cast<int>(StoredState::Protocol)) + keep;
    });
    int i = 0;
    if (folderId != 0) {
        q.bindValue(i++, folderId);
    } else {
        for (int branch = 0; branch < 2; ++branch) {
            q.bindValue(i++, static_cast<int>(kind));
            q.bindValue(i++, from);
            q.bindValue(i++, to);
        }
    }
    if (narrowColumn >= 0) {
        q.bindValue(i++, Bound(narrow.low));
        if (narrowForm == 3)
            q.bindValue(i++, Bound(narrow.high));
    }
    if (criteria.results == StoreCriteria::Results::NoNotGood)
        q.bindValue(i++, QStringLiteral("NI"));
    else if (criteria.results == StoreCriteria::Results::NoGood)
        q.bindValue(i++, QStringLiteral("IO"));
    for (int v = 0; v < kListedValueCount; ++v)
        if (tested[static_cast<size_t>(v)])
            q.bindValue(i++, Bound(patterns[static_cast<size_t>(v)]));
    if (!run(q))
        return false;
    const int kindNumber = static_cast<int>(kind);
    while (next(q)) {
        if (folderId != 0 && q.value(7).toInt() != kindNumber)
            continue;
        // Made in place where the rows go into a list.
        StoredProtocol taken;
        StoredProtocol& p = out ? out->emplace_back() : taken;
        p.kind = kind;
        p.name = q.value(1).toString();
        p.state = static_cast<StoredState>(q.value(2).toInt());
        p.stamp.size = q.value(4).toLongLong();
        p.stamp.modified = q.value(5).toLongLong();
        p.stamp.changed = q.value(6).toLongLong();
        // A row whose values cannot be read back is read from its file at the next look.
        if (!UnpackListedValues(q.value(3).toString(), &p.values))
            p.state = StoredState::Unreadable;
        if (take)
            (*take)(q.value(0).toLongLong(), std::move(p));
    }
    const bool failed = q.lastError().isValid();
    if (failed)
        noteFault(q.lastError());
    q.finish();
    return !failed;
}

bool ResultStoreDb::patternKeeps(const QString& value, const QString& pattern, bool* keeps)
{
    const bool regex = engine_.regexPatterns();
    QString text;
    if (!StorePatternText(LikePattern(pattern), regex, &text)) {
        *keeps = false;
        return true;
    }
    QSqlQuery& q = prepared(kPatternKeeps, [&] {
        return regex ? QStringLiteral("SELECT CASE WHEN CAST(? AS TEXT) COLLATE \"C\" ~ CAST(? AS TEXT) THEN 1 ELSE 0 END")
                     : QStringLiteral("SELECT CASE WHEN CAST(? AS TEXT) GLOB CAST(? AS TEXT) THEN 1 ELSE 0 END");
    });
    q.bindValue(0, Bound(value));
    q.bindValue(1, Bound(text));
    if (!run(q) || !next(q))
        return false;
    *keeps = q.value(0).toInt() == 1;
    q.finish();
    return true;
}

bool ResultStoreDb::makeCriteriaIndexes()
{
    // An engine that never drops them keeps them from the schema on (and making them where missing
    // would lock the rows' table against the other lines' writes for a moment).
    if (engine_.dropCriteriaIndexes().isEmpty())
        return true;
    for (const QString& s : engine_.criteriaIndexes())
        if (!runText(s))
            return false;
    return true;
}

bool ResultStoreDb::dropCriteriaIndexes()
{
    for (const QString& s : engine_.dropCriteriaIndexes())
        if (!runText(s))
            return false;
    return true;
}

void ResultStoreDb::setBulk(bool bulk)
{
    // Settings only: one the engine cannot take changes nothing of what is stored.
    const StoreFault fault = fault_;
    for (const QString& s : engine_.bulkStatements(bulk))
        runText(s);
    fault_ = fault;
}

bool ResultStoreDb::keepLine() { return setMeta(kStoreLine, line_); }

bool ResultStoreDb::setSideBuild(bool begin)
{
    for (const QString& s : engine_.sideBuildStatements(begin))
        if (!runText(s))
            return false;
    return true;
}

qint64 ResultStoreDb::rowEstimate()
{
    QSqlQuery q(db_);
    if (!runQuery(q, engine_.rowEstimateQuery()))
        return -1;
    if (!next(q)) {
        noteFault(q.lastError());
        return -1;
    }
    fault_ = StoreFault::None;
    return q.value(0).toLongLong();
}

bool ResultStoreDb::setMaxPages(qint64 pages) { return runText(engine_.maxPagesStatement(pages)); }

// ---- meta ------------------------------------------------------------------------------------

QString ResultStoreDb::meta(const QString& name, const QString& defaultValue)
{
    QSqlQuery& q = prepared(kMetaGet, [&] { return QString(QStringLiteral("SELECT value FROM store_meta WHERE line = ? AND name = ?")); });
    // The store's own line is kept under the empty line.
    q.bindValue(0, name == kStoreLine ? QString(QLatin1String("")) : line_);
    q.bindValue(1, name);
    if (!run(q))
        return defaultValue;
    QString value = defaultValue;
    if (next(q))
        value = q.value(0).toString();
    q.finish();
    return value;
}

bool ResultStoreDb::setMeta(const QString& name, const QString& value)
{
    QSqlQuery& q = prepared(kMetaSet, [&] { return QString(QStringLiteral("INSERT INTO store_meta (line, name, value) VALUES (?, ?, ?) "
                                                     "ON CONFLICT (line, name) DO UPDATE SET value = excluded.value")); });
    q.bindValue(0, name == kStoreLine ? QString(QLatin1String("")) : line_);
    q.bindValue(1, name);
    q.bindValue(2, Bound(value));
    return run(q);
}

// ---- the other lines ---------------------------------------------------------------------------

bool ResultStoreDb::lines(QStringList* out)
{
    out->clear();
    // From one line to the next through the index of (line, path): a handful of index looks, where
    // DISTINCT reads every folder the store has ever held.
    QSqlQuery& q = prepared(kLines, [] {
        return QStringLiteral("WITH RECURSIVE l(line) AS (SELECT min(line) FROM folders UNION ALL "
                              "SELECT (SELECT min(f.line) FROM folders f WHERE f.line > l.line) FROM l "
                              "WHERE l.line IS NOT NULL) SELECT line FROM l WHERE line IS NOT NULL");
    });
    if (!run(q))
        return false;
    while (next(q))
        out->append(q.value(0).toString());
    q.finish();
    std::sort(out->begin(), out->end());
    return true;
}

bool ResultStoreDb::foldersOfLine(const QString& line, int32_t from, int32_t to, QHash<QString, StoredFolder>* out)
{
    out->clear();
    QSqlQuery& q = prepared(kFoldersOfLine, [&] {
        return QString(QStringLiteral("SELECT ") + kFolderColumns
                       + QStringLiteral(" FROM folders WHERE line = ? AND day BETWEEN ? AND ?"));
    });
    q.bindValue(0, Bound(line));
    q.bindValue(1, from);
    q.bindValue(2, to);
    if (!run(q))
        return false;
    while (next(q)) {
        StoredFolder f = FolderOf(q);
        f.line = line;
        QString path = f.path;
        out->insert(path, std::move(f));
    }
    q.finish();
    return true;
}

void ResultStoreDb::takeFoldersWithLines(QSqlQuery& q, QHash<qint64, StoredFolder>* out)
{
    while (next(q)) {
        StoredFolder f = FolderOf(q);
        f.line = q.value(kAfterFolderColumns).toString();
        const qint64 id = f.id;
        out->insert(id, std::move(f));
    }
}

bool ResultStoreDb::foldersOfAllLines(int32_t from, int32_t to, QHash<qint64, StoredFolder>* out)
{
    out->clear();
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT ") + kFolderColumns + QStringLiteral(", line FROM folders WHERE day BETWEEN ? AND ?"));
    q.bindValue(0, from);
    q.bindValue(1, to);
    if (!run(q))
        return false;
    takeFoldersWithLines(q, out);
    return true;
}

bool ResultStoreDb::foldersOfIds(const std::vector<qint64>& ids, int32_t from, int32_t to,
                                 QHash<qint64, StoredFolder>* out)
{
    out->clear();
    // A run of ids a statement: one statement, prepared once, whatever the number of ids (the last
    // run is filled up with its last id).
    constexpr size_t kRun = 32;
    QSqlQuery& q = prepared(kFoldersOfIds, [&] {
        QStringList marks;
        for (size_t i = 0; i < kRun; ++i)
            marks << QStringLiteral("?");
        return QString(QStringLiteral("SELECT ") + kFolderColumns + QStringLiteral(", line FROM folders WHERE id IN (")
                       + marks.join(QLatin1Char(',')) + QStringLiteral(") AND day BETWEEN ? AND ?"));
    });
    for (size_t first = 0; first < ids.size(); first += kRun) {
        for (size_t i = 0; i < kRun; ++i)
            q.bindValue(static_cast<int>(i), ids[std::min(first + i, ids.size() - 1)]);
        q.bindValue(static_cast<int>(kRun), from);
        q.bindValue(static_cast<int>(kRun) + 1, to);
        if (!run(q))
            return false;
        takeFoldersWithLines(q, out);
        const bool failed = q.lastError().isValid();
        if (failed)
            noteFault(q.lastError());
        q.finish();
        if (failed)
            return false;
    }
    return true;
}

QString ResultStoreDb::lackedRightWords(bool create)
{
    const QString text = faultText_;
    return missingRight(create, text);
}

QString ResultStoreDb::missingRight(bool create, const QString& serverWords)
{
    Q_UNUSED(serverWords);
    const StoreFault fault = fault_;
    const QString right = lackedRight(create);
    fault_ = fault;
    // A right that cannot be named is no right's name: the fault's own words stand alone then (the
    // server's text is no sentence for the user).
    return right;
}

QString ResultStoreDb::lackedRight(bool create)
{
    if (engine_.isFile())
        return QString();
    // Asked of the server itself, in the order the store needs them: the schema, then its tables.
    QSqlQuery q(db_);
    if (!runQuery(q, QStringLiteral("SELECT current_schema(), current_user")) || !next(q))
        return QString();
    const QString schema = q.value(0).toString();
    const QString user = q.value(1).toString();
    const auto lacks = [&](const QString& right) {
        return QStringLiteral("%1 (%2)").arg(right, user);
    };
    if (schema.isEmpty())
        return lacks(QStringLiteral("USAGE ON SCHEMA public"));
    const auto granted = [&](const QString& sql, const QString& object) -> int {
        QSqlQuery p(db_);
        p.prepare(sql);
        p.addBindValue(object);
        if (!run(p) || !next(p))
            return -1;
        return p.value(0).isNull() ? -1 : p.value(0).toBool() ? 1 : 0;
    };
    if (granted(QStringLiteral("SELECT has_schema_privilege(?, 'USAGE')"), schema) == 0)
        return lacks(QStringLiteral("USAGE ON SCHEMA ") + schema);
    for (const char* table : {"store_version", "store_meta", "folders", "days", "protocols", "lines", "cycles",
                              "cycle_values", "cycle_members", "cycle_member_values"}) {
        const QString name = QLatin1String(table);
        const int exists = granted(QStringLiteral("SELECT to_regclass(?) IS NOT NULL"), name);
        if (exists != 1)
            continue;
        for (const char* right : {"SELECT", "INSERT", "UPDATE", "DELETE"}) {
            const QString r = QLatin1String(right);
            if (granted(QStringLiteral("SELECT has_table_privilege(?, '") + r + QStringLiteral("')"), name) == 0)
                return lacks(r + QStringLiteral(" ON TABLE ") + name);
        }
    }
    // A cycle's row takes its id from the cycles' sequence.
    if (granted(QStringLiteral("SELECT to_regclass(?) IS NOT NULL"), QStringLiteral("cycles_id")) == 1
        && granted(QStringLiteral("SELECT has_sequence_privilege(?, 'USAGE')"), QStringLiteral("cycles_id")) == 0)
        return lacks(QStringLiteral("USAGE ON SEQUENCE cycles_id"));
    // A store that makes its schema (or brings it up to date) creates tables; its month tables are
    // made by the schema's own function.
    if ((create || (schemaVersion_ > 0 && schemaVersion_ < latest_))
        && granted(QStringLiteral("SELECT has_schema_privilege(?, 'CREATE')"), schema) == 0)
        return lacks(QStringLiteral("CREATE ON SCHEMA ") + schema);
    return QString();
}

// ---- retention ---------------------------------------------------------------------------------

namespace {

/// The meta row in which a line of a server notes the first month it keeps (yyyymm; "0": every one).
const QString kKeepFromMonth = QStringLiteral("keep_from_month");
/// How often in a row a batch of the retention finds the store held before its look ends.
constexpr int kRetentionBusyTries = 100;

}  // namespace

bool ResultStoreDb::dropDaysBefore(int32_t firstDay, int batchRows, const std::function<bool()>& stop,
                                   qint64* dropped)
{
    *dropped = 0;
    if (engine_.monthly())
        return dropServerMonthsBefore(firstDay, dropped);
    if (firstDay <= 0)
        return true;
    return dropFileDaysBefore(firstDay, batchRows, stop, dropped);
}

bool ResultStoreDb::dropFileDaysBefore(int32_t firstDay, int batchRows, const std::function<bool()>& stop,
                                       qint64* dropped)
{
    QSqlQuery& days = prepared(kRetentionDays, [] { return QStringLiteral("DELETE FROM days WHERE day < ?"); });
    bool daysGone = false;
    QSqlQuery& folder = prepared(kRetentionFolder, [] {
        return QStringLiteral("SELECT id FROM folders WHERE day < ? ORDER BY day LIMIT 1");
    });
    QSqlQuery& names = prepared(kRetentionNames, [] {
        return QStringLiteral("SELECT name FROM protocols WHERE folder_id = ? LIMIT ?");
    });
    const int most = std::max(1, batchRows);
    int busy = 0;
    while (!(stop && stop())) {
        // One batch in a write transaction of its own: a folder's next rows with their data, or the
        // folder itself once its rows are gone. The writer goes first: a store it holds is tried
        // again shortly (for a while; then at the next look).
        if (!beginWrite()) {
            if (fault_ != StoreFault::Busy || ++busy > kRetentionBusyTries)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        busy = 0;
        const auto fail = [&] {
            rollback();
            return false;
        };
        if (!daysGone) {
            // The days first: from now on a search walks their files, and reads no folder of them
            // into the store.
            days.bindValue(0, firstDay);
            if (!run(days))
                return fail();
            daysGone = true;
        }
        folder.bindValue(0, firstDay);
        if (!run(folder))
            return fail();
        const bool any = next(folder);
        const qint64 id = any ? folder.value(0).toLongLong() : 0;
        folder.finish();
        if (!any)
            return commit();
        names.bindValue(0, id);
        names.bindValue(1, most);
        if (!run(names))
            return fail();
        QStringList batch;
        while (next(names))
            batch << names.value(0).toString();
        names.finish();
        for (const QString& name : batch)
            if (!deleteRow(id, name))
                return fail();
        if (batch.isEmpty() && !removeFolder(id))
            return fail();
        if (!commit())
            return false;
        *dropped += batch.size();
        // The writer's turn between two batches.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool ResultStoreDb::dropServerMonthsBefore(int32_t firstDay, qint64* dropped)
{
    // The line's own wish first: a month goes only when every line that holds rows keeps it no more.
    const int firstMonth = firstDay > 0 ? MonthOf(firstDay) : 0;
    if (meta(kKeepFromMonth) != QString::number(firstMonth) && !setMeta(kKeepFromMonth, QString::number(firstMonth)))
        return false;
    if (firstMonth == 0)
        return true;
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    if (!runQuery(q, QStringLiteral("SELECT store_drop_months()")) || !next(q))
        return false;
    *dropped = q.value(0).toLongLong();
    q.finish();
    if (!readMonths())
        return false;
    // This line's folders and days of the months that are gone (the months before the first there
    // are tables of, and before the first this line keeps).
    int32_t gone = firstDay;
    if (!months_.empty())
        gone = std::min<int32_t>(gone, *months_.begin() * 100);
    QSqlQuery& days = prepared(kRetentionDays, [] { return QStringLiteral("DELETE FROM days WHERE line = ? AND day < ?"); });
    QSqlQuery& folders = prepared(kRetentionFolders, [] {
        return QStringLiteral("DELETE FROM folders WHERE line = ? AND day < ?");
    });
    if (!beginWrite())
        return false;
    for (QSqlQuery* d : {&days, &folders}) {
        d->bindValue(0, line_);
        d->bindValue(1, gone);
        if (!run(*d)) {
            rollback();
            return false;
        }
    }
    return commit();
}

bool ResultStoreDb::storeFacts(qint64* bytes, int32_t* oldestDay)
{
    *bytes = 0;
    *oldestDay = 0;
    QSqlQuery q(db_);
    q.setForwardOnly(true);
    const QString size = engine_.isFile()
        ? QStringLiteral("SELECT page_count * page_size FROM pragma_page_count(), pragma_page_size()")
        : QStringLiteral("SELECT coalesce(sum(pg_total_relation_size(c.oid)), 0)::bigint FROM pg_class c "
                         "WHERE c.relnamespace = current_schema()::regnamespace AND c.relkind = 'r'");
    if (!runQuery(q, size) || !next(q))
        return false;
    *bytes = q.value(0).toLongLong();
    q.finish();
    // On a server, folders of months that are gone may wait for their line to remove them.
    if (engine_.monthly() && !readMonths())
        return false;
    const int32_t from = engine_.monthly() && !months_.empty() ? *months_.begin() * 100 : 0;
    if (engine_.monthly() && months_.empty())
        return true;
    QSqlQuery d(db_);
    d.setForwardOnly(true);
    d.prepare(QStringLiteral("SELECT min(day) FROM folders WHERE day >= ? AND files > 0"));
    d.bindValue(0, from);
    if (!run(d) || !next(d))
        return false;
    *oldestDay = d.value(0).isNull() ? 0 : d.value(0).toInt();
    d.finish();
    return true;
}

}  // namespace tormelle
