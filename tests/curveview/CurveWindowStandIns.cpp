/*
 * Builds a window whose controls carry the names the display code looks for, and fills the shared
 * records with test data, so display functions can run on both. The constructor names the window
 * first, then creates the controls, and hands the window over last, because HandCurveWindowOver
 * reads the name and looks the zoom fields up. SetCurve, SetWindow and SetStations write into
 * global records, so they belong after ResetRecords, which SetUp runs before a test body. SaveCase
 * and PlotPoints read the outcome back, as files or as number pairs.
 */
#include "CurveWindowStandIns.h"

#include "common/WindowDump.h"
#include "evaluation/CurveMeasState.h"
#include "curveview/modCurveWindows.h"
#include "curveview/modDataGraph.h"
#include "cycledata/modMeasureRanges.h"
#include "records/AppSettings.h"
#include "records/CurveList.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/MeasModeState.h"
#include "records/MeasStationState.h"
#include "records/ProgramModel.h"
#include "records/ProtocolZoom.h"
#include "settings/modRegistry.h"
#include "toolbox/modErrorTrap.h"

#include <QDir>

namespace tormelle::test {

namespace {

// HandCurveWindowOver looks these four names up again as literals, so a renamed field must change
// there too.
const char* const kZoomFields[] = {"txtZoomXMin", "txtZoomXMax", "txtZoomYMin", "txtZoomYMax"};
const char* const kOptions[] = {"optAutozoom", "optZoomAuto", "optZoomTarventis", "optZoomManual", "optEditOff",
                                "optEditOn"};
const char* const kBoxes[] = {"chkBundle",          "chkBundleSelected", "chkHkCurveOn",   "chkTrendCurveOn",
                              "chkRefCurveOn",      "chkRefMinMaxCurveOn", "chkMeasCurveOn", "chkWindowsOn"};

}  // namespace

// A running `top` stacks the right-hand column: the zoom fields start at 0, the options at 4 × 28
// = 112, the boxes at 112 + 6 × 20 = 232 and the description at 232 + 8 × 20 = 392, which still
// fits the height of 520.
CurveWindowStandIn::CurveWindowStandIn(const QString& formName) : m_window(std::make_unique<QWidget>())
{
    m_window->setObjectName(formName);
    m_window->resize(900, 520);
    // The window owns the graph as its Qt parent; m_graph merely points at it and must not be
    // deleted.
    m_graph = new CWGraph(m_window.get());
    m_graph->setObjectName(QStringLiteral("graph"));
    m_graph->setGeometry(0, 0, 640, 480);
    sub_DataPrepareGraphPlots(*m_graph);
    int top = 0;
    for (const char* name : kZoomFields) {
        auto* field = new CWNumEdit(m_window.get());
        field->setObjectName(QLatin1String(name));
        field->setGeometry(650, top, 120, 24);
        top += 28;
    }
    // The options of one window exclude each other only in pairs of their own group.
    for (const char* name : kOptions) {
        auto* option = new QRadioButton(QLatin1String(name), m_window.get());
        option->setObjectName(QLatin1String(name));
        // Qt makes radio buttons with the same parent exclusive by default, so checking optEditOn
        // would clear optAutozoom, and a checked button would ignore setChecked(false). With this
        // off, Qt clears no other option, and a test sets both halves of a pair itself.
        option->setAutoExclusive(false);
        option->setGeometry(650, top, 240, 20);
        top += 20;
    }
    for (const char* name : kBoxes) {
        auto* box = new QCheckBox(QLatin1String(name), m_window.get());
        box->setObjectName(QLatin1String(name));
        box->setGeometry(650, top, 240, 20);
        top += 20;
    }
    auto* description = new QLineEdit(m_window.get());
    description->setObjectName(QStringLiteral("txtCurveDescription"));
    description->setGeometry(650, top, 240, 24);
    // Comes last because the zoom fields must exist by now; a lookup before their creation would
    // give null pointers.
    HandCurveWindowOver(m_window.get());
}

void HandCurveWindowOver(QWidget* window)
{
    static const std::pair<const QString*, CurveWindowKind> kinds[] = {
        {&kFormCurveMeas, CurveWindowKind::CurveMeas}, {&kFormHk, CurveWindowKind::Hk},
        {&kFormProgram, CurveWindowKind::Program},     {&kFormMeas, CurveWindowKind::Meas},
        {&kFormMeasdata, CurveWindowKind::Measdata},   {&kFormProtocol, CurveWindowKind::Protocol},
        {&kFormGraphCopy, CurveWindowKind::GraphCopy},
    };
    // A window name that matches no entry falls through the loop without any call.
    for (const auto& [name, kind] : kinds) {
        if (window->objectName() != *name)
            continue;
        // findChild searches nested children too, so the fields may sit inside a group box. A
        // field that is not there is passed on as null.
        const auto field = [window](const char* fieldName) {
            return window->findChild<CWNumEdit*>(QLatin1String(fieldName));
        };
        sub_CurveWindowOpened(window, kind,
                              {field("txtZoomXMin"), field("txtZoomXMax"), field("txtZoomYMin"), field("txtZoomYMax")});
    }
}

// The name must belong to an existing zoom field, since the result of the lookup is dereferenced
// directly.
CWNumEdit& CurveWindowStandIn::zoom(const QString& name)
{
    return *m_window->findChild<CWNumEdit*>(name);
}

void CurveWindowStandIn::check(const QString& name, bool checked)
{
    auto* button = m_window->findChild<QAbstractButton*>(name);
    // A failed ASSERT leaves this method only; the calling test goes on with its next line.
    ASSERT_NE(button, nullptr) << name.toStdString();
    button->setChecked(checked);
}

void CurveDisplayTest::SetUp()
{
    ResetRecords();
    // The lambda holds `this`, so TearDown has to replace the reporter before the fixture is
    // destroyed.
    setErrorReporter([this](const QString& message, int32_t, int16_t) { reports << message; });
}

void CurveDisplayTest::TearDown() { setErrorReporter({}); }

// Being static, it cannot touch `reports`: messages gathered in one case of a table are still
// there in the next.
void CurveDisplayTest::ResetRecords()
{
    resetAppSettings();
    resetMeasCycleData();
    resetProgramModel();
    resetEnvelopeEditState();
    resetCurveList();
    resetCurveMeasState();
    resetGraphScaleState();
    resetMeasStationState();
    resetMeasModeState();
    resetProtocolZoom();
    for (int w = 0; w < kMeasWindowCount; ++w)
        programModel().Windows[w].FTYP = QStringLiteral("AUS");
    // The "\Settings" values the display reads, at their defaults.
    sub_RegistrySaveSetting(QStringLiteral("PresentationPlotsLineWidth"), QStringLiteral("1"));
    sub_RegistrySaveSetting(QStringLiteral("PresentationEnvelopeFillBase"), QStringLiteral("1"));
    sub_RegistrySaveSetting(QStringLiteral("PresentationEnvelopePlotsLineStyle"), QStringLiteral("0"));
    sub_RegistrySaveSetting(QStringLiteral("CurveMeasShowWindows"), QStringLiteral("0"));
}

// The vectors count from 0 and the record from 1, so x[0] lands in sngCurveX(1). `y` needs at
// least as many values as `x`, and 32767 points are the most the 16-bit counts can hold.
void SetCurve(const std::vector<float>& x, const std::vector<float>& y)
{
    MeasCycleData& d = measCycleData();
    const auto n = static_cast<int32_t>(x.size());
    d.sngCurveX.redim(n);
    d.sngCurveY.redim(n);
    for (int32_t i = 1; i <= n; ++i) {
        d.sngCurveX(i) = x[static_cast<size_t>(i - 1)];
        d.sngCurveY(i) = y[static_cast<size_t>(i - 1)];
    }
    d.intPointCount = static_cast<int16_t>(n);
    d.intReceivedCount = static_cast<int16_t>(n);
}

void SetWindow(int w, const QString& type, float xMin, float xMax, float yMin, float yMax)
{
    ProgramModel& p = programModel();
    p.Windows[w - 1].FTYP = type;
    p.Windows[w - 1].FGRZ1 = xMin;
    p.Windows[w - 1].FGRZ2 = xMax;
    p.Windows[w - 1].FGRZ3 = yMin;
    p.Windows[w - 1].FGRZ4 = yMax;
    // The y limits are stored twice: SetWindow(2, "BLOCK", 10, 20, 100, 500) puts 100 into FGRZ3
    // and FTRE1 of Windows[1], and 500 into FGRZ4 and FTRE2.
    p.Windows[w - 1].FTRE1 = yMin;
    p.Windows[w - 1].FTRE2 = yMax;
}

void SetStations(int count)
{
    MeasStationState& s = measStationState();
    // Stations count from 0 here, unlike curve points: three stations give the indexes 0 to 2.
    s.arrCurveCount.redim(0, count - 1);
    for (PointArray<float>* scale : {&s.arrScale1, &s.arrScale2, &s.arrScale3, &s.arrScale4})
        scale->redim(0, count - 1);
}

void SaveCase(CurveWindowStandIn& w, const QString& name)
{
    const QString folder = qEnvironmentVariable("TORMELLE_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    // The folder is created first because the graph's style file is written straight into it.
    QDir().mkpath(folder);
    DumpWindow(w.window(), name);
    w.graph().ExportStyle(folder + QLatin1Char('/') + name + QStringLiteral("_graph.ini"));
}

std::vector<std::pair<double, double>> PlotPoints(const CWPlot& plot)
{
    std::vector<std::pair<double, double>> points;
    // The length of XData sets the number of pairs, so YData must be at least as long.
    for (size_t i = 0; i < plot.XData().size(); ++i)
        points.emplace_back(plot.XData()[i], plot.YData()[i]);
    return points;
}

}  // namespace tormelle::test
