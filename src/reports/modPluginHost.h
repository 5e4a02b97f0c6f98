#pragma once
// The plug-in host's look at a plug-in file for the dialogs: its version text, and its optional
// setup entry, which is looked up and called in the library itself. A library loaded for the setup
// stays loaded for the rest of the process.

#include <QString>
#include <cstdint>

namespace tormelle {

/// What the dialogs show of a plug-in file.
struct PluginFileInfo {
    QString strFileName;  ///< text after the path's last separator; the whole path without one
    QString strFileType;  ///< kind from the version block ("Unbekannt" without one)
    QString strVersion;   ///< "major.minor.build.revision", "0.0.0.0" without a version block
    QString strPath;      ///< the path as given
};

/// The file's version block in words and numbers. The kind texts are the same in every language.
PluginFileInfo fkt_FileGetFileTypeText(const QString& path);
/// The kind text of a version block's file type (0 "Unbekannt", 1 "Anwendung", 2 "Dynamic Link
/// Library (DLL)", 3 "Geräte Trieber", 4 "Schriftart", 5 "Virtueller Geräte Treiber", 7 "Static
/// Library", any other an empty text).
QString PluginFileTypeText(uint32_t fileType);

/// -1 when the file is a whole library of this system whose export table names the setup entry,
/// else 0 (also for a path of 2 characters or fewer). The file is read, not loaded.
int16_t fkt_FileHasPluginSetup(const QString& path);
/// A plug-in file that is refused before it is loaded or started (PluginFileProblem: cut short, or
/// built for another system): a box that names it and says why (a notice where nobody attends),
/// and true. False, and nothing shown, for every other file.
bool fkt_FileShowPluginProblem(const QString& path);
/// Calls the setup entry with four zero arguments: -1 when it was called, 0 when the path has 2
/// characters or fewer, the library cannot be loaded or the entry is missing.
int16_t fkt_FileCallPluginSetup(const QString& path);

}  // namespace tormelle
