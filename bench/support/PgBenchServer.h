#pragma once
// A throwaway PostgreSQL server for the benchmarks of the results store on a server: a cluster in a
// temporary folder, listening on 127.0.0.1 only (scripts/pg-test-server, whose path the target
// defines as TORMELLE_PG_TEST_SERVER), and the store's own role on it.

#include "resultstore/ResultStoreEngine.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdio>
#include <functional>

namespace tormelle::bench {

/// The throwaway server: started with the object, stopped (its folder removed) with it.
class BenchServer {
public:
    BenchServer()
    {
        QProcess p;
        p.start(QStringLiteral(TORMELLE_PG_TEST_SERVER), {QStringLiteral("start")});
        if (!p.waitForFinished(180000) || p.exitCode() != 0) {
            std::fprintf(stderr, "the server did not start: %s\n", p.readAllStandardError().constData());
            return;
        }
        for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
            const int eq = line.indexOf('=');
            if (!line.startsWith("export ") || eq < 0)
                continue;
            const QByteArray key = line.mid(7, eq - 7);
            QString value = QString::fromLocal8Bit(line.mid(eq + 1)).trimmed();
            if (value.startsWith(QLatin1Char('\'')))
                value = value.mid(1, value.size() - 2);
            if (key == "TORMELLE_TEST_PG_DIR")
                dir = value;
            else if (key == "TORMELLE_TEST_PG_PORT")
                port = value.toInt();
            else if (key == "TORMELLE_TEST_PG_ADMIN")
                admin = value;
        }
    }
    ~BenchServer()
    {
        if (!dir.isEmpty())
            run("stop");
    }
    BenchServer(const BenchServer&) = delete;
    BenchServer& operator=(const BenchServer&) = delete;

    bool started() const { return !dir.isEmpty() && port > 0 && !admin.isEmpty(); }
    /// pause, resume, stop (scripts/pg-test-server).
    bool run(const char* command) const
    {
        QProcess p;
        p.start(QStringLiteral(TORMELLE_PG_TEST_SERVER), {QLatin1String(command), dir});
        return p.waitForFinished(120000) && p.exitCode() == 0;
    }
    /// Runs statements as the administrator (over the server's unix socket); false at the first failure.
    bool exec(const QString& database, const QStringList& statements) const
    {
        return withAdmin(database, [&](QSqlDatabase& db) {
            for (const QString& sql : statements) {
                QSqlQuery q(db);
                if (!q.exec(sql)) {
                    std::fprintf(stderr, "%s: %s\n", qPrintable(sql.left(200)), qPrintable(q.lastError().text()));
                    return false;
                }
            }
            return true;
        });
    }
    /// The rows of a query as the administrator.
    QList<QVariantList> rows(const QString& database, const QString& sql) const
    {
        QList<QVariantList> out;
        withAdmin(database, [&](QSqlDatabase& db) {
            QSqlQuery q(db);
            if (!q.exec(sql)) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(sql), qPrintable(q.lastError().text()));
                return false;
            }
            while (q.next()) {
                QVariantList r;
                for (int i = 0; i < q.record().count(); ++i)
                    r << q.value(i);
                out << r;
            }
            return true;
        });
        return out;
    }

    /// A role of the store's own owning `database`, its password in a password file in `folder`
    /// (PGPASSFILE); the port, database and role in the environment (ServerOfEnvironment).
    bool makeStoreRole(const QString& database, const QString& folder) const
    {
        const QString role = QStringLiteral("bench_store");
        const QString password = QString::number(QRandomGenerator::system()->generate64(), 36);
        if (!exec(QStringLiteral("postgres"), {QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(role, password),
                                               QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(database, role)}))
            return false;
        const QString passFile = folder + QStringLiteral("/pgpass");
        QFile f(passFile);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        f.write(QStringLiteral("127.0.0.1:%1:%2:%3:%4\n").arg(port).arg(database, role, password).toUtf8());
        f.close();
        qputenv("PGPASSFILE", QFile::encodeName(passFile));
        qunsetenv("PGPASSWORD");
        qputenv("TORMELLE_BENCH_PG_PORT", QByteArray::number(port));
        qputenv("TORMELLE_BENCH_PG_DATABASE", database.toUtf8());
        qputenv("TORMELLE_BENCH_PG_ROLE", role.toUtf8());
        return true;
    }

    QString dir;
    int port = 0;
    QString admin;

private:
    bool withAdmin(const QString& database, const std::function<bool(QSqlDatabase&)>& f) const
    {
        const QString name = QStringLiteral("bench-admin");
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            db.setHostName(dir);
            db.setPort(port);
            db.setUserName(admin);
            db.setDatabaseName(database);
            if (db.open())
                ok = f(db);
            else
                std::fprintf(stderr, "admin connection: %s\n", qPrintable(db.lastError().text()));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return ok;
    }
};

/// The store's server as the benchmark's processes find it: the port, database and role in the
/// environment, the password in the password file (PGPASSFILE) that makeStoreRole wrote.
inline ResultStoreServer ServerOfEnvironment()
{
    ResultStoreServer s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = qEnvironmentVariableIntValue("TORMELLE_BENCH_PG_PORT");
    s.database = qEnvironmentVariable("TORMELLE_BENCH_PG_DATABASE");
    s.user = qEnvironmentVariable("TORMELLE_BENCH_PG_ROLE");
    s.sslMode = QStringLiteral("disable");
    return s;
}

}  // namespace tormelle::bench
