#pragma once
// The style of a graph as text: everything a model holds (graph, axes, plots with their points,
// cursors, annotations) as ini sections [GRAPH], [AXIS1], [AXIS2], [PLOTn], [CURSORn] and
// [ANNOTATIONn], numbers with "." as decimal mark, texts in double quotes (\\, \", \r, \n and \t
// escaped), ended by a line [END]. A file may carry other bytes after that line (picture files end
// with 16 bytes of ranges); reading stops there. Written in Windows-1252 with CR LF.
//
// A style file is outside input: reading checks every section, count and number, and a file that
// does not fit raises run-time error 321 naming the line, leaving the model as it was. Counts are
// bounded, so a file can never make the reader allocate without bound.

#include "graph/CWGraphModel.h"

#include <QByteArray>
#include <QString>

namespace tormelle {

/// Run-time error of a style text that cannot be read.
inline constexpr int kErrInvalidFileFormat = 321;

/// Bounds of a style text.
inline constexpr int32_t kStyleMaxPlots = 10000;
inline constexpr int32_t kStyleMaxAnnotations = 10000;
inline constexpr int32_t kStyleMaxPoints = 1000000;  ///< points of a plot, coordinates of an annotation
inline constexpr qint64 kStyleMaxFileBytes = 64LL * 1024 * 1024;

/// The style text of a model.
QByteArray GraphStyleText(const CWGraphModel& model);
/// Reads a style text into the model (its frame size and change listener stay).
void ReadGraphStyleText(const QByteArray& text, CWGraphModel& model);

/// Writes the style text into a file (replaced whole, or left as it was when writing fails: error 75).
void ExportGraphStyle(const CWGraphModel& model, const QString& path);
/// Reads a style file: error 53 when it is missing, 75 when it cannot be read or is larger than
/// kStyleMaxFileBytes, 321 when it is malformed.
void ImportGraphStyle(const QString& path, CWGraphModel& model);

}  // namespace tormelle
