// The serial link against the instrument simulator over a real pseudo-terminal: the bytes on the line,
// the handshakes, the block answers and the firmware gate as a peer sees them.

#include "InstrumentSimulator.h"
#include "LinkTestSupport.h"

#include "link/CommContext.h"
#include "link/EthernetLine.h"
#include "link/modLinkResults.h"
#include "link/modSerialCommand.h"
#include "link/modSerialPort.h"
#include "link/modSerialRead.h"
#include "link/modSerialSend.h"
#include "link/modSerialTrace.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceSlot.h"
#include "records/MeasCycleData.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tormelle;
using namespace tormelle::sim;
using namespace tormelle::test;

namespace {

// The control characters as plain char, so that they can be mixed with text in a QByteArray and
// counted there.
const char kStxC = 2, kEtxC = 3, kEotC = 4, kEnqC = 5, kAckC = 6, kNakC = 21;

QByteArray B(std::initializer_list<char> bytes) { return QByteArray(bytes.begin(), static_cast<qsizetype>(bytes.size())); }

// Each test gets its own simulator and a freshly reset link state. The PC side and the simulated
// station are set up separately, so a test can make them differ, as the firmware gate test does.
class SerialOnSimulator : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetLinkState();
        intTextOffset() = kTextOffsetEnglish;
        ui = &installRecordingUiServices();
        QString error;
        // A failed ASSERT in SetUp keeps the test body from running, so no test goes on without a
        // line.
        ASSERT_TRUE(sim.openSerialBus(&error)) << error.toStdString();
        // The pseudo-terminal's name is known only once the bus is open. intPort 0 then selects
        // this entry.
        appSettings().arrComPorts[0] = sim.serialPortName();
        appSettings().intPort = 0;
    }

    void TearDown() override
    {
        // Runs while sim still exists, so the link state is reset before the simulated line goes
        // away with the fixture.
        resetCommContext();
        setUiServices(nullptr);
    }

    /// A station on the bus and the same station in slot 0 of the device table; the port opened.
    InstrumentStation* AddStation(int address, bool blockCheck, int selection = 12, const char* version = "201203")
    {
        StationConfig config;
        config.busAddress = address;
        config.blockCheck = blockCheck;
        config.version = QString::fromLatin1(version);
        // The same selection value goes into the station and into the slot below, as both ends
        // must agree on the handshake. 12 gives fast selection, 9 a separate one.
        config.torm[2] = selection;
        InstrumentStation* station = sim.addSerialStation(config);
        DeviceList& devices = deviceList();
        devices.bytCount = 1;
        DeviceSlot& slot = devices.slot(0);
        slot.intAddress = static_cast<int16_t>(address);
        slot.strSerialNo = config.serialNumber;
        slot.strVersion = config.version;
        slot.intTormP3 = static_cast<int16_t>(selection);
        // Must match the station's setting: with the check on at one end only, the two would
        // disagree about the byte after ETX.
        appSettings().intBlockcheck = blockCheck ? 1 : 0;
        // The slot and the settings have to be filled before this call. EXPECT is used because
        // ASSERT cannot stand in a function that returns a value.
        EXPECT_EQ(fkt_SerialInitInterface(0, -1), kLinkDone);
        // Seconds for the station to answer, also on a heavily loaded machine.
        commContext().lngAnswerTimeout = 5000;
        // Set after the port has been opened, so that these values stand.
        commContext().lngSelectTimeout = 5000;
        return station;
    }

    /// What the simulator received and sent, once it has read what is still on the line.
    QByteArray Received()
    {
        Settle();
        return sim.frames().joined(FrameRecord::Received, QStringLiteral("serial"));
    }
    QByteArray Sent()
    {
        Settle();
        return sim.frames().joined(FrameRecord::Sent, QStringLiteral("serial"));
    }
    static void Settle()
    {
        // Runs the event loop for 150 ms where a plain sleep would block it, so that Qt objects of
        // this thread can go on handling bytes that arrive.
        QEventLoop loop;
        QTimer::singleShot(150, &loop, &QEventLoop::quit);
        loop.exec();
    }

    InstrumentSimulator sim;
    RecordingUiServices* ui = nullptr;
};

}  // namespace

TEST_F(SerialOnSimulator, FastSelectionPutsEotAddressFrameAndBlockCheckOnTheLine)
{
    AddStation(5, true);
    fkt_SerialSendString(0, QStringLiteral("abc"));
    // Compared as a beginning because the closing EOTs depend on whether the station accepts
    // "abc", which does not matter here.
    const QByteArray expected = B({kEotC}) + "05SR" + B({kStxC}) + "abc" + B({kEtxC, '\xE3'});
    EXPECT_TRUE(Received().startsWith(expected)) << Received().toHex().toStdString();
}

TEST_F(SerialOnSimulator, AComPortGivenAnotherDeviceIsOpenedOnItAtTheNextStart)
{
    // The port is open on one line; then the settings give its COM number another device, as
    // the settings dialog does while the port stays open, and the next start must use that one.
    InstrumentSimulator earlier;
    QString error;
    ASSERT_TRUE(earlier.openSerialBus(&error)) << error.toStdString();
    // Replaces the line that SetUp entered, so the port is first opened on the earlier simulator.
    appSettings().arrComPorts[0] = earlier.serialPortName();
    ASSERT_EQ(fkt_SerialInitInterface(0, -1), kLinkDone);
    appSettings().arrComPorts[0] = sim.serialPortName();

    // Initialises the interface again under the same COM number, which now names the other line.
    AddStation(5, true);
    EXPECT_EQ(fkt_SerialSendString(0, QStringLiteral("PRNR! 1")), kLinkDone);
    EXPECT_TRUE(Received().contains("PRNR! 1"));
    // Received() above has just run the event loop, so a request sent to the wrong line would have
    // had time to show up here.
    EXPECT_TRUE(earlier.frames().joined(FrameRecord::Received, QStringLiteral("serial")).isEmpty());
}

TEST_F(SerialOnSimulator, SeparateSelectionWaitsForTheStationsAck)
{
    AddStation(5, false, 9);
    ASSERT_EQ(commContext().intSeparateSelection, -1);
    EXPECT_EQ(fkt_SerialSendString(0, QStringLiteral("PRNR! 1")), kLinkDone);
    // After the ENQ the frame begins with STX and carries no second address.
    const QByteArray expected = B({kEotC}) + "05SR" + B({kEnqC, kStxC}) + "PRNR! 1" + B({kEtxC, kEotC});
    EXPECT_EQ(Received(), expected);
    EXPECT_TRUE(Sent().startsWith(B({kAckC, kAckC})));  // selection accepted, then the request
}

TEST_F(SerialOnSimulator, AcceptedRequestIsEndedWithOneEot)
{
    AddStation(5, true);
    EXPECT_EQ(fkt_SerialSendString(0, QStringLiteral("PRNR! 1")), kLinkDone);
    const QByteArray received = Received();
    ASSERT_GE(received.size(), 3);
    EXPECT_EQ(received[received.size() - 3], kEtxC);  // ETX, block check, EOT
    EXPECT_EQ(received.right(1), B({kEotC}));
    // The block check byte cannot be mistaken for an EOT: for "PRNR! 1" with its ETX it is 0xAD.
    EXPECT_EQ(received.count(kEotC), 2);  // one before the frame, one after the ACK
    EXPECT_EQ(Sent(), B({kAckC}));
}

TEST_F(SerialOnSimulator, NakToMallGivesZeroAndLastError125WithTwoEots)
{
    InstrumentStation* station = AddStation(5, false);
    station->faults().add(FaultRule(FaultKind::Refuse, "MALL?"));
    EXPECT_EQ(fkt_SerialSendString(0, QStringLiteral("MALL?")), 0);
    EXPECT_EQ(commContext().intLastErrorNo, 125);
    EXPECT_TRUE(ui->boxes.isEmpty());
    // No block check byte stands after ETX here, and without a box there is no further EOT from
    // the reporter.
    EXPECT_TRUE(Received().endsWith(QByteArray("MALL?") + B({kEtxC, kEotC, kEotC})));
    EXPECT_EQ(Sent(), B({kNakC}));
}

TEST_F(SerialOnSimulator, OtherNakGivesMinus7AndReport300OrMinus1WithoutABox)
{
    InstrumentStation* station = AddStation(5, false);
    station->faults().add(FaultRule(FaultKind::Refuse, "PRNR!"));
    EXPECT_EQ(fkt_SerialSendString(0, QStringLiteral("PRNR! 1")), kLinkProtocolError);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(ui->boxes[0].text.endsWith(QStringLiteral(": 300")));
    EXPECT_EQ(commContext().intLastErrorNo, 101);

    ui->boxes.clear();
    // The fault rule still holds for the second send, so the same refusal now gives -1 and stays
    // silent.
    commContext().intMultiAnswerOk = -1;
    EXPECT_EQ(fkt_SerialSendString(0, QStringLiteral("PRNR! 1")), kLinkFailed);
    EXPECT_TRUE(ui->boxes.isEmpty());
}

TEST_F(SerialOnSimulator, AnswerInSeveralBlocksIsJoinedAndAcknowledgedBlockByBlock)
{
    InstrumentStation* station = AddStation(5, true);
    station->config().serialBlockSize = 8;
    QString answer;
    EXPECT_EQ(fkt_SerialSendQuery(0, QStringLiteral("INFO?"), answer, -1), kLinkDone);
    EXPECT_EQ(answer, QStringLiteral("201203,10000001,01.01.2024"));
    // 26 characters in blocks of 8: four blocks, four ACKs from the PC after the polling.
    const QByteArray received = Received();
    // Everything before the polling belongs to the request; from here on just the read's own bytes
    // are left.
    const qsizetype poll = received.indexOf("05PO");
    ASSERT_GE(poll, 0);
    EXPECT_EQ(received.mid(poll), QByteArray("05PO") + B({kEnqC, kAckC, kAckC, kAckC, kAckC}));
    EXPECT_TRUE(Sent().endsWith(B({kEotC})));
}

TEST_F(SerialOnSimulator, LongAnswerArrivesAsOneCommaList)
{
    // The finished cycle gives the station a curve to send.
    AddStation(5, true)->finishCycle();
    QString answer;
    ASSERT_EQ(fkt_SerialSendQuery(0, QStringLiteral("KURV?"), answer, -1), kLinkDone);
    // 500 points as X,Y pairs, sent in line-feed-ended blocks of 64 values.
    const QStringList values = answer.split(QLatin1Char(','));
    EXPECT_EQ(values.size(), 1000);
    // An empty entry would mean a comma too many, either at the end or where two blocks meet.
    EXPECT_FALSE(values.contains(QString()));
    EXPECT_FALSE(answer.contains(QLatin1Char('\n')));
}

TEST_F(SerialOnSimulator, CurveAttributesComeFromTheKrvaAnswer)
{
    AddStation(5, true)->finishCycle();
    // Cleared first, so that the values checked below must come from the answer.
    resetMeasCycleData();
    EXPECT_EQ(fkt_SerialReadCurveAttributes(0), kLinkDone);
    const MeasCycleData& cycle = measCycleData();
    EXPECT_EQ(cycle.strUnitX, QStringLiteral("mm"));
    EXPECT_EQ(cycle.strUnitY, QStringLiteral("kN"));
    EXPECT_FLOAT_EQ(cycle.sngKx, 0.01f);
    EXPECT_FLOAT_EQ(cycle.sngKy, 0.01f);
    EXPECT_EQ(cycle.intPointCount, 500);
    EXPECT_EQ(cycle.bytMeasOver, 0);
}

TEST_F(SerialOnSimulator, WrongBlockCheckGivesMinus6AndLastError207)
{
    InstrumentStation* station = AddStation(5, true);
    station->faults().add(FaultRule(FaultKind::WrongBlockCheck, "INFO?"));
    QString answer;
    EXPECT_EQ(fkt_SerialSendQuery(0, QStringLiteral("INFO?"), answer, -1), kLinkBlockCheckError);
    EXPECT_EQ(commContext().intLastErrorNo, 207);
    const QByteArray received = Received();
    // Looks at the bytes from the polling onward: the PC ends the exchange without asking for the
    // block again.
    EXPECT_FALSE(received.mid(received.indexOf("05PO")).contains(kNakC));
}

TEST_F(SerialOnSimulator, MissingAnswerGivesMinus11AndLastError203)
{
    InstrumentStation* station = AddStation(5, false);
    station->faults().add(FaultRule(FaultKind::AnswerMissing, "INFO?"));
    // The command is taken within the fixture's time; the answer that never comes is waited for briefly.
    QObject watch;
    // The wait is shortened only when the station has run the command, so the request's ACK keeps
    // the full 5000. watch is the connection's context, which ends the connection with the test.
    QObject::connect(station, &InstrumentStation::commandExecuted, &watch, [] { commContext().lngAnswerTimeout = 400; });
    QString answer;
    EXPECT_EQ(fkt_SerialSendQuery(0, QStringLiteral("INFO?"), answer, -1), kLinkTimeout);
    EXPECT_EQ(commContext().intLastErrorNo, 203);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_TRUE(ui->boxes[0].text.endsWith(QStringLiteral(": 231")));
}

TEST_F(SerialOnSimulator, FirmwareGate)
{
    struct Case { const char* version; const char* command; bool sent; };
    // An unknown version holds EIZA? back. 200305 lets the plain KURX? through but not the form
    // with a range, which 200402 does allow.
    const Case cases[] = {
        {"", "EIZA?", false},
        {"200305", "KURX?", true},
        {"200305", "KURX? 1,100", false},
        {"200402", "KURX? 1,100", true},
    };
    AddStation(5, false)->finishCycle();
    for (const Case& c : cases) {
        // Changes only the PC's record of the version; the gate goes by this slot and not by what
        // the station itself reports.
        deviceList().slot(0).strVersion = QString::fromLatin1(c.version);
        sim.frames().clear();
        QString answer = QStringLiteral("old");
        // A command that is held back still counts as done, so callers can tell it only by the
        // empty answer.
        EXPECT_EQ(fkt_SerialSendQuery(0, QString::fromLatin1(c.command), answer, -1), kLinkDone) << c.command;
        // With ETX appended the whole command must match: "KURX?" and ETX are not found in "KURX?
        // 1,100".
        EXPECT_EQ(Received().contains(QByteArray(c.command) + kEtxC), c.sent) << c.version << " " << c.command;
        if (!c.sent) {
            EXPECT_TRUE(answer.isEmpty());
        }
    }
}
