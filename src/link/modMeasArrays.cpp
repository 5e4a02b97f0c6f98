#include "link/modMeasArrays.h"

#include "evaluation/CurveMeasState.h"
#include "evaluation/modRbd.h"
#include "link/modCurveDisplay.h"
#include "records/CurveList.h"
#include "records/MeasCycleData.h"
#include "toolbox/modErrorTrap.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tormelle {

namespace {

constexpr int16_t kTrue = -1;
constexpr int16_t kFalse = 0;

TrapOptions silentTrap()
{
    TrapOptions options;
    options.report = false;
    options.fillErrorInfo = false;
    return options;
}

int16_t plusOne(int32_t upper)
{
    if (upper >= std::numeric_limits<int16_t>::max())
        RaiseRuntimeError(kErrOverflow);
    return static_cast<int16_t>(upper + 1);
}

/// A double as a single; beyond the single's range (or not a number) is an overflow.
inline float toSingle(double value)
{
    if (!(std::fabs(value) <= static_cast<double>(std::numeric_limits<float>::max())))
        RaiseRuntimeError(kErrOverflow);
    return static_cast<float>(value);
}

}  // namespace

// ---- Array conversions ------------------------------------------------------------------------------------

int16_t fkt_DataConvIntArrayToSngArray(const PointArray<int16_t>& source, PointArray<float>& target, float factor,
                                       bool displayRounding)
{
    return TrapErrors("fkt_DataConvIntArrayToSngArray", int16_t(-1), [&] {
        const int32_t upper = source.ubound();
        target.redimPreserve(upper);
        for (int32_t i = 1; i <= upper; ++i) {
            const float value = toSingle(static_cast<double>(source(i)) * factor);
            target(i) = displayRounding ? DisplayRoundedCut(value) : value;
        }
        return plusOne(upper);
    }, silentTrap());
}

void fkt_DataConvIntArrayToKSngArray(const PointArray<int16_t>& source, PointArray<float>& target, float factor,
                                     float offset, bool displayRounding)
{
    TrapErrorsVoid("fkt_DataConvIntArrayToKSngArray", [&] {
        const int32_t upper = source.ubound();
        target.redimPreserve(upper);
        for (int32_t i = 1; i <= upper; ++i) {
            const float value =
                toSingle((static_cast<double>(source(i)) - static_cast<double>(offset)) * static_cast<double>(factor));
            target(i) = displayRounding ? DisplayRoundedCut(value) : value;
        }
    });
}

int16_t fkt_DataConvLngArrayToKDblArray(const PointArray<int32_t>& source, PointArray<double>& target, float factor)
{
    return TrapErrors("fkt_DataConvLngArrayToKDblArray", int16_t(-1), [&] {
        const int32_t upper = source.ubound();
        target.redimPreserve(upper);
        for (int32_t i = 1; i <= upper; ++i)
            target(i) = static_cast<double>(factor) * static_cast<double>(source(i));
        return plusOne(upper);
    }, silentTrap());
}

void sub_DataConvKSingleArrayToIntArray(const PointArray<float>& source, PointArray<int16_t>& target, float factor,
                                        int16_t n)
{
    TrapErrorsVoid("sub_DataConvKSingleArrayToIntArray", [&] {
        target.redim(n);
        if (factor == 0.0F)
            RaiseRuntimeError(kErrDivisionByZero);
        for (int32_t i = 1; i <= n; ++i)
            target(i) = CInt(static_cast<double>(source(i)) / static_cast<double>(factor));
    });
}

int32_t fkt_FormatRoundSngIntoLongLikeC(double value)
{
    return TrapErrors("fkt_FormatRoundSngIntoLongLikeC", int32_t(0), [&] {
        if (!std::isfinite(value))
            RaiseRuntimeError(kErrOverflow);
        // The value's text with at most 15 significant figures, cut before the decimal point.
        const QString text = DblToStr(value);
        if (text.contains(QLatin1Char('E'))) {
            // Exponent form: tiny values cut to 0, large ones lie beyond the long range.
            if (std::fabs(value) < 1.0)
                return int32_t(0);
            RaiseRuntimeError(kErrOverflow);
        }
        const qsizetype point = text.indexOf(QLatin1Char('.'));
        const QString whole = point >= 1 ? text.left(point) : text;
        return CLng(whole);
    });
}

// ---- Curve list and cycle data ------------------------------------------------------------------------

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
        if (!list.bolCurveListFilled || list.arrCount.ubound() < q) {
            list.bolCurveListFilled = true;
            list.redimAll(q);
        }

        const int32_t received = cycle.intReceivedCount;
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
        list.intCurrentCurve = c;
    });
    return 0;
}

int16_t fkt_FormatMeasvaluesCopyToArrays(int16_t c, bool force)
{
    return TrapErrors("fkt_FormatMeasvaluesCopyToArrays", kFalse, [&] {
        CurveList& list = curveList();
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
        for (int32_t k = t; k <= upper; ++k) {
            if (list.arrSelected(k) == kFalse)
                return static_cast<int16_t>(k);
        }
        return int16_t(0);
    });
}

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
            list.redimAll(1, 1);
            list.arrSelected(1) = kFalse;
            list.arrCount(1) = 0;
            list.arrCountR(1) = 0;
        }
    });
}

// ---- Array copies -------------------------------------------------------------------------------------

namespace {

template <typename T>
void copyArray(const char* name, const PointArray<T>& source, PointArray<T>& target, int16_t& count)
{
    TrapErrorsVoid(name, [&] {
        if (count == 0) {
            const int32_t upper = source.ubound();
            if (upper > std::numeric_limits<int16_t>::max())
                RaiseRuntimeError(kErrOverflow);
            count = static_cast<int16_t>(upper);
        }
        target.redim(count);
        for (int32_t i = 1; i <= count; ++i)
            target(i) = source(i);
    });
}

}  // namespace

void sub_FormatCopySngArray(const PointArray<float>& source, PointArray<float>& target, int16_t& count)
{
    copyArray("sub_FormatCopySngArray", source, target, count);
}

void sub_FormatCopyDblArray(const PointArray<double>& source, PointArray<double>& target, int16_t& count)
{
    copyArray("sub_FormatCopyDblArray", source, target, count);
}

void sub_FormatCopyIntArray(const PointArray<int16_t>& source, PointArray<int16_t>& target, int16_t& count)
{
    copyArray("sub_FormatCopyIntArray", source, target, count);
}

void sub_FormatCopyLngArray(const PointArray<int32_t>& source, PointArray<int32_t>& target, int16_t& count)
{
    copyArray("sub_FormatCopyLngArray", source, target, count);
}

}  // namespace tormelle
