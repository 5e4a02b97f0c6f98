// The results store when its server goes away while the line measures, on servers of the tests' own:
// killed, stopped and started again, restarted, paused (no answer at all), down when the program
// starts. In each case the protocol files are written as ever, the user is told once of the outage and
// once when the store has caught up, and every file has its row once.

#include "ServerFixture.h"
#include "resultstore/ResultStoreDb.h"
#include "resultstore/modResultStore.h"

#include <gtest/gtest.h>

using namespace tormelle;
using namespace tormelle::test;

namespace {

/// Rows whose key (the folder, that is the line and the relative path, and the name) is there twice.
qint64 Doubled(const TestServer& on, const QString& database)
{
    return on.admin_value(database, QStringLiteral("SELECT count(*) - count(DISTINCT (folder_id, name)) FROM protocols"))
        .toLongLong();
}

qint64 Rows(const TestServer& on, const QString& database)
{
    return on.admin_value(database, QStringLiteral("SELECT count(*) FROM protocols")).toLongLong();
}

struct ServerFault {
    const char* name;
    const char* fault;    ///< scripts/pg-test-server's command that makes it
    const char* back;     ///< and the one that ends it
};

}  // namespace

TEST_F(ServerStoreTest, TheServerGoneWhileMeasuringIsToldOnceTheFilesAreWrittenAndEveryRowComesOnce)
{
    const ServerFault faults[] = {
        {"killed", "kill", "cont"},
        {"stopped", "halt", "cont"},
        {"paused", "pause", "resume"},
        {"restarted", "restart", nullptr},
    };
    // The data folder keeps every case's files: each new server's store catches up all of them.
    qint64 files = 0;
    for (const ServerFault& f : faults) {
        SCOPED_TRACE(f.name);
        files += 90;
        PrivateServer own(server);
        ASSERT_TRUE(own.started());
        config.server = MakeStoreDatabase(own.server(), QStringLiteral("f"));
        notes.clear();
        StartStore();
        int written = 0;
        for (int i = 0; i < 20; ++i)
            written += Write(today, QStringLiteral("Shaft"), QStringLiteral("K"), QStringLiteral("%1-a%2").arg(f.name).arg(i))
                               .isEmpty() ? 0 : 1;
        ASSERT_TRUE(WaitIdle());
        ASSERT_TRUE(own.run(f.fault));
        for (int i = 0; i < 60; ++i)
            written += Write(today, QStringLiteral("Shaft"), QStringLiteral("K"), QStringLiteral("%1-b%2").arg(f.name).arg(i))
                               .isEmpty() ? 0 : 1;
        EXPECT_EQ(written, 80) << "every protocol file is written";
        ASSERT_TRUE(WaitFor([&] { return NotesOf(notes, kMessageStoreOutage) == 1; }));
        // More cycles while it is gone: no second word.
        for (int i = 0; i < 10; ++i)
            Write(today, QStringLiteral("Shaft"), QStringLiteral("K"), QStringLiteral("%1-c%2").arg(f.name).arg(i));
        WaitFor([] { return false; }, 500);
        EXPECT_EQ(NotesOf(notes, kMessageStoreOutage), 1);
        if (f.back) {
            ASSERT_TRUE(own.run(f.back));
        }
        ASSERT_TRUE(WaitFor([&] { return NotesOf(notes, kMessageStoreRecovered) == 1; }, 120000));
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(NotesOf(notes, kMessageStoreOutage), 1);
        EXPECT_EQ(Rows(own.server(), config.server.database), files);
        EXPECT_EQ(Doubled(own.server(), config.server.database), 0);
        ExpectSameAsWalk();
        StopStore();
    }
}

TEST_F(ServerStoreTest, AServerDownAtTheStartIsToldOnceAndCaughtUpWhenItComes)
{
    PrivateServer own(server);
    ASSERT_TRUE(own.started());
    config.server = MakeStoreDatabase(own.server(), QStringLiteral("s"));
    ASSERT_TRUE(own.run("halt"));
    StartStore();
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(Write(today, QStringLiteral("Shaft"), QStringLiteral("K"), QString::number(i)).isEmpty());
    ASSERT_TRUE(WaitFor([&] { return NotesOf(notes, kMessageStoreOutage) == 1; }));
    EXPECT_EQ(ResultStore::instance().writer()->fault(), StoreFault::Refused);
    EXPECT_TRUE(notes.first().text.contains(QStringLiteral("refuses the connection"))) << notes.first().text.toStdString();
    // The search walks meanwhile.
    EXPECT_EQ(Search(true).hits, 10);
    ASSERT_TRUE(own.run("cont"));
    ASSERT_TRUE(WaitFor([&] { return NotesOf(notes, kMessageStoreRecovered) == 1; }, 120000));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Rows(own.server(), config.server.database), 10);
    ExpectSameAsWalk();
}

TEST_F(ServerStoreTest, TheProgramEndsWhileItsServerIsPausedAndTheNextStartCatchesUp)
{
    PrivateServer own(server);
    ASSERT_TRUE(own.started());
    config.server = MakeStoreDatabase(own.server(), QStringLiteral("e"));
    StartStore();
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(own.run("pause"));
    for (int i = 0; i < 30; ++i)
        Write(today, QStringLiteral("Shaft"), QStringLiteral("K"), QString::number(i));
    ASSERT_TRUE(WaitFor([&] { return NotesOf(notes, kMessageStoreOutage) == 1; }));
    // The end waits for no answer the server never gives.
    StopStore();
    ASSERT_TRUE(own.run("resume"));
    notes.clear();
    StartStore();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Rows(own.server(), config.server.database), 30);
    EXPECT_EQ(Doubled(own.server(), config.server.database), 0);
    ExpectSameAsWalk();
}

TEST_F(ServerStoreTest, AWriterWhoseServerIsDownSleepsUntilItsNextTryInEveryOutage)
{
    // Counted, not timed: while the server is down the writer wakes for its tries and for the files
    // handed over (and now and then to look at its store), never on its own between them. The second
    // outage comes after the first was caught up.
    PrivateServer own(server);
    ASSERT_TRUE(own.started());
    config.server = MakeStoreDatabase(own.server(), QStringLiteral("w"));
    StartStore();
    ResultStoreWriter* writer = ResultStore::instance().writer();
    ASSERT_NE(writer, nullptr);
    int written = 0;
    for (int i = 0; i < 5; ++i)
        written += Write(today, QStringLiteral("Shaft"), QStringLiteral("K"), QStringLiteral("a%1").arg(i)).isEmpty() ? 0 : 1;
    ASSERT_TRUE(WaitIdle());
    for (int outage = 1; outage <= 2; ++outage) {
        SCOPED_TRACE(outage);
        ASSERT_TRUE(own.run("halt"));
        // A file whose row the outage drops: its folder waits to be read again.
        written += Write(today, QStringLiteral("Shaft"), QStringLiteral("K"), QStringLiteral("o%1").arg(outage)).isEmpty() ? 0 : 1;
        ASSERT_TRUE(WaitFor([&] { return NotesOf(notes, kMessageStoreOutage) == outage; }));
        const qint64 wakes = writer->wakeUps();
        const qint64 tries = writer->tries();
        qint64 lastTry = tries;
        int handed = 0;
        // Thirty tries, with a file handed over after every tenth: the folder of a dropped file
        // waits longer than its delay before it is read again, which is no reason to wake.
        ASSERT_TRUE(WaitFor([&] {
            if (writer->tries() >= lastTry + 10) {
                lastTry = writer->tries();
                written += Write(today, QStringLiteral("Shaft"), QStringLiteral("K"),
                                 QStringLiteral("o%1-%2").arg(outage).arg(handed)).isEmpty() ? 0 : 1;
                ++handed;
            }
            return writer->tries() >= tries + 30;
        }));
        const qint64 woke = writer->wakeUps() - wakes;
        const qint64 tried = writer->tries() - tries;
        EXPECT_LE(woke, 3 * (tried + handed) + 10) << tried << " tries, " << handed << " files";
        ASSERT_TRUE(own.run("cont"));
        ASSERT_TRUE(WaitFor([&] { return NotesOf(notes, kMessageStoreRecovered) == outage; }, 120000));
        ASSERT_TRUE(WaitIdle());
    }
    EXPECT_EQ(Rows(own.server(), config.server.database), written);
    EXPECT_EQ(Doubled(own.server(), config.server.database), 0);
}
