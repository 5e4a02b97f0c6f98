#pragma once
// The channel teach-ins on the program editor: its fields and sensor controls found by name through
// ProgramEditorLink and handed to fkt_MeasureSensorTestTeach and fkt_MeasureMKL_x_y. A taught value
// goes into the numeric field by its value, so that the editor's change tracking sees it.

#include <QString>
#include <cstdint>

namespace tormelle {

/// The sensor-test reference value of channel "X" or "Y" into `txtSensorTestRefValX`/`Y`.
int16_t fkt_ProgramEditorSensorTestTeach(const QString& channel);
/// The lower (point 1) or upper (point 0) calibration value of channel "X" or "Y" into
/// `txtKalxLow`, `txtKalxHigh`, `txtKalyLow` or `txtKalyHigh`.
int16_t fkt_ProgramEditorCalibrationTeach(const QString& channel, uint8_t point);

}  // namespace tormelle
