/*
 * Finds stored cycle and group protocols by criteria, lists the protocol files of a folder, and
 * opens, exports or charts what is listed. A search button goes through runExclusive to runSearch,
 * which fills the tab's ProtocolRowModel from a background store search or by walking the files;
 * both ways meet again in searchEnded. The rows carry the parts of their file path in columns kept
 * out of sight, and opening and exporting join those parts again. m_busy, m_waiting and
 * m_closeRequested let one walk run at a time and put off a close until it has stopped.
 */
#include "protocols/frmProtocolSearch.h"

#include "platform/PlatformFiles.h"
#include "protocols/ProtocolListViews.h"
#include "protocols/ProtocolRowModel.h"
#include "protocols/frmGroupProtocol.h"
#include "protocols/frmProcessCapability.h"
#include "protocols/frmProtocol.h"
#include "protocols/modGroupProtocolMembers.h"
#include "protocols/modProtocol.h"
#include "protocols/modProtocolExport.h"
#include "protocols/modProtocolSearch.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "resultstore/modResultStore.h"
#include "settings/modRegistry.h"
#include "toolbox/AppPaths.h"
#include "toolbox/frmProgress1.h"
#include "toolbox/ElidingLabel.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFile.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modOpenWindows.h"
#include "toolbox/modServices.h"
#include "toolbox/modSystemForms.h"
#include "toolbox/modText.h"
#include "toolbox/modToolsUi.h"
#include "toolbox/modUserForms.h"
#include "toolbox/modEventPasses.h"
#include "reportengine/ReportEngine.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QStyleOption>
#include <QSysInfo>
#include <QDir>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QStorageInfo>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <array>

namespace tormelle {

namespace {

// Texts of the window.
constexpr int kTextCaption = 9500;
constexpr int kTextSearchingCycles = 9533;
constexpr int kTextSearchingGroups = 9531;
// Takes two inserts: the hits listed so far and the candidates the store search may still look
// through.
constexpr int kTextFoundOfPossible = 7692;
/// The caption of the group search's progress window in every language (as the walk shows it).
const char* const kGroupSearchCaption = "Suche Gruppenmessprotokolle...";
constexpr int kTextCyclesFound = 9534;
/// "Search for the protocols to export: ..." (the export asked for from the main window).
constexpr int kTextSearchToExport = 9291;
constexpr int kTextGroupsFound = 9532;
constexpr int kTextNotSearched = 9535;
constexpr int kTextPath = 9530;
constexpr int kTextOtherFolder = 9529;
constexpr int kTextSingleFiles = 9527;
constexpr int kTextGroupFiles = 9528;
constexpr int kTextLine = 9970;          ///< "Line"
constexpr int kTextAllLines = 9989;      ///< "All lines"
constexpr int kTextUnreachable = 9990;   ///< "The protocol '%%' of line '%%' cannot be reached from this computer: %%"
constexpr int kTextNoLineFolder = 9991;  ///< "the general settings name no data folder for this line"
constexpr int kTextStoreDays = 9288;     ///< "Still in files: %% days (%%–%%)"
constexpr int kTextStoreDaysTip = 9289;  ///< "The results store is being built: …"
/// The lists' line column: after the 14 columns of a cycle, after the 11 of a group.
constexpr int kCycleDeviceColumn = 9;  ///< the instrument's serial in the cycle list
// Zero-based like the other columns here. The column exists only while SearchesLines() holds,
// because loadSearchTabTexts adds its header only then.
constexpr int kCycleLineColumn = 14;
constexpr int kGroupLineColumn = 11;
constexpr int kPathShownChars = 70;

// The stored view values and their defaults.
const char* const kValueDateIndex = "ProtocolSearchDateIndex";
const char* const kValueGroupDateIndex = "ProtocolSearchGroupDateIndex";
const char* const kValueStationType = "ProtocolSearchStationTypeIndex";
// This value and the two below hold a check state as 0, 1 or 2, written with CheckValueOf and read
// with CheckStateOf. The names of the date lists above hold a plain list index.
const char* const kValueOpenAll = "ProtocolSearchProtocolLoadOptions";
const char* const kValueGroupOpenAll = "ProtocolSearchGroupProtocolLoadOptions";
const char* const kValueManualOpenAll = "ProtocolSearchManualProtocolLoadOptions";

// Help topics of the three tabs.
constexpr int32_t kHelpSingle = 4310;
constexpr int32_t kHelpGroup = 4320;
constexpr int32_t kHelpManual = 4330;

// Holds the one open search window. The QPointer turns null by itself when the window is deleted,
// so instance() then answers null and not a dangling address.
QPointer<frmProtocolSearch>& OpenWindow()
{
    static QPointer<frmProtocolSearch> window;
    return window;
}

// The parent owns the new control, so nothing here is deleted by hand. The type is named in the
// call, as in Make<QLabel>(page, "labDate").
template <typename T>
T* Make(QWidget* parent, const char* name)
{
    auto* w = new T(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

QString Sep() { return QString(QDir::separator()); }

// Both signs count, because Qt hands out paths with "/" while typed and displayed ones carry the
// separator of the system.
bool EndsWithSeparator(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) || path.endsWith(QDir::separator());
}

/// A check state of a stored view value (0 unchecked, 1 checked, 2 grey) and back.
Qt::CheckState CheckStateOf(int value)
{
    // A stored number outside 0 to 2 raises an error instead of being taken for one of the states.
    // In formLoad that happens inside its error trap.
    switch (value) {
    case 0: return Qt::Unchecked;
    case 1: return Qt::Checked;
    case 2: return Qt::PartiallyChecked;
    default: RaiseRuntimeError(kErrInvalidPropertyValue);
    }
}

// The counterpart of CheckStateOf: what formUnload writes with it, the next formLoad reads back to
// the same state.
int CheckValueOf(const QCheckBox* box)
{
    switch (box->checkState()) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    default: return 0;
    }
}

// The default goes in as text because it takes the same way through CInt as a stored value does.
int StoredNumber(const char* name, const char* defaultValue)
{
    return CInt(fkt_RegistryGetSetting(QLatin1String(name), QLatin1String(defaultValue)));
}

/// A folder and a file name joined by one separator.
QString JoinedPath(const QString& folder, const QString& name)
{
    // "data" and "a.txt" become "data/a.txt" where "/" is the separator, and "data/" gives the
    // same result without a doubled one.
    return EndsWithSeparator(folder) ? folder + name : folder + Sep() + name;
}

// Works for a list that scrolls per item: its scroll bar then counts rows, so the value is the
// index of the row at the top. buildTab0 sets lstStationType up that way, and runSearch and
// formUnload read the station choice through this function.
int TopRow(const QListWidget* list) { return list->verticalScrollBar()->value(); }


}  // namespace

// ---------------------------------------------------------------------------------------------
// The window's side of the search engine: progress dialog, pending messages, column sizes.

class ProtocolSearchWindowSink : public ProtocolSearchSink {
public:
    ProtocolSearchWindowSink(frmProtocolSearch* window, QTreeView* list)
        : w_(window)
        , list_(list)
        , rows_(qobject_cast<ProtocolRowModel*>(list->model()))
    {
        // Clears a cancel left over from an earlier walk. With -1 still standing, cancelled()
        // would be true before the new walk had begun.
        appState().intProgressCancel = 0;
        // The columns are sized to the widest texts, which the rows note as they come.
        if (rows_)
            KeepWidestProtocolRows(list_, rows_);
    }
    // Covers a walk that ends without reaching progressEnd, for example through an error: the list
    // would otherwise stay without painting for good.
    ~ProtocolSearchWindowSink() override { paintList(); }
    // The list is not painted while it fills (every paint would lay out all its rows): the progress
    // window shows how far the walk is, and the list is painted once when it ends.
    void progressStart(const QString& caption, int32_t maximum) override
    {
        list_->setUpdatesEnabled(false);
        sub_FormatProgressStart(w_, caption, maximum);
    }
    bool progressStep(const QString& text, int32_t value) override
    {
        // The step answers -1 to go on. A close asked for during the walk turns the answer to
        // false just as a press on cancel does, so the walk stops at its next step.
        return fkt_FormatProgressStep(text, value) == -1 && !w_->m_closeRequested;
    }
    void progressEnd() override
    {
        paintList();
        sub_FormatProgressEnd(w_);
    }
    // Two sources can stop a walk: the cancel number, set to -1, and a close of the window that
    // closeEvent or cmdCancel_Click has put off.
    bool cancelled() override { return appState().intProgressCancel == -1 || w_->m_closeRequested; }
    // Clicks and key presses reach the window in the middle of a walk through here. Handlers that
    // start in that time find m_busy set, so runExclusive queues their action and closeEvent puts
    // the close off.
    void pumpMessages() override { ProcessPendingEvents(); }
    void sizeColumns() override
    {
        // With a ProtocolRowModel the widths come from the widest rows it noted while filling, so
        // the rows need not all be measured again. Another model falls back on the general sizing
        // by contents and header.
        if (rows_)
            SizeProtocolListColumns(list_, rows_);
        else
            sub_ToolsListViewAutoSizeAll(list_, kListViewAutoSizeUseHeader);
    }
    void normalPointer() override { uiServices().setBusyCursor(false); }
    void setManualOpenEnabled(bool enabled) override { w_->cmdManualOpen->setEnabled(enabled); }

private:
    // Both progressEnd and the destructor come here, so a second call has to find nothing left to
    // do.
    void paintList()
    {
        if (!list_->updatesEnabled())
            list_->setUpdatesEnabled(true);
    }

    frmProtocolSearch* w_;
    QTreeView* list_;
    ProtocolRowModel* rows_;
};

// ---------------------------------------------------------------------------------------------
// CheckableDateEdit

CheckableDateEdit::CheckableDateEdit(QWidget* parent)
    : QDateEdit(parent)
{
    setCalendarPopup(true);
    setDisplayFormat(UserDateFormat());
    m_check = new QCheckBox(this);
    m_check->setChecked(true);
    // The box takes no keyboard focus, so the Tab key goes to the date text and not to the box
    // drawn over it.
    m_check->setFocusPolicy(Qt::NoFocus);
    connect(m_check, &QCheckBox::toggled, this, [this] { showState(); });
    // The box was checked before the signal was connected, so the first state has to be shown by a
    // direct call.
    showState();
}

bool CheckableDateEdit::isChecked() const { return m_check->isChecked(); }

void CheckableDateEdit::setChecked(bool checked) { m_check->setChecked(checked); }

// A date set by the program also checks the box. Without that the date would show but runSearch
// would treat this end of the range as open.
void CheckableDateEdit::setValue(const QDate& date)
{
    setDate(date);
    setChecked(true);
}

// Disables the text field alone and not the whole control, since a disabled control would disable
// its check box too and could never be switched on again by the user.
void CheckableDateEdit::showState()
{
    lineEdit()->setEnabled(m_check->isChecked());
    setProperty("Checked", m_check->isChecked());
}

void CheckableDateEdit::resizeEvent(QResizeEvent* event)
{
    QDateEdit::resizeEvent(event);
    // The box lies over the left end of the field, centred in height, and the text margin keeps
    // the date clear of it. A box 16 pixels wide gives a margin of 16 + 2 = 18. The base class has
    // to lay out its field first, and each change of size repeats the placing.
    const int side = m_check->sizeHint().width();
    m_check->setGeometry(2, (height() - m_check->sizeHint().height()) / 2, side, m_check->sizeHint().height());
    lineEdit()->setTextMargins(side + 2, 0, 0, 0);
}

// ---------------------------------------------------------------------------------------------
// FolderListBox

FolderListBox::FolderListBox(QWidget* parent)
    : QListWidget(parent)
{
    connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        // The path is copied out of the item first: setPath clears the list, and the item is
        // deleted with it.
        const QString folder = item->data(Qt::UserRole).toString();
        // Activating the folder that is open already is ignored, so its files are not listed a
        // second time.
        if (folder.isEmpty() || folder == m_path)
            return;
        // The signal is sent here and not in setPath. So subProtocolSearchShowFolder may call
        // setPath from the handler of this very signal without starting an endless round.
        setPath(folder);
        emit pathChanged();
    });
}

// Rebuilds the whole list for one folder. For /home/data the rows are "/", "home" indented by 2
// blanks, "data" by 4, and then the subfolders of data by 6, in order of name. Each row keeps its
// full path in Qt::UserRole, because the text shown is only the last part.
void FolderListBox::setPath(const QString& folder)
{
    QString f = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    // An empty path leaves both the list and the current path as they were.
    if (f.isEmpty())
        return;
    m_path = QDir::toNativeSeparators(f);
    clear();
    // The ancestors from the root down, the folder itself, then its subfolders.
    QStringList chain;
    QDir d(f);
    chain.prepend(d.absolutePath());
    // Climbs until cdUp fails at the root. Each parent goes in front, so the chain ends up running
    // from the root down to the folder.
    while (d.cdUp())
        chain.prepend(d.absolutePath());
    int depth = 0;
    QListWidgetItem* current = nullptr;
    for (const QString& c : chain) {
        // A root has no directory name, so it is shown by its whole path instead.
        const QString name = QDir(c).dirName().isEmpty() ? QDir::toNativeSeparators(c) : QDir(c).dirName();
        auto* item = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + name, this);
        item->setData(Qt::UserRole, QDir::toNativeSeparators(c));
        current = item;
        ++depth;
    }
    std::vector<FolderEntry> entries;
    PlatformListFolder(f, &entries);
    QStringList subfolders;
    for (const FolderEntry& e : entries)
        if (e.kind == EntryKind::Folder)
            subfolders << e.name;
    // Sorted without regard to case, so "alpha" stands before "Beta" whatever order the file
    // system gives.
    std::sort(subfolders.begin(), subfolders.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    // A root ends in a separator already; adding a second would put a doubled one into the paths
    // of its subfolders.
    const QString base = EndsWithSeparator(f) ? f : f + QLatin1Char('/');
    for (const QString& s : subfolders) {
        auto* item = new QListWidgetItem(QString(depth * 2, QLatin1Char(' ')) + s, this);
        item->setData(Qt::UserRole, QDir::toNativeSeparators(base + s));
    }
    // After the loop over the chain this is the row of the folder itself, so the marked row is the
    // open folder and not one of its subfolders.
    if (current)
        setCurrentItem(current);
}

// ---------------------------------------------------------------------------------------------
// The window

frmProtocolSearch* frmProtocolSearch::Show(QWidget* owner)
{
    // One search window at a time: if one is open it comes to the front, and the owner passed in
    // plays no part.
    if (frmProtocolSearch* w = instance()) {
        w->raise();
        w->activateWindow();
        return w;
    }
    // Nobody has to keep the pointer for deleting, since WA_DeleteOnClose makes the window delete
    // itself after a close.
    auto* w = new frmProtocolSearch(owner);
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

frmProtocolSearch* frmProtocolSearch::instance() { return OpenWindow().data(); }

// The order of the steps counts. The three models exist before the tabs, because the lists are
// built on them; the status panels exist before formLoad, which writes to them; and the window is
// sized before formLoad arranges the criteria and lists the first folder.
frmProtocolSearch::frmProtocolSearch(QWidget* owner)
    : QWidget(owner, Qt::Window)
    , m_single(new ProtocolRowModel(this))
    , m_group(new ProtocolRowModel(this))
    , m_manual(new ProtocolRowModel(this))
{
    sub_SystemDialogOpened(this);
    setObjectName(QStringLiteral("frmProtocolSearch"));
    setAttribute(Qt::WA_DeleteOnClose);
    OpenWindow() = this;
    m_single->setHeaders(ProtocolSearchSingleHeaders());
    m_group->setHeaders(ProtocolSearchGroupHeaders());
    m_manual->setHeaders(ProtocolSearchManualHeaders());
    // Column 1 holds the time in all three lists. The two search lists sort by it below, and their
    // header indicators are set to match in buildSearchAndList.
    for (ProtocolRowModel* rows : {m_single, m_group, m_manual})
        rows->setTimeColumn(1);
    // The protocols found are listed in the order they were made until the user sorts otherwise.
    for (ProtocolRowModel* rows : {m_single, m_group})
        rows->setSorting(true, 1, Qt::AscendingOrder);

    SSTab1 = Make<QTabWidget>(this, "SSTab1");
    auto* page0 = new QWidget;
    auto* page1 = new QWidget;
    auto* page2 = new QWidget;
    SSTab1->addTab(page0, QString());
    SSTab1->addTab(page1, QString());
    SSTab1->addTab(page2, QString());
    SetTwipsGeometry(SSTab1, 0, 60, 9015, 6075);
    // The height of the tab bar plus 2 pixels. It has to be known before the three buildTab calls,
    // because place() takes it off every position.
    m_pageTopTwips = PixelsToTwips(SSTab1->tabBar()->sizeHint().height() + 2);
    buildTab0(page0);
    buildTab1(page1);
    buildTab2(page2);

    sbStatusBar = Make<QStatusBar>(this, "sbStatusBar");
    sbStatusBar->setSizeGripEnabled(false);
    sbPanel1 = Make<QLabel>(sbStatusBar, "sbStatusBarPanel_1");
    // The search folder: a long path ends in "…" and shows whole as the panel's tool tip.
    sbPanel2 = new ElidingLabel(sbStatusBar);
    sbPanel2->setObjectName(QStringLiteral("sbStatusBarPanel_2"));
    sbPanel3 = Make<QLabel>(sbStatusBar, "sbStatusBarPanel_3");
    // Shares its space with panel 2: showStoreDays shows the one and hides the other.
    sbPanel3->setVisible(false);
    sbStatusBar->addWidget(sbPanel1, 1);
    sbStatusBar->addWidget(sbPanel2, 2);
    sbStatusBar->addWidget(sbPanel3, 2);
    SetTwipsGeometry(sbStatusBar, 0, 6120, 9015, 315);
    timStoreDays = new QTimer(this);
    timStoreDays->setObjectName(QStringLiteral("timStoreDays"));
    // Asks once a second how far the building of the store has come. The timer is a child of the
    // window and ends with it.
    timStoreDays->setInterval(1000);
    connect(timStoreDays, &QTimer::timeout, this, &frmProtocolSearch::showStoreDays);
    timStoreDays->start();

    connect(SSTab1, &QTabWidget::currentChanged, this, &frmProtocolSearch::SSTab1_Click);
    // One handler serves all three lists; the list whose header was clicked is bound into each
    // connection.
    for (QTreeView* list : {lvwProtocols, lvwGroupProtocols, lvwFileManual})
        connect(list->header(), &QHeaderView::sectionClicked, this, [this, list](int c) { lvw_ColumnClick(list, c); });

    resize(TwipsToPixels(kClientWidth), TwipsToPixels(kClientHeight));
    CenterOnScreen(this);
    formLoad();
    // Shown at once, so that the panel does not wait a second for the first tick.
    showStoreDays();
}

frmProtocolSearch::~frmProtocolSearch()
{
    // formUnload runs from closeEvent, and a window can also be deleted without a close. So the
    // running work is ended and the owner's entry given back here too; after a normal close these
    // calls find nothing left to do for the export.
    endStoreSearch();
    stopExport();
    // Clears the entry only if it still points at this window, so a newer window would keep its
    // own.
    if (OpenWindow().data() == this)
        OpenWindow().clear();
    // The viewers this window opened are its children. They end first, while this window is still
    // whole (their unload lets pending events run, which must not reach a window half taken down: the
    // close box of this window, or the program's end deleting it first); as it is no longer the open
    // search window, they hand nothing back to it.
    if (frmProtocol* viewer = frmProtocol::instance(); viewer && viewer->parent() == this)
        delete viewer;
    if (frmGroupProtocol* viewer = frmGroupProtocol::instance(); viewer && viewer->parent() == this)
        delete viewer;
    m_owner.leave();
}

// The positions of the design count from the top of the whole tab control, while a child of a page
// is placed from the top of the page. The tab bar's height is the difference; geo in
// subProtocolSearchFormResize adds it back.
void frmProtocolSearch::place(QWidget* control, double left, double top, double width, double height) const
{
    SetTwipsGeometry(control, left, top - m_pageTopTwips, width, height);
}

// The 1000 twips are a provisional width: the text comes later, and
// subProtocolSearchLoadAllFormResStrings then fits each criteria label to it.
QLabel* frmProtocolSearch::makeLabel(QWidget* page, const char* name, double left, double top)
{
    auto* l = Make<QLabel>(page, name);
    place(l, left, top, 1000, 255);
    return l;
}

QLineEdit* frmProtocolSearch::makeCriterion(QWidget* page, const char* name, double top)
{
    auto* t = Make<QLineEdit>(page, name);
    t->setText(QStringLiteral("*"));
    place(t, 1320, top, 1815, 285);
    return t;
}

// The icon is a number of QStyle::StandardPixmap. Negative means none, since 0 is itself the
// number of a picture.
QPushButton* frmProtocolSearch::makeButton(QWidget* page, const char* name, double left, double top, double width,
                                           double height, int icon)
{
    auto* b = Make<QPushButton>(page, name);
    if (icon >= 0)
        b->setIcon(style()->standardIcon(static_cast<QStyle::StandardPixmap>(icon)));
    place(b, left, top, width, height);
    return b;
}

// ---------------------------------------------------------------------------------------------
// The two search tabs

/// Where the cycle tab and the group tab differ: the object names of the controls they hold alike,
/// the places that differ [twips], the columns their lists keep hidden and the slots their controls
/// call.
struct frmProtocolSearch::SearchTabDesign {
    const char *labDate, *cboDate, *labDateFrom, *dtpDateFrom, *labDateTo, *dtpDateTo, *labResult, *cboResult;
    const char *cmdDataDir, *cmdSearch, *lvw, *cmdChangeDir, *chkOpenAll, *cmdOpen, *cmdCancel, *cmdHelp;
    double resultLeft;   ///< caption of the result list
    double dataDirLeft;  ///< data folder button
    double searchTop;    ///< data folder and search buttons
    double listTop, listHeight;
    // Zero-based columns that hold two parts of a file's folder. They stay in the list at width 0
    // because opening and exporting read them.
    std::array<int, 2> hiddenColumns;
    // The three slots are kept as member pointers, so the two build functions connect either tab
    // with the same lines.
    void (frmProtocolSearch::*dateChosen)();
    void (frmProtocolSearch::*searchClicked)();
    void (frmProtocolSearch::*openClicked)();
};

// Both designs are built once and live until the program ends, so the reference handed out stays
// valid. The initial values are positional: many fields share one type, and two of them swapped
// would still compile.
const frmProtocolSearch::SearchTabDesign& frmProtocolSearch::searchTabDesign(bool group)
{
    static const SearchTabDesign single = {
        "labDate", "cboDate", "labDateFrom", "dtpDateFrom", "labDateTo", "dtpDateTo", "labResult", "cboResult",
        "cmdTormelleDataDir", "cmdProtocolSearch", "lvwProtocols", "cmdChangeDir", "chkOpenAllProtocols", "cmdOpen",
        "cmdCancel", "cmdHelp",
        5940, 5940, 1800, 2280, 3255, {{12, 13}},
        &frmProtocolSearch::cboDate_Click, &frmProtocolSearch::cmdProtocolSearch_Click, &frmProtocolSearch::cmdOpen_Click};
    static const SearchTabDesign groups = {
        "labGroupDate", "cboGroupDate", "labGroupDateFrom", "dtpGroupDateFrom", "labGroupDateTo", "dtpGroupDateTo",
        "labGroupResult", "cboGroupResult",
        "cmdTormelleDataDirGroup", "cmdGroupProtocolSearch", "lvwGroupProtocols", "cmdChangeDirGroup",
        "chkOpenAllGroupProtocols", "cmdGroupOpen", "cmdGroupCancel", "cmdHelpGroup",
        6120, 6060, 1140, 1560, 3975, {{8, 9}},
        &frmProtocolSearch::cboGroupDate_Click, &frmProtocolSearch::cmdGroupProtocolSearch_Click,
        &frmProtocolSearch::cmdGroupOpen_Click};
    return group ? groups : single;
}

// The control members of the result refer to the window's own pointers. What the build functions
// assign through it, as in t.cmdOpen = ..., therefore lands in the window, and the tab can be
// asked for before its controls exist. Like the designs, the two lists are positional.
frmProtocolSearch::SearchTab frmProtocolSearch::searchTab(bool group)
{
    if (group)
        return {labGroupDate, labGroupDateFrom, labGroupDateTo, labGroupResult,
                cboGroupDate, cboGroupResult,
                dtpGroupDateFrom, dtpGroupDateTo,
                cmdTormelleDataDirGroup, cmdGroupProtocolSearch,
                lvwGroupProtocols,
                cmdChangeDirGroup,
                chkOpenAllGroupProtocols,
                cmdGroupOpen, cmdGroupCancel, cmdHelpGroup,
                m_group};
    return {labDate, labDateFrom, labDateTo, labResult,
            cboDate, cboResult,
            dtpDateFrom, dtpDateTo,
            cmdTormelleDataDir, cmdProtocolSearch,
            lvwProtocols,
            cmdChangeDir,
            chkOpenAllProtocols,
            cmdOpen, cmdCancel, cmdHelp,
            m_single};
}

// Puts captions and fields in rows 360 twips apart, the first at 480, so five criteria stand at
// 480, 840, 1200, 1560 and 1920. The new controls are written into the window's members through
// the criterion's references.
void frmProtocolSearch::buildCriteria(QWidget* p, std::initializer_list<Criterion> criteria)
{
    double top = 480;
    for (const Criterion& c : criteria) {
        c.caption = makeLabel(p, c.captionName, 240, top);
        c.field = makeCriterion(p, c.fieldName, top);
        top += 360;
    }
}

void frmProtocolSearch::buildDatesAndResult(QWidget* p, bool group)
{
    const SearchTabDesign& d = searchTabDesign(group);
    const SearchTab t = searchTab(group);
    t.labDate = makeLabel(p, d.labDate, 3360, 480);
    t.cboDate = Make<QComboBox>(p, d.cboDate);
    place(t.cboDate, 3960, 480, 1815, 315);
    t.labDateFrom = makeLabel(p, d.labDateFrom, 3360, 840);
    t.dtpDateFrom = Make<CheckableDateEdit>(p, d.dtpDateFrom);
    place(t.dtpDateFrom, 3960, 840, 1815, 315);
    t.labDateTo = makeLabel(p, d.labDateTo, 3360, 1200);
    t.dtpDateTo = Make<CheckableDateEdit>(p, d.dtpDateTo);
    place(t.dtpDateTo, 3960, 1200, 1815, 315);
    t.labResult = makeLabel(p, d.labResult, d.resultLeft, 480);
    t.cboResult = Make<QComboBox>(p, d.cboResult);
    place(t.cboResult, 6960, 480, 1815, 315);
    // The activated signal comes from a choice of the user and not from setCurrentIndex. So
    // formLoad, which sets the stored index by code, has to call the date handlers itself.
    connect(t.cboDate, &QComboBox::activated, this, d.dateChosen);
    // References to the window's members, so one piece of code fills the pair of either tab.
    QLabel*& labLines = group ? labGroupLine : labLine;
    QComboBox*& lines = group ? cboGroupLine : cboLine;
    if (group) {
        labLines = makeLabel(p, "labGroupLine", d.resultLeft, 840);
        lines = Make<QComboBox>(p, "cboGroupLine");
        place(lines, 6960, 840, 1815, 315);
    } else {
        labLines = makeLabel(p, "labLine", 3360, 1560);
        lines = Make<QComboBox>(p, "cboLine");
        place(lines, 3960, 1560, 1815, 315);
    }
    // A line that is not in the list can be typed in. NoInsert keeps such a text from being added
    // as an entry, so the list stays as fillLines made it.
    lines->setEditable(true);
    lines->setInsertPolicy(QComboBox::NoInsert);
}

// Builds the lower part of a search tab and connects it. The button, list and menu handlers get
// the group flag or the slot of the design, so no handler has to find out which tab it belongs to.
// The fields are the text boxes in which Enter starts the search.
void frmProtocolSearch::buildSearchAndList(QWidget* p, bool group, std::initializer_list<QLineEdit*> fields)
{
    const SearchTabDesign& d = searchTabDesign(group);
    const SearchTab t = searchTab(group);
    t.cmdDataDir = makeButton(p, d.cmdDataDir, d.dataDirLeft, d.searchTop, 495, 315, QStyle::SP_DirHomeIcon);
    t.cmdSearch = makeButton(p, d.cmdSearch, 6960, d.searchTop, 1815, 315);
    t.lvw = MakeProtocolListView(p, d.lvw, t.rows);
    t.lvw->header()->setSortIndicatorShown(true);
    // Matches the sorting the constructor gave the models; otherwise the arrow in the header would
    // show another order than the rows have.
    t.lvw->header()->setSortIndicator(1, Qt::AscendingOrder);
    place(t.lvw, 120, d.listTop, 8775, d.listHeight);
    t.cmdChangeDir = makeButton(p, d.cmdChangeDir, 120, 5580, 1455, 375);
    t.chkOpenAll = Make<QCheckBox>(p, d.chkOpenAll);
    // Three states, because a stored value may be 2, grey. rowsToOpen takes every row for the
    // checked state only; grey counts as unchecked there.
    t.chkOpenAll->setTristate(true);
    place(t.chkOpenAll, 3000, 5700, 2235, 255);
    t.cmdOpen = Make<QPushButton>(p, d.cmdOpen);
    // Stays off until searchEnded has at least one row to open.
    t.cmdOpen->setEnabled(false);
    place(t.cmdOpen, 5400, 5580, 1455, 375);
    t.cmdCancel = makeButton(p, d.cmdCancel, 6960, 5580, 1455, 375);
    t.cmdHelp = makeButton(p, d.cmdHelp, 8520, 5580, 375, 375, QStyle::SP_DialogHelpButton);

    connect(t.cmdSearch, &QPushButton::clicked, this, d.searchClicked);
    connect(t.cmdOpen, &QPushButton::clicked, this, d.openClicked);
    connect(t.cmdChangeDir, &QPushButton::clicked, this, &frmProtocolSearch::cmdChangeDir_Click);
    connect(t.cmdDataDir, &QPushButton::clicked, this, &frmProtocolSearch::cmdTormelleDataDir_Click);
    connect(t.cmdCancel, &QPushButton::clicked, this, &frmProtocolSearch::cmdCancel_Click);
    connect(t.cmdHelp, &QPushButton::clicked, this, &frmProtocolSearch::cmdHelp_Click);
    // The list's context menu exports it, or the values of its cycles, as CSV.
    QMenu* menu = new QMenu(t.lvw);
    menu->setObjectName(QLatin1String(group ? "mnuGroupExport" : "mnuExport"));
    QAction* list = menu->addAction(QString());
    list->setObjectName(QStringLiteral("mnuExportList"));
    connect(list, &QAction::triggered, this, [this, group] { exportList(group); });
    QAction* values = menu->addAction(QString());
    values->setObjectName(QStringLiteral("mnuExportValues"));
    connect(values, &QAction::triggered, this, [this, group] { exportValues(group); });
    if (!group) {
        // The listed cycles' stations and dates charted in the capability window.
        QAction* capability = menu->addAction(QString());
        capability->setObjectName(QStringLiteral("mnuCapability"));
        connect(capability, &QAction::triggered, this, &frmProtocolSearch::showCapability);
    }
    // Index 0 is the menu of the cycle list, 1 that of the group list. The actions are later found
    // by position: 0 the list, 1 the values, and 2 the capability window, which only the cycle
    // menu has. A new action in front of these would shift the texts and the enabling in
    // loadSearchTabTexts and exportMenu.
    m_exportMenus[group ? 1 : 0] = menu;
    t.lvw->setContextMenuPolicy(Qt::CustomContextMenu);
    QTreeView* view = t.lvw;
    // The menu is fetched through exportMenu at each request, because that call sets which actions
    // are enabled at that moment. The position is relative to the viewport and is turned into a
    // screen position.
    connect(view, &QWidget::customContextMenuRequested, this, [this, group, view](const QPoint& at) {
        exportMenu(group)->popup(view->viewport()->mapToGlobal(at));
    });
    QPushButton* search = t.cmdSearch;
    // Enter clicks the button and does not call the search directly. A disabled button ignores
    // click(), so Enter does nothing while runSearch has it switched off.
    for (QLineEdit* field : fields)
        connect(field, &QLineEdit::returnPressed, this, [search] { search->click(); });
}

void frmProtocolSearch::buildTab0(QWidget* p)
{
    buildCriteria(p, {{labComponent, txtComponent, "labComponent", "txtComponent"},
                      {labCharge, txtCharge, "labCharge", "txtCharge"},
                      {labSerialNo, txtSerialNo, "labSerialNo", "txtSerialNo"},
                      {labProgramNo, txtProgramNo, "labProgramNo", "txtProgramNo"},
                      {labProgramName, txtProgramName, "labProgramName", "txtProgramName"}});
    buildDatesAndResult(p, false);
    // The station: by name or by serial number, chosen by the list's top row.
    lstStationType = Make<QListWidget>(p, "lstStationType");
    lstStationType->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    lstStationType->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // No row can be selected: what counts is the row scrolled to the top, and a selection would
    // suggest a second, different choice.
    lstStationType->setSelectionMode(QAbstractItemView::NoSelection);
    lstStationType->setFrameShape(QFrame::NoFrame);
    lstStationType->setBackgroundRole(QPalette::Button);
    lstStationType->viewport()->setBackgroundRole(QPalette::Button);
    lstStationType->viewport()->setAutoFillBackground(true);
    place(lstStationType, 5940, 960, 2820, 225);
    txtStation = Make<QLineEdit>(p, "txtStation");
    txtStation->setText(QStringLiteral("*"));
    place(txtStation, 6960, 1260, 1815, 285);
    buildSearchAndList(p, false, {txtComponent, txtCharge, txtSerialNo, txtProgramNo, txtProgramName, txtStation});
}

void frmProtocolSearch::buildTab1(QWidget* p)
{
    buildCriteria(p, {{labGroupComponent, txtGroupComponent, "labGroupComponent", "txtGroupComponent"},
                      {labGroupCharge, txtGroupCharge, "labGroupCharge", "txtGroupCharge"},
                      {labGroupSerialNo, txtGroupSerialNo, "labGroupSerialNo", "txtGroupSerialNo"}});
    buildDatesAndResult(p, true);
    buildSearchAndList(p, true, {txtGroupComponent, txtGroupCharge, txtGroupSerialNo});
}

void frmProtocolSearch::buildTab2(QWidget* p)
{
    labManualDirectory = Make<QLabel>(p, "labManualDirectory");
    place(labManualDirectory, 240, 600, 1455, 255);
    txtPath = Make<QLineEdit>(p, "txtPath");
    place(txtPath, 1440, 600, 6735, 285);
    cmdTormelleDataDirManual = makeButton(p, "cmdTormelleDataDirManual", 8340, 600, 435, 315, QStyle::SP_DirHomeIcon);
    drvDriveManual = Make<QComboBox>(p, "drvDriveManual");
    place(drvDriveManual, 120, 1020, 4095, 315);
    dirManual = Make<FolderListBox>(p, "dirManual");
    place(dirManual, 120, 1380, 4095, 4140);
    lvwFileManual = MakeProtocolListView(p, "lvwFileManual", m_manual);
    place(lvwFileManual, 4260, 1020, 4575, 4515);
    tglProtocolTyp = Make<QPushButton>(p, "tglProtocolTyp");
    tglProtocolTyp->setCheckable(true);
    place(tglProtocolTyp, 120, 5580, 2175, 375);
    chkOpenAllManualProtocols = Make<QCheckBox>(p, "chkOpenAllManualProtocols");
    chkOpenAllManualProtocols->setTristate(true);
    place(chkOpenAllManualProtocols, 3000, 5700, 2235, 255);
    cmdManualOpen = Make<QPushButton>(p, "cmdManualOpen");
    cmdManualOpen->setEnabled(false);
    place(cmdManualOpen, 5400, 5580, 1455, 375);
    cmdQuitManual = makeButton(p, "cmdQuitManual", 6960, 5580, 1455, 375);
    cmdHelpManual = makeButton(p, "cmdHelpManual", 8520, 5580, 375, 375, QStyle::SP_DialogHelpButton);

    // Filled once when the window is built, so a volume mounted later does not appear in an open
    // window.
    for (const QString& root : DriveRoots())
        drvDriveManual->addItem(root);

    connect(cmdTormelleDataDirManual, &QPushButton::clicked, this, &frmProtocolSearch::cmdTormelleDataDir_Click);
    // Follows the user's choice alone, so setDriveFor may move the box to another drive without
    // starting a new listing.
    connect(drvDriveManual, &QComboBox::activated, this, &frmProtocolSearch::drvDriveManual_Change);
    connect(dirManual, &FolderListBox::pathChanged, this, &frmProtocolSearch::dirManual_Change);
    connect(tglProtocolTyp, &QPushButton::clicked, this, &frmProtocolSearch::tglProtocolTyp_Click);
    connect(cmdManualOpen, &QPushButton::clicked, this, &frmProtocolSearch::cmdManualOpen_Click);
    connect(cmdQuitManual, &QPushButton::clicked, this, &frmProtocolSearch::cmdCancel_Click);
    connect(cmdHelpManual, &QPushButton::clicked, this, &frmProtocolSearch::cmdHelp_Click);
    connect(txtPath, &QLineEdit::returnPressed, this, [this] { txtPath_Enter(); });
    // Qt sends editingFinished for Enter as well as for leaving the field. After Enter the field
    // still has the focus, so the test leaves that case to txtPath_Enter and the folder is not
    // listed twice.
    connect(txtPath, &QLineEdit::editingFinished, this, [this] {
        if (!txtPath->hasFocus())
            txtPath_LostFocus();
    });
}

QStringList frmProtocolSearch::DriveRoots()
{
    QStringList roots;
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
        // A drive without a medium is known to the system but not ready, and is left out.
        if (!v.isValid() || !v.isReady())
            continue;
        const QString root = QDir::toNativeSeparators(v.rootPath());
        if (!roots.contains(root))
            roots << root;
    }
    std::sort(roots.begin(), roots.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return roots;
}

void frmProtocolSearch::setDriveFor(const QString& folder)
{
    // Made absolute and native first, so that it can be compared with the roots in the list, which
    // are native texts too.
    const QString f = QDir::toNativeSeparators(QDir(QDir::fromNativeSeparators(folder)).absolutePath());
    int best = -1;
    qsizetype bestLength = -1;
    // The longest root that contains the folder wins. With the roots "/" and "/mnt/data", the
    // folder /mnt/data/x fits both, with lengths 1 and 9, and the second is chosen. Without the
    // length test the order of the list would decide.
    for (int i = 0; i < drvDriveManual->count(); ++i) {
        QString root = drvDriveManual->itemText(i);
        // Comparing with the separator at the end keeps /mnt/database from counting as a folder of
        // /mnt/data. The root itself, written without that separator, is let in by the two other
        // conditions.
        const QString withSep = EndsWithSeparator(root) ? root : root + Sep();
        const Qt::CaseSensitivity cs = PlatformPathsIgnoreCase() ? Qt::CaseInsensitive : Qt::CaseSensitive;
        if ((f.startsWith(withSep, cs) || f.compare(root, cs) == 0 || f + Sep() == withSep) && root.size() > bestLength) {
            best = i;
            bestLength = root.size();
        }
    }
    // If no root fits, the box keeps the choice it had.
    if (best >= 0) {
        const QSignalBlocker block(drvDriveManual);
        drvDriveManual->setCurrentIndex(best);
    }
}

// ---------------------------------------------------------------------------------------------
// Load, texts, layout, closing

void frmProtocolSearch::showStoreDays()
{
    ResultStore& store = ResultStore::instance();
    // The progress concerns this window only if the store is on, answers searches and has the
    // current search folder as its data folder. In every other case a default Progress is used,
    // which leads to the panel being hidden.
    ResultStoreBuild* build = store.isOn() && store.answersSearches() && store.isDataFolder(strSearchPath)
                                  ? store.build()
                                  : nullptr;
    const ResultStoreBuild::Progress p = build ? build->progress() : ResultStoreBuild::Progress();
    // In the panel of the folder while it shows (the folder is the store's data folder then).
    if (!p.running || p.walkedDays <= 0) {
        sbPanel3->setVisible(false);
        sbPanel2->setVisible(true);
        return;
    }
    // A day is one number with year, month and day in its digits: 20240315 gives 20240315 / 10000
    // = 2024, 202403 % 100 = 3 and 20240315 % 100 = 15.
    const auto date = [](int32_t day) { return ShortDateText(QDate(day / 10000, day / 100 % 100, day % 100)); };
    sbPanel3->setText(TextWith(kTextStoreDays, QString::number(p.walkedDays), date(p.walkedFrom), date(p.walkedTo)));
    sbPanel3->setToolTip(fkt_SystemGetText(kTextStoreDaysTip));
    sbPanel2->setVisible(false);
    sbPanel3->setVisible(true);
}

void frmProtocolSearch::formLoad()
{
    // Events are let through further down, before the window is fully loaded. While this is set,
    // runExclusive queues an action instead of starting it beside the load.
    m_busy = true;
    TrapErrorsVoid("frmProtocolSearch - Form_Load", [this] {
        SSTab1->setCurrentIndex(0);
        subProtocolSearchLoadAllFormResStrings();
        strSearchPath = fkt_FileGetAbsPath(appSettings().strDataDir);
        // If the data folder of the settings is missing, the program folder takes its place, so
        // that the first listing has a folder that can be shown.
        if (fkt_FileFolderExists(strSearchPath) == 0)
            strSearchPath = appPaths().strProgramDir;
        // Raises an error for a number outside the list, where setCurrentIndex itself would
        // silently leave the box without a choice. The value -1 passes, as it is the index a box
        // without a choice reports when formUnload saves it.
        const auto setIndex = [](QComboBox* list, int index) {
            if (index < -1 || index >= list->count())
                RaiseRuntimeError(kErrInvalidPropertyValue);
            list->setCurrentIndex(index);
        };
        // The texts have to be loaded before this, because the check compares with the number of
        // entries. The default 8 is the last of the nine date choices, which run from 0 to 8.
        setIndex(cboDate, StoredNumber(kValueDateIndex, "8"));
        cboDate_Click();
        setIndex(cboGroupDate, StoredNumber(kValueGroupDateIndex, "8"));
        cboGroupDate_Click();
        const int top = StoredNumber(kValueStationType, "0");
        // The same check for the station list, whose choice is a top row and has no -1.
        if (top < 0 || top >= lstStationType->count())
            RaiseRuntimeError(kErrInvalidPropertyValue);
        lstStationType->verticalScrollBar()->setValue(top);
        lstStationType->scrollToItem(lstStationType->item(top), QAbstractItemView::PositionAtTop);
        chkOpenAllProtocols->setCheckState(CheckStateOf(StoredNumber(kValueOpenAll, "1")));
        chkOpenAllGroupProtocols->setCheckState(CheckStateOf(StoredNumber(kValueGroupOpenAll, "1")));
        chkOpenAllManualProtocols->setCheckState(CheckStateOf(StoredNumber(kValueManualOpenAll, "1")));
        // The result choice is not among the stored values: each new window starts with both
        // results.
        cboResult->setCurrentIndex(kResultBoth);
        cboGroupResult->setCurrentIndex(kResultBoth);
        showPathPanel();
        sbPanel1->setText(fkt_SystemGetText(kTextNotSearched));
        dirManual->setPath(strSearchPath);
        subProtocolSearchShowFolder(strSearchPath);
        m_owner.enter(this, kFormId);
        ProcessPendingEvents();
        // The columns are put to width 0 only after the pending events have run, for both tabs.
        hideSearchColumns(false);
        hideSearchColumns(true);
        subProtocolSearchUpdateTabState();
        intListsReady = -1;
    });
    m_busy = false;
}

// Sets every text of the window in the current language and then fits the layout to them. Texts
// come first, then the label sizes, then arrangeCriteria, because the places of the controls
// depend on the widths of the texts.
void frmProtocolSearch::subProtocolSearchLoadAllFormResStrings()
{
    fkt_FileSetCustomIcon(this);
    const auto t = [](int n) { return fkt_SystemGetText(n); };
    setWindowTitle(t(kTextCaption));
    // The order is fixed: runSearch hands the index of the chosen entry to the search as the
    // result choice.
    const QStringList results = {t(9511), t(9512), t(9513)};
    QStringList dates;
    // Nine texts, 9514 to 9522. Their order counts as well, since the index goes to
    // ProtocolSearchDatePreset.
    for (int n = 9514; n <= 9522; ++n)
        dates << t(n);

    SSTab1->setTabText(0, t(9501));
    labComponent->setText(t(5107));
    labCharge->setText(t(5108));
    labSerialNo->setText(t(5109));
    labProgramNo->setText(t(5119));
    labProgramName->setText(t(5118));
    loadSearchTabTexts(false, results, dates);
    lstStationType->clear();
    // The index of each entry is the station kind that runSearch passes on, so the order must not
    // change.
    lstStationType->addItems({t(9507), FormatInsertParam(t(2806), appPaths().strDeviceKind) + QLatin1Char(':'), t(2808)});

    SSTab1->setTabText(1, t(9502));
    labGroupComponent->setText(t(5107));
    labGroupCharge->setText(t(5108));
    labGroupSerialNo->setText(t(5109));
    loadSearchTabTexts(true, results, dates);
    // Each shown column at least as wide as its caption in this language (the hidden ones keep 0).
    for (QTreeView* list : {lvwProtocols, lvwGroupProtocols}) {
        QHeaderView* header = list->header();
        // The test on the width picks out the hidden columns without a list of their numbers: a
        // column at 0 stays at 0.
        for (int c = 0; c < header->count(); ++c)
            if (header->sectionSize(c) > 0)
                header->resizeSection(c, std::max(header->sectionSize(c), header->sectionSizeHint(c)));
    }

    SSTab1->setTabText(2, t(9503));
    m_manual->setHeaders(ProtocolSearchManualHeaders());
    cmdManualOpen->setText(t(9524));
    cmdQuitManual->setText(t(9525));
    chkOpenAllManualProtocols->setText(t(9526));
    tglProtocolTyp->setText(t(kTextSingleFiles));
    labManualDirectory->setText(t(9537));

    for (QPushButton* b : {cmdTormelleDataDir, cmdTormelleDataDirManual, cmdTormelleDataDirGroup})
        b->setToolTip(t(9536));
    // The criteria labels size themselves to their texts.
    // The lines, where the store holds many.
    const bool lines = SearchesLines();
    for (QLabel* l : {labLine, labGroupLine}) {
        l->setText(t(kTextLine) + QLatin1Char(':'));
        l->setVisible(lines);
    }
    // The lists are filled even where they stay hidden. The visibility has to be set before
    // arrangeCriteria, which leaves hidden line lists out of the widths.
    for (QComboBox* list : {cboLine, cboGroupLine}) {
        fillLines(list);
        list->setVisible(lines);
    }
    // The labels still have the provisional width from makeLabel. Fitting them now keeps a long
    // caption from being cut off.
    for (QLabel* l : {labComponent, labCharge, labSerialNo, labProgramNo, labProgramName, labDate, labDateFrom, labDateTo,
                      labResult, labGroupComponent, labGroupCharge, labGroupSerialNo, labGroupDate, labGroupDateFrom,
                      labGroupDateTo, labGroupResult, labLine, labGroupLine})
        l->adjustSize();
    arrangeCriteria();
    sub_FormatFitCaptions(this);
}

void frmProtocolSearch::loadSearchTabTexts(bool group, const QStringList& results, const QStringList& dates)
{
    const auto t = [](int n) { return fkt_SystemGetText(n); };
    const SearchTab tab = searchTab(group);
    tab.labDate->setText(t(9504));
    tab.labDateFrom->setText(t(9505));
    tab.labDateTo->setText(t(9506));
    tab.labResult->setText(t(5105));
    // Emptying the boxes also drops their choice, so formLoad sets the indexes after the texts are
    // loaded.
    tab.cboResult->clear();
    tab.cboResult->addItems(results);
    tab.cboDate->clear();
    tab.cboDate->addItems(dates);
    tab.cmdSearch->setText(t(9510));
    tab.cmdChangeDir->setText(t(9523));
    tab.cmdOpen->setText(t(9524));
    tab.cmdCancel->setText(t(9525));
    tab.chkOpenAll->setText(t(9526));
    const QList<QAction*> exports = m_exportMenus[group ? 1 : 0]->actions();
    exports[0]->setText(t(9280));
    exports[1]->setText(t(9281));
    // Only the cycle menu has a third action; index 2 would be out of range in the group menu.
    if (exports.size() > 2)
        exports[2]->setText(t(9300));
    // The line header is added at the end, so the positions of the other columns are the same with
    // and without it.
    QStringList headers = group ? ProtocolSearchGroupHeaders() : ProtocolSearchSingleHeaders();
    if (SearchesLines())
        headers << ProtocolSearchLineHeader();
    tab.rows->setHeaders(headers);
}

namespace {

/// This line's name in the store (the computer's name unless the settings name it).
QString OwnLine()
{
    const QString line = ResultStore::instance().config().line.trimmed();
    return line.isEmpty() ? QSysInfo::machineHostName() : line;
}

}  // namespace

bool frmProtocolSearch::SearchesLines()
{
    // Both conditions are needed: the store has to be on, and its engine has to be Postgres.
    // Otherwise the line lists stay hidden, the lists get no line column, and reachableRows passes
    // every row.
    const ResultStore& store = ResultStore::instance();
    return store.isOn() && store.config().engine == StoreEngineKind::Postgres;
}

void frmProtocolSearch::fillLines(QComboBox* list)
{
    // Keeps a choice other than the first entry over the refilling. The first is the translated
    // text for all lines, which must be taken anew in the current language.
    const QString chosen = list->count() > 0 && list->currentIndex() != 0 ? list->currentText() : QString();
    list->clear();
    list->addItem(fkt_SystemGetText(kTextAllLines));
    list->addItem(OwnLine());
    for (const auto& [line, folder] : appSettings().arrResultStoreLineFolders) {
        Q_UNUSED(folder);
        // A line named in the settings that is this line itself, or is in the list already, is not
        // entered twice. Upper and lower case count as different names here.
        if (list->findText(line, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
            list->addItem(line);
    }
    list->setCurrentIndex(0);
    if (!chosen.isEmpty())
        list->setEditText(chosen);
}

// Turns the box into the search's line criterion. It goes by the text and not by the index,
// because the box can be typed into. An empty box, the first entry and "*" all give "*", for every
// line; anything else is passed on trimmed.
QString frmProtocolSearch::ChosenLines(const QComboBox* list)
{
    const QString text = list->currentText().trimmed();
    if (text.isEmpty() || text == list->itemText(0) || text == QLatin1String("*"))
        return QStringLiteral("*");
    return text;
}

// Sorts out the rows whose file this computer cannot open, so the viewers are not given paths that
// fail. The rows keep their order, and the result may be empty, which the callers take as nothing
// to open. pathOf gives the full path of a row, since the two lists keep the parts in different
// columns.
QList<int> frmProtocolSearch::reachableRows(const QList<int>& rows, ProtocolRowModel* source, int lineColumn,
                                            const std::function<QString(int row)>& pathOf)
{
    if (!SearchesLines())
        return rows;
    const QString own = OwnLine();
    QList<int> reachable;
    QStringList unreachable;
    for (int row : rows) {
        const QString line = source->text(row, lineColumn);
        // This line's own rows, and rows without a line name, pass without a look at the file.
        if (line.isEmpty() || line == own) {
            reachable << row;
            continue;
        }
        // Another line's file, through the folder by which this computer reaches that line's data.
        const QString path = pathOf(row);
        QString why;
        // The missing folder is tested first, because it explains the failure better than the file
        // error that would follow from it.
        if (ProtocolSearchLineFolder(line).isEmpty())
            why = fkt_SystemGetText(kTextNoLineFolder);
        else if (const FileOpenProblem problem = PlatformFileProblem(path); problem != FileOpenProblem::None)
            why = fkt_FileOpenProblemText(problem);
        if (why.isEmpty())
            reachable << row;
        else
            unreachable << TextWith(kTextUnreachable, QDir::toNativeSeparators(path), line, why);
    }
    // All refused files go into one message, one per line, instead of a box for each.
    if (!unreachable.isEmpty())
        uiServices().msgBox(unreachable.join(QLatin1Char('\n')), vbExclamation, fkt_SystemGetText(kTextCaption));
    return reachable;
}

// Width 0 takes the place of hiding: the load of the texts recognises these columns by it.
// searchEnded calls this again after each search, once the columns have been sized.
void frmProtocolSearch::hideSearchColumns(bool group)
{
    QHeaderView* header = searchTab(group).lvw->header();
    for (int column : searchTabDesign(group).hiddenColumns)
        header->resizeSection(column, 0);
}

void frmProtocolSearch::arrangeCriteria()
{
    // The criteria stand in three columns of caption and box. Each box column starts after the
    // longest caption before it, each caption column after the boxes before it, and each list box is
    // as wide as its longest choice: the places of the design where the texts fit, further right
    // where a language needs it.
    const auto twips = [](int pixels) { return PixelsToTwips(pixels); };
    // The widest of the captions in twips, from the size their text needs and not the size they
    // have at the moment.
    const auto widest = [&](std::initializer_list<QWidget*> captions) {
        double w = 0;
        for (QWidget* c : captions)
            w = std::max(w, twips(c->sizeHint().width()));
        return w;
    };
    // The 1815 twips are the width of the boxes in the design and serve as the least width, so
    // short texts do not make a box narrower than planned.
    const auto listWidth = [&](QComboBox* list) {
        if (!list->isEditable())
            return std::max(1815.0, twips(CaptionRoom(list).width()));
        // A list one may also type into (the lines): as wide as its widest choice with its button.
        int widest = 0;
        for (int i = 0; i < list->count(); ++i)
            widest = std::max(widest, list->fontMetrics().horizontalAdvance(list->itemText(i)));
        QStyleOptionComboBox option;
        option.initFrom(list);
        option.editable = true;
        // The style adds its frame and the drop-down button to the text size, so the result fits
        // the look of the running system. Another 8 pixels go to the text itself.
        const QSize room = list->style()->sizeFromContents(QStyle::CT_ComboBox, &option,
                                                           QSize(widest + 8, list->fontMetrics().height()), list);
        return std::max(1815.0, twips(room.width()));
    };
    // Moves and widens sideways only; top and height stay as the build functions placed them.
    const auto moveTo = [](QWidget* c, double left, double width) {
        c->setGeometry(TwipsToPixels(left), c->y(), TwipsToPixels(width), c->height());
    };
    struct Tab {
        std::initializer_list<QWidget*> captionsA, boxesA, captionsB, boxesB;
        std::initializer_list<QComboBox*> listsB;  ///< the column is as wide as the widest of these
        QWidget* captionC;
        QComboBox* listC;
        std::initializer_list<std::pair<QWidget*, double>> besideC;  ///< under the caption C: design left
        std::initializer_list<QWidget*> underC;                       ///< under the list C, at its left
        double designCaptionC;
        QComboBox* lineC;  ///< the line list under the list C (as wide as its choices), or null
    };
    const Tab tabs[] = {
        {{labComponent, labCharge, labSerialNo, labProgramNo, labProgramName},
         {txtComponent, txtCharge, txtSerialNo, txtProgramNo, txtProgramName},
         {labDate, labDateFrom, labDateTo, labLine},
         {cboDate, dtpDateFrom, dtpDateTo, cboLine},
         {cboDate, cboLine},
         labResult,
         cboResult,
         {{lstStationType, 5940}, {cmdTormelleDataDir, 5940}},
         {txtStation, cmdProtocolSearch},
         5940,
         nullptr},
        {{labGroupComponent, labGroupCharge, labGroupSerialNo},
         {txtGroupComponent, txtGroupCharge, txtGroupSerialNo},
         {labGroupDate, labGroupDateFrom, labGroupDateTo},
         {cboGroupDate, dtpGroupDateFrom, dtpGroupDateTo},
         {cboGroupDate},
         labGroupResult,
         cboGroupResult,
         {{cmdTormelleDataDirGroup, 6060}, {labGroupLine, 6120}},
         {cmdGroupProtocolSearch},
         6120,
         cboGroupLine},
    };
    // Collects the right edge of the wider of the two tabs, from which the resize takes the least
    // width of the window. It starts at 0 each time so that shorter texts can lower it again.
    m_criteriaRight = 0;
    for (const Tab& t : tabs) {
        constexpr double kGap = 60;  // between a caption and its box: a blank
        // With captions up to 900 twips wide, 240 + 900 + 60 = 1200 stays below 1320 and the
        // design holds. With 1300 the boxes start at 1600, and the next caption column moves along
        // to 1600 + 1815 + 195 = 3610.
        const double boxA = std::max(1320.0, 240 + widest(t.captionsA) + kGap);
        for (QWidget* c : t.boxesA)
            moveTo(c, boxA, 1815);
        const double captionB = boxA + 1815 + 195;
        for (QWidget* c : t.captionsB)
            c->move(TwipsToPixels(captionB), c->y());
        const double boxB = std::max(captionB + 600, captionB + widest(t.captionsB) + kGap);
        double widthB = 0;
        // Asks isHidden and not isVisible: before the window is shown, and on a tab that is not in
        // front, no control is visible, though it belongs to the layout.
        for (QComboBox* list : t.listsB)
            if (!list->isHidden())
                widthB = std::max(widthB, listWidth(list));
        for (QWidget* c : t.boxesB)
            moveTo(c, boxB, widthB);
        // The third column starts at its place in the design unless the boxes before it reach
        // further; then it follows 135 twips behind them.
        const double captionC = std::max(t.designCaptionC, boxB + widthB + 135);
        // Everything in the third column moves by the same amount. If its caption goes from 5940
        // to 6200, the shift is 260: the data folder button moves from 5940 to 6200 too, and the
        // list starts at 6960 + 260 = 7220 or further right for a long caption.
        const double shiftC = captionC - t.designCaptionC;
        t.captionC->move(TwipsToPixels(captionC), t.captionC->y());
        for (const auto& [c, designLeft] : t.besideC)
            c->move(TwipsToPixels(designLeft + shiftC), c->y());
        const double boxC = std::max(6960 + shiftC, captionC + widest({t.captionC}) + kGap);
        const double widthC = listWidth(t.listC);
        moveTo(t.listC, boxC, widthC);
        for (QWidget* c : t.underC)
            moveTo(c, boxC, std::max(1815.0, widthC));
        m_criteriaRight = std::max(m_criteriaRight, boxC + widthC);
        // The line list may be wider than the result list above it, so it gets a width of its own
        // and can push the right edge out. A hidden one must not widen the window.
        if (t.lineC && !t.lineC->isHidden()) {
            const double widthLine = listWidth(t.lineC);
            moveTo(t.lineC, boxC, widthLine);
            m_criteriaRight = std::max(m_criteriaRight, boxC + widthLine);
        }
    }
}

void frmProtocolSearch::showPathPanel()
{
    sbPanel2->setText(fkt_SystemGetText(kTextPath) + QLatin1Char(' ') + fkt_FileCompactPath(strSearchPath, kPathShownChars));
}

void frmProtocolSearch::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    subProtocolSearchFormResize();
}

// Lays the window out from its outer size in twips. First it works out the least size the texts
// allow and has it enforced; only if the window is large enough are the lists stretched and the
// buttons set at fixed distances from the right and lower edges.
void frmProtocolSearch::subProtocolSearchFormResize()
{
    TrapErrorsVoid("frmProtocolSearch - Form_Resize", [this] {
        ProcessPendingEvents();
        const QRect frame = frameGeometry();
        const int32_t W = static_cast<int32_t>(std::lround(PixelsToTwips(frame.width())));
        const int32_t H = static_cast<int32_t>(std::lround(PixelsToTwips(frame.height())));
        // Kept to tell below whether the check of the least size has changed the window.
        const QSize before = size();
        // The buttons at the right keep clear of the row's captions at the left, however long a
        // language makes them: the least width grows with those.
        double leftRow = 0;
        for (QWidget* c : std::initializer_list<QWidget*>{chkOpenAllProtocols, chkOpenAllGroupProtocols,
                                                         chkOpenAllManualProtocols, cmdChangeDir, cmdChangeDirGroup,
                                                         tglProtocolTyp}) {
            // As designed, or as wide as its caption needs.
            c->resize(std::max(c->width(), CaptionRoom(c).width()), c->height());
            leftRow = std::max(leftRow, PixelsToTwips(c->geometry().right() + 1));
        }
        // So does the row of tabs, which shows its three captions whole.
        const double tabs = PixelsToTwips(SSTab1->tabBar()->sizeHint().width() + frame.width() - width()) + 105 + 30;
        // The open button stands 3720 twips from the right edge, so the row at the left has to end
        // 60 before that. A check box from 3000 to 5235 needs 5235 + 60 + 3720 = 9015 twips. The
        // widest of the four demands decides.
        const auto minWidth = std::max({kMinWidth, static_cast<int32_t>(std::ceil(leftRow + 60 + 3720)),
                                        static_cast<int32_t>(std::ceil(m_criteriaRight + 345)),
                                        static_cast<int32_t>(std::ceil(tabs))});
        // An answer other than 1 ends this pass without placing anything, since the sizes measured
        // above may no longer be true. The layout is then done by a later pass.
        if (fkt_SystemCheckFormMinSize(this, minWidth, kMinHeight, W, H) != 1) {
            // A window enlarged inside its own resize event may get no second one.
            if (size() != before)
                QMetaObject::invokeMethod(this, &frmProtocolSearch::subProtocolSearchFormResize, Qt::QueuedConnection);
            return;
        }
        const double w = W;
        const double h = H;
        // The width beyond the least one is shared equally by the two lists of the manual tab.
        // With 1000 twips more, wd is 500: the folder list becomes 4595 wide, and the file list
        // starts at 4760 and is 5075 wide.
        const double wd = (w - kMinWidth) / 2;
        // Reads a control's place in the terms place() expects, with the tab bar's height added.
        // Without it, each resize would move the controls up by that height.
        const auto geo = [this](QWidget* c) {
            QRect r = c->geometry();
            return QRectF(PixelsToTwips(r.left()), PixelsToTwips(r.top()) + m_pageTopTwips, PixelsToTwips(r.width()),
                          PixelsToTwips(r.height()));
        };
        SetTwipsGeometry(SSTab1, 0, 60, w - 105, h - 885);
        ProcessPendingEvents();
        QRectF r = geo(dirManual);
        place(dirManual, r.left(), r.top(), wd + 4095, h - 2820);
        r = geo(lvwFileManual);
        place(lvwFileManual, wd + 4260, r.top(), wd + 4575, h - 2445);
        r = geo(lvwProtocols);
        place(lvwProtocols, r.left(), r.top(), w - 345, h - 3705);
        r = geo(lvwGroupProtocols);
        place(lvwGroupProtocols, r.left(), r.top(), w - 345, h - 2985);
        SetTwipsGeometry(sbStatusBar, 0, h - 840, w - 105, 315);
        for (QWidget* c : std::initializer_list<QWidget*>{chkOpenAllProtocols, chkOpenAllGroupProtocols,
                                                         chkOpenAllManualProtocols}) {
            r = geo(c);
            place(c, r.left(), h - 1260, r.width(), r.height());
        }
        for (QWidget* c : std::initializer_list<QWidget*>{cmdChangeDir, cmdChangeDirGroup, tglProtocolTyp}) {
            r = geo(c);
            place(c, r.left(), h - 1380, r.width(), r.height());
        }
        // The three tabs have the same buttons at the same places, so each call moves one kind on
        // all tabs. The sizes stay; only left and top are set.
        const auto row = [&](std::initializer_list<QWidget*> controls, double left) {
            for (QWidget* c : controls) {
                r = geo(c);
                place(c, left, h - 1380, r.width(), r.height());
            }
        };
        row({cmdOpen, cmdGroupOpen, cmdManualOpen}, w - 3720);
        row({cmdCancel, cmdGroupCancel, cmdQuitManual}, w - 2160);
        row({cmdHelp, cmdHelpGroup, cmdHelpManual}, w - 600);
    });
}

// Decides step by step whether the window may close now. A running print job puts the close off by
// a timer, a running walk is told to stop and closes the window later through runExclusive, and
// only with neither is the state saved and the event accepted.
void frmProtocolSearch::closeEvent(QCloseEvent* event)
{
    // Every close but the one the window's own buttons start is the user's (close box, system menu,
    // the system's close key); the main window closing its windows is answered alike, which is
    // harmless there.
    m_spontaneousClose = m_spontaneousClose || !m_closingByProgram;
    if (reportEngine().jobRunning()) {
        // A print job of a viewer this window opened runs in the viewer's handler, and the close
        // would take the viewer with it: the window closes once the job has ended.
        event->ignore();
        // One timer at a time, however often the user tries to close. When it fires, close() comes
        // through here again and waits once more if the job still runs.
        if (!m_closeAfterJob) {
            m_closeAfterJob = true;
            QTimer::singleShot(kCloseAfterJobMs, this, [this] {
                m_closeAfterJob = false;
                close();
            });
        }
        return;
    }
    // A search the store answers in the background ends at once; the window closes without waiting.
    endStoreSearch();
    if (m_busy) {
        // The walk stops first; the window closes once it has.
        m_closeRequested = true;
        // The sink's cancelled() looks for this -1. runExclusive closes the window when it finds
        // m_closeRequested after the walk.
        appState().intProgressCancel = -1;
        event->ignore();
        return;
    }
    // The window's own cancel button has told the main window already in cmdCancel_Click. For
    // every other close it is done here: in viewer mode the program closes, otherwise the controls
    // of the main window are enabled again. The flag is reset first, so a further close event does
    // not repeat this.
    if (m_spontaneousClose) {
        m_spontaneousClose = false;
        if (appState().bProtocolViewer)
            uiServices().mainClose();
        else
            uiServices().mainEnableControls(true);
    }
    formUnload();
    event->accept();
}

void frmProtocolSearch::formUnload()
{
    // Runs once: a second close event must not save the values again or give the owner's entry
    // back twice.
    if (m_unloaded)
        return;
    m_unloaded = true;
    stopExport();
    TrapErrorsVoid("frmProtocolSearch - Form_Unload", [this] {
        // The counterpart of the reading in formLoad, with the same value names. Folder, criteria
        // and result choice are not kept.
        sub_RegistrySaveSetting(QLatin1String(kValueDateIndex), QString::number(cboDate->currentIndex()));
        sub_RegistrySaveSetting(QLatin1String(kValueGroupDateIndex), QString::number(cboGroupDate->currentIndex()));
        sub_RegistrySaveSetting(QLatin1String(kValueStationType), QString::number(TopRow(lstStationType)));
        sub_RegistrySaveSetting(QLatin1String(kValueOpenAll), QString::number(CheckValueOf(chkOpenAllProtocols)));
        sub_RegistrySaveSetting(QLatin1String(kValueGroupOpenAll),
                                QString::number(CheckValueOf(chkOpenAllGroupProtocols)));
        sub_RegistrySaveSetting(QLatin1String(kValueManualOpenAll),
                                QString::number(CheckValueOf(chkOpenAllManualProtocols)));
    });
    m_owner.leave();
}

// Marks the close as the program's own, so that closeEvent does not tell the main window a second
// time. close() has run closeEvent by the time it returns, and Qt deletes a WA_DeleteOnClose
// window later from the event loop, so the flag can still be reset afterwards.
void frmProtocolSearch::closeByProgram()
{
    m_closingByProgram = true;
    close();
    m_closingByProgram = false;
}

void frmProtocolSearch::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // The cancel buttons of all three tabs lead to the same slot, so this one can stand for
        // them on every tab. While a viewer has the tabs disabled, the button is disabled with
        // them, and Escape does nothing.
        cmdGroupCancel->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Running one walk at a time

void frmProtocolSearch::runExclusive(const QString& handler, std::function<void()> action)
{
    const QString name = QStringLiteral("frmProtocolSearch - ") + handler;
    // A search the store answers in the background ends at once: the action (a new search too) takes
    // the window as that search left it.
    endStoreSearch();
    // A walk lets events through, so a second action can arrive in the middle of it. It is put at
    // the end of the queue with its own error trap and runs after the walk, because two of them
    // would fill the same lists at once.
    if (m_busy) {
        m_waiting.push_back([name, action] { TrapErrorsVoid(name, action); });
        return;
    }
    m_busy = true;
    TrapErrorsVoid(name, action);
    // Runs the queue in the order of arrival, including actions that are added while it runs. A
    // request to close ends it, and what is still waiting is dropped below.
    while (!m_waiting.empty() && !m_closeRequested) {
        // Taken out of the queue before it runs, because the action may itself add to m_waiting,
        // which can move the stored functions in memory.
        const std::function<void()> next = std::move(m_waiting.front());
        m_waiting.erase(m_waiting.begin());
        next();
    }
    m_waiting.clear();
    m_busy = false;
    if (m_closeRequested) {
        m_closeRequested = false;
        // Both flags are read and reset before the close is repeated, so that the second attempt
        // starts from a clean state. The kept value tells whether the cancel button or another
        // close has to be repeated.
        const bool button = m_cancelPressed;
        m_cancelPressed = false;
        // Queued, so the handler that called runExclusive has returned before the window goes.
        QMetaObject::invokeMethod(
            this,
            [this, button] {
                if (button)
                    cmdCancel_Click();
                else
                    close();
            },
            Qt::QueuedConnection);
    }
}

// ---------------------------------------------------------------------------------------------
// Date presets and searches

void frmProtocolSearch::applyDatePreset(QComboBox* list, CheckableDateEdit* from, CheckableDateEdit* to)
{
    // Both fields are made usable first, whatever the earlier choice left behind. If the chosen
    // entry names no range, the function below returns false and the dates that stand there remain
    // for the user to change.
    for (CheckableDateEdit* p : {from, to}) {
        p->setEnabled(true);
        p->setChecked(true);
    }
    QDate a, b;
    if (ProtocolSearchDatePreset(list->currentIndex(), ProtocolSearchToday(), &a, &b)) {
        from->setValue(a);
        to->setValue(b);
    }
}

void frmProtocolSearch::cboDate_Click()
{
    TrapErrorsVoid("frmProtocolSearch - cboDate_Click", [this] { applyDatePreset(cboDate, dtpDateFrom, dtpDateTo); });
}

void frmProtocolSearch::cboGroupDate_Click()
{
    TrapErrorsVoid("frmProtocolSearch - cboGroupDate_Click",
                   [this] { applyDatePreset(cboGroupDate, dtpGroupDateFrom, dtpGroupDateTo); });
}

void frmProtocolSearch::cmdProtocolSearch_Click()
{
    runExclusive(QStringLiteral("cmdProtocolSearch_Click"), [this] { runSearch(false); });
}

void frmProtocolSearch::cmdGroupProtocolSearch_Click()
{
    runExclusive(QStringLiteral("cmdGroupProtocolSearch_Click"), [this] { runSearch(true); });
}

// Reads the criteria of one tab, lets the store answer if it can, and walks the files otherwise.
// With walk set the store is not asked: storeSearchEnded uses that after the store has given up,
// so the search cannot go round in a circle.
void frmProtocolSearch::runSearch(bool group, bool walk)
{
    const SearchTab tab = searchTab(group);
    ProtocolRowModel* rows = tab.rows;
    QTreeView* list = tab.lvw;
    QPushButton* search = tab.cmdSearch;
    // The sorting is remembered and switched off for the time of the filling, so that new rows do
    // not have to be sorted in one by one. searchEnded restores it.
    m_searchSorting = {rows->sorted(), rows->sortColumn(), rows->sortOrder()};
    rows->setSorting(false, m_searchSorting.column, m_searchSorting.order);
    intListsReady = 0;
    search->setEnabled(false);

    // Stays 0 when an error ends the search inside the trap. searchEnded still runs then and gives
    // the button and the pointer back.
    int32_t n = 0;
    bool background = false;
    TrapErrorsVoid(group ? "frmProtocolSearch - cmdGroupProtocolSearch_Click" : "frmProtocolSearch - cmdProtocolSearch_Click",
                   [&] {
                       CheckableDateEdit* fromPicker = tab.dtpDateFrom;
                       CheckableDateEdit* toPicker = tab.dtpDateTo;
                       // A date field that is disabled or unchecked gives the open bound instead
                       // of its date. Month and day always have two digits: 5 March 2024 becomes
                       // "2024", "03", "05".
                       const auto parts = [](CheckableDateEdit* p, const QStringList& open) {
                           if (!p->isEnabled() || !p->isChecked())
                               return open;
                           const QDate d = p->date();
                           return QStringList{QString::number(d.year()), FormatZeroPadded(d.month(), 2),
                                              FormatZeroPadded(d.day(), 2)};
                       };
                       // The open bounds: 1 January 1990 when the start is unchecked, 1 January
                       // 2099 when the end is.
                       const QStringList from = parts(fromPicker, {"1990", "01", "01"});
                       const QStringList to = parts(toPicker, {"2099", "01", "01"});
                       const QString caption = fkt_SystemGetText(group ? kTextSearchingGroups : kTextSearchingCycles);
                       sbPanel1->setText(caption);
                       ProtocolStoreSearch::Form form;
                       form.group = group;
                       form.root = strSearchPath;
                       form.yearFrom = from[0];
                       form.monthFrom = from[1];
                       form.dayFrom = from[2];
                       form.yearTo = to[0];
                       form.monthTo = to[1];
                       form.dayTo = to[2];
                       if (SearchesLines()) {
                           form.lines = ChosenLines(group ? cboGroupLine : cboLine);
                           form.lineColumn = true;
                       }
                       if (group) {
                           form.component = txtGroupComponent->text();
                           form.charge = txtGroupCharge->text();
                           form.partSerialNo = txtGroupSerialNo->text();
                           form.resultChoice = static_cast<int16_t>(cboGroupResult->currentIndex());
                       } else {
                           form.component = txtComponent->text();
                           form.charge = txtCharge->text();
                           form.partSerialNo = txtSerialNo->text();
                           form.resultChoice = static_cast<int16_t>(cboResult->currentIndex());
                           form.programName = txtProgramName->text();
                           form.programNo = txtProgramNo->text();
                           form.station = txtStation->text();
                           // The row scrolled to the top of the station list says how the text in
                           // the station field is meant.
                           form.stationKind = static_cast<uint8_t>(TopRow(lstStationType));
                       }
                       // The store answers in the background where it can: its rows come in runs while
                       // the window's events go on, and the window waits for nothing.
                       if (!walk) {
                           // Has to come before the start, because the rows note their widths as
                           // they are added.
                           KeepWidestProtocolRows(list, rows);
                           if (ProtocolStoreSearch* answer = ProtocolStoreSearch::start(form, *rows)) {
                               // runExclusive returns right after this and m_busy falls, so the
                               // window stays usable. From now on m_storeSearch is the sign that a
                               // search runs, and isSearching() asks for it.
                               background = true;
                               m_storeSearch = answer;
                               // Unlike during a walk, the button may be pressed again:
                               // runExclusive then cancels this search before the next one starts.
                               search->setEnabled(true);
                               m_storeSearchSized = false;
                               sub_FormatProgressStart(this, group ? QString::fromLatin1(kGroupSearchCaption) : caption, 0);
                               if (frmProgress1* progress = ProgressWindow())
                                   connect(progress->cmdCancel, &QPushButton::clicked, answer, &ProtocolStoreSearch::cancel);
                               // The handler compares with m_storeSearch, since a signal of an
                               // earlier search may still arrive after a new one has taken its
                               // place. It must not write into the progress of the new one.
                               connect(answer, &ProtocolStoreSearch::listed, this, [this, list, rows, answer](int32_t hits) {
                                   if (m_storeSearch != answer)
                                       return;
                                   if (frmProgress1* progress = ProgressWindow()) {
                                       progress->labText->setText(
                                           FormatInsertParam(fkt_SystemGetText(kTextFoundOfPossible), QString::number(hits),
                                                             QString::number(answer->candidates())));
                                       // The maximum never falls below the hits, so the bar can
                                       // show them: 40 candidates and 55 hits give a maximum of
                                       // 55.
                                       progress->prbProgress->setMaximum(std::max<int32_t>(answer->candidates(), hits));
                                       progress->prbProgress->setValue(hits);
                                   }
                                   // The columns take the first rows' widths at once.
                                   if (!m_storeSearchSized) {
                                       m_storeSearchSized = true;
                                       SizeProtocolListColumns(list, rows);
                                   }
                               });
                               connect(answer, &ProtocolStoreSearch::ended, this,
                                       [this, group, answer](ProtocolStoreSearch::End end, int32_t hits) {
                                           if (m_storeSearch == answer)
                                               storeSearchEnded(group, static_cast<int>(end), hits);
                                       });
                               // Leaves the lambda, not the method. Because background is set, the
                               // method then skips searchEnded, which storeSearchEnded calls when
                               // the answer is whole.
                               return;
                           }
                       }
                       uiServices().setBusyCursor(true);
                       // Lives until the end of the lambda, so its destructor switches painting on
                       // again even if the walk ends with an error.
                       ProtocolSearchWindowSink sink(this, list);
                       sink.lines = form.lines;
                       sink.lineColumn = form.lineColumn;
                       if (group) {
                           n = fkt_FileGroupProtocolSearch(strSearchPath, from[0], from[1], from[2], to[0], to[1], to[2],
                                                           form.component, form.charge, form.partSerialNo,
                                                           form.resultChoice, *rows, sink);
                       } else {
                           n = fkt_FileProtocolSearch(strSearchPath, from[0], from[1], from[2], to[0], to[1], to[2],
                                                      form.component, form.charge, form.partSerialNo, form.resultChoice,
                                                      form.programName, form.programNo, form.station, form.stationKind,
                                                      *rows, sink);
                       }
                   });
    if (!background)
        searchEnded(group, n);
}

void frmProtocolSearch::storeSearchEnded(bool group, int end, int32_t hits)
{
    // Cleared before anything else, so that the window no longer counts as searching and
    // runExclusive below finds no search to cancel.
    m_storeSearch = nullptr;
    sub_FormatProgressClose(this);
    // A press on cancel during the store's answer must not carry over to the next walk.
    appState().intProgressCancel = 0;
    if (static_cast<ProtocolStoreSearch::End>(end) == ProtocolStoreSearch::End::Walk) {
        // The store cannot answer the search whole: the files are walked, as ever.
        runExclusive(group ? QStringLiteral("cmdGroupProtocolSearch_Click") : QStringLiteral("cmdProtocolSearch_Click"),
                     [this, group] { runSearch(group, true); });
        return;
    }
    const SearchTab tab = searchTab(group);
    // The columns were sized after the first rows only; now all rows are there. A walk does this
    // through its sink, so it is not part of searchEnded.
    SizeProtocolListColumns(tab.lvw, tab.rows);
    searchEnded(group, hits);
}

void frmProtocolSearch::endStoreSearch()
{
    // Without a running search the pointer is null and nothing happens, so the callers need not
    // ask first.
    if (ProtocolStoreSearch* running = m_storeSearch.data())
        running->cancel();
}

bool frmProtocolSearch::isSearching() const { return !m_storeSearch.isNull(); }

// The common end of both kinds of search; n is the number of hits, and 0 also stands for a search
// that failed. It gives back what runSearch took away: the pointer, the search button, the sorting
// and the clicks on the headers.
void frmProtocolSearch::searchEnded(bool group, int32_t n)
{
    const SearchTab tab = searchTab(group);
    ProtocolRowModel* rows = tab.rows;
    QPushButton* search = tab.cmdSearch;
    QPushButton* open = tab.cmdOpen;
    uiServices().setBusyCursor(false);
    open->setEnabled(n >= 1);
    sbPanel1->setText(FormatInsertParam(fkt_SystemGetText(group ? kTextGroupsFound : kTextCyclesFound), QString::number(n)));
    search->setEnabled(true);
    // Sorts the finished list the way the user had it before the search. It comes before the lists
    // are marked as ready, so no click on a header can come between.
    rows->setSorting(m_searchSorting.sorted, m_searchSorting.column, m_searchSorting.order);
    intListsReady = -1;
    if (n > 0)
        open->setFocus();
    hideSearchColumns(group);
    if (group)
        subProtocolSearchUpdateTabState();
    // A search without hits leaves the wish for an export standing, so the next search that finds
    // something still brings the save dialog.
    if (m_listExportPending && n > 0) {
        m_listExportPending = false;
        // Once the search has ended whole: its save dialog does not wait inside the search's end.
        QTimer::singleShot(0, this, [this, group] { exportList(group); });
    }
}

// ---------------------------------------------------------------------------------------------
// Opening, folders, cancel, help

void frmProtocolSearch::cmdOpen_Click()
{
    runExclusive(QStringLiteral("cmdOpen_Click"),
                 [this] { TrapErrorsVoid("frmProtocolSearch - cmdOpen_Click", [this] { openInViewer(false); }); });
}

// Gives the rows to open, from the top of the list down. Checked means all of them; with the box
// unchecked or grey the selected rows count, and none selected gives an empty list.
QList<int> frmProtocolSearch::rowsToOpen(QTreeView* list, const QCheckBox* openAll) const
{
    QList<int> taken;
    const int count = list->model()->rowCount();
    if (openAll->checkState() == Qt::Checked) {
        for (int row = 0; row < count; ++row)
            taken.append(row);
        return taken;
    }
    for (const QModelIndex& i : list->selectionModel()->selectedRows())
        taken.append(i.row());
    // The selection comes in the order it was made. Sorting puts the protocols into the viewer in
    // the order of the list.
    std::sort(taken.begin(), taken.end());
    return taken;
}

// Hands the chosen cycles to the protocol viewer, each as 11 cells and a full path. The two lists
// differ in the path: in the cycle list the folder is in two parts, column 13 before column 12,
// while the manual list has it whole in column 12. The file name is in column 11 in both.
void frmProtocolSearch::openInViewer(bool manual)
{
    QTreeView* list = manual ? lvwFileManual : lvwProtocols;
    ProtocolRowModel* source = manual ? m_manual : m_single;
    QList<int> taken = rowsToOpen(list, manual ? chkOpenAllManualProtocols : chkOpenAllProtocols);
    if (!manual)
        taken = reachableRows(taken, source, kCycleLineColumn, [source](int row) {
            return JoinedPath(source->text(row, 13) + source->text(row, 12), source->text(row, 11));
        });
    // An open that takes no row leaves everything as it is.
    if (taken.isEmpty())
        return;
    uiServices().setBusyCursor(true);
    // Comes after the test for an empty choice: with no viewer opened, nothing would enable the
    // tabs again. subProtocolSearchTakeBack does that when the viewer hands control back.
    subProtocolSearchEnableTabs(false);
    // The lambda refers to local variables, so listProtocols has to be done with it before it
    // returns. It is asked by position in taken, not by row of the list.
    frmProtocol::Load(this)->listProtocols(this, static_cast<int>(taken.size()), [&](int i) {
        const int row = taken.at(i);
        QStringList cells = source->rowTexts(row).mid(0, 11);
        const QString name = source->text(row, 11);
        const QString folder = source->text(row, 12);
        return cells << (manual ? JoinedPath(folder, name) : JoinedPath(source->text(row, 13) + folder, name));
    });
}

void frmProtocolSearch::cmdGroupOpen_Click()
{
    runExclusive(QStringLiteral("cmdGroupOpen_Click"), [this] {
        TrapErrorsVoid("frmProtocolSearch - cmdGroupOpen_Click", [this] { openInGroupViewer(false); });
    });
}

// Puts the chosen group files into the viewer's list, shows the viewer and loads the members of
// the first row. It adds to a list that may hold rows from an earlier open.
void frmProtocolSearch::openInGroupViewer(bool manual)
{
    QTreeView* list = manual ? lvwFileManual : lvwGroupProtocols;
    ProtocolRowModel* source = manual ? m_manual : m_group;
    QList<int> taken = rowsToOpen(list, manual ? chkOpenAllManualProtocols : chkOpenAllGroupProtocols);
    if (!manual)
        taken = reachableRows(taken, source, kGroupLineColumn, [source](int row) {
            return JoinedPath(source->text(row, 9) + source->text(row, 8), source->text(row, 7));
        });
    // An open that takes no row leaves everything as it is.
    if (taken.isEmpty())
        return;
    uiServices().setBusyCursor(true);
    // Group files of the manual tab leave the search window usable.
    if (!manual)
        subProtocolSearchEnableTabs(false);
    frmGroupProtocol* viewer = frmGroupProtocol::Load(this);
    ProtocolRowModel* rows = viewer->groupRows();
    // Counts up from 0, so rows 3 and 7 of the search list become rows 0 and 1 of the viewer and
    // keep their order there.
    int position = 0;
    HeldProtocolRows held(*rows);
    for (int row : taken) {
        const auto cell = [&](int column) { return source->text(row, column); };
        QStringList cells = source->rowTexts(row).mid(0, 5);
        // The manual list serves both kinds of file and keeps some group cells at other columns
        // than the group list does. The first five cells are alike; the rest is brought into the
        // order of the viewer here, ending with the full path and the file name.
        if (manual) {
            cells << cell(10) << cell(14) << cell(15) << JoinedPath(cell(12), cell(11)) << cell(11);
        } else {
            const QString full = JoinedPath(cell(9) + cell(8), cell(7));
            cells << cell(5) << cell(6) << cell(10) << full << fkt_FileGetFileName(full);
        }
        // The new rows go ahead of the rows the viewer holds already.
        const int added = rows->addRow(cells, false, position++);
        rows->setIcon(added, ProtocolResultIcon(cells.at(0)));
        // Keeps the screen alive during a long fill. Actions that arrive here are queued, since
        // this runs inside runExclusive.
        ProcessPendingEvents();
    }
    // Ended before the first row is selected, so the selection meets the finished list.
    held.end();
    // The list selects its first row after a fill.
    viewer->lvwGroupProtocols->setCurrentIndex(rows->index(0, 0));
    viewer->lvwGroupProtocols->selectionModel()->select(
        rows->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The measurement date keeps its width; the path column stays hidden.
    for (int column = 1; column <= frmGroupProtocol::kGroupColumns; ++column)
        if (column != 2 && column != frmGroupProtocol::kGroupPathColumn + 1)
            SizeProtocolListColumn(viewer->lvwGroupProtocols, rows, column - 1);
    uiServices().setBusyCursor(false);
    const auto show = [viewer] {
        viewer->setWindowState(Qt::WindowMaximized);
        viewer->show();
        viewer->activateWindow();
    };
    if (manual) {
        fkt_FileLoadGroupProtocolMembers(1);
        show();
    } else {
        show();
        fkt_FileLoadGroupProtocolMembers(1);
    }
}

void frmProtocolSearch::cmdManualOpen_Click()
{
    runExclusive(QStringLiteral("cmdManualOpen_Click"), [this] {
        // Nothing is listed, so the kind of viewer does not matter.
        if (m_manual->count() == 0)
            return;
        // A failure ends the open without a message; what it did so far stays.
        TrapErrorsVoid("frmProtocolSearch - cmdManualOpen_Click", [this] {
            // The pressed button stands for group files, as in the listing itself, so the files go
            // to the viewer that fits them.
            if (tglProtocolTyp->isChecked())
                openInGroupViewer(true);
            else
                openInViewer(true);
        }, SilentTrap());
    });
}

void frmProtocolSearch::cmdChangeDir_Click()
{
    runExclusive(QStringLiteral("cmdChangeDir_Click"), [this] {
        // The folder chosen here serves the two search tabs and the manual tab alike, as they
        // share strSearchPath.
        strSearchPath = fkt_FileGetFolder(strSearchPath, fkt_SystemGetText(kTextOtherFolder), this);
        if (!EndsWithSeparator(strSearchPath))
            strSearchPath += Sep();
        showPathPanel();
        subProtocolSearchShowFolder(strSearchPath);
        dirManual->setPath(strSearchPath);
    });
}

void frmProtocolSearch::cmdTormelleDataDir_Click()
{
    // Showing the folder also makes it the search path, so the same slot serves the button on each
    // of the three tabs. If the folder does not exist, the path stays as it was.
    runExclusive(QStringLiteral("cmdTormelleDataDir_Click"),
                 [this] { subProtocolSearchShowFolder(fkt_FileGetAbsPath(appSettings().strDataDir)); });
}

void frmProtocolSearch::cmdCancel_Click()
{
    endStoreSearch();
    if (m_busy) {
        // A walk runs: it stops first, then the button acts.
        m_closeRequested = true;
        // Makes runExclusive repeat this handler after the walk and not a plain close(), because
        // the button also has to bring the main window back.
        m_cancelPressed = true;
        appState().intProgressCancel = -1;
        return;
    }
    // In viewer mode there is no main window to return to, so the button closes the program.
    if (appState().bProtocolViewer) {
        uiServices().mainClose();
        return;
    }
    // The main window is enabled before this one closes and brought to the front after it, so that
    // the focus ends up there.
    uiServices().mainEnableControls(true);
    closeByProgram();
    uiServices().mainToFront();
}

void frmProtocolSearch::cmdHelp_Click()
{
    const int tab = SSTab1->currentIndex();
    sub_FormatShowHelpContext(this, tab == 0 ? kHelpSingle : tab == 1 ? kHelpGroup : kHelpManual);
}

void frmProtocolSearch::SSTab1_Click()
{
    TrapErrorsVoid("frmProtocolSearch - SSTab1_Click", [this] { subProtocolSearchUpdateTabState(); });
}

void frmProtocolSearch::dirManual_Change()
{
    runExclusive(QStringLiteral("dirManual_Change"), [this] {
        ProcessPendingEvents();
        subProtocolSearchShowFolder(dirManual->path());
    });
}

void frmProtocolSearch::drvDriveManual_Change()
{
    runExclusive(QStringLiteral("drvDriveManual_Change"), [this] {
        const int chosen = drvDriveManual->currentIndex();
        subProtocolSearchShowFolder(drvDriveManual->currentText());
        // Showing a folder moves the drive box to the root that fits it. If that left the box
        // without a choice, the user's own choice is put back.
        if (drvDriveManual->currentIndex() < 0 && chosen >= 0) {
            const QSignalBlocker block(drvDriveManual);
            drvDriveManual->setCurrentIndex(chosen);
        }
    });
}

void frmProtocolSearch::txtPath_Enter()
{
    runExclusive(QStringLiteral("txtPath_KeyDown"), [this] {
        TrapErrorsVoid("txtPath_KeyDown", [this] {
            const QString typed = txtPath->text();
            // A path that does not exist is ignored without a message; the typed text stays in the
            // field and can be corrected.
            if (fkt_FileFolderExists(typed) == 0)
                return;
            strSearchPath = typed;
            subProtocolSearchShowFolder(typed);
        }, SilentTrap());
    });
}

void frmProtocolSearch::txtPath_LostFocus()
{
    runExclusive(QStringLiteral("txtPath_LostFocus"), [this] {
        // A path that does not exist does no harm here either: subProtocolSearchShowFolder tests
        // it and then lists nothing.
        TrapErrorsVoid("txtPath_LostFocus", [this] { subProtocolSearchShowFolder(txtPath->text()); }, SilentTrap());
    });
}

void frmProtocolSearch::tglProtocolTyp_Click()
{
    runExclusive(QStringLiteral("tglProtocolTyp_Click"), [this] {
        ProcessPendingEvents();
        // The button shows the kind it stands for now. The folder is listed again below because
        // the same files are filtered by the other kind.
        tglProtocolTyp->setText(fkt_SystemGetText(tglProtocolTyp->isChecked() ? kTextGroupFiles : kTextSingleFiles));
        ProcessPendingEvents();
        subProtocolSearchShowFolder(dirManual->path());
        subProtocolSearchSetManualColumns();
    });
}

void frmProtocolSearch::lvw_ColumnClick(QTreeView* list, int column)
{
    // 0 means that a list is filling, -1 that the lists can be used. A click on a header is
    // ignored in between, because sorting would move rows that are still being added.
    if (intListsReady == 0)
        return;
    SortProtocolListByColumn(list, static_cast<ProtocolRowModel*>(list->model()), column);
}

// ---------------------------------------------------------------------------------------------
// The manual tab

void frmProtocolSearch::subProtocolSearchShowFolder(const QString& path)
{
    // Lists the protocols of a folder in the manual tab and makes the folder the search path of
    // the whole window. It first turns the text of a drive entry into a path, so it takes choices
    // of the drive box as well as folders.
    QString folder = path;
    const qsizetype colon = folder.indexOf(QLatin1Char(':'));
    // A text in brackets without a colon stands for the name inside: "[data]" becomes "data". The
    // closing bracket has to come after the opening one; otherwise an error is raised.
    if (colon < 0 && folder.contains(QLatin1Char('[')) && folder.contains(QLatin1Char(']'))) {
        const qsizetype open = folder.indexOf(QLatin1Char('['));
        const qsizetype close = folder.indexOf(QLatin1Char(']'));
        if (close < open)
            RaiseRuntimeError(kErrInvalidCall);
        folder = folder.mid(open + 1, close - open - 1);
    } else if (colon >= 0 && colon + 1 < folder.size() && folder.at(colon + 1) == QLatin1Char(' ')) {
        // A drive letter followed by a blank and a label is cut after the colon: "c: [System]"
        // becomes "c:" and the separator.
        folder = folder.left(colon + 1) + Sep();
    }
    // On Windows a bare "d:" means the current folder of that drive, so the separator is added to
    // name its root.
    if (folder.size() == 2 && folder.at(1) == QLatin1Char(':'))
        folder += Sep();

    // The sorting is put aside for the filling and restored afterwards, also when the folder does
    // not exist and nothing was listed.
    const bool sorted = m_manual->sorted();
    const int sortColumn = m_manual->sortColumn();
    const Qt::SortOrder sortOrder = m_manual->sortOrder();
    m_manual->setSorting(false, sortColumn, sortOrder);
    intListsReady = 0;
    // Drive, folder list, path field and search path change together, and only for a folder that
    // exists. A wrong path therefore leaves the last listing as it was.
    if (fkt_FileFolderExists(folder) != 0) {
        setDriveFor(path);
        dirManual->setPath(folder);
        // Belongs to this block, so painting of the list is on again before the sorting is
        // restored.
        ProtocolSearchWindowSink sink(this, lvwFileManual);
        fkt_FileListFolderProtocols(folder, tglProtocolTyp->isChecked(), *m_manual, sink);
        subProtocolSearchSetManualColumns();
        txtPath->setText(folder);
        strSearchPath = folder;
        showPathPanel();
    }
    m_manual->setSorting(sorted, sortColumn, sortOrder);
    intListsReady = -1;
    subProtocolSearchUpdateTabState();
}

void frmProtocolSearch::subProtocolSearchUpdateTabState()
{
    // Brings the buttons and the count in the status bar into line with the tab in front. The
    // count is the number of rows in that tab's list, so changing tabs shows the result of each
    // again.
    const int tab = SSTab1->currentIndex();
    cmdGroupOpen->setVisible(tab == 1);
    cmdManualOpen->setVisible(tab == 2);
    lvwFileManual->setVisible(tab == 2);
    int text = kTextCyclesFound;
    const ProtocolRowModel* counted = m_single;
    if (tab == 1) {
        text = kTextGroupsFound;
        counted = m_group;
    } else if (tab == 2) {
        text = tglProtocolTyp->isChecked() ? kTextGroupsFound : kTextCyclesFound;
        counted = m_manual;
    }
    sbPanel1->setText(FormatInsertParam(fkt_SystemGetText(text), QString::number(counted->count())));
}

void frmProtocolSearch::subProtocolSearchSetManualColumns()
{
    const bool group = tglProtocolTyp->isChecked();
    for (int n = 1; n <= m_manual->columnCount(); ++n) {
        // n counts from 1, so n = 13 is column 12, the folder, which stays hidden for both kinds
        // though opening reads it. For group files the cells 6 to 10 are hidden too, while 15 and
        // 16, the columns 14 and 15 of a group, are shown.
        const bool hidden = group ? ((n >= 6 && n <= 10) || n == 13 || n == 14) : n >= 13;
        if (hidden)
            sub_ToolsListViewAutoSize(lvwFileManual, n, 0);
        else
            SizeProtocolListColumn(lvwFileManual, m_manual, n - 1);
    }
}

// ---------------------------------------------------------------------------------------------
// Export as CSV

QStringList frmProtocolSearch::listedFiles(bool group) const
{
    const ProtocolRowModel* rows = group ? m_group : m_single;
    QStringList files;
    files.reserve(rows->count());
    // Takes every listed row, whether selected or not. The path parts are joined as in the open
    // methods: root, folder, then file name, in the columns of the list concerned.
    for (int row = 0; row < rows->count(); ++row) {
        if (group)
            files << JoinedPath(rows->text(row, 9) + rows->text(row, 8), rows->text(row, 7));
        else
            files << JoinedPath(rows->text(row, 13) + rows->text(row, 12), rows->text(row, 11));
    }
    return files;
}

QMenu* frmProtocolSearch::exportMenu(bool group)
{
    QMenu* menu = m_exportMenus[group ? 1 : 0];
    const bool rows = (group ? m_group : m_single)->count() > 0;
    const QList<QAction*> actions = menu->actions();
    actions[0]->setEnabled(rows);
    // One export of values runs at a time, because the window keeps a single thread pointer. The
    // list export is done within its own call and needs no such limit.
    actions[1]->setEnabled(rows && !exportRunning());
    // The capability window is offered only while the store is on.
    if (actions.size() > 2)
        actions[2]->setEnabled(rows && ResultStore::instance().isOn());
    return menu;
}

// The pointer is the state: it is set when the thread is made and cleared by its end or by
// stopExport.
bool frmProtocolSearch::exportRunning() const { return m_exportThread != nullptr; }

frmProtocolSearch* frmProtocolSearch::ShowForExport(QWidget* owner)
{
    frmProtocolSearch* w = Show(owner);
    w->exportNextList();
    return w;
}

// Exports the rows found so far if there are any and nothing is running. Otherwise it asks the
// user for a search and leaves m_listExportPending set, and searchEnded calls the export when that
// search has hits.
void frmProtocolSearch::exportNextList()
{
    TrapErrorsVoid("frmProtocolSearch - exportNextList", [this] {
        // The manual tab lists a folder's files, not what a search found.
        if (!m_busy && SSTab1->currentIndex() > 1)
            SSTab1->setCurrentIndex(0);
        // Asked after the change of tab above, so a call from the manual tab goes on with the
        // cycle list.
        const bool group = SSTab1->currentIndex() == 1;
        if (!m_busy && !isSearching() && (group ? m_group : m_single)->count() > 0) {
            m_listExportPending = false;
            exportList(group);
            return;
        }
        m_listExportPending = true;
        sbPanel1->setText(fkt_SystemGetText(kTextSearchToExport));
    });
}

void frmProtocolSearch::showCapability()
{
    TrapErrorsVoid("frmProtocolSearch - showCapability", [this] {
        QStringList stations;
        for (int row = 0; row < m_single->count(); ++row) {
            const QString device = m_single->text(row, kCycleDeviceColumn).trimmed();
            // Each instrument is taken once, in the order of the list: the serials A, B, A give A,
            // B. Rows without a serial are left out.
            if (!device.isEmpty() && !stations.contains(device))
                stations << device;
        }
        frmProcessCapability* w = frmProcessCapability::Show(this);
        w->chooseCycles(stations, dtpDateFrom->date(), dtpDateTo->date());
    });
}

namespace {

/// The save dialog of an export; the empty text when the user cancelled it.
QString AskExportFile(int titleText, const QString& proposedName)
{
    FileDialogRequest request;
    request.save = true;
    QString title = fkt_SystemGetText(titleText);
    // The title is the text of the menu entry, which may end in dots; "Export..." becomes
    // "Export".
    while (title.endsWith(QLatin1Char('.')))
        title.chop(1);
    request.title = title;
    request.folder = fkt_FileGetAbsPath(appSettings().strDataDir);
    request.fileName = proposedName;
    request.filter = fkt_SystemGetText(9282);
    request.defaultSuffix = QStringLiteral("csv");
    request.confirmOverwrite = true;
    return uiServices().fileDialog(request);
}

void SayNotWritten(const QString& path, const QString& reason)
{
    uiServices().msgBox(TextWith(9283, QDir::toNativeSeparators(path), reason), vbOKOnly | vbExclamation,
                        fkt_SystemGetText(9287));
}

}  // namespace

void frmProtocolSearch::exportList(bool group)
{
    TrapErrorsVoid("frmProtocolSearch - exportList", [this, group] {
        const ProtocolRowModel* rows = group ? m_group : m_single;
        // Checked here as well, because the export can also be started without the menu, which
        // disables its entry for an empty list.
        if (rows->count() == 0) {
            sbPanel1->setText(fkt_SystemGetText(9285));
            return;
        }
        const QString path = AskExportFile(9280, group ? QStringLiteral("group-protocols.csv")
                                                       : QStringLiteral("protocols.csv"));
        if (path.isEmpty())
            return;
        QString error;
        if (!WriteProtocolListCsv(*rows, {}, path, CsvFormatForUser(), &error)) {
            SayNotWritten(path, error);
            return;
        }
        sbPanel1->setText(TextWith(9284, QString::number(rows->count()), QDir::toNativeSeparators(path)));
    });
}

// Reads the listed files and writes their values on a thread of its own, so that a long export
// does not block the window. A timer shows the progress, and the finished signal brings the result
// back to the window.
void frmProtocolSearch::exportValues(bool group)
{
    TrapErrorsVoid("frmProtocolSearch - exportValues", [this, group] {
        if (exportRunning())
            return;
        const QStringList files = listedFiles(group);
        if (files.isEmpty()) {
            sbPanel1->setText(fkt_SystemGetText(9285));
            return;
        }
        const QString path = AskExportFile(9281, group ? QStringLiteral("group-values.csv")
                                                       : QStringLiteral("values.csv"));
        if (path.isEmpty())
            return;
        // The settings and the CSV format are read here, before the thread starts, and go into it
        // as copies. The thread must not read the program's records itself.
        const QString dataFolder = fkt_FileGetAbsPath(appSettings().strDataDir);
        const CsvFormat format = CsvFormatForUser();
        // Shared pointers, so these values live as long as the thread or one of the handlers still
        // needs them, even if the window ends first. The cancel flag and the counter are atomic,
        // as both threads use them at once; the result is not, as it is written before the thread
        // ends and read after.
        auto cancel = std::make_shared<std::atomic<bool>>(false);
        auto done = std::make_shared<std::atomic<int>>(0);
        auto result = std::make_shared<std::pair<bool, QString>>();
        m_exportCancel = cancel;
        const int total = static_cast<int>(files.size());
        sbPanel1->setText(TextWith(9286, QStringLiteral("0"), QString::number(total)));
        // The files are read on a thread of their own: it touches no window and no record of the program.
        m_exportThread = QThread::create([=] {
            QString error;
            // The function passed in is called with the number of files done. Its answer false,
            // after a cancel, tells the writing to stop.
            const bool ok = WriteProtocolValuesCsv(dataFolder, files, path, format, &error, [&](int n) {
                done->store(n);
                return !cancel->load();
            });
            *result = {ok, error};
        });
        m_exportThread->setParent(this);
        QPointer<QLabel> panel = sbPanel1;
        // The timer is a child of the thread object, which itself belongs to the window's thread.
        // So it ticks there and may write to the panel, and it is deleted together with the thread
        // object.
        auto* ticker = new QTimer(m_exportThread);
        ticker->setInterval(250);
        connect(ticker, &QTimer::timeout, this, [panel, done, total] {
            if (panel)
                panel->setText(TextWith(9286, QString::number(done->load()), QString::number(total)));
        });
        ticker->start();
        QThread* worker = m_exportThread;
        // Has the window as receiver, so it runs in the window's thread and may show messages.
        connect(worker, &QThread::finished, this, [this, worker, result, cancel, path, total] {
            // stopExport may have cleared the pointer already; it is then left alone.
            if (m_exportThread == worker)
                m_exportThread = nullptr;
            worker->deleteLater();
            // After a cancel neither a message nor a text in the panel follows, since the window
            // is about to go.
            if (cancel->load())
                return;
            if (!result->first) {
                SayNotWritten(path, result->second);
                return;
            }
            sbPanel1->setText(TextWith(9284, QString::number(total), QDir::toNativeSeparators(path)));
        });
        m_exportThread->start();
    });
}

// Sets the flag and then blocks until the thread has ended, which happens when the writing next
// asks whether to go on. The wait is needed because the thread object is a child of the window,
// and a running QThread must not be deleted.
void frmProtocolSearch::stopExport()
{
    if (!m_exportThread)
        return;
    if (m_exportCancel)
        m_exportCancel->store(true);
    m_exportThread->wait();
    // What the thread's end tells finds it cancelled; the thread object goes with this window.
    m_exportThread = nullptr;
}

void subProtocolSearchEnableTabs(bool enabled)
{
    // Does nothing when no search window is open, so callers need not ask for one first.
    if (frmProtocolSearch* w = frmProtocolSearch::instance())
        w->SSTab1->setEnabled(enabled);
}

// Gives the control back to the search window: its tabs are enabled again, and it becomes the
// owner and the active form in the program's state. The answer false means that there is no search
// window, and the caller has to return elsewhere. That is also the answer during the destructor,
// which clears the entry before it deletes its viewers.
bool subProtocolSearchTakeBack()
{
    frmProtocolSearch* w = frmProtocolSearch::instance();
    if (!w)
        return false;
    w->SSTab1->setEnabled(true);
    AppState& state = appState();
    state.lngOwnerHwnd = WindowHandle(w);
    state.bytActiveFormId = frmProtocolSearch::kFormId;
    return true;
}

}  // namespace tormelle
