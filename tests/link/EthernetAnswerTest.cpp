/*
 * Builds raw reply datagrams byte by byte and checks what the answer side
 * (EthernetAnswerCollector), the acknowledgement side (EthernetAckJudge) and the lone reading
 * (EthernetLoneAnswer) make of them. A test fills an EthernetExchange, constructs a collector or
 * judge from it and passes a receive buffer to TakeReplies, which removes the frames it has dealt
 * with and leaves a cut-off one for the next pass. Complete and SeveralAnswers then tell whether
 * Join, Several or TimedOut gives the EthernetOutcome; the judge gives its own through Outcome or
 * TimedOut. The later tests generate long texts, cut them into blocks and feed them whole,
 * shuffled or in arbitrary pieces. Expected messages are looked up in the same text table that the
 * fixture fills, so they hold whatever wording is set there.
 */
#include "link/modEthernetAnswer.h"
#include "link/modUdpDatagram.h"
#include "toolbox/modCodec.h"
#include "toolbox/modText.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <functional>

using namespace tormelle;

namespace {

/// An answer datagram: STX, flag, sequence, status, block number, text, end mark, block check.
QByteArray Answer(int sequence, const QByteArray& status, int block, const QByteArray& text, char end = '\x03',
                  char flag = '0')
{
    // The block check is computed over all bytes from STX to the end mark, so it has to be
    // appended last. Answer(7, "0", 0, "ab") gives STX, "0,7,0,0,ab", ETX and the check byte: the
    // text starts after the fourth comma and may hold commas itself. An end mark of 05 (ENQ)
    // instead of 03 (ETX) says that more blocks follow.
    QByteArray d;
    d.append('\x02');
    d.append(flag).append(',').append(QByteArray::number(sequence)).append(',').append(status).append(',');
    d.append(QByteArray::number(block)).append(',').append(text).append(end);
    d.append(static_cast<char>(BlockCheckOfBytes(d)));
    return d;
}

/// An acknowledgement: STX, flag, sequence, status, ETX, block check.
QByteArray Ack(int sequence, const QByteArray& status)
{
    // The literal is split after \x02 because a hexadecimal escape takes in all hexadecimal digits
    // that follow; written as one literal, the flag "0" would become part of the escape. There is
    // no block number and no text here, which is what tells this frame from that of Answer.
    QByteArray d("\x02" "0,");
    d.append(QByteArray::number(sequence)).append(',').append(status).append('\x03');
    d.append(static_cast<char>(BlockCheckOfBytes(d)));
    return d;
}

// GoogleTest constructs a new fixture object for each test, so a test may change x without
// affecting the others. x describes a query with sequence 7; replies meant to be taken carry that
// number unless a test sets another.
class EthernetAnswer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The offset and the text table are reached through functions and lie outside the fixture.
        // The offset has to agree with the one added to the numbers below, or the lookups in the
        // expectations would not meet the texts stored here.
        intTextOffset() = kTextOffsetEnglish;
        // Stores one text per message number the tests may meet. Only %1 is replaced by arg, so
        // number 7720 gives "T7720 %% %% %%": the number makes the texts distinct, so a comparison
        // shows which message was chosen, and the %% marks remain as places for values. A test
        // that reaches a further message number needs it added to this list.
        for (int n : {7720, 9050, 9058, 9060, 9061, 9063, 9067, 9068, 9070, 9071, 9120, 9121, 9122, 9123, 9124, 9125, 9126,
                      9127, 9128, 9129, 9130, 9131, 9132, 9133, 9134, 9135, 9136, 9137, 9138, 9139, 9140, 9141, 9142,
                      9143, 9144, 9145, 9152, 9153, 9154, 9155, 9156, 9157, 9158, 9159, 9160, 9161, 9162, 9163, 9164,
                      9165, 9171, 9172, 9174})
            textTable().set(n + kTextOffsetEnglish, QStringLiteral("T%1 %% %% %%").arg(n));
        x.command = QStringLiteral("MSTA?");
        x.sentCommand = x.command;
        x.sequence = 7;
        x.serialNo = QStringLiteral("1234567");
        // The key is derived from the serial number, so serialNo must be set first. A test that
        // changes the serial number has to derive the key again.
        x.key = ScramblerKeyFor(x.serialNo);
        x.deviceKind = QStringLiteral("TARVENTIS 4720");
        x.caption = QStringLiteral("Press 1");
    }
    EthernetExchange x;
};

}  // namespace

TEST_F(EthernetAnswer, OneBlockWithStatusZeroIsTheTextAfterTheFourthComma)
{
    // The simplest path: a single block numbered 0 that ends with ETX completes the answer at
    // once. Success also sets the last error to number 0 with text 9152, and the buffer is left
    // empty because the whole datagram was used up.
    EthernetAnswerCollector c(x);
    QByteArray rx = Answer(7, "0", 0, "4720,1,2,3");
    c.TakeReplies(rx);
    ASSERT_TRUE(c.Complete());
    const EthernetOutcome o = c.Join();
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.answer, QStringLiteral("4720,1,2,3"));
    EXPECT_EQ(o.lastErrorNo, 0);
    EXPECT_EQ(o.lastErrorText, fkt_SystemGetText(9152));
    EXPECT_TRUE(rx.isEmpty());
}

TEST_F(EthernetAnswer, TextOfABlockIsReadAsWindows1252WithoutItsEndMark)
{
    struct Case {
        const char* name;
        QByteArray text;
        QString answer;
    };
    // Byte 80 becomes the euro sign in Windows-1252 but a control character in Latin-1, so that
    // row tells the two readings apart. The row with the zero byte gives its length of 3
    // explicitly, since a QByteArray made from a plain literal would end at the zero.
    const Case cases[] = {
        {"empty text", "", QString()},
        {"commas stay", "a,,b", QStringLiteral("a,,b")},
        {"bytes of the upper half", "\x80 \xC4\xE9\xFF", QStringLiteral("\u20AC \u00C4\u00E9\u00FF")},
        {"a zero byte stays", QByteArray("x\0y", 3), QString(QStringLiteral("x")) + QChar(0) + QLatin1Char('y')},
    };
    for (const Case& k : cases) {
        EthernetAnswerCollector c(x);
        QByteArray rx = Answer(7, "0", 0, k.text);
        c.TakeReplies(rx);
        ASSERT_TRUE(c.Complete()) << k.name;
        const EthernetOutcome o = c.Join();
        EXPECT_EQ(o.result, 1) << k.name;
        EXPECT_EQ(o.answer, k.answer) << k.name;
        ASSERT_EQ(o.traces.size(), 1) << k.name;
        EXPECT_EQ(o.traces.at(0).second, k.answer) << k.name;
    }
}

TEST_F(EthernetAnswer, ThreeBlocksInThreePassesAreJoinedWithOneTraceLineEach)
{
    // The closing block is number 2, and numbers start at 0, so the answer is known to have three
    // blocks. Trace lines hold the text joined so far and not the single block: "ab,", then
    // "ab,cd,", then "ab,cd,ef".
    EthernetAnswerCollector c(x);
    QByteArray rx = Answer(7, "0", 0, "ab,", '\x05');
    c.TakeReplies(rx);
    EXPECT_FALSE(c.Complete());
    rx = Answer(7, "0", 1, "cd,", '\x05');
    c.TakeReplies(rx);
    EXPECT_FALSE(c.Complete());
    rx = Answer(7, "0", 2, "ef");
    c.TakeReplies(rx);
    ASSERT_TRUE(c.Complete());
    const EthernetOutcome o = c.Join();
    EXPECT_EQ(o.answer, QStringLiteral("ab,cd,ef"));
    ASSERT_EQ(o.traces.size(), 3);
    EXPECT_EQ(o.traces.at(0), qMakePair(QStringLiteral("R1-TCP"), QStringLiteral("ab,")));
    EXPECT_EQ(o.traces.at(2), qMakePair(QStringLiteral("R1-TCP"), QStringLiteral("ab,cd,ef")));
}

TEST_F(EthernetAnswer, BlocksThatArriveTogetherAreAllTakenInOnePass)
{
    EthernetAnswerCollector c(x);
    QByteArray rx = Answer(7, "0", 0, "ab,", '\x05') + Answer(7, "0", 1, "cd,", '\x05') + Answer(7, "0", 2, "ef");
    c.TakeReplies(rx);
    ASSERT_TRUE(c.Complete());
    EXPECT_EQ(c.Join().answer, QStringLiteral("ab,cd,ef"));
}

TEST_F(EthernetAnswer, BlocksOutOfOrderArePutBackInOrder)
{
    EthernetAnswerCollector c(x);
    // Block 1 arrives before block 0. The blocks must therefore be ordered by number when they are
    // joined; joining them as they came would give "cdabef".
    QByteArray rx = Answer(7, "0", 1, "cd", '\x05') + Answer(7, "0", 0, "ab", '\x05') + Answer(7, "0", 2, "ef");
    c.TakeReplies(rx);
    ASSERT_TRUE(c.Complete());
    EXPECT_EQ(c.Join().answer, QStringLiteral("abcdef"));
}

TEST_F(EthernetAnswer, LateReplyOfAnEarlierRequestIsDroppedAndTheRightOneTaken)
{
    EthernetAnswerCollector c(x);
    // Sequence 6 belongs to an earlier request. Its reply must be skipped without ending the pass,
    // because the wanted reply stands behind it in the same buffer.
    QByteArray rx = Answer(6, "0", 0, "old") + Answer(7, "0", 0, "new");
    c.TakeReplies(rx);
    ASSERT_TRUE(c.Complete());
    EXPECT_EQ(c.Join().answer, QStringLiteral("new"));
}

TEST_F(EthernetAnswer, OnlyAReplyOfAnotherSequenceTimesOutKeepingTheLastError)
{
    // A reply with a foreign sequence does not count as an answer, yet it does make a difference
    // to the timeout: the last error is kept, whereas the next test shows that complete silence
    // sets error 533.
    EthernetAnswerCollector c(x);
    QByteArray rx = Answer(8, "0", 0, "x");
    c.TakeReplies(rx);
    EXPECT_FALSE(c.Complete());
    const EthernetOutcome o = c.TimedOut();
    EXPECT_EQ(o.result, -11);
    EXPECT_TRUE(o.lastErrorKept);
    EXPECT_TRUE(o.report);
    EXPECT_EQ(o.reportNumber, 231);
    EXPECT_TRUE(o.answer.isEmpty());
}

TEST_F(EthernetAnswer, NothingByTheDeadlineIs533AndBusyIs515)
{
    {
        EthernetAnswerCollector c(x);
        const EthernetOutcome o = c.TimedOut();
        // Nothing came: the station did not answer, said in words without a procedure's name.
        EXPECT_TRUE(o.reportText.startsWith(TextWith(7720, x.caption, x.serialNo, x.command))) << o.reportText.toStdString();
        EXPECT_FALSE(o.reportText.contains(QStringLiteral("fkt_")));
        EXPECT_EQ(o.lastErrorNo, 533);
        EXPECT_EQ(o.lastErrorText, TextWith(9174, x.deviceKind, x.serialNo));
        EXPECT_EQ(o.traces.at(0).first, QStringLiteral("R1-TIMO"));
    }
    {
        // The bare word BUSY has no frame and no sequence number. The result stays -11 as for
        // silence, but the error number becomes 515 and the trace label R1-BUSY instead of
        // R1-TIMO.
        EthernetAnswerCollector c(x);
        QByteArray rx("BUSY");
        c.TakeReplies(rx);
        const EthernetOutcome o = c.TimedOut();
        EXPECT_EQ(o.result, -11);
        EXPECT_EQ(o.lastErrorNo, 515);
        EXPECT_EQ(o.traces.at(0).first, QStringLiteral("R1-BUSY"));
    }
    {
        // The switch is changed before the collector is constructed, so that the exchange it is
        // given already has the new setting.
        x.reportTimeouts = 0;
        EthernetAnswerCollector c(x);
        EXPECT_FALSE(c.TimedOut().report);
    }
}

TEST_F(EthernetAnswer, StatusCodesGiveResultsAndLastErrorsOnBothSides)
{
    // The same status is judged on both sides. Failures give 500 plus a number for a query and 400
    // plus the same number for a set command, so status "7" gives 507 and 407. A, B and C continue
    // with 10, 11 and 12, but E gives 13 and not its hexadecimal value 14, because D counts as
    // success. An empty or unknown status such as "x1" is a success too. setRejected is true only
    // for 1, 4, 5 and 6.
    struct Case { const char* status; int queryResult; int queryError; int setResult; int setError; bool setRejected; };
    const Case cases[] = {
        {"1", -7, 501, -7, 401, true},  {"3", -11, 503, -11, 403, false}, {"4", -7, 504, -7, 404, true},
        {"5", -7, 505, -7, 405, true},  {"6", -7, 506, -7, 406, true},    {"7", -6, 507, -6, 407, false},
        {"8", -7, 508, -7, 408, false}, {"9", -7, 509, -7, 409, false},   {"A", -11, 510, -11, 410, false},
        {"B", -7, 511, -7, 411, false}, {"C", -7, 512, -7, 412, false},   {"E", -7, 513, -7, 413, false},
        {"0", 1, 0, 1, 0, false},       {"2", 1, 0, 1, 0, false},         {"D", 1, 0, 1, 0, false},
        {"F", 1, 0, 1, 0, false},       {"", 1, 0, 1, 0, false},          {"x1", 1, 0, 1, 0, false},
    };
    for (const Case& k : cases) {
        EthernetAnswerCollector c(x);
        QByteArray rx = Answer(7, k.status, 0, "v");
        c.TakeReplies(rx);
        ASSERT_TRUE(c.Complete()) << k.status;
        const EthernetOutcome q = c.Join();
        EXPECT_EQ(q.result, k.queryResult) << k.status;
        EXPECT_EQ(q.lastErrorNo, k.queryError) << k.status;
        // The text "v" is sent along with failing statuses as well, so this shows that it is
        // withheld from the outcome unless the result is 1.
        EXPECT_EQ(q.answer.isEmpty(), k.queryResult != 1) << k.status;

        EthernetAckJudge j(x);
        QByteArray ack = Ack(7, k.status);
        ASSERT_TRUE(j.TakeReplies(ack)) << k.status;
        const EthernetOutcome s = j.Outcome();
        EXPECT_EQ(s.result, k.setResult) << k.status;
        EXPECT_EQ(s.lastErrorNo, k.setError) << k.status;
        EXPECT_EQ(s.setRejected, k.setRejected) << k.status;
        // A successful acknowledgement writes no trace line, unlike a successful answer, which
        // writes one per block.
        EXPECT_EQ(s.traces.isEmpty(), k.setResult == 1) << k.status;
    }
}

TEST_F(EthernetAnswer, ProtocolStatusesAreReportedOnlyUnderTheirSwitch)
{
    // Reporting affects only the report, not the result. The two rows for status 7 hold
    // reportTimeouts at -1 and change multiAnswerOk alone, so it is that field that turns the
    // report on at 0 and off at -1. B and 1 are reported even with reportTimeouts at 0, while 3
    // and A are reported when both fields are -1 and silent when both are 0.
    struct Case { const char* status; int16_t reportTimeouts; int16_t multi; bool reported; int number; };
    const Case cases[] = {
        {"A", -1, -1, true, 10}, {"A", 0, 0, false, 0},  {"3", -1, -1, true, 3},  {"3", 0, 0, false, 0},
        {"B", 0, 0, true, 11},   {"B", -1, -1, false, 0}, {"1", 0, 0, true, 1},   {"1", -1, -1, false, 0},
        {"7", -1, 0, true, 7},   {"7", -1, -1, false, 0},
    };
    for (const Case& k : cases) {
        // Both fields are set before the judge and the collector are constructed, and both objects
        // then have to agree on whether to report the status.
        x.reportTimeouts = k.reportTimeouts;
        x.multiAnswerOk = k.multi;
        EthernetAckJudge j(x);
        QByteArray ack = Ack(7, k.status);
        j.TakeReplies(ack);
        EXPECT_EQ(j.Outcome().report, k.reported) << k.status;
        EXPECT_EQ(j.Outcome().reportNumber, k.number) << k.status;
        EthernetAnswerCollector c(x);
        QByteArray rx = Answer(7, k.status, 0, "v");
        c.TakeReplies(rx);
        EXPECT_EQ(c.Join().report, k.reported) << k.status;
    }
}

TEST_F(EthernetAnswer, MasterTokenReportEndsWithTheMastersAddressWhenKnown)
{
    // The address is kept as eight hexadecimal figures, two for each part: C0 is 192, A8 is 168,
    // 01 is 1 and 14 is 20. The message shows each part with three decimal figures, so 1 appears
    // as 001 and 20 as 020.
    x.masterHostIp = QStringLiteral("C0A80114");
    EthernetAckJudge j(x);
    QByteArray ack = Ack(7, "E");
    j.TakeReplies(ack);
    EXPECT_TRUE(j.Outcome().reportText.endsWith(fkt_SystemGetText(9172) + QStringLiteral(" 192.168.001.020")));
    EthernetAnswerCollector c(x);
    QByteArray rx = Answer(7, "E", 0, "v");
    c.TakeReplies(rx);
    EXPECT_TRUE(c.Join().reportText.endsWith(TextWith(9130, QStringLiteral("192.168.001.020"))));
    // "0" means that the master's address is not known. The report then ends with the line break,
    // with no address line after it.
    x.masterHostIp = QStringLiteral("0");
    EthernetAckJudge unknown(x);
    QByteArray again = Ack(7, "E");
    unknown.TakeReplies(again);
    EXPECT_TRUE(unknown.Outcome().reportText.endsWith(kLineBreak));
}

TEST_F(EthernetAnswer, ADoubledBlockIsTakenOnce)
{
    EthernetAnswerCollector c(x);
    // The closing block 2 sets the expected count to three. Four datagrams have arrived by then,
    // but only two different blocks, so the doubles must not be counted or the answer would seem
    // complete without block 1.
    QByteArray rx = Answer(7, "0", 0, "a,", '\x05') + Answer(7, "0", 0, "a,", '\x05') + Answer(7, "0", 2, "c")
                    + Answer(7, "0", 2, "c");
    c.TakeReplies(rx);
    EXPECT_FALSE(c.Complete()) << "block 1 is still missing";
    rx = Answer(7, "0", 1, "b,", '\x05');
    c.TakeReplies(rx);
    ASSERT_TRUE(c.Complete());
    const EthernetOutcome o = c.Join();
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.answer, QStringLiteral("a,b,c"));
}

TEST_F(EthernetAnswer, WrongBlockNumberAndWrongBlockCheckFail)
{
    {
        EthernetAnswerCollector c(x);
        QByteArray rx = Answer(7, "0", 0, "a", '\x05') + Answer(7, "0", 2, "b");
        c.TakeReplies(rx);
        EXPECT_FALSE(c.Complete());  // block 2 closes an answer of three: still waiting
        // Completeness goes by the number of different blocks, not by which ones they are: 0, 2
        // and 5 make the three that the closing block 2 announced. Only Join looks at the order
        // and finds that the numbers do not run 0, 1, 2, which gives error 528 and result -1.
        rx = Answer(7, "0", 5, "c", '\x05');
        c.TakeReplies(rx);
        ASSERT_TRUE(c.Complete());
        const EthernetOutcome o = c.Join();
        EXPECT_EQ(o.result, -1);
        EXPECT_EQ(o.lastErrorNo, 528);
        EXPECT_EQ(o.traces.last().first, QStringLiteral("R1-BLCK"));
    }
    {
        EthernetAnswerCollector c(x);
        QByteArray rx = Answer(7, "0", 0, "abc");
        // Flipping the lowest bit of the last byte damages just the block check and leaves the
        // fields and text intact, so the failure can come only from the comparison of the check.
        // Its result is -6, where a wrong block number gives -1.
        rx[rx.size() - 1] = static_cast<char>(rx.back() ^ 0x01);
        c.TakeReplies(rx);
        const EthernetOutcome o = c.Join();
        EXPECT_EQ(o.result, -6);
        EXPECT_EQ(o.lastErrorNo, 527);
        EXPECT_TRUE(o.answer.isEmpty());
    }
}

TEST_F(EthernetAnswer, ScrambledBlocksAreUnscrambledAndPlainOnesTakenAsTheyAre)
{
    // ScrambleBytes changes the array in place. The first block has flag 1 and the second flag 0,
    // so the flag must be obeyed block by block and not once for the whole answer.
    QByteArray secret("ScRaMbLeD,1.5");
    ScrambleBytes(secret, x.key);
    EthernetAnswerCollector c(x);
    QByteArray rx = Answer(7, "0", 0, secret, '\x05', '1') + Answer(7, "0", 1, ",plain");
    c.TakeReplies(rx);
    ASSERT_TRUE(c.Complete());
    EXPECT_EQ(c.Join().answer, QStringLiteral("ScRaMbLeD,1.5,plain"));
}

TEST_F(EthernetAnswer, AScrambledTextIsUnscrambledWhateverItsFlagFieldAndEndMark)
{
    QByteArray secret("Idle,0");
    ScrambleBytes(secret, x.key);
    // The frame is put together by hand because the flag parameter of Answer is a single
    // character, while these cases need flags of none, two or three. The lambda returns a value,
    // so it has to use EXPECT_TRUE: the ASSERT macros of GoogleTest work only in functions that
    // return void.
    const auto joined = [&](const QByteArray& flag, const QByteArray& text, const QByteArray& end) {
        QByteArray d = "\x02" + flag + ",7,0,0," + text + end;
        d.append(static_cast<char>(BlockCheckOfBytes(d)));
        EthernetAnswerCollector c(x);
        c.TakeReplies(d);
        EXPECT_TRUE(c.Complete()) << d.toHex().toStdString();
        return c.Join().answer;
    };
    // The cases agree in that the first decimal figure in the flag field decides: "x1" and " 10"
    // count as scrambled, "01" does not although its value is 1, and an empty field means plain
    // text.
    EXPECT_EQ(joined("1", secret, "\x03"), QStringLiteral("Idle,0"));
    EXPECT_EQ(joined("x1", secret, "\x03"), QStringLiteral("Idle,0"));
    EXPECT_EQ(joined(" 10", secret, "\x03"), QStringLiteral("Idle,0"));
    EXPECT_EQ(joined("01", "Idle,0", "\x03"), QStringLiteral("Idle,0"));
    EXPECT_EQ(joined("", "Idle,0", "\x03"), QStringLiteral("Idle,0"));
    EXPECT_EQ(joined("1", "", "\x03"), QString());
}

TEST_F(EthernetAnswer, TheSequenceFieldIsReadAsItsFiguresModulo256)
{
    // The sequence is a single byte, so a longer number is reduced modulo 256: 263 gives 7,
    // 123456789 gives 21 and 1234567890 gives 210. A field without figures matches nothing, not
    // even sequence 0. The literals are split around the B as well, since B is a hexadecimal digit
    // and would be drawn into the escape \x03. The same B closes frames of different contents, so
    // matching the sequence does not depend on a right block check.
    struct Case { const char* reply; uint8_t sequence; bool matches; };
    const Case cases[] = {
        {"\x02" "0,7,0,0,x\x03" "B", 7, true},       {"\x02" "0,7,0,0,x\x03" "B", 8, false},
        {"\x02" "0,263,0,0,x\x03" "B", 7, true},     {"\x02" "0,0000000007,0,0\x03" "B", 7, true},
        {"\x02" "0,123456789,0\x03" "B", 21, true},  {"\x02" "0,1234567890,0\x03" "B", 210, true},
        {"\x02" "0, 7,0,0\x03" "B", 7, true},        {"\x02" "0,7a,0\x03" "B", 7, true},
        {"\x02" "0,,0\x03" "B", 0, false},           {"\x02" "0,7\x03" "B", 7, true},
        {"\x02" "0,7", 7, false},                   {"0,7X", 7, true},
        {"7", 7, false},                             {"", 0, false},
        {",7,", 7, true},                            {"BUSY", 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplyMatchesSequence(QByteArray(c.reply), c.sequence), c.matches) << QByteArray(c.reply).toHex().toStdString();
}

TEST_F(EthernetAnswer, TwoSingleBlockAnswersAreSeveralAnswers)
{
    x.multiAnswerOk = 0;
    EthernetAnswerCollector c(x);
    QByteArray rx = Answer(7, "0", 1, "a", '\x05') + Answer(7, "0", 5, "b", '\x05');
    c.TakeReplies(rx);
    EXPECT_FALSE(c.SeveralAnswers());  // a first block with ENQ: an answer in blocks is under way
    EthernetAnswerCollector d(x);
    QByteArray one = Answer(7, "0", 0, "a");
    d.TakeReplies(one);
    ASSERT_TRUE(d.Complete());
    EthernetAnswerCollector e(x);
    // Both frames end with ETX and carry the right sequence, so each claims to be the end of an
    // answer; that is taken as more than one answer to the request. Several gives a report, but
    // with the number 0.
    QByteArray two = Answer(7, "0", 3, "a") + Answer(7, "0", 0, "b");
    e.TakeReplies(two);
    ASSERT_TRUE(e.SeveralAnswers());
    const EthernetOutcome o = e.Several();
    EXPECT_EQ(o.result, -7);
    EXPECT_EQ(o.lastErrorNo, 540);
    EXPECT_TRUE(o.setRejected);
    EXPECT_TRUE(o.report);
    EXPECT_EQ(o.reportNumber, 0);
}

TEST_F(EthernetAnswer, IdentificationTakesOnlyTheAnswerWithTheStationsSerialNumber)
{
    x.command = QStringLiteral("IDEN?");
    EthernetAnswerCollector c(x);
    // Two answers have the right sequence, as may happen when more than one station replies. For
    // IDEN? the third field decides: 999 is passed over, and " 1234567" matches the serial number
    // despite its leading space, which stays in the answer. The dropped reply must not make
    // SeveralAnswers true.
    QByteArray rx = Answer(7, "0", 0, "4720,x,999") + Answer(7, "0", 0, "4720,x, 1234567");
    c.TakeReplies(rx);
    ASSERT_TRUE(c.Complete());
    EXPECT_FALSE(c.SeveralAnswers());
    EXPECT_EQ(c.Join().answer, QStringLiteral("4720,x, 1234567"));
}

TEST_F(EthernetAnswer, IdentityReplyLayoutHasBlockZeroBeforeTheModel)
{
    const QByteArray reply = Answer(1, "0", 0, "4720,0012345678,Press 1,C0A80101,00-11-22-33-44-55");
    // With sequence 1 the frame starts with "0,1,", the flag and the sequence. The second check
    // finds the block number 0 directly in front of the model, which shows that the model is the
    // first field of the text and not part of the header.
    EXPECT_TRUE(reply.contains("0,1,"));
    EXPECT_TRUE(reply.contains(",0,4720,"));
    x.sequence = 1;
    x.command = QStringLiteral("BUID?");
    EthernetAnswerCollector c(x);
    QByteArray rx = reply;
    c.TakeReplies(rx);
    ASSERT_TRUE(c.Complete());
    const EthernetOutcome o = c.Join();
    EXPECT_EQ(o.result, 1);
    EXPECT_TRUE(o.answer.startsWith(QStringLiteral("4720,0012345678,Press 1,C0A80101")));
}

TEST_F(EthernetAnswer, AckWithStatusZeroEmptiesTheBufferAndWritesNoTrace)
{
    EthernetAckJudge j(x);
    QByteArray rx = Ack(7, "0");
    ASSERT_TRUE(j.TakeReplies(rx));
    EXPECT_EQ(j.Outcome().result, 1);
    EXPECT_TRUE(j.Outcome().clearRxBuffer);
    EXPECT_TRUE(j.Outcome().clearRejected);
    EXPECT_TRUE(j.Outcome().traces.isEmpty());
    EthernetAckJudge d(x);
    QByteArray rd = Ack(7, "D");
    d.TakeReplies(rd);
    // Status D has the same result 1 as status 0, but it must not ask for the receive buffer to be
    // cleared; only the plain "0" is shown to do that.
    EXPECT_FALSE(d.Outcome().clearRxBuffer);
}

TEST_F(EthernetAnswer, AckOfAnotherRequestIsDroppedAndTheRightOneStillCounts)
{
    EthernetAckJudge j(x);
    QByteArray rx = Ack(6, "0");
    // False means that nothing has been decided yet. The judge must stay usable after a foreign
    // acknowledgement, so the same object is given the right one next.
    EXPECT_FALSE(j.TakeReplies(rx));
    rx = Ack(7, "1");
    ASSERT_TRUE(j.TakeReplies(rx));
    EXPECT_EQ(j.Outcome().result, -7);
}

TEST_F(EthernetAnswer, BusyDecidesAtOnceWith415AndNoReport)
{
    EthernetAckJudge j(x);
    QByteArray rx("BUSY");
    // For a set command BUSY is a decision, and TakeReplies returns true for it. On the answer
    // side the same word is shown as an outcome of TimedOut, with error 515 in place of 415.
    ASSERT_TRUE(j.TakeReplies(rx));
    EXPECT_EQ(j.Outcome().result, -11);
    EXPECT_EQ(j.Outcome().lastErrorNo, 415);
    EXPECT_FALSE(j.Outcome().report);
    EXPECT_TRUE(j.Outcome().lastErrorText.contains(x.deviceKind));
    EXPECT_EQ(j.Outcome().traces.at(0).first, QStringLiteral("S1-BUSY"));
}

TEST_F(EthernetAnswer, MissingAckIsReportedExceptForMast)
{
    EthernetAckJudge j(x);
    EthernetOutcome o = j.TimedOut();
    EXPECT_EQ(o.result, -11);
    EXPECT_EQ(o.lastErrorNo, 431);
    EXPECT_TRUE(o.report);
    EXPECT_EQ(o.reportNumber, 231);
    // In words: the station that did not answer the command; no procedure is named.
    EXPECT_TRUE(o.reportText.startsWith(TextWith(7720, x.caption, x.serialNo, x.command))) << o.reportText.toStdString();
    EXPECT_FALSE(o.reportText.contains(QStringLiteral("fkt_")));
    // The exemption must hold for the command with its parameter, so the command is given as
    // "MAST! 100". The missing acknowledgement then gives no report.
    x.command = QStringLiteral("MAST! 100");
    EthernetAckJudge m(x);
    EXPECT_FALSE(m.TimedOut().report);
}

TEST_F(EthernetAnswer, AnExchangeNotTracedGivesTheSameOutcomeWithoutItsTraceLines)
{
    // rx is taken by value because TakeReplies changes its buffer. The outcome is chosen in a
    // fixed order: Join when the answer is complete, then Several, and TimedOut when neither
    // applies.
    const auto answer = [](const EthernetExchange& e, QByteArray rx) {
        EthernetAnswerCollector c(e);
        c.TakeReplies(rx);
        return c.Complete() ? c.Join() : c.SeveralAnswers() ? c.Several() : c.TimedOut();
    };
    const auto acknowledgement = [](const EthernetExchange& e, QByteArray rx) {
        EthernetAckJudge j(e);
        return j.TakeReplies(rx) ? j.Outcome() : j.TimedOut();
    };
    // Each case must write at least one trace line when tracing is on, or the comparison below
    // would show nothing. That is why a successful acknowledgement, which writes none, is not
    // among them. The text of the scrambled case need not make sense, since only the traced and
    // untraced outcomes are compared with each other.
    const struct {
        const char* name;
        std::function<EthernetOutcome(const EthernetExchange&)> outcome;
    } cases[] = {
        {"answer in three blocks",
         [&](const EthernetExchange& e) {
             return answer(e, Answer(7, "0", 0, "ab,", '\x05') + Answer(7, "0", 1, "cd,", '\x05') + Answer(7, "0", 2, "ef"));
         }},
        {"scrambled answer", [&](const EthernetExchange& e) { return answer(e, Answer(7, "0", 0, "xyz", '\x03', '1')); }},
        {"wrong block number", [&](const EthernetExchange& e) { return answer(e, Answer(7, "0", 1, "ab")); }},
        {"failure status", [&](const EthernetExchange& e) { return answer(e, Answer(7, "3", 0, "")); }},
        {"several answers", [&](const EthernetExchange& e) { return answer(e, Answer(7, "0", 0, "a") + Answer(7, "0", 0, "b")); }},
        {"busy", [&](const EthernetExchange& e) { return answer(e, "BUSY"); }},
        {"nothing", [&](const EthernetExchange& e) { return answer(e, {}); }},
        {"acknowledged with a failure", [&](const EthernetExchange& e) { return acknowledgement(e, Ack(7, "1")); }},
        {"acknowledgement busy", [&](const EthernetExchange& e) { return acknowledgement(e, "BUSY"); }},
        {"no acknowledgement", [&](const EthernetExchange& e) { return acknowledgement(e, {}); }},
    };
    EthernetExchange quiet = x;
    quiet.traced = false;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const EthernetOutcome traced = k.outcome(x);
        const EthernetOutcome untraced = k.outcome(quiet);
        EXPECT_FALSE(traced.traces.isEmpty());
        EXPECT_TRUE(untraced.traces.isEmpty());
        // From here the outcome is compared field by field, so that switching the trace off can
        // change nothing but the trace lines. A field added to EthernetOutcome is covered only
        // once it has its own line here.
        EXPECT_EQ(untraced.result, traced.result);
        EXPECT_EQ(untraced.answer, traced.answer);
        EXPECT_EQ(untraced.lastErrorNo, traced.lastErrorNo);
        EXPECT_EQ(untraced.lastErrorText, traced.lastErrorText);
        EXPECT_EQ(untraced.lastErrorKept, traced.lastErrorKept);
        EXPECT_EQ(untraced.setRejected, traced.setRejected);
        EXPECT_EQ(untraced.clearRejected, traced.clearRejected);
        EXPECT_EQ(untraced.clearRxBuffer, traced.clearRxBuffer);
        EXPECT_EQ(untraced.report, traced.report);
        EXPECT_EQ(untraced.reportText, traced.reportText);
        EXPECT_EQ(untraced.reportNumber, traced.reportNumber);
    }
}

namespace {

/// An answer block with its fields as given (flag, sequence, status and number as texts).
QByteArray Block(const QByteArray& number, const QByteArray& text, char end, const QByteArray& flag = "0",
                 const QByteArray& sequence = "7", const QByteArray& status = "0")
{
    // Taking the fields as texts allows forms that the integer parameters of Answer cannot
    // express, such as the block numbers "2 ", "00" and "x" used below.
    QByteArray d("\x02");
    d.append(flag).append(',').append(sequence).append(',').append(status).append(',').append(number).append(',');
    d.append(text).append(end);
    d.append(static_cast<char>(BlockCheckOfBytes(d)));
    return d;
}

/// A long text of every byte value but the frame marks (STX, ETX, ENQ), Windows-1252's upper half among them.
QByteArray LongText(qsizetype size)
{
    QByteArray text;
    // The loop ends on the length of the text and not on i, because frame marks are skipped while
    // i has to go on. Since 37 is odd, i * 37 alone would run through all 256 byte values and then
    // repeat; adding i / 11 shifts the pattern, so a block put in the wrong place does not go
    // unnoticed through a period of 256. For i = 11 the value is 407 + 1 = 408, which gives byte
    // 152.
    for (qsizetype i = 0; text.size() < size; ++i) {
        const char c = static_cast<char>((i * 37 + i / 11) & 0xFF);
        if (c != '\x02' && c != '\x03' && c != '\x05')
            text.append(c);
    }
    return text;
}

/// The datagrams of a text cut into blocks of `blockSize`, each scrambled when asked.
QList<QByteArray> Datagrams(const QByteArray& text, qsizetype blockSize, bool scrambled, const ScramblerKey& key)
{
    QList<QByteArray> out;
    // Rounds up to whole blocks: 10000 bytes in blocks of 512 give 10511 / 512 = 20, the last one
    // holding 272 bytes. The lower limit of 1 makes an empty text one empty block, for without a
    // closing block no answer could become complete.
    const qsizetype blocks = std::max<qsizetype>(1, (text.size() + blockSize - 1) / blockSize);
    for (qsizetype b = 0; b < blocks; ++b) {
        // Each part is scrambled on its own, starting anew with the key, and before Block computes
        // the check, which covers the bytes as they are sent. mid shortens the last part to what
        // is left.
        QByteArray part = text.mid(b * blockSize, blockSize);
        if (scrambled)
            ScrambleBytes(part, key);
        out.append(Block(QByteArray::number(b), part, b + 1 == blocks ? '\x03' : '\x05', scrambled ? "1" : "0"));
    }
    return out;
}

/// The answer's text, block by block, as the trace lines give it: the text joined so far.
QStringList Prefixes(const QByteArray& text, qsizetype blockSize, bool scrambled)
{
    QStringList out;
    QString joined;
    // The test for an empty list lets the loop run once for an empty text, so that the number of
    // entries agrees with the single datagram that Datagrams makes of it. The text passed in must
    // be the unscrambled one.
    for (qsizetype at = 0; at < text.size() || out.isEmpty(); at += blockSize) {
        const QByteArray part = text.mid(at, blockSize);
        joined += scrambled ? QString::fromLatin1(part) : FromAnsi(part);
        out.append(joined);
        if (at + blockSize >= text.size())
            break;
    }
    return out;
}

/// Feeds the bytes to the collector in pieces of the sizes given in turn (cut anywhere, also inside a
/// datagram), each piece followed by a pass over the buffer.
void FeedInPieces(EthernetAnswerCollector& c, const QByteArray& bytes, const QList<qsizetype>& sizes, QByteArray& rx)
{
    qsizetype at = 0;
    // The sizes are used in turn and start again at the first, so {3, 37} cuts 3, 37, 3, 37 and so
    // on. The list must not be empty, since its size is the divisor, and needs a positive size, or
    // the loop would not end. rx is appended to and not replaced, because it still holds the
    // unfinished frame of the pass before.
    for (qsizetype k = 0; at < bytes.size(); ++k) {
        const qsizetype n = sizes.at(k % sizes.size());
        rx.append(bytes.mid(at, n));
        at += n;
        c.TakeReplies(rx);
    }
}

}  // namespace

TEST_F(EthernetAnswer, ALongAnswerInManyBlocksIsJoinedHoweverItsBytesArrive)
{
    const QByteArray text = LongText(10000);
    for (const bool scrambled : {false, true}) {
        // A scrambled answer carries seven-bit text.
        QByteArray source = text;
        // Masking a byte to seven bits can produce a frame mark that LongText had left out: 83
        // becomes 03. Such bytes are replaced by x, so that the source text holds no frame mark.
        if (scrambled)
            for (char& c : source)
                c = static_cast<char>((c & 0x7F) == 2 || (c & 0x7F) == 3 || (c & 0x7F) == 5 ? 'x' : c & 0x7F);
        // The three sizes give 20 blocks, 104 blocks and a single one. With 104 the block numbers
        // grow to three figures, so sorting them as texts instead of numbers would be found out.
        for (const qsizetype blockSize : {qsizetype(512), qsizetype(97), qsizetype(10000)}) {
            const QList<QByteArray> datagrams = Datagrams(source, blockSize, scrambled, x.key);
            const QStringList prefixes = Prefixes(source, blockSize, scrambled);
            ASSERT_EQ(prefixes.size(), datagrams.size());
            const QByteArray all = datagrams.join();
            // An empty list of pieces stands for feeding one datagram per pass. Feeding byte by
            // byte also cuts between the end mark and the block check, so a frame must not be
            // taken before its check byte is there.
            const struct {
                const char* name;
                QList<qsizetype> pieces;
            } ways[] = {
                {"whole", {all.size()}},
                {"datagram by datagram", {}},
                {"byte by byte", {1}},
                {"uneven pieces", {3, 37, 509, 4096, 2}},
            };
            for (const auto& way : ways) {
                SCOPED_TRACE(::testing::Message() << way.name << ", blocks of " << blockSize
                                                  << (scrambled ? ", scrambled" : ", plain"));
                EthernetAnswerCollector c(x);
                QByteArray rx;
                if (way.pieces.isEmpty()) {
                    for (const QByteArray& d : datagrams) {
                        rx.append(d);
                        c.TakeReplies(rx);
                    }
                } else {
                    FeedInPieces(c, all, way.pieces, rx);
                }
                ASSERT_TRUE(c.Complete());
                EXPECT_TRUE(rx.isEmpty());
                // Counts one answer for each datagram, also when a datagram was seen by many
                // passes before it was whole. A frame must therefore be counted once, when it is
                // taken.
                EXPECT_EQ(c.Answers(), datagrams.size());
                const EthernetOutcome o = c.Join();
                EXPECT_EQ(o.result, 1);
                EXPECT_EQ(o.answer, prefixes.last());
                ASSERT_EQ(o.traces.size(), prefixes.size());
                for (qsizetype i = 0; i < prefixes.size(); ++i) {
                    EXPECT_EQ(o.traces.at(i).first, QStringLiteral("R1-TCP"));
                    EXPECT_EQ(o.traces.at(i).second, prefixes.at(i)) << "block " << i;
                }
                // The same without the trace.
                EthernetExchange quiet = x;
                quiet.traced = false;
                EthernetAnswerCollector q(quiet);
                // A copy is needed because TakeReplies empties the buffer, while the joined bytes
                // are used again by the other ways of feeding.
                QByteArray again = all;
                q.TakeReplies(again);
                ASSERT_TRUE(q.Complete());
                const EthernetOutcome untraced = q.Join();
                EXPECT_EQ(untraced.result, 1);
                EXPECT_EQ(untraced.answer, prefixes.last());
                EXPECT_TRUE(untraced.traces.isEmpty());
            }
        }
    }
}

TEST_F(EthernetAnswer, BlocksOfALongAnswerShuffledDoubledAndAmongLateRepliesGiveTheSameAnswer)
{
    const QByteArray text = LongText(6000);
    // 6000 bytes in blocks of 256 make 24 datagrams, numbered 0 to 23.
    const QList<QByteArray> datagrams = Datagrams(text, 256, false, x.key);
    const QString whole = FromAnsi(text);
    QList<QByteArray> order;
    // Every fifth datagram first, then the rest backwards, the last one twice, among a late reply's.
    for (qsizetype i = 0; i < datagrams.size(); i += 5)
        order.append(datagrams.at(i));
    for (qsizetype i = datagrams.size() - 1; i >= 0; --i)
        if (i % 5 != 0) {
            // Blocks that are not multiples of five follow from 23 downwards. Of these, 21, 14 and
            // 7 are followed by a block of the same number with sequence 6; its text "late" must
            // neither replace nor double the right block.
            order.append(datagrams.at(i));
            if (i % 7 == 0)
                order.append(Block(QByteArray::number(i), "late", '\x05', "0", "6"));
        }
    // The closing block is put in fourth place, so the count of 24 is known while most blocks are
    // still missing, and it comes again later as a double. The bytes put in front of everything
    // contain no STX and so belong to no frame.
    order.insert(3, datagrams.last());
    order.insert(0, QByteArray("\x01\x04junk before the first frame"));
    EthernetAnswerCollector c(x);
    QByteArray rx;
    FeedInPieces(c, order.join(), {700, 13, 1500}, rx);
    ASSERT_TRUE(c.Complete());
    const EthernetOutcome o = c.Join();
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.answer, whole);
    // One trace line per block: the double, the late replies and the leading bytes add none.
    EXPECT_EQ(o.traces.size(), datagrams.size());
}

TEST_F(EthernetAnswer, EmptyBlocksGiveAnEmptyAnswerThatIsNotNull)
{
    // isEmpty is true for a null QString too, so isNull has to be checked separately. A station
    // that answers with an empty text must give a string that is empty but not null, for one
    // block, for several and for a scrambled one.
    const QString oneEmpty = [&] {
        EthernetAnswerCollector c(x);
        QByteArray rx = Block("0", "", '\x03');
        c.TakeReplies(rx);
        EXPECT_TRUE(c.Complete());
        return c.Join().answer;
    }();
    EXPECT_TRUE(oneEmpty.isEmpty());
    EXPECT_FALSE(oneEmpty.isNull());
    const QString threeEmpty = [&] {
        EthernetAnswerCollector c(x);
        QByteArray rx = Block("0", "", '\x05') + Block("1", "", '\x05') + Block("2", "", '\x03');
        c.TakeReplies(rx);
        EXPECT_TRUE(c.Complete());
        const EthernetOutcome o = c.Join();
        EXPECT_EQ(o.traces.size(), 3);
        return o.answer;
    }();
    EXPECT_TRUE(threeEmpty.isEmpty());
    EXPECT_FALSE(threeEmpty.isNull());
    const QString scrambledEmpty = [&] {
        EthernetAnswerCollector c(x);
        QByteArray rx = Block("0", "", '\x03', "1");
        c.TakeReplies(rx);
        return c.Join().answer;
    }();
    EXPECT_TRUE(scrambledEmpty.isEmpty());
    EXPECT_FALSE(scrambledEmpty.isNull());
    // Text only in the last of three blocks.
    EthernetAnswerCollector c(x);
    // The first two blocks leave the joined text empty, and the text of the last must still be
    // added to it.
    QByteArray rx = Block("0", "", '\x05') + Block("1", "", '\x05') + Block("2", "z", '\x03');
    c.TakeReplies(rx);
    EXPECT_EQ(c.Join().answer, QStringLiteral("z"));
}

TEST_F(EthernetAnswer, BlockNumbersAreReadAsTheirFiguresForOrderDoublesAndCount)
{
    {
        // "2 " counts as 2: it closes an answer of three and sorts last.
        EthernetAnswerCollector c(x);
        QByteArray rx = Block("1", "b,", '\x05') + Block("2 ", "c", '\x03') + Block("0", "a,", '\x05');
        c.TakeReplies(rx);
        ASSERT_TRUE(c.Complete());
        const EthernetOutcome o = c.Join();
        EXPECT_EQ(o.result, 1);
        EXPECT_EQ(o.answer, QStringLiteral("a,b,c"));
    }
    {
        // "00" is block 0 again: taken once.
        EthernetAnswerCollector c(x);
        // The two texts differ in case, "a," and "A,", to show which one is kept: the block that
        // came first.
        QByteArray rx = Block("0", "a,", '\x05') + Block("00", "A,", '\x05') + Block("1", "b", '\x03');
        c.TakeReplies(rx);
        ASSERT_TRUE(c.Complete());
        EXPECT_EQ(c.Join().answer, QStringLiteral("a,b"));
    }
    {
        // A block whose number is no number sorts behind the numbered ones: the answer fails on the
        // block that stands first.
        EthernetAnswerCollector c(x);
        const QByteArray numbered = Block("1", "b", '\x03');
        // Two blocks have come and the closing number 1 announces two, so the answer is complete.
        // The number 1 sorts before "x" and stands where block 0 is expected, which gives error
        // 528. The trace line then holds the whole datagram with its frame marks, not just its
        // text.
        QByteArray rx = Block("x", "a,", '\x05') + numbered;
        c.TakeReplies(rx);
        ASSERT_TRUE(c.Complete());
        const EthernetOutcome o = c.Join();
        EXPECT_EQ(o.result, -1);
        EXPECT_EQ(o.lastErrorNo, 528);
        ASSERT_EQ(o.traces.size(), 1);
        EXPECT_EQ(o.traces.at(0), qMakePair(QStringLiteral("R1-BLCK"), FromAnsi(numbered)));
    }
    {
        // An end block without a number field: the count stays unknown.
        EthernetAnswerCollector c(x);
        QByteArray rx = Block("0", "a,", '\x05');
        rx += QByteArray("\x02" "0,7,0\x03");
        // The check must cover the second frame alone, so it is computed from the last STX onwards
        // and not over the whole buffer.
        rx.append(static_cast<char>(BlockCheckOfBytes(rx.mid(rx.lastIndexOf('\x02')))));
        c.TakeReplies(rx);
        EXPECT_FALSE(c.Complete());
        EXPECT_EQ(c.Answers(), 2);
    }
}

TEST_F(EthernetAnswer, AFailingBlockInTheMiddleOfALongAnswerEndsItWithTheLinesBefore)
{
    const QByteArray text = LongText(3000);
    {
        QList<QByteArray> datagrams = Datagrams(text, 500, false, x.key);
        // The text makes six blocks, and block 3 gets a wrong check byte. Join takes the blocks in
        // order, so the lines of blocks 0 to 2 are written before the failure: the third line
        // holds 3 * 500 = 1500 characters, and the fourth gives the faulty datagram.
        datagrams[3][datagrams[3].size() - 1] = static_cast<char>(datagrams[3].back() ^ 0x10);
        EthernetAnswerCollector c(x);
        QByteArray rx = datagrams.join();
        c.TakeReplies(rx);
        ASSERT_TRUE(c.Complete());
        const EthernetOutcome o = c.Join();
        EXPECT_EQ(o.result, -6);
        EXPECT_EQ(o.lastErrorNo, 527);
        EXPECT_TRUE(o.answer.isEmpty());
        ASSERT_EQ(o.traces.size(), 4);
        EXPECT_EQ(o.traces.at(2).second, FromAnsi(text.left(1500)));
        EXPECT_EQ(o.traces.at(3), qMakePair(QStringLiteral("R1-BCC"), FromAnsi(datagrams[3])));
    }
    {
        QList<QByteArray> datagrams = Datagrams(text, 500, false, x.key);
        // Block 2 carries status 7 in an otherwise right frame. Unlike a wrong block check, a
        // failing status leaves a single trace line, without those of the blocks before it.
        datagrams[2] = Block("2", text.mid(1000, 500), '\x05', "0", "7", "7");
        EthernetAnswerCollector c(x);
        QByteArray rx = datagrams.join();
        c.TakeReplies(rx);
        ASSERT_TRUE(c.Complete());
        const EthernetOutcome o = c.Join();
        EXPECT_EQ(o.result, -6);
        EXPECT_EQ(o.lastErrorNo, 507);
        EXPECT_TRUE(o.answer.isEmpty());
        ASSERT_EQ(o.traces.size(), 1);
        EXPECT_EQ(o.traces.at(0).first, QStringLiteral("R1-ERR7"));
        // Calling Join again must give the same outcome: the collected blocks are not used up, and
        // trace lines do not pile up from call to call.
        const EthernetOutcome again = c.Join();
        EXPECT_EQ(again.traces, o.traces);
        EXPECT_EQ(again.reportText, o.reportText);
    }
}

TEST_F(EthernetAnswer, AnAnswerCutShortOrBrokenByAnotherFrameStaysIncomplete)
{
    {
        // Half a datagram: kept for the next pass, nothing taken.
        const QByteArray d = Block("0", "abc", '\x03');
        EthernetAnswerCollector c(x);
        // Five bytes are STX and "0,7,", so even the sequence is already there. The unfinished
        // frame must still stay in the buffer unchanged, or the bytes that follow could not
        // complete it.
        QByteArray rx = d.left(5);
        c.TakeReplies(rx);
        EXPECT_FALSE(c.Complete());
        EXPECT_EQ(rx, d.left(5));
        rx += d.mid(5);
        c.TakeReplies(rx);
        ASSERT_TRUE(c.Complete());
        EXPECT_EQ(c.Join().answer, QStringLiteral("abc"));
    }
    {
        // A frame broken off by the start of another: its rest is dropped.
        EthernetAnswerCollector c(x);
        // The first frame has no end mark before the next STX. Had it been taken as block 0, the
        // whole block 0 behind it would have been dropped as a double and the answer would be
        // "ab".
        QByteArray rx = QByteArray("\x02" "0,7,0,0,ab") + Block("0", "cd", '\x03');
        c.TakeReplies(rx);
        ASSERT_TRUE(c.Complete());
        EXPECT_EQ(c.Join().answer, QStringLiteral("cd"));
        EXPECT_TRUE(rx.isEmpty());
    }
    {
        // A datagram whose text holds an STX: what follows it is no reply of this request.
        EthernetAnswerCollector c(x);
        // The STX inside the text starts a new frame that consists of just "b" and the end mark.
        // It has no sequence field, so it is treated like a reply to another request, and the last
        // error is kept.
        QByteArray rx = Block("0", "a\x02" "b", '\x03');
        c.TakeReplies(rx);
        EXPECT_FALSE(c.Complete());
        const EthernetOutcome o = c.TimedOut();
        EXPECT_TRUE(o.lastErrorKept);
    }
}

TEST_F(EthernetAnswer, TheSameBytesAnsweredAgainGiveTheirTextByTheFlagAndKeyOfEachAnswer)
{
    // One collector used again and again, as a poll's is: the very same bytes come plain, scrambled
    // with one station's key, with another's, plain again; other texts of the same length between.
    const QByteArray bytes("2,Ab");
    const QString serials[] = {QStringLiteral("1234567"), QStringLiteral("7654321")};
    EthernetAnswerCollector c(x);
    for (int round = 0; round < 2; ++round) {
        for (const bool scrambled : {false, true, true, false}) {
            for (const QString& serial : serials) {
                // "0,Ab" has the same length as the text before and after it, so a result
                // remembered from an earlier answer must be matched by its bytes and not by its
                // length alone.
                for (const QByteArray& text : {bytes, QByteArray("0,Ab"), bytes}) {
                    EthernetExchange e = x;
                    e.serialNo = serial;
                    e.key = ScramblerKeyFor(serial);
                    e.traced = round == 1;
                    // Restart has to come before the next reply. All these answers have sequence 7
                    // and block 0, so without it the new block would look like a double of the one
                    // already held.
                    c.Restart(e);
                    QByteArray wire = text;
                    if (scrambled)
                        ScrambleBytes(wire, e.key);
                    QByteArray rx = Answer(7, "0", 0, wire, '\x03', scrambled ? '1' : '0');
                    c.TakeReplies(rx);
                    ASSERT_TRUE(c.Complete());
                    const EthernetOutcome o = c.Join();
                    EXPECT_EQ(o.result, 1);
                    EXPECT_EQ(o.answer, QString::fromLatin1(text)) << scrambled << serial.toStdString();
                    EXPECT_EQ(o.traces.size(), round == 1 ? 1 : 0);
                    // What the caller does with its answer leaves the next one as it comes.
                    QString taken = o.answer;
                    // QString shares its data until one copy is changed. Appending here must give
                    // taken its own copy and leave alone any text the collector still holds.
                    taken.append(QStringLiteral("changed"));
                }
            }
        }
    }
}

TEST_F(EthernetAnswer, ALoneWholeAnswerReadWithoutACollectorGivesWhatTheCollectorGives)
{
    // Answers as a station sends them (plain and scrambled, texts of every length and byte), and the
    // same broken in every byte: wherever the lone reading takes a datagram, a collector of the
    // request given that datagram alone decides with result 1 and the same text; the usual answers
    // are all taken.
    const QByteArray texts[] = {"0", "2", "12", "", "2,x", "ab,cd,ef", QByteArray(40, 'z'), QByteArray("\x80\xff\x7f", 3)};
    int taken = 0;
    int checked = 0;
    // The sequences cover one, two and three figures and the largest value of a byte, since the
    // length of the sequence field moves everything behind it.
    for (const int sequence : {1, 7, 10, 99, 100, 255}) {
        for (const bool scrambled : {false, true}) {
            for (const QByteArray& text : texts) {
                QByteArray wire = text;
                if (scrambled)
                    ScrambleBytes(wire, x.key);
                const QByteArray good = Answer(sequence, "0", 0, wire, '\x03', scrambled ? '1' : '0');
                // Beside the good datagram stand ones that differ in a single respect: block 1, a
                // failing status, an ENQ end mark, the next sequence, two datagrams in one, a
                // missing check byte and BUSY. For sequence 255 the next one is written as 256,
                // which is 0 modulo 256.
                QList<QByteArray> datagrams{good, Answer(sequence, "0", 1, wire), Answer(sequence, "1", 0, wire),
                                            Answer(sequence, "0", 0, wire, '\x05'), Answer(sequence + 1, "0", 0, wire),
                                            good + good, good.left(good.size() - 1), "BUSY"};
                for (qsizetype i = 0; i < good.size(); ++i)
                    for (const char b : {'\x02', '\x03', '\x05', ',', '0', '9', 'x'}) {
                        QByteArray broken = good;
                        // Putting in a byte that already stands there gives the good datagram
                        // again, for instance STX at position 0. These repeats count as taken too,
                        // which is why more than the 6 * 2 * 8 = 96 good datagrams are expected at
                        // the end.
                        broken[i] = b;
                        datagrams << broken;
                    }
                for (const QByteArray& d : datagrams) {
                    EthernetExchange e = x;
                    e.sequence = static_cast<uint8_t>(sequence);
                    e.traced = false;
                    QString lone;
                    // The lone reading may refuse a datagram, and then nothing more is asked of
                    // it; only the good one must be accepted. When it does accept, the collector
                    // has to come to the same text with result 1, so the short way never gives an
                    // answer that the full way would not.
                    const bool alone = EthernetLoneAnswer(d, e.sequence, e.key, lone);
                    if (d == good) {
                        EXPECT_TRUE(alone) << sequence << scrambled << text.toHex().toStdString();
                    }
                    if (!alone)
                        continue;
                    ++taken;
                    EthernetAnswerCollector c(e);
                    QByteArray rx = d;
                    c.TakeReplies(rx);
                    ASSERT_TRUE(c.Complete()) << d.toHex().toStdString();
                    ASSERT_FALSE(c.SeveralAnswers());
                    const EthernetOutcome o = c.Join();
                    EXPECT_EQ(o.result, 1) << d.toHex().toStdString();
                    EXPECT_EQ(o.answer, lone) << d.toHex().toStdString();
                    EXPECT_EQ(o.lastErrorNo, 0);
                    ++checked;
                }
            }
        }
    }
    // Guards against a test that passes because the lone reading refused nearly everything and the
    // comparison was hardly reached.
    EXPECT_GT(taken, 96);
    EXPECT_EQ(checked, taken);
}
