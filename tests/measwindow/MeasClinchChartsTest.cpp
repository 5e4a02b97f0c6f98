// The clinch thickness charts on the graph models: the design look, the set-up at a first value, the
// update of the run chart (points, captions, axes, bands and their fill) and of the histogram (classes,
// limit lines, axes), the value numbers that slide on, limits that are equal or reversed, and what the
// update takes from a station's records.

#include "graph/CWGraphModel.h"
#include "measwindow/modMeasClinchCharts.h"
#include "records/MeasStationSettings.h"
#include "records/MeasStationState.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tormelle;

namespace {

/// RBD limits 1.0, 1.2, 1.8, 2.0 with the evaluation on; class i at 1 + i / 100 counted i times.
ClinchChartValues Values(float charted, int32_t count, bool evaluation = true)
{
    ClinchChartValues v;
    v.lower = 1.0F;
    v.warnLower = 1.2F;
    v.warnUpper = 1.8F;
    v.upper = 2.0F;
    v.evaluation = evaluation;
    v.charted = charted;
    // The step is the margin that the axes leave outside the limits: 1.0 - 0.05 = 0.95 at the
    // lower end and 2.0 + 0.05 = 2.05 at the upper.
    v.step = 0.05F;
    v.chartCount = count;
    for (int i = 1; i <= kRbdClassCount; ++i) {
        v.bounds.push_back(1.0F + static_cast<float>(i) / 100.0F);
        // Class 50, whose bound is 1.5, holds 7 values and the others hold 1 each. This single
        // peak lets a test see whether bounds and counts stay paired.
        v.counts.push_back(i == 50 ? 7 : 1);
    }
    // Has to agree with the highest count above. The histogram's count axis and limit lines are
    // drawn from it, one higher: 7 + 1 = 8.
    v.largestCount = 7;
    v.unit = QStringLiteral("mm");
    return v;
}

// Each test gets new graph models with the design already applied, so no points or bands carry
// over from one test to the next.
class MeasClinchCharts : public ::testing::Test {
protected:
    void SetUp() override { sub_MeasDesignClinchGraphs(run, histogram); }
    CWGraphModel run;
    CWGraphModel histogram;
};

}  // namespace

TEST_F(MeasClinchCharts, TheDesignGivesTheRangeTheLengthAndTheFivePlots)
{
    EXPECT_EQ(run.ChartLength(), kClinchRunChartPoints);
    EXPECT_EQ(run.Axes().Item(1).Minimum(), 0.0);
    EXPECT_EQ(run.Axes().Item(1).Maximum(), 100.0);
    // Stops the test if the number is wrong, since plots 4 and 5 are read right after.
    ASSERT_EQ(histogram.Plots().Count(), 5);
    EXPECT_EQ(histogram.Plots().Item(4).LineColor(), kClinchLimitLine);
    EXPECT_EQ(histogram.Plots().Item(5).LineColor(), kClinchLimitLine);
    // The design alone lays no bands. They come with the set-up, which the tests below call where
    // they need them.
    EXPECT_EQ(run.Annotations().Count(), 0);
}

TEST_F(MeasClinchCharts, TheSetUpLaysFiveBandsAndChartsTheMeasuredValue)
{
    sub_MeasClinchChartSetUp(run, histogram, 1.5F);
    ASSERT_EQ(run.Annotations().Count(), 5);
    // In band order: one colour for the range between the warning limits, one shared by the two
    // bands between warning limit and limit, and one shared by the two outside the limits.
    const int32_t colors[] = {0x80FF80, 0xBFFFFF, 0xBFFFFF, 0x8080FF, 0x8080FF};
    for (int32_t b = 1; b <= 5; ++b) {
        const CWAnnotationShape& shape = run.Annotations().Item(b).Shape();
        EXPECT_EQ(shape.Type(), 9) << b;
        // No limits are known at set-up, so the bands exist without coordinates until the first
        // update places them.
        EXPECT_TRUE(shape.XCoordinates().empty()) << b;
        EXPECT_EQ(shape.Color(), colors[b - 1]) << b;
    }
    EXPECT_EQ(histogram.Plots().Item(1).LineStyle(), 3);
    EXPECT_EQ(histogram.Plots().Item(2).LineColor(), 0x00FF00);
    EXPECT_EQ(histogram.Plots().Item(3).LineColor(), 0x00FF00);
    // The set-up charts its value at once, which is why the first update afterwards gives the
    // second point and not the first.
    EXPECT_EQ(run.Plots().Item(1).YData(), std::vector<double>{1.5});

    // A second set-up (after a reset) keeps five bands and the points already drawn.
    sub_MeasClinchChartSetUp(run, histogram, 1.25F);
    EXPECT_EQ(run.Annotations().Count(), 5);
    EXPECT_EQ(run.Plots().Item(1).YData(), (std::vector<double>{1.5, 1.25}));
}

TEST_F(MeasClinchCharts, AnUpdateDrawsTheValueTheBandsAndTheHistogram)
{
    sub_MeasClinchChartSetUp(run, histogram, 1.5F);
    sub_MeasClinchChartUpdate(run, histogram, Values(1.5F, 1));
    // The first value twice: as measured and as charted, one X step apart.
    EXPECT_EQ(run.Plots().Item(1).YData(), (std::vector<double>{1.5, 1.5}));
    EXPECT_EQ(run.Plots().Item(1).XData(), (std::vector<double>{0.0, 1.0}));
    EXPECT_EQ(run.Axes().Item(1).Caption(), QStringLiteral("n"));
    EXPECT_EQ(run.Axes().Item(2).Caption(), QStringLiteral("mm"));
    // The model returns doubles while the limits are floats. Values such as 0.95 have no exact
    // binary form, so they are cast back and compared with a float's tolerance.
    EXPECT_FLOAT_EQ(static_cast<float>(run.Axes().Item(2).Minimum()), 0.95F);
    EXPECT_FLOAT_EQ(static_cast<float>(run.Axes().Item(2).Maximum()), 2.05F);
    // Lower and upper edge of bands 1 to 5. The outer two reach from the limit to the end of the
    // axis, 0.95 to 1.0 and 2.0 to 2.05, so the five together fill the whole height.
    const float bands[5][2] = {{1.2F, 1.8F}, {1.0F, 1.2F}, {1.8F, 2.0F}, {0.95F, 1.0F}, {2.0F, 2.05F}};
    for (int32_t b = 1; b <= 5; ++b) {
        const CWAnnotationShape& shape = run.Annotations().Item(b).Shape();
        const std::vector<double> y = shape.YCoordinates();
        ASSERT_EQ(y.size(), 2u) << b;
        EXPECT_FLOAT_EQ(static_cast<float>(y[0]), bands[b - 1][0]) << b;
        EXPECT_FLOAT_EQ(static_cast<float>(y[1]), bands[b - 1][1]) << b;
        EXPECT_TRUE(shape.FillVisible()) << b;
    }
    // Plots 2 and 3 carry the warning limits, plots 4 and 5 the limits. Each is a vertical line:
    // the same X twice, with Y running from 8 down to 0.
    const float lines[] = {1.2F, 1.8F, 1.0F, 2.0F};
    for (int32_t p = 2; p <= 5; ++p) {
        const CWPlot& plot = histogram.Plots().Item(p);
        ASSERT_EQ(plot.PointCount(), 2) << p;
        EXPECT_FLOAT_EQ(static_cast<float>(plot.XData()[0]), lines[p - 2]) << p;
        EXPECT_FLOAT_EQ(static_cast<float>(plot.XData()[1]), lines[p - 2]) << p;
        EXPECT_EQ(plot.YData(), (std::vector<double>{8.0, 0.0})) << p;
    }
    const CWPlot& classes = histogram.Plots().Item(1);
    ASSERT_EQ(classes.PointCount(), 100);
    // Index 49 is class 50, because the classes count from 1 and the data from 0.
    EXPECT_FLOAT_EQ(static_cast<float>(classes.XData()[49]), 1.5F);
    EXPECT_EQ(classes.YData()[49], 7.0);
    EXPECT_EQ(histogram.Axes().Item(1).Caption(), QStringLiteral("mm"));
    EXPECT_EQ(histogram.Axes().Item(2).Caption(), QStringLiteral("n"));
    EXPECT_FLOAT_EQ(static_cast<float>(histogram.Axes().Item(1).Minimum()), 0.95F);
    EXPECT_FLOAT_EQ(static_cast<float>(histogram.Axes().Item(1).Maximum()), 2.05F);
    EXPECT_EQ(histogram.Axes().Item(2).Minimum(), 0.0);
    EXPECT_EQ(histogram.Axes().Item(2).Maximum(), 8.0);
}

TEST_F(MeasClinchCharts, WithTheEvaluationOffTheBandsHideAndKeepTheirPlaceAndTheLinesStay)
{
    sub_MeasClinchChartSetUp(run, histogram, 1.5F);
    sub_MeasClinchChartUpdate(run, histogram, Values(1.5F, 1));
    ClinchChartValues off = Values(1.6F, 2, false);
    // A new limit and a new largest count come in the same update that switches the evaluation
    // off, so what follows them and what stays behind can be told apart.
    off.lower = 0.5F;
    off.largestCount = 20;
    sub_MeasClinchChartUpdate(run, histogram, off);
    for (int32_t b = 1; b <= 5; ++b)
        EXPECT_FALSE(run.Annotations().Item(b).Shape().FillVisible()) << b;
    // The lower edge of band 2 is the lower limit. It stays at the 1.0 of the first update
    // although the limit is now 0.5, and the limit line in plot 4 keeps both its place and its
    // height of 8.
    EXPECT_FLOAT_EQ(static_cast<float>(run.Annotations().Item(2).Shape().YCoordinates()[0]), 1.0F);
    EXPECT_EQ(histogram.Plots().Item(4).YData(), (std::vector<double>{8.0, 0.0}));
    EXPECT_FLOAT_EQ(static_cast<float>(histogram.Plots().Item(4).XData()[0]), 1.0F);
    // The axes follow the new limits all the same.
    EXPECT_FLOAT_EQ(static_cast<float>(run.Axes().Item(2).Minimum()), 0.45F);
    // 20 + 1 = 21, just as the run chart's axis has moved to 0.5 - 0.05 = 0.45.
    EXPECT_EQ(histogram.Axes().Item(2).Maximum(), 21.0);
    // Switched on again: the bands show the current limits.
    ClinchChartValues on = off;
    on.evaluation = true;
    on.chartCount = 3;
    sub_MeasClinchChartUpdate(run, histogram, on);
    EXPECT_TRUE(run.Annotations().Item(2).Shape().FillVisible());
    EXPECT_FLOAT_EQ(static_cast<float>(run.Annotations().Item(2).Shape().YCoordinates()[0]), 0.5F);
}

TEST_F(MeasClinchCharts, TheValueNumbersGrowEveryHundredAndSlideFromTwoThousand)
{
    struct Step {
        int32_t count;
        double minimum, maximum;
    };
    // The maximum is the next full hundred above the count: 99 gives 100, and 100 already gives
    // 200. Once it passes 1900 the minimum follows 1900 behind it, so 2000 gives 200 to 2100 and
    // 2200 gives 400 to 2300.
    const Step steps[] = {{99, 0, 100}, {100, 0, 200}, {101, 0, 200}, {1800, 0, 1900},
                          {1900, 100, 2000}, {2000, 200, 2100}, {2099, 200, 2100}, {2200, 400, 2300}};
    size_t next = 0;
    // Goes through the counts one by one, as a running station would, so that points build up as
    // well. The rows above must stay in ascending order, because only the next one is looked at.
    for (int32_t count = 1; count <= 2200; ++count) {
        sub_MeasClinchChartUpdate(run, histogram, Values(1.5F, count));
        if (next < std::size(steps) && steps[next].count == count) {
            EXPECT_EQ(run.Axes().Item(1).Minimum(), steps[next].minimum) << count;
            EXPECT_EQ(run.Axes().Item(1).Maximum(), steps[next].maximum) << count;
            ++next;
        }
    }
    // A row that was never reached would otherwise go unnoticed, as its checks would simply not
    // run.
    EXPECT_EQ(next, std::size(steps));
    // After 2200 updates the plot holds as many points as the chart length set by the design.
    EXPECT_EQ(run.Plots().Item(1).PointCount(), kClinchRunChartPoints);
}

TEST_F(MeasClinchCharts, EqualOrReversedLimitsStillGiveTheHistogramARange)
{
    struct Case {
        float lower, upper, step;
        float minimum, maximum;
    };
    // The axis runs from the smaller limit less the step to the larger one plus the step. Reversed
    // limits of 2.0 and 1.0 with 0.05 thus give 0.95 to 2.05. With equal limits the step alone
    // provides the width, so 1.5 and 0.5 give 1.0 to 2.0.
    const Case cases[] = {
        {1.5F, 1.5F, 0.5F, 1.0F, 2.0F},       // equal: the step of 0.5
        {2.0F, 1.0F, 0.05F, 0.95F, 2.05F},    // reversed: around both
        {-1.0F, 3.0F, 0.2F, -1.2F, 3.2F},
    };
    for (const Case& c : cases) {
        ClinchChartValues v = Values(1.0F, 1);
        // The warning limits stay at 1.2 and 1.8 and have no say in the range: with equal limits
        // of 1.5 the axis still starts at 1.0.
        v.lower = c.lower;
        v.upper = c.upper;
        v.step = c.step;
        sub_MeasClinchChartUpdate(run, histogram, v);
        EXPECT_FLOAT_EQ(static_cast<float>(histogram.Axes().Item(1).Minimum()), c.minimum) << c.lower << " " << c.upper;
        EXPECT_FLOAT_EQ(static_cast<float>(histogram.Axes().Item(1).Maximum()), c.maximum) << c.lower << " " << c.upper;
    }
}

TEST(MeasClinchChartValuesTest, TakesEachThicknessFromTheStationsRecords)
{
    // State and settings are shared by the whole program, so they are sized here for two stations
    // and reset at the end of the test.
    RedimMeasStationState(2);
    RedimMeasStationSettings(2);
    MeasStationState& st = measStationState();
    MeasStationSettings& c = measStationSettings();
    // The two thicknesses get different limits and opposite evaluation switches, so a value taken
    // from the wrong group shows up.
    c.RBGR1(1) = 1.0F;
    c.RBGR4(1) = 2.0F;
    c.RBBE(1) = 1;
    c.BPGR1(1) = 3.0F;
    c.BPGR2(1) = 3.5F;
    c.BPGR3(1) = 4.5F;
    c.BPGR4(1) = 5.0F;
    c.BPBE(1) = 0;
    st.arrBpdChartCount(1) = 12;
    // The records count their classes from 1 and the chart values from 0, so class 3 is expected
    // at index 2.
    st.arrBpdClassBound(1)(3) = 3.25F;
    st.arrBpdClassCount(1)(3) = 4;
    st.arrBpdMaxClassCount(1) = 4;
    st.arrUnitX(1) = QStringLiteral("mm");
    // The flag chooses the group: true takes the BPD fields, false the RBD fields. The charted
    // value and the step are passed in and do not come from the records.
    const ClinchChartValues bpd = MeasClinchChartValues(1, true, 3.3F, 0.05F);
    EXPECT_EQ(bpd.lower, 3.0F);
    EXPECT_EQ(bpd.warnLower, 3.5F);
    EXPECT_EQ(bpd.warnUpper, 4.5F);
    EXPECT_EQ(bpd.upper, 5.0F);
    EXPECT_FALSE(bpd.evaluation);
    EXPECT_EQ(bpd.chartCount, 12);
    ASSERT_EQ(bpd.bounds.size(), 100u);
    EXPECT_EQ(bpd.bounds[2], 3.25F);
    EXPECT_EQ(bpd.counts[2], 4);
    EXPECT_EQ(bpd.largestCount, 4);
    EXPECT_EQ(bpd.unit, QStringLiteral("mm"));
    EXPECT_EQ(bpd.charted, 3.3F);
    const ClinchChartValues rbd = MeasClinchChartValues(1, false, 1.5F, 0.05F);
    EXPECT_EQ(rbd.lower, 1.0F);
    EXPECT_EQ(rbd.upper, 2.0F);
    EXPECT_TRUE(rbd.evaluation);
    resetMeasStationState();
    resetMeasStationSettings();
}
