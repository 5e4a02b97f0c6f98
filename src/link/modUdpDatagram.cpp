/*
 * Turns a command into the bytes of one UDP request and works out the parts that go into it.
 * BuildRequestDatagramInto writes head, payload, ETX and block check into one buffer; its sequence
 * number, key and scramble choice are arguments that NextUdpSequence, ScramblerKeyFor and
 * ShouldScramblePayload can supply. Nothing is remembered between calls, so the caller keeps the
 * current sequence number.
 */
#include "link/modUdpDatagram.h"

#include "link/modLinkText.h"
#include "link/modSerialSend.h"
#include "toolbox/modCodec.h"
#include "toolbox/modConvert.h"
#include "toolbox/modCtrlChars.h"

#include <QStringList>
#include <algorithm>
#include <cstring>

namespace tormelle {

// Positions count from 1 and are taken backwards: "1234567" gives the figures 6, 5 and 4, hence
// the key bytes 23, 22 and 21.
ScramblerKey ScramblerKeyFor(const QString& serialNo)
{
    auto figure = [&](int position) -> uint8_t {
        // Must come before at(), which needs an index inside the text; "12345" has no sixth
        // figure, so its first key byte is 0 + 17.
        if (serialNo.size() < position)
            return 0;
        const QChar c = serialNo.at(position - 1);
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ? static_cast<uint8_t>(c.unicode() - '0') : 0;
    };
    return {static_cast<uint8_t>(figure(6) + kScramblerConstant), static_cast<uint8_t>(figure(5) + kScramblerConstant),
            static_cast<uint8_t>(figure(4) + kScramblerConstant)};
}

// The key byte repeats every three bytes and the sign every two, so the pattern repeats every six.
// The set bit 7 keeps a scrambled byte from looking like STX or ETX.
void ScrambleBytes(QByteArray& bytes, const ScramblerKey& key)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        const uint8_t k = key[static_cast<size_t>(i % 3)];
        const uint8_t v = (i % 2 == 0) ? static_cast<uint8_t>(b + k) : static_cast<uint8_t>(b - k);
        bytes[i] = static_cast<char>(v | 0x80);
    }
}

// Reverses the signs of ScrambleBytes; sums wrap at 256 and the low seven bits come back. With key
// byte 23 at index 0, "A" (65) travels as 88 | 0x80 = 216, and 216 - 23 = 193, masked with 0x7F,
// is 65 again.
void UnscrambleBytes(QByteArray& bytes, const ScramblerKey& key)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        const uint8_t k = key[static_cast<size_t>(i % 3)];
        const uint8_t v = (i % 2 == 0) ? static_cast<uint8_t>(b - k) : static_cast<uint8_t>(b + k);
        bytes[i] = static_cast<char>(v & 0x7F);
    }
}

uint8_t BlockCheckOfBytes(const QByteArray& bytes)
{
    // The datagrams carry the same block check as the serial frames.
    return static_cast<uint8_t>(fkt_SerialBlockCheckBytes(bytes));
}

uint8_t XorOfBytes(const char* data, qsizetype size)
{
    uint64_t wide = 0;
    for (; size >= 8; data += 8, size -= 8) {
        uint64_t word = 0;
        // Copied rather than read through a cast pointer, since data may start at any address; the
        // datagram's check starts at its second byte.
        std::memcpy(&word, data, sizeof word);
        wide ^= word;
    }
    // Folds the halves together until the lowest byte holds the exclusive-or of all eight, so the
    // machine's byte order does not matter.
    wide ^= wide >> 32;
    wide ^= wide >> 16;
    wide ^= wide >> 8;
    auto check = static_cast<uint8_t>(wide);
    // Takes the up to seven bytes left over from the eight-byte steps.
    for (; size > 0; ++data, --size)
        check ^= static_cast<uint8_t>(*data);
    return check;
}

bool IsEthernetQuery(const QString& command)
{
    // "?" at the fifth or sixth character.
    const QChar* c = command.constData();
    // A command shorter than five characters leaves end at 4 or less, so the loop reads nothing
    // and the answer is false.
    const qsizetype end = std::min<qsizetype>(command.size(), 6);
    for (qsizetype i = 4; i < end; ++i)
        if (c[i] == QLatin1Char('?'))
            return true;
    return false;
}

bool ShouldScramblePayload(const QString& command, int encryptSetting)
{
    // Tested first so that the command's marks are worked out only when the setting could lead to
    // scrambling.
    if (encryptSetting != 1)
        return false;
    return ShouldScramblePayload(MarksOf(command), encryptSetting);
}

bool ShouldScramblePayload(const CommandMarks& marks, int encryptSetting)
{
    return encryptSetting == 1 && !marks.onlyInfo && !marks.onlyIden;
}

bool IsBroadcastCommand(const QString& command) { return MarksOf(command).ipex; }

int UdpSequenceFigures(uint8_t sequence, char (&figures)[3])
{
    int n = 0;
    if (sequence >= 100)
        figures[n++] = static_cast<char>('0' + sequence / 100);
    // Compares the whole number, not its tens figure, so 205 keeps its middle zero. No terminator
    // is written; the returned count marks the end.
    if (sequence >= 10)
        figures[n++] = static_cast<char>('0' + sequence / 10 % 10);
    figures[n++] = static_cast<char>('0' + sequence % 10);
    return n;
}

// A counter still at 0 gives 1, so 0 never comes out as the next number.
uint8_t NextUdpSequence(uint8_t current)
{
    return current == 255 ? 1 : static_cast<uint8_t>(current + 1);
}

QByteArray BuildRequestDatagram(const QString& command, uint8_t sequence, bool scramble, const ScramblerKey& key)
{
    QByteArray datagram;
    BuildRequestDatagramInto(datagram, command, sequence, scramble, key);
    return datagram;
}

// "INFO?" unscrambled with sequence 7 becomes a head of 5 bytes (STX, "0", ",", "7", ","), 5 of
// payload, ETX and check: 12 bytes. The head takes at most 7.
void BuildRequestDatagramInto(QByteArray& datagram, const QString& command, uint8_t sequence, bool scramble,
                              const ScramblerKey& key)
{
    // Built in one buffer: every request of the link comes through here. ASCII characters are the
    // same in Windows-1252, so a plain command is copied straight in; any other goes through the codec.
    char head[8];
    int n = 0;
    head[n++] = STX;
    head[n++] = scramble ? '1' : '0';
    head[n++] = ',';
    char figures[3];
    const int count = UdpSequenceFigures(sequence, figures);
    std::memcpy(head + n, figures, static_cast<size_t>(count));
    n += count;
    head[n++] = ',';
    const qsizetype length = command.size();
    datagram.resize(n + length + 2);
    char* p = datagram.data();
    std::memcpy(p, head, static_cast<size_t>(n));
    const QChar* c = command.constData();
    qsizetype copied = 0;
    // Stops at the first character outside ASCII; copied < length then sends the whole command
    // through the codec, which overwrites the part copied so far.
    while (copied < length && c[copied].unicode() < 0x80) {
        p[n + copied] = static_cast<char>(c[copied].unicode());
        ++copied;
    }
    if (copied == length && scramble) {
        // Scrambled where it stands, as ScrambleBytes does with the payload on its own.
        char* payload = p + n;
        for (qsizetype i = 0; i < length; ++i) {
            const auto b = static_cast<uint8_t>(payload[i]);
            const uint8_t k = key[static_cast<size_t>(i % 3)];
            const uint8_t v = (i % 2 == 0) ? static_cast<uint8_t>(b + k) : static_cast<uint8_t>(b - k);
            payload[i] = static_cast<char>(v | 0x80);
        }
    } else if (copied < length) {
        QByteArray payload = ToAnsi(command);
        if (scramble)
            ScrambleBytes(payload, key);
        // The encoded payload sets the final size. The head survives the resize, but the buffer
        // may move, so p has to be fetched again.
        datagram.resize(n + payload.size() + 2);
        p = datagram.data();
        std::memcpy(p + n, payload.constData(), static_cast<size_t>(payload.size()));
    }
    // Index of the ETX, 10 in a 12-byte datagram. The check covers indexes 1 to 10, so the ETX
    // must be in place before it is computed.
    const qsizetype end = datagram.size() - 2;
    p[end] = ETX;
    // The block check: everything after the STX at the start.
    p[end + 1] = static_cast<char>(XorOfBytes(p + 1, end) | 0x80);
}

QString NormaliseStationIp(const QString& storedAddress)
{
    const QStringList fields = storedAddress.split(QLatin1Char('.'));
    QStringList parts;
    // Exactly four fields come out: a fifth is ignored, and a missing one is treated as empty,
    // which ends in the type mismatch.
    for (int k = 0; k < 4; ++k) {
        const QString field = k < fields.size() ? fields.at(k) : QString();
        QString kept;
        for (const QChar c : field)
            if (c.isDigit() || c == QLatin1Char('-'))
                kept.append(c);
        parts.append(QString::number(CLng(kept)));
    }
    return parts.join(QLatin1Char('.'));
}

}  // namespace tormelle
