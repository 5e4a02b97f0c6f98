#pragma once
// The result views that the measurement-data viewer, the protocol viewer and the editors share: the
// zoom fields of a curve graph, the frames of one evaluation window, the characteristic values with the
// program frame, the captions of the six result tabs and the evaluation windows on a graph. Each
// reads the cycle (MeasCycleData) and the program (ProgramModel) and reaches the form's controls by
// object name; a missing control raises run-time error 438 for the caller's error trap (none of them
// traps errors itself).

#include <QString>
#include <cstdint>

class QWidget;

namespace tormelle {

/// The four zoom fields: manual gives editable white fields, automatic read-only fields in the
/// button colour of txtZoomYMax.
void sub_FormatSetZoomFields(QWidget* form, bool manual);
/// The settings frame fraWindowSetting and the results frame fraWindowResults for evaluation window
/// `window` (0 to 2; any other index raises error 9). A window without type changes nothing.
void sub_FormatShowWindowResults(int16_t window, QWidget* form);
/// The twelve characteristic-value boxes, the two counters and, in the measurement-data viewer, the
/// program frame fraProgram with labProgramInfo.
void sub_FormatShowProgramInfo(QWidget* form);
/// Captions of the six tabs of SSTab1: full texts, or short ones beside the selected tab while the
/// clinch thickness tab (4) is shown.
void sub_FormatSetTabCaptions(QWidget* form);
/// The three evaluation windows on the form's graph: shown and drawn from their limits while
/// chkWindowsOn is checked and the window is on, hidden otherwise.
void sub_FormatShowGraphWindows(QWidget* form);

/// A number in the four-figure form of the result views, a blank and the unit.
QString ResultNumberText(float value, const QString& unit);
/// A window statistic as the instrument gives it ("87.5", "." its decimal mark) with the system's
/// decimal separator and " %".
QString WindowStatisticText(const QString& instrumentText);

}  // namespace tormelle
