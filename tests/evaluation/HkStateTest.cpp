// The envelope working state: its empty state and the editor's backup.

#include "EvalTestSupport.h"

#include "evaluation/modHkState.h"
#include "records/MeasCycleData.h"
#include "records/EnvelopeEditState.h"
#include "records/ProgramModel.h"
#include "toolbox/EditorChanges.h"

namespace tormelle::test {
namespace {

using HkState = EvaluationTest;

/// A filled state: three points, bands of two segments, everything shown.
void FillState()
{
    // The values differ from those a reset leaves, so a field that a reset or a restore misses
    // shows up in the checks. A field added to either routine needs a value here as well.
    EnvelopeEditState& s = envelopeEditState();
    s.intHkRefCurveCount = 4;
    s.intHkPointCount = 3;
    s.sngHkRefBandMin = -1.0F;
    s.sngHkRefBandMax = 9.0F;
    s.intHkRefValid = -1;
    s.intHkRefShown = -1;
    s.intHkRefMinMaxShown = -1;
    s.intHkRefFromCurves = -1;
    s.intHkSegmentCount = 2;
    // The raw width is ten times the width in X units, 35 for 3.5. Two segments of 3.5 starting at
    // X 1 end at 8, which matches sngHkXMin and sngHkXMax below.
    s.intHkSegWidthRaw = 35;
    s.sngHkSegmentWidth = 3.5F;
    s.sngHkDeltaY = 0.25F;
    s.sngHkBandMin = 1.0F;
    s.sngHkBandMax = 2.0F;
    s.sngHkXMin = 1.0F;
    s.sngHkXMax = 8.0F;
    s.sngHkRefXFirst = 1.5F;
    s.sngHkRefXLast = 7.5F;
    s.intHkBandValid = -1;
    s.intHkBandShown = -1;
    s.intHkTrendPointCount = 3;
    s.intHkTrendSegmentCount = 2;
    s.intHkTrendSegWidthRaw = 35;
    s.sngHkTrendSegmentWidth = 3.5F;
    s.sngHkTrendBandMin = 0.5F;
    s.sngHkTrendBandMax = 2.5F;
    s.intHkTrendBandValid = -1;
    s.intHkTrendBandShown = -1;
    // The loops go over pointers, so the assignment reaches the tables in the shared state and not
    // copies of them.
    for (PointArray<float>* a : {&s.sngHkRefX, &s.sngHkRefY, &s.sngHkRefMin, &s.sngHkRefMax, &s.sngHkTolLow,
                                 &s.sngHkTolHigh, &s.sngHkTrendY})
        *a = Table({1.0F, 2.0F, 3.0F});
    for (PointArray<int16_t>* a : {&s.intHkRefX, &s.intHkRefY, &s.intHkTrendY, &s.intHkTolLow, &s.intHkTolHigh,
                                   &s.intHkRefMin, &s.intHkRefMax, &s.intHkPrevX})
        *a = Table<int16_t>({10, 20, 30});
    // These sums are 32 bits wide because trend tracking keeps the value times the weight's
    // divisor: 200 * 256 = 51200 would not fit 16 bits.
    s.lngHkYSum = Table<int32_t>({100, 200, 300});
    for (PointArray<float>* a : {&s.sngHkBandLow, &s.sngHkBandHigh, &s.sngHkTrendBandLow, &s.sngHkTrendBandHigh})
        *a = Table({1.0F, 2.0F});
    // Six plot points belong to two segments: as X values, each of the three segment edges, 1, 4.5
    // and 8, appears twice, which lets a plotted band step at an edge.
    for (PointArray<float>* a : {&s.sngHkPlotX, &s.sngHkPlotLow, &s.sngHkPlotHigh, &s.sngHkTrendPlotX,
                                 &s.sngHkTrendPlotLow, &s.sngHkTrendPlotHigh})
        *a = Table({1.0F, 1.0F, 4.5F, 4.5F, 8.0F, 8.0F});
    s.bytHkClinchReset = 1;
    s.intHkSumsValid = -1;
    s.sngHkXMinLimit = -5.0F;
    s.sngHkXMaxLimit = 50.0F;
    s.sngHkMergeA = Table({7.0F});
    // The envelope settings are spread over several records. The reset clears HKRV and HSTA but
    // leaves TREN, TDEY and TGEW, so all five need a value here.
    ProgramModel& p = programModel();
    p.HKRV = 1;
    p.HSTA = 1;
    p.TREN = 2;
    p.TDEY = 0.75F;
    p.TGEW = 5;
    editorChanges().intEnvelopeChanged = -1;
    editorChanges().intTrendTrackingReset = -1;
    measCycleData().strEnvelopeResult = QStringLiteral("NIO");
}

TEST_F(HkState, ResetLeavesOnePointAndOneZeroPerTable)
{
    FillState();
    sub_HkResetGlobals();
    const EnvelopeEditState& s = envelopeEditState();

    // The empty state has a point count of 1, not 0, which matches the single zero left in each
    // table. Code that wants to know whether a reference exists has to look at the valid flag, not
    // at the count.
    EXPECT_EQ(s.intHkPointCount, 1);
    EXPECT_EQ(s.intHkRefCurveCount, 0);
    for (const PointArray<float>* a :
         {&s.sngHkRefX, &s.sngHkRefY, &s.sngHkRefMin, &s.sngHkRefMax, &s.sngHkTolLow, &s.sngHkTolHigh,
          &s.sngHkTrendY, &s.sngHkBandLow, &s.sngHkBandHigh, &s.sngHkPlotX, &s.sngHkPlotLow, &s.sngHkPlotHigh,
          &s.sngHkTrendBandLow, &s.sngHkTrendBandHigh, &s.sngHkTrendPlotX, &s.sngHkTrendPlotLow,
          &s.sngHkTrendPlotHigh})
        EXPECT_EQ(*a, Table({0.0F}));
    // intHkRefMin, intHkRefMax and intHkPrevX are missing from this list; the check further down
    // shows that intHkRefMin keeps its three entries.
    for (const PointArray<int16_t>* a : {&s.intHkRefX, &s.intHkRefY, &s.intHkTrendY, &s.intHkTolLow, &s.intHkTolHigh})
        EXPECT_EQ(*a, Table<int16_t>({0}));
    EXPECT_EQ(s.lngHkYSum, Table<int32_t>({0}));
    for (int16_t flag : {s.intHkRefValid, s.intHkRefShown, s.intHkRefFromCurves, s.intHkBandValid, s.intHkBandShown,
                         s.intHkTrendBandValid, s.intHkTrendBandShown, s.intHkSegmentCount, s.intHkTrendPointCount,
                         s.intHkTrendSegmentCount})
        EXPECT_EQ(flag, 0);
    for (float value : {s.sngHkRefBandMin, s.sngHkRefBandMax, s.sngHkSegmentWidth, s.sngHkDeltaY, s.sngHkBandMin,
                        s.sngHkBandMax, s.sngHkXMin, s.sngHkXMax, s.sngHkRefXFirst, s.sngHkRefXLast,
                        s.sngHkTrendSegmentWidth, s.sngHkTrendBandMin, s.sngHkTrendBandMax})
        EXPECT_EQ(value, 0.0F);
    EXPECT_EQ(s.bytHkClinchReset, 0);
    EXPECT_EQ(programModel().HKRV, 0);
    EXPECT_EQ(programModel().HSTA, 0);
    // The reset also writes the envelope result in the measuring cycle data, replacing the NIO set
    // by FillState.
    EXPECT_EQ(measCycleData().strEnvelopeResult, QStringLiteral("AUS"));

    // Kept as they were.
    EXPECT_EQ(s.intHkRefMinMaxShown, -1);
    EXPECT_EQ(programModel().TREN, 2);
    EXPECT_EQ(programModel().TDEY, 0.75F);
    EXPECT_EQ(programModel().TGEW, 5);
    // The raw widths stay while the widths in X units go to 0, so after a reset the two no longer
    // match.
    EXPECT_EQ(s.intHkSegWidthRaw, 35);
    EXPECT_EQ(s.intHkTrendSegWidthRaw, 35);
    // The X limits survive, although sngHkXMin and sngHkXMax, the range in use, are cleared.
    EXPECT_EQ(s.sngHkXMinLimit, -5.0F);
    EXPECT_EQ(s.sngHkXMaxLimit, 50.0F);
    EXPECT_EQ(s.intHkSumsValid, -1);
    EXPECT_EQ(s.intHkRefMin, Table<int16_t>({10, 20, 30}));
    EXPECT_EQ(s.sngHkMergeA, Table({7.0F}));
    // The flag was -1 before the call, so this shows that a reset does not clear a pending change.
    EXPECT_EQ(editorChanges().intEnvelopeChanged, -1);
    EXPECT_TRUE(takeReports().isEmpty());
}

TEST_F(HkState, RestorePutsBackWhatTheSaveTookIncludingArrayLengths)
{
    FillState();
    // The save has to come before the reset below, which would otherwise put the empty state into
    // the backup.
    sub_HkSaveState();

    // The editor changes everything, tables and bands to other lengths.
    sub_HkResetGlobals();
    EnvelopeEditState& s = envelopeEditState();
    // Five entries here against three in the backup, while the band tables are down to one after
    // the reset. The restore therefore has to shrink some tables and grow others, not just copy
    // values into them.
    s.intHkPointCount = 5;
    s.sngHkRefY = Table({9.0F, 9.0F, 9.0F, 9.0F, 9.0F});
    s.intHkRefY = Table<int16_t>({1, 1, 1, 1, 1});
    s.lngHkYSum = Table<int32_t>({7, 7, 7, 7, 7});
    s.intHkRefMinMaxShown = 0;
    // The fields changed here and in the next few lines get values that differ from the saved
    // ones. Those outside the backup can then be told apart afterwards: -1 still in intHkRefMin
    // means the restore did not touch it.
    s.intHkRefMin = Table<int16_t>({-1});
    s.intHkPrevX = Table<int16_t>({-2});
    s.sngHkXMinLimit = 0.0F;
    s.intHkSegWidthRaw = 3;
    programModel().TREN = 0;
    programModel().TDEY = 0.0F;
    programModel().TGEW = 20;
    editorChanges().intEnvelopeChanged = 0;
    editorChanges().intTrendTrackingReset = 0;
    measCycleData().strEnvelopeResult = QStringLiteral("IO");

    sub_HkRestoreState();
    // The reference s is still good after the restore, because the values are put back into the
    // same shared object. The count and the table lengths return together, three of each.
    EXPECT_EQ(s.intHkPointCount, 3);
    EXPECT_EQ(s.sngHkRefY, Table({1.0F, 2.0F, 3.0F}));
    EXPECT_EQ(s.intHkRefY, Table<int16_t>({10, 20, 30}));
    EXPECT_EQ(s.lngHkYSum, Table<int32_t>({100, 200, 300}));
    EXPECT_EQ(s.sngHkBandLow, Table({1.0F, 2.0F}));
    EXPECT_EQ(s.sngHkTrendPlotX, Table({1.0F, 1.0F, 4.5F, 4.5F, 8.0F, 8.0F}));
    EXPECT_EQ(s.intHkRefMinMaxShown, -1);
    EXPECT_EQ(s.intHkBandValid, -1);
    EXPECT_EQ(s.intHkTrendBandShown, -1);
    EXPECT_EQ(s.sngHkXMin, 1.0F);
    EXPECT_EQ(s.sngHkDeltaY, 0.25F);
    EXPECT_EQ(s.bytHkClinchReset, 1);
    // The backup reaches beyond the envelope state: these five program values come back too,
    // including the three that a reset leaves alone.
    EXPECT_EQ(programModel().HKRV, 1);
    EXPECT_EQ(programModel().HSTA, 1);
    EXPECT_EQ(programModel().TREN, 2);
    EXPECT_EQ(programModel().TDEY, 0.75F);
    EXPECT_EQ(programModel().TGEW, 5);
    // The change flags return to what they were at the save, so a change made before it stays
    // marked, while the zeros written since then are dropped.
    EXPECT_EQ(editorChanges().intEnvelopeChanged, -1);
    EXPECT_EQ(editorChanges().intTrendTrackingReset, -1);

    // Not part of the backup.
    EXPECT_EQ(s.intHkRefMin, Table<int16_t>({-1}));
    EXPECT_EQ(s.intHkPrevX, Table<int16_t>({-2}));
    EXPECT_EQ(s.sngHkXMinLimit, 0.0F);
    EXPECT_EQ(s.intHkSegWidthRaw, 3);
    // The result text keeps what was written after the save, so restoring the editor's state does
    // not bring back an older verdict.
    EXPECT_EQ(measCycleData().strEnvelopeResult, QStringLiteral("IO"));
    EXPECT_TRUE(takeReports().isEmpty());
}

TEST_F(HkState, ReDimGivesZerosOfTheNewLength)
{
    // The old entries are dropped: 1 and 2 do not survive the growth to four. Use
    // fkt_HkReDimSngValueArray where the values have to stay, but that one only shortens.
    PointArray<float> values = Table({1.0F, 2.0F});
    int16_t n = 4;
    sub_HkReDimSingleArray(values, n);
    EXPECT_EQ(values, Table({0.0F, 0.0F, 0.0F, 0.0F}));
}

}  // namespace
}  // namespace tormelle::test
