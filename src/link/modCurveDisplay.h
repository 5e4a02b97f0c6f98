#pragma once
// Display rounding of scaled curve values: a value becomes what the number formatter's
// four-significant-figure text of it reads back as, so a curve holds what the user reads. A curve has
// thousands of points, so the usual values are worked out here with exact arithmetic; the rare ones
// whose text takes an exponent go through the formatter itself. Both give the same single (the tests
// hold the two to each other over every raw count and every magnitude).

#include "toolbox/SevenFigures.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace tormelle {

/// The readers' rounding: half a unit of the band added first, then cut to the band's decimals (or to
/// four decimals for a time axis).
inline float DisplayRoundedReading(float value, bool fourDecimals);
/// The array conversions' rounding: cut to the band's decimals without rounding first.
inline float DisplayRoundedCut(float value);
/// DisplayRoundedReading of each of `count` values, in place: a decoded curve's rounding pass. The
/// usual values take a path that rounds four at a time; every result is the one of the value alone.
void DisplayRoundReadings(float* values, int32_t count, bool fourDecimals);

/// The same two through the number formatter's text (the reference the fast forms are held to).
float DisplayRoundedReadingByText(float value, bool fourDecimals);
float DisplayRoundedCutByText(float value);

namespace curve_display_detail {

/// The formatter's text of an already rounded value, read back (values whose text has an exponent).
float roundedByText(float value, bool fourDecimals);

// The formatter's magnitude bands, compared as singles and always "less than".
inline constexpr float kBand3Decimals = 9.9999F;
inline constexpr float kBand2Decimals = 99.999F;
inline constexpr float kBand1Decimal = 999.99F;

/// Decimals of the band (3, 2, 1, or 0 for a whole number), without branches: curve values jump
/// between bands at random and a mispredicted branch costs more than the three comparisons.
inline int bandDecimals(float magnitude)
{
    return 3 - static_cast<int>(magnitude >= kBand3Decimals) - static_cast<int>(magnitude >= kBand2Decimals)
        - static_cast<int>(magnitude >= kBand1Decimal);
}

/// Upper limit of each band, by its decimals.
inline constexpr float kBandLimits[] = {std::numeric_limits<float>::infinity(), kBand1Decimal, kBand2Decimals,
                                        kBand3Decimals};

/// Half a unit of the last decimal of each band, by its decimals (a whole number gets nothing).
inline constexpr double kHalfUnits[] = {0.0, 0.05, 0.005, 0.0005};

inline constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11};
// Lower bounds of the decades 10^-5 .. 10^6 (those below 1 are rounded doubles).
inline constexpr double kDecades[] = {1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
inline constexpr double kTwoTo52 = 4503599627370496.0;
/// Lower bound of the upper decade of each band, by the band's decimals (1: 100, 2: 10, 3: 1).
inline constexpr double kUpperDecade[] = {0.0, 100.0, 10.0, 1.0};
inline constexpr int64_t kWholePowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000,
                                                 1000000000, 10000000000, 100000000000};

/// The value of the 7-significant-figure text of |value| cut to `decimals` decimals, or false when
/// that text takes an exponent.
inline bool cutSignificantText(float value, int decimals, int firstDecade, double& result)
{
    const double magnitude = std::fabs(static_cast<double>(value));
    if (magnitude == 0.0) {
        result = 0.0;
        return true;
    }
    double significant = 0;
    int textDecimals = 0;
    if (!SevenFigures(magnitude, firstDecade, significant, textDecimals))
        return false;
    if (decimals < textDecimals) {
        // Dropping the surplus figures is a whole-number division; three figures is the usual case
        // (a value in the upper decade of its band), which the compiler turns into a multiplication.
        const auto figures = static_cast<int64_t>(significant);
        const int dropped = textDecimals - decimals;
        const int64_t kept = dropped == 3 ? figures / 1000 : figures / kWholePowersOfTen[dropped];
        result = static_cast<double>(kept) / kPowersOfTen[decimals];
    } else {
        result = significant / kPowersOfTen[textDecimals];
    }
    return true;
}

inline float displayRounded(float value, bool roundFirst, bool fourDecimals)
{
    if (!std::isfinite(value))
        return roundFirst ? DisplayRoundedReadingByText(value, fourDecimals) : DisplayRoundedCutByText(value);
    // Work on the magnitude and give the sign back at the end (rounding is symmetric), so no branch
    // depends on the sign, which alternates unpredictably along a curve. -0 counts as 0, as its text "0".
    const float signSource = value + 0.0F;
    float magnitudeF = std::fabs(value);
    int decimals = bandDecimals(magnitudeF);
    if (roundFirst) {
        // Half a unit away from zero; the sum can only reach the next band up.
        magnitudeF = static_cast<float>(static_cast<double>(magnitudeF) + kHalfUnits[decimals]);
        decimals -= static_cast<int>(magnitudeF >= kBandLimits[decimals]);
    }
    if (fourDecimals)
        decimals = 4;
    const double magnitude = magnitudeF;
    double cut = 0.0;
    if (decimals == 0) {
        // The whole-number band rounds the value its seven-figure text reads, halves away from zero:
        // the single 1670.49988 reads "1670.5" and becomes 1671. From 10^7 on the text takes an
        // exponent: the formatter itself.
        if (!(magnitude < 1e7))
            return roundedByText(std::copysign(magnitudeF, signSource), fourDecimals);
        // 999.99 <= magnitude < 10^7: decimal exponent x from 2 to 6, 6 - x decimals in the text. The
        // scaled value is exact in a double, and the sum with 2^52 rounds it to the seven figures with
        // halves to even, as the text does.
        int x = 6;
        while (x > 2 && magnitude < kDecades[x + 5])
            --x;
        const int k = 6 - x;
        const auto figures = static_cast<int64_t>((magnitude * kPowersOfTen[k] + kTwoTo52) - kTwoTo52);
        cut = static_cast<double>((figures * 2 + kWholePowersOfTen[k]) / (2 * kWholePowersOfTen[k]));
    } else if (decimals < 4 && magnitude >= kUpperDecade[decimals]) {
        // The usual case: a value in the upper decade of its band has 3 + decimals decimals in its
        // seven-figure text, three of which are cut. With t its scaled (exact) value, the figures kept
        // are those of the rounded text divided by 1000, and floor(t + 0.5) / 1000 gives the same whole
        // number also where the text rounds a half to even or up to the next power of ten.
        const double t = magnitude * kPowersOfTen[3 + decimals];
        const int64_t kept = static_cast<int64_t>(t + 0.5) / 1000;
        cut = static_cast<double>(kept) / kPowersOfTen[decimals];
    } else {
        // The band bounds the decade: below 9.9999 at most 10^0, below 99.999 at most 10^1, and so on.
        const int firstDecade = fourDecimals ? 6 : 3 - decimals;
        if (!cutSignificantText(magnitudeF, decimals, firstDecade, cut)) {
            const float rounded = std::copysign(magnitudeF, signSource);
            return roundedByText(rounded, fourDecimals);
        }
    }
    return std::copysign(static_cast<float>(cut), signSource);
}

}  // namespace curve_display_detail

inline float DisplayRoundedReading(float value, bool fourDecimals)
{
    return curve_display_detail::displayRounded(value, true, fourDecimals);
}

inline float DisplayRoundedCut(float value) { return curve_display_detail::displayRounded(value, false, false); }

}  // namespace tormelle
