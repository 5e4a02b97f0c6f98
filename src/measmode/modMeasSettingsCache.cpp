/*
 * Moves evaluation settings between the one working copy and per-station cache entries, always by
 * value, so an entry stays as saved while the working copy serves another station. The entries
 * must be sized by the three redim functions before a save or restore touches them. Windows,
 * clinch thickness and envelope travel separately, each with its own save and restore pair whose
 * field lists mirror each other. Envelope tables go through two templates that pad on saving and
 * trim on restoring, so the stored point count RANZ decides how much of an entry is meaningful.
 * Saving envelope results relies on RANZ and TREN from an earlier save of the envelope settings.
 */
#include "measmode/modMeasSettingsCache.h"

#include "evaluation/modHkBandUtil.h"
#include "link/modLinkResults.h"
#include "link/modSerialCommand.h"
#include "measmode/modMeasEvalSettings.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/MeasStationSettings.h"
#include "records/MeasStationState.h"
#include "records/ProgramModel.h"
#include "toolbox/modErrorTrap.h"

#include <algorithm>
#include <cstring>

namespace tormelle {

namespace {

/// Points 1..kCachedEnvelopePoints of the entry's table from the working table; past `count` the
/// value of point `count` repeats.
template <typename T>
void saveTable(PointArray<T>& entry, const PointArray<T>& working, int32_t count)
{
    // Every fetched cycle saves a dozen such tables: where both cover the points, one copy and one
    // fill; otherwise point by point, which raises at the first point outside as before.
    const auto covers = [](const PointArray<T>& a, int32_t last) {
        // A lower bound below 1 is accepted because point 1 is addressed by its index, not as the
        // first element. The bounds are asked only of an allocated table.
        return a.isAllocated() && a.lbound() <= 1 && a.ubound() >= last;
    };
    // The entry must hold every cached point since all are written, but the working table only
    // those that are read. A count below 1 has no last point to repeat, so it takes the loop
    // below.
    if (count >= 1 && covers(entry, kCachedEnvelopePoints) && covers(working, std::min(count, kCachedEnvelopePoints))) {
        const int32_t last = std::min(count, kCachedEnvelopePoints);
        T* to = &entry(1);
        const T* from = &working(1);
        std::copy(from, from + last, to);
        // The repeated last point: one element, then copies of what is filled already, each twice
        // as long (a plain fill of the few thousand points is not vectorised).
        T* const tail = to + last;
        const int32_t rest = kCachedEnvelopePoints - last;
        if (rest > 0) {
            tail[0] = from[last - 1];
            // The filled stretch doubles until the rest is covered: with 10 points to fill it
            // grows 1, 2, 4, 8, 10, the last step being cut to 2. Since more never exceeds filled,
            // source and target cannot overlap, which memcpy requires; it also needs T to be
            // trivially copyable.
            for (int32_t filled = 1; filled < rest;) {
                const int32_t more = std::min(filled, rest - filled);
                std::memcpy(tail + filled, tail, static_cast<size_t>(more) * sizeof(T));
                filled += more;
            }
        }
        return;
    }
    // When this loop raises, the points before the failing one are already overwritten in the
    // entry.
    for (int32_t i = 1; i <= kCachedEnvelopePoints; ++i)
        entry(i) = working(std::min(i, count));
}

/// The working table made [1..count] from points 1..count of the entry.
template <typename T>
void restoreTable(PointArray<T>& working, const PointArray<T>& entry, int32_t count)
{
    // Where the entry holds the points, one copy into the table's own memory (every point is
    // written); otherwise a fresh table filled point by point, which raises at the first point
    // outside as before.
    if (count >= 1 && entry.isAllocated() && entry.lbound() <= 1 && entry.ubound() >= count) {
        // The resize comes before the address of working(1) is taken, as it may move the table's
        // memory.
        working.redimForOverwrite(count);
        // The end is reached by pointer arithmetic: entry(count + 1) would lie outside the table
        // when count equals its upper bound.
        std::copy(&entry(1), &entry(1) + count, &working(1));
        return;
    }
    working.redim(1, count);
    for (int32_t i = 1; i <= count; ++i)
        working(i) = entry(i);
}

// The order of arguments fixes which working table belongs to which entry table, and the restore
// must use the same pairs: sngHkRefMin and sngHkRefMax, for example, live in the entry as
// sngBandLow and sngBandHigh. Without withSums the entry's sum table keeps its former contents.
void saveTables(int16_t station, int32_t count, bool withSums)
{
    MeasStationSettings& c = measStationSettings();
    const EnvelopeEditState& e = envelopeEditState();
    saveTable(c.sngKXWE(station), e.sngHkRefX, count);
    saveTable(c.sngKYWE(station), e.sngHkRefY, count);
    saveTable(c.sngKYTR(station), e.sngHkTrendY, count);
    saveTable(c.sngKYMI(station), e.sngHkTolLow, count);
    saveTable(c.sngKYMA(station), e.sngHkTolHigh, count);
    saveTable(c.sngBandLow(station), e.sngHkRefMin, count);
    saveTable(c.sngBandHigh(station), e.sngHkRefMax, count);
    saveTable(c.intKXWE(station), e.intHkRefX, count);
    saveTable(c.intKYWE(station), e.intHkRefY, count);
    saveTable(c.intKYTR(station), e.intHkTrendY, count);
    saveTable(c.intKYMI(station), e.intHkTolLow, count);
    saveTable(c.intKYMA(station), e.intHkTolHigh, count);
    saveTable(c.intBandLow(station), e.intHkRefMin, count);
    saveTable(c.intBandHigh(station), e.intHkRefMax, count);
    if (withSums)
        saveTable(c.lngKYSU(station), e.lngHkYSum, count);
}

/// The settings of one window between the working copy and a cache entry (the same names in both).
template <typename From, typename To>
void copyWindowSettings(const From& from, To& to)
{
    // The direction comes from the argument order alone, so a setting added here is both saved and
    // restored.
    to.FTYP = from.FTYP;
    to.FGRZ1 = from.FGRZ1;
    to.FGRZ2 = from.FGRZ2;
    to.FGRZ3 = from.FGRZ3;
    to.FGRZ4 = from.FGRZ4;
    to.FTRE1 = from.FTRE1;
    to.FTRE2 = from.FTRE2;
    to.FEIN = from.FEIN;
    to.FAUS = from.FAUS;
}

}  // namespace

// The parameter is a highest index while the resize takes a count. The addition is done in int, so
// 255 gives 256 instead of wrapping to 0.
void subMeasRedimWindowSettings(uint8_t lastIndex) { RedimMeasStationWindowSettings(lastIndex + 1); }

void subMeasRedimEnvelopeSettings(uint8_t lastIndex) { RedimMeasStationEnvelopeSettings(lastIndex + 1); }

void subMeasRedimRbdSettings(uint8_t lastIndex) { RedimMeasStationSettings(lastIndex + 1); }

void subMeasSaveWindowSettings(int16_t station)
{
    const ProgramModel& model = programModel();
    const MeasCycleData& cycle = measCycleData();
    auto& entry = measStationSettings().Windows(station);
    // The entry's size sets the number of windows; the model's and the cycle's window arrays must
    // hold at least as many.
    for (size_t w = 0; w < entry.size(); ++w) {
        copyWindowSettings(model.Windows[w], entry[w]);
        entry[w].strWindowResult = cycle.strWindowResult[w];
    }
}

void subMeasRestoreWindowSettings(int16_t station)
{
    ProgramModel& model = programModel();
    MeasCycleData& cycle = measCycleData();
    const auto& entry = measStationSettings().Windows(station);
    for (size_t w = 0; w < entry.size(); ++w) {
        copyWindowSettings(entry[w], model.Windows[w]);
        cycle.strWindowResult[w] = entry[w].strWindowResult;
    }
}

// An index error on the way leaves the entry partly updated, since the values are assigned one by
// one. The result 1 carries no status.
int16_t fkt_MeasSaveRbdSettings(int16_t station)
{
    MeasStationSettings& c = measStationSettings();
    const ProgramModel& m = programModel();
    c.FRBD(station) = m.FRBD;
    c.RBFU(station) = m.RBFU;
    c.BPFU(station) = m.BPFU;
    c.RBBE(station) = m.RBBE;
    c.BPBE(station) = m.BPBE;
    c.VAAE(station) = m.VAAE;
    c.BPYS(station) = m.BPYS;
    c.VAAC(station) = m.VAAC;
    c.VAAA(station) = m.VAAA;
    c.RBGR1(station) = m.RBGR1;
    c.RBGR2(station) = m.RBGR2;
    c.RBGR3(station) = m.RBGR3;
    c.RBGR4(station) = m.RBGR4;
    c.BPGR1(station) = m.BPGR1;
    c.BPGR2(station) = m.BPGR2;
    c.BPGR3(station) = m.BPGR3;
    c.BPGR4(station) = m.BPGR4;
    return 1;
}

// Mirrors the save field by field; a value added to one of the two must be added to the other, or
// the working copy keeps the previous station's value.
int16_t fkt_MeasRestoreRbdSettings(int16_t station)
{
    const MeasStationSettings& c = measStationSettings();
    ProgramModel& m = programModel();
    m.FRBD = c.FRBD(station);
    m.RBFU = c.RBFU(station);
    m.BPFU = c.BPFU(station);
    m.RBBE = c.RBBE(station);
    m.BPBE = c.BPBE(station);
    m.VAAE = c.VAAE(station);
    m.BPYS = c.BPYS(station);
    m.VAAC = c.VAAC(station);
    m.VAAA = c.VAAA(station);
    m.RBGR1 = c.RBGR1(station);
    m.RBGR2 = c.RBGR2(station);
    m.RBGR3 = c.RBGR3(station);
    m.RBGR4 = c.RBGR4(station);
    m.BPGR1 = c.BPGR1(station);
    m.BPGR2 = c.BPGR2(station);
    m.BPGR3 = c.BPGR3(station);
    m.BPGR4 = c.BPGR4(station);
    return 1;
}

// Any non-zero flag counts as set, whatever its value: flags 1 and 3 set give 1 + 4 = 5. The
// highest sum is 7.
uint8_t MeasTrendLimitFlags()
{
    const MeasCycleData& cycle = measCycleData();
    return static_cast<uint8_t>((cycle.bytTrendFlag1 != 0 ? 1 : 0) + (cycle.bytTrendFlag2 != 0 ? 2 : 0)
                                + (cycle.bytTrendFlag3 != 0 ? 4 : 0));
}

int16_t fkt_MeasSaveEnvelopeSettings(int16_t station)
{
    MeasStationSettings& c = measStationSettings();
    const ProgramModel& m = programModel();
    EnvelopeEditState& e = envelopeEditState();
    c.HKRV(station) = m.HKRV;
    c.HSTA(station) = m.HSTA;
    c.TREN(station) = m.TREN;
    c.CLIN(station) = m.CLIN;
    c.RANZ(station) = e.intHkPointCount;
    c.HDEY(station) = e.sngHkDeltaY;
    c.HXGR1(station) = e.sngHkXMin;
    c.HXGR2(station) = e.sngHkXMax;
    c.TDEY(station) = m.TDEY;
    c.TGEW(station) = m.TGEW;
    // Only this save moves the last trend piece; saving the results leaves it alone.
    c.lngLastTrendPiece(station) = MeasPieceCounterValue(measCycleData().strPieceCounter);
    measStationState().arrTrendLimit(station) = MeasTrendLimitFlags();

    const int16_t n = c.RANZ(station);
    // With two points or fewer the scalars above are already stored, but no band is computed and
    // the entry's tables stay as they were.
    if (n <= 2)
        return 1;
    // The band is computed in the working tables, so it has to precede saveTables, which copies
    // them. The float and the integer tables each need their own pass.
    fkt_HkCalcToleranceBand(n, e.sngHkTrendY, e.sngHkTolLow, e.sngHkTolHigh, e.sngHkRefMin, e.sngHkRefMax);
    fkt_HkCalcToleranceBandInt(n, e.intHkTrendY, e.intHkTolLow, e.intHkTolHigh, e.intHkRefMin, e.intHkRefMax);
    int16_t slot = measStationState().arrDevice(station);
    const bool sums = fkt_ToolsIsDeviceVersionValid(200401, slot) == kTrue && c.TREN(station) != 0;
    // Only the upper limit is needed here, as n is above 2 by now.
    saveTables(station, std::min<int32_t>(n, kCachedEnvelopePoints), sums);
    return 1;
}

void subMeasSaveEnvelopeResults(int16_t station)
{
    MeasStationSettings& c = measStationSettings();
    c.strEnvelopeResult(station) = measCycleData().strEnvelopeResult;
    // The count comes from the entry, not from the working copy, so it is the one stored with this
    // station's settings.
    const int16_t n = c.RANZ(station);
    if (n == 0)
        return;
    measStationState().arrTrendLimit(station) = MeasTrendLimitFlags();
    // Here n may still be 1 or negative, hence the lower limit of 1, which keeps a point to
    // repeat.
    saveTables(station, std::clamp<int32_t>(n, 1, kCachedEnvelopePoints), c.TREN(station) != 0);
}

int16_t fkt_MeasRestoreEnvelopeSettings(int16_t station)
{
    // The error is turned into -1 without a report, and what was restored before it stays in the
    // working copy. After -1 the working copy may therefore mix two stations.
    return TrapErrors<int16_t>(
        "fkt_MeasRestoreEnvelopeSettings", -1,
        [&]() -> int16_t {
            const MeasStationSettings& c = measStationSettings();
            ProgramModel& m = programModel();
            EnvelopeEditState& e = envelopeEditState();
            m.HKRV = c.HKRV(station);
            m.HSTA = c.HSTA(station);
            m.TREN = c.TREN(station);
            m.CLIN = c.CLIN(station);
            e.intHkPointCount = c.RANZ(station);
            e.sngHkDeltaY = c.HDEY(station);
            e.sngHkXMin = c.HXGR1(station);
            e.sngHkXMax = c.HXGR2(station);
            m.TDEY = c.TDEY(station);
            m.TGEW = c.TGEW(station);
            const int16_t n = c.RANZ(station);
            // The scalars are restored even for an entry without an envelope, so the working point
            // count becomes 0, while the working tables keep their earlier points.
            if (n == 0)
                return 0;
            // Limits the points read to what an entry's tables cache; the returned n is the stored
            // count without this limit.
            const int32_t count = std::clamp<int32_t>(n, 1, kCachedEnvelopePoints);
            restoreTable(e.sngHkRefX, c.sngKXWE(station), count);
            restoreTable(e.sngHkRefY, c.sngKYWE(station), count);
            restoreTable(e.sngHkTrendY, c.sngKYTR(station), count);
            restoreTable(e.sngHkTolLow, c.sngKYMI(station), count);
            restoreTable(e.sngHkTolHigh, c.sngKYMA(station), count);
            restoreTable(e.sngHkRefMin, c.sngBandLow(station), count);
            restoreTable(e.sngHkRefMax, c.sngBandHigh(station), count);
            restoreTable(e.intHkRefX, c.intKXWE(station), count);
            restoreTable(e.intHkRefY, c.intKYWE(station), count);
            restoreTable(e.intHkTrendY, c.intKYTR(station), count);
            restoreTable(e.intHkTolLow, c.intKYMI(station), count);
            restoreTable(e.intHkTolHigh, c.intKYMA(station), count);
            restoreTable(e.intHkRefMin, c.intBandLow(station), count);
            restoreTable(e.intHkRefMax, c.intBandHigh(station), count);
            // Copied whether or not trend is on, so it brings back whatever sums the entry last
            // received.
            restoreTable(e.lngHkYSum, c.lngKYSU(station), count);
            return n;
        },
        SilentTrap());
}

}  // namespace tormelle
