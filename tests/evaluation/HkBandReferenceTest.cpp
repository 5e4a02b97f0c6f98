// The envelope and trend bands against a reference written plainly from their description, over
// thousands of random cases (seeded): segment count and width, every band value, the band's Y range,
// the segment width and whether the computation ends in an error. Every step of the scaled arithmetic
// is single precision, as the description keeps it: each difference, product and quotient is a float
// before the next step uses it (the raw X limits before their rounding, the widening, the raw band
// values, the offset fraction, the scaled band value, the span and the segment width). Tables shorter
// than the point count end the computation.

#include "EvalTestSupport.h"

#include "evaluation/modHkBand.h"
#include "evaluation/modHkState.h"
#include "link/modCurveDisplay.h"
#include "records/EnvelopeEditState.h"
#include "records/MeasCycleData.h"
#include "records/ProgramModel.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

namespace tormelle::test {
namespace {

/// One case: the tables (1-based in the description, 0-based here), the point count the computation
/// is told, and the settings it reads.
struct BandCase {
    std::vector<int16_t> x, y, tolLow, tolHigh;
    int n = 0;
    float xMin = 0, xMax = 0, kx = 1, ky = 1, my = 0;
    bool fromCurves = false;
    float deltaY = 0, trendDeltaY = 0;
};

/// What a band computation leaves.
struct BandResult {
    bool valid = false;
    int segments = 0, width = 0;
    std::vector<float> low, high;
    float bandMin = 0, bandMax = 0, segmentWidth = 0;
};

struct Stop : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// ---- The reference, step by step as described -----------------------------------------------------

int16_t Checked16(double v)
{
    if (v < -32768.0 || v > 32767.0)
        throw Stop("overflow");
    return static_cast<int16_t>(v);
}
int16_t Add16(int a, int b) { return Checked16(double(a) + b); }
int16_t Sub16(int a, int b) { return Checked16(double(a) - b); }
int16_t Mul16(int a, int b) { return Checked16(double(a) * b); }

/// Nearest whole number, halves to even, in 16 bits.
int16_t RoundI(double v)
{
    const double r = std::nearbyint(v);  // the default rounding mode: halves to even
    return Checked16(r);
}

int32_t Trunc(double v) { return static_cast<int32_t>(std::trunc(v)); }

/// Element i (from 1) of a table; beyond its ends the computation stops.
int16_t At(const std::vector<int16_t>& table, int i)
{
    if (i < 1 || i > static_cast<int>(table.size()))
        throw Stop("subscript");
    return table[static_cast<size_t>(i - 1)];
}

BandResult ReferenceBand(const BandCase& c, const std::vector<int16_t>& y, bool useReferenceRange, uint32_t bestStartBits,
                         float widening)
{
    BandResult r;
    try {
        const int n = c.n;
        const auto X = [&](int i) { return At(c.x, i); };
        // Every table holds the points 1 to n.
        for (const std::vector<int16_t>* table : {&c.x, &y, &c.tolLow, &c.tolHigh})
            if (static_cast<int>(table->size()) < n)
                throw Stop("subscript");
        // 2. The raw X range.
        int xs = 0, xe = 0;
        if (useReferenceRange) {
            xs = X(2);
            xe = X(n - 1);
        } else if (c.kx != 0.0F) {
            const float rawMin = c.xMin / c.kx;
            const float rawMax = c.xMax / c.kx;
            xs = RoundI(rawMin);
            xe = RoundI(rawMax);
        } else {
            xs = RoundI(c.xMin);
            xe = RoundI(c.xMax);
        }
        // 3. The points in range.
        int i0 = n;
        for (int i = 1; i <= n; ++i)
            if (X(i) >= xs) {
                i0 = i;
                break;
            }
        int j0 = n;
        for (int j = i0; j <= n; ++j)
            if (X(j) >= xe) {
                j0 = j;
                break;
            }
        const int m = j0 - i0;
        if (m < 2)
            return r;
        // 4. The segment count.
        const int range = Sub16(xe, xs);
        const int kStart = Trunc(m / 2.0);
        const int kMin = Trunc(m / 4.0);
        int k = kStart;
        float best = std::bit_cast<float>(bestStartBits);
        for (int cnt = kStart; cnt > kMin; --cnt) {
            const float q = static_cast<float>(static_cast<double>(range) / cnt);
            const float f = q - static_cast<float>(Trunc(static_cast<double>(range) / cnt));
            if (f < best) {
                best = f;
                k = cnt;
            }
        }
        if (k > 2000)
            k = 2000;
        // 5. The raw segment width.
        int w = std::abs(Trunc(static_cast<double>(range) / k));
        if (w == 0) {
            w = 2;
            k = Trunc(std::fabs(static_cast<double>(range)) / 2.0);
        }
        r.segments = Checked16(k);
        r.width = Checked16(w);
        if (k < 1)
            throw Stop("subscript");
        // 7. The windows.
        std::vector<float> lo(static_cast<size_t>(k) + 1), hi(static_cast<size_t>(k) + 1);
        const auto window = [&](int first, const auto& more, int seg) {
            int l = Sub16(At(y, first), At(c.tolLow, first));
            int h = Add16(At(y, first), At(c.tolHigh, first));
            for (int i = first; more(i); ++i) {
                l = std::min<int>(l, Sub16(At(y, i), At(c.tolLow, i)));
                h = std::max<int>(h, Add16(At(y, i), At(c.tolHigh, i)));
            }
            lo[static_cast<size_t>(seg)] = static_cast<float>(l);
            hi[static_cast<size_t>(seg)] = static_cast<float>(h);
        };
        const int l = i0;
        window(l, [&](int i) { return i <= n && X(i) < Add16(xs, Mul16(2, w)); }, 1);
        int p = l;
        for (int s = 2; s <= k - 1; ++s) {
            int next = p;
            bool found = false;
            window(p,
                   [&](int i) {
                       const bool take = i <= n - 1 && X(i) < Add16(xs, Mul16(s + 1, w));
                       if (take && !found && X(i) >= Add16(xs, Mul16(s - 1, w))) {
                           next = i;
                           found = true;
                       }
                       return take;
                   },
                   s);
            p = next;
        }
        if (k >= 2)
            window(p, [&](int i) { return i <= n && X(i) <= xe; }, k);
        // 8. and 9. Widened, scaled, four significant figures through the number formatter's text.
        if (c.ky == 0.0F)
            throw Stop("division by zero");
        const float d = widening / c.ky;
        // (raw - (offset - RoundI(offset))) * factor, one single step after the other.
        const auto scaled = [&](float raw) {
            const float fraction = c.fromCurves ? c.my - static_cast<float>(RoundI(c.my)) : 0.0F;
            const float shifted = raw - fraction;
            const float v = shifted * c.ky;
            return DisplayRoundedCutByText(v);
        };
        r.bandMin = 32767.0F;
        r.bandMax = -32768.0F;
        for (int s = 1; s <= k; ++s) {
            const float rawLow = lo[static_cast<size_t>(s)] - d;
            const float rawHigh = hi[static_cast<size_t>(s)] + d;
            const float low = scaled(rawLow);
            const float high = scaled(rawHigh);
            r.low.push_back(low);
            r.high.push_back(high);
            if (low < r.bandMin)
                r.bandMin = low;
            if (high > r.bandMax)
                r.bandMax = high;
        }
        // 10.
        const float span = c.xMax - c.xMin;
        r.segmentWidth = span / static_cast<float>(k);
        r.valid = true;
    } catch (const Stop&) {
        r = BandResult{};
    }
    return r;
}

// ---- The program's computation on the same case ---------------------------------------------------

template <typename T>
PointArray<T> TableOf(const std::vector<T>& values)
{
    PointArray<T> a;
    if (!values.empty()) {
        a.redim(static_cast<int32_t>(values.size()));
        a.values() = values;
    }
    return a;
}

void Load(const BandCase& c)
{
    sub_HkResetGlobals();
    EnvelopeEditState& s = envelopeEditState();
    MeasCycleData& cycle = measCycleData();
    cycle.sngKx = c.kx;
    cycle.sngKy = c.ky;
    cycle.sngMy = c.my;
    s.intHkPointCount = static_cast<int16_t>(c.n);
    s.intHkRefX = TableOf(c.x);
    s.intHkRefY = TableOf(c.y);
    s.intHkTrendY = TableOf(c.y);
    s.intHkTolLow = TableOf(c.tolLow);
    s.intHkTolHigh = TableOf(c.tolHigh);
    s.sngHkXMin = c.xMin;
    s.sngHkXMax = c.xMax;
    s.sngHkDeltaY = c.deltaY;
    s.intHkRefFromCurves = c.fromCurves ? -1 : 0;
    programModel().TDEY = c.trendDeltaY;
}

BandResult TrendBand(const BandCase& c)
{
    Load(c);
    fkt_HkBerechneTrendKurve();
    const EnvelopeEditState& s = envelopeEditState();
    BandResult r;
    r.valid = s.intHkTrendBandValid == -1;
    if (!r.valid)
        return r;
    r.segments = s.intHkTrendSegmentCount;
    r.width = s.intHkTrendSegWidthRaw;
    r.low = s.sngHkTrendBandLow.values();
    r.high = s.sngHkTrendBandHigh.values();
    r.bandMin = s.sngHkTrendBandMin;
    r.bandMax = s.sngHkTrendBandMax;
    r.segmentWidth = s.sngHkTrendSegmentWidth;
    return r;
}

BandResult EnvelopeBand(const BandCase& c, bool useReferenceRange)
{
    Load(c);
    int16_t range = useReferenceRange ? -1 : 0;
    fkt_HkBerechneHuellkurve(range);
    const EnvelopeEditState& s = envelopeEditState();
    BandResult r;
    r.valid = s.intHkBandValid == -1;
    if (!r.valid)
        return r;
    r.segments = s.intHkSegmentCount;
    r.width = s.intHkSegWidthRaw;
    r.low = s.sngHkBandLow.values();
    r.high = s.sngHkBandHigh.values();
    r.bandMin = s.sngHkBandMin;
    r.bandMax = s.sngHkBandMax;
    r.segmentWidth = s.sngHkSegmentWidth;
    return r;
}

std::string Describe(const BandResult& r)
{
    std::string out = r.valid ? "valid" : "not valid";
    if (!r.valid)
        return out;
    out += " k=" + std::to_string(r.segments) + " w=" + std::to_string(r.width);
    for (size_t i = 0; i < r.low.size() && i < 6; ++i)
        out += " [" + std::to_string(r.low[i]) + "," + std::to_string(r.high[i]) + "]";
    return out;
}

/// A random case: rising X, Y around a level, small tolerances, a scale and a range that mostly lie
/// within the points. With shortTables the tables hold fewer points than the count says.
BandCase RandomCase(std::mt19937& random, bool shortTables)
{
    std::uniform_int_distribution<int> points(3, 60);
    BandCase c;
    const int count = shortTables ? 10 : points(random);
    int x = std::uniform_int_distribution<int>(-200, 200)(random);
    const int level = std::uniform_int_distribution<int>(-3000, 3000)(random);
    for (int i = 0; i < count; ++i) {
        c.x.push_back(static_cast<int16_t>(x));
        x += std::uniform_int_distribution<int>(0, 40)(random);
        c.y.push_back(static_cast<int16_t>(level + std::uniform_int_distribution<int>(-500, 500)(random)));
        c.tolLow.push_back(static_cast<int16_t>(std::uniform_int_distribution<int>(0, 200)(random)));
        c.tolHigh.push_back(static_cast<int16_t>(std::uniform_int_distribution<int>(0, 200)(random)));
    }
    c.n = shortTables ? 4000 : count;
    static const float kFactors[] = {1.0F, 0.1F, 0.01F, 0.001F, 0.0025F, 0.05F, 0.3F, 2.5F, 0.00125F, 0.017F};
    c.kx = kFactors[std::uniform_int_distribution<int>(0, 9)(random)];
    c.ky = kFactors[std::uniform_int_distribution<int>(0, 9)(random)];
    c.my = std::uniform_real_distribution<float>(-50.0F, 50.0F)(random);
    c.fromCurves = std::uniform_int_distribution<int>(0, 1)(random) == 1;
    const int first = c.x.front();
    const int last = c.x.back();
    const int from = std::uniform_int_distribution<int>(first - 20, last)(random);
    const int to = std::uniform_int_distribution<int>(from, last + 20)(random);
    c.xMin = static_cast<float>(from) * c.kx;
    c.xMax = static_cast<float>(to) * c.kx;
    c.deltaY = std::uniform_real_distribution<float>(0.0F, 3.0F)(random);
    c.trendDeltaY = std::uniform_real_distribution<float>(0.0F, 3.0F)(random);
    return c;
}

class HkBandReference : public EvaluationTest {};

}  // namespace

TEST_F(HkBandReference, RandomCasesGiveWhatTheDescriptionGives)
{
    constexpr uint32_t kEnvelopeStart = 0x3F7FFFEFU;
    constexpr uint32_t kTrendStart = 0x3F7FFF58U;
    std::mt19937 random(20240715);
    int differences = 0;
    int valid = 0;
    for (int round = 0; round < 6000 && differences < 10; ++round) {
        const bool shortTables = round % 4 == 3;
        const BandCase c = RandomCase(random, shortTables);
        const BandResult trend = TrendBand(c);
        const BandResult expectedTrend =
            ReferenceBand(c, c.y, false, kTrendStart, c.trendDeltaY + c.deltaY);
        const BandResult envelope = EnvelopeBand(c, round % 2 == 0);
        const BandResult expectedEnvelope = ReferenceBand(c, c.y, round % 2 == 0, kEnvelopeStart, c.deltaY);
        takeReports();
        valid += trend.valid ? 1 : 0;
        for (const auto& [what, got, expected] :
             {std::tuple{"trend", &trend, &expectedTrend}, std::tuple{"envelope", &envelope, &expectedEnvelope}}) {
            const bool same = got->valid == expected->valid && got->segments == expected->segments
                && got->width == expected->width && got->low == expected->low && got->high == expected->high
                && got->bandMin == expected->bandMin && got->bandMax == expected->bandMax
                && got->segmentWidth == expected->segmentWidth;
            if (!same) {
                ++differences;
                ADD_FAILURE() << what << " band, round " << round << (shortTables ? " (count 4000, tables of 10)" : "")
                              << ": got " << Describe(*got) << ", expected " << Describe(*expected);
            }
        }
    }
    EXPECT_GT(valid, 2000) << "most cases give a band";
}

}  // namespace tormelle::test
