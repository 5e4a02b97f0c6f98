/*
 * Keeps one shared teach-in state whose references stay valid across resets.
 */
#include "evaluation/CurveMeasState.h"

namespace tormelle {

CurveMeasState& curveMeasState()
{
    static CurveMeasState state;
    return state;
}

void resetCurveMeasState() { curveMeasState() = CurveMeasState{}; }

}  // namespace tormelle
