// The PLC line with instruments on Ethernet: a PLC client on the program's TCP server drives the
// simulator's UDP stations over loopback, and the ready-mode reset releases their reservations.
#include "InstrumentSimulator.h"
#include "PlcClient.h"
#include "common/TestSupport.h"

#include "devices/modReservation.h"
#include "link/CommContext.h"
#include "link/EthernetLine.h"
#include "link/MeasModeControl.h"
#include "link/modEthernetLink.h"
#include "link/modLinkResults.h"
#include "link/modSerialCommand.h"
#include "link/modSerialPort.h"
#include "link/modSerialReadyMode.h"
#include "link/modSerialSps.h"
#include "link/modSpsServer.h"
#include "link/modStationBackoff.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceGroup.h"
#include "records/DeviceSlot.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modServices.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QUdpSocket>
#include <gtest/gtest.h>

using namespace tormelle;
using sim::FaultKind;
using sim::FaultRule;
using sim::FrameRecord;
using sim::PlcClient;

namespace {

/// How long the test waits for what must come (a PLC's reply, a connection); it ends as soon as it has come.
constexpr int kWaitMs = 60000;
/// Seconds for a station to answer, also on a heavily loaded machine.
constexpr int kAnswerMs = 5000;
/// A request the station swallows is never answered, however long the wait: a short one.
constexpr int kSwallowedMs = 400;
const char* const kAddresses[] = {"127.0.0.2", "127.0.0.12"};

/// A UDP port free on 127.0.0.1 (where the program binds) and on every station address.
quint16 FreeStationPort()
{
    QStringList addresses;
    for (const char* address : kAddresses)
        addresses << QString::fromLatin1(address);
    return tormelle::test::freeUdpPort(addresses);
}

class SpsEthernet : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetCommContext();
        resetAppSettings();
        resetAppState();
        resetDeviceList();
        resetDeviceGroup();
        resetSpsLinkState();
        resetLinkStationBackoff();
        sub_SystemInitPaths();
        ui = &installRecordingUiServices();
        meas = &installRecordingMeasModeControl();

        const quint16 udpPort = FreeStationPort();
        ASSERT_NE(udpPort, 0);
        AppSettings& s = appSettings();
        s.intPort = -1;
        s.lngIpPort = udpPort;
        s.strBroadcastAddress = QStringLiteral("127.255.255.255");
        s.intTimeoutRetries = 1;
        s.bytEncryptIpCommands = 0;  // plain payloads, so the test can read what the stations got
        // The waits that follow the factor (a PLC command's wait for a held link, the early repeats of a
        // query) as in the shipped settings, so that they hold on a loaded machine.
        s.sngTimeoutFactor = 1.0f;
        s.intSpsPort = -1;
        s.lngSpsTcpPort = 0;  // a free port
        s.strSpsTcpBindAddress = QStringLiteral("127.0.0.1");
        setEthernetLink(CreateEthernetTransport());
        ASSERT_EQ(fkt_SerialInitInterface(kTimingTransfer, kTrue), kLinkDone);
        CommContext& ctx = commContext();
        ctx.lngAnswerTimeout = kAnswerMs;
        ctx.strAdapterIp = QStringLiteral("127.0.0.1");

        DeviceList& devices = deviceList();
        devices.bytCount = 2;
        for (int i = 0; i < 2; ++i) {
            sim::StationConfig config;
            config.serialNumber = QStringLiteral("2024000%1").arg(i + 1);
            config.ipAddress = QString::fromLatin1(kAddresses[i]);
            config.udpPort = udpPort;
            stations[i] = simulator.addUdpStation(config);
            ASSERT_NE(stations[i], nullptr);
            DeviceSlot& slot = devices.slot(i);
            slot.intAddress = static_cast<int16_t>(i + 1);
            slot.strIpAddress = i == 0 ? QStringLiteral("127.000.000.002") : QStringLiteral("127.000.000.012");
            slot.strSerialNo = config.serialNumber;
            slot.strVersion = QStringLiteral("201203");
        }

        ASSERT_EQ(fkt_SerialInitSpsInterface(-1), kLinkDone);
        ASSERT_TRUE(WskSpsPort().isListening());
        QString error;
        ASSERT_TRUE(plc.connectTcp(QStringLiteral("127.0.0.1"), static_cast<quint16>(WskSpsPort().localPort()), kWaitMs,
                                   &error))
            << error.toStdString();
        ASSERT_TRUE(WaitUntil([] { return WskSpsPort().isConnected(); }));
    }
    void TearDown() override
    {
        plc.close();
        resetWskSpsPort();
        resetWinsocks();
        resetCommContext();
        resetSpsLinkState();
        resetLinkStationBackoff();
        setMeasModeControl(nullptr);
        setUiServices(nullptr);
    }
    static bool WaitUntil(const std::function<bool()>& done, int ms = kWaitMs)
    {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        return done();
    }
    QByteArray Ask(const QByteArray& command)
    {
        plc.send(command);
        return plc.waitForLine(kWaitMs);
    }
    /// The requests a station received, in order.
    QList<QByteArray> Requests(int station)
    {
        QList<QByteArray> out;
        for (const QByteArray& datagram :
             simulator.frames().frames(FrameRecord::Received, QStringLiteral("udp"), stations[station]->config().serialNumber)) {
            // STX, flag, comma, sequence, comma, command, ETX, block check.
            const qsizetype start = datagram.indexOf(',', 3) + 1;
            out << datagram.mid(start, datagram.size() - start - 2);
        }
        return out;
    }

    RecordingUiServices* ui = nullptr;
    RecordingMeasModeControl* meas = nullptr;
    sim::InstrumentSimulator simulator;
    sim::InstrumentStation* stations[2] = {};
    PlcClient plc;
};

TEST_F(SpsEthernet, StationsAreNamedByTheLastPartOfTheirAddress)
{
    const struct {
        const char* command;
        const char* reply;
    } cases[] = {
        {"SP1 2 Part_A", ":1"}, {"SP1 12 Part_B", ":1"}, {"GP1 2", ":1 Part_A"}, {"GP1 012", ":1 Part_B"},
        {"GP1 7", ":0"},        {"GP1 127", ":0"},       {"SN 12 41", ":1"},     {"GN 12", ":1 41"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Ask(c.command), QByteArray(c.reply)) << c.command;
    EXPECT_EQ(deviceList().slot(0).strSerialP1, QStringLiteral("Part_A"));
    EXPECT_EQ(deviceList().slot(1).strSerialP1, QStringLiteral("Part_B"));
}

TEST_F(SpsEthernet, ProgramSelectionAndPassThroughReachTheNamedStation)
{
    EXPECT_EQ(Ask("SP 12 4"), QByteArray(":1"));
    EXPECT_EQ(Ask("GP 12"), QByteArray(":1 4"));
    EXPECT_EQ(Ask("SO 12 PRNR?"), QByteArray(":1 4"));
    EXPECT_EQ(Ask("SO 2 UPDA! 0"), QByteArray(":1"));
    EXPECT_EQ(Ask("SO 2 UPDA?"), QByteArray(":1 0"));
    EXPECT_EQ(Ask("SP 2 8"), QByteArray(":0"));
    EXPECT_EQ(Ask("SP 3 1"), QByteArray(":0"));
    EXPECT_EQ(stations[0]->parameter("UPDA"), QByteArray("0"));
    EXPECT_EQ(Requests(1), (QList<QByteArray>{"PRNR! 4", "PRNR?", "PRNR?"}));
    EXPECT_EQ(Requests(0), (QList<QByteArray>{"UPDA! 0", "UPDA?"})) << "nothing is sent for an out-of-range program";
}

TEST_F(SpsEthernet, EchoDialectReachesTheStationToo)
{
    appSettings().bytSpsMode = 1;
    EXPECT_EQ(Ask("SP 12 5"), QByteArray("1 <SP 12 5>"));
    EXPECT_EQ(Ask("GP 12"), QByteArray("1 5 <GP 12>"));
    EXPECT_EQ(Ask("GP 7"), QByteArray("0 <GP 7>"));
}

TEST_F(SpsEthernet, StationThatDoesNotAnswerGivesZeroAndNoBox)
{
    stations[0]->faults().add(FaultRule(FaultKind::NoAnswer, "PRNR"));
    commContext().lngAnswerTimeout = kSwallowedMs;
    const int16_t reportTimeouts = commContext().intReportTimeouts;
    const int16_t multiAnswerOk = commContext().intMultiAnswerOk;
    EXPECT_EQ(Ask("GP 2"), QByteArray(":0"));
    EXPECT_EQ(Ask("SP 2 1"), QByteArray(":0"));
    EXPECT_TRUE(ui->boxes.isEmpty());
    EXPECT_EQ(commContext().intReportTimeouts, reportTimeouts) << "the flags in force before the command are back";
    EXPECT_EQ(commContext().intMultiAnswerOk, multiAnswerOk);
    EXPECT_EQ(Ask("GM"), QByteArray(":1 -1"));
}

// The PLC's exchanges with a station hold every other exchange while they wait (measurement mode's
// polls among them): with a station known silent they wait as briefly as its poll, and what they find
// moves its pause, in both dialects. Its answers come later than a poll waits and sooner than the
// answer time-out: known to answer, it is waited for as ever.
TEST_F(SpsEthernet, AStationKnownSilentHoldsThePlcsExchangesNoLongerThanItsPoll)
{
    FaultRule late(FaultKind::Late);
    late.delayMs = 1500;  // beyond a poll's short wait, within the answer time-out
    stations[0]->faults().add(late);
    const struct {
        const char* command;
        const char* silentReply;    ///< known silent
        const char* answeredReply;  ///< not known silent
        bool echo;
    } cases[] = {
        {"GP 2", ":0", ":1 1", false},
        {"SP 2 1", ":0", ":1", false},
        {"SO 2 PRNR?", ":0", ":1 1", false},
        {"SO 2 UPDA! 0", ":0", ":1", false},
        {"GP 2", "0 <GP 2>", "1 1 <GP 2>", true},
        {"SP 2 0", "0 <SP 2 0>", "1 <SP 2 0>", true},
    };
    for (const auto& c : cases) {
        appSettings().bytSpsMode = c.echo ? 1 : 0;
        // Known silent: nothing heard from it since the link state began.
        resetLinkStationBackoff();
        LinkStationFailed(0);
        ASSERT_TRUE(WaitUntil([] { return !LinkStationResting(0); })) << c.command;
        ASSERT_TRUE(LinkStationSilent(0));
        EXPECT_EQ(Ask(c.command), QByteArray(c.silentReply)) << c.command << ": its late answer was waited for";
        EXPECT_TRUE(LinkStationResting(0)) << c.command << ": its pause goes on";
        // Its late answer is dropped when it comes; known to answer, it is waited for.
        LinkStationAnswered(0);
        EXPECT_EQ(Ask(c.command), QByteArray(c.answeredReply)) << c.command;
        EXPECT_FALSE(LinkStationSilent(0)) << c.command;
    }
}

TEST_F(SpsEthernet, CommandArrivingDuringAnExchangeWaitsUntilTheLinkIsFree)
{
    FaultRule late(FaultKind::Late, "MSTA?");
    late.delayMs = 300;
    stations[0]->faults().add(late);
    stations[1]->execute("PRNR! 6");
    plc.send("GP 12");
    // The PLC's command arrives while this exchange waits for its late answer.
    int16_t slot = 0;
    QString answer;
    EXPECT_EQ(fkt_SerialSendQuery(slot, QStringLiteral("MSTA?"), answer, kTrue), kLinkDone);
    EXPECT_FALSE(answer.isEmpty());
    EXPECT_TRUE(Requests(1).isEmpty()) << "the PLC's query did not enter the link during the wait";
    EXPECT_EQ(plc.waitForLine(kWaitMs), QByteArray(":1 6"));
    EXPECT_EQ(Requests(1), QList<QByteArray>{"PRNR?"});
}

TEST_F(SpsEthernet, AReplyGoesOnlyToTheConnectionWhoseCommandItAnswers)
{
    FaultRule late(FaultKind::Late, "PRNR?");
    late.delayMs = 600;
    stations[1]->faults().add(late);
    stations[0]->execute("PRNR! 2");
    stations[1]->execute("PRNR! 1");
    const tormelle::test::LogCapture log("tormelle.plc");
    // While the first PLC's query waits for its late answer (once the station has the query), a second
    // PLC connects and asks too.
    PlcClient second;
    bool secondConnected = false;
    bool connecting = false;
    const QString waitingStation = stations[1]->config().serialNumber;
    simulator.frames().onAppend = [&](const FrameRecord& record) {
        if (connecting || record.direction != FrameRecord::Received || record.station != waitingStation)
            return;
        connecting = true;
        QTimer::singleShot(0, [&] {
            QString error;
            secondConnected = second.connectTcp(QStringLiteral("127.0.0.1"),
                                                static_cast<quint16>(WskSpsPort().localPort()), kWaitMs, &error);
            second.send("GP 2");
        });
    };
    plc.send("GP 12");
    EXPECT_EQ(second.waitForLine(kWaitMs), QByteArray(":1 2")) << "not the first PLC's late \":1 1\"";
    simulator.frames().onAppend = nullptr;
    ASSERT_TRUE(secondConnected);
    // The first PLC's query did run (asked again while its answer was late).
    const QList<QByteArray> asked = Requests(1);
    EXPECT_FALSE(asked.isEmpty());
    EXPECT_EQ(asked.count("PRNR?"), asked.size());
    EXPECT_TRUE(second.takeLines().isEmpty());
    EXPECT_FALSE(plc.received().contains(":1")) << "the replaced connection gets nothing";
    EXPECT_TRUE(log.contains(QStringLiteral("1 reply line(s) dropped"))) << log.lines().join('\n').toStdString();
    second.send("GM");
    EXPECT_EQ(second.waitForLine(kWaitMs), QByteArray(":1 -1"));
}

TEST_F(SpsEthernet, ReadyModeResetReleasesTheReservationOfEveryStation)
{
    for (int16_t i = 0; i < 2; ++i) {
        stations[i]->execute("RDYM! 1");
        ASSERT_EQ(fkt_CommReserveDevice(i, kReserve, kTrue), kLinkDone);
        ASSERT_TRUE(deviceList().slot(i).blnReserved);
        ASSERT_FALSE(stations[i]->masterHost().isEmpty());
    }
    sub_SerialSetReadyModeAll({{0, true}, {1, true}});
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(stations[i]->readyMode()) << i;
        EXPECT_EQ(stations[i]->parameter("MEFR"), QByteArray("1")) << i;
        EXPECT_TRUE(stations[i]->masterHost().isEmpty()) << i;
        EXPECT_FALSE(deviceList().slot(i).blnReserved) << i;
        EXPECT_EQ(Requests(i).last(), QByteArray("MAST! 0")) << i;
    }
    EXPECT_TRUE(ui->boxes.isEmpty());
    // The PLC's instrument commands work again afterwards.
    EXPECT_EQ(Ask("SP 2 3"), QByteArray(":1"));
}

// The end of measurement mode switches every station out of ready mode, pass after pass for up to
// twenty seconds while any does not confirm: a station known silent is asked as briefly as its poll,
// so that silent stations hold the end (and the PLC's commands waiting for it) no longer than brief
// waits each. Its answers come later than that and sooner than the answer time-out (and the release
// of its reservation's wait for its acknowledgement).
TEST_F(SpsEthernet, ReadyModeResetAsksAStationKnownSilentAsBrieflyAsItsPoll)
{
    for (int16_t i = 0; i < 2; ++i) {
        stations[i]->execute("RDYM! 1");
        ASSERT_EQ(fkt_CommReserveDevice(i, kReserve, kTrue), kLinkDone);
    }
    FaultRule late(FaultKind::Late);
    late.delayMs = 800;  // beyond a poll's short wait, within the release's wait for its acknowledgement
    stations[0]->faults().add(late);
    LinkStationFailed(0);
    std::vector<int16_t> left;
    {
        const UnattendedScope unattended;
        left = sub_SerialSetReadyModeAll({{0, true}, {1, true}});
    }
    EXPECT_EQ(left, std::vector<int16_t>{0}) << "its late answers were waited for";
    EXPECT_TRUE(LinkStationSilent(0));
    EXPECT_TRUE(deviceList().slot(0).blnReserved) << "its late acknowledgement of the release was waited for";
    EXPECT_FALSE(stations[1]->readyMode());
    EXPECT_FALSE(deviceList().slot(1).blnReserved);
    EXPECT_TRUE(ui->boxes.isEmpty());
}

TEST_F(SpsEthernet, ReadyModeResetReleasesNothingOnAStationThatWasNotReserved)
{
    stations[0]->execute("RDYM! 1");
    sub_SerialSetReadyModeAll({{0, true}});
    EXPECT_FALSE(stations[0]->readyMode());
    EXPECT_FALSE(Requests(0).contains(QByteArray("MAST! 0")));
}

}  // namespace
