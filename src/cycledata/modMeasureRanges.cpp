/*
 * Keeps the graph scaling ranges in one process-wide object and finds, per evaluation window, the
 * curve points of smallest and largest Y. The window search works on the shared cycle data and
 * program model in three passes: set start values, scan the curve, then derive the has-points
 * flags from what the scan left. The remaining functions are small helpers for resetting ranges,
 * testing a window type and rounding a value to its displayed form.
 */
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

// Assigns into the existing object, so references obtained earlier from graphScaleState() stay
// valid and see the cleared ranges.
void resetGraphScaleState() { graphScaleState() = GraphScaleState{}; }

bool IsWindowTypeOn(const QString& type)
{
    // The comparison is exact and case-sensitive: any text other than these two counts as switched
    // on.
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
        // Start values are inverted, minimum at 19999 and maximum at -19999, so one point inside a
        // window can set both. Windows skipped below keep them, which the last pass reads as "no
        // points".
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
            const int32_t count = d.intReceivedCount;
            // Both limits belong to the window. With limits 2 and 5, the points (1,9), (2,4),
            // (3,7), (4,4), (6,0) give minimum (2,4) and maximum (3,7): X 1 and 6 lie outside, and
            // the second 4 does not replace the first.
            const float low = program.Windows[w].FGRZ1;
            const float high = program.Windows[w].FGRZ2;
            if (d.sngCurveX.isAllocated() && d.sngCurveY.isAllocated() && d.sngCurveX.lbound() == 1
                && d.sngCurveY.lbound() == 1 && d.sngCurveX.ubound() >= count && d.sngCurveY.ubound() >= count) {
                // Every point is there: the curve is walked without a bounds check per point.
                const float* xs = d.sngCurveX.values().data();
                const float* ys = d.sngCurveY.values().data();
                float minX = d.sngWindowMinX[w], minY = d.sngWindowMinY[w];
                float maxX = d.sngWindowMaxX[w], maxY = d.sngWindowMaxY[w];
                for (int32_t i = 0; i < count; ++i) {
                    const float x = xs[i];
                    if (x < low || x > high)
                        continue;
                    const float y = ys[i];
                    if (y < minY) {
                        minX = x;
                        minY = y;
                    }
                    if (y > maxY) {
                        maxX = x;
                        maxY = y;
                    }
                }
                d.sngWindowMinX[w] = minX;
                d.sngWindowMinY[w] = minY;
                d.sngWindowMaxX[w] = maxX;
                d.sngWindowMaxY[w] = maxY;
                continue;
            }
            // Taken when the arrays do not cover the received count from index 1. Extremes go
            // straight into the cycle data, so those found before a failure remain.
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
            // Runs after the scan of all windows, so an error that ends the scan early leaves the
            // flags at their previous values.
            const bool none = d.sngWindowMinX[w] == kWindowExtremeUnset && d.sngWindowMaxX[w] == -kWindowExtremeUnset;
            d.intWindowHasPoints[w] = static_cast<int16_t>(none ? kVbFalse : kVbTrue);
        }
    });
}

float FourFigures(float value)
{
    // Rounds by way of the display text and back, so the number agrees with what the formatter
    // shows.
    return CSng(fkt_FormatSngToStr(value, true, true, true, false, false));
}

}  // namespace tormelle
