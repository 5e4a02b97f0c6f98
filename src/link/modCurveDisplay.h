#pragma once
// Display rounding of scaled curve values: the value is given the four-significant-figure text of the
// number formatter and read back, so a curve shows and stores what the user reads.

namespace tormelle {

/// The reader's rounding: rounded half a unit first, then cut to the band's decimals (or to four).
float DisplayRoundedReading(float value, bool fourDecimals);
/// The array conversions' rounding: cut to the band's decimals without rounding first.
float DisplayRoundedCut(float value);

}  // namespace tormelle
