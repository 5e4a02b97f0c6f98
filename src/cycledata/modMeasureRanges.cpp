#include "cycledata/modMeasureRanges.h"

#include "records/MeasCycleData.h"
#include "records/MeasStationState.h"
#include "records/ProgramModel.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFormatNumber.h"

namespace tormelle {

GraphScaleState& graphScaleState()
{
    static GraphScaleState state;
    return state;
}

void resetGraphScaleState() { graphScaleState() = GraphScaleState{}; }

bool IsWindowTypeOn(const QString& type)
{
    return type != QLatin1String("NV") && type != QLatin1String("AUS");
}

void sub_MeasureResetStationScaling(int16_t station)
{
    MeasStationState& s = measStationState();
    s.arrScale1(station) = 0.0F;
    s.arrScale2(station) = 0.0F;
    s.arrScale3(station) = 0.0F;
    s.arrScale4(station) = 0.0F;
}

void fkt_MeasureGetMinAndMaxWindowValues()
{
    TrapErrorsVoid("fkt_MeasureGetMinAndMaxWindowValues", [] {
        MeasCycleData& d = measCycleData();
        const ProgramModel& program = programModel();
        for (int w = 0; w < kMeasWindowCount; ++w) {
            d.sngWindowMinX[w] = kWindowExtremeUnset;
            d.sngWindowMinY[w] = kWindowExtremeUnset;
            d.sngWindowMaxX[w] = -kWindowExtremeUnset;
            d.sngWindowMaxY[w] = -kWindowExtremeUnset;
        }
        for (int w = 0; w < kMeasWindowCount; ++w) {
            if (!IsWindowTypeOn(program.Windows[w].FTYP) || d.intReceivedCount <= 3)
                continue;
            // Only X decides whether a point lies in the window; strict comparisons keep the first
            // of equal extremes.
            for (int32_t i = 1; i <= d.intReceivedCount; ++i) {
                const float x = d.sngCurveX(i);
                if (x < program.Windows[w].FGRZ1 || x > program.Windows[w].FGRZ2)
                    continue;
                const float y = d.sngCurveY(i);
                if (y < d.sngWindowMinY[w]) {
                    d.sngWindowMinX[w] = x;
                    d.sngWindowMinY[w] = y;
                }
                if (y > d.sngWindowMaxY[w]) {
                    d.sngWindowMaxX[w] = x;
                    d.sngWindowMaxY[w] = y;
                }
            }
        }
        for (int w = 0; w < kMeasWindowCount; ++w) {
            const bool none = d.sngWindowMinX[w] == kWindowExtremeUnset && d.sngWindowMaxX[w] == -kWindowExtremeUnset;
            d.intWindowHasPoints[w] = static_cast<int16_t>(none ? kVbFalse : kVbTrue);
        }
    });
}

float FourFigures(float value)
{
    return CSng(fkt_FormatSngToStr(value, true, true, true, false, false));
}

}  // namespace tormelle
