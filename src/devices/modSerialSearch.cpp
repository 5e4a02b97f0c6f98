/*
 * Searches the serial bus for instruments, either address by address with the current interface
 * settings or with block check, baud rate and data format varied as well. Both loops open an
 * address with fkt_SerialOpenDevice, let stationFiled decide whether a station was found, and pass
 * a find to fileFoundStation, which adds its list row. Progress lives in the one SerialSearch
 * object, while the combination to try is written to appSettings() before the open. intSearchFound
 * doubles as the index of the slot the next find fills, so it is read before it is raised.
 */
#include "devices/modSerialSearch.h"

#include "devices/DeviceListView.h"
#include "devices/modDeviceInfo.h"
#include "devices/modDeviceTable.h"
#include "devices/modStationOpen.h"
#include "link/CommContext.h"
#include "link/modLinkResults.h"
#include "link/modLinkWait.h"
#include "link/modSerialError.h"
#include "link/modSerialPort.h"
#include "records/AppSettings.h"
#include "records/DeviceSlot.h"
#include "settings/modIniFile.h"
#include "settings/modProfile.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modCtrlChars.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"
#include "toolbox/modUserForms.h"

namespace tormelle {

namespace {

// The two baud groups share one step counter: 6 follows 5 directly, so a search over both runs
// from 0 to 10 without a gap.
constexpr int16_t kHighGroupLastStep = 5;
constexpr int16_t kLowGroupFirstStep = 6;
constexpr int16_t kLowGroupLastStep = 10;
constexpr int16_t kLastFormat = 6;
constexpr int16_t kFirstSevenBitFormat = 4;
// This result of the station open ends either search at once, so it is tested before stationFiled
// looks at the slot.
constexpr int16_t kSelectionError = -2;

// The instrument at slot n answered at its address: it gets its row, its hardware fields and
// network settings are read, and its icon and state texts follow.
void fileFoundStation(int16_t n)
{
    uiServices().mainShowInfoText(false, QString());
    const DeviceSlot& device = deviceList().slot(n);
    DeviceListRow row;
    row.blnChecked = true;
    row.arrText[kColAddress] = QString::number(device.intAddress);
    row.arrText[kColIp] = IpAddressShown(device.strIpAddress);
    row.arrText[kColSerial] = device.strSerialNo;
    const int index = deviceListView().addRow(row);
    fkt_DataReadHardwareInfo(n);
    fkt_MeasReadNetworkSettings(n);
    sub_DeviceListSetRowState(index, n);
    // The row is drawn before the columns are sized, so that they fit it; the count follows each find.
    sub_DeviceListViewChanged();
    sub_DeviceListSetColumns();
    uiServices().mainShowStatus();
}

// Whether the station open filled slot n with the instrument at this address.
bool stationFiled(int16_t n, int16_t address, int16_t openResult)
{
    // For a negative result the slot itself decides: it must exist, carry the address just tried
    // and have a serial number. The bound is tested first because slot(n) is read after it.
    if (openResult >= 0)
        return true;
    // Old firmware gives the result of its name query; the station has been filed all the same.
    return n < deviceList().bytCount && deviceList().slot(n).intAddress == address &&
           !deviceList().slot(n).strSerialNo.isEmpty();
}

void showSummary()
{
    uiServices().setBusyCursor(false);
    uiServices().msgBox(TextWith(kTextDevicesFound, QString::number(serialSearch().intSearchFound)), vbOKOnly,
                        fkt_SystemGetText(kTextDeviceSearch));
}

void reportSearchError(const RuntimeError& e)
{
    errorInfo().lngErrNumber = e.number;
    errorInfo().strErrDescription = e.description;
    sub_SerialShowError(e.description, e.number, 0);
}

}  // namespace

SerialSearch& serialSearch()
{
    static SerialSearch search;
    return search;
}

// Assigns into the static object, so references from serialSearch() stay valid; the block-check
// state returns to -1.
void resetSerialSearch() { serialSearch() = SerialSearch{}; }

int16_t SearchBaudIndexOfStep(int16_t step)
{
    // Step 0 gives index 5 and step 5 gives 10; in the low group the index falls, so step 6 gives
    // 4 and step 10 gives 0.
    return step <= kHighGroupLastStep ? static_cast<int16_t>(step + 5) : static_cast<int16_t>(kLowGroupLastStep - step);
}

int32_t SearchCombinationCount(bool blockcheck, bool baudLow, bool baudHigh, bool dataformat)
{
    int32_t count = kSearchLastAddress + 1;
    if (baudLow)
        count *= 5;
    if (baudHigh)
        count *= 6;
    // Four of the seven formats go with both block-check states and the three seven-bit ones only
    // without, hence 4 × 2 + 3 = 11. Block check, formats and the high group together show 100 × 6
    // × 11 = 6600.
    if (blockcheck && dataformat)
        count *= 11;
    else if (dataformat)
        count *= 7;
    else if (blockcheck)
        count *= 2;
    return count;
}

QString SearchCombinationsText(int32_t combinations)
{
    return fkt_SystemGetText(kTextCombinations) + QLatin1Char(' ') + QString::number(combinations);
}

QString SearchTimeText() { return fkt_SystemGetText(kTextEstimatedTime) + QLatin1Char(' ') + fkt_SystemGetText(kTextTimeUnknown); }

// Works like an odometer: block check turns fastest, then baud rate, then data format. A wheel
// moves only while carry is still true, and one that completes its turn leaves carry set for the
// next; options that are off are passed over.
int16_t fkt_CommNextSearchCombination()
{
    SerialSearch& s = serialSearch();
    AppSettings& a = appSettings();
    const bool high = s.intSearchBaudHigh != 0;
    const bool low = s.intSearchBaudLow != 0;
    const bool baud = high || low;

    // The very first step with the high group only sets up its first combination.
    bool carry = true;
    // Without this, the first call would already move a wheel on, and step 0 (baud index 5) would
    // not be tried first.
    if (high && s.intSearchBlockcheckState == -1) {
        s.intSearchBlockcheckState = 0;
        a.intBlockcheck = 0;
        carry = false;
    }
    if (carry && s.intSearchBlockcheck) {
        if (s.intSearchBlockcheckState == 1) {
            s.intSearchBlockcheckState = 0;
        } else {
            s.intSearchBlockcheckState = 1;
            carry = false;
        }
        a.intBlockcheck = s.intSearchBlockcheckState;
    }
    if (carry && baud) {
        int16_t& step = s.intSearchBaudStep;
        if (high && step < kHighGroupLastStep) {
            ++step;
            carry = false;
        } else if (high && step == kHighGroupLastStep && !low) {
            step = 0;
        } else if (low) {
            // With both groups the steps run 0 to 10 and back to 0, and only that return carries.
            if (step >= kLowGroupFirstStep && step < kLowGroupLastStep) {
                ++step;
                carry = false;
            } else if (step >= kLowGroupLastStep && high) {
                step = 0;
            } else {
                // With both groups this is the move from 5 to 6 in mid-turn, so nothing carries;
                // with the low group alone, going from 10 back to 6 completes the turn.
                step = kLowGroupFirstStep;
                carry = !high;
            }
        }
    }
    if (carry && s.intSearchDataformat) {
        if (s.intSearchFormatStep < kLastFormat) {
            ++s.intSearchFormatStep;
            carry = false;
        } else {
            s.intSearchFormatStep = 0;
        }
        a.intDataformat = s.intSearchFormatStep;
    }
    // Written even when the step did not move, because the first call has only set up step 0.
    if (baud)
        a.intBaudrate = SearchBaudIndexOfStep(s.intSearchBaudStep);
    return carry ? 1 : 0;
}

int16_t SearchNextAttempt()
{
    SerialSearch& s = serialSearch();
    int16_t step = 1;
    if (s.anyOption()) {
        step = fkt_CommNextSearchCombination();
        // Seven data bits never go with a block check.
        while (appSettings().intDataformat >= kFirstSevenBitFormat && appSettings().intBlockcheck == 1)
            step = static_cast<int16_t>(step | fkt_CommNextSearchCombination());
    }
    // The slot is added only for a new address; further combinations at the same address use the
    // slot already there. The OR above keeps a wrap reported by any of the skipped steps.
    if (step == 1) {
        ++s.intSearchAddress;
        sub_DeviceAddSlot();
    }
    return step;
}

void sub_SearchLogAttempt()
{
    const SerialSearch& s = serialSearch();
    const AppSettings& a = appSettings();
    // The try count in the key keeps the combinations of one address apart, as in "Addresse: 3 -
    // 27".
    fkt_SystemWritePrivateProfileString(QString::fromLatin1(kSerialTestSection),
                                        QStringLiteral("Addresse: %1 - %2").arg(s.intSearchAddress).arg(s.lngSearchTries),
                                        QStringLiteral("Datenformat: %1  -  Baudrate: %2  -  Blockcheck: %3")
                                            .arg(a.intDataformat)
                                            .arg(a.intBaudrate)
                                            .arg(a.intBlockcheck),
                                        SerialTestPath());
}

QString SerialTestPath() { return appPaths().strDataRootDir + QString::fromLatin1(kSerialTestFile); }

int16_t fkt_CommSearchSerialAddress(int16_t address)
{
    SerialSearch& s = serialSearch();
    sub_DeviceAddSlot();
    // Taken before the count rises: with two instruments found, the next one belongs in slot 2.
    const int16_t n = s.intSearchFound;
    const int16_t result = fkt_SerialOpenDevice(address);
    if (result == kSelectionError)
        return result;
    if (stationFiled(n, address, result)) {
        ++s.intSearchFound;
        fileFoundStation(n);
    }
    return result;
}

int16_t fkt_CommSearchSerialDevices()
{
    SerialSearch& s = serialSearch();
    s.intSearchFound = 0;
    return TrapErrorsHandled(
        [&]() -> int16_t {
            for (int16_t a = 0;; ++a) {
                s.intSearchAddress = a;
                // The loop has no condition of its own, so that running past the last address
                // leads to the summary; a cancel or a selection error returns without it.
                if (a > kSearchLastAddress) {
                    showSummary();
                    return 0;
                }
                uiServices().setBusyCursor(true);
                if (commContext().intWaitAnswers == kFalse)
                    return 0;
                if (fkt_CommSearchSerialAddress(a) == kSelectionError)
                    return 0;
                uiServices().mainSetSearchProgress(a);
                LinkPumpEvents();
                // The loop's increment then makes the address 100, so a full list also ends with
                // the summary.
                if (s.intSearchFound >= kSearchMaxFound)
                    a = kSearchLastAddress;
            }
        },
        [&](const RuntimeError& e) -> int16_t {
            reportSearchError(e);
            uiServices().setBusyCursor(false);
            return 0;
        });
}

int16_t fkt_CommSearchSerialDevicesExtended()
{
    SerialSearch& s = serialSearch();
    s.lngSearchTries = 0;
    s.intSearchBlockcheckState = -1;
    s.intSearchBaudStep = 0;
    s.intSearchFormatStep = 0;
    s.intSearchAddress = 0;
    s.intSearchFound = 0;
    // Cleared before the dialog opens, so the search goes on only if the dialog sets it.
    s.intSearchOk = 0;
    return TrapErrorsHandled(
        [&]() -> int16_t {
            uiServices().showModalForm(QString::fromLatin1(kFormExtendedSerialSearch), QString());
            if (s.intSearchOk == 0)
                return 0;
            // Step 5 is the end of the high group, so the baud wheel's first move enters the low
            // group at step 6.
            if (!s.intSearchBaudHigh)
                s.intSearchBaudStep = kHighGroupLastStep;
            // Removes the record of an earlier search, so the file holds only this one's attempts.
            fkt_FileDeleteFile(SerialTestPath());
            // The starting address needs its slot here, since SearchNextAttempt adds one only when
            // the address changes.
            sub_DeviceAddSlot();
            CommContext& ctx = commContext();
            for (;;) {
                uiServices().setBusyCursor(true);
                if (ctx.intWaitAnswers == kFalse)
                    break;
                SearchNextAttempt();
                if (appSettings().bytLogExtSearch == 1)
                    sub_SearchLogAttempt();
                const int16_t n = s.intSearchFound;
                const int16_t result = fkt_SerialOpenDevice(s.intSearchAddress);
                if (result == kSelectionError)
                    break;
                if (stationFiled(n, s.intSearchAddress, result)) {
                    ++s.intSearchFound;
                    fileFoundStation(n);
                    uiServices().setBusyCursor(false);
                    const int answer =
                        uiServices().msgBox(fkt_SystemGetText(kTextDeviceWasFound) + kLineBreak + fkt_SystemGetText(kTextUseTheseSettings),
                                            vbYesNo | vbQuestion, fkt_SystemGetText(kTextDeviceFoundTitle));
                    if (answer == vbNo)
                        break;
                    // From now on every pass moves to the next address with the settings just found.
                    s.lngSearchCombinations = s.lngSearchTries + (kSearchLastAddress + 1) - s.intSearchAddress;
                    // With no option left, SearchNextAttempt raises the address on each pass and
                    // leaves appSettings() alone. Found at address 7 after 41 earlier tries, the
                    // new total is 41 + 100 - 7 = 134: those 41, this one and the 92 addresses
                    // from 8 to 99.
                    s.intSearchBlockcheck = s.intSearchBaudHigh = s.intSearchBaudLow = s.intSearchDataformat = 0;
                }
                ++s.lngSearchTries;
                uiServices().mainShowInfoText(true, TextWith(kTextCombinationChecked, QString::number(s.lngSearchTries),
                                                             QString::number(s.lngSearchCombinations)));
                // Lets pending events run between attempts, so a cancel can clear intWaitAnswers
                // before the next pass tests it.
                LinkPumpEvents();
                if (s.intSearchAddress >= kSearchLastAddress || s.intSearchFound >= kSearchMaxFound)
                    break;
                uiServices().mainSetSearchProgress(s.intSearchAddress);
            }
            // Each break out of the loop arrives here; the attempts may have changed the baud
            // rate, so the time-outs are set again for the one now in force.
            sub_SerialSetTimeouts(kTimingTransfer, appSettings().intBaudrate, 0);
            showSummary();
            return 0;
        },
        [&](const RuntimeError& e) -> int16_t {
            reportSearchError(e);
            uiServices().setBusyCursor(false);
            return 0;
        });
}

}  // namespace tormelle
