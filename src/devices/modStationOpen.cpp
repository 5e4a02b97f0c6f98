/*
 * Opens a station by bus address: sets up the port with search timing, picks a slot in the device
 * table, asks the instrument for its identity and files the answer there. Address 0 first gets a
 * trial with the blackbox interface settings; if that finds no blackbox, the former settings
 * return and the address is asked once more. The address stands in the slot from before the first
 * query, and a return with a failed status before the station is filed sets it back to -1. The
 * name, the hardware info and the network settings are read last.
 */
#include "devices/modStationOpen.h"

#include "devices/modDeviceInfo.h"
#include "devices/modDeviceTable.h"
#include "link/CommContext.h"
#include "link/modLinkResults.h"
#include "link/modLinkWait.h"
#include "link/modSerialCommand.h"
#include "link/modSerialError.h"
#include "link/modSerialPort.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modConvert.h"
#include "toolbox/modCtrlChars.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormatFields.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

namespace tormelle {

namespace {

constexpr int16_t kBlackboxBaudIndex = 6;  // 19200 baud
constexpr QStringView kNotCalibratedDate = u"00.00.0000";

// Reads one parameter of a comma-separated answer. Of the "INFO?" answer, number 1 is used as the
// version, 2 as the serial number and 3 as the calibration date.
QString field(const QString& text, int n, bool numericOnly = false)
{
    return fkt_FormatExtractSpecParameter(text, static_cast<uint8_t>(n), numericOnly, QStringLiteral(","));
}

// EOT ends whatever exchange the line was in; what arrives meanwhile is dropped. The first "INFO?"
// wakes the station, the second one counts.
int16_t askInfoTwice(int16_t slot, QString& answer)
{
    fkt_SerialWriteRaw(QString(QChar(EOT)));
    LinkPumpEvents();
    fkt_SerialReadInput();
    QString first;
    fkt_SerialSendQuery(slot, QStringLiteral("INFO?"), first, kTrue);
    return fkt_SerialSendQuery(slot, QStringLiteral("INFO?"), answer, kTrue);
}

// Holds the settings that the blackbox trial overwrites, so that they can be put back as one.
struct InterfaceSettings {
    int16_t blockcheck;
    int16_t baudrate;
    int16_t dataformat;
};

InterfaceSettings currentSettings()
{
    const AppSettings& s = appSettings();
    return {s.intBlockcheck, s.intBaudrate, s.intDataformat};
}

// Changes the settings record and not the port. Where new settings are to take effect, the open
// calls fkt_SerialInitInterface afterwards.
void applySettings(const InterfaceSettings& v)
{
    AppSettings& s = appSettings();
    s.intBlockcheck = v.blockcheck;
    s.intBaudrate = v.baudrate;
    s.intDataformat = v.dataformat;
}

// Another slot in use with the same bus address.
bool addressKnownElsewhere(int16_t address, int slot)
{
    // Slots below bytCount are compared by address alone, without asking whether they are free. A
    // slot given up by a failed open carries -1 and so matches no bus address.
    const DeviceList& devices = deviceList();
    for (int s = 0; s < devices.bytCount; ++s)
        if (s != slot && devices.slot(s).intAddress == address)
            return true;
    return false;
}

}  // namespace

int16_t fkt_SerialOpenDevice(int16_t address)
{
    // Declared outside the guarded body so that the error handler can return the last status
    // reached. It is kLinkFailed if the very first port setup throws.
    int16_t result = kLinkFailed;
    return TrapErrorsHandled(
        [&]() -> int16_t {
            result = fkt_SerialInitInterface(kTimingSearch, kTrue);
            if (result != kLinkDone)
                return result;

            DeviceList& devices = deviceList();
            int slot = -1;
            // The second condition ends the search at the first free slot. Only without one does
            // the table grow, and the new slot is then the last.
            for (int s = 0; s < devices.bytCount && slot < 0; ++s)
                if (devices.slot(s).isFree())
                    slot = s;
            if (slot < 0) {
                sub_DeviceAddSlot();
                slot = devices.bytCount - 1;
            }
            // One station per bus address: a second one could not be told apart on the bus.
            if (addressKnownElsewhere(address, slot)) {
                uiServices().msgBox(fkt_SystemGetText(kTextAddressKnown), vbOKOnly | vbCritical,
                                    fkt_SystemGetText(kTextAddressKnownTitle));
                result = kLinkFailed;
                return result;
            }
            const int16_t slot16 = static_cast<int16_t>(slot);
            DeviceSlot& device = devices.slot(slot);
            // Must be set before the first query: the queries are given the slot number, not the
            // address.
            device.intAddress = address;

            QString answer;
            bool answered = false;
            if (address == 0) {
                // A blackbox instrument on the RS232 port answers at address 0 with 19200 baud,
                // format 8N1 and no block check.
                const InterfaceSettings kept = currentSettings();
                // The settings in kept go back on each failed return of the trial and when no
                // blackbox is found. A blackbox that was found leaves these trial settings in
                // force.
                applySettings({0, kBlackboxBaudIndex, 0});
                result = fkt_SerialInitInterface(kTimingSearch, kTrue);
                if (result != kLinkDone) {
                    applySettings(kept);
                    device.intAddress = -1;
                    return result;
                }
                bool blackbox = false;
                // Two tests in turn: the firmware number has to reach kFirmwareBlackbox, and then
                // "TORM?" has to show the blackbox bit. The number alone does not decide, since it
                // says nothing about the kind of instrument.
                if (askInfoTwice(slot16, answer) == kLinkDone && FirmwareNumberOf(field(answer, 1)) >= kFirmwareBlackbox) {
                    result = fkt_SerialInitInterface(kTimingTransfer, kTrue);
                    if (result != kLinkDone) {
                        applySettings(kept);
                        device.intAddress = -1;
                        return result;
                    }
                    QString torm;
                    if (fkt_SerialSendQuery(slot16, QStringLiteral("TORM?"), torm, kFalse) == kLinkDone) {
                        const QString second = field(torm, 2, true);
                        // An empty parameter counts as no blackbox and is kept away from the
                        // number conversion.
                        blackbox = !second.isEmpty() && (CLng(second) & kTormP2Blackbox) != 0;
                    }
                }
                if (blackbox) {
                    uiServices().msgBox(TextWith(kTextBlackboxFound, appPaths().strDeviceKind), vbOKOnly | vbInformation,
                                        fkt_SystemGetText(kTextSearchDevices));
                    commContext().intWaitAnswers = kFalse;
                    // The "INFO?" answer of the trial is used for the filing below, so the
                    // instrument is not asked again.
                    answered = true;
                } else {
                    // This also takes the port back from transfer timing to search timing before
                    // address 0 is asked again.
                    applySettings(kept);
                    result = fkt_SerialInitInterface(kTimingSearch, kTrue);
                    if (result != kLinkDone) {
                        device.intAddress = -1;
                        return result;
                    }
                }
            }
            if (!answered) {
                result = askInfoTwice(slot16, answer);
                if (result != kLinkDone) {
                    device.intAddress = -1;
                    return result;
                }
            }

            device.strVersion = field(answer, 1);
            commContext().intCurrentDevice = slot16;
            // Taken without blanks because it may serve as the caption below and be sent to the
            // instrument as its name.
            device.strSerialNo = field(answer, 2).remove(QLatin1Char(' '));
            device.strCalDate = field(answer, 3);
            device.intActive = 1;
            device.intOnline = 1;
            device.bytDataCollectIO = kCollectEverything;
            device.bytDataCollectNIO = kCollectEverything;
            device.bytLocked = 0;
            device.bytError = 0;
            device.lngLastMessage = 0;

            const QString kind = appPaths().strDeviceKind;
            // The two warnings inform and no more: the answer to the message box is not used, and
            // the station stays filed.
            if (fkt_ToolsIsDeviceVersionValid(kFirmwareOld, slot) != kTrue) {
                const QString text = TextWith(kTextOldFirmware, kind, device.strSerialNo, device.strVersion) + kLineBreak +
                                     fkt_SystemGetText(kTextUpdateRecommended) + kLineBreak + kLineBreak +
                                     TextWith(kTextCompatibleWith, appPaths().strProductTitle,
                                              QString::fromLatin1(kCompatibleDeviceSoftware));
                uiServices().msgBox(text, vbOKOnly | vbExclamation, fkt_SystemGetText(kTextOldFirmwareTitle));
            }
            if (device.strCalDate == kNotCalibratedDate) {
                uiServices().setBusyCursor(false);
                const QString text = TextWith(kTextNotCalibrated, kind, device.strSerialNo) + kLineBreak + kLineBreak +
                                     fkt_SystemGetText(kTextSpecsNotMet) + kLineBreak + fkt_SystemGetText(kTextCalibrateNow);
                uiServices().msgBox(text, vbOKOnly | vbExclamation, fkt_SystemGetText(kTextNotCalibratedTitle));
            }

            QString name;
            // A failed name query does not undo the filing. The serial number becomes the caption,
            // and the status is returned unless the firmware is new enough for the block below to
            // replace it.
            result = fkt_SerialSendQuery(slot16, QStringLiteral("STAN?"), name, kTrue);
            if (result == kLinkDone) {
                device.strCaption = name.trimmed();
                if (device.strCaption == QLatin1String(kDefaultStationName)) {
                    // The caption becomes the serial number even if the instrument refuses the new
                    // name; the status of the command goes into result.
                    result = fkt_SerialSendCommand(slot16, QStringLiteral("STAN! ") + device.strSerialNo, kTrue, kTrue);
                    device.strCaption = device.strSerialNo;
                }
            } else {
                device.strCaption = device.strSerialNo;
            }

            if (fkt_ToolsIsDeviceVersionValid(kFirmwareHardware, slot) == kTrue) {
                fkt_DataReadHardwareInfo(slot16);
                fkt_MeasReadNetworkSettings(slot16);
                // The results of both reads are left aside, and a bad status from the name query
                // is replaced too: the station has been identified.
                result = kLinkDone;
            }
            return result;
        },
        [&](const RuntimeError& e) -> int16_t {
            errorInfo().lngErrNumber = e.number;
            errorInfo().strErrDescription = e.description;
            sub_SerialShowError(e.description, e.number, 0);
            return result;
        });
}

}  // namespace tormelle
