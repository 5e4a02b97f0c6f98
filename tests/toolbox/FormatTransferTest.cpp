/*
 * Checks the transfer form of number texts, which fkt_FormatConvTransferValue both writes and
 * reads. It replaces each digit d by 9-d, reverses the digits while the separator keeps its place,
 * and marks a text without a minus by a trailing one. The value tests run under a comma and a
 * point locale with the same expected texts.
 */
#include "FormatTestSupport.h"

#include "common/TestSupport.h"
#include "toolbox/modConvert.h"
#include "toolbox/modFormatTransfer.h"

#include <gtest/gtest.h>

using namespace tormelle;
using namespace tormelle::test;

namespace {
int ErrorOf(const QString& text)
{
    return runtimeErrorOf([&] { fkt_FormatConvTransferValue(text); });
}
}  // namespace

class FormatTransfer : public BothLocales {};
INSTANTIATE_TEST_SUITE_P(Locales, FormatTransfer, ::testing::Bool(), LocaleName);

TEST_P(FormatTransfer, EncodesAndDecodesByTheTable)
{
    struct Case { const char* in; const char* out; };
    // Traced for "12.5": the complements 8, 7, 4 reversed give 4, 7, 8, the point stays after the
    // second place, and the missing minus adds one: "47.8-". Blanks and a point at the end are
    // dropped.
    const Case cases[] = {
        {"12.5", "47.8-"},    {"47.8-", "12.5"},  {"-12.5", "47.8"}, {"47.8", "12.5-"},
        {"123.45", "456.78-"}, {"0.150", "9.489-"}, {"0", "9-"},      {"-0", "9-"},
        {"9", "0-"},          {"", "-"},          {"5.", "4-"},      {"12 345", "45678-"},
        {"12,5", "47,8-"},    {"-0.000", "9.999-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fkt_FormatConvTransferValue(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

TEST_P(FormatTransfer, IsItsOwnInverseUpToTheMinusSign)
{
    for (const char* plain : {"0.5", "1.234", "99.9", "9", "1000", "3.14159", "0"}) {
        const QString encoded = fkt_FormatConvTransferValue(QString::fromLatin1(plain));
        EXPECT_EQ(fkt_FormatConvTransferValue(encoded), QString::fromLatin1(plain)) << plain;
    }
}

// A trailing minus counts even on zero, so "0-" gives back "9", while "-0" in the table above is
// treated as plain zero and gives "9-".
TEST_P(FormatTransfer, EncodedNinesDecodeWithoutASign)
{
    EXPECT_EQ(fkt_FormatConvTransferValue(QStringLiteral("9")), QStringLiteral("0-"));
    EXPECT_EQ(fkt_FormatConvTransferValue(QStringLiteral("0-")), QStringLiteral("9"));
    EXPECT_EQ(fkt_FormatConvTransferValue(QStringLiteral("00.0-")), QStringLiteral("99.9"));
    EXPECT_EQ(fkt_FormatConvTransferValue(QStringLiteral("-99.9")), QStringLiteral("00.0"));
    EXPECT_EQ(fkt_FormatConvTransferValue(QStringLiteral("00.0")), QStringLiteral("99.9-"));
}

// A lone minus or one between digits is an error, although the empty text is accepted and gives
// "-".
TEST_P(FormatTransfer, TextsWithoutANumberRaiseTypeMismatch)
{
    for (const char* text : {"1.2.3", "abc", "-", "1-2"})
        EXPECT_EQ(ErrorOf(QString::fromLatin1(text)), kErrTypeMismatch) << text;
}

TEST(FormatTransfer, DigitComplementOfANonDigitIsZero)
{
    EXPECT_EQ(fkt_FormatConvTransferDigit(QStringLiteral("3")), QStringLiteral("6"));
    EXPECT_EQ(fkt_FormatConvTransferDigit(QStringLiteral("x")), QStringLiteral("0"));
}
