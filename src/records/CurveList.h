#pragma once
// The curve list: a set of measured curves of one measurement program, gathered by curve teach-in or
// loaded from a curve-array file, from which envelopes, reference curves and the curve-array report
// are built. One instance for the whole process, used from the user-interface thread only.

#include "records/PointArray.h"

#include <QString>
#include <cstdint>

namespace tormelle {

struct CurveList {
    int16_t intCurveCount = 0;        ///< rows of the curve list shown in the window that shows the array
    bool bolCurveListFilled = false;  ///< the per-curve arrays are dimensioned for the list's capacity
    int16_t intCurrentCurve = 0;      ///< curve last copied between the list and the cycle data, 0 none

    // Per curve, [1..capacity].
    PointArray<int16_t> arrSelected;  ///< -1: the slot holds an active curve, 0: free
    PointArray<int16_t> arrCount;     ///< points of the curve (usable from 2, at most 4000)
    PointArray<int16_t> arrCountR;    ///< points of the curve's returning part (used above 3)
    PointArray<float> arrXMinScale;   ///< display range of the curve: smallest scaled X
    PointArray<float> arrXMaxScale;   ///< largest scaled X
    PointArray<float> arrYMinScale;   ///< smallest scaled Y
    PointArray<float> arrYMaxScale;   ///< largest scaled Y
    PointArray<float> arrMx;          ///< X offset [raw counts]
    PointArray<float> arrMy;          ///< Y offset [raw counts]
    PointArray<float> arrKx;          ///< X units per raw count
    PointArray<float> arrKy;          ///< Y units per raw count
    PointArray<float> arrXorg;        ///< X origin of the curve [raw counts]
    PointArray<QString> arrResult;    ///< result word of the cycle ("IO", "NIO", ...)
    PointArray<QString> arrIndex;     ///< piece counter of the cycle
    PointArray<QString> arrDescript;  ///< description of the curve

    // Per curve and point, [1..capacity][1..4000].
    CurveTable<int16_t> arrKurx;   ///< raw X of the curve's points
    CurveTable<int16_t> arrKury;   ///< raw Y of the curve's points
    CurveTable<int16_t> arrRuex;   ///< raw X of the returning part
    CurveTable<int16_t> arrRuey;   ///< raw Y of the returning part
    CurveTable<float> arrCurveX;   ///< scaled X of the curve's points
    CurveTable<float> arrCurveY;   ///< scaled Y of the curve's points

    /// Every per-curve array anew for curves [1..curves] (points [1..points]), contents dropped.
    /// Raises error 9 for fewer than one curve.
    void redimAll(int32_t curves, int32_t points = kCurvePointCapacity);
};

/// The process-wide curve list (not dimensioned: every array holds the single, empty slot 1).
CurveList& curveList();
void resetCurveList();

}  // namespace tormelle
