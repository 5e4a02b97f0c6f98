/*
 * Keeps one print-out record for the process, created at first use and emptied in place.
 */
#include "records/ParameterPrintout.h"

namespace tormelle {

ParameterPrintout& parameterPrintout()
{
    static ParameterPrintout printout;
    return printout;
}

void resetParameterPrintout() { parameterPrintout() = ParameterPrintout{}; }

}  // namespace tormelle
