#pragma once
// The curve picture of a report: the graph of an open window is copied into the report layer's print
// graph, recoloured for paper, trimmed to what the print options ask for, and rendered into imgImage.

#include <cstdint>

class QWidget;

namespace tormelle {

/// Copies the graph `graph` of the window into graphCopy and its picture into imgImage. autoscale
/// and printWindows are truth values (-1 true, 0 false). A failure is reported; imgImage then keeps
/// its earlier picture.
void CopyGraphIntoImage(QWidget& window, int16_t& autoscale, int16_t& printWindows);

}  // namespace tormelle
