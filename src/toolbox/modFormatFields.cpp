/*
 * Cuts comma-separated texts into fields and hands the fields out as text, bytes, singles or whole
 * numbers. The fixed splitters cut the whole text with SplitFields first and then fill their
 * outputs, while the extractors scan for themselves and stop at the field they want. The way to a
 * single leads through SplitToSingles and AnswerFieldToSingle, which tests the shape of a field
 * before it is converted. Nothing is kept between calls; outputs that no field reaches stay as the
 * caller set them.
 */
#include "toolbox/modFormatFields.h"

#include "toolbox/modCodec.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormatNumber.h"

#include <QStringList>

namespace tormelle {

namespace {

bool IsFieldNumericChar(char16_t c) { return (c >= u'0' && c <= u'9') || c == u'.' || c == u'-'; }

// Every field of a text, in order; a separator that is not one character never matches.
QStringList SplitFields(const QString& text, const QString& separator, bool numericOnly)
{
    const bool hasSep = separator.size() == 1;
    const QChar sep = hasSep ? separator.at(0) : QChar();
    QStringList fields;
    QString current;
    for (QChar c : text) {
        // The separator is tested before the filter, so a comma still splits although numericOnly
        // would drop it: "1 2,3V" gives "12" and "3".
        if (hasSep && c == sep) {
            fields.append(current);
            current.clear();
        } else if (!numericOnly || IsFieldNumericChar(c.unicode())) {
            current.append(c);
        }
    }
    // No separator follows the last field, so it is added here. The list therefore is never empty
    // and callers may read its first entry.
    fields.append(current);
    return fields;
}

// What the instrument writes for a number: an optional "-", digits and at most one ".".
bool IsPlainNumberText(const QString& field)
{
    qsizetype i = field.startsWith(QLatin1Char('-')) ? 1 : 0;
    int digits = 0;
    bool point = false;
    for (; i < field.size(); ++i) {
        const QChar c = field.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            ++digits;
        else if (c == QLatin1Char('.') && !point)
            point = true;
        else
            return false;
    }
    // "", "-" and "." pass the loop but hold no digit and are refused; "5." and ".5" count as
    // numbers.
    return digits > 0;
}

}  // namespace

// The flag is only ever set, never cleared, so the caller starts it at false and can collect the
// outcome of several fields in it. Decimals are cut, not rounded: "-105.27" lies in the band with
// one decimal and gives -105.2.
float AnswerFieldToSingle(const QString& field, bool* invalid)
{
    // This test has to come first: the formatter below opens a message box for an empty text.
    if (!IsPlainNumberText(field)) {
        *invalid = true;
        return 0.0f;
    }
    // The target is the locale form because CSingle reads its text with the locale's decimal mark.
    return CSingle(fkt_FormatSingleValueAndPrecisionToStr(field, kFormInstrument, kFormLocale, false, false, false));
}

namespace {

// Shared by the splitters for two and four singles; outs must hold at least count pointers.
int16_t SplitToSingles(const char* procName, const QString& text, float* const outs[], int count)
{
    int16_t status = kSplitFailed;
    TrapErrorsVoid(procName, [&] {
        // The filter runs before the shape test, so a unit does no harm: "12.5V" arrives as
        // "12.5". A field of letters arrives empty and counts as invalid.
        const QStringList fields = SplitFields(text, QStringLiteral(","), true);
        bool invalid = false;
        // Fields beyond count are not stored but still tested, so "1,2,x" split into two values
        // gives kSplitOk and a report as well.
        for (qsizetype i = 0; i < fields.size(); ++i) {
            const float value = AnswerFieldToSingle(fields.at(i), &invalid);
            if (i < count)
                *outs[i] = value;
            // The status depends on the field being there, not on its content. With count 2, "5"
            // fills the first output, leaves the second alone and returns kSplitFailed.
            if (i == count - 1)
                status = kSplitOk;
        }
        // An answer with a broken field must not stop the caller on a box: the field counts as 0 and
        // the reporter decides how to show it (a measurement message while measurement mode runs).
        if (invalid)
            ReportTrappedError(QString::fromLatin1(procName) + QStringLiteral(" (Value=") + text + QLatin1Char(')'),
                               kErrTypeMismatch, RuntimeErrorDescription(kErrTypeMismatch));
    });
    return status;
}

}  // namespace

QString fkt_FormatExtractSpecParameter(const QString& text, uint8_t n, bool numericOnly, const QString& separator)
{
    return TrapErrors("fkt_FormatExtractSpecParameter", QString(), [&] {
        if (n == 0)
            return QString();
        const bool hasSep = separator.size() == 1;
        const QChar sep = hasSep ? separator.at(0) : QChar();
        int counter = 0;
        QString current;
        // Runs one step past the last character so that the end of the text closes the last field
        // as a separator does. The test for the end must stay first, as it keeps at(i) within the
        // text.
        for (qsizetype i = 0; i <= text.size(); ++i) {
            if (i == text.size() || (hasSep && text.at(i) == sep)) {
                if (++counter == n)
                    return current;
                current.clear();
            } else if (!numericOnly || IsFieldNumericChar(text.at(i).unicode())) {
                current.append(text.at(i));
            }
        }
        return QString();
    });
}

QByteArray fkt_FormatExtractSpecParameterByte(const QByteArray& bytes, uint8_t n, bool numericOnly,
                                              const QString& separator)
{
    // Every answer of an instrument is taken apart with this, several fields each: the separator's
    // byte is found without a conversion for a plain character, and only the wanted field is copied.
    return TrapErrors(QStringLiteral("fkt_FormatExtractSpecParameterByte"), QByteArray(), [&] {
        const bool hasSep = separator.size() == 1;
        const char16_t sepChar = hasSep ? separator.at(0).unicode() : u'\0';
        // Bytes are compared with bytes: below 0x80 the character code is the ANSI byte itself,
        // above that the separator has to be converted.
        const char sep = !hasSep ? '\0' : sepChar < 0x80 ? static_cast<char>(sepChar) : ToAnsi(separator).at(0);
        int counter = 0;
        qsizetype start = 0;
        // For empty input this is -1, so the loop does not run and the result is empty.
        const qsizetype last = bytes.size() - 1;
        for (qsizetype i = 0; i <= last; ++i) {
            // The last byte ends the last field and is never part of it.
            if (i != last && !(hasSep && bytes.at(i) == sep))
                continue;
            // With "1,2" and a closing carriage return, n = 2: the comma at index 1 makes the
            // counter 1 and start 2, the last byte at index 3 makes it 2, and the one byte from
            // index 2 is returned.
            if (++counter == n) {
                if (!numericOnly)
                    return bytes.mid(start, i - start);
                QByteArray field;
                field.reserve(i - start);
                for (qsizetype k = start; k < i; ++k)
                    if (IsFieldNumericChar(static_cast<unsigned char>(bytes.at(k))))
                        field.append(bytes.at(k));
                return field;
            }
            start = i + 1;
        }
        return QByteArray();
    });
}

QString fkt_FormatExtractSpecParameterUndRest(const QString& text, uint8_t n, const QString& separator)
{
    return TrapErrors("fkt_FormatExtractSpecParameterUndRest", QString(), [&] {
        const bool hasSep = separator.size() == 1;
        const QChar sep = hasSep ? separator.at(0) : QChar();
        int counter = 1;
        QString rest;
        for (QChar c : text) {
            // Only the first n - 1 separators are swallowed; later ones belong to the rest.
            // "a,b,c" with n = 2 gives "b,c", and n of 0 or 1 gives the whole text.
            if (hasSep && c == sep && counter < n) {
                ++counter;
                continue;
            }
            if (counter >= n)
                rest.append(c);
        }
        return rest;
    });
}

// The result, counted from 1, is also the index from 0 of the byte behind the comma: in "1,2,3"
// the second comma stands at index 3 and gives 4. An n below 1 matches nothing and gives 0.
qsizetype fkt_FormatFindNthComma(const QByteArray& bytes, qsizetype n)
{
    qsizetype counter = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (bytes.at(i) == ',' && ++counter == n)
            return i + 1;
    return 0;
}

int16_t fkt_FormatSplit4ParameterToString(const QString& text, QString& out1, QString& out2, QString& out3,
                                          QString& out4)
{
    return TrapErrors("fkt_FormatSplit4ParameterToString", kSplitFailed, [&] {
        QString* const outs[] = {&out1, &out2, &out3, &out4};
        const QStringList fields = SplitFields(text, QStringLiteral(","), true);
        for (qsizetype i = 0; i < fields.size() && i < 4; ++i)
            *outs[i] = fields.at(i);
        // Unlike the splitters into singles, this one reports success with fewer than four fields
        // too.
        return kSplitOk;
    });
}

int16_t fkt_FormatSplit4ParameterToSingle(const QString& text, float& out1, float& out2, float& out3, float& out4)
{
    float* const outs[] = {&out1, &out2, &out3, &out4};
    return SplitToSingles("fkt_FormatSplit4ParameterToSingle", text, outs, 4);
}

int16_t fkt_FormatSplit2ParameterToSingle(const QString& text, float& out1, float& out2)
{
    float* const outs[] = {&out1, &out2};
    return SplitToSingles("fkt_FormatSplit2ParameterToSingle", text, outs, 2);
}

void fkt_FormatSplit3BytParam(const QString& text, uint8_t& out1, uint8_t& out2, uint8_t& out3)
{
    TrapErrorsVoid("fkt_FormatSplit3BytParam", [&] {
        uint8_t* const outs[] = {&out1, &out2, &out3};
        // Unfiltered, so that CByte sees a wrong field as it is instead of a number made from its
        // remains.
        const QStringList fields = SplitFields(text, QStringLiteral(","), false);
        // Outputs are written one by one: when CByte fails on the second field of "5,x,7", the
        // first output already holds 5 and the other two are unchanged.
        for (qsizetype i = 0; i < fields.size() && i < 3; ++i)
            if (!fields.at(i).isEmpty())
                *outs[i] = CByte(fields.at(i));
    });
}

QString fkt_FormatFilterOnlyNumericValue(const QString& text)
{
    QString result;
    // The report carries the value that could not be filtered.
    TrapErrorsVoid(QStringLiteral("fkt_FormatFilterOnlyNumericValue (Value=") + text + QLatin1Char(')'), [&] {
        // A text with an exponent must stay whole, since the filter would turn "1.5E-3" into
        // "1.5-3". The search starts at index 1 because a mantissa has to stand before the "E".
        if (text.indexOf(QLatin1String("E+"), 1) >= 0 || text.indexOf(QLatin1String("E-"), 1) >= 0) {
            result = text;
            return;
        }
        // Only an empty input becomes "0"; a text without a single permitted character, such as
        // "abc", comes out empty.
        if (text.isEmpty()) {
            result = QStringLiteral("0");
            return;
        }
        result.reserve(text.size());
        for (QChar c : text)
            if (IsFieldNumericChar(c.unicode()) || c == QLatin1Char(','))
                result.append(c);
    });
    return result;
}

// "3,12.5V,1,9" gives "3,12.5,1". An empty second field becomes "0" through the filter, so "3,,1"
// gives "3,0,1".
QString fkt_FormatBereinigeSchaltpunktParam(const QString& value)
{
    return TrapErrors("fkt_FormatBereinigeSchaltpunktParam", QString(), [&] {
        const QStringList fields = SplitFields(value, QStringLiteral(","), false);
        if (fields.size() < 3)
            return value;
        return fields.at(0) + QLatin1Char(',') + fkt_FormatFilterOnlyNumericValue(fields.at(1)) + QLatin1Char(',')
            + fields.at(2);
    });
}

}  // namespace tormelle
