// Reference curve from the ticked curves of the curve list: merge pairing, extremes, averaging,
// guards, the left-out curves, the backward note, the X limits and the small services.

#include "EvalTestSupport.h"

#include "evaluation/modHkReference.h"
#include "evaluation/modHkState.h"
#include "records/CurveList.h"
#include "records/EnvelopeEditState.h"
#include "records/ProgramModel.h"
#include "toolbox/EditorChanges.h"

#include <vector>

namespace tormelle::test {
namespace {

// One curve as raw samples with its offsets and factors; the scaled value is (raw - offset) *
// factor. With the defaults, raw and scaled values are equal. x and y must have the same length,
// because SetCurves walks both by the size of x.
struct Curve {
    std::vector<int16_t> x;
    std::vector<int16_t> y;
    float mx = 0.0F;
    float my = 0.0F;
    bool ticked = true;
    float kx = 1.0F;
    float ky = 1.0F;
};

// Evenly spaced samples: Ramp(100, 10, 2) gives 100, 102, .. 118.
std::vector<int16_t> Ramp(int16_t first, int16_t count, int16_t step = 1)
{
    std::vector<int16_t> out;
    for (int16_t i = 0; i < count; ++i)
        out.push_back(static_cast<int16_t>(first + i * step));
    return out;
}

// Copies the first intHkPointCount entries into a zero-based vector, so entries past the count do
// not affect a comparison. The table must hold at least that many entries.
template <typename T>
std::vector<T> Points(const PointArray<T>& values)
{
    const int16_t n = envelopeEditState().intHkPointCount;
    return std::vector<T>(values.values().begin(), values.values().begin() + n);
}

class HkReference : public EvaluationTest {
protected:
    // HSTA has to be set last, because sub_HkResetGlobals puts it back to 0.
    void SetUp() override
    {
        EvaluationTest::SetUp();
        resetCurveList();
        sub_HkResetGlobals();
        programModel().HSTA = 1;
    }

    // Fills the shared curve list from zero-based test data; curves and points count from 1 in the
    // list. The list must be sized before the loop writes to it.
    static void SetCurves(const std::vector<Curve>& curves)
    {
        CurveList& list = curveList();
        list.bolCurveListFilled = true;
        list.redimAll(static_cast<int32_t>(curves.size()));
        list.intCurveCount = static_cast<int16_t>(curves.size());
        for (size_t c = 0; c < curves.size(); ++c) {
            const Curve& curve = curves[c];
            const auto i = static_cast<int16_t>(c + 1);
            // Flags in these records use -1 for true and 0 for false.
            list.arrSelected(i) = curve.ticked ? -1 : 0;
            list.arrCount(i) = static_cast<int16_t>(curve.x.size());
            list.arrMx(i) = curve.mx;
            list.arrMy(i) = curve.my;
            list.arrKx(i) = curve.kx;
            list.arrKy(i) = curve.ky;
            for (size_t k = 0; k < curve.x.size(); ++k) {
                const auto p = static_cast<int32_t>(k + 1);
                // The list holds each sample twice, raw and scaled, and both must agree. Raw X 9
                // with offset 2 and factor 0.05 gives a scaled X of 0.35.
                list.arrKurx(i, p) = curve.x[k];
                list.arrKury(i, p) = curve.y[k];
                list.arrCurveX(i, p) = (curve.x[k] - curve.mx) * curve.kx;
                list.arrCurveY(i, p) = (curve.y[k] - curve.my) * curve.ky;
            }
        }
    }
};

// One row of the merge table. curveCount is one more than the number of curves that went into the
// reference: 2 for a single curve, 3 for two. The expected vectors also fix the point count, since
// Points cuts the tables to it.
struct MergeCase {
    const char* name;
    std::vector<Curve> curves;
    std::vector<int16_t> refX, refY, refMin, refMax;
    int16_t curveCount;  ///< intHkRefCurveCount after the run
};

TEST_F(HkReference, MergesAsTheCasesSay)
{
    const std::vector<int16_t> rising = {10, 12, 15, 19, 24};
    // In the shorter-curve case the grid is 1, 3, 5. At X 3 the average is (2 + 10) / 2 = 6, while
    // the minimum is 1, because the first curve's samples at X 1, 2 and 3 (1, 9 and 2) all count
    // toward the extremes.
    const std::vector<MergeCase> cases = {
        {"one curve: the reference is the curve itself", {{Ramp(0, 5), rising, 0, 100}},
         Ramp(0, 5), {-90, -88, -85, -81, -76}, {-90, -88, -85, -81, -76}, {-90, -88, -85, -81, -76}, 2},
        {"two identical curves: the extremes take in samples m - 1 and m",
         {{Ramp(0, 5), rising}, {Ramp(0, 5), rising}},
         Ramp(0, 5), rising, {10, 10, 12, 15, 19}, {10, 12, 15, 19, 24}, 3},
        {"averages truncate toward zero", {{Ramp(0, 3), {3, -3, 0}}, {Ramp(0, 3), {4, -4, 1}}},
         Ramp(0, 3), {3, -3, 0}, {3, -4, -4}, {4, 4, 1}, 3},
        {"a fractional X offset pairs each grid point with the following sample",
         {{Ramp(0, 4), {0, 0, 0, 0}}, {Ramp(0, 5), {10, 20, 30, 40, 50}, 0.25F}},
         // x of curve 2: -0.25, 0.75, 1.75, ... ; fewer points in curve 1: the reference's grid
         Ramp(0, 4), {10, 15, 20, 25}, {0, 0, 0, 0}, {20, 30, 40, 50}, 3},
        {"a shorter second curve gives its own grid; passed-over extremes fold in",
         {{Ramp(0, 6), {5, 1, 9, 2, 8, 3}}, {{1, 3, 5}, {10, 10, 10}}},
         {1, 3, 5}, {5, 6, 6}, {1, 1, 2}, {10, 10, 10}, 3},
        {"a second curve at or beyond the last X is left out (-9)",
         {{Ramp(0, 3), {1, 2, 3}}, {Ramp(2, 3), {7, 7, 7}}}, Ramp(0, 3), {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, 2},
        {"a second curve at or before the first X is left out (-10)",
         {{Ramp(5, 3), {1, 2, 3}}, {Ramp(3, 3), {7, 7, 7}}}, Ramp(5, 3), {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, 2},
        {"unticked curves and curves of fewer than two points are left out",
         {{Ramp(0, 3), {9, 9, 9}, 0, 0, false}, {{4}, {50}}, {Ramp(0, 3), {1, 2, 3}}},
         Ramp(0, 3), {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, 2},
        {"a first curve beyond the 16-bit range changes nothing and is not counted",
         {{Ramp(0, 3), {32767, 32767, 32767}, 0, -32767}, {Ramp(0, 3), {0, 0, 0}}},
         Ramp(0, 3), {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 2},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // This clears the curve list and the envelope state, so a case does not start from the
        // reference of the one before.
        SetUp();
        SetCurves(c.curves);
        // The result is -1 for every row, also for those where curves are left out, so it does not
        // tell whether all ticked curves were used.
        EXPECT_EQ(fkt_HkCalcReferenceCurveData(), -1);
        const EnvelopeEditState& s = envelopeEditState();
        EXPECT_EQ(Points(s.intHkRefX), c.refX);
        EXPECT_EQ(Points(s.intHkRefY), c.refY);
        EXPECT_EQ(Points(s.intHkRefMin), c.refMin);
        EXPECT_EQ(Points(s.intHkRefMax), c.refMax);
        EXPECT_EQ(s.intHkRefCurveCount, c.curveCount);
        // The tolerances are distances from the averaged curve to its extremes. In the truncation
        // case, point 2 has reference -3, minimum -4 and maximum 4, which gives 1 below and 7
        // above.
        for (int32_t i = 1; i <= s.intHkPointCount; ++i) {
            EXPECT_EQ(s.intHkTolLow(i), s.intHkRefY(i) - s.intHkRefMin(i));
            EXPECT_EQ(s.intHkTolHigh(i), s.intHkRefMax(i) - s.intHkRefY(i));
        }
        EXPECT_EQ(Points(s.intHkPrevX), c.refX) << "the working copy mirrors the reference";
        EXPECT_TRUE(ui->boxes.isEmpty());
        TearDown();
    }
}

TEST_F(HkReference, OverflowInAMergeIsReportedAndTheRunGoesOn)
{
    // Taking the offset off curve 2 gives 32767 + 32767 = 65534, beyond 16 bits. Curves 1 and 3
    // then average to (0 + 2) / 2 = 1, then 2 and 3.
    SetCurves({{Ramp(0, 3), {0, 0, 0}}, {Ramp(0, 3), {32767, 32767, 32767}, 0, -32767}, {Ramp(0, 3), {2, 4, 6}}});
    fkt_HkCalcReferenceCurveData();
    EXPECT_EQ(takeReports(), QStringList{reportOf("fkt_HkBerechneReferenzKurveInt", "Overflow")});
    // Curve 2 overflowed and is left out: curve 3 is averaged with curve 1 alone.
    EXPECT_EQ(Points(envelopeEditState().intHkRefY), (std::vector<int16_t>{1, 2, 3}));
    EXPECT_EQ(envelopeEditState().intHkRefCurveCount, 3);
}

TEST_F(HkReference, ScaledValuesLimitsAndValidity)
{
    // Raw X 0..9 with offset 2 and factor 0.05: integer X -2..7, limits from points 2 and n - 1.
    SetCurves({{Ramp(0, 10), Ramp(100, 10, 2), 2.0F, 100.0F, true, 0.05F, 0.5F}});
    EXPECT_EQ(fkt_HkCalcReferenceCurveData(), -1);
    const EnvelopeEditState& s = envelopeEditState();
    // Point 2 has integer X -1, so the lower limit is -1 * 0.05 = -0.05; point 9 has 6, which
    // gives 0.3. The first and last points stay outside the limits.
    EXPECT_FLOAT_EQ(s.sngHkXMinLimit, -0.05F);
    EXPECT_FLOAT_EQ(s.sngHkXMaxLimit, 0.3F);
    EXPECT_EQ(s.sngHkXMin, s.sngHkXMinLimit);
    EXPECT_EQ(s.sngHkXMax, s.sngHkXMaxLimit);
    EXPECT_EQ(s.sngHkRefXFirst, s.sngHkXMinLimit);
    EXPECT_EQ(s.sngHkRefXLast, s.sngHkXMaxLimit);
    // The last raw Y is 118, so (118 - 100) * 0.5 = 9, which is also the band maximum. The first
    // raw Y equals the offset and gives the minimum of 0.
    EXPECT_FLOAT_EQ(s.sngHkRefY(10), 9.0F);
    EXPECT_FLOAT_EQ(s.sngHkRefBandMax, 9.0F);
    EXPECT_FLOAT_EQ(s.sngHkRefBandMin, 0.0F);
    EXPECT_EQ(s.intHkRefValid, -1);
    EXPECT_EQ(editorChanges().intTrendTrackingReset, -1);
    EXPECT_FALSE(ui->busy) << "the pointer is back to normal";

    // Two points: the limits come out crossed and the driver does not declare the reference valid.
    SetUp();
    // This takes back the 1 that SetUp has just put in. With n = 2, point 2 gives the lower limit,
    // 8, and point n - 1 = 1 gives the upper one, 3.
    programModel().HSTA = 0;
    SetCurves({{{3, 8}, {1, 2}}});
    fkt_HkCalcReferenceCurveData();
    EXPECT_EQ(envelopeEditState().sngHkXMinLimit, 8.0F);
    EXPECT_EQ(envelopeEditState().sngHkXMaxLimit, 3.0F);
    EXPECT_EQ(envelopeEditState().intHkRefValid, 0);
}

TEST_F(HkReference, BackwardCurvesAreNotedOnceAndMergedAllTheSame)
{
    // Both curves step back from X 2 to X 1, so a note for each curve would show up as two boxes.
    SetCurves({{{0, 2, 1, 3}, {1, 1, 1, 1}}, {{0, 2, 1, 3}, {3, 3, 3, 3}}});
    fkt_HkCalcReferenceCurveData();
    // ASSERT is needed here, since the lines below index the first box.
    ASSERT_EQ(ui->boxes.size(), 1);
    EXPECT_EQ(ui->boxes[0].caption, QStringLiteral("Backward moving measurement curve"));
    EXPECT_EQ(ui->boxes[0].text, QStringLiteral("At least one measurement curve contains backward moving curve parts.\r\n"
                                                "Backward moving curve parts of a measurement curve will be ignored at "
                                                "the creation of the envelope."));
    EXPECT_EQ(ui->boxes[0].style, vbOKOnly | vbInformation);
    EXPECT_EQ(envelopeEditState().intHkRefCurveCount, 3);
}

TEST_F(HkReference, SmallServices)
{
    struct BackwardCase {
        std::vector<float> x;
        int16_t result;
    };
    // Equal neighbours such as 2, 2 do not count as backward; a real step down such as 3 to 2
    // does. A single point has no neighbour to compare with and gives 0.
    for (const BackwardCase& c : std::vector<BackwardCase>{{{1, 2, 2, 3}, 0}, {{1, 3, 2}, -1}, {{5}, 0}}) {
        PointArray<float> x;
        x.redim(static_cast<int32_t>(c.x.size()));
        x.values() = c.x;
        EXPECT_EQ(fkt_HkCheckBackwardParts(x, static_cast<int16_t>(c.x.size())), c.result);
    }

    struct ShortenCase {
        int16_t n;
        int16_t result;
        int32_t upper;
    };
    // The table is only ever shortened: 4 cuts ten entries to four and returns -1, while 10 and 12
    // leave it alone and return 0. Entries that remain keep their values, as entry 4 shows.
    for (const ShortenCase& c : std::vector<ShortenCase>{{4, -1, 4}, {10, 0, 10}, {12, 0, 10}}) {
        PointArray<float> values{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        EXPECT_EQ(fkt_HkReDimSngValueArray(values, c.n), c.result);
        EXPECT_EQ(values.ubound(), c.upper);
        EXPECT_EQ(values(4), 4.0F);
    }

    EnvelopeEditState& s = envelopeEditState();
    programModel().HSTA = 0;
    s.intHkPointCount = 2;
    s.intHkRefValid = -1;
    // The 7 is a marker: if it is still there after the call, the band minimum was not written.
    // The valid flag, set beforehand, is cleared by the same call.
    s.sngHkRefBandMin = 7.0F;
    fkt_HkMinMaxReference();
    EXPECT_EQ(s.intHkRefValid, 0);
    EXPECT_EQ(s.sngHkRefBandMin, 7.0F);
}

}  // namespace
}  // namespace tormelle::test
