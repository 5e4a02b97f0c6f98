// The channel input test against a simulated instrument on the serial bus.

#include "InstrumentSimulator.h"
#include "../toolbox/WindowChecks.h"

#include "devices/frmMeasXY.h"
#include "link/CommContext.h"
#include "link/modLinkResults.h"
#include "link/modSerialPort.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceSlot.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modServices.h"
#include "toolbox/modSystemUi.h"
#include "toolbox/modText.h"

#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tormelle;
using namespace tormelle::sim;

namespace {

// Runs the channel input dialog against a simulated station on a serial bus, once for each of two
// languages. SetUp resets the shared records, opens the simulated bus, lists the station in slot 0
// and connects the program's port. The tests then click the dialog's buttons and let the event
// loop run until its boxes, or the simulator's record of frames, show the expected change. The
// answer limits are shared link state, and a test that makes the station swallow requests shortens
// them first, or every tick would wait the full five seconds.
class ChannelTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        resetCommContext();
        resetAppSettings();
        resetAppState();
        resetDeviceList();
        setSerialPortSystem(nullptr);
        sub_SystemInitPaths();
        test::LoadWindowTexts();
        // The test parameter is the text offset, so the language has to be set before a dialog is
        // opened and fills its captions.
        intTextOffset() = static_cast<int16_t>(GetParam());
        ui = &installRecordingUiServices();
        QString error;
        ASSERT_TRUE(sim.openSerialBus(&error)) << error.toStdString();
        appSettings().arrComPorts[0] = sim.serialPortName();
        appSettings().intPort = 0;
        appSettings().bytPrecision = 4;  // two decimals
        // The readings are shown with this separator: 1.23 from the station appears as 1,23.
        appPaths().strDecimalSep = QStringLiteral(",");

        StationConfig config;
        config.busAddress = 3;
        station = sim.addSerialStation(config);
        station->setParameter("MPOT", "1.23456");  // overwritten where a test needs its own
        station->setParameter("MNOX", "-2.5");
        station->setParameter("MNOY", "10.009");
        station->setParameter("MDMS", "0.5");
        DeviceList& devices = deviceList();
        devices.bytCount = 1;
        DeviceSlot& slot = devices.slot(0);
        // Must equal the bus address above, or the queries would go to an address where nobody
        // answers.
        slot.intAddress = 3;
        slot.strSerialNo = config.serialNumber;
        slot.strVersion = config.version;
        // The station's list counts from zero, so entry 2 is the third value and belongs to
        // intTormP3.
        slot.intTormP3 = static_cast<int16_t>(config.torm[2]);
        ASSERT_EQ(fkt_SerialInitInterface(0, -1), kLinkDone);
        AnswerWithin(kAnsweredMs);
        // The dialog is opened directly and not through the station list, so the slot it asks is
        // chosen here by hand.
        commContext().intCurrentDevice = 0;
    }
    void TearDown() override
    {
        // Closes the port while the simulator, a member of the fixture, still exists.
        resetCommContext();
        setUiServices(nullptr);
    }

    /// Seconds for the station to answer, also on a heavily loaded machine.
    static constexpr int kAnsweredMs = 5000;
    /// A request the station swallows is never answered, however long the wait: a short one.
    static constexpr int kSwallowedMs = 400;
    /// Long enough for a click to arrive while a swallowed request is waited for, on a loaded machine.
    static constexpr int kClosingDuringTheWaitMs = 2000;
    /// How long a test waits for what must come; it ends as soon as it has come.
    static constexpr int kGenerousMs = 60000;

    static void AnswerWithin(int ms)
    {
        commContext().lngAnswerTimeout = ms;
        commContext().lngSelectTimeout = ms;
    }

    // Keeps the event loop running between two looks at the condition, so timers, clicks and the
    // deletion of the dialog can take place. The condition is evaluated once more at the end, so
    // running out of time gives false. With a condition that is never true it serves as a pause.
    static bool WaitFor(const std::function<bool()>& condition, int ms = kGenerousMs)
    {
        QElapsedTimer t;
        t.start();
        while (!condition() && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        return condition();
    }

    // Counts frames of both directions, so an unchanged number proves that the line was silent.
    qsizetype FramesSeen() { return sim.frames().entries().size(); }

    static frmMeasXY* Open()
    {
        // No parent and no owner here: the dialog deletes itself some time after closing. Tests
        // hold it in a QPointer, which turns null at that moment.
        auto* w = new frmMeasXY;
        w->show();
        return w;
    }

    InstrumentSimulator sim;
    InstrumentStation* station = nullptr;
    RecordingUiServices* ui = nullptr;
};

}  // namespace

TEST_P(ChannelTest, LoadsStoppedWithItsTexts)
{
    QPointer<frmMeasXY> w = Open();
    EXPECT_EQ(w->windowTitle(), fkt_SystemGetText(3700));
    EXPECT_EQ(w->frmMeas->title(), fkt_SystemGetText(3701));
    EXPECT_EQ(w->labMPot->text(), fkt_SystemGetText(3702));
    EXPECT_EQ(w->labMNox->text(), fkt_SystemGetText(3703));
    EXPECT_EQ(w->labMNoy->text(), fkt_SystemGetText(3704));
    EXPECT_EQ(w->labMDms->text(), fkt_SystemGetText(3705));
    EXPECT_EQ(w->cmdMeas->text(), fkt_SystemGetText(3706));
    EXPECT_EQ(w->cmdCancel->text(), fkt_SystemGetText(3707));
    EXPECT_TRUE(w->labMessage->text().isEmpty());
    EXPECT_EQ(w->labMessage->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_FALSE(w->Timer->isActive());
    // Milliseconds between two readings; the pauses in the other tests are measured against this.
    EXPECT_EQ(w->Timer->interval(), 300);
    EXPECT_FALSE(w->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(w->minimumSize(), w->maximumSize()) << "fixed border";
    EXPECT_EQ(test::CutOffTexts(w), QStringList());
    EXPECT_EQ(FramesSeen(), 0) << "nothing is read before the user starts";
    w->cmdCancel_Click();
}

TEST_P(ChannelTest, TheButtonTogglesOnlyFromItsOwnTwoCaptions)
{
    QPointer<frmMeasXY> w = Open();
    // The caption serves as the state of the button: 3706 offers to start and 3708 offers to stop,
    // and a click acts on whichever is showing.
    QTest::mouseClick(w->cmdMeas, Qt::LeftButton);
    EXPECT_TRUE(w->Timer->isActive());
    EXPECT_EQ(w->cmdMeas->text(), fkt_SystemGetText(3708));
    QTest::mouseClick(w->cmdMeas, Qt::LeftButton);
    EXPECT_FALSE(w->Timer->isActive());
    EXPECT_EQ(w->cmdMeas->text(), fkt_SystemGetText(3706));

    w->cmdMeas->setText(QStringLiteral("?"));
    QTest::mouseClick(w->cmdMeas, Qt::LeftButton);
    EXPECT_FALSE(w->Timer->isActive()) << "any other caption does nothing";
    EXPECT_EQ(w->cmdMeas->text(), QStringLiteral("?"));
    w->cmdCancel_Click();
}

TEST_P(ChannelTest, MeasureReadsTheFourChannelsUntilStopped)
{
    // Rounding would make 1,24 of this value and 10,01 of the 10.009 from SetUp; cutting gives
    // 1,23 and 10,00.
    station->setParameter("MPOT", "1.239");
    QPointer<frmMeasXY> w = Open();
    QTest::mouseClick(w->cmdMeas, Qt::LeftButton);
    // Relies on this box being filled last in a tick: once it has text, the three checked below
    // have theirs.
    ASSERT_TRUE(WaitFor([&] { return !w->txtMDms->text().isEmpty(); }));
    EXPECT_EQ(w->txtMPot->text(), QStringLiteral("1,23")) << "cut to the decimals setting, not rounded";
    EXPECT_EQ(w->txtMNox->text(), QStringLiteral("-2,50")) << "missing decimals filled in";
    EXPECT_EQ(w->txtMNOY->text(), QStringLiteral("10,00"));
    EXPECT_EQ(w->txtMDms->text(), QStringLiteral("0,50"));
    EXPECT_TRUE(w->labMessage->text().isEmpty());

    station->setParameter("MPOT", "7.5");
    ASSERT_TRUE(WaitFor([&] { return w->txtMPot->text() == QStringLiteral("7,50"); })) << "the readings go on";
    QTest::mouseClick(w->cmdMeas, Qt::LeftButton);
    EXPECT_EQ(w->cmdMeas->text(), fkt_SystemGetText(3706));
    WaitFor([] { return false; }, 100);  // a tick under way finishes
    // Looked at after the pause, so that a tick which was still running at the click has had its
    // chance to start the timer again, which it must not do.
    EXPECT_FALSE(w->Timer->isActive());

    // Stopped: no more queries; started again: the next tick reads again.
    const qsizetype seen = FramesSeen();
    station->setParameter("MPOT", "8.25");
    // 700 ms covers two intervals of 300 ms, so a timer still running would have asked for the new
    // value by then.
    WaitFor([] { return false; }, 700);
    EXPECT_EQ(FramesSeen(), seen);
    EXPECT_EQ(w->txtMPot->text(), QStringLiteral("7,50"));
    QTest::mouseClick(w->cmdMeas, Qt::LeftButton);
    // Shows 8,25, the value set during the stop, so it comes from a new query and not from
    // something kept.
    ASSERT_TRUE(WaitFor([&] { return w->txtMPot->text() == QStringLiteral("8,25"); }));

    QTest::mouseClick(w->cmdCancel, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return w.isNull(); })) << "closing unloads the dialog";
}

TEST_P(ChannelTest, ASilentInstrumentShowsTheTimeOutAfterEveryTickAndKeepsTheReadings)
{
    QPointer<frmMeasXY> w = Open();
    QTest::mouseClick(w->cmdMeas, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !w->txtMDms->text().isEmpty(); }));
    const QStringList before = {w->txtMPot->text(), w->txtMNox->text(), w->txtMNOY->text(), w->txtMDms->text()};
    // The limits are shortened after the good readings are in, so those still had the full time to
    // arrive.
    AnswerWithin(kSwallowedMs);
    // A rule without a command text swallows whatever the dialog asks, so no channel gets an
    // answer.
    station->faults().add(FaultRule(FaultKind::NoAnswer));
    // The message is text 6600 followed by the result code of the link in quotation marks.
    const QString timeOut = fkt_SystemGetText(6600) + QStringLiteral(" \"-11\"");
    ASSERT_TRUE(WaitFor([&] { return !w->labMessage->text().isEmpty(); }));
    EXPECT_EQ(w->labMessage->text(), timeOut);
    // A later tick shows it again.
    w->labMessage->clear();
    ASSERT_TRUE(WaitFor([&] { return !w->labMessage->text().isEmpty(); }));
    EXPECT_EQ(w->labMessage->text(), timeOut);
    // The snapshot was taken while the station still answered; a failed tick must neither empty
    // nor change a box.
    EXPECT_EQ((QStringList{w->txtMPot->text(), w->txtMNox->text(), w->txtMNOY->text(), w->txtMDms->text()}), before);

    // The long limit comes back before the fault goes, or a slow machine could still miss an
    // answer within 400 ms and keep the message alive.
    AnswerWithin(kAnsweredMs);
    station->faults().clear();
    ASSERT_TRUE(WaitFor([&] { return w->labMessage->text().isEmpty(); })) << "the next good tick clears it";
    w->cmdCancel_Click();
}

TEST_P(ChannelTest, ClosingWhileAQueryWaitsEndsTheReadings)
{
    QPointer<frmMeasXY> w = Open();
    // The swallowed request is waited for long enough that the close surely comes during the wait.
    AnswerWithin(kClosingDuringTheWaitMs);
    station->faults().add(FaultRule(FaultKind::NoAnswer));
    const auto received = [&] { return sim.frames().frames(FrameRecord::Received, QStringLiteral("serial")); };
    // The close arrives while the first query waits for its answer: once the station has its request.
    qsizetype receivedAtClose = -1;
    sim.frames().onAppend = [&](const FrameRecord& record) {
        // Runs for every frame but acts once: a value of 0 or more means the close is already
        // arranged. Frames of a single byte, such as EOT, are control characters and not yet the
        // request.
        if (receivedAtClose >= 0 || record.direction != FrameRecord::Received || record.bytes.size() < 2)
            return;
        receivedAtClose = 0;
        // The click is put off to the event loop instead of being made inside the simulator's own
        // callback. By then the dialog is waiting for its answer. With the dialog as context, the
        // call is dropped should the dialog be gone first.
        QTimer::singleShot(0, w, [&] {
            // Counted just before the click, so the frames from this index on arrived after the
            // close.
            receivedAtClose = received().size();
            w->cmdCancel->click();
        });
    };
    QTest::mouseClick(w->cmdMeas, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return w.isNull() && !received().isEmpty() && received().last() == "\x04"; }))
        << "the query under way runs out";
    // The callback refers to local variables of this test and so has to go before they do.
    sim.frames().onAppend = nullptr;
    // Above 0 proves that the delayed click really ran; 0 would mean it was arranged but never
    // carried out.
    ASSERT_GT(receivedAtClose, 0);
    // Two read intervals and more: a tick after the close would have asked the station again.
    WaitFor([] { return false; }, 3 * frmMeasXY::kReadInterval);
    // After the close the query that was waiting ends (the line is released with EOT); no tick asks again.
    const QList<QByteArray> after = received().mid(receivedAtClose);
    EXPECT_FALSE(after.isEmpty()) << "the close came while the query waited";
    // Every frame after the close has to be a lone EOT; one more request from a later tick would
    // make the two numbers differ.
    EXPECT_EQ(after.count("\x04"), after.size()) << "no tick after the close";
}

TEST_P(ChannelTest, CountsAsAnOpenDialogWhileLoaded)
{
    // The recording services know of no real windows, so the real ones take over for this test,
    // which does not use ui.
    setUiServices(std::make_unique<WidgetUiServices>());
    QPointer<frmMeasXY> w = Open();
    EXPECT_EQ(fkt_SerialIsAnyDialogOpen(), kTrue) << "the PLC commands wait while it is open";
    w->cmdCancel_Click();
    // The dialog is removed by the event loop and not inside the click, so the second question has
    // to wait for it.
    ASSERT_TRUE(WaitFor([&] { return w.isNull(); }));
    EXPECT_EQ(fkt_SerialIsAnyDialogOpen(), kFalse);
}

// The function gives each variant a readable ending, German or English, in place of an index.
INSTANTIATE_TEST_SUITE_P(Languages, ChannelTest, ::testing::Values(kTextOffsetGerman, kTextOffsetEnglish),
                         [](const auto& info) { return info.param == kTextOffsetGerman ? "German" : "English"; });
