/*
 * Keeps a control's place and colours as dynamic Qt properties beside what the widget shows. The
 * setters store the exact value first and then derive the palette or the pixel geometry from it.
 * The getters read the stored value back, so twips do not drift through pixel rounding and colours
 * can be compared as OLE values. A control that was never set answers with a system colour, or
 * with a place worked out from its pixels.
 */
#include "plottuner/modControls.h"

#include "toolbox/modFormControls.h"

#include <QPalette>
#include <QVariant>
#include <QWidget>

namespace tormelle::plottuner {

namespace {

const char* const kBackColor = "BackColor";
const char* const kForeColor = "ForeColor";
const char* const kLeft = "TwipsLeft";
const char* const kTop = "TwipsTop";
const char* const kWidth = "TwipsWidth";
const char* const kHeight = "TwipsHeight";

// Indexes without a case of their own get the window colour.
QPalette::ColorRole SystemColourRole(uint32_t index)
{
    switch (index) {
    case 5: return QPalette::Base;              // window background
    case 7: return QPalette::Text;              // menu text
    case 8: return QPalette::WindowText;        // window text
    case 13: return QPalette::Highlight;
    case 14: return QPalette::HighlightedText;
    case 15: return QPalette::Button;           // button face
    case 16: return QPalette::Dark;             // button shadow
    case 18: return QPalette::ButtonText;
    case 20: return QPalette::Light;            // button highlight
    case 21: return QPalette::Shadow;
    case 22: return QPalette::Midlight;
    case 23: return QPalette::ToolTipText;
    case 24: return QPalette::ToolTipBase;
    default: return QPalette::Window;
    }
}

}  // namespace

QColor OleColour(uint32_t ole, const QPalette& palette)
{
    if (ole & kOleSystemColour)
        return palette.color(QPalette::Active, SystemColourRole(ole & 0xFFu));
    // Red is the lowest byte: kOleLightGreen, 0x0080FF80, gives red 128, green 255 and blue 128.
    return QColor(static_cast<int>(ole & 0xFFu), static_cast<int>((ole >> 8) & 0xFFu),
                  static_cast<int>((ole >> 16) & 0xFFu));
}

void SetBackColor(QWidget* control, uint32_t ole)
{
    control->setProperty(kBackColor, QVariant::fromValue(ole));
    QPalette palette = control->palette();
    // System colours are resolved against the application's palette, not against the colours this
    // control was given before.
    palette.setColor(QPalette::Window, OleColour(ole, QPalette()));
    control->setPalette(palette);
    // Without this a plain child widget such as a label shows its parent's background and the new
    // colour stays unseen.
    control->setAutoFillBackground(true);
}

uint32_t BackColor(const QWidget* control)
{
    const QVariant v = control->property(kBackColor);
    // sub_ToolsCheckPositions counts on this default: a field never coloured equals kOleButtonFace
    // and so passes as empty.
    return v.isValid() ? v.value<uint32_t>() : kOleButtonFace;
}

void SetForeColor(QWidget* control, uint32_t ole)
{
    control->setProperty(kForeColor, QVariant::fromValue(ole));
    QPalette palette = control->palette();
    palette.setColor(QPalette::WindowText, OleColour(ole, QPalette()));
    control->setPalette(palette);
}

uint32_t ForeColor(const QWidget* control)
{
    const QVariant v = control->property(kForeColor);
    return v.isValid() ? v.value<uint32_t>() : kOleWindowText;
}

void SetPlace(QWidget* control, const TwipsPlace& place)
{
    control->setProperty(kLeft, place.Left);
    control->setProperty(kTop, place.Top);
    control->setProperty(kWidth, place.Width);
    control->setProperty(kHeight, place.Height);
    SetTwipsGeometry(control, place.Left, place.Top, place.Width, place.Height);
}

TwipsPlace Place(const QWidget* control)
{
    const QVariant left = control->property(kLeft);
    // SetPlace writes all four properties together, so the left one alone tells whether a place
    // was ever set.
    if (!left.isValid()) {
        const QRect g = control->geometry();
        return {PixelsToTwips(g.left()), PixelsToTwips(g.top()), PixelsToTwips(g.width()), PixelsToTwips(g.height())};
    }
    return {left.toDouble(), control->property(kTop).toDouble(), control->property(kWidth).toDouble(),
            control->property(kHeight).toDouble()};
}

}  // namespace tormelle::plottuner
