// Process capability against a computation written here from the textbook definitions, on data sets
// whose answers are known: constant data, two values, one value, a shifted process, a process with a
// trend; and the two rules' marks on series made to trip each once.

#include "evaluation/ProcessCapability.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>

namespace tormelle {
namespace {

// The tables of control-chart constants as printed (d2, c4 for n = 2 … 10).
constexpr double kTableD2[] = {1.128, 1.693, 2.059, 2.326, 2.534, 2.704, 2.847, 2.970, 3.078};
// Both tables start at n = 2, so the entry for subgroup size n sits at index n - 2: n = 5 gives
// 2.326 and 0.9400. Sizes outside 2 to 10 have no entry.
constexpr double kTableC4[] = {0.7979, 0.8862, 0.9213, 0.9400, 0.9515, 0.9594, 0.9650, 0.9693, 0.9727};

// Wraps bare values as points judged good, with ids counted up from 1. Tests that need a cycle
// judged not good change the good field afterwards.
std::vector<CapabilityPoint> Points(const std::vector<double>& values)
{
    std::vector<CapabilityPoint> p;
    int64_t id = 1;
    for (double v : values)
        p.push_back({v, true, id++});
    return p;
}

// The textbook computation: mean, sample σ, σ within from the mean moving range or the subgroups'
// mean range or standard deviation, and the four indices.
struct Reference {
    double mean = 0, sigmaOverall = 0, sigmaWithin = 0;
    double cp = 0, cpk = 0, pp = 0, ppk = 0;
};

// x needs at least two values and one whole subgroup, and n must lie in 1 to 10; otherwise a
// divisor becomes zero or the table index runs out of range. For n = 1 the flag fromStdDev has no
// effect.
Reference Textbook(const std::vector<double>& x, int n, bool fromStdDev, double lsl, double usl)
{
    Reference r;
    const double N = static_cast<double>(x.size());
    r.mean = std::accumulate(x.begin(), x.end(), 0.0) / N;
    double ss = 0;
    for (double v : x)
        ss += (v - r.mean) * (v - r.mean);
    r.sigmaOverall = std::sqrt(ss / (N - 1));
    if (n == 1) {
        // N values give N - 1 neighbouring differences. Each is the range of two values, hence the
        // d2 of n = 2: {1, 3} gives 2 / 1 / 1.128 = 1.773.
        double mr = 0;
        for (size_t i = 1; i < x.size(); ++i)
            mr += std::fabs(x[i] - x[i - 1]);
        r.sigmaWithin = mr / (N - 1) / kTableD2[0];
    } else {
        // The integer division drops a last subgroup that is not whole: 500 values at n = 7 make
        // 71 subgroups, and the 3 left over count for the mean and the overall σ but not for σ
        // within.
        const size_t k = x.size() / static_cast<size_t>(n);
        double sum = 0;
        for (size_t g = 0; g < k; ++g) {
            const auto first = x.begin() + static_cast<long>(g * static_cast<size_t>(n));
            const auto last = first + n;
            if (fromStdDev) {
                const double m = std::accumulate(first, last, 0.0) / n;
                double s = 0;
                for (auto it = first; it != last; ++it)
                    s += (*it - m) * (*it - m);
                sum += std::sqrt(s / (n - 1));
            } else {
                sum += *std::max_element(first, last) - *std::min_element(first, last);
            }
        }
        // The divisor has to belong to the statistic that was averaged: at n = 5 it is 0.9400 for
        // standard deviations but 2.326 for ranges.
        r.sigmaWithin = sum / static_cast<double>(k) / (fromStdDev ? kTableC4[n - 2] : kTableD2[n - 2]);
    }
    r.cp = (usl - lsl) / (6 * r.sigmaWithin);
    // The nearer limit decides: a mean of 10 between 9.7 and 10.6 has 0.3 below it and 0.6 above,
    // so 0.3 counts. A mean outside the limits makes the index negative.
    r.cpk = std::min(usl - r.mean, r.mean - lsl) / (3 * r.sigmaWithin);
    r.pp = (usl - lsl) / (6 * r.sigmaOverall);
    r.ppk = std::min(usl - r.mean, r.mean - lsl) / (3 * r.sigmaOverall);
    return r;
}

TEST(ProcessCapability, TheConstantsAreTheTablesOnes)
{
    for (int n = 2; n <= 10; ++n) {
        // d2 must be the printed number itself. c4 may differ by the table's rounding to four
        // places, at most 5e-5, which the tolerance just covers.
        EXPECT_DOUBLE_EQ(ChartConstantsFor(n).d2, kTableD2[n - 2]) << n;
        EXPECT_NEAR(ChartConstantsFor(n).c4, kTableC4[n - 2], 6e-5) << n;
    }
    // Single values are judged by the moving range of two neighbours, so size 1 takes the d2 of
    // size 2.
    EXPECT_DOUBLE_EQ(ChartConstantsFor(1).d2, 1.128);
}

TEST(ProcessCapability, FiguresEqualTheTextbookComputation)
{
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 0.05);
    // shifted jumps by 0.3 halfway, six times the noise, and trend climbs 0.59 over its 60 values.
    // Both raise the overall σ far more than a σ within taken from neighbours, so a mix-up of the
    // two would show.
    std::vector<double> shifted, trend, normal;
    for (int i = 0; i < 60; ++i)
        shifted.push_back((i < 30 ? 10.0 : 10.3) + noise(random));
    for (int i = 0; i < 60; ++i)
        trend.push_back(10.0 + 0.01 * i + noise(random));
    for (int i = 0; i < 500; ++i)
        normal.push_back(10.0 + noise(random));
    struct Case {
        const char* name;
        const std::vector<double>* data;
        int n;
        bool fromStdDev;
    } const cases[] = {
        {"shifted, individuals", &shifted, 1, false}, {"shifted, n=5 range", &shifted, 5, false},
        {"trend, individuals", &trend, 1, false},     {"trend, n=4 std dev", &trend, 4, true},
        {"normal, n=10 range", &normal, 10, false},   {"normal, n=2 std dev", &normal, 2, true},
        {"normal, n=7 range (last subgroup not whole)", &normal, 7, false},
    };
    for (const Case& c : cases) {
        // The mean of normal, near 10.0, lies closer to the lower limit and that of trend, near
        // 10.3, closer to the upper one, so both sides of the minimum in cpk and ppk are used.
        const double lsl = 9.7, usl = 10.6;
        CapabilityRequest request;
        request.subgroupSize = c.n;
        request.withinFrom = c.fromStdDev ? WithinFrom::StandardDeviation : WithinFrom::Range;
        request.lowerSpec = lsl;
        request.upperSpec = usl;
        const CapabilityResult r = ComputeCapability(Points(*c.data), request);
        const Reference want = Textbook(*c.data, c.n, c.fromStdDev, lsl, usl);
        const CapabilityFigures& f = r.figures;
        // The tables print c4 to four places: figures from it agree to that.
        const double tol = c.fromStdDev ? 2e-4 : 1e-9;
        SCOPED_TRACE(c.name);
        EXPECT_EQ(f.count, static_cast<int>(c.data->size()));
        EXPECT_EQ(f.subgroups, static_cast<int>(c.data->size()) / c.n);
        EXPECT_NEAR(*f.mean.value, want.mean, 1e-12);
        EXPECT_NEAR(*f.sigmaOverall.value, want.sigmaOverall, 1e-12);
        // Figures that rest on a chart constant are compared as ratios, because the table's error
        // is relative to the figure. pp and ppk use the overall σ alone and keep the tight
        // tolerance in the c4 cases too.
        EXPECT_NEAR(*f.sigmaWithin.value / want.sigmaWithin, 1.0, tol);
        EXPECT_NEAR(*f.cp.value / want.cp, 1.0, tol);
        EXPECT_NEAR(*f.cpk.value / want.cpk, 1.0, tol);
        EXPECT_NEAR(*f.pp.value, want.pp, 1e-9);
        EXPECT_NEAR(*f.ppk.value, want.ppk, 1e-9);
        // The values chart: its limits are three σ within of a point (over √n for means).
        EXPECT_NEAR(r.values.upperLimit - r.values.centre, 3 * *f.sigmaWithin.value / std::sqrt(c.n), 1e-12);
        // Individuals have one chart point per value, subgroups one per whole subgroup: 60 values
        // at n = 5 give 12 points.
        EXPECT_EQ(r.values.points.size(), static_cast<size_t>(c.n == 1 ? c.data->size() : c.data->size() / c.n));
    }
}

// By hand: the one moving range is 2, so σ within is 1.773; the deviations -1 and 1 give a square
// sum of 2 over N - 1 = 1, so the overall σ is √2. The mean 2 lies midway between the limits, so
// cp and cpk both come to 0.376.
TEST(ProcessCapability, TwoValuesGiveTheFiguresOfTheirOneMovingRange)
{
    CapabilityRequest request;
    request.lowerSpec = 0;
    request.upperSpec = 4;
    const CapabilityFigures f = ComputeCapability(Points({1, 3}), request).figures;
    EXPECT_DOUBLE_EQ(*f.mean.value, 2);
    EXPECT_NEAR(*f.sigmaWithin.value, 2 / 1.128, 1e-12);
    EXPECT_NEAR(*f.sigmaOverall.value, std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(*f.cp.value, 4 / (6 * 2 / 1.128), 1e-12);
    EXPECT_NEAR(*f.cpk.value, 2 / (3 * 2 / 1.128), 1e-12);
    EXPECT_NEAR(*f.pp.value, 4 / (6 * std::sqrt(2.0)), 1e-12);
    EXPECT_DOUBLE_EQ(*f.minimum.value, 1);
    EXPECT_DOUBLE_EQ(*f.maximum.value, 3);
}

TEST(ProcessCapability, AFigureThatCannotBeComputedHasItsReasonAndNoNumber)
{
    // cp and cpk need σ within, pp and ppk the overall σ. Constant data has a σ within of 0, which
    // is a valid figure but cannot be divided by. One limit is enough for cpk and ppk, while cp
    // and pp need both. Three values at subgroup size 5 make no whole subgroup, so just the pair
    // built on the overall σ remains.
    struct Case {
        const char* name;
        std::vector<double> values;
        std::optional<double> lsl, usl;
        int n;
        MissingReason cp, cpk, pp, ppk, sigmaWithin;
    } const cases[] = {
        {"constant data", {5, 5, 5, 5, 5, 5}, 4.0, 6.0, 1, MissingReason::NoSpread, MissingReason::NoSpread,
         MissingReason::NoSpread, MissingReason::NoSpread, MissingReason::None},
        {"one value", {5}, 4.0, 6.0, 1, MissingReason::TooFewValues, MissingReason::TooFewValues,
         MissingReason::TooFewValues, MissingReason::TooFewValues, MissingReason::TooFewValues},
        {"no limits", {1, 2, 3}, std::nullopt, std::nullopt, 1, MissingReason::NoLimits, MissingReason::NoLimits,
         MissingReason::NoLimits, MissingReason::NoLimits, MissingReason::None},
        {"upper limit only", {1, 2, 3}, std::nullopt, 6.0, 1, MissingReason::NoLimits, MissingReason::None,
         MissingReason::NoLimits, MissingReason::None, MissingReason::None},
        {"limits reversed", {1, 2, 3}, 6.0, 4.0, 1, MissingReason::NoLimits, MissingReason::NoLimits,
         MissingReason::NoLimits, MissingReason::NoLimits, MissingReason::None},
        {"fewer values than a subgroup", {1, 2, 3}, 0.0, 6.0, 5, MissingReason::TooFewValues,
         MissingReason::TooFewValues, MissingReason::None, MissingReason::None, MissingReason::TooFewValues},
        {"no values", {}, 0.0, 6.0, 1, MissingReason::TooFewValues, MissingReason::TooFewValues,
         MissingReason::TooFewValues, MissingReason::TooFewValues, MissingReason::TooFewValues},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapabilityRequest request;
        request.subgroupSize = c.n;
        request.lowerSpec = c.lsl;
        request.upperSpec = c.usl;
        const CapabilityResult r = ComputeCapability(Points(c.values), request);
        const CapabilityFigures& f = r.figures;
        // A number beside a reason fails as much as a missing number without one.
        const auto check = [](const Figure& fig, MissingReason want) {
            EXPECT_EQ(fig.missing, want);
            EXPECT_EQ(fig.value.has_value(), want == MissingReason::None);
        };
        check(f.cp, c.cp);
        check(f.cpk, c.cpk);
        check(f.pp, c.pp);
        check(f.ppk, c.ppk);
        check(f.sigmaWithin, c.sigmaWithin);
        // Constant data also has limits here: a σ within of 0 counts as computed, it just leaves
        // no distance between them.
        EXPECT_EQ(r.values.hasLimits, c.sigmaWithin == MissingReason::None);
        // Dereferencing an empty optional is undefined, so the mean is read just for cases that
        // have values.
        if (!c.values.empty()) {
            EXPECT_TRUE(std::isfinite(*f.mean.value));
        }
    }
}

TEST(ProcessCapability, EachRuleIsMarkedWhereItTripsAndNowhereElse)
{
    // Alternating about 0: no run, no point beyond; one outlier; seven in a row above; six in a row.
    std::vector<double> calm;
    // Even indices hold -1 and odd ones 1; the series below rely on this for the neighbours of the
    // points they change.
    for (int i = 0; i < 40; ++i)
        calm.push_back(i % 2 ? 1.0 : -1.0);
    std::vector<double> outlier = calm;
    // Indices 19 and 21 are 1, so the outlier also makes three in a row above the line, still
    // short of seven.
    outlier[20] = 30;
    std::vector<double> seven = calm;
    for (int i = 11; i < 18; ++i)  // 10 and 18 stay below
        seven[static_cast<size_t>(i)] = 0.5;
    std::vector<double> six = calm;
    for (int i = 11; i < 17; ++i)
        six[static_cast<size_t>(i)] = 0.5;
    // Index 17 is 1 in calm and would stretch the run from 11 to 16 to seven points; below the
    // line it ends the run at six.
    six[17] = -0.5;
    struct Case {
        const char* name;
        const std::vector<double>* values;
        std::vector<int> beyond;
        std::vector<int> run;
    } const cases[] = {
        {"calm", &calm, {}, {}},
        {"one point far out", &outlier, {20}, {}},
        {"seven in a row above", &seven, {}, {11, 12, 13, 14, 15, 16, 17}},
        {"six in a row", &six, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The limits are set by hand, so the expected marks depend on the rules alone. Limits
        // computed from the series would widen with the outlier.
        ControlChart chart;
        for (size_t i = 0; i < c.values->size(); ++i)
            chart.points.push_back({(*c.values)[i], static_cast<int>(i)});
        chart.centre = 0;
        chart.lowerLimit = -3;
        chart.upperLimit = 3;
        chart.hasLimits = true;
        MarkChartRules(chart);
        std::vector<int> beyond, run;
        for (size_t i = 0; i < chart.points.size(); ++i) {
            if (chart.points[i].beyondLimits)
                beyond.push_back(static_cast<int>(i));
            if (chart.points[i].inRunOfSeven)
                run.push_back(static_cast<int>(i));
        }
        EXPECT_EQ(beyond, c.beyond);
        EXPECT_EQ(run, c.run);
    }
    // A point on the centre line ends a run.
    ControlChart broken;
    // Three above, one on the line, four above: if 0.0 were skipped or counted as above, seven or
    // eight in a row would be marked. The centre keeps its default, which has to be 0 for this.
    for (double v : {1.0, 1.0, 1.0, 0.0, 1.0, 1.0, 1.0, 1.0})
        broken.points.push_back({v});
    broken.hasLimits = true;
    broken.upperLimit = 3;
    broken.lowerLimit = -3;
    MarkChartRules(broken);
    for (const ChartPoint& p : broken.points)
        EXPECT_FALSE(p.inRunOfSeven);
}

TEST(ProcessCapability, NotGoodCyclesAreCountedAndMarkedOnTheirPoints)
{
    std::vector<CapabilityPoint> p = Points({1, 2, 3, 4, 5, 6});
    // Indices 1 and 4 fall into different subgroups of three, so each of the two subgroup points
    // below is marked: one cycle that is not good is enough.
    p[1].good = false;
    p[4].good = false;
    CapabilityRequest request;
    CapabilityResult r = ComputeCapability(p, request);
    EXPECT_EQ(r.figures.notGood, 2);
    EXPECT_DOUBLE_EQ(*r.figures.notGoodShare.value, 2.0 / 6.0);
    EXPECT_TRUE(r.values.points[1].notGood);
    EXPECT_FALSE(r.values.points[2].notGood);
    request.subgroupSize = 3;
    r = ComputeCapability(p, request);
    ASSERT_EQ(r.values.points.size(), 2u);
    EXPECT_TRUE(r.values.points[0].notGood);
    EXPECT_TRUE(r.values.points[1].notGood);
    // firstIndex counts values from 0, not subgroups: the second subgroup of three begins at value
    // 3.
    EXPECT_EQ(r.values.points[1].firstIndex, 3);
}

TEST(ProcessCapability, ARunOfAMillionPointsOnOneSideIsMarkedWholeInOnePass)
{
    // A process that stays on one side of its centre line for a million cycles: each point is marked
    // once, not the whole run again at each of its points (which would not end in hours).
    ControlChart chart;
    chart.centre = 0;
    // No limits are set, since the run rule needs the centre line only.
    chart.points.resize(1000000);
    for (size_t i = 0; i < chart.points.size(); ++i)
        chart.points[i].value = 1.0 + static_cast<double>(i % 3);
    chart.points[3].value = -1;  // a short run before it, of three points
    MarkChartRules(chart);
    EXPECT_FALSE(chart.points[0].inRunOfSeven);
    EXPECT_FALSE(chart.points[2].inRunOfSeven);
    EXPECT_FALSE(chart.points[3].inRunOfSeven);
    size_t marked = 0;
    for (size_t i = 4; i < chart.points.size(); ++i)
        marked += chart.points[i].inRunOfSeven ? 1 : 0;
    EXPECT_EQ(marked, chart.points.size() - 4);
}

TEST(ProcessCapability, ValuesAndJudgementsHeldApartGiveTheSameResultAsPoints)
{
    const std::vector<double> values{10.1, 9.8, 10.4, 10.0, 9.7, 10.3, 10.2, 9.9, 10.6, 10.0};
    const std::vector<int8_t> goods{1, 0, 1, -1, 1, 1, 0, 1, 1, 1};
    std::vector<CapabilityPoint> points = Points(values);
    for (size_t i = 0; i < goods.size(); ++i)
        points[i].good = goods[i] != 0;  // a cycle judged neither counts as good
    for (int n : {1, 2, 5}) {
        CapabilityRequest request;
        request.subgroupSize = n;
        request.lowerSpec = 9.0;
        request.upperSpec = 11.0;
        const CapabilityResult a = ComputeCapability(points, request);
        const CapabilityResult b = ComputeCapability(values, goods, request);
        EXPECT_EQ(a.figures.notGood, b.figures.notGood) << n;
        // The optionals are compared exactly, so both overloads must reach the same bits; a
        // difference in the order of summing could already fail here.
        EXPECT_EQ(a.figures.cpk.value, b.figures.cpk.value) << n;
        EXPECT_EQ(a.figures.sigmaWithin.value, b.figures.sigmaWithin.value) << n;
        ASSERT_EQ(a.values.points.size(), b.values.points.size()) << n;
        for (size_t i = 0; i < a.values.points.size(); ++i) {
            EXPECT_EQ(a.values.points[i].value, b.values.points[i].value) << n << " " << i;
            EXPECT_EQ(a.values.points[i].notGood, b.values.points[i].notGood) << n << " " << i;
        }
        EXPECT_EQ(a.histogram.counts, b.histogram.counts) << n;
    }
}

TEST(ProcessCapability, TheHistogramHoldsEveryValueAndItsNormalCurveTheSameMass)
{
    std::mt19937 random(3);
    std::normal_distribution<double> noise(50.0, 2.0);
    std::vector<double> v;
    for (int i = 0; i < 10000; ++i)
        v.push_back(noise(random));
    const CapabilityResult r = ComputeCapability(Points(v), {});
    const Histogram& h = r.histogram;
    EXPECT_EQ(h.counts.size(), 50u);  // √10000 = 100, at most 50 classes
    // The largest value has to fall into the last class and not one past it, or the sum comes out
    // short.
    EXPECT_EQ(std::accumulate(h.counts.begin(), h.counts.end(), 0), 10000);
    ASSERT_EQ(h.normal.size(), h.counts.size());
    // The normal curve runs on beyond the outer classes, so its sum may miss a little; 20 is 0.2
    // percent of the values.
    EXPECT_NEAR(std::accumulate(h.normal.begin(), h.normal.end(), 0.0), 10000, 20);
    // Constant values: one class, every value in it, no curve.
    const Histogram one = ComputeCapability(Points({7, 7, 7}), {}).histogram;
    ASSERT_EQ(one.counts.size(), 1u);
    EXPECT_EQ(one.counts[0], 3);
    EXPECT_TRUE(one.normal.empty());
    // Values without any range still need a class of positive width, with 7 strictly inside it.
    EXPECT_LT(one.first, 7);
    EXPECT_GT(one.first + one.width, 7);
}

TEST(ProcessCapability, ManyPointsAreDrawnAsTheExtremesOfEachPixelColumn)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> any(-1, 1);
    // 1000003 is no multiple of 997: columns hold 1003 or 1004 points, so the rounding at their
    // borders matters.
    std::vector<ChartPoint> points(1000003);
    for (size_t i = 0; i < points.size(); ++i)
        points[i].value = any(random);
    const int columns = 997;
    const std::vector<ColumnExtent> drawn = MinMaxPerColumn(points, columns);
    ASSERT_EQ(drawn.size(), static_cast<size_t>(columns));
    // Runs on from column to column, so the extents must come in column order for the points to be
    // matched.
    size_t next = 0;
    for (const ColumnExtent& e : drawn) {
        // The points of a column are those whose place falls into it; their extremes, found here anew.
        double lo = INFINITY, hi = -INFINITY;
        while (next < points.size() && static_cast<int>(next * columns / points.size()) == e.column) {
            lo = std::min(lo, points[next].value);
            hi = std::max(hi, points[next].value);
            ++next;
        }
        ASSERT_EQ(e.minimum, lo) << e.column;
        ASSERT_EQ(e.maximum, hi) << e.column;
        // The index is checked through its value, so with equal extremes any of their places
        // passes.
        ASSERT_EQ(points[static_cast<size_t>(e.minimumIndex)].value, lo);
        ASSERT_EQ(points[static_cast<size_t>(e.maximumIndex)].value, hi);
    }
    // Points left over here would mean that a column is missing or out of order.
    EXPECT_EQ(next, points.size());
    // Fewer points than columns: each its own column.
    const std::vector<ColumnExtent> few = MinMaxPerColumn(std::vector<ChartPoint>(5), 100);
    // By the column formula above, the five points fall into columns 0, 20, 40, 60 and 80; empty
    // columns get no entry.
    ASSERT_EQ(few.size(), 5u);
    EXPECT_TRUE(MinMaxPerColumn({}, 100).empty());
}

}  // namespace
}  // namespace tormelle
