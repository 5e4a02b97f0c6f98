// The serial bus as the program's raw end of the line sees it.

#include "InstrumentSimulator.h"
#include "SimTestSupport.h"

#include <QSerialPort>

#include <gtest/gtest.h>

using namespace tormelle::sim;
using namespace tormelle::sim::test;

namespace {

// Arrays of one byte, so that control bytes can be joined with text and compared with what was
// read.
const QByteArray kEotB(1, kEot);
const QByteArray kAckB(1, kAck);
const QByteArray kNakB(1, kNak);

// Builds the frame here rather than through the bus, with the check taken over STX to ETX. It
// carries no address: a fast selection needs "01SR" or the like in front, a separate one sends it
// as it is.
QByteArray requestFrame(const QByteArray& command, bool withCheck = true)
{
    QByteArray f = QByteArray(1, kStx) + command + QByteArray(1, kEtx);
    if (withCheck)
        f += static_cast<char>(blockCheck(f));
    return f;
}

// One simulator with one station and a raw client on its port. The order in the constructor
// matters: the port name exists only after the bus is open, and the client needs that name.
struct Bus {
    InstrumentSimulator sim;
    InstrumentStation* station = nullptr;
    RawPtyClient client;

    explicit Bus(StationConfig config = {}, int baud = 9600, int dataBits = 8, char parity = 'N', int stopBits = 1,
                 bool checked = true)
    {
        // Overrides whatever the given config says about the block check; tests choose it through
        // the last argument.
        config.blockCheck = checked;
        QString error;
        // EXPECT rather than ASSERT, because GoogleTest's fatal assertions return from the
        // function and cannot be used in a constructor.
        EXPECT_TRUE(sim.openSerialBus(&error)) << qPrintable(error);
        station = sim.addSerialStation(config);
        EXPECT_TRUE(client.open(sim.serialPortName(), baud, dataBits, parity, stopBits));
    }
};

}  // namespace

TEST(SimSerial, InfoQueryIsAcknowledgedAndPolledAnswerCarriesIdentity)
{
    StationConfig config;
    config.busAddress = 5;
    config.serialNumber = QStringLiteral("12345678");
    config.version = QStringLiteral("201203");
    Bus bus(config);
    bool ack = false;
    const QByteArray answer = bus.client.query(5, "INFO?", true, &ack);
    EXPECT_TRUE(ack);
    // The first two fields are the version and serial number set above; the third is the station's
    // own default.
    EXPECT_EQ(answer, QByteArray("201203,12345678,01.01.2024"));
}

TEST(SimSerial, RecordHoldsTheExactBytesOfTheExchange)
{
    StationConfig config;
    config.busAddress = 7;
    config.serialNumber = QStringLiteral("12345678");
    Bus bus(config);
    bool ack = false;
    bus.client.query(7, "STAN?", true, &ack);
    ASSERT_TRUE(ack);
    // Expected order from the program: EOT, the request, EOT, the poll, and then at least one more
    // entry, the ACK for the block. Without that ACK the bus would not send its closing EOT, the
    // third sent frame below.
    const QList<QByteArray> received = bus.sim.frames().frames(FrameRecord::Received, QStringLiteral("serial"));
    const QByteArray request = "07SR" + requestFrame("STAN?");
    ASSERT_GE(received.size(), 5);
    EXPECT_EQ(received[0], kEotB);
    EXPECT_EQ(received[1], request);
    EXPECT_EQ(received[2], kEotB);
    EXPECT_EQ(received[3], QByteArray("07PO\x05"));
    const QList<QByteArray> sent = bus.sim.frames().frames(FrameRecord::Sent, QStringLiteral("serial"));
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0], kAckB);
    EXPECT_EQ(sent[1], requestFrame("Station"));
    EXPECT_EQ(sent[2], kEotB);
}

TEST(SimSerial, SeparateSelectionIsAcknowledgedBeforeTheText)
{
    StationConfig config;
    config.busAddress = 12;
    config.torm[2] = 5;  // understands the separate selection only
    Bus bus(config);
    // The selection ends in ENQ, without a text. The first ACK comes from the selection itself,
    // the second only after the text frame has been checked and carried out, so the two reads
    // cover different steps.
    bus.client.write(kEotB + "12SR\x05");
    EXPECT_EQ(bus.client.readAtLeast(1, 2000), kAckB);
    bus.client.write(requestFrame("RDYM! 1"));
    EXPECT_EQ(bus.client.readAtLeast(1, 2000), kAckB);
    bus.client.write(kEotB);
    EXPECT_TRUE(waitUntil([&] { return bus.station->readyMode(); }, 2000));
}

TEST(SimSerial, SeparateSelectionOnlyStationIgnoresFastSelection)
{
    StationConfig config;
    config.torm[2] = 5;
    Bus bus(config);
    // With torm[2] below 10 the station is not among the targets. The frame is still taken off the
    // line and recorded, but neither ACK nor NAK follows.
    bus.client.write(kEotB + "01SR" + requestFrame("INFO?"));
    EXPECT_TRUE(bus.client.readFor(200).isEmpty());
}

TEST(SimSerial, UnknownCommandIsRefusedWithNak)
{
    Bus bus;
    // The frame is sound and no fault rule is set, so the NAK can come only from the station not
    // knowing the command.
    bus.client.write(kEotB + "01SR" + requestFrame("XYZW?"));
    EXPECT_EQ(bus.client.readAtLeast(1, 2000), kNakB);
}

TEST(SimSerial, WrongBlockCheckOfTheRequestGetsNak)
{
    Bus bus;
    QByteArray frame = requestFrame("INFO?");
    // Changing only the lowest bit leaves the top bit alone, and that is the one by which the bus
    // tells a check byte from the start of a new message. The frame is thus read as complete and
    // fails at the comparison.
    frame.back() = static_cast<char>(static_cast<quint8>(frame.back()) ^ 0x01);
    bus.client.write(kEotB + "01SR" + frame);
    EXPECT_EQ(bus.client.readAtLeast(1, 2000), kNakB);
}

TEST(SimSerial, PollingWithNothingToSendGetsEotAlone)
{
    Bus bus;
    // No request came before, so m_pending has no entry for the station.
    bus.client.write("01PO\x05");
    EXPECT_EQ(bus.client.readAtLeast(1, 2000), kEotB);
}

TEST(SimSerial, SetCommandLeavesNothingToPoll)
{
    Bus bus;
    bool ack = false;
    // An accepted set command stores no blocks, so the poll inside query() meets an EOT and the
    // answer stays empty, while the ACK still reports success.
    const QByteArray answer = bus.client.query(1, "STAN! Press 4", true, &ack);
    EXPECT_TRUE(ack);
    EXPECT_TRUE(answer.isEmpty());
    EXPECT_EQ(bus.station->config().name, QStringLiteral("Press 4"));
}

TEST(SimSerial, AddressChangeOnTheBusIsKeptAlsoOffLoopback)
{
    // No socket moves on the bus: the station keeps whatever address it is given.
    Bus bus;
    const QString serial = bus.station->config().serialNumber;
    bool ack = false;
    // The serial number is padded to ten characters, and the addresses are hexadecimal, two digits
    // per part: C0A8010A is 192, 168, 1, 10. The port is decimal.
    bus.client.query(1, "IPEX! " + serial.toLatin1().leftJustified(10, ' ') + ",C0A8010A,FFFFFF00,C0A80101,8365", true,
                     &ack);
    EXPECT_TRUE(ack);
    EXPECT_EQ(bus.station->config().ipAddress, QStringLiteral("192.168.1.10"));
    EXPECT_EQ(bus.station->config().subnetMask, QStringLiteral("255.255.255.0"));
    EXPECT_EQ(bus.station->config().gateway, QStringLiteral("192.168.1.1"));
    EXPECT_EQ(bus.station->config().udpPort, 8365);
    // Values that are no address or port are still refused.
    bus.client.query(1, "IPEX! " + serial.toLatin1().leftJustified(10, ' ') + ",C0A8010A,FFFFFF00,C0A80101,70000", true,
                     &ack);
    // 70000 is above 65535, the highest port number. The refusal must also leave the earlier port
    // in place.
    EXPECT_FALSE(ack);
    EXPECT_EQ(bus.station->config().udpPort, 8365);
}

// The settings the client opens the line with, and whether a station at 19200 baud, 8E1, should
// answer to them.
struct LineCase {
    int baud;
    int dataBits;
    char parity;
    int stopBits;
    bool answers;
};

class SimSerialLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(SimSerialLine, StationAnswersOnlyAtItsOwnRateAndStopBits)
{
    // A pseudo-terminal always carries 8 data bits without parity: of the data format only the
    // stop bits reach the station.
    StationConfig config;
    config.baudRate = 19200;
    config.dataFormat = 1;  // 8E1
    const LineCase& c = GetParam();
    Bus bus(config, c.baud, c.dataBits, c.parity, c.stopBits);
    bus.client.write(kEotB + "01SR" + requestFrame("INFO?"));
    // Reads for the full time instead of stopping at the first byte, so a surplus reply would show
    // up as well.
    const QByteArray reply = bus.client.readFor(c.answers ? 300 : 200);
    // Both checks are needed: for a line that should stay silent, a NAK would pass this one and is
    // caught by the next.
    EXPECT_EQ(reply == kAckB, c.answers);
    EXPECT_EQ(reply.isEmpty(), !c.answers);
}

// The first case fits although its parity differs from the station's. The second and third have a
// wrong rate, the last the right rate but one stop bit too many.
INSTANTIATE_TEST_SUITE_P(Settings, SimSerialLine,
                         ::testing::Values(LineCase{19200, 8, 'N', 1, true}, LineCase{9600, 8, 'N', 1, false},
                                           LineCase{115200, 8, 'N', 1, false}, LineCase{19200, 8, 'N', 2, false}));

TEST(SimSerial, StationWithoutBlockCheckSendsNone)
{
    Bus bus(StationConfig{}, 9600, 8, 'N', 1, false);
    bool ack = false;
    QList<QByteArray> blocks;
    bus.client.query(1, "INFO?", false, &ack, &blocks);
    ASSERT_TRUE(ack);
    ASSERT_EQ(blocks.size(), 1);
    // With the check switched off the frame stops at ETX, so the last byte of the block is ETX
    // itself.
    EXPECT_EQ(blocks[0].back(), kEtx);
}

TEST(SimSerial, LongAnswerComesInLineFeedEndedBlocks)
{
    StationConfig config;
    config.curvePoints = 100;
    config.longBlockItems = 10;
    config.curveShape = CurveShape::Sine;
    Bus bus(config);
    // The curve queried below comes from a finished cycle, so one is completed first.
    bus.station->finishCycle();
    bool ack = false;
    QList<QByteArray> blocks;
    QByteArray answer = bus.client.query(1, "KURY?", true, &ack, &blocks);
    ASSERT_TRUE(ack);
    ASSERT_GT(blocks.size(), 1);
    // The line feed belongs to the text and stands directly before ETX, in the last block too.
    for (const QByteArray& b : blocks)
        EXPECT_EQ(b.at(b.indexOf(kEtx) - 1), kLf);
    // The program's reading: line feeds become commas, the last comma goes.
    answer.replace('\n', ',');
    // Blocks "a,b" and "c,d", each with its line feed, have become "a,b,c,d,", so exactly one
    // character is too many.
    answer.chop(1);
    EXPECT_EQ(answer, encodeCompressedHex(bus.station->rawY()));
}

TEST(SimSerial, OrdinaryAnswerLongerThanABlockComesInSeveralBlocks)
{
    StationConfig config;
    config.serialBlockSize = 8;
    Bus bus(config);
    bool ack = false;
    QList<QByteArray> blocks;
    const QByteArray answer = bus.client.query(1, "IDEN?", true, &ack, &blocks);
    // The start checked below is already 21 bytes long, which at 8 bytes per block takes at least
    // three blocks.
    EXPECT_GT(blocks.size(), 2);
    EXPECT_TRUE(answer.startsWith("4720,201203,10000001,"));
}

TEST(SimSerialFault, RefusalGivesNak)
{
    Bus bus;
    // The rule is tied to the command text. Since the refusal happens before the command is
    // executed, the NAK does not depend on whether the station knows it.
    bus.station->faults().add(FaultRule{FaultKind::Refuse, "MSTA?"});
    bus.client.write(kEotB + "01SR" + requestFrame("MSTA?"));
    EXPECT_EQ(bus.client.readAtLeast(1, 2000), kNakB);
}

TEST(SimSerialFault, NoAnswerOnlyForTheFirstAttempt)
{
    Bus bus;
    FaultRule rule{FaultKind::NoAnswer, "INFO?"};
    // The rule is used up by the first request, so the same command is acknowledged when repeated.
    rule.count = 1;
    bus.station->faults().add(rule);
    bus.client.write(kEotB + "01SR" + requestFrame("INFO?"));
    EXPECT_TRUE(bus.client.readFor(200).isEmpty());
    bool ack = false;
    bus.client.query(1, "INFO?", true, &ack);
    EXPECT_TRUE(ack);
}

TEST(SimSerialFault, AnswerMissingAcknowledgesButLeavesThePollingUnanswered)
{
    Bus bus;
    bus.station->faults().add(FaultRule(FaultKind::AnswerMissing, "MSTA?"));
    bus.client.write(kEotB + "01SR" + requestFrame("MSTA?"));
    EXPECT_EQ(bus.client.readAtLeast(1, 2000), kAckB);
    // The EOT does not discard the stored answer, as none is being sent yet. The silence therefore
    // comes from the entry marked silent; with no entry the poll would bring an EOT.
    bus.client.write(kEotB + "01PO\x05");
    EXPECT_TRUE(bus.client.readFor(200).isEmpty());
}

TEST(SimSerialFault, WrongBlockCheckSpoilsTheFirstAnswerBlock)
{
    Bus bus;
    bus.station->faults().add(FaultRule{FaultKind::WrongBlockCheck, "INFO?"});
    bool ack = false;
    QList<QByteArray> blocks;
    bus.client.query(1, "INFO?", true, &ack, &blocks);
    ASSERT_EQ(blocks.size(), 1);
    // Recomputes the check over all bytes but the last and expects the last one to differ from it.
    EXPECT_NE(static_cast<quint8>(blocks[0].back()), blockCheck(blocks[0].left(blocks[0].size() - 1)));
}

TEST(SimSerialFault, LostByteLeavesTheAnswerBlockAByteShortWithItsBlockCheckWrong)
{
    Bus bus;
    FaultRule rule{FaultKind::LoseDatagram, "INFO?"};
    rule.count = 1;
    bus.station->faults().add(rule);
    bus.client.write(kEotB + "01SR" + requestFrame("INFO?"));
    EXPECT_EQ(bus.client.readAtLeast(1, 2000), kAckB);
    bus.client.write(kEotB + "01PO\x05");
    // The undamaged frame has 26 bytes of text plus STX, ETX and check, 29 in all. The one at
    // index 14, inside the serial number, goes missing, so 28 arrive with STX still first and the
    // check still last.
    const QByteArray whole = requestFrame("201203,10000001,01.01.2024");
    const QByteArray got = bus.client.readAtLeast(whole.size() - 1, 2000);
    ASSERT_EQ(got.size(), whole.size() - 1);
    EXPECT_EQ(got.front(), kStx);
    EXPECT_NE(static_cast<quint8>(got.back()), blockCheck(got.left(got.size() - 1)));
    // The next request is answered whole.
    bool ack = false;
    EXPECT_EQ(bus.client.query(1, "INFO?", true, &ack), QByteArray("201203,10000001,01.01.2024"));
}

TEST(SimSerialFault, LostByteOfAnAcknowledgementLeavesTheRequestUnacknowledged)
{
    Bus bus;
    // For a set command there is no answer block to damage, so the lost byte is the ACK. The fault
    // acts after the command is executed, which is why the parameter has changed although the
    // program hears nothing.
    bus.station->faults().add(FaultRule{FaultKind::LoseDatagram, "MEFR! 0"});
    bus.client.write(kEotB + "01SR" + requestFrame("MEFR! 0"));
    EXPECT_TRUE(bus.client.readFor(200).isEmpty());
    // Carried out all the same.
    EXPECT_EQ(bus.station->parameter("MEFR"), QByteArray("0"));
}

TEST(SimSerialFault, LateAnswerArrivesAfterItsDelay)
{
    Bus bus;
    FaultRule rule{FaultKind::Late, "INFO?"};
    rule.delayMs = 600;
    bus.station->faults().add(rule);
    bus.client.write(kEotB + "01SR" + requestFrame("INFO?"));
    // Silence well within the 600 ms shows that the ACK itself is held back, not just the polled
    // answer.
    EXPECT_TRUE(bus.client.readFor(100).isEmpty());
    EXPECT_EQ(bus.client.readAtLeast(1, 3000), kAckB);
}

TEST(SimSerial, TwoStationsOnOneBusAnswerTheirOwnAddress)
{
    InstrumentSimulator sim;
    ASSERT_TRUE(sim.openSerialBus());
    StationConfig a;
    a.blockCheck = true;
    a.busAddress = 1;
    a.serialNumber = QStringLiteral("11111111");
    StationConfig b;
    b.blockCheck = true;
    b.busAddress = 2;
    b.serialNumber = QStringLiteral("22222222");
    sim.addSerialStation(a);
    sim.addSerialStation(b);
    RawPtyClient client;
    ASSERT_TRUE(client.open(sim.serialPortName()));
    bool ack = false;
    EXPECT_TRUE(client.query(2, "INFO?", true, &ack).contains("22222222"));
    EXPECT_TRUE(client.query(1, "INFO?", true, &ack).contains("11111111"));
    // Nobody has address 3, so the request must draw no reply from either station.
    client.write(kEotB + "03SR" + requestFrame("INFO?"));
    EXPECT_TRUE(client.readFor(200).isEmpty());
}

TEST(SimSerial, SerialPortOfQtTalksToTheBus)
{
    InstrumentSimulator sim;
    ASSERT_TRUE(sim.openSerialBus());
    sim.addSerialStation(StationConfig{});
    QSerialPort port;
    port.setPortName(sim.serialPortName());
    port.setBaudRate(9600);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    ASSERT_TRUE(port.open(QIODevice::ReadWrite)) << qPrintable(port.errorString());
    QByteArray received;
    QObject::connect(&port, &QSerialPort::readyRead, [&] { received += port.readAll(); });
    port.write(kEotB + "01SR" + requestFrame("INFO?"));
    // Looks for the byte in all that has arrived so far, as the port may deliver the data in
    // pieces.
    EXPECT_TRUE(waitUntil([&] { return received.contains(kAck); }, 2000));
    port.write(kEotB + "01PO\x05");
    // ETX comes behind the text, so once it is there the serial number checked next has arrived
    // completely.
    EXPECT_TRUE(waitUntil([&] { return received.contains(kEtx); }, 2000));
    EXPECT_TRUE(received.contains("10000001"));
}
