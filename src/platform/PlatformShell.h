#pragma once
// What the desktop shell of one operating system gives: a value of the machine's registry, the
// version block of a program or library file, and the link that starts a program when the user
// logs on (a shortcut in the Startup folder on Windows, an XDG autostart entry elsewhere). The
// Windows branches live in the .cpp file of this folder only.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace tormelle {

/// Reads a value below HKEY_LOCAL_MACHINE, with read access only. A text value comes without its
/// closing NUL; a 32-bit value as its decimal text (little-endian); a value of any other kind leaves
/// *value unchanged. False (and *value empty) when the key cannot be opened or the value not read;
/// always false where there is no registry.
bool PlatformReadMachineRegistryValue(const QString& keyPath, const QString& valueName, QString* value);
/// The decimal text of a 32-bit registry value as stored (4 bytes, little-endian); empty for other sizes.
QString RegistryDwordText(const QByteArray& data);

/// The fixed part of a file's version block.
struct FileVersionBlock {
    uint32_t fileType = 0;  ///< 1 application, 2 library, 3 driver, 4 font, 5 virtual driver, 7 static library
    uint16_t major = 0;
    uint16_t minor = 0;
    uint16_t build = 0;
    uint16_t revision = 0;
};
/// True and the block when the file carries a version block: the version resource of a Windows file,
/// or elsewhere the version note that the program's own libraries carry (FileVersionNote.h). The file
/// is only read, never loaded.
bool PlatformFileVersion(const QString& path, FileVersionBlock* block);

/// The program that opens a text file in the desktop's editor and its arguments: "notepad" with the
/// path in the system's separators on Windows, "xdg-open" elsewhere. The path is one argument of its
/// own, never part of a command line.
void PlatformTextEditorCommand(const QString& path, QString* program, QStringList* arguments);
/// Starts a program with its arguments on its own, detached from this one: an argument list, never a
/// command line through a shell. True when it started. The windows' program starters start this way
/// unless a test puts its own in their place.
bool PlatformStartProgram(const QString& program, const QStringList& arguments);

/// The folder in which the link folder lies: the user's start-menu programs folder on Windows, the
/// user's configuration folder elsewhere (its "autostart" folder starts entries at logon).
QString PlatformAutostartParentFolder();
/// Writes a link named `name` in `folder` that starts `target` with the arguments: on Windows the
/// shortcut "<name>.lnk", elsewhere the desktop entry "<name>.desktop". True when written.
bool PlatformCreateShellLink(const QString& folder, const QString& name, const QString& target,
                             const QStringList& arguments);
/// The text of a desktop entry that starts the target with the arguments (UTF-8, line feeds, as the
/// desktop reads it). Every argument is quoted by the desktop-entry rules, so no character of a path
/// can change what runs; empty when a text holds a control character.
QString DesktopEntryText(const QString& name, const QString& target, const QStringList& arguments);
/// One argument of a desktop entry's Exec line: in double quotes, with '"', '`', '$' and '\' escaped
/// by a backslash and '%' doubled, then every backslash doubled for the entry's string form. The
/// plain text for arguments of letters, digits and "+-./_:=,".
QString DesktopExecArgument(const QString& argument);

}  // namespace tormelle
