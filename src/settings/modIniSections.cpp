#include "settings/modIniSections.h"

#include "platform/PlatformFiles.h"
#include "settings/modIniEngine.h"
#include "toolbox/modCodec.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace tormelle {

namespace {

constexpr qsizetype kLineKeep = 64 * 1024;  ///< bytes of a line kept before "=" is seen
constexpr qsizetype kBlankRun = 256;        ///< blanks of one run kept; the rest of a longer run is dropped
constexpr qsizetype kAfterEquals = 2048;    ///< bytes kept after the first "=" of a long line
constexpr qsizetype kBlock = 4096;          ///< bytes read at a time
constexpr qsizetype kFirstBlock = 1024;     ///< bytes read first: a file's head section mostly fits

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

/// Where the line that goes on at i ends within the block (its '\n', or the block's end).
inline qsizetype LineEnd(const char* data, qsizetype i, qsizetype size)
{
    const char* nl = static_cast<const char*>(memchr(data + i, '\n', static_cast<size_t>(size - i)));
    return nl ? nl - data : size;
}

// One pass over the file's lines with the engine's rules. A long line keeps a prefix: runs of blanks
// are shortened to kBlankRun (which changes no name of up to kBlankRun characters and no value's first
// kBlankRun characters), and beyond kLineKeep bytes only what lies just after the first "=" is kept;
// flags remember whether the dropped rest held a non-blank or a "]".
class SectionReader {
public:
    SectionReader(const QList<QByteArray>& sections, const QList<QByteArray>& keys, IniSections* out)
        : out_(out)
        , wanted_(FoldedNames(sections, 0))
        , keys_(FoldedNames(keys, 1))
    {
        if (wanted_.size() > 64)
            seenMore_.assign(wanted_.size(), false);
    }

    /// Feeds bytes; false once every named section has ended (nothing more is needed).
    bool feed(const char* data, qsizetype size)
    {
        qsizetype i = 0;
        while (i < size) {
            // A whole line within the block, too short for any of the long-line rules: taken where
            // it lies, without a copy.
            if (line_.isEmpty()) {
                const qsizetype end = LineEnd(data, i, size);
                if (end < size && end - i <= kBlankRun) {
                    qsizetype n = end - i;
                    if (n > 0 && data[i + n - 1] == '\r')
                        --n;
                    if (handleLine(data + i, n))
                        return false;
                    i = end + 1;
                    continue;
                }
            }
            bool done = false;
            i = feedLine(data, i, size, &done);
            if (done)
                return false;
        }
        return true;
    }

    /// Takes the bytes from i on byte by byte up to the end of the line (or of the block) and ends the
    /// line at its line end; returns where the next line begins. done: every named section has ended.
    qsizetype feedLine(const char* data, qsizetype i, qsizetype size, bool* done)
    {
        qsizetype bytewiseUntil = 0;
        for (; i < size; ++i) {
            if (i >= bytewiseUntil) {
                const qsizetype next = appendPlainRun(data, i, size);
                if (next == i)
                    bytewiseUntil = LineEnd(data, i, size);  // the rest of this line byte by byte
                i = next;
                if (i >= size)
                    break;
            }
            const char c = data[i];
            if (c == '\n') {
                *done = endLine();
                return i + 1;
            }
            lastCr_ = c == '\r';
            const bool blank = IsBlank(c);
            const bool keep = line_.size() < kLineKeep || (eq_ >= 0 && line_.size() - eq_ <= kAfterEquals);
            if (!keep) {
                overflow_ = true;
                overflowNonBlank_ = overflowNonBlank_ || !blank;
                overflowClose_ = overflowClose_ || c == ']';
                continue;
            }
            if (blank) {
                if (blankRun_ >= kBlankRun)
                    continue;
                ++blankRun_;
            } else {
                blankRun_ = 0;
                if (c == '=' && eq_ < 0)
                    eq_ = line_.size();
            }
            line_.append(c);
        }
        return i;
    }

    /// Appends, in one step, the bytes from i up to the next line end when none of them needs the
    /// byte-wise rules (the kept part is not full and no run of blanks grows beyond kBlankRun); returns
    /// where the byte-wise handling goes on.
    qsizetype appendPlainRun(const char* data, qsizetype i, qsizetype size)
    {
        const qsizetype end = LineEnd(data, i, size);
        if (end == i || line_.size() + (end - i) >= kLineKeep)
            return i;
        qsizetype run = blankRun_;
        for (qsizetype k = i; k < end; ++k) {
            if (IsBlank(data[k])) {
                if (++run > kBlankRun)
                    return i;
            } else {
                run = 0;
            }
        }
        if (eq_ < 0) {
            const char* eq = static_cast<const char*>(memchr(data + i, '=', static_cast<size_t>(end - i)));
            if (eq)
                eq_ = line_.size() + (eq - (data + i));
        }
        line_.append(data + i, end - i);
        blankRun_ = run;
        lastCr_ = data[end - 1] == '\r';
        return end;
    }

    /// The last line, when the file does not end with a line end.
    void finish()
    {
        if (!line_.isEmpty() || overflow_)
            endLine();
    }

private:

    /// Handles the line just ended; true when every named section has ended.
    bool endLine()
    {
        if (lastCr_ && line_.endsWith('\r'))
            line_.chop(1);
        const bool done = handleLine(line_.constData(), line_.size());
        line_.resize(0);  // keeps the buffer for the next line (clear() would give it back)
        blankRun_ = 0;
        eq_ = -1;
        overflow_ = overflowNonBlank_ = overflowClose_ = lastCr_ = false;
        return done;
    }

    /// Handles one line (without its line end; the overflow flags tell what its dropped rest held);
    /// true when every named section has ended.
    bool handleLine(const char* d, qsizetype n)
    {
        if (n == 0 && !overflow_)
            return false;
        // A section head: "[" after blanks and a "]" behind it; its name is what lies between.
        qsizetype b = 0;
        while (b < n && (d[b] == ' ' || d[b] == '\t'))
            ++b;
        if (b < n && d[b] == '[') {
            const char* close = static_cast<const char*>(memchr(d + b + 1, ']', static_cast<size_t>(n - b - 1)));
            if (close)
                return sectionHead(d + b + 1, close - (d + b + 1));
            if (overflow_ && overflowClose_) {
                // A head whose "]" lies beyond the kept part: its name is too long to be one of ours.
                const char none = '\0';
                return sectionHead(&none, 1);
            }
        }
        if (current_ < 0)
            return false;
        // A key: a name before the first "=" (not empty, not a comment), the value after it, both
        // without the blanks around them.
        const char* eq = static_cast<const char*>(memchr(d, '=', static_cast<size_t>(n)));
        if (!eq)
            return false;
        const qsizetype e0 = eq - d;
        qsizetype nb = 0;
        while (nb < e0 && IsBlank(d[nb]))
            ++nb;
        if (nb == e0 || d[nb] == ';')
            return false;
        qsizetype ne = e0;
        while (ne > nb && IsBlank(d[ne - 1]))
            --ne;
        qsizetype vb = e0 + 1;
        qsizetype ve = n;
        while (vb < ve && IsBlank(d[vb]))
            ++vb;
        while (ve > vb && IsBlank(d[ve - 1]))
            --ve;
        if (overflowNonBlank_)
            ve = n;  // the value goes on beyond the kept part: nothing to trim at its end
        const char* name = nullptr;
        qsizetype nameSize = ne - nb;
        if (keys_.empty()) {
            IniDocument::foldNameInto(d + nb, nameSize, &folded_);
            name = folded_.constData();
            if (out_->hasKey(current_, name, nameSize))
                return false;  // the first key of a name counts
        } else {
            const QByteArray* asked = AskedKey(keys_, d + nb, nameSize);
            if (!asked)
                return false;
            name = asked->constData();
            // The first key of a name counts: the asked keys the section holds already, by number.
            const size_t k = static_cast<size_t>(asked - keys_.data());
            if (k < 64) {
                if (keysHeld_ >> k & 1u)
                    return false;
                keysHeld_ |= quint64(1) << k;
            } else if (out_->hasKey(current_, name, nameSize)) {
                return false;
            }
        }
        out_->addKey(current_, name, nameSize, d + vb, ve - vb);
        return false;
    }

    /// The asked name (folded) that a name is, without regard to case; null when none.
    static const QByteArray* AskedKey(const std::vector<QByteArray>& keys, const char* name, qsizetype size)
    {
        const std::array<unsigned char, 256>& fold = FoldTable();
        for (const QByteArray& k : keys) {
            if (k.size() != size)
                continue;
            const char* f = k.constData();
            qsizetype i = 0;
            while (i < size && fold[static_cast<unsigned char>(name[i])] == static_cast<unsigned char>(f[i]))
                ++i;
            if (i == size)
                return &k;
        }
        return nullptr;
    }

    /// The engine's folding of names, byte by byte.
    static const std::array<unsigned char, 256>& FoldTable()
    {
        static const std::array<unsigned char, 256> table = [] {
            std::array<unsigned char, 256> t{};
            QByteArray one;
            for (int c = 0; c < 256; ++c) {
                const char byte = static_cast<char>(c);
                IniDocument::foldNameInto(&byte, 1, &one);
                t[static_cast<size_t>(c)] = one.isEmpty() ? static_cast<unsigned char>(c) : static_cast<unsigned char>(one.at(0));
            }
            return t;
        }();
        return table;
    }

    bool seen(size_t w) const { return seenMore_.empty() ? (seenBits_ >> w & 1u) != 0 : seenMore_[w]; }
    void markSeen(size_t w)
    {
        if (seenMore_.empty())
            seenBits_ |= quint64(1) << w;
        else
            seenMore_[w] = true;
    }

    bool sectionHead(const char* name, qsizetype size)
    {
        if (current_ >= 0) {
            current_ = -1;
            keysHeld_ = 0;
            ++ended_;
            if (ended_ == static_cast<int>(wanted_.size()))
                return true;
        }
        qsizetype b = 0;
        qsizetype e = size;
        while (b < e && IsBlank(name[b]))
            ++b;
        while (e > b && IsBlank(name[e - 1]))
            --e;
        const QByteArray* named = AskedKey(wanted_, name + b, e - b);
        if (!named)
            return false;
        for (size_t w = 0; w < wanted_.size(); ++w) {
            if (wanted_[w] == *named && !seen(w)) {
                markSeen(w);
                current_ = out_->addSection(named->constData(), named->size());
            }
        }
        return false;
    }

    /// The folded forms of names; the last lists asked for are kept (a search passes the same lists
    /// for every file), so that folding them costs nothing per file. slot: 0 sections, 1 keys.
    static const std::vector<QByteArray>& FoldedNames(const QList<QByteArray>& names, int slot)
    {
        thread_local QList<QByteArray> last[2];
        thread_local std::vector<QByteArray> folded[2];
        thread_local bool filled[2] = {false, false};
        if (!filled[slot] || last[slot] != names) {
            folded[slot].clear();
            for (const QByteArray& n : names)
                folded[slot].push_back(IniDocument::foldName(n));
            last[slot] = names;
            filled[slot] = true;
        }
        return folded[slot];
    }

    IniSections* out_;
    const std::vector<QByteArray>& wanted_;  ///< the named sections, folded
    const std::vector<QByteArray>& keys_;
    quint64 keysHeld_ = 0;                   ///< the asked keys (the first 64) the current section holds
    quint64 seenBits_ = 0;                   ///< by named section: read already (the first 64)
    std::vector<bool> seenMore_;             ///< the same when more sections are named
    int current_ = -1;  ///< the section being read (its number in out_), -1 outside the named ones
    int ended_ = 0;
    QByteArray line_;
    QByteArray folded_;  ///< the folded name of the key line at hand
    qsizetype blankRun_ = 0;
    qsizetype eq_ = -1;
    bool overflow_ = false;
    bool overflowNonBlank_ = false;
    bool overflowClose_ = false;
    bool lastCr_ = false;
};

}  // namespace

int IniSections::addSection(const char* folded, qsizetype size)
{
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].section < 0 && nameIs(entries_[i], folded, size))
            return static_cast<int>(i);
    if (entries_.empty())
        reserve(16, 512);
    Entry e;
    e.offset = static_cast<quint32>(text_.size());
    e.nameSize = static_cast<quint32>(size);
    text_.append(folded, static_cast<size_t>(size));
    entries_.push_back(e);
    return static_cast<int>(entries_.size() - 1);
}

bool IniSections::nameIs(const Entry& e, const char* folded, qsizetype size) const
{
    return e.nameSize == static_cast<quint32>(size)
           && memcmp(text_.data() + e.offset, folded, static_cast<size_t>(size)) == 0;
}

bool IniSections::hasKey(int section, const char* folded, qsizetype size) const
{
    for (const Entry& e : entries_)
        if (e.section == section && nameIs(e, folded, size))
            return true;
    return false;
}

void IniSections::addKey(int section, const char* folded, qsizetype nameSize, const char* value, qsizetype valueSize)
{
    if (section < 0 || section >= static_cast<int>(entries_.size()) || entries_[static_cast<size_t>(section)].section >= 0)
        return;
    const qsizetype kept = std::min<qsizetype>(std::max<qsizetype>(valueSize, 0), kIniSectionValueChars);
    Entry e;
    e.offset = static_cast<quint32>(text_.size());
    e.nameSize = static_cast<quint32>(nameSize);
    e.section = section;
    e.valueSize = static_cast<quint16>(kept);
    text_.append(folded, static_cast<size_t>(nameSize));
    text_.append(value, static_cast<size_t>(kept));
    entries_.push_back(e);
}

void IniSections::reserve(qsizetype keys, qsizetype bytes)
{
    entries_.reserve(static_cast<size_t>(keys));
    text_.reserve(static_cast<size_t>(bytes));
}

namespace {

/// The folded form of a name, in a buffer kept for the next lookup (no allocation per lookup).
const QByteArray& FoldedLookupName(const QByteArray& name, int slot)
{
    thread_local QByteArray folded[2];
    IniDocument::foldNameInto(name.constData(), name.size(), &folded[slot]);
    return folded[slot];
}

}  // namespace

int IniSections::findSection(const QByteArray& section) const
{
    const QByteArray& folded = FoldedLookupName(section, 0);
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].section < 0 && nameIs(entries_[i], folded.constData(), folded.size()))
            return static_cast<int>(i);
    return -1;
}

bool IniSections::hasSection(const QByteArray& section) const { return findSection(section) >= 0; }

QString IniSections::value(const QByteArray& section, const QByteArray& key, const QString& defaultValue) const
{
    return value(section, key, kIniSectionValueChars, defaultValue);
}

QString IniSections::value(const QByteArray& section, const QByteArray& key, int maxChars,
                           const QString& defaultValue) const
{
    const int s = findSection(section);
    if (s < 0)
        return defaultValue;
    const QByteArray& folded = FoldedLookupName(key, 1);
    for (const Entry& e : entries_) {
        if (e.section == s && nameIs(e, folded.constData(), folded.size())) {
            // Windows-1252: one byte is one character.
            const qsizetype n = std::min<qsizetype>(e.valueSize, std::max(0, maxChars));
            return FromAnsi(text_.data() + e.offset + e.nameSize, n);
        }
    }
    return defaultValue;
}

QByteArray IniSections::foldedName(const QByteArray& name)
{
    QByteArray folded;
    IniDocument::foldNameInto(name.constData(), name.size(), &folded);
    return folded;
}

void IniSections::appendFoldedValue(int section, const QByteArray& foldedKey, int maxChars, QString* out) const
{
    if (section < 0)
        return;
    for (const Entry& e : entries_) {
        if (e.section == section && nameIs(e, foldedKey.constData(), foldedKey.size())) {
            const qsizetype n = std::min<qsizetype>(e.valueSize, std::max(0, maxChars));
            AppendAnsi(text_.data() + e.offset + e.nameSize, n, out);
            return;
        }
    }
}

namespace {

IniSections ReadSections(ReadOnlyFile& file, const QList<QByteArray>& sections, const QList<QByteArray>& keys)
{
    IniSections result;
    SectionReader reader(sections, keys, &result);
    // The length seen at the open marks the end, so that a file read whole needs no read that finds
    // nothing more.
    const long long length = file.sizeWhenOpened();
    long long total = 0;
    char block[kBlock];
    for (;;) {
        const long long got = length >= 0 && total >= length ? 0 : file.read(block, total == 0 ? kFirstBlock : kBlock);
        if (got < 0)
            return result;
        if (got == 0) {
            reader.finish();
            break;
        }
        total += got;
        if (!reader.feed(block, got))
            break;
    }
    result.read = true;
    return result;
}

}  // namespace

IniSections IniReadSections(const QString& path, const QList<QByteArray>& sections, const QList<QByteArray>& keys)
{
    ReadOnlyFile file;
    if (!file.open(path))
        return {};
    return ReadSections(file, sections, keys);
}

IniSections IniReadSections(const ReadOnlyFolder& folder, const QString& name, const QList<QByteArray>& sections,
                            const QList<QByteArray>& keys)
{
    ReadOnlyFile file;
    if (!file.open(folder, name))
        return {};
    return ReadSections(file, sections, keys);
}

IniSections IniReadSectionsFromBytes(const QList<QByteArray>& pieces, const QList<QByteArray>& sections,
                                     const QList<QByteArray>& keys)
{
    IniSections result;
    SectionReader reader(sections, keys, &result);
    // Fed in the blocks a read of the file takes, so that every line meets the reader as it would.
    char block[kBlock];
    qsizetype piece = 0;
    qsizetype offset = 0;
    bool first = true;
    for (;;) {
        const qsizetype want = first ? kFirstBlock : kBlock;
        qsizetype got = 0;
        while (got < want && piece < pieces.size()) {
            const QByteArray& p = pieces.at(piece);
            const qsizetype n = std::min(want - got, p.size() - offset);
            memcpy(block + got, p.constData() + offset, static_cast<size_t>(n));
            got += n;
            offset += n;
            if (offset >= p.size()) {
                ++piece;
                offset = 0;
            }
        }
        first = false;
        if (got == 0) {
            reader.finish();
            break;
        }
        if (!reader.feed(block, got))
            break;
    }
    result.read = true;
    return result;
}

}  // namespace tormelle
