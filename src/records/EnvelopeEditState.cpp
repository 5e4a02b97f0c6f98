/*
 * Holds the envelope state and its backup, each built on first call; the reset overwrites both in
 * place.
 */
#include "records/EnvelopeEditState.h"

namespace tormelle {

EnvelopeEditState& envelopeEditState()
{
    static EnvelopeEditState state;
    return state;
}

EnvelopeBackup& envelopeBackup()
{
    static EnvelopeBackup backup;
    return backup;
}

void resetEnvelopeEditState()
{
    envelopeEditState() = EnvelopeEditState{};
    envelopeBackup() = EnvelopeBackup{};
}

}  // namespace tormelle
