// A second program beside the tests of the results store:
//   result-store-tool hold <database>
//       opens the store's database, takes its write lock and says "held"; lets go when its input ends
//       or a line arrives (another instance that holds the store).
//   result-store-tool write <data folder> <throttle ms>
//       writes cycle protocols into today's folder of the data folder with the program's protocol writer
//       and the store's writer on (every batch held back by the throttle), and says "written <n>" after
//       each file and "stored <n>" once rows are committed; it runs until it is killed.
//   result-store-tool build <data folder>
//       runs the whole build of the data folder's store, each file read slowly, and says "built <n>"
//       as the days are read; it runs until the build ends or it is killed.

#include "ProtocolFixtures.h"
#include "cycledata/modMeasureProtocol.h"
#include "records/DeviceSlot.h"
#include "resultstore/CycleAsData.h"
#include "resultstore/ResultStoreBuild.h"
#include "resultstore/ResultStoreFolders.h"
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
    ResultStore::instance().startWith(config, true, false);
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

/// The whole build of the store of a data folder, each file read slowly, telling each day it read
/// ("built <days>"), until it is killed.
int Build(const QString& dataFolder)
{
    SetCycleDataReader([](const QString& folder, const QString& relativePath, const QByteArray* bytes, CycleAsData* out,
                          QString* error) {
        QThread::msleep(20);
        return bytes ? ReadCycleAsDataFromBytes(*bytes, relativePath, out, error)
                     : ReadCycleAsData(folder, relativePath, out, error);
    });
    ResultStoreConfig config;
    config.dataFolder = dataFolder;
    config.databasePath = ResultStoreFilePath(dataFolder);
    ResultStore::instance().startWith(config, false);
    ResultStore::instance().startBuild();
    ResultStoreBuild* b = ResultStore::instance().build();
    qint64 told = -1;
    while (b->running()) {
        const qint64 days = b->progress().daysDone;
        if (days != told) {
            told = days;
            std::printf("built %lld\n", static_cast<long long>(days));
            std::fflush(stdout);
        }
        QThread::msleep(5);
    }
    return b->progress().done ? 0 : 5;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == QLatin1String("hold"))
        return Hold(args[2]);
    if (args.size() >= 3 && args[1] == QLatin1String("build"))
        return Build(args[2]);
    if (args.size() >= 4 && args[1] == QLatin1String("write")) {
        sub_MainWireLayers();
        return Write(args[2], args[3].toInt());
    }
    std::fprintf(stderr, "usage: result-store-tool hold <database> | write <data folder> <throttle ms> | build <data folder>\n");
    return 1;
}
