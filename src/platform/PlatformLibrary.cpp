#include "platform/PlatformLibrary.h"

#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace tormelle {

void* PlatformLoadLibrary(const char* path)
{
    if (!path || !*path)
        return nullptr;
#ifdef _WIN32
    // LoadLibrary searches for a bare name and adds ".dll" to a name without a dot: the full path,
    // and a trailing dot for a file name without an extension, name exactly this file.
    char full[MAX_PATH * 2];
    const DWORD length = GetFullPathNameA(path, sizeof full, full, nullptr);
    if (length == 0 || length >= sizeof full)
        return nullptr;
    const std::string name = ExactWindowsLibraryName(std::string(full, length));
    const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = LoadLibraryExA(name.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    SetErrorMode(oldMode);
    return reinterpret_cast<void*>(module);
#else
    // dlopen searches the library path for a name without a slash.
    std::string name(path);
    if (name.find('/') == std::string::npos)
        name.insert(0, "./");
    return dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
}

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

const char* PlatformProgramPattern()
{
#ifdef _WIN32
    return "*.exe";
#else
    return "*";
#endif
}

}  // namespace tormelle
