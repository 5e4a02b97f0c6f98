#include "link/modCurveDisplay.h"

#include "toolbox/modConvert.h"
#include "toolbox/modFormatNumber.h"

namespace tormelle {

namespace {

/// The formatter writes "." when asked, so reading back does not depend on the locale.
float readBack(const QString& text) { return CSng(text); }

}  // namespace

float DisplayRoundedReadingByText(float value, bool fourDecimals)
{
    return readBack(fkt_FormatSngToStr(value, true, true, true, false, fourDecimals));
}

float DisplayRoundedCutByText(float value) { return readBack(fkt_FormatSngToStr(value, true, true, false, false, false)); }

float curve_display_detail::roundedByText(float value, bool fourDecimals)
{
    return readBack(fkt_FormatSngToStr(value, true, true, false, false, fourDecimals));
}

}  // namespace tormelle
