#include "evaluation/modDataCounter.h"

namespace tormelle {

namespace {
/// Two below the largest 32-bit value: a counter here is counted up at most twice more.
constexpr int32_t kCounterLimit = 2147483645;
}  // namespace

int32_t fkt_DataCheckCounterOverflow(int32_t counter)
{
    return counter < kCounterLimit ? counter : 0;
}

}  // namespace tormelle
