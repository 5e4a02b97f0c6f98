// The editor's evaluation-window page, zoom frame and graph mouse: a window's type, sides and limits
// typed on its tab and kept in the program, the manual and automatic zoom and the repeated zoom step,
// and the graph's mouse, which zooms, pans, draws the selected window with the right button and
// drags it with the left one.

#include "programeditor/frmProgram.h"

#include "graph/CWGraph.h"
#include "graph/CWNumEdit.h"
#include "link/CommContext.h"
#include "curveview/modMeasureGraph.h"
#include "curveview/modProgramGraphWindows.h"
#include "curveview/modProgramGraphZoom.h"
#include "curveview/modProgramStatusBar.h"
#include "curveview/modResultViewFillers.h"
#include "programeditor/modProgram.h"
#include "records/AppSettings.h"
#include "records/ProgramModel.h"
#include "toolbox/EditorChanges.h"
#include "toolbox/modConvert.h"
#include "toolbox/modEventPasses.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace tormelle {

namespace {

constexpr uint8_t kStateChanged = 1;
/// The right-hand page of the evaluation page that shows the window tabs.
constexpr int kWindowsPage = 1;
/// What the repeat timer repeats.
constexpr int16_t kRepeatZoomIn = 5;
constexpr int16_t kRepeatZoomOut = 6;
constexpr int16_t kRepeatNothing = -1;

// Change flag of group 5, shared by the fields of the window page and the graph's mouse. It comes
// back as a reference so that the check procedures can set it directly.
int16_t& WindowFlag() { return editorChanges().intProgramChanged[5]; }
QString StateText(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }
QString ValueText(const CWNumEdit* field) { return QString::number(field->Value(), 'g', 15); }

/// Twips of the graph's mouse events per pixel of the graph.
double MouseDivisor()
{
    // A setting of zero or below cannot serve as a divisor, so 15 takes its place. With 15 a mouse
    // position of 1500 becomes pixel column 100.
    const double div = appSettings().dblMouseScreenDiv;
    return div > 0 ? div : 15.0;
}

}  // namespace

// Pairs the change signals with the focus handlers they depend on: onFocus stores the old value,
// and the change handler later compares the new one with it. The stored values are shared members,
// so a control without a focus handler would be compared with what another control left there.
void frmProgram::connectWindowsAndZoom()
{
    // The window page.
    connect(tabWindow, &QTabWidget::currentChanged, this, [this] { tabWindow_Click(); });
    onFocus(cboFtyp, [this] { intGotFocusValue = static_cast<int16_t>(cboFtyp->currentIndex()); });
    connect(cboFtyp, &QComboBox::currentIndexChanged, this, [this] { cboFtyp_Click(); });
    for (QComboBox* side : {cboFein, cboFaus}) {
        onFocus(side, [this, side] { intGotFocusValue = static_cast<int16_t>(side->currentIndex()); });
        connect(side, &QComboBox::currentIndexChanged, this, [this](int index) {
            // The dependent controls are brought up to date before the check reports the change to
            // the status bar.
            fkt_ProgramSetDialogControlFormat();
            int16_t now = static_cast<int16_t>(index);
            fktProgramCheckControlValue(intGotFocusValue, now, WindowFlag());
        });
    }
    for (CWNumEdit* field : {txtFgrzXMin, txtFgrzXMax, txtFgrzYMin, txtFgrzYMax}) {
        // Arms a single comparison in txtFgrz_Change. The first change after getting the focus is
        // compared with this text; later ones skip the comparison until the field gets the focus
        // again.
        onFocus(field->lineEdit(), [this, field] {
            bolFgrzGotFocus = kTrue;
            strGotFocusString = field->Text();
        });
        connect(field, &CWNumEdit::ValueChanged, this, [this, field] { txtFgrz_Change(field); });
    }

    // The zoom frame.
    onFocus(optManualZoom, [this] { strGotFocusString = StateText(optManualZoom->isChecked()); });
    connect(optManualZoom, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            optManualZoom_Click();
    });
    // The fields take no typing while the zoom is automatic, also when the program chose it.
    connect(optAutozoom, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            sub_FormatSetZoomFields(this, false);
    });
    // onFocus is not used for this option, so the filter has to be installed here. Without it
    // eventFilter would not see the mouse press that starts the automatic zoom.
    optAutozoom->installEventFilter(this);
    // toggled comes only when an option changes, so the state present at this point has to be
    // applied once by hand.
    sub_FormatSetZoomFields(this, optManualZoom->isChecked());
    for (CWNumEdit* field : {txtZoomXMin, txtZoomXMax, txtZoomYMin, txtZoomYMax}) {
        onFocus(field->lineEdit(), [this, field] { strGotFocusString = ValueText(field); });
        connect(field, &CWNumEdit::ValueChanged, this, [this, field] { txtZoom_Change(field); });
    }
    connect(TimerButtonRepeat, &QTimer::timeout, this, [this] { TimerButtonRepeat_Timer(); });

    // The graph.
    connect(graph, &CWGraph::MouseDown, this, &frmProgram::graph_MouseDown);
    connect(graph, &CWGraph::MouseMove, this, &frmProgram::graph_MouseMove);
    connect(graph, &CWGraph::MouseUp, this, &frmProgram::graph_MouseUp);
    connect(graph, &CWGraph::AnnotationChanged, this, &frmProgram::graph_AnnotationChanged);
}

// ---- The window page -----------------------------------------------------------------------------

void frmProgram::tabWindow_Click()
{
    EditorChanges& changes = editorChanges();
    // While this is 0, txtFgrz_Change and the check procedures return at once, so showing another
    // window's values does not count as an edit.
    changes.intProgramLoaded = 0;
    // intWindowNo still names the window being left. The call stores the controls under that
    // number first and then moves the number to the new tab.
    fkt_ProgramGetAndSetWindowsValues(commContext().intWindowNo);
    changes.intProgramLoaded = kTrue;
}

void frmProgram::cboFtyp_Click()
{
    // The new type is applied and stored before the check, so the status bar is told about a model
    // that already holds it.
    fkt_ProgramGetCompleteWindowSettings();
    int16_t now = static_cast<int16_t>(cboFtyp->currentIndex());
    fktProgramCheckControlValue(intGotFocusValue, now, WindowFlag());
}

void frmProgram::txtFgrz_Change(CWNumEdit* field)
{
    // Leaves out changes that come from the exchange of a minimum and maximum and those made while
    // the fields are being filled.
    if (bolFgrzSwapActive == kTrue || editorChanges().intProgramLoaded == 0)
        return;
    const int16_t w = commContext().intWindowNo;
    if (bolFgrzGotFocus == kTrue) {
        bolFgrzGotFocus = 0;
        QString now = field->Text();
        // Marking the limits as edited matters further down: fkt_ProgramSetVarFgrzFromCtrlFgrz
        // then also copies the Y limits to FTRE1 and FTRE2.
        if (fktProgramCheckControlString(strGotFocusString, now, WindowFlag()) == kTrue && w >= 1 && w <= kMeasWindowCount)
            programModel().Windows[static_cast<size_t>(w - 1)].intWindowLimitsEdited = kTrue;
        fkt_ProgramSetAnnotationAndCaptionFromTxt(w);
    }
    // The limits are put in order before the annotation and the model take them, so neither
    // receives a minimum above its maximum.
    fktProgramCheckFgrzMinMax();
    fkt_ProgramSetAnnotationAndCaptionFromTxt(w);
    fkt_ProgramSetVarFgrzFromCtrlFgrz(static_cast<int16_t>(w - 1));
    fkt_MeasureShowAndScaleGraphic(this, *graph, 0, 0);
}

// Exchanges the contents of a pair when the maximum is the smaller one: a minimum of 5 and a
// maximum of 3 become 3 and 5. Equal values stay as they are, which leaves a window without width
// or height.
void frmProgram::fktProgramCheckFgrzMinMax()
{
    const auto exchange = [this](CWNumEdit* minimum, CWNumEdit* maximum) {
        // Compared in single precision, the precision in which the model keeps the limits, so a
        // difference lost there does not cause an exchange.
        if (CSng(maximum->Value()) < CSng(minimum->Value())) {
            // Raised before the first setValue, because in between both fields hold the same value
            // and txtFgrz_Change must not act on that state.
            bolFgrzSwapActive = kTrue;
            const double former = minimum->Value();
            minimum->setValue(maximum->Value());
            maximum->setValue(former);
        }
    };
    exchange(txtFgrzXMin, txtFgrzXMax);
    exchange(txtFgrzYMin, txtFgrzYMax);
    bolFgrzSwapActive = 0;
}

// ---- The zoom frame ------------------------------------------------------------------------------

void frmProgram::TimerButtonRepeat_Timer()
{
    // After a mouse release intRepeatAction is kRepeatNothing, which matches neither branch, so a
    // late tick of the timer does not zoom.
    if (intRepeatAction == kRepeatZoomIn)
        fkt_ProgramGraphZoom(0, this);
    else if (intRepeatAction == kRepeatZoomOut)
        fkt_ProgramGraphZoom(1, this);
}

void frmProgram::optManualZoom_Click()
{
    sub_FormatSetZoomFields(this, true);
    QString now = StateText(optManualZoom->isChecked());
    fktProgramCheckControlString(strGotFocusString, now, editorChanges().intProgramChanged[2]);
}

// Called by eventFilter on the press. A radio button changes its state on release, so isChecked()
// still gives the state from before the click here.
void frmProgram::optAutozoom_MouseDown()
{
    sub_FormatSetZoomFields(this, false);
    fkt_MeasureShowAndScaleGraphic(this, *graph, kTrue, 0);
    QString now = StateText(optAutozoom->isChecked());
    fktProgramCheckControlString(strGotFocusString, now, editorChanges().intProgramChanged[2]);
}

void frmProgram::txtZoom_Change(CWNumEdit* field)
{
    // The mode of txtZoomXMax decides for the four zoom fields together: unless it takes input, a
    // change in any of them is neither tracked nor drawn.
    if (txtZoomXMax->Mode() != kNumEditInput)
        return;
    // While the editor is filled its fields are set one by one; the filler scales when all are set.
    if (editorChanges().intProgramLoaded == 0)
        return;
    QString now = field->Text();
    fktProgramCheckControlString(strGotFocusString, now, editorChanges().intProgramChanged[2]);
    fkt_MeasureShowAndScaleGraphic(this, *graph, 0, 0);
}

// ---- The graph's mouse ---------------------------------------------------------------------------

bool frmProgram::windowsPageShown() const { return SSTab2->currentIndex() == kWindowsPage; }

// The button is the one stored at the press, since move and release ignore the button they are
// given. graph_MouseUp sets it to -1, so moving the mouse without a press draws nothing.
bool frmProgram::drawsSelectedWindow(int16_t shift) const
{
    return windowsPageShown() && shift == 0 && intMouseButton == kMouseRight && cboFtyp->currentIndex() != 0;
}

int16_t frmProgram::selectedWindowNo() const { return static_cast<int16_t>(tabWindow->currentIndex() + 1); }

// Places the selected window's rectangle between the press point and the given point. With a
// divisor of 15, a press at 1500, 3000 and a point at 3000, 1500 give columns 100 to 200 and rows
// 200 to 100. Returns false with the annotation untouched when an area is required and there is
// none.
bool frmProgram::placeSelectedWindow(double x, double y, bool onlyWithArea)
{
    const double div = MouseDivisor();
    const double x0 = dblMouseDownX / div;
    const double x1 = x / div;
    const double y0 = dblMouseDownY / div;
    const double y1 = y / div;
    // Pixel rows count downwards: the larger row is the lower axis value.
    const std::vector<double> px{std::min(x0, x1), std::max(x0, x1)};
    const std::vector<double> py{std::max(y0, y1), std::min(y0, y1)};
    // Exact comparison is enough: equal mouse positions divided by the same divisor give equal
    // results.
    if (onlyWithArea && (px[0] == px[1] || py[0] == py[1]))
        return false;
    CWAnnotation& a = graph->Annotations().Item(selectedWindowNo());
    // The coordinates are handed over as pixels and the kind is then set back to axis values,
    // which is what the limit fields are filled from.
    a.setCoordinateKind(kCoordPixels);
    a.Shape().setXCoordinates(px);
    a.Shape().setYCoordinates(py);
    a.setCoordinateKind(kCoordAxis);
    return true;
}

void frmProgram::graph_MouseDown(int16_t button, int16_t shift, float x, float y)
{
    // Stored before the pending events run, because a move or release handled in there already
    // reads the press position, button and shift state.
    dblMouseDownX = x;
    dblMouseDownY = y;
    intMouseButton = button;
    intMouseShift = shift;
    // False means the editor did not outlive the events, so no member may be touched after it.
    if (!ProcessPendingEventsKeeps(this))
        return;
    const bool windows = windowsPageShown();
    // The modifiers are compared for equality, so a value that combines Ctrl and Shift matches
    // none of the branches.
    if (button == kMouseLeft && shift == kCtrlKey) {
        graph->setCursor(Qt::CrossCursor);
        graph->setTrackMode(kTrackZoomRectXY);
    } else if (windows && button == kMouseRight && shift == 0 && cboFtyp->currentIndex() != 0) {
        graph->setCursor(Qt::CrossCursor);
        graph->setTrackMode(kTrackEventsAndDrag);
    } else if (shift == kShiftKey && button == kMouseLeft) {
        graph->setCursor(Qt::WaitCursor);
        // Set before the first step, so that the repeat timer finds the direction when it ticks.
        intRepeatAction = kRepeatZoomIn;
        fkt_ProgramGraphZoom(0, this);
    } else if (shift == kShiftKey && button == kMouseRight) {
        graph->setCursor(Qt::WaitCursor);
        intRepeatAction = kRepeatZoomOut;
        fkt_ProgramGraphZoom(1, this);
    } else if (windows && button == kMouseLeft && shift == 0) {
        graph->setTrackMode(kTrackEventsAndDrag);
    } else if (button == kMouseLeft && shift == 0) {
        graph->setTrackMode(kTrackPanXY);
        graph->setCursor(Qt::SizeAllCursor);
    }
}

void frmProgram::graph_MouseMove(int16_t, int16_t, float x, float y)
{
    // The pending events handled below can bring further mouse moves; the busy mark drops them
    // instead of nesting the drawing.
    if (intMouseMoveBusy == kTrue)
        return;
    intMouseMoveBusy = kTrue;
    fkt_MeasureShowAndScaleGraphic(this, *graph, 0, kTrue);
    if (!ProcessPendingEventsKeeps(this))
        return;
    if (drawsSelectedWindow(intMouseShift)) {
        placeSelectedWindow(x, y, false);
        EditorChanges& changes = editorChanges();
        // Stays 0 until the button is released, so the limit fields can follow the mouse without
        // running their own change handling. m_trackingOffForDrawing remembers that this has to be
        // undone.
        changes.intProgramLoaded = 0;
        m_trackingOffForDrawing = true;
        fkt_ProgramSetTxtFromAnnotation(selectedWindowNo());
        // The field handlers are off during the drawing, so the group is marked by hand.
        WindowFlag() = kTrue;
    }
    intMouseMoveBusy = 0;
}

void frmProgram::graph_MouseUp(int16_t, int16_t shift, float x, float y)
{
    if (!ProcessPendingEventsKeeps(this))
        return;
    EditorChanges& changes = editorChanges();
    if (drawsSelectedWindow(shift)) {
        const int16_t w = selectedWindowNo();
        // A release in the press column or row (or without a move) puts the stored window back.
        if (!placeSelectedWindow(x, y, true))
            fkt_ProgramSetAnnotationAndCaptionFromVar(*graph, w);
        // Off only while the fields take over the rectangle. The limits then reach the model
        // through the explicit call below and not through txtFgrz_Change.
        changes.intProgramLoaded = 0;
        fkt_ProgramSetTxtFromAnnotation(w);
        changes.intProgramLoaded = kTrue;
        fkt_ProgramSetVarFgrzFromCtrlFgrz(static_cast<int16_t>(w - 1));
        fkt_ProgramStatusBarProgramChanged(this, kStateChanged, commContext().intCurrentDevice, programModel().intSource);
    } else if (m_trackingOffForDrawing) {
        // A drawing that ended with a shift key held: change tracking comes back all the same.
        changes.intProgramLoaded = kTrue;
    }
    m_trackingOffForDrawing = false;
    if (!ProcessPendingEventsKeeps(this))
        return;
    intRepeatAction = kRepeatNothing;
    // -1 matches no button, so moves after the release do not go on drawing.
    intMouseShift = -1;
    intMouseButton = -1;
    fkt_MeasureShowAndScaleGraphic(this, *graph, 0, kTrue);
    graph->unsetCursor();
    graph->setTrackMode(kTrackEventsAndDrag);
    // Comes last because the editor may end in it; nothing of this object is used afterwards.
    ProcessPendingEvents();
}

void frmProgram::graph_AnnotationChanged(int32_t index)
{
    graph->setCursor(Qt::SizeAllCursor);
    // A dragged window marks the windows changed in automatic zoom as well, so that closing asks.
    WindowFlag() = kTrue;
    const int16_t w = commContext().intWindowNo;
    // The number indexes the windows from 1, so it is checked before 1 is taken off.
    if (w >= 1 && w <= kMeasWindowCount)
        programModel().Windows[static_cast<size_t>(w - 1)].intWindowLimitsEdited = kTrue;
    fkt_ProgramStatusBarProgramChanged(this, kStateChanged, commContext().intCurrentDevice, programModel().intSource);
    EditorChanges& changes = editorChanges();
    changes.intProgramLoaded = 0;
    const auto windowNo = static_cast<int16_t>(index);
    fkt_ProgramSetTxtFromAnnotation(windowNo);
    // A rectangle dragged past its own edge can come back with its corners reversed, so the fields
    // are put in order before they are stored.
    fktProgramCheckFgrzMinMax();
    changes.intProgramLoaded = kTrue;
    // With the edited mark set above, this also carries the new Y limits into FTRE1 and FTRE2.
    fkt_ProgramSetVarFgrzFromCtrlFgrz(static_cast<int16_t>(windowNo - 1));
}

}  // namespace tormelle
