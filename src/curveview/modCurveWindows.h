#pragma once
// What the curve display knows of the curve windows: each window hands it, while it is open, whose
// rules apply to it and its zoom fields; the display reads the protocol viewer's bundling boxes, the
// line width of curve plots.

#include <QString>
#include <cstdint>

class QWidget;

namespace tormelle {

class CWGraph;
class CWNumEdit;

/// Object names of the curve windows.
inline const QString kFormCurveMeas = QStringLiteral("frmCurveMeas");
inline const QString kFormHk = QStringLiteral("frmHk");
inline const QString kFormProgram = QStringLiteral("frmProgram");
inline const QString kFormMeas = QStringLiteral("frmMeas");
inline const QString kFormMeasdata = QStringLiteral("frmMeasdata");
inline const QString kFormProtocol = QStringLiteral("frmProtocol");
inline const QString kFormGraphCopy = QStringLiteral("frmGraphCopy");

/// Whose rules a curve window follows: curve teach-in, envelope editor, program editor, measurement
/// window, measurement-data viewer, protocol viewer, or the hidden graph copy of a printed protocol.
/// None for a window that follows the rules of whichever of them is open (the clinch editor).
enum class CurveWindowKind : uint8_t { None, CurveMeas, Hk, Program, Meas, Measdata, Protocol, GraphCopy };

/// The four zoom fields of a curve window (all null for a window without them).
struct CurveZoomFields {
    CWNumEdit* xMin = nullptr;
    CWNumEdit* xMax = nullptr;
    CWNumEdit* yMin = nullptr;
    CWNumEdit* yMax = nullptr;
};

/// A curve window hands the display what applies to it from its start until it ends: whose rules
/// (kind) and the zoom fields the scaling reads and writes. The window counts as open until it is
/// destroyed or sub_CurveWindowClosed; handing it over again replaces what it handed before.
void sub_CurveWindowOpened(QWidget* window, CurveWindowKind kind, const CurveZoomFields& zoom = {});
/// The window no longer counts as open.
void sub_CurveWindowClosed(QWidget* window);
/// The open window of that kind (the last handed over of several), or nullptr.
QWidget* OpenCurveWindow(CurveWindowKind kind);
/// Whether a window of that kind is open.
bool IsCurveWindowOpen(CurveWindowKind kind);

/// Whose rules a scaling follows: the first open window in the order curve teach-in, envelope
/// editor, program editor, measurement window, measurement-data viewer, protocol viewer. A window
/// outside the list (the clinch editor) is scaled by the rules of whichever of them is open.
CurveWindowKind ScalingWindowKind();

/// True while the protocol viewer is open with chkBundle or chkBundleSelected checked: it then
/// scales its graph itself. A viewer without the two boxes raises error 438.
bool ProtocolViewerBundles();

/// The line width of curve plots: the "\Settings" value "PresentationPlotsLineWidth" (default "1");
/// a text that is no number or below 1 gives 1, above 10 gives 10.
double PresentationPlotsLineWidth();

/// The zoom field of that name (txtZoomXMin, txtZoomXMax, txtZoomYMin, txtZoomYMax) that the form
/// handed over; error 438 when it handed none.
CWNumEdit& ZoomField(QWidget* form, const QString& name);
/// Axis 1 from txtZoomXMin/txtZoomXMax and axis 2 from txtZoomYMin/txtZoomYMax, set in the order
/// X maximum, Y maximum, X minimum, Y minimum.
void SetAxesFromZoomFields(QWidget* form, CWGraph& graph);
/// Writes the four axis limits into the form's four zoom fields.
void SetZoomFields(QWidget* form, double xMin, double xMax, double yMin, double yMax);

}  // namespace tormelle
