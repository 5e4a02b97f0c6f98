#include "platform/PlatformShell.h"

#include "platform/PlatformFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#endif

namespace tormelle {

namespace {

bool HasControlCharacter(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    return false;
}

bool PlainArgument(const QString& argument)
{
    if (argument.isEmpty())
        return false;
    for (const QChar c : argument)
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && !QStringLiteral("+-./_:=,").contains(c))
            return false;
    return true;
}

}  // namespace

QString RegistryDwordText(const QByteArray& data)
{
    if (data.size() != 4)
        return QString();
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<uint8_t>(data.at(i));
    return QString::number(value);
}

bool PlatformReadMachineRegistryValue(const QString& keyPath, const QString& valueName, QString* value)
{
    value->clear();
#ifdef Q_OS_WIN
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, reinterpret_cast<LPCWSTR>(keyPath.utf16()), 0, KEY_READ, &key)
        != ERROR_SUCCESS)
        return false;
    wchar_t buffer[1024];
    DWORD type = 0;
    DWORD size = sizeof(buffer);
    const LONG read = RegQueryValueExW(key, reinterpret_cast<LPCWSTR>(valueName.utf16()), nullptr, &type,
                                       reinterpret_cast<LPBYTE>(buffer), &size);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS)
        return false;
    if (type == REG_SZ) {
        QString text = QString::fromWCharArray(buffer, static_cast<int>(size / sizeof(wchar_t)));
        if (text.endsWith(QChar(0)))
            text.chop(1);
        *value = text;
    } else if (type == REG_DWORD) {
        *value = RegistryDwordText(QByteArray(reinterpret_cast<const char*>(buffer), static_cast<int>(size)));
    }
    return true;
#else
    Q_UNUSED(keyPath);
    Q_UNUSED(valueName);
    return false;
#endif
}

bool PlatformFileVersion(const QString& path, FileVersionBlock* block)
{
#ifdef Q_OS_WIN
    const QString nativePath = QDir::toNativeSeparators(path);
    const auto* file = reinterpret_cast<LPCWSTR>(nativePath.utf16());
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(file, &handle);
    if (size == 0)
        return false;
    QByteArray data(static_cast<qsizetype>(size), '\0');
    if (!GetFileVersionInfoW(file, 0, size, data.data()))
        return false;
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<LPVOID*>(&fixed), &length) || !fixed)
        return false;
    block->fileType = fixed->dwFileType;
    block->major = HIWORD(fixed->dwFileVersionMS);
    block->minor = LOWORD(fixed->dwFileVersionMS);
    block->build = HIWORD(fixed->dwFileVersionLS);
    block->revision = LOWORD(fixed->dwFileVersionLS);
    return true;
#else
    Q_UNUSED(path);
    Q_UNUSED(block);
    return false;
#endif
}

void PlatformTextEditorCommand(const QString& path, QString* program, QStringList* arguments)
{
#ifdef Q_OS_WIN
    *program = QStringLiteral("notepad");
    *arguments = {QDir::toNativeSeparators(path)};
#else
    *program = QStringLiteral("xdg-open");
    *arguments = {path};
#endif
}

bool PlatformStartProgram(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}

QString PlatformAutostartParentFolder()
{
#ifdef Q_OS_WIN
    return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
#else
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
#endif
}

QString DesktopExecArgument(const QString& argument)
{
    if (PlainArgument(argument))
        return argument;
    QString quoted;
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
        if (c == QLatin1Char('%'))
            quoted += c;
    }
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
    // The entry's string form: a backslash is written as two.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return quoted;
}

QString DesktopEntryText(const QString& name, const QString& target, const QStringList& arguments)
{
    if (HasControlCharacter(name) || HasControlCharacter(target))
        return QString();
    QStringList exec{DesktopExecArgument(target)};
    for (const QString& argument : arguments) {
        if (HasControlCharacter(argument))
            return QString();
        exec << DesktopExecArgument(argument);
    }
    QString escapedName = name;
    escapedName.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=") + escapedName + QStringLiteral("\nExec=")
        + exec.join(QLatin1Char(' ')) + QStringLiteral("\nTerminal=false\n");
}

bool PlatformCreateShellLink(const QString& folder, const QString& name, const QString& target,
                             const QStringList& arguments)
{
    if (folder.isEmpty() || name.isEmpty() || !QDir().mkpath(folder))
        return false;
#ifdef Q_OS_WIN
    const QString linkPath = QDir::toNativeSeparators(QDir(folder).filePath(name + QStringLiteral(".lnk")));
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    bool written = false;
    IShellLinkW* link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link)))) {
        QStringList quoted;
        for (const QString& argument : arguments)
            quoted << (argument.contains(QLatin1Char(' ')) ? QLatin1Char('"') + argument + QLatin1Char('"') : argument);
        const QString nativeTarget = QDir::toNativeSeparators(target);
        link->SetPath(reinterpret_cast<LPCWSTR>(nativeTarget.utf16()));
        link->SetArguments(reinterpret_cast<LPCWSTR>(quoted.join(QLatin1Char(' ')).utf16()));
        const QString workDir = QDir::toNativeSeparators(QFileInfo(target).absolutePath());
        link->SetWorkingDirectory(reinterpret_cast<LPCWSTR>(workDir.utf16()));
        IPersistFile* file = nullptr;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            written = SUCCEEDED(file->Save(reinterpret_cast<LPCWSTR>(linkPath.utf16()), TRUE));
            file->Release();
        }
        link->Release();
    }
    if (SUCCEEDED(init))
        CoUninitialize();
    return written;
#else
    const QString text = DesktopEntryText(name, target, arguments);
    if (text.isEmpty())
        return false;
    return PlatformWriteWholeFile(QDir(folder).filePath(name + QStringLiteral(".desktop")), text.toUtf8());
#endif
}

}  // namespace tormelle
