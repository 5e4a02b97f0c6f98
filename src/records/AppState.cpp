/*
 * Builds the shared run state on first use; a reset overwrites it in place.
 */
#include "records/AppState.h"

namespace tormelle {

AppState& appState()
{
    static AppState state;
    return state;
}

void resetAppState() { appState() = AppState{}; }

}  // namespace tormelle
