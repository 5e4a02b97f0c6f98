#include "evaleditor/modChannelTeach.h"

#include "link/CommContext.h"
#include "link/modLinkResults.h"
#include "link/modLinkWait.h"
#include "link/modSerialCommand.h"
#include "records/DeviceSlot.h"
#include "settings/modRegistry.h"
#include "toolbox/EditorChanges.h"
#include "toolbox/modCtrlChars.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormatFields.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <optional>

namespace tormelle {

namespace {

const QString kComma = QStringLiteral(",");

int16_t Command(const QString& command)
{
    return fkt_SerialSendCommand(commContext().intCurrentDevice, command, kTrue, kTrue);
}

int16_t Query(const QString& query, QString& answer)
{
    return fkt_SerialSendQuery(commContext().intCurrentDevice, query, answer, kTrue);
}

/// An instrument number text ("." as decimal mark) in the user's notation.
QString UserNotation(const QString& instrumentText)
{
    return fkt_FormatSingleValueAndPrecisionToStr(instrumentText, kFormInstrument, kFormLocale, false, false, false);
}

/// A user-notation number text written for the instrument with the program's precision.
QString ForInstrument(const QString& userText)
{
    return fkt_FormatSingleValueAndPrecisionToStr(userText, kFormLocale, kFormInstrument, true, false, false);
}

/// Field n of an answer with its numeric characters only; empty when the answer has no such field.
QString NumericField(const QString& answer, uint8_t n)
{
    return fkt_FormatExtractSpecParameter(answer, n, true, kComma);
}

/// Whether the calibration teach shows its questions, hints and closing message: the "\Settings"
/// value reads as the number 0 (a text that is no number counts as 0).
bool TeachMessagesOn()
{
    bool ok = false;
    const double value = fkt_RegistryGetSetting(kProgramTeachInMessagesOff, QStringLiteral("0")).trimmed().toDouble(&ok);
    return !ok || value == 0.0;
}

/// Whether the instrument of the current device slot has the piezo handling (lowest bit of TormP1).
bool PiezoStation()
{
    const int16_t slot = commContext().intCurrentDevice;
    return slot >= 0 && slot < deviceList().capacity() && (deviceList().slot(slot).intTormP1 & 1) != 0;
}

/// The command that applies a calibration point: "DOH" + channel from firmware 200304, else "DOK".
QString ApplyCommand(const QString& channel)
{
    int16_t slot = commContext().intCurrentDevice;
    const bool newer = fkt_ToolsIsDeviceVersionValid(kFirmwareCalibrationApply, slot) == kTrue;
    return (newer ? QStringLiteral("DOH") : QStringLiteral("DOK")) + channel + QLatin1Char('!');
}

/// What one calibration teach keeps of the instrument to put it back.
struct ChannelRestore {
    bool needed = false;             ///< the instrument's sensor, scale or calibration setting was sent
    std::optional<QString> sensor;   ///< the command that puts the channel's sensor setting back
    QString skaLow, skaHigh;         ///< scale values as read before the teach
    QString kalLow, kalHigh;         ///< calibration values as read before the teach
};

}  // namespace

int16_t fkt_MeasureSensorTestTeach(const QString& strChannel, const TeachField& txtRefValue)
{
    return TrapErrors("fkt_MeasureSensorTestTeach", int16_t(0), [&]() -> int16_t {
        const QString& c = strChannel;
        UiServices& ui = uiServices();
        const QString caption = TextWith(7800, c);
        if (ui.msgBox(TextWith(7798, c), vbYesNo | vbQuestion, caption) != vbYes)
            return kLinkFailed;
        int16_t status = Command(QStringLiteral("MEFR! 0"));
        if (status != kLinkDone)
            return status;
        const auto warn = [&] { ui.msgBox(TextWith(7803, c), vbOKOnly | vbExclamation, TextWith(7805, c)); };
        if (ui.msgBox(fkt_SystemGetText(7801), vbYesNo | vbQuestion, caption) == vbYes) {
            QString answer;
            // Without the reference value the instrument held before, nothing may change: the teach
            // could not give it back.
            if (Query(QStringLiteral("SET") + c + QLatin1Char('?'), answer) != kLinkDone) {
                warn();
            } else {
                const float previous = NumericField(answer, 1).toFloat();
                if (Command(QStringLiteral("SET") + c + QLatin1Char('!')) != kLinkDone) {
                    warn();
                } else {
                    // A reading that does not come leaves the field as it was instead of writing 0.
                    const bool read = Query(QStringLiteral("SET") + c + QLatin1Char('?'), answer) == kLinkDone;
                    if (read && txtRefValue)
                        txtRefValue(UserNotation(fkt_FormatFilterOnlyNumericValue(answer)));
                    const QString restore = QStringLiteral("STW") + c + QStringLiteral("! ")
                                            + fkt_FormatSngToStr(previous, false, true, false, false, false);
                    if (Command(restore) == kLinkDone && read)
                        ui.msgBox(TextWith(7807, c) + kLineBreak + kLineBreak + fkt_SystemGetText(7808),
                                  vbOKOnly | vbInformation, TextWith(7810, c));
                    else
                        warn();
                }
            }
        }
        status = Command(QStringLiteral("MEFR! 1"));
        if (status == kLinkDone)
            editorChanges().intProgramLoaded = kTrue;
        return status;
    });
}

namespace {

/// One calibration teach: the channel, the point, the editor's fields and sensor controls, and what
/// it keeps of the instrument to put back.
struct CalibrationTeach {
    const QString& c;
    bool lower;
    const TeachField& txtKalLow;
    const TeachField& txtKalHigh;
    const ChannelSensorControls& sensor;
    QString w;                 ///< "LOWER" or "UPPER" as the boxes say it
    bool piezo = false;        ///< the instrument has the piezo handling
    ChannelRestore restore;
};

const QString kCalibrationTeachName = QStringLiteral("fkt_MeasureMKL_x_y");

void CalibrationReadError(const CalibrationTeach& t, const QString& extra)
{
    uiServices().msgBox(TextWith(7825, t.w, t.c) + extra, vbOKOnly | vbExclamation, TextWith(7827, t.c));
}

/// The calibration and scale values as the instrument holds them, kept for the restore.
bool ReadCalibrationAndScale(CalibrationTeach& t)
{
    QString answer;
    const QString kal = QStringLiteral("KAL") + t.c;
    const QString ska = QStringLiteral("SKA") + t.c;
    if (Query(kal + QLatin1Char('?'), answer) != kLinkDone || NumericField(answer, 2).isEmpty()) {
        CalibrationReadError(t, {});
        return false;
    }
    t.restore.kalLow = NumericField(answer, 1);
    t.restore.kalHigh = NumericField(answer, 2);
    if (Query(ska + QLatin1Char('?'), answer) != kLinkDone || NumericField(answer, 2).isEmpty()) {
        CalibrationReadError(t, kLineBreak + QStringLiteral("< ") + ska + QStringLiteral("?>"));
        return false;
    }
    t.restore.skaLow = NumericField(answer, 1);
    t.restore.skaHigh = NumericField(answer, 2);
    return true;
}

/// The channel's sensor as the editor shows it (empty: none to send); the present one is kept for
/// the restore. False when the present one could not be read.
bool ChannelSensorSetting(CalibrationTeach& t, QString& setting)
{
    QString answer;
    const ChannelSensorControls& sensor = t.sensor;
    if (t.c == QLatin1String("X")) {
        if (Query(QStringLiteral("XNOR?"), answer) != kLinkDone)
            return false;
        t.restore.sensor = NumericField(answer, 1) != QLatin1String("0")
                               ? QStringLiteral("XNOR! ") + fkt_FormatExtractSpecParameter(answer, 2, false, kComma)
                               : QStringLiteral("XPOT!");
        if (sensor.cboSensorTypeX == 1)
            setting = sensor.cboSensorRangeX == 0 ? QStringLiteral("XNOR! 5V") : QStringLiteral("XNOR! 10V");
        else
            setting = QStringLiteral("XPOT!");
    } else if (!t.piezo) {
        if (Query(QStringLiteral("YDMS?"), answer) != kLinkDone)
            return false;
        bool numeric = false;
        const double state = NumericField(answer, 1).toDouble(&numeric);
        t.restore.sensor = numeric && state != 0.0
                               ? QStringLiteral("YDMS! ") + fkt_FormatExtractSpecParameterUndRest(answer, 2, kComma)
                               : QStringLiteral("YNOR!");
        if (sensor.cboSensorTypeY == 1)
            setting = QStringLiteral("YDMS! ") + (sensor.optExcitationY1 ? QStringLiteral("2.5V,") : QStringLiteral("5V,"))
                      + ForInstrument(sensor.txtYdmsRating) + kComma + ForInstrument(sensor.txtYdmsEnd) + kComma
                      + ForInstrument(sensor.txtYdmsUse);
        else
            setting = QStringLiteral("YNOR!");
    }
    return true;
}

/// Sends the editor's sensor setting, then the scale and calibration values as read.
bool SendTeachSettings(CalibrationTeach& t, const QString& setting)
{
    if (!setting.isEmpty()) {
        t.restore.needed = true;
        if (Command(setting) != kLinkDone)
            return false;
    }
    t.restore.needed = true;
    if (Command(QStringLiteral("SKA") + t.c + QStringLiteral("! ") + t.restore.skaLow + kComma + t.restore.skaHigh) != kLinkDone)
        return false;
    return Command(QStringLiteral("KAL") + t.c + QStringLiteral("! ") + t.restore.kalLow + kComma + t.restore.kalHigh)
           == kLinkDone;
}

/// Measures the point itself and applies it; an upper point the instrument refuses, or a refused
/// apply, is shown as over range.
bool MeasurePoint(const CalibrationTeach& t)
{
    CommContext& comm = commContext();
    int16_t point = kLinkDone;
    if (t.lower) {
        if (t.piezo) {
            if (Command(QStringLiteral("PIKZ! 1")) != kLinkDone)
                return false;
            LinkSleep(kPiezoZeroWaitMs, QEventLoop::ExcludeUserInputEvents);
            if (Command(QStringLiteral("PIKZ! 0")) != kLinkDone)
                return false;
        }
        comm.intMultiAnswerOk = kTrue;
        if (Command(QStringLiteral("MKL") + t.c + QStringLiteral("! UNTEN")) != kLinkDone)
            return false;
    } else {
        comm.intMultiAnswerOk = kTrue;
        point = Command(QStringLiteral("MKL") + t.c + QStringLiteral("! OBEN"));
    }
    if (point == kLinkProtocolError || Command(ApplyCommand(t.c)) != kLinkDone) {
        uiServices().msgBox(TextWith(7855, kLineBreak + kLineBreak), vbOKOnly | vbCritical, TextWith(7854, t.c));
        return false;
    }
    comm.intMultiAnswerOk = kFalse;
    return true;
}

/// Reads the taught value into the editor's field of the point.
bool WriteTaughtValue(const CalibrationTeach& t)
{
    QString answer;
    if (Query(QStringLiteral("KAL") + t.c + QLatin1Char('?'), answer) != kLinkDone) {
        CalibrationReadError(t, {});
        return false;
    }
    const QString value = NumericField(answer, t.lower ? 1 : 2);
    if (value.isEmpty()) {
        CalibrationReadError(t, {});
        return false;
    }
    const TeachField& field = t.lower ? t.txtKalLow : t.txtKalHigh;
    if (field)
        field(UserNotation(value));
    return true;
}

/// Steps up to the measured point; true when the taught value is in the editor's field.
bool TeachPoint(CalibrationTeach& t)
{
    if (!ReadCalibrationAndScale(t))
        return false;
    t.piezo = PiezoStation();
    QString setting;
    return ChannelSensorSetting(t, setting) && SendTeachSettings(t, setting) && MeasurePoint(t) && WriteTaughtValue(t);
}

/// The instrument's own settings back, once one of them was changed: the sensor setting, the scale
/// and the calibration values, each only while the one before was taken, then the point applied.
/// False when one of the three was refused.
bool PutBack(CalibrationTeach& t)
{
    ChannelRestore& restore = t.restore;
    if (!restore.needed)
        return true;
    restore.needed = false;
    int16_t put = kLinkDone;
    if (restore.sensor)
        put = Command(*restore.sensor);
    if (put == kLinkDone)
        put = Command(QStringLiteral("SKA") + t.c + QStringLiteral("! ") + restore.skaLow + kComma + restore.skaHigh);
    if (put == kLinkDone)
        put = Command(QStringLiteral("KAL") + t.c + QStringLiteral("! ") + restore.kalLow + kComma + restore.kalHigh);
    if (put != kLinkDone)
        return false;
    Command(ApplyCommand(t.c));
    return true;
}

/// The questions before the teach: false when the user declines or cancels (the teach is skipped,
/// the instrument is released as usual).
bool CalibrationConfirmed(const CalibrationTeach& t, bool messages)
{
    UiServices& ui = uiServices();
    bool go = true;
    if (messages && editorChanges().intProgramChanged[1] == kTrue) {
        MessageRequest warning;
        warning.message = TextWith(7814, t.c) + kLineBreak + TextWith(7816, kLineBreak, kLineBreak);
        warning.title = fkt_SystemGetText(7819);
        warning.button1 = QStringLiteral("    ") + fkt_SystemGetText(7820) + QStringLiteral("    ");
        warning.button2 = QStringLiteral(" ") + fkt_SystemGetText(7821) + QStringLiteral(" ");
        warning.style = vbInformation;
        warning.focusButton = 2;
        go = ui.messageShow(warning) != 1;
    }
    if (go && messages)
        go = ui.msgBox(TextWith(7822, t.c, t.w), vbOKCancel, TextWith(7809, t.c)) == vbOK;
    return go;
}

/// The whole teach between "MEFR! 0" and "MEFR! 1".
int16_t RunCalibrationTeach(CalibrationTeach& t)
{
    CommContext& comm = commContext();
    UiServices& ui = uiServices();
    comm.intMultiAnswerOk = kFalse;
    const bool messages = TeachMessagesOn();
    if (messages
        && ui.msgBox(TextWith(7811, t.w, t.c) + kLineBreak + fkt_SystemGetText(7833), vbYesNo, TextWith(7813, t.c)) != vbYes)
        return int16_t(0);
    int16_t status = Command(QStringLiteral("MEFR! 0"));
    if (status != kLinkDone)
        return status;

    const bool success = CalibrationConfirmed(t, messages) && TeachPoint(t);

    comm.intMultiAnswerOk = kTrue;
    if (!PutBack(t)) {
        const int16_t released = Command(QStringLiteral("MEFR! 1"));
        ReportError(FormatTrappedError(kCalibrationTeachName, QString()), 0, 0);
        comm.intMultiAnswerOk = kFalse;
        return released;
    }
    status = Command(QStringLiteral("MEFR! 1"));
    if (status != kLinkDone) {
        comm.intMultiAnswerOk = kFalse;
        return status;
    }
    if (success && messages)
        ui.msgBox(TextWith(7806, t.w, t.c) + kLineBreak + kLineBreak + fkt_SystemGetText(7808), vbOKOnly | vbInformation,
                  TextWith(7810, t.c));
    editorChanges().intProgramLoaded = kTrue;
    comm.intMultiAnswerOk = kFalse;
    return status;
}

/// After a trapped run-time error: the instrument gets its settings back and measures again before
/// the error is shown.
int16_t ReleaseAfterTrappedError(CalibrationTeach& t)
{
    CommContext& comm = commContext();
    const QString description = errorInfo().strErrDescription;
    const int32_t number = errorInfo().lngErrNumber;
    comm.intMultiAnswerOk = kTrue;
    TrapErrorsVoid(kCalibrationTeachName, [&] { PutBack(t); }, SilentTrap());
    const int16_t released = Command(QStringLiteral("MEFR! 1"));
    comm.intMultiAnswerOk = kFalse;
    errorInfo().strErrDescription = description;
    errorInfo().lngErrNumber = number;
    ReportError(FormatTrappedError(kCalibrationTeachName, description), number, 0);
    return released;
}

}  // namespace

int16_t fkt_MeasureMKL_x_y(const QString& strChannel, uint8_t bytPoint, const TeachField& txtKalLow,
                           const TeachField& txtKalHigh, const ChannelSensorControls& sensor)
{
    const bool lower = bytPoint == kTeachPointLower;
    CalibrationTeach t{strChannel, lower, txtKalLow, txtKalHigh, sensor, {}, false, {}};
    // A trapped run-time error is reported only after "MEFR! 1" (ReleaseAfterTrappedError).
    TrapOptions trapQuietly;
    trapQuietly.report = false;
    const std::optional<int16_t> done = TrapErrors(kCalibrationTeachName, std::optional<int16_t>{},
        [&]() -> std::optional<int16_t> {
            t.w = fkt_SystemGetText(lower ? 7829 : 7828);
            return RunCalibrationTeach(t);
        },
        trapQuietly);
    return done ? *done : ReleaseAfterTrappedError(t);
}

}  // namespace tormelle
