/*
 * Checks the functions that take single fields out of a separated answer, filter them to number
 * characters and split them into strings, singles or bytes. Outputs are often preset to a marker
 * such as 9 or x, which tells an untouched output from a written one. Tests that expect a bad
 * field install a recording UI service before the call and take it out at the end, because it is
 * shared by the whole test program. The splitters to singles run once per locale, since the point
 * in an answer must be read the same way under each.
 */
#include "FormatTestSupport.h"

#include "records/AppState.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormatFields.h"
#include "toolbox/modServices.h"

#include <gtest/gtest.h>

using namespace tormelle;
using namespace tormelle::test;

namespace {
// Lets a test mix control bytes such as 3 with text bytes without escape sequences.
QByteArray Bytes(std::initializer_list<int> codes)
{
    QByteArray b;
    for (int c : codes)
        b.append(static_cast<char>(c));
    return b;
}

// Whatever the reporter made of a report: a box, or a measurement message while measurement mode runs.
QStringList Reports(const RecordingUiServices& rec)
{
    // Boxes are listed before measurement messages, so the list does not give the order of arrival
    // when both kinds occur.
    QStringList texts;
    for (const auto& b : rec.boxes)
        texts << b.text;
    for (const auto& m : rec.measMessages)
        texts << m.text;
    return texts;
}
}  // namespace

TEST(FormatFields, ExtractSpecParameterTakesTheNthField)
{
    struct Case { const char* text; uint8_t n; bool numericOnly; const char* sep; const char* result; };
    // Fields count from 1, and field 0 or one past the end gives an empty text. The split comes
    // before the numeric filter: "1.5-2.5" cut at "-" gives "2.5" as field 2, without a minus. The
    // separator is case-sensitive, so "AxBXc" cut at "X" has "c" as its second field, and an empty
    // separator leaves the text whole.
    const Case cases[] = {
        {"12.5,3.0,7", 2, false, ",", "3.0"}, {"12.5,3.0,7", 4, false, ",", ""},
        {"a,b,", 3, false, ",", ""},          {"-1.5 mm", 1, true, ",", "-1.5"},
        {"12.5,3.0,7", 0, false, ",", ""},    {"abc", 1, false, ",", "abc"},
        {"x1y2", 1, true, ",", "12"},         {"1.5-2.5", 2, true, "-", "2.5"},
        {"1.5-2.5", 1, true, ".", "1"},       {"", 1, false, ",", ""},
        {"A;b;C", 2, false, ";", "b"},        {"AxBXc", 2, false, "X", "c"},
        {"a,b", 1, false, "", "a,b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fkt_FormatExtractSpecParameter(QString::fromLatin1(c.text), c.n, c.numericOnly,
                                                 QString::fromLatin1(c.sep)),
                  QString::fromLatin1(c.result))
            << c.text << " " << int(c.n);
}

TEST(FormatFields, ExtractSpecParameterByteNeverReturnsTheFinalByte)
{
    // The bytes are "1,2" followed by the end mark 3. Field 2 runs to the end of the answer, yet
    // it must come back as 50 alone, without that mark.
    const QByteArray answer = Bytes({49, 44, 50, 3});
    EXPECT_EQ(fkt_FormatExtractSpecParameterByte(answer, 1, false, QStringLiteral(",")), Bytes({49}));
    EXPECT_EQ(fkt_FormatExtractSpecParameterByte(answer, 2, false, QStringLiteral(",")), Bytes({50}));
    EXPECT_TRUE(fkt_FormatExtractSpecParameterByte(answer, 3, false, QStringLiteral(",")).isEmpty());
    EXPECT_TRUE(fkt_FormatExtractSpecParameterByte(QByteArray(), 1, false, QStringLiteral(",")).isEmpty());
    // With the numeric flag the letters around the number go as well: "a1.5x" becomes "1.5".
    EXPECT_EQ(fkt_FormatExtractSpecParameterByte(QByteArrayLiteral("a1.5x,2\x03"), 1, true, QStringLiteral(",")),
              QByteArrayLiteral("1.5"));
}

TEST(FormatFields, RestFromTheNthFieldKeepsLaterSeparators)
{
    // Only the separators before field n are consumed. Field 1 therefore gives the whole text
    // back, and a field that does not exist gives an empty one.
    EXPECT_EQ(fkt_FormatExtractSpecParameterUndRest(QStringLiteral("A,1.5,2.5,3.5"), 2, QStringLiteral(",")),
              QStringLiteral("1.5,2.5,3.5"));
    EXPECT_EQ(fkt_FormatExtractSpecParameterUndRest(QStringLiteral("SET 12 a b"), 3, QStringLiteral(" ")),
              QStringLiteral("a b"));
    EXPECT_EQ(fkt_FormatExtractSpecParameterUndRest(QStringLiteral("A"), 2, QStringLiteral(",")), QString());
    EXPECT_EQ(fkt_FormatExtractSpecParameterUndRest(QString(), 2, QStringLiteral(",")), QString());
    EXPECT_EQ(fkt_FormatExtractSpecParameterUndRest(QStringLiteral("A,B"), 1, QStringLiteral(",")),
              QStringLiteral("A,B"));
}

TEST(FormatFields, FindNthCommaCountsCommasFromOne)
{
    // The literal is split after \x02 because a hex escape takes in all hex digits that follow and
    // would swallow the 0.
    const QByteArray datagram = QByteArrayLiteral("\x02" "0,12,0,0,TEXT\x03X");
    // Positions count from 1 with the STX as byte 1: STX, "0", then the comma at 3. A result of 0
    // means there is no such comma.
    EXPECT_EQ(fkt_FormatFindNthComma(datagram, 1), 3);
    EXPECT_EQ(fkt_FormatFindNthComma(datagram, 4), 10);
    EXPECT_EQ(fkt_FormatFindNthComma(datagram, 5), 0);
    EXPECT_EQ(fkt_FormatFindNthComma(QByteArray(), 1), 0);
}

TEST(FormatFields, Split4ToStringFillsWhatIsThereAndReturnsOne)
{
    // Two fields are enough for kSplitOk here, and the outputs without a field keep their x. The
    // unit in "1.5 mm" is filtered away.
    QString a = QStringLiteral("x"), b = QStringLiteral("x"), c = QStringLiteral("x"), d = QStringLiteral("x");
    EXPECT_EQ(fkt_FormatSplit4ParameterToString(QStringLiteral("1.5 mm,2"), a, b, c, d), kSplitOk);
    EXPECT_EQ(a, QStringLiteral("1.5"));
    EXPECT_EQ(b, QStringLiteral("2"));
    EXPECT_EQ(c, QStringLiteral("x"));
    EXPECT_EQ(d, QStringLiteral("x"));
}

// The inputs use a decimal point in both runs, so a conversion that followed the locale's own
// separator would fail in one of them.
class FormatSplit : public BothLocales {};
INSTANTIATE_TEST_SUITE_P(Locales, FormatSplit, ::testing::Bool(), LocaleName);

TEST_P(FormatSplit, Split4ToSingleOfThreeValuesLeavesTheFourthAndFails)
{
    float a = 9, b = 9, c = 9, d = 9;
    // Unlike the split to strings, a missing fourth value is a failure, but the three values found
    // are still written. A caller that gets kSplitFailed therefore has partly changed outputs.
    EXPECT_EQ(fkt_FormatSplit4ParameterToSingle(QStringLiteral("1.5,-2,3.25"), a, b, c, d), kSplitFailed);
    EXPECT_FLOAT_EQ(a, 1.5f);
    EXPECT_FLOAT_EQ(b, -2.0f);
    EXPECT_FLOAT_EQ(c, 3.25f);
    EXPECT_FLOAT_EQ(d, 9.0f);
}

TEST_P(FormatSplit, Split4ToSingleOfFiveValuesSucceedsAndDropsTheFifth)
{
    float a = 0, b = 0, c = 0, d = 0;
    EXPECT_EQ(fkt_FormatSplit4ParameterToSingle(QStringLiteral("1,2,3,4,5"), a, b, c, d), kSplitOk);
    EXPECT_FLOAT_EQ(d, 4.0f);
}

TEST_P(FormatSplit, SingleSplittersCutToTheBandsDecimals)
{
    // The size of the value decides how many decimals stay, and the rest is cut, not rounded:
    // 12.3456 keeps two, 2345.67 none. -99.999 already counts to the next band, keeps one decimal
    // and becomes -99.9.
    float a = 0, b = 0;
    EXPECT_EQ(fkt_FormatSplit2ParameterToSingle(QStringLiteral("12.3456,2345.67"), a, b), kSplitOk);
    EXPECT_FLOAT_EQ(a, 12.34f);
    EXPECT_FLOAT_EQ(b, 2345.0f);
    EXPECT_EQ(fkt_FormatSplit2ParameterToSingle(QStringLiteral("1.23456 mm,-99.999"), a, b), kSplitOk);
    EXPECT_FLOAT_EQ(a, 1.234f);
    EXPECT_FLOAT_EQ(b, -99.9f);
    EXPECT_EQ(fkt_FormatSplit2ParameterToSingle(QStringLiteral("7"), a, b), kSplitFailed);
    EXPECT_FLOAT_EQ(a, 7.0f);
}

TEST_P(FormatSplit, EmptyOrNonNumericFieldCountsAsZeroAndGoesToTheErrorReporter)
{
    auto& rec = installRecordingUiServices();
    float a = 9, b = 9, c = 9, d = 9;
    // The second field is empty and the fourth is a letter. Both are overwritten with 0 and the
    // split still counts as successful.
    EXPECT_EQ(fkt_FormatSplit4ParameterToSingle(QStringLiteral("1,,3,x"), a, b, c, d), kSplitOk);
    EXPECT_FLOAT_EQ(a, 1.0f);
    EXPECT_FLOAT_EQ(b, 0.0f);
    EXPECT_FLOAT_EQ(c, 3.0f);
    EXPECT_FLOAT_EQ(d, 0.0f);
    // No box of the conversion itself; one report through the error reporter for the whole answer.
    const QStringList reports = Reports(rec);
    // Two bad fields must not lead to two reports.
    ASSERT_EQ(reports.size(), 1);
    EXPECT_FALSE(reports[0].startsWith(QStringLiteral("Ungültiger Zahlenwert")));
    EXPECT_TRUE(reports[0].contains(QStringLiteral("fkt_FormatSplit4ParameterToSingle (Value=1,,3,x)")));
    EXPECT_EQ(errorInfo().lngErrNumber, kErrTypeMismatch);
    setUiServices(nullptr);
}

TEST_P(FormatSplit, BrokenNumbersInAnAnswerCountAsZero)
{
    installRecordingUiServices();
    // These texts consist of number characters, so the filter lets them through and the conversion
    // itself has to give 0. The 5 behind them shows that the split goes on.
    for (const char* text : {"-", "1.2.3", "1-2", "."}) {
        float a = 9, b = 9;
        fkt_FormatSplit2ParameterToSingle(QString::fromLatin1(text) + QStringLiteral(",5"), a, b);
        EXPECT_FLOAT_EQ(a, 0.0f) << text;
        EXPECT_FLOAT_EQ(b, 5.0f) << text;
    }
    setUiServices(nullptr);
}

TEST(FormatFields, Split3BytesReadsWholeNumbersAndStopsAtABadOne)
{
    installRecordingUiServices();
    uint8_t a = 9, b = 9, c = 9;
    // There is no return value, so the markers are the only sign of what was read. The fourth
    // field is ignored.
    fkt_FormatSplit3BytParam(QStringLiteral("1,2,3,4"), a, b, c);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 3);
    a = b = c = 9;
    // An empty field is skipped: its output keeps 9 and the next field is still read.
    fkt_FormatSplit3BytParam(QStringLiteral("5,,7"), a, b, c);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 9);
    EXPECT_EQ(c, 7);
    a = b = c = 9;
    // 300 does not fit a uint8_t. The overflow ends the split, so the valid 3 behind it is not
    // read either.
    fkt_FormatSplit3BytParam(QStringLiteral("1,300,3"), a, b, c);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 9);
    EXPECT_EQ(c, 9);
    EXPECT_EQ(errorInfo().lngErrNumber, kErrOverflow);
    setUiServices(nullptr);
}

TEST(FormatFields, NumericFilterKeepsNumberCharactersAndExponentForms)
{
    struct Case { const char* text; const char* result; };
    // An empty text gives "0", but a text without any number characters gives an empty one.
    // "2E+3x" comes back whole, with its x, because of its exponent; a lowercase e is dropped like
    // other letters, so "-3e-2" becomes "-3-2".
    const Case cases[] = {{"12.50 mm", "12.50"}, {"abc", ""},      {"", "0"},       {"1.5E-03", "1.5E-03"},
                          {"E-5", "-5"},         {"1,5 kN", "1,5"}, {"2E+3x", "2E+3x"}, {"-3e-2", "-3-2"}};
    for (const Case& c : cases)
        EXPECT_EQ(fkt_FormatFilterOnlyNumericValue(QString::fromLatin1(c.text)), QString::fromLatin1(c.result))
            << c.text;
}

TEST(FormatFields, SwitchPointCleanUpFiltersTheValueAndDropsExtraFields)
{
    EXPECT_EQ(fkt_FormatBereinigeSchaltpunktParam(QStringLiteral("Y,1.000 N,ABS,X")), QStringLiteral("Y,1.000,ABS"));
    EXPECT_EQ(fkt_FormatBereinigeSchaltpunktParam(QStringLiteral("Y,1.000")), QStringLiteral("Y,1.000"));
    // The filter touches the second field alone: "v2" loses its letter while "x 1" and "m 3" stay
    // as they are.
    EXPECT_EQ(fkt_FormatBereinigeSchaltpunktParam(QStringLiteral("x 1,v2,m 3")), QStringLiteral("x 1,2,m 3"));
}
