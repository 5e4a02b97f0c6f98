/*
 * Helpers that search, cut, build and convert byte arrays for callers that count positions from 1,
 * while QByteArray counts from 0. Characters pass through the Windows-1252 conversion of modCodec,
 * so a text and its bytes have equal length. Conditions the callers must handle go out through
 * RaiseRuntimeError, and the code after such a call relies on it not returning.
 */
#include "toolbox/modByteArray.h"

#include "toolbox/modCodec.h"
#include "toolbox/modConvert.h"

namespace tormelle {

namespace {

// Without this check an empty array would pass the digit test, as its loop would find nothing to
// object to.
void RequireElements(const QByteArray& array)
{
    if (array.isEmpty())
        RaiseRuntimeError(kErrSubscript);
}

// The ANSI byte of a character; a character outside the code page keeps its own code below 256.
char AnsiByte(QChar c)
{
    // A '?' is ambiguous: it is either the character itself or ToAnsi's mark for one it cannot
    // encode. Only the second goes on: U+0080 keeps its code as byte 0x80, while U+0416 lies above
    // 0xFF and raises overflow.
    const char b = ToAnsi(QString(c)).at(0);
    if (b != '?' || c == QLatin1Char('?'))
        return b;
    if (c.unicode() > 0xFF)
        RaiseRuntimeError(kErrOverflow);
    return static_cast<char>(c.unicode());
}

}  // namespace

void sub_FormatAppendByte(QByteArray& array, qsizetype& count, uint8_t byte)
{
    ++count;
    if (count < 1)
        RaiseRuntimeError(kErrSubscript);
    // The caller's count decides, not the array's size: with count 2 on a five-byte array, the
    // array is cut to three bytes and the new byte lands at index 2.
    array.resize(count);
    array[count - 1] = static_cast<char>(byte);
}

int fkt_FormatAppendByteArray(QByteArray& target, const QByteArray& source)
{
    // Without a bound on the length nothing but memory can fail here, and that ends the program.
    target.append(source);
    return kVbTrue;
}

QByteArray fkt_FormatStrToByteArray(const QString& text)
{
    if (text.isEmpty())
        RaiseRuntimeError(kErrSubscript);
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text)
        bytes.append(AnsiByte(c));
    return bytes;
}

QString fkt_FormatByteArrayToStr(const QByteArray& array) { return FromAnsi(array); }

qsizetype fkt_FormatFindByte(const QByteArray& array, uint8_t byte)
{
    RequireElements(array);
    const qsizetype at = array.indexOf(static_cast<char>(byte));
    // Index 0 becomes position 1, so 0 is never a result.
    return at < 0 ? -1 : at + 1;
}

qsizetype fkt_FormatFindChars(const QByteArray& array, const QString& text)
{
    RequireElements(array);
    if (text.isEmpty())
        return -1;
    qsizetype first = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype at = fkt_FormatFindByte(array, static_cast<uint8_t>(AnsiByte(text.at(i))));
        if (at < 0)
            return -1;
        // Later characters are only checked for presence. In "A1B" the text "B1" gives 3, the
        // position of B, and "11" is satisfied by the single 1.
        if (i == 0)
            first = at;
    }
    return first;
}

QByteArray fkt_FormatGetSubByteArray(const QByteArray& array, qsizetype start, qsizetype count)
{
    if (start < 1 || start > array.size())
        return QByteArray();
    // A count of 0 or less means up to the end: from "ABCDE" with start 2, count 3 gives "BCD" and
    // count 0 gives "BCDE".
    return count > 0 ? array.mid(start - 1, count) : array.mid(start - 1);
}

int fkt_FormatIsByteArrayNumeric(const QByteArray& array)
{
    RequireElements(array);
    for (char b : array)
        if (b < '0' || b > '9')
            return kVbFalse;
    return kVbTrue;
}

void fkt_FormatReplaceByteInArray(QByteArray& array, uint8_t byte, uint8_t replacement)
{
    RequireElements(array);
    // The result is built apart, so the caller's array is still whole if the error below is
    // raised.
    QByteArray result;
    result.reserve(array.size());
    for (char b : array) {
        if (static_cast<uint8_t>(b) != byte)
            result.append(b);
        else if (replacement != 0)
            result.append(static_cast<char>(replacement));
    }
    if (result.isEmpty())
        RaiseRuntimeError(kErrSubscript);
    array = result;
}

QString fkt_FormatByteArrayToDebugText(const QByteArray& array, qsizetype count)
{
    if (count < 1)
        return QString();
    // The count may exceed the bytes present: "ABC" with count 5 gives
    // "ABC[Received=5|Converted=3]".
    const QByteArray taken = array.left(count);
    return FromAnsi(taken) + QStringLiteral("[Received=") + QString::number(count) + QStringLiteral("|Converted=")
        + QString::number(taken.size()) + QLatin1Char(']');
}

qsizetype fkt_FormatGetUboundOrZero(const QByteArray& array) { return array.size(); }

qsizetype fkt_FormatGetLboundOrZero(const QByteArray& array) { return array.isEmpty() ? 0 : 1; }

int fkt_FormatIsArrayEmpty(const QByteArray& array) { return array.isEmpty() ? kVbTrue : kVbFalse; }

int fkt_FormatIsArrayEmpty(const QVariant& value)
{
    // The type must match exactly; a QString, which toByteArray would convert, is refused.
    if (value.typeId() != QMetaType::QByteArray)
        RaiseRuntimeError(kErrTypeMismatch);
    return fkt_FormatIsArrayEmpty(value.toByteArray());
}

void sub_FormatVariantToByteArray(const QVariant& value, QByteArray& array)
{
    // Checked before the assignment, so a refused value leaves the target array unchanged.
    if (value.typeId() != QMetaType::QByteArray)
        RaiseRuntimeError(kErrTypeMismatch);
    array = value.toByteArray();
}

}  // namespace tormelle
