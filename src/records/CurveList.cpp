/*
 * Redimensions the parallel curve arrays together, so that one curve index fits them all, and owns
 * the process-wide list, which both starts and resets with one curve of one point.
 */
#include "records/CurveList.h"

namespace tormelle {

void CurveList::redimAll(int32_t curves, int32_t points)
{
    for (PointArray<int16_t>* a : {&arrSelected, &arrCount, &arrCountR})
        a->redim(curves);
    for (PointArray<float>* a : {&arrXMinScale, &arrXMaxScale, &arrYMinScale, &arrYMaxScale, &arrMx, &arrMy, &arrKx,
                                 &arrKy, &arrXorg})
        a->redim(curves);
    for (PointArray<QString>* a : {&arrResult, &arrIndex, &arrDescript})
        a->redim(curves);
    for (CurveTable<int16_t>* t : {&arrKurx, &arrKury, &arrRuex, &arrRuey})
        t->redim(curves, points);
    for (CurveTable<float>* t : {&arrCurveX, &arrCurveY})
        t->redim(curves, points);
}

namespace {

CurveList makeEmptyCurveList()
{
    CurveList list;
    // Passing 1 for points overrides the kCurvePointCapacity default, keeping the idle list small
    // while index 1 still exists.
    list.redimAll(1, 1);
    return list;
}

}  // namespace

CurveList& curveList()
{
    static CurveList list = makeEmptyCurveList();
    return list;
}

void resetCurveList() { curveList() = makeEmptyCurveList(); }

}  // namespace tormelle
