#include "resultstore/ResultStoreDb.h"

#include <QAtomicInteger>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlRecord>
#include <QSysInfo>
#include <QVariant>
#include <iterator>

namespace tormelle {

namespace {

/// The columns a row is read with for a search (readRow), after its folder's id.
const QString kRowColumns = QStringLiteral("name, kind, day, state, size, modified, changed, listed");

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
    kRangeFirst = 100,  ///< the range statements, one slot per form
};

/// The meta row that names the store's own line (under the empty line).
const QString kStoreLine = QStringLiteral("store_line");

QAtomicInteger<quint64>& ConnectionCounter()
{
    static QAtomicInteger<quint64> counter;
    return counter;
}

}  // namespace

ResultStoreDb::ResultStoreDb(const ResultStoreEngine& engine)
    : engine_(engine)
    , connection_(QStringLiteral("tormelle-result-store-%1").arg(ConnectionCounter().fetchAndAddOrdered(1)))
{
}

ResultStoreDb::~ResultStoreDb() { close(); }

bool ResultStoreDb::isOpen() const
{
    return QSqlDatabase::contains(connection_) && QSqlDatabase::database(connection_, false).isOpen();
}

void ResultStoreDb::close()
{
    statements_.clear();
    if (QSqlDatabase::contains(connection_)) {
        {
            QSqlDatabase db = QSqlDatabase::database(connection_, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(connection_);
    }
    schemaVersion_ = 0;
}

void ResultStoreDb::noteFault(const QSqlError& e)
{
    fault_ = engine_.classify(e);
    if (fault_ == StoreFault::None)
        fault_ = StoreFault::Other;
    faultText_ = e.text();
}

bool ResultStoreDb::run(QSqlQuery& q)
{
    if (q.exec()) {
        fault_ = StoreFault::None;
        return true;
    }
    noteFault(q.lastError());
    return false;
}

bool ResultStoreDb::runText(const QString& sql)
{
    QSqlQuery q(QSqlDatabase::database(connection_, false));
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
        auto q = std::make_unique<QSqlQuery>(QSqlDatabase::database(connection_, false));
        q->setForwardOnly(true);
        q->prepare(makeSql());
        it = statements_.emplace(slot, std::move(q)).first;
    }
    return *it->second;
}

bool ResultStoreDb::open(const ResultStoreConfig& config, bool create)
{
    close();
    config_ = config;
    fault_ = StoreFault::None;
    faultText_.clear();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(engine_.driverName(), connection_);
        engine_.configure(db, config, config.busyTimeoutMs);
        if (!db.open()) {
            noteFault(db.lastError());
            if (fault_ == StoreFault::Other)
                fault_ = StoreFault::CannotOpen;
            return false;
        }
    }
    for (const QString& statement : engine_.sessionStatements(config)) {
        // A setting the store cannot take is no reason not to use it; a damaged file is.
        if (!runText(statement) && fault_ == StoreFault::Damaged)
            return false;
    }
    {
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        if (engine_.checkFile(db, config) == StoreFault::Damaged) {
            fault_ = StoreFault::Damaged;
            faultText_ = config.databasePath;
            return false;
        }
    }
    fault_ = StoreFault::None;
    if (!makeSchema(create))
        return false;
    if (schemaVersion_ == 0) {
        fault_ = create ? StoreFault::Other : StoreFault::CannotOpen;
        return false;
    }
    if (schemaVersion_ > kResultStoreSchemaVersion) {
        fault_ = StoreFault::NewerSchema;
        faultText_ = QString::number(schemaVersion_);
        return false;
    }
    if (schemaVersion_ < kResultStoreSchemaVersion && !create) {
        fault_ = StoreFault::CannotOpen;
        return false;
    }
    line_ = config.line;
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
    // What the store keeps of its line is read again at the next open when it could not be written.
    fault_ = StoreFault::None;
    faultText_.clear();
    return fault_ == StoreFault::None;
}

bool ResultStoreDb::makeSchema(bool create)
{
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    const auto readVersion = [&]() -> bool {
        schemaVersion_ = 0;
        const QStringList tables = db.tables();
        if (db.lastError().isValid()) {
            noteFault(db.lastError());
            return false;
        }
        if (!tables.contains(QStringLiteral("store_version")))
            return true;
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT version FROM store_version"))) {
            noteFault(q.lastError());
            return false;
        }
        if (q.next())
            schemaVersion_ = q.value(0).toInt();
        return true;
    };
    if (!readVersion())
        return false;
    if (schemaVersion_ >= kResultStoreSchemaVersion || !create)
        return true;
    // Made or brought up to date under the write lock: a second program that opens the store at the
    // same time finds it done when it gets the lock.
    if (!beginWrite())
        return false;
    if (!readVersion()) {
        rollback();
        return false;
    }
    const int from = schemaVersion_;
    for (int v = from + 1; v <= kResultStoreSchemaVersion; ++v) {
        for (const QString& statement : engine_.schemaSteps(v)) {
            if (!runText(statement)) {
                rollback();
                return false;
            }
        }
    }
    if (from < kResultStoreSchemaVersion && from >= 1
        && !runText(QStringLiteral("DELETE FROM store_version"))) {
        rollback();
        return false;
    }
    if (from < kResultStoreSchemaVersion) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO store_version (version) VALUES (?)"));
        q.addBindValue(kResultStoreSchemaVersion);
        if (!run(q)) {
            rollback();
            return false;
        }
    }
    if (!commit())
        return false;
    schemaVersion_ = std::max(from, kResultStoreSchemaVersion);
    return true;
}

bool ResultStoreDb::beginWrite() { return runText(engine_.beginWrite()); }

bool ResultStoreDb::commit() { return runText(QStringLiteral("COMMIT")); }

void ResultStoreDb::rollback()
{
    const StoreFault fault = fault_;
    const QString text = faultText_;
    runText(QStringLiteral("ROLLBACK"));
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
    return f;
}

const QString kFolderColumns = QStringLiteral("id, path, day, modified, changed, stamp_state, files, unreadable");

}  // namespace

bool ResultStoreDb::folder(const QString& path, StoredFolder* out)
{
    QSqlQuery& q = prepared(kFolderByPath, [&] { return QString(QStringLiteral("SELECT ") + kFolderColumns
                                               + QStringLiteral(" FROM folders WHERE line = ? AND path = ?")); });
    q.bindValue(0, line_);
    q.bindValue(1, path);
    if (!run(q))
        return false;
    const bool found = q.next();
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
    QSqlQuery& q = prepared(kFolderInsert, [&] { return QString(QStringLiteral("INSERT INTO folders (line, path, day, modified, changed, "
                                                          "stamp_state, files, unreadable) VALUES (?, ?, ?, 0, 0, 2, 0, 0)")); });
    q.bindValue(0, line_);
    q.bindValue(1, path);
    q.bindValue(2, day);
    if (!run(q))
        return 0;
    f = StoredFolder();
    f.id = q.lastInsertId().toLongLong();
    f.path = path;
    f.day = day;
    if (f.id == 0 && !folder(path, &f))
        return 0;
    q.finish();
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
    while (q.next()) {
        StoredFolder f = FolderOf(q);
        QString path = f.path;
        out->insert(path, std::move(f));
    }
    q.finish();
    return true;
}

bool ResultStoreDb::folderState(bool add, qint64 id, const EntryStamp& stamp, StampState state, qint64 files,
                                qint64 unreadable)
{
    QSqlQuery& q = add ? prepared(kFolderMove, [] {
        return QStringLiteral("UPDATE folders SET modified = ?, changed = ?, stamp_state = ?, files = files + ?, "
                              "unreadable = unreadable + ? WHERE id = ?");
    })
                       : prepared(kFolderState, [] {
                             return QStringLiteral("UPDATE folders SET modified = ?, changed = ?, stamp_state = ?, "
                                                   "files = ?, unreadable = ? WHERE id = ?");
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

bool ResultStoreDb::removeFolder(qint64 id)
{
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
    out->clear();
    QSqlQuery& q = prepared(kCoveredDays, [&] { return QString(QStringLiteral("SELECT day FROM days WHERE line = ? AND day BETWEEN ? AND ? ORDER BY day")); });
    q.bindValue(0, line_);
    q.bindValue(1, from);
    q.bindValue(2, to);
    if (!run(q))
        return false;
    while (q.next())
        out->push_back(q.value(0).toInt());
    q.finish();
    return true;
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
    out->clear();
    QSqlQuery& q = prepared(kDaysOfBuild, [&] { return QString(QStringLiteral("SELECT day FROM days WHERE line = ? AND build_run = ?")); });
    q.bindValue(0, line_);
    q.bindValue(1, buildRun);
    if (!run(q))
        return false;
    while (q.next())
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

bool ResultStoreDb::insertRow(qint64 folderId, const StoredProtocol& row)
{
    QSqlQuery& q = prepared(kRowInsert, [] {
        QString sql = QStringLiteral("INSERT INTO protocols (folder_id, name, kind, day, state, size, modified, changed");
        QString marks = QStringLiteral("?, ?, ?, ?, ?, ?, ?, ?");
        for (const IndexedColumn& c : kIndexedColumns) {
            sql += QStringLiteral(", ") + QLatin1String(c.column);
            marks += QStringLiteral(", ?");
        }
        return sql + QStringLiteral(", listed) VALUES (") + marks
               + QStringLiteral(", ?) ON CONFLICT (folder_id, name) DO NOTHING");
    });
    q.bindValue(0, folderId);
    q.bindValue(1, row.name);
    BindRow(q, 2, row);
    if (!run(q))
        return false;
    return q.numRowsAffected() == 1;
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
    return run(q);
}

bool ResultStoreDb::deleteRow(qint64 folderId, const QString& name)
{
    QSqlQuery& q = prepared(kRowDelete, [&] { return QString(QStringLiteral("DELETE FROM protocols WHERE folder_id = ? AND name = ?")); });
    q.bindValue(0, folderId);
    q.bindValue(1, name);
    return run(q);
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
    const bool found = q.next();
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
    while (q.next()) {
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

StoredProtocol ResultStoreDb::readRow(const QSqlQuery& q, int first)
{
    StoredProtocol p;
    int i = first;
    p.name = q.value(i++).toString();
    p.kind = static_cast<ProtocolKind>(q.value(i++).toInt());
    p.day = q.value(i++).toInt();
    p.state = static_cast<StoredState>(q.value(i++).toInt());
    p.stamp.size = q.value(i++).toLongLong();
    p.stamp.modified = q.value(i++).toLongLong();
    p.stamp.changed = q.value(i++).toLongLong();
    if (!UnpackListedValues(q.value(i).toString(), &p.values))
        p.state = StoredState::Unreadable;
    return p;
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
    while (q.next()) {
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

bool ResultStoreDb::rowsInRange(ProtocolKind kind, int32_t from, int32_t to, const QString& column, const QString& low,
                                const QString& high, bool exact, bool damagedOnly,
                                const std::function<void(qint64 folderId, StoredProtocol&& row)>& take)
{
    // The column is one of the store's own (never a text from outside); every value is bound.
    int form = 0;
    QString condition;
    if (damagedOnly) {
        form = 1;
        condition = QStringLiteral(" AND state <> 0");
    } else if (!column.isEmpty()) {
        int index = -1;
        for (size_t k = 0; k < std::size(kIndexedColumns); ++k)
            if (column == QLatin1String(kIndexedColumns[k].column))
                index = static_cast<int>(k);
        if (index < 0)
            return false;
        const QString c = engine_.caseFoldedColumn(column);
        form = 2 + index * 3 + (exact ? 0 : high.isEmpty() ? 1 : 2);
        if (exact)
            condition = QStringLiteral(" AND ") + c + QStringLiteral(" = ?");
        else if (high.isEmpty())
            condition = QStringLiteral(" AND ") + c + QStringLiteral(" >= ?");
        else
            condition = QStringLiteral(" AND ") + c + QStringLiteral(" >= ? AND ") + c + QStringLiteral(" < ?");
    }
    QSqlQuery& q = prepared(kRangeFirst + form, [&] { return QString(QStringLiteral("SELECT folder_id, ") + kRowColumns
                                                    + QStringLiteral(" FROM protocols WHERE kind = ?") + condition
                                                    + QStringLiteral(" AND day BETWEEN ? AND ?")); });
    int i = 0;
    q.bindValue(i++, static_cast<int>(kind));
    if (form >= 2) {
        q.bindValue(i++, Bound(low));
        if (!exact && !high.isEmpty())
            q.bindValue(i++, Bound(high));
    }
    q.bindValue(i++, from);
    q.bindValue(i++, to);
    if (!run(q))
        return false;
    while (q.next()) {
        const qint64 folderId = q.value(0).toLongLong();
        take(folderId, readRow(q, 1));
    }
    const bool failed = q.lastError().isValid();
    if (failed)
        noteFault(q.lastError());
    q.finish();
    return !failed;
}

bool ResultStoreDb::makeCriteriaIndexes()
{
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

qint64 ResultStoreDb::rowEstimate()
{
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!q.exec(QStringLiteral("SELECT max(id) FROM protocols")) || !q.next()) {
        noteFault(q.lastError());
        return -1;
    }
    fault_ = StoreFault::None;
    return q.value(0).toLongLong();
}

bool ResultStoreDb::setMaxPages(qint64 pages)
{
    // A number, never a text from outside.
    return runText(QStringLiteral("PRAGMA max_page_count = %1").arg(pages > 0 ? pages : 1073741823LL));
}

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
    if (q.next())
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

}  // namespace tormelle
