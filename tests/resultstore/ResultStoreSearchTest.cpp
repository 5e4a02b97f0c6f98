// The results store beside the protocol files: every protocol the program writes gets its row; the
// protocol search answers from the store with the same rows, order and columns as the walk over the
// files gives, for every criterion, also after files were added, deleted and replaced by hand; values
// with quotes, percent signs and SQL words are stored and found as they are; days the store does not
// cover are walked.

#include "ProtocolFixtures.h"
#include "StoreFixture.h"
#include "protocols/modProtocolSearch.h"
#include "resultstore/ProtocolListedValues.h"
#include "resultstore/ResultStoreSearch.h"
#include "resultstore/modResultStore.h"
#include "records/AppSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tormelle;
using namespace tormelle::test;

namespace {

QByteArray Basic(const QByteArray& result, const QByteArray& component, const QByteArray& batch, const QByteArray& index)
{
    return CycleProtocolText({{"Time", "15.03.2024 10:00:00"},
                              {"Component", component},
                              {"Batch", batch},
                              {"Index", index},
                              {"Device", "12345678"},
                              {"Caption", "Press 1"},
                              {"ProgramNo", "2"},
                              {"ProgramName", "Rivet"},
                              {"GroupCaption", "Left"},
                              {"Result", result},
                              {"Remark", "note"}});
}

/// Puts bytes in place of a file as a copy does: written beside it and renamed over it.
void ReplaceByHand(const QString& path, const QByteArray& bytes)
{
    const QString temp = path + QStringLiteral(".part");
    QFile f(temp);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    ASSERT_EQ(::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()), 0);
}

}  // namespace

TEST_F(StoreTest, EveryProtocolWrittenGetsItsRowAndTheSearchAnswersFromTheStoreWithoutOpeningAFile)
{
    StartStore();
    ASSERT_TRUE(WaitIdle());
    for (int i = 0; i < 6; ++i)
        ASSERT_FALSE(Write(today, i % 2 ? QStringLiteral("Shaft") : QStringLiteral("Bearing"), QStringLiteral("K1"),
                           QString::number(100 + i), i == 3 ? QStringLiteral("NIO") : QStringLiteral("IO"))
                         .isEmpty());
    ASSERT_FALSE(WriteGroup(today, QStringLiteral("G1~7"), QStringLiteral("IO"), QStringLiteral("7")).isEmpty());
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(StoredRows(), 7);

    const SearchOutcome store = Search(true);
    EXPECT_EQ(store.hits, 6);
    EXPECT_EQ(store.opened, 0) << "the store answered: no file was opened";
    EXPECT_EQ(store.storeFolders, 3);
    ExpectSameAsWalk();
    ExpectSameAsWalk({}, true);
    SearchCriteria one;
    one.serial = QStringLiteral("103");
    ExpectSameAsWalk(one);
    EXPECT_EQ(Search(true, one).hits, 1);
    EXPECT_TRUE(notes.isEmpty());
}

TEST_F(StoreTest, RowsEqualTheWalkForEveryCriterionAndValue)
{
    // Values that a statement's text would break on: they go in and out as bound values.
    const QStringList batches = {QStringLiteral("K07"), QStringLiteral("100%_x"), QStringLiteral("O'Brien \"x\""),
                                 QStringLiteral("'; DROP TABLE protocols; --"), QStringLiteral("k07"),
                                 QStringLiteral("Müller")};
    const QStringList components = {QStringLiteral("Bearing"), QStringLiteral("bearing2"), QStringLiteral("Shaft")};
    const QDate days[] = {QDate(2024, 3, 14), QDate(2024, 3, 15), QDate(2023, 12, 31)};
    int n = 0;
    for (const QDate& day : days)
        for (const QString& component : components)
            for (const QString& batch : batches) {
                ++n;
                const QString serial = n % 5 == 0 ? QStringLiteral("SELECT * FROM protocols") : QString::number(1000 + n);
                Write(day, component, QString(batch).replace(QLatin1Char('/'), QLatin1Char('_')), serial,
                      n % 4 == 0 ? QStringLiteral("NIO") : n % 7 == 0 ? QStringLiteral("IOW") : QStringLiteral("IO"),
                      n % 3 == 0 ? QStringLiteral("87654321") : QStringLiteral("12345678"));
            }
    // A file that holds no protocol head, one of another kind in the same folder, one not in a leaf.
    WriteTreeFile(root, QStringLiteral("2024/0315/Shaft/garbage.qpo"), "no head at all");
    WriteTreeFile(root, QStringLiteral("2024/0315/Shaft/x.QPO"), Basic("NIO", "Shaft", "K07", "upper"));
    WriteTreeFile(root, QStringLiteral("2024/0315/loose.qpo"), Basic("IO", "x", "K07", "loose"));
    MakeTreeFolder(root, QStringLiteral("2024/0315/Shaft/folder.qpo"));
    ASSERT_FALSE(WriteGroup(QDate(2024, 3, 15), QStringLiteral("G~1"), QStringLiteral("NIO"), QStringLiteral("1")).isEmpty());
    ASSERT_FALSE(WriteGroup(QDate(2024, 3, 14), QStringLiteral("G~2"), QStringLiteral("IO"), QStringLiteral("2")).isEmpty());

    StartStore();
    ASSERT_TRUE(Build());
    ASSERT_TRUE(WaitIdle());

    const auto with = [](auto&& set) {
        SearchCriteria c;
        set(c);
        return c;
    };
    const std::vector<SearchCriteria> table = {
        {},
        with([](SearchCriteria& c) { c.result = 0; }),
        with([](SearchCriteria& c) { c.result = 1; }),
        with([](SearchCriteria& c) { c.charge = QStringLiteral("K07"); }),
        with([](SearchCriteria& c) { c.charge = QStringLiteral("k0*"); }),
        with([](SearchCriteria& c) { c.charge = QStringLiteral("100%_x"); }),
        with([](SearchCriteria& c) { c.charge = QStringLiteral("100%*"); }),
        with([](SearchCriteria& c) { c.charge = QStringLiteral("O'Brien \"x\""); }),
        with([](SearchCriteria& c) { c.charge = QStringLiteral("'; DROP TABLE protocols; --"); }),
        with([](SearchCriteria& c) { c.charge = QStringLiteral("MÜLLER"); }),
        with([](SearchCriteria& c) { c.charge = QStringLiteral("m*r"); }),
        with([](SearchCriteria& c) { c.serial = QStringLiteral("1005"); }),
        with([](SearchCriteria& c) { c.serial = QStringLiteral("10#5"); }),
        with([](SearchCriteria& c) { c.serial = QStringLiteral("select * from protocols"); }),
        with([](SearchCriteria& c) { c.serial = QStringLiteral("10[0-1]*"); }),
        with([](SearchCriteria& c) { c.component = QStringLiteral("BEARING"); }),
        with([](SearchCriteria& c) { c.component = QStringLiteral("bear*"); }),
        with([](SearchCriteria& c) { c.station = QStringLiteral("87654321"); c.stationKind = 1; }),
        with([](SearchCriteria& c) { c.station = QStringLiteral("Press*"); }),
        with([](SearchCriteria& c) { c.station = QStringLiteral("Left"); c.stationKind = 2; }),
        with([](SearchCriteria& c) { c.programName = QStringLiteral("RIVET"); }),
        with([](SearchCriteria& c) { c.programNo = QStringLiteral("2"); }),
        with([](SearchCriteria& c) { c.programNo = QStringLiteral("3"); }),
        with([](SearchCriteria& c) { c.charge = QStringLiteral("[K"); }),  // malformed: fails where the walk fails
        with([](SearchCriteria& c) { c.from = QStringLiteral("2024-03-15"); c.to = QStringLiteral("2024-03-15"); }),
        with([](SearchCriteria& c) { c.from = QStringLiteral("2024-01-01"); c.result = 1; c.charge = QStringLiteral("K*"); }),
    };
    for (const SearchCriteria& c : table)
        ExpectSameAsWalk(c, false, c.charge != QStringLiteral("[K"));
    for (const SearchCriteria& c : {SearchCriteria{}, with([](SearchCriteria& c) { c.result = 1; }),
                                    with([](SearchCriteria& c) { c.serial = QStringLiteral("2"); })})
        ExpectSameAsWalk(c, true);
    // The statement words were values: the store still holds every row.
    EXPECT_GT(StoredRows(), 50);
}

TEST_F(StoreTest, FilesAddedDeletedAndReplacedByHandBetweenSearchesAreSeen)
{
    const QDate day(2024, 3, 15);
    for (int i = 0; i < 5; ++i)
        Write(day, QStringLiteral("Shaft"), QStringLiteral("K1"), QString::number(i));
    Write(day.addDays(1), QStringLiteral("Shaft"), QStringLiteral("K1"), QStringLiteral("9"));
    StartStore();
    ASSERT_TRUE(Build());
    ExpectSameAsWalk();

    const QString folder = root + QStringLiteral("/2024/0315/Shaft/");
    // Added by hand.
    WriteTreeFile(root, QStringLiteral("2024/0315/Shaft/hand.qpo"), Basic("NIO", "Shaft", "K2", "77"));
    ExpectSameAsWalk();
    // Deleted by hand.
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("K1~1@12345678.qpo")));
    ExpectSameAsWalk();
    // Replaced by a damaged one, as a copy puts it in place.
    ReplaceByHand(folder + QStringLiteral("K1~2@12345678.qpo"), "cut sho");
    ExpectSameAsWalk();
    // Deleted and made again under its name with other values.
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("K1~3@12345678.qpo")));
    WriteTreeFile(root, QStringLiteral("2024/0315/Shaft/K1~3@12345678.qpo"), Basic("IO", "Shaft", "K3", "3b"));
    ExpectSameAsWalk();
    SearchCriteria k3;
    k3.charge = QStringLiteral("K3");
    EXPECT_EQ(Search(true, k3).hits, 2) << "the one file of that batch, and the damaged one";
    // A new leaf folder in a covered day, and a leaf folder taken away.
    WriteTreeFile(root, QStringLiteral("2024/0315/New/n.qpo"), Basic("IO", "New", "K1", "n1"));
    ASSERT_TRUE(QDir(root + QStringLiteral("/2024/0316/Shaft")).removeRecursively());
    ExpectSameAsWalk();
    // A whole day copied in: the store does not cover it, the search walks it.
    WriteTreeFile(root, QStringLiteral("2024/0320/Old/o.qpo"), Basic("IO", "Old", "K1", "o1"));
    ExpectSameAsWalk();
}

TEST_F(StoreTest, DaysTheStoreDoesNotCoverAreWalkedUntilItIsBuilt)
{
    for (int i = 0; i < 3; ++i)
        Write(QDate(2024, 1, 10 + i), QStringLiteral("A"), QStringLiteral("K"), QString::number(i));
    StartStore();
    ASSERT_TRUE(WaitIdle());
    const SearchOutcome before = Search(true);
    EXPECT_EQ(before.hits, 3);
    EXPECT_EQ(before.storeFolders, 0) << "those days are not covered";
    ASSERT_TRUE(Build());
    const SearchOutcome after = Search(true);
    EXPECT_EQ(after.storeFolders, 3);
    EXPECT_EQ(after.rows, before.rows);
    // Switched off: the search walks.
    StopStore();
    appSettings().bytResultStore = 0;
    ResultStore::instance().start(true);
    EXPECT_FALSE(ResultStore::instance().isOn());
    EXPECT_EQ(Search(true).storeFolders, 0);
    appSettings().bytResultStore = 1;
}

TEST(ResultStoreNarrowing, PlainBeginningsOfPatterns)
{
    struct Case {
        const char* pattern;
        bool has;
        const char* prefix;
        bool whole;
    };
    const Case cases[] = {{"K07", true, "K07", true},      {"K0*", true, "K0", false},   {"*K", false, "", false},
                          {"", true, "", true},             {"ab?c", true, "ab", false},  {"ab#", true, "ab", false},
                          {"a[b]", true, "a", false},       {"Mü*", true, "M", false},    {"100%_x", true, "100%_x", true},
                          {"O'Brien", true, "O'Brien", true}};
    for (const Case& c : cases) {
        QString prefix;
        bool whole = false;
        EXPECT_EQ(LikeLiteralPrefix(QString::fromUtf8(c.pattern), &prefix, &whole), c.has) << c.pattern;
        if (c.has) {
            EXPECT_EQ(prefix, QString::fromUtf8(c.prefix)) << c.pattern;
            EXPECT_EQ(whole, c.whole) << c.pattern;
        }
    }
    const StoreNarrowing::Range r = PrefixRange(QStringLiteral("Ab"), false);
    EXPECT_EQ(r.low, QStringLiteral("Ab"));
    EXPECT_EQ(r.high, QStringLiteral("ac"));
    EXPECT_TRUE(PrefixRange(QStringLiteral("a~"), false).high.isEmpty());
}

TEST(ResultStorePlaces, OnlyFilesInLeafFoldersOfRealDaysArePlaces)
{
    ProtocolPlace p;
    ASSERT_TRUE(ProtocolPlaceOf(u"/2024/0315/Shaft/K~1@1.qpo", &p));
    EXPECT_EQ(p.day, 20240315);
    EXPECT_EQ(p.folder, QStringLiteral("2024/0315/Shaft"));
    EXPECT_EQ(p.name, QStringLiteral("K~1@1.qpo"));
    EXPECT_EQ(p.kind, ProtocolKind::Cycle);
    ASSERT_TRUE(ProtocolPlaceOf(u"2024/0315/_Group_/g.QPG", &p));
    EXPECT_EQ(p.kind, ProtocolKind::Group);
    for (const char16_t* path : {u"2024/0315/x.qpo", u"2024/0230/A/x.qpo", u"202/0315/A/x.qpo", u"2024/0315/.h/x.qpo",
                                 u"2024/0315/A/x.txt", u"2024/0315/A/B/x.qpo"})
        EXPECT_FALSE(ProtocolPlaceOf(path, &p)) << QString::fromUtf16(path).toStdString();
}
