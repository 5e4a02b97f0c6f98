// The channel input test against a simulated instrument on the serial bus.

#include "InstrumentSimulator.h"
#include "WindowChecks.h"

#include "devices/DeviceSlot.h"
#include "link/CommContext.h"
#include "link/modLinkResults.h"
#include "link/modSerialPort.h"
#include "settings/AppSettings.h"
#include "toolbox/AppPaths.h"
#include "toolbox/AppState.h"
#include "toolbox/frmMeasXY.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tormelle;
using namespace tormelle::sim;

namespace {

// Runs against one simulated station at bus address 3, entered as device slot 0; the test
// parameter is the text offset of the language.
class ChannelTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        // These objects are shared by the whole process, so they are reset before this fixture
        // fills them; otherwise settings of an earlier test would reach the window.
        resetCommContext();
        resetAppSettings();
        resetAppState();
        resetDeviceList();
        setSerialPortSystem(nullptr);
        sub_SystemInitPaths();
        test::LoadWindowTexts();
        intTextOffset() = static_cast<int16_t>(GetParam());
        ui = &installRecordingUiServices();
        QString error;
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on with a
        // bus or station that is not there.
        ASSERT_TRUE(sim.openSerialBus(&error)) << error.toStdString();
        appSettings().arrComPorts[0] = sim.serialPortName();
        appSettings().intPort = 0;
        appSettings().bytPrecision = 4;  // two decimals
        appPaths().strDecimalSep = QStringLiteral(",");

        StationConfig config;
        config.busAddress = 3;
        station = sim.addSerialStation(config);
        // The values cover the cases of the display with two decimals: cut off (1.23456), negative
        // (-2.5), decimals that vanish (10.009) and fewer decimals than allowed (0.5).
        station->setParameter("MPOT", "1.23456");
        station->setParameter("MNOX", "-2.5");
        station->setParameter("MNOY", "10.009");
        station->setParameter("MDMS", "0.5");
        DeviceList& devices = deviceList();
        devices.bytCount = 1;
        DeviceSlot& slot = devices.slot(0);
        slot.intAddress = 3;
        slot.strSerialNo = config.serialNumber;
        slot.strVersion = config.version;
        slot.intTormP3 = static_cast<int16_t>(config.torm[2]);
        // The port name and port index must be in the settings by now, because they lead the
        // program to the simulator's end of the bus.
        ASSERT_EQ(fkt_SerialInitInterface(0, -1), kLinkDone);
        commContext().lngAnswerTimeout = 400;
        commContext().lngSelectTimeout = 400;
        commContext().intCurrentDevice = 0;
    }
    void TearDown() override
    {
        // Fixture members are destroyed after TearDown, so the link context is reset while the
        // simulator still exists.
        resetCommContext();
        setUiServices(nullptr);
    }

    // Keeps the event loop running so that the window's timer can fire during the wait. The
    // condition is asked once more at the end, so a change made in the last pass still counts.
    static bool WaitFor(const std::function<bool()>& condition, int ms)
    {
        QElapsedTimer t;
        t.start();
        while (!condition() && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        return condition();
    }

    InstrumentSimulator sim;
    InstrumentStation* station = nullptr;
    RecordingUiServices* ui = nullptr;
};

}  // namespace

// Opening the window must not start the readings: the timer has its interval of 300 ms but stays
// inactive until cmdMeas is pressed.
TEST_P(ChannelTest, LoadsStoppedWithItsTexts)
{
    frmMeasXY w;
    w.show();
    EXPECT_EQ(w.windowTitle(), fkt_SystemGetText(3700));
    EXPECT_EQ(w.frmMeas->title(), fkt_SystemGetText(3701));
    EXPECT_EQ(w.labMDms->text(), fkt_SystemGetText(3705));
    EXPECT_EQ(w.cmdMeas->text(), fkt_SystemGetText(3706));
    EXPECT_EQ(w.cmdCancel->text(), fkt_SystemGetText(3707));
    EXPECT_TRUE(w.labMessage->text().isEmpty());
    EXPECT_FALSE(w.Timer->isActive());
    EXPECT_EQ(w.Timer->interval(), 300);
    EXPECT_EQ(test::CutOffTexts(&w), QStringList());
}

TEST_P(ChannelTest, MeasureReadsTheFourChannelsUntilStopped)
{
    frmMeasXY w;
    w.show();
    QTest::mouseClick(w.cmdMeas, Qt::LeftButton);
    EXPECT_TRUE(w.Timer->isActive());
    EXPECT_EQ(w.cmdMeas->text(), fkt_SystemGetText(3708));
    // txtMDms is the last of the four boxes checked here; once it has text, the other three are
    // read without a further wait, so they have to be filled before it.
    ASSERT_TRUE(WaitFor([&] { return !w.txtMDms->text().isEmpty(); }, 5000));
    EXPECT_EQ(w.txtMPot->text(), QStringLiteral("1,23")) << "cut to the decimals setting, not rounded";
    EXPECT_EQ(w.txtMNox->text(), QStringLiteral("-2,5"));
    // 10.009 cut to two decimals is 10,00, and the zeros at the end are not shown.
    EXPECT_EQ(w.txtMNOY->text(), QStringLiteral("10"));
    EXPECT_EQ(w.txtMDms->text(), QStringLiteral("0,5"));

    // A changed value at the station can reach the box only through a later reading, which shows
    // that the timer goes on after the first one.
    station->setParameter("MPOT", "7.5");
    ASSERT_TRUE(WaitFor([&] { return w.txtMPot->text() == QStringLiteral("7,5"); }, 5000)) << "the readings go on";
    // The same button starts and stops: text 3708 stands on it while readings run, text 3706 while
    // they are stopped.
    QTest::mouseClick(w.cmdMeas, Qt::LeftButton);
    EXPECT_FALSE(w.Timer->isActive());
    EXPECT_EQ(w.cmdMeas->text(), fkt_SystemGetText(3706));
    QTest::mouseClick(w.cmdCancel, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
}

TEST_P(ChannelTest, ASilentInstrumentShowsTheTimeOutAndKeepsTheReadings)
{
    frmMeasXY w;
    w.show();
    QTest::mouseClick(w.cmdMeas, Qt::LeftButton);
    // The fault is added after a first good reading, so there is a text in the box that the failed
    // readings could wrongly empty.
    ASSERT_TRUE(WaitFor([&] { return !w.txtMPot->text().isEmpty(); }, 5000));
    const QString before = w.txtMPot->text();
    station->faults().add(FaultRule(FaultKind::NoAnswer));
    ASSERT_TRUE(WaitFor([&] { return !w.labMessage->text().isEmpty(); }, 10000));
    // The message is text 6600 followed by the link's result number in quotation marks.
    EXPECT_EQ(w.labMessage->text(), fkt_SystemGetText(6600) + QStringLiteral(" \"-11\""));
    EXPECT_EQ(w.txtMPot->text(), before);
    station->faults().clear();
    ASSERT_TRUE(WaitFor([&] { return w.labMessage->text().isEmpty(); }, 10000)) << "the next good tick clears it";
    w.cmdCancel_Click();
    EXPECT_FALSE(w.Timer->isActive()) << "closing stops the readings";
}

INSTANTIATE_TEST_SUITE_P(Languages, ChannelTest, ::testing::Values(kTextOffsetGerman, kTextOffsetEnglish),
                         [](const auto& info) { return info.param == kTextOffsetGerman ? "German" : "English"; });
