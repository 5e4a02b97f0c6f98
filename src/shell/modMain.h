#pragma once
// The procedures that drive the main window from anywhere in the program: its texts, the enabling
// of its controls around long operations, the status bar and device-group button, the operating
// tips, the device search, the device-list columns, the measurement-data window, the checks before
// the instrument settings dialog, the active dialog brought to the front and the switch into
// measurement mode. Each acts on the main window of the process and does nothing without one.

#include <QString>
#include <cstdint>

class QWidget;

namespace tormelle {

/// The generic text pass: a window's caption from its "tag", every control's caption from the text
/// numbered by its "tag" property (menu items: by their caption), tooltips from "tipTag". Text
/// numbers are taken as they stand (German); a failing step is skipped.
void sub_MainLoadFormTexts(QWidget* window);
/// The main window's caption, tooltips, menus, buttons and list headers in the current language.
void sub_MainLoadMainFormTexts();
/// Enables (true) or disables the device buttons, group bar, list, device-group button, toolbar and
/// menus; the search button follows searchEnabled. The device buttons stay disabled without rows.
void sub_MainEnableControls(bool enabled, bool searchEnabled);
/// Status bar panels 1 and 2, the tips, and the device-group button.
void sub_MainShowStatus();
/// While one lives, the status waits: it shows once, as it stands when the last one ends (the start
/// clears the station list and reads it right after; the empty list between wrote the tips into a
/// box that the rows hid at once).
class MainStatusHold {
public:
    MainStatusHold();
    ~MainStatusHold();
    MainStatusHold(const MainStatusHold&) = delete;
    MainStatusHold& operator=(const MainStatusHold&) = delete;
};
/// Shows or hides the operating tips; they are written anew whenever they show, and a hidden box holds none.
void sub_MainShowInfoText(bool visible);
/// A search's word to the main window: show puts the text into the info text line (the tips box
/// stays as it is), hide hides the tips box so that the rows found show.
void sub_MainShowSearchInfo(bool show, const QString& text);
/// The device search (serial: after the question; Ethernet: the search window), or the cancel of a
/// running serial search when the search button reads "Cancel".
void sub_MainSearchDevices(bool extended);
/// Sizes the device list's columns, hides the address (Ethernet) or IP column (serial) and switches
/// the reservation timer on (Ethernet) or off.
void sub_MainSetDeviceListColumns();
/// The measurement-data window (after "MEFR! 1" to the selected station).
void sub_MainShowMeasdataWindow();
/// The checks before the instrument settings dialog of a station and its opening: 1 when the
/// dialog was opened, -1 otherwise.
int16_t fkt_MainCheckDeviceVersion(int16_t slot);
/// Puts the window of the active FormId (2 to 15) on top, without activating it.
void sub_MainActiveFormToFront();
/// Measurement mode on: controls disabled, the link's report switches, the start, status, controls on.
void sub_MainSwitchMeasMode(int16_t reportTimeouts);

/// True while a window other than the main window is open and not modal (a dialog that keeps the
/// main window's controls disabled until it closes).
bool MainModelessDialogOpen();

/// The window name of a FormId (1 to 15); empty for other values.
QString FormIdWindowName(int formId);

/// Texts of the main window's services.
inline constexpr int kTextSearchDevices = 1053;   ///< "Search Devices..."
inline constexpr int kTextCancel = 1054;          ///< "Cancel"
inline constexpr int kTextNotAvailable = 9590;    ///< "The function '%%' is not available yet."
inline constexpr int kTextNoViewer = 9591;        ///< "No program was found to show the file '%%'."

}  // namespace tormelle
