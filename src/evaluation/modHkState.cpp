/*
 * Resets, saves and restores the working state behind the envelope editor, along with some program
 * switches and change flags. Saving and restoring share one table, forEachSavedField, which pairs
 * each saved field with its backup slot; the two callers differ only in the direction their
 * lambdas copy. There is a single backup, so a second save replaces the first, and a restore needs
 * a save before it. The reset writes its own list of empty values, which isn't the same set of
 * fields as the table's.
 */
#include "evaluation/modHkState.h"

#include "link/modMeasArrays.h"
#include "records/MeasCycleData.h"
#include "records/EnvelopeEditState.h"
#include "records/ProgramModel.h"
#include "toolbox/EditorChanges.h"

namespace tormelle {

namespace {

/// One element of value zero.
template <typename T>
void resetToOneZero(PointArray<T>& values)
{
    // Element 1 stays in place, so point 1 can still be read after a reset.
    values.redim(1);
}

// Arrays are copied whole: the target becomes [1..the source's upper bound].
void copyWhole(const PointArray<float>& source, PointArray<float>& target)
{
    int16_t count = 0;
    sub_FormatCopySngArray(source, target, count);
}

void copyWhole(const PointArray<int16_t>& source, PointArray<int16_t>& target)
{
    int16_t count = 0;
    sub_FormatCopyIntArray(source, target, count);
}

void copyWhole(const PointArray<int32_t>& source, PointArray<int32_t>& target)
{
    int16_t count = 0;
    sub_FormatCopyLngArray(source, target, count);
}

/// Visits every saved field of the state (with the program switches and change flags) together with
/// its backup field: scalar(field, saved) for values, array(field, saved) for arrays.
template <typename Scalar, typename Array>
void forEachSavedField(EnvelopeEditState& s, EnvelopeBackup& b, ProgramModel& program, EditorChanges& changes,
                       Scalar scalar, Array array)
{
    // Each pair stands alone, so the order is free. A field added to the state survives a cancel
    // only if it gets a line here; that one line serves both saving and restoring.
    scalar(s.intHkRefCurveCount, b.intHkRefCurveCount);
    scalar(s.intHkPointCount, b.intHkPointCount);
    scalar(s.sngHkRefBandMin, b.sngHkRefBandMin);
    scalar(s.sngHkRefBandMax, b.sngHkRefBandMax);
    scalar(s.intHkRefValid, b.intHkRefValid);
    scalar(s.intHkRefShown, b.intHkRefShown);
    scalar(s.intHkRefMinMaxShown, b.intHkRefMinMaxShown);
    scalar(s.intHkRefFromCurves, b.intHkRefFromCurves);
    scalar(s.intHkSegmentCount, b.intHkSegmentCount);
    scalar(s.sngHkSegmentWidth, b.sngHkSegmentWidth);
    scalar(s.sngHkDeltaY, b.sngHkDeltaY);
    scalar(s.sngHkBandMin, b.sngHkBandMin);
    scalar(s.sngHkBandMax, b.sngHkBandMax);
    scalar(s.sngHkXMin, b.sngHkXMin);
    scalar(s.sngHkXMax, b.sngHkXMax);
    scalar(s.sngHkRefXFirst, b.sngHkRefXFirst);
    scalar(s.sngHkRefXLast, b.sngHkRefXLast);
    scalar(s.intHkBandValid, b.intHkBandValid);
    scalar(s.intHkBandShown, b.intHkBandShown);
    scalar(s.intHkTrendPointCount, b.intHkTrendPointCount);
    scalar(s.intHkTrendSegmentCount, b.intHkTrendSegmentCount);
    scalar(s.sngHkTrendSegmentWidth, b.sngHkTrendSegmentWidth);
    scalar(s.sngHkTrendBandMin, b.sngHkTrendBandMin);
    scalar(s.sngHkTrendBandMax, b.sngHkTrendBandMax);
    scalar(s.intHkTrendBandValid, b.intHkTrendBandValid);
    scalar(s.intHkTrendBandShown, b.intHkTrendBandShown);

    // Arrays have their own callback because the length must follow the source too: a table saved
    // with 200 points and cut to 50 since then comes back with 200.
    array(s.sngHkRefX, b.sngHkRefX);
    array(s.sngHkRefY, b.sngHkRefY);
    array(s.sngHkRefMin, b.sngHkRefMin);
    array(s.sngHkRefMax, b.sngHkRefMax);
    array(s.sngHkTolLow, b.sngHkTolLow);
    array(s.sngHkTolHigh, b.sngHkTolHigh);
    array(s.sngHkTrendY, b.sngHkTrendY);
    array(s.intHkRefX, b.intHkRefX);
    array(s.intHkRefY, b.intHkRefY);
    array(s.intHkTrendY, b.intHkTrendY);
    array(s.intHkTolLow, b.intHkTolLow);
    array(s.intHkTolHigh, b.intHkTolHigh);
    array(s.lngHkYSum, b.lngHkYSum);
    array(s.sngHkBandLow, b.sngHkBandLow);
    array(s.sngHkBandHigh, b.sngHkBandHigh);
    array(s.sngHkPlotX, b.sngHkPlotX);
    array(s.sngHkPlotLow, b.sngHkPlotLow);
    array(s.sngHkPlotHigh, b.sngHkPlotHigh);
    array(s.sngHkTrendBandLow, b.sngHkTrendBandLow);
    array(s.sngHkTrendBandHigh, b.sngHkTrendBandHigh);
    array(s.sngHkTrendPlotX, b.sngHkTrendPlotX);
    array(s.sngHkTrendPlotLow, b.sngHkTrendPlotLow);
    array(s.sngHkTrendPlotHigh, b.sngHkTrendPlotHigh);

    // These switches and flags live outside the envelope state but are put back with it, so a
    // change mark set after the save is undone by the restore.
    scalar(s.bytHkClinchReset, b.bytHkClinchReset);
    scalar(program.HKRV, b.HKRV);
    scalar(program.HSTA, b.HSTA);
    scalar(program.TREN, b.TREN);
    scalar(program.TDEY, b.TDEY);
    scalar(program.TGEW, b.TGEW);
    scalar(changes.intEnvelopeChanged, b.intEnvelopeChanged);
    scalar(changes.intTrendTrackingReset, b.intTrendTrackingReset);
}

}  // namespace

void sub_HkResetGlobals()
{
    EnvelopeEditState& s = envelopeEditState();
    ProgramModel& program = programModel();

    s.intHkRefCurveCount = 0;
    // One point, not 0, matches the one-element tables set below; fkt_HkMinMaxReference takes
    // fewer than two points as no reference.
    s.intHkPointCount = 1;
    s.sngHkRefBandMin = 0.0F;
    s.sngHkRefBandMax = 0.0F;
    s.intHkRefValid = 0;
    s.intHkRefShown = 0;
    s.intHkRefFromCurves = 0;
    s.intHkSegmentCount = 0;
    s.sngHkSegmentWidth = 0.0F;
    s.sngHkDeltaY = 0.0F;
    s.sngHkBandMin = 0.0F;
    s.sngHkBandMax = 0.0F;
    s.sngHkXMin = 0.0F;
    s.sngHkXMax = 0.0F;
    s.sngHkRefXFirst = 0.0F;
    s.sngHkRefXLast = 0.0F;
    s.intHkBandValid = 0;
    s.intHkBandShown = 0;
    s.intHkTrendPointCount = 0;
    s.intHkTrendSegmentCount = 0;
    s.sngHkTrendSegmentWidth = 0.0F;
    s.sngHkTrendBandMin = 0.0F;
    s.sngHkTrendBandMax = 0.0F;
    s.intHkTrendBandValid = 0;
    s.intHkTrendBandShown = 0;

    // The list holds addresses so that the loop empties the members themselves, not copies. It is
    // split by element type because one list can hold only one pointer type.
    for (PointArray<float>* a : {&s.sngHkRefX, &s.sngHkRefY, &s.sngHkRefMin, &s.sngHkRefMax, &s.sngHkTolLow,
                                 &s.sngHkTolHigh, &s.sngHkTrendY, &s.sngHkBandLow, &s.sngHkBandHigh, &s.sngHkPlotX,
                                 &s.sngHkPlotLow, &s.sngHkPlotHigh, &s.sngHkTrendBandLow, &s.sngHkTrendBandHigh,
                                 &s.sngHkTrendPlotX, &s.sngHkTrendPlotLow, &s.sngHkTrendPlotHigh})
        resetToOneZero(*a);
    for (PointArray<int16_t>* a : {&s.intHkRefX, &s.intHkRefY, &s.intHkTrendY, &s.intHkTolLow, &s.intHkTolHigh})
        resetToOneZero(*a);
    resetToOneZero(s.lngHkYSum);
    resetToOneZero(s.dblHkYSum);

    s.bytHkClinchReset = 0;
    program.HKRV = 0;
    program.HSTA = 0;
    // The result text belongs to the cycle data and isn't in the backup, so sub_HkRestoreState
    // leaves it as it is.
    measCycleData().strEnvelopeResult = QStringLiteral("AUS");
}

void sub_HkSaveState()
{
    // The source side is const in both lambdas, so a copy in the wrong direction doesn't compile.
    forEachSavedField(
        envelopeEditState(), envelopeBackup(), programModel(), editorChanges(),
        [](const auto& field, auto& saved) { saved = field; },
        [](const auto& field, auto& saved) { copyWhole(field, saved); });
}

void sub_HkRestoreState()
{
    // The backup is only read here, so the same state can be restored more than once.
    forEachSavedField(
        envelopeEditState(), envelopeBackup(), programModel(), editorChanges(),
        [](auto& field, const auto& saved) { field = saved; },
        [](auto& field, const auto& saved) { copyWhole(saved, field); });
}

void sub_HkReDimSingleArray(PointArray<float>& values, int16_t& n)
{
    // Plain redim, not redimPreserve: the old values are lost even when n equals the present
    // length.
    values.redim(n);
}

}  // namespace tormelle
