/*
 * Checks how the settings file is loaded into the process-wide AppSettings record and saved back.
 * Most tests write exact bytes, load them, compare the record and the recorded boxes, then often
 * save and look at the file again. One fixture gives each test a removed file, an emptied INI
 * cache, a reset record and a fresh call for recording UI services. The text offset, the plug-in
 * providers and the damaged copies on disk lie outside that reset, so the tests that touch them
 * set or clear them by hand. With no file the load is expected to return 0; with a regular file it
 * returns 1 even when the content is refused.
 */
#include "common/NotAFile.h"
#include "common/TestSupport.h"
#include "records/AppSettings.h"
#include "settings/modIniEngine.h"
#include "settings/modPassword.h"
#include "settings/modProfile.h"
#include "settings/modSettingsFile.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modServices.h"
#include "toolbox/modFile.h"
#include "toolbox/modText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tormelle;
using tormelle::test::readFile;

namespace {

// Start-up names and folders, then a settings file of the test's own (or none).
class SettingsFile : public ::testing::Test {
protected:
    // The paths are initialised before the settings path is asked for, and the INI cache is
    // emptied after the file is gone, so no value of an earlier test is answered from memory.
    // QFile::remove does not delete a folder; a test that puts one at this path has to clear it
    // away itself.
    void SetUp() override
    {
        sub_SystemInitPaths();
        QFile::remove(SettingsFilePath());
        IniEngine::instance().clearCache();
        resetAppSettings();
        recorder_ = &installRecordingUiServices();
    }
    // recorder_ is not deleted here, as the fixture only holds a pointer to an object that
    // installRecordingUiServices handed out by reference.
    void TearDown() override { setUiServices(nullptr); }

    // Replaces the whole file with exactly these bytes: WriteOnly truncates, and without the Text
    // flag no line end is translated. The folder is made first because opening a file does not
    // create it. The file is closed when the function returns, so a load may follow at once. A
    // failing ASSERT leaves only this helper, and the calling test goes on.
    void writeSettings(const QByteArray& text)
    {
        QDir().mkpath(appPaths().strSettingsDir);
        QFile file(SettingsFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // The raw bytes are needed where section order, line ends, blanks or foreign text matter,
    // which a lookup by key cannot show.
    QByteArray settingsBytes() const { return readFile(SettingsFilePath()); }
    // Looks the key up through the profile function instead of searching the text. The default
    // "<missing>" makes an absent key stand out in a failed comparison.
    QString valueOf(const char* section, const char* key) const
    {
        return fkt_SystemGetPrivateProfileString(QString::fromLatin1(section), QString::fromLatin1(key),
                                                 QStringLiteral("<missing>"), SettingsFilePath());
    }

    // Set anew in SetUp. Boxes and notices gather in it until a test clears them, so loops empty
    // the list before the load whose boxes they count.
    RecordingUiServices* recorder_ = nullptr;
};

}  // namespace

// Without a file the load still fills the record and marks it as read, and it shows no box, since
// an absent file counts as a normal start. The action list is not left empty: it gets one active
// entry with Sequence 1, Protocol 1 and nothing to execute.
TEST_F(SettingsFile, MissingFileGivesDefaultsAndOneProtocolAction)
{
    EXPECT_EQ(fkt_FileLoadSettingsIni(), 0);
    const AppSettings& s = appSettings();
    EXPECT_EQ(s.intPort, 0);
    EXPECT_EQ(s.lngIpPort, 8364);
    EXPECT_EQ(s.lngSpsTcpPort, 4720);
    EXPECT_EQ(s.strSpsEndChars, QStringLiteral("\r\n"));
    EXPECT_FLOAT_EQ(s.sngUdpTimeout, 5000.0f);
    EXPECT_FLOAT_EQ(s.sngMeasTimeoutFactor, 7.0f);
    EXPECT_EQ(s.intMeasModeDelay, 30);
    EXPECT_EQ(s.bytEncryptIpCommands, 1);
    EXPECT_EQ(s.bytComprimizeCurve, 1);
    EXPECT_EQ(s.bytSettingsRead, 1);
    // The data and plug-in roots are joined to the folder name without a separator, unlike
    // strProgramDir in later tests, which gets a "/" in between.
    EXPECT_EQ(s.strDataDir, appPaths().strDataRootDir + QStringLiteral("Data"));
    EXPECT_EQ(s.strLastDataDir, s.strDataDir);
    EXPECT_EQ(s.strPluginDir, appPaths().strPluginRootDir + QStringLiteral("Plug-In"));
    EXPECT_FALSE(s.strFootnoteText.isEmpty());
    EXPECT_EQ(s.strBroadcastAddress, QStringLiteral("255.255.255.255"));
    EXPECT_EQ(s.arrComPorts[0], QStringLiteral("/dev/ttyS0"));
    // ASSERT rather than EXPECT, because the next lines index entry 0 and would read past an empty
    // list.
    ASSERT_EQ(s.intActionCount(), 1);
    EXPECT_EQ(s.arrActions[0].Active, 1);
    EXPECT_EQ(s.arrActions[0].Selection, 0);
    EXPECT_EQ(s.arrActions[0].Sequence, 1);
    EXPECT_EQ(s.arrActions[0].Protocol, 1);
    EXPECT_TRUE(s.arrActions[0].Execute.isEmpty());
    EXPECT_EQ(s.arrActions[0].PluginKind, 0);
    EXPECT_TRUE(recorder_->boxes.isEmpty());
}

// 40000 and 65535 lie above 32767, so a signed 16-bit read would break them: 40000 would become
// -25536. 70000, 0, text and an empty value each give the default 8364 and one box. SpsTcpPort
// stays 40001 in every case, which shows that a bad key does not disturb its neighbour.
TEST_F(SettingsFile, PortsAreRead32BitFrom1To65535)
{
    struct Case { const char* text; int32_t ipPort; bool warned; };
    const Case cases[] = {{"40000", 40000, false}, {"65535", 65535, false}, {"70000", 8364, true},
                          {"0", 8364, true}, {"abc", 8364, true}, {"", 8364, true}};
    // The file changes between the passes while the INI cache is not cleared, so the load has to
    // notice the new content by itself.
    for (const Case& c : cases) {
        writeSettings(QByteArray("[INTERFACE]\r\nIpPort=") + c.text + "\r\nSpsTcpPort=40001\r\n");
        recorder_->boxes.clear();
        EXPECT_EQ(fkt_FileLoadSettingsIni(), 1);
        EXPECT_EQ(appSettings().lngIpPort, c.ipPort) << c.text;
        EXPECT_EQ(appSettings().lngSpsTcpPort, 40001) << c.text;
        EXPECT_EQ(recorder_->boxes.size(), c.warned ? 1 : 0) << c.text;
    }
}

// The months the results store keeps: absent, every month; a whole number from 0 (every month) to 1200;
// any other value is refused with the one warning that names it and keeps every month. A value set is
// written, and read back.
TEST_F(SettingsFile, TheStoresMonthsKeptAreAWholeNumberFrom0To1200AndEveryMonthByDefault)
{
    // The offset is assigned through the returned reference. It is set before the load, because
    // the load builds the text of the box.
    intTextOffset() = kTextOffsetEnglish;
    // A newly built record holds 0 already, before any file is read.
    EXPECT_EQ(AppSettings().lngResultStoreKeepMonths, 0);
    struct Case { const char* file; int32_t months; bool warned; };
    // The first and the last case differ: with no KeepMonths line the key is silently 0, while
    // "KeepMonths=" with nothing behind it is a refused value and warns. 1200 and 1201 mark the
    // two sides of the upper limit.
    const Case cases[] = {{"", 0, false}, {"KeepMonths=0\r\n", 0, false}, {"KeepMonths=1\r\n", 1, false},
                          {"KeepMonths=1200\r\n", 1200, false}, {"KeepMonths=1201\r\n", 0, true},
                          {"KeepMonths=-3\r\n", 0, true}, {"KeepMonths=twelve\r\n", 0, true},
                          {"KeepMonths=2.5\r\n", 0, true}, {"KeepMonths=\r\n", 0, true}};
    for (const Case& c : cases) {
        writeSettings(QByteArray("[RESULTSTORE]\r\nEnabled=1\r\n") + c.file);
        recorder_->boxes.clear();
        EXPECT_EQ(fkt_FileLoadSettingsIni(), 1);
        EXPECT_EQ(appSettings().lngResultStoreKeepMonths, c.months) << c.file;
        // Must stop the test on a wrong count, as boxes[0] is read right after it.
        ASSERT_EQ(recorder_->boxes.size(), c.warned ? 1 : 0) << c.file;
        if (c.warned) {
            EXPECT_TRUE(recorder_->boxes[0].text.contains(QStringLiteral("[RESULTSTORE] KeepMonths="))) << c.file;
        }
    }
    writeSettings("[RESULTSTORE]\r\nEnabled=1\r\n");
    EXPECT_EQ(fkt_FileLoadSettingsIni(), 1);
    appSettings().lngResultStoreKeepMonths = 6;
    EXPECT_EQ(fkt_FileSaveTormIni(), 1);
    EXPECT_EQ(valueOf("RESULTSTORE", "KeepMonths"), QStringLiteral("6"));
    // Puts another value in the record before the reload, so the 6 can come only from the file.
    appSettings().lngResultStoreKeepMonths = 0;
    EXPECT_EQ(fkt_FileLoadSettingsIni(), 1);
    EXPECT_EQ(appSettings().lngResultStoreKeepMonths, 6);
}

// A bad value takes its key's default with one warning that names it; the rest loads, and the next
// save leaves the file's text alone.
TEST_F(SettingsFile, BadValueFallsBackForItsKeyOnlyAndIsNeverWrittenBack)
{
    intTextOffset() = kTextOffsetEnglish;
    // 99999999999 does not fit in 32 bits, whose largest signed value is 2147483647, and so falls
    // back to 500. Good keys stand beside the bad ones in both sections, to show that the fallback
    // stays with its own key.
    writeSettings("[INTERFACE]\r\nPort=abc\r\nBaudrate=7\r\nIpPort=40000\r\n[MEASURE]\r\nDiskWarn=99999999999\r\nDiskStop=150\r\n");
    EXPECT_EQ(fkt_FileLoadSettingsIni(), 1);
    const AppSettings& s = appSettings();
    EXPECT_EQ(s.intPort, 0);
    EXPECT_EQ(s.intBaudrate, 7);
    EXPECT_EQ(s.lngIpPort, 40000);
    EXPECT_EQ(s.lngDiskWarn, 500);
    EXPECT_EQ(s.lngDiskStop, 150);
    // Two bad keys in two sections share a single box; the load gathers its findings instead of
    // stopping at each one.
    ASSERT_EQ(recorder_->boxes.size(), 1);
    EXPECT_TRUE(recorder_->boxes[0].text.startsWith(fkt_SystemGetText(7419)));
    EXPECT_TRUE(recorder_->boxes[0].text.contains(QStringLiteral("[INTERFACE] Port=abc")));
    EXPECT_TRUE(recorder_->boxes[0].text.contains(QStringLiteral("[MEASURE] DiskWarn=99999999999")));
    EXPECT_EQ(recorder_->boxes[0].caption, fkt_SystemGetText(7420));
    EXPECT_EQ(SettingsUnreadKeys().size(), 2);

    // The record now holds 0 and 500 for the two bad keys. That the file still says "abc" and the
    // long number shows that the save also goes by which keys could not be read, and not by the
    // record alone.
    EXPECT_EQ(fkt_FileSaveTormIni(), 1);
    EXPECT_EQ(valueOf("INTERFACE", "Port"), QStringLiteral("abc"));
    EXPECT_EQ(valueOf("MEASURE", "DiskWarn"), QStringLiteral("99999999999"));
    EXPECT_EQ(valueOf("INTERFACE", "Baudrate"), QStringLiteral("7"));

    // A value that the program changes is written.
    appSettings().intPort = 3;
    EXPECT_EQ(fkt_FileSaveTormIni(), 1);
    EXPECT_EQ(valueOf("INTERFACE", "Port"), QStringLiteral("3"));
}

// These rules correct or interpret a value without a word: each case must load with no box at all,
// unlike the bad values of the other tests. Each case is a tiny file with a check of the fields it
// should give.
TEST_F(SettingsFile, ReadingRulesOfSingleKeys)
{
    struct Case { QByteArray text; std::function<void(const AppSettings&)> check; };
    // Quantities are moved to the nearest limit: 0 becomes 1, 50 becomes 20, 500 becomes 100.
    // Precision 6 turns into 5 while 7 stays. SpsEndChar is a comma-separated list of character
    // codes: "13,x10" still gives CR LF, "13,,10" ends at the empty item, and 128 gives U+20AC as
    // in Windows-1252. Section and key names match in any case, blanks around the key and the
    // value are dropped, and the order of keys does not matter.
    const Case cases[] = {
        {"[MEASURE]\r\nCurveMeasQuantity=0\r\nMeasQuantity=500\r\n",
         [](const AppSettings& s) { EXPECT_EQ(s.intCurveMeasQuantity, 1); EXPECT_EQ(s.intMeasQuantity, 100); }},
        {"[MEASURE]\r\nCurveMeasQuantity=50\r\n", [](const AppSettings& s) { EXPECT_EQ(s.intCurveMeasQuantity, 20); }},
        {"[INTERNATIONAL]\r\nPrecision=6\r\n", [](const AppSettings& s) { EXPECT_EQ(s.bytPrecision, 5); }},
        {"[INTERNATIONAL]\r\nPrecision=7\r\n", [](const AppSettings& s) { EXPECT_EQ(s.bytPrecision, 7); }},
        {"[INTERFACE]\r\nSpsEndChar=13\r\n", [](const AppSettings& s) { EXPECT_EQ(s.strSpsEndChars, QStringLiteral("\r")); }},
        {"[INTERFACE]\r\nSpsEndChar=13,x10\r\n", [](const AppSettings& s) { EXPECT_EQ(s.strSpsEndChars, QStringLiteral("\r\n")); }},
        {"[INTERFACE]\r\nSpsEndChar=13,,10\r\n", [](const AppSettings& s) { EXPECT_EQ(s.strSpsEndChars, QStringLiteral("\r")); }},
        {"[INTERFACE]\r\nSpsEndChar=3,128\r\n",
         [](const AppSettings& s) { EXPECT_EQ(s.strSpsEndChars, QString(QChar(3)) + QChar(0x20AC)); }},
        {"[INTERFACE]\r\nMeasTimeout=1.5\r\nTimeoutFactor=2\r\n",
         [](const AppSettings& s) { EXPECT_FLOAT_EQ(s.sngMeasTimeout, 1.5f); EXPECT_FLOAT_EQ(s.sngTimeoutFactor, 2.0f); }},
        {"[interface]\r\n port = -1 \r\nBAUDRATE=10\r\n",
         [](const AppSettings& s) { EXPECT_EQ(s.intPort, -1); EXPECT_EQ(s.intBaudrate, 10); }},
        {"[INTERFACE]\r\nSpsPort=2\r\nPort=1\r\n", [](const AppSettings& s) { EXPECT_EQ(s.intPort, 1); EXPECT_EQ(s.intSpsPort, 2); }},
        {"[SCREEN]\r\nMouseScreenDiv=12\r\n", [](const AppSettings& s) { EXPECT_DOUBLE_EQ(s.dblMouseScreenDiv, 12.0); }},
        {"[COMPORTS]\r\nCOM2=/dev/ttyUSB0\r\n",
         [](const AppSettings& s) { EXPECT_EQ(s.arrComPorts[1], QStringLiteral("/dev/ttyUSB0")); EXPECT_EQ(s.arrComPorts[2], QStringLiteral("/dev/ttyS2")); }},
        {"[DATA]\r\nDirectory=\\Data\r\n",
         [](const AppSettings& s) { EXPECT_EQ(s.strDataDir, appPaths().strProgramDir + QStringLiteral("/Data")); }},
    };
    for (const Case& c : cases) {
        // Without the reset, a value left by the case before could satisfy a check.
        resetAppSettings();
        writeSettings(c.text);
        EXPECT_EQ(fkt_FileLoadSettingsIni(), 1);
        c.check(appSettings());
        EXPECT_TRUE(recorder_->boxes.isEmpty()) << c.text.constData();
        // Keeps an unexpected box of one case from failing the cases after it as well.
        recorder_->boxes.clear();
    }
}

// The two language keys do not fall back to a fixed default. What the record holds before the load
// stays when the value is empty (Language) or the key is absent (Help), so a caller that wants a
// preset must set it before loading. A value in the file replaces the preset.
TEST_F(SettingsFile, LanguageKeysKeepThePresetWhenEmpty)
{
    appSettings().bytLanguage = 3;
    appSettings().bytHelpLanguage = 0;
    writeSettings("[INTERNATIONAL]\r\nLanguage=\r\n");
    fkt_FileLoadSettingsIni();
    EXPECT_EQ(appSettings().bytLanguage, 3);
    EXPECT_EQ(appSettings().bytHelpLanguage, 0);
    writeSettings("[INTERNATIONAL]\r\nLanguage=2\r\nHelp=1\r\n");
    fkt_FileLoadSettingsIni();
    EXPECT_EQ(appSettings().bytLanguage, 2);
    EXPECT_EQ(appSettings().bytHelpLanguage, 1);
}

// Actions are read from [ACTION0] upwards until a section has no Active value. With ACTION0 and
// ACTION2 the gap at 1 ends the list after one entry. An empty Active in ACTION0 ends it at once,
// and the count is then 1, as in a file without actions. Active=0 is a value and does not end the
// list, so the last case gives 2.
TEST_F(SettingsFile, DataActionsEndAtTheFirstMissingActiveValue)
{
    struct Case { QByteArray text; int count; };
    const Case cases[] = {
        {"[X]\r\n", 1},
        {"[ACTION0]\r\nActive=1\r\n[ACTION2]\r\nActive=1\r\n", 1},
        {"[ACTION0]\r\nActive=\r\n[ACTION1]\r\nActive=1\r\n", 1},
        {"[ACTION0]\r\nActive=0\r\n[ACTION1]\r\nActive=1\r\nSelection=2\r\nSequence=5\r\nProtocol=0\r\n", 2},
    };
    for (const Case& c : cases) {
        writeSettings(c.text);
        fkt_FileLoadSettingsIni();
        EXPECT_EQ(appSettings().intActionCount(), c.count) << c.text.constData();
    }
    // The record still holds the last case of the table, so the checks below depend on that case
    // staying last.
    const AppSettings& s = appSettings();
    EXPECT_EQ(s.arrActions[0].Active, 0);
    EXPECT_EQ(s.arrActions[0].Selection, 0) << "missing keys of an action read as 0";
    EXPECT_EQ(s.arrActions[0].Sequence, 0);
    EXPECT_EQ(s.arrActions[0].Protocol, 0);
    EXPECT_EQ(s.arrActions[1].Active, 1);
    EXPECT_EQ(s.arrActions[1].Selection, 2);
    EXPECT_EQ(s.arrActions[1].Sequence, 5);
}

// An unreadable Active becomes 0 but counts as present, so ACTION1 behind it is still read. This
// differs from an empty Active, which ends the list.
TEST_F(SettingsFile, ABadActionValueFallsBackAndIsWrittenBackAsItStood)
{
    writeSettings("[ACTION0]\r\nActive=yes\r\nSelection=abc\r\nSequence=2\r\nProtocol=1\r\n[ACTION1]\r\nActive=1\r\n");
    fkt_FileLoadSettingsIni();
    const AppSettings& s = appSettings();
    ASSERT_EQ(s.intActionCount(), 2) << "a bad Active value does not end the list";
    EXPECT_EQ(s.arrActions[0].Active, 0);
    EXPECT_EQ(s.arrActions[0].Selection, 0);
    EXPECT_EQ(s.arrActions[0].Sequence, 2);
    ASSERT_EQ(recorder_->boxes.size(), 1);
    EXPECT_TRUE(recorder_->boxes[0].text.contains(QStringLiteral("[ACTION0] Active=yes")));
    EXPECT_TRUE(recorder_->boxes[0].text.contains(QStringLiteral("[ACTION0] Selection=abc")));
    fkt_FileSaveTormIni();
    EXPECT_EQ(valueOf("ACTION0", "Active"), QStringLiteral("yes"));
    EXPECT_EQ(valueOf("ACTION0", "Selection"), QStringLiteral("abc"));
    // Only Selection is changed, and only Selection is written: the text of a bad value is kept
    // key by key, not for the section as a whole, so "yes" remains.
    appSettings().arrActions[0].Selection = 1;
    fkt_FileSaveTormIni();
    EXPECT_EQ(valueOf("ACTION0", "Selection"), QStringLiteral("1"));
    EXPECT_EQ(valueOf("ACTION0", "Active"), QStringLiteral("yes"));
}

// The file holds actions 0 to 3, a gap at 4, and action 5. After the list is cut to two entries,
// the save has to delete the sections 2 and 3 that were read before, or the next load would count
// four again. Section 5 lies beyond the gap and is left alone.
TEST_F(SettingsFile, SavingTwoActionsOverFourLeavesExactlyTwoSections)
{
    QByteArray text;
    for (int i = 0; i < 4; ++i)
        text += "[ACTION" + QByteArray::number(i) + "]\r\nActive=1\r\nSelection=0\r\nSequence=1\r\nProtocol=1\r\nExecute=\r\n";
    text += "[ACTION5]\r\nActive=1\r\n";
    writeSettings(text);
    fkt_FileLoadSettingsIni();
    ASSERT_EQ(appSettings().intActionCount(), 4);
    // Shrinking keeps the first entries: ACTION1 is expected to be saved with the Active, Protocol
    // and Sequence values that were loaded for it.
    sub_DataRedimActions(2);
    appSettings().arrActions[1].Selection = 2;
    EXPECT_EQ(fkt_FileSaveTormIni(), 1);
    const QByteArray saved = settingsBytes();
    EXPECT_TRUE(saved.contains("[ACTION0]"));
    // The keys come out in another order than they were written in above (Protocol now follows
    // Active), so the section's lines are not just patched in place.
    EXPECT_TRUE(saved.contains("[ACTION1]\r\nActive=1\r\nProtocol=1\r\nSelection=2\r\nSequence=1\r\nExecute=\r\n"));
    EXPECT_FALSE(saved.contains("[ACTION2]"));
    EXPECT_FALSE(saved.contains("[ACTION3]"));
    EXPECT_TRUE(saved.contains("[ACTION5]")) << "beyond the first gap nothing is read or deleted";
}

// A leading backslash means below the program folder. As no such file is there, the path is moved
// below the plug-in root, with forward slashes, and the next save writes that full path. The test
// creates no file at the new place either, so its existence is no condition for the move or for
// PluginKind 1.
TEST_F(SettingsFile, AnExecutePathBelowTheProgramFolderThatIsGoneMovesBelowThePluginRoot)
{
    writeSettings("[ACTION0]\r\nActive=1\r\nExecute=\\Plug-In\\Writer.dll\r\n");
    fkt_FileLoadSettingsIni();
    const QString moved = appPaths().strPluginRootDir + QStringLiteral("Plug-In/Writer.dll");
    EXPECT_EQ(appSettings().arrActions[0].Execute, moved);
    EXPECT_EQ(appSettings().arrActions[0].PluginKind, 1);
    fkt_FileSaveTormIni();
    EXPECT_EQ(valueOf("ACTION0", "Execute"), moved);
}

TEST_F(SettingsFile, APluginHostCanClassifyPlugins)
{
    // The provider replaces the built-in choice of the kind. The 3 expected below can only come
    // from it, since a .dll path gets kind 1 in the test before, where no provider is set.
    setPluginTypeProvider([](const QString& path) -> uint8_t { return path.endsWith(QStringLiteral(".dll")) ? 3 : 1; });
    writeSettings("[ACTION0]\r\nActive=1\r\nExecute=C:/x/Sheet.dll\r\n[ACTION1]\r\nActive=1\r\nExecute=\r\n");
    fkt_FileLoadSettingsIni();
    EXPECT_EQ(appSettings().arrActions[0].PluginKind, 3);
    // The provider is process-wide and would outlast this test. With it gone, the next lines check
    // the built-in rule: an empty path and one of two characters give 0, and the path of a library
    // gives 1 though the test makes no such file.
    setPluginTypeProvider(nullptr);
    EXPECT_EQ(SettingsPluginType(QString()), 0);
    EXPECT_EQ(SettingsPluginType(QStringLiteral("ab")), 0);
    EXPECT_EQ(SettingsPluginType(test::tempRoot() + QStringLiteral("/none.so")), 1);
}

TEST_F(SettingsFile, AFileWrittenFromNothingHasTheSectionsInOrder)
{
    EXPECT_EQ(fkt_FileLoadSettingsIni(), 0);
    EXPECT_EQ(fkt_FileSaveTormIni(), 1);
    const QByteArray text = settingsBytes();
    const char* order[] = {"[LICENCE]", "[INTERFACE]", "[PARAM]", "[DATA]", "[GRAPHIC]", "[MEASDATA]", "[STATISTICS]",
                           "[PLUGINS]", "[INTERNATIONAL]", "[ACTION0]", "[MEASURE]", "[PRINTING]"};
    // Starting at -1 lets the first section stand at position 0. A section that is not found also
    // gives -1 and so fails the comparison, which makes the loop check presence as well as order.
    qsizetype last = -1;
    for (const char* section : order) {
        const qsizetype at = text.indexOf(section);
        EXPECT_GT(at, last) << section;
        last = at;
    }
    EXPECT_TRUE(text.contains("[PARAM]\r\nDirectory="));
    // Noname is the last key of [PARAM], and the next section follows without a blank line.
    EXPECT_TRUE(text.contains("\r\nNoname=1\r\n[DATA]"));
    EXPECT_TRUE(text.contains("[INTERFACE]\r\nPort=0\r\nIpPort=8364\r\nNetworkAdapterMac=\r\nBaudrate=5\r\n"));
    // Whole values are written without a decimal point.
    EXPECT_TRUE(text.contains("MeasdataXmin=0\r\nMeasdataXmax=100\r\n"));
    EXPECT_FALSE(text.contains("TimeoutFactor")) << "hidden keys are never written";
    EXPECT_FALSE(text.contains("[SERVICE]"));
    EXPECT_TRUE(text.endsWith("\r\n"));
}

// The save changes only what it has to. "port = 4" belongs to a key it writes and becomes
// "port=4", keeping the file's own spelling of section and key. The comment, the hidden
// TimeoutFactor with its blanks and the unknown sections come back byte for byte.
TEST_F(SettingsFile, HiddenKeysAndForeignPartsSurviveASave)
{
    const QByteArray foreign =
        "; my notes\r\n"
        "[interface]\r\n"
        "port = 4\r\n"
        "TimeoutFactor = 2.5\r\n"
        "[TEST]\r\n"
        "LoggInterface=1\r\n"
        "[Mine]\r\n"
        "Anything  =  goes\r\n";
    writeSettings(foreign);
    fkt_FileLoadSettingsIni();
    EXPECT_EQ(appSettings().intPort, 4);
    EXPECT_FLOAT_EQ(appSettings().sngTimeoutFactor, 2.5f);
    appSettings().sngTimeoutFactor = 1.0f;  // the time-out slider: not written back
    EXPECT_EQ(fkt_FileSaveTormIni(), 1);
    const QByteArray saved = settingsBytes();
    EXPECT_TRUE(saved.startsWith("; my notes\r\n[interface]\r\nport=4\r\nTimeoutFactor = 2.5\r\n")) << saved.left(120).constData();
    // One match across both sections also shows that the save puts no new keys or sections between
    // them.
    EXPECT_TRUE(saved.contains("[TEST]\r\nLoggInterface=1\r\n[Mine]\r\nAnything  =  goes\r\n"));
}

TEST_F(SettingsFile, ValuesRoundTripThroughTheFile)
{
    // This is a reference to the global record, not a copy. The checks after the reload go through
    // it too and so see what the reset and the load did.
    AppSettings& s = appSettings();
    s.intPort = -1;
    s.lngIpPort = 50000;
    s.strNetworkAdapterMac = QStringLiteral("00-11-22-33-44-55");
    s.intSpsPort = -1;
    s.bytPrecision = 3;
    s.bytLanguage = 0;
    s.bytHelpLanguage = 0;
    s.lngPlotColor2 = 123456;
    s.sngMeasdataYmax = 2.75f;
    s.intMeasModeDelay = 12;
    s.strFootnoteText = QStringLiteral("Fu\u00DFnote");
    s.strDataDir = appPaths().strProgramDir + QStringLiteral("/Daten");
    s.arrActions.resize(1);
    // The values are given by position, so the test depends on the field order of ActionEntry: the
    // second to the fifth come back below as Selection, Sequence, Protocol and Execute.
    s.arrActions[0] = ActionEntry{1, 1, 3, 0, QStringLiteral("/opt/x/plugin.so"), 0, {}};
    EXPECT_EQ(fkt_FileSaveTormIni(), 1);
    EXPECT_EQ(valueOf("DATA", "Directory"), QStringLiteral("\\Daten")) << "stored relative to the program folder";
    // Wipes the values set above, so that whatever matches afterwards has come from the file.
    resetAppSettings();
    EXPECT_EQ(fkt_FileLoadSettingsIni(), 1);
    EXPECT_EQ(s.intPort, -1);
    EXPECT_EQ(s.lngIpPort, 50000);
    EXPECT_EQ(s.strNetworkAdapterMac, QStringLiteral("00-11-22-33-44-55"));
    EXPECT_EQ(s.intSpsPort, -1);
    EXPECT_EQ(s.bytPrecision, 3);
    EXPECT_EQ(s.bytLanguage, 0);
    EXPECT_EQ(s.bytHelpLanguage, 0);
    EXPECT_EQ(s.lngPlotColor2, 123456);
    EXPECT_FLOAT_EQ(s.sngMeasdataYmax, 2.75f);
    EXPECT_EQ(s.intMeasModeDelay, 12);
    EXPECT_EQ(s.strFootnoteText, QStringLiteral("Fu\u00DFnote"));
    // The file holds only "\Daten"; the load puts the program folder in front again and turns the
    // backslash into a slash.
    EXPECT_EQ(s.strDataDir, appPaths().strProgramDir + QStringLiteral("/Daten"));
    ASSERT_EQ(s.intActionCount(), 1);
    EXPECT_EQ(s.arrActions[0].Selection, 1);
    EXPECT_EQ(s.arrActions[0].Sequence, 3);
    EXPECT_EQ(s.arrActions[0].Protocol, 0);
    EXPECT_EQ(s.arrActions[0].Execute, QStringLiteral("/opt/x/plugin.so"));
}

TEST_F(SettingsFile, AFailedSaveIsReportedAndKeepsTheOldFile)
{
    intTextOffset() = kTextOffsetEnglish;
    // The settings file's place is taken by a folder: nothing can be written there.
    QDir().mkpath(SettingsFilePath());
    // No load came before this save, so nobody has been told about the folder yet. The save
    // returns -1 and shows a box itself, unlike the save after a load that has already reported
    // such a thing, which returns 0 in silence.
    EXPECT_EQ(fkt_FileSaveTormIni(), -1);
    ASSERT_EQ(recorder_->boxes.size(), 1);
    EXPECT_TRUE(recorder_->boxes[0].text.contains(fkt_SystemGetText(7421) + QStringLiteral(": fkt_FileSaveTormIni")));
    EXPECT_TRUE(QFileInfo(SettingsFilePath()).isDir());
    // Needed here because SetUp removes only files; a folder left behind would spoil the tests
    // that follow.
    QDir(SettingsFilePath()).removeRecursively();
}

// The [SERVICE] default applies as long as the file has no program password of its own. Once one
// is set and saved, the reload must find a hash that matches the new password, and the default
// must no longer match. The raw bytes are searched to show that the clear text never reaches the
// file.
TEST_F(SettingsFile, ProgramPasswordIsKeptAsAHash)
{
    writeSettings("[SERVICE]\r\nProgramPasswordDefault=" + fkt_PasswordMakeHash(QStringLiteral("9462")).toLatin1() + "\r\n");
    fkt_FileLoadSettingsIni();
    EXPECT_TRUE(fkt_PasswordMatches(QStringLiteral("9462"), appSettings().strProgramPassword)) << "the default";
    sub_SetProgramPassword(QStringLiteral("Geheim12"));
    EXPECT_EQ(fkt_FileSaveTormIni(), 1);
    EXPECT_FALSE(settingsBytes().contains("Geheim12"));
    resetAppSettings();
    fkt_FileLoadSettingsIni();
    EXPECT_TRUE(fkt_PasswordIsHash(appSettings().strProgramPassword));
    EXPECT_TRUE(fkt_PasswordMatches(QStringLiteral("Geheim12"), appSettings().strProgramPassword));
    EXPECT_FALSE(fkt_PasswordMatches(QStringLiteral("9462"), appSettings().strProgramPassword));
}

// A stored User value that is no password hash cannot be used, so the password falls back to the
// default, which is empty here. The box names the key but, unlike the box for other bad values,
// leaves out the value. The save keeps the stored bytes as they were.
TEST_F(SettingsFile, AnEncipheredPasswordOfAnEarlierVersionGivesTheDefaultAndStaysInTheFile)
{
    writeSettings("[LICENCE]\r\nUser=\xA7\xB1k9\r\n");
    fkt_FileLoadSettingsIni();
    EXPECT_TRUE(appSettings().strProgramPassword.isEmpty()) << "no default password in this file";
    ASSERT_EQ(recorder_->boxes.size(), 1);
    EXPECT_TRUE(recorder_->boxes[0].text.contains(QStringLiteral("[LICENCE] User")));
    EXPECT_FALSE(recorder_->boxes[0].text.contains(QStringLiteral("k9"))) << "the stored text is not shown";
    fkt_FileSaveTormIni();
    EXPECT_TRUE(settingsBytes().startsWith("[LICENCE]\r\nUser=\xA7\xB1k9\r\n"));
}

TEST_F(SettingsFile, ShippedDefaultFileLoadsWithoutWarningsAndHoldsTheSecrets)
{
    const QString shipped = QCoreApplication::applicationDirPath() + QStringLiteral("/Tormelle4720.ini");
    // The shipped file has to lie beside the test program. The test stops here if it does not,
    // before an empty text is written as the settings.
    ASSERT_TRUE(QFileInfo::exists(shipped));
    writeSettings(readFile(shipped));
    EXPECT_EQ(fkt_FileLoadSettingsIni(), 1);
    EXPECT_TRUE(recorder_->boxes.isEmpty());
    const AppSettings& s = appSettings();
    // Three of the values are compared through fkt_PasswordMatches, the next three as plain text.
    EXPECT_TRUE(fkt_PasswordMatches(QStringLiteral("9462"), s.strProgramPassword));
    EXPECT_TRUE(fkt_PasswordMatches(QStringLiteral("_BravoKettle5827_"), s.strMasterPassword));
    EXPECT_TRUE(fkt_PasswordMatches(QStringLiteral("Kaplunt"), s.strServiceAccessCode));
    EXPECT_EQ(s.strMenuPasswordKey, QStringLiteral("quintar5827RnWorkdesk"));
    EXPECT_EQ(s.strDefaultMenuMasterPassword, QStringLiteral("6148"));
    EXPECT_EQ(s.strDefaultMenuUserPassword, QStringLiteral("7381"));
    EXPECT_EQ(s.strFootnoteText.left(1), QStringLiteral("\u00A9"));
    EXPECT_EQ(s.intActionCount(), 1);
    EXPECT_EQ(s.arrActions[0].Protocol, 1);
}

// The host list is kept as one string, with the blank after the comma; the load does not split it.
// Both fields stay empty when the file has no such keys.
TEST_F(SettingsFile, PlcServerAllowedHostsAndBindAddressAreReadAndEmptyByDefault)
{
    writeSettings("[INTERFACE]\r\nSpsPort=-1\r\n");
    EXPECT_EQ(fkt_FileLoadSettingsIni(), 1);
    EXPECT_TRUE(appSettings().strSpsTcpAllowedHosts.isEmpty());
    EXPECT_TRUE(appSettings().strSpsTcpBindAddress.isEmpty());
    writeSettings("[INTERFACE]\r\nSpsTcpAllowedHosts=127.0.0.2, 10.0.0.5\r\nSpsTcpBindAddress=127.0.0.1\r\n");
    EXPECT_EQ(fkt_FileLoadSettingsIni(), 1);
    EXPECT_EQ(appSettings().strSpsTcpAllowedHosts, QStringLiteral("127.0.0.2, 10.0.0.5"));
    EXPECT_EQ(appSettings().strSpsTcpBindAddress, QStringLiteral("127.0.0.1"));
}

namespace {

/// The text with its first "%%" filled, up to its second.
QString Opening(int number, const QString& first)
{
    const QString text = TextWith(number, first);
    // If the text has no second "%%", indexOf gives -1 and left(-1) returns the whole text, so the
    // helper also works for texts with a single place to fill.
    return text.left(text.indexOf(QLatin1String("%%")));
}

/// The copies of the settings file kept beside it.
QStringList DamagedCopies()
{
    // Absolute paths are returned because the tests look for the same path in the text of the box.
    const QDir folder(appPaths().strSettingsDir);
    QStringList out;
    for (const QString& name : folder.entryList({QStringLiteral("Tormelle4720.ini.damaged-*")}, QDir::Files))
        out << folder.absoluteFilePath(name);
    return out;
}

// SetUp does not delete these copies, and other tests with bad values may leave some in the same
// folder. A test that counts copies must call this first.
void RemoveDamagedCopies()
{
    for (const QString& copy : DamagedCopies())
        QFile::remove(copy);
}

struct DamagedSettings {
    const char* what;
    // A byte array and not a C string, since some cases contain NUL bytes.
    QByteArray bytes;
    QString named;  ///< what the box names besides the file
};

}  // namespace

// A file that is no settings file at all is not read: every key takes its default, the box names
// the file and what is wrong, a copy is kept beside it, and the next save writes the file anew.
TEST_F(SettingsFile, AFileThatIsNoSettingsFileIsNamedKeptAsACopyAndWrittenAnew)
{
    // Has to come before the table, because the table fetches its expected texts while it is being
    // built.
    intTextOffset() = kTextOffsetEnglish;
    const DamagedSettings cases[] = {
        {"empty", QByteArray(), fkt_SystemGetText(9833)},
        {"blank lines", QByteArray("\r\n  \r\n\r\n"), fkt_SystemGetText(9833)},
        {"NUL bytes", QByteArray("[INTERFACE]\r\nPort=-1\r\n\0\0\0\0\0\0\r\n", 30), TextWith(9834, QStringLiteral("3"))},
        {"garbage", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), TextWith(9834, QStringLiteral("2"))},
        {"a text", QByteArray("Dear user,\r\nthe settings are below.\r\n[INTERFACE]\r\nPort=-1\r\n"), QStringLiteral("'Dear user,'")},
        {"a device list", QByteArray("\r\n[10000001]\r\nAddress=1\r\n\r\n[GROUPA]\r\nResult=1\r\n"), fkt_SystemGetText(9836)},
        {"a parameter file", QByteArray("[COMMON]\r\nACTIVE_PRGN=1\r\n"), fkt_SystemGetText(9836)},
        {"a byte-order mark before the first section", QByteArray("\xEF\xBB\xBF[INTERFACE]\r\nPort=-1\r\n"),
         QStringLiteral("Line 1")},
    };
    for (const DamagedSettings& c : cases) {
        RemoveDamagedCopies();
        resetAppSettings();
        IniEngine::instance().clearCache();
        recorder_->boxes.clear();
        writeSettings(c.bytes);
        EXPECT_EQ(fkt_FileLoadSettingsIni(), 1) << c.what;
        const AppSettings& s = appSettings();
        EXPECT_EQ(s.intPort, 0) << c.what;
        EXPECT_EQ(s.lngIpPort, 8364) << c.what;
        const QStringList copies = DamagedCopies();
        ASSERT_EQ(copies.size(), 1) << c.what;
        EXPECT_EQ(readFile(copies[0]), c.bytes) << c.what;
        ASSERT_EQ(recorder_->boxes.size(), 1) << c.what;
        const QString text = recorder_->boxes[0].text;
        EXPECT_TRUE(text.startsWith(fkt_SystemGetText(7419))) << c.what;
        // Only the opening is compared here, as the rest of this text depends on the kind of
        // damage; c.named covers that part below.
        EXPECT_TRUE(text.contains(Opening(9844, SettingsFilePath()))) << c.what << ": " << text.toStdString();
        EXPECT_TRUE(text.contains(c.named)) << c.what << ": " << text.toStdString();
        EXPECT_TRUE(text.contains(fkt_SystemGetText(9845))) << c.what;
        EXPECT_TRUE(text.contains(TextWith(9848, copies[0]))) << c.what;
        EXPECT_EQ(recorder_->boxes[0].caption, fkt_SystemGetText(7420)) << c.what;
        // The save at the end writes a settings file of its own; the copy keeps what was there.
        EXPECT_EQ(fkt_FileSaveTormIni(), 1) << c.what;
        EXPECT_EQ(readFile(copies[0]), c.bytes) << c.what;
        EXPECT_TRUE(settingsBytes().startsWith("[LICENCE]\r\n")) << c.what << ": " << settingsBytes().left(40).constData();
        recorder_->boxes.clear();
        // The second load reads what the save wrote and must be silent, so one damaged file is
        // reported once and not at every start.
        EXPECT_EQ(fkt_FileLoadSettingsIni(), 1) << c.what;
        EXPECT_TRUE(recorder_->boxes.isEmpty()) << c.what;
    }
}

// A file cut in the middle of a line is read up to that line; the key on it takes its default, the
// box says so, and the save drops what is left of that line.
TEST_F(SettingsFile, AFileCutShortIsReadUpToTheCutAndTheCutLineGoes)
{
    intTextOffset() = kTextOffsetEnglish;
    RemoveDamagedCopies();
    const QByteArray whole = "[INTERFACE]\r\nPort=-1\r\nIpPort=40000\r\nUdpTimeout=5000\r\nTimeoutRetries=3\r\n[MEASURE]\r\nDiskWarn=800\r\n";
    // The index plus 13 keeps "UdpTimeout" (10), "=" and two digits. What is left looks like a
    // complete entry with the number 50; only the absent line end tells that it was cut.
    const QByteArray cut = whole.left(whole.indexOf("UdpTimeout=5000") + 13);  // "UdpTimeout=50"
    writeSettings(cut);
    EXPECT_EQ(fkt_FileLoadSettingsIni(), 1);
    const AppSettings& s = appSettings();
    EXPECT_EQ(s.intPort, -1);
    EXPECT_EQ(s.lngIpPort, 40000);
    EXPECT_FLOAT_EQ(s.sngUdpTimeout, 5000.0f);  // the default, not the 50 left of it
    // DiskWarn=800 lay behind the cut, so its default applies.
    EXPECT_EQ(s.lngDiskWarn, 500);
    ASSERT_EQ(recorder_->boxes.size(), 1);
    const QString text = recorder_->boxes[0].text;
    // The cut line is the fourth: the section, Port and IpPort stand before it.
    EXPECT_TRUE(text.contains(TextWith(9837, QStringLiteral("4"), QStringLiteral("UdpTimeout=50")))) << text.toStdString();
    EXPECT_TRUE(text.contains(fkt_SystemGetText(9847)));
    ASSERT_EQ(DamagedCopies().size(), 1);
    EXPECT_EQ(readFile(DamagedCopies()[0]), cut);
    EXPECT_EQ(fkt_FileSaveTormIni(), 1);
    // A written default of 5000 would contain this text too, so the check shows that the key is
    // gone from the file altogether and not replaced by its default.
    EXPECT_FALSE(settingsBytes().contains("UdpTimeout=50"));
    EXPECT_TRUE(settingsBytes().contains("Port=-1\r\n"));
    recorder_->boxes.clear();
    resetAppSettings();
    EXPECT_EQ(fkt_FileLoadSettingsIni(), 1);
    EXPECT_TRUE(recorder_->boxes.isEmpty());
    EXPECT_FLOAT_EQ(appSettings().sngUdpTimeout, 5000.0f);
}

// A value outside what its key can work with takes the key's default; the box names the file, the
// key and the value, a copy is kept, and the save leaves the file's text of the key as it stood.
TEST_F(SettingsFile, AValueOutsideItsRangeIsNamedAndTakesItsDefault)
{
    intTextOffset() = kTextOffsetEnglish;
    struct Case { const char* section; const char* key; const char* text; std::function<void(const AppSettings&)> check; };
    // "nan" must be refused although many number parsers accept it, and "3e2" is refused in a
    // whole-number key although it equals 300. Language is checked only for not being 2, the value
    // that 1.5 would round to, so the test does not depend on which language is the default.
    const Case cases[] = {
        {"INTERFACE", "UdpTimeout", "-5", [](const AppSettings& s) { EXPECT_FLOAT_EQ(s.sngUdpTimeout, 5000.0f); }},
        {"INTERFACE", "UdpTimeout", "0", [](const AppSettings& s) { EXPECT_FLOAT_EQ(s.sngUdpTimeout, 5000.0f); }},
        {"INTERFACE", "MeasTimeoutFactor", "0", [](const AppSettings& s) { EXPECT_FLOAT_EQ(s.sngMeasTimeoutFactor, 7.0f); }},
        {"INTERFACE", "TimeoutFactor", "-1", [](const AppSettings& s) { EXPECT_FLOAT_EQ(s.sngTimeoutFactor, 1.0f); }},
        {"INTERFACE", "TimeoutRetries", "1000", [](const AppSettings& s) { EXPECT_EQ(s.intTimeoutRetries, 1); }},
        {"INTERFACE", "Priority", "7", [](const AppSettings& s) { EXPECT_EQ(s.lngPriority, 0); }},
        {"INTERFACE", "UdpTimeout", "nan", [](const AppSettings& s) { EXPECT_FLOAT_EQ(s.sngUdpTimeout, 5000.0f); }},
        {"MEASURE", "MeasModeDelay", "-1", [](const AppSettings& s) { EXPECT_EQ(s.intMeasModeDelay, 30); }},
        {"MEASURE", "DiskStop", "-200", [](const AppSettings& s) { EXPECT_EQ(s.lngDiskStop, 200); }},
        {"SCREEN", "MouseScreenDiv", "0", [](const AppSettings& s) { EXPECT_DOUBLE_EQ(s.dblMouseScreenDiv, 15.0); }},
        // A fraction or an exponent in a whole-number key is damage too (it was rounded without a word:
        // "Language=1.5" started the program in French).
        {"INTERNATIONAL", "Language", "1.5", [](const AppSettings& s) { EXPECT_NE(s.bytLanguage, 2); }},
        {"INTERFACE", "Priority", "1.5", [](const AppSettings& s) { EXPECT_EQ(s.lngPriority, 0); }},
        {"INTERFACE", "Baudrate", "2.5", [](const AppSettings& s) { EXPECT_EQ(s.intBaudrate, 5); }},
        {"INTERFACE", "IpPort", "8364.5", [](const AppSettings& s) { EXPECT_EQ(s.lngIpPort, 8364); }},
        {"INTERFACE", "TimeoutRetries", "2.5", [](const AppSettings& s) { EXPECT_EQ(s.intTimeoutRetries, 1); }},
        {"MEASURE", "MeasModeDelay", "10.5", [](const AppSettings& s) { EXPECT_EQ(s.intMeasModeDelay, 30); }},
        {"MEASURE", "DiskStop", "300.5", [](const AppSettings& s) { EXPECT_EQ(s.lngDiskStop, 200); }},
        {"MEASURE", "DiskStop", "3e2", [](const AppSettings& s) { EXPECT_EQ(s.lngDiskStop, 200); }},
    };
    for (const Case& c : cases) {
        RemoveDamagedCopies();
        resetAppSettings();
        recorder_->boxes.clear();
        const QByteArray bytes = QByteArray("[") + c.section + "]\r\n" + c.key + "=" + c.text + "\r\n";
        writeSettings(bytes);
        EXPECT_EQ(fkt_FileLoadSettingsIni(), 1) << c.key << "=" << c.text;
        c.check(appSettings());
        ASSERT_EQ(recorder_->boxes.size(), 1) << c.key << "=" << c.text;
        const QString text = recorder_->boxes[0].text;
        EXPECT_TRUE(text.contains(TextWith(9846, SettingsFilePath()))) << text.toStdString();
        // The colon and blank after the value belong to the check: the box goes on with a reason
        // behind each entry.
        EXPECT_TRUE(text.contains(QStringLiteral("[%1] %2=%3: ").arg(QLatin1String(c.section), QLatin1String(c.key),
                                                                     QLatin1String(c.text))))
            << text.toStdString();
        ASSERT_EQ(DamagedCopies().size(), 1);
        EXPECT_TRUE(text.contains(TextWith(9848, DamagedCopies()[0])));
        // Read again (the next start), the same damage is not copied a second time.
        EXPECT_EQ(fkt_FileLoadSettingsIni(), 1);
        EXPECT_EQ(DamagedCopies().size(), 1);
        EXPECT_EQ(fkt_FileSaveTormIni(), 1);
        EXPECT_EQ(valueOf(c.section, c.key), QString::fromLatin1(c.text)) << "never written back";
    }
}

TEST_F(SettingsFile, AnActionWhosePluginMustNotBeLoadedIsNamedInTheBox)
{
    intTextOffset() = kTextOffsetEnglish;
    // The provider answers with a text for a plug-in that must not be loaded and with an empty
    // string for one that may be. The box shows its text behind the section and key, and an action
    // with an empty answer is not mentioned.
    setPluginProblemProvider([](const QString& path) {
        return path.endsWith(QLatin1String("cut.so")) ? QStringLiteral("the library is cut short") : QString();
    });
    writeSettings("[ACTION0]\r\nActive=1\r\nExecute=/opt/plugins/cut.so\r\n[ACTION1]\r\nActive=1\r\nExecute=/opt/plugins/whole.so\r\n");
    EXPECT_EQ(fkt_FileLoadSettingsIni(), 1);
    // Removed straight after the load, before an ASSERT can leave the test, because the provider
    // is process-wide.
    setPluginProblemProvider({});
    ASSERT_EQ(recorder_->boxes.size(), 1);
    EXPECT_TRUE(recorder_->boxes[0].text.contains(QStringLiteral("[ACTION0] Execute: the library is cut short")));
    EXPECT_FALSE(recorder_->boxes[0].text.contains(QStringLiteral("[ACTION1]")));
}

// Where nobody attends the start (the start option), the box is a notice that waits on nobody.
TEST_F(SettingsFile, AnUnattendedStartGetsANoticeInsteadOfABox)
{
    intTextOffset() = kTextOffsetEnglish;
    writeSettings("[INTERFACE]\r\nUdpTimeout=-5\r\n");
    {
        // The scope object needs a name: an unnamed temporary would be gone before the load. The
        // inner block ends the unattended state before the checks.
        const UnattendedScope unattended;
        EXPECT_EQ(fkt_FileLoadSettingsIni(), 1);
    }
    EXPECT_TRUE(recorder_->boxes.isEmpty());
    ASSERT_EQ(recorder_->notices.size(), 1);
    EXPECT_TRUE(recorder_->notices[0].text.contains(QStringLiteral("[INTERFACE] UdpTimeout=-5")));
}

// A folder, a pipe, a device or a link loop at the settings file's name: nothing waits on it, the
// defaults are used, the box names the file and what stands there, and no save ever puts a plain
// file in its place (and says nothing more: the start said it).
TEST_F(SettingsFile, WhatIsNoRegularFileIsNamedAndNeverReplaced)
{
    intTextOffset() = kTextOffsetEnglish;
    for (const test::NotAFileCase& c : test::NotAFileCases()) {
        RemoveDamagedCopies();
        resetAppSettings();
        IniEngine::instance().clearCache();
        recorder_->boxes.clear();
        // Lives for one pass of the loop, so it is destroyed before the next kind is set up at the
        // same path.
        const test::NotAFile thing(SettingsFilePath(), c.kind);
        ASSERT_TRUE(thing.made()) << c.what;
        fkt_FileLoadSettingsIni();
        // Opening a pipe for reading normally waits until somebody writes to it, which would hang
        // the start; this checks that the load did not get into such a wait.
        EXPECT_FALSE(thing.readerWaited()) << c.what;
        EXPECT_EQ(appSettings().intPort, 0) << c.what;
        ASSERT_EQ(recorder_->boxes.size(), 1) << c.what;
        const QString text = recorder_->boxes[0].text;
        EXPECT_TRUE(text.contains(TextWith(9844, QDir::toNativeSeparators(SettingsFilePath()),
                                           fkt_FileOpenProblemText(c.problem))))
            << c.what << ": " << text.toStdString();
        EXPECT_TRUE(text.contains(fkt_SystemGetText(9845))) << c.what;
        EXPECT_TRUE(text.contains(TextWith(9849, QDir::toNativeSeparators(SettingsFilePath())))) << c.what;
        // There is no content to keep, so no copy is made, and the box carries text 9849 instead
        // of the one that names a copy.
        EXPECT_TRUE(DamagedCopies().isEmpty()) << c.what;
        recorder_->boxes.clear();
        // 0 stands for a save that was left out on purpose, apart from 1 for done and -1 for
        // failed.
        EXPECT_EQ(fkt_FileSaveTormIni(), 0) << c.what;
        EXPECT_TRUE(recorder_->boxes.isEmpty()) << c.what << ": " << recorder_->boxes.value(0).text.toStdString();
        // Asking for the problem again proves that the same kind of thing still stands at the path
        // after the save.
        EXPECT_EQ(PlatformFileProblem(SettingsFilePath()), c.problem) << c.what << ": replaced";
    }
}

