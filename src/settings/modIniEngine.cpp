/*
 * Splits ini text into lines that keep their own bytes and line ends, so that an edit changes only
 * the lines it touches and the rest is written back as it was read. Lookups go through an index of
 * sections and keys that is built on first use and dropped or adjusted when lines change. The
 * engine on top keeps parsed documents by path and uses them again as long as the file's stamp, or
 * the hash of its bytes, still matches. An edit works on a copy and writes the whole file at once,
 * unless a batch is open for that path: then changes gather in the batch's document, readers see
 * them there, and the outermost end writes them.
 */
#include "settings/modIniEngine.h"

#include "platform/PlatformFiles.h"
#include "toolbox/modCodec.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <array>
#include <chrono>
#include <filesystem>

namespace tormelle {

namespace {

// Lower case of every Windows-1252 code, as the system compares profile names.
constexpr std::array<unsigned char, 256> MakeFoldTable()
{
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<unsigned char>(i);
    for (int i = 'A'; i <= 'Z'; ++i)
        t[i] = static_cast<unsigned char>(i + 32);
    // The accented capitals lie 32 below their small letters, as in ASCII: 0xC0 becomes 0xE0. 0xD7
    // is the multiplication sign and has no small form; folding it would make it equal to the
    // division sign 0xF7.
    for (int i = 0xC0; i <= 0xDE; ++i)
        if (i != 0xD7)
            t[i] = static_cast<unsigned char>(i + 32);
    t[0x8A] = 0x9A;  // S caron
    t[0x8C] = 0x9C;  // OE
    t[0x8E] = 0x9E;  // Z caron
    t[0x9F] = 0xFF;  // Y diaeresis
    return t;
}
constexpr std::array<unsigned char, 256> kFold = MakeFoldTable();

// CR counts as blank because a line's text can still end in one: "a=1\r\r\n" gives up only its
// last CR to the line end and keeps "a=1\r" as text.
inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

const QByteArray kCrLf("\r\n");

}  // namespace

// ---------------------------------------------------------------------------------------------
// IniDocument

QByteArray IniDocument::foldName(const QByteArray& name)
{
    QByteArray out = trimmed(name);
    // data() detaches the array first, so the folding never reaches the caller's name, which
    // trimmed() may have handed back as a shared copy.
    char* p = out.data();
    for (qsizetype i = 0; i < out.size(); ++i)
        p[i] = static_cast<char>(kFold[static_cast<unsigned char>(p[i])]);
    return out;
}

// Gives the same result as foldName, but straight from raw characters into an array of the
// caller's, whose storage can serve again for the next name.
void IniDocument::foldNameInto(const char* data, qsizetype size, QByteArray* out)
{
    qsizetype b = 0;
    qsizetype e = size;
    while (b < e && IsBlank(data[b]))
        ++b;
    while (e > b && IsBlank(data[e - 1]))
        --e;
    out->resize(e - b);
    char* p = out->data();
    for (qsizetype i = b; i < e; ++i)
        p[i - b] = static_cast<char>(kFold[static_cast<unsigned char>(data[i])]);
}

QByteArray IniDocument::trimmed(const QByteArray& text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && IsBlank(text.at(b)))
        ++b;
    while (e > b && IsBlank(text.at(e - 1)))
        --e;
    // Nothing to cut: the shared array goes back without a new allocation.
    if (b == 0 && e == text.size())
        return text;
    return text.mid(b, e - b);
}

// Undone exactly by toBytes: each byte ends up either in a line's text or in its eol. "a=1\r\nb=2"
// becomes the text "a=1" with CR LF and the text "b=2" with an empty eol. A text that ends in a
// line end gets no extra empty line after it, and empty bytes give no lines at all.
IniDocument IniDocument::fromBytes(const QByteArray& bytes)
{
    IniDocument doc;
    const char* data = bytes.constData();
    const qsizetype n = bytes.size();
    // Counting the lines first keeps the vector from growing step by step.
    size_t lineCount = 1;
    for (const char* p = data; (p = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(data + n - p)))); ++p)
        ++lineCount;
    doc.lines_.reserve(lineCount);
    qsizetype start = 0;
    while (start < n) {
        const char* nl = static_cast<const char*>(memchr(data + start, '\n', static_cast<size_t>(n - start)));
        Line line;
        // Only the last line can lack its LF; its empty eol is the mark that insertLine and
        // dropUnendedLastLine look for.
        if (!nl) {
            line.text = bytes.mid(start);
            start = n;
        } else {
            const qsizetype end = nl - data;
            if (end > start && data[end - 1] == '\r') {
                line.text = bytes.mid(start, end - 1 - start);
                line.eol = kCrLf;
            } else {
                // A lone LF stays a lone LF, so a file with such line ends is not converted when
                // it is written back.
                line.text = bytes.mid(start, end - start);
                line.eol = QByteArray(1, '\n');
            }
            start = end + 1;
        }
        doc.lines_.push_back(std::move(line));
    }
    doc.size_ = n;
    doc.holdsNul_ = memchr(data, '\0', static_cast<size_t>(n)) != nullptr;
    return doc;
}

QByteArray IniDocument::toBytes() const
{
    qsizetype total = 0;
    for (const Line& l : lines_)
        total += l.text.size() + l.eol.size();
    QByteArray out;
    out.reserve(total);
    for (const Line& l : lines_) {
        out += l.text;
        out += l.eol;
    }
    return out;
}

// What follows the first "]" is ignored and blanks inside the brackets are cut: "  [ Main ] x" is
// the section "Main". A line without "]" is no header, and can then still count as a key if it
// holds "=".
bool IniDocument::parseHeader(const QByteArray& line, QByteArray* name)
{
    qsizetype b = 0;
    while (b < line.size() && (line.at(b) == ' ' || line.at(b) == '\t'))
        ++b;
    if (b >= line.size() || line.at(b) != '[')
        return false;
    const qsizetype close = line.indexOf(']', b + 1);
    if (close < 0)
        return false;
    if (name)
        *name = trimmed(line.mid(b + 1, close - b - 1));
    return true;
}

// Finds name and value as offsets into the line without copying them, which keeps the index build
// cheap. The first "=" divides: "a = b=c" has the name "a" and the value "b=c". A line without
// "=", with nothing before it, or starting with ";" is no key, and the four results are then left
// untouched.
bool IniDocument::keyBounds(const QByteArray& line, qsizetype* nameBegin, qsizetype* nameEnd, qsizetype* valueBegin,
                            qsizetype* valueEnd)
{
    const qsizetype eq = line.indexOf('=');
    if (eq < 0)
        return false;
    const char* d = line.constData();
    qsizetype b = 0;
    while (b < eq && IsBlank(d[b]))
        ++b;
    if (b == eq || d[b] == ';')
        return false;
    qsizetype e = eq;
    while (e > b && IsBlank(d[e - 1]))
        --e;
    // An empty value is valid and shows as valueBegin equal to valueEnd.
    qsizetype vb = eq + 1;
    qsizetype ve = line.size();
    while (vb < ve && IsBlank(d[vb]))
        ++vb;
    while (ve > vb && IsBlank(d[ve - 1]))
        --ve;
    *nameBegin = b;
    *nameEnd = e;
    *valueBegin = vb;
    *valueEnd = ve;
    return true;
}

bool IniDocument::parseKey(const QByteArray& line, QByteArray* name, QByteArray* value)
{
    qsizetype nb = 0, ne = 0, vb = 0, ve = 0;
    if (!keyBounds(line, &nb, &ne, &vb, &ve))
        return false;
    if (name)
        *name = line.mid(nb, ne - nb);
    if (value)
        *value = line.mid(vb, ve - vb);
    return true;
}

// One pass over all lines that fills the three section tables together; a section's number is the
// same in sections_, sectionNames_ and sectionByName_. Lines before the first header belong to no
// section. Whoever changes lines_ must either keep these tables in step or clear indexValid_.
void IniDocument::ensureIndex() const
{
    if (indexValid_)
        return;
    sections_.clear();
    sectionNames_.clear();
    sectionByName_.clear();
    int current = -1;  // index into sections_, -1 outside a (first) section
    QByteArray name;
    const int count = static_cast<int>(lines_.size());
    for (int i = 0; i < count; ++i) {
        const QByteArray& text = lines_[static_cast<size_t>(i)].text;
        if (text.isEmpty())
            continue;
        // The header test has to come before the key test, since a line such as "[a=b]" would pass
        // as a key too.
        if (parseHeader(text, &name)) {
            if (current >= 0)
                sections_[static_cast<size_t>(current)].end = i;
            // A header of any kind, a repeated one too, has closed the section before it, so the
            // range from header to end holds no second header.
            const QByteArray folded = foldName(name);
            if (sectionByName_.contains(folded)) {
                // A repeated section: its keys are not seen, as with the system's functions.
                current = -1;
            } else {
                current = static_cast<int>(sections_.size());
                SectionIndex s;
                s.header = i;
                sections_.push_back(std::move(s));
                sectionNames_.push_back(name);
                sectionByName_.insert(folded, current);
            }
            continue;
        }
        qsizetype nb = 0, ne = 0, vb = 0, ve = 0;
        if (current < 0 || !keyBounds(text, &nb, &ne, &vb, &ve))
            continue;
        QByteArray folded(text.constData() + nb, ne - nb);
        char* f = folded.data();
        for (qsizetype k = 0; k < folded.size(); ++k)
            f[k] = static_cast<char>(kFold[static_cast<unsigned char>(f[k])]);
        SectionIndex& s = sections_[static_cast<size_t>(current)];
        if (!s.keys.contains(folded))  // the first of two equal keys counts
            s.keys.insert(folded, i);
        // Counts repeated keys as well: new keys are placed after the last key line of the
        // section, whether or not that line is the one seen.
        s.lastKey = i;
    }
    if (current >= 0)
        sections_[static_cast<size_t>(current)].end = count;
    for (SectionIndex& s : sections_)
        if (s.end < 0)
            s.end = count;
    indexValid_ = true;
}

// The pointer goes into sections_ and holds only until the next line is inserted or removed.
const IniDocument::SectionIndex* IniDocument::findSection(const QByteArray& section) const
{
    ensureIndex();
    auto it = sectionByName_.constFind(foldName(section));
    return it == sectionByName_.cend() ? nullptr : &sections_[static_cast<size_t>(it.value())];
}

int IniDocument::findKeyLine(const SectionIndex& s, const QByteArray& key) const
{
    auto it = s.keys.constFind(foldName(key));
    return it == s.keys.cend() ? -1 : it.value();
}

bool IniDocument::value(const QByteArray& section, const QByteArray& key, QByteArray* out) const
{
    const SectionIndex* s = findSection(section);
    if (!s)
        return false;
    const int line = findKeyLine(*s, key);
    if (line < 0)
        return false;
    if (out)
        parseKey(lines_[static_cast<size_t>(line)].text, nullptr, out);
    return true;
}

// Puts together a long value that was split over numbered keys: with "Data1=ab", "Data2=cd" and
// "Data4=ef" the key "Data" gives "abcd", as the missing number 3 ends the search. An empty piece
// ends it too, and so does maxPieces.
QByteArray IniDocument::joinedPieces(const QByteArray& section, const QByteArray& key, int maxPieces) const
{
    QByteArray joined;
    const SectionIndex* s = findSection(section);
    if (!s)
        return joined;
    // Folding once is enough, because the digits added below have no other case; each round cuts
    // the key back to its base and adds the next number.
    QByteArray pieceKey = foldName(key);
    const qsizetype base = pieceKey.size();
    for (int n = 1; n <= maxPieces; ++n) {
        pieceKey.truncate(base);
        pieceKey += QByteArray::number(n);
        const auto it = s->keys.constFind(pieceKey);
        if (it == s->keys.cend())
            break;
        const QByteArray& text = lines_[static_cast<size_t>(it.value())].text;
        qsizetype nb = 0, ne = 0, vb = 0, ve = 0;
        keyBounds(text, &nb, &ne, &vb, &ve);
        if (vb == ve)
            break;
        // A guess from the first piece's length that spares repeated growth; it sets no limit on
        // the number of pieces.
        if (n == 1)
            joined.reserve((ve - vb) * 64);
        joined.append(text.constData() + vb, ve - vb);
    }
    return joined;
}

bool IniDocument::hasSection(const QByteArray& section) const { return findSection(section) != nullptr; }

void IniDocument::insertLine(int at, const QByteArray& text)
{
    // The line before may be an unended last line. Without a line end of its own it would run
    // together with the new one: "b=2" and "c=3" would become "b=2c=3".
    if (at > 0 && lines_[static_cast<size_t>(at - 1)].eol.isEmpty())
        lines_[static_cast<size_t>(at - 1)].eol = kCrLf;
    lines_.insert(lines_.begin() + at, Line{text, kCrLf});
    // The index update expects the line to be in lines_ already. Where it cannot follow the change
    // it returns false, and the next lookup parses anew.
    if (indexValid_ && !indexInsertedLine(at, text))
        indexValid_ = false;
}

bool IniDocument::indexInsertedLine(int at, const QByteArray& text) const
{
    // Keys written one after another go after the last key of their section: keeping the index up
    // to date here spares a new parse of the whole text per key, which made long files slow to write.
    QByteArray name;
    if (parseHeader(text, &name)) {
        // Only a header at the end of the text keeps every other line where it was.
        if (at != static_cast<int>(lines_.size()) - 1)
            return false;
        // The section before needs no change: its end already equals the old line count, which is
        // where the new header now stands.
        const QByteArray folded = foldName(name);
        if (!sectionByName_.contains(folded)) {  // a repeated section stays unseen, as in a parse
            SectionIndex s;
            s.header = at;
            s.end = at + 1;
            sections_.push_back(std::move(s));
            sectionNames_.push_back(name);
            sectionByName_.insert(folded, static_cast<int>(sections_.size()) - 1);
        }
        return true;
    }
    // The line belongs to the section that holds the place before it (none before the first
    // header and inside a repeated section); every line from `at` on moves down by one.
    SectionIndex* owner = nullptr;
    // Example: header at 0, keys at 1 and 2, a blank line at 3, the next header at 4. A key
    // inserted at 3 belongs to the first section, whose end goes from 4 to 5; the next header
    // moves to 5 and its keys move with it. A place equal to a section's end still belongs to that
    // section, not to the one that starts there.
    for (SectionIndex& s : sections_) {
        if (s.header < at && at <= s.end)
            owner = &s;
        // lastKey is the highest key line of the section, so when it lies before the new line no
        // key of the section has to move.
        if (s.lastKey >= at) {
            for (auto it = s.keys.begin(); it != s.keys.end(); ++it)
                if (it.value() >= at)
                    ++it.value();
            ++s.lastKey;
        }
        if (s.header >= at)
            ++s.header;
        if (s.end >= at)
            ++s.end;
    }
    qsizetype nb = 0, ne = 0, vb = 0, ve = 0;
    // A comment, a blank line or a line outside the seen sections only shifts the others; the
    // index is right after that shift.
    if (!owner || !keyBounds(text, &nb, &ne, &vb, &ve))
        return true;
    const QByteArray folded = foldName(text.mid(nb, ne - nb));
    auto it = owner->keys.find(folded);
    if (it == owner->keys.end())
        owner->keys.insert(folded, at);
    else if (it.value() > at)  // the first of two equal keys counts
        it.value() = at;
    if (owner->lastKey < at)
        owner->lastKey = at;
    return true;
}

// True when the text changed, which decides whether the file is written at all. A key that exists
// keeps its place and its spelling in the file; only the first of two equal keys is changed.
bool IniDocument::setValue(const QByteArray& section, const QByteArray& key, const QByteArray& value)
{
    const SectionIndex* s = findSection(section);
    const QByteArray keyName = trimmed(key);
    if (!s) {
        // Both lines go to the end of the text, and the size is taken anew for the second so that
        // the key lands behind its header.
        insertLine(static_cast<int>(lines_.size()), '[' + trimmed(section) + ']');
        insertLine(static_cast<int>(lines_.size()), keyName + '=' + value);
        return true;
    }
    const int line = findKeyLine(*s, keyName);
    if (line >= 0) {
        Line& l = lines_[static_cast<size_t>(line)];
        QByteArray name;
        parseKey(l.text, &name, nullptr);
        const QByteArray text = name + '=' + value;
        // The whole line is compared, not just the value: "a = 1" set to "1" becomes "a=1" and
        // counts as a change.
        if (text == l.text)
            return false;
        l.text = text;  // same key at the same line: the index stays valid
        return true;
    }
    // Behind the last key, or right behind the header of a section without keys. Blank lines and
    // comments that close the section thus stay between the new key and the next header.
    insertLine((s->lastKey >= 0 ? s->lastKey : s->header) + 1, keyName + '=' + value);
    return true;
}

// Takes out everything up to the next header, comments and blank lines included. A repeated
// section of the same name further down stays and is the one seen afterwards.
bool IniDocument::removeSection(const QByteArray& section)
{
    const SectionIndex* s = findSection(section);
    if (!s)
        return false;
    lines_.erase(lines_.begin() + s->header, lines_.begin() + s->end);
    indexValid_ = false;
    return true;
}

// Removes the one line that is seen; an equal key further down in the section takes its place at
// the next parse.
bool IniDocument::removeKey(const QByteArray& section, const QByteArray& key)
{
    const SectionIndex* s = findSection(section);
    if (!s)
        return false;
    const int line = findKeyLine(*s, key);
    if (line < 0)
        return false;
    lines_.erase(lines_.begin() + line);
    indexValid_ = false;
    return true;
}

// For a text cut off in the middle of a line: "a=1\nb=" loses "b=" and keeps "a=1\n". A text that
// ends in a line end is left as it is.
bool IniDocument::dropUnendedLastLine()
{
    if (lines_.empty() || !lines_.back().eol.isEmpty())
        return false;
    lines_.pop_back();
    indexValid_ = false;
    return true;
}

QList<QByteArray> IniDocument::sectionEntries(const QByteArray& section) const
{
    QList<QByteArray> out;
    const SectionIndex* s = findSection(section);
    if (!s)
        return out;
    QByteArray name;
    QByteArray value;
    // Walks the lines instead of the index, so the order is that of the file and repeated keys
    // each appear.
    for (int i = s->header + 1; i < s->end; ++i)
        if (parseKey(lines_[static_cast<size_t>(i)].text, &name, &value))
            out << name + '=' + value;
    return out;
}

QList<QByteArray> IniDocument::sectionNames() const
{
    ensureIndex();
    return QList<QByteArray>(sectionNames_.begin(), sectionNames_.end());
}

// ---------------------------------------------------------------------------------------------
// IniEngine

IniEngine& IniEngine::instance()
{
    static IniEngine engine;
    return engine;
}

// Cache and batches share this key, so "dir/./a.ini" and "dir/a.ini" meet in one entry. The path
// is only tidied as text; the disk is not asked.
QString IniEngine::keyFor(const QString& path) { return QDir::cleanPath(path); }

bool IniEngine::stampOf(const QString& path, Stamp* stamp)
{
    // Straight from the file system: no time-zone work, nanoseconds where the system keeps them.
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path native(path.toStdU16String());
    const auto size = fs::file_size(native, error);  // fails for folders and missing files
    if (error)
        return false;
    const auto modified = fs::last_write_time(native, error);
    if (error)
        return false;
    const auto sinceEpoch = std::chrono::file_clock::to_sys(modified).time_since_epoch();
    stamp->size = static_cast<qint64>(size);
    // Milliseconds, the unit of the clock value that document() compares this with; the
    // nanoseconds beside it tell apart writes that fall into the same millisecond.
    stamp->modified = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count();
    stamp->changed = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count();
    return true;
}

void IniEngine::remember(const QString& key, std::shared_ptr<const IniDocument> doc, const Stamp& stamp,
                         qint64 stampedAt, size_t contentHash)
{
    CacheEntry& e = cache_[key];
    e.doc = std::move(doc);
    e.stamp = stamp;
    e.stampedAt = stampedAt;
    e.contentHash = contentHash;
    // A running count instead of a clock gives each use a distinct rank, so the entry used longest
    // ago is always a single one.
    e.used = ++useCounter_;
    if (cache_.size() <= kCacheFiles)
        return;
    // Each call adds at most one entry, so dropping one brings the cache back to its limit.
    // Documents still held by a reader live on through their shared pointer.
    auto oldest = cache_.begin();
    for (auto it = cache_.begin(); it != cache_.end(); ++it)
        if (it->used < oldest->used)
            oldest = it;
    cache_.erase(oldest);
}

// Answers from the open batch, then from the cache, then from the disk. Null means that the file
// is missing or cannot be opened; an old entry is dropped then, so that it is not served later.
std::shared_ptr<const IniDocument> IniEngine::document(const QString& path)
{
    const QString key = keyFor(path);
    auto batch = batches_.constFind(key);
    if (batch != batches_.cend())
        return batch->doc;
    ++lookups_;
    Stamp stamp;
    // Taken before the stamp and the read: a write that happens in between makes the file look
    // younger, never older, than it was.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (!stampOf(path, &stamp)) {
        cache_.remove(key);
        return nullptr;
    }
    auto hit = cache_.find(key);
    const bool sameStamp = hit != cache_.end() && hit->stamp == stamp;
    // An equal stamp proves nothing while the file is fresh, since a second write of the same size
    // can fall into the same tick of the file clock. Only when the file was already kRacyMs old at
    // the time of stamping is the stamp believed without reading; otherwise the bytes are read and
    // their hash decides.
    if (sameStamp && hit->stampedAt - stamp.modified >= kRacyMs) {
        hit->used = ++useCounter_;
        return hit->doc;
    }
    ReadOnlyFile file;
    if (!file.open(path)) {
        cache_.remove(key);
        return nullptr;
    }
    QByteArray bytes;
    file.readAll(&bytes);
    const size_t hash = qHash(bytes);
    if (sameStamp && hit->contentHash == hash) {
        // A recently changed file that is still what was cached.
        hit->stampedAt = now;
        hit->used = ++useCounter_;
        return hit->doc;
    }
    ++diskReads_;
    auto doc = std::make_shared<const IniDocument>(IniDocument::fromBytes(bytes));
    remember(key, doc, stamp, now, hash);
    return doc;
}

// Looks at open batches only, neither at the cache nor at the disk; null when none is open for the
// path.
std::shared_ptr<const IniDocument> IniEngine::batchDocument(const QString& path) const
{
    const auto batch = batches_.constFind(keyFor(path));
    return batch == batches_.cend() ? nullptr : batch->doc;
}

// False when the file, the section or the key is not there, and *out keeps what it held, so a
// caller can put its default there first.
bool IniEngine::readValue(const QString& path, const QString& section, const QString& key, QString* out)
{
    const auto doc = document(path);
    if (!doc)
        return false;
    QByteArray value;
    if (!doc->value(ToAnsi(section), ToAnsi(key), &value))
        return false;
    if (out)
        *out = FromAnsi(value);
    return true;
}

// Inside a batch this is the batch's own document, so changes add up. Otherwise it is a copy,
// because the cached one is shared with readers that must not see it change. A missing file gives
// an empty document, and the first write creates it.
std::shared_ptr<IniDocument> IniEngine::editableCopy(const QString& key, const QString& path, bool* ok)
{
    *ok = true;
    auto batch = batches_.find(key);
    if (batch != batches_.end())
        return batch->doc;
    const auto doc = document(path);
    if (doc)
        return std::make_shared<IniDocument>(*doc);
    // A file that exists but cannot be read must not be replaced by a text that lacks its content.
    if (QFileInfo::exists(path))
        *ok = false;
    return std::make_shared<IniDocument>();
}

bool IniEngine::commit(const QString& key, const QString& path, const std::shared_ptr<IniDocument>& doc)
{
    const QByteArray bytes = doc->toBytes();
    if (!PlatformWriteWholeFile(path, bytes)) {
        // After a failed write the cached text may no longer match the file, so the next lookup
        // has to go to the disk.
        cache_.remove(key);
        return false;
    }
    Stamp stamp;
    // The written document becomes the cached one, which spares parsing it again; the hash lets
    // document() confirm it while the file is still fresh.
    if (stampOf(path, &stamp))
        remember(key, doc, stamp, QDateTime::currentMSecsSinceEpoch(), qHash(bytes));
    else
        cache_.remove(key);
    return true;
}

// A line end inside a value would start a new line at the next parse. CR and LF each become one
// blank, so a CR LF pair leaves two.
QString IniOneLine(const QString& value)
{
    if (!value.contains(QLatin1Char('\r')) && !value.contains(QLatin1Char('\n')))
        return value;
    QString line = value;
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

bool IniEngine::edit(const QString& path, const std::function<bool(IniDocument&)>& change)
{
    const QString cacheKey = keyFor(path);
    bool ok = false;
    auto doc = editableCopy(cacheKey, path, &ok);
    if (!ok)
        return false;
    const bool changed = change(*doc);
    auto batch = batches_.find(cacheKey);
    // The change is already in the batch's document, so only the mark is set. True means here that
    // the change was taken; whether it reaches the disk is known from the outermost endBatch.
    if (batch != batches_.end()) {
        batch->dirty = batch->dirty || changed;
        return true;
    }
    if (!changed)
        return true;
    return commit(cacheKey, path, doc);
}

bool IniEngine::writeValue(const QString& path, const QString& section, const QString& key, const QString& value)
{
    return edit(path, [&](IniDocument& doc) { return doc.setValue(ToAnsi(section), ToAnsi(key), ToAnsi(value)); });
}

bool IniEngine::removeSection(const QString& path, const QString& section)
{
    return edit(path, [&](IniDocument& doc) { return doc.removeSection(ToAnsi(section)); });
}

bool IniEngine::removeKey(const QString& path, const QString& section, const QString& key)
{
    return edit(path, [&](IniDocument& doc) { return doc.removeKey(ToAnsi(section), ToAnsi(key)); });
}

bool IniEngine::dropUnendedLastLine(const QString& path)
{
    return edit(path, [](IniDocument& doc) { return doc.dropUnendedLastLine(); });
}

// Batches on one path nest: only the first call loads the document, later ones raise the depth,
// and each needs its own endBatch.
void IniEngine::beginBatch(const QString& path, bool replace)
{
    const QString key = keyFor(path);
    auto it = batches_.find(key);
    if (it != batches_.end()) {
        ++it->depth;
        // Replacing from an inner level also drops what the outer levels have changed so far.
        if (replace) {
            it->doc = std::make_shared<IniDocument>();
            it->dirty = true;
        }
        return;
    }
    bool ok = true;
    Batch batch;
    // With replace the old file is not read, so one that cannot be read does not break the batch.
    batch.doc = replace ? std::make_shared<IniDocument>() : editableCopy(key, path, &ok);
    batch.depth = 1;
    batch.broken = !ok;
    // Marked as changed from the start, so that the file is emptied even when no value follows.
    batch.dirty = replace;
    batches_.insert(key, batch);
}

bool IniEngine::endBatch(const QString& path, bool discard)
{
    const QString key = keyFor(path);
    auto it = batches_.find(key);
    if (it == batches_.end())
        return false;
    // The mark stays until the outermost end: one discarded inner level keeps the changes of all
    // levels from being written.
    if (discard)
        it->broken = true;
    if (--it->depth > 0)
        return !it->broken;
    // A copy, since erasing ends the iterator. The batch is gone before the write, so after a
    // failed write readers get the file's content again and not the unsaved changes.
    const Batch batch = it.value();
    batches_.erase(it);
    if (batch.broken)
        return false;  // unreadable when the batch began, or discarded: the file stays as it is
    if (!batch.dirty)
        return true;
    return commit(key, path, batch.doc);
}

// Drops only the cached parse; an open batch for the path keeps its document and its changes.
void IniEngine::invalidate(const QString& path) { cache_.remove(keyFor(path)); }

void IniEngine::clearCache() { cache_.clear(); }

// ---------------------------------------------------------------------------------------------

IniWriteBatch::IniWriteBatch(const QString& path, Start start) : path_(path)
{
    IniEngine::instance().beginBatch(path_, start == Replace);
}

// Leaving the scope without commit(), by an early return for example, discards the changes. The
// end must still be called, or the batch would stay open and hold back all later writes to the
// path.
IniWriteBatch::~IniWriteBatch()
{
    if (open_)
        IniEngine::instance().endBatch(path_, true);
}

bool IniWriteBatch::commit()
{
    if (!open_)
        return false;
    // Cleared before the end is called, so that the destructor does not end the batch a second
    // time and take a level that belongs to an outer batch.
    open_ = false;
    return IniEngine::instance().endBatch(path_);
}

}  // namespace tormelle
