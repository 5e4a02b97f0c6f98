/*
 * Holds the bytes of a UDP request to a station against worked examples: STX, a flag, the sequence
 * number and the payload parted by commas, then ETX and a block check. BuildRequestDatagram puts
 * the frame together and scrambles the payload when its argument says so; whether it should is
 * judged apart from it, from the command text and a setting. Several expectations build the frame
 * by hand and add BlockCheckOfBytes, so they lean on the tests that hold literal check bytes. The
 * tests share no state and can run in any order.
 */
#include "link/modUdpDatagram.h"
#include "toolbox/modCodec.h"
#include "toolbox/modConvert.h"

#include <gtest/gtest.h>

using namespace tormelle;

namespace {
// fromHex skips characters that are no hex digits instead of failing, so a slip in a literal shows
// up as shorter or shifted bytes.
QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }
}  // namespace

// The check byte can be followed by hand: the bytes after STX, ETX included, joined by exclusive
// or give 35, and with bit 7 set B5. The key is handed over as well, but the payload of a plain
// request does not depend on it.
TEST(UdpRequest, InfoWithSequenceSevenIsTheTwelveBytesOfTheExample)
{
    const QByteArray d = BuildRequestDatagram(QStringLiteral("INFO?"), 7, false, ScramblerKeyFor(QString()));
    EXPECT_EQ(d, Hex("02302C372C494E464F3F03B5"));
}

// The builder follows its scramble argument and does not judge the command: BUID? goes out plain
// here, though ShouldScramblePayload says yes to it at setting 1.
TEST(UdpRequest, DiscoveryRequestHasItsPublishedBlockCheck)
{
    const QByteArray d = BuildRequestDatagram(QStringLiteral("BUID?"), 1, false, ScramblerKeyFor(QString()));
    EXPECT_EQ(d, Hex("02302C312C425549443F03A7"));
}

TEST(UdpRequest, SequenceNumberIsWrittenInDecimalWithoutLeadingZeros)
{
    const struct {
        uint8_t sequence;
        const char* text;
    } cases[] = {{0, "0"}, {7, "7"}, {10, "10"}, {99, "99"}, {100, "100"}, {205, "205"}, {255, "255"}};
    for (const auto& c : cases) {
        const QByteArray d = BuildRequestDatagram(QStringLiteral("MSTA?"), c.sequence, false, ScramblerKeyFor(QString()));
        // The literal is split after \x02 because a hex escape takes in every hex digit that
        // follows; the 0 of the flag would become part of it.
        const QByteArray body = QByteArray("\x02" "0,") + c.text + ",MSTA?\x03";
        EXPECT_EQ(d, body + static_cast<char>(BlockCheckOfBytes(body))) << c.text;
    }
}

TEST(UdpRequest, CharactersBeyondAsciiGoOutInWindows1252)
{
    const QByteArray d =
        BuildRequestDatagram(QStringLiteral("NAME! M\u00fcller \u20ac5"), 42, false, ScramblerKeyFor(QString()));
    // The ü becomes the single byte FC and the euro sign the single byte 80, so the block check
    // runs over the converted bytes and not over the UTF-16 text.
    const QByteArray body = QByteArray("\x02" "0,42,NAME! M\xFCller \x80" "5\x03");
    EXPECT_EQ(d, body + static_cast<char>(BlockCheckOfBytes(body)));
}

TEST(UdpRequest, ScrambledPayloadHasFlagOneAndBit7OnEveryPayloadByte)
{
    const ScramblerKey key = ScramblerKeyFor(QStringLiteral("1234567"));
    const QByteArray d = BuildRequestDatagram(QStringLiteral("BZUG?"), 200, true, key);
    // With a sequence number of three figures the head is seven bytes long, which puts the payload
    // at 7 to 11, ETX at 12 and the block check at 13. The offsets below hold only if this does,
    // hence the ASSERT.
    ASSERT_EQ(d.left(7), QByteArray("\x02" "1,200,"));
    QByteArray payload = d.mid(7, 5);
    for (char c : payload)
        EXPECT_TRUE(static_cast<uint8_t>(c) & 0x80);
    EXPECT_EQ(d.at(12), '\x03');
    // The check is taken over the bytes as sent, so a receiver has to verify it before
    // unscrambling.
    EXPECT_EQ(static_cast<uint8_t>(d.at(13)), BlockCheckOfBytes(d.left(13)));
    UnscrambleBytes(payload, key);
    EXPECT_EQ(payload, QByteArray("BZUG?"));
}

TEST(UdpRequest, AScrambledRequestIsItsCommandInWindows1252ScrambledWithTheStationsKey)
{
    const struct {
        const char16_t* command;
        const char* serial;
        uint8_t sequence;
    } cases[] = {
        {u"MSTA?", "10000001", 1},         {u"BZUG?", "1234567", 200},      {u"KURX? 1,4000", "20240001", 99},
        {u"NAME! M\u00fcller \u20ac5", "123456", 42}, {u"REDY!", "12A", 255}, {u"", "123456", 7},
    };
    for (const auto& c : cases) {
        const QString command = QString::fromUtf16(c.command);
        const ScramblerKey key = ScramblerKeyFor(QString::fromLatin1(c.serial));
        // The order matters: the text is first turned into bytes, then scrambled, then framed.
        // Flag, sequence number, commas and ETX stay plain, and an empty command still gives a
        // whole frame with nothing between the last comma and ETX.
        QByteArray payload = ToAnsi(command);
        ScrambleBytes(payload, key);
        const QByteArray body = QByteArray("\x02") + "1," + QByteArray::number(c.sequence) + ',' + payload + '\x03';
        EXPECT_EQ(BuildRequestDatagram(command, c.sequence, true, key),
                  body + static_cast<char>(BlockCheckOfBytes(body)))
            << command.toStdString();
    }
}

// For 123456 the key is 6, 5 and 4, each with the constant added. The serial 12A is too short to
// have those figures, which leaves the bare constant in all three places.
TEST(UdpRequest, KeyIsFiguresSixFiveFourPlusTheConstant)
{
    const ScramblerKey key = ScramblerKeyFor(QStringLiteral("123456"));
    EXPECT_EQ(key[0], 6 + kScramblerConstant);
    EXPECT_EQ(key[1], 5 + kScramblerConstant);
    EXPECT_EQ(key[2], 4 + kScramblerConstant);
    const ScramblerKey shortKey = ScramblerKeyFor(QStringLiteral("12A"));
    for (uint8_t k : shortKey)
        EXPECT_EQ(k, kScramblerConstant);
}

// The sign changes with every byte while the key runs round in threes, so the fourth byte meets
// key[0] again but has it subtracted: 50 less 10 is 46 hex, sent as C6.
TEST(UdpRequest, ScrambleAddsSubtractsInRotation)
{
    const ScramblerKey key{10, 20, 30};
    QByteArray b("\x01\x50\x01\x50", 4);
    ScrambleBytes(b, key);
    EXPECT_EQ(static_cast<uint8_t>(b[0]), (0x01 + 10) | 0x80);
    EXPECT_EQ(static_cast<uint8_t>(b[1]), (0x50 - 20) | 0x80);
    EXPECT_EQ(static_cast<uint8_t>(b[2]), (0x01 + 30) | 0x80);
    EXPECT_EQ(static_cast<uint8_t>(b[3]), (0x50 - 10) | 0x80);
}

TEST(UdpRequest, ScrambleThenUnscrambleGivesEverySevenBitPayloadBack)
{
    QByteArray all;
    for (int c = 0; c < 128; ++c)
        all.append(static_cast<char>(c));
    for (const char* serial : {"", "0", "987654321", "00A9x7"}) {
        const ScramblerKey key = ScramblerKeyFor(QString::fromLatin1(serial));
        QByteArray b = all;
        ScrambleBytes(b, key);
        // Bit 7 is set on each scrambled byte, so none can be taken for STX, ETX or a comma. It
        // also overwrites whatever carry the sum left there, which is why the way back is tested
        // for values up to 127.
        for (char c : b) {
            EXPECT_NE(c, '\x02');
            EXPECT_NE(c, '\x03');
            EXPECT_NE(c, ',');
        }
        UnscrambleBytes(b, key);
        EXPECT_EQ(b, all) << serial;
    }
}

// Setting 1 alone scrambles; 0 and 2 leave BZUG? plain. The exception is for the whole command in
// any case of letters, so INFO? 1 with its argument is scrambled again.
TEST(UdpRequest, OnlyInfoAndIdenGoPlain)
{
    struct Case { const char* command; int setting; bool scrambled; };
    const Case cases[] = {
        {"INFO?", 1, false}, {"IDEN?", 1, false}, {"info?", 1, false}, {"Iden?", 1, false},
        {"INFO? 1", 1, true}, {"BZUG?", 1, true}, {"MAST! 100", 1, true}, {"BUID?", 1, true},
        {"INFO\xE4", 1, true}, {"\xE4NFO?", 1, true},
        {"BZUG?", 0, false}, {"BZUG?", 2, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShouldScramblePayload(QString::fromLatin1(c.command), c.setting), c.scrambled) << c.command;
}

TEST(UdpRequest, ACommandBeyondAsciiIsJudgedInItsCapitals)
{
    // The dotless i has the capital I: these are the plain identification queries.
    EXPECT_FALSE(ShouldScramblePayload(QStringLiteral("\u0131nfo?"), 1));
    EXPECT_FALSE(ShouldScramblePayload(QStringLiteral("\u0131den?"), 1));
    // The blank at the end makes this a different command, as nothing is trimmed before the
    // comparison.
    EXPECT_TRUE(ShouldScramblePayload(QStringLiteral("\u0131den? "), 1));
    EXPECT_TRUE(IsBroadcastCommand(QStringLiteral("\u0131pex! 1")));
}

// The expected marks come from UpperContains and UpperEquals, so MarksOf has to change together
// with them. INFO? IDEN? sets info and iden but neither onlyInfo nor onlyIden, and ipex needs the
// blank after the exclamation mark.
TEST(UdpRequest, CommandMarksAnswerAsTheComparisonsTheyStandFor)
{
    const QString commands[] = {
        QString(), QStringLiteral("MSTA?"), QStringLiteral("INFO?"), QStringLiteral("info?"), QStringLiteral("IDEN?"),
        QStringLiteral("Iden? 1"), QStringLiteral("BUID?"), QStringLiteral("xBUID?"), QStringLiteral("INFO? IDEN?"),
        QStringLiteral("INFO"), QStringLiteral("NFO?"), QStringLiteral("?INFO?"), QStringLiteral("IPEX! 1"),
        QStringLiteral("xx ipex! 1"), QStringLiteral("IPEX!"), QStringLiteral("IPEX!1"), QStringLiteral("IPEX? "),
        QStringLiteral("\u0131nfo?"), QStringLiteral("\u0131den?"), QStringLiteral("\u00e4 ipex! 1"),
        QStringLiteral("\u00e4 IDEN?"), QStringLiteral("bu\u0131d?"), QStringLiteral("ipex! \u00e4"),
    };
    for (const QString& c : commands) {
        const CommandMarks m = MarksOf(c);
        EXPECT_EQ(m.info, UpperContains(c, QLatin1String("INFO?"))) << c.toStdString();
        EXPECT_EQ(m.iden, UpperContains(c, QLatin1String("IDEN?"))) << c.toStdString();
        EXPECT_EQ(m.buid, UpperContains(c, QLatin1String("BUID?"))) << c.toStdString();
        EXPECT_EQ(m.onlyInfo, UpperEquals(c, QLatin1String("INFO?"))) << c.toStdString();
        EXPECT_EQ(m.onlyIden, UpperEquals(c, QLatin1String("IDEN?"))) << c.toStdString();
        EXPECT_EQ(m.ipex, UpperContains(c, QLatin1String("IPEX! "))) << c.toStdString();
    }
}

// Positions count from one: the mark is fifth in INFO? and sixth in ABCDE?, while the fourth in
// ABC? and the seventh in ABCDEF? are refused.
TEST(UdpRequest, QueryHasQuestionMarkAtPositionFiveOrSix)
{
    struct Case { const char* command; bool query; };
    const Case cases[] = {
        {"INFO?", true}, {"MFRE? MESS7", true}, {"MAST! 0", false}, {"ABC?", false},
        {"ABCDE?", true}, {"ABCDEF?", false}, {"BZUG! ?", false}, {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsEthernetQuery(QString::fromLatin1(c.command)), c.query) << c.command;
}

// Zero serves as the start value and is never handed out: the loop and the last line together try
// every possible input.
TEST(UdpRequest, SequenceRunsOneTo255ThenOne)
{
    uint8_t s = 0;
    for (int i = 1; i <= 255; ++i) {
        s = NextUdpSequence(s);
        EXPECT_EQ(s, i);
    }
    EXPECT_EQ(NextUdpSequence(s), 1);
}

TEST(UdpRequest, IpexAnywhereInTheCommandIsABroadcast)
{
    EXPECT_TRUE(IsBroadcastCommand(QStringLiteral("IPEX! 0012345678,C0A80105")));
    EXPECT_TRUE(IsBroadcastCommand(QStringLiteral("xx ipex! 1")));
    EXPECT_FALSE(IsBroadcastCommand(QStringLiteral("IPEX?")));
    EXPECT_FALSE(IsBroadcastCommand(QStringLiteral("IPEX!1")));
    // A command with characters beyond ASCII is looked at in its capitals as well.
    EXPECT_TRUE(IsBroadcastCommand(QStringLiteral("\u00e4 ipex! 1")));
    EXPECT_FALSE(IsBroadcastCommand(QStringLiteral("\u00e4 ipex!1")));
}

// Each field is read as a number, so 001 becomes 1 and 000 becomes 0; the blank and the x in front
// of figures fall away.
TEST(UdpRequest, StationAddressIsWrittenWithoutLeadingZeros)
{
    EXPECT_EQ(NormaliseStationIp(QStringLiteral("192.168.001.010")), QStringLiteral("192.168.1.10"));
    EXPECT_EQ(NormaliseStationIp(QStringLiteral("127.000.000.002")), QStringLiteral("127.0.0.2"));
    EXPECT_EQ(NormaliseStationIp(QStringLiteral(" 10.x0.0.1")), QStringLiteral("10.0.0.1"));
}

TEST(UdpRequest, AddressFieldWithoutFiguresIsATypeMismatch)
{
    try {
        NormaliseStationIp(QStringLiteral("192.168..1"));
        // Without this line a call that returns normally would let the test pass.
        FAIL() << "no error raised";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number, kErrTypeMismatch);
    }
}

// Counting begins after the first STX, or at the first byte if there is none, so bytes in front of
// STX change nothing.
TEST(UdpRequest, BlockCheckCoversBytesAfterTheFirstStx)
{
    EXPECT_EQ(BlockCheckOfBytes(QByteArray("\x02" "abc\x03")), 0xE3);
    EXPECT_EQ(BlockCheckOfBytes(QByteArray("xy\x02" "abc\x03")), 0xE3);
    EXPECT_EQ(BlockCheckOfBytes(QByteArray("abc\x03")), 0xE3);
}
