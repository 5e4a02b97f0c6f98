// The conversions that go through number texts give the same values under a comma and a point locale.

#include "toolbox/FormatTestSupport.h"

#include "link/modCurveCodec.h"
#include "link/modMeasArrays.h"
#include "records/AppSettings.h"
#include "toolbox/modServices.h"

#include <gtest/gtest.h>

using namespace tormelle;
using namespace tormelle::test;

class CurveTextLocale : public BothLocales {
protected:
    void SetUp() override
    {
        BothLocales::SetUp();
        // The settings are global and some tests change bytPrecision, so every test starts from
        // reset ones.
        resetAppSettings();
        rec = &installRecordingUiServices();
    }
    void TearDown() override
    {
        setUiServices(nullptr);
        BothLocales::TearDown();
    }
    // Set in SetUp and not owned here. Tests read its boxes to see whether a conversion reported
    // an error.
    RecordingUiServices* rec = nullptr;
};
// Bool() runs every TEST_P of this fixture twice, once per locale, and LocaleName supplies the
// suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(Locales, CurveTextLocale, ::testing::Bool(), LocaleName);

TEST_P(CurveTextLocale, ReaderRoundsScaledValuesToFourSignificantFigures)
{
    // 0x3039 = 12345 counts at 0.001: 12.345 rounds to 12.35 (half a unit added, then cut).
    PointArray<float> target;
    // M2*1 repeats the difference 1 twice, giving 12346 and 12347; CFC3 is -12349 as a signed
    // 16-bit difference, giving -2. The result is the 4 points found, not the 10 asked for.
    ASSERT_EQ(fkt_FormatConvComprHexBufIntoKSngArray(QStringLiteral("3039,M2*1,CFC3"), 10, 0.001F, 0.0F, target,
                                                     true),
              4);
    EXPECT_FLOAT_EQ(target(1), 12.35F);
    EXPECT_FLOAT_EQ(target(2), 12.35F) << "12.346";
    EXPECT_FLOAT_EQ(target(3), 12.35F) << "12.347";
    EXPECT_FLOAT_EQ(target(4), -0.002F) << "-0.002 less half a unit is -0.0025, cut to -0.002";
}

TEST_P(CurveTextLocale, ReaderWithFourDecimalsForATimeAxis)
{
    PointArray<float> target;
    // 1.2345 + 0.0005 = 1.235, which the cut to four decimals leaves alone.
    ASSERT_EQ(fkt_FormatConvComprHexBufIntoKSngArray(QStringLiteral("3039"), 1, 0.0001F, 0.0F, target, true, true), 1);
    EXPECT_FLOAT_EQ(target(1), 1.235F) << "1.2345 plus half a unit of the band, four decimals";
    CurveTable<float> table;
    table.redim(1);
    // Without fourDecimals the cut comes after the third decimal, and 1.235 survives that too.
    // Curve 1 is the table's only row.
    ASSERT_EQ(fkt_FormatConvComprHexBufIntoKSngArray(QStringLiteral("3039"), 1, 0.0001F, 0.0F, table, true, 1, false),
              1);
    EXPECT_FLOAT_EQ(table(1, 1), 1.235F);
}

TEST_P(CurveTextLocale, ArrayConversionCutsWithoutRounding)
{
    PointArray<float> target;
    // At 0.001 the values are 23.456, 1.999 and 12.345, each cut to four figures. The result is 4
    // for three values, one past the last index.
    EXPECT_EQ(fkt_DataConvIntArrayToSngArray(PointArray<int16_t>{23456, 1999, 12345}, target, 0.001F, true), 4);
    EXPECT_FLOAT_EQ(target(1), 23.45F);
    EXPECT_FLOAT_EQ(target(2), 1.999F);
    EXPECT_FLOAT_EQ(target(3), 12.34F);
    // The offset is in raw counts and comes off before scaling: (1239 - 1000) * 0.01 = 2.39 and
    // (30000 - 1000) * 0.01 = 290.
    fkt_DataConvIntArrayToKSngArray(PointArray<int16_t>{1239, 30000}, target, 0.01F, 1000.0F, true);
    EXPECT_FLOAT_EQ(target(1), 2.39F);
    EXPECT_FLOAT_EQ(target(2), 290.0F);
    EXPECT_TRUE(rec->boxes.isEmpty());
}

TEST_P(CurveTextLocale, XYListGivesPairsCutToTheDisplayPrecision)
{
    appSettings().bytPrecision = 4;  // two decimals
    PointArray<float> x, y;
    // The list alternates x and y, with the comma as separator and the point as decimal mark under
    // either locale. -1 means success, 0 failure.
    EXPECT_EQ(fkt_FormatConvSngBufXYIntoSngArrays(x, y, 2, QStringLiteral("1.5,2,3,4.25")), -1);
    EXPECT_EQ(x, (PointArray<float>{1.5F, 3.0F}));
    EXPECT_EQ(y, (PointArray<float>{2.0F, 4.25F}));

    appSettings().bytPrecision = 3;  // one decimal
    // The cut goes towards zero: -3.04 becomes -3.0, where rounding down would give -3.1.
    EXPECT_EQ(fkt_FormatConvSngBufXYIntoSngArrays(x, y, 2, QStringLiteral("1.56,2.99,-3.04,4.25")), -1);
    EXPECT_EQ(x, (PointArray<float>{1.5F, -3.0F}));
    EXPECT_EQ(y, (PointArray<float>{2.9F, 4.2F}));
    EXPECT_TRUE(rec->boxes.isEmpty());
}

TEST_P(CurveTextLocale, XYListWithTooFewPairsFailsAndReports)
{
    appSettings().bytPrecision = 4;
    PointArray<float> x, y;
    // Three pairs are asked for and two are present. The arrays already have their full size, so
    // the third element stays 0.
    EXPECT_EQ(fkt_FormatConvSngBufXYIntoSngArrays(x, y, 3, QStringLiteral("1.5,2,3,4.25")), 0);
    EXPECT_EQ(x, (PointArray<float>{1.5F, 3.0F, 0.0F})) << "the pairs read so far stay";
    ASSERT_EQ(rec->boxes.size(), 1);
    EXPECT_TRUE(rec->boxes[0].text.contains(QStringLiteral("fkt_FormatConvSngBufXYIntoSngArrays")));

    // Zero pairs count as success, and the arrays still end with an upper bound of 1.
    EXPECT_EQ(fkt_FormatConvSngBufXYIntoSngArrays(x, y, 0, QString()), -1);
    EXPECT_EQ(x.ubound(), 1);
    EXPECT_EQ(y.ubound(), 1);
}

TEST_P(CurveTextLocale, XYListIntoRawIntegersAndCurveRows)
{
    PointArray<int16_t> rawX, rawY;
    // Raw value = number / factor + offset: 1.5 / 0.5 + 1 = 4 and 3 / 0.5 + 1 = 7 for x, 2 / 0.25
    // + 2 = 10 and 4.25 / 0.25 + 2 = 19 for y.
    EXPECT_EQ(fkt_FormatConvSngBufXYIntoIntArrays(rawX, rawY, 0.5F, 0.25F, 1.0F, 2.0F, 2,
                                                  QStringLiteral("1.5,2,3,4.25")),
              -1);
    EXPECT_EQ(rawX, (PointArray<int16_t>{4, 7}));
    EXPECT_EQ(rawY, (PointArray<int16_t>{10, 19}));

    CurveTable<int16_t> tableX, tableY;
    tableX.redim(2);
    tableY.redim(2);
    // The last argument picks the row, so the single pair lands at (2, 1) of each table.
    EXPECT_EQ(fkt_FormatConvSngBufXYIntoIntArrays(tableX, tableY, 1.0F, 1.0F, 0.0F, 0.0F, 1, QStringLiteral("7,8"), 2),
              -1);
    EXPECT_EQ(tableX(2, 1), 7);
    EXPECT_EQ(tableY(2, 1), 8);
    EXPECT_EQ(fkt_FormatConvSngBufXYIntoIntArrays(tableX, tableY, 1.0F, 1.0F, 0.0F, 0.0F, 1,
                                                  QStringLiteral("1e9,8"), 2),
              0)
        << "a value beyond 16 bits";

    CurveTable<float> scaledX, scaledY;
    scaledX.redim(1);
    scaledY.redim(1);
    EXPECT_EQ(fkt_FormatConvSngBufXYIntoSngArrays(scaledX, scaledY, 1, QStringLiteral("0.5,-0.25"), 1), -1);
    EXPECT_FLOAT_EQ(scaledX(1, 1), 0.5F);
    EXPECT_FLOAT_EQ(scaledY(1, 1), -0.25F);
}
