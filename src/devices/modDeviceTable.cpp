/*
 * Keeps the table of stations, the list on screen and a registry copy of both in step, and holds
 * the guards that other device actions call first. Rows of the list and slots of the table share
 * one index, so a deletion has to touch both and then close the gap. Group members refer to slots
 * by number, which is why deleting a station ends group mode. The registry copy is first built as
 * a list of names and values, compared with what is stored, and rewritten as a whole if it
 * differs. The remaining functions build texts about data recording and read errors, ask for the
 * password and look for shared IP addresses.
 */
#include "devices/modDeviceTable.h"

#include "devices/DeviceListView.h"
#include "link/CommContext.h"
#include "link/LinkTransport.h"
#include "link/modLinkResults.h"
#include "link/modSerialCommand.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "records/DeviceGroup.h"
#include "records/DeviceSlot.h"
#include "settings/modRegistry.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modConvert.h"
#include "toolbox/modCtrlChars.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormatAddress.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"
#include "toolbox/modUserForms.h"

#include <algorithm>

namespace tormelle {

namespace {

// Texts of the recording descriptions.
constexpr int kTextGeneralResults = 4518;   // "General results at OK and NOK"
constexpr int kTextGeneralResult = 4519;    // "General result"
constexpr int kTextOkAndNok = 4520;         // "OK and NOK"
constexpr int kTextCurve = 4521;            // "Measurement curve"
constexpr int kTextOk = 4522;
constexpr int kTextNok = 4523;
constexpr int kTextAnd = 4524;
constexpr int kTextNoRecording = 4525;
constexpr int kTextWindowResults = 4526;    // "Window and Envelope results"
constexpr int kTextEnvelopeCurves = 4527;   // "Envelope and Trend curves"
constexpr int kTextAt = 4528;

// The mirror keeps at least this many numbered subkeys cleared.
constexpr int kMirrorSubkeys = 99;

// sub_DataGetDataCollectText receives these as plain numbers and tests the range from kModeCurve
// to kModeEnvelope, so the values have to stay consecutive.
enum CollectMode : int16_t { kModeGeneral = 1, kModeCurve = 2, kModeWindows = 3, kModeEnvelope = 4 };

// kCollectEverything covers all three kinds, while kCollectCurve and kCollectWindows cover just
// their own. Envelope curves have no setting of their own and are recorded with kCollectEverything
// alone.
bool qualifies(uint8_t value, int16_t mode)
{
    switch (mode) {
    case kModeCurve:
        return value == kCollectCurve || value == kCollectEverything;
    case kModeWindows:
        return value == kCollectWindows || value == kCollectEverything;
    case kModeEnvelope:
        return value == kCollectEverything;
    default:
        return false;
    }
}

// "OK", "NOK", "OK and NOK" or "no data recording" for one recording kind.
QString okNokPart(const DeviceSlot& device, int16_t mode)
{
    const bool ok = qualifies(device.bytDataCollectIO, mode);
    const bool nok = qualifies(device.bytDataCollectNIO, mode);
    if (ok && nok)
        return fkt_SystemGetText(kTextOk) + QLatin1Char(' ') + fkt_SystemGetText(kTextAnd) + QLatin1Char(' ') +
               fkt_SystemGetText(kTextNok);
    if (ok)
        return fkt_SystemGetText(kTextOk);
    if (nok)
        return fkt_SystemGetText(kTextNok);
    return fkt_SystemGetText(kTextNoRecording);
}

int captionTextOf(int16_t mode)
{
    switch (mode) {
    case kModeCurve:
        return kTextCurve;
    case kModeWindows:
        return kTextWindowResults;
    default:
        // Stands for kModeEnvelope; the callers in this file pass no mode outside 2 to 4.
        return kTextEnvelopeCurves;
    }
}

// Names carry their subkey in front, such as "3\Caption" for station 3; sub_DeviceSaveMeasmodeList
// splits them again when writing. A null groupCaption means that no group is active, and the value
// is then left out.
void mirrorStation(std::vector<RegistryKeyValue>& values, int number, const DeviceSlot& device,
                   const QString* groupCaption)
{
    const QString prefix = QString::number(number) + QLatin1Char('\\');
    if (linkTransport().addressing() == StationAddressing::Ip)
        values.push_back({prefix + QStringLiteral("EthernetAddress"), device.strIpAddress});
    else
        values.push_back({prefix + QStringLiteral("Address"), static_cast<int>(device.intAddress)});
    values.push_back({prefix + QStringLiteral("Serial"), device.strSerialNo});
    if (groupCaption)
        values.push_back({prefix + QStringLiteral("GroupCaption"), *groupCaption});
    values.push_back({prefix + QStringLiteral("Caption"), device.strCaption});
    values.push_back({prefix + QStringLiteral("Hardware"),
                      QStringLiteral("%1,%2,%3").arg(device.intTormP1).arg(device.intTormP2).arg(device.intTormP3)});
}

/// The station mirror as the list and the group have it, in the order it is written.
std::vector<RegistryKeyValue> mirrorValues()
{
    const DeviceList& devices = deviceList();
    const DeviceGroup& group = deviceGroup();
    std::vector<RegistryKeyValue> values;
    // The stored mode is one higher than intPort. The casts to int are needed: the writer tells
    // numbers from texts by the type of the value.
    values.push_back({QStringLiteral("InterfaceMode"), static_cast<int>(appSettings().intPort + 1)});
    values.push_back({QStringLiteral("GroupMode"), static_cast<int>(group.bytGroupActive)});
    if (group.bytGroupActive == 1) {
        values.push_back({QStringLiteral("Count"), static_cast<int>(group.bytMemberCount)});
        for (int i = 0; i < group.bytMemberCount; ++i) {
            const int16_t s = group.intMemberDevice[static_cast<size_t>(i)];
            // A member whose instrument is not listed has no station to describe.
            const DeviceSlot device = s >= 0 && s < devices.capacity() ? devices.slot(s) : DeviceSlot{};
            mirrorStation(values, i + 1, device, &group.strMemberCaption[static_cast<size_t>(i)]);
        }
    } else {
        values.push_back({QStringLiteral("Count"), static_cast<int>(devices.bytCount)});
        // Stations are numbered from 1 in the registry while slots count from 0, so slot 0 is
        // written under "1".
        for (int s = 0; s < devices.bytCount; ++s)
            mirrorStation(values, s + 1, devices.slot(s), nullptr);
    }
    return values;
}

}  // namespace

// Takes the highest index, not the size: 0 keeps one slot, 3 keeps four. References to slots
// obtained before the call may no longer be valid after it.
void sub_DeviceRedimArrays(int upperBound)
{
    if (upperBound < 0)
        RaiseRuntimeError(kErrSubscript);
    deviceList().arrSlots.resize(static_cast<size_t>(upperBound) + 1);
}

void sub_DeviceAddSlot()
{
    DeviceList& devices = deviceList();
    // The count is a single byte; one more station would wrap it from 255 to 0.
    if (devices.bytCount == 255)
        RaiseRuntimeError(kErrOverflow);
    // The old count is the index of the new slot: with three stations the upper bound 3 gives
    // slots 0 to 3, and slot 3 is the new one. It is cleared afterwards because the array may
    // already have held it, as it does for an empty table.
    sub_DeviceRedimArrays(devices.bytCount);
    ++devices.bytCount;
    sub_DeviceClearSlot(static_cast<int16_t>(devices.bytCount - 1));
}

void sub_DeviceClearSlot(int16_t slot)
{
    deviceList().slot(slot).clear();
}

// Closes the gap that one deleted station leaves. With four slots and slot 1 free, moving starts
// at i = 2: slot 2 goes to 1, slot 3 goes to 2, the count falls to 3 and the array is cut to
// three. A free last slot has nothing behind it, so nothing moves and the count stays;
// sub_DeviceDeleteSelected corrects it from the list.
void sub_DeviceCompactList()
{
    DeviceList& devices = deviceList();
    const int n = devices.bytCount;
    // An empty table still keeps one slot, so slot 0 can be accessed.
    if (n == 0) {
        sub_DeviceRedimArrays(0);
        return;
    }
    bool moving = false;
    for (int i = 1; i < n; ++i) {
        // Once set, moving stays set: every later slot has to shift as well, whatever it contains.
        if (devices.slot(i - 1).isFree() && !devices.slot(i).isFree())
            moving = true;
        if (moving)
            devices.slot(i - 1) = devices.slot(i);
    }
    if (moving)
        --devices.bytCount;
    sub_DeviceRedimArrays(std::max(devices.bytCount - 1, 0));
}

void sub_DataDeleteAllDevices()
{
    DeviceList& devices = deviceList();
    // Cleared while the count still covers the stations. Compacting afterwards with a count of 0
    // cuts the array to one slot, and that slot is then already empty.
    for (int i = 0; i < devices.bytCount; ++i)
        sub_DeviceClearSlot(static_cast<int16_t>(i));
    devices.bytCount = 0;
    sub_DeviceCompactList();
    // The table is being built anew, so what a failed load left behind is gone.
    appState().bDeviceListLoadFailed = false;
}

void sub_DataStartEmptyDeviceList()
{
    // Group mode goes first, since the members refer to slots that the next call removes.
    sub_DeviceLeaveGroupMode();
    sub_DataDeleteAllDevices();
    appState().bDeviceListChanged = true;
    deviceListView().clear();
    sub_DeviceListViewChanged();
    // The same value that modDeviceReady.h calls kValueFirmwareNotice. Setting it to "1" makes the
    // firmware notice appear again for the instruments of the new list.
    sub_RegistrySaveSetting(QStringLiteral("MessageTarventisCommunicationCounter"), QStringLiteral("1"));
    uiServices().mainShowInfoText(false, QString());
}

void fkt_DeviceDeleteStation(int16_t slot)
{
    TrapErrorsVoid("fkt_DeviceDeleteStation", [&] {
        if (fkt_DataCheckUserPassword(fkt_SystemGetText(kTextDeleteStationGuard)) != kGuardGranted)
            return;
        // The reference is used for the question only. After the slot is cleared and the list
        // compacted, it would no longer describe this station.
        const DeviceSlot& device = deviceList().slot(slot);
        QString question = TextWith(kTextDeleteStationQuestion, device.strCaption, QString::number(device.intAddress),
                                    kLineBreak);
        // Only announces the loss of the group; sub_DeviceDeleteSelected carries it out, so a
        // direct caller has to leave group mode itself.
        if (deviceGroup().bytMemberCount != 0)
            question += kLineBreak + kLineBreak + fkt_SystemGetText(kTextGroupWillBeDeleted);
        const int answer = uiServices().msgBox(question, vbYesNo | vbQuestion, fkt_SystemGetText(kTextDeleteStationTitle));
        if (answer == vbNo)
            return;
        DeviceListView& list = deviceListView();
        // The row goes together with the slot, because the compaction renumbers the slots behind
        // it and the rows must shift by the same one place.
        if (slot < list.count())
            list.removeRow(slot);
        sub_DeviceClearSlot(slot);
        appState().bDeviceListChanged = true;
        sub_DeviceCompactList();
        sub_DeviceListViewChanged();
        uiServices().mainShowStatus();
    });
}

void sub_DeviceDeleteSelected()
{
    TrapErrorsVoid("sub_DeviceDeleteSelected", [&] {
        const int16_t slot = fkt_DataGetSelectedDeviceIndex(true);
        if (slot < 0)
            return;
        DeviceList& devices = deviceList();
        // Remembered because fkt_DeviceDeleteStation returns nothing: a refused password or a No
        // shows up as an unchanged count.
        const uint8_t before = devices.bytCount;
        fkt_DeviceDeleteStation(slot);
        // The compaction leaves a deleted last slot standing; the list knows how many stations remain.
        devices.bytCount = static_cast<uint8_t>(deviceListView().count());
        // Group members hold slot numbers, and these may have shifted by one, so the group is not
        // kept after a deletion.
        if (devices.bytCount < before)
            sub_DeviceLeaveGroupMode();
        uiServices().mainShowStatus();
        // Also called when nothing was deleted; the function leaves the registry alone if it
        // already matches.
        sub_DeviceSaveMeasmodeList();
    });
}

void sub_DeviceLeaveGroupMode()
{
    DeviceGroup& group = deviceGroup();
    // With this flag at 0 mirrorValues describes the plain station list instead of the group's
    // members.
    group.bytGroupActive = 0;
    group.setMemberCount(0);
}

int16_t fkt_DeviceCheckProfibusInput(int16_t slot)
{
    // Returns 1 to go on and 0 to stop. Only a Cancel stops: a station without Profibus, a failed
    // query and an answer other than "PRO" all let the caller continue.
    return TrapErrors<int16_t>("fkt_DeviceCheckProfibusInput", 1, [&]() -> int16_t {
        if ((deviceList().slot(slot).intTormP2 & kTormP2Profibus) == 0)
            return 1;
        QString answer;
        if (fkt_SerialSendQuery(slot, QStringLiteral("PBIN?"), answer, kTrue) != kLinkDone ||
            answer != QLatin1String("PRO"))
            return 1;
        const QString text =
            TextWith(kTextProfibusWarning, appPaths().strDeviceKind, kLineBreak, kLineBreak, kLineBreak);
        const int pressed = uiServices().msgBox(text, vbOKCancel | vbExclamation, fkt_SystemGetText(kTextProfibusTitle));
        return pressed == vbOK ? 1 : 0;
    });
}

int16_t sub_DeviceSaveMeasmodeList()
{
    TrapErrorsVoid("sub_DeviceSaveMeasmodeList", [&] {
        const QString key = appPaths().strRegMeasDevices;
        const std::vector<RegistryKeyValue> values = mirrorValues();
        // A mirror that holds the list already stays as it is: every start mirrors the list.
        if (RegistryKeyHoldsExactly(kHkeyCurrentUser, key, values))
            return;
        // Read before the key is deleted, since the old count goes with it. It may exceed the new
        // one, and the surplus subkeys have to be removed too.
        int32_t count = 0;
        RegistryTryReadLong(kHkeyCurrentUser, key, QStringLiteral("Count"), 0, &count);
        // The mirror is rewritten as a whole: its hundreds of deletions and writes reach the disk
        // together when the function ends, not one store rewrite each.
        const RegistryWriteBatch batch;
        // A table filled by a serial search may have held more than 99 slots.
        const int subkeys = std::max(kMirrorSubkeys, static_cast<int>(count));
        // The numbered subkeys go before the key that contains them. Clearing from 1 to the higher
        // bound also removes stations that a shorter new list would otherwise leave behind.
        for (int i = 1; i <= subkeys; ++i)
            sub_RegistryDeleteKey(kHkeyCurrentUser, key + QLatin1Char('\\') + QString::number(i));
        sub_RegistryDeleteKey(kHkeyCurrentUser, key);
        for (const RegistryKeyValue& v : values) {
            // Splits at the last backslash: "3\Caption" is written as "Caption" under subkey 3,
            // while "Count" has none and goes into the key itself.
            const qsizetype cut = v.name.lastIndexOf(QLatin1Char('\\'));
            const QString subkey = cut < 0 ? key : key + QLatin1Char('\\') + v.name.left(cut);
            const QString name = cut < 0 ? v.name : v.name.mid(cut + 1);
            if (v.value.typeId() == QMetaType::Int)
                sub_RegistryWriteLong(kHkeyCurrentUser, subkey, name, v.value.toInt());
            else
                sub_RegistryWriteString(kHkeyCurrentUser, subkey, name, v.value.toString());
        }
    });
    // The same result whether the mirror was rewritten or already matched, so callers cannot read
    // success from it.
    return 1;
}

void sub_DataRefreshDeviceListView()
{
    TrapErrorsVoid("sub_DataRefreshDeviceListView", [&] {
        DeviceListView& list = deviceListView();
        if (list.count() == 0)
            return;
        const DeviceList& devices = deviceList();
        // Bounded by both sides, because the list may have more rows than the table has slots, or
        // fewer.
        for (int i = 0; i < list.count() && i < devices.capacity(); ++i) {
            const DeviceSlot& device = devices.slot(i);
            // The row of a free slot keeps the texts it had.
            if (device.isFree())
                continue;
            DeviceListRow& row = list.row(i);
            row.arrText[kColAddress] = QString::number(device.intAddress);
            row.arrText[kColIp] = IpAddressShown(device.strIpAddress);
            row.arrText[kColSerial] = device.strSerialNo;
            sub_DeviceListSetRowState(i, static_cast<int16_t>(i));
        }
        sub_DeviceListViewChanged();
        sub_DeviceListSetColumns();
        uiServices().mainShowStatus();
    });
}

void sub_DataGetDataCollectText(int16_t slot, int16_t mode, QString& caption, QString& detail)
{
    // General results do not depend on the station's settings, so the slot is not looked at for
    // this mode.
    if (mode == kModeGeneral) {
        caption = fkt_SystemGetText(kTextGeneralResult);
        detail = fkt_SystemGetText(kTextOkAndNok);
        return;
    }
    // A mode outside the range leaves caption and detail as the caller passed them.
    if (mode < kModeCurve || mode > kModeEnvelope)
        return;
    caption = fkt_SystemGetText(captionTextOf(mode));
    detail = okNokPart(deviceList().slot(slot), mode);
}

QString fkt_DataGetDataCollectDescription(int16_t slot)
{
    const DeviceSlot& device = deviceList().slot(slot);
    QString text = fkt_SystemGetText(kTextGeneralResults);
    // Kinds recorded neither at OK nor at NOK are left out. With kCollectEverything for OK and
    // kCollectCurve for NOK, the curve is named with both, windows and envelope with OK alone.
    for (int16_t mode : {kModeCurve, kModeWindows, kModeEnvelope}) {
        if (!qualifies(device.bytDataCollectIO, mode) && !qualifies(device.bytDataCollectNIO, mode))
            continue;
        text += QStringLiteral(", ") + fkt_SystemGetText(captionTextOf(mode)) + QLatin1Char(' ') +
                fkt_SystemGetText(kTextAt) + QLatin1Char(' ') + okNokPart(device, mode);
    }
    return text;
}

QString fkt_DataGetReadErrorText(int32_t code)
{
    static const struct {
        int32_t mask;
        int text;
    } kReadErrors[] = {
        {0x10, 4529},     {0x40, 4530},     {0x100, 4531},    {0x400, 4532},
        {0x1000, 4533},   {0x4000, 4534},   {0x10000, 4535},  {0x20000, 4536},
        {0x40000, 4537},  {0x100000, 4538}, {0x400000, 4539},
    };
    // The first matching row wins, and the masks are in ascending order, so the lowest listed bit
    // decides: code 0x50 contains 0x10 and 0x40 and gives text 4529. A code without a listed bit
    // gives an empty text.
    for (const auto& e : kReadErrors)
        if (code & e.mask)
            return fkt_SystemGetText(e.text);
    return {};
}

// More than a getter: it also sets the shared intCurrentDevice, to the selected row or to -1.
// Callers that merely want to look at the selection change the current station too.
int16_t fkt_DataGetSelectedDeviceIndex(bool showMessage)
{
    const DeviceListView& list = deviceListView();
    CommContext& comm = commContext();
    if (list.count() > 0 && list.intSelected >= 0 && list.intSelected < list.count()) {
        comm.intCurrentDevice = static_cast<int16_t>(list.intSelected);
        return comm.intCurrentDevice;
    }
    if (showMessage) {
        const QString kind = appPaths().strDeviceKind;
        // Two situations get different advice: stations exist but none is marked, or the list is
        // empty.
        if (list.count() > 0)
            sub_SystemMsgBox(TextWith(kTextNoDeviceMarked, kind), vbOKOnly | vbInformation,
                             fkt_SystemGetText(kTextNoDeviceMarkedTitle), kTextNoDeviceMarked);
        else
            sub_SystemMsgBox(TextWith(kTextNoDevices, kind) + kLineBreak + kLineBreak + TextWith(kTextNoDevicesHint, kind),
                             vbOKOnly | vbInformation, fkt_SystemGetText(kTextNoDevicesTitle), kTextNoDevices);
    }
    comm.intCurrentDevice = -1;
    return -1;
}

int16_t fkt_DataCheckUserPassword(const QString& question)
{
    // From user level 1 on no password is asked, and the question text is not used.
    if (appSettings().bytUserlevel >= 1)
        return kGuardGranted;
    return fkt_DataCheckProgramPassword(question);
}

int16_t fkt_DataCheckProgramPassword(const QString& question)
{
    AppState& state = appState();
    // The field is used in both directions: the prompt finds the expected password here, and an
    // empty field afterwards is read as a refusal.
    state.strExpectedPassword = appSettings().strProgramPassword;
    // Without a prompt that could be shown nobody can have given the password.
    const bool granted = uiServices().showModalForm(QString::fromLatin1(kFormValidation), question);
    // Clearing makes the last line refuse. This also holds when no program password is set,
    // because the exception for that case requires that the prompt was shown.
    if (!granted)
        state.strExpectedPassword.clear();
    // With no program password set the prompt grants an empty entry; the empty expected password
    // it leaves behind is then no refusal.
    if (granted && appSettings().strProgramPassword.isEmpty())
        return kGuardGranted;
    return state.strExpectedPassword.isEmpty() ? kGuardRefused : kGuardGranted;
}

bool IpAddressesEqual(const QString& a, const QString& b)
{
    // Equal texts are settled without a conversion. The numeric comparison then catches one
    // address written in two ways.
    if (a.trimmed() == b.trimmed())
        return true;
    return fkt_FormatIpAddressToNumber(a) == fkt_FormatIpAddressToNumber(b);
}

int16_t fkt_CommCheckDoubleIpAddresses()
{
    return TrapErrors<int16_t>("fkt_CommCheckDoubleIpAddresses", 0, [&]() -> int16_t {
        // Bus stations have no IP address to share, and a single row has no partner, so both cases
        // pass at once.
        if (linkTransport().addressing() != StationAddressing::Ip || deviceListView().count() < 2)
            return 0;
        const DeviceList& devices = deviceList();
        for (int i = 0; i < devices.bytCount; ++i) {
            if (devices.slot(i).isFree())
                continue;
            // Starting behind i compares each pair once and no slot with itself; four stations
            // give at most six comparisons. The first shared address ends the search, so the user
            // sees one message even if there are more.
            for (int k = i + 1; k < devices.bytCount; ++k) {
                if (devices.slot(k).isFree() || !IpAddressesEqual(devices.slot(i).strIpAddress, devices.slot(k).strIpAddress))
                    continue;
                const QString kind = appPaths().strDeviceKind;
                sub_SystemMsgBox(TextWith(kTextSharedIp, IpAddressShown(devices.slot(i).strIpAddress), kind, kLineBreak + kLineBreak, kind),
                                 vbOKOnly | vbCritical, fkt_SystemGetText(kTextSharedIpTitle), kTextSharedIp);
                return -1;
            }
        }
        return 0;
    });
}

}  // namespace tormelle
