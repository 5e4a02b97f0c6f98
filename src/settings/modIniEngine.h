#pragma once
// The program's one engine for ini-form files (settings file, device list, parameter, protocol,
// statistics and chart-layout files). It behaves like the system's profile functions on every
// operating system:
//  - a section header is a line "[name]"; section and key names are compared without regard to case
//    (Windows-1252 letters included), blanks and tabs around names and values are trimmed;
//  - a key matches only as a whole name ("Port" never finds "SpsPort"), the first match wins, the
//    first section of a name is the one that counts, lines starting with ';' are comments;
//  - a changed key keeps its place, a new key goes after the last key of its section, a new section
//    goes at the end of the file; every other byte of the file stays as it was;
//  - files are Windows-1252; new lines end with CR LF;
//  - every write replaces the file through a temporary file and a rename, so a failed or interrupted
//    write leaves the old file.
// Parsed files are cached by path and re-read when the file's size or time stamps change; the
// engine's own writes refresh the cache. A write batch keeps the changes of many keys in memory and
// writes the file once.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace tormelle {

/// The parsed text of one ini-form file. Lines keep their bytes and their own line ends.
class IniDocument {
public:
    IniDocument() = default;
    /// Parses file bytes (Windows-1252).
    static IniDocument fromBytes(const QByteArray& bytes);
    /// The file bytes: every line with its own line end.
    QByteArray toBytes() const;

    /// The trimmed value of a key (Windows-1252 bytes); false when the section or the key is missing.
    bool value(const QByteArray& section, const QByteArray& key, QByteArray* out) const;
    /// Sets a key: an existing key's line is rewritten in place, a new key follows the last key of its
    /// section, a new section is appended at the end. Returns false when nothing changed.
    bool setValue(const QByteArray& section, const QByteArray& key, const QByteArray& value);
    /// Removes the first section of that name with all its lines. False when it is missing.
    bool removeSection(const QByteArray& section);
    /// Removes the line of a key. False when it is missing.
    bool removeKey(const QByteArray& section, const QByteArray& key);
    /// Removes a last line that has no line end (what is left of a line where a file was cut short).
    /// False when the text ends with a line end.
    bool dropUnendedLastLine();
    /// The values of key1, key2, … (up to maxPieces) joined, up to the first missing or empty one.
    QByteArray joinedPieces(const QByteArray& section, const QByteArray& key, int maxPieces) const;
    /// Whether the section exists.
    bool hasSection(const QByteArray& section) const;
    /// The key lines of a section as "key=value" (names and values trimmed), in file order.
    QList<QByteArray> sectionEntries(const QByteArray& section) const;
    /// The section names in file order (first occurrences, as written in the file).
    QList<QByteArray> sectionNames() const;
    /// Number of bytes of the text.
    qsizetype byteSize() const { return size_; }
    /// Whether the parsed bytes held a NUL character (no text file of the program does).
    bool holdsNul() const { return holdsNul_; }

    /// Case folding of Windows-1252 names as the engine compares them.
    static QByteArray foldName(const QByteArray& name);
    /// The same into a buffer the caller keeps (its memory is reused from call to call).
    static void foldNameInto(const char* data, qsizetype size, QByteArray* out);
    /// Trims blanks, tabs and stray carriage returns at both ends.
    static QByteArray trimmed(const QByteArray& text);

    /// A section head "[name]" (blanks and tabs before the bracket): true and its trimmed name.
    static bool parseHeader(const QByteArray& line, QByteArray* name);
    /// Bounds of the trimmed key name and value of a key line; false for other lines (no "=", an
    /// empty name, a comment).
    static bool keyBounds(const QByteArray& line, qsizetype* nameBegin, qsizetype* nameEnd, qsizetype* valueBegin,
                          qsizetype* valueEnd);

private:
    struct Line {
        QByteArray text;  ///< the line without its line end
        QByteArray eol;   ///< "\r\n", "\n" or empty for a last line without line end
    };
    struct SectionIndex {
        int header = -1;    ///< line of the header
        int lastKey = -1;   ///< last key line of the section (-1: none)
        int end = -1;       ///< first line after the section
        QHash<QByteArray, int> keys;  ///< folded key name -> its first line
    };

    void ensureIndex() const;
    const SectionIndex* findSection(const QByteArray& section) const;
    int findKeyLine(const SectionIndex& s, const QByteArray& key) const;
    static bool parseKey(const QByteArray& line, QByteArray* name, QByteArray* value);
    void insertLine(int at, const QByteArray& text);
    /// Brings a valid index up to date after `text` went in as line `at`; false when only a new
    /// parse can (a header amid the text).
    bool indexInsertedLine(int at, const QByteArray& text) const;

    std::vector<Line> lines_;
    qsizetype size_ = 0;
    bool holdsNul_ = false;
    mutable std::vector<SectionIndex> sections_;      ///< first occurrences, in file order
    mutable std::vector<QByteArray> sectionNames_;    ///< their names as written
    mutable QHash<QByteArray, int> sectionByName_;    ///< folded name -> index into sections_
    mutable bool indexValid_ = false;
};

/// A value as it can stand on one line of the file: line breaks inside it become blanks.
QString IniOneLine(const QString& value);

/// The process-wide engine with its cache of parsed files.
class IniEngine {
public:
    static IniEngine& instance();

    /// The parsed file, from the cache when the file is unchanged; nullptr when the file does not
    /// exist or cannot be read. Inside a write batch for the path, the batch's text.
    std::shared_ptr<const IniDocument> document(const QString& path);
    /// The text of the write batch open on the path; nullptr when none is open.
    std::shared_ptr<const IniDocument> batchDocument(const QString& path) const;
    /// Reads one key as text; false when the file, section or key is missing.
    bool readValue(const QString& path, const QString& section, const QString& key, QString* out);
    /// Writes one key (see IniDocument::setValue). True when the file holds the value afterwards.
    bool writeValue(const QString& path, const QString& section, const QString& key, const QString& value);
    /// Removes a section. True when the section is gone afterwards (also when it never existed).
    bool removeSection(const QString& path, const QString& section);
    /// Removes a key. True when the key is gone afterwards.
    bool removeKey(const QString& path, const QString& section, const QString& key);
    /// Removes the file's last line when it has no line end (IniDocument::dropUnendedLastLine).
    bool dropUnendedLastLine(const QString& path);

    /// Starts or nests a write batch on a file: writes stay in memory until the outermost end.
    /// With replace the batch starts from an empty text, so that the file holds exactly what the
    /// batch writes (the old file stays as it is until that text is written whole).
    void beginBatch(const QString& path, bool replace = false);
    /// Ends one level; the outermost level writes the file when something changed. False when
    /// that write failed (the old file stays). With discard, or after any level was discarded,
    /// the outermost level drops the changes and keeps the file as it is.
    bool endBatch(const QString& path, bool discard = false);

    /// Forgets a cached file (after the program replaced or deleted it by other means).
    void invalidate(const QString& path);
    /// Forgets every cached file.
    void clearCache();
    /// How often a file was parsed from disk (for tests and benchmarks).
    qint64 diskReads() const { return diskReads_; }
    /// How often a file was looked up (document(): one stamp check each; for tests and benchmarks).
    qint64 lookups() const { return lookups_; }

    /// Largest number of files kept parsed.
    static constexpr int kCacheFiles = 12;
    /// A file stamped less than this many ms after its modification could change again without
    /// a new time stamp: until the stamp is older, a cache hit compares the file's bytes.
    static constexpr qint64 kRacyMs = 50;

private:
    struct Stamp {
        qint64 size = -1;
        qint64 modified = 0;  ///< modification time, ms since the epoch
        qint64 changed = 0;   ///< modification time, ns since the epoch (as fine as the system keeps it)
        bool operator==(const Stamp&) const = default;
    };
    struct CacheEntry {
        std::shared_ptr<const IniDocument> doc;
        Stamp stamp;
        qint64 stampedAt = 0;   ///< wall-clock ms when the stamp was taken
        size_t contentHash = 0; ///< hash of the file bytes the document came from
        quint64 used = 0;
    };
    struct Batch {
        std::shared_ptr<IniDocument> doc;
        int depth = 0;
        bool dirty = false;
        bool broken = false;  ///< the file could not be read: the batch never writes it
    };

    static QString keyFor(const QString& path);
    static bool stampOf(const QString& path, Stamp* stamp);
    std::shared_ptr<IniDocument> editableCopy(const QString& key, const QString& path, bool* ok);
    bool commit(const QString& key, const QString& path, const std::shared_ptr<IniDocument>& doc);
    /// Applies one change (true when it changed the document) to the file, or to its open batch.
    bool edit(const QString& path, const std::function<bool(IniDocument&)>& change);
    void remember(const QString& key, std::shared_ptr<const IniDocument> doc, const Stamp& stamp, qint64 stampedAt,
                  size_t contentHash);

    QHash<QString, CacheEntry> cache_;
    QHash<QString, Batch> batches_;
    quint64 useCounter_ = 0;
    qint64 diskReads_ = 0;
    qint64 lookups_ = 0;
};

/// RAII helper for a write batch: commit() ends it and tells whether the file was written; a batch
/// that ends without commit() (an error left the scope) drops its changes.
class IniWriteBatch {
public:
    enum Start { Edit, Replace };  ///< change the file's text, or write a new text in its place
    explicit IniWriteBatch(const QString& path, Start start = Edit);
    ~IniWriteBatch();
    IniWriteBatch(const IniWriteBatch&) = delete;
    IniWriteBatch& operator=(const IniWriteBatch&) = delete;
    bool commit();

private:
    QString path_;
    bool open_ = true;
};

}  // namespace tormelle
