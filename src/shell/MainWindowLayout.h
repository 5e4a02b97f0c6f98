#pragma once
// What the main window shows and where, without the window: the groups and items of the group bar,
// the toolbar's buttons, the places of the group bar for a selected group, the resize layout, the
// status texts and the device-group button's caption. All places and sizes are in twips.

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace tormelle {

/// Design sizes of the main window [twips].
inline constexpr double kMainMinWidth = 11055;    ///< outer width at load, also the minimum
inline constexpr double kMainMinHeight = 7800;    ///< outer height at load, also the minimum
inline constexpr double kMainClientWidth = 10935; ///< client width as designed
inline constexpr double kMainClientHeight = 7020; ///< client height as designed (menu bar not counted)

/// The group bar as designed [twips].
inline constexpr double kOutlookTop = -60;
inline constexpr double kOutlookHeight = 6735;
inline constexpr double kGroupButtonHeight = 375;
inline constexpr double kItemPanelHeight = 850;
inline constexpr double kItemPanelLeft = 60;
inline constexpr double kItemPanelWidth = 2235;
inline constexpr double kItemIconSize = 240;
inline constexpr int kGroupCount = 6;
inline constexpr int kItemCount = 5;

/// One item of the group bar: its text number (0: an empty item) and its icon, which is its action.
struct GroupItem {
    int textNumber = 0;
    int iconIndex = 0;
};

/// One group: the caption text of its button and its five items.
struct GroupDef {
    int captionNumber = 0;
    std::array<GroupItem, kItemCount> items{};
};

/// The six groups (index 0 is group 1).
const std::array<GroupDef, kGroupCount>& GroupTable();

/// The order in which the dispatch compares an item's icon with the icons of the icon list; the
/// first equal picture is the action.
const std::vector<int>& ActionIconOrder();

/// Number of icons in the main window's icon list.
inline constexpr int kToolbarIconCount = 28;

/// One button of the toolbar (index 1 to 14, separators included, as the tooltips count them).
struct ToolbarButtonDef {
    int index = 0;           ///< position from 1, separators counted
    QString key;             ///< the button's key; empty for a separator
    int tooltipNumber = 0;   ///< text of its tooltip (its tag)
    int iconIndex = 0;       ///< picture from the icon list
};
const std::vector<ToolbarButtonDef>& ToolbarTable();

/// Tops of the six group buttons and the five item panels for a selected group.
struct GroupBarPlaces {
    std::array<double, kGroupCount> buttonTop{};
    std::array<double, kItemCount> panelTop{};
};
/// Buttons 1 to g at the top (150 + 390 × (k − 1)), the later ones at the bar's lower edge; the
/// panels below the selected button, one under the other.
GroupBarPlaces GroupBarPlacesFor(int group, double barHeight, double barTop = kOutlookTop,
                                 double buttonHeight = kGroupButtonHeight, double panelHeight = kItemPanelHeight);

/// Place of an item's text and icon inside its panel: the text ends at the panel's lower edge; the
/// icon stands centred, a third of the free space above the text below the panel's top.
struct ItemPlaces {
    double textTop = 0;
    double iconTop = 0;
    double iconLeft = 0;
};
ItemPlaces ItemPlacesFor(double panelTop, double panelHeight, double textHeight, double panelLeft = kItemPanelLeft,
                         double panelWidth = kItemPanelWidth, double iconSize = kItemIconSize);

/// What the resize layout does with a window of outer size width × height.
enum class ResizeDecision {
    LeaveAlone,      ///< minimised (narrower than 3000 or lower than 500): nothing is laid out
    SetToMinimum,    ///< normal window below the minimum: set back to it, lay out at the next resize
    LayOut,          ///< lay the window out (a maximised window below the minimum too)
};
ResizeDecision ResizeDecisionFor(double width, double height, bool maximized);

/// A place of a control [twips]; a negative value keeps what the control has.
struct TwipsRect {
    double left = -1;
    double top = -1;
    double width = -1;
    double height = -1;
};
/// The controls the resize layout moves and sizes, with their places for the size differences to
/// the minimum. The places of cmdProperties and cmdSetupDeviceGroup count from the list frame.
struct ResizePlace {
    const char* control;
    TwipsRect place;
};
std::vector<ResizePlace> ResizeLayoutFor(double dW, double dH);

/// Status-bar panel 1 for n rows of the device list: text 7272 without rows; where the line shares
/// its stations with other hosts (LinkTransport::sharesStations, Ethernet) text 7270 with the
/// reserved count (7262) or 7263; else (a serial port) 7693 with the countdown while the autostart
/// runs, else 7271.
QString MainStatusText(int rowCount, bool sharedStations, int reservedCount, bool countdownRunning, int countdown);
/// Status-bar panel 2: the row count, a blank and text 7663.
QString MainDeviceCountText(int rowCount);
/// Caption of the device-group button: text 7690, ": ", "On" or "Off", and " (n devices)" with members.
QString DeviceGroupButtonCaption(bool groupActive, int memberCount);

/// The read-me file of a language (0 "LiesMich.txt" … 3 "Leggimi.txt"); empty for other values.
QString ReadMeFileName(int language);
/// The device list's tooltip: text 1095 on a line of settable speed (a serial port,
/// LinkTransport::fixedSpeed false) at 9600 baud or slower with rows, else empty.
QString DeviceListToolTip(bool fixedSpeed, int baudIndex, int rowCount);
/// The tip of a button below the device list shown in the info box (empty for other names).
QString ButtonTipText(const QString& buttonName);

/// The flags of the last key press: Shift 1, Ctrl 2, Alt 4.
inline constexpr int kShiftMask = 1;
inline constexpr int kCtrlMask = 2;
inline constexpr int kAltMask = 4;

}  // namespace tormelle
