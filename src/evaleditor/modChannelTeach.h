#pragma once
// The channel teach-ins of the program editor with the instrument of the current device slot: the
// sensor-test reference value of channel X or Y (fkt_MeasureSensorTestTeach) and the lower or upper
// calibration value of a channel (fkt_MeasureMKL_x_y). Message boxes guide the user, the instrument
// measures at the sensor's present signal, the value goes into the editor's field, and the
// instrument gets its own settings back: the taught value takes effect there only when the edited
// program is transmitted. Headless apart from the boxes, which go through the message services; the
// editor's fields and sensor controls are handed in (modChannelTeachUi finds them by name).

#include <QString>
#include <cstdint>
#include <functional>

namespace tormelle {

/// An editor field that a teach writes: it gets the taught value as a number text in the user's
/// notation.
using TeachField = std::function<void(const QString& userText)>;

/// The program editor's sensor controls as the calibration teach reads them (list positions and
/// the strain-gauge fields' texts in the user's notation).
struct ChannelSensorControls {
    int cboSensorTypeX = 0;          ///< 0 potentiometer, 1 standard signal
    int cboSensorRangeX = 0;         ///< 0 5 V, 1 10 V
    int cboSensorTypeY = 0;          ///< 0 standard signal 5 V, 1 strain gauge, 2 piezo
    bool optExcitationY1 = false;    ///< strain-gauge excitation 2.5 V (else 5 V)
    QString txtYdmsRating;           ///< sensitivity
    QString txtYdmsEnd;              ///< nominal range
    QString txtYdmsUse;              ///< used range
};

/// "\Settings" value that switches off the calibration teach's questions, hints and closing message
/// (any number but 0); its error boxes stay.
inline const QString kProgramTeachInMessagesOff = QStringLiteral("ProgramTeachInMessagesOff");
/// Point of fkt_MeasureMKL_x_y.
inline constexpr uint8_t kTeachPointLower = 1;
inline constexpr uint8_t kTeachPointUpper = 0;
/// Firmware from which a calibration point is applied with "DOH" + channel, before it with "DOK".
inline constexpr int32_t kFirmwareCalibrationApply = 200304;
/// The wait between "PIKZ! 1" and "PIKZ! 0" before a piezo channel's lower point [ms].
inline constexpr int32_t kPiezoZeroWaitMs = 500;

/// Teaches the sensor-test reference value of channel "X" or "Y" into txtRefValue. -1 when the user
/// declines, else the status of the last of "MEFR! 0" and "MEFR! 1" that was sent.
int16_t fkt_MeasureSensorTestTeach(const QString& strChannel, const TeachField& txtRefValue);

/// Teaches the lower (bytPoint 1) or upper (0) calibration value of channel "X" or "Y" into
/// txtKalLow or txtKalHigh, with the channel's sensor set up as `sensor` says for the measurement.
/// 0 when the user declines the first question, else the status of the last of "MEFR! 0" and
/// "MEFR! 1" that was sent. Once the instrument's sensor, scale or calibration setting was changed,
/// every ending puts the settings it had back.
int16_t fkt_MeasureMKL_x_y(const QString& strChannel, uint8_t bytPoint, const TeachField& txtKalLow,
                           const TeachField& txtKalHigh, const ChannelSensorControls& sensor);

}  // namespace tormelle
