#pragma once
// Procedures that the program's windows share: twips, the owner of message boxes, the custom icon
// and picture, fade-in, help, text height, combo drop-down widths, the main window's tool bar and
// menus, the device-list icons, the batch box, and the checks and caret movement of the four-part
// IP address boxes. Most take a form and reach its controls by object name: a form that lacks a
// named control raises run-time error 438 for the caller's error trap.

#include "toolbox/modConvert.h"
#include "toolbox/modFormatCheck.h"

#include <QAbstractButton>
#include <QIcon>
#include <QSize>
#include <QString>
#include <QWidget>
#include <cstdint>

class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace tormelle {

/// Twips (15 a pixel at 96 dpi) to whole pixels and back, by AppPaths::dblTwipsPerPixel.
int TwipsToPixels(double twips);
double PixelsToTwips(double pixels);
/// The client size of a dialog whose outer size (frame and title bar included, as the window sizes
/// of the program are given) is width × height twips.
QSize DialogClientSize(double widthTwips, double heightTwips);
/// Frame allowance of those outer sizes: a fixed dialog frame of 3 pixels on each side and a title
/// bar of 19 pixels.
inline constexpr int kDialogFrameWidthPixels = 6;
inline constexpr int kDialogFrameHeightPixels = 25;

/// Places a control at left, top with width × height, all in twips.
void SetTwipsGeometry(QWidget* control, double left, double top, double width, double height);

/// Moves a window so that its middle stands in the middle of the primary screen's free area (the
/// screen without its task bars); nothing when there is no screen.
void CenterOnScreen(QWidget* window);

/// The handle a window is known by in AppState (owner of message boxes).
qintptr WindowHandle(const QWidget* window);
/// The open window whose handle AppState::lngOwnerHwnd holds, or nullptr.
QWidget* fkt_SystemOwnerWindow();
/// The window that a box or dialog opened now belongs to, so that it stands above the window the user
/// works in: `requested` when given; else the active window when no modal window blocks it; else the
/// topmost modal window (a box owned by a window under it would stand behind it, and the modal window
/// would look frozen); else the window that owns the program's boxes (fkt_SystemOwnerWindow) when it
/// is shown; else nullptr.
QWidget* DialogOwner(QWidget* requested = nullptr);

/// Whether a focus-out event is the user leaving the control within its window (Tab, a click, a
/// shortcut), not its window losing the active state (another window, a box, a menu coming up): a
/// check of what was typed runs when the control is left, never because a box came up.
bool FocusLeavesControl(const QEvent* event);

/// The owner bookkeeping of a dialog: at load the current owner of message boxes and the active
/// FormId are kept and the dialog takes their place; at unload both are put back.
class DialogOwnerScope {
public:
    /// formId 0 leaves bytActiveFormId alone (windows that only become the owner).
    void enter(QWidget* window, uint8_t formId);
    void leave();
    bool active() const { return m_active; }

private:
    bool m_active = false;
    bool m_setsFormId = false;
    qintptr m_savedOwner = 0;
    uint8_t m_savedFormId = 0;
};

/// A control of a form by object name; raises run-time error 438 when the form has none of that kind.
template <typename T>
T* FormControl(QWidget* form, const QString& name)
{
    T* control = form ? form->findChild<T*>(name) : nullptr;
    if (!control)
        RaiseRuntimeError(438, QStringLiteral("Object doesn't support this property or method: ") + name);
    return control;
}

/// Controls made in code with their object name, for windows that build their controls themselves
/// (a window takes them with "using controls::Make;" and so on).
namespace controls {
/// The control, given that object name.
template <typename T>
T* Named(T* control, const char* name)
{
    control->setObjectName(QLatin1String(name));
    return control;
}
template <typename T>
T* Make(QWidget* parent, const char* name)
{
    return Named(new T(parent), name);
}
/// A label for plain text, word-wrapped when asked.
QLabel* MakeLabel(QWidget* parent, const char* name, bool wrap = false);
/// A push button that does not become the default button when it has the focus.
QPushButton* MakeButton(QWidget* parent, const char* name);
}  // namespace controls

/// Whether the check box or option button of that name on the form is checked (a check box only when
/// fully checked, its value 1); raises run-time error 438 when the form has no such button.
bool IsButtonChecked(QWidget* form, const QString& name);

/// A file below the program folder found without regard to case ("System/CustomIcon.ico"); empty
/// when there is none. Each folder and the file are taken as spelled first; where that spelling holds
/// nothing, every other spelling of the folder is looked in.
QString ProgramFileNoCase(const QString& relativePath);
/// Loads "system/CustomIcon.ico" of the program folder as the form's icon: -1 when loaded, 0 otherwise
/// (the icon stays as designed).
int16_t fkt_FileSetCustomIcon(QWidget* form);
/// The same for "system/CustomBitmap.bmp" into a picture label.
int16_t fkt_FileSetCustomBitmap(QLabel* image);
/// Forgets which damaged custom pictures were named already (tests; each is named once a run).
void resetCustomPictureNotices();

/// Fades a window in: opacity 0, step, 2·step … while below 255 (of 255), 20 ms apart, letting
/// pending events run; the last value set stays (250 with step 5).
void sub_FormatFadeIn(QWidget* window, int step);
/// The opacity steps of a fade-in (0, 5, …, 250 for step 5).
QList<int> FadeInSteps(int step);

/// The program's help at its start page, or at a context number; failures are ignored.
void sub_FormatShowHelp(QWidget* window);
void sub_FormatShowHelpContext(QWidget* window, int32_t context);

/// The height in twips that the text needs word-wrapped to that width (twips) in the form's font.
int32_t fkt_FormatGetTextHeight(QWidget* form, const QString& text, int32_t widthTwips);

/// The smallest font a text is shrunk to so that it shows whole [points].
inline constexpr double kSmallestFontPoints = 6.0;

/// Sets a button's text; a text wider than the button makes the button's font smaller, half a point
/// at a time down to 6 points, until it fits (some languages need more room than the window was laid
/// out for). A text that fits keeps the window's font.
void sub_FormatSetButtonTextFitting(QAbstractButton* button, const QString& text);

/// Puts a checked box's text as its check left it: where the check took the typed text back, the text
/// it kept goes in with the caret behind it, and a tip under the box says that the entered value is
/// invalid (as a numeric field says it), so that a refused key is never taken back without a word.
/// Returns whether the text was taken back.
bool sub_FormatTakeCheckedText(QLineEdit* box, const TextBoxState& state);

/// Dynamic properties by which a control says that its place is meant where it would look like a
/// fault from outside: kLiesOverProperty holds the object names (a QStringList) of the siblings it lies
/// over on purpose (a box of tips laid over a list until the list is needed); kEdgeHiddenProperty
/// (true) says that it reaches beyond its parent's edge on purpose (a frame whose top border stays
/// hidden under the edge).
inline constexpr const char* kLiesOverProperty = "liesOver";
/// (true) A control that shows part of its contents and scrolls to the rest on purpose (a row of a
/// tab for each of many stations, a list of many columns each as wide as its texts).
inline constexpr const char* kScrollsOnPurposeProperty = "scrollsOnPurpose";
inline constexpr const char* kEdgeHiddenProperty = "edgeHidden";
/// Dynamic property (true) of a control whose caption is a fixed name that reads the same in every
/// language (the signal names printed at the instrument's PLC connector): no text of a language.
inline constexpr const char* kSameInEveryLanguageProperty = "sameInEveryLanguage";
/// Dynamic property (true) of a check or option box that breaks its caption into lines within its
/// width: the caption fits when each line does and the lines fit the box's height.
inline constexpr const char* kWrapsCaptionProperty = "wrapsCaption";

/// The width (and, for a word-wrapped label, the height; else 0) that a caption control needs to show
/// its text whole: a label, check or option box, push button, or a list box that shows its choice (its
/// widest entry); 0 × 0 for a control without a text to fit (a picture, an empty caption, an editable
/// list, a control that elides on purpose).
QSize CaptionRoom(const QWidget* control);
/// Grows each caption control of the window (label, check or option box, push button) whose text is
/// wider than the control the least that shows the text whole: to the right, else to the left, else
/// to both sides, where the grown control stays inside its parent and clear of every sibling that is
/// not hidden; a word-wrapped label grows downwards by the same rule; a list box grows to its widest
/// entry. A label whose caption reaches into the column of boxes beside it moves that column right
/// (each box keeps its right edge and still holds what it shows). A control without such room, a
/// picture, and a label that elides on purpose keep their size. Windows call it once their texts
/// are loaded (the places are designed for narrower fonts than some platforms have).
void sub_FormatFitCaptions(QWidget* window);

/// The drop-down width a combo box gets: its widest entry + 10 pixels, + 15 more with over 8 entries.
int ComboDropDownWidth(QComboBox* combo);
/// Sets the drop-down width of a combo box (pixels; below 0: from its entries). The drop-down is never
/// narrower than the box.
void sub_FormatSetComboWidth(QComboBox* combo, int widthPixels = -1);

/// Enables or disables every action of the main window's tool bar "tbToolBar" and its top menus
/// mnuFile, mnuEdit, mnuSpecial, mnuHelp and mnuMeasure.
void sub_FormatEnableMainToolbar(QWidget* mainWindow, bool enabled);

/// Where a list row keeps the number of the icon it shows (first column), for the lists that choose
/// their rows' icons by number.
inline constexpr int kListIconRole = Qt::UserRole + 1;

/// The picture of a device-list icon (1, 3, 5, 6, 7); a null icon for other numbers.
QIcon DeviceListIcon(int number);
/// Sets the icon of row (from 1) of the device list and returns the icon number (1 for a device in
/// error state, which shows icon 3).
uint8_t fkt_FormatGetDeviceIcon(QTreeWidget* list, int row, const QString& calDate, int16_t secondHardwareField,
                                uint8_t errorState);

/// Enables an entry box with a white background, or disables it with the button-face colour of the
/// read-only boxes.
void sub_FormatSetEntryBoxEditable(QLineEdit* box, bool editable);
/// Locks a box (read-only, still enabled) with the button-face colour of the read-only boxes, or
/// unlocks it with a white background.
void sub_FormatSetEntryBoxLocked(QLineEdit* box, bool locked);
/// cboCharge on "manual designation" (2) enables txtManualCharge with a white background; any other
/// choice disables it with the button-face colour.
void sub_FormatSetManualChargeBox(QWidget* form);

/// Checks the four boxes boxPrefix1 to boxPrefix4 of one address (the label labelName names the
/// parameter): -1 when each holds a whole number 0 to 255; otherwise focus on the bad part, warning
/// 7265 and 0.
int16_t fkt_FormatCheckAddressFields(QWidget* form, const QString& boxPrefix, const QString& labelName);
/// The same for txtTcpIpAddress1 to 4 and labTcpAdress.
int16_t fkt_FormatCheckIpAddressFields(QWidget* form);
/// Checks txtSubnet1 to 4 (label labSubnet): -1 when valid; otherwise the warning (7265 with the
/// focus on the bad part, 7275 or 7273) and 0.
int16_t fkt_FormatCheckIpAndSubnetFields(QWidget* form);

/// The system's key code of a key event (37 to 40 left, up, right, down, 48 to 57 digits, 96 to 105
/// key-pad digits); 0 for other keys.
int VirtualKeyCode(const QKeyEvent* event);
/// Caret movement between the four boxes of one address after a key was released: Left at the start
/// goes to the end of the previous box, Right at the end to the start of the next, a third digit to
/// the next box with its text selected. prev or next is nullptr at the first or last box.
void sub_FormatSelectAll(int keyCode, int caretAtKeyDown, QLineEdit* thisBox, QLineEdit* prev, QLineEdit* next);

}  // namespace tormelle
