/*
 * Checks the curve text codec in both directions: integers, singles and doubles are written as
 * comma-separated hexadecimal differences, with runs packed as M<count>*<difference>, and read
 * back. Tables of cases pin exact texts, values, return codes and what a failed call leaves in its
 * output. Longer or random curves are compared with a plain reference writer, with a second
 * reader, or with their own source. Tests that care about error reports install a recording UI
 * service first and count the boxes it collects. Return codes differ between the functions, so
 * each expectation has to be read with its own function in mind.
 */
#include "link/modCurveCodec.h"
#include "toolbox/modServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace tormelle;

namespace {

// The result is indexed from 1, so values[0] becomes a(1) and the last value a(n). This is the
// form in which the tests hand over sources and compare targets.
template <typename T>
PointArray<T> arrayOf(const std::vector<T>& values)
{
    // The bounds are set before the storage is assigned. Both then have the same length, which a
    // comparison with a reader's target depends on.
    PointArray<T> a;
    a.redim(static_cast<int32_t>(values.size()));
    a.values() = values;
    return a;
}

// The parentheses choose the count-and-value constructor, giving count elements of 0.
std::vector<int16_t> zeros(int count) { return std::vector<int16_t>(static_cast<size_t>(count), 0); }

// Each case serves both directions: the writer has to produce the text from the values, and the
// reader the values from the text. A text belongs here only if the writer would form it exactly
// so; other readable spellings go into the read table.
struct WriteCase {
    const char* name;
    std::vector<int16_t> values;
    const char* text;
};

// In the worked example the differences are 0, 5, 0, 0, 0, -3. The first is taken from 0 and
// always stands alone, the three zeros become M3*0, and -3 is FFFD in 16 bits. Seventeen zeros
// give one lone 0 and sixteen repeats, and sixteen is 10 in hexadecimal. Four equal values 7 still
// give a run, because only the first difference is 7 and the other three are 0.
const WriteCase kWriteCases[] = {
    {"worked example", {0, 5, 5, 5, 5, 2}, "0,5,M3*0,FFFD"},
    {"three equal differences after the first", {7, 7, 7, 7}, "7,M3*0"},
    {"no run with fewer than three left", {1, 2, 3}, "1,1,1"},
    {"never a run item first", {5, 10, 15, 20}, "5,M3*5"},
    {"run length in hexadecimal", zeros(17), "0,M10*0"},
    {"two equal differences stay two items", {0, 1, 2, 2}, "0,1,1,0"},
    {"run to the end", {1, 2, 3, 4}, "1,M3*1"},
    {"minus one in four figures", {-1}, "FFFF"},
    {"smallest difference", {-32768}, "8000"},
    {"largest difference", {0, 32767}, "0,7FFF"},
};

}  // namespace

TEST(CurveCodecWrite, IntegerWriterGivesTheCompressedText)
{
    for (const WriteCase& c : kWriteCases) {
        SCOPED_TRACE(c.name);
        // The earlier content shows that a successful writer replaces the text and does not append
        // to it.
        QString text = QStringLiteral("unchanged");
        const auto source = arrayOf(c.values);
        // This writer answers -1 for success and 0 for failure, unlike the singles' writer, which
        // answers the number of points or -1.
        EXPECT_EQ(fkt_FormatConvIntArrayIntoComprHexBuf(source, 0, text, static_cast<int16_t>(c.values.size())), -1);
        EXPECT_EQ(text, QString::fromLatin1(c.text));
    }
}

TEST(CurveCodecRead, CompressedTextReadsBackToTheIntegersWritten)
{
    for (const WriteCase& c : kWriteCases) {
        SCOPED_TRACE(c.name);
        PointArray<int16_t> target;
        const auto n = static_cast<int16_t>(c.values.size());
        // The capacity of 100 is larger than any case needs, so the target must also shrink to the
        // values read; otherwise the comparison of whole arrays would fail on its size.
        EXPECT_EQ(fkt_FormatConvComprHexBufIntoIntArray(QString::fromLatin1(c.text), 100, 0, target), n);
        EXPECT_EQ(target, arrayOf(c.values));
    }
}

namespace {

// The offset is subtracted from the starting value once, not from each difference. With offset 5,
// M3*2 starts at -5 and stores -3, -1, 1.
struct ReadCase {
    const char* name;
    const char* text;
    int16_t offset;
    std::vector<int16_t> values;  ///< empty: the reader fails with -1
};

// These texts are accepted or refused by the reader although the writer would not form them so. In
// 1-A the minus is dropped, 1A is 26, and the negation gives -26. In 1Z9,2 the first item ends at
// Z and counts as 1, so the next value is 3. 7FFF,1 fails because the running value would be
// 32768, and 8000 with offset 1 because it would be -32769.
const ReadCase kIntReadCases[] = {
    {"empty text is one zero", "", 0, {0}},
    {"trailing comma ends with an empty item", "5,", 0, {5, 5}},
    {"FFFF is minus one", "FFFF", 0, {-1}},
    {"32-bit minus one", "FFFFFFFF", 0, {-1}},
    {"sign accepted", "-1A", 0, {-26}},
    {"sign in a run item", "M2*-1", 0, {-1, -2}},
    {"every minus removed, negated once", "1-A", 0, {-26}},
    {"lower-case figures", "a,b", 0, {10, 21}},
    {"reading stops at the first other figure", "1Z9,2", 0, {1, 3}},
    {"lower-case m is no run item", "m3*1", 0, {0}},
    {"run length of zero stores nothing", "1,M0*5,2", 0, {1, 3}},
    {"negative run length stores nothing", "1,MFFFF*5,2", 0, {1, 3}},
    {"sixteen repeats", "0,M10*1", 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
    {"offset subtracted once, also before a run", "M3*2", 5, {-3, -1, 1}},
    {"run item without star", "0,M3", 0, {}},
    {"value beyond 16 bits", "7FFF,1", 0, {}},
    {"more than 32 bits of value", "100000000", 0, {}},
    {"offset pushes a value out of 16 bits", "8000", 1, {}},
    {"huge run into a small target", "M7FFFFFFF*0", 0, {}},
    {"only empty runs leave no value", "M0*1", 0, {}},
};

}  // namespace

TEST(CurveCodecRead, IntegerReaderTable)
{
    for (const ReadCase& c : kIntReadCases) {
        SCOPED_TRACE(c.name);
        PointArray<int16_t> target;
        const int16_t result = fkt_FormatConvComprHexBufIntoIntArray(QString::fromLatin1(c.text), 50, c.offset, target);
        // No successful reading yields zero values, since even an empty text gives one, so an
        // empty list is free to mark failure.
        if (c.values.empty()) {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(target.ubound(), 50) << "a failed plain target keeps [1..n]";
        } else {
            EXPECT_EQ(result, static_cast<int16_t>(c.values.size()));
            EXPECT_EQ(target, arrayOf(c.values));
        }
    }
}

// The reader forms (running value - offset) * factor. For E,2 the running values are 14 and 16, so
// offset 10 and factor 0.5 give 2 and 3.
TEST(CurveCodecRead, SingleReaderScalesAndFailsOnA16BitOverflow)
{
    PointArray<float> target;
    EXPECT_EQ(fkt_FormatConvComprHexBufIntoKSngArray(QStringLiteral("E,2"), 10, 0.5F, 10.0F, target, false), 2);
    EXPECT_EQ(target, (PointArray<float>{2.0F, 3.0F}));

    // An empty text counts as one zero, hence (0 - 3) * 2 = -6. The target shrinks from two points
    // to one.
    EXPECT_EQ(fkt_FormatConvComprHexBufIntoKSngArray(QString(), 10, 2.0F, 3.0F, target, false), 1);
    EXPECT_EQ(target, (PointArray<float>{-6.0F}));

    // The running value is held to 16 bits even though the target is a single: 32767 + 1 fails
    // here although a float could hold 32768.
    EXPECT_EQ(fkt_FormatConvComprHexBufIntoKSngArray(QStringLiteral("7FFF,1"), 10, 1.0F, 0.0F, target, false), -1);
    EXPECT_EQ(target.ubound(), 10);
}

// The same -1 means opposite things here. For the singles' reader it is a failure, while the
// double reader answers -1 for success and 0 for failure. The double reader therefore treats a
// surplus of plain items as a normal end, and the singles' reader does not.
TEST(CurveCodecRead, CapacityLimitsThePlainTarget)
{
    PointArray<float> singles;
    EXPECT_EQ(fkt_FormatConvComprHexBufIntoKSngArray(QStringLiteral("1,1,1,1"), 3, 1.0F, 0.0F, singles, false), -1);
    EXPECT_EQ(singles, (PointArray<float>{1.0F, 2.0F, 3.0F})) << "values stored so far stay, size [1..3]";

    // The recorder gathers message boxes in rec.boxes, so a test can tell a silent result from a
    // reported one.
    auto& rec = installRecordingUiServices();
    PointArray<double> doubles;
    EXPECT_EQ(fkt_FormatConvComprHexBufIntoKMDblArray(QStringLiteral("1,1,1,1"), 3, 1.0F, 0.0F, doubles), -1);
    EXPECT_EQ(doubles, (PointArray<double>{1.0, 2.0, 3.0}));
    EXPECT_TRUE(rec.boxes.isEmpty());
    // A run item may still run past the capacity, and then fails.
    EXPECT_EQ(fkt_FormatConvComprHexBufIntoKMDblArray(QStringLiteral("1,M5*1"), 3, 1.0F, 0.0F, doubles), 0);
    // The text 1,M5*1 stands for six values against a capacity of three, and this failure comes
    // with exactly one box.
    EXPECT_EQ(rec.boxes.size(), 1);
    setUiServices(nullptr);
}

// A row of a table is shared storage with fixed bounds, so the reader may write only the points it
// has read. A plain target, in contrast, is dimensioned anew.
TEST(CurveCodecRead, CurveRowIsNeitherResizedNorCleared)
{
    CurveTable<int16_t> table;
    table.redim(3);
    // Point 4 lies just behind the three points read; the 99 would be lost if the reader cleared
    // the rest of the row.
    table(2, 4) = 99;
    EXPECT_EQ(fkt_FormatConvComprHexBufIntoIntArray(QStringLiteral("1,1,1"), 3, 0, table, 2), 3);
    EXPECT_EQ(table(2, 3), 3);
    EXPECT_EQ(table(2, 4), 99);
    EXPECT_EQ(table.curveUbound(), 3);

    CurveTable<float> scaled;
    scaled.redim(2);
    // The running values are 4, 6, 8, 10, and factor 0.5 makes the fourth point 5.
    EXPECT_EQ(fkt_FormatConvComprHexBufIntoKSngArray(QStringLiteral("4,M3*2"), 4, 0.5F, 0.0F, scaled, false, 1), 4);
    EXPECT_FLOAT_EQ(scaled(1, 4), 5.0F);
    EXPECT_EQ(fkt_FormatConvComprHexBufIntoKSngArray(QStringLiteral("1"), 1, 1.0F, 0.0F, scaled, false, 3), -1)
        << "curve beyond the table";
}

// The one-pass reader has to match the two separate readers in its result and in each stored
// point, also when the reading fails halfway. A change to the overflow or capacity rule of one
// reader must therefore be made in all of them.
TEST(CurveCodecRead, BothRowsInOneReadingEqualTheTwoReaders)
{
    struct Case {
        const char* name;
        QString text;
        float factor;
        float offset;
    };
    // In the case of the single out of range the running values are 1 and 2. 3.0e38 still fits a
    // float but 6.0e38 does not, so the integers alone succeed while the joint reading fails.
    const Case cases[] = {
        {"plain and runs", QStringLiteral("5,B,M6*4,FFFD,M3*FFFF"), 0.01F, 0.0F},
        {"offset and factor", QStringLiteral("A,1,2,3"), 0.5F, -2.0F},
        {"empty text is one zero", QString(), 2.0F, 3.0F},
        {"16-bit overflow in the middle", QStringLiteral("7FFF,1,1"), 1.0F, 0.0F},
        {"run item without its star", QStringLiteral("1,M3"), 1.0F, 0.0F},
        {"more values than the row", QStringLiteral("0,M10*1"), 1.0F, 0.0F},
        {"single out of range", QStringLiteral("1,1"), 3.0e38F, 0.0F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurveTable<int16_t> integers, integersAlone;
        CurveTable<float> singles, singlesAlone;
        // Eight points in each row match the capacity given to the separate readers, which the
        // joint reader is not told and has to take from the tables.
        for (CurveTable<int16_t>* t : {&integers, &integersAlone})
            t->redim(2, 8);
        for (CurveTable<float>* t : {&singles, &singlesAlone})
            t->redim(2, 8);
        const int16_t alone = fkt_FormatConvComprHexBufIntoIntArray(c.text, 8, 0, integersAlone, 2);
        const int16_t aloneSingles = fkt_FormatConvComprHexBufIntoKSngArray(c.text, 8, c.factor, c.offset, singlesAlone,
                                                                           false, 2);
        const int16_t both = fkt_FormatConvComprHexBufIntoIntAndKSngArray(c.text, c.factor, c.offset, integers, singles, 2);
        EXPECT_EQ(both, aloneSingles);
        // The integers failing alone must fail the joint reading as well. The reverse is not
        // demanded, because a scaled value can leave the range of a single while its integer is
        // fine.
        if (alone < 0) {
            EXPECT_EQ(both, -1);
        }
        // All eight points are compared even after a failure, so the joint reader must stop at the
        // same place. For 1,1 with factor 3.0e38 the integer 2 has to be stored although its
        // single overflows.
        for (int k = 1; k <= 8; ++k) {
            EXPECT_EQ(integers(2, k), integersAlone(2, k)) << k;
            EXPECT_EQ(singles(2, k), singlesAlone(2, k)) << k;
        }
    }
    CurveTable<int16_t> integers;
    CurveTable<float> singles;
    integers.redim(1);
    singles.redim(1);
    EXPECT_EQ(fkt_FormatConvComprHexBufIntoIntAndKSngArray(QStringLiteral("1"), 1.0F, 0.0F, integers, singles, 2), -1)
        << "curve beyond the tables";
}

// The expected result is built in two steps: the singles' reader first, then the integer reader
// only if the first succeeded. The joint reader has to leave both arrays as that sequence would.
TEST(CurveCodecRead, PlainPointsInOneReadingEqualTheSingleReaderThenTheIntegerReader)
{
    struct Case {
        const char* name;
        QString text;
        int16_t n;
        float factor;
        float offset;
        bool fourDecimals;
    };
    // The first case holds 2 + 6 + 1 + 3 = 12 values for 16 points asked, so both targets have to
    // shrink to 12.
    const Case cases[] = {
        {"plain and runs, display-rounded", QStringLiteral("5,B,M6*4,FFFD,M3*FFFF"), 16, 0.013F, 0.0F, false},
        {"offset, factor and four decimals", QStringLiteral("A,1,2,3,7FF0,8010"), 8, 0.0007F, -2.5F, true},
        {"fewer values than asked: shrunk", QStringLiteral("1,2,3"), 8, 1.5F, 1.0F, false},
        {"empty text is one zero", QString(), 4, 2.0F, 3.0F, false},
        {"16-bit overflow in the middle", QStringLiteral("7FFF,1,1"), 8, 1.0F, 0.0F, false},
        {"run item without its star", QStringLiteral("1,M3"), 8, 1.0F, 0.0F, false},
        {"more values than asked", QStringLiteral("0,M10*1"), 8, 1.0F, 0.0F, false},
        {"single out of range", QStringLiteral("1,1"), 8, 3.0e38F, 0.0F, false},
        {"no points asked", QStringLiteral("1"), 0, 1.0F, 0.0F, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Targets that held another curve before.
        PointArray<int16_t> integers{9, 9}, integersAlone{9, 9};
        PointArray<float> singles{9.0F, 9.0F}, singlesAlone{9.0F, 9.0F};
        const int16_t aloneSingles = fkt_FormatConvComprHexBufIntoKSngArray(c.text, c.n, c.factor, c.offset,
                                                                           singlesAlone, true, c.fourDecimals);
        // A success must give the same count from the integer reader. After a failure with no
        // points asked, neither branch touches the expected integers, which stay at 9, 9.
        if (aloneSingles >= 0) {
            EXPECT_EQ(fkt_FormatConvComprHexBufIntoIntArray(c.text, c.n, 0, integersAlone), aloneSingles);
        } else if (c.n >= 1) {
            integersAlone.redim(c.n);  // the integer reader is not reached: the raw points are only dimensioned
        }
        const int16_t both = fkt_FormatConvComprHexBufIntoIntAndKSngArray(c.text, c.n, c.factor, c.offset, integers,
                                                                        singles, true, c.fourDecimals);
        EXPECT_EQ(both, aloneSingles);
        EXPECT_EQ(integers, integersAlone);
        EXPECT_EQ(singles, singlesAlone);
    }
}

TEST(CurveCodecRead, CurveRowRefusesMoreThan4000Points)
{
    CurveTable<int16_t> table;
    table.redim(1);
    // The run gives 1 + 32767 values, far more than the 4000 points of the row.
    EXPECT_EQ(fkt_FormatConvComprHexBufIntoIntArray(QStringLiteral("0,M7FFF*0"), 4000, 0, table, 1), -1);
    // F9F is 3999, so with the leading 0 the row is filled exactly to its last point, whose value
    // is 3999.
    EXPECT_EQ(fkt_FormatConvComprHexBufIntoIntArray(QStringLiteral("0,MF9F*1"), 4000, 0, table, 1), 4000);
    EXPECT_EQ(table(1, 4000), 3999);
}

TEST(CurveCodecRead, DoubleReaderReadsLongFieldsAs32Bit)
{
    PointArray<double> target;
    // Eight figures are taken as 32 bits and four as 16 bits. FFFFFFFF is -1, 0000FFFF adds 65535
    // to give 65534, and FFFF takes 1 off to give 65533. Less the offset 1 and times 2 that makes
    // -4, 131066 and 131064. The -1 returned is success.
    EXPECT_EQ(fkt_FormatConvComprHexBufIntoKMDblArray(QStringLiteral("FFFFFFFF,0000FFFF,FFFF"), 3, 2.0F, 1.0F,
                                                      target),
              -1);
    EXPECT_EQ(target, (PointArray<double>{-4.0, 131066.0, 131064.0}));
    // No sign in this reader: "-1" has no leading figure and reads 0.
    EXPECT_EQ(fkt_FormatConvComprHexBufIntoKMDblArray(QStringLiteral("5,-1"), 2, 1.0F, 0.0F, target), -1);
    EXPECT_EQ(target, (PointArray<double>{5.0, 5.0}));
}

// This reader answers the number of values plus one, or -1 on failure, and keeps the target at the
// size asked for. Its conversion is stricter than that of the 16-bit reader, which accepts an
// empty text, a trailing comma and a sign.
TEST(CurveCodecRead, LongReaderUsesTheRunTimeConversionAndCountsPlusOne)
{
    auto& rec = installRecordingUiServices();
    PointArray<int32_t> target;
    EXPECT_EQ(fkt_FormatConvComprHexBufIntoLngArray(QStringLiteral("0,5,M3*0,FFFFFFFD"), 8, 0.0F, target), 7);
    EXPECT_EQ(target, arrayOf<int32_t>({0, 5, 5, 5, 5, 2, 0, 0})) << "the target stays [1..n]";
    // The difference 0001FFFF is 131071, and added to the first value -1 it gives 131070.
    EXPECT_EQ(fkt_FormatConvComprHexBufIntoLngArray(QStringLiteral("FFFF,0001FFFF"), 2, 0.0F, target), 3);
    EXPECT_EQ(target, arrayOf<int32_t>({-1, 131070}));
    // The offset stays fractional in the running value and rounding happens only on storing. 4.5
    // is stored as 4, but the next value is 4.5 + 65535 = 65539.5, which rounds to the even 65540.
    // Going on from the rounded 4 would give 65539.
    EXPECT_EQ(fkt_FormatConvComprHexBufIntoLngArray(QStringLiteral("5,0000FFFF"), 2, 0.5F, target), 3);
    EXPECT_EQ(target, arrayOf<int32_t>({4, 65540})) << "5 - 0.5 rounds to the even 4";
    EXPECT_TRUE(rec.boxes.isEmpty());

    for (const char* bad : {"", "1,", "-1", "1G", "M*1", "123456789"}) {
        SCOPED_TRACE(bad);
        // Cleared for each text, so that the one box expected below belongs to this text alone.
        rec.boxes.clear();
        EXPECT_EQ(fkt_FormatConvComprHexBufIntoLngArray(QString::fromLatin1(bad), 4, 0.0F, target), -1);
        // Asserted, because the next line reads the first box and needs it to exist.
        ASSERT_EQ(rec.boxes.size(), 1);
        EXPECT_TRUE(rec.boxes[0].text.contains(QStringLiteral("fkt_FormatConvComprHexBufIntoLngArray")));
    }
    setUiServices(nullptr);
}

// Runs are unrolled and each difference is brought to its 16-bit form, so FFFFFFFD becomes FFFD.
// An empty result means failure, whereas an empty text gives 0. Only the differences are checked,
// not the running values: 1,M2*8000 passes although the sum would reach -65535. M8000 asks for
// 32768 repeats, and 0,M7FFF*0 also comes to 32768 values, one more than is allowed.
TEST(CurveCodecRead, HexListFromCompressedText)
{
    const struct {
        const char* text;
        const char* list;
    } cases[] = {
        {"0,5,M3*0,FFFD", "0,5,0,0,0,FFFD"},
        {"FFFFFFFD", "FFFD"},
        {"", "0"},
        {"-1", "0"},
        {"1,M2*8000", "1,8000,8000"},
        {"10000", ""},
        {"M3", ""},
        {"M8000*0", ""},
        {"0,M7FFF*0", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fkt_FormatConvComprHexBufIntoHexList(QString::fromLatin1(c.text)), QString::fromLatin1(c.list));
    }
}

// The items here are the values themselves, not differences. The answer is again the number of
// items plus one, and points without an item are 0.
TEST(CurveCodecRead, HexValueListReadsAbsoluteValues)
{
    PointArray<int16_t> target;
    EXPECT_EQ(fkt_FormatConvHexListIntoIntArray(target, QStringLiteral("0002,000F,FFFF"), 0.0F, 5), 4);
    EXPECT_EQ(target, arrayOf<int16_t>({2, 15, -1, 0, 0}));
    EXPECT_EQ(fkt_FormatConvHexListIntoIntArray(target, QStringLiteral("3,5,7"), 0.5F, 2), 3);
    EXPECT_EQ(target, arrayOf<int16_t>({2, 4})) << "2.5 and 4.5 round to even, the third item is not read";
    // No items at all, so the answer is 0 + 1. An empty item between commas does count and reads
    // as 0, as the next text shows.
    EXPECT_EQ(fkt_FormatConvHexListIntoIntArray(target, QString(), 0.0F, 2), 1);
    EXPECT_EQ(fkt_FormatConvHexListIntoIntArray(target, QStringLiteral("1,,3"), 0.0F, 4), 4);
    EXPECT_EQ(target, arrayOf<int16_t>({1, 0, 3, 0}));
    // Subtracting the offset -1 turns 32767 into 32768, which no longer fits 16 bits.
    EXPECT_EQ(fkt_FormatConvHexListIntoIntArray(target, QStringLiteral("7FFF"), -1.0F, 4), -1);
    EXPECT_EQ(fkt_FormatConvHexListIntoIntArray(target, QStringLiteral("1"), 0.0F, 0), -1);
}

// Taking the differences from the rounded values keeps rounding errors from adding up along the
// curve: the reader's sums meet each rounded value again. On success this writer answers the
// number of points.
TEST(CurveCodecWrite, SingleWriterTakesDifferencesBetweenRoundedValues)
{
    // 2.5 lies halfway: it rounds to 2, and the next difference is taken from 2, so 4 stays 4.
    const PointArray<float> source{1.0F, 2.5F, 4.0F};
    QString text;
    EXPECT_EQ(fkt_FormatConvKSngArrayIntoComprHexBuf(source, text, 1.0F, 3, 0.0F), 3);
    EXPECT_EQ(text, QStringLiteral("1,1,2"));
    PointArray<int16_t> back;
    EXPECT_EQ(fkt_FormatConvComprHexBufIntoIntArray(text, 3, 0, back), 3);
    EXPECT_EQ(back, arrayOf<int16_t>({1, 2, 4}));

    EXPECT_EQ(fkt_FormatConvKSngArrayIntoHexDiffList(source, 1.0F, 3), QStringLiteral("1,1,2"));
    const PointArray<double> doubles{1.0, 2.5, 4.0, 5.5};
    // 5.5 rounds to the even 6, so the last difference is 6 - 4 = 2.
    EXPECT_EQ(fkt_FormatConvKDblArrayIntoHexDiffList(doubles, 1.0F, 4), QStringLiteral("1,1,2,2"));
}

// The writer forms value / factor + offset, the inverse of what the reader does. 10 / 0.5 + 3 =
// 23, which is 17 in hexadecimal, and (23 - 3) * 0.5 leads back to 10.
TEST(CurveCodecWrite, SingleWriterScalesWithFactorAndOffset)
{
    const PointArray<float> source{10.0F, 11.0F, 12.0F, 13.0F};
    QString text;
    EXPECT_EQ(fkt_FormatConvKSngArrayIntoComprHexBuf(source, text, 0.5F, 4, 3.0F), 4);
    EXPECT_EQ(text, QStringLiteral("17,M3*2")) << "23, 25, 27, 29";

    CurveTable<float> table;
    table.redim(2);
    for (int i = 1; i <= 5; ++i)
        table(2, i) = static_cast<float>(i);
    // Only row 2 is filled, so the text also shows that the curve number was honoured.
    EXPECT_EQ(fkt_FormatConvKSngArrayIntoComprHexBuf(table, text, 1.0F, 5, 0.0F, 2), 5);
    EXPECT_EQ(text, QStringLiteral("1,M4*1"));
}

// The singles' writer fails silently with -1, while the others in the table answer 0 and show one
// box. None of them may touch the caller's text on failure.
TEST(CurveCodecWrite, FailedWritersLeaveTheOutputAndReportAsTheyShould)
{
    auto& rec = installRecordingUiServices();
    const PointArray<float> singles{1.0F, 40000.0F};
    const PointArray<double> doubles{1.0, 3e9};
    // From 32767 to -32768 the difference is -65535. The first element alone also serves the
    // offset case: the writer adds the offset, and 32767 + 1 no longer fits.
    const PointArray<int16_t> integers{32767, -32768};
    const PointArray<int32_t> longs{2147483647, -2147483647};
    struct Case {
        const char* name;
        std::function<bool(QString&)> write;  ///< true when the writer reported success
        bool reported;
    };
    // The factor and count are captured by value because the inner lambda outlives this call; the
    // source array is captured by reference and lives until the end of the test.
    auto single = [&](float factor, int16_t n) {
        return [&, factor, n](QString& t) {
            return fkt_FormatConvKSngArrayIntoComprHexBuf(singles, t, factor, n, 0.0F) != -1;
        };
    };
    const Case cases[] = {
        {"single value beyond 16 bits", single(1.0F, 2), false},
        {"single factor 0", single(0.0F, 1), false},
        {"single count beyond the source", single(1.0F, 3), false},
        {"single count 0", single(1.0F, 0), false},
        {"double value beyond 32 bits",
         [&](QString& t) { return fkt_FormatConvKDblArrayIntoComprHexBuf(doubles, t, 1.0F, 2, 0.0F) != 0; }, true},
        {"integer difference beyond 16 bits",
         [&](QString& t) { return fkt_FormatConvIntArrayIntoComprHexBuf(integers, 0, t, 2) != 0; }, true},
        {"integer offset beyond 16 bits",
         [&](QString& t) { return fkt_FormatConvIntArrayIntoComprHexBuf(integers, 1, t, 1) != 0; }, true},
        {"long difference beyond 32 bits",
         [&](QString& t) { return fkt_FormatConvLngArrayIntoComprHexBuf(longs, t, 2) != 0; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec.boxes.clear();
        QString text = QStringLiteral("unchanged");
        EXPECT_FALSE(c.write(text));
        EXPECT_EQ(text, QStringLiteral("unchanged"));
        EXPECT_EQ(rec.boxes.size(), c.reported ? 1 : 0);
    }

    rec.boxes.clear();
    // The writers that return their text signal failure by an empty string, since they have no
    // other result to carry a code.
    EXPECT_EQ(fkt_FormatConvIntArrayIntoHexDiffList(integers, 2), QString());
    EXPECT_EQ(fkt_FormatConvLngArrayIntoHexDiffList(longs, 2), QString());
    EXPECT_EQ(fkt_FormatConvKSngArrayIntoHexDiffList(singles, 0.0F, 1), QString());
    EXPECT_TRUE(rec.boxes.isEmpty()) << "the HexDiffList writers are silent";
    // The count of 2 exceeds the single element given, and the next call asks for 0 points; each
    // adds one box.
    EXPECT_EQ(fkt_FormatConvIntDiffArrayIntoComprHexBuf(PointArray<int16_t>{1}, 2), QString());
    EXPECT_EQ(fkt_FormatConvlngDiffArrayIntoComprHexBuf(PointArray<int32_t>{1}, 0), QString());
    EXPECT_EQ(rec.boxes.size(), 2) << "the difference writers report";
    setUiServices(nullptr);
}

// The difference writers take differences as they are and only pack the runs, so the ready
// differences 0, 5, 0, 0, 0, -3 must give the same text as the curve they belong to.
TEST(CurveCodecWrite, HexDiffListsAndDifferenceWriters)
{
    const PointArray<int16_t> integers{0, 5, 5, 5, 5, 2};
    EXPECT_EQ(fkt_FormatConvIntArrayIntoHexDiffList(integers, 6), QStringLiteral("0,5,0,0,0,FFFD"));
    EXPECT_EQ(fkt_FormatConvIntDiffArrayIntoComprHexBuf(PointArray<int16_t>{0, 5, 0, 0, 0, -3}, 6),
              QStringLiteral("0,5,M3*0,FFFD"));
    EXPECT_EQ(fkt_FormatConvlngDiffArrayIntoComprHexBuf(PointArray<int32_t>{-1, -1, -1, -1}, 4),
              QStringLiteral("FFFFFFFF,M3*FFFFFFFF"));
    // 40000 is written as 00009C40 because the four figures 9C40 would be read back as the 16-bit
    // value -25536.
    EXPECT_EQ(fkt_FormatConvLngArrayIntoHexDiffList(PointArray<int32_t>{1, 0, 40000}, 3),
              QStringLiteral("1,FFFFFFFF,00009C40"));
}

TEST(CurveCodecWrite, LongAndDoubleStreamsRoundTripAcross16BitBoundaries)
{
    // The steps cross the bounds of 16 bits in both directions but stay within 32 bits; the
    // largest is 2000000000 + 70000. The four equal values give three zero differences, so a run
    // item is covered too.
    const std::vector<int32_t> values{0, 40000, 7, -70000, -70000, -70000, -70000, 2000000000, 0, 65535, 32768};
    const auto source = arrayOf(values);
    const auto n = static_cast<int16_t>(values.size());
    QString text;
    EXPECT_EQ(fkt_FormatConvLngArrayIntoComprHexBuf(source, text, n), -1);
    PointArray<int32_t> longs;
    // The count plus one is this reader's success; the double reader below answers -1 for the same
    // text.
    EXPECT_EQ(fkt_FormatConvComprHexBufIntoLngArray(text, n, 0.0F, longs), n + 1);
    EXPECT_EQ(longs, source);
    PointArray<double> doubles;
    EXPECT_EQ(fkt_FormatConvComprHexBufIntoKMDblArray(text, n, 1.0F, 0.0F, doubles), -1);
    for (int i = 1; i <= n; ++i)
        EXPECT_EQ(doubles(i), static_cast<double>(source(i))) << i;

    QString fromDoubles;
    // A double holds each 32-bit integer exactly, so writing the doubles again has to give the
    // identical text.
    EXPECT_EQ(fkt_FormatConvKDblArrayIntoComprHexBuf(doubles, fromDoubles, 1.0F, n, 0.0F), -1);
    EXPECT_EQ(fromDoubles, text);
}

TEST(CurveCodecRoundTrip, Random16BitCurvesOf4000PointsComeBackEqual)
{
    // The fixed seed gives the same curves in every run, so a failing round can be repeated.
    std::mt19937 random(4720);
    // The widest step is 16383 + 16384 = 32767, just within the 16-bit difference.
    std::uniform_int_distribution<int> noise(-16384, 16383);  // every difference fits 16 bits
    std::uniform_int_distribution<int> step(-40, 40);
    std::uniform_int_distribution<int> plateau(0, 9);
    for (int round = 0; round < 40; ++round) {
        std::vector<int16_t> values(kCurvePointCapacity);
        int walk = 0;
        for (auto& v : values) {
            // Even rounds are noise with few runs. Odd rounds walk in small steps and stand still
            // for about three points in ten, which produces the zero differences that become run
            // items.
            if (round % 2 == 0) {
                v = static_cast<int16_t>(noise(random));
            } else {
                if (plateau(random) > 2)
                    walk = std::clamp(walk + step(random), -32768, 32767);
                v = static_cast<int16_t>(walk);
            }
        }
        const auto source = arrayOf(values);
        QString text;
        ASSERT_EQ(fkt_FormatConvIntArrayIntoComprHexBuf(source, 0, text, kCurvePointCapacity), -1);
        PointArray<int16_t> back;
        ASSERT_EQ(fkt_FormatConvComprHexBufIntoIntArray(text, kCurvePointCapacity, 0, back), kCurvePointCapacity);
        EXPECT_EQ(back, source) << "round " << round;

        // A float holds every 16-bit integer exactly, so with factor 1 and offset 0 the way
        // through singles must give the first text again.
        PointArray<float> scaled;
        ASSERT_EQ(fkt_FormatConvComprHexBufIntoKSngArray(text, kCurvePointCapacity, 1.0F, 0.0F, scaled, false),
                  kCurvePointCapacity);
        QString again;
        ASSERT_EQ(fkt_FormatConvKSngArrayIntoComprHexBuf(scaled, again, 1.0F, kCurvePointCapacity, 0.0F),
                  kCurvePointCapacity);
        EXPECT_EQ(again, text);
        // Unrolling the compressed text and writing the uncompressed list directly from the source
        // are two independent ways to the same string.
        EXPECT_EQ(fkt_FormatConvComprHexBufIntoHexList(text), fkt_FormatConvIntArrayIntoHexDiffList(source, 4000));
    }
}

TEST(CurveCodecRead, SinglesAreTheScaledRunningValuesUpToTheEdgeOfTheSinglesRange)
{
    // (v - offset) * factor in double, then a single; a product beyond the singles' range fails the
    // reading. The factor makes -32768 land exactly on the largest single without an offset.
    const float edge = std::numeric_limits<float>::max() / 32768.0F;
    struct Case {
        const char* name;
        const char* text;
        float factor;
        float offset;
        std::vector<int> values;  ///< the running values; empty: the reading fails
    };
    // With offset 0, 8000 gives -32768 * edge, the negative of the largest single; with offset 1
    // it would be -32769 * edge and fails. The case 7FFF,FFFF needs only 32766 and 32765 times
    // edge, so a reader may not refuse a text merely because some 16-bit value would overflow with
    // that factor and offset.
    const Case cases[] = {
        {"everyday scaling", "64,FFF6,M3*2,8", 0.0125F, -3.5F, {100, 90, 92, 94, 96, 104}},
        {"negative factor", "7FFF,8002,FFFF", -0.37F, 12.25F, {32767, 1, 0}},
        {"the largest single is reached", "8000", edge, 0.0F, {-32768}},
        {"the largest single on the other side", "7FFF", -edge, -1.0F, {32767}},
        {"one past it fails", "8000", edge, 1.0F, {}},
        {"a range that could overflow but the values do not", "7FFF,FFFF", edge, 1.0F, {32767, 32766}},
        {"an overflow after good values", "0,8000", edge, 1.0F, {}},
        {"the largest factor", "0,1", std::numeric_limits<float>::max(), 0.0F, {0, 1}},
        {"the largest factor beyond one", "0,2", std::numeric_limits<float>::max(), 0.0F, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = QString::fromLatin1(c.text);
        PointArray<float> singles;
        PointArray<float> bothSingles;
        PointArray<int16_t> bothIntegers;
        // The same text goes through the plain reader, the joint reader and the row reader, which
        // must agree on success and on each value.
        const int16_t alone = fkt_FormatConvComprHexBufIntoKSngArray(text, 8, c.factor, c.offset, singles, false);
        const int16_t both = fkt_FormatConvComprHexBufIntoIntAndKSngArray(text, 8, c.factor, c.offset, bothIntegers,
                                                                        bothSingles, false);
        CurveTable<float> row;
        row.redim(1, 8);
        const int16_t inRow = fkt_FormatConvComprHexBufIntoKSngArray(text, 8, c.factor, c.offset, row, false, 1);
        if (c.values.empty()) {
            EXPECT_EQ(alone, -1);
            EXPECT_EQ(both, -1);
            EXPECT_EQ(inRow, -1);
            continue;
        }
        const auto n = static_cast<int16_t>(c.values.size());
        EXPECT_EQ(alone, n);
        EXPECT_EQ(both, n);
        EXPECT_EQ(inRow, n);
        for (int k = 1; k <= n; ++k) {
            const int v = c.values[static_cast<size_t>(k - 1)];
            // The product is formed in double and narrowed once. The comparison is exact, so a
            // reader that calculated in float could differ in the last bit.
            const auto expected = static_cast<float>((static_cast<double>(v) - c.offset) * static_cast<double>(c.factor));
            EXPECT_EQ(singles(k), expected) << k;
            EXPECT_EQ(bothSingles(k), expected) << k;
            EXPECT_EQ(row(1, k), expected) << k;
            EXPECT_EQ(bothIntegers(k), v) << k;
        }
    }
}

TEST(CurveCodecRead, AnswersLongerThanTheTargetAreRefusedWithoutHarm)
{
    QString longAnswer;
    // Each item adds 1, so point k holds k. The trailing comma adds one more empty item.
    for (int i = 0; i < 100000; ++i)
        longAnswer += QStringLiteral("1,");
    PointArray<int16_t> integers;
    EXPECT_EQ(fkt_FormatConvComprHexBufIntoIntArray(longAnswer, kCurvePointCapacity, 0, integers), -1);
    // The failed target keeps its full capacity and the values stored before the surplus item, up
    // to 4000 at the last point.
    EXPECT_EQ(integers.ubound(), kCurvePointCapacity);
    EXPECT_EQ(integers(kCurvePointCapacity), kCurvePointCapacity);

    CurveTable<float> rows;
    rows.redim(1);
    EXPECT_EQ(fkt_FormatConvComprHexBufIntoKSngArray(longAnswer, 30000, 1.0F, 0.0F, rows, true, 1), -1);
    EXPECT_EQ(fkt_FormatConvComprHexBufIntoHexList(longAnswer), QString()) << "more than 32767 values";

    auto& rec = installRecordingUiServices();
    PointArray<double> doubles;
    // For the double reader -1 is success, so the surplus is simply left unread and no box
    // appears.
    EXPECT_EQ(fkt_FormatConvComprHexBufIntoKMDblArray(longAnswer, kCurvePointCapacity, 1.0F, 0.0F, doubles), -1)
        << "stops reading at the capacity";
    EXPECT_DOUBLE_EQ(doubles(kCurvePointCapacity), 4000.0);
    EXPECT_TRUE(rec.boxes.isEmpty());
    setUiServices(nullptr);
}

namespace {

/// The compressed form written the plain way, as the format describes it: all differences first, the
/// first one an item of its own, then every row of three or more equal differences one run item.
std::string referenceCompressed(const std::vector<int64_t>& values, bool wide)
{
    // The differences are formed in 64 bits, so the step between the two ends of the 32-bit range
    // cannot overflow here.
    std::vector<int64_t> d;
    int64_t previous = 0;
    for (int64_t v : values) {
        d.push_back(v - previous);
        previous = v;
    }
    // Narrow figures are the low 16 bits, so -3 gives FFFD. Wide figures are padded to eight for
    // negative values and for 8000 to FFFF, because four figures there would read back as a
    // negative 16-bit number. Larger positive values have five or more figures and need no
    // padding.
    const auto hex = [wide](int64_t x) {
        char buffer[20];
        if (!wide)
            std::snprintf(buffer, sizeof buffer, "%X", static_cast<unsigned>(static_cast<uint16_t>(x)));
        else if (x < 0 || (x >= 0x8000 && x <= 0xFFFF))
            std::snprintf(buffer, sizeof buffer, "%08X", static_cast<unsigned>(static_cast<uint32_t>(x)));
        else
            std::snprintf(buffer, sizeof buffer, "%X", static_cast<unsigned>(x));
        return std::string(buffer);
    };
    // Requires at least one value. The first difference is written before the loop, so it can
    // never join a run.
    std::string text = hex(d[0]);
    // The index moves on by the whole run at the foot of the loop. For 0, 5, 0, 0, 0, -3 the runs
    // found after the first item have lengths 1, 3 and 1.
    for (size_t i = 1; i < d.size();) {
        size_t run = 1;
        while (i + run < d.size() && d[i + run] == d[i])
            ++run;
        if (run >= 3) {
            char count[20];
            std::snprintf(count, sizeof count, "%zX", run);
            text += ",M" + std::string(count) + '*' + hex(d[i]);
        } else {
            for (size_t r = 0; r < run; ++r)
                text += ',' + hex(d[i]);
        }
        i += run;
    }
    return text;
}

/// Edge cases of the 16-bit writers (every difference fits 16 bits).
std::vector<std::pair<std::string, std::vector<int16_t>>> edgeCurves()
{
    // The run broken by one has the differences 0, 2, 2, 2, 1, 2, 2, 2 and so gives two separate
    // run items. The case with figures of every length has the differences F, FF, FFF and 1000.
    std::vector<std::pair<std::string, std::vector<int16_t>>> cases = {
        {"one zero", {0}},
        {"one negative", {-5}},
        {"two equal", {3, 3}},
        {"three equal differences at the start", {4, 8, 12}},
        {"run of exactly three after the first", {1, 1, 1, 1}},
        {"run broken by one", {0, 2, 4, 6, 7, 9, 11, 13}},
        {"largest differences both ways", {-16384, 16383, -16384, 16383, -16384}},
        {"extremes of 16 bits", {32767, 32767, 32767, 0, -32768, -32768}},
        {"figures of every length", {0xF, 0xFF + 0xF, 0xFFF + 0xFF + 0xF, 0x1000 + 0xFFF + 0xFF + 0xF}},
        {"negative run", {-1, -2, -3, -4, -5, -6}},
        {"odd length with pairs", {1, 2, 3, 3, 3, 4, 5}},
    };
    std::vector<int16_t> long_run(4000, 7);
    cases.push_back({"4000 points, one long run", long_run});
    // The sign changes from point to point, so neighbours lie at most 150 * (96 + 95) = 28650
    // apart, which still fits a 16-bit difference.
    std::vector<int16_t> ramp(4000);
    for (size_t k = 0; k < ramp.size(); ++k)
        ramp[k] = static_cast<int16_t>(static_cast<int>(k % 97) * (k % 2 ? -150 : 150));
    cases.push_back({"4000 points, large deltas both ways", ramp});
    std::mt19937 random(41);
    std::uniform_int_distribution<int> step(-3, 3);
    std::uniform_int_distribution<int> length(1, 9);
    for (int round = 0; round < 20; ++round) {
        std::vector<int16_t> values;
        int v = 0;
        // The lengths go from 1 to 3782 points in steps of 199, so the single-point curve is
        // covered as well.
        const size_t n = 1 + static_cast<size_t>(round) * 199;
        while (values.size() < n) {
            const int s = step(random);
            for (int r = length(random); r > 0 && values.size() < n; --r) {
                // At the 16-bit limits the clamp shortens a step and then holds the value, which
                // turns the rest of that run into zero differences.
                v = std::clamp(v + s * 1000, -32768, 32767);
                values.push_back(static_cast<int16_t>(v));
            }
        }
        cases.push_back({"random runs " + std::to_string(round), values});
    }
    return cases;
}

}  // namespace

TEST(CurveCodecWrite, EveryWriterOfCurvesGivesThePlainlyFormedText)
{
    for (const auto& [name, values] : edgeCurves()) {
        SCOPED_TRACE(name);
        const auto n = static_cast<int16_t>(values.size());
        // The braces build a temporary list of 64-bit values from the 16-bit ones, as the
        // reference writer expects.
        const QString expected = QString::fromStdString(referenceCompressed({values.begin(), values.end()}, false));

        QString text;
        ASSERT_EQ(fkt_FormatConvIntArrayIntoComprHexBuf(arrayOf(values), 0, text, n), -1);
        EXPECT_EQ(text, expected) << "plain array";

        CurveTable<int16_t> table;
        table.redim(2);
        // Row 2 is filled through a pointer to its first point, so the zero-based copy lands on
        // points 1 to n.
        std::copy(values.begin(), values.end(), table.row(2));
        QString rowText;
        ASSERT_EQ(fkt_FormatConvIntArrayIntoComprHexBuf(table, 0, rowText, n, 2), -1);
        EXPECT_EQ(rowText, expected) << "curve row";
        QByteArray bytes("room in use");
        ASSERT_EQ(fkt_FormatConvIntArrayIntoComprHexBuf(table, 0, bytes, n, 2), -1);
        EXPECT_EQ(QString::fromLatin1(bytes), expected) << "curve row as bytes";
        QByteArray quiet("room in use");
        // The variant without a report answers true or false instead of a code, but must leave the
        // same bytes.
        ASSERT_TRUE(CurveRowIntoComprHexBytes(table, 0, quiet, n, 2));
        EXPECT_EQ(quiet, bytes) << "without a report";

        QString singles;
        PointArray<float> scaled;
        scaled.redim(n);
        // Halving is exact for these values in a float, so the writer's division by 0.5 restores
        // the integers and the expected text stays the same.
        std::transform(values.begin(), values.end(), scaled.values().begin(), [](int16_t v) { return v * 0.5F; });
        ASSERT_EQ(fkt_FormatConvKSngArrayIntoComprHexBuf(scaled, singles, 0.5F, n, 0.0F), n);
        EXPECT_EQ(singles, expected) << "singles";

        const std::vector<int32_t> wideValues(values.begin(), values.end());
        QString longs;
        ASSERT_EQ(fkt_FormatConvLngArrayIntoComprHexBuf(arrayOf(wideValues), longs, n), -1);
        // The long writer has its own reference, because negative differences take eight figures
        // there: -5 is FFFFFFFB and not FFFB.
        EXPECT_EQ(longs, QString::fromStdString(referenceCompressed({values.begin(), values.end()}, true))) << "longs";
    }
}

TEST(CurveCodecWrite, ThirtyTwoBitWriterGivesThePlainlyFormedText)
{
    // The first case has the differences 7FFF, 8000 and three times FFFF, giving
    // 7FFF,00008000,M3*0000FFFF. In the last one 8000 occurs three times, but the first stands
    // alone, so only two are left and no run item is formed.
    const std::vector<std::vector<int32_t>> cases = {
        {0x7FFF, 0xFFFF, 0x1FFFE, 0x2FFFD, 0x3FFFC},
        {-1, -2, -3, -4},
        {2147483647, 0, -2147483647, -2147483647, -2147483647, -2147483647},
        {0x8000, 0x10000, 0x18000},
    };
    for (const auto& values : cases) {
        QString text;
        const auto n = static_cast<int16_t>(values.size());
        ASSERT_EQ(fkt_FormatConvLngArrayIntoComprHexBuf(arrayOf(values), text, n), -1);
        EXPECT_EQ(text, QString::fromStdString(referenceCompressed({values.begin(), values.end()}, true)));
    }
}

// Unlike the writers into a string, the writers into bytes empty their output on failure. The two
// variants differ only in the box and in the type of their answer.
TEST(CurveCodecWrite, CurveRowBytesFailLeavingThemEmptyWithOrWithoutAReport)
{
    auto& rec = installRecordingUiServices();
    CurveTable<int16_t> table;
    table.redim(2);
    // The row pointer counts from 0, so these are points 1 and 2 of curve 1, with a step of 40000
    // between them.
    table.row(1)[0] = -20000;
    table.row(1)[1] = 20000;  // a difference beyond 16 bits; row 2 holds zeros
    struct Case {
        const char* name;
        int16_t n;
        int16_t curve;
    };
    // The bad counts are tried on the zero-filled row 2, so only the count can be the cause of the
    // failure.
    for (const Case& c : {Case{"difference beyond 16 bits", 2, 1}, Case{"count beyond the row", 4001, 2},
                          Case{"count 0", 0, 2}, Case{"no such curve", 1, 3}}) {
        SCOPED_TRACE(c.name);
        rec.boxes.clear();
        QByteArray quiet("room in use");
        EXPECT_FALSE(CurveRowIntoComprHexBytes(table, 0, quiet, c.n, c.curve));
        EXPECT_TRUE(quiet.isEmpty());
        EXPECT_TRUE(rec.boxes.isEmpty());
        QByteArray reported("room in use");
        EXPECT_EQ(fkt_FormatConvIntArrayIntoComprHexBuf(table, 0, reported, c.n, c.curve), 0);
        EXPECT_TRUE(reported.isEmpty());
        // Asserted before the box is read; its text has to name the function that was called.
        ASSERT_EQ(rec.boxes.size(), 1);
        EXPECT_TRUE(rec.boxes[0].text.contains(QStringLiteral("fkt_FormatConvIntArrayIntoComprHexBuf")));
    }
    setUiServices(nullptr);
}
