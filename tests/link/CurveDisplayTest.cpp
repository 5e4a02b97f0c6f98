#include "link/modCurveDisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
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
