#pragma once
// The device-settings file: the basic settings of ProgramCommon saved as sections COMMON and PROFIBUS
// of an ini-form parameter file (the backup file's names and forms), into a new file, in place of a
// file, or supplementing a file (a backup or an earlier save); and a parameter file opened for the
// instrument settings dialog, which reads its basic settings, the names of its programs and the
// hardware numbers of the instrument it came from.

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace tormelle {

/// Texts of the device-settings file.
inline constexpr int kTextSaveSettingsTitle = 7543;   ///< "Saving Parameter Settings"
inline constexpr int kTextSettingsSaved = 7544;       ///< "The general parameter settings saved!"
inline constexpr int kTextSettingsSavedTitle = 7545;
inline constexpr int kTextNoParameterFile = 9570;     ///< "The file '%%' is no parameter file: ..."
inline constexpr int kTextBackupCutShort = 9571;      ///< "The file '%%' is incomplete: a backup ends with ..."
inline constexpr int kTextOpenAnyway = 9572;          ///< "Open the file anyway?"
inline constexpr int kTextNoSettingsNorPrograms = 9580;  ///< "It holds neither basic settings nor programs."
inline constexpr int kTextChecksumDoesNotFit = 9581;  ///< "The checksum of the file '%%' does not match its contents: ..."

inline constexpr int kTextChangedSinceOpened = 9823;  ///< "The file '%%' changed after it was opened: its checksum no longer fits …"

/// Why a parameter file opened by File > Open, read again now (bytes: its whole content as read now),
/// may not be used: empty when it may. A backup is checked as it was when it was opened: bytes other than
/// those it had then must carry a checksum that fits them (a save of this program writes it anew), else
/// it changed (or was damaged) since and is refused with words. A file not opened that way, or one that
/// carried no checksum when it was opened, is not looked at here.
QString ParameterFileChangedSinceOpened(const QString& path, const QByteArray& bytes);

/// The save dialog of the instrument settings dialog: proposes a name by the source, asks whether an
/// existing file is supplemented or replaced, writes the settings and says so. 1 only when the writer
/// ran to its end; 0 when the user cancelled, the write failed or an error was trapped.
int16_t fkt_FileDialogSaveParameterize();

/// Writes ProgramCommon into `path`, supplementing the file: only the keys the device-settings file
/// holds are replaced in COMMON and PROFIBUS (the other keys of a backup stay), a checksum section the
/// file carried is written anew as its last section; the menu block (passwords enciphered, protection,
/// access levels, contrast, language, good/not-good display, menu) only for an instrument with
/// operating panel. The whole change lands at once or not at all. 1 when it ran to its end, else 0.
int16_t fkt_FileSaveParameterizeFromDialog(QString& path);

/// Asks for a parameter file and reads it (fkt_FileReadParameterFileForDialog). 1 when a file was
/// chosen and read, -1 otherwise (cancelled, or a file that could not be read: no message).
int16_t fkt_FileOpenParameterFileForDialog();

/// Reads a parameter file for the instrument settings dialog: strParamFile becomes the path; the
/// basic settings into ProgramCommon (each missing key with its default; a missing menu password
/// takes the default of the settings, [SERVICE] MenuMasterPasswordDefault and MenuUserPasswordDefault,
/// or stays empty), the hardware numbers of TORM and the program names into ParameterFileState.
/// 1 when read. Before anything is used: a file with none of the sections of a parameter file
/// (COMMON, ETHERNET, PROFIBUS, PROGRAM0 to PROGRAM7; an empty, foreign or damaged file) is refused
/// with a message naming it (-1); a backup ([COMMON] SOURCE 0) without the checksum section that
/// closes every backup is cut short, and one whose checksum does not fit was changed: the user is
/// told and asked whether to open it all the same (No: -1). The whole file is then read and checked
/// before anything is used: NUL characters, a whole-number key that is no whole number or lies
/// outside what the dialog shows (PASP and ZUGR 0 to 1, LCDK 0 to 9, ACTIVE_PRGN 0 to 7, PBAD 0 to
/// 127, PBUE 0 to 255, the TORM fields), a file with neither basic settings nor programs, and a
/// device-settings file without its last common key ACTIVE_PRGN refuse it with a message that
/// names the file, the key and the value (-1); nothing of it is used then.
int16_t fkt_FileReadParameterFileForDialog(const QString& path);

/// Empty for a parameter file whose sections and numbers can be read; otherwise the message that
/// names the file and what is wrong: none of the sections of a parameter file, NUL characters, a
/// whole-number key of the basic settings or of TORM that is no whole number or outside its range,
/// a program key that fails the table of program keys (the checks of
/// fkt_FileReadParameterFileForDialog; a file without ACTIVE_PRGN allowed, and a program section that
/// lacks its last window keys too: whether a file is whole is the restore's own check). Reads nothing
/// into the settings.
QString ParameterFileDamage(const QString& path);
/// Whether a command other than File > Open (the parameter print-out) may use the file, checked as
/// File > Open checks it: what is no regular file, a file that is no parameter file or is damaged is
/// named in a box with the caption (false); a backup cut short of its checksum section or whose
/// checksum does not fit is taken only when the user says so, as Open asks; a device-settings file
/// cut before its last common key is refused.
bool ParameterFileUsable(const QString& path, const QString& caption);

}  // namespace tormelle
