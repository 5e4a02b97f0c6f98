#pragma once
// State of the curve teach-in that lives for the whole program run, beyond its window.

#include <QString>
#include <cstdint>

namespace tormelle {

struct CurveMeasState {
    QString strHkrvSaved;              ///< answer to "HKRV?" saved when teach-in measuring starts
    int16_t intCurveMeasLastCurve = 0;  ///< curve-list entry that received the last taught curve, 0 none
    int16_t intCurveMeasCurveRead = 0;  ///< -1 once a cycle was read since the teach-in window loaded
    int16_t intJoinedReturnCount = 0;   ///< returning points joined to the taught curve, 0 when none
    /// -1 while teach-in measuring that the teach-in window switched on has not been switched off.
    int16_t intCurveMeasStarted = 0;
    /// The instrument's own graph scaling, the fields of its "SCAL?" answer, for the teach-in's option
    /// of scaling as in the instrument.
    float sngScalXMin = 0.0F;
    float sngScalXMax = 0.0F;
    float sngScalYMin = 0.0F;
    float sngScalYMax = 0.0F;
};

CurveMeasState& curveMeasState();
void resetCurveMeasState();

}  // namespace tormelle
