// The curve writers as they were before their run pass was made faster, kept word for word apart from
// the namespace: the earlier form, kept only to compare against. CurveWriterEquivalenceTest compares the
// writers with them over many arrays.
#include "CurveWriterReference.h"

#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormatNumber.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace tormelle::reference_writers {

namespace {

constexpr int16_t kTrue = -1;
constexpr int16_t kFalse = 0;
constexpr int64_t kInt16Min = std::numeric_limits<int16_t>::min();
constexpr int64_t kInt16Max = std::numeric_limits<int16_t>::max();
constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// ---- Hexadecimal output ---------------------------------------------------------------------------------

/// The longest item: "M", a run count and a difference of eight figures each, "*" and ",".
constexpr qsizetype kMaxItemChars = 19;

/// Writes the hexadecimal figures of value, at least minFigures of them, at p; returns their end.
char* putHex(char* p, uint32_t value, int minFigures)
{
    static const char kFigures[] = "0123456789ABCDEF";
    int figures = 1;
    for (uint32_t rest = value >> 4; rest != 0; rest >>= 4)
        ++figures;
    figures = std::max(figures, minFigures);
    for (int i = figures - 1; i >= 0; --i) {
        p[i] = kFigures[value & 0xF];
        value >>= 4;
    }
    return p + figures;
}

}  // namespace

char* putDifference(char* p, int64_t d, bool wide)
{
    if (!wide)
        return putHex(p, d < 0 ? static_cast<uint32_t>(static_cast<uint16_t>(d)) : static_cast<uint32_t>(d), 1);
    if (d < 0)
        return putHex(p, static_cast<uint32_t>(static_cast<int32_t>(d)), 8);
    return putHex(p, static_cast<uint32_t>(d), d >= 0x8000 && d <= 0xFFFF ? 8 : 1);
}

namespace {

/// The four figures of a 16-bit value: entry b holds the two figures of byte b, the first in the low byte.
struct HexPairTable {
    uint16_t pair[256];
    constexpr HexPairTable() : pair()
    {
        constexpr char kFigures[] = "0123456789ABCDEF";
        for (int b = 0; b < 256; ++b)
            pair[b] = static_cast<uint16_t>(static_cast<uint8_t>(kFigures[b >> 4])
                                            | static_cast<uint8_t>(kFigures[b & 0xF]) << 8);
    }
};

constexpr HexPairTable kHexPairs;

/// putHex for a value up to FFFF without leading zeros, written without a loop or a branch: the four
/// figures are formed in one word, the leading zeros shifted out and the word stored whole. Needs room
/// for four characters at p; returns the end of the figures.
inline char* putHex16(char* p, uint32_t value)
{
    const int figures = (std::bit_width(value | 1U) + 3) / 4;
    const uint32_t word = (static_cast<uint32_t>(kHexPairs.pair[value >> 8])
                           | static_cast<uint32_t>(kHexPairs.pair[value & 0xFF]) << 16)
        >> (8 * (4 - figures));
    p[0] = static_cast<char>(word);
    p[1] = static_cast<char>(word >> 8);
    p[2] = static_cast<char>(word >> 16);
    p[3] = static_cast<char>(word >> 24);
    return p + figures;
}

/// The run pass, fed one difference at a time: three or more equal differences in a row (never the
/// first item) become one run item "M<count>*<difference>", every other difference is an item of its
/// own. The text is written into a buffer long enough for the longest items and cut to its length.
template <bool Wide>
class RunPassWriter {
public:
    /// Writes into out, whose room is reused; n is the number of differences to come.
    RunPassWriter(QByteArray& out, size_t n) : out_(out)
    {
        out_.resize(static_cast<qsizetype>(n) * kMaxItemChars);
        begin_ = out_.data();
        p_ = begin_;
    }

    void add(int32_t d)
    {
        if (run_ > 0 && d == current_) {
            ++run_;
            return;
        }
        if (run_ == 0) {
            p_ = putItem(p_, d);  // the first difference always stands alone
            run_ = -1;
            return;
        }
        flush();
        current_ = d;
        run_ = 1;
    }

    /// Writes the last items and cuts the text to its length.
    void finish()
    {
        flush();
        out_.truncate(p_ - begin_);
    }

private:
    static char* putItem(char* p, int32_t d)
    {
        if constexpr (Wide)
            return putDifference(p, d, true);
        else
            return putHex16(p, static_cast<uint16_t>(d));
    }

    void flush()
    {
        if (run_ >= 3) {
            *p_++ = ',';
            *p_++ = 'M';
            p_ = putHex16(p_, static_cast<uint32_t>(run_));  // no list holds more than 32767 values
            *p_++ = '*';
            p_ = putItem(p_, current_);
            return;
        }
        for (int32_t r = 0; r < run_; ++r) {
            *p_++ = ',';
            p_ = putItem(p_, current_);
        }
    }

    QByteArray& out_;
    char* begin_ = nullptr;
    char* p_ = nullptr;
    int32_t current_ = 0;  ///< the difference of the run being counted
    int32_t run_ = 0;      ///< its length so far; -1 after the first item, 0 before it
};

/// The run pass over differences at hand.
QString runPass(const std::vector<int32_t>& d, bool wide)
{
    QByteArray out;
    const auto pass = [&](auto&& writer) {
        for (const int32_t x : d)
            writer.add(x);
        writer.finish();
    };
    if (wide)
        pass(RunPassWriter<true>(out, d.size()));
    else
        pass(RunPassWriter<false>(out, d.size()));
    return QString::fromLatin1(out);
}

/// Every difference as one item, without run items.
QString diffList(const std::vector<int32_t>& d, bool wide)
{
    QByteArray out(static_cast<qsizetype>(d.size()) * kMaxItemChars, Qt::Uninitialized);
    char* const begin = out.data();
    char* p = begin;
    for (size_t i = 0; i < d.size(); ++i) {
        if (i > 0)
            *p++ = ',';
        p = putDifference(p, d[i], wide);
    }
    out.truncate(p - begin);
    return QString::fromLatin1(out);
}

// ---- Differences ----------------------------------------------------------------------------------------

/// Reads elements 1..n of a source through a getter and hands take() the differences of the integers
/// that `integerOf` makes of them, in order; each integer and each difference must fit the stream's
/// width.
template <typename Get, typename IntegerOf, typename Take>
void forEachDifference(int16_t n, bool wide, Get&& get, IntegerOf&& integerOf, Take&& take)
{
    if (n < 1)
        RaiseRuntimeError(kErrSubscript);  // the work array needs one element at least
    const int64_t minimum = wide ? kInt32Min : kInt16Min;
    const int64_t maximum = wide ? kInt32Max : kInt16Max;
    int64_t previous = 0;
    for (int32_t j = 1; j <= n; ++j) {
        const int64_t value = integerOf(get(j));
        if (value < minimum || value > maximum)
            RaiseRuntimeError(kErrOverflow);
        const int64_t difference = value - previous;
        if (difference < minimum || difference > maximum)
            RaiseRuntimeError(kErrOverflow);
        take(static_cast<int32_t>(difference));
        previous = value;
    }
}

template <typename Get, typename IntegerOf>
std::vector<int32_t> differencesOf(int16_t n, bool wide, Get&& get, IntegerOf&& integerOf)
{
    std::vector<int32_t> d;
    d.reserve(static_cast<size_t>(std::max<int16_t>(n, 0)));
    forEachDifference(n, wide, get, integerOf, [&d](int32_t x) { d.push_back(x); });
    return d;
}

/// The CompressedHexCurve of elements 1..n in one pass: each difference goes to the run pass as it
/// is formed. out's room is reused.
template <bool Wide, typename Get, typename IntegerOf>
void compressedInto(QByteArray& out, int16_t n, Get&& get, IntegerOf&& integerOf)
{
    if (n < 1)
        RaiseRuntimeError(kErrSubscript);
    RunPassWriter<Wide> writer(out, static_cast<size_t>(n));
    forEachDifference(n, Wide, get, integerOf, [&writer](int32_t d) { writer.add(d); });
    writer.finish();
}

template <bool Wide, typename Get, typename IntegerOf>
QString compressedText(int16_t n, Get&& get, IntegerOf&& integerOf)
{
    QByteArray out;
    compressedInto<Wide>(out, n, get, integerOf);
    return QString::fromLatin1(out);
}

/// R(x / factor + offset) of a single or double, into 16 or 32 bits.
auto roundedScaled(float factor, float offset, bool wide)
{
    if (factor == 0.0F)
        RaiseRuntimeError(kErrDivisionByZero);
    const double dFactor = factor;
    const double dOffset = offset;
    return [=](double x) -> int64_t {
        const double y = x / dFactor + dOffset;
        return wide ? static_cast<int64_t>(CLng(y)) : static_cast<int64_t>(CInt(y));
    };
}

template <typename T>
auto plainGetter(const PointArray<T>& source)
{
    return [&source](int32_t j) { return source(j); };
}

template <typename T>
auto rowGetter(const CurveTable<T>& source, int16_t curve)
{
    return [&source, curve](int32_t j) { return source(curve, j); };
}

/// Hands the writer a getter of elements 1..n of a curve's row: the row itself when they all lie in
/// it (the common case), else the checked element access, so that an index beyond the row fails
/// where it is reached.
template <typename T, typename Write>
auto withRow(const CurveTable<T>& source, int16_t curve, int16_t n, Write&& write)
{
    if (source.isAllocated() && curve >= 1 && curve <= source.curveUbound() && n <= source.pointUbound()) {
        const T* row = source.row(curve);
        return write([row](int32_t j) { return row[j - 1]; });
    }
    return write(rowGetter(source, curve));
}

/// The same for elements 1..n of a plain array.
template <typename T, typename Write>
auto withPlain(const PointArray<T>& source, int16_t n, Write&& write)
{
    if (n >= 1 && source.isAllocated() && source.lbound() <= 1 && source.ubound() >= n) {
        const T* first = &source(1);
        return write([first](int32_t j) { return first[j - 1]; });
    }
    return write(plainGetter(source));
}

constexpr auto kAsIs = [](auto x) { return static_cast<int64_t>(x); };

template <typename Get>
int16_t writeSinglesCompressed(QString& output, float factor, int16_t n, float offset, Get&& get)
{
    return TrapErrors("fkt_FormatConvKSngArrayIntoComprHexBuf", int16_t(-1), [&] {
        output = compressedText<false>(n, get, roundedScaled(factor, offset, false));
        return n;
    }, SilentTrap());
}

template <typename Get>
int16_t writeDoublesCompressed(QString& output, float factor, int16_t n, float offset, Get&& get)
{
    return TrapErrors("fkt_FormatConvKDblArrayIntoComprHexBuf", kFalse, [&] {
        output = compressedText<true>(n, get, roundedScaled(factor, offset, true));
        return kTrue;
    });
}

auto shiftedBy(int16_t offset)
{
    const int64_t shift = offset;
    return [shift](int16_t x) { return x + shift; };
}

template <typename Get>
int16_t writeIntegersCompressed(int16_t offset, QString& output, int16_t n, Get&& get)
{
    return TrapErrors("fkt_FormatConvIntArrayIntoComprHexBuf", kFalse, [&] {
        output = compressedText<false>(n, get, shiftedBy(offset));
        return kTrue;
    });
}

/// Leaves a reused output empty when the writing stops on a failure.
struct EmptyUnlessDone {
    QByteArray& out;
    bool done = false;
    ~EmptyUnlessDone()
    {
        if (!done)
            out.truncate(0);
    }
};

/// The list of a curve row as bytes, written into output (its room reused); raises on a failure.
void writeCurveRowBytes(const CurveTable<int16_t>& source, int16_t offset, QByteArray& output, int16_t n,
                        int16_t curve)
{
    EmptyUnlessDone guard{output};
    withRow(source, curve, n, [&](auto&& get) {
        compressedInto<false>(output, n, get, shiftedBy(offset));
        return 0;
    });
    guard.done = true;
}

}  // namespace

int16_t fkt_FormatConvKSngArrayIntoComprHexBuf(const PointArray<float>& source, QString& output, float factor,
                                               int16_t n, float offset)
{
    return withPlain(source, n, [&](auto&& get) { return writeSinglesCompressed(output, factor, n, offset, get); });
}

int16_t fkt_FormatConvKSngArrayIntoComprHexBuf(const CurveTable<float>& source, QString& output, float factor,
                                               int16_t n, float offset, int16_t curve)
{
    return writeSinglesCompressed(output, factor, n, offset, rowGetter(source, curve));
}

int16_t fkt_FormatConvKDblArrayIntoComprHexBuf(const PointArray<double>& source, QString& output, float factor,
                                               int16_t n, float offset)
{
    return writeDoublesCompressed(output, factor, n, offset, plainGetter(source));
}

int16_t fkt_FormatConvKDblArrayIntoComprHexBuf(const CurveTable<double>& source, QString& output, float factor,
                                               int16_t n, float offset, int16_t curve)
{
    return writeDoublesCompressed(output, factor, n, offset, rowGetter(source, curve));
}

int16_t fkt_FormatConvIntArrayIntoComprHexBuf(const PointArray<int16_t>& source, int16_t offset, QString& output,
                                              int16_t n)
{
    return withPlain(source, n, [&](auto&& get) { return writeIntegersCompressed(offset, output, n, get); });
}

int16_t fkt_FormatConvIntArrayIntoComprHexBuf(const CurveTable<int16_t>& source, int16_t offset, QString& output,
                                              int16_t n, int16_t curve)
{
    return withRow(source, curve, n, [&](auto&& get) { return writeIntegersCompressed(offset, output, n, get); });
}

int16_t fkt_FormatConvIntArrayIntoComprHexBuf(const PointArray<int16_t>& source, int16_t offset, QByteArray& output,
                                              int16_t n)
{
    return withPlain(source, n, [&](auto&& get) {
        return TrapErrors("fkt_FormatConvIntArrayIntoComprHexBuf", kFalse, [&] {
            QByteArray out;
            compressedInto<false>(out, n, get, shiftedBy(offset));
            output = std::move(out);
            return kTrue;
        });
    });
}

int16_t fkt_FormatConvKSngArrayIntoComprHexBuf(const PointArray<float>& source, QByteArray& output, float factor,
                                               int16_t n, float offset)
{
    return withPlain(source, n, [&](auto&& get) {
        return TrapErrors("fkt_FormatConvKSngArrayIntoComprHexBuf", int16_t(-1), [&] {
            QByteArray out;
            compressedInto<false>(out, n, get, roundedScaled(factor, offset, false));
            output = std::move(out);
            return n;
        }, SilentTrap());
    });
}

int16_t fkt_FormatConvIntArrayIntoComprHexBuf(const CurveTable<int16_t>& source, int16_t offset, QByteArray& output,
                                              int16_t n, int16_t curve)
{
    return TrapErrors("fkt_FormatConvIntArrayIntoComprHexBuf", kFalse, [&] {
        writeCurveRowBytes(source, offset, output, n, curve);
        return kTrue;
    });
}

bool CurveRowIntoComprHexBytes(const CurveTable<int16_t>& source, int16_t offset, QByteArray& output, int16_t n,
                               int16_t curve)
{
    return TrapErrorsHandled(
        [&] {
            writeCurveRowBytes(source, offset, output, n, curve);
            return true;
        },
        [](const RuntimeError&) { return false; });
}

int16_t fkt_FormatConvLngArrayIntoComprHexBuf(const PointArray<int32_t>& source, QString& output, int16_t n)
{
    return TrapErrors("fkt_FormatConvLngArrayIntoComprHexBuf", kFalse, [&] {
        output = compressedText<true>(n, plainGetter(source), kAsIs);
        return kTrue;
    });
}

QString fkt_FormatConvIntDiffArrayIntoComprHexBuf(const PointArray<int16_t>& differences, int16_t n)
{
    return TrapErrors("fkt_FormatConvIntDiffArrayIntoComprHexBuf", QString(), [&] {
        if (n < 1)
            RaiseRuntimeError(kErrSubscript);
        std::vector<int32_t> d(static_cast<size_t>(n));
        for (int32_t j = 1; j <= n; ++j)
            d[static_cast<size_t>(j - 1)] = differences(j);
        return runPass(d, false);
    });
}

QString fkt_FormatConvlngDiffArrayIntoComprHexBuf(const PointArray<int32_t>& differences, int16_t n)
{
    return TrapErrors("fkt_FormatConvlngDiffArrayIntoComprHexBuf", QString(), [&] {
        if (n < 1)
            RaiseRuntimeError(kErrSubscript);
        std::vector<int32_t> d(static_cast<size_t>(n));
        for (int32_t j = 1; j <= n; ++j)
            d[static_cast<size_t>(j - 1)] = differences(j);
        return runPass(d, true);
    });
}

QString fkt_FormatConvKSngArrayIntoHexDiffList(const PointArray<float>& source, float factor, int16_t n)
{
    return TrapErrors("fkt_FormatConvKSngArrayIntoHexDiffList", QString(), [&] {
        return diffList(differencesOf(n, false, plainGetter(source), roundedScaled(factor, 0.0F, false)), false);
    }, SilentTrap());
}

QString fkt_FormatConvIntArrayIntoHexDiffList(const PointArray<int16_t>& source, int16_t n)
{
    return TrapErrors("fkt_FormatConvIntArrayIntoHexDiffList", QString(), [&] {
        return diffList(differencesOf(n, false, plainGetter(source), kAsIs), false);
    }, SilentTrap());
}

QString fkt_FormatConvKDblArrayIntoHexDiffList(const PointArray<double>& source, float factor, int16_t n)
{
    return TrapErrors("fkt_FormatConvKDblArrayIntoHexDiffList", QString(), [&] {
        return diffList(differencesOf(n, true, plainGetter(source), roundedScaled(factor, 0.0F, true)), true);
    }, SilentTrap());
}

QString fkt_FormatConvLngArrayIntoHexDiffList(const PointArray<int32_t>& source, int16_t n)
{
    return TrapErrors("fkt_FormatConvLngArrayIntoHexDiffList", QString(), [&] {
        return diffList(differencesOf(n, true, plainGetter(source), kAsIs), true);
    }, SilentTrap());
}


}  // namespace tormelle::reference_writers
