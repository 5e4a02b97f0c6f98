#pragma once
// The main window: the group bar on the left (six group buttons, five action items), the toolbar,
// the device list with its buttons, the info box, the status bar, the menus and the window's
// timers. Closing it ends the program. Controls are members named like their object names.

#include "toolbox/modServices.h"

#include <QFont>
#include <QList>
#include <QMainWindow>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QVariant>
#include <array>
#include <cstdint>
#include <functional>

class QAction;
class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QTimer;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace tormelle {

class frmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    /// The load sequence: texts, size, the check-ready item, the stored group, owner and FormId.
    void load();
    bool isLoaded() const { return m_loaded; }

    // ---- Procedures other code calls ----
    void subMainSetOutlookButtons(int group);
    void subMainResetHighlight(int item);
    /// Runs the action of an item's picture; the controls are enabled afterwards.
    void subMainOutlookAction(const QPixmap& picture);
    void subMainFormResize();
    /// Places the Cancel button of the "+" start's countdown beside the status text, clear of it.
    void placeQuitMeasmodeButton();
    /// Shows a text in the info line below the device list, whole: a text that needs more lines than
    /// the line holds gets a smaller font.
    void setInfoLine(const QString& text);
    /// A later start of the program asked for this window: it comes back from the task bar and to
    /// the front, with the dialog it waits on, if any, in front of it.
    void activateFromOtherInstance();

    // ---- Launchers shared by menus, toolbar, buttons and group bar ----
    void subMainStationProperties();
    void subMainDeleteDevice();
    void subMainOpenProgramFile();
    void subMainProtocolSearch();
    void subMainLaboratoryMode();
    void subMainGeneralSettings();
    void subMainDeviceSearch();
    void subMainSoftwareUpdate();
    void subMainDeviceListToolTip();

    // ---- Device list ----
    /// Draws the device list anew from the device list view model.
    void redrawDeviceList();
    int deviceRowCount() const;
    /// Makes a column of the device list as wide as its caption and its longest value. A shown
    /// column that holds what it held when it was last sized so, and kept that width, is not
    /// measured again.
    void sizeDeviceColumn(int column);

    /// The file dialog of the device-list and trace commands; tests replace it. The answer is the
    /// chosen path, empty for Cancel.
    using FileDialogRequest = tormelle::FileDialogRequest;
    std::function<QString(const FileDialogRequest&)> fileDialog;

    /// Starts a program with an argument list; false when it could not be started. Tests replace it.
    std::function<bool(const QString& program, const QStringList& arguments)> startProgram;

    int bytSelectedGroup = 1;    ///< the selected group, 1 to 6
    int bytHighlightedItem = 0;  ///< the highlighted item, 0 none
    bool intHighlightBusy = false;
    int intLastKeyShift = 0;     ///< shift state of the last key pressed in the window (Shift 1, Ctrl 2, Alt 4)

    // ---- Controls ----
    QWidget* picBackground = nullptr;   ///< the window's client area with its background picture
    QFrame* frmOutlook = nullptr;
    std::array<QPushButton*, 6> cmdMain{};
    std::array<QLabel*, 5> labMainDetail{};
    std::array<QLabel*, 5> labMainDetailText{};
    std::array<QLabel*, 5> imgMainDetail{};
    QFrame* fraFrame2 = nullptr;
    QToolBar* tbToolBar = nullptr;
    QGroupBox* fraFrame1 = nullptr;
    QTreeWidget* lvwDeviceList = nullptr;
    QTextEdit* rtfText = nullptr;
    QPushButton* cmdSetupDeviceGroup = nullptr;
    QPushButton* cmdProperties = nullptr;
    QPushButton* cmdParameterize = nullptr;
    QPushButton* cmdDownload = nullptr;
    QPushButton* cmdSearchDevices = nullptr;
    QPlainTextEdit* txtInfoText = nullptr;
    QProgressBar* prgProgressBar = nullptr;
    QPushButton* cmdQuitMeasmode = nullptr;
    QLabel* sbPanelPicture = nullptr;   ///< the small picture of status panel 1
    std::array<QLabel*, 4> sbPanel{};   ///< status panels sbStatusBar_1 … sbStatusBar_4
    QTimer* timMessbetriebAutoStart = nullptr;
    QTimer* timEthernetDeviceEnable = nullptr;
    QTimer* timClock = nullptr;         ///< keeps the date and time panels

    // Menus and items
    QMenu* mnuFile = nullptr;
    QMenu* mnuEdit = nullptr;
    QMenu* mnuMeasure = nullptr;
    QMenu* mnuSpecial = nullptr;
    QMenu* mnuHelp = nullptr;
    QMenu* mnuDeviceList = nullptr;
    QMenu* mnuDeviceListClick = nullptr;
    QAction* mnuFileNew = nullptr;
    QAction* mnuFileOpen = nullptr;
    QAction* mnuFileParameterize = nullptr;
    QAction* mnuFileDownload = nullptr;
    QAction* mnuFileUpload = nullptr;
    QAction* mnuFileCommonDownload = nullptr;
    QAction* mnuFileCommonUpload = nullptr;
    QAction* mnuPreview = nullptr;
    QAction* mnuDeviceSearch = nullptr;
    QAction* mnuDeviceGroup = nullptr;
    QAction* mnuDeviceListReload = nullptr;
    QAction* mnuDeviceListSave = nullptr;
    QAction* mnuDeviceListLoadAnother = nullptr;
    QAction* mnuDeviceListSaveAs = nullptr;
    QAction* mnuDeviceListDelete = nullptr;
    QAction* mnuMeasureConfigGraph = nullptr;
    QAction* mnuFileExit = nullptr;
    QAction* mnuEditGeneralSettings = nullptr;
    QAction* mnuEditDelete = nullptr;
    QAction* mnuStatistic = nullptr;
    QAction* mnuStatisticReset = nullptr;
    QAction* mnuResetPrograms = nullptr;
    QAction* mnuNumericTestOperation1 = nullptr;
    QAction* mnuMeasureStart = nullptr;
    QAction* mnuData1 = nullptr;
    QAction* mnuProtocolSearch = nullptr;
    QAction* mnuExportResults = nullptr;
    QAction* mnuProcessCapability = nullptr;
    QAction* mnuResultStoreBuild = nullptr;
    QAction* mnuEditScpi = nullptr;
    QAction* mnuMemoryInformation = nullptr;
    QAction* mnuCheckReady = nullptr;
    QAction* mnuWriteLogFile = nullptr;
    QAction* mnuHelpContents = nullptr;
    QAction* mnuProgramInfo = nullptr;
    QAction* mnuReadMe = nullptr;
    QAction* mnuSoftwareUpdate = nullptr;
    QAction* mnuDownload = nullptr;
    QAction* mnuUpload = nullptr;
    QAction* mnuProperties = nullptr;
    QAction* mnuParameterize = nullptr;
    QAction* mnuNumericTestOperation = nullptr;
    QAction* mnuData = nullptr;
    QAction* mnuDelete = nullptr;
    QAction* mnuDeviceListDelete1 = nullptr;

public slots:
    // Buttons
    void cmdMain_Click(int index);
    void labMainDetail_Click(int index);
    void cmdProperties_Click();
    void cmdParameterize_Click();
    void cmdDownload_Click();
    void cmdSearchDevices_Click();
    void cmdSetupDeviceGroup_Click();
    void cmdQuitMeasmode_Click();
    // Toolbar
    void tbToolBar_ButtonClick(const QString& key);
    // Timers
    void timMessbetriebAutoStart_Timer();
    void timEthernetDeviceEnable_Timer();
    // Menu items
    void mnuFileNew_Click();
    void mnuFileOpen_Click();
    void mnuFileParameterize_Click();
    void mnuFileDownload_Click();
    void mnuFileUpload_Click();
    void mnuFileCommonDownload_Click();
    void mnuFileCommonUpload_Click();
    void mnuPreview_Click();
    void mnuDeviceSearch_Click();
    void mnuDeviceGroup_Click();
    void mnuDeviceListReload_Click();
    void mnuDeviceListSave_Click();
    void mnuDeviceListLoadAnother_Click();
    void mnuDeviceListSaveAs_Click();
    void mnuDeviceListDelete_Click();
    void mnuMeasureConfigGraph_Click();
    void mnuFileExit_Click();
    void mnuEditGeneralSettings_Click();
    void mnuEditDelete_Click();
    void mnuStatistic_Click();
    void mnuStatisticReset_Click();
    void mnuResetPrograms_Click();
    void mnuNumericTestOperation1_Click();
    void mnuMeasureStart_Click();
    void mnuData1_Click();
    void mnuProtocolSearch_Click();
    void mnuExportResults_Click();
    void mnuProcessCapability_Click();
    void mnuResultStoreBuild_Click();
    void mnuEditScpi_Click();
    void mnuMemoryInformation_Click();
    void mnuCheckReady_Click();
    void mnuWriteLogFile_Click();
    void mnuHelpContents_Click();
    void mnuProgramInfo_Click();
    void mnuReadMe_Click();
    void mnuSoftwareUpdate_Click();
    void mnuDownload_Click();
    void mnuUpload_Click();
    void mnuProperties_Click();
    void mnuParameterize_Click();
    void mnuNumericTestOperation_Click();
    void mnuData_Click();
    void mnuDelete_Click();
    void mnuDeviceListDelete1_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void createMenus();
    void createToolbar();
    QAction* addItem(QMenu* menu, const char* name, const QKeySequence& shortcut, void (frmMain::*slot)());
    void watchMouse(QWidget* widget);
    void onMouseMove(QObject* watched);
    void lvwDeviceList_DblClick();
    void lvwDeviceList_ItemCheck(QTreeWidgetItem* item);
    void lvwDeviceList_MouseUp(const QPoint& globalPos);
    void updateClock();
    /// Runs a command with the controls disabled around it.
    void disabledAround(const std::function<void()>& command);
    /// The device-list file commands' message boxes (caption 1081): the text by number, then (after
    /// an empty line) the detail.
    void deviceListMessage(int textNumber, bool success, const QString& detail = QString());
    /// The unload sequence.
    void unload();

    QString m_commandName;   ///< caption of the menu item, button or item that started the running command
    bool m_loaded = false;
    bool m_unloading = false;
    /// A close that waits for the handlers below it is asked again after kEndRetryMs.
    bool m_endPending = false;
    static constexpr int kEndRetryMs = 100;
    bool m_drawingList = false;
    /// What a device column's width is measured from: its caption and cells, and the look of the list.
    struct ColumnBasis {
        struct Cell {
            QString text;
            bool hidden = false;
            int check = -1;  ///< the check state, -1 without a check box
            QSize icon;      ///< the size the icon shows in, none without one
            QVariant font;
            QVariant sizeHint;
            bool operator==(const Cell&) const = default;
        };
        bool usable = false;  ///< false where the width depends on more than this
        QFont font;
        QFont headerFont;
        bool headerHidden = false;
        QSize iconSize;
        int indentation = 0;
        bool rootDecorated = false;
        const void* style = nullptr;
        const void* delegate = nullptr;
        QString caption;
        QList<Cell> cells;
        bool operator==(const ColumnBasis&) const = default;
    };
    /// The basis a device column was last sized from, and the width it got.
    struct SizedColumn {
        ColumnBasis basis;
        int width = -1;
    };
    QList<SizedColumn> m_sizedColumns;
    ColumnBasis deviceColumnBasis(int column) const;
    /// A group bar text's wrapped height as measured (in twips), with what it was measured from: each
    /// layout of the bar (the load, every resize) measures every item's text in every font it tries.
    struct KeptHeight {
        QString text;
        QFont font;
        int32_t width = 0;
        double scale = 0;  ///< twips per pixel
        int32_t height = 0;
    };
    QList<KeptHeight> m_keptHeights;
    /// The label's text's height in its font at the width, measured once for as long as the text,
    /// the font, the width and the screen's scale stay the same.
    int32_t groupTextHeight(QWidget* label, const QString& text, int32_t widthTwips);
};

/// The main window of the process; nullptr before start-up created it or after it was closed.
frmMain* mainForm();
void setMainForm(frmMain* form);

/// Says that a function is not available yet: text 9590 with the function's name, under the
/// product title, with the information icon.
void sub_MainNotAvailable(const QString& functionName);
/// The caption of a menu item or toolbar button as the user reads it (no "&", no trailing points).
QString PlainCaption(const QString& caption);

}  // namespace tormelle
