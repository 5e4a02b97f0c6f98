/*
 * Decides whether an instrument may be used right now, and keeps the list of instruments that were
 * put into measuring mode. The ready check asks the station with "RDYM?" and leaves the decision
 * to the user, or to the stored list when nobody is there to answer. That list is one
 * comma-separated registry value; the three list functions read, replace and extend it. The
 * firmware notice is independent of this and depends on the slot's hardware fields, the settings
 * and a stored choice.
 */
#include "devices/modDeviceReady.h"

#include "link/CommContext.h"
#include "link/LinkTransport.h"
#include "link/modLinkResults.h"
#include "link/modSerialCommand.h"
#include "link/modSerialTrace.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceSlot.h"
#include "settings/modRegistry.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modCtrlChars.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

namespace tormelle {

namespace {

constexpr int kButtonYes = 4402;
constexpr int kButtonNo = 4403;

}  // namespace

int16_t fkt_DataCheckDeviceReady(int16_t slot)
{
    // Only where other hosts reach the station may one of them measure with it.
    if (!linkTransport().sharesStations())
        return kReadyGoOn;
    CommContext& ctx = commContext();
    // Both switches belong to the shared link context, so they are changed for this one query and
    // put back before the result is looked at. Each return below then leaves them as the caller
    // had them.
    const int16_t savedReportTimeouts = ctx.intReportTimeouts;
    const int16_t savedMultiAnswerOk = ctx.intMultiAnswerOk;
    ctx.intReportTimeouts = kTrue;
    ctx.intMultiAnswerOk = kFalse;
    QString answer;
    const int16_t result = fkt_SerialSendQuery(slot, QStringLiteral("RDYM?"), answer, kTrue);
    ctx.intReportTimeouts = savedReportTimeouts;
    ctx.intMultiAnswerOk = savedMultiAnswerOk;
    if (result != kLinkDone)
        return kReadyStop;
    // Only the exact text "1" means measuring; an empty answer lets the caller go on.
    if (answer != QLatin1String("1"))
        return kReadyGoOn;
    const DeviceSlot& station = deviceList().slot(slot);
    const QString kind = appPaths().strDeviceKind;
    if (fkt_SystemIsUnattended()) {
        // Nobody can be asked. What this program's own run left measuring before it ended without
        // its end is ours to take over; any other instrument is somebody else's.
        if (appState().intMeasState == kMeasNotActive
            && fkt_DeviceMeasModeInstruments().contains(station.strSerialNo.trimmed())) {
            sub_SerialTraceWrite(0, 0, QStringLiteral("RDYM"),
                                 QStringLiteral("left measuring by an earlier run: taken over"), slot);
            return kReadyGoOn;
        }
        sub_SystemNotice(TextWith(kTextInMeasurementModeNotUsed, kind, station.strCaption, station.strSerialNo),
                         vbCritical, TextWith(kTextInMeasurementModeTitle, kind), kTextInMeasurementModeNotUsed);
        return kReadyStop;
    }
    const QString text = TextWith(kTextInMeasurementMode, kind, station.strCaption, station.strSerialNo, kLineBreak);
    // The second button, No, is the default, so pressing Enter by reflex does not disturb a
    // running measurement.
    const int answerButton = uiServices().msgBox(text, vbYesNo | vbCritical | vbDefaultButton2,
                                                 TextWith(kTextInMeasurementModeTitle, kind));
    return answerButton == vbYes ? kReadyGoOn : kReadyStop;
}

QStringList fkt_DeviceMeasModeInstruments()
{
    // Skipping empty parts matters for the empty value: it gives an empty list instead of a list
    // with one empty serial number.
    return fkt_RegistryGetSetting(QString::fromLatin1(kValueMeasModeInstruments), QString())
        .split(QLatin1Char(','), Qt::SkipEmptyParts);
}

void sub_DeviceSetMeasModeInstruments(const QStringList& serialNos)
{
    // The comma is the separator, so a serial number containing one would be read back as two
    // entries.
    sub_RegistrySaveSetting(QString::fromLatin1(kValueMeasModeInstruments), serialNos.join(QLatin1Char(',')));
}

void sub_DeviceNoteMeasModeInstrument(const QString& serialNo)
{
    // Stored trimmed, because the ready check looks up a trimmed serial number and contains()
    // compares whole texts.
    const QString serial = serialNo.trimmed();
    QStringList listed = fkt_DeviceMeasModeInstruments();
    if (serial.isEmpty() || listed.contains(serial))
        return;
    listed.append(serial);
    sub_DeviceSetMeasModeInstruments(listed);
}

bool fkt_DeviceFirmwareNoticeAllows(int16_t slot)
{
    const QString valueName = QString::fromLatin1(kValueFirmwareNotice);
    // Reading "1" as the default means the notice appears until the user's choice says otherwise.
    // Any one of the three conditions is enough to go on silently; a communication version of 13
    // still passes, 14 brings the notice.
    if (fkt_RegistryGetSetting(valueName, QStringLiteral("1")) != QLatin1String("1")
        || deviceList().slot(slot).intTormP3 <= 13 || appSettings().bytDisableMessage != 0)
        return true;
    const QString kind = appPaths().strDeviceKind;
    MessageRequest request;
    request.message = TextWith(kTextNewerFirmware, kind) + kLineBreak + fkt_SystemGetText(kTextNewerFirmwareFunctions)
                      + kLineBreak + kLineBreak + fkt_SystemGetText(kTextContinueQuestion);
    request.title = TextWith(kTextNewerFirmwareTitle, kind);
    request.button1 = fkt_SystemGetText(kButtonYes);
    request.button2 = fkt_SystemGetText(kButtonNo);
    request.style = vbExclamation;
    // The focus is on No, and only result 2 stops the caller.
    request.focusButton = 2;
    request.valueName = valueName;
    return uiServices().messageShow(request) != 2;
}

}  // namespace tormelle
