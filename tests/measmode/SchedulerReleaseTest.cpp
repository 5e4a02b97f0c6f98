// The release of a cycle fetched through the measurement window's passes (the scheduler of the run's
// fetches) over a network that loses answers: a release whose acknowledgement is lost holds its
// station no longer than a brief wait; the station's next poll finds out what became of it.

#include "MeasModeTestSupport.h"

#include "measmode/modMeasEvalSettings.h"
#include "measmode/modMeasStart.h"
#include "measmode/modMeasTick.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/MeasCycleData.h"
#include "records/MeasModeState.h"

#include <QTest>
#include <functional>
#include <vector>

using namespace tormelle;
using namespace tormelle::test;
using sim::FaultKind;
using sim::FaultRule;

namespace {

class SchedulerRelease : public MeasModeTest {
protected:
    void SetUp() override
    {
        MeasModeTest::SetUp();
        measModeHooks().runDataActions = [this](int16_t, int16_t, int32_t) {
            delivered.push_back(MeasPieceCounterValue(measCycleData().strPieceCounter));
        };
    }
    void TearDown() override
    {
        if (appState().intMeasState != kMeasNotActive)
            sub_MeasStopSequence();
        MeasModeTest::TearDown();
    }
    /// The piece counters of the cycles handed to the data actions, in order.
    std::vector<int32_t> delivered;
};

TEST_F(SchedulerRelease, AReleaseWhoseAcknowledgementIsLostLeavesTheStationsNextCycleToItsNextPoll)
{
    sim::InstrumentStation* station = AddUdpStation(QStringLiteral("10000001"), QStringLiteral("Press 1"));
    station->config().holdBack = true;
    // An answer that does not come is waited for far longer than the test waits for the cycles.
    appSettings().sngUdpTimeout = 600000;
    ASSERT_EQ(fkt_MeasStartMeasMode(0, -1), 1);
    // A cycle waits and the next one ends right behind it (held back until the release). The first
    // release is carried out and its acknowledgement lost, then one that never reaches the station.
    for (const FaultKind kind : {FaultKind::LoseDatagram, FaultKind::NoAnswer}) {
        const size_t before = delivered.size();
        FaultRule lost(kind, "REDY!");
        lost.count = 1;
        station->faults().add(lost);
        station->finishCycle();
        station->finishCycle();
        ASSERT_TRUE(Passes([&] { return delivered.size() == before + 2; }))
            << static_cast<int>(kind) << ": " << delivered.size() << " delivered; " << Received(station).join(u' ').toStdString();
        station->faults().clear();
    }
    EXPECT_EQ(delivered, (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(measModeState().lngCycleCount, 4);
    EXPECT_FALSE(station->cycleWaiting());
}

}  // namespace
