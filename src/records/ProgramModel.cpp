/*
 * Keeps one program model, created at first use; references to it survive a reset.
 */
#include "records/ProgramModel.h"

namespace tormelle {

ProgramModel& programModel()
{
    static ProgramModel model;
    return model;
}

void resetProgramModel() { programModel() = ProgramModel{}; }

}  // namespace tormelle
