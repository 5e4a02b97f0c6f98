/*
 * Checks the text layer below the interpreter, without port, settings or instrument. Received
 * bytes enter an input buffer in segments of any size and leave it as commands in order of
 * arrival; overlong lines are cut, and commands beyond the bounds are refused but keep their
 * place. Replies pass through an output queue that gives up its oldest lines when full. The rest
 * covers the rules for names, storable texts and file names that a command may carry. The bounds
 * come from the classes' own constants, so the tests follow when those change.
 */
#include "link/modSpsLine.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace tormelle;

namespace {

// The loop has to ask hasCommand, because takeCommand gives an empty text both for an empty line
// and for an empty buffer.
QStringList takeAll(SpsInputBuffer& buffer)
{
    QStringList out;
    while (buffer.hasCommand())
        out << buffer.takeCommand();
    return out;
}

}  // namespace

TEST(SpsInput, TwoCommandsInOneSegmentAreTwoCommands)
{
    SpsInputBuffer buffer;
    // The result of append is the number of commands refused in this call, not the number
    // received.
    EXPECT_EQ(buffer.append("SNA 12\r\nGNA\r\n"), 0);
    EXPECT_EQ(takeAll(buffer), (QStringList{"SNA 12", "GNA"}));
}

TEST(SpsInput, OneCommandInTwoSegmentsIsOneCommand)
{
    SpsInputBuffer buffer;
    buffer.append("G");
    EXPECT_FALSE(buffer.hasCommand());
    // The unfinished "G" is counted as partial bytes and isn't offered as a command until its line
    // end has come.
    EXPECT_EQ(buffer.partialBytes(), 1);
    buffer.append("N 3\r\n");
    EXPECT_EQ(takeAll(buffer), (QStringList{"GN 3"}));
    EXPECT_EQ(buffer.partialBytes(), 0);
}

struct LineEndCase {
    const char* lineEnd;
    const char* input;
    QStringList commands;
};

// Percent encoding keeps CR, LF and control characters readable in the test output, where they
// would otherwise break the line.
void PrintTo(const LineEndCase& c, std::ostream* os)
{
    *os << QByteArray(c.input).toPercentEncoding().constData();
}

class SpsInputLineEnds : public ::testing::TestWithParam<LineEndCase> {};

TEST_P(SpsInputLineEnds, SplitAtTheConfiguredEndAndAtCrOrLf)
{
    const LineEndCase& c = GetParam();
    SpsInputBuffer buffer;
    // The end has to be set before the bytes arrive, since append does the splitting.
    buffer.setLineEnd(QByteArray(c.lineEnd));
    buffer.append(QByteArray(c.input));
    EXPECT_EQ(takeAll(buffer), c.commands);
}

// CR and LF end a line whatever is configured, and a pair in either order counts once:
// "GM\n\r\r\n" is GM, LF CR, then CR LF, which gives GM and one empty command. A lone CR completes
// "GM\r" without waiting for an LF. Of a two-byte end, the first byte alone is ordinary text, so
// "GM\x03X" stays together. Text behind the last end, such as the C in "A\rB\nC", isn't given out.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpsInputLineEnds,
    ::testing::Values(LineEndCase{"\r\n", "GM\r\n", {"GM"}},
                      LineEndCase{"\r\n", "GM\r", {"GM"}},
                      LineEndCase{"\r\n", "GM\nGU\n", {"GM", "GU"}},
                      LineEndCase{"\r\n", "\r\n\r\nGM\r\n\n", {"", "", "GM", ""}},
                      LineEndCase{"\r\n", "GM\n\r\r\n", {"GM", ""}},
                      LineEndCase{";", "GM;\r\n;", {"GM", ""}},
                      LineEndCase{"\r", "A\rB\nC", {"A", "B"}},
                      LineEndCase{";", "SNA 1;GNA;", {"SNA 1", "GNA"}},
                      LineEndCase{";", "SNA 1\r\nGNA;", {"SNA 1", "GNA"}},
                      LineEndCase{"\x03\x04", "GM\x03\x04GU\x03", {"GM"}},
                      LineEndCase{"\x03\x04", "GM\x03X\x03\x04", {"GM\x03X"}},
                      LineEndCase{"", "GM\r\nGU", {"GM"}}),
    [](const ::testing::TestParamInfo<LineEndCase>& info) { return "Case" + std::to_string(info.index); });

// "#" might be the start of the end or just text, so it has to be remembered until the next
// segment decides. "GM" then stays behind as an unfinished line.
TEST(SpsInput, LineEndSequenceSplitAcrossSegmentsIsFound)
{
    SpsInputBuffer buffer;
    buffer.setLineEnd("#!");
    buffer.append("GNA#");
    EXPECT_FALSE(buffer.hasCommand());
    buffer.append("!GM");
    EXPECT_EQ(takeAll(buffer), (QStringList{"GNA"}));
}

// 0xFC and 0xDF are ü and ß in this code page. Peeking leaves the command in place, so the take
// after it gives the same text.
TEST(SpsInput, CommandsAreWindows1252Text)
{
    SpsInputBuffer buffer;
    buffer.append("SRA Gr\xFC\xDF\r\n");
    EXPECT_EQ(buffer.peekCommand(), QString::fromUtf8("SRA Grüß"));
    EXPECT_EQ(buffer.takeCommand(), QString::fromUtf8("SRA Grüß"));
    EXPECT_EQ(buffer.takeCommand(), QString());
}

// A cut line is not a refused one, so append gives 0 throughout. After the cut, even a further
// megabyte stores nothing; the next line end stops the dropping, and GM behind it is a normal
// command. Only the first kCutLineHeadBytes are left to answer with.
TEST(SpsInput, OverlongLineIsCutOffAtOnceItsRestDroppedAndTheNextLineIsKept)
{
    SpsInputBuffer buffer;
    const QByteArray longLine(SpsInputBuffer::kMaxLineBytes * 3, 'X');
    EXPECT_EQ(buffer.append(longLine), 0);
    // Cut off before its end has come: it waits to be answered, and the rest is not kept.
    ASSERT_TRUE(buffer.commandCut());
    EXPECT_TRUE(buffer.droppingCutLine());
    EXPECT_EQ(buffer.partialBytes(), 0);
    EXPECT_EQ(buffer.append(QByteArray(1024 * 1024, 'X')), 0);
    EXPECT_EQ(buffer.partialBytes(), 0);
    EXPECT_EQ(buffer.commandCount(), 1);
    EXPECT_EQ(buffer.append("X\r\nGM\r\n"), 0);
    EXPECT_FALSE(buffer.droppingCutLine());
    EXPECT_EQ(buffer.takeCommand(), QString(longLine.left(SpsInputBuffer::kCutLineHeadBytes)));
    EXPECT_FALSE(buffer.commandCut());
    EXPECT_EQ(takeAll(buffer), (QStringList{"GM"}));
}

// The longest length is still allowed, and the line end doesn't count towards it.
TEST(SpsInput, LineOfExactlyTheLongestLengthIsKept)
{
    SpsInputBuffer buffer;
    const QByteArray line(SpsInputBuffer::kMaxLineBytes, 'Y');
    EXPECT_EQ(buffer.append(line + "\r\n"), 0);
    ASSERT_TRUE(buffer.hasCommand());
    EXPECT_EQ(buffer.takeCommand().size(), SpsInputBuffer::kMaxLineBytes);
}

TEST(SpsInput, LongestLineIsKeptAndALongerOneCutOffInWhateverSegmentsItCame)
{
    constexpr qsizetype kMax = SpsInputBuffer::kMaxLineBytes;
    struct Case {
        const char* lineEnd;
        qsizetype length;
        qsizetype firstSegment;  ///< bytes of the line in the first segment; the rest and its end follow
    };
    // The lengths lie around the limit and the segment borders before, on and behind it. With kMax
    // + 1 bytes of which kMax come first, the line is still whole after the first segment and is
    // cut by the second.
    const Case cases[] = {
        {"\r\n", kMax, 1},      {"\r\n", kMax, kMax - 1},     {"\r\n", kMax, kMax},
        {"\r\n", kMax + 1, 1},  {"\r\n", kMax + 1, kMax},     {"\r\n", kMax + 1, kMax + 1},
        {"\r\n", kMax + 3, 2},  {"\r\n", 3 * kMax, kMax + 2}, {";", kMax, kMax - 1},
        {";", kMax + 1, kMax},   {"", kMax + 2, kMax + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "line end \"" << c.lineEnd << "\", " << c.length << " bytes, "
                                        << c.firstSegment << " in the first segment");
        SpsInputBuffer buffer;
        // With no configured end the line still has to be finished somehow, and CR works in that
        // case.
        const QByteArray lineEnd = *c.lineEnd ? QByteArray(c.lineEnd) : QByteArray("\r");
        buffer.setLineEnd(c.lineEnd);
        const QByteArray line(c.length, 'Z');
        const bool kept = c.length <= kMax;
        EXPECT_EQ(buffer.append(line.left(c.firstSegment)), 0);
        // The allowance beyond kMax is for bytes that may turn out to be the beginning of the line
        // end.
        EXPECT_LE(buffer.partialBytes(), kMax + lineEnd.size());
        // Cut off as soon as more than the longest line has come, before its end.
        EXPECT_EQ(buffer.commandCut(), c.firstSegment > kMax);
        EXPECT_EQ(buffer.append(line.mid(c.firstSegment) + lineEnd + "GM" + lineEnd), 0);
        EXPECT_EQ(buffer.commandCut(), !kept);
        const QString first = kept ? QString(line) : QString(line.left(SpsInputBuffer::kCutLineHeadBytes));
        EXPECT_EQ(takeAll(buffer), (QStringList{first, "GM"}));
    }
}

/// Takes every waiting command with what it is: "R:" before a refused one, "C:" before a cut one.
QStringList takeMarked(SpsInputBuffer& buffer)
{
    QStringList out;
    while (buffer.hasCommand()) {
        // Both flags describe the command at the front, so they are read before it is taken.
        // Refused is asked first, because an overlong line arriving at a full buffer counts as
        // refused.
        const QString mark = buffer.commandRefused() ? QStringLiteral("R:") : buffer.commandCut() ? QStringLiteral("C:") : QString();
        out << mark + buffer.takeCommand();
    }
    return out;
}

TEST(SpsInput, CommandsBeyondEitherBoundWaitInTheirPlaceAsRefusedAndRoomTakesTheNextAgain)
{
    constexpr qsizetype kMax = SpsInputBuffer::kMaxCommands;
    const QByteArray longest(SpsInputBuffer::kMaxLineBytes, 'L');
    // Whole lines of the longest size that fit into the byte bound, rounded down. This case fills
    // the buffer by size, the other by number.
    const qsizetype fitting = SpsInputBuffer::kMaxBytes / SpsInputBuffer::kMaxLineBytes;
    struct Case {
        const char* what;
        qsizetype kept;       ///< commands that fit
        QByteArray keptLine;  ///< each of them
    };
    const Case cases[] = {{"the count", kMax, "GNA"}, {"the bytes", fitting, longest}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpsInputBuffer buffer;
        QByteArray burst;
        for (qsizetype i = 0; i < c.kept; ++i)
            burst += c.keptLine + "\r";
        // Three commands too many, with the overlong one in the middle, so that the order of short
        // and cut refusals is checked as well.
        burst += "SNA 1\r" + QByteArray(SpsInputBuffer::kMaxLineBytes + 10, 'X') + "\rGM\r";
        EXPECT_EQ(buffer.append(burst), 3) << "three refused";
        EXPECT_EQ(buffer.commandCount(), c.kept + 3);
        EXPECT_EQ(buffer.refusedCount(), 3);
        EXPECT_LE(buffer.commandBytes(), SpsInputBuffer::kMaxBytes);
        QStringList expected;
        for (qsizetype i = 0; i < c.kept; ++i)
            expected << QString::fromLatin1(c.keptLine);
        // A refused command keeps its beginning only (the echo dialect's error repeats it).
        expected << "R:SNA 1" << "R:" + QString(SpsInputBuffer::kCutLineHeadBytes, 'X') << "R:GM";
        // Taking one command makes room for exactly the one that follows. GU is accepted but stays
        // behind the three refused ones, so the replies keep the order of the commands.
        buffer.takeCommand();
        EXPECT_EQ(buffer.append("GU\r"), 0) << "room again once a command was taken: kept behind the refused";
        expected.removeFirst();
        expected << "GU";
        EXPECT_EQ(takeMarked(buffer), expected);
        EXPECT_EQ(buffer.refusedCount(), 0);
        EXPECT_EQ(buffer.refusedBytes(), 0);
    }
}

TEST(SpsInput, RefusedCommandsWithoutEndKeepBoundedMemoryAndAreEachTakenInOrder)
{
    SpsInputBuffer buffer;
    QByteArray full;
    for (qsizetype i = 0; i < SpsInputBuffer::kMaxCommands; ++i)
        full += "GM\r";
    EXPECT_EQ(buffer.append(full), 0);
    // Far more refused commands than their beginnings may take room: every one still waits its turn.
    const QByteArray line = "SRA " + QByteArray(200, 'x') + "\r";
    // Four times as many refusals as there is room for full beginnings, so the byte bound is
    // certain to be reached.
    const qsizetype refused = 4 * SpsInputBuffer::kMaxRefusedBytes / SpsInputBuffer::kCutLineHeadBytes;
    qsizetype counted = 0;
    for (qsizetype i = 0; i < refused; ++i) {
        counted += buffer.append(line);
        ASSERT_LE(buffer.refusedBytes(), SpsInputBuffer::kMaxRefusedBytes);
    }
    EXPECT_EQ(counted, refused);
    EXPECT_EQ(buffer.refusedCount(), refused);
    EXPECT_EQ(buffer.commandCount(), SpsInputBuffer::kMaxCommands + refused);
    qsizetype taken = 0;
    qsizetype withHead = 0;
    while (buffer.hasCommand()) {
        if (buffer.commandRefused()) {
            const QString head = buffer.takeCommand();
            // When the room is used up, a refused command loses its whole beginning but still
            // waits for its turn. A shortened beginning would be an error.
            EXPECT_TRUE(head.isEmpty() || head == QString::fromLatin1(line.left(SpsInputBuffer::kCutLineHeadBytes)))
                << head.toStdString();
            withHead += head.isEmpty() ? 0 : 1;
            ++taken;
        } else {
            EXPECT_EQ(buffer.takeCommand(), QStringLiteral("GM"));
        }
    }
    EXPECT_EQ(taken, refused);
    // The divisor allows one extra byte for each beginning. At least this many must have kept
    // theirs, so dropping all of them would not pass.
    EXPECT_GE(withHead, SpsInputBuffer::kMaxRefusedBytes / (SpsInputBuffer::kCutLineHeadBytes + 1));
    EXPECT_EQ(buffer.refusedBytes(), 0);
    buffer.append("GM\r" + line);
    buffer.clear();
    EXPECT_FALSE(buffer.hasCommand());
    EXPECT_EQ(buffer.refusedCount(), 0);
}

// Two halves fill the character bound, so even the short ":1" pushes out the oldest line, and push
// reports one loss. The next line taken belongs to connection 2, which shows that each line keeps
// the connection it was queued for.
TEST(SpsOutput, WaitingCharactersAreBoundedAndRepliesKeepTheirConnection)
{
    SpsOutputQueue queue;
    const QString big(SpsOutputQueue::kMaxChars / 2, QLatin1Char('x'));
    EXPECT_EQ(queue.push(big, 1), 0);
    EXPECT_EQ(queue.push(big, 2), 0);
    EXPECT_EQ(queue.push(QStringLiteral(":1"), 3), 1);
    EXPECT_LE(queue.chars(), SpsOutputQueue::kMaxChars);
    const SpsOutLine first = queue.takeLine();
    EXPECT_EQ(first.connection, 2u);
    EXPECT_FALSE(first.spontaneous);
    queue.push(QStringLiteral("@1"), 0, true);
    EXPECT_EQ(queue.takeLine().text, QStringLiteral(":1"));
    EXPECT_TRUE(queue.frontLine()->spontaneous);
}

// The line "0" makes room for "new". take removes "1", while front only looks at "2".
TEST(SpsOutput, OldestLineGoesWhenFullAndTheLossIsCounted)
{
    SpsOutputQueue queue;
    for (qsizetype i = 0; i < SpsOutputQueue::kMaxLines; ++i)
        EXPECT_EQ(queue.push(QString::number(i)), 0);
    EXPECT_EQ(queue.push(QStringLiteral("new")), 1);
    EXPECT_EQ(queue.size(), SpsOutputQueue::kMaxLines);
    EXPECT_EQ(queue.take(), QStringLiteral("1"));
    EXPECT_EQ(queue.front(), QStringLiteral("2"));
}

// A queued empty line looks the same as nothing when taken, so a caller has to ask isEmpty or
// size.
TEST(SpsOutput, EmptyQueueGivesEmptyText)
{
    SpsOutputQueue queue;
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_EQ(queue.take(), QString());
    queue.push(QString());
    EXPECT_EQ(queue.size(), 1);
    EXPECT_EQ(queue.take(), QString());
    EXPECT_TRUE(queue.isEmpty());
}

TEST(SpsNames, ValidNameAllowsBlankDashUnderscoreFiguresAndLetters)
{
    EXPECT_TRUE(fkt_SpsIsValidName(QString()));
    EXPECT_TRUE(fkt_SpsIsValidName(QStringLiteral("AB_C-1 z9")));
    // "\xE4" is a letter in Latin-1 but is refused: letters outside ASCII don't pass.
    for (const char* bad : {"AB+C", "a.b", "x/y", "\xE4", "a\tb", "\"q\""})
        EXPECT_FALSE(fkt_SpsIsValidName(QString::fromLatin1(bad))) << bad;
}

TEST(SpsNames, StorableTextsHoldNoControlCharacter)
{
    EXPECT_TRUE(fkt_SpsIsStorableText(QString()));
    EXPECT_TRUE(fkt_SpsIsStorableText(QString::fromUtf8("Grüße a+b;\"c\"")));
    // The text is joined with a QChar so that the zero character is really inside it. The failure
    // message gives the code, as the characters can't be printed.
    for (const char16_t bad : {u'\0', u'\t', u'\v', u'\f', u'\x1A', u'\x1B', u'\x7F'})
        EXPECT_FALSE(fkt_SpsIsStorableText(QStringLiteral("a") + QChar(bad) + QStringLiteral("b"))) << int(bad);
}

TEST(SpsNames, OnlyPlainFileNamesAreAccepted)
{
    for (const char* good : {"Devices4720.inf", "line 3.par", "a-b_c.inf", ".hidden"})
        EXPECT_TRUE(fkt_SpsIsPlainFileName(QString::fromLatin1(good))) << good;
    // Quotes are refused here, so a caller has to strip them first, as UF and LD do. The last
    // literal is split because "\x01b" would be read as the single character 0x1B.
    for (const char* bad : {"", " ", ".", "..", "..\\x.inf", "../x.inf", "/etc/passwd", "C:x.inf", "sub/x.inf",
                            "x\\y.inf", "\"x.inf\"", "x?.inf", "x*.inf", "a|b", "a<b", "a\x01" "b"})
        EXPECT_FALSE(fkt_SpsIsPlainFileName(QString::fromLatin1(bad))) << bad;
}

// The separator is added only when the folder lacks one. A bad name or an empty folder gives an
// empty path, so the name isn't looked up in the current directory instead.
TEST(SpsNames, FileInFolderJoinsPlainNamesOnly)
{
    EXPECT_EQ(fkt_SpsFileInFolder(QStringLiteral("/s/"), QStringLiteral("d.inf")), QStringLiteral("/s/d.inf"));
    EXPECT_EQ(fkt_SpsFileInFolder(QStringLiteral("/s"), QStringLiteral("d.inf")), QStringLiteral("/s/d.inf"));
    EXPECT_EQ(fkt_SpsFileInFolder(QStringLiteral("/s/"), QStringLiteral("..\\x.inf")), QString());
    EXPECT_EQ(fkt_SpsFileInFolder(QString(), QStringLiteral("d.inf")), QString());
}
