#pragma once
// The backup and restore commands: the main window's Download backs up the selected instrument
// into a parameter file chosen in a save dialog; the common download backs up every instrument of
// the device list into a folder of the day below the parameter folder. Upload restores a chosen
// parameter file into the selected instrument, the common upload into every instrument of the
// list, and the PLC's "UF" into one station. They run the checks that must pass before anything
// is sent and ask the user first (the PLC restore asks nobody and refuses instead).

#include <QDateTime>
#include <QString>
#include <cstdint>

namespace tormelle {

/// Texts of the backup commands.
inline constexpr int kTextStartDownloadQuestion = 7400;  ///< "… Download (Backup) from 'Station %%' with serial number '%%'?"
inline constexpr int kTextStartDownloadTitle = 7403;
inline constexpr int kTextSaveTitle = 7404;
inline constexpr int kTextParameterFilter = 7405;        ///< "%% device parameter (*.txt)|*.txt|All Files (*.*)|*.*"
inline constexpr int kTextChecksumWritten = 7564;        ///< the note on the checksum a backup writes
inline constexpr int kTextBackup = 7571;
inline constexpr int kTextStationWord = 7650;
inline constexpr int kTextCommonDownloadQuestion = 7574;
inline constexpr int kTextFolderNotCreated = 7577;
inline constexpr int kTextFileFolderError = 7578;
inline constexpr int kTextDownloadAborted = 7579;
inline constexpr int kTextAbortTitle = 7580;
inline constexpr int kTextNotAllStations = 7342;
inline constexpr int kTextCheckStations = 7343;
inline constexpr int kTextCommunicationError = 7344;
inline constexpr int kTextSpecialSoftware = 7557;
inline constexpr int kTextSpecialSoftwareTitle = 7558;
inline constexpr int kTextSensorStageTitle = 7559;
inline constexpr int kTextSensorStage = 7560;

inline constexpr int kTextStartUploadQuestion = 7416;    ///< "… Upload (Restore) from 'Station %%' with serial number '%%'?"
inline constexpr int kTextStartUploadTitle = 7417;
inline constexpr int kTextOpenTitle = 7418;
inline constexpr int kTextChecksumValid = 7561;
inline constexpr int kTextChecksumChanged = 7562;
inline constexpr int kTextChecksumMissing = 7563;
inline constexpr int kTextCommonUploadQuestion = 7573;
inline constexpr int kTextUploadAborted = 7581;

/// The special-software function numbers of the download and the restore (fkt_ToolsCheckValidity).
inline constexpr int16_t kFunctionDownload = 5;
inline constexpr int16_t kFunctionUpload = 4;

/// The default name of a backup file: "YYYY-MM-DD_hh-nn-ss__Backup <serial>__Station <name>.txt".
/// Characters that a file name may not hold (path separators among them) become "_".
QString fkt_FileDefaultBackupName(int16_t slot, const QDateTime& when = QDateTime::currentDateTime());

/// The folder the parameter-file dialogs start in: strLastParamDir, created when missing; when that
/// fails, the folder "Param" of the program folder.
QString fkt_FileParameterDialogFolder();

/// The open dialog of a parameter file (restore, settings dialog, print-out) with its title and
/// filter texts; the chosen file's folder becomes the last parameter folder. Empty when cancelled.
QString fkt_FileChooseParameterFile(int titleText = kTextOpenTitle, int filterText = kTextParameterFilter);

/// False, after a box that says so, when the slot's instrument has a sensor stage the program does
/// not support (first hardware field 2 or more); else true.
bool fkt_DataSensorStageSupported(int16_t slot);

/// The folder of a common download: "<parameter folder>/Common/YYYY_MM_DD"; when a file (not a
/// folder) has that name, "-A", "-B", … is appended until the name holds no file.
QString fkt_FileCommonDownloadFolder(const QDate& day = QDate::currentDate());

/// Backs up one instrument: -1 when no download was started, else the download's result.
int16_t fkt_FileStartDownload(int16_t slot);

/// Backs up every instrument of the device list. Always -1; lastDownload (when given) receives the
/// result of the last download that ran, -1 when none ran.
int16_t fkt_FileStartCommonDownload(int16_t* lastDownload = nullptr);

/// The start question of a restore: the caller's question, two line breaks and the note on the
/// file's checksum (valid, or none for a file that never was a backup), Yes or No. A file the restore
/// refuses (fkt_DataBackupFileDefect: a checksum that does not match, a backup cut short, a file cut
/// in a line, damaged or holding nothing to restore) is refused with its message in a box and nothing
/// is asked (false).
bool fkt_FileAskStartUpload(const QString& question, const QString& file);

/// Restores one instrument from a parameter file chosen in an open dialog. Always -1.
int16_t fkt_FileStartUpload(int16_t slot);

/// Restores one parameter file into every instrument of the device list: 1 when the restore ran for
/// every row without being cancelled, else -1.
int16_t fkt_FileStartCommonUpload();

/// The PLC's restore of `file` into the slot's station: runs unattended, so it refuses (the reason
/// in the PLC log, kUploadRefused, nothing sent) a file whose checksum is not valid and a file whose
/// programs do not fit the station's Y channel; else the restore's result. No window stays open for
/// a person: what the progress window listed (refused keys, short tables, how a stopped run left the
/// station) goes to the message file as one notice, and a run that listed anything gives
/// kUploadNotWhole where it would have given 1.
int16_t fkt_SpsUploadParameterFile(int16_t slot, const QString& file);

}  // namespace tormelle
