// The curve readers as they were before their scanning was made faster, kept word for word apart from
// the namespace and the figures of a difference, which they take from the earlier writers
// (CurveWriterReference): CurveReaderEquivalenceTest compares the readers with them over many texts.
#include "CurveReaderReference.h"
#include "CurveWriterReference.h"

#include "link/modCurveDisplay.h"
#include "platform/PlatformVectorState.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormatNumber.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace tormelle::reference_readers {

namespace {

constexpr int16_t kTrue = -1;
constexpr int16_t kFalse = 0;
constexpr int32_t kMaxIndex = std::numeric_limits<int16_t>::max();
constexpr int64_t kInt16Min = std::numeric_limits<int16_t>::min();
constexpr int64_t kInt16Max = std::numeric_limits<int16_t>::max();
constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// ---- Hexadecimal fields -------------------------------------------------------------------------------

struct HexDigitTable {
    int8_t value[128];
    constexpr HexDigitTable() : value()
    {
        for (int c = 0; c < 128; ++c)
            value[c] = -1;
        for (int c = '0'; c <= '9'; ++c)
            value[c] = static_cast<int8_t>(c - '0');
        for (int c = 'A'; c <= 'F'; ++c)
            value[c] = static_cast<int8_t>(c - 'A' + 10);
        for (int c = 'a'; c <= 'f'; ++c)
            value[c] = static_cast<int8_t>(c - 'a' + 10);
    }
};

constexpr HexDigitTable kHexDigits;

inline int hexValue(char16_t c) { return c < 128 ? kHexDigits.value[c] : -1; }

/// How the fields of a text are read.
struct FieldRule {
    bool minus = false;  ///< every "-" of a difference is dropped and the number negated
    bool wide = false;   ///< a field of more than four figures is a 32-bit number (32-bit data)
    bool strict = false; ///< the run time's hexadecimal conversion: the whole field must be a number
};

/// The reading rule: figures up to the first other character, none reads 0; up to FFFF a 16-bit
/// two's-complement number, above a 32-bit one; more than 32 bits of value is an overflow.
int64_t readHexField(const char16_t* begin, const char16_t* end, bool minus, bool wide)
{
    uint64_t value = 0;
    int figures = 0;
    bool negate = false;
    const char16_t* p = begin;
    for (; p < end; ++p) {
        const char16_t c = *p;
        if (minus && c == u'-') {
            negate = true;
            continue;
        }
        const int h = hexValue(c);
        if (h < 0)
            break;
        value = value * 16 + static_cast<uint64_t>(h);
        if (value > 0xFFFFFFFFull)
            RaiseRuntimeError(kErrOverflow);
        ++figures;
    }
    if (minus && !negate) {
        for (; p < end; ++p) {
            if (*p == u'-') {
                negate = true;
                break;
            }
        }
    }
    const int64_t number = (value <= 0xFFFF && !(wide && figures > 4))
        ? static_cast<int64_t>(static_cast<int16_t>(static_cast<uint16_t>(value)))
        : static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(value)));
    return negate ? -number : number;
}

/// The run time's conversion of "&H" and the field: an empty or malformed field is a type mismatch.
int64_t readStrictField(const char16_t* begin, const char16_t* end)
{
    const QString field = QStringLiteral("&H")
        + QString::fromUtf16(begin, static_cast<qsizetype>(end - begin));
    return CLng(field);
}


/// Reads one field by the reading rule from p on and moves to the end of the field: the first `stop`
/// character or the first "," (which always ends an item), or the end of the text.
/// The rule's choices are constants of each reader, so that the scanner is compiled into its item loop
/// without a test of them per figure.
template <bool minus, bool wide>
[[gnu::always_inline]] inline const char16_t* scanHexField(const char16_t* p, const char16_t* end, char16_t stop,
                                                           int64_t& number)
{
    uint64_t value = 0;
    int figures = 0;
    bool negate = false;
    for (; p < end; ++p) {
        const char16_t c = *p;
        const int h = hexValue(c);
        if (h >= 0) {
            value = value * 16 + static_cast<uint64_t>(h);
            if (value > 0xFFFFFFFFull)
                RaiseRuntimeError(kErrOverflow);
            ++figures;
        } else if (minus && c == u'-') {
            negate = true;
        } else {
            break;
        }
    }
    for (; p < end && *p != stop && *p != u','; ++p) {
        if (minus && *p == u'-')
            negate = true;
    }
    const int64_t signedValue = (value <= 0xFFFF && !(wide && figures > 4))
        ? static_cast<int64_t>(static_cast<int16_t>(static_cast<uint16_t>(value)))
        : static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(value)));
    number = negate ? -signedValue : signedValue;
    return p;
}

/// Walks the items of a CompressedHexCurve and hands every difference (each repetition of a run item
/// once) to the sink: sink.acceptsItem() is asked before each item, sink.difference(d) takes one.
/// An item runs to the next "," or to the end of the text, so an empty text is one empty item.
template <FieldRule rule, typename Sink>
void walkDifferences(QStringView text, Sink& sink)
{
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    for (;;) {
        if (!sink.acceptsItem())
            return;
        if constexpr (rule.strict) {
            const char16_t* itemEnd = p;
            while (itemEnd < end && *itemEnd != u',')
                ++itemEnd;
            if (p < itemEnd && *p == u'M') {
                const char16_t* star = p + 1;
                while (star < itemEnd && *star != u'*')
                    ++star;
                if (star == itemEnd)
                    RaiseRuntimeError(kErrInvalidCall);  // a run item needs its "*"
                const int64_t run = readStrictField(p + 1, star);
                const int64_t d = readStrictField(star + 1, itemEnd);
                for (int64_t r = 0; r < run; ++r)
                    sink.difference(d);
            } else {
                sink.difference(readStrictField(p, itemEnd));
            }
            p = itemEnd;
        } else if (p < end && *p == u'M') {
            int64_t run = 0;
            p = scanHexField<false, rule.wide>(p + 1, end, u'*', run);
            if (p == end || *p != u'*')
                RaiseRuntimeError(kErrInvalidCall);  // a run item needs its "*"
            int64_t d = 0;
            p = scanHexField<rule.minus, rule.wide>(p + 1, end, u',', d);
            // A run ends at the latest when the target is full or the index overflows.
            for (int64_t r = 0; r < run; ++r)
                sink.difference(d);
        } else {
            int64_t d = 0;
            p = scanHexField<rule.minus, rule.wide>(p, end, u',', d);
            sink.difference(d);
        }
        if (p == end)
            return;
        ++p;  // the ","
    }
}

/// Sums the differences into the running value and stores each value at index k from 1 on.
template <typename Store>
struct RunningSink {
    Store& store;
    int64_t minimum;       ///< smallest running value of the stream's width
    int64_t maximum;       ///< largest running value
    int64_t value = 0;     ///< the running value
    int32_t itemLimit = 0; ///< > 0: a new item only while k <= itemLimit
    int32_t k = 1;         ///< next index

    bool acceptsItem() const { return itemLimit <= 0 || k <= itemLimit; }
    void difference(int64_t d)
    {
        value += d;
        if (value < minimum || value > maximum)
            RaiseRuntimeError(kErrOverflow);
        store(k, value);
        if (k == kMaxIndex)
            RaiseRuntimeError(kErrOverflow);
        ++k;
    }
};

template <FieldRule rule, typename Store>
int32_t decodeRunning(QStringView text, int64_t minimum, int64_t maximum, int64_t start, int32_t itemLimit,
                      Store&& store)
{
    RunningSink<Store> sink{store, minimum, maximum, start, itemLimit};
    // The conversions of the values are plain SSE code: it must not run behind a library routine's
    // wide vector registers (two to three times slower).
    PlatformClearUpperVectorState();
    walkDifferences<rule>(text, sink);
    return sink.k - 1;
}

/// Where a reader writes: a plain array's elements or one row of a curve table.
template <typename T>
struct Cells {
    T* base = nullptr;
    int32_t upper = 0;

    T& at(int32_t k) const
    {
        if (k < 1 || k > upper)
            RaiseRuntimeError(kErrSubscript);
        return base[k - 1];
    }
};

template <typename T>
Cells<T> freshPlain(PointArray<T>& target, int32_t n)
{
    target.redim(n);
    return {target.values().data(), n};
}

template <typename T>
Cells<T> tableRow(CurveTable<T>& target, int16_t curve)
{
    return {target.row(curve), target.pointUbound()};
}

/// A double as a single; beyond the single's range (or not a number) is an overflow.
inline float toSingle(double value)
{
    if (!(std::fabs(value) <= static_cast<double>(std::numeric_limits<float>::max())))
        RaiseRuntimeError(kErrOverflow);
    return static_cast<float>(value);
}

// ---- Readers --------------------------------------------------------------------------------------------

constexpr FieldRule kSignedFields{true, false, false};
constexpr FieldRule kPlainFields{false, false, false};
constexpr FieldRule kWideFields{false, true, false};
constexpr FieldRule kStrictFields{false, true, true};

/// Display-rounds the values stored so far when it goes out of scope, also when the decoding stops
/// on a failure (the values it leaves behind are rounded like the others). Rounding in a pass of its
/// own keeps the decoding loop short, which makes the two together faster.
struct DisplayRoundingPass {
    Cells<float> cells;
    bool active;
    bool fourDecimals;
    int32_t stored = 0;

    ~DisplayRoundingPass()
    {
        if (!active)
            return;
        DisplayRoundReadings(cells.base, stored, fourDecimals);
    }
};

/// A running value of a 16-bit stream as the single (v - offset) * factor.
inline float scaledSingle(int64_t v, double factor, double offset)
{
    return toSingle((static_cast<double>(static_cast<float>(v)) - offset) * factor);
}

/// Whether every running value of a 16-bit stream scales to a single: the largest product,
/// (32768 + |offset|) * |factor| rounded as the scaling rounds, does not pass the singles' range (the
/// rounding of each step is monotonic, so no product of a smaller value does). Then the scaling
/// needs no check per value.
inline bool everySingleFits(double factor, double offset)
{
    const double largest = (32768.0 + std::fabs(offset)) * std::fabs(factor);
    return largest <= static_cast<double>(std::numeric_limits<float>::max());
}

int32_t decodeSingles(QStringView text, Cells<float> cells, float factor, float offset, bool displayRounding,
                      bool fourDecimals)
{
    const double dOffset = offset;
    const double dFactor = factor;
    DisplayRoundingPass rounding{cells, displayRounding, fourDecimals};
    // Up to `room` the checks of each value are known to pass; past it they run as they are.
    const int32_t room = everySingleFits(dFactor, dOffset) ? cells.upper : 0;
    float* const base = cells.base;
    return decodeRunning<kSignedFields>(text, kInt16Min, kInt16Max, 0, 0, [&](int32_t k, int64_t v) {
        if (k <= room) [[likely]] {
            base[k - 1] = static_cast<float>((static_cast<double>(static_cast<float>(v)) - dOffset) * dFactor);
        } else {
            float& slot = cells.at(k);
            slot = scaledSingle(v, dFactor, dOffset);
        }
        rounding.stored = k;
    });
}

/// Both forms of a 16-bit stream in one reading: the integer first, so a failing single leaves the
/// same values behind as the integer reader and then the single reader would. The singles are
/// display-rounded as decodeSingles rounds them when asked.
int32_t decodeIntegersAndSingles(QStringView text, Cells<int16_t> integers, Cells<float> singles, float factor,
                                 float offset, bool displayRounding = false, bool fourDecimals = false)
{
    const double dOffset = offset;
    const double dFactor = factor;
    DisplayRoundingPass rounding{singles, displayRounding, fourDecimals};
    // Up to `room` the checks of each value are known to pass; past it they run as they are, in order.
    const int32_t room = everySingleFits(dFactor, dOffset) ? std::min(integers.upper, singles.upper) : 0;
    int16_t* const integerBase = integers.base;
    float* const singleBase = singles.base;
    return decodeRunning<kSignedFields>(text, kInt16Min, kInt16Max, 0, 0, [&](int32_t k, int64_t v) {
        if (k <= room) [[likely]] {
            integerBase[k - 1] = static_cast<int16_t>(v);
            singleBase[k - 1] = static_cast<float>((static_cast<double>(static_cast<float>(v)) - dOffset) * dFactor);
        } else {
            integers.at(k) = static_cast<int16_t>(v);
            float& slot = singles.at(k);
            slot = scaledSingle(v, dFactor, dOffset);
        }
        rounding.stored = k;
    });
}

int32_t decodeDoubles(QStringView text, Cells<double> cells, int16_t n, float factor, float offset)
{
    const double dOffset = offset;
    const double dFactor = factor;
    return decodeRunning<kWideFields>(text, kInt32Min, kInt32Max, 0, n, [&](int32_t k, int64_t v) {
        double& slot = cells.at(k);
        const double value = (static_cast<double>(v) - dOffset) * dFactor;
        if (!std::isfinite(value))
            RaiseRuntimeError(kErrOverflow);
        slot = value;
    });
}

int32_t decodeIntegers(QStringView text, Cells<int16_t> cells, int16_t offset)
{
    // The offset comes off the running value once, so every value is its decoded value minus the offset.
    return decodeRunning<kSignedFields>(text, kInt32Min, kInt32Max, -static_cast<int64_t>(offset), 0,
                         [&](int32_t k, int64_t v) {
                             int16_t& slot = cells.at(k);
                             if (v < kInt16Min || v > kInt16Max)
                                 RaiseRuntimeError(kErrOverflow);
                             slot = static_cast<int16_t>(v);
                         });
}

}  // namespace

int16_t fkt_FormatConvComprHexBufIntoKSngArray(const QString& text, int16_t n, float factor, float offset,
                                               PointArray<float>& target, bool displayRounding, bool fourDecimals)
{
    return TrapErrors("fkt_FormatConvComprHexBufIntoKSngArray", int16_t(-1), [&] {
        const int32_t count = decodeSingles(text, freshPlain(target, n), factor, offset, displayRounding, fourDecimals);
        target.redimPreserve(count);  // shrunk only on success
        return static_cast<int16_t>(count);
    }, SilentTrap());
}

int16_t fkt_FormatConvComprHexBufIntoKSngArray(const QString& text, int16_t n, float factor, float offset,
                                               CurveTable<float>& target, bool displayRounding, int16_t curve,
                                               bool fourDecimals)
{
    (void)n;  // a curve row keeps its own size
    return TrapErrors("fkt_FormatConvComprHexBufIntoKSngArray", int16_t(-1), [&] {
        return static_cast<int16_t>(
            decodeSingles(text, tableRow(target, curve), factor, offset, displayRounding, fourDecimals));
    }, SilentTrap());
}

int16_t fkt_FormatConvComprHexBufIntoIntAndKSngArray(const QString& text, float factor, float offset,
                                                    CurveTable<int16_t>& integers, CurveTable<float>& singles,
                                                    int16_t curve)
{
    return TrapErrors("fkt_FormatConvComprHexBufIntoIntAndKSngArray", int16_t(-1), [&] {
        return static_cast<int16_t>(
            decodeIntegersAndSingles(text, tableRow(integers, curve), tableRow(singles, curve), factor, offset));
    }, SilentTrap());
}

int16_t fkt_FormatConvComprHexBufIntoIntAndKSngArray(const QString& text, int16_t n, float factor, float offset,
                                                    PointArray<int16_t>& integers, PointArray<float>& singles,
                                                    bool displayRounding, bool fourDecimals)
{
    return TrapErrors("fkt_FormatConvComprHexBufIntoIntAndKSngArray", int16_t(-1), [&] {
        int32_t count = 0;
        try {
            count = decodeIntegersAndSingles(text, freshPlain(integers, n), freshPlain(singles, n), factor, offset,
                                             displayRounding, fourDecimals);
        } catch (const RuntimeError&) {
            // The integer reader is never reached when the single reader fails: its target stays fresh.
            if (n >= 1)
                integers.redim(n);
            throw;
        }
        integers.redimPreserve(count);  // both shrunk only on success
        singles.redimPreserve(count);
        return static_cast<int16_t>(count);
    }, SilentTrap());
}

int16_t fkt_FormatConvComprHexBufIntoKMDblArray(const QString& text, int16_t n, float factor, float offset,
                                                PointArray<double>& target)
{
    return TrapErrors("fkt_FormatConvComprHexBufIntoKMDblArray", kFalse, [&] {
        decodeDoubles(text, freshPlain(target, n), n, factor, offset);
        return kTrue;
    });
}

int16_t fkt_FormatConvComprHexBufIntoKMDblArray(const QString& text, int16_t n, float factor, float offset,
                                                CurveTable<double>& target, int16_t curve)
{
    return TrapErrors("fkt_FormatConvComprHexBufIntoKMDblArray", kFalse, [&] {
        decodeDoubles(text, tableRow(target, curve), n, factor, offset);
        return kTrue;
    });
}

int16_t fkt_FormatConvComprHexBufIntoIntArray(const QString& text, int16_t n, int16_t offset,
                                              PointArray<int16_t>& target)
{
    return TrapErrors("fkt_FormatConvComprHexBufIntoIntArray", int16_t(-1), [&] {
        const int32_t count = decodeIntegers(text, freshPlain(target, n), offset);
        target.redimPreserve(count);  // shrunk only on success
        return static_cast<int16_t>(count);
    }, SilentTrap());
}

int16_t fkt_FormatConvComprHexBufIntoIntArray(const QString& text, int16_t n, int16_t offset,
                                              CurveTable<int16_t>& target, int16_t curve)
{
    (void)n;  // a curve row keeps its own size
    return TrapErrors("fkt_FormatConvComprHexBufIntoIntArray", int16_t(-1), [&] {
        return static_cast<int16_t>(decodeIntegers(text, tableRow(target, curve), offset));
    }, SilentTrap());
}

int16_t fkt_FormatConvComprHexBufIntoLngArray(const QString& text, int16_t n, float offset,
                                              PointArray<int32_t>& target)
{
    return TrapErrors("fkt_FormatConvComprHexBufIntoLngArray", int16_t(-1), [&] {
        const Cells<int32_t> cells = freshPlain(target, n);
        const double dOffset = offset;
        const int32_t count =
            decodeRunning<kStrictFields>(text, kInt32Min, kInt32Max, 0, n, [&](int32_t k, int64_t v) {
                int32_t& slot = cells.at(k);
                slot = CLng(static_cast<double>(v) - dOffset);
            });
        if (count + 1 > kMaxIndex)
            RaiseRuntimeError(kErrOverflow);
        return static_cast<int16_t>(count + 1);
    });
}

namespace {

using reference_writers::putDifference;

/// Collects the 16-bit differences of a CompressedHexCurve as HexDiffList items.
struct HexListSink {
    std::string out;
    int32_t count = 0;

    bool acceptsItem() const { return true; }
    void difference(int64_t d)
    {
        if (d < kInt16Min || d > kInt16Max)
            RaiseRuntimeError(kErrOverflow);
        if (count == kMaxIndex)
            RaiseRuntimeError(kErrOverflow);  // no text form holds more than 32767 values
        if (count > 0)
            out.push_back(',');
        char figures[8];
        out.append(figures, static_cast<size_t>(putDifference(figures, d, false) - figures));
        ++count;
    }
};

}  // namespace

QString fkt_FormatConvComprHexBufIntoHexList(const QString& text)
{
    return TrapErrors("fkt_FormatConvComprHexBufIntoHexList", QString(), [&] {
        HexListSink sink;
        walkDifferences<kPlainFields>(text, sink);
        return QString::fromLatin1(sink.out.data(), static_cast<qsizetype>(sink.out.size()));
    }, SilentTrap());
}

int16_t fkt_FormatConvHexListIntoIntArray(PointArray<int16_t>& target, const QString& text, float offset, int16_t n)
{
    return TrapErrors("fkt_FormatConvHexListIntoIntArray", int16_t(-1), [&] {
        const Cells<int16_t> cells = freshPlain(target, n);
        const double dOffset = offset;
        const QStringView view(text);
        const char16_t* p = view.utf16();
        const char16_t* const end = p + view.size();
        int32_t k = 1;
        while (k <= n && p < end) {
            const char16_t* itemEnd = p;
            while (itemEnd < end && *itemEnd != u',')
                ++itemEnd;
            cells.at(k) = CInt(static_cast<double>(readHexField(p, itemEnd, false, false)) - dOffset);
            if (k == kMaxIndex)
                RaiseRuntimeError(kErrOverflow);
            ++k;
            p = itemEnd < end ? itemEnd + 1 : end;
        }
        return static_cast<int16_t>(k);
    }, SilentTrap());
}

}  // namespace tormelle::reference_readers
