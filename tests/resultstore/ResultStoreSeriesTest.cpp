// The reader of a value over many cycles on the real SQLite (the cases of ValueSeriesCases.h), and a
// store that is not there.

#include "ValueSeriesCases.h"

#include <QCoreApplication>
#include <QElapsedTimer>

using namespace tormelle;
using namespace tormelle::test;

namespace {

// Binds the shared cases to the fixture with the SQLite store; the TEST_F bodies below only pass
// on to them.
class StoreValueSeriesTest : public ValueSeriesCases<StoreTest> {};

}  // namespace

TEST_F(StoreValueSeriesTest, TheSeriesIsTheChosenCyclesValuesInTheOrderOfTheirTimes)
{
    TheSeriesIsTheChosenCyclesValuesInTheOrderOfTheirTimes();
}

TEST_F(StoreValueSeriesTest, TheRowsSinceAReadAreTheCyclesStoredAfterIt) { TheRowsSinceAReadAreTheCyclesStoredAfterIt(); }

TEST_F(StoreValueSeriesTest, TheChoicesAreThoseOfTheCyclesInTheRange) { TheChoicesAreThoseOfTheCyclesInTheRange(); }

TEST_F(StoreValueSeriesTest, TheSeriesHeldColumnByColumnIsItsRowsInFewBytesEach)
{
    TheSeriesHeldColumnByColumnIsItsRowsInFewBytesEach();
}

TEST_F(StoreValueSeriesTest, TheReaderReadsOnAThreadOfItsOwnAndAnswersOnTheCallers)
{
    TheReaderReadsOnAThreadOfItsOwnAndAnswersOnTheCallers();
}

TEST_F(StoreValueSeriesTest, AStoreThatIsNotThereGivesTheWorkNoConnectionButWordsAndIsTriedAgain)
{
    QObject context;
    ResultStoreSeriesReader reader(config);
    std::vector<QString> faults;
    std::vector<bool> connected;
    const auto ask = [&] {
        // The work returns a second function, which is the answer. That one takes its own copies
        // of has and fault, since the work's locals and parameters are gone by the time it runs;
        // the vectors are reached by reference and outlive both.
        reader.post(&context, [&](ResultStoreDb* db, const QString& fault) -> std::function<void()> {
            const bool has = db != nullptr;
            return [&, has, fault] {
                connected.push_back(has);
                faults.push_back(fault);
            };
        });
    };
    const auto waitFor = [&](size_t answers) {
        QElapsedTimer t;
        t.start();
        // The answer arrives through this thread's event loop, so a plain sleep would never see
        // it. The minute bounds the wait when no answer comes.
        while (connected.size() < answers && t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return connected.size() >= answers;
    };
    // Nothing has been stored yet, so the reader finds no store: the work is still called, with a
    // null db and a text that says why.
    ask();
    ASSERT_TRUE(waitFor(1));
    EXPECT_FALSE(connected[0]);
    EXPECT_FALSE(faults[0].isEmpty());
    // Once the store is there, the next piece has it.
    Store(config, {{0, 10}}, 0);
    // The same reader is asked again, which shows that a failed open is not kept as its final
    // answer.
    ask();
    ASSERT_TRUE(waitFor(2));
    EXPECT_TRUE(connected[1]) << faults[1].toStdString();
}
