#include "resultstore/ResultStoreEngine.h"

#include "platform/PlatformFiles.h"
#include "resultstore/ResultStoreFileGuard.h"
#include "resultstore/ResultStoreMigrations.h"
#include "toolbox/modText.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace tormelle {

namespace {

// Texts of the faults.
constexpr int kTextFaultBusy = 9901;        ///< "another program holds it"
constexpr int kTextFaultReadOnly = 9902;    ///< "it cannot be written"
constexpr int kTextFaultFull = 9903;        ///< "the disk is full"
constexpr int kTextFaultIo = 9904;          ///< "the system failed to read or write it"
constexpr int kTextFaultDamaged = 9905;     ///< "it is damaged"
constexpr int kTextFaultMissing = 9906;     ///< "its file was taken away"
constexpr int kTextFaultNewer = 9907;       ///< "a newer version of the program made it"
constexpr int kTextFaultCannotOpen = 9908;  ///< "it cannot be opened"
constexpr int kTextFaultOther = 9909;       ///< "a database error"
constexpr int kTextFaultHost = 9950;        ///< "the server's name is not known"
constexpr int kTextFaultRefused = 9951;     ///< "the server refuses connections …"
constexpr int kTextFaultNoAnswer = 9952;    ///< "the server does not answer"
constexpr int kTextFaultPassword = 9953;    ///< "the server refused the password …"
constexpr int kTextFaultTls = 9954;         ///< "the connection's TLS …"
constexpr int kTextFaultNoRights = 9955;    ///< "the user lacks a right the store needs"
constexpr int kTextFaultLost = 9956;        ///< "the connection to the server broke"
constexpr int kTextFaultNoDatabase = 9957;  ///< "the server has no such database or user"
constexpr int kTextFaultLacksRight = 9958;  ///< "the user lacks the right %%"
constexpr int kTextFaultFolder = 9942;      ///< "a folder stands in its place"
constexpr int kTextFaultNotAFile = 9943;    ///< "a pipe, a socket or a device stands in its place"
constexpr int kTextFaultLinkLoop = 9944;    ///< "its name leads round in a circle of links"
constexpr int kTextFaultForeign = 9945;     ///< "it holds the tables of another program"
constexpr int kTextFaultHostRejected = 9959;  ///< "the server does not let this computer in …"

// SQLite's primary result codes.
constexpr int kSqlitePerm = 3;
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteReadOnly = 8;
constexpr int kSqliteIoErr = 10;
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteFull = 13;
constexpr int kSqliteCantOpen = 14;
constexpr int kSqliteAuth = 23;
constexpr int kSqliteNotADb = 26;


class SqliteEngine : public ResultStoreEngine {
public:
    QString driverName() const override { return QStringLiteral("QSQLITE"); }

    void configure(QSqlDatabase& db, const ResultStoreConfig& config, int busyTimeoutMs) const override
    {
        InstallStoreFileGuard();
        db.setDatabaseName(config.databasePath);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    }

    QStringList sessionStatements(const ResultStoreConfig& config) const override
    {
        // A commit needs no flush to the disk with the write-ahead log (the log is flushed at its
        // checkpoints); what a crash loses of the last commits is caught up from the files.
        QStringList s{QStringLiteral("PRAGMA synchronous=NORMAL"), QStringLiteral("PRAGMA cache_size=-16384"),
                      QStringLiteral("PRAGMA temp_store=MEMORY")};
        if (config.maxPages > 0)
            s << QStringLiteral("PRAGMA max_page_count=%1").arg(config.maxPages);
        return s;
    }

    QStringList storeStatements() const override
    {
        // The write-ahead log lets the search read while the writer writes. The mode is kept in the
        // file: it is set only in a store of this program's.
        return {QStringLiteral("PRAGMA journal_mode=WAL")};
    }

    QString beginWrite() const override { return QStringLiteral("BEGIN IMMEDIATE"); }
    QString lineWriteLock() const override { return QString(); }
    QStringList schemaLock() const override { return {}; }
    bool monthly() const override { return false; }
    QStringList monthStatements(int) const override { return {}; }
    QString monthsQuery() const override { return QString(); }
    QString rowKey() const override { return QStringLiteral("folder_id, name"); }
    QString maxPagesStatement(qint64 pages) const override
    {
        // A number, never a text from outside.
        return QStringLiteral("PRAGMA max_page_count = %1").arg(pages > 0 ? pages : 1073741823LL);
    }
    QString rowEstimateQuery() const override { return QStringLiteral("SELECT max(id) FROM protocols"); }
    bool oneLine() const override { return true; }
    qintptr socketOf(QSqlDatabase&) const override { return -1; }
    int rowsAtOnce() const override { return 1; }

    QString instantMark() const override { return QStringLiteral("?"); }
    QString migrationsFolder() const override { return QStringLiteral(":/resultstore/sqlite"); }

    QString versionStatement(int version) const override
    {
        // A number, never a text from outside.
        return QStringLiteral("PRAGMA user_version = %1").arg(version);
    }

    QStringList criteriaIndexes() const override
    {
        return SqlFileStatements(QStringLiteral(":/resultstore/sqlite/criteria_indexes.sql"));
    }

    QStringList dropCriteriaIndexes() const override
    {
        // Each index the statements make, by its name.
        static const QRegularExpression kIndex(QStringLiteral("^CREATE INDEX IF NOT EXISTS (\\w+) "));
        QStringList s;
        for (const QString& statement : criteriaIndexes()) {
            const QRegularExpressionMatch m = kIndex.match(statement);
            if (m.hasMatch())
                s << QStringLiteral("DROP INDEX IF EXISTS ") + m.captured(1);
        }
        return s;
    }

    QStringList bulkStatements(bool begin) const override
    {
        // Fewer checkpoints (each waits for the disk) while the log takes a build's pages, a larger
        // cache for the indexes made from the rows; then the log written back into the file.
        if (begin)
            return {QStringLiteral("PRAGMA wal_autocheckpoint=16384"), QStringLiteral("PRAGMA cache_size=-131072")};
        return {QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"), QStringLiteral("PRAGMA wal_autocheckpoint=1000"),
                QStringLiteral("PRAGMA cache_size=-16384")};
    }

    QStringList sideBuildStatements(bool begin) const override
    {
        // A side file is thrown away whole when the build does not end: no log, no waits for the disk
        // while it fills, and its indexes sorted by helper threads at its end; then the journal of a
        // store that is closed with nothing beside it (no log left over to be taken for the store's own
        // at its name), written to the disk.
        if (begin)
            return {QStringLiteral("PRAGMA journal_mode=OFF"), QStringLiteral("PRAGMA synchronous=OFF"),
                    QStringLiteral("PRAGMA cache_size=-262144"), QStringLiteral("PRAGMA threads=4")};
        return {QStringLiteral("PRAGMA journal_mode=DELETE"), QStringLiteral("PRAGMA synchronous=FULL")};
    }

    QString caseFolded(const QString& expression) const override { return expression; }
    bool regexPatterns() const override { return false; }
    QString textPositionFunction() const override { return QStringLiteral("instr"); }

    StoreFault classify(const QSqlError& error) const override
    {
        bool ok = false;
        const int code = error.nativeErrorCode().toInt(&ok) & 0xFF;
        if (!ok)
            return error.type() == QSqlError::ConnectionError ? StoreFault::CannotOpen : StoreFault::Other;
        switch (code) {
        case kSqliteBusy:
        case kSqliteLocked: return StoreFault::Busy;
        case kSqlitePerm:
        case kSqliteAuth:
        case kSqliteReadOnly: return StoreFault::ReadOnly;
        case kSqliteFull: return StoreFault::Full;
        case kSqliteIoErr: return StoreFault::IoError;
        case kSqliteCorrupt:
        case kSqliteNotADb: return StoreFault::Damaged;
        case kSqliteCantOpen: return StoreFault::CannotOpen;
        default: return StoreFault::Other;
        }
    }

    bool isFile() const override { return true; }

    StoreFault checkFile(QSqlDatabase& db, const ResultStoreConfig& config) const override
    {
        // The length the database has now is taken first, the log and the file looked at after it:
        // another connection may write meanwhile, but its pages go to the log, and a log emptied or
        // removed has put every page into the file before. A log looked at first may be missing still
        // when pages written to it just then lengthen the database beyond its file.
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA page_count")) || !q.next())
            return StoreFault::None;
        const qint64 pages = q.value(0).toLongLong();
        if (!q.exec(QStringLiteral("PRAGMA page_size")) || !q.next())
            return StoreFault::None;
        const qint64 pageSize = q.value(0).toLongLong();
        q.finish();
        // With a log of writes not yet checkpointed the database may be longer than its file.
        const QFileInfo wal(config.databasePath + QStringLiteral("-wal"));
        if (wal.exists() && wal.size() > 0)
            return StoreFault::None;
        const QFileInfo file(config.databasePath);
        return pages * pageSize > file.size() ? StoreFault::Damaged : StoreFault::None;
    }
};

}  // namespace

std::unique_ptr<ResultStoreEngine> MakeResultStoreEngine(StoreEngineKind kind)
{
    switch (kind) {
    case StoreEngineKind::Postgres: return MakePostgresEngine();
    case StoreEngineKind::Sqlite: break;
    }
    return std::make_unique<SqliteEngine>();
}

QString ResultStoreShownName(const ResultStoreConfig& config)
{
    if (config.engine == StoreEngineKind::Sqlite)
        return QDir::toNativeSeparators(config.databasePath);
    const ResultStoreServer& s = config.server;
    QString name;
    if (!s.user.isEmpty())
        name = s.user + QLatin1Char('@');
    return name + s.host + QLatin1Char(':') + QString::number(s.port) + QLatin1Char('/') + s.database;
}

QString StoreFaultText(StoreFault fault)
{
    switch (fault) {
    case StoreFault::Busy: return fkt_SystemGetText(kTextFaultBusy);
    case StoreFault::ReadOnly: return fkt_SystemGetText(kTextFaultReadOnly);
    case StoreFault::Full: return fkt_SystemGetText(kTextFaultFull);
    case StoreFault::IoError: return fkt_SystemGetText(kTextFaultIo);
    case StoreFault::Damaged: return fkt_SystemGetText(kTextFaultDamaged);
    case StoreFault::Missing: return fkt_SystemGetText(kTextFaultMissing);
    case StoreFault::NewerSchema: return fkt_SystemGetText(kTextFaultNewer);
    case StoreFault::CannotOpen: return fkt_SystemGetText(kTextFaultCannotOpen);
    case StoreFault::HostNotFound: return fkt_SystemGetText(kTextFaultHost);
    case StoreFault::Refused: return fkt_SystemGetText(kTextFaultRefused);
    case StoreFault::NoAnswer: return fkt_SystemGetText(kTextFaultNoAnswer);
    case StoreFault::Password: return fkt_SystemGetText(kTextFaultPassword);
    case StoreFault::Tls: return fkt_SystemGetText(kTextFaultTls);
    case StoreFault::NoRights: return fkt_SystemGetText(kTextFaultNoRights);
    case StoreFault::Lost: return fkt_SystemGetText(kTextFaultLost);
    case StoreFault::NoDatabase: return fkt_SystemGetText(kTextFaultNoDatabase);
    case StoreFault::NotAFile: return fkt_SystemGetText(kTextFaultNotAFile);
    case StoreFault::Foreign: return fkt_SystemGetText(kTextFaultForeign);
    case StoreFault::SideFile: return fkt_SystemGetText(kTextFaultCannotOpen);
    case StoreFault::HostRejected: return fkt_SystemGetText(kTextFaultHostRejected);
    case StoreFault::LineBound:
    case StoreFault::None:
    case StoreFault::Other: break;
    }
    return fkt_SystemGetText(kTextFaultOther);
}

QString StoreFaultWords(StoreFault fault, const QString& detail)
{
    if (fault == StoreFault::NoRights && !detail.isEmpty())
        return TextWith(kTextFaultLacksRight, detail);
    if (fault == StoreFault::NotAFile) {
        // What stands there.
        switch (static_cast<FileOpenProblem>(detail.toInt())) {
        case FileOpenProblem::Folder: return fkt_SystemGetText(kTextFaultFolder);
        case FileOpenProblem::LinkLoop: return fkt_SystemGetText(kTextFaultLinkLoop);
        default: break;
        }
    }
    if (fault == StoreFault::SideFile && !detail.isEmpty())
        return detail;  // the guard's words: the file's name and what stands there
    // The binding's words, made where the binding was read.
    if (fault == StoreFault::LineBound && !detail.isEmpty())
        return detail;
    return StoreFaultText(fault);
}

}  // namespace tormelle
