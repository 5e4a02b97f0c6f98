/*
 * Keeps one zoom range, built on first use; a reset zeroes it in place.
 */
#include "records/ProtocolZoom.h"

namespace tormelle {

ProtocolZoom& protocolZoom()
{
    static ProtocolZoom zoom;
    return zoom;
}

void resetProtocolZoom() { protocolZoom() = ProtocolZoom{}; }

}  // namespace tormelle
