// Measurement mode's stations driven on the asynchronous exchange, against simulated stations over
// UDP and on the serial bus: every station's cycles are delivered once, whole and in the order the
// station finished them while the others' fetches run at once; a station that never answers one step
// of its fetch holds nobody; a device group keeps its members' order; a stop ends the fetches that
// wait and leaves their cycles at the stations.

#include "MeasModeTestSupport.h"

#include "link/LinkTransport.h"
#include "measmode/StationFetchScheduler.h"
#include "measmode/modMeasAcquire.h"
#include "measmode/modMeasEvalSettings.h"
#include "measmode/modMeasStart.h"
#include "measmode/modMeasTick.h"
#include "records/AppState.h"
#include "records/AppSettings.h"
#include "records/DeviceGroup.h"
#include "records/DeviceSlot.h"
#include "records/MeasCycleData.h"
#include "records/MeasModeState.h"
#include "records/MeasStationState.h"

#include "SimUdpStation.h"

#include <QDirIterator>
#include <QTest>
#include <map>
#include <memory>

using namespace tormelle;
using namespace tormelle::test;
using sim::FaultKind;
using sim::FaultRule;

namespace {

/// Generous: the machine may be loaded; a wait ends as soon as its condition holds.
constexpr int kWaitMs = 120000;

/// One delivered cycle as the shared cycle record held it.
struct Delivery {
    int16_t station = 0;
    int32_t piece = 0;
    int32_t errorCode = 0;
    int16_t received = 0;
    int16_t points = 0;
    QString result;
};

class SchedulerRun : public MeasModeTest {
protected:
    void SetUp() override
    {
        MeasModeTest::SetUp();
        measModeHooks().runDataActions = [](int16_t, int16_t, int32_t) {};
    }
    void TearDown() override
    {
        if (scheduler && scheduler->running()) {
            for (sim::InstrumentStation* s : stations)
                s->faults().clear();
            scheduler->stop();
            EXPECT_TRUE(QTest::qWaitFor([this] { return !scheduler->running(); }, kWaitMs));
        }
        scheduler.reset();
        MeasModeTest::TearDown();
    }
    /// Starts measurement mode and the scheduler; every delivery is recorded.
    void Start()
    {
        ASSERT_EQ(fkt_MeasStartMeasMode(0, -1), 1);
        ForgetReceived();
        PlcLines();
        scheduler = std::make_unique<StationFetchScheduler>(linkTransport());
        QObject::connect(scheduler.get(), &StationFetchScheduler::delivered, scheduler.get(), [this](int16_t station) {
            const MeasCycleData& c = measCycleData();
            deliveries.push_back({station, MeasPieceCounterValue(c.strPieceCounter), c.lngErrorCode,
                                  c.intReceivedCount, c.intPointCount, c.strResult});
            if (onDelivered)
                onDelivered(station);
        });
        ASSERT_TRUE(scheduler->start());
    }
    /// The deliveries of one station, in order.
    std::vector<Delivery> Of(int16_t station) const
    {
        std::vector<Delivery> out;
        for (const Delivery& d : deliveries) {
            if (d.station == station)
                out.push_back(d);
        }
        return out;
    }
    /// Every station finishes `cycles` cycles, each once the one before was delivered; true once
    /// every station but those in `except` delivered them all.
    bool RunCycles(int cycles, const std::vector<int16_t>& except = {})
    {
        std::map<int16_t, int> finished;
        const auto wanted = [&](int16_t i) { return std::find(except.begin(), except.end(), i) == except.end(); };
        onDelivered = [this, cycles, &finished](int16_t station) {
            if (++finished[station] < cycles)
                stations[static_cast<size_t>(station)]->finishCycle();
        };
        for (sim::InstrumentStation* s : stations)
            s->finishCycle();
        const bool done = QTest::qWaitFor(
            [&] {
                for (int16_t i = 0; i < static_cast<int16_t>(stations.size()); ++i) {
                    if (wanted(i) && static_cast<int>(Of(i).size()) < cycles)
                        return false;
                }
                return true;
            },
            kWaitMs);
        onDelivered = [](int16_t) {};
        return done;
    }
    /// The station's deliveries are its cycles once each, in the order it finished them, whole.
    void ExpectOnceInOrderAndWhole(int16_t station, int cycles, int16_t points)
    {
        SCOPED_TRACE(station);
        const std::vector<Delivery> got = Of(station);
        ASSERT_EQ(static_cast<int>(got.size()), cycles);
        for (size_t i = 0; i < got.size(); ++i) {
            if (i > 0) {
                EXPECT_EQ(got[i].piece, got[i - 1].piece + 1);
            }
            EXPECT_EQ(got[i].errorCode, 0);
            EXPECT_EQ(got[i].points, points);
        }
        EXPECT_EQ(got.back().piece, stations[static_cast<size_t>(station)]->pieceCounter());
        EXPECT_FALSE(stations[static_cast<size_t>(station)]->cycleWaiting());
    }
    /// The PLC's result lines per station id.
    std::map<QString, int> ResultLines()
    {
        std::map<QString, int> count;
        for (const QString& line : PlcLines()) {
            if (line.startsWith(QLatin1String("@3 ")))
                ++count[line.section(QLatin1Char(' '), 1, 1)];
        }
        return count;
    }

    std::unique_ptr<StationFetchScheduler> scheduler;
    std::vector<Delivery> deliveries;
    std::function<void(int16_t)> onDelivered = [](int16_t) {};
};

// ---- Many stations at once -------------------------------------------------------------------------

TEST_F(SchedulerRun, ThirtyTwoStationsInDifferentStepsAtOnceDeliverEveryCycleOnceWholeAndInOrder)
{
    constexpr int kCycles = 3;
    constexpr int16_t kHeld = 5;
    for (int i = 0; i < kMostUdpStations; ++i) {
        // Every data-collection choice: some stations read the general data only, others everything.
        sim::InstrumentStation* s = AddUdpStation(QStringLiteral("1%1").arg(i + 1, 7, 10, QLatin1Char('0')),
                                                  QStringLiteral("Press %1").arg(i + 1), static_cast<uint8_t>(i % 4));
        s->config().curvePoints = 60;
        s->setParameter(1, "FTYP 1", "ONLINE");
    }
    // One station's curve answers are kept back: its fetch waits in the middle while every other
    // station's fetches run through all their steps.
    appSettings().sngUdpTimeout = 20000;
    FaultRule held(FaultKind::Withhold, "KURY?");
    stations[kHeld]->faults().add(held);
    Start();
    ASSERT_TRUE(RunCycles(kCycles, {kHeld}));
    EXPECT_TRUE(Of(kHeld).empty());
    for (int16_t i = 0; i < kMostUdpStations; ++i) {
        if (i != kHeld)
            ExpectOnceInOrderAndWhole(i, kCycles, 60);
    }
    // Once its answers come, the held station's cycles follow, once each and in its order.
    stations[kHeld]->faults().clear();
    simulator.udpEndpoint(stations[kHeld])->releaseWithheld();
    onDelivered = [this](int16_t station) {
        if (station == kHeld && Of(kHeld).size() < static_cast<size_t>(kCycles))
            stations[kHeld]->finishCycle();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return Of(kHeld).size() == static_cast<size_t>(kCycles); }, kWaitMs));
    ExpectOnceInOrderAndWhole(kHeld, kCycles, 60);
    // Every delivered cycle reported once to the PLC.
    const std::map<QString, int> lines = ResultLines();
    ASSERT_EQ(static_cast<int>(lines.size()), kMostUdpStations);
    for (const auto& [id, n] : lines)
        EXPECT_EQ(n, kCycles) << id.toStdString();
    EXPECT_EQ(measModeState().lngCycleCount, kMostUdpStations * kCycles);
    EXPECT_EQ(scheduler->cyclesDelivered(), kMostUdpStations * kCycles);
}

// ---- A station that never answers one step -----------------------------------------------------------

struct LossCase {
    const char* name;
    bool bus;
};

class SchedulerLoss : public SchedulerRun, public ::testing::WithParamInterface<LossCase> {};

TEST_P(SchedulerLoss, OneStationLosingEveryAnswerOfOneStepHoldsNoOtherStationsCycles)
{
    constexpr int kStations = 4;
    constexpr int16_t kLossy = 1;
    constexpr int kCycles = 3;
    int16_t points = 40;
    if (GetParam().bus) {
        AddBusStations(kStations);
    } else {
        for (int i = 0; i < kStations; ++i) {
            sim::InstrumentStation* s = AddUdpStation(QStringLiteral("1000000%1").arg(i + 1),
                                                      QStringLiteral("Press %1").arg(i + 1), 3);
            s->config().curvePoints = points;
            s->setParameter(1, "FTYP 1", "ONLINE");
        }
        appSettings().sngUdpTimeout = 1000;
    }
    // The window results: a short answer, so each fetch of the lossy station waits one answer time-out.
    FaultRule lost(FaultKind::NoAnswer, "FALL?");
    stations[kLossy]->faults().add(lost);
    Start();
    // The others' cycles all arrive, once and whole, whatever the lossy station's fetch does.
    ASSERT_TRUE(RunCycles(kCycles, {kLossy}));
    for (int16_t i = 0; i < kStations; ++i) {
        if (i != kLossy)
            ExpectOnceInOrderAndWhole(i, kCycles, points);
    }
    // The lossy station's cycle stays until its last fetch, which delivers it once, not complete.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Of(kLossy).empty(); }, kWaitMs));
    QTest::qWait(100);
    const std::vector<Delivery> lossy = Of(kLossy);
    ASSERT_EQ(lossy.size(), 1u);
    EXPECT_EQ(lossy[0].errorCode, kCycleNotComplete | kErrorWindowResults);
    EXPECT_EQ(lossy[0].piece, stations[kLossy]->pieceCounter());
    EXPECT_FALSE(stations[kLossy]->cycleWaiting());
}

INSTANTIATE_TEST_SUITE_P(Lines, SchedulerLoss, ::testing::Values(LossCase{"udp", false}, LossCase{"serial_bus", true}),
                         [](const ::testing::TestParamInfo<LossCase>& info) { return std::string(info.param.name); });

// ---- Device groups -------------------------------------------------------------------------------------

TEST_F(SchedulerRun, MembersInOrderDeliverInTheirOrderWhileTheirCyclesWaitAtOnce)
{
    constexpr int kMembers = 3;
    for (int i = 0; i < kMembers; ++i) {
        sim::InstrumentStation* s =
            AddUdpStation(QStringLiteral("1000000%1").arg(i + 1), QStringLiteral("Press %1").arg(i + 1), 3);
        s->config().curvePoints = 40;
    }
    DeviceGroup& g = deviceGroup();
    g.bytGroupActive = 1;
    g.setMemberCount(kMembers);
    g.intMemberDevice = {0, 1, 2};
    g.intMemberProgram = {-1, -1, -1};
    for (int i = 0; i < kMembers; ++i)
        g.strMemberCaption[static_cast<size_t>(i)] = QStringLiteral("M%1").arg(i + 1);
    g.bytSequence = 1;
    Start();
    // The first member's curve comes late; the others' cycles wait from the start all the same.
    FaultRule late(FaultKind::Late, "KURY?");
    late.delayMs = 200;
    stations[0]->faults().add(late);
    QStringList judged;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        deliveries.clear();
        for (sim::InstrumentStation* s : stations)
            s->finishCycle();
        ASSERT_TRUE(QTest::qWaitFor([&] { return deliveries.size() == kMembers; }, kWaitMs));
        for (int i = 0; i < kMembers; ++i)
            EXPECT_EQ(deliveries[static_cast<size_t>(i)].station, i);
        // The round judged once every member delivered, after their result lines.
        QStringList lines = PlcLines();
        ASSERT_GE(lines.size(), kMembers + 1);
        for (int i = 0; i < kMembers; ++i)
            EXPECT_TRUE(lines[i].startsWith(QLatin1String("@3 "))) << lines[i].toStdString();
        EXPECT_EQ(lines[kMembers], QStringLiteral("@10 0"));
        EXPECT_EQ(measModeState().intCurrentStation, 0);
    }
}

TEST_F(SchedulerRun, MembersInAnyOrderFetchAtOnceAndEachDeliversOncePerRound)
{
    constexpr int kMembers = 3;
    for (int i = 0; i < kMembers; ++i) {
        sim::InstrumentStation* s =
            AddUdpStation(QStringLiteral("1000000%1").arg(i + 1), QStringLiteral("Press %1").arg(i + 1), 1);
        s->config().curvePoints = 40;
    }
    DeviceGroup& g = deviceGroup();
    g.bytGroupActive = 1;
    g.setMemberCount(kMembers);
    g.intMemberDevice = {0, 1, 2};
    g.intMemberProgram = {-1, -1, -1};
    for (int i = 0; i < kMembers; ++i)
        g.strMemberCaption[static_cast<size_t>(i)] = QStringLiteral("M%1").arg(i + 1);
    g.bytSequence = 0;
    Start();
    // The first member finishes twice before the others once: its second cycle waits for the next round.
    stations[0]->finishCycle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return deliveries.size() == 1; }, kWaitMs));
    stations[0]->finishCycle();
    QTest::qWait(100);
    EXPECT_EQ(deliveries.size(), 1u);
    EXPECT_TRUE(stations[0]->cycleWaiting());
    stations[1]->finishCycle();
    stations[2]->finishCycle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return deliveries.size() == 4; }, kWaitMs));
    EXPECT_EQ(deliveries[3].station, 0);
    EXPECT_TRUE(PlcLines().contains(QStringLiteral("@10 0")));
}

// Two members measured on one instrument, each with its program: before each release the instrument
// is switched to the program of the member measured on it next (5, 7, 5, ...). Where the group breaks
// at a not-good result, a not-good cycle of the first member ends the round, and the first member's
// program is selected again.
struct SharedProgramCase {
    const char* name;
    uint8_t breakAtNio;
    std::vector<const char*> results;    ///< the instrument's result words of its successive cycles
    std::vector<const char*> selections; ///< the selection before each cycle's release
    std::vector<int16_t> members;        ///< the member each cycle is delivered as
};

class SchedulerSharedInstrument : public SchedulerRun, public ::testing::WithParamInterface<SharedProgramCase> {};

TEST_P(SchedulerSharedInstrument, TheNextMembersProgramIsSelectedBeforeEachRelease)
{
    const SharedProgramCase& c = GetParam();
    sim::InstrumentStation* s = AddUdpStation(QStringLiteral("10000001"), QStringLiteral("Press 1"), 1);
    s->config().cycleResults.clear();
    for (const char* word : c.results)
        s->config().cycleResults.append(QByteArray(word));
    DeviceGroup& g = deviceGroup();
    g.bytGroupActive = 1;
    g.setMemberCount(2);
    g.intMemberDevice = {0, 0};
    g.intMemberProgram = {5, 7};
    g.strMemberCaption[0] = QStringLiteral("M1");
    g.strMemberCaption[1] = QStringLiteral("M2");
    g.bytSequence = 1;
    g.bytBreakAtNio = c.breakAtNio;
    Start();
    ASSERT_EQ(s->program(), 5);
    for (size_t i = 0; i < c.selections.size(); ++i) {
        SCOPED_TRACE(i);
        s->finishCycle();
        QStringList sent;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                sent << Received(s);
                return deliveries.size() == i + 1;
            },
            kWaitMs));
        sent << Received(s);
        EXPECT_EQ(deliveries.back().station, c.members[i]);
        EXPECT_EQ(deliveries.back().result, QString::fromLatin1(c.results[i % c.results.size()]));
        // One selection, right before the cycle's release (the next member's poll of the same
        // instrument may find it idle and release it once more).
        const QString trace = sent.join(QLatin1Char(' '));
        const QStringList selections = sent.filter(QStringLiteral("PRNR!"));
        ASSERT_EQ(selections.size(), 1) << trace.toStdString();
        EXPECT_EQ(selections.first(), QString::fromLatin1(c.selections[i])) << trace.toStdString();
        const qsizetype selected = sent.indexOf(selections.first());
        ASSERT_LT(selected + 1, sent.size()) << trace.toStdString();
        EXPECT_EQ(sent[selected + 1], QStringLiteral("REDY!")) << trace.toStdString();
        const qsizetype fetched = sent.indexOf(QStringLiteral("MALL?"));
        ASSERT_GE(fetched, 0) << trace.toStdString();
        EXPECT_GT(selected, fetched) << "after the fetch: " << trace.toStdString();
        EXPECT_EQ(s->program(), QString::fromLatin1(c.selections[i]).mid(6).toInt());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, SchedulerSharedInstrument,
    ::testing::Values(SharedProgramCase{"steps_through_its_members", 0, {"IO"}, {"PRNR! 7", "PRNR! 5", "PRNR! 7"}, {0, 1, 0}},
                      SharedProgramCase{"not_good_at_the_first_member_breaks_the_round", 1, {"NIO", "IO", "IO"},
                                        {"PRNR! 5", "PRNR! 7", "PRNR! 5"}, {0, 0, 1}}),
    [](const ::testing::TestParamInfo<SharedProgramCase>& info) { return std::string(info.param.name); });

// A selection whose transfer failed is sent again; one whose acknowledgement was lost (the instrument
// took it) is asked back: either way the next member is measured with its program.
TEST_F(SchedulerRun, TheNextMembersProgramIsSentAgainAfterATransferFaultOrAskedBackAfterALostAcknowledgement)
{
    sim::InstrumentStation* s = AddUdpStation(QStringLiteral("10000001"), QStringLiteral("Press 1"), 1);
    DeviceGroup& g = deviceGroup();
    g.bytGroupActive = 1;
    g.setMemberCount(2);
    g.intMemberDevice = {0, 0};
    g.intMemberProgram = {5, 7};
    g.strMemberCaption[0] = QStringLiteral("M1");
    g.strMemberCaption[1] = QStringLiteral("M2");
    g.bytSequence = 1;
    Start();
    struct Case {
        FaultKind kind;
        int status;
        const char* program;  ///< the program the next member measures with
        int number;
    };
    const Case cases[] = {{FaultKind::ErrorStatus, 7, "PRNR! 7", 7},
                          {FaultKind::ErrorStatus, 4, "PRNR! 5", 5},
                          {FaultKind::LoseDatagram, 0, "PRNR! 7", 7},
                          {FaultKind::LoseDatagram, 0, "PRNR! 5", 5}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.program);
        FaultRule fault(c.kind, c.program);
        fault.status = c.status;
        fault.count = 1;
        s->faults().add(fault);
        s->finishCycle();
        QStringList sent;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                sent << Received(s);
                return deliveries.size() == i + 1;
            },
            kWaitMs));
        EXPECT_TRUE(s->faults().take(c.program).isEmpty()) << "the fault did not come to pass";
        EXPECT_EQ(s->program(), c.number) << sent.join(QLatin1Char(' ')).toStdString();
        s->faults().clear();
    }
    EXPECT_EQ(measModeState().lngCycleCount, 4);
}

// ---- Reservations ----------------------------------------------------------------------------------------

TEST_F(SchedulerRun, AReservationDueIsRenewedBetweenTheStationsRequestsAndItsCyclesGoOn)
{
    sim::InstrumentStation* s = AddUdpStation(QStringLiteral("10000001"), QStringLiteral("Press 1"), 1);
    s->config().curvePoints = 40;
    // A holding time of a second: the renewal falls due a third of it after the start's reservation.
    appSettings().intEthernetReservationTime = 1;
    Start();
    ASSERT_TRUE(deviceList().slot(0).blnReserved);
    QStringList asked;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            asked << Received(s);
            return asked.contains(QStringLiteral("MAST! 10"));
        },
        kWaitMs));
    ASSERT_TRUE(RunCycles(2));
    ExpectOnceInOrderAndWhole(0, 2, 40);
    EXPECT_TRUE(deviceList().slot(0).blnReserved);
}

// ---- Stop ------------------------------------------------------------------------------------------------

TEST_P(SchedulerLoss, StopEndsAFetchThatWaitsAndLeavesItsCycleAtTheStation)
{
    constexpr int kStations = 3;
    constexpr int16_t kWaiting = 1;
    if (GetParam().bus) {
        AddBusStations(kStations);
    } else {
        for (int i = 0; i < kStations; ++i)
            AddUdpStation(QStringLiteral("1000000%1").arg(i + 1), QStringLiteral("Press %1").arg(i + 1), 1);
        appSettings().sngUdpTimeout = 60000;
    }
    // Over UDP the answer is kept back, on the bus it never comes: the fetch waits at its curve.
    FaultRule waits(GetParam().bus ? FaultKind::NoAnswer : FaultKind::Withhold, "KURY?");
    stations[kWaiting]->faults().add(waits);
    Start();
    for (sim::InstrumentStation* s : stations)
        s->finishCycle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return deliveries.size() == kStations - 1; }, kWaitMs));
    StationFetch* fetch = scheduler->fetch(kWaiting);
    ASSERT_NE(fetch, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fetch->stepName() == QStringLiteral("curve Y"); }, kWaitMs));
    bool stopped = false;
    QObject::connect(scheduler.get(), &StationFetchScheduler::stopped, scheduler.get(), [&stopped] { stopped = true; });
    scheduler->stop();
    EXPECT_FALSE(stopped);  // never from within stop()
    ASSERT_TRUE(QTest::qWaitFor([&] { return stopped; }, kWaitMs));
    EXPECT_FALSE(scheduler->running());
    EXPECT_FALSE(fetch->running());
    EXPECT_TRUE(stations[kWaiting]->cycleWaiting());
    EXPECT_EQ(deliveries.size(), static_cast<size_t>(kStations - 1));
    // Nothing more is asked of any station.
    if (!GetParam().bus)
        simulator.udpEndpoint(stations[kWaiting])->releaseWithheld();
    ForgetReceived();
    QTest::qWait(100);
    for (sim::InstrumentStation* s : stations)
        EXPECT_TRUE(Received(s).isEmpty());
    EXPECT_EQ(deliveries.size(), static_cast<size_t>(kStations - 1));
}

/// Ends a cycle at the station just after it has answered its next "MSTA?": the poll said "0",
/// and the cycle waits by the time the poll's look for a missed cycle asks the counters.
void EndACycleBehindTheNextIdlePoll(sim::InstrumentStation* station)
{
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = QObject::connect(station, &sim::InstrumentStation::commandExecuted, station,
                             [station, once](const QByteArray& command, int) {
                                 if (!command.startsWith("MSTA?") || station->cycleWaiting())
                                     return;
                                 QObject::disconnect(*once);
                                 station->finishCycle();
                             });
}

TEST_P(SchedulerLoss, ACycleThatEndsJustAfterAnIdlePollIsFetchedNotReleasedAsAMissedOne)
{
    if (GetParam().bus)
        AddBusStations(1);
    else
        AddUdpStation(QStringLiteral("10000001"), QStringLiteral("Press 1"), 1);
    // The run's first poll compares the counters (nothing is known of the station yet) and finds the
    // new piece: the release would give the waiting cycle away unfetched.
    Start();
    EndACycleBehindTheNextIdlePoll(stations[0]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !deliveries.empty(); }, kWaitMs)) << Received(stations[0]).mid(0, 12).join(u' ').toStdString();
    EXPECT_EQ(deliveries[0].piece, stations[0]->pieceCounter());
    EXPECT_EQ(deliveries[0].errorCode, 0);
    // And so for a cycle behind a later idle poll, once the counters are known.
    EndACycleBehindTheNextIdlePoll(stations[0]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return deliveries.size() == 2; }, kWaitMs)) << Received(stations[0]).mid(0, 12).join(u' ').toStdString();
    EXPECT_EQ(deliveries[1].piece, stations[0]->pieceCounter());
    EXPECT_FALSE(stations[0]->cycleWaiting());
}

// ---- Through the measurement window's pass ------------------------------------------------------------

/// The protocol files below the folder.
int ProtocolFiles(const QString& folder)
{
    int n = 0;
    QDirIterator it(folder, {QStringLiteral("*.qpo")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

TEST_P(SchedulerLoss, TheWindowsPassesFetchEveryStationsCyclesAndItsEndLeavesAWaitingFetchsCycleAtItsStation)
{
    constexpr int kStations = 3;
    constexpr int16_t kWaiting = 2;
    if (GetParam().bus) {
        AddBusStations(kStations);
    } else {
        for (int i = 0; i < kStations; ++i)
            AddUdpStation(QStringLiteral("1000000%1").arg(i + 1), QStringLiteral("Press %1").arg(i + 1), 1);
        appSettings().sngUdpTimeout = 60000;
    }
    const QString folder = WriteProtocolOfEveryCycle();
    ASSERT_EQ(fkt_MeasStartMeasMode(0, -1), 1);
    PlcLines();
    for (sim::InstrumentStation* s : stations)
        s->finishCycle();
    ASSERT_TRUE(Passes([] { return measModeState().lngCycleCount == kStations; }));
    ASSERT_NE(MeasFetchScheduler(), nullptr);
    EXPECT_TRUE(MeasFetchesUnderWay());
    EXPECT_EQ(ProtocolFiles(folder), kStations);
    EXPECT_EQ(ResultLines().size(), static_cast<size_t>(kStations));
    for (sim::InstrumentStation* s : stations)
        EXPECT_FALSE(s->cycleWaiting());

    // A fetch waits at its curve when the run is asked to end (the end button, or the PLC's "SM -1"):
    // it ends without waiting for its answer, and the cycle stays at the station.
    FaultRule waits(GetParam().bus ? FaultKind::NoAnswer : FaultKind::Withhold, "KURY?");
    stations[kWaiting]->faults().add(waits);
    stations[kWaiting]->finishCycle();
    ASSERT_TRUE(Passes([] {
        const StationFetch* f = MeasFetchScheduler()->fetch(kWaiting);
        return f && f->stepName() == QStringLiteral("curve Y");
    }));
    appState().intMeasState = kMeasStopRequested;
    ASSERT_TRUE(QTest::qWaitFor([] { return !MeasFetchesUnderWay(); }, kWaitMs));
    EXPECT_FALSE(MeasFetchScheduler()->fetch(kWaiting)->running());
    EXPECT_TRUE(stations[kWaiting]->cycleWaiting());
    EXPECT_EQ(measModeState().lngCycleCount, kStations);
    stations[kWaiting]->faults().clear();
    if (!GetParam().bus)
        simulator.udpEndpoint(stations[kWaiting])->releaseWithheld();
    sub_MeasStopSequence();
    EXPECT_EQ(MeasFetchScheduler(), nullptr);
    EXPECT_FALSE(windowLoaded);
    EXPECT_TRUE(PlcLines().contains(QStringLiteral("@4 Sampling off.")));
    EXPECT_EQ(ProtocolFiles(folder), kStations);
}

}  // namespace
