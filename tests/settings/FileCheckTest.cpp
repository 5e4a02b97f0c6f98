// The checks every reader makes of a file before it uses any of it: numbers and whole numbers in
// their range, IP addresses, NUL characters, missing keys, the shape of an ini-form file, and the
// copy a damaged file leaves beside it before the program writes over it. Each table holds the
// cases of the readers that use the check.

#include "common/TestSupport.h"
#include "settings/modFileCheck.h"
#include "toolbox/modText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

using namespace tormelle;

namespace {

// Several tests compare whole English sentences, so the language is set before each test. The case
// tables are built inside the test bodies, after SetUp, and so get their texts in the same
// language.
class FileCheckTest : public ::testing::Test {
protected:
    void SetUp() override { intTextOffset() = kTextOffsetEnglish; }
};

}  // namespace

// Both ends of the range are allowed, and blanks around the number are dropped. The 19-digit
// number would fit into 64 bits and into its range, but is refused for its length alone.
TEST_F(FileCheckTest, WholeNumbersAreDigitsWithASignInsideTheirRange)
{
    const struct {
        const char* text;
        int64_t min, max;
        bool ok;
        int64_t value;
    } cases[] = {
        {"5", 0, 7, true, 5},
        {" 5 ", 0, 7, true, 5},
        {"+5", 0, 7, true, 5},
        {"-5", -5, 0, true, -5},
        {"-5", 0, 255, false, 0},
        {"8", 0, 7, false, 0},
        {"4001", 0, 4000, false, 0},
        {"99999999999", 0, INT32_MAX, false, 0},
        {"1234567890123456789", 0, INT64_MAX, false, 0},  // more than 18 digits
        {"abc", 0, 7, false, 0},
        {"1.5", 0, 7, false, 0},
        {"1e3", 0, 9999, false, 0},
        {"&H10", 0, 255, false, 0},
        {"nan", 0, 7, false, 0},
        {"", 0, 7, false, 0},
        {"-", 0, 7, false, 0},
        {"0", 0, 0, true, 0},
    };
    for (const auto& c : cases) {
        int64_t value = 0;
        EXPECT_EQ(FileWholeNumber(QString::fromLatin1(c.text), c.min, c.max, &value), c.ok) << c.text;
        // The value is compared only for accepted texts; the 0 in the refused rows is a filler.
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

// An exponent is allowed here, unlike in whole numbers, so " 3e2 " gives 300. "1e999" is well
// formed but too large for a double and is refused like "inf".
TEST_F(FileCheckTest, NumbersAreFiniteWithAPointAsDecimalMark)
{
    const struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"1.5", true, 1.5}, {"-2", true, -2}, {" 3e2 ", true, 300}, {"0", true, 0},
        {"1,5", false, 0},  {"nan", false, 0}, {"inf", false, 0},   {"-inf", false, 0},
        {"0x10", false, 0}, {"", false, 0},    {"abc", false, 0},   {"1e999", false, 0},
    };
    for (const auto& c : cases) {
        double value = 0;
        EXPECT_EQ(FileNumber(QString::fromLatin1(c.text), &value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        }
    }
}

// Stricter than the number checks: blanks and signs are refused, and so is "0001", although its
// value would be in range.
TEST_F(FileCheckTest, IpAddressesAreFourNumbersUpTo255)
{
    const struct {
        const char* text;
        bool ok;
    } cases[] = {
        {"192.168.1.11", true}, {"0.0.0.0", true},   {"255.255.255.255", true}, {"999.1.1.1", false},
        {"256.1.1.1", false},   {"1.1.1", false},    {"1.1.1.1.1", false},      {"1..1.1", false},
        {"1.1.1.0001", false},  {"+1.1.1.1", false}, {" 1.1.1.1", false},      {"a.b.c.d", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IniIsIpAddress(QString::fromLatin1(c.text)), c.ok) << c.text;
}

TEST_F(FileCheckTest, TheFirstFaultIsNamedWithTheFileTheKeyAndTheValue)
{
    // Nothing is written at this path. The check works on the values handed to it and uses the
    // path for its message, where it appears with the separators of the platform.
    const QString path = test::tempRoot() + QStringLiteral("/check/a.txt");
    const QString file = QDir::toNativeSeparators(path);
    // The fault is the sentence about the key and its value, and the message wraps it together
    // with the file name. A value is shown in quotes and cut after 40 characters: 50 letters and a
    // line feed become 40 letters and three dots.
    const struct {
        const char* what;
        std::function<void(FileCheck&)> run;
        QString fault;
    } cases[] = {
        {"a whole number out of its range",
         [](FileCheck& c) { c.wholeNumber(QStringLiteral("COMMON"), QStringLiteral("LCDK"), QStringLiteral("-5"), 0, 7); },
         TextWith(9577, QStringLiteral("[COMMON] LCDK"), QStringLiteral("\"-5\""), QStringLiteral("0"), QStringLiteral("7"))},
        {"no number", [](FileCheck& c) { c.number(QStringLiteral("BASIC"), QStringLiteral("Ky"), QStringLiteral("nan")); },
         TextWith(9578, QStringLiteral("[BASIC] Ky"), QStringLiteral("\"nan\""))},
        {"a missing key", [](FileCheck& c) { c.missing(QStringLiteral("GROUPA"), QStringLiteral("Devices")); },
         TextWith(9583, QStringLiteral("[GROUPA] Devices"))},
        {"NUL characters", [](FileCheck& c) { c.noNul(QByteArray("a\0b", 3)); }, fkt_SystemGetText(9579)},
        {"a long value with a line end, cut and in one line",
         [](FileCheck& c) { c.number(QStringLiteral("S"), QStringLiteral("K"), QString(50, QLatin1Char('x')) + QLatin1Char('\n')); },
         TextWith(9578, QStringLiteral("[S] K"), QLatin1Char('"') + QString(40, QLatin1Char('x')) + QStringLiteral("...\""))},
        {"only the first fault",
         [](FileCheck& c) {
             // The second call also finds a fault, but the first one must stay.
             c.missing(QStringLiteral("A"), QStringLiteral("B"));
             c.number(QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("x"));
         },
         TextWith(9583, QStringLiteral("[A] B"))},
    };
    for (const auto& c : cases) {
        // A check keeps its first fault, so each case needs a new one.
        FileCheck check(path);
        c.run(check);
        EXPECT_FALSE(check.ok()) << c.what;
        EXPECT_EQ(check.fault(), c.fault) << c.what;
        EXPECT_EQ(check.message(), TextWith(9576, file, c.fault)) << c.what;
    }
    // Calls that find nothing wrong return true and leave the check in order, so a reader can run
    // many of them and ask once at the end.
    FileCheck sound(path);
    EXPECT_TRUE(sound.wholeNumber(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("7"), 0, 7));
    EXPECT_TRUE(sound.number(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("7.5")));
    EXPECT_TRUE(sound.noNul("[S]\r\nK=7\r\n"));
    EXPECT_TRUE(sound.ok());
}

TEST_F(FileCheckTest, TheShapeOfAnIniFormFileNamesItsFirstProblem)
{
    const struct {
        const char* what;
        QByteArray bytes;
        IniShape::Problem problem;
        int line;
        QString text;  ///< the sentence
    } cases[] = {
        {"empty", QByteArray(), IniShape::Empty, 0, fkt_SystemGetText(9833)},
        {"blank lines", QByteArray("\r\n  \r\n\r\n"), IniShape::Empty, 0, fkt_SystemGetText(9833)},
        {"NUL bytes", QByteArray("[INTERFACE]\r\nPort=-1\r\n\0\0\0\0\0\0\r\n", 30), IniShape::NotText, 3,
         TextWith(9834, QStringLiteral("3"))},
        {"garbage", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), IniShape::NotText, 2, TextWith(9834, QStringLiteral("2"))},
        {"a key before any section", QByteArray("Port=1\r\n[A]\r\n"), IniShape::StrayLine, 1,
         TextWith(9835, QStringLiteral("1"), QStringLiteral("Port=1"))},
        {"a line of no form", QByteArray("[A]\r\nno key here\r\n"), IniShape::StrayLine, 2,
         TextWith(9835, QStringLiteral("2"), QStringLiteral("no key here"))},
        {"cut inside a line", QByteArray("[INTERFACE]\r\nPort=1\r\nUdpTimeout=50"), IniShape::CutShort, 3,
         TextWith(9837, QStringLiteral("3"), QStringLiteral("UdpTimeout=50"))},
        {"sound, LF line ends", QByteArray("[A]\nK=1\n; note\n\n[B]\n"), IniShape::None, 0, QString()},
        {"sound, CR LF line ends", QByteArray("[A]\r\nK=\r\n"), IniShape::None, 0, QString()},
    };
    for (const auto& c : cases) {
        // Problem, line and sentence are checked apart. A last line without a line end counts as
        // cut short even if it reads as a full entry, like "UdpTimeout=50", since nobody can tell
        // whether more digits followed.
        const IniShape shape = IniCheckShape(c.bytes);
        EXPECT_EQ(shape.problem, c.problem) << c.what;
        EXPECT_EQ(shape.line, c.line) << c.what;
        EXPECT_EQ(IniShapeText(shape), c.text) << c.what;
    }
    // Section names come back in file order, including a section without keys.
    EXPECT_EQ(IniCheckShape("[A]\r\nK=1\r\n[B]\r\n").sections, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
}

TEST_F(FileCheckTest, AValueOfAnIniFormFileIsNamedAsItsLineStands)
{
    // The sentences are written out in full here instead of being taken from the text table, so
    // the test also fixes their wording. An empty value leaves nothing between the equals sign and
    // the colon.
    const struct {
        const char* what;
        QString text;
        QString expected;
    } cases[] = {
        {"whole", IniBadWholeText(QStringLiteral("10000001"), QStringLiteral("Address"), QStringLiteral("-5"), 1, 32),
         QStringLiteral("[10000001] Address=-5: not a whole number from 1 to 32.")},
        {"empty value", IniBadWholeText(QStringLiteral("INTERFACE"), QStringLiteral("Port"), QString(), 1, 65535),
         QStringLiteral("[INTERFACE] Port=: not a whole number from 1 to 65535.")},
        {"number", IniBadNumberText(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("abc"), QStringLiteral("0"),
                                    QStringLiteral("1.5")),
         QStringLiteral("[S] K=abc: not a number from 0 to 1.5.")},
        {"address", IniBadAddressText(QStringLiteral("10000001"), QStringLiteral("IpAddress"), QStringLiteral("999.1.1.1")),
         QStringLiteral("[10000001] IpAddress=999.1.1.1: not an IP address (four numbers from 0 to 255 separated by dots).")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, c.expected) << c.what;
}

TEST_F(FileCheckTest, ADamagedFileIsCopiedOnceBesideItAndTheCopyIsNamed)
{
    // The name of the copy is the full file name with ".damaged-" and an ending that the test
    // leaves open. It lies in the same folder and holds the same bytes.
    const QString path = test::writeTempFile(QStringLiteral("copies/Devices4720.inf"), "[1]\r\nAddress=-5\r\n");
    const QString copy = IniKeepDamagedCopy(path);
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_TRUE(QFileInfo(copy).fileName().startsWith(QStringLiteral("Devices4720.inf.damaged-")));
    EXPECT_EQ(QFileInfo(copy).absolutePath(), QFileInfo(path).absolutePath());
    QFile kept(copy);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("[1]\r\nAddress=-5\r\n"));
    // The same damage again: the copy there is named, no second one.
    EXPECT_EQ(IniKeepDamagedCopy(path), copy);
    // An empty copy name selects another sentence, which names the damaged file itself instead of
    // a copy.
    EXPECT_EQ(IniDamagedCopyText(path, copy), TextWith(9848, QDir::toNativeSeparators(copy)));
    EXPECT_EQ(IniDamagedCopyText(path, QString()), TextWith(9849, QDir::toNativeSeparators(path)));
    // With no file to copy, the result is an empty name, the same value that selects the other
    // sentence above.
    EXPECT_TRUE(IniKeepDamagedCopy(test::tempRoot() + QStringLiteral("/copies/missing.inf")).isEmpty());
}
