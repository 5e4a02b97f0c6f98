// The curve readers against the readers as they were before their scanning was made faster
// (CurveReaderReference.cpp): over many texts, well formed and malformed, every reader must give the
// same result and leave its targets bit for bit as the earlier one did.

#include "CurveReaderReference.h"
#include "link/modCurveCodec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace tormelle;
namespace ref = tormelle::reference_readers;

namespace {

template <typename T>
bool sameBits(const std::vector<T>& a, const std::vector<T>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

template <typename T>
std::vector<T> rowOf(CurveTable<T>& table, int32_t curve)
{
    const T* row = table.row(curve);
    return std::vector<T>(row, row + table.pointUbound());
}

/// Characters a malformed text is made of: figures of both cases, separators, signs, letters that are
/// no figures, and characters beyond Latin-1 whose low byte is a figure or a separator.
const char16_t kWildChars[] = {u'0', u'1', u'7', u'8', u'9', u'A', u'F', u'a', u'f', u'0', u'F', u'E',
                               u',', u',', u',', u'-', u'-', u'M', u'M', u'*', u'*', u'G', u'g', u' ',
                               u'+', u'.', char16_t(0x7F), char16_t(0xC0), char16_t(0x130), char16_t(0x12C),
                               char16_t(0x141), char16_t(0xFF10), char16_t(0x4D2A)};

class TextMaker {
public:
    explicit TextMaker(uint32_t seed) : m_random(seed) {}

    int below(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(m_random); }

    /// Any characters at all.
    QString wild()
    {
        QString text;
        const int length = below(48);
        for (int i = 0; i < length; ++i)
            text.append(QChar(kWildChars[below(static_cast<int>(std::size(kWildChars)))]));
        return text;
    }

    /// Items that are mostly fields: 0 to 9 figures, now and then a sign, a run item, junk.
    QString items(int count)
    {
        QString text;
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                text.append(QLatin1Char(','));
            const int kind = below(20);
            if (kind == 0)
                continue;  // an empty item
            if (kind <= 3) {
                text.append(QLatin1Char('M'));
                text.append(field(below(4)));
                if (below(8) != 0)
                    text.append(QLatin1Char('*'));
                text.append(below(4) == 0 ? QString::number(below(65536), 16) : field(below(6)));
            } else {
                text.append(field(kind <= 12 ? 1 + below(2) : below(10)));
            }
            if (below(12) == 0)
                text.append(QChar(kWildChars[below(static_cast<int>(std::size(kWildChars)))]));
        }
        return text;
    }

    /// A well-formed text of a random 16-bit curve, as the instrument sends it.
    QString curve(int count)
    {
        QString text;
        int previous = 0;
        int value = 0;
        int step = 0;
        for (int i = 0; i < count; ++i) {
            if (below(4) == 0)
                step = below(64) - 32;
            if (below(50) == 0)
                step = below(65536) - 32768;
            value = static_cast<int16_t>(value + step);
            const int run = (i > 0 && below(6) == 0) ? 3 + below(12) : 1;
            const int d = static_cast<int16_t>(value - previous);
            if (i > 0)
                text.append(QLatin1Char(','));
            if (run > 1) {
                text.append(QStringLiteral("M%1*").arg(run, 0, 16).toUpper());
                i += run - 1;
                value = static_cast<int16_t>(previous + run * d);
            }
            text.append(QString::number(static_cast<uint16_t>(d), 16).toUpper());
            previous = value;
        }
        return text;
    }

private:
    QString field(int figures)
    {
        static const char kFigures[] = "0123456789ABCDEFabcdef";
        QString f;
        for (int i = 0; i < figures; ++i)
            f.append(QLatin1Char(kFigures[below(i == 0 && below(2) == 0 ? 10 : 22)]));
        if (below(10) == 0)
            f.insert(below(static_cast<int>(f.size()) + 1), QLatin1Char('-'));
        return f;
    }

    std::mt19937 m_random;
};

struct Scaling {
    float factor;
    float offset;
};

const Scaling kScalings[] = {{1.0F, 0.0F},     {0.01F, 0.0F},     {0.013F, -2.5F},   {0.0007F, 3.0F},
                             {-0.5F, 1.0F},    {3.0e38F, 0.0F},   {1.0e34F, 5.0F},   {0.0F, 0.0F},
                             {2.0F, 3.0e38F},  {1.0e-30F, 0.0F},  {123.456F, -7.0F}, {1.0F, 2.0e4F}};

const int16_t kCounts[] = {0, 1, 3, 8, 64, 4000, 32767, -2};

void compareAll(const QString& text, const Scaling& s, int16_t n, bool displayRounding, bool fourDecimals)
{
    SCOPED_TRACE(testing::Message() << "text \"" << text.toStdString() << "\" n " << n << " factor " << s.factor
                                    << " offset " << s.offset << " rounding " << displayRounding << fourDecimals);
    {
        PointArray<float> now{9.0F, 9.0F}, before{9.0F, 9.0F};
        EXPECT_EQ(fkt_FormatConvComprHexBufIntoKSngArray(text, n, s.factor, s.offset, now, displayRounding, fourDecimals),
                  ref::fkt_FormatConvComprHexBufIntoKSngArray(text, n, s.factor, s.offset, before, displayRounding,
                                                              fourDecimals));
        EXPECT_TRUE(sameBits(now.values(), before.values()));
    }
    // Targets that held a short curve, and ones that held a longer curve than any here.
    for (const int32_t held : {2, 4100}) {
        PointArray<int16_t> intsNow, intsBefore;
        PointArray<float> now, before;
        // The short ones from 0 on.
        for (PointArray<int16_t>* a : {&intsNow, &intsBefore})
            a->redim(held == 2 ? 0 : 1, held);
        for (PointArray<float>* a : {&now, &before})
            a->redim(held == 2 ? 0 : 1, held - 1);
        intsNow.values().assign(static_cast<size_t>(held), 9);
        intsBefore.values().assign(static_cast<size_t>(held), 9);
        now.values().assign(static_cast<size_t>(held - 1), -7.5F);
        before.values().assign(static_cast<size_t>(held - 1), -7.5F);
        EXPECT_EQ(fkt_FormatConvComprHexBufIntoIntAndKSngArray(text, n, s.factor, s.offset, intsNow, now,
                                                               displayRounding, fourDecimals),
                  ref::fkt_FormatConvComprHexBufIntoIntAndKSngArray(text, n, s.factor, s.offset, intsBefore, before,
                                                                    displayRounding, fourDecimals));
        EXPECT_TRUE(sameBits(intsNow.values(), intsBefore.values()));
        EXPECT_TRUE(sameBits(now.values(), before.values()));
        EXPECT_EQ(intsNow.lbound(), intsBefore.lbound());
        EXPECT_EQ(now.lbound(), before.lbound());
    }
    if (displayRounding || fourDecimals)
        return;  // the readers below take no rounding
    {
        PointArray<int16_t> now{9}, before{9};
        const int16_t offset = static_cast<int16_t>(s.offset > 30000.0F ? 30000 : s.offset < -30000.0F ? -30000 : s.offset);
        EXPECT_EQ(fkt_FormatConvComprHexBufIntoIntArray(text, n, offset, now),
                  ref::fkt_FormatConvComprHexBufIntoIntArray(text, n, offset, before));
        EXPECT_TRUE(sameBits(now.values(), before.values()));
    }
    {
        PointArray<double> now{9.0}, before{9.0};
        EXPECT_EQ(fkt_FormatConvComprHexBufIntoKMDblArray(text, n, s.factor, s.offset, now),
                  ref::fkt_FormatConvComprHexBufIntoKMDblArray(text, n, s.factor, s.offset, before));
        EXPECT_TRUE(sameBits(now.values(), before.values()));
    }
    {
        PointArray<int32_t> now{9}, before{9};
        EXPECT_EQ(fkt_FormatConvComprHexBufIntoLngArray(text, n, s.offset, now),
                  ref::fkt_FormatConvComprHexBufIntoLngArray(text, n, s.offset, before));
        EXPECT_TRUE(sameBits(now.values(), before.values()));
    }
    {
        PointArray<int16_t> now{9}, before{9};
        EXPECT_EQ(fkt_FormatConvHexListIntoIntArray(now, text, s.offset, n),
                  ref::fkt_FormatConvHexListIntoIntArray(before, text, s.offset, n));
        EXPECT_TRUE(sameBits(now.values(), before.values()));
    }
    EXPECT_EQ(fkt_FormatConvComprHexBufIntoHexList(text), ref::fkt_FormatConvComprHexBufIntoHexList(text));
    // Curve rows: one short row and the instrument's full one, the second of two curves.
    for (const int32_t points : {8, static_cast<int32_t>(kCurvePointCapacity)}) {
        CurveTable<int16_t> intsNow, intsBefore;
        CurveTable<float> now, before;
        CurveTable<double> doublesNow, doublesBefore;
        for (CurveTable<int16_t>* t : {&intsNow, &intsBefore})
            t->redim(2, points);
        for (CurveTable<float>* t : {&now, &before})
            t->redim(2, points);
        for (CurveTable<double>* t : {&doublesNow, &doublesBefore})
            t->redim(2, points);
        EXPECT_EQ(fkt_FormatConvComprHexBufIntoIntAndKSngArray(text, s.factor, s.offset, intsNow, now, 2),
                  ref::fkt_FormatConvComprHexBufIntoIntAndKSngArray(text, s.factor, s.offset, intsBefore, before, 2));
        EXPECT_TRUE(sameBits(rowOf(intsNow, 2), rowOf(intsBefore, 2)));
        EXPECT_TRUE(sameBits(rowOf(now, 2), rowOf(before, 2)));
        EXPECT_EQ(fkt_FormatConvComprHexBufIntoKSngArray(text, n, s.factor, s.offset, now, true, 1),
                  ref::fkt_FormatConvComprHexBufIntoKSngArray(text, n, s.factor, s.offset, before, true, 1));
        EXPECT_TRUE(sameBits(rowOf(now, 1), rowOf(before, 1)));
        EXPECT_EQ(fkt_FormatConvComprHexBufIntoIntArray(text, n, 3, intsNow, 1),
                  ref::fkt_FormatConvComprHexBufIntoIntArray(text, n, 3, intsBefore, 1));
        EXPECT_TRUE(sameBits(rowOf(intsNow, 1), rowOf(intsBefore, 1)));
        EXPECT_EQ(fkt_FormatConvComprHexBufIntoKMDblArray(text, n, s.factor, s.offset, doublesNow, 2),
                  ref::fkt_FormatConvComprHexBufIntoKMDblArray(text, n, s.factor, s.offset, doublesBefore, 2));
        EXPECT_TRUE(sameBits(rowOf(doublesNow, 2), rowOf(doublesBefore, 2)));
    }
}

void compareChosen(TextMaker& maker, const QString& text)
{
    const Scaling& s = kScalings[maker.below(static_cast<int>(std::size(kScalings)))];
    const int16_t n = maker.below(3) == 0 ? kCounts[maker.below(static_cast<int>(std::size(kCounts)))]
                                          : static_cast<int16_t>(1 + maker.below(40));
    const int rounding = maker.below(3);
    compareAll(text, s, n, rounding > 0, rounding == 2);
}

}  // namespace

TEST(CurveReaderEquivalence, EdgeTexts)
{
    const QString texts[] = {
        QString(), QStringLiteral(","), QStringLiteral(",,"), QStringLiteral("0"), QStringLiteral("F"),
        QStringLiteral("f,"), QStringLiteral("FFFF"), QStringLiteral("FFFF,1"), QStringLiteral("10000"),
        QStringLiteral("0FFFF"), QStringLiteral("00001"), QStringLiteral("FFFFFFFF"), QStringLiteral("100000000"),
        QStringLiteral("0000000000001"), QStringLiteral("-"), QStringLiteral("-1"), QStringLiteral("1-"),
        QStringLiteral("1-2,3"), QStringLiteral("12G4,5"), QStringLiteral("7FFF,1"), QStringLiteral("8000,FFFF"),
        QStringLiteral("M"), QStringLiteral("M*"), QStringLiteral("M3*"), QStringLiteral("M3*1"),
        QStringLiteral("1,M3*1,"), QStringLiteral("1,M3"), QStringLiteral("M-3*1"), QStringLiteral("MFFFF*1"),
        QStringLiteral("1,M0*5,2"), QStringLiteral("1, 2"), QStringLiteral("1 ,2"), QStringLiteral("a,b,c,d,e,f"),
        QStringLiteral("abcd,ABCD,aBcD"), QStringLiteral("1,2,3,4,5"), QStringLiteral("1234,5678,9ABC,DEF0"),
        QStringLiteral("12345,6"), QStringLiteral("1,2,3,4,"), QStringLiteral("1,2,3,4,5,"), QStringLiteral("M3*1,M3*-1"),
        QString(QChar(0x130)) + QStringLiteral(",1"), QStringLiteral("1") + QChar(0x12C) + QStringLiteral("2,3"),
        QStringLiteral("1*2,3"), QStringLiteral("4000,4000,4000,4000,4000,4000,4000,4000,4000"),
        // Runs whose values reach or pass the ends of the 16-bit range, long, empty and negative runs.
        QStringLiteral("7FF0,MF*1,0,0,0,0"), QStringLiteral("7FF0,M10*1,0,0,0,0"), QStringLiteral("8010,M10*FFFF,0,0,0,0"),
        QStringLiteral("8010,M11*FFFF,0,0,0,0"), QStringLiteral("0,M10*1,0,0,0,0"), QStringLiteral("0,MFA*0,0,0,0,0"),
        QStringLiteral("1,M8000*1,2,3,4,5"), QStringLiteral("1,M0*1,2,3,4,5,6"), QStringLiteral("1,MFF*0,0,0,0,0"),
        QStringLiteral("1,M3*7FFF,0,0,0,0"), QStringLiteral("1,M2*8000,0,0,0,0"), QStringLiteral("0,M3*3FFF,1,0,0,0"),
        QStringLiteral("1,M3*1*2,0,0,0,0"), QStringLiteral("1,M3*12345,0,0,0,0"), QStringLiteral("7FFF,M12345*1,0,0,0,0"),
        QStringLiteral("1,M3*1-,0,0,0,0"), QStringLiteral("1,M3-*1,0,0,0,0"), QStringLiteral("1,M3*,0,0,0,0"),
        QStringLiteral("1,M*3,0,0,0,0"), QStringLiteral("1,M3*1"), QStringLiteral("1,M3*1,"), QStringLiteral("1,M3*1,2"),
        // Long stretches of one-figure items (read several at once), also where they reach the end of
        // the 16-bit range, are broken by other items, or hold characters that are no figures.
        QStringLiteral("0,1,2,3,4,5,6,7,8,9,a,b,c,d,e,f,A,B,C,D,E,F,0,1,2,3,4,5,6,7,8,9"),
        QStringLiteral("7FE0,f,f,f,f,f,f,f,f,f,f,f,f,f,f,f,f,f,f,f,f,1,1,1,1,1,1,1,1"),
        QStringLiteral("7FF0,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1"),
        QStringLiteral("7FF0,2,2,2,2,2,2,2,8,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1"),
        QStringLiteral("8000,F,F,F,F,F,F,F,F,F,F,F,F,F,F,F,F,F,F,F,F,F,F,F,F,F,F,F,F"),
        QStringLiteral("1,2,3,4,5,6,7,8,9,10,1,2,3,4,5,6,7,8,9,1,2,3,4,5,6,7,8,9,1,2"),
        QStringLiteral("1,2,3,4,5,6,7,G,9,1,2,3,4,5,6,7,8,9,1,2,3,4,5,6,7,8,9,1,2,3"),
        QStringLiteral("1,2,3,4,5,6,7,-,9,1,2,3,4,5,6,7,8,9,1,2,3,4,5,6,7,8,9,1,2,3"),
        QStringLiteral("1,2,3,4,5,6,7,8,,1,2,3,4,5,6,7,8,9,1,2,3,4,5,6,7,8,9,1,2,3"),
        QStringLiteral("1,2,3,4,5,6,7,8,9,M3*1,2,3,4,5,6,7,8,9,1,2,3,4,5,6,7,8,9,1"),
        QStringLiteral("1,2,3,4") + QChar(0x12C) + QStringLiteral("5,6,7,8,9,1,2,3,4,5,6,7,8,9,1,2,3,4,5,6,7"),
        QStringLiteral("1,2,3,4,5,6,7,8") + QChar(0x130) + QStringLiteral(",1,2,3,4,5,6,7,8,9,1,2,3,4,5,6,7,8,9"),
        QStringLiteral("1,2,3,4,5,6,7,8,9,1,2,3,4,5,6,7,8,9,1,2,3,4,5,6,7,8,9,1,2,3,4,5,6,7,8,9"),
    };
    for (const QString& text : texts)
        for (const Scaling& s : kScalings)
            for (const int16_t n : kCounts)
                for (int rounding = 0; rounding < 3; ++rounding)
                    compareAll(text, s, n, rounding > 0, rounding == 2);
}

TEST(CurveReaderEquivalence, RandomMalformedTexts)
{
    TextMaker maker(20261217);
    for (int i = 0; i < 3000; ++i)
        compareChosen(maker, maker.wild());
    for (int i = 0; i < 3000; ++i)
        compareChosen(maker, maker.items(1 + maker.below(24)));
}

TEST(CurveReaderEquivalence, RandomCurvesOfEveryLength)
{
    TextMaker maker(4000);
    for (int i = 0; i < 300; ++i) {
        const int count = i < 30 ? 4000 + maker.below(40) - 20 : 1 + maker.below(600);
        const QString text = maker.curve(count);
        for (int r = 0; r < 3; ++r)
            compareChosen(maker, text);
        compareAll(text, {0.013F, -2.5F}, kCurvePointCapacity, true, false);
    }
}
