#include "toolbox/modFormatNumber.h"

#include "records/AppSettings.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/SevenFigures.h"
#include "toolbox/modFormatFields.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QLocale>
#include <cmath>

namespace tormelle {

namespace {

constexpr int kTextInvalidNumber = 9585;  ///< "Invalid numeric value <%%>!"
constexpr int kTextSourceNoFile = 9586;   ///< "The source cannot be a file!!!"

// The magnitude bands of the significant-figure texts, compared as singles and always "less than".
constexpr float kBand3Decimals = 9.9999f;
constexpr float kBand2Decimals = 99.999f;
constexpr float kBand1Decimal = 999.99f;

int16_t BandDecimals(float magnitude)
{
    if (magnitude < kBand3Decimals)
        return 3;
    if (magnitude < kBand2Decimals)
        return 2;
    if (magnitude < kBand1Decimal)
        return 1;
    return 0;
}

// Cuts or fills a text without exponent to n decimals behind the separator.
QString CutToDecimals(QString t, int n, const QString& sep)
{
    const qsizetype at = t.indexOf(sep);
    if (n > 0) {
        if (at < 0)
            return t + sep + QString(n, QLatin1Char('0'));
        const qsizetype keep = at + sep.size() + n;
        if (keep <= t.size())
            return t.left(keep);
        return t + QString(keep - t.size(), QLatin1Char('0'));
    }
    if (n == 0 && at >= 0)
        t.truncate(at);
    return t;
}

constexpr int64_t kWholePowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000,
                                         1000000000, 10000000000};

/// The text CFormat makes of a single's seven-figure text with `decimals` (1 to 4) decimals and `mark`
/// as its decimal mark, worked out from the value: the seven figures are the value times a power of
/// ten (exact in a double) rounded to a whole number with halves to even, as the text's figures are;
/// the cut drops figures and the fill adds zeros. False where the seven-figure text takes an exponent
/// or the value is no finite number.
bool CutSevenFigures(float value, int decimals, char mark, QString& out)
{
    if (!std::isfinite(value))
        return false;
    const double magnitude = std::fabs(static_cast<double>(value));
    int64_t kept = 0;
    if (magnitude != 0.0) {
        double significant = 0;
        int textDecimals = 0;
        if (!SevenFigures(magnitude, 6, significant, textDecimals))
            return false;
        const auto figures = static_cast<int64_t>(significant);
        kept = decimals < textDecimals ? figures / kWholePowersOfTen[textDecimals - decimals]
                                       : figures * kWholePowersOfTen[decimals - textDecimals];
    }
    // The sign of the text stays, also where the cut leaves only zeros; -0 is written "0".
    char text[32];
    char* end = text + sizeof text;
    char* p = end;
    for (int i = 0; i < decimals; ++i) {
        *--p = static_cast<char>('0' + kept % 10);
        kept /= 10;
    }
    *--p = mark;
    do {
        *--p = static_cast<char>('0' + kept % 10);
        kept /= 10;
    } while (kept != 0);
    if (value < 0.0F)
        *--p = '-';
    out = QString::fromLatin1(p, end - p);
    return true;
}

/// A decimal mark that the texts of numbers hold once and nothing else in them could be taken for.
bool PlainDecimalMark(const QString& sep)
{
    if (sep.size() != 1)
        return false;
    const char16_t c = sep.at(0).unicode();
    return c < 128 && !(c >= u'0' && c <= u'9') && c != u'-' && c != u'+' && c != u'E' && c != u' ';
}

}  // namespace

QString LocaleDecimalSep()
{
    const QString& sep = appPaths().strDecimalSep;
    return sep.isEmpty() ? DecimalSeparatorFor(QLocale()) : sep;
}

QString LocaleGroupSep() { return QLocale().groupSeparator(); }

double LocaleTextToDouble(const QString& text) { return CDblLocale(text, LocaleDecimalSep(), LocaleGroupSep()); }

bool IsNumericLocale(const QString& text)
{
    double v = 0;
    return ParseLocaleNumber(text, LocaleDecimalSep(), LocaleGroupSep(), v);
}

QString SngToLocaleStr(float value)
{
    QString t = SngToStr(value);
    return t.replace(QLatin1Char('.'), LocaleDecimalSep());
}

QString DblToLocaleStr(double value)
{
    QString t = DblToStr(value);
    return t.replace(QLatin1Char('.'), LocaleDecimalSep());
}

QString CFormat(const QString& value, int16_t decimals, bool /*orFewer*/)
{
    // orFewer would drop trailing zeros of a text with more than `decimals` decimals; after the cut
    // no text has, so every caller receives exactly that many decimals.
    QString t = value;
    TrapErrorsVoid("CFormat", [&] {
        const QString sep = LocaleDecimalSep();
        // A sign after the number (decoded transfer values end so: "12,5-") goes before it, as
        // the number it stands for is written; cut behind it, it would make "12,5-00".
        const QString trimmed = t.trimmed();
        if (trimmed.size() > 1 && (trimmed.endsWith(QLatin1Char('-')) || trimmed.endsWith(QLatin1Char('+')))) {
            const QString number = trimmed.left(trimmed.size() - 1).trimmed();
            t = trimmed.endsWith(QLatin1Char('-')) ? QLatin1Char('-') + number : number;
        }
        if (t.contains(QLatin1Char('E'))) {
            // Shorten an over-long mantissa; the exponent stays.
            t.replace(sep, QStringLiteral("."));
            const qsizetype posE = t.indexOf(QLatin1Char('E')) + 1;
            const qsizetype posPoint = t.indexOf(QLatin1Char('.')) + 1;
            if (posE - posPoint >= 13)
                t = t.left(13) + t.mid(posE - 1);
            t = DblToLocaleStr(Val(t));
        }
        const qsizetype posE = t.indexOf(QLatin1Char('E'));
        if (posE >= 0)
            t = CutToDecimals(t.left(posE), decimals, sep) + t.mid(posE);
        else
            t = CutToDecimals(t, decimals, sep);
    });
    return t;
}

QString CFormat(float value, int16_t decimals, bool orFewer)
{
    return CFormat(SngToLocaleStr(value), decimals, orFewer);
}

QString CFormat(double value, int16_t decimals, bool orFewer)
{
    return CFormat(DblToLocaleStr(value), decimals, orFewer);
}

QString CFormat(int32_t value, int16_t decimals, bool orFewer)
{
    return CFormat(QString::number(value), decimals, orFewer);
}

float CSingle(const QString& text)
{
    return TrapErrors("CSingle", 0.0f,
                      [&] { return CSng(LocaleTextToDouble(fkt_FormatFilterOnlyNumericValue(text))); });
}

float fkt_FormatRoundBevoreFormat(float value)
{
    return TrapErrors("fkt_FormatRoundBevoreFormat", 0.0f, [&] {
        double step = 0;
        switch (BandDecimals(std::fabs(value))) {
        case 3: step = 0.0005; break;
        case 2: step = 0.005; break;
        case 1: step = 0.05; break;
        default: return value;
        }
        const double v = static_cast<double>(value);
        return CSng(v >= 0 ? v + step : v - step);
    });
}

QString fkt_FormatSngToStr(float value, bool significant, bool pointMark, bool roundFirst, bool twoDecimals,
                           bool fourDecimals)
{
    QString t;
    TrapErrorsVoid("fkt_FormatSngToStr", [&] {
        if (roundFirst)
            value = fkt_FormatRoundBevoreFormat(value);
        const QString sep = LocaleDecimalSep();
        // A text cut to decimals is written from the value without going through the seven-figure
        // text where that gives the same text (no exponent, a plain mark).
        if (twoDecimals || fourDecimals || significant) {
            const int decimals = twoDecimals ? 2 : fourDecimals ? 4 : BandDecimals(std::fabs(value));
            if (decimals > 0 && PlainDecimalMark(sep)
                && CutSevenFigures(value, decimals, pointMark ? '.' : static_cast<char>(sep.at(0).unicode()), t))
                return;
        }
        t = SngToLocaleStr(value);
        if (twoDecimals) {
            t = CFormat(t, 2, true);
        } else if (fourDecimals) {
            t = CFormat(t, 4, true);
        } else if (significant) {
            const int16_t decimals = BandDecimals(std::fabs(value));
            // The whole-number band rounds what the text reads (1670.49988 reads 1670.5: 1671).
            t = decimals > 0 ? CFormat(t, decimals, true) : FormatWholeNumber(SngToDblAsShown(value));
        }
        if (pointMark)
            t.replace(sep, QStringLiteral("."));
    });
    return t;
}

QString fkt_FormatStr(const QString& text, bool fourDecimals)
{
    QString result;
    TrapErrorsVoid("fkt_FormatStr", [&] {
        if (text.isEmpty())
            return;
        const int16_t decimals = fourDecimals ? int16_t(4) : BandDecimals(std::fabs(CSingle(text)));
        result = CFormat(text, decimals, false);
    });
    return result;
}

QString fkt_FormatSingleValueAndPrecisionToStr(const QString& text, uint8_t sourceForm, uint8_t targetForm,
                                               bool useSetting, bool unformatted, bool twoDecimals)
{
    QString t = text;
    TrapErrorsVoid("fkt_FormatSingleValueAndPrecisionToStr", [&] {
        const QString sep = LocaleDecimalSep();
        if (t.isEmpty())
            uiServices().msgBox(TextWith(kTextInvalidNumber, QStringLiteral("fkt_FormatSingleValueAndPrecisionToStr"))
                                    + QLatin1Char(' '),
                                vbOKOnly, QString());
        switch (sourceForm) {
        case kFormLocale: break;
        case kFormInstrument:
        case kFormFile: t.replace(QLatin1Char('.'), sep); break;
        default: uiServices().msgBox(fkt_SystemGetText(kTextSourceNoFile), vbOKOnly, QString()); break;
        }
        if (twoDecimals)
            t = CFormat(t, 2, false);
        else if (unformatted)
            ;
        else if (useSetting)
            t = CFormat(t, fkt_FormatGetAppDecimalPrecision(), fkt_FormatGetDecimalsOrLessMode() == kVbTrue);
        else
            t = fkt_FormatStr(t, false);
        switch (targetForm) {
        case kFormInstrument:
            t = CFormat(t, 3, true);
            t.replace(sep, QStringLiteral("."));
            break;
        case kFormFile: t.replace(sep, QStringLiteral(".")); break;
        default: break;
        }
    });
    return t;
}

int16_t fkt_FormatGetAppDecimalPrecision()
{
    switch (appSettings().bytPrecision) {
    case 0: return 3;
    case 1: return 2;
    case 2: return 1;
    case 3: return 1;
    case 4: return 2;
    default: return 3;
    }
}

int fkt_FormatGetDecimalsOrLessMode() { return appSettings().bytPrecision < 3 ? kVbTrue : kVbFalse; }

QString fkt_FormatMakeDialogFormatString()
{
    switch (appSettings().bytPrecision) {
    case 0: return QStringLiteral("0.###");
    case 1: return QStringLiteral("0.##");
    case 2: return QStringLiteral("0.#");
    case 3: return QStringLiteral("0.0");
    case 4: return QStringLiteral("0.00");
    default: return QStringLiteral("0.000");
    }
}

QString fkt_FormatSerialNo(const int32_t& value)
{
    const uint8_t setting = appSettings().bytSerialNoFormat;
    const int places = (setting >= 1 && setting <= 11) ? setting : 4;
    return FormatZeroPadded(value, places);
}

int fkt_ToolsCheckDecimalSeparatorIsOk()
{
    return TrapErrors("fkt_ToolsCheckDecimalSeparatorIsOk", kVbFalse, [] {
        const float written = CSng(LocaleTextToDouble(QStringLiteral("22") + LocaleDecimalSep() + QStringLiteral("222")));
        const double readBack = LocaleTextToDouble(SngToLocaleStr(written));
        return readBack == 22.222 ? kVbTrue : kVbFalse;
    });
}

void sub_ToolsShowDecimalSeparatorError()
{
    const QString title = appPaths().strProductTitle;
    uiServices().msgBox(TextWith(7675, title) + kLineBreak + kLineBreak + TextWith(7676, title, LocaleDecimalSep()),
                        vbCritical, fkt_SystemGetText(7674));
}

}  // namespace tormelle
