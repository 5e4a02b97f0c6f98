// What the editor does with its program: collecting the controls into the model, the checks before a
// transmission with the faulty field shown, transmitting to a simulated station, and the sensor test.

#include "EditorTestSupport.h"
#include "common/TestSupport.h"

#include "graph/CWNumEdit.h"
#include "link/CommContext.h"
#include "paramxfer/frmParameterize.h"
#include "paramxfer/modBasicSettings.h"
#include "paramxfer/modParameterize.h"
#include "programeditor/frmProgram.h"
#include "programeditor/modProgram.h"
#include "programeditor/modProgramTransmit.h"
#include "records/AppSettings.h"
#include "records/MeasCycleData.h"
#include "records/ProgramModel.h"
#include "toolbox/EditorChanges.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "records/DeviceSlot.h"
#include "devices/modDeviceInfo.h"
#include "devices/modDeviceTable.h"
#include "graph/CWGraph.h"
#include "records/AppState.h"
#include "toolbox/modText.h"

#include "InstrumentSimulator.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

using namespace tormelle;
using namespace tormelle::test;

namespace {

// Loopback address for the tests that need a single station; the test with one station per row
// makes up its own addresses.
const QString kIp = QStringLiteral("127.0.0.2");

// Drives the editor through its buttons and judges it from outside: by the commands the simulated
// station received, the boxes the user interface recorded, the status panel and the change flags.
// Answers to questions are queued in ui before the click, since the question is asked and answered
// while the click is still running. Commands accumulate per station, so tests remember the count
// before an action and look only at what follows.
class ProgramEditorTransmit : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        appSettings().sngUdpTimeout = 3000.0f;
    }

    int16_t AddStation(const QString& firmware = QStringLiteral("201203"), const QByteArray& stst = "IO")
    {
        // The configuring lambda refers to firmware and stst by reference and therefore has to run
        // within this call. The stst text is what the station answers to "STST?", such as "NIOY"
        // when channel Y fails.
        return AddUdpStation(kIp, QStringLiteral("20240001"), QStringLiteral("Press 1"), [&](sim::StationConfig& c) {
            c.torm = {0, 12, 12, 1, 0, 0, 0};
            c.version = firmware;
            c.parameters.common.insert("STST", stst);
        });
    }

    /// The settings dialog of the station with program 1 opened in the editor.
    frmProgram* OpenStationProgram(int16_t slot)
    {
        // The order matters: the basic settings are read from the station first, the dialog is
        // then set up for the slot, and only its program button opens the editor on station data.
        // Button indices equal program numbers, which start at 0.
        EXPECT_EQ(fkt_DataReadBasicSettings(slot), 1);
        sub_ParameterizeInit(slot);
        frmParameterize* p = frmParameterize::instance();
        EXPECT_NE(p, nullptr);
        p->cmdProgram[1]->click();
        frmProgram* e = frmProgram::loaded();
        EXPECT_NE(e, nullptr);
        return e;
    }

    /// A new program in the editor (nothing behind it).
    static frmProgram* OpenNew()
    {
        // The source is given both in the model and as the argument of the load call, and the two
        // must agree.
        programModel().intSource = kSourceNewProgram;
        commContext().intCurrentDevice = -1;
        int16_t s = kSourceNewProgram;
        EXPECT_EQ(fkt_ProgramFormLoad(s), kTrue);
        return frmProgram::loaded();
    }

    static QString Panel(QWidget* f, int n)
    {
        // A missing label gives an empty text, so a comparison fails with a message instead of
        // crashing on a null pointer.
        auto* label = f->findChild<QLabel*>(QStringLiteral("sbStatusBar_%1").arg(n));
        return label ? label->text() : QString();
    }
    static bool AnyFlag()
    {
        // The groups use the elements 1 to 6; element 0 is not looked at.
        for (int i = 1; i <= 6; ++i)
            if (editorChanges().intProgramChanged[i] != 0)
                return true;
        return false;
    }
    // Joins caption and text in the same "caption | text" form in which the table of failing
    // checks writes its expectations.
    QString LastBox() const { return ui->boxes.isEmpty() ? QString() : ui->boxes.last().caption + " | " + ui->boxes.last().text; }

    /// The device choice picks the slot.
    void ChooseDevice(int16_t slot)
    {
        // Stands in for the user in the device selection. The hook runs after this method has
        // returned, so it holds the slot by value. The slot has to be in the context before
        // sub_DataDeviceSelDone completes the selection; other forms are answered with false. The
        // hook stays installed until a test replaces or clears it.
        ui->onShowModalForm = [slot](const QString& name, const QString&) {
            if (name != QLatin1String("frmDeviceSel"))
                return false;
            commContext().intCurrentDevice = slot;
            sub_DataDeviceSelDone();
            return true;
        };
    }

    /// Whether a box with the caption was shown from box number `from` on.
    bool BoxShown(const QString& caption, int from = 0) const
    {
        for (int i = from; i < static_cast<int>(ui->boxes.size()); ++i)
            if (ui->boxes.at(i).caption == caption)
                return true;
        return false;
    }

    static void CloseEditor(frmProgram* e)
    {
        // processEvents alone does not reliably carry out a deleteLater() at this level, so the
        // deferred deletes are sent explicitly. Afterwards the old editor is gone and the next one
        // opened is a new window.
        e->unloadWindow();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// Model and controls are given different values on purpose, so that the result shows which of them
// won: as a rule the control, but the model where a list has no choice or the clinch page is
// hidden.
TEST_F(ProgramEditorTransmit, CollectingTakesTheControlsWhereTheFillIsNoExactInverse)
{
    frmProgram* e = OpenNew();
    ASSERT_NE(e, nullptr);
    ProgramModel& m = programModel();
    // The description has to fit on one line: "\r\n", "\n" and "\r" each become one blank, and the
    // pair does not become two.
    e->txtProgramDescription->setText(QStringLiteral("first\r\nsecond\nthird\rfourth"));
    // Index 0 selects the user's own unit, so the text "xxxx" has to arrive as the unit of the
    // measuring data.
    e->cboEinX->setCurrentIndex(0);
    e->txtUnitUserX->setText(QStringLiteral("xxxx"));
    e->cboEinY->setCurrentIndex(2);
    // The long form is placed in the model only to be replaced: the list's first entry has to
    // write "ABS".
    m.BZUG = QStringLiteral("ABSOLUT");
    e->cboBzug->setCurrentIndex(0);
    // Without a choice there is nothing to collect, so MFKT must keep what the model already
    // holds.
    e->cboMfkt->setCurrentIndex(-1);
    m.MFKT = QStringLiteral("kept");
    // Hiding the page switches off the collection of the clinch values: RBWE stays at 1.0 although
    // its field shows 7.0.
    e->SSTab2->setTabVisible(3, false);
    m.RBWE = 1.0F;
    e->txtRBWE->setValue(7.0);
    e->optSchaCanalX->setChecked(true);
    ASSERT_EQ(fkt_ProgramGetProgramDialogSettings(), 1);
    EXPECT_EQ(m.MpDescription, QStringLiteral("first second third fourth"));
    EXPECT_EQ(m.EINX, 0);
    EXPECT_EQ(measCycleData().strUnitX, QStringLiteral("xxxx"));
    EXPECT_EQ(m.EINY, 2);
    EXPECT_EQ(m.BZUG, QStringLiteral("ABS"));
    EXPECT_EQ(m.MFKT, QStringLiteral("kept"));
    EXPECT_EQ(m.intRbdBpdTaken, 0);
    EXPECT_FLOAT_EQ(m.RBWE, 1.0F);
    EXPECT_EQ(m.SCHA1, QStringLiteral("X"));
    EXPECT_EQ(m.YPIE, 0);

    // The clinch page shown: a changed measured value moves its reference.
    e->SSTab2->setTabVisible(3, true);
    // The collected RBWE now goes from 1.0, kept while the page was hidden, to 7.0. This change
    // sets VAAC to the new value plus VAAD: 7.0 + 1.5 = 8.5. The 0 in VAAC makes sure the result
    // is not left over.
    m.VAAD = 1.5F;
    m.VAAC = 0.0F;
    ASSERT_EQ(fkt_ProgramGetProgramDialogSettings(), 1);
    EXPECT_EQ(m.intRbdBpdTaken, kTrue);
    EXPECT_FLOAT_EQ(m.RBWE, 7.0F);
    EXPECT_FLOAT_EQ(m.VAAC, 8.5F);

    // A number list without a choice ends the collection with the report.
    e->cboINVX->setCurrentIndex(-1);
    // The record is emptied so that a description found afterwards must come from this call.
    // Unlike cboMfkt above, a missing choice in this list is an error and gives -1.
    resetErrorInfo();
    EXPECT_EQ(fkt_ProgramGetProgramDialogSettings(), -1);
    EXPECT_FALSE(errorInfo().strErrDescription.isEmpty());
}

// A check that fails returns -1, shows one box and, where a row names a page, brings the page with
// the faulty field to the front.
TEST_F(ProgramEditorTransmit, EachFailingCheckShowsItsBoxAndTheField)
{
    struct Row {
        const char* what;
        std::function<void(frmProgram&)> set;
        // Caption and text in the form of LastBox().
        QString box;
        int page;  ///< SSTab1 page after the check, -1 not looked at
    };
    const QString range = QStringLiteral("\r\nThe value must be in the range between -99999.0 and 99999.0.");
    // Each row breaks one rule, often by a narrow margin: the sample rate of 1000.5 is just above
    // 1000.0, and the scale row makes both ends equal, which "less than" rules out.
    const Row rows[] = {
        {"empty name", [](frmProgram& e) { e.txtProgram->setText(QString()); },
         QStringLiteral("Error Program Name | The Program Name must consist of at least 1 character!"), -1},
        {"two block windows",
         [](frmProgram&) {
             // The windows with index 0 and 2 both claim the type. The second of them is the one
             // reported, hence tab 2 is expected further down.
             programModel().Windows[0].FTYP = QStringLiteral("BLOCK");
             programModel().Windows[2].FTYP = QStringLiteral("BLOCK");
         },
         QStringLiteral("Error Block Window | The 'Block' window could only be assigned one time!"), 3},
        {"sample rate", [](frmProgram& e) { e.txtRast->setValue(1000.5); },
         QStringLiteral("Overflow 'Sample Rate' | With the selected function the Sample Rate must be between 0,000 and 1000,0!"), 1},
        {"scale order", [](frmProgram& e) { e.txtSkaxLow->setValue(e.txtSkaxHigh->Value()); },
         QStringLiteral("Error 'Lower Scale Value < Upper Scale Value ! | 'Lower Scale Value X' must be less than 'Upper Scale Value X'!"), 0},
        {"window step limit",
         [](frmProgram&) {
             ProgramWindowSettings& w = programModel().Windows[0];
             w.FTYP = QStringLiteral("DURCH");
             w.FGRZ1 = 0.0F;
             // Half a unit above the limit of 99999.0. A float holds 99999.5 exactly, so the value
             // does not round back into the range.
             w.FGRZ2 = 99999.5F;
         },
         QStringLiteral("Invalid Value: Window Coordinate X-max | Window Coordinate X-max Evaluation Window 1: The entered value is invalid!") + range, -1},
    };
    for (const Row& r : rows) {
        // A new editor for each row, so that the check cannot stop at a fault left in the controls
        // by an earlier one.
        frmProgram* e = OpenNew();
        ASSERT_NE(e, nullptr) << r.what;
        measCycleData().sngKx = 0.0F;
        measCycleData().sngMx = 0.0F;
        r.set(*e);
        // The window page stores the window shown; the stored types are what the check reads.
        const int before = static_cast<int>(ui->boxes.size());
        EXPECT_EQ(fkt_ProgramCheckProgramSettings(), -1) << r.what;
        // One box exactly: the check ends at the first fault and does not go on to report others.
        ASSERT_EQ(static_cast<int>(ui->boxes.size()), before + 1) << r.what;
        EXPECT_EQ(LastBox(), r.box) << r.what;
        if (r.page >= 0) {
            EXPECT_EQ(e->SSTab1->currentIndex(), r.page) << r.what;
        }
        if (QString(r.what) == QLatin1String("two block windows")) {
            EXPECT_EQ(e->tabWindow->currentIndex(), 2);
        }
        e->unloadWindow();
        delete e;
        // The window types live in the shared model and not in the form, so deleting the editor
        // does not clear them. Without this a "BLOCK" or "DURCH" could reach the next row.
        for (ProgramWindowSettings& w : programModel().Windows)
            w.FTYP = QStringLiteral("AUS");
    }
}

TEST_F(ProgramEditorTransmit, PassingLimitsZoomSpanAndTheOverloadWarning)
{
    frmProgram* e = OpenNew();
    ASSERT_NE(e, nullptr);
    measCycleData().sngKx = 0.0F;
    measCycleData().sngKy = 0.0F;
    ProgramWindowSettings& w = programModel().Windows[0];
    // These are the values that just pass: 99999.0 is the end of the allowed range itself, and a
    // single blank already counts as a name of one character.
    w.FTYP = QStringLiteral("DURCH");
    w.FGRZ2 = 99999.0F;
    e->txtProgram->setText(QStringLiteral(" "));
    e->txtZoomXMin->setValue(0);
    // The X span of 0.3 is too narrow and is widened by moving its upper end to 0.5; the Y span of
    // 0.6 stays as it is. The check corrects the zoom without refusing the program.
    e->txtZoomXMax->setValue(0.3);
    e->txtZoomYMin->setValue(0);
    e->txtZoomYMax->setValue(0.6);
    EXPECT_EQ(fkt_ProgramCheckProgramSettings(), 1) << LastBox().toStdString();
    EXPECT_DOUBLE_EQ(e->txtZoomXMax->Value(), 0.5);
    EXPECT_DOUBLE_EQ(e->txtZoomYMax->Value(), 0.6);

    // A strain gauge at 5 V whose scale would overdrive the input range.
    ASSERT_FALSE(e->txtYdmsRating->isHidden());
    e->optExcitationY2->setChecked(true);
    e->txtKalyLow->setValue(0.0);
    e->txtKalyHigh->setValue(2.0);
    e->txtYdmsUse->setValue(100);
    e->txtYdmsEnd->setValue(100);
    e->txtSkayHigh->setValue(50);
    // This warning leaves the choice to the user; Cancel turns it into a failed check.
    ui->msgBoxAnswers << vbCancel;
    EXPECT_EQ(fkt_ProgramCheckProgramSettings(), -1);
    EXPECT_EQ(ui->boxes.last().caption, QStringLiteral("Invalid Calibration / Scale Values"));
    // Only the upper scale value differs between the two checks: 50 brings the warning, 100
    // passes, and the box count must not grow.
    const int shown = static_cast<int>(ui->boxes.size());
    e->txtSkayHigh->setValue(100);
    EXPECT_EQ(fkt_ProgramCheckProgramSettings(), 1);
    EXPECT_EQ(static_cast<int>(ui->boxes.size()), shown);
    // An upper calibration value of 0 is no silent refusal: the order check names it.
    e->txtKalyHigh->setValue(0.0);
    // Lower 0.048 against upper 0.0 is the wrong order.
    e->txtKalyLow->setValue(0.048);
    EXPECT_EQ(fkt_ProgramCheckProgramSettings(), -1);
    EXPECT_EQ(ui->boxes.last().text,
              QStringLiteral("'Lower Calibration Value Y' must be less than 'Upper Calibration Value Y'!"));
}

TEST_F(ProgramEditorTransmit, TransmitWritesTheProgramAndMarksItSaved)
{
    const int16_t slot = AddStation();
    frmProgram* e = OpenStationProgram(slot);
    ASSERT_NE(e, nullptr);
    // Entry 3 of the filter list is sent as "FILY! 25Hz", which identifies the edit among the
    // commands below.
    e->cboFilY->setCurrentIndex(3);
    ASSERT_TRUE(AnyFlag());
    const int boxes = static_cast<int>(ui->boxes.size());
    ui->msgBoxAnswers << vbYes;
    // Opening the editor has already exchanged commands with the station. Counting them here lets
    // mid(sent) show only those of the click.
    const int sent = static_cast<int>(Commands(slot).size());
    e->cmdOK->click();
    const QStringList after = Commands(slot).mid(sent);
    EXPECT_TRUE(after.contains(QStringLiteral("FILY! 25Hz"))) << after.join('\n').toStdString();
    EXPECT_EQ(after.value(0), QStringLiteral("MEFR! 0"));
    // The write is enclosed by "MEFR! 0" at the start and "MEFR! 1" directly after the last "UPDA!
    // 1". If no "UPDA! 1" was sent, lastIndexOf gives -1 and the line compares the first command,
    // "MEFR! 0", and so fails.
    EXPECT_EQ(after.value(after.lastIndexOf(QStringLiteral("UPDA! 1")) + 1), QStringLiteral("MEFR! 1"));
    EXPECT_EQ(ui->boxes.value(boxes).caption, QStringLiteral("Transmit Device Parameter Settings"));
    EXPECT_EQ(Panel(e, 1), QStringLiteral("Parameter saved.   "));
    EXPECT_FALSE(AnyFlag());
    frmParameterize* p = frmParameterize::instance();
    // Success also has to reach the settings dialog, where the program gets its check mark and its
    // button the new name.
    EXPECT_TRUE(p->chkPrg[1]->isChecked());
    EXPECT_EQ(p->cmdProgram[1]->text(), QStringLiteral("1 - [ ") + e->txtProgram->text() + QStringLiteral(" ]"));
}

TEST_F(ProgramEditorTransmit, NoToTheQuestionClosesUnsentAndAWrongPasswordSendsNothing)
{
    const int16_t slot = AddStation();
    frmProgram* e = OpenStationProgram(slot);
    ASSERT_NE(e, nullptr);
    e->cboFilY->setCurrentIndex(3);
    // With user level 0 and a password set, the transmit question appears within the password form
    // instead of a message box. This is why the box count stays the same and the question is
    // looked for among the modal forms.
    appSettings().bytUserlevel = 0;
    appSettings().strProgramPassword = QStringLiteral("secret");
    // The prompt is closed without the right password.
    ui->onShowModalForm = [](const QString&, const QString&) { return false; };
    const int sent = static_cast<int>(Commands(slot).size());
    const int boxes = static_cast<int>(ui->boxes.size());
    e->cmdOK->click();
    EXPECT_EQ(static_cast<int>(ui->boxes.size()), boxes);
    ASSERT_FALSE(ui->modalForms.isEmpty());
    EXPECT_EQ(ui->modalForms.last().second, QStringLiteral("Would you like to transmit the parameter settings to the device?"));
    EXPECT_TRUE(Starting(Commands(slot).mid(sent), QStringLiteral("FILY")).isEmpty());
    // A refused password leaves the editor open with its changes still marked, ready for another
    // try.
    EXPECT_TRUE(AnyFlag());
    // At level 1 the same click asks through a message box again. Here "No" does more than skip
    // the transmission: it also closes the editor.
    appSettings().bytUserlevel = 1;
    ui->msgBoxAnswers << vbNo;
    e->cmdOK->click();
    // Carries out the editor's deferred delete, without which loaded() could still find it.
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frmProgram::loaded(), nullptr);
    // Still counted from before the first click, so the check covers both refusals.
    EXPECT_TRUE(Starting(Commands(slot).mid(sent), QStringLiteral("FILY")).isEmpty());
}

TEST_F(ProgramEditorTransmit, ProgramNumberAnswersAndTrendFirmware)
{
    EXPECT_TRUE(ProgramIsProgramNumber(QStringLiteral("0")));
    EXPECT_TRUE(ProgramIsProgramNumber(QStringLiteral("7")));
    // Exactly one digit from 0 to 7 is accepted. Longer texts and a leading blank are refused, not
    // trimmed or cut.
    for (const char* a : {"", "8", "1,2", "12", "a", " 1"})
        EXPECT_FALSE(ProgramIsProgramNumber(QString::fromLatin1(a))) << a;
    struct Row {
        const char* firmware;
        uint8_t tren;
        int16_t result;
    };
    // Only version 200304 together with TREN 2 is refused. The neighbours 200303 and 200403 pass
    // with the same TREN, and 200304 itself passes with TREN 1.
    const Row rows[] = {{"200304", 2, -1}, {"200303", 2, 1}, {"200403", 2, 1}, {"200304", 1, 1}};
    for (const Row& r : rows) {
        DeviceSlot& s = deviceList().slot(0);
        // No station is simulated: the version text in slot 0 is enough for this check.
        s.strVersion = QString::fromLatin1(r.firmware);
        deviceList().bytCount = 1;
        programModel().TREN = r.tren;
        EXPECT_EQ(fktProgramCheckTrendFirmware(0), r.result) << r.firmware << " " << int(r.tren);
    }
    // Four rows but one box: the three accepted ones stay silent.
    EXPECT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes.value(0).caption, QStringLiteral("Trend Parameter invalid"));
}

TEST_F(ProgramEditorTransmit, SensorTestShowsEachChannelAndForgetsAnOldResult)
{
    // The answer names the failing channel, so "NIOY" means that X is in order and Y is not.
    const int16_t slot = AddStation(QStringLiteral("201203"), "NIOY");
    frmProgram* e = OpenStationProgram(slot);
    ASSERT_NE(e, nullptr);
    // With marked groups the sensor test would offer to transmit first; clearing them lets the
    // click test at once.
    for (int i = 1; i <= 6; ++i)
        editorChanges().intProgramChanged[i] = 0;
    e->cmdSensortest->click();
    EXPECT_EQ(e->labSensortestX->text(), QStringLiteral("Sensor test channel X:  OK"));
    EXPECT_EQ(e->labSensortestY->text(), QStringLiteral("Sensor test channel Y:  NOK"));
    EXPECT_TRUE(e->shaSensortestX->styleSheet().contains(QStringLiteral("0, 255, 0")));
    EXPECT_TRUE(e->shaSensortestY->styleSheet().contains(QStringLiteral("255, 0, 0")));
    EXPECT_TRUE(e->cmdOK->isEnabled());

    // The station now gives an answer that states no result. The labels must drop the earlier OK
    // and NOK instead of leaving them on show.
    Station(slot)->setParameter("STST", "maybe");
    e->cmdSensortest->click();
    EXPECT_EQ(e->labSensortestX->text(), QStringLiteral("No sensor test executed."));
    EXPECT_EQ(e->labSensortestY->text(), QStringLiteral("No sensor test executed."));

    // With unsent channel settings the test offers to transmit first; No still tests.
    editorChanges().intProgramChanged[1] = kTrue;
    // Answer 2 is the "No" of the offer.
    ui->messageAnswers << 2;
    const int sent = static_cast<int>(Commands(slot).size());
    e->cmdSensortest->click();
    ASSERT_FALSE(ui->messages.isEmpty());
    EXPECT_EQ(ui->messages.last().title, QStringLiteral("Measure"));
    const QStringList after = Commands(slot).mid(sent);
    EXPECT_TRUE(after.contains(QStringLiteral("STST?")));
    // "STST?" without any "MEFR" command shows that the test ran and nothing was transmitted.
    EXPECT_TRUE(Starting(after, QStringLiteral("MEFR")).isEmpty());
}

// Before writing a new program the editor asks the chosen station for readiness and for its active
// program number. That number is kept so that closing the editor can switch the station back. A
// refusal before the write must leave the station and the remembered numbers as they were.
TEST_F(ProgramEditorTransmit, ANewProgramGoesToTheChosenStationAndClosingPutsItBackOnlyAfterAWrite)
{
    struct Row {
        const char* what;
        const char* firmware;
        uint8_t tren;
        QByteArray activeAnswer;  ///< replaces the station's answer to "PRNR?" unless empty
        bool written;
    };
    // A write needs an answer to "PRNR?" that is one valid program number, and a firmware that can
    // take the trend parameters. The rows with an answer of their own break the first condition,
    // the row with 200304 and TREN 2 the second.
    const Row rows[] = {
        {"plain", "201203", 0, {}, true},
        {"two numbers as the active program", "201203", 0, "1,2", false},
        {"no program number as the active program", "201203", 0, "9", false},
        {"a second line after the active program", "201203", 0, "3\r\n4", false},
        {"trend parameters switched one by one too early", "200304", 2, {}, false},
        {"trend parameters before they exist", "200303", 2, {}, true},
        {"trend parameters one by one allowed", "200403", 2, {}, true},
    };
    int station = 1;
    int16_t lastSlot = -1;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The counter gives each row a station with its own address, serial number and name, so
        // commands of an earlier row cannot be mistaken for those of the present one.
        ++station;
        const int16_t slot = AddUdpStation(QStringLiteral("127.0.0.%1").arg(station), QStringLiteral("2024000%1").arg(station),
                                           QStringLiteral("Press %1").arg(station), [&](sim::StationConfig& c) {
                                               c.torm = {0, 12, 12, 1, 0, 0, 0};
                                               c.version = QString::fromLatin1(r.firmware);
                                               // The station runs program 3, the number that has to
                                               // be restored when the editor closes.
                                               c.program = 3;
                                           });
        lastSlot = slot;
        if (!r.activeAnswer.isEmpty()) {
            // The replaced answer affects only "PRNR?"; the station behaves normally otherwise, so
            // a refusal can be traced to this answer.
            sim::FaultRule rule(sim::FaultKind::ReplaceAnswer, "PRNR?");
            rule.answerText = r.activeAnswer;
            Station(slot)->faults().add(rule);
        }
        // The settings dialog shows a program number that is not the instrument's (the file's).
        parameterizeSeam().labActiveProgramNo = QStringLiteral("0");
        frmProgram* e = OpenNew();
        ASSERT_NE(e, nullptr);
        // Remembered because choosing a device changes the index; a refused transmit has to put
        // this value back.
        const int16_t deviceBefore = commContext().intCurrentDevice;
        e->txtProgram->setText(QStringLiteral("Rivet"));
        programModel().TREN = r.tren;
        ChooseDevice(slot);
        ui->msgBoxAnswers << vbYes;
        const int boxes = static_cast<int>(ui->boxes.size());
        e->cmdOK->click();
        const QStringList sent = Commands(slot);
        const qsizetype ready = sent.indexOf(QStringLiteral("RDYM?"));
        const qsizetype active = sent.indexOf(QStringLiteral("PRNR?"));
        // indexOf gives -1 for a missing command. With ready at 0 or above and active greater than
        // ready, both questions were sent and in this order.
        EXPECT_GE(ready, 0) << sent.join('\n').toStdString();
        EXPECT_GT(active, ready);
        EXPECT_EQ(sent.contains(QStringLiteral("MEFR! 0")), r.written) << sent.join('\n').toStdString();
        EXPECT_EQ(sent.contains(QStringLiteral("PNAM! Rivet")), r.written);
        // Compared as QByteArray to look at the characters; comparing the two char pointers would
        // not do that.
        EXPECT_EQ(BoxShown(QStringLiteral("Trend Parameter invalid"), boxes), QByteArray(r.firmware) == "200304");
        if (r.written) {
            EXPECT_GT(sent.indexOf(QStringLiteral("MEFR! 0")), active);
            // The dialog's "0" is replaced by the number the station itself gave.
            EXPECT_EQ(parameterizeSeam().labActiveProgramNo, QStringLiteral("3"));
            EXPECT_FALSE(AnyFlag());
        } else if (!r.activeAnswer.isEmpty()) {
            // The row refused for its trend parameters is left out of this branch, because it
            // shows the trend box besides the question.
            EXPECT_EQ(static_cast<int>(ui->boxes.size()), boxes + 1) << "the transmit question only";
            // Refused before anything was written: the editor is as it was before the transmit.
            EXPECT_EQ(commContext().intCurrentDevice, deviceBefore);
            EXPECT_EQ(parameterizeSeam().labActiveProgramNo, QStringLiteral("0"));
        }
        EXPECT_TRUE(e->cmdOK->isEnabled());
        // Counted anew, so that closing is judged apart from the transmission.
        const qsizetype before = Commands(slot).size();
        CloseEditor(e);
        const QStringList closing = Commands(slot).mid(before);
        // After a write the instrument goes back to the program its "PRNR?" answered; a transmit refused
        // before the write switched nothing, and closing then switches nothing either.
        if (r.written)
            EXPECT_EQ(Starting(closing, QStringLiteral("PRNR!")), QStringList{QStringLiteral("PRNR! 3")})
                << closing.join('\n').toStdString();
        else
            EXPECT_TRUE(Starting(closing, QStringLiteral("PRNR!")).isEmpty()) << closing.join('\n').toStdString();
        // The hook still selects this row's station and is removed before anything else asks for a
        // device.
        ui->onShowModalForm = nullptr;
    }
    // Without a transmit a new program switched nothing: closing it sends nothing to any station.
    const qsizetype before = Commands(lastSlot).size();
    // A known active program number alone must not cause a switch on closing; it takes a write
    // before it.
    parameterizeSeam().labActiveProgramNo = QStringLiteral("3");
    frmProgram* e = OpenNew();
    ASSERT_NE(e, nullptr);
    CloseEditor(e);
    EXPECT_TRUE(Starting(Commands(lastSlot).mid(before), QStringLiteral("PRNR!")).isEmpty());
}

TEST_F(ProgramEditorTransmit, CancelDuringTheWriteLeavesTheProgramUnsaved)
{
    const int16_t slot = AddStation();
    frmProgram* e = OpenStationProgram(slot);
    ASSERT_NE(e, nullptr);
    e->cboFilY->setCurrentIndex(3);
    // Keeps the text for unsaved changes, which has to stand unchanged after the cancelled write.
    const QString changed = Panel(e, 1);
    window->steps = 0;
    // Raises the cancel flag in the middle of the progress, at the fifth step. By then "MEFR! 0"
    // has been sent but the filter setting has not, as the checks below show.
    window->onStep = [](int steps) {
        if (steps == 5)
            appState().intProgressCancel = kTrue;
    };
    ui->msgBoxAnswers << vbYes;
    const int sent = static_cast<int>(Commands(slot).size());
    e->cmdOK->click();
    window->onStep = nullptr;
    const QStringList after = Commands(slot).mid(sent);
    ASSERT_TRUE(after.contains(QStringLiteral("MEFR! 0")));
    // After "MEFR! 1" only the program names are read back.
    const QStringList end = after.mid(after.lastIndexOf(QStringLiteral("MEFR! 1")) + 1);
    EXPECT_EQ(Starting(end, QStringLiteral("NAME? ")), end) << after.join('\n').toStdString();
    EXPECT_TRUE(Starting(after, QStringLiteral("FILY")).isEmpty());
    EXPECT_TRUE(AnyFlag());
    EXPECT_EQ(Panel(e, 1), changed);
    EXPECT_NE(Panel(e, 1), QStringLiteral("Parameter saved.   "));
    EXPECT_FALSE(frmParameterize::instance()->chkPrg[1]->isChecked());
    EXPECT_TRUE(e->cmdOK->isEnabled());
}

TEST_F(ProgramEditorTransmit, YesToTheSensorTestOfferTransmitsFirstWithoutTheQuestion)
{
    const int16_t slot = AddStation();
    frmProgram* e = OpenStationProgram(slot);
    ASSERT_NE(e, nullptr);
    e->cboFilY->setCurrentIndex(3);
    ASSERT_EQ(editorChanges().intProgramChanged[1], kTrue);
    // "NIOX" is the reverse of the other sensor test: channel X fails and Y is in order.
    sim::FaultRule rule(sim::FaultKind::ReplaceAnswer, "STST?");
    rule.answerText = "NIOX";
    Station(slot)->faults().add(rule);
    // Answer 1 is "Yes". It already agrees to the transmission, so the usual question must not
    // follow.
    ui->messageAnswers << 1;
    const int sent = static_cast<int>(Commands(slot).size());
    e->cmdSensortest->click();
    const QStringList after = Commands(slot).mid(sent);
    EXPECT_FALSE(BoxShown(QStringLiteral("Transmit Device Parameter Settings")));
    const qsizetype written = after.indexOf(QStringLiteral("FILY! 25Hz"));
    EXPECT_GE(written, 0) << after.join('\n').toStdString();
    // Together with the next line this fixes the order: the setting is written, "MEFR! 1" ends the
    // write, and only then is the sensor test asked for.
    EXPECT_GT(after.indexOf(QStringLiteral("STST?")), after.lastIndexOf(QStringLiteral("MEFR! 1")));
    EXPECT_GT(after.lastIndexOf(QStringLiteral("MEFR! 1")), written);
    EXPECT_FALSE(AnyFlag());
    // The panel says "transmitted" here, whereas the transmit button leaves "saved".
    EXPECT_EQ(Panel(e, 1), QStringLiteral("Parameter transmitted.   "));
    EXPECT_EQ(e->labSensortestX->text(), QStringLiteral("Sensor test channel X:  NOK"));
    EXPECT_EQ(e->labSensortestY->text(), QStringLiteral("Sensor test channel Y:  OK"));
    EXPECT_TRUE(e->shaSensortestX->styleSheet().contains(QStringLiteral("255, 0, 0")));
    EXPECT_FALSE(frmParameterize::instance()->chkPrg[1]->isChecked()) << "only the button marks the program";
}

TEST_F(ProgramEditorTransmit, TeachInButtonsTeachIntoTheEditorsFields)
{
    const int16_t slot = AddStation();
    frmProgram* e = OpenStationProgram(slot);
    ASSERT_NE(e, nullptr);
    // Starts without marks, so that the flags checked below can only come from teaching.
    for (int i = 1; i <= 6; ++i)
        editorChanges().intProgramChanged[i] = 0;
    ASSERT_TRUE(e->cmdTeachYDown->isEnabled());
    const int before = static_cast<int>(Commands(slot).size());
    e->cmdTeachYDown->click();
    const QStringList calibration = Commands(slot).mid(before);
    EXPECT_TRUE(calibration.contains(QStringLiteral("MKLY! UNTEN"))) << qPrintable(calibration.join(QLatin1Char('|')));
    // Teaching is enclosed by "MEFR! 0" and "MEFR! 1" like a transmission; the last command must
    // not be missing, whatever is sent in between.
    EXPECT_EQ(calibration.value(0), QStringLiteral("MEFR! 0"));
    EXPECT_EQ(calibration.value(calibration.size() - 1), QStringLiteral("MEFR! 1"));
    EXPECT_DOUBLE_EQ(e->txtKalyLow->Value(), 0.5) << "the station's present signal of channel Y";
    EXPECT_EQ(editorChanges().intProgramChanged[1], kTrue) << "the taught value counts as a change";
    // The taught value belongs to the editor until the user transmits it, so the station has to
    // show its earlier calibration after the teaching.
    EXPECT_EQ(Station(slot)->parameter("KALY"), QByteArray("0.048,0.919")) << "the station keeps its own values";
    EXPECT_TRUE(e->cmdOK->isEnabled());

    ASSERT_TRUE(e->cmdSensorTestRefValX->isEnabled());
    e->cmdSensorTestRefValX->click();
    EXPECT_DOUBLE_EQ(e->txtSensorTestRefValX->Value(), 1.5);
    EXPECT_EQ(editorChanges().intProgramChanged[4], kTrue);
    // Edits are not recorded while this flag is 0. It must be back at kTrue after the teaching, or
    // later changes by the user would go unnoticed.
    EXPECT_EQ(editorChanges().intProgramLoaded, kTrue);
    EXPECT_TRUE(e->cmdSensorTestRefValX->isEnabled());
}

TEST_F(ProgramEditorTransmit, SavingWritesTheCollectedProgramUnchecked)
{
    frmProgram* e = OpenNew();
    ASSERT_NE(e, nullptr);
    ProgramModel& m = programModel();
    // An empty name would fail the check before a transmission. It is used here to show that
    // saving to a file goes through regardless.
    e->txtProgram->setText(QString());
    e->txtProgramDescription->setText(QStringLiteral("first line\nsecond line"));
    m.BZUG = QStringLiteral("ABSOLUT");
    e->cboBzug->setCurrentIndex(0);
    e->cboEinX->setCurrentIndex(0);
    e->txtUnitUserX->setText(QStringLiteral("xxxx"));
    m.FRBD = 1;
    // Window 2 with a Y limit typed by the user.
    e->SSTab1->setCurrentIndex(3);
    e->SSTab2->setCurrentIndex(1);
    // Tab index 1 is window 2, whose values are found in the file under keys ending in 2.
    e->tabWindow->setCurrentIndex(1);
    // Setting controls from code gives them no focus, so the remembered values are supplied by
    // hand. The handlers then take the new type and limit as entries by the user.
    e->intGotFocusValue = static_cast<int16_t>(e->cboFtyp->currentIndex());
    e->cboFtyp->setCurrentIndex(3);
    e->bolFgrzGotFocus = kTrue;
    e->strGotFocusString = e->txtFgrzYMax->Text();
    e->txtFgrzYMax->setValue(e->txtFgrzYMin->Value() + 7.0);

    struct Row {
        const char* file;
        bool clinchPage;
    };
    // The same program is saved twice, once with the clinch page shown and once hidden; RBGR and
    // VAAC may appear in the file only in the first case.
    for (const Row& r : {Row{"shown.txt", true}, Row{"hidden.txt", false}}) {
        SCOPED_TRACE(r.file);
        e->SSTab2->setTabVisible(3, r.clinchPage);
        const QString path = ParamPath(QString::fromLatin1(r.file));
        ui->fileDialogAnswers << path;
        const int boxes = static_cast<int>(ui->boxes.size());
        e->cmdSave->click();
        ASSERT_TRUE(QFile::exists(path));
        EXPECT_EQ(Panel(e, 1), QStringLiteral("Parameter saved.   "));
        EXPECT_FALSE(BoxShown(QStringLiteral("Error Program Name")));
        EXPECT_LE(static_cast<int>(ui->boxes.size()), boxes + 1) << "the save confirmation at most";
        const QList<IniSection> sections = ReadIniSections(readFile(path));
        const IniSection* p = FindSection(sections, QStringLiteral("PROGRAM") + QString::number(m.bytProgramNo));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->value(QStringLiteral("PNAM")), QString());
        EXPECT_EQ(p->value(QStringLiteral("MpDescription")), QStringLiteral("first line second line"));
        EXPECT_EQ(p->value(QStringLiteral("BZUG")), QStringLiteral("ABS"));
        EXPECT_EQ(p->value(QStringLiteral("EINX")), QStringLiteral("0"));
        EXPECT_EQ(p->value(QStringLiteral("BDEX")), QStringLiteral("xxxx"));
        // SCAL lists the axis ends in the order X minimum, X maximum, Y minimum, Y maximum.
        const QStringList scal = p->value(QStringLiteral("SCAL")).split(QLatin1Char(','));
        ASSERT_EQ(scal.size(), 4);
        // The file holds the axes in the number form of program files.
        const double axes[] = {e->graph->Axes().Item(1).Minimum(), e->graph->Axes().Item(1).Maximum(),
                               e->graph->Axes().Item(2).Minimum(), e->graph->Axes().Item(2).Maximum()};
        // The tolerance grows with the value because the text holds a limited number of digits:
        // 0.001 at an axis end of 100. The added 1e-9 covers an axis end of 0, where the relative
        // part vanishes.
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(scal[i].toDouble(), axes[i], 1e-5 * std::abs(axes[i]) + 1e-9) << i;
        const QStringList limits = p->value(QStringLiteral("FGRZ2")).split(QLatin1Char(','));
        ASSERT_EQ(limits.size(), 4);
        // The last two limits of the window are repeated in FTRE2, so the typed Y limit has to
        // appear in both keys.
        EXPECT_EQ(p->value(QStringLiteral("FTRE2")), limits[2] + QLatin1Char(',') + limits[3]);
        EXPECT_EQ(p->has(QStringLiteral("RBGR")), r.clinchPage);
        EXPECT_EQ(p->has(QStringLiteral("VAAC")), r.clinchPage);
        EXPECT_TRUE(AnyFlag()) << "saving clears no flag";
    }
}

/// The demo's presses (resources/demo/instruments.txt) as shipped: every program of their parameter
/// sets opens in the editor and is transmitted back unchanged, without a message.
class DemoProgramTransmit : public ProgramEditorTransmit, public ::testing::WithParamInterface<int> {};

// Compares the window settings the station holds before and after a round trip through the editor,
// which shows whether loading, collecting and transmitting lose or change anything.
TEST_P(DemoProgramTransmit, EveryShippedProgramTransmitsUnchanged)
{
    QList<sim::StationEntry> entries;
    QString error;
    ASSERT_TRUE(sim::loadStationList(QStringLiteral(TORMELLE_SOURCE_DIR "/resources/demo/instruments.txt"), &entries, &error))
        << error.toStdString();
    // The test parameter is an index into this list. The count has to agree with the range at the
    // end of the file, or entries would be left out or read past the end.
    ASSERT_EQ(entries.size(), 4);
    const sim::StationEntry& entry = entries.at(GetParam());
    SCOPED_TRACE(entry.config.name.toStdString());
    const int16_t slot = AddUdpStation(kIp, entry.config.serialNumber, entry.config.name, [&](sim::StationConfig& c) {
        // The demo's configuration replaces the whole structure. The address and port assigned for
        // this test are saved first and put back, because the slot reaches the station through
        // them.
        const QString ip = c.ipAddress;
        const quint16 udpPort = c.udpPort;
        c = entry.config;
        c.ipAddress = ip;
        c.udpPort = udpPort;
    });
    sim::InstrumentStation* station = Station(slot);
    ASSERT_NE(station, nullptr);
    ASSERT_EQ(fkt_DataReadBasicSettings(slot), 1);
    sub_ParameterizeInit(slot);
    frmParameterize* p = frmParameterize::instance();
    ASSERT_NE(p, nullptr);
    const QByteArray windowKeys[] = {"FGRZ 1", "FGRZ 2", "FGRZ 3", "FTYP 1", "FTYP 2", "FTYP 3"};
    int programs = 0;
    for (int n = 0; n < 8; ++n) {
        // A station need not have all eight programs; numbers without parameters are skipped.
        if (entry.config.parameters.programs.at(static_cast<size_t>(n)).isEmpty())
            continue;
        SCOPED_TRACE(n);
        ++programs;
        // Has to be read before the transmission, which writes these same parameters on the
        // station.
        QHash<QByteArray, QByteArray> shipped;
        for (const QByteArray& key : windowKeys)
            shipped.insert(key, station->parameter(n, key));
        p->cmdProgram[static_cast<size_t>(n)]->click();
        frmProgram* e = frmProgram::loaded();
        ASSERT_NE(e, nullptr);
        const int boxes = static_cast<int>(ui->boxes.size());
        const int sent = static_cast<int>(Commands(slot).size());
        ui->msgBoxAnswers << vbYes;
        e->cmdOK->click();
        // Collected with their texts so that a failure prints an unexpected message instead of a
        // bare count. The transmit question is the only box allowed.
        QStringList shown;
        for (int i = boxes; i < static_cast<int>(ui->boxes.size()); ++i)
            shown << ui->boxes.at(i).caption + QStringLiteral(" | ") + ui->boxes.at(i).text;
        EXPECT_EQ(shown, QStringList{QStringLiteral("Transmit Device Parameter Settings | ") + fkt_SystemGetText(6910)});
        EXPECT_TRUE(Commands(slot).mid(sent).contains(QStringLiteral("UPDA! 1"))) << Commands(slot).mid(sent).join('\n').toStdString();
        EXPECT_EQ(Panel(e, 1), QStringLiteral("Parameter saved.   "));
        // The windows went back as they were.
        for (const QByteArray& key : windowKeys) {
            const QList<QByteArray> before = sim::splitFields(shipped.value(key));
            const QList<QByteArray> after = sim::splitFields(station->parameter(n, key));
            // Stops at a differing number of fields, since the loop below uses the same index for
            // both lists.
            ASSERT_EQ(after.size(), before.size()) << key.constData();
            for (qsizetype i = 0; i < before.size(); ++i) {
                bool numeric = false;
                const double b = before[i].trimmed().toDouble(&numeric);
                // Numbers may come back in another notation, such as 1 for 1.0, and are compared
                // by value. Type names and other texts must match apart from blanks around them.
                if (numeric)
                    EXPECT_NEAR(after[i].trimmed().toDouble(), b, 1e-6) << key.constData() << " " << i;
                else
                    EXPECT_EQ(after[i].trimmed(), before[i].trimmed()) << key.constData() << " " << i;
            }
        }
        // The editor has to be gone before the next button is pressed, so that loaded() gives the
        // form of the next program.
        CloseEditor(e);
    }
    // Keeps the test from passing because the loop skipped everything.
    EXPECT_GE(programs, 2);
}

// Range leaves out its end, so the indices run from 0 to 3, one for each entry of the demo list.
INSTANTIATE_TEST_SUITE_P(Presses, DemoProgramTransmit, ::testing::Range(0, 4));

}  // namespace
