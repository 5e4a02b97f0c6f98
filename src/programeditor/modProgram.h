#pragma once
// The program editor's procedures over the editor's controls (ProgramEditorControls, which the window
// frmProgram implements) and the program model: opening and filling the editor, the Y sensor lists,
// the evaluation-window page and its drawing, the command buttons, and the link through which the
// program reader and the evaluation editors reach it. They never include the window itself.

#include <QString>
#include <cstdint>

class QComboBox;

namespace tormelle {


/// Kinds of Y sensor input the edited program's instrument has.
enum SensorKind : int16_t {
    kSensorKindAny = 0,         ///< no instrument to go by (a new program)
    kSensorKindStrainGauge = 1, ///< standard signal and strain gauge
    kSensorKindPiezo = 2,       ///< piezo
};

/// List positions of the stored keywords and codes; -2 when the value has no position (the list
/// keeps its choice). Each follows the order of its list.
int ProgramMfktIndex(const QString& mfkt);
/// entries: the number of entries of cboBzug (3 below firmware 200206, else 4).
int ProgramBzugIndex(const QString& bzug, int entries);
int ProgramUkptIndex(const QString& ukpt);
int ProgramStarIndex(const QString& star);
int ProgramStmdIndex(const QString& stmd);
int ProgramXnorVoltIndex(uint8_t volt);
/// Position in cboPiezoRangeY; any value outside the nine ranges gives the last (400 nC).
int ProgramPiezoRangeIndex(int16_t ypie);
int ProgramFilterIndex(const QString& filter);
/// Window type, entry and exit keywords of the window page (-2, 0 and 1 for others, as the page shows them).
int ProgramFtypIndex(const QString& ftyp);
int ProgramFeinIndex(const QString& side);
int ProgramFausIndex(const QString& side);
/// "1/", the divisor of the trend weight code, "  (", the code, ")".
QString ProgramTrendWeightText(int16_t tgew);
/// The caption of window tab i (0 to 2) for the stored type: "Window n", with " (P)", " (B)" or " (O)"
/// for a switched-on window.
QString ProgramWindowTabCaption(int i, const QString& ftyp);
/// The window caption for a source and slot; `current` is returned for a device source whose slot is
/// negative.
QString ProgramCaptionText(int16_t source, int16_t slot, const QString& current);

/// Which kind of Y sensor input the edited program's instrument has (0 after a reported failure).
int16_t fkt_ProgramActualSensoricType();
/// Empties the Y sensor type list and fills it for the kind.
void fkt_ProgramSetYSensorType(QComboBox& list, uint8_t kind);
/// Empties the Y unit list and fills it for the kind (the user unit is put in front later).
void fkt_ProgramSetYSensorUnits(QComboBox& list, uint8_t kind);

/// A numeric field's display format: the number format, then a quoted blank and unit.
QString ProgramFieldFormat(const QString& numberFormat, const QString& unit);
/// Drive level of a strain-gauge Y input in per cent (single precision): rated output (mV/V), the
/// excitation (5 V or 2.5 V), the end value (0 counts as 1) and the usable range.
float ProgramStrainGaugeLevel(float rating, bool fiveVolts, float endValue, float usable);
/// Drive level of a piezo Y input in per cent for the calibration values (nC) and the range (nC),
/// cut toward zero; raises overflow above 32767.
int16_t ProgramPiezoLevel(float low, float high, int16_t range);
/// Keeps the dependent controls of the editor consistent with the measuring function, the sensors,
/// the units and the measuring-menu enables: enabling, forced values, the Y drive level, the unit
/// texts and every numeric field's format. Does nothing while change tracking is off.
void fkt_ProgramSetDialogControlFormat();

/// The enabled state the upper Y calibration teach-in takes for a piezo sensor; the opening sets it
/// to 0 and nothing sets it to -1.
int16_t& intTeachYUpperEnabled();

/// Opens and fills the editor for the program in the model (source: a slot, -4 file, -5 new).
/// -1 when every step ran, 0 after a reported failure (change tracking then stays off).
int16_t fkt_ProgramFormLoad(int16_t& source);
/// Enables (-1) or disables (0) the editor's command group; teach-ins that need an instrument stay
/// off for a new or file program.
void fkt_ProgramEnableButtons(int16_t enabled);

// The evaluation-window page.
/// 2 or 4 enables the limit fields and the side lists; 1 disables them and resets the page.
void fkt_ProgramSetWindowCtrlsActive(uint8_t state);
/// Presets and enables the entry and exit lists for the chosen window type.
void fkt_ProgramEnableCtrlFeinFausFromCtrlFtyp();
/// Fills the page from window w (1 to 3); mode 6 also chooses the type.
void fkt_ProgramSetWindowFormFromVariables(int16_t w, int16_t mode);
/// Adds the tab of window index i (0 to 2) keyed "Window" + i at position i + 1.
void fkt_ProgramAddTabsAndTabwindowDescriptionFromVarFtyp(int16_t i);
/// Places window windowNo on the editor's graph from the four limit fields.
void fkt_ProgramSetAnnotationAndCaptionFromTxt(int16_t windowNo);
/// Highlights the window of the selected tab while the windows page is shown.
void fkt_ProgramShowSelectedWindow();
/// Copies window windowNo's rectangle on the editor's graph into the four limit fields (their value
/// handling does nothing while change tracking is off) and puts its caption at (X max, Y min).
void fkt_ProgramSetTxtFromAnnotation(int16_t windowNo);
/// Store the chosen type, the chosen sides, the four limit fields into window index i (0 to 2); the
/// limits also into the trend range once the window's limits were edited. Another index is reported
/// (the limit store ignores 3 and more without a report).
void fkt_ProgramSetVarFtypFromCtrlFtyp(int16_t i);
void fkt_ProgramSetVarFeinFausFromCtrlFeinFaus(int16_t i);
void fkt_ProgramSetVarFgrzFromCtrlFgrz(int16_t i);
/// Stores the page into the current window, draws it on (2) or off (1), and takes the selected tab's
/// window as the current one.
void fkt_ProgramGetWindowSettings();
/// The selected tab's caption for the chosen type.
void fkt_ProgramSetTabwindowDescriptionFromVarFtyp(int16_t windowNo);
/// Start limits of a window being switched on, from the graph's current axes (window 1 over 20 to 30 %
/// of the X range, 2 over 40 to 50 %, 3 over 60 to 70 %, each over 10 to 20 % of the Y range).
void fkt_ProgramSetWindowCtrlStartValues(int16_t windowNo);
/// A type chosen for the current window: switches it on with start limits or off, draws it, sets the
/// tab caption, the entry and exit lists and the type, and rescales the graph.
void fkt_ProgramGetCompleteWindowSettings();
/// Moves the page from window previousWindowNo to the window of the selected tab.
void fkt_ProgramGetAndSetWindowsValues(int16_t previousWindowNo);

/// Fills the program reader's seam and the evaluation editors' link with the editor (start-up).
void sub_ProgramRegisterEditor();

}  // namespace tormelle
