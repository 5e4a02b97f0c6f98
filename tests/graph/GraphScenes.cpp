/*
 * Fills a graph widget with fixed plots, a cursor and annotations, and writes the result to disk
 * on request. Both builders first call SceneFrame, which prepares the plots and sets size, colours
 * and axes, then fetch plots by number and draw them through Line. SaveScene takes the graph as it
 * stands, so a builder has to run before it.
 */
#include "GraphScenes.h"

#include "curveview/modDataGraph.h"

#include <QDir>
#include <QPixmap>
#include <vector>

namespace tormelle::test {

namespace {

void SceneFrame(CWGraph& graph)
{
    graph.resize(640, 480);
    sub_DataPrepareGraphPlots(graph);
    // Colours and axis limits follow the preparation, so the scene's own values are the ones that
    // remain.
    graph.setBackColor(kSceneBack);
    graph.setGraphFrameColor(kSceneBack);
    graph.setPlotAreaColor(kScenePlotArea);
    for (int32_t axis = 1; axis <= 2; ++axis) {
        CWAxis& a = graph.Axes().Item(axis);
        a.setMinimum(0);
        a.setMaximum(100);
        a.setMajorGridColor(kSceneGrid);
        a.setMinorGridColor(kSceneGrid);
        a.setTickColor(0xFFFFFF);
    }
}

void Line(CWPlot& plot, double x0, double y0, double x1, double y1, int32_t color)
{
    plot.PlotXvsY(std::vector<double>{x0, x1}, std::vector<double>{y0, y1});
    plot.setLineColor(color);
    plot.setPointColor(color);
    plot.setVisible(true);
}

}  // namespace

void BuildBasicScene(CWGraph& graph)
{
    SceneFrame(graph);
    sub_DataAddGraphItem(graph);
    Line(graph.Plots().Item(10), 0, 0, 100, 100, kSceneDiagonal);
    Line(graph.Plots().Item(11), 0, 25, 100, 25, kSceneLine);
    CWAnnotation& window = graph.Annotations().Item(1);
    window.Shape().setType(kShapeRectangle);
    window.Shape().setLineColor(kSceneWindow);
    window.Shape().SetCoordinates({20, 40}, {60, 80});
    CWCursor& cursor = graph.Cursors().Item(1);
    cursor.setColor(kSceneCursor);
    cursor.SetPosition(50, 50);
    cursor.setVisible(true);
}

void BuildFillScene(CWGraph& graph)
{
    SceneFrame(graph);
    CWPlot& lower = graph.Plots().Item(5);
    CWPlot& upper = graph.Plots().Item(6);
    Line(lower, 0, 20, 100, 20, kSceneFill);
    Line(upper, 0, 40, 100, 40, kSceneFill);
    // The plots name each other as base, 5 fills to 6 and 6 to 5, so both fills cover the strip
    // between Y 20 and 40.
    for (auto [plot, base] : {std::pair{&lower, 6}, std::pair{&upper, 5}}) {
        plot->setFillToBase(true);
        plot->setBasePlot(base);
        plot->setFillColor(kSceneFill);
    }
    CWAnnotationShape& band = graph.Annotations().Item(2).Shape();
    band.setType(kShapeBand);
    band.setLineStyle(kLineNone);
    // The empty X list leaves the band with limits in Y only.
    band.SetCoordinates({}, {60, 80});
    band.setColor(kSceneBand);
    band.setFillVisible(true);
}

void SaveScene(CWGraph& graph, const QString& name)
{
    const QString folder = qEnvironmentVariable("TORMELLE_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    // ExportStyle raises a run-time error when the folder is missing, so the folder is made first.
    QDir().mkpath(folder);
    graph.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    graph.ExportStyle(folder + QLatin1Char('/') + name + QStringLiteral(".ini"));
}

}  // namespace tormelle::test
