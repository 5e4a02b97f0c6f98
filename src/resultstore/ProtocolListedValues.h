#pragma once
// What the protocol search lists of a protocol file and where such a file lies: the values of its head
// that a list column or a criterion uses (each cut to the characters its list shows), the order in
// which the search lists the entries of a folder, and the place of a file below the data folder
// (<year>/<month and day>/<leaf folder>/<name>). The search over the files and the results store
// read a file's head by these definitions alone, so that both give the same rows.

#include "settings/modIniSections.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>

namespace tormelle {

/// The values of a protocol's head that the search lists or tests.
enum ListedValue : int {
    kValueResult,        ///< [BASIC] Result
    kValueTime,          ///< [BASIC] Time
    kValueComponent,     ///< [BASIC] Component
    kValueBatch,         ///< [BASIC] Batch
    kValueIndex,         ///< [BASIC] Index (the part serial)
    kValueProgramName,   ///< [BASIC] ProgramName (cycle files)
    kValueProgramNo,     ///< [BASIC] ProgramNo (cycle files)
    kValueDevice,        ///< [BASIC] Device (cycle files)
    kValueCaption,       ///< [BASIC] Caption (cycle files)
    kValueGroupCaption,  ///< [BASIC] GroupCaption (cycle files)
    kValueRemark,        ///< [BASIC] Remark of a cycle file, [GROUPA] Remark of a group file
    kValueCircle,        ///< [BASIC] Circle (group files: the group cycle time)
    kValueDevices,       ///< [GROUPA] Devices (group files: members and members read)
    kListedValueCount
};

/// A listed value's key and the characters of it that the list shows.
struct ListedValueDef {
    const char* key;
    int maxChars;
};
inline constexpr std::array<ListedValueDef, kListedValueCount> kListedValues = {{
    {"Result", 10},
    {"Time", 25},
    {"Component", 33},
    {"Batch", 33},
    {"Index", 75},
    {"ProgramName", 13},
    {"ProgramNo", 3},
    {"Device", 11},
    {"Caption", 11},
    {"GroupCaption", 17},
    {"Remark", 65},
    {"Circle", 20},
    {"Devices", 20},
}};
/// The characters of a listed value that the list shows.
inline constexpr int ListedMaxChars(ListedValue v) { return kListedValues[static_cast<size_t>(v)].maxChars; }

/// The two kinds of protocol files.
enum class ProtocolKind : uint8_t {
    Cycle = 0,  ///< ".qpo"
    Group = 1,  ///< ".qpg"
};
/// The ending of a kind's files (compared without regard to case).
QString ProtocolKindEnding(ProtocolKind kind);
/// The kind of a file by its name's ending; false for any other name.
bool ProtocolKindOfName(QStringView name, ProtocolKind* kind);

/// The sections a kind's head is read from, and the keys read.
const QList<QByteArray>& ListedSections(ProtocolKind kind);
const QList<QByteArray>& ListedKeys(ProtocolKind kind);

/// The listed values of one protocol file as its head gives them.
struct ListedValues {
    std::array<QString, kListedValueCount> values;
    const QString& operator[](ListedValue v) const { return values[static_cast<size_t>(v)]; }
    QString& operator[](ListedValue v) { return values[static_cast<size_t>(v)]; }
};

/// Every listed value in one text (each as its length, ":" and its characters), and back; false when
/// the text is no such text.
QString PackListedValues(const ListedValues& values);
bool UnpackListedValues(QStringView packed, ListedValues* values);

/// Whether a head read from a file that carries a protocol's name holds no protocol head (no
/// [BASIC]: empty, garbage, another kind of file). Such a file is listed as damaged.
bool HeadIsDamaged(const IniSections& head);
/// The listed values of a head of that kind (a value its head lacks is empty).
ListedValues ReadListedValues(const IniSections& head, ProtocolKind kind);

/// How the search orders the entries of a folder: by their upper-case names (as the system that
/// keeps names without regard to case lists them); names that differ only in case by the names
/// themselves. Negative, zero or positive.
int CompareListedNames(QStringView a, QStringView b);
inline bool ListedNameLess(QStringView a, QStringView b) { return CompareListedNames(a, b) < 0; }

/// Whether a folder name is a year folder (four digits).
bool IsYearFolderName(QStringView name);
/// The date of a month-day folder name of a year as yyyymmdd; 0 when the name is no real date.
int32_t DayOfFolderName(int year, QStringView name);
/// Whether a folder name below a day folder is a leaf folder the search walks (not hidden).
bool IsLeafFolderName(QStringView name);

/// Where a protocol file lies below the data folder, as the search walks it.
struct ProtocolPlace {
    int32_t day = 0;        ///< yyyymmdd of its year and month-day folders
    QString folder;         ///< its leaf folder below the data folder: "<year>/<mmdd>/<leaf>"
    QString name;           ///< the file's name
    ProtocolKind kind = ProtocolKind::Cycle;
};
/// The place of a path below the data folder ("/" or the system's separators; a leading separator is
/// allowed); false when the search never walks to it (another layout, another ending).
bool ProtocolPlaceOf(QStringView relativePath, ProtocolPlace* place);

}  // namespace tormelle
