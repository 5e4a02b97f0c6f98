// The program editor on the offscreen platform: opening a new, a file and a station program through
// the instrument settings dialog or the program model, the filled controls, the pages and controls
// the firmware and features allow, the texts in every language (none cut off), the caption, status
// bar and command group, and closing (the question about unsent changes, "PRNR!" to the station).

#include "EditorTestSupport.h"
#include "common/LayoutAudit.h"
#include "common/TestSupport.h"
#include "common/WindowDump.h"
#include "toolbox/WindowChecks.h"

#include "graph/CWGraph.h"
#include "graph/CWNumEdit.h"
#include "graph/CWSlide.h"
#include "link/CommContext.h"
#include "link/modLinkResults.h"
#include "paramxfer/frmParameterize.h"
#include "paramxfer/modBasicSettings.h"
#include "paramxfer/modParameterize.h"
#include "paramxfer/modProgramRead.h"
#include "programeditor/frmProgram.h"
#include "programeditor/modProgram.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceSlot.h"
#include "records/EnvelopeEditState.h"
#include "records/ProgramCommon.h"
#include "records/ProgramModel.h"
#include "evaleditor/ProgramEditorLink.h"
#include "settings/modRegistry.h"
#include "toolbox/EditorChanges.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modText.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace tormelle;
using namespace tormelle::test;

namespace {

// A loopback address, so the traffic with the simulated station never leaves the machine.
const QString kIp = QStringLiteral("127.0.0.2");

// Fixture for the editor tests. A program reaches the editor in one of two ways: Station and
// OpenStation go through a simulated station and the settings dialog, while FileDefaults fills the
// model by hand and Open loads the form straight from it. The records behind appSettings,
// programModel, deviceList and editorChanges are shared state, so a test sets the fields it
// depends on before it opens the editor.
class ProgramEditor : public EditorTest {
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // Set after the base set-up, so this value stands whatever the base stored there.
        appSettings().sngUdpTimeout = 3000.0f;
    }

    // Adds a simulated station and returns its slot number, which the tests pass on to
    // OpenStation, Commands and the device list. The default firmware lies above every version
    // that the firmware test uses as a limit, so no control is missing on account of its age.
    int16_t Station(const QString& firmware = QStringLiteral("201203"))
    {
        return AddUdpStation(kIp, QStringLiteral("20240001"), QStringLiteral("Press 1"), [&](sim::StationConfig& c) {
            c.torm = {0, 12, 12, 1, 0, 0, 0};
            c.version = firmware;
        });
    }

    frmParameterize* OpenStation(int16_t slot)
    {
        // The basic settings are read from the station before the dialog is set up for the slot. A
        // failed read is reported but does not stop the helper, so callers still check the
        // returned pointer.
        EXPECT_EQ(fkt_DataReadBasicSettings(slot), 1);
        sub_ParameterizeInit(slot);
        return frmParameterize::instance();
    }

    /// A slot of the device table without a station behind it (for fills that send nothing).
    static int16_t OfflineSlot(const QString& version, int16_t tormP2 = 12, int16_t tormP6 = 0)
    {
        // Slot 0 is written on each call, so a second call in the same test replaces the first
        // entry. An editor opened on the old entry is deleted before that happens.
        DeviceSlot& s = deviceList().slot(0);
        s.intAddress = 1;
        s.strCaption = QStringLiteral("Bench");
        s.strVersion = version;
        s.intTormP2 = tormP2;
        s.intTormP6 = tormP6;
        // The table then counts exactly this one device, whatever a previous set-up had put there.
        deviceList().bytCount = 1;
        return 0;
    }

    /// Opens the editor on the model as the program reader does.
    static frmProgram* Open(int16_t source)
    {
        // The source is either a slot number or one of the kSource constants. It goes into the
        // model and into the link context as well as to the load function, so that all three agree
        // on where the program came from.
        programModel().intSource = source;
        commContext().intCurrentDevice = source;
        int16_t s = source;
        // Only EXPECT can be used here, because the ASSERT macros of GoogleTest return without a
        // value and this function returns a pointer. The caller therefore has to assert that the
        // result is not null before using it.
        EXPECT_EQ(fkt_ProgramFormLoad(s), kTrue);
        frmProgram* e = frmProgram::loaded();
        EXPECT_NE(e, nullptr);
        return e;
    }

    /// A program as the reader leaves it: every key at its file default.
    static void FileDefaults()
    {
        // The values are chosen to differ from each other and from those of a new program where
        // possible, so a control filled from the wrong field shows up. For example a new program
        // has the raster 0.015 and this one 0.02. Tests change single fields after this call and
        // before Open.
        ProgramModel& m = programModel();
        m.bytProgramNo = 2;
        m.PNAM = QStringLiteral("Rivet");
        // The user-defined unit texts. They belong to position 0 of the unit lists and become the
        // axis caption only when EINX or EINY is 0; with the values below they are merely stored.
        m.BDEX = QStringLiteral("xxxx");
        m.BDEY = QStringLiteral("yyyy");
        m.EINX = 1;
        m.EINY = 2;
        // Odd menus are on and even ones off, so two neighbouring check boxes that were mixed up
        // would be noticed. Element 0 is not written, since the menus count from 1.
        for (int i = 1; i <= 8; ++i)
            m.MFRE_MESS[static_cast<size_t>(i)] = i % 2;
        m.MRED = 3;
        m.AUSC = 0;
        // The four values are X minimum, X maximum, Y minimum and Y maximum: 1.5 must appear in
        // txtZoomXMin and 250 in txtZoomYMax. AUSC at 0 goes with the manual zoom option.
        m.SCAL1 = 1.5F;
        m.SCAL2 = 80.0F;
        m.SCAL3 = -5.0F;
        m.SCAL4 = 250.0F;
        m.MFKT = QStringLiteral("Y=F(XT)");
        m.RAST = QStringLiteral("0.02");
        m.BZUG = QStringLiteral("TRI");
        m.TRGP = 12.5F;
        m.UKPT = QStringLiteral("YMAX");
        m.STAR = QStringLiteral("X+Y");
        m.STMD = QStringLiteral("INTERNY");
        m.STSP1 = 2.0F;
        m.STSP2 = 20.0F;
        m.XNOR_STATE = 1;
        m.XNOR_VOLT = 10;
        m.YPIE = 50;
        m.YDMS_STATE = 1;
        m.YDMS_EXCITATION = QStringLiteral("2.5");
        m.YDMS_RATING = 2.0F;
        m.FILX = QStringLiteral("100Hz");
        m.FILY = QStringLiteral("AUS");
        m.KALX1 = 0.035F;
        // The parts of a switch point are not in the order of their numbers: SCHA1 is the channel,
        // SCHA3 the reference and SCHA2 the value that appears in txtSchaValue.
        m.SCHA1 = QStringLiteral("X");
        m.SCHA3 = QStringLiteral("TRIG");
        m.SCHA2 = 3.5F;
        m.SCHB1 = QStringLiteral("Y");
        m.SCHB3 = QStringLiteral("ABS");
        m.TGEW = 18;
        m.RBDK = 4;
        // The limits ascend from the outer minimum over the two warning limits to the outer
        // maximum. RBGR4 is also used as a probe: a test that finds 3.0 in txtRbdGrenzeMax knows
        // that the fill got as far as this field.
        m.RBGR1 = 1.0F;
        m.RBGR2 = 1.5F;
        m.RBGR3 = 2.5F;
        m.RBGR4 = 3.0F;
        // All windows are switched off first, so a type left by an earlier program cannot survive;
        // then only the second one, index 1, is switched on.
        for (ProgramWindowSettings& w : m.Windows)
            w.FTYP = QStringLiteral("AUS");
        m.Windows[1].FTYP = QStringLiteral("DURCH");
        // FGRZ1 and FGRZ2 are the X limits, so the shape drawn for this window must span 10 to 20
        // on the X axis.
        m.Windows[1].FGRZ1 = 10.0F;
        m.Windows[1].FGRZ2 = 20.0F;
        m.Windows[1].FGRZ3 = 30.0F;
        m.Windows[1].FGRZ4 = 40.0F;
        m.MpDescription = QStringLiteral("Left rivet");
    }

    static QString Panel(QWidget* f, int n)
    {
        // Found by object name. A missing label yields an empty text, so the comparison in the
        // test fails with a message instead of following a null pointer.
        auto* label = f->findChild<QLabel*>(QStringLiteral("sbStatusBar_%1").arg(n));
        return label ? label->text() : QString();
    }

    /// The close box (a close that program code asks for goes through unloadWindow).
    static void CloseBox(QWidget* w)
    {
        // close() runs the close handler at once; processing events afterwards lets the work run
        // that the handler has queued.
        w->close();
        QApplication::processEvents();
    }

    /// Not hidden by the editor (the page that holds it may be another than the one shown).
    static bool Shown(QWidget* w) { return !w->isHidden(); }
};

// Follows a new program from the click in the settings dialog to the closed editor, and checks on
// the way the filled controls, the visible pages, the enabled commands and the change flags.
TEST_F(ProgramEditor, ANewProgramOpensWithItsDefaultsAndEveryPage)
{
    sub_ParameterizeInit(kSourceNewProgram);
    frmParameterize* p = frmParameterize::instance();
    ASSERT_NE(p, nullptr);
    // Set before the editor opens, so that the check further down can tell a flag that was kept
    // from one that was reset together with the program flags.
    editorChanges().intRbdChanged = kTrue;
    // The index of the button is the program number: button 3 gives program 3, which appears in
    // the caption and in the default name "Program 3".
    p->cmdProgram[3]->click();
    frmProgram* e = frmProgram::loaded();
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->isVisible());
    EXPECT_EQ(e->windowTitle(), QStringLiteral("New Program 3 'Program 3' ..."));
    EXPECT_EQ(e->txtProgram->text(), QStringLiteral("Program 3"));
    EXPECT_EQ(Panel(e, 1), QStringLiteral("* Not saved/transmitted.   "));
    EXPECT_EQ(Panel(e, 2), QStringLiteral("New Device Parameter   "));
    EXPECT_EQ(Panel(e, 3), QStringLiteral("Offline   "));
    // Checks the ticks of all eight menus, including menu 7, which is hidden for this program. The
    // state of a box is filled independently of its visibility.
    for (int i = 1; i <= 8; ++i)
        EXPECT_TRUE(e->chkM[static_cast<size_t>(i)]->isChecked()) << i;
    ASSERT_EQ(e->tabWindow->count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(e->tabWindow->tabText(i), QStringLiteral("Window %1").arg(i + 1));
        // The object names count from 0 and the visible texts from 1, so the page "Window0"
        // carries the tab "Window 1". The array of windows in the model counts from 0 too, while
        // intWindowNo counts from 1.
        EXPECT_EQ(e->tabWindow->widget(i)->objectName(), QStringLiteral("Window%1").arg(i));
        EXPECT_EQ(programModel().Windows[static_cast<size_t>(i)].FTYP, QStringLiteral("AUS"));
    }
    EXPECT_EQ(commContext().intWindowNo, 1);
    EXPECT_DOUBLE_EQ(e->txtRast->Value(), 0.015);
    EXPECT_EQ(e->cboFilX->currentIndex(), 4);
    EXPECT_EQ(e->cboPiezoRangeY->currentText(), QStringLiteral("400 nC"));
    EXPECT_EQ(e->cboSensorTypeY->currentIndex(), 1);
    EXPECT_TRUE(e->optExcitationY2->isChecked());
    EXPECT_EQ(e->cboEinX->currentText(), QStringLiteral("mm"));
    // Position 0 of the unit list holds the user-defined unit and not a fixed one, so its text
    // comes from the program.
    EXPECT_EQ(e->cboEinX->itemText(0), QStringLiteral("xxxx"));
    EXPECT_EQ(e->cboEinY->currentText(), QStringLiteral("N"));
    EXPECT_EQ(e->graph->Axes().Item(1).Caption(), QStringLiteral("mm"));
    EXPECT_EQ(e->txtTrendGewichtung->text(), QStringLiteral("1/4  (18)"));
    EXPECT_EQ(e->labHkState->text(), QStringLiteral("Not available"));
    EXPECT_EQ(e->cboRbdk->currentIndex(), 2);
    EXPECT_TRUE(e->optSchaCanalY->isChecked());
    EXPECT_DOUBLE_EQ(e->txtSchbValue->Value(), 2.0);
    EXPECT_EQ(programModel().PNAM, QStringLiteral("Program 3"));

    // Every firmware gate passes; the clinch page follows the program.
    EXPECT_TRUE(e->SSTab1->isTabVisible(2));
    EXPECT_TRUE(e->SSTab2->isTabVisible(2));
    EXPECT_FALSE(e->SSTab2->isTabVisible(3));
    EXPECT_TRUE(Shown(e->cboINVX));
    EXPECT_TRUE(Shown(e->chkM[6]));
    EXPECT_FALSE(Shown(e->chkM[7]));
    EXPECT_EQ(e->cboStmd->count(), 3);
    EXPECT_EQ(e->cboBzug->count(), 4);

    // The command group: save, transmit and quit; nothing that needs an instrument.
    EXPECT_TRUE(e->cmdOK->isEnabled());
    EXPECT_TRUE(e->cmdSave->isEnabled());
    EXPECT_FALSE(e->cmdTeachXDown->isEnabled());
    EXPECT_FALSE(e->cmdCurveMeas->isEnabled());
    EXPECT_FALSE(Shown(e->fraSensortest));
    EXPECT_FALSE(Shown(e->cmdRbdNew));
    // While an editor is open, the dialog locks all program buttons, so no second program can be
    // opened over the first. They are released again when the editor closes.
    for (QPushButton* b : p->cmdProgram)
        EXPECT_FALSE(b->isEnabled());

    // Flags: tracking on, nothing changed, the clinch editor's flag kept.
    const EditorChanges& c = editorChanges();
    // Loading writes to many controls, and their change handlers must not count that as an edit.
    // Hence the flags are expected at 0 although tracking is already on.
    EXPECT_EQ(c.intProgramLoaded, kTrue);
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(c.intProgramChanged[i], 0);
    EXPECT_EQ(c.intRbdChanged, kTrue);
    EXPECT_EQ(appState().bytActiveFormId, 3);
    EXPECT_EQ(programEditorLink().form(), e);

    // Quit without changes closes at once; nothing goes to an instrument.
    e->cmdCancel->click();
    QApplication::processEvents();
    EXPECT_EQ(frmProgram::loaded(), nullptr);
    EXPECT_TRUE(ui->messages.isEmpty());
    // The identifier goes from 3 while the editor is open back to 2, with the settings dialog
    // still there.
    EXPECT_EQ(appState().bytActiveFormId, 2);
    for (QPushButton* b : p->cmdProgram)
        EXPECT_TRUE(b->isEnabled());
}

// Compares the controls with the values from FileDefaults one by one. List positions count from 0;
// the numbers expected here are the places of the stored texts in their lists.
TEST_F(ProgramEditor, AFileProgramFillsEveryControlFromTheModel)
{
    FileDefaults();
    appSettings().strParamFile = QStringLiteral("/data/press.txt");
    // The program has no envelope, so txtHkXmin takes its value from the edit state. The 5.0 set
    // here is what is expected in the field below.
    envelopeEditState().sngHkXMin = 5.0F;
    frmProgram* e = Open(kSourceFile);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->windowTitle(), QStringLiteral("Program 2 'Rivet' from File ..."));
    EXPECT_EQ(Panel(e, 1), QStringLiteral("Not changed.   "));
    EXPECT_EQ(Panel(e, 3), QStringLiteral("Offline   "));
    EXPECT_EQ(e->cboEinY->currentText(), QStringLiteral("kN"));
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(e->chkM[static_cast<size_t>(i)]->isChecked(), i % 2 == 1) << i;
    EXPECT_DOUBLE_EQ(e->sliMred->Value(), 3.0);
    EXPECT_TRUE(e->labMred->text().contains(QStringLiteral("every 3th")));
    EXPECT_TRUE(e->optManualZoom->isChecked());
    EXPECT_DOUBLE_EQ(e->txtZoomXMin->Value(), 1.5);
    EXPECT_DOUBLE_EQ(e->txtZoomYMax->Value(), 250.0);
    EXPECT_EQ(e->cboMfkt->currentIndex(), 1);
    EXPECT_DOUBLE_EQ(e->txtRast->Value(), 0.02);
    EXPECT_EQ(e->cboBzug->currentIndex(), 1);
    EXPECT_DOUBLE_EQ(e->txtTrgp->Value(), 12.5);
    EXPECT_EQ(e->cboUkpt->currentIndex(), 1);
    EXPECT_EQ(e->cboTaraSps->currentIndex(), 2);
    EXPECT_EQ(e->cboStmd->currentIndex(), 2);
    EXPECT_DOUBLE_EQ(e->txtStop->Value(), 20.0);
    EXPECT_EQ(e->cboSensorTypeX->currentIndex(), 1);
    EXPECT_EQ(e->cboSensorRangeX->currentIndex(), 1);
    EXPECT_EQ(e->cboPiezoRangeY->currentText(), QStringLiteral("50 nC"));
    EXPECT_EQ(e->cboSensorTypeY->currentIndex(), 1);
    EXPECT_TRUE(e->optExcitationY1->isChecked());
    EXPECT_EQ(e->cboFilX->currentIndex(), 5);
    EXPECT_EQ(e->cboFilY->currentIndex(), 0);
    EXPECT_DOUBLE_EQ(e->txtKalxLow->Value(), 0.035);
    EXPECT_TRUE(e->optSchaCanalX->isChecked());
    EXPECT_TRUE(e->optSchaRefTrigger->isChecked());
    EXPECT_TRUE(e->optSchbRefAbsolute->isChecked());
    EXPECT_DOUBLE_EQ(e->txtSchaValue->Value(), 3.5);
    EXPECT_DOUBLE_EQ(e->txtRbdGrenzeWarnMin->Value(), 1.5);
    EXPECT_DOUBLE_EQ(e->txtRbdGrenzeMax->Value(), 3.0);
    EXPECT_EQ(e->txtProgramDescription->text(), QStringLiteral("Left rivet"));
    EXPECT_EQ(e->fraProgramDescription->title(), QStringLiteral("Description Program 2"));
    // The envelope page of a file program is filled: no envelope, evaluation off.
    EXPECT_TRUE(e->cmdHkNew->isEnabled());
    EXPECT_DOUBLE_EQ(e->txtHkXmin->Value(), 5.0);
    EXPECT_EQ(e->labHkState->text(), QStringLiteral("Off"));
    EXPECT_EQ(e->labTrendEnvelope->text(), QStringLiteral("Envelope Off"));
    EXPECT_FALSE(e->chkHkCurveOn->isEnabled());
    // Window 2 is on: its tab says so; window 1 is current and off.
    EXPECT_EQ(e->tabWindow->tabText(1), QStringLiteral("Window 2 (P)"));
    // The page shows window 1, which is off, so its fields are locked even though window 2 is on.
    // Only the tab text tells about a window that is not the current one.
    EXPECT_EQ(e->cboFtyp->currentIndex(), 0);
    EXPECT_FALSE(e->cboFein->isEnabled());
    EXPECT_FALSE(e->txtFgrzXMin->isEnabled());
    EXPECT_EQ(programModel().Windows[1].intWindowActive, kTrue);
    const CWAnnotation& w2 = e->graph->Annotations().Item(2);
    EXPECT_EQ(w2.Caption().Text(), QStringLiteral(" 2>"));
    // The X limits 10 and 20 of window 2 arrive in the drawing. Window 1 is off, and its
    // annotation therefore has no caption.
    EXPECT_EQ(w2.Shape().axisX(), (std::vector<double>{10.0, 20.0}));
    EXPECT_EQ(e->graph->Annotations().Item(1).Caption().Text(), QString());
}

// A stored code can be absent from its list. Depending on the list, the fill then takes a fallback
// position or leaves nothing selected, and in both cases it must run on to the end.
TEST_F(ProgramEditor, StoredValuesBecomeListPositionsOrLeaveTheListAlone)
{
    struct Case {
        const char* what;
        std::function<void(ProgramModel&)> set;
        const char* list;
        int position;
    };
    // Each row changes one field and names the expected position. Volts other than 10 can land on
    // position 0, the piezo ranges 3 and 0 both land on position 8, and an RBDK of 0, 1 or 12 and
    // the unit 7 leave -1, meaning no selection. Unit 0 is valid and selects the user-defined
    // entry.
    const Case cases[] = {
        {"ABSOLUT", [](ProgramModel& m) { m.BZUG = QStringLiteral("ABSOLUT"); }, "cboBzug", 0},
        {"BLOCK", [](ProgramModel& m) { m.BZUG = QStringLiteral("BLOCK"); }, "cboBzug", 2},
        {"END", [](ProgramModel& m) { m.BZUG = QStringLiteral("END"); }, "cboBzug", 3},
        {"lower-case function", [](ProgramModel& m) { m.MFKT = QStringLiteral("y=f(x)"); }, "cboMfkt", 0},
        {"7 volts", [](ProgramModel& m) { m.XNOR_VOLT = 7; }, "cboSensorRangeX", 0},
        {"piezo range 3", [](ProgramModel& m) { m.YPIE = 3; }, "cboPiezoRangeY", 8},
        {"piezo range 0", [](ProgramModel& m) { m.YPIE = 0; }, "cboPiezoRangeY", 8},
        {"RBDK 1", [](ProgramModel& m) { m.RBDK = 1; }, "cboRbdk", -1},
        {"RBDK 0", [](ProgramModel& m) { m.RBDK = 0; }, "cboRbdk", -1},
        {"RBDK 12", [](ProgramModel& m) { m.RBDK = 12; }, "cboRbdk", -1},
        {"unit 7", [](ProgramModel& m) { m.EINX = 7; }, "cboEinX", -1},
        {"unit 0", [](ProgramModel& m) { m.EINX = 0; }, "cboEinX", 0},
    };
    for (const Case& c : cases) {
        // The model is reset for every case, so a value from the previous row cannot influence the
        // next one.
        FileDefaults();
        c.set(programModel());
        frmProgram* e = Open(kSourceFile);
        ASSERT_NE(e, nullptr) << c.what;
        // The table carries the object name of the list, because the editor that owns the list
        // does not exist yet when the table is built.
        EXPECT_EQ(e->findChild<QComboBox*>(QLatin1String(c.list))->currentIndex(), c.position) << c.what;
        // The fill went on behind a code outside its list.
        EXPECT_DOUBLE_EQ(e->txtRbdGrenzeMax->Value(), 3.0) << c.what;
        EXPECT_TRUE(e->optSchaCanalX->isChecked()) << c.what;
        EXPECT_EQ(editorChanges().intProgramLoaded, kTrue) << c.what;
        EXPECT_TRUE(e->cmdOK->isEnabled()) << c.what;
        // Each case deletes its editor, so the next Open fills a fresh window whose lists hold no
        // selection from the case before.
        delete e;
    }
    FileDefaults();
    // With unit 0 the text of BDEX is used in three places: as entry of the list, as caption of
    // the X axis and in the field for the user unit. The last two are checked here.
    programModel().EINX = 0;
    programModel().BDEX = QStringLiteral("turn");
    frmProgram* e = Open(kSourceFile);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->graph->Axes().Item(1).Caption(), QStringLiteral("turn"));
    EXPECT_EQ(e->txtUnitUserX->text(), QStringLiteral("turn"));
    // A single Y sensor entry (a piezo file program) is chosen whatever the program stored.
    delete e;
    FileDefaults();
    // This kind reduces the Y sensor list to "Piezo" alone. YDMS_STATE at 1 would otherwise ask
    // for position 1, which a list with one entry does not have.
    programModel().bytFileSensorKind = 1;
    programModel().YDMS_STATE = 1;
    e = Open(kSourceFile);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->cboSensorTypeY->count(), 1);
    EXPECT_EQ(e->cboSensorTypeY->currentText(), QStringLiteral("Piezo"));
    EXPECT_EQ(e->cboEinY->itemText(5), QStringLiteral("nC"));
}

TEST_F(ProgramEditor, TheTrendWeightAndTheEnvelopePageFollowTheProgram)
{
    // The text holds the weight as a fraction and the stored code in brackets, separated by two
    // blanks. The code runs against the denominator: 1 gives 1/256, 5 gives 1/17 and 21 gives 1/0.
    EXPECT_EQ(ProgramTrendWeightText(5), QStringLiteral("1/17  (5)"));
    EXPECT_EQ(ProgramTrendWeightText(21), QStringLiteral("1/0  (21)"));
    EXPECT_EQ(ProgramTrendWeightText(1), QStringLiteral("1/256  (1)"));
    struct Case {
        uint8_t tren;
        const char* envelope;
        const char* online;
        const char* block;
        bool trendBox;
    };
    // TREN 0 switches everything off. The values 1 to 4 all keep the envelope on and differ in the
    // two windows: 1 has both, 2 only the online window, 3 only the block window and 4 neither.
    // The curve box depends on the envelope, so it is on for 4 as well.
    const Case cases[] = {
        {0, "Envelope Off", "Online Window Off", "Block Window Off", false},
        {1, "Envelope On", "Online Window On", "Block Window On", true},
        {2, "Envelope On", "Online Window On", "Block Window Off", true},
        {3, "Envelope On", "Online Window Off", "Block Window On", true},
        {4, "Envelope On", "Online Window Off", "Block Window Off", true},
    };
    for (const Case& c : cases) {
        FileDefaults();
        programModel().HKRV = 1;
        programModel().HSTA = 0;
        programModel().TREN = c.tren;
        programModel().CLIN = 1;
        frmProgram* e = Open(kSourceFile);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->labHkState->text(), QStringLiteral("On")) << int(c.tren);
        EXPECT_EQ(e->labTrendEnvelope->text(), QLatin1String(c.envelope)) << int(c.tren);
        EXPECT_EQ(e->labTrendOnline->text(), QLatin1String(c.online)) << int(c.tren);
        EXPECT_EQ(e->labTrendBlock->text(), QLatin1String(c.block)) << int(c.tren);
        EXPECT_EQ(e->chkTrendCurveOn->isEnabled(), c.trendBox) << int(c.tren);
        EXPECT_EQ(e->chkTrendCurveOn->isChecked(), c.trendBox) << int(c.tren);
        EXPECT_TRUE(e->chkHkCurveOn->isChecked());
        // Evaluation being on is not enough for changing an envelope: this button stays off as
        // long as there is no band to change.
        EXPECT_FALSE(e->cmdHkChange->isEnabled()) << "no envelope band";
        EXPECT_TRUE(Shown(e->labClinchState));
        EXPECT_EQ(e->labClinchState->text(), QStringLiteral("Clinch Function activated"));
        delete e;
    }
}

// Opens the same program on slots with different firmware and features. The slots have no station
// behind them, because only the fill is examined.
TEST_F(ProgramEditor, FirmwareAndFeaturesHidePagesAndControls)
{
    struct Case {
        const char* version;
        uint8_t clin;
        bool sensorTest, envelope, invert, menu6, reduction, rbdPage, menu78, tare;
        int startModes, references;
    };
    // The rows stand on both sides of a limit. From 200205 to 200206 the tare list and a fourth
    // reference appear; from 200501 to 200502 the third start mode and the RBD page. The last two
    // rows have the same firmware and differ only in CLIN, which shows that the RBD page and the
    // menus 7 and 8 need the program setting as well.
    const Case cases[] = {
        {"200205", 0, false, false, false, false, false, false, false, false, 2, 3},
        {"200206", 0, false, false, false, false, false, false, false, true, 2, 4},
        {"200501", 1, true, true, true, true, true, false, true, true, 2, 4},
        {"200502", 1, true, true, true, true, true, true, true, true, 3, 4},
        {"200502", 0, true, true, true, true, true, false, false, true, 3, 4},
    };
    for (const Case& c : cases) {
        FileDefaults();
        programModel().CLIN = c.clin;
        programModel().FRBD = 1;
        // END is the last reference in the list. Older firmware lacks one entry before it, so END
        // moves from position 3 to position 2, and a fill with fixed positions would choose the
        // wrong entry or none.
        programModel().BZUG = QStringLiteral("END");
        const int16_t slot = OfflineSlot(QLatin1String(c.version));
        frmProgram* e = Open(slot);
        ASSERT_NE(e, nullptr) << c.version;
        EXPECT_EQ(e->SSTab1->isTabVisible(2), c.sensorTest) << c.version;
        EXPECT_EQ(e->SSTab2->isTabVisible(2), c.envelope) << c.version;
        EXPECT_EQ(Shown(e->cboINVX), c.invert) << c.version;
        EXPECT_EQ(Shown(e->labINVY), c.invert) << c.version;
        EXPECT_EQ(Shown(e->chkM[6]), c.menu6) << c.version;
        EXPECT_EQ(Shown(e->fraDataReduction), c.reduction) << c.version;
        EXPECT_EQ(e->SSTab2->isTabVisible(3), c.rbdPage) << c.version;
        EXPECT_EQ(Shown(e->chkM[7]), c.menu78) << c.version;
        EXPECT_EQ(Shown(e->chkM[8]), c.menu78) << c.version;
        EXPECT_EQ(Shown(e->cboTaraSps), c.tare) << c.version;
        EXPECT_EQ(e->cboStmd->count(), c.startModes) << c.version;
        EXPECT_EQ(e->cboBzug->count(), c.references) << c.version;
        EXPECT_EQ(e->cboBzug->currentIndex(), c.references == 4 ? 3 : 2) << c.version << ": END";
        EXPECT_TRUE(e->cmdCurveMeas->isEnabled());
        EXPECT_TRUE(Shown(e->fraSensortest));
        delete e;
    }

    // Feature flags of the station and the hardware fields.
    FileDefaults();
    // The flags add up to 41 and hide the first and the last page of the outer tab and the window
    // page of the inner one, while the neighbouring page 1 stays. The slot is filled before Open
    // runs, since it is the argument of that call.
    frmProgram* e = Open(OfflineSlot(QStringLiteral("201203"), 4, 1 | 8 | 32));
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->SSTab1->isTabVisible(0));
    EXPECT_TRUE(e->SSTab1->isTabVisible(1));
    EXPECT_FALSE(e->SSTab2->isTabVisible(1));
    EXPECT_FALSE(e->SSTab1->isTabVisible(5));
    EXPECT_FALSE(Shown(e->fraMeasMenu_1));
    EXPECT_FALSE(Shown(e->chkTransmitterX));
    EXPECT_FALSE(Shown(e->chkTransmitterY));
    EXPECT_EQ(e->windowTitle(), QStringLiteral("Program 2 'Rivet' from Station Bench ..."));
    delete e;
    // Both hardware values change against the opening before: 4 becomes 8 and the flags become 0.
    // The measuring menu frame and the transmitter box are then back.
    e = Open(OfflineSlot(QStringLiteral("201203"), 8, 0));
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(Shown(e->fraMeasMenu_1));
    EXPECT_TRUE(Shown(e->chkTransmitterX));
}

TEST_F(ProgramEditor, TheCommandGroupKeepsThePiezoUpperTeachInOff)
{
    FileDefaults();
    frmProgram* e = Open(OfflineSlot(QStringLiteral("201203")));
    ASSERT_NE(e, nullptr);
    // An argument of 0 disables the whole group, including Quit; kTrue enables it again, subject
    // to the exceptions checked below.
    fkt_ProgramEnableButtons(0);
    for (QPushButton* b : {e->cmdSave, e->cmdOK, e->cmdCancel, e->cmdTeachYUpper, e->cmdHkNew, e->cmdCurveLoad})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    // The entry is appended and selected by hand, so the test does not depend on which sensors the
    // slot offers. The enabling call has to come after the selection, because it looks at the
    // sensor chosen at that moment.
    e->cboSensorTypeY->addItem(QStringLiteral("Piezo"));
    e->cboSensorTypeY->setCurrentIndex(e->cboSensorTypeY->count() - 1);
    fkt_ProgramEnableButtons(kTrue);
    EXPECT_TRUE(e->cmdTeachYDown->isEnabled());
    // With a piezo sensor the upper teach-in and the reference value of channel Y stay off,
    // although the rest of the group is switched on. Channel X is not affected.
    EXPECT_FALSE(e->cmdTeachYUpper->isEnabled());
    EXPECT_FALSE(e->cmdSensorTestRefValY->isEnabled());
    EXPECT_TRUE(e->cmdSensorTestRefValX->isEnabled());
    // Closing by the close box while the group is disabled asks nothing and keeps the window.
    fkt_ProgramEnableButtons(0);
    // A pending change would normally raise the question. That no message appears therefore shows
    // that the disabled group stops the closing before the question is reached.
    editorChanges().intProgramChanged[3] = kTrue;
    CloseBox(e);
    QApplication::processEvents();
    EXPECT_EQ(frmProgram::loaded(), e);
    EXPECT_TRUE(ui->messages.isEmpty());
}

TEST_F(ProgramEditor, TheCloseBoxAsksAboutUnsentChanges)
{
    // The setting switches the warning on explicitly, so the test does not rely on a value that is
    // already stored. It is read again when closing, which is why changing it later in the test
    // takes effect.
    sub_RegistrySaveSetting(QStringLiteral("MessageSettingsChanged"), QStringLiteral("1"));
    FileDefaults();
    frmProgram* e = Open(kSourceNewProgram);
    ASSERT_NE(e, nullptr);
    // The envelope flag alone is enough to make the question appear; none of the six program flags
    // is set here.
    editorChanges().intEnvelopeChanged = kTrue;
    // The answers are the button codes of the question: 2 is No and keeps the window, 1 is Yes and
    // closes it.
    ui->messageAnswers = {2};
    CloseBox(e);
    QApplication::processEvents();
    ASSERT_EQ(ui->messages.size(), 1);
    EXPECT_EQ(frmProgram::loaded(), e) << "No keeps the window";
    ui->messageAnswers = {1};
    CloseBox(e);
    QApplication::processEvents();
    EXPECT_EQ(frmProgram::loaded(), nullptr);

    // With the warning off the window closes without a question.
    sub_RegistrySaveSetting(QStringLiteral("MessageSettingsChanged"), QStringLiteral("0"));
    e = Open(kSourceNewProgram);
    ASSERT_NE(e, nullptr);
    editorChanges().intProgramChanged[1] = kTrue;
    e->cmdCancel->click();
    QApplication::processEvents();
    EXPECT_EQ(frmProgram::loaded(), nullptr);
    // The recorded messages add up over the whole test: one for No and one for Yes. A count that
    // is still 2 means the last closing asked nothing.
    EXPECT_EQ(ui->messages.size(), 2) << "no third question";

}

TEST_F(ProgramEditor, AStationProgramOpensFromTheDialogAndClosingSelectsTheActiveProgram)
{
    const int16_t slot = Station();
    // Program 3 gets the name, while program 1 is the active one. The two numbers differ on
    // purpose, so the command sent on closing can be told from one that names the edited program.
    TransferTest::Station(slot)->setParameter(3, "PNAM", "Rivet");
    TransferTest::Station(slot)->setParameter("PRNR", "1");
    frmParameterize* p = OpenStation(slot);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->labActiveProgramNo->text(), QStringLiteral("1"));
    p->cmdProgram[3]->click();
    frmProgram* e = frmProgram::loaded();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->windowTitle(), QStringLiteral("Program 3 'Rivet' from Station Press 1 ..."));
    EXPECT_EQ(e->txtProgram->text(), QStringLiteral("Rivet"));
    EXPECT_EQ(Panel(e, 1), QStringLiteral("Not changed.   "));
    EXPECT_EQ(Panel(e, 2), QStringLiteral("Station Press 1 * TARVENTIS 4720-SN 20240001 * ")
                               + deviceList().slot(slot).strVersion + QStringLiteral(" "));
    EXPECT_EQ(Panel(e, 3), QStringLiteral("Online   "));
    // This program was read from the simulated station, so the expected positions are derived from
    // the model by the same index functions instead of being written as fixed numbers.
    EXPECT_EQ(e->cboFtyp->currentIndex(), ProgramFtypIndex(programModel().Windows[0].FTYP));
    EXPECT_EQ(e->cboFilX->currentIndex(), ProgramFilterIndex(programModel().FILX));
    EXPECT_TRUE(e->cmdCurveMeas->isEnabled());
    EXPECT_TRUE(e->cmdTeachXDown->isEnabled());
    for (QPushButton* b : p->cmdProgram)
        EXPECT_FALSE(b->isEnabled());

    // Opening and reading have already sent commands. Remembering the count lets the check look
    // only at what closing adds.
    const qsizetype before = Commands(slot).size();
    e->cmdCancel->click();
    QApplication::processEvents();
    EXPECT_EQ(frmProgram::loaded(), nullptr);
    const QStringList sent = Commands(slot).mid(before);
    // Exactly one selection command is expected, and it names program 1, the active one, not the
    // edited program 3.
    EXPECT_EQ(Starting(sent, QStringLiteral("PRNR!")), QStringList{QStringLiteral("PRNR! 1")});
    for (QPushButton* b : p->cmdProgram)
        EXPECT_TRUE(b->isEnabled());
}

TEST_F(ProgramEditor, TheInstrumentSettingsDialogStaysWhileItsProgramEditorIsOpen)
{
    // The dialog owns the editor: its close box would end the editor with it, under the editor's
    // handlers and past its question about unsent changes. It stays until the editor has closed.
    const int16_t slot = Station();
    frmParameterize* p = OpenStation(slot);
    ASSERT_NE(p, nullptr);
    // QPointer becomes null when its object is destroyed, so the test can ask whether the window
    // still exists without touching freed memory.
    const QPointer<frmParameterize> dialog(p);
    p->cmdProgram[1]->click();
    const QPointer<frmProgram> editor(frmProgram::loaded());
    ASSERT_TRUE(editor);
    CloseBox(p);
    // Processing events does not reliably carry out a deleteLater, so the deferred deletions are
    // delivered explicitly. Had the close box scheduled the dialog for deletion, both pointers
    // would be null in the next checks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog) << "the dialog stays";
    EXPECT_TRUE(editor) << "and so does its editor";
    editor->cmdCancel->click();
    // The deletion of the editor may come some time after the click. The dialog may only be closed
    // once the editor is really gone, otherwise it would refuse again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.isNull(); }, 5000));
    // Without the editor the close box ends the dialog.
    CloseBox(p);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, 5000));
}

TEST_F(ProgramEditor, EveryTextIsWholeInEveryLanguage)
{
    for (int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        // Both settings are tried because the designer button takes room from its neighbour and so
        // changes which texts fit.
        for (uint8_t designer : {uint8_t(0), uint8_t(1)}) {
            intTextOffset() = offset;
            appSettings().bytDesigner = designer;
            FileDefaults();
            programModel().CLIN = 1;
            programModel().FRBD = 1;
            programModel().HKRV = 1;
            programModel().TREN = 1;
            programModel().MRED = 20;
            // The current firmware together with CLIN, FRBD, HKRV and TREN brings up pages and
            // texts that would otherwise stay hidden and escape the check.
            frmProgram* e = Open(OfflineSlot(QStringLiteral("201203")));
            ASSERT_NE(e, nullptr);
            // As the reader does after the fill: the pages show their formats and units.
            fkt_ProgramSetDialogControlFormat();
            // Takes the larger of the two hints in each direction. That is the natural size of the
            // window, without spare room that could hide a text that is too long.
            e->resize(e->sizeHint().expandedTo(e->minimumSizeHint()));
            const QString language = LanguageSuffix(offset);
            for (int page = 0; page < 6; ++page) {
                e->SSTab1->setCurrentIndex(page);
                QApplication::processEvents();
                // Page 3 holds the inner tab, so its four pages are visited one at a time. The
                // check covers what is shown, and events are processed after each change so that
                // the layout is finished.
                if (page == 3) {
                    for (int inner = 0; inner < 4; ++inner) {
                        e->SSTab2->setCurrentIndex(inner);
                        QApplication::processEvents();
                        EXPECT_EQ(CutOffTexts(e), QStringList()) << language.toStdString() << " e" << inner;
                        // The pictures are written for one designer setting only, since the file
                        // name holds the page and the language but not that setting.
                        if (designer == 0)
                            DumpWindow(e, QStringLiteral("editor_e%1_%2").arg(inner).arg(language));
                    }
                    continue;
                }
                EXPECT_EQ(CutOffTexts(e), QStringList()) << language.toStdString() << " p" << page;
                if (designer == 0)
                    DumpWindow(e, QStringLiteral("editor_p%1_%2").arg(page).arg(language));
            }
            delete e;
        }
    }
}

TEST_F(ProgramEditor, EveryPageReadsWholeInEveryLanguageWithTheLongestValues)
{
    for (int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        intTextOffset() = offset;
        appSettings().bytDesigner = 0;
        FileDefaults();
        ProgramModel& m = programModel();
        m.CLIN = 1;
        m.FRBD = 1;
        m.HKRV = 1;
        m.TREN = 1;
        m.PNAM = QStringLiteral("WELLENDICHTM");  // the most characters a program name has
        // Limits with a sign and five digits need the most room in the zoom fields. They are
        // placed in the model, so they also run through the normal fill.
        m.SCAL1 = -10000.0F;
        m.SCAL2 = 10000.0F;
        m.SCAL3 = -10000.0F;
        m.SCAL4 = 10000.0F;
        frmProgram* e = Open(OfflineSlot(QStringLiteral("201203")));
        ASSERT_NE(e, nullptr);
        fkt_ProgramSetDialogControlFormat();
        // Every field at the widest value it may hold: the instrument's range, each upper value above
        // its lower one, the sample rate up to 1000, the strain gauge's rating not below 0.
        const double top = 99999.0;
        // Two fields have ranges of their own, the upper values added below start at 0. An upper
        // field filled with a negative number could fall below its lower partner and be refused
        // instead of shown.
        QList<FieldRange> ranges{{QStringLiteral("txtYdmsRating"), 0.0, top}, {QStringLiteral("txtRast"), 0.0, 1000.0}};
        for (const char* upper : {"txtSkaxHigh", "txtSkayHigh", "txtKalxHigh", "txtKalyHigh", "txtZoomXMax", "txtZoomYMax",
                                  "txtFgrzXMax", "txtFgrzYMax", "txtHkXmax", "txtRbdGrenzeMax", "txtRbdGrenzeWarnMax",
                                  "txtBpdGrenzeMax", "txtBpdGrenzeWarnMax", "txtStop"})
            ranges.append({QString::fromLatin1(upper), 0.0, top});
        FillWidestValues(e, ranges);
        QApplication::processEvents();
        for (int page = 0; page < e->SSTab1->count(); ++page) {
            // Pages the editor has hidden are skipped, since the user never sees their layout.
            if (!e->SSTab1->isTabVisible(page))
                continue;
            e->SSTab1->setCurrentIndex(page);
            // An ordinary page counts as one inner page, so the same loop body serves it and the
            // evaluation page with its inner tab.
            const int inner = page == 3 ? e->SSTab2->count() : 1;
            for (int i = 0; i < inner; ++i) {
                if (page == 3) {
                    if (!e->SSTab2->isTabVisible(i))
                        continue;
                    e->SSTab2->setCurrentIndex(i);
                }
                QApplication::processEvents();
                // The name contains the page, and the evaluation pages have a different stem, so a
                // finding can be traced to the place where it occurred.
                EXPECT_LAYOUT_CLEAN(AuditLayoutAtBothSizes(
                    e, page == 3 ? QStringLiteral("frmProgram_eval%1").arg(i) : QStringLiteral("frmProgram_page%1").arg(page)));
            }
        }
        delete e;
    }
    // The text offset is shared by the whole process. It is put back to English, the language in
    // which most expected texts of these tests are written.
    intTextOffset() = kTextOffsetEnglish;
}

TEST_F(ProgramEditor, GermanEvaluationCaptionsAndTheDesignerButton)
{
    intTextOffset() = kTextOffsetGerman;
    appSettings().bytDesigner = 0;
    FileDefaults();
    programModel().CLIN = 1;
    programModel().FRBD = 1;
    frmProgram* e = Open(kSourceFile);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->chkM[3]->text(), QStringLiteral("Messmenü 3 (Fensterstatistik)"));
    EXPECT_FALSE(Shown(e->cmdDesigner));
    // Sizes are given in twips, 1440 to the inch. Without the designer button the print button
    // takes the full 3135.
    EXPECT_EQ(e->cmdPrintCurveArray->width(), TwipsToPixels(3135));
    e->SSTab1->setCurrentIndex(3);
    e->SSTab2->setCurrentIndex(2);
    // With the clinch page too, every caption is whole, whichever page is chosen.
    EXPECT_EQ(e->SSTab2->tabText(0), QStringLiteral("Messkurven"));
    EXPECT_EQ(e->SSTab2->tabText(1), QStringLiteral("Fenster"));
    EXPECT_EQ(e->SSTab2->tabText(2), QStringLiteral("Hüllkurve"));
    EXPECT_EQ(e->SSTab2->tabText(3), QStringLiteral("RBD / BPD"));
    // isVisibleTo asks whether the button would be seen if the editor itself were shown, and so
    // covers the page holding it too. The button is offered on the evaluation page and gone on
    // page 5.
    EXPECT_TRUE(e->cmdTipp->isVisibleTo(e));
    e->SSTab2->setCurrentIndex(3);
    EXPECT_EQ(e->SSTab2->tabText(3), QStringLiteral("RBD / BPD"));
    EXPECT_EQ(e->SSTab2->tabText(2), QStringLiteral("Hüllkurve"));
    // Of all findings only those about tab captions count here, so other remarks of the audit do
    // not fail this test.
    EXPECT_TRUE(AuditLayout(e, QStringLiteral("frmProgram")).filter(QStringLiteral("tab ")).isEmpty());
    e->SSTab1->setCurrentIndex(5);
    EXPECT_FALSE(e->cmdTipp->isVisibleTo(e));
    delete e;

    appSettings().bytDesigner = 1;
    programModel().CLIN = 0;
    e = Open(kSourceFile);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(Shown(e->cmdDesigner));
    // The designer button needs 975 twips beside the print button: 2055 and 975 make 3030, which
    // stays within the 3135 of the undivided width. A longer text may widen the print button, but
    // not beyond that full width.
    EXPECT_GE(e->cmdPrintCurveArray->width(), TwipsToPixels(2055)) << "wider only where the text needs it";
    EXPECT_LE(e->cmdPrintCurveArray->width(), TwipsToPixels(3135));
    EXPECT_EQ(e->cmdDesigner->width(), TwipsToPixels(975));
    e->SSTab2->setCurrentIndex(2);
    EXPECT_EQ(e->SSTab2->tabText(0), QStringLiteral("Messkurven")) << "without the clinch page every caption is whole";
}

// Calls the text functions directly, without an editor. They take the number and name from the
// model, so only these two fields are set.
TEST_F(ProgramEditor, CaptionsForEverySource)
{
    ProgramModel& m = programModel();
    m.bytProgramNo = 3;
    m.PNAM = QStringLiteral("Press 1");
    EXPECT_EQ(ProgramCaptionText(kSourceNewProgram, -5, QString()), QStringLiteral("New Program 3 'Press 1' ..."));
    EXPECT_EQ(ProgramCaptionText(kSourceFile, -4, QString()), QStringLiteral("Program 3 'Press 1' from File ..."));
    // For this combination no new caption is formed, and the text passed as third argument comes
    // back as it is.
    EXPECT_EQ(ProgramCaptionText(0, -1, QStringLiteral("old")), QStringLiteral("old"));
    // The window index counts from 0 and the text from 1, so index 2 becomes "Window 3". The
    // letter in brackets stands for the type; a type that is unknown or empty gives no brackets at
    // all.
    EXPECT_EQ(ProgramWindowTabCaption(2, QStringLiteral("ONLINE")), QStringLiteral("Window 3 (O)"));
    EXPECT_EQ(ProgramWindowTabCaption(0, QStringLiteral("STRANGE")), QStringLiteral("Window 1"));
    EXPECT_EQ(ProgramWindowTabCaption(0, QString()), QStringLiteral("Window 1"));
}

}  // namespace

namespace {

TEST_F(ProgramEditor, TheWindowPageFollowsTheTypeAndTheStoredSides)
{
    FileDefaults();
    programModel().Windows[0].FTYP = QStringLiteral("BLOCK");
    programModel().Windows[0].FEIN = QStringLiteral("OBEN");
    // A side is stored here although a block window has no exit. The fill has to ignore it and
    // show position 4, locked.
    programModel().Windows[0].FAUS = QStringLiteral("SEITE");
    programModel().Windows[0].FGRZ1 = 1.5F;
    frmProgram* e = Open(kSourceFile);
    ASSERT_NE(e, nullptr);
    // Window 1 is a block window: the entry side as stored, the exit "Don't Care" and locked.
    EXPECT_EQ(e->cboFtyp->currentIndex(), 2);
    EXPECT_EQ(e->cboFein->currentIndex(), 2);
    EXPECT_TRUE(e->cboFein->isEnabled());
    EXPECT_EQ(e->cboFaus->currentIndex(), 4);
    EXPECT_FALSE(e->cboFaus->isEnabled());
    EXPECT_DOUBLE_EQ(e->txtFgrzXMin->Value(), 1.5);
    EXPECT_TRUE(e->txtFgrzXMin->isEnabled());

    // By type: entry and exit positions and whether they are enabled.
    struct Case {
        int type, fein, faus;
        bool feinOn, fausOn;
    };
    // Type 1 leaves both sides as chosen and enabled. Types 0 and 3 put the entry at 0 and the
    // exit at 1 and lock both lists.
    for (const Case& c : {Case{0, 0, 1, false, false}, Case{1, 3, 3, true, true}, Case{3, 0, 1, false, false}}) {
        // Both lists start at 3 in every round, so a position that the call has forced can be told
        // from one it has left alone.
        e->cboFein->setCurrentIndex(3);
        e->cboFaus->setCurrentIndex(3);
        e->cboFtyp->setCurrentIndex(c.type);
        fkt_ProgramEnableCtrlFeinFausFromCtrlFtyp();
        EXPECT_EQ(e->cboFein->currentIndex(), c.fein) << c.type;
        EXPECT_EQ(e->cboFaus->currentIndex(), c.faus) << c.type;
        EXPECT_EQ(e->cboFein->isEnabled(), c.feinOn) << c.type;
        EXPECT_EQ(e->cboFaus->isEnabled(), c.fausOn) << c.type;
    }
    // Off resets the page; an unknown exit side shows "Right", an unknown entry side "Left".
    fkt_ProgramSetWindowCtrlsActive(1);
    // The X minimum was 1.5 from the stored program. Finding 0 here shows that switching off
    // clears the fields and does not merely lock them.
    EXPECT_EQ(e->cboFtyp->currentIndex(), 0);
    EXPECT_DOUBLE_EQ(e->txtFgrzXMin->Value(), 0.0);
    EXPECT_FALSE(e->txtFgrzYMax->isEnabled());
    // Index 2 is the third window, which the fill call below addresses as number 3.
    programModel().Windows[2].FEIN = QString();
    programModel().Windows[2].FAUS = QStringLiteral("NIRGENDS");
    programModel().Windows[2].FTYP = QStringLiteral("STRANGE");
    // The list is moved away from 0 first. Otherwise an unknown type that reset the list to "off"
    // could not be told from one that leaves it unchanged.
    e->cboFtyp->setCurrentIndex(1);
    fkt_ProgramSetWindowFormFromVariables(3, 6);
    EXPECT_EQ(e->cboFtyp->currentIndex(), 1) << "an unknown type leaves the list";
    EXPECT_EQ(e->cboFein->currentIndex(), 0);
    EXPECT_EQ(e->cboFaus->currentIndex(), 1);
}

TEST_F(ProgramEditor, TheWindowsPageHighlightsTheSelectedWindowAndEndsTheNewEnvelopeRequest)
{
    FileDefaults();
    // All three windows are switched on, so each has a drawing whose colour and state can be
    // compared.
    for (ProgramWindowSettings& w : programModel().Windows)
        w.FTYP = QStringLiteral("DURCH");
    frmProgram* e = Open(kSourceFile);
    ASSERT_NE(e, nullptr);
    const int32_t colour = appSettings().lngWindowColor1;
    e->SSTab1->setCurrentIndex(3);
    e->bolNewEnvelopeButton = kTrue;
    e->SSTab2->setCurrentIndex(0);
    EXPECT_EQ(e->bolNewEnvelopeButton, kTrue) << "the curve page keeps the request";
    // The window is selected before the page is shown, so the highlight must come from entering
    // the page and must go to window 2, not to the first one.
    e->tabWindow->setCurrentIndex(1);
    e->SSTab2->setCurrentIndex(1);
    EXPECT_EQ(e->bolNewEnvelopeButton, 0);
    EXPECT_EQ(e->graph->TrackMode(), 9);
    // Only the selected window is red-valued at 0xFF0000 and enabled for dragging by the graph;
    // the other two keep the colour from the settings.
    for (int i = 1; i <= 3; ++i) {
        const CWAnnotation& a = e->graph->Annotations().Item(i);
        EXPECT_EQ(a.Shape().LineColor(), i == 2 ? 0xFF0000 : colour) << i;
        EXPECT_EQ(a.Enabled(), i == 2) << i;
    }
    // Moving on to the envelope page takes the highlight back: the track mode goes from 9 to 3,
    // window 2 is disabled and its caption has the set colour again.
    e->SSTab2->setCurrentIndex(2);
    EXPECT_EQ(e->graph->TrackMode(), 3);
    EXPECT_FALSE(e->graph->Annotations().Item(2).Enabled());
    EXPECT_EQ(e->graph->Annotations().Item(2).Caption().Color(), colour);
}

}  // namespace

TEST_F(ProgramEditor, QuitClickedWhileTheEditorComesToTheFrontEndsItAndNothingOfItIsTouchedAgain)
{
    // The editor lets pending events run when it becomes the active window; a click on its Quit that
    // waits among them ends the editor there, on every page of the evaluation tab.
    for (const int page : {0, 1, 2, 3}) {
        // Adds the page to every failure message of this round, since all four rounds run through
        // the same checks.
        SCOPED_TRACE(page);
        FileDefaults();
        frmProgram* e = Open(kSourceFile);
        ASSERT_NE(e, nullptr);
        e->SSTab1->setCurrentIndex(3);
        e->SSTab2->setCurrentIndex(page);
        e->activateWindow();
        // The real activation must be over before the click is queued. Otherwise the click could
        // be consumed there and not in the activation that the test sends itself.
        ASSERT_TRUE(QTest::qWaitForWindowActive(e));
        const QPointer<frmProgram> editor(e);
        // The question about unsent changes, where one comes, is answered "Yes".
        ui->messageAnswers = {1};
        // A timer of 0 fires only when events are processed next, so the click waits until the
        // activation handler lets pending events run. The button is the context object, so the
        // call is dropped if the button is destroyed first.
        QTimer::singleShot(0, e->cmdCancel, &QPushButton::click);
        // The graph's X range as nothing of the editor's own would set it: a handler that went on in
        // the closed editor would draw its curves anew.
        QPointer<CWGraph> graph(e->graph);
        graph->Axes().Item(1).setMaximum(12345.0);
        QEvent activation(QEvent::ActivationChange);
        // sendEvent calls the handlers directly and returns when they are done, so everything they
        // did after the click has already happened when the checks begin.
        QApplication::sendEvent(e, &activation);
        if (graph) {
            EXPECT_EQ(graph->Axes().Item(1).Maximum(), 12345.0) << "the closed editor's graph was drawn anew";
        }
        // Either state is correct at this point: the editor may be gone already, or closed and
        // waiting for its deletion, which the next check waits for.
        EXPECT_TRUE(editor.isNull() || !editor->isVisible()) << "Quit closed the editor";
        EXPECT_TRUE(QTest::qWaitFor([&] { return editor.isNull(); }, 5000)) << "and it is deleted";
        EXPECT_EQ(frmProgram::loaded(), nullptr);
        // The text after the stream operator is evaluated only when the check fails, and then the
        // list has a first entry.
        EXPECT_TRUE(ui->boxes.isEmpty()) << ui->boxes.first().text.toStdString();
    }
}

TEST_F(ProgramEditor, QuitClickedAtMachineSpeedWhileTheSettingsDialogComesToTheFrontClosesTheEditor)
{
    // The press on Quit lands, the window system then hands the keyboard to the instrument settings
    // dialog (and, in the second case, back to the editor), and the release follows on Quit: a click,
    // with no time between its events.
    const int16_t slot = Station();
    frmParameterize* p = OpenStation(slot);
    ASSERT_NE(p, nullptr);
    for (const bool editorBackInFront : {false, true}) {
        SCOPED_TRACE(editorBackInFront);
        p->cmdProgram[1]->click();
        const QPointer<frmProgram> editor(frmProgram::loaded());
        ASSERT_TRUE(editor);
        // The editor must be in front before the keyboard is moved away, or the change of the
        // active window that the test wants to provoke would not take place.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == editor; }, 5000));
        QWindow* window = editor->windowHandle();
        // The events go to the native window and not to the button, so they take the normal path
        // through Qt and need the centre of the button in window coordinates.
        const QPoint quit = editor->cmdCancel->mapTo(editor.data(), editor->cmdCancel->rect().center());
        p->activateWindow();
        QTest::mousePress(window, Qt::LeftButton, {}, quit);
        if (editorBackInFront)
            editor->activateWindow();
        QCoreApplication::processEvents();
        // Confirms that the intended window really is active between press and release. Without it
        // the test could pass although no change of activation happened.
        ASSERT_EQ(QApplication::activeWindow(), editorBackInFront ? static_cast<QWidget*>(editor.data()) : p);
        QTest::mouseRelease(window, Qt::LeftButton, {}, quit);
        EXPECT_TRUE(QTest::qWaitFor([&] { return editor.isNull(); }, 5000)) << "the click on Quit closed the editor";
        EXPECT_EQ(frmProgram::loaded(), nullptr);
        // Reached only when the click had no effect. The editor is then closed here, so the second
        // round starts with the program buttons released.
        if (editor) {
            editor->cmdCancel->click();
            ASSERT_TRUE(QTest::qWaitFor([&] { return editor.isNull(); }, 5000));
        }
    }
    EXPECT_TRUE(ui->boxes.isEmpty());
}

TEST_F(ProgramEditor, LettersTypedIntoANumberFieldAreRefusedWithWordsNamingTheField)
{
    // The channel page's fields and one of each other page: letters are put back with a box that
    // names the field and says that the previous value comes back, however the field is left; the
    // field keeps the keyboard.
    FileDefaults();
    frmProgram* e = Open(kSourceFile);
    ASSERT_NE(e, nullptr);
    e->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == e; }, 5000));
    enum class Leave { Tab, Return, Click };
    // Each row names the field, the outer page it lies on and the wording expected in the box. The
    // pointers come from the open editor, so the table is built after it and used only while it
    // exists.
    const struct {
        CWNumEdit* field;
        int page;
        const char* name;
    } fields[] = {
        {e->txtSkaxHigh, 0, "Upper Scale Value Channel X"},
        {e->txtSkayHigh, 0, "Upper Scale Value Channel Y"},
        {e->txtYdmsRating, 0, "Sensitivity Channel Y"},
        {e->txtKalxLow, 0, "Lower Calibration Value Channel X"},
        {e->txtTrgp, 1, "Trigger"},
        {e->txtSchaValue, 4, "Value Switch Point S1"},
    };
    for (const auto& f : fields) {
        for (const Leave leave : {Leave::Tab, Leave::Return, Leave::Click}) {
            SCOPED_TRACE(std::string(f.name) + " " + std::to_string(static_cast<int>(leave)));
            // The page has to be in front, because a field on a hidden page cannot take the
            // keyboard focus.
            e->SSTab1->setCurrentIndex(f.page);
            ASSERT_TRUE(f.field->isVisible());
            const double value = f.field->Value();
            // Text and number are remembered separately: the refusal must restore the formatted
            // text as well as the value behind it.
            const QString shown = f.field->Text();
            f.field->lineEdit()->setFocus();
            ASSERT_TRUE(QTest::qWaitFor([&] { return f.field->lineEdit()->hasFocus(); }, 5000));
            // Emptied before each attempt, so the one box expected afterwards belongs to this
            // attempt.
            ui->boxes.clear();
            f.field->lineEdit()->setText(QStringLiteral("abc"));
            if (leave == Leave::Tab) {
                QTest::keyClick(f.field->lineEdit(), Qt::Key_Tab);
            } else if (leave == Leave::Return) {
                QTest::keyClick(f.field->lineEdit(), Qt::Key_Return);
            } else {
                // The click needs a visible target other than the tested field. On the channel
                // page that is one of the two upper scale fields; for the trigger on page 1
                // neither is visible, so the program name serves instead.
                QLineEdit* other = (f.field == e->txtSkaxHigh ? e->txtSkayHigh : e->txtSkaxHigh)->lineEdit();
                if (!other->isVisible())
                    other = e->txtProgram;
                QTest::mouseClick(other, Qt::LeftButton);
            }
            QCoreApplication::processEvents();
            ASSERT_EQ(ui->boxes.size(), 1) << "the refusal is said";
            const RecordingUiServices::Box box = ui->boxes.first();
            EXPECT_TRUE(box.text.contains(QLatin1String(f.name))) << box.text.toStdString();
            // The sentence about the previous value is fetched from the text table and trimmed, so
            // the check follows the wording there.
            EXPECT_TRUE(box.text.contains(fkt_SystemGetText(7311).trimmed())) << box.text.toStdString();
            EXPECT_TRUE(box.caption.contains(QLatin1String(f.name))) << box.caption.toStdString();
            EXPECT_EQ(f.field->Text(), shown) << "the previous value is back";
            EXPECT_EQ(f.field->Value(), value);
            EXPECT_TRUE(f.field->lineEdit()->hasFocus()) << "the field keeps the keyboard";
        }
    }
}
