/*
 * Brings a graph to the fixed set of plots and annotations that the display routines address by
 * number, and keeps the curve list control and the shared curve count in step. Plots are numbered
 * from 1, so the item at Count() is the last one. Adding and clearing list rows changes control,
 * count, enabled state and background together.
 */
#include "curveview/modDataGraph.h"

#include "graph/CWGraph.h"
#include "records/CurveList.h"
#include "toolbox/modConvert.h"
#include "toolbox/modFormControls.h"

#include <QApplication>
#include <QPalette>
#include <QTreeWidget>

namespace tormelle {

void sub_DataPrepareGraphPlots(CWGraph& graph)
{
    CWAnnotations& annotations = graph.Annotations();
    annotations.RemoveAll();
    for (int32_t i = 0; i < kPreparedAnnotationCount; ++i) {
        CWAnnotation& a = annotations.Add();
        a.Shape().setLineWidth(0);
        a.Caption().setText(QString());
        a.Arrow().setLineWidth(0);
        a.setEnabled(false);
    }
    sub_DataPrepareGraphItems(graph, 0);
}

void sub_DataPrepareGraphItems(CWGraph& graph, int16_t flag)
{
    CWPlots& plots = graph.Plots();
    if (plots.Count() > kPreparedPlotCount - 1) {
        // Surplus goes from the end so that the lower plots keep their numbers: of 13 plots, 13,
        // 12 and 11 are removed.
        while (plots.Count() > kPreparedPlotCount)
            plots.Remove(plots.Count());
    } else {
        while (plots.Count() < kPreparedPlotCount)
            plots.Add().setVisible(false);
    }
    if (flag == kVbTrue) {
        for (int32_t i = 1; i <= kPreparedPlotCount; ++i) {
            plots.Item(i).setLineWidth(1.0);
            plots.Item(i).setVisible(false);
        }
    }
}

void sub_DataAddGraphItem(CWGraph& graph)
{
    CWPlots& plots = graph.Plots();
    plots.Add();
    plots.Item(plots.Count()).setVisible(true);
}

namespace {

void SetListBackground(QTreeWidget* list, const QColor& color)
{
    QPalette palette = list->palette();
    palette.setColor(QPalette::Base, color);
    list->setPalette(palette);
}

}  // namespace

QTreeWidgetItem* sub_DataAddCurveListItem(QWidget* window)
{
    QTreeWidget* list = FormControl<QTreeWidget>(window, QStringLiteral("lvwCurves"));
    CurveList& curves = curveList();
    // Worked out before the row is added: at a count of 32767 the conversion raises its error
    // while list and count are still unchanged.
    const int16_t count = CInt(static_cast<double>(curves.intCurveCount) + 1);
    auto* item = new QTreeWidgetItem;
    list->addTopLevelItem(item);
    curves.intCurveCount = count;
    SetListBackground(list, Qt::white);
    list->setEnabled(true);
    return item;
}

void sub_DataClearCurveList(QWidget* window)
{
    QTreeWidget* list = FormControl<QTreeWidget>(window, QStringLiteral("lvwCurves"));
    list->clear();
    curveList().intCurveCount = 0;
    list->setEnabled(false);
    SetListBackground(list, QApplication::palette().color(QPalette::Button));
}

}  // namespace tormelle
