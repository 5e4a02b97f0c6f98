// Calls the entry of a built SheetWriter library from a process of its own, as a host program does:
//   sheet-export <library> <data file> <output folder> [file size limit in bytes]
// With a limit, the process may write no file beyond it (the system ends the process when it tries).
// Prints the entry's result and exits 0.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/resource.h>

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return 3;
    // A hash library that Qt's core links brings in the OpenMP run time, which allocates its settings
    // when it is loaded and never frees them: a host without Qt of its own would lose them with every
    // unload. The tool keeps that one library loaded, as a host program that uses Qt does; anything
    // the plug-in itself leaves behind still shows, as the plug-in is unloaded below.
    dlopen("libgomp.so.1", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    using Entry = int32_t (*)(const char*, const char*, int32_t);
    const auto entry = reinterpret_cast<Entry>(dlsym(library, "TormelleExportEx"));
    if (!entry)
        return 4;
    if (argc > 4) {
        const rlimit limit{rlim_t(std::strtoull(argv[4], nullptr, 10)), rlim_t(std::strtoull(argv[4], nullptr, 10))};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::printf("%d\n", entry(argv[2], argv[3], 0));
    dlclose(library);
    return 0;
}
