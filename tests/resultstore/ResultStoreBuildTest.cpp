// The build of the store from the files on disk: every day folder into a side file that takes the
// store's place at its end, cancellable at any time; one cancelled or killed leaves the store as it was,
// and what it left is removed at the next start. The build in the background of the days the store does
// not cover, the latest first. (The cases shared with the server are in BuildCases.h.)

#include "BuildCases.h"
#include "ProtocolFixtures.h"
#include "StoreFixture.h"
#include "resultstore/ResultStoreBuild.h"
#include "resultstore/modResultStore.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tormelle;
using namespace tormelle::test;

class StoreBuildTest : public BuildCases<StoreTest> {};

TEST_F(StoreBuildTest, TheWholeBuildGivesTheFilesRowsAndTakesInWhatIsWrittenMeanwhile)
{
    TheWholeBuildGivesTheFilesRowsAndTakesInWhatIsWrittenMeanwhile();
}

TEST_F(StoreBuildTest, ABuildCancelledLeavesTheStoreWorking) { ABuildCancelledLeavesTheStoreWorking(); }

TEST_F(StoreBuildTest, TheBuildInTheBackgroundReadsTheDaysNotCoveredLatestFirst)
{
    TheBuildInTheBackgroundReadsTheDaysNotCoveredLatestFirst();
}

TEST_F(StoreBuildTest, TheBuildInTheBackgroundSaysWhichDaysAreStillWalked)
{
    TheBuildInTheBackgroundSaysWhichDaysAreStillWalked();
}

TEST_F(StoreTest, TheWholeBuildFillsASideFileThatTakesTheStoresPlaceAtItsEnd)
{
    // The store's file is another one after the build: the side file renamed over it. The line it was
    // made for stays, and a build cut short is never gone on with (a new one begins).
    for (int d = 0; d < 3; ++d)
        for (int i = 0; i < 3; ++i)
            Write(QDate(2024, 2, 1 + d), QStringLiteral("A"), QStringLiteral("K"), QStringLiteral("%1-%2").arg(d).arg(i));
    config.line.clear();
    StartStore();
    ASSERT_TRUE(WaitIdle());
    const QString line = ResultStore::instance().writer()->line();
    ASSERT_FALSE(line.isEmpty());
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(config.databasePath).constData(), &before), 0);
    ASSERT_TRUE(Build());
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(config.databasePath).constData(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_FALSE(QFileInfo::exists(ResultStoreBuild::sideFilePath(config)));
    EXPECT_FALSE(ResultStoreBuild::unfinished(config));
    EXPECT_EQ(StoreRows(QStringLiteral("SELECT value FROM store_meta WHERE name = 'store_line'")), QStringList{line});
    EXPECT_EQ(Search(true).storeFolders, 3);
    ExpectSameAsWalk();
    // The writer writes into the store in its place.
    Write(today, QStringLiteral("Shaft"), QStringLiteral("K"), QStringLiteral("1"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(StoredRows(), 10);
    ExpectSameAsWalk();
}

TEST_F(StoreTest, ABuildKilledLeavesTheStoreWorkingAndItsSideFileIsRemovedAtTheNextStart)
{
    for (int d = 0; d < 6; ++d)
        for (int i = 0; i < 3; ++i)
            Write(QDate(2024, 2, 1 + d), QStringLiteral("A"), QStringLiteral("K"), QStringLiteral("%1-%2").arg(d).arg(i));
    StartStore();
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(Build());
    EXPECT_EQ(StoredRows(), 18);

    // Another program builds the store, and is killed midway.
    QProcess builder;
    builder.start(QStringLiteral(RESULT_STORE_TOOL), {QStringLiteral("build"), root});
    ASSERT_TRUE(builder.waitForStarted());
    QByteArray said;
    ASSERT_TRUE(WaitFor([&] {
        builder.waitForReadyRead(20);
        said += builder.readAll();
        return said.contains("built 2");
    })) << said.toStdString();
    builder.kill();
    ASSERT_TRUE(builder.waitForFinished(30000));
    EXPECT_TRUE(QFileInfo::exists(ResultStoreBuild::sideFilePath(config)));

    // The store answers as before and takes the next cycle.
    EXPECT_EQ(StoredRows(), 18);
    ExpectSameAsWalk();
    Write(today, QStringLiteral("Shaft"), QStringLiteral("K"), QStringLiteral("1"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(StoredRows(), 19);

    // The next start removes what the killed build left; a build then reads every day.
    StopStore();
    StartStore();
    EXPECT_FALSE(QFileInfo::exists(ResultStoreBuild::sideFilePath(config)));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(Build());
    EXPECT_EQ(StoredRows(), 19);
    ExpectSameAsWalk();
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
