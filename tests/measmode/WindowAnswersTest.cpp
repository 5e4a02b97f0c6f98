// The evaluation windows' settings and results taken apart: the simulated station's answers (the
// one "FALL?" block and the older firmware's "FSTX?", "FERG?" and "FEAU? n" give the same results),
// and answers cut short, too long, empty, or with a text where a number must stand.

#include "CycleAnswersTestSupport.h"

#include "measmode/modCycleAnswers.h"
#include "records/MeasCycleData.h"
#include "records/ProgramModel.h"
#include "records/RuntimeError.h"
#include "toolbox/modFormatFields.h"

#include <gtest/gtest.h>

using namespace tormelle;
using namespace tormelle::test;

namespace {

/// The windows' results of a record, for comparing.
struct Results {
    std::array<QString, kMeasWindowCount> word, status;
    std::array<float, kMeasWindowCount> entryX, entryY, exitX, exitY;
    // The comparison goes array by array and takes the floats exactly. The tables below can rely
    // on that, because their numbers, such as 1.5 and -7, have an exact binary form.
    bool operator==(const Results&) const = default;
};

// Fills the struct by position. The four point arrays share one type, so a swap of two of them
// here or in the struct would still compile and would mix up entry and exit.
Results ResultsOf(const MeasCycleData& c)
{
    return {c.strWindowResult, c.strWindowStatus, c.sngEntryX, c.sngEntryY, c.sngExitX, c.sngExitY};
}

// Sets each window to marks that no answer below contains. A field still at "old" or -7 was left
// alone by the parser, while an empty text or a 0 was written by it.
MeasCycleData MarkedWindows()
{
    MeasCycleData c;
    for (size_t k = 0; k < kMeasWindowCount; ++k) {
        c.strWindowResult[k] = QStringLiteral("old");
        c.strWindowStatus[k] = QStringLiteral("old");
        c.sngEntryX[k] = c.sngEntryY[k] = c.sngExitX[k] = c.sngExitY[k] = -7.0F;
    }
    return c;
}

}  // namespace

// Settings and crossing points are asked for one window at a time, with the number after a single
// blank. The other three requests take no number, as one answer covers the windows together.
TEST(WindowAnswers, Requests)
{
    EXPECT_EQ(WindowSettingRequest("FTYP?", 1), QStringLiteral("FTYP? 1"));
    EXPECT_EQ(WindowSettingRequest("FGRZ?", 3), QStringLiteral("FGRZ? 3"));
    EXPECT_EQ(WindowResultsRequest(), QStringLiteral("FALL?"));
    EXPECT_EQ(WindowStatusRequest(), QStringLiteral("FSTX?"));
    EXPECT_EQ(WindowWordsRequest(), QStringLiteral("FERG?"));
    EXPECT_EQ(WindowCrossingRequest(2), QStringLiteral("FEAU? 2"));
}

TEST(WindowAnswers, TheSimulatedStationsResultsInBothForms)
{
    sim::StationConfig config;
    // With 2 here, the first finished cycle ends IO in window 2 and the second ends NIO, so the
    // two passes of the loop compare both outcomes.
    config.nioEvery = 2;
    sim::InstrumentStation station(config);
    station.setParameter(1, "FTYP 2", "ONLINE");
    station.setParameter(1, "FTYP 3", "BLOCK");
    for (int cycleNo = 1; cycleNo <= 2; ++cycleNo) {
        station.finishCycle();
        MeasCycleData block = MarkedWindows();
        ASSERT_TRUE(ParseWindowResults(SimAnswer(station, "FALL?"), block));
        // The older form needs three kinds of answer for one record: FSTX? gives the status, FERG?
        // the words, and FEAU? the points. They are gathered in the same record, and only then
        // does it hold what the single block gives.
        MeasCycleData older = MarkedWindows();
        ASSERT_TRUE(ParseWindowStatus(SimAnswer(station, "FSTX?"), older));
        ASSERT_TRUE(ParseWindowWords(SimAnswer(station, "FERG?"), older));
        // The station numbers its windows from 1 and the arrays start at 0, so the answer to
        // "FEAU? 2" ends up at index 1.
        for (int n = 1; n <= kMeasWindowCount; ++n) {
            const QByteArray query = "FEAU? " + QByteArray::number(n);
            EXPECT_EQ(ParseWindowCrossing(SimAnswer(station, query.constData()), n, older), kSplitOk);
        }
        // The older firmware's points are cut to their band's decimals, the block's are read whole.
        const Results a = ResultsOf(older);
        const Results b = ResultsOf(block);
        EXPECT_EQ(a.word, b.word) << cycleNo;
        EXPECT_EQ(a.status, b.status) << cycleNo;
        for (size_t k = 0; k < kMeasWindowCount; ++k) {
            EXPECT_NEAR(a.entryX[k], b.entryX[k], 0.02) << cycleNo << " " << k;
            EXPECT_NEAR(a.entryY[k], b.entryY[k], 0.02) << cycleNo << " " << k;
            EXPECT_NEAR(a.exitX[k], b.exitX[k], 0.02) << cycleNo << " " << k;
            EXPECT_NEAR(a.exitY[k], b.exitY[k], 0.02) << cycleNo << " " << k;
        }
        // Window 1 was given no type above, and its word is NV in both cycles. Windows 2 and 3
        // were set up before the first cycle was finished.
        EXPECT_EQ(block.strWindowResult[0], QStringLiteral("NV"));
        EXPECT_EQ(block.strWindowResult[1], cycleNo == 2 ? QStringLiteral("NIO") : QStringLiteral("IO"));
        EXPECT_NE(block.sngExitX[1], 0.0F);
    }
}

TEST(WindowAnswers, ResultsBlock)
{
    const Results marked = ResultsOf(MarkedWindows());
    // The expected records start from the marks, so a value that the parser should not touch is
    // compared as well.
    Results sample = marked;
    sample.word = {QStringLiteral("NIO"), QStringLiteral("IO"), QStringLiteral("NV")};
    sample.status = {QStringLiteral("12"), QStringLiteral("0"), QStringLiteral("0")};
    sample.entryX = {1.5F, 1, 0};
    sample.entryY = {2.5F, 1, 0};
    sample.exitX = {3, 1, 0};
    sample.exitY = {4, 1, 0};
    // The answer for this case stops after its fifth field. Word, status and entry X of window 1
    // are filled, and the rest, entry Y included, keeps its marks.
    Results firstWindow = marked;
    firstWindow.word[0] = QStringLiteral("NIO");
    firstWindow.status[0] = QStringLiteral("12");
    firstWindow.entryX[0] = 1.5F;
    struct Case {
        const char* name;
        QString answer;
        int error;
        Results expected;
    };
    // Two leading fields come before six for each window: word, status, entry X, entry Y, exit X,
    // exit Y. That makes 2 + 3 * 6 = 20, and later fields are ignored. In the first case "1 2"
    // becomes status "12" and "2. 5" becomes 2.5. A field that is absent is no error, but one that
    // is present and is empty or a text where a point belongs gives a type mismatch.
    const Case cases[] = {
        {"three windows, blanks removed", QStringLiteral("IO,5,NIO ,1 2,1.5,2. 5,3,4,IO,0,1,1,1,1,NV,0,0,0,0,0"), 0,
         sample},
        {"fields past the 20th", QStringLiteral("IO,5,NIO ,1 2,1.5,2. 5,3,4,IO,0,1,1,1,1,NV,0,0,0,0,0,99,x"), 0, sample},
        {"ten characters hold nothing", QStringLiteral("IO,1,IO,0,"), 0, marked},
        {"an empty answer", QString(), 0, marked},
        {"the first window only", QStringLiteral("IO,5,NIO,12,1.5"), 0, firstWindow},
        {"a text for an entry point", QStringLiteral("IO,5,NIO,12,1.5,x,3,4"), kErrTypeMismatch, marked},
        {"an empty exit point", QStringLiteral("IO,5,NIO,12,1.5,2,,4"), kErrTypeMismatch, marked},
    };
    for (const Case& c : cases) {
        // A fresh record for each case keeps the marks valid. On a type mismatch the whole record
        // must still be marked: the word and status ahead of the bad field are not taken over
        // either.
        MeasCycleData cycle = MarkedWindows();
        EXPECT_EQ(ParseWindowResults(c.answer, cycle).error, c.error) << c.name;
        EXPECT_EQ(ResultsOf(cycle), c.expected) << c.name;
    }
}

TEST(WindowAnswers, OlderFirmwaresResults)
{
    struct StatusCase {
        QString answer;
        std::array<QString, kMeasWindowCount> status;
    };
    // Only digits and the decimal point survive in a status: "1 2" gives "12", "x3.5" gives "3.5"
    // and "-4" loses its sign. A fourth field is ignored. Two fields fill two windows, but a lone
    // "12" without a comma changes nothing, and neither does an empty answer.
    const StatusCase statuses[] = {
        {QStringLiteral("0,1,2"), {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}},
        {QStringLiteral("1 2,x3.5,-4,9"), {QStringLiteral("12"), QStringLiteral("3.5"), QStringLiteral("4")}},
        {QStringLiteral("7,8"), {QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("old")}},
        {QStringLiteral("12"), {QStringLiteral("old"), QStringLiteral("old"), QStringLiteral("old")}},
        {QString(), {QStringLiteral("old"), QStringLiteral("old"), QStringLiteral("old")}},
    };
    for (const StatusCase& c : statuses) {
        MeasCycleData cycle = MarkedWindows();
        EXPECT_TRUE(ParseWindowStatus(c.answer, cycle));
        EXPECT_EQ(cycle.strWindowStatus, c.status) << c.answer.toStdString();
    }
    struct WordCase {
        QString answer;
        std::array<QString, kMeasWindowCount> words;
    };
    // Unlike the status, a single word without a comma does go to window 1. An empty answer counts
    // as one empty field, so it clears the first word and leaves the other two.
    const WordCase words[] = {
        {QStringLiteral("IO,NIO,NV,IO,IO"), {QStringLiteral("IO"), QStringLiteral("NIO"), QStringLiteral("NV")}},
        {QStringLiteral("IO"), {QStringLiteral("IO"), QStringLiteral("old"), QStringLiteral("old")}},
        {QString(), {QString(), QStringLiteral("old"), QStringLiteral("old")}},
    };
    for (const WordCase& c : words) {
        MeasCycleData cycle = MarkedWindows();
        EXPECT_TRUE(ParseWindowWords(c.answer, cycle));
        EXPECT_EQ(cycle.strWindowResult, c.words) << c.answer.toStdString();
    }
    struct CrossingCase {
        QString answer;
        int16_t status;
        float entryX, entryY, exitX, exitY;
    };
    // The points are written one by one as they are split off. "1.5,2.5" therefore reports a
    // failure yet has already replaced the entry point, with the exit still at -7. A text reads as
    // 0 and is no failure here, whereas the block refuses it.
    const CrossingCase crossings[] = {
        {QStringLiteral("1.5,2.5,3,4"), kSplitOk, 1.5F, 2.5F, 3, 4},
        {QStringLiteral("1.5,2.5,3,4,5"), kSplitOk, 1.5F, 2.5F, 3, 4},
        {QStringLiteral("1.5,2.5"), kSplitFailed, 1.5F, 2.5F, -7, -7},
        {QStringLiteral("1.5,x,3,4"), kSplitOk, 1.5F, 0, 3, 4},
    };
    for (const CrossingCase& c : crossings) {
        MeasCycleData cycle = MarkedWindows();
        EXPECT_EQ(ParseWindowCrossing(c.answer, 2, cycle), c.status) << c.answer.toStdString();
        EXPECT_EQ(cycle.sngEntryX[1], c.entryX) << c.answer.toStdString();
        EXPECT_EQ(cycle.sngEntryY[1], c.entryY) << c.answer.toStdString();
        EXPECT_EQ(cycle.sngExitX[1], c.exitX) << c.answer.toStdString();
        EXPECT_EQ(cycle.sngExitY[1], c.exitY) << c.answer.toStdString();
        // Window 1 must keep its mark, which shows that the number 2 passed above reaches index 1
        // alone.
        EXPECT_EQ(cycle.sngEntryX[0], -7.0F);
    }
}

TEST(WindowAnswers, Limits)
{
    sim::InstrumentStation station{sim::StationConfig{}};
    // Limits and trend limits come from separate requests but go into the same settings record, so
    // the second parse must add to what the first one wrote.
    station.setParameter(1, "FGRZ 2", "1.000,2.000,3.000,4.000");
    station.setParameter(1, "FTRE 2", "5.000,6.000");
    ProgramWindowSettings window;
    EXPECT_EQ(ParseWindowLimits(SimAnswer(station, "FGRZ? 2"), window), kSplitOk);
    EXPECT_EQ(ParseWindowTrendLimits(SimAnswer(station, "FTRE? 2"), window), kSplitOk);
    EXPECT_EQ(window.FGRZ1, 1.0F);
    EXPECT_EQ(window.FGRZ4, 4.0F);
    EXPECT_EQ(window.FTRE1, 5.0F);
    EXPECT_EQ(window.FTRE2, 6.0F);

    struct Case {
        QString answer;
        int16_t status;
        float g1, g2, g3, g4;
    };
    // The same splitting rules as for the crossing points: a fifth number is ignored, "x" gives 0,
    // and a short answer fails after writing what it had. The empty answer fails too, but its one
    // empty field has already set the first limit to 0. A caller that wants the old limits after a
    // failure has to keep them itself.
    const Case cases[] = {
        {QStringLiteral("1,2,3,4"), kSplitOk, 1, 2, 3, 4},
        {QStringLiteral("1,2,3,4,5"), kSplitOk, 1, 2, 3, 4},
        {QStringLiteral("1,2"), kSplitFailed, 1, 2, -7, -7},
        {QString(), kSplitFailed, 0, -7, -7, -7},
        {QStringLiteral("1,x,3,4"), kSplitOk, 1, 0, 3, 4},
    };
    for (const Case& c : cases) {
        ProgramWindowSettings w;
        // The mark is -7 and not 0, because 0 is what an unreadable or empty field gives.
        w.FGRZ1 = w.FGRZ2 = w.FGRZ3 = w.FGRZ4 = -7.0F;
        EXPECT_EQ(ParseWindowLimits(c.answer, w), c.status) << c.answer.toStdString();
        EXPECT_EQ(w.FGRZ1, c.g1) << c.answer.toStdString();
        EXPECT_EQ(w.FGRZ2, c.g2) << c.answer.toStdString();
        EXPECT_EQ(w.FGRZ3, c.g3) << c.answer.toStdString();
        EXPECT_EQ(w.FGRZ4, c.g4) << c.answer.toStdString();
    }
}
