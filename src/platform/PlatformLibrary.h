#pragma once
// Loading a shared library from exactly the file named: no prefix or suffix is added and no search
// path is tried (a name without a folder means the current folder). Plain C++ without Qt, so that
// the plug-in loader library can use it on its own.

#include <string>

namespace tormelle {

/// Loads the library at path (NUL-terminated, in the system's 8-bit file-name encoding); its handle,
/// or nullptr when the file is missing, is no loadable library or path is empty.
void* PlatformLoadLibrary(const char* path);
/// The exported function of that name, or nullptr.
void* PlatformLibrarySymbol(void* library, const char* name);
/// Drops one reference to the library; the system unmaps it with the last one.
void PlatformUnloadLibrary(void* library);
/// The system's file suffix of shared libraries (".dll", ".so"; ".dylib" on macOS).
const char* PlatformLibrarySuffix();
/// The file pattern of programs a file dialog offers: "*.exe" on Windows, every file elsewhere.
const char* PlatformProgramPattern();

/// The name under which Windows' loader takes exactly the file at fullPath (an absolute path): a
/// file name without an extension gets a trailing ".", as the loader would add ".dll" to it.
std::string ExactWindowsLibraryName(const std::string& fullPath);

}  // namespace tormelle
