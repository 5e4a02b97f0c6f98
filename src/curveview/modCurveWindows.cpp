#include "curveview/modCurveWindows.h"

#include "graph/CWGraph.h"
#include "graph/CWNumEdit.h"
#include "settings/modRegistry.h"
#include "toolbox/modConvert.h"
#include "toolbox/modFormControls.h"
#include "toolbox/modSystemUi.h"

#include <QCoreApplication>
#include <QPointer>
#include <algorithm>

namespace tormelle {

namespace {

constexpr double kPlotsLineWidthMin = 1.0;
constexpr double kPlotsLineWidthMax = 10.0;

}  // namespace

bool IsFormLoaded(const QString& formName) { return LoadedForm(formName) != nullptr; }

CurveWindowKind ScalingWindowKind()
{
    static const std::pair<const QString*, CurveWindowKind> order[] = {
        {&kFormCurveMeas, CurveWindowKind::CurveMeas}, {&kFormHk, CurveWindowKind::Hk},
        {&kFormProgram, CurveWindowKind::Program},     {&kFormMeas, CurveWindowKind::Meas},
        {&kFormMeasdata, CurveWindowKind::Measdata},   {&kFormProtocol, CurveWindowKind::Protocol},
    };
    for (const auto& [name, kind] : order)
        if (IsFormLoaded(*name))
            return kind;
    return CurveWindowKind::None;
}

bool ProtocolViewerBundles()
{
    QWidget* viewer = LoadedForm(kFormProtocol);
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
    return std::clamp(CDbl(text), kPlotsLineWidthMin, kPlotsLineWidthMax);
}

CWNumEdit& ZoomField(QWidget* form, const QString& name) { return *FormControl<CWNumEdit>(form, name); }

void SetAxesFromZoomFields(QWidget* form, CWGraph& graph)
{
    CWAxes& axes = graph.Axes();
    axes.Item(1).setMaximum(ZoomField(form, QStringLiteral("txtZoomXMax")).Value());
    axes.Item(2).setMaximum(ZoomField(form, QStringLiteral("txtZoomYMax")).Value());
    axes.Item(1).setMinimum(ZoomField(form, QStringLiteral("txtZoomXMin")).Value());
    axes.Item(2).setMinimum(ZoomField(form, QStringLiteral("txtZoomYMin")).Value());
}

void SetZoomFields(QWidget* form, double xMin, double xMax, double yMin, double yMax)
{
    ZoomField(form, QStringLiteral("txtZoomXMin")).setValue(xMin);
    ZoomField(form, QStringLiteral("txtZoomXMax")).setValue(xMax);
    ZoomField(form, QStringLiteral("txtZoomYMin")).setValue(yMin);
    ZoomField(form, QStringLiteral("txtZoomYMax")).setValue(yMax);
}

void ProcessPendingEvents() { QCoreApplication::processEvents(); }

bool ProcessPendingEventsKeeps(QObject* window)
{
    const QPointer<QObject> guard(window);
    ProcessPendingEvents();
    return !guard.isNull();
}

}  // namespace tormelle
