// The results store beside the protocol files: every protocol the program writes gets its row; the
// protocol search answers from the store with the same rows, order and columns as the walk over the
// files gives, for every criterion, also after files were added, deleted and replaced by hand; values
// with quotes, percent signs and SQL words are stored and found as they are; days the store does not
// cover are walked.

#include "PatternCases.h"
#include "SearchCases.h"
#include "ProtocolFixtures.h"
#include "StoreFixture.h"
#include "protocols/modProtocolSearch.h"
#include "resultstore/ProtocolListedValues.h"
#include "resultstore/ResultStorePatterns.h"
#include "resultstore/ResultStoreSearch.h"
#include "resultstore/modResultStore.h"
#include "records/AppSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <memory>

using namespace tormelle;
using namespace tormelle::test;

namespace {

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

class StoreSearchTest : public SearchCases<StoreTest> {};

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

TEST_F(StoreSearchTest, RowsEqualTheWalkForEveryCriterionAndValue) { RowsEqualTheWalkForEveryCriterionAndValue(); }

TEST_F(StoreSearchTest, AFileChangedInPlaceShowsItsNewValuesAndADeletedOneIsGone)
{
    AFileChangedInPlaceShowsItsNewValuesAndADeletedOneIsGone();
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
    WriteTreeFile(root, QStringLiteral("2024/0315/Shaft/hand.qpo"), SearchCaseBasic("NIO", "Shaft", "K2", "77"));
    ExpectSameAsWalk();
    // Deleted by hand.
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("K1~1@12345678.qpo")));
    ExpectSameAsWalk();
    // Replaced by a damaged one, as a copy puts it in place.
    ReplaceByHand(folder + QStringLiteral("K1~2@12345678.qpo"), "cut sho");
    ExpectSameAsWalk();
    // Deleted and made again under its name with other values.
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("K1~3@12345678.qpo")));
    WriteTreeFile(root, QStringLiteral("2024/0315/Shaft/K1~3@12345678.qpo"), SearchCaseBasic("IO", "Shaft", "K3", "3b"));
    ExpectSameAsWalk();
    SearchCriteria k3;
    k3.charge = QStringLiteral("K3");
    EXPECT_EQ(Search(true, k3).hits, 2) << "the one file of that batch, and the damaged one";
    // A new leaf folder in a covered day, and a leaf folder taken away.
    WriteTreeFile(root, QStringLiteral("2024/0315/New/n.qpo"), SearchCaseBasic("IO", "New", "K1", "n1"));
    ASSERT_TRUE(QDir(root + QStringLiteral("/2024/0316/Shaft")).removeRecursively());
    ExpectSameAsWalk();
    // A whole day copied in: the store does not cover it, the search walks it.
    WriteTreeFile(root, QStringLiteral("2024/0320/Old/o.qpo"), SearchCaseBasic("IO", "Old", "K1", "o1"));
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

// The store's statement tests the list's patterns itself: its match is the list's, for hostile
// patterns and values alike.
TEST_F(StoreTest, TheStoresMatchOfEveryPatternIsTheListsMatch)
{
    const std::unique_ptr<ResultStoreEngine> engine = MakeResultStoreEngine(config.engine);
    ResultStoreDb db(*engine);
    ASSERT_TRUE(db.open(config, true)) << db.faultText().toStdString();
    ExpectPatternsKeptAsTheList(db);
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
    const StoreRange r = PrefixRange(QStringLiteral("Ab"), false);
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
