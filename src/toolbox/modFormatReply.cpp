#include "toolbox/modFormatReply.h"

#include "toolbox/modCtrlChars.h"

#include <utility>

namespace tormelle {

namespace {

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
    const qsizetype firstStx = buffer.indexOf(stx);
    const qsizetype searchFrom = firstStx < 0 ? 0 : firstStx;
    // The end mark is the first ETX or ENQ behind the frame's start; the last STX before it is
    // noted on the way.
    const Char* data = buffer.constData();
    const qsizetype size = buffer.size();
    qsizetype end = -1;
    qsizetype lastStx = firstStx;
    for (qsizetype i = searchFrom; i < size; ++i) {
        const Char c = data[i];
        if (c == etx || c == enq) {
            end = i;
            break;
        }
        if (c == stx)
            lastStx = i;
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
