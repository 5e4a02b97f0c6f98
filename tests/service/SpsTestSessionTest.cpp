// The PLC input/output test without its window: words, loading, the tick and the way out, against the
// simulated station.

#include "ServiceTestSupport.h"

#include "link/CommContext.h"
#include "service/modSpsTest.h"

using namespace tormelle;
using namespace tormelle::test;

TEST(SpsTestWords, InputWordLightsItsBits)
{
    // The word comes back signed: FFFF sets all sixteen bits and reads as -1. Digits count in
    // either case, and 10000 is refused because 0x10000 needs a seventeenth bit.
    const struct {
        const char* answer;
        bool ok;
        int16_t word;
    } cases[] = {{"105", true, 0x105}, {"0", true, 0}, {"FFFF", true, -1}, {"1ff", true, 0x1FF},
                 {"", false, 0},       {"XYZ", false, 0}, {"10000", false, 0}};
    for (const auto& c : cases) {
        int16_t word = 0;
        EXPECT_EQ(fkt_SpsTestInputWord(QLatin1String(c.answer), &word), c.ok) << c.answer;
        if (c.ok) {
            EXPECT_EQ(word, c.word) << c.answer;
        }
    }
}

TEST(SpsTestWords, OutputWordInUpperCaseHexadecimal)
{
    std::array<bool, kSpsOutputs> boxes{};
    EXPECT_EQ(fkt_SpsTestOutputCommand(fkt_SpsTestOutputWord(boxes)), QStringLiteral("SPSO! 0"));
    // Box n stands for bit n: box 0 gives 1 and box 10 gives 0x400, together 401.
    boxes[0] = boxes[10] = true;
    EXPECT_EQ(fkt_SpsTestOutputCommand(fkt_SpsTestOutputWord(boxes)), QStringLiteral("SPSO! 401"));
    boxes.fill(true);
    EXPECT_EQ(fkt_SpsTestOutputCommand(fkt_SpsTestOutputWord(boxes)), QStringLiteral("SPSO! FFF"));
}

TEST(SpsTestWords, RawValueFieldWithoutNumberCountsAsZero)
{
    // Fields are counted from 1 and parted by commas, so field 4 of this answer is -2045. Field 4
    // of "12" does not exist and counts as 0 too.
    EXPECT_EQ(fkt_SpsTestRawValue(QStringLiteral("2045,1.0,V,-2045"), 1), 2045);
    EXPECT_EQ(fkt_SpsTestRawValue(QStringLiteral("2045,1.0,V,-2045"), 4), -2045);
    EXPECT_EQ(fkt_SpsTestRawValue(QStringLiteral("abc,1.0,V"), 1), 0);
    EXPECT_EQ(fkt_SpsTestRawValue(QStringLiteral("12"), 4), 0);
}

class SpsTest : public ServiceTest {};

TEST_F(SpsTest, LoadReadsTaresAndProgram)
{
    station->setParameter("TARA X", "1");
    station->setParameter("TARA Y", "0");
    SpsTestSession s(0, false);
    s.load();
    EXPECT_EQ(Received(), (QStringList{"TARA? X", "TARA? Y", "PRNR?"}));
    EXPECT_TRUE(s.panel.taraX);
    EXPECT_FALSE(s.panel.taraY);
    EXPECT_EQ(s.panel.program, 3);
    EXPECT_EQ(s.programAtStart(), 3);
    EXPECT_TRUE(s.testActive());
}

TEST_F(SpsTest, AnswersThatFitNoControl)
{
    // An answer can be a usable program number and still match no entry: 9 is kept as the program
    // at the start while the panel shows -1. For 300 and abc the program at the start is 0.
    const struct {
        const char* tara;
        bool taraX;
        const char* program;
        int entry;
        int atStart;
    } cases[] = {{"2", true, "9", -1, 9}, {"x", true, "300", -1, 0}, {"0", false, "abc", -1, 0}, {"1", true, "7", 7, 7}};
    for (const auto& c : cases) {
        station->faults().clear();
        sim::FaultRule tara(sim::FaultKind::ReplaceAnswer, "TARA? X");
        tara.answerText = c.tara;
        sim::FaultRule program(sim::FaultKind::ReplaceAnswer, "PRNR?");
        program.answerText = c.program;
        station->faults().add(tara);
        station->faults().add(program);
        SpsTestSession s(0, true);
        // The box starts ticked, so the cases show that 0 unticks it while 2 and x leave it
        // ticked.
        s.panel.taraX = true;
        s.load();
        EXPECT_EQ(s.panel.taraX, c.taraX) << c.tara;
        EXPECT_EQ(s.panel.program, c.entry) << c.program;
        EXPECT_EQ(s.programAtStart(), c.atStart) << c.program;
    }
}

TEST_F(SpsTest, TickReadsInputsWritesOutputsAndValues)
{
    station->setParameter("SPSI", "105");
    station->setParameter("MESX", "12.500");
    station->setParameter("MESY", "3.25");
    station->setParameter("ROHW", "2045,0,V,-2044,0,mV");
    SpsTestSession s(0, false);
    s.load();
    // Received() hands out the commands since its last call and empties the list, so this drops
    // those of load().
    Received();
    EXPECT_EQ(s.tick(), SpsTestSession::TickEnd::Again);
    EXPECT_EQ(Received(), (QStringList{"SPSI?", "SPSO! 0", "MESX?", "MESY?", "ROHW?"}));
    // 0x105 is 0x100 + 4 + 1, so bits 8, 2 and 0 light lamps 8, 2 and 0.
    const std::array<bool, kSpsInputLamps> lit{true, false, true, false, false, false, false, false, true};
    EXPECT_EQ(s.panel.lamps, lit);
    EXPECT_EQ(s.panel.xValue, QStringLiteral("12.500"));
    EXPECT_EQ(s.panel.yValue, QStringLiteral("3.25"));
    // X is judged by field 1 of ROHW, 2045, and Y by field 4, -2044, which is one short of the
    // limit.
    EXPECT_TRUE(s.panel.xOver);
    EXPECT_FALSE(s.panel.yOver);
    EXPECT_FALSE(s.panel.deviceError);

    s.panel.outputs[0] = s.panel.outputs[10] = true;
    // A click only marks the tare as pending. The next tick sends it, after the outputs and before
    // the measured values are read, and then clears the mark.
    s.clickTaraX(true);
    s.clickTaraY(true);
    s.tick();
    EXPECT_EQ(Received(), (QStringList{"SPSI?", "SPSO! 401", "TARA! X,1", "TARA! Y,1", "MESX?", "MESY?", "ROHW?"}));
    EXPECT_EQ(station->parameter("SPSO"), QByteArray("401"));
    EXPECT_EQ(station->parameter("TARA X"), QByteArray("1"));
    EXPECT_FALSE(s.taraXPending());
}

TEST_F(SpsTest, OverloadLimits)
{
    const struct {
        const char* raw;
        bool xOver;
        bool yOver;
    } cases[] = {{"2044,0,V,-2044", false, false}, {"2045,0,V,0", true, false}, {"-2045,0,V,2045", true, true},
                 {",0,V,", false, false}};
    // One session runs through all cases, so the last one, with empty fields, also shows that both
    // overload marks go out again.
    SpsTestSession s(0, false);
    s.load();
    for (const auto& c : cases) {
        station->setParameter("ROHW", c.raw);
        s.tick();
        EXPECT_EQ(s.panel.xOver, c.xOver) << c.raw;
        EXPECT_EQ(s.panel.yOver, c.yOver) << c.raw;
    }
}

TEST_F(SpsTest, ProgramChangeAndTheWayOut)
{
    SpsTestSession s(0, false);
    s.load();
    Received();
    // The choice waits for the tick, which sends it first and reads the tares again before the
    // usual round.
    s.chooseProgram(5);
    s.tick();
    EXPECT_EQ(Received(), (QStringList{"PRNR! 5", "TARA? X", "TARA? Y", "SPSI?", "SPSO! 0", "MESX?", "MESY?", "ROHW?"}));
    EXPECT_EQ(s.panel.captionProgram, 5);
    EXPECT_TRUE(s.panel.resetProgramShown);
    EXPECT_FALSE(s.programPending());
    EXPECT_EQ(station->program(), 5);

    // The request too is carried out by the tick: it skips the usual round, ends the test and
    // restores program 3, which load() had found.
    s.requestQuit();
    EXPECT_EQ(s.tick(), SpsTestSession::TickEnd::Close);
    EXPECT_EQ(Received(), (QStringList{"TEST! 0", "PRNR! 3"}));
    EXPECT_FALSE(s.testActive());
}

TEST_F(SpsTest, PiezoStationHasNoYTare)
{
    SpsTestSession s(0, true);
    s.load();
    s.clickTaraY(true);
    s.chooseProgram(2);
    s.tick();
    for (const QString& command : Received())
        EXPECT_FALSE(command.startsWith(QStringLiteral("TARA? Y")) || command.startsWith(QStringLiteral("TARA! Y")))
            << command.toStdString();
}

TEST_F(SpsTest, FailuresKeepWhatIsPendingAndShowTheError)
{
    SpsTestSession s(0, false);
    s.load();
    s.clickTaraX(true);
    // One refusal of SPSO! ends the tick at that command: the tare click stays pending and is sent
    // in the next tick, which also clears the error.
    Refuse("SPSO!", 1);
    Received();
    s.tick();
    EXPECT_EQ(Received(), (QStringList{"SPSI?", "SPSO! 0"}));
    EXPECT_TRUE(s.panel.deviceError);
    EXPECT_TRUE(s.taraXPending());
    s.tick();
    EXPECT_EQ(Received(), (QStringList{"SPSI?", "SPSO! 0", "TARA! X,1", "MESX?", "MESY?", "ROHW?"}));
    EXPECT_FALSE(s.panel.deviceError);

    Refuse("MESX?", 1);
    // An old value is put in to show that a refused MESX? empties the field instead of leaving the
    // value standing.
    s.panel.xValue = QStringLiteral("1");
    s.tick();
    EXPECT_TRUE(s.panel.xValue.isEmpty());
    EXPECT_TRUE(s.panel.deviceError);
}

TEST_F(SpsTest, DeadLinkClosesAfterTheFourthFailedExit)
{
    SpsTestSession s(0, false);
    s.load();
    s.panel.resetProgram = false;
    commContext().intReportTimeouts = 0;
    commContext().intMultiAnswerOk = -1;
    Silence();
    s.requestQuit();
    // Each failed exit counts one attempt and keeps the session open. When kSpsExitAttempts are
    // used up, the next tick closes it without sending anything.
    for (int attempt = 1; attempt <= kSpsExitAttempts; ++attempt) {
        EXPECT_EQ(s.tick(), SpsTestSession::TickEnd::Again) << attempt;
        EXPECT_TRUE(s.panel.deviceError);
        EXPECT_EQ(s.exitAttempts(), attempt);
    }
    Received();
    EXPECT_EQ(s.tick(), SpsTestSession::TickEnd::Close);
    EXPECT_TRUE(Received().isEmpty()) << "no fifth attempt and no program restore";
    EXPECT_TRUE(ui->boxes.isEmpty());
}
