// The count of measurement mode's answered polls (MeasPollsAnswered) over a run that the window's
// passes pause and resume: the count is the program's, so a pause keeps it and a resumed run counts on
// from it.

#include "MeasModeTestSupport.h"

#include "measmode/modMeasStart.h"
#include "measmode/modMeasTick.h"
#include "records/AppState.h"

#include <QTest>
#include <functional>

using namespace tormelle;
using namespace tormelle::test;

namespace {

class MeasPollCount : public MeasModeTest {
protected:
    void SetUp() override
    {
        MeasModeTest::SetUp();
        measModeHooks().runDataActions = [](int16_t, int16_t, int32_t) {};
    }
    void TearDown() override
    {
        if (appState().intMeasState != kMeasNotActive)
            sub_MeasStopSequence();
        MeasModeTest::TearDown();
    }
};

TEST_F(MeasPollCount, APausedRunKeepsItsPollsAndTheResumedOneCountsOnFromThem)
{
    AddUdpStation(QStringLiteral("10000001"), QStringLiteral("Press 1"));
    AddUdpStation(QStringLiteral("10000002"), QStringLiteral("Press 2"));
    ASSERT_EQ(fkt_MeasStartMeasMode(0, -1), 1);
    const int64_t start = MeasPollsAnswered();
    for (int pause = 0; pause < 2; ++pause) {
        const int64_t before = MeasPollsAnswered();
        ASSERT_TRUE(Passes([&] { return MeasPollsAnswered() >= before + 10; }));
        appState().intMeasState = kMeasPaused;
        fkt_MeasWindowPass();
        ASSERT_TRUE(QTest::qWaitFor([] { return !MeasFetchesUnderWay(); }, kRunWaitMs));
        const int64_t paused = MeasPollsAnswered();
        appState().intMeasState = kMeasRunning;
        fkt_MeasWindowPass();
        EXPECT_GE(MeasPollsAnswered(), paused);
        ASSERT_TRUE(Passes([&] { return MeasPollsAnswered() >= paused + 10; }));
    }
    EXPECT_GE(MeasPollsAnswered(), start + 40);
}

}  // namespace
