/*
 * Loads a protocol file whole into an INI document and turns its text values into numbers. A
 * caller fills the object with load() or loadBytes() and then asks value() for raw bytes, which
 * the two free-standing parse functions accept. Bad values are not reported: a missing key yields
 * the caller's default, and text without a number parses as 0.
 */
#include "sheetwriter/modSheetProtocol.h"

#include "platform/PlatformFiles.h"

#include <charconv>
#include <cctype>
#include <limits>

namespace tormelle {

namespace {
// Protocol files are a few hundred kilobytes; anything far beyond is no protocol.
constexpr long long kMaxProtocolBytes = 64LL * 1024 * 1024;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

bool SheetProtocol::load(const QString& path)
{
    ReadOnlyFile file;
    if (!file.open(path))
        return false;
    // The bytes are collected here and reach the document after the last check, so a failed load
    // leaves an earlier document in place.
    QByteArray bytes;
    char chunk[65536];
    for (;;) {
        const long long got = file.read(chunk, sizeof chunk);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        bytes.append(chunk, qsizetype(got));
        if (bytes.size() > kMaxProtocolBytes)
            return false;
    }
    // No text file of the program holds a NUL: such a file is damaged, and none of it is used.
    if (bytes.contains('\0'))
        return false;
    loadBytes(bytes);
    return true;
}

void SheetProtocol::loadBytes(const QByteArray& bytes) { doc_ = IniDocument::fromBytes(bytes); }

QByteArray SheetProtocol::value(const char* section, const char* key, int bufferSize, const char* defaultValue) const
{
    QByteArray out;
    if (!doc_.value(QByteArray(section), QByteArray(key), &out))
        out = defaultValue;
    // A buffer size of 5 leaves at most 4 bytes; the default is cut in the same way.
    return out.left(bufferSize - 1);
}

double SheetParseNumber(const QByteArray& text)
{
    QByteArray t = text;
    // "1,234.5" becomes "1.234.5" and parses as 1.234, because the second point ends the number.
    t.replace(',', '.');
    qsizetype i = 0;
    while (i < t.size() && IsBlank(t.at(i)))
        ++i;
    const qsizetype begin = i;
    if (i < t.size() && (t.at(i) == '+' || t.at(i) == '-'))
        ++i;
    qsizetype digits = 0;
    while (i < t.size() && IsDigit(t.at(i))) {
        ++i;
        ++digits;
    }
    if (i < t.size() && t.at(i) == '.') {
        ++i;
        while (i < t.size() && IsDigit(t.at(i))) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return 0.0;
    qsizetype end = i;
    // An exponent counts only when a digit follows: "12e+" gives 12, "12e+3" gives 12000.
    if (i < t.size() && (t.at(i) == 'e' || t.at(i) == 'E')) {
        qsizetype j = i + 1;
        if (j < t.size() && (t.at(j) == '+' || t.at(j) == '-'))
            ++j;
        if (j < t.size() && IsDigit(t.at(j))) {
            while (j < t.size() && IsDigit(t.at(j)))
                ++j;
            end = j;
        }
    }
    QByteArray number = t.mid(begin, end - begin);
    // std::from_chars accepts no leading plus sign.
    if (number.startsWith('+'))
        number.remove(0, 1);
    double value = 0.0;
    const auto result = std::from_chars(number.constData(), number.constData() + number.size(), value);
    return result.ec == std::errc() ? value : 0.0;
}

int SheetParseWhole(const QByteArray& text)
{
    qsizetype i = 0;
    while (i < text.size() && IsBlank(text.at(i)))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == '+' || text.at(i) == '-'))
        negative = text.at(i++) == '-';
    long long value = 0;
    while (i < text.size() && IsDigit(text.at(i))) {
        // Clamping at 2147483648 on each digit prevents overflow and still lets a negative value
        // reach -2147483648.
        value = std::min<long long>(value * 10 + (text.at(i) - '0'), std::numeric_limits<int>::max() + 1LL);
        ++i;
    }
    value = negative ? -value : std::min<long long>(value, std::numeric_limits<int>::max());
    return int(value);
}

}  // namespace tormelle
