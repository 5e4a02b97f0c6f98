// The plug-in host's look at a plug-in file: version text and kind words, and the optional setup
// entry, checked and called in real libraries built for the tests.

#include "common/TestSupport.h"
#include "reports/modPluginHost.h"
#include "toolbox/modServices.h"

#include <QLibrary>
#include <gtest/gtest.h>

using namespace tormelle;

namespace {

int SetupCalls()
{
    QLibrary library(QStringLiteral(TEST_PLUGIN_PATH_SETUP));
    auto calls = reinterpret_cast<int (*)()>(library.resolve("TestPluginSetupCalls"));
    return calls ? calls() : -1;
}

}  // namespace

TEST(PluginFileInfo, KindWordsAreTheSameInEveryLanguage)
{
    const std::pair<uint32_t, const char*> table[] = {
        {0, "Unbekannt"}, {1, "Anwendung"}, {2, "Dynamic Link Library (DLL)"}, {3, "Geräte Trieber"},
        {4, "Schriftart"}, {5, "Virtueller Geräte Treiber"}, {6, ""}, {7, "Static Library"}, {8, ""},
    };
    for (const auto& [type, text] : table)
        EXPECT_EQ(PluginFileTypeText(type), QString::fromUtf8(text)) << type;
}

TEST(PluginFileInfo, AFileWithoutVersionBlockIsUnknownWithVersionZero)
{
    const PluginFileInfo info = fkt_FileGetFileTypeText(QStringLiteral(TEST_PLUGIN_PATH_EXPORT));
    EXPECT_EQ(info.strPath, QStringLiteral(TEST_PLUGIN_PATH_EXPORT));
    EXPECT_TRUE(QStringLiteral(TEST_PLUGIN_PATH_EXPORT).endsWith(info.strFileName));
    EXPECT_FALSE(info.strFileName.contains(QLatin1Char('/')));
    EXPECT_EQ(info.strFileType, QStringLiteral("Unbekannt"));
    EXPECT_EQ(info.strVersion, QStringLiteral("0.0.0.0"));
    EXPECT_EQ(fkt_FileGetFileTypeText(QStringLiteral("\\Plug-In\\Sheet.dll")).strFileName, QStringLiteral("Sheet.dll"));
    EXPECT_EQ(fkt_FileGetFileTypeText(QStringLiteral("Sheet.dll")).strFileName, QStringLiteral("Sheet.dll"));
}

TEST(PluginSetup, OnlyALoadableLibraryWithTheSetupEntryHasOne)
{
    installRecordingUiServices();
    EXPECT_EQ(fkt_FileHasPluginSetup(QStringLiteral(TEST_PLUGIN_PATH_SETUP)), -1);
    EXPECT_EQ(fkt_FileHasPluginSetup(QStringLiteral(TEST_PLUGIN_PATH_EXPORTEX)), 0);
    EXPECT_EQ(fkt_FileHasPluginSetup(test::tempRoot() + QStringLiteral("/missing.so")), 0);
    EXPECT_EQ(fkt_FileHasPluginSetup(QStringLiteral("ab")), 0);
    setUiServices(nullptr);
}

TEST(PluginSetup, TheCallReachesTheEntryWithZeroArgumentsAndLeavesTheLibraryLoaded)
{
    installRecordingUiServices();
    const int before = SetupCalls();
    EXPECT_EQ(fkt_FileCallPluginSetup(QStringLiteral(TEST_PLUGIN_PATH_SETUP)), -1);
    EXPECT_EQ(SetupCalls(), before + 1);
    EXPECT_TRUE(QLibrary(QStringLiteral(TEST_PLUGIN_PATH_SETUP)).isLoaded());
    EXPECT_EQ(fkt_FileCallPluginSetup(QStringLiteral(TEST_PLUGIN_PATH_EXPORT)), 0);
    EXPECT_EQ(fkt_FileCallPluginSetup(QStringLiteral("x")), 0);
    setUiServices(nullptr);
}
