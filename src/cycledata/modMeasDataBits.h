#pragma once
// The station data bit set (arrDataBits): which blocks of a cycle were read from the instrument and
// which are kept across cycles. The fetch sets the marks; the protocol file takes them as its store
// code, and whatever shows or writes a cycle asks them which blocks it holds.

#include <cstdint>

namespace tormelle {

/// Marks of the station data bit set (arrDataBits).
enum MeasDataBits : int32_t {
    kDataGeneral = 0x10000,            ///< general data of this cycle read
    kDataCurve = 0x20000,              ///< measured curve of this cycle read
    kDataWindowSettings = 0x40000,     ///< window settings read
    kDataWindowResults = 0x80000,      ///< window results of this cycle read
    kDataEnvelopeSettings = 0x100000,  ///< envelope settings read
    kDataEnvelopeCurves = 0x200000,    ///< envelope and trend curves read
    kDataEnvelopeResults = 0x400000,   ///< envelope results of this cycle read
    kDataTrendValid = 0x800000,        ///< trend data valid for this cycle
    kDataClinchSettings = 0x1000000,   ///< clinch settings read
    kDataClinchResults = 0x2000000,    ///< clinch results read
};
/// The marks that belong to one cycle and are cleared before every fetch.
inline constexpr int32_t kDataPerCycleMarks =
    kDataGeneral | kDataCurve | kDataWindowResults | kDataEnvelopeResults | kDataTrendValid;

/// ORs the mask into the station's data bit set.
void subMeasSetDataFlags(int16_t station, int32_t mask);
/// -1 when every bit of the mask is set in the station's data bit set, else 0.
int16_t fkt_MeasCheckDataFlags(int16_t station, int32_t mask);
/// -1 when every bit of the mask is set in the bits, else 0.
int16_t fkt_MeasCheckFlags(int32_t bits, int32_t mask);

}  // namespace tormelle
