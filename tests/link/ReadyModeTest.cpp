// Ready mode on all stations against the simulator's serial bus.
#include "InstrumentSimulator.h"

#include "link/CommContext.h"
#include "link/modLinkResults.h"
#include "link/modSerialPort.h"
#include "link/modSerialReadyMode.h"
#include "link/modSerialSps.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceSlot.h"
#include "shell/LayerWiring.h"
#include "toolbox/AppPaths.h"
#include "toolbox/clsTimevalue.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace tormelle;

namespace {

// Two simulated stations at bus addresses 3 and 4 fill slots 0 and 1, both already in ready mode
// when a test begins. Tests call the reset or the check and then compare three things: the state
// inside the stations, the bytes the simulator received, and what the recording UI collected.
class ReadyMode : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These records are shared by the whole test process, so values left by an earlier test
        // would otherwise decide the outcome of the next.
        resetCommContext();
        resetAppSettings();
        resetAppState();
        resetDeviceList();
        resetSpsLinkState();
        sub_SystemInitPaths();
        ui = &installRecordingUiServices();
        QString error;
        ASSERT_TRUE(simulator.openSerialBus(&error)) << error.toStdString();
        DeviceList& devices = deviceList();
        devices.bytCount = 2;
        for (int i = 0; i < 2; ++i) {
            sim::StationConfig config;
            config.busAddress = 3 + i;
            config.serialNumber = QStringLiteral("1000000%1").arg(3 + i);
            stations[i] = simulator.addSerialStation(config);
            ASSERT_NE(stations[i], nullptr);
            // Run directly inside the station and before the program opens its port, so this
            // switch-on does not appear among the commands the program sent.
            stations[i]->execute("RDYM! 1");
            devices.slot(i).intAddress = static_cast<int16_t>(3 + i);
            devices.slot(i).strVersion = QStringLiteral("201203");
            devices.slot(i).intTormP3 = 10;
        }
        // The simulator's port has a name only once its bus is open. intPort is the index into
        // arrComPorts, so 0 selects the entry written here, and both must be set before the
        // interface is initialised.
        appSettings().arrComPorts[0] = simulator.serialPortName();
        appSettings().intPort = 0;
        ASSERT_EQ(fkt_SerialInitInterface(0, -1), kLinkDone);
    }
    void TearDown() override
    {
        // The clock lambdas of some tests hold a reference to a local variable of the test body,
        // so they must be gone before anything asks for the time again.
        clsTimevalue::setNowProvider({});
        // Back to the release the program wires (the test main installs it once per process).
        sub_MainWireLayers();
        resetCommContext();
        setUiServices(nullptr);
    }
    // Counts the text in the joined bytes that reached the simulator, so a command given without
    // its value, such as "MAST!", is found whatever value follows it.
    int Received(const QByteArray& command)
    {
        return static_cast<int>(simulator.frames().joined(sim::FrameRecord::Received).count(command));
    }

    /// The warning boxes of the reset (the command layer reports the refusals in boxes of its own).
    QList<RecordingUiServices::Box> Warnings() const
    {
        // Boxes are told apart by their caption alone, so a refusal box with another caption is
        // not counted as a warning of the reset.
        QList<RecordingUiServices::Box> out;
        for (const auto& box : ui->boxes)
            if (box.caption == fkt_SystemGetText(kTextReadyModeTitle))
                out << box;
        return out;
    }

    // gtest builds a new fixture for each test, so the simulator starts empty. The station
    // pointers are borrowed from it and are not deleted here.
    sim::InstrumentSimulator simulator;
    sim::InstrumentStation* stations[2] = {};
    RecordingUiServices* ui = nullptr;
};

// Slot 0 stands twice in the list, as when two stations are served by one instrument. Three
// entries must still give two RDYM! 0, two MEFR! 1 and one release for each of slots 0 and 1.
TEST_F(ReadyMode, ResetSwitchesEveryStationOffAndOneExchangeServesTwoStationsOnOneInstrument)
{
    QList<int16_t> released;
    setReadyModeReservationRelease([&](int16_t slot) { released << slot; });
    sub_SerialSetReadyModeAll({{0, true}, {0, true}, {1, true}});
    EXPECT_FALSE(stations[0]->readyMode());
    EXPECT_FALSE(stations[1]->readyMode());
    EXPECT_EQ(stations[0]->parameter("MEFR"), QByteArray("1"));
    EXPECT_EQ(Received("RDYM! 0"), 2);
    EXPECT_EQ(Received("MEFR! 1"), 2);
    EXPECT_EQ(released, (QList<int16_t>{0, 1}));
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_EQ(commContext().intTimingMode, kTimingTransfer);
    // The recorder keeps each switch of the controls, so this also proves that they were switched
    // exactly once, to disabled.
    EXPECT_EQ(ui->controlsEnabled, QList<bool>{false});
    EXPECT_FALSE(ui->busy);
}

TEST_F(ReadyMode, ReservationReleaseOnASerialBusSendsNothing)
{
    deviceList().slot(0).blnReserved = true;  // never so on a serial bus; the release must not touch it
    sub_SerialSetReadyModeAll({{0, true}});
    EXPECT_FALSE(stations[0]->readyMode());
    EXPECT_EQ(Received("MAST!"), 0);
    EXPECT_TRUE(ui->boxes.isEmpty());
}

// The second value of an entry tells whether ready mode was switched on for it. With false, the
// refusal of slot 1 leaves no warning behind.
TEST_F(ReadyMode, StationNeverSwitchedOnCountsAsHandledEvenWhenItNeverConfirms)
{
    stations[1]->faults().add(sim::FaultRule(sim::FaultKind::Refuse, "RDYM!"));
    sub_SerialSetReadyModeAll({{0, true}, {1, false}});
    EXPECT_FALSE(stations[0]->readyMode());
    EXPECT_TRUE(Warnings().isEmpty());
}

// One station refuses for good, so the reset has to give up by the clock. As the clock jumps with
// each reading, the twenty seconds pass without real waiting.
TEST_F(ReadyMode, StationThatNeverConfirmsGivesOneWarningAfterTwentySeconds)
{
    stations[1]->faults().add(sim::FaultRule(sim::FaultKind::Refuse, "RDYM!"));
    // Each look at the clock moves it on by a second.
    int32_t now = 1000000;
    clsTimevalue::setNowProvider([&] { return now += 1000; });
    // A known text with the placeholder %% is put into the table, so that the expected warning can
    // be built by setting the device kind in its place.
    textTable().set(intTextOffset() + kTextReadyModeNotReset, QStringLiteral("Not with all %%."));
    // Starts as true, so the check below also fails if no box is ever shown and the handler never
    // runs.
    bool linkHeldWhileTheBoxIsShown = true;
    ui->onMsgBox = [&](const RecordingUiServices::Box&) { linkHeldWhileTheBoxIsShown = fkt_SpsLinkInUse(); };
    sub_SerialSetReadyModeAll({{0, true}, {1, true}});
    EXPECT_FALSE(linkHeldWhileTheBoxIsShown) << "a box that waits for the user keeps no PLC command waiting";
    ASSERT_EQ(Warnings().size(), 1);
    EXPECT_EQ(Warnings()[0].text, QStringLiteral("Not with all ") + appPaths().strDeviceKind + QStringLiteral("."));
    EXPECT_EQ(Warnings()[0].style, vbExclamation);
    EXPECT_FALSE(stations[0]->readyMode());
    EXPECT_TRUE(stations[1]->readyMode());
}

// Slot 1 is listed twice and refuses, but the returned list names it once. The second run, with
// the fault cleared, returns an empty list.
TEST_F(ReadyMode, AnEndThatNobodyAttendsWarnsWithoutABoxAndGivesTheStationsStillInReadyMode)
{
    stations[1]->faults().add(sim::FaultRule(sim::FaultKind::Refuse, "RDYM!"));
    int32_t now = 1000000;
    clsTimevalue::setNowProvider([&] { return now += 1000; });
    std::vector<int16_t> left;
    {
        // The unattended state lasts as long as this object, so the block limits it to the one
        // reset.
        const UnattendedScope unattended;
        left = sub_SerialSetReadyModeAll({{0, true}, {1, true}, {1, true}});
    }
    EXPECT_EQ(left, std::vector<int16_t>{1});
    EXPECT_TRUE(ui->boxes.isEmpty());
    // The refusals are reported as they come; the warning at the end once.
    ASSERT_FALSE(ui->notices.isEmpty());
    EXPECT_EQ(ui->notices.last().code, kTextReadyModeNotReset);
    EXPECT_EQ(std::count_if(ui->notices.begin(), ui->notices.end(),
                            [](const auto& n) { return n.code == kTextReadyModeNotReset; }),
              1);
    EXPECT_TRUE(stations[1]->readyMode());
    // Every station confirmed: none is left.
    stations[1]->faults().clear();
    EXPECT_TRUE(sub_SerialSetReadyModeAll({{0, true}, {1, true}}).empty());
}

TEST_F(ReadyMode, PlcInstrumentCommandsWaitWhileTheResetRuns)
{
    bool linkInUse = false;
    // The release callback runs in the middle of the reset, which makes it a place to look at the
    // link from inside. Afterwards the link must be free again.
    setReadyModeReservationRelease([&](int16_t) { linkInUse = fkt_SpsLinkInUse(); });
    sub_SerialSetReadyModeAll({{0, true}});
    EXPECT_TRUE(linkInUse);
    EXPECT_FALSE(fkt_SpsLinkInUse());
}

TEST_F(ReadyMode, CheckWithAnEmptyListShowsNothing)
{
    deviceList().bytCount = 0;
    EXPECT_EQ(fkt_SerialCheckReadyModeAll(), 0);
    EXPECT_TRUE(ui->boxes.isEmpty());
}

TEST_F(ReadyMode, CheckListsTheStationsThatAreNotReleased)
{
    for (auto* s : stations) {
        s->setParameter("UPDA", "1");
        s->setParameter("MFRE", "1");
    }
    // Station 0 now meets all three conditions, while station 1 keeps the ready mode from SetUp
    // and loses its measuring release below.
    stations[0]->execute("RDYM! 0");
    stations[1]->setParameter("MFRE", "0");
    bool linkHeldWhileTheBoxIsShown = true;
    ui->onMsgBox = [&](const RecordingUiServices::Box&) { linkHeldWhileTheBoxIsShown = fkt_SpsLinkInUse(); };
    // The result is 0 here as well as when all is in order, so it says nothing about the stations;
    // the box does. It names slot 1 as "2", its position counted from one, not its bus address 4.
    EXPECT_EQ(fkt_SerialCheckReadyModeAll(), 0);
    EXPECT_FALSE(linkHeldWhileTheBoxIsShown);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].caption, QStringLiteral("Überprüfung..."));
    EXPECT_EQ(ui->boxes[0].style, vbCritical);
    EXPECT_EQ(ui->boxes[0].text,
              QStringLiteral("Der Readymode ist bei folgenden Geräten noch nicht zurückgesetzt: 2, \r\n"
                             "Die Messfreigabe ist bei folgenden Geräten noch nicht aktiviert: 2, \r\n"));
}

TEST_F(ReadyMode, CheckWithEveryStationReleasedSaysOk)
{
    for (auto* s : stations) {
        s->execute("RDYM! 0");
        s->setParameter("UPDA", "1");
        s->setParameter("MFRE", "1");
    }
    EXPECT_EQ(fkt_SerialCheckReadyModeAll(), 0);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].style, vbInformation);
    EXPECT_EQ(ui->boxes[0].text, QStringLiteral("Überprüfung von Ready-Mode, Displayupdate und Messfreigabe OK!"));
}

}  // namespace
