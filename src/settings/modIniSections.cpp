#include "settings/modIniSections.h"

#include "platform/PlatformFiles.h"
#include "settings/modIniEngine.h"
#include "toolbox/modCodec.h"

#include <algorithm>
#include <cstring>

namespace tormelle {

namespace {

constexpr qsizetype kLineKeep = 64 * 1024;  ///< bytes of a line kept before "=" is seen
constexpr qsizetype kBlankRun = 256;        ///< blanks of one run kept; the rest of a longer run is dropped
constexpr qsizetype kAfterEquals = 2048;    ///< bytes kept after the first "=" of a long line
constexpr qsizetype kBlock = 4096;          ///< bytes read at a time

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
        , keys_(FoldedNames(keys, 1))
    {
        for (const QByteArray& s : FoldedNames(sections, 0))
            wanted_.push_back({s, false});
        line_.reserve(256);
    }

    /// Feeds bytes; false once every named section has ended (nothing more is needed).
    bool feed(const char* data, qsizetype size)
    {
        qsizetype bytewiseUntil = 0;
        for (qsizetype i = 0; i < size; ++i) {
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
                if (endLine())
                    return false;
                continue;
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
        return true;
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
    struct Wanted {
        QByteArray folded;
        bool seen = false;
    };

    /// Handles the line just ended; true when every named section has ended.
    bool endLine()
    {
        if (lastCr_ && line_.endsWith('\r'))
            line_.chop(1);
        const bool done = handleLine();
        line_.resize(0);  // keeps the buffer for the next line (clear() would give it back)
        blankRun_ = 0;
        eq_ = -1;
        overflow_ = overflowNonBlank_ = overflowClose_ = lastCr_ = false;
        return done;
    }

    bool handleLine()
    {
        if (line_.isEmpty() && !overflow_)
            return false;
        QByteArray name;
        bool header = IniDocument::parseHeader(line_, &name);
        if (!header && overflow_ && overflowClose_) {
            // A head whose "]" lies beyond the kept part: its name is too long to be one of ours.
            qsizetype b = 0;
            while (b < line_.size() && (line_.at(b) == ' ' || line_.at(b) == '\t'))
                ++b;
            if (b < line_.size() && line_.at(b) == '[') {
                header = true;
                name.clear();
                name.append('\0');
            }
        }
        if (header)
            return sectionHead(name);
        if (!current_)
            return false;
        qsizetype nb = 0, ne = 0, vb = 0, ve = 0;
        if (eq_ < 0 || !IniDocument::keyBounds(line_, &nb, &ne, &vb, &ve))
            return false;
        if (overflowNonBlank_)
            ve = line_.size();  // the value goes on beyond the kept part: nothing to trim at its end
        IniDocument::foldNameInto(line_.constData() + nb, ne - nb, &folded_);
        // An asked key is stored as the shared text of its folded name (no copy per file).
        const QByteArray* keyName = &folded_;
        if (!keys_.empty()) {
            const auto it = std::find(keys_.begin(), keys_.end(), folded_);
            if (it == keys_.end())
                return false;
            keyName = &*it;
        }
        for (const auto& kv : *current_)
            if (kv.first == folded_)
                return false;  // the first key of a name counts
        if (current_->empty() && !keys_.empty())
            current_->reserve(keys_.size());
        current_->emplace_back(keyName == &folded_ ? QByteArray(folded_.constData(), folded_.size()) : *keyName,
                               line_.mid(vb, std::min<qsizetype>(ve - vb, kIniSectionValueChars)));
        return false;
    }

    bool sectionHead(const QByteArray& name)
    {
        if (current_) {
            current_ = nullptr;
            ++ended_;
            if (ended_ == static_cast<int>(wanted_.size()))
                return true;
        }
        const QByteArray folded = IniDocument::foldName(name);
        for (Wanted& w : wanted_) {
            if (w.folded == folded && !w.seen) {
                w.seen = true;
                current_ = out_->sectionKeys(folded);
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
    std::vector<Wanted> wanted_;
    const std::vector<QByteArray>& keys_;
    std::vector<std::pair<QByteArray, QByteArray>>* current_ = nullptr;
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

std::vector<std::pair<QByteArray, QByteArray>>* IniSections::sectionKeys(const QByteArray& foldedSection)
{
    for (auto& s : sections_)
        if (s.first == foldedSection)
            return &s.second;
    sections_.emplace_back(foldedSection, std::vector<std::pair<QByteArray, QByteArray>>{});
    return &sections_.back().second;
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

const std::vector<std::pair<QByteArray, QByteArray>>* IniSections::findSection(const QByteArray& section) const
{
    const QByteArray& folded = FoldedLookupName(section, 0);
    for (const auto& s : sections_)
        if (s.first == folded)
            return &s.second;
    return nullptr;
}

bool IniSections::hasSection(const QByteArray& section) const { return findSection(section) != nullptr; }

QString IniSections::value(const QByteArray& section, const QByteArray& key, const QString& defaultValue) const
{
    return value(section, key, kIniSectionValueChars, defaultValue);
}

QString IniSections::value(const QByteArray& section, const QByteArray& key, int maxChars,
                           const QString& defaultValue) const
{
    const auto* keys = findSection(section);
    if (!keys)
        return defaultValue;
    const QByteArray& folded = FoldedLookupName(key, 1);
    for (const auto& kv : *keys) {
        if (kv.first == folded) {
            // Windows-1252: one byte is one character.
            const qsizetype n = std::min<qsizetype>(kv.second.size(), std::max(0, maxChars));
            return FromAnsi(kv.second.constData(), n);
        }
    }
    return defaultValue;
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
        const long long got = length >= 0 && total >= length ? 0 : file.read(block, kBlock);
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

}  // namespace tormelle
