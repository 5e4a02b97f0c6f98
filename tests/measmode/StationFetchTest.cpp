// The fetch of one station's cycle on the asynchronous exchange, against simulated UDP stations: it
// reads what the blocking fetch reads of the same cycle, asks a query lost on the wire again and then
// gives the fetch up as the table says, sets a refused block's bit and goes on, lets the other
// stations' fetches run while one waits for answers that never come, and stops at once.

#include "MeasModeTestSupport.h"

#include "cycledata/modMeasDataBits.h"
#include "link/CommContext.h"
#include "link/LinkTransport.h"
#include "link/modLinkResults.h"
#include "link/modSerialCommand.h"
#include "link/modStationBackoff.h"
#include "measmode/StationFetch.h"
#include "measmode/modMeasAcquire.h"
#include "measmode/modMeasEvalSettings.h"
#include "measmode/modMeasStart.h"
#include "measmode/modMeasTick.h"
#include "measmode/modMeasureRead.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "records/MeasCycleData.h"
#include "records/MeasStationState.h"

#include "SimUdpStation.h"

#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <memory>

using namespace tormelle;
using namespace tormelle::test;
using sim::FaultKind;
using sim::FaultRule;

namespace {

/// Generous: the machine may be loaded; a wait ends as soon as its condition holds.
constexpr int kWaitMs = 60000;

/// What one fetch ended with.
struct Outcome {
    bool ended = false;
    StationFetchEnd how = StationFetchEnd::Stopped;
    bool read = false;
    MeasCycleData cycle;
};

class StationFetchTest : public MeasModeTest {
protected:
    void SetUp() override
    {
        MeasModeTest::SetUp();
        measModeHooks().runDataActions = [](int16_t, int16_t, int32_t) {};
    }
    void TearDown() override
    {
        fetches.clear();
        MeasModeTest::TearDown();
    }
    void Start()
    {
        ASSERT_EQ(fkt_MeasStartMeasMode(0, -1), 1);
        ForgetReceived();
        PlcLines();
    }
    /// A fetch of the slot's station, its outcomes recorded.
    StationFetch& Fetcher(int16_t slot)
    {
        auto fetch = std::make_unique<StationFetch>(linkTransport(), slot, slot);
        Outcome& o = outcomes[slot];
        QObject::connect(fetch.get(), &StationFetch::cycleRead, fetch.get(),
                         [&o](int16_t, const MeasCycleData& cycle) {
                             o.read = true;
                             o.cycle = cycle;
                         });
        QObject::connect(fetch.get(), &StationFetch::ended, fetch.get(), [this, &o](int16_t, StationFetchEnd how) {
            o.ended = true;
            o.how = how;
            endOrder.append(&o - outcomes);
        });
        fetches.push_back(std::move(fetch));
        return *fetches.back();
    }
    /// Starts the fetch and waits for its end.
    Outcome Run(StationFetch& fetch)
    {
        Outcome& o = outcomes[fetch.slot()];
        o = Outcome{};
        EXPECT_TRUE(fetch.start());
        EXPECT_TRUE(QTest::qWaitFor([&] { return o.ended; }, kWaitMs));
        return o;
    }
    /// Waits until the station has rested its pause.
    static bool WaitRested(int16_t slot)
    {
        return QTest::qWaitFor([slot] { return !LinkStationResting(slot); }, kWaitMs);
    }

    std::vector<std::unique_ptr<StationFetch>> fetches;
    Outcome outcomes[8];
    QList<qsizetype> endOrder;
};

/// The commands with a datagram sent again within its wait counted once: the exchange repeats a
/// request whose answer is slow to come (on a loaded machine, either fetch may).
QStringList Collapsed(const QStringList& commands)
{
    QStringList out;
    for (const QString& c : commands) {
        if (out.isEmpty() || out.last() != c)
            out << c;
    }
    return out;
}

/// Every field the fetch reads from the instrument; the window extremes are the evaluation's.
void ExpectSameCycle(const MeasCycleData& a, const MeasCycleData& b)
{
#define SAME(field) EXPECT_EQ(a.field, b.field) << #field
    SAME(strResult);
    SAME(strPieceCounter);
    SAME(strNioCounter);
    SAME(sngMx);
    SAME(sngMy);
    SAME(sngKx);
    SAME(sngKy);
    SAME(intPointCount);
    SAME(strUnitX);
    SAME(strUnitY);
    SAME(bytMeasOver);
    SAME(strOverX);
    SAME(strOverY);
    SAME(sngAkrv);
    SAME(intReceivedCount);
    SAME(intRawX);
    SAME(intRawY);
    SAME(sngCurveX);
    SAME(sngCurveY);
    SAME(sngXorg);
    SAME(intRewardCount);
    SAME(intRewardRawX);
    SAME(intRewardRawY);
    SAME(sngRewardX);
    SAME(sngRewardY);
    SAME(sngJoinedX);
    SAME(sngJoinedY);
    SAME(intRewardShown);
    SAME(strDergAnswer);
    SAME(lngDcnt1);
    SAME(lngDcnt2);
    SAME(intDstx1);
    SAME(intDstx2);
    SAME(strEnvelopeResult);
    SAME(bytTrendFlag1);
    SAME(bytTrendFlag2);
    SAME(bytTrendFlag3);
    SAME(sngEnvelopeNio1);
    SAME(sngEnvelopeNio2);
    SAME(intEnvelopeCount);
    SAME(bytEnvelopeStatus);
    SAME(intTrendStatus);
    SAME(sngTrendNio1);
    SAME(sngTrendNio2);
    SAME(strWindowResult);
    SAME(strWindowStatus);
    SAME(sngEntryX);
    SAME(sngEntryY);
    SAME(sngExitX);
    SAME(sngExitY);
    SAME(intShowEnvelopeCurve);
    SAME(intShowTrendCurve);
    SAME(lngErrorCode);
#undef SAME
}

// ---- The same record as the blocking fetch ----------------------------------------------------------

struct SameCase {
    const char* name;
    uint8_t level;                                   ///< both data-collection choices
    std::function<void(sim::InstrumentStation*)> setUp;  ///< the station's programs and the settings
    QStringList asks;                                ///< queries each of its cycles asks
    bool missCycle = false;                          ///< a cycle goes by unseen before the third
};

void Windows(sim::InstrumentStation* s)
{
    s->setParameter(1, "FTYP 1", "ONLINE");
    s->setParameter(1, "FGRZ 1", "1.000,2.000,3.000,4.000");
    s->setParameter(1, "FTYP 2", "DURCH");
    s->setParameter(1, "FGRZ 2", "5.000,6.000,7.000,8.000");
}

void Envelope(sim::InstrumentStation* s, const char* trend)
{
    s->setEnvelope(1, 200);
    s->setParameter(1, "HXGR", "10.000,90.000,0.500,99.500");
    s->setParameter(1, "HDEY", "1.000");
    s->setParameter(1, "TREN", trend);
    s->setParameter("HERG", "IO");
}

void Firmware(sim::InstrumentStation* s, const char* version)
{
    s->config().version = QLatin1String(version);
    deviceList().slot(0).strVersion = QLatin1String(version);
}

void Clinch(sim::InstrumentStation* s)
{
    for (const auto& [key, value] : std::initializer_list<std::pair<const char*, const char*>>{
             {"CLIN", "1"}, {"RBFU", "1"}, {"BPFU", "1"}, {"RBBE", "1"}, {"BPBE", "1"},
             {"RBGR", "1.000,1.200,1.800,2.000"}, {"BPGR", "3.000,3.500,4.500,5.000"}, {"RBWE", "1.500"},
             {"BPWE", "4.000"}, {"BPYS", "2.250"}, {"DCNT", "17,2"}, {"DSTX", "95%,80%"}})
        s->setParameter(1, key, value);
}

const SameCase kSameCases[] = {
    {"general data only", 0, [](sim::InstrumentStation*) {}, List({"MALL?", "EIZA?"})},
    {"compressed curve", 1, [](sim::InstrumentStation*) {}, List({"KURX? 3", "KURY? 3"})},
    {"plain curve", 1, [](sim::InstrumentStation*) { appSettings().bytComprimizeCurve = 0; }, List({"KURV?"})},
    {"time curve with scaling",
     1,
     [](sim::InstrumentStation* s) {
         s->setParameter(1, "MFKT", "Y=F(T)");
         appSettings().bytManualScale = 1;
     },
     List({"SCAL?"})},
    {"windows and envelope results",
     2,
     [](sim::InstrumentStation* s) {
         Windows(s);
         Envelope(s, "0");
     },
     List({"FALL?", "HERG?"})},
    {"everything with the trend",
     3,
     [](sim::InstrumentStation* s) {
         Windows(s);
         Envelope(s, "1");
     },
     List({"FALL?", "KURX? 2", "HERG?", "TGRZ?", "FGRZ? 1", "TSTX?"})},
    {"a cycle missed and the trend back in step",
     3,
     [](sim::InstrumentStation* s) {
         Windows(s);
         Envelope(s, "1");
     },
     List({"HERG?", "TSTX?"}),
     true},
    {"clinch thickness with the returning curve",
     3,
     [](sim::InstrumentStation* s) {
         Clinch(s);
         appSettings().bytReadRbdRewardCurveMeasure = 1;
     },
     List({"DERG?", "RBWE?", "DSTX?"})},
    {"three points",
     3,
     [](sim::InstrumentStation* s) { s->config().curvePoints = 3; },
     List({"MERG?", "KRVA?"})},
    {"firmware before the general block",
     3,
     [](sim::InstrumentStation* s) {
         Firmware(s, "200401");
         Windows(s);
         Envelope(s, "1");
     },
     List({"KRVA?", "MERG?", "AKRV?", "OVER?", "FSTX?", "FERG?", "FEAU? 1", "KURX?"})},
    {"firmware before the compressed curve",
     2,
     [](sim::InstrumentStation* s) {
         Firmware(s, "200304");
         Windows(s);
         Envelope(s, "0");
         deviceList().slot(0).bytDataCollectNIO = 1;
     },
     List({"AKRV?", "FSTX?", "FEAU? 2"})},
};

class StationFetchSame : public StationFetchTest, public ::testing::WithParamInterface<SameCase> {};

TEST_P(StationFetchSame, ReadsWhatTheBlockingFetchReadsOfTheSameCycle)
{
    const SameCase& c = GetParam();
    sim::InstrumentStation* s = AddUdpStation(QStringLiteral("10000001"), QStringLiteral("Press 1"), c.level);
    c.setUp(s);
    Start();
    StationFetch& fetch = Fetcher(0);
    for (int cycle = 1; cycle <= 3; ++cycle) {
        SCOPED_TRACE(cycle);
        const bool missed = c.missCycle && cycle == 3;
        if (missed)
            s->setPieceCounter(fetch.pieceCounter() + 1);
        s->finishCycle();
        const Outcome o = Run(fetch);
        ASSERT_EQ(o.how, StationFetchEnd::Read);
        ASSERT_TRUE(o.read);
        const QStringList asked = Collapsed(Received(s));
        // The cycle stays at the station for the blocking fetch, which reads and releases it.
        EXPECT_TRUE(s->cycleWaiting());
        fkt_MeasTimerCycle();
        const QStringList blocking = Collapsed(Received(s));
        EXPECT_FALSE(s->cycleWaiting());
        fkt_MeasTimerCycle();  // the second pass finds nothing new
        Received(s);
        // The first cycle of a fetch reads the program's settings, which the start read for the
        // blocking one; from the second on both ask the same queries (the blocking fetch with its
        // poll before and its release after them).
        if (cycle == 1)
            continue;
        EXPECT_EQ(QStringList(blocking.mid(1, asked.size())), asked);
        for (const QString& query : c.asks)
            EXPECT_TRUE(asked.contains(query))
                << query.toStdString() << ": " << asked.join(QLatin1Char('|')).toStdString();
        ExpectSameCycle(o.cycle, measCycleData());
        // The marks of the cycle and of the choices; those of the settings where the fetch reads them
        // (a cycle without a curve reads no settings, which the start read for the blocking one).
        const int32_t marks = o.cycle.intPointCount >= 4 ? ~0 : kDataPerCycleMarks | 0xFFFF;
        EXPECT_EQ(fetch.dataBits() & marks, measStationState().arrDataBits(0) & marks);
        EXPECT_EQ(fetch.programNo(), measStationState().arrProgramNo(0));
        EXPECT_EQ(fetch.programName(), measStationState().arrProgramName(0));
        // The trend's curve and sums read again after a cycle that went by unseen, and said so.
        EXPECT_EQ(asked.contains(QStringLiteral("KYSU?")), missed);
        EXPECT_EQ(fetch.messages().size(), missed ? 1 : 0);
        if (missed && !fetch.messages().isEmpty()) {
            EXPECT_EQ(fetch.messages()[0].code, kMessageTrendResync);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Choices, StationFetchSame, ::testing::ValuesIn(kSameCases),
                         [](const ::testing::TestParamInfo<SameCase>& info) {
                             QString name = QString::fromLatin1(info.param.name);
                             name.replace(QLatin1Char(' '), QLatin1Char('_')).remove(QLatin1Char('-'));
                             return name.toStdString();
                         });

// ---- The table of steps ----------------------------------------------------------------------------

TEST_F(StationFetchTest, EveryStepOfTheTableHasItsNameOnceAndEveryFailingBlockItsBit)
{
    QStringList names;
    for (const StationFetchStep& step : StationFetchSteps()) {
        const QString name = QString::fromLatin1(step.name);
        EXPECT_FALSE(names.contains(name)) << step.name;
        names << name;
        EXPECT_TRUE(step.asked) << step.name;
        // A step without a request is bookkeeping between blocks: its parser does it, or (the ends of
        // the general data) the cost of its block decides.
        EXPECT_TRUE(step.request || step.parse || step.cost == StationFetchCost::GeneralData) << step.name;
        EXPECT_TRUE(!step.request || step.parse) << step.name;
        const bool bit = step.cost == StationFetchCost::BlockBit || step.cost == StationFetchCost::BitAndGoOn;
        EXPECT_EQ(bit, step.errorBit != 0) << step.name;
    }
    EXPECT_EQ(names.last(), QStringLiteral("restart check"));
}

TEST_F(StationFetchTest, ItsRequestsWaitAsTheCycleDataWaitsAndTheLastQuestionOfAFetchGivenUpAsAPoll)
{
    AddUdpStation(QStringLiteral("10000001"), QStringLiteral("Press 1"), 1);
    AppSettings& s = appSettings();
    s.sngTimeoutFactor = 2.0f;
    struct Case {
        const char* name;
        int16_t port;
        bool brief;
        int32_t timeoutMs;
    };
    const Case cases[] = {
        {"Ethernet", kPortEthernet, false, 6000},   // the fixture's seconds, times the factor
        {"Ethernet, brief", kPortEthernet, true, 1000},
        {"serial bus, brief", 0, true, -1},  // the bus takes no notice: its cycle-data wait
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.intPort = c.port;
        const LinkRequest plain = StationFetchRequest(linkTransport(), 0, QStringLiteral("EIZA?"), false);
        const LinkRequest r = StationFetchRequest(linkTransport(), 0, QStringLiteral("EIZA?"), c.brief);
        EXPECT_EQ(r.timeoutMs, c.timeoutMs < 0 ? plain.timeoutMs : c.timeoutMs);
        EXPECT_EQ(r.timeoutMs, c.brief && c.port != 0 ? std::min(plain.timeoutMs, 1000) : plain.timeoutMs);
        EXPECT_EQ(r.command, QStringLiteral("EIZA?"));
    }
}

// ---- Failures ----------------------------------------------------------------------------------------

TEST_F(StationFetchTest, AQueryGarbledOnTheWireIsAskedAgainThenTheFetchGivesUpUntilItsLastFetch)
{
    sim::InstrumentStation* s = AddUdpStation(QStringLiteral("10000001"), QStringLiteral("Press 1"), 3);
    Start();
    StationFetch& fetch = Fetcher(0);
    FaultRule garbled(FaultKind::WrongBlockCheck, "KURX?");
    s->faults().add(garbled);
    s->finishCycle();
    for (int16_t given = 1; given <= kFetchGiveUpsInARow; ++given) {
        SCOPED_TRACE(given);
        ASSERT_TRUE(WaitRested(0));
        const Outcome o = Run(fetch);
        EXPECT_EQ(o.how, StationFetchEnd::GivenUp);
        EXPECT_FALSE(o.read);
        EXPECT_EQ(fetch.giveUps(), given);
        const QStringList asked = Received(s);
        // Asked as often as a fetch asks a query whose transfer failed (and more where a slow answer
        // made the exchange send a request again within its wait); no block after it, and whether
        // the station restarted is asked once at the end.
        EXPECT_GE(asked.count(QStringLiteral("KURX? 3")), kTransferAttempts);
        EXPECT_FALSE(asked.contains(QStringLiteral("KURY? 3")));
        EXPECT_EQ(asked.last(), QStringLiteral("EIZA?"));
        EXPECT_TRUE(s->cycleWaiting());
        // The station rests as one that did not answer; no fetch starts meanwhile.
        EXPECT_TRUE(fetch.resting());
        EXPECT_FALSE(fetch.start());
    }
    // The message of the curve is said once for the cycle.
    // The cycle's last fetch gives up no more: it delivers what it read, with the curve's bit.
    ASSERT_TRUE(WaitRested(0));
    const Outcome o = Run(fetch);
    EXPECT_EQ(o.how, StationFetchEnd::Read);
    EXPECT_EQ(o.cycle.lngErrorCode, kCycleNotComplete | kErrorCurve);
    EXPECT_EQ(fetch.giveUps(), 0);
    EXPECT_TRUE(fetch.messages().isEmpty());
}

TEST_F(StationFetchTest, AnAnswerNeverComingGivesTheFetchUpAndTheStationRests)
{
    sim::InstrumentStation* s = AddUdpStation(QStringLiteral("10000001"), QStringLiteral("Press 1"), 1);
    Start();
    commContext().lngAnswerTimeout = 300;
    FaultRule lost(FaultKind::NoAnswer, "KURY?");
    s->faults().add(lost);
    StationFetch& fetch = Fetcher(0);
    s->finishCycle();
    const Outcome o = Run(fetch);
    EXPECT_EQ(o.how, StationFetchEnd::GivenUp);
    EXPECT_TRUE(s->cycleWaiting());
    ASSERT_EQ(fetch.messages().size(), 1);
    EXPECT_EQ(fetch.messages()[0].code, kMessageCurve);
    EXPECT_EQ(fetch.messages()[0].status, kLinkTimeout);
    EXPECT_TRUE(LinkStationResting(0));
    // It answers again: the next fetch reads the cycle whole, and says nothing of it again.
    s->faults().clear();
    ASSERT_TRUE(WaitRested(0));
    const Outcome again = Run(fetch);
    EXPECT_EQ(again.how, StationFetchEnd::Read);
    EXPECT_EQ(again.cycle.lngErrorCode, 0);
    EXPECT_EQ(again.cycle.intReceivedCount, 500);
    EXPECT_TRUE(fetch.messages().isEmpty());
}

TEST_F(StationFetchTest, ARefusedOrBrokenBlockSetsItsBitAndTheFetchGoesOn)
{
    sim::InstrumentStation* s = AddUdpStation(QStringLiteral("10000001"), QStringLiteral("Press 1"), 3);
    s->setParameter(1, "FTYP 1", "ONLINE");
    Start();
    StationFetch& fetch = Fetcher(0);
    struct Case {
        const char* name;
        const char* command;
        QByteArray answer;  ///< null: the instrument answers with an error status
        int32_t bit;
        int32_t message;
        bool curveAsked;
    };
    const Case cases[] = {
        {"garbled curve", "KURX?", "1,M5", kErrorCurve, kMessageCurveConversion, true},
        {"curve refused", "KURY?", QByteArray(), kErrorCurve, kMessageCurve, true},
        {"window results no number", "FALL?", "IO,1,IO,0,abc,1.0,2.0,3.0", kErrorWindowResults, kMessageWindowResults,
         false},
        {"window results refused", "FALL?", QByteArray(), kErrorWindowResults, kMessageWindowResults, false},
    };
    Run(fetch);  // the program's settings
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FaultRule fault(c.answer.isNull() ? FaultKind::ErrorStatus : FaultKind::ReplaceAnswer, c.command);
        fault.answerText = c.answer;
        fault.status = 3;
        s->faults().add(fault);
        s->finishCycle();
        Received(s);
        const Outcome o = Run(fetch);
        s->faults().clear();
        EXPECT_EQ(o.how, StationFetchEnd::Read);
        EXPECT_EQ(o.cycle.lngErrorCode, kCycleNotComplete | c.bit);
        const QStringList asked = Received(s);
        EXPECT_EQ(asked.contains(QStringLiteral("KURX? 3")), c.curveAsked);
        // The blocks after it are not read; the fetch goes on to its end.
        EXPECT_FALSE(asked.contains(QStringLiteral("HERG?")));
        EXPECT_EQ(asked.last(), QStringLiteral("EIZA?"));
        bool said = false;
        for (const StationFetchMessage& m : fetch.messages())
            said = said || m.code == c.message;
        EXPECT_TRUE(said);
        EXPECT_TRUE(s->cycleWaiting());
    }
}

TEST_F(StationFetchTest, ItsRequestsCarryTheWaitsOfTheCycleDataWhateverTheLinkIsSetTo)
{
    sim::InstrumentStation* s = AddUdpStation(QStringLiteral("10000001"), QStringLiteral("Press 1"), 1);
    Start();
    // The link set to a wait the general data's late answer would miss; the cycle data's wait is
    // the fixture's seconds.
    commContext().lngAnswerTimeout = 100;
    FaultRule late(FaultKind::Late, "MALL?");
    late.delayMs = 400;
    s->faults().add(late);
    StationFetch& fetch = Fetcher(0);
    s->finishCycle();
    const Outcome o = Run(fetch);
    EXPECT_EQ(o.how, StationFetchEnd::Read);
    EXPECT_EQ(o.cycle.lngErrorCode, 0);
    EXPECT_EQ(o.cycle.intReceivedCount, 500);
}

TEST_F(StationFetchTest, GeneralDataThatIsNoNumberEndsTheFetchWithoutData)
{
    sim::InstrumentStation* s = AddUdpStation(QStringLiteral("10000001"), QStringLiteral("Press 1"), 0);
    Start();
    FaultRule garbled(FaultKind::ReplaceAnswer, "MALL?");
    garbled.answerText = "mm,kN,x,0,0.01,0.01,500,1,0,IO";
    s->faults().add(garbled);
    StationFetch& fetch = Fetcher(0);
    s->finishCycle();
    Received(s);
    const Outcome o = Run(fetch);
    EXPECT_EQ(o.how, StationFetchEnd::WithoutData);
    EXPECT_FALSE(o.read);
    EXPECT_EQ(Collapsed(Received(s)), List({"PRNR?", "PNAM?", "MALL?"}));
    ASSERT_EQ(fetch.messages().size(), 1);
    EXPECT_EQ(fetch.messages()[0].code, kMessageGeneralData);
    EXPECT_EQ(fetch.messages()[0].status, kLinkFailed);
}

TEST_F(StationFetchTest, ACycleDeliveredBeforeIsNotReadAgain)
{
    sim::InstrumentStation* s = AddUdpStation(QStringLiteral("10000001"), QStringLiteral("Press 1"), 3);
    Start();
    StationFetch& fetch = Fetcher(0);
    int32_t asked = -1;
    fetch.deliveredBefore = [&asked](int32_t piece) {
        asked = piece;
        return true;
    };
    s->finishCycle();
    Received(s);
    const Outcome o = Run(fetch);
    EXPECT_EQ(o.how, StationFetchEnd::AlreadyDelivered);
    EXPECT_EQ(asked, fetch.pieceCounter());
    EXPECT_EQ(Received(s).last(), QStringLiteral("EIZA?"));
}

// ---- Several stations at once ---------------------------------------------------------------------

TEST_F(StationFetchTest, StationsFetchAtOnceWhileOneLosesEveryAnswerOfOneStep)
{
    constexpr int kStations = 5;
    constexpr int kSilent = 2;
    for (int i = 0; i < kStations; ++i)
        AddUdpStation(QStringLiteral("1000000%1").arg(i + 1), QStringLiteral("Press %1").arg(i + 1), 3);
    Start();
    // Long enough that the others' fetches end long before the silent one gives up.
    commContext().lngAnswerTimeout = 2000;
    for (int i = 0; i < kStations; ++i)
        Fetcher(static_cast<int16_t>(i));
    // Each fetch once alone: the program's settings, and the record every later cycle must equal.
    std::vector<MeasCycleData> alone;
    for (int i = 0; i < kStations; ++i) {
        stations[i]->finishCycle();
        const Outcome o = Run(*fetches[i]);
        ASSERT_EQ(o.how, StationFetchEnd::Read);
        alone.push_back(o.cycle);
    }
    FaultRule lost(FaultKind::NoAnswer, "KURY?");
    stations[kSilent]->faults().add(lost);
    endOrder.clear();
    for (int i = 0; i < kStations; ++i) {
        outcomes[i] = Outcome{};
        ASSERT_TRUE(fetches[i]->start());
    }
    // Every request of every fetch is in flight at once, one per station.
    ASSERT_TRUE(QTest::qWaitFor([&] { return endOrder.size() == kStations; }, kWaitMs));
    for (int i = 0; i < kStations; ++i) {
        SCOPED_TRACE(i);
        if (i == kSilent) {
            EXPECT_EQ(outcomes[i].how, StationFetchEnd::GivenUp);
            EXPECT_TRUE(stations[i]->cycleWaiting());
            continue;
        }
        EXPECT_EQ(outcomes[i].how, StationFetchEnd::Read);
        ExpectSameCycle(outcomes[i].cycle, alone[static_cast<size_t>(i)]);
        EXPECT_EQ(outcomes[i].cycle.lngErrorCode, 0);
        EXPECT_EQ(outcomes[i].cycle.intReceivedCount, 500);
    }
    // None of them waited for it: the silent station's fetch ended last.
    EXPECT_EQ(endOrder.last(), kSilent);
}

// ---- The serial bus -------------------------------------------------------------------------------

using StationFetchOnTheBus = StationFetchTest;

TEST_F(StationFetchOnTheBus, ReadsWhatTheBlockingFetchReadsOfTheSameCycle)
{
    AddBusStations(1);
    sim::InstrumentStation* s = stations.front();
    Start();
    StationFetch& fetch = Fetcher(0);
    for (int cycle = 1; cycle <= 3; ++cycle) {
        SCOPED_TRACE(cycle);
        s->finishCycle();
        const Outcome o = Run(fetch);
        ASSERT_EQ(o.how, StationFetchEnd::Read);
        EXPECT_TRUE(s->cycleWaiting());
        fkt_MeasTimerCycle();
        EXPECT_FALSE(s->cycleWaiting());
        fkt_MeasTimerCycle();
        if (cycle == 1)
            continue;
        ExpectSameCycle(o.cycle, measCycleData());
        EXPECT_EQ(o.cycle.intReceivedCount, 40);
        EXPECT_EQ(fetch.dataBits(), measStationState().arrDataBits(0));
    }
}

TEST_F(StationFetchOnTheBus, AStationThatNeverAnswersOneStepHoldsNoOtherFetch)
{
    constexpr int kStations = 3;
    constexpr int kSilent = 1;
    AddBusStations(kStations);
    Start();
    for (int i = 0; i < kStations; ++i)
        Fetcher(static_cast<int16_t>(i));
    std::vector<MeasCycleData> alone;
    for (int i = 0; i < kStations; ++i) {
        stations[i]->finishCycle();
        const Outcome o = Run(*fetches[i]);
        ASSERT_EQ(o.how, StationFetchEnd::Read);
        alone.push_back(o.cycle);
    }
    FaultRule lost(FaultKind::NoAnswer, "KURY?");
    stations[kSilent]->faults().add(lost);
    endOrder.clear();
    for (int i = 0; i < kStations; ++i) {
        outcomes[i] = Outcome{};
        ASSERT_TRUE(fetches[i]->start());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return endOrder.size() == kStations; }, kWaitMs));
    for (int i = 0; i < kStations; ++i) {
        SCOPED_TRACE(i);
        if (i == kSilent) {
            EXPECT_EQ(outcomes[i].how, StationFetchEnd::GivenUp);
            EXPECT_TRUE(stations[i]->cycleWaiting());
            continue;
        }
        EXPECT_EQ(outcomes[i].how, StationFetchEnd::Read);
        ExpectSameCycle(outcomes[i].cycle, alone[static_cast<size_t>(i)]);
        EXPECT_EQ(outcomes[i].cycle.lngErrorCode, 0);
    }
    EXPECT_EQ(endOrder.last(), kSilent);
}

TEST_F(StationFetchOnTheBus, StopEndsAFetchWhoseExchangeIsOnTheBusAndTheBusServesTheNextOne)
{
    AddBusStations(2);
    Start();
    StationFetch& fetch = Fetcher(0);
    StationFetch& other = Fetcher(1);
    FaultRule lost(FaultKind::NoAnswer, "KURY?");
    stations[0]->faults().add(lost);
    stations[0]->finishCycle();
    stations[1]->finishCycle();
    Outcome& o = outcomes[0];
    ASSERT_TRUE(fetch.start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return fetch.stepName() == QStringLiteral("curve Y"); }, kWaitMs));
    fetch.stop();
    EXPECT_FALSE(o.ended);  // never from within stop()
    ASSERT_TRUE(QTest::qWaitFor([&] { return o.ended; }, kWaitMs));
    EXPECT_EQ(o.how, StationFetchEnd::Stopped);
    EXPECT_FALSE(o.read);
    EXPECT_TRUE(stations[0]->cycleWaiting());
    // The bus is free for the other station at once, and for the stopped one's next fetch.
    const Outcome next = Run(other);
    EXPECT_EQ(next.how, StationFetchEnd::Read);
    EXPECT_EQ(next.cycle.lngErrorCode, 0);
    stations[0]->faults().clear();
    const Outcome again = Run(fetch);
    EXPECT_EQ(again.how, StationFetchEnd::Read);
    EXPECT_EQ(again.cycle.lngErrorCode, 0);
    EXPECT_EQ(again.cycle.intReceivedCount, 40);
}

// ---- Stop ------------------------------------------------------------------------------------------

TEST_F(StationFetchTest, StopEndsAFetchThatWaitsAndLeavesTheCycleAtTheStation)
{
    sim::InstrumentStation* s = AddUdpStation(QStringLiteral("10000001"), QStringLiteral("Press 1"), 1);
    Start();
    StationFetch& fetch = Fetcher(0);
    FaultRule held(FaultKind::Withhold, "KURY?");
    held.count = 1;
    s->faults().add(held);
    s->finishCycle();
    Received(s);
    Outcome& o = outcomes[0];
    ASSERT_TRUE(fetch.start());
    ASSERT_TRUE(QTest::qWaitFor([&] { return fetch.stepName() == QStringLiteral("curve Y"); }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Received(s).contains(QStringLiteral("KURY? 3")); }, kWaitMs));
    fetch.stop();
    EXPECT_FALSE(o.ended);  // never from within stop()
    ASSERT_TRUE(QTest::qWaitFor([&] { return o.ended; }, kWaitMs));
    EXPECT_EQ(o.how, StationFetchEnd::Stopped);
    EXPECT_FALSE(o.read);
    EXPECT_FALSE(fetch.running());
    // The held answer comes after all: nobody takes it, and nothing more is asked.
    simulator.udpEndpoint(s)->releaseWithheld();
    QTest::qWait(50);
    EXPECT_TRUE(Received(s).isEmpty());
    EXPECT_FALSE(o.read);
    EXPECT_TRUE(s->cycleWaiting());
    // The next fetch reads the cycle whole.
    const Outcome again = Run(fetch);
    EXPECT_EQ(again.how, StationFetchEnd::Read);
    EXPECT_EQ(again.cycle.lngErrorCode, 0);
}

}  // namespace
