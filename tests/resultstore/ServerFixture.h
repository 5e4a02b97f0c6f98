#pragma once
// The results store on the test server (scripts/pg-test-server, found through the TORMELLE_TEST_PG_*
// variables that scripts/test sets): each test gets a database and a role with a password of its own,
// the password in a password file of its own (PGPASSFILE), and talks to the server over TCP on
// 127.0.0.1 as the program does. A test that finds no server fails: none skips it. Tests that stop,
// kill or pause a server start one of their own (PrivateServer), a copy of the test server's template
// cluster on a port of its own.

#include "StoreFixture.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <gtest/gtest.h>

namespace tormelle::test {

/// A server the tests reach: its TCP port on 127.0.0.1 and its unix socket's folder, where the
/// administrator role connects without a password.
struct TestServer {
    QString dir;       ///< the cluster's folder (its socket's folder too)
    int port = 0;
    QString admin;     ///< the administrator role
    QString script;    ///< scripts/pg-test-server
    QString templateDir;
    /// The test server of the environment; false (with why) when there is none.
    static bool FromEnvironment(TestServer* out, QString* why);
    /// Runs statements as the administrator on a database; false (with the error) at the first failure.
    bool admin_exec(const QString& database, const QStringList& statements, QString* error = nullptr) const;
    /// The first value of a query as the administrator (invalid on a failure).
    QVariant admin_value(const QString& database, const QString& sql) const;
    /// Every row of a query as the administrator, each its values joined by "|" (a null empty; one
    /// row "failed: …" on a failure).
    QStringList admin_rows(const QString& database, const QString& sql) const;
};

/// A server of a test's own (the test server's template copied, started on a free port); stopped and
/// removed with the object.
class PrivateServer {
public:
    explicit PrivateServer(const TestServer& shared);
    ~PrivateServer();
    bool started() const { return started_; }
    const TestServer& server() const { return server_; }
    /// The server's processes killed at once (no shutdown), paused (no answer at all), resumed,
    /// stopped (fast shutdown) and started again on the same port.
    bool run(const char* command);

private:
    TestServer server_;
    bool started_ = false;
};

class ServerStoreTest : public StoreTest {
protected:
    void SetUp() override;
    void TearDown() override;
    qint64 StoredRows() override;
    QStringList StoreRows(const QString& sql) override;

    /// A database and a role (with its password in the password file) on a server; the store's
    /// configuration for them.
    ResultStoreServer MakeStoreDatabase(const TestServer& on, const QString& tag);
    /// Adds a line to the password file.
    void AddPassword(const TestServer& on, const QString& role, const QString& password);
    /// The number of rows of a query on the test's database (as the administrator).
    qint64 Count(const QString& sql);

    TestServer server;
    QString database;
    QString role;
    QString passFile;
    QStringList ownRoles;
    QList<QPair<TestServer, QString>> ownDatabases;
};

/// The notes of a code.
int NotesOf(const QList<StoreNote>& notes, int32_t code);

}  // namespace tormelle::test
