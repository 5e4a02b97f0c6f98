#pragma once
// Reading a few sections of an ini-form file in one pass, outside the ini engine's cache: the file is
// read from its start in blocks until every named section has ended (the next section head after its
// first occurrence), so the head of a large file is read without the rest. The lines follow the
// engine's rules (modIniEngine.h): names without regard to case, blanks and tabs trimmed, ';' comments,
// the first section of a name and the first key of a name count. Memory stays bounded whatever the
// file holds: a line keeps at most its first 64 KiB, a value its first kIniSectionValueChars characters.
// Only a regular file is opened (a pipe that bears the name is never waited for).

#include <QByteArray>
#include <QList>
#include <QString>
#include <string>
#include <vector>

namespace tormelle {

class ReadOnlyFolder;

/// Characters of a value that IniReadSections keeps exactly (callers cut values shorter than this).
inline constexpr int kIniSectionValueChars = 256;

/// What IniReadSections found. Names and values lie in one buffer, so a file's head costs a few
/// allocations however many keys it holds.
class IniSections {
public:
    /// Whether the file could be opened and read (false: missing, not a regular file, no access).
    bool read = false;

    /// The value of a key (its first kIniSectionValueChars characters), or the default when the
    /// section or key is missing.
    QString value(const QByteArray& section, const QByteArray& key, const QString& defaultValue = QString()) const;
    /// The same, cut to maxChars characters.
    QString value(const QByteArray& section, const QByteArray& key, int maxChars,
                  const QString& defaultValue = QString()) const;
    /// A name as the reader keeps it (without regard to case), to look many heads up by it.
    static QByteArray foldedName(const QByteArray& name);
    /// The number of a section (-1 when missing), for appendFoldedValue.
    int sectionOf(const QByteArray& section) const { return findSection(section); }
    /// The value of a key (as value() with maxChars gives it) appended to a text, nothing when the
    /// section or key is missing: the section by its number, the key by its folded name (foldedName).
    /// The values of a row go into one text.
    void appendFoldedValue(int section, const QByteArray& foldedKey, int maxChars, QString* out) const;
    /// Whether the section was found.
    bool hasSection(const QByteArray& section) const;

    /// Called by the reader: the number of a section (folded name), added when missing.
    int addSection(const char* folded, qsizetype size);
    /// Whether the section already holds a key of that folded name.
    bool hasKey(int section, const char* folded, qsizetype size) const;
    /// Adds a key (folded name) with its value to a section (value bytes beyond
    /// kIniSectionValueChars are dropped).
    void addKey(int section, const char* folded, qsizetype nameSize, const char* value, qsizetype valueSize);
    /// Room for this many keys and bytes of names and values without growing.
    void reserve(qsizetype keys, qsizetype bytes);

private:
    struct Entry {
        quint32 offset = 0;     ///< name, then value, in text_
        quint32 nameSize = 0;
        qint32 section = -1;    ///< -1: the entry is a section (its name); else the entry number of its section
        quint16 valueSize = 0;
    };
    int findSection(const QByteArray& section) const;
    bool nameIs(const Entry& e, const char* folded, qsizetype size) const;
    std::vector<Entry> entries_;
    std::string text_;
};

/// Reads the named sections of the file; with keys given only those keys are kept (names without
/// regard to case), otherwise every key of the sections.
IniSections IniReadSections(const QString& path, const QList<QByteArray>& sections,
                            const QList<QByteArray>& keys = {});
/// The same for the file of that name in an open folder (the folder's path is not looked up again).
IniSections IniReadSections(const ReadOnlyFolder& folder, const QString& name, const QList<QByteArray>& sections,
                            const QList<QByteArray>& keys = {});
/// The same for a file's bytes held in memory, given as pieces that follow each other (a text just
/// written and its closing section): what reading the file that holds them gives.
IniSections IniReadSectionsFromBytes(const QList<QByteArray>& pieces, const QList<QByteArray>& sections,
                                     const QList<QByteArray>& keys = {});

}  // namespace tormelle
