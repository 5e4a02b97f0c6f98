/*
 * Identifies an instrument by sending it short text queries and storing the comma-separated
 * answers in its slot of the device list. fkt_DataReadDeviceInfo runs the whole chain: identity,
 * shared addresses, "INFO?", error state, hardware fields, network settings. The order matters,
 * because the network step looks at the interface flags that the hardware step has just stored.
 * The selection and the window starters share commContext().intCurrentDevice, where -1 means that
 * no station is chosen. Success values differ between the functions (0, 1 or -1), so a new caller
 * has to check which one applies.
 */
#include "devices/modDeviceInfo.h"

#include "devices/DeviceListView.h"
#include "devices/modDeviceTable.h"
#include "devices/modReservation.h"
#include "link/CommContext.h"
#include "link/LinkTransport.h"
#include "link/modLinkResults.h"
#include "link/modLinkWait.h"
#include "link/modSerialCommand.h"
#include "link/modSerialPort.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modConvert.h"
#include "toolbox/modCtrlChars.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormatAddress.h"
#include "toolbox/modFormatFields.h"
#include "toolbox/modOpenWindows.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

namespace tormelle {

namespace {

constexpr int32_t kCodeWeiterPauseMs = 3000;
constexpr char kFormDeviceSel[] = "frmDeviceSel";
constexpr char kFormScpi[] = "frmSCPI";
constexpr char kFormReset[] = "frmReset";
constexpr char kFormStatisticReset[] = "frmStatisticReset";

// A function-local static handed out by reference: the dialog's callback sets the flag and the
// wait loop in fkt_DataSelectDevice reads it. It is created at first use, so it does not depend on
// the initialisation order of other files.
bool& deviceSelDone()
{
    static bool done = false;
    return done;
}

// The second way out of that wait loop: when no selection window is left in this set, waiting ends
// even though the done flag was not set.
OpenWindowSet& deviceSelWindows()
{
    static OpenWindowSet windows;
    return windows;
}

// Fields count from 1, so in an "INFO?" answer field 1 is the version and field 2 the serial
// number. The number is narrowed to one byte, so n must stay below 256; the highest used here is
// 23.
QString field(const QString& text, int n, bool numericOnly = false)
{
    return fkt_FormatExtractSpecParameter(text, static_cast<uint8_t>(n), numericOnly, QStringLiteral(","));
}

// Removes spaces inside the text as well as at its ends, which trimmed() would not do. Tabs and
// other white space stay.
QString withoutBlanks(QString text) { return text.remove(QLatin1Char(' ')); }

// A hexadecimal field as the run time reads "&H" and the field: 16-bit, "FFFF" is -1. An empty
// field reads as 0.
int16_t hexField(const QString& text)
{
    // Trimmed before the test, so a field made of blanks counts as empty and CInt is not handed a
    // bare "&H".
    const QString t = text.trimmed();
    return t.isEmpty() ? int16_t(0) : CInt(QStringLiteral("&H") + t);
}

// A decimal field reduced to its numeric characters; an empty field reads as 0.
int16_t decimalField(const QString& text, int n)
{
    const QString t = field(text, n, true);
    return t.isEmpty() ? int16_t(0) : CInt(t);
}

// Works like decimalField but converts with CByte, because the host limit fields of the slot are
// one byte wide.
uint8_t byteField(const QString& text, int n)
{
    const QString t = field(text, n, true);
    return t.isEmpty() ? uint8_t(0) : CByte(t);
}

QString ipField(const QString& text, int n) { return fkt_FormatHexToIpAddress(field(text, n), true); }

// Icon and state texts of the station's row, when the list shows it.
void setRowState(int16_t slot, bool noData)
{
    // Slot number and list row are the same index here. A slot without a row is skipped: with five
    // rows, slot 4 is the last one drawn.
    DeviceListView& list = deviceListView();
    if (slot < 0 || slot >= list.count())
        return;
    const DeviceSlot& d = deviceList().slot(slot);
    // The format functions are given slot + 1 as the row. With noData an empty calibration date is
    // passed in place of the stored one; the slot itself keeps its date.
    const uint8_t icon = fkt_FormatGetDeviceIcon(list, slot + 1, noData ? QString() : d.strCalDate, d.intTormP2, d.bytError);
    fkt_FormatGetDeviceStateText(list, slot + 1, kColStation, slot, icon, d.strCaption, kColDetail);
    sub_DeviceListViewChanged();
}

int16_t firmwareAtLeast(int32_t threshold, int16_t slot)
{
    int16_t s = slot;
    return fkt_ToolsIsDeviceVersionValid(threshold, s);
}

// Each check ends the start when it fails, and the reservation is deliberately the last step
// before the window: a refused password, a link that does not open or a missing selection then
// leaves nothing to release.
void startReservedWindow(int guardText, const char* formName)
{
    if (fkt_CommCheckDoubleIpAddresses() != 0)
        return;
    if (fkt_DataCheckUserPassword(fkt_SystemGetText(guardText)) != kGuardGranted)
        return;
    if (fkt_SerialInitInterface(kTimingTransfer, kTrue) != kLinkDone)
        return;
    CommContext& ctx = commContext();
    // The call already stores its result in intCurrentDevice and, with true, tells the user when
    // no station is marked. That is why the negative case returns without a message of its own.
    ctx.intCurrentDevice = fkt_DataGetSelectedDeviceIndex(true);
    if (ctx.intCurrentDevice < 0)
        return;
    if (fkt_CommReserveDevice(ctx.intCurrentDevice, kReserve, kTrue) != kLinkDone)
        return;
    // The window releases the instrument when it closes; one that could not be shown must not
    // leave it reserved (the reservation tick would renew it for good).
    if (!uiServices().showModalForm(QString::fromLatin1(formName), QString()))
        fkt_CommReserveDevice(ctx.intCurrentDevice, kRelease, kFalse);
}

}  // namespace

bool SerialNumbersMatch(const QString& answerSerialNo, const QString& slotSerialNo)
{
    // Both sides are stripped here, so callers may pass raw texts: "12 345" matches "12345". The
    // comparison is textual and case-sensitive; "0123" and "123" are different numbers.
    return withoutBlanks(answerSerialNo) == withoutBlanks(slotSerialNo);
}

int16_t fkt_DataReadDeviceInfo(int16_t slot)
{
    return TrapErrors<int16_t>("fkt_DataReadDeviceInfo", -1, [&]() -> int16_t {
        // Both checks report success as 0, unlike the link calls below, which are compared with
        // kLinkDone. The identity check comes first because it may refresh the slot from an
        // "IDEN?" answer.
        if (fkt_DataCheckDeviceIdentity(slot, true) != 0)
            return -1;
        if (fkt_CommCheckDoubleIpAddresses() != 0)
            return -1;
        QString answer;
        if (fkt_SerialSendQuery(slot, QStringLiteral("INFO?"), answer, kTrue) != kLinkDone)
            return -1;
        DeviceSlot& device = deviceList().slot(slot);
        const QString answerSerialNo = withoutBlanks(field(answer, 2));
        // Version and calibration date are stored further down, after this comparison. If another
        // instrument answers at the address, its data does not overwrite the fields of the one
        // listed.
        if (!SerialNumbersMatch(answerSerialNo, device.strSerialNo)) {
            const QString text = TextWith(kTextAnotherStation1, device.strSerialNo, QString::number(device.intAddress)) +
                                 kLineBreak + TextWith(kTextAnotherStation2, answerSerialNo) + kLineBreak + kLineBreak +
                                 fkt_SystemGetText(kTextAnotherStation3);
            sub_SystemMsgBox(text, vbOKOnly | vbCritical, fkt_SystemGetText(kTextAnotherStationTitle) + QStringLiteral(" ..."),
                             kTextAnotherStation1);
            return -1;
        }
        device.strVersion = field(answer, 1);
        device.strCalDate = field(answer, 3);
        // The error check returns 1 for a usable station, and the lines below compare that with
        // kLinkDone, so the two values have to stay equal.
        int16_t result = fkt_DataReadDeviceError(slot);
        // Refreshed before the result is tested, so the list is also redrawn when the station
        // reports an error and the remaining steps are skipped.
        sub_DataRefreshDeviceListView();
        if (result == kLinkDone)
            result = fkt_DataReadHardwareInfo(slot);
        // Must follow the hardware read: fkt_MeasReadNetworkSettings decides by intTormP2, which
        // the "TORM?" answer has just set, whether there is an Ethernet interface to ask about.
        if (result == kLinkDone)
            result = fkt_MeasReadNetworkSettings(slot);
        return result == kLinkDone ? int16_t(1) : int16_t(-1);
    });
}

int16_t fkt_DataCheckDeviceIdentity(int16_t slot, bool showMessage)
{
    return TrapErrors<int16_t>("fkt_DataCheckDeviceIdentity", -1, [&]() -> int16_t {
        // bytLocked is 1 while the identity is unconfirmed. A parsed "IDEN?" answer sets it to 0,
        // so later calls return here without a query until it is set to 1 again.
        DeviceSlot& device = deviceList().slot(slot);
        // An IP address may belong to another instrument by now; a bus address was confirmed by
        // the search.
        if (device.bytLocked != 1 || linkTransport().addressing() != StationAddressing::Ip)
            return 0;
        QString answer;
        // The order of the conditions matters: parsing overwrites many fields of the slot, so it
        // runs only after the query succeeded and brought a text.
        if (fkt_SerialSendQuery(slot, QStringLiteral("IDEN?"), answer, kTrue) == kLinkDone && !answer.isEmpty() &&
            fkt_MeasParseIdentReply(slot, answer) == 1) {
            setRowState(slot, false);
            return 0;
        }
        // bytLocked is still 1 at this point, so the next call asks the station again. The row is
        // drawn without a calibration date to show that nothing was confirmed.
        setRowState(slot, true);
        if (showMessage)
            sub_SystemMsgBox(TextWith(kTextNoDeviceData, device.strCaption, device.strSerialNo), vbOKOnly | vbExclamation,
                             fkt_SystemGetText(kTextNoDeviceDataTitle), kTextNoDeviceData);
        return -1;
    });
}

// Fields 1, 3 and 5 of the answer are not taken over. Numbers that are missing become 0, so a
// short answer resets the later fields instead of keeping old values; the caller has to rule out
// an empty answer beforehand.
int16_t fkt_MeasParseIdentReply(int16_t slot, const QString& answer)
{
    DeviceSlot& d = deviceList().slot(slot);
    d.strVersion = field(answer, 2);
    d.strCalDate = field(answer, 4);
    // The seven hardware values mix two notations: the second and third are decimal, the others
    // hexadecimal. A field "001F" read by hexField gives 31, while decimalField would reduce it to
    // its numeric characters. intTormP2 holds the interface flags tested with kTormP2Ethernet.
    d.intTormP1 = hexField(field(answer, 6));
    d.intTormP2 = decimalField(answer, 7);
    d.intTormP3 = decimalField(answer, 8);
    d.intTormP4 = hexField(field(answer, 9));
    d.intTormP5 = hexField(field(answer, 10));
    d.intTormP6 = hexField(field(answer, 11));
    d.intTormP7 = hexField(field(answer, 12));
    d.strSubnet = ipField(answer, 13);
    d.strGateway = ipField(answer, 14);
    d.strEthernetFw = field(answer, 15);
    d.intAddress = decimalField(answer, 16);
    d.strMacAddress = field(answer, 17);
    d.bytHostIp1Limit = byteField(answer, 18);
    d.strHostIp1LimitAddr = ipField(answer, 19);
    d.bytHostIp2Limit = byteField(answer, 20);
    d.strHostIp2LimitAddr = ipField(answer, 21);
    d.bytHostIp3Limit = byteField(answer, 22);
    d.strHostIp3LimitAddr = ipField(answer, 23);
    d.bytLocked = 0;
    return 1;
}

int16_t fkt_DataReadDeviceError(int16_t slot)
{
    return TrapErrors<int16_t>("fkt_DataReadDeviceError", -1, [&]() -> int16_t {
        DeviceSlot& device = deviceList().slot(slot);
        // Reset before the first exit, so neither old firmware nor a failed query leaves the error
        // of an earlier read in the slot.
        device.bytError = 0;
        // Firmware below the threshold is not asked and counts as usable, with bytError at 0.
        if (firmwareAtLeast(kFirmwareErrorState, slot) != kTrue)
            return 1;
        QString answer;
        // IsNumeric guards the CLng conversion below; an answer that is empty or not a number
        // counts as a failed read.
        if (fkt_SerialSendQuery(slot, QStringLiteral("ERRO?"), answer, kTrue) != kLinkDone || answer.isEmpty() ||
            !IsNumeric(answer))
            return -1;
        // The full number is kept for the message while the slot gets the low byte: 260 (0x104) is
        // stored as 4, but the text shows 260.
        const int32_t error = CLng(answer);
        // The error bits are the low byte; a larger value keeps its low byte.
        device.bytError = static_cast<uint8_t>(error & 0xFF);
        QString code;
        if (fkt_SerialSendQuery(slot, QStringLiteral("CODE?"), code, kTrue) != kLinkDone || !IsNumeric(code))
            return -1;
        // A code other than 0 lets the station pass without a message, as does an error value of
        // 0. bytError stays set in the first case, so the list can still mark the station.
        if (CLng(code) != 0 || error <= 0)
            return 1;
        QString detail;
        // The lowest set bit alone picks the detail text. For error 6 (binary 110) bit 0 is clear
        // and bit 1 is set, so text 7366 + 1 = 7367 is used and bit 2 is not mentioned. The four
        // bits need four consecutive text numbers.
        for (int bit = 0; bit < 4; ++bit) {
            if (error & (1 << bit)) {
                detail = TextWith(kTextDeviceErrorBit0 + bit, QString::number(error));
                break;
            }
        }
        QString message = TextWith(kTextDeviceError, appPaths().strDeviceKind, device.strSerialNo, kLineBreak,
                                   kLineBreak + kLineBreak, detail);
        // No listed bit set: the details stay empty.
        message.replace(QStringLiteral("%%"), QString());
        const QString title = fkt_SystemGetText(kTextDeviceErrorTitle);
        // With the enhanced menu the user may pass the error over; otherwise the message has just
        // an OK button and the station stays refused.
        if (appSettings().bytEnhancedMenu == 1) {
            message += kLineBreak + kLineBreak + fkt_SystemGetText(kTextDeviceErrorIgnore);
            if (sub_SystemMsgBox(message, vbYesNo | vbCritical, title, kTextDeviceError) == vbNo)
                return -1;
            const int16_t result = fkt_SerialSendCommand(slot, QStringLiteral("CODE! WEITER"), kTrue, kTrue);
            // The pause is kept whether or not the command succeeded, so the caller's next query,
            // normally "TORM?", goes out three seconds later.
            LinkSleep(kCodeWeiterPauseMs);
            return result;
        }
        sub_SystemMsgBox(message, vbOKOnly | vbCritical, title, kTextDeviceError);
        return -1;
    });
}

int16_t fkt_DataReadHardwareInfo(int16_t slot)
{
    return TrapErrors<int16_t>("fkt_DataReadHardwareInfo", kLinkFailed, [&]() -> int16_t {
        QString answer;
        // A failed query leaves the old hardware fields alone. A successful one with an empty
        // answer clears them, because the split resets them first.
        const int16_t result = fkt_SerialSendQuery(slot, QStringLiteral("TORM?"), answer, kTrue);
        if (result == kLinkDone)
            sub_DataSplitHardwareInfo(answer, slot);
        return result;
    });
}

void sub_DataSplitHardwareInfo(const QString& answer, int16_t slot)
{
    DeviceSlot& d = deviceList().slot(slot);
    // Cleared before the empty test, so an instrument that answers with nothing ends up with 0 in
    // all seven. With intTormP2 at 0 fkt_MeasReadNetworkSettings then returns at once.
    d.intTormP1 = d.intTormP2 = d.intTormP3 = d.intTormP4 = d.intTormP5 = d.intTormP6 = d.intTormP7 = 0;
    if (answer.isEmpty())
        return;
    // The same seven values as in an "IDEN?" answer, where they stand at fields 6 to 12. A change
    // of notation has to be made in both places.
    d.intTormP1 = hexField(field(answer, 1));
    d.intTormP2 = decimalField(answer, 2);
    d.intTormP3 = decimalField(answer, 3);
    d.intTormP4 = hexField(field(answer, 4));
    d.intTormP5 = hexField(field(answer, 5));
    d.intTormP6 = hexField(field(answer, 6));
    d.intTormP7 = hexField(field(answer, 7));
}

int16_t fkt_MeasReadNetworkSettings(int16_t slot)
{
    return TrapErrors<int16_t>("fkt_MeasReadNetworkSettings", kLinkFailed, [&]() -> int16_t {
        DeviceSlot& d = deviceList().slot(slot);
        // A station without Ethernet counts as done, not as failed; otherwise
        // fkt_DataReadDeviceInfo would return -1 for it.
        if ((d.intTormP2 & kTormP2Ethernet) == 0)
            return kLinkDone;
        QString answer;
        int16_t result = fkt_SerialSendQuery(slot, QStringLiteral("IPEX?"), answer, kTrue);
        if (result != kLinkDone)
            return result;
        // Firmware that does not know a query answers it with an empty text; the slot then keeps
        // the address it is reached at.
        if (!answer.isEmpty()) {
            d.strIpAddress = ipField(answer, 1);
            d.strSubnet = ipField(answer, 2);
            d.strGateway = ipField(answer, 3);
            // Unlike the addresses, the port is taken over only when the field holds digits, so a
            // shorter answer keeps the port in use.
            const QString port = field(answer, 4, true);
            if (!port.isEmpty())
                d.lngUdpPort = CLng(port);
        }
        result = fkt_SerialSendQuery(slot, QStringLiteral("IPVE?"), d.strEthernetFw, kTrue);
        if (result != kLinkDone)
            return result;
        result = fkt_SerialSendQuery(slot, QStringLiteral("HOST?"), answer, kTrue);
        if (result != kLinkDone)
            return result;
        // Three pairs of limit switch and address. An empty answer leaves the stored limits as
        // they are.
        if (!answer.isEmpty()) {
            d.bytHostIp1Limit = byteField(answer, 1);
            d.strHostIp1LimitAddr = ipField(answer, 2);
            d.bytHostIp2Limit = byteField(answer, 3);
            d.strHostIp2LimitAddr = ipField(answer, 4);
            d.bytHostIp3Limit = byteField(answer, 5);
            d.strHostIp3LimitAddr = ipField(answer, 6);
        }
        return fkt_SerialSendQuery(slot, QStringLiteral("MACA?"), d.strMacAddress, kTrue);
    });
}

int16_t fkt_DataSplitInfoReply(const QString& answer, QString& version, QString& serialNo, QString& calDate)
{
    // Splits at the first two commas only. "A,12 3,x,y" has them at 1 and 6: version "A", serial
    // number "123" after the blank is removed, calibration date "x,y". The outputs are written
    // after both commas are found.
    const qsizetype first = answer.indexOf(QLatin1Char(','));
    const qsizetype second = first < 0 ? -1 : answer.indexOf(QLatin1Char(','), first + 1);
    if (second < 0)
        return 0;
    version = answer.left(first);
    serialNo = withoutBlanks(answer.mid(first + 1, second - first - 1));
    calDate = answer.mid(second + 1);
    return 1;
}

int16_t fkt_DataSelectDevice(bool readInfo)
{
    return TrapErrors<int16_t>("fkt_DataSelectDevice", 0, [&]() -> int16_t {
        CommContext& ctx = commContext();
        // Reset before the dialog opens; a flag left over from the previous selection would end
        // the wait at once.
        deviceSelDone() = false;
        if (readInfo && ctx.intCurrentDevice >= 0 && fkt_SerialInitInterface(kTimingTransfer, kTrue) != kLinkDone)
            return 0;
        const QString form = QString::fromLatin1(kFormDeviceSel);
        if (uiServices().showModalForm(form, QString())) {
            // showModalForm may return while the dialog is still open, so this loop holds the
            // caller until the dialog reports OK or Cancel or its window is gone.
            while (!deviceSelDone() && deviceSelWindows().any())
                LinkSleep(kLinkMaxSleepMs);
        }
        // A dialog that closed without OK or Cancel chose nothing.
        if (!deviceSelDone())
            ctx.intCurrentDevice = -1;
        if (readInfo && ctx.intCurrentDevice >= 0) {
            uiServices().setBusyCursor(true);
            const int16_t result = fkt_DataReadDeviceInfo(ctx.intCurrentDevice);
            uiServices().setBusyCursor(false);
            if (result != 1)
                return 0;
        }
        // Here -1 is the normal end, the opposite of its meaning in fkt_DataReadDeviceInfo.
        // Callers still have to look at intCurrentDevice, which is -1 after Cancel.
        return -1;
    });
}

void sub_DataDeviceSelDone() { deviceSelDone() = true; }

void sub_DataDeviceSelOpened(QObject* window) { deviceSelWindows().opened(window); }

int16_t fkt_DataCheckAllStationsAvailable(bool readInfo)
{
    // Starts as "not all answered" and turns to -1 after the last row, so every early return
    // inside the block reports 0.
    int16_t result = 0;
    TrapErrorsVoid("fkt_DataCheckAllStationsAvailable", [&] {
        if (fkt_SerialInitInterface(kTimingTransfer, kTrue) != kLinkDone)
            return;
        DeviceListView& list = deviceListView();
        CommContext& ctx = commContext();
        for (int row = 0; row < list.count(); ++row) {
            // The check moves the list's selection from row to row. When a station fails, the
            // selection and intCurrentDevice stay on it, which shows the user which one it was.
            list.intSelected = row;
            sub_DeviceListViewChanged();
            ctx.intCurrentDevice = fkt_DataGetSelectedDeviceIndex(true);
            if (ctx.intCurrentDevice < 0)
                return;
            int16_t answered;
            if (readInfo) {
                answered = fkt_DataReadDeviceInfo(ctx.intCurrentDevice);
            } else {
                // The answer text is dropped: this quick form tests whether something replies,
                // without comparing serial numbers.
                QString answer;
                answered = fkt_SerialSendQuery(ctx.intCurrentDevice, QStringLiteral("INFO?"), answer, kTrue);
            }
            if (answered != 1)
                return;
        }
        result = -1;
    });
    return result;
}

int16_t fkt_DataStartCommandInterpreter()
{
    return TrapErrors<int16_t>("fkt_DataStartCommandInterpreter", 0, [&]() -> int16_t {
        if (fkt_SerialInitInterface(kTimingTransfer, kTrue) != kLinkDone)
            return 0;
        CommContext& ctx = commContext();
        ctx.intCurrentDevice = fkt_DataGetSelectedDeviceIndex(true);
        if (ctx.intCurrentDevice < 0)
            return 0;
        if (fkt_DataCheckUserPassword(fkt_SystemGetText(kTextCommandInterpreterGuard)) != kGuardGranted)
            return 0;
        // From level 1 on, fkt_DataCheckUserPassword grants without a prompt, so this question is
        // the confirmation those users get. Level 0 has just been through the password and is not
        // asked twice.
        if (appSettings().bytUserlevel != 0) {
            const QString question =
                TextWith(kTextRunQuestion, fkt_SystemGetText(kTextCommandInterpreter), kLineBreak + kLineBreak);
            if (uiServices().msgBox(question, vbYesNo | vbQuestion, fkt_SystemGetText(kTextSecurityQuestion)) == vbNo)
                return 0;
        }
        return uiServices().showModalForm(QString::fromLatin1(kFormScpi), QString()) ? 1 : 0;
    });
}

void sub_DataStartDefaultInit()
{
    TrapErrorsVoid("sub_DataStartDefaultInit", [&] { startReservedWindow(kTextDefaultInitGuard, kFormReset); });
}

void sub_DataStartStatisticReset()
{
    TrapErrorsVoid("sub_DataStartStatisticReset",
                   [&] { startReservedWindow(kTextStatisticResetGuard, kFormStatisticReset); });
}

}  // namespace tormelle
