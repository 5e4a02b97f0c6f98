#include "toolbox/modFormatReply.h"

#include "toolbox/modCtrlChars.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace tormelle {

namespace {

/// The first end mark (ETX or ENQ) at `from` or behind it, -1 when there is none; `lastStx` becomes
/// the last STX on the way, where there is one. Many bytes are looked at together while none of them
/// is a control code below 6 (STX, ETX and ENQ among them): a long answer's text holds none.
qsizetype FindEndMark(const char* data, qsizetype from, qsizetype size, qsizetype& lastStx)
{
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHighs = 0x8080808080808080ULL;
    qsizetype i = from;
    for (;;) {
        // Sixteen bytes a step, then eight: a byte below 6 leaves its high bit set in the test (exact
        // for whether there is one).
        const auto lowByte = [](uint64_t word) { return (word - 6 * kOnes) & ~word & kHighs; };
        for (; i + 16 <= size; i += 16) {
            uint64_t first = 0;
            uint64_t second = 0;
            std::memcpy(&first, data + i, sizeof first);
            std::memcpy(&second, data + i + 8, sizeof second);
            if ((lowByte(first) | lowByte(second)) != 0)
                break;
        }
        for (; i + 8 <= size; i += 8) {
            uint64_t word = 0;
            std::memcpy(&word, data + i, sizeof word);
            if (lowByte(word) != 0)
                break;
        }
        const qsizetype stop = std::min(size, i + 8);
        for (; i < stop; ++i) {
            const char c = data[i];
            if (c == ETX || c == ENQ)
                return i;
            if (c == STX)
                lastStx = i;
        }
        if (i >= size)
            return -1;
    }
}

// Works on QString and QByteArray alike.
template <typename Buffer>
Buffer TakeReply(Buffer& buffer, const Buffer& busy)
{
    using Char = typename Buffer::value_type;
    const Char stx = Char(char16_t(STX));
    const Char etx = Char(char16_t(ETX));
    const Char enq = Char(char16_t(ENQ));
    if (!buffer.isEmpty() && buffer.front() == busy.front() && buffer.startsWith(busy)) {
        buffer.remove(0, busy.size());
        return busy;
    }
    // A reply nearly always opens the buffer: its STX is not looked for.
    const qsizetype firstStx = !buffer.isEmpty() && buffer.front() == stx ? 0 : buffer.indexOf(stx);
    const qsizetype searchFrom = firstStx < 0 ? 0 : firstStx;
    // The end mark is the first ETX or ENQ behind the frame's start; the last STX before it is
    // noted on the way.
    const Char* data = buffer.constData();
    const qsizetype size = buffer.size();
    qsizetype end = -1;
    qsizetype lastStx = firstStx;
    if constexpr (std::is_same_v<Char, char>) {
        // The byte at the frame's start is its STX (noted already): the search begins behind it.
        end = FindEndMark(data, firstStx < 0 ? 0 : firstStx + 1, size, lastStx);
    } else {
        for (qsizetype i = searchFrom; i < size; ++i) {
            const Char c = data[i];
            if (c == etx || c == enq) {
                end = i;
                break;
            }
            if (c == stx)
                lastStx = i;
        }
    }
    if (end < 0 || end + 1 >= buffer.size()) {
        // Still arriving: keep the frame, drop only what stands before its STX.
        if (firstStx > 0)
            buffer.remove(0, firstStx);
        return Buffer();
    }
    // An STX never stands inside an answer, so a later one before the end mark starts the frame and
    // what came before it is the rest of a broken datagram.
    const qsizetype start = firstStx < 0 ? 0 : lastStx;
    if (start == 0 && end + 2 == buffer.size()) {
        // The buffer is this one reply (as nearly always: one datagram): handed over, not copied.
        Buffer reply = std::move(buffer);
        buffer.clear();
        return reply;
    }
    Buffer reply = buffer.mid(start, end - start + 2);
    buffer.remove(0, end + 2);
    return reply;
}

}  // namespace

QString fkt_FormatTakeReply(QString& buffer)
{
    static const QString busy = QStringLiteral("BUSY");
    return TakeReply<QString>(buffer, busy);
}

QByteArray fkt_FormatTakeReplyBytes(QByteArray& buffer)
{
    static const QByteArray busy = QByteArrayLiteral("BUSY");
    return TakeReply<QByteArray>(buffer, busy);
}

}  // namespace tormelle
