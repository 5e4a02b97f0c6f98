/*
 * Runs the results store over a temporary data folder and lets a test compare two ways of
 * answering the same protocol search. SetUp points the process-wide settings and the store's
 * configuration at that folder; a test then calls StartStore itself, writes protocol files and
 * searches. The store, its notifier and the error reporter are shared by the whole process, so
 * what a helper changes there is set back at its end or in TearDown.
 */
#include "StoreFixture.h"

#include "ProtocolFixtures.h"
#include "cycledata/modMeasureProtocol.h"
#include "protocols/ProtocolRowModel.h"
#include "protocols/modProtocolSearch.h"
#include "records/DeviceSlot.h"
#include "resultstore/ResultStoreDb.h"
#include "resultstore/modResultStore.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modText.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

namespace tormelle::test {

void StoreTest::SetUp()
{
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without its
    // folder.
    ASSERT_TRUE(dir.isValid());
    root = dir.path() + QStringLiteral("/data");
    QDir().mkpath(root);
    intTextOffset() = kTextOffsetEnglish;
    appPaths().strDecimalSep = QStringLiteral(".");
    appPaths().strDeviceKind = QStringLiteral("TARVENTIS 4720");
    PrepareProtocolWriter(root);
    ResetProtocolNameNumbers();
    // The callback holds this fixture's address, so TearDown has to remove it before the fixture
    // is destroyed.
    setResultStoreNotifier([this](int32_t code, const QString& text) { notes.append({code, text}); });
    config.dataFolder = root;
    config.databasePath = ResultStoreFilePath(root);
    config.line = QStringLiteral("L1");
    config.busyTimeoutMs = 300;
}

void StoreTest::TearDown()
{
    // The store stops while its notifier is still in place; only then are the callbacks taken
    // away.
    StopStore();
    setResultStoreNotifier({});
    setErrorReporter({});
}

void StoreTest::StartStore(bool writer, bool background)
{
    ResultStore::instance().startWith(config, writer, background);
    ResultStore::instance().setAnswersSearches(true);
    // The pointer is tested because the store can also be started without a writer.
    if (ResultStoreWriter* w = ResultStore::instance().writer()) {
        w->setRetryMs(100);
        w->setBatchMs(100);
    }
}

void StoreTest::StopStore()
{
    ResultStore::instance().stop();
    ResultStore::instance().setAnswersSearches(true);
}

bool StoreTest::WaitFor(const std::function<bool()>& condition, int deadlineMs)
{
    QElapsedTimer t;
    t.start();
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // deadline of 0.
    while (!condition()) {
        if (t.elapsed() > deadlineMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    // One more pass delivers events that were queued while the condition became true, so the
    // caller sees their effects.
    QCoreApplication::processEvents();
    return true;
}

bool StoreTest::WaitIdle(int deadlineMs)
{
    return WaitFor(
        [] {
            ResultStoreWriter* w = ResultStore::instance().writer();
            // Without a writer this stays false, and the wait runs to its deadline and fails.
            return w && w->idle();
        },
        deadlineMs);
}

bool StoreTest::Build()
{
    // A build that does not start only returns false; one that starts and stops early also records
    // a test failure with its fault.
    if (!ResultStore::instance().startBuild())
        return false;
    ResultStoreBuild* b = ResultStore::instance().build();
    b->wait();
    const ResultStoreBuild::Progress p = b->progress();
    if (!p.done)
        ADD_FAILURE() << "the build stopped: " << StoreFaultText(p.fault).toStdString() << " "
                      << p.faultText.toStdString();
    return p.done;
}

QString StoreTest::Write(const QDate& day, const QString& component, const QString& batch, const QString& serial,
                         const QString& result, const QString& device)
{
    // The same serial number goes into device slot 0 and into the file name, so the two agree. The
    // slot keeps it after the call.
    deviceList().slot(0).strSerialNo = device;
    const QString path = root + QLatin1Char('/') + day.toString(QStringLiteral("yyyy/MMdd/")) + component + QLatin1Char('/')
                         + batch + QLatin1Char('~') + serial + QLatin1Char('@') + device + QStringLiteral(".qpo");
    return WriteCycleProtocol(path, result, component, batch, serial, 20);
}

QString StoreTest::WriteGroup(const QDate& day, const QString& name, const QString& result, const QString& groupSerial)
{
    const QString path =
        root + QLatin1Char('/') + day.toString(QStringLiteral("yyyy/MMdd/_Group_/")) + name + QStringLiteral(".qpg");
    return WriteGroupProtocol(path, result, groupSerial, 2.5F);
}

SearchOutcome StoreTest::Search(bool store, const SearchCriteria& c, bool group)
{
    SearchOutcome out;
    ResultStore::instance().setAnswersSearches(store);
    // The reporter writes into the local out, so it must be cleared before this method returns.
    setErrorReporter([&out](const QString& message, int32_t, int16_t) { out.reports << message; });
    ProtocolRowModel rows;
    rows.setHeaders(group ? ProtocolSearchGroupHeaders() : ProtocolSearchSingleHeaders());
    ProtocolSearchSink sink;
    // The search gets a copy, so root keeps its value whatever happens to the argument.
    QString r = root;
    const QDate from = QDate::fromString(c.from, Qt::ISODate);
    const QDate to = QDate::fromString(c.to, Qt::ISODate);
    // Pads with zeros to a fixed width: month 3 with width 2 becomes "03".
    const auto part = [](int n, int width) { return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0')); };
    // The group search takes no program or station, so those criteria have no effect when group is
    // true.
    if (group)
        out.hits = fkt_FileGroupProtocolSearch(r, part(from.year(), 4), part(from.month(), 2), part(from.day(), 2),
                                               part(to.year(), 4), part(to.month(), 2), part(to.day(), 2), c.component,
                                               c.charge, c.serial, c.result, rows, sink);
    else
        out.hits = fkt_FileProtocolSearch(r, part(from.year(), 4), part(from.month(), 2), part(from.day(), 2),
                                          part(to.year(), 4), part(to.month(), 2), part(to.day(), 2), c.component,
                                          c.charge, c.serial, c.result, c.programName, c.programNo, c.station,
                                          c.stationKind, rows, sink);
    for (int i = 0; i < rows.count(); ++i)
        out.rows << rows.rowTexts(i);
    out.storeFolders = sink.storeFolders;
    out.opened = sink.opened;
    ResultStore::instance().setAnswersSearches(true);
    setErrorReporter({});
    return out;
}

void StoreTest::ExpectSameAsWalk(const SearchCriteria& c, bool group, bool storeAnswers)
{
    // The walk over the files is the reference; the store has to give the same rows in the same
    // order, the same hits and the same reports.
    const SearchOutcome walk = Search(false, c, group);
    const SearchOutcome store = Search(true, c, group);
    EXPECT_EQ(store.rows, walk.rows) << "serial " << c.serial.toStdString() << " charge " << c.charge.toStdString();
    EXPECT_EQ(store.hits, walk.hits);
    EXPECT_EQ(store.reports, walk.reports);
    // Equal rows alone would not show that the store took part, hence the separate look at its
    // folder count.
    if (storeAnswers) {
        EXPECT_GT(store.storeFolders, 0) << "the store answered for no folder";
    }
}

qint64 StoreTest::StoredRows()
{
    const QString name = QStringLiteral("store-test-count");
    // Stays -1 when opening or counting fails, which keeps a failure apart from an empty table.
    qint64 n = -1;
    {
        // The inner block destroys the query and the database handle before removeDatabase, which
        // Qt requires: a connection must not be removed while handles to it exist.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(config.databasePath);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT COUNT(*) FROM protocols")) && q.next())
                n = q.value(0).toLongLong();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return n;
}

QStringList StoreTest::StoreRows(const QString& sql)
{
    const QString name = QStringLiteral("store-test-rows");
    QStringList out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(config.databasePath);
        if (db.open()) {
            QSqlQuery q(db);
            // After a failed exec the query is inactive and next() gives false, so the "failed: "
            // row stands alone. A database that does not open gives an empty list instead.
            if (!q.exec(sql))
                out << QStringLiteral("failed: ") + q.lastError().text();
            while (q.next()) {
                QStringList values;
                // Values 1, null and x become "1||x"; a null and an empty text therefore look
                // alike.
                for (int i = 0; i < q.record().count(); ++i)
                    values << (q.isNull(i) ? QString() : q.value(i).toString());
                out << values.join(QLatin1Char('|'));
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

}  // namespace tormelle::test
