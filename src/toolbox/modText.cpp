#include "toolbox/modText.h"

#include "toolbox/modErrorTrap.h"

#include <QFile>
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

QString Unescape(QStringView raw)
{
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        QChar c = raw.at(i);
        if (c == QLatin1Char('\\') && i + 1 < raw.size()) {
            QChar next = raw.at(++i);
            switch (next.unicode()) {
            case 'n': out.append(QLatin1Char('\n')); break;
            case 'r': out.append(QLatin1Char('\r')); break;
            case 't': out.append(QLatin1Char('\t')); break;
            case '\\': out.append(QLatin1Char('\\')); break;
            default: out.append(c).append(next); break;
            }
        } else {
            out.append(c);
        }
    }
    return out;
}

}  // namespace

bool TextTable::parse(const QByteArray& utf8, int* badLine)
{
    const QString all = QString::fromUtf8(utf8);
    int lineNo = 0;
    for (QStringView line : QStringView(all).split(QLatin1Char('\n'))) {
        ++lineNo;
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        bool ok = false;
        const int number = tab > 0 ? line.left(tab).toInt(&ok) : 0;
        if (!ok) {
            if (badLine)
                *badLine = lineNo;
            return false;
        }
        m_texts.insert(number, Unescape(line.mid(tab + 1)));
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

bool IsTextInAnyLanguage(const QString& text, int32_t number)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    for (int offset : {kTextOffsetGerman, kTextOffsetEnglish, kTextOffsetFrench, kTextOffsetItalian}) {
        const QString entry = textTable().entry(int64_t{number} + offset).trimmed();
        if (!entry.isEmpty() && entry == trimmed)
            return true;
    }
    return false;
}

QString InPresentLanguage(const QString& text, int32_t number)
{
    return IsTextInAnyLanguage(text, number) ? fkt_SystemGetText(number) : text;
}

QString PrintedDescription(const QString& text)
{
    return IsTextInAnyLanguage(text, kTextEnterDescription) ? QString() : text;
}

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
