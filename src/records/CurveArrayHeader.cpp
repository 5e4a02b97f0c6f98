/*
 * Hands out one shared header; a reset blanks its texts, leaving references valid.
 */
#include "records/CurveArrayHeader.h"

namespace tormelle {

CurveArrayHeader& curveArrayHeader()
{
    static CurveArrayHeader header;
    return header;
}

void resetCurveArrayHeader() { curveArrayHeader() = CurveArrayHeader{}; }

}  // namespace tormelle
