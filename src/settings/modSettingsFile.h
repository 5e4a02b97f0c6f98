#pragma once
// The settings file Tormelle4720.ini in the settings folder: read once at start-up into AppSettings,
// written back key by key by the general settings dialog and at shutdown. Only the keys that the
// program edits are written; hidden keys (time-outs, [COMMAND], [MEMORY], [TEST], [SERVICE], …) keep
// what the file holds.
// A value that cannot be read (not a number, outside its type or its own range) gives that key its
// default; one box names the file and every such key with its value, the other keys are read as
// usual, and the next save leaves the file's text of such a key as it is unless the program changed
// the value. A file that is no settings file (empty, not text, a line of no ini form, none of its
// sections) is not read at all: every key takes its default, and the next save writes the file anew.
// A file cut in the middle of a line is read up to that line. Whatever of a file could not be read,
// the box says so, and a copy of the file is kept beside it (Tormelle4720.ini.damaged-<date>), which
// the box names, before any save writes over it. A key that is simply missing takes its default.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace tormelle {

/// The settings file's path: settings folder & file name.
QString SettingsFilePath();

/// Reads the settings file into AppSettings: 1 when the file exists, 0 when not (every field then
/// holds its default), -1 when an unexpected error stopped the reading.
int16_t fkt_FileLoadSettingsIni();
/// Writes the edited keys back: 1 when the file was written, -1 when an error stopped it (the old
/// file then stays as it was).
int16_t fkt_FileSaveTormIni();
/// The keys the last load could not read, as "[SECTION] Key=text".
const QStringList& SettingsUnreadKeys();
/// The default of a folder setting by its section (PARAM, DATA, GRAPHIC, MEASDATA, STATISTICS below
/// the data root, PLUGINS below the plug-in root); empty for any other section.
QString SettingsDefaultFolder(const QString& section);

/// The kind of a plug-in by its path: 0 path shorter than 3 characters, 3 library with the extended
/// export entry, 2 library with the export entry, 1 anything else. Start-up installs the data
/// actions' classifier (fkt_FileGetPluginType); without one every path of 3 characters or more
/// counts as a program (1).
using PluginTypeProvider = std::function<uint8_t(const QString& path)>;
void setPluginTypeProvider(PluginTypeProvider provider);
uint8_t SettingsPluginType(const QString& path);
/// Why an action's plug-in file is refused before it is loaded (a library cut short or built for
/// another system), in the user's language; empty when it is not. Start-up installs the data
/// actions' check (PluginFileProblem); the load names each such action in its box.
using PluginProblemProvider = std::function<QString(const QString& path)>;
void setPluginProblemProvider(PluginProblemProvider provider);
/// What the last load found of the file as a whole (empty when it was a sound settings file).
const QString& SettingsLoadProblem();

}  // namespace tormelle
