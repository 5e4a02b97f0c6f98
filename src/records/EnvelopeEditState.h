#pragma once
// The envelope and trend data of the measurement program worked on: the reference tables in raw and
// scaled form, the derived reference curves, the computed envelope and trend bands with the staircase
// arrays that draw them, and what is shown. One instance for the whole process; the program reader,
// measurement mode, the viewers and the envelope editor fill it in turn, so the last reader's data
// stands. EnvelopeBackup is the copy taken when the envelope editor opens, put back when it cancels.
//
// Integer fields are 16-bit, Long 32-bit, Byte 8-bit unsigned, Single 32-bit floating point. Truth
// flags hold -1 or 0. Point arrays run 1..intHkPointCount (n) unless noted. Raw values are instrument
// units relative to the channel offset; a scaled value is the raw value times the channel factor of
// MeasCycleData, and every raw table has a scaled twin of the same length.

#include "records/PointArray.h"

#include <cstdint>

namespace tormelle {

struct EnvelopeEditState {
    // Reference tables of the program (the instrument's table mnemonics in brackets).
    int16_t intHkPointCount = 0;        ///< n, number of reference points (RANZ)
    PointArray<int16_t> intHkRefX;      ///< X of each reference point, raw (KXWE)
    PointArray<float> sngHkRefX;        ///< X of each reference point, scaled
    PointArray<int16_t> intHkRefY;      ///< tracked reference Y, raw: the envelope band follows it (KYWE)
    PointArray<float> sngHkRefY;        ///< tracked reference Y, scaled
    PointArray<int16_t> intHkTrendY;    ///< trend base Y as taught, raw (KYTR)
    PointArray<float> sngHkTrendY;      ///< trend base Y, scaled
    PointArray<int16_t> intHkTolLow;    ///< lower tolerance of each point, raw distance below (KYMI)
    PointArray<float> sngHkTolLow;      ///< lower tolerance, scaled
    PointArray<int16_t> intHkTolHigh;   ///< upper tolerance of each point, raw (KYMA)
    PointArray<float> sngHkTolHigh;     ///< upper tolerance, scaled
    PointArray<int32_t> lngHkYSum;      ///< Y sums of trend tracking (KYSU)
    PointArray<double> dblHkYSum;       ///< Y sums, scaled
    int16_t intHkSumsValid = 0;         ///< -1 when the program read held Y sums
    float sngHkDeltaY = 0.0F;           ///< envelope delta Y, scaled: widens the band on both sides (HDEY)
    float sngHkXMin = 0.0F;             ///< X range of the envelope band, scaled (HXGR value 1)
    float sngHkXMax = 0.0F;             ///< (HXGR value 2)
    float sngHkRefXFirst = 0.0F;        ///< X of the second reference point, scaled (HXGR value 3)
    float sngHkRefXLast = 0.0F;         ///< X of the last but one reference point, scaled (HXGR value 4)

    // Derived reference data.
    PointArray<int16_t> intHkRefMin;    ///< lower reference curve, raw: trend base less lower tolerance
    PointArray<float> sngHkRefMin;      ///< lower reference curve, scaled
    PointArray<int16_t> intHkRefMax;    ///< upper reference curve, raw: trend base plus upper tolerance
    PointArray<float> sngHkRefMax;      ///< upper reference curve, scaled
    float sngHkRefBandMin = 0.0F;       ///< smallest value of sngHkRefMin (graph scaling)
    float sngHkRefBandMax = 0.0F;       ///< largest value of sngHkRefMax (graph scaling)
    int16_t intHkRefCurveCount = 0;     ///< taught curves merged into the reference so far
    int16_t intHkRefValid = 0;          ///< -1 when reference data exist
    int16_t intHkRefFromCurves = 0;     ///< -1: raw tables built here from taught curves (integer part of
                                        ///< the Y offset only); 0: from an instrument or a file
    PointArray<int16_t> intHkPrevX;     ///< copy of intHkRefX after the last reference update
    PointArray<int32_t> lngHkPrevYSum;  ///< copy of lngHkYSum after the last reference update
    PointArray<int16_t> intHkPrevMin;   ///< copy of intHkRefMin after the last reference update
    PointArray<int16_t> intHkPrevMax;   ///< copy of intHkRefMax after the last reference update
    float sngHkXMinLimit = 0.0F;        ///< lowest X min the envelope editor accepts
    float sngHkXMaxLimit = 0.0F;        ///< highest X max the envelope editor accepts

    // Envelope band.
    int16_t intHkSegmentCount = 0;      ///< k, number of band segments, 1..2000
    int16_t intHkSegWidthRaw = 0;       ///< segment width in raw X units
    float sngHkSegmentWidth = 0.0F;     ///< segment width, scaled: (sngHkXMax - sngHkXMin) / k
    PointArray<float> sngHkBandLow;     ///< lower band value of each segment, scaled [1..k]
    PointArray<float> sngHkBandHigh;    ///< upper band value of each segment, scaled [1..k]
    float sngHkBandMin = 0.0F;          ///< smallest lower value of the band
    float sngHkBandMax = 0.0F;          ///< largest upper value of the band
    PointArray<float> sngHkPlotX;       ///< staircase X [1..2k + 2]
    PointArray<float> sngHkPlotLow;     ///< staircase of the lower band curve [1..2k + 2]
    PointArray<float> sngHkPlotHigh;    ///< staircase of the upper band curve [1..2k + 2]
    int16_t intHkBandValid = 0;         ///< -1 when the last computation produced a band
    int16_t intHkBandShown = 0;         ///< -1 while the band is drawn on a graph

    // Trend band: the same layout, computed on the trend base.
    int16_t intHkTrendPointCount = 0;        ///< the point count the trend band used
    int16_t intHkTrendSegmentCount = 0;      ///< kt, 1..2000
    int16_t intHkTrendSegWidthRaw = 0;       ///< segment width in raw X units
    float sngHkTrendSegmentWidth = 0.0F;     ///< segment width, scaled
    PointArray<float> sngHkTrendBandLow;     ///< [1..kt]
    PointArray<float> sngHkTrendBandHigh;    ///< [1..kt]
    float sngHkTrendBandMin = 0.0F;          ///< smallest lower value of the trend band
    float sngHkTrendBandMax = 0.0F;          ///< largest upper value of the trend band
    PointArray<float> sngHkTrendPlotX;       ///< [1..2kt + 2]
    PointArray<float> sngHkTrendPlotLow;     ///< [1..2kt + 2]
    PointArray<float> sngHkTrendPlotHigh;    ///< [1..2kt + 2]
    int16_t intHkTrendBandValid = 0;         ///< -1 when the last computation produced a trend band
    int16_t intHkTrendBandShown = 0;         ///< -1 while the trend band is drawn

    // Display and editor state.
    int16_t intHkRefShown = 0;          ///< -1 while the reference curve is drawn
    int16_t intHkRefMinMaxShown = 0;    ///< -1 while the lower and upper reference curves are drawn
    uint8_t bytHkClinchReset = 0;       ///< 1 after the editor copied the trend base back into the tracked reference
    PointArray<float> sngHkMergeA;      ///< Y of the curve drawn by hand in the editor
    PointArray<float> sngHkMergeB;      ///< X of the curve drawn by hand in the editor
};

/// The editor's backup: one field for each field that the envelope editor's cancel puts back.
struct EnvelopeBackup {
    int16_t intHkRefCurveCount = 0;
    int16_t intHkPointCount = 0;
    float sngHkRefBandMin = 0.0F;
    float sngHkRefBandMax = 0.0F;
    int16_t intHkRefValid = 0;
    int16_t intHkRefShown = 0;
    int16_t intHkRefMinMaxShown = 0;
    int16_t intHkRefFromCurves = 0;
    int16_t intHkSegmentCount = 0;
    float sngHkSegmentWidth = 0.0F;
    float sngHkDeltaY = 0.0F;
    float sngHkBandMin = 0.0F;
    float sngHkBandMax = 0.0F;
    float sngHkXMin = 0.0F;
    float sngHkXMax = 0.0F;
    float sngHkRefXFirst = 0.0F;
    float sngHkRefXLast = 0.0F;
    int16_t intHkBandValid = 0;
    int16_t intHkBandShown = 0;
    int16_t intHkTrendPointCount = 0;
    int16_t intHkTrendSegmentCount = 0;
    float sngHkTrendSegmentWidth = 0.0F;
    float sngHkTrendBandMin = 0.0F;
    float sngHkTrendBandMax = 0.0F;
    int16_t intHkTrendBandValid = 0;
    int16_t intHkTrendBandShown = 0;

    PointArray<float> sngHkRefX;
    PointArray<float> sngHkRefY;
    PointArray<float> sngHkRefMin;
    PointArray<float> sngHkRefMax;
    PointArray<float> sngHkTolLow;
    PointArray<float> sngHkTolHigh;
    PointArray<float> sngHkTrendY;
    PointArray<int16_t> intHkRefX;
    PointArray<int16_t> intHkRefY;
    PointArray<int16_t> intHkTrendY;
    PointArray<int16_t> intHkTolLow;
    PointArray<int16_t> intHkTolHigh;
    PointArray<int32_t> lngHkYSum;
    PointArray<float> sngHkBandLow;
    PointArray<float> sngHkBandHigh;
    PointArray<float> sngHkPlotX;
    PointArray<float> sngHkPlotLow;
    PointArray<float> sngHkPlotHigh;
    PointArray<float> sngHkTrendBandLow;
    PointArray<float> sngHkTrendBandHigh;
    PointArray<float> sngHkTrendPlotX;
    PointArray<float> sngHkTrendPlotLow;
    PointArray<float> sngHkTrendPlotHigh;

    uint8_t bytHkClinchReset = 0;
    // Program switches of ProgramModel and editor change flags of EditorChanges.
    uint8_t HKRV = 0;
    uint8_t HSTA = 0;
    uint8_t TREN = 0;
    float TDEY = 0.0F;
    int16_t TGEW = 0;
    int16_t intEnvelopeChanged = 0;
    int16_t intTrendTrackingReset = 0;
};

/// The process-wide envelope state and its backup.
EnvelopeEditState& envelopeEditState();
EnvelopeBackup& envelopeBackup();
/// Back to the state at process start (every field zero, arrays unallocated); for tests.
void resetEnvelopeEditState();

}  // namespace tormelle
