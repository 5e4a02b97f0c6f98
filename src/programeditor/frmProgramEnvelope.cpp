// The envelope page of the program editor: the four check boxes that show the envelope, trend and
// reference curves on the graph, "New ..." (a new envelope from the checked curves of the curve list)
// and "Change ..." (the program's envelope), both ending in the envelope editor. A New pressed while
// the curve list is empty waits for curves (bolNewEnvelopeButton) and runs again once they came.

#include "programeditor/frmProgram.h"

#include "evaleditor/frmHk.h"
#include "evaluation/modHkBand.h"
#include "evaluation/modHkReference.h"
#include "evaluation/modHkState.h"
#include "link/modCurveDisplay.h"
#include "link/modMeasArrays.h"
#include "curveview/modHkDisplay.h"
#include "programeditor/modProgram.h"
#include "records/CurveList.h"
#include "records/EnvelopeEditState.h"
#include "records/ProgramModel.h"
#include "toolbox/EditorChanges.h"
#include "toolbox/modConvert.h"
#include "toolbox/modCtrlChars.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"
#include "toolbox/modEventPasses.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTabWidget>

namespace tormelle {

namespace {

constexpr int kCurvePage = 0;
constexpr int kQuestionIcon = 32;
constexpr int kInformationIcon = 64;


/// A message of New under caption 2228: a note with "OK" in the second place, or the question with
/// "Yes" (first, focused) and "No". The button pressed.
int Ask(const QString& text, bool question)
{
    MessageRequest request;
    request.message = text;
    request.title = T(2228);
    if (question) {
        request.button1 = T(2231);
        request.button2 = T(2232);
        request.style = kQuestionIcon;
        request.focusButton = 1;
    } else {
        request.button2 = T(2233);
        request.style = kInformationIcon;
        request.focusButton = 2;
    }
    return uiServices().messageShow(request);
}

/// Shortens every value to what its four-significant-figure text reads back as.
void ShortenToFourFigures(PointArray<float>& values, int16_t n)
{
    for (int32_t i = 1; i <= n && i <= values.uboundOrZero(); ++i)
        values(i) = DisplayRoundedCut(values(i));
}

}  // namespace

void frmProgram::connectEnvelopePage()
{
    const auto showCurves = [this] {
        if (editorChanges().intProgramLoaded != 0)
            sub_HkKurvenAnzeigenUndAktualisieren(this);
    };
    connect(chkHkCurveOn, &QCheckBox::clicked, this, [this] {
        if (editorChanges().intProgramLoaded == 0)
            return;
        sub_HkAktuellenHkModusAnzeigen(this);
        sub_HkKurvenAnzeigenUndAktualisieren(this);
    });
    for (QCheckBox* box : {chkTrendCurveOn, chkRefCurveOn, chkRefMinMaxCurveOn})
        connect(box, &QCheckBox::clicked, this, showCurves);
    connect(cmdHkNew, &QPushButton::clicked, this, [this] { cmdHkNew_Click(); });
    connect(cmdHkChange, &QPushButton::clicked, this, [this] { cmdHkChange_Click(); });
}

void frmProgram::cmdHkNew_Click()
{
    if (!ProcessPendingEventsKeeps(this))
        return;
    const CurveList& curves = curveList();
    if (curves.intCurveCount == 0) {
        SSTab2->setCurrentIndex(kCurvePage);
        highlightCurveButtons();
        Ask(FormatInsertParam(T(2226), kLineBreak), false);
        bolNewEnvelopeButton = kTrue;
        return;
    }
    if (checkedCurveCount() == 0) {
        Ask(T(2250), false);
        bolNewEnvelopeButton = 0;
        return;
    }
    bolNewEnvelopeButton = 0;
    if (Ask(FormatInsertParam(T(2229), kLineBreak), true) != 1)
        return;

    fkt_ProgramEnableButtons(0);
    sub_HkSaveState();
    EnvelopeEditState& s = envelopeEditState();
    editorChanges().intTrendTrackingReset = kTrue;
    s.intHkRefFromCurves = kTrue;
    uiServices().setBusyCursor(true);

    fkt_HkCalcReferenceCurveData();
    const int16_t n = s.intHkPointCount;
    for (PointArray<float>* values : {&s.sngHkRefY, &s.sngHkRefX, &s.sngHkRefMin, &s.sngHkRefMax})
        fkt_HkReDimSngValueArray(*values, n);
    if (!ProcessPendingEventsKeeps(this)) {
        uiServices().setBusyCursor(false);
        return;
    }
    for (PointArray<float>* values :
         {&s.sngHkRefY, &s.sngHkRefX, &s.sngHkRefMin, &s.sngHkRefMax, &s.sngHkTolLow, &s.sngHkTolHigh})
        ShortenToFourFigures(*values, n);
    s.intHkRefValid = kTrue;
    programModel().HSTA = 1;

    int16_t useReferenceRange = kTrue;
    fkt_HkBerechneHuellkurve(useReferenceRange);
    // The trend starts at the reference curve.
    int16_t count = n;
    sub_FormatCopySngArray(s.sngHkRefY, s.sngHkTrendY, count);
    count = n;
    sub_FormatCopyIntArray(s.intHkRefY, s.intHkTrendY, count);
    fkt_HkBerechneTrendKurve();

    uiServices().setBusyCursor(false);
    if (!ProcessPendingEventsKeeps(this))
        return;
    int16_t isNew = kTrue;
    sub_HkOpenEditor(isNew);
}

void frmProgram::cmdHkChange_Click()
{
    fkt_ProgramEnableButtons(0);
    sub_HkSaveState();
    EnvelopeEditState& s = envelopeEditState();
    s.sngHkXMinLimit = s.sngHkRefXFirst;
    s.sngHkXMaxLimit = s.sngHkRefXLast;
    int16_t isNew = 0;
    sub_HkOpenEditor(isNew);
}

}  // namespace tormelle
