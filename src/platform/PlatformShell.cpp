/*
 * Carries out the desktop tasks with Win32 calls on Windows and with files and helper programs
 * elsewhere. A version block comes from the version resource there, and here from an ELF file's
 * sections: ElfFileVersion finds the note sections and VersionInNotes walks the notes in each. A
 * start link is a COM shell link, or a text that DesktopEntryText assembles from arguments quoted
 * by DesktopExecArgument and that is then written as a whole. Failures come back as false or an
 * empty text.
 */
#include "platform/PlatformShell.h"

#include "platform/FileVersionNote.h"
#include "platform/PlatformFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cstring>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#endif

namespace tormelle {

namespace {

// Finds the characters below 0x20 and DEL. A line feed would end the Exec line of a desktop entry
// and begin a key of its own, so DesktopEntryText refuses such a text rather than escaping it.
bool HasControlCharacter(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    return false;
}

// Tells whether an argument can stand in an Exec line without quotes. The bound 0x80 keeps out
// letters such as é, which isLetterOrNumber() accepts. An empty argument is not plain: unquoted it
// would vanish from the line, so it has to come out as a pair of quotes.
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
    // The highest byte is taken first, as the last one stored: the bytes 10 01 00 00 (hex) give
    // 0x110, the text "272".
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<uint8_t>(data.at(i));
    return QString::number(value);
}

bool PlatformReadMachineRegistryValue(const QString& keyPath, const QString& valueName, QString* value)
{
    // Cleared before anything can fail, so every way out that sets no text leaves it empty, a
    // value of another type included.
    value->clear();
#ifdef Q_OS_WIN
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, reinterpret_cast<LPCWSTR>(keyPath.utf16()), 0, KEY_READ, &key)
        != ERROR_SUCCESS)
        return false;
    wchar_t buffer[1024];
    DWORD type = 0;
    // The size is in bytes, going in and coming out. A value longer than the 2048 bytes of the
    // buffer makes the query fail, and the result is false.
    DWORD size = sizeof(buffer);
    const LONG read = RegQueryValueExW(key, reinterpret_cast<LPCWSTR>(valueName.utf16()), nullptr, &type,
                                       reinterpret_cast<LPBYTE>(buffer), &size);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS)
        return false;
    if (type == REG_SZ) {
        // Half the byte count is the number of characters. The stored text may or may not include
        // its closing NUL, so one is cut off only when it is there.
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

#ifndef Q_OS_WIN
namespace {

/// The integers of an ELF file in its own byte order, read only within the bytes given.
struct ElfBytes {
    // Set from the file's header before the first number is read. The readers below check no
    // bounds: the caller makes sure that 2, 4 or 8 bytes lie at p.
    bool big = false;
    uint32_t u16(const unsigned char* p) const { return big ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]); }
    uint32_t u32(const unsigned char* p) const
    {
        // Each byte is widened before it is shifted; as an int, a byte of 0x80 or more shifted by
        // 24 would run into the sign bit.
        return big ? (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3])
                   : (uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]);
    }
    uint64_t u64(const unsigned char* p) const
    {
        return big ? (uint64_t(u32(p)) << 32 | u32(p + 4)) : (uint64_t(u32(p + 4)) << 32 | u32(p));
    }
};

constexpr uint32_t kElfNoteSection = 7;             ///< SHT_NOTE
constexpr uint64_t kMostSections = 4096;            ///< more are not a library of ours
constexpr uint64_t kLargestNoteSection = 1 << 16;   ///< a note section of ours is a few dozen bytes

// Rounds up to a multiple of 4, the padding of names and descriptions in a note: 5 becomes 8, and
// 8 stays 8.
uint64_t Aligned4(uint64_t n) { return (n + 3) & ~uint64_t(3); }

/// The version note among the notes of one section; false when none of them is one.
bool VersionInNotes(const ElfBytes& e, const std::vector<unsigned char>& notes, FileVersionBlock* block)
{
    const uint64_t size = notes.size();
    uint64_t at = 0;
    // A note begins with three 32-bit numbers: name size, description size and type. Fewer than 12
    // bytes left cannot hold another note.
    while (at + 12 <= size) {
        const unsigned char* head = notes.data() + at;
        const uint64_t nameSize = e.u32(head);
        const uint64_t descriptionSize = e.u32(head + 4);
        const uint32_t type = e.u32(head + 8);
        const uint64_t name = at + 12;
        const uint64_t description = name + Aligned4(nameSize);
        const uint64_t next = description + Aligned4(descriptionSize);
        // Checked before the name or description is touched. The sizes are 32-bit numbers held in
        // 64 bits, so the sums above cannot wrap round and slip past this test.
        if (next > size)
            return false;
        // Other tools put notes of their own into a file, so type, owner length and owner name
        // must all match. A description longer than needed is accepted.
        if (type == kFileVersionNoteType && nameSize == sizeof(kFileVersionNoteOwner)
            && std::memcmp(notes.data() + name, kFileVersionNoteOwner, sizeof(kFileVersionNoteOwner)) == 0
            && descriptionSize >= kFileVersionNoteDescriptionSize) {
            // The description holds the file type in 4 bytes, then four 16-bit numbers at offsets
            // 4, 6, 8 and 10.
            const unsigned char* d = notes.data() + description;
            block->fileType = e.u32(d);
            block->major = static_cast<uint16_t>(e.u16(d + 4));
            block->minor = static_cast<uint16_t>(e.u16(d + 6));
            block->build = static_cast<uint16_t>(e.u16(d + 8));
            block->revision = static_cast<uint16_t>(e.u16(d + 10));
            return true;
        }
        at = next;
    }
    return false;
}

/// The version note of an ELF file, read from its note sections without loading the file. Every
/// offset and size the file gives is checked against the file before it is used.
bool ElfFileVersion(const QString& path, FileVersionBlock* block)
{
    ReadOnlyFile file;
    if (!file.open(path))
        return false;
    const uint64_t length = static_cast<uint64_t>(std::max<long long>(file.size(), 0));
    unsigned char header[64] = {};
    // 52 bytes is the header of a 32-bit ELF file and 64 that of a 64-bit one. The shorter is
    // enough to begin with; the longer is demanded below once the file's class is known.
    if (length < 52 || !file.readAt(0, reinterpret_cast<char*>(header), static_cast<long long>(std::min<uint64_t>(64, length))))
        return false;
    // The literal is split because "\x7fELF" would take the E as a further hex digit. Byte 4 gives
    // the class (1 for 32-bit, 2 for 64-bit), byte 5 the byte order (1 little, 2 big).
    if (std::memcmp(header, "\x7f" "ELF", 4) != 0 || (header[4] != 1 && header[4] != 2) || (header[5] != 1 && header[5] != 2))
        return false;
    const bool wide = header[4] == 2;
    ElfBytes e;
    e.big = header[5] == 2;
    if (wide && length < 64)
        return false;
    // Position, entry size and entry count of the section table lie at different offsets in the
    // two classes.
    const uint64_t tableOffset = wide ? e.u64(header + 0x28) : e.u32(header + 0x20);
    const uint64_t entrySize = e.u16(header + (wide ? 0x3A : 0x2E));
    const uint64_t entries = e.u16(header + (wide ? 0x3C : 0x30));
    // The offset is compared with the length first, so the subtraction cannot wrap. With at most
    // 4096 entries of at most 256 bytes the product cannot overflow, and the table takes no more
    // than 1 MiB.
    if (entries == 0 || entries > kMostSections || entrySize < (wide ? 64u : 40u) || entrySize > 256
        || tableOffset > length || entrySize * entries > length - tableOffset)
        return false;
    std::vector<unsigned char> table(static_cast<size_t>(entrySize * entries));
    if (!file.readAt(static_cast<long long>(tableOffset), reinterpret_cast<char*>(table.data()), static_cast<long long>(table.size())))
        return false;
    for (uint64_t i = 0; i < entries; ++i) {
        const unsigned char* entry = table.data() + i * entrySize;
        if (e.u32(entry + 4) != kElfNoteSection)
            continue;
        const uint64_t offset = wide ? e.u64(entry + 0x18) : e.u32(entry + 0x10);
        const uint64_t size = wide ? e.u64(entry + 0x20) : e.u32(entry + 0x14);
        // An unfit section is passed over rather than ending the search, as a later one may still
        // hold the version note. The order of the tests again keeps length - offset from wrapping.
        if (size < 12 || size > kLargestNoteSection || offset > length || size > length - offset)
            continue;
        std::vector<unsigned char> notes(static_cast<size_t>(size));
        if (file.readAt(static_cast<long long>(offset), reinterpret_cast<char*>(notes.data()), static_cast<long long>(size))
            && VersionInNotes(e, notes, block))
            return true;
    }
    return false;
}

}  // namespace
#endif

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
    // VerQueryValueW sets this to a place inside data, so data has to live until the fields are
    // copied.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<LPVOID*>(&fixed), &length) || !fixed)
        return false;
    block->fileType = fixed->dwFileType;
    // Each 32-bit half packs two numbers: 0x00020005 in dwFileVersionMS is major 2, minor 5.
    block->major = HIWORD(fixed->dwFileVersionMS);
    block->minor = LOWORD(fixed->dwFileVersionMS);
    block->build = HIWORD(fixed->dwFileVersionLS);
    block->revision = LOWORD(fixed->dwFileVersionLS);
    return true;
#else
    // Filled aside, so that a failed look leaves the caller's block as it was.
    FileVersionBlock found;
    if (!ElfFileVersion(path, &found))
        return false;
    *block = found;
    return true;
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
    // Two layers are applied in turn: a$b becomes a\$b, then "a\$b" with its quotes, and finally
    // "a\\$b". A backslash in the argument ends up as four.
    QString quoted;
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
        // In an Exec line a single percent sign starts a field code such as %f, which the desktop
        // would replace; 50% is therefore written "50%%".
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
    // The target is quoted like an argument, so a program path with spaces stays one word.
    QStringList exec{DesktopExecArgument(target)};
    for (const QString& argument : arguments) {
        if (HasControlCharacter(argument))
            return QString();
        exec << DesktopExecArgument(argument);
    }
    QString escapedName = name;
    // Name is a plain string and no command, so it needs only the string form's doubled backslash,
    // without quotes.
    escapedName.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=") + escapedName + QStringLiteral("\nExec=")
        + exec.join(QLatin1Char(' ')) + QStringLiteral("\nTerminal=false\n");
}

bool PlatformCreateShellLink(const QString& folder, const QString& name, const QString& target,
                             const QStringList& arguments)
{
    // mkpath creates missing parent folders and also succeeds when the folder is already there.
    if (folder.isEmpty() || name.isEmpty() || !QDir().mkpath(folder))
        return false;
#ifdef Q_OS_WIN
    const QString linkPath = QDir::toNativeSeparators(QDir(folder).filePath(name + QStringLiteral(".lnk")));
    // This fails when the thread already uses COM in another mode; the link is tried all the same.
    // Only a successful call is paired with CoUninitialize below.
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    bool written = false;
    IShellLinkW* link = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link)))) {
        QStringList quoted;
        for (const QString& argument : arguments)
            quoted << (argument.contains(QLatin1Char(' ')) ? QLatin1Char('"') + argument + QLatin1Char('"') : argument);
        const QString nativeTarget = QDir::toNativeSeparators(target);
        // The pointer from utf16() is valid only as long as its string, hence the named variables
        // for the converted paths.
        link->SetPath(reinterpret_cast<LPCWSTR>(nativeTarget.utf16()));
        link->SetArguments(reinterpret_cast<LPCWSTR>(quoted.join(QLatin1Char(' ')).utf16()));
        const QString workDir = QDir::toNativeSeparators(QFileInfo(target).absolutePath());
        link->SetWorkingDirectory(reinterpret_cast<LPCWSTR>(workDir.utf16()));
        IPersistFile* file = nullptr;
        // The link object holds its settings in memory; its IPersistFile side is what writes them
        // to the .lnk file.
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            written = SUCCEEDED(file->Save(reinterpret_cast<LPCWSTR>(linkPath.utf16()), TRUE));
            file->Release();
        }
        // Released before CoUninitialize, as no COM object may be used after that.
        link->Release();
    }
    if (SUCCEEDED(init))
        CoUninitialize();
    return written;
#else
    const QString text = DesktopEntryText(name, target, arguments);
    // An empty text means a control character in the name, the target or an argument; no file is
    // written then.
    if (text.isEmpty())
        return false;
    return PlatformWriteWholeFile(QDir(folder).filePath(name + QStringLiteral(".desktop")), text.toUtf8());
#endif
}

}  // namespace tormelle
