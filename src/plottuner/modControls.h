#pragma once
// Properties of the window's controls as the chart-settings program keeps them: places and sizes in
// twips (relative to the container, kept unrounded as the dynamic properties "TwipsLeft", "TwipsTop",
// "TwipsWidth" and "TwipsHeight" and shown at the nearest pixel), and background and caption colours
// as OLE colour values (kept as "BackColor" and "ForeColor").

#include <QColor>
#include <cstdint>

class QPalette;
class QWidget;

namespace tormelle::plottuner {

/// OLE colour values: 0x00BBGGRR, or 0x80000000 plus a system colour index.
inline constexpr uint32_t kOleSystemColour = 0x80000000u;
inline constexpr uint32_t kOleWindowText = 0x80000008u;   ///< system colour 8: window text
inline constexpr uint32_t kOleButtonFace = 0x8000000Fu;   ///< system colour 15: button face
inline constexpr uint32_t kOleLightGreen = 0x0080FF80u;   ///< a position field holding a station
inline constexpr uint32_t kOleGrey = 0x00808080u;         ///< the position fields' container
inline constexpr uint32_t kOleBlue = 0x00FF0000u;         ///< the hint's text

/// The colour an OLE colour value stands for; system colours come from the palette.
QColor OleColour(uint32_t ole, const QPalette& palette);

/// Sets and reads a control's background colour (its own palette's window colour, filled).
void SetBackColor(QWidget* control, uint32_t ole);
uint32_t BackColor(const QWidget* control);
/// Sets and reads a control's caption colour.
void SetForeColor(QWidget* control, uint32_t ole);
uint32_t ForeColor(const QWidget* control);

/// A place and size in twips relative to the container.
struct TwipsPlace {
    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;
    bool operator==(const TwipsPlace&) const = default;
};

/// Places a control; its pixel geometry follows at the nearest pixel.
void SetPlace(QWidget* control, const TwipsPlace& place);
/// The control's place as last set (from its pixel geometry when never set).
TwipsPlace Place(const QWidget* control);

}  // namespace tormelle::plottuner
