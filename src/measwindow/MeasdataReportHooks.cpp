/*
 * Keeps the one shared set of report hooks, empty until wired.
 */
#include "measwindow/MeasdataReportHooks.h"

namespace tormelle {

MeasdataReportHooks& measdataReportHooks()
{
    static MeasdataReportHooks hooks;
    return hooks;
}

}  // namespace tormelle
