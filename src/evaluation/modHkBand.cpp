#include "evaluation/modHkBand.h"

#include "evaluation/modEvalArithmetic.h"
#include "link/modCurveDisplay.h"
#include "link/modMeasArrays.h"
#include "records/MeasCycleData.h"
#include "records/EnvelopeEditState.h"
#include "records/ProgramModel.h"
#include "toolbox/modErrorTrap.h"

#include <bit>
#include <cmath>
#include <vector>

namespace tormelle {

namespace {

/// Start values of the search for the segment count with the smallest fractional segment width:
/// 0.999999 for the envelope band, 0.99999 for the trend band (single precision).
const float kEnvelopeBestStart = std::bit_cast<float>(0x3F7FFFEFU);
const float kTrendBestStart = std::bit_cast<float>(0x3F7FFF58U);

/// The most segments a band has.
constexpr int32_t kMaxSegments = 2000;

/// The fields one band computation writes: the envelope band's or the trend band's.
struct BandFields {
    int16_t& segmentCount;
    int16_t& segWidthRaw;
    float& segmentWidth;
    PointArray<float>& low;
    PointArray<float>& high;
    float& bandMin;
    float& bandMax;
    PointArray<float>& plotX;
    PointArray<float>& plotLow;
    PointArray<float>& plotHigh;
    int16_t& valid;
};

BandFields envelopeFields(EnvelopeEditState& s)
{
    return {s.intHkSegmentCount, s.intHkSegWidthRaw, s.sngHkSegmentWidth, s.sngHkBandLow, s.sngHkBandHigh,
            s.sngHkBandMin,      s.sngHkBandMax,     s.sngHkPlotX,        s.sngHkPlotLow,  s.sngHkPlotHigh,
            s.intHkBandValid};
}

BandFields trendFields(EnvelopeEditState& s)
{
    return {s.intHkTrendSegmentCount, s.intHkTrendSegWidthRaw, s.sngHkTrendSegmentWidth, s.sngHkTrendBandLow,
            s.sngHkTrendBandHigh,     s.sngHkTrendBandMin,     s.sngHkTrendBandMax,      s.sngHkTrendPlotX,
            s.sngHkTrendPlotLow,      s.sngHkTrendPlotHigh,    s.intHkTrendBandValid};
}

/// What a band is computed from: the reference X, the Y the band lies around, the tolerances below
/// and above, the point count, the X range choice, the search's start value and the widening
/// numerator (scaled Y units, a single).
struct BandInputs {
    const PointArray<int16_t>& x;
    const PointArray<int16_t>& y;
    const PointArray<int16_t>& tolLow;
    const PointArray<int16_t>& tolHigh;
    int32_t n;
    bool useReferenceRange;
    float bestStart;
    float widening;
};

// Every step of the scaled arithmetic is single precision: each difference, product and quotient is
// rounded to a single before the next step uses it (the Sng helpers round each result once, which is
// what single arithmetic gives). The values the bands keep are then cut to four figures from the
// seven-figure text of that single.

/// Raw X of a scaled X limit: divided by the X factor unless that is 0 (a single quotient), rounded
/// to 16 bits.
int16_t rawXLimit(float scaled, float xFactor)
{
    const float raw = xFactor != 0.0F ? SngDiv(scaled, xFactor) : scaled;
    return CInt(raw);
}

/// The minimum of Y - low tolerance and the maximum of Y + high tolerance over a window of points.
struct Window {
    int16_t lo = 0;
    int16_t hi = 0;

    /// A window seeded with its first point, so it is never empty.
    Window(const BandInputs& in, int32_t first) { take(in, first, true); }

    [[gnu::always_inline]] void take(const BandInputs& in, int32_t i, bool seed = false)
    {
        const int16_t below = Int16Diff(in.y(i), in.tolLow(i));
        const int16_t above = Int16Sum(in.y(i), in.tolHigh(i));
        if (seed || below < lo)
            lo = below;
        if (seed || above > hi)
            hi = above;
    }
};

/// The shared band computation (the caller has cleared the valid flag). False when fewer than two
/// points lie in the X range: nothing is written then.
bool computeBand(const BandInputs& in, BandFields& out)
{
    const EnvelopeEditState& s = envelopeEditState();
    const MeasCycleData& cycle = measCycleData();
    const int32_t n = in.n;
    // Every table holds the points 1 to n; a shorter one (a count that its lists do not fill) ends
    // the computation, also where the points in range would not reach its end.
    for (const PointArray<int16_t>* table : {&in.x, &in.y, &in.tolLow, &in.tolHigh})
        if (table->uboundOrZero() < n)
            RaiseRuntimeError(kErrSubscript);

    // Raw X range [xs, xe].
    int16_t xs = 0;
    int16_t xe = 0;
    if (in.useReferenceRange) {
        xs = in.x(2);
        xe = in.x(n - 1);
    } else {
        xs = rawXLimit(s.sngHkXMin, cycle.sngKx);
        xe = rawXLimit(s.sngHkXMax, cycle.sngKx);
    }

    // The first point at or beyond each end of the range (the last point when there is none).
    int32_t i0 = n;
    for (int32_t i = 1; i <= n; ++i) {
        if (in.x(i) >= xs) {
            i0 = i;
            break;
        }
    }
    int32_t j0 = n;
    for (int32_t j = i0; j <= n; ++j) {
        if (in.x(j) >= xe) {
            j0 = j;
            break;
        }
    }
    const int32_t m = j0 - i0;
    if (m < 2)
        return false;

    // Segment count: the count whose segment width has the smallest fractional part, tried from m / 2
    // down to above m / 4, the larger count on ties.
    const int16_t range = Int16Diff(xe, xs);
    const int32_t kStart = fkt_FormatRoundSngIntoLongLikeC(m / 2.0);
    const int32_t kMin = fkt_FormatRoundSngIntoLongLikeC(m / 4.0);
    int32_t k = kStart;
    float best = in.bestStart;
    for (int32_t c = kStart; c > kMin; --c) {
        const double width = static_cast<double>(range) / c;
        const float q = CSng(width);
        const float fraction =
            CSng(static_cast<double>(q) - static_cast<double>(fkt_FormatRoundSngIntoLongLikeC(width)));
        if (fraction < best) {
            best = fraction;
            k = c;
        }
    }
    if (k > kMaxSegments)
        k = kMaxSegments;

    // Raw segment width; a range narrower than the count takes width 2 and half the range as count.
    int32_t w = std::abs(fkt_FormatRoundSngIntoLongLikeC(static_cast<double>(range) / k));
    if (w == 0) {
        w = 2;
        k = fkt_FormatRoundSngIntoLongLikeC(std::fabs(static_cast<double>(range)) / 2.0);
    }
    out.segmentCount = CInt(k);
    out.segWidthRaw = CInt(w);
    if (k < 1)
        RaiseRuntimeError(kErrSubscript);

    // Windows of points per segment. The first segment spans its own and the next segment, each middle
    // one the previous, its own and the next, the last one from where the previous began to xe.
    std::vector<int16_t> lo(static_cast<size_t>(k) + 1);
    std::vector<int16_t> hi(static_cast<size_t>(k) + 1);
    const int16_t width = CInt(w);
    const int32_t l = i0;
    {
        Window window(in, l);
        const int16_t end = Int16Sum(xs, Int16Product(2, width));
        for (int32_t i = l; i <= n && in.x(i) < end; ++i)
            window.take(in, i);
        lo[1] = window.lo;
        hi[1] = window.hi;
    }
    int32_t p = l;
    for (int32_t seg = 2; seg <= k - 1; ++seg) {
        Window window(in, p);
        int32_t next = p;
        bool nextFound = false;
        const int16_t end = Int16Sum(xs, Int16Product(CInt(seg + 1), width));
        // Where the previous segment begins: worked out where it is first asked for (it may overflow
        // there), then kept.
        bool previousKnown = false;
        int16_t previousStart = 0;
        for (int32_t i = p; i <= n - 1 && in.x(i) < end; ++i) {
            window.take(in, i);
            if (nextFound)
                continue;
            if (!previousKnown) {
                previousStart = Int16Sum(xs, Int16Product(CInt(seg - 1), width));
                previousKnown = true;
            }
            if (in.x(i) >= previousStart) {
                next = i;
                nextFound = true;
            }
        }
        lo[static_cast<size_t>(seg)] = window.lo;
        hi[static_cast<size_t>(seg)] = window.hi;
        p = next;
    }
    if (k >= 2) {
        Window window(in, p);
        for (int32_t i = p; i <= n && in.x(i) <= xe; ++i)
            window.take(in, i);
        lo[static_cast<size_t>(k)] = window.lo;
        hi[static_cast<size_t>(k)] = window.hi;
    }

    // Widening in raw units, then the scaled values with four significant figures.
    const float d = SngDiv(in.widening, cycle.sngKy);
    const bool fromCurves = s.intHkRefFromCurves == -1;
    const float offsetFraction =
        fromCurves ? SngDiff(cycle.sngMy, static_cast<float>(CInt(cycle.sngMy))) : 0.0F;
    const auto scaled = [&](float raw) {
        const float shifted = fromCurves ? SngDiff(raw, offsetFraction) : raw;
        const float value = SngProduct(shifted, cycle.sngKy);
        return DisplayRoundedCut(value);
    };
    out.bandMin = 32767.0F;
    out.bandMax = -32768.0F;
    out.low.redim(k);
    out.high.redim(k);
    for (int32_t seg = 1; seg <= k; ++seg) {
        const float low = scaled(SngDiff(static_cast<float>(lo[static_cast<size_t>(seg)]), d));
        const float high = scaled(SngSum(static_cast<float>(hi[static_cast<size_t>(seg)]), d));
        out.low(seg) = low;
        out.high(seg) = high;
        if (low < out.bandMin)
            out.bandMin = low;
        if (high > out.bandMax)
            out.bandMax = high;
    }
    const float span = SngDiff(s.sngHkXMax, s.sngHkXMin);
    out.segmentWidth = SngDiv(span, static_cast<float>(k));
    return true;
}

/// Staircase of one band: point 1 at sngHkXMin, then each segment's start and end, then its end again.
void buildStaircase(BandFields& band)
{
    const EnvelopeEditState& s = envelopeEditState();
    const int32_t k = band.segmentCount;
    const int32_t points = 2 * k + 2;
    band.plotX.redim(points);
    band.plotLow.redim(points);
    band.plotHigh.redim(points);
    band.plotX(1) = s.sngHkXMin;
    band.plotLow(1) = band.low(1);
    band.plotHigh(1) = band.high(1);
    float x = s.sngHkXMin;
    for (int32_t seg = 1; seg <= k; ++seg) {
        band.plotX(2 * seg) = x;
        band.plotLow(2 * seg) = band.low(seg);
        band.plotHigh(2 * seg) = band.high(seg);
        x = SngSum(x, band.segmentWidth);
        band.plotX(2 * seg + 1) = x;
        band.plotLow(2 * seg + 1) = band.low(seg);
        band.plotHigh(2 * seg + 1) = band.high(seg);
    }
    band.plotX(points) = x;
    band.plotLow(points) = band.low(k);
    band.plotHigh(points) = band.high(k);
}

}  // namespace

void fkt_HkBerechneHuellkurve(int16_t& useReferenceRange)
{
    EnvelopeEditState& s = envelopeEditState();
    BandFields band = envelopeFields(s);
    band.valid = 0;
    TrapErrorsVoid("fkt_HkBerechneHuellkurve", [&] {
        const BandInputs in{s.intHkRefX,    s.intHkRefY,       s.intHkTolLow,
                            s.intHkTolHigh, s.intHkPointCount, useReferenceRange == -1,
                            kEnvelopeBestStart, s.sngHkDeltaY};
        if (!computeBand(in, band))
            return;
        fkt_HkCalcHkXYPlotArray();
        band.valid = -1;
    });
}

void fkt_HkBerechneTrendKurve()
{
    EnvelopeEditState& s = envelopeEditState();
    BandFields band = trendFields(s);
    band.valid = 0;
    s.intHkTrendPointCount = s.intHkPointCount;
    TrapErrorsVoid("fkt_HkBerechneTrendKurve", [&] {
        const BandInputs in{s.intHkRefX,    s.intHkTrendY,          s.intHkTolLow,
                            s.intHkTolHigh, s.intHkTrendPointCount, false,
                            kTrendBestStart, SngSum(programModel().TDEY, s.sngHkDeltaY)};
        if (!computeBand(in, band))
            return;
        fkt_HkCalcTrendXYPlotArray();
        band.valid = -1;
    });
}

void fkt_HkCalcHkXYPlotArray()
{
    BandFields band = envelopeFields(envelopeEditState());
    buildStaircase(band);
}

void fkt_HkCalcTrendXYPlotArray()
{
    BandFields band = trendFields(envelopeEditState());
    buildStaircase(band);
}

int16_t fkt_HkConvToleranceToInt(int16_t& n)
{
    EnvelopeEditState& s = envelopeEditState();
    const float yFactor = measCycleData().sngKy;
    sub_DataConvKSingleArrayToIntArray(s.sngHkTolLow, s.intHkTolLow, yFactor, n);
    sub_DataConvKSingleArrayToIntArray(s.sngHkTolHigh, s.intHkTolHigh, yFactor, n);
    return -1;
}

}  // namespace tormelle
