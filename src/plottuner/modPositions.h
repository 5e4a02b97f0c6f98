#pragma once
// The layout modes and the eight position fields: which grid each mode shows, where its fields and
// their pictures stand in the container fraSetting, the arrangement that shows, sizes and places the
// fields of a mode, and the check that shows the discard button while a field holds a station.
// Neither routine traps errors nor reports anything.

#include "plottuner/modControls.h"

#include <QList>
#include <QPointF>
#include <cstdint>

namespace tormelle::plottuner {

class frmMain;

/// Number of position fields.
inline constexpr int kFieldCount = 8;
/// Number of layout modes (1 to 6).
inline constexpr int kModeCount = 6;

/// Rows × columns of a layout mode; 0 × 0 for a value outside 1 to 6.
struct LayoutGrid {
    int rows = 0;
    int columns = 0;
};
LayoutGrid GridOfMode(uint8_t mode);

/// The places of the fields 1 to rows × columns of a mode in a container of width × height twips:
/// 100 twips between fields and at the left, right and bottom, 200 at the top, sizes rounded to
/// whole twips with a half to the even neighbour. Empty for a mode outside 1 to 6.
QList<TwipsPlace> FieldPlaces(uint8_t mode, double containerWidth, double containerHeight);

/// Where a field's picture of the given size stands (not rounded): centred across the field, and
/// centred 25 twips above the middle below mode 6, from mode 6 on with its bottom 50 twips above the
/// field's bottom.
QPointF PicturePosition(uint8_t mode, const TwipsPlace& label, double pictureWidth, double pictureHeight);

/// Arranges the fields for a mode: stores the mode, hides every field, shows and places the fields
/// of modes 1 to 6 and selects the mode's option, places all eight pictures and enables cmdOk.
void sub_ToolsArrangePositions(frmMain& form, uint8_t& mode);
/// Shows cmdDelete when any of the eight fields, shown or not, holds a station; hides it otherwise.
void sub_ToolsCheckPositions(frmMain& form);

}  // namespace tormelle::plottuner
