#pragma once
// Curve-array files (".qpv") and the range of curve-array pictures (".qpi"): reading a file of either
// form into CurveList, writing the active curves of CurveList, and the split values that carry the
// point lists (pieces key1, key2 … of at most 500 characters, on consecutive lines).
//
// Newer form: [COMMON] DATE; per active curve i [CCHARTi] KURX…, KURY…, Count, (CountR, RUEX…, RUEY…
// only above 3 returning points), Descript, XMinScale … YMaxScale (four significant figures) and
// [BASICi] Mx, My, Kx, Ky, Xorg, Result, Index; [TOTAL] CurveCount. Older form (read only): [CHART1]
// to [CHART20] with Count, the scales and the split value Row (X and Y of each point, decimal),
// [BASIC1] to [BASIC20]. Windows-1252 text, CR LF, "." as decimal mark.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace tormelle {

/// Characters of one piece of a split value, and the most pieces.
inline constexpr int kCurveArrayPieceChars = 500;
inline constexpr int kCurveArrayMaxPieces = 1200;
/// Curves of the older form.
inline constexpr int16_t kCurveArrayOldFormCurves = 20;

/// The pieces of a split value: 500 characters each, the last taking the rest (at most 1200
/// pieces); an empty value is the one empty piece.
QStringList CurveArraySplitPieces(const QString& value);

/// Reads a curve-array file of either form into CurveList (every per-curve array anew for the file's
/// curves). Result: the curves taken (2 points or more). A file of neither form changes nothing and
/// gives 0. A damaged file (CurveArrayFileDamage) is reported under "fkt_FileLoadMeasCurves" with
/// the message that names the file, the key and the value, changes nothing and gives 0.
int16_t fkt_FileReadCurveList(const QString& path);

/// Whether a file holds a curve-array file of either form (what fkt_FileReadCurveList reads).
bool IsCurveArrayFile(const QString& path);

/// Empty for a curve-array file whose curves can all be read (and for a file of neither form);
/// otherwise the message, naming the file, the key and the value, of what is damaged: NUL
/// characters, a curve count or point count that is no whole number or lies outside the curve
/// table, a curve without its factors Kx and Ky, a factor, offset, origin or scale that is no number.
QString CurveArrayFileDamage(const QString& path);

/// Empty for a curve-array picture whose last 16 bytes hold a curve range (four finite singles,
/// each minimum not above its maximum); otherwise the message naming the file and what is wrong.
QString CurveArrayPictureDamage(const QString& path);

/// Joins the pieces key1, key2 … of a split value from the text of a whole file: true when done (also
/// when the section or key is missing: value empty); false after a trapped run-time error. Pieces
/// count only in ascending order; a missing number ends the value.
bool fkt_FileReadCurveAsRows(const QString& fileText, const QString& section, QString& value, const QString& key);

/// Writes the active curves of CurveList as a curve-array file at path, replacing it. The whole text
/// is built first and written once through a temporary file renamed over the target, so the target is
/// either the complete new file or left as it was. Raises path/file access (75) when the file cannot
/// be written; it has no trap of its own (the save command reports).
void fkt_FileWriteCurveArrayFile(const QString& path);

/// Writes one split value into an ini-form file (all pieces in one write of the file): true when the
/// write succeeded. Errors are reported under "fkt_FileSaveCurveAsRaws".
bool fkt_FileSaveCurveAsRaws(const QString& section, const QString& key, const QString& value, const QString& file);

/// Reads the four single numbers at the end of a curve-array picture (X min, X max, Y min, Y max,
/// little-endian) into the graph's curve range and marks the cycle data as a file without curve
/// (intPointCount -9999). A file shorter than 16 bytes or one that cannot be opened is reported under
/// "fkt_FileFilterMinMaxInfoFromGraph" and changes nothing.
void fkt_FileFilterMinMaxInfoFromGraph(const QString& path);

/// Whether a path names a curve-array picture: its last four characters hold "qpi" (any case).
bool IsCurveArrayPicturePath(const QString& path);

/// The file name a save proposes: "YYYY-MM-DD_hh-mm-ss CurveArray.qpv" of the given local time.
QString CurveArrayProposedFileName(const QDateTime& now);

}  // namespace tormelle
