#pragma once
// What the program editor does with its program: collecting its controls into the program model,
// the plausibility checks before a transmission, transmitting it to an instrument or saving it to a
// program file, and the sensor test of the instrument.

#include <QString>
#include <cstdint>

class QWidget;

namespace tormelle {

class ProgramEditorControls;

/// Takes the editor's controls into the program model (and the curve data's unit texts). 1 when
/// every value was taken; -1 after a reported run-time failure (what was taken before stays).
int16_t fkt_ProgramGetProgramDialogSettings();

/// The description as the program holds it: every line break (CR LF, CR or LF) one blank.
QString ProgramDescriptionOneLine(const QString& text);

/// A number in the form "0.0" with the locale's decimal separator (rounded to one decimal).
QString ProgramRangeFigure(double value);

/// Gives the editor's number fields the names their range checks report them by (a refusal of typed
/// letters names them so): in the language of the texts, after every load of the texts.
void sub_ProgramNameNumberFields(ProgramEditorControls& f);

/// The plausibility checks over the editor and the stored windows, stopping at the first that fails
/// (its message shown, its page selected and its field focused). 1 when all passed, else -1.
int16_t fkt_ProgramCheckProgramSettings();
/// The overload warning of a strain-gauge Y channel: 0 go on, -1 stop.
int16_t fkt_ProgramCheckYdmsOverload(int16_t unused);
/// -1 when the field's value lies within minimum..maximum; otherwise the field is shown on SSTab1
/// page `page`, focused and reported, and the result is 0.
int16_t fkt_ProgramCheckValueRange(QWidget* control, const QString& label, double minimum, double maximum,
                                   uint8_t page);
/// -1 when minimum <= value <= maximum (both rounded to single precision); otherwise the window's tab
/// and the windows page are selected, the control focused and the value reported; the result is 0.
int16_t fkt_ProgramCheckWindowValueRange(float value, const QString& label, int16_t windowIndex, QWidget* control,
                                         double minimum, double maximum);

/// Checks, asks, collects and writes the program to its instrument (or, for a file or new program,
/// to a chosen one). fromButton -1 from the Transmit button, 0 from measure-in and the sensor test.
/// -1 once the write was carried out, 0 when the transmission stopped before it.
int16_t fktProgramTransmit(int16_t fromButton);
/// 1 go on; -1 when the slot's firmware needs the trend parameters switched together (warned).
int16_t fktProgramCheckTrendFirmware(int16_t slot);
/// The caption of the instrument settings dialog's active-program label.
QString ActiveProgramLabel();
/// Whether an answer to "PRNR?" names a program: one digit 0 to 7.
bool ProgramIsProgramNumber(const QString& answer);

/// Offers to transmit unsent settings before an action with the instrument: text 8053, two line
/// breaks and the question text (its first "%%" a line break, its second the instrument's name) under
/// caption 8052 with "Yes" and "No". "Yes" transmits without the transmit question and, once the
/// transfer window has closed, shows the program as transmitted; "No" or a failed transmission goes on.
void fktProgramOfferTransmit(int questionText);

/// The sensor test: offers to transmit unsent channel or sensor-test changes, asks "STST?" and shows
/// the result of each channel. 1 when it ran through.
int16_t fktProgramSensorTest();

}  // namespace tormelle
