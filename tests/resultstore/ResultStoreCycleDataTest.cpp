// The store's cycles as data on the real SQLite (the cases of CycleDataCases.h).

#include "CycleDataCases.h"

#include <QSqlDatabase>
#include <QSqlQuery>

using namespace tormelle;
using namespace tormelle::test;

namespace {

// Runs the shared cycle data cases against an SQLite store file. The tests hand over to the case
// methods of the base class, and Exec gives those that need it a way to change the database with
// plain SQL, past the store's own classes. The last test works on a ResultStoreDb directly,
// because it needs control over the transactions.
class StoreCycleDataTest : public CycleDataCases<StoreTest> {
protected:
    bool Exec(const QStringList& statements)
    {
        const QString name = QStringLiteral("cycle-data-admin");
        bool ok = true;
        {
            // The inner block ends the life of the QSqlDatabase and its queries before
            // removeDatabase, since Qt warns of a connection still in use when a copy of it is
            // left.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(config.databasePath);
            ok = db.open();
            for (const QString& sql : statements) {
                QSqlQuery q(db);
                // After a failed open or statement the rest are skipped, but what ran before is
                // not undone here.
                ok = ok && q.exec(sql);
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return ok;
    }
};

}  // namespace

TEST_F(StoreCycleDataTest, TheDataGoesWithItsRowWhenItIsAddedReplacedAndRemoved) { DataGoesWithItsRow(); }

TEST_F(StoreCycleDataTest, HostileTextsAndFiguresAreStoredExactly) { HostileTextsAndFiguresAreStoredExactly(); }

TEST_F(StoreCycleDataTest, EveryStoredFieldOfTheWritersAndTheBuildsRowsIsTheFilesData) { EveryStoredFieldIsTheFilesData(); }

TEST_F(StoreCycleDataTest, TheWriterTheSearchAndTheBuildStoreEachProtocolsDataOnce)
{
    TheWriterTheSearchAndTheBuildStoreTheDataOnce();
}

TEST_F(StoreCycleDataTest, RowsMadeBeforeTheStoreKeptTheDataGetItAtTheNextLookAtTheirFolder)
{
    RowsMadeBeforeTheDataGetItAtTheNextLook([this](const QStringList& s) { return Exec(s); });
}

TEST_F(StoreCycleDataTest, TheViewsNameTheDataReadablyAndTheReadmesExampleQueriesRun)
{
    TheViewsNameTheDataAndTheReadmesExamplesRun();
}

// A value of a kind new to the store, added in a transaction that is rolled back, takes its kind anew
// when it is added again: the connection's numbers of kinds never name a kind the store lost.
TEST_F(StoreCycleDataTest, AKindOfValueLostWithARolledBackTransactionIsAddedAgain)
{
    const std::unique_ptr<ResultStoreEngine> engine = MakeResultStoreEngine(StoreEngineKind::Sqlite);
    ResultStoreDb db(*engine);
    ASSERT_TRUE(db.open(config, true)) << db.faultText().toStdString();
    const QString path = QStringLiteral("2026/1203/Shaft");
    StoredProtocol row;
    row.name = QStringLiteral("a.qpo");
    row.day = 20261203;
    CycleAsData data = HandMadeCycle(path + QStringLiteral("/a.qpo"), 10);
    // Added to the values HandMadeCycle gives, so that this cycle brings one more kind.
    data.values.push_back({QStringLiteral("window.3.entry.y"), 7.25, QStringLiteral("daN"), 1, 9, std::nullopt,
                           std::nullopt, QString()});
    row.data = std::make_shared<CycleAsData>(data);
    ASSERT_TRUE(db.beginWrite());
    qint64 folder = db.folderId(path, row.day);
    ASSERT_NE(folder, 0);
    ASSERT_TRUE(db.insertRow(folder, row)) << db.faultText().toStdString();
    db.rollback();
    ASSERT_TRUE(db.beginWrite());
    // The rollback took the folder's row with it, so its id is asked for again instead of reusing
    // the first one.
    folder = db.folderId(path, row.day);
    ASSERT_NE(folder, 0);
    ASSERT_TRUE(db.insertRow(folder, row)) << db.faultText().toStdString();
    ASSERT_TRUE(db.commit());
    // Each row is joined with bars and a null reads as empty: the verdict has neither unit nor
    // limits, hence "1|||".
    EXPECT_EQ(StoreRows(QStringLiteral("SELECT name, value, unit, lower_limit, upper_limit FROM cycle_values ORDER BY name")),
              (QStringList{QStringLiteral("curve.peak.y|10|kN|0.5|99.5"), QStringLiteral("window.1.verdict|1|||"),
                           QStringLiteral("window.3.entry.y|7.25|daN|1|9")}));
}
