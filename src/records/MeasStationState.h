#pragma once
// Per-station state of measurement mode: parallel arrays, one element per station (index = station
// number - 1, so from 0). Every set-up of measurement mode creates them anew for its station count
// (every element 0, false or empty) and then writes the values it starts with.

#include "records/PointArray.h"

#include <QDateTime>
#include <QString>
#include <cstdint>

namespace tormelle {

/// Classes of a clinch thickness histogram: 1 below the lower limit, 2..98 between the limits, 99
/// above the upper limit, 100 only an anchor of the chart.
inline constexpr int32_t kRbdClassCount = 100;

struct MeasStationState {
    PointArray<int16_t> arrDevice;          ///< device slot every instrument call of the station goes to
    PointArray<int16_t> arrDoneInGroup;     ///< -1 once the station delivered in the current group cycle
    PointArray<float> arrTurnStartTime;     ///< start of the station's last turn [s of the day]
    PointArray<float> arrTurnEndTime;       ///< end of the station's last turn [s of the day]
    PointArray<int16_t> arrProgramNo;       ///< program number (-1 unknown)
    PointArray<QString> arrProgramName;     ///< program name
    PointArray<QString> arrFunctionText;    ///< measuring function read at start ("Y=F(T)" …)
    PointArray<QString> arrComponent;       ///< component of the current part
    PointArray<QString> arrCharge;          ///< batch of the current part
    PointArray<QString> arrPartSerial;      ///< part serial number of the current part
    PointArray<int32_t> arrPartCounter;     ///< running part serial counter
    PointArray<int32_t> arrPieceCounter;    ///< last piece counter of the instrument (-1 unknown)
    PointArray<int32_t> arrEizaCounter;     ///< last switch-on counter ("EIZA?", -1 unknown)
    PointArray<int32_t> arrDataBits;        ///< the station data bit set (choices and blocks read)
    PointArray<QString> arrResult;          ///< result word of the last cycle
    PointArray<QString> arrProtocolFile;    ///< last cycle protocol file, below the data folder
    PointArray<QString> arrCycleTime;       ///< date and time text of the last cycle
    PointArray<QDateTime> arrCycleMoment;   ///< the local moment of arrCycleTime: the cycle's day folder,
                                            ///< part numbering and hour count take it, not a clock of their own
    PointArray<QString> arrUnitX;           ///< unit of X of the last cycle
    PointArray<QString> arrUnitY;           ///< unit of Y of the last cycle
    PointArray<int16_t> arrReadyMode;       ///< -1 when "RDYM! 1" was accepted at start (the end waits for these)
    PointArray<uint8_t> arrTrendLimit;      ///< trend limits reached: 1 envelope, 2 online window, 4 block window
    PointArray<int16_t> arrReleasePending;  ///< -1 while the last reported cycle's "REDY!" was refused
    PointArray<int16_t> arrFetchGiveUps;    ///< fetches given up in a row since the last delivered cycle
    PointArray<int32_t> arrFetchMessages;   ///< the fetch messages said for the cycle those fetches met: bit
                                            ///< (code - 100) of each message code
    PointArray<int16_t> arrSettingsRead;    ///< [1..count]: -1 when station i - 1 took its settings over from an earlier one

    // Histograms of the residual bottom thickness (RBD) and the sheet-stack thickness (BPD):
    // station × class 1..kRbdClassCount.
    PointArray<PointArray<float>> arrRbdClassBound;    ///< lower bound of each RBD class
    PointArray<PointArray<int32_t>> arrRbdClassCount;  ///< values counted in each RBD class
    PointArray<int32_t> arrRbdMaxClassCount;           ///< largest RBD class count of each station
    PointArray<PointArray<float>> arrBpdClassBound;    ///< lower bound of each BPD class
    PointArray<PointArray<int32_t>> arrBpdClassCount;  ///< values counted in each BPD class
    PointArray<int32_t> arrBpdMaxClassCount;           ///< largest BPD class count of each station

    // The clinch thickness of the last cycle and since the last reset, as the detail frames show it.
    PointArray<QString> arrClinchResult;  ///< the station's last "DERG?" answer (RBD word, RBD flag, BPD word, BPD flag)
    PointArray<QString> arrRbdResult;     ///< RBD evaluation word of the last cycle
    PointArray<QString> arrBpdResult;     ///< BPD evaluation word of the last cycle
    PointArray<float> arrRbdValue;        ///< RBD value of the last cycle
    PointArray<float> arrBpdValue;        ///< BPD value of the last cycle
    PointArray<float> arrRbdMin;          ///< smallest RBD value since the last reset
    PointArray<float> arrRbdMax;          ///< largest RBD value since the last reset
    PointArray<float> arrBpdMin;          ///< smallest BPD value since the last reset
    PointArray<float> arrBpdMax;          ///< largest BPD value since the last reset
    PointArray<float> arrRbdStdDev;       ///< standard deviation of the RBD values
    PointArray<float> arrBpdStdDev;       ///< standard deviation of the BPD values
    PointArray<float> arrRbdCpk;          ///< Cpk of the RBD values
    PointArray<float> arrBpdCpk;          ///< Cpk of the BPD values
    PointArray<int32_t> arrRbdChartCount; ///< RBD values in the extremes and classes since the last reset (0: next is the first)
    PointArray<int32_t> arrBpdChartCount; ///< BPD values in the extremes and classes since the last reset
    PointArray<int32_t> arrRbdStatCount;  ///< RBD values in the running statistics
    PointArray<int32_t> arrBpdStatCount;  ///< BPD values in the running statistics
    PointArray<double> arrRbdSum;         ///< sum of those RBD values
    PointArray<double> arrBpdSum;         ///< sum of those BPD values
    PointArray<double> arrRbdSumSquares;  ///< squared deviations of each RBD value from the running mean it made
    PointArray<double> arrBpdSumSquares;  ///< the same for BPD
    PointArray<double> arrRbdMean;        ///< running mean of the RBD values
    PointArray<double> arrBpdMean;        ///< running mean of the BPD values

    // The station's curve graph.
    PointArray<int16_t> arrCurveCount;  ///< ring position of the station's newest curve plot, 0 to K - 1
    /// The station's accumulated graph scaling, all four 0 while unset; with [MEASURE] ManualScale 1
    /// the fields of the instrument's "SCAL?" answer.
    PointArray<float> arrScale1;  ///< X minimum
    PointArray<float> arrScale2;  ///< X maximum
    PointArray<float> arrScale3;  ///< Y minimum
    PointArray<float> arrScale4;  ///< Y maximum
};

/// Creates every per-station array anew for stations 0 to count - 1, the clinch histograms with
/// classes 1 to kRbdClassCount.
void RedimMeasStationState(int count);

/// The process-wide station state.
MeasStationState& measStationState();
void resetMeasStationState();

}  // namespace tormelle
