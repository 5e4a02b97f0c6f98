/*
 * Drives the transfer window and the wait window through their public calls and through clicks and
 * keys, with German and with English texts. Cancel button and running code meet in
 * appState().intProgressCancel: making the transfer window or starting the wait window sets it to
 * 0, a click during a transfer sets it to -1, and the window stays until the running code ends it.
 * The transfer window goes by deferred deletion, so the tests hold it in a QPointer and deliver
 * the pending deletions before they check that it is gone.
 */
#include "WindowChecks.h"
#include "records/AppState.h"
#include "toolbox/frmProgress.h"
#include "toolbox/frmProgress1.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modSystemUi.h"
#include "toolbox/modText.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tormelle;

namespace {

class ProgressWindows : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        test::LoadWindowTexts();
        // The parameter is the text offset itself. Expected captions are looked up with
        // fkt_SystemGetText under the same offset, so they follow the language of the run.
        intTextOffset() = static_cast<int16_t>(GetParam());
    }
};

}  // namespace

TEST_P(ProgressWindows, TransferWindowLoadsWithRunningTransferTexts)
{
    // Starts from the cancelled value, so that the 0 checked below can only come from making the
    // window.
    appState().intProgressCancel = -1;
    QPointer<frmProgress> w = new frmProgress;
    EXPECT_EQ(appState().intProgressCancel, 0);
    EXPECT_EQ(w->windowTitle(), fkt_SystemGetText(7002));
    EXPECT_EQ(w->cmdCancel->text(), fkt_SystemGetText(7001));
    EXPECT_EQ(w->labMessages->text(), fkt_SystemGetText(3982));
    EXPECT_EQ(w->Timer1->interval(), 50);
    EXPECT_TRUE(w->cmdCancel->isDefault());
    w->StartTransfer(3);
    // The height may lie anywhere from the compact size up to, but not including, the message
    // size: before the first message the window must not be enlarged.
    const int compact = w->height();
    EXPECT_GE(compact, DialogClientSize(frmProgress::kWidth, frmProgress::kCompactHeight).height());
    EXPECT_LT(compact, DialogClientSize(frmProgress::kWidth, frmProgress::kMessagesHeight).height());
    EXPECT_EQ(appState().lngOwnerHwnd, WindowHandle(w)) << "the window owns message boxes while open";
    // Filled before the check, so that the label is measured with a text in it and not empty.
    w->labTransmitText->setText(QStringLiteral("PROGRAM 7: KXWE KYWE KYTR"));
    EXPECT_EQ(test::CutOffTexts(w), QStringList());
    w->unload();
}

TEST_P(ProgressWindows, CancelDuringATransferOnlySetsTheFlag)
{
    // Stands for the window that owned the message boxes before. While the transfer window is open
    // its own handle takes this place, and 4711 has to return when it ends.
    appState().lngOwnerHwnd = 4711;
    QPointer<frmProgress> w = new frmProgress;
    w->StartTransfer(2);
    QTest::mouseClick(w->cmdCancel, Qt::LeftButton);
    EXPECT_EQ(appState().intProgressCancel, -1);
    ASSERT_FALSE(w.isNull());
    EXPECT_TRUE(w->isVisible()) << "the transfer code ends the window when it sees the flag";
    // Ends the window from the transfer's side. The object lives on until its deferred deletion is
    // delivered, which is why its label can still be read on the next line.
    w->CancelTransfer();
    EXPECT_TRUE(w->labTransmitText->text().isEmpty());
    // No event loop runs here that would carry out the deletion, so the posted event is sent by
    // hand; without this the QPointer would still be set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(appState().lngOwnerHwnd, 4711) << "the saved owner is back";
}

TEST_P(ProgressWindows, ATransferWithoutMessagesLeavesNoWindow)
{
    QPointer<frmProgress> w = new frmProgress;
    w->StartTransfer(2);
    w->StepTransfer(QStringLiteral("A"));
    w->StepTransfer(QStringLiteral("B"));
    EXPECT_EQ(w->labValue->text(), QStringLiteral("2"));
    EXPECT_FALSE(w->labValue->isVisible());
    // No message was listed, so ending the transfer removes the window at once instead of leaving
    // a report that waits for Close.
    w->EndTransfer();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(fkt_SystemIsFormLoaded(QStringLiteral("frmProgress")), 0);
}

TEST_P(ProgressWindows, ATransferWithMessagesStaysOpenUntilClose)
{
    QPointer<frmProgress> w = new frmProgress;
    w->StartTransfer(4);
    w->StepTransfer(QStringLiteral("A"));
    // One message is enough to enlarge the window and to keep it open after EndTransfer.
    w->AddMessage(QStringLiteral("MFRE! 1 refused"));
    EXPECT_TRUE(w->labMessages->isVisible());
    EXPECT_GE(w->height(), DialogClientSize(frmProgress::kWidth, frmProgress::kMessagesHeight).height());
    w->EndTransfer();
    ASSERT_FALSE(w.isNull());
    EXPECT_EQ(w->windowTitle(), fkt_SystemGetText(7003));
    // Only one of four steps was made, yet the bar stands full once the transfer has ended.
    EXPECT_EQ(w->ProgressBar1->value(), w->ProgressBar1->maximum());
    EXPECT_EQ(w->cmdCancel->text(), fkt_SystemGetText(7323));
    EXPECT_EQ(test::CutOffTexts(w), QStringList());
    QTest::mouseClick(w->cmdCancel, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull()) << "the Close button ends the window";
}

TEST_P(ProgressWindows, TransferWindowCannotBeClosedByTheUser)
{
    QPointer<frmProgress> w = new frmProgress;
    w->StartTransfer(1);
    // Esc and close() are both refused while a transfer runs, so the window cannot vanish under
    // the code that still writes to it; unload() does end it.
    QTest::keyClick(w, Qt::Key_Escape);
    w->close();
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    w->unload();
}

TEST_P(ProgressWindows, WaitWindowStepsAndReportsACancelAtTheNextStep)
{
    QWidget owner;
    owner.setObjectName(QStringLiteral("frmProtocolSearch"));
    owner.show();
    appState().intProgressCancel = -1;
    sub_FormatProgressStart(&owner, QStringLiteral("Searching"), 10);
    frmProgress1* w = ProgressWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(appState().intProgressCancel, 0);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Searching"));
    EXPECT_EQ(w->cmdCancel->text(), fkt_SystemGetText(8950));
    EXPECT_EQ(w->prbProgress->maximum(), 10);
    // A step answers -1 to go on and 0 after a click on Cancel. The caller learns of the click
    // only from this answer and has to stop and end the window itself.
    EXPECT_EQ(fkt_FormatProgressStep(QStringLiteral("C:/Data/2024/03"), 1), -1);
    EXPECT_EQ(w->labText->text(), QStringLiteral("C:/Data/2024/03"));
    EXPECT_EQ(fkt_FormatProgressStep(QStringLiteral("more"), 15), -1);
    EXPECT_EQ(w->prbProgress->maximum(), 15) << "a value above the maximum raises it";
    EXPECT_EQ(w->prbProgress->value(), 15);
    EXPECT_EQ(test::CutOffTexts(w), QStringList());
    QTest::mouseClick(w->cmdCancel, Qt::LeftButton);
    EXPECT_EQ(fkt_FormatProgressStep(QStringLiteral("next"), 16), 0);
    EXPECT_TRUE(w->isVisible()) << "the caller ends the window";
    sub_FormatProgressEnd(&owner);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ProgressWindow(), nullptr);
    EXPECT_EQ(fkt_SystemIsFormLoaded(QStringLiteral("frmProgress1")), 0);
}

TEST_P(ProgressWindows, TransferStepsStopAtTheMaximum)
{
    QPointer<frmProgress> w = new frmProgress;
    w->StartTransfer(2);
    // Five steps against a maximum of 2 leave bar and counter at 2, and the later
    // SetTransferValue(7) is held at 2 as well. The wait window differs: there a higher value
    // raises the maximum.
    for (int i = 0; i < 5; ++i)
        w->StepTransfer(QStringLiteral("A"));
    EXPECT_EQ(w->ProgressBar1->maximum(), 2) << "a step never raises the maximum";
    EXPECT_EQ(w->ProgressBar1->value(), 2);
    EXPECT_EQ(w->labValue->text(), QStringLiteral("2"));
    w->SetTransferValue(7);
    EXPECT_EQ(w->ProgressBar1->value(), 2);
    w->unload();
}

TEST_P(ProgressWindows, TheButtonClosesByItsStateNotByItsCaption)
{
    QPointer<frmProgress> w = new frmProgress;
    w->StartTransfer(3);
    // During a transfer a caption that reads like Close still only cancels.
    w->cmdCancel->setText(fkt_SystemGetText(7000));
    QTest::mouseClick(w->cmdCancel, Qt::LeftButton);
    ASSERT_FALSE(w.isNull());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(appState().intProgressCancel, -1);

    // Needed for what follows: without a listed message EndTransfer would remove the window, and
    // there would be no Close button to check.
    w->AppendToMessages(QStringLiteral("refused\r\n"));
    w->EndTransfer();
    EXPECT_TRUE(w->ButtonCloses());
    // Turns the report back into a running transfer: caption, title and cancel flag return to
    // their starting values, and the button cancels again instead of closing.
    w->ResumeTransfer();
    EXPECT_FALSE(w->ButtonCloses());
    EXPECT_EQ(w->cmdCancel->text(), fkt_SystemGetText(7001));
    EXPECT_EQ(w->windowTitle(), fkt_SystemGetText(7002));
    EXPECT_EQ(appState().intProgressCancel, 0);
    EXPECT_EQ(w->txtText->toPlainText(), QStringLiteral("refused\n")) << "the messages stay";
    w->EndTransfer();
    QTest::mouseClick(w->cmdCancel, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
}

TEST_P(ProgressWindows, TheTransfersSeamDrivesTheWindow)
{
    FormTransferWindow seam;
    EXPECT_FALSE(seam.isLoaded());
    // A step before open() finds no window and must simply return.
    seam.advance();
    seam.open(4);
    ASSERT_TRUE(seam.isLoaded());
    frmProgress* w = seam.window();
    EXPECT_EQ(fkt_SystemIsFormLoaded(QStringLiteral("frmProgress")), -1);
    seam.setValue(2);
    seam.setItemText(QStringLiteral("Transmit:  Program 1"));
    seam.advance();
    // The value set to 2 and one advance() make 3; endTransfer() below then fills it up to the 4
    // given to open().
    EXPECT_EQ(seam.value(), 3);
    EXPECT_EQ(w->labTransmitText->text(), QStringLiteral("Transmit:  Program 1"));
    EXPECT_FALSE(seam.isEnlarged());
    seam.listMessage(QStringLiteral("Station A [P 2] text"));
    seam.listMessage(QStringLiteral("Station A didn't\r\n - \"X\"\r\n"));
    EXPECT_TRUE(seam.isEnlarged());
    // Messages are joined exactly as they come. The first has no line end, so the second follows
    // on the same line, and each \r\n reads back from the text field as \n.
    EXPECT_EQ(w->txtText->toPlainText(), QStringLiteral("Station A [P 2] textStation A didn't\n - \"X\"\n"));
    seam.endTransfer();
    EXPECT_TRUE(seam.isErrorReport());
    EXPECT_EQ(seam.value(), 4);
    seam.resume();
    EXPECT_FALSE(seam.isErrorReport());
    // After resume() the window counts as a running transfer, so this ends it although messages
    // are still listed.
    seam.cancelClose();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(seam.isLoaded());
}

TEST_P(ProgressWindows, WaitWindowEndWithoutWindowOnlyBringsTheFormForward)
{
    QWidget owner;
    owner.show();
    // No progress was started, so the end call has to cope with a missing window and must not make
    // one.
    sub_FormatProgressEnd(&owner);
    EXPECT_EQ(ProgressWindow(), nullptr);
}

// Test names within a suite must be unique, so a further offset here needs a branch of its own in
// the name function.
INSTANTIATE_TEST_SUITE_P(Languages, ProgressWindows, ::testing::Values(kTextOffsetGerman, kTextOffsetEnglish),
                         [](const auto& info) { return info.param == kTextOffsetGerman ? "German" : "English"; });
