#pragma once
// What a group protocol file says about the members of its device group: one row of 20 texts per
// member section that holds a result (the member list of the group-protocol viewer), the member's
// cycle protocol path found beside the group file, and the file's checksum verdict as shown.
// Values are read one key at a time through the ini read helper, each cut to its longest length.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace tormelle {

/// Columns of a member row, counted from 0: 0 result, 1–3 windows 1 to 3, 4 envelope, 5 trend, 6 RBD,
/// 7 BPD, 8 time, 9 program name, 10 program number, 11 station, 12 name in the group, 13 instrument
/// serial number, 14 remark, 15 file name, 16 full member path, 17 trend setting, 18 numeric trend
/// result, 19 third settings field.
inline constexpr int kGroupMemberColumns = 20;
inline constexpr int kGroupMemberFileColumn = 15;
inline constexpr int kGroupMemberPathColumn = 16;

struct GroupMemberRow {
    QStringList cells;  ///< kGroupMemberColumns texts
    int icon = 2;       ///< result picture: 1 "IO", 3 "IOW", 2 any other result
};

/// Reads the member rows of a group protocol file and hands each to `add`, in the order of their
/// sections; returns their number. The number of members comes from GROUPA Devices (default "0,0");
/// a member without a Result is left out, and the walk ends after the highest member section the
/// file holds. A file that cannot be read gives no rows. A run-time error (a first Devices field that
/// is no number: type mismatch, its description the message naming the file, the key and the value)
/// reaches the caller before any row.
int ReadGroupProtocolMembers(const QString& groupFile, const std::function<void(const GroupMemberRow&)>& add);

/// Empty for a group protocol file whose members can be listed; otherwise the message that names the
/// file and what is wrong: NUL characters, no [GROUPA] Devices (no group protocol: empty, foreign,
/// cut short before it), a member count that is no whole number from 0 on.
QString GroupProtocolDamage(const QString& groupFile);

/// The full path of a member's cycle protocol: the group file's path up to the first
/// "<sep><year><sep><month-day><sep>" that the member's Path names, followed by Path (either
/// separator, turned into the system's). Empty when Path's year or month-day is no number, when the
/// group path does not hold them, when Path holds ":" or an empty, "." or ".." part after its leading
/// separator, or when the joined path would not lie below the folder it is joined to.
QString GroupMemberPath(const QString& groupFile, const QString& memberPath);

/// The picture of a result text: 1 for the text of "IO", 3 for the text of "IOW", 2 otherwise.
int ProtocolResultIcon(const QString& resultText);

/// Text 4838, ": " and the checksum verdict of the file (its text for verdicts 1 to 3, "???" for 4;
/// nothing after ": " for any other).
QString GroupProtocolChecksumText(const QString& groupFile);

}  // namespace tormelle
