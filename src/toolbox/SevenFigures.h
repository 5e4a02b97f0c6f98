#pragma once
// The seven significant figures of a single's text, worked out from the value.

#include <cstdint>

namespace tormelle {

inline constexpr double kSevenFiguresPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11};
// Lower bounds of the decades 10^-5 .. 10^6 (those below 1 are rounded doubles: the decade found is
// checked against the scaled value).
inline constexpr double kSevenFiguresDecades[] = {1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};

/// The seven figures of the text of `magnitude` (> 0, a single's value) as a whole number, rounded
/// with halves to even as the text's figures are, and how many of them stand after the decimal mark.
/// The search for the decade starts at `firstDecade` (a caller that knows the value is small starts
/// lower). A single times a power of ten up to 10^11 is exact in a double, so the scaled value and its
/// rounding are exact too. False where the text takes an exponent.
inline bool SevenFigures(double magnitude, int firstDecade, double& significant, int& textDecimals)
{
    constexpr double kTwoTo52 = 4503599627370496.0;
    if (!(magnitude >= 1e-5 && magnitude < 1e7))
        return false;
    // The decimal exponent x with 10^6 <= magnitude * 10^(6 - x) < 10^7.
    int x = firstDecade;
    while (x > -5 && magnitude < kSevenFiguresDecades[x + 5])
        --x;
    double scaled = magnitude * kSevenFiguresPowersOfTen[6 - x];
    if (scaled < 1e6) {
        if (6 - x + 1 > 11)
            return false;
        --x;
        scaled = magnitude * kSevenFiguresPowersOfTen[6 - x];
    } else if (scaled >= 1e7) {
        ++x;
        scaled = magnitude * kSevenFiguresPowersOfTen[6 - x];
    }
    significant = (scaled + kTwoTo52) - kTwoTo52;  // the sum rounds to even
    if (significant >= 1e7) {
        ++x;
        significant = 1e6;
    }
    if (x < -4 || x > 6)
        return false;  // exponent form
    textDecimals = 6 - x;
    return true;
}

}  // namespace tormelle
