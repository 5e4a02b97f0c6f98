#pragma once
// The general settings dialog's logic that needs no window: the port lists, the values its boxes
// stand for and the checks at OK, the data actions as list rows, the question before the instrument
// interface changes kind, and the measurement-mode autostart link.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace tormelle {

// ---- Port lists ----

/// One entry of a port list: the text shown and the port number the hidden list holds.
struct PortListEntry {
    QString text;
    int16_t number = 0;
};
/// A filled pair of port lists and the entry chosen (-1 none).
struct PortList {
    std::vector<PortListEntry> entries;
    int selected = -1;
};
/// Where the filling of a port list stood (reported when a list text cannot be read): the text
/// handled last, the two loop counters and the stage (0 adding, 1 sorting, 2 to 4 looking up).
struct PortListProgress {
    QString lastText;
    int outer = 0;
    int inner = 0;
    int stage = 0;
};
/// The instrument list (plc false: "Ethernet" -1, then COM n as n - 1) or the PLC list (plc true:
/// "none" 0, "Ethernet" -1, then COM n as n) from the serial-port list text (count, then number and
/// friendly name of each port, separated by the code-3 character). With ports in the text and
/// useRegPorts not 0 those are listed ("COMn  -  name"), sorted by number; otherwise COM1 to COM14.
/// The entry whose number is currentValue is chosen; else the PLC list chooses Ethernet and the
/// instrument list its first COM port. A field that is no number raises run-time error 13; progress
/// then tells where the filling stood and the list holds what was added so far.
PortList GeneralSettingsPortList(const QString& portListText, int16_t useRegPorts, int16_t currentValue, bool plc,
                                 PortListProgress* progress = nullptr);

// ---- Values of the boxes ----

/// A whole number typed into a box: digits with an optional sign and blanks around them.
bool GeneralSettingsWholeNumber(const QString& text, qint64* value);
/// The range of a port that a box may hold.
inline constexpr int32_t kPortMinimum = 1;
inline constexpr int32_t kPortMaximum = 65535;
/// The port a box stands for: its whole number when it lies from 1 to 65535, else the fallback (OK
/// refuses such a box while it is shown, so only a hidden box falls back: to the port kept so far).
int32_t GeneralSettingsPortValue(const QString& text, int32_t fallback);
/// A curve count: within minimum and maximum (below gives minimum, above maximum).
int16_t GeneralSettingsClamp(qint64 value, int16_t minimum, int16_t maximum);
/// The read-only decimal-separator box: "," and text 6204, "." and text 6205, else the separator.
QString GeneralSettingsDecimalSeparatorText(const QString& separator);
/// The position a stored list value shows at: the value itself when it is a position of the list,
/// else the setting's default position.
int GeneralSettingsListPosition(qint64 value, int count, int defaultPosition);

// ---- Data actions ----

/// One row of the dialog's action list, as OK reads it.
struct ActionRowValues {
    bool checked = false;   ///< the check mark (Active)
    QString selection;      ///< hidden column: "0", "1" or "2"
    QString sequence;       ///< every how many matching cycles
    QString protocol;       ///< hidden column: "0" or "1"
    QString tag;            ///< the plug-in path as stored
};
/// The text of a result filter (texts 4509 to 4511); empty for other values.
QString ActionSelectionText(int selection);
/// The text of the protocol switch: 4513 "Save" when it is not 0, else 4512 "Off".
QString ActionProtocolText(int protocol);
/// True when a checked row writes the protocol file of every cycle ("0", "1", "1").
bool ActionRowsSaveEveryCycle(const std::vector<ActionRowValues>& rows);
/// Makes the rows the data actions of AppSettings: the list keeps its old entries' other values
/// where there are as many, each row gives Active, Selection, Sequence, Protocol (whole numbers),
/// Execute (the tag made absolute) and the plug-in kind. No rows: no actions.
void GeneralSettingsTakeActions(const std::vector<ActionRowValues>& rows);

// ---- The interface question ----

/// The question before the instrument interface changes kind with instruments listed: text 3141
/// (Ethernet to serial) or 3147 (serial to Ethernet), with the group's line 3142 when it has
/// members, the question 3143 and the note 3144; caption 3145 with a group, else 3146. False (and
/// nothing filled) when no question is due: no instruments, or no change of kind.
bool GeneralSettingsInterfaceQuestion(int16_t newPort, int16_t oldPort, int deviceCount, int memberCount,
                                      QString* message, QString* caption);

// ---- Autostart ----

/// The name of the measurement-mode autostart link: "Autostart ", the product title, " - Measurement Mode".
QString MeasmodeAutostartLinkName();
/// The folder of the link: the user's Startup folder (on Linux the desktop's autostart folder).
QString MeasmodeAutostartFolder();
/// Writes the link that starts the program with "+" at logon: 1 when written, 0 otherwise.
int16_t fkt_GeneralSettingsCreateAutostartLink();

// ---- Colours ----

/// The twelve colour settings in the order of the colour boxes, and their standard values.
struct ColourSetting {
    const char* boxName;     ///< the colour box
    const char* labelName;   ///< its label
    int labelText;           ///< the label's text
    int titleText;           ///< the colour dialog's title text
    const char* titleSuffix; ///< put behind the title without a blank (cursor boxes: "1", "2")
    int32_t standard;        ///< the standard value
    bool hidden;             ///< the box and its label stay hidden
};
const std::vector<ColourSetting>& GeneralSettingsColours();
/// The AppSettings field of colour box i.
int32_t& GeneralSettingsColourField(int index);

}  // namespace tormelle
