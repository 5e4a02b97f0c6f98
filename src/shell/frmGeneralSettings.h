#pragma once
// The general settings dialog: ten tabs for the instrument and PLC interfaces, languages, user
// information and security, folders, backup handling, data actions, printing, presentation, colours
// and measurement mode (the data storage tab holds the results store's engine, server and lines). It loads the settings into its controls when it opens, and OK checks them,
// takes them over, saves the settings file and the registry values, re-opens both ports and switches
// the main window to the new language. A picked colour, the protocol bitmap, the autostart link and a
// confirmed program password take effect at once, also when the dialog is then cancelled.

#include "toolbox/FormDialog.h"

#include <QFrame>

#include <QMap>
#include <functional>
#include <memory>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QThread;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tormelle {

class clsToolTip;
struct AppSettings;

/// The help context of each tab (tab 0 to 9).
int GeneralSettingsHelpContext(int tab);

/// A colour box: shows a colour as its background and reports a click.
class ColourBox : public QFrame {
    Q_OBJECT
public:
    explicit ColourBox(QWidget* parent);
    /// The colour as the settings keep it (red + 256 × green + 65536 × blue).
    int32_t colourValue() const { return m_value; }
    void setColourValue(int32_t value);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int32_t m_value = 0;
};

class frmGeneralSettings : public FormDialog {
    Q_OBJECT
public:
    explicit frmGeneralSettings(QWidget* parent = nullptr);
    ~frmGeneralSettings() override;

    QTabWidget* SSTab1;
    QPushButton* cmdOk;
    QPushButton* cmdCancel;
    QPushButton* cmdHelp;

    // Tab 0: interfaces
    QGroupBox* fraInterface;
    QLabel* labPcPort;
    QComboBox* cboPcPort;
    QComboBox* cboPcPortTemp;  ///< hidden: the port number of each entry of cboPcPort
    QLabel* labBaudrate;
    QComboBox* cboBaudrate;
    QLineEdit* txtTcpPort;
    QLabel* labBlockcheck;
    QComboBox* cboBlockcheck;
    QLabel* labDataformat;
    QComboBox* cboDataFormat;
    QComboBox* cboNetworkAdapters;
    QComboBox* cboNetworkAdaptersMacAddress;  ///< hidden: the MAC address of each adapter
    QCheckBox* chkUseWindowsWinsock;
    QLabel* labBlockcheckInfo;
    QSlider* sliTimeout;        ///< hidden: [INTERFACE] TimeoutFactor in tenths
    QLabel* labTimeout;         ///< hidden
    QCheckBox* chkComprimizedCurve;  ///< hidden
    QGroupBox* fraSpsInterface;
    QLabel* labSpsPcPort;
    QComboBox* cboSpsPcPort;
    QComboBox* cboSpsPcPortTemp;  ///< hidden: the port number of each entry of cboSpsPcPort
    QLabel* labSpsBaudrate;
    QComboBox* cboSpsBaudrate;
    QLineEdit* txtSpsTcpPort;
    QCheckBox* chkSpontaneousMsg;
    QLabel* labSpsDataformat;   ///< hidden
    QLabel* labTextStandard;

    // Tab 1: international
    QGroupBox* fraLanguage;
    QLabel* labLanguageProgram;
    QComboBox* cboLanguageProgram;
    QLabel* labLanguageHelp;
    QComboBox* cboLanguageHelp;
    QLabel* labLanguageSystem;
    QLineEdit* txtLanguageSystemId;
    QLineEdit* txtLanguageSystem;
    QGroupBox* fraDecimals;
    QLabel* labDecimalPos;
    QComboBox* cboDecimalPos;
    QLabel* labDecimalSep;
    QLineEdit* txtDecimalSep;

    // Tab 2: security
    QGroupBox* fraUserInformation;
    QLabel* labUserName;
    QLineEdit* txtRegUsername;
    QLabel* labCompany;
    QLineEdit* txtRegCompany;
    QLabel* labPassword;
    QLineEdit* txtRegPassword;  ///< a new program password; opens empty and never shows the stored one
    QGroupBox* fraSecurity;
    QSlider* sliRegUserlevel;   ///< 0 (top) high security, 1 low security
    QLabel* labHighSecurity;
    QLabel* labLowSecurity;
    QPushButton* cmdChange;

    // Tab 3: data storage
    QGroupBox* fraDeviceSettings;
    QLabel* labDeviceSettings;
    QLineEdit* txtDeviceSettingsPath;
    QPushButton* cmdChangeParameterSettingsPath;
    QPushButton* cmdShowParameterSettingsPath;
    QLabel* labProtocols;
    QLineEdit* txtProtocolPath;
    QPushButton* cmdChangeProtocolPath;
    QPushButton* cmdShowProtocolPath;
    QLabel* labMeasdata;
    QLineEdit* txtMeasdataPath;
    QPushButton* cmdChangeMeasdataPath;
    QPushButton* cmdShowMeasdataPath;
    QLabel* labGraphic;
    QLineEdit* txtGraphicPath;
    QPushButton* cmdChangeGraphicPath;
    QPushButton* cmdShowGraphicPath;
    QLabel* labStatistics;
    QLineEdit* txtStatisticsPath;
    QPushButton* cmdChangeStatisticsPath;
    QPushButton* cmdShowStatisticsPath;
    QLabel* labPlugins;
    QLineEdit* txtPluginPath;
    QPushButton* cmdChangePluginPath;
    QPushButton* cmdShowPluginPath;
    QLabel* labProgramSettings;
    QLineEdit* txtSettingsPath;
    QPushButton* cmdShowDir;
    // The results store: where it is kept, its server, this line's name and the other lines' folders.
    QGroupBox* fraResultStore;
    QLabel* labResultStoreEngine;
    QComboBox* cboResultStoreEngine;  ///< 0 SQLite in the data folder, 1 a PostgreSQL server
    QLabel* labResultStoreLine;
    QLineEdit* txtResultStoreLine;
    QLabel* labResultStoreHost;
    QLineEdit* txtResultStoreHost;
    QLabel* labResultStorePort;
    QLineEdit* txtResultStorePort;
    QLabel* labResultStoreDatabase;
    QLineEdit* txtResultStoreDatabase;
    QLabel* labResultStoreUser;
    QLineEdit* txtResultStoreUser;
    QLabel* labResultStoreSslMode;
    QComboBox* cboResultStoreSslMode;
    QLabel* labResultStoreKeepMonths;
    QSpinBox* spnResultStoreKeepMonths;  ///< the months whose rows the store keeps (0: every month)
    QLabel* labResultStorePassword;   ///< where the password comes from (it is never entered here)
    QPushButton* cmdResultStoreTest;
    QLabel* labResultStoreCheck;      ///< what the connection test found, in words
    QLabel* labResultStoreLines;
    QTableWidget* grdResultStoreLines;  ///< each other line and the folder through which it is reached

    // Tab 4: backup
    QGroupBox* fraDownload;
    QCheckBox* chkSaveUnnamedPrograms;
    QGroupBox* fraUploadBackupfile;
    QLabel* labUploadReset;
    QLabel* labUploadFile;
    QLabel* labUploadDoNothing;
    QLabel* labStatistic;
    QRadioButton* optUploadStatisticReset;
    QRadioButton* optUploadStatisticFile;
    QRadioButton* optUploadStatisticDoNothing;
    QLabel* labTrend;
    QRadioButton* optUploadTrendReset;
    QRadioButton* optUploadTrendFile;
    QLabel* labInfoBackup;
    QLabel* labTextStandard1;

    // Tab 5: actions
    QTreeWidget* lvwPlugins;
    QPushButton* cmdPluginNew;
    QPushButton* cmdPluginRemove;
    QPushButton* cmdPluginProperties;

    // Tab 6: printing
    QGroupBox* fraProtocolIcon;
    QLabel* imgProtocolIcon;
    QPushButton* cmdChangeIcon;
    QPushButton* cmdDeleteIcon;
    QGroupBox* fraPrinter;
    QLabel* labPrinter;
    QComboBox* cboPrinter;
    QGroupBox* fraFootnoteText;
    QLineEdit* txtFootnoteText;

    // Tab 7: presentation
    QGroupBox* fraMessages;
    QCheckBox* chkCommunicationCountMessage;
    QCheckBox* chkSettingsChangedMessage;
    QGroupBox* labCurveStyle;
    QLabel* labKurvenSchar;
    QLineEdit* txtKurvenScharEinmessen;
    QLabel* labLineWidth;
    QComboBox* cboLineWidth;
    QLabel* labPlotStyle;
    QComboBox* cboPlotStyle;
    QCheckBox* chkFillEnvelopeBase;
    QPushButton* cmdStandardPresentation;

    // Tab 8: colours (boxes and labels in the order of GeneralSettingsColours())
    QGroupBox* fraColors;
    QList<ColourBox*> colourBoxes;
    QList<QLabel*> colourLabels;
    QPushButton* cmdStandardColors;

    // Tab 9: measurement mode
    QGroupBox* fraMeasmode;
    QLabel* labMaxCurvesMeas;
    QLineEdit* txtKurvenScharMessbetrieb;
    QLabel* labFormatierung;
    QComboBox* cboFormatierungTeileSN;
    QCheckBox* chkManuellSkalieren;
    QGroupBox* fraMeasmodeDrive;
    QCheckBox* chkCheckDir;
    QLineEdit* txtDirWarningSize;
    QLabel* labDirWarningSize;
    QLineEdit* txtDirQuitSize;
    QLabel* labDirQuitSize;
    QGroupBox* fraMeasmodeAutostart;
    QPushButton* cmdCreateMeasmodeAutostart;
    QLineEdit* txtAutostartDelay;
    QLabel* labAutostartDelayUnit;  ///< "s"
    QLabel* labMeasmodeAutostartDelay;

    /// -1 while the program-password box holds a change that was not checked yet.
    bool blnPasswordChanged = false;

    /// Sets every text of the dialog in the current language and fills the lists of texts.
    void subGeneralSettingsLoadAllFormResStrings();
    /// Shows the controls of the chosen instrument-port kind and the block-check hint.
    void subGeneralSettingsInterfaceCheck();
    /// Fills a pair of port lists from the serial-port list text and chooses the stored port.
    void subGeneralSettingsFillPortList(const QString& portListText, QComboBox* visibleList, QComboBox* numberList,
                                        int16_t currentValue, int16_t plcFlag);
    /// Opens the properties of the selected action row.
    void subGeneralSettingsShowPluginProperties();
    /// Puts the protocol bitmap into imgProtocolIcon: -1 when it is the user's own ("Custom.bmp"),
    /// 0 for "Default.bmp" or a picture that cannot be loaded.
    int16_t fktGeneralSettingsLoadProtocolIcon();
    /// -1 unlocks name, company, password and security level; any other value locks them.
    void subGeneralSettingsUnlock(int16_t unlock);

    // Seams of the system dialogs, which tests replace.
    /// The folder browser: title and start folder; the chosen folder (the start folder or empty when cancelled).
    std::function<QString(const QString& title, const QString& startFolder)> folderDialog;
    /// The file dialog of the bitmap: title, filter ("Bitmap (*.bmp)"); the chosen file or empty.
    std::function<QString(const QString& title, const QString& filter)> fileDialog;
    /// The colour dialog: title and preset colour value; true and the picked value, or false.
    std::function<bool(const QString& title, int32_t preset, int32_t* picked)> colourDialog;
    /// Prepares the action properties dialog before it is shown (tests answer it here).
    std::function<void(QDialog* properties)> onPluginProperties;

public slots:
    void cmdOk_Click();
    void cmdCancel_Click();
    void cmdHelp_Click();
    void cboPcPort_Click();
    void cboBlockcheck_Click();
    void cboDataFormat_Click();
    void cboSpsPcPort_Click();
    void cboNetworkAdapters_Change();
    void cboLanguageProgram_Click();
    void cmdChangeIcon_Click();
    void cmdDeleteIcon_Click();
    void cmdCreateMeasmodeAutostart_Click();
    void cmdPluginNew_Click();
    void cmdPluginProperties_Click();
    void cmdPluginRemove_Click();
    void cmdStandardColors_Click();
    void cmdStandardPresentation_Click();
    void chkCheckDir_Click();
    void cmdChange_Click();
    void txtRegPassword_Change();
    void txtRegPassword_Click();
    void txtRegPassword_Validate();
    void cboResultStoreEngine_Click();
    /// Tests the connection to the store's server as the fields name it, on a thread of its own; the
    /// result shows in labResultStoreCheck.
    void cmdResultStoreTest_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void userClose() override;

private:
    void createControls();
    void loadSettings();
    /// Sets a list's position; the list's handler runs also when the position stays the same.
    void setPosition(QComboBox* list, int position);
    /// Sets a check box; its handler runs also when the state stays the same.
    void setChecked(QCheckBox* box, bool checked);
    void colourBox_Click(int index);
    void changeFolder(int row);
    void showFolder(QLineEdit* box);
    /// The numeric boxes' check at OK: false (with a message naming the field) when one holds no
    /// whole number or one outside its setting's range.
    bool checkNumberBoxes();
    /// The other lines' folders at OK: false (with a message naming the folder) when a folder has no
    /// line's name.
    bool checkStoreLines();
    /// Takes every setting over, saves and re-opens the ports (OK after its questions).
    void takeOver();
    /// The results store's settings as the fields give them (the rest from the settings).
    AppSettings resultStoreSettings() const;
    void loadResultStore();

    QMap<QObject*, std::function<void()>> m_handlers;
    QString m_portListText;
    float m_loadedTimeoutFactor = 1.0f;
    QButtonGroup* m_statisticGroup = nullptr;
    QButtonGroup* m_trendGroup = nullptr;
    std::unique_ptr<clsToolTip> m_toolTip;
    QList<QToolButton*> m_tabButtons;
    /// The connection test under way (null when none): the window waits for it when it closes.
    QThread* m_storeTest = nullptr;
};

/// Shows the general settings dialog modally (the main window's command).
void sub_MainShowGeneralSettings(QWidget* parent = nullptr);

}  // namespace tormelle
