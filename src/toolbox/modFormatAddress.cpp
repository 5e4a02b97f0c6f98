#include "toolbox/modFormatAddress.h"

#include "toolbox/modConvert.h"
#include "toolbox/modFormatFields.h"

namespace tormelle {

namespace {

int HexDigit(QChar c)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - u'0';
    const QChar u = c.toUpper();
    if (u >= QLatin1Char('A') && u <= QLatin1Char('F'))
        return u.unicode() - u'A' + 10;
    return -1;
}

// Reads hexadecimal digits up to the first character that is none; no digit gives 0.
int ReadHex(const QString& text)
{
    int value = 0;
    for (QChar c : text) {
        const int d = HexDigit(c);
        if (d < 0)
            break;
        value = value * 16 + d;
    }
    return value;
}

// A part written with at least three digits ("1" gives "001", "-5" gives "-005"); an empty part stays
// empty, a text that is no whole number stays as it is.
QString ThreeDigits(const QString& part)
{
    if (part.isEmpty())
        return part;
    bool ok = false;
    const qint64 value = part.toLongLong(&ok);
    return ok ? FormatZeroPadded(value, 3) : part;
}

// Step 1 of the dotted forms: fields 1 to 4, numeric characters only, each with three digits.
QString ThreeDigitParts(const QString& dottedText, const QString& joint)
{
    QString result;
    for (uint8_t i = 1; i <= 4; ++i) {
        if (i > 1)
            result += joint;
        result += ThreeDigits(fkt_FormatExtractSpecParameter(dottedText, i, true, QStringLiteral(".")));
    }
    return result;
}

// Step 2: the twelve digits read right-aligned in groups of three.
void ReadParts(const QString& dottedText, qint64 parts[4])
{
    const QString digits = ThreeDigitParts(dottedText, QString());
    const int starts[4] = {12, 9, 6, 3};
    for (int i = 0; i < 4; ++i)
        parts[i] = CLng(fkt_FormatGetCharsFromRight(digits, starts[i], 3));
}

}  // namespace

QString fkt_FormatGetCharsFromRight(const QString& text, int start, int count)
{
    QString result;
    const qsizetype first = text.size() - start;  // 0-based index of the first character taken
    for (int i = 0; i < count; ++i) {
        const qsizetype at = first + i;
        if (at < 0)
            result.append(QLatin1Char('0'));
        else if (at < text.size())
            result.append(text.at(at));
    }
    return result;
}

QString fkt_FormatHexToIpAddress(const QString& hexText, bool withDots)
{
    const int starts[4] = {8, 6, 4, 2};
    QString result;
    for (int i = 0; i < 4; ++i) {
        result += FormatZeroPadded(ReadHex(fkt_FormatGetCharsFromRight(hexText, starts[i], 2)), 3);
        if (withDots && i < 3)
            result += QLatin1Char('.');
    }
    return result;
}

QString fkt_FormatHexByte(qint64 number)
{
    const QString hex = number < 0 ? QString::number(static_cast<quint32>(number), 16)
                                   : QString::number(number, 16);
    const QString upper = hex.toUpper();
    return upper.size() < 2 ? QLatin1Char('0') + upper : upper;
}

QString fkt_FormatIpAddressToHex(const QString& dottedText)
{
    qint64 parts[4];
    ReadParts(dottedText, parts);
    QString result;
    for (qint64 part : parts)
        result += fkt_FormatHexByte(part);
    return result;
}

qint64 fkt_FormatIpAddressToNumber(const QString& dottedText)
{
    qint64 parts[4];
    ReadParts(dottedText, parts);
    return parts[0] * 16777216 + parts[1] * 65536 + parts[2] * 256 + parts[3];
}

QString fkt_FormatIpAddressFixedWidth(const QString& dottedText)
{
    return ThreeDigitParts(dottedText, QStringLiteral("."));
}

}  // namespace tormelle
