/*
 * Holds the per-station settings cache and sizes its three parts: clinch thickness, windows, and
 * envelope with trend. Each part has its own function and leaves the other two untouched, so a
 * part must be sized before its stations are accessed.
 */
#include "records/MeasStationSettings.h"

namespace tormelle {

MeasStationSettings& measStationSettings()
{
    static MeasStationSettings settings;
    return settings;
}

void RedimMeasStationSettings(int count)
{
    MeasStationSettings& s = measStationSettings();
    // Bounds are inclusive and start at 0: a count of 8 gives stations 0 to 7.
    s.FRBD.redim(0, count - 1);
    s.RBFU.redim(0, count - 1);
    s.BPFU.redim(0, count - 1);
    s.RBBE.redim(0, count - 1);
    s.BPBE.redim(0, count - 1);
    s.VAAE.redim(0, count - 1);
    s.BPYS.redim(0, count - 1);
    s.VAAC.redim(0, count - 1);
    s.VAAA.redim(0, count - 1);
    s.RBGR1.redim(0, count - 1);
    s.RBGR2.redim(0, count - 1);
    s.RBGR3.redim(0, count - 1);
    s.RBGR4.redim(0, count - 1);
    s.BPGR1.redim(0, count - 1);
    s.BPGR2.redim(0, count - 1);
    s.BPGR3.redim(0, count - 1);
    s.BPGR4.redim(0, count - 1);
}

void RedimMeasStationWindowSettings(int count)
{
    measStationSettings().Windows.redim(0, count - 1);
}

namespace {

// Sizes the outer array first, since the inner tables must exist before they get their own bounds.
// Stations count from 0 but points from 1, so the first point of station 0 is tables(0)(1).
template <typename T>
void redimTables(PointArray<PointArray<T>>& tables, int count)
{
    tables.redim(0, count - 1);
    for (int i = 0; i < count; ++i)
        tables(i).redim(1, kCachedEnvelopePoints);
}

}  // namespace

void RedimMeasStationEnvelopeSettings(int count)
{
    MeasStationSettings& s = measStationSettings();
    const int32_t last = count - 1;
    s.HKRV.redim(0, last);
    s.HSTA.redim(0, last);
    s.TREN.redim(0, last);
    s.CLIN.redim(0, last);
    s.RANZ.redim(0, last);
    s.HDEY.redim(0, last);
    s.HXGR1.redim(0, last);
    s.HXGR2.redim(0, last);
    s.TDEY.redim(0, last);
    s.TGEW.redim(0, last);
    s.strEnvelopeResult.redim(0, last);
    s.lngLastTrendPiece.redim(0, last);
    // One loop per element type, because a braced list needs pointers of a single type. With
    // lngKYSU, each station holds 15 tables of 4000 points: 7 × 16000 + 7 × 8000 + 16000 = 184000
    // bytes of elements.
    for (auto* t : {&s.sngKXWE, &s.sngKYWE, &s.sngKYTR, &s.sngKYMI, &s.sngKYMA, &s.sngBandLow, &s.sngBandHigh})
        redimTables(*t, count);
    for (auto* t : {&s.intKXWE, &s.intKYWE, &s.intKYTR, &s.intKYMI, &s.intKYMA, &s.intBandLow, &s.intBandHigh})
        redimTables(*t, count);
    redimTables(s.lngKYSU, count);
}

void resetMeasStationSettings() { measStationSettings() = MeasStationSettings{}; }

}  // namespace tormelle
