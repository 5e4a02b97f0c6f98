// Measurement mode with a station that stops answering, at the shipped answer time-out: it holds the
// others no longer than one short poll, rests while its pause lasts (not polled, its reservation not
// renewed) and is asked again only once the pause has passed; when it answers again its waiting
// cycle is fetched once. The program's clock is the test's: it stands still or runs on from where
// the test set it, so what is due never depends on how fast the machine is.

#include "MeasModeTestSupport.h"
#include "SimUdpStation.h"

#include "devices/modReservation.h"
#include "link/CommContext.h"
#include "link/modStationBackoff.h"
#include "measmode/modMeasStart.h"
#include "measmode/modMeasTick.h"
#include "measmode/MeasWindowAccess.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceSlot.h"
#include "records/MeasCycleData.h"
#include "records/MeasModeState.h"
#include "toolbox/clsTimevalue.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QTime>

#include <iterator>
#include <map>
#include <memory>

using namespace tormelle;
using namespace tormelle::test;
using sim::FaultKind;
using sim::FaultRule;

namespace {

class MeasModeSilentStation : public MeasModeTest {
protected:
    void SetUp() override
    {
        MeasModeTest::SetUp();
        // The shipped answer time-out: a silent station must not cost the others all of it.
        appSettings().sngUdpTimeout = 5000;
        commContext().lngAnswerTimeout = 5000;
        Run(QTime::currentTime().msecsSinceStartOfDay());
        clsTimevalue::setNowProvider([this] { return Now(); });
        for (int i = 0; i < 3; ++i)
            AddUdpStation(QString::number(10000001 + i), QStringLiteral("Press %1").arg(i + 1));
        const auto run = measModeHooks().runDataActions;
        measModeHooks().runDataActions = [this, run](int16_t slot, int16_t station, int32_t errorCode) {
            delivered[station].push_back(measCycleData().strPieceCounter.toLongLong());
            if (run)
                run(slot, station, errorCode);
        };
        ASSERT_EQ(fkt_MeasStartMeasMode(0, -1), 1);
        ForgetReceived();
        PlcLines();
    }
    void TearDown() override
    {
        clsTimevalue::setNowProvider({});
        MeasModeTest::TearDown();
    }

    /// The program's clock runs on in real time from `ms`.
    void Run(int64_t ms)
    {
        clockSetTo = ms;
        running = true;
        sinceSet.start();
    }
    /// The program's clock stands at `ms` (for 30 s of real time at most: a wait that would need it
    /// to move ends then, and the test fails on what that wait sent instead of hanging).
    void Freeze(int64_t ms)
    {
        clockSetTo = ms;
        running = false;
        sinceSet.start();
    }
    int32_t Now() const
    {
        qint64 elapsed = sinceSet.elapsed();
        if (!running && elapsed < 30000)
            elapsed = 0;
        return static_cast<int32_t>((clockSetTo + elapsed) % clsTimevalue::kMsPerDay);
    }

    /// The window's passes until `count` more polls of the run were answered (by any station).
    static void PassesForPolls(int count)
    {
        const int64_t answered = MeasPollsAnswered();
        EXPECT_TRUE(Passes([&] { return MeasPollsAnswered() >= answered + count; }));
    }
    /// How often the station was asked "MSTA?" since the last look.
    int Polls(sim::InstrumentStation* station)
    {
        return tormelle::test::Polls(Received(station));
    }

    /// The window's passes until stations 0 and 2 were each polled `polls` times more; the polls
    /// station 1 got meanwhile.
    int PollsOfStation1WhileTheOthersArePolled(int polls)
    {
        int others[2] = {0, 0};
        int own = 0;
        EXPECT_TRUE(Passes([&] {
            others[0] += Polls(stations[0]);
            own += Polls(stations[1]);
            others[1] += Polls(stations[2]);
            return others[0] >= polls && others[1] >= polls;
        }));
        return own;
    }

    std::map<int16_t, std::vector<qint64>> delivered;
    int64_t clockSetTo = 0;
    bool running = true;
    QElapsedTimer sinceSet;
};

/// Takes the place of stations' sockets on their own addresses and port: each request goes to its
/// station of the simulator, and the answer leaves from the socket of the station it is sent from
/// (its own unless redirected), as from an instrument that answers from another one's address.
class AnswerRelay {
public:
    AnswerRelay(sim::InstrumentSimulator& simulator, const std::vector<sim::InstrumentStation*>& stations)
    {
        for (sim::InstrumentStation* station : stations) {
            sim::UdpStation* endpoint = simulator.udpEndpoint(station);
            const QHostAddress address = endpoint->address();
            const quint16 port = endpoint->port();
            endpoint->close();
            auto socket = std::make_unique<QUdpSocket>();
            EXPECT_TRUE(socket->bind(address, port)) << address.toString().toStdString();
            QUdpSocket* raw = socket.get();
            const std::size_t index = m_sockets.size();
            QObject::connect(raw, &QUdpSocket::readyRead, raw, [this, index] { Serve(index); });
            m_sockets.push_back(std::move(socket));
            m_stations.push_back(station);
            m_from.push_back(index);
            m_requests.emplace_back();
            m_numbers.emplace_back();
        }
    }
    /// The answers of station `from` leave from the socket of station `via`.
    void AnswerVia(std::size_t from, std::size_t via) { m_from[from] = via; }
    /// The commands station `index` received.
    const QStringList& Requests(std::size_t index) const { return m_requests[index]; }
    /// Whether an answer sent from another station's socket carried the number that station awaited
    /// just then: the request of it read last before, or first after, the answer left. Such an answer
    /// cannot be told from the station's own (its address, port and number are those of its answer),
    /// which a number drawn at random makes rare, not impossible.
    bool StrayMetAnAwaitedNumber() const
    {
        for (const Stray& stray : m_strays) {
            const std::vector<std::pair<int, int>>& asked = m_numbers[stray.via];
            int before = -1;
            int after = -1;
            for (const auto& [order, number] : asked) {
                if (order < stray.order)
                    before = number;
                else if (after < 0)
                    after = number;
            }
            if (stray.number == before || stray.number == after)
                return true;
        }
        return false;
    }

private:
    void Serve(std::size_t index)
    {
        QUdpSocket& socket = *m_sockets[index];
        while (socket.hasPendingDatagrams()) {
            const QNetworkDatagram request = socket.receiveDatagram();
            const QByteArray bytes = request.data();
            const qsizetype first = bytes.indexOf(',');
            const qsizetype second = bytes.indexOf(',', first + 1);
            const int sequence = bytes.mid(first + 1, second - first - 1).toInt();
            const QByteArray command = bytes.mid(second + 1, bytes.lastIndexOf('\x03') - second - 1);
            m_requests[index] << QString::fromLatin1(command);
            m_numbers[index].emplace_back(++m_order, sequence);
            if (m_from[index] != index)
                m_strays.push_back({m_from[index], sequence, ++m_order});
            const sim::Exchange x = m_stations[index]->execute(command.trimmed(), request.senderAddress().toString());
            const int status = x.kind == sim::Exchange::Answer || x.kind == sim::Exchange::Accepted ? 0
                               : x.kind == sim::Exchange::Status                                      ? x.status
                                                                                                       : 1;
            const QByteArray text = x.kind == sim::Exchange::Answer ? x.text : QByteArray();
            m_sockets[m_from[index]]->writeDatagram(sim::udpReplyDatagram('0', sequence, status, 0, text, true),
                                                    request.senderAddress(), static_cast<quint16>(request.senderPort()));
        }
    }

    struct Stray {
        std::size_t via = 0;
        int number = 0;
        int order = 0;
    };
    std::vector<std::unique_ptr<QUdpSocket>> m_sockets;
    std::vector<std::vector<std::pair<int, int>>> m_numbers;  ///< per socket: (order, number) of each request
    std::vector<Stray> m_strays;
    int m_order = 0;
    std::vector<sim::InstrumentStation*> m_stations;
    std::vector<std::size_t> m_from;
    std::vector<QStringList> m_requests;
};

}  // namespace

TEST_F(MeasModeSilentStation, ASilentStationRestsAndTheOthersGoOn)
{
    sim::InstrumentStation* silent = stations[1];
    silent->faults().add(FaultRule(FaultKind::NoAnswer));

    // The first round finds it silent: its poll asks again within a short wait, not the whole
    // time-out (the repeats of a lost answer come at 20, 60, 140 and 300 ms).
    // Over Ethernet the poll waits aside while the others are polled: the round ends with its wait.
    PassesForPolls(3);
    ASSERT_TRUE(Passes([] { return LinkStationSilent(1); })) << "its poll never ended";
    const int firstPoll = Polls(silent);
    EXPECT_GE(firstPoll, 1);
    EXPECT_LE(firstPoll, 5) << "the poll waited longer than a short wait";

    // While its pause lasts it is not asked at all; the others' cycles are fetched.
    const int64_t failedAt = Now();
    Freeze(failedAt);
    for (int round = 1; round <= 3; ++round) {
        stations[0]->finishCycle();
        stations[2]->finishCycle();
        ASSERT_TRUE(Passes([&] { return delivered[0].size() == size_t(round) && delivered[2].size() == size_t(round); }))
            << "round " << round;
        PassesForPolls(10);
    }
    EXPECT_EQ(Polls(silent), 0) << "polled while it rests";
    EXPECT_EQ(delivered[0], (std::vector<qint64>{1, 2, 3}));
    EXPECT_EQ(delivered[2], (std::vector<qint64>{1, 2, 3}));

    // Nor is its reservation renewed while it rests; the others' are.
    for (int slot : {0, 1, 2}) {
        DeviceSlot& d = deviceList().slot(slot);
        ASSERT_TRUE(d.blnReserved);
        d.lngReservationRenewed = static_cast<int32_t>((failedAt - 60000 + clsTimevalue::kMsPerDay) % clsTimevalue::kMsPerDay);
    }
    ForgetReceived();
    fkt_CommRefreshReservations();
    // (The run renews the others between their polls as well.)
    ASSERT_TRUE(Passes([&] { return deviceList().slot(0).lngReservationRenewed != deviceList().slot(1).lngReservationRenewed
                                    && deviceList().slot(2).lngReservationRenewed != deviceList().slot(1).lngReservationRenewed; }));
    EXPECT_TRUE(Received(silent).isEmpty());
    EXPECT_TRUE(Received(stations[0]).contains(QStringLiteral("MAST! 100")));
    EXPECT_TRUE(Received(stations[2]).contains(QStringLiteral("MAST! 100")));
    EXPECT_TRUE(LinkStationResting(1));

    // Once its pause has passed it is asked again, once, and rests again after it.
    Run(failedAt + kStationFirstPauseMs + 1);
    ASSERT_TRUE(Passes([&] { return !Received(silent).isEmpty(); }));
    ASSERT_TRUE(Passes([] { return LinkStationResting(1); })) << "its poll never ended";
    Freeze(Now());
    ForgetReceived();
    PassesForPolls(30);
    EXPECT_EQ(Polls(silent), 0) << "asked again at once after its second failure";
    EXPECT_TRUE(LinkStationResting(1));

    // A cycle ended while it was silent; it answers again: the cycle is fetched once, as are the
    // others' cycles.
    silent->finishCycle();
    silent->faults().clear();
    Run(Now() + kStationLongestPauseMs + 1);
    stations[0]->finishCycle();
    ASSERT_TRUE(Passes([&] { return delivered[1].size() == 1 && delivered[0].size() == 4; }));
    PassesForPolls(10);
    EXPECT_EQ(delivered[1], (std::vector<qint64>{1}));
    EXPECT_FALSE(silent->cycleWaiting());
    EXPECT_FALSE(LinkStationSilent(1));
    EXPECT_EQ(measModeState().lngCycleCount, 8);
}

// A station whose polls are answered but fail for ever (garbled on the line, refused with a status of
// the instrument's own) is asked again at once only a few times: then it rests as a silent station
// does (not asked while its pause lasts, the pause doubling), the others go on, and the message list
// names it once. Its first whole poll ends the pause, and its waiting cycle is fetched once.
TEST_F(MeasModeSilentStation, AStationWhosePollsFailForEverRestsAsASilentOneAndIsNamedOnce)
{
    struct Case {
        const char* what;
        FaultKind kind;
        int status;
    };
    const Case cases[] = {
        {"the answer's block check wrong", FaultKind::WrongBlockCheck, 0},
        {"the request arrived garbled", FaultKind::ErrorStatus, 7},
        {"refused", FaultKind::Refuse, 1},
        {"an unknown error", FaultKind::ErrorStatus, 9},
    };
    sim::InstrumentStation* failing = stations[1];
    for (const Case& c : cases) {
        const size_t others = delivered[0].size();
        const size_t own = delivered[1].size();
        FaultRule fault(c.kind, "MSTA?");
        fault.status = c.status;
        failing->faults().add(fault);
        failing->finishCycle();
        const qsizetype messagesBefore = window.messages.size();
        Freeze(Now());
        ForgetReceived();
        // Many passes while the clock stands: a few polls, then none; the others' cycles are fetched.
        for (int round = 1; round <= 3; ++round) {
            stations[0]->finishCycle();
            stations[2]->finishCycle();
            ASSERT_TRUE(Passes([&] {
                return delivered[0].size() == others + size_t(round) && delivered[2].size() == others + size_t(round);
            })) << c.what << ", round " << round;
        }
        PassesForPolls(100);
        const int polls = Polls(failing);
        EXPECT_GE(polls, 1) << c.what;
        EXPECT_LE(polls, 3) << c.what << ": asked again and again";
        EXPECT_TRUE(LinkStationResting(1)) << c.what;
        QStringList said;
        for (qsizetype i = messagesBefore; i < window.messages.size(); ++i)
            said << window.messages[i].value(1);
        ASSERT_EQ(said.size(), 1) << c.what << ": " << said.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(said[0].startsWith(QStringLiteral("[10000002/%1] ").arg(kMessagePollsFailing))) << c.what << ": " << said[0].toStdString();

        // Once its pause has passed it is asked once, and rests again; it is not named again.
        Run(Now() + kStationFirstPauseMs + 1);
        ASSERT_TRUE(Passes([&] { return Polls(failing) > 0; })) << c.what;
        PassesForPolls(3);
        Freeze(Now());
        Received(failing);
        PassesForPolls(100);
        EXPECT_EQ(Polls(failing), 0) << c.what << ": asked again at once after its pause";
        EXPECT_TRUE(LinkStationResting(1)) << c.what;
        EXPECT_EQ(window.messages.size(), messagesBefore + 1) << c.what;

        // Whole polls again: its waiting cycle is fetched once, and its pause is over.
        failing->faults().clear();
        Run(Now() + kStationLongestPauseMs + 1);
        ASSERT_TRUE(Passes([&] { return delivered[1].size() == own + 1; })) << c.what;
        PassesForPolls(10);
        EXPECT_EQ(delivered[1].size(), own + 1) << c.what;
        EXPECT_FALSE(failing->cycleWaiting()) << c.what;
        EXPECT_FALSE(LinkStationSilent(1)) << c.what;
    }
    EXPECT_EQ(delivered[1].size(), std::size(cases));
}

// The renewal of a reservation is an exchange with the station like its poll, and the pause covers
// it: a station that does not answer costs the renewal pass a few brief acknowledgement waits ("MAST! "
// sent again, never a query that waits for its answer), and once it is known silent, one after each
// pause. Everything else the pass would send it waits for its answer. The counts stand for the time
// the pass holds every other station.
TEST_F(MeasModeSilentStation, ARenewalHoldsTheLineForASilentStationNoLongerThanBriefWaits)
{
    sim::InstrumentStation* silent = stations[1];
    const QString mast = QStringLiteral("MAST! 100");
    const auto makeRenewalsDue = [&] {
        for (int slot : {0, 1, 2})
            deviceList().slot(slot).lngReservationRenewed =
                static_cast<int32_t>((Now() - 60000 + clsTimevalue::kMsPerDay) % clsTimevalue::kMsPerDay);
    };
    struct Case {
        const char* what;
        std::function<void()> before;  ///< what happens to the station first
        int mostSends;                 ///< "MAST! " sent to it at most in the pass
        bool silentAfter;
    };
    const Case cases[] = {
        {"its acknowledgement lost once",
         [&] {
             FaultRule lost(FaultKind::LoseDatagram, "MAST!");
             lost.count = 1;
             silent->faults().add(lost);
         },
         2, false},
        // Brief waits are no verdict on a station not known silent: its poll finds out.
        {"it stopped answering, no poll has found out yet",
         [&] {
             silent->faults().clear();
             silent->faults().add(FaultRule(FaultKind::NoAnswer));
         },
         3, false},
        {"known silent, its pause passed",
         [&] {
             PassesForPolls(3);
             ASSERT_TRUE(Passes([] { return LinkStationSilent(1); })) << "its poll never ended";
             // The run pauses: the renewal pass alone talks to the stations. A request sent before
             // is in the station's socket already and reaches it with the next events.
             appState().intMeasState = kMeasPaused;
             ASSERT_TRUE(Passes([] { return !MeasFetchesUnderWay(); }));
             for (int i = 0; i < 3; ++i)
                 OnePass();
             Run(Now() + kStationLongestPauseMs + 1);
         },
         1, true},
        {"answering again, its pause passed",
         [&] {
             silent->faults().clear();
             Run(Now() + kStationLongestPauseMs + 1);
         },
         1, false},
    };
    for (const Case& c : cases) {
        c.before();
        makeRenewalsDue();
        ForgetReceived();
        fkt_CommRefreshReservations();
        const QStringList asked = Received(silent);
        EXPECT_GE(asked.size(), 1) << c.what;
        EXPECT_LE(asked.size(), c.mostSends) << c.what << ": " << asked.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(asked.count(mast), asked.size()) << c.what << ": " << asked.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(LinkStationSilent(1), c.silentAfter) << c.what;
        EXPECT_EQ(LinkStationResting(1), c.silentAfter) << c.what;
        // The others are renewed as ever.
        EXPECT_EQ(Received(stations[0]), QStringList{mast}) << c.what;
        EXPECT_EQ(Received(stations[2]), QStringList{mast}) << c.what;
    }
    EXPECT_EQ(silent->masterHost(), QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(deviceList().slot(1).blnReserved);
}

// A poll whose answer was lost holds no other station: the others are polled and their cycles
// fetched; the station is asked again, its answer is taken and its waiting cycle fetched once,
// without a pause.
TEST_F(MeasModeSilentStation, APollWhoseAnswerWasLostHoldsNoOtherStation)
{
    sim::InstrumentStation* lossy = stations[1];
    FaultRule lost(FaultKind::NoAnswer, "MSTA?");
    lost.count = 1;
    lossy->faults().add(lost);
    lossy->finishCycle();
    Freeze(Now());
    for (int round = 1; round <= 3; ++round) {
        stations[0]->finishCycle();
        stations[2]->finishCycle();
        ASSERT_TRUE(Passes([&] { return delivered[0].size() == size_t(round) && delivered[2].size() == size_t(round); }))
            << "round " << round;
    }
    EXPECT_FALSE(LinkStationSilent(1)) << "its poll's wait was over before the others were served";

    Run(Now());
    ASSERT_TRUE(Passes([&] { return delivered[1].size() == 1; }));
    PassesForPolls(10);
    const QStringList asked = Received(lossy);
    ASSERT_GE(asked.size(), 2);
    EXPECT_EQ(asked.first(), QStringLiteral("MSTA?")) << "the repeat of the lost poll comes first";
    EXPECT_EQ(asked.count(QStringLiteral("REDY!")), 1);
    EXPECT_EQ(delivered[1], (std::vector<qint64>{1}));
    EXPECT_EQ(delivered[0], (std::vector<qint64>{1, 2, 3}));
    EXPECT_EQ(delivered[2], (std::vector<qint64>{1, 2, 3}));
    EXPECT_FALSE(lossy->cycleWaiting());
    EXPECT_FALSE(LinkStationSilent(1));
    EXPECT_EQ(measModeState().lngCycleCount, 7);
}

// A poll that waits for its answer holds no other station's polls: while the answers of a station's
// polls are kept back, the others are polled on and on, and the station is asked no more than its
// poll's repeats. Once it answers again, its waiting cycle is fetched once.
TEST_F(MeasModeSilentStation, APollThatWaitsForItsAnswerHoldsNoOtherStationsPolls)
{
    sim::InstrumentStation* lossy = stations[1];
    lossy->faults().add(FaultRule(FaultKind::Withhold, "MSTA?"));
    Freeze(Now());
    ForgetReceived();
    const int own = PollsOfStation1WhileTheOthersArePolled(5);
    EXPECT_GE(own, 1);
    EXPECT_LE(own, 5) << "asked more often than its poll's repeats";
    EXPECT_FALSE(LinkStationSilent(1)) << "its poll's wait was over before the others were polled";

    // It answers again: its waiting cycle is fetched once.
    lossy->faults().clear();
    simulator.udpEndpoint(lossy)->releaseWithheld();
    Run(Now() + kStationLongestPauseMs + 1);
    lossy->finishCycle();
    ASSERT_TRUE(Passes([&] { return delivered[1].size() == 1; }));
    PassesForPolls(10);
    EXPECT_EQ(delivered[1], (std::vector<qint64>{1}));
    EXPECT_FALSE(LinkStationSilent(1));
}

// A station that rests after it did not answer is not polled while its pause lasts; the others are.
TEST_F(MeasModeSilentStation, ARestingStationIsNotPolledAndTheOthersAre)
{
    Freeze(Now());
    LinkStationFailed(1);
    ForgetReceived();
    EXPECT_EQ(PollsOfStation1WhileTheOthersArePolled(3), 0);
    EXPECT_TRUE(LinkStationResting(1));
}

// A station whose answers come from another station's address (and the instruments' port) is not
// answered: its poll answers are refused, also while the other station's own poll waits for its
// answer, and never taken as the other station's. Neither is fetched from; the third station's
// cycles are. Once it answers from its own address again, its waiting cycle is fetched once.
TEST_F(MeasModeSilentStation, AnAnswerFromAnotherStationsAddressIsRefused)
{
    sim::InstrumentStation* misplaced = stations[1];
    misplaced->finishCycle();  // its "MSTA?" answers "2"
    bool chanceMatch = false;
    {
        AnswerRelay relay(simulator, {stations[1], stations[2]});
        relay.AnswerVia(0, 1);  // the first relayed station answers from the second one's address
        for (int round = 1; round <= 3; ++round) {
            stations[0]->finishCycle();
            ASSERT_TRUE(Passes([&] { return delivered[0].size() == size_t(round); })) << "round " << round;
        }
        // Its poll's whole wait passes: it was not heard.
        ASSERT_TRUE(Passes([&] { return LinkStationSilent(1); }));
        PassesForPolls(10);
        EXPECT_TRUE(delivered[1].empty());
        EXPECT_FALSE(relay.Requests(0).isEmpty());
        for (const QString& command : relay.Requests(0))
            EXPECT_EQ(command, QStringLiteral("MSTA?")) << "asked for more than its poll";
        // The other station is polled as ever, and never taken to hold a cycle (a fetch begins with
        // "PRNR?") — unless a misplaced answer happened to carry the very number it awaited.
        EXPECT_GE(relay.Requests(1).count(QStringLiteral("MSTA?")), 3);
        chanceMatch = relay.StrayMetAnAwaitedNumber();
        if (!chanceMatch) {
            EXPECT_TRUE(delivered[2].empty());
            EXPECT_FALSE(relay.Requests(1).contains(QStringLiteral("PRNR?"))) << "the other station was fetched from";
        }
        EXPECT_TRUE(misplaced->cycleWaiting());
    }
    // Its own address again.
    for (int i : {1, 2})
        ASSERT_TRUE(simulator.udpEndpoint(stations[static_cast<size_t>(i)])->bind(nullptr));
    Run(Now() + kStationLongestPauseMs + 1);
    ASSERT_TRUE(Passes([&] { return delivered[1].size() == 1; }));
    PassesForPolls(10);
    EXPECT_EQ(delivered[1], (std::vector<qint64>{1}));
    EXPECT_EQ(delivered[0], (std::vector<qint64>{1, 2, 3}));
    EXPECT_FALSE(misplaced->cycleWaiting());
    if (!chanceMatch) {
        EXPECT_TRUE(delivered[2].empty());
        EXPECT_EQ(measModeState().lngCycleCount, 4);
    }
}
