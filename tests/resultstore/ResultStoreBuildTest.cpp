// The build of the store from the files on disk: every day folder, cancellable at any time, and going on
// where it stopped when it is started again; a finished build lets the next start begin anew.

#include "ProtocolFixtures.h"
#include "StoreFixture.h"
#include "resultstore/ResultStoreBuild.h"
#include "resultstore/modResultStore.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using namespace tormelle;
using namespace tormelle::test;

TEST_F(StoreTest, ABuildCancelledGoesOnWhereItStoppedAndCoversEveryDay)
{
    for (int d = 0; d < 6; ++d)
        for (int i = 0; i < 3; ++i)
            Write(QDate(2024, 2, 1 + d), QStringLiteral("A"), QStringLiteral("K"), QStringLiteral("%1-%2").arg(d).arg(i));
    StartStore();
    ASSERT_TRUE(WaitIdle());
    EXPECT_FALSE(ResultStoreBuild::unfinished(config));

    // A second instance holds the store: the build waits at its first write, and is cancelled there.
    QProcess holder;
    holder.start(QStringLiteral(RESULT_STORE_TOOL), {QStringLiteral("hold"), config.databasePath});
    ASSERT_TRUE(holder.waitForStarted());
    ASSERT_TRUE(WaitFor([&] { return holder.canReadLine() || holder.waitForReadyRead(50); }));
    ASSERT_TRUE(ResultStore::instance().startBuild());
    ResultStoreBuild* b = ResultStore::instance().build();
    EXPECT_TRUE(b->running());
    b->cancel();
    holder.write("\n");
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(30000));
    b->wait();
    const ResultStoreBuild::Progress first = b->progress();
    EXPECT_TRUE(first.cancelled) << StoreFaultText(first.fault).toStdString() << first.faultText.toStdString();
    EXPECT_FALSE(first.done);
    EXPECT_TRUE(ResultStoreBuild::unfinished(config));
    EXPECT_EQ(Search(true).storeFolders, 0);

    b->start();
    b->wait();
    const ResultStoreBuild::Progress second = b->progress();
    EXPECT_TRUE(second.resumed) << StoreFaultText(second.fault).toStdString() << second.faultText.toStdString();
    EXPECT_TRUE(second.done);
    EXPECT_EQ(second.days, 6);
    EXPECT_EQ(second.daysDone, 6);
    EXPECT_FALSE(ResultStoreBuild::unfinished(config));
    EXPECT_EQ(Search(true).storeFolders, 6);
    ExpectSameAsWalk();

    // Done: the next build is a new one; it lists every folder again and reads the files whose stamps
    // moved on: one changed in place, which the search took from the store as it was until then.
    const QString edited = Write(QDate(2024, 2, 3), QStringLiteral("A"), QStringLiteral("K"), QStringLiteral("2-1"));
    ASSERT_TRUE(WaitIdle());
    QFile f(edited);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray text = f.readAll();
    text.replace("Batch=K", "Batch=Q");
    ASSERT_TRUE(f.seek(0));
    f.write(text);
    f.close();
    SearchCriteria q;
    q.charge = QStringLiteral("Q");
    EXPECT_EQ(Search(false, q).hits, 1);
    EXPECT_EQ(Search(true, q).hits, 0) << "a file changed in place keeps its row until its folder is read again";
    b->start();
    b->wait();
    EXPECT_FALSE(b->progress().resumed);
    EXPECT_TRUE(b->progress().done);
    EXPECT_EQ(b->progress().files, 18);
    EXPECT_EQ(b->progress().headsRead, 1);
    ExpectSameAsWalk(q);
}

TEST_F(StoreTest, ABuildWhileMeasuringIsNoOutageOfTheStore)
{
    // The build holds the store's write lock for its runs of rows and its indexes: the writer, which
    // waits for it only briefly, finds the store held by its own program. That is no outage to tell;
    // the rows the writer could not store meanwhile are caught up from the files.
    for (int d = 0; d < 10; ++d)
        for (int c = 0; c < 6; ++c)
            for (int i = 0; i < 100; ++i)
                Write(QDate(2024, 2, 1 + d), QStringLiteral("C%1").arg(c), QStringLiteral("K"),
                      QStringLiteral("%1-%2").arg(d).arg(i));
    config.busyTimeoutMs = 1;
    StartStore();
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(ResultStore::instance().startBuild());
    ResultStoreBuild* b = ResultStore::instance().build();
    int measured = 0;
    while (b->running()) {
        Write(today, QStringLiteral("Shaft"), QStringLiteral("K"), QString::number(measured++));
        WaitFor([] { return false; }, 5);
    }
    b->wait();
    EXPECT_TRUE(b->progress().done);
    ASSERT_TRUE(WaitIdle());
    for (const StoreNote& n : notes)
        ADD_FAILURE() << "told: " << n.text.toStdString();
    EXPECT_EQ(StoredRows(), 6000 + measured);
    ExpectSameAsWalk();
}
