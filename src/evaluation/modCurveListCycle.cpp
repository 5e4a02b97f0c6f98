/*
 * Moves curves between the rows of the curve list and the data of the cycle being shown. Storing
 * copies the cycle into a row, loading goes through loadCurveIntoCycle, and sorting closes gaps by
 * moving rows down before it loads row 1. arrSelected tells which slots are in use and
 * intCurrentCurve which curve is the current one, so both have to follow the moves. Slots and
 * points count from 1, and the public functions do their work inside error traps.
 */
#include "evaluation/modCurveListCycle.h"

#include "evaluation/CurveMeasState.h"
#include "evaluation/modRbd.h"
#include "records/CurveList.h"
#include "records/MeasCycleData.h"
#include "toolbox/modConvert.h"
#include "toolbox/modErrorTrap.h"

#include <algorithm>

namespace tormelle {

namespace {


}  // namespace

namespace {

/// Copies curve c of the list into the cycle data; `force` also copies the scaling.
void loadCurveIntoCycle(CurveList& list, MeasCycleData& cycle, int16_t c, bool force)
{
    list.intCurrentCurve = c;
    if (force) {
        cycle.sngMx = list.arrMx(c);
        cycle.sngMy = list.arrMy(c);
        cycle.sngKx = list.arrKx(c);
        cycle.sngKy = list.arrKy(c);
        cycle.sngXorg = list.arrXorg(c);
    }
    cycle.intPointCount = list.arrCount(c);
    cycle.strResult = list.arrResult(c);
    cycle.strPieceCounter = list.arrIndex(c);
    cycle.strDescript = list.arrDescript(c);
    cycle.intRewardCount = list.arrCountR(c);

    const int32_t n = cycle.intPointCount;
    cycle.intRawX.redim(n);
    cycle.intRawY.redim(n);
    cycle.sngCurveX.redim(n);
    cycle.sngCurveY.redim(n);
    const int32_t m = cycle.intRewardCount;
    if (m > 0) {
        cycle.intRewardRawX.redim(m);
        cycle.intRewardRawY.redim(m);
    }
    for (int32_t i = 1; i <= std::min<int32_t>(n, kCurvePointCapacity); ++i) {
        cycle.intRawX(i) = list.arrKurx(c, i);
        cycle.intRawY(i) = list.arrKury(c, i);
        cycle.sngCurveX(i) = list.arrCurveX(c, i);
        cycle.sngCurveY(i) = list.arrCurveY(c, i);
    }
    for (int32_t i = 1; i <= std::min<int32_t>(m, kCurvePointCapacity); ++i) {
        cycle.intRewardRawX(i) = list.arrRuex(c, i);
        cycle.intRewardRawY(i) = list.arrRuey(c, i);
    }
    // The join works on the raw returning points just copied. Without force it uses the origin and
    // factors the cycle already had, since the scaling block above was passed over.
    if (m > 3) {
        fkt_RbdJoinCurveParts(cycle.intRewardCount, cycle.intPointCount, cycle.sngXorg, cycle.sngKx, cycle.sngMy,
                              cycle.sngKy, cycle.intRawX, cycle.sngCurveY, cycle.intRewardRawX, cycle.intRewardRawY,
                              cycle.sngRewardX, cycle.sngRewardY, cycle.sngJoinedX, cycle.sngJoinedY);
        cycle.intRewardShown = cycle.intRewardCount;
    }
}

}  // namespace

int16_t fkt_FormatMeasvaluesCopyIntoArrays(int16_t c, int16_t q)
{
    TrapErrorsVoid("fkt_FormatMeasvaluesCopyIntoArrays", [&] {
        CurveList& list = curveList();
        const MeasCycleData& cycle = measCycleData();
        // A row holds 4000 points: a longer curve is refused before the list changes.
        if (cycle.intPointCount > kCurvePointCapacity || cycle.intReceivedCount > kCurvePointCapacity
            || cycle.intRewardCount > kCurvePointCapacity)
            RaiseRuntimeError(kErrSubscript);
        // A list with q slots or more is kept, so curves stored one after another with the same q
        // share it. After the list was emptied the flag is false, and it is dimensioned here
        // whatever its size.
        if (!list.bolCurveListFilled || list.arrCount.ubound() < q) {
            list.bolCurveListFilled = true;
            list.redimAll(q);
        }

        const int32_t received = cycle.intReceivedCount;
        // The extremes start from the first point and not from 0, so a curve lying between 5 and 9
        // gets just that range. The loop covers the received points; with none received, minimum
        // and maximum are both point 1.
        float xMin = cycle.sngCurveX(1);
        float xMax = xMin;
        float yMin = cycle.sngCurveY(1);
        float yMax = yMin;
        for (int32_t i = 1; i <= received; ++i) {
            xMin = std::min(xMin, cycle.sngCurveX(i));
            xMax = std::max(xMax, cycle.sngCurveX(i));
            yMin = std::min(yMin, cycle.sngCurveY(i));
            yMax = std::max(yMax, cycle.sngCurveY(i));
        }

        // Beyond the received points every row repeats the cycle's last point.
        const int32_t last = cycle.intPointCount;
        for (int32_t i = 1; i <= kCurvePointCapacity; ++i) {
            // With 3 points received and a point count of 3, entries 4 to 4000 repeat point 3.
            // arrCount keeps the count of 3, so a later load does not take the filling for points.
            const int32_t from = i <= received ? i : last;
            list.arrKurx(c, i) = cycle.intRawX(from);
            list.arrKury(c, i) = cycle.intRawY(from);
            list.arrCurveX(c, i) = cycle.sngCurveX(from);
            list.arrCurveY(c, i) = cycle.sngCurveY(from);
        }
        const int32_t m = cycle.intRewardCount;
        if (m > 3) {
            for (int32_t i = 1; i <= kCurvePointCapacity; ++i) {
                const int32_t from = std::min(i, m);
                list.arrRuex(c, i) = cycle.intRewardRawX(from);
                list.arrRuey(c, i) = cycle.intRewardRawY(from);
            }
        }

        list.arrSelected(c) = kTrue;
        list.arrXMinScale(c) = xMin;
        list.arrXMaxScale(c) = xMax;
        list.arrYMinScale(c) = yMin;
        list.arrYMaxScale(c) = yMax;
        list.arrMx(c) = cycle.sngMx;
        list.arrMy(c) = cycle.sngMy;
        list.arrKx(c) = cycle.sngKx;
        list.arrKy(c) = cycle.sngKy;
        list.arrXorg(c) = cycle.sngXorg;
        list.arrCount(c) = cycle.intPointCount;
        list.arrResult(c) = cycle.strResult;
        list.arrIndex(c) = cycle.strPieceCounter;
        list.arrDescript(c) = cycle.strDescript;
        list.arrCountR(c) = cycle.intRewardCount;
        // The cycle already holds this curve, so a later load of c without force can return at
        // once.
        list.intCurrentCurve = c;
    });
    return 0;
}

int16_t fkt_FormatMeasvaluesCopyToArrays(int16_t c, bool force)
{
    return TrapErrors("fkt_FormatMeasvaluesCopyToArrays", kFalse, [&] {
        CurveList& list = curveList();
        // The current curve is passed over because it counts as loaded; force loads it again and
        // also brings back its scaling from the list.
        if (list.arrCount(c) < 2 || (c == list.intCurrentCurve && !force))
            return kFalse;
        loadCurveIntoCycle(list, measCycleData(), c, force);
        return kTrue;
    });
}

int16_t fkt_FormatMeasvalueArraysCopy(int16_t s, int16_t t)
{
    return TrapErrors("fkt_FormatMeasvalueArraysCopy", int16_t(0), [&] {
        CurveList& list = curveList();
        list.arrSelected(t) = list.arrSelected(s);
        list.arrXMinScale(t) = list.arrXMinScale(s);
        list.arrXMaxScale(t) = list.arrXMaxScale(s);
        list.arrYMinScale(t) = list.arrYMinScale(s);
        list.arrYMaxScale(t) = list.arrYMaxScale(s);
        list.arrMx(t) = list.arrMx(s);
        list.arrMy(t) = list.arrMy(s);
        list.arrKx(t) = list.arrKx(s);
        list.arrKy(t) = list.arrKy(s);
        list.arrXorg(t) = list.arrXorg(s);
        list.arrCount(t) = list.arrCount(s);
        list.arrResult(t) = list.arrResult(s);
        list.arrIndex(t) = list.arrIndex(s);
        list.arrDescript(t) = list.arrDescript(s);
        list.arrCountR(t) = list.arrCountR(s);
        // Points beyond the count are not moved: what row t held there before stays, and the
        // copied count marks where the curve ends.
        for (int32_t i = 1; i <= list.arrCount(s); ++i) {
            list.arrKurx(t, i) = list.arrKurx(s, i);
            list.arrKury(t, i) = list.arrKury(s, i);
            list.arrCurveX(t, i) = list.arrCurveX(s, i);
            list.arrCurveY(t, i) = list.arrCurveY(s, i);
        }
        for (int32_t i = 1; i <= list.arrCountR(s); ++i) {
            list.arrRuex(t, i) = list.arrRuex(s, i);
            list.arrRuey(t, i) = list.arrRuey(s, i);
        }
        list.arrSelected(s) = kFalse;
        const int32_t upper = list.arrSelected.ubound();
        // Since s was just freed, a search from a t below s ends at s at the latest. Moving 4 to 2
        // while 3 is in use passes 2 and 3 and returns 4.
        for (int32_t k = t; k <= upper; ++k) {
            if (list.arrSelected(k) == kFalse)
                return static_cast<int16_t>(k);
        }
        return int16_t(0);
    });
}

// Walks up once with gap as the lowest free slot, 0 while there is none. With slots 1, 3 and 4 in
// use, 2 becomes the gap, 3 moves to 2 and leaves 3 as the gap, then 4 moves to 3: the order is
// kept and the count is 3.
int16_t fkt_FormatMeasvalueArraysSort()
{
    int16_t count = 0;
    TrapErrorsVoid("fkt_FormatMeasvalueArraysSort", [&] {
        CurveList& list = curveList();
        if (!list.bolCurveListFilled)
            return;
        int16_t gap = 0;
        const int32_t upper = list.arrSelected.ubound();
        for (int32_t i = 1; i <= upper; ++i) {
            const auto slot = static_cast<int16_t>(i);
            if (list.arrSelected(slot) != kFalse) {
                ++count;
                if (gap > 0)
                    gap = fkt_FormatMeasvalueArraysCopy(slot, gap);
            } else if (gap == 0) {
                gap = slot;
            } else {
                // A free slot moved into the gap leaves the gap where it is.
                gap = fkt_FormatMeasvalueArraysCopy(slot, gap);
            }
        }
        if (count == 0) {
            list.intCurrentCurve = 0;
            return;
        }
        // Loaded directly, because fkt_FormatMeasvaluesCopyToArrays without force would pass over
        // slot 1 if it was already current, although the moves may have put another curve there. A
        // curve 1 of fewer than 2 points is not loaded but still becomes current.
        if (list.arrCount(1) >= 2)
            loadCurveIntoCycle(list, measCycleData(), 1, false);
        list.intCurrentCurve = 1;
    });
    return count;
}

void sub_FormatMeasvalueArraysDelete()
{
    TrapErrorsVoid("sub_FormatMeasvalueArraysDelete", [] {
        CurveList& list = curveList();
        list.intCurrentCurve = 0;
        list.intCurveCount = 0;
        curveMeasState().intCurveMeasLastCurve = 0;
        if (list.bolCurveListFilled) {
            list.bolCurveListFilled = false;
            // One free slot with a count of 0 remains, so a load of slot 1 finds fewer than 2
            // points and returns 0.
            list.redimAll(1, 1);
            list.arrSelected(1) = kFalse;
            list.arrCount(1) = 0;
            list.arrCountR(1) = 0;
        }
    });
}

}  // namespace tormelle
