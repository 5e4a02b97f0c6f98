// Work cycles: what measurement mode asks of a station, and many stations producing cycles.

#include "InstrumentSimulator.h"
#include "SimTestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tormelle::sim;
using namespace tormelle::sim::test;

namespace {

// Anything but an answer comes back as its kind number in angle brackets, so the comparison fails
// and the message shows what came instead.
QByteArray ask(InstrumentStation& s, const QByteArray& command)
{
    const Exchange e = s.execute(command, QStringLiteral("127.0.0.1"));
    return e.kind == Exchange::Answer ? e.text : QByteArray("<") + QByteArray::number(e.kind) + ">";
}

}  // namespace

// Ready mode must be on before the cycle finishes, or the cycle would not wait. MSTA? then reads 2
// until REDY! releases the cycle.
TEST(SimCycle, FinishedCycleWaitsUntilReleased)
{
    InstrumentStation s(StationConfig{});
    EXPECT_EQ(s.execute("RDYM! 1").kind, Exchange::Accepted);
    EXPECT_EQ(ask(s, "MSTA?"), "0");
    s.finishCycle();
    EXPECT_EQ(ask(s, "MSTA?"), "2");
    EXPECT_EQ(s.execute("REDY!").kind, Exchange::Accepted);
    EXPECT_EQ(ask(s, "MSTA?"), "0");
}

TEST(SimCycle, ARestartLosesTheWaitingCycleAndItsDataAndCountsTheSwitchOn)
{
    InstrumentStation s(StationConfig{});
    EXPECT_EQ(s.execute("RDYM! 1").kind, Exchange::Accepted);
    s.finishCycle();
    // Without a waiting cycle and a start count of 1, the checks after the restart would prove
    // nothing, so the test stops here.
    ASSERT_EQ(ask(s, "MSTA?"), "2");
    ASSERT_EQ(ask(s, "EIZA?"), "1");
    s.restart();
    EXPECT_EQ(ask(s, "MSTA?"), "0");
    EXPECT_EQ(ask(s, "EIZA?"), "2");
    // Measured data of no cycle since the start: refused.
    for (const QByteArray query : {"MALL?", "KURX?", "KURY?", "KURV?", "AKRV?"})
        EXPECT_EQ(s.execute(query).kind, Exchange::Refused) << query.constData();
    // The counters stay.
    EXPECT_EQ(ask(s, "MERG?").split(',').value(0), "1");
    // No second RDYM! 1 is sent, so the waiting cycle below shows that ready mode outlives the
    // restart. Field 7 of MALL? is the piece counter: 1 from before and 1 from this cycle make 2.
    s.finishCycle();
    EXPECT_EQ(ask(s, "MSTA?"), "2");
    EXPECT_EQ(ask(s, "MALL?").split(',').value(7), "2");
}

TEST(SimStationModes, NumericTestAndPiezoZeroingAreSwitchedOnAndOff)
{
    InstrumentStation s(StationConfig{});
    EXPECT_EQ(s.execute("TEST! 1").kind, Exchange::Accepted);
    EXPECT_TRUE(s.testMode());
    // PIKZ! works the other way round from TEST!: 0 holds the zero and 1 lets it go.
    EXPECT_EQ(s.execute("PIKZ! 0").kind, Exchange::Accepted);
    EXPECT_TRUE(s.piezoZeroHeld());
    EXPECT_EQ(s.execute("PIKZ! 1").kind, Exchange::Accepted);
    EXPECT_FALSE(s.piezoZeroHeld());
    EXPECT_EQ(s.execute("TEST! 0").kind, Exchange::Accepted);
    EXPECT_FALSE(s.testMode());
    EXPECT_EQ(s.execute("TEST! 2").kind, Exchange::Refused);
    EXPECT_EQ(s.execute("TEST!").kind, Exchange::Refused);
}

TEST(SimCycle, OutsideTheReadyModeCyclesAreCountedButDoNotWait)
{
    InstrumentStation s(StationConfig{});
    s.finishCycle();
    s.finishCycle();
    EXPECT_EQ(ask(s, "MSTA?"), "0");
    EXPECT_EQ(ask(s, "MERG?").split(',').value(0), "2");
    // REDY! goes by the mode: refused here, but accepted once ready mode is on, although no cycle
    // has finished since. The refuseIdleReady setting changes that second case.
    EXPECT_EQ(s.execute("REDY!").kind, Exchange::Refused);
    EXPECT_EQ(s.execute("RDYM! 1").kind, Exchange::Accepted);
    EXPECT_EQ(s.execute("REDY!").kind, Exchange::Accepted);
}

TEST(SimCycle, GeneralDataHasTheFieldsMeasurementModeReads)
{
    StationConfig config;
    config.curvePoints = 4000;
    // Two cycles are the fewest that tell the counters apart: 2 pieces, 1 not good, and NIO as the
    // last result.
    config.nioEvery = 2;
    InstrumentStation s(config);
    s.finishCycle();
    s.finishCycle();
    const QList<QByteArray> mall = ask(s, "MALL?").split(',');
    ASSERT_EQ(mall.size(), 25);
    EXPECT_EQ(mall[0], "mm");
    EXPECT_EQ(mall[1], "kN");
    EXPECT_EQ(mall[6], "4000");
    EXPECT_EQ(mall[7], "2");    // piece counter
    EXPECT_EQ(mall[8], "1");    // not-good counter
    EXPECT_EQ(mall[9], "NIO");  // every second cycle is not good
    EXPECT_EQ(ask(s, "MERG?"), "2,1,NIO");
    const QList<QByteArray> krva = ask(s, "KRVA?").split(',');
    ASSERT_EQ(krva.size(), 8);
    EXPECT_EQ(krva[6], "4000");
    EXPECT_EQ(ask(s, "AKRV?").split(',').size(), 12);
}

TEST(SimCycle, CurveOfFourThousandPointsDecodesToTheRawSamples)
{
    StationConfig config;
    config.curvePoints = 4000;
    InstrumentStation s(config);
    s.finishCycle();
    QList<int> x;
    QList<int> y;
    ASSERT_TRUE(decodeCompressedHex(ask(s, "KURX? 3"), &x));
    ASSERT_TRUE(decodeCompressedHex(ask(s, "KURY? 3"), &y));
    EXPECT_EQ(x.size(), 4000);
    EXPECT_EQ(x, s.rawX());
    EXPECT_EQ(y, s.rawY());
    // The plain form: X1, Y1, X2, Y2, ... in four hexadecimal places.
    const QList<QByteArray> plain = ask(s, "KURV?").split(',');
    // Two values a point make 4000 * 2 = 8000 fields. Point i, counted from 0, sits at 2 * i and 2
    // * i + 1, so fields 2 and 3 belong to sample 1.
    ASSERT_EQ(plain.size(), 8000);
    EXPECT_EQ(plain[2].toInt(nullptr, 16), s.rawX()[1]);
    EXPECT_EQ(plain[3].toInt(nullptr, 16), s.rawY()[1]);
}

TEST(SimCycle, MeasuredDataIsRefusedBeforeTheFirstCycle)
{
    InstrumentStation s(StationConfig{});
    for (const QByteArray& c : {QByteArray("MALL?"), QByteArray("AKRV?"), QByteArray("KURX?"), QByteArray("KURV?")})
        EXPECT_EQ(s.execute(c).kind, Exchange::Refused) << c.constData();
    EXPECT_EQ(ask(s, "MERG?"), "0,0,NV");
}

TEST(SimCycle, RewardCurveIsAnnouncedInTheClinchResult)
{
    StationConfig config;
    config.rewardPoints = 5;
    InstrumentStation s(config);
    s.finishCycle();
    // Field 4 gives the number of reward points, and the decoded RUEX? list must have the same
    // length.
    EXPECT_EQ(ask(s, "DERG?").split(',').value(4), "5");
    QList<int> rx;
    ASSERT_TRUE(decodeCompressedHex(ask(s, "RUEX?"), &rx));
    EXPECT_EQ(rx.size(), 5);
}

TEST(SimCycle, WindowResultsFollowTheWindowTypes)
{
    InstrumentStation s(StationConfig{});
    EXPECT_EQ(s.execute("FTYP! 2,ONLINE").kind, Exchange::Accepted);
    EXPECT_EQ(ask(s, "FTYP? 2"), "ONLINE");
    EXPECT_EQ(ask(s, "FTYP? 1"), "AUS");
    s.finishCycle();
    const QList<QByteArray> fall = ask(s, "FALL?").split(',');
    // judgeWindow() makes six values for a window that is on: result, share, and the entry and
    // exit points. Two leading fields and three windows give 2 + 3 * 6 = 20, with window 1's
    // result at 2 and window 2's at 2 + 6 = 8.
    ASSERT_EQ(fall.size(), 20);
    EXPECT_EQ(fall[2], "NV");
    EXPECT_EQ(fall[8], "IO");
}

TEST(SimCycle, ProgramSelectionAndNames)
{
    InstrumentStation s(StationConfig{});
    EXPECT_EQ(s.execute("PRNR! 3").kind, Exchange::Accepted);
    EXPECT_EQ(ask(s, "PRNR?"), "3");
    // The name contains a space, so the argument has to run to the end of the command and not stop
    // at the next blank.
    EXPECT_EQ(s.execute("PNAM! Clinch A").kind, Exchange::Accepted);
    EXPECT_EQ(ask(s, "PNAM?"), "Clinch A");
    EXPECT_EQ(s.execute("PRNR! 99").kind, Exchange::Refused);
}

TEST(SimCycle, OldFirmwareNamesTheReferenceModesInFull)
{
    StationConfig config;
    config.version = QStringLiteral("200205");
    // The two stations differ in version alone, so the spelling follows the firmware: this one
    // takes BLOCK, the one with the default version refuses it.
    InstrumentStation old(config);
    EXPECT_EQ(ask(old, "BZUG?"), "ABSOLUT");
    EXPECT_EQ(old.execute("BZUG! END").kind, Exchange::Refused);
    EXPECT_EQ(old.execute("BZUG! BLOCK").kind, Exchange::Accepted);
    InstrumentStation current(StationConfig{});
    EXPECT_EQ(ask(current, "BZUG?"), "ABS");
    EXPECT_EQ(current.execute("BZUG! BLOCK").kind, Exchange::Refused);
}

TEST(SimCycle, ErrorStateAndItsOverride)
{
    InstrumentStation s(StationConfig{});
    // 3 sets the two lowest error bits. The override is a separate state: it stays 0 while errors
    // stand, until CODE! WEITER sets it.
    s.setErrorBits(3);
    EXPECT_EQ(ask(s, "ERRO?"), "3");
    EXPECT_EQ(ask(s, "CODE?"), "0");
    EXPECT_EQ(s.execute("CODE! WEITER").kind, Exchange::Accepted);
    EXPECT_EQ(ask(s, "CODE?"), "1");
}

struct FirmwareCase {
    const char* version;
    const char* command;
    bool known;
};

class SimFirmware : public ::testing::TestWithParam<FirmwareCase> {};

TEST_P(SimFirmware, OlderFirmwareRefusesNewerCommands)
{
    StationConfig config;
    config.version = QString::fromLatin1(GetParam().version);
    InstrumentStation s(config);
    // Measured data is also refused before the first cycle, so without this one a refusal would
    // not point to the firmware.
    s.finishCycle();
    EXPECT_EQ(s.execute(GetParam().command).kind != Exchange::Refused, GetParam().known) << GetParam().command;
}

// The versions close in on the point where a command appears: plain KURX? is refused at 200303 and
// accepted at 200305, KURX? with an argument is refused at 200305 and accepted at 200402.
INSTANTIATE_TEST_SUITE_P(Gate, SimFirmware,
                         ::testing::Values(FirmwareCase{"200305", "KURX?", true}, FirmwareCase{"200305", "KURX? 1", false},
                                           FirmwareCase{"200402", "KURX? 1", true}, FirmwareCase{"200303", "KURX?", false},
                                           FirmwareCase{"200401", "MALL?", false}, FirmwareCase{"201001", "EIZA?", true},
                                           FirmwareCase{"200912", "EIZA?", false}, FirmwareCase{"", "TORM?", false}));

TEST(SimCycle, IdentityAnswersCarryTheHardwareAndNetworkFields)
{
    StationConfig config;
    config.serialNumber = QStringLiteral("12345678");
    config.torm = {0xA, 3, 12, 0xFF, 0, 1, 2};
    config.ipAddress = QStringLiteral("127.0.0.20");
    InstrumentStation s(config);
    // Fields 0 and 3 are written in hexadecimal (0xFF as FF), while field 2 is decimal: 12 stays
    // 12 and does not become C.
    EXPECT_EQ(ask(s, "TORM?"), "A,3,12,FF,0,1,2");
    EXPECT_EQ(ask(s, "IPEX?"), "7F000014,FF000000,7F000001,8364");
    const QList<QByteArray> iden = ask(s, "IDEN?").split(',');
    ASSERT_EQ(iden.size(), 23);
    EXPECT_EQ(iden[1], "201203");
    EXPECT_EQ(iden[2], "12345678");
    EXPECT_EQ(iden[5], "A");
    EXPECT_EQ(iden[15], "1");  // bus address
}

TEST(SimCycle, StationListFileSetsTheStations)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stations.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The transport decides how `address` is read: as an IP address for the udp station, as a bus
    // address for the serial one.
    file.write("# two stations\n[station]\ntransport = udp\nserial = 55500001\naddress = 127.0.0.4\nport = 0\n"
               "version = 200601\ncurve = ramp\npoints = 4000\nperiod = 1000\n\n[station]\ntransport = serial\n"
               "address = 7\nbaud = 19200\nblockcheck = 0\ntorm = 16,0,5,1,0,0,0\n");
    // Closing writes out the buffered text before the loader opens the file by its path.
    file.close();
    QList<StationEntry> entries;
    QString error;
    ASSERT_TRUE(loadStationList(path, &entries, &error)) << qPrintable(error);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_FALSE(entries[0].serial);
    EXPECT_EQ(entries[0].config.serialNumber, QStringLiteral("55500001"));
    EXPECT_EQ(entries[0].config.ipAddress, QStringLiteral("127.0.0.4"));
    EXPECT_EQ(entries[0].config.curveShape, CurveShape::Ramp);
    EXPECT_EQ(entries[0].config.curvePoints, 4000);
    EXPECT_EQ(entries[0].config.cyclePeriodMs, 1000);
    EXPECT_TRUE(entries[1].serial);
    EXPECT_EQ(entries[1].config.busAddress, 7);
    EXPECT_EQ(entries[1].config.baudRate, 19200);
    EXPECT_FALSE(entries[1].config.blockCheck);
    EXPECT_EQ(entries[1].config.torm[2], 5);
}

// `text` is the whole file and `problem` a piece of the message expected for it, so the rest of
// the wording may change.
struct BadListCase {
    const char* text;
    const char* problem;
};

class SimStationListErrors : public ::testing::TestWithParam<BadListCase> {};

TEST_P(SimStationListErrors, BadFileIsRefusedWithItsLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(GetParam().text);
    file.close();
    QList<StationEntry> entries;
    QString error;
    EXPECT_FALSE(loadStationList(path, &entries, &error));
    EXPECT_TRUE(error.contains(QString::fromLatin1(GetParam().problem))) << qPrintable(error);
}

// 5000 points are too many, while the 4000 in the good list pass. `serial` is a known key but
// stands here before any [station] line.
INSTANTIATE_TEST_SUITE_P(
    Files, SimStationListErrors,
    ::testing::Values(BadListCase{"[station]\naddress = 192.168.1.10\n", "loopback"},
                      BadListCase{"[station]\ncolour = red\n", "unknown key"},
                      BadListCase{"[station]\npoints = 5000\n", "points"},
                      BadListCase{"serial = 1\n", "outside"}, BadListCase{"[station]\ncurve = square\n", "curve"}));

TEST(SimCycle, ThirtyTwoUdpStationsProduceCyclesAndAnswer)
{
    InstrumentSimulator sim;
    quint16 port = 0;
    for (int i = 0; i < 32; ++i) {
        StationConfig c;
        c.ipAddress = QStringLiteral("127.0.0.%1").arg(101 + i);
        c.udpPort = port;
        c.serialNumber = QString::number(30000001 + i);
        c.cyclePeriodMs = 40;
        c.curvePoints = 1000;
        QString error;
        InstrumentStation* s = sim.addUdpStation(c, &error);
        ASSERT_NE(s, nullptr) << qPrintable(error);
        port = s->config().udpPort;
        s->execute("RDYM! 1");
    }
    sim.startCycles();
    // Three cycles at 40 ms take about 120 ms; the 10 seconds are slack for a loaded machine.
    // Pieces are counted on although the first waiting cycle is not released.
    EXPECT_TRUE(waitUntil(
        [&] {
            for (InstrumentStation* s : sim.stations()) {
                if (s->pieceCounter() < 3)
                    return false;
            }
            return true;
        },
        10000));
    RawUdpClient client;
    int sequence = 0;
    for (InstrumentStation* s : sim.stations()) {
        // Each request takes a new sequence number. The cycles are still running here, so the
        // stations have to answer while they produce.
        client.send(udpRequestDatagram("MSTA?", ++sequence, true, s->config().serialNumber), s->config().ipAddress, port);
        const QList<Datagram> replies = client.receive(1, 2000);
        ASSERT_EQ(replies.size(), 1);
        EXPECT_EQ(unscramble(parseReply(replies[0].bytes).text, s->config().serialNumber, kDefaultScrambleConstant), "2");
    }
    sim.stopCycles();
}

TEST(SimCycle, MeasurementModeProfileHoldsCyclesBackAndMarksMissedOnes)
{
    StationConfig config;
    config.idleStatus = "1";
    config.refuseIdleReady = true;
    config.holdBack = true;
    // One result a cycle, in order: the missed first is IO, the waiting second NIO, the held-back
    // third NV. NV raises the piece counter but not the not-good counter, hence 3,1,NV at the end.
    config.cycleResults = {"IO", "NIO", "NV"};
    InstrumentStation s(config);
    EXPECT_EQ(ask(s, "MSTA?"), "1");
    // Outside the ready mode a cycle is missed.
    s.finishCycle();
    // 0 marks the missed cycle and so differs from the idle answer, which this profile sets to 1.
    EXPECT_EQ(ask(s, "MSTA?"), "0");
    EXPECT_EQ(s.execute("RDYM! 1").kind, Exchange::Accepted);
    EXPECT_EQ(s.execute("REDY!").kind, Exchange::Refused);  // nothing waits and refusal was asked for
    // In the ready mode a second cycle is held back behind the waiting one.
    s.finishCycle();
    s.finishCycle();
    EXPECT_EQ(ask(s, "MSTA?"), "2");
    EXPECT_EQ(s.heldBackCycles(), 1);
    // The third cycle has finished but is not counted yet; it enters the counters when REDY! lets
    // it move up.
    EXPECT_EQ(ask(s, "MERG?"), "2,1,NIO");
    EXPECT_EQ(s.execute("REDY!").kind, Exchange::Accepted);
    EXPECT_EQ(ask(s, "MSTA?"), "2");
    EXPECT_EQ(ask(s, "MERG?"), "3,1,NV");
    EXPECT_EQ(s.execute("REDY!").kind, Exchange::Accepted);
    EXPECT_EQ(ask(s, "MSTA?"), "1");
    s.setPieceCounter(40);
    s.selectProgram(3);
    EXPECT_EQ(ask(s, "PRNR?"), "3");
}

TEST(SimCycle, TeachInKeepsItsStatusAndAnswersTheReturningPartsOrigin)
{
    StationConfig config;
    config.xorg = "12.500";
    config.rewardPoints = 5;
    InstrumentStation s(config);
    EXPECT_EQ(ask(s, "STAT?"), "1");
    EXPECT_EQ(s.execute("STAT! 0").kind, Exchange::Accepted);
    EXPECT_EQ(ask(s, "STAT?"), "0");
    EXPECT_EQ(s.execute("STAT! 2").kind, Exchange::Refused);
    EXPECT_EQ(ask(s, "XORG?"), "12.500");
    EXPECT_EQ(s.execute("RDYM! 1").kind, Exchange::Accepted);
    s.finishCycle();
    EXPECT_EQ(ask(s, "DERG?").split(',').value(4), "5");
    EXPECT_EQ(ask(s, "MSTA?"), "2");
    EXPECT_EQ(s.execute("REDY!").kind, Exchange::Accepted);
    // In teach-in the released curve stays in hand: the idle answer of measurement mode's profile.
    EXPECT_EQ(ask(s, "MSTA?"), "1");
    // Leaving teach-in brings the idle answer back to 0 with no cycle or release in between.
    EXPECT_EQ(s.execute("STAT! 1").kind, Exchange::Accepted);
    EXPECT_EQ(ask(s, "MSTA?"), "0");

    // The configured origin stays and the version alone changes, so the refusal comes from the
    // firmware.
    config.version = QStringLiteral("200501");
    InstrumentStation older(config);
    EXPECT_EQ(older.execute("XORG?").kind, Exchange::Refused);
}
