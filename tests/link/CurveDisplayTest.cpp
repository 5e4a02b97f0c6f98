#include "link/modCurveDisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <tuple>
#include <vector>

using namespace tormelle;

namespace {

void expectSameAsText(float value)
{
    for (bool four : {false, true})
        ASSERT_EQ(DisplayRoundedReading(value, four), DisplayRoundedReadingByText(value, four))
            << "reading of " << value << (four ? " with four decimals" : "");
    ASSERT_EQ(DisplayRoundedCut(value), DisplayRoundedCutByText(value)) << "cut of " << value;
}

}  // namespace

TEST(CurveDisplay, EveryRawCountAtTypicalFactorsRoundsAsTheFormatterText)
{
    for (float factor : {0.001F, 0.0137F}) {
        for (int raw = -32768; raw <= 32767; raw += (factor == 0.001F ? 1 : 7))
            expectSameAsText(static_cast<float>((static_cast<double>(raw) - 12.0) * factor));
    }
}

TEST(CurveDisplay, BandEdgesTinyAndHugeValuesRoundAsTheFormatterText)
{
    std::vector<float> values{0.0F, -0.0F, 1e-4F, 1e-5F, 9.99995e-5F, 9.99999e-5F, 1e7F, 9999999.0F, 9999999.5F,
                              1e9F, 3.4e38F, 1.2e-38F, 0.5F, 2.5F, 1234.5F, -1234.5F, 0.00049999F};
    for (float edge : {9.9999F, 99.999F, 999.99F, 9.9994F, 99.994F, 999.94F, 9.99945F, 99.9945F}) {
        float v = edge;
        for (int i = 0; i < 40; ++i)
            v = std::nextafter(v, 0.0F);
        for (int i = 0; i < 80; ++i) {
            values.push_back(v);
            values.push_back(-v);
            v = std::nextafter(v, 1e30F);
        }
    }
    for (float v : values)
        expectSameAsText(v);
}

TEST(CurveDisplay, RandomValuesOverEveryMagnitudeRoundAsTheFormatterText)
{
    std::mt19937 random(4720);
    std::uniform_real_distribution<double> exponent(-7.0, 9.0);
    std::uniform_int_distribution<int> sign(0, 1);
    for (int i = 0; i < 30000; ++i) {
        const auto v = static_cast<float>(std::pow(10.0, exponent(random)) * (sign(random) ? -1.0 : 1.0));
        expectSameAsText(v);
    }
}

TEST(CurveDisplay, ACurveRoundsAsEachOfItsValuesAlone)
{
    // The decoders round a whole curve at once (four values at a time where they can decide them):
    // every value must come out as DisplayRoundedReading gives it alone, bit for bit, whatever stands
    // beside it.
    std::vector<float> values;
    for (float factor : {0.001F, 0.01F, 0.0137F, 0.5F, 3.0F})
        for (int raw = -32768; raw <= 32767; raw += 13)
            values.push_back(static_cast<float>((static_cast<double>(raw) - 12.0) * factor));
    for (float edge : {9.9999F, 99.999F, 999.99F, 9.9994F, 99.994F, 999.94F, 9.99945F, 99.9945F, 0.0005F, 1e-4F}) {
        float v = edge;
        for (int i = 0; i < 40; ++i)
            v = std::nextafter(v, 0.0F);
        for (int i = 0; i < 80; ++i, v = std::nextafter(v, 1e30F)) {
            values.push_back(v);
            values.push_back(-v);
        }
    }
    // Values whose sum with the half unit lies on or a few units of the last place beside a step of
    // their band (the text's cut decides there), and halves of the whole-number band.
    for (const auto& [step, half, first, last] : {std::tuple{0.001, 0.0005, 1, 9999}, std::tuple{0.01, 0.005, 999, 9999},
                                                  std::tuple{0.1, 0.05, 999, 9999}, std::tuple{1.0, 0.5, 999, 70000}}) {
        for (int k = first; k <= last; k += 7) {
            float v = static_cast<float>(k * step - half);
            for (int i = 0; i < 6; ++i)
                v = std::nextafter(v, 0.0F);
            for (int i = 0; i < 12; ++i, v = std::nextafter(v, 1e30F)) {
                values.push_back(v);
                values.push_back(-v);
            }
        }
    }
    const float inf = std::numeric_limits<float>::infinity();
    for (float special : {0.0F, -0.0F, inf, -inf, std::numeric_limits<float>::quiet_NaN(), 1e-45F, 1.2e-38F, 2147483520.0F,
                          2147483648.0F, 1e9F, 3.4e38F, 9999999.0F, 0.00049999F})
        values.push_back(special);
    // Every 65537th bit pattern of a single: all magnitudes, all fractions.
    for (uint64_t bits = 0; bits <= 0xFFFFFFFFull; bits += 65537) {
        float v;
        const auto b = static_cast<uint32_t>(bits);
        std::memcpy(&v, &b, sizeof v);
        values.push_back(v);
    }
    for (bool four : {false, true}) {
        // Lengths that leave one to three values after the last group of four.
        for (size_t drop : {0, 3}) {
            std::vector<float> rounded(values.begin() + static_cast<std::ptrdiff_t>(drop), values.end());
            DisplayRoundReadings(rounded.data(), static_cast<int32_t>(rounded.size()), four);
            for (size_t i = 0; i < rounded.size(); ++i) {
                const float alone = DisplayRoundedReading(values[i + drop], four);
                ASSERT_TRUE(std::memcmp(&alone, &rounded[i], sizeof alone) == 0 || (std::isnan(alone) && std::isnan(rounded[i])))
                    << values[i + drop] << " gives " << rounded[i] << " in a curve but " << alone << " alone"
                    << (four ? " with four decimals" : "");
            }
        }
    }
}
