/*
 * Binds the process's cycle, program and envelope records by reference, while the station number
 * is copied at the call.
 */
#include "curveview/CycleRecord.h"

#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/MeasModeState.h"
#include "records/ProgramModel.h"

namespace tormelle {

CycleRecord CurrentCycleRecord()
{
    return {measCycleData(), programModel(), envelopeEditState(), measModeState().intCurrentStation};
}

}  // namespace tormelle
