// The curve writers against their earlier form (CurveWriterReference.cpp): over edge arrays and
// thousands of random ones, every writer must give the same result, the same text (or leave its
// output as the earlier one did) and the same error report.

#include "CurveWriterReference.h"
#include "link/modCurveCodec.h"
#include "shell/LayerWiring.h"
#include "toolbox/modErrorTrap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace tormelle;
namespace earlier = tormelle::reference_writers;

namespace {

/// The reports of the error reporter, one line each.
class ReportLog {
public:
    // The reporter captures this object's address, so the log must stay where it was built until
    // the destructor has replaced the reporter.
    ReportLog()
    {
        setErrorReporter([this](const QString& message, int32_t number, int16_t plcFlag) {
            m_lines.push_back(QStringLiteral("%1 | %2 | %3").arg(message).arg(number).arg(plcFlag));
        });
    }
    /// The program's own reporter back, as the tests' start wires it.
    ~ReportLog() { sub_MainWireLayers(); }

    /// The reports since the last call.
    QStringList take()
    {
        // Emptying the log with each call keeps the reports of one comparison out of the next.
        QStringList lines = m_lines;
        m_lines.clear();
        return lines;
    }

private:
    QStringList m_lines;
};

// Builds a one-dimensional array whose first index is `lower`: three values give [1..3] by default
// and [0..2] with lower 0.
template <typename T>
PointArray<T> plainOf(const std::vector<T>& values, int32_t lower = 1)
{
    PointArray<T> a;
    // An empty list returns the array without any redim, since the bounds would otherwise be lower
    // to lower - 1.
    if (values.empty())
        return a;
    a.redim(lower, lower + static_cast<int32_t>(values.size()) - 1);
    // Filled after redim, so that the number of stored values agrees with the bounds just set.
    a.values() = values;
    return a;
}

/// A table of two curves whose second row holds the values (the first is all zero).
template <typename T>
CurveTable<T> tableOf(const std::vector<T>& values, int32_t points)
{
    CurveTable<T> t;
    t.redim(2, points);
    // Stops at the shorter of row and list: 100 values in a row of 64 lose the last 36, and 3
    // values leave the other 61 points at zero.
    for (int32_t j = 0; j < points && j < static_cast<int32_t>(values.size()); ++j)
        t(2, j + 1) = values[static_cast<size_t>(j)];
    return t;
}

/// Counts to write for an array of `size` values: all of them, fewer, none, more, negative.
std::vector<int16_t> countsFor(size_t size)
{
    // Counts are 16-bit, so a longer list is capped at 32767 before the cast.
    const auto s = static_cast<int16_t>(std::min<size_t>(size, 32767));
    // For 4000 values this yields 4000, 0, 1, -1, 3999 and 4001.
    std::vector<int16_t> counts{s, 0, 1, -1};
    if (s > 1)
        counts.push_back(static_cast<int16_t>(s - 1));
    // At 32767 there is no larger count to try, as one more would not fit the type.
    if (s < 32767)
        counts.push_back(static_cast<int16_t>(s + 1));
    return counts;
}

// Both outputs start with this content, so a writer that clears its output on failure differs
// visibly from one that leaves it untouched.
const QString kHeldText = QStringLiteral("held");
const QByteArray kHeldBytes = QByteArrayLiteral("held bytes");

// Runs each writer and its reference counterpart on identical input and expects equal results and
// outputs. The public methods differ in the element type; each builds its arrays once and then
// goes through the counts of countsFor. The log is a member, so errors are redirected to it for as
// long as the Comparer lives, and a second one alive at the same time would take the reporter away
// from the first.
class Comparer {
public:
    void integers(const std::vector<int16_t>& values, int16_t offset)
    {
        // Thousands of cases pass through the same few expectations, so a failure can only be
        // placed by the size, offset and count in these traces.
        SCOPED_TRACE(testing::Message() << "integers of " << values.size() << " offset " << offset);
        const PointArray<int16_t> plain = plainOf(values);
        const PointArray<int16_t> shifted = plainOf(values, 0);  // [0..n-1]: element n is missing
        for (const int16_t n : countsFor(values.size())) {
            SCOPED_TRACE(testing::Message() << "n " << n);
            // With three values and n = 3, plain has elements 1 to 3 while shifted has 0 to 2, so
            // the same count is fully covered by one and runs off the end of the other.
            for (const PointArray<int16_t>* source : {&plain, &shifted}) {
                sameText([&](QString& out) { return fkt_FormatConvIntArrayIntoComprHexBuf(*source, offset, out, n); },
                         [&](QString& out) { return earlier::fkt_FormatConvIntArrayIntoComprHexBuf(*source, offset, out, n); });
                sameBytes([&](QByteArray& out) { return fkt_FormatConvIntArrayIntoComprHexBuf(*source, offset, out, n); },
                          [&](QByteArray& out) {
                              return earlier::fkt_FormatConvIntArrayIntoComprHexBuf(*source, offset, out, n);
                          });
                // These writers take no offset, so running them for each offset would only repeat
                // the same case. In the random test the offset is seldom 0, so there they run for
                // few arrays.
                if (offset == 0) {
                    EXPECT_EQ(fkt_FormatConvIntDiffArrayIntoComprHexBuf(*source, n),
                              earlier::fkt_FormatConvIntDiffArrayIntoComprHexBuf(*source, n));
                    EXPECT_EQ(fkt_FormatConvIntArrayIntoHexDiffList(*source, n),
                              earlier::fkt_FormatConvIntArrayIntoHexDiffList(*source, n));
                    sameReports();
                }
            }
            // Rows of the values' length and of a fixed one, the second curve, and curves that do not exist.
            for (const int32_t points : {std::max<int32_t>(1, static_cast<int32_t>(values.size())), 64}) {
                // max keeps a row of at least one point for an empty list. With 4000 values the
                // row of 64 is shorter than most of the counts tried, and with 3 values it ends in
                // zeros.
                const CurveTable<int16_t> table = tableOf(values, points);
                // Curve 1 is the row of zeros, one long run of equal values; 3 and 0 lie just
                // beyond either end of the two rows.
                for (const int16_t curve : {int16_t{2}, int16_t{1}, int16_t{3}, int16_t{0}}) {
                    sameText(
                        [&](QString& out) { return fkt_FormatConvIntArrayIntoComprHexBuf(table, offset, out, n, curve); },
                        [&](QString& out) {
                            return earlier::fkt_FormatConvIntArrayIntoComprHexBuf(table, offset, out, n, curve);
                        });
                    sameBytes(
                        [&](QByteArray& out) { return fkt_FormatConvIntArrayIntoComprHexBuf(table, offset, out, n, curve); },
                        [&](QByteArray& out) {
                            return earlier::fkt_FormatConvIntArrayIntoComprHexBuf(table, offset, out, n, curve);
                        });
                    sameBytes([&](QByteArray& out) { return CurveRowIntoComprHexBytes(table, offset, out, n, curve) ? 1 : 0; },
                              [&](QByteArray& out) {
                                  return earlier::CurveRowIntoComprHexBytes(table, offset, out, n, curve) ? 1 : 0;
                              });
                }
            }
        }
    }

    // Compares the writers for float values, which also take a factor. The caller varies factor
    // and offset; this method varies the count and, for tables, the curve.
    void singles(const std::vector<float>& values, float factor, float offset)
    {
        SCOPED_TRACE(testing::Message() << "singles of " << values.size() << " factor " << factor << " offset " << offset);
        const PointArray<float> plain = plainOf(values);
        const CurveTable<float> table = tableOf(values, std::max<int32_t>(1, static_cast<int32_t>(values.size())));
        for (const int16_t n : countsFor(values.size())) {
            SCOPED_TRACE(testing::Message() << "n " << n);
            sameText([&](QString& out) { return fkt_FormatConvKSngArrayIntoComprHexBuf(plain, out, factor, n, offset); },
                     [&](QString& out) { return earlier::fkt_FormatConvKSngArrayIntoComprHexBuf(plain, out, factor, n, offset); });
            sameBytes([&](QByteArray& out) { return fkt_FormatConvKSngArrayIntoComprHexBuf(plain, out, factor, n, offset); },
                      [&](QByteArray& out) {
                          return earlier::fkt_FormatConvKSngArrayIntoComprHexBuf(plain, out, factor, n, offset);
                      });
            // Row 2 holds the values and row 3 lies past the end of the table, so both a normal
            // write and a bad curve number are compared.
            for (const int16_t curve : {int16_t{2}, int16_t{3}})
                sameText(
                    [&](QString& out) { return fkt_FormatConvKSngArrayIntoComprHexBuf(table, out, factor, n, offset, curve); },
                    [&](QString& out) {
                        return earlier::fkt_FormatConvKSngArrayIntoComprHexBuf(table, out, factor, n, offset, curve);
                    });
            EXPECT_EQ(fkt_FormatConvKSngArrayIntoHexDiffList(plain, factor, n),
                      earlier::fkt_FormatConvKSngArrayIntoHexDiffList(plain, factor, n));
            sameReports();
        }
    }

    // The same scheme as for singles, with double input and text output only.
    void doubles(const std::vector<double>& values, float factor, float offset)
    {
        SCOPED_TRACE(testing::Message() << "doubles of " << values.size() << " factor " << factor << " offset " << offset);
        const PointArray<double> plain = plainOf(values);
        const CurveTable<double> table = tableOf(values, std::max<int32_t>(1, static_cast<int32_t>(values.size())));
        for (const int16_t n : countsFor(values.size())) {
            SCOPED_TRACE(testing::Message() << "n " << n);
            sameText([&](QString& out) { return fkt_FormatConvKDblArrayIntoComprHexBuf(plain, out, factor, n, offset); },
                     [&](QString& out) { return earlier::fkt_FormatConvKDblArrayIntoComprHexBuf(plain, out, factor, n, offset); });
            // Here the missing curve is 0, below the first row, where the singles use one above
            // the last.
            for (const int16_t curve : {int16_t{2}, int16_t{0}})
                sameText(
                    [&](QString& out) { return fkt_FormatConvKDblArrayIntoComprHexBuf(table, out, factor, n, offset, curve); },
                    [&](QString& out) {
                        return earlier::fkt_FormatConvKDblArrayIntoComprHexBuf(table, out, factor, n, offset, curve);
                    });
            EXPECT_EQ(fkt_FormatConvKDblArrayIntoHexDiffList(plain, factor, n),
                      earlier::fkt_FormatConvKDblArrayIntoHexDiffList(plain, factor, n));
            sameReports();
        }
    }

    // 32-bit integers are compared from plain arrays only, with neither factor nor offset.
    void longs(const std::vector<int32_t>& values)
    {
        SCOPED_TRACE(testing::Message() << "longs of " << values.size());
        const PointArray<int32_t> plain = plainOf(values);
        for (const int16_t n : countsFor(values.size())) {
            SCOPED_TRACE(testing::Message() << "n " << n);
            sameText([&](QString& out) { return fkt_FormatConvLngArrayIntoComprHexBuf(plain, out, n); },
                     [&](QString& out) { return earlier::fkt_FormatConvLngArrayIntoComprHexBuf(plain, out, n); });
            EXPECT_EQ(fkt_FormatConvlngDiffArrayIntoComprHexBuf(plain, n), earlier::fkt_FormatConvlngDiffArrayIntoComprHexBuf(plain, n));
            EXPECT_EQ(fkt_FormatConvLngArrayIntoHexDiffList(plain, n), earlier::fkt_FormatConvLngArrayIntoHexDiffList(plain, n));
            sameReports();
        }
    }

private:
    // Takes two callables that each write into the string handed to them and return their result.
    // Each gets its own copy of the held text, so neither sees what the other wrote.
    template <typename Now, typename Before>
    void sameText(Now&& now, Before&& before)
    {
        QString textNow = kHeldText;
        QString textBefore = kHeldText;
        EXPECT_EQ(now(textNow), before(textBefore));
        // Checked whatever the results were, so the state of the output after a failed write has
        // to match as well.
        EXPECT_EQ(textNow, textBefore);
        sameReports();
    }

    // The QByteArray counterpart of sameText, for the overloads that write bytes.
    template <typename Now, typename Before>
    void sameBytes(Now&& now, Before&& before)
    {
        QByteArray bytesNow = kHeldBytes;
        QByteArray bytesBefore = kHeldBytes;
        EXPECT_EQ(now(bytesNow), before(bytesBefore));
        EXPECT_EQ(bytesNow, bytesBefore);
        sameReports();
    }

    /// The reports of the two writers, each half of the log: the new one's come first.
    void sameReports()
    {
        const QStringList lines = m_log.take();
        // An odd number means that one writer reported more often than the other, and the log
        // cannot be halved. ASSERT leaves only this helper; the calling loop carries on with its
        // next case.
        ASSERT_EQ(lines.size() % 2, 0) << lines.join(QLatin1Char('\n')).toStdString();
        // With four lines, 0 and 1 are held against 2 and 3, so number, order and wording of the
        // reports must all agree.
        const qsizetype half = lines.size() / 2;
        EXPECT_EQ(lines.mid(0, half), lines.mid(half));
    }

    ReportLog m_log;
};

// The step from kMin16 to kMax16 is 65535, which no signed 16-bit difference can hold; the arrays
// below use this pair for overflow.
constexpr int16_t kMin16 = std::numeric_limits<int16_t>::min();
constexpr int16_t kMax16 = std::numeric_limits<int16_t>::max();
constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();

/// Edge arrays of 16-bit integers: the ends of the range, zero runs, runs of equal differences of
/// every length around three, alternating values, jumps that overflow a difference.
std::vector<std::vector<int16_t>> edgeIntegers()
{
    // In {5, 10, 15, 20} the first value equals the step that follows it, so it matters whether a
    // writer counts that value into the run. {5, 10, 15} and {5, 10} repeat this with shorter
    // runs.
    std::vector<std::vector<int16_t>> arrays{
        {},
        {0},
        {kMin16},
        {kMax16},
        {-1},
        {kMax16, kMin16},
        {kMin16, kMax16},
        {0, kMax16, 0, kMin16},
        {kMin16, 0, kMax16},
        {-1, 0, 1, 0, -1},
        {1, 1, 1, 1, 1, 1},
        {5, 10, 15, 20},
        {5, 10, 15},
        {5, 10},
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {kMax16, kMax16, kMax16, kMax16, kMax16},
        {kMin16, kMin16, kMin16, kMin16},
        {16, 32, 48, 64, 64, 64, 64, 80, 96, 96, 96, 1, 2, 3},
        {-16, -32, -48, -64, -80, -96, -112, -128, -144},
        {0x0FFF, 0x1000, 0x0100, 0x00FF, 0x0010, 0x000F, 0x7FFF, -0x8000, -1, -0x10, -0x100, -0x1000},
    };
    // The lengths lie just below, on and just above 8 and 16 and on either side of 32, so work
    // done in blocks meets both full blocks and remainders.
    for (const int length : {2, 3, 4, 7, 8, 9, 15, 16, 17, 31, 33, 4000}) {
        std::vector<int16_t> ramp(static_cast<size_t>(length));
        std::vector<int16_t> flat(static_cast<size_t>(length), 7);
        std::vector<int16_t> alternating(static_cast<size_t>(length));
        std::vector<int16_t> swinging(static_cast<size_t>(length));
        for (int i = 0; i < length; ++i) {
            // A constant difference of 3. Even at 4000 points the last value is 3 * 3999 - 100 =
            // 11897, so the cast loses nothing.
            ramp[static_cast<size_t>(i)] = static_cast<int16_t>(i * 3 - 100);
            alternating[static_cast<size_t>(i)] = static_cast<int16_t>(i % 2 == 0 ? 1 : -1);
            // Every difference is 65535 or -65535, so none of them fits 16 bits.
            swinging[static_cast<size_t>(i)] = i % 2 == 0 ? kMax16 : kMin16;
        }
        arrays.insert(arrays.end(), {ramp, flat, alternating, swinging});
    }
    // Long stretches of differences of one figure (written several at once), broken by equal
    // neighbours, by differences of 16, 0 and negative ones, and at every place against the end.
    for (const int length : {8, 9, 15, 16, 17, 24, 40}) {
        // Pattern 0 cycles through the differences 0 to 15, and 2, 3 and 4 disturb that cycle: a
        // 16 in the middle, an equal pair just before the end, or -1 at every ninth place. Pattern
        // 1 alternates 15 and 14. Pattern 5 alternates 2 and 3 close to the top of the range.
        for (const int pattern : {0, 1, 2, 3, 4, 5}) {
            std::vector<int16_t> values(static_cast<size_t>(length));
            // From 32700, pattern 5 reaches 32767 at i = 26 (13 * 5 + 2 = 67). Only the length of
            // 40 gets that far; the clamp then holds the value, and the differences turn to 0.
            int value = pattern == 5 ? 32700 : -3;
            for (int i = 0; i < length; ++i) {
                // 15 is the largest difference that one hex digit can hold; 16 is written 10 and
                // needs two.
                int d = i % 16;
                if (pattern == 1)
                    d = 15 - i % 2;
                else if (pattern == 2 && i == length / 2)
                    d = 16;
                else if (pattern == 3 && i == length - 2)
                    d = (i - 1) % 16;  // equal to the one before
                else if (pattern == 4 && i % 9 == 8)
                    d = -1;
                else if (pattern == 5)
                    d = 2 + i % 2;
                value += d;
                // The sum is kept in an int and clamped before the cast, so a value past the top
                // stays at 32767 instead of wrapping to a negative one.
                values[static_cast<size_t>(i)] = static_cast<int16_t>(std::clamp(value, -32768, 32767));
            }
            arrays.push_back(values);
        }
    }
    // A run of the longest length a list holds, and one shorter than it by one.
    arrays.emplace_back(32767, int16_t{3});
    // For this length countsFor still adds a count one too high, 32767, the largest the type
    // allows.
    std::vector<int16_t> longRamp(32766);
    // Climbs by 1 and falls back from 1999 to 0 every 2000 points, so long runs are broken by
    // single differences of -1999.
    for (size_t i = 0; i < longRamp.size(); ++i)
        longRamp[i] = static_cast<int16_t>(i % 2000);
    arrays.push_back(longRamp);
    return arrays;
}

// Together with the edge values these push sums and differences past 16 bits: 32767 and an offset
// of 1 or -1 are enough. kMin16 also has no 16-bit negative.
const int16_t kOffsets[] = {0, 1, -1, 100, -100, kMax16, kMin16, 16384, -16385};

}  // namespace

TEST(CurveWriterEquivalence, IntegerEdgeArrays)
{
    // Built inside the test, so the error reporter is taken over here and wired back when the test
    // ends, even after a failed expectation.
    Comparer compare;
    for (const auto& values : edgeIntegers())
        for (const int16_t offset : kOffsets)
            compare.integers(values, offset);
}

TEST(CurveWriterEquivalence, SingleAndDoubleEdgeArrays)
{
    Comparer compare;
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The halves separate rounding to even from rounding away from zero: 2.5 gives 2 or 3. The
    // values around 32767.5 and -32768.5 sit where rounding decides whether the result still fits
    // 16 bits. NaN, the infinities and the tiniest floats test conversions that have no ordinary
    // integer result or vanish to zero.
    const std::vector<std::vector<float>> singles{
        {},
        {0.0F},
        {-0.0F, 0.0F},
        {0.5F, 1.5F, 2.5F, -0.5F, -1.5F, -2.5F, 3.5F},
        {32767.0F, 32767.49F, 32767.5F},
        {-32768.0F, -32768.49F, -32768.5F, -32768.51F},
        {32767.0F, -32768.0F},
        {-32768.0F, 32767.0F},
        {nan},
        {1.0F, nan, 2.0F},
        {inf},
        {-inf, 0.0F},
        {1e-45F, -1e-45F, 1.2e-38F, 3.4e38F},
        {1.25F, 1.25F, 1.25F, 1.25F, 1.25F},
        {0.49999997F, 0.50000006F, 1.4999999F, 2.5000002F},
        {16383.5F, 16384.5F, -16383.5F, -16384.5F},
    };
    // A factor of 0 makes scaling degenerate, -0.5 turns the sign, and 1e-30 and 3e38 drive values
    // towards overflow or towards zero.
    for (const auto& values : singles)
        for (const float factor : {1.0F, 0.01F, -0.5F, 0.0F, 1e-30F, 3e38F, 2.0F})
            for (const float offset : {0.0F, 0.5F, -0.5F, 12.0F, 32767.0F, -32768.0F})
                compare.singles(values, factor, offset);
    // The same ideas at the ends of 32 bits: 2147483647.5 and -2147483648.5 lie half a unit
    // outside the range, and 1e300 is far beyond any integer type.
    const std::vector<std::vector<double>> doubles{
        {},
        {0.0},
        {2147483647.0, -2147483648.0},
        {-2147483648.0, 2147483647.0},
        {2147483647.5, 0.0},
        {-2147483648.5, -2147483648.49},
        {1e300, -1e300},
        {std::nan("")},
        {32767.0, 32768.0, 65535.0, 65536.0, -32769.0},
        {0.5, 1.5, 2.5, 3.5, 4.5, 5.5},
        {7.0, 7.0, 7.0, 7.0, 7.0},
    };
    // An offset of -2e9 is large enough to carry values near the 32-bit limits across them.
    for (const auto& values : doubles)
        for (const float factor : {1.0F, 0.01F, -0.5F, 0.0F, 1e-30F})
            for (const float offset : {0.0F, 0.5F, 12.0F, -2e9F})
                compare.doubles(values, factor, offset);
    // kMin32 to -1 is a step of 2147483647, the largest that still fits 32 bits, while kMin32 to
    // kMax32 does not fit. The last list rises by 0x8000 each time, one more than a signed 16-bit
    // difference can hold.
    const std::vector<std::vector<int32_t>> longs{
        {}, {0}, {kMax32}, {kMin32}, {kMax32, kMin32}, {kMin32, kMax32}, {0, kMax32, 0, kMin32},
        {kMin32, -1}, {0x8000, 0xFFFF, 0x10000, 0x7FFF, -0x8000}, {9, 9, 9, 9, 9, 9}, {0, 0x8000, 0x10000, 0x18000},
    };
    for (const auto& values : longs)
        compare.longs(values);
}

TEST(CurveWriterEquivalence, RandomArrays)
{
    Comparer compare;
    // The fixed seed makes a failing array come back on the next run with the same standard
    // library. The distribution's mapping may differ between libraries, and an added or removed
    // draw changes all the arrays after it.
    std::mt19937 random(20261217);
    // Gives 0 to bound - 1, both included, so bound must be at least 1.
    const auto below = [&](int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random); };
    for (int i = 0; i < 3000; ++i) {
        // The first 20 arrays have 4000 points; after that every tenth has up to 600 and the
        // others up to 40. The added 1 rules out empty arrays, which the edge tests cover.
        const int length = i < 20 ? 4000 : 1 + below(i % 10 == 0 ? 600 : 40);
        // Values that wander in small steps, hold a step for a while, now and then jump anywhere.
        std::vector<int16_t> values(static_cast<size_t>(length));
        // Sets how far a step may reach: a spread of 8 gives steps from -4 to 3, and 65536 gives
        // steps over the whole 16-bit range.
        const int spread = i % 3 == 0 ? 65536 : i % 3 == 1 ? 256 : 8;
        // Every fifth array rises by differences of 0 to 17 drawn afresh for each point.
        const bool rising = i % 5 == 4;
        int value = below(65536) - 32768;
        int step = 0;
        for (auto& v : values) {
            // Outside the rising arrays a step is redrawn for about one point in five and held in
            // between, which yields the runs of equal differences.
            if (rising)
                step = below(18);
            else if (below(5) == 0)
                step = below(spread) - spread / 2;
            if (below(60) == 0)
                value = below(65536) - 32768;
            // Near a limit a held step keeps hitting the clamp, so the array goes flat there and
            // its differences become 0.
            value = std::clamp(value + step, -32768, 32767);
            v = static_cast<int16_t>(value);
        }
        // One array in four takes an edge offset; the others get one from -100 to 99.
        const int16_t offset = below(4) == 0 ? kOffsets[below(static_cast<int>(std::size(kOffsets)))]
                                             : static_cast<int16_t>(below(200) - 100);
        compare.integers(values, offset);
        if (i % 4 == 0) {
            const float factor = std::array{1.0F, 0.01F, 0.013F, -0.5F, 3.0F}[static_cast<size_t>(below(5))];
            const float offsetF = std::array{0.0F, 0.5F, -12.25F}[static_cast<size_t>(below(3))];
            std::vector<float> singles(values.size());
            std::vector<double> doubles(values.size());
            std::vector<int32_t> longs(values.size());
            for (size_t k = 0; k < values.size(); ++k) {
                // The random factor of 1.5 breaks up even steps: a raw 100 becomes 1.0 or 1.5.
                singles[k] = static_cast<float>(values[k]) * 0.01F * (below(2) == 0 ? 1.0F : 1.5F);
                // Spreads the values over nearly all of 32 bits: 32767 * 65537 = 2147450879 still
                // fits, while -32768 * 65537 = -2147516416 falls below the lower limit.
                doubles[k] = static_cast<double>(values[k]) * 65537.0 + below(3);
                // Now and then far beyond 16 bits, and still inside 32: |value| * 65535 < 2^31.
                longs[k] = static_cast<int32_t>(values[k]) * (below(8) == 0 ? 65535 : 1);
            }
            compare.singles(singles, factor, offsetF);
            compare.doubles(doubles, factor, offsetF);
            compare.longs(longs);
        }
    }
}
