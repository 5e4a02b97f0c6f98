#pragma once
// The serial searches: the normal search tries every bus address 0 to 99 with the interface
// settings in force; the extended search asks in frmExtendedSerialSearch which settings to vary
// (block check, two groups of baud rates, data formats) and tries every combination at every
// address, optionally recording each attempt in "SerialTest.txt". Each instrument that answers
// becomes a row of the device list. The main window's search starts them with intWaitAnswers -1;
// clearing it (cancel) stops a search before its next attempt.

#include <QString>
#include <cstdint>

namespace tormelle {

/// Texts of the searches and of their dialog.
inline constexpr int kTextSearchDialogTitle = 3400;
inline constexpr int kTextSearchOk = 3401;
inline constexpr int kTextSearchCancel = 3402;
inline constexpr int kTextSearchFrame = 3403;
inline constexpr int kTextSearchBlockcheck = 3404;
inline constexpr int kTextSearchBaudLow = 3405;
inline constexpr int kTextSearchBaudHigh = 3406;
inline constexpr int kTextSearchDataformat = 3407;
inline constexpr int kTextSearchUnknown = 3408;
inline constexpr int kTextSearchNote = 3410;
inline constexpr int kTextSearchHelp = 1026;
inline constexpr int kTextCombinations = 6150;
inline constexpr int kTextEstimatedTime = 6151;
inline constexpr int kTextTimeUnknown = 6152;
inline constexpr int kTextDevicesFound = 7252;
inline constexpr int kTextDeviceSearch = 7253;
inline constexpr int kTextDeviceWasFound = 7254;
inline constexpr int kTextUseTheseSettings = 7255;
inline constexpr int kTextDeviceFoundTitle = 7256;
inline constexpr int kTextCombinationChecked = 7257;
/// Help topic of the dialog.
inline constexpr int32_t kHelpExtendedSerialSearch = 1300;

/// Highest bus address and largest number of instruments a search finds.
inline constexpr int16_t kSearchLastAddress = 99;
inline constexpr int kSearchMaxFound = 32;

/// Name of the dialog shown through uiServices().showModalForm.
inline constexpr char kFormExtendedSerialSearch[] = "frmExtendedSerialSearch";
/// File of the extended search's attempt record (in the data root folder) and its section.
inline constexpr char kSerialTestFile[] = "SerialTest.txt";
inline constexpr char kSerialTestSection[] = "SERIAL_TEST";

/// Options and state of the searches.
struct SerialSearch {
    // Set by the dialog's OK; each -1 (on) or 0.
    int16_t intSearchOk = 0;
    int16_t intSearchBlockcheck = 0;
    int16_t intSearchBaudHigh = 0;    ///< 9600 to 115200 baud
    int16_t intSearchBaudLow = 0;     ///< 300 to 4800 baud
    int16_t intSearchDataformat = 0;
    int32_t lngSearchCombinations = 0;  ///< the number of combinations shown to the user

    int16_t intSearchAddress = 0;         ///< bus address tried
    int32_t lngSearchTries = 0;           ///< attempts made
    int16_t intSearchFound = 0;           ///< instruments found
    int16_t intSearchBlockcheckState = -1;  ///< block-check wheel: -1 before the first step, then 0 or 1
    int16_t intSearchBaudStep = 0;        ///< baud wheel: 0 to 5 high group rising, 6 to 10 low group falling
    int16_t intSearchFormatStep = 0;      ///< data-format wheel, 0 to 6

    bool anyOption() const
    {
        return intSearchBlockcheck || intSearchBaudHigh || intSearchBaudLow || intSearchDataformat;
    }
};
SerialSearch& serialSearch();
void resetSerialSearch();

/// One address of the normal search: a slot for the instrument there, opened and identified, and a
/// row of the device list when it was filed (intSearchFound counts it). The station open's result.
int16_t fkt_CommSearchSerialAddress(int16_t address);

/// Baud-rate index of a baud step: steps 0 to 5 are 9600 up to 115200, steps 6 to 10 4800 down to 300.
int16_t SearchBaudIndexOfStep(int16_t step);
/// Number of combinations the dialog shows for the options: 100 addresses, × 5 for the low and × 6
/// for the high baud group, × 11 for block checks and data formats, 7 for formats, 2 for block checks.
int32_t SearchCombinationCount(bool blockcheck, bool baudLow, bool baudHigh, bool dataformat);
/// The dialog's labels for the options: the combination count and the time estimate (never computed).
QString SearchCombinationsText(int32_t combinations);
QString SearchTimeText();

/// One step of the extended search: advances the combination counter (passing over seven data bits
/// with a block check), or with no option left moves on; when the counter wraps the next address is
/// due and a cleared slot is appended. 1 when the address changed, else 0.
int16_t SearchNextAttempt();
/// Records the coming attempt in "SerialTest.txt": key "Addresse: " address " - " attempts made,
/// value the data-format index, baud-rate index and block check.
void sub_SearchLogAttempt();
/// Path of "SerialTest.txt" in the data root folder.
QString SerialTestPath();

/// Normal search over the bus addresses 0 to 99; result not used (0).
int16_t fkt_CommSearchSerialDevices();
/// Extended search; result not used (0).
int16_t fkt_CommSearchSerialDevicesExtended();
/// Advances the combination counter and writes the interface settings; 1 when the counter has
/// wrapped (the next address is due), else 0.
int16_t fkt_CommNextSearchCombination();

}  // namespace tormelle
