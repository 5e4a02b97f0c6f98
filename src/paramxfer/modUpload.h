#pragma once
// The restore: writes a parameter backup file (modBackupFile.h) back into one instrument with set
// commands in a fixed order, inside the progress window, and the check of the Y-channel sensor kinds
// that comes before it.

#include <QString>
#include <cstdint>

namespace tormelle {

/// Texts of the restore.
inline constexpr int kTextReplaceSettings = 7305;      ///< "Do you really want to replace the device settings?"
inline constexpr int kTextUpload = 7330;
inline constexpr int kTextTrendNotRestored = 7915;     ///< "Restoring of the Trend tracking values into the %% …"
inline constexpr int kTextRestoreLeftWithProgram = 7918;  ///< "Station %%: … program %% selected, measurement and display update off."
inline constexpr int kTextRestoreLeftOff = 7919;          ///< "Station %%: … measurement and display update off."
inline constexpr int kTextRestoreCutShort = 9571;          ///< "The file '%%' is incomplete: a backup ends with …"
inline constexpr int kTextBackupChanged = 9800;           ///< "The file '%%' does not match its checksum: …"
inline constexpr int kTextNothingRestored = 9801;         ///< "Nothing of it is restored."
inline constexpr int kTextRestoreStopped = 9802;          ///< "Station %%: the restore stopped before its end."
inline constexpr int kTextProgramsWritten = 9803;         ///< "Programs written completely: %%"
inline constexpr int kTextProgramWrittenInPart = 9804;    ///< "Program written in part: %%"
inline constexpr int kTextProgramsNotWritten = 9805;      ///< "Programs of the file not written: %%"
inline constexpr int kTextNoProgram = 9806;               ///< "none"
inline constexpr int kTextTableShort = 9807;              ///< "Program %%: the table %% holds %% values, …"
inline constexpr int kTextRestoreListed = 9808;           ///< "Station %%: the restore from '%%' was not whole:"
inline constexpr int kTextSensorConflict = 7345;
inline constexpr int kTextPiezo = 7347;
inline constexpr int kTextStrainGauge = 7348;
inline constexpr int kTextSensoric = 7350;
inline constexpr int kTextSensorOfStation = 7352;
inline constexpr int kTextSensorInvalid = 7355;
inline constexpr int kTextContinueAnyway = 7357;
inline constexpr int kTextSensorConflictTitle = 7358;

/// Registry "\Settings" values of the restore (default "0"): the counters ("0" reset, "1" from the
/// file, "2" left as they are) and the trend tables ("1" from the file, else not sent).
inline constexpr char kValueBackupUploadStatistic[] = "BackupUploadStatistic";
inline constexpr char kValueBackupUploadTrend[] = "BackupUploadTrend";

/// The steps of one instrument in a restore (the bar's range per instrument).
inline constexpr int kUploadStepsPerDevice = 750;

/// What keeps a backup file from being restored, as a text naming the file; empty when it may go in.
/// A file whose checksum does not match (changed or damaged after its backup, or a checksum that is
/// no number) and a backup ([COMMON] SOURCE 0) without the checksum section that closes every backup
/// (cut short) are never restored. A file that never was a backup may carry no checksum; it is
/// restored only whole: its last line whole, every value sound (ParameterFileDamage, every program by
/// the table of program keys) and holding a program or a basic setting to restore.
QString fkt_DataBackupFileDefect(const QString& file);

/// Restores `file` into the slot's instrument. interactive: -1 when a window started it (password
/// prompt for the first instrument, boxes, the closing message), 0 for the PLC (no box; what a box
/// would say goes to the PLC log). deviceNo and deviceCount: this instrument's place in a run over
/// several stations (a single restore passes 1 and 1); the progress window covers 750 steps per
/// instrument. Never sends "UPDA! 1": the caller does, unless the result is -9.
/// A file with a defect (fkt_DataBackupFileDefect) is refused before anything is sent: its text goes
/// into a box (interactive) or the PLC log, and the result is kUploadRefused. A table shorter than the
/// point count RANZ is never sent: that program's envelope is switched off and the window lists why.
/// A run that stops half way says which programs of the file were written completely, which in part
/// and which not (a box, or the progress window's list after a link failure, or the PLC log); the
/// closing message comes only after a whole restore.
/// Result: 1 the run completed; 0 the port could not be prepared or the password was refused
/// (nothing sent); -5, -6, -9, -11 the link failed and the run stopped at once; -10 cancelled; else
/// the result of a program reset or of a final "MEFR! 1" that stopped or ended the run, or -1 after
/// a run-time error.
int16_t fkt_DataUploadDevice(int16_t slot, const QString& file, int16_t interactive, int16_t deviceNo,
                             int16_t deviceCount);

/// What the sensor check finds: the programs of the file that do not fit the instrument's Y channel.
struct SensorConflict {
    QString programs;          ///< "1, 4": the conflicting program numbers; empty: no conflict
    QString fileKind;          ///< the sensor kind those programs need (text 7347 or 7348)
    QString instrumentKind;    ///< the instrument's (the other one)
};
/// Compares the programs' sensor kinds (YPIE piezo, else YDMS_STATE strain gauge, else not counted)
/// with the slot's Y channel (TormP1 bit 1 set: piezo).
SensorConflict fkt_DataUploadSensorConflict(int16_t slot, const QString& file);

/// The sensor check before a restore: 1 when the file fits or the user goes on after the question
/// (caption 7358), -1 when the user says No or an error came up.
int16_t fkt_DataUploadCheckSensoric(int16_t slot, const QString& file);

}  // namespace tormelle
