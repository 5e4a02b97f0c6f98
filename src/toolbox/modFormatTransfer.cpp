#include "toolbox/modFormatTransfer.h"

#include "toolbox/modFormatFields.h"
#include "toolbox/modFormatNumber.h"

namespace tormelle {

namespace {
bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
}  // namespace

QString fkt_FormatConvTransferDigit(const QString& character)
{
    if (character.size() != 1 || !IsDigit(character.at(0)))
        return QStringLiteral("0");
    return QString(QChar(u'9' - (character.at(0).unicode() - u'0')));
}

QString fkt_FormatConvTransferValue(const QString& text)
{
    // Digit complement, then blanks and minus signs are dropped.
    QString complement;
    complement.reserve(text.size());
    for (QChar c : text) {
        if (IsDigit(c))
            complement.append(QChar(u'9' - (c.unicode() - u'0')));  // fkt_FormatConvTransferDigit's 9 - d
        else if (c != QLatin1Char('-') && c != QLatin1Char(' '))
            complement.append(c);
    }

    // The first character that is no digit is the decimal mark; all its occurrences collapse into one
    // at its index.
    qsizetype markIndex = 0;  // 1-based, 0: none
    QChar mark;
    for (qsizetype i = 0; i < complement.size(); ++i) {
        if (!IsDigit(complement.at(i))) {
            markIndex = i + 1;
            mark = complement.at(i);
            break;
        }
    }
    QString rest = complement;
    if (markIndex > 0)
        rest.remove(mark);

    QString result;
    result.reserve(rest.size() + 2);
    const qsizetype n = rest.size();
    for (qsizetype j = 1; j <= n; ++j) {
        if (j == markIndex)
            result.append(mark);
        result.append(rest.at(n - j));
    }

    // The sign travels inverted at the end: "-" for a value of 0 or more (negative zero included).
    // A zero with a trailing "-" is the encoded form of a positive value made of nines (9 is "0-",
    // 99.9 is "00.0-"), so it decodes without a sign.
    QString numeric = fkt_FormatFilterOnlyNumericValue(text);
    const bool encodedMark = numeric.endsWith(QLatin1Char('-'));
    numeric.replace(QLatin1Char('.'), LocaleDecimalSep());
    const double value = LocaleTextToDouble(numeric);
    if (value > 0.0 || (value == 0.0 && !encodedMark))
        result.append(QLatin1Char('-'));
    return result;
}

}  // namespace tormelle
