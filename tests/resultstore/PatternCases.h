#pragma once
// The search's match patterns on an engine against the list's own matcher: every pattern of the table
// against every value, hostile ones on both sides (the engines' own wildcards and escapes, quotes,
// brackets, umlauts, letters whose upper case is another's, characters of the files' Windows-1252).

#include "resultstore/ResultStoreDb.h"
#include "toolbox/modConvert.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace tormelle::test {

inline QStringList PatternCaseValues()
{
    return QString::fromUtf8(
               "|%|_|\\|'|\"|*|?|[|]|^|-|!|#|a|A|b|z|Z|abc|ABC|aXbYc|a%b|a_b|a\\%b|a\\b|x%_y|xa_y|ä|Ä|äx|ÄX|ß|SS|ss|"
               "i|I|ı|İ|ſ|s|S|µ|μ|Μ|ÿ|Ÿ|€|œ|Œ|š|Š|k|K|K|0|5|9|12|1a|O'Brien|o'brien|O''Brien|[a]|[!a]|*x*|"
               "a b|a\tb|Müller|MÜLLER|muller|Straße|STRASSE|{}|~|@|`|¤|§|×|÷|Ø|ø|þ|Þ|ð|Ð|ª|º|¹|½")
        .split(QLatin1Char('|'));
}

inline QStringList PatternCasePatterns()
{
    return QString::fromUtf8(
               "|*|?|??|*?*|%|_|\\|'|\"|''|[*]|[?]|[[]|]|[]]|[]|[]a|[!]|[!]a|[!]]|[a-c]|[!a-c]|[-a]|[a-]|[^a]|[!^]|"
               "[--/]|[!-]|[\\]|[\\-^]|[]-^]|[Z-a]|[a-zA-Z]|[0-9]|[!0-9]|#|##|#*|a*b?c|a**b*c|*%*|a%b|a_b|a\\%b|"
               "a[%]b|x%_y|O'Brien|o'BRIEN|O''Brien|ä|Ä|ä*|Ä?|[ä-ü]|[Ä-Ü]|[!ä]|ß|ss|SS|i|I|ı|İ|[i]|[h-j]|s|S|ſ|"
               "[r-t]|µ|μ|[µ]|ÿ|Ÿ|[ÿ]|€|[€]|Œ*|k|K|K|[k]|M[ü]ller|m?ller|*LLER|STRA?E|stra[ß]e|[!a-z]*|*[*]*|"
               "*[?]|[[]*|*]|*^*|*-*|{}|~|[~]|[@-`]|[`-~]|[¤-×]|[!¤-×]|[ª-º]|a b|a?b|*\t*|[ -~]*")
        .split(QLatin1Char('|'));
}

/// Every pattern of the table against every value: the engine keeps a value exactly where the
/// list's matcher matches it.
inline void ExpectPatternsKeptAsTheList(ResultStoreDb& db)
{
    int compared = 0;
    for (const QString& pattern : PatternCasePatterns()) {
        const LikePattern list(pattern);
        for (const QString& value : PatternCaseValues()) {
            bool keeps = false;
            ASSERT_TRUE(db.patternKeeps(value, pattern, &keeps)) << pattern.toStdString() << " " << db.faultText().toStdString();
            EXPECT_EQ(keeps, list.matches(value)) << "pattern '" << pattern.toStdString() << "', value '" << value.toStdString() << "'";
            ++compared;
        }
    }
    EXPECT_GT(compared, 9000);
}

}  // namespace tormelle::test
