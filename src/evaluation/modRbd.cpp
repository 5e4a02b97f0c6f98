#include "evaluation/modRbd.h"

#include "link/modCurveDisplay.h"
#include "link/modMeasArrays.h"
#include "records/AppSettings.h"
#include "records/MeasCycleData.h"
#include "toolbox/modErrorTrap.h"

#include <cmath>
#include <limits>

namespace tormelle {

int16_t fkt_RbdJoinCurveParts(int16_t m, int16_t n, float sngXorg, float sngXFactor, float sngYOffset,
                              float sngYFactor, const PointArray<int16_t>& intCurveXRaw,
                              const PointArray<float>& sngForwardY, const PointArray<int16_t>& intReturnRawX,
                              const PointArray<int16_t>& intReturnRawY, PointArray<float>& sngReturnX,
                              PointArray<float>& sngReturnY, PointArray<float>& sngCurveX, PointArray<float>& sngCurveY)
{
    return TrapErrors("fkt_RbdJoinCurveParts", int16_t(0), [&] {
        const int32_t joined = static_cast<int32_t>(n) + m;
        if (joined > std::numeric_limits<int16_t>::max())
            RaiseRuntimeError(kErrOverflow);
        sngReturnX.redim(m);
        sngReturnY.redim(m);
        sngCurveX.redim(joined);
        sngCurveY.redim(joined);

        // The conversion sizes its target to its source, so the part is cut back to m points after it.
        fkt_DataConvIntArrayToKSngArray(intReturnRawX, sngReturnX, sngXFactor, sngXorg, true);
        sngReturnX.redimPreserve(m);
        for (int32_t i = 1; i <= n; ++i) {
            const double x = (static_cast<double>(intCurveXRaw(i)) - sngXorg) * static_cast<double>(sngXFactor);
            if (!std::isfinite(x))
                RaiseRuntimeError(kErrOverflow);
            sngCurveX(i) = DisplayRoundedReading(CSng(x), false);
        }
        for (int32_t i = 1; i <= m; ++i)
            sngCurveX(n + i) = sngReturnX(i);

        fkt_DataConvIntArrayToKSngArray(intReturnRawY, sngReturnY, sngYFactor, sngYOffset, true);
        sngReturnY.redimPreserve(m);
        for (int32_t i = 1; i <= n; ++i)
            sngCurveY(i) = sngForwardY(i);
        for (int32_t i = 1; i <= m; ++i)
            sngCurveY(n + i) = sngReturnY(i);

        if (appSettings().bytUseLastPointFromRewardCurve != 0) {
            measCycleData().sngAkrv[8] = sngReturnX(m);
            measCycleData().sngAkrv[9] = sngReturnY(m);
        }
        return static_cast<int16_t>(joined);
    });
}

}  // namespace tormelle
