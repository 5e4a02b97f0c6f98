// Measurement mode over a link that loses, delays and doubles answers: every finished cycle is
// fetched, written, reported and counted exactly once. A release ("REDY!") whose answer was lost is
// never sent again blind, so a cycle that finished right behind it is never given away unfetched.

#include "MeasModeTestSupport.h"

#include "devices/modDataStatistic.h"
#include "devices/modDeviceReady.h"
#include "measmode/modDataActions.h"
#include "measmode/modMeasStart.h"
#include "measmode/modMeasTick.h"
#include "link/CommContext.h"
#include "link/LinkTransport.h"
#include "link/modEthernetNumbers.h"
#include "link/modSerialReadyMode.h"
#include "link/modUdpDatagram.h"
#include "cycledata/modMeasureProtocol.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "records/MeasCycleData.h"
#include "records/MeasModeState.h"
#include "records/MeasStationState.h"
#include "settings/modProfile.h"
#include "toolbox/modText.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <set>

using namespace tormelle;
using namespace tormelle::test;
using sim::FaultKind;
using sim::FaultRule;

namespace {

class MeasModeLostAnswers : public MeasModeTest {
protected:
    /// Stations that hold a cycle that ends while one waits back until its release: none is lost
    /// at the instrument, so every cycle it finished must reach the PC.
    void AddStations(int count, uint8_t dataCollect = 0)
    {
        for (int i = 0; i < count; ++i) {
            sim::InstrumentStation* s =
                AddUdpStation(QString::number(10000001 + i), QStringLiteral("Press %1").arg(i + 1), dataCollect);
            s->config().holdBack = true;
            s->faults().setSeed(static_cast<quint32>(65 + i));
        }
    }
    /// Records the piece counter of every cycle that reaches the data actions, per station.
    void RecordDeliveries()
    {
        const auto run = measModeHooks().runDataActions;
        measModeHooks().runDataActions = [this, run](int16_t slot, int16_t station, int32_t errorCode) {
            delivered[station].push_back(measCycleData().strPieceCounter.toLongLong());
            if (run)
                run(slot, station, errorCode);
        };
    }
    void Start()
    {
        ASSERT_EQ(fkt_MeasStartMeasMode(0, -1), 1);
        ForgetReceived();
        PlcLines();
    }
    /// Every cycle gets its protocol file, one per cycle (the part numbers count, none written over),
    /// in the folder answered, emptied first.
    QString WriteProtocols()
    {
        const QString data = WriteProtocolOfEveryCycle();
        for (size_t i = 0; i < stations.size(); ++i) {
            DeviceSlot& d = deviceList().slot(static_cast<int>(i));
            d.bytSerial = 3;
            d.lngSerialCount = 0;
        }
        return data;
    }
    /// The window's passes while cycles end at random stations between them (some while one waits,
    /// held back), until `count` have ended; the PLC lines go to `lines`. False when the deadline
    /// passed first.
    bool EndCyclesAtRandom(int count, std::mt19937& random, QStringList& lines, const QDeadlineTimer& deadline)
    {
        int ended = 0;
        while (ended < count && !deadline.hasExpired()) {
            OnePass();
            lines += PlcLines();
            if (random() % 2 == 0) {
                stations[random() % stations.size()]->finishCycle();
                ++ended;
            }
        }
        return ended == count;
    }
    /// Whether no station holds a cycle, waiting or held back.
    bool Settled() const
    {
        for (sim::InstrumentStation* s : stations)
            if (s->cycleWaiting() || s->heldBackCycles() > 0)
                return false;
        return true;
    }
    /// The window's passes until no station holds a cycle and every station's poll was answered
    /// twice more since (or the deadline passed); the PLC lines go to `lines`.
    bool PassUntilSettled(QStringList& lines, const QDeadlineTimer& deadline)
    {
        std::vector<int> quietPolls;
        bool settled = false;
        while (!deadline.hasExpired()) {
            OnePass();
            lines += PlcLines();
            if (!Settled()) {
                quietPolls.clear();
                continue;
            }
            if (quietPolls.empty()) {
                ForgetReceived();
                quietPolls.assign(stations.size(), 0);
                continue;
            }
            // The polls each station answered since all settled (the requests it carried out).
            for (size_t i = 0; i < stations.size(); ++i)
                quietPolls[i] += Polls(Received(stations[i]));
            settled = std::all_of(quietPolls.begin(), quietPolls.end(), [](int n) { return n >= 2; });
            if (settled)
                break;
        }
        lines += PlcLines();
        return settled;
    }
    /// Each cycle a station finished was fetched once, in order, counted once, with one "@3" line
    /// that names its own protocol file, which exists; answers the protocol files by path.
    /// `countedBefore`: the cycles an earlier run of measurement mode counted.
    QStringList ExpectEveryCycleOnce(const QStringList& lines, const QString& data, int64_t countedBefore = 0)
    {
        qint64 finished = 0;
        for (size_t i = 0; i < stations.size(); ++i) {
            sim::InstrumentStation* s = stations[i];
            const qint64 n = s->pieceCounter();
            finished += n;
            std::vector<qint64> expected(static_cast<size_t>(n));
            std::iota(expected.begin(), expected.end(), 1);
            EXPECT_EQ(delivered[static_cast<int16_t>(i)], expected) << "station " << i;
            // One "@3" line each (the station by the last part of its address).
            const auto mine = [&](const QString& line) {
                return line.startsWith(QStringLiteral("@3 "))
                       && line.section(QLatin1Char(' '), 1, 1).toInt() == 2 + static_cast<int>(i);
            };
            EXPECT_EQ(std::count_if(lines.begin(), lines.end(), mine), n) << "station " << i;
            const DeviceSlot& d = deviceList().slot(static_cast<int>(i));
            const qint64 counted = std::accumulate(d.lngHourIO.begin(), d.lngHourIO.end(), qint64{0})
                                   + std::accumulate(d.lngHourNIO.begin(), d.lngHourNIO.end(), qint64{0});
            EXPECT_EQ(counted, n) << "station " << i;
        }
        EXPECT_EQ(countedBefore + measModeState().lngCycleCount, finished);
        std::map<QString, int> protocols;
        QStringList paths;
        QDirIterator it(data, {QStringLiteral("*.qpo")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            paths << it.next();
            ++protocols[fkt_SystemGetPrivateProfileString(QStringLiteral("BASIC"), QStringLiteral("Device"), QString(),
                                                          paths.back())];
        }
        for (size_t i = 0; i < stations.size(); ++i)
            EXPECT_EQ(protocols[stations[i]->config().serialNumber], stations[i]->pieceCounter()) << i;
        std::set<QString> named;
        for (const QString& line : lines) {
            if (!line.startsWith(QStringLiteral("@3 ")))
                continue;
            const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\"(.*)\"$")).match(line);
            EXPECT_TRUE(m.hasMatch()) << line.toStdString();
            EXPECT_TRUE(QFileInfo(m.captured(1)).isFile()) << line.toStdString();
            EXPECT_TRUE(named.insert(m.captured(1)).second) << "named twice: " << line.toStdString();
        }
        return paths;
    }
    /// The station's cycles the PC fetched so far, in order.
    std::map<int16_t, std::vector<qint64>> delivered;
};

const QStringList kFetch{QStringLiteral("MSTA?"), QStringLiteral("PRNR?"), QStringLiteral("PNAM?"),
                         QStringLiteral("MALL?"), QStringLiteral("EIZA?"), QStringLiteral("KRVA?"),
                         QStringLiteral("EIZA?"), QStringLiteral("REDY!")};

}  // namespace

TEST_F(MeasModeLostAnswers, AReleaseWhoseAnswerWasLostIsRepeatedOnlyWhileTheStationHoldsTheFetchedCycle)
{
    AddStations(1);
    sim::InstrumentStation* station = stations[0];
    RecordDeliveries();
    Start();
    struct Case {
        const char* name;
        FaultRule fault;
        /// Whether the fetched cycle, still held, is released once more ("RDYM! 1", "REDY!").
        bool releasedAgain;
    };
    FaultRule answerLost(FaultKind::LoseDatagram, "REDY!");  // carried out, its answer lost
    FaultRule late(FaultKind::Late, "REDY!");                 // carried out, its answer late
    late.delayMs = 1500;
    FaultRule requestLost(FaultKind::NoAnswer, "REDY!");      // never arrived
    const Case cases[] = {
        {"answer lost", answerLost, false},
        {"answer late", late, false},
        {"request lost", requestLost, true},
    };
    qint64 cycles = 0;
    for (const Case& c : cases) {
        // A cycle waits, and the next one ends right behind it: held back until the release.
        station->finishCycle();
        station->finishCycle();
        FaultRule once = c.fault;
        once.count = 1;
        station->faults().add(once);
        ASSERT_TRUE(Passes([&] { return measModeState().lngCycleCount == cycles + 2; })) << c.name;
        station->faults().clear();
        // The next cycle waited for the next poll, which fetched it; the cycle fetched first was
        // released once more only where the station still held it (a renewal of the reservation
        // may fall between).
        QStringList received = Received(station);
        received.removeAll(QStringLiteral("MAST! 100"));
        const std::string trace = c.name + (": " + received.join(u' ').toStdString());
        EXPECT_EQ(received.mid(0, kFetch.size()), kFetch) << trace;
        EXPECT_EQ(received.mid(received.lastIndexOf(QStringLiteral("PRNR?")) - 1, kFetch.size()), kFetch) << trace;
        EXPECT_EQ(received.count(QStringLiteral("REDY!")), c.releasedAgain ? 3 : 2) << trace;
        EXPECT_EQ(received.contains(QStringLiteral("RDYM! 1")), c.releasedAgain) << trace;
        EXPECT_FALSE(station->cycleWaiting()) << c.name;
        cycles += 2;
        EXPECT_EQ(PlcLines().size(), 2) << c.name;
    }
    std::vector<qint64> all(static_cast<size_t>(cycles));
    std::iota(all.begin(), all.end(), 1);
    EXPECT_EQ(delivered[0], all);
    EXPECT_EQ(station->pieceCounter(), cycles);
    // Only the release that never arrived was a failure worth a message.
    ASSERT_EQ(window.messages.size(), 1);
    EXPECT_TRUE(window.messages[0][1].contains(QStringLiteral("/155] Error -11 "))) << window.messages[0][1].toStdString();
}

TEST_F(MeasModeLostAnswers, AMissedCycleWhoseReleaseAnswerWasLostLeavesTheNextCycleForTheFetch)
{
    AddStations(1);
    sim::InstrumentStation* station = stations[0];
    Start();
    // The first poll learns the piece counter (and releases the instrument once).
    QStringList first;
    ASSERT_TRUE(Passes([&] {
        first << Received(station);
        return first.contains(QStringLiteral("REDY!"));
    }));
    ASSERT_TRUE(Passes([&] { return Polls(Received(station)) >= 1; }));
    // A cycle ends outside the ready mode: missed. The release of the missed-cycle check is carried
    // out, its answer lost, and a new cycle ends right behind it.
    station->execute("RDYM! 0");
    station->finishCycle();
    station->execute("RDYM! 1");
    FaultRule answerLost(FaultKind::LoseDatagram, "REDY!");
    answerLost.count = 1;
    station->faults().add(answerLost);
    QObject::connect(station, &sim::InstrumentStation::commandExecuted, station, [station](const QByteArray& c, int) {
        if (c == "REDY!" && !station->cycleWaiting() && station->pieceCounter() == 1)
            station->finishCycle();
    });
    ForgetReceived();
    ASSERT_TRUE(Passes([] { return measModeState().lngCycleCount == 1; }));
    // The missed cycle released, the new one fetched at the next poll (a renewal of the reservation
    // may fall between).
    QStringList received = Received(station);
    received.removeAll(QStringLiteral("MAST! 100"));
    // A poll sent before the look began shows only its counter question.
    if (received.value(0) == QLatin1String("MERG?"))
        received.prepend(QStringLiteral("MSTA?"));
    const QStringList missed{QStringLiteral("MSTA?"), QStringLiteral("MERG?"), QStringLiteral("MSTA?"), QStringLiteral("REDY!")};
    EXPECT_EQ(received.mid(0, missed.size() + kFetch.size()), missed + kFetch) << received.join(u' ').toStdString();
    EXPECT_FALSE(station->cycleWaiting());
    EXPECT_EQ(measStationState().arrPieceCounter(0), 2);
}

TEST_F(MeasModeLostAnswers, ALatePollAnswerIsNotTakenForANewerPollThatCarriesTheSameSequenceNumber)
{
    AddStations(1);
    sim::InstrumentStation* station = stations[0];
    RecordDeliveries();
    appSettings().sngUdpTimeout = 20000;  // the poll below waits aside until the late answer has come
    Start();
    // A cycle waits. The poll's answer ("2") leaves late; the poll asked again finds the cycle, which
    // is fetched and released.
    station->finishCycle();
    // The late answer is that of the station's next request (the poll), told by that request's number.
    const auto sent = std::make_shared<bool>(false);
    const auto lateNumber = std::make_shared<QByteArray>();
    simulator.frames().onAppend = [sent, lateNumber, serial = station->config().serialNumber](const sim::FrameRecord& r) {
        const QList<QByteArray> fields = r.bytes.split(',');
        if (r.station != serial || fields.size() < 2)
            return;
        if (r.direction == sim::FrameRecord::Received && lateNumber->isEmpty())
            *lateNumber = fields[1];
        else if (r.direction == sim::FrameRecord::Sent && fields[1] == *lateNumber)
            *sent = true;
    };
    const bool& lateSent = *sent;
    FaultRule late(FaultKind::Late, "MSTA?");
    late.count = 1;
    late.delayMs = 3000;
    station->faults().add(late);
    ASSERT_TRUE(Passes([&] { return !delivered[0].empty(); }));
    ASSERT_EQ(delivered[0], std::vector<qint64>{1});
    EXPECT_FALSE(station->cycleWaiting());
    if (lateSent)
        GTEST_SKIP() << "the late answer came before the cycle was fetched";
    // The station's next poll is not answered: the late answer arrives while that poll waits aside
    // (long enough whatever the machine's speed), and the poll does not carry its number, whose
    // answer is still missing.
    appSettings().sngTimeoutFactor = 20.0f;
    FaultRule lost(FaultKind::NoAnswer, "MSTA?");
    station->faults().add(lost);
    ASSERT_TRUE(Passes([&] { return lateSent; }));
    station->faults().clear();
    // The poll is answered, or asked again; the cycle that was fetched already is not fetched again.
    const int64_t answered = MeasPollsAnswered();
    ASSERT_TRUE(Passes([&] { return MeasPollsAnswered() >= answered + 3; }));
    simulator.frames().onAppend = nullptr;
    EXPECT_EQ(delivered[0], std::vector<qint64>{1});
    EXPECT_EQ(measModeState().lngCycleCount, 1);
    EXPECT_EQ(station->pieceCounter(), 1);
    EXPECT_EQ(PlcLines().size(), 1);
}

TEST_F(MeasModeLostAnswers, AStartSurvivesALostOrLateAnswerAtEveryStep)
{
    AddStations(2);
    appSettings().sngUdpTimeout = 2000;  // a lost answer must not cost the whole time-out
    struct Case {
        const char* command;
        FaultKind kind;
    };
    const Case cases[] = {
        {"ERRO?", FaultKind::LoseDatagram}, {"RDYM?", FaultKind::LoseDatagram}, {"INFO?", FaultKind::LoseDatagram},
        {"UPDA! 0", FaultKind::LoseDatagram}, {"MEFR! 0", FaultKind::NoAnswer}, {"RDYM! 1", FaultKind::LoseDatagram},
        {"RDYM! 1", FaultKind::NoAnswer}, {"MAST!", FaultKind::LoseDatagram}, {"MAST!", FaultKind::NoAnswer},
        {"MEFR! 1", FaultKind::LoseDatagram}, {"MEFR! 1", FaultKind::Late}, {"UPDA! 1", FaultKind::NoAnswer},
        {"REDY!", FaultKind::LoseDatagram},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.command) + (c.kind == FaultKind::NoAnswer ? " (request lost)" : " (answer lost)");
        FaultRule once(c.kind, c.command);
        once.count = 1;
        once.delayMs = 5000;
        stations[1]->faults().add(once);
        ui->boxes.clear();
        EXPECT_EQ(fkt_MeasStartMeasMode(0, -1), 1) << name;
        EXPECT_TRUE(ui->boxes.isEmpty()) << name << ": " << ui->boxes.value(0).text.toStdString();
        EXPECT_EQ(PlcLines(), (QStringList{QStringLiteral("@6 Sampling active."), QStringLiteral(":1")})) << name;
        // Set as asked, and reserved.
        EXPECT_TRUE(stations[1]->readyMode()) << name;
        EXPECT_EQ(stations[1]->parameter("MEFR"), QByteArray("1")) << name;
        EXPECT_EQ(stations[1]->parameter("UPDA"), QByteArray("1")) << name;
        EXPECT_FALSE(stations[1]->masterHost().isEmpty()) << name;
        EXPECT_TRUE(deviceList().slot(1).blnReserved) << name;
        stations[1]->faults().clear();
        sub_MeasStopSequence();
        PlcLines();
    }
}

TEST_F(MeasModeLostAnswers, AnEndWhoseSettingsAnswersAreLostReleasesEveryStationWithoutAWarning)
{
    AddStations(2);
    appSettings().sngUdpTimeout = 5000;  // the shipped time-out: a lost answer must not cost it all
    Start();
    // The instrument takes the settings of the end, but their answers are lost, again and again.
    for (const char* command : {"RDYM! 0", "MEFR! 1"}) {
        FaultRule lost(FaultKind::LoseDatagram, command);
        lost.count = 5;
        stations[1]->faults().add(lost);
    }
    ui->boxes.clear();
    sub_MeasStopSequence();
    for (const auto& box : ui->boxes)
        EXPECT_NE(box.caption, fkt_SystemGetText(kTextReadyModeTitle)) << box.text.toStdString();
    EXPECT_FALSE(stations[0]->readyMode());
    EXPECT_FALSE(stations[1]->readyMode());
    EXPECT_EQ(stations[1]->parameter("MEFR"), QByteArray("1"));
    // Both stations confirmed: no note of instruments left measuring.
    EXPECT_TRUE(fkt_DeviceMeasModeInstruments().isEmpty());
}

TEST_F(MeasModeLostAnswers, EveryFinishedCycleHasOneProtocolOneLineAndOneCount)
{
    constexpr int kStations = 8;
    constexpr int kCycles = 500;
    AddStations(kStations);
    // Two stations fetch their curves too: answers of several datagrams.
    for (int16_t slot : {int16_t{0}, int16_t{1}}) {
        deviceList().slot(slot).bytDataCollectIO = 1;
        deviceList().slot(slot).bytDataCollectNIO = 1;
    }
    const QString data = WriteProtocols();
    RecordDeliveries();
    Start();
    // 3 % of the answers dropped, 2 % late (some within the wait, some after it), 2 % doubled.
    for (sim::InstrumentStation* s : stations) {
        FaultRule lost(FaultKind::LoseDatagram);
        lost.percent = 3;
        FaultRule slow(FaultKind::Late);
        slow.percent = 1;
        slow.delayMs = 60;
        FaultRule late(FaultKind::Late);
        late.percent = 1;
        late.delayMs = 900;
        FaultRule doubled(FaultKind::DuplicateDatagram);
        doubled.percent = 2;
        for (const FaultRule& r : {lost, slow, late, doubled})
            s->faults().add(r);
    }

    // Cycles end at random stations between the window's passes, some while one waits (held back), until
    // enough have ended; then every station is served until none has a cycle left.
    std::mt19937 random(4720);
    QStringList lines;
    const QDeadlineTimer deadline(240000);
    ASSERT_TRUE(EndCyclesAtRandom(kCycles, random, lines, deadline));
    ASSERT_TRUE(PassUntilSettled(lines, deadline)) << "the stations' cycles were not all fetched";
    qint64 finished = 0;
    for (sim::InstrumentStation* s : stations)
        finished += s->pieceCounter();
    EXPECT_EQ(finished, kCycles);
    ExpectEveryCycleOnce(lines, data);
}

namespace {

/// The program number and name the station's protocols must carry: what it answers itself.
struct StationProgram {
    QString number;
    QString name;
};

StationProgram ProgramOf(sim::InstrumentStation* s)
{
    return {QString::fromLatin1(s->execute("PRNR?").text), QString::fromLatin1(s->execute("PNAM?").text)};
}

/// The sequence field of a request datagram.
int RequestSequence(const QByteArray& request) { return request.split(',').value(1).toInt(); }

}  // namespace

// Every station sends, before each of its replies, two forged answers "2" from its own address and
// port with the numbers one and two ahead of the request's, while cycles end at every station (some
// with curves and evaluation blocks). No forged value reaches a file, no cycle is fetched twice or
// lost, and every forged answer is dropped as it arrives: none is kept for a later request.
TEST_F(MeasModeLostAnswers, ForgedAnswersFromTheStationsAddressesAreDroppedAndNoneReachesAFileOrACount)
{
    constexpr int kStations = 4;
    constexpr int kCycles = 80;
    AddStations(kStations);
    deviceList().slot(0).bytDataCollectIO = 3;  // settings, results and the curve
    deviceList().slot(0).bytDataCollectNIO = 3;
    deviceList().slot(1).bytDataCollectIO = 1;  // the curve: answers of several datagrams
    deviceList().slot(1).bytDataCollectNIO = 1;
    const QString data = WriteProtocols();
    RecordDeliveries();
    // A repeat of a request carries the number after it, which a forged answer before the reply
    // would answer: the simulated stations answer well before a repeat falls due.
    appSettings().sngTimeoutFactor = 3.0f;
    Start();
    std::vector<StationProgram> programs;
    for (sim::InstrumentStation* s : stations) {
        programs.push_back(ProgramOf(s));
        ASSERT_NE(programs.back().number, QStringLiteral("2"));
        ASSERT_NE(programs.back().name, QStringLiteral("2"));
        FaultRule forged(FaultKind::ForgeAhead);
        forged.answerText = "2";
        s->faults().add(forged);
    }
    const EthernetDroppedDatagrams before = ethernetDroppedDatagrams();
    const qsizetype requestsBefore = simulator.frames().frames(sim::FrameRecord::Received, QStringLiteral("udp")).size();

    std::mt19937 random(94);
    QStringList lines;
    const QDeadlineTimer deadline(240000);
    ASSERT_TRUE(EndCyclesAtRandom(kCycles, random, lines, deadline));
    ASSERT_TRUE(PassUntilSettled(lines, deadline)) << "the stations' cycles were not all fetched";
    const QStringList paths = ExpectEveryCycleOnce(lines, data);
    EXPECT_EQ(paths.size(), kCycles);
    for (const QString& path : paths) {
        const auto key = [&](const char* name) {
            return fkt_SystemGetPrivateProfileString(QStringLiteral("BASIC"), QLatin1String(name), QString(), path);
        };
        const int station = key("Device").toInt() - 10000001;
        ASSERT_TRUE(station >= 0 && station < kStations) << path.toStdString();
        EXPECT_EQ(key("ProgramNo"), programs[static_cast<size_t>(station)].number) << path.toStdString();
        EXPECT_EQ(key("ProgramName"), programs[static_cast<size_t>(station)].name) << path.toStdString();
        EXPECT_NE(key("Result"), QStringLiteral("2")) << path.toStdString();
    }
    // Two forged answers to every request since, each dropped as it arrived.
    const qsizetype requests =
        simulator.frames().frames(sim::FrameRecord::Received, QStringLiteral("udp")).size() - requestsBefore;
    // (One with a number whose answer is missing is dropped as a late answer; so is a station's own
    // answer that came after its request had been given up, which a loaded machine may make happen.)
    EXPECT_GE(ethernetDroppedDatagrams().unasked - before.unasked + ethernetDroppedDatagrams().late - before.late,
              2 * requests);
    EXPECT_TRUE(commContext().arrRxBytes.isEmpty());
}

// On a busy line (every poll finds a cycle waiting) the first station keeps the answer "2" of a poll
// back; the poll asked again finds the cycle, which is fetched. The kept answer is let go at the
// worst moment: just before the station answers a request with the same number, or, when no request
// to it carries that number again, before it answers the program number of a fetch after so many
// requests (counted as in the Ethernet link's test of the same: 120 and 370 requests to a station
// are 5 and 15 s on a busy line of 32 stations), once with a restart of measurement mode between.
// It never becomes a program number, a cycle or a count.
TEST_F(MeasModeLostAnswers, AnAnswerHeldBackOnABusyLineNeverReachesANewerRequestOfItsStation)
{
    constexpr int kStations = 4;
    AddStations(kStations);
    const QString data = WriteProtocols();
    RecordDeliveries();
    Start();
    std::vector<StationProgram> programs;
    for (sim::InstrumentStation* s : stations)
        programs.push_back(ProgramOf(s));
    ASSERT_NE(programs[0].number, QStringLiteral("2"));
    sim::InstrumentStation* keeper = stations[0];
    sim::UdpStation* endpoint = simulator.udpEndpoint(keeper);
    ASSERT_NE(endpoint, nullptr);
    const auto keepBusy = [&] {
        for (sim::InstrumentStation* s : stations)
            if (!s->cycleWaiting() && s->heldBackCycles() == 0)
                s->finishCycle();
    };
    struct Case {
        int lateness;
        bool restart;
    };
    const Case cases[] = {{120, true}, {370, false}};
    QStringList lines;
    int64_t countedBefore = 0;
    const QDeadlineTimer deadline(240000);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lateness << " requests late" << (c.restart ? ", a restart between" : ""));
        const EthernetDroppedDatagrams before = ethernetDroppedDatagrams();
        int kept = 0;          // the number of the kept answer, once kept
        int lastNumber = 0;
        int since = 0;
        bool numberComeRound = false;
        bool letGo = false;
        simulator.frames().onAppend = [&](const sim::FrameRecord& r) {
            if (r.direction != sim::FrameRecord::Received || r.station != keeper->config().serialNumber || letGo)
                return;
            if (kept == 0 && endpoint->withheldCount() == 1)
                kept = lastNumber;  // the request before this one was the one whose answer is kept
            lastNumber = RequestSequence(r.bytes);
            if (kept == 0)
                return;
            ++since;
            numberComeRound = lastNumber == kept;
            if (numberComeRound || (since > c.lateness && r.bytes.contains("PRNR?"))) {
                endpoint->releaseWithheld();
                letGo = true;
            }
        };
        keepBusy();
        FaultRule withheld(FaultKind::Withhold, "MSTA?");
        withheld.count = 1;
        keeper->faults().add(withheld);
        bool restarted = false;
        while (!letGo && !deadline.hasExpired()) {
            keepBusy();
            OnePass();
            lines += PlcLines();
            if (c.restart && !restarted && since > 10) {
                // Measurement mode ends and starts again once no cycle waits (a start gives a waiting
                // cycle away).
                QStringList settling;
                ASSERT_TRUE(PassUntilSettled(settling, deadline));
                lines += settling;
                countedBefore += measModeState().lngCycleCount;
                sub_MeasStopSequence();
                lines += PlcLines();
                ASSERT_EQ(fkt_MeasStartMeasMode(0, -1), 1);
                lines += PlcLines();
                restarted = true;
            }
        }
        ASSERT_TRUE(letGo);
        EXPECT_FALSE(numberComeRound) << "the number of the missing answer is not used for its station";
        // The fetch that asked the program number then, and a few more.
        const int64_t answered = MeasPollsAnswered();
        ASSERT_TRUE(Passes([&] {
            keepBusy();
            lines += PlcLines();
            return MeasPollsAnswered() >= answered + 4 * kStations;
        }));
        simulator.frames().onAppend = nullptr;
        EXPECT_GE(ethernetDroppedDatagrams().late, before.late + 1) << "the kept answer dropped as a late one";
        EXPECT_EQ(ethernetDroppedDatagrams().unasked, before.unasked);
    }
    ASSERT_TRUE(PassUntilSettled(lines, deadline)) << "the stations' cycles were not all fetched";
    const QStringList paths = ExpectEveryCycleOnce(lines, data, countedBefore);
    for (const QString& path : paths) {
        const int station =
            fkt_SystemGetPrivateProfileString(QStringLiteral("BASIC"), QStringLiteral("Device"), QString(), path).toInt()
            - 10000001;
        ASSERT_TRUE(station >= 0 && station < kStations) << path.toStdString();
        EXPECT_EQ(fkt_SystemGetPrivateProfileString(QStringLiteral("BASIC"), QStringLiteral("ProgramNo"), QString(), path),
                  programs[static_cast<size_t>(station)].number)
            << path.toStdString();
    }
}
