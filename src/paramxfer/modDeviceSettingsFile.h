#pragma once
// The device-settings file: the basic settings of ProgramCommon saved as sections COMMON and PROFIBUS
// of an ini-form parameter file (the backup file's names and forms), into a new file, in place of a
// file, or supplementing a file (a backup or an earlier save); and a parameter file opened for the
// instrument settings dialog, which reads its basic settings, the names of its programs and the
// hardware numbers of the instrument it came from.

#include <QString>
#include <cstdint>

namespace tormelle {

/// Texts of the device-settings file.
inline constexpr int kTextSaveSettingsTitle = 7543;   ///< "Saving Parameter Settings"
inline constexpr int kTextSettingsSaved = 7544;       ///< "The general parameter settings saved!"
inline constexpr int kTextSettingsSavedTitle = 7545;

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
/// 1 when read; -1 after a value that cannot be read (silent).
int16_t fkt_FileReadParameterFileForDialog(const QString& path);

}  // namespace tormelle
