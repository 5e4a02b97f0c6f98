#pragma once
// Picture files the program shows or prints that a user, a disk or another program can damage: the
// print-out logo, the pictures of the print-outs, the custom window icon and picture. A picture is
// looked at whole before it is used: a file cut short, empty, of no picture kind or whose picture
// data cannot be read is named with what is wrong, and the picture is not used.

#include <QString>

namespace tormelle {

/// Texts of the picture checks.
inline constexpr int kTextPictureUnreadable = 9861;  ///< "The picture file '%%' cannot be read: %%"
inline constexpr int kTextPictureNoKind = 9862;      ///< "It holds no picture of a kind the program reads."
inline constexpr int kTextPictureCutShort = 9863;    ///< "It ends before its picture data does: the file was cut short."
inline constexpr int kTextPictureDamaged = 9864;     ///< "Its picture data is damaged."
inline constexpr int kTextPictureNotOpened = 9865;   ///< "It cannot be opened."
inline constexpr int kTextPrintedWithout = 9866;     ///< "The print-out is made without it."

/// What keeps the picture file at path from being shown whole, as a sentence in the user's language
/// (empty when it is a whole picture). A file that is not there is no problem of this check: the
/// caller decides what a missing picture means. The bytes are read once; the picture is decoded
/// once and thrown away.
QString PictureFileProblem(const QString& path);

/// "The picture file '<path>' cannot be read: <problem>" (path in the system's form).
QString PictureFileMessage(const QString& path, const QString& problem);

}  // namespace tormelle
