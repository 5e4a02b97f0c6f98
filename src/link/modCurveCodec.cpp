#include "link/modCurveCodec.h"

#include "link/modCurveDisplay.h"
#include "platform/PlatformVectorState.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormatNumber.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tormelle {

namespace {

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

/// The value of a figure, above 15 for any other character.
inline uint32_t figureValue(char16_t c)
{
    return static_cast<uint8_t>(kHexDigits.value[c < 128 ? c : 127]);
}

/// The usual field of a curve: one to four figures ended by `stop`, which p + 4 must still lie before.
/// Gives the place of `stop` and the field's 16-bit value (four figures hold no more, and the field
/// holds no "-"), which every reading rule but the run time's reads the same; nullptr for any other
/// field.
[[gnu::always_inline]] inline const char16_t* shortField(const char16_t* p, char16_t stop, int64_t& number)
{
    // Up to three figures the value lies below 8000 (hexadecimal) and is the number as it stands.
    uint32_t value = figureValue(p[0]);
    if (value > 15)
        return nullptr;
    for (int i = 1; i < 4; ++i) {
        if (p[i] == stop) {
            number = value;
            return p + i;
        }
        const uint32_t figure = figureValue(p[i]);
        if (figure > 15)
            return nullptr;
        value = value * 16 + figure;
    }
    if (p[4] != stop)
        return nullptr;
    number = static_cast<int16_t>(static_cast<uint16_t>(value));
    return p + 4;
}

/// The usual item of a curve: a short field ended by ",".
[[gnu::always_inline]] inline const char16_t* shortItem(const char16_t* p, int64_t& number)
{
    return shortField(p, u',', number);
}


#if defined(__SSE2__)

/// Which of eight characters are figures (c - '0' < 10 or (c | 0x20) - 'a' < 6, compared without sign:
/// both sides of a signed comparison moved by 0x8000), and their values (those of the others are
/// of no use).
struct EightChars {
    __m128i figure;
    __m128i comma;
    __m128i value;

    explicit EightChars(const char16_t* p)
    {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i digit = _mm_cmplt_epi16(_mm_add_epi16(c, _mm_set1_epi16(0x7FD0)), _mm_set1_epi16(-32758));
        const __m128i letter = _mm_cmplt_epi16(
            _mm_add_epi16(_mm_or_si128(c, _mm_set1_epi16(0x20)), _mm_set1_epi16(0x7F9F)), _mm_set1_epi16(-32762));
        figure = _mm_or_si128(digit, letter);
        comma = _mm_cmpeq_epi16(c, _mm_set1_epi16(u','));
        // The figure's value in the low half of each pair of characters (where the figures stand).
        value = _mm_and_si128(_mm_add_epi16(_mm_and_si128(c, _mm_set1_epi16(0xF)), _mm_and_si128(letter, _mm_set1_epi16(9))),
                              _mm_set1_epi32(0xFFFF));
    }
};

/// Items of one figure each from p on, "d,d,d,...", the usual items of a slowly rising curve, read
/// eight (or four) at once: p + 16 must lie within the text, and `room` values may be stored. Their
/// values, running on from `value`, are stored at `out` and `value` becomes the last. The differences
/// are 0 to 15, so the values rise and all lie within 16 bits when the last does. Gives how many items
/// were read: 8, 4, or 0 (nothing stored) for any other text or a last value beyond 16 bits.
[[gnu::always_inline]] inline int32_t oneFigureItems(const char16_t* p, int32_t room, int64_t& value, int16_t* out)
{
    const EightChars low(p);
    const EightChars high(p + 8);
    // One bit per character: where the commas and where the figures stand.
    const int commas = _mm_movemask_epi8(_mm_packs_epi16(low.comma, high.comma));
    const int figures = _mm_movemask_epi8(_mm_packs_epi16(low.figure, high.figure));
    int32_t count = 0;
    __m128i sums;
    if (commas == 0xAAAA && figures == 0x5555 && room >= 8) {
        count = 8;
        sums = _mm_packs_epi32(low.value, high.value);
    } else if ((commas & 0xFF) == 0xAA && (figures & 0xFF) == 0x55 && room >= 4) {
        count = 4;
        sums = _mm_packs_epi32(low.value, _mm_setzero_si128());
    } else {
        return 0;
    }
    // Each lane the sum of the differences up to it.
    sums = _mm_add_epi16(sums, _mm_slli_si128(sums, 2));
    sums = _mm_add_epi16(sums, _mm_slli_si128(sums, 4));
    sums = _mm_add_epi16(sums, _mm_slli_si128(sums, 8));
    const int64_t last = value + _mm_extract_epi16(sums, 7);
    if (last > kInt16Max)
        return 0;
    const __m128i values = _mm_add_epi16(sums, _mm_set1_epi16(static_cast<int16_t>(value)));
    if (count == 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), values);
    else
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), values);
    value = last;
    return count;
}

#endif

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

/// Reads the item of a CompressedHexCurve that starts at p and hands its differences (each repetition
/// of a run item once) to the sink, which takes one with sink.difference(d). An item runs to the next
/// "," or to the end of the text. Gives the start of the next item, or nullptr when the text ended.
template <FieldRule rule, typename Sink>
const char16_t* walkItem(const char16_t* p, const char16_t* const end, Sink& sink)
{
    if constexpr (!rule.strict) {
        if (end - p > 4) {
            int64_t d = 0;
            if (const char16_t* comma = shortItem(p, d)) {
                sink.difference(d);
                return comma + 1;
            }
        }
    }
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
        return nullptr;
    return p + 1;  // past the ","
}

/// walkItem kept out of a caller's loop, for the items the caller leaves to it.
template <FieldRule rule, typename Sink>
[[gnu::noinline]] const char16_t* walkItemApart(const char16_t* p, const char16_t* const end, Sink& sink)
{
    return walkItem<rule>(p, end, sink);
}

/// Walks the items of a CompressedHexCurve: sink.acceptsItem() is asked before each item. An empty
/// text is one empty item.
template <FieldRule rule, typename Sink>
void walkDifferences(QStringView text, Sink& sink)
{
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    while (sink.acceptsItem()) {
        p = walkItem<rule>(p, end, sink);
        if (p == nullptr)
            return;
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

/// [1..n] of a plain target whose values the reader overwrites before anyone sees them: its
/// memory is kept and not cleared.
template <typename T>
Cells<T> overwrittenPlain(PointArray<T>& target, int32_t n)
{
    target.redimForOverwrite(n);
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

/// The singles of the integers a reading stored within its room, written in one pass when it ends,
/// also when it stops on a failure (before the display rounding of the singles, which it must precede).
/// Within the room every single fits, so the pass has nothing that could fail.
struct PendingSingles {
    const int16_t* integers;
    float* singles;
    double factor;
    double offset;
    int32_t room;
    const int32_t& stored;  ///< the values stored so far
    int32_t written = 0;    ///< singles [0, written) are written
    int32_t* report = nullptr;  ///< when set, told at the end how many values were stored

    /// Writes the singles of the integers [written, count).
    void writeUpTo(int32_t count)
    {
        int32_t i = written;
#if defined(__SSE2__)
        const __m128d offsets = _mm_set1_pd(offset);
        const __m128d factors = _mm_set1_pd(factor);
        for (; i + 4 <= count; i += 4) {
            const __m128i words = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(integers + i));
            const __m128i values = _mm_srai_epi32(_mm_unpacklo_epi16(words, words), 16);
            const __m128d low = _mm_mul_pd(_mm_sub_pd(_mm_cvtepi32_pd(values), offsets), factors);
            const __m128d high =
                _mm_mul_pd(_mm_sub_pd(_mm_cvtepi32_pd(_mm_unpackhi_epi64(values, values)), offsets), factors);
            _mm_storeu_ps(singles + i, _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high)));
        }
#endif
        for (; i < count; ++i)
            singles[i] = static_cast<float>((static_cast<double>(static_cast<float>(integers[i])) - offset) * factor);
        if (count > written)
            written = count;
    }

    ~PendingSingles()
    {
        writeUpTo(std::min(stored, room));
        if (report != nullptr)
            *report = stored;
    }
};

/// Both forms of a 16-bit stream in one reading: the integer first, so a failing single leaves the
/// same values behind as the integer reader and then the single reader would. The singles are
/// display-rounded as decodeSingles rounds them when asked. Within the room, where no single can fail,
/// the reading stores the integers alone and their singles follow in a pass of their own.
int32_t decodeIntegersAndSingles(QStringView text, Cells<int16_t> integers, Cells<float> singles, float factor,
                                 float offset, bool displayRounding = false, bool fourDecimals = false,
                                 int32_t* storedReport = nullptr)
{
    const double dOffset = offset;
    const double dFactor = factor;
    DisplayRoundingPass rounding{singles, displayRounding, fourDecimals};
    // Up to `room` the checks of each value are known to pass; past it they run as they are, in order.
    const int32_t room = everySingleFits(dFactor, dOffset) ? std::min(integers.upper, singles.upper) : 0;
    int16_t* const integerBase = integers.base;
    PendingSingles pending{integerBase, singles.base, dFactor, dOffset, room, rounding.stored};
    pending.report = storedReport;
    const auto store = [&](int32_t k, int64_t v) {
        if (k <= room) [[likely]] {
            integerBase[k - 1] = static_cast<int16_t>(v);
        } else {
            pending.writeUpTo(room);
            integers.at(k) = static_cast<int16_t>(v);
            float& slot = singles.at(k);
            slot = scaledSingle(v, dFactor, dOffset);
        }
        rounding.stored = k;
    };
    RunningSink<decltype(store)> sink{store, kInt16Min, kInt16Max};
    PlatformClearUpperVectorState();
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    // The usual items, while their values go within the room and below the last index, are stored
    // here with the running value and the index kept at hand; every other item (a run, a field of
    // another form, a value out of range, the last items of the text) goes through the sink, which
    // stores, checks and fails as it always has.
    const int32_t quickLimit = std::min(room, kMaxIndex - 1);
    const char16_t* const quickEnd = text.size() > 4 ? end - 4 : p;
    const char16_t* const quickRunEnd = text.size() > 10 ? end - 10 : p;
#if defined(__SSE2__)
    // Up to here eight items of one figure lie before quickEnd, and sixteen characters can be read.
    const char16_t* const manyEnd = text.size() > 18 ? end - 18 : p;
#endif
    int64_t value = 0;
    int32_t k = 1;
    for (;;) {
        while (k <= quickLimit && p < quickEnd) {
#if defined(__SSE2__)
            // Where this item has one figure, the items of one figure that follow are read eight or
            // four at once.
            if (p[1] == u',' && p < manyEnd && p[3] == u',' && p[7] == u',') {
                if (const int32_t count = oneFigureItems(p, quickLimit - k + 1, value, integerBase + (k - 1))) {
                    k += count;
                    p += 2 * count;
                    continue;
                }
            }
#endif
            int64_t d = 0;
            if (const char16_t* const itemEnd = shortItem(p, d)) {
                const int64_t next = value + d;
                if (next < kInt16Min || next > kInt16Max)
                    break;
                integerBase[k - 1] = static_cast<int16_t>(next);
                value = next;
                ++k;
                p = itemEnd + 1;
                continue;
            }
            // A run item of short fields, "M" count "*" difference ",": its values change steadily, so
            // they all lie in range when the last one does.
            if (*p != u'M' || p >= quickRunEnd)
                break;
            int64_t run = 0;
            const char16_t* const star = shortField(p + 1, u'*', run);
            if (star == nullptr)
                break;
            const char16_t* const comma = shortItem(star + 1, d);
            if (comma == nullptr)
                break;
            if (run > 0) {
                const int64_t last = value + run * d;
                if (run > quickLimit - k + 1 || last < kInt16Min || last > kInt16Max)
                    break;
                for (int64_t r = 0; r < run; ++r) {
                    value += d;
                    integerBase[k - 1] = static_cast<int16_t>(value);
                    ++k;
                }
            }
            p = comma + 1;
        }
        sink.value = value;
        sink.k = k;
        rounding.stored = k - 1;
        p = walkItemApart<kSignedFields>(p, end, sink);
        value = sink.value;
        k = sink.k;
        if (p == nullptr)
            break;
    }
    rounding.stored = k - 1;
    return k - 1;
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
        int32_t stored = 0;
        try {
            // The targets keep their memory and are not cleared first: the reading writes every value
            // it stores, success keeps only those, and a failure clears the rest below.
            count = decodeIntegersAndSingles(text, overwrittenPlain(integers, n), overwrittenPlain(singles, n), factor,
                                             offset, displayRounding, fourDecimals, &stored);
        } catch (const RuntimeError&) {
            // The integer reader is never reached when the single reader fails: its target stays fresh.
            if (n >= 1) {
                integers.redim(n);
                // The singles not reached are 0, as in freshly dimensioned points.
                std::vector<float>& values = singles.values();
                std::fill(values.begin() + stored, values.end(), 0.0F);
            }
            throw;
        }
        if (count < 1) {
            // No value: the shrinking below refuses, and the points stay as freshly dimensioned ones.
            std::fill(integers.values().begin(), integers.values().end(), int16_t{0});
            std::fill(singles.values().begin(), singles.values().end(), 0.0F);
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

/// A difference of a 16-bit stream: negative ones as their two's complement in four figures.
/// A difference of a 32-bit stream: negative ones in eight figures, and so are 8000..FFFF, which four
/// figures would make negative.
inline char* putDifference(char* p, int64_t d, bool wide)
{
    if (!wide)
        return putHex(p, d < 0 ? static_cast<uint32_t>(static_cast<uint16_t>(d)) : static_cast<uint32_t>(d), 1);
    if (d < 0)
        return putHex(p, static_cast<uint32_t>(static_cast<int32_t>(d)), 8);
    return putHex(p, static_cast<uint32_t>(d), d >= 0x8000 && d <= 0xFFFF ? 8 : 1);
}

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

/// The place of the highest bit set of a value that is not 0.
inline uint32_t highestBit(uint32_t value)
{
#if defined(__GNUC__) && !defined(__clang__) && (defined(__x86_64__) || defined(__i386__))
    // GCC turns 31 - countl_zero into three instructions, not one.
    return static_cast<uint32_t>(__builtin_ia32_bsrsi(static_cast<int>(value)));
#else
    return static_cast<uint32_t>(31 - std::countl_zero(value));
#endif
}

/// The four figures of a 16-bit value without leading zeros in the low bytes of a word (the first
/// figure lowest); `more` is set to the number of figures less one.
inline uint32_t hexWord16(uint32_t value, uint32_t& more)
{
    more = highestBit(value | 1U) >> 2;
    return (static_cast<uint32_t>(kHexPairs.pair[value >> 8]) | static_cast<uint32_t>(kHexPairs.pair[value & 0xFF]) << 16)
        >> ((more ^ 3U) << 3);
}

/// "," and the figures of a 16-bit value, stored as one word of eight bytes: needs room for eight
/// characters at p; returns the end of the item.
inline char* putCommaHex16(char* p, uint32_t value)
{
    uint32_t more = 0;
    const uint64_t item = static_cast<uint64_t>(',') | static_cast<uint64_t>(hexWord16(value, more)) << 8;
    std::memcpy(p, &item, sizeof item);
    return p + 2 + more;
}

/// The run pass of a 16-bit stream over its differences d[0, n), where d[n] differs from d[n - 1]
/// (it ends every run): the first difference alone, then three or more equal differences in a row as
/// one run item ",M<count>*<difference>" and every other difference as ",<difference>". The common
/// item, a difference unlike the next one, takes one comparison and one store. Needs room for the
/// longest text and eight characters more at p; returns the end of the text.
char* putRuns16(char* p, const int16_t* d, int32_t n)
{
    p = putHex16(p, static_cast<uint16_t>(d[0]));
    const int16_t* next = d + 1;
    const int16_t* const end = d + n;
    while (next < end) {
        const int16_t x = *next;
#if defined(__SSE2__)
        // Eight differences of one figure each, none like the next (those of a slowly rising curve),
        // are written at once: "," and a figure each. d[n] lies within reach of the eighth.
        if (static_cast<uint16_t>(x) < 16 && end - next >= 8 && static_cast<uint16_t>(next[7]) < 16) {
            const __m128i these = _mm_loadu_si128(reinterpret_cast<const __m128i*>(next));
            const __m128i following = _mm_loadu_si128(reinterpret_cast<const __m128i*>(next + 1));
            const __m128i other = _mm_or_si128(_mm_cmpeq_epi16(these, following),
                                               _mm_cmpgt_epi16(_mm_sub_epi16(these, _mm_set1_epi16(-32768)),
                                                               _mm_set1_epi16(-32768 + 15)));
            if (_mm_movemask_epi8(other) == 0) {
                const __m128i figures = _mm_add_epi16(
                    _mm_add_epi16(these, _mm_set1_epi16('0')),
                    _mm_and_si128(_mm_cmpgt_epi16(these, _mm_set1_epi16(9)), _mm_set1_epi16(7)));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_or_si128(_mm_slli_epi16(figures, 8), _mm_set1_epi16(',')));
                p += 16;
                next += 8;
                continue;
            }
        }
#endif
        if (x != next[1]) {
            p = putCommaHex16(p, static_cast<uint16_t>(x));
            ++next;
            continue;
        }
        const int16_t* const first = next;
        next += 2;
        while (*next == x)
            ++next;
        const auto run = static_cast<uint32_t>(next - first);
        if (run < 3) {
            p = putCommaHex16(p, static_cast<uint16_t>(x));
            p = putCommaHex16(p, static_cast<uint16_t>(x));
            continue;
        }
        // ",M" and the count (no list holds more than 32767 values), then "*" and the difference.
        uint32_t more = 0;
        const uint64_t head = static_cast<uint64_t>(',') | static_cast<uint64_t>('M') << 8
            | static_cast<uint64_t>(hexWord16(run, more)) << 16;
        std::memcpy(p, &head, sizeof head);
        p += 3 + more;
        const uint64_t tail = static_cast<uint64_t>('*') | static_cast<uint64_t>(hexWord16(static_cast<uint16_t>(x), more)) << 8;
        std::memcpy(p, &tail, sizeof tail);
        p += 2 + more;
    }
    return p;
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

/// Elements 1..n of a source that lie one after the other in memory, from `first` on.
template <typename T>
struct Contiguous {
    const T* first;
    T operator()(int32_t j) const { return first[j - 1]; }
};

/// x + offset of 16-bit integers.
struct ShiftedBy {
    int64_t shift;
    int64_t operator()(int16_t x) const { return x + shift; }
};

/// The differences of raw integers x[0, n) shifted by offset into d[0, n), eight at a time; false when
/// a value or a difference leaves 16 bits (the values are then unfinished).
bool shiftedDifferences16(const int16_t* x, int32_t n, int16_t offset, int16_t* d)
{
    int32_t j = 0;
    int32_t previous = 0;
    bool fits = true;
#if defined(__SSE2__)
    // A value or a difference fits when the wrapping sum or difference equals the saturating one.
    const __m128i shift = _mm_set1_epi16(offset);
    __m128i carried = _mm_setzero_si128();  // the values of the previous eight; the last one goes on
    __m128i wrong = _mm_setzero_si128();
    for (; j + 8 <= n; j += 8) {
        const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + j));
        const __m128i values = _mm_add_epi16(raw, shift);
        wrong = _mm_or_si128(wrong, _mm_xor_si128(values, _mm_adds_epi16(raw, shift)));
        const __m128i before = _mm_or_si128(_mm_slli_si128(values, 2), _mm_srli_si128(carried, 14));
        const __m128i differences = _mm_sub_epi16(values, before);
        wrong = _mm_or_si128(wrong, _mm_xor_si128(differences, _mm_subs_epi16(values, before)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + j), differences);
        carried = values;
    }
    fits = _mm_movemask_epi8(_mm_cmpeq_epi8(wrong, _mm_setzero_si128())) == 0xFFFF;
    if (j > 0)
        previous = x[j - 1] + offset;
#endif
    for (; j < n; ++j) {
        const int32_t value = x[j] + offset;
        const int32_t difference = value - previous;
        fits = fits && value >= kInt16Min && value <= kInt16Max && difference >= kInt16Min && difference <= kInt16Max;
        d[j] = static_cast<int16_t>(difference);
        previous = value;
    }
    return fits;
}

/// The CompressedHexCurve of elements 1..n: the differences first (checked as forEachDifference checks
/// them), then the run pass over them. out's room is reused.
template <bool Wide, typename Get, typename IntegerOf>
void compressedInto(QByteArray& out, int16_t n, Get&& get, IntegerOf&& integerOf)
{
    if (n < 1)
        RaiseRuntimeError(kErrSubscript);
    if constexpr (Wide) {
        RunPassWriter<Wide> writer(out, static_cast<size_t>(n));
        forEachDifference(n, Wide, get, integerOf, [&writer](int32_t d) { writer.add(d); });
        writer.finish();
    } else {
        // One more for the end of the last run.
        const std::unique_ptr<int16_t[]> d(new int16_t[static_cast<size_t>(n) + 1]);
        if constexpr (std::is_same_v<std::decay_t<Get>, Contiguous<int16_t>>
                      && std::is_same_v<std::decay_t<IntegerOf>, ShiftedBy>) {
            // Raw integers at hand: nothing but a value or a difference beyond 16 bits can fail.
            if (!shiftedDifferences16(get.first, n, static_cast<int16_t>(integerOf.shift), d.get()))
                RaiseRuntimeError(kErrOverflow);
        } else {
            int16_t* next = d.get();
            forEachDifference(n, false, get, integerOf, [&next](int32_t x) { *next++ = static_cast<int16_t>(x); });
        }
        d[static_cast<size_t>(n)] = static_cast<int16_t>(~d[static_cast<size_t>(n) - 1]);
        out.resize(static_cast<qsizetype>(n) * kMaxItemChars);
        char* const begin = out.data();
        out.truncate(putRuns16(begin, d.get(), n) - begin);
    }
}

template <bool Wide, typename Get, typename IntegerOf>
QString compressedText(int16_t n, Get&& get, IntegerOf&& integerOf)
{
    QByteArray out;
    compressedInto<Wide>(out, n, get, integerOf);
    return QString::fromLatin1(out);
}

/// CInt(y): within its range the processor's conversion, which rounds to the nearest whole number
/// and halves to even as CInt does; everything else (the edges, NaN) through CInt itself.
inline int16_t roundedInt16(double y)
{
#if defined(__SSE2__)
    if (y >= -32768.5 && y < 32767.5)
        return static_cast<int16_t>(_mm_cvtsd_si32(_mm_set_sd(y)));
#endif
    return CInt(y);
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
        return wide ? static_cast<int64_t>(CLng(y)) : static_cast<int64_t>(roundedInt16(y));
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
        return write(Contiguous<T>{source.row(curve)});
    }
    return write(rowGetter(source, curve));
}

/// The same for elements 1..n of a plain array.
template <typename T, typename Write>
auto withPlain(const PointArray<T>& source, int16_t n, Write&& write)
{
    if (n >= 1 && source.isAllocated() && source.lbound() <= 1 && source.ubound() >= n) {
        return write(Contiguous<T>{&source(1)});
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

ShiftedBy shiftedBy(int16_t offset) { return ShiftedBy{offset}; }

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

// ---- HexDiffList and HexValueList readers ---------------------------------------------------------------

namespace {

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

// ---- XYValueList readers --------------------------------------------------------------------------------

namespace {

/// Walks up to n pairs of an XYValueList and gives how many it found. The X field starts after the ","
/// that ended the previous Y field and ends before the next "," (searched from its second character
/// on); the Y field runs to the next "," or to the end of the text.
template <typename Pair>
int16_t walkHeldPairs(const QString& text, int16_t n, Pair&& pair)
{
    qsizetype start = 0;
    for (int32_t i = 1; i <= n; ++i) {
        const qsizetype comma = start < text.size() ? text.indexOf(QLatin1Char(','), start + 1) : -1;
        if (comma < 0)
            return static_cast<int16_t>(i - 1);
        const qsizetype yStart = comma + 1;
        qsizetype yEnd = text.indexOf(QLatin1Char(','), yStart);
        if (yEnd < 0)
            yEnd = text.size();
        pair(i, text.mid(start, comma - start), text.mid(yStart, yEnd - yStart));
        start = yEnd + 1;
    }
    return n;
}

/// Walks the n pairs of an XYValueList; too few fields are an invalid call (5).
template <typename Pair>
void walkPairs(const QString& text, int16_t n, Pair&& pair)
{
    if (walkHeldPairs(text, n, std::forward<Pair>(pair)) < n)
        RaiseRuntimeError(kErrInvalidCall);
}

/// A file number cut to the program's display precision, in the locale's form.
QString atDisplayPrecision(const QString& field)
{
    return fkt_FormatSingleValueAndPrecisionToStr(field, kFormFile, kFormLocale, true, false, false);
}

template <typename Row>
void readSinglePairs(const QString& text, int16_t n, Row&& rowX, Row&& rowY)
{
    walkPairs(text, n, [&](int32_t i, const QString& x, const QString& y) {
        const float valueX = CSingle(atDisplayPrecision(x));
        const float valueY = CSng(LocaleTextToDouble(atDisplayPrecision(y)));
        rowX.at(i) = valueX;
        rowY.at(i) = valueY;
    });
}

template <typename Row>
void readRawPairs(const QString& text, int16_t n, float factorX, float factorY, float offsetX, float offsetY,
                  Row&& rowX, Row&& rowY)
{
    if (factorX == 0.0F || factorY == 0.0F)
        RaiseRuntimeError(kErrDivisionByZero);
    walkPairs(text, n, [&](int32_t i, const QString& x, const QString& y) {
        const float valueX = CSng(LocaleTextToDouble(atDisplayPrecision(x)));
        const float valueY = CSng(LocaleTextToDouble(atDisplayPrecision(y)));
        rowX.at(i) = CInt(static_cast<double>(valueX) / factorX + offsetX);
        rowY.at(i) = CInt(static_cast<double>(valueY) / factorY + offsetY);
    });
}

}  // namespace

int16_t fkt_FormatXYPairsHeld(const QString& text, int16_t n)
{
    return walkHeldPairs(text, n, [](int32_t, const QString&, const QString&) {});
}

int16_t fkt_FormatConvSngBufXYIntoSngArrays(PointArray<float>& targetX, PointArray<float>& targetY, int16_t n,
                                            const QString& text)
{
    return TrapErrors("fkt_FormatConvSngBufXYIntoSngArrays", kFalse, [&] {
        if (n <= 0) {
            targetX.redim(1);
            targetY.redim(1);
            return kTrue;
        }
        readSinglePairs(text, n, freshPlain(targetX, n), freshPlain(targetY, n));
        return kTrue;
    });
}

int16_t fkt_FormatConvSngBufXYIntoSngArrays(CurveTable<float>& targetX, CurveTable<float>& targetY, int16_t n,
                                            const QString& text, int16_t curve)
{
    return TrapErrors("fkt_FormatConvSngBufXYIntoSngArrays", kFalse, [&] {
        if (n > 0)
            readSinglePairs(text, n, tableRow(targetX, curve), tableRow(targetY, curve));
        return kTrue;
    });
}

int16_t fkt_FormatConvSngBufXYIntoIntArrays(PointArray<int16_t>& targetX, PointArray<int16_t>& targetY,
                                            float factorX, float factorY, float offsetX, float offsetY, int16_t n,
                                            const QString& text)
{
    return TrapErrors("fkt_FormatConvSngBufXYIntoIntArrays", kFalse, [&] {
        if (n <= 0) {
            targetX.redim(1);
            targetY.redim(1);
            return kTrue;
        }
        readRawPairs(text, n, factorX, factorY, offsetX, offsetY, freshPlain(targetX, n), freshPlain(targetY, n));
        return kTrue;
    });
}

int16_t fkt_FormatConvSngBufXYIntoIntArrays(CurveTable<int16_t>& targetX, CurveTable<int16_t>& targetY,
                                            float factorX, float factorY, float offsetX, float offsetY, int16_t n,
                                            const QString& text, int16_t curve)
{
    return TrapErrors("fkt_FormatConvSngBufXYIntoIntArrays", kFalse, [&] {
        if (n > 0)
            readRawPairs(text, n, factorX, factorY, offsetX, offsetY, tableRow(targetX, curve),
                         tableRow(targetY, curve));
        return kTrue;
    });
}

}  // namespace tormelle
