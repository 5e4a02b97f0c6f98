/*
 * Holds the process's one station state and sizes its parallel arrays for a measurement mode
 * set-up. The redim discards what the arrays held, so starting values have to be written after it.
 * A reset goes further and leaves the arrays undimensioned, and element access then raises error 9
 * until the next redim.
 */
#include "records/MeasStationState.h"

namespace tormelle {

MeasStationState& measStationState()
{
    static MeasStationState state;
    return state;
}

void RedimMeasStationState(int count)
{
    MeasStationState& s = measStationState();
    // Stations count from 0, so 3 stations give 0..2; a count of 0 gives last = -1, and the first
    // redim raises error 9 before any array has changed.
    const int32_t last = count - 1;
    s.arrDevice.redim(0, last);
    s.arrDoneInGroup.redim(0, last);
    s.arrTurnStartTime.redim(0, last);
    s.arrTurnEndTime.redim(0, last);
    s.arrProgramNo.redim(0, last);
    s.arrProgramName.redim(0, last);
    s.arrFunctionText.redim(0, last);
    s.arrComponent.redim(0, last);
    s.arrCharge.redim(0, last);
    s.arrPartSerial.redim(0, last);
    s.arrPartCounter.redim(0, last);
    s.arrPieceCounter.redim(0, last);
    s.arrEizaCounter.redim(0, last);
    s.arrCurveCount.redim(0, last);
    s.arrDataBits.redim(0, last);
    s.arrResult.redim(0, last);
    s.arrProtocolFile.redim(0, last);
    s.arrCycleTime.redim(0, last);
    s.arrCycleMoment.redim(0, last);
    s.arrUnitX.redim(0, last);
    s.arrUnitY.redim(0, last);
    s.arrScale1.redim(0, last);
    s.arrScale2.redim(0, last);
    s.arrScale3.redim(0, last);
    s.arrScale4.redim(0, last);
    s.arrReadyMode.redim(0, last);
    s.arrTrendLimit.redim(0, last);
    s.arrReleasePending.redim(0, last);
    s.arrFetchGiveUps.redim(0, last);
    s.arrFetchMessages.redim(0, last);
    for (PointArray<QString>* a : {&s.arrClinchResult, &s.arrRbdResult, &s.arrBpdResult})
        a->redim(0, last);
    for (PointArray<float>* a : {&s.arrRbdValue, &s.arrBpdValue, &s.arrRbdMin, &s.arrRbdMax, &s.arrBpdMin,
                                 &s.arrBpdMax, &s.arrRbdStdDev, &s.arrBpdStdDev, &s.arrRbdCpk, &s.arrBpdCpk})
        a->redim(0, last);
    for (PointArray<int32_t>* a : {&s.arrRbdChartCount, &s.arrBpdChartCount, &s.arrRbdStatCount, &s.arrBpdStatCount,
                                   &s.arrRbdMaxClassCount, &s.arrBpdMaxClassCount})
        a->redim(0, last);
    for (PointArray<double>* a : {&s.arrRbdSum, &s.arrBpdSum, &s.arrRbdSumSquares, &s.arrBpdSumSquares,
                                  &s.arrRbdMean, &s.arrBpdMean})
        a->redim(0, last);
    for (PointArray<PointArray<float>>* bounds : {&s.arrRbdClassBound, &s.arrBpdClassBound}) {
        bounds->redim(0, last);
        // The outer redim leaves each station's row undimensioned, so every row needs its own
        // bounds; classes count from 1, unlike stations.
        for (int32_t i = 0; i <= last; ++i)
            (*bounds)(i).redim(1, kRbdClassCount);
    }
    for (PointArray<PointArray<int32_t>>* counts : {&s.arrRbdClassCount, &s.arrBpdClassCount}) {
        counts->redim(0, last);
        for (int32_t i = 0; i <= last; ++i)
            (*counts)(i).redim(1, kRbdClassCount);
    }
    // Indexed from 1, unlike the others, and left undimensioned here: it needs its own redim
    // before an element is read or written.
    s.arrSettingsRead.erase();
}

void resetMeasStationState() { measStationState() = MeasStationState{}; }

}  // namespace tormelle
