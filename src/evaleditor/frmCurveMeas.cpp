/*
 * Runs the teach-in window, in which measured curves are polled from the instrument into the
 * shared curve list and then handed to the program editor or dropped. One timer presses the
 * measure button after opening, one polls the device, and one carries out the pause, cancel and
 * accept requests that the buttons merely note. The list found on opening is backed up and put
 * back unless the curves are accepted. Handlers let pending events run while they work, so busy
 * flags and guarded pointers keep steps apart and off a closed window.
 */
#include "evaleditor/frmCurveMeas.h"

#include "evaluation/CurveMeasState.h"
#include "evaleditor/ProgramEditorLink.h"
#include "evaluation/modCurveListCycle.h"
#include "evaleditor/modEditorWindow.h"
#include "graph/CWColor.h"
#include "graph/CWGraph.h"
#include "graph/CWNumEdit.h"
#include "link/CommContext.h"
#include "link/modLinkResults.h"
#include "measmode/modMeasureRead.h"
#include "curveview/modCurveListPlots.h"
#include "curveview/modCurveWindows.h"
#include "curveview/modCycleDataPanels.h"
#include "curveview/modDataGraph.h"
#include "curveview/modMeasureGraph.h"
#include "curveview/modMeasureOverlays.h"
#include "curveview/modProgramGraphWindows.h"
#include "curveview/modResultViewFillers.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/MeasCycleData.h"
#include "records/ProgramModel.h"
#include "settings/modIniFile.h"
#include "settings/modRegistry.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modFormatCheck.h"
#include "toolbox/modFormatKeywords.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modMessage.h"
#include "toolbox/modServices.h"
#include "toolbox/modSystemForms.h"
#include "toolbox/modSystemUi.h"
#include "toolbox/modText.h"
#include "toolbox/modToolsUi.h"
#include "toolbox/modEventPasses.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace tormelle {

namespace {

using controls::Make;

constexpr uint8_t kFormIdCurveMeas = 8;
constexpr int32_t kMinWidth = 11835;
constexpr int32_t kMinHeight = 8685;
constexpr int kHelpContext = 3500;
constexpr int kStartDelayMs = 1000;
constexpr int kPollIntervalMs = 400;
constexpr int kQuitIntervalMs = 200;
constexpr int kRepeatIntervalMs = 100;
/// Form-quit ticks with nothing busy that the first request of a window waits.
constexpr uint8_t kQuitDelayTicks = 5;
/// [INTERFACE] Baudrate index from which teach-in runs (5 is 9600 baud).
constexpr int16_t kLowestTeachInBaudrate = 5;
/// Longest curve description; the characters allowed are those of codes 32 to 126.
constexpr int16_t kDescriptionLength = 40;
/// List columns: the check box, the point count, the description, the result.
constexpr int kColumnCount = 1;
constexpr int kColumnDescription = 2;
constexpr int kColumnResult = 3;
// Colours of the test lamp (0x00BBGGRR).
constexpr int32_t kLampWhite = 0xFFFFFF;
constexpr int32_t kLampBlack = 0x000000;
constexpr int32_t kLampGreen = 0x00FF00;
// The lowest byte is red, the next green, the third blue: here red and green are full and blue is
// 0, which makes yellow.
constexpr int32_t kLampYellow = 0x00FFFF;
constexpr int32_t kLampRed = 0x0000FF;
constexpr int32_t kBlue = 0xFF0000;
constexpr int32_t kRed = 0x0000FF;

// A QPointer becomes null by itself when the window is deleted, so loaded() cannot give a dangling
// pointer.
QPointer<frmCurveMeas> g_window;


int32_t ButtonFace() { return ColorToBgr(QApplication::palette().color(QPalette::Button)); }

void SetBaseColour(QWidget* control, int32_t bgr)
{
    QPalette palette = control->palette();
    palette.setColor(QPalette::Base, BgrToColor(bgr));
    control->setPalette(palette);
    // The colour is also kept as a plain number, so it can be read back without converting a
    // palette entry.
    control->setProperty("BackColor", bgr);
}

/// The wait pointer while it lives.
class WaitPointer {
public:
    WaitPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitPointer() { QApplication::restoreOverrideCursor(); }
    // Not copyable: Qt stacks override cursors, and a copy would take one off twice for a single
    // set.
    WaitPointer(const WaitPointer&) = delete;
    WaitPointer& operator=(const WaitPointer&) = delete;
};

/// The hourglass of a request stays until its deferred execution ends.
void HourglassOn() { QApplication::setOverrideCursor(Qt::WaitCursor); }

}  // namespace

frmCurveMeas* frmCurveMeas::loaded() { return g_window.data(); }

frmCurveMeas::frmCurveMeas(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(kFormCurveMeas);
    // An accepted close also deletes the window. Code that runs on after a pass of events must
    // therefore check that the window is still there before it uses a member.
    setAttribute(Qt::WA_DeleteOnClose);
    sub_MeasCurveTeachInOpened(this);
    g_window = this;
    // The order counts: the zoom fields must exist before they are passed to
    // sub_CurveWindowOpened, the handlers need finished controls to connect to, and formLoad fills
    // and measures those controls.
    buildControls();
    sub_CurveWindowOpened(this, CurveWindowKind::CurveMeas, {txtZoomXMin, txtZoomXMax, txtZoomYMin, txtZoomYMax});
    connectHandlers();
    formLoad();
}

frmCurveMeas::~frmCurveMeas()
{
    // Deleted without a close (its owner went first): the program's end.
    if (!m_closed)
        closeUnplanned();
    // formUnload may have cleared the pointer already, and it may belong to another window by now,
    // so only the window's own entry is removed.
    if (g_window == this)
        g_window = nullptr;
}

// Creates the controls at their designed places, given in twips. fitColumn widens the right column
// later to suit the captions, and subCurveMeasResizeForm moves the controls to suit the window
// size.
void frmCurveMeas::buildControls()
{
    resize(TwipsToPixels(kMinWidth), TwipsToPixels(kMinHeight));

    graph = Make<CWGraph>(this, "graph");
    SetTwipsGeometry(graph, 120, 120, 8295, 7695);

    fraMeas = Make<QGroupBox>(this, "fraMeas");
    SetTwipsGeometry(fraMeas, 8520, 120, 3195, 4455);
    chkWindowsOn = Make<QCheckBox>(fraMeas, "chkWindowsOn");
    SetTwipsGeometry(chkWindowsOn, 120, 240, 2955, 255);
    chkWindowsOn->setChecked(true);
    chkReadOldCurve = Make<QCheckBox>(fraMeas, "chkReadOldCurve");
    SetTwipsGeometry(chkReadOldCurve, 120, 510, 2955, 255);
    chkReadOldCurve->setChecked(true);
    QFont lightFont(QStringLiteral("Symbol"));
    lightFont.setPointSizeF(14.25);
    lightFont.setBold(true);
    // The lights fill the room between the check box above and the line below, whatever height the
    // font that stands in for "Symbol" has on this machine: a taller one is made smaller until its
    // lines fit, so that the lights never reach into either.
    const int lightRoom = TwipsToPixels(283);
    // The size goes down in steps of 0.75 points: 14.25, 13.5, 12.75 and so on. It stops at 6.0 at
    // the latest, which is eleven steps, even if the lines still do not fit.
    while (QFontMetrics(lightFont).height() > lightRoom && lightFont.pointSizeF() > 6.0)
        lightFont.setPointSizeF(lightFont.pointSizeF() - 0.75);
    txtMeasActive = Make<QLabel>(fraMeas, "txtMeasActive");
    txtMeasActiveB = Make<QLabel>(fraMeas, "txtMeasActiveB");
    // The red dot runs over the row of blue ones.
    txtMeasActiveB->setProperty(kLiesOverProperty, QStringList{QStringLiteral("txtMeasActive")});
    // Both lights take the same rectangle and font, so the red dot falls exactly on a blue one.
    // Their background is see-through, or the upper label would cover the row below it.
    for (QLabel* light : {txtMeasActive, txtMeasActiveB}) {
        SetTwipsGeometry(light, 1200, 765, 1095, 283);
        light->setFont(lightFont);
        light->setAttribute(Qt::WA_TranslucentBackground);
    }
    SetLabelForeColor(txtMeasActive, kBlue);
    SetLabelForeColor(txtMeasActiveB, kRed);
    txtMeasActive->setText(CurveMeasLightDots(0));
    txtMeasActiveB->setText(CurveMeasLightDot(0));
    Signal = Make<QFrame>(fraMeas, "Signal");
    SetTwipsGeometry(Signal, 2640, 780, 255, 255);
    Signal->setAutoFillBackground(true);
    Signal->setFrameShape(QFrame::Box);
    Signal->setVisible(false);
    Picture1 = Make<QLabel>(fraMeas, "Picture1");
    SetTwipsGeometry(Picture1, 480, 765, 300, 300);
    Picture1->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(TwipsToPixels(300)));
    Picture2 = Make<QLabel>(fraMeas, "Picture2");
    SetTwipsGeometry(Picture2, 2295, 765, 300, 300);
    Picture2->setPixmap(style()->standardIcon(QStyle::SP_ArrowRight).pixmap(TwipsToPixels(300)));
    Line1 = Make<QFrame>(fraMeas, "Line1");
    SetTwipsGeometry(Line1, 120, 1048, 2955, 30);
    Line2 = Make<QFrame>(fraMeas, "Line2");
    SetTwipsGeometry(Line2, 120, 3530, 2955, 30);
    for (QFrame* line : {Line1, Line2}) {
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
    }
    lvwCurves = Make<QTreeWidget>(fraMeas, "lvwCurves");
    SetTwipsGeometry(lvwCurves, 120, 1080, 2955, 2415);
    lvwCurves->setColumnCount(4);
    lvwCurves->setRootIsDecorated(false);
    // Stays disabled until a poll has brought in a curve; pollingTick then switches the list on.
    lvwCurves->setEnabled(false);
    // The four columns side by side within the list's width.
    const int columnTwips[] = {585, 690, 1005, 600};
    for (int c = 0; c < 4; ++c)
        lvwCurves->setColumnWidth(c, TwipsToPixels(columnTwips[c]));
    txtCurveDescription = Make<QLineEdit>(fraMeas, "txtCurveDescription");
    SetTwipsGeometry(txtCurveDescription, 120, 3600, 2955, 315);
    txtCurveDescription->setEnabled(false);
    SetBaseColour(txtCurveDescription, ButtonFace());
    cmdMeas = controls::MakeButton(fraMeas, "cmdMeas");
    SetTwipsGeometry(cmdMeas, 120, 3960, 1455, 375);
    cmdCurveDelete = controls::MakeButton(fraMeas, "cmdCurveDelete");
    SetTwipsGeometry(cmdCurveDelete, 1620, 3960, 1455, 375);

    fraZoom = Make<QGroupBox>(this, "fraZoom");
    SetTwipsGeometry(fraZoom, 8520, 4680, 3195, 2655);
    optZoomAuto = Make<QRadioButton>(fraZoom, "optZoomAuto");
    SetTwipsGeometry(optZoomAuto, 120, 240, 2955, 255);
    optZoomTarventis = Make<QRadioButton>(fraZoom, "optZoomTarventis");
    SetTwipsGeometry(optZoomTarventis, 120, 510, 2955, 255);
    optZoomManual = Make<QRadioButton>(fraZoom, "optZoomManual");
    SetTwipsGeometry(optZoomManual, 120, 780, 2955, 255);
    optZoomAuto->setChecked(true);
    // Each entry carries the address of the member it fills, so one loop can make the labels and
    // fields of the four limits. A field sits 240 twips below its label: the label at 1140 has its
    // field at 1380.
    const struct {
        CWNumEdit** field;
        QLabel** label;
        const char* fieldName;
        const char* labelName;
        int left;
        int top;
    } fields[] = {
        {&txtZoomXMin, &labZoomXmin, "txtZoomXMin", "labZoomXmin", 120, 1140},
        {&txtZoomXMax, &labZoomXmax, "txtZoomXMax", "labZoomXmax", 1620, 1140},
        {&txtZoomYMin, &labZoomYmin, "txtZoomYMin", "labZoomYmin", 120, 1740},
        {&txtZoomYMax, &labZoomYmax, "txtZoomYMax", "labZoomYmax", 1620, 1740},
    };
    for (const auto& f : fields) {
        *f.label = Make<QLabel>(fraZoom, f.labelName);
        SetTwipsGeometry(*f.label, f.left, f.top, 1455, 225);
        *f.field = Make<CWNumEdit>(fraZoom, f.fieldName);
        SetTwipsGeometry(*f.field, f.left, f.top + 240, 1455, 315);
    }
    cmdTipp = controls::MakeButton(fraZoom, "cmdTipp");
    SetTwipsGeometry(cmdTipp, 120, 2280, 1455, 315);

    cmdOK = controls::MakeButton(this, "cmdOK");
    SetTwipsGeometry(cmdOK, 8640, 7440, 1215, 375);
    cmdCancel = controls::MakeButton(this, "cmdCancel");
    SetTwipsGeometry(cmdCancel, 9960, 7440, 1215, 375);
    cmdHelp = controls::MakeButton(this, "cmdHelp");
    SetTwipsGeometry(cmdHelp, 11280, 7440, 375, 375);
    cmdHelp->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));

    sbStatusBar = Make<QStatusBar>(this, "sbStatusBar");
    sbStatusBar->setSizeGripEnabled(false);

    timStartTimer = Make<QTimer>(this, "timStartTimer");
    timStartTimer->setInterval(kStartDelayMs);
    timCalibrationTimer = Make<QTimer>(this, "timCalibrationTimer");
    timCalibrationTimer->setInterval(kPollIntervalMs);
    timFormQuit = Make<QTimer>(this, "timFormQuit");
    timFormQuit->setInterval(kQuitIntervalMs);
    TimerButtonRepeat = Make<QTimer>(this, "TimerButtonRepeat");
    TimerButtonRepeat->setInterval(kRepeatIntervalMs);

    // With the filter installed, eventFilter sees a mouse press on an option before the option
    // itself does.
    for (QRadioButton* option : {optZoomAuto, optZoomTarventis, optZoomManual})
        option->installEventFilter(this);
}

void frmCurveMeas::connectHandlers()
{
    // Fires once, since it stops itself first. click() has the same effect as the user pressing
    // the button, and does nothing if the button is disabled.
    connect(timStartTimer, &QTimer::timeout, this, [this] {
        timStartTimer->stop();
        cmdMeas->click();
    });
    connect(timCalibrationTimer, &QTimer::timeout, this, [this] { pollingTick(); });
    connect(timFormQuit, &QTimer::timeout, this, [this] { formQuitTick(); });
    connect(TimerButtonRepeat, &QTimer::timeout, this, [this] { repeatTick(); });
    connect(cmdMeas, &QPushButton::clicked, this, [this] { cmdMeas_Click(); });
    // OK and Cancel do not close the window themselves. They place a request, and formQuitTick
    // carries it out when no poll is running.
    connect(cmdOK, &QPushButton::clicked, this, [this] { request(kRequestAccept); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { request(kRequestCancel); });
    connect(cmdCurveDelete, &QPushButton::clicked, this, [this] { cmdCurveDelete_Click(); });
    connect(cmdTipp, &QPushButton::clicked, this,
            [] { uiServices().showModalForm(QStringLiteral("frmProtocolTip"), QString()); });
    connect(cmdHelp, &QPushButton::clicked, this, [this] { sub_FormatShowHelpContext(this, kHelpContext); });
    // clicked is not emitted by setChecked, so formLoad can set the box from the stored setting
    // without starting this handler, which would write the setting back.
    connect(chkWindowsOn, &QCheckBox::clicked, this, [this] { chkWindowsOn_Click(); });
    // itemChanged also comes when code sets a text or a check mark. Column 0 is the check box, and
    // m_filling masks the changes that storeCurve makes itself.
    connect(lvwCurves, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (column == 0 && !m_filling)
            rowChecked(item);
    });
    connect(lvwCurves, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { rowClicked(item); });
    // textEdited reports typing and not setText, so putting a curve's description into the box
    // does not run the length check.
    connect(txtCurveDescription, &QLineEdit::textEdited, this, [this] { descriptionEdited(); });
    for (QRadioButton* option : {optZoomAuto, optZoomTarventis, optZoomManual})
        connect(option, &QRadioButton::clicked, this, [this] { zoomOptionChosen(); });
    for (CWNumEdit* field : zoomFields())
        connect(field, &CWNumEdit::ValueChanged, this, [this] { fkt_MeasureShowAndScaleGraphic(this, *graph, 0, 0); });
    connect(graph, &CWGraph::MouseDown, this, [this](int16_t button, int16_t shift) { graphMouseDown(button, shift); });
    connect(graph, &CWGraph::MouseMove, this, [this] { fkt_MeasureShowAndScaleGraphic(this, *graph, 0, kTrue); });
    connect(graph, &CWGraph::MouseUp, this, [this] { graphMouseUp(); });
}

void frmCurveMeas::subCurveMeasLoadAllFormResStrings()
{
    fkt_FileSetCustomIcon(this);
    setWindowTitle(T(2249));
    fraMeas->setTitle(T(2234));
    fraZoom->setTitle(T(2140));
    labZoomXmin->setText(T(2143));
    labZoomXmax->setText(T(2144));
    labZoomYmin->setText(T(2145));
    labZoomYmax->setText(T(2146));
    cmdCurveDelete->setText(T(2095));
    cmdOK->setText(T(2094));
    cmdCancel->setText(T(2194));
    cmdMeas->setText(T(kTextCurveMeasMeasure));
    optZoomAuto->setText(T(2195));
    optZoomTarventis->setText(TextWith(2196, appPaths().strDeviceKind));
    optZoomManual->setText(T(2197));
    lvwCurves->setHeaderLabels({T(2186), T(2187), T(2188), T(2198)});
    cmdTipp->setText(T(8805));
    chkReadOldCurve->setText(T(2083));
    chkWindowsOn->setText(T(2085));
    // Must follow the texts, because it measures the captions just set.
    fitColumn();
}

void frmCurveMeas::fitColumn()
{
    // The right column as designed, or as wide as its captions need in this language; the list's
    // columns each as wide as designed or as their captions.
    const auto room = [](const QWidget* c) { return PixelsToTwips(CaptionRoom(c).width()); };
    const int columnTwips[] = {585, 690, 1005, 600};
    int columns = 0;
    for (int c = 0; c < 4; ++c) {
        lvwCurves->setColumnWidth(c, std::max(TwipsToPixels(columnTwips[c]), lvwCurves->header()->sectionSizeHint(c)));
        columns += lvwCurves->columnWidth(c);
    }
    // The designed inner width is 2955: two halves of 1455 with a gap of 45 between them. Controls
    // that share a row therefore count as twice the wider one plus 45.
    double inner = std::max({2955.0, room(chkWindowsOn), room(chkReadOldCurve), room(optZoomAuto),
                             room(optZoomTarventis), room(optZoomManual),
                             PixelsToTwips(columns + 2 * lvwCurves->frameWidth()),
                             2 * std::max(room(cmdMeas), room(cmdCurveDelete)) + 45});
    for (QLabel* label : {labZoomXmin, labZoomXmax, labZoomYmin, labZoomYmax})
        inner = std::max(inner, 2 * PixelsToTwips(label->sizeHint().width()) + 45);
    // A margin of 120 on both sides: an inner width of 2955 gives the designed column of 3195.
    m_column = inner + 240;
    const double half = (inner - 45) / 2;
    for (QWidget* c : std::initializer_list<QWidget*>{chkWindowsOn, chkReadOldCurve, Line1, Line2, lvwCurves,
                                                      txtCurveDescription, optZoomAuto, optZoomTarventis, optZoomManual})
        c->resize(TwipsToPixels(inner), c->height());
    for (QWidget* c : std::initializer_list<QWidget*>{cmdMeas, labZoomXmin, labZoomYmin, txtZoomXMin, txtZoomYMin, cmdTipp})
        c->resize(std::max(c->width(), TwipsToPixels(half)), c->height());
    // The right half starts behind the left one and the gap: 120 + 1455 + 45 = 1620, the designed
    // place. A wider column moves it to the right.
    for (QWidget* c : std::initializer_list<QWidget*>{cmdCurveDelete, labZoomXmax, labZoomYmax, txtZoomXMax, txtZoomYMax})
        SetTwipsGeometry(c, 120 + half + 45, PixelsToTwips(c->y()), half, PixelsToTwips(c->height()));
    for (QWidget* c : std::initializer_list<QWidget*>{fraMeas, fraZoom})
        c->resize(TwipsToPixels(m_column), c->height());
    for (QPushButton* b : {cmdOK, cmdCancel})
        b->resize(std::max(TwipsToPixels(1215), CaptionRoom(b).width()), b->height());
    // The column width has changed, so the graph, both frames and the least window width have to
    // be worked out again.
    subCurveMeasResizeForm();
}

// ---- Opening -------------------------------------------------------------------------------------

void frmCurveMeas::formLoad()
{
    // Runs from the constructor: no pass of events while the window is being made.
    AppState& app = appState();
    app.lngOwnerHwnd = WindowHandle(this);
    app.bytActiveFormId = kFormIdCurveMeas;
    raise();
    chkReadOldCurve->setChecked(Val(fkt_RegistryGetSetting(QStringLiteral("CurveMeasReadOldCurve"), QStringLiteral("1"))) != 0);
    // Hidden while axes, plots and windows are prepared, so that the steps in between are not
    // seen; it is shown again near the end.
    graph->setVisible(false);
    txtCurveDescription->clear();
    Signal->setVisible(appSettings().bytShowTestDialogs == 1);
    subCurveMeasLoadAllFormResStrings();
    enableButtons(false);
    // The backup has to come before the reset. The other way round, Cancel would put back a list
    // that had just been emptied.
    subCurveMeasSaveCurveList();
    subCurveMeasResetCurveList();
    // Teach-in measuring that an earlier window left on is none of this window's to switch off.
    curveMeasState().intCurveMeasStarted = 0;

    const MeasCycleData& cycle = measCycleData();
    // The closing part of the format is a quoted text made of a blank and the unit, so a unit of
    // mm adds a blank and mm after the number.
    const QString format = fkt_FormatMakeDialogFormatString() + QStringLiteral("\" ");
    for (CWNumEdit* field : {txtZoomXMin, txtZoomXMax})
        field->setFormatString(format + cycle.strUnitX + QLatin1Char('"'));
    for (CWNumEdit* field : {txtZoomYMin, txtZoomYMax})
        field->setFormatString(format + cycle.strUnitY + QLatin1Char('"'));
    for (CWNumEdit* field : zoomFields()) {
        // With signals on, each value copied could run the ValueChanged handler and scale the
        // graph while some limits are still the old ones. A limit that the program editor does not
        // offer keeps the value the field already has.
        const QSignalBlocker quiet(field);
        if (const auto* source = ProgramEditorControl<CWNumEdit>(field->objectName().toLatin1().constData()))
            field->setValue(source->Value());
    }
    CWAxes& axes = graph->Axes();
    axes.Item(1).setMaximum(txtZoomXMax->Value());
    axes.Item(1).setMinimum(txtZoomXMin->Value());
    axes.Item(2).setMaximum(txtZoomYMax->Value());
    axes.Item(2).setMinimum(txtZoomYMin->Value());

    const auto* programAuto = ProgramEditorControl<QRadioButton>("optAutozoom");
    const auto* programManual = ProgramEditorControl<QRadioButton>("optManualZoom");
    // With neither option chosen there, or without a program editor, the automatic zoom set in
    // buildControls stays.
    if (programAuto && programAuto->isChecked())
        optZoomAuto->setChecked(true);
    else if (programManual && programManual->isChecked())
        optZoomManual->setChecked(true);
    subCurveMeasSetScaling();

    sub_DataPrepareGraphPlots(*graph);
    const int32_t windowColour = appSettings().lngWindowColor1;
    for (int32_t w = 1; w <= kMeasWindowCount; ++w) {
        CWAnnotation& a = graph->Annotations().Item(w);
        a.Shape().setLineColor(windowColour);
        a.Shape().setLineWidth(1);
        a.Caption().setColor(windowColour);
        a.Arrow().setColor(windowColour);
        a.Arrow().setLineWidth(1);
    }
    chkWindowsOn->setChecked(Val(fkt_RegistryGetSetting(QStringLiteral("CurveMeasShowWindows"), QStringLiteral("1"))) != 0);
    sub_FormatShowGraphWindows(this);

    graph->setVisible(true);
    setStatusBar();
    curveMeasState().intCurveMeasCurveRead = 0;
    enableButtons(true);
    m_bytQuitMode = kRequestNone;
    // Both timers start last, when the window is complete. The quit timer goes on running to look
    // for requests; the start timer gives the window a second before measuring begins.
    timFormQuit->start();
    timStartTimer->start();
}

// ---- Teach button, requests ----------------------------------------------------------------------

void frmCurveMeas::cmdMeas_Click()
{
    m_lightRising = true;
    // While measuring, the press does not switch the device at once. It becomes a pause request,
    // so that a poll under way can finish first.
    if (measuring()) {
        request(kRequestPause);
        return;
    }
    // Teach-in needs a line of 9600 baud or more; the setting counts whatever the port.
    if (appSettings().intBaudrate >= kLowestTeachInBaudrate) {
        enableButtons(false);
        {
            // The inner block takes the wait pointer away before the buttons come back.
            WaitPointer wait;
            fkt_CurvemeasSwitchMeasMode(*this, QString());
        }
        enableButtons(true);
        setStatusBar();
        return;
    }
    uiServices().msgBox(T(6916), vbOKOnly | vbInformation, T(6917));
}

// Notes what is wanted and leaves the work to formQuitTick. The buttons go off so that no second
// button can replace the request, and the polling does not switch them on again while a request is
// pending.
void frmCurveMeas::request(CurveMeasRequest mode)
{
    HourglassOn();
    enableButtons(false);
    m_bytQuitMode = mode;
}

void frmCurveMeas::pollingTick()
{
    // The poll lets events run, so another tick can arrive inside it; this one must not start a
    // second exchange with the device.
    if (m_pollBusy)
        return;
    AppState& app = appState();
    // A pending request, a busy program or a quit step under way makes this tick give way. The
    // timer keeps running, so the next tick tries again.
    if (m_bytQuitMode != kRequestNone || app.intBusy == kTrue || m_quitBusy) {
        processEvents();
        return;
    }
    int16_t r = 0;
    // The step is busy before its first pass, so that the deferred close waits for it; the owner's end
    // may still end the window in a pass: then nothing of it is touched.
    m_pollBusy = true;
    app.intBusy = kTrue;
    const QPointer<frmCurveMeas> self(this);
    // The poll has a trap of its own. An error in it skips the rest of this block but still
    // reaches the second block, which restarts the timer and sets the lamp.
    TrapErrorsVoid(
        "timCalibrationTimer_Timer",
        [&] {
            // Stopped for the length of the poll, however long the device takes. It starts again
            // below, if measuring goes on and no request has come in.
            timCalibrationTimer->stop();
            // This return leaves only the inner function; the test of self behind it decides
            // whether the tick may go on.
            if (!ProcessPendingEventsKeeps(this))
                return;
            subCurveMeasShowActivity();
            setSignal(kLampWhite);
            processEvents();
            r = fkt_CurveMeasPollDevice(*this, commContext().intCurrentDevice);
            if (r == kLinkDone) {
                // Disabled while the new curve is being picked, so that no click of the user on
                // another row comes in between.
                lvwCurves->setEnabled(false);
                CurveList& list = curveList();
                // The text box is written to the current entry first, because the pick that
                // follows moves on to the last stored curve. An index below 1 means that no curve
                // is current.
                if (list.intCurrentCurve >= 1)
                    list.arrDescript(list.intCurrentCurve) = txtCurveDescription->text();
                fkt_CurveMeasClicklvwCurveItem(curveMeasState().intCurveMeasLastCurve, this);
                processEvents();
                if (list.intCurveCount >= 1) {
                    SetBaseColour(txtCurveDescription, kColorWhite);
                    // The description can be edited once the list holds a curve; until then the
                    // box is disabled and has the button colour.
                    txtCurveDescription->setEnabled(true);
                    m_descriptionKept = txtCurveDescription->text();
                }
                lvwCurves->setEnabled(true);
                processEvents();
            }
            setSignal(kLampBlack);
            processEvents();
        },
        SilentTrap());
    // The window has gone: the program-wide flag is released, or later work would wait for it, and
    // no member is touched.
    if (!self) {
        app.intBusy = 0;
        return;
    }
    TrapErrorsVoid(
        "timCalibrationTimer_Timer",
        [&] {
            if (measuring()) {
                // A protocol error ends the teach-in. After other results, such as no new curve,
                // polling goes on. If the poll threw before giving a result, r is still 0, and
                // polling goes on then too.
                if (r == kLinkProtocolError) {
                    fkt_CurvemeasSwitchMeasMode(*this, QStringLiteral("OFF"));
                } else if (m_bytQuitMode == kRequestNone) {
                    enableButtons(true);
                    timCalibrationTimer->start();
                }
            }
            setSignal(kLampGreen);
            if (!ProcessPendingEventsKeeps(this))
                return;
            setStatusBar();
        },
        SilentTrap());
    // The program-wide flag is cleared in any case, the window's own flag only if the window
    // outlived the pass of events.
    app.intBusy = 0;
    if (self)
        m_pollBusy = false;
}

// Carries out a noted request as soon as no poll is running and the program is not busy. Until
// then it restarts its timer and looks again at the next tick. Cancel and accept end the window, a
// pause leaves it open.
void frmCurveMeas::formQuitTick()
{
    m_quitBusy = true;
    if (!m_pollBusy && m_bytQuitMode != kRequestNone) {
        timFormQuit->stop();
        timCalibrationTimer->stop();
        if (!ProcessPendingEventsKeeps(this))
            return;
        if (appState().intBusy == 0) {
            // Counts from 0 to 5 in five ticks, and the sixth one acts: at 200 ms apiece that is a
            // second after the first tick. The count stays at 5 afterwards, so a request after a
            // pause goes through without this wait.
            if (m_bytQuitDelay < kQuitDelayTicks) {
                ++m_bytQuitDelay;
            } else if (m_bytQuitMode == kRequestCancel || m_bytQuitMode == kRequestAccept) {
                // The request is copied and m_quitBusy is cleared beforehand, because both ways
                // end in close(). Nothing of the window is used after them, hence the return.
                const bool accept = m_bytQuitMode == kRequestAccept;
                TimerButtonRepeat->stop();
                // The device is switched off first, while the window and its curve list are still
                // there for the procedure to use.
                fkt_CurvemeasSwitchMeasMode(*this, QStringLiteral("OFF"));
                RestoreDefaultPointer();
                m_quitBusy = false;
                if (accept)
                    subCurveMeasTakeCurves();
                else
                    subCurveMeasCancel();
                return;
            } else {
                fkt_CurvemeasSwitchMeasMode(*this, QString());
                // Cleared before the events run, or a polling tick among them would still find a
                // request and give way.
                m_bytQuitMode = kRequestNone;
                timFormQuit->start();
                RestoreDefaultPointer();
                if (!ProcessPendingEventsKeeps(this)) {
                    m_quitBusy = false;
                    return;
                }
                setStatusBar();
                enableButtons(true);
            }
        }
        // Reached while the program is busy, while the delay is counted and after a pause. The
        // timer was stopped above and would otherwise not come back.
        timFormQuit->start();
    }
    m_quitBusy = false;
}

// ---- What the teach-in procedures use ------------------------------------------------------------

bool frmCurveMeas::measuring() const { return cmdMeas->text() == T(kTextCurveMeasPause); }

bool frmCurveMeas::paused() const { return cmdMeas->text() == T(kTextCurveMeasMeasure); }

// The caption is the state itself: measuring() and paused() compare it with these two texts. Any
// other text on the button would make both false, and equal translations would make both true.
void frmCurveMeas::setMeasCaption(bool pause) { cmdMeas->setText(T(pause ? kTextCurveMeasPause : kTextCurveMeasMeasure)); }

bool frmCurveMeas::pollingTimerOn() const { return timCalibrationTimer->isActive(); }

void frmCurveMeas::setPollingTimer(bool on)
{
    if (on)
        timCalibrationTimer->start();
    else
        timCalibrationTimer->stop();
}

void frmCurveMeas::showRunningLight()
{
    txtMeasActive->setVisible(true);
    txtMeasActiveB->setVisible(true);
}

void frmCurveMeas::resetRunningLight()
{
    // Five blue dots and five blanks: the row shows with no red dot on it.
    txtMeasActive->setText(QStringLiteral("....."));
    txtMeasActiveB->setText(QStringLiteral("     "));
}

bool frmCurveMeas::readOldCurve() const { return chkReadOldCurve->isChecked(); }

void frmCurveMeas::setWaitCursor(bool wait)
{
    // Override cursors stack, so each call with true needs one with false to bring the pointer
    // back.
    if (wait)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void frmCurveMeas::setStatusBar()
{
    TrapErrorsVoid("fkt_CurveMeasSetStatusBar", [&] {
        const CurveMeasStatusTexts t = CurveMeasStatus(measuring(), pollingTimerOn());
        fkt_MeasureSetStatusBarText(this, t.panel1, t.panel2, t.panel3);
    });
}

void frmCurveMeas::enableButtons(bool enabled)
{
    // Delete, description and OK need at least one curve. With an empty list they stay off even
    // when enabled is true, while the measure and cancel buttons follow the argument.
    const bool empty = curveList().intCurveCount < 1;
    for (QWidget* control : std::initializer_list<QWidget*>{cmdCurveDelete, txtCurveDescription, cmdOK})
        control->setEnabled(!empty && enabled);
    cmdMeas->setEnabled(enabled);
    cmdCancel->setEnabled(enabled);
}

// Files the curve now in the cycle data: chooses its entry, copies the values into the arrays,
// draws the curve and fills its list row. Entries count from 1.
void frmCurveMeas::storeCurve()
{
    TrapErrorsVoid("fkt_CurveMeasShowAndSaveCurveMeasure", [&] {
        CurveList& list = curveList();
        CurveMeasState& state = curveMeasState();
        const int16_t quantity = appSettings().intCurveMeasQuantity;
        bool append = false;
        const int16_t n = CurveMeasNextEntry(list.intCurveCount, state.intCurveMeasLastCurve, quantity, append);
        // A row and a graph item are added only for a new entry. Otherwise n names an entry that
        // is already there, and its row is written over.
        if (append) {
            m_filling = true;
            sub_DataAddCurveListItem(this);
            m_filling = false;
            sub_DataAddGraphItem(*graph);
        }
        state.intCurveMeasLastCurve = n;
        processEvents();
        fkt_FormatMeasvaluesCopyIntoArrays(n, quantity);
        list.arrSelected(n) = kTrue;
        fkt_MeasureShowCurveMeasure(this, *graph, optZoomAuto->isChecked() ? kTrue : 0, kTrue);
        // A pass of events follows each colour so that the lamp gets painted. Without it, yellow
        // would be replaced by red before it could be seen.
        setSignal(kLampYellow);
        processEvents();
        setSignal(kLampRed);
        processEvents();

        const MeasCycleData& cycle = measCycleData();
        lvwCurves->update();
        QTreeWidgetItem* item = row(n);
        // Without a row for the entry the values stay stored, but the texts are left out and
        // curveStored is not emitted.
        if (!item)
            return;
        // Setting the check mark emits itemChanged for column 0. Unmasked, rowChecked would redraw
        // the graph in the middle of the filling.
        m_filling = true;
        item->setCheckState(0, Qt::Checked);
        item->setText(kColumnCount, QString::number(cycle.intPointCount));
        txtCurveDescription->setText(TextWith(8056, QString::number(n)));
        item->setText(kColumnDescription, txtCurveDescription->text());
        item->setText(kColumnResult, fkt_FormatConvertExpressionToEnglish(cycle.strResult));
        m_filling = false;
        lvwCurves->setFocus();
        lvwCurves->setCurrentItem(item);
        lvwCurves->scrollToItem(item);
        // Emitted last, so a receiver finds the values, the plot and the list row complete.
        emit curveStored(n);
    });
}

void frmCurveMeas::showMeasData()
{
    TrapErrorsVoid("fkt_CurveMeasShowMeasData", [&] {
        // Windows count from 1 and the model's array from 0: window 1 is Windows[0]. A window
        // whose FTYP is "AUS" gets no annotation here.
        for (int16_t w = 1; w <= kMeasWindowCount; ++w)
            if (programModel().Windows[static_cast<size_t>(w - 1)].FTYP != QLatin1String("AUS"))
                fkt_ProgramSetAnnotationAndCaptionFromVar(*graph, w);
        fkt_MeasureShowAndScaleGraphic(this, *graph, 0, 0);
    });
}

void frmCurveMeas::processEvents() { ProcessPendingEvents(); }

void frmCurveMeas::subCurveMeasSetScaling()
{
    // The limits are meant for entry with the manual option only. With the other options they take
    // the button colour, which marks them as display.
    sub_FormatSetZoomFields(this, optZoomManual->isChecked());
    if (!optZoomManual->isChecked())
        for (CWNumEdit* field : zoomFields())
            field->setBackColorText(ColorToBgr(cmdCancel->palette().color(QPalette::Button)));
    fkt_MeasureShowAndScaleGraphic(this, *graph, kTrue, 0);
}

// Called once in each poll, so the light moves a step per poll and stands still when polling
// stops.
void frmCurveMeas::subCurveMeasShowActivity()
{
    CurveMeasLightStep(m_bytLightPos, m_lightRising);
    txtMeasActive->setText(CurveMeasLightDots(m_bytLightPos));
    txtMeasActiveB->setText(CurveMeasLightDot(m_bytLightPos));
}

void frmCurveMeas::setSignal(int32_t colour)
{
    QPalette palette = Signal->palette();
    palette.setColor(QPalette::Window, BgrToColor(colour));
    Signal->setPalette(palette);
    Signal->setProperty("BackColor", colour);
}

// List entries count from 1, tree items from 0: entry 3 is item 2. An entry outside the list gives
// nullptr, which the caller has to test.
QTreeWidgetItem* frmCurveMeas::row(int16_t entry) const
{
    return entry >= 1 && entry <= lvwCurves->topLevelItemCount() ? lvwCurves->topLevelItem(entry - 1) : nullptr;
}

// ---- Curve list ----------------------------------------------------------------------------------

void frmCurveMeas::rowChecked(QTreeWidgetItem* item)
{
    TrapErrorsVoid("lvwCurves_ItemCheck", [&] {
        // The item's place in the list is its only link to the curve arrays: item 0 belongs to
        // entry 1. The rows must therefore stay in the order of the entries.
        const auto entry = static_cast<int16_t>(lvwCurves->indexOfTopLevelItem(item) + 1);
        CurveList& list = curveList();
        list.arrSelected(entry) = item->checkState(0) == Qt::Checked ? kTrue : 0;
        sub_CurveMeasSetPlotStyle(*graph);
        // An entry that matches none: every entry plot redrawn unpicked, the picked one left as it is.
        fkt_CurveMeasClicklvwCurveItem(static_cast<int16_t>(list.intCurveCount + 1), this);
        fkt_MeasureShowAndScaleGraphic(this, *graph, 0, 0);
        setStatusBar();
    });
}

void frmCurveMeas::rowClicked(QTreeWidgetItem* item)
{
    // The pass lets pending events run; the deferred close that one of them may run ends this window.
    const QPointer<frmCurveMeas> self(this);
    // Disabled until the pick is done, because a second click could otherwise be handled inside
    // the pass of events below.
    lvwCurves->setEnabled(false);
    TrapErrorsVoid("lvwCurves_ItemClick", [&] {
        const auto entry = static_cast<int16_t>(lvwCurves->indexOfTopLevelItem(item) + 1);
        CurveList& list = curveList();
        // The text in the box still belongs to the curve picked before, so it is stored there
        // before the new pick replaces it. A click on the current curve changes nothing here.
        if (entry != list.intCurrentCurve && list.intCurrentCurve >= 1)
            list.arrDescript(list.intCurrentCurve) = txtCurveDescription->text();
        fkt_CurveMeasClicklvwCurveItem(entry, this);
        m_descriptionKept = txtCurveDescription->text();
        if (!ProcessPendingEventsKeeps(this))
            return;
        setStatusBar();
    });
    if (!self)
        return;
    lvwCurves->setEnabled(true);
    // A disabled widget loses the focus, so the list gets it back for use with the keyboard.
    lvwCurves->setFocus();
    if (QTreeWidgetItem* current = lvwCurves->currentItem())
        lvwCurves->scrollToItem(current);
}

void frmCurveMeas::descriptionEdited()
{
    CurveList& list = curveList();
    if (!list.bolCurveListFilled || !txtCurveDescription->isEnabled())
        return;
    QTreeWidgetItem* item = lvwCurves->currentItem();
    // Without a current row the entry becomes 0, which the range test below turns away, so item is
    // not null further down.
    const auto entry = static_cast<int16_t>(item ? lvwCurves->indexOfTopLevelItem(item) + 1 : 0);
    if (entry < 1 || entry > list.arrDescript.uboundOrZero())
        return;
    TextBoxState box;
    box.text = txtCurveDescription->text();
    box.cursorPosition = txtCurveDescription->cursorPosition();
    // The stored description goes into the check as the last good text. The check works on a copy
    // of the box, and the text held afterwards goes to both the list and the row, which keeps the
    // two alike.
    m_descriptionKept = list.arrDescript(entry);
    sub_FormatCheckTxtLen(box, kDescriptionLength, m_descriptionKept, false);
    sub_FormatTakeCheckedText(txtCurveDescription, box);
    list.arrDescript(entry) = m_descriptionKept;
    item->setText(kColumnDescription, list.arrDescript(entry));
}

void frmCurveMeas::cmdCurveDelete_Click()
{
    if (uiServices().msgBox(T(6919), vbYesNo | vbQuestion, T(6920)) != vbYes)
        return;
    // The rows, the measured values and the plots are cleared together, as they describe the same
    // curves. The backup is not touched, so Cancel still brings back the curves from before the
    // window was opened.
    sub_DataClearCurveList(this);
    sub_FormatMeasvalueArraysDelete();
    sub_DataPrepareGraphItems(*graph, kTrue);
    txtCurveDescription->clear();
    SetBaseColour(txtCurveDescription, ButtonFace());
}

void frmCurveMeas::chkWindowsOn_Click()
{
    sub_RegistrySaveSetting(QStringLiteral("CurveMeasShowWindows"), chkWindowsOn->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    sub_FormatShowGraphWindows(this);
    // Only the automatic zoom is scaled again; the other two options keep their range when the
    // windows are switched on or off.
    if (optZoomAuto->isChecked())
        subCurveMeasSetScaling();
}

// ---- Zoom and graph mouse ------------------------------------------------------------------------

void frmCurveMeas::zoomOptionChosen()
{
    // The pass may run the deferred close, and then there is no graph left to scale.
    if (!ProcessPendingEventsKeeps(this))
        return;
    subCurveMeasSetScaling();
}

bool frmCurveMeas::eventFilter(QObject* watched, QEvent* event)
{
    // A press on a zoom option scales at once, as its click does.
    if (event->type() == QEvent::MouseButtonPress) {
        if (auto* option = qobject_cast<QRadioButton*>(watched)) {
            // setChecked emits no clicked, so this press scales once. The event then goes on to
            // the option, and its click later scales again with the same choice.
            option->setChecked(true);
            zoomOptionChosen();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Press, release and repeat timer share m_mouse, so that an action begun by the press can be
// followed through the other two.
void frmCurveMeas::graphMouseDown(int16_t button, int16_t shift)
{
    EditorGraphMouseDown(this, *graph, m_mouse, button, shift);
}

void frmCurveMeas::graphMouseUp() { EditorGraphMouseUp(this, *graph, m_mouse, kTrackEventsAndDrag); }

void frmCurveMeas::repeatTick() { EditorGraphRepeat(this, m_mouse); }

// ---- Layout --------------------------------------------------------------------------------------

void frmCurveMeas::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    subCurveMeasResizeForm();
}

void frmCurveMeas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    subCurveMeasResizeForm();
}

void frmCurveMeas::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The event also comes when the window loses the activation; the layout is checked only when
    // it gains it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        if (!ProcessPendingEventsKeeps(this))
            return;
        subCurveMeasResizeForm();
    }
}

void frmCurveMeas::subCurveMeasResizeForm()
{
    const auto w = static_cast<int32_t>(PixelsToTwips(frameGeometry().width()));
    const auto h = static_cast<int32_t>(PixelsToTwips(frameGeometry().height()));
    // A maximised window is laid out at its size, also below the minimum.
    // The least width grows with the right column.
    const auto minWidth = static_cast<int32_t>(std::ceil(kMinWidth + m_column - 3195));
    if (!isMaximized() && fkt_SystemCheckFormMinSize(this, minWidth, kMinHeight, w, h) != 1)
        return;
    const auto keep = [](QWidget* c, double left, double top, double width, double height) {
        SetTwipsGeometry(c, left, top, width, height);
    };
    const auto x = [](QWidget* c) { return PixelsToTwips(c->x()); };
    const auto y = [](QWidget* c) { return PixelsToTwips(c->y()); };
    const auto wd = [](QWidget* c) { return PixelsToTwips(c->width()); };
    const auto ht = [](QWidget* c) { return PixelsToTwips(c->height()); };
    const double column = m_column;  // 3195 as designed
    // The fixed numbers are the designed distances to the window's edges. At the designed 11835 by
    // 8685 the graph gets 11835 - 345 - 3195 = 8295 by 8685 - 990 = 7695, as buildControls sets
    // it. Extra width goes to the graph, extra height to the graph and the curve list.
    keep(graph, x(graph), y(graph), w - 345 - column, h - 990);
    keep(fraMeas, w - 120 - column, y(fraMeas), column, h - 4230);
    keep(lvwCurves, x(lvwCurves), y(lvwCurves), wd(lvwCurves), h - 6270);
    keep(Line2, x(Line2), h - 5155, wd(Line2), ht(Line2));
    keep(txtCurveDescription, x(txtCurveDescription), h - 5085, wd(txtCurveDescription), ht(txtCurveDescription));
    for (QWidget* button : std::initializer_list<QWidget*>{cmdMeas, cmdCurveDelete})
        keep(button, x(button), h - 4725, wd(button), ht(button));
    keep(fraZoom, w - 120 - column, h - 4005, column, ht(fraZoom));
    // The buttons at the bottom right, each as designed or as wide as its caption.
    keep(cmdHelp, w - 555, h - 1245, wd(cmdHelp), ht(cmdHelp));
    keep(cmdCancel, w - 660 - wd(cmdCancel), h - 1245, wd(cmdCancel), ht(cmdCancel));
    // Placed from the new left edge of Cancel, which must have been moved before. As designed:
    // 9960 - 105 - 1215 = 8640.
    keep(cmdOK, x(cmdCancel) - 105 - wd(cmdOK), h - 1245, wd(cmdOK), ht(cmdOK));
    // The bar is set in pixels of the inner area, unlike the controls above, whose places come
    // from the outer size in twips.
    sbStatusBar->setGeometry(0, height() - sbStatusBar->sizeHint().height(), width(), sbStatusBar->sizeHint().height());
}

// ---- Backup, restore, hand-over ------------------------------------------------------------------

void frmCurveMeas::subCurveMeasSaveCurveList() { m_backup = curveList(); }

void frmCurveMeas::subCurveMeasRestoreCurveList()
{
    CurveList& list = curveList();
    // An unfilled backup has no curves to put back. Resetting the count and the two marks is
    // enough, and the arrays are left as they are.
    if (!m_backup.bolCurveListFilled) {
        list.intCurveCount = m_backup.intCurveCount;
        list.bolCurveListFilled = false;
        list.intCurrentCurve = 0;
        return;
    }
    list = m_backup;
    // Rows beyond a curve's points hold nothing; and no curve of the list is in the cycle data, so the
    // next pick loads its entry again.
    const int32_t entries = list.arrCount.uboundOrZero();
    for (int32_t k = 1; k <= entries; ++k) {
        // A negative count is taken as 0, which clears the whole row. With 3 points and room for
        // 5, points 4 and 5 are set to zero.
        const int32_t forward = std::max<int32_t>(0, list.arrCount(k));
        const int32_t returning = std::max<int32_t>(0, list.arrCountR(k));
        for (int32_t i = forward + 1; i <= list.arrKurx.pointUbound(); ++i) {
            list.arrKurx(k, i) = 0;
            list.arrKury(k, i) = 0;
            list.arrCurveX(k, i) = 0.0F;
            list.arrCurveY(k, i) = 0.0F;
        }
        for (int32_t i = returning + 1; i <= list.arrRuex.pointUbound(); ++i) {
            list.arrRuex(k, i) = 0;
            list.arrRuey(k, i) = 0;
        }
    }
    list.intCurrentCurve = 0;
}

void frmCurveMeas::subCurveMeasResetCurveList()
{
    m_bytLightPos = 0;
    // Clears the shared list for the new measurements. The earlier curves then exist only in
    // m_backup.
    sub_FormatMeasvalueArraysDelete();
}

void frmCurveMeas::subCurveMeasCancel()
{
    fkt_MessageSettingsNotTransferred();
    subCurveMeasRestoreCurveList();
    // Tells closeEvent that the list has been dealt with, so that it unloads without restoring the
    // backup a second time.
    m_unloading = true;
    close();
}

void frmCurveMeas::subCurveMeasTakeCurves()
{
    // From here on the shared list holds the result; the mark keeps closeUnplanned from putting
    // the backup over it.
    m_accepted = true;
    fkt_FileDeleteFile(appPaths().strTempDir + QStringLiteral("~CurveMeasGraphic.tmp"));
    QWidget* editor = ProgramEditorForm();
    if (editor) {
        const auto buttons = [editor](bool enabled) {
            for (const char* name : {"cmdCurveClear", "cmdCurveSave", "cmdPrintCurveArray", "cmdDesigner"})
                if (auto* button = editor->findChild<QPushButton*>(QLatin1String(name)))
                    button->setEnabled(enabled);
        };
        // Off while the curves are handed over. The loop switches the buttons on with its first
        // curve, so they stay off when there is none.
        buttons(false);
        CWGraph& editorGraph = *FormControl<CWGraph>(editor, QStringLiteral("graph"));
        sub_DataClearCurveList(editor);
        sub_DataPrepareGraphItems(editorGraph, kTrue);
        // Must come before the loop: it arranges the shared arrays and gives the number of
        // entries, which the loop then reads as 1 to n.
        const int16_t n = fkt_FormatMeasvalueArraysSort();
        if (auto* file = editor->findChild<QLabel*>(QStringLiteral("labCurveArrayFilename")))
            file->clear();
        if (auto* caption = editor->findChild<QLabel*>(QStringLiteral("labMeasCurves")))
            caption->setText(T(2236) + QStringLiteral(": ") + QString::number(n));
        const CurveList& list = curveList();
        const MeasCycleData& cycle = measCycleData();
        const int32_t colour = appSettings().lngPlotColor3;
        for (int16_t k = 1; k <= n; ++k) {
            buttons(true);
            // Loads entry k into the cycle data, from which the plots below take their points.
            fkt_FormatMeasvaluesCopyToArrays(k, false);
            sub_DataAddGraphItem(editorGraph);
            QTreeWidgetItem* item = sub_DataAddCurveListItem(editor);
            // Curve 1 goes to plots 10 and 11, curve 2 to 11 and 12. Each further curve thus
            // writes over the second plot of the one before, and after the loop the last curve
            // stands in both of its plots.
            for (int32_t plot : {k + 9, k + 10}) {
                CWPlot& p = editorGraph.Plots().Item(plot);
                p.PlotXvsY(cycle.sngCurveX.values(), cycle.sngCurveY.values());
                p.setLineColor(colour);
                p.setPointColor(colour);
            }
            item->setCheckState(0, Qt::Checked);
            item->setText(kColumnCount, QString::number(list.arrCount(k)));
            item->setText(kColumnDescription, list.arrDescript(k));
            item->setText(kColumnResult, fkt_FormatConvertExpressionToEnglish(list.arrResult(k)));
        }
        if (n > 0)
            fkt_CurveMeasClicklvwCurveItem(1, editor);
        const auto* tabs = editor->findChild<QTabWidget*>(QStringLiteral("tabWindow"));
        for (int16_t w = 1; w <= kMeasWindowCount; ++w) {
            fkt_ProgramSetAnnotationAndCaptionFromVar(editorGraph, w);
            // State 1 is for a window that is off, 4 for the one whose tab is open and 2 for the
            // others. Off is tested first, so it wins even on the open tab. Tabs count from 0: tab
            // index 1 belongs to window 2.
            uint8_t state = 2;
            if (programModel().Windows[static_cast<size_t>(w - 1)].FTYP == QLatin1String("AUS"))
                state = 1;
            else if (tabs && tabs->currentIndex() == w - 1)
                state = 4;
            fkt_ProgramSetWindowActive(editor, w, state);
            fkt_MeasureRefreshWindows(editorGraph, fkt_MeasureIsDataWindowOpen());
        }
    }
    m_unloading = true;
    close();
}

// For an end that did not come through a request, so nothing has been tidied up yet: stops a
// running teach-in, puts the backup back unless the curves were accepted, and unloads.
void frmCurveMeas::closeUnplanned()
{
    if (curveMeasState().intCurveMeasStarted == kTrue || measuring())
        fkt_CurvemeasSwitchMeasMode(*this, QStringLiteral("OFF"));
    if (!m_accepted)
        subCurveMeasRestoreCurveList();
    formUnload();
}

void frmCurveMeas::closeEvent(QCloseEvent* event)
{
    // The window's own close after cancel or accept: the device is off and the list settled, so
    // only the unloading is left.
    if (m_unloading) {
        formUnload();
        event->accept();
        return;
    }
    if (event->spontaneous()) {
        // The close box is Cancel, with the wait of the deferred close.
        event->ignore();
        request(kRequestCancel);
        return;
    }
    // Closed from the program's side: there is no waiting for the quit timer, and the clean-up
    // runs at once.
    m_unloading = true;
    closeUnplanned();
    event->accept();
}

void frmCurveMeas::formUnload()
{
    // Both a close and the destructor can lead here; the mark makes the second call do nothing.
    if (m_closed)
        return;
    m_closed = true;
    for (QTimer* timer : {timStartTimer, timCalibrationTimer, timFormQuit, TimerButtonRepeat})
        timer->stop();
    sub_RegistrySaveSetting(QStringLiteral("CurveMeasReadOldCurve"), chkReadOldCurve->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    sub_RegistrySaveSetting(QStringLiteral("CurveMeasShowWindows"), chkWindowsOn->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    // The program editor gets back its drawing, its buttons and its place as the active form,
    // which formLoad had taken over.
    ProgramShowSelectedWindow();
    ProgramEnableButtons(kTrue);
    AppState& app = appState();
    app.lngOwnerHwnd = WindowHandle(ProgramEditorForm());
    app.bytActiveFormId = kFormIdProgram;
    RestoreDefaultPointer();
    // From here on the window no longer counts as loaded for the curve display and the cycle readers.
    sub_MeasCurveTeachInClosed(this);
    // Deletion after a close is deferred, so the object lives on for a while. Without its name, a
    // search for the window by name no longer finds it.
    setObjectName(QString());
    if (g_window == this)
        g_window = nullptr;
}

// ---- Opening from the program editor -------------------------------------------------------------

bool fkt_CurveMeasOpen()
{
    // One window at a time: a second call brings the open one to the front instead of starting
    // another teach-in on the same curve list.
    if (frmCurveMeas* open = frmCurveMeas::loaded()) {
        open->raise();
        return true;
    }
    // As a child of the program editor's window it is deleted together with it, and the destructor
    // then does the clean-up.
    auto* window = new frmCurveMeas(ProgramEditorForm());
    // Restored, the window stands in the middle of the screen.
    CenterOnScreen(window);
    window->showMaximized();
    return true;
}

void sub_EvaluationRegisterModalForms()
{
    // Ties the form's name to the open function, so the window can be asked for by name. The text
    // argument is not used.
    sub_SystemRegisterModalForm(kFormCurveMeas, [](const QString&) { return fkt_CurveMeasOpen(); });
}

}  // namespace tormelle
