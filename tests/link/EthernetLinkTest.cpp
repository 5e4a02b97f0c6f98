// The Ethernet path of the command layer against simulated stations (and, where a station must
// misbehave in ways the simulator does not, small UDP peers of the test's own) on loopback.

#include "InstrumentSimulator.h"
#include "common/TestSupport.h"
#include "link/CommContext.h"
#include "link/LinkTransport.h"
#include "link/LinkWindows.h"
#include "link/modEthernetLink.h"
#include "link/modEthernetNumbers.h"
#include "link/modEthernetSearchAnswers.h"
#include "link/modLinkResults.h"
#include "link/modSerialCommand.h"
#include "link/modSerialTrace.h"
#include "link/modUdpDatagram.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "toolbox/AppPaths.h"
#include "toolbox/clsTimevalue.h"
#include "toolbox/modCodec.h"
#include "toolbox/modConvert.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QObject>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <chrono>
#include <functional>
#include <thread>
#include <utility>

using namespace tormelle;
using sim::FaultKind;
using sim::FaultRule;
using sim::FrameRecord;

namespace {

const QString kSerial = QStringLiteral("20240001");

QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

/// A port free on 127.0.0.1 (where the program binds) and on the station's address.
quint16 FreePortPair(const QString& stationAddress) { return tormelle::test::freeUdpPort({stationAddress}); }

/// A hand-made peer: answers each request by the test's rule.
struct Peer {
    QUdpSocket socket;
    QList<QByteArray> received;
    std::function<void(const QByteArray& request, const QHostAddress& from, quint16 port)> onRequest;
    Peer(const QString& address, quint16 port)
    {
        EXPECT_TRUE(socket.bind(QHostAddress(address), port, QAbstractSocket::DontShareAddress));
        QObject::connect(&socket, &QUdpSocket::readyRead, [this] {
            while (socket.hasPendingDatagrams()) {
                QByteArray b(socket.pendingDatagramSize(), '\0');
                QHostAddress from;
                quint16 port = 0;
                socket.readDatagram(b.data(), b.size(), &from, &port);
                received << b;
                if (onRequest)
                    onRequest(b, from, port);
            }
        });
    }
};

/// The sequence field of a request datagram.
int SequenceOf(const QByteArray& request)
{
    const qsizetype first = request.indexOf(',');
    return request.mid(first + 1, request.indexOf(',', first + 1) - first - 1).toInt();
}

QByteArray Reply(int sequence, const QByteArray& status, int block, const QByteArray& text, bool last = true)
{
    QByteArray d("\x02" "0,");
    d.append(QByteArray::number(sequence)).append(',').append(status).append(',').append(QByteArray::number(block));
    d.append(',').append(text).append(last ? '\x03' : '\x05');
    d.append(static_cast<char>(BlockCheckOfBytes(d)));
    return d;
}

/// A station in a thread of its own: it answers every request at once with what its handler gives
/// (the datagrams to send back, in order), so that they wait at the program's socket before the
/// program looks. The handler runs in that thread; it gets the sequence number and the command (the
/// requests go in clear).
class ThreadStation {
public:
    using Handler = std::function<QList<QByteArray>(int sequence, const QByteArray& command)>;
    ThreadStation(const QString& address, quint16 port, Handler handler) : m_handler(std::move(handler))
    {
        m_thread = std::thread([this, address, port] { Run(address, port); });
        const QDeadlineTimer ready(10000);
        while (m_bound == 0 && !ready.hasExpired())
            std::this_thread::yield();
    }
    ~ThreadStation()
    {
        m_stop = true;
        m_thread.join();
    }
    bool Bound() const { return m_bound == 1; }
    /// Requests handled so far.
    int Requests() const { return m_requests; }
    /// The sequence number of the request handled last (0: none yet).
    int Handled() const { return m_handled; }
    /// Sends the datagrams from the station's socket (from its thread, soon), to where its last
    /// request came from; Sent() counts them once they have left.
    void Send(const QList<QByteArray>& datagrams)
    {
        const std::lock_guard guard(m_lock);
        m_toSend += datagrams;
    }
    int Sent() const { return m_sent; }

private:
    void Run(const QString& address, quint16 port)
    {
        QUdpSocket own;
        const bool ok = own.bind(QHostAddress(address), port, QAbstractSocket::DontShareAddress);
        m_bound = ok ? 1 : -1;
        QHostAddress from;
        quint16 fromPort = 0;
        while (ok && !m_stop) {
            QList<QByteArray> toSend;
            {
                const std::lock_guard guard(m_lock);
                toSend.swap(m_toSend);
            }
            for (const QByteArray& d : toSend) {
                own.writeDatagram(d, from, fromPort);
                ++m_sent;
            }
            if (!own.waitForReadyRead(5))
                continue;
            while (own.hasPendingDatagrams()) {
                QByteArray b(own.pendingDatagramSize(), '\0');
                own.readDatagram(b.data(), b.size(), &from, &fromPort);
                const int seq = SequenceOf(b);
                const qsizetype text = b.indexOf(',', b.indexOf(',') + 1) + 1;
                for (const QByteArray& d : m_handler(seq, b.mid(text, b.size() - text - 2)))
                    own.writeDatagram(d, from, fromPort);
                ++m_requests;
                m_handled = seq;
            }
        }
    }

    Handler m_handler;
    std::mutex m_lock;
    QList<QByteArray> m_toSend;
    std::atomic<int> m_sent{0};
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_bound{0};
    std::atomic<int> m_requests{0};
    std::atomic<int> m_handled{0};
};

class EthernetLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sub_SystemInitPaths();
        QFile::remove(appPaths().strSettingsDir + QStringLiteral("TcpSearch.txt"));
        ui = &installRecordingUiServices();
        intTextOffset() = kTextOffsetEnglish;
        appPaths().strDeviceKind = QStringLiteral("TARVENTIS 4720");
        port = FreePortPair(QStringLiteral("127.0.0.2"));
        ASSERT_NE(port, 0);
        sim::StationConfig config;
        config.serialNumber = kSerial;
        config.ipAddress = QStringLiteral("127.0.0.2");
        config.udpPort = port;
        station = simulator.addUdpStation(config);
        ASSERT_NE(station, nullptr);

        AppSettings& s = appSettings();
        s.intPort = -1;
        s.lngIpPort = port;
        s.strBroadcastAddress = QStringLiteral("127.255.255.255");
        s.intTimeoutRetries = 1;
        s.bytEncryptIpCommands = 1;
        s.sngTimeoutFactor = 0.1f;
        CommContext& ctx = commContext();
        // Seconds for the station to answer, also on a heavily loaded machine; a test of an answer that
        // never comes sets the time it waits for it.
        ctx.lngAnswerTimeout = 5000;
        ctx.strAdapterIp = QStringLiteral("127.0.0.1");
        ctx.intReportTimeouts = -1;
        ctx.intMultiAnswerOk = 0;
        DeviceSlot& slot = deviceList().slot(0);
        slot.intAddress = 1;
        slot.strIpAddress = QStringLiteral("127.000.000.002");
        slot.strSerialNo = kSerial;
        slot.strVersion = QStringLiteral("201203");
        setEthernetLink(CreateEthernetTransport());
        resetEthernetNumbers();
    }
    void TearDown() override
    {
        resetWinsocks();
        setUiServices(nullptr);
    }

    /// The link's context as the fixture sets it up.
    static void SetUpContext()
    {
        CommContext& ctx = commContext();
        ctx.lngAnswerTimeout = 5000;
        ctx.strAdapterIp = QStringLiteral("127.0.0.1");
        ctx.intReportTimeouts = -1;
        ctx.intMultiAnswerOk = 0;
    }

    /// A new run of the program: its socket, link context and numbers made anew, as after a start,
    /// whatever the run before left (killed or ended).
    static void StartNewRun()
    {
        resetWinsocks();
        resetCommContext();
        beginEthernetNumberRun();
        resetEthernetNumbers();
        SetUpContext();
    }

    /// A query that may wait aside for its answer, looked at until decided.
    static int16_t QueryAside(int16_t slot, const QString& command, QString* answer)
    {
        const LinkQueryAside aside;
        QString q = command;
        int16_t result = fkt_SerialSendQuery(slot, q, *answer, 0);
        const QDeadlineTimer deadline(30000);
        while (result == kLinkAnswerAwaited && !deadline.hasExpired()) {
            QTest::qWait(1);
            result = linkTransport().resumeQuery(slot, *answer);
        }
        return result;
    }

    /// The measurement messages that name a station for datagrams nobody asked for.
    int UnaskedNamings() const
    {
        int n = 0;
        for (const auto& m : ui->measMessages)
            n += m.text.contains(QStringLiteral("nobody asked for")) ? 1 : 0;
        return n;
    }

    /// Slot 0 names a station on 127.0.0.3 and slot 1 one on 127.0.0.4, both on a port free there
    /// (answered), which the test's own stations take; commands go in clear.
    quint16 OwnStationsOn3And4()
    {
        appSettings().bytEncryptIpCommands = 0;
        const quint16 p = tormelle::test::freeUdpPort({QStringLiteral("127.0.0.3"), QStringLiteral("127.0.0.4")});
        appSettings().lngIpPort = p;
        deviceList().slot(0).strIpAddress = QStringLiteral("127.0.0.3");
        DeviceSlot& second = deviceList().slot(1);
        second.intAddress = 2;
        second.strIpAddress = QStringLiteral("127.0.0.4");
        second.strSerialNo = QStringLiteral("20240004");
        second.strVersion = QStringLiteral("201203");
        return p;
    }

    int16_t Query(const QString& command, QString* answer = nullptr)
    {
        int16_t slot = 0;
        QString q = command;
        QString a;
        const int16_t result = fkt_SerialSendQuery(slot, q, a, 0);
        if (answer)
            *answer = a;
        return result;
    }
    int16_t Command(const QString& command, int16_t splitLists = 0)
    {
        int16_t slot = 0;
        QString c = command;
        return fkt_SerialSendCommand(slot, c, 0, splitLists);
    }
    QList<QByteArray> Requests() { return simulator.frames().frames(FrameRecord::Received, QStringLiteral("udp")); }
    QList<QByteArray> Replies() { return simulator.frames().frames(FrameRecord::Sent, QStringLiteral("udp")); }

    RecordingUiServices* ui = nullptr;
    sim::InstrumentSimulator simulator;
    sim::InstrumentStation* station = nullptr;
    quint16 port = 0;
};

}  // namespace

TEST_F(EthernetLinkTest, InfoGoesOutAsTheExampleDatagramWithItsOwnNumber)
{
    QString answer;
    ASSERT_EQ(Query(QStringLiteral("INFO?"), &answer), 1);
    ASSERT_EQ(Requests().size(), 1);
    const int sequence = SequenceOf(Requests().at(0));
    EXPECT_EQ(sequence, commContext().bytUdpSequence);
    EXPECT_EQ(Requests().at(0), BuildRequestDatagram(QStringLiteral("INFO?"), static_cast<uint8_t>(sequence), false, {}));
    EXPECT_TRUE(answer.startsWith(QStringLiteral("201203,") + kSerial)) << answer.toStdString();
    EXPECT_EQ(commContext().intLastErrorNo, 0);
}

TEST_F(EthernetLinkTest, ScrambledQueryCarriesFlagOneAndTheStationReadsIt)
{
    QString scrambled;
    ASSERT_EQ(Query(QStringLiteral("BZUG?"), &scrambled), 1);
    EXPECT_EQ(Requests().last().at(1), '1');
    QByteArray payload = Requests().last().mid(Requests().last().indexOf(',', 3) + 1, 5);
    UnscrambleBytes(payload, ScramblerKeyFor(kSerial));
    EXPECT_EQ(payload, QByteArray("BZUG?"));
    appSettings().bytEncryptIpCommands = 0;
    QString plain;
    ASSERT_EQ(Query(QStringLiteral("BZUG?"), &plain), 1);
    EXPECT_EQ(Requests().last().at(1), '0');
    EXPECT_EQ(scrambled, plain);
    EXPECT_EQ(plain, QStringLiteral("ABS"));
}

// The numbers a station gets are the run's and follow no rule a peer could read from the last one;
// a station's first number is no fixed one.
TEST_F(EthernetLinkTest, SequenceNumbersAreTheRunsAndNotTheOneAfterTheLast)
{
    const EthernetNumberRange range = ethernetNumberRange();
    QSet<int> firsts;
    for (int run = 0; run < 8; ++run) {
        resetEthernetNumbers();
        simulator.frames().clear();
        for (int i = 0; i < 40; ++i)
            ASSERT_EQ(Query(QStringLiteral("MSTA?")), 1);
        const QList<QByteArray> requests = Requests();
        ASSERT_EQ(requests.size(), 40);
        firsts.insert(SequenceOf(requests.at(0)));
        int following = 0;
        for (qsizetype i = 0; i < requests.size(); ++i) {
            const int n = SequenceOf(requests.at(i));
            EXPECT_TRUE(range.Holds(n)) << n;
            if (i > 0)
                following += n == SequenceOf(requests.at(i - 1)) % 255 + 1 ? 1 : 0;
        }
        EXPECT_LT(following, 10);
    }
    EXPECT_GT(firsts.size(), 1);
}

// The station keeps the answer of a poll back ("2": a cycle waits) for as long as the case says; the
// poll asked again gets the answer of its repeat. Meanwhile the station and another one are asked
// on and on. The kept answer is let go at the worst moment: just before the station answers a
// request with the same number, or, when no request to it carries that number again, before it
// answers the next one. It is never taken for the program number asked then; its number is not used
// for the station until it has come, and then again.
//
// The lateness is counted in requests to the station. On a busy line of 32 stations polled about
// 780 times a second each station is asked about 24 times a second: 120, 370 and 1460 requests are
// 5, 15 and 60 s there, 0.5, 1.5 and 5.7 rounds of the station's own numbers and 15, 46 and 184
// rounds of numbers shared by the whole line. Measurement mode forgets the queries that wait aside
// whenever it ends and starts again, which may happen within that time too.
TEST_F(EthernetLinkTest, AnAnswerHeldBackNeverReachesANewerRequestHoweverOftenTheNumbersComeRound)
{
    appSettings().sngTimeoutFactor = 1.0f;
    const quint16 p = OwnStationsOn3And4();
    ASSERT_NE(p, 0);
    // The station of the kept answer: program 1; a poll answers "0", but the first poll of a case
    // finds a cycle waiting ("2"), and that answer is kept back.
    struct Keeping {
        std::mutex lock;
        int lateness = 0;         ///< requests before the kept answer is let go
        bool keepNextPoll = false;
        QByteArray kept;          ///< the kept answer
        int keptNumber = 0;
        int since = 0;            ///< requests since it was kept
        bool numberComeRound = false;
        QSet<int> numbers;        ///< the numbers of the requests since it was let go
    } keeping;
    ThreadStation station3(QStringLiteral("127.0.0.3"), p, [&keeping](int seq, const QByteArray& command) {
        const std::lock_guard guard(keeping.lock);
        QList<QByteArray> out;
        if (command == "MSTA?" && keeping.keepNextPoll) {
            keeping.keepNextPoll = false;
            keeping.kept = Reply(seq, "0", 0, "2");
            keeping.keptNumber = seq;
            keeping.since = 0;
            return out;
        }
        if (!keeping.kept.isEmpty() && (seq == keeping.keptNumber || ++keeping.since > keeping.lateness)) {
            // Let go just before the answer of a request with the same number, or of the next one.
            keeping.numberComeRound = seq == keeping.keptNumber;
            out << std::exchange(keeping.kept, QByteArray());
        } else if (keeping.kept.isEmpty()) {
            keeping.numbers.insert(seq);
        }
        out << Reply(seq, "0", 0, command == "PRNR?" ? "1" : "0");
        return out;
    });
    ThreadStation station4(QStringLiteral("127.0.0.4"), p, [](int seq, const QByteArray&) {
        return QList<QByteArray>{Reply(seq, "0", 0, "7")};
    });
    ASSERT_TRUE(station3.Bound());
    ASSERT_TRUE(station4.Bound());
    const auto ask = [](int16_t slot, const QString& command) {
        QString answer;
        QString c = command;
        EXPECT_EQ(fkt_SerialSendQuery(slot, c, answer, 0), 1);
        return answer;
    };
    struct Case {
        int lateness;
        bool restart;  ///< the queries that wait aside forgotten meanwhile
    };
    const Case cases[] = {{120, false}, {370, true}, {1460, false}, {1460, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lateness << " requests late" << (c.restart ? ", a restart between" : ""));
        const EthernetDroppedDatagrams before = ethernetDroppedDatagrams();
        {
            const std::lock_guard guard(keeping.lock);
            keeping.lateness = c.lateness;
            keeping.keepNextPoll = true;
            keeping.numberComeRound = false;
            keeping.numbers.clear();
        }
        EXPECT_EQ(ask(0, QStringLiteral("MSTA?")), QStringLiteral("0")) << "the answer of the poll asked again";
        if (c.restart)
            linkTransport().forgetQueriesAside();
        for (int i = 0;; ++i) {
            {
                const std::lock_guard guard(keeping.lock);
                if (keeping.kept.isEmpty())
                    break;
            }
            ASSERT_EQ(ask(0, QStringLiteral("PRNR?")), QStringLiteral("1")) << "request " << i;
            EXPECT_EQ(ask(1, QStringLiteral("MSTA?")), QStringLiteral("7"));
        }
        EXPECT_FALSE(keeping.numberComeRound) << "the number of the missing answer is not used for the station";
        // The kept answer came as that of no request: dropped as a late one, and its number is free
        // again for the station once it has rested.
        (void)ask(0, QStringLiteral("PRNR?"));
        // (A repeat of a query whose answer was slow has its own answer dropped as late as well.)
        EXPECT_GE(ethernetDroppedDatagrams().late, before.late + 1);
        EXPECT_EQ(ethernetDroppedDatagrams().unasked, before.unasked);
        const QDeadlineTimer deadline(120000);
        for (bool used = false; !used && !deadline.hasExpired();) {
            ASSERT_EQ(ask(0, QStringLiteral("PRNR?")), QStringLiteral("1"));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            const std::lock_guard guard(keeping.lock);
            used = keeping.numbers.contains(keeping.keptNumber);
        }
        EXPECT_TRUE(commContext().arrRxBytes.isEmpty());
        const std::lock_guard guard(keeping.lock);
        EXPECT_TRUE(keeping.numbers.contains(keeping.keptNumber));
    }
    deviceList().slot(1) = DeviceSlot();
}

TEST_F(EthernetLinkTest, AnswerInThreeDatagramsSentBackToBackIsJoined)
{
    QString whole;
    ASSERT_EQ(Query(QStringLiteral("INFO?"), &whole), 1);
    station->config().udpBlockSize = static_cast<int>((whole.size() + 2) / 3);
    station->config().udpBlockPauseMs = 0;
    simulator.frames().clear();
    QString joined;
    ASSERT_EQ(Query(QStringLiteral("INFO?"), &joined), 1);
    EXPECT_EQ(Replies().size(), 3);
    EXPECT_EQ(joined, whole);
}

TEST_F(EthernetLinkTest, AnswerFromAForeignAddressOrPortIsIgnoredAndTheQueryTimesOut)
{
    const quint16 p = FreePortPair(QStringLiteral("127.0.0.3"));
    ASSERT_NE(p, 0);
    appSettings().lngIpPort = p;
    deviceList().slot(0).strIpAddress = QStringLiteral("127.0.0.3");
    Peer station3(QStringLiteral("127.0.0.3"), p);
    Peer foreign(QStringLiteral("127.0.0.4"), p);
    QUdpSocket otherPort;
    ASSERT_TRUE(otherPort.bind(QHostAddress(QStringLiteral("127.0.0.3")), 0));
    enum class From { Foreign, OtherPort, Station } from = From::Foreign;
    station3.onRequest = [&](const QByteArray& request, const QHostAddress& to, quint16 toPort) {
        const QByteArray answer = Reply(SequenceOf(request), "0", 0, "4720,1", false) + QByteArray();
        const QByteArray blocks[] = {Reply(SequenceOf(request), "0", 0, "a,", false),
                                     Reply(SequenceOf(request), "0", 1, "b,", false),
                                     Reply(SequenceOf(request), "0", 2, "c")};
        Q_UNUSED(answer);
        for (const QByteArray& b : blocks) {
            if (from == From::Foreign)
                foreign.socket.writeDatagram(b, to, toPort);
            else if (from == From::OtherPort)
                otherPort.writeDatagram(b, to, toPort);
            else
                station3.socket.writeDatagram(b, to, toPort);
        }
    };
    commContext().intReportTimeouts = 0;
    commContext().lngAnswerTimeout = 500;  // the station's own answer never comes
    EXPECT_EQ(Query(QStringLiteral("MSTA?")), -11);
    EXPECT_EQ(commContext().intLastErrorNo, 533);
    from = From::OtherPort;
    EXPECT_EQ(Query(QStringLiteral("MSTA?")), -11);
    from = From::Station;
    commContext().lngAnswerTimeout = 5000;
    QString answer;
    EXPECT_EQ(Query(QStringLiteral("MSTA?"), &answer), 1);
    EXPECT_EQ(answer, QStringLiteral("a,b,c"));
}

TEST_F(EthernetLinkTest, LateReplyOfAnEarlierRequestIsDroppedAndTheWaitGoesOn)
{
    const quint16 p = FreePortPair(QStringLiteral("127.0.0.3"));
    appSettings().lngIpPort = p;
    deviceList().slot(0).strIpAddress = QStringLiteral("127.0.0.3");
    appSettings().bytEncryptIpCommands = 0;  // the peer reads the command in clear
    Peer peer(QStringLiteral("127.0.0.3"), p);
    // A late reply of the request before comes first (not to the repeats of a query: their requests
    // before are the same query's).
    int lastSequence = -1;
    peer.onRequest = [&](const QByteArray& request, const QHostAddress& to, quint16 toPort) {
        const int seq = SequenceOf(request);
        const bool query = request.contains('?');
        if (seq - 1 != lastSequence)
            peer.socket.writeDatagram(query ? Reply(seq - 1, "0", 0, "old") : Reply(seq - 1, "1", 0, {}), to, toPort);
        lastSequence = seq;
        QTimer::singleShot(30, &peer.socket, [&peer, seq, query, to, toPort] {
            peer.socket.writeDatagram(query ? Reply(seq, "0", 0, "new") : Reply(seq, "0", 0, {}), to, toPort);
        });
    };
    QString answer;
    EXPECT_EQ(Query(QStringLiteral("MSTA?"), &answer), 1);
    EXPECT_EQ(answer, QStringLiteral("new"));
    EXPECT_EQ(Command(QStringLiteral("STAN! x")), 1);
}

TEST_F(EthernetLinkTest, StatusCodesGiveTheirResultsAndLastErrors)
{
    struct Case { int status; int queryResult; int queryError; int setResult; int setError; };
    const Case cases[] = {
        {1, -7, 501, -7, 401},  {3, -11, 503, -11, 403}, {4, -7, 504, -7, 404},   {5, -7, 505, -7, 405},
        {6, -7, 506, -7, 406},  {7, -6, 507, -6, 407},   {8, -7, 508, -7, 408},   {9, -7, 509, -7, 409},
        {10, -11, 510, -11, 410}, {11, -7, 511, -7, 411}, {12, -7, 512, -7, 412}, {14, -7, 513, -7, 413},
        {0, 1, 0, 1, 0},        {2, 1, 0, 1, 0},         {13, 1, 0, 1, 0},        {15, 1, 0, 1, 0},
    };
    commContext().intMultiAnswerOk = -1;
    commContext().intReportTimeouts = 0;
    for (const Case& c : cases) {
        FaultRule rule(FaultKind::ErrorStatus);
        rule.status = c.status;
        rule.count = 2;
        station->faults().add(rule);
        EXPECT_EQ(Query(QStringLiteral("MSTA?")), c.queryResult) << c.status;
        EXPECT_EQ(commContext().intLastErrorNo, c.queryError) << c.status;
        EXPECT_EQ(Command(QStringLiteral("STAN! x")), c.setResult) << c.status;
        EXPECT_EQ(commContext().intLastErrorNo, c.setError) << c.status;
        station->faults().clear();
    }
    EXPECT_TRUE(ui->boxes.isEmpty());
}

TEST_F(EthernetLinkTest, BusyGives515ForAQueryAnd415ForASetCommand)
{
    commContext().intReportTimeouts = 0;
    commContext().lngAnswerTimeout = 500;  // the station stays busy: the whole time-out passes
    station->faults().add(FaultRule(FaultKind::Busy));
    EXPECT_EQ(Query(QStringLiteral("MSTA?")), -11);
    EXPECT_EQ(commContext().intLastErrorNo, 515);
    EXPECT_EQ(Command(QStringLiteral("STAN! x")), -11);
    EXPECT_EQ(commContext().intLastErrorNo, 415);
    EXPECT_TRUE(commContext().strLastErrorText.contains(QStringLiteral("TARVENTIS 4720")));
}

TEST_F(EthernetLinkTest, TimedOutQueryIsSentAgainWhileRetriesAllow)
{
    appSettings().intTimeoutRetries = 3;
    commContext().lngAnswerTimeout = 300;
    station->faults().add(FaultRule(FaultKind::NoAnswer, "MSTA?"));
    EXPECT_EQ(Query(QStringLiteral("MSTA?")), -11);
    EXPECT_EQ(commContext().intRetryCount, 2) << "three attempts";
    EXPECT_EQ(ui->boxes.size(), 1);  // the attempts before the last stay silent
}

TEST_F(EthernetLinkTest, AQueryWhoseAnswerDoesNotComeIsAskedAgainEarlyWithinItsTimeOut)
{
    // One attempt whose time-out is long: an answer before it can only be that of a repeat.
    appSettings().sngTimeoutFactor = 1.0f;
    commContext().lngAnswerTimeout = 20000;
    commContext().intReportTimeouts = 0;
    struct Case { const char* name; FaultKind kind; };
    const Case cases[] = {{"lost", FaultKind::NoAnswer}, {"late", FaultKind::Late}};
    for (const Case& c : cases) {
        station->faults().clear();
        simulator.frames().clear();
        FaultRule rule(c.kind, "MSTA?");
        rule.count = 2;
        rule.delayMs = 60000;
        station->faults().add(rule);
        QString answer;
        EXPECT_EQ(Query(QStringLiteral("MSTA?"), &answer), 1) << c.name;
        EXPECT_EQ(answer, QStringLiteral("0")) << c.name;
        // Each request with a sequence number of its own; the third one's answer counted.
        const QList<QByteArray> requests = Requests();
        ASSERT_GE(requests.size(), 3) << c.name;
        QSet<int> numbers;
        for (const QByteArray& r : requests)
            numbers.insert(SequenceOf(r));
        EXPECT_EQ(numbers.size(), requests.size()) << c.name;
    }
    // A set command is never sent again: its acknowledgement is waited for, the whole time-out.
    station->faults().clear();
    simulator.frames().clear();
    commContext().lngAnswerTimeout = 300;
    station->faults().add(FaultRule(FaultKind::NoAnswer, "STAN!"));
    EXPECT_EQ(Command(QStringLiteral("STAN! x")), -11);
    EXPECT_EQ(Requests().size(), 1);
}

// Once the answers are known to come soon, a lost answer is asked again soon, and so is a repeat
// whose answer is lost too: each further wait is twice the one before, not the spacing of a line
// whose answers are not known yet.
TEST_F(EthernetLinkTest, ARepeatWhoseAnswerIsLostTooIsAskedAgainSoonOnceAnswersAreKnownToComeSoon)
{
    // The least first wait 90 ms, the plain one 600 ms: the answers below come well within 90 ms.
    appSettings().sngTimeoutFactor = 30.0f;
    resetLinkQueriesAside();
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(Query(QStringLiteral("MSTA?")), 1);
    simulator.frames().clear();
    station->faults().add(FaultRule(FaultKind::NoAnswer, "MSTA?"));
    commContext().lngAnswerTimeout = 3000;
    EXPECT_NE(Query(QStringLiteral("MSTA?")), 1);
    // At 0, 90, 270, 630, 1350 and 2790 ms (later on a loaded machine); the plain spacing asks at
    // 0, 90 and 1290 ms only, however fast the machine.
    EXPECT_GE(Requests().size(), 4);
}

// A reply's time counts from the request it answers: queries whose first answer is lost and whose
// repeat is answered at once teach the line as much as queries answered at their first request, so
// that on a line that loses answers a lost one is asked again soon.
TEST_F(EthernetLinkTest, RepliesToRepeatsTeachTheLineHowSoonAnswersCome)
{
    // The least first wait 30 ms, the plain one 600 ms: the answers of the repeats come well within.
    appSettings().sngTimeoutFactor = 30.0f;
    resetLinkQueriesAside();
    commContext().lngAnswerTimeout = 3000;
    for (int i = 0; i < 8; ++i) {
        station->faults().clear();
        FaultRule firstLost(FaultKind::NoAnswer, "MSTA?");
        firstLost.count = 1;
        station->faults().add(firstLost);
        ASSERT_EQ(Query(QStringLiteral("MSTA?")), 1) << i;
    }
    station->faults().clear();
    simulator.frames().clear();
    station->faults().add(FaultRule(FaultKind::NoAnswer, "MSTA?"));
    EXPECT_NE(Query(QStringLiteral("MSTA?")), 1);
    // Learnt: asked again soon and then at twice the wait before each time (later on a loaded
    // machine); nothing learnt: at 0, 600 and 1800 ms only, however fast the machine.
    EXPECT_GE(Requests().size(), 4);
}

TEST_F(EthernetLinkTest, WhileAQueryWaitsForItsAnswerTheProgramsEventsRun)
{
    // A station in a thread of its own answers only once an event of the program has run: the wait
    // for its answer must let the program's events run meanwhile.
    const quint16 p = FreePortPair(QStringLiteral("127.0.0.3"));
    appSettings().lngIpPort = p;
    appSettings().bytEncryptIpCommands = 0;  // the peer reads the command in clear
    appSettings().sngTimeoutFactor = 1.0f;
    deviceList().slot(0).strIpAddress = QStringLiteral("127.0.0.3");
    commContext().lngAnswerTimeout = 30000;
    QSemaphore eventRan;
    std::atomic<bool> stop{false};
    std::atomic<bool> bound{false};
    std::thread station([&] {
        QUdpSocket socket;
        bound = socket.bind(QHostAddress(QStringLiteral("127.0.0.3")), p, QAbstractSocket::DontShareAddress);
        while (!stop) {
            if (!socket.waitForReadyRead(50))
                continue;
            while (socket.hasPendingDatagrams()) {
                QByteArray b(socket.pendingDatagramSize(), '\0');
                QHostAddress from;
                quint16 fromPort = 0;
                socket.readDatagram(b.data(), b.size(), &from, &fromPort);
                if (eventRan.tryAcquire(1, 30000))
                    socket.writeDatagram(Reply(SequenceOf(b), "0", 0, "after the event"), from, fromPort);
            }
        }
    });
    const QDeadlineTimer ready(10000);
    while (!bound && !ready.hasExpired())
        std::this_thread::yield();
    ASSERT_TRUE(bound);
    QTimer::singleShot(0, [&] { eventRan.release(1000); });
    QString answer;
    EXPECT_EQ(Query(QStringLiteral("MSTA?"), &answer), 1);
    EXPECT_EQ(answer, QStringLiteral("after the event"));
    stop = true;
    station.join();
}

TEST_F(EthernetLinkTest, AnswersWaitingAmongStrangersAndALateReplyGiveTheStationsAnswerWhetherTheQueryWaitsOrWaitsAside)
{
    // A station in a thread of its own answers at once: its datagrams wait at the program's socket
    // before the program looks, with a stranger's answer, one from another port of the station's
    // address and the late reply of the request before, each carrying the request's sequence
    // number but the late one. What the line learnt of the peers before, which answer from the
    // program's own events, is forgotten.
    linkTransport().forgetQueriesAside();
    const quint16 p = FreePortPair(QStringLiteral("127.0.0.3"));
    ASSERT_NE(p, 0);
    appSettings().lngIpPort = p;
    appSettings().bytEncryptIpCommands = 0;  // the peer reads the command in clear
    appSettings().sngTimeoutFactor = 1.0f;
    deviceList().slot(0).strIpAddress = QStringLiteral("127.0.0.3");
    std::atomic<bool> stop{false};
    std::atomic<int> bound{0};  // 1 bound, -1 not
    std::thread station([&] {
        QUdpSocket own;
        QUdpSocket stranger;
        QUdpSocket otherPort;
        const bool ok = own.bind(QHostAddress(QStringLiteral("127.0.0.3")), p, QAbstractSocket::DontShareAddress)
            && stranger.bind(QHostAddress(QStringLiteral("127.0.0.4")), p, QAbstractSocket::DontShareAddress)
            && otherPort.bind(QHostAddress(QStringLiteral("127.0.0.3")), 0);
        bound = ok ? 1 : -1;
        while (ok && !stop) {
            if (!own.waitForReadyRead(50))
                continue;
            while (own.hasPendingDatagrams()) {
                QByteArray b(own.pendingDatagramSize(), '\0');
                QHostAddress from;
                quint16 fromPort = 0;
                own.readDatagram(b.data(), b.size(), &from, &fromPort);
                const int seq = SequenceOf(b);
                stranger.writeDatagram(Reply(seq, "0", 0, "stranger"), from, fromPort);
                otherPort.writeDatagram(Reply(seq, "0", 0, "other port"), from, fromPort);
                own.writeDatagram(Reply(seq == 1 ? 255 : seq - 1, "0", 0, "late"), from, fromPort);
                own.writeDatagram(Reply(seq, "0", 0, "a,", false), from, fromPort);
                own.writeDatagram(Reply(seq, "0", 1, "b,", false), from, fromPort);
                own.writeDatagram(Reply(seq, "0", 2, "c"), from, fromPort);
            }
        }
    });
    const QDeadlineTimer ready(10000);
    while (bound == 0 && !ready.hasExpired())
        std::this_thread::yield();
    ASSERT_EQ(bound, 1);
    for (const bool aside : {false, true}) {
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(testing::Message() << (aside ? "aside, query " : "query ") << i);
            QString answer;
            int16_t result = 0;
            if (aside) {
                const LinkQueryAside waitsAside;
                result = Query(QStringLiteral("MSTA?"), &answer);
                const QDeadlineTimer deadline(30000);
                while (result == kLinkAnswerAwaited && !deadline.hasExpired()) {
                    QTest::qWait(1);
                    result = linkTransport().resumeQuery(0, answer);
                }
            } else {
                result = Query(QStringLiteral("MSTA?"), &answer);
            }
            EXPECT_EQ(result, 1);
            EXPECT_EQ(answer, QStringLiteral("a,b,c"));
            EXPECT_EQ(commContext().intLastErrorNo, 0);
        }
    }
    stop = true;
    station.join();
}

// Between the exchanges, while the program is busy elsewhere, a station in a thread of its own sends
// two forged answers from its own address and port with the sequence numbers of the next two
// requests to it: answers nobody has asked for yet, which wait at the program's socket when the
// next request leaves. Every kind of exchange that waits takes only the answer of its own request;
// the forged ones are dropped as they are found, and none is kept.
TEST_F(EthernetLinkTest, AnswersNobodyAskedForAreDroppedAndNeverTakenByTheExchangeThatGetsTheirNumberLater)
{
    linkTransport().forgetQueriesAside();
    const quint16 p = OwnStationsOn3And4();
    ASSERT_NE(p, 0);
    appSettings().sngTimeoutFactor = 1.0f;
    commContext().intReportTimeouts = 0;
    QSet<QByteArray> lostOnce;  // the peer's own
    ThreadStation peer(QStringLiteral("127.0.0.3"), p, [&lostOnce](int seq, const QByteArray& command) {
        // "lost": the first request of the query is not answered, nor is a set command.
        const bool query = command.contains('?');
        const bool lost = command.endsWith(" lost") && (!query || !lostOnce.contains(command));
        lostOnce.insert(command);
        if (lost)
            return QList<QByteArray>();
        return QList<QByteArray>{query ? Reply(seq, "0", 0, "real") : Reply(seq, "0", 0, {})};
    });
    ASSERT_TRUE(peer.Bound());
    int forged = 0;
    // The forged answers to the next two requests, waiting at the program's socket (looked at
    // without taking them: no exchange runs).
    const auto forgeAhead = [&] {
        if (peer.Requests() == 0)
            return;
        const QDeadlineTimer deadline(30000);
        while (peer.Handled() != commContext().bytUdpSequence && !deadline.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(peer.Handled(), commContext().bytUdpSequence);
        QList<QByteArray> forgedAnswers;
        for (const int ahead : {1, 2})
            forgedAnswers << Reply((peer.Handled() + ahead - 1) % 255 + 1, "0", 0, "forged");
        qsizetype bytes = 0;
        for (const QByteArray& d : forgedAnswers)
            bytes += d.size();
        forged += static_cast<int>(forgedAnswers.size());
        Socket& socket = *fkt_FormatGetWinsock();
        const qsizetype waiting = socket.BytesReceived();
        peer.Send(forgedAnswers);
        // A loaded machine may let the station's own late answer to a repeated request come too.
        while (socket.BytesReceived() < waiting + bytes && !deadline.hasExpired())
            socket.AwaitDatagramsToRead(5);
        ASSERT_GE(socket.BytesReceived(), waiting + bytes);
    };
    const auto query = [this](const QString& command, QString* answer) { return Query(command, answer); };
    const auto queryAside = [](const QString& command, QString* answer) {
        const LinkQueryAside aside;
        QString q = command;
        int16_t result = fkt_SerialSendQuery(0, q, *answer, 0);
        const QDeadlineTimer deadline(30000);
        while (result == kLinkAnswerAwaited && !deadline.hasExpired()) {
            QTest::qWait(1);
            result = linkTransport().resumeQuery(0, *answer);
        }
        return result;
    };
    struct Case {
        const char* name;
        std::function<int16_t(QString*)> exchange;
        int16_t result;
        const char* answer;
    };
    const Case cases[] = {
        {"a query", [&](QString* a) { return query(QStringLiteral("MSTA?"), a); }, kLinkDone, "real"},
        {"a query that waits aside", [&](QString* a) { return queryAside(QStringLiteral("MSTA?"), a); }, kLinkDone, "real"},
        {"a query asked again", [&](QString* a) { return query(QStringLiteral("MSTA? lost"), a); }, kLinkDone, "real"},
        {"a query that waits aside asked again", [&](QString* a) { return queryAside(QStringLiteral("PRNR? lost"), a); },
         kLinkDone, "real"},
        {"a poll's short wait",
         [&](QString* a) {
             const LinkPollWait shortWait;
             return query(QStringLiteral("MERG?"), a);
         },
         kLinkDone, "real"},
        {"an acknowledgement", [&](QString*) { return Command(QStringLiteral("STAN! lost")); }, kLinkTimeout, ""},
        {"a brief acknowledgement",
         [&](QString*) {
             const LinkBriefAcknowledgement brief;
             return Command(QStringLiteral("MEFR! lost"));
         },
         kLinkTimeout, ""},
        {"an acknowledgement that comes", [&](QString*) { return Command(QStringLiteral("STAN! x")); }, kLinkDone, ""},
    };
    commContext().lngAnswerTimeout = 300;  // an acknowledgement that does not come
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", round " << round);
            forgeAhead();
            QString answer;
            EXPECT_EQ(c.exchange(&answer), c.result);
            EXPECT_EQ(answer, QString::fromLatin1(c.answer));
        }
    }
    forgeAhead();
    QString last;
    EXPECT_EQ(Query(QStringLiteral("MSTA?"), &last), 1);
    EXPECT_EQ(last, QStringLiteral("real"));
    // Every forged answer was dropped as it was found: none waits anywhere (one with a number whose
    // answer is missing is dropped as a late answer; on a loaded machine the station's own answer to a
    // request asked again may come late and be dropped beside them).
    EXPECT_GE(ethernetDroppedDatagrams().unasked + ethernetDroppedDatagrams().late, forged);
    EXPECT_TRUE(commContext().arrRxBytes.isEmpty());
    deviceList().slot(1) = DeviceSlot();
}

TEST_F(EthernetLinkTest, AnAnswerToAnyRequestOfTheQueryCountsAndALateOneOfAnotherQueryDoesNot)
{
    const quint16 p = FreePortPair(QStringLiteral("127.0.0.3"));
    appSettings().lngIpPort = p;
    appSettings().sngTimeoutFactor = 1.0f;
    appSettings().bytEncryptIpCommands = 0;  // the peer reads the command in clear
    deviceList().slot(0).strIpAddress = QStringLiteral("127.0.0.3");
    commContext().lngAnswerTimeout = 20000;
    // The first request of a query goes unanswered; at its repeat, the answer of the request before
    // the query comes, then the first request's own; the repeat is never answered.
    Peer peer(QStringLiteral("127.0.0.3"), p);
    QList<int> sequences;
    peer.onRequest = [&](const QByteArray& request, const QHostAddress& to, quint16 toPort) {
        sequences << SequenceOf(request);
        if (sequences.size() != 2)
            return;
        peer.socket.writeDatagram(Reply(sequences[0] - 1, "0", 0, "other query"), to, toPort);
        peer.socket.writeDatagram(Reply(sequences[0], "0", 0, "first"), to, toPort);
    };
    QString answer;
    EXPECT_EQ(Query(QStringLiteral("MSTA?"), &answer), 1);
    EXPECT_EQ(answer, QStringLiteral("first"));
    EXPECT_GE(sequences.size(), 2);
}

TEST_F(EthernetLinkTest, SetCommandIsAcknowledged)
{
    EXPECT_EQ(Command(QStringLiteral("STAN! Press 2")), 1);
    EXPECT_EQ(commContext().intLastErrorNo, 0);
    QString name;
    ASSERT_EQ(Query(QStringLiteral("STAN?"), &name), 1);
    EXPECT_EQ(name, QStringLiteral("Press 2"));
}

TEST_F(EthernetLinkTest, CurveTableGoesOutInNumberedBlocksEachAcknowledged)
{
    QStringList values;
    for (int i = 1; i <= 25; ++i)
        values << QString::number(i);
    for (int block = 1; block <= 3; ++block)
        station->setParameter("RYSU " + QByteArray::number(block), "0");  // the station's table blocks
    EXPECT_EQ(Command(QStringLiteral("RYSU! ") + values.join(QLatin1Char(',')), -1), 1);
    const QList<QByteArray> requests = Requests();
    ASSERT_EQ(requests.size(), 3);
    QSet<int> numbers;
    for (int i = 0; i < 3; ++i) {
        numbers.insert(SequenceOf(requests.at(i)));
        QByteArray payload = requests.at(i).mid(requests.at(i).indexOf(',', 3) + 1);
        payload.chop(2);  // ETX and block check
        UnscrambleBytes(payload, ScramblerKeyFor(kSerial));
        EXPECT_TRUE(payload.startsWith("RYSU! " + QByteArray::number(i + 1) + ",")) << payload.toStdString();
    }
    EXPECT_EQ(numbers.size(), 3) << "each block its own number";
    EXPECT_EQ(station->parameter("RYSU 3"), "21,22,23,24,25,0,0,0,0,0");

    // A block whose acknowledgement does not come ends the table; the rest is not sent.
    simulator.frames().clear();
    commContext().intReportTimeouts = 0;
    FaultRule second(FaultKind::NoAnswer, "RYSU! 2,");
    station->faults().add(second);
    EXPECT_EQ(Command(QStringLiteral("RYSU! ") + values.join(QLatin1Char(',')), -1), -11);
    EXPECT_EQ(Requests().size(), 2);
    EXPECT_EQ(commContext().intLastErrorNo, 431);
}

TEST_F(EthernetLinkTest, BuidQueryAnswerOpensWithTheModelNumber)
{
    QString answer;
    ASSERT_EQ(Query(QStringLiteral("BUID?"), &answer), 1);
    EXPECT_TRUE(answer.startsWith(QStringLiteral("4720,") + kSerial + QLatin1Char(','))) << answer.toStdString();
    // The reply carries block 0 before the model number, where the discovery filter looks for it.
    EXPECT_TRUE(Replies().last().contains(",0,0,4720,"));
}

TEST_F(EthernetLinkTest, MastWaitsOnlyForItselfAndItsMissingAckIsNotReported)
{
    commContext().lngAnswerTimeout = 1500;
    station->faults().add(FaultRule(FaultKind::NoAnswer, "MAST!"));
    EXPECT_EQ(Command(QStringLiteral("MAST! 100")), -11);
    EXPECT_EQ(commContext().intLastErrorNo, 431);
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_EQ(commContext().lngAnswerTimeout, 1500);
}

TEST_F(EthernetLinkTest, LongQueryLeavesTheSharedTimeoutAsItWas)
{
    commContext().lngAnswerTimeout = 800;
    station->finishCycle();
    QString curve;
    EXPECT_EQ(Query(QStringLiteral("KURV?"), &curve), 1);
    EXPECT_FALSE(curve.isEmpty());
    EXPECT_EQ(commContext().lngAnswerTimeout, 800);
}

TEST_F(EthernetLinkTest, IpexGoesToTheBroadcastAddressAndTheNextRequestRebinds)
{
    QString error;
    ASSERT_TRUE(simulator.listenBroadcast(port, QStringLiteral("127.255.255.255"), &error)) << error.toStdString();
    const sim::StationConfig& c = station->config();
    const QString ipex = QStringLiteral("IPEX! ") + kSerial.leftJustified(10, QLatin1Char(' ')) + QStringLiteral(",7F000002,FF000000,7F000001,")
        + QString::number(port);
    communicationTrace().bytTraceOn = 1;
    EXPECT_EQ(Command(ipex), 1);
    communicationTrace().bytTraceOn = 0;
    EXPECT_EQ(fkt_FormatGetWinsock()->RemoteHost(), QStringLiteral("127.255.255.255"));
    const QByteArray log = test::readFile(appPaths().strSettingsDir + QStringLiteral("TcpSearch.txt"));
    EXPECT_TRUE(log.contains("\r\n*** OPEN WINSOCK *** \r\nTime: "));
    EXPECT_TRUE(log.contains("RemoteHost: 127.255.255.255\r\n"));
    EXPECT_TRUE(log.endsWith("***\r\n"));
    EXPECT_EQ(simulator.frames().frames(FrameRecord::Received, QStringLiteral("udp-broadcast")).size(), 1);
    EXPECT_EQ(c.ipAddress, QStringLiteral("127.0.0.2"));
    EXPECT_EQ(Query(QStringLiteral("MSTA?")), 1);
    EXPECT_EQ(fkt_FormatGetWinsock()->RemoteHost(), QStringLiteral("127.0.0.2"));
}

TEST_F(EthernetLinkTest, BindingLinesAreWrittenOnlyWhenTheSocketIsBoundAnew)
{
    communicationTrace().bytTraceOn = 1;
    ASSERT_EQ(Query(QStringLiteral("MSTA?")), 1);
    ASSERT_EQ(Query(QStringLiteral("MSTA?")), 1);
    communicationTrace().bytTraceOn = 0;
    const QByteArray log = test::readFile(appPaths().strSettingsDir + QStringLiteral("TcpSearch.txt"));
    EXPECT_EQ(log.count("*** OPEN WINSOCK *** "), 1) << log.toStdString();
    EXPECT_TRUE(log.contains("BindRepeats: 1\r\n"));
    EXPECT_TRUE(log.contains("RemoteHost: 127.0.0.2\r\n"));
    EXPECT_TRUE(log.contains("LocalPort: " + QByteArray::number(port) + "\r\n"));
}

TEST_F(EthernetLinkTest, DiscoveryRepliesAreKeptForTheSearchWithTheSenderInFixedWidth)
{
    EthernetSearchAnswers& answers = ethernetSearchAnswers();
    answers.intCollecting = -1;
    answers.intAnswerCount = 0;
    Socket& socket = *fkt_FormatGetWinsock();
    sub_FormatCloseWinsocks();
    socket.setRemoteHost(QStringLiteral("127.0.0.2"));
    socket.setRemotePort(port);
    socket.Bind(port, QStringLiteral("127.0.0.1"));
    commContext().arrRxBytes.clear();
    communicationTrace().bytTraceOn = 1;
    socket.SendData(Hex("02302C312C425549443F03A7"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.intAnswerCount == 1; }, 2000));
    answers.intCollecting = 0;
    communicationTrace().bytTraceOn = 0;
    const QByteArray log = test::readFile(appPaths().strSettingsDir + QStringLiteral("TcpSearch.txt"));
    EXPECT_TRUE(log.contains(" | 127.0.0.2]: \x02" "0,1,0,0,4720,")) << log.toStdString();
    EXPECT_TRUE(log.contains("[Received="));
    EXPECT_EQ(answers.arrAnswerIp.at(0), QStringLiteral("127.000.000.002"));
    const QByteArray reply = answers.arrAnswer.at(0)->GetVar();
    EXPECT_TRUE(reply.startsWith("\x02" "0,1,0,0,4720," + kSerial.toLatin1() + ","));
    EXPECT_TRUE(commContext().arrRxBytes.isEmpty());
}

TEST_F(EthernetLinkTest, StrangerFloodWithTheTraceOnNeitherStallsAQueryNorFillsTheTrace)
{
    FaultRule late(FaultKind::Late, "MSTA?");
    late.delayMs = 300;
    station->faults().add(late);
    resetCommunicationTrace();
    const QString tracePath = DefaultInterfaceLogFile();
    QFile::remove(tracePath);
    communicationTrace().bytTraceOn = 1;
    QUdpSocket stranger;
    ASSERT_TRUE(stranger.bind(QHostAddress(QStringLiteral("127.0.0.3")), 0));
    int sent = 0;
    QTimer flood;
    QObject::connect(&flood, &QTimer::timeout, [&] {
        for (int i = 0; i < 20; ++i, ++sent)
            stranger.writeDatagram(QByteArray("stranger ") + QByteArray::number(sent), QHostAddress(QStringLiteral("127.0.0.1")),
                                   port);
    });
    flood.start(2);
    // The late answer still arrives within the answer time, although strangers keep arriving.
    EXPECT_EQ(Query(QStringLiteral("MSTA?")), 1);
    const int sentAtAnswer = sent;
    ASSERT_TRUE(QTest::qWaitFor([&] { return sent >= sentAtAnswer + 200; }, 10000));
    flood.stop();
    EXPECT_EQ(Query(QStringLiteral("MSTA?")), 1) << "nothing lasts after the flood";
    resetCommunicationTrace();

    const QByteArray all = test::readFile(tracePath);
    QStringList drops;
    for (const QByteArray& record : all.mid(all.indexOf("\r\n") + 2).split('\x03')) {
        const QString text = QString::fromLatin1(TraceUnscramble(record));
        if (text.contains(QStringLiteral("R1-DROP")))
            drops << text;
    }
    ASSERT_FALSE(drops.isEmpty());
    // One record per burst, not one per datagram: a record counts many.
    qint64 largestCount = 0;
    static const QRegularExpression counted(QStringLiteral("(\\d+) datagram\\(s\\) dropped"));
    for (const QString& d : drops)
        largestCount = std::max(largestCount, counted.match(d).captured(1).toLongLong());
    EXPECT_GT(largestCount, 1) << drops.size() << " records of " << sent << " sent";
    EXPECT_LT(drops.size(), sent);
    EXPECT_TRUE(drops[0].contains(QStringLiteral("datagram(s) dropped: 127.0.0.3:"))) << drops[0].toStdString();
    EXPECT_TRUE(ui->boxes.isEmpty());
}

TEST_F(EthernetLinkTest, StationAddressWithoutFiguresEndsInTheSendersErrorTrap)
{
    deviceList().slot(0).strIpAddress = QStringLiteral("abc.0.0.2");
    EXPECT_EQ(Query(QStringLiteral("MSTA?")), -1);
    EXPECT_EQ(commContext().intTransferActive, 0);
    EXPECT_TRUE(Requests().isEmpty());
    ASSERT_EQ(ui->boxes.size(), 1);
    // The sender's trap says what failed and the command, no procedure of the program.
    EXPECT_TRUE(ui->boxes.at(0).text.contains(QStringLiteral("Command: \"MSTA?\""))) << ui->boxes.at(0).text.toStdString();
    EXPECT_FALSE(ui->boxes.at(0).text.contains(QStringLiteral("fkt_"))) << ui->boxes.at(0).text.toStdString();
}

TEST_F(EthernetLinkTest, StationsPolledInTurnGetTheirOwnRequestsAndAChangedAddressIsFollowed)
{
    appSettings().bytEncryptIpCommands = 0;
    Peer other(QStringLiteral("127.0.0.3"), port);
    other.onRequest = [&](const QByteArray& request, const QHostAddress& from, quint16 fromPort) {
        other.socket.writeDatagram(Reply(SequenceOf(request), "0", 0, "7"), from, fromPort);
    };
    DeviceSlot& second = deviceList().slot(1);
    second.intAddress = 2;
    second.strIpAddress = QStringLiteral("127.0.0.3");
    second.strSerialNo = QStringLiteral("20240003");
    second.strVersion = QStringLiteral("201203");
    auto query = [](int16_t slot, QString& answer) {
        QString q = QStringLiteral("MSTA?");
        return fkt_SerialSendQuery(slot, q, answer, 0);
    };
    QString first;
    ASSERT_EQ(query(0, first), 1);
    for (int round = 0; round < 3; ++round) {
        QString a;
        EXPECT_EQ(query(1, a), 1) << round;
        EXPECT_EQ(a, QStringLiteral("7")) << round;
        EXPECT_EQ(query(0, a), 1) << round;
        EXPECT_EQ(a, first) << round;
    }
    EXPECT_EQ(other.received.size(), 3);
    // The second slot now names the first station, in the stored form with leading zeros.
    second.strIpAddress = QStringLiteral("127.000.000.002");
    QString a;
    EXPECT_EQ(query(1, a), 1);
    EXPECT_EQ(a, first);
    EXPECT_EQ(other.received.size(), 3);
    second = DeviceSlot();
}

TEST_F(EthernetLinkTest, PollsWaitingAsideForStationsInTurnReadEachAnswerWithItsStationsKey)
{
    // Scrambled requests and answers; the second station has a key of its own.
    const QString secondSerial = QStringLiteral("20240003");
    Peer other(QStringLiteral("127.0.0.3"), port);
    other.onRequest = [&](const QByteArray& request, const QHostAddress& from, quint16 fromPort) {
        QByteArray text("7,Idle");
        ScrambleBytes(text, ScramblerKeyFor(secondSerial));
        QByteArray d("\x02" "1,");
        d.append(QByteArray::number(SequenceOf(request))).append(",0,0,").append(text).append('\x03');
        d.append(static_cast<char>(BlockCheckOfBytes(d)));
        other.socket.writeDatagram(d, from, fromPort);
    };
    DeviceSlot& second = deviceList().slot(1);
    second.intAddress = 2;
    second.strIpAddress = QStringLiteral("127.0.0.3");
    second.strSerialNo = secondSerial;
    second.strVersion = QStringLiteral("201203");
    auto poll = [](int16_t slot, QString& answer) {
        const LinkQueryAside aside;
        QString q = QStringLiteral("MSTA?");
        int16_t result = fkt_SerialSendQuery(slot, q, answer, 0);
        for (int look = 0; result == kLinkAnswerAwaited && look < 5000; ++look) {
            QTest::qWait(1);
            result = linkTransport().resumeQuery(slot, answer);
        }
        return result;
    };
    QString first;
    ASSERT_EQ(poll(0, first), 1);
    ASSERT_FALSE(first.isEmpty());
    for (int round = 0; round < 4; ++round) {
        QString a;
        EXPECT_EQ(poll(1, a), 1) << round;
        EXPECT_EQ(a, QStringLiteral("7,Idle")) << round;
        EXPECT_EQ(poll(0, a), 1) << round;
        EXPECT_EQ(a, first) << round;
    }
    EXPECT_EQ(other.received.size(), 4);
    second = DeviceSlot();
}

TEST_F(EthernetLinkTest, EveryRequestMovesTheStationsReservationOn)
{
    appSettings().intEthernetReservationTime = 10;
    int32_t clock = 3'600'400;
    clsTimevalue::setNowProvider([&clock] { return clock; });
    EXPECT_EQ(Query(QStringLiteral("MSTA?")), 1);
    EXPECT_EQ(deviceList().slot(0).lngReservationExpiry, 3610);
    clock = 3'700'600;
    EXPECT_EQ(Command(QStringLiteral("STAN! x")), 1);
    EXPECT_EQ(deviceList().slot(0).lngReservationExpiry, 3711);
    clsTimevalue::setNowProvider(nullptr);
}

TEST_F(EthernetLinkTest, IdentificationAnsweredByTwoInstrumentsTakesTheOneWithTheSlotsSerialNumber)
{
    // Two instruments behind the station's address; the slot knows the second one.
    const QString other = QStringLiteral("20240002");
    FaultRule second(FaultKind::SecondInstrument, "IDEN?");
    second.serialNumber = other;
    station->faults().add(second);
    deviceList().slot(0).strSerialNo = other;
    QString answer;
    EXPECT_EQ(Query(QStringLiteral("IDEN?"), &answer), 1);
    EXPECT_EQ(Replies().size(), 2);
    EXPECT_TRUE(answer.contains(QLatin1Char(',') + other + QLatin1Char(','))) << answer.toStdString();
    EXPECT_FALSE(answer.contains(kSerial));
    EXPECT_EQ(commContext().intLastErrorNo, 0);
}

TEST_F(EthernetLinkTest, TelegramScramblingUsesTheKeyOfTheSlotsStation)
{
    QByteArray bytes("MAST! 100");
    fkt_SerialEncodeTelegram(0, bytes);
    EXPECT_NE(bytes, QByteArray("MAST! 100"));
    QByteArray direct("MAST! 100");
    ScrambleBytes(direct, ScramblerKeyFor(kSerial));
    EXPECT_EQ(bytes, direct);
    fkt_SerialDecodeTelegram(0, bytes);
    EXPECT_EQ(bytes, QByteArray("MAST! 100"));
}

TEST_F(EthernetLinkTest, SocketErrorsBecomeMeasurementMessagesOnlyWhileTheMeasurementWindowIsOpen)
{
    subEthernetSocketError(10054, QStringLiteral("Connection reset by peer."));
    EXPECT_TRUE(ui->measMessages.isEmpty());
    QObject measWindow;
    sub_LinkMeasurementDisplayOpened(&measWindow);
    subEthernetSocketError(10054, QStringLiteral("Connection reset by peer."));
    ASSERT_EQ(ui->measMessages.size(), 1);
    EXPECT_EQ(ui->measMessages.at(0).station, -1);
    EXPECT_EQ(ui->measMessages.at(0).code, 10054);
}

TEST_F(EthernetLinkTest, APortHeldByAnotherProgramIsReportedAndNothingLeavesFromAnotherPort)
{
    // Another program holds the instruments' port on the adapter address: the binding fails.
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress(QStringLiteral("127.0.0.1")), port, QAbstractSocket::DontShareAddress));
    QString error;
    ASSERT_TRUE(simulator.listenBroadcast(port, QStringLiteral("127.255.255.255"), &error)) << error.toStdString();
    const QString ipex = QStringLiteral("IPEX! ") + kSerial.leftJustified(10, QLatin1Char(' '))
        + QStringLiteral(",7F000002,FF000000,7F000001,") + QString::number(port);
    const struct {
        const char* what;
        std::function<int16_t()> request;
        const char* command;
    } cases[] = {
        {"a query to the station", [this] { return Query(QStringLiteral("MSTA?")); }, "MSTA?"},
        {"a set command to the station", [this] { return Command(QStringLiteral("MEFR! 0")); }, "MEFR! 0"},
        {"a broadcast", [&] { return Command(ipex); }, "IPEX! "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui->boxes.clear();
        EXPECT_EQ(c.request(), -1);
        EXPECT_EQ(commContext().intTransferActive, 0);
        ASSERT_EQ(ui->boxes.size(), 1);
        const QString text = ui->boxes.at(0).text;
        EXPECT_TRUE(text.contains(QStringLiteral("Address already in use"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("fkt_"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Command: \"") + QString::fromLatin1(c.command))) << text.toStdString();
    }
    QTest::qWait(50);
    EXPECT_TRUE(Requests().isEmpty()) << "no datagram left from a port the instruments do not answer";
    EXPECT_TRUE(simulator.frames().frames(FrameRecord::Received, QStringLiteral("udp-broadcast")).isEmpty());

    // Once the port is free again the next request binds and is answered.
    holder.close();
    ui->boxes.clear();
    EXPECT_EQ(Query(QStringLiteral("MSTA?")), 1);
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_EQ(fkt_FormatGetWinsock()->LocalPort(), port);
}

TEST(EthernetReservationExpiry, WholeSecondsOfTheClockAndTheReservationTimeHalvesToTheEvenOne)
{
    resetAppSettings();
    resetDeviceList();
    int32_t clock = 0;
    clsTimevalue::setNowProvider([&clock] { return clock; });
    const auto expiry = [&](int32_t ms, int16_t seconds) {
        clock = ms;
        appSettings().intEthernetReservationTime = seconds;
        sub_CommSetReservationExpiry(0);
        return deviceList().slot(0).lngReservationExpiry;
    };
    EXPECT_EQ(expiry(3'600'499, 10), 3610);
    EXPECT_EQ(expiry(3'600'500, 10), 3610);
    EXPECT_EQ(expiry(3'600'501, 10), 3611);
    EXPECT_EQ(expiry(3'601'500, 10), 3612);
    EXPECT_EQ(expiry(500, 0), 0);
    EXPECT_EQ(expiry(1'500, 0), 2);
    EXPECT_EQ(expiry(500, -3), -2);
    EXPECT_EQ(expiry(1'500, -4), -2);
    EXPECT_EQ(expiry(2'500, -5), -2);
    EXPECT_EQ(expiry(0, -1), -1);
    EXPECT_EQ(expiry(86'399'999, 32'767), 119'167);
    EXPECT_EQ(expiry(-1'500, 10), 8);
    EXPECT_EQ(expiry(-2'500, 10), 8);
    EXPECT_EQ(expiry(-2'501, 10), 7);
    // Every millisecond of a few seconds, with reservation times of either sign.
    for (const int16_t seconds : {int16_t{0}, int16_t{1}, int16_t{10}, int16_t{-7}, int16_t{-32'768}})
        for (int32_t ms = 86'395'000; ms < 86'400'000; ++ms)
            ASSERT_EQ(expiry(ms, seconds), CLng(ms / 1000.0 + seconds)) << ms << ' ' << seconds;
    clsTimevalue::setNowProvider({});
    resetAppSettings();
    resetDeviceList();
}

TEST_F(EthernetLinkTest, ALongAnswerComesTheSameInBlocksOfAnySizeDoubledOrAskedAgain)
{
    station->config().curvePoints = 4000;
    station->finishCycle();
    for (const bool scrambled : {true, false}) {
        SCOPED_TRACE(scrambled ? "scrambled" : "plain");
        appSettings().bytEncryptIpCommands = scrambled ? 1 : 0;
        station->config().udpBlockSize = 512;
        QString reference;
        ASSERT_EQ(Query(QStringLiteral("KURX? 2"), &reference), 1);
        ASSERT_GT(reference.size(), 4000);
        for (const int blockSize : {61, 1000, 4096}) {
            SCOPED_TRACE(blockSize);
            station->config().udpBlockSize = blockSize;
            QString answer;
            ASSERT_EQ(Query(QStringLiteral("KURX? 2"), &answer), 1);
            EXPECT_EQ(answer, reference);
            // A doubled third block, then a lost second one.
            for (const auto& [kind, block] : {std::pair{FaultKind::DuplicateDatagram, 2}, std::pair{FaultKind::LoseDatagram, 1}}) {
                FaultRule rule(kind, "KURX?");
                rule.block = block;
                rule.count = 1;
                station->faults().add(rule);
                answer.clear();
                ASSERT_EQ(Query(QStringLiteral("KURX? 2"), &answer), 1);
                EXPECT_EQ(answer, reference);
            }
        }
    }
    // Every byte of Windows-1252's upper half in a plain answer of many blocks.
    QByteArray text;
    for (int i = 0; i < 3000; ++i)
        text.append(static_cast<char>(0x80 + (i * 7) % 0x80));
    FaultRule replaced(FaultKind::ReplaceAnswer, "MSTA?");
    replaced.answerText = text;
    replaced.count = 1;
    station->faults().add(replaced);
    station->config().udpBlockSize = 100;
    QString answer;
    ASSERT_EQ(Query(QStringLiteral("MSTA?"), &answer), 1);
    EXPECT_EQ(answer, FromAnsi(text));
}

/// The datagram that waits first at the socket, with its sender.
QByteArray ReadDatagram(QUdpSocket& socket, QHostAddress& from, quint16& fromPort)
{
    QByteArray b(socket.pendingDatagramSize(), '\0');
    socket.readDatagram(b.data(), b.size(), &from, &fromPort);
    return b;
}

/// A station of a test's own on an address and port that answers each request with what `respond`
/// gives: datagrams, each with the milliseconds it waits before it leaves. In the test's thread (its
/// answers come only once the program's events run) or in a thread of its own (they wait at the
/// program's socket at once).
class ScriptedStation {
public:
    using Respond = std::function<QList<QPair<QByteArray, int>>(const QByteArray& request)>;
    ScriptedStation(const QString& address, quint16 port, bool ownThread, Respond respond)
        : m_respond(std::move(respond))
    {
        if (!ownThread) {
            m_socket = std::make_unique<QUdpSocket>();
            m_bound = m_socket->bind(QHostAddress(address), port, QAbstractSocket::DontShareAddress) ? 1 : -1;
            QObject::connect(m_socket.get(), &QUdpSocket::readyRead, [this] {
                while (m_socket->hasPendingDatagrams()) {
                    QHostAddress from;
                    quint16 fromPort = 0;
                    const QByteArray b = ReadDatagram(*m_socket, from, fromPort);
                    ++m_received;
                    m_lastSender = from;
                    m_lastSenderPort = fromPort;
                    for (const auto& [d, ms] : m_respond(b)) {
                        QUdpSocket* socket = m_socket.get();
                        if (ms == 0)
                            socket->writeDatagram(d, from, fromPort);
                        else
                            QTimer::singleShot(ms, socket, [socket, d, from, fromPort] { socket->writeDatagram(d, from, fromPort); });
                    }
                }
            });
            return;
        }
        m_thread = std::thread([this, address, port] {
            QUdpSocket own;
            m_bound = own.bind(QHostAddress(address), port, QAbstractSocket::DontShareAddress) ? 1 : -1;
            struct Due {
                std::chrono::steady_clock::time_point at;
                QByteArray d;
                QHostAddress to;
                quint16 port;
            };
            QList<Due> later;
            while (m_bound == 1 && !m_stop) {
                const auto now = std::chrono::steady_clock::now();
                for (qsizetype i = 0; i < later.size();) {
                    if (later[i].at <= now) {
                        own.writeDatagram(later[i].d, later[i].to, later[i].port);
                        later.removeAt(i);
                    } else {
                        ++i;
                    }
                }
                if (!own.waitForReadyRead(1))
                    continue;
                while (own.hasPendingDatagrams()) {
                    QHostAddress from;
                    quint16 fromPort = 0;
                    const QByteArray b = ReadDatagram(own, from, fromPort);
                    ++m_received;
                    for (const auto& [d, ms] : m_respond(b)) {
                        if (ms == 0)
                            own.writeDatagram(d, from, fromPort);
                        else
                            later.append({std::chrono::steady_clock::now() + std::chrono::milliseconds(ms), d, from, fromPort});
                    }
                }
            }
        });
        const QDeadlineTimer ready(10000);
        while (m_bound == 0 && !ready.hasExpired())
            std::this_thread::yield();
    }
    ~ScriptedStation()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    bool Bound() const { return m_bound == 1; }
    /// Requests received so far.
    int Received() const { return m_received; }
    /// A station of this process's events: sends the datagrams to where the last request came from.
    void SendToLastSender(const QList<QByteArray>& datagrams)
    {
        for (const QByteArray& d : datagrams)
            m_socket->writeDatagram(d, m_lastSender, m_lastSenderPort);
    }

private:
    Respond m_respond;
    std::unique_ptr<QUdpSocket> m_socket;
    QHostAddress m_lastSender;
    quint16 m_lastSenderPort = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_bound{0};
    std::atomic<int> m_received{0};
};

TEST_F(EthernetLinkTest, AnswersNobodyAskedForThatALookQueuedAreDroppedInAWaitThatGoesByTheEvents)
{
    // A station that answers from this process's events: the waits go by them. Answers to the next
    // two requests that a look at the socket queued before a set command leaves are nobody's: they
    // are dropped within its wait, not taken for late answers once its acknowledgement is missed.
    linkTransport().forgetQueriesAside();
    const quint16 p = OwnStationsOn3And4();
    ASSERT_NE(p, 0);
    appSettings().sngTimeoutFactor = 1.0f;
    commContext().intReportTimeouts = 0;
    ScriptedStation peer(QStringLiteral("127.0.0.3"), p, false, [](const QByteArray& request) {
        QList<QPair<QByteArray, int>> out;
        if (!request.contains(" lost"))
            out.append({Reply(SequenceOf(request), "0", 0, request.contains('?') ? QByteArray("real") : QByteArray()), 0});
        return out;
    });
    ASSERT_TRUE(peer.Bound());
    for (int i = 0; i < 3; ++i) {
        QString answer;
        ASSERT_EQ(Query(QStringLiteral("MSTA?"), &answer), kLinkDone);
        EXPECT_EQ(answer, QStringLiteral("real"));
    }
    const auto unasked = ethernetDroppedDatagrams().unasked;
    const auto late = ethernetDroppedDatagrams().late;
    const int next = commContext().bytUdpSequence;
    QList<QByteArray> forged;
    for (const int ahead : {1, 2})
        forged << Reply((next + ahead - 1) % 255 + 1, "0", 0, "forged");
    Socket& socket = *fkt_FormatGetWinsock();
    const qsizetype waiting = socket.BytesReceived();
    peer.SendToLastSender(forged);
    const QDeadlineTimer deadline(30000);
    while (socket.BytesReceived() < waiting + forged[0].size() + forged[1].size() && !deadline.hasExpired())
        socket.AwaitDatagramsToRead(5);
    ASSERT_EQ(socket.BytesReceived(), waiting + forged[0].size() + forged[1].size());
    commContext().lngAnswerTimeout = 300;  // the acknowledgement that does not come
    EXPECT_EQ(Command(QStringLiteral("STAN! lost")), kLinkTimeout);
    EXPECT_EQ(ethernetDroppedDatagrams().unasked - unasked, 2);
    EXPECT_EQ(ethernetDroppedDatagrams().late - late, 0);
    deviceList().slot(1) = DeviceSlot();
}

TEST_F(EthernetLinkTest, PollsWaitingAsideGiveEachAnswerAsItCameWhateverChangedBetweenThem)
{
    // A station of the test's own answers each poll by a script: the same text again, another one, a
    // doubled answer, a reply of another request before its own, a late answer, a lost one; between
    // the polls its serial number (and so its key), the scrambling setting, the trace and the
    // station's address change. Every poll gives the text the station answered, read with the key
    // of the moment: whether the station answers only once the program's events run, or at once
    // from a thread of its own (its answers wait at the socket before the program looks: a poll that
    // waits aside takes an answer that came at once without the general answer collection).
    for (const bool ownThread : {false, true}) {
        SCOPED_TRACE(ownThread ? "the station in a thread of its own" : "the station in the test's thread");
        linkTransport().forgetQueriesAside();
        resetCommunicationTrace();
        const quint16 p = FreePortPair(QStringLiteral("127.0.0.3"));
        ASSERT_NE(p, 0);
        appSettings().lngIpPort = p;
        appSettings().sngTimeoutFactor = 1.0f;
        deviceList().slot(0).strIpAddress = QStringLiteral("127.0.0.3");
        deviceList().slot(0).strSerialNo = kSerial;
        enum class Way { Plain, Doubled, OtherFirst, Late, LostOnce };
        struct Step {
            QByteArray text;
            Way way;
        };
        // What the station's script reads, set by the test between the polls.
        std::mutex lock;
        QString serial = kSerial;
        Step step{"0", Way::Plain};
        int requestsOfStep = 0;
        QList<QByteArray> commandsRead;
        ScriptedStation station(QStringLiteral("127.0.0.3"), p, ownThread, [&](const QByteArray& request) {
            const std::lock_guard guard(lock);
            QList<QPair<QByteArray, int>> out;
            ++requestsOfStep;
            const bool scrambled = request.size() > 1 && request.at(1) == '1';
            const qsizetype from = request.indexOf(',', request.indexOf(',') + 1) + 1;
            QByteArray command = request.mid(from, request.size() - from - 2);
            const ScramblerKey key = ScramblerKeyFor(serial);
            if (scrambled)
                UnscrambleBytes(command, key);
            commandsRead << command;
            if (step.way == Way::LostOnce && requestsOfStep == 1)
                return out;
            QByteArray text = step.text;
            if (scrambled)
                ScrambleBytes(text, key);
            const int sequence = SequenceOf(request);
            QByteArray reply("\x02");
            reply.append(scrambled ? "1," : "0,").append(QByteArray::number(sequence)).append(",0,0,").append(text).append('\x03');
            reply.append(static_cast<char>(BlockCheckOfBytes(reply)));
            if (step.way == Way::OtherFirst)
                out.append({Reply(sequence == 1 ? 255 : sequence - 1, "0", 0, "other"), 0});
            out.append({reply, step.way == Way::Late ? 30 : 0});
            if (step.way == Way::Doubled)
                out.append({reply, 0});
            return out;
        });
        ASSERT_TRUE(station.Bound());
        auto poll = [&](const Step& s) {
            {
                const std::lock_guard guard(lock);
                step = s;
                requestsOfStep = 0;
            }
            QString answer;
            const LinkQueryAside aside;
            QString q = QStringLiteral("MSTA?");
            int16_t result = fkt_SerialSendQuery(0, q, answer, 0);
            const QDeadlineTimer deadline(30000);
            while (result == kLinkAnswerAwaited && !deadline.hasExpired()) {
                QTest::qWait(1);
                result = linkTransport().resumeQuery(0, answer);
            }
            EXPECT_EQ(result, 1);
            EXPECT_EQ(commContext().intLastErrorNo, 0);
            const std::lock_guard guard(lock);
            EXPECT_FALSE(commandsRead.isEmpty() || commandsRead.back() != "MSTA?") << commandsRead.back().toStdString();
            return answer;
        };
        const auto setSerial = [&](const QString& number) {
            const std::lock_guard guard(lock);
            serial = number;
            deviceList().slot(0).strSerialNo = number;
        };
        for (const int scramble : {0, 1, 0}) {
            SCOPED_TRACE(testing::Message() << "scrambled " << scramble);
            appSettings().bytEncryptIpCommands = scramble;
            EXPECT_EQ(poll({"0", Way::Plain}), QStringLiteral("0"));
            EXPECT_EQ(poll({"0", Way::Plain}), QStringLiteral("0"));
            EXPECT_EQ(poll({"2", Way::Plain}), QStringLiteral("2"));
            EXPECT_EQ(poll({"0", Way::Doubled}), QStringLiteral("0"));
            EXPECT_EQ(poll({"2", Way::OtherFirst}), QStringLiteral("2"));
            EXPECT_EQ(poll({"0", Way::Late}), QStringLiteral("0"));
            EXPECT_EQ(poll({"12", Way::LostOnce}), QStringLiteral("12"));
            {
                const std::lock_guard guard(lock);
                EXPECT_EQ(requestsOfStep, 2);
            }
            // Another serial number: another key, at the next poll.
            setSerial(QStringLiteral("20249999"));
            EXPECT_EQ(poll({"0", Way::Plain}), QStringLiteral("0"));
            EXPECT_EQ(poll({"2,x", Way::Plain}), QStringLiteral("2,x"));
            setSerial(kSerial);
            EXPECT_EQ(poll({"2,x", Way::Plain}), QStringLiteral("2,x"));
            // The trace on, then off again.
            communicationTrace().bytTraceOn = 1;
            EXPECT_EQ(poll({"0", Way::Plain}), QStringLiteral("0"));
            EXPECT_EQ(poll({"0", Way::Doubled}), QStringLiteral("0"));
            communicationTrace().bytTraceOn = 0;
            EXPECT_EQ(poll({"0", Way::Plain}), QStringLiteral("0"));
        }
        resetCommunicationTrace();
        // Another address between polls: the simulator's station answers there, this station no more.
        const int heard = station.Received();
        appSettings().lngIpPort = port;
        deviceList().slot(0).strIpAddress = QStringLiteral("127.000.000.002");
        const QString simulated = poll({"0", Way::Plain});
        EXPECT_FALSE(simulated.isEmpty());
        EXPECT_EQ(station.Received(), heard);
        appSettings().lngIpPort = p;
        deviceList().slot(0).strIpAddress = QStringLiteral("127.0.0.3");
        EXPECT_EQ(poll({"2", Way::Plain}), QStringLiteral("2"));
        EXPECT_EQ(station.Received(), heard + 1);
        // Whatever came twice, late or for another request was dropped as it came, or with the
        // exchange it came to; nothing waits.
        EXPECT_TRUE(commContext().arrRxBytes.isEmpty());
    }
}

// A forger on the wire sends, for every request it sees, datagrams from the station's own address
// and port with the numbers one, two and five after it and the one before, holding values that fit
// the query. The station's own answer comes at once or 50 ms late (then the first requests of a
// query are asked again before it comes, and the forged datagrams meet queries that await the
// answers of several requests). Every exchange takes the station's own answer, none of the forged
// datagrams costs it that answer, and the station is named once in the messages for them.
TEST_F(EthernetLinkTest, AForgerSendingTheNumbersNextToEveryRequestFromTheStationsAddressGetsNothingTaken)
{
    linkTransport().forgetQueriesAside();
    const quint16 p = OwnStationsOn3And4();
    ASSERT_NE(p, 0);
    appSettings().sngTimeoutFactor = 1.0f;
    commContext().intReportTimeouts = 0;
    std::atomic<int> lateMs{0};
    std::atomic<int> forged{0};
    ScriptedStation station(QStringLiteral("127.0.0.3"), p, true, [&](const QByteArray& request) {
        const int seq = SequenceOf(request);
        const bool query = request.contains('?');
        QList<QPair<QByteArray, int>> out;
        for (const int ahead : {1, 2, 5, -1}) {
            const int number = (seq - 1 + ahead + 255) % 255 + 1;
            out.append({query ? Reply(number, "0", 0, "2") : Reply(number, "0", 0, {}), 0});
            ++forged;
        }
        out.append({query ? Reply(seq, "0", 0, "1") : Reply(seq, "0", 0, {}), lateMs.load()});
        return out;
    });
    ASSERT_TRUE(station.Bound());
    struct Exchange {
        const char* name;
        std::function<int16_t(QString*)> run;
        const char* answer;
    };
    const Exchange exchanges[] = {
        {"a query", [&](QString* a) { return Query(QStringLiteral("PRNR?"), a); }, "1"},
        {"a query that waits aside", [&](QString* a) { return QueryAside(0, QStringLiteral("PRNR?"), a); }, "1"},
        {"a poll's short way",
         [&](QString* a) {
             const LinkPollWait poll;
             return QueryAside(0, QStringLiteral("MSTA?"), a);
         },
         "1"},
        {"an acknowledgement", [&](QString*) { return Command(QStringLiteral("STAN! x")); }, ""},
    };
    for (const int late : {0, 50}) {
        lateMs = late;
        for (int round = 0; round < 10; ++round) {
            for (const Exchange& x : exchanges) {
                SCOPED_TRACE(testing::Message() << x.name << ", the answer " << late << " ms late, round " << round);
                QString answer;
                EXPECT_EQ(x.run(&answer), kLinkDone);
                EXPECT_EQ(answer, QString::fromLatin1(x.answer));
            }
        }
    }
    EXPECT_GT(ethernetDroppedDatagrams().unasked + ethernetDroppedDatagrams().late, 0);
    EXPECT_EQ(UnaskedNamings(), 1);
    EXPECT_TRUE(commContext().arrRxBytes.isEmpty());
    deviceList().slot(1) = DeviceSlot();
}

// The stations still send answers to requests of a run that has ended (killed, or ended as usual):
// a station keeps back the answers of the run before and lets them go just before it answers a
// request of the new run, the one with the request's own number first. No answer of the run before
// is taken by the new one.
TEST_F(EthernetLinkTest, ANewRunNeverTakesTheAnswersTheStationsStillSendToTheRunBefore)
{
    const quint16 p = OwnStationsOn3And4();
    ASSERT_NE(p, 0);
    for (const bool killed : {true, false}) {
        SCOPED_TRACE(killed ? "the run before killed" : "the run before ended");
        StartNewRun();
        commContext().intReportTimeouts = 0;
        std::mutex lock;
        bool keeping = true;
        QMap<int, QByteArray> kept;  // by number: the answers of the run before
        int next = 0;
        ScriptedStation station(QStringLiteral("127.0.0.3"), p, true, [&](const QByteArray& request) {
            const std::lock_guard guard(lock);
            const int seq = SequenceOf(request);
            QList<QPair<QByteArray, int>> out;
            if (keeping) {
                kept.insert(seq, Reply(seq, "0", 0, "2"));  // the program number then
                return out;
            }
            // Again and again: the one with the request's own number, and one of the others in turn.
            if (kept.contains(seq))
                out.append({kept.value(seq), 0});
            if (!kept.isEmpty()) {
                auto it = kept.cbegin();
                std::advance(it, next++ % kept.size());
                out.append({it.value(), 0});
            }
            out.append({Reply(seq, "0", 0, "1"), 0});
            return out;
        });
        ASSERT_TRUE(station.Bound());
        // The run before: its requests' answers never come.
        commContext().lngAnswerTimeout = 20;
        for (int i = 0; i < 30; ++i) {
            QString answer;
            EXPECT_EQ(i % 2 == 0 ? Query(QStringLiteral("PRNR?"), &answer) : QueryAside(0, QStringLiteral("PRNR?"), &answer),
                      kLinkTimeout);
        }
        {
            const std::lock_guard guard(lock);
            ASSERT_GE(kept.size(), 30);
            keeping = false;
        }
        if (!killed)
            linkTransport().forgetQueriesAside();
        StartNewRun();
        commContext().intReportTimeouts = 0;
        // The new run: every request to the station meets answers of the run before.
        for (int i = 0; i < 60; ++i) {
            SCOPED_TRACE(i);
            QString answer;
            EXPECT_EQ(i % 2 == 0 ? Query(QStringLiteral("PRNR?"), &answer) : QueryAside(0, QStringLiteral("PRNR?"), &answer),
                      kLinkDone);
            EXPECT_EQ(answer, QStringLiteral("1")) << "the program number now";
        }
        // The run before's answers carry numbers of the other half: nobody's (a late answer of this
        // run's own, which a loaded machine may make, is no answer of the run before).
        EXPECT_GE(ethernetDroppedDatagrams().unasked, 60);
    }
    deviceList().slot(1) = DeviceSlot();
}

// A station keeps back 70 % of its answers and lets each go only just before it answers a newer
// request with the same number (the worst moment), however long that takes; meanwhile it and
// another station are asked on and on. Every number of the station is held at last: no held number
// goes out again, the station gets no request while it has no number, and no kept answer meets a
// newer request. Then every kept answer comes at once, each twice (an exact copy a moment later):
// the station is asked again once its numbers have rested, and answers as before; the other station
// never noticed.
TEST_F(EthernetLinkTest, AStationWhoseEveryNumberIsHeldIsNeverAskedWithAHeldNumberAndNoKeptAnswerMeetsANewerRequest)
{
    const quint16 p = OwnStationsOn3And4();
    ASSERT_NE(p, 0);
    commContext().intReportTimeouts = 0;
    std::mutex lock;
    QMap<int, QByteArray> kept;  // by number
    int requests = 0;
    ThreadStation keeping(QStringLiteral("127.0.0.3"), p, [&](int seq, const QByteArray&) {
        const std::lock_guard guard(lock);
        QList<QByteArray> out;
        if (kept.contains(seq))
            out << kept.take(seq);  // let go just before the newer request's answer
        if (requests++ % 10 < 7)
            kept.insert(seq, Reply(seq, "0", 0, "kept"));
        else
            out << Reply(seq, "0", 0, "real");
        return out;
    });
    ThreadStation other(QStringLiteral("127.0.0.4"), p, [](int seq, const QByteArray&) {
        return QList<QByteArray>{Reply(seq, "0", 0, "7")};
    });
    ASSERT_TRUE(keeping.Bound());
    ASSERT_TRUE(other.Bound());
    const auto ask = [](int16_t slot, int32_t timeout, QString* answer) {
        commContext().lngAnswerTimeout = timeout;
        QString c = QStringLiteral("MSTA?");
        return fkt_SerialSendQuery(slot, c, *answer, 0);
    };
    // Until far more requests than the station has numbers have been made.
    for (int i = 0; i < 400; ++i) {
        QString answer;
        const int16_t result = ask(0, 20, &answer);
        EXPECT_TRUE(result == kLinkTimeout || (result == kLinkDone && answer == QStringLiteral("real")))
            << result << " " << answer.toStdString();
        EXPECT_EQ(ask(1, 5000, &answer), kLinkDone);
        EXPECT_EQ(answer, QStringLiteral("7"));
    }
    const EthernetStationNumbers* numbers = findEthernetStationNumbers(QStringLiteral("127.0.0.3"), p);
    ASSERT_NE(numbers, nullptr);
    // Every answer the station keeps has its number held by the program. The program may hold more:
    // the last request, which the station's thread takes in its own time, and a number resting after
    // an answer that came late (a loaded machine makes some of the 20 ms waits run out).
    int keptNow = 0;
    {
        const std::lock_guard guard(lock);
        keptNow = static_cast<int>(kept.size());
    }
    EXPECT_EQ(numbers->FreeCount(), 0);
    EXPECT_GE(numbers->HeldCount(), keptNow);
    EXPECT_GT(ethernetDroppedDatagrams().unnumbered, 0);
    const int asked = keeping.Requests();
    {
        QString answer;
        EXPECT_EQ(ask(0, 20, &answer), kLinkTimeout);
    }
    EXPECT_EQ(keeping.Requests(), asked) << "no request without a free number";
    // Every kept answer comes, each twice; from now on the station answers every request.
    QList<QByteArray> storm;
    {
        const std::lock_guard guard(lock);
        for (const QByteArray& d : std::as_const(kept))
            storm << d << d;
        kept.clear();
        requests = 7;  // answered from here on: 7, 8, 9, then 10 % 10 …
    }
    keeping.Send(storm);
    int answered = 0;
    const QDeadlineTimer deadline(120000);
    while (answered < 20 && !deadline.hasExpired()) {
        {
            const std::lock_guard guard(lock);
            requests = 7;
        }
        QString answer;
        const int16_t result = ask(0, 200, &answer);
        ASSERT_TRUE(result == kLinkTimeout || (result == kLinkDone && answer == QStringLiteral("real")))
            << result << " " << answer.toStdString();
        answered += result == kLinkDone ? 1 : 0;
        EXPECT_EQ(ask(1, 5000, &answer), kLinkDone);
        EXPECT_EQ(answer, QStringLiteral("7"));
    }
    EXPECT_EQ(answered, 20);
    deviceList().slot(1) = DeviceSlot();
}

// Before each answer a datagram from the station's own address and port with the request's own
// number arrives whose text cannot be the answer: a text where a number must stand (the program
// number). The station's own answer follows at once or 30 ms later. Every kind
// of query takes the station's answer: the text is forgotten, and the wait goes on while the
// query's time lasts.
TEST_F(EthernetLinkTest, ATextWhereANumberMustStandIsNoAnswerAndTheWaitGoesOnForTheStationsOwn)
{
    linkTransport().forgetQueriesAside();
    const quint16 p = OwnStationsOn3And4();
    ASSERT_NE(p, 0);
    appSettings().sngTimeoutFactor = 1.0f;
    commContext().intReportTimeouts = 0;
    std::atomic<int> lateMs{0};
    ScriptedStation station(QStringLiteral("127.0.0.3"), p, true, [&](const QByteArray& request) {
        const int seq = SequenceOf(request);
        return QList<QPair<QByteArray, int>>{{Reply(seq, "0", 0, "FORGED"), 0}, {Reply(seq, "0", 0, "1"), lateMs.load()}};
    });
    ASSERT_TRUE(station.Bound());
    struct Exchange {
        const char* name;
        std::function<int16_t(QString*)> run;
    };
    const Exchange exchanges[] = {
        {"a query", [&](QString* a) { return Query(QStringLiteral("PRNR?"), a); }},
        {"a query that waits aside", [&](QString* a) { return QueryAside(0, QStringLiteral("PRNR?"), a); }},
        {"a query the short way",
         [&](QString* a) {
             const LinkPollWait poll;
             return QueryAside(0, QStringLiteral("PRNR?"), a);
         }},
    };
    for (const int late : {0, 30}) {
        lateMs = late;
        for (int round = 0; round < 5; ++round) {
            for (const Exchange& x : exchanges) {
                SCOPED_TRACE(testing::Message() << x.name << ", the answer " << late << " ms late, round " << round);
                QString answer;
                EXPECT_EQ(x.run(&answer), kLinkDone);
                EXPECT_EQ(answer, QStringLiteral("1"));
            }
        }
    }
    EXPECT_GE(ethernetDroppedDatagrams().unfit, 30);
    EXPECT_TRUE(commContext().arrRxBytes.isEmpty());
    deviceList().slot(1) = DeviceSlot();
}
