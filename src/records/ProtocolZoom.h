#pragma once
// The zoom range of the protocol viewer's graph: curve bundling widens it over every bundled curve,
// and the graph scaling puts it on the axes when the viewer asks for it. Never reset between two
// bundlings. One instance for the whole process.

namespace tormelle {

struct ProtocolZoom {
    float sngXmin = 0.0F;  ///< X axis minimum
    float sngXmax = 0.0F;  ///< X axis maximum
    float sngYmin = 0.0F;  ///< Y axis minimum
    float sngYmax = 0.0F;  ///< Y axis maximum
};

/// The process-wide zoom range of the protocol viewer.
ProtocolZoom& protocolZoom();
void resetProtocolZoom();

}  // namespace tormelle
