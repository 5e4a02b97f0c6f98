#pragma once
// The statistics of one station's eight measurement programs: read from the instrument into the
// statistics table, written into a statistic file (".stk", ini form with the data-file checksum) and
// loaded back. The table and its six header labels are the store that the statistics dialog shows
// and the statistic print-out reads; the dialog mirrors them into its controls.

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace tormelle {

inline constexpr int kStatisticPrograms = 8;
inline constexpr int kStatisticColumns = 12;
/// Room of a value read back from a statistic file.
inline constexpr int kStatisticValueLength = 20;
/// Widths of the twelve columns in twips (column 0 is the hidden item column).
inline constexpr int kStatisticColumnWidths[kStatisticColumns] = {0, 1240, 600, 1050, 1230, 1290,
                                                                  1310, 1310, 1280, 1060, 1060, 1060};
/// The oldest firmware that reads statistics.
inline constexpr int32_t kStatisticMinFirmware = 200304;

/// Texts of the statistics dialog and its operations.
inline constexpr int kTextStatisticEdit = 4800;         ///< "Edit Statistic"
inline constexpr int kTextStatisticLoad = 4801;         ///< "Load"
inline constexpr int kTextStatisticSave = 4802;         ///< "Save"
inline constexpr int kTextStatisticPrint = 4803;        ///< "Print"
inline constexpr int kTextStatisticRead = 4804;         ///< "Read Statistic"
inline constexpr int kTextStatisticQuit = 4805;         ///< "Quit"
inline constexpr int kTextStatisticFromFile = 4806;     ///< "from File"
inline constexpr int kTextStatisticValues = 4807;       ///< "Statistic Values"
inline constexpr int kTextStatisticDesigner = 4827;     ///< "Designer"
inline constexpr int kTextStatisticStation = 4853;      ///< "Station"
inline constexpr int kHelpStatistic = 3701;

/// The statistics table (every cell text, as shown) and its header labels.
struct StatisticTable {
    QStringList headers;          ///< one caption per column; empty before the first read or load
    QList<QStringList> rows;      ///< one row per program read, each with one text per column
    QString labSTAN;              ///< station name
    QString labSERN;              ///< serial number
    QString labINFO;              ///< identification text of the instrument
    QString labDate;              ///< date and time of the reading
    QString labFileName;          ///< full path of the loaded file
    QString labChecksum;          ///< signature state of the loaded file
};
StatisticTable& statisticTable();
/// The twelve column captions of the table in the current language: column 0 and the last four,
/// where not shown, empty.
QStringList StatisticColumnCaptions(bool envelope, bool trend, bool rbd, bool bpd);
void resetStatisticTable();

/// What the open statistics dialog does while an operation runs: disabled (false) and enabled
/// again (true), and showing the table anew after it changed. Empty functions without a dialog.
struct StatisticFormHooks {
    std::function<void(bool enable)> enableForm;
    std::function<void()> tableChanged;
};
void SetStatisticFormHooks(StatisticFormHooks hooks);

/// Reads the statistics of the station selected in the main window (which becomes the current
/// device): -1 when all eight programs were read and the station was set back, else 0.
int16_t fkt_StatisticReadDevices();
/// Writes the table into a statistic file the user names: -1 when written, else 0.
int16_t fkt_StatisticSaveStatistic();
/// Loads a statistic file the user chooses into the table: -1 when loaded, else 0.
int16_t fkt_StatisticLoadStatistic();
/// Shows the statistics dialog modally and returns when it is closed.
void sub_StatisticShow();

/// The proposed name of a statistic file saved now for the serial number.
QString StatisticDefaultFileName(const QString& serialNumber);
/// A counter text of an answer or file field: whole numbers stay whole whatever their size, other
/// numbers show as a single-precision number does.
QString StatisticCounterText(const QString& field);

}  // namespace tormelle
