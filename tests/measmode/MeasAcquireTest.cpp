// The fetch of a finished cycle against simulated UDP stations: the blocks each data-collection
// choice asks for, the settings read once per program and kept per station, the trend kept in step
// with the instrument, the error code and data bits, the display and the hand-over to the data
// actions, and the answers that are missing, short or garbled.

#include "MeasModeTestSupport.h"

#include "link/CommContext.h"
#include "link/modLinkResults.h"
#include "link/modStationBackoff.h"
#include "measmode/modMeasAcquire.h"
#include "measmode/modMeasEvalSettings.h"
#include "measmode/modMeasSettingsCache.h"
#include "measmode/modMeasStart.h"
#include "measmode/StationFetchScheduler.h"
#include "measmode/modMeasTick.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/MeasModeState.h"
#include "records/MeasStationSettings.h"
#include "records/MeasStationState.h"
#include "records/ProgramModel.h"

#include <QTest>

using namespace tormelle;
using namespace tormelle::test;
using sim::FaultKind;
using sim::FaultRule;

namespace {

class MeasAcquire : public MeasModeTest {
protected:
    void SetUp() override
    {
        MeasModeTest::SetUp();
        actions.clear();
        measModeHooks().runDataActions = [this](int16_t slot, int16_t station, int32_t errorCode) {
            actions.append({slot, station, errorCode});
        };
    }
    /// One station with both data-collection choices at `level`.
    sim::InstrumentStation* OneStation(uint8_t level)
    {
        sim::InstrumentStation* s = AddUdpStation(QStringLiteral("10000001"), QStringLiteral("Press 1"), level);
        return s;
    }
    void Start()
    {
        ASSERT_EQ(fkt_MeasStartMeasMode(0, -1), 1);
        startCommands = Received(stations.front());
        PlcLines();
    }
    /// A finished cycle at the station, fetched through the window's passes: the commands of its turn.
    QStringList Fetch(sim::InstrumentStation* s) { return FetchThroughPasses(s); }
    /// The window's passes until the station holds no cycle and nothing of the run is under way; the
    /// commands it received meanwhile are added to `sent`.
    bool PassesUntilReleased(sim::InstrumentStation* s, QStringList& sent)
    {
        return Passes([&] {
            sent += Received(s);
            return !s->cycleWaiting() && MeasFetchScheduler() && !MeasFetchScheduler()->busy();
        });
    }
    /// The messages of the window, each "[serial/code] text".
    QStringList Messages() const
    {
        QStringList out;
        for (const QStringList& m : window.messages)
            out << m.value(1);
        return out;
    }
    bool HasMessage(const QString& start) const
    {
        for (const QString& m : Messages()) {
            if (m.startsWith(start))
                return true;
        }
        return false;
    }

    struct Action {
        int16_t slot;
        int16_t station;
        int32_t errorCode;
    };
    QList<Action> actions;
    QStringList startCommands;
};

const QStringList kEnvelopeSettings = List({"HKRV?", "CLIN?", "HSTA?", "TREN?", "RANZ?", "HDEY?", "HXGR?", "TDEY?",
                                            "TGEW?", "KXWE?", "KYWE?", "KYSU?", "KYTR?", "KYMI?", "KYMA?"});
const QStringList kWindowTypes = List({"FTYP? 1", "FTYP? 2", "FTYP? 3"});

}  // namespace

TEST_F(MeasAcquire, LevelZeroReadsGeneralDataOnlyAndHandsTheCycleOn)
{
    sim::InstrumentStation* s = OneStation(0);
    Start();
    EXPECT_EQ(Fetch(s), List({"MSTA?", "PRNR?", "PNAM?", "MALL?", "EIZA?", "KRVA?", "EIZA?", "REDY!"}));
    EXPECT_EQ(measCycleData().lngErrorCode, 0);
    // The two choice bits and the general-data mark: the protocol's store code.
    EXPECT_EQ(measStationState().arrDataBits(0), 65793);
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions[0].errorCode, 0);
    EXPECT_EQ(actions[0].station, 0);
    EXPECT_EQ(PlcLines().size(), 1);
    EXPECT_EQ(measModeState().lngCycleCount, 1);
    EXPECT_EQ(measCycleData().intPointCount, 500);
    EXPECT_EQ(measCycleData().strResult, QStringLiteral("IO"));
    // Nothing to draw: no curve, windows off, no bands.
    ASSERT_EQ(window.shownCycles.size(), 1);
    EXPECT_FALSE(window.shownCycles[0].curve);
    EXPECT_FALSE(window.shownCycles[0].windows);
    EXPECT_EQ(window.shownCycles[0].fill, 1);
}

TEST_F(MeasAcquire, ACycleOfThreePointsReadsTheCountersAndKeepsTheIncompleteCode)
{
    sim::InstrumentStation* s = OneStation(3);
    Start();
    s->config().curvePoints = 3;
    EXPECT_EQ(Fetch(s), List({"MSTA?", "PRNR?", "PNAM?", "MALL?", "EIZA?", "MERG?", "KRVA?", "EIZA?", "REDY!"}));
    EXPECT_EQ(measCycleData().lngErrorCode, 4194304);
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions[0].errorCode, 4194304);
    EXPECT_TRUE(PlcLines().value(0).contains(QStringLiteral(" 4194304 Sample result.")));
}

TEST_F(MeasAcquire, LevelThreeReadsSettingsOnceAndEveryBlockPerCycle)
{
    sim::InstrumentStation* s = OneStation(3);
    s->setEnvelope(1, 200);
    s->setParameter(1, "HXGR", "10.000,90.000,0.500,99.500");
    s->setParameter(1, "HDEY", "1.000");
    s->setParameter("HERG", "IO");
    s->setParameter(1, "FTYP 1", "ONLINE");
    s->setParameter(1, "FGRZ 1", "1.000,2.000,3.000,4.000");
    Start();
    // The start reads the envelope with its tables and the windows once.
    EXPECT_TRUE(startCommands.join(QLatin1Char('|')).contains(kEnvelopeSettings.join(QLatin1Char('|'))));
    EXPECT_TRUE(startCommands.contains(QStringLiteral("FGRZ? 1")));
    EXPECT_TRUE(startCommands.contains(QStringLiteral("MFKT?")));
    const int32_t settingsMarks = kDataWindowSettings | kDataEnvelopeSettings | kDataEnvelopeCurves;
    EXPECT_EQ(measStationState().arrDataBits(0) & settingsMarks, settingsMarks);
    EXPECT_EQ(measStationSettings().RANZ(0), 200);

    const QStringList perCycle = List({"MSTA?", "PRNR?", "PNAM?", "MALL?", "EIZA?", "KRVA?", "FALL?", "KURX? 3",
                                       "KURY? 3", "HERG?", "HSTX?", "EIZA?", "REDY!"});
    EXPECT_EQ(Fetch(s), perCycle);
    EXPECT_EQ(measCycleData().lngErrorCode, 0);
    // Every settings and result mark; the clinch results mark too, though the program has no clinch
    // functions (CLIN 0): the results step ran and found nothing to read.
    EXPECT_EQ(measStationState().arrDataBits(0), 8325128 | kDataClinchResults);
    EXPECT_EQ(measCycleData().intReceivedCount, 500);
    EXPECT_EQ(measCycleData().strWindowResult[0], QStringLiteral("IO"));
    EXPECT_EQ(measCycleData().strEnvelopeResult, QStringLiteral("IO"));
    EXPECT_EQ(envelopeEditState().intHkBandValid, kTrue);
    ASSERT_EQ(window.shownCycles.size(), 1);
    EXPECT_TRUE(window.shownCycles[0].curve);
    EXPECT_TRUE(window.shownCycles[0].windows);
    EXPECT_EQ(window.shownCycles[0].showEnvelope, kTrue);
    EXPECT_EQ(window.shownCycles[0].showTrend, 0);

    // The next cycle costs the same queries: the settings come from the station's cache.
    EXPECT_EQ(Fetch(s), perCycle);
    EXPECT_EQ(programModel().Windows[0].FGRZ2, 2.0F);
    EXPECT_EQ(actions.size(), 2);
}

TEST_F(MeasAcquire, AProgramChangedOnTheInstrumentIsReadAgainWithItsFunction)
{
    sim::InstrumentStation* s = OneStation(3);
    s->setParameter(2, "MFKT", "Y=F(T)");
    Start();
    EXPECT_FALSE(Fetch(s).contains(QStringLiteral("MFKT?")));
    measStationState().arrPartCounter(0) = 0;
    s->selectProgram(2);
    const QStringList fetch = Fetch(s);
    EXPECT_TRUE(fetch.contains(QStringLiteral("MFKT?")));
    EXPECT_TRUE(fetch.contains(QStringLiteral("HKRV?")));
    EXPECT_TRUE(fetch.contains(QStringLiteral("FTYP? 1")));
    EXPECT_EQ(measStationState().arrFunctionText(0), QStringLiteral("Y=F(T)"));
    EXPECT_EQ(measStationState().arrProgramNo(0), 2);
    // Read as a time curve: X with four decimals.
    EXPECT_EQ(measCycleData().lngErrorCode, 0);
}

TEST_F(MeasAcquire, MissedCyclesBringTheTrendBackInStepOnce)
{
    sim::InstrumentStation* s = OneStation(3);
    s->setEnvelope(1, 100);
    s->setParameter(1, "TREN", "1");
    s->setParameter("HERG", "IO");
    s->setPieceCounter(9);
    Start();
    Fetch(s);  // piece 10: tracked in step
    EXPECT_EQ(measStationSettings().lngLastTrendPiece(0), 10);
    EXPECT_FALSE(HasMessage(QStringLiteral("[10000001/127]")));
    EXPECT_FALSE(Fetch(s).contains(QStringLiteral("KYSU?")));  // 10 -> 11
    s->setPieceCounter(12);  // one cycle went by unseen: 11 -> 13
    const QStringList fetch = Fetch(s);
    const qsizetype herg = fetch.indexOf(QStringLiteral("HERG?"));
    ASSERT_GE(herg, 0);
    EXPECT_EQ(fetch.mid(fetch.indexOf(QStringLiteral("TSTX?")) + 1, 2), List({"KYWE?", "KYSU?"}));
    EXPECT_TRUE(HasMessage(QStringLiteral("[10000001/127] ")));
    EXPECT_TRUE(Messages().last().contains(QStringLiteral("Press 1")));
    EXPECT_EQ(measStationSettings().lngLastTrendPiece(0), 13);
    EXPECT_NE(measStationState().arrDataBits(0) & kDataTrendValid, 0);
    EXPECT_EQ(window.shownCycles.last().showTrend, kTrue);
}

TEST_F(MeasAcquire, GeneralDataThatIsNoNumberReleasesTheCycleWithoutDataActions)
{
    sim::InstrumentStation* s = OneStation(0);
    Start();
    FaultRule garbled(FaultKind::ReplaceAnswer, "MALL?");
    garbled.count = 1;
    garbled.answerText = "mm,kN,x,0,0.01,0.01,500,1,0,IO";
    s->faults().add(garbled);
    const QStringList fetch = Fetch(s);
    EXPECT_EQ(fetch.last(), QStringLiteral("REDY!"));
    EXPECT_TRUE(HasMessage(QStringLiteral("[10000001/116] ") + Text(8405).replace(QStringLiteral("%%"), QStringLiteral("-1"))));
    EXPECT_TRUE(actions.isEmpty());
    EXPECT_FALSE(s->cycleWaiting());
}

TEST_F(MeasAcquire, AnEnvelopeTooLargeForTheCacheFailsItsReadAndTheRunGoesOn)
{
    sim::InstrumentStation* s = OneStation(3);
    Start();
    Fetch(s);
    s->setEnvelope(2, 100);
    s->setParameter(2, "RANZ", "5000");
    s->selectProgram(2);
    const QStringList fetch = Fetch(s);
    EXPECT_TRUE(fetch.contains(QStringLiteral("RANZ?")));
    EXPECT_FALSE(fetch.contains(QStringLiteral("HDEY?")));
    EXPECT_EQ(fetch.last(), QStringLiteral("REDY!"));
    EXPECT_TRUE(HasMessage(QStringLiteral("[10000001/120] ")));
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[1].errorCode, kCycleNotComplete | kErrorEnvelopeCurves);
    // The next cycle tries again and the run goes on.
    EXPECT_TRUE(Fetch(s).contains(QStringLiteral("RANZ?")));
    EXPECT_EQ(actions.size(), 3);
}

TEST_F(MeasAcquire, ARefusedReleaseIsAcknowledgedAgainButDeliveredOnce)
{
    sim::InstrumentStation* s = OneStation(0);
    Start();
    FaultRule refuse(FaultKind::Refuse, "REDY!");
    refuse.count = 2;
    s->faults().add(refuse);
    s->finishCycle();
    QStringList sent;
    ASSERT_TRUE(PassesUntilReleased(s, sent)) << sent.join(QLatin1Char(' ')).toStdString();
    // Refused twice, the cycle stays; the next poll finds the same cycle: acknowledged, neither
    // counted nor reported again.
    EXPECT_EQ(TurnCommands(sent), List({"MSTA?", "PRNR?", "PNAM?", "MALL?", "EIZA?", "KRVA?", "EIZA?", "REDY!",
                                        "RDYM! 1", "REDY!", "MSTA?", "PRNR?", "PNAM?", "MALL?", "EIZA?", "REDY!"}));
    EXPECT_TRUE(HasMessage(QStringLiteral("[10000001/155] ")));
    EXPECT_EQ(PlcLines().size(), 1);
    EXPECT_EQ(actions.size(), 1);
    EXPECT_EQ(measModeState().lngCycleCount, 1);
    // The following cycle is an ordinary one.
    EXPECT_EQ(Fetch(s).last(), QStringLiteral("REDY!"));
    EXPECT_EQ(actions.size(), 2);
}

TEST_F(MeasAcquire, AStationThatFallsSilentMidFetchLosesNoCycle)
{
    sim::InstrumentStation* s = OneStation(0);
    Start();
    struct Case {
        const char* name;
        int answered;    ///< commands of the station's turn answered before it falls silent
        bool delivered;  ///< the data actions ran before the station fell silent
    };
    // The turn: "MSTA?", "PRNR?", "PNAM?", "MALL?", "EIZA?", "KRVA?", "EIZA?" (has the station
    // restarted?), "REDY!".
    const Case cases[] = {{"from MALL?", 3, false}, {"from REDY!", 7, true}};
    // The answered commands get the fixture's seconds; the wait for the first unanswered one is short.
    const int32_t answerTime = commContext().lngAnswerTimeout;
    int executed = 0;
    int answered = 0;
    QObject watch;
    QObject::connect(s, &sim::InstrumentStation::commandExecuted, &watch, [&](const QByteArray& command, int) {
        // The turn's commands are counted from its poll (the one before its first fetch query).
        if (command.startsWith("PRNR?"))
            executed = 1;
        else if (executed == 0)
            return;
        if (++executed == answered) {
            commContext().lngAnswerTimeout = 100;
            appSettings().sngUdpTimeout = 100;
            s->faults().add(FaultRule(FaultKind::NoAnswer));
        }
    });
    for (const Case& c : cases) {
        actions.clear();
        PlcLines();
        executed = 0;
        answered = c.answered;
        s->finishCycle();
        // Given up (the station rests), or delivered with its release unanswered.
        ASSERT_TRUE(Passes([&] { return c.delivered ? !actions.isEmpty() : LinkStationResting(0); }))
            << c.name;
        answered = 0;
        executed = 0;
        commContext().lngAnswerTimeout = answerTime;
        appSettings().sngUdpTimeout = static_cast<float>(answerTime);
        EXPECT_TRUE(s->cycleWaiting()) << c.name;
        EXPECT_EQ(actions.size(), c.delivered ? 1 : 0) << c.name;
        EXPECT_EQ(PlcLines().size(), c.delivered ? 1 : 0) << c.name;
        if (c.delivered && !actions.isEmpty()) {
            EXPECT_EQ(actions[0].errorCode, 0) << c.name;
        }
        // It answers again: once its pause as a silent station has passed, the cycle is fetched (or
        // only acknowledged) and delivered exactly once.
        s->faults().clear();
        QStringList sent;
        ASSERT_TRUE(PassesUntilReleased(s, sent)) << c.name;
        EXPECT_FALSE(s->cycleWaiting()) << c.name;
        EXPECT_EQ(actions.size(), 1) << c.name;
        EXPECT_EQ(PlcLines().size(), c.delivered ? 0 : 1) << c.name;
        Received(s);
    }
    EXPECT_EQ(measModeState().lngCycleCount, 2);
}

TEST_F(MeasAcquire, BrokenCurvesAndTablesFailTheirBlockButNotTheCycle)
{
    sim::InstrumentStation* s = OneStation(3);
    s->setParameter(1, "FTYP 1", "ONLINE");
    Start();
    struct Case {
        const char* name;
        const char* command;
        QByteArray answer;  ///< null: the instrument answers with an error status
        int32_t bit;
        const char* message;
    };
    const Case cases[] = {
        {"garbled curve", "KURX?", "1,M5", kErrorCurve, "[801] "},
        {"curve block missing", "KURY?", QByteArray(), kErrorCurve, "[10000001/123] "},
        {"window results no number", "FALL?", "IO,1,IO,0,abc,1.0,2.0,3.0", kErrorWindowResults, "[10000001/119] "},
    };
    for (const Case& c : cases) {
        actions.clear();
        window.messages.clear();
        window.shownCycles.clear();
        FaultRule fault(c.answer.isNull() ? FaultKind::ErrorStatus : FaultKind::ReplaceAnswer, c.command);
        fault.count = 2;
        fault.answerText = c.answer;
        fault.status = 3;
        s->faults().add(fault);
        const QStringList fetch = Fetch(s);
        s->faults().clear();
        EXPECT_EQ(fetch.last(), QStringLiteral("REDY!")) << c.name;
        ASSERT_EQ(actions.size(), 1) << c.name;
        EXPECT_EQ(actions[0].errorCode, kCycleNotComplete | c.bit) << c.name;
        EXPECT_TRUE(HasMessage(QLatin1String(c.message))) << c.name << " " << Messages().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(window.shownCycles.isEmpty()) << c.name;
    }
}

TEST_F(MeasAcquire, ShortTablesFailTheEnvelopeSettings)
{
    sim::InstrumentStation* s = OneStation(3);
    s->setEnvelope(1, 50);
    s->setParameter(1, "RANZ", "60");  // the tables hold 50 points only
    EXPECT_EQ(fkt_MeasStartMeasMode(0, -1), -1);
    EXPECT_EQ(measStationState().arrDataBits.isAllocated() ? measStationState().arrDataBits(0) : 0, 0);
    ASSERT_FALSE(ui->boxes.isEmpty());
    EXPECT_TRUE(ui->boxes.last().text.contains(QStringLiteral("-12"))) << ui->boxes.last().text.toStdString();
}

// ---- The station settings cache --------------------------------------------------------------------

TEST_F(MeasAcquire, CacheRepeatsTheLastPointAndRestoresExactlyRanzPoints)
{
    AddUdpStation(QStringLiteral("10000001"), QStringLiteral("Press 1"), 3);
    RedimMeasStationState(2);
    subMeasRedimEnvelopeSettings(1);
    subMeasRedimWindowSettings(1);
    EnvelopeEditState& e = envelopeEditState();
    ProgramModel& m = programModel();
    auto fill = [&](int16_t n, int16_t base) {
        e.intHkPointCount = n;
        for (PointArray<int16_t>* raw : {&e.intHkRefX, &e.intHkRefY, &e.intHkTrendY, &e.intHkTolLow, &e.intHkTolHigh})
            raw->redim(1, n);
        for (PointArray<float>* sng : {&e.sngHkRefX, &e.sngHkRefY, &e.sngHkTrendY, &e.sngHkTolLow, &e.sngHkTolHigh})
            sng->redim(1, n);
        e.lngHkYSum.redim(1, n);
        for (int16_t i = 1; i <= n; ++i) {
            e.intHkRefX(i) = static_cast<int16_t>(base + i);
            e.intHkTrendY(i) = static_cast<int16_t>(10 * i);
            e.intHkTolLow(i) = 1;
            e.intHkTolHigh(i) = 2;
            e.sngHkRefX(i) = static_cast<float>(base + i);
            e.sngHkTrendY(i) = static_cast<float>(10 * i);
            e.sngHkTolLow(i) = 1.0F;
            e.sngHkTolHigh(i) = 2.0F;
            e.lngHkYSum(i) = 100 * i;
        }
    };
    m.HKRV = 1;
    m.HSTA = 1;
    m.TREN = 1;
    fill(5, 0);
    ASSERT_EQ(fkt_MeasSaveEnvelopeSettings(0), 1);
    const MeasStationSettings& c = measStationSettings();
    for (int32_t i : {5, 6, 4000}) {
        EXPECT_EQ(c.intKXWE(0)(i), 5) << i;
        EXPECT_EQ(c.sngBandLow(0)(i), 49.0F) << i;
        EXPECT_EQ(c.intBandHigh(0)(i), 52) << i;
        EXPECT_EQ(c.lngKYSU(0)(i), 500) << i;
    }
    // A second station on another program.
    m.TREN = 0;
    fill(3, 1000);
    ASSERT_EQ(fkt_MeasSaveEnvelopeSettings(1), 1);
    EXPECT_EQ(c.lngKYSU(1)(1), 0);  // trend off: the sums stay as they were
    EXPECT_EQ(fkt_MeasRestoreEnvelopeSettings(0), 5);
    EXPECT_EQ(e.intHkRefX.ubound(), 5);
    EXPECT_EQ(e.lngHkYSum.ubound(), 5);
    EXPECT_EQ(m.TREN, 1);
    EXPECT_EQ(fkt_MeasRestoreEnvelopeSettings(1), 3);
    EXPECT_EQ(e.intHkRefX(3), 1003);
    EXPECT_EQ(m.TREN, 0);
    // An entry without an envelope restores its switches only.
    subMeasRedimEnvelopeSettings(1);
    EXPECT_EQ(fkt_MeasRestoreEnvelopeSettings(1), 0);
    EXPECT_EQ(m.HKRV, 0);
    // A cache that was never sized: -1.
    resetMeasStationSettings();
    EXPECT_EQ(fkt_MeasRestoreEnvelopeSettings(0), -1);
}

TEST_F(MeasAcquire, WindowCacheKeepsEachStationsTypesAndResults)
{
    subMeasRedimWindowSettings(1);
    ProgramModel& m = programModel();
    MeasCycleData& cycle = measCycleData();
    m.Windows[0].FTYP = QStringLiteral("ONLINE");
    m.Windows[0].FGRZ4 = 7.5F;
    cycle.strWindowResult[0] = QStringLiteral("IO");
    subMeasSaveWindowSettings(0);
    m.Windows[0].FTYP = QStringLiteral("AUS");
    cycle.strWindowResult[0] = QStringLiteral("NV");
    subMeasSaveWindowSettings(1);
    subMeasRestoreWindowSettings(0);
    EXPECT_EQ(m.Windows[0].FTYP, QStringLiteral("ONLINE"));
    EXPECT_EQ(m.Windows[0].FGRZ4, 7.5F);
    EXPECT_EQ(cycle.strWindowResult[0], QStringLiteral("IO"));
    subMeasRestoreWindowSettings(1);
    EXPECT_EQ(m.Windows[0].FTYP, QStringLiteral("AUS"));
}

TEST_F(MeasAcquire, DataBitHelpers)
{
    RedimMeasStationState(1);
    AddUdpStation(QStringLiteral("10000001"), QStringLiteral("Press 1"), 5);
    deviceList().slot(0).bytDataCollectNIO = 2;
    measStationState().arrDataBits(0) = kDataCurve | kDataWindowSettings;
    subMeasPrepareDataFlags(0, 0);
    EXPECT_EQ(measStationState().arrDataBits(0), kDataWindowSettings | 0x400);
    EXPECT_EQ(fkt_MeasCheckDataFlags(0, kDataWindowSettings | 0x400), kTrue);
    EXPECT_EQ(fkt_MeasCheckDataFlags(0, kDataWindowSettings | kDataCurve), 0);
    EXPECT_EQ(MeasPieceCounterValue(QStringLiteral("12")), 12);
    EXPECT_EQ(MeasPieceCounterValue(QStringLiteral("x12")), -1);
    EXPECT_EQ(MeasPieceCounterValue(QStringLiteral("99999999999")), -1);
}

TEST_F(MeasAcquire, EachResultWordGetsTheBlocksOfItsChoice)
{
    sim::InstrumentStation* s = OneStation(2);
    deviceList().slot(0).bytDataCollectNIO = 1;
    s->config().cycleResults = {"IO", "NIO", "NV"};
    s->setEnvelope(1, 4000);
    Start();
    // Choice 2 reads the settings at the start, with the envelope but without its tables.
    EXPECT_TRUE(startCommands.contains(QStringLiteral("TREN?")));
    EXPECT_FALSE(startCommands.contains(QStringLiteral("RANZ?")));
    struct Case { const char* result; bool windows; bool curve; };
    const Case cases[] = {{"IO", true, false}, {"NIO", false, true}, {"NV", false, false}};
    for (const Case& c : cases) {
        const QStringList fetch = Fetch(s);
        EXPECT_EQ(measStationState().arrResult(0), QLatin1String(c.result));
        EXPECT_EQ(fetch.contains(QStringLiteral("FALL?")), c.windows) << c.result;
        EXPECT_EQ(fetch.contains(QStringLiteral("KURX? 3")), c.curve) << c.result;
        EXPECT_EQ(fetch.contains(QStringLiteral("HERG?")), c.windows) << c.result;
        EXPECT_FALSE(fetch.contains(QStringLiteral("HKRV?"))) << c.result;  // settings come from the cache
        EXPECT_EQ(fetch.last(), QStringLiteral("REDY!")) << c.result;
        EXPECT_EQ(measCycleData().lngErrorCode, 0) << c.result;
    }
    EXPECT_EQ(actions.size(), 3);
}

TEST_F(MeasAcquire, TablesOfFourThousandPointsAreCachedWhole)
{
    sim::InstrumentStation* s = OneStation(3);
    s->setEnvelope(1, 4000);
    s->setParameter(1, "TREN", "1");
    Start();
    const MeasStationSettings& c = measStationSettings();
    ASSERT_EQ(c.RANZ(0), 4000);
    const EnvelopeEditState& e = envelopeEditState();
    EXPECT_EQ(c.intKYWE(0)(4000), e.intHkRefY(4000));
    EXPECT_EQ(c.lngKYSU(0)(4000), e.lngHkYSum(4000));
    EXPECT_EQ(c.intBandHigh(0)(4000), e.intHkTrendY(4000) + e.intHkTolHigh(4000));
    EXPECT_EQ(Fetch(s).last(), QStringLiteral("REDY!"));
    EXPECT_EQ(measCycleData().lngErrorCode, 0);
    EXPECT_EQ(e.intHkRefY.ubound(), 4000);
}

TEST_F(MeasAcquire, ARenamedProgramIsReadAgainAndFailedWindowSettingsStillReleaseTheCycle)
{
    sim::InstrumentStation* s = OneStation(3);
    s->setParameter(1, "FTYP 2", "ONLINE");
    Start();
    Fetch(s);
    // Same number, another name: the station starts again; its window settings cannot be read.
    s->setParameter(1, "PNAM", "RENAMED");
    FaultRule fail(FaultKind::ErrorStatus, "FGRZ? 2");
    fail.status = 3;
    fail.count = 1;
    s->faults().add(fail);
    Received(s);
    const QStringList fetch = Fetch(s);
    EXPECT_TRUE(fetch.contains(QStringLiteral("HKRV?")));
    EXPECT_FALSE(fetch.contains(QStringLiteral("FALL?")));
    EXPECT_FALSE(fetch.contains(QStringLiteral("KURX? 3")));
    EXPECT_EQ(fetch.last(), QStringLiteral("REDY!"));
    EXPECT_TRUE(HasMessage(QStringLiteral("[10000001/118] ")));
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[1].errorCode, kCycleNotComplete | kErrorWindowSettings);
    EXPECT_EQ(measStationState().arrProgramName(0), QStringLiteral("RENAMED"));
    EXPECT_EQ(measStationState().arrDataBits(0) & kDataWindowSettings, 0);
    // The next cycle reads them again.
    const QStringList next = Fetch(s);
    EXPECT_TRUE(next.contains(QStringLiteral("FGRZ? 2")));
    EXPECT_EQ(actions.last().errorCode, 0);
}
