/*
 * Turns a series of values into control charts, capability figures and a histogram. The public
 * entries wrap their input in a PointsView without copying it, and CapabilityOf works in a fixed
 * order: overall moments, the points and limits of both charts, the rule marks, which need those
 * limits, then the figures and the histogram. A figure that lacks its input carries a
 * MissingReason, and the figures derived from it pass that reason on. No state is kept between
 * calls.
 */
#include "evaluation/ProcessCapability.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tormelle {

namespace {

// d2 and d3 of subgroups of 2 … 10 (the standard tables of control charts).
constexpr std::array<double, 9> kD2 = {1.128, 1.693, 2.059, 2.326, 2.534, 2.704, 2.847, 2.970, 3.078};
constexpr std::array<double, 9> kD3 = {0.853, 0.888, 0.880, 0.864, 0.848, 0.833, 0.820, 0.808, 0.797};

// The quotient Γ(n / 2) / Γ((n - 1) / 2) is taken as a difference of logarithms; n = 2 gives about
// 0.798. n must be at least 2, since 1 would divide by zero, and ChartConstantsFor clamps to that
// before the call.
double C4(int n)
{
    const double m = n;
    return std::sqrt(2.0 / (m - 1.0)) * std::exp(std::lgamma(m / 2.0) - std::lgamma((m - 1.0) / 2.0));
}

/// The values and judgements of the points, as CapabilityPoints or as two arrays.
struct PointsView {
    // A non-null pointer here decides the source, and values and goods are then ignored. The view
    // owns nothing, so the vectors behind it must outlive it.
    const CapabilityPoint* points = nullptr;
    const double* values = nullptr;
    const int8_t* goods = nullptr;  ///< 0: not good (anything else: good)
    size_t count = 0;
    double value(size_t i) const { return points ? points[i].value : values[i]; }
    bool good(size_t i) const { return points ? points[i].good : goods[i] != 0; }
    size_t size() const { return count; }
    bool empty() const { return count == 0; }
};

PointsView ViewOf(const std::vector<CapabilityPoint>& points) { return {points.data(), nullptr, nullptr, points.size()}; }

struct Moments {
    double mean = 0;
    double sd = 0;  // sample standard deviation (n - 1); 0 for one value
    double minimum = 0;
    double maximum = 0;
};

// Two passes: the mean first, then the squares of the deviations from it (no cancellation).
Moments MomentsOf(const PointsView& points, size_t first, size_t count)
{
    Moments m;
    if (count == 0)
        return m;
    double sum = 0;
    m.minimum = m.maximum = points.value(first);
    for (size_t i = first; i < first + count; ++i) {
        const double v = points.value(i);
        sum += v;
        m.minimum = std::min(m.minimum, v);
        m.maximum = std::max(m.maximum, v);
    }
    m.mean = sum / static_cast<double>(count);
    if (count > 1) {
        double squares = 0;
        for (size_t i = first; i < first + count; ++i) {
            const double d = points.value(i) - m.mean;
            squares += d * d;
        }
        m.sd = std::sqrt(squares / static_cast<double>(count - 1));
    }
    // Rounding may place the mean of equal values a hair beside them.
    m.mean = std::clamp(m.mean, m.minimum, m.maximum);
    return m;
}

double Mean(const std::vector<double>& v)
{
    double sum = 0;
    for (double x : v)
        sum += x;
    return v.empty() ? 0 : sum / static_cast<double>(v.size());
}

// Cp (or Pp): the tolerance over six σ.
Figure Potential(const CapabilityRequest& r, const Figure& sigma)
{
    // The tolerance is checked first, so NoLimits is reported even when σ is missing too. Limits 9
    // and 12 with σ = 0.5 give 3 / 3 = 1; equal limits are accepted and give 0.
    if (!r.lowerSpec || !r.upperSpec || *r.upperSpec < *r.lowerSpec)
        return Figure::none(MissingReason::NoLimits);
    if (!sigma.value)
        return Figure::none(sigma.missing);
    if (*sigma.value <= 0)
        return Figure::none(MissingReason::NoSpread);
    return Figure::of((*r.upperSpec - *r.lowerSpec) / (6.0 * *sigma.value));
}

// Cpk (or Ppk): the distance of the mean to the nearer limit over three σ; one limit is enough.
Figure Centred(const CapabilityRequest& r, const Figure& mean, const Figure& sigma)
{
    if ((!r.lowerSpec && !r.upperSpec) || (r.lowerSpec && r.upperSpec && *r.upperSpec < *r.lowerSpec))
        return Figure::none(MissingReason::NoLimits);
    if (!mean.value)
        return Figure::none(mean.missing);
    if (!sigma.value)
        return Figure::none(sigma.missing);
    if (*sigma.value <= 0)
        return Figure::none(MissingReason::NoSpread);
    // Infinity is just a start value: the first check made sure that a limit exists to replace it.
    // Mean 10, limits 9 and 12 and σ = 0.5 give distances 2 and 1, so 1 / 1.5 ≈ 0.67. A mean
    // outside the limits gives a negative figure.
    double nearest = INFINITY;
    if (r.upperSpec)
        nearest = std::min(nearest, *r.upperSpec - *mean.value);
    if (r.lowerSpec)
        nearest = std::min(nearest, *mean.value - *r.lowerSpec);
    return Figure::of(nearest / (3.0 * *sigma.value));
}

}  // namespace

ChartConstants ChartConstantsFor(int n)
{
    // Size 1 takes the constants of size 2, because a moving range spans two values.
    const int size = std::clamp(n, 2, kCapabilityMaxSubgroup);
    ChartConstants c;
    c.d2 = kD2[static_cast<size_t>(size - 2)];
    c.d3 = kD3[static_cast<size_t>(size - 2)];
    c.c4 = C4(size);
    return c;
}

// One pass holds the current run as its first index and its side: 1 above the centre, -1 below, 0
// for none. Both marks are set anew, so a chart can be marked again after its limits change.
void MarkChartRules(ControlChart& chart)
{
    int runStart = 0;
    int runSide = 0;
    for (int i = 0; i < static_cast<int>(chart.points.size()); ++i) {
        ChartPoint& p = chart.points[static_cast<size_t>(i)];
        p.beyondLimits = chart.hasLimits && (p.value > chart.upperLimit || p.value < chart.lowerLimit);
        p.inRunOfSeven = false;
        const int side = p.value > chart.centre ? 1 : (p.value < chart.centre ? -1 : 0);
        // A point on the line sets the side to 0, so six points above, one on the line and one
        // above mark nothing.
        if (side == 0 || side != runSide) {
            runSide = side;
            runStart = i;
        }
        // The seventh point of a run marks the six before it; each point after only itself.
        if (runSide != 0 && i - runStart + 1 == 7) {
            for (int j = runStart; j <= i; ++j)
                chart.points[static_cast<size_t>(j)].inRunOfSeven = true;
        } else if (runSide != 0 && i - runStart + 1 > 7) {
            p.inRunOfSeven = true;
        }
    }
}

namespace {

Histogram HistogramOf(const PointsView& points, int classes, std::optional<double> mean, std::optional<double> sigma)
{
    Histogram h;
    if (points.empty())
        return h;
    const Moments m = MomentsOf(points, 0, points.size());
    // 100 values give 10 classes, 10 values give 3, raised to 5, and a million give 1000, cut to
    // 50. A number asked for by the caller is clamped too.
    int k = classes > 0 ? classes
                        : static_cast<int>(std::lround(std::sqrt(static_cast<double>(points.size()))));
    k = std::clamp(k, 5, 50);
    // A width of 0 would make the class index below a division by zero. Here the width follows the
    // size of the value: values of 50 give one class from 49.975 to 50.025, values of 0 one of
    // width 1.
    if (m.maximum == m.minimum) {
        // Every value the same: one class around it.
        h.width = m.minimum != 0 ? std::abs(m.minimum) * 1e-3 : 1.0;
        h.first = m.minimum - h.width / 2;
        h.counts.assign(1, static_cast<int>(points.size()));
    } else {
        h.width = (m.maximum - m.minimum) / k;
        h.first = m.minimum;
        h.counts.assign(static_cast<size_t>(k), 0);
        for (size_t i = 0; i < points.size(); ++i) {
            int c = static_cast<int>(std::floor((points.value(i) - h.first) / h.width));
            c = std::clamp(c, 0, k - 1);  // the largest value belongs to the last class
            ++h.counts[static_cast<size_t>(c)];
        }
    }
    if (mean && sigma && *sigma > 0) {
        // The normal distribution function written with erfc; its increase over a class times the
        // number of values is the expected count. For 100 values a class from the mean to one σ
        // above it expects about 34.1. The tails beyond the outer classes are left out.
        const auto cdf = [&](double x) { return 0.5 * std::erfc(-(x - *mean) / (*sigma * std::sqrt(2.0))); };
        for (size_t c = 0; c < h.counts.size(); ++c) {
            const double a = h.first + h.width * static_cast<double>(c);
            h.normal.push_back(static_cast<double>(points.size()) * (cdf(a + h.width) - cdf(a)));
        }
    }
    return h;
}

CapabilityResult CapabilityOf(const PointsView& points, const CapabilityRequest& request)
{
    CapabilityResult r;
    CapabilityFigures& f = r.figures;
    const int n = std::clamp(request.subgroupSize, kCapabilityMinSubgroup, kCapabilityMaxSubgroup);
    const size_t count = points.size();
    f.count = static_cast<int>(count);
    for (size_t i = 0; i < count; ++i)
        f.notGood += points.good(i) ? 0 : 1;
    if (count == 0) {
        for (Figure* x : {&f.mean, &f.sigmaWithin, &f.sigmaOverall, &f.minimum, &f.maximum, &f.notGoodShare})
            *x = Figure::none(MissingReason::TooFewValues);
    } else {
        const Moments all = MomentsOf(points, 0, count);
        f.mean = Figure::of(all.mean);
        f.minimum = Figure::of(all.minimum);
        f.maximum = Figure::of(all.maximum);
        f.notGoodShare = Figure::of(static_cast<double>(f.notGood) / static_cast<double>(count));
        f.sigmaOverall = count >= 2 ? Figure::of(all.sd) : Figure::none(MissingReason::TooFewValues);
    }

    const ChartConstants k = ChartConstantsFor(n);
    if (n == 1) {
        f.subgroups = f.count;
        r.values.points.reserve(count);
        r.spread.points.reserve(count);
        double rangeSum = 0;
        for (size_t i = 0; i < count; ++i) {
            ChartPoint p;
            p.value = points.value(i);
            p.firstIndex = static_cast<int>(i);
            p.notGood = !points.good(i);
            r.values.points.push_back(p);
            // The range belongs to a pair of neighbours: firstIndex is the earlier one, and either
            // being not good marks it. The spread chart therefore has one point fewer than the
            // value chart.
            if (i > 0) {
                ChartPoint mr;
                mr.value = std::abs(points.value(i) - points.value(i - 1));
                mr.firstIndex = static_cast<int>(i - 1);
                mr.notGood = !points.good(i) || !points.good(i - 1);
                r.spread.points.push_back(mr);
                rangeSum += mr.value;
            }
        }
        if (count > 1) {
            // Values 10, 12 and 11 have moving ranges 2 and 1, mean 1.5, so σ within is 1.5 /
            // 1.128 ≈ 1.33. The lower factor is negative for this d2 and d3 and is held at 0; the
            // upper is about 3.27.
            const double mrBar = rangeSum / static_cast<double>(count - 1);
            f.sigmaWithin = Figure::of(mrBar / k.d2);
            r.spread.centre = mrBar;
            r.spread.lowerLimit = std::max(0.0, 1.0 - 3.0 * k.d3 / k.d2) * mrBar;
            r.spread.upperLimit = (1.0 + 3.0 * k.d3 / k.d2) * mrBar;
            r.spread.hasLimits = true;
        } else {
            f.sigmaWithin = Figure::none(MissingReason::TooFewValues);
        }
        if (f.mean.value)
            r.values.centre = *f.mean.value;
    } else {
        // Integer division drops the remainder: of 23 values in subgroups of 5, 4 groups are
        // charted and the last 3 values still count in the overall figures and the histogram.
        const size_t groups = count / static_cast<size_t>(n);
        f.subgroups = static_cast<int>(groups);
        std::vector<double> means, spreads;
        for (size_t g = 0; g < groups; ++g) {
            const size_t first = g * static_cast<size_t>(n);
            const Moments m = MomentsOf(points, first, static_cast<size_t>(n));
            ChartPoint p;
            p.value = m.mean;
            p.firstIndex = static_cast<int>(first);
            for (size_t i = first; i < first + static_cast<size_t>(n); ++i)
                p.notGood = p.notGood || !points.good(i);
            r.values.points.push_back(p);
            ChartPoint s = p;
            s.value = request.withinFrom == WithinFrom::Range ? m.maximum - m.minimum : m.sd;
            r.spread.points.push_back(s);
            means.push_back(m.mean);
            spreads.push_back(s.value);
        }
        if (groups > 0) {
            const double centre = Mean(spreads);
            r.values.centre = Mean(means);
            r.spread.centre = centre;
            if (request.withinFrom == WithinFrom::Range) {
                f.sigmaWithin = Figure::of(centre / k.d2);
                // The lower limit stays 0 up to subgroups of 6, where 3 · 0.848 / 2.534 is just
                // above 1; for 7 the factor is about 0.08.
                r.spread.lowerLimit = std::max(0.0, 1.0 - 3.0 * k.d3 / k.d2) * centre;
                r.spread.upperLimit = (1.0 + 3.0 * k.d3 / k.d2) * centre;
            } else {
                f.sigmaWithin = Figure::of(centre / k.c4);
                // The sample standard deviation has the mean c4 · σ and itself spreads by σ ·
                // sqrt(1 - c4²), so b is three of these spreads relative to the mean. For n = 6, b
                // ≈ 0.97 and the lower factor is about 0.03.
                const double b = 3.0 * std::sqrt(1.0 - k.c4 * k.c4) / k.c4;
                r.spread.lowerLimit = std::max(0.0, 1.0 - b) * centre;
                r.spread.upperLimit = (1.0 + b) * centre;
            }
            r.spread.hasLimits = true;
        } else {
            f.sigmaWithin = Figure::none(MissingReason::TooFewValues);
        }
    }
    if (f.sigmaWithin.value) {
        // A mean of n values spreads by σ / sqrt(n), so for the same σ subgroups of 4 have limits
        // half as wide as individuals. For 10, 12 and 11 taken singly the limits are 11 ± 3.99.
        const double half = 3.0 * *f.sigmaWithin.value / std::sqrt(static_cast<double>(n));
        r.values.lowerLimit = r.values.centre - half;
        r.values.upperLimit = r.values.centre + half;
        r.values.hasLimits = true;
    }
    MarkChartRules(r.values);
    MarkChartRules(r.spread);
    // The spread chart's own run rule says nothing a person acts on: only its limits are marked.
    for (ChartPoint& p : r.spread.points)
        p.inRunOfSeven = false;

    // Values equal inside each subgroup but different between them give σ within 0: Cp and Cpk
    // then report NoSpread while Pp and Ppk can have numbers. The mean used is that of every
    // value, which can differ from the chart's centre when a last subgroup is incomplete.
    f.cp = Potential(request, f.sigmaWithin);
    f.cpk = Centred(request, f.mean, f.sigmaWithin);
    f.pp = Potential(request, f.sigmaOverall);
    f.ppk = Centred(request, f.mean, f.sigmaOverall);
    r.histogram = HistogramOf(points, 0, f.mean.value, f.sigmaOverall.value);
    return r;
}

}  // namespace

Histogram MakeHistogram(const std::vector<CapabilityPoint>& points, int classes, std::optional<double> mean,
                        std::optional<double> sigma)
{
    return HistogramOf(ViewOf(points), classes, mean, sigma);
}

CapabilityResult ComputeCapability(const std::vector<CapabilityPoint>& points, const CapabilityRequest& request)
{
    return CapabilityOf(ViewOf(points), request);
}

CapabilityResult ComputeCapability(const std::vector<double>& values, const std::vector<int8_t>& goods,
                                   const CapabilityRequest& request)
{
    // The shorter length counts, so neither array is read past its end.
    return CapabilityOf({nullptr, values.data(), goods.data(), std::min(values.size(), goods.size())}, request);
}

std::vector<ColumnExtent> MinMaxPerColumn(const std::vector<ChartPoint>& points, int columns)
{
    std::vector<ColumnExtent> out;
    if (points.empty() || columns <= 0)
        return out;
    const size_t n = points.size();
    const size_t cols = static_cast<size_t>(columns);
    out.reserve(std::min(n, cols));
    for (size_t i = 0; i < n; ++i) {
        // The column never falls as i grows, so a look at the last extent is enough. 10 points on
        // 4 columns are split 3, 2, 3 and 2; 3 points on 9 columns take columns 0, 3 and 6, and
        // the others get no entry.
        const int column = static_cast<int>(i * cols / n);
        const double v = points[i].value;
        if (out.empty() || out.back().column != column) {
            out.push_back({column, v, v, static_cast<int>(i), static_cast<int>(i)});
            continue;
        }
        ColumnExtent& e = out.back();
        if (v < e.minimum) {
            e.minimum = v;
            e.minimumIndex = static_cast<int>(i);
        }
        if (v > e.maximum) {
            e.maximum = v;
            e.maximumIndex = static_cast<int>(i);
        }
    }
    return out;
}

}  // namespace tormelle
