/*
 * Declares a set of curve readers in a namespace of their own, so that they can stand beside codec
 * functions of the same name and be called on the same text for comparison. They turn curve text
 * into numbers, with a factor and an offset where the target type needs them. The overloads are
 * told apart by the target: a PointArray takes a single curve, while a CurveTable also needs a
 * curve number that says which of its curves to fill.
 */
#pragma once

// The curve readers as they were before their scanning was made faster (see CurveReaderReference.cpp).

#include "link/modCurveCodec.h"

namespace tormelle::reference_readers {

int16_t fkt_FormatConvComprHexBufIntoKSngArray(const QString& text, int16_t n, float factor, float offset,
                                               PointArray<float>& target, bool displayRounding,
                                               bool fourDecimals = false);
// displayRounding stands before curve here and fourDecimals after it. bool and int16_t convert to
// each other silently, so swapped arguments still compile.
int16_t fkt_FormatConvComprHexBufIntoKSngArray(const QString& text, int16_t n, float factor, float offset,
                                               CurveTable<float>& target, bool displayRounding, int16_t curve,
                                               bool fourDecimals = false);
// Unlike the PointArray overload below, this one takes no point count and no rounding flags.
int16_t fkt_FormatConvComprHexBufIntoIntAndKSngArray(const QString& text, float factor, float offset,
                                                    CurveTable<int16_t>& integers, CurveTable<float>& singles,
                                                    int16_t curve);
int16_t fkt_FormatConvComprHexBufIntoIntAndKSngArray(const QString& text, int16_t n, float factor, float offset,
                                                    PointArray<int16_t>& integers, PointArray<float>& singles,
                                                    bool displayRounding, bool fourDecimals = false);
int16_t fkt_FormatConvComprHexBufIntoKMDblArray(const QString& text, int16_t n, float factor, float offset,
                                                PointArray<double>& target);
int16_t fkt_FormatConvComprHexBufIntoKMDblArray(const QString& text, int16_t n, float factor, float offset,
                                                CurveTable<double>& target, int16_t curve);
int16_t fkt_FormatConvComprHexBufIntoIntArray(const QString& text, int16_t n, int16_t offset,
                                              PointArray<int16_t>& target);
int16_t fkt_FormatConvComprHexBufIntoIntArray(const QString& text, int16_t n, int16_t offset,
                                              CurveTable<int16_t>& target, int16_t curve);
int16_t fkt_FormatConvComprHexBufIntoLngArray(const QString& text, int16_t n, float offset,
                                              PointArray<int32_t>& target);
QString fkt_FormatConvComprHexBufIntoHexList(const QString& text);
// The target comes first here and n last, after the float offset; swapping those two numbers still
// compiles.
int16_t fkt_FormatConvHexListIntoIntArray(PointArray<int16_t>& target, const QString& text, float offset, int16_t n);

}  // namespace tormelle::reference_readers
