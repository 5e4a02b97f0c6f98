/*
 * Checks the names, folders, language choice and screen factor worked out at program start, along
 * with the file copy and priority helpers. sub_SystemInitPaths fills a record shared by the whole
 * process and appPaths() reads it, hence each test that looks at the paths runs the init step
 * first. The language step changes shared state as well, namely the text offset and the help file.
 * The remaining functions get their input as arguments, and their tests need no init step.
 */
#include "common/TestSupport.h"
#include "records/AppSettings.h"
#include "settings/modProfile.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modText.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tormelle;

// The expected texts are written out in full and not joined from each other, so that a change to
// one name or to the registry root cannot slip into the expectation too.
TEST(StartupNames, FixedNamesAndRegistryPaths)
{
    sub_SystemInitPaths();
    const AppPaths& p = appPaths();
    EXPECT_EQ(p.strProductTitle, QStringLiteral("Tormelle 4720"));
    EXPECT_EQ(p.strDeviceKind, QStringLiteral("TARVENTIS 4720"));
    EXPECT_EQ(p.strModel, QStringLiteral("4720"));
    EXPECT_EQ(p.strIniFile, QStringLiteral("Tormelle4720.ini"));
    EXPECT_EQ(p.strDeviceFile, QStringLiteral("Devices4720.inf"));
    EXPECT_EQ(p.strProductRegName, QStringLiteral("Tormelle4720"));
    EXPECT_EQ(p.strRegRoot, QStringLiteral("Software\\Quarvel\\Tormelle4720"));
    EXPECT_EQ(p.strRegMeasDevices, QStringLiteral("Software\\Quarvel\\Tormelle4720\\Measmode\\Devices"));
    EXPECT_EQ(p.strRegMeasDisplay, QStringLiteral("Software\\Quarvel\\Tormelle4720\\Measmode\\Display"));
}

// The settings, data and temp folders end with a slash and take a file name directly. The program
// folder is the plain applicationDirPath(), which has none, and code joining a name to it must add
// the separator. The temp folder must also exist on disk once the init step is done.
TEST(StartupNames, FoldersFollowTheEnvironmentAndEndWithASeparator)
{
    sub_SystemInitPaths();
    const AppPaths& p = appPaths();
    EXPECT_EQ(p.strSettingsDir, test::tempRoot() + QStringLiteral("/settings/"));
    EXPECT_EQ(p.strDataRootDir, test::tempRoot() + QStringLiteral("/data/"));
    EXPECT_EQ(p.strTempDir, p.strSettingsDir + QStringLiteral("temp/"));
    EXPECT_TRUE(QFileInfo(p.strTempDir).isDir());
    EXPECT_EQ(p.strProgramDir, QCoreApplication::applicationDirPath());
}

// The low ten bits of a Windows locale id hold the language and the bits above them the region:
// 1031 = 1024 + 7, 2055 = 2048 + 7 and 5127 = 5120 + 7 share language 7 and give the same preset.
// In this table the help language is 0 just for preset 0, and 1 for the rest.
TEST(StartupNames, LanguagePresetFromTheLocale)
{
    struct Case { int lcid; int language; int help; };
    const Case cases[] = {{1031, 0, 0}, {2055, 0, 0}, {5127, 0, 0}, {1036, 2, 1}, {6156, 2, 1},
                          {1040, 3, 1}, {2064, 3, 1}, {1034, 1, 1}, {1033, 1, 1}};
    for (const Case& c : cases) {
        const LanguagePreset p = LanguagePresetForLcid(c.lcid);
        EXPECT_EQ(p.language, c.language) << c.lcid;
        EXPECT_EQ(p.helpLanguage, c.help) << c.lcid;
    }
    // Two Swiss locales give different presets, which shows that the language decides and not the
    // country.
    EXPECT_EQ(LanguagePresetForLocale(QLocale(QLocale::German, QLocale::Switzerland)).language, 0);
    EXPECT_EQ(LanguagePresetForLocale(QLocale(QLocale::Italian, QLocale::Switzerland)).language, 3);
    EXPECT_EQ(LanguagePresetForLocale(QLocale(QLocale::Italian, QLocale::Switzerland)).helpLanguage, 1);
    EXPECT_EQ(LanguagePresetForLocale(QLocale(QLocale::Spanish, QLocale::Spain)).language, 1);
}

TEST(StartupNames, DecimalSeparatorAndCountryCode)
{
    EXPECT_EQ(DecimalSeparatorFor(QLocale(QLocale::German, QLocale::Germany)), QStringLiteral(","));
    EXPECT_EQ(DecimalSeparatorFor(QLocale(QLocale::English, QLocale::UnitedStates)), QStringLiteral("."));
    // The code is "00" followed by the country's number without padding to a fixed width: 1 gives
    // 001, 49 gives 0049.
    EXPECT_EQ(CountryCodeFor(QLocale(QLocale::English, QLocale::UnitedStates)), QStringLiteral("001"));
    EXPECT_EQ(CountryCodeFor(QLocale(QLocale::German, QLocale::Germany)), QStringLiteral("0049"));
}

TEST(StartupNames, LanguageStepSetsOffsetAndHelpFile)
{
    sub_SystemInitPaths();
    // The first argument sets the text offset and the second the help file. Language 2 gives 20000
    // and help 1 gives Help01.chm, independently of each other.
    sub_SystemApplyLanguage(2, 1);
    EXPECT_EQ(intTextOffset(), 20000);
    EXPECT_TRUE(appPaths().strHelpFile.endsWith(QStringLiteral("Help/Help01.chm")));
    // Besides checking language 0, this puts the shared text offset back to 0 for whatever runs
    // later in the same process.
    sub_SystemApplyLanguage(0, 0);
    EXPECT_EQ(intTextOffset(), 0);
    EXPECT_TRUE(appPaths().strHelpFile.endsWith(QStringLiteral("Help/Help00.chm")));
}

// An inch has 1440 twips, hence 1440 / 96 = 15 and 1440 / 120 = 12.
TEST(StartupNames, DpiFactor)
{
    bool unusual = false;
    EXPECT_EQ(TwipsPerPixelForDpi(96, &unusual), 15);
    EXPECT_FALSE(unusual);
    EXPECT_EQ(TwipsPerPixelForDpi(120, &unusual), 12);
    EXPECT_FALSE(unusual);
    // 1440 / 144 would be 10, but this resolution is reported as unusual and gets the 15 of 96 dpi
    // instead.
    EXPECT_EQ(TwipsPerPixelForDpi(144, &unusual), 15);
    EXPECT_TRUE(unusual);
}

// The first run copies the program folder's settings file; the copy gets the plug-in folder, and
// an existing settings file is never replaced.
TEST(StartupNames, FirstRunCopiesTheDefaultSettingsOnce)
{
    const QString programIni = QCoreApplication::applicationDirPath() + QStringLiteral("/Tormelle4720.ini");
    if (!QFileInfo::exists(programIni))
        GTEST_SKIP() << "no default settings file beside the test program";
    sub_SystemInitPaths();
    const QString copied = appPaths().strSettingsDir + QStringLiteral("Tormelle4720.ini");
    // Asserted and not just expected, as the steps below read and write this file.
    ASSERT_TRUE(QFileInfo::exists(copied));
    EXPECT_EQ(fkt_SystemGetPrivateProfileString(QStringLiteral("PLUGINS"), QStringLiteral("Directory"), QString(), copied),
              appPaths().strPluginRootDir + QStringLiteral("Plug-In"));
    // Puts in a value that no init step would write. If the second init copied the file again or
    // set the folder anew, "mine" would be gone.
    fkt_SystemWritePrivateProfileString(QStringLiteral("PLUGINS"), QStringLiteral("Directory"), QStringLiteral("mine"), copied);
    sub_SystemInitPaths();
    EXPECT_EQ(fkt_SystemGetPrivateProfileString(QStringLiteral("PLUGINS"), QStringLiteral("Directory"), QString(), copied),
              QStringLiteral("mine"));
}

// Success is -1 and failure 0, so callers must compare with 0 and not test for a positive result.
// An existing target is overwritten, yet a missing source leaves the target's content as it was.
TEST(CopyFile, ReplacesTheTargetAndReportsFailure)
{
    const QString a = test::writeTempFile(QStringLiteral("a.txt"), "new");
    const QString b = test::writeTempFile(QStringLiteral("b.txt"), "old");
    EXPECT_EQ(fkt_SystemCopyFile(a, b), -1);
    EXPECT_EQ(test::readFile(b), QByteArray("new"));
    EXPECT_EQ(fkt_SystemCopyFile(test::tempRoot() + QStringLiteral("/none.txt"), b), 0);
    EXPECT_EQ(test::readFile(b), QByteArray("new"));
}

// While the window is open, setting 1 gives 0/0, setting 2 gives 2/2, and 0 as well as the
// unlisted 5 fall back to 1/1. With the window closed the setting has no effect: even 2 gives 0/0.
TEST(Priority, MeasurementWindowChoosesBySetting)
{
    struct Case { bool open; int setting; int process; int thread; };
    const Case cases[] = {{true, 0, 1, 1}, {true, 5, 1, 1}, {true, 1, 0, 0}, {true, 2, 2, 2}, {false, 0, 0, 0}, {false, 2, 0, 0}};
    for (const Case& c : cases) {
        const PriorityChoice p = PriorityForMeasWindow(c.open, c.setting);
        EXPECT_EQ(p.process, c.process) << c.setting;
        EXPECT_EQ(p.thread, c.thread) << c.setting;
    }
}
