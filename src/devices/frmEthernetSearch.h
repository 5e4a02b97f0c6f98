#pragma once
// The Ethernet search window: the user finds instruments by a discovery run (on the configured
// broadcast address or at one typed address), moves them between the new-devices list and the
// selected-devices list, gives one of them new IP settings (frmEthernetSettingsConfig) and accepts
// the selection: every selected instrument is identified once more and the device table is rebuilt
// from the selected list in its order. Quit leaves the device table as it was.
//
// While a run waits or an acceptance runs, Accept, Quit, the moves, the Ethernet configuration and
// the close box do nothing; cmdSearchDevices stays the cancel button of a run.

#include "devices/modEthernetSearch.h"
#include "toolbox/FormDialog.h"

#include <array>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMovie;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace tormelle {

class clsIpAddressFields;

class frmEthernetSearch : public FormDialog {
    Q_OBJECT
public:
    explicit frmEthernetSearch(QWidget* parent = nullptr);
    ~frmEthernetSearch() override;

    QFrame* fraDevices;                 ///< frame without caption around the lists and the search controls
    QLabel* labNewDevices;              ///< text 5401
    QTreeWidget* lvwDeviceListLeft;     ///< new devices found by the search run
    QPushButton* cmdMoveRight;          ///< text 5403: the selected new device into the selected list
    QPushButton* cmdMoveLeft;           ///< text 5404: the selected device back to the new list
    QLabel* labSelectedDevices;         ///< text 5402
    QTreeWidget* lvwDeviceListRight;    ///< selected devices; at opening the device table's
    QPushButton* cmdSearchDevices;      ///< starts a search run, or cancels the waiting one
    QProgressBar* prgProgressBar;       ///< progress of the run's wait (hundredths of a second)
    QComboBox* cboWaitTime;             ///< "1 s" … "10 s"
    QRadioButton* optBroadcastSearch;   ///< automatic search on the broadcast address
    QRadioButton* optManualSearch;      ///< special search at one typed address
    QLabel* labSpecialIpAddress;        ///< caption of the typed address
    QLineEdit* txtTcpIpAddress;         ///< the box drawn behind the four address parts
    std::array<QLineEdit*, 4> txtTcpIpAddressPart;   ///< txtTcpIpAddress1 … 4
    std::array<QLineEdit*, 3> txtTcpIpAddressPoint;  ///< txtTcpIpAddressPoint1 … 3: the fixed dots
    QPushButton* cmdProperties;         ///< text 5408 "...": Ethernet configuration of the selected row
    QFrame* fraInfo;                    ///< reboot notice after a changed IP configuration
    QLabel* aniInfo;                    ///< the notice's animation
    QLabel* labRebootInfo;              ///< text 5413, blue
    QTimer* timInfo;                    ///< 30 s: hides the reboot notice
    QLabel* labError;                   ///< error line of the search run, red
    QPushButton* cmdOk;                 ///< text 5409: accept into the device list
    QPushButton* cmdCancel;             ///< text 5410: quit
    QPushButton* cmdHelp;               ///< help context 6500
    QStatusBar* stbStatus;              ///< one panel: the network adapter in use
    QLabel* stbStatusPanel1;            ///< the panel's text

    // ---- Procedures of the window ----
    /// The search run (the address empty for the automatic search, else the typed address with
    /// three-digit parts).
    void subEthernetSearchFindDevices(const QString& address);
    /// 1 when no two selected rows carry one IP address, else -1 after the message (text 2410).
    int16_t fktEthernetSearchCheckDoubleIpAddresses();
    /// Identifies every selected row in list order: 1 when all answered (also for an empty list), -1
    /// at the first that did not.
    int16_t fktEthernetSearchIdentifyAll();
    /// Identifies selected row `row` (from 1) through the scratch slot: 1 or -1.
    int16_t fktEthernetSearchIdentifyDevice(int row, bool askInfo);
    /// Busy (-1) disables the six buttons and refuses closing; 0 enables them and applies the rules.
    void subEthernetSearchSetBusy(int16_t busy);
    /// The enabling rules of the buttons, then columns 2 and 3 sized.
    void subEthernetSearchEnableControls();
    void subEthernetSearchMoveToSelected();
    void subEthernetSearchMoveToNew();
    /// The address parts and their caption are visible only with the special search.
    void subEthernetSearchShowManualAddress();
    void subEthernetSearchLoadAllFormResStrings();
    /// Columns 2, 3 and 4 of both lists sized to contents and header.
    void subEthernetSearchAutoSizeColumns();
    /// Opens the Ethernet configuration for the selected (else the first) selected-devices row; a row
    /// without MAC address opens nothing.
    void subEthernetSearchShowEthernetSettings();
    /// The reboot notice: the animation (when its clip opens), the blue text, and timInfo started.
    void subEthernetSettingsConfigShowRebootInfo();

    /// The rows of a list as values, and a row written back into a list item.
    static EthernetSearchRow RowOf(const QTreeWidgetItem* item);
    static void SetRow(QTreeWidgetItem* item, const EthernetSearchRow& row);
    /// One cell's value as the instrument or the device list gave it, and a cell written: the address
    /// column shows its value as the main window shows an address ("127.0.33.2") and keeps it as given.
    static QString Cell(const QTreeWidgetItem* item, int column);
    static void SetCell(QTreeWidgetItem* item, int column, const QString& value);
    /// The selected-devices rows in list order.
    std::vector<EthernetSearchRow> SelectedRows() const;
    /// True while a search run is in progress.
    bool isSearching() const { return m_searching; }
    /// True while an acceptance runs.
    bool isBusy() const { return m_busy; }

public slots:
    void cmdSearchDevices_Click();
    void cmdMoveRight_Click();
    void cmdMoveLeft_Click();
    void cmdProperties_Click();
    void cmdOk_Click();
    void cmdCancel_Click();
    void cmdHelp_Click();
    void timInfo_Timer();

protected:
    void userClose() override;
    void done(int result) override;

private:
    void saveDefaults();
    bool locked() const { return m_searching || m_busy; }
    void moveRow(QTreeWidget* source, QTreeWidget* destination);
    QTreeWidget* makeList(const char* name);
    QWidget* makeAddressBox();

    clsIpAddressFields* m_addressFields = nullptr;
    QWidget* m_addressBox = nullptr;
    QMovie* m_clip = nullptr;
    bool m_searching = false;
    bool m_busy = false;
};

/// Shows the search window modally over the parent (the active window when none); true once shown.
bool fkt_EthernetSearchShow(QWidget* parent = nullptr);

}  // namespace tormelle
