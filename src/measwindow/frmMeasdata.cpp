/*
 * Shows one measuring cycle of a station in a maximized window: curve, zoom, cursors, result tabs
 * and evaluations. The cycle comes either over the serial link (cmdAbholen_Click) or from a file
 * (cmdLoadData_Click). Both ways fill shared records such as measCycleData, deviceList and
 * programModel, and the drawing functions of the curve view then read from these. Form_Load
 * prepares an empty window and Form_Unload stops the timers, keeps the zoom settings and releases
 * the station. Waiting for the link lets events run, so closing during a fetch is put off until
 * fetchEnd, and several handlers check that the window still exists.
 */
#include "measwindow/frmMeasdata.h"

#include "devices/modDeviceInfo.h"
#include "devices/modDeviceReady.h"
#include "devices/modDeviceTable.h"
#include "devices/modReservation.h"
#include "graph/CWGraph.h"
#include "graph/CWNumEdit.h"
#include "link/CommContext.h"
#include "link/LinkWindows.h"
#include "link/modLinkResults.h"
#include "link/modSerialCommand.h"
#include "link/modSerialPort.h"
#include "curveview/CycleResultArea.h"
#include "curveview/EvaluationIcons.h"
#include "measwindow/MeasdataReportHooks.h"
#include "measwindow/frmMeasdataPrintout.h"
#include "curveview/modCurveWindows.h"
#include "curveview/modCycleDataPanels.h"
#include "curveview/modCycleViewerGraph.h"
#include "curveview/modDataGraph.h"
#include "cycledata/modDataProgram.h"
#include "measwindow/modFileLoadMeasData.h"
#include "curveview/modHkDisplay.h"
#include "curveview/modMeasureGraph.h"
#include "curveview/modMeasureOverlays.h"
#include "cycledata/modMeasureProtocol.h"
#include "cycledata/modMeasureRanges.h"
#include "measmode/modMeasureRead.h"
#include "curveview/modProgramGraphZoom.h"
#include "curveview/modResultViewFillers.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/ProgramModel.h"
#include "records/ProtocolHeader.h"
#include "toolbox/AppPaths.h"
#include "toolbox/ElidingLabel.h"
#include "toolbox/frmProtocolTip.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFile.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modFormatFields.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modOpenWindows.h"
#include "toolbox/modServices.h"
#include "toolbox/modSystemForms.h"
#include "toolbox/modSystemUi.h"
#include "toolbox/modText.h"
#include "toolbox/modToolsUi.h"
#include "toolbox/ModalDialog.h"
#include "toolbox/modEventPasses.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tormelle {

namespace {
constexpr int kTextNoProtocol = 9574;  ///< "The file '%%' is no measurement protocol."
}  // namespace

namespace {

// A QPointer turns null by itself when the window is deleted, so instance() does not hand out a
// dangling pointer.
QPointer<frmMeasdata> g_instance;

constexpr int32_t kHelpContext = 2700;
constexpr int kAnimationPositions = 5;
// Used twice in a fetch: on the point count the station announces, and on the count really read
// afterwards. With 3 points the first test ends in NoData, the second in TooFew.
constexpr int16_t kLeastCurvePoints = 4;
// Counted from 1, so the point count is read from fields[6], and an answer with fewer than seven
// comma-separated fields counts as no data.
constexpr int kKrvaPointField = 7;
// Compared letter for letter with the station's answer; any other spelling is handled as a curve
// that does not run over time.
const QString kTimeFunction = QStringLiteral("Y=F(T)");

using controls::Named;

// Hidden explicitly, because a child hidden this way stays hidden when its frame is shown; the
// caller has to show the picture itself.
QLabel* Picture(QWidget* parent, const char* name, const QPixmap& pixmap)
{
    auto* picture = Named(new QLabel(parent), name);
    picture->setPixmap(pixmap);
    picture->setVisible(false);
    return picture;
}

/// The window's texts: caption "text" and a fixed suffix.
void SetLabel(QWidget* form, const char* name, const QString& text)
{
    FormControl<QLabel>(form, QString::fromLatin1(name))->setText(text);
}

}  // namespace

// The order matters: g_instance is set first so that instance() already works while the window is
// built, the zoom fields must exist before sub_CurveWindowOpened takes them, and Form_Load comes
// last because it writes into the controls.
frmMeasdata::frmMeasdata(QWidget* parent)
    : FormDialog(parent, QStringLiteral("frmMeasdata"), true)
{
    sub_SystemDialogOpened(this);
    sub_LinkMeasuredDataViewerOpened(this);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);
    g_instance = this;
    buildControls();
    sub_CurveWindowOpened(this, CurveWindowKind::Measdata, {txtZoomXMin, txtZoomXMax, txtZoomYMin, txtZoomYMax});
    resize(TwipsToPixels(kDesignWidth), TwipsToPixels(kDesignHeight));
    Form_Load();
}

// Covers a window destroyed without userClose or fetchEnd. The child widgets still exist here,
// since QObject deletes them after this body, so Form_Unload can read the zoom fields. The
// comparison keeps a newer window's entry in g_instance untouched.
frmMeasdata::~frmMeasdata()
{
    if (!m_unloaded)
        Form_Unload();
    if (g_instance == this)
        g_instance = nullptr;
}

frmMeasdata* frmMeasdata::instance() { return g_instance; }

void frmMeasdata::ShowModal(QWidget* parent)
{
    ModalDialog<frmMeasdata> window(parent);
    window->setWindowState(Qt::WindowMaximized);
    window.exec();
}

// Creates the controls and connects them but places none of the window's own parts; their geometry
// comes from subMeasdataResizeForm. The grid layouts here arrange just the insides of the zoom and
// signature frames.
void frmMeasdata::buildControls()
{
    graph = Named(new CWGraph(this), "graph");
    const CycleResultArea area = BuildCycleResultArea(this);
    SSTab1 = area.tabs;
    fraCursors = area.cursors;
    fraResult = area.result;
    fraBewertungen = area.evaluations;
    sbStatusBar = area.statusBar;
    // The window carries its size grip in the status bar, clear of the panels.
    setSizeGripEnabled(false);
    sbStatusBar->setSizeGripEnabled(true);
    // Panel 1 names the station and its serial number: a long name ends in "…" and shows whole as
    // the panel's tool tip, so that the panels beside it keep their room.
    auto* first = new ElidingLabel(sbStatusBar);
    first->setObjectName(QStringLiteral("sbStatusBar_1"));
    first->setFrameShape(QFrame::Panel);
    first->setFrameShadow(QFrame::Sunken);
    sbStatusBar->addWidget(first, 0);
    // BuildCycleResultArea makes these fields, and they are looked up by object name, so that call
    // has to come first. A name changed there would give a null pointer here, which Form_Load
    // would then dereference.
    txtRefX = findChild<CWNumEdit*>(QStringLiteral("txtRefX"));
    txtRefY = findChild<CWNumEdit*>(QStringLiteral("txtRefY"));
    txtDistX = findChild<CWNumEdit*>(QStringLiteral("txtDistX"));
    txtDistY = findChild<CWNumEdit*>(QStringLiteral("txtDistY"));
    txtPosX = findChild<CWNumEdit*>(QStringLiteral("txtPosX"));
    txtPosY = findChild<CWNumEdit*>(QStringLiteral("txtPosY"));
    lvwMeasValues = findChild<QTreeView*>(QStringLiteral("lvwMeasValues"));

    fraZoom = Named(new QGroupBox(this), "fraZoom");
    optAutozoom = Named(new QRadioButton(fraZoom), "optAutozoom");
    optManualZoom = Named(new QRadioButton(fraZoom), "optManualZoom");
    auto* zoomGrid = new QGridLayout(fraZoom);
    zoomGrid->setContentsMargins(4, 2, 4, 2);
    zoomGrid->setVerticalSpacing(1);
    zoomGrid->addWidget(optAutozoom, 0, 0);
    zoomGrid->addWidget(optManualZoom, 0, 1);
    txtZoomXMin = Named(new CWNumEdit(fraZoom), "txtZoomXMin");
    txtZoomXMax = Named(new CWNumEdit(fraZoom), "txtZoomXMax");
    txtZoomYMin = Named(new CWNumEdit(fraZoom), "txtZoomYMin");
    txtZoomYMax = Named(new CWNumEdit(fraZoom), "txtZoomYMax");
    int zoomRow = 1;
    // Row 0 holds the two zoom options; the four limits follow in rows 1 to 4, each across both
    // columns.
    for (CWNumEdit* field : {txtZoomXMin, txtZoomXMax, txtZoomYMin, txtZoomYMax})
        zoomGrid->addWidget(field, zoomRow++, 0, 1, 2);

    fraSignature = Named(new QGroupBox(this), "fraSignature");
    QStyle* style = QApplication::style();
    picPictureComputer = Picture(fraSignature, "picPictureComputer", style->standardPixmap(QStyle::SP_ComputerIcon));
    picPictureTarventis = Picture(fraSignature, "picPictureTarventis", style->standardPixmap(QStyle::SP_DriveHDIcon));
    txtMeasActive = Named(new QLabel(fraSignature), "txtMeasActive");
    txtMeasActiveB = Named(new QLabel(fraSignature), "txtMeasActiveB");
    // The fixed-width font is what makes the two labels fit together: the blank in the blue text
    // and the dot in the red text must have the same width, or the red dot would not fall into the
    // blue gap.
    QFont dots = txtMeasActive->font();
    dots.setStyleHint(QFont::Monospace);
    dots.setFamily(QStringLiteral("Monospace"));
    dots.setBold(true);
    for (auto [label, colour] : {std::pair{txtMeasActive, Qt::blue}, std::pair{txtMeasActiveB, Qt::red}}) {
        label->setFont(dots);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, colour);
        label->setPalette(palette);
        label->setAlignment(Qt::AlignCenter);
        label->setVisible(false);
    }
    picSignatureOk = Picture(fraSignature, "picSignatureOk", EvaluationResultIcon(EvaluationIcon::Io, 20));
    picSignatureFalse = Picture(fraSignature, "picSignatureFalse", EvaluationResultIcon(EvaluationIcon::Nio, 20));
    picSignatureUnknown =
        Picture(fraSignature, "picSignatureUnknown", style->standardPixmap(QStyle::SP_MessageBoxQuestion));
    labSignature = Named(new QLabel(fraSignature), "labSignature");
    labSignature->setVisible(false);
    auto* signatureGrid = new QGridLayout(fraSignature);
    signatureGrid->setContentsMargins(4, 2, 4, 2);
    signatureGrid->addWidget(picPictureComputer, 0, 0);
    // The blue and the red dots are drawn at the same place.
    signatureGrid->addWidget(txtMeasActive, 0, 1);
    signatureGrid->addWidget(txtMeasActiveB, 0, 1);
    signatureGrid->addWidget(picPictureTarventis, 0, 2);
    // Three pictures share one cell, so at most one of them may be visible at a time.
    signatureGrid->addWidget(picSignatureOk, 1, 0);
    signatureGrid->addWidget(picSignatureFalse, 1, 0);
    signatureGrid->addWidget(picSignatureUnknown, 1, 0);
    signatureGrid->addWidget(labSignature, 1, 1, 1, 2);
    fraSignature->setVisible(false);

    const auto button = [this](const char* name) { return Named(new QPushButton(this), name); };
    cmdAbholen = button("cmdAbholen");
    cmdSaveData = button("cmdSaveData");
    cmdLoadData = button("cmdLoadData");
    cmdSpeichern = button("cmdSpeichern");
    cmdHardcopy = button("cmdHardcopy");
    cmdCancel = button("cmdCancel");
    cmdDesigner = button("cmdDesigner");
    cmdTipp = button("cmdTipp");
    cmdHelp = button("cmdHelp");
    // In a Qt dialog the Enter key presses an auto-default button. Turned off, Enter in a zoom or
    // cursor field does not start a fetch or close the window.
    for (QPushButton* b : {cmdAbholen, cmdSaveData, cmdLoadData, cmdSpeichern, cmdHardcopy, cmdCancel, cmdDesigner,
                           cmdTipp, cmdHelp})
        b->setAutoDefault(false);
    // Export, saving and printing stay off until there is a cycle; fktMeasdataEnableZoomButtons
    // and subMeasdataEnableButtons switch them on.
    cmdSpeichern->setEnabled(false);
    cmdSaveData->setEnabled(false);
    cmdHardcopy->setEnabled(false);
    labLoadedFile = Named(new QLabel(this), "labLoadedFile");
    labLoadedFile->setVisible(false);

    // Sets just the interval; a timer made here stands still until something starts it.
    const auto timer = [this](const char* name, int ms) {
        auto* t = Named(new QTimer(this), name);
        t->setInterval(ms);
        return t;
    };
    timDataTransmit = timer("timDataTransmit", kTransmitMs);
    CurveTimer = timer("CurveTimer", kCurveMs);
    TimerButtonRepeat = timer("TimerButtonRepeat", kRepeatMs);

    connect(cmdCancel, &QPushButton::clicked, this, &frmMeasdata::cmdCancel_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmMeasdata::cmdHelp_Click);
    connect(cmdTipp, &QPushButton::clicked, this, &frmMeasdata::cmdTipp_Click);
    connect(cmdSpeichern, &QPushButton::clicked, this, &frmMeasdata::cmdSpeichern_Click);
    connect(cmdAbholen, &QPushButton::clicked, this, &frmMeasdata::cmdAbholen_Click);
    connect(cmdSaveData, &QPushButton::clicked, this, &frmMeasdata::cmdSaveData_Click);
    connect(cmdLoadData, &QPushButton::clicked, this, &frmMeasdata::cmdLoadData_Click);
    connect(cmdHardcopy, &QPushButton::clicked, this, &frmMeasdata::cmdHardcopy_Click);
    connect(cmdDesigner, &QPushButton::clicked, this, &frmMeasdata::cmdDesigner_Click);
    connect(timDataTransmit, &QTimer::timeout, this, &frmMeasdata::timDataTransmit_Timer);
    // The graph, the zoom frame and the result area to their handlers; over these the pointer is the
    // arrow again.
    ConnectCycleViewerControls(this, {"fraCursors", "fraCurveData", "fraCurveValues", "fraEnvelopeValues", "fraProgram",
                                      "fraResult", "fraSignature", "fraTrendValues", "fraWindowResults",
                                      "fraWindowSetting", "fraZoom", "tabWindows", "SSTab1"});
}

// The filter acts on what it sees but does not consume it: whatever CycleViewerFilterEvent
// answers, the event goes on to the base class and reaches its control as usual.
bool frmMeasdata::eventFilter(QObject* watched, QEvent* event)
{
    if (CycleViewerFilterEvent(watched, event, optAutozoom))
        optAutozoom_MouseDown();
    return FormDialog::eventFilter(watched, event);
}

// ---- Opening, layout, texts, closing ---------------------------------------------------------------

void frmMeasdata::Form_Load()
{
    MeasCycleData& cycle = measCycleData();
    cycle.sngCurveX.redim(1);
    cycle.sngCurveY.redim(1);
    cycle.intRawX.redim(1);
    cycle.intRawY.redim(1);
    enterOwner(0);
    // Tab indexes count from 0. Tab 5 is hidden here and tabs 3 and 4 further down, so the window
    // opens without them.
    SSTab1->setTabVisible(5, false);
    SSTab1->setCurrentIndex(0);
    sub_DataResetProgramVars();
    FormControl<QLabel>(this, QStringLiteral("labProgramInfo"))->clear();
    labLoadedFile->clear();
    FormControl<QLabel>(this, QStringLiteral("labOver"))->clear();
    FormControl<QLabel>(this, QStringLiteral("labMesswerteUeberlauf"))->clear();
    bytAnimPos = 0;
    TrapErrorsVoid("frmMeasdata.Form_Load", [&] {
        // Nothing read yet: no result, whatever an earlier cycle left; the numbers in the form they
        // keep once a cycle brings its units.
        sub_DataClearEvaluationResults(this);
        // A field that already has a format keeps it; just the ones without any get this pattern.
        for (CWNumEdit* field : findChildren<CWNumEdit*>())
            if (field->FormatString().isEmpty())
                field->setFormatString(QStringLiteral(".##0"));
        SSTab1->setTabVisible(3, false);
        SSTab1->setTabVisible(4, false);
        FormControl<QWidget>(this, QStringLiteral("picEnvelopeIO"))->hide();
        FormControl<QWidget>(this, QStringLiteral("picEnvelopeNIO"))->hide();
        sub_MeasureRefillWindowTabs(this);
        fkt_MeasureRefreshWindows(*graph, 0);
        subMeasdataLoadAllFormResStrings();
        sub_DataPrepareGraphPlots(*graph);
        // Restores what Form_Unload stored: the zoom mode and, for manual zoom, the four limits.
        // These are kept as float, and a plain cast of 0.1f to double gives 0.10000000149, hence
        // the conversion through SngToDblAsShown. The zoom has to be set before
        // fkt_MeasureShowAndScaleGraphic draws with it.
        const AppSettings& settings = appSettings();
        if (settings.bytMeasdataAutoscale != 0) {
            optAutozoom->setChecked(true);
            sub_FormatSetZoomFields(this, false);
        } else {
            optManualZoom->setChecked(true);
            sub_FormatSetZoomFields(this, true);
            SetZoomFields(this, SngToDblAsShown(settings.sngMeasdataXmin), SngToDblAsShown(settings.sngMeasdataXmax),
                          SngToDblAsShown(settings.sngMeasdataYmin), SngToDblAsShown(settings.sngMeasdataYmax));
        }
        fkt_MeasureShowAndScaleGraphic(this, *graph, 0, 0);
        // Leaves the animation at rest: the frame and its pictures are hidden until a fetch shows
        // them.
        timDataTransmit->stop();
        subMeasdataShowTransferAnimation(false);
        cycle.strUnitX.clear();
        cycle.strUnitY.clear();
        subMeasureSetCursorValues(this);
        sub_MeasureSetMeasValuesColumns(this);
        graph->setEnabled(true);
        CommContext& comm = commContext();
        // A negative index means that no station is chosen: the title then ends in "..." and
        // fetching is off, while loading a file remains possible.
        if (comm.intCurrentDevice < 0) {
            setWindowTitle(fkt_SystemGetText(6903) + QStringLiteral(": ") + fkt_SystemGetText(1022)
                           + QStringLiteral(" ..."));
            cmdAbholen->setEnabled(false);
        } else {
            const DeviceSlot& slot = deviceList().slot(comm.intCurrentDevice);
            setWindowTitle(TextWith(6479, slot.strCaption, slot.strSerialNo));
        }
        // Set back to slot 0 after the title has been made, because the title needs the index the
        // window was opened with.
        comm.intCurrentDevice = 0;
        CurveTimer->start();
        // One number format for the six cursor fields: that of txtRefX.
        for (CWNumEdit* field : {txtPosX, txtPosY, txtDistX, txtDistY, txtRefX, txtRefY}) {
            field->setFormatString(txtRefX->FormatString());
            field->setValue(0.0);
        }
    });
}

// The zero timer puts the layout off until the event loop runs again, after the showing is done.
// With this window as the context, Qt drops the call if the window is destroyed before that.
void frmMeasdata::showEvent(QShowEvent* event)
{
    FormDialog::showEvent(event);
    // Activate: pending window messages, then the layout.
    QTimer::singleShot(0, this, &frmMeasdata::subMeasdataResizeForm);
}

// Each change of size runs the whole layout again; nothing is moved by differences, so repeated
// resizing does not add up rounding errors.
void frmMeasdata::resizeEvent(QResizeEvent* event)
{
    FormDialog::resizeEvent(event);
    subMeasdataResizeForm();
}

// Places every part by hand in twips (1/1440 inch), always computed anew from the present width
// and height. The parts below the graph hang on the bottom edge, the buttons also on the right
// edge, and the graph and tabs take what is left. Called on showing, on resizing, after a fetch
// and after loading a file.
void frmMeasdata::subMeasdataResizeForm()
{
    TrapErrorsVoid("subMeasdataResizeForm", [&] {
        // Pending events may close the window. The first test has to come first, because
        // m_unloaded may be read just when the window still exists; an unloaded window is not laid
        // out any more.
        if (!ProcessPendingEventsKeeps(this) || m_unloaded)
            return;
        // The frames below the graph as designed, or as wide as their captions and values need in
        // this language (the frames right of a wider one move by as much); the buttons at the right as
        // designed, or as wide as their captions need. The least width grows where the row needs it.
        const auto twips = [](int pixels) { return PixelsToTwips(pixels); };
        const auto room = [&](const QWidget* c, double design) { return std::max(design, twips(CaptionRoom(c).width())); };
        int caption = 0;  // the widest caption or value of the cursor frame's two columns
        for (const QLabel* l : fraCursors->findChildren<QLabel*>())
            caption = std::max(caption, l->sizeHint().width());
        for (const CWNumEdit* field : fraCursors->findChildren<CWNumEdit*>())
            caption = std::max(caption, field->minimumSizeHint().width());
        const QMargins margins = fraCursors->layout()->contentsMargins();
        // Two columns of the widest entry, the layout's margins and spacing and 16 pixels to
        // spare, but at least 3000 twips. With entries of 90 pixels, margins of 9 and a spacing of
        // 6 this is 180 + 18 + 6 + 16 = 220 pixels, at 15 twips per pixel 3300.
        const double cursorsWidth =
            std::max(3000.0, twips(2 * caption + margins.left() + margins.right() + fraCursors->layout()->spacing() + 16));
        const double zoomWidth = 2400;
        // What the cursor frame took beyond its design width; everything right of it moves by
        // this. At 3300 twips the shift is 300, so the zoom frame starts at 3540 instead of 3240.
        const double shift = cursorsWidth - 3000;
        const double saveWidth = room(cmdSaveData, 900);
        // All buttons of the column share one width. The save and load buttons stand side by side
        // with 60 twips between them; as designed they need 900 + 60 + 915 = 1875, just the width
        // of the others.
        const double column = std::max({room(cmdAbholen, 1875), room(cmdSpeichern, 1875), room(cmdHardcopy, 1875),
                                        room(cmdCancel, 1875), saveWidth + 60 + room(cmdLoadData, 915)});
        const double side = std::max({room(cmdDesigner, 1035), room(cmdTipp, 1035), room(cmdHelp, 435)});
        // The row from left to right: the frames up to 5760, the result frame, a gap, the side
        // buttons, a gap, the button column and the right margin. At design widths this is 5760 +
        // 1575 + 105 + 1035 + 105 + 1875 + 120 = 10575; the larger of this and kMinWidth counts.
        const double minWidth = std::max<double>(kMinWidth, 5760 + shift + 1575 + 105 + side + 105 + column + 120);
        // Gets the least size and this layout as a callback. When it answers that the window is
        // not ready, nothing is placed in this pass.
        if (!FormReadyForLayout(this, static_cast<int>(std::ceil(minWidth)), kMinHeight, [this] { subMeasdataResizeForm(); }))
            return;
        // The controls are placed in the client area, so its size is what the table's sizes refer to
        // (on a system that draws the frame itself the two are the same).
        const double w = PixelsToTwips(width());
        const double h = PixelsToTwips(height());
        // The width beyond the least one. It goes to the graph, while the tabs keep their width
        // and move right.
        const double dw = w - kMinWidth;
        const double columnLeft = w - 120 - column;
        const double sideLeft = columnLeft - 105 - side;
        // The single evaluations as designed, or as wide as their captions need: in the row below the
        // graph from their width on, later by what they and the frames left of them took beyond the
        // design, and where they keep clear of the buttons.
        const double evaluationsWidth = std::max(3800.0, twips(fraBewertungen->sizeHint().width()));
        const double wider = shift + evaluationsWidth - 3800;
        // Two conditions: the window has reached the width from which this place is used, and the
        // frame ends 125 twips before the side buttons, with one twip of tolerance for rounding.
        // At design widths sideLeft is w - 3135, so 7440 + 3800 + 125 = 11365 fits from a width of
        // 14499 on.
        const bool below = w >= kEvaluationsWidth + wider && 7440 + shift + evaluationsWidth + 125 <= sideLeft + 1;
        // Where that row has no room for them (a smaller screen, a language's longer captions), they stand
        // below the tabs beside the graph, where the window's height leaves the tabs their least height
        // and its width the graph its least width; the tabs are then as wide as the evaluations.
        const double evaluationsHigh = std::ceil(twips(fraBewertungen->sizeHint().height()));
        // The tabs and the evaluations share this width, at least the tabs' usual 4275. The
        // surplus is taken from the graph, so dw must cover it: evaluations 4600 wide need a dw of
        // 325, and the graph then still has its 7215.
        const double besideWidth = std::max(4275.0, evaluationsWidth);
        // The graph's height less a gap of 105 and the evaluations, so that tabs and evaluations
        // together end level with the graph.
        const double tabsHigh = h - 3165 - 105 - evaluationsHigh;
        const bool beside = !below && dw >= besideWidth - 4275 && tabsHigh >= twips(SSTab1->minimumSizeHint().height());
        const double tabsWidth = beside ? besideWidth : 4275.0;
        // The window's own parts at their design places, the table's cells over them.
        SetTwipsGeometry(graph, 120, 120, 7215 + dw - (tabsWidth - 4275), h - 3165);
        SetTwipsGeometry(SSTab1, 7440 + dw - (tabsWidth - 4275), 120, tabsWidth, beside ? tabsHigh : h - 3165);
        SetTwipsGeometry(fraCursors, 120, h - 2940, cursorsWidth, 2040);
        SetTwipsGeometry(fraZoom, 240 + cursorsWidth, h - 2940, zoomWidth, 2040);
        SetTwipsGeometry(fraResult, 5760 + shift, h - 2940, 1575, 900);
        SetTwipsGeometry(fraSignature, 5760 + shift, h - 1920, 1575, 1080);
        if (beside)
            SetTwipsGeometry(fraBewertungen, 7440 + dw - (tabsWidth - 4275), 120 + tabsHigh + 105, tabsWidth, evaluationsHigh);
        else
            SetTwipsGeometry(fraBewertungen, 7440 + shift, h - 2940, evaluationsWidth, 2040);
        // Where neither place has room the frame is hidden; the geometry it got just before then
        // has no effect.
        fraBewertungen->setVisible(below || beside);
        // One row for each button. Tops are measured from the bottom edge, and the load button
        // takes what the save button leaves of the column's width.
        const struct {
            QPushButton* button;
            double left, top, width;
        } buttons[] = {
            {cmdAbholen, columnLeft, h - 2820, column}, {cmdDesigner, sideLeft, h - 2820, side},
            {cmdSaveData, columnLeft, h - 2460, saveWidth}, {cmdLoadData, columnLeft + saveWidth + 60, h - 2460, column - saveWidth - 60},
            {cmdSpeichern, columnLeft, h - 2100, column}, {cmdHardcopy, columnLeft, h - 1740, column},
            {cmdTipp, sideLeft, h - 1740, side},     {cmdCancel, columnLeft, h - 1260, column},
            {cmdHelp, sideLeft, h - 1260, side},
        };
        for (const auto& b : buttons)
            SetTwipsGeometry(b.button, b.left, b.top, b.width, b.button == cmdCancel ? 435 : 315);
        // The status bar is placed in pixels, not twips, over the full width at the bottom edge.
        const int barHeight = sbStatusBar->sizeHint().height();
        sbStatusBar->setGeometry(0, height() - barHeight, width(), barHeight);
        // Set at the end of a complete pass; the early returns above leave it as it was.
        m_laidOut = true;
    });
}

void frmMeasdata::subMeasdataLoadAllFormResStrings()
{
    // Sets the window's texts in the chosen language. The title given here is the general one, so
    // Form_Load must put the station into the title after this call, not before.
    fkt_FileSetCustomIcon(this);
    setWindowTitle(fkt_SystemGetText(3500));
    cmdSaveData->setText(fkt_SystemGetText(3521));
    cmdLoadData->setText(fkt_SystemGetText(3520));
    cmdAbholen->setText(fkt_SystemGetText(3501));
    cmdSpeichern->setText(fkt_SystemGetText(3502));
    cmdHardcopy->setText(fkt_SystemGetText(3503));
    cmdCancel->setText(fkt_SystemGetText(3504));
    cmdTipp->setText(fkt_SystemGetText(8805));
    cmdHelp->setText(QStringLiteral("?"));
    cmdDesigner->setText(QStringLiteral("Designer"));
    optManualZoom->setText(fkt_SystemGetText(3528));
    optAutozoom->setText(fkt_SystemGetText(3529));
    SetCycleResultAreaTexts(this);
    const struct {
        const char* name;
        int text;
    } frames[] = {{"fraCursors", 3509}, {"fraResult", 6465}, {"fraSignature", 3522}, {"fraProgram", 3536}};
    for (const auto& f : frames)
        FormControl<QGroupBox>(this, QString::fromLatin1(f.name))->setTitle(fkt_SystemGetText(f.text));
    const struct {
        const char* name;
        int text;
    } labels[] = {
        {"labProgramInfo", 3505}, {"labRefPointX", 3513}, {"labRefPointY", 3514}, {"labDiffX", 3515},
        {"labDiffY", 3516},       {"labPosX", 3517},      {"labPosY", 3518},
    };
    for (const auto& l : labels)
        SetLabel(this, l.name, fkt_SystemGetText(l.text));
    // The tab captions and the window tabs carry texts too and are built by their own functions.
    sub_FormatSetTabCaptions(this);
    sub_MeasureRefillWindowTabs(this);
    // The designer button is there just when the setting allows it; its place in the layout stays
    // reserved either way.
    cmdDesigner->setVisible(appSettings().bytDesigner != 0);
    fkt_MeasureSetStatusBarText(this,
                                fkt_SystemGetText(1063) + QStringLiteral(": ") + fkt_SystemGetText(3526)
                                    + QStringLiteral("   "),
                                QStringLiteral("    "), QStringLiteral("    "));
}

// Reached from userClose, from fetchEnd and from the destructor, so the flag lets the work run
// once. It is set before anything else, so that handlers which look at it, such as
// txtZoom_ValueChanged and the layout, already hold still during the clean-up.
void frmMeasdata::Form_Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    MeasCycleData& cycle = measCycleData();
    // With a count of 0 the shared record no longer passes for a cycle; subMeasdataEnableButtons
    // takes 0 as nothing to save, export or print.
    cycle.intPointCount = 0;
    cycle.intReceivedCount = 0;
    envelopeEditState().intHkTrendBandShown = 0;
    timDataTransmit->stop();
    CurveTimer->stop();
    TimerButtonRepeat->stop();
    for (ProgramWindowSettings& window : programModel().Windows)
        window.FTYP.clear();
    AppSettings& settings = appSettings();
    // The limits are stored in both zoom modes, but Form_Load puts them back just when manual zoom
    // was chosen, which is the value 0 in bytMeasdataAutoscale.
    settings.sngMeasdataXmin = static_cast<float>(txtZoomXMin->Value());
    settings.sngMeasdataXmax = static_cast<float>(txtZoomXMax->Value());
    settings.sngMeasdataYmin = static_cast<float>(txtZoomYMin->Value());
    settings.sngMeasdataYmax = static_cast<float>(txtZoomYMax->Value());
    subMeasdataShowTransferAnimation(false);
    settings.bytMeasdataAutoscale = optManualZoom->isChecked() ? 0 : 1;
    // Releases the station the last fetch reserved; cmdAbholen_Click left its slot in
    // intCurrentDevice for this.
    fkt_CommReserveDevice(commContext().intCurrentDevice, kRelease, -1);
    fkt_ToolsSetMouseIcon0();
    // The main window may not be loaded, so both it and its toolbar are looked up and tested
    // before use.
    if (QWidget* main = LoadedForm(QStringLiteral("frmMain")))
        if (auto* toolbar = main->findChild<QWidget*>(QStringLiteral("tbToolBar")))
            toolbar->setEnabled(true);
}

// During a fetch cmdAbholen_Click is still running further down the call stack, and unloading here
// would take the window away beneath it. Hiding it is the signal: fetchEnd finds the window
// invisible and unloads it.
void frmMeasdata::userClose()
{
    if (m_fetching) {
        // The fetch ends its exchanges first and then unloads the window.
        hide();
        return;
    }
    Form_Unload();
    unload();
}

void frmMeasdata::cmdCancel_Click() { userClose(); }

void frmMeasdata::cmdHelp_Click() { sub_FormatShowHelpContext(this, kHelpContext); }

void frmMeasdata::cmdTipp_Click()
{
    ModalDialog<frmProtocolTip> tip(this, true);
    tip.exec();
}

void frmMeasdata::cmdSpeichern_Click() { uiServices().showModalForm(QStringLiteral("frmExport"), labLoadedFile->text()); }

void frmMeasdata::SSTab1_Click() { TrapErrorsVoid("SSTab1_Click", [&] { sub_FormatSetTabCaptions(this); }); }

void frmMeasdata::tabWindows_Click() { CycleViewerShowChosenWindow(this); }

// ---- Buttons -------------------------------------------------------------------------------------

void frmMeasdata::fktMeasdataEnableZoomButtons()
{
    // Switches on exporting and printing; the zoom options are not touched.
    cmdSpeichern->setEnabled(true);
    cmdHardcopy->setEnabled(true);
}

// Locks the buttons that must not be pressed during a fetch or a load. Tip, help and designer stay
// as they are. Enabling does not mean all of them: without points, export, printing and saving
// remain off.
void frmMeasdata::subMeasdataEnableButtons(bool enabled)
{
    for (QPushButton* b : {cmdAbholen, cmdCancel, cmdSpeichern, cmdHardcopy, cmdSaveData, cmdLoadData})
        b->setEnabled(enabled);
    if (enabled && measCycleData().intPointCount == 0) {
        cmdSpeichern->setEnabled(false);
        cmdHardcopy->setEnabled(false);
        cmdSaveData->setEnabled(false);
    }
}

// ---- Fetching the last cycle -----------------------------------------------------------------------

void frmMeasdata::subMeasdataShowTransferAnimation(bool show)
{
    // Starts or ends the display of a running transfer. Both ways also hide the signature's text
    // and pictures, since they share the frame with the animation; switching it off hides the
    // whole frame.
    for (QWidget* w : std::initializer_list<QWidget*>{fraSignature, picPictureTarventis, picPictureComputer,
                                                      txtMeasActive, txtMeasActiveB})
        w->setVisible(show);
    if (show)
        timDataTransmit->start();
    else
        timDataTransmit->stop();
    fraSignature->setTitle(fkt_SystemGetText(show ? 3530 : 3522));
    for (QWidget* w : std::initializer_list<QWidget*>{labSignature, picSignatureFalse, picSignatureOk,
                                                      picSignatureUnknown})
        w->setVisible(false);
}

// One step of the animation. bytAnimPos runs from 0 up to 6 and back to 0, twelve ticks for a
// round, and intAnimForward gives the direction: -1 up, 0 down. The frame's title is shown on the
// way up and empty on the way down.
void frmMeasdata::timDataTransmit_Timer()
{
    // Stopped during the step and started again at its end, so the full interval lies between the
    // end of one step and the next.
    timDataTransmit->stop();
    bool moved = true;
    if (intAnimForward == -1 && bytAnimPos <= kAnimationPositions) {
        // The direction turns at 5, but the step is still made, so the position becomes 6. No
        // place matches 6: the blue row is complete and there is no red dot.
        if (bytAnimPos == kAnimationPositions)
            intAnimForward = 0;
        fraSignature->setTitle(fkt_SystemGetText(3530));
        ++bytAnimPos;
    } else if (bytAnimPos != 0 && intAnimForward == 0) {
        if (bytAnimPos == 1)
            intAnimForward = -1;
        fraSignature->setTitle(QString());
        --bytAnimPos;
    } else {
        moved = false;
        txtMeasActive->clear();
        txtMeasActiveB->clear();
    }
    if (moved) {
        QString blue;
        QString red;
        // Exactly one of the two texts has a dot at each place. At position 2 the blue text is ".
        // ..." and the red one " .   ", so the red dot fills the blue gap.
        for (int position = 1; position <= kAnimationPositions; ++position) {
            blue += position == bytAnimPos ? QLatin1Char(' ') : QLatin1Char('.');
            red += position == bytAnimPos ? QLatin1Char('.') : QLatin1Char(' ');
        }
        txtMeasActive->setText(blue);
        txtMeasActiveB->setText(red);
    }
    timDataTransmit->start();
}

// Fetches the last cycle in three stages: make the station usable, read everything into the shared
// records, then show the result or the reason for its absence. Each stage ends at its first
// failure, and each way out unlocks the buttons, clears m_fetching and unloads the window if it
// was closed meanwhile.
void frmMeasdata::cmdAbholen_Click()
{
    CommContext& comm = commContext();
    subMeasdataEnableButtons(false);
    FormControl<QLabel>(this, QStringLiteral("labProgramInfo"))->clear();
    comm.intMultiAnswerOk = 0;
    comm.intReportTimeouts = -1;
    subMeasdataShowTransferAnimation(false);
    // Set before the first exchange, because from here on waiting for an answer may let the user
    // close the window; userClose then just hides it.
    m_fetching = true;
    // Steps 2 to 5: the station must be usable; their failures report themselves.
    int16_t slot = -1;
    const bool usable = [&] {
        if (fkt_SerialInitInterface(kTimingTransfer, -1) != kLinkDone)
            return false;
        slot = fkt_DataGetSelectedDeviceIndex(true);
        if (slot < 0)
            return false;
        // Stored before the reservation, so that Form_Unload releases this very station. The
        // checks after it run from left to right and stop at the first that does not answer 1.
        comm.intCurrentDevice = slot;
        return fkt_CommReserveDevice(slot, kReserve, -1) == 1 && fkt_DataCheckDeviceReady(slot) == 1
               && fkt_DataReadDeviceInfo(slot) == 1;
    }();
    if (!usable) {
        subMeasdataEnableButtons(true);
        m_fetching = false;
        // Still visible, the window just goes back to its state before the click. Hidden, it was
        // closed during the attempt and fetchEnd has to unload it.
        if (!isVisible())
            fetchEnd();
        return;
    }
    uiServices().setBusyCursor(true);
    // Sets the direction to upwards before the first tick, so that the animation moves at once
    // from position 0.
    intAnimForward = -1;
    timDataTransmit->start();
    subMeasdataShowTransferAnimation(true);

    const QString kind = appPaths().strDeviceKind;
    enum class Outcome { Done, Failed, NoData, TooFew };
    // Reads in a fixed order and returns at the first step that fails. All queries share one
    // answer variable, so each answer must be used or copied before the next query is sent.
    const Outcome outcome = [&]() -> Outcome {
        QString answer;
        if (fkt_SerialSendQuery(slot, QStringLiteral("MSTA?"), answer) != kLinkDone)
            return Outcome::Failed;
        if (answer == QLatin1String("0"))
            return Outcome::NoData;
        if (fkt_SerialSendQuery(slot, QStringLiteral("KRVA?"), answer) != kLinkDone)
            return Outcome::Failed;
        // Fields are separated by commas. The size is tested first, so the index is valid when the
        // point count is read.
        const QStringList fields = answer.split(QLatin1Char(','));
        if (fields.size() < kKrvaPointField || Val(fields[kKrvaPointField - 1]) < kLeastCurvePoints)
            return Outcome::NoData;
        const int16_t general = fkt_MeasureReadMeasData(slot, 0);
        // Both 1 and 0 let the fetch go on; any other result ends it.
        if (general != 1 && general != 0)
            return Outcome::Failed;
        if (measCycleData().intPointCount < kLeastCurvePoints)
            return Outcome::TooFew;
        // The time of the fetch by this computer's clock, not a time read from the station.
        protocolHeader().strTime = GeneralDateTimeText(QDateTime::currentDateTime());
        labLoadedFile->clear();
        DeviceSlot& device = deviceList().slot(slot);
        if (fkt_SerialSendQuery(slot, QStringLiteral("PRNR?"), answer) != kLinkDone)
            return Outcome::Failed;
        // A program number that is no 16-bit whole number counts as a failed query.
        const QString number = answer.trimmed();
        // "12" passes; "12.5" fails because its floor is 12, and "40000" because it lies above
        // 32767. Without the range test the cast to int16_t could not hold the value.
        if (!IsNumeric(number) || std::floor(Val(number)) != Val(number) || Val(number) < -32768
            || Val(number) > 32767)
            return Outcome::Failed;
        device.intProgramNo = static_cast<int16_t>(Val(number));
        if (fkt_SerialSendQuery(slot, QStringLiteral("PNAM?"), answer) != kLinkDone)
            return Outcome::Failed;
        device.strProgramName = answer;
        if (fkt_SerialSendQuery(slot, QStringLiteral("MFKT?"), answer) != kLinkDone)
            return Outcome::Failed;
        device.strMeasFunction = answer;
        // Decides how the curve is read here and how the value table is set up later in
        // fetchSteps.
        const bool timeCurve = device.strMeasFunction == kTimeFunction;
        if (fkt_MeasureReadCurve(slot, 1, 0, timeCurve ? -1 : 0) != 1 || fkt_MeasureReadHkData(slot) != 1
            || fkt_MeasureGetWindowSettings(slot, -1, -1) != 1 || fkt_MeasureReadWindowResults(slot) != 1)
            return Outcome::Failed;
        return fetchSteps(slot, timeCurve) ? Outcome::Done : Outcome::Failed;
    }();

    // NoData and TooFew tell the user why nothing is shown. Failed adds no message of its own at
    // this place.
    switch (outcome) {
    case Outcome::Done: {
        // The buttons come on before the texts and the layout; subMeasdataEnableButtons then looks
        // at the point count once more.
        fktMeasdataEnableZoomButtons();
        sub_DataShowEvaluationResults(this);
        subMeasdataEnableButtons(true);
        const DeviceSlot& device = deviceList().slot(slot);
        fkt_MeasureSetStatusBarText(
            this, TextWith(6482, device.strCaption, TextWith(2806, kind), device.strSerialNo, device.strVersion),
            QStringLiteral("    "),
            QString::number(measCycleData().intPointCount) + QLatin1Char(' ') + fkt_SystemGetText(6512));
        setWindowTitle(TextWith(6478, device.strCaption));
        ProtocolHeader& header = protocolHeader();
        // The protocol header gets the station's name and serial number, so that it describes the
        // cycle now shown.
        header.strDeviceText = fkt_SystemGetText(4010) + QLatin1Char(' ') + device.strCaption;
        header.strSerialNo = device.strSerialNo;
        sub_HkKurvenAnzeigenUndAktualisieren(this);
        // The cycle's units widen the number fields: the frames below the graph follow.
        subMeasdataResizeForm();
        break;
    }
    case Outcome::NoData:
        fkt_ToolsSetMouseIcon0();
        uiServices().msgBox(TextWith(9065, kind), vbInformation, fkt_SystemGetText(9066));
        break;
    case Outcome::TooFew:
        uiServices().msgBox(fkt_SystemGetText(9118), vbExclamation, fkt_SystemGetText(9119));
        break;
    case Outcome::Failed: break;
    }
    if (outcome != Outcome::Done) {
        // The failure tail: nothing of an earlier cycle may be saved, exported or printed now.
        fkt_ToolsSetMouseIcon0();
        // This call may switch export, printing and saving on again when points were read before
        // the failure, so the three lines after it must follow it.
        subMeasdataEnableButtons(true);
        cmdSpeichern->setEnabled(false);
        cmdHardcopy->setEnabled(false);
        cmdSaveData->setEnabled(false);
    }
    // Cleared before fetchEnd, since no exchange is running any more and closing may unload the
    // window directly again.
    m_fetching = false;
    fetchEnd();
}

// Shows the data just read. Its result depends on drawing the curve and on the final refresh of
// the windows; an error trapped while the panels are filled does not by itself make the fetch
// fail.
bool frmMeasdata::fetchSteps(int16_t slot, bool timeCurve)
{
    (void)slot;
    // The limits of the windows are worked out before the curve is drawn and scaled; loading a
    // file keeps the same order.
    fkt_MeasureGetMinAndMaxWindowValues();
    if (fkt_MeasureShowCurveMeasure(this, *graph, 0, -1) != 1)
        return false;
    const bool shown = TrapErrors("frmMeasdata.fetchSteps", false, [&] {
        fkt_MeasureShowMeasData(*graph);
        sub_MeasureShowEnvelopePanel(this);
        sub_HkKurvenAnzeigenUndAktualisieren(this);
        sub_MeasureShowRbdPanel(this);
        sub_MeasureShowResultPanels(this);
        fkt_MeasureSetMeasdataTable(this, timeCurve);
        sub_FormatShowProgramInfo(this);
        return true;
    });
    (void)shown;
    return fkt_MeasureRefreshWindows(*graph, fkt_MeasureIsDataWindowOpen()) == 1;
}

// Common end of a fetch: cursor, animation and tab captions return to rest, whatever the outcome.
// After that the window's visibility decides whether it stays or is unloaded.
void frmMeasdata::fetchEnd()
{
    TrapErrorsVoid("frmMeasdata.fetchEnd", [&] { sub_FormatSetTabCaptions(this); });
    fkt_ToolsSetMouseIcon0();
    uiServices().setBusyCursor(false);
    timDataTransmit->stop();
    subMeasdataShowTransferAnimation(false);
    if (isVisible()) {
        // The button was disabled during the fetch and so lost the keyboard focus; it gets it back
        // just when it can take it.
        if (cmdAbholen->isEnabled())
            cmdAbholen->setFocus();
        return;
    }
    // Closed while the fetch waited for answers.
    Form_Unload();
    unload();
}

// ---- Graph, cursors and zoom ---------------------------------------------------------------------

void frmMeasdata::graph_MouseMove(int16_t button, int16_t shift, float x, float y)
{
    CycleViewerGraphMouseMove(*graph, dblMouseX, dblMouseY, button, shift, x, y);
}

void frmMeasdata::graph_MouseDown(int16_t button, int16_t shift, float x, float y)
{
    // Keeps the place and the button for the handlers that follow. The shared mouse handler gets
    // intRepeatMode as well, the mode TimerButtonRepeat_Timer works with while a button is held.
    TrapErrorsVoid("graph_MouseDown", [&] {
        lngDownX = static_cast<int32_t>(std::lround(x));
        lngDownY = static_cast<int32_t>(std::lround(y));
        intMouseButton = button;
        intMouseShift = shift;
        // The reference cursor goes where the right button is pressed.
        if (shift == 0 && button == kMouseRight) {
            dblMouseX = x;
            dblMouseY = y;
        }
        CycleViewerGraphMouseDown(this, *graph, button, shift, intRepeatMode, dblMouseX, dblMouseY);
    });
}

void frmMeasdata::graph_MouseUp(int16_t, int16_t, float, float)
{
    // Reset before pending events run, so that a repeat tick among them no longer finds the mode
    // of the button just released.
    intRepeatMode = -1;
    intMouseShift = -1;
    intMouseButton = -1;
    if (!ProcessPendingEventsKeeps(this))
        return;
    CycleViewerGraphMouseUp(this, *graph);
}

void frmMeasdata::optAutozoom_MouseDown()
{
    // Passes -1 for automatic zoom; optManualZoom_Click passes 0 through the same function.
    TrapErrorsVoid("optAutozoom_MouseDown", [&] { CycleViewerZoomChosen(this, *graph, -1, false); });
}

void frmMeasdata::optManualZoom_Click()
{
    TrapErrorsVoid("optManualZoom_Click", [&] { CycleViewerZoomChosen(this, *graph, 0, true); });
}

// Scales the graph anew with each changed limit. After the unloading a late change must not draw
// any more, hence the test.
void frmMeasdata::txtZoom_ValueChanged()
{
    if (m_unloaded)
        return;
    fkt_MeasureShowAndScaleGraphic(this, *graph, 0, 0);
}

void frmMeasdata::chkCurve_Click()
{
    // Pending events run first and may end the window; the curves are refreshed just when it is
    // still there.
    if (!ProcessPendingEventsKeeps(this))
        return;
    sub_HkKurvenAnzeigenUndAktualisieren(this);
}

void frmMeasdata::CurveTimer_Timer()
{
    // Works from the last mouse position that graph_MouseMove and graph_MouseDown kept, so the
    // readout follows at the timer's pace rather than with each mouse event.
    TrapErrorsVoid("CurveTimer_Timer", [&] {
        const QPointF point = CycleViewerCursorReadout(this, dblMouseX, dblMouseY);
        varCursorX = point.x();
        varCursorY = point.y();
    });
}

void frmMeasdata::TimerButtonRepeat_Timer()
{
    // The zoom lets pending events run; one of them may end this window.
    const QPointer<frmMeasdata> self(this);
    // Besides the zoom steps, 1 to 4 pan left, right, up and down.
    if (!CycleViewerGraphRepeatZoom(this, intRepeatMode) && self) {
        // The pan function numbers its directions in another way: 3 is left, 2 right, 0 up and 1
        // down. The repeat mode can therefore not be passed on as it is.
        switch (intRepeatMode) {
        case 1: fkt_ProgramGraphUpDownLeftRight(3, this); break;
        case 2: fkt_ProgramGraphUpDownLeftRight(2, this); break;
        case 3: fkt_ProgramGraphUpDownLeftRight(0, this); break;
        case 4: fkt_ProgramGraphUpDownLeftRight(1, this); break;
        default: break;
        }
    }
    // The pointer is tested first, because intRepeatMode belongs to the window and may not be read
    // once that is gone.
    if (self && intRepeatMode > 0)
        ProcessPendingEvents();
}

// A double click takes any row; a single click, below, takes just some of them.
void frmMeasdata::lvwMeasValues_DblClick() { sub_MeasureReferenceFromValuePair(this, true); }

void frmMeasdata::lvwMeasValues_ItemClick()
{
    // A single click acts just on rows whose first column is empty. Without a current row there is
    // no valid index and nothing happens.
    const QModelIndex current = lvwMeasValues->currentIndex();
    if (!current.isValid() || !lvwMeasValues->model()->index(current.row(), 0).data().toString().isEmpty())
        return;
    sub_MeasureReferenceFromValuePair(this, false);
}

// ---- Saving, loading, printing -------------------------------------------------------------------

QString frmMeasdata::SuggestedSaveName(const QDateTime& now, const QString& serialNo)
{
    // The parts run from the year down to the second, so names sort by time. Hyphens stand between
    // the time's parts because Windows allows no colon in a file name. Serial number 4711 gives a
    // name that ends in "__4711 Measdata.qpo".
    return now.toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss")) + QStringLiteral("__") + serialNo
           + QStringLiteral(" Measdata.qpo");
}

void frmMeasdata::cmdSaveData_Click()
{
    // Saves the shown cycle to a file the user chooses. The last folder is created if it is
    // missing, so that the dialog can open there.
    AppSettings& settings = appSettings();
    if (fkt_FileFolderExists(settings.strLastMeasdataDir) == 0)
        fkt_FileCreatePath(settings.strLastMeasdataDir, 0);
    // Read before the dialog opens, so that the suggested name and the written file refer to the
    // same slot.
    const int16_t slot = commContext().intCurrentDevice;
    FileDialogRequest request;
    request.save = true;
    request.folder = settings.strLastMeasdataDir;
    request.fileName = SuggestedSaveName(QDateTime::currentDateTime(), deviceList().slot(slot).strSerialNo);
    request.defaultSuffix = QStringLiteral("qpo");
    request.filter = fkt_SystemGetText(3110) + QStringLiteral(" (*.qpo)|*.qpo");
    request.title = fkt_SystemGetText(3111);
    request.confirmOverwrite = true;
    const QString path = uiServices().fileDialog(request);
    // An empty path means that the dialog was cancelled; the remembered folder then stays as it
    // was.
    if (path.isEmpty()) {
        fkt_ToolsSetMouseIcon0();
        return;
    }
    // Remembered before writing, so the next dialog opens in this folder even if the writing
    // fails.
    settings.strLastMeasdataDir = fkt_FileGetFolderPart(path);
    uiServices().setBusyCursor(true);
    const int16_t result = fkt_MeasureWriteMeasDataFile(slot, -1, path, GeneralDateTimeText(QDateTime::currentDateTime()),
                                                        kProtocolStyleSaving, 0);
    uiServices().setBusyCursor(false);
    if (result == kProtocolWritten) {
        uiServices().msgBox(fkt_SystemGetText(7795), vbInformation, fkt_SystemGetText(7796));
    } else {
        // The writer leaves its error in ErrorInfo and shows nothing itself; the folder and what keeps
        // it from taking the file follow.
        const ErrorInfo& error = errorInfo();
        ReportTrappedError(QStringLiteral("fkt_MeasureWriteMeasDataFile"), error.lngErrNumber,
                           error.strErrDescription + QLatin1Char(' ') + fkt_FileWriteReason(QFileInfo(path).absolutePath()));
    }
    fkt_ToolsSetMouseIcon0();
}

// Loads a cycle from a file and shows it by nearly the same steps as fetchSteps. There are three
// ways out: cancelled, where the shown cycle stays; unreadable, where the display is emptied; and
// loaded, with a message if showing it fails.
void frmMeasdata::cmdLoadData_Click()
{
    commContext().intCurrentDevice = 0;
    // Kept because enabling the buttons again would switch saving on for any cycle with points.
    // For a cycle that came from a file it was off, and after a cancelled dialog it has to be off
    // again.
    const bool saveEnabled = cmdSaveData->isEnabled();
    subMeasdataEnableButtons(false);
    int16_t slot = 0;
    QString path;
    QString damage;
    if (fkt_FileLoadMeasDataFile(slot, path, false, &damage) == 0) {
        labLoadedFile->clear();
        subMeasdataEnableButtons(true);
        cmdSaveData->setEnabled(saveEnabled);
        uiServices().setBusyCursor(false);
        // Cancelled: the dialog left its folder. What stands at a chosen name instead of a file (a
        // folder, a pipe, a link loop) comes back as damage and is said below.
        if (damage.isEmpty() && !QFileInfo(path).isFile())
            return;
        // A file that cannot be read: what was shown before goes, so that nothing on screen passes
        // for the chosen file, and the user learns why.
        showNothingLoaded();
        cmdSaveData->setEnabled(false);
        fkt_ToolsSetMouseIcon0();
        uiServices().msgBox(damage.isEmpty() ? TextWith(kTextNoProtocol, QDir::toNativeSeparators(path)) : damage,
                            vbOKOnly | vbExclamation, fkt_SystemGetText(7853));
        return;
    }
    fkt_MeasureGetMinAndMaxWindowValues();
    // The measuring function of the loaded cycle stands in slot 0, the slot this method sets as
    // the current device at its start.
    const bool timeCurve = deviceList().slot(0).strMeasFunction == kTimeFunction;
    // The chain stops at the first step that fails, so the windows are refreshed just when the
    // curve and the panels are complete. Unlike in fetchSteps, a trapped error or a failing table
    // makes the whole loading count as not shown.
    const bool shown = fkt_MeasureShowCurveMeasure(this, *graph, 0, -1) == 1
                       && TrapErrors("cmdLoadData_Click", false, [&] {
                              fkt_MeasureShowMeasData(*graph);
                              sub_MeasureShowResultPanels(this);
                              if (fkt_MeasureSetMeasdataTable(this, timeCurve) != 1)
                                  return false;
                              sub_MeasureShowEnvelopePanel(this);
                              sub_HkKurvenAnzeigenUndAktualisieren(this);
                              sub_MeasureShowRbdPanel(this);
                              sub_FormatShowProgramInfo(this);
                              return true;
                          })
                       && fkt_MeasureRefreshWindows(*graph, fkt_MeasureIsDataWindowOpen()) == 1;
    subMeasdataEnableButtons(true);
    // Must follow the general enabling: a cycle loaded from a file can be exported and printed,
    // but not saved again here.
    cmdSaveData->setEnabled(false);
    uiServices().setBusyCursor(false);
    fkt_ToolsSetMouseIcon0();
    if (!shown) {
        uiServices().msgBox(fkt_SystemGetText(7852), vbExclamation, fkt_SystemGetText(7853));
        return;
    }
    setWindowTitle(fkt_SystemGetText(3500) + QLatin1Char(' ') + fkt_SystemGetText(3519));
    sub_HkKurvenAnzeigenUndAktualisieren(this);
    sub_DataShowEvaluationResults(this);
    TrapErrorsVoid("cmdLoadData_Click", [&] { sub_FormatSetTabCaptions(this); });
    // The loaded cycle may bring other units and so wider fields; the frames are placed anew, as
    // after a fetch.
    subMeasdataResizeForm();
}

// Empties the record first and then runs the usual display steps over it, so each panel clears
// itself in its own way instead of being wiped one by one here.
void frmMeasdata::showNothingLoaded()
{
    sub_MeasureShowNoCycle(*graph);
    for (const char* name : {"fraSignature", "picSignatureUnknown", "picSignatureOk", "picSignatureFalse"})
        FormControl<QWidget>(this, QLatin1String(name))->setVisible(false);
    labSignature->clear();
    FormControl<QLabel>(this, QStringLiteral("labProgramInfo"))->clear();
    TrapErrorsVoid("cmdLoadData_Click", [&] {
        fkt_MeasureGetMinAndMaxWindowValues();
        if (fkt_MeasureShowCurveMeasure(this, *graph, 0, -1) != 1)
            return;
        fkt_MeasureShowMeasData(*graph);
        sub_MeasureShowResultPanels(this);
        fkt_MeasureSetMeasdataTable(this, false);
        sub_MeasureShowEnvelopePanel(this);
        sub_HkKurvenAnzeigenUndAktualisieren(this);
        sub_MeasureShowRbdPanel(this);
        fkt_MeasureRefreshWindows(*graph, fkt_MeasureIsDataWindowOpen());
        sub_DataShowEvaluationResults(this);
        fkt_MeasureSetStatusBarText(this, QString(), QString(), QString());
    });
}

// isVisibleTo asks whether the label would be visible if this window were, so a hidden window does
// not change the answer. With the label or its frame hidden the result is empty, and an old text
// is not printed as a valid signature.
QString frmMeasdata::signatureText() const { return labSignature->isVisibleTo(this) ? labSignature->text() : QString(); }

void frmMeasdata::cmdHardcopy_Click()
{
    // Read before the dialog opens, so that the printout carries the signature shown at the click,
    // whatever events run in the meantime.
    const QString signature = signatureText();
    const QPointer<frmMeasdata> self(this);
    {
        // The block ends the life of the options dialog before printing starts; its choices remain
        // in printoutOptions.
        ModalDialog<frmMeasdataPrintout> options(this);
        options.exec();
    }
    // The order counts: after the modal dialog the window may be gone, and nothing of it may be
    // used then. A cancelled dialog shows itself by a special value in the description.
    if (!self || printoutOptions().strDescription == kPrintoutCancelled)
        return;
    if (!ProcessPendingEventsKeeps(this))
        return;
    // Printing is supplied from outside as a hook; while none is set, the button ends here without
    // a printout.
    const MeasdataReportHooks& hooks = measdataReportHooks();
    if (!hooks.printProtocol)
        return;
    hooks.printProtocol(this, optAutozoom->isChecked(), labLoadedFile->text(), signature);
    fkt_ToolsSetMouseIcon0();
}

void frmMeasdata::cmdDesigner_Click()
{
    // Works like printing: the hook gets the window, the name of the loaded file and the signature
    // as shown, and without a hook nothing happens.
    const MeasdataReportHooks& hooks = measdataReportHooks();
    if (hooks.openDesigner)
        hooks.openDesigner(this, labLoadedFile->text(), signatureText());
}

}  // namespace tormelle
