// A second program beside the tests of the results store:
//   result-store-tool hold <database>
//       opens the store's database, takes its write lock and says "held"; lets go when its input ends
//       or a line arrives (another instance that holds the store).
//   result-store-tool write <data folder> <throttle ms>
//       writes cycle protocols into today's folder of the data folder with the program's protocol writer
//       and the store's writer on (every batch held back by the throttle), and says "written <n>" after
//       each file and "stored <n>" once rows are committed; it runs until it is killed.

#include "ProtocolFixtures.h"
#include "cycledata/modMeasureProtocol.h"
#include "records/DeviceSlot.h"
#include "resultstore/modResultStore.h"
#include "shell/LayerWiring.h"
#include "toolbox/AppPaths.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <cstdio>
#include <iostream>
#include <string>

using namespace tormelle;

namespace {

int Hold(const QString& database)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
    db.setDatabaseName(database);
    if (!db.open())
        return 2;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("BEGIN EXCLUSIVE")))
        return 3;
    std::printf("held\n");
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    q.exec(QStringLiteral("ROLLBACK"));
    return 0;
}

int Write(const QString& dataFolder, int throttleMs)
{
    sub_SystemInitPaths();
    test::PrepareProtocolWriter(dataFolder);
    ResetProtocolNameNumbers();
    ResultStoreConfig config;
    config.dataFolder = dataFolder;
    config.databasePath = ResultStoreFilePath(dataFolder);
    config.line = QStringLiteral("L1");
    ResultStore::instance().startWith(config, true);
    ResultStore::instance().writer()->setThrottleMs(throttleMs);
    const QString folder = dataFolder + QLatin1Char('/') + QDate::currentDate().toString(QStringLiteral("yyyy/MMdd/")) +
                           QStringLiteral("K");
    qint64 reported = 0;
    for (int n = 1;; ++n) {
        const QString serial = QString::number(n);
        if (test::WriteCycleProtocol(folder + QStringLiteral("/B~") + serial + QStringLiteral("@12345678.qpo"),
                                     QStringLiteral("IO"), QStringLiteral("K"), QStringLiteral("B"), serial, 20)
                .isEmpty())
            return 4;
        std::printf("written %d\n", n);
        const qint64 stored = ResultStore::instance().writer()->rowsStored();
        if (stored != reported) {
            reported = stored;
            std::printf("stored %lld\n", static_cast<long long>(stored));
        }
        std::fflush(stdout);
        QThread::msleep(5);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == QLatin1String("hold"))
        return Hold(args[2]);
    if (args.size() >= 4 && args[1] == QLatin1String("write")) {
        sub_MainWireLayers();
        return Write(args[2], args[3].toInt());
    }
    std::fprintf(stderr, "usage: result-store-tool hold <database> | write <data folder> <throttle ms>\n");
    return 1;
}
