/*
 * Builds and lays out the controls shared by the editor windows over the program editor, and
 * handles zooming and panning by mouse on their graph. Controls are created at design positions in
 * twips under fixed object names, and the later functions find the zoom controls by those names.
 * The Fit functions measure captions and formats, so these must be set first; the widths they
 * return feed the least window width. A mouse press stores its zoom action in the caller's
 * EditorGraphMouse, the repeat tick reads it and the release clears it.
 */
#include "evaleditor/modEditorWindow.h"

#include "evaleditor/ProgramEditorLink.h"
#include "graph/CWGraph.h"
#include "graph/CWNumEdit.h"
#include "curveview/modCurveWindows.h"
#include "curveview/modMeasureGraph.h"
#include "curveview/modProgramGraphZoom.h"
#include "records/MeasCycleData.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modFormatNumber.h"
#include "toolbox/modSystemForms.h"
#include "toolbox/modText.h"
#include "toolbox/modEventPasses.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace tormelle {

namespace {

/// Annotations of the program editor's graph that carry its evaluation windows.
constexpr int32_t kProgramWindowAnnotations = 10;
// Indexed in the order Tip, Accept, Cancel, Help. The edges already include kButtonGap: 7800 + 735
// + 105 = 8640, and the last button ends at 11280 + 375 = 11655.
constexpr std::array<int, 4> kButtonLefts = {7800, 8640, 9960, 11280};
constexpr std::array<int, 4> kButtonWidths = {735, 1215, 1215, 375};
constexpr int kButtonTop = 7440;
constexpr double kButtonGap = 105;
/// The zoom frame as designed [twips]: the options' width, the fields' left edge, width and spacing,
/// and the frame's margin right of the last field.
constexpr double kZoomOptionWidth = 1095;
constexpr double kZoomFieldsLeft = 1440;
constexpr double kZoomFieldWidth = 1000;
constexpr double kZoomFieldGap = 80;
constexpr double kZoomRightMargin = 95;
/// Space between the zoom frame and what stands right of it [twips].
constexpr double kColumnGap = 105;
constexpr int16_t kActionZoomIn = 5;
constexpr int16_t kActionZoomOut = 6;

}  // namespace

void MakeEditorZoomFrame(QWidget* window, EvaluationEditorControls& editor)
{
    using controls::Make;
    QGroupBox* frame = Make<QGroupBox>(window, "fraZoom");
    editor.fraZoom = frame;
    SetTwipsGeometry(frame, 120, 6840, 5775, 975);
    editor.optManualZoom = Make<QRadioButton>(frame, "optManualZoom");
    SetTwipsGeometry(editor.optManualZoom, 240, 240, 1095, 255);
    editor.optAutozoom = Make<QRadioButton>(frame, "optAutozoom");
    SetTwipsGeometry(editor.optAutozoom, 240, 600, 1095, 255);
    // Both options have the frame as parent, so Qt makes them exclusive and checking one clears
    // the other.
    editor.optAutozoom->setChecked(true);
    // Addresses of the struct's pointers, so that the loop fills the members themselves. The order
    // must match the two name arrays below.
    const std::array<CWNumEdit**, 4> fields = {&editor.txtZoomXMin, &editor.txtZoomXMax, &editor.txtZoomYMin,
                                               &editor.txtZoomYMax};
    const std::array<QLabel**, 4> labels = {&editor.labZoomXmin, &editor.labZoomXmax, &editor.labZoomYmin,
                                            &editor.labZoomYmax};
    const char* const fieldNames[] = {"txtZoomXMin", "txtZoomXMax", "txtZoomYMin", "txtZoomYMax"};
    const char* const labelNames[] = {"labZoomXmin", "labZoomXmax", "labZoomYmin", "labZoomYmax"};
    for (size_t i = 0; i < 4; ++i) {
        // The fourth field starts at 1440 + 3 * 1080 = 4680 and ends at 5680, which leaves
        // kZoomRightMargin to the frame's width of 5775.
        const double left = kZoomFieldsLeft + (kZoomFieldWidth + kZoomFieldGap) * static_cast<double>(i);
        *fields[i] = Make<CWNumEdit>(frame, fieldNames[i]);
        SetTwipsGeometry(*fields[i], left, 480, kZoomFieldWidth, 315);
        *labels[i] = Make<QLabel>(frame, labelNames[i]);
        SetTwipsGeometry(*labels[i], left, 240, kZoomFieldWidth, 240);
    }
}

double FitEditorZoomFrame(QWidget* window)
{
    const auto twips = [](int pixels) { return PixelsToTwips(pixels); };
    auto* frame = FormControl<QGroupBox>(window, QStringLiteral("fraZoom"));
    // The designed width is the lower bound; both options then get the wider of the two caption
    // widths.
    double options = kZoomOptionWidth;
    std::array<QRadioButton*, 2> optionButtons{};
    for (size_t i = 0; i < 2; ++i) {
        optionButtons[i] = FormControl<QRadioButton>(window, QLatin1String(i == 0 ? "optManualZoom" : "optAutozoom"));
        options = std::max(options, twips(CaptionRoom(optionButtons[i]).width()));
    }
    for (QRadioButton* option : optionButtons)
        option->resize(TwipsToPixels(options), option->height());
    const char* const fieldNames[] = {"txtZoomXMin", "txtZoomXMax", "txtZoomYMin", "txtZoomYMax"};
    const char* const labelNames[] = {"labZoomXmin", "labZoomXmax", "labZoomYmin", "labZoomYmax"};
    std::array<CWNumEdit*, 4> fields{};
    std::array<QLabel*, 4> labels{};
    double width = kZoomFieldWidth;
    for (size_t i = 0; i < 4; ++i) {
        fields[i] = FormControl<CWNumEdit>(window, QLatin1String(fieldNames[i]));
        labels[i] = FormControl<QLabel>(window, QLatin1String(labelNames[i]));
        // One common width for the four fields and labels, so the widest of them decides the
        // spacing of the whole row.
        width = std::max({width, twips(fields[i]->minimumSizeHint().width()), twips(labels[i]->sizeHint().width())});
    }
    // With options at 1095 this is 240 + 1095 + 105 = 1440, the designed edge, so the fields move
    // right only when an option caption needs more room.
    const double first = std::max(kZoomFieldsLeft, 240 + options + kColumnGap);
    for (size_t i = 0; i < 4; ++i) {
        const double left = first + (width + kZoomFieldGap) * static_cast<double>(i);
        SetTwipsGeometry(fields[i], left, twips(fields[i]->y()), width, twips(fields[i]->height()));
        SetTwipsGeometry(labels[i], left, twips(labels[i]->y()), width, twips(labels[i]->height()));
    }
    // As designed: 1440 + 4 * 1000 + 3 * 80 + 95 = 5775. The height stays as it is.
    const double frameWidth = first + 4 * width + 3 * kZoomFieldGap + kZoomRightMargin;
    frame->resize(TwipsToPixels(frameWidth), frame->height());
    return frameWidth;
}

void MakeEditorButtons(QWidget* window, EditorWindowControls& editor)
{
    // Same order as the names and as kButtonLefts and kButtonWidths, which share the index.
    const std::array<QPushButton**, 4> buttons = {&editor.cmdTipp, &editor.cmdOK, &editor.cmdCancel,
                                                  &editor.cmdHelp};
    const char* const names[] = {"cmdTipp", "cmdOK", "cmdCancel", "cmdHelp"};
    for (size_t i = 0; i < 4; ++i) {
        *buttons[i] = controls::MakeButton(window, names[i]);
        SetTwipsGeometry(*buttons[i], kButtonLefts[i], kButtonTop, kButtonWidths[i], 375);
    }
    (*buttons[3])->setIcon(window->style()->standardIcon(QStyle::SP_MessageBoxQuestion));
}

double FitEditorButtons(const std::array<QPushButton*, 4>& buttons)
{
    // Three gaps lie between four buttons. At the designed widths the row is 315 + 735 + 1215 +
    // 1215 + 375 = 3855 twips.
    double row = kButtonGap * 3;
    for (size_t i = 0; i < 4; ++i) {
        // Starts from the designed width, not the current one, so a repeated call with a shorter
        // caption can narrow the button again.
        const int width = std::max(TwipsToPixels(kButtonWidths[i]), CaptionRoom(buttons[i]).width());
        buttons[i]->resize(width, buttons[i]->height());
        row += PixelsToTwips(width);
    }
    return row;
}

// Works from the right edge leftwards with the buttons' current widths, so FitEditorButtons has to
// run before it. With right at 11655 and designed widths, Help lands at 11280 and Cancel at 11280
// - 105 - 1215 = 9960.
void PlaceEditorButtons(const std::array<QPushButton*, 4>& buttons, double right, double dH)
{
    double left = right;
    // The index is unsigned: the test comes before the decrement, so the body sees 3 down to 0
    // without wrapping.
    for (size_t i = 4; i-- > 0;) {
        const double width = PixelsToTwips(buttons[i]->width());
        left -= width;
        SetTwipsGeometry(buttons[i], left, kButtonTop + dH, width, PixelsToTwips(buttons[i]->height()));
        left -= kButtonGap;
    }
}

double EditorLeastClientWidth(double zoomWidth, double columnSpan, double buttonsSpan)
{
    // 120 is the zoom frame's left edge. The designed frame gives 120 + 5775 + 105 = 6000 before
    // the wider of column and button row is added.
    return 120 + zoomWidth + kColumnGap + std::max(columnSpan, buttonsSpan);
}

int32_t EditorLeastWidth(double twips)
{
    const double pixel = PixelsToTwips(1);
    // The small subtraction keeps rounding noise from pushing an exact multiple up by a pixel. At
    // 15 twips per pixel, 1001 becomes 67 pixels, or 1005 twips.
    return static_cast<int32_t>(std::ceil(twips / pixel - 1e-6) * pixel);
}

void PlaceEditorStatusBar(QWidget* window)
{
    auto* bar = FormControl<QStatusBar>(window, QStringLiteral("sbStatusBar"));
    const int height = bar->sizeHint().height();
    // The geometry is absolute, so this has to be called again whenever the window's size changes.
    bar->setGeometry(0, window->height() - height, window->width(), height);
}

bool EditorLayoutDeltas(QWidget* window, int32_t minWidth, int32_t minHeight, double& dW, double& dH)
{
    // The frame geometry includes title bar and borders, so the minimum sizes passed in must
    // include them too.
    const auto widthTwips = static_cast<int32_t>(PixelsToTwips(window->frameGeometry().width()));
    const auto heightTwips = static_cast<int32_t>(PixelsToTwips(window->frameGeometry().height()));
    // On false, dW and dH are left untouched; the caller must not lay out with them.
    if (fkt_SystemCheckFormMinSize(window, minWidth, minHeight, widthTwips, heightTwips) != 1)
        return false;
    dW = widthTwips - minWidth;
    dH = heightTwips - minHeight;
    return true;
}

void SetEditorZoomAndButtonCaptions(QWidget* window)
{
    // A group box keeps its caption as title, while labels, push buttons and radio buttons all
    // take theirs through the Qt property "text".
    const auto caption = [window](const char* name, int text) {
        auto* control = FormControl<QWidget>(window, QLatin1String(name));
        if (auto* frame = qobject_cast<QGroupBox*>(control))
            frame->setTitle(fkt_SystemGetText(text));
        else
            control->setProperty("text", fkt_SystemGetText(text));
    };
    caption("fraZoom", 2140);
    caption("optManualZoom", 2213);
    caption("optAutozoom", 2142);
    caption("labZoomXmin", 2143);
    caption("labZoomXmax", 2144);
    caption("labZoomYmin", 2145);
    caption("labZoomYmax", 2146);
    // The zoom fields' refusal of typed letters names them as their labels do.
    const char* const zoomFields[] = {"txtZoomXMin", "txtZoomXMax", "txtZoomYMin", "txtZoomYMax"};
    // Relies on the label texts 2143 to 2146 being in field order: i = 2 gives txtZoomYMin the
    // text 2145.
    for (int i = 0; i < 4; ++i)
        FormControl<CWNumEdit>(window, QLatin1String(zoomFields[i]))
            ->setValueName(fkt_SystemGetText(2140) + QLatin1Char(' ') + fkt_SystemGetText(2143 + i));
    caption("cmdTipp", 8805);
    caption("cmdOK", 2221);
    caption("cmdCancel", 2222);
}

void SetEditorZoomFormats(QWidget* window)
{
    const MeasCycleData& cycle = measCycleData();
    // The appended quote opens a literal that the loops close after the unit, so the unit's
    // letters are not read as format characters. For the unit mm the tail is " mm" with its
    // quotes.
    const QString format = fkt_FormatMakeDialogFormatString() + QStringLiteral("\" ");
    for (const char* name : {"txtZoomXMin", "txtZoomXMax"})
        FormControl<CWNumEdit>(window, QLatin1String(name))->setFormatString(format + cycle.strUnitX + QLatin1Char('"'));
    for (const char* name : {"txtZoomYMin", "txtZoomYMax"})
        FormControl<CWNumEdit>(window, QLatin1String(name))->setFormatString(format + cycle.strUnitY + QLatin1Char('"'));
}

void EditorGraphMouseDown(QWidget* window, CWGraph& graph, EditorGraphMouse& mouse, int16_t button, int16_t shift)
{
    mouse.button = button;
    mouse.shift = shift;
    // Processing events can run other handlers. When it reports false, the window and graph are
    // not touched any more.
    if (!ProcessPendingEventsKeeps(window))
        return;
    // The modifiers are compared for equality, so Ctrl and Shift held together match no branch.
    if (button == kMouseLeft && shift == kCtrlKey) {
        graph.setCursor(Qt::CrossCursor);
        graph.setTrackMode(kTrackZoomRectXY);
    } else if (shift == kShiftKey && (button == kMouseLeft || button == kMouseRight)) {
        graph.setCursor(Qt::WaitCursor);
        // Set before the first step so that the repeat ticks find the same direction. The wait
        // cursor stays until the release.
        mouse.action = button == kMouseLeft ? kActionZoomIn : kActionZoomOut;
        fkt_ProgramGraphZoom(button == kMouseLeft ? 0 : 1, window);
    } else if (button == kMouseLeft && shift == 0) {
        graph.setTrackMode(kTrackPanXY);
        graph.setCursor(Qt::SizeAllCursor);
    }
}

void EditorGraphMouseUp(QWidget* window, CWGraph& graph, EditorGraphMouse& mouse, int16_t releaseTrackMode)
{
    if (!ProcessPendingEventsKeeps(window))
        return;
    // -1 matches neither zoom action, which stops the repetition in EditorGraphRepeat.
    mouse.action = -1;
    mouse.shift = -1;
    mouse.button = -1;
    fkt_MeasureShowAndScaleGraphic(window, graph, 0, -1);
    graph.unsetCursor();
    graph.setTrackMode(releaseTrackMode);
    ProcessPendingEvents();
}

void EditorGraphRepeat(QWidget* window, const EditorGraphMouse& mouse)
{
    // Other actions are ignored, so a tick before the first press or after a release does nothing.
    if (mouse.action == kActionZoomIn || mouse.action == kActionZoomOut)
        fkt_ProgramGraphZoom(mouse.action == kActionZoomIn ? 0 : 1, window);
}

void CopyProgramEditorGraph(CWGraph& graph)
{
    if (auto* programGraph = ProgramEditorControl<CWGraph>("graph")) {
        // The size is saved before CopyFrom and put back afterwards. Without a program editor
        // graph the copy is skipped, but the annotations are still cleared.
        const QSize size = graph.size();
        graph.CopyFrom(*programGraph);
        graph.resize(size);
    }
    CWAnnotations& annotations = graph.Annotations();
    // Annotations count from 1, and the smaller limit keeps a graph with fewer than ten within its
    // range.
    for (int32_t i = 1; i <= std::min(kProgramWindowAnnotations, annotations.Count()); ++i) {
        CWAnnotation& a = annotations.Item(i);
        a.Caption().setText(QString());
        a.Shape().setType(kShapeNone);
        a.Arrow().setVisible(false);
        a.setEnabled(false);
    }
}

}  // namespace tormelle
