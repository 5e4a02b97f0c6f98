// The reader of a value over many cycles on the test server (the cases of ValueSeriesCases.h), and the
// cycles of two lines in one store.

#include "ServerFixture.h"
#include "ValueSeriesCases.h"

#include <QDir>

using namespace tormelle;
using namespace tormelle::test;

namespace {

// The shared cases are a template over the store fixture, so deriving from them with
// ServerStoreTest runs them on the server. Each case still needs a TEST_F of its own below,
// because GoogleTest registers tests, not the member functions of a base class.
class ServerValueSeriesTest : public ValueSeriesCases<ServerStoreTest> {};

}  // namespace

TEST_F(ServerValueSeriesTest, TheSeriesIsTheChosenCyclesValuesInTheOrderOfTheirTimes)
{
    TheSeriesIsTheChosenCyclesValuesInTheOrderOfTheirTimes();
}

TEST_F(ServerValueSeriesTest, TheRowsSinceAReadAreTheCyclesStoredAfterIt) { TheRowsSinceAReadAreTheCyclesStoredAfterIt(); }

TEST_F(ServerValueSeriesTest, TheChoicesAreThoseOfTheCyclesInTheRange) { TheChoicesAreThoseOfTheCyclesInTheRange(); }

TEST_F(ServerValueSeriesTest, TheSeriesHeldColumnByColumnIsItsRowsInFewBytesEach)
{
    TheSeriesHeldColumnByColumnIsItsRowsInFewBytesEach();
}

TEST_F(ServerValueSeriesTest, TheReaderReadsOnAThreadOfItsOwnAndAnswersOnTheCallers)
{
    TheReaderReadsOnAThreadOfItsOwnAndAnswersOnTheCallers();
}

TEST_F(ServerValueSeriesTest, TheLinesChosenAreTheLinesRead)
{
    StoreTheSeries();
    // The copy differs from the first line only in its name and data folder, so both lines' rows
    // lie in the same database.
    ResultStoreConfig second = config;
    second.line = QStringLiteral("L2");
    second.dataFolder = dir.path() + QStringLiteral("/data2");
    ASSERT_TRUE(QDir().mkpath(second.dataFolder));
    // In each entry the first figure places the cycle in time and the second is its value: 50
    // falls beside the first line's 10, and 51 comes after its 19.
    Store(second, {{0, 50, QStringLiteral("333")}, {30, 51, QStringLiteral("333")}}, 0);
    ValueSeriesQuery q;
    q.valueName = QStringLiteral("clinch.rbd.value");
    q.lines = {QStringLiteral("L2")};
    const std::vector<ValueSeriesRow> l2 = Read(q);
    EXPECT_EQ(Values(l2), (std::vector<double>{50, 51}));
    ASSERT_EQ(l2.size(), 2u);
    EXPECT_EQ(l2[0].line, QStringLiteral("L2"));
    EXPECT_EQ(l2[0].file, QStringLiteral("2026/1203/Shaft/c0.qpo"));
    q.lines = {QStringLiteral("L1"), QStringLiteral("L2")};
    // The rows of both lines are merged by time, not listed line by line.
    EXPECT_EQ(Values(Read(q)), (std::vector<double>{10, 50, 11, 12, 13, 14, 15, 16, 17, 18, 19, 51}));
    q.lines.clear();
    // An empty list of lines narrows nothing: ten rows of L1 and two of L2 make 12.
    EXPECT_EQ(Read(q).size(), 12u);
    // Another line's program reads every line.
    q.lines = {QStringLiteral("L1")};
    EXPECT_EQ(Read(q, second).size(), 10u);

    const std::unique_ptr<ResultStoreEngine> engine = MakeResultStoreEngine(config.engine);
    ResultStoreDb db(*engine);
    ASSERT_TRUE(db.open(config, false));
    SeriesChoices choices;
    ASSERT_TRUE(ReadSeriesChoices(db, {QStringLiteral("L2")}, QDateTime(), QDateTime(), &choices));
    // The lines offered are not narrowed by the lines chosen, so a user who picked L2 can still go
    // back to L1; the stations are narrowed, and only L2's 333 is left.
    EXPECT_EQ(choices.lines, (QStringList{QStringLiteral("L1"), QStringLiteral("L2")}));
    ASSERT_EQ(choices.stations.size(), 1u);
    EXPECT_EQ(choices.stations[0].serial, QStringLiteral("333"));
    db.close();
}
