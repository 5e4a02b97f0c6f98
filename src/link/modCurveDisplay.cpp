#include "link/modCurveDisplay.h"

#include "toolbox/modFormatNumber.h"

#include <cmath>
#include <limits>

namespace tormelle {

namespace {

/// The formatter writes "." when asked, so reading back does not depend on the locale. A text that
/// does not read as a single (the formatter reported a failure) leaves the value as it was: the
/// rounding also runs while a failed decoding unwinds and must not raise again.
float readBack(const QString& text, float value)
{
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (!ok || !(std::fabs(number) <= static_cast<double>(std::numeric_limits<float>::max())))
        return value;
    return static_cast<float>(number);
}

}  // namespace

float DisplayRoundedReadingByText(float value, bool fourDecimals)
{
    return readBack(fkt_FormatSngToStr(value, true, true, true, false, fourDecimals), value);
}

float DisplayRoundedCutByText(float value)
{
    return readBack(fkt_FormatSngToStr(value, true, true, false, false, false), value);
}

float curve_display_detail::roundedByText(float value, bool fourDecimals)
{
    return readBack(fkt_FormatSngToStr(value, true, true, false, false, fourDecimals), value);
}

}  // namespace tormelle
