// The data actions' plug-in kinds (against real libraries built for the tests) and the reset of
// their every-n-th counters.

#include "common/TestSupport.h"
#include "measmode/modDataActions.h"
#include "records/AppSettings.h"
#include "toolbox/AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tormelle;

namespace {

struct KindCase {
    const char* what;
    QString path;
    uint8_t kind;
};

}  // namespace

TEST(PluginKind, TheEntriesALibraryExportsDecideItsKind)
{
    const QString textFile = test::writeTempFile(QStringLiteral("plugins/notes.txt"), "no library");
    const KindCase cases[] = {
        {"empty path", QString(), kPluginNone},
        {"two characters", QStringLiteral("ab"), kPluginNone},
        {"two characters that name a library", QStringLiteral("C:"), kPluginNone},
        {"missing file", test::tempRoot() + QStringLiteral("/missing.so"), kPluginProgram},
        {"a file that is no library", textFile, kPluginProgram},
        {"library with neither entry", QStringLiteral(TEST_PLUGIN_PATH_NONE), kPluginProgram},
        {"library with the export entry", QStringLiteral(TEST_PLUGIN_PATH_EXPORT), kPluginExport},
        {"library with the extended entry", QStringLiteral(TEST_PLUGIN_PATH_EXPORTEX), kPluginExportEx},
        {"library with both entries", QStringLiteral(TEST_PLUGIN_PATH_BOTH), kPluginExportEx},
    };
    for (const KindCase& c : cases)
        EXPECT_EQ(fkt_FileGetPluginType(c.path), c.kind) << c.what;
}

TEST(PluginCounters, ResetCreatesTheStatisticFolderAndZeroesOneCounterPerAction)
{
    sub_SystemInitPaths();
    resetAppSettings();
    AppSettings& s = appSettings();
    s.strDataDir = test::tempRoot() + QStringLiteral("/data/Protocols");
    sub_DataRedimActions(3);
    actionCounters() = {5, 7};
    EXPECT_EQ(sub_FileResetPluginCounters(), -1);
    EXPECT_EQ(actionCounters(), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_TRUE(QFileInfo(s.strDataDir + QStringLiteral("/Statistic")).isDir());
}

TEST(PluginCounters, WithoutActionsNoFolderIsMadeAndNoCounterKept)
{
    sub_SystemInitPaths();
    resetAppSettings();
    AppSettings& s = appSettings();
    s.strDataDir = test::tempRoot() + QStringLiteral("/data/NoActions");
    sub_DataRedimActions(0);
    actionCounters() = {1};
    EXPECT_EQ(sub_FileResetPluginCounters(), -1);
    EXPECT_TRUE(actionCounters().empty());
    EXPECT_FALSE(QFileInfo::exists(s.strDataDir + QStringLiteral("/Statistic")));
}
