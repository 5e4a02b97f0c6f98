// The store's schema as numbered SQL files and the migrator that runs them, on the real SQLite: the
// files themselves, a store made by the program before the files (kept as a file of its own) brought up
// to date with every row kept, a store of every older version likewise, and a migration that fails
// leaving the store at its version.

#include "StoreFixture.h"
#include "resultstore/ResultStoreDb.h"
#include "resultstore/ResultStoreMigrations.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

#include <memory>

using namespace tormelle;
using namespace tormelle::test;

namespace {

/// A plain connection of the test's own to a store file.
class RawStore {
public:
    explicit RawStore(const QString& path)
        : name_(QStringLiteral("raw-%1").arg(++counter()))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(path);
        db.open();
    }
    ~RawStore()
    {
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    /// Every row of a query, each as its values joined by "|".
    QStringList rows(const QString& sql) const
    {
        QStringList out;
        QSqlQuery q(QSqlDatabase::database(name_, false));
        if (!q.exec(sql))
            return {QStringLiteral("failed: ") + sql};
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
            out << values.join(QLatin1Char('|'));
        }
        return out;
    }
    QString value(const QString& sql) const
    {
        const QStringList r = rows(sql);
        return r.isEmpty() ? QString() : r.first();
    }
    bool exec(const QString& sql) const
    {
        QSqlQuery q(QSqlDatabase::database(name_, false));
        return q.exec(sql);
    }

private:
    static int& counter()
    {
        static int n = 0;
        return n;
    }
    QString name_;
};

/// The rows of the tables of schema 2 as it had them (their columns of then), in full, in a stable order.
QStringList KeptRows(const RawStore& s)
{
    QStringList out;
    out << s.rows(QStringLiteral("SELECT line, name, value FROM store_meta ORDER BY 1, 2"));
    out << s.rows(QStringLiteral("SELECT id, line, path, day, modified, changed, stamp_state, files, unreadable "
                                 "FROM folders ORDER BY 1"));
    out << s.rows(QStringLiteral("SELECT line, day, build_run FROM days ORDER BY 1, 2"));
    out << s.rows(QStringLiteral("SELECT id, folder_id, name, kind, day, state, size, modified, changed, result, "
                                 "component, batch, part_serial, program_name, device, caption, listed FROM protocols "
                                 "ORDER BY 1"));
    return out;
}

/// The schema as the file keeps it (each object's statement, its spaces made one).
QStringList SchemaOf(const RawStore& s)
{
    QStringList out;
    static const QRegularExpression kSpaces(QStringLiteral("\\s+"));
    for (QString r : s.rows(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name")))
        out << r.replace(kSpaces, QStringLiteral(" "));
    return out;
}

std::vector<StoreMigration> FirstMigrations(const ResultStoreEngine& engine, int upTo)
{
    std::vector<StoreMigration> all = StoreMigrationsIn(engine.migrationsFolder());
    all.resize(static_cast<size_t>(std::min<int>(upTo, static_cast<int>(all.size()))));
    return all;
}

/// The store file the program of schema 2 made (before the schema was kept as files): its writer
/// stored 213 cycle protocols of one folder; kept compressed.
QByteArray StoreMadeAtVersion2()
{
    QFile f(QStringLiteral(STORE_TEST_DATA "/store-made-at-version-2.sqlite.qz"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return qUncompress(f.readAll());
}

}  // namespace

TEST(StoreMigrations, EachEngineHasItsMigrationsNumberedFromOneToTheProgramsSchema)
{
    for (const StoreEngineKind kind : {StoreEngineKind::Sqlite, StoreEngineKind::Postgres}) {
        const std::unique_ptr<ResultStoreEngine> engine = MakeResultStoreEngine(kind);
        const std::vector<StoreMigration> migrations = StoreMigrationsIn(engine->migrationsFolder());
        ASSERT_EQ(static_cast<int>(migrations.size()), kResultStoreSchemaVersion) << engine->migrationsFolder().toStdString();
        for (size_t i = 0; i < migrations.size(); ++i) {
            EXPECT_EQ(migrations[i].version, static_cast<int>(i) + 1);
            EXPECT_FALSE(migrations[i].statements.isEmpty());
        }
        ResultStoreDb db(*engine);
        EXPECT_EQ(db.latestVersion(), kResultStoreSchemaVersion);
    }
    // The indexes a build drops and makes again are the schema's own: the criteria's, the damaged rows', and
    // the cycles' by time and by part serial.
    const std::unique_ptr<ResultStoreEngine> sqlite = MakeResultStoreEngine(StoreEngineKind::Sqlite);
    EXPECT_EQ(sqlite->criteriaIndexes().size(), sqlite->dropCriteriaIndexes().size());
    EXPECT_EQ(sqlite->criteriaIndexes().size(), static_cast<qsizetype>(std::size(kIndexedColumns)) + 3);
}

TEST(StoreMigrations, AnSqlTextIsSplitAtTheSemicolonsOutsideQuotesBodiesAndComments)
{
    struct Case {
        const char* text;
        QStringList statements;
    };
    const Case cases[] = {
        {"CREATE TABLE a (x INT);\nCREATE TABLE b (y INT);", {"CREATE TABLE a (x INT)", "CREATE TABLE b (y INT)"}},
        {"-- a comment; with a semicolon\nSELECT 1; -- after\n", {"SELECT 1"}},
        {"INSERT INTO t VALUES ('a;b', 'it''s;');", {"INSERT INTO t VALUES ('a;b', 'it''s;')"}},
        {"CREATE TABLE \"x;y\" (z INT);", {"CREATE TABLE \"x;y\" (z INT)"}},
        {"CREATE FUNCTION f() RETURNS VOID AS $f$ BEGIN PERFORM 1; -- no end\n END $f$; SELECT 2",
         {"CREATE FUNCTION f() RETURNS VOID AS $f$ BEGIN PERFORM 1; -- no end\n END $f$", "SELECT 2"}},
        {"SELECT '--not a comment';", {"SELECT '--not a comment'"}},
        {";;\n  ;", {}},
        {"CREATE TRIGGER t INSTEAD OF DELETE ON v BEGIN DELETE FROM a WHERE x = OLD.x; DELETE FROM b; END;\nSELECT 3;",
         {"CREATE TRIGGER t INSTEAD OF DELETE ON v BEGIN DELETE FROM a WHERE x = OLD.x; DELETE FROM b; END", "SELECT 3"}},
        {"create temp trigger t after insert on a begin select 'end;'; end; SELECT 4",
         {"create temp trigger t after insert on a begin select 'end;'; end", "SELECT 4"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitSqlStatements(QString::fromUtf8(c.text)), c.statements) << c.text;
}

class StoreMigrationTest : public StoreTest {};

// The store file a program of schema 2 made: its schema is what migrations 1 and 2 make, and the
// migrator brings it to this program's schema with every row as it was.
TEST_F(StoreMigrationTest, AStoreMadeByTheProgramOfSchema2IsBroughtUpToDateWithEveryRowKept)
{
    const QByteArray made = StoreMadeAtVersion2();
    ASSERT_FALSE(made.isEmpty());
    {
        QFile f(config.databasePath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(made) == made.size());
    }
    QStringList rowsBefore;
    QStringList schemaBefore;
    {
        RawStore raw(config.databasePath);
        EXPECT_EQ(raw.value(QStringLiteral("SELECT version FROM store_version")), QStringLiteral("2"));
        EXPECT_EQ(raw.value(QStringLiteral("SELECT count(*) FROM protocols")), QStringLiteral("213"));
        rowsBefore = KeptRows(raw);
        schemaBefore = SchemaOf(raw);
    }
    const std::unique_ptr<ResultStoreEngine> engine = MakeResultStoreEngine(StoreEngineKind::Sqlite);
    // Migrations 1 and 2 make the very schema that program made.
    {
        const QString fresh = dir.path() + QStringLiteral("/fresh.sqlite");
        ResultStoreDb db(*engine);
        db.setMigrations(FirstMigrations(*engine, 2));
        ResultStoreConfig c = config;
        c.databasePath = fresh;
        ASSERT_TRUE(db.open(c, true)) << db.faultText().toStdString();
        db.close();
        RawStore raw(fresh);
        EXPECT_EQ(SchemaOf(raw), schemaBefore);
    }
    // This program's migrator brings the store up to its schema.
    {
        ResultStoreDb db(*engine);
        ASSERT_TRUE(db.open(config, true)) << db.faultText().toStdString();
        EXPECT_EQ(db.schemaVersion(), kResultStoreSchemaVersion);
        EXPECT_EQ(db.line(), QStringLiteral("L1"));
    }
    RawStore raw(config.databasePath);
    EXPECT_EQ(raw.value(QStringLiteral("SELECT version FROM store_version")), QString::number(kResultStoreSchemaVersion));
    EXPECT_EQ(raw.value(QStringLiteral("SELECT count(*) FROM store_version")), QStringLiteral("1"));
    EXPECT_EQ(KeptRows(raw), rowsBefore);
}

// A store of each older version, with rows written by the store's own statements, is brought up to
// date with nothing lost; the version is kept in store_version (which a program of an older schema
// reads) and in the file's user_version.
TEST_F(StoreMigrationTest, AStoreOfEachOlderVersionWithRowsIsBroughtUpToDateWithNothingLost)
{
    const std::unique_ptr<ResultStoreEngine> engine = MakeResultStoreEngine(StoreEngineKind::Sqlite);
    for (int from = 1; from < kResultStoreSchemaVersion; ++from) {
        SCOPED_TRACE(from);
        ResultStoreConfig c = config;
        c.databasePath = dir.path() + QStringLiteral("/v%1.sqlite").arg(from);
        {
            ResultStoreDb db(*engine);
            db.setMigrations(FirstMigrations(*engine, from));
            ASSERT_TRUE(db.open(c, true)) << db.faultText().toStdString();
            ASSERT_EQ(db.schemaVersion(), from);
        }
        {
            // Rows as a program of that schema wrote them.
            RawStore raw(c.databasePath);
            ASSERT_TRUE(raw.exec(QStringLiteral("INSERT INTO store_meta VALUES ('', 'store_line', 'L1'), ('L1', 'last_day', "
                                                "'20240101')")));
            ASSERT_TRUE(raw.exec(QStringLiteral("INSERT INTO folders (id, line, path, day, modified, changed, stamp_state, "
                                                "files, unreadable) VALUES (7, 'L1', '2024/0101/Shaft', 20240101, 11, 12, 0, "
                                                "3, 0)")));
            ASSERT_TRUE(raw.exec(QStringLiteral("INSERT INTO days VALUES ('L1', 20240101, 1)")));
            for (int i = 0; i < 3; ++i)
                ASSERT_TRUE(raw.exec(QStringLiteral("INSERT INTO protocols (folder_id, name, kind, day, state, size, "
                                                    "modified, changed, result, component, batch, part_serial, "
                                                    "program_name, device, caption, listed) VALUES (7, 'K~%1@1.qpo', 0, "
                                                    "20240101, 0, %1, 2, 3, 'IO', 'Shaft', 'K', 'S%1', 'Rivet', '1', "
                                                    "'Press', '')")
                                         .arg(i)));
        }
        QStringList before;
        {
            RawStore raw(c.databasePath);
            before = KeptRows(raw);
            EXPECT_EQ(raw.value(QStringLiteral("PRAGMA user_version")), QString::number(from));
        }
        {
            ResultStoreDb db(*engine);
            ASSERT_TRUE(db.open(c, true)) << db.faultText().toStdString();
            EXPECT_EQ(db.schemaVersion(), kResultStoreSchemaVersion);
        }
        RawStore raw(c.databasePath);
        EXPECT_EQ(KeptRows(raw), before);
        EXPECT_EQ(raw.value(QStringLiteral("SELECT version FROM store_version")), QString::number(kResultStoreSchemaVersion));
        EXPECT_EQ(raw.value(QStringLiteral("PRAGMA user_version")), QString::number(kResultStoreSchemaVersion));
        // Its folders' rows were made without their cycles as data: they are read again.
        EXPECT_EQ(raw.value(QStringLiteral("SELECT data_version FROM folders")), QStringLiteral("0"));
        EXPECT_EQ(raw.value(QStringLiteral("SELECT count(*) FROM cycles")), QStringLiteral("0"));
    }
}

// A migration whose statement fails after others have run leaves the store as it was: its version,
// its tables and its rows.
TEST_F(StoreMigrationTest, AMigrationThatFailsMidwayLeavesTheStoreAtItsVersion)
{
    const std::unique_ptr<ResultStoreEngine> engine = MakeResultStoreEngine(StoreEngineKind::Sqlite);
    {
        ResultStoreDb db(*engine);
        ASSERT_TRUE(db.open(config, true));
        ASSERT_TRUE(db.beginWrite());
        ASSERT_NE(db.folderId(QStringLiteral("2024/0101/Shaft"), 20240101), 0);
        ASSERT_TRUE(db.commit());
    }
    QStringList before;
    QStringList schemaBefore;
    {
        RawStore raw(config.databasePath);
        before = KeptRows(raw);
        schemaBefore = SchemaOf(raw);
    }
    std::vector<StoreMigration> migrations = StoreMigrationsIn(engine->migrationsFolder());
    StoreMigration broken;
    broken.version = kResultStoreSchemaVersion + 1;
    broken.name = QStringLiteral("9999_broken.sql");
    broken.statements = {QStringLiteral("CREATE TABLE half_made (x INTEGER)"), QStringLiteral("DELETE FROM folders"),
                         QStringLiteral("INSERT INTO no_such_table VALUES (1)")};
    migrations.push_back(broken);
    {
        ResultStoreDb db(*engine);
        db.setMigrations(migrations);
        EXPECT_FALSE(db.open(config, true));
        EXPECT_NE(db.fault(), StoreFault::None);
    }
    RawStore raw(config.databasePath);
    EXPECT_EQ(raw.value(QStringLiteral("SELECT version FROM store_version")), QString::number(kResultStoreSchemaVersion));
    EXPECT_EQ(raw.value(QStringLiteral("PRAGMA user_version")), QString::number(kResultStoreSchemaVersion));
    EXPECT_EQ(SchemaOf(raw), schemaBefore);
    EXPECT_EQ(KeptRows(raw), before);
}

// A store of schema 5 whose cycles have values (names and units in every row, limits and words or none)
// is brought to schema 6, which keeps each name and unit once: every value reads as it did, through
// cycle_values and through the views for people, and a value deleted through cycle_values is gone.
TEST_F(StoreMigrationTest, AStoreOfSchema5KeepsEveryValueOfItsCyclesWhenTheirNamesAndUnitsAreKeptOnce)
{
    const std::unique_ptr<ResultStoreEngine> engine = MakeResultStoreEngine(StoreEngineKind::Sqlite);
    {
        ResultStoreDb db(*engine);
        db.setMigrations(FirstMigrations(*engine, 5));
        ASSERT_TRUE(db.open(config, true)) << db.faultText().toStdString();
        ASSERT_EQ(db.schemaVersion(), 5);
    }
    const QString values = QStringLiteral("SELECT cycle_id, folder_id, day, name, value, unit, lower_limit, upper_limit, "
                                          "lower_warning, upper_warning, text FROM cycle_values ORDER BY cycle_id, name");
    const QString listed = QStringLiteral("SELECT * FROM cycle_value_list ORDER BY cycle_id, value_name");
    QStringList valuesBefore;
    QStringList listedBefore;
    QStringList keptBefore;
    {
        RawStore raw(config.databasePath);
        const QStringList statements{
            QStringLiteral("INSERT INTO store_meta VALUES ('', 'store_line', 'L1')"),
            QStringLiteral("INSERT INTO folders (id, line, path, day, modified, changed, stamp_state, files, unreadable, "
                           "data_version) VALUES (7, 'L1', '2024/0101/Shaft', 20240101, 11, 12, 0, 2, 0, 1), (8, 'L1', "
                           "'2024/0102/Door', 20240102, 11, 12, 0, 1, 0, 1)"),
            QStringLiteral("INSERT INTO protocols (folder_id, name, kind, day, state, size, modified, changed, result, "
                           "component, batch, part_serial, program_name, device, caption, listed) VALUES (7, 'a.qpo', 0, "
                           "20240101, 0, 1, 2, 3, 'IO', 'Shaft', 'K', 'S1', 'Rivet', '1', 'Press', ''), (7, 'b.qpo', 0, "
                           "20240101, 0, 1, 2, 3, 'NIO', 'Shaft', 'K', 'S2', 'Rivet', '1', 'Press', ''), (8, 'c.qpo', 0, "
                           "20240102, 0, 1, 2, 3, 'IO', 'Door', 'K', 'S3', 'Rivet', '2', 'Press 2', '')"),
            QStringLiteral("INSERT INTO cycles (id, folder_id, name, day, kind, taken_utc, utc_offset_s, station_serial, "
                           "station_caption, group_caption, program_number, program_name, component, batch, part_serial, "
                           "good, result_text, error_code, store_code, piece_counter) VALUES "
                           "(1, 7, 'a.qpo', 20240101, 'cycle', '2024-01-01 09:00:00.000', 3600, '1', 'Press', '', 2, "
                           "'Rivet', 'Shaft', 'K', 'S1', 1, 'IO', 0, 17, NULL), "
                           "(2, 7, 'b.qpo', 20240101, 'cycle', '2024-01-01 09:00:01.000', 3600, '1', 'Press', '', 2, "
                           "'Rivet', 'Shaft', 'K', 'S2', 0, 'NIO', 0, 17, NULL), "
                           "(3, 8, 'c.qpo', 20240102, 'cycle', NULL, 0, '2', 'Press 2', '', NULL, 'Rivet', 'Door', 'K', "
                           "'S3', 1, 'IO', NULL, NULL, 5)"),
            // The same name in two units (two programs' units), limits of every kind, verdict words.
            QStringLiteral("INSERT INTO cycle_values (cycle_id, folder_id, day, name, value, unit, lower_limit, upper_limit, "
                           "lower_warning, upper_warning, text) VALUES "
                           "(1, 7, 20240101, 'curve.peak.y', 12.5, 'kN', NULL, NULL, NULL, NULL, ''), "
                           "(1, 7, 20240101, 'window.1.verdict', 1, '', NULL, NULL, NULL, NULL, 'IO'), "
                           "(1, 7, 20240101, 'window.1.entry.x', 1.25, 'mm', 1, 2, NULL, NULL, ''), "
                           "(1, 7, 20240101, 'clinch.rbd.value', 1.2, 'mm', 1, 1.5, 1.1, 1.4, ''), "
                           "(2, 7, 20240101, 'curve.peak.y', 0.1234567890123, 'kN', NULL, NULL, NULL, NULL, ''), "
                           "(2, 7, 20240101, 'window.1.verdict', 0, '', NULL, NULL, NULL, NULL, 'NIO'), "
                           "(3, 8, 20240102, 'curve.peak.y', -3, 'N', NULL, NULL, NULL, NULL, ''), "
                           "(3, 8, 20240102, 'window.1.verdict', 1, '', NULL, NULL, NULL, NULL, 'IOW')"),
        };
        for (const QString& s : statements)
            ASSERT_TRUE(raw.exec(s)) << s.toStdString();
        valuesBefore = raw.rows(values);
        listedBefore = raw.rows(listed);
        keptBefore = KeptRows(raw);
        ASSERT_EQ(valuesBefore.size(), 8);
        ASSERT_EQ(listedBefore.size(), 8);
    }
    {
        ResultStoreDb db(*engine);
        ASSERT_TRUE(db.open(config, true)) << db.faultText().toStdString();
        EXPECT_EQ(db.schemaVersion(), kResultStoreSchemaVersion);
    }
    RawStore raw(config.databasePath);
    EXPECT_EQ(raw.rows(values), valuesBefore);
    EXPECT_EQ(raw.rows(listed), listedBefore);
    EXPECT_EQ(KeptRows(raw), keptBefore);
    // Each name and unit once.
    EXPECT_EQ(raw.rows(QStringLiteral("SELECT name, unit FROM value_kinds ORDER BY name, unit")),
              (QStringList{QStringLiteral("clinch.rbd.value|mm"), QStringLiteral("curve.peak.y|N"),
                           QStringLiteral("curve.peak.y|kN"), QStringLiteral("window.1.entry.x|mm"),
                           QStringLiteral("window.1.verdict|")}));
    ASSERT_TRUE(raw.exec(QStringLiteral("DELETE FROM cycle_values WHERE cycle_id = 2 AND name = 'curve.peak.y'")));
    EXPECT_EQ(raw.rows(values).size(), 7);
    EXPECT_EQ(raw.value(QStringLiteral("SELECT count(*) FROM cycle_value_rows WHERE cycle_id = 2")), QStringLiteral("1"));
}
