// The store when it cannot be written, with the real SQLite: a full disk, a store that cannot be
// written, another program holding it, the store file deleted, cut short or filled with random bytes,
// the program killed with -9 while a batch waits, and the writer far behind 32 stations at their full
// rate. In each case the protocol files are written as ever, nothing waits on the database, the user is
// told once, and the store catches up from the files (or is made anew and built from them).

#include "ProtocolFixtures.h"
#include "StoreFixture.h"
#include "common/NotAFile.h"
#include "common/TestSupport.h"
#include "cycledata/modMeasureProtocol.h"
#include "platform/PlatformFiles.h"
#include "resultstore/ResultStoreFileGuard.h"
#include "toolbox/modFile.h"
#include "resultstore/ResultStoreDb.h"
#include "resultstore/modResultStore.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <atomic>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tormelle;
using namespace tormelle::test;

namespace {

int NotesOf(const QList<StoreNote>& notes, int32_t code)
{
    int n = 0;
    for (const StoreNote& note : notes)
        n += note.code == code ? 1 : 0;
    return n;
}

/// Makes a file such that nobody may write it, not even the system's administrator (the immutable flag
/// where the file system has one and the process may set it; otherwise its write permissions); false
/// when neither takes effect.
bool SetUnwritable(const QString& path, bool unwritable)
{
    const QByteArray name = QFile::encodeName(path);
    if (geteuid() != 0)
        return chmod(name.constData(), unwritable ? 0444 : 0644) == 0;
    const int fd = ::open(name.constData(), O_RDONLY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = unwritable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

}  // namespace

TEST_F(StoreTest, AFullDiskIsToldOnceTheFilesAreWrittenAndTheStoreCatchesUpWhenThereIsRoomAgain)
{
    StartStore();
    ASSERT_TRUE(WaitIdle());
    ResultStoreWriter* w = ResultStore::instance().writer();
    // No page more than the store has: SQLite's "database or disk is full" at the next page it needs.
    w->setMaxPages(1);
    int written = 0;
    for (int i = 0; i < 400; ++i)
        written += Write(today, QStringLiteral("Shaft"), QStringLiteral("K"), QString::number(i)).isEmpty() ? 0 : 1;
    EXPECT_EQ(written, 400) << "every protocol file is written";
    ASSERT_TRUE(WaitFor([&] { return NotesOf(notes, kMessageStoreOutage) > 0; }));
    EXPECT_EQ(w->fault(), StoreFault::Full);
    // More cycles during the outage: no second word.
    for (int i = 400; i < 420; ++i)
        Write(today, QStringLiteral("Shaft"), QStringLiteral("K"), QString::number(i));
    WaitFor([] { return false; }, 500);
    EXPECT_EQ(NotesOf(notes, kMessageStoreOutage), 1);
    EXPECT_TRUE(notes.first().text.contains(QStringLiteral("the disk is full"))) << notes.first().text.toStdString();

    w->setMaxPages(0);
    ASSERT_TRUE(WaitFor([&] { return NotesOf(notes, kMessageStoreRecovered) == 1; }));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(StoredRows(), 420);
    ExpectSameAsWalk();
}

// A day folder that cannot be made (a file stands in its place, a disk that takes no file): the cycle's
// protocol is kept, and the store gets its row once the file is written, as for any file written.
TEST_F(StoreTest, AProtocolKeptWhileItsFolderTookNoFileGetsItsRowOnceItIsWritten)
{
    DropKeptProtocolFiles();
    StartStore();
    ASSERT_TRUE(WaitIdle());
    ASSERT_FALSE(Write(today, QStringLiteral("Shaft"), QStringLiteral("K"), QStringLiteral("0")).isEmpty());
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(StoredRows(), 1);
    const QDate day = today.addDays(-1);
    const QString dayFolder = root + QLatin1Char('/') + day.toString(QStringLiteral("yyyy/MMdd"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(dayFolder).absolutePath()));
    ASSERT_TRUE(QFile(dayFolder).open(QIODevice::WriteOnly));
    const QString path = dayFolder + QStringLiteral("/Shaft/K~0@12345678.qpo");
    const ProtocolWriteOutcome outcome =
        fkt_MeasureWriteOrKeepMeasDataFile(0, 0, path, QStringLiteral("16.03.2024 10:00:00"), 0);
    ASSERT_TRUE(outcome.kept);
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(StoredRows(), 1);
    ASSERT_TRUE(QFile::remove(dayFolder));
    EXPECT_EQ(WriteKeptProtocolFiles(), 1);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(StoredRows(), 2);
    ExpectSameAsWalk();
}

TEST_F(StoreTest, AStoreThatCannotBeWrittenIsToldOnceAndCaughtUpOnceItCanBeWrittenAgain)
{
    StartStore();
    ASSERT_TRUE(WaitIdle());
    Write(today, QStringLiteral("Shaft"), QStringLiteral("K"), QStringLiteral("0"));
    ASSERT_TRUE(WaitIdle());
    const QStringList files = {config.databasePath, config.databasePath + QStringLiteral("-wal")};
    for (const QString& f : files)
        if (!SetUnwritable(f, true))
            GTEST_SKIP() << "this system lets this process make no file unwritable";
    for (int i = 1; i < 50; ++i)
        EXPECT_FALSE(Write(today, QStringLiteral("Shaft"), QStringLiteral("K"), QString::number(i)).isEmpty());
    const bool told = WaitFor([&] { return NotesOf(notes, kMessageStoreOutage) > 0; });
    for (const QString& f : files)
        SetUnwritable(f, false);
    ASSERT_TRUE(told);
    EXPECT_EQ(NotesOf(notes, kMessageStoreOutage), 1);
    // Said as it is: it cannot be written (it was "the system failed to read or write it").
    EXPECT_EQ(notes.first().text, TextWith(9910, QDir::toNativeSeparators(config.databasePath), fkt_SystemGetText(9902)));
    ASSERT_TRUE(WaitFor([&] { return NotesOf(notes, kMessageStoreRecovered) == 1; }));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(StoredRows(), 50);
    ExpectSameAsWalk();
}

TEST_F(StoreTest, AStoreHeldByASecondInstanceKeepsNothingWaitingAndCatchesUpWhenReleased)
{
    StartStore();
    ASSERT_TRUE(WaitIdle());
    QProcess holder;
    holder.start(QStringLiteral(RESULT_STORE_TOOL), {QStringLiteral("hold"), config.databasePath});
    ASSERT_TRUE(holder.waitForStarted());
    ASSERT_TRUE(WaitFor([&] { return holder.canReadLine() || holder.waitForReadyRead(50); }));
    ASSERT_EQ(holder.readLine().trimmed(), QByteArray("held"));
    for (int i = 0; i < 100; ++i)
        EXPECT_FALSE(Write(today, QStringLiteral("Shaft"), QStringLiteral("K"), QString::number(i)).isEmpty());
    ASSERT_TRUE(WaitFor([&] { return NotesOf(notes, kMessageStoreOutage) > 0; }));
    EXPECT_EQ(ResultStore::instance().writer()->fault(), StoreFault::Busy);
    EXPECT_TRUE(notes.first().text.contains(QStringLiteral("another program holds it")));
    // The search does not wait for the holder either: it walks.
    const SearchOutcome during = Search(true);
    EXPECT_EQ(during.hits, 100);
    holder.write("\n");
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(30000));
    ASSERT_TRUE(WaitFor([&] { return NotesOf(notes, kMessageStoreRecovered) == 1; }));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(NotesOf(notes, kMessageStoreOutage), 1);
    EXPECT_EQ(StoredRows(), 100);
    ExpectSameAsWalk();
}

// What stands at the name of a file the database opens beside a healthy store (its journal, its log,
// the log's index) instead of a regular file: a pipe there held the writer, the program's end and every
// search for good. It is never opened: the store has an outage, told once with the file's name and what
// stands there; the protocol files are written, the search walks them, the end ends; and once the thing
// is gone the store catches up from the files.
TEST_F(StoreTest, WhatStandsBesideAHealthyStoreNeverHoldsTheWriterTheSearchOrTheEndAndIsNamed)
{
    intTextOffset() = kTextOffsetEnglish;
    StartStore();
    Write(today, QStringLiteral("Shaft"), QStringLiteral("K"), QStringLiteral("first"));
    ASSERT_TRUE(WaitIdle());
    StopStore();
#ifdef Q_OS_WIN
    GTEST_SKIP() << "no pipe stands at a file's name here";
#endif
    EXPECT_TRUE(StoreFileGuardInPlace()) << "the first store opened puts the guard in place";
    int rows = 1;
    for (const QString& suffix : {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        for (const NotAFileCase& c : MadeFileCases()) {
            SCOPED_TRACE(suffix.toStdString() + ": " + c.what);
            notes.clear();
            const QString side = config.databasePath + suffix;
            {
                const NotAFile thing(side, c.kind);
                ASSERT_TRUE(thing.made());
                StartStore();
                for (int i = 0; i < 5; ++i)
                    EXPECT_FALSE(Write(today, QStringLiteral("Shaft"), QStringLiteral("K"),
                                       QStringLiteral("%1-%2").arg(rows + i)).isEmpty());
                rows += 5;
                ASSERT_TRUE(WaitFor([&] { return NotesOf(notes, kMessageStoreOutage) > 0; }));
                EXPECT_EQ(ResultStore::instance().writer()->fault(), StoreFault::SideFile);
                EXPECT_TRUE(notes.first().text.contains(TextWith(9822, QDir::toNativeSeparators(side),
                                                                 fkt_FileOpenProblemText(c.problem))))
                    << notes.first().text.toStdString();
                EXPECT_EQ(Search(true).hits, rows) << "the search walks the files";
                WaitFor([] { return false; }, 300);
                EXPECT_EQ(NotesOf(notes, kMessageStoreOutage), 1) << "told once";
                StopStore();
                EXPECT_FALSE(thing.readerWaited());
                EXPECT_EQ(PlatformMadeFileProblem(side), c.problem) << "left as it stands";
            }
            StartStore();
            ASSERT_TRUE(WaitIdle());
            EXPECT_EQ(StoredRows(), rows);
            StopStore();
        }
    }
    // A pipe put beside the store while it runs: the writer goes on, a search (which opens a
    // connection of its own) and the end never wait on it.
    StartStore();
    ASSERT_TRUE(WaitIdle());
    {
        const NotAFile thing(config.databasePath + QStringLiteral("-journal"), NotAFileKind::Fifo);
        ASSERT_TRUE(thing.made());
        for (int i = 0; i < 5; ++i)
            Write(today, QStringLiteral("Shaft"), QStringLiteral("K"), QStringLiteral("late-%1").arg(i));
        rows += 5;
        EXPECT_EQ(Search(true).hits, rows);
        StopStore();
        EXPECT_FALSE(thing.readerWaited());
    }
    StartStore();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(StoredRows(), rows);
}

TEST_F(StoreTest, AStoreFileDeletedWhileRunningIsMadeAnewAndBuiltFromTheFiles)
{
    Write(QDate(2024, 3, 15), QStringLiteral("Shaft"), QStringLiteral("K"), QStringLiteral("old"));
    StartStore();
    ASSERT_TRUE(Build());
    ASSERT_TRUE(WaitIdle());
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(config.databasePath + suffix);
    for (int i = 0; i < 5; ++i)
        Write(today, QStringLiteral("Shaft"), QStringLiteral("K"), QString::number(i));
    ASSERT_TRUE(WaitFor([&] { return NotesOf(notes, kMessageStoreMadeAnew) == 1; }));
    EXPECT_TRUE(notes.first().text.contains(QStringLiteral("was taken away")));
    ASSERT_TRUE(WaitFor([] {
        ResultStoreBuild* b = ResultStore::instance().build();
        return b && !b->running() && b->progress().done;
    }));
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(QFile::exists(config.databasePath));
    EXPECT_EQ(StoredRows(), 6);
    ExpectSameAsWalk();
}

TEST_F(StoreTest, ADamagedStoreFileIsKeptAsACopyNamedToTheUserAndBuiltAnew)
{
    struct Damage {
        const char* name;
        std::function<void(QFile&)> apply;
    };
    const Damage damages[] = {
        {"cut short", [](QFile& f) { f.resize(f.size() / 2); }},
        {"random bytes",
         [](QFile& f) {
             const qint64 size = f.size();
             QByteArray bytes(static_cast<int>(size), '\0');
             for (char& c : bytes)
                 c = static_cast<char>(QRandomGenerator::global()->bounded(256));
             f.open(QIODevice::WriteOnly);
             f.write(bytes);
             f.close();
         }},
    };
    for (int i = 0; i < 40; ++i)
        Write(QDate(2024, 3, 15), QStringLiteral("Shaft"), QStringLiteral("K"), QString::number(i));
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        notes.clear();
        StartStore();
        ASSERT_TRUE(Build());
        ASSERT_TRUE(WaitIdle());
        StopStore();
        QFile f(config.databasePath);
        d.apply(f);
        StartStore();
        ASSERT_TRUE(WaitFor([&] { return NotesOf(notes, kMessageStoreMadeAnew) == 1; }));
        const QStringList copies = QDir(root).entryList({QStringLiteral("ResultStore.sqlite.damaged-*")}, QDir::Files);
        ASSERT_FALSE(copies.isEmpty());
        bool named = false;
        for (const QString& c : copies)
            named = named || notes.first().text.contains(c);
        EXPECT_TRUE(named) << notes.first().text.toStdString();
        ASSERT_TRUE(WaitFor([] {
            ResultStoreBuild* b = ResultStore::instance().build();
            return b && !b->running() && b->progress().done;
        }));
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(StoredRows(), 40);
        ExpectSameAsWalk();
        StopStore();
        for (const QString& c : copies)
            QFile::remove(root + QLatin1Char('/') + c);
    }
}

TEST_F(StoreTest, AStoreBeingMadeOrWrittenByAnotherConnectionIsNeverTakenForDamaged)
{
    // While one connection makes a new store (its first pages go to the log beside the file, which
    // does not exist before them), others open it: the writer, the build and the search do so at once
    // when the program starts. A store whose file is whole is never taken for a damaged one, which
    // would put it aside and begin anew.
    const std::unique_ptr<ResultStoreEngine> engine = MakeResultStoreEngine(StoreEngineKind::Sqlite);
    int damaged = 0;
    int opens = 0;
    for (int round = 0; round < 150; ++round) {
        ResultStoreConfig c = config;
        c.databasePath = dir.path() + QStringLiteral("/made-%1.sqlite").arg(round);
        std::atomic<bool> made{false};
        std::thread maker([&] {
            ResultStoreDb db(*engine);
            EXPECT_TRUE(db.open(c, true)) << StoreFaultText(db.fault()).toStdString();
            db.close();
            made = true;
        });
        while (!made) {
            if (!QFile::exists(c.databasePath)) {
                std::this_thread::yield();
                continue;
            }
            ResultStoreDb db(*engine);
            db.open(c, false);
            ++opens;
            damaged += db.fault() == StoreFault::Damaged ? 1 : 0;
            db.close();
        }
        maker.join();
    }
    EXPECT_EQ(damaged, 0) << "of " << opens << " opens";
}

TEST_F(StoreTest, AStoreOfANewerProgramIsLeftAloneAndTheSearchWalks)
{
    StartStore();
    ASSERT_TRUE(WaitIdle());
    StopStore();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("newer"));
        db.setDatabaseName(config.databasePath);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE store_version SET version = 99")));
        // The newer program's store keeps the journal of its own choice.
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA journal_mode=DELETE")));
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("newer"));
    const QByteArray before = test::readFile(config.databasePath);
    StartStore();
    Write(today, QStringLiteral("Shaft"), QStringLiteral("K"), QStringLiteral("1"));
    ASSERT_TRUE(WaitFor([&] { return NotesOf(notes, kMessageStoreOutage) == 1; }));
    EXPECT_TRUE(notes.first().text.contains(QStringLiteral("newer version"))) << notes.first().text.toStdString();
    const SearchOutcome s = Search(true);
    EXPECT_EQ(s.hits, 1);
    EXPECT_EQ(s.storeFolders, 0);
    StopStore();
    // Untouched: neither its journal switched to this program's (which a newer program may not read
    // as it expects) nor a byte of it changed.
    EXPECT_TRUE(test::readFile(config.databasePath) == before) << "a byte of the newer store changed";
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("newer"));
        db.setDatabaseName(config.databasePath);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next());
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("delete"));
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("newer"));
}

// An SQLite file of other tables in the store's place (another program's database given its name) is
// kept as a copy under a name of its own, named to the user, and the store is made anew and built
// from the files, as for a damaged one; the next start finds the store (it was told at every start as
// "a database error" and never made).
TEST_F(StoreTest, AnotherProgramsDatabaseInTheStoresPlaceIsKeptAsACopyAndTheStoreMadeAnew)
{
    Write(QDate(2024, 3, 15), QStringLiteral("Shaft"), QStringLiteral("K"), QStringLiteral("old"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        db.setDatabaseName(config.databasePath);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE parts (id INTEGER PRIMARY KEY, name TEXT)")));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO parts (name) VALUES ('bearing')")));
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
    const QByteArray foreign = test::readFile(config.databasePath);
    StartStore();
    ASSERT_TRUE(WaitFor([&] { return NotesOf(notes, kMessageStoreMadeAnew) == 1; }));
    const QStringList copies = QDir(root).entryList({QStringLiteral("ResultStore.sqlite.*")}, QDir::Files);
    ASSERT_EQ(copies.size(), 1) << copies.join(QLatin1Char(' ')).toStdString();
    const QString copy = root + QLatin1Char('/') + copies[0];
    EXPECT_TRUE(test::readFile(copy) == foreign) << "kept as it was";
    EXPECT_EQ(notes.first().text, TextWith(9946, QDir::toNativeSeparators(config.databasePath), QDir::toNativeSeparators(copy)));
    ASSERT_TRUE(WaitFor([] {
        ResultStoreBuild* b = ResultStore::instance().build();
        return b && !b->running() && b->progress().done;
    }));
    Write(today, QStringLiteral("Shaft"), QStringLiteral("K"), QStringLiteral("1"));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(StoredRows(), 2);
    ExpectSameAsWalk();
    StopStore();
    notes.clear();
    StartStore();
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(notes.isEmpty());
}

namespace {

/// What stands at the store's name in each case, and the words that name it.
struct InPlaceCase {
    const char* what;
    std::optional<NotAFileKind> kind;  ///< none: the store deleted
    int text;                          ///< the fault's words (0: none, the store is made anew at once)
};

const InPlaceCase kInPlaceCases[] = {
    {"deleted", std::nullopt, 0},
    {"a folder", NotAFileKind::Folder, 9942},
    {"a pipe", NotAFileKind::Fifo, 9943},
    {"a link loop", NotAFileKind::LinkLoop, 9944},
};

}  // namespace

// While the line measures (a file every few milliseconds, so the writer always has a batch), the store
// deleted is made anew at once, and a folder, a pipe or a link loop put in its place is told with what
// stands there, never opened; once the place is free again the store comes back, made anew and built
// from the files (it was noticed only at the next start, and with the thing left there never came
// back).
TEST_F(StoreTest, AStoreTakenAwayOrReplacedWhileMeasuringIsNoticedAtOnceAndComesBackOnceThePlaceIsFree)
{
    for (const InPlaceCase& c : kInPlaceCases) {
        SCOPED_TRACE(c.what);
        notes.clear();
        StartStore();
        ASSERT_TRUE(WaitIdle());
        int written = 0;
        const auto measuring = [&](const std::function<bool()>& until) {
            return WaitFor([&] {
                Write(today, QStringLiteral("Shaft"), QString::fromLatin1(c.what).left(1),
                      QString::number(written++));
                return until();
            });
        };
        ASSERT_TRUE(measuring([&] { return ResultStore::instance().writer()->rowsStored() > 0; }));
        std::optional<NotAFile> thing;
        if (!c.kind) {
            for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
                QFile::remove(config.databasePath + suffix);
        } else {
            // Put in the file's place at once (the file is taken away with it).
            thing.emplace(config.databasePath, *c.kind);
            ASSERT_TRUE(thing->made());
            ASSERT_TRUE(measuring([&] { return NotesOf(notes, kMessageStoreOutage) == 1; }));
            EXPECT_EQ(notes.first().text,
                      TextWith(9910, QDir::toNativeSeparators(config.databasePath), fkt_SystemGetText(c.text)));
            // The search walks meanwhile, and nothing waits on the thing.
            EXPECT_GT(Search(true).hits, 0);
            EXPECT_FALSE(thing->readerWaited());
            thing.reset();
        }
        ASSERT_TRUE(measuring([&] { return NotesOf(notes, kMessageStoreMadeAnew) == 1; }));
        EXPECT_EQ(notes.last().text, TextWith(9913, QDir::toNativeSeparators(config.databasePath)));
        ASSERT_TRUE(WaitFor([] {
            ResultStoreBuild* b = ResultStore::instance().build();
            return b && !b->running() && b->progress().done;
        }));
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(PlatformFileProblem(config.databasePath), FileOpenProblem::None);
        ExpectSameAsWalk();
        StopStore();
    }
}

// A folder, a pipe or a link loop in the store's place at the start: told with what stands there (it
// was "the system failed to read or write it"), never opened, the search walks; once the place is
// free the store is made and catches up.
TEST_F(StoreTest, AThingInTheStoresPlaceAtTheStartIsNamedAndTheStoreIsMadeOnceThePlaceIsFree)
{
    for (const InPlaceCase& c : kInPlaceCases) {
        if (!c.kind)
            continue;
        SCOPED_TRACE(c.what);
        notes.clear();
        std::optional<NotAFile> thing(std::in_place, config.databasePath, *c.kind);
        ASSERT_TRUE(thing->made());
        Write(today, QStringLiteral("Shaft"), QString::fromLatin1(c.what).left(1), QStringLiteral("1"));
        StartStore();
        ASSERT_TRUE(WaitFor([&] { return NotesOf(notes, kMessageStoreOutage) == 1; }));
        EXPECT_EQ(notes.first().text,
                  TextWith(9910, QDir::toNativeSeparators(config.databasePath), fkt_SystemGetText(c.text)));
        EXPECT_GT(Search(true).hits, 0);
        EXPECT_FALSE(thing->readerWaited());
        thing.reset();
        ASSERT_TRUE(WaitFor([&] { return NotesOf(notes, kMessageStoreRecovered) == 1; }));
        ASSERT_TRUE(WaitIdle());
        ExpectSameAsWalk();
        StopStore();
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(config.databasePath + suffix);
    }
}

TEST_F(StoreTest, TheProgramKilledWhileABatchWaitsLosesNoRowTheNextStartCatchesUp)
{
    QProcess writer;
    writer.start(QStringLiteral(RESULT_STORE_TOOL), {QStringLiteral("write"), root, QStringLiteral("300")});
    ASSERT_TRUE(writer.waitForStarted());
    int written = 0;
    bool stored = false;
    // Killed once some rows are stored and more files were written after them (a batch waits).
    ASSERT_TRUE(WaitFor([&] {
        writer.waitForReadyRead(20);
        while (writer.canReadLine()) {
            const QByteArray line = writer.readLine().trimmed();
            if (line.startsWith("written "))
                written = line.mid(8).toInt();
            if (line.startsWith("stored "))
                stored = true;
        }
        return stored && written > 80;
    }));
    writer.kill();
    ASSERT_TRUE(writer.waitForFinished(30000));
    const int files = static_cast<int>(QDir(root + QLatin1Char('/') + today.toString(QStringLiteral("yyyy/MMdd/K")))
                                           .entryList({QStringLiteral("*.qpo")}, QDir::Files)
                                           .size());
    ASSERT_GE(files, written);
    EXPECT_LT(StoredRows(), files) << "the kill came while rows waited for their batch";
    StartStore();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(StoredRows(), files);
    ExpectSameAsWalk();
}

TEST_F(StoreTest, ThirtyTwoStationsAtFullRateNeverWaitOnASlowStoreWhichCatchesUpFromTheFiles)
{
    StartStore();
    ASSERT_TRUE(WaitIdle());
    ResultStoreWriter* w = ResultStore::instance().writer();
    // Every batch takes two seconds to write: far slower than the files come.
    w->setThrottleMs(2000);
    constexpr int kStations = 32;
    constexpr int kCycles = 50;
    int written = 0;
    for (int cycle = 0; cycle < kCycles; ++cycle)
        for (int s = 0; s < kStations; ++s)
            written += Write(today, QStringLiteral("C%1").arg(s % 4), QStringLiteral("K"),
                             QStringLiteral("%1-%2").arg(s).arg(cycle), QStringLiteral("IO"),
                             QStringLiteral("%1").arg(30000001 + s))
                               .isEmpty()
                           ? 0
                           : 1;
    EXPECT_EQ(written, kStations * kCycles);
    w->setThrottleMs(0);
    ASSERT_TRUE(WaitIdle(120000));
    EXPECT_EQ(StoredRows(), kStations * kCycles);
    EXPECT_EQ(w->fault(), StoreFault::None);
    ExpectSameAsWalk();
}

TEST_F(StoreTest, WhatTheStoreTellsIsANoticeThatWaitsOnNobody)
{
    // As the program wires it: a notice of the window services, which is a measurement message while
    // measurement mode runs and a box that is not modal otherwise.
    setResultStoreNotifier({});
    RecordingUiServices& ui = installRecordingUiServices();
    StartStore();
    ASSERT_TRUE(WaitIdle());
    QProcess holder;
    holder.start(QStringLiteral(RESULT_STORE_TOOL), {QStringLiteral("hold"), config.databasePath});
    ASSERT_TRUE(holder.waitForStarted());
    ASSERT_TRUE(WaitFor([&] { return holder.canReadLine() || holder.waitForReadyRead(50); }));
    for (int i = 0; i < 20; ++i)
        Write(today, QStringLiteral("Shaft"), QStringLiteral("K"), QString::number(i));
    ASSERT_TRUE(WaitFor([&] { return !ui.notices.isEmpty(); }));
    holder.write("\n");
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(30000));
    ASSERT_TRUE(WaitFor([&] { return ui.notices.size() == 2; }));
    EXPECT_EQ(ui.notices[0].code, kMessageStoreOutage);
    EXPECT_EQ(ui.notices[0].caption, fkt_SystemGetText(9914));
    EXPECT_EQ(ui.notices[0].style, vbExclamation);
    EXPECT_EQ(ui.notices[1].code, kMessageStoreRecovered);
    EXPECT_TRUE(ui.boxes.isEmpty()) << "no box that waits on somebody";
    setUiServices(nullptr);
}
