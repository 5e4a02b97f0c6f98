// Reservation of Ethernet instruments over a scripted Ethernet transport, with the program's clock
// under the test's control.

#include "DeviceTestSupport.h"

#include "devices/DeviceListView.h"
#include "devices/modReservation.h"
#include "link/CommContext.h"
#include "link/EthernetLine.h"
#include "link/modLinkResults.h"
#include "link/modSerialCommand.h"
#include "link/modSerialSps.h"
#include "records/AppSettings.h"
#include "toolbox/clsTimevalue.h"
#include "toolbox/modText.h"

#include <functional>

using namespace tormelle;
using namespace tormelle::test;

namespace {

// An Ethernet transport that records every request and answers from a script.
class ScriptedEthernet : public EthernetLink {
public:
    int16_t prepareInterface() override { return kLinkDone; }
    int16_t sendString(int16_t, const QString& command) override
    {
        // The request is recorded before the hook runs, so when the hook itself triggers traffic,
        // the outer request still stands first in the list.
        requests << command;
        if (duringSend)
            duringSend(command);
        // Only the "MAST!" result can be scripted at the sending side. "BUID?" and "INFO?" are
        // accepted here, and a failing "BUID?" comes about through buidResult when the answer is
        // read.
        if (command.startsWith(QLatin1String("MAST!")))
            return mastResult;
        return kLinkDone;
    }
    int16_t readString(int16_t, QString& answer) override
    {
        // The same text is handed out whatever was asked before, and also together with a failure
        // result. A test that wants a timeout without text has to empty buidAnswer itself.
        answer = buidAnswer;
        return buidResult;
    }

    QStringList requests;
    QString buidAnswer = QStringLiteral("4720,12345678,Press,C0A80105,C0A80114");
    int16_t buidResult = kLinkDone;
    int16_t mastResult = kLinkDone;
    // Runs inside sendString, so a test can look at the program's state or call back into it while
    // an exchange is under way.
    std::function<void(const QString&)> duringSend;
};

// Milliseconds since midnight, the unit the program's clock works in. Clock(10, 0, 4) gives (36000
// + 4) * 1000 = 36004000.
int32_t Clock(int h, int m, int s, int ms = 0) { return ((h * 60 + m) * 60 + s) * 1000 + ms; }

}  // namespace

class Reservation : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        auto link = std::make_unique<ScriptedEthernet>();
        // The plain pointer has to be taken before the move. The link layer owns the transport
        // from then on, so net may be used only until TearDown sets the link to null.
        net = link.get();
        setEthernetLink(std::move(link));
        // A port of -1 selects Ethernet here; with port 0 a reservation is answered without
        // traffic, as the first test shows.
        appSettings().intPort = -1;
        appSettings().intEthernetReservationTime = 10;
        now = Clock(10, 0, 0);
        clsTimevalue::setNowProvider([this] { return now; });
        // The address is padded with zeros on purpose: the shared-address test adds a second
        // station written as 192.168.1.20.
        AddStation(1, QStringLiteral("12345678"), QStringLiteral("Press"), QStringLiteral("192.168.001.020"));
        deviceList().slot(0).strVersion = QStringLiteral("201203");
    }
    void TearDown() override
    {
        // The provider reads a member of this fixture, so it must be removed before the fixture is
        // destroyed.
        clsTimevalue::setNowProvider({});
        setEthernetLink(nullptr);
        DeviceTest::TearDown();
    }
    // Requests since the last call.
    QStringList Sent()
    {
        QStringList out = net->requests;
        net->requests.clear();
        return out;
    }

    ScriptedEthernet* net = nullptr;
    int32_t now = 0;
};

TEST_F(Reservation, SerialPortOrNegativeSlotIsDoneAtOnceWithoutTraffic)
{
    appSettings().intPort = 0;
    EXPECT_EQ(fkt_CommReserveDevice(0, kReserve, -1), 1);
    appSettings().intPort = -1;
    EXPECT_EQ(fkt_CommReserveDevice(-1, kReserve, -1), 1);
    EXPECT_TRUE(Sent().isEmpty());
    EXPECT_TRUE(ui->statusTexts.isEmpty());
}

TEST_F(Reservation, ReservingAsksBuidThenSendsTheHoldingTime)
{
    EXPECT_EQ(fkt_CommReserveDevice(0, kReserve, -1), 1);
    // The holding time goes out in tenths of a second, so the 10 s of SetUp become 100. "BUID?"
    // has to come first because "MAST!" is sent only if it succeeds.
    EXPECT_EQ(Sent(), (QStringList{QStringLiteral("BUID?"), QStringLiteral("MAST! 100")}));
    EXPECT_TRUE(deviceList().slot(0).blnReserved);
    // The expiry is kept in whole seconds since midnight, unlike the clock's milliseconds:
    // 10:00:00 is 36000, plus the 10 s of holding time.
    EXPECT_EQ(deviceList().slot(0).lngReservationExpiry, 36000 + 10);
    EXPECT_EQ(commContext().strMasterHostIp, QStringLiteral("C0A80105"));
    EXPECT_EQ(ui->statusTexts.last(), TextWith(7270, TextWith(7262, QStringLiteral("1"))));

    // For a slot that is already reserved the second call still asks "BUID?", but it does not send
    // "MAST!" again; prolonging is left to the refresh.
    EXPECT_EQ(fkt_CommReserveDevice(0, kReserve, -1), 1);
    EXPECT_EQ(Sent(), (QStringList{QStringLiteral("BUID?")}));
}

TEST_F(Reservation, HoldingTimeFollowsTheSetting)
{
    appSettings().intEthernetReservationTime = 25;
    fkt_CommReserveDevice(0, kReserve, 0);
    EXPECT_EQ(Sent().last(), QStringLiteral("MAST! 250"));
}

TEST_F(Reservation, ReleasingSendsMastZeroOnlyForAReservedSlot)
{
    // Releasing a slot that was not reserved counts as done: the result is 1 and the status text
    // is still written, but nothing goes over the link.
    EXPECT_EQ(fkt_CommReserveDevice(0, kRelease, -1), 1);
    EXPECT_TRUE(Sent().isEmpty());
    EXPECT_EQ(ui->statusTexts.last(), TextWith(7270, Text(7263)));
    fkt_CommReserveDevice(0, kReserve, -1);
    Sent();
    EXPECT_EQ(fkt_CommReserveDevice(0, kRelease, -1), 1);
    EXPECT_EQ(Sent(), (QStringList{QStringLiteral("MAST! 0")}));
    EXPECT_FALSE(deviceList().slot(0).blnReserved);
}

TEST_F(Reservation, FailedBuidSendsNoMastAndGivesItsResult)
{
    net->buidResult = kLinkTimeout;
    net->buidAnswer.clear();
    EXPECT_EQ(fkt_CommReserveDevice(0, kReserve, -1), kLinkTimeout);
    EXPECT_EQ(Sent(), (QStringList{QStringLiteral("BUID?")}));
    EXPECT_FALSE(deviceList().slot(0).blnReserved);
    EXPECT_TRUE(commContext().strMasterHostIp.isEmpty());
    EXPECT_EQ(ui->statusTexts.last(), TextWith(7270, Text(7263)));
}

TEST_F(Reservation, RefusedMastLeavesTheSlotUnreserved)
{
    // "BUID?" still succeeds here, so this failure comes from the second step, and the slot must
    // not be marked before the station has accepted "MAST!".
    net->mastResult = kLinkProtocolError;
    EXPECT_EQ(fkt_CommReserveDevice(0, kReserve, -1), kLinkProtocolError);
    EXPECT_FALSE(deviceList().slot(0).blnReserved);
}

TEST_F(Reservation, ReportSwitchesHoldForTheExchangeAndComeBack)
{
    CommContext& ctx = commContext();
    ctx.intReportTimeouts = 0;
    ctx.intMultiAnswerOk = 1;
    QList<int16_t> seen;
    // Each request adds two values, so the first two entries of the list belong to the first
    // request of the call.
    net->duringSend = [&](const QString&) { seen << ctx.intReportTimeouts << ctx.intMultiAnswerOk; };
    fkt_CommReserveDevice(0, kReserve, -1);
    // With -1 as the last argument, timeouts are reported and answers of several instruments are
    // not accepted during the exchange; afterwards the caller's 0 and 1 are back.
    EXPECT_EQ(seen.mid(0, 2), (QList<int16_t>{-1, 0}));
    EXPECT_EQ(ctx.intReportTimeouts, 0);
    EXPECT_EQ(ctx.intMultiAnswerOk, 1);
    seen.clear();
    fkt_CommReserveDevice(0, kRelease, 0);
    // With 0 as the last argument the caller's switches stay as they are during the exchange.
    EXPECT_EQ(seen.mid(0, 2), (QList<int16_t>{0, 1}));
}

TEST_F(Reservation, RenewalComesOnceAThirdOfTheHoldingTimeHasPassed)
{
    fkt_CommReserveDevice(0, kReserve, -1);
    Sent();
    // The main window's timer ticks every 2 s; a third of 10 s is 3.333 s.
    for (int tick : {2000, 3333}) {
        // A third of 10000 ms is 3333.3 ms, so 3333 is the last whole millisecond at which no
        // renewal may go out.
        now = Clock(10, 0, 0) + tick;
        // The result is 1 also when nothing was due; 0 is kept for a tick that found the link
        // busy.
        EXPECT_EQ(fkt_CommRefreshReservations(), 1);
        EXPECT_TRUE(Sent().isEmpty()) << tick;
    }
    now = Clock(10, 0, 4);
    EXPECT_EQ(fkt_CommIsReservationDue(0), -1);
    EXPECT_EQ(fkt_CommRefreshReservations(), 1);
    EXPECT_EQ(Sent(), (QStringList{QStringLiteral("MAST! 100")}));
    // The period counts from the renewal at 10:00:04. Two seconds later nothing is due, while at
    // 10:00:08 four seconds have passed and the next one goes out.
    now = Clock(10, 0, 6);
    fkt_CommRefreshReservations();
    EXPECT_TRUE(Sent().isEmpty());
    now = Clock(10, 0, 8);
    fkt_CommRefreshReservations();
    EXPECT_EQ(Sent(), (QStringList{QStringLiteral("MAST! 100")}));
}

TEST_F(Reservation, OtherRequestsDoNotPostponeTheRenewal)
{
    fkt_CommReserveDevice(0, kReserve, -1);
    Sent();
    now = Clock(10, 0, 3);
    fkt_CommReserveDevice(0, kReserve, -1);  // only "BUID?"
    EXPECT_EQ(Sent(), (QStringList{QStringLiteral("BUID?")}));
    // Had the "BUID?" at 10:00:03 restarted the period, only one second would have passed now and
    // no renewal would follow.
    now = Clock(10, 0, 4);
    fkt_CommRefreshReservations();
    EXPECT_EQ(Sent(), (QStringList{QStringLiteral("MAST! 100")}));
}

TEST_F(Reservation, UnreservedSlotsAreNeverRenewed)
{
    now = Clock(11, 0, 0);
    EXPECT_EQ(fkt_CommIsReservationDue(0), 0);
    fkt_CommRefreshReservations();
    EXPECT_TRUE(Sent().isEmpty());
}

TEST_F(Reservation, RenewalWaitsWhileAnotherExchangeRuns)
{
    fkt_CommReserveDevice(0, kReserve, -1);
    Sent();
    now = Clock(10, 0, 4);
    commContext().intTransferActive = -1;
    EXPECT_EQ(fkt_CommRefreshReservations(), 0);
    EXPECT_TRUE(Sent().isEmpty());
    commContext().intTransferActive = 0;
    // The blocked tick must leave the renewal due, so that the first tick after the exchange sends
    // it.
    now = Clock(10, 0, 6);
    EXPECT_EQ(fkt_CommRefreshReservations(), 1);
    EXPECT_EQ(Sent(), (QStringList{QStringLiteral("MAST! 100")}));
}

TEST_F(Reservation, TimerTickInsideAnExchangeSendsNothing)
{
    fkt_CommReserveDevice(0, kReserve, -1);
    Sent();
    now = Clock(10, 0, 4);
    // A start value that the refresh does not return in these tests, so the later comparison with
    // 0 also proves that the inner tick ran.
    int16_t inner = 99;
    // The link lets events run while it waits; the tick that comes then finds the exchange running.
    net->duringSend = [&](const QString& command) {
        if (command == QLatin1String("INFO?"))
            inner = fkt_CommRefreshReservations();
    };
    QString answer;
    // The flag is cleared beforehand so that the query itself, and not a leftover of the setup, is
    // what holds the tick back.
    commContext().intTransferActive = 0;
    fkt_SerialSendQuery(0, QStringLiteral("INFO?"), answer, -1);
    EXPECT_EQ(inner, 0);
    EXPECT_EQ(Sent(), (QStringList{QStringLiteral("INFO?")}));
}

TEST_F(Reservation, ReleaseWhileAnExchangeRunsKeepsTheReservation)
{
    fkt_CommReserveDevice(0, kReserve, -1);
    Sent();
    commContext().intTransferActive = -1;
    // The station has not been told anything, so the slot has to stay marked as reserved; -1 tells
    // the caller that the release did not take place.
    EXPECT_EQ(fkt_CommReleaseReservation(0), -1);
    EXPECT_TRUE(deviceList().slot(0).blnReserved);
    EXPECT_TRUE(Sent().isEmpty());
}

TEST_F(Reservation, RenewalAcrossMidnightStaysOnTime)
{
    // The clock starts again at 0 two seconds after this. A plain difference at 00:00:02 would be
    // 2000 - 86398000, far below zero, though 4 s have really passed.
    now = Clock(23, 59, 58);
    fkt_CommReserveDevice(0, kReserve, -1);
    Sent();
    now = Clock(0, 0, 0);
    fkt_CommRefreshReservations();
    EXPECT_TRUE(Sent().isEmpty());
    now = Clock(0, 0, 2);
    fkt_CommRefreshReservations();
    EXPECT_EQ(Sent(), (QStringList{QStringLiteral("MAST! 100")}));
}

TEST_F(Reservation, DownloadActionReservesRunsTheBackupAndReleases)
{
    deviceListView().intSelected = 0;
    QList<int16_t> backedUp;
    deviceTransferActions().startDownload = [&](int16_t slot) {
        backedUp << slot;
        EXPECT_TRUE(deviceList().slot(slot).blnReserved);
        // The transfer's window waits for the user: no PLC command waits for it (the transfer holds
        // the link for its own exchanges).
        EXPECT_FALSE(fkt_SpsLinkInUse());
        return int16_t(1);
    };
    fkt_CommDownloadSelectedDevice();
    // The actions are global and the lambda refers to the local list backedUp, so they are emptied
    // before the test ends.
    deviceTransferActions() = {};
    EXPECT_FALSE(fkt_SpsLinkInUse());
    EXPECT_EQ(backedUp, (QList<int16_t>{0}));
    EXPECT_EQ(Sent(), (QStringList{QStringLiteral("BUID?"), QStringLiteral("MAST! 100"), QStringLiteral("MAST! 0")}));
    // The controls are locked once before the transfer and released once after it.
    EXPECT_EQ(ui->controlsEnabled, (QList<bool>{false, true}));
}

TEST_F(Reservation, ParameterizeKeepsTheReservationWhileTheSettingsDialogIsOpen)
{
    deviceListView().intSelected = 0;
    // A result of 1 means the dialog is open: the reservation is kept and the controls stay
    // locked. The 0 further down makes the action release the station and unlock the controls at
    // once.
    deviceTransferActions().openDeviceSettings = [](int16_t) { return int16_t(1); };
    fkt_CommParameterizeSelectedDevice();
    EXPECT_EQ(Sent(), (QStringList{QStringLiteral("BUID?"), QStringLiteral("MAST! 100")}));
    EXPECT_EQ(ui->controlsEnabled, (QList<bool>{false}));
    deviceTransferActions().openDeviceSettings = [](int16_t) { return int16_t(0); };
    // The first run left the slot reserved. Without this reset the second run would send "BUID?"
    // but no "MAST! 100".
    deviceList().slot(0).blnReserved = false;
    ui->controlsEnabled.clear();
    fkt_CommParameterizeSelectedDevice();
    deviceTransferActions() = {};
    EXPECT_EQ(Sent(), (QStringList{QStringLiteral("BUID?"), QStringLiteral("MAST! 100"), QStringLiteral("MAST! 0")}));
    EXPECT_EQ(ui->controlsEnabled, (QList<bool>{false, true}));
}

TEST_F(Reservation, ActionsStopAtSharedAddressesOrWithoutSelection)
{
    deviceListView().intSelected = -1;  // the user took the mark away
    fkt_CommUploadSelectedDevice();
    EXPECT_TRUE(Sent().isEmpty());
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].caption, Text(7301));
    AddStation(2, QStringLiteral("2"), {}, QStringLiteral("192.168.1.20"));
    deviceListView().intSelected = 0;
    fkt_CommUploadSelectedDevice();
    EXPECT_TRUE(Sent().isEmpty());
    EXPECT_EQ(ui->boxes.last().caption, Text(2411));
}
