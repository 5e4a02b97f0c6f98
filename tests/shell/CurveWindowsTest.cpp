// Every curve window of the program, built as the program builds it, and the curve display: whose
// rules apply while it is open (scaling, extents, the data-window question), which zoom fields the
// scaling writes, the protocol viewer's bundling, and the teach-in curve that is drawn into any graph
// while the teach-in is open.

#include "CurveWindowStandIns.h"

#include "curveview/modDataGraph.h"
#include "curveview/modMeasureGraph.h"
#include "curveview/modMeasureScale.h"
#include "curveview/modCurveWindows.h"
#include "evaleditor/frmCurveMeas.h"
#include "evaleditor/frmHk.h"
#include "evaleditor/frmRbd.h"
#include "evaluation/CurveMeasState.h"
#include "graph/CWGraph.h"
#include "graph/CWNumEdit.h"
#include "measwindow/frmMeas.h"
#include "measwindow/frmMeasdata.h"
#include "programeditor/frmProgram.h"
#include "protocols/frmProtocol.h"
#include "records/AppSettings.h"
#include "records/CurveList.h"
#include "records/EnvelopeEditState.h"
#include "toolbox/modFormControls.h"

#include <QCheckBox>
#include <QRadioButton>
#include <array>
#include <functional>
#include <memory>

using namespace tormelle;
using namespace tormelle::test;

namespace {

using CurveWindows = CurveDisplayTest;

constexpr double kUntouched = 12345;

/// The four zoom fields of a window in the order X minimum, X maximum, Y minimum, Y maximum.
std::array<CWNumEdit*, 4> ZoomFieldsOf(QWidget* window)
{
    std::array<CWNumEdit*, 4> fields{};
    const char* const names[] = {"txtZoomXMin", "txtZoomXMax", "txtZoomYMin", "txtZoomYMax"};
    for (size_t i = 0; i < fields.size(); ++i)
        fields[i] = window->findChild<CWNumEdit*>(QLatin1String(names[i]));
    return fields;
}

void MarkZoomFields(QWidget* window)
{
    for (CWNumEdit* field : ZoomFieldsOf(window))
        if (field)
            field->setValue(kUntouched);
}

/// Whether the window's zoom fields show the graph's axes (true) or still the mark (false).
bool ZoomFieldsShowAxes(QWidget* window, CWGraph& graph)
{
    const auto fields = ZoomFieldsOf(window);
    for (CWNumEdit* field : fields)
        EXPECT_NE(field, nullptr);
    if (fields[0]->Value() == kUntouched) {
        for (CWNumEdit* field : fields)
            EXPECT_EQ(field->Value(), kUntouched);
        return false;
    }
    const CWAxes& axes = graph.Axes();
    EXPECT_EQ(fields[0]->Value(), axes.Item(1).Minimum());
    EXPECT_EQ(fields[1]->Value(), axes.Item(1).Maximum());
    EXPECT_EQ(fields[2]->Value(), axes.Item(2).Minimum());
    EXPECT_EQ(fields[3]->Value(), axes.Item(2).Maximum());
    return true;
}

struct WindowCase {
    const char* name;
    std::function<QWidget*()> make;
    CurveWindowKind scaling;
    int16_t extent;
    int16_t dataWindow;  ///< fkt_MeasureIsDataWindowOpen while the trend band shows
    bool zoomWritten;    ///< the scaling shows the axes in the window's zoom fields
};

std::vector<WindowCase> WindowCases()
{
    return {
        {"frmCurveMeas", [] { return new frmCurveMeas; }, CurveWindowKind::CurveMeas, kExtentCurves, 0, true},
        {"frmHk", [] { return new frmHk; }, CurveWindowKind::Hk, kExtentEnvelopeEditor, 0, false},
        {"frmProgram", [] { return new frmProgram(nullptr); }, CurveWindowKind::Program, kExtentProgramEditor, 0,
         true},
        {"frmMeas", [] { return new frmMeas; }, CurveWindowKind::Meas, kExtentMeas, kVbTrue, false},
        {"frmMeasdata", [] { return new frmMeasdata; }, CurveWindowKind::Measdata, kExtentMeasdata, kVbTrue, true},
        {"frmProtocol", [] { return new frmProtocol; }, CurveWindowKind::Protocol, kExtentProtocol, kVbTrue, true},
        {"frmRbd", [] { return new frmRbd; }, CurveWindowKind::None, kExtentNone, 0, false},
    };
}

}  // namespace

TEST_F(CurveWindows, EachWindowBringsItsRulesWhileItIsOpenAndTakesThemAlongWhenItGoes)
{
    for (const WindowCase& c : WindowCases()) {
        SCOPED_TRACE(c.name);
        ResetRecords();
        {
            std::unique_ptr<QWidget> window(c.make());
            envelopeEditState().intHkTrendBandShown = kVbTrue;
            SetCurve({10, 20}, {0, 100});
            SetStations(1);
            EXPECT_EQ(ScalingWindowKind(), c.scaling);
            EXPECT_EQ(MeasureExtentPlan().kind, c.extent);
            EXPECT_EQ(fkt_MeasureIsDataWindowOpen(), c.dataWindow);
            CWGraph graph;
            sub_DataPrepareGraphPlots(graph);
            const bool hasZoomFields = ZoomFieldsOf(window.get())[0] != nullptr;
            if (hasZoomFields)
                MarkZoomFields(window.get());
            fkt_MeasureShowAndScaleGraphic(window.get(), graph, kVbTrue, 0);
            if (hasZoomFields)
                EXPECT_EQ(ZoomFieldsShowAxes(window.get(), graph), c.zoomWritten);
            else
                EXPECT_FALSE(c.zoomWritten);
            EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('\n')).toStdString();
            reports.clear();
        }
        EXPECT_EQ(ScalingWindowKind(), CurveWindowKind::None);
        EXPECT_EQ(MeasureExtentPlan().kind, kExtentNone);
        EXPECT_EQ(fkt_MeasureIsDataWindowOpen(), 0);
    }
}

TEST_F(CurveWindows, AWindowOutsideTheRulesIsScaledByTheOpenOnesAndShowsTheAxesInItsOwnZoomFields)
{
    frmRbd clinch;
    SetCurve({10, 20}, {0, 100});
    CWGraph graph;
    sub_DataPrepareGraphPlots(graph);
    MarkZoomFields(&clinch);
    fkt_MeasureShowAndScaleGraphic(&clinch, graph, kVbTrue, 0);
    EXPECT_FALSE(ZoomFieldsShowAxes(&clinch, graph));

    // With the measurement-data viewer open the clinch editor follows its rules and its own zoom
    // fields take the axes.
    frmMeasdata viewer;
    SetCurve({10, 20}, {0, 100});
    fkt_MeasureShowAndScaleGraphic(&clinch, graph, kVbTrue, 0);
    EXPECT_TRUE(ZoomFieldsShowAxes(&clinch, graph));
    EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('\n')).toStdString();
}

TEST_F(CurveWindows, WhileTheTeachInIsOpenAnyGraphGetsTheTeachInCurve)
{
    const auto setRecords = [] {
        SetCurve({1, 2, 3, 4}, {5, 6, 7, 8});
        CurveList& list = curveList();
        list.redimAll(2, 4);
        list.bolCurveListFilled = true;
        list.intCurveCount = 2;
        curveMeasState().intCurveMeasLastCurve = 1;
    };
    const std::vector<std::pair<double, double>> curve = {{1, 5}, {2, 6}, {3, 7}, {4, 8}};
    const auto freshGraph = [](CWGraph& graph) {
        sub_DataPrepareGraphPlots(graph);
        for (int i = 0; i < 3; ++i)
            sub_DataAddGraphItem(graph);
        ASSERT_GE(graph.Plots().Count(), 12);
    };

    auto program = std::make_unique<frmProgram>(nullptr);
    setRecords();
    // The program editor alone draws no cycle.
    {
        CWGraph graph;
        freshGraph(graph);
        fkt_MeasureShowCurveMeasure(program.get(), graph, 0, 0);
        EXPECT_TRUE(PlotPoints(graph.Plots().Item(10)).empty());
        EXPECT_TRUE(PlotPoints(graph.Plots().Item(12)).empty());
        EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('\n')).toStdString();
    }
    {
        frmCurveMeas teachIn;
        teachIn.optZoomAuto->setChecked(true);
        setRecords();
        // Into the program editor's graph: the plot of the teach-in's last curve and the highlight
        // after the list.
        CWGraph graph;
        freshGraph(graph);
        fkt_MeasureShowCurveMeasure(program.get(), graph, 0, 0);
        EXPECT_EQ(PlotPoints(graph.Plots().Item(10)), curve);
        EXPECT_EQ(PlotPoints(graph.Plots().Item(12)), curve);
        // Scaled by the teach-in's option, shown in the zoom fields of the window that draws.
        CWGraph own;
        freshGraph(own);
        MarkZoomFields(&teachIn);
        reports.clear();
        fkt_MeasureShowCurveMeasure(&teachIn, own, 0, 0);
        EXPECT_EQ(PlotPoints(own.Plots().Item(10)), curve);
        EXPECT_TRUE(ZoomFieldsShowAxes(&teachIn, own));
        EXPECT_TRUE(reports.isEmpty()) << reports.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(CurveWindows, TheProtocolViewerBundlesByItsTwoBoxes)
{
    EXPECT_FALSE(ProtocolViewerBundles());
    frmProtocol viewer;
    EXPECT_FALSE(ProtocolViewerBundles());
    for (QCheckBox* box : {viewer.chkBundle, viewer.chkBundleSelected}) {
        box->setChecked(true);
        EXPECT_TRUE(ProtocolViewerBundles());
        box->setChecked(false);
    }
    frmHk editor;
    editor.chkMeasCurveOn->setChecked(true);
    editor.chkWindowsOn->setChecked(false);
    const ExtentPlan plan = MeasureExtentPlan();
    EXPECT_EQ(plan.kind, kExtentEnvelopeEditor);
    EXPECT_TRUE(plan.curveList);
    EXPECT_FALSE(plan.currentCurve);
    EXPECT_FALSE(plan.windows);
}
