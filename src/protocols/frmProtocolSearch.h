#pragma once
// The protocol search window: tab 0 searches cycle protocols, tab 1 group protocols, tab 2 lists the
// protocol files of one folder chosen with a drive list, a folder list and a path field. Below the
// tabs a status bar shows the found-count line and the current folder. The window keeps six view
// values under "\Settings" (date list entries, station kind, the three open-all boxes); it is owned by
// the main window, or in a protocol-viewer instance the only visible window.
// While a search or a folder listing runs the window starts no second one: the actions that would
// (searches, opens, folder, drive, path, toggle, other path, data folder) wait until it has ended;
// closing the window cancels the walk first and closes once it has stopped.

#include "toolbox/modFormControls.h"

#include <QDate>
#include <QDateEdit>
#include <QListWidget>
#include <QPointer>
#include <QWidget>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <initializer_list>

class QCheckBox;
class QComboBox;
class QMenu;
class QThread;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTimer;
class QTabWidget;
class QTreeView;

namespace tormelle {

class ProtocolRowModel;
class ProtocolStoreSearch;

/// A date field with a check box in front: while the box is cleared the field gives no date.
class CheckableDateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit CheckableDateEdit(QWidget* parent = nullptr);
    bool isChecked() const;
    void setChecked(bool checked);
    /// Sets the date and ticks the box.
    void setValue(const QDate& date);
    QCheckBox* checkBox() const { return m_check; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showState();
    QCheckBox* m_check;
};

/// The folder list: the current folder's ancestors, the folder itself and its subfolders (folders
/// only). Choosing an entry (double click or Enter) makes it the current folder and announces the
/// change; setPath() changes it without announcing.
class FolderListBox : public QListWidget {
    Q_OBJECT
public:
    explicit FolderListBox(QWidget* parent = nullptr);
    QString path() const { return m_path; }
    void setPath(const QString& folder);

signals:
    void pathChanged();

private:
    QString m_path;
};

class frmProtocolSearch : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFormId = 14;
    static constexpr int kClientWidth = 9000;   ///< client area at design [twips]
    static constexpr int kClientHeight = 6450;
    static constexpr int kMinWidth = 9120;      ///< least outer size [twips]
    static constexpr int kMinHeight = 6960;

    /// Creates, loads and shows the window modeless: owned by owner, or without one.
    static frmProtocolSearch* Show(QWidget* owner);
    /// The loaded window, nullptr when none.
    static frmProtocolSearch* instance();

    explicit frmProtocolSearch(QWidget* owner = nullptr);
    ~frmProtocolSearch() override;

    // ---- Around the tabs ----
    QTabWidget* SSTab1;
    QStatusBar* sbStatusBar;
    QLabel* sbPanel1;  ///< found-count line
    QLabel* sbPanel2;  ///< current folder
    /// While the results store of the search's folder is being built: the days the search still walks
    /// over the files (how many, the first and the last; its tool tip says why), in the place of the
    /// folder's panel. Hidden otherwise.
    QLabel* sbPanel3;
    QTimer* timStoreDays;  ///< looks at the store's build every second

    // ---- Tab 0: cycle protocols ----
    QLabel *labComponent, *labCharge, *labSerialNo, *labProgramNo, *labProgramName, *labDate, *labDateFrom,
        *labDateTo, *labResult;
    QLineEdit *txtComponent, *txtCharge, *txtSerialNo, *txtProgramNo, *txtProgramName, *txtStation;
    QComboBox *cboDate, *cboResult;
    CheckableDateEdit *dtpDateFrom, *dtpDateTo;
    QListWidget* lstStationType;
    QPushButton *cmdTormelleDataDir, *cmdProtocolSearch, *cmdChangeDir, *cmdOpen, *cmdCancel, *cmdHelp;
    QTreeView* lvwProtocols;
    QCheckBox* chkOpenAllProtocols;
    /// The line criterion (only where the results store holds many lines): "All lines", this line or
    /// another line's name; the lists then show each row's line as their last column.
    QLabel* labLine;
    QComboBox* cboLine;

    // ---- Tab 1: group protocols ----
    QLabel *labGroupComponent, *labGroupCharge, *labGroupSerialNo, *labGroupDate, *labGroupDateFrom,
        *labGroupDateTo, *labGroupResult;
    QLineEdit *txtGroupComponent, *txtGroupCharge, *txtGroupSerialNo;
    QComboBox *cboGroupDate, *cboGroupResult;
    CheckableDateEdit *dtpGroupDateFrom, *dtpGroupDateTo;
    QPushButton *cmdTormelleDataDirGroup, *cmdGroupProtocolSearch, *cmdChangeDirGroup, *cmdGroupOpen, *cmdGroupCancel,
        *cmdHelpGroup;
    QTreeView* lvwGroupProtocols;
    QCheckBox* chkOpenAllGroupProtocols;
    QLabel* labGroupLine;
    QComboBox* cboGroupLine;

    // ---- Tab 2: manual selection ----
    QLabel* labManualDirectory;
    QLineEdit* txtPath;
    QPushButton *cmdTormelleDataDirManual, *tglProtocolTyp, *cmdManualOpen, *cmdQuitManual, *cmdHelpManual;
    QComboBox* drvDriveManual;
    FolderListBox* dirManual;
    QTreeView* lvwFileManual;
    QCheckBox* chkOpenAllManualProtocols;

    ProtocolRowModel* protocolRows() const { return m_single; }
    ProtocolRowModel* groupRows() const { return m_group; }
    ProtocolRowModel* manualRows() const { return m_manual; }

    /// The current folder: root of both searches and the manual tab's folder.
    QString strSearchPath;
    /// 0 while a search or a manual fill runs (column sorting is refused), -1 otherwise.
    int16_t intListsReady = 0;
    /// Whether a search or a listing runs now.
    bool isBusy() const { return m_busy; }
    /// Whether a search the results store answers runs now: its rows come in runs from the store's
    /// thread while the window's events go on. A new search, an action of the window, the Cancel
    /// button of its progress window and closing the window end it at once.
    bool isSearching() const;

    // ---- Procedures of the window ----
    void subProtocolSearchShowFolder(const QString& path);
    void subProtocolSearchUpdateTabState();
    void subProtocolSearchSetManualColumns();
    void subProtocolSearchFormResize();
    void subProtocolSearchLoadAllFormResStrings();
    /// Places the columns of criteria of the first two tabs for the texts of the language.
    void arrangeCriteria();
    /// Whether the search offers the lines (the results store is on a server, which many lines write).
    static bool SearchesLines();
    /// Shows in the status bar which days the search still walks over the files while the results
    /// store of the search's folder is being built (hidden when none).
    void showStoreDays();

    /// The mounted volumes' roots that the drive list offers (the system's drive letters on Windows).
    static QStringList DriveRoots();

    // ---- Export of the two search lists (the lists' context menu) ----
    /// The export menu of a search tab's list: "mnuExportList" and "mnuExportValues" (enabled while the
    /// list holds rows and no export of values runs).
    QMenu* exportMenu(bool group);
    /// Writes the tab's list as a CSV file chosen in a save dialog; the status bar says how many rows.
    void exportList(bool group);
    /// Writes the values of the tab's listed cycles as a CSV file chosen in a save dialog. The files
    /// are read on a thread of their own while the window stays usable; the status bar counts them.
    void exportValues(bool group);
    /// Whether an export of values runs now.
    bool exportRunning() const;
    /// Creates or brings forward the window for an export of its list (the main window's "Export
    /// Results..."): see exportNextList().
    static frmProtocolSearch* ShowForExport(QWidget* owner);
    /// The list of the search tab shown (the cycle tab when the manual tab shows) goes to a CSV file
    /// as its menu's "mnuExportList" writes it: at once when it lists rows, else once the next search
    /// of either search tab has found some, the status bar asking for that search meanwhile.
    void exportNextList();
    /// Whether the list of the next search that finds rows is to be exported.
    bool listExportPending() const { return m_listExportPending; }
    /// "Process Capability..." of the cycle list's menu: the capability window opened for the listed
    /// cycles (their stations, the search's dates).
    void showCapability();

public slots:
    void cboDate_Click();
    void cboGroupDate_Click();
    void cmdProtocolSearch_Click();
    void cmdGroupProtocolSearch_Click();
    void cmdOpen_Click();
    void cmdGroupOpen_Click();
    void cmdManualOpen_Click();
    void cmdChangeDir_Click();
    void cmdTormelleDataDir_Click();
    void cmdCancel_Click();
    void cmdHelp_Click();
    void SSTab1_Click();
    void dirManual_Change();
    void drvDriveManual_Change();
    void tglProtocolTyp_Click();
    void lvw_ColumnClick(QTreeView* list, int column);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class ProtocolSearchWindowSink;
    struct SearchTabDesign;
    /// The controls the cycle tab (0) and the group tab (1) hold alike: the window's members of one
    /// tab, bound by reference, and the tab's rows.
    struct SearchTab {
        QLabel *&labDate, *&labDateFrom, *&labDateTo, *&labResult;
        QComboBox *&cboDate, *&cboResult;
        CheckableDateEdit *&dtpDateFrom, *&dtpDateTo;
        QPushButton *&cmdDataDir, *&cmdSearch;
        QTreeView*& lvw;
        QPushButton*& cmdChangeDir;
        QCheckBox*& chkOpenAll;
        QPushButton *&cmdOpen, *&cmdCancel, *&cmdHelp;
        ProtocolRowModel* rows;
    };
    /// A criteria field under its caption, the window's members of one row of the first column.
    struct Criterion {
        QLabel*& caption;
        QLineEdit*& field;
        const char* captionName;
        const char* fieldName;
    };
    SearchTab searchTab(bool group);
    static const SearchTabDesign& searchTabDesign(bool group);
    void buildTab0(QWidget* page);
    void buildTab1(QWidget* page);
    void buildTab2(QWidget* page);
    /// The first column of a search tab: its criteria one under the other from the top of the design.
    void buildCriteria(QWidget* page, std::initializer_list<Criterion> criteria);
    /// The date list, the two date pickers and the result list of a search tab.
    void buildDatesAndResult(QWidget* page, bool group);
    /// The line criterion's choices: every line, this line, the other lines the settings name.
    void fillLines(QComboBox* list);
    /// The lines a search takes by its list: "*" for every line, else the line's name.
    static QString ChosenLines(const QComboBox* list);
    /// Drops the rows of other lines whose files this computer cannot reach, saying which line and path
    /// (the line column's text of each row: lineColumn; the row's full path: pathOf).
    QList<int> reachableRows(const QList<int>& rows, ProtocolRowModel* source, int lineColumn,
                             const std::function<QString(int row)>& pathOf);
    /// The data folder and search buttons, the list and the row of buttons under it of a search tab;
    /// Enter in any of the fields searches.
    void buildSearchAndList(QWidget* page, bool group, std::initializer_list<QLineEdit*> fields);
    /// The texts of the controls both search tabs hold.
    void loadSearchTabTexts(bool group, const QStringList& results, const QStringList& dates);
    /// The columns a search tab's list keeps hidden, at width 0.
    void hideSearchColumns(bool group);
    void formLoad();
    void formUnload();
    /// Places a control of a tab page by its place inside the tab control [twips].
    void place(QWidget* control, double left, double top, double width, double height) const;
    QLabel* makeLabel(QWidget* page, const char* name, double left, double top);
    QLineEdit* makeCriterion(QWidget* page, const char* name, double top);
    /// A button of a tab page; icon: a standard picture of the style, or -1 for none.
    QPushButton* makeButton(QWidget* page, const char* name, double left, double top, double width, double height,
                            int icon = -1);
    /// Runs an action that starts a walk; while one runs it waits until that one has ended.
    void runExclusive(const QString& handler, std::function<void()> action);
    /// The date list's preset into the two pickers.
    void applyDatePreset(QComboBox* list, CheckableDateEdit* from, CheckableDateEdit* to);
    /// The single or group search (Part of the criteria actions): answered by the results store in the
    /// background where it can (walk: over the files, as ever).
    void runSearch(bool group, bool walk = false);
    /// After a search: the open button, the found-count line, the sorting and the columns.
    void searchEnded(bool group, int32_t hits);
    /// The end of a search the store answered in the background.
    void storeSearchEnded(bool group, int end, int32_t hits);
    /// Ends the search the store answers in the background now (its rows listed so far stay).
    void endStoreSearch();
    void showPathPanel();
    void txtPath_Enter();
    void txtPath_LostFocus();
    void setDriveFor(const QString& folder);
    void closeByProgram();
    /// The rows an open button takes (counted from 0, in row order): every row while the open-all
    /// box is ticked, else the selected ones.
    QList<int> rowsToOpen(QTreeView* list, const QCheckBox* openAll) const;
    /// Copies the taken rows of tab 0 (or of the manual tab) into the protocol viewer, shows it and
    /// its first protocol.
    void openInViewer(bool manual);
    /// Puts the taken rows of tab 1 (or the group files of the manual tab) ahead of the group
    /// viewer's rows, shows it and lists the members of its first row.
    void openInGroupViewer(bool manual);

    /// The full paths of the tab's listed files, in the list's order.
    QStringList listedFiles(bool group) const;
    /// Ends an export of values that runs: its thread stops at its next file and writes nothing.
    void stopExport();

    ProtocolRowModel* m_single;
    ProtocolRowModel* m_group;
    ProtocolRowModel* m_manual;
    std::array<QMenu*, 2> m_exportMenus{};
    QThread* m_exportThread = nullptr;
    std::shared_ptr<std::atomic<bool>> m_exportCancel;
    DialogOwnerScope m_owner;
    double m_pageTopTwips = 0;
    double m_criteriaRight = 0;  ///< right edge of the criteria columns [twips]
    bool m_busy = false;
    bool m_listExportPending = false;
    bool m_closeRequested = false;
    /// A close asked for while a print job runs comes again after kCloseAfterJobMs, until the job ended.
    bool m_closeAfterJob = false;
    static constexpr int kCloseAfterJobMs = 100;
    bool m_cancelPressed = false;
    bool m_spontaneousClose = false;
    bool m_closingByProgram = false;
    bool m_unloaded = false;
    std::vector<std::function<void()>> m_waiting;
    /// The search the results store answers in the background (null when none runs).
    QPointer<ProtocolStoreSearch> m_storeSearch;
    /// The list's sorting while a search fills it, put back at its end.
    struct ListSorting {
        bool sorted = false;
        int column = 0;
        Qt::SortOrder order = Qt::AscendingOrder;
    };
    ListSorting m_searchSorting;
    bool m_storeSearchSized = false;  ///< the columns took the first rows' widths
};

/// Enables or disables the search window's tab control (the viewers disable it while they are open);
/// nothing when the window is not loaded.
void subProtocolSearchEnableTabs(bool enabled);
/// A viewer the search window opened ends: the search window's tab control is usable again and it is
/// the owner and the active window. False (and nothing changes) when the search window is not loaded.
bool subProtocolSearchTakeBack();

}  // namespace tormelle
