// The store on a PostgreSQL server (Qt's QPSQL driver, which talks through libpq): the connection's
// options, the schema in the server's dialect, the locks that let many lines write into one database,
// and what the server's errors mean.

#include "resultstore/ResultStoreEngine.h"

#include <QLibrary>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>
#include <mutex>

namespace tormelle {

namespace {

/// The advisory locks' first key: the schema's lock (second key 0), a line's write lock (second key
/// the hash of its name).
constexpr int kSchemaLockClass = 47200;
constexpr int kLineLockClass = 47201;

/// A text as libpq's connection options take it: in single quotes, with quotes and backslashes escaped.
QString OptionValue(const QString& value)
{
    QString v = value;
    v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    v.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

/// libpq's PQsocket, taken from the libpq the driver loaded (null when there is none to reach).
using SocketOfConnection = int (*)(const void*);
SocketOfConnection PqSocket()
{
    static SocketOfConnection fn = [] {
        for (const QString& name : {QStringLiteral("pq"), QStringLiteral("libpq")}) {
            QLibrary lib(name, 5);
            if (auto f = reinterpret_cast<SocketOfConnection>(lib.resolve("PQsocket")))
                return f;
            QLibrary plain(name);
            if (auto f = reinterpret_cast<SocketOfConnection>(plain.resolve("PQsocket")))
                return f;
        }
        return static_cast<SocketOfConnection>(nullptr);
    }();
    return fn;
}

class PostgresEngine : public ResultStoreEngine {
public:
    QString driverName() const override { return QStringLiteral("QPSQL"); }

    void configure(QSqlDatabase& db, const ResultStoreConfig& config, int /*busyTimeoutMs*/) const override
    {
        const ResultStoreServer& s = config.server;
        // The driver quotes these itself.
        db.setHostName(s.host);
        db.setPort(s.port);
        db.setDatabaseName(s.database);
        db.setUserName(s.user);
        // No password: libpq takes it from PGPASSWORD or the password file, as for the server's other
        // clients. The keepalives end a connection whose server's machine is gone; a server that is
        // there but answers nothing is ended by the store's own watch (socketOf).
        const QString sslMode = ResultStoreSslModes().contains(s.sslMode) ? s.sslMode : QStringLiteral("prefer");
        const QStringList options = {
            QStringLiteral("connect_timeout=%1").arg(std::max(2, s.connectTimeoutS)),
            QStringLiteral("sslmode=") + sslMode,
            QStringLiteral("keepalives=1"),
            QStringLiteral("keepalives_idle=10"),
            QStringLiteral("keepalives_interval=3"),
            QStringLiteral("keepalives_count=3"),
            QStringLiteral("tcp_user_timeout=%1").arg(std::max(1000, s.noAnswerMs)),
            QStringLiteral("application_name=") + OptionValue(QStringLiteral("Tormelle 4720 results store")),
        };
        db.setConnectOptions(options.join(QLatin1Char(';')));
    }

    QStringList sessionStatements(const ResultStoreConfig& config) const override
    {
        // Numbers only. A commit need not wait for the server's log to reach its disk: what a crash
        // of the server loses of the last commits is caught up from the files, as on SQLite.
        return {QStringLiteral("SET statement_timeout = %1").arg(std::max(1, config.server.statementTimeoutMs)),
                QStringLiteral("SET lock_timeout = %1").arg(std::max(1, config.busyTimeoutMs)),
                QStringLiteral("SET idle_in_transaction_session_timeout = %1")
                    .arg(std::max(60000, 2 * config.server.statementTimeoutMs)),
                QStringLiteral("SET synchronous_commit = off"),
                // The server's notices ("already exists, skipping") are nobody's business.
                QStringLiteral("SET client_min_messages = warning")};
    }

    QStringList storeStatements() const override { return {}; }

    QString beginWrite() const override { return QStringLiteral("BEGIN"); }

    QString lineWriteLock() const override
    {
        return QStringLiteral("SELECT pg_advisory_xact_lock(%1, hashtext(?))").arg(kLineLockClass);
    }

    QStringList schemaLock() const override
    {
        return {QStringLiteral("SELECT pg_advisory_xact_lock(%1, 0)").arg(kSchemaLockClass)};
    }

    bool monthly() const override { return true; }

    QStringList monthStatements(int month) const override
    {
        const int year = month / 100;
        const int m = month % 100;
        const int next = m == 12 ? (year + 1) * 100 + 1 : month + 1;
        // Numbers only. Through the function the schema's owner made (schema 2 on), which makes the
        // table as that owner: a line's role need not own the rows' table.
        return {QStringLiteral("SELECT store_make_month(%1, %2, %3)")
                    .arg(month)
                    .arg(static_cast<qint64>(month) * 100)
                    .arg(static_cast<qint64>(next) * 100)};
    }

    QString monthsQuery() const override
    {
        return QStringLiteral("SELECT c.relname FROM pg_inherits i JOIN pg_class c ON c.oid = i.inhrelid "
                              "WHERE i.inhparent = 'protocols'::regclass");
    }

    QString rowKey() const override { return QStringLiteral("folder_id, name, day"); }

    QString maxPagesStatement(qint64) const override { return QString(); }

    QString rowEstimateQuery() const override
    {
        return QStringLiteral("SELECT coalesce(sum(greatest(c.reltuples, 0)), 0)::bigint FROM pg_inherits i "
                              "JOIN pg_class c ON c.oid = i.inhrelid WHERE i.inhparent = 'protocols'::regclass");
    }

    /// As UTC whatever the session's time zone.
    QString instantMark() const override { return QStringLiteral("(CAST(? AS TIMESTAMP) AT TIME ZONE 'UTC')"); }
    QString migrationsFolder() const override { return QStringLiteral(":/resultstore/postgres"); }

    QString versionStatement(int) const override { return QString(); }

    /// Made with the schema and kept: on a store that many lines write, one line's build must not
    /// take them away from the others.
    QStringList criteriaIndexes() const override { return {}; }
    QStringList dropCriteriaIndexes() const override { return {}; }

    QStringList bulkStatements(bool) const override { return {}; }
    QStringList sideBuildStatements(bool) const override { return {}; }

    QString caseFolded(const QString& expression) const override
    {
        return QStringLiteral("lower(") + expression + QLatin1Char(')');
    }

    bool regexPatterns() const override { return true; }
    QString textPositionFunction() const override { return QStringLiteral("strpos"); }

    StoreFault classify(const QSqlError& error) const override
    {
        return ClassifyServerError(error.nativeErrorCode(), error.databaseText() + QLatin1Char(' ') + error.driverText(),
                                   error.type() == QSqlError::ConnectionError);
    }

    bool isFile() const override { return false; }

    StoreFault checkFile(QSqlDatabase&, const ResultStoreConfig&) const override { return StoreFault::None; }

    bool oneLine() const override { return false; }

    qintptr socketOf(QSqlDatabase& db) const override
    {
        const SocketOfConnection fn = PqSocket();
        QSqlDriver* driver = db.driver();
        if (!fn || !driver)
            return -1;
        const QVariant handle = driver->handle();
        // The driver's handle is libpq's connection, named by its typedef or by its struct.
        if (!handle.isValid()
            || (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
            return -1;
        const void* connection = *static_cast<void* const*>(handle.constData());
        return connection ? fn(connection) : -1;
    }

    int rowsAtOnce() const override { return 64; }
};

bool Has(const QString& text, const char* words) { return text.contains(QLatin1String(words), Qt::CaseInsensitive); }

}  // namespace

std::unique_ptr<ResultStoreEngine> MakePostgresEngine() { return std::make_unique<PostgresEngine>(); }

const QStringList& ResultStoreSslModes()
{
    static const QStringList modes = {QStringLiteral("disable"), QStringLiteral("allow"),
                                      QStringLiteral("prefer"),  QStringLiteral("require"),
                                      QStringLiteral("verify-ca"), QStringLiteral("verify-full")};
    return modes;
}

StoreFault ClassifyServerError(const QString& sqlState, const QString& text, bool connecting)
{
    // The server's host rules name their file in every language, and their refusal names the
    // encryption the attempt used ("no encryption"): they are not the connection's TLS.
    if (Has(text, "pg_hba.conf"))
        return StoreFault::HostRejected;
    const QString state = sqlState.trimmed().toUpper();
    if (state.size() == 5) {
        if (state == QLatin1String("28P01"))
            return StoreFault::Password;
        if (state == QLatin1String("3D000"))
            return StoreFault::NoDatabase;
        if (state == QLatin1String("42501") || state.startsWith(QLatin1String("28")))
            return StoreFault::NoRights;
        if (state == QLatin1String("55P03") || state == QLatin1String("40P01") || state == QLatin1String("40001"))
            return StoreFault::Busy;
        if (state == QLatin1String("57014"))
            return StoreFault::NoAnswer;
        if (state == QLatin1String("57P03"))
            return StoreFault::Refused;
        if (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P")))
            return StoreFault::Lost;
        if (state == QLatin1String("53100"))
            return StoreFault::Full;
        if (state == QLatin1String("25006"))
            return StoreFault::ReadOnly;
        if (state.startsWith(QLatin1String("58")) || state.startsWith(QLatin1String("XX")))
            return StoreFault::IoError;
        return StoreFault::Other;
    }
    // No state: the client library's words (a connection that could not be made, or one that broke).
    if (Has(text, "could not translate host name") || Has(text, "Name or service not known")
        || Has(text, "nodename nor servname"))
        return StoreFault::HostNotFound;
    if (Has(text, "Connection refused") || Has(text, "starting up") || Has(text, "shutting down"))
        return StoreFault::Refused;
    if (Has(text, "password") || Has(text, "fe_sendauth"))
        return StoreFault::Password;
    if (Has(text, "SSL") || Has(text, "certificate") || Has(text, "no encryption") || Has(text, "GSS"))
        return StoreFault::Tls;
    if (Has(text, "does not exist"))
        return StoreFault::NoDatabase;
    if (Has(text, "permission denied") || Has(text, "privilege"))
        return StoreFault::NoRights;
    if (Has(text, "timeout expired") || Has(text, "timed out") || Has(text, "canceling statement"))
        return StoreFault::NoAnswer;
    if (Has(text, "server closed the connection") || Has(text, "no connection to the server")
        || Has(text, "could not receive data") || Has(text, "could not send data") || Has(text, "connection to server")
        || Has(text, "terminating connection") || Has(text, "connection pointer is NULL"))
        return connecting ? StoreFault::CannotOpen : StoreFault::Lost;
    return connecting ? StoreFault::CannotOpen : StoreFault::Other;
}

}  // namespace tormelle
