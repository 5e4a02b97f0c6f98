/*
 * Replaces fixed keywords by texts in the user's language. Two tables pair keywords with text
 * numbers, Find looks a keyword up, and fkt_SystemGetText supplies the text at each call. The
 * tables are separate because the same word can carry a different text in each: "AUS" is 7314
 * among the result words and 7508 among the parameter words. Both table lookups hand an unknown
 * word back unchanged.
 */
#include "toolbox/modFormatKeywords.h"

#include "toolbox/modErrorTrap.h"
#include "toolbox/modText.h"

namespace tormelle {

namespace {

struct KeywordText {
    const char* keyword;
    int textNumber;
};

// First matching row wins.
constexpr KeywordText kResultWords[] = {
    {"NV", 6514},     {"DURCH", 7313}, {"AUS", 7314},  {"EIN", 7361},  {"LINKS", 7315},
    {"RECHTS", 7316}, {"OBEN", 7317},  {"UNTEN", 7318}, {"EGAL", 7319}, {"IO", 7320},
    {"IOW", 7346},    {"NIO", 7321},   {"NIT", 7321},  {"BLOCK", 7326}, {"ONLINE", 7327},
};

// Several spellings may share one text, as "TRIGGER", "TRIG" and "TRI" do with 7518. Words whose
// text is put together from parts are handled in fkt_FileTransExpression and have no row here.
constexpr KeywordText kParameterWords[] = {
    {"DEUTSCH", 7510},    {"ENGLISCH", 7511}, {"FRANZOESISCH", 2553}, {"SPANISCH", 2559},
    {"ITALIENISCH", 2558}, {"TEXT", 7512},    {"SMILEY", 7513},       {"PROZ", 7514},
    {"ABS", 7515},        {"AUS", 7508},      {"0", 7508},            {"EIN", 7509},
    {"1", 7509},          {"UNTEN", 7516},    {"OBEN", 7517},         {"TRIGGER", 7518},
    {"TRIG", 7518},       {"TRI", 7518},      {"END", 7519},          {"XMAX", 7520},
    {"YMAX", 7521},       {"EXTERN", 7522},   {"FENSTER", 7524},      {"HUELLKURVE", 7525},
    {"DURCH", 7526},      {"BLOCK", 7527},    {"BLF", 7527},          {"ONLINE", 7528},
    {"LINKS", 7529},      {"RECHTS", 7530},   {"EGAL", 7533},         {"Y=F(X)", 7534},
    {"Y=F(XT)", 7535},    {"Y=F(T)", 7536},   {"PRO", 7553},
};

// The same numbers stand in the rows for "0" and "1" above; change both places together, or the
// two functions show different words for one value.
constexpr int kTextOff = 7508;
constexpr int kTextOn = 7509;
constexpr int kTextInternal = 7523;     // "Intern", followed by "-X" or "-Y"
constexpr int kTextMeasureMenu = 7501;  // "Messmenü", followed by a blank and the menu number

// The comparison is exact, so "io" does not find "IO". The returned pointer leads into a constant
// table and stays valid; it is null when no row matches.
template <std::size_t N>
const KeywordText* Find(const KeywordText (&table)[N], const QString& keyword)
{
    for (const KeywordText& row : table)
        if (keyword == QLatin1String(row.keyword))
            return &row;
    return nullptr;
}

}  // namespace

QString fkt_FormatConvertExpressionToEnglish(const QString& keyword)
{
    return TrapErrors("fkt_FormatConvertExpressionToEnglish", QString(), [&] {
        const KeywordText* row = Find(kResultWords, keyword);
        return row ? fkt_SystemGetText(row->textNumber) : keyword;
    });
}

QString fkt_FileTransExpression(const QString& keyword)
{
    return TrapErrors("fkt_FileTransExpression", QString(), [&] {
        // Must come before the lookup, which would hand the empty text back as it is.
        if (keyword.isEmpty())
            return QStringLiteral("-");
        // Not translated: the same words in every language.
        if (keyword == QLatin1String("NV"))
            return QStringLiteral("nicht vorhanden");
        if (keyword == QLatin1String("INTERNX"))
            return fkt_SystemGetText(kTextInternal) + QStringLiteral("-X");
        if (keyword == QLatin1String("INTERNY"))
            return fkt_SystemGetText(kTextInternal) + QStringLiteral("-Y");
        // The length is tested first so that at(1) exists. "M3" gives text 7501, a blank and "3";
        // "M9" and "M12" fail the test, find no row and come back unchanged.
        if (keyword.size() == 2 && keyword.at(0) == QLatin1Char('M') && keyword.at(1) >= QLatin1Char('1')
            && keyword.at(1) <= QLatin1Char('8'))
            return fkt_SystemGetText(kTextMeasureMenu) + QLatin1Char(' ') + keyword.at(1);
        const KeywordText* row = Find(kParameterWords, keyword);
        return row ? fkt_SystemGetText(row->textNumber) : keyword;
    });
}

QString fkt_FileTransExpressionOnOff(const QString& value)
{
    return TrapErrors("fkt_FileTransExpressionOnOff", QString(), [&] {
        if (value == QLatin1String("0"))
            return fkt_SystemGetText(kTextOff);
        if (value == QLatin1String("1"))
            return fkt_SystemGetText(kTextOn);
        // Unknown values are not passed through here: even "EIN", which the parameter table knows,
        // gives the empty text.
        return QString();
    });
}

}  // namespace tormelle
