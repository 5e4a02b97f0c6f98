#pragma once
// Colours of the controls are numbers in the order 0x00BBGGRR (red in the low byte), as the settings
// file and the program's procedures hold them; these two helpers turn them into Qt colours and back,
// and a label takes one as its text colour.

#include <QColor>
#include <QLabel>
#include <QPalette>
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

/// A label's text colour, kept also as its "ForeColor" for a look from outside.
inline void SetLabelForeColor(QLabel* label, int32_t bgr)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, BgrToColor(bgr));
    label->setPalette(palette);
    label->setProperty("ForeColor", bgr);
}

}  // namespace tormelle
