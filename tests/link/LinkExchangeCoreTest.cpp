// The asynchronous exchange core against simulated stations on loopback: many stations in flight at
// once, a silent one that costs the others nothing, late and forged answers that no request takes,
// cancelled requests, and an event loop that is never held.

#include "InstrumentSimulator.h"
#include "common/TestSupport.h"
#include "link/CSocketMaster.h"
#include "link/CommContext.h"
#include "link/LinkExchangeCore.h"
#include "link/LinkTransport.h"
#include "link/SerialPort.h"
#include "link/modSerialCommand.h"
#include "link/modEthernetAnswer.h"
#include "link/modEthernetLink.h"
#include "link/modEthernetNumbers.h"
#include "link/modLinkResults.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modServices.h"

#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tormelle;
using sim::FaultKind;
using sim::FaultRule;
using sim::FrameRecord;

namespace {

/// Generous: the machine may be loaded; a wait ends as soon as its condition holds.
constexpr int kWaitMs = 60000;

// What one finished signal delivered, stored under the request's id so that a test can look at it
// after the wait.
struct Ended {
    int16_t status = 0;
    QString answer;
};

// Fixture with a core on its own loopback socket and a simulator playing the stations. Tests
// submit requests, let the event loop run in WaitEnded, and then compare the recorded ends with
// the core's counters and the simulator's frame log.
class LinkExchangeCoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sub_SystemInitPaths();
        installRecordingUiServices();
        appPaths().strDeviceKind = QStringLiteral("TARVENTIS 4720");
        AppSettings& s = appSettings();
        s.intPort = -1;
        s.bytEncryptIpCommands = 1;
        s.sngTimeoutFactor = 1.0f;
        s.intTimeoutRetries = 2;
        CommContext& ctx = commContext();
        ctx.lngAnswerTimeout = 5000;
        ctx.intReportTimeouts = -1;
        ctx.intMultiAnswerOk = 0;
        resetEthernetNumbers();
        socket.setProtocol(CSocketMaster::sckUDPProtocol);
        // Port 0 lets the system pick a free local port, so test runs do not collide.
        socket.Bind(0, QStringLiteral("127.0.0.1"));
        ASSERT_EQ(socket.State(), CSocketMaster::sckOpen);
        core.setSocket(&socket, true);
        QObject::connect(&core, &LinkExchangeCore::finished, [this](LinkRequestId id, int16_t status, const QString& answer) {
            // The assertion leaves only this handler: a second end for the same id is reported and
            // the first record stays as it was.
            ASSERT_FALSE(ended.contains(id)) << "ended twice: " << id;
            ended.insert(id, Ended{status, answer});
            order.append(id);
            // The loop level can only be read while the signal is being delivered, so it is stored
            // here for the test that compares the levels later.
            loopLevels.append(QThread::currentThread()->loopLevel());
            // Submit raises the flag just for the duration of core.submit, so a signal emitted
            // directly from that call is caught here.
            EXPECT_FALSE(submitting) << "finished from within submit";
        });
    }
    void TearDown() override
    {
        resetWinsocks();
        setUiServices(nullptr);
        resetEthernetNumbers();
    }

    /// `n` stations on 127.0.0.2 … on one port, in slots 0 … n-1 of the device list.
    void AddStations(int n)
    {
        QStringList addresses;
        for (int i = 0; i < n; ++i)
            addresses << QStringLiteral("127.0.0.%1").arg(2 + i);
        // The stations differ by address only and the settings hold a single port, so one number
        // must be free on all addresses at once. Zero means that none was found.
        port = tormelle::test::freeUdpPort(addresses);
        ASSERT_NE(port, 0);
        stations = simulator.addUdpStations(addresses, port, 30000001, QStringLiteral("Press %1"));
        ASSERT_EQ(stations.size(), n);
        appSettings().lngIpPort = port;
        for (int i = 0; i < n; ++i) {
            DeviceSlot& slot = deviceList().slot(i);
            // The device address counts from 1 while the slot index counts from 0; the tests pass
            // the slot index to MakeLinkRequest.
            slot.intAddress = static_cast<int16_t>(i + 1);
            slot.strIpAddress = addresses[i];
            // Taken from the simulated station itself, because tests recognise the right sender by
            // finding this serial number in the INFO? answer.
            slot.strSerialNo = stations[i]->config().serialNumber;
            slot.strVersion = QStringLiteral("201203");
        }
    }

    LinkRequestId Submit(const LinkRequest& r)
    {
        submitting = true;
        const LinkRequestId id = core.submit(r);
        submitting = false;
        return id;
    }
    LinkRequestId Submit(int slot, const QString& command) { return Submit(MakeLinkRequest(static_cast<int16_t>(slot), command)); }

    // Runs the event loop until each given id has an entry in ended, or returns false after
    // kWaitMs. Ids that ended earlier count at once, so a growing list may be passed again and
    // again. A cancelled id would make it run into the time limit, since no end is recorded for
    // it.
    bool WaitEnded(const QList<LinkRequestId>& ids)
    {
        return QTest::qWaitFor(
            [&] {
                for (const LinkRequestId id : ids)
                    if (!ended.contains(id))
                        return false;
                return true;
            },
            kWaitMs);
    }

    /// The request datagrams station i received.
    QList<QByteArray> RequestsOf(int i)
    {
        // The frame log is shared by the stations, so the serial number picks out those of station
        // i.
        return simulator.frames().frames(FrameRecord::Received, QStringLiteral("udp"), stations[i]->config().serialNumber);
    }

    sim::InstrumentSimulator simulator;
    QList<sim::InstrumentStation*> stations;
    quint16 port = 0;
    Socket socket;
    // Declared after the socket it is given, so it is destroyed first, while that socket still
    // exists.
    LinkExchangeCore core;
    QMap<LinkRequestId, Ended> ended;
    // Ids in the sequence in which they ended; ended is sorted by id and cannot tell this.
    QList<LinkRequestId> order;
    QList<int> loopLevels;
    bool submitting = false;
};

// Submits three commands to each of 32 stations before the event loop gets a chance to run, then
// checks that each answer reached its own request and that the sequence per station was kept.
TEST_F(LinkExchangeCoreTest, ThirtyTwoStationsInFlightAtOnceAreAllAnsweredEachWithItsOwnAnswer)
{
    AddStations(32);
    QList<LinkRequestId> first;
    QList<LinkRequestId> second;
    QList<LinkRequestId> third;
    for (int i = 0; i < 32; ++i)
        first << Submit(i, QStringLiteral("INFO?"));
    // Further requests to each station wait behind its first, in order: a query and a set command.
    for (int i = 0; i < 32; ++i)
        second << Submit(i, QStringLiteral("MSTA?"));
    for (int i = 0; i < 32; ++i)
        third << Submit(i, QStringLiteral("PRNR! 2"));
    // One request per station is under way and the other two wait behind it. The pending count
    // includes both kinds, so it is 3 x 32 = 96.
    EXPECT_EQ(core.inFlightCount(), 32);
    EXPECT_EQ(core.pendingCount(), 96);
    EXPECT_TRUE(ended.isEmpty());
    ASSERT_TRUE(WaitEnded(first + second + third));
    for (int i = 0; i < 32; ++i) {
        const Ended& info = ended[first[i]];
        EXPECT_EQ(info.status, kLinkDone) << i;
        // The serial number differs per station, so an answer handed to the wrong request would
        // show up here.
        EXPECT_TRUE(info.answer.contains(stations[i]->config().serialNumber)) << i << ": " << info.answer.toStdString();
        EXPECT_EQ(ended[second[i]].status, kLinkDone) << i;
        EXPECT_EQ(ended[third[i]].status, kLinkDone) << i;
        // Only the sequence within one station is fixed; ends of different stations may interleave
        // freely.
        EXPECT_LT(order.indexOf(first[i]), order.indexOf(second[i])) << i;
        EXPECT_LT(order.indexOf(second[i]), order.indexOf(third[i])) << i;
    }
    EXPECT_EQ(core.pendingCount(), 0);
    // One answer taken per request. Whatever was sent beyond 96 datagrams was a repeat, so 98 sent
    // would allow two late answers in the next check.
    EXPECT_EQ(core.counts().taken, 96);
    // On a loaded machine a query may be asked again before its answer came: the answer of the other
    // request then comes late. Nothing else is dropped.
    EXPECT_LE(core.counts().late, core.counts().sent - 96);
    EXPECT_EQ(core.counts().unasked + core.counts().early + core.counts().foreign, 0);
}

TEST_F(LinkExchangeCoreTest, AStationThatNeverAnswersCostsTheOthersNothingAndEndsWithTheTimeOutAfterItsAttempts)
{
    AddStations(8);
    stations[0]->faults().add(FaultRule(FaultKind::NoAnswer, "MSTA?"));
    LinkRequest silent = MakeLinkRequest(0, QStringLiteral("MSTA?"));
    // The long limit leaves the other stations time for all their rounds, while the 20 ms
    // intervals make sure that the silent station is asked repeatedly.
    silent.timeoutMs = 5000;
    silent.firstRepeatMs = 20;
    silent.repeatMs = 20;
    silent.attempts = 2;
    const LinkRequestId silentId = Submit(silent);
    // The other stations are asked round after round while the silent one's deadline runs.
    QList<LinkRequestId> others;
    // Five rounds over slots 1 to 7 make 35 requests, five queued per station; slot 0 is left out
    // because it is the silent one.
    for (int round = 0; round < 5; ++round)
        for (int i = 1; i < 8; ++i)
            others << Submit(i, QStringLiteral("MSTA?"));
    ASSERT_TRUE(WaitEnded(others));
    // Checked right after the others ended: had they been held up by the silent station, its
    // request would already be over.
    EXPECT_TRUE(core.pending(silentId)) << "the others waited for the silent station";
    for (const LinkRequestId id : others)
        EXPECT_EQ(ended[id].status, kLinkDone);
    ASSERT_TRUE(WaitEnded({silentId}));
    EXPECT_EQ(ended[silentId].status, kLinkTimeout);
    EXPECT_TRUE(ended[silentId].answer.isEmpty());
    EXPECT_EQ(core.finishingOutcome().status, -1) << "the outcome is the finished handler's only";
    // Asked again within each attempt and in both attempts; every number without its answer held.
    const int held = findEthernetStationNumbers(QStringLiteral("127.0.0.2"), port)->HeldCount();
    // Two attempts, each with the first question and at least one repeat, give 2 x 2 = 4 numbers.
    EXPECT_GE(held, 4);
    // The simulator may still be reading the last datagrams when the request ends, so its log is
    // given time to reach the number held.
    EXPECT_TRUE(QTest::qWaitFor([&] { return RequestsOf(0).size() == held; }, kWaitMs)) << RequestsOf(0).size() << " asked, " << held << " held";
}

TEST_F(LinkExchangeCoreTest, AnswersHeldBackAndSentLateAreDroppedAndCountedNeverTakenByALaterRequest)
{
    AddStations(1);
    FaultRule withhold(FaultKind::Withhold, "INFO?");
    // One withheld answer is enough; the rule must not catch anything after it.
    withhold.count = 1;
    stations[0]->faults().add(withhold);
    // The answer to MSTA? is held back too, so that this request is certainly still open when the
    // old INFO? answer is let go.
    FaultRule withholdNext(FaultKind::Withhold, "MSTA?");
    withholdNext.count = 1;
    stations[0]->faults().add(withholdNext);
    LinkRequest early = MakeLinkRequest(0, QStringLiteral("INFO?"));
    early.timeoutMs = 300;
    // No repeat and a single attempt mean one datagram and therefore exactly one late answer to
    // count.
    early.firstRepeatMs = 0;
    early.attempts = 1;
    const LinkRequestId earlyId = Submit(early);
    ASSERT_TRUE(WaitEnded({earlyId}));
    EXPECT_EQ(ended[earlyId].status, kLinkTimeout);
    // A later request of the same station waits for its answer while the late one arrives.
    LinkRequest later = MakeLinkRequest(0, QStringLiteral("MSTA?"));
    later.firstRepeatMs = 0;
    const LinkRequestId laterId = Submit(later);
    // Two withheld answers show that both questions have reached the station; releasing sooner
    // could miss the second.
    ASSERT_TRUE(QTest::qWaitFor([&] { return simulator.udpEndpoint(stations[0])->withheldCount() == 2; }, kWaitMs));
    simulator.udpEndpoint(stations[0])->releaseWithheld();
    ASSERT_TRUE(WaitEnded({laterId}));
    // The end of the later request says nothing about the other datagram, so the late count is
    // waited for separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return core.counts().late == 1; }, kWaitMs));
    EXPECT_EQ(ended[laterId].status, kLinkDone);
    EXPECT_EQ(ended[laterId].answer, QStringLiteral("0")) << "another answer went to MSTA?";
    // Of the two answers released only the one to MSTA? was taken; the one to INFO? had no open
    // request left.
    EXPECT_EQ(core.counts().taken, 1);
}

TEST_F(LinkExchangeCoreTest, ForgedAnswersWithTheNeighbouringNumbersAreNeverTaken)
{
    AddStations(2);
    // Only station 0 forges. Station 1 runs alongside as an undisturbed neighbour whose requests
    // must end normally as well.
    FaultRule forge(FaultKind::ForgeAhead, "MSTA?");
    forge.answerText = "FORGED";
    stations[0]->faults().add(forge);
    // One after another, so that a forged number may be the next request's own.
    QList<LinkRequestId> ids;
    for (int i = 0; i < 30; ++i) {
        ids << Submit(0, QStringLiteral("MSTA?"));
        ids << Submit(1, QStringLiteral("MSTA?"));
        // The list keeps growing, but earlier ids have already ended, so in effect each round
        // waits for its own two requests before the next begins.
        ASSERT_TRUE(WaitEnded(ids));
    }
    for (const LinkRequestId id : ids) {
        EXPECT_EQ(ended[id].status, kLinkDone);
        EXPECT_NE(ended[id].answer, QStringLiteral("FORGED"));
    }
    // 30 rounds with two stations make 60 genuine answers, and a forged one taken in addition
    // would raise the count.
    EXPECT_EQ(core.counts().taken, 60);
    // Forged answers may fall under either count, so the sum is tested. Station 0 is asked in 30
    // requests, so 60 drops mean two forgeries per request on average.
    EXPECT_GE(core.counts().unasked + core.counts().early, 60);
}

TEST_F(LinkExchangeCoreTest, ACancelledRequestEndsWithoutAFinishedAndItsStationGoesOn)
{
    AddStations(1);
    FaultRule withhold(FaultKind::Withhold, "INFO?");
    withhold.count = 1;
    stations[0]->faults().add(withhold);
    // Its answer is withheld, so this request stays under way and keeps the next two waiting
    // behind it in the station's queue.
    const LinkRequestId cancelled = Submit(0, QStringLiteral("INFO?"));
    LinkRequest plain = MakeLinkRequest(0, QStringLiteral("MSTA?"));
    plain.firstRepeatMs = 0;  // asked once, however loaded the machine
    const LinkRequestId queued = Submit(plain);
    const LinkRequestId forgotten = Submit(0, QStringLiteral("PRNR?"));
    // Once the station holds the answer, the question has certainly left, so the cancel below hits
    // a request in flight and not one still waiting.
    ASSERT_TRUE(QTest::qWaitFor([&] { return simulator.udpEndpoint(stations[0])->withheldCount() == 1; }, kWaitMs));
    // Covers the other case, a request cancelled while it is still queued and has not been sent.
    EXPECT_TRUE(core.cancel(forgotten));
    EXPECT_TRUE(core.cancel(cancelled));
    // The id is no longer known after the first cancel, so a repeated one reports false.
    EXPECT_FALSE(core.cancel(cancelled));
    EXPECT_TRUE(core.pending(queued));
    // The queued request can only end if cancelling the one in front of it freed the station.
    ASSERT_TRUE(WaitEnded({queued}));
    EXPECT_EQ(ended[queued].status, kLinkDone);
    // The answer of the cancelled request comes late: dropped.
    simulator.udpEndpoint(stations[0])->releaseWithheld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return core.counts().late == 1; }, kWaitMs));
    EXPECT_FALSE(ended.contains(cancelled));
    EXPECT_FALSE(ended.contains(forgotten));
    // INFO? and MSTA? are the two datagrams; PRNR? was cancelled before its turn came.
    EXPECT_EQ(RequestsOf(0).size(), 2) << "the forgotten request left";
}

TEST_F(LinkExchangeCoreTest, SubmitNeverWaitsAndEveryEndComesFromTheOuterEventLoop)
{
    AddStations(4);
    stations[1]->faults().add(FaultRule(FaultKind::NoAnswer, "MSTA?"));
    LinkRequest silent = MakeLinkRequest(1, QStringLiteral("MSTA?"));
    silent.timeoutMs = 400;
    silent.attempts = 2;
    // Elements of a braced list are evaluated from left to right, so ids[1] is the silent request.
    QList<LinkRequestId> ids{Submit(0, QStringLiteral("MSTA?")), Submit(silent), Submit(2, QStringLiteral("MSTA?"))};
    // A request that cannot leave (no socket) ends too, from the event loop as every other.
    LinkExchangeCore unsocketed;
    QSignalSpy unsocketedEnds(&unsocketed, &LinkExchangeCore::finished);
    unsocketed.submit(MakeLinkRequest(3, QStringLiteral("MSTA?")));
    // Even a failure known at once is not reported before the event loop runs, so callers can
    // store the id returned by submit first.
    EXPECT_EQ(unsocketedEnds.count(), 0);
    EXPECT_TRUE(ended.isEmpty());
    // The level of the loop the test waits in, seen by a timer of the same loop.
    int outerLevel = -1;
    // Fires inside the wait below, the same wait in which the requests end, which makes its level
    // the one to compare with.
    QTimer::singleShot(0, [&] { outerLevel = QThread::currentThread()->loopLevel(); });
    QSignalSpy spy(&core, &LinkExchangeCore::finished);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.size() == 3; }, kWaitMs));
    // A spy's wait only reacts to a new signal, so an end that already came during the previous
    // wait has to be checked for first.
    ASSERT_TRUE(unsocketedEnds.count() == 1 || unsocketedEnds.wait(kWaitMs));
    EXPECT_EQ(unsocketedEnds.at(0).at(1).value<int16_t>(), kLinkInterfaceUnusable);
    EXPECT_EQ(ended[ids[1]].status, kLinkTimeout);
    for (const int level : loopLevels)
        EXPECT_EQ(level, outerLevel) << "an end came from a nested event loop";
}

TEST_F(LinkExchangeCoreTest, TheEthernetLineSubmitsThroughItsCoreBesideTheBlockingExchangeOnTheInstrumentSocket)
{
    AddStations(4);
    // Selects the Ethernet line behind linkTransport(); unlike the tests above, this one does not
    // use the fixture's own core and socket.
    appSettings().intPort = kPortEthernet;
    commContext().strAdapterIp = QStringLiteral("127.0.0.1");
    FaultRule withhold(FaultKind::Withhold, "INFO?");
    withhold.count = 1;
    stations[0]->faults().add(withhold);
    LinkTransport& line = linkTransport();
    // Context of the connection: it is cut when this object goes, so the line cannot call the
    // lambda after the test has returned.
    QObject listening;
    QMap<LinkRequestId, Ended> lineEnds;
    QObject::connect(&line, &LinkTransport::finished, &listening, [&](LinkRequestId id, int16_t status, const QString& answer) {
        lineEnds.insert(id, Ended{status, answer});
    });
    LinkRequest held = MakeLinkRequest(0, QStringLiteral("INFO?"));
    held.firstRepeatMs = 0;
    // The limit is as long as the longest wait, so the request is still open throughout the
    // blocking exchange.
    held.timeoutMs = kWaitMs;
    const QList<LinkRequestId> ids{line.submit(held), line.submit(MakeLinkRequest(1, QStringLiteral("INFO?"))),
                                   line.submit(MakeLinkRequest(2, QStringLiteral("INFO?")))};
    ASSERT_TRUE(QTest::qWaitFor([&] { return lineEnds.contains(ids[1]) && lineEnds.contains(ids[2]); }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return simulator.udpEndpoint(stations[0])->withheldCount() == 1; }, kWaitMs));
    // The blocking exchange meanwhile, on the same socket and the same numbers.
    QString answer;
    EXPECT_EQ(fkt_SerialSendQuery(3, QStringLiteral("INFO?"), answer, 0), kLinkDone);
    EXPECT_TRUE(answer.contains(stations[3]->config().serialNumber)) << answer.toStdString();
    // The blocking call got its own answer and left the withheld request untouched.
    EXPECT_FALSE(lineEnds.contains(ids[0]));
    simulator.udpEndpoint(stations[0])->releaseWithheld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return lineEnds.contains(ids[0]); }, kWaitMs));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lineEnds[ids[i]].status, kLinkDone) << i;
        EXPECT_TRUE(lineEnds[ids[i]].answer.contains(stations[i]->config().serialNumber)) << i;
    }
    // Both ways of asking draw on the same numbers; an answer to one that the other did not
    // recognise would be counted here.
    EXPECT_EQ(ethernetDroppedDatagrams().unasked, 0);
}

TEST_F(LinkExchangeCoreTest, TheSerialBusWithoutItsPortEndsEachRequestFromTheEventLoop)
{
    appSettings().intPort = 0;
    // A station on the bus: what ends its request is the missing port, not its address.
    deviceList().slot(0).intAddress = 1;
    LinkTransport& line = linkTransport();
    QSignalSpy ends(&line, &LinkTransport::finished);
    int32_t reportNumber = 0;
    QObject context;
    // The outcome is valid only while the finished handler runs, so the report number is copied
    // out there.
    QObject::connect(&line, &LinkTransport::finished, &context,
                     [&](LinkRequestId, int16_t, const QString&) { reportNumber = line.finishingOutcome().reportNumber; });
    const LinkRequestId id = line.submit(MakeLinkRequest(0, QStringLiteral("MSTA?")));
    // Cancelled before the event loop has run, so the end already due for it must be dropped.
    const LinkRequestId cancelled = line.submit(MakeLinkRequest(0, QStringLiteral("MSTA?")));
    EXPECT_TRUE(line.cancel(cancelled));
    EXPECT_EQ(ends.count(), 0);
    ASSERT_TRUE(ends.wait(kWaitMs));
    QTest::qWait(50);  // the cancelled one would have ended by now as well
    // Exactly one end after the extra wait: the first request's, and none for the cancelled one.
    ASSERT_EQ(ends.count(), 1);
    EXPECT_EQ(ends.at(0).at(0).value<LinkRequestId>(), id);
    EXPECT_EQ(ends.at(0).at(1).value<int16_t>(), kLinkFailed);
    EXPECT_EQ(reportNumber, kErrObjectMissing);  // the port object does not exist
}

}  // namespace
