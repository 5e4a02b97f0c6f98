#pragma once

// The curve writers in their earlier form, before their run pass was made faster (see
// CurveWriterReference.cpp): kept only to compare the writers against.

#include "link/modCurveCodec.h"

namespace tormelle::reference_writers {

/// The figures of one difference of a 16-bit stream (negative ones in four figures, two's complement)
/// or of a 32-bit one (negative ones and 8000..FFFF in eight figures) at p; returns their end. The
/// curve readers' earlier form writes its difference lists with it too.
char* putDifference(char* p, int64_t d, bool wide);

int16_t fkt_FormatConvKSngArrayIntoComprHexBuf(const PointArray<float>& source, QString& output, float factor,
                                               int16_t n, float offset);
int16_t fkt_FormatConvKSngArrayIntoComprHexBuf(const CurveTable<float>& source, QString& output, float factor,
                                               int16_t n, float offset, int16_t curve);
int16_t fkt_FormatConvKDblArrayIntoComprHexBuf(const PointArray<double>& source, QString& output, float factor,
                                               int16_t n, float offset);
int16_t fkt_FormatConvKDblArrayIntoComprHexBuf(const CurveTable<double>& source, QString& output, float factor,
                                               int16_t n, float offset, int16_t curve);
int16_t fkt_FormatConvIntArrayIntoComprHexBuf(const PointArray<int16_t>& source, int16_t offset, QString& output,
                                              int16_t n);
int16_t fkt_FormatConvIntArrayIntoComprHexBuf(const CurveTable<int16_t>& source, int16_t offset, QString& output,
                                              int16_t n, int16_t curve);
int16_t fkt_FormatConvIntArrayIntoComprHexBuf(const CurveTable<int16_t>& source, int16_t offset, QByteArray& output,
                                              int16_t n, int16_t curve);
int16_t fkt_FormatConvIntArrayIntoComprHexBuf(const PointArray<int16_t>& source, int16_t offset, QByteArray& output,
                                              int16_t n);
int16_t fkt_FormatConvKSngArrayIntoComprHexBuf(const PointArray<float>& source, QByteArray& output, float factor,
                                               int16_t n, float offset);
bool CurveRowIntoComprHexBytes(const CurveTable<int16_t>& source, int16_t offset, QByteArray& output, int16_t n,
                               int16_t curve);
int16_t fkt_FormatConvLngArrayIntoComprHexBuf(const PointArray<int32_t>& source, QString& output, int16_t n);
QString fkt_FormatConvIntDiffArrayIntoComprHexBuf(const PointArray<int16_t>& differences, int16_t n);
QString fkt_FormatConvlngDiffArrayIntoComprHexBuf(const PointArray<int32_t>& differences, int16_t n);
QString fkt_FormatConvKSngArrayIntoHexDiffList(const PointArray<float>& source, float factor, int16_t n);
QString fkt_FormatConvIntArrayIntoHexDiffList(const PointArray<int16_t>& source, int16_t n);
QString fkt_FormatConvKDblArrayIntoHexDiffList(const PointArray<double>& source, float factor, int16_t n);
QString fkt_FormatConvLngArrayIntoHexDiffList(const PointArray<int32_t>& source, int16_t n);

}  // namespace tormelle::reference_writers
