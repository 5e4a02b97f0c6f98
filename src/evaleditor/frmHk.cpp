/*
 * Runs the window in which the envelope and trend settings of a measuring program are edited, with
 * fields and switches on one tab and freehand redrawing of the tolerance band on the other.
 * sub_HkOpenEditor fills the controls from the shared envelope edit state and program model while
 * a ready flag is zero, so that filling is not taken for editing. Later changes pass through the
 * value handlers or the drawing timer into that shared state, and the curves are redrawn from it.
 * OK starts a timer whose tick copies the controls into the program model and the program editor's
 * own controls, while Cancel restores the saved state; both end in unloadWindow. An event pass can
 * destroy the window, so the methods test for that before they touch members again.
 */
#include "evaleditor/frmHk.h"

#include "curveview/modCurveWindows.h"
#include "evaleditor/ProgramEditorLink.h"
#include "evaleditor/modEditorWindow.h"
#include "evaluation/modHkBand.h"
#include "evaluation/modHkBandUtil.h"
#include "evaluation/modEvalArithmetic.h"
#include "evaleditor/modHkEditor.h"
#include "evaluation/modHkReference.h"
#include "evaluation/modHkState.h"
#include "evaluation/modHkTrend.h"
#include "graph/CWGraph.h"
#include "graph/CWNumEdit.h"
#include "link/CommContext.h"
#include "link/modMeasArrays.h"
#include "curveview/modCurveListPlots.h"
#include "curveview/modHkDisplay.h"
#include "curveview/modMeasureGraph.h"
#include "curveview/modProgramGraphZoom.h"
#include "curveview/modProgramStatusBar.h"
#include "curveview/modResultViewFillers.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/CurveList.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/ProgramModel.h"
#include "settings/modRegistry.h"
#include "toolbox/EditorChanges.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modMessage.h"
#include "toolbox/modServices.h"
#include "toolbox/modSystemForms.h"
#include "toolbox/modText.h"
#include "toolbox/modEventPasses.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScopedValueRollback>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tormelle {

// The position in this list is tied to the weight number in brackets, which is what the program
// model stores in TGEW: entry i stands for TGEW i + 1. "1/17   (5)" has index 4, acceptNow stores
// 5 for it, and sub_HkOpenEditor selects index 4 again for a stored 5. Reordering or inserting
// entries would change the meaning of stored programs.
const char* const kHkTrendWeightEntries[20] = {
    "1/256 (1)", "1/128 (2)", "1/64   (3)", "1/32   (4)", "1/17   (5)", "1/16   (6)", "1/15   (7)",
    "1/14   (8)", "1/13   (9)", "1/12 (10)", "1/11 (11)", "1/10 (12)", "1/9   (13)", "1/8   (14)",
    "1/7   (15)", "1/6   (16)", "1/5   (17)", "1/4   (18)", "1/3   (19)", "1/2   (20)"};

namespace {

// Written to bytActiveFormId when the window is built; unloadWindow writes the program editor's
// number in its place.
constexpr uint8_t kFormIdEnvelopeEditor = 9;
constexpr uint8_t kFormIdProgramEditor = 3;
// Least window size in twips for the right column as designed. subHkArrangeControls adds what the
// fitted column needs beyond kColumnWidth: a column of 4015 raises the least width to at least
// 11850 + 400 = 12250.
constexpr int32_t kMinWidth = 11850;
constexpr int32_t kMinHeight = 8685;
/// The envelope editor's right column as designed [twips]: the tab control's width (its frames are
/// 240 narrower) and its distance from the window's right edge.
constexpr double kColumnWidth = 3615;
constexpr double kColumnRightMargin = 105;
/// The row of tabs that the pages' places were designed under, less a margin of two pixels [twips].
constexpr double kTabRowTwips = 330;
// Highest index of the arrays of drawn points, which are filled from index 1. refDrawTick takes
// further points while the count is below 3999, so the last index written is 3998 and stays inside
// the arrays.
constexpr int kDrawCapacity = 4000;
// Number of earlier bands that cmdBack can bring back. An eleventh stroke in a row pushes the
// oldest one out.
constexpr int kUndoSlots = 10;
constexpr int kHelpParameter = 3602;
constexpr int kHelpEdit = 3601;
/// Track mode in which the graph only reports mouse events.
constexpr int16_t kTrackPlainEvents = 1;
/// Repeat modes of TimerButtonRepeat.
constexpr int16_t kRepeatZoomIn = 5;
constexpr int16_t kRepeatZoomOut = 6;

// The window deletes itself when it closes, so a plain pointer would be left dangling; the
// QPointer turns null with the object, and load() then builds a new window.
QPointer<frmHk> g_editor;
// Zero while sub_HkOpenEditor fills the controls and kTrue afterwards. fktHkCheckControlValue,
// trendWeightClicked and xLimitChanged return at once while it is zero. deltaChanged does not look
// at it and compares the field with the stored value instead.
int16_t g_editorReady = 0;


/// A number as the system's number format writes it (the decimal separator of the settings).
QString NumberText(float value) { return SngToLocaleStr(value); }

using controls::Named;

/// Sets a check box by code; its toggled handler runs when the value changes.
void SetChecked(QAbstractButton* box, bool checked) { box->setChecked(checked); }

/// The caption of a trend switch: its text, a blank and "On" or "Off".
QString SwitchCaption(int textNumber, bool on) { return T(textNumber) + QLatin1Char(' ') + T(on ? 2302 : 2301); }

void SetBusyPointer(bool busy) { uiServices().setBusyCursor(busy); }

}  // namespace

int16_t& intHkEditorReady() { return g_editorReady; }

frmHk* frmHk::loaded() { return g_editor.data(); }

// Creates the window on the first call, with the program editor's form as its parent, and hands
// out the same object until it is closed. The constructor sets up controls and captions but no
// program values; those come from sub_HkOpenEditor.
frmHk& frmHk::load()
{
    if (!g_editor) {
        g_editor = new frmHk(ProgramEditorForm());
    }
    return *g_editor;
}

// The order counts: the later steps use the control pointers that buildControls sets, and
// connecting the handlers after building means that the first selections made there, such as
// optEditOff, reach no handler.
frmHk::frmHk(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmHk"));
    // The object is destroyed after a close that was accepted. A close event that closeEvent
    // ignores leaves it alive.
    setAttribute(Qt::WA_DeleteOnClose);
    m_sngDrawX.redim(0, kDrawCapacity);
    m_sngDrawY.redim(0, kDrawCapacity);
    buildControls();
    sub_CurveWindowOpened(this, CurveWindowKind::Hk, {txtZoomXMin, txtZoomXMax, txtZoomYMin, txtZoomYMax});
    connectHandlers();
    // Load.
    AppState& app = appState();
    // Owner window and active form are application-wide state, taken over here and given back to
    // the program editor in unloadWindow.
    app.lngOwnerHwnd = static_cast<qintptr>(winId());
    app.bytActiveFormId = kFormIdEnvelopeEditor;
    raise();
    subHkLoadAllFormResStrings();
    m_bytUndoLevel = 0;
}

frmHk::~frmHk()
{
    // Clears the pointer just when it refers to this object, so that an instance made without
    // load() cannot unregister the loaded one.
    if (g_editor == this)
        g_editor = nullptr;
}

// Places the controls as designed, in twips. These places are a starting point:
// subHkArrangeControls moves and widens them once the captions of the language are known, and it
// expects all of them to exist.
void frmHk::buildControls()
{
    const QSize client = DialogClientSize(11730, 8190);
    resize(client);

    graph = Named(new CWGraph(this), "graph");
    SetTwipsGeometry(graph, 120, 120, 7815, 6615);

    SSTab1 = Named(new QTabWidget(this), "SSTab1");
    SetTwipsGeometry(SSTab1, 8040, 120, 3615, 5145);
    auto* tab0 = new QWidget;
    auto* tab1 = new QWidget;
    tab0->setObjectName(QStringLiteral("SSTab1_0"));
    tab1->setObjectName(QStringLiteral("SSTab1_1"));
    SSTab1->addTab(tab0, QString());
    SSTab1->addTab(tab1, QString());

    // The pages' frames stand right under the tab control's own row of tabs (a page begins below it).
    fraEnvelope = Named(new QGroupBox(tab0), "fraEnvelope");
    // Page positions are given as designed, less the row of tabs: a designed top of 360 becomes
    // 360 - 330 = 30 inside the page.
    SetTwipsGeometry(fraEnvelope, 120, 360 - kTabRowTwips, 3375, 1935);
    chkEnvelopeOn = Named(new QCheckBox(fraEnvelope), "chkEnvelopeOn");
    SetTwipsGeometry(chkEnvelopeOn, 240, 240, 2900, 255);
    labEnvelopeXMin = Named(new QLabel(fraEnvelope), "labEnvelopeXMin");
    SetTwipsGeometry(labEnvelopeXMin, 240, 600, 1400, 240);
    txtEnvelopeXMin = Named(new CWNumEdit(fraEnvelope), "txtEnvelopeXMin");
    SetTwipsGeometry(txtEnvelopeXMin, 240, 840, 1335, 315);
    labEnvelopeXMax = Named(new QLabel(fraEnvelope), "labEnvelopeXMax");
    SetTwipsGeometry(labEnvelopeXMax, 1680, 600, 1600, 240);
    txtEnvelopeXMax = Named(new CWNumEdit(fraEnvelope), "txtEnvelopeXMax");
    SetTwipsGeometry(txtEnvelopeXMax, 1680, 840, 1335, 315);
    labEnvelopeDeltaY = Named(new QLabel(fraEnvelope), "labEnvelopeDeltaY");
    SetTwipsGeometry(labEnvelopeDeltaY, 240, 1200, 1400, 240);
    txtEnvelopeDeltaY = Named(new CWNumEdit(fraEnvelope), "txtEnvelopeDeltaY");
    SetTwipsGeometry(txtEnvelopeDeltaY, 240, 1440, 1335, 315);

    fraTrendCurve = Named(new QGroupBox(tab0), "fraTrendCurve");
    SetTwipsGeometry(fraTrendCurve, 120, 2400 - kTabRowTwips, 3375, 1755);
    chkTrendEnvelope = Named(new QCheckBox(fraTrendCurve), "chkTrendEnvelope");
    SetTwipsGeometry(chkTrendEnvelope, 240, 240, 2900, 255);
    chkTrendOnline = Named(new QCheckBox(fraTrendCurve), "chkTrendOnline");
    SetTwipsGeometry(chkTrendOnline, 240, 480, 2900, 255);
    chkTrendBlock = Named(new QCheckBox(fraTrendCurve), "chkTrendBlock");
    SetTwipsGeometry(chkTrendBlock, 240, 720, 2900, 255);
    labTrendDelta = Named(new QLabel(fraTrendCurve), "labTrendDelta");
    SetTwipsGeometry(labTrendDelta, 240, 1080, 1400, 240);
    txtTrendDelta = Named(new CWNumEdit(fraTrendCurve), "txtTrendDelta");
    SetTwipsGeometry(txtTrendDelta, 240, 1320, 1335, 315);
    labTrendWeight = Named(new QLabel(fraTrendCurve), "labTrendWeight");
    SetTwipsGeometry(labTrendWeight, 1800, 1080, 1400, 240);
    cboTrendWeight = Named(new QComboBox(fraTrendCurve), "cboTrendWeight");
    SetTwipsGeometry(cboTrendWeight, 1800, 1320, 1335, 315);
    for (const char* entry : kHkTrendWeightEntries)
        cboTrendWeight->addItem(QLatin1String(entry));
    // Adding the first item to an empty combo box selects it. The selection is taken back here so
    // that none shows until sub_HkOpenEditor chooses the entry that belongs to TGEW.
    cboTrendWeight->setCurrentIndex(-1);

    fraClinch = Named(new QGroupBox(tab0), "fraClinch");
    SetTwipsGeometry(fraClinch, 120, 4260 - kTabRowTwips, 3375, 735);
    // A push button in spite of its prefix: it has no state to read and acts when it is clicked.
    chkResetClinch = Named(new QPushButton(fraClinch), "chkResetClinch");
    SetTwipsGeometry(chkResetClinch, 240, 300, 2895, 330);

    fraEditor1 = Named(new QGroupBox(tab1), "fraEditor1");
    SetTwipsGeometry(fraEditor1, 120, 480 - kTabRowTwips, 3375, 4455);
    optEditOff = Named(new QRadioButton(fraEditor1), "optEditOff");
    // Two pixels lower than designed: a title with an accented capital ("Éditer") is that much higher.
    SetTwipsGeometry(optEditOff, 240, 270, 2900, 255);
    optEditOben = Named(new QRadioButton(fraEditor1), "optEditOben");
    SetTwipsGeometry(optEditOben, 240, 510, 2900, 255);
    optEditUnten = Named(new QRadioButton(fraEditor1), "optEditUnten");
    SetTwipsGeometry(optEditUnten, 240, 750, 2900, 255);
    optEditOff->setChecked(true);
    labEditor1 = Named(new QLabel(fraEditor1), "labEditor1");
    SetTwipsGeometry(labEditor1, 120, 1080, 3135, 2775);
    labEditor1->setWordWrap(true);
    labEditor1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    cmdBack = Named(new QPushButton(fraEditor1), "cmdBack");
    SetTwipsGeometry(cmdBack, 840, 3960, 1695, 375);
    cmdBack->setEnabled(false);

    fraEdit = Named(new QGroupBox(this), "fraEdit");
    SetTwipsGeometry(fraEdit, 8160, 5340, 3375, 2055);
    // The two lists run in parallel, name i belonging to member i, so a new box has to go into
    // both at the same place and the loop's 6 has to follow. Rows are 285 twips apart; the fifth
    // box (i = 4) stands at 240 + 1140 = 1380.
    const char* const boxes[] = {"chkMeasCurveOn", "chkRefCurveOn",   "chkRefMinMaxCurveOn",
                                 "chkHkCurveOn",   "chkTrendCurveOn", "chkWindowsOn"};
    QCheckBox** members[] = {&chkMeasCurveOn, &chkRefCurveOn,   &chkRefMinMaxCurveOn,
                             &chkHkCurveOn,   &chkTrendCurveOn, &chkWindowsOn};
    for (int i = 0; i < 6; ++i) {
        *members[i] = Named(new QCheckBox(fraEdit), boxes[i]);
        SetTwipsGeometry(*members[i], 240, 240 + 285 * i, 3000, 255);
    }
    // These stay off until sub_HkOpenEditor has copied the graph and knows whether there are
    // curves to show.
    chkMeasCurveOn->setEnabled(false);
    chkRefCurveOn->setEnabled(false);
    chkRefMinMaxCurveOn->setEnabled(false);

    MakeEditorZoomFrame(this, *this);
    MakeEditorButtons(this, *this);

    sbStatusBar = Named(new QStatusBar(this), "sbStatusBar");
    sbStatusBar->setSizeGripEnabled(false);

    timRefDraw = Named(new QTimer(this), "timRefDraw");
    timRefDraw->setInterval(1);
    TimerButtonRepeat = Named(new QTimer(this), "TimerButtonRepeat");
    TimerButtonRepeat->setInterval(100);
    timFormQuit = Named(new QTimer(this), "timFormQuit");
    timFormQuit->setInterval(500);

    // The filter notes a control's value when it receives the focus, and the change handlers
    // compare with that. A number field is watched through its inner line edit, because that is
    // the widget which gets the focus.
    for (QWidget* w : std::initializer_list<QWidget*>{chkEnvelopeOn, chkTrendEnvelope, cboTrendWeight})
        w->installEventFilter(this);
    for (CWNumEdit* f : {txtEnvelopeDeltaY, txtTrendDelta, txtEnvelopeXMin, txtEnvelopeXMax})
        f->lineEdit()->installEventFilter(this);
    // No toggled handler is connected for this option; the filter reacts to the mouse press
    // instead, so pressing it again while it is already set scales the graph anew.
    optAutozoom->installEventFilter(this);
}

// Sets captions and no values. Running it again would drop the "(min. ...)" and "(max. ...)"
// additions that sub_HkOpenEditor appends to the two X captions.
void frmHk::subHkLoadAllFormResStrings()
{
    fkt_FileSetCustomIcon(this);
    setWindowTitle(T(2237));
    SSTab1->setTabText(0, T(2217));
    SSTab1->setTabText(1, T(2218));
    fraEnvelope->setTitle(T(2203));
    chkEnvelopeOn->setText(T(2302));
    labEnvelopeXMin->setText(T(2204));
    labEnvelopeXMax->setText(T(2205));
    labEnvelopeDeltaY->setText(T(2206));
    fraTrendCurve->setTitle(T(2311));
    // The three captions say "On" whether or not the box is ticked; the tick carries the state.
    // acceptNow writes the real "On" or "Off" into the program editor's labels.
    chkTrendEnvelope->setText(SwitchCaption(2307, true));
    chkTrendOnline->setText(SwitchCaption(2308, true));
    chkTrendBlock->setText(SwitchCaption(2309, true));
    labTrendDelta->setText(T(2209));
    labTrendWeight->setText(T(2210));
    // Their refusal of typed letters names them as their labels do.
    txtEnvelopeXMin->setValueName(T(2204));
    txtEnvelopeXMax->setValueName(T(2205));
    txtEnvelopeDeltaY->setValueName(T(2206));
    txtTrendDelta->setValueName(T(2209));
    fraClinch->setTitle(T(2214));
    chkResetClinch->setText(T(2220));
    fraEditor1->setTitle(T(2216));
    optEditOff->setText(T(2301));
    optEditOben->setText(T(2305));
    optEditUnten->setText(T(2306));
    labEditor1->setText(T(2242) + QStringLiteral("\n\n") + T(2243));
    cmdBack->setText(T(2219));
    fraEdit->setTitle(T(2215));
    chkMeasCurveOn->setText(T(2223));
    chkRefCurveOn->setText(T(2224));
    chkRefMinMaxCurveOn->setText(T(2225));
    chkHkCurveOn->setText(T(2207));
    chkTrendCurveOn->setText(T(2211));
    chkWindowsOn->setText(T(2085));
    SetEditorZoomAndButtonCaptions(this);
}

// The curve boxes are connected by toggled, which fires when the state really changes, by code as
// well as by hand. A routine that sets several boxes, such as tabChanged, therefore redraws once
// for each box it changes and not at all for the others.
void frmHk::connectHandlers()
{
    connect(SSTab1, &QTabWidget::currentChanged, this, [this](int tab) { tabChanged(tab); });
    for (QCheckBox* box : {chkHkCurveOn, chkMeasCurveOn, chkRefCurveOn, chkRefMinMaxCurveOn, chkTrendCurveOn})
        connect(box, &QCheckBox::toggled, this, [this] { redraw(); });
    connect(chkWindowsOn, &QCheckBox::toggled, this, [this] { windowsOnClicked(); });
    // toggled also reports the option going off, when another one of the group is chosen; that
    // half is ignored here and for the edit options below.
    connect(optManualZoom, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            manualZoomClicked();
    });
    for (CWNumEdit* f : zoomFields())
        connect(f, &CWNumEdit::ValueChanged, this, [this] { zoomFieldChanged(); });
    connect(graph, &CWGraph::MouseDown, this, &frmHk::graphMouseDown);
    connect(graph, &CWGraph::MouseMove, this, &frmHk::graphMouseMove);
    connect(graph, &CWGraph::MouseUp, this, &frmHk::graphMouseUp);
    connect(TimerButtonRepeat, &QTimer::timeout, this, [this] { repeatTick(); });
    for (QRadioButton* option : {optEditOff, optEditOben, optEditUnten})
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                editOptionClicked();
        });
    connect(timRefDraw, &QTimer::timeout, this, [this] { refDrawTick(); });
    connect(cmdBack, &QPushButton::clicked, this, [this] { backClicked(); });
    connect(chkResetClinch, &QPushButton::clicked, this, [this] { resetClinchClicked(); });
    connect(cmdHelp, &QPushButton::clicked, this,
            [this] { sub_FormatShowHelpContext(this, SSTab1->currentIndex() == 0 ? kHelpParameter : kHelpEdit); });
    connect(cmdTipp, &QPushButton::clicked, this,
            [] { uiServices().showModalForm(QStringLiteral("frmProtocolTip"), QString()); });

    // Values (the switches' handlers run on every change, by the user or by code).
    for (QCheckBox* box : {chkEnvelopeOn, chkTrendEnvelope})
        connect(box, &QCheckBox::toggled, this, [this, box] {
            // The comparison value is the state at the moment the box got the focus, so ticking
            // and unticking it again does not report a second change. The flag raised by the first
            // click stays raised. Enabling the dependent controls runs in either case.
            int16_t& changed = editorChanges().intEnvelopeChanged;
            fktHkCheckControlValue(m_intGotFocusValue, box->isChecked() ? 1 : 0, changed);
            sub_HkEnableControls();
        });
    for (QCheckBox* box : {chkTrendOnline, chkTrendBlock})
        connect(box, &QCheckBox::toggled, this, [] { sub_HkEnableControls(); });
    connect(cboTrendWeight, &QComboBox::currentIndexChanged, this, [this] { trendWeightClicked(); });
    connect(txtEnvelopeDeltaY, &CWNumEdit::ValueChanged, this, [this] { deltaChanged(txtEnvelopeDeltaY); });
    connect(txtTrendDelta, &CWNumEdit::ValueChanged, this, [this] { deltaChanged(txtTrendDelta); });
    // The signal also delivers the value before the change, which xLimitChanged puts back when it
    // refuses an entry.
    connect(txtEnvelopeXMin, &CWNumEdit::ValueChanged, this,
            [this](double, double previous) { xLimitChanged(txtEnvelopeXMin, previous); });
    connect(txtEnvelopeXMax, &CWNumEdit::ValueChanged, this,
            [this](double, double previous) { xLimitChanged(txtEnvelopeXMax, previous); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cancelClicked(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { okClicked(); });
    connect(timFormQuit, &QTimer::timeout, this, [this] { acceptNow(); });
}

// Keeps the value at focus entry in two members that the watched controls share, which works
// because one control has the focus at a time. xLimitChanged uses the text as its first fallback.
// The events are merely observed: the base call at the end lets them go on to the control.
bool frmHk::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == cboTrendWeight)
            m_intGotFocusValue = static_cast<int16_t>(cboTrendWeight->currentIndex());
        else if (watched == chkEnvelopeOn || watched == chkTrendEnvelope)
            m_intGotFocusValue = static_cast<QCheckBox*>(watched)->isChecked() ? 1 : 0;
        else if (watched == txtEnvelopeDeltaY->lineEdit())
            m_strGotFocusText = txtEnvelopeDeltaY->Text();
        else if (watched == txtTrendDelta->lineEdit())
            m_strGotFocusText = txtTrendDelta->Text();
        else if (watched == txtEnvelopeXMin->lineEdit())
            m_strGotFocusText = NumberText(static_cast<float>(txtEnvelopeXMin->Value()));
        else if (watched == txtEnvelopeXMax->lineEdit())
            m_strGotFocusText = NumberText(static_cast<float>(txtEnvelopeXMax->Value()));
    } else if (event->type() == QEvent::MouseButtonPress && watched == optAutozoom) {
        // The automatic zoom acts on the press.
        optAutozoom->setChecked(true);
        // The option is set before the scaling runs, because zoomFieldChanged reads the option and
        // would otherwise pass the flag for manual zoom if a zoom field changed meanwhile.
        subHkSetAutoZoom();
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Layout --------------------------------------------------------------------------------------

void frmHk::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The pass lets other events run, and one of them may end this window. When the call returns
    // false no member may be touched any more, so the method returns straight away; the same
    // pattern is used throughout.
    if (!ProcessPendingEventsKeeps(this))
        return;
    subHkArrangeControls();
}

void frmHk::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    subHkArrangeControls();
}

// Works in twips and returns the width for the tab control, which is the common frame width plus
// 240. With captions that fit the design that is 3375 + 240 = 3615, the value of kColumnWidth, so
// subHkArrangeControls adds nothing to the least width.
double frmHk::fitColumn()
{
    // Each frame of the column as designed or as wide as its widest row needs in this language: the
    // check and option boxes, the captions of the left fields (the second column of fields moves right
    // by what they lack), the buttons.
    const auto room = [](const QWidget* c) { return PixelsToTwips(CaptionRoom(c).width()); };
    constexpr double kGap = 60;  // between a caption and the column right of it
    // The fields as designed or as wide as the widest value their format shows.
    double kField = 1335;
    for (const CWNumEdit* f : {txtEnvelopeXMin, txtEnvelopeXMax, txtEnvelopeDeltaY, txtTrendDelta})
        kField = std::max(kField, PixelsToTwips(f->minimumSizeHint().width()));
    // Left edge of the second column of fields: the designed place, or further right if the left
    // caption or field needs it. A caption of 1500 gives 240 + 1500 + 60 = 1800 instead of 1680.
    // The frame then needs 1800 + 1335 + 120 = 3255 for this row, still below the designed 3375,
    // so it does not grow.
    const double envelopeSecond = std::max({1680.0, 240 + room(labEnvelopeXMin) + kGap, 240 + kField + kGap});
    const double trendSecond = std::max({1800.0, 240 + room(labTrendDelta) + kGap, 240 + kField + kGap});
    double frame = std::max({3375.0, envelopeSecond + std::max(kField, room(labEnvelopeXMax)) + 120,
                             trendSecond + std::max(kField, room(labTrendWeight)) + 120,
                             240 + room(labEnvelopeDeltaY) + 120, room(chkResetClinch) + 480,
                             room(cmdBack) + 480});
    for (const QAbstractButton* box : std::initializer_list<const QAbstractButton*>{
             chkEnvelopeOn, chkTrendEnvelope, chkTrendOnline, chkTrendBlock, optEditOff, optEditOben, optEditUnten,
             chkMeasCurveOn, chkRefCurveOn, chkRefMinMaxCurveOn, chkHkCurveOn, chkTrendCurveOn, chkWindowsOn})
        frame = std::max(frame, 240 + room(box) + 120);

    const auto width = [](QWidget* c, double twips) { c->resize(TwipsToPixels(twips), c->height()); };
    const auto left = [](QWidget* c, double twips) { c->move(TwipsToPixels(twips), c->y()); };
    for (QWidget* f : std::initializer_list<QWidget*>{fraEnvelope, fraTrendCurve, fraClinch, fraEditor1, fraEdit})
        width(f, frame);
    // The deductions reproduce the design: a frame of 3375 gives boxes of 2900 here and of 3000 in
    // the group below.
    for (QWidget* box : std::initializer_list<QWidget*>{chkEnvelopeOn, chkTrendEnvelope, chkTrendOnline, chkTrendBlock,
                                                        optEditOff, optEditOben, optEditUnten})
        width(box, frame - 475);
    for (QWidget* box : std::initializer_list<QWidget*>{chkMeasCurveOn, chkRefCurveOn, chkRefMinMaxCurveOn,
                                                        chkHkCurveOn, chkTrendCurveOn, chkWindowsOn})
        width(box, frame - 375);
    for (QWidget* f : std::initializer_list<QWidget*>{txtEnvelopeXMin, txtEnvelopeXMax, txtEnvelopeDeltaY, txtTrendDelta})
        width(f, kField);
    width(labEnvelopeXMin, envelopeSecond - 240 - kGap);
    for (QWidget* c : std::initializer_list<QWidget*>{labEnvelopeXMax, txtEnvelopeXMax})
        left(c, envelopeSecond);
    width(labEnvelopeXMax, frame - envelopeSecond - 120);
    width(labEnvelopeDeltaY, frame - 360);
    width(labTrendDelta, trendSecond - 240 - kGap);
    for (QWidget* c : std::initializer_list<QWidget*>{labTrendWeight, cboTrendWeight})
        left(c, trendSecond);
    width(labTrendWeight, frame - trendSecond - 120);
    width(chkResetClinch, frame - 480);
    width(labEditor1, frame - 240);
    const double back = std::max(1695.0, room(cmdBack));
    // Keeps the button centred whatever the frame's width: with 3375 and 1695 it stands at 840, as
    // designed. Top and height are read back in pixels and converted, so they do not change.
    SetTwipsGeometry(cmdBack, (frame - back) / 2, PixelsToTwips(cmdBack->y()), back, PixelsToTwips(cmdBack->height()));
    return frame + 240;
}

// Fitting comes first because the least window width depends on the fitted sizes. If
// EditorLayoutDeltas reports false, nothing is placed in this run. The extra height dH goes to the
// graph and moves the row below it down, while the widths are worked out from the window's present
// width.
void frmHk::subHkArrangeControls()
{
    // The right column as wide as its frames need, the zoom frame as its fields, the buttons as their
    // captions: the least width grows by what they need beyond the design, the graph takes the rest.
    const double column = fitColumn();
    const double zoom = FitEditorZoomFrame(this);
    const double buttonRow = FitEditorButtons(buttons());
    // The least width is compared for the whole window with its borders, whereas
    // EditorLeastClientWidth speaks of the inside; the difference between the two is added here.
    const double frameAllowance = PixelsToTwips(frameGeometry().width() - width());
    const double least = std::max(kMinWidth + column - kColumnWidth,
                                  frameAllowance + EditorLeastClientWidth(zoom, column - 120 + kColumnRightMargin,
                                                                          buttonRow + kColumnRightMargin));
    double dW = 0.0;
    double dH = 0.0;
    if (!EditorLayoutDeltas(this, EditorLeastWidth(least), kMinHeight, dW, dH))
        return;
    // The column hangs on the right edge and the graph fills what is left. For a client width of
    // 12000 and a column of 3615, right is 11895 and columnLeft 8280; the graph is 8055 wide, ends
    // at 8175 and leaves a gap of 105.
    const double right = PixelsToTwips(width()) - kColumnRightMargin;
    const double columnLeft = right - column;
    SetTwipsGeometry(graph, 120, 120, columnLeft - 225, 6615 + dH);
    SetTwipsGeometry(fraZoom, 120, 6840 + dH, zoom, 975);
    SetTwipsGeometry(SSTab1, columnLeft, 120, column, 5145);
    SetTwipsGeometry(fraEdit, columnLeft + 120, 5340, column - 240, 2055);
    PlaceEditorButtons(buttons(), right, dH);
    PlaceEditorStatusBar(this);
}

// ---- Display -------------------------------------------------------------------------------------

void frmHk::redraw() { sub_HkKurvenAnzeigenUndAktualisieren(this); }

// Used by the strokes, cmdBack, the clinch reset and the trend weight after they have altered the
// shared state. The envelope is calculated first, then the trend curve, and the drawing comes last
// so that it shows both new results.
void frmHk::recomputeAndRedraw()
{
    int16_t referenceRange = 0;
    fkt_HkBerechneHuellkurve(referenceRange);
    fkt_HkBerechneTrendKurve();
    redraw();
}

// The signal names just the new tab, so m_shownTab remembers the one left. Going to the edit tab
// leaves the min/max curves alone on display; coming back shows the reference and derives the
// envelope and trend boxes from the switches on the parameter tab.
void frmHk::tabChanged(int tab)
{
    if (tab == 1 && m_shownTab == 0) {
        SetChecked(chkHkCurveOn, false);
        SetChecked(chkTrendCurveOn, false);
        SetChecked(chkRefCurveOn, false);
        SetChecked(chkMeasCurveOn, false);
        SetChecked(chkRefMinMaxCurveOn, true);
    } else if (tab == 0 && m_shownTab == 1) {
        // Has to come first: it may run editOptionClicked, which unticks the reference curve and
        // ticks the min/max curves. The lines after it set both the other way round and would be
        // undone if this stood below them.
        optEditOff->setChecked(true);
        SetChecked(chkMeasCurveOn, false);
        SetChecked(chkRefMinMaxCurveOn, false);
        SetChecked(chkRefCurveOn, true);
        SetChecked(chkHkCurveOn, chkEnvelopeOn->isChecked());
        SetChecked(chkTrendCurveOn, chkEnvelopeOn->isChecked() && chkTrendEnvelope->isChecked());
    }
    m_shownTab = tab;
}

void frmHk::windowsOnClicked()
{
    // The setting is what sub_HkOpenEditor reads at the next opening. Ticking the box there from
    // the stored value passes through here too and writes the same state back.
    sub_RegistrySaveSetting(QStringLiteral("EnvelopeShowWindows"),
                            chkWindowsOn->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    sub_FormatShowGraphWindows(this);
    if (optAutozoom->isChecked())
        subHkSetAutoZoom();
}

void frmHk::manualZoomClicked()
{
    if (!ProcessPendingEventsKeeps(this))
        return;
    sub_FormatSetZoomFields(this, true);
    fkt_MeasureShowAndScaleGraphic(this, *graph, 0, 0);
}

void frmHk::subHkSetAutoZoom()
{
    sub_FormatSetZoomFields(this, false);
    fkt_MeasureShowAndScaleGraphic(this, *graph, kTrue, 0);
}

// Runs for entries as well as for changes by code. It passes on whichever zoom mode is set at the
// moment, so a changed field does not switch the mode by itself.
void frmHk::zoomFieldChanged()
{
    fkt_MeasureShowAndScaleGraphic(this, *graph, optAutozoom->isChecked() ? kTrue : 0, 0);
}

// ---- Graph mouse ---------------------------------------------------------------------------------

void frmHk::graphMouseDown(int16_t button, int16_t shift, float x, float y)
{
    // The position is stored before anything else because startDrawing and the drawing timer read
    // it from the members. Button 1 with shift 0 draws when an edit option is on; button 1 with
    // shift 2 pulls a zoom rectangle; shift 1 zooms in with button 1 and out with button 2. The
    // rest pans, including button 1 with shift 0 while optEditOff is set.
    m_lngMouseX = static_cast<int32_t>(std::nearbyint(x));
    m_lngMouseY = static_cast<int32_t>(std::nearbyint(y));
    m_intMouseButton = button;
    m_intMouseShift = shift;
    // Keeps the graph from panning or zooming by itself during a stroke or a stepwise zoom. The
    // rectangle and pan branches below choose their own mode after this.
    graph->setTrackMode(kTrackPlainEvents);
    if (!ProcessPendingEventsKeeps(this))
        return;
    if (button == 1 && shift == 0 && !optEditOff->isChecked()) {
        startDrawing();
    } else if (button == 1 && shift == 2) {
        graph->setCursor(Qt::CrossCursor);
        graph->setTrackMode(kTrackZoomRectXY);
    } else if (shift == 1 && (button == 1 || button == 2)) {
        graph->setCursor(Qt::WaitCursor);
        m_intRepeatMode = button == 1 ? kRepeatZoomIn : kRepeatZoomOut;
        fkt_ProgramGraphZoom(button == 1 ? 0 : 1, this);
    } else {
        graph->setTrackMode(kTrackPanXY);
        graph->setCursor(Qt::SizeAllCursor);
    }
}

// During a stroke this just keeps the latest position; the point itself is taken by refDrawTick.
// Positions that come and go between two ticks are not recorded.
void frmHk::graphMouseMove(int16_t, int16_t, float x, float y)
{
    m_lngMouseX = static_cast<int32_t>(std::nearbyint(x));
    m_lngMouseY = static_cast<int32_t>(std::nearbyint(y));
    fkt_MeasureShowAndScaleGraphic(this, *graph, 0, kTrue);
    ProcessPendingEvents();
}

void frmHk::graphMouseUp(int16_t, int16_t, float x, float y)
{
    m_intMouseButton = -1;
    m_intMouseShift = -1;
    // Any value other than the two zoom modes makes repeatTick return without zooming.
    m_intRepeatMode = -1;
    // Ends the stroke indirectly: the next tick of timRefDraw finds the zero and calls
    // finishDrawing. The merge therefore runs from the timer and not inside the mouse event.
    m_intDrawing = 0;
    m_lngMouseX = static_cast<int32_t>(std::nearbyint(x));
    m_lngMouseY = static_cast<int32_t>(std::nearbyint(y));
    TimerButtonRepeat->start();
    graph->unsetCursor();
    graph->setTrackMode(kTrackPanXY);
    fkt_MeasureShowAndScaleGraphic(this, *graph, 0, kTrue);
}

void frmHk::repeatTick()
{
    if (m_intRepeatMode != kRepeatZoomIn && m_intRepeatMode != kRepeatZoomOut)
        return;
    fkt_ProgramGraphZoom(m_intRepeatMode == kRepeatZoomIn ? 0 : 1, this);
}

// Turns a stored mouse position into curve units. The position is divided by the configured
// divisor to get pixels and then mapped by the graph's axes. A divisor of zero or less would be
// unusable and is replaced by 15, so a position of 3000 becomes pixel 200.
void frmHk::subHkMouseToCurveXY(int32_t x, int32_t y, float& curveX, float& curveY)
{
    const double div = appSettings().dblMouseScreenDiv > 0 ? appSettings().dblMouseScreenDiv : 15.0;
    const QPointF axis = graph->model().PixelToAxis(QPointF(x / div, y / div));
    curveX = static_cast<float>(axis.x());
    curveY = static_cast<float>(axis.y());
}

// ---- Freehand editing ----------------------------------------------------------------------------

void frmHk::editOptionClicked()
{
    // Both cases show the min/max curves and take the envelope, trend and reference boxes off
    // first or last; the reference curve is shown just while an edit option is on. The text below
    // the options follows: introduction when off, instructions for the chosen side otherwise.
    if (optEditOff->isChecked()) {
        SetChecked(chkTrendCurveOn, false);
        SetChecked(chkHkCurveOn, false);
        SetChecked(chkRefCurveOn, false);
        SetChecked(chkRefMinMaxCurveOn, true);
        redraw();
        labEditor1->setText(T(2242) + QStringLiteral("\n\n") + T(2243));
        return;
    }
    SetChecked(chkRefMinMaxCurveOn, true);
    redraw();
    SetChecked(chkMeasCurveOn, false);
    SetChecked(chkTrendCurveOn, false);
    SetChecked(chkHkCurveOn, false);
    SetChecked(chkRefCurveOn, true);
    const int first = optEditOben->isChecked() ? 2238 : 2239;
    labEditor1->setText(T(first) + QStringLiteral("\n\n") + T(2240) + QStringLiteral("\n\n") + T(2241));
}

// Begins a stroke. m_intDrawCount is the index of the next free slot and not the number of points:
// 1 means that nothing is stored yet, 2 that there is one point. The reference arrays are read
// from 1 to n, hence the check of their upper bound before the first access.
void frmHk::startDrawing()
{
    const EnvelopeEditState& s = envelopeEditState();
    const int16_t n = s.intHkPointCount;
    // A reference of fewer than two points has no course to redraw.
    if (n < 2 || s.sngHkRefX.uboundOrZero() < n)
        return;
    SetChecked(chkRefMinMaxCurveOn, true);
    m_intDrawing = kTrue;
    m_intDrawCount = 1;
    // The mean distance between reference points, used as the least distance between drawn points.
    // Five points from 0 to 100 give 100 / 4 = 25. The check for n < 2 above also protects this
    // division.
    m_sngDrawStepX = std::fabs(s.sngHkRefX(n) - s.sngHkRefX(1)) / static_cast<float>(n - 1);
    float x = 0.0F;
    float y = 0.0F;
    subHkMouseToCurveXY(m_lngMouseX, m_lngMouseY, x, y);
    // A press left of the reference's start stores nothing and leaves the count at 1. The stroke
    // still runs, and the tick takes the first position that has reached the start.
    if (x >= s.sngHkRefX(1)) {
        m_sngDrawX(1) = x;
        m_sngDrawY(1) = y;
        m_sngLastDrawX = x;
        m_intDrawCount = 2;
    }
    timRefDraw->setInterval(1);
    timRefDraw->start();
}

// Hands the stroke to the shared merge arrays, X into sngHkMergeB and Y into sngHkMergeA. They are
// set to full size first because the end of an earlier call resized them to the number of points.
// A count of 6 means five points; at least one element is kept even when none was drawn.
void frmHk::copyDrawnPoints()
{
    EnvelopeEditState& s = envelopeEditState();
    s.sngHkMergeB.redim(kDrawCapacity);
    s.sngHkMergeA.redim(kDrawCapacity);
    for (int32_t i = 1; i <= kDrawCapacity; ++i) {
        s.sngHkMergeB(i) = m_sngDrawX(i);
        s.sngHkMergeA(i) = m_sngDrawY(i);
    }
    const auto count = static_cast<int16_t>(std::max(1, m_intDrawCount - 1));
    fkt_HkReDimSngValueArray(s.sngHkMergeB, count);
    fkt_HkReDimSngValueArray(s.sngHkMergeA, count);
}

// One step of the stroke: it takes the last stored mouse position, adds it if it is far enough on,
// and updates the preview plot. Once the button is released it hands over to finishDrawing.
void frmHk::refDrawTick()
{
    if (m_intDrawing == 0) {
        finishDrawing();
        return;
    }
    if (m_intRefDrawBusy == kTrue)
        return;
    // The busy flag and the stopped timer keep a second step from starting inside this one. The
    // timer starts again after the event pass at the end, which may deliver new moves or the
    // release that the next tick then sees.
    m_intRefDrawBusy = kTrue;
    timRefDraw->stop();
    const EnvelopeEditState& s = envelopeEditState();
    const int16_t n = s.intHkPointCount;
    float x = 0.0F;
    float y = 0.0F;
    subHkMouseToCurveXY(m_lngMouseX, m_lngMouseY, x, y);
    // The second point is accepted without regard to spacing. From the third on, a position must
    // lie at least one step right of the last one and left of the reference's end: with the last
    // point at 10 and a step of 2, 11 is dropped and 12 taken. Moving back to the left therefore
    // adds nothing.
    const bool first = m_intDrawCount <= 2 && x >= s.sngHkRefX(1);
    const bool next = x >= static_cast<float>(m_sngLastDrawX + m_sngDrawStepX) && m_intDrawCount < 3999
                      && x < s.sngHkRefX(n);
    if (first || next) {
        m_sngDrawX(m_intDrawCount) = x;
        m_sngDrawY(m_intDrawCount) = y;
        m_sngLastDrawX = x;
        ++m_intDrawCount;
        copyDrawnPoints();
        // The preview of the stroke uses the plot numbered curve count + 10, so 13 with three
        // curves. If the graph holds fewer plots just the display is skipped; the point has
        // already been recorded.
        const int drawingPlot = curveList().intCurveCount + 10;
        if (graph->Plots().Count() >= drawingPlot) {
            CWPlot& plot = graph->Plots().Item(drawingPlot);
            plot.PlotXvsY(s.sngHkMergeB.values(), s.sngHkMergeA.values());
            plot.setVisible(true);
            plot.setLineColor(0);
        }
    }
    m_intRefDrawBusy = 0;
    if (!ProcessPendingEventsKeeps(this))
        return;
    timRefDraw->start();
}

// Merges the finished stroke into the band. The preview is hidden first, then the old band is
// saved for cmdBack, the new one is worked out, and finally the curves are redrawn and the program
// is marked as changed.
void frmHk::finishDrawing()
{
    timRefDraw->stop();
    EnvelopeEditState& s = envelopeEditState();
    const int drawingPlot = curveList().intCurveCount + 10;
    if (graph->Plots().Count() >= drawingPlot)
        graph->Plots().Item(drawingPlot).setVisible(false);
    // A release that left no drawn point changes nothing.
    if (m_intDrawCount <= 1) {
        m_intRefDrawBusy = 0;
        return;
    }
    copyDrawnPoints();

    // Must come before the merge, since it keeps the band that cmdBack restores. The level equals
    // the number of saved bands and is the next free slot. With all ten in use the bands move down
    // by one, the oldest is lost, and the level is set to 9 so that the increment below brings it
    // back to 10.
    if (m_bytUndoLevel < kUndoSlots) {
        m_sngUndoRefMin[m_bytUndoLevel] = s.sngHkRefMin;
        m_sngUndoRefMax[m_bytUndoLevel] = s.sngHkRefMax;
    } else {
        for (int k = 0; k < kUndoSlots - 1; ++k) {
            m_sngUndoRefMin[k] = m_sngUndoRefMin[k + 1];
            m_sngUndoRefMax[k] = m_sngUndoRefMax[k + 1];
        }
        m_sngUndoRefMin[kUndoSlots - 1] = s.sngHkRefMin;
        m_sngUndoRefMax[kUndoSlots - 1] = s.sngHkRefMax;
        m_bytUndoLevel = kUndoSlots - 1;
    }
    int16_t n = s.intHkPointCount;
    // Runs when there is no stroke to undo, which is the first stroke or one made after all were
    // taken back. It needs the level before the increment below; afterwards the condition could
    // not hold.
    if (m_bytUndoLevel == 0) {
        int16_t count = 0;
        sub_FormatCopySngArray(s.sngHkTrendY, s.sngHkRefY, count);
        count = 0;
        sub_FormatCopyIntArray(s.intHkTrendY, s.intHkRefY, count);
        const MeasCycleData& cycle = measCycleData();
        fkt_TrendNachfuehrung(cycle.intRawX, cycle.intRawY, cycle.intPointCount, n, kTrue);
        recomputeAndRedraw();
        editorChanges().intTrendTrackingReset = kTrue;
    }
    cmdBack->setEnabled(true);
    ++m_bytUndoLevel;
    // The chosen option decides which side of the band the stroke replaces: 0 for optEditOben,
    // kTrue for optEditUnten.
    const int16_t lowerFlag = optEditOben->isChecked() ? 0 : kTrue;
    // Each step feeds the next: the merge changes the band, the tolerances are calculated from the
    // band and the reference, the integer tolerances from those, and the redrawn envelope comes
    // last.
    TrapErrorsVoid("fkt_HkMergeCurveIntoBand", [&] { fkt_HkMergeCurveIntoBand(s.sngHkMergeB, s.sngHkMergeA, lowerFlag); });
    TrapErrorsVoid("fkt_HkCalcToleranceFromBand", [&] {
        fkt_HkCalcToleranceFromBand(n, s.sngHkRefY, s.sngHkTolLow, s.sngHkTolHigh, s.sngHkRefMin, s.sngHkRefMax);
    });
    fkt_HkConvToleranceToInt(n);
    recomputeAndRedraw();
    m_intRefDrawBusy = 0;
    timRefDraw->stop();
    editorChanges().intEnvelopeChanged = kTrue;
    markProgramChanged();
}

// Brings back the band from before the last stroke. The level is lowered first because the newest
// band lies in slot level - 1: from level 3, slot 2 is restored. The tolerances were not saved and
// are worked out again from the band. At level 0 the button goes off and the slots are emptied.
void frmHk::backClicked()
{
    if (m_bytUndoLevel == 0)
        return;
    EnvelopeEditState& s = envelopeEditState();
    --m_bytUndoLevel;
    s.sngHkRefMin = m_sngUndoRefMin[m_bytUndoLevel];
    s.sngHkRefMax = m_sngUndoRefMax[m_bytUndoLevel];
    if (m_bytUndoLevel == 0) {
        cmdBack->setEnabled(false);
        for (int k = 0; k < kUndoSlots; ++k) {
            m_sngUndoRefMin[k].erase();
            m_sngUndoRefMax[k].erase();
        }
    }
    int16_t n = s.intHkPointCount;
    TrapErrorsVoid("fkt_HkCalcToleranceFromBand", [&] {
        fkt_HkCalcToleranceFromBand(n, s.sngHkRefY, s.sngHkTolLow, s.sngHkTolHigh, s.sngHkRefMin, s.sngHkRefMax);
    });
    fkt_HkConvToleranceToInt(n);
    recomputeAndRedraw();
}

// Can be done once: the button goes off, and bytHkClinchReset = 1 stops sub_HkShowClinch from
// switching it on again at the next change of a switch. The same flag tells acceptNow to carry the
// reset over to the measuring windows.
void frmHk::resetClinchClicked()
{
    EnvelopeEditState& s = envelopeEditState();
    editorChanges().intEnvelopeChanged = kTrue;
    editorChanges().intTrendTrackingReset = kTrue;
    markProgramChanged();
    chkResetClinch->setEnabled(false);
    s.bytHkClinchReset = 1;
    int16_t count = 0;
    sub_FormatCopySngArray(s.sngHkTrendY, s.sngHkRefY, count);
    count = 0;
    sub_FormatCopyIntArray(s.intHkTrendY, s.intHkRefY, count);
    const MeasCycleData& cycle = measCycleData();
    fkt_TrendNachfuehrung(cycle.intRawX, cycle.intRawY, cycle.intPointCount, s.intHkPointCount, kTrue);
    recomputeAndRedraw();
}

// ---- Values --------------------------------------------------------------------------------------

void frmHk::showProgramState(uint8_t state)
{
    // State 1 is passed for a changed program and 2 by sub_HkOpenEditor when it opens without a
    // pending change.
    fkt_ProgramStatusBarProgramChanged(this, state, commContext().intCurrentDevice, programModel().intSource);
    // The first texts make the bar's panels, which need more height than the empty bar.
    PlaceEditorStatusBar(this);
}

void frmHk::markProgramChanged() { showProgramState(1); }

// Raises the caller's flag and does not lower it: a value set back to what it was at focus entry
// leaves an earlier mark standing.
void frmHk::fktHkCheckControlValue(int16_t focusValue, int16_t currentValue, int16_t& changeFlag)
{
    if (intHkEditorReady() == 0 || focusValue == currentValue)
        return;
    changeFlag = kTrue;
    markProgramChanged();
}

void frmHk::trendWeightClicked()
{
    // Choosing an entry by code at opening also raises this signal, and the ready flag keeps that
    // from counting as an edit.
    if (intHkEditorReady() == 0)
        return;
    const auto index = static_cast<int16_t>(cboTrendWeight->currentIndex());
    fktHkCheckControlValue(m_intGotFocusValue, index, editorChanges().intEnvelopeChanged);
    if (index == m_intGotFocusValue)
        return;
    const MeasCycleData& cycle = measCycleData();
    fkt_TrendNachfuehrung(cycle.intRawX, cycle.intRawY, cycle.intPointCount, envelopeEditState().intHkPointCount,
                          kTrue);
    recomputeAndRedraw();
}

// The value change signals its handler while setValue is still running, so m_restoring has to be
// true for exactly that time. The rollback object puts back the former flag on every way out.
void frmHk::restoreField(CWNumEdit* field, double value)
{
    const QScopedValueRollback<bool> restoring(m_restoring, true);
    field->setValue(value);
}

// Callers put the valid value back before they call this, because the message lets events run
// while it is open. The focus is set afterwards, since the message box took it; gaining it again
// makes the filter note the restored value.
void frmHk::refuseEntry(CWNumEdit* field, const QString& text, int style, const QString& caption)
{
    uiServices().msgBox(text, style, caption);
    // The field keeps the focus, with the value the program put back.
    field->setFocus();
}

void frmHk::deltaChanged(CWNumEdit* field)
{
    // A value the program puts back is not checked again.
    if (m_restoring)
        return;
    // The handler serves two fields: one is compared with sngHkDeltaY of the edit state, the other
    // with TDEY of the program model. Equal values mean that the field was filled from the model
    // or left as it was, so nothing is marked as changed.
    const bool deltaY = field == txtEnvelopeDeltaY;
    EnvelopeEditState& s = envelopeEditState();
    const float model = deltaY ? s.sngHkDeltaY : programModel().TDEY;
    const QString name = deltaY ? T(2206) : T(2209);
    auto value = static_cast<float>(field->Value());
    if (value == model) {
        if (deltaY)
            redraw();
        return;
    }
    if (value < 0) {
        field->setValue(-value);
        return;  // the field's change runs this handler again on the positive value
    }
    // Dividing by sngKy turns the entry into steps, of which 4096 are allowed. With a factor of
    // 0.05 the largest entry is 204.8, and 300 gives 6000 steps and is refused. A factor of zero
    // is replaced by 0.1 to avoid the division by zero; the limit is then 409.6.
    float k = measCycleData().sngKy;
    if (k == 0.0F)
        k = 0.1F;
    const double steps = static_cast<double>(value) / k;
    if (steps > 4096.0 || steps < 0.0) {
        const QString range = FormatInsertParam(T(7338), CFormat(0.0F, 1, false),
                                                CFormat(static_cast<float>(4096.0 * k), 1, false));
        restoreField(field, model);
        refuseEntry(field, name + QStringLiteral(": ") + T(7312) + QStringLiteral("\r\n") + range, vbCritical,
                    T(7341) + QStringLiteral(": ") + name);
        if (deltaY)
            redraw();
        return;
    }
    // The shared state is brought up to date from the fields before fkt_ProgramRedrawEnvelope is
    // called, so all envelope values belong together at that point.
    s.sngHkXMin = static_cast<float>(txtEnvelopeXMin->Value());
    s.sngHkXMax = static_cast<float>(txtEnvelopeXMax->Value());
    s.sngHkDeltaY = static_cast<float>(txtEnvelopeDeltaY->Value());
    if (!deltaY)
        programModel().TDEY = static_cast<float>(txtTrendDelta->Value());
    fkt_ProgramRedrawEnvelope(this);
    editorChanges().intEnvelopeChanged = kTrue;
    markProgramChanged();
    if (deltaY)
        redraw();
}

// Serves both X limits. Corrections run in a fixed order: too close together, outside the
// permitted range, then crossed; each looks at the field as the one before left it. The state is
// written just if the value that remains differs from the stored one.
void frmHk::xLimitChanged(CWNumEdit* field, double previous)
{
    // A value the program puts back (below) is not checked again.
    if (intHkEditorReady() == 0 || m_restoring)
        return;
    const bool isMax = field == txtEnvelopeXMax;
    EnvelopeEditState& s = envelopeEditState();
    SetBusyPointer(true);
    // Every way out after the busy pointer was set has to clear it again, including this early
    // return, or the pointer would stay busy for the application.
    if (!ProcessPendingEventsKeeps(this)) {
        SetBusyPointer(false);
        return;
    }
    // One segment width in curve units: 8 raw units at a factor of 0.05 make 0.4. The limits have
    // to lie more than this apart, and it is also the step of the fields' arrows.
    const float step = SngProduct(static_cast<float>(s.intHkSegWidthRaw), measCycleData().sngKx);
    // Written as functions so that the fields are read anew at each use; a stored number would be
    // out of date after a correction.
    const auto xMin = [&] { return CSingle(txtEnvelopeXMin->Text()); };
    const auto xMax = [&] { return CSingle(txtEnvelopeXMax->Text()); };
    // The value the field had when it got the focus, which is the first fallback. With a step of
    // 0.4 and a lower limit of 10, an upper limit of 10.3 fails because 9.9 is not above 10, and
    // the field returns to this value.
    const float remembered = CSingle(m_strGotFocusText);
    // The corrections below set the field by code; this check does not run again on them, the steps
    // after each see the corrected value. A refusal is said once, and the field keeps the focus.
    if (!(xMax() - step > xMin()))
        restoreField(field, remembered);
    // The refusal says that the previous value is restored: the value the field held before the entry.
    const auto refuse = [&](int caption) {
        restoreField(field, previous);
        refuseEntry(field, FormatInsertParam(T(7309), T(caption)) + QStringLiteral("\r\n") + T(7311), vbExclamation,
                    T(caption));
    };
    // Tests just the edited field against its own outer limit: the upper one against
    // sngHkXMaxLimit, the lower one against sngHkXMinLimit.
    if (isMax && xMax() > s.sngHkXMaxLimit)
        refuse(7360);
    else if (!isMax && xMin() < s.sngHkXMinLimit)
        refuse(7359);
    // A value put back above can still be on the wrong side of the other limit. The choice goes
    // from the value at focus entry to the previous value and then to the outer limit: with a
    // lower limit of 20, a remembered 15 and a previous 18, both fail and the field takes
    // sngHkXMaxLimit. The branch for the lower limit mirrors this.
    if (isMax && xMin() >= xMax()) {
        if (xMin() < remembered)
            restoreField(field, remembered);
        else
            restoreField(field, previous > xMin() ? previous : s.sngHkXMaxLimit);
    } else if (!isMax && xMax() <= xMin()) {
        if (xMax() > remembered)
            restoreField(field, remembered);
        else
            restoreField(field, previous < xMax() ? previous : s.sngHkXMinLimit);
    }
    // Compares the value left after all corrections, not the one typed. If they led back to the
    // stored limit, the program is not marked as changed.
    const float now = static_cast<float>(field->Value());
    if (now != (isMax ? s.sngHkXMax : s.sngHkXMin)) {
        s.sngHkXMin = static_cast<float>(txtEnvelopeXMin->Value());
        s.sngHkXMax = static_cast<float>(txtEnvelopeXMax->Value());
        s.sngHkDeltaY = static_cast<float>(txtEnvelopeDeltaY->Value());
        fkt_ProgramRedrawEnvelope(this);
        editorChanges().intEnvelopeChanged = kTrue;
        markProgramChanged();
    }
    redraw();
    for (CWNumEdit* f : {txtEnvelopeXMin, txtEnvelopeXMax}) {
        f->setIncrement(step);
        f->setAcceleratedIncrement(step);
    }
    SetBusyPointer(false);
    // Stands last because the pass may end the window; nothing of it is used afterwards.
    ProcessPendingEvents();
}

void frmHk::cancelClicked()
{
    // A zero answer leaves the window open and the edits as they are. Otherwise the saved state is
    // restored before the window goes.
    if (fkt_MessageSettingsNotTransferred() == 0)
        return;
    sub_HkRestoreState();
    unloadWindow();
}

void frmHk::closeEvent(QCloseEvent* event)
{
    // unloadWindow sets this flag and then calls close(), which arrives here again. Without it the
    // event would be turned into another Cancel and the window could not close. On a confirmed
    // title-bar close that second event comes from inside cancelClicked, while the first one stays
    // ignored.
    if (m_unloading) {
        event->accept();
        return;
    }
    // The title-bar close is Cancel, with its question.
    event->ignore();
    cancelClicked();
}

// Does not transfer anything itself: pending work, such as a field's change, is let through over
// some 200 ms, and timFormQuit then calls acceptNow about half a second later, outside the
// button's click handler.
void frmHk::okClicked()
{
    // The passes and waits let pending events run; one of them may end the window (its Cancel, the
    // program editor's end).
    if (!ProcessPendingEventsKeeps(this) || !WaitInEventLoopKeeps(this, 100) || !ProcessPendingEventsKeeps(this)
        || !WaitInEventLoopKeeps(this, 100) || !ProcessPendingEventsKeeps(this))
        return;
    timFormQuit->start();
}

void frmHk::acceptNow()
{
    // The timer repeats, so it is stopped first; otherwise the event pass further down could
    // deliver another tick and run the transfer a second time.
    timFormQuit->stop();
    EnvelopeEditState& s = envelopeEditState();
    ProgramModel& program = programModel();
    // This and the next three helpers find a control of the program editor by its name and do
    // nothing when it is not there, so the transfer works with those that exist.
    const auto enable = [](const char* name, bool on) {
        if (auto* w = ProgramEditorControl<QWidget>(name))
            w->setEnabled(on);
    };
    const auto check = [](const char* name, bool on) {
        if (auto* b = ProgramEditorControl<QAbstractButton>(name))
            b->setChecked(on);
    };
    const auto caption = [](const char* name, const QString& text) {
        if (auto* l = ProgramEditorControl<QLabel>(name))
            l->setText(text);
    };
    const auto value = [](const char* name, float v) {
        if (auto* f = ProgramEditorControl<CWNumEdit>(name))
            f->setValue(v);
    };

    // After a clinch reset every measuring window takes FTRE1 and FTRE2 as its new FGRZ3 and
    // FGRZ4. Windows are numbered from 1 but stored from 0, hence n - 1.
    if (s.bytHkClinchReset == 1) {
        for (int16_t n = 1; n <= kMeasWindowCount; ++n) {
            ProgramWindowSettings& w = program.Windows[static_cast<size_t>(n - 1)];
            w.FGRZ3 = w.FTRE1;
            w.FGRZ4 = w.FTRE2;
            ProgramSetWindowFormFromVariables(n, 3);
        }
    }
    if (s.intHkBandValid == kTrue) {
        program.HSTA = 1;
        enable("cmdHkChange", true);
        enable("chkRefCurveOn", true);
        enable("chkRefMinMaxCurveOn", true);
    } else {
        program.HSTA = 0;
        enable("chkRefCurveOn", false);
        enable("chkRefMinMaxCurveOn", false);
    }
    // The fields are read once more here, so the stored values are those on display whichever
    // handlers ran before.
    s.sngHkDeltaY = CSingle(txtEnvelopeDeltaY->Text());
    s.sngHkXMin = CSingle(txtEnvelopeXMin->Text());
    s.sngHkXMax = CSingle(txtEnvelopeXMax->Text());
    program.TDEY = CSingle(txtTrendDelta->Text());
    // Index 4 becomes weight 5. No selection, index -1, becomes 0, which sub_HkOpenEditor turns
    // back into no selection.
    program.TGEW = static_cast<int16_t>(cboTrendWeight->currentIndex() + 1);

    value("txtHkXmin", s.sngHkXMin);
    value("txtHkXmax", s.sngHkXMax);
    value("txtHkDeltaY", s.sngHkDeltaY);
    value("txtTrendDelta", program.TDEY);
    if (auto* weight = ProgramEditorControl<QLineEdit>("txtTrendGewichtung"))
        weight->setText(QStringLiteral("1/") + QString::number(fkt_HkGetTrendWeight(program.TGEW))
                        + QStringLiteral("  (") + QString::number(program.TGEW) + QLatin1Char(')'));

    const bool envelope = chkTrendEnvelope->isChecked();
    const bool online = chkTrendOnline->isChecked();
    const bool block = chkTrendBlock->isChecked();
    const auto trendLabels = [&](bool e, bool o, bool b) {
        caption("labTrendEnvelope", SwitchCaption(2307, e));
        caption("labTrendOnline", SwitchCaption(2308, o));
        caption("labTrendBlock", SwitchCaption(2309, b));
    };
    if (!envelope && !online && !block) {
        program.TREN = 0;
        trendLabels(false, false, false);
        enable("chkTrendCurveOn", false);
        check("chkTrendCurveOn", false);
    } else if (envelope) {
        // Packs the switches into one number while the trend envelope is on: 1 is online and
        // block, 2 online, 3 block, 4 neither; 0 above stands for all three off. sub_HkOpenEditor
        // unpacks the same numbers, so both places have to change together.
        program.TREN = online ? (block ? 1 : 2) : (block ? 3 : 4);
        trendLabels(true, online, block);
        enable("chkTrendCurveOn", true);
        check("chkTrendCurveOn", true);
    }

    // Comes after the trend part because a switched-off envelope overrides what that part
    // displayed: the labels go to "Off" and the trend curve is unticked. TREN keeps the value just
    // stored, so the trend choice is still there when the envelope is switched on again.
    if (chkEnvelopeOn->isChecked()) {
        program.HKRV = 1;
        caption("labHkState", T(2302));
        enable("chkHkCurveOn", true);
        check("chkHkCurveOn", true);
    } else {
        program.HKRV = 0;
        caption("labHkState", T(2301));
        enable("chkHkCurveOn", false);
        check("chkHkCurveOn", false);
        enable("chkRefCurveOn", false);
        enable("chkTrendCurveOn", false);
        check("chkTrendCurveOn", false);
        trendLabels(false, false, false);
    }

    // The zoom range is carried over when both windows use manual zoom; in the other cases the
    // program editor keeps its own.
    auto* programManual = ProgramEditorControl<QRadioButton>("optManualZoom");
    if (programManual && programManual->isChecked() && optManualZoom->isChecked()) {
        value("txtZoomXMin", static_cast<float>(txtZoomXMin->Value()));
        value("txtZoomXMax", static_cast<float>(txtZoomXMax->Value()));
        value("txtZoomYMin", static_cast<float>(txtZoomYMin->Value()));
        value("txtZoomYMax", static_cast<float>(txtZoomYMax->Value()));
        programManual->setChecked(true);
    }

    // Tabs count from 0 and windows from 1. The clamp also covers a tab control without a current
    // tab, where index -1 gives 0 and is raised to 1.
    int16_t window = 1;
    if (auto* tabs = ProgramEditorControl<QTabWidget>("tabWindow"))
        window = static_cast<int16_t>(std::clamp(tabs->currentIndex() + 1, 1, 3));
    ProgramSetWindowFormFromVariables(window, 6);
    // The references to the shared state would outlive the window, but unloadWindow needs the
    // object itself, so the method stops if the pass ended it.
    if (!ProcessPendingEventsKeeps(this))
        return;

    if (editorChanges().intEnvelopeChanged == kTrue && ProgramEditorForm())
        fkt_ProgramStatusBarProgramChanged(ProgramEditorForm(), 1, commContext().intCurrentDevice, program.intSource);
    if (curveList().intCurveCount >= 1 && ProgramEditorForm())
        fkt_CurveMeasClicklvwCurveItem(curveList().intCurrentCurve, ProgramEditorForm());
    unloadWindow();
}

// The common way out for OK and Cancel. The flag has to be set before close() so that closeEvent
// accepts, and the timers stop so that no tick works on a closing window. close() stands last
// because it starts the deletion.
void frmHk::unloadWindow()
{
    m_unloading = true;
    timRefDraw->stop();
    TimerButtonRepeat->stop();
    timFormQuit->stop();
    ProgramEnableButtons(kTrue);
    AppState& app = appState();
    QWidget* program = ProgramEditorForm();
    app.lngOwnerHwnd = program ? static_cast<qintptr>(program->winId()) : 0;
    app.bytActiveFormId = kFormIdProgramEditor;
    close();
}

// ---- Opening and the value side of the envelope module ---------------------------------------------

void sub_HkShowClinch()
{
    // The clinch frame is shown when CLIN is 1. Its button is usable while both the envelope and
    // the trend envelope are ticked, but once the reset has been made it is left in the disabled
    // state that resetClinchClicked gave it.
    frmHk* f = frmHk::loaded();
    if (!f)
        return;
    if (programModel().CLIN != 1) {
        f->fraClinch->setVisible(false);
        return;
    }
    f->fraClinch->setVisible(true);
    if (f->chkEnvelopeOn->isChecked() && f->chkTrendEnvelope->isChecked()) {
        if (envelopeEditState().bytHkClinchReset == 0)
            f->chkResetClinch->setEnabled(true);
    } else {
        f->chkResetClinch->setEnabled(false);
    }
}

// Brings curve boxes and fields into line with the envelope and trend envelope switches. It is
// called by the toggled handlers and itself unticks boxes connected to it, so it can run nested;
// that ends by itself because a box already unticked sends no further signal.
void sub_HkEnableControls()
{
    frmHk* f = frmHk::loaded();
    if (!f)
        return;
    const bool envelope = f->chkEnvelopeOn->isChecked();
    const bool trend = f->chkTrendEnvelope->isChecked();
    QWidget* const envelopeFields[] = {f->txtEnvelopeXMin, f->txtEnvelopeXMax, f->txtEnvelopeDeltaY};
    QWidget* const trendFields[] = {f->chkTrendOnline, f->chkTrendBlock, f->txtTrendDelta, f->cboTrendWeight};
    if (!envelope) {
        SetChecked(f->chkHkCurveOn, false);
        SetChecked(f->chkTrendCurveOn, false);
        for (QWidget* w : envelopeFields)
            w->setEnabled(false);
        // The trend switch is disabled but keeps its tick, so the earlier choice returns when the
        // envelope is switched on again.
        f->chkTrendEnvelope->setEnabled(false);
        for (QWidget* w : trendFields)
            w->setEnabled(false);
    } else if (trend) {
        SetChecked(f->chkHkCurveOn, true);
        SetChecked(f->chkTrendCurveOn, true);
        for (QWidget* w : envelopeFields)
            w->setEnabled(true);
        f->chkTrendEnvelope->setEnabled(true);
        for (QWidget* w : trendFields)
            w->setEnabled(true);
    } else {
        SetChecked(f->chkHkCurveOn, true);
        SetChecked(f->chkTrendCurveOn, false);
        // Without the trend envelope the other two have no meaning of their own; with both
        // unticked, acceptNow finds all three off and stores TREN 0.
        SetChecked(f->chkTrendOnline, false);
        SetChecked(f->chkTrendBlock, false);
        for (QWidget* w : envelopeFields)
            w->setEnabled(true);
        f->chkTrendEnvelope->setEnabled(true);
        for (QWidget* w : trendFields)
            w->setEnabled(false);
    }
    sub_HkShowClinch();
}

// Fills the window, whether newly built or still open from before. With isNew equal to kTrue the X
// range starts at its outer limits and the trend switches start off; otherwise the stored values
// are shown. The ready flag is cleared before the first control is touched and set again at the
// very end.
void sub_HkOpenEditor(int16_t& isNew)
{
    const bool fresh = isNew == kTrue;
    intHkEditorReady() = 0;
    frmHk& f = frmHk::load();
    f.showMaximized();
    f.SSTab1->setCurrentIndex(0);

    // Has to come before the plots are counted below, as that count decides about the
    // measured-curve box.
    CopyProgramEditorGraph(*f.graph);

    EnvelopeEditState& s = envelopeEditState();
    const ProgramModel& program = programModel();
    f.txtEnvelopeXMin->setValue(fresh ? s.sngHkXMinLimit : s.sngHkXMin);
    f.txtEnvelopeXMax->setValue(fresh ? s.sngHkXMaxLimit : s.sngHkXMax);
    f.txtEnvelopeDeltaY->setValue(s.sngHkDeltaY);
    f.labEnvelopeXMin->setText(T(2204) + QStringLiteral(" (min. ") + NumberText(s.sngHkXMinLimit) + QLatin1Char(')'));
    f.labEnvelopeXMax->setText(T(2205) + QStringLiteral(" (max. ") + NumberText(s.sngHkXMaxLimit) + QLatin1Char(')'));
    f.txtTrendDelta->setValue(program.TDEY);
    f.cboTrendWeight->setCurrentIndex(program.TGEW >= 1 && program.TGEW <= 20 ? program.TGEW - 1 : -1);
    sub_HkShowClinch();
    for (QCheckBox* box : {f.chkRefCurveOn, f.chkRefMinMaxCurveOn, f.chkHkCurveOn, f.chkTrendCurveOn})
        box->setEnabled(true);
    SetChecked(f.chkRefCurveOn, true);
    const int32_t curves = curveList().intCurveCount;
    // More than ten plots means that there is a measured curve to show. The plot used as preview
    // for strokes, number 12 with two curves, is hidden so that no earlier stroke appears.
    if (f.graph->Plots().Count() > 10) {
        if (f.graph->Plots().Count() >= curves + 10)
            f.graph->Plots().Item(curves + 10).setVisible(false);
        f.chkMeasCurveOn->setEnabled(true);
    } else {
        f.chkMeasCurveOn->setEnabled(false);
    }
    f.chkResetClinch->setEnabled(s.bytHkClinchReset != 1);
    if (fresh) {
        SetChecked(f.chkEnvelopeOn, true);
        SetChecked(f.chkHkCurveOn, true);
        SetChecked(f.chkTrendEnvelope, false);
        SetChecked(f.chkTrendOnline, false);
        SetChecked(f.chkTrendBlock, false);
        SetChecked(f.chkTrendCurveOn, false);
    } else {
        SetChecked(f.chkHkCurveOn, program.HKRV != 0);
        SetChecked(f.chkEnvelopeOn, program.HKRV == 1);
        if (program.TREN >= 1 && program.TREN <= 4) {
            // Ticked before the two switches below: with the envelope on and this one off,
            // sub_HkEnableControls would untick them again as soon as their toggled signal called
            // it.
            SetChecked(f.chkTrendEnvelope, true);
            SetChecked(f.chkTrendOnline, program.TREN == 1 || program.TREN == 2);
            SetChecked(f.chkTrendBlock, program.TREN == 1 || program.TREN == 3);
            if (program.HKRV == 1)
                SetChecked(f.chkTrendCurveOn, true);
        }
    }
    SetChecked(f.chkWindowsOn, Val(fkt_RegistryGetSetting(QStringLiteral("EnvelopeShowWindows"), QStringLiteral("0"))) != 0);
    // Called outright because a box that already had the wanted state sent no signal. On a new
    // window with HKRV 0, for instance, chkEnvelopeOn does not change and the fields would stay
    // enabled.
    sub_HkEnableControls();
    int16_t capacity = kDrawCapacity;
    sub_HkReDimSingleArray(s.sngHkMergeA, capacity);

    if (auto* programAuto = ProgramEditorControl<QRadioButton>("optAutozoom"))
        f.optAutozoom->setChecked(programAuto->isChecked());
    if (auto* programManual = ProgramEditorControl<QRadioButton>("optManualZoom"))
        f.optManualZoom->setChecked(programManual->isChecked());
    const MeasCycleData& cycle = measCycleData();
    const QString format = fkt_FormatMakeDialogFormatString();
    // The unit goes into the number format as quoted text with a blank before it: for the unit mm
    // the format ends in " mm" within quotation marks.
    const QString formatX = format + QStringLiteral("\" ") + cycle.strUnitX + QLatin1Char('"');
    const QString formatY = format + QStringLiteral("\" ") + cycle.strUnitY + QLatin1Char('"');
    for (CWNumEdit* field : {f.txtEnvelopeXMin, f.txtEnvelopeXMax})
        field->setFormatString(formatX);
    for (CWNumEdit* field : {f.txtEnvelopeDeltaY, f.txtTrendDelta})
        field->setFormatString(formatY);
    SetEditorZoomFormats(&f);
    if (f.optManualZoom->isChecked()) {
        for (const char* name : {"txtZoomXMax", "txtZoomYMax", "txtZoomXMin", "txtZoomYMin"}) {
            auto* source = ProgramEditorControl<CWNumEdit>(name);
            auto* target = f.findChild<CWNumEdit*>(QLatin1String(name));
            if (source && target)
                target->setValue(source->Value());
        }
    }
    const float step = static_cast<float>(s.intHkSegWidthRaw) * cycle.sngKx;
    for (CWNumEdit* field : {f.txtEnvelopeXMin, f.txtEnvelopeXMax}) {
        field->setIncrement(step);
        field->setAcceleratedIncrement(step);
    }
    sub_HkKurvenAnzeigenUndAktualisieren(&f);
    // A new envelope counts as a change without any edit, so that accepting it marks the program
    // editor's status bar as well.
    if (fresh || editorChanges().intEnvelopeChanged == kTrue) {
        f.showProgramState(1);
        editorChanges().intEnvelopeChanged = kTrue;
    } else {
        f.showProgramState(2);
    }
    // The reference f says nothing about whether the window still exists after the event pass; the
    // QPointer does. Events left over from filling are handled while the ready flag is still zero,
    // and the flag is set just if the window survived them.
    const QPointer<frmHk> editor(&f);
    ProcessPendingEvents();
    if (editor)
        intHkEditorReady() = kTrue;
}

}  // namespace tormelle
