/*
 * Drives the two password dialogs through the calls that open them, with typed keys and mouse
 * clicks, once per language. Since such a call does not return until its dialog has been answered,
 * a test first registers what to do when the window opens, then makes the call, and afterwards
 * checks the result, the shared application state and the recorded message boxes. Validation
 * compares an entry with a stored hash or the master password; confirmation compares it with the
 * plain text just entered elsewhere.
 */
#include "../toolbox/WindowChecks.h"
#include "common/TestSupport.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "settings/frmPassword.h"
#include "settings/frmValidation.h"
#include "settings/modPassword.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

using namespace tormelle;

namespace {

// The parameter is the text offset of the language, so the same test checks its texts and the room
// they have in the window in German and in English.
class PasswordPrompts : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        sub_SystemInitPaths();
        test::LoadWindowTexts();
        intTextOffset() = static_cast<int16_t>(GetParam());
        recorder = &installRecordingUiServices();
    }
    // Takes the recorder out again, so that message boxes of later tests do not go to this one.
    void TearDown() override { setUiServices(nullptr); }
    RecordingUiServices* recorder = nullptr;
};

/// Types into the open dialog's password box and presses a button; notes what the dialog showed.
struct Answer {
    // An empty string is a real try: nothing is typed, but the button is still clicked. An empty
    // list makes no try at all.
    QStringList typed;          ///< one try per entry; each is followed by a click on the button
    QString button;
    QStringList cutOff;
    QStringList shownTexts;
    uint8_t formId = 0;
    bool okEnabledAfterTyping = false;
    bool closeInstead = false;
    QString finalButton;        ///< pressed when the dialog is still open after the tries

    // Registers a callback that holds this object's address. An Answer must therefore be created
    // before the call that opens the dialog, and stay alive and in place until that call has
    // returned.
    Answer(const QString& dialog, QStringList tries, QString buttonName, bool close = false, QString last = {})
        : typed(std::move(tries)), button(std::move(buttonName)), closeInstead(close), finalButton(std::move(last))
    {
        test::WhenWindowOpens(dialog, [this](QWidget* w) {
            cutOff = test::CutOffTexts(w);
            for (QLabel* l : w->findChildren<QLabel*>())
                if (l->isVisible())
                    shownTexts.append(l->text());
            // Has to be read while the dialog is open, because the earlier id is back once the
            // prompt has ended.
            formId = appState().bytActiveFormId;
            auto* box = w->findChild<QLineEdit*>(QStringLiteral("txtPassword"));
            auto* press = w->findChild<QPushButton*>(button);
            for (const QString& t : typed) {
                box->clear();
                QTest::keyClicks(box, t);
                // Looks at cmdOK whichever button is to be pressed, and is overwritten by each
                // try, so the state after the last typed entry remains.
                okEnabledAfterTyping = w->findChild<QPushButton*>(QStringLiteral("cmdOK"))->isEnabled();
                // Leaves after the first entry without a click, which is why the closing tests can
                // pass an empty button name.
                if (closeInstead)
                    break;
                // An earlier try may have been accepted and closed the dialog; the remaining tries
                // and the final button are then skipped.
                if (!w->isVisible())
                    return;
                QTest::mouseClick(press, Qt::LeftButton);
            }
            // After refused tries the dialog is still open, and without a closing click here the
            // call under test would go on waiting.
            if (closeInstead)
                w->close();
            else if (w->isVisible() && !finalButton.isEmpty())
                QTest::mouseClick(w->findChild<QPushButton*>(finalButton), Qt::LeftButton);
        });
    }
};

}  // namespace

TEST_P(PasswordPrompts, TheRightPasswordGrantsAndKeepsTheExpectedValue)
{
    const QString stored = fkt_PasswordMakeHash(QStringLiteral("Geheim42"));
    Answer answer(QStringLiteral("frmValidation"), {QStringLiteral("Geheim42")}, QStringLiteral("cmdOK"));
    // The stored hash itself, not the typed text, becomes the expected password.
    EXPECT_TRUE(fkt_ValidationAsk(fkt_SystemGetText(6200), stored));
    EXPECT_EQ(appState().strExpectedPassword, stored);
    EXPECT_EQ(answer.formId, 5);
    EXPECT_TRUE(answer.shownTexts.contains(fkt_SystemGetText(6200)));
    EXPECT_EQ(answer.cutOff, QStringList());
    EXPECT_TRUE(recorder->boxes.isEmpty());
}

TEST_P(PasswordPrompts, AWrongPasswordIsToldAndMayBeTriedAgain)
{
    const QString stored = fkt_PasswordMakeHash(QStringLiteral("Geheim42"));
    Answer answer(QStringLiteral("frmValidation"), {QStringLiteral("geheim42"), QStringLiteral("x"), QStringLiteral("Geheim42")},
                  QStringLiteral("cmdOK"));
    EXPECT_TRUE(fkt_ValidationAsk(fkt_SystemGetText(7264), stored));
    // The first try differs from the password just in the case of its "g" and the second
    // altogether, so two boxes come before the third try grants. The assertion also guards the
    // indexing below.
    ASSERT_EQ(recorder->boxes.size(), 2);
    EXPECT_EQ(recorder->boxes[0].text, fkt_SystemGetText(7200));
    EXPECT_EQ(recorder->boxes[0].caption, fkt_SystemGetText(7201));
    EXPECT_EQ(recorder->boxes[0].style, vbInformation);
}

TEST_P(PasswordPrompts, TheMasterPasswordFromTheSettingsGrantsButNotInAnotherCase)
{
    // The settings hold the master password as a hash, made the same way as the stored one.
    appSettings().strMasterPassword = fkt_PasswordMakeHash(QStringLiteral("_Master_1"));
    const QString stored = fkt_PasswordMakeHash(QStringLiteral("Geheim42"));
    {
        Answer answer(QStringLiteral("frmValidation"), {QStringLiteral("_Master_1")}, QStringLiteral("cmdOK"));
        EXPECT_TRUE(fkt_ValidationAsk(QStringLiteral("?"), stored));
        EXPECT_EQ(appState().strExpectedPassword, stored) << "the expected value stays, so the service menu opens too";
    }
    Answer wrongCase(QStringLiteral("frmValidation"), {QStringLiteral("_MASTER_1"), QString()}, QStringLiteral("cmdOK"),
                     false, QStringLiteral("cmdCancel"));
    EXPECT_FALSE(fkt_ValidationAsk(QStringLiteral("?"), stored));
    // The recorder counts over both prompts: the granted one adds no box, the wrong case and the
    // empty entry add one each.
    EXPECT_EQ(recorder->boxes.size(), 2) << "both tries refused";
}

TEST_P(PasswordPrompts, WithoutAMasterPasswordInTheSettingsNoneExists)
{
    appSettings().strMasterPassword.clear();
    Answer answer(QStringLiteral("frmValidation"), {QStringLiteral("_BravoKettle5827_")}, QStringLiteral("cmdOK"), false,
                  QStringLiteral("cmdCancel"));
    EXPECT_FALSE(fkt_ValidationAsk(QStringLiteral("?"), fkt_PasswordMakeHash(QStringLiteral("Geheim42"))));
    // One refused entry gives one box; the closing click on cmdCancel adds none.
    EXPECT_EQ(recorder->boxes.size(), 1);
}

TEST_P(PasswordPrompts, NoPasswordSetGrantsAnEmptyEntry)
{
    Answer answer(QStringLiteral("frmValidation"), {QString()}, QStringLiteral("cmdOK"));
    EXPECT_TRUE(fkt_ValidationAsk(QStringLiteral("?"), QString()));
    EXPECT_TRUE(recorder->boxes.isEmpty());
}

TEST_P(PasswordPrompts, NoAndTheCloseBoxRefuseWithoutAMessage)
{
    const QString stored = fkt_PasswordMakeHash(QStringLiteral("Geheim42"));
    {
        // The right password is typed on purpose: leaving by cmdCancel must refuse even then and
        // leave no expected password behind.
        Answer answer(QStringLiteral("frmValidation"), {QStringLiteral("Geheim42")}, QStringLiteral("cmdCancel"));
        EXPECT_FALSE(fkt_ValidationAsk(QStringLiteral("?"), stored));
        EXPECT_TRUE(appState().strExpectedPassword.isEmpty());
    }
    Answer closed(QStringLiteral("frmValidation"), {QStringLiteral("Geheim42")}, QString(), true);
    EXPECT_FALSE(fkt_ValidationAsk(QStringLiteral("?"), stored));
    EXPECT_TRUE(appState().strExpectedPassword.isEmpty());
    EXPECT_TRUE(recorder->boxes.isEmpty());
}

TEST_P(PasswordPrompts, OwnerAndFormIdComeBackAfterThePrompt)
{
    // The values 1 and 99 are markers: the id differs from the 5 seen during the prompt, so a
    // missing restore would show.
    appState().bytActiveFormId = 1;
    appState().lngOwnerHwnd = 99;
    Answer answer(QStringLiteral("frmValidation"), {QString()}, QStringLiteral("cmdCancel"));
    fkt_ValidationAsk(QStringLiteral("?"), QStringLiteral("x"));
    EXPECT_EQ(answer.formId, 5);
    EXPECT_EQ(appState().bytActiveFormId, 1);
    EXPECT_EQ(appState().lngOwnerHwnd, 99);
}

TEST_P(PasswordPrompts, HelpOpensItsContextPage)
{
    // The page is looked up in a folder named like the help file without its ending, so Help01.chm
    // leads to Help01/1255.html.
    appPaths().strHelpFile = test::tempRoot() + QStringLiteral("/program/Help/Help01.chm");
    test::writeTempFile(QStringLiteral("program/Help/Help01/1255.html"), "<html></html>");
    test::UrlCatcher catcher;
    // Catches the opening of file addresses, so that the test does not start a browser.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    test::WhenWindowOpens(QStringLiteral("frmValidation"), [](QWidget* w) {
        QTest::mouseClick(w->findChild<QToolButton*>(QStringLiteral("cmdHelp")), Qt::LeftButton);
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("cmdCancel")), Qt::LeftButton);
    });
    fkt_ValidationAsk(QStringLiteral("?"), QStringLiteral("x"));
    // The handler points to a local object, so it is removed before the assertion below can leave
    // the test early.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_TRUE(catcher.urls[0].toLocalFile().endsWith(QStringLiteral("/Help01/1255.html")));
}

TEST_P(PasswordPrompts, ConfirmationNeedsTheSameTextInTheSameCase)
{
    Answer answer(QStringLiteral("frmPassword"), {QStringLiteral("NeuesPw")}, QStringLiteral("cmdOK"));
    QString value;
    EXPECT_TRUE(fkt_PasswordConfirm(QStringLiteral("NeuesPw"), false, &value));
    EXPECT_EQ(value, QStringLiteral("NeuesPw"));
    EXPECT_EQ(appState().strExpectedPassword, QStringLiteral("NeuesPw"));
    EXPECT_EQ(answer.formId, 6);
    EXPECT_EQ(answer.cutOff, QStringList());
    EXPECT_TRUE(answer.shownTexts.contains(fkt_SystemGetText(3803)));

    Answer otherCase(QStringLiteral("frmPassword"), {QStringLiteral("neuespw")}, QStringLiteral("CancelButton"));
    EXPECT_FALSE(fkt_PasswordConfirm(QStringLiteral("NeuesPw"), false, &value));
    // With "neuespw" against "NeuesPw" cmdOK stays disabled, so a mismatch cannot be confirmed at
    // all.
    EXPECT_FALSE(otherCase.okEnabledAfterTyping);
}

TEST_P(PasswordPrompts, NumericCheckTurnsLeadingZerosIntoThePlainNumber)
{
    Answer answer(QStringLiteral("frmPassword"), {QStringLiteral("0042")}, QStringLiteral("cmdOK"));
    QString value;
    // The entry is compared as typed, "0042" with "0042"; the number 42 is what reaches both the
    // caller and the expected password.
    EXPECT_TRUE(fkt_PasswordConfirm(QStringLiteral("0042"), true, &value));
    EXPECT_EQ(value, QStringLiteral("42"));
    EXPECT_EQ(appState().strExpectedPassword, QStringLiteral("42"));
}

TEST_P(PasswordPrompts, NumericCheckWithdrawsANumberOutOfRange)
{
    Answer answer(QStringLiteral("frmPassword"), {QStringLiteral("-123")}, QStringLiteral("cmdOK"));
    // Starts with a text so that the check below proves the refused call cleared it.
    QString value = QStringLiteral("unchanged");
    EXPECT_FALSE(fkt_PasswordConfirm(QStringLiteral("-123"), true, &value));
    EXPECT_TRUE(value.isEmpty());
    EXPECT_TRUE(appState().strExpectedPassword.isEmpty());
    EXPECT_EQ(recorder->boxes.size(), 1) << "the range warning of the check";
}

TEST_P(PasswordPrompts, CancelWithdrawsAndSaysSoAfterTheDialogHasGone)
{
    appState().lngOwnerHwnd = 55;
    Answer answer(QStringLiteral("frmPassword"), {QStringLiteral("x")}, QStringLiteral("CancelButton"));
    EXPECT_FALSE(fkt_PasswordConfirm(QStringLiteral("NeuesPw"), false));
    // Unlike cmdCancel in the validation dialog, CancelButton is followed by a message.
    ASSERT_EQ(recorder->boxes.size(), 1);
    EXPECT_EQ(recorder->boxes[0].text, TextWith(6750, QStringLiteral("\r\n")));
    EXPECT_EQ(recorder->boxes[0].caption, fkt_SystemGetText(6752));
    EXPECT_EQ(recorder->boxes[0].style, vbInformation);
    EXPECT_EQ(appState().lngOwnerHwnd, 55);
}

TEST_P(PasswordPrompts, TheCloseBoxWithdrawsWithoutAMessage)
{
    Answer answer(QStringLiteral("frmPassword"), {QStringLiteral("NeuesPw")}, QString(), true);
    EXPECT_FALSE(fkt_PasswordConfirm(QStringLiteral("NeuesPw"), false));
    // The matching text had enabled cmdOK, so the refusal comes from closing the window and not
    // from the entry.
    EXPECT_TRUE(answer.okEnabledAfterTyping);
    EXPECT_TRUE(appState().strExpectedPassword.isEmpty());
    EXPECT_TRUE(recorder->boxes.isEmpty());
}

TEST_P(PasswordPrompts, APromptWhileOneOfItsKindIsOpenIsRefusedWithoutAWindow)
{
    appState().strExpectedPassword = QStringLiteral("kept");
    {
        // The mere existence of the object blocks the call; it is never shown. Each block destroys
        // its dialog at the end, so the second refusal cannot come from the first one. No answer
        // is registered, since no window may open.
        frmPassword open;
        EXPECT_FALSE(fkt_PasswordConfirm(QStringLiteral("NeuesPw"), false));
    }
    {
        frmValidation open;
        EXPECT_FALSE(fkt_ValidationAsk(QStringLiteral("Caller"), QStringLiteral("pw")));
    }
    EXPECT_EQ(appState().strExpectedPassword, QStringLiteral("kept"));
    EXPECT_TRUE(recorder->boxes.isEmpty());
}

TEST_P(PasswordPrompts, PasswordBoxesShowAsterisks)
{
    frmValidation prompt;
    frmPassword confirm;
    for (QLineEdit* box : {prompt.txtPassword, confirm.txtPassword}) {
        EXPECT_EQ(box->echoMode(), QLineEdit::Password);
        // The box is passed along because a style may answer differently for each widget.
        EXPECT_EQ(box->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, box), '*');
    }
    EXPECT_FALSE(confirm.cmdOK->isEnabled());
    EXPECT_EQ(confirm.NumCheck->text(), QStringLiteral("-"));
    // The dialog is not shown, so isVisible() would be false in any case; isVisibleTo() tells
    // whether the label would appear along with the dialog.
    EXPECT_FALSE(confirm.NumCheck->isVisibleTo(&confirm));
}

// The function supplies the ending of each test name, which must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(Languages, PasswordPrompts, ::testing::Values(kTextOffsetGerman, kTextOffsetEnglish),
                         [](const auto& info) { return info.param == kTextOffsetGerman ? "German" : "English"; });

