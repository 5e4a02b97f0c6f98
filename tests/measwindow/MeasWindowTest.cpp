// The measurement window against simulated UDP stations: its controls by name, the pass that polls
// and fetches, the pause, the protocol search, the close box as the end button, the stop sequence
// and the view values it keeps, a failed initialisation and the disk-space watch.

#include "MeasModeTestSupport.h"

#include "devices/modReservation.h"
#include "link/LinkWindows.h"
#include "link/modLinkResults.h"
#include "link/modSerialCommand.h"
#include "link/modSerialSps.h"
#include "toolbox/AppPaths.h"
#include "link/modSerialReadyMode.h"
#include "link/modSerialCommand.h"
#include "measmode/modMeasStart.h"
#include "toolbox/modText.h"
#include "measwindow/frmMeas.h"
#include "measwindow/frmMeasInitInfo.h"
#include "common/LayoutAudit.h"
#include "devices/DeviceListView.h"
#include "toolbox/modCodec.h"
#include "common/WindowDump.h"
#include "devices/modDataStatistic.h"
#include "graph/CStatChart.h"
#include "graph/CWGraph.h"
#include "records/DeviceSlot.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/MeasModeState.h"
#include "records/MeasStationState.h"
#include "settings/modChartLayout.h"
#include "settings/modRegistry.h"
#include "toolbox/modSystemUi.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QCheckBox>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace tormelle;
using namespace tormelle::test;
using sim::FaultKind;
using sim::FaultRule;

namespace {

/// Lets events run until the condition holds; false when it did not within the limit.
bool WaitFor(const std::function<bool()>& condition, int limitMs = 15000)
{
    const QDeadlineTimer deadline(limitMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

bool WindowLoaded() { return fkt_SystemIsFormLoaded(QStringLiteral("frmMeas")) != 0; }

class MeasWindow : public MeasModeTest {
protected:
    void SetUp() override
    {
        MeasModeTest::SetUp();
        first = AddUdpStation(QStringLiteral("10000001"), QStringLiteral("Press 1"));
        MeasModeHooks& hooks = measModeHooks();
        hooks.loadMeasWindow = [] { frmMeas::Load(); };
        hooks.unloadMeasWindow = [] {
            if (frmMeas* f = frmMeas::instance())
                f->Form_Unload();
        };
        hooks.showMainWindow = [this](bool show) { mainShown.append(show); };
        frmMeas::setProgramStarter([this](const QString& program, const QStringList& arguments) {
            started.append(program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')));
            return true;
        });
    }
    void TearDown() override
    {
        if (frmMeas* f = frmMeas::instance())
            f->Form_Unload();
        QCoreApplication::processEvents();
        frmMeas::setProgramStarter({});
        MeasModeTest::TearDown();
    }
    sim::InstrumentStation* first = nullptr;
    sim::InstrumentStation* second = nullptr;
    QList<bool> mainShown;
    QStringList started;
};

}  // namespace

TEST_F(MeasWindow, ThePassLaysTheSingleViewOutAgainOnlyAsWhatItFollowsChanges)
{
    ASSERT_EQ(fkt_MeasStartMeasMode(0, 0), 1);
    frmMeas* f = frmMeas::instance();
    ASSERT_NE(f, nullptr);
    f->show();
    f->tabDetails->setCurrentIndex(2);
    sub_RegistryWriteLong(kHkeyCurrentUser, MeasmodeDisplayKey(), QStringLiteral("Changed"), 1);
    CWGraph* g = f->graph[0];
    int passes = 0;
    QObject::connect(f->timMeasure, &QTimer::timeout, f, [&] { ++passes; });
    const auto somePasses = [&] {
        const int from = passes;
        return WaitFor([&] { return passes >= from + 3; });
    };
    // The graph stands where a layout made now would place it: the passes placed it for what it
    // follows as it is now.
    const auto placedForNow = [&] {
        const QRect placed = g->geometry();
        f->subMeasGraphLayout();
        return g->geometry() == placed && !g->isHidden();
    };
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Case> cases{
        {"nothing", [] {}},
        {"the window made larger", [&] { f->resize(f->width() + 150, f->height() + 120); }},
        {"the window made smaller", [&] { f->resize(f->width() - 100, f->height() - 80); }},
        {"the details hidden", [&] { f->cmdDetails->click(); }},
        {"the details shown", [&] { f->cmdDetails->click(); }},
        {"another page and back", [&] {
             f->tabDetails->setCurrentIndex(0);
             ASSERT_TRUE(somePasses());
             f->tabDetails->setCurrentIndex(2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        ASSERT_TRUE(somePasses());
        EXPECT_TRUE(placedForNow());
    }
}

TEST_F(MeasWindow, HoldsEveryControlByName)
{
    ASSERT_EQ(fkt_MeasStartMeasMode(0, 0), 1);
    frmMeas* f = frmMeas::instance();
    ASSERT_NE(f, nullptr);
    const QStringList names{
        "tabDevice", "fraFrame1", "fraFrame2", "fraFrame3", "labStation", "labStationValue", "labDeviceSerial",
        "labDeviceSerialValue", "labMeasValues", "labMeasValuesValue", "labResult", "labResultValue", "labTrend",
        "labTrendValue", "picIO", "picIOW", "picNIO", "imgTrend", "labComponent", "labComponentValue", "labCharge",
        "labChargeValue", "labSerial", "labSerialValue", "labProgram", "labProgramValue", "labProgramName",
        "labProgramNameValue", "labCounter", "labCounterValue", "labNioCount", "labNioCountValue", "labUsedTime",
        "labUsedTimeValue", "labRemark", "cmdMeas", "cmdProtocolSearch", "cmdMinimize", "cmdHelp", "cmdDetails",
        "chkMultigraph", "cmdPlotTuner", "tabDetails", "mscStatisticTime", "chkStatisticStacking",
        "txtLastResultGroupStatistic", "mscStatisticGroupOverview", "mscStatisticGroup",
        "mscStatisticGroupAllOverview", "mscStatisticGroupAll", "chkStatisticGroupStacking", "graph1", "graph32",
        "lvwDataTransmit", "lvwActions", "lvwMessages", "lvwGroupResults", "lvwDeviceList",
        "fraRbdStandardabweichung", "fraBpdStandardabweichung", "labRbdCpk", "labRbdCpkWert", "labBpdBewertungWert",
        "picRbdIO", "picBpdNio", "graphRbd1", "graphRbdh16", "graphBpd16", "graphBpdh1", "stbMeas", "timMeasure",
        "timFormQuit", "timPassedTime", "timConfigGraph"};
    for (const QString& name : names)
        EXPECT_NE(f->findChild<QObject*>(name), nullptr) << name.toStdString();
    EXPECT_EQ(f->findChild<QObject*>(QStringLiteral("graph33")), nullptr);
    EXPECT_EQ(f->findChild<QObject*>(QStringLiteral("graphRbd17")), nullptr);
    EXPECT_EQ(f->tabDetails->count(), 9);
    EXPECT_EQ(f->cmdMeas->text(), Text(8601));
    EXPECT_EQ(f->windowTitle(), TextWith(8600, QStringLiteral("Tormelle 4720")));
    EXPECT_TRUE(f->cmdProtocolSearch->isDefault());
    EXPECT_EQ(f->timMeasure->interval(), 1);
    EXPECT_EQ(f->timFormQuit->interval(), 500);
    EXPECT_EQ(f->timPassedTime->interval(), 1000);
    EXPECT_TRUE(f->isVisible());
}

TEST_F(MeasWindow, TheLinkKnowsItIsOpenUntilItIsUnloaded)
{
    EXPECT_FALSE(measurementDisplayOpen());
    ASSERT_EQ(fkt_MeasStartMeasMode(0, 0), 1);
    frmMeas* f = frmMeas::instance();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(measurementDisplayOpen());
    f->Form_Unload();
    EXPECT_FALSE(measurementDisplayOpen()) << "unloaded, also before it is deleted";
}

TEST_F(MeasWindow, PollsFetchesPausesAndStopsThroughTheEndButton)
{
    ASSERT_EQ(fkt_MeasStartMeasMode(0, -1), 1);
    frmMeas* f = frmMeas::instance();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(mainShown, QList<bool>{false});
    ForgetReceived();
    ASSERT_TRUE(WaitFor([&] { return Received(first).contains(QStringLiteral("MSTA?")); }));

    first->finishCycle();
    // The window draws what the cycle changed after the pass.
    ASSERT_TRUE(WaitFor([&] { return measModeState().lngCycleCount == 1 && !f->redrawPending(); }));
    EXPECT_EQ(f->lvwDeviceList->topLevelItem(0)->text(8), QStringLiteral("IO"));
    ASSERT_TRUE(WaitFor([&] { return f->stbMeasPanel[1]->text().contains(QStringLiteral("1 ")); }));

    // Paused: the caption blinks; the status bar goes on; no station is polled, and the pass,
    // which only serves the PLC now, wakes the program seldom.
    appState().intMeasState = kMeasPaused;
    ASSERT_TRUE(WaitFor([&] { return f->timMeasure->interval() == frmMeas::kPausedPassMs; }));
    ForgetReceived();
    ASSERT_TRUE(WaitFor([&] { return f->windowTitle().endsWith(Text(8606)); }));
    ASSERT_TRUE(WaitFor([&] { return !f->windowTitle().endsWith(Text(8606)); }));
    EXPECT_FALSE(Received(first).contains(QStringLiteral("MSTA?")));
    // Resumed: polling at full pace again.
    appState().intMeasState = kMeasRunning;
    ASSERT_TRUE(WaitFor([&] { return f->timMeasure->interval() == frmMeas::kPassMs; }));
    ASSERT_TRUE(WaitFor([&] { return Received(first).contains(QStringLiteral("MSTA?")); }));

    // F4 starts the protocol viewer while measuring goes on.
    QTest::keyClick(f, Qt::Key_F4);
    ASSERT_EQ(started.size(), 1);
    EXPECT_TRUE(started[0].endsWith(QStringLiteral(" protocol")));
    EXPECT_EQ(appState().intMeasState, kMeasRunning);

    // The close box presses the end button.
    f->tabDetails->setCurrentIndex(4);
    PlcLines();
    ForgetReceived();
    f->close();
    EXPECT_EQ(appState().intMeasState, kMeasStopRequested);
    EXPECT_FALSE(f->cmdMeas->isEnabled());
    ASSERT_TRUE(WaitFor([] { return !WindowLoaded(); }));
    EXPECT_TRUE(Received(first).contains(QStringLiteral("RDYM! 0")));
    EXPECT_EQ(PlcLines(), QStringList{QStringLiteral("@4 Sampling off.")});
    EXPECT_EQ(appState().intMeasState, kMeasNotActive);
    EXPECT_EQ(mainShown.last(), true);
    EXPECT_EQ(fkt_RegistryGetSetting(QStringLiteral("MeasSelectedDetailIndex"), QString()), QStringLiteral("5"));
    EXPECT_EQ(fkt_RegistryGetSetting(QStringLiteral("MeasSelectedDeviceEntry"), QString()), QStringLiteral("1"));
    // The load showed the details (the stored default), so the unload keeps them shown.
    EXPECT_EQ(fkt_RegistryGetSetting(QStringLiteral("MeasMaximizedDialog"), QString()), QStringLiteral("1"));
}

TEST_F(MeasWindow, APassDueWhileARenewalWaitsRunsAfterIt)
{
    ASSERT_EQ(fkt_MeasStartMeasMode(0, -1), 1);
    frmMeas* f = frmMeas::instance();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(WaitFor([&] { return Received(first).contains(QStringLiteral("MSTA?")); }));
    // The renewal's acknowledgement comes late: the 1 ms pass falls due many times inside its wait.
    FaultRule late(FaultKind::Late, "MAST!");
    late.count = 1;
    late.delayMs = 150;
    first->faults().add(late);
    ForgetReceived();
    EXPECT_EQ(fkt_CommRenewReservation(0), kLinkDone) << "the renewal got its own acknowledgement";
    // No poll comes in between. Whether the renewal also asked who holds the instrument depends on
    // whether the late answer came within its first short wait, which a loaded machine decides. A
    // station's request that had left before the renewal began (the poll's "MERG?" after a "0") may
    // arrive before it: it is no request sent inside the wait.
    QStringList renewal = Received(first);
    const qsizetype began = renewal.indexOf(QStringLiteral("MAST! 100"));
    ASSERT_GE(began, 0);
    EXPECT_LE(began, 1) << "at most the one request in flight before the renewal";
    renewal = renewal.mid(began);
    for (const QString& request : renewal)
        EXPECT_TRUE(request == QStringLiteral("MAST! 100") || request == QStringLiteral("BUID?"))
            << "no poll inside the renewal's wait: " << request.toStdString();
    EXPECT_FALSE(f->timMeasure->isActive());
    // Polling goes on once the renewal has ended.
    ASSERT_TRUE(WaitFor([&] { return Received(first).contains(QStringLiteral("MSTA?")); }));
    first->finishCycle();
    ASSERT_TRUE(WaitFor([] { return measModeState().lngCycleCount == 1; }));
}

TEST_F(MeasWindow, ACycleIsShownInTheRowTheDetailsTheCaptionAndTheHourlyCounters)
{
    second = AddUdpStation(QStringLiteral("10000002"), QStringLiteral("Press 2"));
    sub_RegistrySaveSetting(QStringLiteral("MeasMaximizedDialog"), QStringLiteral("1"));
    ASSERT_EQ(fkt_MeasStartMeasMode(0, 0), 1);
    frmMeas* f = frmMeas::instance();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->cmdDetails->text(), Text(8605));
    EXPECT_FALSE(f->tabDetails->isTabVisible(1));
    EXPECT_FALSE(f->tabDetails->isTabVisible(6));
    const int hour = QTime::currentTime().hour();
    first->finishCycle();
    // The window draws what the cycle changed after the pass.
    ASSERT_TRUE(WaitFor([&] { return measModeState().lngCycleCount == 1 && !f->redrawPending(); }));
    QTreeWidgetItem* row = f->lvwDeviceList->topLevelItem(0);
    EXPECT_EQ(row->text(8), QStringLiteral("IO"));
    EXPECT_TRUE(row->text(9).contains(QLatin1Char(' ') + Text(7851) + QLatin1Char(' ')));
    EXPECT_TRUE(row->text(10).endsWith(QStringLiteral(" s")));
    EXPECT_EQ(f->graph[0]->Caption(), QStringLiteral("Station Press 1") + QString(68, QLatin1Char(' ')) + "OK");
    EXPECT_EQ(f->graph[0]->CaptionColor(), 32768);
    EXPECT_EQ(f->labResultValue->text(), QStringLiteral("OK"));
    EXPECT_EQ(f->labMeasValuesValue->text(), row->text(9));
    EXPECT_TRUE(f->imgDatenuebertragung->isHidden());
    EXPECT_EQ(f->tabDevice->tabData(0).toInt(), 4);
    // Counted in the hour of the cycle (the hour may have turned meanwhile).
    const DeviceSlot& slot = deviceList().slot(0);
    EXPECT_EQ(slot.lngHourIO[static_cast<size_t>(hour)] + slot.lngHourIO[static_cast<size_t>((hour + 1) % 24)], 1);
    EXPECT_EQ(slot.lngHourDate, StatisticDayNumber(QDate::currentDate()));
    EXPECT_EQ(f->mscStatisticTime->RowCount(), 24);

    // Another station's tab: its details, chart and graph; the old graph hides in the single view.
    f->tabDetails->setCurrentIndex(2);
    f->tabDevice->setCurrentIndex(1);
    ASSERT_TRUE(WaitFor([] { return measModeState().bytSelectedStation == 2; }));
    EXPECT_EQ(f->labStationValue->text(), QStringLiteral("Press 2"));
    EXPECT_TRUE(f->graph[0]->isHidden());
    EXPECT_FALSE(f->graph[1]->isHidden());
    EXPECT_EQ(f->graph[1]->Caption(), QStringLiteral("Station Press 2"));

    // A double click in the multi-graph view: the single view of that station, stored by the pass.
    const QString cells = MeasmodeDisplayKey() + QStringLiteral("\\Setting0");
    sub_RegistryWriteLong(kHkeyCurrentUser, cells, QStringLiteral("Mode"), 1);
    sub_RegistryWriteLong(kHkeyCurrentUser, cells, QStringLiteral("Device1"), 1);
    sub_RegistryWriteLong(kHkeyCurrentUser, cells, QStringLiteral("Device2"), 2);
    f->chkMultigraph->click();
    ASSERT_TRUE(WaitFor([&] { return f->chkMultigraph->isEnabled(); }));
    EXPECT_EQ(fkt_RegistryReadLong(kHkeyCurrentUser, RegistryProgramRoot() + QStringLiteral("\\Settings"),
                                   QStringLiteral("MeasMultigraphDisplay"), -1),
              1);
    ASSERT_TRUE(WaitFor([&] { return !f->graph[0]->isHidden() && !f->graph[1]->isHidden(); }));
    EXPECT_EQ(fkt_RegistryReadLong(kHkeyCurrentUser, MeasmodeDisplayKey(), QStringLiteral("Changed"), -1), 0);
    QTest::mouseDClick(f->graph[1], Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !f->chkMultigraph->isChecked() && f->chkMultigraph->isEnabled(); }));
    EXPECT_EQ(fkt_RegistryReadLong(kHkeyCurrentUser, RegistryProgramRoot() + QStringLiteral("\\Settings"),
                                   QStringLiteral("MeasMultigraphDisplay"), -1),
              0);
    EXPECT_EQ(f->tabDevice->currentIndex(), 1);
    DumpWindow(f, QStringLiteral("frmMeas_after_cycle"));
}

TEST_F(MeasWindow, TheGraphFollowsTheWindowAndItsPagesWhileMeasuring)
{
    // The passes lay the graphs out only when what they follow changed: a new size, the page, the
    // station shown. Each of them still reaches the graph.
    sub_RegistrySaveSetting(QStringLiteral("MeasMaximizedDialog"), QStringLiteral("1"));
    ASSERT_EQ(fkt_MeasStartMeasMode(0, 0), 1);
    frmMeas* f = frmMeas::instance();
    ASSERT_NE(f, nullptr);
    f->tabDetails->setCurrentIndex(2);
    CWGraph* g = f->graph[0];
    ASSERT_TRUE(WaitFor([&] { return !g->isHidden(); }));
    const int before = g->width();
    f->resize(f->width() + 200, f->height());
    ASSERT_TRUE(WaitFor([&] { return g->width() >= before + 150; })) << g->width() << " " << before;
    // Another page and back: the graph shows again, laid out for the window as it is now.
    f->tabDetails->setCurrentIndex(4);
    const int now = g->width();
    f->resize(f->width() - 100, f->height());
    f->tabDetails->setCurrentIndex(2);
    ASSERT_TRUE(WaitFor([&] { return g->width() <= now - 80 && !g->isHidden(); })) << g->width() << " " << now;
    // Many idle passes later the graph stands where it was laid out.
    const QRect placed = g->geometry();
    ForgetReceived();
    qsizetype polls = 0;
    ASSERT_TRUE(WaitFor([&] { return (polls += Received(first).count(QStringLiteral("MSTA?"))) >= 20; }));
    EXPECT_EQ(g->geometry(), placed);
    EXPECT_FALSE(g->isHidden());
}

TEST_F(MeasWindow, TheClinchThicknessOfACycleFillsItsChartsAndFrames)
{
    DeviceSlot& device = deviceList().slot(0);
    device.bytDataCollectIO = 2;
    device.bytDataCollectNIO = 2;
    for (const auto& [key, value] : std::initializer_list<std::pair<const char*, const char*>>{
             {"CLIN", "1"}, {"RBFU", "1"}, {"BPFU", "1"}, {"RBBE", "1"}, {"BPBE", "1"},
             {"RBGR", "1.000,1.200,1.800,2.000"}, {"BPGR", "3.000,3.500,4.500,5.000"}, {"RBWE", "1.000"},
             {"BPWE", "4.000"}})
        first->setParameter(1, key, value);
    ASSERT_EQ(fkt_MeasStartMeasMode(0, 0), 1);
    frmMeas* f = frmMeas::instance();
    ASSERT_NE(f, nullptr);
    first->finishCycle();
    ASSERT_TRUE(WaitFor([] { return measModeState().lngCycleCount == 1; }));
    first->setParameter(1, "RBWE", "2.000");
    first->finishCycle();
    ASSERT_TRUE(WaitFor([&] { return measModeState().lngCycleCount == 2 && !f->redrawPending(); }));

    // The run chart: the first value as measured and as charted, then the second; its Y axis one
    // step (a twentieth of the limit span) beyond the limits; the bands filled.
    const CWGraphModel& run = f->graphRbd[0]->model();
    EXPECT_EQ(run.Plots().Item(1).YData(), (std::vector<double>{1.0, 1.0, 2.0}));
    EXPECT_FLOAT_EQ(static_cast<float>(run.Axes().Item(2).Minimum()), 0.95F);
    EXPECT_FLOAT_EQ(static_cast<float>(run.Axes().Item(2).Maximum()), 2.05F);
    ASSERT_EQ(run.Annotations().Count(), 5);
    EXPECT_TRUE(run.Annotations().Item(4).Shape().FillVisible());
    const CWGraphModel& histogram = f->graphRbdh[0]->model();
    EXPECT_EQ(histogram.Plots().Item(1).PointCount(), 100);
    EXPECT_EQ(histogram.Axes().Item(2).Maximum(), 2.0);
    EXPECT_EQ(f->graphRbd[1]->model().Plots().Item(1).PointCount(), 0);
    auto label = [f](const char* name) { return f->findChild<QLabel*>(QLatin1String(name)); };
    EXPECT_EQ(label("labRbdStandardabweichungWert")->text(), QStringLiteral("0.500 mm"));
    EXPECT_EQ(label("labRbdCpkWert")->text(), QStringLiteral("0.333"));

    // A cycle without a BPD value: no figures, "NOK"; the extremes move, the statistics do not.
    first->setParameter("DERG", "IO,1,NIO,0");
    first->setParameter(1, "BPWE", "5.500");
    first->finishCycle();
    ASSERT_TRUE(WaitFor([&] { return measModeState().lngCycleCount == 3 && !f->redrawPending(); }));
    for (const char* name : {"labBpdMesswertWert", "labBpdMinimumWert", "labBpdMaximumWert"})
        EXPECT_EQ(label(name)->text(), QStringLiteral("-")) << name;
    EXPECT_EQ(label("labBpdBewertungWert")->text(), QStringLiteral("NOK"));
    EXPECT_FALSE(label("picBpdNio")->isHidden());
    EXPECT_EQ(measStationState().arrBpdStatCount(0), 2);
    EXPECT_FLOAT_EQ(measStationState().arrBpdMax(0), 5.5F);
    // Its marker lies four steps below the BPD chart's Y range.
    EXPECT_FLOAT_EQ(static_cast<float>(f->graphBpd[0]->model().Plots().Item(1).YData().back()), 2.75F);
    EXPECT_FLOAT_EQ(static_cast<float>(f->graphBpd[0]->model().Axes().Item(2).Minimum()), 2.95F);
}

TEST_F(MeasWindow, AStopAskedByThePlcIsAnsweredOnceTheWindowHasClosed)
{
    ASSERT_EQ(fkt_MeasStartMeasMode(0, 0), 1);
    PlcLines();
    appState().intPlcQuitRequest = kTrue;
    frmMeas::instance()->cmdMeas->click();
    ASSERT_TRUE(WaitFor([] { return !WindowLoaded(); }));
    EXPECT_EQ(PlcLines(), (QStringList{QStringLiteral("@4 Sampling off."), QStringLiteral(":1")}));
}

// The end of measurement mode falls due while an exchange waits for its answer (one whose answer
// comes late, as a silent station's never does): it runs once that exchange has ended and releases
// the stations, instead of finding every exchange of its own refused inside that wait.
TEST_F(MeasWindow, AStopDueWhileAnExchangeWaitsRunsAfterIt)
{
    ASSERT_EQ(fkt_MeasStartMeasMode(0, -1), 1);
    frmMeas* f = frmMeas::instance();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(WaitFor([&] { return Received(first).contains(QStringLiteral("MSTA?")); }));
    FaultRule late(FaultKind::Late, "PRNR?");
    late.delayMs = 1200;  // the stop's 500 ms check falls due inside the wait
    first->faults().add(late);
    f->cmdMeas->click();
    ForgetReceived();
    QString answer;
    EXPECT_EQ(fkt_SerialSendQuery(0, QStringLiteral("PRNR?"), answer, kTrue), kLinkDone);
    EXPECT_TRUE(WindowLoaded()) << "stopped inside the query's wait";
    ASSERT_TRUE(WaitFor([] { return !WindowLoaded(); }));
    const QStringList asked = Received(first);
    EXPECT_TRUE(asked.contains(QStringLiteral("RDYM! 0"))) << asked.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(asked.contains(QStringLiteral("MAST! 0"))) << asked.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(ui->boxes.isEmpty()) << ui->boxes.value(0).text.toStdString();
}

TEST_F(MeasWindow, AFailedInitialisationIsNeverShownAndReleasesWhatWasPrepared)
{
    deviceList().slot(0).bytDataCollectIO = 2;
    FaultRule missing(FaultKind::NoAnswer, "MFKT?");
    first->faults().add(missing);
    EXPECT_EQ(fkt_MeasStartMeasMode(0, 0), -1);
    EXPECT_TRUE(mainShown.isEmpty());
    ForgetReceived();
    ASSERT_TRUE(WaitFor([] { return !WindowLoaded(); }));
    EXPECT_TRUE(ui->boxes.last().text.contains(QStringLiteral("Code: -19 (MFKT?)")));
    EXPECT_EQ(appState().intMeasState, kMeasNotActive);
}

TEST_F(MeasWindow, AStopDueWhileAnotherExchangeWaitsComesOnceItHasEndedAndReleasesTheInstruments)
{
    ASSERT_EQ(fkt_MeasStartMeasMode(0, 0), 1);
    ASSERT_TRUE(first->readyMode());
    frmMeas* f = frmMeas::instance();
    // An exchange of the main window (a reservation's renewal) waits for a late answer, and the
    // stop (the PLC's "SM -1") falls due meanwhile.
    FaultRule late(FaultKind::Late, "BUID?");
    late.delayMs = 1500;
    first->faults().add(late);
    QTimer::singleShot(0, f->cmdMeas, &QPushButton::click);
    QString answer;
    EXPECT_EQ(fkt_SerialSendQuery(0, QStringLiteral("BUID?"), answer, kTrue), kLinkDone);
    // What the stop tells waits on nobody, also when it came after the exchange.
    ui->onMsgBox = [](const RecordingUiServices::Box& box) {
        ADD_FAILURE() << "a box during the stop: " << box.text.toStdString();
    };
    ASSERT_TRUE(WaitFor([] { return !WindowLoaded(); }, 60000));
    ui->onMsgBox = nullptr;
    EXPECT_FALSE(first->readyMode()) << "released by the stop that came after the exchange";
    for (const RecordingUiServices::Box& box : ui->boxes)
        EXPECT_NE(box.text, TextWith(kTextReadyModeNotReset, appPaths().strDeviceKind)) << "no stop without traffic";
    EXPECT_EQ(appState().intMeasState, kMeasNotActive);
}

TEST_F(MeasWindow, TheDiskWatchWarnsOnceOrStops)
{
    struct Case { int32_t warnMb; int32_t stopMb; int text; bool stops; };
    for (const Case& c : {Case{2147483647, 0, 8632, false}, Case{2147483647, 2147483647, 8631, true}}) {
        AppSettings& s = appSettings();
        s.bytCheckDisk = 1;
        s.lngDiskWarn = c.warnMb;
        s.lngDiskStop = c.stopMb;
        ui->boxes.clear();
        ASSERT_EQ(fkt_MeasStartMeasMode(0, 0), 1);
        frmMeas* f = frmMeas::instance();
        ASSERT_TRUE(WaitFor([&] { return !WindowLoaded() || f->lvwMessages->topLevelItemCount() > 0; }));
        if (c.stops) {
            ASSERT_TRUE(WaitFor([] { return !WindowLoaded(); }));
            // The end that the watch began waits on nobody: its box is a notice.
            EXPECT_TRUE(ui->boxes.isEmpty());
            ASSERT_FALSE(ui->notices.isEmpty());
            EXPECT_EQ(ui->notices.last().text, Text(c.text));
        } else {
            EXPECT_TRUE(f->lvwMessages->topLevelItem(0)->text(1).endsWith(Text(c.text)));
            EXPECT_FALSE(f->stbMeasPanel[2]->text().isEmpty());
            // Once per run.
            const QString panel = f->stbMeasPanel[0]->text();
            ASSERT_TRUE(WaitFor([&] { return f->stbMeasPanel[0]->text() != panel; }));
            EXPECT_EQ(f->lvwMessages->topLevelItemCount(), 1);
            f->cmdMeas->click();
            ASSERT_TRUE(WaitFor([] { return !WindowLoaded(); }));
        }
        QCoreApplication::processEvents();
    }
}

namespace {

/// An attended start on a serial bus of two stations, with the real measurement window and its
/// wait window.
class MeasStartWait : public MeasModeTest {
protected:
    void SetUp() override
    {
        MeasModeTest::SetUp();
        QString error;
        ASSERT_TRUE(simulator.openSerialBus(&error)) << error.toStdString();
        UseSerialBus(simulator.serialPortName());
        // About half a second for an answer that does not come; the simulated stations answer at once.
        appSettings().sngTimeoutFactor = 0.125f;
        for (int i = 0; i < 2; ++i) {
            sim::StationConfig config;
            config.busAddress = i + 1;
            config.serialNumber = QStringLiteral("1000000%1").arg(i + 1);
            config.name = QStringLiteral("Press %1").arg(i + 1);
            sim::InstrumentStation* s = simulator.addSerialStation(config);
            ASSERT_NE(s, nullptr);
            const int slot = AddStation(static_cast<int16_t>(i + 1), config.serialNumber, config.name);
            deviceList().slot(slot).strVersion = config.version;
            deviceList().slot(slot).intTormP3 = static_cast<int16_t>(config.torm[2]);
            stations.push_back(s);
        }
        deviceListView().intSelected = 0;
        MeasModeHooks& hooks = measModeHooks();
        hooks.loadMeasWindow = [] { frmMeas::Load(); };
        hooks.unloadMeasWindow = [] {
            if (frmMeas* f = frmMeas::instance())
                f->Form_Unload();
        };
        hooks.showStartWait = [](bool show) { frmMeas::ShowStartWait(show); };
        // What the wait window shows each time the start turns to a station, before it asks it.
        hooks.startProgress = [this](int station, int count, const QString& text) {
            frmMeas::ShowStartProgress(station, count, text);
            auto* w = qobject_cast<frmMeasInitInfo*>(WaitWindow());
            seen.append({text, w && w->isVisible() && w->cmdCancel->isVisible() && w->cmdCancel->isEnabled()
                                   && w->labStation->text() == text});
            if (onProgress)
                onProgress(text, w);
        };
    }
    void TearDown() override
    {
        if (frmMeas* f = frmMeas::instance())
            f->Form_Unload();
        QCoreApplication::processEvents();
        MeasModeTest::TearDown();
    }
    static QWidget* WaitWindow()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmMeasInitInfo") && w->isVisible())
                return w;
        return nullptr;
    }
    /// How often the bus carried the query.
    int Asked(const char* query)
    {
        return static_cast<int>(simulator.frames().joined(sim::FrameRecord::Received, QStringLiteral("serial")).count(query));
    }

    struct Seen {
        QString text;
        bool shown = false;  ///< the window, its line and an enabled Cancel were there
    };
    QList<Seen> seen;
    std::function<void(const QString&, frmMeasInitInfo*)> onProgress;
};

}  // namespace

TEST_F(MeasStartWait, ASilentStationIsNamedInWordsAfterTheWaitWindowShowedItsProgressAndCancelFromTheFirstMoment)
{
    stations[1]->faults().add(FaultRule(FaultKind::NoAnswer));
    EXPECT_EQ(fkt_MeasStartMeasMode(-1, 0), -1);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].text, TextWith(kTextStartProgress, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("Press 1")));
    EXPECT_TRUE(seen[0].shown) << "before the first station is asked";
    EXPECT_EQ(seen[1].text, TextWith(kTextStartProgress, QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("Press 2")));
    EXPECT_TRUE(seen[1].shown);
    EXPECT_EQ(WaitWindow(), nullptr) << "the refused start ends its wait window";
    // One box, in words: which station did not answer, and that measurement mode did not start.
    ASSERT_EQ(ui->boxes.size(), 1);
    const QString words = TextWith(kTextStartNoAnswer, QStringLiteral("Press 2"), QStringLiteral("10000002"), QStringLiteral("ERRO?"));
    EXPECT_TRUE(ui->boxes[0].text.startsWith(words)) << ui->boxes[0].text.toStdString();
    EXPECT_FALSE(ui->boxes[0].text.contains(QStringLiteral("fkt_Serial"))) << ui->boxes[0].text.toStdString();
    EXPECT_FALSE(ui->boxes[0].text.contains(Text(9079))) << "no error code of the link";
    EXPECT_TRUE(FromAnsi(MessageLog()).contains(words + QLatin1Char(' ') + Text(kTextNotStarted)));
    EXPECT_FALSE(WindowLoaded());
}

TEST_F(MeasStartWait, CancelEndsTheStartAfterTheExchangeUnderWay)
{
    stations[1]->faults().add(FaultRule(FaultKind::NoAnswer));
    onProgress = [](const QString& text, frmMeasInitInfo* w) {
        if (w && text.endsWith(QStringLiteral("Press 2")))
            QTimer::singleShot(0, w->cmdCancel, &QPushButton::click);
    };
    EXPECT_EQ(fkt_MeasStartMeasMode(-1, 0), -1);
    EXPECT_EQ(Asked("ERRO?"), 2) << "the silent station was asked once, not again";
    EXPECT_TRUE(ui->boxes.isEmpty()) << ui->boxes.value(0).text.toStdString();
    EXPECT_TRUE(FromAnsi(MessageLog()).contains(Text(kTextStartCancelled)));
    EXPECT_EQ(WaitWindow(), nullptr);
    EXPECT_FALSE(WindowLoaded());
    // The next start, without the fault, runs.
    stations[1]->faults().clear();
    onProgress = nullptr;
    EXPECT_EQ(fkt_MeasStartMeasMode(-1, 0), 1) << ui->boxes.value(0).text.toStdString() << " / " << MessageLog().toStdString();
    EXPECT_EQ(WaitWindow(), nullptr);
}

class MeasStartWaitLayout : public ::testing::TestWithParam<int> {};

TEST_P(MeasStartWaitLayout, ShowsTheWidestStationLineAndItsCancelWhole)
{
    intTextOffset() = GetParam();
    frmMeasInitInfo w;
    w.setStation(TextWith(kTextStartProgress, QStringLiteral("32"), QStringLiteral("32"), QString(10, QLatin1Char('W'))));
    w.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.cmdCancel->isVisible());
    EXPECT_LAYOUT_CLEAN(AuditLayoutAtBothSizes(&w, QStringLiteral("frmMeasInitInfo_") + LanguageSuffix(GetParam())));
    EXPECT_LAYOUT_CLEAN(AuditWindowOnScreen(&w, QStringLiteral("frmMeasInitInfo_") + LanguageSuffix(GetParam())));
}

INSTANTIATE_TEST_SUITE_P(Languages, MeasStartWaitLayout,
                         ::testing::Values(kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian),
                         [](const auto& info) { return LanguageSuffix(info.param).toStdString(); });
