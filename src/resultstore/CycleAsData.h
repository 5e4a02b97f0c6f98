#pragma once
// A protocol file as data for the results store: the cycle's facts in full and typed (not cut or
// formatted as the search list shows them), and each value the program judges a cycle by or shows as
// its result, one per row under a stable name. Everything here is made again from the file alone.

#include "resultstore/ProtocolListedValues.h"

#include <QByteArray>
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
    std::optional<double> lowerWarning;  ///< the program's lower warning limit, where it has one (clinch thickness)
    std::optional<double> upperWarning;  ///< the program's upper warning limit, where it has one (clinch thickness)
    QString text;                 ///< a verdict's word as the file holds it ("IO", "IOW", "NIO" …); empty for figures
};

/// One member of a group protocol.
struct GroupMemberAsData {
    QString stationSerial;
    QString stationCaption;
    std::optional<bool> good;  ///< empty when the member was not read or its result is neither
    QString resultText;        ///< the member's result in the file's words
    int number = 0;            ///< the member's station number (its section "A<number>")
    QString groupCaption;      ///< the member's caption in the device group
    QDateTime takenUtc;        ///< the member's cycle time as an instant in UTC; invalid when it does not read
    int utcOffsetSeconds = 0;  ///< the offset from UTC of the local time the member's cycle was taken in
    std::optional<int> programNumber;
    QString programName;
    QString relativePath;      ///< the member's cycle protocol below the data folder, "/" separators; empty when none
    std::vector<CycleValue> values;  ///< the member's verdicts the group file holds (names as for cycle files)
};

/// One protocol file as data.
struct CycleAsData {
    ProtocolKind kind = ProtocolKind::Cycle;
    QString relativePath;            ///< below the data folder, "/" separators ("<year>/<mmdd>/<leaf>/<name>")
    QDateTime takenUtc;              ///< the cycle's time as an instant in UTC; invalid when the file's time does not read
    int utcOffsetSeconds = 0;        ///< the offset from UTC of the local time the cycle was taken in
    QString stationSerial;           ///< the instrument's serial number (cycle files)
    QString stationCaption;          ///< the station's caption (cycle files; group files hold none)
    QString groupCaption;            ///< the station's caption in the device group (cycle files of a group)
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
    std::vector<CycleValue> values;              ///< cycle files; of group files the group's own figures
    std::vector<GroupMemberAsData> members;      ///< group files, in the group's order
};

/// Reads the protocol file at `relativePath` below `dataFolder` (through the program's own file reader:
/// no FIFO, folder or link loop is waited on). False with the reason in words in *error when the file
/// holds no protocol, is cut short, holds NUL characters, does not match its checksum (text after it
/// included) or cannot be read; *out is then empty.
bool ReadCycleAsData(const QString& dataFolder, const QString& relativePath, CycleAsData* out, QString* error);
/// The same for a file's bytes held in memory (a file just written: its text and closing section
/// joined), named in the words by relativePath.
bool ReadCycleAsDataFromBytes(const QByteArray& fileBytes, const QString& relativePath, CycleAsData* out,
                              QString* error);

}  // namespace tormelle
