// The instrument settings dialog on the offscreen platform against simulated stations: filling it
// for a station, a new set and a file (captions, visibility, program names), change marking, the
// number and password boxes, Transmit, Save, Quit and the close box, the program buttons (open and
// drag-and-drop copy) and the status bar; every tab read whole in four languages with the longest
// names an instrument holds.

#include "TransferTestSupport.h"
#include "common/LayoutAudit.h"
#include "common/TestSupport.h"

#include "link/CommContext.h"
#include "link/modLinkResults.h"
#include "link/modSerialPort.h"
#include "paramxfer/frmParameterize.h"
#include "paramxfer/modBasicSettings.h"
#include "paramxfer/modDeviceSettingsFile.h"
#include "paramxfer/modParameterize.h"
#include "paramxfer/modProgramRead.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceSlot.h"
#include "records/ProgramCommon.h"
#include "records/ProgramModel.h"
#include "settings/frmPassword.h"
#include "settings/modRegistry.h"
#include "toolbox/EditorChanges.h"
#include "toolbox/modText.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace tormelle;
using namespace tormelle::test;

namespace {

// Opens the settings dialog on simulated stations, on a new set and on a file, and works its
// controls as a user would. For a station the values take a round trip: they are read into the
// shared programCommon() record, sub_ParameterizeInit fills the window from it, and Transmit sends
// them back as commands, which the tests look up in the station's list. The change mark and the
// one window behind instance() are shared state as well, so the fixture resets the mark and
// removes a window that a test left open.
const QString kIp = QStringLiteral("127.0.0.2");

class ParameterizeWindow : public TransferTest {
protected:
    void SetUp() override
    {
        // The base fixture opens the link, so it has to run before the new answer time can be
        // passed on to that link.
        TransferTest::SetUp();
        resetProgramCommon();
        resetParameterFileState();
        resetEditorChanges();
        resetProgramTransferSeams();
        // Every exchange here is answered: a generous answer time keeps a loaded machine from
        // turning one into a time-out. The link took its answer time from the settings when the base
        // fixture opened it, so it is given the new one too.
        appSettings().sngUdpTimeout = 3000.0f;
        sub_SerialSetTimeouts(kTimingTransfer, appSettings().intBaudrate, 0);
    }
    void TearDown() override
    {
        // A test that closed the dialog itself leaves no instance, while one that stopped at a
        // failed ASSERT leaves its window open. That window is removed before the base fixture is
        // taken down.
        if (frmParameterize* f = frmParameterize::instance()) {
            f->unload();
            delete f;
        }
        TransferTest::TearDown();
    }

    // Adds a simulated station and returns its slot. tormP2 is the second TORM value, on which the
    // parts offered by the dialog depend. This method hides the base class's Station(slot): a
    // plain Station(slot) would compile, take the slot as tormP2 and add another station, so the
    // tests write TransferTest::Station(slot) to reach an existing one.
    int16_t Station(int tormP2 = 0, const QString& firmware = QStringLiteral("201203"))
    {
        return AddUdpStation(kIp, QStringLiteral("20240001"), QStringLiteral("Press 1"), [&](sim::StationConfig& c) {
            c.torm = {0, tormP2, 12, 1, 0, 0, 0};
            c.version = firmware;
        });
    }

    /// The dialog opened for a station as the main window opens it: basic settings read first.
    frmParameterize* OpenStation(int16_t slot)
    {
        // The value 1 means the settings were read. The dialog is filled from the record this call
        // writes, so the two calls cannot change places.
        EXPECT_EQ(fkt_DataReadBasicSettings(slot), 1);
        sub_ParameterizeInit(slot);
        frmParameterize* f = frmParameterize::instance();
        // ASSERT cannot be used in a function that returns a value, so the callers check the
        // pointer again before they use it.
        EXPECT_NE(f, nullptr);
        return f;
    }

    template <typename T>
    static T* Control(QWidget* f, const char* name)
    {
        T* c = f->findChild<T*>(QLatin1String(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    static QString Panel(QWidget* f, int n)
    {
        // A panel that does not exist gives an empty text, so the comparison fails instead of the
        // test crashing.
        auto* label = f->findChild<QLabel*>(QStringLiteral("sbStatusBar_%1").arg(n));
        return label ? label->text() : QString();
    }

    /// Chooses entry `index` of a list as the user does: focus first, then the choice.
    static void Choose(QComboBox* list, int index)
    {
        list->setFocus();
        QApplication::processEvents();
        list->setCurrentIndex(index);
        // setCurrentIndex does not emit activated(), which Qt keeps for a choice made by the user,
        // so it is emitted by hand. It also goes out when index is already the current one, a case
        // in which setCurrentIndex signals nothing.
        emit list->activated(index);
    }

    /// Answers the next confirmation dialog with `text` (empty: cancel).
    static void ConfirmNextPassword(const QString& text)
    {
        // This has to be queued before the key press that opens the confirmation. The press does
        // not return until that dialog is answered, so the zero timer fires in the dialog's own
        // event loop and answers it from there. The text is copied into the lambda, which runs
        // after this function has returned.
        QTimer::singleShot(0, [text] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* p = qobject_cast<frmPassword*>(w); p && p->isVisible()) {
                    if (text.isEmpty()) {
                        p->CancelButton->click();
                    } else {
                        p->txtPassword->setText(text);
                        p->cmdOK->click();
                    }
                }
            }
        });
    }
};

TEST_F(ParameterizeWindow, AStationOpensWithItsSettingsNamesAndNoChangeMark)
{
    const int16_t slot = Station();
    TransferTest::Station(slot)->setParameter(3, "PNAM", "Rivet");
    TransferTest::Station(slot)->setParameter("SPRA", "ITALIENISCH");
    TransferTest::Station(slot)->setParameter("VESP", "DEUTSCH,ENGLISCH,FRANZOESISCH,ITALIENISCH,SPANISCH,POLSKI,,CESKY");
    TransferTest::Station(slot)->setParameter("LCDK", "7");
    TransferTest::Station(slot)->setParameter("MENU", "");
    frmParameterize* f = OpenStation(slot);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->objectName(), QStringLiteral("frmParameterize"));
    EXPECT_EQ(f->windowTitle(), Text(6912) + " " + Text(6913) + " " + Text(6906) + " Press 1 ...");
    EXPECT_EQ(Control<QPushButton>(f, "cmdProgram_3")->text(), QStringLiteral("3 - [ Rivet ]"));
    EXPECT_EQ(Control<QPushButton>(f, "cmdProgram_0")->text(), QStringLiteral("0 - [ PROGRAM 0 ]"));
    EXPECT_EQ(Starting(Commands(slot), QStringLiteral("NAME?")).size(), 8);
    EXPECT_EQ(Control<QSlider>(f, "sliLcd")->value(), 7);
    auto* languages = Control<QComboBox>(f, "cboLanguageSel");
    // ITALIENISCH is the fourth language in VESP, hence index 3. The eight fields give seven
    // entries because the seventh is empty, and POLSKI, the sixth, gets index 5.
    EXPECT_EQ(languages->currentIndex(), 3);
    EXPECT_EQ(languages->count(), 7) << "the sixth and eighth field appended, the empty one skipped";
    EXPECT_EQ(languages->itemText(5), QStringLiteral("Polski"));
    EXPECT_EQ(Control<QComboBox>(f, "cboMeasmenu")->currentIndex(), 4) << "an empty menu selects M5";
    EXPECT_TRUE(Control<QGroupBox>(f, "fraProfibus")->isHidden());
    EXPECT_FALSE(Control<QLabel>(f, "labCopyPrograms")->isHidden());
    EXPECT_FALSE(Control<QGroupBox>(f, "fraTestOperation")->isHidden());
    EXPECT_EQ(Panel(f, 1), Text(6908) + "   ");
    EXPECT_TRUE(Panel(f, 2).contains(QStringLiteral("Press 1")));
    EXPECT_EQ(Panel(f, 3), Text(6902) + "   ");
    EXPECT_EQ(editorChanges().intParameterizeChanged, 0);
    EXPECT_EQ(editorChanges().intParameterizeLoaded, kTrue);
    EXPECT_EQ(appState().bytActiveFormId, 2);
    ASSERT_FALSE(ui->controlsEnabled.isEmpty());
    EXPECT_FALSE(ui->controlsEnabled.last()) << "the main window's device list is disabled";
    EXPECT_EQ(parameterizeSeam().labActiveProgramNo, QString::number(programCommon().bytPRNR));

    // Taking the values back: an appended language as its upper-case text.
    languages->setCurrentIndex(5);
    // The list shows Polski, but the record has to get the station's own spelling. M5 is stored
    // although the station sent an empty menu, because the entry selected in the list is what
    // counts.
    sub_ParameterizeTakeValues();
    EXPECT_EQ(programCommon().strSPRA, QStringLiteral("POLSKI"));
    EXPECT_EQ(programCommon().strMENU, QStringLiteral("M5"));

    // The close box asks nothing, releases the station and enables the main window again.
    editorChanges().intParameterizeChanged = kTrue;
    f->close();
    QApplication::processEvents();
    EXPECT_EQ(frmParameterize::instance(), nullptr);
    EXPECT_TRUE(ui->messages.isEmpty());
    EXPECT_TRUE(ui->controlsEnabled.last());
    EXPECT_EQ(programModel().intSource, 0);
    EXPECT_EQ(appState().bytActiveFormId, 1);
}

TEST_F(ParameterizeWindow, ANewSetAndAFileShowWhatTheyHave)
{
    appSettings().strDefaultMenuMasterPassword = QStringLiteral("1111");
    appSettings().strDefaultMenuUserPassword = QStringLiteral("2222");
    sub_ParameterizeInit(kSourceNewProgram);
    frmParameterize* f = frmParameterize::instance();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), Text(6914) + " " + Text(6912) + " ...");
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(f->cmdProgram[static_cast<size_t>(k)]->text(), Text(6904) + " " + QString::number(k));
    EXPECT_TRUE(f->fraTestOperation->isHidden());
    EXPECT_EQ(f->txtMasterPassword->text(), QStringLiteral("1111"));
    EXPECT_EQ(f->txtUserPassword->text(), QStringLiteral("2222"));
    EXPECT_EQ(f->cboNioa->currentIndex(), 1);
    EXPECT_EQ(f->sliLcd->value(), 5);
    EXPECT_EQ(Panel(f, 1), Text(6909) + "   ") << "a new set shows the changed text";
    // The first window has to be gone before the next one is opened, since instance() gives just
    // one.
    f->unload();
    delete f;

    // A file of an instrument without panel and without Profibus: only the programs tab.
    const QString path = writeTempFile(QStringLiteral("dialog/file.txt"),
                                       "[COMMON]\r\nTORM=0,4,12,1,0,0,0\r\n[PROGRAM1]\r\nPNAM=Clinch\r\n");
    // The 4 in the TORM line is what hides tabs 0 and 1, so tab 2 has to become the current one.
    // Only program 1 has a section in the file: its box is checked and its button shows the name,
    // while program 2 is unchecked and keeps the plain caption.
    ASSERT_EQ(fkt_FileReadParameterFileForDialog(path), 1);
    sub_ParameterizeInit(kSourceFile);
    f = frmParameterize::instance();
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->SSTab1->isTabVisible(0));
    EXPECT_FALSE(f->SSTab1->isTabVisible(1));
    EXPECT_TRUE(f->SSTab1->isTabVisible(2));
    EXPECT_EQ(f->SSTab1->currentIndex(), 2);
    EXPECT_FALSE(f->chkPrg[1]->isHidden());
    EXPECT_EQ(f->chkPrg[1]->checkState(), Qt::Checked);
    EXPECT_EQ(f->chkPrg[2]->checkState(), Qt::Unchecked);
    EXPECT_EQ(f->cmdProgram[1]->text(), QStringLiteral("1 - [ Clinch ]"));
    EXPECT_EQ(f->cmdProgram[2]->text(), Text(6904) + " 2");
    EXPECT_TRUE(Panel(f, 2).startsWith(Text(6905) + ": "));

    // Dragging for a file never copies.
    QTest::mousePress(f->cmdProgram[1], Qt::LeftButton);
    // The pressed button receives the mouse until the release, so the drop point over button 5 is
    // converted into the coordinates of button 1. An empty list of boxes means that not even the
    // copy question was asked.
    QTest::mouseRelease(f->cmdProgram[1], Qt::LeftButton, {}, f->cmdProgram[1]->mapFrom(f, f->cmdProgram[5]->mapTo(f, QPoint(5, 5))));
    EXPECT_TRUE(ui->boxes.isEmpty());
}

TEST_F(ParameterizeWindow, ChangesAreMarkedOnlyWhenAValueDiffers)
{
    const int16_t slot = Station();
    frmParameterize* f = OpenStation(slot);
    ASSERT_NE(f, nullptr);
    const int same = f->cboIngr->currentIndex();
    // Choosing the entry that is already selected still sends activated(), so the dialog has to
    // compare the values and may not set the mark on the signal alone.
    Choose(f->cboIngr, same);
    EXPECT_EQ(editorChanges().intParameterizeChanged, 0);
    Choose(f->cboMeasmenu, f->cboMeasmenu->currentIndex() == 0 ? 1 : 0);
    EXPECT_EQ(editorChanges().intParameterizeChanged, kTrue);
    EXPECT_EQ(Panel(f, 1), Text(6909) + "   ");

    editorChanges().intParameterizeChanged = 0;
    f->chkMeasProgram->setFocus();
    QApplication::processEvents();
    f->chkMeasProgram->click();
    EXPECT_EQ(editorChanges().intParameterizeChanged, kTrue) << "the measurement-program access marks like the others";

    // The program number refuses 8 when it loses the focus; the stored value comes back.
    f->SSTab1->setCurrentIndex(2);
    f->txtProgramNo->setFocus();
    QApplication::processEvents();
    f->txtProgramNo->setText(QStringLiteral("8"));
    f->cmdSave->setFocus();
    QApplication::processEvents();
    ASSERT_FALSE(ui->boxes.isEmpty());
    EXPECT_EQ(ui->boxes.last().caption, Text(6662));
    EXPECT_EQ(f->txtProgramNo->text(), QString::number(programCommon().bytPRNR));
}

TEST_F(ParameterizeWindow, ARefusedNumberIsSaidOnceItsBoxKeepsTheFocusAndAnotherWindowChecksNothing)
{
    const int16_t slot = Station();
    frmParameterize* f = OpenStation(slot);
    ASSERT_NE(f, nullptr);
    // A widget gets the keyboard focus only in the active window, so the test waits for that
    // before it relies on the Tab key.
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    f->SSTab1->setCurrentIndex(2);
    QLineEdit* box = f->txtProgramNo;
    const QString stored = QString::number(programCommon().bytPRNR);
    ui->boxes.clear();
    box->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }, 5000));
    box->setText(QStringLiteral("8"));
    QTest::keyClick(box, Qt::Key_Tab);
    QApplication::processEvents();
    // Putting the focus back into the box must not start the check a second time, which the count
    // of exactly one shows.
    ASSERT_EQ(ui->boxes.size(), 1) << "said once";
    EXPECT_EQ(box->text(), stored);
    EXPECT_TRUE(box->hasFocus()) << "the box keeps the focus";
    // Leaving it with the number put back says nothing.
    QTest::keyClick(box, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(ui->boxes.size(), 1);

    // Another window coming to the front is no leaving of the box: what was typed is checked when
    // the box is left within the dialog, once.
    box->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }, 5000));
    box->setText(QStringLiteral("9"));
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // A check on every loss of focus would have spoken here, since 9 is out of range. The typed 9
    // has to stay in the box until the dialog is active again and the box is left with Tab.
    EXPECT_EQ(ui->boxes.size(), 1) << "no box when only the active window changed";
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }, 5000));
    QTest::keyClick(box, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(ui->boxes.size(), 2);
    EXPECT_EQ(box->text(), stored);
    EXPECT_TRUE(box->hasFocus());
}

TEST_F(ParameterizeWindow, APasswordIsCheckedWhenItsBoxIsLeftNotWhenAnotherWindowComesToTheFront)
{
    const int16_t slot = Station();
    frmParameterize* f = OpenStation(slot);
    ASSERT_NE(f, nullptr);
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    f->SSTab1->setCurrentIndex(1);
    const QString before = programCommon().strMPAS;
    QLineEdit* box = f->txtMasterPassword;
    ui->boxes.clear();
    box->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }, 5000));
    // Selecting first makes the typed 12 replace the stored password. Two characters are fewer
    // than the required four, so the entry is refused as soon as it is checked.
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("12"));

    // Another window coming to the front is no leaving of the box: nothing is said, nothing is lost.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // The streamed text is evaluated only when the check fails, and then there is a box, so
    // first() is not called on an empty list.
    EXPECT_TRUE(ui->boxes.isEmpty()) << ui->boxes.first().text.toStdString();
    EXPECT_EQ(box->text(), QStringLiteral("12"));
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }, 5000));

    // Left within the window: said once, the stored password back, the box still in focus.
    QTest::keyClick(box, Qt::Key_Tab);
    QApplication::processEvents();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].caption, Text(6660));
    EXPECT_EQ(box->text(), before);
    EXPECT_TRUE(box->hasFocus());
}

TEST_F(ParameterizeWindow, PasswordsNeedFourCharactersAndAConfirmation)
{
    const int16_t slot = Station();
    frmParameterize* f = OpenStation(slot);
    ASSERT_NE(f, nullptr);
    const QString before = programCommon().strMPAS;
    f->SSTab1->setCurrentIndex(1);
    f->txtMasterPassword->setFocus();
    QTest::keyClicks(f->txtMasterPassword, QStringLiteral("123"));
    // keyClicks adds to whatever the box already holds. setText then makes the content exactly
    // 123, one character short of the four needed.
    f->txtMasterPassword->setText(QStringLiteral("123"));
    QTest::keyClick(f->txtMasterPassword, Qt::Key_Return);
    ASSERT_FALSE(ui->boxes.isEmpty());
    EXPECT_EQ(ui->boxes.last().caption, Text(6660));
    EXPECT_EQ(ui->boxes.last().text, Text(6658) + "\r\n" + Text(6659));
    EXPECT_EQ(f->txtMasterPassword->text(), before);
    EXPECT_EQ(editorChanges().intParameterizeChanged, 0);

    // Cancelled confirmation: the previous password again, for the user box as for the master box.
    f->txtUserPassword->setFocus();
    QTest::keyClick(f->txtUserPassword, Qt::Key_End);
    f->txtUserPassword->setText(QStringLiteral("9999"));
    // Queued before Return is pressed, because the press does not come back until the confirmation
    // is answered. The empty text presses Cancel there.
    ConfirmNextPassword(QString());
    QTest::keyClick(f->txtUserPassword, Qt::Key_Return);
    EXPECT_EQ(f->txtUserPassword->text(), programCommon().strUPAS);
    EXPECT_EQ(editorChanges().intParameterizeChanged, 0);

    // Confirmed: stored and marked changed.
    f->txtMasterPassword->setFocus();
    QTest::keyClick(f->txtMasterPassword, Qt::Key_End);
    f->txtMasterPassword->setText(QStringLiteral("4321"));
    // The text matches the one entered above, so the confirmation succeeds and strMPAS is
    // replaced.
    ConfirmNextPassword(QStringLiteral("4321"));
    QTest::keyClick(f->txtMasterPassword, Qt::Key_Return);
    EXPECT_EQ(programCommon().strMPAS, QStringLiteral("4321"));
    EXPECT_EQ(editorChanges().intParameterizeChanged, kTrue);

    // The reveal gesture shows the password only after the program-password prompt grants it.
    const Qt::KeyboardModifiers all = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    ui->boxes.clear();
    // Stands in for the password prompt. The value false is a refusal, after which the gesture
    // must show nothing.
    ui->onShowModalForm = [](const QString&, const QString&) { return false; };
    QTest::mousePress(f->txtMasterPassword, Qt::RightButton, all);
    EXPECT_TRUE(ui->boxes.isEmpty());
    appSettings().strProgramPassword.clear();
    ui->onShowModalForm = [](const QString&, const QString&) { return true; };
    QTest::mousePress(f->txtMasterPassword, Qt::RightButton, all);
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes.first().text, Text(6661) + " 4321");
}

TEST_F(ParameterizeWindow, TransmitChecksTheListTheMenuAndWritesTheSettings)
{
    const int16_t slot = Station(0, QStringLiteral("200501"));
    frmParameterize* f = OpenStation(slot);
    ASSERT_NE(f, nullptr);
    // M7 needs newer firmware: the warning names the entry and nothing is sent.
    programModel().CLIN = 1;
    programModel().FRBD = 1;
    f->unload();
    delete f;
    // Init is called directly, without reading the station first as OpenStation does, so that the
    // window is built with CLIN and FRBD as set above. The menu list then has eight entries, and
    // its index 6 is M7.
    sub_ParameterizeInit(slot);
    f = frmParameterize::instance();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->cboMeasmenu->count(), 8);
    f->cboMeasmenu->setCurrentIndex(6);
    const qsizetype before = Commands(slot).size();
    f->OKButton->click();
    ASSERT_FALSE(ui->boxes.isEmpty());
    EXPECT_EQ(ui->boxes.last().caption, Text(6667));
    EXPECT_EQ(ui->boxes.last().text, TextWith(6668, f->cboMeasmenu->itemText(6), QStringLiteral("TARVENTIS 4720")));
    // MEFR! is the last command of a successful transfer, as the one below shows, so its absence
    // means that none was completed.
    EXPECT_TRUE(Starting(Commands(slot).mid(before), QStringLiteral("MEFR!")).isEmpty());

    // A menu the firmware knows: the settings go out, the dialog is marked transmitted.
    f->cboMeasmenu->setCurrentIndex(2);
    f->sliLcd->setValue(2);
    editorChanges().intParameterizeChanged = kTrue;
    f->OKButton->click();
    // Only the commands after the first before entries belong to the Transmit clicks; the earlier
    // ones came from opening the dialog. Index 2 of the menu list is M3 and the slider stands at
    // 2, which gives the two values checked here.
    const QStringList sent = Commands(slot).mid(before);
    EXPECT_TRUE(sent.contains(QStringLiteral("LCDK! 2")));
    EXPECT_TRUE(sent.contains(QStringLiteral("MENU! M3")));
    EXPECT_EQ(sent.last(), QStringLiteral("MEFR! 1"));
    EXPECT_EQ(editorChanges().intParameterizeChanged, 0);
    EXPECT_EQ(Panel(f, 1), Text(6915) + "   ");
    EXPECT_EQ(f->labActiveProgramNo->text(), f->txtProgramNo->text());

    // No in the question closes the dialog unsent.
    ui->msgBoxAnswers = {vbNo};
    const qsizetype count = Commands(slot).size();
    f->OKButton->click();
    QApplication::processEvents();
    EXPECT_EQ(Commands(slot).size(), count);
    EXPECT_EQ(frmParameterize::instance(), nullptr);
}

TEST_F(ParameterizeWindow, TransmitWithAnEmptyDeviceListOnlySaysSo)
{
    sub_ParameterizeInit(kSourceNewProgram);
    frmParameterize* f = frmParameterize::instance();
    ASSERT_NE(f, nullptr);
    f->OKButton->click();
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes.first().caption, Text(7304));
}

TEST_F(ParameterizeWindow, DraggingOneProgramOntoAnotherCopiesItInTheStation)
{
    const int16_t slot = Station();
    TransferTest::Station(slot)->setParameter(2, "PNAM", "Rivet");
    frmParameterize* f = OpenStation(slot);
    ASSERT_NE(f, nullptr);
    f->SSTab1->setCurrentIndex(2);
    QApplication::processEvents();
    QPushButton* a = f->cmdProgram[2];
    QPushButton* b = f->cmdProgram[5];
    // Qt delivers the move and the release to the button that was pressed, so the middle of button
    // 5 is expressed in the coordinates of button 2.
    const QPoint overB = a->mapFromGlobal(b->mapToGlobal(b->rect().center()));
    QTest::mousePress(a, Qt::LeftButton, {}, a->rect().center());
    QTest::mouseMove(a, overB);
    QTest::mouseRelease(a, Qt::LeftButton, {}, overB);
    ASSERT_GE(ui->boxes.size(), 2);
    // The first box asks and the second reports the result. Both name the target before the
    // source, and the report still uses the name the target had before the copy.
    EXPECT_EQ(ui->boxes[0].text, TextWith(8002, QStringLiteral("5 [ PROGRAM 5 ]"), QStringLiteral("2 [ Rivet ]")));
    EXPECT_EQ(ui->boxes[1].text, TextWith(8006, QStringLiteral("5 [ PROGRAM 5 ]"), QStringLiteral("2 [ Rivet ]")));
    // The source 2 comes first in the command, then the target 5 twice. The new name is checked in
    // the station itself and on the button, which has to follow without the dialog being opened
    // again.
    EXPECT_TRUE(Commands(slot).contains(QStringLiteral("CMPR! 2,5,5")));
    EXPECT_EQ(TransferTest::Station(slot)->parameter(5, "PNAM"), QByteArray("Rivet"));
    EXPECT_EQ(b->text(), QStringLiteral("5 - [ Rivet ]"));
    EXPECT_TRUE(a->isEnabled());

    // The same program, a negative source: nothing.
    ui->boxes.clear();
    fkt_ParameterizeCopyProgram(3, 3);
    fkt_ParameterizeCopyProgram(-1, 3);
    EXPECT_TRUE(ui->boxes.isEmpty());
}

TEST_F(ParameterizeWindow, OldFirmwareKeepsTheBareNumbersAndNamesThemTwiceInTheCopyQuestion)
{
    const int16_t slot = Station(0, QStringLiteral("200302"));
    frmParameterize* f = OpenStation(slot);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(Starting(Commands(slot), QStringLiteral("NAME?")).isEmpty());
    EXPECT_EQ(f->cmdProgram[3]->text(), QStringLiteral("3"));
    EXPECT_TRUE(f->fraTestOperation->isHidden());
    ui->msgBoxAnswers = {vbNo};
    fkt_ParameterizeCopyProgram(1, 3);
    ASSERT_EQ(ui->boxes.size(), 1);
    // The question puts the program number in front of the name shown for it. No names are read
    // with firmware 200302, so the name part is the number again and program 3 becomes 3 3.
    EXPECT_EQ(ui->boxes.first().text, TextWith(8002, QStringLiteral("3 3"), QStringLiteral("1 1")));
    EXPECT_TRUE(Starting(Commands(slot), QStringLiteral("CMPR")).isEmpty());
}

TEST_F(ParameterizeWindow, QuitAsksAboutUnsentChangesAndAClickOpensTheProgram)
{
    const int16_t slot = Station();
    frmParameterize* f = OpenStation(slot);
    ASSERT_NE(f, nullptr);
    // A program button opens the program through the reader; without the editor it says so and
    // the buttons stay enabled.
    f->cmdProgram[4]->click();
    EXPECT_TRUE(f->cmdProgram[4]->isEnabled());
    EXPECT_EQ(programModel().bytProgramNo, 4);

    sub_RegistrySaveSetting(QStringLiteral("MessageSettingsChanged"), QStringLiteral("1"));
    editorChanges().intParameterizeChanged = kTrue;
    // The answer 2 keeps the dialog open with its changes, and the answer 1 given further down
    // lets it close.
    ui->messageAnswers = {2};
    f->CancelButton->click();
    QApplication::processEvents();
    EXPECT_EQ(ui->messages.size(), 1);
    EXPECT_NE(frmParameterize::instance(), nullptr) << "the user kept the changes";
    ui->messageAnswers = {1};
    f->CancelButton->click();
    QApplication::processEvents();
    EXPECT_EQ(frmParameterize::instance(), nullptr);
}

}  // namespace

TEST_F(ParameterizeWindow, EveryTabReadsWholeInEveryLanguageWithTheLongestNames)
{
    // An instrument with Profibus and an operating panel, every program named with the most
    // characters a name has, a station name of the most characters a station has.
    const int16_t slot = AddUdpStation(kIp, QStringLiteral("20240001"), QStringLiteral("Einpress01"),
                                       [](sim::StationConfig& c) {
                                           // The second value is 1 here, where Station() has 0 by
                                           // default. It brings in the Profibus part, so its texts
                                           // are measured too.
                                           c.torm = {0, 1, 12, 1, 0, 0, 0};
                                           c.version = QStringLiteral("201203");
                                       });
    for (int k = 0; k < 8; ++k)
        TransferTest::Station(slot)->setParameter(k, "PNAM", QStringLiteral("WELLENDICHT%1").arg(k).toLatin1());
    TransferTest::Station(slot)->setParameter("VESP", "DEUTSCH,ENGLISCH,FRANZOESISCH,ITALIENISCH,SPANISCH,POLSKI,,CESKY");
    for (int language : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        intTextOffset() = static_cast<int16_t>(language);
        // The captions are chosen when the window is filled, so each language needs a newly opened
        // window.
        frmParameterize* f = OpenStation(slot);
        ASSERT_NE(f, nullptr);
        for (int tab = 0; tab < f->SSTab1->count(); ++tab) {
            // A hidden tab has nothing a user could read, so it is left out of the measuring.
            if (!f->SSTab1->isTabVisible(tab))
                continue;
            f->SSTab1->setCurrentIndex(tab);
            EXPECT_LAYOUT_CLEAN(AuditLayoutAtBothSizes(f, QStringLiteral("frmParameterize_tab%1").arg(tab)));
        }
        f->unload();
        delete f;
    }
    // The offset is global, and a test running later in the same process could otherwise get
    // Italian texts.
    intTextOffset() = kTextOffsetEnglish;
}
