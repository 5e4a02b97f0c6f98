/*
 * Checks how numbers become texts and texts become numbers: cutting to a count of decimals,
 * choosing that count from the size of the value, converting between instrument, file and locale
 * forms, and reading a single back. Most tests run once per locale; expected texts are written
 * with a comma and go through L, except where the result must have a point under each locale. A
 * large comparison holds the direct formatting of singles against a slower reference built from
 * the seven-figure text. Settings, text offset, default locale and UI services are global, so
 * tests that change them set them back where later ones depend on them.
 */
#include "FormatTestSupport.h"

#include "records/AppSettings.h"
#include "toolbox/modConvert.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modFormatTransfer.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

using namespace tormelle;
using namespace tormelle::test;

// The locale decides the decimal mark of both inputs and results, so a separator fixed in the code
// would fail in one of the two runs.
class FormatNumber : public BothLocales {};
INSTANTIATE_TEST_SUITE_P(Locales, FormatNumber, ::testing::Bool(), LocaleName);

TEST_P(FormatNumber, CFormatCutsOrFillsToExactlyTheDecimalsWithoutRounding)
{
    struct Case { const char* text; int16_t decimals; const char* result; };
    // Surplus decimals are cut, so "2,999" gives "2,99", and missing ones are filled with zeros.
    // With 0 decimals the separator goes too. An empty text has nothing before the separator and
    // becomes ",00".
    const Case cases[] = {
        {"12", 3, "12,000"},     {"1,23456", 2, "1,23"}, {"-1,23456", 3, "-1,234"}, {"1,5", 3, "1,500"},
        {"2,999", 2, "2,99"},    {"12,9", 0, "12"},      {"7", 2, "7,00"},          {"7,1", 0, "7"},
        {"7", 0, "7"},           {"0,5", 1, "0,5"},      {"", 2, ",00"},
        // A trailing sign, as a decoded transfer value has it, stands before the number.
        {"9-", 3, "-9,000"},     {"12,55-", 1, "-12,5"}, {"3+", 1, "3,0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CFormat(L(c.text), c.decimals, false), L(c.result)) << c.text;
        // The last argument must make no difference: even with it set, "7" is still filled up to
        // "7,00".
        EXPECT_EQ(CFormat(L(c.text), c.decimals, true), L(c.result)) << c.text << " orFewer";
    }
}

TEST_P(FormatNumber, ADecodedTransferValueBecomesItsNumber)
{
    // The instrument's encoded zero and a value it sends for 0 alike: no run-time error.
    for (const char* encoded : {"9-", "0"}) {
        // The decoded value is passed on directly as an instrument text, so the formatting has to
        // cope with whatever sign position the decoding leaves.
        const QString plain = fkt_FormatConvTransferValue(QString::fromLatin1(encoded));
        const QString shown = fkt_FormatSingleValueAndPrecisionToStr(plain, kFormInstrument, kFormLocale, false, false, false);
        EXPECT_TRUE(IsNumericLocale(shown)) << encoded << " gave " << qPrintable(shown);
    }
    // Reading the shown text back with CSingle compares the value itself, whichever decimal mark
    // the locale uses.
    EXPECT_FLOAT_EQ(CSingle(fkt_FormatSingleValueAndPrecisionToStr(fkt_FormatConvTransferValue(QStringLiteral("47.8-")),
                                                                   kFormInstrument, kFormLocale, false, false, false)),
                    12.5f);
}

TEST_P(FormatNumber, CFormatOfNumbersWritesThemInTheLocaleForm)
{
    // The number overloads cut as well: the double 2.999 becomes "2,99", not "3,00".
    EXPECT_EQ(CFormat(1.5f, 3, false), L("1,500"));
    EXPECT_EQ(CFormat(2.999, 2, false), L("2,99"));
    EXPECT_EQ(CFormat(int32_t(42), 1, false), L("42,0"));
}

TEST_P(FormatNumber, CFormatKeepsTheExponentAndShortensAnOverlongMantissa)
{
    // The decimals are counted in the mantissa and the exponent is put back behind it. Cutting the
    // text at its end instead would lose the exponent and change the value by many powers of ten.
    EXPECT_EQ(CFormat(1.5e20f, 3, false), L("1,500E+20"));
    EXPECT_EQ(CFormat(1e-05f, 3, false), L("1,000E-05"));
    EXPECT_EQ(CFormat(L("1,234567890123456E+20"), 2, false), L("1,23E+20"));
    EXPECT_EQ(CFormat(L("-2,5E-07"), 0, false), L("-2E-07"));
}

TEST_P(FormatNumber, SngToStrGivesFourSignificantFiguresByBand)
{
    struct Case { float value; bool significant, pointMark, roundFirst, two, four; const char* text; };
    // Below 9.9999 a value gets three decimals, below 99.999 two, below 999.99 one, and from there
    // on none. With decimals the text is cut, so 1.23456 gives "1,234"; rounding first adds 0.0005
    // and gives "1,235". Without decimals the value is rounded, with halves going away from zero:
    // 1670,5 gives 1671, where rounding to even would give 1670. The flag for two decimals wins
    // over the one for four, and with no flag the text stays as it is.
    const Case cases[] = {
        {1.23456f, true, false, false, false, false, "1,234"},
        {1.23456f, true, false, true, false, false, "1,235"},
        {12.3456f, true, false, false, false, false, "12,34"},
        {12.3456f, true, false, true, false, false, "12,35"},
        {123.456f, true, false, true, false, false, "123,5"},
        {2345.5f, true, false, false, false, false, "2346"},
        {-2345.5f, true, false, false, false, false, "-2346"},
        // The single 1285 x 1.3 = 1670.49988 reads "1670,5" in seven figures: the whole number of that.
        {1670.49988f, true, false, false, false, false, "1671"},
        {-1670.49988f, true, false, false, false, false, "-1671"},
        {1670.499f, true, false, false, false, false, "1670"},
        {9.9998f, true, false, false, false, false, "9,999"},
        {9.9999f, true, false, false, false, false, "9,99"},
        {99.999f, true, false, false, false, false, "99,9"},
        {999.99f, true, false, false, false, false, "1000"},
        {-9.9998f, true, false, false, false, false, "-9,999"},
        {-5.5f, true, false, false, false, false, "-5,500"},
        {-1.2345f, true, false, true, false, false, "-1,235"},
        {1.23456f, true, true, false, false, false, "1.234"},
        {1.5f, false, false, false, true, true, "1,50"},
        {1.5f, false, false, false, false, true, "1,5000"},
        {1.25f, false, false, false, false, false, "1,25"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fkt_FormatSngToStr(c.value, c.significant, c.pointMark, c.roundFirst, c.two, c.four),
                  c.pointMark ? QString::fromLatin1(c.text) : L(c.text))
            << c.value;
}

namespace {

/// The texts of singles as the seven-figure text, cut or filled by CFormat, makes them.
QString SngTextThroughSevenFigures(float value, bool significant, bool pointMark, bool roundFirst, bool two, bool four)
{
    // Rounding works on the number and must come before the text is made, since CFormat only cuts.
    if (roundFirst)
        value = fkt_FormatRoundBevoreFormat(value);
    // This seven-figure text is the basis of all forms: a value such as 1670.49988 already reads
    // as 1670,5 here.
    QString t = SngToLocaleStr(value);
    // The order of the branches is the rank of the flags: two decimals before four, and both
    // before the choice by size.
    if (two) {
        t = CFormat(t, 2, true);
    } else if (four) {
        t = CFormat(t, 4, true);
    } else if (significant) {
        const float m = std::fabs(value);
        // NaN fails each comparison and so ends in the last band with 0 decimals, as infinity
        // does.
        const int16_t decimals = m < 9.9999f ? 3 : m < 99.999f ? 2 : m < 999.99f ? 1 : 0;
        // The whole number is taken from the value as its seven figures show it. Rounding the
        // exact single 1670.49988 would give 1670 instead of 1671.
        t = decimals > 0 ? CFormat(t, decimals, true) : FormatWholeNumber(SngToDblAsShown(value));
    }
    // The point is put in last because CFormat works on the locale's separator.
    if (pointMark)
        t.replace(LocaleDecimalSep(), QStringLiteral("."));
    return t;
}

}  // namespace

TEST_P(FormatNumber, EveryTextOfASingleIsItsSevenFigureTextCutOrFilled)
{
    // Picked by hand: signed zeros, both sides of the band limits, the change to exponent form,
    // and the extreme, infinite and undefined singles.
    std::vector<float> values = {0.0f, -0.0f, 1e-5f, -1e-5f, 9.99995e-5f, 9.999994e-5f, 1e-4f, 0.00012345f,
                                 0.0005f, 0.5f, 1.0f, 1.0005f, 9.9998f, 9.9999f, 9.99995f, 99.999f, 99.9995f,
                                 999.99f, 999.995f, 1234.5f, 1670.49988f, 999999.5f, 1e6f, 9999999.0f, 1e7f,
                                 3e38f, std::numeric_limits<float>::max(), std::numeric_limits<float>::min(),
                                 std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    // Values on and next to the halves of the last figures of every band, and values of every decade.
    for (int i = 0; i <= 2000; ++i) {
        // With i up to 2000 the four units reach 1, 10, 100 and 1000. Each is half a step of the
        // last decimal in one of the bands.
        for (const float unit : {0.0005f, 0.005f, 0.05f, 0.5f}) {
            const float v = static_cast<float>(i) * unit;
            values.push_back(v);
            // The neighbouring singles on both sides are added because a shortcut in the
            // formatting would go wrong first right beside a half.
            values.push_back(std::nextafter(v, 0.0f));
            values.push_back(std::nextafter(v, 1e9f));
        }
    }
    // The fixed seed gives the same values in each run, so a reported difference can be
    // reproduced.
    uint32_t seed = 4720;
    for (int decade = -7; decade <= 8; ++decade) {
        for (int i = 0; i < 300; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // The upper 24 bits divided by 2^24 lie in 0 to just under 1, so the mantissa runs
            // from 1 to just under 10 and the value stays in its decade.
            const double mantissa = 1.0 + static_cast<double>(seed >> 8) / static_cast<double>(1u << 24) * 9.0;
            values.push_back(static_cast<float>(mantissa * std::pow(10.0, decade)));
        }
    }
    // The count is taken before the loop, which appends to the same vector and would otherwise
    // never reach its end.
    const size_t positives = values.size();
    for (size_t i = 0; i < positives; ++i)
        values.push_back(-values[i]);
    struct Flags { bool significant, pointMark, roundFirst, two, four; };
    // Some forms set competing flags on purpose, such as significant with four decimals, or two
    // with four, so that the rank of the flags is compared too.
    const Flags forms[] = {
        {true, true, false, false, false},  {true, false, false, false, false}, {true, true, true, false, false},
        {true, false, true, false, false},  {false, true, false, true, false},  {false, false, false, false, true},
        {true, true, false, false, true},   {false, false, true, true, true},   {false, true, false, false, false},
    };
    int differing = 0;
    for (const Flags& f : forms) {
        for (const float v : values) {
            const QString expected = SngTextThroughSevenFigures(v, f.significant, f.pointMark, f.roundFirst, f.two, f.four);
            const QString text = fkt_FormatSngToStr(v, f.significant, f.pointMark, f.roundFirst, f.two, f.four);
            // Differences are all counted, but only the first 20 are written out, which keeps the
            // log readable if a whole band is wrong. The bit pattern identifies singles that print
            // alike.
            if (text != expected && ++differing <= 20)
                ADD_FAILURE() << "value " << v << " (bits " << std::bit_cast<uint32_t>(v) << "), flags "
                              << f.significant << f.pointMark << f.roundFirst << f.two << f.four << ": "
                              << qPrintable(text) << " instead of " << qPrintable(expected);
        }
    }
    EXPECT_EQ(differing, 0);
}

TEST_P(FormatNumber, RoundBeforeFormatAddsHalfOfTheBandsLastDecimalAwayFromZero)
{
    // The function only adds the half and does not cut: 12.3456 + 0.005 stays 12.3506. The sign is
    // respected, so -1.2345 goes to -1.235. From 999.99 on there are no decimals to prepare, and
    // the value is returned unchanged.
    EXPECT_FLOAT_EQ(fkt_FormatRoundBevoreFormat(1.2345f), 1.235f);
    EXPECT_FLOAT_EQ(fkt_FormatRoundBevoreFormat(-1.2345f), -1.235f);
    EXPECT_FLOAT_EQ(fkt_FormatRoundBevoreFormat(12.3456f), 12.3506f);
    EXPECT_FLOAT_EQ(fkt_FormatRoundBevoreFormat(123.456f), 123.506f);
    EXPECT_FLOAT_EQ(fkt_FormatRoundBevoreFormat(999.99f), 999.99f);
    EXPECT_FLOAT_EQ(fkt_FormatRoundBevoreFormat(-5000.0f), -5000.0f);
}

TEST_P(FormatNumber, FormatStrCutsToTheBandOfTheTextsValue)
{
    // Here the band without decimals is cut as well: "2345,9" gives "2345", where
    // fkt_FormatSngToStr rounds. The flag asks for four decimals whatever the size, and an empty
    // text stays empty.
    EXPECT_EQ(fkt_FormatStr(L("2345,9"), false), L("2345"));
    EXPECT_EQ(fkt_FormatStr(L("12,3456"), false), L("12,34"));
    EXPECT_EQ(fkt_FormatStr(L("1,2"), false), L("1,200"));
    EXPECT_EQ(fkt_FormatStr(L("123,456"), false), L("123,4"));
    EXPECT_EQ(fkt_FormatStr(L("12,3"), true), L("12,3000"));
    EXPECT_EQ(fkt_FormatStr(QString(), false), QString());
}

TEST_P(FormatNumber, InstrumentAndFileTextsGiveTheSameValuesInEveryLocale)
{
    struct Case { const char* fileText; const char* shown; const char* backToFile; float value; };
    // "9.99999" lies above the limit of 9.9999, so it gets two decimals and is cut to 9,99 instead
    // of becoming 10. The value column is what is left after cutting, not the value of the file
    // text.
    const Case cases[] = {
        {"12.3456", "12,34", "12.34", 12.34f},  {"1.5", "1,500", "1.500", 1.5f},
        {"-0.25", "-0,250", "-0.250", -0.25f},   {"2345.67", "2345", "2345", 2345.0f},
        {"100", "100,0", "100.0", 100.0f},       {"9.99999", "9,99", "9.99", 9.99f},
    };
    for (const Case& c : cases) {
        const QString shown =
            fkt_FormatSingleValueAndPrecisionToStr(QString::fromLatin1(c.fileText), kFormFile, kFormLocale, false, false, false);
        EXPECT_EQ(shown, L(c.shown)) << c.fileText;
        EXPECT_EQ(fkt_FormatSingleValueAndPrecisionToStr(QString::fromLatin1(c.fileText), kFormFile, kFormFile, false,
                                                         false, false),
                  QString::fromLatin1(c.backToFile))
            << c.fileText;
        // The shown text must read back as the same number under each locale; a mark taken for a
        // group separator would change it by powers of ten.
        EXPECT_FLOAT_EQ(CSingle(shown), c.value) << c.fileText;
    }
}

TEST_P(FormatNumber, DialectConversionFollowsTheFlagsInOrder)
{
    // The same six digits go through each combination, so the number of decimals left shows which
    // rule was applied.
    const QString text = QStringLiteral("1.23456");
    EXPECT_EQ(fkt_FormatSingleValueAndPrecisionToStr(text, kFormInstrument, kFormLocale, false, false, true), L("1,23"));
    // The fifth argument keeps all decimals for the locale form, but a text for the instrument is
    // still cut by size, as the next check shows.
    EXPECT_EQ(fkt_FormatSingleValueAndPrecisionToStr(text, kFormFile, kFormLocale, false, true, false), L("1,23456"));
    EXPECT_EQ(fkt_FormatSingleValueAndPrecisionToStr(text, kFormFile, kFormInstrument, false, true, false),
              QStringLiteral("1.234"));
    EXPECT_EQ(fkt_FormatSingleValueAndPrecisionToStr(L("1,23456"), kFormLocale, kFormLocale, false, false, false),
              L("1,234"));
    // A target number that is not one of the known forms is treated like the locale form.
    EXPECT_EQ(fkt_FormatSingleValueAndPrecisionToStr(text, kFormFile, 7, false, true, false), L("1,23456"));
}

TEST_P(FormatNumber, DecimalsSettingCutsAfterItsDecimals)
{
    struct Case { uint8_t precision; const char* result; };
    // The setting replaces the choice by size when the fourth argument is true. Values 0, 1 and 2
    // stand for 3, 2 and 1 decimals, values 3, 4 and 5 for 1, 2 and 3, and 6 behaves like 5.
    const Case cases[] = {{0, "1,234"}, {1, "1,23"}, {2, "1,2"}, {3, "1,2"}, {4, "1,23"}, {5, "1,234"}, {6, "1,234"}};
    for (const Case& c : cases) {
        appSettings().bytPrecision = c.precision;
        EXPECT_EQ(fkt_FormatSingleValueAndPrecisionToStr(L("1,23456"), kFormLocale, kFormLocale, true, false, false),
                  L(c.result))
            << int(c.precision);
    }
    resetAppSettings();
}

TEST_P(FormatNumber, EmptyTextAndUnknownSourceShowTheirBoxesAndGoOn)
{
    auto& rec = installRecordingUiServices();
    // The box only informs: the call still returns, with an empty text for an empty input.
    EXPECT_EQ(fkt_FormatSingleValueAndPrecisionToStr(QString(), kFormFile, kFormFile, false, true, false), QString());
    ASSERT_EQ(rec.boxes.size(), 1);
    EXPECT_EQ(rec.boxes[0].text, QStringLiteral("Ungültiger Zahlenwert <fkt_FormatSingleValueAndPrecisionToStr>! "));
    EXPECT_EQ(rec.boxes[0].style, vbOKOnly);
    // 3 is not a known source. After its box the text is handled as if it were in the locale form,
    // so "1,5" comes back.
    EXPECT_EQ(fkt_FormatSingleValueAndPrecisionToStr(L("1,5"), 3, kFormLocale, false, true, false), L("1,5"));
    ASSERT_EQ(rec.boxes.size(), 2);
    EXPECT_EQ(rec.boxes[1].text, QStringLiteral("Die Quelle kann keine Datei sein!!!"));
    // In the English program the same boxes speak English.
    const int16_t offset = intTextOffset();
    intTextOffset() = TextOffsetForLanguage(1);
    fkt_FormatSingleValueAndPrecisionToStr(QString(), kFormFile, kFormFile, false, true, false);
    fkt_FormatSingleValueAndPrecisionToStr(L("1,5"), 3, kFormLocale, false, true, false);
    // The offset goes back before the checks, so that a failed assertion cannot leave the program
    // in English for the following tests.
    intTextOffset() = offset;
    // The recorder keeps the two German boxes, so the English ones are numbers 2 and 3 in the
    // list.
    ASSERT_EQ(rec.boxes.size(), 4);
    EXPECT_EQ(rec.boxes[2].text, QStringLiteral("Invalid numeric value <fkt_FormatSingleValueAndPrecisionToStr>! "));
    EXPECT_EQ(rec.boxes[3].text, QStringLiteral("The source cannot be a file!!!"));
    setUiServices(nullptr);
}

TEST_P(FormatNumber, CSingleReadsTheLocaleFormAfterTheNumericFilter)
{
    // The unit is filtered off before the conversion. The filter turns an empty text into "0",
    // which is why that reads as 0 without being an unreadable number.
    EXPECT_FLOAT_EQ(CSingle(L("12,5 mm")), 12.5f);
    EXPECT_FLOAT_EQ(CSingle(L("-0,125")), -0.125f);
    EXPECT_FLOAT_EQ(CSingle(QString()), 0.0f);
    EXPECT_FLOAT_EQ(CSingle(L("1,5E-03")), 0.0015f);
}

TEST_P(FormatNumber, CSingleOfAnUnreadableTextReportsAndGivesZero)
{
    auto& rec = installRecordingUiServices();
    // The filter leaves nothing of "abc", and an empty rest is not a number. "1,2,3" below passes
    // the filter whole and fails in the conversion itself.
    EXPECT_FLOAT_EQ(CSingle(QStringLiteral("abc")), 0.0f);
    ASSERT_EQ(rec.boxes.size(), 1);
    EXPECT_TRUE(rec.boxes[0].text.contains(QStringLiteral("CSingle")));
    EXPECT_FLOAT_EQ(CSingle(L("1,2,3")), 0.0f);
    setUiServices(nullptr);
}

TEST_P(FormatNumber, DecimalSeparatorCheckPassesForTheLocalesOwnSeparator)
{
    EXPECT_EQ(fkt_ToolsCheckDecimalSeparatorIsOk(), kVbTrue);
}

TEST(FormatNumberSettings, DecimalsSettingTable)
{
    struct Case { uint8_t precision; int16_t decimals; int orFewer; const char* format; };
    // The three functions read the same setting and have to agree. Values 0 to 2 allow fewer
    // decimals, which the # places in the format express; from 3 on the places are fixed zeros.
    // Anything above 5 counts as 5, up to the largest byte value 255.
    const Case cases[] = {{0, 3, kVbTrue, "0.###"}, {1, 2, kVbTrue, "0.##"},  {2, 1, kVbTrue, "0.#"},
                          {3, 1, kVbFalse, "0.0"},  {4, 2, kVbFalse, "0.00"}, {5, 3, kVbFalse, "0.000"},
                          {6, 3, kVbFalse, "0.000"}, {255, 3, kVbFalse, "0.000"}};
    for (const Case& c : cases) {
        appSettings().bytPrecision = c.precision;
        EXPECT_EQ(fkt_FormatGetAppDecimalPrecision(), c.decimals) << int(c.precision);
        EXPECT_EQ(fkt_FormatGetDecimalsOrLessMode(), c.orFewer) << int(c.precision);
        EXPECT_EQ(fkt_FormatMakeDialogFormatString(), QString::fromLatin1(c.format)) << int(c.precision);
    }
    resetAppSettings();
}

TEST(FormatNumberSettings, SerialNumberGetsLeadingZerosToTheSetting)
{
    struct Case { uint8_t places; int32_t value; const char* text; };
    // A width of 0 or 12 falls back to four places, while 11 is still accepted. Longer numbers are
    // not shortened: 567 with two places stays "567". The sign does not count as a place, so -42
    // gives "-0042". The lowest int32_t has no positive counterpart in that type, so padding must
    // not simply negate it; it is written as a difference because 2147483648 does not fit an int.
    const Case cases[] = {{4, 42, "0042"},     {2, 567, "567"},   {0, 5, "0005"},  {12, 5, "0005"},
                          {1, 0, "0"},         {4, -42, "-0042"}, {11, 7, "00000000007"},
                          {3, 2147483647, "2147483647"}, {4, -2147483647 - 1, "-2147483648"}};
    for (const Case& c : cases) {
        appSettings().bytSerialNoFormat = c.places;
        EXPECT_EQ(fkt_FormatSerialNo(c.value), QString::fromLatin1(c.text)) << int(c.places) << " " << c.value;
    }
    resetAppSettings();
}

TEST(FormatNumberSettings, SeparatorThatTheLocaleReadsAsGroupSeparatorFailsTheCheck)
{
    // In German a point groups thousands, so a program separator of "." contradicts the locale and
    // the check has to fail.
    QLocale::setDefault(GermanLocale());
    appPaths().strDecimalSep = QStringLiteral(".");
    EXPECT_EQ(fkt_ToolsCheckDecimalSeparatorIsOk(), kVbFalse);
    QLocale::setDefault(QLocale::c());
}

TEST(FormatNumberSettings, DecimalSeparatorErrorBoxNamesTheProductAndTheSeparator)
{
    intTextOffset() = kTextOffsetEnglish;
    // Each %% is a gap filled in order: the product title in the second text, then the title and
    // the separator in the third. The two sentences are joined with an empty line between them.
    textTable().set(17674, QStringLiteral("Not supported Decimal Symbol"));
    textTable().set(17675, QStringLiteral("The system uses a Decimal Symbol which is not supported by %%!"));
    textTable().set(17676, QStringLiteral("To be able to work with %% error free, you must select another Decimal Symbol "
                                             "than the present one (%%)."));
    appPaths().strProductTitle = QStringLiteral("Tormelle 4720");
    appPaths().strDecimalSep = QStringLiteral(";");
    auto& rec = installRecordingUiServices();
    sub_ToolsShowDecimalSeparatorError();
    ASSERT_EQ(rec.boxes.size(), 1);
    EXPECT_EQ(rec.boxes[0].caption, QStringLiteral("Not supported Decimal Symbol"));
    EXPECT_EQ(rec.boxes[0].style, vbCritical);
    EXPECT_EQ(rec.boxes[0].text,
              QStringLiteral("The system uses a Decimal Symbol which is not supported by Tormelle 4720!\r\n\r\n"
                             "To be able to work with Tormelle 4720 error free, you must select another Decimal Symbol "
                             "than the present one (;)."));
    setUiServices(nullptr);
}
