/*
 * Turns a station's clinch limits, classes and latest value into a run chart with tolerance bands
 * and a histogram with limit lines. sub_MeasDesignClinchGraphs prepares a new pair,
 * MeasClinchChartValues copies what is to be drawn out of the station records,
 * sub_MeasClinchChartSetUp styles bands and lines, and sub_MeasClinchChartUpdate places them for
 * each value. The X range of the run chart lives in the graph model itself and is moved on from
 * its current state, so the update is not repeatable for the same value.
 */
#include "measwindow/modMeasClinchCharts.h"

#include "graph/CWGraphModel.h"
#include "records/MeasStationSettings.h"
#include "records/MeasStationState.h"
#include "toolbox/modConvert.h"

#include <algorithm>
#include <array>

namespace tormelle {

namespace {

// Indexed by band number minus 1, in the order of the `bands` array in sub_MeasClinchChartUpdate;
// the two must be changed together.
constexpr std::array<int32_t, kClinchBands> kBandColors{kClinchBandGood, kClinchBandWarning, kClinchBandWarning,
                                                        kClinchBandBad, kClinchBandBad};

/// Plots up to `count`, the missing ones added with their defaults.
void ensurePlots(CWGraphModel& graph, int32_t count)
{
    // Only adds, so plots that already exist keep their styles and a repeated call changes
    // nothing.
    while (graph.Plots().Count() < count)
        graph.Plots().Add();
}

void ensureBands(CWGraphModel& run)
{
    while (run.Annotations().Count() < kClinchBands)
        run.Annotations().Add();
}

// Calculated in double and brought back to single once, so the axis limits keep the precision of
// the station's own values.
float sum(float a, float b) { return CSng(static_cast<double>(a) + b); }
float difference(float a, float b) { return CSng(static_cast<double>(a) - b); }

}  // namespace

void sub_MeasDesignClinchGraphs(CWGraphModel& run, CWGraphModel& histogram)
{
    run.setChartLength(kClinchRunChartPoints);
    run.Axes().Item(1).setMinimum(0.0);
    run.Axes().Item(1).setMaximum(kClinchRunChartSpan);
    ensurePlots(run, 1);
    ensurePlots(histogram, kClinchHistogramPlots);
    // Plots 4 and 5 later carry the lines at the lower and upper limit; the warning lines in plots
    // 2 and 3 get their colour in sub_MeasClinchChartSetUp.
    for (int32_t p = 4; p <= kClinchHistogramPlots; ++p)
        histogram.Plots().Item(p).setLineColor(kClinchLimitLine);
}

ClinchChartValues MeasClinchChartValues(int16_t station, bool bpd, float charted, float step)
{
    const MeasStationSettings& c = measStationSettings();
    const MeasStationState& st = measStationState();
    ClinchChartValues v;
    // The four limits ascend by their number: 1 is the lower limit, 2 and 3 the warning limits, 4
    // the upper limit.
    v.lower = bpd ? c.BPGR1(station) : c.RBGR1(station);
    v.warnLower = bpd ? c.BPGR2(station) : c.RBGR2(station);
    v.warnUpper = bpd ? c.BPGR3(station) : c.RBGR3(station);
    v.upper = bpd ? c.BPGR4(station) : c.RBGR4(station);
    v.evaluation = (bpd ? c.BPBE(station) : c.RBBE(station)) == 1;
    v.charted = charted;
    v.step = step;
    v.chartCount = bpd ? st.arrBpdChartCount(station) : st.arrRbdChartCount(station);
    // References avoid copying the arrays here; the loop then copies the elements, so the result
    // does not depend on later changes to the station state. Classes count from 1, so vector index
    // 0 holds class 1.
    const PointArray<float>& bounds = bpd ? st.arrBpdClassBound(station) : st.arrRbdClassBound(station);
    const PointArray<int32_t>& counts = bpd ? st.arrBpdClassCount(station) : st.arrRbdClassCount(station);
    for (int32_t i = 1; i <= kRbdClassCount; ++i) {
        v.bounds.push_back(bounds(i));
        v.counts.push_back(counts(i));
    }
    v.largestCount = bpd ? st.arrBpdMaxClassCount(station) : st.arrRbdMaxClassCount(station);
    v.unit = st.arrUnitX(station);
    return v;
}

void sub_MeasClinchChartSetUp(CWGraphModel& run, CWGraphModel& histogram, float measured)
{
    ensureBands(run);
    for (int32_t b = 1; b <= kClinchBands; ++b) {
        CWAnnotationShape& shape = run.Annotations().Item(b).Shape();
        shape.setType(kShapeBand);
        // An empty X list makes the band span the whole plot width; the Y coordinates follow in
        // sub_MeasClinchChartUpdate.
        shape.setXCoordinates({});
        shape.setColor(kBandColors[static_cast<size_t>(b - 1)]);
    }
    ensurePlots(histogram, kClinchHistogramPlots);
    histogram.Plots().Item(1).setLineStyle(kLineDot);
    histogram.Plots().Item(2).setLineColor(kClinchWarningLine);
    histogram.Plots().Item(3).setLineColor(kClinchWarningLine);
    run.ChartY(measured, 1.0);
}

void sub_MeasClinchChartUpdate(CWGraphModel& run, CWGraphModel& histogram, const ClinchChartValues& v)
{
    run.ChartY(v.charted, 1.0);
    CWAxis& runX = run.Axes().Item(1);
    CWAxis& runY = run.Axes().Item(2);
    runX.setCaption(QStringLiteral("n"));
    runY.setCaption(v.unit);
    // One step of room beyond each limit also gives the outer red bands their height: limits 1.0
    // and 2.0 with step 0.05 give an axis from 0.95 to 2.05.
    const float yMinimum = difference(v.lower, v.step);
    const float yMaximum = sum(v.upper, v.step);
    runY.setMinimum(yMinimum);
    runY.setMaximum(yMaximum);
    // Every 100 values the visible value numbers grow by 100; from a span reaching 2000 on they slide.
    if (v.chartCount % 100 == 0) {
        // Starting from 0 to 100, the maximum becomes 200 at value 100 and 2000 at value 1900,
        // when the minimum first moves to 100. From then on the span stays at 1900. A second call
        // with the same count of 100 would shift the axis twice.
        runX.setMaximum(runX.Maximum() + 100.0);
        if (runX.Maximum() >= 2000.0)
            runX.setMinimum(runX.Minimum() + 100.0);
    }

    ensureBands(run);
    ensurePlots(histogram, kClinchHistogramPlots);
    if (v.evaluation) {
        // Band 1 lies between the warning limits, 2 and 3 between warning limit and limit, 4 and 5
        // outside the limits.
        const std::array<std::array<float, 2>, kClinchBands> bands{{{v.warnLower, v.warnUpper},
                                                                    {v.lower, v.warnLower},
                                                                    {v.warnUpper, v.upper},
                                                                    {yMinimum, v.lower},
                                                                    {v.upper, yMaximum}}};
        for (int32_t b = 1; b <= kClinchBands; ++b) {
            const auto& band = bands[static_cast<size_t>(b - 1)];
            run.Annotations().Item(b).Shape().setYCoordinates({band[0], band[1]});
        }
        // One above the largest count keeps the lines taller than the highest class, and gives
        // them a height of 1 while all counts are 0.
        const double top = static_cast<double>(v.largestCount) + 1.0;
        // Ordered for plots 2 to 5, so the warning limits fall on the green lines and the limits
        // on the red ones.
        const std::array<float, 4> lines{v.warnLower, v.warnUpper, v.lower, v.upper};
        for (int32_t p = 2; p <= kClinchHistogramPlots; ++p) {
            const double x = lines[static_cast<size_t>(p - 2)];
            histogram.Plots().Item(p).PlotXvsY(std::array<double, 2>{x, x}, std::array<double, 2>{top, 0.0});
        }
    }
    // Runs with the evaluation on or off, so bands filled earlier disappear once it is switched
    // off.
    for (int32_t b = 1; b <= kClinchBands; ++b)
        run.Annotations().Item(b).Shape().setFillVisible(v.evaluation);

    histogram.PlotXvsY(v.bounds, v.counts);
    CWAxis& histogramX = histogram.Axes().Item(1);
    CWAxis& histogramY = histogram.Axes().Item(2);
    histogramX.setCaption(v.unit);
    histogramY.setCaption(QStringLiteral("n"));
    // Limits that are equal or the wrong way round still give a range around both.
    histogramX.setMinimum(difference(std::min(v.lower, v.upper), v.step));
    // Limits both at 2.0 with step 0.5 give 1.5 to 2.5, so the axis never collapses to a single
    // point.
    histogramX.setMaximum(sum(std::max(v.lower, v.upper), v.step));
    histogramY.setMinimum(0.0);
    histogramY.setMaximum(static_cast<double>(v.largestCount) + 1.0);
}

}  // namespace tormelle
