// A plug-in library for the tests. Which entries it exports is chosen when it is built
// (TEST_PLUGIN_EXPORTEX, TEST_PLUGIN_EXPORT, TEST_PLUGIN_BOTH, TEST_PLUGIN_SETUP, TEST_PLUGIN_NONE).

#include <cstdint>

#if defined(_WIN32)
#define TEST_PLUGIN_API extern "C" __declspec(dllexport)
#else
#define TEST_PLUGIN_API extern "C" __attribute__((visibility("default")))
#endif

#if defined(TEST_PLUGIN_EXPORTEX) || defined(TEST_PLUGIN_BOTH)
TEST_PLUGIN_API int32_t TormelleExportEx(const char*, const char*, int32_t) { return 0; }
#endif

#if defined(TEST_PLUGIN_EXPORT) || defined(TEST_PLUGIN_BOTH) || defined(TEST_PLUGIN_SETUP)
TEST_PLUGIN_API int32_t TormelleExport(const char*) { return 0; }
#endif

#if defined(TEST_PLUGIN_SETUP)
namespace {
int setupCalls = 0;
}
TEST_PLUGIN_API intptr_t TormelleSetup(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    if (!window && message == 0 && wParam == 0 && lParam == 0)
        ++setupCalls;
    return 0;
}
/// How often the setup entry was called with four zero arguments.
TEST_PLUGIN_API int TestPluginSetupCalls() { return setupCalls; }
#endif

#if defined(TEST_PLUGIN_NONE)
TEST_PLUGIN_API int32_t SomethingElse() { return 1; }
#endif
