#pragma once
// The text forms of curves and curve tables, and every conversion between them and point arrays.
//
// CompressedHexCurve: comma-separated hexadecimal differences (value i is the sum of the first i), with
// run items "M<run length>*<difference>" for three or more equal differences in a row. Integer and
// single data travel in 16-bit streams (a negative difference is its two's complement in four figures,
// -1 is "FFFF"), long and double data in 32-bit streams (-1 is "FFFFFFFF").
// HexDiffList: the same differences without run items (the argument of the table set commands).
// HexValueList: absolute hexadecimal values, one per item (answers of older firmware).
// XYValueList: decimal X and Y values in pairs with "." as decimal mark (the older CHART sections).
//
// Reading a hexadecimal field: the figures 0-9, A-F (either case) up to the first other character; a
// field without a leading figure reads 0. A value up to FFFF is a 16-bit two's-complement number, a
// larger one a 32-bit one. The readers that accept a sign drop every "-" of a field and negate the
// number. The readers of 32-bit data (double and long) read a field of more than four figures as a
// 32-bit number, so the positive differences 8000..FFFF that the 32-bit writers write as eight figures
// ("0000FFFF") come back positive.
//
// A plain target is [1..n]; a curve table target is written in one curve's row (points 1..4000), which
// is neither resized nor cleared. More values than the target holds, a running value or index outside
// its width, a run item without "*", a factor of 0 in a writer: the conversion fails. Silent ones only
// return their failure value, the others also report through the error reporter under their own name.
// Nothing is ever wrapped around.

#include "records/PointArray.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace tormelle {

// ---- Readers ----------------------------------------------------------------------------------------

/// CompressedHexCurve into singles: each value (v - offset) * factor, with displayRounding the text of
/// the four-significant-figure form (rounded first; four decimals when asked) read back. The plain
/// target becomes [1..n] and, on success, is shrunk to the count. Result: the count, or -1 (silent; a
/// plain target then keeps [1..n]).
int16_t fkt_FormatConvComprHexBufIntoKSngArray(const QString& text, int16_t n, float factor, float offset,
                                               PointArray<float>& target, bool displayRounding,
                                               bool fourDecimals = false);
int16_t fkt_FormatConvComprHexBufIntoKSngArray(const QString& text, int16_t n, float factor, float offset,
                                               CurveTable<float>& target, bool displayRounding, int16_t curve,
                                               bool fourDecimals = false);

/// CompressedHexCurve read once into a curve's row of integers v and the same curve's row of singles
/// (v - offset) * factor: the rows are those of fkt_FormatConvComprHexBufIntoIntArray (offset 0)
/// followed by fkt_FormatConvComprHexBufIntoKSngArray (no display rounding) on rows of one length, the
/// result that of the second, in about half the time.
int16_t fkt_FormatConvComprHexBufIntoIntAndKSngArray(const QString& text, float factor, float offset,
                                                    CurveTable<int16_t>& integers, CurveTable<float>& singles,
                                                    int16_t curve);

/// CompressedHexCurve read once into plain integers v and singles (v - offset) * factor, display-rounded
/// as asked: the targets and the result are those of fkt_FormatConvComprHexBufIntoKSngArray followed,
/// when it succeeded, by fkt_FormatConvComprHexBufIntoIntArray (offset 0), in about half the time. On
/// failure (-1) the singles are as the single reader leaves them and the integers [1..n] all 0.
int16_t fkt_FormatConvComprHexBufIntoIntAndKSngArray(const QString& text, int16_t n, float factor, float offset,
                                                    PointArray<int16_t>& integers, PointArray<float>& singles,
                                                    bool displayRounding, bool fourDecimals = false);

/// CompressedHexCurve (32-bit) into doubles (v - offset) * factor. A new item is read only while fewer
/// than n values are stored; the plain target stays [1..n]. Result -1 (true), or 0 (false, reported).
int16_t fkt_FormatConvComprHexBufIntoKMDblArray(const QString& text, int16_t n, float factor, float offset,
                                                PointArray<double>& target);
int16_t fkt_FormatConvComprHexBufIntoKMDblArray(const QString& text, int16_t n, float factor, float offset,
                                                CurveTable<double>& target, int16_t curve);

/// CompressedHexCurve into integers v - offset (each must fit 16 bits). The plain target becomes [1..n]
/// and, on success, is shrunk to the count. Result: the count, or -1 (silent).
int16_t fkt_FormatConvComprHexBufIntoIntArray(const QString& text, int16_t n, int16_t offset,
                                              PointArray<int16_t>& target);
int16_t fkt_FormatConvComprHexBufIntoIntArray(const QString& text, int16_t n, int16_t offset,
                                              CurveTable<int16_t>& target, int16_t curve);

/// CompressedHexCurve (32-bit) into longs, each v - offset rounded half to even. Fields go through the
/// run time's hexadecimal number conversion, so an empty or malformed field fails. A new item is read
/// only while fewer than n values are stored; the target stays [1..n]. Result: count + 1, or -1 (reported).
int16_t fkt_FormatConvComprHexBufIntoLngArray(const QString& text, int16_t n, float offset,
                                              PointArray<int32_t>& target);

/// CompressedHexCurve into the HexDiffList of the same 16-bit differences; empty text on failure (silent).
QString fkt_FormatConvComprHexBufIntoHexList(const QString& text);

/// HexValueList into integers R(value - offset): the target becomes [1..n]; items are read while fewer
/// than n values are stored and the text lasts. Result: count + 1, or -1 (silent).
int16_t fkt_FormatConvHexListIntoIntArray(PointArray<int16_t>& target, const QString& text, float offset, int16_t n);

/// How many of n pairs an XYValueList holds, walked as the readers below walk it: fewer than n means
/// the readers would find too few fields.
int16_t fkt_FormatXYPairsHeld(const QString& text, int16_t n);

/// XYValueList of n pairs into singles, each field cut to the program's display precision. n of 0 or
/// less makes both plain targets [1..1]. Result -1, or 0 (reported; too few fields, unreadable field).
int16_t fkt_FormatConvSngBufXYIntoSngArrays(PointArray<float>& targetX, PointArray<float>& targetY, int16_t n,
                                            const QString& text);
int16_t fkt_FormatConvSngBufXYIntoSngArrays(CurveTable<float>& targetX, CurveTable<float>& targetY, int16_t n,
                                            const QString& text, int16_t curve);

/// XYValueList of n pairs into raw integers R(x / factorX + offsetX) and R(y / factorY + offsetY).
int16_t fkt_FormatConvSngBufXYIntoIntArrays(PointArray<int16_t>& targetX, PointArray<int16_t>& targetY,
                                            float factorX, float factorY, float offsetX, float offsetY, int16_t n,
                                            const QString& text);
int16_t fkt_FormatConvSngBufXYIntoIntArrays(CurveTable<int16_t>& targetX, CurveTable<int16_t>& targetY,
                                            float factorX, float factorY, float offsetX, float offsetY, int16_t n,
                                            const QString& text, int16_t curve);

// ---- Writers ----------------------------------------------------------------------------------------
// The rounding writers take every difference between rounded values, R(x_j) - R(x_j-1), so a value
// halfway between two counts never shifts the rest of the table.

/// Singles into a 16-bit CompressedHexCurve of R(x / factor + offset). Result n, or -1 (silent; the
/// output is left unchanged).
int16_t fkt_FormatConvKSngArrayIntoComprHexBuf(const PointArray<float>& source, QString& output, float factor,
                                               int16_t n, float offset);
int16_t fkt_FormatConvKSngArrayIntoComprHexBuf(const CurveTable<float>& source, QString& output, float factor,
                                               int16_t n, float offset, int16_t curve);

/// Doubles into a 32-bit CompressedHexCurve of R(x / factor + offset). Result -1, or 0 (reported; the
/// output is left unchanged).
int16_t fkt_FormatConvKDblArrayIntoComprHexBuf(const PointArray<double>& source, QString& output, float factor,
                                               int16_t n, float offset);
int16_t fkt_FormatConvKDblArrayIntoComprHexBuf(const CurveTable<double>& source, QString& output, float factor,
                                               int16_t n, float offset, int16_t curve);

/// Integers into a 16-bit CompressedHexCurve of x + offset. Result -1, or 0 (reported).
int16_t fkt_FormatConvIntArrayIntoComprHexBuf(const PointArray<int16_t>& source, int16_t offset, QString& output,
                                              int16_t n);
int16_t fkt_FormatConvIntArrayIntoComprHexBuf(const CurveTable<int16_t>& source, int16_t offset, QString& output,
                                              int16_t n, int16_t curve);
/// The same text of a curve row as bytes (it is plain ASCII), for a writer that files it as it is; the
/// output's room is reused, and a failure leaves it empty.
int16_t fkt_FormatConvIntArrayIntoComprHexBuf(const CurveTable<int16_t>& source, int16_t offset, QByteArray& output,
                                              int16_t n, int16_t curve);
/// The same text of a plain array as bytes, with the report and the result of the text writer; a
/// failure leaves the output unchanged.
int16_t fkt_FormatConvIntArrayIntoComprHexBuf(const PointArray<int16_t>& source, int16_t offset, QByteArray& output,
                                              int16_t n);
/// The singles' text as bytes, silent and with the result of the text writer; a failure leaves the
/// output unchanged.
int16_t fkt_FormatConvKSngArrayIntoComprHexBuf(const PointArray<float>& source, QByteArray& output, float factor,
                                               int16_t n, float offset);
/// The same bytes without a report: false on a failure, which leaves the output empty. It reads only its
/// arguments, so several curve rows can be written on several threads at once.
bool CurveRowIntoComprHexBytes(const CurveTable<int16_t>& source, int16_t offset, QByteArray& output, int16_t n,
                               int16_t curve);

/// Longs into a 32-bit CompressedHexCurve. Result -1, or 0 (reported).
int16_t fkt_FormatConvLngArrayIntoComprHexBuf(const PointArray<int32_t>& source, QString& output, int16_t n);

/// Differences 1..n into a CompressedHexCurve (the run pass alone); empty text on failure (reported).
QString fkt_FormatConvIntDiffArrayIntoComprHexBuf(const PointArray<int16_t>& differences, int16_t n);
QString fkt_FormatConvlngDiffArrayIntoComprHexBuf(const PointArray<int32_t>& differences, int16_t n);

/// Values 1..n into a HexDiffList; empty text on failure (silent).
QString fkt_FormatConvKSngArrayIntoHexDiffList(const PointArray<float>& source, float factor, int16_t n);
QString fkt_FormatConvIntArrayIntoHexDiffList(const PointArray<int16_t>& source, int16_t n);
QString fkt_FormatConvKDblArrayIntoHexDiffList(const PointArray<double>& source, float factor, int16_t n);
QString fkt_FormatConvLngArrayIntoHexDiffList(const PointArray<int32_t>& source, int16_t n);

}  // namespace tormelle
