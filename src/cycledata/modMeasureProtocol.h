#pragma once
// The cycle protocol file (".qpo") and the group protocol file (".qpg"): where each goes below the
// data folder and how it is written. Both are ini-form Windows-1252 text with CR LF line ends, one
// empty line before every section head but the first, numbers with ".", and a closing section
// "SECURITY32" whose "Value" is the checksum of all text before it (no line end after the value).
// The protocol search, the viewers and the export plug-ins read these files.
//
// A file is written to a temporary file in its folder and renamed when complete, so a failure never
// leaves a partial file under the final name. Texts from outside that become parts of a file name
// (component, batch, part serial, group serial and batch, device serial) are made safe first; the
// texts inside the files stay as they are.

#include "platform/PlatformFiles.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace tormelle {

/// Style flag of fkt_MeasureWriteMeasDataFile.
inline constexpr int16_t kProtocolStyleMeasMode = -1;  ///< measurement mode: only the blocks read and asked for
inline constexpr int16_t kProtocolStyleSaving = 0;     ///< a cycle saved by hand: every block the program defines

/// Results of fkt_MeasureWriteMeasDataFile (the negative step code of the failing step).
enum ProtocolWriteResult : int16_t {
    kProtocolWritten = 1,
    kProtocolKept = 2,               ///< not written yet: kept until its folder takes it (measurement mode)
    kProtocolBuildFailed = 0,        ///< the text could not be built (a slot or station outside its table)
    kProtocolNoFileSystem = -45,     ///< the file service could not be had
    kProtocolCreateFailed = -46,     ///< the file could not be created (missing folder, no access)
    kProtocolWriteFailed = -47,      ///< the text could not be written
    kProtocolStripFailed = -25,      ///< the covered text for the checksum could not be formed
    kProtocolChecksumFailed = -26,   ///< the checksum or its section could not be written
    kProtocolCloseFailed = -27,      ///< the file could not be closed (renamed into place)
};

/// Results of fkt_MeasureWriteGroupFile.
inline constexpr int16_t kGroupFileWritten = 1;
inline constexpr int16_t kGroupFileKept = 2;  ///< not written yet: kept until its folder takes it
inline constexpr int16_t kGroupFileFailed = -1;

/// Firmware from which an instrument that sent no envelope settings gives "0" in the group file's
/// first three "Settings" fields ("NV" before).
inline constexpr int32_t kFirmwareEnvelopeDefaults = 200304;

/// The folder protocols are written below: [DATA] Directory made absolute; the program folder's
/// "Data" when the drive of that folder does not exist. Without a trailing separator.
QString MeasureProtocolBaseFolder();

/// A protocol path relative to the data folder (as stored for a station, either separator) joined
/// to the data folder, with this system's separators.
QString MeasureProtocolAbsolutePath(const QString& relativePath);

/// The folder the station's next cycle protocol goes into: <data>/<YYYY>/<MMDD>[/<component>].
QString MeasureProtocolFolder(int16_t station);
/// The folder the next group protocol goes into: <data>/<YYYY>/<MMDD>/_Group_.
QString MeasureGroupProtocolFolder();

/// The full path of a cycle protocol file that does not exist yet:
/// <data>/<YYYY>/<MMDD>/<component>/<batch>~<part serial>[#n]@<device serial>.<extension>; the
/// folders are created on the way. A folder found or made before in the run is not looked at again;
/// should it be gone when its file is written, fkt_MeasureWriteMeasDataFile makes it again. relativePath gets the part below the data folder (beginning with
/// the separator). An empty component puts the file into the day folder. On a failure the error is
/// reported and the result is empty.
QString fkt_MeasureGetPathForSavingMeasData(int16_t slot, int16_t station, const QString& extension,
                                            QString& relativePath);
/// The same with the day folder of `day` (the day the cycle was taken) instead of today's.
QString fkt_MeasureGetPathForSavingMeasData(int16_t slot, int16_t station, const QString& extension,
                                            QString& relativePath, const QDate& day);

/// Writes the cycle protocol file of the cycle in MeasCycleData. style kProtocolStyleMeasMode reads
/// the station's labels and data bits, kProtocolStyleSaving ignores station. Returns a
/// ProtocolWriteResult; on a failure ErrorInfo holds the error and nothing is shown.
int16_t fkt_MeasureWriteMeasDataFile(int16_t slot, int16_t station, const QString& path, const QString& timeText,
                                     int16_t style, int32_t errorCode);

/// The full path of a group protocol file that does not exist yet:
/// <data>/<YYYY>/<MMDD>/_Group_/<group batch>~<group serial>[#n].qpg; the folder is created on the
/// way. On a failure the error is reported and the result is empty.
QString fkt_MeasureGetPathForSavingGroupData(const QString& groupSerial, const QString& groupBatch);

/// Writes the group protocol file of the group cycle just judged: result "IO" or "NIO", the group
/// serial text and the group cycle time in seconds. kGroupFileWritten or kGroupFileFailed.
int16_t fkt_MeasureWriteGroupFile(const QString& path, const QString& result, const QString& groupSerial,
                                  float cycleSeconds);

/// A protocol file just put in place by the writers above, as they tell it: its path, the text
/// written (shared, not copied) and the closing section after it, and the stamps of its folder before
/// the file was made and once it was in place, and of the file itself.
struct ProtocolFileWritten {
    QString path;
    QByteArray text;
    QByteArray tail;
    EntryStamp folderBefore;
    EntryStamp folderAfter;
    EntryStamp file;
};
/// Who hears of every protocol file put in place (the results store); none by default. Called on the
/// writing thread right after the file took its name; it must not wait.
using ProtocolWrittenHook = std::function<void(ProtocolFileWritten&&)>;
void setProtocolWrittenHook(ProtocolWrittenHook hook);

/// Forgets the numbers "#n" given per folder and name and the folders known to be there (tests, and a
/// changed data folder).
void ResetProtocolNameNumbers();
/// The most names whose last number "#n" is kept (a name met in many folders and days of a long run):
/// beyond it the numbers kept are forgotten, and a name looks for its next free number again.
inline constexpr size_t kProtocolNameNumbersMost = 1024;
/// How many names' numbers are kept now.
size_t ProtocolNameNumbersKept();

// ---- protocol files kept while their folder takes none ----------------------------------------
//
// A protocol file of measurement mode that its folder does not take (the disk full, a folder of its
// path that cannot be made, a folder standing at its name) is kept in memory with the path it was
// given, and written under that path once the folder takes it, in the order the files were kept. The
// path stays taken meanwhile: no other file is given it. The kept files are bounded in number and
// in bytes; a file beyond the bound is not kept.

/// What became of a protocol file handed to a writer that keeps what its folder does not take.
struct ProtocolWriteOutcome {
    /// kProtocolWritten, or the code of the step that failed (for a file kept without a try, that of
    /// the kept file of its folder that failed just now)
    int16_t result = kProtocolBuildFailed;
    bool kept = false;       ///< not written: kept, written once its folder takes it
    bool overBound = false;  ///< not written and not kept: the kept files fill their bound
};

/// The bounds of the kept files: at most this many, with at most this many bytes of text.
inline constexpr qsizetype kKeptProtocolFilesMost = 20000;
inline constexpr qsizetype kKeptProtocolBytesMost = qsizetype{128} * 1024 * 1024;

/// fkt_MeasureWriteMeasDataFile for measurement mode: the kept files are written first, as far as
/// their folders take them; then this file, and when its folder does not take it (or a kept file of
/// the same folder could not be written just now), it is kept unless the bound is reached.
/// `afterLateWrite` runs once the kept file is written (not when it is written at once).
ProtocolWriteOutcome fkt_MeasureWriteOrKeepMeasDataFile(int16_t slot, int16_t station, const QString& path,
                                                        const QString& timeText, int32_t errorCode,
                                                        std::function<void()> afterLateWrite = {});
/// The same for the group protocol of the group cycle just judged (fkt_MeasureWriteGroupFile).
ProtocolWriteOutcome fkt_MeasureWriteOrKeepGroupFile(const QString& path, const QString& result,
                                                     const QString& groupSerial, float cycleSeconds);

/// Writes the kept files in the order they were kept: of each folder the first, and while its folder
/// takes them the others; a folder that refuses one is tried again at the next call. Answers how many
/// were written.
qsizetype WriteKeptProtocolFiles();
/// How many files are kept, their bytes, and their paths in the order they were kept.
qsizetype KeptProtocolFileCount();
qsizetype KeptProtocolBytes();
QStringList KeptProtocolFilePaths();
/// Sets the bounds (tests); the defaults are kKeptProtocolFilesMost and kKeptProtocolBytesMost.
void SetKeptProtocolBounds(qsizetype files, qsizetype bytes);
/// Forgets every kept file unwritten and sets the bounds back (tests).
void DropKeptProtocolFiles();

}  // namespace tormelle
