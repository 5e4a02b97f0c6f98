#pragma once
// Per-station state of measurement mode, one element per station (index = station number - 1).
// Measurement mode sizes the arrays when it starts and resets a station's part with its statistics.

#include "records/PointArray.h"

#include <cstdint>

namespace tormelle {

/// Classes of a clinch thickness histogram: 1 below the lower limit, 2..98 between the limits, 99
/// above the upper limit, 100 only an anchor of the chart.
inline constexpr int32_t kRbdClassCount = 100;

struct MeasStationState {
    // Histograms of the residual bottom thickness (RBD) and the sheet-stack thickness (BPD):
    // station × class 1..kRbdClassCount.
    PointArray<PointArray<float>> arrRbdClassBound;    ///< lower bound of each RBD class
    PointArray<PointArray<int32_t>> arrRbdClassCount;  ///< values counted in each RBD class
    PointArray<int32_t> arrRbdMaxClassCount;           ///< largest RBD class count of each station
    PointArray<PointArray<float>> arrBpdClassBound;    ///< lower bound of each BPD class
    PointArray<PointArray<int32_t>> arrBpdClassCount;  ///< values counted in each BPD class
    PointArray<int32_t> arrBpdMaxClassCount;           ///< largest BPD class count of each station

    // The station's curve graph.
    PointArray<int16_t> arrCurveCount;  ///< ring position of the station's newest curve plot, 0 to K - 1
    /// The station's accumulated graph scaling, all four 0 while unset; with [MEASURE] ManualScale 1
    /// the fields of the instrument's "SCAL?" answer.
    PointArray<float> arrScale1;  ///< X minimum
    PointArray<float> arrScale2;  ///< X maximum
    PointArray<float> arrScale3;  ///< Y minimum
    PointArray<float> arrScale4;  ///< Y maximum
};

/// The process-wide station state.
MeasStationState& measStationState();
void resetMeasStationState();

}  // namespace tormelle
