/*
 * Shows stored measurement protocols in one window with a list, a graph, result tabs, and cursor
 * and zoom fields. listProtocols fills the list and loads its first row; afterwards a timer polls
 * the selection and calls showRow when the single selected row differs from the number kept in a
 * hidden label. Many handlers let pending events run, and such a pass may delete the window, so
 * they test a QPointer or ProcessPendingEventsKeeps before touching members again. Closing also
 * runs on that timer: intFormQuit at -1 starts a series of subFormQuit passes that empty the
 * graph, then Form_Unload gives the active-form state back.
 */
#include "protocols/frmProtocol.h"

#include "graph/CWGraph.h"
#include "graph/CWNumEdit.h"
#include "curveview/CycleResultArea.h"
#include "curveview/EvaluationIcons.h"
#include "curveview/modCurveWindows.h"
#include "curveview/modCycleDataPanels.h"
#include "curveview/modCycleViewerGraph.h"
#include "curveview/modDataGraph.h"
#include "curveview/modHkDisplay.h"
#include "curveview/modMeasureGraph.h"
#include "curveview/modProgramGraphZoom.h"
#include "curveview/modResultViewFillers.h"
#include "protocols/ProtocolListViews.h"
#include "protocols/frmGroupProtocol.h"
#include "protocols/frmProtocolSearch.h"
#include "protocols/modGroupProtocolMembers.h"
#include "protocols/modProtocol.h"
#include "records/AppState.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "toolbox/modWindowUse.h"
#include "toolbox/AppPaths.h"
#include "toolbox/frmProtocolTip.h"
#include "toolbox/modConvert.h"
#include "toolbox/ModalDialog.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modFormatFields.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modServices.h"
#include "toolbox/modSystemForms.h"
#include "toolbox/modSystemUi.h"
#include "toolbox/modText.h"
#include "toolbox/modToolsUi.h"
#include "toolbox/modEventPasses.h"
#include "reportengine/ReportEngine.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tormelle {

namespace {

// The one viewer. The constructor enters the window here and the destructor takes it out; a
// QPointer also falls to null by itself when the widget is deleted.
QPointer<frmProtocol> g_instance;

// Holds the path of the protocol's file, read back by listProtocols, showRow and the double click.
// The column is kept at width zero, so the user does not see it although its text stays readable.
constexpr int kPathColumn = frmProtocol::kColumns - 1;  // column 12, counted from 0
constexpr int kTextCursor = 3509;           ///< "Cursor"
constexpr int kTextTrend = 5117;            ///< "Trend"
constexpr int kTextProtocolsLoaded = 5129;  ///< "%% measurement protocols loaded."
// Row numbers in labCurrentlvwProtocol count from 1, so this text equals no selectable row and the
// next single selection counts as new.
const QString kNoRow = QStringLiteral("-1");

using controls::Named;

void SetLabel(QWidget* form, const char* name, const QString& text)
{
    FormControl<QLabel>(form, QString::fromLatin1(name))->setText(text);
}

}  // namespace

// ---- Opening and closing -----------------------------------------------------------------------

frmProtocol* frmProtocol::Load(QWidget* owner)
{
    // The constructor enters the new window in g_instance itself, which is why the result of new
    // is not kept here. When a window is already open it is returned as it is, and the owner
    // passed in plays no part.
    if (!g_instance)
        new frmProtocol(owner);
    return g_instance;
}

frmProtocol* frmProtocol::instance() { return g_instance; }

frmProtocol::frmProtocol(QWidget* owner)
    : ProtocolViewerWindow(owner, QStringLiteral("frmProtocol"))
{
    // Set before anything is built, so that code called from buildControls or Form_Load already
    // finds this window through instance().
    g_instance = this;
    buildControls();
    // Has to follow buildControls, which creates the four zoom fields handed over here.
    sub_CurveWindowOpened(this, CurveWindowKind::Protocol, {txtZoomXMin, txtZoomXMax, txtZoomYMin, txtZoomYMax});
    resize(TwipsToPixels(kDesignWidth), TwipsToPixels(kDesignHeight));
    // In the normal state the window stands in the middle of the screen.
    CenterOnScreen(this);
    Form_Load();
}

frmProtocol::~frmProtocol()
{
    // Nothing runs while the window is being deleted: no pass of events.
    m_destroying = true;
    // A close through subFormQuit has already run Form_Unload and set m_unloaded. When the window
    // is deleted directly, for instance by its parent, this call still stops the timers and hands
    // the active form back, without the event passes because m_destroying is set.
    if (!m_unloaded)
        Form_Unload();
    // Cleared by hand because the QPointer would let go only in a base class destructor; until
    // then instance() would return a half-destroyed window. The comparison keeps a different
    // window's entry untouched.
    if (g_instance == this)
        g_instance = nullptr;
}

void frmProtocol::buildControls()
{
    m_rows = new ProtocolPictureRows(this, &ilstSmiley);
    m_rows->setTimeColumn(1);
    lvwProtocols = MakeProtocolListView(this, "lvwProtocols", m_rows);

    graph = Named(new CWGraph(this), "graph");
    // Creates the tabs, evaluations, cursor fields and status bar below this window. The findChild
    // calls further down look up parts of it by object name, so they must come after this call and
    // use the names given there.
    const CycleResultArea area = BuildCycleResultArea(this);
    SSTab1 = area.tabs;
    fraBewertungen = area.evaluations;
    sbStatusBar = area.statusBar;
    sbStatusBar->setSizeGripEnabled(true);
    ilstSmiley = findChild<ImageList*>(QStringLiteral("ilstSmiley"));
    ilstSmiley->add(EvaluationResultIcon(EvaluationIcon::Iow, 16));
    lvwMeasValues = findChild<QTreeView*>(QStringLiteral("lvwMeasValues"));

    // The cursor fields in three rows, X left and Y right, each row under its caption.
    fraCursor = Named(new QGroupBox(this), "fraCursor");
    auto* cursorGrid = new QGridLayout(fraCursor);
    cursorGrid->setContentsMargins(4, 2, 4, 2);
    cursorGrid->setVerticalSpacing(1);
    labPos = Named(new QLabel(fraCursor), "labPos");
    labDiff = Named(new QLabel(fraCursor), "labDiff");
    labCursor = Named(new QLabel(fraCursor), "labCursor");
    // Moves a field out of the cursor frame of the result area into fraCursor. The name must be
    // one that the result area gave to a field, since the pointer found is used at once.
    const auto field = [&](const char* name) {
        auto* f = area.cursors->findChild<CWNumEdit*>(QLatin1String(name));
        f->setParent(fraCursor);
        return f;
    };
    txtRefX = field("txtRefX");
    txtRefY = field("txtRefY");
    txtDistX = field("txtDistX");
    txtDistY = field("txtDistY");
    txtPosX = field("txtPosX");
    txtPosY = field("txtPosY");
    const struct {
        QLabel* caption;
        CWNumEdit *x, *y;
    } cursorRows[] = {{labPos, txtRefX, txtRefY}, {labDiff, txtDistX, txtDistY}, {labCursor, txtPosX, txtPosY}};
    int cursorRow = 0;
    for (const auto& r : cursorRows) {
        cursorGrid->addWidget(r.caption, cursorRow, 0);
        cursorGrid->addWidget(r.x, cursorRow, 1);
        cursorGrid->addWidget(r.y, cursorRow, 2);
        ++cursorRow;
    }
    // Deleting a Qt widget deletes its children. The six fields survive only because they were
    // given to fraCursor above; one left behind would leave its member pointing at freed memory.
    delete area.cursors;

    fraZoom = Named(new QGroupBox(this), "fraZoom");
    optAutozoom = Named(new QRadioButton(fraZoom), "optAutozoom");
    optManualZoom = Named(new QRadioButton(fraZoom), "optManualZoom");
    txtZoomXMin = Named(new CWNumEdit(fraZoom), "txtZoomXMin");
    txtZoomXMax = Named(new CWNumEdit(fraZoom), "txtZoomXMax");
    txtZoomYMin = Named(new CWNumEdit(fraZoom), "txtZoomYMin");
    txtZoomYMax = Named(new CWNumEdit(fraZoom), "txtZoomYMax");
    auto* zoomGrid = new QGridLayout(fraZoom);
    zoomGrid->setContentsMargins(2, 1, 2, 1);
    zoomGrid->setVerticalSpacing(1);
    // A blank between a caption and its box, so that the two do not read as one.
    zoomGrid->setHorizontalSpacing(std::max(3, fraZoom->fontMetrics().horizontalAdvance(QLatin1Char(' '))));
    // The boxes for minimum and maximum share the spare width equally, while the radio buttons and
    // captions keep the width of their texts.
    zoomGrid->setColumnStretch(2, 1);
    zoomGrid->setColumnStretch(3, 1);
    zoomGrid->addWidget(optAutozoom, 0, 0);
    zoomGrid->addWidget(optManualZoom, 1, 0);
    zoomGrid->addWidget(Named(new QLabel(QStringLiteral("X-min/max"), fraZoom), "labZoomX"), 0, 1);
    zoomGrid->addWidget(txtZoomXMin, 0, 2);
    zoomGrid->addWidget(txtZoomXMax, 0, 3);
    zoomGrid->addWidget(Named(new QLabel(QStringLiteral("Y-min/max"), fraZoom), "labZoomY"), 1, 1);
    zoomGrid->addWidget(txtZoomYMin, 1, 2);
    zoomGrid->addWidget(txtZoomYMax, 1, 3);

    chkBundle = Named(new QCheckBox(this), "chkBundle");
    chkBundleSelected = Named(new QCheckBox(this), "chkBundleSelected");
    labTrendResult = findChild<QLabel*>(QStringLiteral("labTrendResult"));
    // Taken out of the result area because subProtocolFormResize places it in coordinates of the
    // window, beside the block of buttons.
    labTrendResult->setParent(this);
    labTrendResult->setVisible(false);

    const auto button = [this](const char* name) {
        auto* b = Named(new QPushButton(this), name);
        // In a Qt dialog an auto-default button can be clicked by Enter pressed in another field.
        // Switched off, so that confirming a zoom value does not export, print or close.
        b->setAutoDefault(false);
        return b;
    };
    cmdExport = button("cmdExport");
    cmdHardcopy = button("cmdHardcopy");
    cmdTipp = button("cmdTipp");
    cmdCancel = button("cmdCancel");
    cmdHelp = button("cmdHelp");
    cmdHelp->setText(QStringLiteral("?"));

    const auto timer = [this](const char* name, int ms) {
        auto* t = Named(new QTimer(this), name);
        // Only the interval is set. Form_Load starts timProtocolTimer and CurveTimer once the
        // window is filled; TimerButtonRepeat stays idle there.
        t->setInterval(ms);
        return t;
    };
    timProtocolTimer = timer("timProtocolTimer", kProtocolMs);
    CurveTimer = timer("CurveTimer", kCurveMs);
    TimerButtonRepeat = timer("TimerButtonRepeat", kRepeatMs);
    // Not for the user: it stores, as text, the number (from 1) of the row whose protocol is
    // shown. timProtocolTimer_Timer compares the selection with it to decide whether to load
    // anything.
    labCurrentlvwProtocol = Named(new QLabel(kNoRow, this), "labCurrentlvwProtocol");
    labCurrentlvwProtocol->setVisible(false);

    buildExtras(SSTab1->widget(5));
    // The notes that a protocol holds no window, point or envelope data, on their tabs.
    const struct {
        int tab;
        const char* name;
    } notes[] = {{1, "labWindowDataAvailable"}, {2, "labCurveValuesAvailable"}, {3, "labEnvelopeValuesAvailable"}};
    for (const auto& note : notes) {
        QWidget* page = SSTab1->widget(note.tab);
        auto* label = Named(new QLabel(page), note.name);
        label->setWordWrap(true);
        label->setVisible(false);
        // Only a box layout can take a widget at its top. On a page with another layout or none
        // the cast gives null, and the note remains a plain child of the page.
        if (auto* layout = qobject_cast<QBoxLayout*>(page->layout()))
            layout->insertWidget(0, label);
    }
    for (const char* name : {"chkHkCurveOn", "chkTrendCurveOn"})
        FormControl<QCheckBox>(this, QLatin1String(name))->setEnabled(false);

    connect(cmdCancel, &QPushButton::clicked, this, &frmProtocol::cmdCancel_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmProtocol::cmdHelp_Click);
    connect(cmdTipp, &QPushButton::clicked, this, &frmProtocol::cmdTipp_Click);
    connect(cmdExport, &QPushButton::clicked, this, &frmProtocol::cmdExport_Click);
    connect(cmdHardcopy, &QPushButton::clicked, this, &frmProtocol::cmdHardcopy_Click);
    connect(chkBundle, &QCheckBox::clicked, this, &frmProtocol::chkBundle_Click);
    connect(chkBundleSelected, &QCheckBox::clicked, this, &frmProtocol::chkBundleSelected_Click);
    connect(timProtocolTimer, &QTimer::timeout, this, &frmProtocol::timProtocolTimer_Timer);
    connect(lvwProtocols->header(), &QHeaderView::sectionClicked, this, &frmProtocol::lvwProtocols_ColumnClick);
    // The lambda drops the index that was clicked, because the handler works from the list's
    // current row.
    connect(lvwProtocols, &QTreeView::doubleClicked, this, [this](const QModelIndex&) { lvwProtocols_DblClick(); });
    // The graph, the zoom frame and the result area to their handlers; over these the pointer is the
    // arrow again.
    ConnectCycleViewerControls(this, {"lvwProtocols", "tabWindows", "SSTab1", "fraCursor", "fraCurveData",
                                      "fraCurveValues", "fraEnvelopeValues", "fraExtras", "fraTrendValues",
                                      "fraWindowResults", "fraWindowSetting", "fraZoom"});
    // Without tracking, Qt reports pointer moves only while a button is held, and mouseMoveEvent
    // could not keep the arrow and the pointer's height up to date.
    setMouseTracking(true);
}

void frmProtocol::buildExtras(QWidget* page)
{
    fraExtras = Named(new QGroupBox(page), "fraExtras");
    auto* grid = new QGridLayout(fraExtras);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setVerticalSpacing(2);
    // The overall result with its picture, as the result area builds it.
    auto* result = findChild<QGroupBox*>(QStringLiteral("fraResult"));
    result->setParent(fraExtras);
    result->setVisible(true);
    result->setFlat(true);
    grid->addWidget(result, 0, 0, 1, 3);
    const auto label = [&](const char* name) { return Named(new QLabel(fraExtras), name); };
    const auto box = [&](const char* name) {
        auto* b = Named(new QLineEdit(fraExtras), name);
        b->setReadOnly(true);
        return b;
    };
    labChecksum = label("labChecksum");
    txtSignature = box("txtSignature");
    imgChecksumIO = label("imgChecksumIO");
    imgChecksumIO->setPixmap(EvaluationResultIcon(EvaluationIcon::Io, 16));
    imgChecksumIO->setVisible(false);
    imgChecksumNIO = label("imgChecksumNIO");
    imgChecksumNIO->setPixmap(EvaluationResultIcon(EvaluationIcon::Nio, 16));
    imgChecksumNIO->setVisible(false);
    grid->addWidget(labChecksum, 1, 0, 1, 3);
    grid->addWidget(imgChecksumIO, 2, 0);
    // Both pictures lie in the same cell and start hidden. Whoever shows one has to hide the
    // other, or they are drawn on top of each other.
    grid->addWidget(imgChecksumNIO, 2, 0);
    grid->addWidget(txtSignature, 2, 1, 1, 2);
    labCreator = label("labCreator");
    txtCreator = box("txtCreator");
    grid->addWidget(labCreator, 3, 0, 1, 3);
    grid->addWidget(txtCreator, 4, 1, 1, 2);
    labCreatorVersion = label("labCreatorVersion");
    txtCreatorVersion = box("txtCreatorVersion");
    grid->addWidget(labCreatorVersion, 5, 0, 1, 3);
    grid->addWidget(txtCreatorVersion, 6, 1, 1, 2);
    txtErrorcode = box("txtErrorcode");
    txtErrorcode->setVisible(false);
    grid->addWidget(txtErrorcode, 7, 0, 1, 3);
    labMeasDataStored = label("labMeasDataStored");
    labMeasDataStored->setWordWrap(true);
    grid->addWidget(labMeasDataStored, 8, 0, 1, 3);
    const auto line = [&](const char* name) {
        auto* l = Named(new QFrame(fraExtras), name);
        l->setFrameShape(QFrame::HLine);
        l->setFrameShadow(QFrame::Sunken);
        l->setVisible(false);
        return l;
    };
    linGroupProtocol1 = line("linGroupProtocol1");
    grid->addWidget(linGroupProtocol1, 9, 0, 1, 3);
    labGroupNote = label("labGroupNote");
    labGroupNote->setWordWrap(true);
    labGroupNote->setVisible(false);
    grid->addWidget(labGroupNote, 10, 0, 1, 3);
    labGroupStation = label("labGroupStation");
    labGroupStation->setVisible(false);
    txtGroupStation = box("txtGroupStation");
    txtGroupStation->setVisible(false);
    grid->addWidget(labGroupStation, 11, 0);
    grid->addWidget(txtGroupStation, 11, 1, 1, 2);
    linGroupProtocol2 = line("linGroupProtocol2");
    grid->addWidget(linGroupProtocol2, 12, 0, 1, 3);
    // Row 13 is empty and takes the spare height, which keeps the rows above together at the top.
    // A row added below linGroupProtocol2 needs this stretch moved behind it.
    grid->setRowStretch(13, 1);
    grid->setColumnStretch(2, 1);
    if (auto* layout = qobject_cast<QVBoxLayout*>(page->layout()))
        layout->insertWidget(0, fraExtras, 1);
}

void frmProtocol::Form_Load()
{
    // A value of -1 asks for the close. timProtocolTimer_Timer and CurveTimer_Timer both test it,
    // so it has to be reset before the timers start.
    intFormQuit = 0;
    TrapErrorsVoid("frmProtocol.Form_Load", [&] {
        subProtocolLoadAllFormResStrings();
        // Hidden tabs keep their index in a QTabWidget, so page 5 remains the one that buildExtras
        // filled.
        SSTab1->setTabVisible(3, false);
        SSTab1->setTabVisible(4, false);
        SSTab1->setCurrentIndex(0);
        RestoreDefaultPointer();
        intFormQuitCount = 0;
        sub_DataPrepareGraphPlots(*graph);
        optAutozoom->setChecked(true);
        sub_FormatSetZoomFields(this, false);
        fkt_MeasureShowAndScaleGraphic(this, *graph, 0, 0);
        sub_MeasureRefillWindowTabs(this);
        sub_MeasureSetMeasValuesColumns(this);
        for (CWNumEdit* f : {txtPosX, txtPosY, txtDistX, txtDistY, txtRefX, txtRefY})
            f->setValue(0.0);
    });
    // Started after the graph and the fields are prepared, because the ticks read the list, the
    // annotations of the graph and the cursor fields.
    timProtocolTimer->start();
    CurveTimer->start();
    lvwProtocols->header()->resizeSection(kPathColumn, 0);
    AppState& state = appState();
    // From here on this window is the active form and owner in the shared state. Form_Unload must
    // hand both on, or they would keep naming a window that is gone.
    state.lngOwnerHwnd = WindowHandle(this);
    state.bytActiveFormId = kFormId;
    uiServices().mainActiveFormToFront();
}

void frmProtocol::Form_Unload()
{
    // Both subFormQuit and the destructor come here. The second call must do nothing, otherwise
    // the active form would be handed back twice and could displace a window opened meanwhile.
    if (m_unloaded)
        return;
    // Set before the passes of events below, so that handlers run by them (timer tick, resize,
    // change of a zoom value) see the flag and return.
    m_unloaded = true;
    timProtocolTimer->stop();
    CurveTimer->stop();
    TimerButtonRepeat->stop();
    MeasCycleData& cycle = measCycleData();
    // The cycle record is shared by the program, not owned by this window. Its counts go to zero
    // so that the curve of the protocol last viewed no longer counts as present.
    cycle.intPointCount = 0;
    cycle.intReceivedCount = 0;
    envelopeEditState().intHkTrendBandShown = 0;
    // The passes touch nothing of this window afterwards; its callers ask whether it is still there.
    if (!m_destroying)
        ProcessPendingEvents();
    AppState& state = appState();
    // Decides who becomes the active form. An open group protocol window comes first and is also
    // released from waiting; otherwise the search is asked to take the state back. When that
    // returns false, the owner is cleared and the search's form id is set.
    if (frmGroupProtocol* group = frmGroupProtocol::instance()) {
        group->waitForViewer(false);
        state.lngOwnerHwnd = WindowHandle(group);
        state.bytActiveFormId = frmGroupProtocol::kFormId;
    } else if (!subProtocolSearchTakeBack()) {
        state.lngOwnerHwnd = 0;
        state.bytActiveFormId = frmProtocolSearch::kFormId;
    }
    if (!m_destroying)
        ProcessPendingEvents();
    RestoreDefaultPointer();
    uiServices().mainActiveFormToFront();
}

void frmProtocol::subFormQuit()
{
    // One call is one pass, made at a tick of timProtocolTimer. The first pass stops the timers
    // and empties the graph, later ones raise the count, and the last one closes. If kQuitPasses
    // were 3, pass 1 would set the count to 1, passes 2 and 3 would raise it to 2 and 3, and pass
    // 4 would unload. Plots that turn up in between are removed first and cost an extra pass.
    if (intFormQuitCount == 0) {
        TimerButtonRepeat->stop();
        CurveTimer->stop();
        graph->ClearData();
        graph->Plots().RemoveAll();
        intFormQuitCount = 1;
    } else if (graph->Plots().Count() > 0) {
        graph->Plots().RemoveAll();
    } else if (intFormQuitCount < kQuitPasses) {
        ++intFormQuitCount;
        graph->Refresh();
    } else {
        timProtocolTimer->stop();
        // The tick timer is stopped first so that this pass cannot start another quit pass. A
        // false result means the window went away meanwhile, and then nothing is left to close.
        if (!ProcessPendingEventsKeeps(this))
            return;
        // Form_Unload lets events run twice and may lose the window on the way, so unload() is
        // called only if it still exists. The return afterwards skips the common pass at the end,
        // as the window may no longer be there.
        const QPointer<frmProtocol> self(this);
        Form_Unload();
        if (self)
            unload();
        return;
    }
    ProcessPendingEvents();
}

void frmProtocol::cmdHelp_Click() { sub_FormatShowHelpContext(this, kHelpContext); }

void frmProtocol::cmdTipp_Click()
{
    ModalDialog<frmProtocolTip> tip(this, true);
    tip.exec();
}

void frmProtocol::cmdExport_Click() { uiServices().showModalForm(QStringLiteral("frmExport"), QString()); }

// ---- Layout and texts ----------------------------------------------------------------------------

void frmProtocol::showEvent(QShowEvent* event)
{
    FormDialog::showEvent(event);
    // Puts the layout off until control returns to the event loop, after the show event is done.
    // With this window as the context object, Qt drops the call if the window is deleted first.
    QTimer::singleShot(0, this, &frmProtocol::subProtocolFormResize);
}

void frmProtocol::resizeEvent(QResizeEvent* event)
{
    FormDialog::resizeEvent(event);
    subProtocolFormResize();
}

void frmProtocol::changeEvent(QEvent* event)
{
    FormDialog::changeEvent(event);
    // Qt sends ActivationChange for gaining and for losing the activation; isActiveWindow lets
    // only the gain through.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        uiServices().mainActiveFormToFront();
}

QSize frmProtocol::columnNeeds() const
{
    // The right column: the design width (4935 twips) or what its frames and its block of check boxes
    // and buttons need, whichever is more; and the height of its frames and of that block.
    const auto twips = [](int pixels) { return PixelsToTwips(pixels); };
    const auto room = [&](const QWidget* w, double design) { return std::max(design, twips(CaptionRoom(w).width())); };
    const double checks = std::max(room(chkBundle, 1845), room(chkBundleSelected, 1845));
    const double pair = std::max(room(cmdExport, 1575), room(cmdHardcopy, 1575));
    const double quit = std::max({room(cmdCancel, 1335), room(cmdTipp, 855) + 45 + room(cmdHelp, 435)});
    // At design widths the block gives 60 + 1845 + 15 + 1575 + 105 + 1335 = 4935, exactly the
    // design width of the column. If the export caption needs 1800 instead of 1575, the column
    // grows by 225 to 5160. The gaps must match those in subProtocolFormResize.
    double width = std::max(4935.0, 60 + checks + 15 + pair + 105 + quit);
    double height = 0;
    for (const QWidget* w : std::initializer_list<const QWidget*>{SSTab1, fraCursor, fraZoom}) {
        width = std::max(width, twips(w->minimumSizeHint().width()));
        height += twips(w->minimumSizeHint().height()) + 45;
    }
    // 1680 twips are the block of check boxes and buttons, which subProtocolFormResize starts that
    // far above the bottom edge. Rounding up avoids a column a fraction too small for its
    // contents.
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height + 1680))};
}

void frmProtocol::subProtocolFormResize()
{
    TrapErrorsVoid("subProtocolFormResize", [&] {
        // Resizing can reach this method from inside an event pass and during the close, so the
        // window is checked both for being there and for not being unloaded.
        if (!ProcessPendingEventsKeeps(this) || m_unloaded)
            return;
        // The least size: the design minimum, or wider and higher where the texts of a language need
        // more room in the right column. The window system keeps it in every state of the window.
        const QSize needs = columnNeeds();
        // The minimum sizes below count the window frame, while setMinimumSize takes the client
        // area; the difference measured here converts between them.
        const int frameW = frameGeometry().width() - width();
        const int frameH = frameGeometry().height() - height();
        // Extra width of the column is added to the window's minimum. With a column of 5160
        // instead of 4935 the minimum rises by 225 twips.
        const int minWidth = kMinWidth + needs.width() - 4935;  // the list and graph keep their least width
        const int minHeight = std::max(kMinHeight, needs.height() + static_cast<int>(std::lround(PixelsToTwips(frameH))));
        // Never beyond the screen, whatever the texts ask for: what does not fit then gives way.
        setMinimumSize(FittingClientSize(this, QSize(TwipsToPixels(minWidth) - frameW, TwipsToPixels(minHeight) - frameH)));
        if (!FormReadyForLayout(this, minWidth, minHeight, [this] { subProtocolFormResize(); }))
            return;
        // The client area is what the places refer to; the status bar takes the bottom.
        const double w = PixelsToTwips(width());
        const double h = PixelsToTwips(height());
        const double column = needs.width();
        const double left = w - 180 - column;
        SetTwipsGeometry(lvwProtocols, 0, 0, left - 45, 3075);
        // The frames of the column one below the other, each as high as designed or as its contents need.
        double top = 0;
        // Places a frame at the running height and moves that on by its height and a gap of 45. At
        // design heights the tabs start at 0, the cursor frame at 4740, the zoom frame at 6060,
        // and the next free place is 7020, the lower bound used for the evaluations. The order of
        // the calls is the order on screen.
        const auto stack = [&](QWidget* frame, double design) {
            const double high = std::max(design, PixelsToTwips(frame->minimumSizeHint().height()));
            SetTwipsGeometry(frame, left, top, column, high);
            top += high + 45;
        };
        stack(SSTab1, 4695);
        stack(fraCursor, 1275);
        stack(fraZoom, 915);
        // The block of check boxes and buttons keeps its distance from the bottom edge, and never
        // rises onto the frames above it.
        const double block = std::max(h - 1680, top);
        // The single evaluations below the frames of the column where it has room for them (as high as
        // designed, or as their contents need); else below the graph where it keeps its least height (a
        // smaller screen): the evaluations show on every screen the window fits.
        const QSize evaluationsNeed = fraBewertungen->sizeHint();
        const double evaluationsHigh = std::ceil(PixelsToTwips(evaluationsNeed.height()));
        const double evaluationsWide = PixelsToTwips(evaluationsNeed.width());
        const double evaluationsTop = std::max(7020.0, top);
        // The graph starts at 3120, 45 below the list, and so ends 825 twips above the bottom edge
        // when it has that space to itself.
        const double graphHigh = h - 3945;
        const bool inColumn = evaluationsTop + evaluationsHigh <= block && evaluationsWide <= column;
        // The graph gives up the height of the evaluations plus a gap of 45. With a client height
        // of 10000 and evaluations of 1500, graphHigh is 6055 and the graph shrinks to 4510,
        // ending at 7630; the evaluations reach from 7675 to 9175, where the graph would have
        // ended. This is chosen only if the smaller graph keeps kGraphLeastHeight.
        const bool belowGraph = !inColumn && graphHigh - evaluationsHigh - 45 >= kGraphLeastHeight
            && evaluationsWide <= left - 45;
        SetTwipsGeometry(graph, 0, 3120, left - 45, belowGraph ? graphHigh - evaluationsHigh - 45 : graphHigh);
        // The evaluations use the free height up to 3255 twips but get at least what they need.
        // With a need of 2000 and 2980 free above the block, they become 2980 high.
        if (inColumn)
            SetTwipsGeometry(fraBewertungen, left, evaluationsTop, column,
                             std::max(evaluationsHigh, std::min(3255.0, block - evaluationsTop)));
        else if (belowGraph)
            SetTwipsGeometry(fraBewertungen, 0, 3120 + graphHigh - evaluationsHigh, left - 45, evaluationsHigh);
        // Where neither place has room the frame is hidden, as it received no new geometry in this
        // pass.
        fraBewertungen->setVisible(inColumn || belowGraph);
        const auto twips = [](const QWidget* control, double design) {
            return std::max(design, PixelsToTwips(CaptionRoom(control).width()));
        };
        const double right = w - 180;
        // Computed from the same terms as in columnNeeds. A change to one has to be made in the
        // other, or the buttons no longer fit the reserved column.
        const double quitWidth = std::max({twips(cmdCancel, 1335), twips(cmdTipp, 855) + 45 + twips(cmdHelp, 435)});
        const double quitLeft = right - quitWidth;
        // The tip button keeps the width it needs and the help button takes the rest. If the close
        // caption needs 1600, help gets 1600 - 45 - 855 = 700 and tip stays at 855, so both rows
        // end at the same edges.
        const double helpWidth = std::max(twips(cmdHelp, 435), quitWidth - 45 - twips(cmdTipp, 855));
        const double pairWidth = std::max(twips(cmdExport, 1575), twips(cmdHardcopy, 1575));
        const double pairLeft = quitLeft - 105 - pairWidth;
        SetTwipsGeometry(chkBundle, left + 60, block, pairLeft - 15 - left - 60, 255);
        SetTwipsGeometry(chkBundleSelected, left + 60, block + 300, pairLeft - 15 - left - 60, 255);
        SetTwipsGeometry(labTrendResult, left + 120, block + 660, 1200, 255);
        SetTwipsGeometry(cmdExport, pairLeft, block + 60, pairWidth, 375);
        SetTwipsGeometry(cmdHardcopy, pairLeft, block + 480, pairWidth, 375);
        SetTwipsGeometry(cmdTipp, quitLeft, block + 60, quitWidth - 45 - helpWidth, 375);
        SetTwipsGeometry(cmdCancel, quitLeft, block + 480, quitWidth, 375);
        SetTwipsGeometry(cmdHelp, right - helpWidth, block + 60, helpWidth, 375);
        // Set in pixels from the window's own size, unlike the twips used for the other controls.
        const int barHeight = sbStatusBar->sizeHint().height();
        sbStatusBar->setGeometry(0, height() - barHeight, width(), barHeight);
    });
}

void frmProtocol::subProtocolLoadAllFormResStrings()
{
    fkt_FileSetCustomIcon(this);
    const QString kind = appPaths().strDeviceKind;
    setWindowTitle(fkt_SystemGetText(8800));
    cmdHardcopy->setText(fkt_SystemGetText(3503));
    cmdExport->setText(fkt_SystemGetText(3502));
    cmdCancel->setText(fkt_SystemGetText(3504));
    optManualZoom->setText(fkt_SystemGetText(3528));
    optAutozoom->setText(fkt_SystemGetText(3529));
    fraCursor->setTitle(fkt_SystemGetText(kTextCursor));
    fraZoom->setTitle(QStringLiteral("Zoom"));
    SetCycleResultAreaTexts(this);
    const struct {
        const char* name;
        int text;
    } labels[] = {
        {"labPos", 8801},         {"labDiff", 8802},           {"labCursor", 8803},
        {"labChecksum", 4838},    {"labCreator", 8807},        {"labCreatorVersion", 8808},
        {"labGroupNote", 8809},   {"labGroupStation", 8810},   {"labCurveValuesAvailable", 6555},
        {"labEnvelopeValuesAvailable", 6556}, {"labWindowDataAvailable", 6557},
    };
    for (const auto& l : labels)
        SetLabel(this, l.name, fkt_SystemGetText(l.text));
    sub_MeasureRefillWindowTabs(this);
    chkBundle->setText(fkt_SystemGetText(8804));
    chkBundleSelected->setText(fkt_SystemGetText(8820));
    cmdTipp->setText(fkt_SystemGetText(8805));
    // Twelve captions for columns 0 to 11, in the order in which the cells of a row are given. The
    // path column after them gets none.
    m_rows->setHeaders({fkt_SystemGetText(5105), fkt_SystemGetText(5106), fkt_SystemGetText(5107),
                        fkt_SystemGetText(5108), fkt_SystemGetText(5109), fkt_SystemGetText(5118),
                        fkt_SystemGetText(5119), fkt_SystemGetText(5120), fkt_SystemGetText(5121),
                        TextWith(2806, kind), fkt_SystemGetText(6494), fkt_SystemGetText(5114)});
    SetLabel(this, "labBewertungGesamt", fkt_SystemGetText(5714) + QLatin1Char(':'));
    SetLabel(this, "labResult", TextWith(8806, kind));
    labTrendResult->setText(fkt_SystemGetText(kTextTrend) + QStringLiteral(" !"));
    sub_FormatSetTabCaptions(this);
    // The cursor fields read as display-only.
    for (CWNumEdit* f : {txtRefX, txtRefY, txtDistX, txtDistY, txtPosX, txtPosY})
        f->setBackColorText(txtRefX->ButtonColor());
    setPanelText(1, TextWith(kTextProtocolsLoaded, QStringLiteral("0")));
}

void frmProtocol::setPanelText(int panel, const QString& text)
{
    // fkt_MeasureSetStatusBarText takes the texts of all three panels, so the two that are not
    // meant to change are read back and passed on unchanged.
    const QString one = panel == 1 ? text : panelText(1);
    const QString two = panel == 2 ? text : panelText(2);
    const QString three = panel == 3 ? text : panelText(3);
    fkt_MeasureSetStatusBarText(this, one, two, three);
}

QString frmProtocol::panelText(int panel) const
{
    const auto* label = sbStatusBar->findChild<QLabel*>(QStringLiteral("sbStatusBar_%1").arg(panel));
    return label ? label->text() : QString();
}

void frmProtocol::subProtocolSizeColumns(bool pathColumnToo)
{
    // Counts columns from 1 and passes them from 0, ending just before the path column. Fitting
    // that one to its text would make the paths visible.
    for (int column = 1; column <= kColumns - 1; ++column)
        SizeProtocolListColumn(lvwProtocols, m_rows, column - 1);
    if (pathColumnToo)
        lvwProtocols->header()->resizeSection(kPathColumn, 0);
}

void frmProtocol::SSTab1_Click() { TrapErrorsVoid("SSTab1_Click", [&] { sub_FormatSetTabCaptions(this); }); }

void frmProtocol::tabWindows_Click() { CycleViewerShowChosenWindow(this); }

// ---- The list of protocols ---------------------------------------------------------------------------

QList<int> frmProtocol::selectedRowNumbers() const
{
    QList<int> numbers;
    const QModelIndexList chosen = lvwProtocols->selectionModel()->selectedRows();
    // Row numbers count from 1 here, as in labCurrentlvwProtocol and showRow, while the model
    // counts from 0.
    for (const QModelIndex& i : chosen)
        numbers.append(i.row() + 1);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

bool frmProtocol::listProtocols(const QObject* opener, int count, const std::function<QStringList(int)>& cellsOf,
                                const std::function<void()>& beforeShowing)
{
    // Each row lets pending events run; one of them may end the opener (and with it this window).
    const QPointer<const QObject> owner(opener);
    // False tells the caller that the opener or this window is gone, so it must not touch either
    // without checking.
    const QPointer<frmProtocol> self(this);
    const auto bothStay = [&] { return owner && self; };
    m_rows->clear();
    labCurrentlvwProtocol->setText(QStringLiteral("-1"));
    HeldProtocolRows held(*m_rows);
    for (int i = 0; i < count; ++i) {
        const QStringList cells = cellsOf(i);
        // An entry without cells gets no row, and cells.at(0) below can rely on a first cell. The
        // status bar therefore shows the count of the list: five entries with one empty give 4.
        if (cells.isEmpty())
            continue;
        const int added = m_rows->addRow(cells, false);
        m_rows->setIcon(added, ProtocolResultIcon(cells.at(0)));
        ProcessPendingEvents();
        if (!bothStay())
            return false;
    }
    held.end();
    // The list selects its first row after a fill; that protocol is shown.
    lvwProtocols->setCurrentIndex(m_rows->index(0, 0));
    lvwProtocols->selectionModel()->select(m_rows->index(0, 0),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    subProtocolSizeColumns(true);
    setWindowState(Qt::WindowMaximized);
    show();
    setPanelText(1, TextWith(kTextProtocolsLoaded, QString::number(m_rows->count())));
    if (beforeShowing)
        beforeShowing();
    ProcessPendingEvents();
    if (!bothStay())
        return false;
    QString path = m_rows->text(0, kPathColumn);
    // The label is left at "-1" by this method, so the next timer tick with row 1 selected still
    // goes through showRow, which fills the status panels and the evaluation results.
    fkt_ProtocolLoadAndShow(path, true);
    if (!self)
        return false;
    sub_FormatSetTabCaptions(this);
    return !owner.isNull();
}

void frmProtocol::showRow(int row)
{
    QString path = m_rows->text(row - 1, kPathColumn);
    const QPointer<frmProtocol> self(this);
    // Zero means the protocol was loaded and shown. With another result the row still counts as
    // current, but panel 2 says that the file is no protocol and the evaluations are cleared.
    const bool shown = fkt_ProtocolLoadAndShow(path, true) == 0;
    // Showing lets pending events run: one of them may have ended this window.
    if (!self)
        return;
    labCurrentlvwProtocol->setText(QString::number(row));
    setPanelText(2, shown ? TextWith(8818, txtSignature->text()) : ProtocolNotAProtocolText(path));
    const MeasCycleData& cycle = measCycleData();
    setPanelText(3, TextWith(8819, QString::number(cycle.intReceivedCount), QString::number(cycle.intPointCount)));
    if (shown)
        sub_DataShowEvaluationResults(this);
    else
        sub_DataClearEvaluationResults(this);
}

void frmProtocol::timProtocolTimer_Timer()
{
    if (intFormQuit == -1) {
        // A print job of the viewer runs in its handler: the close waits until it has ended.
        if (reportEngine().jobRunning())
            return;
        subFormQuit();
        uiServices().mainActiveFormToFront();
        return;
    }
    // Every pass lets pending events run; one of them may end this window (the search window that
    // opened it closes and deletes it): from then on nothing of it is touched.
    const QPointer<frmProtocol> self(this);
    // Stopped while the tick works, since the event passes inside would otherwise deliver the next
    // tick and start a second load within the first. It is started again at the end if the window
    // is still open.
    timProtocolTimer->stop();
    if (!ProcessPendingEventsKeeps(this) || m_unloaded)
        return;
    // Declared outside the trapped block so that the error handler knows which row was being
    // loaded; 0 means the error came before any load.
    int loading = 0;
    TrapErrorsHandled(
        [&] {
            if (m_rows->count() == 0)
                return;
            const QList<int> selected = selectedRowNumbers();
            if (!ProcessPendingEventsKeeps(this))
                return;
            // Acts only on exactly one selected row that is not shown yet. With row 3 selected and
            // the label at "1" row 3 is loaded; at the next tick the label reads "3" and nothing
            // happens. No selection or several rows leave the present protocol standing.
            if (selected.size() != 1 || QString::number(selected[0]) == labCurrentlvwProtocol->text())
                return;
            loading = selected[0];
            showRow(loading);
        },
        [&](const RuntimeError& e) {
            ErrorInfo& info = errorInfo();
            info.lngErrNumber = e.number;
            info.strErrDescription = e.description;
            RestoreDefaultPointer();
            // The row counts as shown, so that a failing protocol is not read again every tick.
            if (self && loading > 0) {
                labCurrentlvwProtocol->setText(QString::number(loading));
                setPanelText(2, e.description);
            }
        });
    if (!self || !ProcessPendingEventsKeeps(this))
        return;
    if (!m_unloaded)
        timProtocolTimer->start();
}

void frmProtocol::lvwProtocols_ColumnClick(int column)
{
    SortProtocolListByColumn(lvwProtocols, m_rows, column);
}

// A double click opens the file of the current row, selected or not.
void frmProtocol::lvwProtocols_DblClick() { openRowInTextEditor(lvwProtocols, kPathColumn, false); }

// ---- Graph, cursor and zoom ------------------------------------------------------------------------

bool frmProtocol::eventFilter(QObject* watched, QEvent* event)
{
    // The event goes on to the base class even when it chose the autozoom, so the radio button
    // still receives its click.
    if (CycleViewerFilterEvent(watched, event, optAutozoom))
        optAutozoom_MouseDown();
    return FormDialog::eventFilter(watched, event);
}

void frmProtocol::mouseMoveEvent(QMouseEvent* event)
{
    // Over the window's own surface: the arrow, and the pointer's height for the read-out.
    setCursor(Qt::ArrowCursor);
    dblMouseY = PixelsToTwips(event->position().y());
    FormDialog::mouseMoveEvent(event);
}

void frmProtocol::graph_MouseMove(int16_t button, int16_t shift, float x, float y)
{
    CycleViewerGraphMouseMove(*graph, dblMouseX, dblMouseY, button, shift, x, y);
}

void frmProtocol::graph_MouseDown(int16_t button, int16_t shift, float, float)
{
    // The reference cursor goes where the pointer last moved.
    CycleViewerGraphMouseDown(this, *graph, button, shift, intButtonRepeat, dblMouseX, dblMouseY);
}

void frmProtocol::graph_MouseUp(int16_t, int16_t, float, float)
{
    if (!ProcessPendingEventsKeeps(this))
        return;
    // Reset after the pass of events, so that a press handled in that pass cannot leave its repeat
    // value behind for TimerButtonRepeat_Timer.
    intButtonRepeat = 0;
    CycleViewerGraphMouseUp(this, *graph);
}

void frmProtocol::TimerButtonRepeat_Timer()
{
    const QPointer<frmProtocol> self(this);
    CycleViewerGraphRepeatZoom(this, intButtonRepeat);
    // The repeated zoom may let the window go, in which case the pass of events is left out.
    if (self)
        ProcessPendingEvents();
}

// Both zoom choices meet in CycleViewerZoomChosen; only the last argument separates manual from
// automatic.
void frmProtocol::optAutozoom_MouseDown() { CycleViewerZoomChosen(this, *graph, 0, false); }

void frmProtocol::optManualZoom_Click() { CycleViewerZoomChosen(this, *graph, 0, true); }

void frmProtocol::txtZoom_ValueChanged()
{
    if (m_unloaded)
        return;
    fkt_MeasureShowAndScaleGraphic(this, *graph, 0, 0);
}

void frmProtocol::CurveTimer_Timer()
{
    // Covers a tick that comes after the close was asked for but before the first pass of
    // subFormQuit has stopped this timer.
    if (intFormQuit == -1) {
        CurveTimer->stop();
        return;
    }
    if (!ProcessPendingEventsKeeps(this))
        return;
    // The read-out needs the prepared annotations of the graph; a tick that finds fewer of them is
    // skipped and leaves the last cursor values in place.
    if (m_unloaded || graph->Annotations().Count() < kPreparedAnnotationCount)
        return;
    const QPointF point = CycleViewerCursorReadout(this, dblMouseX, dblMouseY);
    varCursorX = point.x();
    varCursorY = point.y();
}

void frmProtocol::lvwMeasValues_DblClick() { sub_MeasureReferenceFromValuePair(this, true); }

void frmProtocol::lvwMeasValues_ItemClick() { sub_MeasureReferenceFromValuePair(this, false); }

void frmProtocol::chkCurve_Click()
{
    // Pending events are handled before the curves are redrawn, and the window is not used further
    // if one of them ended it.
    if (!ProcessPendingEventsKeeps(this))
        return;
    sub_HkKurvenAnzeigenUndAktualisieren(this);
}

}  // namespace tormelle
