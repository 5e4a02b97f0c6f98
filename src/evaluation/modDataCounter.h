#pragma once
// Statistics counters that restart instead of overflowing.

#include <cstdint>

namespace tormelle {

/// The counter while it is below 2,147,483,645 (negative counters too), else 0: callers store the
/// result back before counting on, so a counter restarts from 0 instead of overflowing.
int32_t fkt_DataCheckCounterOverflow(int32_t counter);

}  // namespace tormelle
