/*
 * Checks how complete replies are cut from a receive buffer that may hold junk, several frames or
 * part of one. The text form and the byte form of the function go through the same table of cases,
 * and a long pseudo-random run then compares them with each other. Both change the buffer they are
 * given, so successive calls on one buffer are part of what is tested.
 */
#include "toolbox/modCodec.h"
#include "toolbox/modFormatReply.h"

#include <gtest/gtest.h>

using namespace tormelle;

namespace {
// Frames written readably: [ = STX, ] = ETX, ? = ENQ.
QByteArray Frame(const char* readable)
{
    // Because of this replacement the three readable marks cannot appear as ordinary characters in
    // a case.
    QByteArray b(readable);
    b.replace('[', '\x02').replace(']', '\x03').replace('?', '\x05');
    return b;
}

// One call: the reply it must return and what must then be left in the buffer.
struct Step { const char* reply; const char* rest; };
// The steps run one after another on the same buffer, each starting from the rest of the step
// before.
struct Case { const char* name; const char* buffer; std::vector<Step> steps; };

const std::vector<Case>& Cases()
{
    // A frame runs from STX to ETX or ENQ plus one block check byte, and without that byte it
    // stays in the buffer. In "[12[3]B" the second STX starts afresh, so "[12" is dropped and
    // "[3]B" returned. Junk before an STX goes even when no reply is ready: "zz[1" leaves "[1". A
    // buffer with an end mark but no STX is handed over whole, and BUSY counts as a reply without
    // a frame.
    static const std::vector<Case> cases = {
        {"two frames", "[1,2,3]B[4]C", {{"[1,2,3]B", "[4]C"}, {"[4]C", ""}}},
        {"junk before STX", "xy[7]B", {{"[7]B", ""}}},
        {"ENQ before ETX", "[1,2?B[3]C", {{"[1,2?B", "[3]C"}, {"[3]C", ""}}},
        {"ENQ block then an incomplete frame", "[1,2?B[3", {{"[1,2?B", "[3"}, {"", "[3"}}},
        {"incomplete frame stays", "[12", {{"", "[12"}}},
        {"end mark without block check stays", "[12]", {{"", "[12]"}}},
        {"busy", "BUSY[1]B", {{"BUSY", "[1]B"}, {"[1]B", ""}}},
        {"busy alone", "BUSY", {{"BUSY", ""}}},
        {"not busy", "BSUY[1]B", {{"[1]B", ""}}},
        {"empty", "", {{"", ""}}},
        {"no STX", "ab]C", {{"ab]C", ""}}},
        {"end mark before the STX is junk", "]x[1]B", {{"[1]B", ""}}},
        {"broken datagram before a frame", "[12[3]B", {{"[3]B", ""}}},
        {"junk before an incomplete frame is dropped", "zz[1", {{"", "[1"}}},
    };
    return cases;
}
}  // namespace

TEST(FormatReply, TextFormTakesCompleteFramesOnly)
{
    for (const Case& c : Cases()) {
        QString buffer = FromAnsi(Frame(c.buffer));
        for (const Step& s : c.steps) {
            EXPECT_EQ(fkt_FormatTakeReply(buffer), FromAnsi(Frame(s.reply))) << c.name;
            EXPECT_EQ(buffer, FromAnsi(Frame(s.rest))) << c.name;
        }
    }
}

TEST(FormatReply, ByteFormTakesCompleteFramesOnly)
{
    for (const Case& c : Cases()) {
        QByteArray buffer = Frame(c.buffer);
        for (const Step& s : c.steps) {
            EXPECT_EQ(fkt_FormatTakeReplyBytes(buffer), Frame(s.reply)) << c.name;
            EXPECT_EQ(buffer, Frame(s.rest)) << c.name;
        }
    }
}

TEST(FormatReply, FrameArrivingInPiecesIsTakenOnceComplete)
{
    QByteArray buffer;
    // The check byte lies above 127, so it must not be mistaken for a control code or lost as a
    // negative char.
    const QByteArray frame = Frame("[0,7,0,0,1.5,2.5]") + char(0xC1);
    // The last pass has the ETX in the buffer but not yet the check byte, and must still return
    // nothing.
    for (qsizetype i = 0; i < frame.size() - 1; ++i) {
        buffer.append(frame.at(i));
        EXPECT_TRUE(fkt_FormatTakeReplyBytes(buffer).isEmpty()) << i;
    }
    buffer.append(frame.back());
    EXPECT_EQ(fkt_FormatTakeReplyBytes(buffer), frame);
    EXPECT_TRUE(buffer.isEmpty());
}

TEST(FormatReply, ByteFormTakesLongBuffersAsTheTextFormDoes)
{
    // Long buffers of many frames with the marks, other control codes and bytes of the upper half at
    // every distance from one another: both forms cut the same replies and leave the same rest.
    const char marks[] = {'\x02', '\x03', '\x05', '\x00', '\x01', '\x04', '\x06', '\x80', '\xFF'};
    uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245U + 12345U;
        // The low bits of such a generator repeat after short periods, so the upper ones are used,
        // giving 0 to 32767.
        return (seed >> 16) & 0x7FFF;
    };
    for (int round = 0; round < 300; ++round) {
        QByteArray buffer;
        const int length = 1 + static_cast<int>(next() % 700);
        for (int i = 0; i < length; ++i) {
            const uint32_t r = next();
            // Mostly text, a mark every so often (more often in some rounds than in others).
            if (r % (round % 2 == 0 ? 97U : 13U) == 0)
                buffer.append(marks[next() % sizeof marks]);
            else
                buffer.append(static_cast<char>(0x20 + r % 0x5F));
        }
        QString text = FromAnsi(buffer);
        // A buffer holds at most 700 bytes, so the limit only matters if a call returned a reply
        // without shortening the buffer.
        for (int step = 0; step < 1000; ++step) {
            const QByteArray reply = fkt_FormatTakeReplyBytes(buffer);
            const QString textReply = fkt_FormatTakeReply(text);
            // Stops at the first difference, because from then on the two buffers would no longer
            // be comparable.
            ASSERT_EQ(FromAnsi(reply), textReply) << round << " " << step;
            ASSERT_EQ(FromAnsi(buffer), text) << round << " " << step;
            if (reply.isEmpty())
                break;
        }
    }
}
