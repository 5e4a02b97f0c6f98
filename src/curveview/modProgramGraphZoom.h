#pragma once
// Zooming and panning the graph of a curve window by one step, as the repeat timer of the
// measurement-data viewer and of the program editor does it: the window's `graph` is changed, the
// zoom fields take the new ranges through the one scaling entry, and the window's
// `TimerButtonRepeat` is stopped during the step and started again after it.

#include <cstdint>

class QWidget;

namespace tormelle {

/// Divisor of the axis span that one zoom step moves each end by.
inline constexpr double kZoomStepDivisor = 15.0;

/// One zoom step on both axes: zoom in (zoomOut 0) moves each axis's minimum up and maximum down by
/// a fifteenth of its span, zoom out moves them apart by as much. Failures are reported.
void fkt_ProgramGraphZoom(uint8_t zoomOut, QWidget* window);
/// One pan step: directions 0 and 1 move the Y axis up and down, 2 and 3 the X axis right and
/// left, each by the axis span divided by the screen's twips per pixel. Failures are reported.
void fkt_ProgramGraphUpDownLeftRight(uint8_t direction, QWidget* window);

}  // namespace tormelle
