#pragma once
// Process capability of one result value over many cycles: the control chart of the values
// (individuals, or the means of subgroups of n) with its centre line and ±3σ limits, the chart of
// their spread beneath (moving range, range or standard deviation), the figures Cp, Cpk, Pp and Ppk,
// the marks of the two rules (a point beyond a control limit, seven points in a row on one side of the
// centre line), a histogram, and a chart of many points reduced to a minimum and maximum per pixel
// column. Only arithmetic: no store, no window.
//
// σ within comes from the spread inside the subgroups (the average moving range / d2 for n = 1, the
// average range / d2 or the average standard deviation / c4 for n = 2 … 10); σ overall is the sample
// standard deviation of every value. A figure that cannot be computed has no number but a reason.

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace tormelle {

/// The least and largest subgroup size.
inline constexpr int kCapabilityMinSubgroup = 1;
inline constexpr int kCapabilityMaxSubgroup = 10;

/// The control-chart constants of a subgroup size n (2 … 10; the moving range of two values for 1).
struct ChartConstants {
    double d2 = 0;  ///< mean range of n normal values in σ
    double d3 = 0;  ///< standard deviation of that range in σ
    double c4 = 0;  ///< mean sample standard deviation of n normal values in σ
};
/// The constants for n; for n outside 1 … 10 those of the nearest size.
ChartConstants ChartConstantsFor(int n);

/// How σ within is taken from subgroups of 2 … 10.
enum class WithinFrom : uint8_t { Range, StandardDeviation };

/// Why a figure has no number.
enum class MissingReason : uint8_t {
    None,
    TooFewValues,  ///< fewer values (or subgroups) than the figure needs
    NoLimits,      ///< the figure needs a tolerance limit the value does not have (both for Cp, Pp)
    NoSpread,      ///< σ is 0 (every value the same)
};

/// A figure, or the reason it has none.
struct Figure {
    std::optional<double> value;
    MissingReason missing = MissingReason::None;
    static Figure of(double v) { return {v, MissingReason::None}; }
    static Figure none(MissingReason why) { return {std::nullopt, why}; }
};

/// One value of one cycle, in the order of the cycles' times.
struct CapabilityPoint {
    double value = 0;
    bool good = true;     ///< the cycle's own judgement (not-good cycles are marked in the chart)
    int64_t cycleId = 0;  ///< whose value it is (to open that cycle's protocol)
};

/// What to chart.
struct CapabilityRequest {
    int subgroupSize = 1;                      ///< 1: individual values; 2 … 10: the means of subgroups
    WithinFrom withinFrom = WithinFrom::Range;  ///< for subgroups
    std::optional<double> lowerSpec;           ///< the tolerance the parts must meet (the value's limits)
    std::optional<double> upperSpec;
};

/// One point of a chart: its value and the marks of the rules.
struct ChartPoint {
    double value = 0;
    int firstIndex = 0;           ///< the first of the values it stands for (index into the points given)
    bool beyondLimits = false;    ///< beyond a control limit
    bool inRunOfSeven = false;    ///< one of seven or more in a row on one side of the centre line
    bool notGood = false;         ///< a cycle of it was judged not good
};

/// A chart with its centre line and control limits (the limits of a spread chart may be 0 below).
struct ControlChart {
    std::vector<ChartPoint> points;
    double centre = 0;
    double lowerLimit = 0;
    double upperLimit = 0;
    bool hasLimits = false;  ///< false while σ within cannot be computed
};

/// The figures of a series.
struct CapabilityFigures {
    int count = 0;          ///< values
    int subgroups = 0;      ///< whole subgroups charted (count for n = 1)
    Figure mean, sigmaWithin, sigmaOverall, cp, cpk, pp, ppk, minimum, maximum;
    int notGood = 0;
    Figure notGoodShare;    ///< 0 … 1
};

/// A histogram: classes of equal width from `first` on, and the normal curve's height per class.
struct Histogram {
    double first = 0;
    double width = 0;
    std::vector<int> counts;
    /// The expected count of each class under a normal distribution of the same mean and σ overall
    /// (empty when σ overall is no number).
    std::vector<double> normal;
};

/// Everything the capability window shows of a series.
struct CapabilityResult {
    ControlChart values;  ///< individuals, or subgroup means
    ControlChart spread;  ///< moving ranges (n = 1), ranges or standard deviations
    CapabilityFigures figures;
    Histogram histogram;
};

/// Computes the charts and figures of the points (in their order). A last subgroup that is not
/// whole is left out of the charts and of σ within, not of the overall figures.
CapabilityResult ComputeCapability(const std::vector<CapabilityPoint>& points, const CapabilityRequest& request);
/// The same of values and their judgements held apart (0: not good; anything else: good), as a series
/// of a million cycles holds them.
CapabilityResult ComputeCapability(const std::vector<double>& values, const std::vector<int8_t>& goods,
                                   const CapabilityRequest& request);

/// Marks the rules on a chart whose limits are set: beyond a limit, and runs of seven or more
/// consecutive points strictly on one side of the centre line (a point on the line ends a run).
void MarkChartRules(ControlChart& chart);

/// A histogram of the values in `classes` classes (0: the square root of the count, 5 … 50).
Histogram MakeHistogram(const std::vector<CapabilityPoint>& points, int classes, std::optional<double> mean,
                        std::optional<double> sigma);

/// A chart of many points drawn over `columns` pixel columns: per column the least and the largest
/// value of the points that fall into it, and the index of each (points with fewer points than
/// columns come back one per column).
struct ColumnExtent {
    int column = 0;
    double minimum = 0;
    double maximum = 0;
    int minimumIndex = 0;
    int maximumIndex = 0;
};
std::vector<ColumnExtent> MinMaxPerColumn(const std::vector<ChartPoint>& points, int columns);

}  // namespace tormelle
