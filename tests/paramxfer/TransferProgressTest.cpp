// The progress of a transfer without windows: the step, the list entries, the result check and the
// end of the window, through the recording window.

#include "TransferTestSupport.h"

#include "link/CommContext.h"
#include "paramxfer/modBackupFile.h"
#include "paramxfer/modTransferProgress.h"
#include "records/AppState.h"
#include "toolbox/modText.h"

using namespace tormelle;
using namespace tormelle::test;

// The station is only an entry in the device table with no simulated instrument behind it, which
// is enough for steps that show its name.
class TransferProgress : public TransferTest {
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        AddStation(1, QStringLiteral("1"), QStringLiteral("Left press"));
        commContext().intCurrentDevice = 0;
    }
};

// The link failures map to -1, the other results tried here to 0. The latter include -10, the
// result of a cancelled step, so a caller has to look for a cancel separately.
TEST(TransferResult, OnlyTheLinkFailuresStopATransfer)
{
    for (int16_t result : {1, 0, -1, -2, -7, -10, -12})
        EXPECT_EQ(fkt_DataCheckTransferResult(result), 0) << result;
    for (int16_t result : {-5, -6, -9, -11})
        EXPECT_EQ(fkt_DataCheckTransferResult(result), -1) << result;
}

// The step also works without a progress window: it reports 1 and counts nothing, yet still
// answers a set cancel flag with -10.
TEST_F(TransferProgress, AStepWithoutWindowChangesNothingUnlessCancelled)
{
    EXPECT_EQ(fkt_ProgramIncrProgressBar(-1), 1);
    EXPECT_EQ(window->steps, 0);
    appState().intProgressCancel = -1;
    EXPECT_EQ(fkt_ProgramIncrProgressBar(-1), -10);
    EXPECT_EQ(appState().intProgressCancel, -1) << "the flag stays until a window loads";
}

// Four steps on a maximum of 2 all return 1, but the bar stops at 2. An empty item empties its
// line, prefix included.
TEST_F(TransferProgress, AStepShowsTheItemTheStationAndAdvancesUpToTheMaximum)
{
    sub_DataOpenProgress(2);
    transferProgressState().varTransferItem = QStringLiteral("General Settings");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(fkt_ProgramIncrProgressBar(-1), 1);
    EXPECT_EQ(window->bar, 2) << "the bar stays at its maximum";
    EXPECT_EQ(window->itemText, Text(5507) + QStringLiteral(":  General Settings"));
    EXPECT_EQ(window->windowCaption, Text(7002) + QStringLiteral(" - ") + Text(8050) + QStringLiteral(" Left press ..."));
    transferProgressState().varTransferItem.clear();
    fkt_ProgramIncrProgressBar(-1);
    EXPECT_TRUE(window->itemText.isEmpty());
}

// A pending refusal or message is listed by the next step, which also clears its flag. Program -1
// leaves out the "[P n]" part; for a refusal that part follows the command, for a message it
// stands before the text.
TEST_F(TransferProgress, RefusalsAndMessagesAreListedInTheirForms)
{
    sub_DataOpenProgress(10);
    CommContext& ctx = commContext();
    const QString station = Text(8050) + QStringLiteral(" Left press");
    const QString refused = Text(8097);

    ctx.intCommandRejected = -1;
    ctx.strRejectedCommand = QStringLiteral("PBAD?");
    fkt_ProgramIncrProgressBar(-1);
    EXPECT_EQ(window->messageText, station + QLatin1Char(' ') + refused + QStringLiteral("\r\n - \"PBAD?\"\r\n"));
    EXPECT_TRUE(window->enlarged);
    EXPECT_EQ(ctx.intCommandRejected, 0);

    window->messageText.clear();
    ctx.intCommandRejected = -1;
    ctx.strRejectedCommand = QStringLiteral("MFKT?");
    fkt_ProgramIncrProgressBar(3);
    EXPECT_EQ(window->messageText, station + QLatin1Char(' ') + refused + QStringLiteral("\r\n - \"MFKT?\" [P 3]\r\n"));

    window->messageText.clear();
    TransferProgressState& state = transferProgressState();
    state.strProgressMessage = Text(5512);
    state.intProgressMessagePending = -1;
    fkt_ProgramIncrProgressBar(2);
    EXPECT_EQ(window->messageText, station + QStringLiteral(" [P 2] ") + Text(5512));
    EXPECT_EQ(state.intProgressMessagePending, 0);
    fkt_ProgramIncrProgressBar(2);
    EXPECT_EQ(window->messageText, station + QStringLiteral(" [P 2] ") + Text(5512)) << "listed once";
}

// The cancelled step itself is not counted: the window stays at the one step made before the flag
// was set.
TEST_F(TransferProgress, CancelClosesTheWindowAtTheNextStep)
{
    sub_DataOpenProgress(10);
    transferProgressState().varTransferItem = QStringLiteral("X");
    fkt_ProgramIncrProgressBar(-1);
    appState().intProgressCancel = -1;
    EXPECT_EQ(fkt_ProgramIncrProgressBar(-1), -10);
    EXPECT_FALSE(window->loaded);
    EXPECT_TRUE(window->itemText.isEmpty());
    EXPECT_EQ(window->steps, 1);
}

// Compares three ends: no window, a window without messages, and one with a listed message. Only
// the last stays open, turned into a report with the bar at its maximum of 5 although no step was
// made.
TEST_F(TransferProgress, TheEndClosesACompactWindowAndKeepsOneWithMessages)
{
    commContext().intMultiAnswerOk = -1;
    sub_DataCloseProgress();
    EXPECT_EQ(commContext().intMultiAnswerOk, -1) << "without a window only the pointer is reset";

    sub_DataOpenProgress(5);
    sub_DataCloseProgress();
    EXPECT_FALSE(window->loaded);
    EXPECT_EQ(commContext().intMultiAnswerOk, 0);

    sub_DataOpenProgress(5);
    window->listMessage(QStringLiteral("refused\r\n"));
    commContext().intMultiAnswerOk = -1;
    sub_DataCloseProgress();
    // The second call meets a window that already is a report and must leave it as it is.
    sub_DataCloseProgress();
    EXPECT_TRUE(window->loaded);
    EXPECT_TRUE(window->errorReport);
    EXPECT_EQ(window->windowCaption, Text(7003));
    EXPECT_EQ(window->bar, 5);
    EXPECT_EQ(commContext().intMultiAnswerOk, 0);
}

// Plants a refusal, a message, an item and a cancel as if from an earlier run. If opening kept one
// of them, the first step would list it, show it or stop with -10.
TEST_F(TransferProgress, OpeningForgetsWhatWasPendingBefore)
{
    commContext().intCommandRejected = -1;
    transferProgressState().intProgressMessagePending = -1;
    transferProgressState().varTransferItem = QStringLiteral("old");
    appState().intProgressCancel = -1;
    sub_DataOpenProgress(3);
    fkt_ProgramIncrProgressBar(-1);
    EXPECT_TRUE(window->messageText.isEmpty());
    EXPECT_EQ(appState().intProgressCancel, 0);
    EXPECT_TRUE(window->itemText.isEmpty());
}

// Three forms of one instrument answer. The numeric form keeps the leading number characters, so
// "12,3,IO" gives "12,3,"; the MERG form also drops the trailing comma; the BZUG form shortens
// three exact words and passes other text through, as "ABSOLUT " with its blank shows. An empty
// answer becomes "0" in the first two.
TEST(BackupFile, ValueForms)
{
    struct Case {
        const char* answer;
        const char* numeric;
        const char* merg;
        const char* bzug;
    };
    const Case cases[] = {
        {"", "0", "0", ""},
        {"12,3,IO", "12,3,", "12,3", "12,3,IO"},
        {"1.5E+03", "1.5E+03", "1.5E+03", "1.5E+03"},
        {"ABSOLUT", "", "", "ABS"},
        {"BLOCK", "", "", "END"},
        {"TRIGGER", "", "", "TRI"},
        {"ABSOLUT ", "", "", "ABSOLUT "},
    };
    for (const Case& c : cases) {
        const QString answer = QString::fromLatin1(c.answer);
        EXPECT_EQ(fkt_BackupNumericForm(answer), QString::fromLatin1(c.numeric)) << c.answer;
        EXPECT_EQ(fkt_BackupMergForm(answer), QString::fromLatin1(c.merg)) << c.answer;
        EXPECT_EQ(fkt_BackupBzugForm(answer), QString::fromLatin1(c.bzug)) << c.answer;
    }
    // Digits are cut, not rounded: 12.3456 gives 12.34, and 99.9999 does not become 100.
    EXPECT_EQ(fkt_BackupNumberForm(5.0F), QStringLiteral("5.000"));
    EXPECT_EQ(fkt_BackupNumberForm(12.3456F), QStringLiteral("12.34"));
    EXPECT_EQ(fkt_BackupNumberForm(99.9999F), QStringLiteral("99.9"));
    float values[4];
    EXPECT_EQ(fkt_BackupFourNumbers(QStringLiteral("1,2"), values), QStringLiteral("1.000,2.000,0.000,0.000"));
    EXPECT_EQ(fkt_BackupFourNumbers(QString(), values), QStringLiteral("0.000,0.000,0.000,0.000"));
}

// With the last argument 0, a program is skipped when its name is exactly "Programm" plus its own
// number or exactly nine dashes. The number of another program, a blank before the number or eight
// dashes make it a name worth keeping.
TEST(BackupFile, ProgramsSkippedOnlyWithNonameZeroByTheirOwnNumber)
{
    EXPECT_FALSE(fkt_BackupProgramSkipped(QStringLiteral("Programm5"), 5, 1));
    EXPECT_TRUE(fkt_BackupProgramSkipped(QStringLiteral("Programm5"), 5, 0));
    EXPECT_FALSE(fkt_BackupProgramSkipped(QStringLiteral("Programm5"), 4, 0));
    EXPECT_FALSE(fkt_BackupProgramSkipped(QStringLiteral("Programm 5"), 5, 0));
    EXPECT_TRUE(fkt_BackupProgramSkipped(QStringLiteral("---------"), 2, 0));
    EXPECT_FALSE(fkt_BackupProgramSkipped(QStringLiteral("--------"), 2, 0));
}

// The new list holds differences, with runs packed: after 0, three steps of 10 become "M3*A". A
// value missing at the end counts as 0, so the step from 30 down to 0 is -30, in 16 bits FFE2, and
// the sixth value adds 0.
TEST(BackupFile, OlderTablesBecomeCompressedLists)
{
    // Absolute values 0, 10, 20, 30, 30 and a missing fifth and sixth.
    EXPECT_EQ(fkt_BackupConvertOldTable(QStringLiteral("0000,000A,0014,001E"), 6), QStringLiteral("0,M3*A,FFE2,0"));
    EXPECT_EQ(fkt_BackupConvertOldTable(QStringLiteral("0000,FFFF"), 2), QStringLiteral("0,FFFF"));
}
