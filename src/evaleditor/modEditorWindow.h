#pragma once
// What the evaluation editors and the curve teach-in opened over the program editor share: the
// controls each of them has, the zoom frame with its two options and four fields, the four command
// buttons, their captions, the zoom fields' formats, the mouse on the graph, and the program editor's
// graph look copied into the editor's graph.

#include <array>
#include <cstdint>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTimer;
class QWidget;

namespace tormelle {

class CWGraph;
class CWNumEdit;

/// The controls every editor window over the program editor has, named like their objects: the zoom
/// frame with its four fields under their labels, the Tip, Accept, Cancel and Help buttons, the
/// status bar, and the timer that repeats a zoom step while Shift and a mouse button are held.
struct EditorWindowControls {
    QGroupBox* fraZoom = nullptr;
    CWNumEdit* txtZoomXMin = nullptr;
    CWNumEdit* txtZoomXMax = nullptr;
    CWNumEdit* txtZoomYMin = nullptr;
    CWNumEdit* txtZoomYMax = nullptr;
    QLabel* labZoomXmin = nullptr;
    QLabel* labZoomXmax = nullptr;
    QLabel* labZoomYmin = nullptr;
    QLabel* labZoomYmax = nullptr;
    QPushButton* cmdTipp = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    QPushButton* cmdHelp = nullptr;
    QStatusBar* sbStatusBar = nullptr;
    QTimer* TimerButtonRepeat = nullptr;

    /// The zoom fields: X from, X to, Y from, Y to.
    std::array<CWNumEdit*, 4> zoomFields() const { return {txtZoomXMin, txtZoomXMax, txtZoomYMin, txtZoomYMax}; }
    /// The buttons in the order of their row: Tip, Accept, Cancel, Help.
    std::array<QPushButton*, 4> buttons() const { return {cmdTipp, cmdOK, cmdCancel, cmdHelp}; }
};

/// The controls of the evaluation editors (envelope, clinch): those of every editor window and the
/// zoom frame's options, manual and automatic.
struct EvaluationEditorControls : EditorWindowControls {
    QRadioButton* optManualZoom = nullptr;
    QRadioButton* optAutozoom = nullptr;
};

/// The zoom frame `fraZoom` at 120, 6840 twips (5775 × 975) with `optManualZoom` and `optAutozoom`
/// (selected) and the fields `txtZoomXMin`, `txtZoomXMax`, `txtZoomYMin`, `txtZoomYMax` under their
/// labels `labZoomXmin` … `labZoomYmax`.
void MakeEditorZoomFrame(QWidget* window, EvaluationEditorControls& editor);
/// Fits the zoom frame to its captions and numbers: the options as designed or as wide as their
/// captions, the fields beside them each as designed or as wide as the widest number its format shows
/// (as the program editor's zoom fields), each label as wide as its field or its caption, the frame
/// around them. Returns the frame's width [twips] (5775 as designed).
double FitEditorZoomFrame(QWidget* window);
/// The buttons `cmdTipp`, `cmdOK`, `cmdCancel` and `cmdHelp` (a picture only), in this order, at
/// their places at the window's minimum size.
void MakeEditorButtons(QWidget* window, EditorWindowControls& editor);
/// Each of the four buttons as designed or as wide as its caption; returns the width of the row
/// [twips] with the gaps between the buttons.
double FitEditorButtons(const std::array<QPushButton*, 4>& buttons);
/// The four buttons side by side in their order, the last one ending at `right` [twips], dH twips
/// below their places at the minimum size.
void PlaceEditorButtons(const std::array<QPushButton*, 4>& buttons, double right, double dH);
/// The least client width [twips] of an editor window whose bottom row holds the zoom frame
/// (zoomWidth) at the left and, right of it, the column of frames (columnSpan from its left edge to the
/// window's right edge) above the row of buttons (buttonsSpan from the first button's left edge to the
/// window's right edge).
double EditorLeastClientWidth(double zoomWidth, double columnSpan, double buttonsSpan);
/// A least width [twips] rounded up to whole pixels, for the minimum-size check of the window.
int32_t EditorLeastWidth(double twips);
/// Puts the status bar at the bottom of the window at the height its panels need (they are made when
/// the first status text is shown).
void PlaceEditorStatusBar(QWidget* window);
/// The window's size against its minimum (twips): false when the minimum-size check enlarged the
/// window or it is minimised; else true, with dW and dH the twips by which it is wider and higher.
bool EditorLayoutDeltas(QWidget* window, int32_t minWidth, int32_t minHeight, double& dW, double& dH);
/// The captions of the zoom frame, its options and labels, and of the Tip, Accept and Cancel buttons.
void SetEditorZoomAndButtonCaptions(QWidget* window);
/// The zoom fields' format: the dialog number format, a blank and the unit of X or Y.
void SetEditorZoomFormats(QWidget* window);
/// The mouse on an editor's graph: the last press and the zoom that TimerButtonRepeat repeats.
struct EditorGraphMouse {
    int16_t button = 0;
    int16_t shift = 0;
    int16_t action = 0;  ///< 5 zoom in, 6 zoom out; -1 (or 0 before the first release) none
};
/// A press: Ctrl with the left button the rectangle zoom (crosshair), Shift with the left or right
/// button one zoom step in or out that the repeat timer repeats, the left button alone panning.
void EditorGraphMouseDown(QWidget* window, CWGraph& graph, EditorGraphMouse& mouse, int16_t button, int16_t shift);
/// The release: no repeat any more, the axis limits into the zoom fields, the graph back to
/// `releaseTrackMode`.
void EditorGraphMouseUp(QWidget* window, CWGraph& graph, EditorGraphMouse& mouse, int16_t releaseTrackMode);
/// A tick of the repeat timer: the pressed zoom step once more.
void EditorGraphRepeat(QWidget* window, const EditorGraphMouse& mouse);

/// The program editor's graph look and data in the editor's graph (its size kept), with annotations
/// 1 to 10, which carry the program editor's evaluation windows, emptied and disabled.
void CopyProgramEditorGraph(CWGraph& graph);

}  // namespace tormelle
