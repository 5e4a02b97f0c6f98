// The plug-in loader library as a caller sees it: loaded by its file name, its two calls against
// plug-in libraries built for the tests (which log each call with a counter of their loaded copy).

#include "common/TestSupport.h"
#include "platform/PlatformLibrary.h"
#include "platform/PluginInterface.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

using namespace tormelle;

namespace {

/// Whether the library at that path is mapped into this process (without loading it).
bool IsMapped(const QByteArray& path)
{
#ifdef _WIN32
    return GetModuleHandleA(path.constData()) != nullptr;
#else
    void* handle = dlopen(path.constData(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
#endif
}

class Relaydock : public ::testing::Test {
protected:
    void SetUp() override
    {
        library = PlatformLoadLibrary(TEST_RELAYDOCK_PATH);
        ASSERT_NE(library, nullptr);
        callExport = reinterpret_cast<CallExportFn>(PlatformLibrarySymbol(library, kRelaydockCallExport));
        callExportEx = reinterpret_cast<CallExportExFn>(PlatformLibrarySymbol(library, kRelaydockCallExportEx));
        ASSERT_TRUE(callExport && callExportEx);
    }
    void TearDown() override { PlatformUnloadLibrary(library); }

    void* library = nullptr;
    CallExportFn callExport = nullptr;
    CallExportExFn callExportEx = nullptr;
};

struct CallCase {
    const char* what;
    QByteArray plugin;
    bool extended;         ///< CallExportEx (else CallExport)
    int result;            ///< what the plug-in returns
    int32_t expected;      ///< what the call returns
    const char* entry;     ///< the entry that logged the call, nullptr when none ran
};

}  // namespace

TEST_F(Relaydock, EachCallLoadsThePluginCallsItsEntryAndHandsBackItsResult)
{
    const QByteArray textFile = QFile::encodeName(test::writeTempFile(QStringLiteral("notes.txt"), "no library"));
    const QByteArray missing = QFile::encodeName(test::tempRoot() + QStringLiteral("/missing.so"));
    QByteArray withoutSuffix = TEST_PLUGIN_PATH_EXPORTEX;
    withoutSuffix.chop(QFileInfo(QString::fromUtf8(withoutSuffix)).suffix().size() + 1);
    const CallCase cases[] = {
        {"missing file", missing, true, 0, kRelaydockNotLoaded, nullptr},
        {"a text file", textFile, true, 0, kRelaydockNotLoaded, nullptr},
        {"an empty path", QByteArray(""), false, 0, kRelaydockNotLoaded, nullptr},
        {"no suffix is added", withoutSuffix, true, 0, kRelaydockNotLoaded, nullptr},
        {"extended call, only the plain entry", TEST_PLUGIN_PATH_EXPORT, true, 0, kRelaydockNoEntry, nullptr},
        {"plain call, only the extended entry", TEST_PLUGIN_PATH_EXPORTEX, false, 0, kRelaydockNoEntry, nullptr},
        {"neither entry", TEST_PLUGIN_PATH_NONE, false, 0, kRelaydockNoEntry, nullptr},
        {"plain call, both entries", TEST_PLUGIN_PATH_BOTH, false, 0, 0, "TormelleExport"},
        {"extended call, both entries", TEST_PLUGIN_PATH_BOTH, true, 0, 0, "TormelleExportEx"},
        {"result -10 unchanged", TEST_PLUGIN_PATH_EXPORTEX, true, -10, -10, "TormelleExportEx"},
        {"result 12345 unchanged", TEST_PLUGIN_PATH_EXPORT, false, 12345, 12345, "TormelleExport"},
        {"a plug-in's -1 looks like a load failure", TEST_PLUGIN_PATH_EXPORT, false, -1, -1, "TormelleExport"},
    };
    const QByteArray data = "/data/2026/Press 1/0001.qpo";
    const QByteArray folder = "/out/folder";
    for (const CallCase& c : cases) {
        test::useTestPluginLog(c.result);
        // Twice: nothing is kept between calls, so the plug-in is loaded afresh every time.
        for (int round = 0; round < 2; ++round) {
            const int32_t result = c.extended
                ? callExportEx(c.plugin.constData(), data.constData(), folder.constData(), 77)
                : callExport(c.plugin.constData(), data.constData());
            EXPECT_EQ(result, c.expected) << c.what;
        }
        const QList<QByteArrayList> log = test::testPluginLog();
        if (!c.entry) {
            EXPECT_TRUE(log.isEmpty()) << c.what;
        } else {
            const QByteArrayList expected = c.extended
                ? QByteArrayList{c.entry, "1", data, folder, "77"}
                : QByteArrayList{c.entry, "1", data};
            EXPECT_EQ(log, (QList<QByteArrayList>{expected, expected})) << c.what;
        }
        if (!c.plugin.isEmpty()) {
            EXPECT_FALSE(IsMapped(c.plugin)) << c.what;
        }
    }
}

TEST_F(Relaydock, TextsArriveByteForByteAndANameWithoutFolderMeansTheCurrentFolder)
{
    // A plug-in in a folder whose name needs more than ASCII.
    const QString folderName = test::tempRoot() + QStringLiteral("/Plüg-Ins");
    ASSERT_TRUE(QDir().mkpath(folderName));
    const QString copy = folderName + QStringLiteral("/Exportör.so");
    ASSERT_TRUE(QFile::copy(QStringLiteral(TEST_PLUGIN_PATH_EXPORTEX), copy));
    test::useTestPluginLog(3);
    const QByteArray data = QFile::encodeName(folderName + QStringLiteral("/Prüfung ä.qpo"));
    const QByteArray out = QFile::encodeName(folderName);
    EXPECT_EQ(callExportEx(QFile::encodeName(copy).constData(), data.constData(), out.constData(), 0), 3);
    EXPECT_EQ(test::testPluginLog(), (QList<QByteArrayList>{{"TormelleExportEx", "1", data, out, "0"}}));

    // A bare file name is the file in the current folder, not one on the library search path.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folderName));
    EXPECT_EQ(callExportEx(QFile::encodeName(QStringLiteral("Exportör.so")).constData(), "x", " ", 0), 3);
    ASSERT_TRUE(QDir::setCurrent(test::tempRoot()));
    EXPECT_EQ(callExportEx(QFile::encodeName(QStringLiteral("Exportör.so")).constData(), "x", " ", 0),
              kRelaydockNotLoaded);
    QDir::setCurrent(before);
    EXPECT_EQ(test::testPluginLog().size(), 2);
    EXPECT_EQ(test::testPluginLog().value(1).value(3), QByteArray(" "));
}
