#pragma once
// Loading a shared library from exactly the file named: no prefix or suffix is added and no search
// path is tried (a name without a folder means the current folder). Plain C++ without Qt, so that
// the plug-in loader library can use it on its own.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tormelle {

/// What a look at a file's bytes finds before the file is loaded or started. The system's loader
/// maps a library's segments from the file as its tables place them; a segment past the file's end
/// (a copy cut short by a full disk) faults the process on first touch. So nothing is loaded that
/// this look does not find whole.
enum class BinaryFileState {
    Missing,      ///< no such file, no regular file (a folder, a pipe, a device), or it cannot be read
    NotBinary,    ///< not of the system's binary format (a text, a script, any other file)
    OtherSystem,  ///< for another processor, word width or byte order, or in the other system's form (PE here, ELF on Windows)
    CutShort,     ///< its header, a table or a segment reaches past the file's end, or they contradict
    Whole,        ///< header, tables and every segment lie inside the file
};

/// A binary file as its own tables describe it.
struct BinaryFileInfo {
    BinaryFileState state = BinaryFileState::Missing;
    bool library = false;               ///< a shared library (else a program: PE without the DLL flag, ELF of type EXEC or with an interpreter), when Whole
    std::vector<std::string> exports;   ///< the names the library exports, when Whole
};

/// The bytes of a whole file as an ELF file for the machine given (ELF machine number; 64-bit, little
/// endian): every program header's segment and the section table inside the file, the exports from
/// the dynamic symbol table.
BinaryFileInfo InspectElfBytes(const unsigned char* data, size_t size, uint16_t machine);
/// The bytes of a whole file as a PE file for the machine given (COFF machine number): the headers,
/// the section table and every section's data inside the file, the exports from the export directory.
BinaryFileInfo InspectPeBytes(const unsigned char* data, size_t size, uint16_t machine);
/// The file at path (NUL-terminated, the system's 8-bit file-name encoding) as a binary of this
/// system (PE on Windows, ELF elsewhere) and this processor. Reads the file; loads nothing. The one
/// look at a binary's kind: the plug-in kinds, the data actions and the loader all ask it.
BinaryFileInfo PlatformInspectBinaryFile(const char* path);

/// Loads the library at path (NUL-terminated, in the system's 8-bit file-name encoding); its handle,
/// or nullptr when the file is missing, is no whole library of this system (PlatformInspectBinaryFile)
/// or cannot be loaded, or path is empty.
void* PlatformLoadLibrary(const char* path);
/// The exported function of that name, or nullptr.
void* PlatformLibrarySymbol(void* library, const char* name);
/// Drops one reference to the library; the system unmaps it with the last one.
void PlatformUnloadLibrary(void* library);
/// The system's file suffix of shared libraries (".dll", ".so"; ".dylib" on macOS).
const char* PlatformLibrarySuffix();
/// The file pattern of programs a file dialog offers: "*.exe" on Windows, every file elsewhere.
const char* PlatformProgramPattern();
/// Whether a program must be a binary of this system (Windows); elsewhere a script the system may
/// execute is a program too.
bool PlatformProgramNeedsBinary();

/// The name under which Windows' loader takes exactly the file at fullPath (an absolute path): a
/// file name without an extension gets a trailing ".", as the loader would add ".dll" to it.
std::string ExactWindowsLibraryName(const std::string& fullPath);

}  // namespace tormelle
