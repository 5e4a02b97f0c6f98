#pragma once
// The program editor as the drivers stand it in: a window named frmProgram with the channel controls
// the channel teach-ins read and write, set from the command line (--field NAME=VALUE), and the
// teach-in actions on it.

#include <QString>
#include <QStringList>
#include <cstdint>

namespace tormelle::driver {

/// Builds the stand-in editor, hands it to the evaluation editors (ProgramEditorLink), sets its
/// controls from NAME=VALUE entries (lists and options by position or 1/0, numeric fields by a number
/// with ".") and prints "field: NAME = TEXT" for every numeric field written afterwards. The problem,
/// or empty.
QString OpenDriverProgramEditor(const QStringList& fieldSettings);
/// Closes it again.
void CloseDriverProgramEditor();

/// `sensor-teach X|Y` or `calibration-teach X|Y lower|upper` (action without the verb's options);
/// true when the action is one of them, with its result in *result or its problem in *problem.
bool RunChannelTeachAction(const QStringList& action, int16_t* result, QString* problem);
/// Whether the verb is one of the teach-in actions.
bool IsChannelTeachVerb(const QString& verb);

}  // namespace tormelle::driver
