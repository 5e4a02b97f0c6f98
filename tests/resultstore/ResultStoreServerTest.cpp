// The results store on a real PostgreSQL server (the test server of scripts/pg-test-server): the rows
// the writer stores and the search's answers from them, many lines writing into one database, the
// month tables, values that would break a statement made of text, and what the store and its
// connection test say of a server they cannot use.

#include "ProtocolFixtures.h"
#include "ServerFixture.h"
#include "common/TestSupport.h"
#include "resultstore/ResultStoreConnection.h"
#include "resultstore/ResultStoreDb.h"
#include "resultstore/ResultStoreSearch.h"
#include "resultstore/modResultStore.h"
#include "toolbox/modText.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <gtest/gtest.h>

#include <thread>

using namespace tormelle;
using namespace tormelle::test;

namespace {

/// A loopback port that nothing listens on (it was free a moment ago).
int FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

}  // namespace

TEST_F(ServerStoreTest, TheRowsOfTheWrittenFilesAreOnTheServerAndTheSearchAnswersAsTheWalk)
{
    StartStore();
    ASSERT_TRUE(WaitIdle());
    for (int i = 0; i < 30; ++i)
        Write(today, i % 2 ? QStringLiteral("Shaft") : QStringLiteral("Bearing"), QStringLiteral("K%1").arg(i % 3),
              QStringLiteral("SN-%1").arg(i), i % 5 ? QStringLiteral("IO") : QStringLiteral("NIO"));
    WriteGroup(today, QStringLiteral("G1"), QStringLiteral("IO"), QStringLiteral("GS-1"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(StoredRows(), 31);
    EXPECT_TRUE(notes.isEmpty());
    ExpectSameAsWalk();
    SearchCriteria bySerial;
    bySerial.serial = QStringLiteral("sn-17");
    ExpectSameAsWalk(bySerial);
    SearchCriteria byPrefix;
    byPrefix.component = QStringLiteral("sha*");
    byPrefix.result = 0;
    ExpectSameAsWalk(byPrefix);
    ExpectSameAsWalk({}, true);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(DISTINCT line) FROM folders")), 1);
}

TEST_F(ServerStoreTest, ABatchOfManyFilesWithRowsAlreadyStoredAndAPathWrittenTwiceIsStoredAsTheFilesStand)
{
    // The server takes a batch's rows many to a statement: a batch larger than one statement's rows,
    // files written again whose rows are stored already, and one path written twice in the batch must
    // leave the rows as the files stand, each once.
    StartStore();
    ASSERT_TRUE(WaitIdle());
    const auto component = [](int i) { return QStringLiteral("Part%1").arg(i % 3); };
    for (int i = 0; i < 20; ++i)
        Write(today, component(i), QStringLiteral("K"), QStringLiteral("SN-%1").arg(i));
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(StoredRows(), 20);

    ResultStoreWriter* writer = ResultStore::instance().writer();
    ASSERT_NE(writer, nullptr);
    writer->setPaused(true);
    for (int i = 20; i < 170; ++i)
        Write(today, component(i), QStringLiteral("K"), QStringLiteral("SN-%1").arg(i), i % 4 ? QStringLiteral("IO") : QStringLiteral("NIO"));
    // Ten stored rows whose files now say otherwise.
    for (int i = 0; i < 20; i += 2)
        Write(today, component(i), QStringLiteral("K"), QStringLiteral("SN-%1").arg(i), QStringLiteral("NIO"));
    // One path written twice while its batch waits: the second file stands.
    Write(today, QStringLiteral("Twice"), QStringLiteral("K"), QStringLiteral("SN-twice"), QStringLiteral("IO"));
    Write(today, QStringLiteral("Twice"), QStringLiteral("K"), QStringLiteral("SN-twice"), QStringLiteral("NIO"));
    writer->setPaused(false);
    ASSERT_TRUE(WaitIdle());

    EXPECT_EQ(StoredRows(), 171);
    EXPECT_TRUE(notes.isEmpty());
    ExpectSameAsWalk();
    for (const int16_t result : {int16_t{0}, int16_t{1}}) {
        SearchCriteria byResult;
        byResult.result = result;
        ExpectSameAsWalk(byResult);
    }
    SearchCriteria twice;
    twice.serial = QStringLiteral("SN-twice");
    ExpectSameAsWalk(twice);
    EXPECT_EQ(Search(true, twice).rows.size(), 1);
}

TEST_F(ServerStoreTest, ValuesWithQuotesPercentSignsBackslashesAndSqlWordsAreStoredAsWrittenAndFoundExactly)
{
    const QStringList values = {
        QStringLiteral("O'Brien"),
        QStringLiteral("'; DROP TABLE protocols; --"),
        QStringLiteral("100% _done_"),
        QStringLiteral("C:\\line\\x27\\"),
        QStringLiteral("\"quoted\" $1 ? :name"),
        QStringLiteral("SELECT * FROM folders WHERE 1=1"),
    };
    StartStore();
    ASSERT_TRUE(WaitIdle());
    int n = 0;
    for (const QString& v : values)
        Write(today, QStringLiteral("Odd"), v.left(20), v + QString::number(n++));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(StoredRows(), values.size());
    EXPECT_GT(Count(QStringLiteral("SELECT count(*) FROM folders")), 0) << "no statement was made of a value";
    ExpectSameAsWalk();
    n = 0;
    for (const QString& v : values) {
        SCOPED_TRACE(v.toStdString());
        SearchCriteria c;
        c.serial = v + QString::number(n++);
        // A value with the search's own wildcards is only found by the walk's rules: compare both.
        ExpectSameAsWalk(c, false, false);
        const SearchOutcome found = Search(true, c);
        if (!v.contains(QLatin1Char('#')) && !v.contains(QLatin1Char('[')) && !v.contains(QLatin1Char('?'))
            && !v.contains(QLatin1Char('*'))) {
            EXPECT_EQ(found.hits, 1);
        }
    }
}

TEST_F(ServerStoreTest, TwoLinesWriteTheSameRelativePathIntoOneDatabaseAndKeepARowEach)
{
    // Two programs, each with its line and its data folder, start together on an empty database: the
    // schema is made once.
    QTemporaryDir other;
    const QString otherRoot = other.path() + QStringLiteral("/data");
    QDir().mkpath(otherRoot);
    ResultStoreConfig second = config;
    second.dataFolder = otherRoot;
    second.line = QStringLiteral("L2");
    ResultStoreWriter w2(second, {});
    StartStore();
    w2.setRetryMs(100);
    w2.setBatchMs(100);
    w2.start();
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(WaitFor([&] { return w2.idle(); }));
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM store_version")), 1);

    const QString path = Write(today, QStringLiteral("Shaft"), QStringLiteral("K"), QStringLiteral("same"));
    ASSERT_FALSE(path.isEmpty());
    const QString relative = QDir(root).relativeFilePath(path);
    QDir().mkpath(QFileInfo(otherRoot + QLatin1Char('/') + relative).path());
    ASSERT_TRUE(QFile::copy(path, otherRoot + QLatin1Char('/') + relative));
    ProtocolFileWritten copy;
    copy.path = otherRoot + QLatin1Char('/') + relative;
    {
        QFile f(copy.path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        copy.text = f.readAll();
    }
    w2.add(ProtocolFileWritten(copy));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(WaitFor([&] { return w2.idle(); }));
    EXPECT_EQ(StoredRows(), 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(DISTINCT f.line) FROM protocols p JOIN folders f ON f.id = p.folder_id")), 2);
    // The same protocol handed over again (a catch-up after an outage) changes nothing.
    w2.add(ProtocolFileWritten(copy));
    ASSERT_TRUE(WaitFor([&] { return w2.idle(); }));
    EXPECT_EQ(StoredRows(), 2);
    w2.stop();
}

TEST_F(ServerStoreTest, TheSearchAcrossLinesReadsOnlyTheFoldersOfTheRowsItsCriterionFinds)
{
    // Rows in several leaf folders of this line, the same rows again as those of a second line.
    StartStore();
    ASSERT_TRUE(WaitIdle());
    const QStringList components = {QStringLiteral("Shaft"), QStringLiteral("Bearing"), QStringLiteral("Ring"),
                                    QStringLiteral("Pin")};
    int n = 0;
    for (const QString& component : components)
        for (int i = 0; i < 3; ++i)
            Write(today, component, QStringLiteral("K"), QStringLiteral("SN-%1").arg(n++));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(server.admin_exec(
        database,
        {QStringLiteral("INSERT INTO folders (line, path, day, modified, changed, stamp_state, files, unreadable) "
                        "SELECT 'L2', path, day, modified, changed, stamp_state, files, unreadable FROM folders"),
         QStringLiteral("INSERT INTO protocols SELECT o.id, p.name, p.kind, p.day, p.state, p.size, p.modified, "
                        "p.changed, p.result, p.component, p.batch, p.part_serial, p.program_name, p.device, p.caption, "
                        "p.listed FROM protocols p JOIN folders f ON f.id = p.folder_id JOIN folders o ON o.line = 'L2' "
                        "AND o.path = f.path WHERE f.line <> 'L2'")}));
    ASSERT_GE(Count(QStringLiteral("SELECT count(*) FROM folders WHERE line = 'L2'")), components.size());
    const int32_t day = today.year() * 10000 + today.month() * 100 + today.day();
    const auto across = [&](const StoreNarrowing& narrowing, int* folders, QStringList* names) {
        ResultStoreSearch search(root, ProtocolKind::Cycle, day, day);
        ASSERT_TRUE(search.usable());
        ASSERT_EQ(search.otherLines(), QStringList{QStringLiteral("L2")});
        search.setNarrowing(narrowing);
        ASSERT_TRUE(search.otherLineRows({QStringLiteral("L2")}, [&](const StoredFolder& f, std::vector<StoredProtocol>& rows) {
            for (const StoredProtocol& r : rows)
                *names << f.line + QLatin1Char('/') + f.path + QLatin1Char('/') + r.name;
            return true;
        }));
        *folders = search.foldersOfOtherLines();
    };
    // One serial: its row alone, and of the folders only the two it lies in (one of each line) read.
    StoreNarrowing one;
    one.column = StoreColumnOf(kValueIndex);
    one.ranges.push_back(PrefixRange(QStringLiteral("sn-7"), true));
    int folders = 0;
    QStringList names;
    across(one, &folders, &names);
    ASSERT_EQ(names.size(), 1);
    EXPECT_TRUE(names.first().startsWith(QStringLiteral("L2/"))) << names.first().toStdString();
    EXPECT_TRUE(names.first().contains(QStringLiteral("SN-7@"))) << names.first().toStdString();
    EXPECT_EQ(folders, 2);
    // Every row: every folder, in the walk's order, the same rows as without a narrowing.
    StoreNarrowing every;
    every.column = StoreColumnOf(kValueIndex);
    every.ranges.push_back(PrefixRange(QStringLiteral("sn-"), false));
    QStringList narrowed;
    across(every, &folders, &narrowed);
    QStringList whole;
    int all = 0;
    across(StoreNarrowing(), &all, &whole);
    EXPECT_EQ(narrowed.size(), n);
    EXPECT_EQ(narrowed, whole);
    EXPECT_EQ(folders, all);
}

TEST_F(ServerStoreTest, TheRowsAreKeptInATableOfTheirMonthMadeWhenTheFirstRowComes)
{
    const QDate old(2023, 11, 20);
    Write(old, QStringLiteral("Shaft"), QStringLiteral("K"), QStringLiteral("old"));
    StartStore();
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(Build());
    Write(today, QStringLiteral("Shaft"), QStringLiteral("K"), QStringLiteral("new"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(StoredRows(), 2);
    const auto rowsOf = [&](const QDate& d) {
        return Count(QStringLiteral("SELECT count(*) FROM protocols_%1").arg(d.toString(QStringLiteral("yyyyMM"))));
    };
    EXPECT_EQ(rowsOf(old), 1);
    EXPECT_EQ(rowsOf(today), 1);
    // The next month's table is there before its first row comes.
    EXPECT_EQ(rowsOf(today.addMonths(1)), 0);
    EXPECT_EQ(rowsOf(QDate(2023, 12, 1)), 0);
    ExpectSameAsWalk({}, false);
}

// ---- what the connection test and the store say of a server they cannot use ----

struct ConnectionCase {
    const char* name;
    StoreFault fault;
    const char* words;  ///< what the text says (English)
    std::function<void(ResultStoreConfig&)> change;
};

TEST_F(ServerStoreTest, TheConnectionTestSaysWhatIsWrongInWords)
{
    const int refusedPort = FreePort();
    const ConnectionCase cases[] = {
        {"wrong password", StoreFault::Password, "refused the password",
         [&](ResultStoreConfig& c) {
             // The password file's entry of another role of the same server, for this one.
             c.server.user = role;
             QFile f(passFile);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write(QStringLiteral("127.0.0.1:%1:*:%2:wrong\n").arg(server.port).arg(role).toUtf8());
         }},
        {"unknown host", StoreFault::HostNotFound, "name is not known",
         [](ResultStoreConfig& c) { c.server.host = unknownHostName(); }},
        {"refused port", StoreFault::Refused, "refuses the connection",
         [&](ResultStoreConfig& c) { c.server.port = refusedPort; }},
        {"TLS required but off", StoreFault::Tls, "requires TLS",
         [](ResultStoreConfig& c) { c.server.sslMode = QStringLiteral("require"); }},
        {"no such database", StoreFault::NoDatabase, "no such database",
         [](ResultStoreConfig& c) { c.server.database += QStringLiteral("_missing"); }},
    };
    intTextOffset() = kTextOffsetEnglish;
    // Working first: no tables yet, the first program makes them.
    const StoreConnectionCheck fresh = CheckStoreConnection(config);
    EXPECT_EQ(fresh.fault, StoreFault::None) << fresh.detail.toStdString();
    EXPECT_EQ(fresh.schemaVersion, 0);
    EXPECT_TRUE(StoreConnectionCheckText(config, fresh).contains(QStringLiteral("not there yet")));
    const QByteArray passwords = [&] {
        QFile f(passFile);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    for (const ConnectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResultStoreConfig broken = config;
        c.change(broken);
        const StoreConnectionCheck check = CheckStoreConnection(broken);
        EXPECT_EQ(check.fault, c.fault) << check.detail.toStdString();
        const QString text = StoreConnectionCheckText(broken, check);
        EXPECT_TRUE(text.contains(QLatin1String(c.words))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("wrong"))) << "the password is never shown";
        // The writer tells the same fault, once, and the files are written meanwhile.
        notes.clear();
        ResultStoreConfig saved = config;
        config = broken;
        StartStore();
        EXPECT_FALSE(Write(today, QStringLiteral("Shaft"), QStringLiteral("K"), QString::fromLatin1(c.name)).isEmpty());
        EXPECT_TRUE(WaitFor([&] { return NotesOf(notes, kMessageStoreOutage) == 1; }));
        EXPECT_EQ(ResultStore::instance().writer()->fault(), c.fault);
        WaitFor([] { return false; }, 400);
        EXPECT_EQ(NotesOf(notes, kMessageStoreOutage), 1);
        StopStore();
        config = saved;
        QFile f(passFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(passwords);
    }
}

TEST_F(ServerStoreTest, AUserWithoutTheRightToCreateTablesIsToldTheRightByName)
{
    const QString weak = role + QStringLiteral("_weak");
    ASSERT_TRUE(server.admin_exec(QStringLiteral("postgres"), {QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'weakpw'").arg(weak)}));
    ownRoles << weak;
    AddPassword(server, weak, QStringLiteral("weakpw"));
    ResultStoreConfig c = config;
    c.server.user = weak;
    intTextOffset() = kTextOffsetEnglish;
    const StoreConnectionCheck check = CheckStoreConnection(c);
    EXPECT_EQ(check.fault, StoreFault::NoRights);
    const QString text = StoreConnectionCheckText(c, check);
    EXPECT_TRUE(text.contains(QStringLiteral("CREATE ON SCHEMA public"))) << text.toStdString();
    config = c;
    StartStore();
    Write(today, QStringLiteral("Shaft"), QStringLiteral("K"), QStringLiteral("1"));
    ASSERT_TRUE(WaitFor([&] { return NotesOf(notes, kMessageStoreOutage) == 1; }));
    EXPECT_TRUE(notes.first().text.contains(QStringLiteral("CREATE ON SCHEMA public"))) << notes.first().text.toStdString();
}

TEST_F(ServerStoreTest, AStoreOfANewerProgramIsLeftAloneAndTheTestSaysSo)
{
    StartStore();
    ASSERT_TRUE(WaitIdle());
    StopStore();
    ASSERT_TRUE(server.admin_exec(database, {QStringLiteral("UPDATE store_version SET version = 99")}));
    intTextOffset() = kTextOffsetEnglish;
    const StoreConnectionCheck check = CheckStoreConnection(config);
    EXPECT_EQ(check.fault, StoreFault::NewerSchema);
    EXPECT_TRUE(StoreConnectionCheckText(config, check).contains(QStringLiteral("newer version")));
    StartStore();
    Write(today, QStringLiteral("Shaft"), QStringLiteral("K"), QStringLiteral("1"));
    ASSERT_TRUE(WaitFor([&] { return NotesOf(notes, kMessageStoreOutage) == 1; }));
    EXPECT_TRUE(notes.first().text.contains(QStringLiteral("newer version"))) << notes.first().text.toStdString();
    const SearchOutcome s = Search(true);
    EXPECT_EQ(s.hits, 1);
    EXPECT_EQ(s.storeFolders, 0);
}
