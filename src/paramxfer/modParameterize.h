#pragma once
// The procedures behind the instrument settings dialog (frmParameterize): filling and showing it for a
// station, a new set (-5) or a device-settings file (-4), switching its buttons, copying one program
// onto another inside the instrument, taking its controls back into ProgramCommon and reading the
// program names into its program buttons. They work on the dialog's controls, so they live with the
// windows; the transfers reach the name reading through ParameterizeSeam.

#include <QString>
#include <cstdint>

namespace tormelle {

/// Texts of the dialog's logic.
inline constexpr int kTextProgramPlain = 6904;     ///< "Program"
inline constexpr int kTextPbVersion = 6924;        ///< "PB-Version:"
inline constexpr int kTextCopyQuestion = 8002;     ///< "Should program '%%' replaced by program '%%'?"
inline constexpr int kTextCopyCaption = 8005;      ///< "Copy Program Settings..."
inline constexpr int kTextCopyDone = 8006;         ///< "Program '%%' has been replaced by program '%%'!"

/// Fills the dialog for `source` (a device slot, -5 new, -4 the file read last) and shows it without
/// blocking; returns once it is on screen.
void sub_ParameterizeInit(int16_t source);
/// Enables or disables Transmit, Quit, Save and the eight program buttons.
void sub_ParameterizeEnableButtons(bool enabled);
/// Copies program a onto program b of the station after the question; nothing for a negative a or
/// a equal to b. The copy command's result; 0 when nothing was sent.
int16_t fkt_ParameterizeCopyProgram(int16_t a, int16_t b);
/// Copies every control of the dialog into ProgramCommon; 1.
int16_t sub_ParameterizeTakeValues();
/// The caption of a program button: plain ("Program k") or named ("k - [ name ]").
QString fkt_ParameterizeProgramCaption(int k, const QString& name, bool named);

}  // namespace tormelle
