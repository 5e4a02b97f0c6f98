// The default initialisation and the statistic reset without their dialogs: the selection rule and
// the two sequences against the simulated station.

#include "ServiceTestSupport.h"

#include "service/modProgramReset.h"

using namespace tormelle;
using namespace tormelle::test;

namespace {

// Turns program numbers into the flag array the service functions take. Programs({2, 5}) sets
// entries 2 and 5 and leaves the other flags false.
ProgramSelection Programs(std::initializer_list<int> chosen)
{
    // The empty braces clear every flag; without them the entries not chosen could hold leftover
    // values.
    ProgramSelection programs{};
    for (int k : chosen)
        programs[static_cast<size_t>(k)] = true;
    return programs;
}

// The six commands a statistic reset must send for one program. PRNR! selects the program first,
// because the five commands after it carry no program number.
QStringList CounterResets(int program)
{
    return {QStringLiteral("PRNR! %1").arg(program), "MERG! 0,0", "FCNT! 0,0,0", "HCNT! 0", "TCNT! 0", "DCNT! 0,0"};
}

}  // namespace

// Ticks the boxes one after the other. A single box already enables the start, while allPrograms
// turns true with the last one, k == kResetPrograms - 1.
TEST(ResetSelection, AllProgramsFollowsTheEightBoxes)
{
    ProgramSelection programs{};
    for (int k = 0; k < kResetPrograms; ++k) {
        programs[static_cast<size_t>(k)] = true;
        const ResetSelectionState state = fkt_ResetSelectionAfterProgramClick(programs);
        EXPECT_TRUE(state.startEnabled) << k;
        EXPECT_EQ(state.allPrograms, k == kResetPrograms - 1) << k;
    }
    programs[4] = false;
    EXPECT_FALSE(fkt_ResetSelectionAfterProgramClick(programs).allPrograms);
    programs.fill(false);
    const ResetSelectionState none = fkt_ResetSelectionAfterProgramClick(programs);
    EXPECT_FALSE(none.startEnabled);
    EXPECT_FALSE(none.allPrograms);
}

class ProgramReset : public ServiceTest {};

// The closing PRNR! 3 comes from ServiceTest::SetUp, which starts the station on program 3.
TEST_F(ProgramReset, DefaultInitOfChosenProgramsRestoresTheActiveOne)
{
    EXPECT_EQ(fkt_ServiceDefaultInit(0, Programs({2, 5})), 1);
    EXPECT_EQ(Received(), (QStringList{"PRNR?", "DEFP! 2", "DEFP! 5", "PRNR! 3"}));
}

// With all eight chosen, DEFA! replaces the single DEFP! commands, and the active program is
// neither asked for nor set again.
TEST_F(ProgramReset, DefaultInitOfAllEightIsOneCommand)
{
    EXPECT_EQ(fkt_ServiceDefaultInit(0, Programs({0, 1, 2, 3, 4, 5, 6, 7})), 1);
    EXPECT_EQ(Received(), QStringList{"DEFA!"});
}

// The refused DEFP! 2 ends the sequence: neither DEFP! 5 nor the PRNR! 3 that would restore the
// program follows.
TEST_F(ProgramReset, DefaultInitStopsAtTheFirstFailure)
{
    Refuse("DEFP! 2");
    EXPECT_NE(fkt_ServiceDefaultInit(0, Programs({2, 5})), 1);
    EXPECT_EQ(Received(), (QStringList{"PRNR?", "DEFP! 2"}));
}

TEST_F(ProgramReset, StatisticResetOfTwoPrograms)
{
    station->finishCycle();
    // Without a count above zero beforehand, the check for zero after the reset would prove
    // nothing.
    ASSERT_GT(station->pieceCounter(), 0);
    // Executed directly on the simulated station, so it does not show up among the commands
    // Received() returns.
    station->execute("PRNR! 4");  // program 4 is active
    EXPECT_EQ(fkt_ServiceStatisticReset(0, Programs({0, 7})), 1);
    QStringList expected{"UPDA! 0", "PRNR?"};
    expected << CounterResets(0) << CounterResets(7) << "UPDA! 1" << "PRNR! 4";
    EXPECT_EQ(Received(), expected);
    EXPECT_EQ(station->pieceCounter(), 0);
    EXPECT_EQ(station->parameter("UPDA"), QByteArray("1"));
    EXPECT_EQ(station->program(), 4);
}

// The prefix HCNT! makes the fourth command of program 0 fail. Program 7, UPDA! 1 and the
// restoring PRNR! are then left out.
TEST_F(ProgramReset, StatisticResetStopsAtTheFirstFailure)
{
    Refuse("HCNT!");
    EXPECT_NE(fkt_ServiceStatisticReset(0, Programs({0, 7})), 1);
    EXPECT_EQ(Received(), (QStringList{"UPDA! 0", "PRNR?", "PRNR! 0", "MERG! 0,0", "FCNT! 0,0,0", "HCNT! 0"}));
    EXPECT_EQ(station->parameter("UPDA"), QByteArray("0")) << "left with the updates off";
}
