#include "link/modCurveDisplay.h"

#include <cmath>

namespace tormelle {

// PLACEHOLDER until the number formatter lands.
float DisplayRoundedReading(float value, bool fourDecimals)
{
    (void)fourDecimals;
    return value;
}

float DisplayRoundedCut(float value) { return value; }

}  // namespace tormelle
