/*
 * Gives each test a database, a login role and a password on a PostgreSQL server, and drops them
 * afterwards. Administrator work goes through WithAdmin, which opens a connection for one call and
 * closes it again; admin_exec, admin_value and admin_rows differ only in the function they hand
 * it. SetUp reads the server from the environment, prepares the password file, then lets
 * MakeStoreDatabase fill the store's configuration, in that order, since each step uses the one
 * before. PrivateServer drives the server script as a child process and learns the new server's
 * folder and port from its printed export lines.
 */
#include "ServerFixture.h"

#include "resultstore/modResultStore.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace tormelle::test {

namespace {

QAtomicInteger<int>& Counter()
{
    static QAtomicInteger<int> n;
    return n;
}

/// A name of this process's own (roles are the cluster's, shared by every test process).
QString OwnName(const QString& kind)
{
    // The process id keeps test processes apart, the counter keeps calls within one process apart,
    // and the random part helps against names left by an earlier process with the same id. The
    // first call for "rt" in process 4711 gives "rt_4711_0_" and a number below 1000000. Kinds
    // must be plain lower-case letters: the names go unquoted into SQL, where PostgreSQL folds
    // capitals, while the login uses them as written.
    return QStringLiteral("%1_%2_%3_%4")
        .arg(kind)
        .arg(QCoreApplication::applicationPid())
        .arg(Counter().fetchAndAddOrdered(1))
        .arg(QRandomGenerator::global()->bounded(1000000));
}

/// Runs f with an administrator's connection to a database.
template <typename F>
bool WithAdmin(const TestServer& s, const QString& database, F&& f, QString* error)
{
    // A name of its own for each call, because addDatabase replaces an existing connection of the
    // same name.
    const QString name = OwnName(QStringLiteral("admin"));
    bool ok = false;
    {
        // The handle lives in this inner block so that it is gone before removeDatabase, which
        // needs a connection nobody uses. For the same reason f must not let a query outlive its
        // call.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        // libpq takes a host that begins with a slash as the folder of a unix socket, so this
        // connection does not go over TCP.
        db.setHostName(s.dir);
        db.setPort(s.port);
        db.setUserName(s.admin);
        db.setDatabaseName(database);
        if (db.open()) {
            ok = f(db, error);
        } else if (error) {
            *error = db.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

}  // namespace

int NotesOf(const QList<StoreNote>& notes, int32_t code)
{
    int n = 0;
    for (const StoreNote& note : notes)
        n += note.code == code ? 1 : 0;
    return n;
}

bool TestServer::FromEnvironment(TestServer* out, QString* why)
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The fields are filled even when the result is false. A missing or non-numeric port becomes 0
    // and is refused below; the script and the template folder are not checked here.
    out->dir = env.value(QStringLiteral("TORMELLE_TEST_PG_SOCKET"));
    out->port = env.value(QStringLiteral("TORMELLE_TEST_PG_PORT")).toInt();
    out->admin = env.value(QStringLiteral("TORMELLE_TEST_PG_ADMIN"));
    out->script = env.value(QStringLiteral("TORMELLE_TEST_PG_SCRIPT"));
    out->templateDir = env.value(QStringLiteral("TORMELLE_TEST_PG_TEMPLATE"));
    if (out->dir.isEmpty() || out->port <= 0 || out->admin.isEmpty()) {
        *why = QStringLiteral("no test server: start one with  eval \"$(scripts/pg-test-server start)\"  before "
                              "ctest (scripts/test does it)");
        return false;
    }
    return true;
}

bool TestServer::admin_exec(const QString& database, const QStringList& statements, QString* error) const
{
    return WithAdmin(
        *this, database,
        [&](QSqlDatabase& db, QString* e) {
            // Each statement commits by itself, as CREATE DATABASE and DROP DATABASE cannot run in
            // a transaction block. After a failure the earlier statements stay in effect and the
            // later ones are not run.
            for (const QString& sql : statements) {
                QSqlQuery q(db);
                if (!q.exec(sql)) {
                    if (e)
                        *e = sql + QStringLiteral(": ") + q.lastError().text();
                    return false;
                }
            }
            return true;
        },
        error);
}

QVariant TestServer::admin_value(const QString& database, const QString& sql) const
{
    QVariant value;
    WithAdmin(
        *this, database,
        [&](QSqlDatabase& db, QString*) {
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                value = q.value(0);
            return true;
        },
        nullptr);
    return value;
}

QStringList TestServer::admin_rows(const QString& database, const QString& sql) const
{
    QStringList out;
    WithAdmin(
        *this, database,
        [&](QSqlDatabase& db, QString*) {
            QSqlQuery q(db);
            if (!q.exec(sql))
                out << QStringLiteral("failed: ") + q.lastError().text();
            while (q.next()) {
                QStringList values;
                // A row of 7, null and x becomes "7||x", so a null and an empty text look the same
                // to the caller.
                for (int i = 0; i < q.record().count(); ++i)
                    values << (q.isNull(i) ? QString() : q.value(i).toString());
                out << values.join(QLatin1Char('|'));
            }
            return true;
        },
        nullptr);
    return out;
}

PrivateServer::PrivateServer(const TestServer& shared)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TORMELLE_TEST_PG_TEMPLATE"), shared.templateDir);
    p.setProcessEnvironment(env);
    p.start(shared.script, {QStringLiteral("start")});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        ADD_FAILURE() << "the private server did not start: " << p.readAllStandardError().toStdString();
        return;
    }
    // Administrator, script and template carry over from the shared server; the lines read below
    // replace folder and port. A failed start returns before this, leaving the folder empty, which
    // tells the destructor there is nothing to stop.
    server_ = shared;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        const int eq = line.indexOf('=');
        if (!line.startsWith("export ") || eq < 0)
            continue;
        // The 7 is the length of "export ". In "export TORMELLE_TEST_PG_PORT='5433'" the equals
        // sign is at 28, so the key is the 21 characters from 7, and the value loses its quotes
        // below.
        const QByteArray key = line.mid(7, eq - 7);
        QString value = QString::fromLocal8Bit(line.mid(eq + 1)).trimmed();
        if (value.startsWith(QLatin1Char('\'')))
            value = value.mid(1, value.size() - 2);
        if (key == "TORMELLE_TEST_PG_DIR")
            server_.dir = value;
        else if (key == "TORMELLE_TEST_PG_PORT")
            server_.port = value.toInt();
    }
    // The port began as the shared server's, so an unchanged one means that no port line was read.
    started_ = server_.port > 0 && server_.port != shared.port;
    if (!started_)
        ADD_FAILURE() << "the private server said nothing of its port";
}

PrivateServer::~PrivateServer()
{
    if (server_.dir.isEmpty())
        return;
    QProcess p;
    p.start(server_.script, {QStringLiteral("stop"), server_.dir});
    p.waitForFinished(120000);
}

bool PrivateServer::run(const char* command)
{
    QProcess p;
    p.start(server_.script, {QLatin1String(command), server_.dir});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        ADD_FAILURE() << command << ": " << p.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

void ServerStoreTest::SetUp()
{
    StoreTest::SetUp();
    QString why;
    if (!TestServer::FromEnvironment(&server, &why))
        FAIL() << why.toStdString();
    passFile = dir.path() + QStringLiteral("/pgpass");
    QFile f(passFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // On Unix libpq ignores a password file that the group or others can access.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    qputenv("PGPASSFILE", QFile::encodeName(passFile));
    // PGPASSWORD would take precedence over the password file.
    qunsetenv("PGPASSWORD");
    config.engine = StoreEngineKind::Postgres;
    config.server = MakeStoreDatabase(server, QStringLiteral("t"));
    database = config.server.database;
    role = config.server.user;
}

void ServerStoreTest::TearDown()
{
    // The store's own teardown comes first, then the databases, then the roles: PostgreSQL refuses
    // to drop a role that still owns a database. FORCE ends connections still open. Results are
    // ignored, so a server already gone does not fail the test.
    StoreTest::TearDown();
    for (const auto& [on, db] : ownDatabases)
        on.admin_exec(QStringLiteral("postgres"), {QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(db)});
    for (const QString& r : ownRoles)
        server.admin_exec(QStringLiteral("postgres"), {QStringLiteral("DROP ROLE IF EXISTS %1").arg(r)});
}

void ServerStoreTest::AddPassword(const TestServer& on, const QString& r, const QString& password)
{
    QFile f(passFile);
    ASSERT_TRUE(f.open(QIODevice::Append));
    // libpq takes the first line that matches, so a second password for the same role and port
    // would have no effect. Colons and backslashes would need escaping; names from OwnName hold
    // neither.
    f.write(QStringLiteral("127.0.0.1:%1:*:%2:%3\n").arg(on.port).arg(r, password).toUtf8());
}

ResultStoreServer ServerStoreTest::MakeStoreDatabase(const TestServer& on, const QString& tag)
{
    ResultStoreServer s;
    const QString r = OwnName(QStringLiteral("r") + tag);
    const QString db = OwnName(QStringLiteral("d") + tag);
    const QString password = OwnName(QStringLiteral("pw"));
    QString error;
    // A role made on a private server dies with it; one on the shared server is dropped at the end.
    const bool ok = on.admin_exec(QStringLiteral("postgres"),
                                  {QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(r, password),
                                   QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(db, r)},
                                  &error);
    EXPECT_TRUE(ok) << error.toStdString();
    if (on.port == server.port)
        ownRoles << r;
    ownDatabases << qMakePair(on, db);
    AddPassword(on, r, password);
    s.host = QStringLiteral("127.0.0.1");
    s.port = on.port;
    s.database = db;
    s.user = r;
    // The shared server serves every test program at once: a loaded machine may take seconds to open
    // a connection or answer there. A server of a test's own keeps the short limits its faults are
    // timed by.
    const bool shared = on.port == server.port;
    s.connectTimeoutS = shared ? 20 : 3;
    s.noAnswerMs = shared ? 20000 : 2000;
    s.statementTimeoutMs = 30000;
    return s;
}

qint64 ServerStoreTest::Count(const QString& sql)
{
    TestServer on = server;
    on.port = config.server.port;
    const QVariant v = server.admin_value(database, sql);
    // A query that gave no value returns -1, which keeps a failure apart from a count of 0.
    return v.isValid() ? v.toLongLong() : -1;
}

QStringList ServerStoreTest::StoreRows(const QString& sql) { return server.admin_rows(database, sql); }

qint64 ServerStoreTest::StoredRows() { return Count(QStringLiteral("SELECT count(*) FROM protocols")); }

}  // namespace tormelle::test
