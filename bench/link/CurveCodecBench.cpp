// Decoding and encoding 4000-point curves in the compressed hex form, beside the baseline of parsing the
// same numbers from a plain comma-separated decimal list with std::from_chars. The counter
// "x_from_chars" of each decoding benchmark is its fastest time per curve divided by the baseline's,
// both measured in the same iterations; the goal is at most 3. The scaled reader is measured with and
// without the display rounding that measurement mode asks for.

#include "link/modCurveCodec.h"
#include "support/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace tormelle;

namespace {

enum CurveKind { kPressCurve = 0, kWhiteNoise = 1 };

/// A press curve: approach, force rising with the stroke, a short hold and the release, with a little
/// measurement noise; or white noise over half the 16-bit range (so every difference fits 16 bits).
std::vector<int16_t> makeCurve(CurveKind kind)
{
    std::vector<int16_t> values(kCurvePointCapacity);
    std::mt19937 random(4720);
    if (kind == kWhiteNoise) {
        std::uniform_int_distribution<int> noise(-16384, 16383);
        for (auto& v : values)
            v = static_cast<int16_t>(noise(random));
        return values;
    }
    std::normal_distribution<double> noise(0.0, 1.5);
    const int n = kCurvePointCapacity;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / (n - 1);
        double force = 0.0;
        if (t > 0.2 && t <= 0.75)
            force = 28000.0 * std::pow((t - 0.2) / 0.55, 2.2);
        else if (t > 0.75 && t <= 0.8)
            force = 28000.0;
        else if (t > 0.8)
            force = 28000.0 * std::max(0.0, 1.0 - (t - 0.8) / 0.1);
        values[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(force + (force > 0 ? noise(random) : 0.0)));
    }
    return values;
}

PointArray<int16_t> asArray(const std::vector<int16_t>& values)
{
    PointArray<int16_t> a;
    a.redim(static_cast<int32_t>(values.size()));
    a.values() = values;
    return a;
}

QString compressedText(CurveKind kind)
{
    QString text;
    fkt_FormatConvIntArrayIntoComprHexBuf(asArray(makeCurve(kind)), 0, text, kCurvePointCapacity);
    return text;
}

std::string decimalText(CurveKind kind)
{
    std::string text;
    for (int16_t v : makeCurve(kind)) {
        if (!text.empty())
            text.push_back(',');
        text += std::to_string(v);
    }
    return text;
}

std::vector<int> parseDecimal(const std::string& text)
{
    std::vector<int> values(kCurvePointCapacity);
    const char* p = text.data();
    const char* const end = p + text.size();
    size_t k = 0;
    while (p < end && k < values.size()) {
        auto [next, ec] = std::from_chars(p, end, values[k]);
        if (ec != std::errc())
            break;
        ++k;
        p = next < end ? next + 1 : end;
    }
    values.resize(k);
    return values;
}

/// Runs the baseline and the body in turn in every iteration, so both see the same machine load, and
/// sets the ratio of their fastest runs. The benchmark's own time is the body's.
template <typename Body>
void timedAgainstBaseline(benchmark::State& state, CurveKind kind, Body&& body)
{
    using Clock = std::chrono::steady_clock;
    const std::string decimals = decimalText(kind);
    double bestBaseline = 1e18;
    double bestBody = 1e18;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(parseDecimal(decimals));
        const auto t1 = Clock::now();
        body();
        const auto t2 = Clock::now();
        bestBaseline = std::min(bestBaseline, std::chrono::duration<double, std::nano>(t1 - t0).count());
        const double bodyTime = std::chrono::duration<double, std::nano>(t2 - t1).count();
        bestBody = std::min(bestBody, bodyTime);
        state.SetIterationTime(bodyTime * 1e-9);
    }
    state.counters["x_from_chars"] = bestBody / bestBaseline;
}

void BM_Baseline_FromChars(benchmark::State& state)
{
    const std::string text = decimalText(static_cast<CurveKind>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(parseDecimal(text));
    state.SetLabel(std::to_string(text.size()) + " characters");
}

void BM_DecodeIntArray(benchmark::State& state)
{
    const auto kind = static_cast<CurveKind>(state.range(0));
    const QString text = compressedText(kind);
    PointArray<int16_t> target;
    timedAgainstBaseline(state, kind, [&] {
        benchmark::DoNotOptimize(fkt_FormatConvComprHexBufIntoIntArray(text, kCurvePointCapacity, 0, target));
    });
    state.SetLabel(std::to_string(text.size()) + " characters");
}

void BM_DecodeKSngArray(benchmark::State& state)
{
    const auto kind = static_cast<CurveKind>(state.range(0));
    const QString text = compressedText(kind);
    PointArray<float> target;
    timedAgainstBaseline(state, kind, [&] {
        benchmark::DoNotOptimize(
            fkt_FormatConvComprHexBufIntoKSngArray(text, kCurvePointCapacity, 0.01F, 12.0F, target, false));
    });
}

void BM_DecodeKSngArrayDisplayRounded(benchmark::State& state)
{
    const auto kind = static_cast<CurveKind>(state.range(0));
    const QString text = compressedText(kind);
    PointArray<float> target;
    timedAgainstBaseline(state, kind, [&] {
        benchmark::DoNotOptimize(
            fkt_FormatConvComprHexBufIntoKSngArray(text, kCurvePointCapacity, 0.01F, 12.0F, target, true));
    });
}

void BM_EncodeIntArray(benchmark::State& state)
{
    const auto source = asArray(makeCurve(static_cast<CurveKind>(state.range(0))));
    QString text;
    for (auto _ : state)
        benchmark::DoNotOptimize(fkt_FormatConvIntArrayIntoComprHexBuf(source, 0, text, kCurvePointCapacity));
}

void BM_EncodeKSngArray(benchmark::State& state)
{
    const auto kind = static_cast<CurveKind>(state.range(0));
    PointArray<float> scaled;
    fkt_FormatConvComprHexBufIntoKSngArray(compressedText(kind), kCurvePointCapacity, 0.01F, 12.0F, scaled, false);
    QString text;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            fkt_FormatConvKSngArrayIntoComprHexBuf(scaled, text, 0.01F, kCurvePointCapacity, 12.0F));
}

}  // namespace

// Argument 0: press curve, 1: white noise.
BENCHMARK(BM_Baseline_FromChars)->Arg(kPressCurve)->Arg(kWhiteNoise);
BENCHMARK(BM_DecodeIntArray)->Arg(kPressCurve)->Arg(kWhiteNoise)->UseManualTime();
BENCHMARK(BM_DecodeKSngArray)->Arg(kPressCurve)->Arg(kWhiteNoise)->UseManualTime();
BENCHMARK(BM_DecodeKSngArrayDisplayRounded)->Arg(kPressCurve)->Arg(kWhiteNoise)->UseManualTime();
BENCHMARK(BM_EncodeIntArray)->Arg(kPressCurve)->Arg(kWhiteNoise);
BENCHMARK(BM_EncodeKSngArray)->Arg(kPressCurve)->Arg(kWhiteNoise);

namespace {

class GoalReporter : public bench::RunTimesReporter {
public:
    void Finalize() override
    {
        RunTimesReporter::Finalize();
        for (const char* kind : {"0", "1"}) {
            const std::string curve = std::string(kind) == "0" ? "press curve" : "white noise";
            for (const auto& [function, what] : {std::pair{"BM_DecodeIntArray", "decode"},
                                                 std::pair{"BM_DecodeKSngArray", "decode scaled"},
                                                 std::pair{"BM_DecodeKSngArrayDisplayRounded", "decode display-rounded"}})
                CounterGoal(std::string("4000-point curve, ") + curve + ": " + what,
                            std::string(function) + "/" + kind + "/x_from_chars", "x from_chars", "<=", 3.0);
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
