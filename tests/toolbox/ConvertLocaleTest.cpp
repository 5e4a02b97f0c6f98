/*
 * Checks reading and writing numbers with separators passed in as arguments, which keeps the
 * results independent of the machine's locale. ParseLocaleNumber reports a bad text through its
 * return value and delivers the number by reference, while CDblLocale raises an error number for
 * it. The two formatters go the other way and write whole numbers, one of them padded with zeros.
 */
#include "toolbox/modConvert.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace tormelle;

TEST(ConvertLocale, LocaleNumbersReadWithTheirOwnSeparators)
{
    struct Case { const char* text; const char* dec; const char* group; bool ok; double value; };
    // The whole text must form one number. A minus may stand in front or behind, but "-5-" with
    // both fails, as do a second decimal separator ("1,2,3") and an exponent without digits
    // ("1E").
    const Case cases[] = {
        {"12,5", ",", ".", true, 12.5},      {"1.234,5", ",", ".", true, 1234.5}, {"12.5", ".", ",", true, 12.5},
        {"1,234.5", ".", ",", true, 1234.5}, {" -3,25 ", ",", ".", true, -3.25},  {"3,25-", ",", ".", true, -3.25},
        {"+7", ".", ",", true, 7},           {"1,5E-03", ",", ".", true, 0.0015}, {"5,", ",", ".", true, 5},
        {",5", ",", ".", true, 0.5},         {"1,2,3", ",", ".", false, 0},       {"-", ",", ".", false, 0},
        {"1-2", ",", ".", false, 0},         {"", ",", ".", false, 0},            {"abc", ".", ",", false, 0},
        {"-5-", ".", ",", false, 0},         {"1E", ".", ",", false, 0},
        // A decimal separator that is also the group separator is read as a group separator.
        {"22.222", ".", ".", true, 22222},
    };
    for (const Case& c : cases) {
        double v = 0;
        const bool ok = ParseLocaleNumber(QString::fromLatin1(c.text), QString::fromLatin1(c.dec),
                                          QString::fromLatin1(c.group), v);
        EXPECT_EQ(ok, c.ok) << c.text;
        // The value is compared only for a text that was accepted and should be, since a refused
        // one has no value to check.
        if (ok && c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
}

// FAIL is reached only if the call returns without raising. "x" is no number at all, whereas
// "1E999" is well formed but beyond the largest double, about 1.8E308, and therefore an overflow.
TEST(ConvertLocale, CDblLocaleRaisesTypeMismatchAndOverflow)
{
    try {
        CDblLocale(QStringLiteral("x"), QStringLiteral(","), QStringLiteral("."));
        FAIL();
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number, kErrTypeMismatch);
    }
    try {
        CDblLocale(QStringLiteral("1E999"), QStringLiteral(","), QStringLiteral("."));
        FAIL();
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number, kErrOverflow);
    }
}

TEST(ConvertLocale, WholeNumberFormatRoundsHalvesAwayFromZero)
{
    EXPECT_EQ(FormatWholeNumber(2345.5), QStringLiteral("2346"));
    EXPECT_EQ(FormatWholeNumber(-2345.5), QStringLiteral("-2346"));
    EXPECT_EQ(FormatWholeNumber(2.4), QStringLiteral("2"));
    // A negative value that rounds to zero must lose its sign. The next case, 1e20, is larger than
    // a 64-bit integer can hold, so formatting must not pass through one.
    EXPECT_EQ(FormatWholeNumber(-0.4), QStringLiteral("0"));
    EXPECT_EQ(FormatWholeNumber(1e20), QStringLiteral("100000000000000000000"));
}

// The places count digits and not the sign: -42 with 4 places takes five characters. A longer
// number is never cut, and zero places still write one digit for 0.
TEST(ConvertLocale, ZeroPaddedFormatWritesAtLeastThePlaces)
{
    EXPECT_EQ(FormatZeroPadded(42, 4), QStringLiteral("0042"));
    EXPECT_EQ(FormatZeroPadded(-42, 4), QStringLiteral("-0042"));
    EXPECT_EQ(FormatZeroPadded(12345, 3), QStringLiteral("12345"));
    EXPECT_EQ(FormatZeroPadded(0, 0), QStringLiteral("0"));
}
