// Byte vectors of the instrument's line protocols, as the simulator writes and reads them.

#include "SimProtocol.h"
#include "SimUdpStation.h"

#include <gtest/gtest.h>

using namespace tormelle::sim;

TEST(SimBlockCheck, OfStxAbcEtxIsE3)
{
    // The literal is split because "\x02abc" would be read as one long hexadecimal escape.
    EXPECT_EQ(blockCheck(QByteArray("\x02" "abc\x03")), 0xE3);
}

TEST(SimBlockCheck, WithoutStxCoversEveryByte)
{
    EXPECT_EQ(blockCheck(QByteArray("abc")), 0xE0);
}

TEST(SimBlockCheck, SelectionPrefixBeforeStxIsNotCounted)
{
    EXPECT_EQ(blockCheck(QByteArray("05SR\x02" "abc\x03")), 0xE3);
}

TEST(SimUdpRequest, DiscoveryRequestIsTheTwelveKnownBytes)
{
    // The bytes are spelled out instead of being built with blockCheck(), so the closing check
    // byte A7 is tested too.
    const QByteArray expected = QByteArray::fromHex("02302C312C425549443F03A7");
    EXPECT_EQ(udpRequestDatagram("BUID?", 1, false), expected);
}

TEST(SimUdpRequest, InfoWithSequenceSevenIsTheKnownDatagram)
{
    EXPECT_EQ(udpRequestDatagram("INFO?", 7, false), QByteArray::fromHex("02302C372C494E464F3F03B5"));
}

// One pair serves both directions, so the values must survive encoding unchanged.
struct CompressedCase {
    QList<int> values;
    const char* text;
};

class SimCompressedHex : public ::testing::TestWithParam<CompressedCase> {};

TEST_P(SimCompressedHex, EncodesAndReadsBack)
{
    const CompressedCase& c = GetParam();
    EXPECT_EQ(encodeCompressedHex(c.values), QByteArray(c.text));
    QList<int> back;
    ASSERT_TRUE(decodeCompressedHex(c.text, &back));
    EXPECT_EQ(back, c.values);
}

// Seventeen zeros are one value and sixteen equal differences, hence the hexadecimal run length
// 10. From -32768 to -1 is 32767, the largest step that fits, written 7FFF.
INSTANTIATE_TEST_SUITE_P(
    Examples, SimCompressedHex,
    ::testing::Values(CompressedCase{{0, 5, 5, 5, 5, 2}, "0,5,M3*0,FFFD"}, CompressedCase{{7, 7, 7, 7}, "7,M3*0"},
                      CompressedCase{{1, 2, 3}, "1,1,1"}, CompressedCase{{5, 10, 15, 20}, "5,M3*5"},
                      CompressedCase{QList<int>(17, 0), "0,M10*0"}, CompressedCase{{-1}, "FFFF"},
                      CompressedCase{{-32768, -1}, "8000,7FFF"}));

TEST(SimCompressedHex, FourThousandPointsReadBack)
{
    QList<int> values;
    // The samples rise by 37 from -10000 to 9980, then fall by 19963, which still fits 16 bits.
    // The first climb has 540 equal steps, so run lengths of several hexadecimal digits are
    // covered ("M21C*25").
    for (int i = 0; i < 4000; ++i)
        values.append((i * 37) % 20000 - 10000);
    QList<int> back;
    ASSERT_TRUE(decodeCompressedHex(encodeCompressedHex(values), &back));
    EXPECT_EQ(back, values);
}

TEST(SimCompressedHex, RunItemWithoutStarIsMalformed)
{
    QList<int> back;
    // The leading 1 is valid and already stored when the run item is refused; only the return
    // value tells of the failure.
    EXPECT_FALSE(decodeCompressedHex("1,M3", &back));
}

TEST(SimScrambler, RoundTripsSevenBitTextAndSetsBitSeven)
{
    // Fourteen characters cover the six-byte pattern more than twice, so each key byte is both
    // added and subtracted.
    const QByteArray plain = "BZUG? ,!09azAZ";
    const QByteArray scrambled = scramble(plain, QStringLiteral("12345678"), kDefaultScrambleConstant);
    for (char c : scrambled)
        EXPECT_TRUE(static_cast<quint8>(c) & 0x80);
    EXPECT_EQ(unscramble(scrambled, QStringLiteral("12345678"), kDefaultScrambleConstant), plain);
}

TEST(SimScrambler, KeyTakesSixthFifthAndFourthDigitPlusConstant)
{
    const auto key = scrambleKey(QStringLiteral("12345678"), 17);
    EXPECT_EQ(key[0], 6 + 17);
    EXPECT_EQ(key[1], 5 + 17);
    EXPECT_EQ(key[2], 4 + 17);
    // "123" has no fourth to sixth character, so each digit counts as 0 and the constant alone
    // remains.
    const auto shortKey = scrambleKey(QStringLiteral("123"), 17);
    EXPECT_EQ(shortKey[0], 17);
    EXPECT_EQ(shortKey[1], 17);
    EXPECT_EQ(shortKey[2], 17);
}

TEST(SimScrambler, FirstByteIsAddedSecondSubtracted)
{
    // key bytes 6+17=23, 5+17=22: 'A'(65)+23 = 88 | 0x80; 'B'(66)-22 = 44 | 0x80
    const QByteArray s = scramble("AB", QStringLiteral("12345678"), 17);
    EXPECT_EQ(static_cast<quint8>(s.at(0)), (65 + 23) | 0x80);
    EXPECT_EQ(static_cast<quint8>(s.at(1)), (66 - 22) | 0x80);
}

TEST(SimAddresses, IpTravelsAsEightHexPlaces)
{
    EXPECT_EQ(ipToHex(QStringLiteral("192.168.1.10")), QByteArray("C0A8010A"));
    EXPECT_EQ(hexToIp("7F000002"), QStringLiteral("127.0.0.2"));
    // "7F00" is a valid number but has four places instead of eight, so the length check rejects
    // it.
    EXPECT_TRUE(hexToIp("7F00").isEmpty());
}
