#pragma once
// The two service functions that the about box and the main window's menu start on the selected
// station: the service menu behind its access code, and the numeric test operation, in which the
// instrument's PLC lines are tested by hand. They live with the device table because they select,
// identify and reserve a station; the windows they open are shown by name through the window seam.

#include <QString>
#include <cstdint>

namespace tormelle {

/// Texts of the two service functions.
inline constexpr int kTextServiceMenuPrompt = 7264;       ///< "Please enter the password for the service menu!"
inline constexpr int kTextTestOperationTooOld = 7267;     ///< "The %% 'Station %%' with serial no. '%%' doesn't support …"
inline constexpr int kTextTestOperationTitle = 7268;      ///< "Numeric Test Operation"
inline constexpr int kTextTestOperationConfirm = 7269;    ///< "Do you really want to run the numeric test operation?%%…"

/// Windows shown through uiServices().showModalForm.
inline constexpr char kFormService[] = "frmService";
inline constexpr char kFormSpsTest[] = "frmSpsTest";
/// Argument for frmService: the index of the tab to hide ("3", the device-type tab); an empty
/// argument shows every tab.
inline constexpr char kServiceHideDeviceTypeTab[] = "3";

/// Oldest firmware that knows the numeric test operation and the service menu.
inline constexpr int32_t kServiceFirmware = 200601;

/// Opens the instrument port, takes the selected station (message when none), reads its "INFO?",
/// asks for the service access code in the password prompt and, when it was given, shows the
/// service menu modally. keyText is what was typed in the about box; the device-type tab shows only
/// when it contains the service-tab word (compared in upper case). Stops quietly (beyond the
/// messages of the steps) when a step fails or the prompt is refused; without an access code in the
/// settings the menu stays shut.
void sub_FormatOpenServiceMenu(const QString& keyText);

/// Runs the numeric test operation on the selected station: duplicate-address check, port, station,
/// firmware check, confirmation (question, or the program password at high security), reservation,
/// "TEST! 1" (with "PIKZ! 0" / "PIKZ! 1" around the test for stations with bit value 1 of their
/// first hardware field), the PLC test window, release. 1 when the test window ran and the release
/// succeeded, else -1. When the test window could not run, "TEST! 0" ends the instrument's test
/// mode here. The release follows whenever the reservation succeeded.
int16_t fkt_FormatRunNumericTestOperation();

}  // namespace tormelle
