// The command line, the language, and the order of the start-up initialisation and of the shutdown,
// watched through recorder hooks.

#include "link/CommContext.h"
#include "records/AppSettings.h"
#include "records/AppState.h"
#include "shell/ShellHooks.h"
#include "shell/modStartup.h"
#include "toolbox/AppPaths.h"
#include "toolbox/modText.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace tormelle;

namespace {

// Tables of input and expected output drive the parsing and language checks. The order tests fill
// the process-wide shell hooks with lambdas that append to one string list, run the initialisation
// or exit routine, and then compare that list, or a slice of it, with the expected calls. State,
// settings, paths and hooks are global objects, so each order test begins with a reset of hooks,
// state and settings, while the language tests set the fields they depend on themselves.
struct LineCase {
    const char* text;
    bool protocolViewer;
    bool autostart;
};

class CommandLines : public ::testing::TestWithParam<LineCase> {};

/// Every hook records its name (and its argument where it has one) in the order of the calls.
class StartupOrder : public ::testing::Test {
protected:
    // The resets come first because hooks, state and settings outlive a single test in the
    // process. The title and the folder are fixed here because they reappear in expected strings:
    // the title in the start and end lines, the folder, with its closing slash, in
    // "/settings/LoggInterface.txt".
    void SetUp() override
    {
        resetShellHooks();
        resetAppState();
        resetAppSettings();
        appPaths().strProductTitle = QStringLiteral("Tormelle 4720");
        appPaths().strSettingsDir = QStringLiteral("/settings/");
        ShellHooks& h = shellHooks();
        h.deleteAllDevices = [this] { calls << "deleteAllDevices"; };
        h.checkDecimalSeparator = [this] { calls << "checkDecimalSeparator"; };
        h.loadMainFormTexts = [this] { calls << "loadMainFormTexts"; };
        // Raising the change flag inside the load gives the later check for a false flag its
        // meaning; without it that check could pass with no clearing at all.
        h.loadDeviceList = [this](const QString& path) {
            calls << "loadDeviceList(" + path + ")";
            appState().bDeviceListChanged = true;  // the flag is cleared after the load
            return int16_t(1);
        };
        // The flag is written into the entry, so a line sent as spontaneous and the same line sent
        // as an ordinary reply compare as different.
        h.spsSendReply = [this](const QString& line, bool spontaneous) {
            calls << "spsSendReply(" + line + (spontaneous ? ",spontaneous)" : ")");
        };
        h.spsFlushOutput = [this] { calls << "spsFlushOutput"; };
        h.readChartLayout = [this] { calls << "readChartLayout"; return int16_t(1); };
        h.setDeviceListColumns = [this] { calls << "setDeviceListColumns"; };
        h.trimMessageLog = [this] { calls << "trimMessageLog"; };
        h.deleteTraceFile = [this] { calls << "deleteTraceFile"; };
        h.traceStart = [this](const QString& path) { calls << "traceStart(" + path + ")"; };
        h.traceMenuOn = [this] { calls << "traceMenuOn"; };
        // The argument is recorded because it separates the two uses: the start is expected to
        // pass -1, the exit 0.
        h.saveUserSettings = [this](int16_t withUser) { calls << QStringLiteral("saveUserSettings(%1)").arg(withUser); };
        h.saveMeasmodeList = [this] { calls << "saveMeasmodeList"; return int16_t(1); };
        h.traceClose = [this] { calls << "traceClose"; };
        h.saveDeviceListAtExit = [this] { calls << "saveDeviceListAtExit"; return int16_t(1); };
        h.saveSettingsIni = [this] { calls << "saveSettingsIni"; return int16_t(1); };
        h.writeChartLayout = [this] { calls << "writeChartLayout"; return int16_t(1); };
        h.deleteTempFiles = [this] { calls << "deleteTempFiles"; };
        h.closePorts = [this] { calls << "closePorts"; };
    }
    // The lambdas capture this fixture, so hooks left in place would point to a destroyed object
    // when a later test runs them.
    void TearDown() override { resetShellHooks(); }

    // Empty for each test, since GoogleTest builds a new fixture every time; a test that runs two
    // routines finds both sets of calls in it.
    QStringList calls;
};

}  // namespace

TEST_P(CommandLines, DecideTheKindOfInstance)
{
    const LineCase& c = GetParam();
    const CommandLine line = ParseCommandLine(QString::fromUtf8(c.text));
    EXPECT_EQ(line.protocolViewer, c.protocolViewer) << c.text;
    EXPECT_EQ(line.autostart, c.autostart) << c.text;
}

// Case does not matter but blanks do: "PrOtOcOl" opens the viewer, while " protocol", "protocol "
// and "+ " set neither flag. "++" shows that the plus must stand alone.
INSTANTIATE_TEST_SUITE_P(Cases, CommandLines,
                         ::testing::Values(LineCase{"protocol", true, false}, LineCase{"PROTOCOL", true, false},
                                           LineCase{"PrOtOcOl", true, false}, LineCase{" protocol", false, false},
                                           LineCase{"protocol ", false, false}, LineCase{"protocols", false, false},
                                           LineCase{"+", false, true}, LineCase{"+ ", false, false},
                                           LineCase{"++", false, false}, LineCase{"", false, false},
                                           LineCase{"anything", false, false}));

// A second argument turns the text into "protocol x", which no longer equals the keyword, so the
// viewer is not chosen.
TEST(CommandLineText, JoinsTheArgumentsWithBlanks)
{
    EXPECT_EQ(CommandLineText({}), QString());
    EXPECT_EQ(CommandLineText({QStringLiteral("protocol")}), QStringLiteral("protocol"));
    EXPECT_EQ(CommandLineText({QStringLiteral("protocol"), QStringLiteral("x")}), QStringLiteral("protocol x"));
    EXPECT_FALSE(ParseCommandLine(CommandLineText({QStringLiteral("protocol"), QStringLiteral("x")})).protocolViewer);
}

// Language and help are separate inputs; the offset and the report language are expected to follow
// the first, the help file the second.
struct LanguageCase {
    int language;
    int help;
    int offset;
    const char* helpFile;
    int reportLanguage;
};

class Languages : public ::testing::TestWithParam<LanguageCase> {};

// The help file is compared by its ending only, so the way it is joined to the program folder is
// left open.
TEST_P(Languages, SetTextOffsetHelpFileAndReportLanguage)
{
    const LanguageCase& c = GetParam();
    appPaths().strProgramDir = QStringLiteral("/prog");
    appSettings().bytLanguage = static_cast<uint8_t>(c.language);
    appSettings().bytHelpLanguage = static_cast<uint8_t>(c.help);
    sub_MainSetLanguage();
    sub_MainSetReportLanguage();
    EXPECT_EQ(intTextOffset(), c.offset);
    EXPECT_TRUE(appPaths().strHelpFile.endsWith(QString::fromLatin1(c.helpFile))) << appPaths().strHelpFile.toStdString();
    EXPECT_EQ(reportControl().intLanguage, c.reportLanguage);
}

// Languages 0 to 3 give 10000 times their number, and 5 falls back to 10000. Its row keeps
// Help00.chm, so the fallback does not touch the help choice. Reports know only 0 and 1: languages
// 2 and 3 both yield 1.
INSTANTIATE_TEST_SUITE_P(Cases, Languages,
                         ::testing::Values(LanguageCase{0, 0, 0, "Help/Help00.chm", 0},
                                           LanguageCase{1, 1, 10000, "Help/Help01.chm", 1},
                                           LanguageCase{2, 2, 20000, "Help/Help01.chm", 1},
                                           LanguageCase{3, 1, 30000, "Help/Help01.chm", 1},
                                           LanguageCase{5, 0, 10000, "Help/Help00.chm", 1}));

TEST_F(StartupOrder, NormalInstanceInitialisesInItsFixedOrder)
{
    // Starts from 0 so that the -1 expected below must come from the initialisation.
    commContext().intReportTimeouts = 0;
    sub_MainInitApplication();
    EXPECT_EQ(calls, (QStringList{"deleteAllDevices", "checkDecimalSeparator", "loadMainFormTexts", "loadDeviceList()",
                                  "spsSendReply(@1 Tormelle 4720 VORA started.,spontaneous)", "readChartLayout",
                                  "setDeviceListColumns", "trimMessageLog", "deleteTraceFile", "saveUserSettings(-1)",
                                  "saveMeasmodeList"}));
    EXPECT_EQ(appState().intZoomStep, 15);
    EXPECT_EQ(appState().intMeasState, kMeasNotActive);
    EXPECT_FALSE(appState().bDeviceListChanged);
    EXPECT_EQ(commContext().intReportTimeouts, -1);
}

// The trace setting is on here, yet neither the deletion nor the start of the trace is expected:
// the viewer mode outranks the setting.
TEST_F(StartupOrder, ProtocolViewerSkipsPlcLineChartLayoutColumnsAndTrace)
{
    appState().bProtocolViewer = true;
    appSettings().bytLoggInterface = 1;
    sub_MainInitApplication();
    EXPECT_EQ(calls, (QStringList{"deleteAllDevices", "checkDecimalSeparator", "loadMainFormTexts", "loadDeviceList()",
                                  "trimMessageLog", "saveUserSettings(-1)", "saveMeasmodeList"}));
}

TEST_F(StartupOrder, TraceSettingSwitchesTheTraceOnForTheWholeRun)
{
    appSettings().bytLoggInterface = 1;
    sub_MainInitApplication();
    // Only the three calls from the deletion onwards are compared, so changes to earlier steps do
    // not fail this test. indexOf gives -1 when the call is absent, which the assertion stops.
    const int deleted = calls.indexOf("deleteTraceFile");
    ASSERT_GE(deleted, 0);
    EXPECT_EQ(calls.mid(deleted, 3),
              (QStringList{"deleteTraceFile", "traceMenuOn", "traceStart(/settings/LoggInterface.txt)"}));
}

// The second run must bring the flag back to false, so the initialisation has to write both
// values, not just switch it on.
TEST_F(StartupOrder, ReportDebugFollowsThePrintingSetting)
{
    appSettings().bytDebug = 1;
    sub_MainInitApplication();
    EXPECT_TRUE(reportControl().bDebug);
    appSettings().bytDebug = 0;
    sub_MainInitApplication();
    EXPECT_FALSE(reportControl().bDebug);
}

// The end line is sent and flushed while the ports are still open; closing them comes last, after
// all the saves.
TEST_F(StartupOrder, ShutdownSendsTheEndLineBeforeSavingAndClosingThePorts)
{
    sub_MainExitApplication();
    EXPECT_EQ(calls, (QStringList{"traceClose", "spsSendReply(@-1 Tormelle 4720 terminated.,spontaneous)",
                                  "spsFlushOutput", "saveDeviceListAtExit", "saveSettingsIni", "saveUserSettings(0)",
                                  "writeChartLayout", "deleteTempFiles", "closePorts"}));
}

// The exact one-entry list also proves that a viewer saves nothing and leaves the temporary files
// alone, which a normal instance beside it may be using.
TEST_F(StartupOrder, ProtocolViewerShutdownOnlyClosesTheTrace)
{
    appState().bProtocolViewer = true;
    sub_MainExitApplication();
    EXPECT_EQ(calls, QStringList{"traceClose"});
}

// Clears the recorders that SetUp installed. Both routines must test a hook before calling it, as
// calling an empty std::function throws.
TEST_F(StartupOrder, EmptyHooksAreSkipped)
{
    resetShellHooks();
    sub_MainInitApplication();
    sub_MainExitApplication();
    EXPECT_TRUE(calls.isEmpty());
}

TEST(ExitTempFiles, AreTheFourTemporaryFilesOfTheCurves)
{
    EXPECT_EQ(ExitTempFiles(), (QStringList{"~MeasData.tmp", "~CurveMeasData.tmp", "~PrintOutGraphic.tmp",
                                            "~CurveMeasGraphic.tmp"}));
}

// Qt's own texts (message-box buttons, file dialogs) follow the program's language; the catalogues
// come with Qt (scripts/install-deps installs them).
TEST(QtTexts, FollowTheProgramsLanguage)
{
    struct Case { int language; const char* yes; };
    // The order matters: 1 follows Italian, so the earlier translation must be gone before "&Yes"
    // can appear. The unlisted 7 falls back to English too.
    for (const Case& c : {Case{0, "&Ja"}, Case{2, "&Oui"}, Case{3, "&S\u00ec"}, Case{1, "&Yes"}, Case{7, "&Yes"}}) {
        appSettings().bytLanguage = static_cast<uint8_t>(c.language);
        sub_MainSetLanguage();
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes"), QString::fromUtf8(c.yes)) << c.language;
    }
}
