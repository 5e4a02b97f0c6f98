/*
 * Decides from a file's own bytes whether it is a whole library for this system and processor,
 * then loads it, looks up symbols in it and unloads it. Loading first reads the file into memory
 * and runs this system's header reader over it; the system's loader is called only when the result
 * is a whole library. The two header readers work on plain byte ranges, so both are built on every
 * system, and each checks a table's bounds before reading from it. Nothing is kept between calls:
 * the caller holds the handle and passes it to symbol lookup and, last, to unloading.
 */
#include "platform/PlatformLibrary.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tormelle {

namespace {

/// The whole of a regular file, read without waiting: a pipe that carries the name is never waited
/// for, a device never read (the look at a plug-in's file must not hang the program). False for
/// anything but a regular file of at most 4 GB, or when a read fails.
bool ReadRegularFile(const char* path, std::vector<unsigned char>* bytes)
{
    constexpr uint64_t kLargest = uint64_t{1} << 32;
#ifdef _WIN32
    HANDLE h = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER length;
    // The type is asked before the length, and the length bounds the resize below. An empty file
    // passes with no bytes, and the header readers then answer NotBinary from the size alone.
    bool ok = GetFileType(h) == FILE_TYPE_DISK && GetFileSizeEx(h, &length) && static_cast<uint64_t>(length.QuadPart) <= kLargest;
    if (ok) {
        bytes->resize(static_cast<size_t>(length.QuadPart));
        size_t done = 0;
        while (ok && done < bytes->size()) {
            DWORD got = 0;
            // ReadFile takes a 32-bit count, so a length of exactly 4 GiB would turn into 0.
            // Pieces of at most 1 GiB avoid that: a file of 2.5 GiB is read as 1, 1 and 0.5 GiB.
            const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes->size() - done, 1u << 30));
            // A read that succeeds with 0 bytes means the file became shorter after its length was
            // taken; that counts as a failure, since the rest of the buffer holds only zeros.
            ok = ReadFile(h, bytes->data() + done, want, &got, nullptr) && got > 0;
            done += got;
        }
    }
    CloseHandle(h);
    return ok;
#else
    // O_NONBLOCK makes the open of a pipe without a writer return at once, O_NOCTTY keeps a
    // terminal from becoming the controlling one, and O_CLOEXEC keeps the descriptor out of
    // programs started meanwhile.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st;
    // The open descriptor is examined, not the path, so the file that was checked is the file that
    // is read even when the name is given to another one in between.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= kLargest;
    if (ok) {
        bytes->resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (ok && done < bytes->size()) {
            const ssize_t got = ::read(fd, bytes->data() + done, bytes->size() - done);
            // A signal that interrupts the read before any byte arrived is no failure: ok stays
            // true and the same read is tried again.
            if (got < 0 && errno == EINTR)
                continue;
            ok = got > 0;
            if (ok)
                done += static_cast<size_t>(got);
        }
    }
    ::close(fd);
    return ok;
#endif
}

// Little-endian fields of a file; every caller checks the bounds first.
uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Built from single bytes, so p needs no alignment and the processor's byte order does not matter:
// 78 56 34 12 gives 0x5678 | 0x1234 << 16 = 0x12345678.
uint32_t U32(const unsigned char* p) { return static_cast<uint32_t>(U16(p)) | (static_cast<uint32_t>(U16(p + 2)) << 16); }
uint64_t U64(const unsigned char* p) { return static_cast<uint64_t>(U32(p)) | (static_cast<uint64_t>(U32(p + 4)) << 32); }

/// Whether [offset, offset + length) lies inside a file of `size` bytes (no overflow on the way).
bool Inside(uint64_t offset, uint64_t length, uint64_t size) { return offset <= size && length <= size - offset; }

/// The NUL-terminated name at offset inside [begin, end) of data; false when it runs past end.
bool NameAt(const unsigned char* data, uint64_t begin, uint64_t end, uint64_t offset, std::string* name)
{
    // The search for the closing zero stops at end, so a name without one is refused instead of
    // running on into the bytes of the next table.
    if (offset < begin || offset >= end)
        return false;
    const auto* first = reinterpret_cast<const char*>(data + offset);
    const void* nul = std::memchr(first, 0, static_cast<size_t>(end - offset));
    if (!nul)
        return false;
    name->assign(first, static_cast<const char*>(nul));
    return true;
}

BinaryFileInfo WithState(BinaryFileState state)
{
    BinaryFileInfo info;
    info.state = state;
    return info;
}

// ELF (64-bit, little endian)
constexpr size_t kElfHeaderSize = 64;
constexpr uint16_t kElfProgram = 2;      // ET_EXEC
constexpr uint16_t kElfShared = 3;       // ET_DYN
// The readers use fixed field offsets inside a table entry, so a file that states another entry
// size than these is refused.
constexpr uint16_t kElfSegmentSize = 56;
constexpr uint16_t kElfSectionSize = 64;
constexpr uint32_t kElfLoad = 1;         // PT_LOAD
constexpr uint32_t kElfInterpreter = 3;  // PT_INTERP: a program the system starts (a position-independent one too)
constexpr uint32_t kElfNoBits = 8;       // SHT_NOBITS: occupies no bytes of the file
constexpr uint32_t kElfDynSym = 11;      // SHT_DYNSYM
constexpr uint32_t kElfStrTab = 3;       // SHT_STRTAB
constexpr uint64_t kElfSymbolSize = 24;

// PE
constexpr size_t kDosHeaderSize = 64;
constexpr uint16_t kPeLibrary = 0x2000;  // IMAGE_FILE_DLL
constexpr uint16_t kPe32 = 0x10B;
constexpr uint16_t kPe32Plus = 0x20B;
constexpr uint64_t kPeSectionSize = 40;
// Bounds the work and memory that a count read from the file can ask for.
constexpr uint32_t kMostExportNames = 1u << 20;

}  // namespace

BinaryFileInfo InspectElfBytes(const unsigned char* data, size_t size, uint16_t machine)
{
    // The literal is split because E is a hexadecimal digit: written in one piece, the escape
    // would swallow it. The size is tested first, so memcmp never reads past a shorter file.
    if (size < 4 || std::memcmp(data, "\x7f" "ELF", 4) != 0)
        return WithState(BinaryFileState::NotBinary);
    if (size < kElfHeaderSize)
        return WithState(BinaryFileState::CutShort);
    // Class, byte order and machine come before all the wider fields, because a 32-bit or
    // big-endian header would give wrong values at the offsets used below.
    if (data[4] != 2 || data[5] != 1 || U16(data + 18) != machine)
        return WithState(BinaryFileState::OtherSystem);
    const uint16_t type = U16(data + 16);
    if (type != kElfProgram && type != kElfShared)
        return WithState(BinaryFileState::NotBinary);
    const uint64_t segmentTable = U64(data + 32);
    const uint64_t sectionTable = U64(data + 40);
    const uint16_t segmentSize = U16(data + 54);
    const uint16_t segments = U16(data + 56);
    const uint16_t sectionSize = U16(data + 58);
    const uint16_t sections = U16(data + 60);
    // The product is formed in 64 bits: 65535 entries of 56 bytes are 3669960, which 16 bits could
    // not hold.
    if (segments == 0 || segmentSize != kElfSegmentSize || !Inside(segmentTable, uint64_t{segments} * segmentSize, size))
        return WithState(BinaryFileState::CutShort);
    bool interpreter = false;
    for (uint16_t i = 0; i < segments; ++i) {
        const unsigned char* segment = data + segmentTable + uint64_t{i} * segmentSize;
        const uint64_t offset = U64(segment + 8);
        const uint64_t fileSize = U64(segment + 32);
        const uint64_t memorySize = U64(segment + 40);
        // Each segment's bytes must lie in the file, which is how a truncated copy is noticed. A
        // loadable segment may take more memory than file (the rest is zero-filled), but not less.
        if (!Inside(offset, fileSize, size) || (U32(segment) == kElfLoad && fileSize > memorySize))
            return WithState(BinaryFileState::CutShort);
        interpreter = interpreter || U32(segment) == kElfInterpreter;
    }
    // A file without a section table still counts as whole; the loops over sections then do
    // nothing and its exports stay empty.
    if (sections > 0 && (sectionSize != kElfSectionSize || !Inside(sectionTable, uint64_t{sections} * sectionSize, size)))
        return WithState(BinaryFileState::CutShort);
    auto section = [&](uint32_t i) { return data + sectionTable + uint64_t{i} * sectionSize; };
    for (uint16_t i = 0; i < sections; ++i) {
        const unsigned char* s = section(i);
        const uint32_t kind = U32(s + 4);
        // Unused entries and sections without file bytes are left out, since their offset and size
        // describe nothing in the file. The symbol and name tables read below have passed this
        // test.
        if (kind != 0 && kind != kElfNoBits && !Inside(U64(s + 24), U64(s + 32), size))
            return WithState(BinaryFileState::CutShort);
    }
    BinaryFileInfo info = WithState(BinaryFileState::Whole);
    // A shared object that names an interpreter is a program built position-independent.
    info.library = type == kElfShared && !interpreter;
    for (uint16_t i = 0; i < sections; ++i) {
        const unsigned char* symbols = section(i);
        const uint32_t link = U32(symbols + 40);
        // link is compared with sections before it is used as an index. Requiring a string table
        // there also means that its range was checked in the loop above.
        if (U32(symbols + 4) != kElfDynSym || link >= sections || U32(section(link) + 4) != kElfStrTab)
            continue;
        const uint64_t namesBegin = U64(section(link) + 24);
        const uint64_t namesEnd = namesBegin + U64(section(link) + 32);
        const uint64_t first = U64(symbols + 24);
        const uint64_t count = U64(symbols + 32) / kElfSymbolSize;
        // Entry 0 of a symbol table is reserved and names nothing. A table of 240 bytes has 240 /
        // 24 = 10 entries, so n runs from 1 to 9.
        for (uint64_t n = 1; n < count; ++n) {
            const unsigned char* symbol = data + first + n * kElfSymbolSize;
            const unsigned bind = symbol[4] >> 4;
            std::string name;
            // Bind 1 is global and 2 is weak: an info byte of 0x12 gives 0x12 >> 4 = 1. Section
            // index 0 marks a symbol the library takes from elsewhere, so it is no export.
            if ((bind == 1 || bind == 2) && U16(symbol + 6) != 0
                && NameAt(data, namesBegin, namesEnd, namesBegin + U32(symbol), &name) && !name.empty())
                info.exports.push_back(std::move(name));
        }
    }
    return info;
}

BinaryFileInfo InspectPeBytes(const unsigned char* data, size_t size, uint16_t machine)
{
    if (size < 2 || data[0] != 'M' || data[1] != 'Z')
        return WithState(BinaryFileState::NotBinary);
    // The field at 0x3C ends at byte 64, so this test must come before it is read.
    if (size < kDosHeaderSize)
        return WithState(BinaryFileState::CutShort);
    const uint64_t pe = U32(data + 0x3C);
    // 24 bytes are the 4 of the signature and the 20 of the header after it; the fields read
    // through coff lie within them.
    if (!Inside(pe, 24, size))
        return WithState(BinaryFileState::CutShort);
    if (std::memcmp(data + pe, "PE\0\0", 4) != 0)
        return WithState(BinaryFileState::NotBinary);  // a program of DOS
    const unsigned char* coff = data + pe + 4;
    if (U16(coff) != machine)
        return WithState(BinaryFileState::OtherSystem);
    const uint16_t sections = U16(coff + 2);
    const uint16_t optionalSize = U16(coff + 16);
    const uint64_t optional = pe + 24;
    if (optionalSize < 2 || !Inside(optional, optionalSize, size))
        return WithState(BinaryFileState::CutShort);
    const uint16_t magic = U16(data + optional);
    const bool wide = magic == kPe32Plus;
    // The width must match this process as well as the machine, since a process cannot load a
    // library of the other pointer size.
    if ((magic != kPe32 && magic != kPe32Plus) || wide != (sizeof(void*) == 8))
        return WithState(BinaryFileState::OtherSystem);
    // The wide form has longer address fields, which moves the directories from 96 to 112; their
    // count stands 4 bytes before them, at 92 or 108.
    const uint64_t directories = optional + (wide ? 112 : 96);
    // A header too short to hold the count is treated as having no directories, so the file can
    // still be whole but lists no exports.
    const uint64_t directoryCount = optionalSize >= (wide ? 112 : 96) ? U32(data + optional + (wide ? 108 : 92)) : 0;
    const uint64_t table = optional + optionalSize;
    if (!Inside(table, uint64_t{sections} * kPeSectionSize, size))
        return WithState(BinaryFileState::CutShort);
    for (uint16_t i = 0; i < sections; ++i) {
        const unsigned char* s = data + table + i * kPeSectionSize;
        if (!Inside(U32(s + 20), U32(s + 16), size))
            return WithState(BinaryFileState::CutShort);
    }
    BinaryFileInfo info = WithState(BinaryFileState::Whole);
    info.library = (U16(coff + 18) & kPeLibrary) != 0;
    // An address of the loaded image to its place in the file: [begin, end) of its section's data.
    auto place = [&](uint64_t rva, uint64_t* offset, uint64_t* end) {
        for (uint16_t i = 0; i < sections; ++i) {
            const unsigned char* s = data + table + i * kPeSectionSize;
            const uint64_t start = U32(s + 12);
            const uint64_t raw = U32(s + 16);
            // Testing rva >= start first keeps the subtraction from wrapping. With start 0x2000,
            // raw size 0x600 and file offset 0x1400, rva 0x2010 gives offset 0x1410 and end
            // 0x1A00. An address past the raw size has no bytes in the file and is not found.
            if (rva >= start && rva - start < raw) {
                *offset = U32(s + 20) + (rva - start);
                *end = U32(s + 20) + raw;
                return true;
            }
        }
        return false;
    };
    uint64_t directory = 0, directoryEnd = 0;
    // The tests run in order, each making the next read valid: the directory entry must lie in the
    // optional header before its address is read, and 40 bytes must remain for the export
    // directory. A library without exports is still whole, so info is returned as it stands.
    if (directoryCount < 1 || directories + 8 > optional + optionalSize || U32(data + directories) == 0
        || !place(U32(data + directories), &directory, &directoryEnd) || directoryEnd - directory < 40)
        return info;
    const uint32_t names = std::min(U32(data + directory + 24), kMostExportNames);
    uint64_t nameTable = 0, nameTableEnd = 0;
    // Each entry of the name table is a 4-byte address; dividing the room left by 4 shows that all
    // the entries read below lie in the section.
    if (names == 0 || !place(U32(data + directory + 32), &nameTable, &nameTableEnd)
        || (nameTableEnd - nameTable) / 4 < names)
        return info;
    for (uint32_t n = 0; n < names; ++n) {
        uint64_t name = 0, nameEnd = 0;
        std::string text;
        // A name whose address or end cannot be found is skipped, and the others are still listed.
        if (place(U32(data + nameTable + uint64_t{n} * 4), &name, &nameEnd) && NameAt(data, name, nameEnd, name, &text))
            info.exports.push_back(std::move(text));
    }
    return info;
}

BinaryFileInfo PlatformInspectBinaryFile(const char* path)
{
    if (!path || !*path)
        return WithState(BinaryFileState::Missing);
    std::vector<unsigned char> bytes;
    if (!ReadRegularFile(path, &bytes))
        return WithState(BinaryFileState::Missing);
#ifdef _WIN32
#if defined(_M_ARM64) || defined(__aarch64__)
    constexpr uint16_t kMachine = 0xAA64;
#elif defined(_WIN64)
    constexpr uint16_t kMachine = 0x8664;
#else
    constexpr uint16_t kMachine = 0x14C;
#endif
    const BinaryFileInfo info = InspectPeBytes(bytes.data(), bytes.size(), kMachine);
    const auto other = InspectElfBytes;
#else
#if defined(__aarch64__)
    constexpr uint16_t kMachine = 183;
#elif defined(__x86_64__)
    constexpr uint16_t kMachine = 62;
#else
    constexpr uint16_t kMachine = 0xFFFF;  // no 64-bit processor this reader knows: nothing is whole
#endif
    const BinaryFileInfo info = InspectElfBytes(bytes.data(), bytes.size(), kMachine);
    const auto other = InspectPeBytes;
#endif
    // A binary whose headers are of the other system's form (a Windows library here, a Linux one on
    // Windows) is of another system, never a file to start as a program.
    constexpr uint16_t kNoMachine = 0xFFFF;
    // The other reader gets a machine number meant to match no file, so a complete header of that
    // form ends as OtherSystem before its tables are looked at. Scripts and other plain files stay
    // NotBinary.
    if (info.state == BinaryFileState::NotBinary && other(bytes.data(), bytes.size(), kNoMachine).state == BinaryFileState::OtherSystem)
        return WithState(BinaryFileState::OtherSystem);
    return info;
}

void* PlatformLoadLibrary(const char* path)
{
    if (!path || !*path)
        return nullptr;
    // Mapping a file whose tables reach past its end faults this process: look first.
    const BinaryFileInfo file = PlatformInspectBinaryFile(path);
    // A whole program is refused here too: only a file marked as a library goes on to the loader.
    if (file.state != BinaryFileState::Whole || !file.library)
        return nullptr;
#ifdef _WIN32
    // LoadLibrary searches for a bare name and adds ".dll" to a name without a dot: the full path,
    // and a trailing dot for a file name without an extension, name exactly this file.
    char full[MAX_PATH * 2];
    const DWORD length = GetFullPathNameA(path, sizeof full, full, nullptr);
    // On success the length leaves out the closing zero; when the buffer is too small it is the
    // size needed. A length at or above the buffer size therefore means that full holds no usable
    // path.
    if (length == 0 || length >= sizeof full)
        return nullptr;
    const std::string name = ExactWindowsLibraryName(std::string(full, length));
    // Keeps the system from showing a message box and waiting for the user when the load fails.
    // The mode belongs to the whole process, so the old one is put back right after.
    const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    // With this flag the libraries that this one needs are looked for in its own folder first,
    // which requires the full path made above.
    HMODULE module = LoadLibraryExA(name.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    SetErrorMode(oldMode);
    return reinterpret_cast<void*>(module);
#else
    // dlopen searches the library path for a name without a slash.
    std::string name(path);
    // A bare plugin.so becomes ./plugin.so, the same file in the current folder that was inspected
    // above.
    if (name.find('/') == std::string::npos)
        name.insert(0, "./");
    // RTLD_NOW makes an unresolved function fail the load here instead of at its first call;
    // RTLD_LOCAL keeps the library's names from serving libraries loaded later.
    return dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
}

// Null means no library, no name or no such symbol. The pointer is usable only while the library
// stays loaded, and the caller must cast it to the symbol's true type.
void* PlatformLibrarySymbol(void* library, const char* name)
{
    if (!library || !name)
        return nullptr;
#ifdef _WIN32
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
#else
    return dlsym(library, name);
#endif
}

// Drops one reference: the system counts loads of the same library, so each successful load needs
// one unload. Pointers to its symbols must not be used once the last reference is gone.
void PlatformUnloadLibrary(void* library)
{
    if (!library)
        return;
#ifdef _WIN32
    FreeLibrary(static_cast<HMODULE>(library));
#else
    dlclose(library);
#endif
}

std::string ExactWindowsLibraryName(const std::string& fullPath)
{
    const size_t lastPart = fullPath.find_last_of("\\/");
    // Searching from the last separator ignores dots in folder names: C:\my.plugins\codec becomes
    // C:\my.plugins\codec. with a dot at its end, while C:\plugins\codec.dll stays as it is.
    // Without a separator the search starts at 0.
    if (fullPath.find('.', lastPart == std::string::npos ? 0 : lastPart) != std::string::npos)
        return fullPath;
    return fullPath + '.';
}

const char* PlatformLibrarySuffix()
{
#if defined(_WIN32)
    return ".dll";
#elif defined(__APPLE__)
    return ".dylib";
#else
    return ".so";
#endif
}

bool PlatformProgramNeedsBinary()
{
#ifdef _WIN32
    return true;
#else
    // Elsewhere a script with an interpreter line can be started as a program too, so a binary
    // header cannot be demanded.
    return false;
#endif
}

const char* PlatformProgramPattern()
{
#ifdef _WIN32
    return "*.exe";
#else
    // Program names have no fixed ending on these systems, so the pattern cannot narrow the
    // choice.
    return "*";
#endif
}

}  // namespace tormelle
