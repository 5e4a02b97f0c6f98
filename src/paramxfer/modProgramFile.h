#pragma once
// The program file: one measurement program of the program model saved as section PROGRAM<n> of an
// ini-form parameter file (the backup file's names and forms), into a new file, in place of a file,
// or supplementing a file (a backup or an earlier save) whose other sections stay as they are.

#include <QString>
#include <cstdint>
#include <functional>

namespace tormelle {

/// Texts of the program file.
inline constexpr int kTextFileExists = 7406;         ///< "This file already exist!"
inline constexpr int kTextSupplementOrReplace = 7407;
inline constexpr int kTextSupplementNote = 7408;     ///< three "%%" that become line breaks
inline constexpr int kTextFileExistsTitle = 7412;
inline constexpr int kTextButtonCancel = 7413;
inline constexpr int kTextButtonSupplement = 7414;
inline constexpr int kTextButtonReplace = 7415;
inline constexpr int kTextParameterName = 7537;      ///< "Parameter": the proposed file name
inline constexpr int kTextSaveProgramTitle = 7538;   ///< "Saving Program Parameter Settings of 'Program %%'"
inline constexpr int kTextProgramSaved = 7539;
inline constexpr int kTextProgramSavedTitle = 7542;

/// The save dialog of a program: proposes a name by the program's source, asks whether an existing
/// file is supplemented or replaced, writes the program and says so. 1 only when the writer ran to
/// its end; 0 when the user cancelled, the write failed or an error was trapped.
int16_t fkt_FileDialogSaveProgram();

/// Writes the program model as section PROGRAM<n> of `path`, supplementing the file: the section
/// and [COMMON] DATE are replaced, every other section and key stays byte for byte; a checksum
/// section the file carried is written anew as its last section. The whole change lands at once or
/// not at all. 1 when it ran to its end, else 0 (a trapped error is reported).
int16_t fkt_FileSaveProgramFromDialog(QString& path);

/// Runs `writer` on `path` as one change: replace empties the file first, otherwise the file is
/// supplemented; a checksum section the file carried is written anew as its last section. The whole
/// change lands at once or not at all. 1 when the writer ran to its end, else 0 (a trapped error is
/// reported under procName).
int16_t fkt_FileSaveIntoParameterFile(const QString& path, bool replace, const char* procName,
                                      const std::function<void()>& writer);

/// The file name a parameter save dialog proposes for a source: "Parameter.txt" for a new set, the
/// parameter file opened last for a file, "Parameter <serial number>.txt" while a station is addressed.
QString fkt_FileProposedParameterName(int16_t source);

/// The save dialog of a parameter file with `title`, proposing the name by the program model's source;
/// an existing file is asked about: supplement or replace (*replace). The chosen path (its folder
/// becomes the last parameter folder), or the empty text when the user cancelled.
QString fkt_FileChooseSaveParameterFile(const QString& title, bool* replace);

}  // namespace tormelle
