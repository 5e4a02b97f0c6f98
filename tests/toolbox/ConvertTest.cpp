/*
 * Checks the conversions between numbers, texts and dates, the Like pattern match and the local
 * clock's days. Strict readers such as CInt and CDbl raise a numbered error that runtimeErrorOf
 * returns, while Val, IsNumeric and the stored date readers answer without one. Most tests run a
 * table of inputs through one function and name the failing entry. Several tie functions together:
 * a Single widened to Double must equal its own text read back, and a date must survive the way to
 * its serial number and back.
 */
#include "toolbox/modConvert.h"

#include "common/ScopedTimeZone.h"
#include "common/TestSupport.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <vector>
#include <gtest/gtest.h>

using namespace tormelle;
using namespace tormelle::test;

// An exact half goes to the even neighbour: 1.5 and 2.5 both give 2, and 0.5 gives 0. The range
// applies to the rounded result, which is why -32768.5 is accepted: its even neighbour -32768
// still fits.
TEST(Convert, IntegerConversionRoundsHalvesToEven)
{
    struct Case { double in; int out; };
    const Case cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
                          {2.4999, 2}, {2.5001, 3}, {32767.4, 32767}, {-32768.5, -32768}};
    for (const Case& c : cases)
        EXPECT_EQ(CInt(c.in), c.out) << c.in;
    EXPECT_EQ(CLng(2147483647.4), 2147483647);
    EXPECT_EQ(CByte(254.5), 254);
}

TEST(Convert, OutOfRangeRaisesOverflow6)
{
    EXPECT_EQ(runtimeErrorOf([] { CInt(32767.5); }), kErrOverflow);  // rounds to 32768
    // -32768.6 is nearer to -32769, one below the smallest 16-bit value.
    EXPECT_EQ(runtimeErrorOf([] { CInt(-32768.6); }), kErrOverflow);
    EXPECT_EQ(runtimeErrorOf([] { CLng(2147483648.0); }), kErrOverflow);
    EXPECT_EQ(runtimeErrorOf([] { CByte(-1); }), kErrOverflow);
    EXPECT_EQ(runtimeErrorOf([] { CSng(1e300); }), kErrOverflow);
    // The text is a proper number that is too large, hence overflow and not a type mismatch.
    EXPECT_EQ(runtimeErrorOf([] { CInt(QStringLiteral("40000")); }), kErrOverflow);
}

// Empty and blank texts raise an error here, although Val reads them as 0. "1,5" fails because
// CDbl knows only the decimal point; CDblLocale is the one that takes other separators.
TEST(Convert, NonNumericTextRaisesTypeMismatch13)
{
    for (const char* text : {"abc", "1.2.3", "", " ", "1e", "--1", "1,5"})
        EXPECT_EQ(runtimeErrorOf([&] { CDbl(QString::fromLatin1(text)); }), kErrTypeMismatch) << text;
    EXPECT_EQ(runtimeErrorOf([] { CInt(QStringLiteral("x1")); }), kErrTypeMismatch);
}

TEST(Convert, TextConversionsReadThePointFormWhateverTheLocale)
{
    EXPECT_DOUBLE_EQ(CDbl(QStringLiteral(" 12.5 ")), 12.5);
    EXPECT_DOUBLE_EQ(CDbl(QStringLiteral("-1.5E3")), -1500.0);
    // D works as an exponent mark like E: 2D2 is 2 * 100.
    EXPECT_DOUBLE_EQ(CDbl(QStringLiteral("2D2")), 200.0);
    EXPECT_DOUBLE_EQ(CDbl(QStringLiteral(".5")), 0.5);
    EXPECT_EQ(CInt(QStringLiteral("2.5")), 2);
    // Four hexadecimal digits are taken as a 16-bit pattern with sign. FFFF has all bits set,
    // which is -1 and not 65535.
    EXPECT_EQ(CInt(QStringLiteral("&HFFFF")), -1);
    EXPECT_EQ(CLng(QStringLiteral("&H10")), 16);
}

TEST(Convert, PlainDigitRunsReadAsTheNumberTheyWrite)
{
    // Up to nine digits, ten and more, with blanks or a sign around them: all read alike.
    struct Case { const char* text; double value; };
    // The lengths lie on both sides of nine digits, the longest run that always fits a 32-bit
    // integer. "00000000012" is long by its zeros but small in value, so length alone must not
    // decide the result.
    const Case cases[] = {{"0", 0},           {"7", 7},          {"007", 7},          {"123456789", 123456789},
                          {"999999999", 999999999}, {"1234567890", 1234567890}, {"00000000012", 12},
                          {" 42", 42},        {"42 ", 42},       {"+42", 42},         {"-42", -42}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(CDbl(QString::fromLatin1(c.text)), c.value) << c.text;
    // A digit of another script is no number.
    EXPECT_FALSE(IsNumeric(QString::fromUtf8("4\u0662")));
    // The limits hold for text just as for numbers: the largest value passes and one more
    // overflows.
    EXPECT_EQ(CLng(QStringLiteral("2147483647")), 2147483647);
    EXPECT_EQ(runtimeErrorOf([] { CLng(QStringLiteral("2147483648")); }), kErrOverflow);
    EXPECT_EQ(CByte(QStringLiteral("255")), 255);
    EXPECT_EQ(runtimeErrorOf([] { CByte(QStringLiteral("256")); }), kErrOverflow);
}

// One digit on either side of the point is enough, and outer blanks are allowed. An inner blank,
// an exponent without a number before it or a bare &H is not.
TEST(Convert, IsNumericAcceptsNumbersOnly)
{
    struct Case { const char* text; bool numeric; };
    const Case cases[] = {{"1", true}, {" -1.25 ", true}, {"+3", true}, {"1E5", true}, {"1.", true},
                          {".5", true}, {"&H1F", true}, {"", false}, {"abc", false}, {"1.2.3", false},
                          {"12a", false}, {"1 2", false}, {"E5", false}, {"&H", false}, {"&HXYZ", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsNumeric(QString::fromLatin1(c.text)), c.numeric) << c.text;
}

// Reading stops at the first character that cannot continue the number, and what was read so far
// counts. Blanks are skipped even between digits, so " 1 2 3" is 123 although IsNumeric refuses "1
// 2". An exponent mark without digits is dropped: "7e" is 7.
TEST(Convert, ValReadsTheLeadingNumberAndNeverRaises)
{
    struct Case { const char* text; double value; };
    const Case cases[] = {{"12abc", 12}, {" 1 2 3", 123}, {"abc", 0}, {"", 0}, {"-3.5kg", -3.5},
                          {"1.2.3", 1.2}, {"&HFF", 255}, {"1e3x", 1000}, {"7e", 7}, {".", 0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(Val(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(Convert, SinglePrecisionTextsHaveSevenSignificantDigits)
{
    struct Case { float in; const char* out; };
    // Seven digits remain after rounding: 1234567.8 becomes 1234568. A value needing eight digits
    // before the point switches to the exponent form, as does 0.00001, while 0.0001 is still
    // written plainly.
    const Case cases[] = {{1.5f, "1.5"}, {0.1f, "0.1"}, {-2.0f, "-2"}, {0.0f, "0"}, {1234567.8f, "1234568"},
                          {12345678.0f, "1.234568E+07"}, {0.0001f, "0.0001"}, {0.00001f, "1E-05"},
                          {3.14159265f, "3.141593"}, {100.0f, "100"}};
    for (const Case& c : cases)
        EXPECT_EQ(SngToStr(c.in), QString::fromLatin1(c.out)) << c.out;
    EXPECT_EQ(DblToStr(0.1), QStringLiteral("0.1"));
    // A Double shows fifteen significant digits where a Single shows seven.
    EXPECT_EQ(DblToStr(1.0 / 3.0), QStringLiteral("0.333333333333333"));
    // StrSng keeps the place of the sign: a blank for a positive number, the minus for a negative
    // one.
    EXPECT_EQ(StrSng(2.5f), QStringLiteral(" 2.5"));
    EXPECT_EQ(StrSng(-2.5f), QStringLiteral("-2.5"));
}

// The result is the Double nearest to the seven-digit text and not the widened bits. 12.34f widens
// to about 12.34000015, but its text says 12.34; 12345678 becomes 12345680 since the eighth digit
// is not shown. The comparison is exact on purpose.
TEST(Convert, SingleHandedOnAsTheValueItsTextShows)
{
    struct Case { float in; double out; };
    const Case cases[] = {{12.34f, 12.34}, {0.1f, 0.1}, {-0.7f, -0.7}, {11.34f, 11.34}, {20.0f, 20.0},
                          {12345678.0f, 12345680.0}, {0.00001f, 1e-05}};
    for (const Case& c : cases)
        EXPECT_EQ(SngToDblAsShown(c.in), c.out) << c.out;
    EXPECT_NE(static_cast<double>(12.34f), 12.34);  // what a plain widening would give
}

TEST(Convert, SingleHandedOnAsItsTextShowsAlsoWhenTheSameValuesComeAgainInAnyOrder)
{
    // Values as a program's windows and a curve bring them, many of them again and again, mixed with
    // values that share most of their bits: each is the value its text shows, every time.
    std::vector<float> values{0.0F, -0.0F, 1.0F, -1.0F, 12.34F, 0.1F, 1e-05F, 3.4028235e38F, -1.17549435e-38F,
                              1.4e-45F, 16777216.0F, 16777217.0F, 0.3F, 0.30000001F};
    // A fixed start value makes the sequence the same in each run, so a failure can be repeated.
    // The unsigned arithmetic wraps at 32 bits by definition.
    uint32_t bits = 0x3F8CCCCDu;
    for (int i = 0; i < 400; ++i) {
        bits = bits * 1664525u + 1013904223u;
        float v;
        // The mask keeps the sign and the 23 fraction bits, and the OR sets one common exponent,
        // so these values differ only in sign and fraction.
        const uint32_t kept = (bits & 0x807FFFFFu) | 0x3F000000u;  // 0.5 to 2, either sign
        std::memcpy(&v, &kept, sizeof v);
        values.push_back(v);
        values.push_back(v * 1000.0F);
        // Appends a value already in the list once more. The index is taken modulo the current
        // size and stays in range while the list grows.
        values.push_back(values[static_cast<size_t>(bits % values.size())]);
    }
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < values.size(); ++i) {
            // The list holds 14 + 3 * 400 = 1214 values. The steps 7919 and 3 * 7919 share no
            // factor with 1214, so rounds one and three visit each entry once, in different
            // orders. The step 2 * 7919 shares the factor 2, so round two visits every other entry
            // twice.
            const float v = values[(i * (round + 1) * 7919) % values.size()];
            const double expected = CDbl(SngToStr(v));
            const double got = SngToDblAsShown(v);
            // Compares the bytes and not the values, since == would take 0.0 and -0.0 for equal.
            EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << SngToStr(v).toStdString() << " " << got;
        }
    }
    // NaN is unequal even to itself and needs isnan. Both infinities must pass through with their
    // sign.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(std::isnan(SngToDblAsShown(nan)));
    EXPECT_EQ(SngToDblAsShown(std::numeric_limits<float>::infinity()), std::numeric_limits<double>::infinity());
    EXPECT_EQ(SngToDblAsShown(-std::numeric_limits<float>::infinity()), -std::numeric_limits<double>::infinity());
}

TEST(Convert, DateSerialNumbersCountFrom18991230)
{
    EXPECT_DOUBLE_EQ(DateToSerial(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
    // The whole part counts days and the fraction is the time of day: two days after the start at
    // noon is 2.5. In the same way .25 of 24 hours is 6:00 below.
    EXPECT_DOUBLE_EQ(DateToSerial(QDateTime(QDate(1900, 1, 1), QTime(12, 0))), 2.5);
    EXPECT_DOUBLE_EQ(DateToSerial(QDateTime(QDate(2024, 1, 1), QTime(0, 0))), 45292.0);
    const QDateTime back = SerialToDate(45292.25);
    EXPECT_EQ(back.date(), QDate(2024, 1, 1));
    EXPECT_EQ(back.time(), QTime(6, 0));
    // This time of day is no exact binary fraction of a day, so the way back has to arrive at
    // whole milliseconds again for the two to be equal.
    const QDateTime sample(QDate(2026, 12, 14), QTime(13, 45, 30, 500));
    EXPECT_EQ(SerialToDate(DateToSerial(sample)), sample);
}

// Stored times come in the form of the system that wrote them: German, English, French or Italian,
// short or long, with or without seconds. Each reads as the time it names; a day-month order that
// the numbers leave open follows the form (12-hour clock: month first, else day first).
TEST(Convert, StoredTimesReadInTheFormsOfTheFourLanguages)
{
    const QDateTime evening(QDate(2026, 12, 15), QTime(18, 49));
    const QDateTime withSeconds(QDate(2026, 12, 15), QTime(18, 49, 5));
    // Two-digit years turn over at 50: 49 is 2049 and 50 is 1950. 12 AM is hour 0 and 12 PM is
    // hour 12. "12/15/2026 18:49" has no AM or PM but still reads month first, because 15 cannot
    // be a month.
    const struct {
        const char* text;
        QDateTime time;
    } cases[] = {
        {"15.12.26 18:49", evening},
        {"15.12.2026 18:49:05", withSeconds},
        {"5.3.2026 7:04:09", QDateTime(QDate(2026, 3, 5), QTime(7, 4, 9))},
        {"12/15/26 6:49 PM", evening},
        {"12/15/2026 6:49:05 PM", withSeconds},
        {"3/5/26 12:05 AM", QDateTime(QDate(2026, 3, 5), QTime(0, 5))},
        {"3/5/26 12:05 PM", QDateTime(QDate(2026, 3, 5), QTime(12, 5))},
        {"15/12/2026 18:49:05", withSeconds},
        {"05/03/2026 18:49", QDateTime(QDate(2026, 3, 5), QTime(18, 49))},
        {"15/12/26 18:49:05", withSeconds},
        {"2026-12-15 18:49:05", withSeconds},
        {"2026-12-14T10:20:30", QDateTime(QDate(2026, 12, 14), QTime(10, 20, 30))},
        {"15.12.2026", QDateTime(QDate(2026, 12, 15), QTime(0, 0))},
        {"15.12.98 08:00", QDateTime(QDate(1998, 12, 15), QTime(8, 0))},
        // Separators, blanks and orders at the edges of the plain forms.
        {"15.12.2026, 18:49", evening},
        {"2026-12-15T 18:49:05", withSeconds},
        {"15.12.2026  18:49", evening},
        {"15.12.2026 18:49\n", evening},
        {"12/15/2026 18:49", evening},
        {"15/12/2026 18:49", evening},
        {"2026.12.15 18:49", evening},
        {"15.12.49", QDateTime(QDate(2049, 12, 15), QTime(0, 0))},
        {"15.12.50", QDateTime(QDate(1950, 12, 15), QTime(0, 0))},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadStoredDateTime(QLatin1String(c.text)), c.time) << c.text;
        // The fields alone read the same day and time of day.
        QDate date;
        QTime time;
        // Both readers must agree on each text, the accepted ones here and the refused ones
        // further down.
        EXPECT_TRUE(ReadStoredDateTimeFields(QLatin1String(c.text), &date, &time)) << c.text;
        EXPECT_EQ(date, c.time.date()) << c.text;
        EXPECT_EQ(time, c.time.time()) << c.text;
    }
    // What the program writes now reads back as it was.
    EXPECT_EQ(ReadStoredDateTime(GeneralDateTimeText(withSeconds)), withSeconds);
    // Refused are days and hours that do not exist, 13 combined with PM, trailing words, mixed
    // separators, and fields with too many or too few digits such as 10:200 or a three-digit year.
    // The answer is an invalid date and not a raised error.
    for (const char* text : {"", "later", "31.02.2026 10:00", "13/13/2026 10:00", "15.12.2026 25:00", "15.12.2026 13:00 PM",
                             "15.12.2026 10:00 and more", "1.2.3", "15.12.2026 10:200", "123.12.2026",
                             "2026.12.2015", "15.12.202", "15.12.2026 10", "15-12.2026", "15.12.2026 10:00:5"}) {
        EXPECT_FALSE(ReadStoredDateTime(QLatin1String(text)).isValid()) << text;
        QDate date;
        QTime time;
        EXPECT_FALSE(ReadStoredDateTimeFields(QLatin1String(text), &date, &time)) << text;
    }
    // Shown in the program's form; what is no time stays as it is.
    EXPECT_EQ(ShownDateTimeText(QStringLiteral("12/15/2026 6:49:05 PM")), GeneralDateTimeText(withSeconds));
    EXPECT_EQ(ShownDateTimeText(QStringLiteral("15.12.2026 18:49:05")), GeneralDateTimeText(withSeconds));
    EXPECT_EQ(ShownDateTimeText(QStringLiteral("no time")), QStringLiteral("no time"));
}

// A hyphen at either end of a list stands for itself, and so do *, # and ? inside one. An empty
// list [] matches no character at all, so K[]07 fits K07, while [!] takes the K. Ignoring case
// does not turn ß into SS. For "AAB" against "*AB" the star must be able to take more after a
// first failed try.
TEST(Convert, LikeMatchesTheWholeValueWithoutRegardToCase)
{
    struct Case { const char* value; const char* pattern; bool match; };
    const Case cases[] = {
        {"K07", "K07", true},        {"k07", "K07", true},         {"K07", "k07", true},
        {"K070", "K07", false},      {"AK07", "K07", false},       {"", "*", true},
        {"anything", "*", true},     {"", "", true},               {"x", "", false},
        {"K07", "K*", true},         {"K", "K*", true},            {"AK", "K*", false},
        {"K07", "*7", true},         {"K07", "*0*", true},         {"K07", "?07", true},
        {"07", "?07", false},        {"K07", "K##", true},         {"KA7", "K##", false},
        {"K07", "[JK]07", true},     {"L07", "[JK]07", false},     {"k07", "[a-m]07", true},
        {"N07", "[a-m]07", false},   {"N07", "[!a-m]07", true},    {"K07", "[!a-m]07", false},
        {"-", "[-a]", true},         {"-", "[a-]", true},          {"*", "[*]", true},
        {"x", "[*]", false},         {"#", "[#]", true},           {"?", "[?]", true},
        {"K07", "K[]07", true},      {"K07", "[!]07", true},       {"a]b", "a]b", true},
        {"STRASSE", "straße", false}, {"straße", "STRAßE", true},  {"Übel", "üBEL", true},
        {"AAB", "*AB", true},        {"ABAB", "*AB*AB", true},     {"ABA", "*AB*AB", false},
        {"", "?", false},            {"abc", "***c", true},
    };
    // UTF-8 is needed here because the table contains ß and Ü.
    for (const Case& c : cases)
        EXPECT_EQ(Like(QString::fromUtf8(c.value), QString::fromUtf8(c.pattern)), c.match)
            << c.value << " Like " << c.pattern;
    // A lone star is recognised from the pattern without any value; stars followed by a character
    // are not.
    EXPECT_TRUE(LikePattern(QStringLiteral("*")).matchesEverything());
    EXPECT_FALSE(LikePattern(QStringLiteral("**x")).matchesEverything());
}

TEST(Convert, LikeRaisesInvalidPatternForAnUnclosedListOrABackwardRange)
{
    for (const char* pattern : {"[", "K[07", "[z-a]", "a[9-0]b"})
        EXPECT_EQ(runtimeErrorOf([&] { LikePattern p(QString::fromUtf8(pattern)); }), kErrInvalidPattern) << pattern;
    EXPECT_EQ(RuntimeErrorDescription(kErrInvalidPattern), QStringLiteral("Invalid pattern string"));
    // A closing bracket without an opening one is an ordinary character. 0 is what runtimeErrorOf
    // returns when nothing was raised.
    EXPECT_EQ(runtimeErrorOf([] { LikePattern p(QStringLiteral("]")); }), 0);
}


// The local clock's days give the same answer as a local date and time of each quarter hour, on the
// days of both changes of summer time, the days around them and an ordinary day, asked in any order.
TEST(LocalClock, ShowsATimeExactlyWhenALocalTimeOfItIsValid)
{
    // The zones and the quarter hours they skip among the days below (31 March is asked twice).
    const struct {
        // The text carries its own change rules: M3.5.0 is the last Sunday of March, 31 March in
        // 2024, and M3.2.0 the second Sunday, 10 March. One skipped hour is four quarter hours,
        // and the day asked twice makes 2 * 4.
        const char* zone;
        int skipped;
    } zones[] = {{"CET-1CEST,M3.5.0,M10.5.0/3", 2 * 4}, {"EST5EDT,M3.2.0,M11.1.0", 4}, {"UTC0", 0}};
    for (const auto& [zone, expectedSkipped] : zones) {
        SCOPED_TRACE(zone);
        // The zone must be in force before the clock is made and any QDateTime is built, as both
        // sides of the comparison depend on the local zone.
        const ScopedTimeZone scoped(zone);
        // One clock serves the whole list of days, so going back from July to March tests that an
        // answer does not depend on the day asked before.
        LocalClockDays clock;
        int skipped = 0;
        for (const QDate day : {QDate(2024, 3, 9), QDate(2024, 3, 10), QDate(2024, 3, 11), QDate(2024, 3, 30),
                                QDate(2024, 3, 31), QDate(2024, 4, 1), QDate(2024, 10, 27), QDate(2024, 11, 3),
                                QDate(2024, 7, 1), QDate(2024, 3, 31)}) {
            // 1440 minutes in steps of 15 make 96 times a day.
            for (int minute = 0; minute < 24 * 60; minute += 15) {
                const QTime time(minute / 60, minute % 60);
                const bool valid = QDateTime(day, time).isValid();
                skipped += valid ? 0 : 1;
                EXPECT_EQ(clock.shows(day, time), valid) << qPrintable(day.toString(Qt::ISODate)) << " "
                                                          << qPrintable(time.toString());
            }
        }
        // Without this count the test could pass with a zone that never took effect, both sides
        // agreeing that every time is valid. The autumn days add nothing to it, since a repeated
        // hour is still valid.
        EXPECT_EQ(skipped, expectedSkipped);
        // A null date or a null time is answered with false and raises no error.
        EXPECT_FALSE(clock.shows(QDate(), QTime(1, 0)));
        EXPECT_FALSE(clock.shows(QDate(2024, 7, 1), QTime()));
    }
}
