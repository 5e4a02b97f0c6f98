// Measurement mode with a station that stops answering, at the shipped answer time-out: it holds the
// others no longer than one short poll, rests while its pause lasts (not polled, its reservation not
// renewed) and is asked again only once the pause has passed; when it answers again its waiting
// cycle is fetched once. The program's clock is the test's: it stands still or runs on from where
// the test set it, so what is due never depends on how fast the machine is.

#include "MeasModeTestSupport.h"

#include "devices/modReservation.h"
#include "link/CommContext.h"
#include "link/modStationBackoff.h"
#include "measmode/modMeasStart.h"
#include "measmode/modMeasTick.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "records/MeasCycleData.h"
#include "records/MeasModeState.h"
#include "toolbox/clsTimevalue.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTime>

#include <map>

using namespace tormelle;
using namespace tormelle::test;
using sim::FaultKind;
using sim::FaultRule;

namespace {

class MeasModeSilentStation : public MeasModeTest {
protected:
    void SetUp() override
    {
        MeasModeTest::SetUp();
        // The shipped answer time-out: a silent station must not cost the others all of it.
        appSettings().sngUdpTimeout = 5000;
        commContext().lngAnswerTimeout = 5000;
        Run(QTime::currentTime().msecsSinceStartOfDay());
        clsTimevalue::setNowProvider([this] { return Now(); });
        for (int i = 0; i < 3; ++i)
            AddUdpStation(QString::number(10000001 + i), QStringLiteral("Press %1").arg(i + 1));
        const auto run = measModeHooks().runDataActions;
        measModeHooks().runDataActions = [this, run](int16_t slot, int16_t station, int32_t errorCode) {
            delivered[station].push_back(measCycleData().strPieceCounter.toLongLong());
            if (run)
                run(slot, station, errorCode);
        };
        ASSERT_EQ(fkt_MeasStartMeasMode(0, -1), 1);
        ForgetReceived();
        PlcLines();
    }
    void TearDown() override
    {
        clsTimevalue::setNowProvider({});
        MeasModeTest::TearDown();
    }

    /// The program's clock runs on in real time from `ms`.
    void Run(int64_t ms)
    {
        clockSetTo = ms;
        running = true;
        sinceSet.start();
    }
    /// The program's clock stands at `ms` (for 30 s of real time at most: a wait that would need it
    /// to move ends then, and the test fails on what that wait sent instead of hanging).
    void Freeze(int64_t ms)
    {
        clockSetTo = ms;
        running = false;
        sinceSet.start();
    }
    int32_t Now() const
    {
        qint64 elapsed = sinceSet.elapsed();
        if (!running && elapsed < 30000)
            elapsed = 0;
        return static_cast<int32_t>((clockSetTo + elapsed) % clsTimevalue::kMsPerDay);
    }

    /// Ticks until the condition holds (or a generous deadline has passed).
    static bool TickUntil(const std::function<bool()>& condition)
    {
        const QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired()) {
            if (condition())
                return true;
            fkt_MeasTimerCycle();
            QCoreApplication::processEvents();
        }
        return condition();
    }
    static void Ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            fkt_MeasTimerCycle();
    }
    /// How often the station was asked "MSTA?" since the last look.
    int Polls(sim::InstrumentStation* station)
    {
        const QStringList received = Received(station);
        return static_cast<int>(received.count(QStringLiteral("MSTA?")));
    }

    std::map<int16_t, std::vector<qint64>> delivered;
    int64_t clockSetTo = 0;
    bool running = true;
    QElapsedTimer sinceSet;
};

}  // namespace

TEST_F(MeasModeSilentStation, ASilentStationRestsAndTheOthersGoOn)
{
    sim::InstrumentStation* silent = stations[1];
    silent->faults().add(FaultRule(FaultKind::NoAnswer));

    // The first round finds it silent: its poll asks again within a short wait, not the whole
    // time-out (the repeats of a lost answer come at 20, 60, 140 and 300 ms).
    Ticks(3);
    const int firstPoll = Polls(silent);
    EXPECT_GE(firstPoll, 1);
    EXPECT_LE(firstPoll, 5) << "the poll waited longer than a short wait";

    // While its pause lasts it is not asked at all; the others' cycles are fetched.
    const int64_t failedAt = Now();
    Freeze(failedAt);
    for (int round = 1; round <= 3; ++round) {
        stations[0]->finishCycle();
        stations[2]->finishCycle();
        ASSERT_TRUE(TickUntil([&] { return delivered[0].size() == size_t(round) && delivered[2].size() == size_t(round); }))
            << "round " << round;
        Ticks(10);
    }
    EXPECT_EQ(Polls(silent), 0) << "polled while it rests";
    EXPECT_EQ(delivered[0], (std::vector<qint64>{1, 2, 3}));
    EXPECT_EQ(delivered[2], (std::vector<qint64>{1, 2, 3}));

    // Nor is its reservation renewed while it rests; the others' are.
    for (int slot : {0, 1, 2}) {
        DeviceSlot& d = deviceList().slot(slot);
        ASSERT_TRUE(d.blnReserved);
        d.lngReservationRenewed = static_cast<int32_t>((failedAt - 60000 + clsTimevalue::kMsPerDay) % clsTimevalue::kMsPerDay);
    }
    ForgetReceived();
    fkt_CommRefreshReservations();
    EXPECT_TRUE(Received(silent).isEmpty());
    EXPECT_EQ(Received(stations[0]), (QStringList{QStringLiteral("MAST! 100")}));
    EXPECT_EQ(Received(stations[2]), (QStringList{QStringLiteral("MAST! 100")}));
    EXPECT_TRUE(LinkStationResting(1));

    // Once its pause has passed it is asked again, once, and rests again after it.
    Run(failedAt + kStationFirstPauseMs + 1);
    ASSERT_TRUE(TickUntil([&] { return !Received(silent).isEmpty(); }));
    Ticks(3);
    Freeze(Now());
    ForgetReceived();
    Ticks(30);
    EXPECT_EQ(Polls(silent), 0) << "asked again at once after its second failure";
    EXPECT_TRUE(LinkStationResting(1));

    // A cycle ended while it was silent; it answers again: the cycle is fetched once, as are the
    // others' cycles.
    silent->finishCycle();
    silent->faults().clear();
    Run(Now() + kStationLongestPauseMs + 1);
    stations[0]->finishCycle();
    ASSERT_TRUE(TickUntil([&] { return delivered[1].size() == 1 && delivered[0].size() == 4; }));
    Ticks(10);
    EXPECT_EQ(delivered[1], (std::vector<qint64>{1}));
    EXPECT_FALSE(silent->cycleWaiting());
    EXPECT_FALSE(LinkStationSilent(1));
    EXPECT_EQ(measModeState().lngCycleCount, 8);
}

// A poll whose answer was lost holds no other station: while its repeat is not due yet (the clock
// stands), the others are polled and their cycles fetched; once it is due the station is asked
// again, its answer is taken and its waiting cycle fetched once, without a pause.
TEST_F(MeasModeSilentStation, APollWhoseAnswerWasLostHoldsNoOtherStation)
{
    sim::InstrumentStation* lossy = stations[1];
    FaultRule lost(FaultKind::NoAnswer, "MSTA?");
    lost.count = 1;
    lossy->faults().add(lost);
    lossy->finishCycle();
    Freeze(Now());
    for (int round = 1; round <= 3; ++round) {
        stations[0]->finishCycle();
        stations[2]->finishCycle();
        ASSERT_TRUE(TickUntil([&] { return delivered[0].size() == size_t(round) && delivered[2].size() == size_t(round); }))
            << "round " << round;
    }
    EXPECT_EQ(Received(lossy), List({"MSTA?"})) << "asked again before its repeat was due";
    EXPECT_TRUE(delivered[1].empty());

    Run(Now());
    ASSERT_TRUE(TickUntil([&] { return delivered[1].size() == 1; }));
    Ticks(10);
    const QStringList asked = Received(lossy);
    ASSERT_GE(asked.size(), 2);
    EXPECT_EQ(asked.first(), QStringLiteral("MSTA?")) << "the repeat of the lost poll comes first";
    EXPECT_EQ(asked.count(QStringLiteral("REDY!")), 1);
    EXPECT_EQ(delivered[1], (std::vector<qint64>{1}));
    EXPECT_EQ(delivered[0], (std::vector<qint64>{1, 2, 3}));
    EXPECT_EQ(delivered[2], (std::vector<qint64>{1, 2, 3}));
    EXPECT_FALSE(lossy->cycleWaiting());
    EXPECT_FALSE(LinkStationSilent(1));
    EXPECT_EQ(measModeState().lngCycleCount, 7);
}
