/*
 * Answers questions about a plug-in file and runs its setup function. Type, version and the
 * presence of a setup entry are read from the file, while only fkt_FileCallPluginSetup loads the
 * library. The check and the call use the same entry name and the same path conversion, which must
 * stay in step.
 */
#include "reports/modPluginHost.h"

#include "measmode/modDataActions.h"
#include "platform/PlatformLibrary.h"
#include "platform/PlatformShell.h"
#include "platform/PluginInterface.h"
#include "toolbox/modErrorTrap.h"
#include "toolbox/modFile.h"
#include "toolbox/modServices.h"
#include "toolbox/modText.h"

#include <algorithm>

namespace tormelle {

namespace {

/// The setup entry of the library at that path, or nullptr. The library stays loaded.
TormelleSetupFn SetupEntry(const QString& path)
{
    // Paths of up to two characters, such as an empty one or "C:", name no file and are turned
    // away before any load.
    if (path.size() <= 2)
        return nullptr;
    // Never unloaded: a plug-in's setup may leave windows or threads of its own behind.
    void* library = PlatformLoadLibrary(PluginFileName(path).constData());
    return reinterpret_cast<TormelleSetupFn>(PlatformLibrarySymbol(library, kPluginEntrySetup));
}

}  // namespace

// Code 6 and other unlisted codes give an empty text, while 0 gives a word of its own.
QString PluginFileTypeText(uint32_t fileType)
{
    switch (fileType) {
    case 0: return QStringLiteral("Unbekannt");
    case 1: return QStringLiteral("Anwendung");
    case 2: return QStringLiteral("Dynamic Link Library (DLL)");
    case 3: return QStringLiteral("Geräte Trieber");
    case 4: return QStringLiteral("Schriftart");
    case 5: return QStringLiteral("Virtueller Geräte Treiber");
    case 7: return QStringLiteral("Static Library");
    default: return QString();
    }
}

PluginFileInfo fkt_FileGetFileTypeText(const QString& path)
{
    PluginFileInfo info;
    info.strPath = path;
    info.strFileName = fkt_FileStripPath(path);
    FileVersionBlock block;
    if (PlatformFileVersion(path, &block)) {
        info.strFileType = PluginFileTypeText(block.fileType);
        info.strVersion = QStringLiteral("%1.%2.%3.%4").arg(block.major).arg(block.minor).arg(block.build).arg(block.revision);
    } else {
        info.strFileType = PluginFileTypeText(0);
        // A file without version data gets the same text as one whose version really is all zeros.
        info.strVersion = QStringLiteral("0.0.0.0");
    }
    return info;
}

int16_t fkt_FileHasPluginSetup(const QString& path)
{
    return TrapErrors<int16_t>("fkt_FileHasPluginSetup", 0, [&]() -> int16_t {
        if (path.size() <= 2)
            return 0;
        // Read from the file's export table: the library is not loaded to learn it.
        const BinaryFileInfo file = PlatformInspectBinaryFile(PluginFileName(path).constData());
        // All three must hold: the file is whole, it is a library, and its exports contain exactly
        // this name, case included.
        const bool setup = file.state == BinaryFileState::Whole && file.library
            && std::find(file.exports.begin(), file.exports.end(), std::string(kPluginEntrySetup)) != file.exports.end();
        return setup ? -1 : 0;
    });
}

// True means that a problem was found and the user has already been told; without one no box
// appears.
bool fkt_FileShowPluginProblem(const QString& path)
{
    const QString problem = PluginFileProblem(path);
    if (problem.isEmpty())
        return false;
    sub_SystemMsgBox(problem, vbOKOnly | vbExclamation, fkt_SystemGetText(kTextPluginTitle), 0);
    return true;
}

int16_t fkt_FileCallPluginSetup(const QString& path)
{
    return TrapErrors<int16_t>("fkt_FileCallPluginSetup", 0, [&]() -> int16_t {
        const TormelleSetupFn entry = SetupEntry(path);
        if (!entry)
            return 0;
        entry(nullptr, 0, 0, 0);
        // Reports that the entry was found and has returned, not that the setup achieved anything.
        return -1;
    });
}

}  // namespace tormelle
