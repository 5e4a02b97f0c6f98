#pragma once
// A station's envelope and trend evaluation in measurement mode: the settings read once per program
// (kept per station by the settings cache), the results read for every cycle, the trend tracking of
// the PC kept in step with the instrument's, and the check that compares both.

#include <QString>
#include <cstdint>

namespace tormelle {

/// Messages of the envelope and trend evaluation.
inline constexpr int32_t kMessageEnvelopeSettings = 120;   ///< text 8409
inline constexpr int32_t kMessageEnvelopeSave = 121;       ///< text 8410
inline constexpr int32_t kMessageEnvelopeRestore = 122;    ///< text 8411
inline constexpr int32_t kMessageEnvelopeResults = 124;    ///< text 8413
inline constexpr int32_t kMessageTrendCurve = 125;         ///< text 8414
inline constexpr int32_t kMessageTrendSums = 126;          ///< text 8415
inline constexpr int32_t kMessageTrendResync = 127;        ///< text 8416
inline constexpr int32_t kMessageTrendCurveDiffers = 140;  ///< text 8419
inline constexpr int32_t kMessageTrendSumsDiffer = 141;    ///< text 8420

/// A piece counter text as a number; -1 when it is no whole number within 32 bits.
int32_t MeasPieceCounterValue(const QString& text);

/// Reads the station's envelope and trend settings into the working copy ("HKRV?", "CLIN?",
/// "HSTA?", "TREN?"; with readCurves -1 also "RANZ?", delta, range, trend delta and weight and the
/// tables) and marks what it read in the station's data bits. 1 when everything asked for was read
/// (also when nothing was: firmware before 200304), else the status of the first failed query; -1
/// for an answer that is no number or a point count outside 0 to 4000.
int16_t fkt_MeasReadEnvelopeSettings(int16_t slot, int16_t station, int16_t readCurves);

/// Reads the cycle's envelope and trend results, tracks the trend (tracking not 0) and computes the
/// display bands. 1, or the status of the first failed query (-1 for an answer that is no number).
int16_t fkt_MeasReadEnvelopeResults(int16_t slot, int16_t station, int16_t tracking);

/// What follows a cycle's envelope results, read into the cycle data with the station's program and
/// envelope as the working copies: the trend follows the cycle's whole curve (`tracking`: the tables
/// are not the instrument's own of this cycle) where it is on, and the envelope band and, for a whole
/// curve with trend on, the trend band are computed (the station's data bits then mark the trend valid).
void MeasTrackEnvelope(int16_t slot, int16_t station, bool tracking);

/// After the envelope results: when cycles went by unseen, the instrument's tracked trend curve and
/// sums are read again ("KYWE?", "KYSU?", message 127); failures OR their bit (0x1000, 0x4000) into
/// errorCode and give messages 125/126. Then the results are saved in the station's cache entry.
void subMeasResyncTrend(int16_t slot, int16_t station, bool levelThree, int32_t& errorCode);

/// Compares the PC's trend curve and sums with the instrument's (firmware 200403 to 200404, or
/// [MEASURE] ReadTrendCurves 1), takes the instrument's values over and reports differences outside
/// that firmware window (messages 140, 141). 0 when a difference was reported, else -1.
int16_t fkt_MeasCheckTrendTracking(int16_t slot, int16_t station);

}  // namespace tormelle
