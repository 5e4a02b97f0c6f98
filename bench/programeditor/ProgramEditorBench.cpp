// The program editor with a curve array of 50 curves of 4000 points each, loaded through its Load
// command into the editor's graph (offscreen, the window shown). Measured, each from an idle graph
// (the graph paints at most every 40 ms, so each action follows the last by 60 ms, as a user's next
// click does) until the graph has painted:
//   zoom_step      one zoom step by Shift + left button on the graph (and one back by Shift + right,
//                  not timed);
//   check_toggle   unchecking a row of the curve list and checking it again (the two summed);
//   drag_100       100 mouse moves of a right-button drag that draws the selected window on the
//                  windows page, sent in one go, until the graph has painted once more (per move).
// Baseline in the same iterations: one paint of the same 200,000 points as 50 one-pixel polylines
// without antialiasing into an image of the graph's size.
// Goals: zoom_step at most 2 × baseline and under 100 ms (the repeat interval of a held zoom);
// check_toggle at most 3 × baseline; drag_100 at most 1 × baseline per move (repaints coalesce).

#include "graph/CWGraph.h"
#include "link/CommContext.h"
#include "programeditor/frmProgram.h"
#include "programeditor/modProgram.h"
#include "protocols/modCurveArrayFile.h"
#include "records/AppSettings.h"
#include "records/CurveList.h"
#include "records/ProgramModel.h"
#include "support/BenchGoals.h"
#include "toolbox/AppPaths.h"
#include "toolbox/EditorChanges.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace tormelle;

namespace {

constexpr int kCurves = 50;
constexpr int kPoints = 4000;
constexpr int kMoves = 100;
/// The graph paints at most every 40 ms; actions are timed from an idle graph.
constexpr int kIdleMs = 60;

/// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

class Scene {
public:
    Scene()
    {
        sub_SystemInitPaths();
        intTextOffset() = kTextOffsetEnglish;
        m_ui = &installRecordingUiServices();
        sub_ProgramRegisterEditor();
        programModel().intSource = kSourceNewProgram;
        commContext().intCurrentDevice = -1;
        appSettings().strLastGraphicDir = m_dir.path() + QLatin1Char('/');
        int16_t source = kSourceNewProgram;
        fkt_ProgramFormLoad(source);
        editor = frmProgram::loaded();
        editor->resize(1400, 950);
        editor->show();
        editor->SSTab1->setCurrentIndex(3);
        editor->graph->installEventFilter(&m_paints);
        const QString path = writeArray();
        m_ui->fileDialogAnswers << path;
        editor->cmdCurveLoad->click();
        settle();
        makeBaselinePoints();
    }

    /// Runs the event loop until the graph has painted once more (at most 5 s).
    void waitForPaint(int before)
    {
        QElapsedTimer t;
        t.start();
        while (m_paints.paints == before && t.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    int paints() const { return m_paints.paints; }
    void settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    /// Runs the event loop for longer than the graph's shortest time between two paints, so that the
    /// next action meets an idle graph as a user's next click does.
    void idle()
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < kIdleMs)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held, Qt::KeyboardModifiers keys)
    {
        QMouseEvent event(type, at, editor->graph->mapToGlobal(at), button, held, keys);
        QApplication::sendEvent(editor->graph, &event);
    }

    /// The baseline: 50 polylines of 4000 points, one pixel wide, no antialiasing.
    void drawBaseline()
    {
        m_image.fill(Qt::white);
        QPainter painter(&m_image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(Qt::darkGreen, 0));
        for (const QPolygonF& line : m_lines)
            painter.drawPolyline(line);
    }
    const QImage& image() const { return m_image; }

    frmProgram* editor = nullptr;

private:
    QString writeArray()
    {
        CurveList& l = curveList();
        l.redimAll(kCurves);
        for (int16_t c = 1; c <= kCurves; ++c) {
            l.arrSelected(c) = -1;
            l.arrCount(c) = kPoints;
            l.arrDescript(c) = QStringLiteral("Curve %1").arg(c);
            l.arrResult(c) = c % 7 == 0 ? QStringLiteral("NIO") : QStringLiteral("IO");
            l.arrKx(c) = 0.005F;
            l.arrKy(c) = 0.01F;
            for (int16_t k = 1; k <= kPoints; ++k) {
                const double s = static_cast<double>(k) / kPoints;
                l.arrKurx(c, k) = static_cast<int16_t>(k);
                l.arrKury(c, k) = static_cast<int16_t>(3000.0 * s * s * (0.9 + 0.004 * c) + 40.0 * std::sin(k * 0.01));
            }
        }
        const QString path = m_dir.path() + QStringLiteral("/bench.qpv");
        fkt_FileWriteCurveArrayFile(path);
        return path;
    }

    void makeBaselinePoints()
    {
        const QSize size = editor->graph->size();
        m_image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        const CurveList& l = curveList();
        m_lines.resize(kCurves);
        for (int c = 0; c < kCurves; ++c) {
            QPolygonF& line = m_lines[static_cast<size_t>(c)];
            line.resize(kPoints);
            for (int k = 0; k < kPoints; ++k) {
                const double x = l.arrKurx(c + 1, k + 1) * 0.005 / 20.0 * size.width();
                const double y = size.height() - l.arrKury(c + 1, k + 1) * 0.01 / 35.0 * size.height();
                line[k] = QPointF(std::floor(x + 0.5), std::floor(y + 0.5));
            }
        }
    }

    QTemporaryDir m_dir;
    RecordingUiServices* m_ui = nullptr;
    PaintCounter m_paints;
    QImage m_image;
    std::vector<QPolygonF> m_lines;
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

double TimeBaseline(Scene& s)
{
    const auto t0 = Clock::now();
    s.drawBaseline();
    benchmark::DoNotOptimize(s.image().constBits());
    return Ms(t0, Clock::now());
}

void Report(benchmark::State& state, const char* what, double best, double baseline, double limit, double msLimit)
{
    const double ratio = best / baseline;
    state.counters["ms"] = best;
    state.counters["baseline_ms"] = baseline;
    state.counters["x_baseline"] = ratio;
    const bool met = ratio <= limit && (msLimit <= 0 || best < msLimit);
    char label[96];
    if (msLimit > 0)
        std::snprintf(label, sizeof label, "goal %s (x_baseline <= %.0f, ms < %.0f)", met ? "met" : "NOT met", limit, msLimit);
    else
        std::snprintf(label, sizeof label, "goal %s (x_baseline <= %.0f)", met ? "met" : "NOT met", limit);
    state.SetLabel(label);
    bench::ReportGoal(what, ratio, "x baseline", "<=", limit);
    if (msLimit > 0)
        bench::ReportGoal(what, best, "ms", "<", msLimit);
}

void BM_ZoomStep(benchmark::State& state)
{
    Scene& s = TheScene();
    s.editor->SSTab2->setCurrentIndex(0);
    s.settle();
    const QPointF centre(s.editor->graph->width() / 2.0, s.editor->graph->height() / 2.0);
    double best = 1e18;
    double bestBaseline = 1e18;
    for (auto _ : state) {
        bestBaseline = std::min(bestBaseline, TimeBaseline(s));
        s.idle();
        int before = s.paints();
        const auto t0 = Clock::now();
        s.mouse(QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
        s.waitForPaint(before);
        const double ms = Ms(t0, Clock::now());
        best = std::min(best, ms);
        state.SetIterationTime(ms * 1e-3);
        s.mouse(QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton, Qt::ShiftModifier);
        // Back to where it was, outside the timing.
        s.idle();
        before = s.paints();
        s.mouse(QEvent::MouseButtonPress, centre, Qt::RightButton, Qt::RightButton, Qt::ShiftModifier);
        s.waitForPaint(before);
        s.mouse(QEvent::MouseButtonRelease, centre, Qt::RightButton, Qt::NoButton, Qt::ShiftModifier);
        s.settle();
    }
    Report(state, "program editor: zoom step", best, bestBaseline, 2.0, 100.0);
}

void BM_CheckToggle(benchmark::State& state)
{
    Scene& s = TheScene();
    s.editor->SSTab2->setCurrentIndex(0);
    s.settle();
    QTreeWidgetItem* row = s.editor->lvwCurves->topLevelItem(24);
    double best = 1e18;
    double bestBaseline = 1e18;
    for (auto _ : state) {
        bestBaseline = std::min(bestBaseline, TimeBaseline(s));
        double ms = 0;
        for (const Qt::CheckState state : {Qt::Unchecked, Qt::Checked}) {
            s.idle();
            const int before = s.paints();
            const auto t0 = Clock::now();
            row->setCheckState(0, state);
            s.waitForPaint(before);
            ms += Ms(t0, Clock::now());
        }
        best = std::min(best, ms);
        state.SetIterationTime(ms * 1e-3);
    }
    Report(state, "program editor: uncheck and check a curve", best, bestBaseline, 3.0, 0);
}

void BM_Drag100(benchmark::State& state)
{
    Scene& s = TheScene();
    s.editor->SSTab2->setCurrentIndex(1);
    s.editor->cboFtyp->setCurrentIndex(1);
    s.settle();
    const double w = s.editor->graph->width();
    const double h = s.editor->graph->height();
    const QPointF from(w * 0.3, h * 0.6);
    double best = 1e18;
    double bestBaseline = 1e18;
    for (auto _ : state) {
        bestBaseline = std::min(bestBaseline, TimeBaseline(s));
        s.mouse(QEvent::MouseButtonPress, from, Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        s.idle();
        const int before = s.paints();
        const auto t0 = Clock::now();
        for (int i = 1; i <= kMoves; ++i) {
            const QPointF at(from.x() + w * 0.3 * i / kMoves, from.y() - h * 0.3 * i / kMoves);
            s.mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::RightButton, Qt::NoModifier);
        }
        s.waitForPaint(before);
        const double ms = Ms(t0, Clock::now()) / kMoves;
        best = std::min(best, ms);
        state.SetIterationTime(ms * 1e-3);
        s.mouse(QEvent::MouseButtonRelease, QPointF(from.x() + w * 0.3, from.y() - h * 0.3), Qt::RightButton,
                Qt::NoButton, Qt::NoModifier);
        s.settle();
    }
    state.counters["per_move"] = 1;
    Report(state, "program editor: drag, per move", best, bestBaseline, 1.0, 0);
}

}  // namespace

BENCHMARK(BM_ZoomStep)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_CheckToggle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Drag100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (frmProgram* e = frmProgram::loaded()) {
        e->unloadWindow();
        delete e;
    }
    setUiServices(nullptr);
    return 0;
}
