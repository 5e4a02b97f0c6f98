/*
 * Turns commands, curves and addresses into the bytes of the line protocols and back. The
 * functions are free and keep no state between calls, so they can be used in any order. scramble()
 * and unscramble() both take their key from scrambleKey() and must keep the same alternation of
 * signs. The curve writer stores differences through hex16(), and the reader splits the text with
 * splitFields(), parses each number with readHexField() and sums the differences up again.
 */
#include "SimProtocol.h"

#include <QHostAddress>

namespace tormelle::sim {

// STX "abc" ETX gives 0x61 ^ 0x62 ^ 0x63 ^ 0x03 = 0x63, and with bit 7 set 0xE3. The set bit keeps
// the result apart from control characters such as STX and ETX.
quint8 blockCheck(const QByteArray& bytes)
{
    const qsizetype stx = bytes.indexOf(kStx);
    quint8 sum = 0;
    for (qsizetype i = stx < 0 ? 0 : stx + 1; i < bytes.size(); ++i)
        sum ^= static_cast<quint8>(bytes.at(i));
    return sum | 0x80;
}

std::array<quint8, 3> scrambleKey(const QString& serialNumber, int constant)
{
    auto digit = [&](int position) -> int {
        // Positions count from 1; the length is checked first because at() must not be called past
        // the end.
        if (position > serialNumber.size())
            return 0;
        const QChar c = serialNumber.at(position - 1);
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ? c.unicode() - '0' : 0;
    };
    return {static_cast<quint8>((digit(6) + constant) & 0xFF), static_cast<quint8>((digit(5) + constant) & 0xFF),
            static_cast<quint8>((digit(4) + constant) & 0xFF)};
}

QByteArray scramble(const QByteArray& plain, const QString& serialNumber, int constant)
{
    const auto key = scrambleKey(serialNumber, constant);
    QByteArray out(plain.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < plain.size(); ++i) {
        const quint8 b = static_cast<quint8>(plain.at(i));
        // The key repeats every three bytes and the sign every two, so the whole pattern repeats
        // after six.
        const quint8 k = key[static_cast<size_t>(i % 3)];
        const quint8 v = (i % 2 == 0) ? static_cast<quint8>(b + k) : static_cast<quint8>(b - k);
        out[i] = static_cast<char>(v | 0x80);
    }
    return out;
}

QByteArray unscramble(const QByteArray& scrambled, const QString& serialNumber, int constant)
{
    const auto key = scrambleKey(serialNumber, constant);
    QByteArray out(scrambled.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < scrambled.size(); ++i) {
        const quint8 b = static_cast<quint8>(scrambled.at(i));
        const quint8 k = key[static_cast<size_t>(i % 3)];
        const quint8 v = (i % 2 == 0) ? static_cast<quint8>(b - k) : static_cast<quint8>(b + k);
        // Dropping bit 7 also undoes the overflow: 'A' (65) with key 23 travels as 0xD8 (216), and
        // 216 - 23 = 193 becomes 65 again.
        out[i] = static_cast<char>(v & 0x7F);
    }
    return out;
}

QByteArray hex16(int value)
{
    const quint16 v = static_cast<quint16>(value);
    return QByteArray::number(v, 16).toUpper();
}

QByteArray hex16Fixed(int value)
{
    return QByteArray::number(static_cast<quint16>(value), 16).toUpper().rightJustified(4, '0');
}

QByteArray encodeCompressedHex(const QList<int>& values)
{
    const qsizetype n = values.size();
    QList<int> d(n);
    int previous = 0;
    for (qsizetype i = 0; i < n; ++i) {
        // The difference is cut to 16 bits and the reader does not wrap its sum, so neighbouring
        // samples must differ by -32768..32767 to read back unchanged.
        d[i] = static_cast<int16_t>(values[i] - previous);
        previous = values[i];
    }
    QByteArray out;
    out.reserve(n * 3);
    auto item = [&](const QByteArray& text) {
        if (!out.isEmpty())
            out += ',';
        out += text;
    };
    qsizetype k = 0;
    while (k < n) {
        qsizetype run = 1;
        // The first item is a value, not a difference, and never joins a run: 1, 2, 3 has the
        // items 1, 1, 1 and stays "1,1,1".
        if (k > 0) {
            while (k + run < n && d[k + run] == d[k])
                ++run;
        }
        if (run >= 3) {
            item("M" + QByteArray::number(run, 16).toUpper() + "*" + hex16(d[k]));
            k += run;
        } else {
            item(hex16(d[k]));
            ++k;
        }
    }
    return out;
}

namespace {

bool readHexField(const QByteArray& field, int* value)
{
    QByteArray digits = field;
    bool negative = false;
    if (digits.startsWith('-')) {
        negative = true;
        digits.remove(0, 1);
    }
    // An empty field, or a lone minus, counts as zero, so an empty curve text decodes to a single
    // 0.
    if (digits.isEmpty()) {
        *value = 0;
        return true;
    }
    bool ok = false;
    const quint32 raw = digits.toUInt(&ok, 16);
    if (!ok)
        return false;
    // Up to four places are read as two's complement, "FFFD" as -3; larger numbers are taken as
    // 32-bit values.
    int v = raw <= 0xFFFF ? static_cast<int16_t>(raw) : static_cast<int32_t>(raw);
    *value = negative ? -v : v;
    return true;
}

}  // namespace

// "0,5,M3*0,FFFD" gives 0, 5, then 5 three times, then 2. On failure the list keeps the values
// read before the bad item.
bool decodeCompressedHex(const QByteArray& text, QList<int>* values)
{
    values->clear();
    int running = 0;
    for (const QByteArray& item : splitFields(text)) {
        if (item.startsWith('M')) {
            const qsizetype star = item.indexOf('*');
            if (star < 0)
                return false;
            int length = 0;
            int diff = 0;
            if (!readHexField(item.mid(1, star - 1), &length) || !readHexField(item.mid(star + 1), &diff))
                return false;
            for (int i = 0; i < length; ++i) {
                running += diff;
                values->append(running);
            }
        } else {
            int diff = 0;
            if (!readHexField(item, &diff))
                return false;
            running += diff;
            values->append(running);
        }
    }
    return true;
}

QList<QByteArray> splitFields(const QByteArray& text)
{
    return text.split(',');
}

QByteArray ipToHex(const QString& dotted)
{
    const QHostAddress address(dotted);
    bool ok = false;
    const quint32 v = address.toIPv4Address(&ok);
    // Text that is not an IPv4 address becomes "00000000".
    return QByteArray::number(ok ? v : 0, 16).toUpper().rightJustified(8, '0');
}

QString hexToIp(const QByteArray& hex)
{
    bool ok = false;
    const quint32 v = hex.trimmed().toUInt(&ok, 16);
    if (!ok || hex.trimmed().size() != 8)
        return {};
    return QHostAddress(v).toString();
}

}  // namespace tormelle::sim
