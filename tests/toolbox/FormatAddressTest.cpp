/*
 * Pins down the conversions of IP addresses between dotted text, eight hex digits, fixed-width
 * text and a plain number. Most tests compare exact output, including that for short, overlong or
 * unreadable input, and the last one expects an error to be raised. No state is shared, so the
 * tests can run in any order.
 */
#include "toolbox/modConvert.h"
#include "toolbox/modFormatAddress.h"

#include <gtest/gtest.h>

using namespace tormelle;

TEST(FormatAddress, HexToDottedReadsEightPlacesRightAligned)
{
    struct Case { const char* hex; bool dots; const char* result; };
    // Only the eight rightmost digits count: "123C0A80105" loses its "123", and "A80105" is filled
    // with zeros on the left, giving 000 as first part. The unreadable pair "0G" becomes 000
    // instead of raising an error.
    const Case cases[] = {
        {"C0A80105", true, "192.168.001.005"}, {"C0A80105", false, "192168001005"},
        {"A80105", true, "000.168.001.005"},   {"123C0A80105", true, "192.168.001.005"},
        {"c0a80105", true, "192.168.001.005"}, {"", true, "000.000.000.000"},
        {"0G0A0B0C", true, "000.010.011.012"}, {"FFFFFFFF", true, "255.255.255.255"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fkt_FormatHexToIpAddress(QString::fromLatin1(c.hex), c.dots), QString::fromLatin1(c.result)) << c.hex;
}

TEST(FormatAddress, DottedToHexGivesTwoUpperCaseDigitsPerPart)
{
    struct Case { const char* dotted; const char* hex; };
    // Three parts give six digits, which are filled on the left: C0A801 becomes 00C0A801. Blanks
    // around a part are ignored.
    const Case cases[] = {{"192.168.1.5", "C0A80105"}, {"10.0.0.1", "0A000001"}, {"255.255.255.255", "FFFFFFFF"},
                          {"192.168.1", "00C0A801"},   {"127.0.0.1", "7F000001"}, {" 192 .168.001.5", "C0A80105"}};
    for (const Case& c : cases)
        EXPECT_EQ(fkt_FormatIpAddressToHex(QString::fromLatin1(c.dotted)), QString::fromLatin1(c.hex)) << c.dotted;
}

TEST(FormatAddress, AddressNumberNeedsNoOverflow)
{
    // 192 * 16777216 + 168 * 65536 + 1 * 256 + 5 = 3232235781, which is beyond a signed 32-bit
    // number.
    EXPECT_EQ(fkt_FormatIpAddressToNumber(QStringLiteral("192.168.1.5")), 3232235781LL);
    // Here the third part alone contributes 128 * 256 = 32768, one more than a signed 16-bit
    // number holds.
    EXPECT_EQ(fkt_FormatIpAddressToNumber(QStringLiteral("192.168.128.1")), 3232268289LL);
    EXPECT_EQ(fkt_FormatIpAddressToNumber(QStringLiteral("255.255.255.255")), 4294967295LL);
    EXPECT_NE(fkt_FormatIpAddressToNumber(QStringLiteral("10.0.0.1")), fkt_FormatIpAddressToNumber(QStringLiteral("10.0.1.0")));
}

TEST(FormatAddress, FixedWidthWritesThreeDigitsPerPart)
{
    EXPECT_EQ(fkt_FormatIpAddressFixedWidth(QStringLiteral("192.168.1.5")), QStringLiteral("192.168.001.005"));
    // A missing fourth part stays empty, but the dot before it is still written.
    EXPECT_EQ(fkt_FormatIpAddressFixedWidth(QStringLiteral("192.168.1")), QStringLiteral("192.168.001."));
}

TEST(FormatAddress, HexByteAndCharsFromRight)
{
    EXPECT_EQ(fkt_FormatHexByte(5), QStringLiteral("05"));
    EXPECT_EQ(fkt_FormatHexByte(192), QStringLiteral("C0"));
    // Two digits are the minimum width; a larger value is written in full and not cut.
    EXPECT_EQ(fkt_FormatHexByte(256), QStringLiteral("100"));
    EXPECT_EQ(fkt_FormatGetCharsFromRight(QStringLiteral("C0A80105"), 8, 2), QStringLiteral("C0"));
    // The start place is counted from the right, and places beyond the text read as 0. In
    // "A80105", places 8 and 7 are missing, so the result is "00"; starting at 7 gives one filled
    // 0 and then the A.
    EXPECT_EQ(fkt_FormatGetCharsFromRight(QStringLiteral("A80105"), 8, 2), QStringLiteral("00"));
    EXPECT_EQ(fkt_FormatGetCharsFromRight(QStringLiteral("A80105"), 7, 2), QStringLiteral("0A"));
    EXPECT_EQ(fkt_FormatGetCharsFromRight(QStringLiteral("A80105"), 2, 2), QStringLiteral("05"));
}

TEST(FormatAddress, APartThatIsNoNumberRaisesForTheCallersTrap)
{
    try {
        fkt_FormatIpAddressToHex(QStringLiteral("1-2.0.0.1"));
        // Reached only if the call returned normally, so a silently converted "1-2" fails the
        // test.
        FAIL() << "no error raised";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number, kErrTypeMismatch);
    }
}
