/*
 * Builds and runs the dialog in which an instrument's basic settings are edited, sent to the
 * station or saved to a file, and from which its programs are opened or copied. The constructor
 * makes the controls and hooks their events, and Form_Load fills the texts and lists. User edits
 * pass through the event filter and the small change handlers, which compare with the value noted
 * beforehand and set the shared changed flag in editorChanges(). OK and Save first move the
 * control values into the records and then write them. programModel().intSource decides nearly
 * every branch: a new set, a file, or from 0 the slot of a station. Calls that let pending events
 * run may end the window, so handlers hold a guarded pointer to it.
 */
#include "paramxfer/frmParameterize.h"

#include "devices/DeviceListView.h"
#include "devices/modDeviceInfo.h"
#include "devices/modDeviceReady.h"
#include "devices/modDeviceTable.h"
#include "devices/modFormatService.h"
#include "devices/modReservation.h"
#include "link/CommContext.h"
#include "link/modLinkResults.h"
#include "link/modSerialCommand.h"
#include "paramxfer/modBasicSettings.h"
#include "paramxfer/modDeviceSettingsFile.h"
#include "paramxfer/modParameterize.h"
#include "paramxfer/modProgramRead.h"
#include "curveview/modProgramStatusBar.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceSlot.h"
#include "records/ProgramCommon.h"
#include "records/ProgramModel.h"
#include "settings/frmPassword.h"
#include "toolbox/AppPaths.h"
#include "toolbox/EditorChanges.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormatCheck.h"
#include "toolbox/modMessage.h"
#include "toolbox/modOpenWindows.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"
#include "toolbox/modEventPasses.h"
#include "toolbox/modFormControls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>

namespace tormelle {

namespace {

// A QPointer turns null by itself when the window is deleted, so a closed window is never handed
// out and the next Load builds a fresh one.
QPointer<frmParameterize> g_instance;

// Lowest firmware numbers for single features, passed to fkt_ToolsIsDeviceVersionValid. The first
// two are tested when the texts are loaded, the other two only when OK is pressed and the
// receiving station is known.
constexpr int32_t kFirmwareMenus = 200204;
constexpr int32_t kFirmwareFrench = 200209;
constexpr int32_t kFirmwareMenuM6 = 200303;
constexpr int32_t kFirmwareMenuM7 = 200502;

constexpr int kTextTransmitQuestion = 6654;
constexpr int kTextTransmitCaption = 6655;
constexpr int kTextNotSupported = 6668;
constexpr int kTextInvalidSettings = 6667;
// In the paired text numbers index 0 belongs to the master password and index 1 to the user
// password; passwordCheck and passwordReveal pick by that index.
constexpr int kTextPasswordLength[2] = {6658, 6663};
constexpr int kTextPasswordRestored = 6659;
constexpr int kTextPasswordCaption[2] = {6660, 6664};
constexpr int kTextPasswordIs[2] = {6661, 6665};
constexpr int kTextProgramNo = 6662;
constexpr int kTextProfibusAddress = 6666;
// One help context for each tab, in tab order.
constexpr int kHelpContexts[3] = {1610, 1620, 1630};

// Creates a control with its object name. The name is copied, so a temporary buffer will do for
// it.
template <typename T>
T* Make(QWidget* parent, const char* name)
{
    auto* control = new T(parent);
    control->setObjectName(QLatin1String(name));
    return control;
}

QLabel* MakeLabel(QWidget* parent, const char* name, double left, double top, double width, double height)
{
    auto* label = Make<QLabel>(parent, name);
    SetTwipsGeometry(label, left, top, width, height);
    return label;
}

QString Text(int number) { return fkt_SystemGetText(number); }

// A partially checked box counts as 0, like an empty one.
int16_t CheckValue(const QCheckBox* box) { return box->checkState() == Qt::Checked ? 1 : 0; }

// Both the main and the keypad Enter key count. The keypad modifier is not among those tested, so
// keypad Enter is still plain.
bool IsPlainEnter(const QKeyEvent* key)
{
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
           && (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
}

}  // namespace

// Gives the open window or null; unlike Load it creates nothing.
frmParameterize* frmParameterize::instance() { return g_instance.data(); }

// Returns the one window, creating it if needed; it does not show it. The pointer is set before
// Form_Load runs, so code that asks instance() during loading already finds the window.
frmParameterize* frmParameterize::Load()
{
    if (!g_instance) {
        g_instance = new frmParameterize(DialogOwner());
        // Closing deletes the object, which in turn clears g_instance.
        g_instance->setAttribute(Qt::WA_DeleteOnClose);
        g_instance->Form_Load();
    }
    return g_instance.data();
}

// Creates all controls at fixed places in twips and connects them; texts and list entries come
// later from subParameterizeLoadAllFormResStrings. The handlers connected here can already fire
// while code fills the controls, which is why they test intParameterizeLoaded before they count a
// change.
frmParameterize::frmParameterize(QWidget* parent) : FormDialog(parent, QString::fromLatin1(kFormParameterize), true)
{
    sub_SystemDialogOpened(this);
    setModal(false);
    SSTab1 = Make<QTabWidget>(this, "SSTab1");
    SetTwipsGeometry(SSTab1, 120, 120, 7695, 6135);
    // The pages start without a parent; addTab makes the tab widget their owner.
    auto* tab0 = Make<QWidget>(nullptr, "SSTab1_0");
    auto* tab1 = Make<QWidget>(nullptr, "SSTab1_1");
    auto* tab2 = Make<QWidget>(nullptr, "SSTab1_2");
    SSTab1->addTab(tab0, QString());
    SSTab1->addTab(tab1, QString());
    SSTab1->addTab(tab2, QString());
    // Places inside a tab are given from the tab strip's top; the pages begin below the tab row.
    constexpr double kTabRow = 360;
    // Converts a place counted from the tab strip into one on the page: left loses 60 and top
    // loses 360. The language frame given as 240, 480 thus lands at 180, 120.
    auto frame = [&](QWidget* tab, const char* name, double left, double top, double width, double height) {
        auto* f = Make<QGroupBox>(tab, name);
        SetTwipsGeometry(f, left - 60, top - kTabRow, width, height);
        return f;
    };

    // Tab 0.
    fraLanguage = frame(tab0, "fraLanguage", 240, 480, 2655, 1215);
    cboLanguageSel = Make<QComboBox>(fraLanguage, "cboLanguageSel");
    SetTwipsGeometry(cboLanguageSel, 240, 480, 2175, 315);
    fraIoNio = frame(tab0, "fraIoNio", 3120, 480, 4335, 1215);
    labNioa = MakeLabel(fraIoNio, "labNioa", 240, 300, 1935, 255);
    cboNioa = Make<QComboBox>(fraIoNio, "cboNioa");
    SetTwipsGeometry(cboNioa, 240, 600, 1935, 315);
    labIngr = MakeLabel(fraIoNio, "labIngr", 2280, 300, 1815, 255);
    cboIngr = Make<QComboBox>(fraIoNio, "cboIngr");
    SetTwipsGeometry(cboIngr, 2280, 600, 1815, 315);
    fraDisplay = frame(tab0, "fraDisplay", 240, 1800, 7215, 1095);
    labLcd_1 = MakeLabel(fraDisplay, "labLcd_1", 240, 300, 1695, 255);
    sliLcd = Make<QSlider>(fraDisplay, "sliLcd");
    sliLcd->setOrientation(Qt::Horizontal);
    sliLcd->setRange(0, 9);
    sliLcd->setTickPosition(QSlider::TicksBelow);
    SetTwipsGeometry(sliLcd, 2880, 240, 3135, 435);
    labLcdMinimum = MakeLabel(fraDisplay, "labLcdMinimum", 2040, 300, 795, 255);
    labLcdMaximum = MakeLabel(fraDisplay, "labLcdMaximum", 6120, 300, 915, 255);
    fraMeasMenu = frame(tab0, "fraMeasMenu", 240, 3000, 4215, 2895);
    labMeasmode = MakeLabel(fraMeasMenu, "labMeasmode", 240, 360, 3735, 255);
    cboMeasmenu = Make<QComboBox>(fraMeasMenu, "cboMeasmenu");
    SetTwipsGeometry(cboMeasmenu, 240, 660, 3735, 315);
    labMeasMenuNote = MakeLabel(fraMeasMenu, "labMeasMenuNote", 240, 1080, 3735, 495);
    labMeasMenuNote->setWordWrap(true);
    fraProfibus = frame(tab0, "fraProfibus", 4680, 3000, 2775, 2895);
    labPbad = MakeLabel(fraProfibus, "labPbad", 240, 360, 1215, 255);
    txtPBAD = Make<QLineEdit>(fraProfibus, "txtPBAD");
    SetTwipsGeometry(txtPBAD, 1560, 330, 975, 315);
    labPBIN = MakeLabel(fraProfibus, "labPBIN", 240, 780, 2295, 255);
    cboPBIN = Make<QComboBox>(fraProfibus, "cboPBIN");
    SetTwipsGeometry(cboPBIN, 240, 1050, 2295, 315);
    labPBUE = MakeLabel(fraProfibus, "labPBUE", 240, 1500, 2295, 255);
    cboPBUE = Make<QComboBox>(fraProfibus, "cboPBUE");
    SetTwipsGeometry(cboPBUE, 240, 1770, 2295, 315);
    labPbVersion = MakeLabel(fraProfibus, "labPbVersion", 240, 2280, 2295, 255);

    // Tab 1.
    fraPasswordAssignment = frame(tab1, "fraPasswordAssignment", 240, 480, 4095, 1215);
    labMasterPassword = MakeLabel(fraPasswordAssignment, "labMasterPassword", 240, 360, 1215, 255);
    txtMasterPassword = Make<QLineEdit>(fraPasswordAssignment, "txtMasterPassword");
    SetTwipsGeometry(txtMasterPassword, 1560, 330, 1215, 315);
    labUserPassword = MakeLabel(fraPasswordAssignment, "labUserPassword", 240, 780, 1215, 255);
    txtUserPassword = Make<QLineEdit>(fraPasswordAssignment, "txtUserPassword");
    SetTwipsGeometry(txtUserPassword, 1560, 750, 1215, 315);
    for (QLineEdit* box : {txtMasterPassword, txtUserPassword})
        box->setEchoMode(QLineEdit::Password);
    fraPasp = frame(tab1, "fraPasp", 4560, 480, 2895, 1215);
    chkEnablePassword = Make<QCheckBox>(fraPasp, "chkEnablePassword");
    SetTwipsGeometry(chkEnablePassword, 240, 480, 2415, 255);
    fraAccessLevels = frame(tab1, "fraAccessLevels", 240, 1800, 4095, 3375);
    // The order here is the index order of chkAccess. The named pointers below and the text
    // numbers in accessTexts follow the same order, so a new or moved entry must be changed in all
    // three places.
    const char* const accessNames[8] = {"chkBasic", "chkMeasProgram", "chkResetStatistic", "chkChannel",
                                        "chkMeasMode", "chkEvaluation", "chkSwitchPoints", "chkTestOperation"};
    for (size_t g = 0; g < chkAccess.size(); ++g) {
        chkAccess[g] = Make<QCheckBox>(fraAccessLevels, accessNames[g]);
        SetTwipsGeometry(chkAccess[g], 240, 360 + 360 * static_cast<double>(g), 3615, 255);
    }
    // Second names for the same boxes, not further controls.
    chkBasic = chkAccess[0];
    chkMeasProgram = chkAccess[1];
    chkResetStatistic = chkAccess[2];
    chkChannel = chkAccess[3];
    chkMeasMode = chkAccess[4];
    chkEvaluation = chkAccess[5];
    chkSwitchPoints = chkAccess[6];
    chkTestOperation = chkAccess[7];

    // Tab 2.
    fraActiveProgram = frame(tab2, "fraActiveProgram", 240, 480, 2835, 1095);
    labProgramNo = MakeLabel(fraActiveProgram, "labProgramNo", 240, 420, 1215, 255);
    txtProgramNo = Make<QLineEdit>(fraActiveProgram, "txtProgramNo");
    SetTwipsGeometry(txtProgramNo, 1560, 390, 975, 315);
    fraTestOperation = frame(tab2, "fraTestOperation", 3300, 480, 4155, 1095);
    cmdTestOperation = Make<QPushButton>(fraTestOperation, "cmdTestOperation");
    SetTwipsGeometry(cmdTestOperation, 240, 360, 3675, 495);
    fraPrograms_0 = frame(tab2, "fraPrograms_0", 240, 1680, 7215, 3855);
    for (size_t k = 0; k < cmdProgram.size(); ++k) {
        // Two columns of four, filled downwards. For k = 5 the left edge is 4200 and the top 360 +
        // 540 * 1 = 900; its check box sits 360 further left and 60 lower, at 3840, 960.
        const double left = k < 4 ? 600 : 4200;
        const double top = 360 + 540 * static_cast<double>(k % 4);
        // The converted name lives until the end of this statement, long enough for Make to copy
        // it.
        chkPrg[k] = Make<QCheckBox>(fraPrograms_0, QStringLiteral("chkPrg_%1").arg(k).toLatin1().constData());
        SetTwipsGeometry(chkPrg[k], left - 360, top + 60, 255, 255);
        chkPrg[k]->setEnabled(false);
        chkPrg[k]->hide();
        cmdProgram[k] = Make<QPushButton>(fraPrograms_0, QStringLiteral("cmdProgram_%1").arg(k).toLatin1().constData());
        SetTwipsGeometry(cmdProgram[k], left, top, 1815 + 960, 375);
        cmdProgram[k]->setText(QString::number(k));
        // A push button in a QDialog is auto-default unless told otherwise, and Enter in another
        // control could then press it and start reading a program.
        cmdProgram[k]->setAutoDefault(false);
        // The filter sees the mouse events before the button does, so it can turn a press and
        // release into a copy; a plain click still arrives at the connected handler.
        cmdProgram[k]->installEventFilter(this);
        connect(cmdProgram[k], &QPushButton::clicked, this, [this, k] { cmdProgram_Click(static_cast<int>(k)); });
    }
    fraPrograms_0->installEventFilter(this);
    // Without tracking, the frame would get move events only while a button is held.
    fraPrograms_0->setMouseTracking(true);
    labCopyPrograms = MakeLabel(fraPrograms_0, "labCopyPrograms", 240, 2640, 6735, 615);
    labCopyPrograms->setWordWrap(true);
    labCopyPrograms->hide();

    // Below the tabs.
    auto button = [this](const char* name, double left, double width) {
        auto* b = Make<QPushButton>(this, name);
        SetTwipsGeometry(b, left, 6300, width, 375);
        b->setAutoDefault(false);
        return b;
    };
    cmdSave = button("cmdSave", 2640, 2055);
    OKButton = button("OKButton", 4800, 1215);
    CancelButton = button("CancelButton", 6120, 1215);
    cmdHelp = button("cmdHelp", 7440, 375);
    cmdHelp->setText(QStringLiteral("?"));
    labActiveProgramNo = Make<QLabel>(this, "labActiveProgramNo");
    labActiveProgramNo->hide();
    sbStatusBar = Make<QStatusBar>(this, "sbStatusBar");
    sbStatusBar->setSizeGripEnabled(false);
    // The window is as high as the row of buttons and the status bar below it need.
    const QSize client = DialogClientSize(7950, 7005).expandedTo(
        QSize(0, cmdSave->geometry().bottom() + 1 + TwipsToPixels(75 + 300)));
    // The row of buttons ends at 6300 + 375 = 6675 twips, and the gap and status bar add 75 + 300,
    // which makes 7050. That is more than the 7005 passed for the height, hence the expansion by
    // the larger of the two.
    setFixedSize(client);
    // The status bar is a plain child and in no layout, so it is placed by hand along the bottom
    // edge; this only holds because the window size is fixed.
    sbStatusBar->setGeometry(0, client.height() - TwipsToPixels(300), client.width(), TwipsToPixels(300));

    connect(OKButton, &QPushButton::clicked, this, &frmParameterize::OKButton_Click);
    connect(cmdSave, &QPushButton::clicked, this, &frmParameterize::cmdSave_Click);
    connect(CancelButton, &QPushButton::clicked, this, &frmParameterize::CancelButton_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmParameterize::cmdHelp_Click);
    connect(cmdTestOperation, &QPushButton::clicked, this, &frmParameterize::cmdTestOperation_Click);

    // Change marking: lists and check boxes record their value when they get the focus and compare
    // on the user's choice; the slider records at the mouse press and compares on its move.
    for (QComboBox* list : {cboLanguageSel, cboNioa, cboIngr, cboPBIN, cboPBUE, cboMeasmenu}) {
        list->installEventFilter(this);
        // activated comes only from a choice by the user, not from setCurrentIndex, so filling the
        // list from code does not reach this handler.
        connect(list, &QComboBox::activated, this, [this, list] { listClicked(list); });
    }
    QList<QCheckBox*> boxes = {chkEnablePassword};
    for (QCheckBox* box : chkAccess)
        boxes << box;
    for (QCheckBox* box : boxes) {
        box->installEventFilter(this);
        // clicked, unlike toggled, is not sent when code sets the box, so loading values does not
        // count as a change.
        connect(box, &QCheckBox::clicked, this, [this, box] { checkClicked(box); });
    }
    sliLcd->installEventFilter(this);
    // valueChanged also comes when code sets the slider; then only the intParameterizeLoaded test
    // inside the check keeps the settings unmarked.
    connect(sliLcd, &QSlider::valueChanged, this, [this](int value) {
        int16_t now = static_cast<int16_t>(value);
        fktParameterizeCheckControlValue(intGotFocusValue, now, editorChanges().intParameterizeChanged);
    });
    for (QLineEdit* box : {txtProgramNo, txtPBAD}) {
        box->installEventFilter(this);
        // textChanged comes for setText as well, so this handler too depends on
        // intParameterizeLoaded while the boxes are being filled.
        connect(box, &QLineEdit::textChanged, this, [this, box] { textChanged(box); });
    }
    for (QLineEdit* box : {txtMasterPassword, txtUserPassword}) {
        box->installEventFilter(this);
        // Typing in a password box only sets its mark. The length test and the confirmation wait
        // until passwordCheck runs on Enter or when the box is left, because a half-typed password
        // would fail them.
        connect(box, &QLineEdit::textChanged, this, [this, box] {
            if (editorChanges().intParameterizeLoaded == kTrue)
                (box == txtMasterPassword ? intMasterPasswordChanged : intUserPasswordChanged) = kTrue;
        });
    }
}

// Puts the shared state in order for a new session: nothing changed yet, not loaded, no drag, and
// the controls of the main window off. Form_Unload is the counterpart that turns them on again and
// releases the station.
void frmParameterize::Form_Load()
{
    CommContext& ctx = commContext();
    fkt_ProgramStatusBarProgramChanged(this, kSaveStateUnchanged, ctx.intCurrentDevice, programModel().intSource);
    editorChanges().intParameterizeChanged = kFalse;
    subParameterizeLoadAllFormResStrings();
    // While this is kFalse the change checks return at once, so values put into the controls are
    // not taken for edits.
    editorChanges().intParameterizeLoaded = kFalse;
    uiServices().mainEnableControls(false);
    // -1 means that no program button is being dragged; 0 is a valid button.
    intDragSource = -1;
    enterOwner(kFormIdParameterize);
    subParameterizeSetCaption();
    sub_ParameterizeEnableButtons(true);
}

// Sets all captions and rebuilds the lists, then takes out what the station or the loaded settings
// do not offer. Lists are cleared before they are filled, so a repeated call does not double their
// entries.
void frmParameterize::subParameterizeLoadAllFormResStrings()
{
    fkt_FileSetCustomIcon(this);
    SSTab1->setTabText(0, Text(2504));
    SSTab1->setTabText(1, Text(2525));
    SSTab1->setTabText(2, Text(2540));
    fraLanguage->setTitle(Text(2505));
    fraIoNio->setTitle(Text(2506));
    fraDisplay->setTitle(Text(2507));
    fraMeasMenu->setTitle(Text(2508));
    fraProfibus->setTitle(Text(2545));
    fraPasswordAssignment->setTitle(Text(2526));
    fraPasp->setTitle(Text(2527));
    fraAccessLevels->setTitle(Text(2528));
    fraActiveProgram->setTitle(Text(2541));
    fraTestOperation->setTitle(Text(2563));
    fraPrograms_0->setTitle(Text(2542));
    labNioa->setText(Text(2509));
    labIngr->setText(Text(2510));
    labLcd_1->setText(Text(2511));
    labLcdMinimum->setText(Text(2512));
    labLcdMaximum->setText(Text(2513));
    labMeasmode->setText(Text(2562));
    labMeasMenuNote->setText(QStringLiteral("(") + Text(2557) + QStringLiteral(" !)"));
    labPbad->setText(Text(2546));
    labPBIN->setText(Text(2547) + QStringLiteral(" (") + Text(2556) + QStringLiteral("):"));
    labPBUE->setText(Text(2548) + QStringLiteral(" (") + TextWith(2555, appPaths().strModel) + QStringLiteral("):"));
    labMasterPassword->setText(Text(2529));
    labUserPassword->setText(Text(2530));
    chkEnablePassword->setText(Text(2531));
    const int accessTexts[8] = {2532, 2533, 2534, 2535, 2536, 2089, 2538, 2539};
    for (size_t g = 0; g < chkAccess.size(); ++g)
        chkAccess[g]->setText(Text(accessTexts[g]));
    labProgramNo->setText(Text(2543));
    cmdTestOperation->setText(Text(2564));
    labCopyPrograms->setText(Text(2554));
    cmdSave->setText(Text(2501));
    OKButton->setText(Text(2502));
    CancelButton->setText(Text(2503));

    cboLanguageSel->clear();
    // Each language carries its word as item data. The position alone would not do, since removing
    // French moves Italian from index 3 to 2 and Spanish from 4 to 3.
    const std::pair<int, const char*> languages[] = {{2519, "DEUTSCH"}, {2520, "ENGLISCH"}, {2553, "FRANZOESISCH"},
                                                     {2558, "ITALIENISCH"}, {2559, "SPANISCH"}};
    for (const auto& [text, word] : languages)
        cboLanguageSel->addItem(Text(text), QString::fromLatin1(word));
    cboNioa->clear();
    cboNioa->addItems({Text(2521), Text(2522)});
    cboIngr->clear();
    cboIngr->addItems({Text(2523), Text(2524)});
    cboPBIN->clear();
    cboPBIN->addItems({Text(2549), Text(2550)});
    cboPBUE->clear();
    cboPBUE->addItems({Text(2551), Text(2552)});
    cboMeasmenu->clear();
    // The position gives the menu number: index 0 is M1 and index 7 is M8. OKButton_Click relies
    // on these positions when it looks up the firmware a menu needs, so the order must stay.
    const int menus[8] = {2514, 2515, 2516, 2517, 2518, 2184, 2560, 2561};
    for (int m = 0; m < 8; ++m)
        cboMeasmenu->addItem(QStringLiteral("M%1: ").arg(m + 1) + Text(menus[m]));

    // What the station's firmware lacks (a new set or a file passes every test).
    int16_t& station = commContext().intCurrentDevice;
    // Below this version neither the menu nor the language can be chosen: the menu list
    // disappears, while the language frame stays visible but disabled.
    if (fkt_ToolsIsDeviceVersionValid(kFirmwareMenus, station) != kTrue) {
        cboMeasmenu->hide();
        fraLanguage->setEnabled(false);
        cboLanguageSel->setEnabled(false);
    }
    // Index 2 is the French entry as the list was filled above; this must follow the filling and
    // come before any other removal.
    if (fkt_ToolsIsDeviceVersionValid(kFirmwareFrench, station) != kTrue)
        cboLanguageSel->removeItem(2);
    const ProgramModel& model = programModel();
    // M7 and M8 are offered only when both values are 1. Index 7 goes first, because removing 6
    // first would move M8 down to 6 and the second call would find nothing at 7. M1 to M6 keep
    // their positions.
    if (!(model.CLIN == 1 && model.FRBD == 1)) {
        cboMeasmenu->removeItem(7);
        cboMeasmenu->removeItem(6);
    }
    // Comes last because it works on the captions that were set above.
    sub_FormatFitCaptions(this);
}

// Puts the title together from where the settings come from. Any source other than a new set or a
// file is used as an index into the device list, so it must be a valid station slot here.
void frmParameterize::subParameterizeSetCaption()
{
    const int16_t source = programModel().intSource;
    QString caption;
    if (source == kSourceNewProgram)
        caption = Text(6914) + QLatin1Char(' ') + Text(6912) + QStringLiteral(" ...");
    else if (source == kSourceFile)
        caption = Text(6912) + QLatin1Char(' ') + Text(6913) + QLatin1Char(' ') + Text(6905) + QStringLiteral(" ...");
    else
        caption = Text(6912) + QLatin1Char(' ') + Text(6913) + QLatin1Char(' ') + Text(6906) + QLatin1Char(' ')
                  + deviceList().slot(source).strCaption + QStringLiteral(" ...");
    setWindowTitle(caption);
}

// Keeps two copies in step, the hidden label and the field in parameterizeSeam(), which can be
// read without the window. Change the number through this method, or the two will differ.
void frmParameterize::setActiveProgramLabel(const QString& text)
{
    labActiveProgramNo->setText(text);
    parameterizeSeam().labActiveProgramNo = text;
}

// Sets the flag and the status bar when the value differs from the one noted earlier. It never
// clears the flag: going from 3 to 5 marks the settings as changed, and going back to 3 simply
// returns and leaves them marked.
void frmParameterize::fktParameterizeCheckControlValue(int16_t& gotFocusValue, int16_t& lostFocusValue, int16_t& flag)
{
    if (editorChanges().intParameterizeLoaded == kFalse)
        return;
    if (gotFocusValue == lostFocusValue)
        return;
    flag = kTrue;
    fkt_ProgramStatusBarProgramChanged(this, kSaveStateChanged, commContext().intCurrentDevice, programModel().intSource);
}

// The same test for texts. passwordCheck also uses it, with two strings that always differ, to
// force the mark.
void frmParameterize::fktParameterizeCheckControlString(QString& gotFocusString, QString& lostFocusString, int16_t& flag)
{
    if (editorChanges().intParameterizeLoaded == kFalse)
        return;
    if (gotFocusString == lostFocusString)
        return;
    flag = kTrue;
    fkt_ProgramStatusBarProgramChanged(this, kSaveStateChanged, commContext().intCurrentDevice, programModel().intSource);
}

// Compares the list's position with the one the event filter noted when the list got the focus.
void frmParameterize::listClicked(QComboBox* list)
{
    int16_t now = static_cast<int16_t>(list->currentIndex());
    fktParameterizeCheckControlValue(intGotFocusValue, now, editorChanges().intParameterizeChanged);
}

// The check state is compared as 1 or 0, in the same field that the lists and the slider use.
void frmParameterize::checkClicked(QCheckBox* box)
{
    int16_t now = CheckValue(box);
    fktParameterizeCheckControlValue(intGotFocusValue, now, editorChanges().intParameterizeChanged);
}

// Runs at each change of the text, so the settings are marked at the first differing character,
// before the number has been checked.
void frmParameterize::textChanged(QLineEdit* box)
{
    QString now = box->text();
    fktParameterizeCheckControlString(strGotFocusString, now, editorChanges().intParameterizeChanged);
}

// Checks the program number against 0 to 7 or the Profibus address against 0 to 127. A refused
// entry is replaced and the box gets the focus back, and false is returned. An accepted number is
// not stored here; the records are filled when OK or Save takes the values.
bool frmParameterize::numberBoxLostFocus(QLineEdit* box)
{
    const bool program = box == txtProgramNo;
    const ProgramCommon& c = programCommon();
    TextBoxState state;
    state.text = box->text();
    // The fallback is the number held in the records, not what the box showed before: with bytPRNR
    // at 3 a refused entry is replaced by 3.
    QString restore = QString::number(program ? c.bytPRNR : c.bytPBAD);
    const int result = fkt_FormatCheckTxtIsNumericValue(state, QStringLiteral("0"), program ? QStringLiteral("7") : QStringLiteral("127"),
                                                        false, restore, Text(program ? kTextProgramNo : kTextProfibusAddress));
    if (result == kCheckAccepted)
        return true;
    // When the check has already put a text back, that text is used; otherwise the stored number
    // is.
    box->setText(state.restored ? state.text : restore);
    box->setFocus();
    return false;
}

// Tests a newly typed password and has it confirmed before it replaces the stored one. Only
// exactly four characters are accepted; after a wrong length or a failed confirmation the stored
// password returns to the box.
void frmParameterize::passwordCheck(QLineEdit* box)
{
    const bool master = box == txtMasterPassword;
    int16_t& mark = master ? intMasterPasswordChanged : intUserPasswordChanged;
    // Without a new text there is nothing to ask. The second test stops a nested call: the dialogs
    // opened below take the focus from the box, and that loss of focus leads here again.
    if (mark == kFalse || m_checking)
        return;
    mark = kFalse;
    m_checking = true;
    ProgramCommon& c = programCommon();
    QString& stored = master ? c.strMPAS : c.strUPAS;
    const int index = master ? 0 : 1;
    if (box->text().size() == 4) {
        QString confirmed;
        // An empty confirmed text counts as refused, even when the call itself reports success.
        if (fkt_PasswordConfirm(box->text(), true, &confirmed, this) && !confirmed.isEmpty()) {
            stored = confirmed;
            // The texts only need to differ. The box is not compared with an earlier value, so
            // this pair makes the shared check set the changed flag and the status bar.
            QString x = QStringLiteral("X");
            QString y = QStringLiteral("Y");
            fktParameterizeCheckControlString(x, y, editorChanges().intParameterizeChanged);
        } else {
            box->setText(stored);
        }
    } else {
        uiServices().msgBox(Text(kTextPasswordLength[index]) + kLineBreak + Text(kTextPasswordRestored), vbOKOnly | vbCritical,
                            Text(kTextPasswordCaption[index]));
        box->setText(stored);
        box->setFocus();
    }
    // Needed a second time: putting the stored text back with setText sends textChanged, which
    // sets the mark again. Without this the restored password would be asked for at the next loss
    // of focus.
    mark = kFalse;
    m_checking = false;
}

// Shows the password held in the records, not the characters typed in the box. The event filter
// calls it for a right click with Shift, Ctrl and Alt held together.
void frmParameterize::passwordReveal(QLineEdit* box)
{
    const bool master = box == txtMasterPassword;
    const int index = master ? 0 : 1;
    // Shown only to whoever gives the program password, whatever the security level.
    if (fkt_DataCheckProgramPassword(Text(kTextPasswordCaption[index])) != kGuardGranted)
        return;
    const ProgramCommon& c = programCommon();
    uiServices().msgBox(Text(kTextPasswordIs[index]) + QLatin1Char(' ') + (master ? c.strMPAS : c.strUPAS),
                        vbOKOnly | vbInformation, Text(kTextPasswordCaption[index]));
    (master ? intMasterPasswordChanged : intUserPasswordChanged) = kFalse;
}

// Finds the program button under a point on the screen, or -1. Screen coordinates are needed
// because during a drag all mouse events go to the pressed button, and their local positions refer
// to that one. Hidden buttons do not count.
int frmParameterize::programButtonAt(const QPoint& globalPos) const
{
    for (size_t k = 0; k < cmdProgram.size(); ++k) {
        const QPushButton* b = cmdProgram[k];
        if (b->isVisible() && b->rect().contains(b->mapFromGlobal(globalPos)))
            return static_cast<int>(k);
    }
    return -1;
}

// Handles what the controls' signals do not give: dragging between program buttons, noting values
// at focus, and checks on leaving a box. It returns true only where the control must not see the
// event, which is after a copy, for Enter in a password box and for the password display;
// otherwise the control handles the event as usual.
bool frmParameterize::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Program buttons: a drag from one onto another copies inside a station. The press, the moves
    // and the release all reach the pressed button; the release over another button starts the copy.
    for (size_t k = 0; k < cmdProgram.size(); ++k) {
        if (watched != cmdProgram[k])
            continue;
        // Only mouse events are read as such; a button gets paint, focus and other events too.
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
            return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Copying by drag works only between programs of a station. For a new set or a file the
        // source stays -1 and the button just behaves as a button.
        const bool station = programModel().intSource >= 0;
        if (type == QEvent::MouseButtonPress) {
            if (mouse->button() == Qt::LeftButton) {
                intDragSource = station ? static_cast<int16_t>(k) : int16_t(-1);
                // Pushes a cursor for the whole application. It must be taken off again, which the
                // release does, or Form_Unload if the window ends during a drag.
                if (station)
                    QApplication::setOverrideCursor(Qt::DragCopyCursor);
            } else {
                intDragSource = -1;
            }
            m_pressedProgram = static_cast<int16_t>(k);
            intDragOverProgram = -1;
            intCopyRunning = 0;
        } else if (type == QEvent::MouseMove) {
            // A move event reports no single button, so the held ones are read from buttons();
            // without the left one there is no drag target.
            const int over = (mouse->buttons() & Qt::LeftButton) ? programButtonAt(mouse->globalPosition().toPoint()) : -1;
            intDragOverProgram = static_cast<int16_t>(over);
        } else if (type == QEvent::MouseButtonRelease) {
            if (QApplication::overrideCursor())
                QApplication::restoreOverrideCursor();
            const int target = mouse->button() == Qt::LeftButton ? programButtonAt(mouse->globalPosition().toPoint()) : -1;
            // The source is kept in a local variable and the drag state cleared before the copy
            // begins, so the drag is already over while the copy runs.
            const int16_t from = intDragSource;
            intDragSource = -1;
            intDragOverProgram = -1;
            m_pressedProgram = -1;
            // Pressing 2 and releasing over 5 copies program 2 to 5. Releasing over 2 itself fails
            // target != from, so the event goes on to the button and becomes a normal click;
            // releasing beside the buttons gives target -1 and copies nothing.
            if (station && from >= 0 && target >= 0 && target != from && intCopyRunning == 0) {
                intCopyRunning = kTrue;
                fkt_ParameterizeCopyProgram(from, static_cast<int16_t>(target));
                intCopyRunning = 0;
                // The button never sees this release because the event is swallowed. It would stay
                // pressed, so it is raised here, which does not send clicked.
                static_cast<QPushButton*>(watched)->setDown(false);
                return true;
            }
        }
        return false;
    }
    // Between the buttons there is no target.
    if (watched == fraPrograms_0 && type == QEvent::MouseMove) {
        intDragOverProgram = -1;
        return false;
    }
    // Notes the value that later changes are compared with. One number and one text are enough for
    // all controls, as only one control has the focus at a time.
    if (type == QEvent::FocusIn) {
        if (auto* list = qobject_cast<QComboBox*>(watched))
            intGotFocusValue = static_cast<int16_t>(list->currentIndex());
        else if (auto* box = qobject_cast<QCheckBox*>(watched))
            intGotFocusValue = CheckValue(box);
        else if (watched == txtProgramNo || watched == txtPBAD)
            strGotFocusString = static_cast<QLineEdit*>(watched)->text();
        return false;
    }
    // The filter runs before the slider handles the press, so this is still the value from before
    // the move.
    if (watched == sliLcd && type == QEvent::MouseButtonPress) {
        intGotFocusValue = static_cast<int16_t>(sliLcd->value());
        return false;
    }
    if ((watched == txtProgramNo || watched == txtPBAD) && type == QEvent::FocusOut) {
        // Checked when the box is left within the window, once (not while the box's own message
        // shows, nor when another window comes to the front).
        if (isVisible() && !m_checking && FocusLeavesControl(event)) {
            m_checking = true;
            numberBoxLostFocus(static_cast<QLineEdit*>(watched));
            m_checking = false;
        }
        return false;
    }
    if (watched == txtMasterPassword || watched == txtUserPassword) {
        auto* box = static_cast<QLineEdit*>(watched);
        int16_t& mark = box == txtMasterPassword ? intMasterPasswordChanged : intUserPasswordChanged;
        if (type == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Enter checks the password at once and is then swallowed, so the dialog does not act
            // on it as well.
            if (IsPlainEnter(key)) {
                passwordCheck(box);
                return true;
            }
            // Tab leaves the box (the check follows with the focus), it is no key the box takes.
            if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
                mark = kFalse;
        } else if (type == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const Qt::KeyboardModifiers all = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
            // All three modifiers must be down; others, such as the keypad one, are masked out and
            // make no difference.
            if (mouse->button() == Qt::RightButton && (mouse->modifiers() & all) == all) {
                passwordReveal(box);
                return true;
            }
            mark = kFalse;
        } else if (FocusLeavesControl(event)) {
            // Called whenever the box is left; passwordCheck returns at once if the text was not
            // changed.
            passwordCheck(box);
        }
        return false;
    }
    return FormDialog::eventFilter(watched, event);
}

// Opens program k from wherever the settings come from. The buttons are off during the read, so no
// second read can be started from them.
void frmParameterize::cmdProgram_Click(int k)
{
    // The read and the pass let pending events run; one of them may end this window.
    const QPointer<frmParameterize> self(this);
    // The returns inside this block leave only the block, not the method; this holds for the other
    // handlers built the same way.
    TrapErrorsVoid("cmdProgram_Click", [&] {
        sub_ParameterizeEnableButtons(false);
        int16_t source = programModel().intSource;
        if (source == kSourceNewProgram || source == kSourceFile) {
            fkt_DataReadProgram(source, static_cast<int16_t>(k));
        } else {
            int16_t station = commContext().intCurrentDevice;
            // If this check does not give 1, the station is not read, but the buttons are still
            // turned on again below.
            if (fkt_DeviceCheckProfibusInput(station) == 1)
                fkt_DataReadProgram(station, static_cast<int16_t>(k));
        }
        // The pointer is tested first so that a window already gone is not passed to the second
        // call, which itself tells whether the window lived through the pending events.
        if (!self || !ProcessPendingEventsKeeps(this))
            return;
        // While the program editor is open the buttons stay off, Cancel included, and that in turn
        // keeps userClose from closing this window beneath it.
        if (!uiServices().isFormLoaded(QStringLiteral("frmProgram")))
            sub_ParameterizeEnableButtons(true);
        intDragSource = -1;
        intDragOverProgram = -1;
    });
}

// Sends the settings to a station. The order matters: first the question and the user password,
// then the choice of a station for a new set or a file, then the tests that need this station, and
// only after them are the values taken and written.
void frmParameterize::OKButton_Click()
{
    // The questions and the exchanges with the instrument let pending events run; one of them may
    // end this window (its close box): then nothing of it is touched.
    const QPointer<frmParameterize> self(this);
    TrapErrorsVoid("OKButton_Click", [&] {
        const QString kind = appPaths().strDeviceKind;
        if (deviceListView().count() == 0) {
            uiServices().msgBox(TextWith(kTextNoDevices, kind) + kLineBreak + kLineBreak + TextWith(kTextNoDevicesHint, kind),
                                vbOKOnly | vbInformation, Text(kTextNoDevicesTitle));
            return;
        }
        // At user level 0 the question is skipped and sending starts with the password check.
        if (appSettings().bytUserlevel != 0) {
            const int answer = uiServices().msgBox(Text(kTextTransmitQuestion), vbYesNoCancel | vbQuestion, Text(kTextTransmitCaption));
            if (!self)
                return;
            // No closes the window without sending; Cancel or closing the question leaves it open
            // with the edits in place.
            if (answer == vbNo) {
                unload();
                return;
            }
            if (answer != vbYes)
                return;
        }
        if (fkt_DataCheckUserPassword(Text(kTextTransmitQuestion)) != kGuardGranted || !self)
            return;
        CommContext& ctx = commContext();
        const int16_t source = programModel().intSource;
        if (source == kSourceNewProgram || source == kSourceFile) {
            sub_ParameterizeEnableButtons(false);
            // A new set or a file has no station yet. Both tests are needed: the choice may be
            // declined, or no current station may be set afterwards.
            if (fkt_DataSelectDevice(true) == 0 || ctx.intCurrentDevice < 0 || !self) {
                sub_ParameterizeEnableButtons(true);
                return;
            }
        }
        if (fkt_DataCheckDeviceReady(ctx.intCurrentDevice) != 1 || !self)
            return;
        const int menu = cboMeasmenu->currentIndex();
        // Index 5 is M6, and 6 and 7 are M7 and M8; every other position needs nothing. M8 at
        // index 7 asks for 200502. The test is repeated here because a new set or a file passed it
        // when the window was loaded, and only now is the station known.
        const int32_t needed = menu == 5 ? kFirmwareMenuM6 : menu >= 6 ? kFirmwareMenuM7 : 0;
        if (needed != 0 && fkt_ToolsIsDeviceVersionValid(needed, ctx.intCurrentDevice) != kTrue) {
            // The list is on the first tab, which may be hidden behind another one, so that tab is
            // brought forward before the list gets the focus.
            SSTab1->setCurrentIndex(0);
            cboMeasmenu->setFocus();
            uiServices().msgBox(TextWith(kTextNotSupported, cboMeasmenu->currentText(), appPaths().strDeviceKind),
                                vbOKOnly | vbExclamation, Text(kTextInvalidSettings));
            return;
        }
        // The controls are not bound to the records; without this step the write would send the
        // old values.
        sub_ParameterizeTakeValues();
        sub_ParameterizeEnableButtons(false);
        uiServices().setBusyCursor(true);
        const int16_t result = fkt_DataWriteBasicSettings(ctx.intCurrentDevice);
        // Belongs to the application and not to this window, so it is reset before the test
        // whether the window still exists.
        uiServices().setBusyCursor(false);
        if (!self)
            return;
        sub_ParameterizeEnableButtons(true);
        // Any other result leaves the changed flag set, so the settings still count as not
        // transferred.
        if (result == kLinkDone) {
            editorChanges().intParameterizeChanged = kFalse;
            fkt_ProgramStatusBarProgramChanged(this, kSaveStateSaved, ctx.intCurrentDevice, programModel().intSource);
        }
        setActiveProgramLabel(txtProgramNo->text());
    });
}

// Saves to a file without needing a station. Only the status bar is updated on success; the
// changed flag is not cleared here, since the instrument has not received the values.
void frmParameterize::cmdSave_Click()
{
    TrapErrorsVoid("cmdSave_Click", [&] {
        sub_ParameterizeTakeValues();
        if (fkt_FileDialogSaveParameterize() == 1)
            fkt_ProgramStatusBarProgramChanged(this, kSaveStateSaved, commContext().intCurrentDevice, programModel().intSource);
    });
}

void frmParameterize::CancelButton_Click()
{
    // Only the answer -1 closes the window; any other keeps it open.
    if (fkt_MessageSettingsNotTransferred() == -1)
        unload();
}

void frmParameterize::cmdHelp_Click()
{
    const int tab = SSTab1->currentIndex();
    // Without a current tab the index is -1, and the first tab's help is shown; tab 2 gives 1630.
    sub_FormatShowHelpContext(this, kHelpContexts[tab >= 0 && tab < 3 ? tab : 0]);
}

void frmParameterize::cmdTestOperation_Click() { fkt_FormatRunNumericTestOperation(); }

void frmParameterize::userClose()
{
    // The close box asks nothing. While Cancel is off (a transfer runs, or the program editor that this
    // window owns is open with its own question about unsent changes) the window stays.
    if (!CancelButton->isEnabled())
        return;
    unload();
}

void frmParameterize::changeEvent(QEvent* event)
{
    // The event comes both when the window becomes active and when it stops being so; only the
    // first should bring it to the front.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        raise();
    FormDialog::changeEvent(event);
}

// Form_Unload runs before the base class ends the dialog, while the window and its controls still
// exist. The active form is set last, and it lies in the shared state rather than in this object.
void frmParameterize::done(int result)
{
    Form_Unload();
    FormDialog::done(result);
    appState().bytActiveFormId = 1;
}

// Gives back everything the window holds in shared state: cursor, source, loaded flag, the seam's
// function, the main window's controls and the reservation of the station.
void frmParameterize::Form_Unload()
{
    // A second call must do nothing, or it would release the station and reset the shared state
    // again when another window may already be using them.
    if (m_unloaded)
        return;
    m_unloaded = true;
    // A drag may still be under way with its cursor set; left in place, it would cover the whole
    // application after the window is gone.
    if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    programModel().intSource = 0;
    editorChanges().intParameterizeLoaded = kFalse;
    // Cleared so that nothing calls it on behalf of a window that has ended.
    parameterizeSeam().readProgramNames = nullptr;
    uiServices().mainEnableControls(true);
    fkt_CommReserveDevice(commContext().intCurrentDevice, kRelease, kTrue);
}

}  // namespace tormelle
