// The asynchronous exchange on the serial bus against the instrument simulator over a real
// pseudo-terminal: the same bytes on the line as the blocking exchange, several stations taking turns,
// a station that never acknowledges costing each other station one wait per attempt, NAK, wrong block
// checks and lost bytes with and without another attempt, and requests cancelled while on the bus.

#include "InstrumentSimulator.h"
#include "LinkTestSupport.h"

#include "link/CommContext.h"
#include "link/EthernetLine.h"
#include "link/LinkRequest.h"
#include "link/LinkTransport.h"
#include "link/SerialExchangeCore.h"
#include "link/SerialLine.h"
#include "link/modLinkResults.h"
#include "link/modSerialCommand.h"
#include "link/modSerialPort.h"
#include "link/modSerialSend.h"
#include "link/modSerialTrace.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceSlot.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modCtrlChars.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QEventLoop>
#include <QMap>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tormelle;
using namespace tormelle::sim;
using namespace tormelle::test;

namespace {

/// Generous: the machine may be loaded; a wait ends as soon as its condition holds.
constexpr int kWaitMs = 60000;

// ASCII control characters. STX marks a frame that carries a request, which separates it from
// selections, polls and a lone EOT.
const char kStxC = 2, kEotC = 4, kEnqC = 5;

// What the finished signal delivered for one request, copied while the signal was being handled.
struct Ended {
    int16_t status = 0;
    QString answer;
    LinkOutcome outcome;
};

// Runs the core in the test's own event loop against the simulator. Requests go in through Submit,
// the finished signal files their results by id, and the frames recorded by the simulator show
// what really went over the bus.
class SerialExchangeCoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetLinkState();
        // Fixes the language of the texts, so that the contents of boxes can be compared.
        intTextOffset() = kTextOffsetEnglish;
        ui = &installRecordingUiServices();
        QString error;
        ASSERT_TRUE(sim.openSerialBus(&error)) << error.toStdString();
        appSettings().arrComPorts[0] = sim.serialPortName();
        appSettings().intPort = 0;
        QObject::connect(&core, &SerialExchangeCore::finished,
                         [this](LinkRequestId id, int16_t status, const QString& answer) {
                             // A request may end once. A second signal for the same id would
                             // overwrite the first result unnoticed if this were not checked.
                             ASSERT_FALSE(ended.contains(id)) << "ended twice: " << id;
                             // The outcome belongs to the request whose signal is running, so it
                             // is copied here and not asked for later.
                             ended.insert(id, Ended{status, answer, core.finishingOutcome()});
                             order.append(id);
                             // The caller learns the id from submit's return value. A signal sent
                             // before that would name a request the caller does not know yet.
                             EXPECT_FALSE(submitting) << "finished from within submit";
                         });
    }

    void TearDown() override
    {
        resetCommContext();
        setUiServices(nullptr);
    }

    /// Stations on the bus at the addresses, in slots 0 … of the device table (serial numbers
    /// 10000001 …); the port opened.
    QList<InstrumentStation*> AddStations(const QList<int>& addresses, bool blockCheck, int selection = 12)
    {
        QList<InstrumentStation*> made;
        DeviceList& devices = deviceList();
        devices.bytCount = static_cast<uint8_t>(addresses.size());
        for (int i = 0; i < addresses.size(); ++i) {
            StationConfig config;
            config.busAddress = addresses[i];
            config.blockCheck = blockCheck;
            config.serialNumber = QString::number(10000001 + i);
            // Station and device table must hold the same selection value, or the program would
            // address the station in a way it does not expect. The block check setting below must
            // match for the same reason.
            config.torm[2] = selection;
            made.append(sim.addSerialStation(config));
            DeviceSlot& slot = devices.slot(i);
            slot.intAddress = static_cast<int16_t>(addresses[i]);
            slot.strSerialNo = config.serialNumber;
            slot.strVersion = config.version;
            slot.intTormP3 = static_cast<int16_t>(selection);
        }
        appSettings().intBlockcheck = blockCheck ? 1 : 0;
        // EXPECT instead of ASSERT, because ASSERT can return from void functions only.
        EXPECT_EQ(fkt_SerialInitInterface(0, -1), kLinkDone);
        // Seconds for a station to answer, also on a heavily loaded machine.
        commContext().lngAnswerTimeout = 5000;
        commContext().lngSelectTimeout = 5000;
        return made;
    }

    // Raises the flag for the length of the call, so that the signal handler can notice a request
    // ending inside submit.
    LinkRequestId Submit(const LinkRequest& r)
    {
        submitting = true;
        const LinkRequestId id = core.submit(r);
        submitting = false;
        return id;
    }
    // Builds a request with one attempt unless told otherwise, so a test sees repeats only where
    // it asks for them.
    static LinkRequest Request(int slot, const QString& command, int attempts = 1)
    {
        LinkRequest r = MakeLinkRequest(static_cast<int16_t>(slot), command);
        r.attempts = static_cast<int16_t>(attempts);
        return r;
    }

    // Runs the event loop until all ids have ended. It gives false once the limit has passed, so
    // callers wrap it in ASSERT_TRUE before they read the results.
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

    // Lets the event loop run for 150 ms, so that bytes still on their way reach the simulator. It
    // is also what gives a forbidden event the chance to happen before a test states that it did
    // not.
    static void Settle()
    {
        QEventLoop loop;
        QTimer::singleShot(150, &loop, &QEventLoop::quit);
        loop.exec();
    }

    /// The stations (serial numbers) the request frames on the bus went to, in order.
    QStringList FramesTo()
    {
        QStringList to;
        // Filters for request frames with STX on the serial channel that belong to a station. Each
        // attempt adds one entry, so the list shows both the order of turns and the repeats.
        for (const FrameRecord& f : sim.frames().entries())
            if (f.direction == FrameRecord::Received && f.channel == QStringLiteral("serial")
                && f.bytes.contains(kStxC) && !f.station.isEmpty())
                to << f.station;
        return to;
    }
    // Waits first, since the last bytes of an exchange may arrive after its end has been
    // signalled.
    QByteArray Received()
    {
        Settle();
        return sim.frames().joined(FrameRecord::Received, QStringLiteral("serial"));
    }

    // Declared before the core, so it is destroyed after it and the line still has its other end
    // while the core goes away.
    InstrumentSimulator sim;
    SerialExchangeCore core;
    RecordingUiServices* ui = nullptr;
    QMap<LinkRequestId, Ended> ended;
    QList<LinkRequestId> order;
    bool submitting = false;
};

// The answer a station gives to INFO?. The serial number in it differs from station to station,
// for example 201203,10000001,01.01.2024 in slot 0, which exposes an answer handed to the wrong
// request.
QString InfoOf(const InstrumentStation* s)
{
    return QStringLiteral("201203,") + s->config().serialNumber + QStringLiteral(",01.01.2024");
}

}  // namespace

// The blocking call runs first and its bytes become the reference for the same command on the
// core. The cases cover queries and set commands, with and without block check, and separate
// selection.
TEST_F(SerialExchangeCoreTest, TheBusCarriesTheSameBytesAsTheBlockingExchange)
{
    struct Case {
        bool blockCheck;
        int selection;  // below 10: separate selection
        const char* command;
    };
    const Case cases[] = {
        {true, 12, "INFO?"},   {false, 12, "INFO?"},   {false, 9, "INFO?"},
        {true, 12, "PRNR! 1"}, {false, 12, "PRNR! 1"}, {false, 9, "PRNR! 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + (c.blockCheck ? " bcc" : "") + (c.selection < 10 ? " separate" : ""));
        // The cases share one simulator, so the station of the previous case has to leave before
        // address 5 is given out again with other settings.
        for (InstrumentStation* s : sim.serialBus()->stations())
            sim.serialBus()->removeStation(s);
        AddStations({5}, c.blockCheck, c.selection);
        const QString command = QString::fromLatin1(c.command);
        const bool query = command.contains(QLatin1Char('?'));

        // Late bytes of opening the port must arrive before the record is cleared, or they would
        // count as part of the blocking exchange.
        Settle();
        sim.frames().clear();
        QString blockingAnswer;
        const int16_t blocking = query ? fkt_SerialSendQuery(0, command, blockingAnswer, kFalse)
                                       : fkt_SerialSendCommand(0, command, kFalse, kFalse);
        ASSERT_EQ(blocking, kLinkDone);
        const QByteArray blockingBytes = Received();

        // Clears the reference exchange from the record, so that the comparison sees the core's
        // bytes alone.
        sim.frames().clear();
        const LinkRequestId id = Submit(Request(0, command));
        ASSERT_TRUE(WaitEnded({id}));
        EXPECT_EQ(ended[id].status, kLinkDone);
        EXPECT_EQ(ended[id].answer, blockingAnswer);
        EXPECT_EQ(ended[id].outcome.errorNo, 0);
        EXPECT_EQ(Received(), blockingBytes);
    }
}

// Three requests for each of three stations are queued station by station, yet the frames must go
// out as a, b, c three times over. Within one station the order of submission is kept.
TEST_F(SerialExchangeCoreTest, SeveralStationsRequestsTakeTurnsAndEachGetsItsOwnAnswer)
{
    const QList<InstrumentStation*> stations = AddStations({3, 5, 7}, true);
    QList<LinkRequestId> ids;
    QMap<LinkRequestId, int> slotOf;
    // All of station 3's first, then 5's, then 7's: the bus still takes them in turns.
    for (int slot = 0; slot < 3; ++slot)
        for (int n = 0; n < 3; ++n) {
            const LinkRequestId id = Submit(Request(slot, QStringLiteral("INFO?")));
            ids << id;
            slotOf[id] = slot;
        }
    // No event loop has run since the first submit, so none of the nine can have ended yet.
    EXPECT_EQ(core.pendingCount(), 9);
    ASSERT_TRUE(WaitEnded(ids));
    for (const LinkRequestId id : ids) {
        EXPECT_EQ(ended[id].status, kLinkDone);
        EXPECT_EQ(ended[id].answer, InfoOf(stations[slotOf[id]]));
    }
    const QString a = stations[0]->config().serialNumber, b = stations[1]->config().serialNumber,
                  c = stations[2]->config().serialNumber;
    EXPECT_EQ(FramesTo(), (QStringList{a, b, c, a, b, c, a, b, c}));
    EXPECT_EQ(core.pendingCount(), 0);
    EXPECT_FALSE(core.onTheBus());
    // One station's requests end in the order submitted.
    QList<LinkRequestId> firstStation;
    // order holds the ids as they ended, across all stations; picking out slot 0 leaves its own
    // sequence, which must match the first three ids.
    for (const LinkRequestId id : order)
        if (slotOf[id] == 0)
            firstStation << id;
    EXPECT_EQ(firstStation, ids.mid(0, 3));
}

// Station 3 does not acknowledge and has three attempts, while the two others have three requests
// each. A repeat goes to the back of the round instead of following at once, so one wait lies
// between the turns of the others.
TEST_F(SerialExchangeCoreTest, AStationThatNeverAcknowledgesCostsTheOthersOneWaitPerAttempt)
{
    const QList<InstrumentStation*> stations = AddStations({3, 5, 7}, false);
    stations[0]->faults().add(FaultRule(FaultKind::NoAnswer, "PRNR?"));
    LinkRequest silent = Request(0, QStringLiteral("PRNR?"), 3);
    silent.timeoutMs = 300;  // it never comes: no need to wait long for it
    const LinkRequestId silentId = Submit(silent);
    QList<LinkRequestId> others;
    for (int n = 0; n < 3; ++n)
        for (int slot = 1; slot < 3; ++slot)
            others << Submit(Request(slot, QStringLiteral("INFO?")));
    ASSERT_TRUE(WaitEnded(others + QList<LinkRequestId>{silentId}));

    EXPECT_EQ(ended[silentId].status, kLinkTimeout);
    // 103 is the number for a missing acknowledgement; a missing answer after an acknowledgement
    // gives 203 in a later test.
    EXPECT_EQ(ended[silentId].outcome.errorNo, 103);
    for (const LinkRequestId id : others)
        EXPECT_EQ(ended[id].status, kLinkDone);
    // Between two attempts of the silent station each other station had its turn.
    const QString a = stations[0]->config().serialNumber, b = stations[1]->config().serialNumber,
                  c = stations[2]->config().serialNumber;
    EXPECT_EQ(FramesTo(), (QStringList{a, b, c, a, b, c, a, b, c}));
    // Three attempts of the silent request and six single ones make 9. The first attempt is no
    // repeat, which leaves 2.
    EXPECT_EQ(core.counts().attempts, 9);
    EXPECT_EQ(core.counts().repeats, 2);
    // The others' first requests did not wait for the silent station's last attempt.
    EXPECT_LT(order.indexOf(others[0]), order.indexOf(silentId));
    EXPECT_LT(order.indexOf(others[1]), order.indexOf(silentId));
}

// Each fault is tried with one attempt and with more. With one, the failure is final and carries a
// report; with more, the next attempt succeeds and the earlier failure leaves neither number nor
// report.
TEST_F(SerialExchangeCoreTest, FailuresOnTheWireAreMadeAgainWhileAttemptsAreLeft)
{
    struct Case {
        const char* name;
        FaultRule fault;
        const char* command;
        bool blockCheck;
        int attempts;
        int16_t status;
        int16_t errorNo;
        int frames;
        int32_t reportNumber;  // 0: no report
    };
    FaultRule refuseOnce(FaultKind::Refuse, "INFO?");
    // A count of 1 makes the fault strike once, so a second attempt finds a healthy station. The
    // rule for MALL? has no count: its single frame shows that the refusal is taken as a result,
    // although three attempts were allowed.
    refuseOnce.count = 1;
    FaultRule refuseSetOnce(FaultKind::Refuse, "PRNR!");
    refuseSetOnce.count = 1;
    FaultRule garbleOnce(FaultKind::WrongBlockCheck, "INFO?");
    garbleOnce.count = 1;
    FaultRule loseOnce(FaultKind::LoseDatagram, "INFO?");
    loseOnce.count = 1;
    FaultRule refuseMall(FaultKind::Refuse, "MALL?");
    const Case cases[] = {
        {"NAK, one attempt", refuseOnce, "INFO?", false, 1, kLinkProtocolError, 101, 1, kReportRefused},
        {"NAK, made again", refuseOnce, "INFO?", false, 2, kLinkDone, 0, 2, 0},
        {"NAK of a set command, made again", refuseSetOnce, "PRNR! 1", false, 2, kLinkDone, 0, 2, 0},
        {"NAK of MALL? is an answer", refuseMall, "MALL?", false, 3, kLinkNothingDone, 125, 1, 0},
        {"wrong block check, one attempt", garbleOnce, "INFO?", true, 1, kLinkBlockCheckError, 207, 1,
         kLinkBlockCheckError},
        {"wrong block check, made again", garbleOnce, "INFO?", true, 3, kLinkDone, 0, 2, 0},
        {"a byte lost, one attempt", loseOnce, "INFO?", true, 1, kLinkBlockCheckError, 207, 1, kLinkBlockCheckError},
        {"a byte lost, made again", loseOnce, "INFO?", true, 2, kLinkDone, 0, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new station for each case also gets rid of the faults of the case before.
        for (InstrumentStation* s : sim.serialBus()->stations())
            sim.serialBus()->removeStation(s);
        const QList<InstrumentStation*> stations = AddStations({5}, c.blockCheck);
        stations[0]->faults().add(c.fault);
        Settle();
        sim.frames().clear();
        const LinkRequestId id = Submit(Request(0, QString::fromLatin1(c.command), c.attempts));
        ASSERT_TRUE(WaitEnded({id}));
        const Ended& e = ended[id];
        EXPECT_EQ(e.status, c.status);
        EXPECT_EQ(e.outcome.errorNo, c.errorNo);
        // A set command has no answer to compare, and a failed query none worth comparing.
        if (c.status == kLinkDone && QByteArray(c.command).contains('?')) {
            EXPECT_EQ(e.answer, InfoOf(stations[0]));
        }
        EXPECT_EQ(FramesTo().size(), c.frames);
        EXPECT_EQ(e.outcome.report, c.reportNumber != 0);
        if (c.reportNumber != 0) {
            EXPECT_EQ(e.outcome.reportNumber, c.reportNumber);
        }
        EXPECT_TRUE(ui->boxes.isEmpty()) << "the core shows nothing itself";
    }
}

// The station acknowledges the request but then stays silent, so the exchange gets as far as the
// poll and ends with 203 instead of 103.
TEST_F(SerialExchangeCoreTest, AnAnswerThatNeverComesEndsWithTheAnswerTimeout)
{
    const QList<InstrumentStation*> stations = AddStations({5}, false);
    stations[0]->faults().add(FaultRule(FaultKind::AnswerMissing, "INFO?"));
    // Reports of time-outs are switched on explicitly, as the test expects one in the outcome.
    commContext().intReportTimeouts = kTrue;
    LinkRequest r = Request(0, QStringLiteral("INFO?"));
    r.timeoutMs = 2000;  // time enough for the ACK on a loaded machine; the answer never comes
    const LinkRequestId id = Submit(r);
    ASSERT_TRUE(WaitEnded({id}));
    EXPECT_EQ(ended[id].status, kLinkTimeout);
    EXPECT_EQ(ended[id].outcome.errorNo, 203);
    EXPECT_TRUE(ended[id].outcome.report);
    EXPECT_EQ(ended[id].outcome.reportNumber, kReportAnswerTimeout);
}

// A long answer comes in several blocks that are joined into one list. A comma too many at a join
// would give an empty value and one missing would lower the count of 1000, so both are checked.
TEST_F(SerialExchangeCoreTest, LongAnswerArrivesAsOneCommaList)
{
    AddStations({5}, true)[0]->finishCycle();
    const LinkRequestId id = Submit(Request(0, QStringLiteral("KURV?")));
    ASSERT_TRUE(WaitEnded({id}));
    ASSERT_EQ(ended[id].status, kLinkDone);
    const QStringList values = ended[id].answer.split(QLatin1Char(','));
    EXPECT_EQ(values.size(), 1000);
    EXPECT_FALSE(values.contains(QString()));
}

// Cancels one request in the middle of its exchange and one still waiting. Neither may send a
// finished signal, and the other station must get the bus without waiting for the three attempts
// of the first.
TEST_F(SerialExchangeCoreTest, ARequestCancelledOnTheBusEndsThereAndTheNextStationGoesOn)
{
    const QList<InstrumentStation*> stations = AddStations({3, 5}, false);
    FaultRule late(FaultKind::Late, "INFO?");
    // The delay leaves time to cancel between the request frame and its late acknowledgement.
    late.delayMs = 1500;
    late.count = 1;
    stations[0]->faults().add(late);
    const LinkRequestId onBus = Submit(Request(0, QStringLiteral("INFO?"), 3));
    const LinkRequestId queued = Submit(Request(0, QStringLiteral("PRNR?")));
    const LinkRequestId other = Submit(Request(1, QStringLiteral("INFO?")));
    // The first frame has reached the station, so the request is really on the bus when it is
    // cancelled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return FramesTo().size() == 1; }, kWaitMs));
    EXPECT_TRUE(core.onTheBus());
    EXPECT_TRUE(core.cancel(queued));  // never goes on the bus
    EXPECT_TRUE(core.cancel(onBus));
    // The first cancel has already removed the request, so a second one finds nothing and says so.
    EXPECT_FALSE(core.cancel(onBus));
    EXPECT_FALSE(core.pending(onBus));
    ASSERT_TRUE(WaitEnded({other}));
    EXPECT_EQ(ended[other].status, kLinkDone);
    EXPECT_EQ(ended[other].answer, InfoOf(stations[1]));
    // The late ACK of the cancelled request is not taken for anything.
    Settle();
    // Longer than the 1500 ms delay, so the late acknowledgement arrives within this wait, when
    // nobody expects it any more.
    QTest::qWait(1700);
    EXPECT_FALSE(ended.contains(onBus));
    EXPECT_FALSE(ended.contains(queued));
    EXPECT_EQ(FramesTo(), (QStringList{stations[0]->config().serialNumber, stations[1]->config().serialNumber}));
    // Two requests were cancelled, but the count is 1: the one that never reached the bus is not
    // included.
    EXPECT_EQ(core.counts().cancelled, 1);
    // The bus serves the station again.
    const LinkRequestId again = Submit(Request(0, QStringLiteral("INFO?")));
    ASSERT_TRUE(WaitEnded({again}));
    EXPECT_EQ(ended[again].status, kLinkDone);
    EXPECT_EQ(ended[again].answer, InfoOf(stations[0]));
}

// Holds are counted. After two holds the first release must not start the waiting request; the
// second one does.
TEST_F(SerialExchangeCoreTest, NoExchangeBeginsWhileTheBusIsHeld)
{
    AddStations({5}, false);
    core.holdBus(true);
    core.holdBus(true);
    const LinkRequestId id = Submit(Request(0, QStringLiteral("INFO?")));
    // Gives the core a chance to start by mistake; without a running event loop the check for an
    // empty bus would prove nothing.
    Settle();
    core.holdBus(false);
    Settle();
    EXPECT_FALSE(core.onTheBus());
    EXPECT_TRUE(FramesTo().isEmpty());
    core.holdBus(false);
    ASSERT_TRUE(WaitEnded({id}));
    EXPECT_EQ(ended[id].status, kLinkDone);
}

// Goes through the transport that the program itself uses instead of a core owned by the test.
// Answers, outcomes and cancelling must work the same way there.
TEST_F(SerialExchangeCoreTest, TheSerialLineTakesRequestsOnItsCore)
{
    const QList<InstrumentStation*> stations = AddStations({3, 5}, true);
    LinkTransport& line = linkTransport();
    QMap<LinkRequestId, Ended> lineEnded;
    // The transport may outlive the test, while the handler writes to a local map. The connection
    // ends with this object, which is destroyed before the map because it is declared after it.
    QObject context;
    QObject::connect(&line, &LinkTransport::finished, &context,
                     [&](LinkRequestId id, int16_t status, const QString& answer) {
                         lineEnded.insert(id, Ended{status, answer, line.finishingOutcome()});
                     });
    const LinkRequestId first = line.submit(MakeLinkRequest(0, QStringLiteral("INFO?")));
    const LinkRequestId second = line.submit(MakeLinkRequest(1, QStringLiteral("INFO?")));
    const LinkRequestId cancelled = line.submit(MakeLinkRequest(1, QStringLiteral("PRNR! 1")));
    // No event loop has run since the submit, so this request is taken back before it could reach
    // the bus.
    EXPECT_TRUE(line.cancel(cancelled));
    ASSERT_TRUE(QTest::qWaitFor([&] { return lineEnded.contains(first) && lineEnded.contains(second); }, kWaitMs));
    EXPECT_EQ(lineEnded[first].status, kLinkDone);
    EXPECT_EQ(lineEnded[first].answer, InfoOf(stations[0]));
    EXPECT_EQ(lineEnded[second].answer, InfoOf(stations[1]));
    EXPECT_EQ(lineEnded[second].outcome.answer, InfoOf(stations[1]));
    // Gives a wrongly kept request time to end before its absence is checked.
    Settle();
    EXPECT_FALSE(lineEnded.contains(cancelled));
}

// A blocking query is made while another station's exchange is still open. It must wait for its
// turn, return its own answer and leave the first exchange whole.
TEST_F(SerialExchangeCoreTest, ABlockingQueryTakesItsTurnOnTheCoreBehindTheExchangeOnTheBus)
{
    const QList<InstrumentStation*> stations = AddStations({3, 5}, true);
    FaultRule late(FaultKind::Late, "INFO?");
    // Keeps the first exchange on the bus long enough for the blocking query to meet it there.
    late.delayMs = 400;
    late.count = 1;
    stations[0]->faults().add(late);
    LinkTransport& line = linkTransport();
    QMap<LinkRequestId, Ended> lineEnded;
    QObject context;
    QObject::connect(&line, &LinkTransport::finished, &context,
                     [&](LinkRequestId id, int16_t status, const QString& answer) {
                         lineEnded.insert(id, Ended{status, answer, line.finishingOutcome()});
                     });
    const LinkRequestId onBus = line.submit(MakeLinkRequest(0, QStringLiteral("INFO?")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return FramesTo().size() == 1; }, kWaitMs));

    QString answer;
    EXPECT_EQ(fkt_SerialSendQuery(1, QStringLiteral("INFO?"), answer, kFalse), kLinkDone);
    EXPECT_EQ(answer, InfoOf(stations[1]));
    EXPECT_EQ(commContext().intLastErrorNo, 0);
    // The first exchange may have ended already while the blocking call was waiting; the condition
    // holds in that case too.
    ASSERT_TRUE(QTest::qWaitFor([&] { return lineEnded.contains(onBus); }, kWaitMs));
    EXPECT_EQ(lineEnded[onBus].status, kLinkDone);
    EXPECT_EQ(lineEnded[onBus].answer, InfoOf(stations[0]));
    EXPECT_EQ(FramesTo(), (QStringList{stations[0]->config().serialNumber, stations[1]->config().serialNumber}));
}

// The blocking calls run on the core but must still fill the link state as their callers expect:
// status, error number, the rejected command and the box. The order of the calls matters, as each
// one has to replace what the one before left behind.
TEST_F(SerialExchangeCoreTest, TheBlockingCallsKeepTheirStatusesOutcomesAndReportsOnTheCore)
{
    const QList<InstrumentStation*> stations = AddStations({5}, true);
    stations[0]->faults().add(FaultRule(FaultKind::Refuse, "PRNR!"));
    FaultRule garble(FaultKind::WrongBlockCheck, "INFO?");
    // The damage strikes the first INFO? only, so the second one further down succeeds and shows
    // that the error number returns to 0.
    garble.count = 1;
    stations[0]->faults().add(garble);
    stations[0]->faults().add(FaultRule(FaultKind::Refuse, "MALL?"));

    EXPECT_EQ(fkt_SerialSendCommand(0, QStringLiteral("PRNR! 1"), kFalse, kFalse), kLinkProtocolError);
    EXPECT_EQ(commContext().intLastErrorNo, 101);
    EXPECT_EQ(commContext().intCommandRejected, kTrue);
    EXPECT_EQ(commContext().strRejectedCommand, QStringLiteral("PRNR! 1"));
    ASSERT_EQ(ui->boxes.size(), 1);
    // The box is shown by the blocking call; the core alone merely notes a report in the outcome.
    EXPECT_TRUE(ui->boxes[0].text.endsWith(QStringLiteral(": 300")));

    QString answer;
    EXPECT_EQ(fkt_SerialSendQuery(0, QStringLiteral("INFO?"), answer, kFalse), kLinkBlockCheckError);
    EXPECT_EQ(commContext().intLastErrorNo, 207);
    EXPECT_EQ(commContext().intCommandRejected, kFalse);  // the request itself was taken
    // A refused MALL? counts as nothing done, with 125 as its number, not as the protocol error
    // that a refused PRNR! gives.
    EXPECT_EQ(fkt_SerialSendQuery(0, QStringLiteral("MALL?"), answer, kFalse), kLinkNothingDone);
    EXPECT_EQ(commContext().intLastErrorNo, 125);
    EXPECT_EQ(fkt_SerialSendQuery(0, QStringLiteral("INFO?"), answer, kFalse), kLinkDone);
    EXPECT_EQ(answer, InfoOf(stations[0]));
    EXPECT_EQ(commContext().intLastErrorNo, 0);
    EXPECT_EQ(commContext().intTransferActive, kFalse);
}

// What the program writes or discards beside an exchange (the EOT after a report, the input a broken
// exchange left) must not reach into an exchange the core has on the bus: an EOT there ends the
// station's answer, and a discard takes the bytes the exchange waits for.
TEST_F(SerialExchangeCoreTest, BytesWrittenAndDiscardedBesideAnExchangeOnTheBusWaitUntilItHasEnded)
{
    const QList<InstrumentStation*> stations = AddStations({3}, true);
    FaultRule late(FaultKind::Late, "INFO?");
    late.delayMs = 1500;  // the acknowledgement, and the answer after the poll
    late.count = 1;
    stations[0]->faults().add(late);
    LinkTransport& line = linkTransport();
    // The general transport does not offer its core, so the cast to the serial line is needed to
    // ask whether an exchange is on the bus.
    auto* serial = dynamic_cast<SerialLine*>(&line);
    ASSERT_NE(serial, nullptr);
    QMap<LinkRequestId, Ended> lineEnded;
    QObject context;
    QObject::connect(&line, &LinkTransport::finished, &context,
                     [&](LinkRequestId id, int16_t status, const QString& answer) {
                         lineEnded.insert(id, Ended{status, answer, line.finishingOutcome()});
                     });
    const LinkRequestId id = line.submit(MakeLinkRequest(0, QStringLiteral("INFO?")));
    // The station is polled and holds its answer back: the exchange waits for its block.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return sim.frames().joined(FrameRecord::Received, QStringLiteral("serial")).contains("03PO\x05"); },
        kWaitMs));
    ASSERT_TRUE(serial->core().onTheBus());
    const qsizetype before = sim.frames().joined(FrameRecord::Received, QStringLiteral("serial")).size();
    // kLinkDone here means that the byte was accepted, not that it is on the line, since it has to
    // wait for the exchange to end.
    EXPECT_EQ(fkt_SerialWriteRaw(QString(QChar(EOT))), kLinkDone);
    // Carried out at once, this could take away the answer the exchange is waiting for; the
    // correct answer further down shows that it did not.
    line.discardInput();
    Settle();
    // The 150 ms of Settle lie well within the 1500 ms delay, so the exchange is still open and an
    // EOT sent too early would make the record longer.
    EXPECT_EQ(sim.frames().joined(FrameRecord::Received, QStringLiteral("serial")).size(), before)
        << "written into the exchange on the bus";

    ASSERT_TRUE(QTest::qWaitFor([&] { return lineEnded.contains(id); }, kWaitMs));
    EXPECT_EQ(lineEnded[id].status, kLinkDone);
    EXPECT_EQ(lineEnded[id].answer, InfoOf(stations[0]));
    // Once the exchange has ended the EOT goes out, before anything else.
    const QByteArray received = Received();
    // The EOT as the last byte shows that it was held back and not dropped.
    EXPECT_TRUE(received.endsWith(kEotC)) << received.toStdString();

    // With nothing on the bus it is written at once.
    const qsizetype idle = received.size();
    EXPECT_EQ(fkt_SerialWriteRaw(QString(QChar(EOT))), kLinkDone);
    // Exactly one more byte: the EOT goes out directly, and nothing else is left over from the
    // earlier wait.
    EXPECT_EQ(Received().size(), idle + 1);
}
