#pragma once
// Reading one measurement program into the program model: from the instrument of a device slot (by
// queries inside the progress window), from the parameter file opened in the instrument settings
// dialog (key by key, every key with its default), or as a new program (nothing read). Afterwards the
// program editor opens on the model through its seam; the editor and the instrument settings dialog
// fill the seams when they exist.

#include <QString>
#include <cstdint>
#include <functional>

namespace tormelle {

/// Texts of the program reader.
inline constexpr int kTextCalculating = 5509;           ///< "calculating..."
inline constexpr int kTextProgramSettings = 3157;       ///< the program editor's name where it is missing
inline constexpr int kTextFunctionNotAvailable = 9590;  ///< "The function '%%' is not available yet."

/// The progress bar's maximum of a program read and a program write.
inline constexpr int kProgramTransferSteps = 81;

/// How the program reader opens the program editor. Empty members: the editor is not there; the
/// reader then says so (text 9590) after filling the model.
struct ProgramEditorSeam {
    /// Opens the editor for the program in the model; source -5 fills the new-program defaults first.
    std::function<int16_t(int16_t& source)> formLoad;
    /// Puts the program name into the editor's name box (txtProgram).
    std::function<void(const QString& name)> showProgramName;
    /// Sets the formats, ranges and visibility of the editor's controls from the model.
    std::function<int16_t()> setDialogControlFormat;
};
ProgramEditorSeam& programEditorSeam();

/// What the program transfers need of the instrument settings dialog.
struct ParameterizeSeam {
    /// Refreshes the dialog's program buttons after a program was written (when the dialog is open).
    std::function<void()> readProgramNames;
    /// The caption of the dialog's active-program label: the program that a cancelled read selects
    /// again. The dialog keeps it equal to its label.
    QString labActiveProgramNo = QStringLiteral("0");
};
ParameterizeSeam& parameterizeSeam();
void resetProgramTransferSeams();

/// Calls the dialog's refresh of the program buttons when it is wired.
void sub_ParameterizeReadProgramNames();

/// Reads program `program` (0 to 7) from `source` (a device slot, -4 the file in strParamFile of the
/// settings, -5 a new program) into the program model and opens the editor on it. Result: the status
/// of the last step: 1 when the program was read; the port setup's result when the port could not be
/// made ready; the link status that stopped the read (-11, -9, -6, -5); -10 when the user cancelled;
/// 0 when the station's sensor stage is not supported; after a run-time error (reported) the status
/// stored last, or -1 when that was a success.
int16_t fkt_DataReadProgram(int16_t& source, int16_t program);

}  // namespace tormelle
