#include "paramxfer/modProgramTransfer.h"

#include "link/CommContext.h"
#include "link/modLinkResults.h"
#include "link/modSerialCommand.h"
#include "link/modSerialSps.h"
#include "paramxfer/modTransferProgress.h"
#include "records/AppState.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/ProgramModel.h"
#include "settings/modFileCheck.h"
#include "settings/modRegistry.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modConvert.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QLocale>
#include <QStringList>
#include <optional>

namespace tormelle {

namespace {

/// The text after the first "," (the text itself when it has none).
QString AfterFirstComma(const QString& text)
{
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    return comma < 0 ? text : text.mid(comma + 1);
}

/// A number written with "." as the instrument writes it, whatever the system's separators.
float PointNumber(const QString& text)
{
    bool ok = false;
    const float value = QLocale::c().toFloat(text.trimmed(), &ok);
    if (!ok)
        RaiseRuntimeError(kErrTypeMismatch);
    return value;
}

/// The damaged reset setting the user was last told of; empty once a sound value was read.
std::optional<QString>& resetSettingTold()
{
    static std::optional<QString> told;
    return told;
}

}  // namespace

int16_t fkt_DataResetProgramBeforeUpload(int16_t slot, int16_t program)
{
    const QString subkey = RegistryProgramRoot() + QStringLiteral("\\Settings");
    const QString name = QString::fromLatin1(kValueResetProgramBefore);
    const QString stored = fkt_RegistryReadString(kHkeyCurrentUser, subkey, name, QStringLiteral("1"));
    int64_t value = 1;
    if (FileWholeNumber(stored, 0, 255, &value)) {
        resetSettingTold().reset();
    } else {
        // A value that is no byte keeps the reset on, and the user is told: once for the value, not
        // for each program a transfer writes (a notice where nobody attends the transfer).
        value = 1;
        if (resetSettingTold() != stored) {
            resetSettingTold() = stored;
            const auto [section, key] = RegistryStoreEntryName(subkey, name);
            sub_SystemMsgBox(RegistryUnusableValuesText({IniBadWholeText(section, key, IniValueShown(stored), 0, 255)}),
                             vbOKOnly | vbExclamation, QString(), 0);
        }
    }
    if (value != 1)
        return kLinkDone;
    return fkt_SerialSendCommand(slot, QStringLiteral("DEFP! ") + QString::number(program), kTrue, kTrue);
}

void sub_DataSplitCurveScaling(const QString& text, float& /*offsetX*/, float& /*offsetY*/, float& /*factorX*/,
                               float& /*factorY*/)
{
    // Fields 1 to k of the text for k = 3 to 6, then field k of each; a shorter text repeats its
    // last field.
    QString rest = text;
    QString heads[7];
    for (int k = 1; k <= 6; ++k) {
        rest = AfterFirstComma(rest);
        if (k < 3)
            continue;
        const qsizetype length = text.size() - rest.size() - 1;
        if (length < 0)
            RaiseRuntimeError(kErrInvalidCall);
        heads[k] = text.left(length);
    }
    float values[7] = {};
    for (int k = 3; k <= 6; ++k) {
        QString value = heads[k];
        for (int i = 1; i < k; ++i)
            value = AfterFirstComma(value);
        values[k] = PointNumber(value);
    }
    MeasCycleData& cycle = measCycleData();
    cycle.sngMx = values[3];
    cycle.sngMy = values[4];
    cycle.sngKx = values[5];
    cycle.sngKy = values[6];
}

void sub_DataSetCurveScaling(const QString& text)
{
    MeasCycleData& cycle = measCycleData();
    sub_DataSplitCurveScaling(text, cycle.sngMx, cycle.sngMy, cycle.sngKx, cycle.sngKy);
}

int16_t fkt_DataSplitSwitchPointParam(const QString& text, QString& channel, float& value, QString& reference)
{
    int counter = 0;
    QString field;
    const qsizetype n = text.size() + 1;
    for (qsizetype j = 1; j <= n; ++j) {
        if (j < n && text.at(j - 1) != QLatin1Char(',')) {
            const QChar c = text.at(j - 1);
            if (counter != 1 || c == QLatin1Char('.') || c == QLatin1Char('-') || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
                field += c;
            continue;
        }
        switch (counter) {
        case 0: channel = field; break;
        case 1: value = CSingle(fkt_FormatSingleValueAndPrecisionToStr(field, kFormInstrument, kFormLocale, false, false, false)); break;
        case 2: reference = field; break;
        default: break;
        }
        field.clear();
        ++counter;
    }
    return 0;
}

int16_t fkt_DataDisableInvalidEnvelope(int16_t /*slot*/, int16_t& program, bool show)
{
    const int16_t device = commContext().intCurrentDevice;
    int16_t result = kFalse;
    ProgramModel& model = programModel();
    if (fkt_SerialSendCommand(device, QStringLiteral("RANZ! 1"), kTrue, kTrue) == kLinkDone) {
        envelopeEditState().intHkPointCount = 1;
        model.HSTA = 0;
        if (fkt_SerialSendCommand(device, QStringLiteral("HKRV! 0"), kTrue, kTrue) == kLinkDone) {
            model.HKRV = 0;
            result = kTrue;
        }
    }
    if (show && result == kTrue) {
        // The transfer that called it may hold the link; the PLC is not kept waiting for the user.
        const SpsLinkHoldPause pause;
        uiServices().msgBox(fkt_SystemGetText(kTextInvalidEnvelope), vbOKOnly | vbExclamation,
                            fkt_SystemGetText(kTextInvalidEnvelopeTitle));
    }
    TransferProgressState& state = transferProgressState();
    state.strProgressMessage = fkt_SystemGetText(kTextEnvelopeSwitchedOff);
    state.intProgressMessagePending = kTrue;
    fkt_ProgramIncrProgressBar(program);
    return result;
}

float fkt_ProgramRastValue(const QString& rast)
{
    // RAST is held with the locale's separator; either separator reads the same.
    QString text = rast.trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const float value = QLocale::c().toFloat(text, &ok);
    if (!ok)
        RaiseRuntimeError(kErrTypeMismatch);
    return value;
}

void sub_DataSetCurveScalingWithUnits(const QString& text)
{
    sub_DataSetCurveScaling(text);
    MeasCycleData& cycle = measCycleData();
    const QStringList fields = text.split(QLatin1Char(','));
    cycle.strUnitX = fields.value(0);
    cycle.strUnitY = fields.value(1);
}

}  // namespace tormelle
