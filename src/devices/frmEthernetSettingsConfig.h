#pragma once
// The Ethernet configuration window: gives one instrument of the search window's selected list a
// new IP address, subnet mask, gateway and UDP port. It shows the row's network settings, the
// firmware of the instrument's Ethernet module and its MAC address; OK checks the entries and, when
// something changed and the user confirms, sends "IPEX! " to the broadcast address, naming the
// instrument by its serial number. On success the row takes the new values and the search window
// shows a reboot notice.

#include "toolbox/FormDialog.h"

#include <array>
#include <cstdint>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tormelle {

class clsIpAddressFields;
class frmEthernetSearch;

class frmEthernetSettingsConfig : public FormDialog {
    Q_OBJECT
public:
    /// The window for selected-devices row `row` (from 1) of the search window, filled from the row.
    frmEthernetSettingsConfig(frmEthernetSearch* search, int row);
    ~frmEthernetSettingsConfig() override;

    QGroupBox* fraEthernet;                       ///< text 5601
    QLabel* labTcpAdress;                         ///< text 5602
    QLineEdit* txtTcpIpAddress;                   ///< box behind the IP address parts
    std::array<QLineEdit*, 4> txtTcpIpAddressPart;   ///< txtTcpIpAddress1 … 4
    std::array<QLineEdit*, 3> txtTcpIpAddressPoint;  ///< txtTcpIpAddressPoint1 … 3
    QLabel* labSubnet;                            ///< text 5603
    QLineEdit* txtSubnet;
    std::array<QLineEdit*, 4> txtSubnetPart;      ///< txtSubnet1 … 4
    std::array<QLineEdit*, 3> txtSubnetPoint;     ///< txtSubnetPoint1 … 3
    QLabel* labGateway;                           ///< text 5604
    QLineEdit* txtGateway;
    std::array<QLineEdit*, 4> txtGatewayPart;     ///< txtGateway1 … 4
    std::array<QLineEdit*, 3> txtGatewayPoint;    ///< txtGatewayPoint1 … 3
    QLabel* labUdpPort;                           ///< text 5605
    QLineEdit* txtUdpPort;                        ///< UDP port, a whole number 1 to 65535
    QLabel* labEthernetVersion;                   ///< text 5606
    QLineEdit* txtEthernetVersion;                ///< firmware of the Ethernet module, read-only
    QLabel* labMacAdresse;                        ///< text 5607
    QLineEdit* txtMacAdresse;                     ///< MAC address, read-only
    QLabel* labNote;                              ///< the firmware note (text 5612), red
    QPushButton* cmdOk;                           ///< text 5608
    QPushButton* cmdCancel;                       ///< text 5609
    QPushButton* cmdHelp;                         ///< help context 6550

    /// Index (from 1) of the selected-devices row being configured.
    int16_t intRowIndex = 1;

    void subEthernetSettingsConfigLoadAllFormResStrings();
    /// Compares, asks, sends "IPEX! " through the lent slot 0 and updates the row on success.
    void subEthernetSettingsConfigTransmitSettings(int16_t rowIndex);
    /// True when the window's entries differ from the row (texts compared exactly).
    bool SettingsChanged() const;
    /// Whether the firmware note is shown.
    bool FirmwareNoteShown() const { return m_noteShown; }

public slots:
    void cmdOk_Click();
    void cmdCancel_Click();
    void cmdHelp_Click();

protected:
    void userClose() override;

private:
    QString fixedAddress(const std::array<QLineEdit*, 4>& parts) const;
    QString rowText(int column) const;
    void setRowText(int column, const QString& text);

    frmEthernetSearch* m_search;
    clsIpAddressFields* m_addressFields = nullptr;
    bool m_noteShown = false;
};

}  // namespace tormelle
