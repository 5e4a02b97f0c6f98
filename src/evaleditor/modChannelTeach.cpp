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

int16_t fkt_MeasureMKL_x_y(const QString& strChannel, uint8_t bytPoint, const TeachField& txtKalLow,
                           const TeachField& txtKalHigh, const ChannelSensorControls& sensor)
{
    static const QString kName = QStringLiteral("fkt_MeasureMKL_x_y");
    CommContext& comm = commContext();
    const QString& c = strChannel;
    const bool lower = bytPoint == kTeachPointLower;
    UiServices& ui = uiServices();
    ChannelRestore restore;

    // Steps up to the measured point; true when the taught value is in the editor's field.
    const auto teach = [&](const QString& w) -> bool {
        const auto readError = [&](const QString& extra) {
            ui.msgBox(TextWith(7825, w, c) + extra, vbOKOnly | vbExclamation, TextWith(7827, c));
        };
        QString answer;
        const QString kal = QStringLiteral("KAL") + c;
        const QString ska = QStringLiteral("SKA") + c;
        if (Query(kal + QLatin1Char('?'), answer) != kLinkDone || NumericField(answer, 2).isEmpty()) {
            readError({});
            return false;
        }
        restore.kalLow = NumericField(answer, 1);
        restore.kalHigh = NumericField(answer, 2);
        if (Query(ska + QLatin1Char('?'), answer) != kLinkDone || NumericField(answer, 2).isEmpty()) {
            readError(kLineBreak + QStringLiteral("< ") + ska + QStringLiteral("?>"));
            return false;
        }
        restore.skaLow = NumericField(answer, 1);
        restore.skaHigh = NumericField(answer, 2);

        // The channel's sensor as the editor shows it; the present one is kept for the restore.
        const bool piezo = PiezoStation();
        QString setting;
        if (c == QLatin1String("X")) {
            if (Query(QStringLiteral("XNOR?"), answer) != kLinkDone)
                return false;
            restore.sensor = NumericField(answer, 1) != QLatin1String("0")
                                 ? QStringLiteral("XNOR! ") + fkt_FormatExtractSpecParameter(answer, 2, false, kComma)
                                 : QStringLiteral("XPOT!");
            if (sensor.cboSensorTypeX == 1)
                setting = sensor.cboSensorRangeX == 0 ? QStringLiteral("XNOR! 5V") : QStringLiteral("XNOR! 10V");
            else
                setting = QStringLiteral("XPOT!");
        } else if (!piezo) {
            if (Query(QStringLiteral("YDMS?"), answer) != kLinkDone)
                return false;
            bool numeric = false;
            const double state = NumericField(answer, 1).toDouble(&numeric);
            restore.sensor = numeric && state != 0.0
                                 ? QStringLiteral("YDMS! ") + fkt_FormatExtractSpecParameterUndRest(answer, 2, kComma)
                                 : QStringLiteral("YNOR!");
            if (sensor.cboSensorTypeY == 1)
                setting = QStringLiteral("YDMS! ") + (sensor.optExcitationY1 ? QStringLiteral("2.5V,") : QStringLiteral("5V,"))
                          + ForInstrument(sensor.txtYdmsRating) + kComma + ForInstrument(sensor.txtYdmsEnd) + kComma
                          + ForInstrument(sensor.txtYdmsUse);
            else
                setting = QStringLiteral("YNOR!");
        }
        if (!setting.isEmpty()) {
            restore.needed = true;
            if (Command(setting) != kLinkDone)
                return false;
        }
        restore.needed = true;
        if (Command(ska + QStringLiteral("! ") + restore.skaLow + kComma + restore.skaHigh) != kLinkDone)
            return false;
        if (Command(kal + QStringLiteral("! ") + restore.kalLow + kComma + restore.kalHigh) != kLinkDone)
            return false;

        // The point itself.
        int16_t point = kLinkDone;
        if (lower) {
            if (piezo) {
                if (Command(QStringLiteral("PIKZ! 1")) != kLinkDone)
                    return false;
                LinkSleep(kPiezoZeroWaitMs, QEventLoop::ExcludeUserInputEvents);
                if (Command(QStringLiteral("PIKZ! 0")) != kLinkDone)
                    return false;
            }
            comm.intMultiAnswerOk = kTrue;
            if (Command(QStringLiteral("MKL") + c + QStringLiteral("! UNTEN")) != kLinkDone)
                return false;
        } else {
            comm.intMultiAnswerOk = kTrue;
            point = Command(QStringLiteral("MKL") + c + QStringLiteral("! OBEN"));
        }
        const auto overrange = [&] {
            ui.msgBox(TextWith(7855, kLineBreak + kLineBreak), vbOKOnly | vbCritical, TextWith(7854, c));
        };
        if (point == kLinkProtocolError || Command(ApplyCommand(c)) != kLinkDone) {
            overrange();
            return false;
        }
        comm.intMultiAnswerOk = kFalse;
        if (Query(kal + QLatin1Char('?'), answer) != kLinkDone) {
            readError({});
            return false;
        }
        const QString value = NumericField(answer, lower ? 1 : 2);
        if (value.isEmpty()) {
            readError({});
            return false;
        }
        const TeachField& field = lower ? txtKalLow : txtKalHigh;
        if (field)
            field(UserNotation(value));
        return true;
    };

    // The instrument's own settings back, once one of them was changed: the sensor setting, the scale
    // and the calibration values, each only while the one before was taken, then the point applied.
    // False when one of the three was refused.
    const auto putBack = [&]() -> bool {
        if (!restore.needed)
            return true;
        restore.needed = false;
        int16_t put = kLinkDone;
        if (restore.sensor)
            put = Command(*restore.sensor);
        if (put == kLinkDone)
            put = Command(QStringLiteral("SKA") + c + QStringLiteral("! ") + restore.skaLow + kComma + restore.skaHigh);
        if (put == kLinkDone)
            put = Command(QStringLiteral("KAL") + c + QStringLiteral("! ") + restore.kalLow + kComma + restore.kalHigh);
        if (put != kLinkDone)
            return false;
        Command(ApplyCommand(c));
        return true;
    };

    // The whole teach; a trapped run-time error is reported only after "MEFR! 1" (below).
    TrapOptions trapQuietly;
    trapQuietly.report = false;
    const std::optional<int16_t> done = TrapErrors(kName, std::optional<int16_t>{}, [&]() -> std::optional<int16_t> {
        comm.intMultiAnswerOk = kFalse;
        const bool messages = TeachMessagesOn();
        const QString w = fkt_SystemGetText(lower ? 7829 : 7828);
        if (messages
            && ui.msgBox(TextWith(7811, w, c) + kLineBreak + fkt_SystemGetText(7833), vbYesNo, TextWith(7813, c)) != vbYes)
            return int16_t(0);
        int16_t status = Command(QStringLiteral("MEFR! 0"));
        if (status != kLinkDone)
            return status;

        bool go = true;
        if (messages && editorChanges().intProgramChanged[1] == kTrue) {
            MessageRequest warning;
            warning.message = TextWith(7814, c) + kLineBreak + TextWith(7816, kLineBreak, kLineBreak);
            warning.title = fkt_SystemGetText(7819);
            warning.button1 = QStringLiteral("    ") + fkt_SystemGetText(7820) + QStringLiteral("    ");
            warning.button2 = QStringLiteral(" ") + fkt_SystemGetText(7821) + QStringLiteral(" ");
            warning.style = vbInformation;
            warning.focusButton = 2;
            go = ui.messageShow(warning) != 1;
        }
        if (go && messages)
            go = ui.msgBox(TextWith(7822, c, w), vbOKCancel, TextWith(7809, c)) == vbOK;
        const bool success = go && teach(w);

        comm.intMultiAnswerOk = kTrue;
        if (!putBack()) {
            const int16_t released = Command(QStringLiteral("MEFR! 1"));
            ReportError(FormatTrappedError(kName, QString()), 0, 0);
            comm.intMultiAnswerOk = kFalse;
            return released;
        }
        status = Command(QStringLiteral("MEFR! 1"));
        if (status != kLinkDone) {
            comm.intMultiAnswerOk = kFalse;
            return status;
        }
        if (success && messages)
            ui.msgBox(TextWith(7806, w, c) + kLineBreak + kLineBreak + fkt_SystemGetText(7808), vbOKOnly | vbInformation,
                      TextWith(7810, c));
        editorChanges().intProgramLoaded = kTrue;
        comm.intMultiAnswerOk = kFalse;
        return status;
    }, trapQuietly);
    if (done)
        return *done;
    // A trapped run-time error: the instrument gets its settings back and measures again before the
    // error is shown.
    const QString description = errorInfo().strErrDescription;
    const int32_t number = errorInfo().lngErrNumber;
    comm.intMultiAnswerOk = kTrue;
    TrapErrorsVoid(kName, [&] { putBack(); }, SilentTrap());
    const int16_t released = Command(QStringLiteral("MEFR! 1"));
    comm.intMultiAnswerOk = kFalse;
    errorInfo().strErrDescription = description;
    errorInfo().lngErrNumber = number;
    ReportError(FormatTrappedError(kName, description), number, 0);
    return released;
}

}  // namespace tormelle
