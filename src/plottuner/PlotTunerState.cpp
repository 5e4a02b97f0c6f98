/*
 * Resetting assigns defaults to the same object, so references already handed out stay valid.
 */
#include "plottuner/PlotTunerState.h"

namespace tormelle::plottuner {

namespace {
PlotTunerState g_state;
}

PlotTunerState& plotTunerState() { return g_state; }

void resetPlotTunerState() { g_state = PlotTunerState{}; }

}  // namespace tormelle::plottuner
