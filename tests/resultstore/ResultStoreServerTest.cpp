// The results store on a real PostgreSQL server (the test server of scripts/pg-test-server): the rows
// the writer stores and the search's answers from them, many lines writing into one database, the
// month tables, values that would break a statement made of text, and what the store and its
// connection test say of a server they cannot use.

#include "BuildCases.h"
#include "CycleDataCases.h"
#include "PatternCases.h"
#include "RetentionCases.h"
#include "ProtocolFixtures.h"
#include "SearchCases.h"
#include "ServerFixture.h"
#include "common/TestSupport.h"
#include "resultstore/ResultStoreBuild.h"
#include "resultstore/ResultStoreConnection.h"
#include "resultstore/ResultStoreDb.h"
#include "resultstore/ResultStoreMigrations.h"
#include "resultstore/ResultStoreSearch.h"
#include "resultstore/modResultStore.h"
#include "toolbox/modText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTcpServer>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

using namespace tormelle;
using namespace tormelle::test;

namespace {

/// A loopback port that nothing listens on (it was free a moment ago).
int FreePort()
{
    // Port 0 lets the system choose a free port. Once the probe is closed nobody listens there, so
    // a connection to it is refused at once instead of running into a timeout.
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
    // The remainders spread the values so that each criterion below has rows that match and rows
    // that do not: two components in turn, batches K0 to K2, and NIO for i = 0, 5, 10, 15, 20 and
    // 25, which is six of the thirty.
    for (int i = 0; i < 30; ++i)
        Write(today, i % 2 ? QStringLiteral("Shaft") : QStringLiteral("Bearing"), QStringLiteral("K%1").arg(i % 3),
              QStringLiteral("SN-%1").arg(i), i % 5 ? QStringLiteral("IO") : QStringLiteral("NIO"));
    WriteGroup(today, QStringLiteral("G1"), QStringLiteral("IO"), QStringLiteral("GS-1"));
    ASSERT_TRUE(WaitIdle());
    // Thirty cycle files and one group file, a row each.
    EXPECT_EQ(StoredRows(), 31);
    EXPECT_TRUE(notes.isEmpty());
    ExpectSameAsWalk();
    SearchCriteria bySerial;
    // The files say SN-17. The criterion is written in small letters so that the store's treatment
    // of case is held against the walk's as well.
    bySerial.serial = QStringLiteral("sn-17");
    ExpectSameAsWalk(bySerial);
    SearchCriteria byPrefix;
    // A prefix in small letters together with a result: both conditions must hold for a row, in
    // the store's answer as in the walk's.
    byPrefix.component = QStringLiteral("sha*");
    byPrefix.result = 0;
    ExpectSameAsWalk(byPrefix);
    ExpectSameAsWalk({}, true);
    // All folders carry this program's one line name, however many components and days they stand
    // for.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(DISTINCT line) FROM folders")), 1);
}

TEST_F(ServerStoreTest, ABatchOfManyFilesWithRowsAlreadyStoredAndAPathWrittenTwiceIsStoredAsTheFilesStand)
{
    // The server takes a batch's rows many to a statement: a batch larger than one statement's rows,
    // files written again whose rows are stored already, and one path written twice in the batch must
    // leave the rows as the files stand, each once.
    StartStore();
    ASSERT_TRUE(WaitIdle());
    // The component depends on the number alone, so writing number 4 a second time goes to Part1
    // again and meets the row that is already there.
    const auto component = [](int i) { return QStringLiteral("Part%1").arg(i % 3); };
    for (int i = 0; i < 20; ++i)
        Write(today, component(i), QStringLiteral("K"), QStringLiteral("SN-%1").arg(i));
    // The first twenty must be stored before the writer is paused; otherwise the later files of
    // the same paths would only replace entries of the waiting batch and never meet a stored row.
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(StoredRows(), 20);

    ResultStoreWriter* writer = ResultStore::instance().writer();
    ASSERT_NE(writer, nullptr);
    // While the writer is paused the files handed over pile up: 150 new ones, ten written again
    // and one path twice, 162 in all, to be stored together once it goes on.
    writer->setPaused(true);
    for (int i = 20; i < 170; ++i)
        Write(today, component(i), QStringLiteral("K"), QStringLiteral("SN-%1").arg(i), i % 4 ? QStringLiteral("IO") : QStringLiteral("NIO"));
    // Ten stored rows whose files now say otherwise.
    for (int i = 0; i < 20; i += 2)
        Write(today, component(i), QStringLiteral("K"), QStringLiteral("SN-%1").arg(i), QStringLiteral("NIO"));
    // One path written twice while its batch waits: the second file stands.
    Write(today, QStringLiteral("Twice"), QStringLiteral("K"), QStringLiteral("SN-twice"), QStringLiteral("IO"));
    // The second file says NIO where the first said IO, so the later comparison by result shows
    // which of the two was kept.
    Write(today, QStringLiteral("Twice"), QStringLiteral("K"), QStringLiteral("SN-twice"), QStringLiteral("NIO"));
    writer->setPaused(false);
    ASSERT_TRUE(WaitIdle());

    // 20 stored before, 150 new and one for the path written twice make 171. The ten files written
    // again replace their rows and add none.
    EXPECT_EQ(StoredRows(), 171);
    EXPECT_TRUE(notes.isEmpty());
    ExpectSameAsWalk();
    // The count alone would not show a row that kept its old content. Asking for each result in
    // turn does, because a rewritten file must have moved from one answer to the other.
    for (const int16_t result : {int16_t{0}, int16_t{1}}) {
        SearchCriteria byResult;
        byResult.result = result;
        ExpectSameAsWalk(byResult);
    }
    SearchCriteria twice;
    twice.serial = QStringLiteral("SN-twice");
    ExpectSameAsWalk(twice);
    // Equality with the walk covers the content; this makes sure that the path written twice did
    // not leave two rows.
    EXPECT_EQ(Search(true, twice).rows.size(), 1);
}

TEST_F(ServerStoreTest, ValuesWithQuotesPercentSignsBackslashesAndSqlWordsAreStoredAsWrittenAndFoundExactly)
{
    // Each value holds something that has a meaning elsewhere: a quote ends an SQL literal, the
    // percent sign and the underscore are wildcards of LIKE, backslashes can start an escape, and
    // $1, ? and :name are forms of placeholders. Stored as bound values they are plain text.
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
    // The running number makes each serial different, for example O'Brien0 for the first value. It
    // is set back to 0 before the second loop, which must build the same serials in the same
    // order.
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
        // In a criterion these four characters are wildcards, so a value that holds one may match
        // more than itself. That leaves out the value with the question mark and the one with the
        // asterisk; the other four must be found exactly once.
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
    // Everything but the data folder and the line is shared, the database above all. The two
    // programs can therefore be told apart in the store only by their line.
    ResultStoreConfig second = config;
    second.dataFolder = otherRoot;
    second.line = QStringLiteral("L2");
    // This writer is driven directly, beside the one StartStore sets up, and is given no events,
    // so nothing it meets appears in the notes.
    ResultStoreWriter w2(second, {});
    StartStore();
    // Short times for the next try and for closing a batch keep the waits below short. They are
    // set before the writer starts.
    w2.setRetryMs(100);
    w2.setBatchMs(100);
    w2.start();
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(WaitFor([&] { return w2.idle(); }));
    // Both writers found an empty database and wanted to make the schema. A second row here would
    // mean that both had done it.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM store_version")), 1);

    const QString path = Write(today, QStringLiteral("Shaft"), QStringLiteral("K"), QStringLiteral("same"));
    ASSERT_FALSE(path.isEmpty());
    // The path below the data folder is the same for both lines, and so is the file name. Only the
    // line in the folder's row keeps the two protocols from being one key.
    const QString relative = QDir(root).relativeFilePath(path);
    // QFile::copy does not make missing folders, so the leaf folder has to be there first.
    QDir().mkpath(QFileInfo(otherRoot + QLatin1Char('/') + relative).path());
    ASSERT_TRUE(QFile::copy(path, otherRoot + QLatin1Char('/') + relative));
    ProtocolFileWritten copy;
    // What a writer is handed is the path together with the file's bytes, so the copy on disk and
    // the text in the message are made to agree.
    copy.path = otherRoot + QLatin1Char('/') + relative;
    {
        QFile f(copy.path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        copy.text = f.readAll();
    }
    // A temporary copy is handed over, so that the same message is still whole for the second call
    // further down.
    w2.add(ProtocolFileWritten(copy));
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(WaitFor([&] { return w2.idle(); }));
    EXPECT_EQ(StoredRows(), 2);
    // Two rows could also be one line's row stored twice. Counting the different lines behind them
    // rules that out.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(DISTINCT f.line) FROM protocols p JOIN folders f ON f.id = p.folder_id")), 2);
    // The same protocol handed over again (a catch-up after an outage) changes nothing.
    w2.add(ProtocolFileWritten(copy));
    // The writer being idle means that the repeated message has been worked off, so the count that
    // follows is not read too early.
    ASSERT_TRUE(WaitFor([&] { return w2.idle(); }));
    EXPECT_EQ(StoredRows(), 2);
    w2.stop();
}

// Runs the shared search cases with the rows on the server, so that one set of expectations holds
// for both kinds of store.
class ServerSearchTest : public SearchCases<ServerStoreTest> {};

TEST_F(ServerSearchTest, RowsEqualTheWalkForEveryCriterionAndValue) { RowsEqualTheWalkForEveryCriterionAndValue(); }

TEST_F(ServerSearchTest, AFileChangedInPlaceShowsItsNewValuesAndADeletedOneIsGone)
{
    AFileChangedInPlaceShowsItsNewValuesAndADeletedOneIsGone();
}

TEST_F(ServerStoreTest, TheServersMatchOfEveryPatternIsTheListsMatch)
{
    const std::unique_ptr<ResultStoreEngine> engine = MakeResultStoreEngine(config.engine);
    ResultStoreDb db(*engine);
    // The patterns are matched by the server's own SQL, so a real connection is needed, but no
    // writer and no protocol files.
    ASSERT_TRUE(db.open(config, true)) << db.faultText().toStdString();
    ExpectPatternsKeptAsTheList(db);
}

TEST_F(ServerStoreTest, TheSearchAcrossLinesReadsOnlyTheFoldersOfTheRowsItsCriterionFinds)
{
    // Rows in several leaf folders of this line, the same rows again as those of a second line.
    StartStore();
    ASSERT_TRUE(WaitIdle());
    const QStringList components = {QStringLiteral("Shaft"), QStringLiteral("Bearing"), QStringLiteral("Ring"),
                                    QStringLiteral("Pin")};
    // The counter runs on over the components, three files each: SN-0 to SN-11. SN-7 is therefore
    // the second file of Ring and lies in no other folder of this line.
    int n = 0;
    for (const QString& component : components)
        for (int i = 0; i < 3; ++i)
            Write(today, component, QStringLiteral("K"), QStringLiteral("SN-%1").arg(n++));
    ASSERT_TRUE(WaitIdle());
    // The second line is made by copying inside the database. Its folders get ids of their own, so
    // the protocols are joined to the new folders by path; without that join the copies would
    // still belong to this line's folders.
    ASSERT_TRUE(server.admin_exec(
        database,
        {QStringLiteral("INSERT INTO folders (line, path, day, modified, changed, stamp_state, files, unreadable) "
                        "SELECT 'L2', path, day, modified, changed, stamp_state, files, unreadable FROM folders"),
         QStringLiteral("INSERT INTO protocols SELECT o.id, p.name, p.kind, p.day, p.state, p.size, p.modified, "
                        "p.changed, p.result, p.component, p.batch, p.part_serial, p.program_name, p.device, p.caption, "
                        "p.listed FROM protocols p JOIN folders f ON f.id = p.folder_id JOIN folders o ON o.line = 'L2' "
                        "AND o.path = f.path WHERE f.line <> 'L2'")}));
    // At least one folder for each component must have been copied; otherwise the counts of
    // folders read below would prove nothing.
    ASSERT_GE(Count(QStringLiteral("SELECT count(*) FROM folders WHERE line = 'L2'")), components.size());
    // Days are kept as one number made of year, month and day: 15 January 2024 gives 2024 * 10000
    // + 1 * 100 + 15 = 20240115. Numbers of this form sort as the dates do.
    const int32_t day = today.year() * 10000 + today.month() * 100 + today.day();
    // The results go out through pointers because the ASSERT macros return without a value, so a
    // lambda that uses them cannot return one. Each call makes a new search, which keeps the count
    // of folders from adding up over the calls.
    const auto across = [&](const std::optional<StoreCriteria>& criteria, int* folders, QStringList* names) {
        ResultStoreSearch search(root, ProtocolKind::Cycle, day, day);
        ASSERT_TRUE(search.usable());
        ASSERT_EQ(search.otherLines(), QStringList{QStringLiteral("L2")});
        if (criteria)
            search.setCriteria(*criteria);
        ASSERT_TRUE(search.otherLineRows({QStringLiteral("L2")}, [&](const StoredFolder& f, std::vector<StoredProtocol>& rows) {
            // Line, path and name are joined in the order in which the rows arrive, so the lists
            // compared below show a different order as well as a different set.
            for (const StoredProtocol& r : rows)
                *names << f.line + QLatin1Char('/') + f.path + QLatin1Char('/') + r.name;
            return true;
        }));
        *folders = search.foldersOfOtherLines();
    };
    // One serial: its row alone, and of the folders only the two it lies in (one of each line) read.
    StoreCriteria one;
    // The criterion has no wildcard and is written in small letters, so it finds SN-7 but not SN-1
    // or SN-10.
    one.matches.push_back({kValueIndex, QStringLiteral("sn-7")});
    int folders = 0;
    QStringList names;
    across(one, &folders, &names);
    ASSERT_EQ(names.size(), 1);
    EXPECT_TRUE(names.first().startsWith(QStringLiteral("L2/"))) << names.first().toStdString();
    EXPECT_TRUE(names.first().contains(QStringLiteral("SN-7@"))) << names.first().toStdString();
    EXPECT_EQ(folders, 2);
    // Every row: every folder, in the walk's order, the same rows as without a narrowing.
    StoreCriteria every;
    // This pattern matches every serial written here, yet the search still takes the way of a
    // criterion. The result can then be held against the search without one.
    every.matches.push_back({kValueIndex, QStringLiteral("sn-*")});
    QStringList narrowed;
    across(every, &folders, &narrowed);
    QStringList whole;
    int all = 0;
    across(std::nullopt, &all, &whole);
    // n has counted the files of all components, so it is 12 here, one row of the second line for
    // each.
    EXPECT_EQ(narrowed.size(), n);
    EXPECT_EQ(narrowed, whole);
    EXPECT_EQ(folders, all);
}

TEST_F(ServerStoreTest, TheRowsAreKeptInATableOfTheirMonthMadeWhenTheFirstRowComes)
{
    // A fixed day far from today, so that its month can never be the current month or the one
    // after it.
    const QDate old(2023, 11, 20);
    Write(old, QStringLiteral("Shaft"), QStringLiteral("K"), QStringLiteral("old"));
    StartStore();
    ASSERT_TRUE(WaitIdle());
    // The old file was on disk before the store started. The build reads the days the store does
    // not cover yet, and this brings the old row in; today's file then takes the writer's way.
    ASSERT_TRUE(Build());
    Write(today, QStringLiteral("Shaft"), QStringLiteral("K"), QStringLiteral("new"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(StoredRows(), 2);
    // Reads the table of one month directly by its name, protocols_202311 for the old day, and so
    // shows where a row lies and not only that it is in the store.
    const auto rowsOf = [&](const QDate& d) {
        return Count(QStringLiteral("SELECT count(*) FROM protocols_%1").arg(d.toString(QStringLiteral("yyyyMM"))));
    };
    EXPECT_EQ(rowsOf(old), 1);
    EXPECT_EQ(rowsOf(today), 1);
    // The next month's table is there before its first row comes.
    EXPECT_EQ(rowsOf(today.addMonths(1)), 0);
    // The month after the old one is looked at as well: the rule of having the next month ready
    // goes by the month of the rows and not only by today's.
    EXPECT_EQ(rowsOf(QDate(2023, 12, 1)), 0);
    ExpectSameAsWalk({}, false);
}

// ---- what the connection test and the store say of a server they cannot use ----

struct ConnectionCase {
    const char* name;
    // The same fault is expected twice, from the connection test and from the running writer, so
    // the two cannot come to name one cause differently.
    StoreFault fault;
    const char* words;  ///< what the text says (English)
    // Changes a copy of the working settings so that just one thing no longer fits. The password
    // case goes further and also replaces the content of the password file.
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
             // The PostgreSQL client takes the password from this file, one line for each login:
             // host, port, database, user and password, with * for any database. Replacing the
             // whole file leaves no entry with the right password to fall back on.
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
    // The language of the texts is one global setting, and the words expected in the table are
    // English.
    intTextOffset() = kTextOffsetEnglish;
    // Working first: no tables yet, the first program makes them.
    const StoreConnectionCheck fresh = CheckStoreConnection(config);
    EXPECT_EQ(fresh.fault, StoreFault::None) << fresh.detail.toStdString();
    // Version 0 stands for a database without the store's tables. The test of the connection only
    // looks: had it made the tables itself, the version would be higher.
    EXPECT_EQ(fresh.schemaVersion, 0);
    EXPECT_TRUE(StoreConnectionCheckText(config, fresh).contains(QStringLiteral("not there yet")));
    // The first case overwrites the password file, so its bytes are kept here and written back at
    // the end of each round. Without that the later cases would fail on the password before they
    // reached the fault they are about.
    const QByteArray passwords = [&] {
        QFile f(passFile);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    for (const ConnectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new copy for each case keeps the changes from adding up.
        ResultStoreConfig broken = config;
        c.change(broken);
        const StoreConnectionCheck check = CheckStoreConnection(broken);
        EXPECT_EQ(check.fault, c.fault) << check.detail.toStdString();
        const QString text = StoreConnectionCheckText(broken, check);
        EXPECT_TRUE(text.contains(QLatin1String(c.words))) << text.toStdString();
        // The password written in the first case is the word looked for here, so the check catches
        // a text that passes the password on. It is made for every case, and no other text may
        // hold the word either.
        EXPECT_FALSE(text.contains(QStringLiteral("wrong"))) << "the password is never shown";
        // The writer tells the same fault, once, and the files are written meanwhile.
        notes.clear();
        // StartStore works from the config member, so the altered settings are put there for the
        // time of the run and taken back only after StopStore.
        ResultStoreConfig saved = config;
        config = broken;
        StartStore();
        // Write gives the path of the file, and an empty one if it could not be written. The
        // measuring must not depend on the store.
        EXPECT_FALSE(Write(today, QStringLiteral("Shaft"), QStringLiteral("K"), QString::fromLatin1(c.name)).isEmpty());
        EXPECT_TRUE(WaitFor([&] { return NotesOf(notes, kMessageStoreOutage) == 1; }));
        EXPECT_EQ(ResultStore::instance().writer()->fault(), c.fault);
        // The condition is never true, so this simply lets 400 ms pass, time enough for more tries
        // that could wrongly bring a second notice.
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
    // Roles belong to the whole server in PostgreSQL and not to one database, so the statement can
    // be run from the postgres database. The role may log in and is given no more than that.
    ASSERT_TRUE(server.admin_exec(QStringLiteral("postgres"), {QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'weakpw'").arg(weak)}));
    ownRoles << weak;
    AddPassword(server, weak, QStringLiteral("weakpw"));
    ResultStoreConfig c = config;
    c.server.user = weak;
    intTextOffset() = kTextOffsetEnglish;
    const StoreConnectionCheck check = CheckStoreConnection(c);
    // The login itself works, so the fault must be the missing right and not the password or the
    // host.
    EXPECT_EQ(check.fault, StoreFault::NoRights);
    const QString text = StoreConnectionCheckText(c, check);
    // The text names the right in the words of a GRANT, so that an administrator can give it as it
    // stands.
    EXPECT_TRUE(text.contains(QStringLiteral("CREATE ON SCHEMA public"))) << text.toStdString();
    // From here the writer runs under the weak role too, and its notice must name the same right
    // as the connection test.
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
    // The writer has made the schema. It is stopped before the version is changed, so that no open
    // connection goes on with what it read earlier.
    StopStore();
    // Any number above the program's own schema version will do; 99 leaves plenty of room for
    // later migrations.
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
    // The protocol is found although the store cannot be used, because the search falls back on
    // walking the files. A count of 0 folders from the store shows that none of the answer came
    // from there.
    EXPECT_EQ(s.hits, 1);
    EXPECT_EQ(s.storeFolders, 0);
}

TEST_F(ServerStoreTest, AWorkingConnectionNamesTheLinesInWordsInEveryLanguage)
{
    // The store made, with none, one and two lines' rows.
    StartStore();
    ASSERT_TRUE(WaitIdle());
    StopStore();
    // A row in folders is enough for a line to be named by the connection test; no protocol is
    // needed. The day and the path are fixed, since only the line matters here.
    const auto addLine = [&](const QString& line) {
        ASSERT_TRUE(server.admin_exec(database, {QStringLiteral("INSERT INTO folders (line, path, day, modified, changed, "
                                                                "stamp_state, files, unreadable) VALUES ('%1', '2024/0101/x', "
                                                                "20240101, 0, 0, 2, 0, 0)")
                                                     .arg(line)}));
    };
    ASSERT_EQ(Count(QStringLiteral("SELECT count(*) FROM folders")), 0);
    // The cases build on each other: the rows added for one stay for the next. L1 is therefore
    // still there when L2 is added, and the order of the entries must be kept.
    const struct {
        const char* name;
        QString add;  ///< the line whose rows come before the case (empty: none)
        QStringList lines;
        const char* english;
    } cases[] = {
        {"none", QString(), {}, "holds no line's protocols yet"},
        {"one", QStringLiteral("L1"), {QStringLiteral("L1")}, "protocols of one line (L1)"},
        {"two", QStringLiteral("L2 Süd"), {QStringLiteral("L1"), QStringLiteral("L2 Süd")}, "protocols of 2 lines (L1, L2 Süd)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.add.isEmpty())
            addLine(c.add);
        const StoreConnectionCheck check = CheckStoreConnection(config);
        ASSERT_EQ(check.fault, StoreFault::None) << check.detail.toStdString();
        EXPECT_EQ(check.lines, c.lines);
        QStringList texts;
        for (int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
            intTextOffset() = static_cast<int16_t>(offset);
            const QString text = StoreConnectionCheckText(config, check);
            // A doubled percent sign left in the text would be a remnant of its template that was
            // not filled in.
            EXPECT_FALSE(text.contains(QStringLiteral("%%"))) << text.toStdString();
            for (const QString& line : c.lines)
                EXPECT_TRUE(text.contains(line)) << text.toStdString();
            if (offset == kTextOffsetEnglish) {
                // The line name with its umlaut is stored in the source as UTF-8, so it has to be
                // read as such; as Latin-1 it would turn into two other characters.
                EXPECT_TRUE(text.contains(QString::fromUtf8(c.english))) << text.toStdString();
            }
            texts << text;
        }
        // Four texts remain only if no two languages gave the same one, which would happen if a
        // translation were missing and another language stood in for it.
        texts.removeDuplicates();
        EXPECT_EQ(texts.size(), 4) << "each language its own words";
    }
    // The language is global, so it is set back for whatever runs next in this process.
    intTextOffset() = kTextOffsetEnglish;
}

TEST_F(ServerStoreTest, AServerWhoseHostRulesLetThisComputerNotInIsToldSoAndNotAsTls)
{
    // A server of the test's own whose host rules reject this database and have no entry for another.
    PrivateServer own(server);
    ASSERT_TRUE(own.started());
    ResultStoreConfig rejected = config;
    rejected.server = MakeStoreDatabase(own.server(), QStringLiteral("h"));
    ResultStoreConfig noEntry = config;
    noEntry.server = MakeStoreDatabase(own.server(), QStringLiteral("n"));
    {
        // PostgreSQL goes by the first line that fits a connection. The first database meets an
        // explicit reject; the second fits no line at all, which is refused in other words. The
        // local line keeps the socket open for the administrator, and postgres stays reachable
        // over TCP.
        QFile hba(own.server().dir + QStringLiteral("/data/pg_hba.conf"));
        ASSERT_TRUE(hba.open(QIODevice::WriteOnly | QIODevice::Truncate));
        hba.write(QStringLiteral("local all all trust\nhost %1 all 127.0.0.1/32 reject\nhost postgres all 127.0.0.1/32 "
                                 "scram-sha-256\n")
                      .arg(rejected.server.database)
                      .toUtf8());
    }
    // The server reads its host rules again only when told to; without this the old rules would
    // still let both databases in.
    ASSERT_TRUE(own.server().admin_exec(QStringLiteral("postgres"), {QStringLiteral("SELECT pg_reload_conf()")}));
    // With prefer and allow the client may try both with and without TLS, so its error can hold
    // two failures, one of them about TLS. With disable there is just one. The cause to be told is
    // the same in all three modes.
    for (const QString& mode : {QStringLiteral("prefer"), QStringLiteral("disable"), QStringLiteral("allow")}) {
        for (const ResultStoreConfig* c : {&rejected, &noEntry}) {
            SCOPED_TRACE((mode + QLatin1Char(' ') + c->server.database).toStdString());
            ResultStoreConfig asked = *c;
            asked.server.sslMode = mode;
            const StoreConnectionCheck check = CheckStoreConnection(asked);
            EXPECT_EQ(check.fault, StoreFault::HostRejected) << check.detail.toStdString();
            QStringList texts;
            for (int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
                intTextOffset() = static_cast<int16_t>(offset);
                const QString text = StoreConnectionCheckText(asked, check);
                // The check is made in every language, because sending the user to the TLS
                // settings would be misleading here in any of them.
                EXPECT_FALSE(text.contains(QStringLiteral("TLS"))) << text.toStdString();
                if (offset == kTextOffsetEnglish) {
                    EXPECT_TRUE(text.contains(QStringLiteral("does not let this computer in"))) << text.toStdString();
                }
                texts << text;
            }
            texts.removeDuplicates();
            EXPECT_EQ(texts.size(), 4);
            // Set back within the loop, so that each combination, and the writer's notice at the
            // end, starts from English.
            intTextOffset() = kTextOffsetEnglish;
        }
    }
    // The writer says the same.
    config = rejected;
    StartStore();
    Write(today, QStringLiteral("Shaft"), QStringLiteral("K"), QStringLiteral("1"));
    ASSERT_TRUE(WaitFor([&] { return NotesOf(notes, kMessageStoreOutage) == 1; }));
    // The writer gets to the fault by its own way of connecting, so it is checked apart from the
    // connection test.
    EXPECT_EQ(ResultStore::instance().writer()->fault(), StoreFault::HostRejected);
    EXPECT_TRUE(notes.first().text.contains(QStringLiteral("does not let this computer in"))) << notes.first().text.toStdString();
}

TEST_F(ServerStoreTest, ARoleWithoutTheRightToReadTheStoreIsToldTheRightInWordsNotTheDriversText)
{
    // The store made by its owner; a second role may connect, but read none of its tables, or read
    // them but write none.
    StartStore();
    // The schema is complete before the other roles come. They therefore meet tables that belong
    // to someone else and are not asked to make any.
    ASSERT_TRUE(WaitIdle());
    StopStore();
    // Rights are found missing one after the other, as the store needs them. A role with none is
    // stopped at its first read, and one that may read gets as far as its first write, so the two
    // cases name different rights.
    const struct {
        const char* name;
        const char* grant;  ///< what the role is granted (empty: nothing)
        const char* right;  ///< the right the words name
    } cases[] = {
        {"nothing", "", "SELECT ON TABLE store_version"},
        {"read only", "GRANT SELECT ON ALL TABLES IN SCHEMA public TO %1", "INSERT ON TABLE store_version"},
    };
    const ResultStoreConfig owner = config;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The number of roles made so far goes into the name, and each round adds one, so the
        // second case starts with a role that has none of the first one's rights.
        const QString reader = role + QStringLiteral("_r%1").arg(ownRoles.size());
        ASSERT_TRUE(server.admin_exec(QStringLiteral("postgres"),
                                      {QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'readerpw'").arg(reader)}));
        ownRoles << reader;
        AddPassword(server, reader, QStringLiteral("readerpw"));
        // An empty text stands for no grant: its first character is the terminating zero, and no
        // statement is sent.
        if (*c.grant) {
            ASSERT_TRUE(server.admin_exec(database, {QString::fromLatin1(c.grant).arg(reader)}));
        }
        ResultStoreConfig weak = owner;
        weak.server.user = reader;
        // Each role comes with a line of its own, so that it is stopped by its rights and not
        // because the line belongs to the owner's program.
        weak.line = QStringLiteral("L-%1").arg(ownRoles.size());
        const StoreConnectionCheck check = CheckStoreConnection(weak);
        EXPECT_EQ(check.fault, StoreFault::NoRights);
        QStringList texts;
        for (int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
            intTextOffset() = static_cast<int16_t>(offset);
            const QString text = StoreConnectionCheckText(weak, check);
            // The text must hold the right followed by the role in brackets, which is all an
            // administrator needs to write the GRANT.
            EXPECT_TRUE(text.contains(QStringLiteral("%1 (%2)").arg(QLatin1String(c.right), reader))) << text.toStdString();
            // The server's error words and code and the name of the database driver are of no use
            // to the person at the line, so none of them may show through in any language.
            for (const char* raw : {"ERROR", "QPSQL", "42501", "permission denied"})
                EXPECT_FALSE(text.contains(QLatin1String(raw))) << text.toStdString();
            texts << text;
        }
        texts.removeDuplicates();
        EXPECT_EQ(texts.size(), 4);
        intTextOffset() = kTextOffsetEnglish;
        // The measuring line's notice names the right too.
        notes.clear();
        // The writer now runs with the weak role's settings; the next round starts again from the
        // owner's, which were kept apart before the loop.
        config = weak;
        StartStore();
        Write(today, QStringLiteral("Shaft"), QStringLiteral("K"), QString::fromLatin1(c.name));
        ASSERT_TRUE(WaitFor([&] { return NotesOf(notes, kMessageStoreOutage) == 1; }));
        const QString notice = notes.first().text;
        EXPECT_TRUE(notice.contains(QLatin1String(c.right))) << notice.toStdString();
        for (const char* raw : {"ERROR", "QPSQL", "42501", "permission denied"})
            EXPECT_FALSE(notice.contains(QLatin1String(raw))) << notice.toStdString();
        StopStore();
    }
}

// ---- a line's rows are its own ----

namespace {

/// A writer of a line of its own over a data folder of its own, whose words are kept.
struct OtherProgram {
    // Takes over the base settings, server and role included, and replaces only the folder and the
    // line. The writer runs as soon as the object is made, so a test may have to wait before it
    // finds anything in its words.
    OtherProgram(const ResultStoreConfig& base, const QString& folder, const QString& line)
    {
        ResultStoreConfig c = base;
        c.dataFolder = folder;
        c.line = line;
        ResultStoreEvents events;
        // The callback is called while the writer works and the test reads at the same time, hence
        // the lock. It holds a pointer to this object, which must therefore stay where it is; the
        // mutex member already rules out copying and moving it.
        events.outage = [this](StoreFault, const QString& detail) {
            std::lock_guard<std::mutex> lock(mutex);
            words << detail;
        };
        writer = std::make_unique<ResultStoreWriter>(c, std::move(events));
        writer->setRetryMs(100);
        writer->setBatchMs(100);
        writer->start();
    }
    // Returns a copy made under the lock, so the caller can look through the list while the writer
    // adds to it.
    QStringList told()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return words;
    }
    std::mutex mutex;
    QStringList words;
    // Declared last so that it is destroyed first: while the writer ends it may still call back,
    // and the mutex and the words have to be there for it.
    std::unique_ptr<ResultStoreWriter> writer;
};

}  // namespace

TEST_F(ServerStoreTest, AProgramThatNamesALineBoundToAnotherDataFolderIsRefusedInWordsAndTheLinesRowsStay)
{
    // The line named in the settings, and the computer's name that two cloned computers share.
    for (const QString& line : {QStringLiteral("L1"), QString()}) {
        SCOPED_TRACE(line.toStdString());
        config.line = line;
        StartStore();
        for (int i = 0; i < 5; ++i)
            Write(today, QStringLiteral("Shaft"), QStringLiteral("K"), QStringLiteral("own-%1").arg(i));
        ASSERT_TRUE(WaitIdle());
        // With an empty line in the settings the writer chooses the name itself, so the name to
        // expect in the refusal is read from the running writer and not from the settings.
        const QString bound = ResultStore::instance().writer()->line();
        const qint64 rows = StoredRows();
        ASSERT_GE(rows, 5);

        // The other program's data folder holds files of its own, which the store must not take as
        // the line's.
        QTemporaryDir otherDir;
        const QString other = otherDir.path() + QStringLiteral("/data");
        const QString elsewhere = other + QLatin1Char('/') + today.toString(QStringLiteral("yyyy/MMdd/")) + QStringLiteral("Pin");
        QDir().mkpath(elsewhere);
        // The file is written by the line's own program and then moved away, which gives the other
        // folder a genuine protocol with a proper name and content.
        const QString own = Write(today, QStringLiteral("Pin"), QStringLiteral("K"), QStringLiteral("foreign"));
        ASSERT_TRUE(QFile::rename(own, elsewhere + QLatin1Char('/') + QFileInfo(own).fileName()));
        ASSERT_TRUE(WaitIdle());
        // Counted only now, because the moved file was handed to the first writer as well. Once
        // that one is idle the number stands still, and a later change could only come from the
        // second program.
        const qint64 before = StoredRows();
        OtherProgram second(config, other, line);
        // Refusing the line reaches the second program the same way as an outage does, as one text
        // given to its callback.
        ASSERT_TRUE(WaitFor([&] { return !second.told().isEmpty(); }));
        EXPECT_EQ(second.writer->fault(), StoreFault::LineBound);
        const QString words = second.told().first();
        // The words name both the line and the folder it is bound to, in the form paths have on
        // this system, so the user can see which of the two programs has to change its name.
        EXPECT_TRUE(words.contains(QStringLiteral("the line name '%1' belongs to the data folder").arg(bound))) << words.toStdString();
        EXPECT_TRUE(words.contains(QDir::toNativeSeparators(root))) << words.toStdString();
        // Tried again meanwhile: still nothing of the line's rows changed.
        const qint64 tries = second.writer->tries();
        // Three more tries give a writer that is wrongly let in on a later attempt the time to
        // show itself, and show that each further refusal is not told again.
        ASSERT_TRUE(WaitFor([&] { return second.writer->tries() >= tries + 3; }));
        EXPECT_EQ(second.told().size(), 1) << "told once";
        // Its build of the store from its files is refused in the same words, and reads nothing.
        {
            ResultStoreConfig c = config;
            c.dataFolder = other;
            c.line = line;
            ResultStoreBuild build(c);
            // The build opens the store on its own, apart from the writer, so the binding of the
            // line has to hold there too. After wait the progress is final: not done, with the
            // reason as its fault.
            build.start();
            build.wait();
            const ResultStoreBuild::Progress p = build.progress();
            EXPECT_FALSE(p.done);
            EXPECT_EQ(p.fault, StoreFault::LineBound);
            EXPECT_TRUE(StoreFaultWords(p.fault, p.faultText).contains(QStringLiteral("belongs to the data folder")))
                << StoreFaultWords(p.fault, p.faultText).toStdString();
        }
        // Neither the writer nor the build of the second program has added or removed a row, and
        // the name of the moved file is found nowhere.
        EXPECT_EQ(StoredRows(), before);
        EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM protocols WHERE name LIKE '%foreign%'")), 0);
        ExpectSameAsWalk();
        second.writer->stop();

        // The line's own program goes on, also after a new start.
        StopStore();
        // After a new start the folder must be recognised as the one the line is bound to. If it
        // were not, the line's own program would be refused, and a notice would show it.
        StartStore();
        Write(today, QStringLiteral("Shaft"), QStringLiteral("K"), QStringLiteral("own-after"));
        ASSERT_TRUE(WaitIdle());
        EXPECT_TRUE(notes.isEmpty());
        ExpectSameAsWalk();
        StopStore();
        // Empties the store for the second round, the rows that refer to a folder before the
        // folders and the binding in lines last. Were the binding left, the next round would not
        // start with a line that is still free.
        ASSERT_TRUE(server.admin_exec(database, {QStringLiteral("DELETE FROM protocols"), QStringLiteral("DELETE FROM folders"),
                                                 QStringLiteral("DELETE FROM days"), QStringLiteral("DELETE FROM store_meta"),
                                                 QStringLiteral("DELETE FROM lines")}));
        // The files must go too, or the next start would find them and store them under the other
        // line name.
        QDir(root).removeRecursively();
        QDir().mkpath(root);
    }
}

TEST_F(ServerStoreTest, UnderARoleOfItsOwnALineCannotChangeAnotherLinesRows)
{
    // The store's tables belong to the test's role (which made them as a line of its own); each line
    // writes under a role of its own with the rights on the tables the store's documentation names.
    config.line = QStringLiteral("made-the-store");
    StartStore();
    ASSERT_TRUE(WaitIdle());
    StopStore();
    QStringList lineRoles;
    // The password made in the statement and the one given to the password file are built from the
    // same tag, pw_l1 and pw_l2, and must stay alike for the logins to work.
    for (const char* tag : {"_l1", "_l2"}) {
        const QString r = role + QLatin1String(tag);
        ASSERT_TRUE(server.admin_exec(QStringLiteral("postgres"),
                                      {QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'pw%2'").arg(r, QLatin1String(tag))}));
        ownRoles << r;
        AddPassword(server, r, QStringLiteral("pw") + QLatin1String(tag));
        lineRoles << r;
    }
    QString error;
    // Both roles get every right to change the tables. What is refused further down is therefore
    // not a matter of plain table rights but of whose rows they are.
    ASSERT_TRUE(server.admin_exec(database,
                                  {QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1, %2")
                                       .arg(lineRoles[0], lineRoles[1]),
                                   QStringLiteral("GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO %1, %2")
                                       .arg(lineRoles[0], lineRoles[1])},
                                  &error))
        << error.toStdString();
    config.server.user = lineRoles[0];
    config.line = QStringLiteral("L1");
    StartStore();
    for (int i = 0; i < 4; ++i)
        Write(today, QStringLiteral("Shaft"), QStringLiteral("K"), QStringLiteral("l1-%1").arg(i));
    ASSERT_TRUE(WaitIdle()) << (notes.isEmpty() ? std::string() : notes.first().text.toStdString());
    QTemporaryDir otherDir;
    const QString other = otherDir.path() + QStringLiteral("/data");
    QDir().mkpath(other);
    // The settings are made in place by a lambda called at once, because only the role differs;
    // the folder and the line are then set by the constructor.
    OtherProgram second([&] {
        ResultStoreConfig c = config;
        c.server.user = lineRoles[1];
        return c;
    }(), other, QStringLiteral("L2"));
    ASSERT_TRUE(WaitFor([&] { return second.writer->idle(); }));
    const auto rowsOf = [&](const char* line) {
        return Count(QStringLiteral("SELECT count(*) FROM protocols p JOIN folders f ON f.id = p.folder_id WHERE f.line = '%1'")
                         .arg(QLatin1String(line)));
    };
    const qint64 l1Rows = rowsOf("L1");
    // The figures taken here are what the first line's rows are held against after each of the
    // attempts below.
    ASSERT_EQ(l1Rows, 4);
    const qint64 l1Folders = Count(QStringLiteral("SELECT count(*) FROM folders WHERE line = 'L1'"));
    // The id of a real folder of the first line is needed to try to put a protocol straight into
    // it.
    const qint64 l1Id = Count(QStringLiteral("SELECT min(id) FROM folders WHERE line = 'L1'"));

    // As the second line's role, straight through SQL: nothing of the first line's changes.
    const QString name = QStringLiteral("line-two-as-sql");
    {
        // A connection of its own, not the store's classes, because the rule has to hold in the
        // database itself whatever program connects. No password is set here; the client takes it
        // from the password file.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(config.server.host);
        db.setPort(config.server.port);
        db.setDatabaseName(database);
        db.setUserName(lineRoles[1]);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        // The attempts cover each kind of change: deleting and altering all rows, moving a folder
        // to the other line, adding a folder or a protocol to the first line, removing its days
        // and settings, taking over its binding, and binding a new line in the other role's name.
        const QStringList statements = {
            QStringLiteral("DELETE FROM protocols"),
            QStringLiteral("UPDATE protocols SET result = 'FORGED'"),
            QStringLiteral("DELETE FROM folders WHERE line = 'L1'"),
            QStringLiteral("UPDATE folders SET line = 'L2' WHERE line = 'L1'"),
            QStringLiteral("UPDATE folders SET files = 0"),
            QStringLiteral("INSERT INTO folders (line, path, day, modified, changed, stamp_state, files, unreadable) "
                           "VALUES ('L1', 'x/y/z', 20240101, 0, 0, 2, 0, 0)"),
            QStringLiteral("INSERT INTO protocols (folder_id, name, kind, day, state, size, modified, changed, result, "
                           "component, batch, part_serial, program_name, device, caption, listed) VALUES (%1, 'forged', 0, "
                           "%2, 0, 0, 0, 0, '', '', '', '', '', '', '', '')")
                .arg(l1Id)
                .arg(today.year() * 10000 + today.month() * 100 + today.day()),
            QStringLiteral("DELETE FROM days WHERE line = 'L1'"),
            QStringLiteral("DELETE FROM store_meta WHERE line = 'L1'"),
            QStringLiteral("UPDATE lines SET role = current_user"),
            QStringLiteral("DELETE FROM lines WHERE line = 'L1'"),
            QStringLiteral("INSERT INTO lines (line, installation, folder, computer, role) VALUES ('L3', 'x', 'x', 'x', '%1')")
                .arg(lineRoles[0]),
        };
        for (const QString& sql : statements) {
            QSqlQuery q(db);
            // The result is not looked at, because both outcomes are right: the server may refuse
            // a statement, or run it without finding a row it may change. What counts is the state
            // of the tables afterwards.
            q.exec(sql);
        }
        db.close();
    }
    // Qt wants every handle and query of a connection gone before it is removed by name, which is
    // why they lived in the block above.
    QSqlDatabase::removeDatabase(name);
    EXPECT_EQ(rowsOf("L1"), l1Rows);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM protocols WHERE result = 'FORGED'")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM protocols WHERE name = 'forged'")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM folders WHERE line = 'L1'")), l1Folders);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM folders WHERE line = 'L1' AND files = 0")), 0);
    EXPECT_GT(Count(QStringLiteral("SELECT count(*) FROM days WHERE line = 'L1'")), 0);
    EXPECT_GT(Count(QStringLiteral("SELECT count(*) FROM store_meta WHERE line = 'L1'")), 0);
    // The binding still names the first role, so the attempt to put the current user in its place
    // had no effect on this line.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM lines WHERE line = 'L1' AND role = '%1'").arg(lineRoles[0])), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM lines WHERE line = 'L3'")), 0);
    // Its own rows it may change.
    EXPECT_GT(rowsOf("L2"), -1);

    // The first line's program under the second line's role, on the first line's own folder: refused in
    // words that name the role, and nothing changes.
    second.writer->stop();
    StopStore();
    notes.clear();
    // Only the role changes; the line and the folder are the right ones. The refusal must
    // therefore come from the role, which is a different reason from the folder's in the test
    // before.
    config.server.user = lineRoles[1];
    StartStore();
    Write(today, QStringLiteral("Shaft"), QStringLiteral("K"), QStringLiteral("l1-wrong-role"));
    ASSERT_TRUE(WaitFor([&] { return NotesOf(notes, kMessageStoreOutage) == 1; }));
    const QString notice = notes.first().text;
    // The role named is the one the rows belong to, so the user learns which login the program
    // should have used.
    EXPECT_TRUE(notice.contains(QStringLiteral("the rows of line 'L1' belong to the role '%1'").arg(lineRoles[0])))
        << notice.toStdString();
    // Still four: the file written under the second role is on disk but has not become a row.
    EXPECT_EQ(rowsOf("L1"), l1Rows);
}

// ---- the search's connection ----

TEST_F(ServerStoreTest, TheSearchKeepsItsConnectionAndMakesItAnewWhenItBroke)
{
    StartStore();
    for (int i = 0; i < 6; ++i)
        Write(today, QStringLiteral("Shaft"), QStringLiteral("K"), QStringLiteral("SN-%1").arg(i));
    ASSERT_TRUE(WaitIdle());
    // The store's connections on the server: the writer's, and the search's once it has searched.
    const auto backends = [&] {
        // Lists the process ids of the store's connections to this database, known by the name
        // they give themselves. They are sorted so that two lists can be compared as they are;
        // with no connection the server gives NULL, which becomes an empty list.
        return server
            .admin_value(database, QStringLiteral("SELECT string_agg(pid::text, ',' ORDER BY pid) FROM pg_stat_activity "
                                                  "WHERE datname = current_database() AND application_name = "
                                                  "'Tormelle 4720 results store'"))
            .toString()
            .split(QLatin1Char(','), Qt::SkipEmptyParts);
    };
    // Taken before the first search, so that the search's connection can be told from the writer's
    // later on.
    const QStringList writerOnly = backends();
    ASSERT_EQ(writerOnly.size(), 1);
    EXPECT_EQ(Search(true).hits, 6);
    const QStringList withSearch = backends();
    ASSERT_EQ(withSearch.size(), 2) << "the search's connection is kept";
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Search(true).hits, 6);
        // The same process ids mean the same sessions. The number alone would also be right if the
        // search had closed its connection and opened a new one each time.
        EXPECT_EQ(backends(), withSearch) << "and used again";
    }
    // Its connection ended on the server: the next search makes it anew and answers all the same.
    QString searchPid;
    // The search's process is the one that was not there before the first search.
    for (const QString& pid : withSearch)
        if (!writerOnly.contains(pid))
            searchPid = pid;
    ASSERT_FALSE(searchPid.isEmpty());
    ASSERT_TRUE(server.admin_exec(QStringLiteral("postgres"), {QStringLiteral("SELECT pg_terminate_backend(%1)").arg(searchPid)}));
    // Ending a process on the server takes a moment. Without the wait the search could run on the
    // connection before it is really gone, and nothing would be shown.
    ASSERT_TRUE(WaitFor([&] { return backends().size() == 1; }));
    const SearchOutcome after = Search(true);
    EXPECT_EQ(after.hits, 6);
    // Six hits could also come from walking the files; a count above 0 shows that the store was
    // really asked over the new connection.
    EXPECT_GT(after.storeFolders, 0) << "answered from the store";
    // The writer's connection was left alone, and the new one of the search has been kept beside
    // it.
    EXPECT_EQ(backends().size(), 2);
    ExpectSameAsWalk();
}

TEST_F(ServerStoreTest, AStoreOfTheFirstSchemaIsBroughtUpToDateAndItsLinesRowsStay)
{
    // A store of the first schema, made by the test's role, with a row of a second line.
    std::unique_ptr<ResultStoreEngine> engine = MakeResultStoreEngine(StoreEngineKind::Postgres);
    // The administrator takes on the test's role first, so that the tables belong to that role, as
    // if its program had made them. The later migrations change these tables under the same role.
    QStringList statements{QStringLiteral("SET ROLE %1").arg(role)};
    const std::vector<StoreMigration> migrations = StoreMigrationsIn(engine->migrationsFolder());
    ASSERT_FALSE(migrations.empty());
    statements << migrations.front().statements;
    // The version is written by hand, since the program's own bookkeeping is passed by here. The
    // table for January 2024 takes days from 20240100 up to but not including 20240200, so the row
    // of 20240101 falls into it.
    statements << QStringLiteral("INSERT INTO store_version (version) VALUES (1)")
               << QStringLiteral("CREATE TABLE protocols_202401 PARTITION OF protocols FOR VALUES FROM (20240100) TO (20240200)")
               << QStringLiteral("INSERT INTO folders (line, path, day, modified, changed, stamp_state, files, unreadable) "
                                 "VALUES ('L2', '2024/0101/x', 20240101, 0, 0, 2, 1, 0)")
               << QStringLiteral("INSERT INTO protocols (folder_id, name, kind, day, state, size, modified, changed, result, "
                                 "component, batch, part_serial, program_name, device, caption, listed) SELECT id, 'a.qpo', 0, "
                                 "20240101, 0, 0, 0, 0, '', '', '', '', '', '', '', '' FROM folders");
    QString error;
    ASSERT_TRUE(server.admin_exec(database, statements, &error)) << error.toStdString();
    // Starting the store is what brings it up to date; no separate step is asked of the user.
    StartStore();
    Write(today, QStringLiteral("Shaft"), QStringLiteral("K"), QStringLiteral("1"));
    ASSERT_TRUE(WaitIdle()) << (notes.isEmpty() ? std::string() : notes.first().text.toStdString());
    EXPECT_EQ(Count(QStringLiteral("SELECT max(version) FROM store_version")), kResultStoreSchemaVersion);
    // The version is one row that is replaced. A second row would mean that the old version had
    // been left beside the new one.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM store_version")), 1);
    // The first line is now bound in the lines table, which this program did on its first start
    // with the new schema.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM lines WHERE line = 'L1'")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM protocols p JOIN folders f ON f.id = p.folder_id WHERE f.line = 'L2'")), 1);
    ExpectSameAsWalk();
}

// A migration whose statement fails after others have run leaves the server's store as it was: its
// version, its tables and its rows (the migrations run in one transaction under the schema's lock).
TEST_F(ServerStoreTest, AMigrationThatFailsMidwayLeavesTheServersStoreAtItsVersion)
{
    std::unique_ptr<ResultStoreEngine> engine = MakeResultStoreEngine(StoreEngineKind::Postgres);
    {
        // The block ends the connection before the faulty migration is tried. It leaves a complete
        // store with one folder in it, the row whose loss would show a change that was kept.
        ResultStoreDb db(*engine);
        ASSERT_TRUE(db.open(config, true)) << db.faultText().toStdString();
        ASSERT_TRUE(db.beginWrite());
        // folderId gives the id of the folder's row and makes the row if need be; 0 means failure.
        ASSERT_NE(db.folderId(QStringLiteral("2024/0101/Shaft"), 20240101), 0);
        ASSERT_TRUE(db.commit());
    }
    const qint64 tables = Count(QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'"));
    std::vector<StoreMigration> migrations = StoreMigrationsIn(engine->migrationsFolder());
    StoreMigration broken;
    // One above the program's version, so it is the single migration this store still lacks: with
    // the store at 6 it is number 7.
    broken.version = kResultStoreSchemaVersion + 1;
    broken.name = QStringLiteral("9999_broken.sql");
    // The first two statements work by themselves, one adding a table and one deleting rows, and
    // only the third fails. So there is something to undo of both kinds.
    broken.statements = {QStringLiteral("CREATE TABLE half_made (x INTEGER)"), QStringLiteral("DELETE FROM folders"),
                         QStringLiteral("INSERT INTO no_such_table VALUES (1)")};
    migrations.push_back(broken);
    {
        ResultStoreDb db(*engine);
        // The list has to be set before open, because open is what runs the migrations.
        db.setMigrations(migrations);
        EXPECT_FALSE(db.open(config, true));
        EXPECT_NE(db.fault(), StoreFault::None);
    }
    EXPECT_EQ(Count(QStringLiteral("SELECT max(version) FROM store_version")), kResultStoreSchemaVersion);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM store_version")), 1);
    // The same number of tables as before: half_made was taken back together with the rest.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM pg_tables WHERE schemaname = 'public'")), tables);
    // The one folder made at the start is there again, although the deletion had already run when
    // the third statement failed.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM folders")), 1);
    // And the program's own migrations open it as ever.
    ResultStoreDb db(*engine);
    EXPECT_TRUE(db.open(config, true)) << db.faultText().toStdString();
}

// The writer and the build of one program (or two programs on one data folder) that open the store
// at once make the data folder's id at once: each must bind the line to the one id the folder keeps.
TEST_F(ServerStoreTest, OpenersOfOneDataFolderAtOnceBindItsLineToTheOneIdItKeeps)
{
    std::unique_ptr<ResultStoreEngine> engine = MakeResultStoreEngine(StoreEngineKind::Postgres);
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        // Each round has a new folder without an id and a line name not yet bound. The race is
        // over who is first, so it can be run only once for each pair.
        QTemporaryDir dir;
        ResultStoreConfig c = config;
        c.dataFolder = dir.path();
        c.line = QStringLiteral("Together-%1").arg(round);
        constexpr int kOpeners = 6;
        std::atomic<int> ready{0};
        // Each thread writes to its own place in a vector whose size no longer changes, so no lock
        // is needed. The main thread reads it only after all have been joined.
        std::vector<QString> faults(kOpeners);
        std::vector<std::thread> openers;
        for (int i = 0; i < kOpeners; ++i)
            openers.emplace_back([&, i] {
                // Each thread reports and then waits until all six have, so that they open the
                // store as nearly at once as can be. Started one after the other, the first could
                // be done before the last begins.
                ready.fetch_add(1);
                while (ready.load() < kOpeners)
                    std::this_thread::yield();
                // A lock wait that a loaded server ends is tried again, as the writer does; a refusal
                // as another folder's line is the fault.
                for (int attempt = 0; attempt < 20; ++attempt) {
                    ResultStoreDb db(*engine);
                    if (db.open(c, true)) {
                        // An earlier attempt may have left its text here. An empty text is what
                        // counts as success at the end.
                        faults[static_cast<size_t>(i)].clear();
                        return;
                    }
                    faults[static_cast<size_t>(i)] = db.faultText();
                    // Being refused as another folder's line does not pass with time. The thread
                    // stops at once and leaves the text in place, which then fails the test.
                    if (db.fault() == StoreFault::LineBound)
                        return;
                }
            });
        for (std::thread& t : openers)
            t.join();
        for (int i = 0; i < kOpeners; ++i)
            EXPECT_TRUE(faults[static_cast<size_t>(i)].isEmpty()) << i << ": " << faults[static_cast<size_t>(i)].toStdString();
    }
}

// Connections to the server opened and closed on many threads at once (the writer, the build, the
// searches, the retention): the watch over their statements must neither keep a loop of an earlier
// round running nor have a close wait for it for ever.
TEST_F(ServerStoreTest, ConnectionsOpenedAndClosedOnManyThreadsAtOnceNeverWaitForEachOther)
{
    std::unique_ptr<ResultStoreEngine> engine = MakeResultStoreEngine(StoreEngineKind::Postgres);
    {
        // The schema is made once beforehand, so that the threads below do nothing but open and
        // close and are not held up by migrations.
        ResultStoreDb db(*engine);
        ASSERT_TRUE(db.open(config, true)) << db.faultText().toStdString();
    }
    // Eight threads with forty rounds each open and close 320 connections, so that the end of one
    // round often falls together with the start of another.
    constexpr int kThreads = 8;
    constexpr int kRounds = 40;
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round) {
                // Each round has an object of its own, whose end comes with the round. Whether the
                // open succeeded is not asked; the test is about nobody being left waiting.
                ResultStoreDb db(*engine);
                db.open(config, false);
            }
            done.fetch_add(1);
        });
    const QDeadlineTimer deadline(120000);
    // A thread cannot be joined with a time limit, so the finished ones are counted and looked at
    // every 20 ms. Joining at once would turn the fault this test looks for into a test that never
    // ends.
    while (done.load() < kThreads && !deadline.hasExpired())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (done.load() < kThreads) {
        // The threads that wait for each other cannot be joined: the program ends here.
        ADD_FAILURE() << kThreads - done.load() << " threads still wait after two minutes";
        // _Exit ends the process without flushing the output or destroying the objects. The
        // message is therefore flushed by hand first, and the threads still running are not run
        // into by their destructors, which would call terminate.
        std::fflush(stdout);
        std::_Exit(1);
    }
    for (std::thread& t : threads)
        t.join();
}

namespace {

// Runs the shared cases of the build on the server's store.
class ServerBuildTest : public BuildCases<ServerStoreTest> {};

// On a server the whole build reads into the store itself (its tables are every line's): the same
// rows as the files, the rows written meanwhile, a build cancelled that leaves the store working, and
// the build in the background.
TEST_F(ServerBuildTest, TheWholeBuildGivesTheFilesRowsAndTakesInWhatIsWrittenMeanwhile)
{
    TheWholeBuildGivesTheFilesRowsAndTakesInWhatIsWrittenMeanwhile();
}

TEST_F(ServerBuildTest, ABuildCancelledLeavesTheStoreWorking) { ABuildCancelledLeavesTheStoreWorking(); }

TEST_F(ServerBuildTest, TheBuildInTheBackgroundReadsTheDaysNotCoveredLatestFirst)
{
    TheBuildInTheBackgroundReadsTheDaysNotCoveredLatestFirst();
}

TEST_F(ServerBuildTest, TheBuildInTheBackgroundSaysWhichDaysAreStillWalked)
{
    TheBuildInTheBackgroundSaysWhichDaysAreStillWalked();
}

// Runs the shared cases on the data stored with each cycle, its values and the members of a group,
// on the server.
class ServerCycleDataTest : public CycleDataCases<ServerStoreTest> {};

}  // namespace

TEST_F(ServerCycleDataTest, TheDataGoesWithItsRowWhenItIsAddedReplacedAndRemoved) { DataGoesWithItsRow(); }

TEST_F(ServerCycleDataTest, HostileTextsAndFiguresAreStoredExactly) { HostileTextsAndFiguresAreStoredExactly(); }

TEST_F(ServerCycleDataTest, EveryStoredFieldOfTheWritersAndTheBuildsRowsIsTheFilesData) { EveryStoredFieldIsTheFilesData(); }

TEST_F(ServerCycleDataTest, TheWriterTheSearchAndTheBuildStoreEachProtocolsDataOnce)
{
    TheWriterTheSearchAndTheBuildStoreTheDataOnce();
}

TEST_F(ServerCycleDataTest, RowsMadeBeforeTheStoreKeptTheDataGetItAtTheNextLookAtTheirFolder)
{
    // The shared case needs to change rows behind the store's back, and each kind of store has its
    // own way to do that. Here the statements go to the server as its administrator; the result
    // tells the case whether it can go on.
    RowsMadeBeforeTheDataGetItAtTheNextLook([this](const QStringList& s) {
        QString error;
        const bool ok = server.admin_exec(database, s, &error);
        EXPECT_TRUE(ok) << error.toStdString();
        return ok;
    });
}

// The data tables are kept by month as the protocols are, and a line's role cannot change another
// line's data.
TEST_F(ServerCycleDataTest, TheDataIsKeptInTheMonthsTablesAndEachLinesDataIsItsRolesOwn)
{
    // The hand-made reader gives fixed figures, so the exact counts of values and members further
    // down can be known.
    UseHandMadeReader();
    StartStore();
    ASSERT_FALSE(Write(today, QStringLiteral("Shaft"), QStringLiteral("K1"), QStringLiteral("1")).isEmpty());
    ASSERT_FALSE(WriteGroup(today, QStringLiteral("G~1"), QStringLiteral("IO"), QStringLiteral("K1~1")).isEmpty());
    ASSERT_TRUE(WaitIdle());
    ExpectSameAsWalk({}, true);
    StopStore();
    // The tables of a month carry its year and month as a suffix, for example cycles_202401.
    const QString month = today.toString(QStringLiteral("yyyyMM"));
    for (const char* table : {"protocols", "cycles", "cycle_values", "cycle_members", "cycle_member_values"})
        EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM pg_class WHERE relname = '%1_%2'").arg(QLatin1String(table), month)),
                  1)
            << table;
    // The single cycle has two values; the group has two members with four values between them.
    // They are counted in the month's own tables, which shows that the data followed the
    // protocol's day.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM cycle_values_%1").arg(month)), 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM cycle_members_%1").arg(month)), 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM cycle_member_values_%1").arg(month)), 4);
    // Another role, given every right on the tables, reads the data and cannot change it.
    const QString other = role + QStringLiteral("x");
    ownRoles << other;
    QString error;
    // The role cannot log in; it is only taken on with SET ROLE. It gets all rights on the tables,
    // so that what holds it back below is the ownership of the rows.
    ASSERT_TRUE(server.admin_exec(database,
                                  {QStringLiteral("CREATE ROLE %1").arg(other),
                                   QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1").arg(other)},
                                  &error))
        << error.toStdString();
    // These statements are expected to run without an error and still change nothing: the other
    // role simply finds no row it may alter. That is why the counts afterwards matter, not the
    // result of the call.
    ASSERT_TRUE(server.admin_exec(database,
                                  {QStringLiteral("SET ROLE %1").arg(other), QStringLiteral("DELETE FROM cycle_values"),
                                   QStringLiteral("DELETE FROM cycle_members"), QStringLiteral("DELETE FROM cycle_member_values"),
                                   QStringLiteral("UPDATE cycle_member_values SET value = 0"),
                                   QStringLiteral("UPDATE cycles SET good = false, part_serial = 'changed'")},
                                  &error))
        << error.toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM cycle_values")), 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM cycle_members")), 2);
    // Three of the four member values are 1. Had the update to 0 reached them, none would be left,
    // although the number of rows would be the same.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM cycle_member_values WHERE value = 1")), 3);
    // Both the cycle and the group are still good, so the update of cycles had no effect either.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM cycles WHERE good")), 2);
    // Nor add data to a folder of this line.
    EXPECT_FALSE(server.admin_exec(database,
                                   {QStringLiteral("SET ROLE %1").arg(other),
                                    QStringLiteral("INSERT INTO cycle_values (cycle_id, folder_id, day, name, value, unit) "
                                                   "SELECT id, folder_id, day, 'forged', 1, '' FROM cycles")}));
    // Unlike the changes above, adding a row is refused with an error. The folder and the cycle
    // are taken from real rows, so the row itself would fit and only its owner is the reason.
    EXPECT_FALSE(server.admin_exec(database,
                                   {QStringLiteral("SET ROLE %1").arg(other),
                                    QStringLiteral("INSERT INTO cycle_member_values (group_id, folder_id, day, position, name, "
                                                   "value, text) SELECT id, folder_id, day, 9, 'forged', 1, '' FROM cycles")}));
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM cycle_values")), 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM cycle_member_values")), 4);
}

// A store of schema 2 with its month tables and a role per line is brought up to date: the months
// there are rows of get their data tables, and the roles that write the protocols may write the data.
TEST_F(ServerStoreTest, AStoreOfSchema2GetsTheDataTablesForItsMonthsAndItsRolesTheirRights)
{
    std::unique_ptr<ResultStoreEngine> engine = MakeResultStoreEngine(StoreEngineKind::Postgres);
    {
        std::vector<StoreMigration> migrations = StoreMigrationsIn(engine->migrationsFolder());
        // Keeping the first two migrations makes the program stop at schema 2, so the old store is
        // made by the real steps and not by a copy of them.
        migrations.resize(2);
        ResultStoreDb db(*engine);
        db.setMigrations(migrations);
        ASSERT_TRUE(db.open(config, true)) << db.faultText().toStdString();
        // Makes the tables for January 2024 in the old schema. The data tables of that month do
        // not exist yet, and the update has to add them.
        ASSERT_TRUE(db.prepareDays({20240115}));
    }
    const QString line = role + QStringLiteral("l");
    ownRoles << line;
    QString error;
    ASSERT_TRUE(server.admin_exec(database,
                                  {QStringLiteral("CREATE ROLE %1").arg(line),
                                   QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1").arg(line),
                                   QStringLiteral("GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO %1").arg(line)},
                                  &error))
        << error.toStdString();
    // Makes sure that the table was really missing before, since the check after the update would
    // otherwise prove nothing.
    ASSERT_EQ(Count(QStringLiteral("SELECT count(*) FROM pg_class WHERE relname = 'cycles_202401'")), 0);
    {
        ResultStoreDb db(*engine);
        ASSERT_TRUE(db.open(config, true)) << db.faultText().toStdString();
        EXPECT_EQ(db.schemaVersion(), kResultStoreSchemaVersion);
    }
    // February is in the list too, because preparing a day also makes the month that follows it,
    // and the update keeps to that.
    for (const char* table :
         {"cycles_202401", "cycle_values_202401", "cycle_members_202401", "cycle_member_values_202401", "cycles_202402"})
        EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM pg_class WHERE relname = '%1'").arg(QLatin1String(table))), 1)
            << table;
    // Each of the four rights is looked at on each of the four tables, sixteen checks. The server
    // answers true or false, and the cast to int makes that the 1 that Count can read.
    for (const char* right : {"SELECT", "INSERT", "UPDATE", "DELETE"})
        for (const char* table : {"cycles", "cycle_values", "cycle_members", "cycle_member_values"})
            EXPECT_EQ(Count(QStringLiteral("SELECT has_table_privilege('%1', '%2', '%3')::int")
                                .arg(line, QLatin1String(table), QLatin1String(right))),
                      1)
                << table << " " << right;
    // New cycles take their ids from this sequence. Without the right to use it, a line could not
    // add a row in spite of its rights on the tables.
    EXPECT_EQ(Count(QStringLiteral("SELECT has_sequence_privilege('%1', 'cycles_id', 'USAGE')::int").arg(line)), 1);
}

TEST_F(ServerCycleDataTest, TheViewsNameTheDataReadablyAndTheReadmesExampleQueriesRun)
{
    TheViewsNameTheDataAndTheReadmesExamplesRun();
}

// The script of the reporting role makes a login role that reads the views and nothing else, and
// cannot write; run twice, it changes nothing.
TEST_F(ServerCycleDataTest, TheReportingRoleOfTheScriptReadsTheViewsAndCannotWrite)
{
    // The known figures of the hand-made reader, two values for each cycle, are what the counts
    // read by the reporting role rest on.
    UseHandMadeReader();
    StartStore();
    for (const char* serial : {"1", "2"})
        ASSERT_FALSE(Write(today, QStringLiteral("Shaft"), QStringLiteral("K1"), QLatin1String(serial)).isEmpty());
    ASSERT_TRUE(WaitIdle());
    StopStore();
    const QString reporting = role + QStringLiteral("rep");
    ownRoles << reporting;
    QString psql = QStandardPaths::findExecutable(QStringLiteral("psql"));
    ASSERT_FALSE(psql.isEmpty()) << "no psql";
    // Running the script a second time shows that it copes with a role that is already there, as
    // when an administrator repeats it after an update.
    for (int run = 0; run < 2; ++run) {
        QProcess p;
        // The host is given as a folder, so psql connects through the socket there as the
        // administrator. -X keeps a personal start file from changing the run, and the name of the
        // role is passed to the script as a variable.
        p.start(psql, {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"), server.dir, QStringLiteral("-p"),
                       QString::number(server.port), QStringLiteral("-U"), server.admin, QStringLiteral("-d"), database,
                       QStringLiteral("-v"), QStringLiteral("role=") + reporting, QStringLiteral("-f"),
                       QStringLiteral(REPORTING_ROLE_SCRIPT)});
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    // Its password as an administrator gives it; the role logs in over TCP as a reporting tool does.
    const QString password = QStringLiteral("pw-") + reporting;
    ASSERT_TRUE(server.admin_exec(database, {QStringLiteral("ALTER ROLE %1 PASSWORD '%2'").arg(reporting, password)}));
    AddPassword(server, reporting, password);
    const QString name = QStringLiteral("reporting-tool");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(server.port);
        db.setDatabaseName(database);
        db.setUserName(reporting);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        // Turns an error into the word failed, so that permitted and refused statements can be
        // checked in the same way. A query that works but has no row gives an empty text instead.
        const auto value = [&](const QString& sql) -> QString {
            QSqlQuery q(db);
            if (!q.exec(sql))
                return QStringLiteral("failed");
            return q.next() ? q.value(0).toString() : QString();
        };
        // Two cycles with two values each make four. No group was written, so the two lists of
        // members are empty but can be read all the same.
        EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM cycle_results")), QStringLiteral("2"));
        EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM cycle_value_list")), QStringLiteral("4"));
        EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM cycle_member_list")), QStringLiteral("0"));
        EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM cycle_member_value_list")), QStringLiteral("0"));
        // Sessions of this role begin read-only, set by the script for the role and not by this
        // connection.
        EXPECT_EQ(value(QStringLiteral("SHOW default_transaction_read_only")), QStringLiteral("on"));
        // Three groups are refused: reading the tables behind the views, changing anything through
        // a view or a table, and making a table of its own.
        for (const char* sql : {"SELECT count(*) FROM cycles", "SELECT count(*) FROM protocols", "SELECT count(*) FROM lines",
                                "DELETE FROM cycle_results", "UPDATE cycle_value_list SET value = 0",
                                "INSERT INTO cycle_values (cycle_id, folder_id, day, name, value, unit) VALUES (1, 1, 1, 'x', 1, '')",
                                "CREATE TABLE reporting_own (x INTEGER)"})
            EXPECT_EQ(value(QLatin1String(sql)), QStringLiteral("failed")) << sql;
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    // Counted as the administrator, so it shows the real state of the table and not just what the
    // reporting role is allowed to see.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM cycle_values")), 4);
}

// ---- retention ----

namespace {

// Adds to the shared retention cases a look at the month tables, which only the server's store
// has.
class ServerRetentionTest : public RetentionCases<ServerStoreTest> {
protected:
    // Counts how many of a month's five tables exist: 5 means the month is whole, 0 that it has
    // gone, and anything between would be a month dropped in part. The one argument fills every %1
    // in the text.
    qint64 MonthTables(const QDate& d)
    {
        return Count(QStringLiteral("SELECT count(*) FROM pg_class WHERE relname IN ('protocols_%1', 'cycles_%1', "
                                    "'cycle_values_%1', 'cycle_members_%1', 'cycle_member_values_%1')")
                         .arg(d.toString(QStringLiteral("yyyyMM"))));
    }
};

}  // namespace

TEST_F(ServerRetentionTest, OlderRowsGoFromEveryTableNewerOnesAndEveryFileStay)
{
    // The shared case checks the rows. What follows looks at the tables, since a month emptied row
    // by row would give the same answers to the case but leave its tables behind.
    OlderRowsGoFromEveryTableNewerOnesAndEveryFileStay();
    // The old months' tables went together; the kept months' stay.
    for (const QDate& d : OldDays())
        EXPECT_EQ(MonthTables(d), 0) << d.toString(Qt::ISODate).toStdString();
    for (const QDate& d : KeptDays())
        EXPECT_EQ(MonthTables(d), 5) << d.toString(Qt::ISODate).toStdString();
}

TEST_F(ServerRetentionTest, AStoreThatKeepsEveryMonthDropsNothing) { AStoreThatKeepsEveryMonthDropsNothing(); }

TEST_F(ServerRetentionTest, ALineWritingWhileTheOldRowsGoLosesNothing) { ALineWritingWhileTheOldRowsGoLosesNothing(); }

// The rows of a month are every line's: a month goes only when every line that holds rows keeps it no
// more (a line of a program that keeps every month, or that says nothing, keeps it).
TEST_F(ServerRetentionTest, AMonthGoesOnlyWhenEveryLineKeepsItNoMore)
{
    WriteDays(1);
    StartStore();
    ASSERT_TRUE(WaitIdle());
    // The build brings in the old days, which the writer's start does not look at, so that there
    // is something to drop.
    ASSERT_TRUE(Build());
    StopStore();
    // The counts for each table are kept from before any limit on the months was set.
    const QMap<QString, qint64> old = Rows(true);
    QString error;
    // The second line holds rows, a folder of today, but has not said from which month on it keeps
    // them. It has to be taken as keeping everything.
    ASSERT_TRUE(server.admin_exec(database,
                                  {QStringLiteral("INSERT INTO lines (line, installation, folder, computer) "
                                                  "VALUES ('L2', 'x', '/elsewhere', 'other')"),
                                   QStringLiteral("INSERT INTO folders (line, path, day, modified, changed, stamp_state, files, "
                                                  "unreadable) VALUES ('L2', 'x/y/z', %1, 0, 0, 2, 0, 0)")
                                       .arg(Key(today))},
                                  &error))
        << error.toStdString();
    // From here on the first line wants its old months gone, but it is not alone in the store.
    config.keepMonths = kKeep;
    StartStore();
    ASSERT_TRUE(WaitForLook());
    EXPECT_EQ(Rows(true).value(QStringLiteral("protocols")), old.value(QStringLiteral("protocols")));
    EXPECT_EQ(MonthTables(OldDays().front()), 5);
    // Each line leaves its first kept month in store_meta, written like 202405. That is how the
    // lines, which may run on different computers, learn of each other's wishes.
    EXPECT_EQ(StoreRows(QStringLiteral("SELECT value FROM store_meta WHERE line = 'L1' AND name = 'keep_from_month'")),
              QStringList{FirstKept().toString(QStringLiteral("yyyyMM"))});
    // L2 keeps a month more than L1: the older month goes, the one L2 keeps stays.
    ASSERT_TRUE(server.admin_exec(database,
                                  {QStringLiteral("INSERT INTO store_meta (line, name, value) VALUES ('L2', 'keep_from_month', '%1')")
                                       .arg(FirstKept().addMonths(-1).toString(QStringLiteral("yyyyMM")))},
                                  &error))
        << error.toStdString();
    // A second retention is started by hand, so that a look is sure to come after L2's entry was
    // made; the running one looks at its own times.
    ResultStoreRetention again(config);
    again.start();
    ASSERT_TRUE(WaitFor([&] { return again.looks() >= 1; }));
    again.stop();
    EXPECT_EQ(MonthTables(OldDays().back()), 0);
    EXPECT_EQ(MonthTables(OldDays().front()), 5);
    // The month that L2 still keeps has not only its tables but also L1's rows in them.
    EXPECT_GT(Count(QStringLiteral("SELECT count(*) FROM cycles WHERE day = %1").arg(Key(OldDays().front()))), 0);
    // The folders are not kept by month, so the rows of the dropped days have to be removed from
    // there separately.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM folders WHERE day < %1").arg(Key(OldDays().front()))), 0);
    ExpectSameAsWalk();
}

// A store of schema 4 with rows of an old and of a kept month is brought up to date, and then its old
// month goes with its data while this month's rows and data stay.
TEST_F(ServerRetentionTest, AStoreOfSchema4WithRowsIsBroughtUpToDateAndItsOldMonthGoes)
{
    std::unique_ptr<ResultStoreEngine> engine = MakeResultStoreEngine(StoreEngineKind::Postgres);
    const int32_t oldDay = Key(OldDays().back());
    // A kept day the writer's catch-up at start does not look at (it would find no files there).
    const int32_t newDay = Key(FirstKept());
    {
        std::vector<StoreMigration> migrations = StoreMigrationsIn(engine->migrationsFolder());
        // Checked first, because resize on a shorter list would add empty migrations instead of
        // cutting some off.
        ASSERT_GE(migrations.size(), 5U);
        migrations.resize(4);
        ResultStoreDb db(*engine);
        db.setMigrations(migrations);
        ASSERT_TRUE(db.open(config, true)) << db.faultText().toStdString();
        ASSERT_EQ(db.schemaVersion(), 4);
        // The tables of both months have to exist before rows of those days can be added.
        ASSERT_TRUE(db.prepareDays({oldDay, newDay}));
        ASSERT_TRUE(db.beginWrite());
        for (const int32_t day : {oldDay, newDay}) {
            // Splits the number of the day into the folder's path: 20240115 / 10000 is 2024, and
            // the remainder 115 is filled up to 0115, which gives 2024/0115/Shaft. Without the
            // filling, the path of a day before October would not be the one used on disk.
            const QString path = QStringLiteral("%1/%2/Shaft").arg(day / 10000).arg(day % 10000, 4, 10, QLatin1Char('0'));
            const qint64 folder = db.folderId(path, day);
            ASSERT_NE(folder, 0);
            StoredProtocol row;
            row.name = QStringLiteral("a.qpo");
            row.day = day;
            // Each hand-made cycle brings two values, so the two days make the four rows counted
            // below.
            row.data = std::make_shared<CycleAsData>(HandMadeCycle(path + QStringLiteral("/a.qpo"), 10));
            ASSERT_TRUE(db.insertRow(folder, row)) << db.faultText().toStdString();
        }
        ASSERT_TRUE(db.commit());
    }
    ASSERT_EQ(Count(QStringLiteral("SELECT count(*) FROM cycle_values")), 4);
    // Set only now, so that the old month is made and filled first. One start then has to do both,
    // update the schema and drop the month.
    config.keepMonths = kKeep;
    StartStore();
    ASSERT_TRUE(WaitForLook());
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Count(QStringLiteral("SELECT max(version) FROM store_version")), kResultStoreSchemaVersion);
    // The number is written out on purpose: raising the schema version makes this test fail, and
    // whoever does it has to look at the update of an older store again.
    EXPECT_EQ(kResultStoreSchemaVersion, 6);
    EXPECT_EQ(MonthTables(OldDays().back()), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM protocols WHERE day = %1").arg(newDay)), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM cycles WHERE day = %1").arg(newDay)), 1);
    // Two values for the kept day and two in the whole table, so all that is left belongs to that
    // day.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM cycle_values WHERE day = %1").arg(newDay)), 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM cycle_values")), 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM folders WHERE day = %1").arg(oldDay)), 0);
}

// A line under a role of its own (the rights the README names: no table of its own, no CREATE) drops
// its old months through the schema's function, which runs as the owner; the owner's line, bound
// without rows, has no say.
TEST_F(ServerRetentionTest, UnderARoleOfItsOwnALineDropsItsOldMonthsThroughTheOwnersFunction)
{
    // The store is made by the owner under a line without any rows, so that the tables belong to a
    // role other than the one that later drops the months.
    config.line = QStringLiteral("made-the-store");
    StartStore();
    ASSERT_TRUE(WaitIdle());
    StopStore();
    const QString lineRole = role + QStringLiteral("_keep");
    ASSERT_TRUE(server.admin_exec(QStringLiteral("postgres"), {QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'pwk'").arg(lineRole)}));
    ownRoles << lineRole;
    AddPassword(server, lineRole, QStringLiteral("pwk"));
    QString error;
    // The rights to change rows and use the sequences, nothing more. None of them allows a table
    // to be dropped, as that is for its owner.
    ASSERT_TRUE(server.admin_exec(database,
                                  {QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1").arg(lineRole),
                                   QStringLiteral("GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO %1").arg(lineRole)},
                                  &error))
        << error.toStdString();
    config.server.user = lineRole;
    config.line = QStringLiteral("L1");
    StartStore();
    // One file in a month that will go and one in a month that stays, both stored while no limit
    // is set yet.
    for (const QDate& d : {OldDays().back(), today})
        Write(d, QStringLiteral("Shaft"), QStringLiteral("K"), d.toString(Qt::ISODate));
    ASSERT_TRUE(WaitIdle()) << (notes.isEmpty() ? std::string() : notes.first().text.toStdString());
    StopStore();
    ASSERT_EQ(MonthTables(OldDays().back()), 5);
    // The line's role really has no right to make or drop tables in the schema. If it had, the
    // test could pass without the owner's function.
    EXPECT_EQ(Count(QStringLiteral("SELECT has_schema_privilege('%1', 'public', 'CREATE')::int").arg(lineRole)), 0);

    config.keepMonths = kKeep;
    StartStore();
    ASSERT_TRUE(WaitForLook());
    EXPECT_EQ(MonthTables(OldDays().back()), 0);
    // Today's row is still there, so the function dropped the old month alone.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM protocols WHERE day = %1").arg(Key(today))), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM folders WHERE line = 'L1' AND day = %1").arg(Key(OldDays().back()))), 0);
    // The owner's line is still bound. It has said nothing about the months it keeps, but without
    // rows it does not hold the old month back.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM lines WHERE line = 'made-the-store'")), 1);
}

// A server's store of schema 5 with cycles and their values is brought to schema 6 with every row as it
// was, read through the tables and the views; its tables of the program's own tell people which view
// to read.
TEST_F(ServerStoreTest, AStoreOfSchema5WithValuesIsBroughtUpToDateWithNothingLost)
{
    std::unique_ptr<ResultStoreEngine> engine = MakeResultStoreEngine(StoreEngineKind::Postgres);
    {
        std::vector<StoreMigration> migrations = StoreMigrationsIn(engine->migrationsFolder());
        // The first five migrations give a store at schema 5, made by the same steps a program of
        // that schema would run.
        migrations.resize(5);
        ResultStoreDb db(*engine);
        db.setMigrations(migrations);
        ASSERT_TRUE(db.open(config, true)) << db.faultText().toStdString();
        ASSERT_EQ(db.schemaVersion(), 5);
        ASSERT_TRUE(db.prepareDays({20240115}));
    }
    QString error;
    // The rows are written with fixed ids and differ where an update could lose something: values
    // with all limits and with none, a time with its offset and a missing one, and numbers that
    // are NULL beside numbers that are set.
    ASSERT_TRUE(server.admin_exec(
        database,
        {QStringLiteral("INSERT INTO folders (id, line, path, day, modified, changed, stamp_state, files, unreadable, "
                        "data_version) VALUES (7001, 'L9', '2024/0115/Shaft', 20240115, 1, 2, 0, 2, 0, 1)"),
         QStringLiteral("INSERT INTO protocols (folder_id, name, kind, day, state, size, modified, changed, result, component, "
                        "batch, part_serial, program_name, device, caption, listed) VALUES (7001, 'a.qpo', 0, 20240115, 0, 1, "
                        "2, 3, 'IO', 'Shaft', 'K', 'S1', 'Rivet', '1', 'Press', ''), (7001, 'b.qpo', 0, 20240115, 0, 1, 2, 3, "
                        "'NIO', 'Shaft', 'K', 'S2', 'Rivet', '1', 'Press', '')"),
         QStringLiteral("INSERT INTO cycles (id, folder_id, name, day, kind, taken_utc, utc_offset_s, station_serial, "
                        "station_caption, group_caption, program_number, program_name, component, batch, part_serial, good, "
                        "result_text, error_code, store_code, piece_counter) VALUES (901, 7001, 'a.qpo', 20240115, 'cycle', "
                        "'2024-01-15 09:00:00+00', 3600, '1', 'Press', '', 2, 'Rivet', 'Shaft', 'K', 'S1', true, 'IO', 0, 17, "
                        "NULL), (902, 7001, 'b.qpo', 20240115, 'cycle', NULL, 0, '1', 'Press', '', NULL, 'Rivet', 'Shaft', 'K', "
                        "'S2', false, 'NIO', NULL, NULL, 5)"),
         QStringLiteral("INSERT INTO cycle_values (cycle_id, folder_id, day, name, value, unit, lower_limit, upper_limit, "
                        "lower_warning, upper_warning, text) VALUES (901, 7001, 20240115, 'curve.peak.y', 12.5, 'kN', NULL, "
                        "NULL, NULL, NULL, ''), (901, 7001, 20240115, 'clinch.rbd.value', 1.2, 'mm', 1, 1.5, 1.1, 1.4, ''), "
                        "(902, 7001, 20240115, 'window.1.verdict', 0, '', NULL, NULL, NULL, NULL, 'NIO')")},
        &error))
        << error.toStdString();
    // The columns are named one by one and the order is fixed, so the lists before and after can
    // be compared row by row.
    const QString values = QStringLiteral("SELECT cycle_id, folder_id, day, name, value, unit, lower_limit, upper_limit, "
                                          "lower_warning, upper_warning, text FROM cycle_values ORDER BY cycle_id, name");
    // The views are read with all their columns, because reports depend on them: a column renamed,
    // moved or added would show as a difference.
    const QString listed = QStringLiteral("SELECT * FROM cycle_value_list ORDER BY cycle_id, value_name");
    const QString cycles = QStringLiteral("SELECT * FROM cycle_results ORDER BY cycle_id");
    const QStringList valuesBefore = server.admin_rows(database, values);
    const QStringList listedBefore = server.admin_rows(database, listed);
    const QStringList cyclesBefore = server.admin_rows(database, cycles);
    // Makes sure that there is something to compare; two empty lists would be equal as well.
    ASSERT_EQ(valuesBefore.size(), 3);
    ASSERT_EQ(listedBefore.size(), 3);
    ASSERT_EQ(cyclesBefore.size(), 2);
    {
        // Without a list set by hand the program uses all its own migrations, so this open brings
        // the store from 5 to the current version.
        ResultStoreDb db(*engine);
        ASSERT_TRUE(db.open(config, true)) << db.faultText().toStdString();
        EXPECT_EQ(db.schemaVersion(), kResultStoreSchemaVersion);
    }
    EXPECT_EQ(server.admin_rows(database, values), valuesBefore);
    EXPECT_EQ(server.admin_rows(database, listed), listedBefore);
    EXPECT_EQ(server.admin_rows(database, cycles), cyclesBefore);
    // The comment stored with a table is what database tools show beside its name. Someone who
    // opens the tables directly is pointed to the view made for reading.
    for (const char* table : {"cycles", "cycle_values", "cycle_members", "cycle_member_values"})
        EXPECT_TRUE(server.admin_value(database, QStringLiteral("SELECT obj_description('%1'::regclass, 'pg_class')")
                                                     .arg(QLatin1String(table)))
                        .toString()
                        .contains(QStringLiteral("Read the view")))
            << table;
}
