#pragma once
// The value ranges behind the graph scaling that do not need a window: the window range and the
// curve range kept between two scalings, a station's accumulated range, and the points of smallest
// and largest Y of the current curve inside each evaluation window.

#include <QString>
#include <cstdint>

namespace tormelle {

/// The ranges of the graph scaling (single precision, used from the user-interface thread only). The
/// curve range is kept between two scalings: the picture-file reader sets it with intPointCount -9999
/// of the cycle data, and a scaling outside the measurement window stores the range it framed.
struct GraphScaleState {
    // The evaluation windows' range.
    float sngWinXMin = 0.0F;
    float sngWinXMax = 0.0F;
    float sngWinYMin = 0.0F;
    float sngWinYMax = 0.0F;
    int16_t intWinValid = 0;  ///< -1 when at least one window counted
    // The curves' range.
    float sngRangeXMin = 0.0F;
    float sngRangeXMax = 0.0F;
    float sngRangeYMin = 0.0F;
    float sngRangeYMax = 0.0F;
    int16_t intRangeValid = 0;  ///< -1 when the curve range holds a range
    bool bolScalingBusy = false;  ///< a scaling is running: a second one (from a field it writes) is ignored
};

/// The process-wide scaling ranges.
GraphScaleState& graphScaleState();
void resetGraphScaleState();

/// Sets the station's accumulated X minimum, X maximum, Y minimum and Y maximum (arrScale1 to
/// arrScale4 of MeasStationState) to 0, so that its range starts again from its next curve. A station
/// outside the station table raises error 9 for the caller.
void sub_MeasureResetStationScaling(int16_t station);

/// For each evaluation window of the program whose type is neither "NV" nor "AUS", and a curve of more
/// than three received points: the first points of smallest and largest Y among the points with
/// FGRZ1 <= X <= FGRZ2, into sngWindowMinX/Y and sngWindowMaxX/Y of the cycle data (19999 and -19999
/// where no point lies inside); intWindowHasPoints -1 where a point was found, else 0. Failures are
/// reported; the fields keep what was computed up to the failure.
void fkt_MeasureGetMinAndMaxWindowValues();

/// The value as shown with four significant figures, rounded (where the deviation marker is drawn).
float FourFigures(float value);

/// Whether a window type takes part in the evaluation (neither "NV" nor "AUS").
bool IsWindowTypeOn(const QString& type);

}  // namespace tormelle
