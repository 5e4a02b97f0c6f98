/*
 * Keeps two independent process-wide records, each created at first use; resetting the basic
 * settings leaves the file findings untouched, and vice versa.
 */
#include "records/ProgramCommon.h"

namespace tormelle {

ProgramCommon& programCommon()
{
    static ProgramCommon common;
    return common;
}

void resetProgramCommon() { programCommon() = ProgramCommon{}; }

ParameterFileState& parameterFileState()
{
    static ParameterFileState state;
    return state;
}

void resetParameterFileState() { parameterFileState() = ParameterFileState{}; }

}  // namespace tormelle
