#pragma once
// A protocol file as data for the results store: the cycle's facts in full and typed (not cut or
// formatted as the search list shows them), and each value the program judges a cycle by or shows as
// its result, one per row under a stable name. Everything here is made again from the file alone.

#include "resultstore/ProtocolListedValues.h"

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace tormelle {

/// One value of a cycle: a figure with its unit and the limits the program holds for it.
struct CycleValue {
    QString name;                 ///< stable identifier ("window.1.verdict", "curve.peak.y", …; documented)
    double value = 0;             ///< the figure; a verdict is 1 (good) or 0 (not good)
    QString unit;                 ///< the unit the protocol gives it; empty for verdicts and counts
    std::optional<double> lower;  ///< the program's lower limit for it, where it has one
    std::optional<double> upper;  ///< the program's upper limit for it, where it has one
};

/// One member of a group protocol.
struct GroupMemberAsData {
    QString stationSerial;
    QString stationCaption;
    std::optional<bool> good;  ///< empty when the member was not read or its result is neither
    QString resultText;        ///< the member's result in the file's words
};

/// One protocol file as data.
struct CycleAsData {
    ProtocolKind kind = ProtocolKind::Cycle;
    QString relativePath;            ///< below the data folder, "/" separators ("<year>/<mmdd>/<leaf>/<name>")
    QDateTime takenUtc;              ///< the cycle's time as an instant in UTC; invalid when the file's time does not read
    int utcOffsetSeconds = 0;        ///< the offset from UTC of the local time the cycle was taken in
    QString stationSerial;           ///< the instrument's serial number (cycle files)
    QString stationCaption;          ///< the station's caption (cycle files; the group's caption for group files)
    std::optional<int> programNumber;
    QString programName;             ///< in full
    QString component;               ///< in full
    QString batch;                   ///< in full
    QString partSerial;              ///< in full
    std::optional<bool> good;        ///< good / not good; empty when the result is neither
    QString resultText;              ///< the result in the instrument's (the file's) words
    std::optional<qint64> errorCode;
    std::optional<int> storeCode;
    std::optional<qint64> pieceCounter;
    std::vector<CycleValue> values;              ///< cycle files
    std::vector<GroupMemberAsData> members;      ///< group files, in the group's order
};

/// Reads the protocol file at `relativePath` below `dataFolder` (through the program's own file reader:
/// no FIFO, folder or link loop is waited on). False with the reason in words in *error when the file
/// holds no protocol or cannot be read.
bool ReadCycleAsData(const QString& dataFolder, const QString& relativePath, CycleAsData* out, QString* error);

}  // namespace tormelle
