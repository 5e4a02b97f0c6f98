// The store's cycles as data on the real SQLite (the cases of CycleDataCases.h).

#include "CycleDataCases.h"

#include <QSqlDatabase>
#include <QSqlQuery>

using namespace tormelle;
using namespace tormelle::test;

namespace {

class StoreCycleDataTest : public CycleDataCases<StoreTest> {
protected:
    bool Exec(const QStringList& statements)
    {
        const QString name = QStringLiteral("cycle-data-admin");
        bool ok = true;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(config.databasePath);
            ok = db.open();
            for (const QString& sql : statements) {
                QSqlQuery q(db);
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
