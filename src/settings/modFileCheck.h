#pragma once
// The checks a reader makes of a file that a user, a disk or another program can damage, before
// anything of it is used: the file's bytes hold no NUL, every key it must hold is there, every
// number is a number and lies in its range. The first fault found is kept in the user's language
// and put into one message that names the file, the key and the value; a reader that finds a
// fault takes nothing from the file.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <utility>

namespace tormelle {

/// Texts of the checks.
inline constexpr int kTextFileDamaged = 9576;       ///< "The file '%%' is damaged: %% Nothing was taken from it."
inline constexpr int kTextNoWholeNumber = 9577;     ///< "The key %% holds %%, which is no whole number from %% to %%."
inline constexpr int kTextNoNumber = 9578;          ///< "The key %% holds %%, which is no number."
inline constexpr int kTextHoldsNul = 9579;          ///< "It holds NUL characters, which no text file of this program holds."
inline constexpr int kTextKeyMissing = 9583;        ///< "The key %% is missing."

/// "[section] key" as the messages name a key.
QString FileKeyName(const QString& section, const QString& key);
/// A value as the messages show it: in quotes, cut after 40 characters.
QString FileValueShown(const QString& value);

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
    /// "The file '<path>' is damaged: <fault> Nothing was taken from it."
    QString message() const;
    const QString& path() const { return m_path; }

    /// Keeps a fault (a whole sentence in the user's language) unless one was found before.
    void fail(const QString& fault);
    /// A value that must be a whole number from min to max: false (and the fault) when it is not.
    bool wholeNumber(const QString& section, const QString& key, const QString& value, int64_t min, int64_t max,
                     int64_t* out = nullptr);
    /// A value that must be a number: false (and the fault) when it is not.
    bool number(const QString& section, const QString& key, const QString& value, double* out = nullptr);
    /// A key the file must hold and does not.
    void missing(const QString& section, const QString& key);
    /// Bytes that must hold no NUL: false (and the fault) when they do.
    bool noNul(const QByteArray& bytes);

private:
    QString m_path;
    QString m_fault;
};

}  // namespace tormelle
