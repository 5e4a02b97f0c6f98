/*
 * Shows group protocol files in an upper list and, in a lower one, the members of the group row
 * that was clicked or reached with the keyboard. The path runs from lvwGroupProtocols_ItemClick to
 * fkt_FileLoadGroupProtocolMembers, which finds the window through g_instance and refills the
 * member rows, the checksum label and the status panels. Opening the members hands cells made from
 * both lists to the protocol viewer. Closing is polled: timFormQuit_Timer waits for intFormQuit to
 * be -1 and ends the window between two events. Code that lets pending events run must therefore
 * check that the window still stands before touching it again.
 */
#include "protocols/frmGroupProtocol.h"

#include "curveview/CycleResultArea.h"
#include "curveview/EvaluationIcons.h"
#include "curveview/modCurveWindows.h"
#include "protocols/ProtocolListViews.h"
#include "protocols/frmProtocol.h"
#include "protocols/frmProtocolSearch.h"
#include "protocols/modGroupProtocolMembers.h"
#include "protocols/modProtocol.h"
#include "protocols/modProtocolPrint.h"
#include "records/AppState.h"
#include "settings/modIniFile.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFile.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modServices.h"
#include "toolbox/modSystemForms.h"
#include "toolbox/modSystemUi.h"
#include "toolbox/modText.h"
#include "toolbox/modToolsUi.h"
#include "toolbox/modEventPasses.h"
#include "reportengine/ReportEngine.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QTreeView>

namespace tormelle {

namespace {

// The pointer turns null by itself when the window is destroyed, so instance() does not hand out a
// dead window.
QPointer<frmGroupProtocol> g_instance;

// Texts of the window.
constexpr int kTextCaption = 5100;
constexpr int kTextMembersFrame = 5101;
constexpr int kTextPrint = 5102;
constexpr int kTextOpenAll = 5103;
constexpr int kTextQuit = 5126;
constexpr int kTextNoMembers = 5127;
constexpr int kTextNoMembersCaption = 5128;
constexpr int kTextGroupsAvailable = 5130;
constexpr int kTextMembersOfGroup = 5131;

// Columns of the member list (from 0).
constexpr int kMemberTime = 8;
/// A member path this long or shorter never names a protocol.
constexpr int kShortestPath = 3;

using controls::Named;

}  // namespace

// ---- Opening and closing ----------------------------------------------------------------------------

frmGroupProtocol* frmGroupProtocol::Load(QWidget* owner)
{
    // The result of new is not kept here because the constructor enters itself in g_instance.
    if (!g_instance)
        new frmGroupProtocol(owner);
    return g_instance;
}

frmGroupProtocol* frmGroupProtocol::instance() { return g_instance; }

frmGroupProtocol::frmGroupProtocol(QWidget* owner)
    : ProtocolViewerWindow(owner, QStringLiteral("frmGroupProtocol"))
{
    // Entered before the controls are built and Form_Load runs, so code called from there already
    // finds this window through instance().
    g_instance = this;
    buildControls();
    resize(TwipsToPixels(kDesignWidth), TwipsToPixels(kDesignHeight));
    // In the normal state the window stands in the middle of the screen.
    CenterOnScreen(this);
    Form_Load();
}

frmGroupProtocol::~frmGroupProtocol()
{
    // Reached when the window is destroyed without the close timer, for example together with its
    // owner. After the normal close m_unloaded is already set and nothing runs twice.
    if (!m_unloaded)
        Form_Unload();
    // The constructor overwrites g_instance, so the pointer is cleared just when it still names
    // this window.
    if (g_instance == this)
        g_instance = nullptr;
}

void frmGroupProtocol::buildControls()
{
    // The pictures are told apart by their place in the list, so the order of the three add calls
    // must stay in step with the icon numbers the rows carry. Both row models receive the address
    // of the pointer member, not the image list itself.
    ilstSmiley = Named(new ImageList(this), "ilstSmiley");
    ilstSmiley->add(EvaluationResultIcon(EvaluationIcon::Io, 16));
    ilstSmiley->add(EvaluationResultIcon(EvaluationIcon::Nio, 16));
    ilstSmiley->add(EvaluationResultIcon(EvaluationIcon::Iow, 16));
    m_groups = new ProtocolPictureRows(this, &ilstSmiley);
    m_members = new ProtocolPictureRows(this, &ilstSmiley);
    // The time stands in different places: column 1 of the groups and column 8 of the members,
    // both from 0 and both under header text 5106.
    m_groups->setTimeColumn(1);
    m_members->setTimeColumn(kMemberTime);

    fraGroupProtocols = Named(new QGroupBox(this), "fraGroupProtocols");
    lvwGroupProtocols = MakeProtocolListView(fraGroupProtocols, "lvwGroupProtocols", m_groups);
    SetTwipsGeometry(lvwGroupProtocols, 120, 240, 10995, 2775);
    labChecksum = Named(new QLabel(QStringLiteral("..."), fraGroupProtocols), "labChecksum");
    SetTwipsGeometry(labChecksum, 120, 3120, 135, 195);
    labChecksum->adjustSize();
    // This hidden label is state, not display: it holds the number, from 1, of the group row whose
    // members are listed. The start value 0 matches no row, so the first click loads.
    labCurrentlvwProtocol = Named(new QLabel(QStringLiteral("0"), fraGroupProtocols), "labCurrentlvwProtocol");
    SetTwipsGeometry(labCurrentlvwProtocol, 240, 3120, 1515, 315);
    labCurrentlvwProtocol->setVisible(false);
    cmdPrintGroupProtocol = Named(new QPushButton(fraGroupProtocols), "cmdPrintGroupProtocol");
    SetTwipsGeometry(cmdPrintGroupProtocol, 8280, 3060, 2835, 375);

    fraProtocols = Named(new QGroupBox(this), "fraProtocols");
    lvwProtocols = MakeProtocolListView(fraProtocols, "lvwProtocols", m_members);
    lvwProtocols->setSelectionMode(QAbstractItemView::SingleSelection);
    SetTwipsGeometry(lvwProtocols, 120, 240, 10995, 2715);
    cmdOpenProtocols = Named(new QPushButton(fraProtocols), "cmdOpenProtocols");
    SetTwipsGeometry(cmdOpenProtocols, 8280, 3000, 2835, 375);

    cmdCancel = Named(new QPushButton(this), "cmdCancel");
    cmdHelp = Named(new QPushButton(this), "cmdHelp");
    cmdHelp->setText(QStringLiteral("?"));
    // In a dialog a push button may take the Enter key as its own; switching that off keeps Enter
    // in a list from pressing one of these buttons.
    for (QPushButton* b : {cmdPrintGroupProtocol, cmdOpenProtocols, cmdCancel, cmdHelp})
        b->setAutoDefault(false);

    sbStatusBar = Named(new QStatusBar(this), "sbStatusBar");
    sbStatusBar->setSizeGripEnabled(true);
    sbPanel1 = Named(new QLabel(sbStatusBar), "sbStatusBar_1");
    sbPanel2 = Named(new QLabel(sbStatusBar), "sbStatusBar_2");
    sbStatusBar->addWidget(sbPanel1, 1);
    sbStatusBar->addWidget(sbPanel2, 1);

    timFormQuit = Named(new QTimer(this), "timFormQuit");
    // The timer repeats, so a close that has to wait is simply looked at again 200 ms later.
    timFormQuit->setInterval(kQuitMs);

    connect(cmdCancel, &QPushButton::clicked, this, &frmGroupProtocol::cmdCancel_Click);
    connect(cmdHelp, &QPushButton::clicked, this, &frmGroupProtocol::cmdHelp_Click);
    connect(cmdOpenProtocols, &QPushButton::clicked, this, &frmGroupProtocol::cmdOpenProtocols_Click);
    connect(cmdPrintGroupProtocol, &QPushButton::clicked, this, &frmGroupProtocol::cmdPrintGroupProtocol_Click);
    connect(timFormQuit, &QTimer::timeout, this, &frmGroupProtocol::timFormQuit_Timer);
    connect(lvwGroupProtocols, &QTreeView::clicked, this,
            [this](const QModelIndex& index) { lvwGroupProtocols_ItemClick(index.row()); });
    // A row reached with the keyboard counts as clicked, as in the list views of the system.
    lvwGroupProtocols->installEventFilter(this);
    connect(lvwGroupProtocols->header(), &QHeaderView::sectionClicked, this,
            &frmGroupProtocol::lvwGroupProtocols_ColumnClick);
    connect(lvwProtocols->header(), &QHeaderView::sectionClicked, this, &frmGroupProtocol::lvwProtocols_ColumnClick);
    connect(lvwGroupProtocols, &QTreeView::doubleClicked, this, [this](const QModelIndex&) { lvwGroupProtocols_DblClick(); });
    connect(lvwProtocols, &QTreeView::doubleClicked, this, [this](const QModelIndex&) { lvwProtocols_DblClick(); });
}

void frmGroupProtocol::Form_Load()
{
    subGroupProtocolLoadAllFormResStrings();
    // The hidden columns are hidden from the start.
    subGroupProtocolSizeColumns();
    // Cleared before the timer starts; a -1 left here would close the window at the first tick.
    intFormQuit = 0;
    AppState& state = appState();
    // Handle and form number are shared program state and are set before the call that brings the
    // active form to the front.
    state.lngOwnerHwnd = WindowHandle(this);
    state.bytActiveFormId = kFormId;
    uiServices().mainActiveFormToFront();
    timFormQuit->start();
}

void frmGroupProtocol::Form_Unload()
{
    if (m_unloaded)
        return;
    // Set before the calls below, so that a second Form_Unload arriving out of one of them, or
    // later from the destructor, returns at once.
    m_unloaded = true;
    timFormQuit->stop();
    // The search window takes over; when it is gone (it closes and takes this window with it), the
    // owner it handed back itself stays.
    subProtocolSearchTakeBack();
    uiServices().mainActiveFormToFront();
}

void frmGroupProtocol::timFormQuit_Timer()
{
    // A print job of the viewer runs in its handler: the close waits until it has ended.
    if (intFormQuit != -1 || m_unloaded || reportEngine().jobRunning())
        return;
    // The order matters: the timer stops first so that no further tick comes in, then Form_Unload
    // gives the search window its turn while the controls still exist, and unload ends the window.
    timFormQuit->stop();
    Form_Unload();
    unload();
}

void frmGroupProtocol::cmdHelp_Click() { sub_FormatShowHelpContext(this, kHelpContext); }

void frmGroupProtocol::cmdPrintGroupProtocol_Click()
{
    // The print job gets a way to load the members of a group row, counted from 1, into this
    // window's member list; the number of members it returns is dropped.
    sub_GroupProtocolPrint(this, [](int32_t row) { fkt_FileLoadGroupProtocolMembers(row); });
}

// ---- Layout, texts and activation ------------------------------------------------------------------------

void frmGroupProtocol::showEvent(QShowEvent* event)
{
    FormDialog::showEvent(event);
    // The delay of 0 puts the layout behind the show event, when the event loop runs again.
    QTimer::singleShot(0, this, &frmGroupProtocol::subGroupProtocolFormResize);
}

void frmGroupProtocol::resizeEvent(QResizeEvent* event)
{
    FormDialog::resizeEvent(event);
    subGroupProtocolFormResize();
}

void frmGroupProtocol::changeEvent(QEvent* event)
{
    FormDialog::changeEvent(event);
    // Goes on just for a window that has become active; losing the activation also sends this
    // event.
    if (event->type() != QEvent::ActivationChange || !isActiveWindow() || m_unloaded)
        return;
    // While the protocol viewer is open it comes to the front instead.
    uiServices().mainActiveFormToFront();
    if (!frmProtocol::instance())
        subGroupProtocolSizeColumns();
}

void frmGroupProtocol::subGroupProtocolFormResize()
{
    TrapErrorsVoid("subGroupProtocolFormResize", [&] {
        // The window may be gone after the pending events. The order of the test matters:
        // m_unloaded is read after the first part has confirmed that the window still stands.
        if (!ProcessPendingEventsKeeps(this) || m_unloaded)
            return;
        // When the window is not ready for a layout this pass ends; the function handed over lets
        // the layout be started again.
        if (!FormReadyForLayout(this, kMinWidth, kMinHeight, [this] { subGroupProtocolFormResize(); }))
            return;
        // The places refer to the client area; the member frame keeps its height, the group frame
        // and its list take all extra height.
        const double w = PixelsToTwips(width());
        // At the least height of 8500 twips the group frame runs from 60 to 3615, the member frame
        // from 3720 to 7215, and the lower buttons start at 7320. The fixed amounts below keep
        // these gaps at other heights.
        const double h = PixelsToTwips(height());
        SetTwipsGeometry(fraGroupProtocols, 60, 60, w - 265, h - 4945);
        SetTwipsGeometry(fraProtocols, 60, h - 4780, w - 265, 3495);
        SetTwipsGeometry(lvwGroupProtocols, 120, 240, w - 505, h - 5725);
        SetTwipsGeometry(lvwProtocols, 120, 240, w - 505, 2715);
        // The two buttons keep their right edge and grow to the left where a caption needs it.
        for (auto [button, top] : {std::pair{cmdPrintGroupProtocol, h - 5440}, std::pair{cmdOpenProtocols, 3000.0}}) {
            // With w = 11500 the button starts at 8280 and ends at 11115, level with the right
            // edge of the list. A caption that needs 3200 twips moves the start to 7915 and leaves
            // the end in place.
            const double wide = std::max(2835.0, PixelsToTwips(CaptionRoom(button).width()));
            SetTwipsGeometry(button, w - 385 - wide, top, wide, 375);
        }
        // The width follows the text, since checksum texts differ in length.
        SetTwipsGeometry(labChecksum, 120, h - 5380, PixelsToTwips(labChecksum->sizeHint().width()), 195);
        SetTwipsGeometry(cmdHelp, w - 2980, h - 1180, 675, 375);
        SetTwipsGeometry(cmdCancel, w - 1540, h - 1180, 1335, 375);
        const int barHeight = sbStatusBar->sizeHint().height();
        sbStatusBar->setGeometry(0, height() - barHeight, width(), barHeight);
    });
}

void frmGroupProtocol::subGroupProtocolLoadAllFormResStrings()
{
    fkt_FileSetCustomIcon(this);
    const auto t = [](int n) { return fkt_SystemGetText(n); };
    setWindowTitle(t(kTextCaption));
    fraGroupProtocols->setTitle(t(kTextCaption));
    fraProtocols->setTitle(t(kTextMembersFrame));
    cmdPrintGroupProtocol->setText(t(kTextPrint));
    cmdOpenProtocols->setText(t(kTextOpenAll));
    cmdCancel->setText(t(kTextQuit));
    // The order of the headers is the order of the columns. Text 5113 stands at index 8, which
    // must stay kGroupPathColumn, as the path is read from there.
    m_groups->setHeaders({t(5105), t(5106), t(5107), t(5108), t(5109), t(5110), t(5111), t(5112), t(5113), t(5114)});
    const QString window = t(5115);
    // The three window columns share one text and differ by the number put behind it. Text 5106,
    // the ninth entry, must stay at index kMemberTime.
    m_members->setHeaders({t(5105), window + QStringLiteral(" 1"), window + QStringLiteral(" 2"),
                           window + QStringLiteral(" 3"), t(5116), t(5117), t(5703), t(5704), t(5106), t(5118), t(5119),
                           t(5120), t(5121), TextWith(2806, appPaths().strDeviceKind), t(5110), t(5114), t(5113), t(5123),
                           t(5124), t(5125)});
    sbPanel1->setText(TextWith(kTextGroupsAvailable, QStringLiteral("0")));
    sbPanel2->setText(TextWith(kTextMembersOfGroup, QStringLiteral("0")));
}

void frmGroupProtocol::subGroupProtocolSizeColumns()
{
    // The loop counts from 1 as sub_ToolsListViewAutoSize does, while SizeProtocolListColumn
    // counts from 0, hence column - 1. Width 0 hides the path column but keeps its cells for
    // opening the file.
    for (int column = 1; column <= kGroupColumns; ++column) {
        if (column == kGroupPathColumn + 1)
            sub_ToolsListViewAutoSize(lvwGroupProtocols, column, 0);
        else
            SizeProtocolListColumn(lvwGroupProtocols, m_groups, column - 1);
    }
    for (int column = 1; column <= kGroupMemberColumns; ++column) {
        // Here the path column and the columns behind it are hidden.
        if (column >= kGroupMemberPathColumn + 1)
            sub_ToolsListViewAutoSize(lvwProtocols, column, 0);
        else
            SizeProtocolListColumn(lvwProtocols, m_members, column - 1);
    }
}

// ---- The lists ------------------------------------------------------------------------------------------------

void frmGroupProtocol::lvwGroupProtocols_ItemClick(int row)
{
    // A click delivered while an earlier one is still being handled is dropped; otherwise two
    // loads would fill the member list at once.
    if (intItemClickBusy == -1)
        return;
    intItemClickBusy = -1;
    // The click lets pending events run; one of them may end this window: then nothing of it is touched.
    const QPointer<frmGroupProtocol> self(this);
    TrapErrorsVoid("lvwGroupProtocols - ItemClick", [&] {
        if (!ProcessPendingEventsKeeps(this))
            return;
        // With several group rows selected the member list stays as it is.
        int selected = 0;
        // The loop stops at the second selected row. The return leaves just the inner function, so
        // the busy mark is still released below.
        for (int r = 0; r < m_groups->count(); ++r)
            if (lvwGroupProtocols->selectionModel()->isRowSelected(r, QModelIndex()) && ++selected > 1)
                return;
        // A click on the row whose members are shown reads nothing again.
        if (labCurrentlvwProtocol->text() != QString::number(row + 1)) {
            // The row number is noted after the load. If the load raises an error the old number
            // stays, and a new click on the row tries again.
            fkt_FileLoadGroupProtocolMembers(row + 1);
            labCurrentlvwProtocol->setText(QString::number(row + 1));
            subGroupProtocolSizeColumns();
        }
        ProcessPendingEvents();
    });
    // self is tested first, because m_unloaded is itself a member of the window that may be gone.
    if (!self || m_unloaded)
        return;
    lvwProtocols->setEnabled(true);
    if (!ProcessPendingEventsKeeps(this))
        return;
    // Released after the pending events have run, so clicks that piled up during the load have met
    // the busy mark and are gone.
    intItemClickBusy = 0;
}

bool frmGroupProtocol::eventFilter(QObject* watched, QEvent* event)
{
    // The release of the key is used because the view has moved its current row by then; at the
    // key press currentIndex would still name the row being left.
    if (watched == lvwGroupProtocols && event->type() == QEvent::KeyRelease) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            if (lvwGroupProtocols->currentIndex().isValid())
                lvwGroupProtocols_ItemClick(lvwGroupProtocols->currentIndex().row());
            break;
        default: break;
        }
    }
    // The event is passed on in either case: the filter watches the keys and takes none away.
    return FormDialog::eventFilter(watched, event);
}

void frmGroupProtocol::lvwGroupProtocols_ColumnClick(int column) { SortProtocolListByColumn(lvwGroupProtocols, m_groups, column); }

void frmGroupProtocol::lvwProtocols_ColumnClick(int column) { SortProtocolListByColumn(lvwProtocols, m_members, column); }

// A double click opens the file of a selected row only.
void frmGroupProtocol::lvwGroupProtocols_DblClick() { openRowInTextEditor(lvwGroupProtocols, kGroupPathColumn, true); }

void frmGroupProtocol::lvwProtocols_DblClick() { openRowInTextEditor(lvwProtocols, kGroupMemberPathColumn, true); }

void frmGroupProtocol::waitForViewer(bool waiting)
{
    // Disabling the two frames also disables the lists and buttons inside them, so these need no
    // call of their own.
    for (QWidget* control : std::initializer_list<QWidget*>{fraGroupProtocols, fraProtocols, cmdCancel, cmdHelp})
        control->setEnabled(!waiting);
}

void frmGroupProtocol::cmdOpenProtocols_Click()
{
    // Nothing to open without a chosen group.
    const QModelIndex group = lvwGroupProtocols->currentIndex();
    // The current row and the selection are separate in Qt: a row can stay current after it has
    // been deselected, and then it does not count as chosen.
    if (!group.isValid() || !lvwGroupProtocols->selectionModel()->isRowSelected(group.row(), QModelIndex()))
        return;
    const auto openable = [this](int member) {
        // The length is tested first, so a path of three characters or fewer is not looked up on
        // disk.
        const QString path = m_members->text(member, kGroupMemberPathColumn);
        return path.size() > kShortestPath && fkt_FileExists(path) != 0;
    };
    bool any = false;
    // Ends at the first member that can be opened; one is enough to go on.
    for (int m = 0; m < m_members->count() && !any; ++m)
        any = openable(m);
    if (!any) {
        uiServices().msgBox(fkt_SystemGetText(kTextNoMembers), vbExclamation, fkt_SystemGetText(kTextNoMembersCaption));
        return;
    }
    uiServices().setBusyCursor(true);
    // The group's cells are the same for the whole list and are read once.
    const QStringList groupCells = m_groups->rowTexts(group.row());
    const auto cellsOf = [&](int m) {
        // An empty list stands for a member that cannot be opened. The count passed on stays the
        // full number of rows, so m still names the member's row.
        if (!openable(m))
            return QStringList();
        const QStringList member = m_members->rowTexts(m);
        // Cells 2 to 4 come from the group row, the others from the member; the path stands last.
        return QStringList{member.value(0),  member.value(kMemberTime), groupCells.value(2), groupCells.value(3),
                           groupCells.value(4), member.value(9),        member.value(10),   member.value(11),
                           member.value(12),   member.value(13),       member.value(14),   member.value(kGroupMemberPathColumn)};
    };
    // The busy cursor is taken back here just when listProtocols reports that it did not list the
    // protocols.
    if (!frmProtocol::Load(nullptr)->listProtocols(this, m_members->count(), cellsOf, [this] { waitForViewer(true); }))
        uiServices().setBusyCursor(false);
}

// ---- The member list --------------------------------------------------------------------------------------------

int16_t fkt_FileLoadGroupProtocolMembers(int32_t row)
{
    frmGroupProtocol* w = frmGroupProtocol::instance();
    if (!w)
        RaiseRuntimeError(91, QStringLiteral("Object variable or With block variable not set"));
    ProtocolRowModel* members = w->memberRows();
    // Emptied before the row is checked, so after an error the list does not show the members of
    // another group.
    members->clear();
    ProtocolRowModel* groups = w->groupRows();
    if (row < 1 || row > groups->count())
        RaiseRuntimeError(kErrSubscript, QStringLiteral("Index out of bounds"));
    const QString file = groups->text(row - 1, frmGroupProtocol::kGroupPathColumn);
    int16_t n = 0;
    // A group file that cannot be listed is said to be so by name; its member list stays empty.
    if (const QString damage = GroupProtocolDamage(file); !damage.isEmpty()) {
        // The checksum text is written for a damaged file too. Returning 0 is no error to the
        // caller, so a click notes the row as shown and does not repeat the message.
        w->labChecksum->setText(GroupProtocolChecksumText(file));
        w->sbPanel2->setText(TextWith(kTextMembersOfGroup, QStringLiteral("0")));
        sub_SystemMsgBox(damage, vbOKOnly | vbExclamation, w->windowTitle(), 0);
        return 0;
    }
    ReadGroupProtocolMembers(file, [&](const GroupMemberRow& member) {
        // addRow returns the place of the new row, which setIcon needs.
        const int added = members->addRow(member.cells, false);
        members->setIcon(added, member.icon);
        ++n;
    });
    w->labChecksum->setText(GroupProtocolChecksumText(file));
    w->labChecksum->adjustSize();
    // The number of groups is written here too, because the window starts with 0 in this panel.
    w->sbPanel1->setText(TextWith(kTextGroupsAvailable, QString::number(groups->count())));
    w->sbPanel2->setText(TextWith(kTextMembersOfGroup, QString::number(members->count())));
    return n;
}

}  // namespace tormelle
