// Device groups in measurement mode: the station sequencing and the group judgement as tables of
// member states and result words, and whole group rounds against simulated UDP instruments (the
// read orders, the early ends, the program chain of a shared instrument, the group protocol).

#include "MeasModeTestSupport.h"

#include "common/TestSupport.h"
#include "link/modLinkResults.h"
#include "link/modSerialSps.h"
#include "link/modStationBackoff.h"
#include "measmode/StationFetchScheduler.h"
#include "measmode/modMeasGroup.h"
#include "measmode/modMeasStart.h"
#include "measmode/modMeasTick.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceGroup.h"
#include "records/MeasModeState.h"
#include "records/MeasStationState.h"
#include "toolbox/clsTimevalue.h"
#include "toolbox/modText.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QThread>
#include <QRegularExpression>
#include <algorithm>
#include <limits>

using namespace tormelle;
using namespace tormelle::test;

namespace {

/// The done marks of a round written as one character per station: 'x' done, '.' not done.
void SetDone(const char* marks)
{
    MeasStationState& st = measStationState();
    for (int i = 0; marks[i] != '\0'; ++i)
        st.arrDoneInGroup(i) = marks[i] == 'x' ? -1 : 0;
}

QStringList GroupLines(const QStringList& lines) { return lines.filter(QRegularExpression(QStringLiteral("^@10 "))); }

class GroupRules : public MeasModeTest {
protected:
    /// A group of `members` members on stations without an instrument (no traffic), no protocol.
    void Members(int members, uint8_t sequence = 1)
    {
        DeviceGroup& g = deviceGroup();
        g.bytGroupActive = 1;
        g.setMemberCount(members);
        g.bytSequence = sequence;
        g.bytResult = 0;
        RedimMeasStationState(members);
        measModeState().bytStationCount = static_cast<uint8_t>(members);
        for (int i = 0; i < members; ++i)
            measStationState().arrDevice(i) = -1;
        setMeasWindow(&window);
    }
};

}  // namespace

TEST_F(GroupRules, TheNextStationFollowsTheReadOrder)
{
    struct Case { const char* name; bool group; uint8_t sequence; int16_t current; const char* done; int16_t next; };
    const Case cases[] = {
        {"no group: the next station", false, 1, 0, "xxx", 1},
        {"no group: past the last back to 0", false, 1, 2, "...", 0},
        {"in order: a member not done is polled again", true, 1, 1, "x..", 1},
        {"in order: the next free member", true, 1, 0, "x..", 1},
        {"in order: a done member is passed", true, 1, 0, "xx.", 2},
        {"in order: no wrap past the last", true, 1, 1, ".xx", 1},
        {"in order: after the last the candidate is 0", true, 1, 2, ".xx", 0},
        {"any order: wraps and passes done members", true, 0, 2, "x.x", 1},
        {"any order: the current member not done is passed too", true, 0, 0, "..x", 1},
        {"any order: every member done leaves the station", true, 0, 1, "xxx", 1},
        {"any value but 1 is any order", true, 2, 1, ".x.", 2},
    };
    for (const Case& c : cases) {
        Members(3, c.sequence);
        deviceGroup().bytGroupActive = c.group ? 1 : 0;
        SetDone(c.done);
        measModeState().intCurrentStation = c.current;
        subMeasNextStation();
        EXPECT_EQ(measModeState().intCurrentStation, c.next) << c.name;
    }
}

TEST_F(GroupRules, EveryMemberDoneAndTheResetOfTheRound)
{
    resetMeasStationState();
    EXPECT_EQ(fkt_MeasAllStationsDone(), kTrue) << "no station";
    Members(3);
    for (const auto& [marks, all] : {std::pair{"...", kFalse}, std::pair{"xx.", kFalse}, std::pair{".xx", kFalse},
                                     std::pair{"xxx", kTrue}}) {
        SetDone(marks);
        EXPECT_EQ(fkt_MeasAllStationsDone(), all) << marks;
    }
    subMeasResetGroupFlags();
    EXPECT_EQ(fkt_MeasAllStationsDone(), kFalse);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(measStationState().arrDoneInGroup(i), 0);
}

TEST_F(GroupRules, TheGroupIsJudgedByItsMembersResultWords)
{
    struct Case { const char* name; QStringList results; const char* done; bool good; const char* devices; };
    const Case cases[] = {
        {"good and good with warning", {"IO", "IOW", "IO"}, "xxx", true, "3 of 3 devices"},
        {"not available", {"IO", "NV", "IO"}, "xxx", false, "3 of 3 devices"},
        {"not good", {"NIO", "IO", "IO"}, "xxx", false, "3 of 3 devices"},
        {"not good by tolerance", {"IO", "IO", "NIT"}, "xxx", false, "3 of 3 devices"},
        {"words compared exactly and with case", {"nio", "IOX", "NIOX"}, "xxx", true, "3 of 3 devices"},
        {"an empty word counts as good", {"", "IO", "IO"}, "xxx", true, "3 of 3 devices"},
        {"a member missing", {"IO", "IO", "NV"}, "xx.", false, "2 of 3 devices"},
    };
    for (const Case& c : cases) {
        Members(3);
        DeviceGroup& g = deviceGroup();
        g.lngSerialCount = 6;
        g.lngStatisticTotalIo = 10;
        g.lngStatisticTotalNio = 20;
        g.strSerialP1 = QStringLiteral("P");
        g.strSerialP2 = QStringLiteral("-q");
        appSettings().bytSerialNoFormat = 3;
        for (int i = 0; i < 3; ++i)
            measStationState().arrResult(i) = c.results[i];
        SetDone(c.done);
        window.displayCalls.clear();
        window.groupResults.clear();
        PlcLines();
        subMeasEvaluateGroup();
        EXPECT_EQ(PlcLines(), QStringList{c.good ? QStringLiteral("@10 0") : QStringLiteral("@10 1")}) << c.name;
        EXPECT_EQ(g.lngSerialCount, 7) << c.name;
        EXPECT_EQ(g.lngStatisticTotalIo, c.good ? 11 : 10) << c.name;
        EXPECT_EQ(g.lngStatisticTotalNio, c.good ? 20 : 21) << c.name;
        const QString word = c.good ? QStringLiteral("IO") : QStringLiteral("NIO");
        EXPECT_EQ(window.displayCalls, (QStringList{c.good ? QStringLiteral("group picture 3") : QStringLiteral("group picture 4"),
                                                    QStringLiteral("group chart"), QStringLiteral("group result ") + word}))
            << c.name;
        ASSERT_EQ(window.groupResults.size(), 1) << c.name;
        const QStringList row = window.groupResults[0];
        EXPECT_EQ(row.value(1), word) << c.name;
        EXPECT_EQ(row.value(2), QLatin1String(c.devices)) << c.name;
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d\\d s$")).match(row.value(3)).hasMatch()) << row.value(3).toStdString();
        EXPECT_EQ(row.value(4), QStringLiteral("P007-q")) << c.name;
        // The protocol writer reads the done marks: the judgement leaves them.
        EXPECT_EQ(measStationState().arrDoneInGroup(0), -1) << c.name;
    }
}

TEST_F(GroupRules, CountersAtTheLargestValueGoOnAtOneAndTheGroupTimeSpansMidnight)
{
    Members(1);
    DeviceGroup& g = deviceGroup();
    const int32_t top = std::numeric_limits<int32_t>::max();
    g.lngSerialCount = top;
    g.lngStatisticTotalIo = top;
    measStationState().arrResult(0) = QStringLiteral("IO");
    SetDone("x");
    appSettings().bytSerialNoFormat = 4;
    // The round began two seconds before midnight and ends one second after it.
    measModeState().sngStartTime = 86398.0F;
    clsTimevalue::setNowProvider([] { return 1000; });
    subMeasEvaluateGroup();
    clsTimevalue::setNowProvider({});
    EXPECT_EQ(g.lngSerialCount, 1);
    EXPECT_EQ(g.lngStatisticTotalIo, 1);
    ASSERT_EQ(window.groupResults.size(), 1);
    EXPECT_EQ(window.groupResults[0].value(3), QStringLiteral("3.00 s"));
    EXPECT_EQ(window.groupResults[0].value(4), QStringLiteral("0001"));
    EXPECT_FLOAT_EQ(measModeState().sngStartTime, 1.0F);
}

TEST_F(GroupRules, GivingUpPendingMembersCountsThemWithoutTouchingTheDoneMarks)
{
    Members(3);
    SetDone("x..");
    int16_t start = 5;
    EXPECT_EQ(fkt_MeasAcknowledgePending(start), 1);
    EXPECT_EQ(start, 2) << "lowered to the last station";
    const DeviceGroup& g = deviceGroup();
    EXPECT_EQ(g.lngMemberNaCount, (std::vector<int32_t>{0, 0, 1}));
    start = 0;
    fkt_MeasAcknowledgePending(start);
    EXPECT_EQ(g.lngMemberNaCount, (std::vector<int32_t>{0, 1, 2})) << "done members are skipped";
    EXPECT_EQ(measStationState().arrDoneInGroup(0), -1);
    EXPECT_EQ(measStationState().arrDoneInGroup(1), 0);
}

TEST_F(GroupRules, TheProgramChainFindsTheNextMemberOnTheSameInstrument)
{
    Members(4);
    DeviceGroup& g = deviceGroup();
    // Members 0, 2 and 3 share slot 0; member 3 and member 1 (alone on slot 1) switch nothing.
    const int16_t devices[] = {0, 1, 0, 0};
    for (int i = 0; i < 4; ++i)
        measStationState().arrDevice(i) = devices[i];
    g.intMemberProgram = {5, -1, 7, -1};
    struct Case { int16_t station; bool roundEnds; int16_t member; };
    const Case cases[] = {
        {0, false, 2},   // the next member on the instrument
        {0, true, 0},    // the round ends: back to the first member's program
        {2, false, 0},   // no later member with a program: the first one
        {3, false, 0},
        {1, false, -1},  // the only member on its instrument has no program
    };
    for (const Case& c : cases)
        EXPECT_EQ(fkt_MeasFindProgramMember(c.station, c.roundEnds), c.member) << c.station << " " << c.roundEnds;
    g.intMemberProgram = {-1, -1, 6, -1};
    EXPECT_EQ(fkt_MeasFindProgramMember(2, true), 2) << "the station itself";
}

// ---- Whole rounds against simulated instruments ----------------------------------------------------

namespace {

class GroupRun : public MeasModeTest {
protected:
    void SetUp() override
    {
        MeasModeTest::SetUp();
        for (int i = 0; i < 3; ++i)
            AddUdpStation(QStringLiteral("1000000%1").arg(i + 1), QStringLiteral("Press %1").arg(i + 1));
    }
    /// The group: one member per slot given, programs (-1 none), read order and early-end rules.
    void Group(const std::vector<int16_t>& devices, const std::vector<int16_t>& programs, uint8_t sequence,
               uint8_t breakAtNio = 0, uint8_t newMeasurement = 0, uint8_t result = 0)
    {
        DeviceGroup& g = deviceGroup();
        g.bytGroupActive = 1;
        g.setMemberCount(static_cast<int>(devices.size()));
        g.intMemberDevice = devices;
        g.intMemberProgram = programs;
        for (size_t i = 0; i < devices.size(); ++i)
            g.strMemberCaption[i] = QStringLiteral("M%1").arg(i + 1);
        g.bytSequence = sequence;
        g.bytBreakAtNio = breakAtNio;
        g.bytNewMeasurement = newMeasurement;
        g.bytResult = result;
    }
    void Start()
    {
        ASSERT_EQ(fkt_MeasStartMeasMode(0, -1), 1);
        Forget();
        PlcLines();
        lines.clear();
    }
    /// The measurement window's passes until the condition holds; what each station receives and the
    /// lines the PLC is sent meanwhile are added to `got` and `lines`.
    bool Passes(const std::function<bool()>& condition)
    {
        return tormelle::test::Passes([&] {
            for (size_t i = 0; i < stations.size(); ++i)
                got[i] += Received(stations[i]);
            lines += PlcLines();
            return condition();
        });
    }
    /// The passes until each station given was polled `n` times while its piece counter is known (a
    /// station whose counter was not known yet had its release of a missed cycle sent first, which a
    /// cycle finished just then would be given away to).
    bool PolledTimes(std::initializer_list<size_t> which, int n)
    {
        const auto known = [&](size_t i) { return measStationState().arrPieceCounter(static_cast<int16_t>(i)) == stations[i]->pieceCounter(); };
        std::vector<int> from(stations.size(), -1);
        return Passes([&] {
            return std::all_of(which.begin(), which.end(), [&](size_t i) {
                if (from[i] < 0 && known(i))
                    from[i] = static_cast<int>(got[i].size());
                return from[i] >= 0 && Polls(got[i].mid(from[i])) >= n;
            });
        });
    }
    /// What the stations received and the PLC lines, for a failure's report.
    std::string Seen() const
    {
        QStringList out;
        for (size_t i = 0; i < got.size(); ++i)
            out << QStringLiteral("station %1: %2").arg(i).arg(got[i].join(QLatin1Char(' ')));
        out << QStringLiteral("PLC: ") + lines.join(QLatin1Char('|'));
        return out.join(QLatin1Char('\n')).toStdString();
    }
    /// A station's commands without its polls (each "MSTA?" and the look at the piece counter after it).
    static QStringList WithoutPolls(const QStringList& received)
    {
        QStringList out;
        for (qsizetype i = 0; i < received.size(); ++i) {
            if (received[i] == QLatin1String("MSTA?")) {
                if (received.value(i + 1) == QLatin1String("MERG?"))
                    ++i;
                continue;
            }
            out << received[i];
        }
        return out;
    }
    /// Whether nothing of the run is under way at any station.
    static bool Settled() { return MeasFetchScheduler() && !MeasFetchScheduler()->busy(); }
    /// What the stations received is forgotten.
    void Forget()
    {
        ForgetReceived();
        got.assign(stations.size(), QStringList());
    }
    /// Lets events run until the condition holds (false when it did not within a generous limit).
    static bool WaitUntil(const std::function<bool()>& condition)
    {
        const QDeadlineTimer deadline(60000);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        return true;
    }
    static void Results(sim::InstrumentStation* s, std::initializer_list<const char*> words)
    {
        s->config().cycleResults.clear();
        for (const char* w : words)
            s->config().cycleResults.append(QByteArray(w));
    }

    std::vector<QStringList> got;
    QStringList lines;
};

}  // namespace

TEST_F(GroupRun, InOrderTheCurrentMemberIsPolledUntilItDelivers)
{
    Group({0, 1, 2}, {-1, -1, -1}, 1);
    Results(stations[0], {"IO", "NV"});
    Results(stations[2], {"IOW"});
    Start();
    stations[1]->finishCycle();  // not its turn yet
    ASSERT_TRUE(PolledTimes({0}, 3)) << Seen();
    EXPECT_TRUE(got[1].isEmpty());
    EXPECT_TRUE(got[2].isEmpty());
    EXPECT_EQ(measModeState().intCurrentStation, 0);
    EXPECT_TRUE(stations[1]->cycleWaiting());
    stations[0]->finishCycle();
    // The first member's cycle, then the second member's waiting one.
    ASSERT_TRUE(Passes([] { return measModeState().lngCycleCount == 2; })) << Seen();
    EXPECT_FALSE(stations[1]->cycleWaiting());
    EXPECT_EQ(measModeState().intCurrentStation, 2);
    stations[2]->finishCycle();
    ASSERT_TRUE(Passes([&] { return lines.size() >= 4; })) << Seen();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("@3 004 ")));
    EXPECT_EQ(lines[3], QStringLiteral("@10 0"));
    EXPECT_EQ(measModeState().intCurrentStation, 0);
    EXPECT_EQ(fkt_MeasAllStationsDone(), kFalse) << "a new round";
    ASSERT_EQ(window.groupResults.size(), 1);
    EXPECT_EQ(window.groupResults[0].value(2), QStringLiteral("3 of 3 devices"));

    // A round with "NV" at the first member (no early end) is judged not good at its end.
    lines.clear();
    for (sim::InstrumentStation* s : stations)
        s->finishCycle();
    ASSERT_TRUE(Passes([&] { return lines.size() >= 4; })) << Seen();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("@3 002 1 1 ")));
    EXPECT_EQ(lines[3], QStringLiteral("@10 1"));
    const DeviceGroup& g = deviceGroup();
    EXPECT_EQ(g.lngStatisticTotalIo, 1);
    EXPECT_EQ(g.lngStatisticTotalNio, 1);
    EXPECT_EQ(g.lngSerialCount, 2);
    EXPECT_EQ(g.lngMemberIoCount, (std::vector<int32_t>{1, 2, 2}));
    EXPECT_EQ(g.lngMemberNioCount, (std::vector<int32_t>{1, 0, 0}));
}

TEST_F(GroupRun, AnyOrderPollsOnlyTheMembersNotDone)
{
    Group({0, 1, 2}, {-1, -1, -1}, 0);
    Start();
    // Every member is polled while none has delivered.
    ASSERT_TRUE(PolledTimes({0, 1, 2}, 2)) << Seen();
    stations[1]->finishCycle();
    ASSERT_TRUE(Passes([] { return measStationState().arrDoneInGroup(1) == -1; })) << Seen();
    Forget();
    ASSERT_TRUE(PolledTimes({0, 2}, 2)) << Seen();
    EXPECT_TRUE(got[1].isEmpty()) << "a member that delivered is not polled again";
    stations[0]->finishCycle();
    stations[2]->finishCycle();
    ASSERT_TRUE(Passes([&] { return !GroupLines(lines).isEmpty(); })) << Seen();
    EXPECT_EQ(GroupLines(lines), QStringList{QStringLiteral("@10 0")});
    EXPECT_EQ(measModeState().lngCycleCount, 3);
}

TEST_F(GroupRun, ANotGoodMemberEndsTheRoundAndGivesUpTheOthers)
{
    Group({0, 1, 2}, {-1, -1, -1}, 1, 1);
    Results(stations[0], {"NIO"});
    Start();
    ASSERT_TRUE(PolledTimes({0}, 2)) << Seen();
    Forget();
    stations[0]->finishCycle();
    ASSERT_TRUE(Passes([&] { return window.groupResults.size() == 1 && Settled(); })) << Seen();
    const QStringList giveUp{QStringLiteral("MERG?"), QStringLiteral("REDY!")};
    EXPECT_EQ(got[1], giveUp);
    EXPECT_EQ(got[2], giveUp);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("@3 002 1 1 ")));
    EXPECT_EQ(lines[1], QStringLiteral("@10 1"));
    ASSERT_EQ(window.groupResults.size(), 1);
    EXPECT_EQ(window.groupResults[0].value(1), QStringLiteral("NIO"));
    EXPECT_EQ(window.groupResults[0].value(2), QStringLiteral("1 of 3 devices"));
    const DeviceGroup& g = deviceGroup();
    EXPECT_EQ(g.lngMemberNioCount, (std::vector<int32_t>{1, 0, 0}));
    EXPECT_EQ(g.lngMemberNaCount, (std::vector<int32_t>{0, 1, 1}));
    EXPECT_TRUE(window.displayCalls.contains(QStringLiteral("group picture 4")));
    EXPECT_EQ(measModeState().intCurrentStation, 0);
    // The next round begins at the first member again.
    Forget();
    ASSERT_TRUE(PolledTimes({0}, 2)) << Seen();
    EXPECT_TRUE(got[1].isEmpty());
    EXPECT_TRUE(got[2].isEmpty());
}

TEST_F(GroupRun, AFailedExchangeWhileGivingUpLeavesTheRestCountedOnly)
{
    Group({0, 1, 2}, {-1, -1, -1}, 1, 1);
    Results(stations[0], {"NV"});
    Start();
    ASSERT_TRUE(PolledTimes({0}, 2)) << Seen();
    Forget();
    // The second member stops answering "MERG?" (however often it is asked within the time-out).
    stations[1]->faults().add(sim::FaultRule(sim::FaultKind::NoAnswer, "MERG?"));
    stations[0]->finishCycle();
    ASSERT_TRUE(Passes([&] { return window.groupResults.size() == 1 && Settled(); })) << Seen();
    stations[1]->faults().clear();
    EXPECT_EQ(got[1].count(QStringLiteral("REDY!")), 1) << "released after its failed \"MERG?\"";
    EXPECT_TRUE(got[2].isEmpty());
    EXPECT_EQ(deviceGroup().lngMemberNaCount, (std::vector<int32_t>{0, 1, 1}));
    EXPECT_EQ(GroupLines(lines), QStringList{QStringLiteral("@10 1")});
}

// A member whose instrument is known silent (its pause has passed) is given up as briefly as it is
// polled: an answer that comes only after a poll's short wait is not waited for, and the member rests
// again; the members after it are only counted. The same for the program change of a shared
// instrument that is known silent.
TEST_F(GroupRun, AMemberKnownSilentIsAskedAsBrieflyAsItsPoll)
{
    Group({0, 1, 2}, {-1, -1, -1}, 1, 1);
    Results(stations[0], {"NIO"});
    Start();
    ASSERT_TRUE(PolledTimes({0}, 2)) << Seen();
    Forget();
    LinkStationFailed(1);
    ASSERT_TRUE(WaitUntil([] { return !LinkStationResting(1); }));
    sim::FaultRule late(sim::FaultKind::Late);
    late.delayMs = 1500;  // beyond a poll's short wait, within the answer time-out
    stations[1]->faults().add(late);
    stations[0]->finishCycle();
    ASSERT_TRUE(Passes([&] { return window.groupResults.size() == 1; })) << Seen();
    EXPECT_TRUE(LinkStationResting(1)) << "its late answers were waited for";
    EXPECT_TRUE(got[2].isEmpty());
    EXPECT_EQ(deviceGroup().lngMemberNaCount, (std::vector<int32_t>{0, 1, 1}));
    stations[1]->faults().clear();
}

TEST_F(GroupRun, TheProgramChangeOfASharedInstrumentKnownSilentWaitsBriefly)
{
    Group({0, 1, 0}, {5, -1, 7}, 1);
    Start();
    LinkStationFailed(0);
    ASSERT_TRUE(WaitUntil([] { return !LinkStationResting(0); }));
    // Its acknowledgement and the asking back of a selection whose acknowledgement did not come
    // both come late.
    sim::FaultRule late(sim::FaultKind::Late, "PRNR");
    late.delayMs = 1500;
    stations[0]->faults().add(late);
    ForgetReceived();
    subMeasSendNextMemberProgram(0);
    // The selection once, then its asking back, sent again within a poll's short wait.
    const QStringList asked = Received(stations[0]);
    ASSERT_GE(asked.size(), 2);
    EXPECT_EQ(asked.first(), QStringLiteral("PRNR! 7"));
    EXPECT_EQ(asked.count(QStringLiteral("PRNR?")), asked.size() - 1) << asked.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(LinkStationResting(0)) << "its late answers were waited for";
    stations[0]->faults().clear();
    // Answering again: the next change is acknowledged, and the pause ends.
    ASSERT_TRUE(WaitUntil([] { return !LinkStationResting(0); }));
    subMeasSendNextMemberProgram(2);
    EXPECT_FALSE(LinkStationSilent(0));
    EXPECT_EQ(stations[0]->program(), 5);
}

TEST_F(GroupRun, ASharedInstrumentStepsThroughItsMembersPrograms)
{
    Group({0, 0}, {5, 7}, 1);
    ASSERT_EQ(fkt_MeasStartMeasMode(0, -1), 1);
    const QStringList programs = Received(stations[0]).filter(QStringLiteral("PRNR!"));
    EXPECT_EQ(programs, (QStringList{QStringLiteral("PRNR! 5"), QStringLiteral("PRNR! 7"), QStringLiteral("PRNR! 5")}));
    EXPECT_EQ(stations[0]->program(), 5);
    PlcLines();
    Forget();
    ASSERT_TRUE(PolledTimes({0}, 2)) << Seen();
    Forget();
    // The cycle's release follows its fetch (the next member's poll of the same instrument may find
    // it idle and release it once more).
    const auto releaseOfTheCycle = [](const QStringList& sent) {
        return sent.indexOf(QStringLiteral("REDY!"), std::max<qsizetype>(sent.indexOf(QStringLiteral("MALL?")), 0));
    };
    stations[0]->finishCycle();
    ASSERT_TRUE(Passes([] { return measModeState().lngCycleCount == 1 && Settled(); })) << Seen();
    QStringList sent = got[0];
    qsizetype ready = releaseOfTheCycle(sent);
    ASSERT_GT(ready, 0) << sent.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(sent[ready - 1], QStringLiteral("PRNR! 7"));
    EXPECT_EQ(stations[0]->program(), 7);
    EXPECT_EQ(measModeState().intCurrentStation, 1);
    Forget();
    stations[0]->finishCycle();
    ASSERT_TRUE(Passes([] { return measModeState().lngCycleCount == 2 && Settled(); })) << Seen();
    sent = got[0];
    ready = releaseOfTheCycle(sent);
    ASSERT_GT(ready, 0) << sent.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(sent[ready - 1], QStringLiteral("PRNR! 5")) << "the round ends: back to the first member";
    EXPECT_EQ(stations[0]->program(), 5);
    EXPECT_EQ(GroupLines(lines), QStringList{QStringLiteral("@10 0")});
    EXPECT_EQ(measStationState().arrProgramNo(1), 7);
}

// The window's pass, as measurement mode runs in the program: the next member's program goes to the
// shared instrument before its release there too.
TEST_F(GroupRun, ASharedInstrumentGetsItsNextMembersProgramAlsoThroughTheWindowsPass)
{
    Group({0, 0}, {5, 7}, 1);
    ASSERT_EQ(fkt_MeasStartMeasMode(0, -1), 1);
    PlcLines();
    ForgetReceived();
    stations[0]->finishCycle();
    QStringList sent;
    ASSERT_TRUE(WaitUntil([&] {
        fkt_MeasWindowPass();
        sent += Received(stations[0]);
        return sent.contains(QStringLiteral("REDY!"));
    }));
    // The cycle's release is the first: the next member's poll of the same instrument may follow
    // within the same pass.
    const qsizetype ready = sent.indexOf(QStringLiteral("REDY!"));
    ASSERT_GT(ready, 0);
    EXPECT_EQ(sent[ready - 1], QStringLiteral("PRNR! 7")) << sent.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(stations[0]->program(), 7);
}

TEST_F(GroupRun, TheNextMembersProgramIsSentAgainAfterATransferFaultOrAskedBackAfterALostAcknowledgement)
{
    Group({0, 0}, {5, 7}, 1);
    ASSERT_EQ(fkt_MeasStartMeasMode(0, -1), 1);
    PlcLines();
    Forget();
    struct Case {
        sim::FaultKind kind;
        int status;
        const char* program;  ///< the program the next member measures with
        int number;
    };
    // The request arrived garbled, then its acknowledgement was lost (the instrument took it).
    const Case cases[] = {{sim::FaultKind::ErrorStatus, 7, "PRNR! 7", 7},
                          {sim::FaultKind::ErrorStatus, 4, "PRNR! 5", 5},
                          {sim::FaultKind::LoseDatagram, 0, "PRNR! 7", 7},
                          {sim::FaultKind::LoseDatagram, 0, "PRNR! 5", 5}};
    int32_t cycles = 0;
    for (const Case& c : cases) {
        sim::FaultRule fault(c.kind, c.program);
        fault.status = c.status;
        fault.count = 1;
        stations[0]->faults().add(fault);
        stations[0]->finishCycle();
        ++cycles;
        ASSERT_TRUE(Passes([&] { return measModeState().lngCycleCount == cycles && Settled(); })) << c.program;
        const QStringList sent = got[0];
        Forget();
        EXPECT_TRUE(stations[0]->faults().take(c.program).isEmpty()) << c.program << ": the fault did not come to pass";
        EXPECT_EQ(stations[0]->program(), c.number) << c.program << ": " << sent.join(QLatin1Char(' ')).toStdString();
        stations[0]->faults().clear();
    }
    EXPECT_EQ(measModeState().lngCycleCount, 4);
}

TEST_F(GroupRun, ANewResultAtTheFirstMemberJudgesTheRoundAndOpensTheNext)
{
    Group({0, 1, 2}, {-1, -1, -1}, 1, 0, 1);
    Start();
    ASSERT_TRUE(PolledTimes({0}, 1)) << Seen();
    stations[0]->finishCycle();
    ASSERT_TRUE(Passes([] { return measModeState().intCurrentStation == 1; })) << Seen();
    // While the first member has nothing new, it is polled besides the current member.
    Forget();
    ASSERT_TRUE(PolledTimes({0, 1}, 2)) << Seen();
    EXPECT_TRUE(got[2].isEmpty());
    stations[1]->finishCycle();
    ASSERT_TRUE(Passes([] { return measModeState().intCurrentStation == 2; })) << Seen();
    ASSERT_TRUE(PolledTimes({2}, 1)) << Seen();
    lines.clear();
    Forget();

    // Member 3 is pending when member 1 has a new cycle.
    stations[0]->finishCycle();
    ASSERT_TRUE(Passes([&] { return lines.size() >= 2 && Settled(); })) << Seen();
    // Given up: its piece counter asked and its cycle released, once (its poll under way gave way).
    // A poll of it may have been under way when the break came: the break's counter question and
    // release end what it received.
    EXPECT_EQ(got[2].mid(got[2].size() - 2), (QStringList{QStringLiteral("MERG?"), QStringLiteral("REDY!")}))
        << got[2].join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(got[2].count(QStringLiteral("REDY!")), 1) << got[2].join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(got[2].contains(QStringLiteral("PRNR?"))) << got[2].join(QLatin1Char(' ')).toStdString();
    // The new round polls the second member at once: polled, never fetched from.
    EXPECT_EQ(WithoutPolls(got[1]), QStringList()) << "no fetch from another member";
    EXPECT_FALSE(stations[0]->cycleWaiting()) << "the first member's new cycle is fetched at once";
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("@10 1"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("@3 002 ")));
    ASSERT_EQ(window.groupResults.size(), 1);
    EXPECT_EQ(window.groupResults[0].value(2), QStringLiteral("2 of 3 devices"));
    EXPECT_EQ(deviceGroup().lngMemberNaCount, (std::vector<int32_t>{0, 0, 1}));
    EXPECT_EQ(deviceGroup().lngMemberIoCount, (std::vector<int32_t>{2, 1, 0}));
    // The new round has its first member done and goes on with the second.
    EXPECT_EQ(measStationState().arrDoneInGroup(0), -1);
    EXPECT_EQ(measStationState().arrDoneInGroup(1), 0);
    EXPECT_EQ(measModeState().intCurrentStation, 1);
    Forget();
    ASSERT_TRUE(PolledTimes({1}, 2)) << Seen();
    EXPECT_TRUE(got[2].isEmpty()) << "the member given up waits for its turn";
}

TEST_F(GroupRun, EveryJudgedGroupWritesItsProtocolWhenAskedFor)
{
    Group({0, 1}, {-1, -1}, 0, 0, 0, 1);
    DeviceGroup& g = deviceGroup();
    g.bytSerialCountMode = 2;  // continuous: the first cycle's batch restarts nothing
    g.lngSerialCount = 41;
    Start();
    auto protocols = [] {
        QStringList out;
        QDirIterator it(appSettings().strDataDir, {QStringLiteral("*.qpg")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.next();
        return out;
    };
    for (int32_t round = 0; round < 2; ++round) {
        stations[0]->finishCycle();
        stations[1]->finishCycle();
        ASSERT_TRUE(Passes([&] { return g.lngSerialCount == 42 + round; })) << round;
    }
    EXPECT_EQ(g.lngSerialCount, 43);
    const QStringList written = protocols();
    ASSERT_EQ(written.size(), 2);
    EXPECT_TRUE(written.filter(QStringLiteral("0042")).size() == 1 && written.filter(QStringLiteral("0043")).size() == 1)
        << written.join(QLatin1Char(' ')).toStdString();
    // Switched off: no file and no message.
    g.bytResult = 0;
    stations[0]->finishCycle();
    stations[1]->finishCycle();
    ASSERT_TRUE(Passes([&] { return g.lngSerialCount == 44; })) << Seen();
    EXPECT_EQ(g.lngSerialCount, 44);
    EXPECT_EQ(protocols().size(), 2);
    for (const QStringList& m : window.messages)
        EXPECT_FALSE(m.value(1).contains(QStringLiteral("/145]"))) << m.value(1).toStdString();
}
