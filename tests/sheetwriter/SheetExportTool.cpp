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
