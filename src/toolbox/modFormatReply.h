#pragma once
// Cuts the next complete answer out of the buffer into which the instrument link collects what
// arrives over Ethernet. A complete answer is STX, the answer text, an end mark (ETX, or ENQ when
// more blocks follow) and exactly one block-check character; a busy instrument sends "BUSY" at the
// start of what arrives. The block check itself is the instrument link's business.
//
// Only complete answers are taken. An answer that is still arriving stays in the buffer for the next
// read and the reply is empty, so a caller that loops over the buffer stops at an empty reply.
// Characters before the STX of an answer (the remains of a broken datagram) are dropped; a buffer
// without any STX is cut from its first character.

#include <QByteArray>
#include <QString>

namespace tormelle {

/// Text form (one character per byte): the next reply, taken from the front of the buffer.
QString fkt_FormatTakeReply(QString& buffer);
/// Byte form of the same rule.
QByteArray fkt_FormatTakeReplyBytes(QByteArray& buffer);

}  // namespace tormelle
