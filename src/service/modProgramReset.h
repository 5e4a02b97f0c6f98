#pragma once
// The default initialisation and the statistic reset of chosen measurement programs of one station,
// without their dialogs: the selection rule of the program boxes and the two command sequences.

#include <QList>
#include <array>
#include <cstdint>

namespace tormelle {

/// Texts of the two dialogs.
inline constexpr int kTextResetProgramSelection = 4808;  ///< "Program Selection"
inline constexpr int kTextResetAllPrograms = 4809;       ///< "All Programs"
inline constexpr int kTextStatResetTitle = 4850;         ///< "Statistic Reset"
inline constexpr int kTextResetProgram = 4851;           ///< "Program"
inline constexpr int kTextResetStation = 4853;           ///< "Station"
inline constexpr int kTextResetPerform = 4854;           ///< "Perform Reset"
inline constexpr int kTextResetQuit = 4855;              ///< "Quit"
inline constexpr int kTextStatResetDone = 4856;          ///< "A Statistic Reset of the selected … was performed."
inline constexpr int kTextStatResetCaption = 4857;       ///< "Statistic Reset"
inline constexpr int kTextStatResetQuestion = 4858;      ///< "Do you really want to perform a Statistic Reset …?"
inline constexpr int kTextDefaultInitTitle = 4860;       ///< "Default Initializing"
inline constexpr int kTextDefaultInitDone = 4861;        ///< "A Default Initializing of the selected … was performed."
inline constexpr int kTextDefaultInitQuestion = 4862;    ///< "Do you really want to perform a Default Initializing …?"
inline constexpr int kTextDefaultInitLost = 4863;        ///< "Please consider that the respective program settings are lost."
inline constexpr int kHelpDefaultInit = 3801;
inline constexpr int kHelpStatisticReset = 3702;

inline constexpr int kResetPrograms = 8;
using ProgramSelection = std::array<bool, kResetPrograms>;

/// What follows a click on a program box: whether "All Programs" is checked and the start button
/// enabled.
struct ResetSelectionState {
    bool allPrograms = false;
    bool startEnabled = false;
};
ResetSelectionState fkt_ResetSelectionAfterProgramClick(const ProgramSelection& programs);

/// Default initialisation of the chosen programs: "DEFA!" alone when all eight are chosen, else
/// "PRNR?", "DEFP! k" for each chosen k in rising order and "PRNR! " with the program that was
/// active. 1 when the last command succeeded; the first failure ends the sequence with its status.
int16_t fkt_ServiceDefaultInit(int16_t slot, const ProgramSelection& programs);

/// Statistic reset of the chosen programs: "UPDA! 0", "PRNR?", per chosen program "PRNR! i",
/// "MERG! 0,0", "FCNT! 0,0,0", "HCNT! 0", "TCNT! 0", "DCNT! 0,0", then "UPDA! 1" and "PRNR! " with
/// the program that was active. 1 when the last command succeeded; the first failure ends the
/// sequence with its status (nothing further is sent).
int16_t fkt_ServiceStatisticReset(int16_t slot, const ProgramSelection& programs);

}  // namespace tormelle
