#pragma once
// The shape of an ini-form file that the program reads whole at start and writes back at its end
// (the settings file, the device list): whether its bytes are such a file at all, and the texts
// that name what is wrong with a file or one of its values, in the user's language. The readers
// say which sections make a file of their kind and which values their keys may hold.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tormelle {

/// The text by number with its "%%" filled left to right by the values, empty ones too (a value
/// may be empty: "Port=" is a value the messages name).
QString IniText(int number, const QStringList& values);

/// What the bytes of an ini-form file are.
struct IniShape {
    enum Problem {
        None,      ///< a sound text of sections, keys, comments and blank lines
        Empty,     ///< nothing but blanks and line ends
        NotText,   ///< a byte that no text holds (NUL and the other control codes but tab, CR, LF)
        StrayLine, ///< a line that is neither a section head, a key, a comment nor blank
        CutShort,  ///< the last line has no line end: the file ends in the middle of a line
    };
    Problem problem = None;
    int line = 0;          ///< the line (from 1) the problem is in
    QByteArray text;       ///< that line, at most kShownLineBytes of it
    QString section;       ///< the section that line is in (empty before the first)
    QStringList sections;  ///< the section names in file order (for the reader's look at its kind)
    /// Most bytes of a line that a message shows.
    static constexpr int kShownLineBytes = 60;
};

/// The shape of the bytes of an ini-form file. A line is a section head "[name]", a key "name=value"
/// inside a section, a comment (";" first) or blank; lines end with LF or CR LF.
IniShape IniCheckShape(const QByteArray& bytes);
/// The sentence that says what is wrong with the file's shape (texts 9833 to 9837); empty for None.
QString IniShapeText(const IniShape& shape);
/// The sentence for a file that holds none of the sections of its kind (text 9836).
QString IniForeignText();
/// "[section] key=value: not a whole number from low to high." (text 9838)
QString IniBadWholeText(const QString& section, const QString& key, const QString& value, qint64 low, qint64 high);
/// "[section] key=value: not a number from low to high." (text 9840)
QString IniBadNumberText(const QString& section, const QString& key, const QString& value, const QString& low,
                         const QString& high);
/// "[section] key=value: not an IP address (…)." (text 9839)
QString IniBadAddressText(const QString& section, const QString& key, const QString& value);
/// Whether a text is a dotted IPv4 address: four numbers from 0 to 255 of one to three figures.
bool IniIsIpAddress(const QString& text);

/// Keeps a copy of a file that could not be read whole beside it, under the file's name followed
/// by ".damaged-" and the date and time ("Devices4720.inf.damaged-20261216-073105"), before the
/// program writes over the file. A copy with the same bytes that is there already is kept and named
/// instead of a new one. The copy's path, or an empty text when none could be made.
QString IniKeepDamagedCopy(const QString& path);
/// The sentence that tells the user about that copy: text 9848 with its path, or text 9849 (no copy,
/// the file is not written over) with the file's path when copyPath is empty.
QString IniDamagedCopyText(const QString& path, const QString& copyPath);

}  // namespace tormelle
