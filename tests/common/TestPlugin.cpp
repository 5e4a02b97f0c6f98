// A plug-in library for the tests. Which entries it exports is chosen when it is built
// (TEST_PLUGIN_EXPORTEX, TEST_PLUGIN_EXPORT, TEST_PLUGIN_BOTH, TEST_PLUGIN_SETUP, TEST_PLUGIN_NONE).
// Each export entry appends one line to the file named by TORMELLE_TEST_PLUGIN_LOG (when set): the
// entry's name, how often an entry of this loaded copy was called, and its arguments, separated by
// tabs. It returns the number in TORMELLE_TEST_PLUGIN_RESULT (default 0).

#include "platform/PluginInterface.h"

#include <cstdio>
#include <cstdlib>

namespace {

int calls = 0;  ///< export calls since this copy of the library was loaded

/// Every load of a copy sets TORMELLE_TEST_PLUGIN_LOADED in the process's environment, so that a test
/// can tell whether a look at the file loaded it.
struct LoadMark {
    LoadMark()
    {
#ifdef _WIN32
        _putenv_s("TORMELLE_TEST_PLUGIN_LOADED", "1");
#else
        setenv("TORMELLE_TEST_PLUGIN_LOADED", "1", 1);
#endif
    }
} loadMark;

[[maybe_unused]] int32_t Log(const char* entry, const char* dataFile, const char* folder, const int32_t* reserved)
{
    ++calls;
    if (const char* log = std::getenv("TORMELLE_TEST_PLUGIN_LOG")) {
        if (FILE* f = std::fopen(log, "ab")) {
            std::fprintf(f, "%s\t%d\t%s", entry, calls, dataFile ? dataFile : "(null)");
            if (folder)
                std::fprintf(f, "\t%s", folder);
            if (reserved)
                std::fprintf(f, "\t%d", static_cast<int>(*reserved));
            std::fputs("\n", f);
            std::fclose(f);
        }
    }
    const char* result = std::getenv("TORMELLE_TEST_PLUGIN_RESULT");
    return result ? static_cast<int32_t>(std::atol(result)) : 0;
}

}  // namespace

#if defined(TEST_PLUGIN_EXPORTEX) || defined(TEST_PLUGIN_BOTH)
TORMELLE_PLUGIN_EXPORT int32_t TORMELLE_PLUGIN_CALL TormelleExportEx(const char* dataFile, const char* folder,
                                                                     int32_t reserved)
{
    return Log("TormelleExportEx", dataFile, folder, &reserved);
}
#endif

#if defined(TEST_PLUGIN_EXPORT) || defined(TEST_PLUGIN_BOTH) || defined(TEST_PLUGIN_SETUP)
TORMELLE_PLUGIN_EXPORT int32_t TORMELLE_PLUGIN_CALL TormelleExport(const char* dataFile)
{
    return Log("TormelleExport", dataFile, nullptr, nullptr);
}
#endif

#if defined(TEST_PLUGIN_SETUP)
namespace {
int setupCalls = 0;
}
TORMELLE_PLUGIN_EXPORT intptr_t TORMELLE_PLUGIN_CALL TormelleSetup(void* window, uint32_t message, uintptr_t wParam,
                                                                   intptr_t lParam)
{
    if (!window && message == 0 && wParam == 0 && lParam == 0)
        ++setupCalls;
    return 0;
}
/// How often the setup entry was called with four zero arguments.
TORMELLE_PLUGIN_EXPORT int TestPluginSetupCalls() { return setupCalls; }
#endif

#if defined(TEST_PLUGIN_NONE)
TORMELLE_PLUGIN_EXPORT int32_t SomethingElse() { return 1; }
#endif
