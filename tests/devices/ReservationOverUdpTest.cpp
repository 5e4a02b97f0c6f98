// Reservation of an Ethernet instrument end to end: the program's UDP command layer against a
// simulated station on a loopback address, with the program's clock moved on by the test.

#include "DeviceTestSupport.h"
#include "InstrumentSimulator.h"
#include "common/TestSupport.h"

#include "devices/modReservation.h"
#include "link/CommContext.h"
#include "link/EthernetLine.h"
#include "link/modEthernetLink.h"
#include "link/modSerialCommand.h"
#include "records/AppSettings.h"
#include "toolbox/clsTimevalue.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTime>
#include <QTimer>
#include <QUdpSocket>

using namespace tormelle;
using namespace tormelle::test;
using sim::FaultKind;
using sim::FaultRule;
using sim::FrameRecord;

namespace {

const QString kStationIp = QStringLiteral("127.0.0.2");
const QString kSerial = QStringLiteral("20240001");

/// A port free on 127.0.0.1 (where the program binds) and on the station's address.
quint16 FreePortPair(const QString& stationAddress) { return tormelle::test::freeUdpPort({stationAddress}); }

}  // namespace

class ReservationOverUdp : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        const quint16 port = FreePortPair(kStationIp);
        ASSERT_NE(port, 0);
        sim::StationConfig config;
        config.serialNumber = kSerial;
        config.ipAddress = kStationIp;
        config.udpPort = port;
        station = simulator.addUdpStation(config);
        ASSERT_NE(station, nullptr);

        AppSettings& s = appSettings();
        s.intPort = -1;
        s.lngIpPort = port;
        s.strBroadcastAddress = QStringLiteral("127.255.255.255");
        s.intTimeoutRetries = 1;
        s.bytEncryptIpCommands = 0;  // the frame record shows the commands in clear
        // The waits that follow the factor (the brief wait for a renewal's acknowledgement, the early
        // repeats of a query) and the answer time as in the shipped settings: they hold on a loaded machine.
        s.sngTimeoutFactor = 1.0f;
        s.intEthernetReservationTime = 10;
        CommContext& ctx = commContext();
        ctx.lngAnswerTimeout = 5000;
        ctx.strAdapterIp = QStringLiteral("127.0.0.1");
        ctx.intReportTimeouts = -1;
        AddStation(1, kSerial, QStringLiteral("Press"), kStationIp);
        deviceList().slot(0).strVersion = QStringLiteral("201203");
        setEthernetLink(CreateEthernetTransport());
        // The program's clock runs on in real time from where the test last set it.
        clockSetTo = QTime::currentTime().msecsSinceStartOfDay();
        sinceSet.start();
        clsTimevalue::setNowProvider([this] {
            return static_cast<int32_t>((clockSetTo + sinceSet.elapsed()) % clsTimevalue::kMsPerDay);
        });
    }
    void TearDown() override
    {
        clsTimevalue::setNowProvider({});
        setEthernetLink(nullptr);
        resetWinsocks();
        DeviceTest::TearDown();
    }
    /// Sets the program's clock to `ms` after the station's last renewal: what is due then does not
    /// depend on how long the exchanges before took.
    void AfterTheRenewal(int64_t ms)
    {
        clockSetTo = deviceList().slot(0).lngReservationRenewed + ms;
        sinceSet.start();
    }
    // Commands the station received since the last call, in order (request datagrams in clear).
    QStringList Received()
    {
        const QList<QByteArray> frames = simulator.frames().frames(FrameRecord::Received, QStringLiteral("udp"));
        const QStringList out = test::requestCommands(frames, seen);
        seen = frames.size();
        return out;
    }

    sim::InstrumentSimulator simulator;
    sim::InstrumentStation* station = nullptr;
    int64_t clockSetTo = 0;
    QElapsedTimer sinceSet;
    qsizetype seen = 0;
};

TEST_F(ReservationOverUdp, ReserveRenewAndReleaseReachTheStation)
{
    ASSERT_EQ(fkt_CommReserveDevice(0, kReserve, -1), 1);
    EXPECT_EQ(Received(), (QStringList{QStringLiteral("BUID?"), QStringLiteral("MAST! 100")}));
    EXPECT_TRUE(deviceList().slot(0).blnReserved);
    EXPECT_EQ(station->masterHost(), QStringLiteral("127.0.0.1"));

    // Nothing is due before a third of the ten seconds has passed.
    AfterTheRenewal(2000);
    EXPECT_EQ(fkt_CommRefreshReservations(), 1);
    EXPECT_TRUE(Received().isEmpty());
    AfterTheRenewal(3500);
    EXPECT_EQ(fkt_CommRefreshReservations(), 1);
    EXPECT_EQ(Received(), QStringList{QStringLiteral("MAST! 100")});
    // Renewed: the next one is due a third of the holding time later, well before it runs out.
    AfterTheRenewal(1500);
    fkt_CommRefreshReservations();
    EXPECT_TRUE(Received().isEmpty());

    ASSERT_EQ(fkt_CommReserveDevice(0, kRelease, -1), 1);
    EXPECT_EQ(Received(), QStringList{QStringLiteral("MAST! 0")});
    EXPECT_FALSE(deviceList().slot(0).blnReserved);
    EXPECT_TRUE(station->masterHost().isEmpty());
    EXPECT_TRUE(ui->boxes.isEmpty());
}

TEST_F(ReservationOverUdp, TickDuringAnotherExchangeSendsNothingAndTheNextTickRenews)
{
    ASSERT_EQ(fkt_CommReserveDevice(0, kReserve, -1), 1);
    Received();
    // Every answer to "RDYM?" comes late, the repeats' too.
    FaultRule late(FaultKind::Late, "RDYM?");
    late.delayMs = 300;
    station->faults().add(late);

    // The main window's tick fires while the query waits for its answer, with the renewal due.
    AfterTheRenewal(4000);
    int ticks = 0;
    int16_t tickResult = 99;
    QTimer tick;
    tick.setInterval(50);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ++ticks;
        tickResult = fkt_CommRefreshReservations();
    });
    tick.start();
    QString answer;
    EXPECT_EQ(fkt_SerialSendQuery(0, QStringLiteral("RDYM?"), answer, 0), 1);
    tick.stop();
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(tickResult, 0);
    const QStringList asked = Received();
    EXPECT_EQ(asked.count(QStringLiteral("RDYM?")), asked.size()) << asked.join(QLatin1Char(' ')).toStdString();
    station->faults().clear();

    EXPECT_EQ(fkt_CommRefreshReservations(), 1);
    EXPECT_EQ(Received(), QStringList{QStringLiteral("MAST! 100")});
}

TEST_F(ReservationOverUdp, InstrumentHeldByAnotherMasterStaysUnreserved)
{
    // Another PC holds the instrument.
    QUdpSocket other;
    ASSERT_TRUE(other.bind(QHostAddress(QStringLiteral("127.0.0.9")), 0));
    other.writeDatagram(sim::udpRequestDatagram("MAST! 100", 1, false), QHostAddress(kStationIp),
                        static_cast<quint16>(appSettings().lngIpPort));
    QDeadlineTimer deadline(60000);  // ends as soon as the station has taken the other PC
    while (station->masterHost().isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_EQ(station->masterHost(), QStringLiteral("127.0.0.9"));
    Received();

    commContext().intReportTimeouts = 0;
    EXPECT_NE(fkt_CommReserveDevice(0, kReserve, 0), 1);
    EXPECT_EQ(Received(), (QStringList{QStringLiteral("BUID?"), QStringLiteral("MAST! 100")}));
    EXPECT_FALSE(deviceList().slot(0).blnReserved);
    EXPECT_EQ(station->masterHost(), QStringLiteral("127.0.0.9"));
}

TEST_F(ReservationOverUdp, ARenewalWhoseAnswerWasLostAsksWhoHoldsTheInstrumentBeforeItAsksAgain)
{
    ASSERT_EQ(fkt_CommReserveDevice(0, kReserve, -1), 1);
    struct Case { const char* name; FaultKind kind; QStringList sent; };
    const Case cases[] = {
        {"answer lost: held by this PC", FaultKind::LoseDatagram, {QStringLiteral("MAST! 100"), QStringLiteral("BUID?")}},
        {"request lost: asked again", FaultKind::NoAnswer,
         {QStringLiteral("MAST! 100"), QStringLiteral("BUID?"), QStringLiteral("MAST! 100")}},
    };
    for (const Case& c : cases) {
        // The reservation has run out meanwhile: only a renewal that arrives holds the instrument.
        station->execute("MAST! 0", QStringLiteral("127.0.0.1"));
        FaultRule once(c.kind, "MAST!");
        once.count = 1;
        station->faults().add(once);
        Received();
        EXPECT_EQ(fkt_CommRenewReservation(0), 1) << c.name;
        EXPECT_EQ(Received(), c.sent) << c.name;
        EXPECT_EQ(station->masterHost(), QStringLiteral("127.0.0.1")) << c.name;
        station->faults().clear();
    }
}
