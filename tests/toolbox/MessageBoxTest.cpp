/*
 * Checks the program's own message box, the system message box, the notice and the file dialog on
 * real windows. A modal call returns only when its box is closed, so each test first arranges the
 * code that will inspect and close the box (Press, OwnerOfTheNextBox or a timer) and then makes
 * the call; that code runs in the event loop of the open box. Results are recorded there and
 * compared after the call. The registry store, appState and the UI services are shared by the
 * process, so tests that install services take them out at the end.
 */
#include "WindowChecks.h"
#include "records/AppState.h"
#include "settings/modRegistry.h"
#include "toolbox/AppPaths.h"
#include "toolbox/EditorChanges.h"
#include "toolbox/frmMessage.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modMessage.h"
#include "toolbox/modSystemUi.h"
#include "toolbox/modText.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QCheckBox>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <cstdlib>
#include <functional>
#include <memory>

using namespace tormelle;

namespace {

// Runs in both languages, because button widths and cut-off texts depend on the length of the
// words.
class OwnMessageBox : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        sub_SystemInitPaths();
        test::LoadWindowTexts();
        intTextOffset() = static_cast<int16_t>(GetParam());
        // The box stores the state of its check box by value name; a zero left by an earlier test
        // would hide the check box in the next one.
        RegistryStore::instance().settings().clear();
    }
};

/// Presses a button of the next message box by its object name; records what the box looked like.
struct Press {
    // The fields below are copies taken while the box is open, because the box can no longer be
    // asked once fkt_MessageShow has returned.
    QString button;
    bool uncheck = false;
    QStringList cutOff;
    QRect geometry[3];
    bool visible[3] = {};
    bool checkVisible = false;
    bool checkChecked = false;
    QSize size;
    QString focused;
    QString title;
    bool icons[3] = {};  // question, exclamation, information
    // These two are read during the call, since fkt_MessageShow puts the earlier values back
    // before it returns.
    uint8_t formIdWhileOpen = 0;
    qintptr ownerWhileOpen = 0;
    qintptr windowHandle = 0;

    explicit Press(const QString& name, bool uncheckFirst = false)
        : button(name), uncheck(uncheckFirst)
    {
        // The callback keeps a pointer to this object, so a Press has to stay in place and alive
        // until its box has been closed. It serves one box; a second call needs a new Press.
        test::WhenWindowOpens(QStringLiteral("frmMessage"), [this](QWidget* w) {
            auto* box = static_cast<frmMessage*>(w);
            cutOff = test::CutOffTexts(box);
            QPushButton* buttons[3] = {box->Button1, box->Button2, box->Button3};
            for (int i = 0; i < 3; ++i) {
                geometry[i] = buttons[i]->geometry();
                visible[i] = buttons[i]->isVisible();
            }
            checkVisible = box->chkDoNotShow->isVisible();
            checkChecked = box->chkDoNotShow->isChecked();
            size = box->size();
            // focusWidget is null when nothing in the box has the focus; the empty name then fails
            // the comparison instead of crashing the test.
            focused = box->focusWidget() ? box->focusWidget()->objectName() : QString();
            title = box->windowTitle();
            icons[0] = box->pboIconQuestion->isVisible();
            icons[1] = box->pboIconExclamation->isVisible();
            icons[2] = box->pboIconInformation->isVisible();
            formIdWhileOpen = appState().bytActiveFormId;
            ownerWhileOpen = appState().lngOwnerHwnd;
            windowHandle = WindowHandle(box);
            // Clicks near the left edge, where the check mark stands, because the middle of a wide
            // check box can lie beside its text. It comes after the recording, so checkChecked
            // holds the state the box opened with.
            if (uncheck)
                QTest::mouseClick(box->chkDoNotShow, Qt::LeftButton, {}, QPoint(8, box->chkDoNotShow->height() / 2));
            // Pressing the button ends the box, so this step has to be the last one.
            QTest::mouseClick(box->findChild<QPushButton*>(button), Qt::LeftButton);
        });
    }
};

}  // namespace

TEST_P(OwnMessageBox, PressingEachButtonGivesItsNumber)
{
    // The focus stays on button 1 in all three passes, so the result must come from the button
    // pressed and not from the default.
    for (int k = 1; k <= 3; ++k) {
        Press press(QStringLiteral("Button%1").arg(k));
        EXPECT_EQ(fkt_MessageShow(QStringLiteral("Continue?"), QStringLiteral("Title"), QStringLiteral("One"),
                                  QStringLiteral("Two"), QStringLiteral("Three"), 48, 1, QString()),
                  k);
    }
}

TEST_P(OwnMessageBox, ExclamationWithThreeButtonsOfOneWidth)
{
    Press press(QStringLiteral("Button3"));
    const int16_t result = fkt_MessageShow(QStringLiteral("The instrument does not answer."), QStringLiteral("Warning"),
                                           QStringLiteral("Retry"), QStringLiteral("Ignore"), QStringLiteral("Cancel all"), 48, 2, QString());
    EXPECT_EQ(result, 3);
    EXPECT_TRUE(press.icons[1]);
    EXPECT_FALSE(press.icons[0]);
    EXPECT_FALSE(press.icons[2]);
    // With an icon the buttons start at 1000 twips, without one at 280, as the next test shows.
    EXPECT_EQ(press.geometry[0].x(), TwipsToPixels(1000));
    EXPECT_EQ(press.geometry[0].width(), press.geometry[1].width());
    EXPECT_EQ(press.geometry[1].width(), press.geometry[2].width());
    // QRect::right() is x + width - 1, so one more pixel is taken off to get the true gap between
    // the two buttons.
    EXPECT_EQ(press.geometry[1].x() - press.geometry[0].right() - 1, TwipsToPixels(300));
    // The argument after the style, here 2, is the number of the button that has the focus when
    // the box opens.
    EXPECT_EQ(press.focused, QStringLiteral("Button2"));
    EXPECT_EQ(press.title, QStringLiteral("Warning"));
    EXPECT_EQ(press.cutOff, QStringList());
}

TEST_P(OwnMessageBox, NoIconAndTwoButtonsKeepTheRoomOfTheThird)
{
    Press press(QStringLiteral("Button2"));
    EXPECT_EQ(fkt_MessageShow(QStringLiteral("?"), QStringLiteral("T"), QStringLiteral("Ja"), QStringLiteral("Nein"),
                              QString(), 0, 1, QString()),
              2);
    EXPECT_FALSE(press.icons[0] || press.icons[1] || press.icons[2]);
    EXPECT_EQ(press.geometry[0].x(), TwipsToPixels(280));
    // An empty caption hides the button, yet it is still placed in the row, and the window is wide
    // enough to hold it.
    EXPECT_FALSE(press.visible[2]);
    EXPECT_EQ(press.geometry[2].x(), press.geometry[1].right() + 1 + TwipsToPixels(300)) << "the third keeps its place";
    EXPECT_GE(press.size.width(), press.geometry[2].right());
    EXPECT_EQ(press.cutOff, QStringList());
}

TEST_P(OwnMessageBox, ALongMessageMakesTheWindowWider)
{
    const QString longLine = QStringLiteral("A long message line that is much wider than three buttons together, so the "
                                            "window follows the label and not the buttons at all.");
    Press press(QStringLiteral("Button2"));
    fkt_MessageShow(longLine, QStringLiteral("T"), QString(), QStringLiteral("OK"), QString(), 64, 2, QString());
    EXPECT_TRUE(press.icons[2]);
    // The empty first caption hides button 1 as well, so a box can have button 2 alone; its result
    // is then 2.
    EXPECT_FALSE(press.visible[0]);
    EXPECT_EQ(press.cutOff, QStringList());
    // A fresh label supplies the font for measuring. The window has to be wider than the whole
    // line, which also rules out that the message was wrapped to fit the buttons.
    QLabel probe;
    EXPECT_GT(press.size.width(), probe.fontMetrics().horizontalAdvance(longLine));
}

TEST_P(OwnMessageBox, WithoutValueNameNoCheckBoxAndNothingStored)
{
    Press press(QStringLiteral("Button1"));
    fkt_MessageShow(QStringLiteral("Message"), QStringLiteral("T"), QStringLiteral("Yes"), QStringLiteral("No"), QString(), 32, 1, QString());
    EXPECT_FALSE(press.checkVisible);
    // Has to be asked before the second box below, which is given a value name and stores its
    // answer.
    EXPECT_TRUE(RegistryStore::instance().settings().allKeys().isEmpty());
    // The same message with a value name; the two boxes differ in height by the row of the check
    // box alone, 1100 - 650 = 450 twips.
    Press withOption(QStringLiteral("Button1"));
    fkt_MessageShow(QStringLiteral("Message"), QStringLiteral("T"), QStringLiteral("Yes"), QStringLiteral("No"), QString(), 32, 1,
                    QStringLiteral("MessageTest"));
    EXPECT_EQ(withOption.size.height() - press.size.height(), TwipsToPixels(1100) - TwipsToPixels(650))
        << "the check box needs 450 twips more";
}

TEST_P(OwnMessageBox, UncheckingTheBoxStoresZero)
{
    Press press(QStringLiteral("Button2"), true);
    fkt_MessageShow(QStringLiteral("Message"), QStringLiteral("T"), QStringLiteral("Yes"), QStringLiteral("No"), QString(), 32, 1,
                    QStringLiteral("MessageTarventisCommunicationCounter"));
    EXPECT_TRUE(press.checkVisible);
    EXPECT_TRUE(press.checkChecked) << "no stored value counts as show";
    EXPECT_EQ(press.cutOff, QStringList());
    // The zero is stored although the box was left by button 2: the state of the check box is
    // saved whichever answer is given.
    EXPECT_EQ(fkt_RegistryGetSetting(QStringLiteral("MessageTarventisCommunicationCounter"), QString()), QStringLiteral("0"));
}

// A stored one opens the box with the option still ticked, and leaving the tick alone writes the
// one back.
TEST_P(OwnMessageBox, StoredOneShowsTheBoxCheckedAndKeepsOne)
{
    sub_RegistrySaveSetting(QStringLiteral("MessageX"), QStringLiteral("1"));
    Press press(QStringLiteral("Button1"));
    fkt_MessageShow(QStringLiteral("M"), QStringLiteral("T"), QStringLiteral("Yes"), QStringLiteral("No"), QString(), 32, 1, QStringLiteral("MessageX"));
    EXPECT_TRUE(press.checkChecked);
    EXPECT_EQ(fkt_RegistryGetSetting(QStringLiteral("MessageX"), QString()), QStringLiteral("1"));
}

// fkt_MessageShow opens the window even when zero is stored; what goes away is the check box.
// Leaving out the message altogether is thus not the work of this call.
TEST_P(OwnMessageBox, StoredZeroHidesTheBoxAndWritesZeroAgain)
{
    sub_RegistrySaveSetting(QStringLiteral("MessageX"), QStringLiteral("0"));
    Press press(QStringLiteral("Button1"));
    fkt_MessageShow(QStringLiteral("M"), QStringLiteral("T"), QStringLiteral("Yes"), QStringLiteral("No"), QString(), 32, 1, QStringLiteral("MessageX"));
    EXPECT_FALSE(press.checkVisible);
    EXPECT_EQ(fkt_RegistryGetSetting(QStringLiteral("MessageX"), QString()), QStringLiteral("0"));
}

TEST_P(OwnMessageBox, AStoredValueThatIsNoNumberStillAsksWithTheOption)
{
    sub_RegistrySaveSetting(QStringLiteral("MessageX"), QStringLiteral("yes please"));
    Press press(QStringLiteral("Button1"));
    EXPECT_EQ(fkt_MessageShow(QStringLiteral("M"), QStringLiteral("T"), QStringLiteral("Yes"), QStringLiteral("No"), QString(), 32, 1,
                              QStringLiteral("MessageX")),
              1);
    EXPECT_TRUE(press.checkVisible);
    // The text that is no number is replaced by a one, since the check box was left ticked.
    EXPECT_EQ(fkt_RegistryGetSetting(QStringLiteral("MessageX"), QString()), QStringLiteral("1"));
}

TEST_P(OwnMessageBox, OpenBoxIsTheActiveDialogAndOwnerThenBothComeBack)
{
    appState().bytActiveFormId = 3;
    // 777 is no real window handle, just a value that can be recognised when it comes back.
    appState().lngOwnerHwnd = 777;
    Press press(QStringLiteral("Button1"));
    fkt_MessageShow(QStringLiteral("M"), QStringLiteral("T"), QStringLiteral("Yes"), QStringLiteral("No"), QString(), 0, 0, QString());
    // The open box counts one up from the form that was active, 3 + 1 = 4, and enters its own
    // handle as owner, so a further box would belong to it.
    EXPECT_EQ(press.formIdWhileOpen, 4);
    EXPECT_EQ(press.ownerWhileOpen, press.windowHandle);
    EXPECT_EQ(appState().bytActiveFormId, 3);
    EXPECT_EQ(appState().lngOwnerHwnd, 777);
}

// If the answer were kept in one shared place, the inner answer 3 would overwrite the outer one.
// The timer drives both boxes, as neither call returns before its box is closed.
TEST_P(OwnMessageBox, TwoQuestionsOpenAtOnceKeepTheirOwnAnswers)
{
    int16_t inner = 0;
    QPointer<QWidget> first;
    // While the first question is open, a timer asks a second one; the second is answered first.
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() != QStringLiteral("frmMessage") || !w->isVisible())
                continue;
            // The first visible box found is remembered; later ticks skip it and press Button3 in
            // the other one.
            if (!first) {
                first = w;
                // The second question is asked from a timer of its own, so this handler returns
                // and the watch can go on ticking while that box is open.
                QTimer::singleShot(0, [&] {
                    inner = fkt_MessageShow(QStringLiteral("Second"), QStringLiteral("2"), QStringLiteral("a"),
                                            QStringLiteral("b"), QStringLiteral("c"), 0, 1, QString());
                    // Runs after the second box has been answered. The watch stops first, then the
                    // first box is closed, which lets the outer call return.
                    watch.stop();
                    QTest::mouseClick(first->findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
                });
                return;
            }
            if (w != first) {
                QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("Button3")), Qt::LeftButton);
                return;
            }
        }
    });
    watch.start();
    const int16_t outer = fkt_MessageShow(QStringLiteral("First"), QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("b"),
                                          QStringLiteral("c"), 0, 1, QString());
    EXPECT_EQ(inner, 3);
    EXPECT_EQ(outer, 1);
}

// Neither Escape nor close() may end the box, because the caller needs the number of a button as
// result. Button 2 then closes it and gives that number.
TEST_P(OwnMessageBox, TheUserCannotCloseItWithoutAButton)
{
    test::WhenWindowOpens(QStringLiteral("frmMessage"), [](QWidget* w) {
        QTest::keyClick(w, Qt::Key_Escape);
        w->close();
        EXPECT_TRUE(w->isVisible());
        EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("Button2")), Qt::LeftButton);
    });
    EXPECT_EQ(fkt_MessageShow(QStringLiteral("M"), QStringLiteral("T"), QString(), QStringLiteral("OK"), QString(), 0, 2, QString()), 2);
}

TEST_P(OwnMessageBox, TheServiceSeamShowsThisWindow)
{
    // Puts the real windows behind uiServices(), so the request has to arrive in the box field by
    // field: title, style and pressed button are checked.
    setUiServices(std::make_unique<WidgetUiServices>());
    Press press(QStringLiteral("Button2"));
    MessageRequest request;
    request.message = QStringLiteral("M");
    request.title = QStringLiteral("Seam");
    request.button1 = QStringLiteral("Yes");
    request.button2 = QStringLiteral("No");
    request.style = vbQuestion;
    EXPECT_EQ(uiServices().messageShow(request), 2);
    EXPECT_EQ(press.title, QStringLiteral("Seam"));
    EXPECT_TRUE(press.icons[0]);
    setUiServices(nullptr);
}

TEST_P(OwnMessageBox, UnsentSettingsWarningFitsInBothLanguages)
{
    setUiServices(std::make_unique<WidgetUiServices>());
    appState().bytActiveFormId = kFormIdProgram;
    resetEditorChanges();
    // Marks one group of settings as changed, which gives the warning something to report. The
    // changes are reset before, so no leftover of another test plays a part.
    editorChanges().intEnvelopeChanged = -1;
    Press press(QStringLiteral("Button1"));
    // Button 1 is turned into -1 here, unlike the plain button number that fkt_MessageShow
    // returns.
    EXPECT_EQ(fkt_MessageSettingsNotTransferred(), -1);
    EXPECT_TRUE(press.checkVisible);
    EXPECT_TRUE(press.icons[0]);
    EXPECT_EQ(press.cutOff, QStringList());
    EXPECT_EQ(press.title, fkt_SystemGetText(7911));
    setUiServices(nullptr);
}

// A short text under a long title: the box is as wide as the title needs, so the title shows whole.
TEST(SystemMessageBox, IsWideEnoughForItsTitle)
{
    setUiServices(std::make_unique<WidgetUiServices>());
    const QString title = QStringLiteral("Ger\u00e4tesuche: Suche nach Ger\u00e4ten am seriellen Bus");
    int width = 0;
    QString shownTitle;
    // The timer fires inside the event loop of msgBox; started after the call, it would never get
    // to run while the box is open.
    QTimer::singleShot(0, [&] {
        (void)QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000);
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        width = box->width();
        shownTitle = box->windowTitle();
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(uiServices().msgBox(QStringLiteral("2"), vbOKOnly, title), vbOK);
    EXPECT_EQ(shownTitle, title);
    // The title is measured in the font of window title bars, and kTitleBarRoom is added for what
    // else the bar holds. The message is a single character, so the width can only come from the
    // title.
    EXPECT_GE(width, QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(title) + kTitleBarRoom);
    setUiServices(nullptr);
}

// Where nobody attends, the boxes never wait: each becomes the one box that is not modal.
TEST(SystemMessageBox, WhereNobodyAttendsNoBoxIsModal)
{
    setUiServices(std::make_unique<WidgetUiServices>());
    bool modalSeen = false;
    QTimer watch;
    // Should a box be modal after all, the watch notes it and closes it, so the test fails with a
    // result instead of waiting forever.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modalSeen = true;
            modal->close();
        }
    });
    watch.start(10);
    {
        // Holds until the end of this block; the three calls inside it must return without an
        // answer from anyone.
        const UnattendedScope unattended;
        // Without a user the answer is the cautious one: No for a Yes/No box, OK where there is
        // nothing else, and for messageShow the number of the focus button.
        EXPECT_EQ(uiServices().msgBox(QStringLiteral("first"), vbYesNo | vbQuestion, QStringLiteral("Title")), vbNo);
        EXPECT_EQ(uiServices().msgBox(QStringLiteral("second"), vbOKOnly | vbCritical, QStringLiteral("Title 2")), vbOK);
        MessageRequest request;
        request.message = QStringLiteral("third");
        request.button1 = QStringLiteral("Yes");
        request.button2 = QStringLiteral("No");
        request.focusButton = 2;
        EXPECT_EQ(uiServices().messageShow(request), 2);
    }
    // Gives the event loop time, so a modal box opened with a delay would still be seen by the
    // watch.
    QTest::qWait(50);
    EXPECT_FALSE(modalSeen);
    QList<QMessageBox*> notices;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("msgNotice") && w->isVisible())
            notices << qobject_cast<QMessageBox*>(w);
    ASSERT_EQ(notices.size(), 1) << "later notices replace the text of the one shown";
    ASSERT_NE(notices[0], nullptr);
    EXPECT_FALSE(notices[0]->isModal());
    EXPECT_EQ(notices[0]->text(), QStringLiteral("third"));
    notices[0]->close();
    setUiServices(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Languages, OwnMessageBox, ::testing::Values(kTextOffsetGerman, kTextOffsetEnglish),
                         [](const auto& info) { return info.param == kTextOffsetGerman ? "German" : "English"; });

// ---- The window a box belongs to ------------------------------------------------------------------

namespace {

/// A window of the program: a dialog named as its window, shown, modal or not.
std::unique_ptr<QDialog> ShownWindow(const char* name, QWidget* parent, bool modal)
{
    // The parent would delete the dialog too, so the returned pointer has to be destroyed before
    // the parent; the tests declare it after or in an inner block. A dialog deleted first takes
    // itself off its parent's list.
    auto w = std::make_unique<QDialog>(parent);
    w->setObjectName(QLatin1String(name));
    w->setWindowTitle(QLatin1String(name));
    // Has to come before show(), because Qt does not apply a change of modality to a window that
    // is already visible.
    w->setModal(modal);
    w->resize(300, 200);
    w->show();
    QApplication::processEvents();
    return w;
}

/// The name of the window that owns the next box of any kind (a system message box, the program's own
/// message box or a file dialog), which is then closed.
struct OwnerOfTheNextBox {
    // Tells apart a box that never came, "(no box)", from one without a parent, "(none)".
    QString owner = QStringLiteral("(no box)");
    OwnerOfTheNextBox()
    {
        // The callback writes into this object, so it must live until the box is closed. It is
        // made directly before the call that opens the box.
        QTimer::singleShot(0, [this] {
            (void)QTest::qWaitFor([] {
                // The window under test can be modal itself (frmStatistic), so waiting for any
                // modal widget would find that one. The wait goes by the kind of the widget
                // instead.
                QWidget* m = QApplication::activeModalWidget();
                return m && (qobject_cast<QMessageBox*>(m) || m->objectName() == QLatin1String("frmMessage")
                             || m->inherits("QFileDialog"));
            }, 5000);
            QWidget* box = QApplication::activeModalWidget();
            if (!box)
                return;
            // Read before the box is closed; each of the three kinds is then closed in its own
            // way: by OK, by Button2 or by reject().
            owner = box->parentWidget() ? box->parentWidget()->objectName() : QStringLiteral("(none)");
            if (auto* message = qobject_cast<QMessageBox*>(box))
                message->button(QMessageBox::Ok)->click();
            else if (auto* own = box->findChild<QPushButton*>(QStringLiteral("Button2")))
                own->click();
            else
                static_cast<QDialog*>(box)->reject();
        });
    }
};

}  // namespace

// A box stands above the window the user works in: a modal window open over the window that owns the
// program's boxes takes the box (a box under it would leave it looking frozen), so does a window the
// user works in beside it; with no window active the owner of the boxes takes it.
TEST(BoxOwner, TheWindowTheUserWorksInOwnsEveryBox)
{
    setUiServices(std::make_unique<WidgetUiServices>());
    test::LoadWindowTexts();
    auto main = ShownWindow("frmMain", nullptr, false);
    // This is the owner used when no other window comes first; the first two cases below have to
    // win against it.
    appState().lngOwnerHwnd = WindowHandle(main.get());
    const struct {
        const char* what;
        std::function<void()> ask;
    } boxes[] = {
        {"system box", [] { uiServices().msgBox(QStringLiteral("Text"), vbOKOnly, QStringLiteral("Caption")); }},
        {"own box",
         [] {
             MessageRequest r;
             r.message = QStringLiteral("Text");
             r.title = QStringLiteral("Caption");
             r.button2 = QStringLiteral("OK");
             uiServices().messageShow(r);
         }},
        {"file dialog",
         [] {
             FileDialogRequest r;
             r.title = QStringLiteral("Open");
             r.folder = test::tempRoot();
             uiServices().fileDialog(r);
         }},
    };
    for (const auto& box : boxes) {
        SCOPED_TRACE(box.what);
        {
            // A modal window over the owner of the boxes (the statistics, say).
            auto statistic = ShownWindow("frmStatistic", main.get(), true);
            OwnerOfTheNextBox owner;
            box.ask();
            EXPECT_EQ(owner.owner, QStringLiteral("frmStatistic"));
        }
        {
            // A window beside it that the user works in (a viewer).
            auto viewer = ShownWindow("frmProtocol", main.get(), false);
            viewer->activateWindow();
            // Activation arrives as an event, so it has to be processed before the box looks for
            // the window in use.
            QApplication::processEvents();
            OwnerOfTheNextBox owner;
            box.ask();
            EXPECT_EQ(owner.owner, QStringLiteral("frmProtocol"));
        }
        {
            main->activateWindow();
            QApplication::processEvents();
            OwnerOfTheNextBox owner;
            box.ask();
            EXPECT_EQ(owner.owner, QStringLiteral("frmMain"));
        }
    }
    // The handle belongs to a window that is destroyed at the end of this test, so it is cleared
    // first.
    appState().lngOwnerHwnd = 0;
    setUiServices(nullptr);
}

// The file dialog offers every filter of the "Text|*.a;*.b|…" form, each with its patterns as the
// dialog reads them: a library filter with three patterns shows the files of all three.
TEST(FileDialog, OffersEveryFilterWithItsPatternsSeparated)
{
    struct Row {
        const char* filter;
        QStringList offered;  ///< the dialog's filters in order
        QStringList patterns; ///< what the first one matches
    };
    // The rows cover the forms a filter may take: several patterns, a missing blank before the
    // bracket ("Batch(" becomes "Batch ("), "*.*" turned into "*", a pattern named twice in the
    // text but once after the bar, and a text without a bar, whose patterns are taken from its own
    // brackets.
    const Row rows[] = {
        {"Libraries (*.dll;*.tlp;*.so)|*.dll;*.tlp;*.so|Programs (*)|*",
         {"Libraries (*.dll *.tlp *.so)", "Programs (*)"}, {"*.dll", "*.tlp", "*.so"}},
        {"Libraries (*.dll;*.tlp)|*.dll;*.tlp|Programs (*.exe)|*.exe|Batch(*.bat;*.cmd)|*.bat;*.cmd|All (*.dll;*.tlp;*.bat;*.cmd;*.exe)|"
         "*.dll;*.tlp;*.bat;*.cmd;*.exe|All Files (*.*)|*.*",
         {"Libraries (*.dll *.tlp)", "Programs (*.exe)", "Batch (*.bat *.cmd)", "All (*.dll *.tlp *.bat *.cmd *.exe)", "All Files (*)"},
         {"*.dll", "*.tlp"}},
        {"Textdatei (*.txt;*.txt)|*.txt", {"Textdatei (*.txt)"}, {"*.txt"}},
        {"Bitmap (*.bmp)|*.bmp", {"Bitmap (*.bmp)"}, {"*.bmp"}},
        {"Protocols (*.csv;*.txt)", {"Protocols (*.csv *.txt)"}, {"*.csv", "*.txt"}},
    };
    const QString folder = tormelle::test::tempRoot() + QStringLiteral("/filedialog");
    QDir().mkpath(folder);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.filter);
        FileDialogRequest request;
        request.title = QStringLiteral("Open");
        request.folder = folder;
        request.filter = QString::fromLatin1(r.filter);
        QStringList offered;
        QStringList patterns;
        QTimer::singleShot(0, [&] {
            (void)QTest::qWaitFor([] { return QApplication::activeModalWidget() && QApplication::activeModalWidget()->inherits("QFileDialog"); },
                                  5000);
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Has to be read while the dialog is open. The model found below holds the patterns of
            // the chosen filter, which is the first one, already split into a list.
            offered = dialog->nameFilters();
            if (auto* model = dialog->findChild<QFileSystemModel*>())
                patterns = model->nameFilters();
            dialog->reject();
        });
        // The dialog is rejected, so the returned path is empty.
        EXPECT_EQ(ShowFileDialog(nullptr, request), QString());
        EXPECT_EQ(offered, r.offered);
        EXPECT_EQ(patterns, r.patterns);
    }
}

// A box of either kind stands over the window it belongs to, whole on the screen, also with a message of
// a hundred long lines (the files of a line that cannot be reached): its text then scrolls, and OK stays
// in reach.
TEST(BoxOnScreen, EveryBoxStandsWholeOverItsWindowWhateverItsText)
{
    setUiServices(std::make_unique<WidgetUiServices>());
    test::LoadWindowTexts();
    auto main = ShownWindow("frmMain", nullptr, false);
    main->resize(500, 300);
    main->move(200, 150);
    QApplication::processEvents();
    // Makes the moved window the owner, so the position of each box can be compared with a place
    // away from the screen's corner.
    appState().lngOwnerHwnd = WindowHandle(main.get());
    QStringList lines;
    for (int i = 0; i < 100; ++i)
        lines << QStringLiteral("\\\\line-%1\\Data\\2026\\12\\17\\Component %2.txt: the folder cannot be reached").arg(i % 8).arg(i);
    // Both kinds of box get a short and a very long text, because they are different windows and
    // each has to limit its own height.
    const struct {
        const char* what;
        QString text;
        std::function<void(const QString&)> ask;
    } boxes[] = {
        {"system box, short", QStringLiteral("Text"), [](const QString& t) { uiServices().msgBox(t, vbOKOnly, QStringLiteral("Caption")); }},
        {"system box, long", lines.join(QLatin1Char('\n')), [](const QString& t) { uiServices().msgBox(t, vbExclamation, QStringLiteral("Caption")); }},
        {"own box, short", QStringLiteral("Text"), [](const QString& t) { fkt_MessageShow(t, QStringLiteral("Caption"), QString(), QStringLiteral("OK"), QString(), 48, 2, QString()); }},
        {"own box, long", lines.join(QLatin1Char('\n')), [](const QString& t) { fkt_MessageShow(t, QStringLiteral("Caption"), QString(), QStringLiteral("OK"), QString(), 48, 2, QString()); }},
    };
    for (const auto& box : boxes) {
        SCOPED_TRACE(box.what);
        QStringList findings;
        QRect frame;
        bool okInView = false;
        // The position and the button are taken while the box is shown; afterwards there is no
        // window left to measure.
        QTimer::singleShot(0, [&] {
            (void)QTest::qWaitFor([] { QWidget* m = QApplication::activeModalWidget(); return m && m->isVisible(); }, 5000);
            QWidget* shown = QApplication::activeModalWidget();
            if (!shown)
                return;
            QApplication::processEvents();
            frame = shown->frameGeometry();
            findings = test::AuditWindowOnScreen(shown, QString::fromLatin1(box.what));
            // The system box is asked for its standard OK button, the program's own box has its OK
            // on Button2. The cast gives both branches the same type.
            QAbstractButton* ok = qobject_cast<QMessageBox*>(shown)
                ? qobject_cast<QMessageBox*>(shown)->button(QMessageBox::Ok)
                : static_cast<QAbstractButton*>(shown->findChild<QPushButton*>(QStringLiteral("Button2")));
            // The button's rectangle is converted to the coordinates of the box and has to lie
            // wholly inside it; a button pushed out below by a long text would fail here although
            // it counts as visible.
            okInView = ok && ok->isVisible() && shown->rect().contains(QRect(ok->mapTo(shown, QPoint(0, 0)), ok->size()));
            if (ok)
                ok->click();
        });
        box.ask(box.text);
        EXPECT_LAYOUT_CLEAN(findings);
        EXPECT_TRUE(okInView);
        // Over its window: its middle near the window's, not at the screen's top left corner.
        EXPECT_NE(frame.topLeft(), QPoint(0, 0)) << frame.width() << "x" << frame.height();
        // The vertical middle is compared for low boxes only, since a tall one may have to move up
        // or down to stay whole on the screen. The horizontal middle is compared for both.
        if (frame.height() < 250) {
            EXPECT_LE(std::abs(frame.center().y() - main->frameGeometry().center().y()), 30) << frame.y();
        }
        EXPECT_LE(std::abs(frame.center().x() - main->frameGeometry().center().x()), 30) << frame.x();
    }
    appState().lngOwnerHwnd = 0;
    setUiServices(nullptr);
}

// A notice given before the main window shows (at a start whose results store does not answer) stands
// above the main window once it shows: the main window owns it, and it stays shown with its text.
TEST(SystemMessageBox, ANoticeGivenBeforeTheMainWindowShowsStandsAboveIt)
{
    setUiServices(std::make_unique<WidgetUiServices>());
    // No main window of an earlier test stands on the screen: the one shown below is the program's.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w))
            w->hide();
    // Returns at once, as a notice is not modal; it is therefore looked up afterwards among the
    // top-level windows by its object name.
    uiServices().notice(QStringLiteral("The results store does not answer."), vbExclamation, QStringLiteral("Store"), 0);
    QMessageBox* notice = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("msgNotice") && w->isVisible())
            notice = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(notice, nullptr);
    // Becomes null if the notice is deleted while the main window is being shown, so the later
    // checks fail instead of reading a dead object.
    const QPointer<QMessageBox> guard(notice);
    QMainWindow main;
    main.setObjectName(QStringLiteral("frmMain"));
    main.resize(600, 400);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // The change of owner may need a few turns of the event loop after the main window appears,
    // hence the wait rather than a direct check.
    EXPECT_TRUE(QTest::qWaitFor([&] { return guard && guard->parentWidget() == &main; }, 5000));
    ASSERT_FALSE(guard.isNull());
    EXPECT_TRUE(guard->isVisible());
    // Setting a parent can turn a widget into a child drawn inside it. The notice has to remain a
    // window of its own, and visible, because a change of parent also hides a widget.
    EXPECT_TRUE(guard->isWindow());
    EXPECT_EQ(guard->text(), QStringLiteral("The results store does not answer."));
    guard->close();
    QApplication::processEvents();
    setUiServices(nullptr);
}
