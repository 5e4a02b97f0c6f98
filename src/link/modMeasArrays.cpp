/*
 * Turns arrays of raw integers into scaled values and back, cuts a double to a whole number, and
 * copies arrays, with points counted from 1. The array functions size the target first and then
 * fill it inside an error trap, so a failure halfway leaves a resized, partly filled target. Two
 * of the conversions give back a status and fail silently; the other array functions have no
 * result, and their failures are reported. No state is kept between calls.
 */
#include "link/modMeasArrays.h"

#include "link/modCurveDisplay.h"
#include "toolbox/modErrorTrap.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tormelle {

namespace {

// Gives the upper bound + 1 as the conversions' result. An upper bound of 32766 gives 32767; 32767
// raises the overflow, since 32768 does not fit an int16_t.
int16_t plusOne(int32_t upper)
{
    if (upper >= std::numeric_limits<int16_t>::max())
        RaiseRuntimeError(kErrOverflow);
    return static_cast<int16_t>(upper + 1);
}

/// A double as a single; beyond the single's range (or not a number) is an overflow.
inline float toSingle(double value)
{
    // The comparison is negated because any comparison with NaN is false: written as a plain
    // "greater than", it would let NaN through.
    if (!(std::fabs(value) <= static_cast<double>(std::numeric_limits<float>::max())))
        RaiseRuntimeError(kErrOverflow);
    return static_cast<float>(value);
}

}  // namespace

// ---- Array conversions ------------------------------------------------------------------------------------

int16_t fkt_DataConvIntArrayToSngArray(const PointArray<int16_t>& source, PointArray<float>& target, float factor,
                                       bool displayRounding)
{
    return TrapErrors("fkt_DataConvIntArrayToSngArray", int16_t(-1), [&] {
        const int32_t upper = source.ubound();
        target.redimPreserve(upper);
        for (int32_t i = 1; i <= upper; ++i) {
            // The product is formed in double, where it cannot overflow, so toSingle sees the true
            // size before narrowing. The range check comes before the display rounding.
            const float value = toSingle(static_cast<double>(source(i)) * factor);
            target(i) = displayRounding ? DisplayRoundedCut(value) : value;
        }
        // Evaluated after the loop: an upper bound too large for the result gives -1 although the
        // target is already filled.
        return plusOne(upper);
    }, SilentTrap());
}

void fkt_DataConvIntArrayToKSngArray(const PointArray<int16_t>& source, PointArray<float>& target, float factor,
                                     float offset, bool displayRounding)
{
    TrapErrorsVoid("fkt_DataConvIntArrayToKSngArray", [&] {
        const int32_t upper = source.ubound();
        target.redimPreserve(upper);
        for (int32_t i = 1; i <= upper; ++i) {
            // The offset is in raw units and comes off before scaling: raw 1000, offset 200 and
            // factor 0.5 give 400.
            const float value =
                toSingle((static_cast<double>(source(i)) - static_cast<double>(offset)) * static_cast<double>(factor));
            target(i) = displayRounding ? DisplayRoundedCut(value) : value;
        }
    });
}

// Needs no range check per element: the largest long times the largest single still lies far
// inside the range of a double.
int16_t fkt_DataConvLngArrayToKDblArray(const PointArray<int32_t>& source, PointArray<double>& target, float factor)
{
    return TrapErrors("fkt_DataConvLngArrayToKDblArray", int16_t(-1), [&] {
        const int32_t upper = source.ubound();
        target.redimPreserve(upper);
        for (int32_t i = 1; i <= upper; ++i)
            target(i) = static_cast<double>(factor) * static_cast<double>(source(i));
        return plusOne(upper);
    }, SilentTrap());
}

void sub_DataConvKSingleArrayToIntArray(const PointArray<float>& source, PointArray<int16_t>& target, float factor,
                                        int16_t n)
{
    TrapErrorsVoid("sub_DataConvKSingleArrayToIntArray", [&] {
        // The size comes from n, not from the source, so the source must reach index n. The resize
        // precedes the factor check: a zero factor leaves the target resized but unfilled.
        target.redim(n);
        if (factor == 0.0F)
            RaiseRuntimeError(kErrDivisionByZero);
        for (int32_t i = 1; i <= n; ++i)
            target(i) = CInt(static_cast<double>(source(i)) / static_cast<double>(factor));
    });
}

int32_t fkt_FormatRoundSngIntoLongLikeC(double value)
{
    // Below 1e9 the rounding to 15 significant figures moves a value by less than 1e-6: a value
    // farther than that below the next whole number away from zero is cut without its text.
    const double magnitude = std::fabs(value);
    // NaN and infinity fail this comparison and so reach the trap below, which raises the overflow
    // for them.
    if (magnitude < 1e9) {
        const double whole = std::floor(magnitude);
        // For -2.7 the fraction 0.7 is below 0.99999, so 2 is cut and the sign put back: -2. For
        // 2.9999999999999996 the fraction is too close to 1, and the text decides.
        if (magnitude - whole < 1.0 - 1e-5) {
            const auto cut = static_cast<int32_t>(whole);
            return value < 0 ? -cut : cut;
        }
    }
    return TrapErrors("fkt_FormatRoundSngIntoLongLikeC", int32_t(0), [&] {
        if (!std::isfinite(value))
            RaiseRuntimeError(kErrOverflow);
        // The value's text with at most 15 significant figures, cut before the decimal point.
        const QString text = DblToStr(value);
        if (text.contains(QLatin1Char('E'))) {
            // Exponent form: tiny values cut to 0, large ones lie beyond the long range.
            if (std::fabs(value) < 1.0)
                return int32_t(0);
            RaiseRuntimeError(kErrOverflow);
        }
        // From 1e9 upwards each value takes this way: 1234567890.7 becomes "1234567890" before
        // CLng, which therefore has no decimals left to round.
        const qsizetype point = text.indexOf(QLatin1Char('.'));
        const QString whole = point >= 1 ? text.left(point) : text;
        return CLng(whole);
    });
}

// ---- Array copies -------------------------------------------------------------------------------------

namespace {

template <typename T>
void copyArray(const char* name, const PointArray<T>& source, PointArray<T>& target, int16_t& count)
{
    TrapErrorsVoid(name, [&] {
        // A count other than 0 is taken as it stands: 3 copies just the first three points of a
        // longer source. The source's bound is checked before the target is touched, so an
        // overflow here leaves both target and count unchanged.
        if (count == 0) {
            const int32_t upper = source.ubound();
            if (upper > std::numeric_limits<int16_t>::max())
                RaiseRuntimeError(kErrOverflow);
            count = static_cast<int16_t>(upper);
        }
        target.redim(count);
        for (int32_t i = 1; i <= count; ++i)
            target(i) = source(i);
    });
}

}  // namespace

// A caller that reuses one count variable for several arrays must set it to 0 again before each
// call, or the first array's bound is applied to the next.
void sub_FormatCopySngArray(const PointArray<float>& source, PointArray<float>& target, int16_t& count)
{
    copyArray("sub_FormatCopySngArray", source, target, count);
}

void sub_FormatCopyDblArray(const PointArray<double>& source, PointArray<double>& target, int16_t& count)
{
    copyArray("sub_FormatCopyDblArray", source, target, count);
}

void sub_FormatCopyIntArray(const PointArray<int16_t>& source, PointArray<int16_t>& target, int16_t& count)
{
    copyArray("sub_FormatCopyIntArray", source, target, count);
}

void sub_FormatCopyLngArray(const PointArray<int32_t>& source, PointArray<int32_t>& target, int16_t& count)
{
    copyArray("sub_FormatCopyLngArray", source, target, count);
}

}  // namespace tormelle
