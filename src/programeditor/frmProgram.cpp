/*
 * Builds the program editor's window, fills it for the program being edited and takes it down
 * again. The constructor creates the controls, then connects the handlers, then loads: texts
 * first, then the hiding of pages and fields that the firmware, the instrument or the program does
 * not offer. Later activations refresh the display and resume a waiting new envelope. Quit, the
 * close box and program code end in formUnload, which runs once, guarded by m_unloading, and
 * returns the instrument and the shared state to the settings dialog. Many steps let pending
 * events run, so the code checks afterwards whether the window still exists.
 */
#include "programeditor/frmProgram.h"

#include "curveview/modCurveWindows.h"
#include "evaleditor/modChannelTeach.h"
#include "evaleditor/modChannelTeachUi.h"
#include "evaluation/modHkState.h"
#include "graph/CWGraph.h"
#include "graph/CWNumEdit.h"
#include "graph/CWSlide.h"
#include "link/CommContext.h"
#include "link/modSerialCommand.h"
#include "curveview/modDataGraph.h"
#include "curveview/modHkDisplay.h"
#include "curveview/modMeasureGraph.h"
#include "curveview/modMeasureOverlays.h"
#include "curveview/modProgramGraphWindows.h"
#include "curveview/modProgramStatusBar.h"
#include "devices/modSpecialVersion.h"
#include "paramxfer/frmParameterize.h"
#include "paramxfer/modParameterize.h"
#include "paramxfer/modProgramRead.h"
#include "programeditor/modProgram.h"
#include "programeditor/modProgramTransmit.h"
#include "paramxfer/modProgramFile.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/CurveList.h"
#include "records/DeviceSlot.h"
#include "records/ProgramModel.h"
#include "toolbox/modWindowUse.h"
#include "toolbox/AppPaths.h"
#include "toolbox/EditorChanges.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modEventPasses.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modMessage.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"
#include "toolbox/modUserForms.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tormelle {

namespace {


/// Firmware from which the editor offers a setting.
constexpr int32_t kFirmwareBzugFinalForce = 200206;
// Below this the sensor test page and the inversion rows of both channels are hidden.
constexpr int32_t kFirmwareSensorTest = 200208;
// Below this chkM[6] is hidden.
constexpr int32_t kFirmwareWindowEntryExitMenu = 200303;
// Below this the data reduction frame is hidden.
constexpr int32_t kFirmwareDataReduction = 200402;
// Below this the clinch thickness page is hidden and the third start mode is removed.
constexpr int32_t kFirmwareRbdBpd = 200502;

/// Pages of SSTab1 and SSTab2.
enum Sstab1Page { kPageChannels = 0, kPageMeasuringMode = 1, kPageSensorTest = 2, kPageEvaluation = 3,
                  kPageSwitchPoints = 4, kPagePresentation = 5 };
// These values also index the tabs array in buildEvaluationPage, so their order must match the
// order in which the pages are added there.
enum Sstab2Page { kPageCurves = 0, kPageWindows = 1, kPageEnvelope = 2, kPageRbd = 3 };

/// Help contexts of the SSTab1 pages.
constexpr int32_t kHelpContexts[6] = {1710, 1720, 1730, 1740, 1750, 1780};

/// Feature numbers that hide a page of an instrument's program, in the order they are tested.
struct FeaturePage {
    // Passed to fkt_ToolsCheckValidity for the current instrument; the answer kTrue hides the
    // page.
    int16_t feature;
    int tabs;  ///< 1 SSTab1, 2 SSTab2
    // Page index inside the tab widget that tabs selects.
    int page;
};
// For example, {19, 1 or 2, page} with the values 19, 2, 1 hides the windows page of SSTab2, and
// 20, 1, 4 hides the switch points of SSTab1. The evaluation page and the measured curves page
// have no entry here.
constexpr FeaturePage kFeaturePages[] = {{16, 1, 0}, {17, 1, 1}, {18, 1, 2}, {19, 2, 1},
                                         {20, 1, 4}, {21, 1, 5}, {22, 2, 2}};

/// Widths of the curve-array print and designer buttons, in twips.
constexpr double kPrintWidthAlone = 3135;
// With the designer button beside it the print button gives up width: 2055 + 975 = 3030 twips,
// which leaves 105 of the 3135 for the gap between the two.
constexpr double kPrintWidthWithDesigner = 2055;
constexpr double kDesignerWidth = 975;

// The one registered editor. Being a QPointer it turns null by itself when the window is deleted,
// so a lookup cannot return a dead window.
QPointer<frmProgram> g_editor;


// Creates a control as a child of its parent, which owns and deletes it, and gives it the member's
// name as object name, so that it can be found by that name.
template <typename C>
C* Make(QWidget* parent, const char* name)
{
    C* control = new C(parent);
    control->setObjectName(QLatin1String(name));
    return control;
}

/// A label with a colon-free caption that sizes to its text.
QLabel* MakeLabel(QWidget* parent, const char* name) { return Make<QLabel>(parent, name); }

/// A numeric field at least as wide as designed (1215 twips) and as its widest number needs.
class EditorNumber : public CWNumEdit {
public:
    using CWNumEdit::CWNumEdit;
    // expandedTo takes the larger value of each dimension, so the height 0 leaves the base class's
    // height unchanged and just the width gets a lower limit.
    QSize minimumSizeHint() const override
    {
        return CWNumEdit::minimumSizeHint().expandedTo(QSize(TwipsToPixels(1215), 0));
    }
};

// Callers hold the field as a CWNumEdit; the wider minimum still applies because minimumSizeHint
// is virtual.
CWNumEdit* MakeNumber(QWidget* parent, const char* name)
{
    return Make<EditorNumber>(parent, name);
}

// Filling an empty list makes Qt select entry 0; a list created without entries has index -1 until
// something is added to it.
QComboBox* MakeList(QWidget* parent, const char* name, std::initializer_list<const char*> entries = {})
{
    auto* list = Make<QComboBox>(parent, name);
    // Lets the list grow when the translated entries that come later are wider than the ones given
    // here.
    list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (const char* e : entries)
        list->addItem(QString::fromUtf8(e));
    return list;
}

/// Replaces the entries of a list (the design-time entries stand only for their number).
void SetEntries(QComboBox* list, const QStringList& entries)
{
    // Read before clear(), which resets the index to -1.
    const int current = list->currentIndex();
    // Handlers are already connected when the texts are loaded. The blocker keeps the clearing and
    // refilling of the list from reaching them as a change of selection.
    const QSignalBlocker block(list);
    list->clear();
    list->addItems(entries);
    // Adding entries to the emptied list selects entry 0, so the old index has to be set again. An
    // index the new list does not have becomes -1: with 3 entries, an old index of 4 selects
    // nothing.
    list->setCurrentIndex(current < list->count() ? current : -1);
}

// Looks up the texts in the order of the numbers; that order becomes the order of list entries or
// column titles, and so fixes their indexes.
QStringList Texts(std::initializer_list<int> numbers)
{
    QStringList out;
    for (int n : numbers)
        out.append(T(n));
    return out;
}

/// The text followed by a colon.
QString Colon(int number) { return T(number) + QLatin1Char(':'); }

/// Whether the edited program's instrument has at least that firmware (always for new and file programs).
bool Firmware(int32_t threshold)
{
    // Neither source has an instrument whose firmware could limit the settings, so they are all
    // offered.
    if (programModel().intSource == kSourceNewProgram || programModel().intSource == kSourceFile)
        return true;
    // Asks about the instrument that is current at the moment of the call, not about one
    // remembered when the window opened.
    return fkt_ToolsIsDeviceVersionValid(threshold, commContext().intCurrentDevice) == kTrue;
}

/// The designed width of a button in twips; a language whose text needs more widens it to its text.
void SetButtonWidth(QPushButton* button, double twips)
{
    // Takes the frame once for the left side and once for the right.
    const int frame = 2 * button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
    // The text width is measured in the button's own font, so the caption must be set before this
    // function is called.
    const int need = button->fontMetrics().horizontalAdvance(button->text())
        + button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) + frame;
    // For example, a text that needs 80 pixels in a button designed for 65 gives 80; a text that
    // needs 40 leaves it at 65.
    button->setFixedWidth(std::max(TwipsToPixels(twips), need));
}

// The constructor installs the grid as the layout of the parent. A widget can have just one
// layout, so call this once for a widget and reach the grid later through layout().
QGridLayout* Grid(QWidget* parent)
{
    auto* grid = new QGridLayout(parent);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    return grid;
}

}  // namespace

// Gives null when no editor was opened or the last one has been deleted.
frmProgram* frmProgram::loaded() { return g_editor.data(); }

// Hands the window out as its base class, so that the procedures need not know frmProgram.
ProgramEditorControls* loadedProgramEditor() { return frmProgram::loaded(); }

// Replaces an editor that is still open without asking about its unsaved changes, since
// unloadWindow puts no question. The returned reference is good until the window closes, because
// closing deletes it.
ProgramEditorControls& openProgramEditor()
{
    if (frmProgram* old = frmProgram::loaded())
        old->unloadWindow();
    // The constructor has built and filled the window when it returns, so the first showing
    // already has its texts and its hidden pages.
    auto* f = new frmProgram(frmParameterize::instance());
    f->show();
    f->raise();
    // The activation reaches changeEvent, which runs formActivate for the caption and the display.
    f->activateWindow();
    return *f;
}

// The order of the steps matters: registering a window for curves needs the zoom fields,
// connecting needs the controls, and loading relies on the connected handlers for page changes it
// causes.
frmProgram::frmProgram(QWidget* owner) : ProgramEditorControls(owner, Qt::Window)
{
    setObjectName(QStringLiteral("frmProgram"));
    // An accepted close deletes the window; no caller deletes it.
    setAttribute(Qt::WA_DeleteOnClose);
    // Registered before formLoad, so that procedures called during loading which ask for the open
    // editor already get this window.
    g_editor = this;
    buildControls();
    sub_CurveWindowOpened(this, CurveWindowKind::Program, {txtZoomXMin, txtZoomXMax, txtZoomYMin, txtZoomYMax});
    // Connected after building, so the initial states set there, such as the checked automatic
    // zoom, start no handler.
    connectHandlers();
    formLoad();
}

// Runs also when the owner is deleted and takes this window with it, a path on which closeEvent is
// not called.
frmProgram::~frmProgram()
{
    // Closing deletes the window later, when a newer editor may already be registered. That
    // registration must stay, so the pointer is cleared just when it still names this window.
    if (g_editor == this)
        g_editor = nullptr;
    // Terminate: the instrument settings dialog owns the message boxes again.
    frmParameterize* owner = frmParameterize::instance();
    AppState& app = appState();
    app.lngOwnerHwnd = owner ? WindowHandle(owner) : 0;
    app.bytActiveFormId = kFormIdParameterize;
}

// ---- Controls ------------------------------------------------------------------------------------

void frmProgram::buildControls()
{
    // Creates the controls from top to bottom: the pages, the row of name and buttons, the status
    // bar. The captions that depend on the language are left empty here and come with
    // subProgramLoadAllFormResStrings.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 0);
    SSTab1 = Make<QTabWidget>(this, "SSTab1");
    outer->addWidget(SSTab1, 1);
    const char* const pageNames[] = {"SSTab1_0", "SSTab1_1", "SSTab1_2", "SSTab1_3", "SSTab1_4", "SSTab1_5"};
    // Filled in the order of the Sstab1Page values, so a page number is at once the index here and
    // the index in SSTab1.
    QWidget* pages[6];
    for (int i = 0; i < 6; ++i) {
        pages[i] = new QWidget;
        pages[i]->setObjectName(QLatin1String(pageNames[i]));
        // A page that needs more room than the screen has scrolls; the buttons below stay in view.
        QScrollArea* scroll = MakeScrollingPage(pages[i]);
        // The scroll area gets a name of its own, so a search for the page's name finds the page
        // and not the area around it.
        scroll->setObjectName(QLatin1String(pageNames[i]) + QStringLiteral("_scroll"));
        // The caption stays empty until the texts are loaded. Adding the area hands it to the tab
        // widget, which then owns it.
        SSTab1->addTab(scroll, QString());
    }
    buildChannelPage(pages[0]);
    buildMeasuringPage(pages[1]);
    buildSensorTestPage(pages[2]);
    buildEvaluationPage(pages[3]);
    buildSwitchPointPage(pages[4]);
    buildPresentationPage(pages[5]);

    auto* bottom = new QHBoxLayout;
    labProgram = MakeLabel(this, "labProgram");
    txtProgram = Make<QLineEdit>(this, "txtProgram");
    txtProgram->setMaxLength(20);
    txtProgram->setMinimumWidth(TwipsToPixels(2700));
    cmdTipp = Make<QPushButton>(this, "cmdTipp");
    // The window opens on the channel page, and this button belongs to the evaluation page;
    // SSTab1_Click shows and hides it.
    cmdTipp->setVisible(false);
    cmdSave = Make<QPushButton>(this, "cmdSave");
    cmdOK = Make<QPushButton>(this, "cmdOK");
    cmdCancel = Make<QPushButton>(this, "cmdCancel");
    cmdHelp = Make<QPushButton>(this, "cmdHelp");
    cmdHelp->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    cmdHelp->setFixedWidth(TwipsToPixels(375) + 8);
    for (QPushButton* b : {cmdTipp, cmdSave, cmdOK, cmdCancel, cmdHelp})
        b->setAutoDefault(false);
    bottom->addWidget(labProgram);
    bottom->addWidget(txtProgram);
    // Takes up the spare width, which keeps the name at the left and the buttons at the right.
    bottom->addStretch(1);
    bottom->addWidget(cmdTipp);
    bottom->addWidget(cmdSave);
    bottom->addWidget(cmdOK);
    bottom->addWidget(cmdCancel);
    bottom->addWidget(cmdHelp);
    outer->addLayout(bottom);

    sbStatusBar = Make<QStatusBar>(this, "sbStatusBar");
    sbStatusBar->setSizeGripEnabled(false);
    outer->addWidget(sbStatusBar);

    TimerButtonRepeat = Make<QTimer>(this, "TimerButtonRepeat");
    // Sets 100 ms between ticks; the timer is not started here.
    TimerButtonRepeat->setInterval(100);
}

// Lays out four frames in two rows: the settings of X and Y above, their calibration below. The
// two calibration frames are alike and share one helper; the settings frames differ and are built
// separately.
void frmProgram::buildChannelPage(QWidget* page)
{
    auto* grid = Grid(page);
    fraSettingsChannelX = Make<QGroupBox>(page, "fraSettingsChannelX");
    fraSettingsChannelY = Make<QGroupBox>(page, "fraSettingsChannelY");
    fraCalibrationChannelX = Make<QGroupBox>(page, "fraCalibrationChannelX");
    fraCalibrationChannelY = Make<QGroupBox>(page, "fraCalibrationChannelY");
    grid->addWidget(fraSettingsChannelX, 0, 0);
    grid->addWidget(fraSettingsChannelY, 0, 1);
    grid->addWidget(fraCalibrationChannelX, 1, 0);
    grid->addWidget(fraCalibrationChannelY, 1, 1);
    // Row 2 holds nothing. Giving it the stretch lets it take the spare height, so the frames stay
    // at the top instead of being pulled apart; the other pages use the same means.
    grid->setRowStretch(2, 1);

    auto* gx = Grid(fraSettingsChannelX);
    labSensorTypeX = MakeLabel(fraSettingsChannelX, "labSensorTypeX");
    // These two words are replaced when the texts are loaded; what remains of them is the number
    // of entries and the selection of entry 0.
    cboSensorTypeX = MakeList(fraSettingsChannelX, "cboSensorTypeX", {"Poti", "Normsignal"});
    labSensorRangeX = MakeLabel(fraSettingsChannelX, "labSensorRangeX");
    cboSensorRangeX = MakeList(fraSettingsChannelX, "cboSensorRangeX", {"5 Volt", "10 Volt"});
    labEinX = MakeLabel(fraSettingsChannelX, "labEinX");
    // Unlike its neighbours, this list is not refilled by subProgramLoadAllFormResStrings, which
    // leaves these five entries as they are.
    cboEinX = MakeList(fraSettingsChannelX, "cboEinX", {"mm", "Grd", "V", "s", "ms"});
    labUserUnitX = MakeLabel(fraSettingsChannelX, "labUserUnitX");
    txtUnitUserX = Make<QLineEdit>(fraSettingsChannelX, "txtUnitUserX");
    // Four characters, which is also what the unit fields beside the zoom range have room for.
    txtUnitUserX->setMaxLength(4);
    labFilX = MakeLabel(fraSettingsChannelX, "labFilX");
    cboFilX = MakeList(fraSettingsChannelX, "cboFilX", {"Aus", "5 Hz", "10 Hz", "25 Hz", "50 Hz", "100 Hz", "200 Hz", "400 Hz"});
    labINVX = MakeLabel(fraSettingsChannelX, "labINVX");
    cboINVX = MakeList(fraSettingsChannelX, "cboINVX", {"Aus", "Ein"});
    chkTransmitterX = Make<QCheckBox>(fraSettingsChannelX, "chkTransmitterX");
    int row = 0;
    // The label is placed first and the row is raised with the field, so both stand in the same
    // row. After the six pairs row is 6, where the check box goes.
    for (auto [label, field] : std::initializer_list<std::pair<QWidget*, QWidget*>>{
             {labSensorTypeX, cboSensorTypeX}, {labSensorRangeX, cboSensorRangeX}, {labEinX, cboEinX},
             {labUserUnitX, txtUnitUserX}, {labFilX, cboFilX}, {labINVX, cboINVX}}) {
        gx->addWidget(label, row, 0);
        gx->addWidget(field, row++, 1);
    }
    gx->addWidget(chkTransmitterX, row++, 0, 1, 2);
    gx->setRowStretch(row, 1);

    auto* gy = Grid(fraSettingsChannelY);
    labSensorTypeY = MakeLabel(fraSettingsChannelY, "labSensorTypeY");
    cboSensorTypeY = MakeList(fraSettingsChannelY, "cboSensorTypeY", {"Normsignal 5V", "DMS", "Piezo"});
    labPiezoRangeY = MakeLabel(fraSettingsChannelY, "labPiezoRangeY");
    // Left empty because the nine ranges are appended, not replaced, when the texts are loaded.
    cboPiezoRangeY = MakeList(fraSettingsChannelY, "cboPiezoRangeY");
    labRangeY = MakeLabel(fraSettingsChannelY, "labRangeY");
    txtPiezoRange = Make<QLineEdit>(fraSettingsChannelY, "txtPiezoRange");
    txtPiezoRange->setReadOnly(true);
    labEinY = MakeLabel(fraSettingsChannelY, "labEinY");
    // Empty here: the units depend on the kind of sensor, which is asked for when the texts are
    // loaded.
    cboEinY = MakeList(fraSettingsChannelY, "cboEinY");
    imgUnitY = MakeLabel(fraSettingsChannelY, "imgUnitY");
    imgUnitY->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    imgUnitY->setVisible(false);
    labUserUnitY = MakeLabel(fraSettingsChannelY, "labUserUnitY");
    txtUnitUserY = Make<QLineEdit>(fraSettingsChannelY, "txtUnitUserY");
    txtUnitUserY->setMaxLength(4);
    labExcitationY = MakeLabel(fraSettingsChannelY, "labExcitationY");
    // A widget of their own makes the two radio buttons exclude each other and lets both stand in
    // one cell of the grid.
    auto* excitation = new QWidget(fraSettingsChannelY);
    auto* ex = new QHBoxLayout(excitation);
    ex->setContentsMargins(0, 0, 0, 0);
    optExcitationY1 = Make<QRadioButton>(excitation, "optExcitationY1");
    optExcitationY2 = Make<QRadioButton>(excitation, "optExcitationY2");
    ex->addWidget(optExcitationY1);
    ex->addWidget(optExcitationY2);
    labYdmsRating = MakeLabel(fraSettingsChannelY, "labYdmsRating");
    txtYdmsRating = MakeNumber(fraSettingsChannelY, "txtYdmsRating");
    labYdmsEnd = MakeLabel(fraSettingsChannelY, "labYdmsEnd");
    txtYdmsEnd = MakeNumber(fraSettingsChannelY, "txtYdmsEnd");
    labYdmsUse = MakeLabel(fraSettingsChannelY, "labYdmsUse");
    txtYdmsUse = MakeNumber(fraSettingsChannelY, "txtYdmsUse");
    labFilY = MakeLabel(fraSettingsChannelY, "labFilY");
    cboFilY = MakeList(fraSettingsChannelY, "cboFilY", {"Aus", "5 Hz", "10 Hz", "25 Hz", "50 Hz", "100 Hz", "200 Hz", "400 Hz"});
    labINVY = MakeLabel(fraSettingsChannelY, "labINVY");
    cboINVY = MakeList(fraSettingsChannelY, "cboINVY", {"Aus", "Ein"});
    chkTransmitterY = Make<QCheckBox>(fraSettingsChannelY, "chkTransmitterY");
    // Two columns: the sensor and unit on the left, the strain-gauge values and filters on the right.
    const std::pair<QWidget*, QWidget*> left[] = {{labSensorTypeY, cboSensorTypeY}, {labPiezoRangeY, cboPiezoRangeY},
                                                  {labRangeY, txtPiezoRange},        {labEinY, cboEinY},
                                                  {labUserUnitY, txtUnitUserY},      {labINVY, cboINVY}};
    // The order within left and right fixes the rows. Column 2 between the two blocks is kept for
    // the icon of the unit.
    const std::pair<QWidget*, QWidget*> right[] = {{labExcitationY, excitation}, {labYdmsRating, txtYdmsRating},
                                                   {labYdmsEnd, txtYdmsEnd},     {labYdmsUse, txtYdmsUse},
                                                   {labFilY, cboFilY}};
    row = 0;
    for (auto [label, field] : left) {
        gy->addWidget(label, row, 0);
        gy->addWidget(field, row++, 1);
    }
    // Row 3 is the row of cboEinY, the fourth pair of left. Inserting a pair above it there means
    // moving this icon too.
    gy->addWidget(imgUnitY, 3, 2);
    row = 0;
    for (auto [label, field] : right) {
        gy->addWidget(label, row, 3);
        gy->addWidget(field, row++, 4);
    }
    // The left block fills the rows 0 to 5 and the right one 0 to 4, so row 6 is the first free
    // row below both; the box spans the five columns.
    gy->addWidget(chkTransmitterY, 6, 0, 1, 5);
    gy->setRowStretch(7, 1);

    // Builds one calibration frame. The members are passed as references to pointers, so the
    // helper fills the window's own fields. Both teach buttons stand beside the calibration value
    // they belong to, in rows 2 and 3.
    const auto calibration = [this](QGroupBox* frame, QLabel*& skaLow, CWNumEdit*& txtSkaLow, QLabel*& skaHigh,
                                    CWNumEdit*& txtSkaHigh, QLabel*& kalLow, CWNumEdit*& txtKalLow, QLabel*& kalHigh,
                                    CWNumEdit*& txtKalHigh, QPushButton*& teachDown, QPushButton*& teachUp,
                                    const char* const names[10]) {
        auto* g = Grid(frame);
        skaLow = MakeLabel(frame, names[0]);
        txtSkaLow = MakeNumber(frame, names[1]);
        skaHigh = MakeLabel(frame, names[2]);
        txtSkaHigh = MakeNumber(frame, names[3]);
        kalLow = MakeLabel(frame, names[4]);
        txtKalLow = MakeNumber(frame, names[5]);
        kalHigh = MakeLabel(frame, names[6]);
        txtKalHigh = MakeNumber(frame, names[7]);
        teachDown = Make<QPushButton>(frame, names[8]);
        teachUp = Make<QPushButton>(frame, names[9]);
        teachDown->setAutoDefault(false);
        teachUp->setAutoDefault(false);
        g->addWidget(skaLow, 0, 0);
        g->addWidget(txtSkaLow, 0, 1);
        g->addWidget(skaHigh, 1, 0);
        g->addWidget(txtSkaHigh, 1, 1);
        g->addWidget(kalLow, 2, 0);
        g->addWidget(txtKalLow, 2, 1);
        g->addWidget(teachDown, 2, 2);
        g->addWidget(kalHigh, 3, 0);
        g->addWidget(txtKalHigh, 3, 1);
        g->addWidget(teachUp, 3, 2);
        g->setRowStretch(4, 1);
        Q_UNUSED(this);
    };
    // The helper takes the names by position: label and field in turn for four values, then the
    // lower and the upper teach button.
    static const char* const xNames[10] = {"labSkaxLow", "txtSkaxLow", "labSkaxHigh", "txtSkaxHigh", "labKalxLow",
                                           "txtKalxLow", "labKalxHigh", "txtKalxHigh", "cmdTeachXDown", "cmdTeachXUpper"};
    static const char* const yNames[10] = {"labSkayLow", "txtSkayLow", "labSkayHigh", "txtSkayHigh", "labKalyLow",
                                           "txtKalyLow", "labKalyHigh", "txtKalyHigh", "cmdTeachYDown", "cmdTeachYUpper"};
    // The arguments follow the same order as the names. A swapped pair would compile, but it would
    // attach a member to the wrong field.
    calibration(fraCalibrationChannelX, labSkaxLow, txtSkaxLow, labSkaxHigh, txtSkaxHigh, labKalxLow, txtKalxLow,
                labKalxHigh, txtKalxHigh, cmdTeachXDown, cmdTeachXUpper, xNames);
    calibration(fraCalibrationChannelY, labSkayLow, txtSkayLow, labSkayHigh, txtSkayHigh, labKalyLow, txtKalyLow,
                labKalyHigh, txtKalyHigh, cmdTeachYDown, cmdTeachYUpper, yNames);
}

// Puts the measuring settings in one column of label and field pairs, with the description of the
// chosen function beside them.
void frmProgram::buildMeasuringPage(QWidget* page)
{
    auto* grid = Grid(page);
    fraMeasuringMode = Make<QGroupBox>(page, "fraMeasuringMode");
    grid->addWidget(fraMeasuringMode, 0, 0);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(1, 1);
    auto* g = Grid(fraMeasuringMode);
    labMfkt = MakeLabel(fraMeasuringMode, "labMfkt");
    cboMfkt = MakeList(fraMeasuringMode, "cboMfkt", {"y=f(x)", "y=f(x,t)", "y=f(t)"});
    labFunctionDescription = MakeLabel(fraMeasuringMode, "labFunctionDescription");
    labFunctionDescription->setWordWrap(true);
    // Text that wraps has no natural width of its own; the minimum keeps the description from
    // being squeezed into a narrow strip.
    labFunctionDescription->setMinimumWidth(TwipsToPixels(4500));
    labFunctionDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    labRast = MakeLabel(fraMeasuringMode, "labRast");
    txtRast = MakeNumber(fraMeasuringMode, "txtRast");
    labBzug = MakeLabel(fraMeasuringMode, "labBzug");
    // The position of the entries matters: the fourth, index 3, is the one that is removed again
    // for older firmware.
    cboBzug = MakeList(fraMeasuringMode, "cboBzug", {"Absolut", "Trigger", "Blockfenster", "Endkraft"});
    labTrgp = MakeLabel(fraMeasuringMode, "labTrgp");
    txtTrgp = MakeNumber(fraMeasuringMode, "txtTrgp");
    labUkpt = MakeLabel(fraMeasuringMode, "labUkpt");
    cboUkpt = MakeList(fraMeasuringMode, "cboUkpt", {"X-Max", "Y-Max"});
    labTaraSps = MakeLabel(fraMeasuringMode, "labTaraSps");
    // Not refilled when the texts are loaded; the three entries are shown as they stand here.
    cboTaraSps = MakeList(fraMeasuringMode, "cboTaraSps", {"X", "Y", "X+Y"});
    labStmd = MakeLabel(fraMeasuringMode, "labStmd");
    cboStmd = MakeList(fraMeasuringMode, "cboStmd", {"Extern", "Intern-X", "Intern-Y"});
    labStart = MakeLabel(fraMeasuringMode, "labStart");
    txtStart = MakeNumber(fraMeasuringMode, "txtStart");
    labStop = MakeLabel(fraMeasuringMode, "labStop");
    txtStop = MakeNumber(fraMeasuringMode, "txtStop");
    int row = 0;
    for (auto [label, field] : std::initializer_list<std::pair<QWidget*, QWidget*>>{
             {labMfkt, cboMfkt}, {labRast, txtRast}, {labBzug, cboBzug}, {labTrgp, txtTrgp}, {labUkpt, cboUkpt},
             {labTaraSps, cboTaraSps}, {labStmd, cboStmd}, {labStart, txtStart}, {labStop, txtStop}}) {
        g->addWidget(label, row, 0);
        g->addWidget(field, row++, 1);
    }
    // The loop leaves row at 9, the number of pairs, so the description reaches over the nine
    // rows. A further pair in the list extends it without a change here.
    g->addWidget(labFunctionDescription, 0, 2, row, 1);
    g->setRowStretch(row, 1);
}

// Lays out the reference value and the tolerance of both channels side by side, and below them the
// frame with the two result squares and the button that starts the test.
void frmProgram::buildSensorTestPage(QWidget* page)
{
    auto* grid = Grid(page);
    fraSensorTestX = Make<QGroupBox>(page, "fraSensorTestX");
    fraSensorTestY = Make<QGroupBox>(page, "fraSensorTestY");
    fraSensortest = Make<QGroupBox>(page, "fraSensortest");
    grid->addWidget(fraSensorTestX, 0, 0);
    grid->addWidget(fraSensorTestY, 0, 1);
    grid->addWidget(fraSensortest, 1, 0, 1, 2);
    grid->setRowStretch(2, 1);
    // Builds the frame of one channel: above the reference value with its teach button, below the
    // tolerance. It captures nothing; what it creates goes back through the references to the
    // members.
    const auto channel = [](QGroupBox* frame, QGroupBox*& ref, QGroupBox*& tol, CWNumEdit*& refValue,
                            CWNumEdit*& tolValue, QPushButton*& teach, const char* const names[5]) {
        auto* g = Grid(frame);
        ref = Make<QGroupBox>(frame, names[0]);
        tol = Make<QGroupBox>(frame, names[1]);
        g->addWidget(ref, 0, 0);
        g->addWidget(tol, 1, 0);
        auto* r = Grid(ref);
        refValue = MakeNumber(ref, names[2]);
        teach = Make<QPushButton>(ref, names[4]);
        teach->setAutoDefault(false);
        r->addWidget(refValue, 0, 0);
        r->addWidget(teach, 0, 1);
        auto* t = Grid(tol);
        tolValue = MakeNumber(tol, names[3]);
        t->addWidget(tolValue, 0, 0);
        t->setColumnStretch(1, 1);
    };
    // By position: reference frame, tolerance frame, reference field, tolerance field, teach
    // button. The button has index 4, although it is created before the tolerance field.
    static const char* const xNames[5] = {"fraSensorTestRefValueX", "fraSensorTestTolValX", "txtSensorTestRefValX",
                                          "txtSensorTestTolValX", "cmdSensorTestRefValX"};
    static const char* const yNames[5] = {"fraSensorTestRefValueY", "fraSensorTestTolValY", "txtSensorTestRefValY",
                                          "txtSensorTestTolValY", "cmdSensorTestRefValY"};
    channel(fraSensorTestX, fraSensorTestRefValueX, fraSensorTestTolValX, txtSensorTestRefValX, txtSensorTestTolValX,
            cmdSensorTestRefValX, xNames);
    channel(fraSensorTestY, fraSensorTestRefValueY, fraSensorTestTolValY, txtSensorTestRefValY, txtSensorTestTolValY,
            cmdSensorTestRefValY, yNames);
    Label2 = MakeLabel(fraSensorTestTolValY, "Label2");
    Label2->setText(QStringLiteral("+/-"));
    // The helper above installed a grid on this frame, so the cast holds. Just the Y frame gets
    // this label.
    static_cast<QGridLayout*>(fraSensorTestTolValY->layout())->addWidget(Label2, 0, 1);

    auto* g = Grid(fraSensortest);
    shaSensortestX = Make<QFrame>(fraSensortest, "shaSensortestX");
    shaSensortestY = Make<QFrame>(fraSensortest, "shaSensortestY");
    // Squares of fixed size. The filled background lets a colour set in the palette show inside
    // the frame, which a plain QFrame would leave unpainted.
    for (QFrame* shape : {shaSensortestX, shaSensortestY}) {
        shape->setFrameShape(QFrame::Box);
        shape->setFixedSize(TwipsToPixels(255), TwipsToPixels(255));
        shape->setAutoFillBackground(true);
    }
    labSensortestX = MakeLabel(fraSensortest, "labSensortestX");
    labSensortestY = MakeLabel(fraSensortest, "labSensortestY");
    cmdSensortest = Make<QPushButton>(fraSensortest, "cmdSensortest");
    cmdSensortest->setAutoDefault(false);
    g->addWidget(shaSensortestX, 0, 0);
    g->addWidget(labSensortestX, 0, 1);
    g->addWidget(shaSensortestY, 1, 0);
    g->addWidget(labSensortestY, 1, 1);
    // Spans both rows, so the one button stands beside the results of X and Y.
    g->addWidget(cmdSensortest, 0, 2, 2, 1);
    g->setColumnStretch(1, 1);
}

// Builds the graph with the zoom range below it at the left, and at the right SSTab2 with its four
// pages. Most of it is plain placement; the order of the pages and the start states of the buttons
// are what other methods rely on.
void frmProgram::buildEvaluationPage(QWidget* page)
{
    auto* grid = Grid(page);
    graph = Make<CWGraph>(page, "graph");
    graph->setMinimumSize(TwipsToPixels(6600), TwipsToPixels(4200));
    fraZoom = Make<QGroupBox>(page, "fraZoom");
    SSTab2 = Make<QTabWidget>(page, "SSTab2");
    // Captions are neither shortened nor scrolled, so the bar asks for the width of its texts and
    // the page has to grant it.
    SSTab2->tabBar()->setElideMode(Qt::ElideNone);
    SSTab2->tabBar()->setUsesScrollButtons(false);
    grid->addWidget(graph, 0, 0);
    grid->addWidget(fraZoom, 1, 0);
    // Reaches over both rows, beside the graph and the zoom frame.
    grid->addWidget(SSTab2, 0, 1, 2, 1);
    // The graph's column and row take the spare room, so enlarging the window enlarges the graph
    // and not the controls beside it.
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(0, 1);

    auto* z = Grid(fraZoom);
    optManualZoom = Make<QRadioButton>(fraZoom, "optManualZoom");
    optAutozoom = Make<QRadioButton>(fraZoom, "optAutozoom");
    optAutozoom->setChecked(true);
    z->addWidget(optManualZoom, 0, 0);
    z->addWidget(optAutozoom, 1, 0);
    // Addresses of the members, so that the loop can both create the controls and store them; the
    // entries of the four arrays must stay in the same order.
    QLabel** labels[] = {&labZoomXmin, &labZoomXmax, &labZoomYmin, &labZoomYmax};
    CWNumEdit** fields[] = {&txtZoomXMin, &txtZoomXMax, &txtZoomYMin, &txtZoomYMax};
    const char* const labelNames[] = {"labZoomXmin", "labZoomXmax", "labZoomYmin", "labZoomYmax"};
    const char* const fieldNames[] = {"txtZoomXMin", "txtZoomXMax", "txtZoomYMin", "txtZoomYMax"};
    for (int i = 0; i < 4; ++i) {
        *labels[i] = MakeLabel(fraZoom, labelNames[i]);
        *fields[i] = MakeNumber(fraZoom, fieldNames[i]);
        // Column 0 holds the two options, hence i + 1: X min stands in column 1 and Y max in
        // column 4, with the label above its field. Column 5 remains for the units.
        z->addWidget(*labels[i], 0, i + 1);
        z->addWidget(*fields[i], 1, i + 1);
    }
    // The current unit texts of X and Y, shown beside the zoom range.
    txtXCoordinateUnit = Make<QLineEdit>(fraZoom, "txtXCoordinateUnit");
    txtYCoordinateUnit = Make<QLineEdit>(fraZoom, "txtYCoordinateUnit");
    for (QLineEdit* unit : {txtXCoordinateUnit, txtYCoordinateUnit}) {
        unit->setReadOnly(true);
        // Room for the four characters of a user-defined unit.
        const int room = unit->fontMetrics().horizontalAdvance(QStringLiteral("MMMM")) + 2 * 2 + 1
            + 2 * unit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, unit);
        // The larger of the two values, because a maximum below the minimum set in the next line
        // would contradict it. With a wide font both become room.
        unit->setMaximumWidth(std::max(TwipsToPixels(700), room));
        unit->setMinimumWidth(room);
    }
    z->addWidget(txtXCoordinateUnit, 0, 5);
    z->addWidget(txtYCoordinateUnit, 1, 5);

    const char* const tabNames[] = {"SSTab2_0", "SSTab2_1", "SSTab2_2", "SSTab2_3"};
    // Added in the order of the Sstab2Page values, which are used below as indexes into this
    // array.
    QWidget* tabs[4];
    for (int i = 0; i < 4; ++i) {
        tabs[i] = new QWidget;
        tabs[i]->setObjectName(QLatin1String(tabNames[i]));
        SSTab2->addTab(tabs[i], QString());
    }

    // Measured curves.
    auto* c = Grid(tabs[kPageCurves]);
    lvwCurves = Make<QTreeWidget>(tabs[kPageCurves], "lvwCurves");
    lvwCurves->setColumnCount(4);
    lvwCurves->setRootIsDecorated(false);
    // Disabled while there are no curves, together with the buttons that need some.
    lvwCurves->setEnabled(false);
    labMeasCurves = MakeLabel(tabs[kPageCurves], "labMeasCurves");
    labCurveArrayFilename = MakeLabel(tabs[kPageCurves], "labCurveArrayFilename");
    labCurveArrayFilename->setWordWrap(true);
    cmdCurveLoad = Make<QPushButton>(tabs[kPageCurves], "cmdCurveLoad");
    cmdCurveSave = Make<QPushButton>(tabs[kPageCurves], "cmdCurveSave");
    cmdCurveMeas = Make<QPushButton>(tabs[kPageCurves], "cmdCurveMeas");
    cmdCurveClear = Make<QPushButton>(tabs[kPageCurves], "cmdCurveClear");
    cmdPrintCurveArray = Make<QPushButton>(tabs[kPageCurves], "cmdPrintCurveArray");
    cmdDesigner = Make<QPushButton>(tabs[kPageCurves], "cmdDesigner");
    // cmdCurveLoad is left out because loading a file needs neither curves nor an instrument.
    // formLoad releases cmdCurveMeas when there is an instrument.
    for (QPushButton* b : {cmdCurveSave, cmdCurveMeas, cmdCurveClear, cmdPrintCurveArray, cmdDesigner})
        b->setEnabled(false);
    for (QPushButton* b : {cmdCurveLoad, cmdCurveSave, cmdCurveMeas, cmdCurveClear, cmdPrintCurveArray, cmdDesigner})
        b->setAutoDefault(false);
    c->addWidget(lvwCurves, 0, 0, 1, 2);
    c->addWidget(labMeasCurves, 1, 0, 1, 2);
    c->addWidget(labCurveArrayFilename, 2, 0, 1, 2);
    c->addWidget(cmdCurveLoad, 3, 0);
    c->addWidget(cmdCurveSave, 3, 1);
    c->addWidget(cmdCurveMeas, 4, 0);
    c->addWidget(cmdCurveClear, 4, 1);
    // The two buttons get a row of their own, since they have fixed widths and must not take on
    // the widths of the grid's columns.
    auto* print = new QHBoxLayout;
    print->addWidget(cmdPrintCurveArray);
    print->addWidget(cmdDesigner);
    print->addStretch(1);
    c->addLayout(print, 5, 0, 1, 2);
    c->setRowStretch(0, 1);

    // Windows.
    auto* w = Grid(tabs[kPageWindows]);
    // Serves as a row of tabs without pages: the controls for the chosen window stand below it in
    // frames that are shared by the windows.
    tabWindow = Make<QTabWidget>(tabs[kPageWindows], "tabWindow");
    auto* designTab = new QWidget;
    designTab->setObjectName(QStringLiteral("Window"));
    tabWindow->addTab(designTab, QStringLiteral("Window"));
    // Cuts the widget down to its bar, so the empty pages take no room. The tab was added before
    // this line because the bar is measured with it.
    tabWindow->setMaximumHeight(tabWindow->tabBar()->sizeHint().height() + 4);
    fraEvaluation = Make<QGroupBox>(tabs[kPageWindows], "fraEvaluation");
    fraWindowValues = Make<QGroupBox>(tabs[kPageWindows], "fraWindowValues");
    w->addWidget(tabWindow, 0, 0);
    w->addWidget(fraEvaluation, 1, 0);
    w->addWidget(fraWindowValues, 2, 0);
    w->setRowStretch(3, 1);
    auto* e = Grid(fraEvaluation);
    labFtyp = MakeLabel(fraEvaluation, "labFtyp");
    cboFtyp = MakeList(fraEvaluation, "cboFtyp", {"Aus", "Durchlauf", "Block", "Online"});
    labFein = MakeLabel(fraEvaluation, "labFein");
    // Five entries, as many as the texts that replace them later; the exit list below has the same
    // five in the same order.
    cboFein = MakeList(fraEvaluation, "cboFein", {"Links", "Rechts", "Oben", "Unten", "Egal"});
    labFaus = MakeLabel(fraEvaluation, "labFaus");
    cboFaus = MakeList(fraEvaluation, "cboFaus", {"Links", "Rechts", "Oben", "Unten", "Egal"});
    e->addWidget(labFtyp, 0, 0);
    e->addWidget(cboFtyp, 0, 1);
    e->addWidget(labFein, 1, 0);
    e->addWidget(cboFein, 1, 1);
    e->addWidget(labFaus, 2, 0);
    e->addWidget(cboFaus, 2, 1);
    auto* v = Grid(fraWindowValues);
    QLabel** limitLabels[] = {&labFgrzXMin, &labFgrzXMax, &labFgrzYMin, &labFgrzYMax};
    CWNumEdit** limitFields[] = {&txtFgrzXMin, &txtFgrzXMax, &txtFgrzYMin, &txtFgrzYMax};
    const char* const limitLabelNames[] = {"labFgrzXMin", "labFgrzXMax", "labFgrzYMin", "labFgrzYMax"};
    const char* const limitFieldNames[] = {"txtFgrzXMin", "txtFgrzXMax", "txtFgrzYMin", "txtFgrzYMax"};
    // Puts the limits in the rows 0 to 3 as X min, X max, Y min, Y max. The addresses in the
    // arrays make the loop fill the members themselves.
    for (int i = 0; i < 4; ++i) {
        *limitLabels[i] = MakeLabel(fraWindowValues, limitLabelNames[i]);
        *limitFields[i] = MakeNumber(fraWindowValues, limitFieldNames[i]);
        v->addWidget(*limitLabels[i], i, 0);
        v->addWidget(*limitFields[i], i, 1);
    }

    // Envelope.
    auto* h = Grid(tabs[kPageEnvelope]);
    cmdHkNew = Make<QPushButton>(tabs[kPageEnvelope], "cmdHkNew");
    cmdHkChange = Make<QPushButton>(tabs[kPageEnvelope], "cmdHkChange");
    // Both envelope buttons start disabled, as does the box for the minimum and maximum curves
    // below.
    cmdHkNew->setEnabled(false);
    cmdHkChange->setEnabled(false);
    cmdHkNew->setAutoDefault(false);
    cmdHkChange->setAutoDefault(false);
    chkRefMinMaxCurveOn = Make<QCheckBox>(tabs[kPageEnvelope], "chkRefMinMaxCurveOn");
    chkRefMinMaxCurveOn->setEnabled(false);
    fraHk = Make<QGroupBox>(tabs[kPageEnvelope], "fraHk");
    h->addWidget(cmdHkNew, 0, 0);
    h->addWidget(cmdHkChange, 0, 1);
    h->addWidget(fraHk, 1, 0, 1, 2);
    h->addWidget(chkRefMinMaxCurveOn, 2, 0, 1, 2);
    h->setRowStretch(3, 1);
    auto* k = Grid(fraHk);
    k->setVerticalSpacing(2);
    labHkLab = MakeLabel(fraHk, "labHkLab");
    labHkState = MakeLabel(fraHk, "labHkState");
    labHkXminLab = MakeLabel(fraHk, "labHkXminLab");
    txtHkXmin = MakeNumber(fraHk, "txtHkXmin");
    labHkXmaxLab = MakeLabel(fraHk, "labHkXmaxLab");
    txtHkXmax = MakeNumber(fraHk, "txtHkXmax");
    labHkDeltaYLab = MakeLabel(fraHk, "labHkDeltaYLab");
    txtHkDeltaY = MakeNumber(fraHk, "txtHkDeltaY");
    // Display mode: these fields show the data of the envelope and are not places to enter it.
    for (CWNumEdit* f : {txtHkXmin, txtHkXmax, txtHkDeltaY})
        f->setMode(kNumEditDisplay);
    chkHkCurveOn = Make<QCheckBox>(fraHk, "chkHkCurveOn");
    labTrendLab = MakeLabel(fraHk, "labTrendLab");
    labTrendEnvelope = MakeLabel(fraHk, "labTrendEnvelope");
    labTrendOnline = MakeLabel(fraHk, "labTrendOnline");
    labTrendBlock = MakeLabel(fraHk, "labTrendBlock");
    labTrendDeltaTrendLab = MakeLabel(fraHk, "labTrendDeltaTrendLab");
    txtTrendDelta = MakeNumber(fraHk, "txtTrendDelta");
    txtTrendDelta->setMode(kNumEditDisplay);
    labTrendGewichtungLab = MakeLabel(fraHk, "labTrendGewichtungLab");
    txtTrendGewichtung = Make<QLineEdit>(fraHk, "txtTrendGewichtung");
    txtTrendGewichtung->setReadOnly(true);
    chkTrendCurveOn = Make<QCheckBox>(fraHk, "chkTrendCurveOn");
    chkRefCurveOn = Make<QCheckBox>(fraHk, "chkRefCurveOn");
    labClinchState = MakeLabel(fraHk, "labClinchState");
    // The curves these boxes switch on do not exist yet when the window is built, so the boxes
    // start disabled.
    for (QCheckBox* box : {chkHkCurveOn, chkTrendCurveOn, chkRefCurveOn})
        box->setEnabled(false);
    k->addWidget(labHkLab, 0, 0);
    k->addWidget(labHkState, 0, 1);
    k->addWidget(labHkXminLab, 1, 0);
    k->addWidget(txtHkXmin, 1, 1);
    k->addWidget(labHkXmaxLab, 2, 0);
    k->addWidget(txtHkXmax, 2, 1);
    k->addWidget(labHkDeltaYLab, 3, 0);
    k->addWidget(txtHkDeltaY, 3, 1);
    k->addWidget(chkHkCurveOn, 4, 0, 1, 2);
    k->addWidget(labTrendLab, 5, 0);
    k->addWidget(labTrendEnvelope, 5, 1);
    k->addWidget(labTrendOnline, 6, 1);
    k->addWidget(labTrendBlock, 7, 1);
    k->addWidget(labTrendDeltaTrendLab, 8, 0);
    k->addWidget(txtTrendDelta, 8, 1);
    k->addWidget(labTrendGewichtungLab, 9, 0);
    k->addWidget(txtTrendGewichtung, 9, 1);
    k->addWidget(chkTrendCurveOn, 10, 0, 1, 2);
    k->addWidget(chkRefCurveOn, 11, 0, 1, 2);
    k->addWidget(labClinchState, 12, 0, 1, 2);

    // Clinch thickness.
    auto* r = Grid(tabs[kPageRbd]);
    fraRbd = Make<QGroupBox>(tabs[kPageRbd], "fraRbd");
    fraBpd = Make<QGroupBox>(tabs[kPageRbd], "fraBpd");
    cmdRbdNew = Make<QPushButton>(tabs[kPageRbd], "cmdRbdNew");
    // A hidden widget takes no room in a layout, so cmdRbdChange stands there alone.
    cmdRbdNew->setVisible(false);
    cmdRbdChange = Make<QPushButton>(tabs[kPageRbd], "cmdRbdChange");
    cmdRbdChange->setAutoDefault(false);
    r->addWidget(fraRbd, 0, 0, 1, 2);
    r->addWidget(fraBpd, 1, 0, 1, 2);
    r->addWidget(cmdRbdNew, 2, 0);
    r->addWidget(cmdRbdChange, 2, 1);
    r->setRowStretch(3, 1);
    auto* rb = Grid(fraRbd);
    chkRBFU = Make<QCheckBox>(fraRbd, "chkRBFU");
    chkRBBE = Make<QCheckBox>(fraRbd, "chkRBBE");
    labRBWE = MakeLabel(fraRbd, "labRBWE");
    txtRBWE = MakeNumber(fraRbd, "txtRBWE");
    labRbdKennwert = MakeLabel(fraRbd, "labRbdKennwert");
    // The digits need no translation and are not refilled later; the entry at index i is i + 2.
    cboRbdk = MakeList(fraRbd, "cboRbdk", {"2", "3", "4", "5", "6", "7", "8", "9"});
    labRbdGrenzeMinMax = MakeLabel(fraRbd, "labRbdGrenzeMinMax");
    txtRbdGrenzeMin = MakeNumber(fraRbd, "txtRbdGrenzeMin");
    txtRbdGrenzeMax = MakeNumber(fraRbd, "txtRbdGrenzeMax");
    labRbdGrenzeWarnMinMax = MakeLabel(fraRbd, "labRbdGrenzeWarnMinMax");
    txtRbdGrenzeWarnMin = MakeNumber(fraRbd, "txtRbdGrenzeWarnMin");
    txtRbdGrenzeWarnMax = MakeNumber(fraRbd, "txtRbdGrenzeWarnMax");
    rb->addWidget(chkRBFU, 0, 0);
    rb->addWidget(chkRBBE, 0, 1, 1, 2);
    rb->addWidget(labRBWE, 1, 0);
    rb->addWidget(txtRBWE, 1, 1);
    rb->addWidget(labRbdKennwert, 2, 0);
    rb->addWidget(cboRbdk, 2, 1);
    rb->addWidget(labRbdGrenzeMinMax, 3, 0);
    rb->addWidget(txtRbdGrenzeMin, 3, 1);
    rb->addWidget(txtRbdGrenzeMax, 3, 2);
    rb->addWidget(labRbdGrenzeWarnMinMax, 4, 0);
    rb->addWidget(txtRbdGrenzeWarnMin, 4, 1);
    rb->addWidget(txtRbdGrenzeWarnMax, 4, 2);
    // Mirrors the frame above row by row, except that row 2 has a numeric field where the other
    // has a list.
    auto* bp = Grid(fraBpd);
    chkBPFU = Make<QCheckBox>(fraBpd, "chkBPFU");
    chkBPBE = Make<QCheckBox>(fraBpd, "chkBPBE");
    labBPWE = MakeLabel(fraBpd, "labBPWE");
    txtBPWE = MakeNumber(fraBpd, "txtBPWE");
    labBPYSWert = MakeLabel(fraBpd, "labBPYSWert");
    txtBPYSWert = MakeNumber(fraBpd, "txtBPYSWert");
    labBpdGrenzeMinMax = MakeLabel(fraBpd, "labBpdGrenzeMinMax");
    txtBpdGrenzeMin = MakeNumber(fraBpd, "txtBpdGrenzeMin");
    txtBpdGrenzeMax = MakeNumber(fraBpd, "txtBpdGrenzeMax");
    labBpdGrenzeWarnMinMax = MakeLabel(fraBpd, "labBpdGrenzeWarnMinMax");
    txtBpdGrenzeWarnMin = MakeNumber(fraBpd, "txtBpdGrenzeWarnMin");
    txtBpdGrenzeWarnMax = MakeNumber(fraBpd, "txtBpdGrenzeWarnMax");
    bp->addWidget(chkBPFU, 0, 0);
    bp->addWidget(chkBPBE, 0, 1, 1, 2);
    bp->addWidget(labBPWE, 1, 0);
    bp->addWidget(txtBPWE, 1, 1);
    bp->addWidget(labBPYSWert, 2, 0);
    bp->addWidget(txtBPYSWert, 2, 1);
    bp->addWidget(labBpdGrenzeMinMax, 3, 0);
    bp->addWidget(txtBpdGrenzeMin, 3, 1);
    bp->addWidget(txtBpdGrenzeMax, 3, 2);
    bp->addWidget(labBpdGrenzeWarnMinMax, 4, 0);
    bp->addWidget(txtBpdGrenzeWarnMin, 4, 1);
    bp->addWidget(txtBpdGrenzeWarnMax, 4, 2);
}

// Builds the frames of the switch points A and B with one helper, since they differ just in their
// names.
void frmProgram::buildSwitchPointPage(QWidget* page)
{
    auto* grid = Grid(page);
    fraSwitchPointA = Make<QGroupBox>(page, "fraSwitchPointA");
    fraSwitchPointB = Make<QGroupBox>(page, "fraSwitchPointB");
    grid->addWidget(fraSwitchPointA, 0, 0);
    grid->addWidget(fraSwitchPointB, 0, 1);
    grid->setRowStretch(1, 1);
    // Creates the channel choice, the reference choice and the value. Each choice has its own
    // group box as parent, which keeps the two pairs of radio buttons independent of each other.
    const auto point = [](QGroupBox* frame, QGroupBox*& canal, QRadioButton*& canalX, QRadioButton*& canalY,
                          QGroupBox*& ref, QRadioButton*& absolute, QRadioButton*& trigger, QLabel*& label,
                          CWNumEdit*& value, const char* const names[8]) {
        auto* g = Grid(frame);
        canal = Make<QGroupBox>(frame, names[0]);
        ref = Make<QGroupBox>(frame, names[3]);
        label = MakeLabel(frame, names[6]);
        value = MakeNumber(frame, names[7]);
        g->addWidget(canal, 0, 0, 1, 2);
        g->addWidget(ref, 1, 0, 1, 2);
        g->addWidget(label, 2, 0);
        g->addWidget(value, 2, 1);
        auto* c = new QHBoxLayout(canal);
        canalX = Make<QRadioButton>(canal, names[1]);
        canalY = Make<QRadioButton>(canal, names[2]);
        c->addWidget(canalX);
        c->addWidget(canalY);
        auto* r = new QHBoxLayout(ref);
        absolute = Make<QRadioButton>(ref, names[4]);
        trigger = Make<QRadioButton>(ref, names[5]);
        r->addWidget(absolute);
        r->addWidget(trigger);
    };
    // By position: channel frame with its two buttons, reference frame with its two buttons, then
    // label and field of the value. The helper reads index 3 for the second frame, not index 1.
    static const char* const aNames[8] = {"fraSchaCanal", "optSchaCanalX", "optSchaCanalY", "fraSchaRef",
                                          "optSchaRefAbsolute", "optSchaRefTrigger", "labSchaValue", "txtSchaValue"};
    static const char* const bNames[8] = {"fraSchbCanal", "optSchbCanalX", "optSchbCanalY", "fraSchbRef",
                                          "optSchbRefAbsolute", "optSchbRefTrigger", "labSchbValue", "txtSchbValue"};
    point(fraSwitchPointA, fraSchaCanal, optSchaCanalX, optSchaCanalY, fraSchaRef, optSchaRefAbsolute,
          optSchaRefTrigger, labSchaValue, txtSchaValue, aNames);
    point(fraSwitchPointB, fraSchbCanal, optSchbCanalX, optSchbCanalY, fraSchbRef, optSchbRefAbsolute,
          optSchbRefTrigger, labSchbValue, txtSchbValue, bNames);
}

// Puts the eight measuring menu boxes at the left, and at the right the data reduction above the
// description of the program.
void frmProgram::buildPresentationPage(QWidget* page)
{
    auto* grid = Grid(page);
    fraMeasMenu_1 = Make<QGroupBox>(page, "fraMeasMenu_1");
    fraDataReduction = Make<QGroupBox>(page, "fraDataReduction");
    fraProgramDescription = Make<QGroupBox>(page, "fraProgramDescription");
    grid->addWidget(fraMeasMenu_1, 0, 0, 2, 1);
    grid->addWidget(fraDataReduction, 0, 1);
    grid->addWidget(fraProgramDescription, 1, 1);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(1, 1);
    auto* m = Grid(fraMeasMenu_1);
    // The empty first name keeps the index equal to the number of the box, as in chkM itself.
    static const char* const names[9] = {"", "chkM1", "chkM2", "chkM3", "chkM4", "chkM5", "chkM6", "chkM7", "chkM8"};
    for (int i = 1; i <= 8; ++i) {
        // Index 1 goes to row 0 and index 8 to row 7; the stretch after the loop is therefore on
        // row 8.
        chkM[static_cast<size_t>(i)] = Make<QCheckBox>(fraMeasMenu_1, names[i]);
        m->addWidget(chkM[static_cast<size_t>(i)], i - 1, 0);
    }
    m->setRowStretch(8, 1);

    auto* d = Grid(fraDataReduction);
    sliMred = Make<CWSlide>(fraDataReduction, "sliMred");
    sliMred->setOrientation(Qt::Horizontal);
    // The lowest position, 1, stands for no reduction, and the slider starts there.
    sliMred->setMinimum(1);
    sliMred->setMaximum(20);
    sliMred->setIncrement(1);
    sliMred->setValue(1);
    sliMred->setMinimumWidth(TwipsToPixels(4000));
    labMredOff = MakeLabel(fraDataReduction, "labMredOff");
    labMred10 = MakeLabel(fraDataReduction, "labMred10");
    labMred10->setText(QStringLiteral("10"));
    labMred20 = MakeLabel(fraDataReduction, "labMred20");
    labMred20->setText(QStringLiteral("20"));
    labMred = MakeLabel(fraDataReduction, "labMred");
    labMred->setWordWrap(true);
    // The explanation can have two paragraphs with an empty line between them; the reserved height
    // keeps the frame from jumping while the slider moves.
    labMred->setMinimumHeight(TwipsToPixels(1000));
    labMred->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The slider spans three columns, with a mark below its left end, its middle and its right
    // end.
    d->addWidget(sliMred, 0, 0, 1, 3);
    d->addWidget(labMredOff, 1, 0, Qt::AlignLeft);
    d->addWidget(labMred10, 1, 1, Qt::AlignHCenter);
    d->addWidget(labMred20, 1, 2, Qt::AlignRight);
    d->addWidget(labMred, 2, 0, 1, 3);

    auto* p = Grid(fraProgramDescription);
    txtProgramDescription = Make<QLineEdit>(fraProgramDescription, "txtProgramDescription");
    // As long as the program reader reads a description back.
    txtProgramDescription->setMaxLength(256);
    labProgramDescription = MakeLabel(fraProgramDescription, "labProgramDescription");
    labProgramDescription->setWordWrap(true);
    labProgramDescription->setMinimumHeight(TwipsToPixels(700));
    labProgramDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    p->addWidget(txtProgramDescription, 0, 0);
    p->addWidget(labProgramDescription, 1, 0);
}

// Links the controls to the methods below. The lambdas have the window as context object, so Qt
// cuts the connections when the window is destroyed.
void frmProgram::connectHandlers()
{
    // The new index is not passed on; the handler reads the current page from the tab widget. It
    // also runs when program code changes the page or hides the one in front.
    connect(SSTab1, &QTabWidget::currentChanged, this, [this] { SSTab1_Click(); });
    connect(SSTab2, &QTabWidget::currentChanged, this, [this] { SSTab2_Click(); });
    connect(cmdHelp, &QPushButton::clicked, this, [this] { cmdHelp_Click(); });
    connect(cmdTipp, &QPushButton::clicked, this, [this] { cmdTipp_Click(); });
    // Takes the same path as the close box: first the question about untransferred settings, then
    // the unloading.
    connect(cmdCancel, &QPushButton::clicked, this, [this] { subProgramQuit(); });
    connect(cmdRbdChange, &QPushButton::clicked, this, [this] { cmdRbdChange_Click(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdSave, &QPushButton::clicked, this, [this] { cmdSave_Click(); });
    connect(cmdSensortest, &QPushButton::clicked, this, [this] { cmdSensortest_Click(); });
    const struct {
        QPushButton* button;
        const char* channel;
    } sensorTest[] = {{cmdSensorTestRefValX, "X"}, {cmdSensorTestRefValY, "Y"}};
    // The click comes long after this loop has ended, so the inner lambda copies the pointer out
    // of t. It points to a string literal, which lives as long as the program.
    for (const auto& t : sensorTest)
        connect(t.button, &QPushButton::clicked, this, [this, channel = t.channel] {
            teachIn([channel] { fkt_ProgramEditorSensorTestTeach(QLatin1String(channel)); });
        });
    const struct {
        QPushButton* button;
        const char* channel;
        uint8_t point;
    } calibration[] = {{cmdTeachXDown, "X", kTeachPointLower}, {cmdTeachXUpper, "X", kTeachPointUpper},
                       {cmdTeachYDown, "Y", kTeachPointLower}, {cmdTeachYUpper, "Y", kTeachPointUpper}};
    // Copies channel and point for the same reason. cmdTeachYUpper, for example, ends up calling
    // the calibration with "Y" and kTeachPointUpper.
    for (const auto& t : calibration)
        connect(t.button, &QPushButton::clicked, this, [this, channel = t.channel, point = t.point] {
            teachIn([channel, point] { fkt_ProgramEditorCalibrationTeach(QLatin1String(channel), point); });
        });
    // toggled fires for a click and also when program code changes the box, so the dependent
    // fields follow values that are loaded into the window.
    for (QCheckBox* box : {chkRBFU, chkRBBE, chkBPFU, chkBPBE})
        connect(box, &QCheckBox::toggled, this, [this] { subProgramEnableRbdBpdControls(); });
    connectTracking();
    connectWindowsAndZoom();
    connectCurvePage();
    connectEnvelopePage();
}

// ---- Texts and pages -----------------------------------------------------------------------------

void frmProgram::subProgramLoadAllFormResStrings()
{
    // Sets the captions page by page and then takes away what the firmware or the program lacks.
    // It is meant to run once for a window: the piezo ranges are appended, and entries are removed
    // by index.
    TrapErrorsVoid("subProgramLoadAllFormResStrings", [&] {
        fkt_FileSetCustomIcon(this);
        sub_ProgramNameNumberFields(*this);
        const bool designer = appSettings().bytDesigner != 0;
        // The button exists in any case and is just hidden, so other code may set its state
        // without a null test.
        cmdDesigner->setVisible(designer);

        labProgram->setText(T(2001));
        cmdSave->setText(T(2002));
        cmdOK->setText(T(2003));
        cmdCancel->setText(T(2004));

        SSTab1->setTabText(kPageChannels, T(2005));
        fraSettingsChannelX->setTitle(T(2006));
        fraSettingsChannelY->setTitle(T(2008));
        fraCalibrationChannelX->setTitle(T(2007));
        fraCalibrationChannelY->setTitle(T(2009));
        labSensorTypeX->setText(T(2010));
        labSensorTypeY->setText(T(2014));
        labSensorRangeX->setText(T(2011));
        labPiezoRangeY->setText(T(2011));
        labEinX->setText(T(2012));
        labEinY->setText(T(2019));
        labUserUnitX->setText(T(2013));
        labUserUnitY->setText(T(2020));
        labExcitationY->setText(T(2015));
        labYdmsRating->setText(T(2016));
        labYdmsEnd->setText(T(2017));
        labYdmsUse->setText(T(2018));
        labRangeY->setText(T(2192));
        optExcitationY1->setText(NumberTextShown(T(2021)));
        optExcitationY2->setText(NumberTextShown(T(2022)));
        labFilX->setText(T(2023));
        labFilY->setText(T(2030));
        labSkaxLow->setText(T(2024));
        labSkayLow->setText(T(2031));
        labSkaxHigh->setText(T(2025));
        labSkayHigh->setText(T(2032));
        labKalxLow->setText(T(2026));
        labKalyLow->setText(T(2033));
        labKalxHigh->setText(T(2027));
        labKalyHigh->setText(T(2034));
        cmdTeachXDown->setText(T(2028));
        cmdTeachXUpper->setText(T(2029));
        cmdTeachYDown->setText(T(2035));
        cmdTeachYUpper->setText(T(2036));
        chkTransmitterX->setText(T(2258));
        chkTransmitterY->setText(T(2258));
        // Replaces the words from building by the texts of the language and keeps the selected
        // index.
        SetEntries(cboSensorTypeX, Texts({2037, 2038}));
        SetEntries(cboSensorRangeX, Texts({2039, 2040}));
        // Each entry is a number, a space and the text 2177, so just that text depends on the
        // language. These nine calls add to the list without clearing it first.
        for (const char* range : {"1 ", "2 ", "5 ", "10 ", "20 ", "50 ", "100 ", "200 ", "400 "})
            cboPiezoRangeY->addItem(QLatin1String(range) + T(2177));
        auto kind = static_cast<uint8_t>(fkt_ProgramActualSensoricType());
        fkt_ProgramSetYSensorType(*cboSensorTypeY, kind);
        // Asked again after the list of types was filled, so the units are chosen by the kind of
        // sensor that holds at this point.
        kind = static_cast<uint8_t>(fkt_ProgramActualSensoricType());
        fkt_ProgramSetYSensorUnits(*cboEinY, kind);
        SetEntries(cboFilX, Texts({2053, 2054, 2055, 2056, 2057, 2058, 2059, 2060}));
        SetEntries(cboFilY, Texts({2061, 2062, 2063, 2064, 2065, 2066, 2067, 2068}));
        SetEntries(cboINVX, Texts({2152, 2153}));
        SetEntries(cboINVY, Texts({2152, 2153}));
        labINVX->setText(T(2159));
        labINVY->setText(T(2159));

        SSTab1->setTabText(kPageMeasuringMode, T(2069));
        fraMeasuringMode->setTitle(T(2069));
        labMfkt->setText(T(2071));
        labRast->setText(T(2072));
        labBzug->setText(T(2073));
        labTrgp->setText(T(2074));
        labUkpt->setText(T(2075));
        labTaraSps->setText(T(2076));
        labStmd->setText(T(2077));
        labStart->setText(T(2078));
        labStop->setText(T(2079));
        SetEntries(cboMfkt, Texts({2160, 2161, 2162}));
        // 2166 stands before 2165 on purpose: the order must match the one given at building, with
        // the final force last, because that entry is removed by its index further down.
        SetEntries(cboBzug, Texts({2163, 2164, 2166, 2165}));
        SetEntries(cboUkpt, Texts({2167, 2168}));
        // The word for internal is translated once and the letter of the channel is appended,
        // giving one entry for X and one for Y after the external start.
        SetEntries(cboStmd, {T(2172), T(2173) + QStringLiteral("-X"), T(2173) + QStringLiteral("-Y")});

        SSTab1->setTabText(kPageSensorTest, T(2080));
        fraSensorTestX->setTitle(T(2081));
        fraSensorTestY->setTitle(T(2082));
        fraSensorTestRefValueX->setTitle(T(2084));
        fraSensorTestRefValueY->setTitle(T(2084));
        fraSensorTestTolValX->setTitle(T(2086));
        fraSensorTestTolValY->setTitle(T(2086));
        cmdSensorTestRefValX->setText(T(2088));
        cmdSensorTestRefValY->setText(T(2088));
        fraSensortest->setTitle(T(2080));
        labSensortestX->setText(T(2043));
        labSensortestY->setText(T(2043));
        cmdSensortest->setText(T(2044));

        SSTab1->setTabText(kPageEvaluation, T(2089));
        fraEvaluation->setTitle(T(2090));
        fraWindowValues->setTitle(T(2091));
        cmdTipp->setText(T(8805));
        labFtyp->setText(T(2096));
        labFein->setText(T(2097));
        labFaus->setText(T(2098));
        labFgrzXMin->setText(T(2099));
        labFgrzXMax->setText(T(2100));
        labFgrzYMin->setText(T(2101));
        labFgrzYMax->setText(T(2102));
        // Called from SSTab2_Click as well, so the captions of the inner pages are kept in one
        // place.
        subProgramSetEvaluationTabCaptions();
        lvwCurves->setHeaderLabels(Texts({2186, 2187, 2188, 2198}));
        cmdCurveLoad->setText(T(2107));
        cmdCurveSave->setText(T(2108));
        cmdCurveMeas->setText(T(2106));
        cmdCurveClear->setText(T(2105));
        SetEntries(cboFtyp, Texts({2110, 2111, 2112, 2113}));
        SetEntries(cboFein, Texts({2114, 2115, 2116, 2117, 2118}));
        SetEntries(cboFaus, Texts({2119, 2120, 2121, 2122, 2123}));
        cmdHkChange->setText(T(2200));
        cmdRbdChange->setText(T(2200));
        cmdHkNew->setText(T(2201));
        cmdDesigner->setText(T(4827));
        cmdPrintCurveArray->setText(T(2247));
        // The widths follow the texts, so this has to come after both captions were set. The two
        // buttons share the room when the designer is offered.
        if (designer) {
            SetButtonWidth(cmdPrintCurveArray, kPrintWidthWithDesigner);
            SetButtonWidth(cmdDesigner, kDesignerWidth);
        } else {
            SetButtonWidth(cmdPrintCurveArray, kPrintWidthAlone);
        }
        fraHk->setTitle(T(2202));
        labHkLab->setText(Colon(2203));
        labHkXminLab->setText(Colon(2204));
        labHkXmaxLab->setText(Colon(2205));
        labHkDeltaYLab->setText(Colon(2206));
        chkHkCurveOn->setText(T(2207));
        // No text yet for the online and block trend; the neighbouring captions are fixed.
        labTrendOnline->setText(QString());
        labTrendBlock->setText(QString());
        labTrendLab->setText(Colon(2311));
        labTrendDeltaTrendLab->setText(Colon(2209));
        labTrendGewichtungLab->setText(Colon(2210));
        chkTrendCurveOn->setText(T(2211));
        labClinchState->setText(T(2212));
        chkRefCurveOn->setText(T(2224));
        chkRefMinMaxCurveOn->setText(T(2225));
        fraZoom->setTitle(T(2140));
        optManualZoom->setText(T(2213));
        optAutozoom->setText(T(2142));
        labZoomXmin->setText(T(2143));
        labZoomXmax->setText(T(2144));
        labZoomYmin->setText(T(2145));
        labZoomYmax->setText(T(2146));
        fraRbd->setTitle(T(5703) + QStringLiteral(" (") + T(5715) + QLatin1Char(')'));
        fraBpd->setTitle(T(5704) + QStringLiteral(" (") + T(5716) + QLatin1Char(')'));
        chkRBFU->setText(T(5705));
        chkBPFU->setText(T(5705));
        chkRBBE->setText(T(5707));
        chkBPBE->setText(T(5707));
        labRBWE->setText(Colon(5706));
        labBPWE->setText(Colon(5706));
        labRbdKennwert->setText(Colon(5712));
        labBPYSWert->setText(Colon(5713));
        labRbdGrenzeMinMax->setText(Colon(2154));
        labBpdGrenzeMinMax->setText(Colon(2154));
        labRbdGrenzeWarnMinMax->setText(Colon(2155));
        labBpdGrenzeWarnMinMax->setText(Colon(2155));

        SSTab1->setTabText(kPageSwitchPoints, T(2124));
        fraSwitchPointA->setTitle(T(2125));
        fraSwitchPointB->setTitle(T(2126));
        fraSchaCanal->setTitle(T(2128));
        fraSchbCanal->setTitle(T(2128));
        optSchaCanalX->setText(T(2130));
        optSchbCanalX->setText(T(2130));
        optSchaCanalY->setText(T(2132));
        optSchbCanalY->setText(T(2132));
        fraSchaRef->setTitle(T(2134));
        fraSchbRef->setTitle(T(2134));
        optSchaRefAbsolute->setText(T(2136));
        optSchbRefAbsolute->setText(T(2136));
        optSchaRefTrigger->setText(T(2138));
        optSchbRefTrigger->setText(T(2138));
        labSchaValue->setText(T(2174));
        labSchbValue->setText(T(2174));

        SSTab1->setTabText(kPagePresentation, T(2139));
        fraMeasMenu_1->setTitle(T(2141));
        fraDataReduction->setTitle(T(2041));
        labMredOff->setText(T(2042));
        // Index 0 is a filler. The numbers are not consecutive, 2151 is followed by 2184 and then
        // 2560, which is why a table is used and not a sum.
        static constexpr int kMenuTexts[9] = {0, 2147, 2148, 2149, 2150, 2151, 2184, 2560, 2561};
        // arg() is applied to the short pattern before the texts are joined to it, so a percent
        // sign in a translated text is left alone. Box 6 reads: text 2189, a space, 6, then text
        // 2184 in brackets.
        for (int i = 1; i <= 8; ++i)
            chkM[static_cast<size_t>(i)]->setText(T(2189) + QStringLiteral(" %1 (").arg(i) + T(kMenuTexts[i]) + QLatin1Char(')'));
        fraProgramDescription->setTitle(TextWith(7605, QString::number(programModel().bytProgramNo)));
        labProgramDescription->setText(TextWith(7604, appPaths().strDeviceKind));

        // Firmware and program gates.
        const ProgramModel& m = programModel();
        // From here on things are hidden, not shown: a new or file program passes the firmware
        // tests and keeps what they guard.
        if (!Firmware(kFirmwareDataReduction))
            fraDataReduction->setVisible(false);
        if (!Firmware(kFirmwareWindowEntryExitMenu))
            chkM[6]->setVisible(false);
        if (!Firmware(kFirmwareBzugFinalForce)) {
            labTaraSps->setVisible(false);
            cboTaraSps->setVisible(false);
            // Index 3 is the final force. The removal must follow the refilling above, which would
            // otherwise bring the entry back.
            cboBzug->removeItem(3);
        }
        // Takes out the internal start on Y and leaves the external one and X.
        if (!Firmware(kFirmwareRbdBpd))
            cboStmd->removeItem(2);
        // Both values must be nonzero; if either is 0, the two boxes are hidden, also for a new or
        // file program.
        if (!(m.FRBD != 0 && m.CLIN != 0)) {
            chkM[7]->setVisible(false);
            chkM[8]->setVisible(false);
        }
    });
}

// Hides pages and rows and does not show them again, so it suits a freshly built window whose
// pages are still visible.
void frmProgram::subProgramSetTabsByFirmware()
{
    // The inversion rows came with the same firmware as the sensor test and therefore disappear
    // with its page.
    if (!Firmware(kFirmwareSensorTest)) {
        SSTab1->setTabVisible(kPageSensorTest, false);
        for (QWidget* w : std::initializer_list<QWidget*>{labINVX, cboINVX, labINVY, cboINVY})
            w->setVisible(false);
    }
    const ProgramModel& m = programModel();
    // Three conditions have to hold together: a new program with CLIN = 0 passes the firmware test
    // and still loses the page.
    if (!(Firmware(kFirmwareRbdBpd) && m.CLIN != 0 && m.FRBD != 0))
        SSTab2->setTabVisible(kPageRbd, false);
    // Brings the dependent fields in line with the boxes as they stand, since no box has been
    // toggled yet.
    subProgramEnableRbdBpdControls();
}

void frmProgram::subProgramSetEvaluationTabCaptions()
{
    // Every caption whole: the row of tabs is as wide as they need (it neither shortens nor scrolls
    // them), and the layout gives the page that room.
    SSTab2->setTabText(kPageCurves, T(2185));
    SSTab2->setTabText(kPageWindows, T(2109));
    SSTab2->setTabText(kPageEnvelope, T(2199));
    SSTab2->setTabText(kPageRbd, T(3512));
}

// Reads the slider, not the program's data, so the text matches what the user sees. Values above 1
// are explained in blue, 1 in black.
void frmProgram::subProgramShowDataReductionText()
{
    const int16_t n = CInt(sliMred->Value());
    // Puts the slider on a whole number when it stands between two. The comparison avoids setting
    // it again, and causing another change, when it is there already.
    if (sliMred->Value() != n)
        sliMred->setValue(n);
    QPalette palette = labMred->palette();
    if (sliMred->Value() > 1) {
        // n goes into text 8112, followed by an empty line and text 8114.
        labMred->setText(TextWith(8112, QString::number(n)) + QStringLiteral("\n\n") + T(8114));
        palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    } else {
        labMred->setText(T(8111));
        palette.setColor(QPalette::WindowText, QColor(0, 0, 0));
    }
    labMred->setPalette(palette);
}

// Works in two steps for both groups: the first box releases the values and the second box, and
// both boxes together release the limits. With chkBPFU checked and chkBPBE clear, txtBPWE can be
// edited and txtBpdGrenzeMin cannot.
void frmProgram::subProgramEnableRbdBpdControls()
{
    // Counts a partly checked box as on.
    const auto on = [](QCheckBox* box) { return box->checkState() != Qt::Unchecked; };
    bool f = on(chkBPFU);
    for (QWidget* w : std::initializer_list<QWidget*>{chkBPBE, txtBPYSWert, txtBPWE, labBPWE, labBPYSWert})
        w->setEnabled(f);
    // The test of f is needed because a disabled box keeps its check mark: with chkBPFU clear and
    // chkBPBE still checked, the limits must stay disabled.
    bool g = f && on(chkBPBE);
    for (QWidget* w : std::initializer_list<QWidget*>{txtBpdGrenzeMin, txtBpdGrenzeMax, txtBpdGrenzeWarnMin,
                                                      txtBpdGrenzeWarnMax, labBpdGrenzeMinMax, labBpdGrenzeWarnMinMax})
        w->setEnabled(g);
    // f and g are used again for the other group; nothing of the first result is carried over.
    f = on(chkRBFU);
    for (QWidget* w : std::initializer_list<QWidget*>{chkRBBE, txtRBWE, labRBWE, labRbdKennwert, cboRbdk})
        w->setEnabled(f);
    g = f && on(chkRBBE);
    for (QWidget* w : std::initializer_list<QWidget*>{txtRbdGrenzeMin, txtRbdGrenzeMax, txtRbdGrenzeWarnMin,
                                                      txtRbdGrenzeWarnMax, labRbdGrenzeWarnMinMax, labRbdGrenzeMinMax})
        w->setEnabled(g);
}

// Gives both buttons the palette of cmdCurveSave, which serves as the pattern of a normal button.
// That button must therefore not be coloured itself.
void frmProgram::endCurveButtonHighlight()
{
    for (QPushButton* b : {cmdCurveLoad, cmdCurveMeas})
        b->setPalette(cmdCurveSave->palette());
}

// Entering the evaluation page redraws the windows in the graph from the program's values; leaving
// it takes back the highlight and the button that belong to that page.
void frmProgram::SSTab1_Click()
{
    TrapErrorsVoid("SSTab1_Click", [&] {
        if (SSTab1->currentIndex() == kPageEvaluation) {
            // Windows are numbered from 1. A pass over pending events after each one keeps the
            // display alive while the captions are written.
            for (int16_t w = 1; w <= kMeasWindowCount; ++w) {
                fkt_ProgramSetAnnotationAndCaptionFromVar(*graph, w);
                // An event handled in the pass may have deleted this window. Its members, graph
                // among them, must then not be touched, so the method leaves at once.
                if (!ProcessPendingEventsKeeps(this))
                    return;
            }
            cmdTipp->setVisible(true);
            // Comes last because it draws the windows with the annotations that were just set.
            fkt_MeasureRefreshWindows(*graph, fkt_MeasureIsDataWindowOpen());
        } else {
            endCurveButtonHighlight();
            cmdTipp->setVisible(false);
        }
    });
}

// Runs for a page the user picks and for one that program code picks, such as the envelope page in
// formActivate.
void frmProgram::SSTab2_Click()
{
    fkt_ProgramShowSelectedWindow();
    const int page = SSTab2->currentIndex();
    if (page == kPageWindows || page == kPageEnvelope) {
        endCurveButtonHighlight();
        // Going to the windows or the envelope drops a new envelope that still waits for curves.
        // formActivate would otherwise start it later, when the user has moved on to something
        // else.
        bolNewEnvelopeButton = 0;
    }
    subProgramSetEvaluationTabCaptions();
}

// ---- Opening, activation, commands and closing ---------------------------------------------------

void frmProgram::formLoad()
{
    // Yields true when the whole load ran through, and the default false when an error ended it
    // early.
    const bool done = TrapErrors(
        "Form_Load", false,
        [&] {
            // 1. Start pages, no curve text, no pending new-envelope request.
            SSTab1->setCurrentIndex(kPageChannels);
            // The pages are already in front after building, so these calls normally change
            // nothing and start no handler.
            SSTab2->setCurrentIndex(kPageCurves);
            labMeasCurves->setText(QString());
            bolNewEnvelopeButton = 0;
            // 2.
            sub_ParameterizeEnableButtons(false);
            // The curve list belongs to the program as a whole and not to this window, so what an
            // earlier editor left there is cleared first.
            sub_DataClearCurveList(this);
            sub_DataPrepareGraphPlots(*graph);
            // 3.
            subProgramLoadAllFormResStrings();
            // Needs the slider as built and replaces the empty text of labMred; the firmware tests
            // before it may have hidden the frame around it.
            subProgramShowDataReductionText();
            subProgramSetTabsByFirmware();
            // 4.
            const ProgramModel& m = programModel();
            CommContext& ctx = commContext();
            // A new program has no name yet, so one is proposed from text 6904 and the program
            // number, such as the text followed by 12.
            if (m.intSource == kSourceNewProgram) {
                txtProgram->setText(T(6904) + QLatin1Char(' ') + QString::number(m.bytProgramNo));
            } else if (m.intSource != kSourceFile && ctx.intCurrentDevice >= 0) {
                // Reached when the program comes from an instrument and a slot is selected. New
                // and file programs skip this block and keep their pages.
                cmdCurveMeas->setEnabled(true);
                // The answer kTrue means hide. For feature 20, the entry 1, 4 leads to SSTab1 and
                // hides page 4, the switch points. Hiding the page in front makes Qt choose
                // another one.
                for (const FeaturePage& f : kFeaturePages) {
                    if (fkt_ToolsCheckValidity(ctx.intCurrentDevice, f.feature) == kTrue)
                        (f.tabs == 1 ? SSTab1 : SSTab2)->setTabVisible(f.page, false);
                }
                // A set of option bits that are tested one by one with masks; the slot number was
                // checked to be at least 0 above.
                const int16_t p2 = deviceList().slot(ctx.intCurrentDevice).intTormP2;
                if ((p2 & kTormP2Blackbox) != 0)
                    fraMeasMenu_1->setVisible(false);
                // Here the missing bit hides the boxes, while for the frame before it the set bit
                // does.
                if ((p2 & kTormP2TransmitterFeed) == 0) {
                    chkTransmitterX->setVisible(false);
                    chkTransmitterY->setVisible(false);
                }
            }
            // 5.
            fkt_ProgramStatusBarProgramChanged(this, m.intSource == kSourceNewProgram ? kSaveStateChanged : kSaveStateUnchanged,
                                               ctx.intCurrentDevice, m.intSource);
            // 6.
            AppState& app = appState();
            // From here on message boxes belong to this window. formUnload and the destructor give
            // them back to the settings dialog.
            app.lngOwnerHwnd = WindowHandle(this);
            app.bytActiveFormId = kFormIdProgram;
            uiServices().mainActiveFormToFront();
            return true;
        },
        SilentTrap());
    // After a failed load the pages are enabled, so the user can still move through the window.
    if (!done)
        SSTab1->setEnabled(true);
}

// The event comes when the window gains and when it loses the focus; isActiveWindow sorts out the
// loss. While the window is being unloaded, its activation must not start new work.
void frmProgram::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_unloading)
        formActivate();
}

// Runs at each activation, so also after a message box or another window of the program has
// closed. What it does must bear being repeated.
void frmProgram::formActivate()
{
    // Source and instrument can have changed while another window was in front, for example after
    // saving or transmitting.
    subProgramSetCaption(programModel().intSource, commContext().intCurrentDevice);
    uiServices().mainActiveFormToFront();
    fkt_ProgramSetDialogControlFormat();
    // A Quit clicked meanwhile ends the editor inside the pass: then nothing of it is touched.
    if (!ProcessPendingEventsKeeps(this))
        return;
    const int page = SSTab2->currentIndex();
    // The pages for windows and clinch thickness do not show this data and skip the refresh.
    if (page == kPageEnvelope || page == kPageCurves)
        sub_HkKurvenAnzeigenUndAktualisieren(this);
    // A new envelope that waits for curves runs again once they came (e.g. from the measure-in
    // window). Without curves it keeps waiting: the editor is activated again also when New's own
    // note about the missing curves closes.
    if (bolNewEnvelopeButton == kTrue && curveList().intCurveCount > 0) {
        // Cleared before the call below, because that can open a box whose closing activates this
        // window again; the request would then start a second time.
        bolNewEnvelopeButton = 0;
        SSTab2->setCurrentIndex(kPageEnvelope);
        endCurveButtonHighlight();
        cmdHkNew_Click();
    }
}

void frmProgram::subProgramSetCaption(int16_t source, int16_t slot)
{
    setWindowTitle(ProgramCaptionText(source, slot, windowTitle()));
}

// Each page of SSTab1 has its help context at the same index. Without a page in front the index is
// -1, and the test keeps it out of the table.
void frmProgram::cmdHelp_Click()
{
    const int page = SSTab1->currentIndex();
    if (page >= 0 && page < 6)
        sub_FormatShowHelpContext(this, kHelpContexts[page]);
}

void frmProgram::cmdTipp_Click() { uiServices().showModalForm(QStringLiteral("frmProtocolTip"), QString()); }

// The way out through the Cancel button. Program code that must end the window without a question
// calls unloadWindow directly.
void frmProgram::subProgramQuit()
{
    if (quitAgreed())
        unloadWindow();
}

// The question puts off the resetting: when the user stays, the envelope data must remain as it
// is, so it is reset after the answer kTrue.
bool frmProgram::quitAgreed()
{
    if (fkt_MessageSettingsNotTransferred() != kTrue)
        return false;
    sub_HkResetGlobals();
    return true;
}

// May be called from several places, also while an unload is under way; the second call returns at
// once and formUnload runs one time.
void frmProgram::unloadWindow()
{
    if (m_unloading)
        return;
    // Set before formUnload, because the events handled in there can bring another request to
    // close.
    m_unloading = true;
    // The window may be deleted while formUnload runs, and then even close() must not be called on
    // it.
    const QPointer<frmProgram> self(this);
    formUnload();
    if (self)
        close();
}

// Separates two cases: a close that unloadWindow started, where the work is done, and one that the
// user asked for, which still needs the question and the unloading.
void frmProgram::closeEvent(QCloseEvent* event)
{
    if (m_unloading) {
        event->accept();
        return;
    }
    // The close box acts like Quit; while the command group is disabled the window stays.
    if (cmdCancel->isEnabled() && quitAgreed()) {
        // formUnload is called directly here. unloadWindow would call close() again from inside
        // the close that is already running.
        m_unloading = true;
        formUnload();
        event->accept();
        return;
    }
    // Reached when the user declines or the commands are locked, as during a sensor test; the
    // window stays open and unchanged.
    event->ignore();
}

// Sends the program to the instrument; closing or staying open is decided in the procedure, not
// here.
void frmProgram::cmdOK_Click() { fktProgramTransmit(kTrue); }

// The fields are taken over into the program first, since the file is written from there. If that
// step or the file dialog does not answer 1, the method ends and the status bar keeps its state.
void frmProgram::cmdSave_Click()
{
    if (fkt_ProgramGetProgramDialogSettings() != 1)
        return;
    if (fkt_FileDialogSaveProgram() != 1)
        return;
    // Marks the program as saved once the file is written; the source is read here, after the
    // dialog, because saving may have changed it.
    fkt_ProgramStatusBarProgramChanged(this, kSaveStateSaved, commContext().intCurrentDevice, programModel().intSource);
}

// The buttons are locked for the length of the test. With Cancel among them the close box is
// refused too, so the window cannot be closed by the user while the instrument answers.
void frmProgram::cmdSensortest_Click()
{
    fkt_ProgramEnableButtons(0);
    fktProgramSensorTest();
    fkt_ProgramEnableButtons(kTrue);
}

// Wraps a teach action in the same lock that the sensor test uses. The six teach buttons pass
// their action in as a function, so the locking is written once.
void frmProgram::teachIn(const std::function<void()>& teach)
{
    fkt_ProgramEnableButtons(0);
    teach();
    fkt_ProgramEnableButtons(kTrue);
}

void frmProgram::formUnload()
{
    // The pass and the instrument's answer let pending events run; one of them may delete the window
    // (its owner's end): what follows for the program and the instrument is done all the same.
    const QPointer<frmProgram> self(this);
    // Lets what is already waiting run while the window still stands, before the curves and the
    // shared data are taken down.
    ProcessPendingEvents();
    frmParameterize* owner = frmParameterize::instance();
    // Taken into locals before the command is sent, because the wait for the answer can run events
    // and delete this window.
    const int16_t device = commContext().intCurrentDevice;
    const QString active = ActiveProgramLabel();
    // An instrument that was switched to the edited program goes back to its active program: one the
    // program was read from, and one a new or file program was written to (its "PRNR?" answer is the
    // shown active program). A new or file program that was not written switched nothing.
    const bool switched = programModel().intSource >= 0 || m_instrumentSwitched;
    // Nothing is sent without an instrument or when the label is no program number. With the label
    // 12 the command is "PRNR! 12".
    if (switched && device >= 0 && ProgramIsProgramNumber(active))
        fkt_SerialSendCommand(device, QStringLiteral("PRNR! ") + active, kTrue, kTrue);
    // The list widget can be cleared while the window lives. Otherwise at least the count is set
    // to 0, so the curves of the closed editor are not taken for current ones.
    if (self)
        sub_DataClearCurveList(self);
    else
        curveList().intCurveCount = 0;
    sub_HkResetGlobals();
    // The counterpart of the call with false in formLoad: the settings dialog can be used again.
    sub_ParameterizeEnableButtons(true);
    AppState& app = appState();
    app.lngOwnerHwnd = owner ? WindowHandle(owner) : 0;
    app.bytActiveFormId = kFormIdParameterize;
    // Takes back a busy cursor that a step before this one may have left on.
    uiServices().setBusyCursor(false);
}

}  // namespace tormelle
