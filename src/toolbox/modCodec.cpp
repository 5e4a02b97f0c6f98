/*
 * Converts between UTF-16 text and Windows-1252 bytes, one unit to one byte in both directions, so
 * each output can be sized before it is filled. Both directions share one table for 0x80 to 0x9F;
 * the other codes are equal on both sides. A separate check finds the first line that holds
 * control bytes.
 */
#include "toolbox/modCodec.h"

namespace tormelle {

namespace {
// Code points of 0x80..0x9F in Windows-1252; unassigned codes keep their own value.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The ranges equal in both codings return directly; the rest is searched in the table, where
// U+20AC at index 0 gives 0x80.
char Encode(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c)
            return static_cast<char>(0x80 + i);
    return '?';
}
}  // namespace

QByteArray ToAnsi(const QString& text)
{
    // Plain characters are their own bytes (the usual case: files of numbers and keys).
    if (QtPrivate::isAscii(QStringView(text)))
        return text.toLatin1();
    QByteArray out;
    // Each UTF-16 unit gives one byte, so a surrogate pair becomes two '?'.
    out.resize(text.size());
    char* p = out.data();
    for (QChar c : text)
        *p++ = Encode(c.unicode());
    return out;
}

void AppendAsAnsi(QStringView text, QByteArray* out)
{
    const qsizetype at = out->size();
    out->resize(at + text.size());
    // The pointer is taken after the resize, which may move the buffer.
    char* p = out->data() + at;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        *p++ = u < 0x80 ? static_cast<char>(u) : Encode(u);
    }
}

QString FromAnsi(const char* data, qsizetype size)
{
    QString out;
    out.resize(size);
    QChar* p = out.data();
    for (qsizetype i = 0; i < size; ++i) {
        // Where char is signed, a byte from 0x80 up would be negative and miss the table range.
        const unsigned char b = static_cast<unsigned char>(data[i]);
        *p++ = (b >= 0x80 && b < 0xA0) ? QChar(kHigh[b - 0x80]) : QChar(b);
    }
    return out;
}

QString FromAnsi(const QByteArray& bytes) { return FromAnsi(bytes.constData(), bytes.size()); }

void AppendAnsi(const char* data, qsizetype size, QString* out)
{
    const qsizetype at = out->size();
    out->resize(at + size);
    QChar* p = out->data() + at;
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char b = static_cast<unsigned char>(data[i]);
        *p++ = (b >= 0x80 && b < 0xA0) ? QChar(kHigh[b - 0x80]) : QChar(b);
    }
}

int LineNotText(const QByteArray& bytes)
{
    // Counting starts at 1, which keeps 0 free for "all text"; a NUL right after the first LF
    // gives 2. Bytes from 0x80 up pass as characters.
    int line = 1;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\n')
            ++line;
        else if ((u < 0x20 && c != '\t' && c != '\r') || u == 0x7F)
            return line;
    }
    return 0;
}

}  // namespace tormelle
