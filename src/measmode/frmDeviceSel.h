#pragma once
// The device selection dialog: picks one instrument of the device list, as the device of a new
// group member or as the target of a program or of the instrument settings. Only
// fkt_DataSelectDevice opens it and waits for it; the choice goes back in CommContext's
// intCurrentDevice (-1: nothing chosen). Continue and Cancel report completion; a close during
// loading or by the close box chooses nothing, which the waiting procedure notices by the dialog
// being gone.

#include "toolbox/FormDialog.h"

#include <cstdint>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace tormelle {

/// Name, FormId and help context of the dialog.
inline constexpr char kFormDeviceSelName[] = "frmDeviceSel";
inline constexpr uint8_t kFormIdDeviceSel = 7;
inline constexpr int32_t kDeviceSelHelpContext = 3200;

class frmDeviceSel : public FormDialog {
    Q_OBJECT
public:
    /// Creates and loads the dialog; when the device list is empty it is loaded() false and must not
    /// be shown.
    explicit frmDeviceSel(QWidget* parent = nullptr);
    ~frmDeviceSel() override;

    QGroupBox* fraDeviceSel;     ///< text 3303
    QLabel* picDevice;           ///< the instrument's picture in the frame
    QLabel* labDeviceData;       ///< version, serial number and calibration date of the entry (two lines)
    QComboBox* cboDeviceList;    ///< one entry per device slot, entry index = slot
    QPushButton* OKButton;       ///< "Continue" (3301), the default button
    QPushButton* CancelButton;   ///< "Cancel" (3302)
    QPushButton* cmdHelp;        ///< help context 3200

    /// Whether loading found devices to list (otherwise the dialog closed during loading).
    bool loaded() const { return m_loaded; }

    /// The entry text of slot i: "<address> "Station name" (serial number)".
    static QString DeviceEntryText(int16_t slot);
    /// The detail text of slot i: software version, serial number and calibration date.
    static QString DeviceDetailText(int16_t slot);

    /// Writes the detail text of that entry into labDeviceData (nothing for no entry).
    void fktDeviceSelSetDeviceText(int16_t index);
    /// Fills cboDeviceList and selects the device marked in the main window: 1 when filled, -1 when
    /// the device list is empty.
    int16_t fktDeviceSelFillDeviceList();
    void subDeviceSelLoadFormTexts();

    void OKButton_Click();
    void CancelButton_Click();
    void cmdHelp_Click();

protected:
    void userClose() override;
    void changeEvent(QEvent* event) override;

private:
    bool m_loaded = false;
};

/// Shows the dialog modally over the active window (the opener of the name "frmDeviceSel"); returns
/// once it has closed.
bool fkt_DeviceSelShow();

}  // namespace tormelle
