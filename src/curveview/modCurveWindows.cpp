/*
 * Keeps a list of the open curve windows, in the order they were handed over, and answers
 * questions about them. Lookups first drop the entries whose widget has been destroyed, so a
 * window that ends without reporting it is no longer found. Searches by kind run from the newest
 * entry back. The zoom helpers find a form's entry in the same list, so a form must have been
 * handed over before its zoom fields can be read or written.
 */
#include "curveview/modCurveWindows.h"

#include "graph/CWGraph.h"
#include "graph/CWNumEdit.h"
#include "settings/modRegistry.h"
#include "toolbox/modConvert.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modErrorTrap.h"

#include <QPointer>
#include <algorithm>
#include <vector>

namespace tormelle {

namespace {

constexpr double kPlotsLineWidthMin = 1.0;
constexpr double kPlotsLineWidthMax = 10.0;

/// A curve window that handed itself over, as long as it lives.
struct OpenWindow {
    // QPointer turns null when the widget is destroyed, which is how liveWindows recognises a dead
    // entry.
    QPointer<QWidget> window;
    CurveWindowKind kind = CurveWindowKind::None;
    CurveZoomFields zoom;
};

std::vector<OpenWindow>& openWindows()
{
    static std::vector<OpenWindow> windows;
    return windows;
}

/// The windows that ended are dropped; what remains are open windows.
std::vector<OpenWindow>& liveWindows()
{
    auto& windows = openWindows();
    std::erase_if(windows, [](const OpenWindow& w) { return w.window.isNull(); });
    return windows;
}

// The pointer leads into the vector, so it holds only until the list next changes; use it at once
// and do not keep it.
const OpenWindow* Handed(const QWidget* window)
{
    for (const OpenWindow& w : liveWindows())
        if (w.window == window)
            return &w;
    return nullptr;
}

}  // namespace

void sub_CurveWindowOpened(QWidget* window, CurveWindowKind kind, const CurveZoomFields& zoom)
{
    if (!window)
        return;
    // Removing an earlier entry first keeps one entry per window and makes it the newest: after A,
    // B and A again the list is B, A.
    sub_CurveWindowClosed(window);
    openWindows().push_back({window, kind, zoom});
}

void sub_CurveWindowClosed(QWidget* window)
{
    std::erase_if(liveWindows(), [window](const OpenWindow& w) { return w.window == window; });
}

QWidget* OpenCurveWindow(CurveWindowKind kind)
{
    if (kind == CurveWindowKind::None)
        return nullptr;
    const auto& windows = liveWindows();
    // Running backwards gives the window handed over last when several of one kind are open.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (it->kind == kind)
            return it->window;
    return nullptr;
}

bool IsCurveWindowOpen(CurveWindowKind kind) { return OpenCurveWindow(kind) != nullptr; }

CurveWindowKind ScalingWindowKind()
{
    // The order of this list decides, not the order of opening: with Hk and Protocol both open the
    // answer is Hk.
    for (CurveWindowKind kind : {CurveWindowKind::CurveMeas, CurveWindowKind::Hk, CurveWindowKind::Program,
                                 CurveWindowKind::Meas, CurveWindowKind::Measdata, CurveWindowKind::Protocol})
        if (IsCurveWindowOpen(kind))
            return kind;
    return CurveWindowKind::None;
}

bool ProtocolViewerBundles()
{
    QWidget* viewer = OpenCurveWindow(CurveWindowKind::Protocol);
    if (!viewer)
        return false;
    return IsButtonChecked(viewer, QStringLiteral("chkBundle"))
        || IsButtonChecked(viewer, QStringLiteral("chkBundleSelected"));
}

double PresentationPlotsLineWidth()
{
    const QString text = fkt_RegistryGetSetting(QStringLiteral("PresentationPlotsLineWidth"), QStringLiteral("1"));
    if (!IsNumeric(text))
        return kPlotsLineWidthMin;
    // A stored "25" gives 10 and "0.5" gives 1; text that is not a number has already returned 1.
    return std::clamp(CDbl(text), kPlotsLineWidthMin, kPlotsLineWidthMax);
}

CWNumEdit& ZoomField(QWidget* form, const QString& name)
{
    const OpenWindow* handed = Handed(form);
    CWNumEdit* field = nullptr;
    if (handed) {
        const CurveZoomFields& z = handed->zoom;
        if (name == QLatin1String("txtZoomXMin"))
            field = z.xMin;
        else if (name == QLatin1String("txtZoomXMax"))
            field = z.xMax;
        else if (name == QLatin1String("txtZoomYMin"))
            field = z.yMin;
        else if (name == QLatin1String("txtZoomYMax"))
            field = z.yMax;
    }
    // Reached for a form that was not handed over, an unknown name or a field the window left
    // null. The dereference below relies on the raise not returning.
    if (!field)
        RaiseRuntimeError(438, QStringLiteral("Object doesn't support this property or method: ") + name);
    return *field;
}

// Axis 1 is X and axis 2 is Y. If a field raises an error midway, the limits already set stay
// changed.
void SetAxesFromZoomFields(QWidget* form, CWGraph& graph)
{
    CWAxes& axes = graph.Axes();
    axes.Item(1).setMaximum(ZoomField(form, QStringLiteral("txtZoomXMax")).Value());
    axes.Item(2).setMaximum(ZoomField(form, QStringLiteral("txtZoomYMax")).Value());
    axes.Item(1).setMinimum(ZoomField(form, QStringLiteral("txtZoomXMin")).Value());
    axes.Item(2).setMinimum(ZoomField(form, QStringLiteral("txtZoomYMin")).Value());
}

// Fills the fields only; carrying the values to a graph is the work of SetAxesFromZoomFields. For
// a form not handed over the first line raises, before any field has changed.
void SetZoomFields(QWidget* form, double xMin, double xMax, double yMin, double yMax)
{
    ZoomField(form, QStringLiteral("txtZoomXMin")).setValue(xMin);
    ZoomField(form, QStringLiteral("txtZoomXMax")).setValue(xMax);
    ZoomField(form, QStringLiteral("txtZoomYMin")).setValue(yMin);
    ZoomField(form, QStringLiteral("txtZoomYMax")).setValue(yMax);
}

}  // namespace tormelle
