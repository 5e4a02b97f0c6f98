// The toolbox's way into the settings area's stores: nothing without them, the registry store and
// the ini files once start-up has wired them.

#include "common/TestSupport.h"
#include "settings/modProfile.h"
#include "settings/modRegistry.h"
#include "shell/LayerWiring.h"
#include "toolbox/StoredValues.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tormelle;

namespace {

// Only builds the path and creates nothing, so the first test can check that the file is absent.
QString IniFile() { return test::tempRoot() + QStringLiteral("/stored-values.ini"); }

}  // namespace

TEST(StoredValues, WithoutStoresReadsGiveTheDefaultAndWritesAreDropped)
{
    // A freshly constructed StoredValues replaces whatever stores were wired before, so the result
    // does not depend on which test ran earlier.
    storedValues() = StoredValues{};
    EXPECT_EQ(StoredSetting(QStringLiteral("LayerProbe"), QStringLiteral("7")), QStringLiteral("7"));
    SaveStoredSetting(QStringLiteral("LayerProbe"), QStringLiteral("1"));
    EXPECT_EQ(StoredProfileString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("d"), IniFile()),
              QStringLiteral("d"));
    EXPECT_EQ(WriteStoredProfileString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v"), IniFile()), 0);
    EXPECT_FALSE(QFileInfo::exists(IniFile()));
    // The stores are wired only now, after the write. Getting "none" back from the registry itself
    // shows that the "1" was dropped and not held back for later.
    sub_MainWireLayers();
    EXPECT_EQ(fkt_RegistryGetSetting(QStringLiteral("LayerProbe"), QStringLiteral("none")), QStringLiteral("none"));
}

TEST(StoredValues, StartUpWiresTheRegistryStoreAndTheIniFiles)
{
    sub_MainWireLayers();
    SaveStoredSetting(QStringLiteral("LayerProbe"), QStringLiteral("5"));
    EXPECT_EQ(fkt_RegistryGetSetting(QStringLiteral("LayerProbe"), QString()), QStringLiteral("5"));
    EXPECT_EQ(StoredSetting(QStringLiteral("LayerProbe"), QString()), QStringLiteral("5"));
    // The return value is 1 once the ini files are wired, against 0 for the same call without
    // stores.
    EXPECT_EQ(WriteStoredProfileString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("v"), IniFile()), 1);
    // Reads past the toolbox with an empty default, so "v" can only have come out of the ini file.
    EXPECT_EQ(fkt_SystemGetPrivateProfileString(QStringLiteral("S"), QStringLiteral("K"), QString(), IniFile()),
              QStringLiteral("v"));
    EXPECT_EQ(StoredProfileString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("d"), IniFile()),
              QStringLiteral("v"));
}
