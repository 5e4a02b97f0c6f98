/*
 * Looks up the program's numbered texts and fills in their placeholders. A table keeps its source
 * bytes as read, with a sorted index saying where each number's text lies, so escapes are resolved
 * only when a text is asked for. Texts given one by one lie over that index. A language is an
 * offset added to the number, and a lookup falls back from the present language to English and
 * then to German. Each change to a table raises a shared counter, which tells holders of fetched
 * texts to fetch again.
 */
#include "toolbox/modText.h"

#include "toolbox/modErrorTrap.h"

#include <QFile>
#include <QResource>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>

namespace tormelle {

namespace {

/// The text of a line's value: the escapes \\n \\r \\t \\\\ resolved, any other backslash kept with
/// the character after it. UTF-8 bytes; an escape's backslash and letter are single bytes there.
QString UnescapeUtf8(const char* raw, qsizetype size)
{
    // Without a backslash the bytes are decoded straight away and the second buffer is spared.
    const char* backslash = static_cast<const char*>(memchr(raw, '\\', static_cast<size_t>(size)));
    if (!backslash)
        return QString::fromUtf8(raw, size);
    QByteArray out;
    out.reserve(size);
    out.append(raw, backslash - raw);
    // Copying goes on from the first backslash. One that is the very last byte has no letter after
    // it and is kept as it is.
    for (qsizetype i = backslash - raw; i < size; ++i) {
        const char c = raw[i];
        if (c == '\\' && i + 1 < size) {
            const char next = raw[++i];
            switch (next) {
            case 'n': out.append('\n'); break;
            case 'r': out.append('\r'); break;
            case 't': out.append('\t'); break;
            case '\\': out.append('\\'); break;
            default: out.append(c).append(next); break;
            }
        } else {
            out.append(c);
        }
    }
    return QString::fromUtf8(out);
}

/// The line's number (the text before its tab); plain digits are read here, anything else as the
/// number conversion of texts reads it.
bool LineNumber(const char* raw, qsizetype size, int* number)
{
    // At most nine characters are read here, so the value cannot exceed 999999999 and int cannot
    // overflow. A lone "-" leaves digits false and fails in the conversion below.
    if (size > 0 && size <= 9) {
        qsizetype i = raw[0] == '-' ? 1 : 0;
        int value = 0;
        bool digits = i < size;
        for (; i < size && digits; ++i) {
            if (raw[i] < '0' || raw[i] > '9')
                digits = false;
            else
                value = value * 10 + (raw[i] - '0');
        }
        if (digits) {
            *number = raw[0] == '-' ? -value : value;
            return true;
        }
    }
    bool ok = false;
    *number = QString::fromUtf8(raw, size).toInt(&ok);
    return ok;
}

}  // namespace

namespace {

// One counter for every TextTable, so a change to any of them makes each KeptText fetch again.
std::atomic<int>& tableGeneration()
{
    static std::atomic<int> generation{0};
    return generation;
}

}  // namespace

// Relaxed order is enough for a number that is only compared for change; it does not order access
// to the table itself.
int TextTableGeneration() { return tableGeneration().load(std::memory_order_relaxed); }

const QString& KeptText::text()
{
    // Read before the text is fetched: if that fetch is what first loads the table, parse raises
    // the counter meanwhile, the older value is kept here, and the next call fetches once more.
    const int generation = TextTableGeneration();
    if (generation != m_generation || intTextOffset() != m_offset) {
        m_text = fkt_SystemGetText(m_number);
        m_generation = generation;
        m_offset = intTextOffset();
    }
    return m_text;
}

const TextTable::Line* TextTable::findLine(int number) const
{
    // The binary search relies on m_lines being ascending with each number once, which parse
    // establishes.
    const auto it = std::lower_bound(m_lines.cbegin(), m_lines.cend(), number,
                                     [](const Line& l, int n) { return l.number < n; });
    return it != m_lines.cend() && it->number == number ? &*it : nullptr;
}

QString TextTable::entry(int64_t number) const
{
    // The number is 64 bits wide so that callers can add a language offset without overflow; a sum
    // outside int has no text.
    if (number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max())
        return {};
    // A text from set hides the line of the same number, even when it is empty, and is returned as
    // given, with no escapes resolved.
    const auto given = m_set.constFind(static_cast<int>(number));
    if (given != m_set.cend())
        return *given;
    const Line* line = findLine(static_cast<int>(number));
    return line ? UnescapeUtf8(m_sources[static_cast<size_t>(line->source)].constData() + line->offset, line->length)
                : QString();
}

bool TextTable::contains(int64_t number) const
{
    if (number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max())
        return false;
    return m_set.contains(static_cast<int>(number)) || findLine(static_cast<int>(number)) != nullptr;
}

int TextTable::size() const
{
    qsizetype n = static_cast<qsizetype>(m_lines.size());
    for (auto it = m_set.cbegin(); it != m_set.cend(); ++it)
        if (!findLine(it.key()))
            ++n;
    return static_cast<int>(n);
}

void TextTable::set(int number, const QString& text)
{
    m_set.insert(number, text);
    m_allValid = false;
    tableGeneration().fetch_add(1, std::memory_order_relaxed);
}

const QHash<int, QString>& TextTable::all() const
{
    // The hash is built on demand and kept until set or parse clears the flag; the call after that
    // refills the same object, so a reference held from earlier sees its content change.
    if (!m_allValid) {
        m_all.clear();
        m_all.reserve(static_cast<qsizetype>(m_lines.size()) + m_set.size());
        for (const Line& l : m_lines)
            m_all.insert(l.number, UnescapeUtf8(m_sources[static_cast<size_t>(l.source)].constData() + l.offset, l.length));
        // Inserted after the lines so that a set text replaces the line's text, the same
        // precedence as in entry.
        for (auto it = m_set.cbegin(); it != m_set.cend(); ++it)
            m_all.insert(it.key(), it.value());
        m_allValid = true;
    }
    return m_all;
}


bool TextTable::parse(const QByteArray& utf8, int* badLine)
{
    // Byte by byte on the UTF-8 text: line ends, comments, tabs and escapes are single bytes there.
    // The text stays where it is; the index keeps each line's number and where its text lies.
    tableGeneration().fetch_add(1, std::memory_order_relaxed);
    const char* data = utf8.constData();
    const qsizetype size = utf8.size();
    const int source = static_cast<int>(m_sources.size());
    std::vector<Line> lines;
    // Room for lines of about the length of a table's lines, without a count of its line ends first.
    lines.reserve(static_cast<size_t>(size / 16) + 1);
    int lineNo = 0;
    qsizetype start = 0;
    bool good = true;
    // A text ending in a line break gets one more round with start equal to size; it sees an empty
    // line, and start then passes size and ends the loop.
    while (start <= size) {
        // A line of plain digits and a tab (every line of the shipped table) has its number read on the
        // way to the tab, and only its end is looked for.
        qsizetype digitsEnd = start;
        int value = 0;
        // Stops after nine digits to keep value within int. With a tenth digit the next byte is no
        // tab, so the line takes the general way below.
        while (digitsEnd < size && digitsEnd - start < 9 && data[digitsEnd] >= '0' && data[digitsEnd] <= '9')
            value = value * 10 + (data[digitsEnd++] - '0');
        if (digitsEnd > start && digitsEnd < size && data[digitsEnd] == '\t') {
            const qsizetype text = digitsEnd + 1;
            const char* nl = static_cast<const char*>(memchr(data + text, '\n', static_cast<size_t>(size - text)));
            const qsizetype end = nl ? nl - data : size;
            qsizetype lineEnd = end;
            if (lineEnd > text && data[lineEnd - 1] == '\r')
                --lineEnd;
            ++lineNo;
            // For "12", a tab, "Ab" and CR LF at the start of the text, this stores number 12,
            // offset 3 and length 2.
            lines.push_back({value, source, text, lineEnd - text});
            start = end + 1;
            continue;
        }
        const char* nl = static_cast<const char*>(memchr(data + start, '\n', static_cast<size_t>(size - start)));
        const qsizetype end = nl ? nl - data : size;
        ++lineNo;
        qsizetype lineEnd = end;
        // The bound keeps an empty first line from reading the byte before the text.
        if (lineEnd > start && data[lineEnd - 1] == '\r')
            --lineEnd;
        const char* line = data + start;
        const qsizetype length = lineEnd - start;
        // Moved on before the line is judged, because the continue for empty lines and comments
        // would otherwise find the same line again.
        start = end + 1;
        // Only a "#" in the first column makes a comment. A line of blanks alone is not skipped:
        // it has no tab and ends the parse as a bad line.
        if (length == 0 || line[0] == '#')
            continue;
        const char* tab = static_cast<const char*>(memchr(line, '\t', static_cast<size_t>(length)));
        int number = 0;
        if (!tab || tab == line || !LineNumber(line, tab - line, &number)) {
            if (badLine)
                *badLine = lineNo;
            good = false;
            break;
        }
        // Only the first tab separates; later ones belong to the text.
        lines.push_back({number, source, tab + 1 - data, length - (tab + 1 - line)});
    }
    // The lines before a bad one count, as they did when each was taken at once.
    if (lines.empty())
        return good;
    // Lands at the index the new lines already carry as their source. The copy shares the bytes,
    // and sources are only ever appended, so older indexes stay right.
    m_sources.push_back(utf8);
    // Entry asks m_set first, so older set texts of these numbers must go for the new lines to be
    // seen.
    if (!m_set.isEmpty())
        for (const Line& l : lines)
            m_set.remove(l.number);
    m_allValid = false;
    // The first table, in the order of its numbers and each number once (as the shipped table is), is
    // the index as it stands.
    const auto outOfOrder = [](const Line& x, const Line& y) { return x.number >= y.number; };
    // The comparison with >= also reports equal neighbours: 1, 2, 2 goes through the merge below,
    // 1, 2, 5 does not.
    if (m_lines.empty() && std::adjacent_find(lines.cbegin(), lines.cend(), outOfOrder) == lines.cend()) {
        m_lines = std::move(lines);
        return good;
    }
    // Old lines first, then the new in file order: of equal numbers the last one stays.
    std::vector<Line> merged = std::move(m_lines);
    merged.insert(merged.end(), lines.cbegin(), lines.cend());
    // The sort must be stable, since file order decides between equal numbers: an old 5 and a new
    // 5 stay in that order, and the loop below keeps the new one.
    std::stable_sort(merged.begin(), merged.end(), [](const Line& x, const Line& y) { return x.number < y.number; });
    m_lines.clear();
    m_lines.reserve(merged.size());
    for (size_t i = 0; i < merged.size(); ++i)
        if (i + 1 == merged.size() || merged[i + 1].number != merged[i].number)
            m_lines.push_back(merged[i]);
    return good;
}

TextTable& textTable()
{
    static TextTable table = [] {
        TextTable t;
        // Stored without compression: the table's bytes are read where the program holds them.
        const QResource resource(QStringLiteral(":/System/Texts.tsv"));
        // Only uncompressed data can be indexed in place. fromRawData copies nothing, so the
        // resource must stay in memory as long as the table; otherwise the file is read into a
        // buffer the table owns.
        if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression && resource.data()) {
            t.parse(QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()),
                                            static_cast<qsizetype>(resource.size())));
        } else {
            QFile file(QStringLiteral(":/System/Texts.tsv"));
            if (file.open(QIODevice::ReadOnly))
                t.parse(file.readAll());
        }
        return t;
    }();
    return table;
}

// Handed out by reference: assigning to it switches the language, and KeptText notices by
// comparing the offset.
int16_t& intTextOffset()
{
    static int16_t offset = kTextOffsetGerman;
    return offset;
}

int16_t TextOffsetForLanguage(int languageIndex)
{
    switch (languageIndex) {
    case 0: return kTextOffsetGerman;
    case 1: return kTextOffsetEnglish;
    case 2: return kTextOffsetFrench;
    case 3: return kTextOffsetItalian;
    default: return kTextOffsetEnglish;
    }
}

// Added in 64 bits, so that a number near the int32 limit gives an empty text and not a wrapped
// one.
QString fkt_GetTextLang(int32_t number) { return textTable().entry(int64_t{intTextOffset()} + number); }
QString fkt_GetTextGerman(int32_t number) { return textTable().entry(number); }
QString fkt_GetTextEnglish(int32_t number) { return textTable().entry(int64_t{number} + kTextOffsetEnglish); }

bool IsTextInAnyLanguage(const QString& text, int32_t number)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    for (int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        const QString entry = textTable().entry(int64_t{number} + offset).trimmed();
        // An offset without an entry gives an empty text, which must not count as a match. Case
        // matters, outer blanks do not.
        if (!entry.isEmpty() && entry == trimmed)
            return true;
    }
    return false;
}

QString InPresentLanguage(const QString& text, int32_t number)
{
    // Text that is not the table's own, such as something typed in, comes back unchanged, blanks
    // included.
    return IsTextInAnyLanguage(text, number) ? fkt_SystemGetText(number) : text;
}

QString PrintedDescription(const QString& text)
{
    return IsTextInAnyLanguage(text, kTextEnterDescription) ? QString() : text;
}

QString fkt_SystemGetText(int32_t number)
{
    // An empty entry counts as missing, so a gap in one language shows the English text, then the
    // German one, and is empty only when all three are.
    QString text = fkt_GetTextLang(number);
    if (!text.isEmpty())
        return text;
    text = fkt_GetTextEnglish(number);
    if (!text.isEmpty())
        return text;
    return fkt_GetTextGerman(number);
}

QString fkt_FormatInsertParam(QString& text, const QString& a1, const QString& a2, const QString& a3,
                              const QString& a4, const QString& a5, const QString& a6, const QString& a7,
                              const QString& a8, const QString& a9, const QString& a10, const QString& a11)
{
    return TrapErrors("fkt_FormatInsertParam", QString(), [&] {
        static const QString placeholder = QStringLiteral("%%");
        const QString* args[] = {&a1, &a2, &a3, &a4, &a5, &a6, &a7, &a8, &a9, &a10, &a11};
        for (int i = 0; i < 11; ++i) {
            // The first argument is inserted even when empty; a later empty one ends the list, and
            // arguments after it are not used. "%% of %%" with "3" and "10" becomes "3 of 10".
            if (i > 0 && args[i]->isEmpty())
                break;
            const qsizetype pos = text.indexOf(placeholder);
            if (pos < 0)
                break;
            text.replace(pos, placeholder.size(), *args[i]);
        }
        return text;
    });
}

QString FormatInsertParam(const QString& text, const QString& a1, const QString& a2, const QString& a3,
                          const QString& a4, const QString& a5, const QString& a6, const QString& a7,
                          const QString& a8, const QString& a9, const QString& a10, const QString& a11)
{
    // The function below writes into the string it is given, so the caller's text is copied first.
    QString copy = text;
    return fkt_FormatInsertParam(copy, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11);
}

QString TextWith(int32_t number, const QString& a1, const QString& a2, const QString& a3, const QString& a4,
                 const QString& a5, const QString& a6)
{
    return FormatInsertParam(fkt_SystemGetText(number), a1, a2, a3, a4, a5, a6);
}

}  // namespace tormelle
