/*
 * Recomputes the envelope and trend bands from the shared edit state and redraws them on the given
 * window, unless the X range is empty to three decimals.
 */
#include "evaleditor/modHkEditor.h"

#include "evaluation/modHkBand.h"
#include "curveview/modHkDisplay.h"
#include "records/EnvelopeEditState.h"
#include "toolbox/modServices.h"

#include <cmath>
#include <cstdint>

namespace tormelle {

namespace {

/// The value as the "#.###" number format rounds it: thousandths, halves away from zero.
long long Thousandths(float value) { return std::llround(static_cast<double>(value) * 1000.0); }

}  // namespace

int fkt_ProgramRedrawEnvelope(QWidget* window)
{
    const EnvelopeEditState& s = envelopeEditState();
    // 1.0001 and 1.0004 both give 1000 and are refused; 1.0004 and 1.0006 give 1000 and 1001 and
    // pass.
    if (Thousandths(s.sngHkXMin) == Thousandths(s.sngHkXMax)) {
        uiServices().msgBox(QString::fromUtf8(kHkEqualXRangeText), vbCritical, QString());
        uiServices().setBusyCursor(false);
        return 0;
    }
    uiServices().setBusyCursor(true);
    int16_t referenceRange = 0;
    fkt_HkBerechneHuellkurve(referenceRange);
    fkt_HkBerechneTrendKurve();
    sub_HkAktuellenHkModusAnzeigen(window);
    sub_HkKurvenAnzeigenUndAktualisieren(window);
    uiServices().setBusyCursor(false);
    return -1;
}

}  // namespace tormelle
