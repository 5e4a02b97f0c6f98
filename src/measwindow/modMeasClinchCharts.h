#pragma once
// The clinch thickness charts of a station in the measurement window: a run chart of every value over
// five coloured tolerance bands and a histogram of the 100 classes with vertical lines at the limits,
// one pair for the residual bottom thickness (graphRbd/graphRbdh) and one for the sheet-stack
// thickness (graphBpd/graphBpdh). Drawn on the graph models, so that they can be checked without a
// window.

#include <QString>
#include <cstdint>
#include <vector>

namespace tormelle {

class CWGraphModel;

/// Points a run chart keeps: the 2000 value numbers its X axis slides over, and a margin.
inline constexpr int32_t kClinchRunChartPoints = 2100;
/// X range of a new run chart: value numbers 0 to 100, moved on by 100 every 100 values.
inline constexpr double kClinchRunChartSpan = 100.0;
/// Band colours (0x00BBGGRR): within the warning limits, between warning limit and limit, outside.
inline constexpr int32_t kClinchBandGood = 0x80FF80;     ///< light green
inline constexpr int32_t kClinchBandWarning = 0xBFFFFF;  ///< light yellow
inline constexpr int32_t kClinchBandBad = 0x8080FF;      ///< light red
/// Colour of the histogram's lines at the warning limits (green) and at the limits (red).
inline constexpr int32_t kClinchWarningLine = 0x00FF00;
inline constexpr int32_t kClinchLimitLine = 0x0000FF;
/// Bands of the run chart and plots of the histogram.
inline constexpr int32_t kClinchBands = 5;
inline constexpr int32_t kClinchHistogramPlots = 5;

/// What the update of one thickness's charts draws.
struct ClinchChartValues {
    float lower = 0.0F;       ///< L
    float warnLower = 0.0F;   ///< WL
    float warnUpper = 0.0F;   ///< WU
    float upper = 0.0F;       ///< U
    bool evaluation = false;  ///< the evaluation switch is 1: bands and limit lines shown
    float charted = 0.0F;     ///< the value charted (the marker below L for a cycle without a value)
    float step = 0.5F;        ///< |U - L| / 20 (RBD) or / 40 (BPD), 0.5 when that is 0
    int32_t chartCount = 0;   ///< values charted since the last reset, this one included
    std::vector<float> bounds;    ///< lower bounds of classes 1 to 100
    std::vector<int32_t> counts;  ///< counts of classes 1 to 100
    int32_t largestCount = 0;
    QString unit;             ///< the X unit of the station's last cycle
};

/// The look the window's layout gives a new pair: the run chart keeps kClinchRunChartPoints over an
/// X axis from 0 to kClinchRunChartSpan; the histogram has its five plots, 4 and 5 the limit lines.
void sub_MeasDesignClinchGraphs(CWGraphModel& run, CWGraphModel& histogram);

/// The station's (0-based) values of one thickness from its cached limits and its classes.
ClinchChartValues MeasClinchChartValues(int16_t station, bool bpd, float charted, float step);

/// The first value after a start or a reset: the five bands (spanning the plot width, in their
/// colours), histogram plot 1 dotted and plots 2 and 3 green, the value as measured charted.
void sub_MeasClinchChartSetUp(CWGraphModel& run, CWGraphModel& histogram, float measured);

/// Every value: charted on the run chart, the axes from the limits and the step, the bands and limit
/// lines placed and filled with the evaluation on (hidden with it off), the histogram from the classes.
void sub_MeasClinchChartUpdate(CWGraphModel& run, CWGraphModel& histogram, const ClinchChartValues& v);

}  // namespace tormelle
