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

    QStringList schemaSteps(int version) const override
    {
        if (version == 2)
            return lineSteps();
        if (version != 1)
            return {};
        // Every text compares by its bytes, as SQLite compares them.
        QStringList s;
        s << QStringLiteral("CREATE TABLE store_version (version INTEGER NOT NULL)")
          << QStringLiteral("CREATE TABLE store_meta (line TEXT COLLATE \"C\" NOT NULL, name TEXT COLLATE \"C\" NOT NULL, "
                            "value TEXT COLLATE \"C\" NOT NULL, PRIMARY KEY (line, name))")
          << QStringLiteral("CREATE TABLE folders (id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, "
                            "line TEXT COLLATE \"C\" NOT NULL, path TEXT COLLATE \"C\" NOT NULL, "
                            "day INTEGER NOT NULL, modified BIGINT NOT NULL, changed BIGINT NOT NULL, "
                            "stamp_state INTEGER NOT NULL, files BIGINT NOT NULL, unreadable BIGINT NOT NULL, "
                            "UNIQUE (line, path))")
          << QStringLiteral("CREATE INDEX folders_by_day ON folders (line, day)")
          << QStringLiteral("CREATE INDEX folders_of_day ON folders (day)")
          << QStringLiteral("CREATE TABLE days (line TEXT COLLATE \"C\" NOT NULL, day INTEGER NOT NULL, "
                            "build_run BIGINT NOT NULL, PRIMARY KEY (line, day))");
        QString protocols = QStringLiteral(
            "CREATE TABLE protocols (folder_id BIGINT NOT NULL, name TEXT COLLATE \"C\" NOT NULL, "
            "kind INTEGER NOT NULL, day INTEGER NOT NULL, state INTEGER NOT NULL, size BIGINT NOT NULL, "
            "modified BIGINT NOT NULL, changed BIGINT NOT NULL");
        for (const IndexedColumn& c : kIndexedColumns)
            protocols += QStringLiteral(", %1 TEXT COLLATE \"C\" NOT NULL").arg(QLatin1String(c.column));
        protocols += QStringLiteral(", listed TEXT COLLATE \"C\" NOT NULL, UNIQUE (folder_id, name, day)) "
                                    "PARTITION BY RANGE (day)");
        s << protocols;
        s << criteriaIndexes();
        return s;
    }

    /// Schema 2: the lines' bindings, each line's rows its role's own, and the month tables made as
    /// the schema's owner.
    static QStringList lineSteps()
    {
        QStringList s;
        s << QStringLiteral("CREATE TABLE lines (line TEXT COLLATE \"C\" PRIMARY KEY, installation TEXT COLLATE \"C\" "
                            "NOT NULL, folder TEXT NOT NULL, computer TEXT NOT NULL, role NAME NOT NULL DEFAULT current_user)")
          // Whether the current role writes a line's rows: the line is bound to it. Read as the caller
          // (every role reads every binding).
          << QStringLiteral("CREATE FUNCTION store_line_is_mine(l TEXT) RETURNS BOOLEAN LANGUAGE sql STABLE "
                            "SET search_path FROM CURRENT AS "
                            "'SELECT EXISTS (SELECT 1 FROM lines WHERE line = l AND role = current_user)'")
          << QStringLiteral("CREATE FUNCTION store_folder_is_mine(f BIGINT) RETURNS BOOLEAN LANGUAGE sql STABLE "
                            "SET search_path FROM CURRENT AS "
                            "'SELECT EXISTS (SELECT 1 FROM folders d JOIN lines l ON l.line = d.line "
                            "WHERE d.id = f AND l.role = current_user)'")
          // A month's table, made as the schema's owner; the numbers are checked, never taken as text.
          << QStringLiteral("CREATE FUNCTION store_make_month(month INTEGER, low BIGINT, high BIGINT) RETURNS VOID "
                            "LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $f$ BEGIN "
                            "IF month < 100001 OR month > 999912 OR month % 100 < 1 OR month % 100 > 12 "
                            "OR low <> month::BIGINT * 100 OR high <= low OR high > low + 8900 THEN "
                            "RAISE EXCEPTION 'no month: %', month; END IF; "
                            "EXECUTE format('CREATE TABLE IF NOT EXISTS %I PARTITION OF protocols FOR VALUES FROM (%s) TO (%s)', "
                            "'protocols_' || month, low, high); END $f$");
        const auto ownRows = [&](const char* table, const QString& mine) {
            const QString t = QLatin1String(table);
            s << QStringLiteral("ALTER TABLE %1 ENABLE ROW LEVEL SECURITY").arg(t)
              << QStringLiteral("ALTER TABLE %1 FORCE ROW LEVEL SECURITY").arg(t)
              << QStringLiteral("CREATE POLICY %1_read ON %1 FOR SELECT USING (true)").arg(t)
              << QStringLiteral("CREATE POLICY %1_add ON %1 FOR INSERT WITH CHECK (%2)").arg(t, mine)
              << QStringLiteral("CREATE POLICY %1_change ON %1 FOR UPDATE USING (%2) WITH CHECK (%2)").arg(t, mine)
              << QStringLiteral("CREATE POLICY %1_delete ON %1 FOR DELETE USING (%2)").arg(t, mine);
        };
        ownRows("lines", QStringLiteral("role = current_user"));
        ownRows("folders", QStringLiteral("store_line_is_mine(line)"));
        ownRows("days", QStringLiteral("store_line_is_mine(line)"));
        ownRows("store_meta", QStringLiteral("store_line_is_mine(line)"));
        ownRows("protocols", QStringLiteral("store_folder_is_mine(folder_id)"));
        return s;
    }

    QStringList criteriaIndexes() const override
    {
        // Made with the schema and kept: on a store that many lines write, one line's build must not
        // take them away from the others.
        QStringList s;
        for (const IndexedColumn& c : kIndexedColumns)
            s << QStringLiteral("CREATE INDEX IF NOT EXISTS protocols_by_%1 ON protocols (kind, %2, day)")
                     .arg(QLatin1String(c.column),
                          c.foldsCase ? caseFolded(QLatin1String(c.column)) : QString(QLatin1String(c.column)));
        s << QStringLiteral("CREATE INDEX IF NOT EXISTS protocols_damaged ON protocols (kind, day) WHERE state <> 0");
        return s;
    }

    QStringList dropCriteriaIndexes() const override { return {}; }

    QStringList bulkStatements(bool) const override { return {}; }

    QString caseFolded(const QString& expression) const override
    {
        return QStringLiteral("lower(") + expression + QLatin1Char(')');
    }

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
