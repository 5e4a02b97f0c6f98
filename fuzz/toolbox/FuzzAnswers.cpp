// Fuzz target over what arrives from an instrument: the answer-field splitters, the number readers
// and the reply framing. Byte 0 selects the routine, byte 1 its small arguments (bit 7: comma or point
// locale), the rest is the text or the buffer. A crash, a sanitizer report or a broken invariant
// (abort) is a finding; run-time errors raised for the caller's trap are expected.

#include "common/FuzzSupport.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modByteArray.h"
#include "toolbox/modCodec.h"
#include "toolbox/modConvert.h"
#include "toolbox/modFormatAddress.h"
#include "toolbox/modFormatCheck.h"
#include "toolbox/modFormatFields.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modFormatReply.h"
#include "toolbox/modFormatTransfer.h"
#include "toolbox/modServices.h"

#include <QLocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace tormelle;
using tormelle::fuzz::Check;

namespace {

bool Init()
{
    return fuzz::InitQuietApplication();
}

// Switches the process between comma and point number reading. The default QLocale and
// strDecimalSep change together, so that the routines never see a mix of the two. `current` starts
// at -1, which equals neither 0 nor 1, so the first call sets both; later calls return early while
// the choice stays the same.
void UseLocale(bool comma)
{
    static const QLocale german(QLocale::German, QLocale::Germany);
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    static int current = -1;
    if (current == int(comma))
        return;
    current = int(comma);
    QLocale::setDefault(comma ? german : english);
    appPaths().strDecimalSep = comma ? QStringLiteral(",") : QStringLiteral(".");
}

// Swallows a RuntimeError and nothing else. A routine called without this wrapper must therefore
// not raise for any input, since the exception would leave the fuzz entry and end the run.
template <typename F>
void MayRaise(F&& f)
{
    try {
        f();
    } catch (const RuntimeError&) {
    }
}

QString Separator(uint8_t arg)
{
    // Besides the single characters, the list holds an empty separator and one of two characters.
    // Fields passes 0 to 7, and the 7 wraps round to the comma.
    static const char* const seps[] = {",", ".", "-", " ", ";", "", "ab"};
    return QString::fromLatin1(seps[arg % 7]);
}

void Fields(const QString& text, const QByteArray& bytes, uint8_t arg)
{
    const uint8_t n = arg & 0x0F;
    const bool numericOnly = arg & 0x10;
    // The top three bits pick the separator, and bit 7 among them also picks the locale. The point
    // locale thus goes with indexes 0 to 3 and the comma locale with 4 to 7: arg 0xA0 gives index
    // 5, the empty separator.
    const QString sep = Separator(arg >> 5);
    Check(fkt_FormatExtractSpecParameter(text, n, numericOnly, sep).size() <= text.size());
    Check(fkt_FormatExtractSpecParameterByte(bytes, n, numericOnly, sep).size() <= bytes.size());
    Check(fkt_FormatExtractSpecParameterUndRest(text, n, sep).size() <= text.size());
    // The position is counted from 1, so that 0 can stand for no comma. In "1,2" the value 2
    // passes, because the byte at index 1 is the comma.
    const qsizetype comma = fkt_FormatFindNthComma(bytes, n);
    Check(comma >= 0 && comma <= bytes.size());
    Check(comma == 0 || bytes.at(comma - 1) == ',');
    Check(fkt_FormatBereinigeSchaltpunktParam(text).size() <= text.size() + 1);
}

void Splitters(const QString& text)
{
    QString s1, s2, s3, s4;
    const int16_t st = fkt_FormatSplit4ParameterToString(text, s1, s2, s3, s4);
    Check(st == kSplitOk || st == kSplitFailed);
    float f1 = 1, f2 = 2, f3 = 3, f4 = 4;
    const int16_t s = fkt_FormatSplit4ParameterToSingle(text, f1, f2, f3, f4);
    Check(s == kSplitOk || s == kSplitFailed);
    fkt_FormatSplit2ParameterToSingle(text, f1, f2);
    uint8_t b1 = 0, b2 = 0, b3 = 0;
    fkt_FormatSplit3BytParam(text, b1, b2, b3);
}

void NumberReaders(const QString& text, uint8_t arg)
{
    const QString filtered = fkt_FormatFilterOnlyNumericValue(text);
    // Empty text needs its own case: it must give "0", which is longer than the input and would
    // fail the size rule.
    Check(text.isEmpty() ? filtered == QStringLiteral("0") : filtered.size() <= text.size());
    const float value = CSingle(text);
    (void)value;
    fkt_FormatStr(text, arg & 1);
    // Two bits each, raised by one, keep both small arguments within 1 to 4; arg 0x0A gives 2 and
    // 2.
    fkt_FormatSingleValueAndPrecisionToStr(text, uint8_t(1 + ((arg >> 1) & 3)), uint8_t(1 + ((arg >> 3) & 3)),
                                           arg & 0x20, arg & 0x40, false);
    const QString cut = CFormat(text, int16_t(arg & 7), false);
    (void)cut;
    double v = 0;
    // The rule runs one way: text that parses must also count as numeric, but numeric text that
    // does not parse is no finding.
    if (ParseLocaleNumber(text, LocaleDecimalSep(), LocaleGroupSep(), v))
        Check(IsNumericLocale(text));
    Val(text);
    if (IsNumeric(text))
        MayRaise([&] { CDbl(text); });
    MayRaise([&] { fkt_FormatConvTransferValue(text); });
}

void SingleTexts(const QByteArray& bytes, uint8_t arg)
{
    if (bytes.size() < 4)
        return;
    float value;
    // Copying the bytes gives any bit pattern a float can have, NaN and infinities included, and
    // needs no alignment of the buffer.
    std::memcpy(&value, bytes.constData(), sizeof value);
    const QString t = fkt_FormatSngToStr(value, arg & 1, arg & 2, arg & 4, arg & 8, arg & 16);
    (void)t;
    fkt_FormatRoundBevoreFormat(value);
    CFormat(value, int16_t(arg & 7), true);
}

// Every reply is a complete frame (or "BUSY"), the buffer only shrinks, and the text and byte forms
// agree step by step.
void Framing(const QByteArray& input)
{
    QByteArray bytes = input;
    QString text = FromAnsi(input);
    // Each non-empty reply shortens the buffer by at least one byte. Three input bytes thus allow
    // at most three replies and one empty take, four passes, while the bound grants five.
    for (qsizetype guard = 0; guard <= input.size() + 1; ++guard) {
        const qsizetype before = bytes.size();
        const QByteArray reply = fkt_FormatTakeReplyBytes(bytes);
        const QString textReply = fkt_FormatTakeReply(text);
        Check(FromAnsi(reply) == textReply);
        Check(FromAnsi(bytes) == text);
        // Less than is allowed as well as equal, since bytes may be dropped that belong to no
        // reply.
        Check(bytes.size() + reply.size() <= before);
        if (reply.isEmpty())
            return;
        if (reply != QByteArrayLiteral("BUSY")) {
            Check(reply.size() >= 2);
            // A frame ends with ETX or ENQ and one more byte, which may have any value; hence the
            // mark is looked for in the last place but one.
            const char mark = reply.at(reply.size() - 2);
            Check(mark == '\x03' || mark == '\x05');
        }
    }
    std::abort();  // no progress although every step took a reply
}

void ByteHelpers(const QByteArray& bytes, uint8_t arg)
{
    MayRaise([&] { fkt_FormatFindByte(bytes, arg); });
    MayRaise([&] { fkt_FormatIsByteArrayNumeric(bytes); });
    QByteArray copy = bytes;
    MayRaise([&] { fkt_FormatReplaceByteInArray(copy, ' ', 0); });
    // arg reaches 255 and may lie far beyond the end of a short buffer; the result must still not
    // outgrow the input.
    Check(fkt_FormatGetSubByteArray(bytes, arg, arg >> 4).size() <= bytes.size());
    fkt_FormatByteArrayToDebugText(bytes, arg);
}

void Addresses(const QString& text)
{
    fkt_FormatHexToIpAddress(text, true);
    fkt_FormatIpAddressFixedWidth(text);
    MayRaise([&] { fkt_FormatIpAddressToHex(text); });
    MayRaise([&] { fkt_FormatIpAddressToNumber(text); });
}

void Checks(const QString& text, uint8_t arg)
{
    TextBoxState box;
    box.text = text;
    // Adding one allows the place behind the last character and avoids a division by zero for
    // empty text. With "abc" and arg 10 the cursor stands at 2.
    box.cursorPosition = arg % (text.size() + 1);
    QString kept = QStringLiteral("12");
    sub_FormatCheckTxtLen(box, int16_t(arg), kept, arg & 1);
    // A check may rewrite the text, so each one starts from the input again. The cursor is not
    // reset and must still lie within the text after the last check.
    box.text = text;
    sub_FormatCheckTxtNumeric(box, kept);
    box.text = text;
    fkt_FormatCheckTxtIsNumericValue(box, QStringLiteral("0"), QStringLiteral("9999"), arg & 2, kept, QString());
    box.text = text;
    const int r = fkt_FormatCheckIpAdressSegment(box, kept, 0, 255);
    Check(r == kCheckAccepted || r == kCheckRejected);
    Check(box.cursorPosition >= 0 && box.cursorPosition <= box.text.size());
}

}  // namespace

// Inputs under two bytes lack the selector or the argument and are skipped; exactly two bytes run
// the routine with empty text. The locale is set for every input because the previous one may have
// left the other in place.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialised = Init();
    (void)initialised;
    if (size < 2)
        return 0;
    const uint8_t op = data[0];
    const uint8_t arg = data[1];
    const QByteArray bytes(reinterpret_cast<const char*>(data) + 2, static_cast<qsizetype>(size - 2));
    const QString text = FromAnsi(bytes);
    UseLocale(arg & 0x80);
    // The remainder maps every selector byte to a routine, so no input is wasted; 7, 15 and so on
    // reach Checks.
    switch (op % 8) {
    case 0: Fields(text, bytes, arg); break;
    case 1: Splitters(text); break;
    case 2: NumberReaders(text, arg); break;
    case 3: SingleTexts(bytes, arg); break;
    case 4: Framing(bytes); break;
    case 5: ByteHelpers(bytes, arg); break;
    case 6: Addresses(text); break;
    default: Checks(text, arg); break;
    }
    return 0;
}
