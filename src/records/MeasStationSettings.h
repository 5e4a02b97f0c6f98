#pragma once
// Each station's own copy of its program's evaluation settings in measurement mode, one element per
// station (index = station number - 1): many stations take turns, each with its own program, and the
// working copy in ProgramModel is saved into and restored from the station's entry. Each item bears
// the name of its working copy in ProgramModel.

#include "records/PointArray.h"
#include "records/ProgramModel.h"

#include <QString>
#include <array>
#include <cstdint>

namespace tormelle {

/// Points of each cached envelope and trend table; points beyond the station's RANZ repeat point RANZ.
inline constexpr int32_t kCachedEnvelopePoints = 4000;

/// One evaluation window of a station's program and its result of the station's last cycle.
struct CachedWindowSettings {
    QString FTYP;        ///< window type ("NV", "AUS", "ONLINE", "DURCH" …)
    float FGRZ1 = 0.0F;  ///< limits: X low, X high, Y low, Y high
    float FGRZ2 = 0.0F;
    float FGRZ3 = 0.0F;
    float FGRZ4 = 0.0F;
    float FTRE1 = 0.0F;  ///< Y limits as moved by the trend
    float FTRE2 = 0.0F;
    QString FEIN;        ///< entry side
    QString FAUS;        ///< exit side
    QString strWindowResult = QStringLiteral("NV");  ///< result word of the station's last cycle
};

struct MeasStationSettings {
    // Window part: windows 1 to 3 at index 0 to 2.
    PointArray<std::array<CachedWindowSettings, kMeasWindowCount>> Windows;

    // Envelope and trend part.
    PointArray<uint8_t> HKRV;
    PointArray<uint8_t> HSTA;
    PointArray<uint8_t> TREN;
    PointArray<uint8_t> CLIN;
    PointArray<int16_t> RANZ;          ///< envelope point count of the station
    PointArray<float> HDEY;
    PointArray<float> HXGR1;           ///< the envelope's X limits (values 3 and 4 are not kept)
    PointArray<float> HXGR2;
    PointArray<float> TDEY;
    PointArray<int16_t> TGEW;
    PointArray<QString> strEnvelopeResult;  ///< envelope result of the station's last cycle
    PointArray<int32_t> lngLastTrendPiece;  ///< piece counter after which the trend tables were last brought up to date
    // Tables, station × point 1..kCachedEnvelopePoints.
    PointArray<PointArray<float>> sngKXWE;
    PointArray<PointArray<float>> sngKYWE;
    PointArray<PointArray<float>> sngKYTR;
    PointArray<PointArray<float>> sngKYMI;
    PointArray<PointArray<float>> sngKYMA;
    PointArray<PointArray<float>> sngBandLow;   ///< KYTR - KYMI
    PointArray<PointArray<float>> sngBandHigh;  ///< KYTR + KYMA
    PointArray<PointArray<int16_t>> intKXWE;
    PointArray<PointArray<int16_t>> intKYWE;
    PointArray<PointArray<int16_t>> intKYTR;
    PointArray<PointArray<int16_t>> intKYMI;
    PointArray<PointArray<int16_t>> intKYMA;
    PointArray<PointArray<int16_t>> intBandLow;
    PointArray<PointArray<int16_t>> intBandHigh;
    PointArray<PointArray<int32_t>> lngKYSU;

    // Clinch thickness part.
    PointArray<uint8_t> FRBD;  ///< the program has the clinch thickness evaluations (1)
    PointArray<uint8_t> RBFU;  ///< RBD function on (1)
    PointArray<uint8_t> BPFU;  ///< BPD function on (1)
    PointArray<uint8_t> RBBE;  ///< RBD evaluation on (1)
    PointArray<uint8_t> BPBE;  ///< BPD evaluation on (1)
    PointArray<float> VAAE;    ///< RBD Y threshold
    PointArray<float> BPYS;    ///< BPD measuring threshold
    PointArray<float> VAAC;    ///< RBD X reference value
    PointArray<float> VAAA;    ///< BPD X reference value
    PointArray<float> RBGR1;   ///< RBD lower limit
    PointArray<float> RBGR2;   ///< RBD lower warning limit
    PointArray<float> RBGR3;   ///< RBD upper warning limit
    PointArray<float> RBGR4;   ///< RBD upper limit
    PointArray<float> BPGR1;   ///< BPD lower limit
    PointArray<float> BPGR2;   ///< BPD lower warning limit
    PointArray<float> BPGR3;   ///< BPD upper warning limit
    PointArray<float> BPGR4;   ///< BPD upper limit
};

/// Creates the clinch thickness part anew for stations 0 to count - 1 (every element 0).
void RedimMeasStationSettings(int count);
/// Creates the window part anew for stations 0 to count - 1 (every window empty, result "NV").
void RedimMeasStationWindowSettings(int count);
/// Creates the envelope and trend part anew for stations 0 to count - 1 (scalars 0, tables of
/// kCachedEnvelopePoints zeros).
void RedimMeasStationEnvelopeSettings(int count);

/// The process-wide station settings cache.
MeasStationSettings& measStationSettings();
void resetMeasStationSettings();

}  // namespace tormelle
