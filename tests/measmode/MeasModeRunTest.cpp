// Measurement mode against simulated UDP stations: the start and its order of commands, the window's
// passes that poll, fetch and acknowledge, the PLC lines, the failures that keep a cycle at the
// instrument, and the release at the end.

#include "MeasModeTestSupport.h"

#include "devices/modDataStatistic.h"
#include "records/DeviceSlot.h"

#include "devices/DeviceListView.h"
#include "devices/modDeviceReady.h"
#include "devices/modDeviceTable.h"
#include "link/CommContext.h"
#include "link/modLinkResults.h"
#include "link/modSerialPort.h"
#include "link/modStationBackoff.h"
#include "measmode/modDataActions.h"
#include "measmode/modMeasAcquire.h"
#include "measmode/modMeasMessages.h"
#include "measmode/modMeasStart.h"
#include "measmode/modMeasTick.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceGroup.h"
#include "records/MeasCycleData.h"
#include "records/MeasModeState.h"
#include "records/MeasStationState.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modOpenWindows.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QTest>
#include <memory>

using namespace tormelle;
using namespace tormelle::test;
using sim::FaultKind;
using sim::FaultRule;

namespace {

const QStringList kStartChecks{QStringLiteral("ERRO?"), QStringLiteral("CODE?"), QStringLiteral("RDYM?")};
/// The identification of the basic-settings read ("INFO?" with what the device table files beside it).
const QStringList kIdentify{QStringLiteral("IDEN?"), QStringLiteral("INFO?"), QStringLiteral("ERRO?"),
                            QStringLiteral("CODE?"), QStringLiteral("TORM?"), QStringLiteral("IPEX?"),
                            QStringLiteral("IPVE?"), QStringLiteral("HOST?"), QStringLiteral("MACA?")};
const QStringList kPrepare = QStringList{QStringLiteral("UPDA! 0"), QStringLiteral("MEFR! 0")} + kIdentify
                             + QStringList{QStringLiteral("RDYM! 1"), QStringLiteral("BUID?"), QStringLiteral("MAST! 100"),
                                           QStringLiteral("MEFR! 1"), QStringLiteral("UPDA! 1"), QStringLiteral("REDY!")};
const QStringList kFetch{QStringLiteral("MSTA?"), QStringLiteral("PRNR?"), QStringLiteral("PNAM?"),
                         QStringLiteral("MALL?"), QStringLiteral("EIZA?"), QStringLiteral("KRVA?"),
                         QStringLiteral("EIZA?"), QStringLiteral("REDY!")};

class MeasModeRun : public MeasModeTest {
protected:
    void SetUp() override
    {
        MeasModeTest::SetUp();
        first = AddUdpStation(QStringLiteral("10000001"), QStringLiteral("Press 1"));
        second = AddUdpStation(QStringLiteral("10000002"), QStringLiteral("Press 2"));
    }
    /// Starts as the PLC's "SM 1" of the plain dialect does and forgets the start's traffic.
    void Start()
    {
        ASSERT_EQ(fkt_MeasStartMeasMode(0, -1), 1);
        ForgetReceived();
        PlcLines();
    }
    sim::InstrumentStation* first = nullptr;
    sim::InstrumentStation* second = nullptr;
};

}  // namespace

TEST_F(MeasModeRun, StartChecksAndPreparesEveryInstrumentInOrder)
{
    // Two data actions whose every-n-th counts were under way before the run.
    sub_DataRedimActions(2);
    actionCounters() = {3, 4};
    ASSERT_EQ(fkt_MeasStartMeasMode(0, -1), 1);
    EXPECT_EQ(actionCounters(), (std::vector<int32_t>{0, 0})) << "the counts start again with the run";
    EXPECT_TRUE(QFileInfo(appSettings().strDataDir + QStringLiteral("/Statistic")).isDir());
    // Checks of both instruments first, then the preparation.
    const QStringList expected = kStartChecks + kPrepare;
    EXPECT_EQ(Received(first), expected);
    EXPECT_EQ(Received(second), expected);
    EXPECT_EQ(PlcLines(), (QStringList{QStringLiteral("@6 Sampling active."), QStringLiteral(":1")}));
    EXPECT_EQ(appState().intMeasState, kMeasRunning);
    EXPECT_EQ(measModeState().bytStationCount, 2);
    EXPECT_EQ(window.rows.size(), 2);
    EXPECT_EQ(window.rows[1].value(0), QStringLiteral("10000002"));
    EXPECT_EQ(window.rows[1].value(1), QStringLiteral("1"));
    EXPECT_EQ(window.tabs, (QStringList{QStringLiteral("Press 1"), QStringLiteral("Press 2")}));
    EXPECT_TRUE(window.measureTimerOn);
    EXPECT_EQ(measStationState().arrReadyMode(1), kTrue);
    EXPECT_EQ(measStationState().arrProgramNo(1), -1);
    EXPECT_TRUE(first->readyMode());
    // A second start while the window is open only raises it (after the instruments' checks, which
    // find them in their measuring mode and ask whether to go on).
    ui->msgBoxAnswers = {vbYes, vbYes};
    ui->messageAnswers = {1, 1};
    int raised = 0;
    measModeHooks().raiseMeasWindow = [&] { ++raised; };
    EXPECT_EQ(fkt_MeasStartMeasMode(0, -1), -1);
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(PlcLines().isEmpty());
}

// The start tells its wait window how far it has come, station by station, with the station's number
// and the count, so that the window's bar moves while the instruments are checked and prepared,
// however fast each answers.
TEST_F(MeasModeRun, TheStartReportsItsProgressStationByStation)
{
    QStringList reported;
    measModeHooks().startProgress = [&](int station, int count, const QString& text) {
        reported << QStringLiteral("%1 of %2").arg(station).arg(count);
        EXPECT_TRUE(text.contains(deviceList().slot(static_cast<int16_t>(station - 1)).strCaption)) << qPrintable(text);
    };
    ASSERT_EQ(fkt_MeasStartMeasMode(0, -1), 1);
    measModeHooks().startProgress = nullptr;
    ASSERT_FALSE(reported.isEmpty());
    EXPECT_EQ(reported.count(QStringLiteral("1 of 2")), reported.count(QStringLiteral("2 of 2"))) << qPrintable(reported.join(QLatin1String(", ")));
    for (qsizetype i = 0; i + 1 < reported.size(); i += 2)
        EXPECT_EQ(reported.mid(i, 2), (QStringList{QStringLiteral("1 of 2"), QStringLiteral("2 of 2")}));
}

TEST_F(MeasModeRun, RefusedStartsSendNothingToTheInstruments)
{
    struct Case { const char* name; std::function<void()> arrange; };
    const Case cases[] = {
        {"no row marked", [] { deviceListView().intSelected = -1; }},
        {"a member whose instrument is not listed", [] {
             DeviceGroup& g = deviceGroup();
             g.bytGroupActive = 1;
             g.setMemberCount(2);
             g.intMemberDevice = {0, kGroupMemberNoSlot};
             g.strMemberCaption = {QStringLiteral("Left"), QStringLiteral("Right")};
         }},
    };
    for (const Case& c : cases) {
        resetDeviceGroup();
        deviceListView().intSelected = 0;
        ui->boxes.clear();
        c.arrange();
        EXPECT_EQ(fkt_MeasStartMeasMode(-1, -1), -1) << c.name;
        EXPECT_TRUE(Received(first).isEmpty()) << c.name;
        EXPECT_EQ(ui->boxes.size(), 1) << c.name;
        EXPECT_FALSE(windowLoaded) << c.name;
    }
    EXPECT_TRUE(ui->boxes.last().text.contains(QStringLiteral("Right")));
    EXPECT_TRUE(PlcLines().isEmpty());
}

TEST_F(MeasModeRun, AStartThatNobodyAttendsAsksNothingAndSaysWhyItRefused)
{
    const QString kind = appPaths().strDeviceKind;
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString notice;  ///< what the notice says
    };
    std::unique_ptr<QObject> dialog;  ///< a dialog of the program that tells it is open
    const Case cases[] = {
        {"no row marked", [] { deviceListView().intSelected = -1; }, TextWith(kTextNoDeviceMarked, kind)},
        {"a window of the program is open",
         [&dialog] {
             dialog = std::make_unique<QObject>();
             sub_SystemDialogOpened(dialog.get());
         },
         Text(kTextNotStartedWindowOpen)},
        {"a member whose instrument is not listed",
         [] {
             DeviceGroup& g = deviceGroup();
             g.bytGroupActive = 1;
             g.setMemberCount(2);
             g.intMemberDevice = {0, kGroupMemberNoSlot};
             g.strMemberCaption = {QStringLiteral("Left"), QStringLiteral("Right")};
         },
         QStringLiteral("Right")},
        {"an instrument that another PC measures with",
         [this] { second->execute("RDYM! 1", QStringLiteral("127.0.0.99")); },
         TextWith(kTextInMeasurementModeNotUsed, kind, QStringLiteral("Press 2"), QStringLiteral("10000002"))},
        {"an error state that does not come",
         [this] {
             // Not answered however often it is asked (a single lost answer is asked again).
             first->faults().add(FaultRule(FaultKind::NoAnswer, "ERRO?"));
         },
         QStringLiteral("10000001")},
    };
    for (const Case& c : cases) {
        resetDeviceGroup();
        deviceListView().intSelected = 0;
        dialog.reset();
        ui->boxes.clear();
        ui->notices.clear();
        first->execute("RDYM! 0");
        second->execute("RDYM! 0");
        c.arrange();
        ForgetReceived();
        {
            const UnattendedScope unattended;
            // As the PLC's "SM 1" starts it: time-outs are not reported.
            commContext().intReportTimeouts = kFalse;
            EXPECT_EQ(fkt_MeasStartMeasMode(0, -1), -1) << c.name;
        }
        EXPECT_TRUE(ui->boxes.isEmpty()) << c.name << ": " << ui->boxes.value(0).text.toStdString();
        ASSERT_FALSE(ui->notices.isEmpty()) << c.name;
        EXPECT_TRUE(ui->notices[0].text.contains(c.notice))
            << c.name << ": " << ui->notices[0].text.toStdString() << " / " << c.notice.toStdString();
        EXPECT_FALSE(windowLoaded) << c.name;
        EXPECT_FALSE(Received(first).contains(QStringLiteral("RDYM! 1"))) << c.name;
        EXPECT_TRUE(PlcLines().isEmpty()) << c.name;
    }
}

TEST_F(MeasModeRun, AnInstrumentInMeasuringModeIsStillAskedAboutWhenAPersonStarts)
{
    second->execute("RDYM! 1", QStringLiteral("127.0.0.99"));
    ui->msgBoxAnswers = {vbNo};
    EXPECT_EQ(fkt_MeasStartMeasMode(-1, 0), -1);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].style, vbYesNo | vbCritical | vbDefaultButton2);
    EXPECT_TRUE(ui->notices.isEmpty());
}

TEST_F(MeasModeRun, TheRunNotesItsInstrumentsUntilItsNormalEndAndAnUnattendedStartTakesThemOver)
{
    Start();
    EXPECT_EQ(fkt_DeviceMeasModeInstruments(), (QStringList{QStringLiteral("10000001"), QStringLiteral("10000002")}));
    sub_MeasStopSequence();
    EXPECT_TRUE(fkt_DeviceMeasModeInstruments().isEmpty()) << "a normal end clears the note";
    EXPECT_FALSE(first->readyMode());

    // A run that ended without its end left the second instrument measuring, and its note.
    second->execute("RDYM! 1");
    sub_DeviceNoteMeasModeInstrument(QStringLiteral("10000002"));
    ForgetReceived();
    PlcLines();
    {
        const UnattendedScope unattended;
        EXPECT_EQ(fkt_MeasStartMeasMode(0, -1), 1);
    }
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_TRUE(ui->notices.isEmpty());
    EXPECT_TRUE(Received(second).contains(QStringLiteral("RDYM! 1")));
    EXPECT_EQ(PlcLines(), (QStringList{QStringLiteral("@6 Sampling active."), QStringLiteral(":1")}));
}

TEST_F(MeasModeRun, AProgramChangedDuringTheReadStopsTheStart)
{
    deviceList().slot(0).bytDataCollectIO = 2;
    // The second "PRNR?" of the read finds another program.
    FaultRule changed(FaultKind::ReplaceAnswer, "PRNR?");
    changed.skip = 1;
    changed.count = 1;
    changed.answerText = "2";
    first->faults().add(changed);
    EXPECT_EQ(fkt_MeasStartMeasMode(-1, 0), -1);
    ASSERT_FALSE(ui->boxes.isEmpty());
    EXPECT_TRUE(ui->boxes.last().text.endsWith(QStringLiteral("Code: -16 (PRNR?)"))) << ui->boxes.last().text.toStdString();
    EXPECT_EQ(ui->boxes.last().caption, Text(8401));
    EXPECT_EQ(appState().intMeasState, kMeasStopRequested);
    // No instrument got the "MEFR! 1"/"UPDA! 1"/"REDY!" of a successful start.
    EXPECT_FALSE(Received(second).contains(QStringLiteral("MEFR! 1")));
}

TEST_F(MeasModeRun, IdlePollsGoRoundAndReleaseAMissedCycleOnce)
{
    Start();
    // The first poll finds the piece counter unknown: the instrument is released once, after it
    // was asked once more whether a cycle waits. Every station is polled so.
    QStringList toFirst;
    QStringList toSecond;
    ASSERT_TRUE(Passes([&] {
        toFirst << Received(first);
        toSecond << Received(second);
        return toFirst.size() >= 6 && toSecond.size() >= 6;
    }));
    const QStringList released{QStringLiteral("MSTA?"), QStringLiteral("MERG?"), QStringLiteral("MSTA?"), QStringLiteral("REDY!")};
    EXPECT_EQ(toFirst.mid(0, 4), released) << toFirst.join(u' ').toStdString();
    EXPECT_EQ(toSecond.mid(0, 4), released) << toSecond.join(u' ').toStdString();
    // The next polls only compare.
    EXPECT_EQ(toFirst.mid(4, 2), (QStringList{QStringLiteral("MSTA?"), QStringLiteral("MERG?")})) << toFirst.join(u' ').toStdString();

    // A cycle missed outside the ready mode: "REDY!" refused, ready mode on again, "REDY!" once more.
    first->execute("RDYM! 0");
    first->finishCycle();
    ForgetReceived();
    toFirst.clear();
    ASSERT_TRUE(Passes([&] {
        toFirst << Received(first);
        return toFirst.contains(QStringLiteral("RDYM! 1")) && toFirst.lastIndexOf(QStringLiteral("REDY!")) > toFirst.indexOf(QStringLiteral("RDYM! 1"));
    }));
    const QString trace = toFirst.join(u' ');
    EXPECT_TRUE(trace.contains(QStringLiteral("MSTA? MERG? MSTA? REDY! RDYM! 1 REDY!"))) << trace.toStdString();
    EXPECT_FALSE(toFirst.contains(QStringLiteral("PRNR?"))) << "the missed cycle is not fetched";
    EXPECT_FALSE(first->cycleWaiting());
    EXPECT_EQ(measModeState().lngCycleCount, 0);
    EXPECT_TRUE(PlcLines().isEmpty());
}

TEST_F(MeasModeRun, ACycleThatEndsJustAfterAnIdlePollIsFetchedNotReleasedAsAMissedOne)
{
    Start();
    // The cycle ends just after the instrument answered the poll "0": the look for a missed cycle
    // that follows finds its new piece counter, and a release would give it away unfetched.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = QObject::connect(first, &sim::InstrumentStation::commandExecuted, first, [this, once](const QByteArray& command, int) {
        if (command.startsWith("MSTA?")) {
            QObject::disconnect(*once);
            first->finishCycle();
        }
    });
    ASSERT_TRUE(Passes([] { return measModeState().lngCycleCount == 1; }));
    EXPECT_FALSE(first->cycleWaiting());
    EXPECT_EQ(measStationState().arrPieceCounter(0), first->pieceCounter());
    EXPECT_EQ(measCycleData().lngErrorCode, 0);
    EXPECT_EQ(PlcLines().size(), 1);
}

TEST_F(MeasModeRun, AFinishedCycleIsFetchedAcknowledgedCountedAndReported)
{
    Start();
    first->finishCycle();
    ASSERT_TRUE(Passes([] { return measModeState().lngCycleCount == 1; }));
    EXPECT_EQ(Received(first).mid(0, kFetch.size()), kFetch);
    EXPECT_FALSE(first->cycleWaiting());
    // No protocol file was written for the cycle: the line names none (and never the data folder).
    EXPECT_EQ(PlcLines(), QStringList{QStringLiteral("@3 002 1 0 0 Sample result. \"\"")});
    const QStringList row = window.rows[0];
    EXPECT_EQ(row.value(3), QStringLiteral("1"));
    EXPECT_EQ(row.value(8), QStringLiteral("IO"));
    EXPECT_EQ(row.value(9), QStringLiteral("0 of 500"));
    EXPECT_TRUE(row.value(10).endsWith(QStringLiteral(" s")));
    EXPECT_EQ(row.value(12), QStringLiteral("1"));
    // The other station was polled meanwhile, and nothing more.
    const QStringList toSecond = Received(second);
    EXPECT_GE(Polls(toSecond), 1);
    EXPECT_FALSE(toSecond.contains(QStringLiteral("PRNR?")));
}

TEST_F(MeasModeRun, AFetchedCycleIsCountedInItsHourAndShownOnTheWindow)
{
    Start();
    window.displayCalls.clear();
    const QDateTime before = QDateTime::currentDateTime();
    first->finishCycle();
    ASSERT_TRUE(Passes([] { return measModeState().lngCycleCount == 1; }));
    // The window hears of the station three times: its transfer, the cycle for its graph, and its
    // row after the cycle; whatever it shows of them it draws later.
    EXPECT_EQ(window.displayCalls, (QStringList{"station 0 transfer", "station 0 cycle", "station 0"}));
    ASSERT_EQ(window.stationViews.size(), 3);
    EXPECT_TRUE(window.stationViews[0].transferring);
    EXPECT_TRUE(window.stationViews[1].transferring);
    const MeasStationView& shown = window.stationViews[2];
    EXPECT_FALSE(shown.transferring);
    EXPECT_EQ(shown.station, 0);
    EXPECT_EQ(shown.cycles, 1);
    EXPECT_EQ(shown.result, QStringLiteral("IO"));
    EXPECT_EQ(shown.programNo, 1);
    EXPECT_EQ(shown.pointCount, 500);
    EXPECT_EQ(shown.pieceCounter, QStringLiteral("1"));
    EXPECT_GE(shown.turnSeconds, 0.0);
    const DeviceSlot& slot = deviceList().slot(window.rows[0].value(1).toInt());
    EXPECT_EQ(shown.remark, slot.strRemark);
    const auto hour = static_cast<size_t>(before.time().hour());
    EXPECT_EQ(slot.lngHourIO[hour] + slot.lngHourIO[(hour + 1) % 24], 1);
    EXPECT_GE(slot.lngHourDate, StatisticDayNumber(before.date()));

    // The next cycle of the station: the same reports, its count one more.
    window.displayCalls.clear();
    first->finishCycle();
    ASSERT_TRUE(Passes([] { return measModeState().lngCycleCount == 2; }));
    EXPECT_EQ(window.displayCalls, (QStringList{"station 0 transfer", "station 0 cycle", "station 0"}));
    EXPECT_EQ(window.stationViews.last().cycles, 2);
    EXPECT_EQ(window.rows[0].value(12), QStringLiteral("2"));
}

TEST_F(MeasModeRun, IdlePassesOnlyPoll)
{
    Start();
    window.displayCalls.clear();
    window.measureTimerOn = true;
    // Every station is polled, again and again.
    QStringList toFirst;
    QStringList toSecond;
    ASSERT_TRUE(Passes([&] {
        toFirst << Received(first);
        toSecond << Received(second);
        return Polls(toFirst) >= 3 && Polls(toSecond) >= 3;
    }));
    for (const QStringList& received : {toFirst, toSecond})
        EXPECT_FALSE(received.contains(QStringLiteral("PRNR?"))) << "no cycle was fetched";
    // Nothing reached the window: no report, no message, its pass left as it was.
    EXPECT_TRUE(window.displayCalls.isEmpty());
    EXPECT_TRUE(window.stationViews.isEmpty());
    EXPECT_TRUE(window.messages.isEmpty());
    EXPECT_TRUE(window.measureTimerOn);
    EXPECT_TRUE(PlcLines().isEmpty());
}

TEST_F(MeasModeRun, ThePollsGoOnWhateverOtherPassesChangedOnTheLine)
{
    // What other passes may leave behind between two passes of the window (a changed setting among
    // them); every station is polled on, answers and all, and no cycle is fetched.
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Case> cases{
        {"nothing", [] {}},
        {"the cycle data's timing", [] { sub_SerialSetTimeouts(kTimingMeasData, static_cast<int16_t>(appSettings().intBaudrate), 0); }},
        {"the polling timing with the extra time of a long command",
         [] { sub_SerialSetTimeouts(kTimingMeasPolling, static_cast<int16_t>(appSettings().intBaudrate), kTrue); }},
        {"a time-out set by hand", [] { commContext().lngAnswerTimeout += 1; }},
        {"the selection time-out alone", [] { commContext().lngSelectTimeout += 1; }},
        {"the answer time-out of the settings", [] { appSettings().sngUdpTimeout *= 2; }},
        {"the time-out factor of the settings", [] { appSettings().sngTimeoutFactor *= 2; }},
        {"a baud index outside the table", [] { appSettings().intBaudrate = 99; }},
        {"the instrument's port object dropped", [] { commContext().objInstrumentPort.reset(); }},
    };
    Start();
    ASSERT_TRUE(Passes([] { return MeasFetchesUnderWay(); }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        ForgetReceived();
        const int64_t answered = MeasPollsAnswered();
        QStringList toFirst;
        QStringList toSecond;
        ASSERT_TRUE(Passes([&] {
            toFirst << Received(first);
            toSecond << Received(second);
            return Polls(toFirst) >= 2 && Polls(toSecond) >= 2 && MeasPollsAnswered() >= answered + 4;
        }));
        for (const QStringList& received : {toFirst, toSecond})
            EXPECT_FALSE(received.contains(QStringLiteral("PRNR?"))) << "no cycle was fetched";
    }
    EXPECT_TRUE(window.messages.isEmpty()) << window.messages.value(0).value(1).toStdString();
}

TEST_F(MeasModeRun, ARefusedAcknowledgeIsLoggedAndRetriedAfterTheReadyMode)
{
    Start();
    FaultRule refuse(FaultKind::Refuse, "REDY!");
    refuse.count = 1;
    first->faults().add(refuse);
    first->finishCycle();
    ASSERT_TRUE(Passes([] { return measModeState().lngCycleCount == 1; }));
    EXPECT_EQ(Received(first).mid(kFetch.size() - 1, 3),
              (QStringList{QStringLiteral("REDY!"), QStringLiteral("RDYM! 1"), QStringLiteral("REDY!")}));
    const QList<QByteArray> log = MessageLog().split('\n');
    ASSERT_GE(log.size(), 2);
    EXPECT_TRUE(log[0].contains("   [10000001/155] Error -"));
    EXPECT_TRUE(log[0].endsWith(" while sending ready signal.\r"));
    EXPECT_EQ(measModeState().lngCycleCount, 1);
    EXPECT_FALSE(first->cycleWaiting());
}

TEST_F(MeasModeRun, AFetchStoppedBeforeItsAcknowledgeIsNoCycle)
{
    Start();
    // The station stops answering "PNAM?" (however often it is asked within the time-out).
    first->faults().add(FaultRule(FaultKind::NoAnswer, "PNAM?"));
    first->finishCycle();
    ASSERT_TRUE(Passes([this] { return !window.messages.isEmpty(); }));
    first->faults().clear();
    EXPECT_FALSE(Received(first).contains(QStringLiteral("REDY!")));
    EXPECT_EQ(measModeState().lngCycleCount, 0);
    EXPECT_TRUE(PlcLines().isEmpty());
    EXPECT_TRUE(window.rows[0].value(8).isEmpty());
    // Every station shows idle, the station that was read included.
    EXPECT_TRUE(window.stationViews.isEmpty() || !window.stationViews.last().transferring);
    ASSERT_EQ(window.messages.size(), 1);
    EXPECT_TRUE(window.messages[0][1].startsWith(QStringLiteral("[10000001/115] Error -11 "))) << window.messages[0][1].toStdString();
    // The cycle stays at the instrument; once the station's pause as a silent one has passed, a
    // poll of the station fetches it.
    EXPECT_TRUE(first->cycleWaiting());
    EXPECT_TRUE(LinkStationResting(0));
    ASSERT_TRUE(Passes([] { return measModeState().lngCycleCount == 1; }));
    const QStringList received = Received(first);
    const qsizetype fetch = received.indexOf(QStringLiteral("PRNR?")) - 1;
    ASSERT_GE(fetch, 0) << received.join(u' ').toStdString();
    EXPECT_EQ(received.mid(fetch, kFetch.size()), kFetch) << received.join(u' ').toStdString();
    EXPECT_FALSE(first->cycleWaiting());
    EXPECT_EQ(PlcLines().size(), 1);
    EXPECT_EQ(window.messages.size(), 1);
}

TEST_F(MeasModeRun, AFetchGivenUpAfterItsTransferBeganLeavesTheStationShownIdle)
{
    Start();
    // The curve attributes come garbled however often they are asked: the fetch gives up after the
    // cycle's general data was read.
    first->faults().add(FaultRule(FaultKind::WrongBlockCheck, "KRVA?"));
    first->finishCycle();
    QStringList received;
    ASSERT_TRUE(Passes([&] {
        received << Received(first);
        return received.count(QStringLiteral("KRVA?")) >= 3 && LinkStationResting(0);
    }));
    EXPECT_EQ(measModeState().lngCycleCount, 0);
    EXPECT_TRUE(first->cycleWaiting());
    EXPECT_FALSE(received.contains(QStringLiteral("REDY!"))) << received.join(u' ').toStdString();
    // The window shows no transfer under way, nor a cycle.
    EXPECT_TRUE(window.stationViews.isEmpty() || !window.stationViews.last().transferring);
    EXPECT_TRUE(window.stationViews.isEmpty() || window.stationViews.last().cycles == 0);
    EXPECT_FALSE(window.displayCalls.contains(QStringLiteral("station 0 cycle")));
    EXPECT_TRUE(window.rows[0].value(8).isEmpty());
    first->faults().clear();
}

TEST_F(MeasModeRun, ARunTimeErrorInADeliveryIsMessage142AndTheRunGoesOn)
{
    Start();
    window.rows.clear();  // the station's row is missing
    first->finishCycle();
    ASSERT_TRUE(Passes([this] { return !window.messages.isEmpty(); }));
    EXPECT_EQ(window.messages.last()[1],
              QStringLiteral("[10000001/142] ") + Text(8429) + QStringLiteral(" (Code 25)"));
    // The other station's cycles are fetched on.
    second->finishCycle();
    ASSERT_TRUE(Passes([this] { return !second->cycleWaiting() && measModeState().lngCycleCount == 2; }));
    EXPECT_FALSE(first->cycleWaiting());
}

TEST_F(MeasModeRun, PausedOrBusyTicksDoNothing)
{
    Start();
    for (const auto& [state, busy] : {std::pair{kMeasPaused, false}, std::pair{kMeasRunning, true}}) {
        appState().intMeasState = state;
        appState().bMeasTickBusy = busy;
        window.measureTimerOn = true;
        fkt_MeasTimerCycle();
        EXPECT_TRUE(Received(first).isEmpty());
        EXPECT_TRUE(window.measureTimerOn);
        EXPECT_EQ(measModeState().intCurrentStation, 0);
    }
}

TEST_F(MeasModeRun, APausedRunOrOneAskedToEndAsksTheStationsNothing)
{
    for (const int16_t state : {kMeasPaused, kMeasStopRequested}) {
        SCOPED_TRACE(state);
        appState().intMeasState = kMeasRunning;
        Start();
        ASSERT_TRUE(Passes([this] { return Polls(Received(first)) >= 1; }));
        appState().intMeasState = state;
        window.measureTimerOn = true;
        fkt_MeasWindowPass();
        ASSERT_TRUE(QTest::qWaitFor([] { return !MeasFetchesUnderWay(); }, kRunWaitMs));
        first->finishCycle();
        ForgetReceived();
        // The window's passes go on (a hundred of them, with the events between).
        for (int pass = 0; pass < 100; ++pass) {
            fkt_MeasWindowPass();
            QTest::qWait(1);
        }
        EXPECT_TRUE(Received(first).isEmpty());
        EXPECT_TRUE(Received(second).isEmpty());
        EXPECT_TRUE(first->cycleWaiting());
        EXPECT_TRUE(window.measureTimerOn);
        EXPECT_EQ(measModeState().lngCycleCount, 0);
        sub_MeasStopSequence();
        first->execute("REDY!");
    }
}

TEST_F(MeasModeRun, PlcResultLineNamesTheStationByAddressOrBusAddress)
{
    RedimMeasStationState(1);
    measStationState().arrDevice(0) = 1;
    measStationState().arrProgramNo(0) = 3;
    const QString sep = QString(QDir::separator());
    measStationState().arrProtocolFile(0) = sep + QStringLiteral("x") + sep + QStringLiteral("y.qpo");
    appSettings().strDataDir = QDir::rootPath() + QStringLiteral("Data/");
    const QString quoted = QLatin1Char('"') + QDir::toNativeSeparators(QDir::rootPath() + QStringLiteral("Data/x/y.qpo"))
                           + QLatin1Char('"');
    MeasCycleData& cycle = measCycleData();
    struct Case { const char* result; int32_t error; bool ethernet; const char* line; };
    const Case cases[] = {
        {"IOW", 0, true, "@3 3 3 0 0 Sample result. "},
        {"NIT", 4194304, true, "@3 3 3 1 4194304 Sample result. "},
        {"NV", 16, false, "@3 2 3 1 16 Sample result. "},
        {"IO", 0, false, "@3 2 3 0 0 Sample result. "},
    };
    for (const Case& c : cases) {
        cycle.strResult = QLatin1String(c.result);
        cycle.lngErrorCode = c.error;
        appSettings().intPort = c.ethernet ? kPortEthernet : 0;
        EXPECT_EQ(MeasPlcResultLine(0), QLatin1String(c.line) + quoted);
    }
    // A cycle without a protocol file (the fetch stopped before the data, or the file could not be
    // written): empty quotes and the error code, never the data folder.
    measStationState().arrProtocolFile(0).clear();
    cycle.strResult = QStringLiteral("NV");
    cycle.lngErrorCode = 4194304;
    appSettings().intPort = kPortEthernet;
    EXPECT_EQ(MeasPlcResultLine(0), QStringLiteral("@3 3 3 1 4194304 Sample result. \"\""));
}

TEST_F(MeasModeRun, TheEndReleasesEveryInstrumentAndAnswersThePlcOnce)
{
    Start();
    appState().intPlcQuitRequest = kTrue;
    sub_MeasStopSequence();
    const QStringList release{QStringLiteral("RDYM! 0"), QStringLiteral("RDYM?"), QStringLiteral("MEFR! 1"),
                              QStringLiteral("MAST! 0")};
    EXPECT_EQ(Received(first), release);
    EXPECT_EQ(Received(second), release);
    EXPECT_EQ(PlcLines(), (QStringList{QStringLiteral("@4 Sampling off."), QStringLiteral(":1")}));
    EXPECT_FALSE(windowLoaded);
    EXPECT_EQ(appState().intMeasState, kMeasNotActive);
    EXPECT_EQ(appState().intPlcQuitRequest, 0);
    // The unload leaves one default station.
    EXPECT_EQ(measModeState().bytStationCount, 1);
    EXPECT_EQ(measStationState().arrProgramNo.ubound(), 0);
    EXPECT_EQ(measStationState().arrPieceCounter(0), -1);
    EXPECT_EQ(measStationState().arrEizaCounter(0), -1);
}
