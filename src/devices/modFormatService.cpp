#include "devices/modFormatService.h"

#include "devices/modDeviceInfo.h"
#include "devices/modDeviceTable.h"
#include "devices/modReservation.h"
#include "link/CommContext.h"
#include "link/modLinkResults.h"
#include "link/modSerialCommand.h"
#include "link/modSerialPort.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceSlot.h"
#include "settings/modPassword.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modCtrlChars.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

namespace tormelle {

namespace {

/// Whether the key text typed in the about box holds the word that shows the device-type tab. No
/// word in the settings: never.
bool HoldsServiceTabWord(const QString& keyText)
{
    const QString word = appSettings().strServiceTabWord;
    return !word.isEmpty() && keyText.toUpper().contains(word.toUpper());
}

}  // namespace

void sub_FormatOpenServiceMenu(const QString& keyText)
{
    if (fkt_SerialInitInterface(kTimingTransfer, kTrue) != kLinkDone)
        return;
    const int16_t slot = fkt_DataGetSelectedDeviceIndex(true);
    if (slot < 0)
        return;
    if (fkt_DataReadDeviceInfo(slot) != 1)
        return;

    // A prompt that is open already belongs to another caller: its answer is not ours.
    if (fkt_PasswordPromptOpen())
        return;
    UiServices& ui = uiServices();
    const QString code = fkt_GetServiceAccessCode();
    AppState& state = appState();
    state.strExpectedPassword = code;
    const bool shown = ui.showModalForm(QString::fromLatin1(kFormValidation), fkt_SystemGetText(kTextServiceMenuPrompt));
    // The prompt keeps the expected password on a grant and empties it on a refusal. Without a code
    // in the settings there is nothing that could have been given.
    const bool granted = shown && !code.isEmpty() && state.strExpectedPassword == code;
    state.strExpectedPassword.clear();
    if (!granted)
        return;
    ui.showModalForm(QString::fromLatin1(kFormService),
                     HoldsServiceTabWord(keyText) ? QString() : QString::fromLatin1(kServiceHideDeviceTypeTab));
}

int16_t fkt_FormatRunNumericTestOperation()
{
    if (fkt_CommCheckDoubleIpAddresses() == -1)
        return -1;
    if (fkt_SerialInitInterface(kTimingTransfer, kTrue) != kLinkDone)
        return -1;
    CommContext& comm = commContext();
    const int16_t slot = fkt_DataGetSelectedDeviceIndex(true);
    comm.intCurrentDevice = slot;
    if (slot < 0)
        return -1;

    UiServices& ui = uiServices();
    const QString title = fkt_SystemGetText(kTextTestOperationTitle);
    int16_t versionSlot = slot;
    if (fkt_ToolsIsDeviceVersionValid(kServiceFirmware, versionSlot) == 0) {
        const DeviceSlot& device = deviceList().slot(slot);
        ui.msgBox(TextWith(kTextTestOperationTooOld, appPaths().strDeviceKind, device.strCaption, device.strSerialNo,
                           appPaths().strProductTitle),
                  vbOKOnly | vbExclamation, title);
        return -1;
    }

    if (appSettings().bytUserlevel != 0) {
        const QString question = TextWith(kTextTestOperationConfirm, kLineBreak + kLineBreak, kLineBreak);
        if (ui.msgBox(question, vbYesNo | vbExclamation | vbDefaultButton2, title) != vbYes)
            return -1;
    } else if (fkt_DataCheckUserPassword(TextWith(kTextTestOperationConfirm, kLineBreak, QStringLiteral(" "))) != kGuardGranted) {
        return -1;
    }

    if (fkt_CommReserveDevice(slot, kReserve, kTrue) != kLinkDone)
        return -1;
    comm.intMultiAnswerOk = 0;
    comm.intReportTimeouts = kTrue;

    // The test window ends the instrument's test mode when it closes; when it could not run, the
    // test mode is ended here, so the instrument does not stay in it. A run without the test window
    // is no run: the result is then -1 even when the release succeeds.
    bool testWindowRan = false;
    if (fkt_SerialSendCommand(slot, QStringLiteral("TEST! 1"), kTrue, kTrue) == kLinkDone) {
        const bool plcLinesSwitched = (deviceList().slot(slot).intTormP1 & 1) != 0;
        int16_t result = kLinkDone;
        if (plcLinesSwitched)
            result = fkt_SerialSendCommand(slot, QStringLiteral("PIKZ! 0"), kTrue, kTrue);
        if (result == kLinkDone)
            testWindowRan = ui.showModalForm(QString::fromLatin1(kFormSpsTest), QString());
        if (!testWindowRan)
            fkt_SerialSendCommand(slot, QStringLiteral("TEST! 0"), kTrue, kTrue);
        if (plcLinesSwitched)
            fkt_SerialSendCommand(slot, QStringLiteral("PIKZ! 1"), kTrue, kTrue);
    }

    const bool released = fkt_CommReserveDevice(slot, kRelease, kTrue) == kLinkDone;
    return released && testWindowRan ? 1 : -1;
}

}  // namespace tormelle
