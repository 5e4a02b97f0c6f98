#pragma once
// The program model as measurement mode and the measurement-data viewer use it: the reset of its
// evaluation part before a cycle's settings are read, and the unit texts of the channels.

#include <QString>
#include <cstdint>

namespace tormelle {

/// Text of an unknown channel: text 7308 ("Error") and "!".
inline constexpr int kTextError = 7308;

/// Resets the evaluation part of the program model before a station's settings are read: the
/// cycle's point and reward counts, the envelope, trend and clinch switches, the envelope result and
/// the DERG answer, RANZ, and each window's type, sides, result word, point flag and active flag.
/// Everything else keeps its value.
void sub_DataResetProgramVars();
/// The program's envelope, trend and clinch switches off and its envelope without points (also
/// before every fetch of a cycle in measurement mode).
void sub_DataResetEvaluationSwitches();

/// The unit of a channel for a unit index: channel "X" 1 "mm", 2 "Grd", 3 "V", 4 "s", 5 "ms";
/// channel "Y" 1 "N", 2 "kN", 3 "Nm", 4 "bar", 5 "V"; index 0 the user text; any other index the
/// empty text. Any other channel (compared with case) gives text 7308 and "!".
QString fkt_DataGetUnitText(int16_t index, const QString& channel, const QString& userText);

}  // namespace tormelle
