#include "toolbox/modText.h"

#include "toolbox/modErrorTrap.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <limits>

namespace tormelle {

QString TextTable::entry(int64_t number) const
{
    if (number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max())
        return {};
    return m_texts.value(static_cast<int>(number));
}

bool TextTable::contains(int64_t number) const
{
    if (number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max())
        return false;
    return m_texts.contains(static_cast<int>(number));
}

namespace {

/// The text of a line's value: the escapes \\n \\r \\t \\\\ resolved, any other backslash kept with
/// the character after it. UTF-8 bytes; an escape's backslash and letter are single bytes there.
QString UnescapeUtf8(const char* raw, qsizetype size)
{
    const char* backslash = static_cast<const char*>(memchr(raw, '\\', static_cast<size_t>(size)));
    if (!backslash)
        return QString::fromUtf8(raw, size);
    QByteArray out;
    out.reserve(size);
    out.append(raw, backslash - raw);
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

bool TextTable::parse(const QByteArray& utf8, int* badLine)
{
    // Byte by byte on the UTF-8 text: line ends, comments, tabs and escapes are single bytes there.
    const char* data = utf8.constData();
    const qsizetype size = utf8.size();
    m_texts.reserve(m_texts.size() + static_cast<qsizetype>(std::count(utf8.cbegin(), utf8.cend(), '\n')) + 1);
    int lineNo = 0;
    qsizetype start = 0;
    while (start <= size) {
        const char* nl = static_cast<const char*>(memchr(data + start, '\n', static_cast<size_t>(size - start)));
        const qsizetype end = nl ? nl - data : size;
        ++lineNo;
        qsizetype lineEnd = end;
        if (lineEnd > start && data[lineEnd - 1] == '\r')
            --lineEnd;
        const char* line = data + start;
        const qsizetype length = lineEnd - start;
        start = end + 1;
        if (length == 0 || line[0] == '#')
            continue;
        const char* tab = static_cast<const char*>(memchr(line, '\t', static_cast<size_t>(length)));
        int number = 0;
        if (!tab || tab == line || !LineNumber(line, tab - line, &number)) {
            if (badLine)
                *badLine = lineNo;
            return false;
        }
        m_texts.insert(number, UnescapeUtf8(tab + 1, length - (tab + 1 - line)));
    }
    return true;
}

TextTable& textTable()
{
    static TextTable table = [] {
        TextTable t;
        QFile file(QStringLiteral(":/System/Texts.tsv"));
        if (file.open(QIODevice::ReadOnly))
            t.parse(file.readAll());
        return t;
    }();
    return table;
}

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

QString fkt_GetTextLang(int32_t number) { return textTable().entry(int64_t{intTextOffset()} + number); }
QString fkt_GetTextGerman(int32_t number) { return textTable().entry(number); }
QString fkt_GetTextEnglish(int32_t number) { return textTable().entry(int64_t{number} + kTextOffsetEnglish); }

QString fkt_SystemGetText(int32_t number)
{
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
    QString copy = text;
    return fkt_FormatInsertParam(copy, a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11);
}

QString TextWith(int32_t number, const QString& a1, const QString& a2, const QString& a3, const QString& a4,
                 const QString& a5, const QString& a6)
{
    return FormatInsertParam(fkt_SystemGetText(number), a1, a2, a3, a4, a5, a6);
}

}  // namespace tormelle
