#pragma once
// Clinch thickness readout of measurement mode: a station's residual bottom thickness (RBD) and
// sheet-stack thickness (BPD) settings read once per program, their results read per cycle, and per
// station the last values and words, the extremes, the 100-class histogram and the running mean,
// standard deviation and Cpk. The charts of stations 1 to 16 are drawn by the measurement window
// (MeasWindowAccess) at the first value and at every value.

#include <cstdint>

namespace tormelle {

/// Stations 1 to 16 (indices 0 to 15) have clinch thickness charts; later stations keep their data only.
inline constexpr int16_t kClinchChartStations = 16;

/// Reads the clinch settings of the station's program into the program model and sets the mark
/// 0x1000000. Nothing is sent to firmware before 200502 or when CLIN is not 1, and nothing more when
/// "FRBD?" is not 1 (then without the mark, so that the next cycle asks again); a function that is
/// off keeps its other fields. 1 when done (also when nothing was read), otherwise the status of the
/// first query that failed (0 for a negative slot), -1 for an answer that cannot be converted.
int16_t fkt_MeasReadRbdSettings(int16_t slot, int16_t station);

/// Reads the clinch results of the cycle (only with FRBD and CLIN on and RBFU or BPFU on), keeps
/// them per station, updates the extremes and histogram classes of both thicknesses, has the charts
/// of stations 1 to 16 drawn and sets the mark 0x2000000. Result as fkt_MeasReadRbdSettings; a failed
/// query leaves the extremes, classes and charts as they were.
int16_t fkt_MeasReadRbdResults(int16_t slot, int16_t station);

/// Adds the cycle's RBD and BPD values judged "IO", "IOW" or "AUS" to the station's running
/// statistics (only with CLIN and FRBD 1 and the thickness's function on).
void sub_MeasUpdateRbdStatistics(int16_t station);
/// The clinch results of the shared cycle record ("DERG?" and the values in the program) taken by
/// the station: its words and values, the extremes, classes and charts, the block's data bit.
/// Nothing when the program measures no thickness.
void MeasTakeRbdResults(int16_t station);

/// The chart step of a thickness: |upper - lower| / divisor (20 for RBD, 40 for BPD), 0.5 when that is 0.
float MeasClinchStep(float lower, float upper, float divisor);

}  // namespace tormelle
