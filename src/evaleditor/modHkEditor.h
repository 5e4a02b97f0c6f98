#pragma once
// What the envelope editor's value handlers and the program editor share of the envelope: computing
// and redrawing the bands on a window after its X range or Delta-Y changed.

class QWidget;

namespace tormelle {

/// The fixed text shown when X min and X max of the envelope are the same to three decimals.
inline constexpr const char* kHkEqualXRangeText = "Abbruch, weil XMin und XMax der Hüllkurve sind gleich!";

/// When sngHkXMin and sngHkXMax are the same to three decimals: a critical message box with the
/// fixed text above, the bands stay as they are. Else (hourglass meanwhile) the envelope band over
/// sngHkXMin to sngHkXMax and the trend band are computed again, the window's curve check boxes
/// enabled by what was computed and its graph redrawn. Result -1, or 0 when the range was refused.
int fkt_ProgramRedrawEnvelope(QWidget* window);

}  // namespace tormelle
