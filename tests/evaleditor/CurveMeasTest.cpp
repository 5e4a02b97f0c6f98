// Curve teach-in's decisions without an instrument: whether a polling step reads the cycle, where a
// taught curve goes in the curve list, the running light and the status bar texts.

#include "evaleditor/modCurveMeas.h"
#include "records/CurveList.h"
#include "toolbox/modText.h"

#include <gtest/gtest.h>

using namespace tormelle;

// CurveMeasReadsCycle compares the whole answer. "2" is read whatever the two flags say, "1" only
// with readOld set and readBefore clear, and "12" is not taken for "2" although it contains one.
TEST(CurveMeasPoll, MstaAnswerCheckBoxAndEarlierReadDecideTheRead)
{
    const struct {
        const char* answer;
        bool readOld;
        bool readBefore;
        bool reads;
    } cases[] = {
        {"2", true, false, true},   {"2", false, false, true}, {"2", true, true, true},
        {"1", true, false, true},   // the curve the instrument held when teach-in started
        {"1", true, true, false},   {"1", false, false, false}, {"0", true, false, false},
        {"0", false, false, false}, {"12", true, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CurveMeasReadsCycle(QString::fromLatin1(c.answer), c.readOld, c.readBefore), c.reads)
            << c.answer << " " << c.readOld << " " << c.readBefore;
}

// Seven cycles run against a limit of 3. Each returned entry goes back in as `last`: at cycle 4,
// count 3 and last 3 give entry 1 without append, so count stays at 3.
TEST(CurveMeasStore, AFullListReusesItsEntriesFromTheOldest)
{
    int16_t count = 0;
    int16_t last = 0;
    QList<int16_t> entries;
    for (int cycle = 1; cycle <= 7; ++cycle) {
        // Starts false in each round, so only a call that sets it makes the list grow.
        bool append = false;
        last = CurveMeasNextEntry(count, last, 3, append);
        if (append)
            ++count;
        entries << last;
    }
    EXPECT_EQ(entries, (QList<int16_t>{1, 2, 3, 1, 2, 3, 1}));
    EXPECT_EQ(count, 3);
}

// Positions run from 0 to 6 over a row of five dots, so both ends lie outside it. Fourteen steps
// cover six up, six down and two up again, which shows both turns.
TEST(CurveMeasLight, RunsToAndFroWithTheRedDotOnlyInsideTheRow)
{
    uint8_t position = 0;
    bool rising = true;
    QList<int> seen;
    for (int i = 0; i < 14; ++i) {
        CurveMeasLightStep(position, rising);
        seen << position;
    }
    EXPECT_EQ(seen, (QList<int>{1, 2, 3, 4, 5, 6, 5, 4, 3, 2, 1, 0, 1, 2}));
    // The two texts complement each other: at position 2 the row has a gap exactly where the
    // single dot stands.
    EXPECT_EQ(CurveMeasLightDots(2), QStringLiteral(". ..."));
    EXPECT_EQ(CurveMeasLightDot(2), QStringLiteral(" .   "));
    EXPECT_EQ(CurveMeasLightDots(0), QStringLiteral("....."));
    EXPECT_EQ(CurveMeasLightDot(6), QStringLiteral("     "));
}

TEST(CurveMeasStatus, PanelsFollowTheStateAndTheSelectedEntries)
{
    intTextOffset() = kTextOffsetEnglish;
    resetCurveList();
    CurveMeasStatusTexts t = CurveMeasStatus(false, false);
    EXPECT_EQ(t.panel1, QStringLiteral("Calibration paused."));
    EXPECT_EQ(t.panel2, QStringLiteral("  Paused."));
    EXPECT_EQ(t.panel3, QStringLiteral("No measurements available."));
    CurveList& list = curveList();
    // Room for three entries comes before the indexed writes. Entry 2 is not marked, hence "2 of
    // 3".
    list.redimAll(3);
    list.intCurveCount = 3;
    list.arrSelected(1) = -1;
    list.arrSelected(3) = -1;
    t = CurveMeasStatus(true, true);
    EXPECT_EQ(t.panel1, QStringLiteral("Calibration is active ..."));
    EXPECT_EQ(t.panel2, QStringLiteral("  Wait for new measurements."));
    EXPECT_EQ(t.panel3, QStringLiteral("2 of 3 measurements selected."));
    EXPECT_EQ(CurveMeasStatus(true, false).panel2, QStringLiteral("  Transfer new measurements ...."));
}
