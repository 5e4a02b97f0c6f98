#pragma once
// The three-panel status bar of the editing windows (the instrument settings dialog, the program
// editor and the evaluation editors): whether the settings were saved, changed or transmitted, where
// they come from, and whether they belong to an instrument.

#include <cstdint>

class QWidget;

namespace tormelle {

/// What panel 1 shows.
enum ProgramSaveState : uint8_t {
    kSaveStateSaved = 0,        ///< "Parameter saved."
    kSaveStateChanged = 1,      ///< "* Not saved/transmitted."
    kSaveStateUnchanged = 2,    ///< "Not changed." (a new set shows the changed text)
    kSaveStateTransmitted = 3,  ///< "Parameter transmitted." (a new set keeps panel 1)
};

/// Writes the state, the source (a station with its name, serial number and firmware; a file; a new
/// set) and "Online"/"Offline" into the window's status bar sbStatusBar (panels sbStatusBar_1 to _3
/// added while fewer). A station source with a negative slot changes no text. Failures are reported.
void fkt_ProgramStatusBarProgramChanged(QWidget* window, uint8_t state, int16_t slot, int16_t source);

}  // namespace tormelle
