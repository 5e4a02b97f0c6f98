#pragma once
// The six header texts of the protocol viewer's last curve bundle, which the curve-array print-out
// shows: index 1 and 2 the earliest and the latest measurement time, 3 the station caption (or a note
// that the curves come from different sources), 4 the program name, 5 the program number and 6 the
// name in the group (empty when the files differ). Index 0 is not used.

#include <QString>
#include <array>

namespace tormelle {

struct CurveArrayHeader {
    std::array<QString, 7> strText;  ///< texts 1 to 6
};

/// The process-wide header of the last bundle.
CurveArrayHeader& curveArrayHeader();
void resetCurveArrayHeader();

}  // namespace tormelle
