#pragma once
// The envelope band and the trend band: for each of k equal segments of the envelope's X range a
// lower and an upper Y limit, computed in raw 16-bit units from the reference tables of
// EnvelopeEditState and turned into scaled values only at the end; the staircase arrays that draw
// both bands; and the edited tolerances back in raw units.

#include <cstdint>

namespace tormelle {

/// Computes the envelope band around the tracked reference (intHkRefY). With useReferenceRange -1 the
/// X range runs from the second to the last but one reference point, otherwise from sngHkXMin to
/// sngHkXMax. intHkBandValid is -1 afterwards only when a band was computed; fewer than two points in
/// the range leave the old band and the flag 0. Run-time errors are reported and leave the flag 0.
void fkt_HkBerechneHuellkurve(int16_t& useReferenceRange);
/// Computes the trend band around the taught trend base (intHkTrendY) over sngHkXMin..sngHkXMax,
/// widened by the trend delta and the envelope delta Y. Failures as the envelope band.
void fkt_HkBerechneTrendKurve();
/// The staircase arrays of the envelope band: 2k + 2 points, each segment a horizontal step.
void fkt_HkCalcHkXYPlotArray();
/// The staircase arrays of the trend band.
void fkt_HkCalcTrendXYPlotArray();
/// intHkTolLow and intHkTolHigh become [1..n], the scaled tolerances divided by the Y factor and
/// rounded (halves to even). Result -1.
int16_t fkt_HkConvToleranceToInt(int16_t& n);

}  // namespace tormelle
