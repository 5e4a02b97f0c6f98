#include "evaluation/modHkReference.h"

#include "records/EnvelopeEditState.h"
#include "records/ProgramModel.h"
#include "toolbox/modErrorTrap.h"

#include <algorithm>

namespace tormelle {

void fkt_HkMinMaxReference()
{
    TrapErrorsVoid("fkt_HkMinMaxReference", [] {
        EnvelopeEditState& hk = envelopeEditState();
        const int16_t n = hk.intHkPointCount;
        if (programModel().HSTA == 0 || n < 2) {
            hk.intHkRefValid = 0;
            return;
        }
        hk.intHkRefValid = kVbTrue;
        float lowest = hk.sngHkRefMin(1);
        float highest = hk.sngHkRefMax(1);
        for (int32_t i = 2; i <= n; ++i) {
            lowest = std::min(lowest, hk.sngHkRefMin(i));
            highest = std::max(highest, hk.sngHkRefMax(i));
        }
        hk.sngHkRefBandMin = lowest;
        hk.sngHkRefBandMax = highest;
    });
}

}  // namespace tormelle
