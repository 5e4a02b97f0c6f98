#pragma once
// The station properties dialog: what the selected instrument reported about itself, the
// measurement-mode settings kept for it (data collection, remark, batch, component and part-number
// numbering), its hourly OK/NOK statistics, and its communication settings (bus address, IP
// configuration, host-IP limitation). OK checks the entries, takes them into the device table and
// sends a changed station name ("STAN! "), IP configuration ("IPEX! ", only over the serial line) and
// host-IP limitation ("HOST! ") to the instrument. Every close stores the stacking of the chart.

#include "toolbox/FormDialog.h"

#include <QString>
#include <array>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace tormelle {

class CStatChart;
class clsIpAddressFields;

class frmProperties : public FormDialog {
    Q_OBJECT
public:
    /// Loads the station selected in the device list; without one the selection message shows and
    /// the dialog holds no station (hasStation() false).
    explicit frmProperties(QWidget* parent = nullptr);
    ~frmProperties() override;

    /// Whether loading found a station.
    bool hasStation() const { return intSlot >= 0; }
    /// The slot the dialog works on, -1 without one.
    int16_t intSlot = -1;

    QTabWidget* tabSsTab;
    QPushButton* cmdResetStatistic;
    QPushButton* cmdHelp;
    QPushButton* cmdOk;
    QPushButton* cmdCancel;

    // Tab 0: general
    QGroupBox* fraGeneral;
    QLabel* labStationName;
    QLineEdit* txtStation;
    QLineEdit* txtDeviceName;
    QLabel* labCalDate;
    QLineEdit* txtCalDate;
    QLabel* labNote;
    QLabel* labVersion;
    QLineEdit* txtSoftVersion;
    QLabel* labSerial;
    QLineEdit* txtSerial;
    QLabel* labTorm1Version;
    QLabel* labTormP1Text;
    QLabel* labTorm2Communication;
    QLabel* labTormP2Text;
    QLabel* labGeraetefehler;           ///< device error note, red
    QLabel* labSonderVersion;           ///< special version note
    QLabel* labSoftwareCompatibility;   ///< compatibility note, red

    // Tab 1: measurement mode
    QGroupBox* fraDataStorage;
    QLabel* labAtIO;
    QComboBox* cboIoData;
    QLabel* labAtNIO;
    QComboBox* cboNioData;
    QLabel* labRemark;
    QLineEdit* txtRemark;
    QGroupBox* fraComponent;
    QComboBox* cboComponent;
    QLabel* labManualComponent;
    QLineEdit* txtManualComponent;
    QGroupBox* fraCharge;
    QComboBox* cboCharge;
    QLabel* labManualCharge;
    QLineEdit* txtManualCharge;
    QGroupBox* fraSerial;
    QLabel* labCounter;
    QComboBox* cboSerialCount;
    QLabel* labSerialLast;
    QLineEdit* txtSerialLast;
    QLabel* labSerialNext;
    QLabel* labSerialP1;                ///< "%1" above the prefix box
    QLineEdit* txtSerialP1;
    QLineEdit* txtSerialNext;
    QLabel* labSerialP2;                ///< "%2" above the suffix box
    QLineEdit* txtSerialP2;
    QLabel* labDeviceGroupInfo;

    // Tab 2: statistic
    CStatChart* mscStatisticTime;
    QCheckBox* chkStatisticStacking;    ///< checked: the bars side by side
    QLineEdit* txtDate;

    // Tab 3: communication
    QGroupBox* fraSerialCom;
    QLabel* labAdress;
    QLineEdit* txtAdress;
    QGroupBox* fraEthernet;
    QLabel* labTcpAdress;
    std::array<QLineEdit*, 4> txtTcpIpAddress{};   ///< txtTcpIpAddress1 … 4
    QLabel* labSubnet;
    std::array<QLineEdit*, 4> txtSubnet{};         ///< txtSubnet1 … 4
    QLabel* labGateway;
    std::array<QLineEdit*, 4> txtGateway{};        ///< txtGateway1 … 4
    QLabel* labUdpPort;
    QLineEdit* txtUdpPort;
    QLabel* labEthernetVersion;
    QLineEdit* txtEthernetVersion;
    QLabel* labMacAdresse;
    QLineEdit* txtMacAdresse;
    QGroupBox* fraHostIpLimitation;
    std::array<QCheckBox*, 3> chkHostIpLimitation{};                 ///< chkHostIp1Limitation … 3
    std::array<std::array<QLineEdit*, 4>, 3> txtHostIpLimitation{};  ///< txtHostIp1Limitation1 … txtHostIp3Limitation4
    QGroupBox* fraSystemIpAddress;
    QLabel* labSystemIpAddress;
    QLabel* labSystemIpAddressValue;

    /// The enabling of the manual batch, manual component and next-number boxes by their lists;
    /// nothing while a device group is active or before loading has finished.
    void fkt_PropertiesEnableControls();
    /// Draws the hourly chart of the station again.
    void sub_PropertiesShowStatistic();

public slots:
    void cmdOk_Click();
    void cmdCancel_Click();
    void cmdHelp_Click();
    void cmdResetStatistic_Click();
    void tabSsTab_Click();
    /// The compatibility note, which asks for a program update, opens the version check.
    void labSoftwareCompatibility_Click();

protected:
    void userClose() override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void loadTexts();
    void loadStation();
    /// The checks of a length-ruled box on a change by the user.
    void checkTextBox(QLineEdit* box, int16_t maxLength, QString& kept, bool identifierOnly);
    void checkNumericBox(QLineEdit* box, QString& kept);
    void txtAdress_LostFocus();
    /// Stops OK with the UDP-port message when the IP configuration would be sent with a port that
    /// is no whole number 1 to 65535; true when OK may go on.
    bool udpPortUsable(bool ipConfigSent);
    bool ipConfigWouldBeSent() const;
    QString addressOf(const std::array<QLineEdit*, 4>& boxes) const;

    clsIpAddressFields* m_addressFields = nullptr;
    bool m_loaded = false;
    // Last accepted texts of the ruled boxes.
    QString m_keptName;
    QString m_keptCharge;
    QString m_keptComponent;
    QString m_keptPrefix;
    QString m_keptSuffix;
    QString m_keptNext;
    QString m_keptUdpPort;
    QString m_keptAddress;
};

/// Opens the dialog for the station selected in the device list (modal); false when none is
/// selected (the selection message has been shown).
bool fkt_PropertiesShow(QWidget* parent = nullptr);

}  // namespace tormelle
