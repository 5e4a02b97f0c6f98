/*
 * Checks the helpers that treat a QByteArray as an array whose first element has index 1, which
 * makes the upper bound equal to the size. Searches return such an index or -1, and yes/no answers
 * come as kVbTrue or kVbFalse. Errors are raised by number, and runtimeErrorOf runs a call and
 * hands that number back for comparison. Empty arrays need care: some helpers raise kErrSubscript
 * for them, others return 0, an empty array or an empty text.
 */
#include "toolbox/modByteArray.h"
#include "toolbox/modConvert.h"

#include "common/TestSupport.h"

#include <gtest/gtest.h>

using namespace tormelle;
using namespace tormelle::test;

namespace {
// Takes int codes because a braced list of char would refuse values such as 0xE4 as narrowing
// where char is signed. The cast keeps the low eight bits.
QByteArray Bytes(std::initializer_list<int> codes)
{
    QByteArray b;
    for (int c : codes)
        b.append(static_cast<char>(c));
    return b;
}
}  // namespace

// The caller owns the count and passes it by reference. It has to match the array's size before
// the call and goes up together with it, here from 0 to 2.
TEST(ByteArray, AppendByteGrowsTheArrayByOne)
{
    QByteArray array;
    qsizetype count = 0;
    sub_FormatAppendByte(array, count, 2);
    sub_FormatAppendByte(array, count, 65);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(array, Bytes({2, 65}));
}

TEST(ByteArray, AppendArrayPutsTheSourceBehindTheTarget)
{
    QByteArray target = Bytes({1, 2, 3});
    EXPECT_EQ(fkt_FormatAppendByteArray(target, Bytes({4, 5})), kVbTrue);
    EXPECT_EQ(target, Bytes({1, 2, 3, 4, 5}));
    QByteArray empty;
    EXPECT_EQ(fkt_FormatAppendByteArray(empty, Bytes({4, 5})), kVbTrue);
    EXPECT_EQ(empty, Bytes({4, 5}));
}

// 40000 elements exceed the largest 16-bit integer, so counts and indexes must be wider. The
// appended comma lands at index 40001, and the part from 39999 to the end holds indexes 39999,
// 40000 and 40001.
TEST(ByteArray, ArraysAreNotLimitedTo32767Elements)
{
    QByteArray curve(40000, '7');
    QByteArray buffer;
    fkt_FormatAppendByteArray(buffer, curve);
    qsizetype count = buffer.size();
    sub_FormatAppendByte(buffer, count, ',');
    EXPECT_EQ(fkt_FormatGetUboundOrZero(buffer), 40001);
    EXPECT_EQ(fkt_FormatFindByte(buffer, ','), 40001);
    EXPECT_EQ(fkt_FormatGetSubByteArray(buffer, 39999, 0).size(), 3);
    EXPECT_EQ(fkt_FormatIsByteArrayNumeric(curve), kVbTrue);
}

TEST(ByteArray, TextAndBytesConvertByTheAnsiCodePage)
{
    EXPECT_EQ(fkt_FormatStrToByteArray(QStringLiteral("BUSY")), Bytes({66, 85, 83, 89}));
    // The euro sign as 0x80 is what tells Windows-1252 from Latin-1, which has no code for it.
    EXPECT_EQ(fkt_FormatStrToByteArray(QStringLiteral("ä€")), Bytes({0xE4, 0x80}));
    EXPECT_EQ(fkt_FormatByteArrayToStr(Bytes({0xE4, 0x80, 2})), QString::fromUtf8("ä€\x02"));
    EXPECT_EQ(fkt_FormatByteArrayToStr(QByteArray()), QString());
    // The two directions treat nothing differently: empty text raises an error, whereas an empty
    // array above becomes empty text. A character outside the code page raises overflow and is not
    // replaced by a question mark.
    EXPECT_EQ(runtimeErrorOf([] { fkt_FormatStrToByteArray(QString()); }), kErrSubscript);
    EXPECT_EQ(runtimeErrorOf([] { fkt_FormatStrToByteArray(QStringLiteral("\u4e2d")); }), kErrOverflow);
}

TEST(ByteArray, FindByteAndFindChars)
{
    const QByteArray array = QByteArrayLiteral("x1,y0");
    EXPECT_EQ(fkt_FormatFindByte(array, '1'), 2);
    EXPECT_EQ(fkt_FormatFindByte(array, 'z'), -1);
    // The nearest hit does not win: '1' stands at index 2 and '0' at 5, and the result is 5. With
    // "0,2" the result is -1 although '0' is present, because '2' is not.
    EXPECT_EQ(fkt_FormatFindChars(array, QStringLiteral("0,1,")), 5);
    EXPECT_EQ(fkt_FormatFindChars(array, QStringLiteral("0,2")), -1);
    // An empty search text simply finds nothing, while an empty array raises an error in both
    // searches.
    EXPECT_EQ(fkt_FormatFindChars(array, QString()), -1);
    EXPECT_EQ(runtimeErrorOf([] { fkt_FormatFindByte(QByteArray(), 1); }), kErrSubscript);
    EXPECT_EQ(runtimeErrorOf([] { fkt_FormatFindChars(QByteArray(), QStringLiteral("1")); }), kErrSubscript);
}

// Count 0 means up to the end, and a count running past the end is cut: from 9, five elements of
// ten give just 9 and 10. A start outside 1 to the size gives an empty array without an error, and
// 0 is not taken as the first element.
TEST(ByteArray, SubArrayTakesFromStartAtMostCount)
{
    const QByteArray ten = Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    EXPECT_EQ(fkt_FormatGetSubByteArray(ten, 4, 3), Bytes({4, 5, 6}));
    EXPECT_EQ(fkt_FormatGetSubByteArray(ten, 4, 0), Bytes({4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(fkt_FormatGetSubByteArray(ten, 9, 5), Bytes({9, 10}));
    EXPECT_TRUE(fkt_FormatGetSubByteArray(ten, 11, 0).isEmpty());
    EXPECT_TRUE(fkt_FormatGetSubByteArray(ten, 0, 2).isEmpty());
    EXPECT_TRUE(fkt_FormatGetSubByteArray(QByteArray(), 1, 0).isEmpty());
}

// A decimal point already makes the answer no, which is stricter than IsNumeric for text. An empty
// array raises an error and does not answer no.
TEST(ByteArray, NumericTestNeedsDigitsOnly)
{
    EXPECT_EQ(fkt_FormatIsByteArrayNumeric(QByteArrayLiteral("123")), kVbTrue);
    EXPECT_EQ(fkt_FormatIsByteArrayNumeric(QByteArrayLiteral("12.3")), kVbFalse);
    EXPECT_EQ(runtimeErrorOf([] { fkt_FormatIsByteArrayNumeric(QByteArray()); }), kErrSubscript);
}

// Replacement 0 means remove, so this call cannot put a zero byte into the array.
TEST(ByteArray, ReplaceByteReplacesOrRemoves)
{
    QByteArray a = Bytes({49, 32, 50, 32});
    fkt_FormatReplaceByteInArray(a, 32, 0);
    EXPECT_EQ(a, Bytes({49, 50}));
    QByteArray b = Bytes({49, 32, 50, 32});
    fkt_FormatReplaceByteInArray(b, 32, 44);
    EXPECT_EQ(b, Bytes({49, 44, 50, 44}));
    QByteArray blanks = Bytes({32, 32});
    // Removing every element would leave an empty array, which is an error. The array must still
    // hold its old bytes afterwards, so the result may be stored only once it is known not to be
    // empty.
    EXPECT_EQ(runtimeErrorOf([&] { fkt_FormatReplaceByteInArray(blanks, 32, 0); }), kErrSubscript);
    EXPECT_EQ(blanks, Bytes({32, 32}));
    QByteArray empty;
    EXPECT_EQ(runtimeErrorOf([&] { fkt_FormatReplaceByteInArray(empty, 32, 0); }), kErrSubscript);
}

// Received repeats the count passed in, while Converted is the number of bytes shown, the smaller
// of count and size: 20 against 12 bytes gives 12. Count 0 gives no text at all, but an empty
// array with count 3 still gets the bracket.
TEST(ByteArray, DebugTextNamesReceivedAndConverted)
{
    const QByteArray twelve = QByteArrayLiteral("0,1,2,3,4,5,");
    EXPECT_EQ(fkt_FormatByteArrayToDebugText(twelve, 12), QStringLiteral("0,1,2,3,4,5,[Received=12|Converted=12]"));
    EXPECT_EQ(fkt_FormatByteArrayToDebugText(twelve, 20), QStringLiteral("0,1,2,3,4,5,[Received=20|Converted=12]"));
    EXPECT_EQ(fkt_FormatByteArrayToDebugText(twelve, 2), QStringLiteral("0,[Received=2|Converted=2]"));
    EXPECT_EQ(fkt_FormatByteArrayToDebugText(twelve, 0), QString());
    EXPECT_EQ(fkt_FormatByteArrayToDebugText(QByteArray(), 3), QStringLiteral("[Received=3|Converted=0]"));
}

TEST(ByteArray, BoundsAndEmptiness)
{
    EXPECT_EQ(fkt_FormatGetUboundOrZero(QByteArray()), 0);
    EXPECT_EQ(fkt_FormatGetLboundOrZero(QByteArray()), 0);
    EXPECT_EQ(fkt_FormatGetUboundOrZero(Bytes({1, 2})), 2);
    EXPECT_EQ(fkt_FormatGetLboundOrZero(Bytes({1, 2})), 1);
    EXPECT_EQ(fkt_FormatIsArrayEmpty(QByteArray()), kVbTrue);
    EXPECT_EQ(fkt_FormatIsArrayEmpty(Bytes({1})), kVbFalse);
    EXPECT_EQ(fkt_FormatIsArrayEmpty(QVariant(QByteArray())), kVbTrue);
    // A variant that holds no array is a type mismatch and does not count as empty.
    EXPECT_EQ(runtimeErrorOf([] { fkt_FormatIsArrayEmpty(QVariant(5)); }), kErrTypeMismatch);
}

TEST(ByteArray, VariantToByteArrayCopiesTheBytes)
{
    QByteArray target;
    sub_FormatVariantToByteArray(QVariant(Bytes({7, 8})), target);
    EXPECT_EQ(target, Bytes({7, 8}));
    // Text inside a variant is refused and not converted to bytes.
    EXPECT_EQ(runtimeErrorOf([&] { sub_FormatVariantToByteArray(QVariant(QStringLiteral("x")), target); }), kErrTypeMismatch);
}
