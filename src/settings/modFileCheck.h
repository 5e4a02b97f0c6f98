#pragma once
// The checks a reader makes of a file that a user, a disk or another program can damage, before
// anything of it is used: the file's bytes hold no NUL, every key it must hold is there, every
// number is a number and lies in its range. The first fault found is kept in the user's language
// and put into one message that names the file, the key and the value; a reader that finds a
// fault takes nothing from the file.
//
// The files the program reads whole at start and writes back at its end (the settings file, the
// device list) are checked for their shape too: whether their bytes are an ini-form file at all.
// Their messages name a value as the line stands in the file ("[section] key=value"). A file of
// those that could not be read whole is kept as a copy beside it before the program writes over it.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <utility>

namespace tormelle {

/// Texts of the checks.
inline constexpr int kTextFileDamaged = 9576;       ///< "The file '%%' is damaged: %% Nothing was taken from it."
inline constexpr int kTextNoWholeNumber = 9577;     ///< "The key %% holds %%, which is no whole number from %% to %%."
inline constexpr int kTextNoNumber = 9578;          ///< "The key %% holds %%, which is no number."
inline constexpr int kTextHoldsNul = 9579;          ///< "It holds NUL characters, which no text file of this program holds."
inline constexpr int kTextKeyMissing = 9583;        ///< "The key %% is missing."
inline constexpr int kTextFileNotRead = 9885;    ///< "The file '%%' cannot be read: %% Nothing was taken from it."

/// "[section] key" as the messages name a key.
QString FileKeyName(const QString& section, const QString& key);
/// A value as the messages show it: in quotes, cut after 40 characters.
QString FileValueShown(const QString& value);
/// The same without the quotes, as a "key=value" line of a message shows it: cut after 40
/// characters ("..." follows), each control character a "?" (it would break the message's lines).
QString IniValueShown(const QString& value);

/// A whole number written with digits only (a sign allowed, blanks around it) that lies from min to
/// max: true and the number in *out.
bool FileWholeNumber(const QString& text, int64_t min, int64_t max, int64_t* out = nullptr);
/// A finite number as the program writes it into files ("." as decimal mark, an exponent allowed,
/// blanks around it): true and the number in *out. Empty texts, "nan", "inf" and "1,5" are none.
bool FileNumber(const QString& text, double* out = nullptr);
/// Whether the bytes of a file hold a NUL character.
bool FileBytesHoldNul(const QByteArray& bytes);

/// The checks of one file. Each check that fails keeps its fault when it is the first.
class FileCheck {
public:
    explicit FileCheck(QString path) : m_path(std::move(path)) {}

    bool ok() const { return m_fault.isEmpty(); }
    /// The first fault's sentence (empty when none).
    const QString& fault() const { return m_fault; }
    /// "The file '<path>' is damaged: <fault> Nothing was taken from it." ("cannot be read" where no
    /// regular file could be read at the path).
    QString message() const;
    const QString& path() const { return m_path; }

    /// Keeps a fault (a whole sentence in the user's language) unless one was found before.
    void fail(const QString& fault);
    /// A value that must be a whole number from min to max: false (and the fault) when it is not.
    bool wholeNumber(const QString& section, const QString& key, const QString& value, int64_t min, int64_t max,
                     int64_t* out = nullptr);
    /// A value that must be a number: false (and the fault) when it is not.
    bool number(const QString& section, const QString& key, const QString& value, double* out = nullptr);
    /// The same for a number that must lie from min to max (one beyond is no number the key can hold).
    bool number(const QString& section, const QString& key, const QString& value, double min, double max,
                double* out = nullptr);
    /// A key the file must hold and does not.
    void missing(const QString& section, const QString& key);
    /// Bytes that must hold no NUL: false (and the fault) when they do.
    bool noNul(const QByteArray& bytes);
    /// Reads the file whole through the one opener of files the program reads (a regular file only,
    /// never waiting on a pipe): false and the fault when none can be read at the path (a folder, a
    /// pipe or device, a link loop, missing, no access) or its bytes hold NUL characters.
    bool readWhole(QByteArray* bytes);
    /// Whether a regular file can be read at the path: false and the fault (what stands there
    /// instead) when not. Its bytes are not looked at.
    bool readable();

private:
    QString m_path;
    QString m_fault;
    bool m_unreadable = false;  ///< the first fault is that no regular file could be read
};

// The shape of ini-form files and the texts of their readers.

/// The text by number with its "%%" filled left to right by the values, empty ones too (a value
/// may be empty: "Port=" is a value the messages name).
QString IniText(int number, const QStringList& values);
/// The same for a text of another table (a companion program's own texts).
QString IniFillText(QString text, const QStringList& values);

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

/// A file that the program reads and later writes anew whole (the chart layout, the registry
/// store's file): once a read found it damaged, it is never written over before a copy of it is
/// kept beside it (IniKeepDamagedCopy).
class DamagedFileGuard {
public:
    /// After a read found the file damaged: keeps the copy and gives the sentence that names it, or
    /// says that none could be made.
    QString keepCopy(const QString& path);
    /// Before the program writes over the file: true when it may (sound, or its copy is kept; a copy
    /// still missing is tried again).
    bool mayWrite(const QString& path);
    /// The file is sound again (read whole, or written anew).
    void clear()
    {
        m_damaged = m_copied = false;
        m_copyPath.clear();
    }
    /// The copy kept by the last keepCopy (empty when none could be made).
    const QString& copyPath() const { return m_copyPath; }

private:
    bool m_damaged = false;
    bool m_copied = false;
    QString m_copyPath;
};

}  // namespace tormelle
