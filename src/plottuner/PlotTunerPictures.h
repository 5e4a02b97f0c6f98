#pragma once
// The chart-settings program's pictures, drawn once with QPainter and kept, so that the same icon is
// always the same picture: the eleven station icons of ImageList1, the two window icons of
// imlProgramIcon16 and the built-in one, the six grid drawings of the layout modes, the hint arrow
// and the pictures of the discard and help buttons.

#include <QList>
#include <QPixmap>

namespace tormelle::plottuner {

/// Station icons of ImageList1 (32 × 32 pixels).
enum StationIconIndex : int {
    kIconStation = 1,          ///< standard station: instrument front with a green curve display
    kIconVariant = 2,          ///< variant station: grey front panel lettered with the model number
    kIconFirstBadge = 3,       ///< badges 3 to 10: green circular arrows around the numbers 1 to 8
    kIconLastBadge = 10,
    kIconCustomer = 11,        ///< customer edition's station: a picture of the instrument
    kStationIconCount = 11,
};
inline constexpr int kStationIconPixels = 32;

/// ImageList1: index 1 to 11 (index 0 is an empty picture).
const QList<QPixmap>& StationIcons();
/// One icon of ImageList1; an empty picture outside 1 to 11.
QPixmap StationIcon(int index);

/// imlProgramIcon16: 1 the maker's logo, 2 the customer firm's logo (16 × 16 pixels); empty otherwise.
QPixmap ProgramIcon16(int index);
/// The window's built-in icon: a screen showing a green curve.
QPixmap BuiltInWindowIcon();

/// The line drawing of a layout grid: an outlined rectangle divided into rows × columns, black on
/// white, 163 × 68 pixels.
QPixmap GridPicture(int rows, int columns);
/// The hint arrow: green, pointing right, 60 × 20 pixels on a transparent background.
QPixmap HintArrowPicture();
/// The discard button's picture: green arrows around a red cross.
QPixmap DiscardPicture();
/// The help button's picture: a yellow question mark.
QPixmap HelpPicture();

}  // namespace tormelle::plottuner
