#pragma once
// The fetch of a finished cycle: program, general data, then the data blocks the station's
// data-collection choices ask for, and the acknowledge that releases the instrument for its next
// cycle. Also the preparation of the station data bit set (cycledata/modMeasDataBits.h) and the
// resets around a fetch.

#include "cycledata/modMeasDataBits.h"

#include <QString>
#include <cstdint>

namespace tormelle {

struct DeviceSlot;

/// Messages of the fetch (texts 8402 to 8408, 8412, 8418; the envelope ones are in modMeasEvalSettings).
inline constexpr int32_t kMessageInterface = 113;
inline constexpr int32_t kMessageProgramNo = 114;
inline constexpr int32_t kMessageProgramName = 115;
inline constexpr int32_t kMessageGeneralData = 116;
inline constexpr int32_t kMessageCurveData = 117;
inline constexpr int32_t kMessageWindowResults = 119;
inline constexpr int32_t kMessageCurve = 123;
inline constexpr int32_t kMessageFetchError = 130;
/// The station restarted while its cycle was fetched: the cycle is written with what was read
/// before (text 8441).
inline constexpr int32_t kMessageFetchRestarted = 271;

/// Bits of the cycle's error code (lngErrorCode) for the blocks that could not be read.
enum MeasErrorBits : int32_t {
    kErrorWindowSettings = 0x10,
    kErrorWindowResults = 0x40,
    kErrorClinchSettings = 0x80,
    kErrorEnvelopeSettings = 0x100,
    kErrorClinchResults = 0x200,
    kErrorEnvelopeCurves = 0x400,
    kErrorTrendCurve = 0x1000,
    kErrorTrendSums = 0x4000,
    kErrorEnvelopeSave = 0x10000,
    kErrorEnvelopeRestore = 0x20000,
    kErrorCurve = 0x40000,
    kErrorClinchSave = 0x80000,
    kErrorEnvelopeResults = 0x100000,
};

/// A fetch given up because an answer failed on the wire (or the program number or name could not
/// be read) leaves the cycle at the instrument for the next poll, after the pause of a station that
/// did not answer. After this many in a row the next fetch of the station no longer gives up at any
/// step: it delivers what it could read, with the failed blocks' error bits (the cycle marked not
/// complete where the failed step has none), writes it and releases the instrument, so that an
/// instrument that keeps garbling one answer never holds its press for good. The message of a step
/// that failed is said once for the cycle.
inline constexpr int16_t kFetchGiveUpsInARow = 3;

/// What the station's data-collection choices ask of the cycle just read, by its result word.
struct MeasFetchChoices {
    bool settings = false;     ///< window, envelope and clinch settings (either choice 2 or 3)
    bool tables = false;       ///< envelope and trend curves (either choice 3)
    bool results = false;      ///< window, envelope and clinch results for this result word
    bool curve = false;        ///< the measured curve for this result word
    bool everything = false;   ///< choice 3 for this result word

    MeasFetchChoices(const DeviceSlot& device, const QString& result);
};
/// Whether a data-collection choice records the curve (1 or 3).
bool MeasRecordsCurve(uint8_t level);

/// Fetches the finished cycle of the station (called by the tick). -1 when the cycle counts as
/// delivered: its data actions ran (whether or not the instrument accepted the acknowledge; a cycle
/// whose acknowledge was refused is acknowledged again at the next poll without being delivered a
/// second time), or it was released without data (general data or curve attributes unreadable).
/// 0 when the fetch stopped before the acknowledge (the cycle stays at the instrument and the next
/// poll fetches it again) or the fetch only acknowledged again a cycle already delivered.
int16_t fkt_MeasReadStationResult(int16_t station);

/// Clears the per-cycle marks and ORs in the slot's two data-collection choices (0x1 … 0x8 for good,
/// 0x100 … 0x800 for not-good cycles; a choice outside 0 to 3 adds nothing).
void subMeasPrepareDataFlags(int16_t slot, int16_t station);
/// A station whose program changed: piece counter unknown (-1), data bit set empty.
void subMeasResetStation(int16_t station);
/// The station's clinch thickness statistics back to 0 (counts, sums, mean, standard deviation, Cpk,
/// extremes, classes 1 to 100 and their largest count), so that its next value is a first value again.
void subMeasResetClinchStatistics(int16_t station);
/// The cycle data and the program's working switches reset before a fetch.
void subMeasResetCycleData(int16_t station);

/// The station's cycle time set to now (its text and the moment).
void MeasStampCycleTime(int16_t station);
/// A station whose program number or name changed starts its evaluation anew: its scaling, clinch
/// statistics, piece counter and data bit set, and no release pending.
void MeasResetChangedProgram(int16_t station);
/// The station takes the cycle whose general data the shared cycle record holds: units, result,
/// piece counter and the labels of the part; the window shows the transfer of this station.
void MeasTakeCycle(int16_t slot, int16_t station, int32_t piece);
/// The cycle of the shared cycle record drawn into the station's graph of the measurement window.
void MeasShowFetchedCycle(int16_t station);

}  // namespace tormelle
