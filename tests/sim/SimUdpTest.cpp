// UDP stations as the program's raw socket sees them.

#include "InstrumentSimulator.h"
#include "SimTestSupport.h"

#include <gtest/gtest.h>

using namespace tormelle::sim;
using namespace tormelle::sim::test;

namespace {

// Runs simulated stations inside the test process and talks to them through plain UDP sockets, so
// what is checked is the bytes on the wire. Most tests build a Net, whose constructor starts one
// station, and use ask() to frame a command, send it and collect the datagrams; parseReply() then
// splits a reply into flag, sequence, status, block, text and end mark. State that the wire does
// not show, such as the frame record, withheld replies or the switch-on count, is read straight
// from the simulator. Fault tests add a FaultRule before the query that it is to spoil. The last
// two tests exercise FaultList alone, without sockets.
struct Net {
    InstrumentSimulator sim;
    InstrumentStation* station = nullptr;
    quint16 port = 0;
    RawUdpClient client;

    // Takes the configuration by value because the port is overwritten. A failed start is reported
    // with EXPECT, since gtest's fatal assertions return from the function and cannot be used in a
    // constructor.
    explicit Net(StationConfig config = {})
    {
        config.udpPort = 0;  // a free port, so that tests run side by side
        QString error;
        station = sim.addUdpStation(config, &error);
        EXPECT_NE(station, nullptr) << qPrintable(error);
        // The configuration asked for port 0, so the port really bound has to be read back from
        // the station; the check keeps a failed start from dereferencing null here.
        if (station)
            port = station->config().udpPort;
    }

    // Sends one request and waits for its answer. Pass in expect the number of datagrams that
    // should come back, counting blocks, forged replies and second instruments. The list can be
    // shorter when time runs out, so callers check its size or read it with value(0), which yields
    // an empty Datagram instead of indexing past the end.
    QList<Datagram> ask(const QByteArray& command, int sequence, bool scrambled = false, int expect = 1)
    {
        // The station's own serial number goes into the framing because scrambling depends on it;
        // a request scrambled for another serial number would not be readable here.
        client.send(udpRequestDatagram(command, sequence, scrambled, station->config().serialNumber),
                    station->config().ipAddress, port);
        return client.receive(expect, 2000);
    }
};

}  // namespace

TEST(SimUdp, InfoIsAnsweredInOneDatagramWithStatusZero)
{
    StationConfig config;
    // The serial number is set explicitly because it reappears as the middle field of the expected
    // INFO? text.
    config.serialNumber = QStringLiteral("12345678");
    Net net(config);
    const QList<Datagram> replies = net.ask("INFO?", 7);
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(replies[0].sender, QHostAddress(QStringLiteral("127.0.0.2")));
    EXPECT_EQ(replies[0].senderPort, net.port);
    const ReplyFields f = parseReply(replies[0].bytes);
    EXPECT_EQ(f.flag, "0");
    EXPECT_EQ(f.sequence, "7");
    EXPECT_EQ(f.status, "0");
    EXPECT_EQ(f.block, "0");
    // An answer that fits one datagram is block 0 and its own last block, hence ETX and not ENQ.
    EXPECT_EQ(f.endMark, kEtx);
    EXPECT_TRUE(f.blockCheckOk);
    EXPECT_EQ(f.text, "201203,12345678,01.01.2024");
}

TEST(SimUdp, RecordHoldsTheRequestAndTheReplyByteForByte)
{
    Net net;
    const QList<Datagram> replies = net.ask("INFO?", 7);
    ASSERT_EQ(replies.size(), 1);
    const QList<QByteArray> received = net.sim.frames().frames(FrameRecord::Received, QStringLiteral("udp"));
    ASSERT_EQ(received.size(), 1);
    // Reads as STX, "0,7,INFO?", ETX and the check byte. XOR over the bytes after STX up to and
    // including ETX gives 0x35, and with the top bit set that is 0xB5.
    EXPECT_EQ(received[0], QByteArray::fromHex("02302C372C494E464F3F03B5"));
    // Comparing whole lists also proves that exactly one frame was sent, not just that the right
    // one is among them.
    EXPECT_EQ(net.sim.frames().frames(FrameRecord::Sent, QStringLiteral("udp")), QList<QByteArray>{replies[0].bytes});
}

TEST(SimUdp, ScrambledQueryGetsAScrambledAnswer)
{
    StationConfig config;
    config.serialNumber = QStringLiteral("87654321");
    Net net(config);
    // Puts a known value straight into the station, so the query has a fixed answer that does not
    // depend on the built-in parameters.
    net.station->setParameter("BZUG", "TRI");
    const QList<Datagram> replies = net.ask("BZUG?", 9, true);
    ASSERT_EQ(replies.size(), 1);
    const ReplyFields f = parseReply(replies[0].bytes);
    EXPECT_EQ(f.flag, "1");
    // Flag 1 marks the text as scrambled. It decodes only with the same serial number and constant
    // that the station used; the test leaves the constant in the configuration at its default.
    EXPECT_EQ(unscramble(f.text, config.serialNumber, kDefaultScrambleConstant), QByteArray("TRI"));
}

TEST(SimUdp, SetCommandIsAcknowledgedWithItsSequence)
{
    Net net;
    const QList<Datagram> replies = net.ask("RDYM! 1", 42, true);
    ASSERT_EQ(replies.size(), 1);
    const ReplyFields f = parseReply(replies[0].bytes);
    EXPECT_EQ(f.sequence, "42");
    EXPECT_EQ(f.status, "0");
    // A set command is acknowledged by status and sequence alone, so the effect has to be checked
    // on the station itself.
    EXPECT_TRUE(f.text.isEmpty());
    EXPECT_TRUE(net.station->readyMode());
}

TEST(SimUdp, UnknownCommandGetsStatusOne)
{
    Net net;
    const QList<Datagram> replies = net.ask("XYZW?", 3);
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(parseReply(replies[0].bytes).status, "1");
}

// One malformed request: the name becomes the suffix of the test name, so it must be unique and
// alphanumeric; the datagram is sent exactly as written, without the framing helper; the status is
// the text expected in the reply.
struct ProtocolCase {
    const char* name;
    QByteArray datagram;
    const char* status;
};

class SimUdpProtocol : public ::testing::TestWithParam<ProtocolCase> {};

TEST_P(SimUdpProtocol, BrokenRequestGetsItsProtocolStatus)
{
    Net net;
    // Bypasses ask(), which would build a well-formed frame around the command.
    net.client.send(GetParam().datagram, QStringLiteral("127.0.0.2"), net.port);
    const QList<Datagram> replies = net.client.receive(1, 2000);
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(parseReply(replies[0].bytes).status, GetParam().status);
}

// The STX literal is kept apart from the following "0" because a hex escape takes in all hex
// digits after it. The cases also fix which error wins: the check bytes of noStx and noSequence do
// not match their contents either (XOR gives 0xB3 and 0x82), yet the expected statuses are 4 and 5
// and not the 7 of a bad block check.
INSTANTIATE_TEST_SUITE_P(
    Frames, SimUdpProtocol,
    ::testing::Values(ProtocolCase{"noStx", QByteArray("0,1,INFO?\x03\x80"), "4"},
                      ProtocolCase{"noEtx", QByteArray("\x02" "0,1,INFO?"), "6"},
                      ProtocolCase{"badCheck", QByteArray("\x02" "0,1,INFO?\x03\x81"), "7"},
                      ProtocolCase{"noSequence", QByteArray("\x02" "0INFO?\x03\xA0"), "5"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimUdp, LongAnswerComesInNumberedDatagrams)
{
    StationConfig config;
    config.curvePoints = 400;
    config.udpBlockSize = 100;
    Net net(config);
    // Finishing a cycle gives the station a measured curve to send; the expected text is then
    // taken from the same raw data.
    net.station->finishCycle();
    const QByteArray expected = encodeCompressedHex(net.station->rawY());
    // Division rounded up: 250 characters in blocks of 100 give 349 / 100 = 3 datagrams, while
    // exactly 200 give 299 / 100 = 2.
    const int blocks = static_cast<int>((expected.size() + 99) / 100);
    // At least three blocks are needed for a first, a middle and a last one, so that the end mark
    // of a middle block is covered too.
    ASSERT_GT(blocks, 2);
    const QList<Datagram> replies = net.ask("KURY?", 200, false, blocks);
    ASSERT_EQ(replies.size(), blocks);
    QByteArray joined;
    for (int i = 0; i < blocks; ++i) {
        const ReplyFields f = parseReply(replies[i].bytes);
        EXPECT_EQ(f.block, QByteArray::number(i));
        // ENQ says that more follows and ETX closes the answer. A receiver relies on this to know
        // when the text is complete, as the datagrams carry no total.
        EXPECT_EQ(f.endMark, i == blocks - 1 ? kEtx : kEnq);
        EXPECT_TRUE(f.blockCheckOk);
        joined += f.text;
    }
    EXPECT_EQ(joined, expected);
}

// Each block is unscrambled on its own before joining. If the station scrambled the whole text
// first and then cut it up, the blocks after the first would not decode this way.
TEST(SimUdp, ScrambledLongAnswerIsScrambledBlockByBlock)
{
    StationConfig config;
    config.curvePoints = 200;
    config.udpBlockSize = 64;
    config.serialNumber = QStringLiteral("55512345");
    Net net(config);
    net.station->finishCycle();
    const QByteArray expected = encodeCompressedHex(net.station->rawX());
    // Rounded up as before: 64 characters give 127 / 64 = 1 block, 65 give 128 / 64 = 2.
    const int blocks = static_cast<int>((expected.size() + 63) / 64);
    const QList<Datagram> replies = net.ask("KURX?", 5, true, blocks);
    ASSERT_EQ(replies.size(), blocks);
    QByteArray joined;
    for (const Datagram& d : replies)
        joined += unscramble(parseReply(d.bytes).text, config.serialNumber, kDefaultScrambleConstant);
    EXPECT_EQ(joined, expected);
}

TEST(SimUdp, DiscoveryOnTheBroadcastAddressIsAnsweredByEveryStation)
{
    InstrumentSimulator sim;
    StationConfig a;
    a.udpPort = 0;
    a.serialNumber = QStringLiteral("11111111");
    a.name = QStringLiteral("Left");
    InstrumentStation* first = sim.addUdpStation(a);
    ASSERT_NE(first, nullptr);
    // The copy still holds port 0, so it needs the port the first station was given: one broadcast
    // goes to a single port, and both stations must share it. They differ by address.
    StationConfig b = a;
    b.ipAddress = QStringLiteral("127.0.0.3");
    b.udpPort = first->config().udpPort;
    b.serialNumber = QStringLiteral("22222222");
    b.name = QStringLiteral("Right");
    ASSERT_NE(sim.addUdpStation(b), nullptr);
    const quint16 port = first->config().udpPort;
    QString error;
    ASSERT_TRUE(sim.listenBroadcast(port, QStringLiteral("127.255.255.255"), &error)) << qPrintable(error);

    RawUdpClient client;
    // STX, "0,1,BUID?", ETX and the check byte: the XOR after STX is 0x27, with the top bit set
    // 0xA7.
    const QByteArray request = QByteArray::fromHex("02302C312C425549443F03A7");
    client.send(request, QStringLiteral("127.255.255.255"), port);
    const QList<Datagram> replies = client.receive(2, 2000);
    ASSERT_EQ(replies.size(), 2);
    // The order in which two stations answer is not part of the contract, so senders are collected
    // and sorted before comparing.
    QStringList senders;
    for (const Datagram& d : replies) {
        senders << d.sender.toString();
        // What the program's discovery filter asks of a reply.
        EXPECT_TRUE(d.bytes.contains(kStx) && d.bytes.contains(kEtx));
        EXPECT_TRUE(d.bytes.contains("0,1,"));
        // The answer text must directly follow a field of 0, so its leading 4720 cannot be matched
        // somewhere else in the datagram.
        EXPECT_TRUE(d.bytes.contains(",0,4720,"));
        EXPECT_GT(d.bytes.size(), 20);
        const QList<QByteArray> fields = parseReply(d.bytes).text.split(',');
        // Fatal on purpose: the lines below index up to field 10 and would run past the end of a
        // short list.
        ASSERT_GE(fields.size(), 18);
        EXPECT_EQ(fields[0], "4720");
        EXPECT_EQ(fields[3], "00000000");  // nobody holds the reservation
        // The station reports the port it really listens on, not the 0 it was configured with.
        EXPECT_EQ(fields[10], QByteArray::number(port));
    }
    senders.sort();
    EXPECT_EQ(senders, (QStringList{QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3")}));
    // The request is recorded once under its own channel, although two stations answered it.
    const QList<QByteArray> broadcastFrames = sim.frames().frames(FrameRecord::Received, QStringLiteral("udp-broadcast"));
    ASSERT_EQ(broadcastFrames.size(), 1);
    EXPECT_EQ(broadcastFrames[0], request);
}

TEST(SimUdp, ReservationOfOneHostRefusesAnotherWithStatusE)
{
    Net net;
    // The reservation belongs to the address the request came from, here that of Net's client.
    const QList<Datagram> reserved = net.ask("MAST! 100", 1, true);
    ASSERT_EQ(reserved.size(), 1);
    EXPECT_EQ(parseReply(reserved[0].bytes).status, "0");

    // Bound to a different loopback address, so that the station sees a second host although both
    // sockets live in this process.
    RawUdpClient other(QStringLiteral("127.0.0.9"));
    other.send(udpRequestDatagram("RDYM?", 2, true, net.station->config().serialNumber), QStringLiteral("127.0.0.2"),
               net.port);
    QList<Datagram> replies = other.receive(1, 2000);
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(parseReply(replies[0].bytes).status, "E");
    // Discovery still answers and names the holder.
    other.send(udpRequestDatagram("BUID?", 3, false), QStringLiteral("127.0.0.2"), net.port);
    replies = other.receive(1, 2000);
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(parseReply(replies[0].bytes).text.split(',').value(3), "7F000001");
    // Released, the other host gets through.
    net.ask("MAST! 0", 4, true);
    // The release went through ask(), which waits for its acknowledgement, so it has taken effect
    // before this request leaves.
    other.send(udpRequestDatagram("RDYM?", 5, true, net.station->config().serialNumber), QStringLiteral("127.0.0.2"),
               net.port);
    replies = other.receive(1, 2000);
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(parseReply(replies[0].bytes).status, "0");
}

TEST(SimUdp, StationThatRequiresScramblingRefusesPlainCommandsWithStatusC)
{
    StationConfig config;
    config.requireScrambled = true;
    Net net(config);
    // Both queries go out plain. BZUG? is refused, while INFO? is still answered, so a host can
    // identify the station without scrambling.
    EXPECT_EQ(parseReply(net.ask("BZUG?", 1).value(0).bytes).status, "C");
    EXPECT_EQ(parseReply(net.ask("INFO?", 2).value(0).bytes).status, "0");
}

TEST(SimUdp, NonLoopbackAddressIsRefused)
{
    InstrumentSimulator sim;
    StationConfig config;
    config.ipAddress = QStringLiteral("192.168.1.10");
    QString error;
    EXPECT_EQ(sim.addUdpStation(config, &error), nullptr);
    // The message is checked as well as the null result: binding an address the machine does not
    // own would fail too, and only the text shows that the loopback rule refused it.
    EXPECT_TRUE(error.contains(QStringLiteral("loopback")));
}

TEST(SimUdp, AddressChangeByBroadcastMovesTheStation)
{
    InstrumentSimulator sim;
    StationConfig config;
    config.udpPort = 0;
    config.serialNumber = QStringLiteral("12345678");
    InstrumentStation* station = sim.addUdpStation(config);
    ASSERT_NE(station, nullptr);
    const quint16 port = station->config().udpPort;
    ASSERT_TRUE(sim.listenBroadcast(port));
    RawUdpClient client;
    const QByteArray command = "IPEX! 12345678  ,7F000005,FF000000,7F000001," + QByteArray::number(port);
    client.send(udpRequestDatagram(command, 8, true, config.serialNumber), QStringLiteral("127.255.255.255"), port);
    const QList<Datagram> acks = client.receive(1, 2000);
    ASSERT_EQ(acks.size(), 1);
    EXPECT_EQ(parseReply(acks[0].bytes).status, "0");
    // Polls because an acknowledgement does not prove that the endpoint has already moved to the
    // new address.
    EXPECT_TRUE(waitUntil([&] { return sim.udpEndpoint(station)->address() == QHostAddress(QStringLiteral("127.0.0.5")); }, 2000));
    client.send(udpRequestDatagram("INFO?", 9, false), QStringLiteral("127.0.0.5"), port);
    EXPECT_EQ(client.receive(1, 2000).size(), 1);
}

// ---- Faults ----

TEST(SimUdpFault, WrongSequenceNumberCarriesTheNextNumber)
{
    Net net;
    net.station->faults().add(FaultRule{FaultKind::WrongSequence, "INFO?"});
    // The next number after 255 is 1: sequence numbers wrap past 0.
    EXPECT_EQ(parseReply(net.ask("INFO?", 255).value(0).bytes).sequence, "1");
}

// The forged replies share address, port, status, scrambling and a valid block check with the real
// one. What gives them away is the sequence number, so a client that does not compare it would
// accept the text "7".
TEST(SimUdpFault, ForgedAnswersAheadComeBeforeTheReplyFromTheStationsOwnAddressAndPort)
{
    StationConfig config;
    config.serialNumber = QStringLiteral("87654321");
    Net net(config);
    FaultRule rule{FaultKind::ForgeAhead, "PRNR?"};
    rule.answerText = "7";
    net.station->faults().add(rule);
    // Scrambled as the reply, the numbers running from 255 on to 1 and 2.
    const QList<Datagram> replies = net.ask("PRNR?", 255, true, 3);
    ASSERT_EQ(replies.size(), 3);
    const char* const sequences[] = {"1", "2", "255"};
    for (int i = 0; i < 3; ++i) {
        const ReplyFields f = parseReply(replies[i].bytes);
        EXPECT_EQ(f.sequence, sequences[i]);
        EXPECT_EQ(f.status, "0");
        EXPECT_TRUE(f.blockCheckOk);
        EXPECT_EQ(replies[i].sender, QHostAddress(QStringLiteral("127.0.0.2")));
        EXPECT_EQ(replies[i].senderPort, net.port);
        // The last reply must carry what the station itself answers; the two before it carry the
        // text of the rule.
        EXPECT_EQ(unscramble(f.text, config.serialNumber, kDefaultScrambleConstant),
                  i == 2 ? net.station->execute("PRNR?").text : QByteArray("7"));
    }
}

TEST(SimUdpFault, AWithheldReplyLeavesOnlyWhenReleased)
{
    Net net;
    FaultRule rule{FaultKind::Withhold, "MSTA?"};
    // Limits the rule to one query, so the second MSTA? below is answered normally while the first
    // is still held.
    rule.count = 1;
    net.station->faults().add(rule);
    net.client.send(udpRequestDatagram("MSTA?", 10, false), net.station->config().ipAddress, net.port);
    // The first query must have reached the station before the second is sent, or the count of one
    // could not be tied to sequence 10.
    ASSERT_TRUE(waitUntil([&] { return net.sim.udpEndpoint(net.station)->withheldCount() == 1; }, 2000));
    EXPECT_EQ(parseReply(net.ask("MSTA?", 11).value(0).bytes).sequence, "11");
    net.sim.udpEndpoint(net.station)->releaseWithheld();
    EXPECT_EQ(net.sim.udpEndpoint(net.station)->withheldCount(), 0);
    // The held reply keeps its original sequence, so it arrives after the answer to 11 and looks
    // like a stale datagram.
    EXPECT_EQ(parseReply(net.client.receive(1, 2000).value(0).bytes).sequence, "10");
}

TEST(SimUdpFault, ARestartAsTheQueryArrivesIsAnsweredByTheRestartedStation)
{
    Net net;
    // Readiness and a finished cycle are set up directly on the station, so there is something for
    // the restart to wipe out.
    net.station->execute("RDYM! 1");
    net.station->finishCycle();
    FaultRule rule{FaultKind::Restart, "KURX?"};
    rule.count = 1;
    net.station->faults().add(rule);
    // Refused (status 1): no measured data since the start.
    EXPECT_EQ(parseReply(net.ask("KURX?", 4).value(0).bytes).status, "1");
    // One switch-on from the start of the station and one from the fault.
    EXPECT_EQ(net.station->switchOnCount(), 2);
    EXPECT_FALSE(net.station->cycleWaiting());
}

TEST(SimUdpFault, ErrorStatusReplacesTheAnswer)
{
    Net net;
    FaultRule rule{FaultKind::ErrorStatus, "MSTA?"};
    // The status travels as one hex digit: 0xA appears in the reply as "A".
    rule.status = 0xA;
    net.station->faults().add(rule);
    const ReplyFields f = parseReply(net.ask("MSTA?", 4).value(0).bytes);
    EXPECT_EQ(f.status, "A");
    EXPECT_TRUE(f.text.isEmpty());
}

TEST(SimUdpFault, BusyIsTheFourCharacters)
{
    Net net;
    // No command prefix is given, so the rule is not tied to one command.
    net.station->faults().add(FaultRule{FaultKind::Busy});
    // Compares the raw datagram because this reply has no STX, fields or block check for
    // parseReply() to split.
    EXPECT_EQ(net.ask("MSTA?", 4).value(0).bytes, QByteArray("BUSY"));
}

TEST(SimUdpFault, ReplacedAnswerTextOnlyForTheCountedQueries)
{
    Net net;
    FaultRule rule{FaultKind::ReplaceAnswer, "BUID?"};
    rule.count = 1;
    rule.answerText = "4720,12345678,Press,,,,,,,,,01,,3";
    net.station->faults().add(rule);
    EXPECT_EQ(parseReply(net.ask("BUID?", 1).value(0).bytes).text, rule.answerText);
    const QByteArray normal = parseReply(net.ask("BUID?", 2).value(0).bytes).text;
    // Guards against the rule outliving its count: the second query must get the station's own
    // identification.
    EXPECT_NE(normal, rule.answerText);
    EXPECT_TRUE(normal.startsWith("4720,"));
}

TEST(SimUdpFault, NoAnswerOnlyOnTheFirstAttempt)
{
    Net net;
    FaultRule rule{FaultKind::NoAnswer, "MSTA?"};
    rule.count = 1;
    net.station->faults().add(rule);
    net.client.send(udpRequestDatagram("MSTA?", 1, false), QStringLiteral("127.0.0.2"), net.port);
    // A short wait is enough to show silence, and the test spends all of it each time it passes.
    EXPECT_TRUE(net.client.receive(1, 200).isEmpty());
    EXPECT_EQ(net.ask("MSTA?", 2).size(), 1);
}

TEST(SimUdpFault, WrongBlockCheckOnEveryDatagram)
{
    Net net;
    net.station->faults().add(FaultRule{FaultKind::WrongBlockCheck});
    EXPECT_FALSE(parseReply(net.ask("INFO?", 2).value(0).bytes).blockCheckOk);
}

TEST(SimUdpFault, LostAndDuplicatedBlocks)
{
    StationConfig config;
    config.curvePoints = 300;
    config.udpBlockSize = 100;
    Net net(config);
    net.station->finishCycle();
    const int blocks = static_cast<int>((encodeCompressedHex(net.station->rawX()).size() + 99) / 100);
    // Blocks 0 and 1 are the ones tampered with, so at least one more must follow untouched.
    ASSERT_GE(blocks, 3);
    // Both rules match the same command and must act together on one answer. With three blocks the
    // client sees 0, 0 and 2, so the total alone would not reveal the gap; the block numbers do.
    FaultRule lose{FaultKind::LoseDatagram, "KURX?"};
    lose.block = 1;
    FaultRule twice{FaultKind::DuplicateDatagram, "KURX?"};
    twice.block = 0;
    net.station->faults().add(lose);
    net.station->faults().add(twice);
    const QList<Datagram> replies = net.ask("KURX?", 6, false, blocks);
    ASSERT_EQ(replies.size(), blocks);  // one lost, one extra
    QList<QByteArray> numbers;
    for (const Datagram& d : replies)
        numbers << parseReply(d.bytes).block;
    EXPECT_EQ(numbers.count("0"), 2);
    EXPECT_EQ(numbers.count("1"), 0);
}

TEST(SimUdpFault, SecondInstrumentAnswersIdentificationWithItsOwnSerialNumber)
{
    StationConfig config;
    config.serialNumber = QStringLiteral("12345678");
    Net net(config);
    FaultRule rule{FaultKind::SecondInstrument, "IDEN?"};
    rule.serialNumber = QStringLiteral("99999999");
    net.station->faults().add(rule);
    const QList<Datagram> replies = net.ask("IDEN?", 3, false, 2);
    ASSERT_EQ(replies.size(), 2);
    EXPECT_EQ(parseReply(replies[0].bytes).text.split(',').value(2), "12345678");
    EXPECT_EQ(parseReply(replies[1].bytes).text.split(',').value(2), "99999999");
    // Sent from the same address as the real reply, the second answer can be told apart only by
    // its serial number.
    EXPECT_EQ(replies[1].sender, replies[0].sender);
}

TEST(SimUdpFault, SecondInstrumentFromAnotherAddress)
{
    Net net;
    FaultRule rule{FaultKind::SecondInstrument, "MSTA?"};
    // Any 127.x.x.x address is local on Linux, so the second reply can have a source of its own
    // without extra setup.
    rule.sourceAddress = QStringLiteral("127.0.0.7");
    net.station->faults().add(rule);
    const QList<Datagram> replies = net.ask("MSTA?", 3, false, 2);
    ASSERT_EQ(replies.size(), 2);
    EXPECT_EQ(replies[1].sender, QHostAddress(QStringLiteral("127.0.0.7")));
}

TEST(SimUdpFault, LateAnswerWithPausedBlocksStillArrivesWhole)
{
    StationConfig config;
    config.curvePoints = 200;
    config.udpBlockSize = 200;
    config.udpBlockPauseMs = 30;
    Net net(config);
    net.station->finishCycle();
    FaultRule late{FaultKind::Late, "KURY?"};
    late.delayMs = 300;
    net.station->faults().add(late);
    const int blocks = static_cast<int>((encodeCompressedHex(net.station->rawY()).size() + 199) / 200);
    net.client.send(udpRequestDatagram("KURY?", 1, false), QStringLiteral("127.0.0.2"), net.port);
    // Waits for less than the 300 ms delay, so silence here shows that the answer is really late.
    EXPECT_TRUE(net.client.receive(1, 100).isEmpty());
    // The limit has to cover the rest of the delay plus a 30 ms pause for each block.
    EXPECT_EQ(net.client.receive(blocks, 3000).size(), blocks);
}

TEST(SimFaultList, RulesByChanceApplyAtTheirRateAndRepeatWithTheSeed)
{
    // Returns the indexes of the queries that were hit and not just their number, so that
    // comparing two runs compares the pattern of faults.
    const auto draws = [](quint32 seed) {
        FaultList faults;
        faults.setSeed(seed);
        FaultRule lost{FaultKind::LoseDatagram, "MSTA?"};
        lost.percent = 5;
        faults.add(lost);
        QList<int> hits;
        for (int i = 0; i < 4000; ++i)
            if (!faults.take("MSTA?").isEmpty())
                hits << i;
        EXPECT_TRUE(faults.take("PRNR?").isEmpty()) << "only the commands of its prefix";
        return hits;
    };
    const QList<int> first = draws(65);
    // 5 % of 4000 draws is 200 expected hits with a standard deviation of about 14. The bounds lie
    // 80 to either side, wide enough for any reasonable generator yet narrow enough to catch a
    // wrong rate.
    EXPECT_GT(first.size(), 120);
    EXPECT_LT(first.size(), 280);
    EXPECT_EQ(draws(65), first) << "the same seed, the same faults";
    EXPECT_NE(draws(66), first);
}

TEST(SimFaultList, RulesHeldOffApplyToNoCommandUntilTheyAreOnAgain)
{
    FaultList faults;
    faults.add(FaultRule{FaultKind::LoseDatagram, "MSTA?"});
    // Switching off keeps the rules in the list, so the same rule applies again below without
    // being added anew.
    faults.setActive(false);
    EXPECT_TRUE(faults.take("MSTA?").isEmpty());
    faults.setActive(true);
    EXPECT_EQ(faults.take("MSTA?").size(), 1);
}
