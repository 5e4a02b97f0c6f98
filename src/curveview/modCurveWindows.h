#pragma once
// What the curve display routines look up of the curve windows, which they reach by object name:
// which window's rules apply, the protocol viewer's bundling boxes, the line width of curve plots,
// the four zoom fields and a pass of pending events.

#include <QObject>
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

/// Whose rules a scaling follows: the first loaded window in the order curve teach-in, envelope
/// editor, program editor, measurement window, measurement-data viewer, protocol viewer. A window
/// outside the list (the clinch editor) is scaled by the rules of whichever of them is loaded.
enum class CurveWindowKind : uint8_t { None, CurveMeas, Hk, Program, Meas, Measdata, Protocol };
CurveWindowKind ScalingWindowKind();

/// Whether the window of that name is open.
bool IsFormLoaded(const QString& formName);

/// True while the protocol viewer is open with chkBundle or chkBundleSelected checked: it then
/// scales its graph itself. A viewer without the two boxes raises error 438.
bool ProtocolViewerBundles();

/// The line width of curve plots: the "\Settings" value "PresentationPlotsLineWidth" (default "1");
/// a text that is no number or below 1 gives 1, above 10 gives 10.
double PresentationPlotsLineWidth();

/// The zoom field of that name on the form; error 438 when the form has none.
CWNumEdit& ZoomField(QWidget* form, const QString& name);
/// Axis 1 from txtZoomXMin/txtZoomXMax and axis 2 from txtZoomYMin/txtZoomYMax, set in the order
/// X maximum, Y maximum, X minimum, Y minimum.
void SetAxesFromZoomFields(QWidget* form, CWGraph& graph);
/// Writes the four axis limits into the form's four zoom fields.
void SetZoomFields(QWidget* form, double xMin, double xMax, double yMin, double yMax);

/// Lets pending window events run (timers, clicks and repaints between the steps of a drawing).
void ProcessPendingEvents();
/// ProcessPendingEvents, and whether `window` still exists afterwards: a pending event may end a
/// window (its owner closes and deletes it, its own unload runs), and a handler of the window that let
/// events run must then touch nothing of it and return.
bool ProcessPendingEventsKeeps(QObject* window);

}  // namespace tormelle
