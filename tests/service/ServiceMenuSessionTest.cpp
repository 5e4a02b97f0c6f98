// The service menu without its window: test mode at load, the nineteen steps of the tick with their
// read and write marks, the technician's changes and the way out, against the simulated station.

#include "ServiceTestSupport.h"

#include "link/CommContext.h"
#include "service/modServiceMenu.h"

using namespace tormelle;
using namespace tormelle::test;

namespace {

// The exchanges of a tick without marks.
const QStringList kPlainTick = {"ROHW?", "UINT?", "MESX?", "MESY?", "RESE?"};

}  // namespace

// Runs a ServiceMenuSession without a window. The tests call load() and tick() themselves, so each
// tick is one known step and its commands can be compared exactly.
class ServiceMenu : public ServiceTest {
protected:
    // A session after its load and first complete tick.
    void Start(ServiceMenuSession& s)
    {
        // A failed ASSERT leaves Start() but not the test that called it, so the test body still
        // runs on.
        ASSERT_TRUE(s.load());
        ASSERT_EQ(s.tick(), ServiceMenuSession::TickEnd::Again);
        // Throws away the commands of load and first tick, so that the next Received() starts with
        // what the test itself causes.
        Received();
    }
};

// load() sends just TEST! 1. The first tick has every read mark set and so asks for all values
// once; the tabs stay locked until that tick has run to its end.
TEST_F(ServiceMenu, LoadEntersTestModeAndTheFirstTickReadsEverything)
{
    station->setParameter("BERX", "1");
    station->setParameter("DMSY", "3");
    // One answer serves both channels: the first three parts are raw number, value and unit for X,
    // the last three the same for Y. So "1023,4.99,V" becomes xRawAd "1023" and xRawValue "4.99
    // V".
    station->setParameter("ROHW", "1023,4.99,V,-17,-0.01,mV");
    station->setParameter("UINT", "2.499,2.501,1.250,0.003");
    station->setParameter("TOLX", "12");
    station->setParameter("TOLY", "7");
    station->setParameter("LOGO", "2");
    station->setParameter("CLIN", "1");
    station->setParameter("FRBD", "1");
    station->setParameter("RESE", "1");
    ServiceMenuSession s(0, false);
    EXPECT_FALSE(s.panel.tabsEnabled);
    ASSERT_TRUE(s.load());
    EXPECT_EQ(Received(), QStringList{"TEST! 1"});
    EXPECT_EQ(station->parameter("TEST"), QByteArray("1"));
    EXPECT_EQ(s.tick(), ServiceMenuSession::TickEnd::Again);
    EXPECT_EQ(Received(), (QStringList{"BERX?", "ROHW?", "DMSY?", "UINT?", "POTB?", "SPEI?", "MESX?", "MESY?", "TOLX?",
                                       "TOLY?", "LOGO?", "CLIN?", "FRBD?", "RESE?"}));
    const ServiceMenuPanel& p = s.panel;
    EXPECT_EQ(p.xRange, 1);
    EXPECT_EQ(p.kalXRange, 1);
    EXPECT_EQ(p.yRange, 3);
    EXPECT_EQ(p.kalYRange, 3);
    EXPECT_EQ(p.xRawAd, QStringLiteral("1023"));
    EXPECT_EQ(p.xRawValue, QStringLiteral("4.99 V"));
    EXPECT_EQ(p.yRawAd, QStringLiteral("-17"));
    EXPECT_EQ(p.yRawValue, QStringLiteral("-0.01 mV"));
    EXPECT_EQ(p.supplyX, QStringLiteral("2.499 V"));
    EXPECT_EQ(p.adcZero, QStringLiteral("0.003 V"));
    EXPECT_EQ(p.toleranceX, 12);
    EXPECT_EQ(p.toleranceY, 7);
    EXPECT_EQ(p.logo, 2);
    EXPECT_EQ(p.clinch, 1);
    EXPECT_EQ(p.rbd, 1);
    EXPECT_TRUE(p.resetSwitch);
    EXPECT_TRUE(p.tabsEnabled);
    EXPECT_FALSE(p.deviceError);
    // Nothing more to read: the next tick only polls.
    s.tick();
    EXPECT_EQ(Received(), kPlainTick);
}

// When TEST! 1 is refused, load() asks TEST? and goes by the answer. The first session is told the
// test mode is off and fails; the second is refused too, but reads 1 and may poll.
TEST_F(ServiceMenu, WithoutTestModeThereIsNoPolling)
{
    Refuse("TEST! 1");
    ServiceMenuSession s(0, false);
    EXPECT_FALSE(s.load());
    EXPECT_EQ(Received(), (QStringList{"TEST! 1", "TEST?"}));
    EXPECT_FALSE(s.testMode());
    EXPECT_TRUE(s.requestQuit()) << "closes at once";
    // A station that is in test mode already is polled.
    station->setParameter("TEST", "1");
    ServiceMenuSession again(0, false);
    EXPECT_TRUE(again.load());
}

// The X range is the exception to the order the other values follow: BERX! goes out before BERX?
// in the same tick, so the panel has the confirmed value at once, in both range fields.
TEST_F(ServiceMenu, XRangeIsWrittenAndReadBackInOneTick)
{
    ServiceMenuSession s(0, false);
    Start(s);
    s.chooseXRange(1);
    s.tick();
    EXPECT_EQ(Received(), (QStringList{"BERX! 1", "BERX?"} + kPlainTick));
    EXPECT_EQ(s.panel.xRange, 1);
    EXPECT_EQ(s.panel.kalXRange, 1);
}

// The two choices pull each other along: RBD on switches clinch on, and clinch off switches RBD
// off. A change to either one sends LOGO!, CLIN! and FRBD! together, even though the logo was not
// touched.
TEST_F(ServiceMenu, RbdNeedsClinchAndTheDeviceTypeGoesOutWhole)
{
    ServiceMenuSession s(0, false);
    Start(s);
    s.chooseRbd(1);
    EXPECT_EQ(s.panel.clinch, 1);
    s.tick();
    EXPECT_EQ(Received(), (QStringList{"ROHW?", "UINT?", "MESX?", "MESY?", "LOGO! 1", "CLIN! 1", "FRBD! 1", "RESE?"}));
    s.chooseClinch(0);
    EXPECT_EQ(s.panel.rbd, 0);
    s.tick();
    EXPECT_EQ(Received(), (QStringList{"ROHW?", "UINT?", "MESX?", "MESY?", "LOGO! 1", "CLIN! 0", "FRBD! 0", "RESE?"}));
}

// The second constructor argument true makes the session use PIEY where the others use DMSY. Three
// ticks are needed: the first reads everything, the second writes PIEY! 8 and the third reads it
// back.
TEST_F(ServiceMenu, PiezoStationIsAskedForItsChargeRange)
{
    ServiceMenuSession s(0, true);
    ASSERT_TRUE(s.load());
    s.tick();
    s.chooseYRange(8);
    s.tick();
    s.tick();
    const QStringList all = Received();
    EXPECT_TRUE(all.contains(QStringLiteral("PIEY?")));
    EXPECT_TRUE(all.contains(QStringLiteral("PIEY! 8")));
    for (const QString& c : all)
        EXPECT_FALSE(c.startsWith(QStringLiteral("DMSY"))) << c.toStdString();
}

// Follows five changes through three ticks. In the first, DMSY! 6 goes out and the refused POTB! 1
// ends the tick, so SPEI, the tolerances and the LED keep their marks. The second tick reads DMSY
// and POTB back and writes the rest; the third reads SPEI back.
TEST_F(ServiceMenu, WritesClearTheirMarkFirstAndReadBack)
{
    ServiceMenuSession s(0, false);
    Start(s);
    s.chooseSupply(1);
    s.chooseYTest(1);
    s.chooseYRange(6);
    s.changeTolerance(20, 30);
    s.setAlarmLed(true);
    // The count of 1 lets the station accept POTB again afterwards, so the later ticks can run
    // through.
    Refuse("POTB!", 1);
    s.tick();
    EXPECT_EQ(Received(), (QStringList{"ROHW?", "DMSY! 6", "UINT?", "POTB! 1"}));
    EXPECT_TRUE(s.panel.deviceError);
    EXPECT_FALSE(s.marks().writeYTest) << "a failed write is not repeated";
    EXPECT_TRUE(s.marks().readYTest) << "its value is read back instead";
    s.tick();
    // A read comes before its write in the tick: what was written is read back at the next one.
    EXPECT_EQ(Received(), (QStringList{"ROHW?", "DMSY?", "UINT?", "POTB?", "SPEI! 1", "MESX?", "MESY?", "TOLX! 20",
                                       "TOLY! 30", "ALED! 1", "RESE?"}));
    s.tick();
    // Tolerances and ALED are missing here: unlike SPEI, they are not read back after their write.
    EXPECT_EQ(Received(), (QStringList{"ROHW?", "UINT?", "SPEI?", "MESX?", "MESY?", "RESE?"}));
    EXPECT_FALSE(s.panel.deviceError);
    EXPECT_EQ(station->parameter("ALED"), QByteArray("1"));
    EXPECT_EQ(station->parameter("TOLY"), QByteArray("30"));
}

// UINT? fails as the fourth exchange. BERX and DMSY had been read by then and are not asked again;
// ROHW? and UINT? return because they are polled in every full tick. The remaining reads catch up
// in the second tick, which then unlocks the tabs.
TEST_F(ServiceMenu, FailedStepWaitsWithTheLaterOnesForTheNextTick)
{
    ServiceMenuSession s(0, false);
    ASSERT_TRUE(s.load());
    Received();
    Refuse("UINT?", 1);
    s.tick();
    EXPECT_EQ(Received(), (QStringList{"BERX?", "ROHW?", "DMSY?", "UINT?"}));
    EXPECT_TRUE(s.panel.deviceError);
    EXPECT_FALSE(s.panel.tabsEnabled);
    s.tick();
    EXPECT_EQ(Received(), (QStringList{"ROHW?", "UINT?", "POTB?", "SPEI?", "MESX?", "MESY?", "TOLX?", "TOLY?", "LOGO?",
                                       "CLIN?", "FRBD?", "RESE?"}));
    EXPECT_FALSE(s.panel.deviceError);
    EXPECT_TRUE(s.panel.tabsEnabled);
}

// The panel starts with known values and the station answers 2, -1 and 1.5, none of them usable
// for its control. The values must stay as they were, yet the read marks are cleared, so the same
// bad answer is not fetched in every tick.
TEST_F(ServiceMenu, AnswersOutsideAListOrNoWholeNumberKeepTheControl)
{
    ServiceMenuSession s(0, false);
    s.panel.xRange = 0;
    s.panel.logo = 1;
    s.panel.toleranceX = 5;
    station->setParameter("BERX", "2");
    station->setParameter("LOGO", "-1");
    station->setParameter("TOLX", "1.5");
    ASSERT_TRUE(s.load());
    s.tick();
    EXPECT_EQ(s.panel.xRange, 0);
    EXPECT_EQ(s.panel.logo, 1);
    EXPECT_EQ(s.panel.toleranceX, 5);
    EXPECT_FALSE(s.marks().readX);
    EXPECT_FALSE(s.marks().readDeviceType);
}

// The lamp is on for the answer "1" and off for "0" and "2". The closing "1" shows that it comes
// on again after having been off.
TEST_F(ServiceMenu, ResetSwitchLamp)
{
    ServiceMenuSession s(0, false);
    Start(s);
    for (const char* answer : {"1", "0", "2", "1"}) {
        station->setParameter("RESE", answer);
        s.tick();
        EXPECT_EQ(s.panel.resetSwitch, QByteArray(answer) == "1") << answer;
    }
}

TEST_F(ServiceMenu, CalibrationRewritesTheSerialNumberAndDefaultInit)
{
    // Set after the station was entered in the device table as 20240001, so the table can show the
    // new number only if the INFO? after the calibration is evaluated. The blanks are dropped:
    // "2024 00 17" is stored as "20240017".
    station->config().serialNumber = QStringLiteral("2024 00 17");
    ServiceMenuSession s(0, false);
    Start(s);
    QList<bool> busy;
    s.onBusy = [&](bool b) { busy << b; };
    s.requestCalibration();
    s.requestDefaultInit();
    s.tick();
    EXPECT_EQ(Received(), (QStringList{"ROHW?", "UINT?", "MESX?", "MESY?", "LGRK!", "INFO?", "DEFA!", "RESE?"}));
    // Calibration and default initialisation run in the same tick, yet onBusy reports one true and
    // one false.
    EXPECT_EQ(busy, (QList<bool>{true, false}));
    EXPECT_EQ(deviceList().slot(0).strSerialNo, QStringLiteral("20240017"));
    EXPECT_TRUE(s.panel.calibrationDone);
    EXPECT_TRUE(s.panel.defaultInitDone);
    EXPECT_FALSE(s.calibrationRequested());
    EXPECT_FALSE(s.defaultInitRequested());
}

// requestQuit() returns true when the window may close at once. While the test mode is on it
// returns false and leaves the exit to tick(), which sends TEST! 0 instead of polling and answers
// Close once that succeeded.
TEST_F(ServiceMenu, QuitEndsTestModeAndAFailingExitLetsTheUserGoAfterFourTries)
{
    ServiceMenuSession s(0, false);
    Start(s);
    EXPECT_FALSE(s.requestQuit()) << "the tick ends the test mode first";
    EXPECT_EQ(s.tick(), ServiceMenuSession::TickEnd::Close);
    EXPECT_EQ(Received(), QStringList{"TEST! 0"});
    EXPECT_FALSE(s.testMode());

    // The same two values the command line window has in force while it is open; here there is no
    // window, so the test sets them itself.
    commContext().intReportTimeouts = 0;
    commContext().intMultiAnswerOk = -1;
    ServiceMenuSession dead(0, false);
    ASSERT_TRUE(dead.load());
    Refuse("TEST! 0");
    EXPECT_FALSE(dead.requestQuit());
    // Each refused TEST! 0 raises the device error and keeps the session going. After
    // kExitAttempts failures requestQuit() gives in, although the session still counts as being in
    // test mode.
    for (int attempt = 1; attempt <= ServiceMenuSession::kExitAttempts; ++attempt) {
        EXPECT_EQ(dead.tick(), ServiceMenuSession::TickEnd::Again);
        EXPECT_TRUE(dead.panel.deviceError);
    }
    EXPECT_TRUE(dead.requestQuit()) << "now Quit closes at once";
    EXPECT_TRUE(dead.testMode());
}
