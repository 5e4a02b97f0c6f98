#pragma once
// Protocol files for the search tests: a tree of year, month-day and leaf folders below a root, files
// written as text (any header one likes) or by the program's own protocol writer.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace tormelle {
class RecordingUiServices;
}

namespace tormelle::test {

/// A section of an ini-form file: its head and its keys in the order given, CR LF line ends.
QByteArray IniSection(const QByteArray& name, const QList<QPair<QByteArray, QByteArray>>& keys);
/// The [BASIC] keys of a cycle protocol file in the order given, followed by the curve sections as the
/// writer writes them for a cycle whose curve was not collected (its counts, no curve lists). For the
/// searches, which read [BASIC] alone: it carries no checksum section and none of the scaling keys,
/// so the viewer names it as damaged, as it names such a file from anywhere.
QByteArray CycleProtocolText(const QList<QPair<QByteArray, QByteArray>>& basic);
/// A group protocol file: [BASIC] and [GROUPA] keys, followed by a member section.
QByteArray GroupProtocolText(const QList<QPair<QByteArray, QByteArray>>& basic,
                             const QList<QPair<QByteArray, QByteArray>>& groupA);
/// Writes bytes to root/relativePath (folders made); returns the full path.
QString WriteTreeFile(const QString& root, const QString& relativePath, const QByteArray& bytes);
/// Makes a folder below root.
void MakeTreeFolder(const QString& root, const QString& relativePath);

/// Sets up the records so that the protocol writer can write cycle and group files (one station,
/// one device), with the data folder at dataDir.
void PrepareProtocolWriter(const QString& dataDir);
/// Writes a cycle protocol file by the program's writer: result, component, batch and part serial of
/// station 0, curve of pointCount points (raw X i * 5, or (i - 1) * xStep when xStep is given); returns
/// its path (empty on a failure). time is the measurement time it stores.
QString WriteCycleProtocol(const QString& path, const QString& result, const QString& component,
                           const QString& batch, const QString& partSerial, int pointCount, int xStep = 0,
                           const QString& time = QStringLiteral("15.03.2024 10:00:00"));
/// Writes a group protocol file by the program's writer.
QString WriteGroupProtocol(const QString& path, const QString& result, const QString& groupSerial,
                           float cycleSeconds);

/// What a test of the search window starts from: the main program (no protocol-viewer instance),
/// English texts with "." as the decimal separator, the search's day fixed at 15 May 2024, the six
/// stored view values at their defaults (a test run in one process shares the store) and recording
/// window services, which it returns.
RecordingUiServices& PrepareSearchWindow();

}  // namespace tormelle::test
