#pragma once
// The program editor's curve-array commands: loading a curve-array file (".qpv") or picture (".qpi")
// into the editor's curve list and graph, and saving the active curves. They work on the editor's
// controls by name (`lvwCurves`, `labMeasCurves`, `labCurveArrayFilename`, `graph`, `tabWindow`,
// `cmdCurveSave`, `cmdCurveClear`, `cmdPrintCurveArray`, `cmdDesigner`), so any window with those
// controls can use them.

#include <QString>
#include <cstdint>

class QWidget;

namespace tormelle {

/// The load command: asks for a file, shows its curves (or the picture) in the editor. 1 when a file
/// was loaded, -1 when nothing was (dialog cancelled, file missing, run-time error).
int16_t fkt_FileLoadCurveGraphic(QWidget* editor);

/// Reads a curve-array file into CurveList and shows its active curves in the editor's list and graph.
void fkt_FileLoadMeasCurves(QWidget* editor, const QString& path);

/// The save command: asks for a file name and writes the active curves. True when the file was
/// written or the dialog cancelled; false when the user refused to replace a file or writing failed
/// (then reported).
bool fkt_FileSaveCurveGraphic(QWidget* editor);

}  // namespace tormelle
