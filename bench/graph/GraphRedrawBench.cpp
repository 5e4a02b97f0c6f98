// Redrawing the measurement window's multi-graph view: eight graphs in a 4 × 2 grid of a 1600 × 1000
// ARGB32 image, each prepared as every curve window prepares it (ten plots, ten annotations) with
// axes, grid and tick labels, evaluation windows 1 to 3 as annotations with their captions, the
// reference cursor and a 4000-point press curve that goes out and comes back across itself. Every
// frame gives all eight graphs a new curve and draws them through the graph's screen drawing.
//
// Baseline in the same iterations: filling the image and drawing the same 8 × 4000 points, mapped into
// the same plot rectangles, with one 1-pixel QPainter::drawPolyline per graph without antialiasing.
// Counters: "ms" the fastest frame, "x_polyline" the fastest frame divided by the fastest baseline.
// Goals: ms at most 16 (60 frames a second) and x_polyline at most 1.5.

#include "graph/CWGraph.h"
#include "graph/CWGraphPaint.h"
#include "curveview/modDataGraph.h"
#include "support/RatioReporter.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

using namespace tormelle;

namespace {

constexpr int kGraphs = 8;
constexpr int kColumns = 4;
constexpr int kPoints = 4000;
constexpr double kStroke = 20.0;  // mm
constexpr double kForce = 30.0;   // kN
constexpr double kGoalMs = 16.0;
constexpr double kGoalRatio = 1.5;

struct Curve {
    std::vector<float> x;
    std::vector<float> y;
};

/// A press curve: out to the full stroke with the force rising, back to the start with the force
/// falling on another path, so that the two halves cross. `frame` varies it a little.
void MakeCurve(int graph, int frame, std::mt19937& random, Curve& c)
{
    std::normal_distribution<float> noise(0.0F, 0.05F);
    c.x.resize(kPoints);
    c.y.resize(kPoints);
    const double gain = 0.9 + 0.02 * graph + 0.03 * std::sin(frame * 0.7 + graph);
    const int half = kPoints / 2;
    for (int i = 0; i < kPoints; ++i) {
        const bool out = i < half;
        const double s = out ? double(i) / (half - 1) : double(kPoints - 1 - i) / (half - 1);
        const double force = out ? kForce * 0.9 * s * s : kForce * 0.9 * s * s * s + 3.0 * (1.0 - s);
        c.x[i] = static_cast<float>(s * kStroke * 0.95);
        c.y[i] = static_cast<float>(force * gain) + noise(random);
    }
}

class Scene {
public:
    Scene() : m_image(1600, 1000, QImage::Format_ARGB32)
    {
        for (int g = 0; g < kGraphs; ++g) {
            auto graph = std::make_unique<CWGraph>();
            const QRect rect((g % kColumns) * 400, (g / kColumns) * 500, 400, 500);
            graph->resize(rect.size());
            Prepare(*graph, g);
            m_rects[g] = rect;
            m_graphs[g] = std::move(graph);
        }
    }

    /// The graphs' frame: new curves, drawn through the screen drawing of each graph.
    void drawGraphs(int frame)
    {
        QPainter painter(&m_image);
        for (int g = 0; g < kGraphs; ++g) {
            MakeCurve(g, frame, m_random, m_curve);
            m_graphs[g]->Plots().Item(10).PlotXvsY(m_curve.x, m_curve.y);
            m_renderers[g].paint(painter, m_rects[g], m_graphs[g]->model());
        }
    }

    /// The baseline's frame: fill, then the same points as one plain polyline per plot rectangle.
    void drawBaseline(int frame)
    {
        m_image.fill(Qt::white);
        QPainter painter(&m_image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(Qt::darkGreen, 0));
        for (int g = 0; g < kGraphs; ++g) {
            MakeCurve(g, frame, m_random, m_curve);
            const QRect area = m_graphs[g]->plotAreaPixels().translated(m_rects[g].topLeft());
            const double sx = (area.right() - area.left()) / kStroke;
            const double sy = (area.bottom() - area.top()) / kForce;
            m_points.resize(kPoints);
            for (int i = 0; i < kPoints; ++i)
                m_points[i] = QPointF(std::floor(area.left() + m_curve.x[i] * sx + 0.5),
                                      std::floor(area.bottom() - m_curve.y[i] * sy + 0.5));
            painter.setClipRect(area);
            painter.drawPolyline(m_points);
        }
    }

    const QImage& image() const { return m_image; }

private:
    static void Prepare(CWGraph& graph, int index)
    {
        sub_DataPrepareGraphPlots(graph);
        graph.setCaption(QStringLiteral("Station %1: program 3 [Clinch]").arg(index + 1));
        graph.setCaptionColor(32768);
        graph.setPlotAreaColor(0xFFFFFF);
        const double range[2][2] = {{0, kStroke}, {0, kForce}};
        const char* units[2] = {"mm", "kN"};
        for (int a = 1; a <= 2; ++a) {
            CWAxis& axis = graph.Axes().Item(a);
            axis.setMinimum(range[a - 1][0]);
            axis.setMaximum(range[a - 1][1]);
            axis.setCaption(QString::fromLatin1(units[a - 1]));
            axis.setMajorGridColor(12632256);
            axis.setMinorGridColor(12632256);
        }
        const double windows[3][4] = {{2, 6, 0, 4}, {8, 14, 4, 15}, {17, 19.5, 20, 29}};
        for (int w = 1; w <= 3; ++w) {
            CWAnnotation& a = graph.Annotations().Item(w);
            a.Shape().setLineStyle(kLineSolid);
            a.Shape().setLineColor(0);
            a.Shape().SetCoordinates({windows[w - 1][0], windows[w - 1][1]}, {windows[w - 1][2], windows[w - 1][3]});
            a.Caption().setText(QStringLiteral(" %1>").arg(w));
            a.Caption().SetPosition(windows[w - 1][1], windows[w - 1][2]);
        }
        CWCursor& cursor = graph.Cursors().Item(1);
        cursor.setColor(16776960);
        cursor.SetPosition(10, 12);
        cursor.setVisible(true);
        CWPlot& curve = graph.Plots().Item(10);
        curve.setLineColor(32768);
        curve.setVisible(true);
    }

    QImage m_image;
    std::array<std::unique_ptr<CWGraph>, kGraphs> m_graphs;
    std::array<CWGraphRenderer, kGraphs> m_renderers;
    std::array<QRect, kGraphs> m_rects;
    std::mt19937 m_random{4720};
    Curve m_curve;
    QPolygonF m_points;
};

void BM_GraphRedraw(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    Scene scene;
    double bestBaseline = 1e18;
    double bestGraphs = 1e18;
    int frame = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        scene.drawBaseline(frame);
        const auto t1 = Clock::now();
        scene.drawGraphs(frame);
        const auto t2 = Clock::now();
        ++frame;
        bestBaseline = std::min(bestBaseline, std::chrono::duration<double, std::milli>(t1 - t0).count());
        const double graphs = std::chrono::duration<double, std::milli>(t2 - t1).count();
        bestGraphs = std::min(bestGraphs, graphs);
        state.SetIterationTime(graphs * 1e-3);
        benchmark::DoNotOptimize(scene.image().constBits());
    }
    const double ratio = bestGraphs / bestBaseline;
    state.counters["ms"] = bestGraphs;
    state.counters["baseline_ms"] = bestBaseline;
    state.counters["x_polyline"] = ratio;
    const bool met = bestGraphs <= kGoalMs && ratio <= kGoalRatio;
    state.SetLabel(met ? "goal met (ms <= 16, x_polyline <= 1.5)" : "goal NOT met (ms <= 16, x_polyline <= 1.5)");
}

}  // namespace

BENCHMARK(BM_GraphRedraw)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

namespace {

class GoalReporter : public bench::RunTimesReporter {
public:
    void Finalize() override
    {
        RunTimesReporter::Finalize();
        CounterGoal("redraw of 8 graphs", "BM_GraphRedraw/ms", "ms", "<=", kGoalMs);
        CounterGoal("redraw of 8 graphs x_polyline", "BM_GraphRedraw/x_polyline", "x baseline", "<=", kGoalRatio);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
