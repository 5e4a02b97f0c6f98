/*
 * Gives the rest of the program plain functions for whole text files and for single sections and
 * keys of ini-form files, with results as numbers or text. Section and key work goes on to the
 * shared IniEngine or to the fkt_System profile functions. Deleting or rewriting a whole file
 * bypasses the engine, so those paths drop its parsed copy of the file afterwards. Apart from the
 * existence test, the functions run their body inside TrapErrors, whose second argument is the
 * neutral result, 0 or an empty text.
 */
#include "settings/modIniFile.h"

#include "platform/PlatformFiles.h"
#include "settings/modIniEngine.h"
#include "settings/modProfile.h"
#include "toolbox/modFile.h"
#include "toolbox/modCodec.h"
#include "toolbox/modErrorTrap.h"

#include <QFile>
#include <QFileInfo>

namespace tormelle {

int16_t fkt_FileExists(const QString& path)
{
    if (path.isEmpty())
        return 0;
    const QFileInfo info(path);
    return info.exists() && !info.isDir() ? -1 : 0;
}

int16_t fkt_FileDeleteFile(const QString& path)
{
    return TrapErrors<int16_t>("fkt_FileDeleteFile", 0, [&]() -> int16_t {
        if (!fkt_FileExists(path))
            return 0;
        const bool removed = QFile::remove(path);
        // Runs after a failed removal too, which costs no more than a new parse at the next
        // lookup.
        IniEngine::instance().invalidate(path);
        return removed ? -1 : 0;
    });
}

int16_t fkt_FileDeleteSectionEntry(const QString& section, const QString& path, int16_t /*ownEngineAllowed*/)
{
    return TrapErrors<int16_t>("fkt_FileDeleteSectionEntry", 0, [&]() -> int16_t {
        // A missing file counts as success, since the section is gone either way; the engine is
        // not asked.
        if (!fkt_FileExists(path))
            return -1;
        return IniEngine::instance().removeSection(path, section) ? -1 : 0;
    });
}

QString fkt_FileReadTextFile32(const QString& path)
{
    return TrapErrors<QString>("fkt_FileReadTextFile32", QString(), [&]() -> QString {
        // Only a regular file is read: a pipe in its place never blocks, and is named with what it is.
        QByteArray bytes;
        std::error_code error;
        const FileOpenProblem problem = PlatformReadRegularFile(path, &bytes, &error);
        // A missing file quietly reads as empty text, while any other open problem raises an error
        // that names the path and the cause.
        if (problem == FileOpenProblem::Missing)
            return QString();
        if (problem != FileOpenProblem::None)
            RaiseRuntimeError(kErrPathFileAccess, RuntimeErrorDescription(kErrPathFileAccess) + QStringLiteral(": ") + path
                                                      + QLatin1Char(' ') + fkt_FileOpenProblemText(problem, error));
        const QString text = FromAnsi(bytes);
        return text;
    });
}

int32_t fkt_FileWriteTextFile32(const QString& text, const QString& path)
{
    return TrapErrors<int32_t>("fkt_FileWriteTextFile32", 0, [&]() -> int32_t {
        const QByteArray bytes = ToAnsi(text);
        if (!PlatformWriteWholeFile(path, bytes))
            RaiseFileWriteError(path);
        IniEngine::instance().invalidate(path);
        // Counts the characters of the text, not bytes on disk, so writing an empty text gives 0
        // just as a failure does.
        return static_cast<int32_t>(text.size());
    });
}

int32_t fkt_FileGetPrivateProfileString32(const QString& section, const QString& key, const QString& defaultValue,
                                          QString& returned, int32_t /*size*/, const QString& path)
{
    // Cleared ahead of the trapped part, so an error there leaves no value from an earlier call.
    returned.clear();
    return TrapErrors<int32_t>("fkt_FileGetPrivateProfileString32", 0, [&]() -> int32_t {
        return fkt_SystemGetPrivateProfileString(section, key, defaultValue, returned, -1, path);
    });
}

int16_t fkt_FileDeleteSection32(const QString& section, const QString& path)
{
    return TrapErrors<int16_t>("fkt_FileDeleteSection32", 0, [&]() -> int16_t {
        return IniEngine::instance().removeSection(path, section) ? -1 : 0;
    });
}

int32_t fkt_FileWritePrivateProfileString32(const QString& section, const QString& key, const QString& value,
                                            const QString& path)
{
    return TrapErrors<int32_t>("fkt_FileWritePrivateProfileString32", 0, [&]() -> int32_t {
        const int32_t written = fkt_SystemWritePrivateProfileString(section, key, value, path);
        return written >= 1 ? static_cast<int32_t>(value.size()) : 0;
    });
}

QString fkt_FileGetSectionsFromBuffer(const QString& text)
{
    return TrapErrors<QString>("fkt_FileGetSectionsFromBuffer", QString(), [&]() -> QString {
        QString names;
        if (text.size() < 3)
            return names;
        qsizetype from = 0;
        for (;;) {
            const qsizetype open = text.indexOf(QLatin1Char('['), from);
            if (open < 0)
                break;
            // Searching from open + 2 means a name has at least one character: in "[A]" the
            // bracket is found at 2 and mid(1, 1) gives "A".
            const qsizetype close = text.indexOf(QLatin1Char(']'), open + 2);
            if (close < 0)
                break;
            const QString name = text.mid(open + 1, close - open - 1);
            if (name != QLatin1String("SECURITY")) {
                names += name;
                names += QChar(0);
            }
            // Going on behind the bracket keeps repeated names: "[A][SECURITY][A]" gives A, NUL,
            // A, NUL.
            from = close + 1;
        }
        return names;
    });
}

}  // namespace tormelle
