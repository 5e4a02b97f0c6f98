#pragma once
// Colours of the controls are numbers in the order 0x00BBGGRR (red in the low byte), as the settings
// file and the program's procedures hold them; these two helpers turn them into Qt colours and back.

#include <QColor>
#include <cstdint>

namespace tormelle {

/// The largest colour number: white.
inline constexpr int32_t kColorWhite = 0xFFFFFF;

/// The Qt colour of a colour number; bits above the 24 colour bits are ignored.
inline QColor BgrToColor(int32_t bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

/// The colour number of a Qt colour (its alpha is dropped).
inline int32_t ColorToBgr(const QColor& color)
{
    return color.red() | (color.green() << 8) | (color.blue() << 16);
}

}  // namespace tormelle
